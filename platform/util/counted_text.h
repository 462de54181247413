// Counted strings written as literals and counted by the compiler: a length
// byte, the characters and a zero byte, never a hand-counted "\x0c" prefix.
//
//   "dontsavedata"_counted       a const unsigned char* with static storage
//   constexpr CountedText kWord("dontsavedata");   the same as a named constant
#pragma once
#include <cstddef>
#include <cstdint>

template <size_t N>
struct CountedText {
    unsigned char bytes[N + 1];
    // N counts the literal's zero byte; counted strings hold at most 255 characters.
    consteval CountedText(const char (&text)[N]) : bytes{} {
        static_assert(N >= 1 && N <= 256);
        bytes[0] = static_cast<unsigned char>(N - 1);
        for (size_t i = 0; i + 1 < N; ++i) bytes[i + 1] = static_cast<unsigned char>(text[i]);
        bytes[N] = 0;
    }
    constexpr operator const unsigned char*() const { return bytes; }
    constexpr const unsigned char* get() const { return bytes; }
    constexpr uint32_t length() const { return bytes[0]; }
};

// The literal's counted form; the text lives as long as the program.
template <CountedText Text>
constexpr const unsigned char* operator""_counted() {
    return Text.bytes;
}
