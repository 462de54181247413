#include "platform/util/case_tables.h"

namespace {

struct CasePair {
    uint8_t upper;
    uint8_t lower;
    uint8_t base;   // lower-case base letter without its diacritic
};

// The letters of the upper half of the Macintosh character set that have a
// case partner.
constexpr CasePair kHighLetters[] = {
    {0x80, 0x8A, 'a'},  // A diaeresis
    {0x81, 0x8C, 'a'},  // A ring
    {0x82, 0x8D, 'c'},  // C cedilla
    {0x83, 0x8E, 'e'},  // E acute
    {0x84, 0x96, 'n'},  // N tilde
    {0x85, 0x9A, 'o'},  // O diaeresis
    {0x86, 0x9F, 'u'},  // U diaeresis
    {0xE7, 0x87, 'a'},  // A acute
    {0xCB, 0x88, 'a'},  // A grave
    {0xE5, 0x89, 'a'},  // A circumflex
    {0xCC, 0x8B, 'a'},  // A tilde
    {0xE6, 0x90, 'e'},  // E circumflex
    {0xE8, 0x91, 'e'},  // E diaeresis
    {0xE9, 0x8F, 'e'},  // E grave
    {0xEA, 0x92, 'i'},  // I acute
    {0xED, 0x93, 'i'},  // I grave
    {0xEB, 0x94, 'i'},  // I circumflex
    {0xEC, 0x95, 'i'},  // I diaeresis
    {0xEE, 0x97, 'o'},  // O acute
    {0xF1, 0x98, 'o'},  // O grave
    {0xEF, 0x99, 'o'},  // O circumflex
    {0xCD, 0x9B, 'o'},  // O tilde
    {0xF2, 0x9C, 'u'},  // U acute
    {0xF4, 0x9D, 'u'},  // U grave
    {0xF3, 0x9E, 'u'},  // U circumflex
    {0xD9, 0xD8, 'y'},  // Y diaeresis
    {0xAF, 0xBF, 'o'},  // O slash
    {0xAE, 0xBE, 0xBE}, // AE ligature
    {0xCE, 0xCF, 0xCF}, // OE ligature
};

constexpr uint8_t kDotlessI = 0xF5;

constexpr CaseTable Identity() {
    CaseTable t{};
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return t;
}

constexpr CaseTable BuildLower() {
    CaseTable t = Identity();
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = uint8_t(c + 32);
    for (const CasePair& p : kHighLetters) t[p.upper] = p.lower;
    return t;
}

constexpr CaseTable BuildUpper() {
    CaseTable t = Identity();
    for (int c = 'a'; c <= 'z'; ++c) t[c] = uint8_t(c - 32);
    for (const CasePair& p : kHighLetters) t[p.lower] = p.upper;
    return t;
}

constexpr CaseTable BuildFold() {
    CaseTable t = BuildLower();
    for (const CasePair& p : kHighLetters) {
        t[p.upper] = p.base;
        t[p.lower] = p.base;
    }
    t[kDotlessI] = 'i';
    return t;
}

}  // namespace

const CaseTable LowerCaseTable = BuildLower();
const CaseTable UpperCaseTable = BuildUpper();
const CaseTable FoldCompareTable = BuildFold();
