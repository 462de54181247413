// Case tables of the system's character set (ASCII below 128, the Macintosh
// character set above), 256 entries each, indexed by the character code.
//
// All case folding and case-blind comparison of system text goes through these
// tables, never through the C library's locale, so that results do not depend
// on the host's settings.
#pragma once
#include <array>
#include <cstdint>

using CaseTable = std::array<uint8_t, 256>;

// Each letter to its lower-case partner; other codes to themselves.
extern const CaseTable LowerCaseTable;
// Each letter to its upper-case partner; other codes to themselves.
extern const CaseTable UpperCaseTable;
// Each letter to the lower-case form of its base letter: case and diacritics
// both fall away ("Ä", "ä" and "a" all give "a"). Ligatures (Æ, Œ) fold to
// their lower-case form, dotless i to "i", "ß" stays itself.
extern const CaseTable FoldCompareTable;
