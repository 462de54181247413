// The scanner: reads script text one token at a time, straight from where
// it lies, into the one TokenState; classifies characters, folds words,
// recognises the keywords and joins the multi-word operators.
//
// Text being scanned ends at a return (13). The scanner also stops at a zero
// byte, which CopyBytesToBuffer and the engine's own buffers put after the
// text, so a text without a final return is never read past its end.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "runtime/korvin.h"

// Character classes; a class is also the first token code of a token
// starting with that character.
enum CharClass : int8_t {
    kClassWordStart = 0,
    kClassQuote = 1,
    kClassDigit = 2,
    kClassBlank = -34,
    kClassOther = -41,
};

enum TokenCode : int16_t {
    kTokenWord = 0,
    kTokenString = 1,
    kTokenInteger = 2,            // number without a point
    kTokenReal = 3,               // number with a point; pi and e
    kTokenExit = 7,
    kTokenEnd = 8,
    kTokenIf = 9,
    kTokenThen = 10,
    kTokenElse = 11,
    kTokenRepeat = 12,
    kTokenNextRepeat = 13,
    kTokenEndIf = 14,
    kTokenPass = 15,
    kTokenEndRepeat = 16,
    kTokenExitRepeat = 17,
    kTokenEndOfLine = 18,
    kTokenComma = 19,
    kTokenOpenParen = 20,
    kTokenCloseParen = 21,
    kTokenPlus = 22,
    kTokenMinus = 23,
    kTokenTimes = 24,
    kTokenDivide = 25,
    kTokenDiv = 26,
    kTokenMod = 27,
    kTokenPower = 28,
    kTokenLess = 29,
    kTokenLessEqual = 30,
    kTokenGreater = 31,
    kTokenGreaterEqual = 32,
    kTokenEqual = 33,             // = and is
    kTokenNotEqual = 34,          // <> >< and is not
    kTokenConcat = 35,
    kTokenConcatSpace = 36,
    kTokenNot = 37,
    kTokenAnd = 38,
    kTokenOr = 39,
    kTokenIsIn = 40,
    kTokenIsNotIn = 41,
    kTokenContains = 42,
    kTokenIsA = 43,
    kTokenIsNotA = 44,
    kTokenThereIsA = 45,
    kTokenThereIsNoA = 46,
    kTokenIsWithin = 47,
    kTokenIsNotWithin = 48,
    kTokenOtherChar = 50,         // keyword value holds the character

    // Keyword constants.
    kTokenPrevious = -1,
    kTokenNext = -2,
    kTokenThis = -3,
    kTokenTenth = -4,             // ordinals: -13 first .. -4 tenth, value 1 .. 10
    kTokenFirst = -13,
    kTokenLast = -14,
    kTokenMiddle = -15,
    kTokenAny = -16,
    kTokenTen = -17,              // number words: -17 ten .. -27 zero, value 10 .. 0
    kTokenZero = -27,
    kTokenColon = -28,            // text constants -28 .. -36, value a counted string
    kTokenLinefeed = -29,
    kTokenFormfeed = -30,
    kTokenCommaWord = -31,
    kTokenReturn = -32,
    kTokenTab = -33,
    kTokenSpace = -34,
    kTokenQuoteWord = -35,
    kTokenEmpty = -36,
    kTokenDown = -37,
    kTokenUp = -38,
    kTokenFalse = -39,
    kTokenTrue = -40,
};

inline constexpr unsigned char kReturnChar = 13;
inline constexpr unsigned char kContinuationChar = 0xC2;
inline constexpr uint32_t kMaxKeywordLength = 8;

// The one scanner state (exported for extension libraries).
struct TokenState {
    const unsigned char* scanPosition;   // next unread character
    const unsigned char* tokenStart;     // first character of the token (a string's opening quote)
    int16_t tokenLength;                 // characters of a number, or between a string's quotes
    intptr_t keywordValue;               // a number, or the address of a constant
    int16_t tokenCode;
    uint8_t keywordFlag;                 // 1 when the word was found in KeywordTable
    unsigned char word[256];             // the folded word (counted); empty for non-words
};

extern TokenState TheTokenState;
// Each character's lower-case word form, 0 when it cannot be part of a word.
// Both are constant-initialised, so they are valid before any start-up code.
extern const std::array<unsigned char, 256> WordCharTable;
extern const std::array<int8_t, 256> CharClassTable;

// One keyword: the folded word (counted), its code and its value. Text and
// real constants keep their value's address in `value`.
struct KeywordEntry {
    const char* word;
    int16_t code;
    intptr_t value;
};
// The 58 keywords; null when a word is not one. Lengths 1 to 8 only.
const KeywordEntry* FindKeyword(const unsigned char* folded, uint32_t length);
uint32_t KeywordCount();
const KeywordEntry* KeywordAt(uint32_t index);

// The constants the keywords stand for.
extern const long double kConstantE;
extern const long double kConstantPi;

// Reading tokens.
int16_t NextToken();
int16_t NextTokenRaw();
// Reads the text itself, never a kept token stream, with e as the constant
// (what TokenStream keeps).
int16_t NextTokenUncached();
void RescanFrom(const unsigned char* position);
const unsigned char* TokenStart();
// The whole length of the current string or number token: the 16-bit
// tokenLength stops at 32,767 characters.
uint32_t CurrentTokenLength();
void SkipBlanks();
void SkipToEndOfLine();
bool PeekWord(const unsigned char* counted);

// Accept and expect helpers; words are counted strings in lower case.
bool TokenIsWord(const unsigned char* counted);
bool AcceptWord(const unsigned char* counted);
bool AcceptWordToken(const unsigned char* counted);
bool AcceptWordRaw(const unsigned char* counted);
bool AcceptToken(int16_t code);
void ExpectWord(const unsigned char* counted, int32_t errorId);
void ExpectToken(int16_t code, int32_t errorId);
void ExpectEndOfLine(int32_t errorId);
void ExpectEndOfStatement(int32_t errorId);
// Type words with their synonyms (script/synonyms.h).
bool AcceptTypeWord(const unsigned char* counted);
bool AcceptCardWord();
bool AcceptBackgroundWord();
bool AcceptPluralTypeWord(const unsigned char* counted);
bool AcceptCardsWord();
bool AcceptBackgroundsWord();
// Class names of the class-name table; the class, or null.
ClassRecord* AcceptClassName();
ClassRecord* AcceptPluralClassName();

bool IsWordChar(unsigned char c);
void SetConstantEOff(bool off);
bool GetConstantEOff();
void ClearScanner();
TokenState* GetTokenState();
const unsigned char* GetScanPosition();
void SetScanPosition(const unsigned char* position);

// Points the scanner at a text and reads its first token; the text must end
// with a return or a zero byte.
int16_t StartScanning(const unsigned char* text);

// Saves the scanner's place (the whole token state) and puts it back, for
// code that scans another text in between. The state is copied rather than
// rescanned, so putting it back never reads the old text again: that text
// may be gone by then (a script that ended, a buffer on a returned stack).
class ScannerPlace {
public:
    ScannerPlace() { Copy(TheTokenState, saved_); }
    ~ScannerPlace() { Restore(); }
    void Restore() {
        if (!restored_) {
            restored_ = true;
            Copy(saved_, TheTokenState);
        }
    }
    ScannerPlace(const ScannerPlace&) = delete;
    ScannerPlace& operator=(const ScannerPlace&) = delete;

private:
    // Everything but the word's bytes past its count, which mean nothing: a
    // place is kept at every handler call and most words are short.
    static void Copy(const TokenState& from, TokenState& to) {
        std::memcpy(&to, &from, offsetof(TokenState, word));
        const size_t n = size_t(from.word[0]) + 1;
        std::memcpy(to.word, from.word, n <= 16 ? 16 : n);
    }

    TokenState saved_;
    bool restored_ = false;
};
