// The vocabulary words that parsers and commands compare the current word
// with: counted strings followed by a zero byte, built at compile time.
//
//   if (AcceptWord(kWordOf)) ...
#pragma once
#include <cstddef>
#include <cstdint>

template <size_t N>
struct CountedWord {
    unsigned char bytes[N + 1];
    // N counts the literal's zero byte; words are at most 255 characters.
    consteval CountedWord(const char (&text)[N]) : bytes{} {
        static_assert(N >= 1 && N <= 256);
        bytes[0] = static_cast<unsigned char>(N - 1);
        for (size_t i = 0; i + 1 < N; ++i)
            bytes[i + 1] = static_cast<unsigned char>(text[i]);
        bytes[N] = 0;
    }
    constexpr operator const unsigned char*() const { return bytes; }
    constexpr const unsigned char* get() const { return bytes; }
    constexpr uint32_t length() const { return bytes[0]; }
};
