// The scanner over tables of script lines: words and keywords, joined
// operators, strings, numbers, comments, continuations, and texts that end
// without a final return.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/synonyms.h"
#include "script/vocabulary.h"
#include "script_test_support.h"

using script_test::Counted;
using script_test::ScriptText;

namespace {

// A copy of one scanned token. The scanner keeps just one current token in TheTokenState and
// overwrites it on each call, so a list of tokens has to own its codes and characters.
struct Tok {
    int16_t code;
    std::string text;   // word, string contents or number characters; empty otherwise
    bool operator==(const Tok& o) const { return code == o.code && text == o.text; }
};

// GoogleTest finds this operator by argument lookup in Tok's own namespace and uses it to print
// both token lists when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.code << ",\"" << t.text << "\"}"; }

// Reads the current token without moving the scanner. Which field holds the characters depends on
// the code, and numbers and strings are read straight from the script text, so that text must
// still exist when this is called.
Tok Current() {
    const TokenState& t = TheTokenState;
    switch (t.tokenCode) {
    case kTokenString:
        // tokenStart is at the opening quote, hence the + 1, and tokenLength counts the contents
        // alone. For "abc" in quotes that copies 3 characters, and for an empty pair of quotes it
        // copies none.
        return {t.tokenCode, std::string(reinterpret_cast<const char*>(t.tokenStart + 1), size_t(t.tokenLength))};
    case kTokenInteger:
    case kTokenReal:
        // A word can carry a number code too, as pi does with kTokenReal. With the keyword flag
        // set, the text comes from the counted word, whose first byte is its length.
        if (t.keywordFlag) return {t.tokenCode, std::string(reinterpret_cast<const char*>(t.word + 1), t.word[0])};
        return {t.tokenCode, std::string(reinterpret_cast<const char*>(t.tokenStart), size_t(t.tokenLength))};
    default:
        // Words arrive here folded to lower case. A joined operator keeps just its first word, so
        // "is not in" reads as "is", and a symbol such as + leaves the word empty.
        return {t.tokenCode, std::string(reinterpret_cast<const char*>(t.word + 1), t.word[0])};
    }
}

// Every token up to and including the first end of line that ends the text
// (the zero byte), at most 64.
std::vector<Tok> ScanAll(const ScriptText& text, bool raw = false) {
    std::vector<Tok> out;
    // The position is set by hand because StartScanning already reads the first token, and the
    // loop below would then miss it.
    TheTokenState.scanPosition = text.data();
    // The bound turns a scanner that never reaches the end into a failed comparison instead of an
    // endless loop.
    for (int i = 0; i < 64; ++i) {
        if (raw) NextTokenRaw();
        else NextToken();
        out.push_back(Current());
        // Both conditions are needed. An end of line with more text behind it is only a statement
        // break: an open string, a return and then x give the string, an end of line, x and a
        // second end of line. A final return adds no extra token, since the zero byte follows it
        // directly.
        if (TheTokenState.tokenCode == kTokenEndOfLine && *TheTokenState.scanPosition == 0) break;
    }
    return out;
}

constexpr int16_t W = kTokenWord;
constexpr int16_t EOL = kTokenEndOfLine;

// Fixture for the tests that touch the global scanner state.
class ScannerTest : public script_test::EngineTest {
protected:
    // The switch for the constant e is global. Resetting it here, before the base class tears
    // down, keeps a test that stops early from leaving e as a plain word for the tests after it.
    void TearDown() override {
        SetConstantEOff(false);
        EngineTest::TearDown();
    }
};

}  // namespace

// Each row gives a whole text and its complete token list. Operators join only on whole words, so
// "is notable" is an equals followed by the word notable. A join that cannot be completed falls
// back: "there is not card 3" becomes there, a not-equal, card and 3, while "there is not a card"
// is one token and card.
TEST_F(ScannerTest, Lines) {
    struct Case { std::string line; std::vector<Tok> tokens; };
    // Byte C2 before a return continues the line. Between tokens the pair counts as blank, in a
    // comment it extends the comment over the next line, and in an open string it ends the string
    // without an end of line. Before any other character in a string it is ordinary text. The
    // literals are split after the byte because a hex escape swallows following hex digits, such
    // as the b in one row.
    const Case cases[] = {
        {"put x into y\r", {{W, "put"}, {W, "x"}, {W, "into"}, {W, "y"}, {EOL, ""}}},
        {"Put X INTO y", {{W, "put"}, {W, "x"}, {W, "into"}, {W, "y"}, {EOL, ""}}},
        {"x is not in y", {{W, "x"}, {kTokenIsNotIn, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is not y", {{W, "x"}, {kTokenNotEqual, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is notable", {{W, "x"}, {kTokenEqual, "is"}, {W, "notable"}, {EOL, ""}}},
        {"x is in y", {{W, "x"}, {kTokenIsIn, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is within y", {{W, "x"}, {kTokenIsWithin, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is not within y", {{W, "x"}, {kTokenIsNotWithin, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is a number", {{W, "x"}, {kTokenIsA, "is"}, {W, "number"}, {EOL, ""}}},
        {"x is an integer", {{W, "x"}, {kTokenIsA, "is"}, {W, "integer"}, {EOL, ""}}},
        {"x is not a number", {{W, "x"}, {kTokenIsNotA, "is"}, {W, "number"}, {EOL, ""}}},
        {"x is not an integer", {{W, "x"}, {kTokenIsNotA, "is"}, {W, "integer"}, {EOL, ""}}},
        {"x is \xC2" "\r not  in y", {{W, "x"}, {kTokenIsNotIn, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is y", {{W, "x"}, {kTokenEqual, "is"}, {W, "y"}, {EOL, ""}}},
        {"x is inside", {{W, "x"}, {kTokenEqual, "is"}, {W, "inside"}, {EOL, ""}}},
        {"there is a card 3", {{kTokenThereIsA, "there"}, {W, "card"}, {kTokenInteger, "3"}, {EOL, ""}}},
        {"there is an x", {{kTokenThereIsA, "there"}, {W, "x"}, {EOL, ""}}},
        {"there is not a card", {{kTokenThereIsNoA, "there"}, {W, "card"}, {EOL, ""}}},
        {"there is not an x", {{kTokenThereIsNoA, "there"}, {W, "x"}, {EOL, ""}}},
        {"there is no card 3", {{kTokenThereIsNoA, "there"}, {W, "card"}, {kTokenInteger, "3"}, {EOL, ""}}},
        {"there is not card 3", {{W, "there"}, {kTokenNotEqual, "is"}, {W, "card"}, {kTokenInteger, "3"}, {EOL, ""}}},
        {"there is nothing", {{W, "there"}, {kTokenEqual, "is"}, {W, "nothing"}, {EOL, ""}}},
        {"there are", {{W, "there"}, {W, "are"}, {EOL, ""}}},
        {"end if", {{kTokenEndIf, "end"}, {EOL, ""}}},
        {"endif", {{kTokenEndIf, "endif"}, {EOL, ""}}},
        {"end repeat", {{kTokenEndRepeat, "end"}, {EOL, ""}}},
        {"next repeat", {{kTokenNextRepeat, "next"}, {EOL, ""}}},
        {"exit repeat", {{kTokenExitRepeat, "exit"}, {EOL, ""}}},
        {"end mouseup", {{kTokenEnd, "end"}, {W, "mouseup"}, {EOL, ""}}},
        {"end ifx", {{kTokenEnd, "end"}, {W, "ifx"}, {EOL, ""}}},
        {"exit to top", {{kTokenExit, "exit"}, {W, "to"}, {W, "top"}, {EOL, ""}}},
        {"next card", {{kTokenNext, "next"}, {W, "card"}, {EOL, ""}}},
        {"x+1", {{W, "x"}, {kTokenPlus, ""}, {kTokenInteger, "1"}, {EOL, ""}}},
        {"3.14.15", {{kTokenReal, "3.14"}, {kTokenReal, ".15"}, {EOL, ""}}},
        {".", {{kTokenReal, "."}, {EOL, ""}}},
        {"3.", {{kTokenReal, "3."}, {EOL, ""}}},
        {"1e5", {{kTokenInteger, "1"}, {W, "e5"}, {EOL, ""}}},
        {"007", {{kTokenInteger, "007"}, {EOL, ""}}},
        {"x1 1x", {{W, "x1"}, {kTokenInteger, "1"}, {W, "x"}, {EOL, ""}}},
        {"\"abc\" & \"d e\"", {{kTokenString, "abc"}, {kTokenConcat, ""}, {kTokenString, "d e"}, {EOL, ""}}},
        {"\"\"", {{kTokenString, ""}, {EOL, ""}}},
        {"put \"abc\rx", {{W, "put"}, {kTokenString, "abc"}, {EOL, ""}, {W, "x"}, {EOL, ""}}},
        {"put \"abc\xC2" "\rdef", {{W, "put"}, {kTokenString, "abc"}, {W, "def"}, {EOL, ""}}},
        {"put \"a\xC2" "b\"", {{W, "put"}, {kTokenString, "a\xC2" "b"}, {EOL, ""}}},
        {"put \"abc", {{W, "put"}, {kTokenString, "abc"}, {EOL, ""}}},
        {"put 1 -- a comment\rput 2", {{W, "put"}, {kTokenInteger, "1"}, {EOL, ""}, {W, "put"}, {kTokenInteger, "2"}, {EOL, ""}}},
        {"x -- a\xC2" "\ry\rz", {{W, "x"}, {EOL, ""}, {W, "z"}, {EOL, ""}}},
        {"x - -1", {{W, "x"}, {kTokenMinus, ""}, {kTokenMinus, ""}, {kTokenInteger, "1"}, {EOL, ""}}},
        {"put 1 \xC2" "\r+ 2", {{W, "put"}, {kTokenInteger, "1"}, {kTokenPlus, ""}, {kTokenInteger, "2"}, {EOL, ""}}},
        {"a\nb\tc", {{W, "a"}, {W, "b"}, {W, "c"}, {EOL, ""}}},
        {"a <> b >< c", {{W, "a"}, {kTokenNotEqual, ""}, {W, "b"}, {kTokenNotEqual, ""}, {W, "c"}, {EOL, ""}}},
        {"<= =< \xB2 < ", {{kTokenLessEqual, ""}, {kTokenLessEqual, ""}, {kTokenLessEqual, ""}, {kTokenLess, ""}, {EOL, ""}}},
        {">= => \xB3 >", {{kTokenGreaterEqual, ""}, {kTokenGreaterEqual, ""}, {kTokenGreaterEqual, ""}, {kTokenGreater, ""}, {EOL, ""}}},
        {"= \xAD & &&", {{kTokenEqual, ""}, {kTokenNotEqual, ""}, {kTokenConcat, ""}, {kTokenConcatSpace, ""}, {EOL, ""}}},
        {"+-*/\xD6^", {{kTokenPlus, ""}, {kTokenMinus, ""}, {kTokenTimes, ""}, {kTokenDivide, ""}, {kTokenDivide, ""}, {kTokenPower, ""}, {EOL, ""}}},
        {"f(a,b)", {{W, "f"}, {kTokenOpenParen, ""}, {W, "a"}, {kTokenComma, ""}, {W, "b"}, {kTokenCloseParen, ""}, {EOL, ""}}},
        {"a div b mod c", {{W, "a"}, {kTokenDiv, "div"}, {W, "b"}, {kTokenMod, "mod"}, {W, "c"}, {EOL, ""}}},
        {"not a and b or c", {{kTokenNot, "not"}, {W, "a"}, {kTokenAnd, "and"}, {W, "b"}, {kTokenOr, "or"}, {W, "c"}, {EOL, ""}}},
        {"x contains y", {{W, "x"}, {kTokenContains, "contains"}, {W, "y"}, {EOL, ""}}},
        {"\x80pfel", {{W, "\x8A" "pfel"}, {EOL, ""}}},
        {"  \t", {{EOL, ""}}},
        {"", {{EOL, ""}}},
        {"x \xC2" "", {{W, "x"}, {EOL, ""}}},
        {"-- only a comment", {{EOL, ""}}},
    };
    for (const Case& c : cases) {
        // All rows share one expectation, so the trace is what names the failing line.
        SCOPED_TRACE(c.line);
        // The temporary text lives until the end of this statement, which is long enough because
        // the returned tokens own their characters.
        EXPECT_EQ(ScanAll(ScriptText(c.line)), c.tokens);
    }
}

// A character that begins no other token is returned alone, with its code as the value: "!" gives
// 33.
TEST_F(ScannerTest, OtherCharactersCarryTheirCode) {
    const std::string chars = "!#$%':;?@[]\\`{}|~\x7F\xA0\xC9";
    // The loop variable is unsigned so that bytes above 7F compare as 128 to 255. With a signed
    // char, A0 would become -96 and never match.
    for (unsigned char c : chars) {
        std::string line(1, char(c));
        ScriptText text(line);
        StartScanning(text.data());
        EXPECT_EQ(TheTokenState.tokenCode, kTokenOtherChar) << int(c);
        EXPECT_EQ(TheTokenState.keywordValue, intptr_t(c));
    }
}

// keywordValue has three meanings depending on the keyword: a plain integer, the address of a
// counted string, or the address of a long double. Each group below checks one of them.
TEST_F(ScannerTest, EveryKeyword) {
    struct Case { const char* word; int16_t code; intptr_t value; };
    // Ordinals and cardinals have separate codes but share values. For ordinals the value is the
    // code plus 14 (first: -13 + 14 = 1), and for cardinals it is the code plus 27 (ten: -17 + 27
    // = 10). Spellings with one meaning, such as mid and middle, share a code.
    const Case numbers[] = {
        {"is", kTokenEqual, 0}, {"if", kTokenIf, 0}, {"or", kTokenOr, 0}, {"end", kTokenEnd, 0},
        {"and", kTokenAnd, 0}, {"not", kTokenNot, 0}, {"div", kTokenDiv, 0}, {"mod", kTokenMod, 0},
        {"then", kTokenThen, 0}, {"else", kTokenElse, 0}, {"pass", kTokenPass, 0}, {"exit", kTokenExit, 0},
        {"repeat", kTokenRepeat, 0}, {"endif", kTokenEndIf, 0}, {"contains", kTokenContains, 0},
        {"prev", -1, -1}, {"previous", -1, -1}, {"next", -2, -2}, {"this", -3, -3},
        {"first", -13, 1}, {"second", -12, 2}, {"third", -11, 3}, {"fourth", -10, 4}, {"fifth", -9, 5},
        {"sixth", -8, 6}, {"seventh", -7, 7}, {"eighth", -6, 8}, {"ninth", -5, 9}, {"tenth", -4, 10},
        {"last", -14, -14}, {"mid", -15, -15}, {"middle", -15, -15}, {"any", -16, -16},
        {"ten", -17, 10}, {"nine", -18, 9}, {"eight", -19, 8}, {"seven", -20, 7}, {"six", -21, 6},
        {"five", -22, 5}, {"four", -23, 4}, {"three", -24, 3}, {"two", -25, 2}, {"one", -26, 1},
        {"zero", -27, 0}, {"false", -39, 0}, {"true", -40, 1},
    };
    for (const Case& c : numbers) {
        SCOPED_TRACE(c.word);
        ScriptText text(c.word);
        StartScanning(text.data());
        EXPECT_EQ(TheTokenState.tokenCode, c.code);
        EXPECT_EQ(TheTokenState.keywordValue, c.value);
        EXPECT_EQ(TheTokenState.keywordFlag, 1);
        // Without lookup a keyword is a plain word.
        StartScanning(text.data());
        // StartScanning has already moved past the word, so the position goes back to read the
        // same word again. The raw read must also clear the keyword flag that the lookup before it
        // had set.
        TheTokenState.scanPosition = text.data();
        NextTokenRaw();
        EXPECT_EQ(TheTokenState.tokenCode, kTokenWord);
        EXPECT_EQ(TheTokenState.keywordFlag, 0);
    }
    // Here the value is the address of a counted string. The keyword empty therefore has a real
    // address with a length of zero, not a null value.
    struct TextCase { const char* word; int16_t code; std::string value; };
    const TextCase texts[] = {
        {"colon", -28, ":"}, {"linefeed", -29, "\n"}, {"formfeed", -30, "\f"}, {"comma", -31, ","},
        {"return", -32, "\r"}, {"tab", -33, "\t"}, {"space", -34, " "}, {"quote", -35, "\""},
        {"empty", -36, ""}, {"down", -37, "down"}, {"up", -38, "up"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.word);
        ScriptText text(c.word);
        StartScanning(text.data());
        EXPECT_EQ(TheTokenState.tokenCode, c.code);
        const auto* counted = reinterpret_cast<const unsigned char*>(TheTokenState.keywordValue);
        // An assertion rather than an expectation, because the next line reads through the
        // pointer.
        ASSERT_NE(counted, nullptr);
        EXPECT_EQ(script_test::Text(counted), c.value);
    }
    for (const char* word : {"pi", "PI", "e", "E"}) {
        ScriptText text(word);
        StartScanning(text.data());
        EXPECT_EQ(TheTokenState.tokenCode, kTokenReal) << word;
        // The value is the address of the constant, in full long double precision. The comparison
        // is exact because nothing is calculated on the way.
        const auto* real = reinterpret_cast<const long double*>(TheTokenState.keywordValue);
        EXPECT_EQ(*real, (word[0] == 'p' || word[0] == 'P') ? kConstantPi : kConstantE);
    }
    // The groups above cover the whole table: 46 words with integer values, 11 with text, plus pi
    // and e make 59. A new keyword needs a row above as well as a new count here and below.
    EXPECT_EQ(KeywordCount(), 59u);
    uint32_t found = 0;
    for (uint32_t i = 0; i < KeywordCount(); ++i) {
        const KeywordEntry* k = KeywordAt(i);
        // Compares entry addresses, not just success. If two entries had the same word, the lookup
        // could return only one of them and the sum would fall short of 59.
        found += FindKeyword(reinterpret_cast<const unsigned char*>(k->word), uint32_t(std::strlen(k->word))) == k;
    }
    EXPECT_EQ(found, 59u);
    // Near misses stay plain words: a keyword must match in full, so neither the shorter "contain"
    // nor the longer "containsx" is taken for contains.
    for (const char* word : {"of", "to", "the", "in", "it", "me", "contain", "containsx", "elevenths"}) {
        ScriptText text(word);
        StartScanning(text.data());
        EXPECT_EQ(TheTokenState.tokenCode, kTokenWord) << word;
        EXPECT_EQ(TheTokenState.keywordFlag, 0) << word;
    }
}

TEST_F(ScannerTest, ConstantECanBeSwitchedOff) {
    ScriptText text("e + E");
    SetConstantEOff(true);
    // The parentheses around the vector keep the preprocessor from splitting the macro's arguments
    // at the commas inside the braces. The text was built before the switch was set, so the switch
    // acts at scanning time, for both cases of the letter.
    EXPECT_EQ(ScanAll(text), (std::vector<Tok>{{W, "e"}, {kTokenPlus, ""}, {W, "e"}, {EOL, ""}}));
    SetConstantEOff(false);
    StartScanning(text.data());
    EXPECT_EQ(TheTokenState.tokenCode, kTokenReal);
}

// The length of a word is stored in one byte, which caps it at 255. The scanner must still pass
// all 300 letters: if it stopped at the cap, the next token would be the remaining 45 and not b.
TEST_F(ScannerTest, LongWordKeepsItsFirst255Characters) {
    ScriptText text(std::string(300, 'a') + " b");
    StartScanning(text.data());
    EXPECT_EQ(TheTokenState.tokenCode, kTokenWord);
    EXPECT_EQ(TheTokenState.word[0], 255);
    NextToken();
    EXPECT_EQ(Current(), (Tok{W, "b"}));
    // Cut words are never keywords, however they begin.
    ScriptText longIf("if" + std::string(300, 'f'));
    StartScanning(longIf.data());
    EXPECT_EQ(TheTokenState.tokenCode, kTokenWord);
}

TEST_F(ScannerTest, TokenStartsAndRescanning) {
    ScriptText text("put \"x\" into field 3");
    StartScanning(text.data());
    NextToken();
    EXPECT_EQ(TokenStart(), text.data() + 4);   // a string starts at its quote
    NextToken();
    const unsigned char* into = TokenStart();
    NextToken();
    NextToken();
    // Rescanning makes the token at that place current at once, with no further NextToken call,
    // although the scanner had already moved on to the 3.
    RescanFrom(into);
    EXPECT_EQ(Current(), (Tok{W, "into"}));
    {
        // The place saves the scanner's state when it is made and puts it back when the block
        // ends, so scanning another text inside does not disturb the outer one.
        ScannerPlace place;
        ScriptText other("other text");
        StartScanning(other.data());
        EXPECT_EQ(Current(), (Tok{W, "other"}));
    }
    EXPECT_EQ(Current(), (Tok{W, "into"}));
    RescanFrom(nullptr);
    EXPECT_EQ(TokenStart(), nullptr);
    ClearScanner();
    EXPECT_EQ(GetScanPosition(), nullptr);
    // With no text at all the scanner reports an end of line instead of reading through the null
    // position.
    EXPECT_EQ(NextToken(), kTokenEndOfLine);
    EXPECT_EQ(GetTokenState(), &TheTokenState);
}

TEST_F(ScannerTest, TextWithoutFinalReturnIsNeverReadPast) {
    // The lines stop where the scanner would want to look further: in an open string, in a
    // comment, after a continuation mark, halfway through a joined operator, or after a symbol
    // that may have a second character.
    for (const char* line : {"put x", "\"open", "x -- comment", "x \xC2" "", "is not", "there is", "3.", "<", "-"}) {
        ScriptText text(line);
        StartScanning(text.data());
        // Eight calls are more than any of these lines has tokens, so the later ones start at the
        // zero byte and must stay there.
        for (int i = 0; i < 8; ++i) NextToken();
        EXPECT_EQ(TheTokenState.tokenCode, kTokenEndOfLine) << line;
        EXPECT_EQ(*TheTokenState.scanPosition, 0) << line;
        // Both skipping functions must stop at the zero byte as well, even when they start on it.
        SkipToEndOfLine();
        SkipBlanks();
        EXPECT_EQ(*TheTokenState.scanPosition, 0) << line;
    }
}

TEST_F(ScannerTest, SkipToEndOfLineHonoursContinuations) {
    ScriptText text("a b \xC2" "\rc d\rf");
    StartScanning(text.data());
    // The first return follows a continuation mark and does not end the line, so c and d are
    // skipped too. Stopping there would make c the next token.
    SkipToEndOfLine();
    NextToken();
    EXPECT_EQ(Current(), (Tok{W, "f"}));
}

// An accepting call moves to the next token only when it matches. A failed accept, a peek or a
// throwing expect leaves the current token alone, and the sequence below depends on that at each
// step.
TEST_F(ScannerTest, PeekAndAccept) {
    static constexpr CountedWord kInto("into");
    static constexpr CountedWord kField("field");
    static constexpr CountedWord kIf("if");
    ScriptText text("put x into field 3");
    StartScanning(text.data());
    EXPECT_TRUE(AcceptWord(CountedWord("put")));
    EXPECT_TRUE(PeekWord(kInto));        // the word after x
    // The whole word has to match; "int" is only the beginning of into.
    EXPECT_FALSE(PeekWord(CountedWord("int")));
    EXPECT_FALSE(AcceptWordToken(kInto));
    EXPECT_TRUE(AcceptWordToken(CountedWord("x")));
    EXPECT_TRUE(TokenIsWord(kInto));
    EXPECT_TRUE(AcceptWordRaw(CountedWord("INTO")));
    // The raw accept has moved on to field, so this throws. The next line succeeds only because
    // the failed call did not consume the word.
    EXPECT_THROW(ExpectWord(kInto, 77), ScriptError);
    ExpectWord(kField, 77);
    EXPECT_FALSE(AcceptToken(kTokenReal));
    EXPECT_TRUE(AcceptToken(kTokenInteger));
    ExpectEndOfLine(88);
    ExpectEndOfStatement(88);

    ScriptText keyword("if x else");
    StartScanning(keyword.data());
    EXPECT_FALSE(AcceptWordToken(kIf));   // a keyword is no word token
    EXPECT_TRUE(AcceptWord(kIf));         // but its word matches
    // FAIL catches the case where nothing is thrown. The id in the error must be the number the
    // caller passed in.
    try {
        ExpectEndOfLine(88);
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.id, 88);
    }
    try {
        ExpectToken(kTokenComma, 19);
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.id, 19);
    }
    // Moves from x, which both failed expectations left in place, to else.
    NextToken();
    ExpectEndOfStatement(88);             // else ends a statement
    EXPECT_FALSE(AcceptWord(CountedWord("")));
}

TEST_F(ScannerTest, TypeWordsAndSynonyms) {
    // The four flags say which of the accepting functions takes the word. No word is accepted by
    // more than one, so singular and plural never overlap.
    struct Case { const char* line; bool card, background, cards, backgrounds; };
    const Case before[] = {
        {"card", true, false, false, false}, {"cd", true, false, false, false},
        {"bg", false, true, false, false}, {"bkgnd", false, true, false, false},
        {"background", false, true, false, false}, {"cards", false, false, true, false},
        {"cds", false, false, true, false}, {"bgs", false, false, false, true},
        {"backgrounds", false, false, false, true}, {"crd", false, false, false, false},
        {"crds", false, false, false, false}, {"s", false, false, false, false},
    };
    // The line is scanned afresh before each question, because a successful accept would already
    // have moved past the word.
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.line);
        ScriptText text(c.line);
        StartScanning(text.data());
        EXPECT_EQ(AcceptCardWord(), c.card);
        StartScanning(text.data());
        EXPECT_EQ(AcceptBackgroundWord(), c.background);
        StartScanning(text.data());
        EXPECT_EQ(AcceptCardsWord(), c.cards);
        StartScanning(text.data());
        EXPECT_EQ(AcceptBackgroundsWord(), c.backgrounds);
    };
    for (const Case& c : before) check(c);
    // Defining the singular is enough: "crds" is then accepted as a plural of card without a
    // definition of its own. The same two words were refused in the table above, so that check has
    // to run first.
    DefineSynonym(Counted("crd"), Counted("card"));
    check({"crd", true, false, false, false});
    check({"crds", false, false, true, false});

    static constexpr CountedWord kMenu("menu");
    static constexpr CountedWord kMenuItem("menuitem");
    static constexpr CountedWord kButton("button");
    ScriptText menus("menus menuitems mnus buttons btn");
    StartScanning(menus.data());
    EXPECT_TRUE(AcceptPluralTypeWord(kMenu));
    // The current word is now menuitems, which begins with menu but is not its plural.
    EXPECT_FALSE(AcceptPluralTypeWord(kMenu));
    EXPECT_TRUE(AcceptPluralTypeWord(kMenuItem));
    EXPECT_FALSE(AcceptPluralTypeWord(kMenu));
    DefineSynonym(Counted("mnu"), Counted("menu"));
    // The word mnus was already the current token when the synonym was defined, so synonyms are
    // looked up when a word is compared, not when it is scanned.
    EXPECT_TRUE(AcceptPluralTypeWord(kMenu));
    EXPECT_TRUE(AcceptPluralTypeWord(kButton));
    // The button class defines "btn" as it registers.
    EXPECT_TRUE(AcceptTypeWord(kButton));
}

TEST_F(ScannerTest, ClassNames) {
    ClassRecord* dictionaryClass = DictionaryClass;
    RegisterClassName(Counted("dictionary"), dictionaryClass);
    ScriptText text("dictionary dictionarys other");
    StartScanning(text.data());
    // The plural is formed by a plain added s, so the singular is refused here and stays current
    // for the next call, which takes it. The calls after that mirror this for the plural.
    EXPECT_EQ(AcceptPluralClassName(), nullptr);
    EXPECT_EQ(AcceptClassName(), dictionaryClass);
    EXPECT_EQ(AcceptClassName(), nullptr);
    EXPECT_EQ(AcceptPluralClassName(), dictionaryClass);
    EXPECT_EQ(AcceptClassName(), nullptr);
    EXPECT_EQ(Current(), (Tok{W, "other"}));
}

// A table entry is zero for a character that cannot be in a word, and otherwise the character it
// folds to. That lets one lookup both test a character and lower its case.
TEST(WordCharTable, Entries) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int c = 0; c < 256; ++c) {
        unsigned char expected = 0;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_') expected = uint8_t(c);
        else if (c >= 'A' && c <= 'Z') expected = uint8_t(c - 'A' + 'a');
        else if (c == 0x84 || (c >= 0x87 && c <= 0x9F)) expected = uint8_t(c);
        // Runs after the range rules and fills in or overrides single characters. Upper case
        // letters outside ASCII map to their lower case partner: 80 becomes 8A, which is why the
        // row with that byte in the Lines test expects 8A.
        switch (c) {
        case 0x80: expected = 0x8A; break;
        case 0x81: expected = 0x8C; break;
        case 0x82: expected = 0x8D; break;
        case 0x83: expected = 0x8E; break;
        case 0x85: expected = 0x9A; break;
        case 0x86: expected = 0x9F; break;
        case 0xA7: case 0xAE: case 0xBE: case 0xBF: case 0xCF: case 0xD8: expected = uint8_t(c); break;
        case 0xAF: expected = 0xBF; break;
        case 0xCB: expected = 0x88; break;
        case 0xCC: expected = 0x8B; break;
        case 0xCD: expected = 0x9B; break;
        case 0xCE: expected = 0xCF; break;
        default: break;
        }
        EXPECT_EQ(WordCharTable[size_t(c)], expected) << c;
        EXPECT_EQ(IsWordChar(uint8_t(c)), expected != 0) << c;
        // Every character that starts a word is a word character.
        if (CharClassTable[size_t(c)] == kClassWordStart) {
            EXPECT_NE(expected, 0) << c;
        }
    }
    EXPECT_EQ(CharClassTable[0xC2], kClassOther);
    // A point can begin a number, as in ".15", so it is classed with the digits.
    EXPECT_EQ(CharClassTable['.'], kClassDigit);
    // A linefeed only separates words, whereas a return ends a line.
    EXPECT_EQ(CharClassTable[10], kClassBlank);
}

TEST_F(ScannerTest, PuttingThePlaceBackNeverReadsTheOldTextAgain) {
    // Allocated on the heap so that the text can be deleted while the saved place still refers to
    // it.
    auto* first = new ScriptText("answer 42");
    StartScanning(first->data());
    NextToken();
    {
        ScannerPlace place;
        delete first;   // the text the place was taken in goes away
        ScriptText other("other");
        StartScanning(other.data());
    }
    // These values must come from the saved state, not from scanning again: 42 is an integer of 2
    // characters. Current() cannot be used here, because for a number it would read the deleted
    // text through tokenStart.
    EXPECT_EQ(TheTokenState.tokenCode, kTokenInteger);
    EXPECT_EQ(TheTokenState.tokenLength, 2);
    // Drops positions that belong to the deleted text before anything else uses the scanner.
    ClearScanner();
}
