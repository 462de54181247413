// Script variable frames: the globals and the handler levels of the
// variables context, names declared global, unset variables that read as
// their own names, chunks of variables, and deleting variables.
#include <gtest/gtest.h>
#include <string>

#include "chunk_class_double.h"
#include "script/chunks.h"
#include "script/registries.h"
#include "script/script_constants.h"
#include "script/variables.h"
#include "script/vocabulary.h"
#include "script_test_support.h"

using script_test::CharList;
using script_test::Counted;

namespace {

std::string TextOf(const ScriptValue& v) {
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(&v, &n);
    return chars != nullptr ? std::string(reinterpret_cast<const char*>(chars), n) : std::string();
}

class VariablesTest : public script_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterChunkType(CountedWord("char"), 1);
        charClass_ = script_test::RegisterChunkDouble("TsCk", false);
        wholeClass_ = script_test::RegisterChunkDouble("TsWh", true);
        ASSERT_NE(charClass_, nullptr);
        textChunk_ = DefaultChunkClass;
        DefaultChunkClass = charClass_;
        context_ = GetVariablesContext();
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        DefaultChunkClass = textChunk_;
        EngineTest::TearDown();
    }

    int32_t Put(bool global, const std::string& name, const std::string& text, ChunkList* chunks = nullptr,
                int16_t preposition = -1) {
        ScriptValue v{};
        SetValueBytes(&v, text.data(), uint32_t(text.size()), false);
        int32_t e = ContextSetData(context_, global, Counted(name), chunks,
                                   preposition == -1 ? IntoPrepositionId() : preposition, &v);
        DiscardValue(&v);
        return e;
    }

    // The text a read gives, and whether the variable was missing.
    std::string Get(bool global, const std::string& name, bool* missing = nullptr, ChunkList* chunks = nullptr,
                    int32_t* error = nullptr, const std::string& written = "") {
        ScriptValue v{};
        uint8_t notFound = 9;
        std::string chars = written.empty() ? name : written;
        int32_t e = ContextGetData(context_, global, Counted(name), reinterpret_cast<const unsigned char*>(chars.data()),
                                   chunks, &v, false, &notFound);
        if (error != nullptr) *error = e;
        if (missing != nullptr) *missing = notFound == 1;
        std::string text = TextOf(v);
        if (v.kind == kValueInteger) text = std::to_string(v.payload.integer);
        DiscardValue(&v);
        return text;
    }

    bool Exists(bool global, const std::string& name) {
        return Send<VarNameSignature>(global ? context_->globals : context_->locals, kSelVarExist,
                                      Counted(name).bytes) == 1;
    }

    ClassRecord* textChunk_ = nullptr;
    ClassRecord* charClass_ = nullptr;
    ClassRecord* wholeClass_ = nullptr;
    ScriptContext* context_ = nullptr;
};

}  // namespace

TEST_F(VariablesTest, UnsetVariableReadsAsItsOwnName) {
    bool missing = false;
    EXPECT_EQ(Get(false, "hello", &missing, nullptr, nullptr, "Hello"), "Hello");   // as written
    EXPECT_TRUE(missing);
    EXPECT_FALSE(Exists(false, "hello"));
    // Without a not-found byte a missing name answers -1 and leaves the output.
    ScriptValue out{};
    SetValueInteger(&out, 7, false);
    EXPECT_EQ(ContextGetData(context_, false, Counted("nope"), nullptr, nullptr, &out, false, nullptr),
              kVariableMissing);
    EXPECT_EQ(out.kind, kValueInteger);
    // A chunk of an unset variable is that chunk of its name.
    ChunkList* list = CharList(2, 3);
    EXPECT_EQ(Get(false, "hello", &missing, list), "el");
    FreeChunkList(list);
}

TEST_F(VariablesTest, WholeValues) {
    EXPECT_EQ(Put(false, "x", "abc"), 0);
    bool missing = true;
    EXPECT_EQ(Get(false, "x", &missing), "abc");
    EXPECT_FALSE(missing);
    EXPECT_EQ(Put(false, "x", "def"), 0);
    EXPECT_EQ(Get(false, "x"), "def");
    // after and before without a chunk go through the chunk class on the whole text.
    EXPECT_EQ(Put(false, "x", "!", nullptr, AfterPrepositionId()), 0);
    EXPECT_EQ(Put(false, "x", "<", nullptr, BeforePrepositionId()), 0);
    EXPECT_EQ(Get(false, "x"), "<def!");
    // A missing variable takes the value whatever the preposition.
    EXPECT_EQ(Put(false, "y", "new", nullptr, AfterPrepositionId()), 0);
    EXPECT_EQ(Get(false, "y"), "new");
    ScriptValue n{};
    SetValueInteger(&n, 42, false);
    EXPECT_EQ(ContextSetData(context_, false, Counted("n"), nullptr, IntoPrepositionId(), &n), 0);
    EXPECT_EQ(Get(false, "n"), "42");
    EXPECT_EQ(ContextSetData(context_, false, Counted(""), nullptr, IntoPrepositionId(), &n), kErrVariableNameExpected);
}

TEST_F(VariablesTest, ChunksOfVariables) {
    Put(false, "x", "abcdef");
    ChunkList* two = CharList(2, 3);
    int32_t error = -1;
    EXPECT_EQ(Get(false, "x", nullptr, two, &error), "bc");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Put(false, "x", "XY", two), 0);
    EXPECT_EQ(Get(false, "x"), "aXYdef");
    ChunkList* unknown = CharList(1, 1, 99);
    EXPECT_EQ(Put(false, "x", "Q", unknown), kErrUnknownChunkName);
    EXPECT_EQ(Get(false, "x"), "aXYdef");   // left as it was
    Get(false, "x", nullptr, unknown, &error);
    EXPECT_EQ(error, kErrUnknownChunkName);
    // A number held in a variable is cut as its text.
    ScriptValue n{};
    SetValueInteger(&n, 12345, false);
    ContextSetData(context_, false, Counted("n"), nullptr, IntoPrepositionId(), &n);
    EXPECT_EQ(Get(false, "n", nullptr, two), "23");
    EXPECT_EQ(Put(false, "n", "0", unknown), kErrUnknownChunkName);
    EXPECT_EQ(Get(false, "n"), "12345");
    FreeChunkList(two);
    FreeChunkList(unknown);
}

TEST_F(VariablesTest, PutIntoAChunkOfAnUnsetVariable) {
    ChunkList* first = CharList(1, 1);
    EXPECT_EQ(Put(false, "fresh", "Z", first), 0);
    EXPECT_TRUE(Exists(false, "fresh"));
    EXPECT_EQ(Get(false, "fresh"), "Z");
    ChunkList* unknown = CharList(1, 1, 99);
    EXPECT_EQ(Put(false, "never", "Z", unknown), kErrUnknownChunkName);
    EXPECT_FALSE(Exists(false, "never"));   // a failed put creates nothing
    FreeChunkList(first);
    FreeChunkList(unknown);
}

TEST_F(VariablesTest, ContentsOfAnotherChunkClassAreRetriedAsPlainText) {
    ScriptValue styled{};
    const char text[] = "abcdef";
    SetValueStyledText(&styled, AllocHandle(0), nullptr, wholeClass_, false);
    ResizeHandle(styled.payload.text.handle, 6);
    CopyBytes(text, HandleData(styled.payload.text.handle), 6);
    ASSERT_EQ(ContextSetData(context_, false, Counted("s"), nullptr, IntoPrepositionId(), &styled), 0);
    DiscardValue(&styled);
    ChunkList* two = CharList(2, 3);
    int32_t error = -1;
    EXPECT_EQ(Get(false, "s", nullptr, two, &error), "bc");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Put(false, "s", "-", two), 0);
    EXPECT_EQ(Get(false, "s"), "a-def");
    EXPECT_EQ(Send<VarDeleteDataSignature>(context_->locals, kSelVarDeleteData, Counted("s").bytes, two, true), 0);
    EXPECT_EQ(Get(false, "s"), "aef");
    FreeChunkList(two);
}

TEST_F(VariablesTest, DeletingChunksAndVariables) {
    Put(false, "x", "abcdef");
    ChunkList* two = CharList(2, 3);
    EXPECT_EQ(ContextDeleteData(context_, false, Counted("x"), two, false), 0);
    EXPECT_EQ(Get(false, "x"), "adef");
    EXPECT_EQ(ContextDeleteData(context_, false, Counted("absent"), two, false), 0);
    EXPECT_FALSE(Exists(false, "absent"));
    FreeChunkList(two);

    Put(false, "a", "1");
    Put(false, "b", "2");
    Put(false, "c", "3");
    EXPECT_EQ(Send<VarNameSignature>(context_->locals, kSelDeleteVar, Counted("a").bytes), 0);
    EXPECT_EQ(Get(false, "b"), "2");
    EXPECT_EQ(Get(false, "c"), "3");
    bool missing = false;
    EXPECT_EQ(Get(false, "a", &missing), "a");
    EXPECT_TRUE(missing);
    EXPECT_EQ(Send<VarNameSignature>(context_->locals, kSelDeleteVar, Counted("zzz").bytes), 0);
}

TEST_F(VariablesTest, HandlerLevelsHideTheCallersLocals) {
    EXPECT_EQ(VariablesLevel(context_), 0);
    EXPECT_EQ(ContextPopLevel(context_), 0);   // nothing to pop at level 0
    Put(false, "x", "outer");
    // At level 0 the locals are the globals.
    EXPECT_EQ(Get(true, "x"), "outer");
    ContextPushLevel(context_);
    EXPECT_EQ(VariablesLevel(context_), 1);
    bool missing = false;
    EXPECT_EQ(Get(false, "x", &missing), "x");
    EXPECT_TRUE(missing);
    Put(false, "x", "inner");
    ContextPushLevel(context_);
    EXPECT_EQ(Get(false, "x", &missing), "x");
    EXPECT_TRUE(missing);
    EXPECT_EQ(ContextPopLevel(context_), 1);
    EXPECT_EQ(Get(false, "x"), "inner");
    EXPECT_EQ(ContextPopLevel(context_), 1);
    EXPECT_EQ(Get(false, "x"), "outer");
    EXPECT_EQ(VariablesLevel(context_), 0);
}

TEST_F(VariablesTest, GlobalsDeclaredInAHandler) {
    ContextPushLevel(context_);
    Put(false, "mine", "local");
    EXPECT_EQ(ContextDefineGlobalVar(context_, Counted("mine")), 0);   // a local of that name already
    EXPECT_EQ(Get(false, "mine"), "local");
    bool missing = false;
    EXPECT_EQ(Get(true, "mine", &missing), "");                          // the global exists, empty
    EXPECT_FALSE(missing);

    EXPECT_EQ(ContextDefineGlobalVar(context_, Counted("g")), 1);
    EXPECT_EQ(ContextDefineGlobalVar(context_, Counted("g")), 1);       // twice: still 1
    Put(false, "g", "shared");
    EXPECT_EQ(Get(true, "g"), "shared");
    ContextPushLevel(context_);
    EXPECT_EQ(Get(false, "g", &missing), "g");                           // not declared at this level
    EXPECT_TRUE(missing);
    EXPECT_EQ(ContextDefineGlobalVar(context_, Counted("g")), 1);
    EXPECT_EQ(Get(false, "g"), "shared");
    ChunkList* first = CharList(1, 1);
    Put(false, "g", "S", first);                                          // a chunk put through the link
    FreeChunkList(first);
    EXPECT_EQ(Get(true, "g"), "Shared");
    ContextPopLevel(context_);
    EXPECT_EQ(Get(false, "g"), "Shared");
    // Deleting the link of a level leaves the global.
    EXPECT_EQ(Send<VarNameSignature>(context_->locals, kSelDeleteVar, Counted("g").bytes), 0);
    EXPECT_EQ(Get(true, "g"), "Shared");
    ContextPopLevel(context_);
}

TEST_F(VariablesTest, DeletingAGlobalKeepsTheOthers) {
    Put(true, "one", "1");
    Put(true, "two", "2");
    Put(true, "three", "3");
    ContextPushLevel(context_);
    ContextDefineGlobalVar(context_, Counted("one"));
    ContextDefineGlobalVar(context_, Counted("three"));
    EXPECT_EQ(ContextDeleteGlobalVar(context_, Counted("one")), 0);
    EXPECT_EQ(Get(true, "two"), "2");
    EXPECT_EQ(Get(true, "three"), "3");
    // The handler's links follow: the deleted one reads as its name again,
    // the later one still reaches its global.
    bool missing = false;
    EXPECT_EQ(Get(false, "one", &missing), "one");
    EXPECT_TRUE(missing);
    EXPECT_EQ(Get(false, "three"), "3");
    Put(false, "three", "III");
    EXPECT_EQ(Get(true, "three"), "III");
    EXPECT_EQ(ContextDeleteGlobalVar(context_, Counted("absent")), 0);
    ContextPopLevel(context_);
}

TEST_F(VariablesTest, LongNamesAreCutTo31Characters) {
    const std::string longName(40, 'v');
    Put(false, longName, "long");
    EXPECT_EQ(Get(false, longName), "long");
    EXPECT_EQ(Get(false, std::string(31, 'v')), "long");
    EXPECT_EQ(Get(false, std::string(30, 'v'), nullptr), std::string(30, 'v'));
}

TEST_F(VariablesTest, FreeingWithSavedLevelsReleasesEveryTable) {
    ScriptContext* own = NewObject<ScriptContext>(ScriptContextClass);
    ASSERT_NE(own, nullptr);
    Variable* globals = own->globals;
    Retain(globals);   // kept here so that its count can be seen after the context goes
    for (int i = 0; i < 3; ++i) {
        ScriptValue v{};
        SetValueBytes(&v, "x", 1, false);
        Send<VarSetDataSignature>(own, kSelVarSetData, Counted("v" + std::to_string(i)).bytes,
                                  static_cast<ChunkList*>(nullptr), IntoPrepositionId(), &v);
        DiscardValue(&v);
        ContextPushLevel(own);
    }
    EXPECT_EQ(VariablesLevel(own), 3);
    EXPECT_EQ(globals->header.referenceCount, 2);
    Release(own);
    EXPECT_EQ(globals->header.referenceCount, 1);   // released once by the context
    Release(globals);
}

TEST_F(VariablesTest, PushShortOfMemoryStillBalancesThePop) {
    Put(false, "x", "outer");
    SetHandleMemoryLimit(GetHandleMemoryInUse());   // no new table can be made
    ContextPushLevel(context_);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(VariablesLevel(context_), 1);
    EXPECT_EQ(Get(false, "x"), "outer");            // the handler shares its caller's table
    EXPECT_EQ(ContextPopLevel(context_), 1);
    EXPECT_EQ(VariablesLevel(context_), 0);
    EXPECT_EQ(Get(false, "x"), "outer");
}

namespace {

// A read through a remembered slot, as text ("-" when there is no variable).
std::string CachedText(VariableSlotCache* cache, const std::string& name) {
    ScriptValue v{kValueNone, {}, nullptr};
    if (!ReadVariableCached(cache, Counted(name), &v)) return "-";
    std::string text = TextOf(v);
    DiscardValue(&v);
    return text;
}

int32_t WriteCached(VariableSlotCache* cache, const std::string& name, const std::string& text) {
    ScriptValue v{kValueNone, {}, nullptr};
    SetValueBytes(&v, text.data(), uint32_t(text.size()), false);
    const int32_t error = WriteVariableCached(cache, Counted(name), IntoPrepositionId(), &v);
    DiscardValue(&v);
    return error;
}

TEST_F(VariablesTest, RememberedSlotsFollowDeletesLevelsAndRenumberedLinks) {
    ASSERT_TRUE(CachedVariablesApply());
    Put(true, "one", "1");
    Put(true, "two", "2");
    ContextPushLevel(context_);
    ContextDefineGlobalVar(context_, Counted("two"));
    Put(false, "a", "A");
    Put(false, "b", "B");
    VariableSlotCache a, b, two;
    EXPECT_EQ(CachedText(&a, "a"), "A");
    EXPECT_EQ(CachedText(&b, "b"), "B");
    EXPECT_EQ(CachedText(&two, "two"), "2");
    // a goes: b moves down a slot; the remembered slots are found again.
    EXPECT_EQ(Send<VarNameSignature>(context_->locals, kSelDeleteVar, Counted("a").bytes), 0);
    EXPECT_EQ(CachedText(&b, "b"), "B");
    EXPECT_EQ(CachedText(&a, "a"), "-");
    // A deleted global before it moves the link down too.
    EXPECT_EQ(ContextDeleteGlobalVar(context_, Counted("one")), 0);
    EXPECT_EQ(CachedText(&two, "two"), "2");
    EXPECT_EQ(WriteCached(&two, "two", "22"), 0);
    EXPECT_EQ(Get(true, "two"), "22");
    // A new level has none of them; the level it came back from is the same.
    ContextPushLevel(context_);
    EXPECT_EQ(CachedText(&b, "b"), "-");
    ContextPopLevel(context_);
    EXPECT_EQ(CachedText(&b, "b"), "B");
    // A table given back and taken again is another table for the slots.
    ContextPopLevel(context_);
    ContextPushLevel(context_);
    Put(false, "c", "C");
    EXPECT_EQ(CachedText(&b, "b"), "-");
    EXPECT_EQ(WriteCached(&b, "b", "new"), 0);
    EXPECT_EQ(Get(false, "b"), "new");
    EXPECT_EQ(Get(false, "c"), "C");
    ContextPopLevel(context_);
}

// A handler's first names are also kept beside the dictionary: past them,
// after a delete and in a table used again, every name is found as the
// dictionary finds it, the first letter in either case.
TEST_F(VariablesTest, ManyNamesDeletesAndReusedLevelsFindEveryName) {
    for (int round = 0; round < 2; ++round) {
        ContextPushLevel(context_);
        for (int i = 0; i < 12; ++i) {
            bool missing = false;
            EXPECT_EQ(Get(false, "n" + std::to_string(i), &missing), "n" + std::to_string(i));
            EXPECT_TRUE(missing);
            EXPECT_EQ(Put(false, "n" + std::to_string(i), std::to_string(i)), 0);
            for (int j = 0; j <= i; ++j) EXPECT_EQ(Get(false, "n" + std::to_string(j)), std::to_string(j));
        }
        EXPECT_EQ(Send<VarNameSignature>(context_->locals, kSelDeleteVar, Counted("n3").bytes), 0);
        bool missing = false;
        EXPECT_EQ(Get(false, "n3", &missing), "n3");
        EXPECT_TRUE(missing);
        EXPECT_EQ(Get(false, "n11"), "11");
        EXPECT_EQ(Put(false, "n3", "back"), 0);
        EXPECT_EQ(Get(false, "n3"), "back");
        ContextPopLevel(context_);
        // A short level: the first letter in either case is the same name,
        // another letter in another case is not.
        ContextPushLevel(context_);
        EXPECT_EQ(Get(false, "n0", &missing), "n0");
        EXPECT_TRUE(missing);
        EXPECT_EQ(Put(false, "abc", "low"), 0);
        EXPECT_EQ(Get(false, "Abc"), "low");
        EXPECT_EQ(Get(false, "aBc", &missing), "aBc");
        EXPECT_TRUE(missing);
        EXPECT_EQ(Put(false, "Abc", "up"), 0);
        EXPECT_EQ(Get(false, "abc"), "up");
        EXPECT_EQ(ContextDefineGlobalVar(context_, Counted("gq")), 1);
        EXPECT_EQ(Put(false, "gq", "shared"), 0);
        EXPECT_EQ(Get(true, "gq"), "shared");
        ContextPopLevel(context_);
    }
}

}  // namespace
