// How methods are called: each implementation with its own receiver,
// integer widths, pointer types and argument count, reached through Send,
// SendSuper, SendClass and CallMethod with the callers' signatures. Built
// with clang's function sanitizer, any call through a type other than the
// function's own stops the test.
#include <cstring>
#include <string>
#include "runtime_test_support.h"

namespace {

using runtime_test::RuntimeTest;

struct Box {
    ObjectHeader header;
    int32_t value;
};

const Selector kSelNarrow = SelectorOf("Narrow");
const Selector kSelSecond = SelectorOf("Second");
const Selector kSelFlag = SelectorOf("Flag");
const Selector kSelName = SelectorOf("Name");
const Selector kSelStore = SelectorOf("Store");
const Selector kSelFive = SelectorOf("Five");
const Selector kSelPoint = SelectorOf("Point");
const Selector kSelKind = SelectorOf("Kind");

struct Pair {
    int16_t x;
    int16_t y;
};

// A narrow argument and a narrow result.
uint8_t Box_Narrow(Box* self, uint16_t n) { return uint8_t(self->value + n); }
// Reads a second argument that some callers leave out.
intptr_t Box_Second(Box*, intptr_t first, intptr_t second) { return first * 1000 + second; }
bool Box_Flag(const Box* self) { return self->value != 0; }
const char* Box_Name(Box*) { return "box"; }
void Box_Store(Box* self, int32_t value) { self->value = value; }
intptr_t Box_Five(Box*, int8_t a, uint16_t b, int32_t c, const unsigned char* d, void* e) {
    return a + b + c + (d != nullptr ? d[0] : 0) + (e != nullptr ? 1 : 0);
}
// A structure by value takes the other calling form.
int32_t Box_Point(Box* self, Pair p, int16_t scale) { return self->value + (p.x + p.y) * scale; }
intptr_t Box_Kind(ClassRecord* cls) { return intptr_t(cls->classId); }

// An override that reaches its superclass's implementation.
ClassRecord* g_boxClass = nullptr;
ClassRecord* g_bigClass = nullptr;
uint8_t Big_Narrow(Box* self, uint16_t n) {
    return uint8_t(SendSuper<intptr_t(int32_t)>(g_bigClass, self, kSelNarrow, int32_t(n)) + 100);
}

class MethodCallTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        MethodBinding ops[] = {
            Bind<&Box_Narrow>(kSelNarrow), Bind<&Box_Second>(kSelSecond), Bind<&Box_Flag>(kSelFlag),
            Bind<&Box_Name>(kSelName),     Bind<&Box_Store>(kSelStore),   Bind<&Box_Five>(kSelFive),
            Bind<&Box_Point>(kSelPoint),   Bind<&Box_Kind>(kSelKind),
        };
        g_boxClass = _GTN_NEWCLASS2(ClassIdOf("TBox"), _CTN_OBJECT, kObjectClassDataSize, 8, 0, sizeof(Box), 0,
                                    ops, nullptr);
        ASSERT_NE(g_boxClass, nullptr);
        MethodBinding overrides[] = {Bind<&Big_Narrow>(kSelNarrow)};
        g_bigClass = _GTN_NEWCLASS2(ClassIdOf("TBig"), g_boxClass, kObjectClassDataSize, 0, 1, sizeof(Box), 0,
                                    nullptr, overrides);
        ASSERT_NE(g_bigClass, nullptr);
    }
};

TEST_F(MethodCallTest, EachMethodIsReachedWithItsOwnTypes) {
    Box* box = NewObject<Box>(g_boxClass);
    ASSERT_NE(box, nullptr);
    Send<void(int32_t)>(box, kSelStore, 250);
    EXPECT_EQ(box->value, 250);
    // The caller's wider types reach the method converted, and back.
    EXPECT_EQ(Send<intptr_t(int32_t)>(box, kSelNarrow, 10), 4);   // (250 + 10) mod 256
    EXPECT_EQ(Send<uint8_t(uint16_t)>(box, kSelNarrow, uint16_t(5)), 255);
    EXPECT_EQ(Send<intptr_t(int32_t)>(box, kSelNarrow, 65536 + 1), 251);   // the method takes 16 bits
    EXPECT_TRUE(Send<bool()>(box, kSelFlag));
    EXPECT_EQ(Send<intptr_t()>(box, kSelFlag), 1);
    EXPECT_STREQ(Send<const char*()>(box, kSelName), "box");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Send<intptr_t()>(box, kSelName))), "box");
    EXPECT_EQ(Send<intptr_t(intptr_t)>(box, kSelStore, 0), 0);   // a void method answers 0
    EXPECT_FALSE(Send<bool()>(box, kSelFlag));
    const unsigned char text[] = {7, 0};
    EXPECT_EQ((Send<intptr_t(int8_t, uint16_t, int32_t, const unsigned char*, void*)>(box, kSelFive, int8_t(-1),
                                                                                        uint16_t(2), 3, text, box)),
              -1 + 2 + 3 + 7 + 1);
    Send<void(int32_t)>(box, kSelStore, 1);
    EXPECT_EQ((Send<int32_t(Pair, int16_t)>(box, kSelPoint, Pair{2, 3}, int16_t(4))), 21);
    EXPECT_EQ(SendClass<intptr_t()>(g_boxClass, kSelKind), intptr_t(ClassIdOf("TBox")));
    Release(box);
}

TEST_F(MethodCallTest, ArgumentsACallerLeavesOutArriveAsZero) {
    Box* box = NewObject<Box>(g_boxClass);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((Send<intptr_t(intptr_t, intptr_t)>(box, kSelSecond, 3, 4)), 3004);
    EXPECT_EQ(Send<intptr_t(intptr_t)>(box, kSelSecond, 7), 7000);
    EXPECT_EQ(Send<intptr_t()>(box, kSelSecond), 0);
    EXPECT_EQ((Send<intptr_t(int8_t, uint16_t)>(box, kSelFive, int8_t(1), uint16_t(1))), 2);
    // More than the method reads: the rest is not looked at.
    EXPECT_EQ((Send<intptr_t(intptr_t, intptr_t, intptr_t)>(box, kSelSecond, 1, 2, 3)), 1002);
    Release(box);
}

TEST_F(MethodCallTest, OverridesSuperclassCallsAndFoundFunctions) {
    Box* box = NewObject<Box>(g_bigClass);
    ASSERT_NE(box, nullptr);
    Send<void(int32_t)>(box, kSelStore, 20);
    EXPECT_EQ(Send<intptr_t(int32_t)>(box, kSelNarrow, 1), 121);
    MethodFunction found = LookupMethod(g_boxClass, kSelNarrow);
    EXPECT_EQ(CallMethod<intptr_t(int32_t)>(found, box, 2), 22);
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(g_bigClass, kSelSecond), _GTN_GETMETHODFUNCTION(g_boxClass, kSelSecond));
    Release(box);
}

}  // namespace
