// put and get with their destinations: variables, the message box, card
// parts through the object services (a test double here), chunks of each,
// number formatting, and the errors of bad locations.
#include "evaluator_test_support.h"

#include "script/destinations.h"
#include "script/number_format.h"
#include "script/script_constants.h"

using namespace script_test;

namespace {

// Fields 1 to 3 keep texts; "button 1" is a part that keeps no content;
// cards 1 to 3 exist.
struct FakeObjects {
    // The service table holds plain function pointers without a context argument, so its functions
    // share the fields and counters through this one instance. It outlives a single test, which is
    // why SetUp has to clear it.
    static FakeObjects& Get() {
        static FakeObjects objects;
        return objects;
    }
    std::string fields[4];
    // Resolve counts a handle it gives out in retained, and Release counts one given back. Tests
    // compare the two at the end, so a path that loses a handle after an error shows up as a
    // difference.
    int released = 0;
    int retained = 0;
    char button = 'b';
    static const ObjectServices* Services() {
        static const ObjectServices services{&Resolve, &Contents, &Put, &Delete, &Release, &Exists, nullptr,
                                             nullptr, nullptr, nullptr};
        return &services;
    }
    // Returns null without raising when the next words are no part reference, so the caller can
    // try another reading. "field" without an integer token after it counts as no reference too,
    // and the scanner then goes back to where it stood.
    static ObjectHandle Resolve(bool, int16_t* kind) {
        const unsigned char* start = TokenStart();
        bool field = AcceptWord(reinterpret_cast<const unsigned char*>("\5field"));
        bool button = !field && AcceptWord(reinterpret_cast<const unsigned char*>("\6button"));
        if (!field && !button) return nullptr;
        if (TheTokenState.tokenCode != kTokenInteger) {
            RescanFrom(start);
            return nullptr;
        }
        int32_t n = EvaluateIntegerFactor();
        *kind = kContainerPart;
        // The range is checked before retained is counted, so the raise for "field 9" leaves no
        // handle to give back. A button's number is read but not checked.
        if (!button && (n < 1 || n > 3)) RaiseScriptError(kErrObjectReferenceExpected);
        ++Get().retained;
        if (button) return &Get().button;
        return &Get().fields[n];
    }
    static std::string* Field(ObjectHandle object) {
        return object == &Get().button ? nullptr : static_cast<std::string*>(object);
    }
    // The chunk chain picks from a temporary value with the whole text, which is discarded after
    // an error as well.
    static int32_t Contents(ObjectHandle object, int16_t, ChunkList* chunks, ScriptValue* out) {
        std::string* text = Field(object);
        if (text == nullptr) return kErrObjectMayNotHaveData;
        ScriptValue whole{kValueNone, {}, nullptr};
        SetValueBytes(&whole, text->data(), uint32_t(text->size()), false);
        int32_t error = GetValueChunk(out, &whole, chunks, true);
        DiscardValue(&whole);
        return error;
    }
    // The change is made on a handle copy of the text, and the field is overwritten only when
    // ChunkSetData returns 0, so a failed put leaves the old text in place.
    static int32_t Put(ObjectHandle object, int16_t, ChunkList* chunks, int16_t preposition, ScriptValue* value) {
        std::string* text = Field(object);
        if (text == nullptr) return kErrObjectMayNotHaveData;
        Handle h = AllocHandle(uint32_t(text->size()));
        if (!text->empty()) CopyBytes(text->data(), HandleData(h), uint32_t(text->size()));
        ChunkText from{value->payload.text.handle, nullptr};
        // ChunkSetData gets this by address, so from here on into.handle and not h is the handle
        // that is read and freed.
        ChunkText into{h, nullptr};
        int32_t error = ChunkSetData(TextChunkClass, &from, chunks, preposition, &into, nullptr);
        if (error == 0)
            text->assign(static_cast<const char*>(HandleData(into.handle)), GetHandleSize(into.handle));
        FreeHandle(into.handle);
        return error;
    }
    static int32_t Delete(ObjectHandle object, int16_t, ChunkList*) {
        return Field(object) == nullptr ? kErrObjectMayNotHaveData : 0;
    }
    static void Release(ObjectHandle) { ++Get().released; }
    // A number that fails to evaluate answers false instead of raising. EvaluateIntegerFactor
    // stops after the number, which leaves a following "and" to the expression around it.
    static bool Exists() {
        if (!AcceptWord(reinterpret_cast<const unsigned char*>("\4card"))) return false;
        int32_t n = 0;
        try {
            n = EvaluateIntegerFactor();
        } catch (const ScriptError&) {
            return false;
        }
        return n >= 1 && n <= 3;
    }
};

class PutGetTest : public EvaluatorTest {
protected:
    void SetUp() override {
        EvaluatorTest::SetUp();
        FakeObjects& objects = FakeObjects::Get();
        for (std::string& f : objects.fields) f.clear();
        objects.released = objects.retained = 0;
    }
    void TearDown() override {
        // The number format is global state, and a test that sets two fixed decimals would
        // otherwise change the number texts of the tests after it.
        SetScriptNumberFormat(kDefaultNumberFormat);
        EvaluatorTest::TearDown();
    }
};

TEST_F(PutGetTest, PutWithoutDestinationShowsInMessageBox) {
    EXPECT_EQ(Run("put 3+4"), 0);
    EXPECT_EQ(MessageBox(), "7");
    EXPECT_EQ(Run("put 1/3"), 0);
    EXPECT_EQ(MessageBox(), "0.333333");
    SetScriptNumberFormat(NumberFormat{1, 2, true});
    EXPECT_EQ(Run("put 3.0"), 0);
    EXPECT_EQ(MessageBox(), "3.00");
    EXPECT_EQ(Run("put \"hello\" into msg"), 0);
    EXPECT_EQ(MessageBox(), "hello");
}

// The rows run in order on the same box, so an expected text builds on the row before: "Z" into
// char 1 replaces the "Y" that the previous row put in front. They also go through the different
// names of the box.
TEST_F(PutGetTest, MessageBoxChunks) {
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"put \"one two three\" into the message box", "one two three"},
        {"put \"X\" after word 2 of msg", "one twoX three"},
        {"put \"Y\" before message", "Yone twoX three"},
        {"put \"Z\" into char 1 of the msg window", "Zone twoX three"},
        {"put \"!\" after msg box", "Zone twoX three!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(MessageBox(), c.expected) << c.line;
    }
    EXPECT_EQ(EvalText("word 2 of msg"), "twoX");
    EXPECT_EQ(EvalText("the msg"), "Zone twoX three!");
    RegisterChunkType(reinterpret_cast<const unsigned char*>("\11labeltext"), 0);
    EXPECT_EQ(Run("put \"q\" into labeltext of msg"), kErrUnknownChunkName);
    EXPECT_EQ(MessageBox(), "Zone twoX three!");
    // Deleting is called directly with a hand-made destination. The chunk chain comes from scanned
    // text, where x just ends the phrase; the target is box. Removing word 1 takes the space after
    // it along, so "Zone twoX three!" becomes "twoX three!".
    Destination box{kDestinationObject, kContainerMessageBox, nullptr, {0}};
    ScriptText text("word 1 of x\r");
    StartScanning(text.data());
    ChunkList* chunks = ParseChunkChain(nullptr, false, false);
    ClearScanner();
    EXPECT_EQ(DeleteFromDestination(&box, chunks), 0);
    EXPECT_EQ(MessageBox(), "twoX three!");
    FreeChunkList(chunks);
}

TEST_F(PutGetTest, WindowHostReceivesTheText) {
    static std::string shown;
    // The first function hands out a new handle with a copy of the text; the second takes over the
    // handle it receives and must free it. "put 5 after msg" needs both.
    static const MessageBoxHost host{
        [] {
            Handle h = AllocHandle(uint32_t(shown.size()));
            if (!shown.empty()) CopyBytes(shown.data(), HandleData(h), uint32_t(shown.size()));
            return h;
        },
        [](Handle h) {
            shown.assign(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
            FreeHandle(h);
        }};
    shown = "ab";
    SetMessageBoxHost(&host);
    EXPECT_EQ(Run("put 5 after msg"), 0);
    EXPECT_EQ(shown, "ab5");
    EXPECT_EQ(EvalText("char 2 of msg"), "b");
}

// The kind is checked because the text alone would not show whether x holds a real or its
// formatted digits. With SetFormatVariables on, put stores the text "0.333333", while get still
// leaves a real in it.
TEST_F(PutGetTest, VariablesKeepNumbersUnlessFormatted) {
    EXPECT_EQ(Run("put 1/3 into x"), 0);
    EXPECT_EQ(VarKind("x"), kValueReal);
    EXPECT_EQ(Run("get 1/3"), 0);
    EXPECT_EQ(VarKind("it"), kValueReal);
    SetFormatVariables(true);
    EXPECT_EQ(Run("put 1/3 into y"), 0);
    EXPECT_EQ(VarKind("y"), kValueText);
    EXPECT_EQ(Var("y"), "0.333333");
    EXPECT_EQ(Run("get 1/3"), 0);
    EXPECT_EQ(VarKind("it"), kValueReal);
    // Names count up to 31 characters: this one has 36, and the variable is found under its first
    // 31.
    EXPECT_EQ(Run("put \"v\" into abcdefghijklmnopqrstuvwxyz0123456789"), 0);
    EXPECT_EQ(Var("abcdefghijklmnopqrstuvwxyz01234"), "v");
    EXPECT_EQ(Run("get \"word\""), 0);
    EXPECT_EQ(EvalText("it & it"), "wordword");
    EXPECT_EQ(Run("put it into Z"), 0);
    EXPECT_EQ(Var("z"), "word");
}

TEST_F(PutGetTest, BadLocations) {
    const struct {
        const char* line;
        int32_t error;
    } cases[] = {
        {"put 1 onto x", kErrCantUnderstandLocation},
        {"put 1 5", kErrCantUnderstandLocation},
        {"put 1 into", kErrContainerExpected},
        {"put 1 into x y", kErrEndOfLineExpected},
        {"put", kErrOperandExpected},
        {"put 1 into char 1 of", kErrContainerExpected},
        {"put 1 into button 1", kErrObjectMayNotHaveData},
        {"put 1 + into x", kErrNumberExpected},   // into is read as its own word
        {"get", kErrOperandExpected},
    };
    SetObjectServices(FakeObjects::Services());
    for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.error) << c.line;
    // The button row resolves a handle before the put is refused, so this shows that the handle is
    // released on the error path as well.
    EXPECT_EQ(FakeObjects::Get().released, FakeObjects::Get().retained);
}

TEST_F(PutGetTest, CardPartsThroughTheObjectServices) {
    SetObjectServices(FakeObjects::Services());
    FakeObjects& objects = FakeObjects::Get();
    EXPECT_EQ(Run("put \"a,b,c\" into field 1"), 0);
    EXPECT_EQ(objects.fields[1], "a,b,c");
    EXPECT_EQ(Run("put \"X\" into item 2 of field 1"), 0);
    EXPECT_EQ(objects.fields[1], "a,X,c");
    EXPECT_EQ(Run("put 42 after field 2"), 0);
    EXPECT_EQ(objects.fields[2], "42");
    EXPECT_EQ(EvalText("item 3 of field 1"), "c");
    EXPECT_EQ(EvalText("field 1 & field 2"), "a,X,c42");
    EXPECT_EQ(EvalText("field 2 + 1"), "43");
    EXPECT_EQ(EvalError("button 1"), kErrObjectMayNotHaveData);
    EXPECT_EQ(EvalError("field 9"), kErrObjectReferenceExpected);
    EXPECT_EQ(objects.released, objects.retained);
}

TEST_F(PutGetTest, ThereIsATestsExistence) {
    SetObjectServices(FakeObjects::Services());
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"there is a card 2", "true"},
        {"there is a card 9", "false"},
        {"there is no card 9", "true"},
        {"there is not a card 1", "false"},
        {"there is a card 1 and there is a card 3", "true"},
        {"not there is a card 4", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(EvalText(c.expression), c.expected) << c.expression;
}

}  // namespace

namespace {

// Properties come from the reference parser (a double: "the name of field n"
// and "the itemdelimiter"); built-in functions are tried first.
TEST_F(PutGetTest, PropertyOperandsThroughTheObjectServices) {
    static ObjectServices services{};
    // The reader either returns true with the answer in ResultRegister, or puts the scanner back
    // to where it stood and returns false, so the same words can be read in another way.
    services.readProperty = [] {
        const unsigned char* start = TokenStart();
        AcceptWord(reinterpret_cast<const unsigned char*>("\3the"));
        if (AcceptWord(reinterpret_cast<const unsigned char*>("\4name"))) {
            if (!AcceptWord(reinterpret_cast<const unsigned char*>("\2of")) ||
                !AcceptWord(reinterpret_cast<const unsigned char*>("\5field"))) {
                RescanFrom(start);
                return false;
            }
            int32_t n = EvaluateIntegerFactor();
            std::string name = "field " + std::to_string(n);
            SetValueBytes(&ResultRegister, name.data(), uint32_t(name.size()), true);
            return true;
        }
        RescanFrom(start);
        return false;
    };
    EXPECT_EQ(EvalError("the property zork of field 2"), kErrPropertyExpected);
    SetObjectServices(&services);
    EXPECT_EQ(EvalText("the name of field 2"), "field 2");
    EXPECT_EQ(EvalText("word 2 of the name of field 3"), "3");
    EXPECT_EQ(EvalText("the property name of field 1"), "field 1");
    EXPECT_EQ(EvalText("the length of the name of field 12"), "8");
    EXPECT_EQ(EvalError("the property color of field 1"), kErrPropertyExpected);
    EXPECT_EQ(Run("put the name of field 4 into x"), 0);
    EXPECT_EQ(Var("x"), "field 4");
}

}  // namespace

namespace {

TEST_F(PutGetTest, FetchingMissingVariablesAndContainers) {
    SetVar("x", "a,b");
    Destination variable{kDestinationVariable, 0, nullptr, {0}};
    CopyPString(reinterpret_cast<const unsigned char*>("\1x"), variable.variableName);
    ScriptValue v{kValueNone, {}, nullptr};
    ScriptText text("item 2 of x\r");
    StartScanning(text.data());
    ChunkList* chunks = ParseChunkChain(nullptr, false, false);
    ClearScanner();
    EXPECT_EQ(FetchFromDestination(&variable, chunks, &v, kMissingGivesEmpty, false), 0);
    EXPECT_EQ(TextOfValue(v), "b");
    // The same destination now names a variable that does not exist. The mode decides what comes
    // back: an integer, an empty text or an error; none of the three creates the variable.
    CopyPString(reinterpret_cast<const unsigned char*>("\7missing"), variable.variableName);
    EXPECT_EQ(FetchFromDestination(&variable, nullptr, &v, kMissingGivesZero, true), 0);
    EXPECT_EQ(v.kind, kValueInteger);
    EXPECT_EQ(FetchFromDestination(&variable, nullptr, &v, kMissingGivesEmpty, true), 0);
    EXPECT_EQ(TextOfValue(v), "");
    EXPECT_EQ(FetchFromDestination(&variable, nullptr, &v, kMissingIsError, true), kErrContainerExpected);
    EXPECT_EQ(Var("missing"), "<none>");
    Destination part{kDestinationObject, kContainerPart, nullptr, {0}};
    EXPECT_EQ(FetchFromDestination(&part, nullptr, &v, kMissingGivesEmpty, true), kErrObjectMayNotHaveData);
    EXPECT_EQ(DeleteFromDestination(&part, nullptr), kErrObjectMayNotHaveData);
    Destination none{kDestinationNone, 0, nullptr, {0}};
    EXPECT_EQ(StoreIntoDestination(&none, nullptr, &v, IntoPrepositionId(), false), kErrContainerExpected);
    FreeChunkList(chunks);
    DiscardValue(&v);
}

}  // namespace

namespace {

// The outcome of a line is not asserted, since random pieces may form a good put or a bad one.
// Operand stack and evaluation depth must be back at zero, and the first imbalance stops the test
// because later rounds would inherit it.
TEST_F(PutGetTest, ScrambledPutLinesFailCleanly) {
    SetObjectServices(FakeObjects::Services());
    const char* const pieces[] = {
        "1", "\"t\"", "x", "into", "after", "before", "char", "word", "item", "line", "2", "to", "of",
        "field", "button", "msg", "the", "last", "-1", "0", "(", ")", "&", "+", "empty", "with", "in",
    };
    // A fixed seed repeats the same lines on each run, so a failing line can be reproduced. The
    // unsigned multiplication wraps, and bits 16 to 30 are used because the low bits of such a
    // generator repeat quickly.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string line = "put";
        int count = 1 + int(next() % 8);
        for (int i = 0; i < count; ++i) line += std::string(" ") + pieces[next() % std::size(pieces)];
        Run(line);
        ASSERT_EQ(OperandStackDepth(), 0u) << line;
        ASSERT_EQ(EvaluationDepth(), 0) << line;
    }
    EXPECT_EQ(FakeObjects::Get().released, FakeObjects::Get().retained);
}

}  // namespace
