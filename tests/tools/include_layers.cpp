/*
 * Turns the layer table's text into units and edges, then tests quoted includes against them.
 * ParseLayerTable works in one pass from the top, so a unit or group must be declared above the
 * line that uses it. CheckIncludes takes the lines gathered by ReadSourceTree, asks UnitOf for the
 * unit at each end of an include, and looks the pair up first in `allowed`, then in `only`. Paths
 * are compared as text relative to the root, which is why include targets pass through Normalise
 * before any lookup.
 */
#include "include_layers.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace layers {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool HasUnit(const LayerTable& table, const std::string& name) {
    for (const Unit& u : table.units)
        if (u.name == name) return true;
    return false;
}

// "a/b/../c" -> "a/c"; "./x" -> "x".
std::string Normalise(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');) {
        // Dropping empty parts also removes a leading slash. CheckIncludes relies on that for a
        // file at the root: FolderOf gives "", the joined path is "/b.h", and it comes out as
        // "b.h".
        if (part.empty() || part == ".") continue;
        // A ".." with nothing left to remove is kept, so "../../x" stays as it is instead of
        // turning into a path inside the root.
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else parts.push_back(part);
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

LayerTable ParseLayerTable(std::istream& in, std::vector<std::string>* errors) {
    LayerTable table;
    // Groups live only as long as the parse. They are replaced by their units as each line is
    // read, so the finished table holds unit names alone.
    std::map<std::string, std::vector<std::string>> groups;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines are counted too, so the number in a message matches the text as
        // an editor shows it.
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        // Units and groups named on the right of allow lines.
        auto expand = [&](const std::vector<std::string>& names, std::set<std::string>* out) {
            for (const std::string& n : names) {
                // A group hides a unit of the same name. Inserting into a set merges units that
                // are reached both directly and through a group.
                if (auto g = groups.find(n); g != groups.end()) out->insert(g->second.begin(), g->second.end());
                else if (HasUnit(table, n)) out->insert(n);
                else errors->push_back(where + "unknown unit or group " + n);
            }
        };
        if (w[0] == "unit" && w.size() >= 3) {
            table.units.push_back(Unit{w[1], std::vector<std::string>(w.begin() + 2, w.end())});
        } else if (w[0] == "group" && w.size() >= 3) {
            // Members are expanded at once, so a group may contain groups defined above it; a
            // later line with the same group name replaces the earlier one.
            std::set<std::string> members;
            expand(std::vector<std::string>(w.begin() + 2, w.end()), &members);
            groups[w[1]] = std::vector<std::string>(members.begin(), members.end());
        } else if (w[0] == "allow" && w.size() >= 2 && w[1].back() == ':') {
            const std::string from = w[1].substr(0, w[1].size() - 1);
            if (!HasUnit(table, from)) errors->push_back(where + "unknown unit " + from);
            // Several allow lines for one unit add up, and "allow x:" with no names leaves an
            // empty set, which permits nothing beyond the unit itself.
            expand(std::vector<std::string>(w.begin() + 2, w.end()), &table.allowed[from]);
        } else if (w[0] == "only" && w.size() >= 5 && w[2] == "->" && w[3].back() == ':') {
            const std::string to = w[3].substr(0, w[3].size() - 1);
            if (!HasUnit(table, w[1]) || !HasUnit(table, to))
                errors->push_back(where + "unknown unit in " + w[1] + " -> " + to);
            // These names are stored as written and later compared with normalised targets, so
            // they must be plain root-relative paths. Groups are not expanded here.
            table.only[w[1] + "->" + to].insert(w.begin() + 4, w.end());
        } else {
            errors->push_back(where + "not a unit, group, allow or only line");
        }
    }
    return table;
}

std::string UnitOf(const LayerTable& table, const std::string& path) {
    std::string best;
    // The longest matching prefix wins, whatever the order of the units: with "mid/" (4) and
    // "mid/seam/" (9), "mid/seam/s.h" goes to the second. On equal lengths the first one stays. A
    // prefix is bare text, so "mid" without its slash would also claim "middle/x.h".
    size_t bestLength = 0;
    for (const Unit& u : table.units)
        for (const std::string& prefix : u.prefixes)
            if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > bestLength) {
                best = u.name;
                bestLength = prefix.size();
            }
    return best;
}

std::vector<SourceFile> ReadSourceTree(const std::string& root) {
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
    std::vector<SourceFile> files;
    const fs::path base(root);
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string relative = fs::relative(p, base).generic_string();
        if (it->is_directory()) {
            const std::string name = p.filename().string();
            // Only the tests folder directly under the root is skipped, since the whole relative
            // path is compared; "low/tests" is still walked.
            if (name.starts_with(".") || relative == "tests" || fs::exists(p / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !kExtensions.contains(p.extension().string())) continue;
        SourceFile file{relative, {}};
        std::ifstream in(p);
        for (std::string line; std::getline(in, line);) file.lines.push_back(line);
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<std::string> CheckIncludes(const LayerTable& table, const std::vector<SourceFile>& files,
                                       bool (*exists)(const std::string& root, const std::string& path),
                                       const std::string& root) {
    // Anchored at the line's start and limited to quotes, so <vector> and a line beginning with //
    // do not match. Lines are judged one by one, without regard to #if branches.
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> problems;
    for (const SourceFile& file : files) {
        const std::string from = UnitOf(table, file.path);
        if (from.empty()) {
            problems.push_back(file.path + ": belongs to no unit of the table");
            continue;
        }
        for (size_t i = 0; i < file.lines.size(); ++i) {
            std::smatch m;
            if (!std::regex_search(file.lines[i], m, kInclude)) continue;
            std::string target = Normalise(m[1].str());
            // When neither place has the file, the root-relative form is kept and still judged by
            // its prefix.
            if (!exists(root, target)) {
                const std::string local = Normalise(FolderOf(file.path) + "/" + m[1].str());
                if (exists(root, local)) target = local;
            }
            const std::string to = UnitOf(table, target);
            if (to.empty() || to == from) continue;   // a system or generated header, or the unit's own
            const std::string at = file.path + ":" + std::to_string(i + 1) + ": includes " + target + ": ";
            auto allowed = table.allowed.find(from);
            if (allowed == table.allowed.end() || !allowed->second.contains(to)) {
                problems.push_back(at + "the edge " + from + " -> " + to + " is not allowed");
                continue;
            }
            // Reached only once the edge is allowed, so an only line narrows an edge and never
            // grants one.
            auto only = table.only.find(from + "->" + to);
            if (only != table.only.end() && !only->second.contains(target))
                problems.push_back(at + "the edge " + from + " -> " + to + " allows only " +
                                   [&] {
                                       std::string list;
                                       for (const std::string& f : only->second) list += (list.empty() ? "" : " ") + f;
                                       return list;
                                   }());
        }
    }
    return problems;
}

}  // namespace layers
