/*
 * Derives password digests from a seeded generator and XORs the generator's stream over a header's
 * tail. Results depend on the exact number and order of Next calls, so a skipped or extra call
 * changes every later value. KnownUserPassword objects share one global digest, which each sets
 * and then puts back.
 */
#include "stackdb/passwords.h"

#include <array>

namespace {

constexpr uint32_t kModulus = 0x7FFFFFFF;
constexpr uint32_t kMultiplier = 16807;
// Words of the stream XORed into the header: the first of the 46 values
// after seeding is skipped.
constexpr uint32_t kScrambleWords = 45;

// Folding of codes 128 to 159 and 229 to 244; other codes follow the rules
// in FoldPasswordCharacter.
constexpr std::array<unsigned char, 32> kFold128 = {
    138, 140, 99,  101, 110, 133, 121, 97,  97,  97,  138, 97,  140, 99,  101, 101,
    101, 101, 105, 105, 105, 105, 110, 111, 111, 111, 154, 111, 117, 117, 117, 121,
};
constexpr std::array<unsigned char, 16> kFold229 = {
    65, 69, 231, 101, 101, 105, 105, 105, 105, 111, 111, 240, 111, 117, 117, 117,
};

}  // namespace

uint32_t PasswordGenerator::Next() {
    // The product can exceed 32 bits, hence the 64-bit step. A state of 0 stays 0.
    state_ = uint32_t(uint64_t(kMultiplier) * state_ % kModulus);
    return state_;
}

unsigned char FoldPasswordCharacter(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c < 128) return c;
    if (c <= 159) return kFold128[c - 128];
    if (c == 203 || c == 204) return 97;
    if (c == 216 || c == 217) return 121;
    if (c == 205) return 111;
    if (c >= 229 && c <= 244) return kFold229[c - 229];
    return c;
}

uint32_t PasswordDigest(const unsigned char* text, bool fold) {
    unsigned length = text[0];
    if (length == 0) return 0;
    auto character = [&](unsigned i) { return fold ? FoldPasswordCharacter(text[i]) : text[i]; };
    // The seed uses the folded character: "A" and "a" both give 1 + 97 = 98.
    PasswordGenerator generator(length + character(1));
    uint32_t total = 0;
    for (unsigned i = 1; i <= length; ++i) {
        unsigned char c = character(i);
        for (int bit = 7; bit >= 0; --bit) {
            // Drawn for clear bits too, so that a bit's value depends on its place in the text.
            // The sum wraps at 32 bits.
            uint32_t value = generator.Next();
            if ((c >> bit) & 1) total += value;
        }
    }
    return total;
}

uint32_t PasswordCheckValue(uint32_t digest) {
    // A counted text of length 4: digest 0x01020304 becomes 4, then 4, 3, 2, 1. Digest 0 has no
    // set bits and gives 0.
    const unsigned char text[5] = {4, uint8_t(digest), uint8_t(digest >> 8), uint8_t(digest >> 16),
                                   uint8_t(digest >> 24)};
    return PasswordDigest(text, false);
}

void ScrambleHeaderTail(uint8_t* tail, uint32_t key) {
    PasswordGenerator generator(key);
    generator.Next();
    for (uint32_t i = 0; i < kScrambleWords; ++i) {
        uint32_t word = generator.Next();
        // Words overlap by two bytes; bytes past the header stay untouched.
        for (uint32_t k = 0; k < 4; ++k) {
            // Word 43 covers bytes 86 to 89, of which only 86 and 87 lie within the 88.
            uint32_t at = 2 * i + k;
            if (at < kScrambleLength) tail[at] ^= uint8_t(word >> (8 * k));
        }
    }
}

namespace {
uint32_t g_knownUserDigest = 0;
}  // namespace

// The previous digest is kept in the object, so nested objects must end in reverse order of
// creation.
KnownUserPassword::KnownUserPassword(uint32_t digest) : previous_(g_knownUserDigest) { g_knownUserDigest = digest; }
KnownUserPassword::~KnownUserPassword() { g_knownUserDigest = previous_; }
uint32_t KnownUserPassword::Digest() { return g_knownUserDigest; }
