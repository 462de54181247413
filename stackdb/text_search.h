// Text search: walks the cards of a stack from a start card over their
// stored texts (never instantiating objects), skipping records whose word
// signature cannot hold the pattern's words, and reports the first hit as
// a component and a range of characters. The last request and its hit are
// remembered so that repeating a find continues after the last hit.
#pragma once
#include <array>
#include <cstdint>

#include "runtime/korvin.h"
#include "stackdb/block_record.h"

// ---- Match modes, scopes and locator kinds of a request
inline constexpr uint16_t kFindNormal = 0;
inline constexpr uint16_t kFindChars = 1;
inline constexpr uint16_t kFindWord = 2;
inline constexpr uint16_t kFindWhole = 3;
inline constexpr uint16_t kFindString = 4;

inline constexpr uint8_t kScopeRepeat = 0;
inline constexpr uint8_t kScopeWrap = 1;
inline constexpr uint8_t kScopeStopAtEnd = 2;

inline constexpr uint16_t kLocateById = 0;
inline constexpr uint16_t kLocateByNumber = 1;
inline constexpr uint16_t kLocateByName = 2;
inline constexpr uint16_t kLocateMiddle = 3;
inline constexpr uint16_t kLocateLast = 4;
inline constexpr uint16_t kLocateAny = 5;

// ---- Signature parameters
inline constexpr uint32_t kWordSignatureBytes = 12;
inline constexpr std::array<uint16_t, 4> kSignatureModuli = {0, 23, 53, 83};
inline constexpr uint32_t kSignatureBitBase = 9;
inline constexpr uint16_t kIgnoredWordValue = 20741;   // "the"

struct FindRequest {
    ObjectHandle startCard;
    unsigned char pattern[256];   // counted
    uint16_t mode;
    uint32_t restrictionClass;    // 0: no restriction
    uint16_t locatorKind;
    uintptr_t locator;            // object id, 0-based number, or a Handle holding a counted name
    uint8_t backgroundFlag;
    uint8_t exact;
    uint8_t scope;
    uint8_t international;
};

struct FindResult {
    uint32_t where;           // card number, or the background's id
    uint32_t classId;
    uint32_t objectId;
    uint32_t start;
    uint32_t end;
    uint8_t inBackgroundComponent;
    uint8_t onCard;
};

using WordSignature = std::array<uint8_t, kWordSignatureBytes>;

// Tables as data: letter codes of the signature and the comparison fold.
const std::array<uint8_t, 256>& SignatureLetterCodes();
const std::array<uint8_t, 256>& ComparisonFoldTable();
// Two characters compared without regard to case and accents.
bool CharactersEqualFolded(uint8_t a, uint8_t b);

// Adds the words of a text to a signature (modulus m, w bits per word).
void AddTextSignature(WordSignature& signature, const uint8_t* text, uint32_t length,
                      uint16_t modulus, uint16_t bitsPerWord);
// The modulus and bits per word a stack header names.
uint16_t SignatureModulusOf(const BlockRecord* header);
uint16_t SignatureBitsOf(const BlockRecord* header);
// Every bit of the pattern's signature is set in the record's.
bool SignatureMayHold(const WordSignature& record, const WordSignature& pattern);

// Rebuilds the signature of a card or background record from its texts;
// true when a text directory was scanned.
bool BuildRecordSignature(BlockRecord* record);
// A text directory of the record is in memory (and so may have changed).
bool RecordTextsLoaded(const BlockRecord* record);

// Frees the last-find state and what finds keep (the database's shutdown).
void ResetLastFind();
// Lets go of what finds keep (the memory releaser); true when it held something.
bool ReleaseFindCache();

extern "C" {

bool _GTN_FINDTEXTINSTACK(const FindRequest* request, FindResult* result);
bool _GTN_HASLASTFIND(void);
uint32_t _GTN_SETLASTFINDCLASS(uint32_t classId);
bool _GTN_SETFINDSTALE(bool stale);
bool _GTN_SETSEARCHBKGNDDATA(bool on);
bool _GTN_GETSEARCHBKGNDDATA(void);
bool _GTN_BUILDCARDSIGNATURE(ObjectHandle card);
bool _GTN_BUILDBKGNDSIGNATURE(ObjectHandle background);

}  // extern "C"
