// The registry of stack-format drivers.
#include <gtest/gtest.h>

#include <vector>

#include "stackdb/keva_constants.h"
#include "stackdb/stack_format.h"

namespace {

// Both shutdown functions append here because DriverShutdown takes no argument that could carry a
// place to record the call.
std::vector<uint32_t> shutdowns;

bool ShutdownA() {
    shutdowns.push_back(1);
    return true;
}
bool ShutdownB() {
    shutdowns.push_back(2);
    return true;
}

class StackFormats : public ::testing::Test {
protected:
    // The registry is freed before the list is cleared, because freeing can itself run shutdown
    // functions that append to the list.
    void SetUp() override { _GTN_FREESTACKFORMATS(); shutdowns.clear(); }
    void TearDown() override { _GTN_FREESTACKFORMATS(); }
    // The empty braces leave the members not set here zero or null. The numbers 1 and 3 are the
    // pair that IsForeignFormat is expected to accept as not foreign.
    static StackFormatDriver Driver(uint32_t typeId, bool (*shutdown)() = nullptr) {
        StackFormatDriver d{};
        d.typeId = typeId;
        d.version = 3;
        d.formatNumber1 = 1;
        d.formatNumber2 = 3;
        d.DriverShutdown = shutdown;
        return d;
    }
    // Reads the table through its public index, staying below the count because an index at the
    // count answers null.
    std::vector<uint32_t> Order() {
        std::vector<uint32_t> ids;
        for (uint16_t i = 0; i < _GTN_GETSTACKFORMATCOUNT(); ++i) ids.push_back(_GTN_GETSTACKFORMAT(i)->typeId);
        return ids;
    }
};

TEST_F(StackFormats, OneDriverIsFoundByItsId) {
    StackFormatDriver builtin = Driver(kBuiltinFormatTypeId);
    EXPECT_EQ(_GTN_REGISTERSTACKFORMAT(&builtin), &builtin);
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 1);
    // The literal pins the value of kBuiltinFormatTypeId: the driver went in under the constant
    // and must be found under the number.
    EXPECT_EQ(_GTN_FINDSTACKFORMAT(0x534D5433), &builtin);
    EXPECT_EQ(_GTN_GETSTACKFORMAT(0), &builtin);
    EXPECT_EQ(_GTN_FINDSTACKFORMAT(0x12345678), nullptr);
    // Index 1 equals the count, so it is the first index out of range.
    EXPECT_EQ(_GTN_GETSTACKFORMAT(1), nullptr);
}

TEST_F(StackFormats, DuplicatesStayAndTheEarlierIsFound) {
    StackFormatDriver first = Driver(7);
    StackFormatDriver second = Driver(7);
    _GTN_REGISTERSTACKFORMAT(&first);
    _GTN_REGISTERSTACKFORMAT(&second);
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 2);
    EXPECT_EQ(_GTN_FINDSTACKFORMAT(7), &first);
    EXPECT_EQ(_GTN_GETSTACKFORMAT(1), &second);
}

TEST_F(StackFormats, MoveSwapsWithTheIndex) {
    StackFormatDriver a = Driver(1), b = Driver(2), c = Driver(3);
    _GTN_REGISTERSTACKFORMAT(&a);
    _GTN_REGISTERSTACKFORMAT(&b);
    _GTN_REGISTERSTACKFORMAT(&c);
    struct Case {
        uint32_t typeId;
        uint16_t index;
        // The driver that stood at the index before the move, or null when the move is refused.
        StackFormatDriver* answer;
        std::vector<uint32_t> order;
    };
    // The cases share one registry, so each starts from the order the last one left and they can't
    // be rearranged. In the fourth, id 1 stands at index 2 of {3, 2, 1} and trades places with id
    // 2 at index 1, giving {3, 1, 2} and answering &b.
    const Case cases[] = {
        {3, 0, &a, {3, 2, 1}},      // made the default: swapped with the first
        {3, 0, &c, {3, 2, 1}},      // already there: nothing changes
        {99, 0, nullptr, {3, 2, 1}},   // unknown id: nothing changes
        {1, 1, &b, {3, 1, 2}},
        {1, 5, nullptr, {3, 1, 2}},    // index past the count
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.typeId << " to " << k.index);
        EXPECT_EQ(_GTN_MOVESTACKFORMAT(k.typeId, k.index), k.answer);
        EXPECT_EQ(Order(), k.order);
    }
}

TEST_F(StackFormats, FreeShutsDownInTableOrder) {
    StackFormatDriver a = Driver(1, &ShutdownA), none = Driver(5), b = Driver(2, &ShutdownB);
    _GTN_REGISTERSTACKFORMAT(&b);
    _GTN_REGISTERSTACKFORMAT(&none);
    _GTN_REGISTERSTACKFORMAT(&a);
    _GTN_FREESTACKFORMATS();
    // Driver b was registered first, so 2 precedes 1; the driver between them has a null shutdown
    // function and adds nothing.
    EXPECT_EQ(shutdowns, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 0);
    EXPECT_EQ(_GTN_FINDSTACKFORMAT(1), nullptr);
    // The registry starts again after being freed.
    EXPECT_EQ(_GTN_REGISTERSTACKFORMAT(&a), &a);
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 1);
}

TEST_F(StackFormats, ForeignFormatsAreThoseWithOtherFormatNumbers) {
    StackFormatDriver builtin = Driver(kBuiltinFormatTypeId);
    EXPECT_FALSE(IsForeignFormat(&builtin));
    StackFormatDriver other = Driver(9);
    // Only the second number differs, which must be enough to make the format foreign.
    other.formatNumber2 = 2;
    EXPECT_TRUE(IsForeignFormat(&other));
}

TEST_F(StackFormats, NullIsNotRegistered) {
    EXPECT_EQ(_GTN_REGISTERSTACKFORMAT(nullptr), nullptr);
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 0);
}

}  // namespace
