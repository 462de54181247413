// A temporary folder that a test fills and that is removed afterwards.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

// Gives a test its own directory under the system's temporary path: the constructor creates it,
// Make and MakeFolder fill it by relative name and return full paths, and the destructor deletes
// the whole tree. If creation fails, path() is empty and the destructor removes nothing.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumbra-util-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern then holds the real name.
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string Make(const std::string& relative, const std::string& contents = "") const {
        std::filesystem::path p = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p.string();
    }
    std::string MakeFolder(const std::string& relative) const {
        std::filesystem::path p = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(p);
        return p.string();
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
        // A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};
