// Word wrap, tab stops, alignment, and the incremental recalculation checked
// against a full layout of the same text after random edits.
#include <gtest/gtest.h>

#include <random>

#include "text/text_test_support.h"

namespace {

using texttest::Bytes;
using texttest::Starts;
using texttest::TextEngineTest;

struct WrapCase {
    const char* name;
    std::string text;
    // The width in characters of the fixed-pitch face, which Plain turns into a box of pixels.
    int columns;
    std::vector<uint16_t> starts;
};

TEST_F(TextEngineTest, WrapBreaksAtSpacesTabsAndReturns) {
    // In "hello world" at 8 columns the edge falls inside "world", so the line breaks after the
    // space and the next starts at 6. "abcdefghijkl" at 5 has no space and is cut at 5 and 10. In
    // "abcde      fg" the six spaces hang past the edge, so "fg" starts at 11.
    const WrapCase cases[] = {
        {"the space hangs", "hello world", 8, {0, 6, 11}},
        {"a long word splits", "abcdefghijkl", 5, {0, 5, 10, 12}},
        {"spaces stay on a full line", "abcde      fg", 5, {0, 11, 13}},
        {"a return ends a line", "ab\rcd", 40, {0, 3, 5}},
        {"a tab reaching the edge moves the word after the last space", "abc def\t", 8, {0, 4, 8}},
        {"a tab after a space starts the next line", "abc def \t", 9, {0, 8, 9}},
        {"a tab with no space before starts the next line", "abcdef\t", 8, {0, 6, 7}},
    };
    for (const WrapCase& c : cases) {
        auto record = Plain(c.text, c.columns);
        EXPECT_EQ(Starts(record.get()), c.starts) << c.name;
    }
}

TEST_F(TextEngineTest, ALineHoldsAtLeastOneCharacterWhenNoneFits) {
    // Only 3 pixels wide, less than one character. Each line must still take one, or the layout
    // would never move forward through the text.
    const PortRect box{0, 0, 100, 3};
    texttest::RecordPtr record(TextEditNew(box, box));
    TextEditSetText(Bytes("abc"), 3, record.get());
    EXPECT_EQ(Starts(record.get()), (std::vector<uint16_t>{0, 1, 2, 3}));
}

TEST_F(TextEngineTest, LinesBreakWithin256CharactersUnlessOnlyReturnsBreakThem) {
    // The box is wide enough for the whole text, so only the limit of 256 breaks it: three lines
    // of 256 and one of 232 make four.
    const std::string text(1000, 'x');
    auto wrapped = Plain(text, 2000);
    EXPECT_EQ(TextEditGetLineCount(wrapped.get()), 4);
    EXPECT_EQ(wrapped->lineStarts[1], 256);
    // The record starts empty so that noWrap is already set when the text is laid out; then the
    // limit of 256 does not apply.
    auto unwrapped = Plain("", 2000);
    unwrapped->noWrap = 1;
    TextEditSetText(Bytes(text), uint16_t(text.size()), unwrapped.get());
    EXPECT_EQ(TextEditGetLineCount(unwrapped.get()), 1);
}

TEST_F(TextEngineTest, TabStopsAreMultiplesOfTheTabWidth) {
    auto record = Plain("x");
    EXPECT_EQ(TextEditNextTabStop(record.get(), 0), 36);
    EXPECT_EQ(TextEditNextTabStop(record.get(), 35), 36);
    // A position exactly on a stop goes on to the next one, so a tab always has some width: 36
    // leads to 72, not to 36.
    EXPECT_EQ(TextEditNextTabStop(record.get(), 36), 72);
    record->tabWidth = 10;
    EXPECT_EQ(TextEditNextTabStop(record.get(), 10), 20);
}

TEST_F(TextEngineTest, AlignmentMeasuresTheVisiblePartOnly) {
    auto record = Plain("ab   ", 10);
    // The usable width is one pixel less than the destination. Box adds that pixel, so this is
    // exactly 10 characters.
    const int32_t available = RectWidth(record->destination) - 1;
    // The three trailing spaces are not measured. Were they counted, the right-aligned text would
    // sit three characters too far to the left.
    EXPECT_EQ(TextEditLineWidth(record.get(), 0), 2 * charWidth);
    record->justification = kJustRight;
    EXPECT_EQ(TextEditOffsetToX(record.get(), 0, 0), available - 2 * charWidth);
    record->justification = kJustCenter;
    EXPECT_EQ(TextEditOffsetToX(record.get(), 0, 0), (available - 2 * charWidth) / 2);
    record->justification = kJustLeftAlternate;
    EXPECT_EQ(TextEditOffsetToX(record.get(), 1, 0), charWidth);
}

TEST_F(TextEngineTest, FullJustificationStretchesAllButTheLastLine) {
    auto record = Plain("aa bb cc dd ee", 9);
    // At 9 columns the first line is "aa bb cc " with its trailing space, and "dd ee" starts at 9.
    ASSERT_EQ(Starts(record.get()), (std::vector<uint16_t>{0, 9, 14}));
    record->justification = kJustFull;
    const int32_t available = RectWidth(record->destination) - 1;
    // "aa bb cc" stretches to the full width; the last line stays left.
    EXPECT_EQ(TextEditOffsetToX(record.get(), 8, 0), available);
    EXPECT_EQ(TextEditOffsetToX(record.get(), 11, 1), 2 * charWidth);
}

TEST_F(TextEngineTest, PointsInALineFindTheNearestOffset) {
    auto record = Plain("abcdef");
    // Both points lie in the character at offset 2, one pixel after its left edge and one before
    // its right. The offset stays 2 and hitSide tells the halves apart: 0 for the left, 1 for the
    // right.
    EXPECT_EQ(TextEditLineBreak(kBreakXToOffset, charWidth * 2 + 1, 0, record.get()), 2);
    EXPECT_EQ(record->hitSide, 0);
    EXPECT_EQ(TextEditLineBreak(kBreakXToOffset, charWidth * 2 + charWidth - 1, 0, record.get()), 2);
    EXPECT_EQ(record->hitSide, 1);
    // Past the end of the line the result is the line's end, and hitSide is -1 because no
    // character was hit.
    EXPECT_EQ(TextEditLineBreak(kBreakXToOffset, 1000, 0, record.get()), 6);
    EXPECT_EQ(record->hitSide, -1);
}

TEST_F(TextEngineTest, DeletingAllTextLeavesNoLines) {
    auto record = Plain("some words here and there", 8);
    ASSERT_GT(TextEditGetLineCount(record.get()), 1);
    TextEditDeleteRange(record.get(), 0, record->length);
    // Read from the field directly: the deletion has to leave the lines laid out, with a count of
    // 0 and not the -1 of an invalid layout.
    EXPECT_EQ(record->lineCount, 0);
    EXPECT_EQ(Starts(record.get()), std::vector<uint16_t>{0});
}

TEST_F(TextEngineTest, OneCharacterInAParagraphRedrawsOnlyTheRebrokenLines) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "word ";
    // Two words of five characters fit in 12 columns, so each line holds ten. Offset 62 is two
    // characters into the line that starts at 60, and that line has room for one more, so the
    // number of lines stays the same.
    auto record = Plain(text, 12);
    const int16_t h = record->lineHeight;
    const int16_t lines = TextEditGetLineCount(record.get());
    record->selectionStart = record->selectionEnd = 62;   // line 5
    // Emptied first, so that the rectangle checked below holds only what this insertion adds while
    // the collect flag is on.
    record->updateRect = PortRect{0, 0, 0, 0};
    record->flags |= kTextFlagCollect;
    TextEditInsert(Bytes("!"), 1, record.get());
    record->flags &= ~kTextFlagCollect;
    EXPECT_EQ(record->lineCount, lines);
    // The line edited spans 6 * h to 7 * h. The limits of 3 and 8 leave some room around it but
    // rule out redrawing all twenty lines.
    EXPECT_GE(record->updateRect.top, 3 * h);
    EXPECT_LE(record->updateRect.bottom, 8 * h);
    // The changed range is the inserted character itself, from 62 up to but not including 63.
    EXPECT_EQ(record->changedStart, 62);
    EXPECT_EQ(record->changedEnd, 63);
}

// Random edits laid out incrementally against a full layout of the result.
TEST_F(TextEngineTest, IncrementalRecalculationMatchesAFullLayout) {
    // A fixed seed repeats the same edits on each run, so the round and edit numbers in a failure
    // message are enough to find the case again.
    std::mt19937 random(1234);
    const char alphabet[] = "abc de fghij  \r\tklm nop ";
    for (int round = 0; round < 6; ++round) {
        // Odd rounds use styled records and even rounds plain ones, with widths from 10 to 25
        // columns.
        auto record = (round % 2) ? Styled("", 10 + round * 3) : Plain("", 10 + round * 3);
        record->justification = int16_t(round % 3 == 2 ? kJustFull : kJustLeft);
        for (int edit = 0; edit < 250; ++edit) {
            const uint16_t length = record->length;
            const uint16_t a = uint16_t(random() % (length + 1));
            // The range runs at most 12 characters on from a and never past the end of the text;
            // on an empty text both ends are 0.
            const uint16_t b = uint16_t(a + random() % (std::min<uint16_t>(uint16_t(length - a), 12) + 1));
            std::string insert;
            const int n = int(random() % 9);
            // The size less 1 leaves the string's closing null out of the choice.
            for (int i = 0; i < n; ++i) insert += alphabet[random() % (sizeof(alphabet) - 1)];
            switch (random() % 4) {
            case 0:
                TextEditSetSelection(a, a, record.get(), false);
                TextEditInsert(Bytes(insert), uint16_t(insert.size()), record.get());
                break;
            case 1: TextEditDeleteRange(record.get(), a, b); break;
            case 2:
                TextEditSetSelection(a, b, record.get(), false);
                TextEditDelete(record.get());
                TextEditInsert(Bytes(insert), uint16_t(insert.size()), record.get());
                break;
            default:
                // A plain record has no runs to change, so this case leaves it alone and the
                // comparison below just runs again.
                if (IsStyledRecord(record.get())) {
                    TextEditSetSelection(a, b, record.get(), false);
                    RunStyle style{};
                    style.size = int16_t(9 + random() % 10);
                    style.face = int16_t(random() % 4);
                    TextEditSetStyle(record.get(), kStyleSize | kStyleFace, style, true);
                }
                break;
            }
            // A count of -1 would mean the edit only invalidated the lines, and the starts copied
            // next would be out of date.
            ASSERT_GE(record->lineCount, 0);
            // Starts and heights are copied before the full layout, which writes its results into
            // the same record.
            const std::vector<uint16_t> incremental = record->lineStarts;
            std::vector<LineHeightEntry> heights;
            if (record->styles) heights = record->styles->lineHeights;
            TextEditRecalcAll(record.get());
            ASSERT_EQ(incremental, record->lineStarts) << "round " << round << " edit " << edit;
            if (record->styles) {
                ASSERT_EQ(heights.size(), record->styles->lineHeights.size())
                    << "round " << round << " edit " << edit << " lines " << record->lineCount;
                for (size_t i = 0; i < heights.size(); ++i) {
                    ASSERT_EQ(heights[i].height, record->styles->lineHeights[i].height)
                        << i << " round " << round << " edit " << edit << " lines " << record->lineCount << " a " << a
                        << " b " << b << " n " << insert.size() << " len " << record->length;
                    ASSERT_EQ(heights[i].ascent, record->styles->lineHeights[i].ascent) << i;
                }
            }
        }
    }
}

}  // namespace
