// Small helpers shared by the utility library's tests.
#pragma once
#include <cstring>
#include <string>
#include <string_view>

// A counted string built from text, for passing to the library.
struct Counted {
    unsigned char bytes[256];
    explicit Counted(std::string_view text) {
        size_t n = text.size() > 255 ? 255 : text.size();
        bytes[0] = static_cast<unsigned char>(n);
        std::memcpy(bytes + 1, text.data(), n);
    }
    operator unsigned char*() { return bytes; }
    operator const unsigned char*() const { return bytes; }
};

inline std::string TextOf(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}
