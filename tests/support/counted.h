// Counted strings in tests: a 256-byte counted buffer made from a text (cut
// to 255 characters), and the text of a counted string.
#pragma once
#include <cstring>
#include <string>
#include <string_view>

namespace test_support {

struct Counted {
    unsigned char bytes[256] = {};
    explicit Counted(std::string_view text) {
        const size_t n = text.size() < 255 ? text.size() : 255;
        bytes[0] = static_cast<unsigned char>(n);
        std::memcpy(bytes + 1, text.data(), n);
    }
    operator unsigned char*() { return bytes; }
    operator const unsigned char*() const { return bytes; }
};

inline std::string Text(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

}  // namespace test_support
