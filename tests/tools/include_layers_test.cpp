// Every `#include "..."` outside tests/ follows an edge of the layer table
// (include_layers.txt), and the check names the file and the edge of one
// that does not.
#include "include_layers.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using layers::CheckIncludes;
using layers::LayerTable;
using layers::ParseLayerTable;
using layers::SourceFile;

// Has the signature CheckIncludes expects for `exists`. Folders do not count as files, so an
// include that names one is not taken as found.
bool FileExists(const std::string& root, const std::string& path) {
    return std::filesystem::is_regular_file(std::filesystem::path(root) / path);
}

// The check on the stream is an EXPECT because a fatal ASSERT returns void and cannot be used in a
// function with a result. When the file is missing, parsing goes on over no lines and gives a
// table without units.
LayerTable ReadTable(std::vector<std::string>* errors) {
    std::ifstream in(std::string(LUMBRA_SOURCE_DIR) + "/tests/tools/include_layers.txt");
    EXPECT_TRUE(in.good()) << "tests/tools/include_layers.txt is missing";
    return ParseLayerTable(in, errors);
}

TEST(IncludeLayers, TheTableReadsWithoutMistakes) {
    std::vector<std::string> errors;
    const LayerTable table = ReadTable(&errors);
    // Each message already starts with "line N: ", so the file name in front makes it a full
    // position.
    for (const std::string& e : errors) ADD_FAILURE() << "include_layers.txt " << e;
    EXPECT_FALSE(table.units.empty());
}

TEST(IncludeLayers, EveryIncludeOfTheTreeFollowsTheTable) {
    std::vector<std::string> errors;
    const LayerTable table = ReadTable(&errors);
    const std::vector<SourceFile> files = layers::ReadSourceTree(LUMBRA_SOURCE_DIR);
    // Without this, a wrong root or a walk that found nothing would pass, as there would be no
    // include to object to.
    ASSERT_FALSE(files.empty());
    for (const std::string& problem : CheckIncludes(table, files, &FileExists, LUMBRA_SOURCE_DIR))
        ADD_FAILURE() << problem;
}

// ---- The check itself, over a small table and files made up here

const char kTable[] = R"(
unit low     low/
unit mid     mid/
unit seam    mid/seam/
unit high    high/
unit top     high/main.cpp
group below  low seam
allow mid:   low seam
allow high:  mid below
only high -> mid: mid/api.h
allow top:   high mid below
)";

// Parses kTable afresh and checks the given files against it. `existing` lists the paths that
// count as present; left empty, no include is found on disk and each is judged by its
// root-relative spelling.
std::vector<std::string> Check(const std::vector<SourceFile>& files,
                               const std::set<std::string>& existing = {}) {
    std::istringstream in(kTable);
    std::vector<std::string> errors;
    const LayerTable table = ParseLayerTable(in, &errors);
    EXPECT_TRUE(errors.empty());
    // CheckIncludes takes a plain function pointer, so the lambda may not capture anything. A
    // static local can be used without a capture; it is assigned on each call so that files of an
    // earlier case do not linger.
    static std::set<std::string> present;
    present = existing;
    return CheckIncludes(table, files, [](const std::string&, const std::string& p) { return present.contains(p); },
                         "");
}

struct EdgeCase {
    const char* file;
    const char* line;
    const char* problem;   // "" when the include is allowed
};

// The seam row depends on the longest prefix, since mid/seam/ lies inside mid/. The same include
// of mid/b.h is refused from high/h.cpp by the only line, yet passes from high/main.cpp, because
// that file is the unit top, which has its own allow line and no only line.
const EdgeCase kEdgeCases[] = {
    {"mid/a.cpp", "#include \"low/x.h\"", ""},
    {"mid/a.cpp", "#include \"mid/b.h\"", ""},
    {"mid/a.cpp", "#include <vector>", ""},
    {"low/x.cpp", "#include \"mid/b.h\"", "low/x.cpp:1: includes mid/b.h: the edge low -> mid is not allowed"},
    {"low/x.cpp", "  #  include \"high/h.h\"  // why", "low/x.cpp:1: includes high/h.h: the edge low -> high is not allowed"},
    {"mid/seam/s.h", "#include \"mid/b.h\"", "mid/seam/s.h:1: includes mid/b.h: the edge seam -> mid is not allowed"},
    {"high/h.cpp", "#include \"mid/api.h\"", ""},
    {"high/h.cpp", "#include \"mid/b.h\"", "high/h.cpp:1: includes mid/b.h: the edge high -> mid allows only mid/api.h"},
    {"high/h.cpp", "#include \"low/x.h\"", ""},
    {"high/main.cpp", "#include \"mid/b.h\"", ""},
    {"other/o.cpp", "#include \"low/x.h\"", "other/o.cpp: belongs to no unit of the table"},
};

TEST(IncludeLayers, TheCheckNamesTheFileAndTheEdgeOfAnIncludeTheTableRefuses) {
    for (const EdgeCase& c : kEdgeCases) {
        const std::vector<std::string> problems = Check({SourceFile{c.file, {c.line}}});
        if (c.problem[0] == 0) {
            EXPECT_TRUE(problems.empty()) << c.file << " " << c.line << ": " << (problems.empty() ? "" : problems[0]);
        } else {
            // Fatal, because the next line reads problems[0].
            ASSERT_EQ(problems.size(), 1u) << c.file << " " << c.line;
            EXPECT_EQ(problems[0], c.problem);
        }
    }
}

// "../mid/b.h" cannot be reduced on its own and is not present at the root. Joined to the folder
// it is "low/../mid/b.h", which normalises to "mid/b.h" and is present, so the message carries the
// resolved path.
TEST(IncludeLayers, AnIncludeBesideTheFileIsResolvedAgainstItsFolder) {
    // Not found at the root: looked for beside the including file.
    EXPECT_EQ(Check({SourceFile{"low/x.cpp", {"#include \"../mid/b.h\""}}}, {"mid/b.h"}),
              std::vector<std::string>{"low/x.cpp:1: includes mid/b.h: the edge low -> mid is not allowed"});
    EXPECT_TRUE(Check({SourceFile{"mid/a.cpp", {"#include \"b.h\""}}}, {"mid/b.h"}).empty());
}

TEST(IncludeLayers, MistakesOfTheTableAreReported) {
    std::istringstream in("unit a a/\nallow a: nowhere\nbogus line\n");
    std::vector<std::string> errors;
    ParseLayerTable(in, &errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"line 2: unknown unit or group nowhere",
                                                "line 3: not a unit, group, allow or only line"}));
}

}  // namespace
