// Program launching: argument splitting, spawning without a shell, waiting,
// errors, the explicit shell call and document associations.
#include "platform/sys/launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/sys_constants.h"
#include "platform/util/paths.h"
#include "support/temp_folder.h"

namespace {

using win::UINT;

// The helper program that stands in for a launched one. Its arguments are an output file, an exit
// code, optionally --wait-for with a file, and then the words it writes to the output file.
const std::string kEcho = LUMBRA_TEST_ECHO_ARGS;

// Cuts the helper's output at the NUL that ends each argument, so empty arguments and those with
// spaces or line ends survive. Text after the last NUL is left out.
std::vector<std::string> ArgsIn(const std::string& text) {
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            args.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return args;
}

// Runs to the end, keeping count of the looks in between.
bool Finish(UINT program, int* looks = nullptr) {
    // The function passed in is asked between looks at the program, and true means keep waiting.
    return win::WaitForProgram(program, 1, [&] {
        if (looks != nullptr) ++*looks;
        return true;
    });
}

// Quotes group words and may open in the middle of one; a doubled quote inside them stands for one
// quote, so "say ""hi""" gives say "hi". An empty pair makes an empty word, an unclosed quote runs
// to the end, and backslashes are plain characters, which old-style paths need.
TEST(Launch, CommandLinesSplitWithQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"prog \"a;rm -rf x\"", {"prog", "a;rm -rf x"}},
        {"prog \"say \"\"hi\"\"\" x", {"prog", "say \"hi\"", "x"}},
        {"prog \"\" end", {"prog", "", "end"}},
        {"C:\\TOOLS\\EDIT.EXE C:\\DOCS\\A.TXT", {"C:\\TOOLS\\EDIT.EXE", "C:\\DOCS\\A.TXT"}},
        {"pre\"quoted part\"post", {"prequoted partpost"}},
        {"prog \"unclosed quote", {"prog", "unclosed quote"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(win::SplitCommandLine(c.line), c.words) << c.line;
}

// Quoting and splitting must undo each other, also for an empty argument and a lone quote. Words
// that need no quotes stay bare.
TEST(Launch, QuotedArgumentsSplitBackWhole) {
    const char* arguments[] = {"plain", "two words", "", "say \"hi\"", "tab\there", "C:\\A B\\c.stk", "\""};
    std::string line = "prog";
    for (const char* a : arguments) line += " " + win::QuoteCommandArgument(a);
    std::vector<std::string> expected = {"prog"};
    expected.insert(expected.end(), std::begin(arguments), std::end(arguments));
    EXPECT_EQ(win::SplitCommandLine(line), expected);
    EXPECT_EQ(win::QuoteCommandArgument("plain"), "plain");
    EXPECT_EQ(win::QuoteCommandArgument("a b"), "\"a b\"");
}

TEST(Launch, OldStyleFileNamesBecomeHostPaths) {
    TempFolder temp;
    std::string out = temp.path() + "/args";
    std::string stack = temp.Make("Stacks/Home Stack.stk", "");
    // Drive q: now leads to the temporary folder, so Q:\STACKS\HOME STACK.STK can be found as
    // Stacks/Home Stack.stk despite the different case.
    SetDriveFolder('q', temp.path());
    std::string relative = temp.Make("rel/Doc.txt", "");
    std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(temp.path());
    std::string line = kEcho + " " + out + " 0 " + win::QuoteCommandArgument("Q:\\STACKS\\HOME STACK.STK") +
                       " q:/stacks/new.stk REL\\DOC.TXT not\\a\\file plain";
    UINT program = win::WinExec(line.c_str(), 1);
    // The folder and the drive are put back before the first assertion, which could otherwise
    // leave them changed for later tests. The names have been converted by the time WinExec
    // returns.
    std::filesystem::current_path(before);
    SetDriveFolder('q', "");
    ASSERT_GE(program, win::kFirstValidInstance) << program;
    EXPECT_TRUE(Finish(program));
    // An existing file takes its spelling from the disk. For new.stk only the folder exists, so
    // the folder is corrected and the last part kept. A relative name stays relative, and a word
    // that leads to no file or folder keeps its backslashes.
    std::vector<std::string> expected = {stack, temp.path() + "/Stacks/new.stk", "rel/Doc.txt", "not\\a\\file", "plain"};
    EXPECT_EQ(ArgsIn(temp.Read("args")), expected);
    (void)relative;
}

TEST(Launch, ArgumentsArriveWithoutShellInterpretation) {
    TempFolder temp;
    std::string out = temp.path() + "/args";
    std::string victim = temp.Make("x", "still here");
    // Each of these would do something in a shell: remove the file x, expand a variable, run a
    // command, open a pipe or create a file. Here they must arrive as written, with only the
    // quotes resolved and the text turned into UTF-8.
    std::string line = kEcho + " " + out + " 0 \"a;rm -rf " + victim + "\" $HOME `id` 'single' \"with \"\"quote\"\"\" "
                       "a|b >redirect Caf\x8e";
    UINT program = win::WinExec(line.c_str(), 1);
    ASSERT_GE(program, win::kFirstValidInstance) << program;
    EXPECT_TRUE(Finish(program));
    EXPECT_EQ(win::GetProgramExitCode(program), 0);
    std::vector<std::string> expected = {"a;rm -rf " + victim, "$HOME", "`id`", "'single'", "with \"quote\"", "a|b",
                                         ">redirect", "Caf\xc3\xa9"};
    EXPECT_EQ(ArgsIn(temp.Read("args")), expected);
    EXPECT_EQ(temp.Read("x"), "still here");
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "/redirect"));
}

TEST(Launch, WaitingPollsUntilTheProgramEnds) {
    TempFolder temp;
    std::string out = temp.path() + "/args";
    std::string go = temp.path() + "/go";
    // The helper stays alive until the file go appears, so the checks in between do not depend on
    // timing.
    UINT program = win::SpawnProgram({kEcho, out, "7", "--wait-for", go, "done"});
    ASSERT_GE(program, win::kFirstValidInstance);
    EXPECT_TRUE(win::IsProgramRunning(program));
    // While the program runs there is no exit code yet, and -1 stands for that.
    EXPECT_EQ(win::GetProgramExitCode(program), -1);
    // The caller may stop waiting; the program goes on.
    int looks = 0;
    // The third look answers false, which ends the wait with false and leaves the program running.
    EXPECT_FALSE(win::WaitForProgram(program, 1, [&] { return ++looks < 3; }));
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(win::IsProgramRunning(program));
    temp.Make("go");
    EXPECT_TRUE(Finish(program));
    EXPECT_FALSE(win::IsProgramRunning(program));
    EXPECT_EQ(win::GetProgramExitCode(program), 7);
    EXPECT_EQ(ArgsIn(temp.Read("args")), std::vector<std::string>{"done"});
    // A number that belongs to no launched program answers at once, with false and with -1.
    EXPECT_FALSE(win::WaitForProgram(12345, 1));
    EXPECT_EQ(win::GetProgramExitCode(12345), -1);
}

TEST(Launch, ProgramsThatCannotStartAnswerErrors) {
    TempFolder temp;
    std::string plain = temp.Make("plain.txt", "not a program");
    std::string folder = temp.MakeFolder("folder");
    // Results below kFirstValidInstance are error codes. A missing file and a missing folder are
    // told apart, a file without execute permission and a folder both count as access denied, and
    // an empty program name counts as not found.
    struct Case {
        std::string line;
        UINT code;
    } cases[] = {
        {"definitely-not-a-program-of-this-host", win::kLoadErrorFileNotFound},
        {temp.path() + "/missing", win::kLoadErrorFileNotFound},
        {temp.path() + "/nofolder/missing", win::kLoadErrorPathNotFound},
        {plain, win::kLoadErrorAccessDenied},
        {folder, win::kLoadErrorAccessDenied},
        {"", win::kLoadErrorFileNotFound},
        {"\"\" arg", win::kLoadErrorFileNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(win::WinExec(c.line.c_str(), 1), c.code) << c.line;
    EXPECT_EQ(win::WinExec(nullptr, 1), win::kLoadErrorFileNotFound);
    EXPECT_EQ(win::SpawnProgram({}), win::kLoadErrorFileNotFound);
}

TEST(Launch, TheShellRunsOnlyWhenAskedFor) {
    TempFolder temp;
    std::string out = temp.path() + "/from-shell";
    // The redirections, the semicolons and the exit work only if a shell reads the line, so the
    // file's content and the code 3 prove that one did.
    std::string command = "printf '%s' first > " + out + "; printf '%s' second >> " + out + "; exit 3";
    UINT program = win::RunUserCommandInShell(command.c_str());
    ASSERT_GE(program, win::kFirstValidInstance);
    EXPECT_TRUE(Finish(program));
    EXPECT_EQ(win::GetProgramExitCode(program), 3);
    EXPECT_EQ(temp.Read("from-shell"), "firstsecond");
}

TEST(Launch, CapturedOutput) {
    std::string output;
    EXPECT_TRUE(win::RunAndCaptureOutput({"/bin/echo", "a;b", "c"}, &output));
    EXPECT_EQ(output, "a;b c\n");
    // A program that runs but ends with a nonzero code counts as a failure, just like one that
    // cannot be started.
    EXPECT_FALSE(win::RunAndCaptureOutput({"/bin/false"}, &output));
    EXPECT_FALSE(win::RunAndCaptureOutput({"/no/such/program"}, &output));
}

// Replaces the system's file type query by a script and points XDG_DATA_HOME at a temporary
// folder, so the results do not depend on the associations of the host.
class Associations : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        hadDataHome = old != nullptr;
        // Copied before setenv, which may make the pointer from getenv invalid.
        if (hadDataHome) oldDataHome = old;
        setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
        // Names ending in .stk get a type with a default program, .odd a type without one, and for
        // others the query fails.
        query = temp.Make("fake-xdg-mime",
                          "#!/bin/sh\n"
                          "case \"$1 $2\" in\n"
                          "  'query filetype') case \"$3\" in *.stk) echo application/x-lumbra-stack;;"
                          " *.odd) echo application/x-unknown;; *) exit 1;; esac;;\n"
                          "  'query default') [ \"$3\" = application/x-lumbra-stack ] && echo lumbra-test.desktop;;\n"
                          "esac\n");
        std::filesystem::permissions(query, std::filesystem::perms::owner_all);
        // TryExec must not be taken for Exec, and the program's path has to come out without its
        // quotes and without %f.
        temp.Make("data/applications/lumbra-test.desktop",
                  "[Desktop Entry]\nName=Test\nTryExec=nothing\n[Desktop Entry]\nExec=\"" + kEcho + "\" %f\n");
        win::SetAssociationQueryProgram(query);
    }
    void TearDown() override {
        win::SetAssociationQueryProgram("");
        if (hadDataHome) {
            setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    TempFolder temp;
    std::string query;
    bool hadDataHome = false;
    std::string oldDataHome;
};

TEST_F(Associations, DocumentsFindTheirProgram) {
    std::string stack = temp.Make("docs/Home.stk", "stack");
    temp.Make("docs/other.odd", "");
    temp.Make("docs/plain.txt", "");
    char result[512];
    // As in Windows, an answer above 32 means success and lower ones are error codes.
    EXPECT_GT(win::FindExecutable(stack.c_str(), nullptr, result, sizeof result), 32u);
    EXPECT_EQ(std::string(result), kEcho);
    // The name is looked up in the given folder without regard to case.
    EXPECT_GT(win::FindExecutable("HOME.STK", (temp.path() + "/docs").c_str(), result, sizeof result), 32u);
    EXPECT_EQ(std::string(result), kEcho);
    char small[4];
    EXPECT_GT(win::FindExecutable(stack.c_str(), nullptr, small, sizeof small), 32u);
    // Four bytes hold three characters and the NUL; a shortened path still counts as success.
    EXPECT_EQ(std::string(small), kEcho.substr(0, 3));

    struct Case {
        std::string file;
        UINT code;
    } cases[] = {
        {temp.path() + "/docs/other.odd", win::SE_ERR_NOASSOC},   // a type without a default program
        {temp.path() + "/docs/plain.txt", win::SE_ERR_NOASSOC},   // the query fails
        {temp.path() + "/docs/missing.stk", win::SE_ERR_FNF},
        {temp.path() + "/nowhere/missing.stk", win::SE_ERR_PNF},
        {"", win::SE_ERR_FNF},
    };
    for (const Case& c : cases) {
        // Puts something in the buffer, so that the check below shows that a failure empties it.
        result[0] = 'x';
        EXPECT_EQ(win::FindExecutable(c.file.c_str(), nullptr, result, sizeof result), c.code) << c.file;
        EXPECT_EQ(result[0], '\0') << c.file;
    }
    // A program is its own program.
    EXPECT_GT(win::FindExecutable(kEcho.c_str(), nullptr, result, sizeof result), 32u);
    EXPECT_EQ(std::string(result), std::filesystem::canonical(kEcho).string());
}

TEST_F(Associations, DocumentNamesThatLookLikeOptionsStayNames) {
    // Like the real query program, this one reads a leading "-" as an option.
    std::string asked = temp.path() + "/asked";
    // Writes down each name it is asked about, but leaves before that when the name begins with a
    // dash. A dash that got through would therefore be missing from the list.
    query = temp.Make("strict-xdg-mime",
                      "#!/bin/sh\n"
                      "case \"$3\" in -*) exit 2;; esac\n"
                      "echo \"$3\" >> '" + asked + "'\n"
                      "case \"$1 $2\" in\n"
                      "  'query filetype') case \"$3\" in *.odd) echo -unknown;; *) echo application/x-lumbra-stack;; esac;;\n"
                      "  'query default') echo lumbra-test.desktop;;\n"
                      "esac\n");
    std::filesystem::permissions(query, std::filesystem::perms::owner_all);
    win::SetAssociationQueryProgram(query);
    temp.Make("docs/-n.stk", "stack");
    temp.Make("docs/-d/Home.stk", "stack");
    temp.Make("docs/plain.odd", "");
    std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(temp.path() + "/docs");
    char result[512];
    UINT bare = win::FindExecutable("-n.stk", nullptr, result, sizeof result);
    std::string bareResult = result;
    UINT inFolder = win::FindExecutable("Home.stk", "-d", result, sizeof result);
    std::string inFolderResult = result;
    // An answer that is no type name is not handed back to the query.
    UINT odd = win::FindExecutable("plain.odd", nullptr, result, sizeof result);
    std::filesystem::current_path(before);
    EXPECT_GT(bare, 32u);
    EXPECT_EQ(bareResult, kEcho);
    EXPECT_GT(inFolder, 32u);
    EXPECT_EQ(inFolderResult, kEcho);
    EXPECT_EQ(odd, win::SE_ERR_NOASSOC);
    // Both documents were asked about with "./" in front, each followed by the question for its
    // type. For plain.odd there is no second question, because the answer "-unknown" is not a type
    // name.
    EXPECT_EQ(temp.Read("asked"), "./-n.stk\napplication/x-lumbra-stack\n./-d/Home.stk\napplication/x-lumbra-stack\n"
                                  "plain.odd\n");
}

// Only a dash at the very start could be read as an option, so "-x" becomes "./-x" while "a-b" and
// "/tmp/-x" stay as they are.
TEST(PathArguments, OnlyALeadingDashIsCovered) {
    struct Case {
        const char* path;
        const char* argument;
    } cases[] = {{"-x", "./-x"}, {"--help", "./--help"}, {"-d/a.stk", "./-d/a.stk"}, {"a-b", "a-b"},
                 {"/tmp/-x", "/tmp/-x"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(win::PathArgument(c.path), c.argument) << c.path;
}

TEST_F(Associations, AMissingQueryProgramMeansNoAssociation) {
    win::SetAssociationQueryProgram(temp.path() + "/no-such-query");
    std::string stack = temp.Make("Home.stk", "stack");
    char result[64];
    // The document exists, so the answer is a missing association and not a missing file.
    EXPECT_EQ(win::FindExecutable(stack.c_str(), nullptr, result, sizeof result), win::SE_ERR_NOASSOC);
}

}  // namespace
