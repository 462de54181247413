// Helpers shared by the stack database's tests: a temporary folder per test,
// counted strings and the last error.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/util/errors.h"
#include "stackdb/library.h"

namespace keva_test {

using Counted = std::array<unsigned char, 256>;

inline Counted P(const std::string& text) {
    Counted c{};
    c[0] = static_cast<unsigned char>(text.size() > 255 ? 255 : text.size());
    for (size_t i = 0; i < text.size() && i < 255; ++i) c[i + 1] = static_cast<unsigned char>(text[i]);
    return c;
}

inline std::string S(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted) + 1, counted[0]);
}

// The last error, when it came from the stack database.
inline int32_t KevaError() {
    return GetUtilityErrorModule() == KevaModule() ? GetUtilityError() : -GetUtilityError();
}

inline void ClearError() { SetUtilityError(0, nullptr); }

class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        path_ = Base() / ("keva-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    // A folder in memory where there is one: saves synchronise the file
    // several times each, which a shared disk makes slow.
    static std::filesystem::path Base() {
        std::error_code ignored;
        const std::filesystem::path shm = "/dev/shm";
        if (std::filesystem::is_directory(shm, ignored) && access(shm.c_str(), W_OK) == 0) return shm;
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes 0, 1, 2, ... (mod 251), so that moved runs are recognisable.
inline std::vector<uint8_t> Pattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i % 251);
    return bytes;
}

}  // namespace keva_test
