// The record and its line queries: line starts, lines of offsets and
// distances, heights that stop at 32,767, lines that fit, the largest top
// line, borrowed texts.
#include <gtest/gtest.h>

#include <cstring>

#include "text/text_test_support.h"

namespace {

// An owner that gives every line the same height and ascent.
struct Owner {
    // Owner adds no fields of its own, so the sizeof(Owner) handed to the class record below is
    // the header alone.
    ObjectHeader header;
};
// Both answers ignore the object and the text, so a height or ascent worked out from the fonts
// would show up as a different number.
intptr_t Owner_GetTextHeight(Owner*) { return 30; }
intptr_t Owner_GetTextAscent(Owner*) { return 21; }

using texttest::Bytes;
using texttest::Starts;
using texttest::TextEngineTest;

TEST_F(TextEngineTest, ANewRecordTakesThePortsTextStateAndHasNoLines) {
    const PortRect box{0, 0, 100, 100};
    texttest::RecordPtr record(TextEditNew(box, box));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, 0x05);
    EXPECT_EQ(record->font, texttest::kFixedFont);
    EXPECT_EQ(record->size, texttest::kFixedSize);
    EXPECT_GT(record->lineHeight, 0);
    EXPECT_EQ(record->lineCount, 0);
    EXPECT_EQ(record->textBorrowed, 0);
    EXPECT_EQ(record->port, port->port);
    EXPECT_EQ(TextEditGetLineCount(record.get()), 0);
    // The starts list holds one entry more than there are lines, because the end of the text
    // closes it. With no lines only that closing 0 is left.
    EXPECT_EQ(Starts(record.get()), std::vector<uint16_t>{0});
    // An empty record still reports the height of one line, although its line count is 0.
    EXPECT_EQ(TextEditGetTotalHeight(record.get()), record->lineHeight);
    EXPECT_EQ(TextEditLineOfOffset(record.get(), 0), 0);
}

struct LinesCase {
    const char* text;
    int16_t lines;
    // The first offset of each line, followed by the length of the text as a closing entry:
    // "a\rb\rc" gives 0, 2, 4 and then 5.
    std::vector<uint16_t> starts;
    uint16_t offset;
    int32_t lineOfOffset;
};

TEST_F(TextEngineTest, LineStartsAndTheLineOfAnOffset) {
    const LinesCase cases[] = {
        {"ab\r", 1, {0, 3}, 3, 1},
        {"ab", 1, {0, 2}, 2, 0},
        {"", 0, {0}, 0, 0},
        {"a\rb\rc", 3, {0, 2, 4, 5}, 2, 1},
        {"a\r\r", 2, {0, 2, 3}, 3, 2},
    };
    for (const LinesCase& c : cases) {
        auto record = Plain(c.text);
        EXPECT_EQ(TextEditGetLineCount(record.get()), c.lines) << c.text;
        EXPECT_EQ(Starts(record.get()), c.starts) << c.text;
        EXPECT_EQ(TextEditLineOfOffset(record.get(), c.offset), c.lineOfOffset) << c.text;
    }
}

TEST_F(TextEngineTest, HeightsStopAt32767) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "a\r";
    auto record = Plain(text);
    // Overwriting the height and ascent after the layout frees the sums below from the font. 4000
    // lines of 10 would be 40,000, more than a signed 16-bit value holds, so the total stops at
    // 32,767.
    record->lineHeight = 10;
    record->ascent = 8;
    EXPECT_EQ(TextEditGetLineCount(record.get()), 4000);
    EXPECT_EQ(TextEditGetTotalHeight(record.get()), 32767);
    EXPECT_EQ(TextEditGetHeight(record.get(), 0, 100), 1000);
    EXPECT_EQ(TextEditGetHeight(record.get(), 5, 5), 0);
    EXPECT_EQ(TextEditLineTop(record.get(), 3), 30);
}

TEST_F(TextEngineTest, LinesFitForwardAndTheLargestTopLine) {
    auto record = Plain("0\r1\r2\r3\r4\r5\r6\r7\r8\r9");
    record->lineHeight = 10;
    record->ascent = 8;
    // The rectangle's order is top, left, bottom, right, so the view is 25 high. Two lines of 10
    // fit whole and the 5 left over do not count as a line.
    record->view = PortRect{0, 0, 25, 200};
    EXPECT_EQ(TextEditGetLineCount(record.get()), 10);
    EXPECT_EQ(TextEditLinesFitting(record.get(), 0, true), 2);
    EXPECT_EQ(TextEditMaxTopLine(record.get()), 8);
    EXPECT_EQ(TextEditVisibleLineCount(record.get()), 2);
    EXPECT_EQ(TextEditLineAtVertical(record.get(), 25), 2);
    EXPECT_EQ(TextEditLineAtVertical(record.get(), -1), -1);
    EXPECT_EQ(TextEditLineAtVertical(record.get(), 100000), 10);
}

TEST_F(TextEngineTest, AZeroLineHeightNeverDivides) {
    auto record = Plain("a\rb\rc");
    record->lineHeight = 0;
    // With a height of 0 there is nothing to divide the distance by, and the answer is the line
    // count, as for a distance below the text.
    EXPECT_EQ(TextEditLineAtVertical(record.get(), 50), 3);
    EXPECT_EQ(TextEditGetTotalHeight(record.get()), 0);
    EXPECT_GE(TextEditLinesFitting(record.get(), 0, true), 0);
    EXPECT_GE(TextEditMaxTopLine(record.get()), 0);
}

TEST_F(TextEngineTest, ThirtyTwoThousandReturnsStayWithinTheSixteenBitLineCount) {
    // Each return ends a line, so 32,767 of them give the largest count an int16_t can hold. The
    // closing entry brings the starts to 32,768, which is why their number must not be kept in the
    // same type.
    const std::string text(32767, '\r');
    auto record = Plain(text);
    EXPECT_EQ(TextEditGetLineCount(record.get()), 32767);
    EXPECT_EQ(record->lineStarts.size(), 32768u);
    EXPECT_EQ(record->lineStarts.back(), 32767);
    EXPECT_EQ(TextEditLineOfOffset(record.get(), 32767), 32767);
    // A line number past the end gives the closing entry, which is the length of the text.
    EXPECT_EQ(TextEditLineStart(record.get(), 40000), 32767);
    EXPECT_EQ(TextEditGetTotalHeight(record.get()), 32767);
}

TEST_F(TextEngineTest, ARecordOnABorrowedBlockLeavesItAllocated) {
    Handle block = AllocHandle(5);
    std::memcpy(HandleData(block), "hello", 5);
    const PortRect box = Box(40);
    // A raw pointer instead of a RecordPtr, because the block has to be looked at after the record
    // is disposed of.
    TextEditRecord* record = TextEditCreate(box, box, block);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->textBorrowed, 1);
    EXPECT_EQ(record->length, 5);
    // -1 means the lines are not laid out yet. Asking for the line count on the next line does the
    // layout and finds one line.
    EXPECT_EQ(record->lineCount, -1);
    EXPECT_EQ(TextEditGetLineCount(record), 1);
    TextEditDispose(record);
    // The block still answers with its size once the record is gone. It belongs to the caller
    // throughout, so the test frees it.
    EXPECT_EQ(GetHandleSize(block), 5u);
    FreeHandle(block);
}

TEST_F(TextEngineTest, AStyledRecordMarksItselfAndKeepsHeightsPerLine) {
    auto record = Styled("one\rtwo");
    // -1 in these three fields says that no single value holds for the whole record; heights are
    // kept for each line in the styles instead.
    EXPECT_EQ(record->size, -1);
    EXPECT_EQ(record->lineHeight, -1);
    EXPECT_EQ(record->ascent, -1);
    ASSERT_NE(TextEditGetStyleHandle(record.get()), nullptr);
    EXPECT_EQ(TextEditGetLineCount(record.get()), 2);
    // The heights have a closing entry like the line starts, so two lines make three entries.
    EXPECT_EQ(record->styles->lineHeights.size(), 3u);
    const int16_t h = TextEditGetLineHeight(record.get(), 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(TextEditGetTotalHeight(record.get()), 2 * h);
}

TEST_F(TextEngineTest, AStyledRecordWithAFixedHeightAsksItsOwner) {
    MethodBinding ops[] = {
        Bind<&Owner_GetTextHeight>(kSelGetTextHeight),
        Bind<&Owner_GetTextAscent>(kSelGetTextAscent),
    };
    ClassRecord* ownerClass = _GTN_NEWCLASS2(ClassIdOf("tOwn"), _GTN_INITOBJECT(), kObjectClassDataSize, 2, 0,
                                             sizeof(Owner), 0, ops, nullptr);
    ASSERT_NE(ownerClass, nullptr);
    Owner* owner = NewObject<Owner>(ownerClass);
    ASSERT_NE(owner, nullptr);
    auto record = Styled("one\rtwo\rthree");
    RunStyle large{};
    // Size 24 on "one" alone would make the first line differ from the other two, so equal heights
    // below can only come from the owner.
    large.size = 24;
    TextEditSetSelection(0, 3, record.get(), false);
    TextEditSetStyle(record.get(), kStyleSize, large, false);
    // The owner is set together with the fixed-height flag, and only then are heights asked for.
    record->heightSource = owner;
    record->flags |= kTextFlagFixedHeight;
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(TextEditGetLineHeight(record.get(), line), 30) << line;
        EXPECT_EQ(TextEditGetLineAscent(record.get(), line), 21) << line;
    }
    EXPECT_EQ(TextEditGetTotalHeight(record.get()), 90);
    EXPECT_EQ(TextEditLineAtVertical(record.get(), 65), 2);
    // The record lives until the end of the test, after the owner is released, so its pointer to
    // the owner is cleared first.
    record->heightSource = nullptr;
    Release(owner);
}

TEST_F(TextEngineTest, SettersStoreWhatTheyAreGiven) {
    auto record = Plain("x");
    const PortRect d{0, 0, 50, 50}, v{0, 0, 40, 40};
    EXPECT_TRUE(TextEditSetRects(record.get(), d, v));
    // The result tells whether anything changed: the same two rectangles a second time give false.
    EXPECT_FALSE(TextEditSetRects(record.get(), d, v));
    TextEditSetAutoView(record.get(), true);
    EXPECT_EQ(record->flags & kTextFlagAutoView, kTextFlagAutoView);
    TextEditSetFlags(record.get(), kTextFlagAutoView, false);
    EXPECT_EQ(record->flags & kTextFlagAutoView, 0);
    TextEditSetPrinting(record.get(), true);
    EXPECT_EQ(record->printing, 1);
    EXPECT_EQ(record->caretVisible, 0);
    TextEditSetJustification(record.get(), kJustRight);
    EXPECT_EQ(record->justification, kJustRight);
    // Invalidating only marks the count with -1; the next query lays the text out again.
    TextEditInvalidateLines(record.get());
    EXPECT_EQ(record->lineCount, -1);
    EXPECT_EQ(TextEditGetLineCount(record.get()), 1);
}

}  // namespace
