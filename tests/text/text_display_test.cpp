// What a record shows, checked on offscreen pixels: wrapped plain text,
// mixed styles, a selection over three lines, the caret; and points,
// offsets, click sequences, scroll targets and the text box.
#include <gtest/gtest.h>

#include "graphics/color_model.h"
#include "graphics/shapes.h"
#include "text/text_test_support.h"

namespace {

using texttest::Bytes;
using texttest::TextOf;

// Reports the button as already released, so a click ends at once and does not track the real
// mouse.
bool NotDown() { return false; }

class TextDisplayTest : public texttest::TextEngineTest {
protected:
    void SetUp() override {
        TextEngineTest::SetUp();
        // The setter hands back the query that was in place. TearDown restores it, because the
        // query is set for the whole engine and not for one record.
        previous = SetTextEditMouseStillDown(&NotDown);
    }
    void TearDown() override {
        SetTextEditMouseStillDown(previous);
        TextEngineTest::TearDown();
    }
    // Rows holding ink between two rows of the surface, and columns likewise.
    int InkRows(int x0, int x1, int y0, int y1) const {
        int n = 0;
        // Ranges leave out their end, so y1 and x1 are not looked at, and a row counts once
        // however many black pixels it has.
        for (int y = y0; y < y1; ++y) {
            bool ink = false;
            for (int x = x0; x < x1; ++x) ink |= port->black(x, y);
            n += ink;
        }
        return n;
    }
    bool AnyInk(int x0, int x1, int y0, int y1) const { return InkRows(x0, x1, y0, y1) > 0; }
    // An empty range counts as all ink, since there is no pixel to object.
    bool AllInk(int x0, int x1, int y0, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!port->black(x, y)) return false;
        return true;
    }
    MouseStillDownQuery previous = nullptr;
};

TEST_F(TextDisplayTest, WrappedPlainTextDrawsOneRowOfGlyphsPerLine) {
    auto record = Plain("hello world", 8);
    const int16_t h = record->lineHeight;
    TextEditUpdate(record->view, record.get());
    EXPECT_TRUE(AnyInk(0, 8 * charWidth, 0, h));
    EXPECT_TRUE(AnyInk(0, 5 * charWidth, h, 2 * h));
    // Text starts one pixel inside the rectangle, so five characters may reach one pixel past 5 *
    // charWidth.
    EXPECT_FALSE(AnyInk(5 * charWidth + 1, 400, h, 2 * h)) << "\"world\" is five characters";
    EXPECT_FALSE(AnyInk(0, 400, 2 * h, 300));
    // Clipped to the view: nothing outside it.
    port->clear();
    // Rectangles are given as top, left, bottom, right. The view shrinks to the first line while
    // the update below asks for a much larger area, so only the view can hold back the second
    // line.
    record->view = PortRect{0, 0, h, 400};
    TextEditUpdate(PortRect{0, 0, 300, 400}, record.get());
    EXPECT_TRUE(AnyInk(0, 400, 0, h));
    EXPECT_FALSE(AnyInk(0, 400, h, 300));
}

TEST_F(TextDisplayTest, MixedStylesDrawTallerLinesAndBolderGlyphs) {
    auto plain = Styled("mmmm");
    TextEditUpdate(plain->view, plain.get());
    // The ink of four regular letters is kept as the measure for the same four letters in bold.
    int plainInk = port->blackCount();
    port->clear();
    auto mixed = Styled("mmmm\rmmmm");
    // The bold covers the first line and the large size the second, with the return at 4 left
    // between them, so each line shows the effect of one change.
    TextEditSetSelection(0, 4, mixed.get(), false);
    RunStyle bold{};
    bold.face = kFaceBold;
    TextEditSetStyle(mixed.get(), kStyleFace, bold, false);
    TextEditSetSelection(5, 9, mixed.get(), false);
    RunStyle large{};
    large.size = 24;
    TextEditSetStyle(mixed.get(), kStyleSize, large, false);
    EXPECT_GT(TextEditGetLineHeight(mixed.get(), 1), TextEditGetLineHeight(mixed.get(), 0));
    TextEditUpdate(mixed->view, mixed.get());
    const int16_t h0 = TextEditGetLineHeight(mixed.get(), 0);
    int boldInk = 0;
    // Only the rows of the first line are counted, because the large glyphs below would make the
    // total grow even without bold.
    for (int y = 0; y < h0; ++y)
        for (int x = 0; x < 400; ++x) boldInk += port->black(x, y);
    EXPECT_GT(boldInk, plainInk);
    EXPECT_GT(InkRows(0, 400, h0, 300), InkRows(0, 400, 0, h0)) << "the large line's glyphs are taller";
}

TEST_F(TextDisplayTest, AThreeLineSelectionIsThreeRectangles) {
    // Three lines of blanks that draw nothing: only the highlight shows.
    const std::string line = std::string(9, '\xCA') + " ";
    // A line is nine of these characters and a blank, ten in all, so a width of ten characters
    // breaks the text at 10 and 20.
    auto record = Plain(line + line + line, 10);
    ASSERT_EQ(TextEditGetLineCount(record.get()), 3);
    record->flags |= kTextFlagInvertOnly;
    // The view is cut to the width of the text plus its one-pixel inset, so its right edge is
    // where the highlight of a full line must end.
    record->view = PortRect{0, 0, 200, int16_t(10 * charWidth + 1)};
    const int16_t h = record->lineHeight;
    TextEditActivate(record.get());
    TextEditSetSelection(3, 25, record.get(), false);
    // TextEditOffsetToX leaves out the one-pixel inset, so it is added here to get the edge of the
    // highlight.
    const int left0 = 1 + TextEditOffsetToX(record.get(), 3, 0);
    const int right2 = 1 + TextEditOffsetToX(record.get(), 25, 2);
    EXPECT_TRUE(AllInk(left0, record->view.right, 0, h));
    EXPECT_FALSE(AnyInk(0, left0, 0, h));
    EXPECT_TRUE(AllInk(0, record->view.right, h, 2 * h));
    EXPECT_TRUE(AllInk(0, right2, 2 * h, 3 * h));
    EXPECT_FALSE(AnyInk(right2, 400, 2 * h, 3 * h));
    EXPECT_FALSE(AnyInk(0, 400, 3 * h, 300));
    // Shrinking the selection inverts back only what changed.
    TextEditSetSelection(3, 5, record.get(), false);
    EXPECT_FALSE(AnyInk(0, 400, h, 300));
    TextEditDeactivate(record.get());
    // Deactivating inverts the remaining highlight once more. A pixel inverted an odd number of
    // times would stay black.
    EXPECT_EQ(port->blackCount(), 0);
}

TEST_F(TextDisplayTest, TheCaretIsOnePixelWideAndBlinks) {
    auto record = Plain("abc");
    TextEditSetSelection(2, 2, record.get(), false);
    TextEditActivate(record.get());
    EXPECT_EQ(port->blackCount(), 0) << "the caret shows from the next blink";
    // A zero time makes the next blink due at once, so the test does not have to wait for the
    // clock.
    record->caretTime = 0;
    TextEditIdle(record.get());
    const int x = TextEditOffsetToX(record.get(), 2, 0);
    EXPECT_TRUE(AllInk(x, x + 1, 0, record->lineHeight));
    // The text was never drawn, so the total ink is the caret alone: one column as high as the
    // line.
    EXPECT_EQ(port->blackCount(), record->lineHeight);
    EXPECT_GT(record->caretTime, 0u);
    record->caretTime = 0;
    // The second blink inverts the same column back, which leaves the surface empty.
    TextEditIdle(record.get());
    EXPECT_EQ(port->blackCount(), 0);
}

TEST_F(TextDisplayTest, TextWithItsSelectionAndCaretOnScreen) {
    auto record = Plain("one two three four", 9);
    TextEditActivate(record.get());
    TextEditSetSelection(4, 7, record.get(), false);
    port->clear();   // the container draws the background before the text
    TextEditUpdate(record->view, record.get());
    const int16_t h = record->lineHeight;
    const int left = 1 + TextEditOffsetToX(record.get(), 4, 0);
    const int right = 1 + TextEditOffsetToX(record.get(), 7, 0);
    // The highlight paints the background of "two" in the text colour.
    EXPECT_TRUE(AllInk(left + 1, right - 1, h - 2, h - 1));
    EXPECT_FALSE(AnyInk(right + 1, 400, h - 2, h - 1));
}

TEST_F(TextDisplayTest, ClicksAtOneOffsetSelectCharactersThenWordThenLines) {
    auto record = Plain("alpha beta\rgamma");
    TextEditActivate(record.get());
    // A point is given as row, then column. Past the inset and seven characters, one more pixel
    // lands just after the "b" of "beta", at offset 7.
    const PortPoint inBeta{int16_t(record->lineHeight / 2), int16_t(1 + 7 * charWidth + 1)};
    TextEditClick(inBeta, false, record.get());
    EXPECT_EQ(record->selectionStart, 7);
    EXPECT_EQ(record->selectionEnd, 7);
    // The second click at the same offset widens the caret to the word from 6 to 10, and the third
    // takes the whole line including its return, from 0 to 11. A fourth click keeps that end.
    TextEditClick(inBeta, false, record.get());
    EXPECT_EQ(record->selectionStart, 6);
    EXPECT_EQ(record->selectionEnd, 10);
    TextEditClick(inBeta, false, record.get());
    EXPECT_EQ(record->selectionStart, 0);
    EXPECT_EQ(record->selectionEnd, 11);
    TextEditClick(inBeta, false, record.get());
    EXPECT_EQ(record->selectionEnd, 11);
    // Shift-clicking inside keeps the far end.
    record->lastClickTime = 0;
    record->lastClickOffset = 999;
    TextEditSetSelection(2, 9, record.get(), false);
    TextEditClick(PortPoint{inBeta.v, int16_t(1 + 3 * charWidth + 1)}, true, record.get());
    EXPECT_EQ(record->selectionStart, 3);
    EXPECT_EQ(record->selectionEnd, 9);
}

TEST_F(TextDisplayTest, Character202BelongsToAWord) {
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
    // "c" and "d" would become part of the number.
    auto record = Plain(std::string("ab\xCA" "cd ef"));
    int32_t s = 0, e = 0;
    TextEditClickedChunk(1, &s, &e, record.get());
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 5);
    // An offset outside the text has no word around it, and the start comes back as -1.
    TextEditClickedChunk(-1, &s, &e, record.get());
    EXPECT_EQ(s, -1);
}

TEST_F(TextDisplayTest, ClickingRightOfASoftWrappedLineKeepsTheCaretOnThatLine) {
    auto record = Plain("hello world", 8);
    TextEditActivate(record.get());
    TextEditClick(PortPoint{2, 300}, false, record.get());
    EXPECT_EQ(record->selectionStart, 6);
    EXPECT_EQ(record->caretAtLineStart, 0);
    PortRect caret{};
    EXPECT_EQ(TextEditCaretRect(&caret, 6, record.get(), false), 0);
    EXPECT_EQ(TextEditCaretRect(&caret, 6, record.get(), true), 1);
}

TEST_F(TextDisplayTest, PointsAndOffsetsConvert) {
    auto record = Plain("ab\rcd");
    const int16_t h = record->lineHeight;
    // The point is on the second line, which starts at offset 3, one character in, and gives 4.
    EXPECT_EQ(TextEditPointToOffset(PortPoint{int16_t(h + 2), int16_t(1 + charWidth + 1)}, true, record.get()), 4);
    // A point far below the text is pulled back to its end when the second argument is true. With
    // false, as in the next check, a point outside gives -1.
    EXPECT_EQ(TextEditPointToOffset(PortPoint{int16_t(5 * h), 0}, true, record.get()), 5);
    EXPECT_EQ(TextEditPointToOffset(PortPoint{-5, 0}, false, record.get()), -1);
    const PortPoint p = TextEditOffsetToPoint(4, record.get());
    // Offset 4 is on the second line, and the row returned is the bottom of that line rather than
    // its top.
    EXPECT_EQ(p.v, 2 * h);
    EXPECT_EQ(p.h, charWidth + 1);
}

TEST_F(TextDisplayTest, SettingOneRangeClearsTheOther) {
    auto record = Plain("abcdef");
    TextEditSetSelection(1, 3, record.get(), false);
    TextEditSetSelection(2, 4, record.get(), true);
    EXPECT_EQ(record->hiliteStart, 2);
    EXPECT_EQ(record->selectionStart, 1) << "an inactive record only stores the secondary range";
    TextEditActivate(record.get());
    // On an active record only one of the two ranges can be in force, so setting either resets the
    // other to 0, 0.
    TextEditSetSelection(3, 5, record.get(), true);
    EXPECT_EQ(record->selectionStart, 0);
    EXPECT_EQ(record->selectionEnd, 0);
    TextEditSetSelection(1, 2, record.get(), false);
    EXPECT_EQ(record->hiliteStart, 0);
    EXPECT_EQ(record->hiliteEnd, 0);
}

TEST_F(TextDisplayTest, ScrollTargets) {
    auto record = Plain("0\r1\r2\r3\r4\r5\r6\r7\r8\r9");
    // Round metrics make the numbers easy to follow: lines are 10 pixels high, the view shows
    // three of them, and line n starts at offset 2 * n.
    record->lineHeight = 10;
    record->ascent = 8;
    record->view = PortRect{0, 0, 30, 200};
    record->destination = PortRect{0, 0, 30, 200};
    EXPECT_EQ(TextEditScrollTarget(2, 0, record.get()), 2) << "page down puts line 2 on top";
    EXPECT_EQ(TextEditScrollTarget(1, 0, record.get()), 1);
    EXPECT_EQ(TextEditScrollTarget(-1, 0, record.get()), -1) << "no line above the first";
    // A line number past the last useful one is held to the highest top line.
    EXPECT_EQ(TextEditScrollTarget(0, 50, record.get()), TextEditMaxTopLine(record.get()));
    EXPECT_EQ(TextEditScrollTarget(99, 0, record.get()), -1);
    TextEditSetSelection(2, 2, record.get(), false);
    EXPECT_EQ(TextEditScrollTarget(4, 0, record.get()), -1) << "already visible";
    TextEditSetSelection(16, 16, record.get(), false);
    EXPECT_EQ(TextEditScrollTarget(4, 0, record.get()), 6);
    EXPECT_EQ(TextEditScrollTarget(-3, 0, record.get()), 7);
    EXPECT_EQ(TextEditScrollTarget(-4, 0, record.get()), 16);
    EXPECT_EQ(TextEditScrollTargetPixels(-3, 0, record.get()), 70);
    auto small = Plain("fits");
    EXPECT_EQ(TextEditScrollTarget(2, 0, small.get()), 0);
}

TEST_F(TextDisplayTest, ScrollingMovesTheTextAndDrawsWhatItUncovers) {
    auto record = Plain("a\rb\rc\rd\re\rf\rg\rh");
    const int16_t h = record->lineHeight;
    record->view = PortRect{0, 0, int16_t(3 * h), 100};
    TextEditUpdate(record->view, record.get());
    // The distance is far more than the text has, so the scroll must stop with the highest top
    // line at the top of the view. Scrolling back by as much must stop at 0.
    TextEditPinScroll(0, int16_t(-100 * h), record.get());
    EXPECT_EQ(record->view.top - record->destination.top, TextEditLineTop(record.get(), TextEditMaxTopLine(record.get())));
    EXPECT_TRUE(AnyInk(0, 100, 0, 3 * h));
    TextEditPinScroll(0, int16_t(100 * h), record.get());
    EXPECT_EQ(record->destination.top, 0);
    record->flags |= kTextFlagAutoView;
    TextEditSetSelection(12, 12, record.get(), false);
    TextEditSelView(record.get());
    EXPECT_EQ(TextEditGetTopLine(record.get()), std::min<int32_t>(6, TextEditMaxTopLine(record.get())));
}

TEST_F(TextDisplayTest, TheTextBoxDrawsOneLineOrWrapsAndDrawsNothingForReturns) {
    // The box is six characters wide plus two pixels, so "abc" fits on one line and "abc def ghi"
    // does not.
    const PortRect box{0, 0, 100, int16_t(6 * charWidth + 2)};
    TextStyleSpec style{};
    style.font = texttest::kFixedFont;
    style.size = texttest::kFixedSize;
    style.flags = kStyleFont | kStyleSize;
    TextEditTextBox(Bytes("\r\r\r"), 3, box, &style, false, 0);
    EXPECT_EQ(port->blackCount(), 0);
    TextEditTextBox(Bytes("abc"), 3, box, &style, false, 0);
    const int oneLine = InkRows(0, 400, 0, 300);
    EXPECT_GT(oneLine, 0);
    port->clear();
    TextEditTextBox(Bytes("abc def ghi"), 11, box, &style, false, 0);
    EXPECT_GT(InkRows(0, 400, 0, 300), oneLine) << "wrapped onto more lines";
    port->clear();
    TextEditTextBox(Bytes("abc def ghi"), 11, box, &style, true, kTextBoxNoWrap);
    // Without wrapping the eleven characters run on past the box, so it is the clipping that must
    // keep the rest from showing.
    EXPECT_FALSE(AnyInk(6 * charWidth + 2, 400, 0, 300));
}

}  // namespace
