// Calls that a class does not bind: DoesNotUnderstand, its running mark and
// error 335.
#include <string>
#include <vector>
#include "platform/util/errors.h"
#include "runtime_test_support.h"

namespace {

using runtime_test::Messages;
using runtime_test::RuntimeTest;

// Neither selector is bound by a class in these tests. Two are needed so that the call nested in
// the handler can differ from the call that started it.
const Selector kUnknown = SelectorOf("NoSuchOperation");
const Selector kOther = SelectorOf("AnotherUnknownOperation");

// Shared by the handler and the tests; SetUp empties it, so each test sees just its own calls.
std::vector<intptr_t> seenArguments;
// When set, its result becomes the handler's answer in place of 99. It stays set until a test or
// SetUp clears it.
intptr_t (*nestedAction)(void*) = nullptr;

// The argument is recorded before the nested action runs, so it is kept even when that action
// throws.
intptr_t Catcher_DoesNotUnderstand(ObjectHeader* self, intptr_t firstArgument) {
    seenArguments.push_back(firstArgument);
    if (nestedAction != nullptr) return nestedAction(self);
    return 99;
}

// The added 1000 shows in the outer result what the inner call answered: 1000 means that the inner
// one gave 0.
intptr_t SendOtherUnknown(void* self) { return 1000 + Send<intptr_t(intptr_t)>(self, kOther, 5); }
// Has no return statement because ThrowError leaves by an exception.
intptr_t ThrowFromHandler(void*) { ThrowError(17, 0); }

intptr_t OnlyFoo(void*) { return 1; }

class NotUnderstoodTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        seenArguments.clear();
        nestedAction = nullptr;
        MethodBinding overrides[] = {Bind<&Catcher_DoesNotUnderstand>(kSelDoesNotUnderstand)};
        catcher_ = _GTN_NEWCLASS2(ClassIdOf("TCat"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                  sizeof(ObjectHeader), 0, nullptr, overrides);
        MethodBinding ops[] = {Bind<&OnlyFoo>(SelectorOf("Foo"))};
        // With a null superclass nothing is inherited, so Foo is the one operation this class
        // answers and there is no DoesNotUnderstand to fall back on.
        bare_ = _GTN_NEWCLASS2(ClassIdOf("TNoD"), nullptr, kSimpleObjectClassDataSize, 1, 0,
                               sizeof(SimpleObjectHeader), 0, ops, nullptr);
        ASSERT_NE(catcher_, nullptr);
        ASSERT_NE(bare_, nullptr);
    }
    ClassRecord* catcher_ = nullptr;
    ClassRecord* bare_ = nullptr;
};

TEST_F(NotUnderstoodTest, RootsAnswerZeroAndShowNothing) {
    auto* object = NewObject<ObjectHeader>(_CTN_OBJECT);
    auto* simple = NewObject<SimpleObjectHeader>(_CTN_SIMPLEOBJECT);
    EXPECT_EQ((Send<intptr_t(intptr_t, intptr_t)>(object, kUnknown, 1, 2)), 0);
    EXPECT_EQ(Send<intptr_t()>(simple, kUnknown), 0);
    // The zero answer has to survive conversion to the caller's result type: false here, a null
    // pointer in the next call.
    EXPECT_FALSE(Send<bool(int32_t)>(simple, kUnknown, 3));
    EXPECT_EQ(Send<void*()>(object, kUnknown), nullptr);
    EXPECT_TRUE(Messages().empty());
    Release(object);
    Release(simple);
}

TEST_F(NotUnderstoodTest, TheClassesDoesNotUnderstandGetsTheFirstArgument) {
    auto* object = NewObject<ObjectHeader>(catcher_);
    EXPECT_EQ((Send<intptr_t(intptr_t, intptr_t)>(object, kUnknown, 42, 7)), 99);
    EXPECT_EQ(Send<intptr_t(void*)>(object, kUnknown, object), 99);
    EXPECT_EQ(Send<intptr_t()>(object, kUnknown), 99);
    // The 7 of the first call is missing because the handler takes one argument; the last call
    // passed none, which arrives as 0.
    const std::vector<intptr_t> expected = {42, reinterpret_cast<intptr_t>(object), 0};
    EXPECT_EQ(seenArguments, expected);
    // Through the raw function of the lookup, as code without the helpers calls it.
    auto raw = reinterpret_cast<intptr_t (*)(void*, intptr_t)>(
        _GTN_GETMETHODFUNCTION(catcher_, kUnknown));
    EXPECT_EQ(raw(object, 8), 99);
    EXPECT_EQ(seenArguments.back(), 8);
    EXPECT_TRUE(Messages().empty());
    Release(object);
}

TEST_F(NotUnderstoodTest, AClassWithoutDoesNotUnderstandShows335) {
    // Made and freed raw, since this class binds neither New nor Free.
    auto* object = static_cast<SimpleObjectHeader*>(_GTN_NEWRAWOBJECT(bare_));
    EXPECT_EQ(Send<intptr_t()>(object, SelectorOf("Foo")), 1);
    EXPECT_EQ(Send<intptr_t(intptr_t)>(object, kUnknown, 4), 0);
    const std::vector<std::string> expected = {"Unimplemented method called for TNoD"};
    EXPECT_EQ(Messages(), expected);
    _GTN_FREERAWOBJECT(object);
}

TEST_F(NotUnderstoodTest, ACallNotUnderstoodInsideDoesNotUnderstandShows335) {
    auto* object = NewObject<ObjectHeader>(catcher_);
    nestedAction = &SendOtherUnknown;
    // The outer call records 1 and runs SendOtherUnknown. The class is then already inside its
    // handler, so the inner call shows the error and answers 0 instead of entering it again,
    // giving 1000 + 0.
    EXPECT_EQ(Send<intptr_t(intptr_t)>(object, kUnknown, 1), 1000);
    const std::vector<std::string> expected = {"Unimplemented method called for TCat"};
    EXPECT_EQ(Messages(), expected);
    // The inner call's argument 5 is absent, which proves that the handler ran once.
    EXPECT_EQ(seenArguments, std::vector<intptr_t>{1});
    // The mark is cleared afterwards: the next call reaches the handler again.
    nestedAction = nullptr;
    EXPECT_EQ(Send<intptr_t(intptr_t)>(object, kOther, 2), 99);
    EXPECT_EQ(Messages().size(), 1u);
    Release(object);
}

TEST_F(NotUnderstoodTest, AThrownErrorDoesNotLeaveTheMarkSet) {
    auto* object = NewObject<ObjectHeader>(catcher_);
    nestedAction = &ThrowFromHandler;
    EXPECT_THROW(Send<intptr_t(intptr_t)>(object, kUnknown, 1), ThrownError);
    nestedAction = nullptr;
    // Had the exception left the mark set, this call would answer 0 with a message instead of 99.
    EXPECT_EQ(Send<intptr_t(intptr_t)>(object, kUnknown, 3), 99);
    EXPECT_TRUE(Messages().empty());
    Release(object);
}

TEST_F(NotUnderstoodTest, AClassLevelCallNotUnderstoodShows335WithTheClass) {
    // The handler bound for instances is not used for a call on the class itself, so nothing is
    // recorded.
    EXPECT_EQ(SendClass<intptr_t()>(catcher_, kUnknown), 0);
    const std::vector<std::string> expected = {"Unimplemented method called for TCat"};
    EXPECT_EQ(Messages(), expected);
    EXPECT_TRUE(seenArguments.empty());
}

TEST_F(NotUnderstoodTest, ANullReceiverAnswersZero) {
    // Init is a selector the roots do bind, so the failure comes from the receiver alone. There is
    // no class to name, and the message ends after its fixed text.
    EXPECT_EQ(Send<intptr_t(intptr_t)>(static_cast<void*>(nullptr), kSelInit, 1), 0);
    const std::vector<std::string> expected = {"Unimplemented method called for "};
    EXPECT_EQ(Messages(), expected);
}

TEST_F(NotUnderstoodTest, AMissingTextIsReplacedByInitError) {
    AddStringTable(nullptr, runtime_test::kNoErrorTexts, std::size(runtime_test::kNoErrorTexts));
    auto* object = static_cast<SimpleObjectHeader*>(_GTN_NEWRAWOBJECT(bare_));
    EXPECT_EQ(Send<intptr_t()>(object, kUnknown), 0);
    // Just the wording is replaced; the class name is still appended.
    const std::vector<std::string> expected = {"Init Error TNoD"};
    EXPECT_EQ(Messages(), expected);
    _GTN_FREERAWOBJECT(object);
}

TEST_F(NotUnderstoodTest, AClassWithoutTableFindsNothing) {
    ClassRecord* empty = _GTN_NEWCLASS(ClassIdOf("TEmp"), nullptr, kSimpleObjectClassDataSize, 0,
                                       sizeof(SimpleObjectHeader), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->bucketCount, 0);
    // A failed lookup gives a callable function rather than null, even with zero buckets, so
    // callers may call the result without testing it.
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(empty, kSelInit),
              reinterpret_cast<MethodFunction>(&KorvinNotUnderstood));
    EXPECT_FALSE(_GTN_CLASSUNDERSTANDS(empty, kSelInit));
    // Adding a method needs an existing table; without one the call answers null.
    EXPECT_EQ(_GTN_ADDMETHOD(empty, kSelInit, Bind<&OnlyFoo>(kSelInit).function),
              nullptr);
}

}  // namespace
