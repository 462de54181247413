/*
 * Cuts script text into tokens one at a time, on demand, and leaves the current one in a single
 * shared state that the helpers here test and advance. A read skips blanks and continuations,
 * picks a branch from the class of the first character, then joins multi-word forms such as "is
 * not in" into one code. Parsers put a position in place with StartScanning, test the current
 * token, and move on with the Accept and Expect functions. NextToken prefers an active token
 * stream and falls back to the text. The text is not copied, so it must outlive the scan and end
 * in a zero byte.
 */
#include "script/scanner.h"

#include <cstring>
#include <vector>

#include "platform/util/pstring.h"
#include "script/registries.h"
#include "script/script_errors.h"
#include "script/synonyms.h"
#include "script/token_stream.h"
#include "script/vocabulary.h"

// There is one state for the whole program: code that scans another text in the middle of a parse
// has to save this and put it back, or the outer parse loses its place.
TokenState TheTokenState;

namespace {

// Class codes that the table below uses besides the named ones.
constexpr int8_t kClassReturn = 18;
// The class table stores the kToken codes for these characters, so each number from here to the
// ampersand must equal its token code; otherwise the matching case in ReadToken is not reached and
// two-character operators fall apart.
constexpr int8_t kClassMinus = 23;
constexpr int8_t kClassLess = 29;
constexpr int8_t kClassGreater = 31;
constexpr int8_t kClassEqual = 33;
constexpr int8_t kClassAmpersand = 35;

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kQuote = '"';

// An entry is the folded form of the character, and zero means "not part of a word", so one lookup
// both tests and folds: 'A' is 65 - 65 + 97 = 97, 'a'. Entry 0 stays zero, which stops the word
// loops at the end of the text.
constexpr std::array<unsigned char, 256> BuildWordCharTable() {
    std::array<unsigned char, 256> table{};
    {
        for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<unsigned char>(c);
        for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c);
        for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c - 'A' + 'a');
        table['_'] = '_';
        // Letters of the Macintosh character set: capitals fold to their small forms.
        table[0x84] = 0x84;
        for (int c = 0x87; c <= 0x9F; ++c) table[c] = static_cast<unsigned char>(c);
        // Every target of a fold has an entry that maps to itself, so folding an already folded
        // word changes nothing.
        table[0x80] = 0x8A;
        table[0x81] = 0x8C;
        table[0x82] = 0x8D;
        table[0x83] = 0x8E;
        table[0x85] = 0x9A;
        table[0x86] = 0x9F;
        for (int c : {0xA7, 0xAE, 0xBE, 0xBF, 0xCF, 0xD8}) table[c] = static_cast<unsigned char>(c);
        table[0xAF] = 0xBF;
        table[0xCB] = 0x88;
        table[0xCC] = 0x8B;
        table[0xCD] = 0x9B;
        table[0xCE] = 0xCF;
    }
    return table;
}

// Gives the branch ReadToken takes for a token's first character. For plain operators and
// punctuation the entry is the token code itself. Later assignments overwrite earlier ones, so the
// fill with kClassOther has to come first.
constexpr std::array<int8_t, 256> BuildCharClassTable() {
    std::array<int8_t, 256> table{};
    {
        for (int c = 0; c < 256; ++c) table[c] = kClassOther;
        for (int c = 'A'; c <= 'Z'; ++c) table[c] = kClassWordStart;
        for (int c = 'a'; c <= 'z'; ++c) table[c] = kClassWordStart;
        table['_'] = kClassWordStart;
        // Each character classed as a word start must also be nonzero in the word table. If it
        // were not, ScanWord would take no characters and the scan position would stand still.
        for (int c = 0x80; c <= 0x9F; ++c) table[c] = kClassWordStart;
        for (int c : {0xA7, 0xAE, 0xAF, 0xBE, 0xBF, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD8})
            table[c] = kClassWordStart;
        table['"'] = kClassQuote;
        // Digits are word characters too, but only after the first place: "card2" is one word,
        // while "2nd" gives the number 2 and then the word "nd".
        for (int c = '0'; c <= '9'; ++c) table[c] = kClassDigit;
        table['.'] = kClassDigit;
        // A return has no case of its own in ReadToken, so this number becomes the token code as
        // it stands.
        table[13] = kClassReturn;
        table[','] = kTokenComma;
        table['('] = kTokenOpenParen;
        table[')'] = kTokenCloseParen;
        table['+'] = kTokenPlus;
        table['-'] = kTokenMinus;
        table['*'] = kTokenTimes;
        table['/'] = kTokenDivide;
        table[0xD6] = kTokenDivide;
        table['^'] = kTokenPower;
        table['<'] = kTokenLess;
        table[0xB2] = kTokenLessEqual;
        table['>'] = kTokenGreater;
        table[0xB3] = kTokenGreaterEqual;
        table['='] = kTokenEqual;
        table[0xAD] = kTokenNotEqual;
        table['&'] = kTokenConcat;
        table['\t'] = kClassBlank;
        table[kLineFeed] = kClassBlank;
        table[' '] = kClassBlank;
    }
    return table;
}

// Text constants of the keywords, as counted strings.
constexpr unsigned char kTextColon[] = {1, ':'};
constexpr unsigned char kTextLinefeed[] = {1, 10};
constexpr unsigned char kTextFormfeed[] = {1, 12};
constexpr unsigned char kTextComma[] = {1, ','};
constexpr unsigned char kTextReturn[] = {1, 13};
constexpr unsigned char kTextTab[] = {1, 9};
constexpr unsigned char kTextSpace[] = {1, ' '};
constexpr unsigned char kTextQuote[] = {1, '"'};
constexpr unsigned char kTextEmpty[] = {0, 0};

// A keyword's value is one integer wide enough for a pointer, holding either a number or an
// address. The token code tells the reader which, and whatever is pointed at must last as long as
// the table.
intptr_t Address(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Two counted words with the same characters.
bool SameWord(const unsigned char* a, const unsigned char* b) {
    // Compares exact bytes, so both words must already be folded. Two empty words are equal, which
    // AcceptWord has to guard against.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace

constexpr std::array<unsigned char, 256> WordCharTable = BuildWordCharTable();
constexpr std::array<int8_t, 256> CharClassTable = BuildCharClassTable();

// The keyword table hands out the addresses of these two, so whoever reads the value of "e" or
// "pi" must read a long double through it.
const long double kConstantE = 2.718281828459045L;
const long double kConstantPi = 3.141592653589793L;

namespace {

// The 58 keywords. Ordinals and number words carry their number, text
// constants and the two reals the address of their constant.
const KeywordEntry kKeywordTable[] = {
    {"e", kTokenReal, Address(&kConstantE)},
    {"pi", kTokenReal, Address(&kConstantPi)},
    {"is", kTokenEqual, 0},
    {"if", kTokenIf, 0},
    {"or", kTokenOr, 0},
    {"end", kTokenEnd, 0},
    {"and", kTokenAnd, 0},
    {"not", kTokenNot, 0},
    {"div", kTokenDiv, 0},
    {"mod", kTokenMod, 0},
    {"then", kTokenThen, 0},
    {"else", kTokenElse, 0},
    {"pass", kTokenPass, 0},
    {"exit", kTokenExit, 0},
    {"repeat", kTokenRepeat, 0},
    {"endif", kTokenEndIf, 0},
    {"contains", kTokenContains, 0},
    {"prev", kTokenPrevious, -1},
    {"previous", kTokenPrevious, -1},
    {"next", kTokenNext, -2},
    {"this", kTokenThis, -3},
    {"first", -13, 1},
    {"second", -12, 2},
    {"third", -11, 3},
    {"fourth", -10, 4},
    {"fifth", -9, 5},
    {"sixth", -8, 6},
    {"seventh", -7, 7},
    {"eighth", -6, 8},
    {"ninth", -5, 9},
    {"tenth", -4, 10},
    {"last", kTokenLast, -14},
    {"mid", kTokenMiddle, -15},
    {"middle", kTokenMiddle, -15},
    {"any", kTokenAny, -16},
    {"ten", -17, 10},
    {"nine", -18, 9},
    {"eight", -19, 8},
    {"seven", -20, 7},
    {"six", -21, 6},
    {"five", -22, 5},
    {"four", -23, 4},
    {"three", -24, 3},
    {"two", -25, 2},
    {"one", -26, 1},
    {"zero", -27, 0},
    {"colon", kTokenColon, Address(kTextColon)},
    {"linefeed", kTokenLinefeed, Address(kTextLinefeed)},
    {"formfeed", kTokenFormfeed, Address(kTextFormfeed)},
    {"comma", kTokenCommaWord, Address(kTextComma)},
    {"return", kTokenReturn, Address(kTextReturn)},
    {"tab", kTokenTab, Address(kTextTab)},
    {"space", kTokenSpace, Address(kTextSpace)},
    {"quote", kTokenQuoteWord, Address(kTextQuote)},
    {"empty", kTokenEmpty, Address(kTextEmpty)},
    {"down", kTokenDown, Address(kWordDown.get())},
    {"up", kTokenUp, Address(kWordUp.get())},
    {"false", kTokenFalse, 0},
    {"true", kTokenTrue, 1},
};
// Update the number together with the table. KeywordIndex keeps row numbers in a uint8_t, so the
// table cannot grow beyond 256 rows without widening that type.
static_assert(std::size(kKeywordTable) == 59);

// While set, the single letter e is an ordinary word. FindKeyword refuses it and NextToken leaves
// the token stream aside.
bool ConstantEOff = false;

// The end of the text: a return, or the zero byte that ends every buffer.
inline bool IsLineEnd(unsigned char c) { return c == kReturnChar || c == 0; }

// Past a continuation: the ¬ and everything up to and including the next
// return (or up to the zero byte that ends the text).
const unsigned char* SkipContinuation(const unsigned char* p) {
    ++p;
    while (*p != kReturnChar && *p != 0) ++p;
    // On a zero byte the position stays there, so the caller still sees the end of the text
    // instead of running past it.
    if (*p == kReturnChar) ++p;
    return p;
}

// Over tabs, spaces, line feeds and continuations.
const unsigned char* SkipBlanksFrom(const unsigned char* p) {
    // A return is not a blank, because it is a token of its own. A line feed is, so a return
    // followed by a line feed ends one line, not two.
    for (;;) {
        unsigned char c = *p;
        if (c == ' ' || c == '\t' || c == kLineFeed) {
            ++p;
        } else if (c == kContinuationChar) {
            p = SkipContinuation(p);
        } else {
            return p;
        }
    }
}

// Whether the text at p is the word (folded) ending at a word boundary;
// the position after it through *end.
bool WordAt(const unsigned char* p, const unsigned char* word, const unsigned char** end) {
    // Only the text side is folded, so the word passed in must be in its folded form.
    uint32_t n = word[0];
    for (uint32_t i = 0; i < n; ++i)
        if (p[i] == 0 || WordCharTable[p[i]] != word[i + 1]) return false;
    // The boundary test keeps "not" from matching the start of "nothing", and "no" from matching
    // "not". Digits and underscores also continue a word, so "repeat2" is not "repeat".
    if (WordCharTable[p[n]] != 0) return false;
    if (end != nullptr) *end = p + n;
    return true;
}

// Takes one of the words after the blanks; moves the scan position past it.
bool TakeWord(const unsigned char* word) {
    // On a mismatch the scan position is left untouched, blanks included, so callers can try one
    // word after another. Because continuations are skipped too, a form such as "exit repeat" may
    // be split over two lines.
    const unsigned char* p = SkipBlanksFrom(TheTokenState.scanPosition);
    const unsigned char* end = nullptr;
    if (!WordAt(p, word, &end)) return false;
    TheTokenState.scanPosition = end;
    return true;
}

void SetWordCode(int16_t code) { TheTokenState.tokenCode = code; }

// The multi-word forms that start with a keyword.
void JoinKeywordForms() {
    // Works from the scan position just behind the keyword, so ScanWord must store it first. Only
    // the code and the scan position change: the word, the keyword value and the token start
    // remain those of the first word.
    switch (TheTokenState.tokenCode) {
    case kTokenNext:
        if (TakeWord(kWordRepeat)) SetWordCode(kTokenNextRepeat);
        break;
    case kTokenExit:
        if (TakeWord(kWordRepeat)) SetWordCode(kTokenExitRepeat);
        break;
    case kTokenEnd:
        if (TakeWord(kWordIf))
            SetWordCode(kTokenEndIf);
        else if (TakeWord(kWordRepeat))
            SetWordCode(kTokenEndRepeat);
        break;
    case kTokenEqual:   // is
        // "is" has the code of the equals sign, but the sign itself does not pass through here, so
        // "= not" is not joined. With "x is not 5" the "not" is consumed and the code becomes
        // kTokenNotEqual; with "x is not in y" the "in" is consumed as well.
        if (TakeWord(kWordNot)) {
            if (TakeWord(kWordIn))
                SetWordCode(kTokenIsNotIn);
            else if (TakeWord(kWordWithin))
                SetWordCode(kTokenIsNotWithin);
            else if (TakeWord(kWordA) || TakeWord(kWordAn))
                SetWordCode(kTokenIsNotA);
            else
                SetWordCode(kTokenNotEqual);
        } else if (TakeWord(kWordIn)) {
            SetWordCode(kTokenIsIn);
        } else if (TakeWord(kWordWithin)) {
            SetWordCode(kTokenIsWithin);
        } else if (TakeWord(kWordA) || TakeWord(kWordAn)) {
            SetWordCode(kTokenIsA);
        }
        break;
    default:
        break;
    }
}

// there is a / an, there is not a / an, there is no.
void JoinThereForms() {
    // "there" is no keyword and means something only as part of a full form. For "there is 5" the
    // "is" has already been taken when the match fails, so the position goes back and "there"
    // remains a plain word.
    const unsigned char* afterThere = TheTokenState.scanPosition;
    if (TakeWord(kWordIs)) {
        if (TakeWord(kWordNo)) {
            SetWordCode(kTokenThereIsNoA);
            return;
        }
        if (TakeWord(kWordNot)) {
            if (TakeWord(kWordA) || TakeWord(kWordAn)) {
                SetWordCode(kTokenThereIsNoA);
                return;
            }
        } else if (TakeWord(kWordA) || TakeWord(kWordAn)) {
            SetWordCode(kTokenThereIsA);
            return;
        }
    }
    TheTokenState.scanPosition = afterThere;
}

void ScanWord(const unsigned char* p, bool lookup) {
    TokenState& t = TheTokenState;
    uint32_t n = 0;
    while (WordCharTable[*p] != 0) {
        // The length must fit the count byte, so characters beyond 255 are dropped from the word
        // but still consumed; the remainder does not turn up as a second word.
        if (n < 255) t.word[++n] = WordCharTable[*p];
        ++p;
    }
    t.word[0] = static_cast<unsigned char>(n);
    t.scanPosition = p;
    t.tokenCode = kTokenWord;
    // A raw read stops here: "if" stays a plain word and no multi-word form is joined.
    if (!lookup) return;
    const KeywordEntry* keyword = nullptr;
    // A word cut at 255 characters is longer than any keyword.
    if (n >= 1 && n <= kMaxKeywordLength && p - t.tokenStart == ptrdiff_t(n))
        keyword = FindKeyword(t.word + 1, n);
    if (keyword != nullptr) {
        t.keywordFlag = 1;
        t.tokenCode = keyword->code;
        t.keywordValue = keyword->value;
        JoinKeywordForms();
    } else if (SameWord(t.word, kWordThere)) {
        JoinThereForms();
    }
}

// The characters are not copied. The token start stays on the opening quote, so the string's text
// begins one byte later. There is no escape: the next quote ends the string.
void ScanString(const unsigned char* p) {
    TokenState& t = TheTokenState;
    const unsigned char* first = p + 1;
    const unsigned char* q = first;
    while (*q != kQuote && !IsLineEnd(*q)) ++q;
    t.tokenCode = kTokenString;
    if (*q == kQuote) {
        // The field is 16 bits wide, so the length is capped. For a string of 40000 characters it
        // says 32767, and CurrentTokenLength measures the text again to answer 40000.
        t.tokenLength = int16_t(q - first > 32767 ? 32767 : q - first);
        t.scanPosition = q + 1;
        return;
    }
    // Open at the end of the line: a ¬ just before the return continues
    // the statement and is not part of the string.
    if (*q == kReturnChar && q > first && q[-1] == kContinuationChar) --q;
    t.tokenLength = int16_t(q - first > 32767 ? 32767 : q - first);
    // The position stays on the return, the continuation or the zero byte, so the next read either
    // reports the end of the line or carries on with the continued statement.
    t.scanPosition = q;
}

// Takes digits, at most one point and more digits, without sign or exponent. "3.5" is a real of
// length 3, ".5" a real of length 2, and "1.2.3" gives "1.2" and then ".3".
void ScanNumber(const unsigned char* p) {
    TokenState& t = TheTokenState;
    const unsigned char* q = p;
    t.tokenCode = kTokenInteger;
    if (*q != '.')
        while (*q >= '0' && *q <= '9') ++q;
    if (*q == '.') {
        // The point belongs to the number even without digits after it
        // ("3." is 3; a lone "." is left for the evaluator to refuse).
        ++q;
        while (*q >= '0' && *q <= '9') ++q;
        t.tokenCode = kTokenReal;
    }
    t.tokenLength = int16_t(q - p > 32767 ? 32767 : q - p);
    t.scanPosition = q;
}

int16_t ReadToken(bool lookup) {
    TokenState& t = TheTokenState;
    const unsigned char* p = t.scanPosition;
    // ClearScanner leaves this state behind, so reading afterwards is defined and touches no
    // memory of the old text.
    if (p == nullptr) {
        // Nothing to scan (after ClearScanner): the end of the line.
        t.tokenStart = nullptr;
        t.word[0] = 0;
        t.keywordFlag = 0;
        t.keywordValue = 0;
        t.tokenLength = 0;
        t.tokenCode = kTokenEndOfLine;
        return t.tokenCode;
    }
    for (;;) {
        p = SkipBlanksFrom(p);
        // All fields are reset before the token is read, because the branches below set only those
        // they need and a leftover keyword value or length would pass for this token's own.
        t.tokenStart = p;
        t.word[0] = 0;
        t.keywordFlag = 0;
        t.keywordValue = 0;
        t.tokenLength = 0;
        unsigned char c = *p;
        if (c == 0) {
            // The end of the text: every further read answers the end of line.
            t.tokenCode = kTokenEndOfLine;
            t.scanPosition = p;
            return t.tokenCode;
        }
        int8_t cls = CharClassTable[c];
        switch (cls) {
        case kClassWordStart:
            ScanWord(p, lookup);
            return t.tokenCode;
        case kClassQuote:
            ScanString(p);
            return t.tokenCode;
        case kClassDigit:
            ScanNumber(p);
            return t.tokenCode;
        case kClassBlank:
            ++p;
            continue;
        case kClassMinus:
            // Two minus signs start a comment. SkipToEndOfLine works on the shared scan position,
            // so that must be set first. It also consumes the return, so the comment and its line
            // end make one token, and a continuation inside the comment carries it on to the next
            // line.
            if (p[1] == '-') {
                t.scanPosition = p;
                SkipToEndOfLine();
                t.tokenCode = kTokenEndOfLine;
                return t.tokenCode;
            }
            break;
        case kClassLess:
            // Either order of the two characters is accepted: "<>" and "><" both mean not equal,
            // and "=<" means the same as "<=".
            if (p[1] == '>' || p[1] == '=') {
                t.tokenCode = p[1] == '>' ? kTokenNotEqual : kTokenLessEqual;
                t.scanPosition = p + 2;
                return t.tokenCode;
            }
            break;
        case kClassGreater:
            if (p[1] == '<' || p[1] == '=') {
                t.tokenCode = p[1] == '<' ? kTokenNotEqual : kTokenGreaterEqual;
                t.scanPosition = p + 2;
                return t.tokenCode;
            }
            break;
        case kClassEqual:
            if (p[1] == '<' || p[1] == '>') {
                t.tokenCode = p[1] == '<' ? kTokenLessEqual : kTokenGreaterEqual;
                t.scanPosition = p + 2;
                return t.tokenCode;
            }
            break;
        case kClassAmpersand:
            if (p[1] == '&') {
                t.tokenCode = kTokenConcatSpace;
                t.scanPosition = p + 2;
                return t.tokenCode;
            }
            break;
        case kClassOther:
            t.tokenCode = kTokenOtherChar;
            // The character itself travels in the keyword value while the keyword flag stays 0, so
            // a caller must go by the token code before reading the value.
            t.keywordValue = c;
            t.scanPosition = p + 1;
            return t.tokenCode;
        default:
            break;
        }
        // For the remaining characters the class is the token code. A return is consumed here too,
        // so two returns in a row give two tokens.
        t.tokenCode = cls;
        t.scanPosition = p + 1;
        return t.tokenCode;
    }
}

}  // namespace

namespace {

// Every word token asks whether it is a keyword, so the table is indexed by
// length and first letter: a word meets only the one or two keywords that
// could match, in table order.
struct KeywordIndex {
    static constexpr int kLetters = 26;
    std::vector<uint8_t> entries[kMaxKeywordLength + 1][kLetters];

    KeywordIndex() {
        // Rows are added in ascending order, which keeps table order within a bucket. A keyword
        // longer than kMaxKeywordLength, or not starting with a small letter a to z, is left out
        // and would not be found, so new rows must fit both limits.
        for (size_t i = 0; i < std::size(kKeywordTable); ++i) {
            const char* word = kKeywordTable[i].word;
            const size_t length = std::strlen(word);
            const int letter = word[0] - 'a';
            if (length >= 1 && length <= kMaxKeywordLength && letter >= 0 && letter < kLetters)
                entries[length][letter].push_back(uint8_t(i));
        }
    }
};

const KeywordIndex& Keywords() {
    // Built on the first lookup and then kept for the rest of the run.
    static const KeywordIndex index;
    return index;
}

}  // namespace

// Takes folded characters without a count byte. For "is" the bucket is length 2, letter 8, holding
// "is" and "if". Since every word in a bucket has the length asked for, comparing that many bytes
// is enough.
const KeywordEntry* FindKeyword(const unsigned char* folded, uint32_t length) {
    if (length < 1 || length > kMaxKeywordLength) return nullptr;
    if (length == 1 && folded[0] == 'e' && ConstantEOff) return nullptr;
    const int letter = int(folded[0]) - 'a';
    if (letter < 0 || letter >= KeywordIndex::kLetters) return nullptr;
    for (uint8_t i : Keywords().entries[length][letter]) {
        const KeywordEntry& k = kKeywordTable[i];
        if (std::memcmp(k.word, folded, length) == 0) return &k;
    }
    return nullptr;
}

uint32_t KeywordCount() { return uint32_t(std::size(kKeywordTable)); }
const KeywordEntry* KeywordAt(uint32_t index) {
    return index < KeywordCount() ? &kKeywordTable[index] : nullptr;
}

// When the stream's Read answers true, the state is taken as filled and the text is not scanned.
// Otherwise the same position is read from the text, so a stream that cannot answer costs only the
// attempt.
int16_t NextToken() {
    TokenStream* stream = TheActiveTokenStream;
    if (stream != nullptr && !ConstantEOff && stream->Read(TheTokenState.scanPosition, &TheTokenState))
        return TheTokenState.tokenCode;
    return ReadToken(true);
}

int16_t NextTokenUncached() {
    // A kept token stream holds e as the constant; "e off" reads the text.
    const bool saved = ConstantEOff;
    // The flag is cleared for this one read and then restored, so the caller's own setting
    // survives.
    ConstantEOff = false;
    const int16_t code = ReadToken(true);
    ConstantEOff = saved;
    return code;
}
int16_t NextTokenRaw() { return ReadToken(false); }

// Makes the token at the given position the current one, which lets a parser return to a
// remembered TokenStart. A null position only forgets the token start; the scan position and token
// code stay as they were.
void RescanFrom(const unsigned char* position) {
    if (position == nullptr) {
        TheTokenState.tokenStart = nullptr;
        return;
    }
    TheTokenState.scanPosition = position;
    NextToken();
}

const unsigned char* TokenStart() { return TheTokenState.tokenStart; }

// Measures strings and numbers in the text, because the stored length is capped at 32767. String
// quotes are not counted. For plain words ReadToken leaves the length at 0; their length is the
// count byte of the word.
uint32_t CurrentTokenLength() {
    const TokenState& t = TheTokenState;
    // Keywords such as "pi" have the code of a real but no digits in the text, so they must not
    // reach the measuring below.
    if (t.tokenStart == nullptr || t.keywordFlag) return t.tokenLength > 0 ? uint32_t(t.tokenLength) : 0;
    if (t.tokenCode == kTokenString) {
        // As ScanString cut it.
        const unsigned char* first = t.tokenStart + 1;
        const unsigned char* q = first;
        while (*q != kQuote && !IsLineEnd(*q)) ++q;
        if (*q == kReturnChar && q > first && q[-1] == kContinuationChar) --q;
        return uint32_t(q - first);
    }
    if (t.tokenCode == kTokenInteger || t.tokenCode == kTokenReal) {
        // As ScanNumber read it.
        const unsigned char* q = t.tokenStart;
        if (*q != '.')
            while (*q >= '0' && *q <= '9') ++q;
        if (*q == '.') {
            ++q;
            while (*q >= '0' && *q <= '9') ++q;
        }
        return uint32_t(q - t.tokenStart);
    }
    return t.tokenLength > 0 ? uint32_t(t.tokenLength) : 0;
}

void SkipBlanks() {
    if (TheTokenState.scanPosition != nullptr)
        TheTokenState.scanPosition = SkipBlanksFrom(TheTokenState.scanPosition);
}

void SkipToEndOfLine() {
    const unsigned char* p = TheTokenState.scanPosition;
    if (p == nullptr) return;
    // The character is read before the position moves, so a return is consumed and a zero byte is
    // not. A continuation joins lines: from the start of "a ¬", return, "b", return, "c" the
    // position ends on "c".
    for (;;) {
        unsigned char c = *p;
        if (c == 0) break;
        if (c == kContinuationChar) {
            p = SkipContinuation(p);
            continue;
        }
        ++p;
        if (c == kReturnChar) break;
    }
    TheTokenState.scanPosition = p;
}

// Looks at the text behind the current token and changes neither the token nor the scan position.
bool PeekWord(const unsigned char* counted) {
    if (TheTokenState.scanPosition == nullptr) return false;
    return WordAt(SkipBlanksFrom(TheTokenState.scanPosition), counted, nullptr);
}

// Keywords and joined forms have codes of their own, so this is false for them even when the
// characters match.
bool TokenIsWord(const unsigned char* counted) {
    return TheTokenState.tokenCode == kTokenWord && SameWord(TheTokenState.word, counted);
}

// Compares the characters whatever the code, so keywords match too, and a joined form matches by
// its first word: "exit repeat" answers to "exit".
bool AcceptWord(const unsigned char* counted) {
    if (!SameWord(TheTokenState.word, counted)) return false;
    // Numbers, strings and punctuation leave the word empty, so without this test an empty
    // argument would match any of them.
    if (counted[0] == 0 && TheTokenState.tokenCode != kTokenWord) return false;
    NextToken();
    return true;
}

bool AcceptWordToken(const unsigned char* counted) {
    if (!TokenIsWord(counted)) return false;
    NextToken();
    return true;
}

// Advances with a raw read, so a following word such as "end" arrives as a plain word instead of a
// keyword.
bool AcceptWordRaw(const unsigned char* counted) {
    if (TheTokenState.tokenCode != kTokenWord ||
        !EqualPStringsByMode(TheTokenState.word, counted, kCompareIgnoreCase))
        return false;
    NextTokenRaw();
    return true;
}

bool AcceptToken(int16_t code) {
    if (TheTokenState.tokenCode != code) return false;
    NextToken();
    return true;
}

void ExpectWord(const unsigned char* counted, int32_t errorId) {
    if (!AcceptWordToken(counted)) RaiseScriptError(errorId);
}

void ExpectToken(int16_t code, int32_t errorId) {
    if (TheTokenState.tokenCode != code) RaiseScriptError(errorId);
    NextToken();
}

// Only checks: the end of the line remains the current token for the caller to consume.
void ExpectEndOfLine(int32_t errorId) {
    if (TheTokenState.tokenCode != kTokenEndOfLine) RaiseScriptError(errorId);
}

void ExpectEndOfStatement(int32_t errorId) {
    // "else" also ends a statement, as in a one-line if, and is left in place for whoever handles
    // the if.
    if (TheTokenState.tokenCode != kTokenEndOfLine && TheTokenState.tokenCode != kTokenElse)
        RaiseScriptError(errorId);
}

namespace {

// Whether a folded word means the type word, by itself or as a synonym.
bool MeansTypeWord(const unsigned char* word, const unsigned char* typeWord) {
    if (SameWord(word, typeWord)) return true;
    // A counted string takes up to 256 bytes with its count byte. The synonym is followed for one
    // step only; its meaning is not looked up again.
    unsigned char meaning[256];
    return LookupSynonym(word, meaning) && SameWord(meaning, typeWord);
}

// Menu items and menus have word tests of their own, so they are sorted out before the general
// comparison. The plural path comes through here, while AcceptTypeWord asks MeansTypeWord
// directly.
bool MeansTypeWordByRule(const unsigned char* word, const unsigned char* typeWord) {
    if (SameWord(typeWord, kWordMenuItem)) return IsMenuItemWord(word);
    if (SameWord(typeWord, kWordMenu)) return IsMenuWord(word);
    return MeansTypeWord(word, typeWord);
}

// The current word without its final s, or false when it has none.
bool SingularOfToken(unsigned char* singular) {
    const unsigned char* w = TheTokenState.word;
    // At least two characters are required, so the singular is not empty. For "cards" the count is
    // 5: five bytes are copied, the count byte and "card", and the count is then set to 4.
    if (TheTokenState.tokenCode != kTokenWord || w[0] < 2 || w[w[0]] != 's') return false;
    std::memcpy(singular, w, w[0]);
    singular[0] = static_cast<unsigned char>(w[0] - 1);
    return true;
}

}  // namespace

bool AcceptTypeWord(const unsigned char* counted) {
    if (TheTokenState.tokenCode != kTokenWord || !MeansTypeWord(TheTokenState.word, counted)) return false;
    NextToken();
    return true;
}

bool AcceptCardWord() {
    if (TheTokenState.tokenCode != kTokenWord || !IsCardWord(TheTokenState.word)) return false;
    NextToken();
    return true;
}

bool AcceptBackgroundWord() {
    if (TheTokenState.tokenCode != kTokenWord || !IsBackgroundWord(TheTokenState.word)) return false;
    NextToken();
    return true;
}

bool AcceptPluralTypeWord(const unsigned char* counted) {
    unsigned char singular[256];
    if (!SingularOfToken(singular) || !MeansTypeWordByRule(singular, counted)) return false;
    NextToken();
    return true;
}

bool AcceptCardsWord() {
    unsigned char singular[256];
    if (!SingularOfToken(singular) || !IsCardWord(singular)) return false;
    NextToken();
    return true;
}

bool AcceptBackgroundsWord() {
    unsigned char singular[256];
    if (!SingularOfToken(singular) || !IsBackgroundWord(singular)) return false;
    NextToken();
    return true;
}

ClassRecord* AcceptClassName() {
    if (TheTokenState.tokenCode != kTokenWord) return nullptr;
    ClassRecord* found = nullptr;
    // The id is negative when the name is absent, and a name entered without a class record is
    // refused as well. In both cases the token stays current, so the caller can try another
    // reading of the word.
    if (FindClassIdByName(TheTokenState.word, &found) < 0 || found == nullptr) return nullptr;
    NextToken();
    return found;
}

ClassRecord* AcceptPluralClassName() {
    unsigned char singular[256];
    if (!SingularOfToken(singular)) return nullptr;
    ClassRecord* found = nullptr;
    if (FindClassIdByName(singular, &found) < 0 || found == nullptr) return nullptr;
    NextToken();
    return found;
}

bool IsWordChar(unsigned char c) { return WordCharTable[c] != 0; }
// Takes effect with the next read; a current token already read as the constant is not changed.
void SetConstantEOff(bool off) { ConstantEOff = off; }
bool GetConstantEOff() { return ConstantEOff; }

// Drops both pointers into the text, as is needed before its buffer goes away. The token code and
// the word keep their old values until the next read.
void ClearScanner() {
    TheTokenState.scanPosition = nullptr;
    TheTokenState.tokenStart = nullptr;
}

// Hands out the live state, not a copy, so changes through the pointer act on the scan at once.
TokenState* GetTokenState() { return &TheTokenState; }
const unsigned char* GetScanPosition() { return TheTokenState.scanPosition; }
// Moves the position without reading, so the current token still belongs to the old place until
// the next read; RescanFrom does both.
void SetScanPosition(const unsigned char* position) { TheTokenState.scanPosition = position; }

// Reads the first token at once, so the caller can test it straight away.
int16_t StartScanning(const unsigned char* text) {
    TheTokenState.scanPosition = text;
    return NextToken();
}
