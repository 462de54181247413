// The include-edge check: a table of layers (units of path prefixes and the
// edges each may follow) and a walk over the sources that names every
// `#include "..."` the table does not permit.
#pragma once
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layers {

struct Unit {
    std::string name;
    std::vector<std::string> prefixes;
};

struct LayerTable {
    std::vector<Unit> units;
    // unit -> the units it may include besides itself
    std::map<std::string, std::set<std::string>> allowed;
    // "from->to" -> the only files of `to` that `from` may include
    std::map<std::string, std::set<std::string>> only;
};

// Reads the table's text; mistakes in it (an unknown unit or group, a line
// of no known kind) are added to `errors`.
LayerTable ParseLayerTable(std::istream& in, std::vector<std::string>* errors);

// The unit of a path relative to the tree's root, or "" when none claims it.
std::string UnitOf(const LayerTable& table, const std::string& path);

struct SourceFile {
    std::string path;                 // relative to the root, '/' separated
    std::vector<std::string> lines;
};

// Every source file (.h .hpp .c .cc .cpp) under the root, except those in
// tests/, in hidden folders and in build trees (folders with a CMakeCache.txt).
std::vector<SourceFile> ReadSourceTree(const std::string& root);

// One message per include the table does not permit, naming the file, the
// line, the included file and the edge; one per file that no unit claims.
// `exists` tells whether a path relative to the root names a file, so that
// an include is resolved against the root first, then the including folder.
std::vector<std::string> CheckIncludes(const LayerTable& table, const std::vector<SourceFile>& files,
                                       bool (*exists)(const std::string& root, const std::string& path),
                                       const std::string& root);

}  // namespace layers
