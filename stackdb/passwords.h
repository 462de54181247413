// Stack passwords: digests, the check value, the scrambling of a header's
// tail, and asking the user through the password dialogs.
//
// Passwords are never stored, only 32-bit digests of their case- and
// accent-folded text; a user password also scrambles the header fields that
// locate everything in the file. This deters casual access; it is not
// encryption. Stored stacks depend on every number here.
#pragma once
#include <cstdint>

// The shared generator: Park-Miller minimal standard, state := 16807 x state
// mod (2^31 - 1), on a 32-bit state seeded before each use.
class PasswordGenerator {
public:
    explicit PasswordGenerator(uint32_t seed) : state_(seed) {}
    uint32_t Next();

private:
    uint32_t state_;
};

// The digest of a counted text; 0 for an empty text. With `fold`, letters
// lose their case and accents first (the system's password folding).
uint32_t PasswordDigest(const unsigned char* text, bool fold);
// The folding of one character.
unsigned char FoldPasswordCharacter(unsigned char c);
// What a header stores in place of the user password's digest: the unfolded
// digest of the digest's four bytes, least significant first.
uint32_t PasswordCheckValue(uint32_t digest);

// The scrambled part of a header record: record bytes 80 to 167 (file
// offsets 76 to 163).
inline constexpr uint32_t kScrambleStart = 80;
inline constexpr uint32_t kScrambleEnd = 168;
inline constexpr uint32_t kScrambleLength = kScrambleEnd - kScrambleStart;
// XORs the key's stream into the 88 bytes; applying it twice restores them.
void ScrambleHeaderTail(uint8_t* tail, uint32_t key);

// While one lives, opening a stack whose user password has this digest does
// not ask for it: the library opening a file it has just written from a stack
// that is open with that password. 0 offers nothing.
class KnownUserPassword {
public:
    explicit KnownUserPassword(uint32_t digest);
    ~KnownUserPassword();
    KnownUserPassword(const KnownUserPassword&) = delete;
    KnownUserPassword& operator=(const KnownUserPassword&) = delete;

    // The digest on offer, 0 for none.
    static uint32_t Digest();

private:
    uint32_t previous_;
};
