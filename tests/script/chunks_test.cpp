// Chunk expressions: every chunk type with ranges and ordinals, zero and
// negative bounds, quoted words, the item delimiter, padding when putting,
// delete-adjust, the text limit, and the chunk classes' protocol.
#include "evaluator_test_support.h"

#include "script/destinations.h"
#include "script/script_constants.h"

using namespace script_test;

namespace {

struct Case {
    const char* expression;
    const char* expected;
};

class ChunkTest : public EvaluatorTest {
protected:
    template <size_t N>
    void Check(const Case (&cases)[N]) {
        for (const Case& c : cases) EXPECT_EQ(EvalText(c.expression), c.expected) << c.expression;
    }
    // Deletes a chunk of a variable the way the delete command does.
    int32_t DeleteChunk(const std::string& chunkAndName) {
        // The return at the end closes the script line. The text object must outlive the scan,
        // since the scanner is given a pointer into it.
        ScriptText text(chunkAndName + "\r");
        int32_t error = 0;
        // The list and the destination are declared outside the try block so that the clean-up
        // below reaches them when parsing throws.
        ChunkList* chunks = nullptr;
        Destination destination{};
        try {
            StartScanning(text.data());
            chunks = ParseChunkChain(nullptr, false, false);
            // The chain comes first and the container after it, in the order of the script text,
            // as both calls read on from the same scanner position.
            if (!ParseDestination(&destination, false)) error = kErrContainerExpected;
            else error = DeleteFromDestination(&destination, chunks);
        } catch (const ScriptError& e) {
            error = e.id;
        }
        // Runs on success and on error alike, so a failing case does not leave the scanner
        // pointing at text that is about to go.
        ReleaseDestination(&destination);
        FreeChunkList(chunks);
        ClearScanner();
        return error;
    }
};

TEST_F(ChunkTest, CharsWithRangesAndOrdinals) {
    SetVar("x", "abcdef");
    // Bounds are expressions, so "char 1 + 1" is character 2, but the source after "of" is one
    // factor: "char 2 of 3 + 1" cuts the text "3", finds nothing there, and 1 is added to that.
    // Ranges are clipped to the text, so 0 to 3 gives the first three characters. The middle of
    // six characters is number 6 / 2 + 1 = 4, "d".
    const Case cases[] = {
        {"char 1 of x", "a"},
        {"character 2 of x", "b"},
        {"char 2 to 4 of x", "bcd"},
        {"char 5 to 99 of x", "ef"},
        {"char 7 of x", ""},
        {"char 0 of x", ""},
        {"char 0 to 3 of x", "abc"},
        {"char -1 of x", ""},
        {"char -3 to 2 of x", "ab"},
        {"char 4 to 2 of x", ""},
        {"the first char of x", "a"},
        {"the third char of x", "c"},
        {"last char of x", "f"},
        {"the middle char of x", "d"},
        {"mid char of x", "d"},
        {"char 1 + 1 of x", "b"},
        {"char (2 * 3) of x", "f"},
        {"char 2 of \"xyz\"", "y"},
        {"char 2 of (\"ab\" & \"cd\")", "b"},
        {"char 1 of 1234", "1"},
        {"char 2 of 3 + 1", "1"},   // the chunk cuts the factor 3
        {"any char of \"q\"", "q"},
        {"any char of empty", ""},
        {"the tenth char of \"abcdefghijk\"", "j"},
    };
    Check(cases);
}

TEST_F(ChunkTest, WordsWithQuotedRuns) {
    SetVar("x", "one two  three\rfour");
    SetVar("q", "a \"b c\" d");
    SetVar("glued", "\"b c\"d e");
    // A quoted run is one word, quotes and inner spaces included, and it ends at the closing quote
    // even if more text follows directly: "d" is word 2 of glued. Several spaces separate like
    // one, but a range keeps them as they are. A return separates words and a tab does not, so
    // "a\tb" is one word and "c" is word 2.
    const Case cases[] = {
        {"word 1 of x", "one"},
        {"word 3 of x", "three"},
        {"word 4 of x", "four"},
        {"word 2 to 3 of x", "two  three"},
        {"word 5 of x", ""},
        {"the last word of x", "four"},
        {"word 2 of q", "\"b c\""},
        {"word 3 of q", "d"},
        {"word 1 of glued", "\"b c\""},
        {"word 2 of glued", "d"},
        {"word 2 of \"a\tb c\"", "c"},
        {"word 1 of \"   lead\"", "lead"},
        {"the number of words of q", "3"},
        {"the number of words of \"\"", "0"},
    };
    Check(cases);
}

TEST_F(ChunkTest, ItemsLinesAndDelimiter) {
    SetVar("i", "a,b,c,d");
    SetVar("l", "one\rtwo\rthree\r");
    SetVar("s", "a;b,c");
    SetVar("twolines", "x\ry,z");
    SetVar("threelines", "a\rb cd e");
    const Case cases[] = {
        {"item 2 of i", "b"},
        {"item 2 to 3 of i", "b,c"},
        {"item 9 of i", ""},
        {"the middle item of i", "c"},
        {"the middle item of \"a,b,c\"", "b"},
        {"the last item of i", "d"},
        {"the last item of \"a,b,\"", "b"},
        {"line 2 of l", "two"},
        {"the last line of l", "three"},
        {"line 2 to 3 of l", "two\rthree"},
        {"item 1 of line 2 of twolines", "y"},
        {"char 2 of word 2 of line 2 of threelines", "d"},
        {"the number of items of i", "4"},
        {"the number of items of \"a,b,\"", "2"},
        {"the number of lines of l", "3"},
        {"the number of chars of \"abc\"", "3"},
        {"the number of characters in \"abcd\"", "4"},
        {"number of items of empty", "0"},
        {"item 2 of s", "c"},
        {"any item of empty", ""},
    };
    Check(cases);
    // The semicolon replaces the comma: "a;b,c" now splits into "a" and "b,c", where item 2 was
    // "c" before.
    SetItemDelimiter(';');
    EXPECT_EQ(EvalText("item 2 of s"), "b,c");
    EXPECT_EQ(EvalText("the number of items of s"), "2");
    // The delimiter is a setting of the engine and not of one expression, so the comma is put
    // back. The checks above are EXPECTs, which lets the test reach this line even when they fail.
    SetItemDelimiter(',');
}

TEST_F(ChunkTest, PutIntoBeforeAfterOnVariables) {
    struct PutCase {
        const char* start;
        const char* line;
        const char* expected;
    };
    const PutCase cases[] = {
        {"abc", "put \"X\" into char 2 of x", "aXc"},
        {"abc", "put \"X\" before char 2 of x", "aXbc"},
        {"abc", "put \"X\" after char 2 of x", "abXc"},
        {"abc", "put \"X\" after x", "abcX"},
        {"abc", "put \"X\" before x", "Xabc"},
        {"abc", "put \"X\" into x", "X"},
        {"one two three", "put \"2\" into word 2 of x", "one 2 three"},
        {"one two three", "put \"!\" after word 3 of x", "one two three!"},
        {"a,b,c", "put \"B\" into item 2 of x", "a,B,c"},
        {"a,b,c", "put \"z\" after item 3 of x", "a,b,cz"},
        {"a\rb", "put \"x\" into line 5 of x", "a\rb\r\r\rx"},
        {"a", "put \"x\" into item 4 of x", "a,,,x"},
        {"", "put \"x\" into item 2 of x", ",x"},
        {"a\rb,c", "put \"Q\" into item 2 of line 2 of x", "a\rb,Q"},
        {"a\rb", "put \"Q\" into item 3 of line 2 of x", "a\rb,,Q"},
        {"abc", "put \"X\" into char 0 of x", "Xabc"},
        {"a\rbc", "put \"X\" into char 0 of line 2 of x", "a\rXbc"},
        {"a,b", "put \"X\" into item 0 of x", "Xa,b"},
        {"abc", "put \"X\" into char 9 of x", "abcX"},
        {"abc", "put \"X\" into the last char of x", "abX"},
        {"a,b,c", "put empty into item 2 of x", "a,,c"},
        {"abc", "put 5 + 5 into char 1 to 2 of x", "10c"},
    };
    for (const PutCase& c : cases) {
        // Each case starts from its own text, so one failure does not spoil the cases after it.
        SetVar("x", c.start);
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(Var("x"), c.expected) << c.line;
    }
    EXPECT_EQ(Run("put \"new\" into fresh"), 0);
    EXPECT_EQ(Var("fresh"), "new");
    EXPECT_EQ(Run("put \"v\" into line 2 of created"), 0);
    EXPECT_EQ(Var("created"), "\rv");
}

TEST_F(ChunkTest, DeleteAdjustTakesOneDelimiter) {
    struct DeleteCase {
        const char* start;
        const char* chunk;
        const char* expected;
    };
    // One delimiter goes with the chunk, so that its neighbours end up with a single one between
    // them. The chunk usually takes the delimiter after it; the last chunk has none there and
    // takes the one before: "one two three" without word 3 is "one two". Characters take nothing
    // extra.
    const DeleteCase cases[] = {
        {"one two three", "word 1 of x", "two three"},
        {"one two three", "word 2 of x", "one three"},
        {"one two three", "word 3 of x", "one two"},
        {"a\rb\rc", "line 2 of x", "a\rc"},
        {"a\rb\rc", "line 1 of x", "b\rc"},
        {"a\rb\rc", "line 3 of x", "a\rb"},
        {"a,b,c", "item 2 of x", "a,c"},
        {"a,b,c", "item 5 of x", "a,b,c"},
        {"abc", "char 2 of x", "ac"},
        {"abc", "char 1 to 2 of x", "c"},
        {"only", "line 1 of x", ""},
        // An empty chunk that is there takes its delimiter with it.
        {"a,,c", "item 2 of x", "a,c"},
        // A chunk that is not there deletes nothing, however it is nested.
        {"a,b\rc", "item 3 of line 1 of x", "a,b\rc"},
        {"a b\rc", "word 3 of line 1 of x", "a b\rc"},
        {"x,y", "item 0 of x", "x,y"},
        {"a,b\rc,d", "item 0 of line 2 of x", "a,b\rc,d"},
        {"a\rb", "line 0 of x", "a\rb"},
        {"a,b\rc", "line 1 of item 5 of x", "a,b\rc"},
    };
    for (const DeleteCase& c : cases) {
        SetVar("x", c.start);
        EXPECT_EQ(DeleteChunk(c.chunk), 0) << c.chunk;
        EXPECT_EQ(Var("x"), c.expected) << c.start << " / " << c.chunk;
    }
}

TEST_F(ChunkTest, ChangeRecordAndTextLimit) {
    Handle text = AllocHandle(0);
    // Two characters short of the limit, so only "12" of the five source characters fits.
    std::string big(kChunkTextLimit - 2, 'a');
    ResizeHandle(text, uint32_t(big.size()));
    CopyBytes(big.data(), HandleData(text), uint32_t(big.size()));
    Handle source = AllocHandle(5);
    CopyBytes("12345", HandleData(source), 5);
    ChunkText from{source, nullptr};
    ChunkText into{text, nullptr};
    ChunkChangeInfo info{};
    // A nonzero limit asks for the text to be cut at kChunkTextLimit. The zeroed record further
    // down leaves the cutting off.
    info.limit = 1;
    // A null chunk list stands for the whole text, so "after" appends at its end.
    EXPECT_EQ(ChunkSetData(TextChunkClass, &from, nullptr, AfterPrepositionId(), &into, &info), 0);
    EXPECT_EQ(GetHandleSize(into.handle), kChunkTextLimit);
    EXPECT_EQ(info.insertedLength, 2);
    EXPECT_EQ(info.sizeChange, 2);
    EXPECT_EQ(info.flags & kChunkTextChanged, kChunkTextChanged);
    // Without the limit the text grows past it.
    ChunkChangeInfo free{};
    EXPECT_EQ(ChunkSetData(TextChunkClass, &from, nullptr, AfterPrepositionId(), &into, &free), 0);
    // The text was exactly at the limit after the first call, and now all five characters go in.
    EXPECT_EQ(GetHandleSize(into.handle), kChunkTextLimit + 5);
    // The same text into the same range changes nothing.
    Handle small = AllocHandle(3);
    CopyBytes("abc", HandleData(small), 3);
    Handle b = AllocHandle(1);
    CopyBytes("b", HandleData(b), 1);
    ChunkText letter{b, nullptr};
    ChunkText target{small, nullptr};
    ChunkList* chunks = NewChunkList();
    int16_t dimension = 0;
    ChunkSpecifier spec{};
    // The lookup also fills in the dimension, which the specifier needs besides the type.
    spec.chunkType = uint16_t(LookupChunkType(reinterpret_cast<const unsigned char*>("\4char"), &dimension));
    spec.dimension = uint16_t(dimension);
    // Character 2 of "abc" is "b", the very text that is about to be put there.
    spec.bounds.range.from = spec.bounds.range.to = 2;
    AddChunkSpec(chunks, spec);
    ChunkChangeInfo same{};
    EXPECT_EQ(ChunkSetData(TextChunkClass, &letter, chunks, IntoPrepositionId(), &target, &same), 0);
    // No flag is set, although the call succeeds: the flags tell whether the text really changed.
    EXPECT_EQ(same.flags, 0);
    // 999 is no preposition id. The call has to fail without touching the text, which the "abc"
    // read back below confirms.
    EXPECT_EQ(ChunkSetData(TextChunkClass, &letter, chunks, int16_t(999), &target, &same),
              kErrCantUnderstandLocation);
    // Chunk takes contents only whole.
    Handle out = nullptr;
    EXPECT_EQ(ChunkGetData(ChunkClass, target.handle, nullptr, chunks, &out, nullptr), kErrUnknownChunkName);
    EXPECT_EQ(ChunkGetData(ChunkClass, target.handle, nullptr, nullptr, &out, nullptr), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(out)), GetHandleSize(out)), "abc");
    EXPECT_EQ(ChunkSetData(ChunkClass, &letter, chunks, IntoPrepositionId(), &target, nullptr),
              kErrUnknownChunkName);
    EXPECT_EQ(ChunkSetData(ChunkClass, &letter, nullptr, AfterPrepositionId(), &target, nullptr),
              kErrCantUnderstandLocation);
    // Deleting with a chunk answers 0 here, whereas reading and putting with the same list are
    // refused.
    EXPECT_EQ(ChunkDeleteData(ChunkClass, chunks, target.handle, nullptr, true, nullptr), 0);
    FreeChunkList(chunks);
    FreeHandle(out);
    FreeHandle(b);
    // Released through target and into, not through small and text, because ChunkSetData gets
    // these structures by pointer and could store another handle in them.
    FreeHandle(target.handle);
    FreeHandle(source);
    FreeHandle(into.handle);
}

// A text that cannot grow is an error, not a quiet success.
TEST_F(ChunkTest, MemoryShortageIsReported) {
    SetVar("x", "abc");
    SetVar("long", std::string(4000, 'q'));
    // The limit applies to all handles, so the old value is kept and put back before other work
    // needs memory.
    uint64_t limit = GetHandleMemoryLimit();
    // Room for two copies of long (the result and the stored value), not for x grown by it.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 10000);
    // The put would make x 2 + 4000 = 4002 bytes long. Together with two copies of 4000 that is
    // 12002, more than the 10000 allowed.
    EXPECT_EQ(Run("put long into char 2 of x"), kErrOutOfMemory);
    EXPECT_EQ(EvalError("long & long"), kErrOutOfMemory);
    SetHandleMemoryLimit(limit);
    // The failed put must leave x unchanged. Comparing inside EXPECT_TRUE and printing the size
    // keeps a failure from dumping thousands of characters.
    EXPECT_TRUE(Var("x") == "abc") << Var("x").size();
    // The same kind of put works again once the limit is lifted, so the failure left nothing
    // behind that blocks the variable.
    EXPECT_EQ(Run("put \"Z\" into char 2 of x"), 0);
    EXPECT_EQ(Var("x"), "aZc");
}

TEST_F(ChunkTest, ValuesOfAnotherChunkClassFallBackToText) {
    ScriptValue v{kValueNone, {}, nullptr};
    SetValueBytes(&v, "ab,cd", 5, false);
    v.chunkClass = ChunkClass;   // contents that can only be taken whole
    ScriptValue out{kValueNone, {}, nullptr};
    // Only the chunk chain is parsed from this line; the value comes from v, so x need not exist.
    ScriptText text("item 2 of x\r");
    StartScanning(text.data());
    ChunkList* chunks = ParseChunkChain(nullptr, false, false);
    // The list stands on its own after parsing, so the scanner can be cleared before the list is
    // used.
    ClearScanner();
    // ChunkClass refuses chunks, so the value is cut as plain text instead: item 2 of "ab,cd" is
    // "cd".
    EXPECT_EQ(GetValueChunk(&out, &v, chunks, false), 0);
    EXPECT_EQ(TextOfValue(out), "cd");
    ScriptValue whole{kValueNone, {}, nullptr};
    CopyValue(&whole, &v, false);
    // Applying the chunks in place has no such fallback. It passes the refusal on and leaves the
    // value whole, and a null list afterwards succeeds.
    EXPECT_EQ(ApplyChunksToValue(&whole, chunks), kErrUnknownChunkName);
    EXPECT_EQ(TextOfValue(whole), "ab,cd");
    EXPECT_EQ(ApplyChunksToValue(&whole, nullptr), 0);
    FreeChunkList(chunks);
    DiscardValue(&v);
    DiscardValue(&out);
    DiscardValue(&whole);
}

TEST_F(ChunkTest, ParserErrors) {
    SetVar("x", "abc");
    EXPECT_EQ(EvalError("char 1 x"), kErrOfExpected);
    EXPECT_EQ(EvalError("char \"a\" of x"), kErrIntegerExpected);
    // The line ends right after the chunk, with no "of", so the outcome depends on whether the
    // caller insists on one.
    ScriptText text("word 2\r");
    StartScanning(text.data());
    ChunkList* chunks = nullptr;
    // The second argument demands an "of" after the chain. On failure the list pointer stays null,
    // so there is nothing to free.
    EXPECT_EQ(TryParseChunkChain(&chunks, true, false), kErrOfExpected);
    EXPECT_EQ(chunks, nullptr);
    // Scanning starts again from the beginning, because the failed attempt has already read the
    // words.
    StartScanning(text.data());
    EXPECT_EQ(TryParseChunkChain(&chunks, false, false), 0);
    EXPECT_EQ(CountChunkSpecs(chunks), 1);
    ChunkSpecifier spec{};
    EXPECT_TRUE(GetChunkSpec(chunks, 0, &spec));
    EXPECT_EQ(spec.bounds.range.from, 2);
    // Specifiers are indexed from 0, so a list with one entry has nothing at index 1 and the call
    // answers false.
    EXPECT_FALSE(GetChunkSpec(chunks, 1, &spec));
    FreeChunkList(chunks);
    ClearScanner();
}

}  // namespace
