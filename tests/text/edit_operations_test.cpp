// The edit operations through a text-edit view in a recording container:
// the length limit with its beep, typing undone in groups, the shift-arrow
// anchor, cursor keys, pages, paste without text, placeholders, alignment
// commands, text attributes shared by the views, scrolling and geometry.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sys/clipboard.h"
#include "script/registries.h"
#include "shell/class_table.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"
#include "stackdb/contracts/class_ids.h"
#include "text/edit_operations.h"
#include "text/text_edit_view.h"
#include "text/text_test_support.h"
#include "text/text_view_scrolling.h"

namespace {

using texttest::Bytes;
using texttest::TextOf;

// Drives text-edit views by sending them the messages a window would send, then reads the text
// record, selection and origin to see the result. The fixture builds a class table for each test,
// places the views in a container whose overrides note redraw and scroll calls, and replaces the
// beep and the mouse query with functions of its own. Those replacements are plain functions, so
// what they note is kept in globals that SetUp clears. TearDown undoes the setup in an order that
// lets objects go before their classes.
int g_beeps = 0;
void CountBeep() { ++g_beeps; }
std::vector<PortRect> g_invalidated;
// Counts holds minus releases, so it is back at 0 when an edit has released what it held.
int g_deferDepth = 0;
int g_scrollInfoChanges = 0;

// Stores a copy of the rectangle, since the test looks at it after the call has returned.
intptr_t Box_InvalidateViewRect(ViewContainer*, const PortRect* rect, ObjectHandle) {
    g_invalidated.push_back(*rect);
    return 0;
}
intptr_t Box_DeferRedraw(ViewContainer*, uint8_t flag) {
    g_deferDepth += flag ? 1 : -1;
    return 0;
}
intptr_t Box_ScrollInfoChanged(ViewContainer*) {
    ++g_scrollInfoChanges;
    return 0;
}

// Reports the button as already up, so a simulated click ends at once and does not wait for a
// drag.
bool NotDown() { return false; }

// Owns the container and the views made by MakeView; a test body neither releases them nor
// restores the hooks.
class EditOperationsTest : public texttest::TextEngineTest {
protected:
    void SetUp() override {
        TextEngineTest::SetUp();
        // Starts from an empty class table, so registration does not meet classes or remembered
        // pointers from before.
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(TextEditViewClass, nullptr);
        MethodBinding boxOverrides[] = {
            Bind<&Box_InvalidateViewRect>(kSelInvalidateViewRect),
            Bind<&Box_DeferRedraw>(kSelDeferRedraw),
            Bind<&Box_ScrollInfoChanged>(kSelScrollInfoChanged),
        };
        // The 3 is the number of entries in boxOverrides and must grow with it. The instance size
        // is that of ViewContainer because the class adds no fields.
        boxClass = _GTN_NEWCLASS2(ClassIdOf("tTBx"), ViewContainerClass, kCommandHandlerClassDataSize, 0, 3,
                                  sizeof(ViewContainer), 0, nullptr, boxOverrides);
        ASSERT_NE(boxClass, nullptr);
        box = NewObject<ViewContainer>(boxClass);
        // The previous hooks are kept because they are global and TearDown has to put them back.
        previousBeep = SetTextBeepHook(&CountBeep);
        previousMouse = SetTextEditMouseStillDown(&NotDown);
        // Clipboard contents are shared by the tests, and the paste test expects to start without
        // text.
        win::ResetClipboard();
        g_beeps = 0;
        g_invalidated.clear();
        g_deferDepth = 0;
        g_scrollInfoChanges = 0;
    }
    void TearDown() override {
        // The current undo can have a view as its target, so it goes before the views are
        // released.
        DiscardCurrentUndo();
        // Releases the views in the reverse of the order they were made, and before the box, which
        // is their parent.
        for (auto it = views.rbegin(); it != views.rend(); ++it) Release(*it);
        views.clear();
        Release(box);
        FreeUndoRecords();
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        ShutdownScriptEngine();
        // Classes may go only now, since the releases and the message to CommandHandlerClass above
        // still need them.
        FreeAllClasses();
        ForgetBuiltinClasses();
        SetTextBeepHook(previousBeep);
        SetTextEditMouseStillDown(previousMouse);
        win::ResetClipboard();
        TextEngineTest::TearDown();
    }

    // Makes a view of the given number of columns and rows, holding text, and keeps it for
    // TearDown. A class passed as c replaces the standard text-edit class.
    TextEditView* MakeView(const std::string& text, int columns = 40, int rows = 10, ClassRecord* c = nullptr) {
        auto* view = NewObject<TextEditView>(c != nullptr ? c : TextEditViewClass);
        EXPECT_NE(view, nullptr);
        // Recorded before anything else is sent, so TearDown releases the view even if a later
        // step fails.
        views.push_back(view);
        // The parent is set first, so that the messages after it already find a container.
        Send<SetParentViewMethod>(view, kSelSetParentView, static_cast<ObjectHandle>(box));
        // Height is a whole number of text lines, which lets tests count visible rows; width is
        // the columns plus one pixel.
        const PortRect rect{0, 0, int16_t(rows * lineHeight()), int16_t(columns * charWidth + 1)};
        Send<SetViewRectMethod>(view, kSelSetRectangle, &rect);
        Send<SetViewTextMethod>(view, kSelSetText, Bytes(text), uint32_t(text.size()), uint16_t(0), uint16_t(0));
        // Marks the view active directly, without sending an activation message.
        view->view.active = 1;
        return view;
    }
    // Measures the port's current font, so the positions computed in the tests follow its metrics.
    int16_t lineHeight() {
        TextMetricsRecord metrics{};
        GetPortFontMetrics(&metrics);
        return int16_t(metrics.ascent + metrics.descent + metrics.leading);
    }
    // A typed character goes in the first argument with a key code of 0; Special does the
    // opposite.
    static void Key(TextEditView* view, uint8_t c) {
        Send<KeyMethod>(view, kSelKeyPressed, c, uint16_t(0), uint8_t(0));
    }
    static void Special(TextEditView* view, uint8_t code, uint16_t modifiers = 0) {
        Send<KeyMethod>(view, kSelSpecialKey, uint8_t(0), modifiers, code);
    }
    static void Select(TextEditView* view, uint16_t a, uint16_t b) {
        Send<SetSelectionMethod>(view, kSelSetSelection, a, b);
    }
    // Widens both ends to int so that they compare with std::make_pair of plain numbers.
    static std::pair<int, int> Sel(TextEditView* view) {
        return {view->record->selectionStart, view->record->selectionEnd};
    }

    ClassRecord* boxClass = nullptr;
    ViewContainer* box = nullptr;
    std::vector<TextEditView*> views;
    TextBeepHook previousBeep = nullptr;
    MouseStillDownQuery previousMouse = nullptr;
};

TEST_F(EditOperationsTest, AFullTextBeepsOnTypingAndStillTakesBackspace) {
    // 32767 is the largest signed 16-bit value and the length at which typing is refused.
    auto* view = MakeView(std::string(32767, 'a'), 200);
    Select(view, 100, 100);
    Key(view, 'x');
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(view->record->length, 32767);
    // Backspace removes the character before the caret at 100, which leaves the caret at 99. The
    // beep count stays at 1, so a full text can still be shortened.
    Special(view, kKeyBackspace);
    EXPECT_EQ(view->record->length, 32766);
    EXPECT_EQ(Sel(view), std::make_pair(99, 99));
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(g_deferDepth, 0) << "every held redraw is released";
}

TEST_F(EditOperationsTest, ThreeTypedCharactersUndoTogetherAndACaretMoveSplitsTheGroup) {
    auto* view = MakeView("abc");
    Select(view, 3, 3);
    Key(view, 'x');
    Key(view, 'y');
    Key(view, 'z');
    EXPECT_EQ(TextOf(view->record), "abcxyz");
    EXPECT_TRUE(IsUndoTarget(view));
    UndoRedo();
    EXPECT_EQ(TextOf(view->record), "abc");
    // The same call works both ways: the first takes the typing back, the second restores it.
    UndoRedo();
    EXPECT_EQ(TextOf(view->record), "abcxyz");

    // Moving the caret ends the group of x, y and z, so the digits start a new one.
    Select(view, 0, 0);
    Key(view, '1');
    Key(view, '2');
    Special(view, kKeyLeft);   // between "1" and "2"
    Key(view, '3');
    EXPECT_EQ(TextOf(view->record), "132abcxyz");
    UndoRedo();
    EXPECT_EQ(TextOf(view->record), "12abcxyz") << "only the key after the move is undone";
}

TEST_F(EditOperationsTest, ShiftArrowsKeepTheAnchor) {
    auto* view = MakeView("0123456789");
    Select(view, 5, 5);
    Special(view, kKeyRight, kModShift);
    EXPECT_EQ(Sel(view), std::make_pair(5, 6));
    Special(view, kKeyRight, kModShift);
    EXPECT_EQ(Sel(view), std::make_pair(5, 7));
    // The anchor stays at 5 while the other end moves from 7 down to 3. It passes through the
    // empty selection 5, 5, and after that the anchor is the end of the pair instead of the start.
    const std::pair<int, int> expected[] = {{5, 6}, {5, 5}, {4, 5}, {3, 5}};
    for (const auto& e : expected) {
        Special(view, kKeyLeft, kModShift);
        EXPECT_EQ(Sel(view), e);
    }
}

TEST_F(EditOperationsTest, ArrowsCollapseASelectionToItsEnds) {
    auto* view = MakeView("0123456789");
    Select(view, 3, 8);
    // The caret goes to the near edge, 3, and not one further to 2.
    Special(view, kKeyLeft);
    EXPECT_EQ(Sel(view), std::make_pair(3, 3));
    Select(view, 3, 8);
    Special(view, kKeyRight);
    EXPECT_EQ(Sel(view), std::make_pair(8, 8));
    Select(view, 4, 4);
    Special(view, kKeyHome);
    EXPECT_EQ(Sel(view), std::make_pair(0, 0));
    Special(view, kKeyEnd);
    EXPECT_EQ(Sel(view), std::make_pair(10, 10));
}

TEST_F(EditOperationsTest, CtrlEndGoesToTheEndAndScrollsToTheLastPage) {
    std::string text;
    // Thirty lines against five visible rows leave plenty to scroll.
    for (int i = 0; i < 30; ++i) text += "line\r";
    auto* view = MakeView(text, 20, 5);
    // Assigns instead of adding a flag, so vertical scrolling is the sole status bit left.
    view->status = kStatusVertical;
    Special(view, kKeyEnd, kModCommand);
    EXPECT_EQ(Sel(view), std::make_pair(int(text.size()), int(text.size())));
    EXPECT_EQ(TextEditGetTopLine(view->record), TextEditMaxTopLine(view->record));
    Special(view, kKeyHome, kModCommand);
    EXPECT_EQ(TextEditGetTopLine(view->record), 0);
}

TEST_F(EditOperationsTest, UpAndDownKeepTheColumnThroughShortLines) {
    // The lines start at offsets 0, 9 and 12. Column 6 does not exist in the short line, so the
    // caret stops at its end, 9 + 2 = 11. The next line gives 12 + 6 = 18, which works only if the
    // wanted column is remembered.
    auto* view = MakeView("abcdefgh\rab\rabcdefgh");
    Select(view, 6, 6);
    Special(view, kKeyDown);
    EXPECT_EQ(Sel(view), std::make_pair(11, 11)) << "the end of the short line";
    Special(view, kKeyDown);
    EXPECT_EQ(Sel(view), std::make_pair(18, 18)) << "the column comes back";
    Special(view, kKeyUp);
    Special(view, kKeyUp);
    EXPECT_EQ(Sel(view), std::make_pair(6, 6));
}

TEST_F(EditOperationsTest, PageDownOfTenLinesWithThreeVisiblePutsLineTwoOnTop) {
    auto* view = MakeView("0\r1\r2\r3\r4\r5\r6\r7\r8\r9", 20, 3);
    view->status = kStatusVertical;
    EXPECT_EQ(TextEditVisibleLineCount(view->record), 3);
    // A page is one line less than the visible three, so the last line of the old page stays in
    // sight.
    EXPECT_EQ(Send<ScrollMethod>(view, kSelScroll, uint8_t(1), ScrollCode(kScrollPageDown, 0)), 2);
    EXPECT_EQ(TextEditGetTopLine(view->record), 2);
    EXPECT_EQ(view->origin.v, 2 * lineHeight());
    EXPECT_EQ(view->topOffset, 4);
    Send<ScrollMethod>(view, kSelScroll, uint8_t(1), ScrollCode(kScrollToLine, 99));
    EXPECT_EQ(TextEditGetTopLine(view->record), TextEditMaxTopLine(view->record)) << "stops at the largest top line";
    EXPECT_GT(g_scrollInfoChanges, 0);
}

TEST_F(EditOperationsTest, PasteIsDisabledWithoutTextOnTheClipboard) {
    auto* view = MakeView("abc");
    // A query asks whether the command is available; a perform carries it out.
    EXPECT_FALSE(Send<CommandMethod>(view, kSelCmdPaste, kCommandQuery, uint32_t(0), nullptr));
    ClipboardBeginPut();
    // The 2 is the length of the text without its closing zero.
    ClipboardPut(2, kClipText, "zz");
    EXPECT_TRUE(Send<CommandMethod>(view, kSelCmdPaste, kCommandQuery, uint32_t(0), nullptr));
    Select(view, 1, 1);
    EXPECT_TRUE(Send<CommandMethod>(view, kSelCmdPaste, kCommandPerform, uint32_t(0), nullptr));
    EXPECT_EQ(TextOf(view->record), "azzbc");
    EXPECT_FALSE(Send<CommandMethod>(view, kSelCmdCut, kCommandQuery, uint32_t(0), nullptr)) << "no selection";
    // Cutting 0 to 2 takes "az" out of "azzbc".
    Select(view, 0, 2);
    EXPECT_TRUE(Send<CommandMethod>(view, kSelCmdCut, kCommandQuery, uint32_t(0), nullptr));
    Send<CommandMethod>(view, kSelCmdCut, kCommandPerform, uint32_t(0), nullptr);
    EXPECT_EQ(TextOf(view->record), "zbc");
    EXPECT_TRUE(Send<CommandMethod>(view, kSelCmdUndo, kCommandQuery, uint32_t(0), nullptr));
    Send<CommandMethod>(view, kSelCmdUndo, kCommandPerform, uint32_t(0), nullptr);
    EXPECT_EQ(TextOf(view->record), "azzbc");
    Send<CommandMethod>(view, kSelCmdSelectAll, kCommandPerform, uint32_t(0), nullptr);
    EXPECT_EQ(Sel(view), std::make_pair(0, 5));
}

TEST_F(EditOperationsTest, APlaceholderGivesWayToTheFirstKeyButNotToAClick) {
    auto* view = MakeView("Type here");
    // Adds the flag and leaves the other status bits as they are.
    view->status |= kStatusPlaceholder;
    Key(view, 'Q');
    EXPECT_EQ(TextOf(view->record), "Q");
    // The key replaced the placeholder, so text and flag are set up again for the click.
    Send<SetViewTextMethod>(view, kSelSetText, Bytes("Type here"), uint32_t(9), uint16_t(0), uint16_t(0));
    view->status |= kStatusPlaceholder;
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{2, 3}, uint32_t(0));
    EXPECT_EQ(view->status & kStatusPlaceholder, 0);
    EXPECT_EQ(TextOf(view->record), "Type here");
}

TEST_F(EditOperationsTest, JustificationCommandsCountFromOne) {
    auto* view = MakeView("abc");
    Send<CommandMethod>(view, kSelCmdSetTextJust, kCommandPerform, uint32_t(1), nullptr);
    EXPECT_EQ(view->record->justification, kJustLeft);
    Send<CommandMethod>(view, kSelCmdSetTextJust, kCommandPerform, uint32_t(0), nullptr);
    EXPECT_EQ(view->record->justification, kJustRight);
    int16_t check = 0;
    Send<CommandMethod>(view, kSelCmdSetTextJust, kCommandQuery, uint32_t(0), &check);
    EXPECT_EQ(check, 0);
}

TEST_F(EditOperationsTest, AFontSetThroughOneViewReachesEveryView) {
    auto* a = MakeView("one");
    auto* b = MakeView("two");
    // Sent to a alone; the size in b's record changes too, because the views share their text
    // attributes.
    Send<TextNumberMethod>(a, kSelSetTextSize, int16_t(18));
    EXPECT_EQ(Send<intptr_t()>(a, kSelGetTextSize), 18);
    EXPECT_EQ(a->record->size, 18);
    EXPECT_EQ(b->record->size, 18);
    // Puts the shared size back to the one the fixture's measurements are based on.
    Send<TextNumberMethod>(a, kSelSetTextSize, int16_t(texttest::kFixedSize));
}

TEST_F(EditOperationsTest, TypedChangesReachTheContainerAsRectanglesOfTheView) {
    auto* view = MakeView("abc def");
    Select(view, 3, 3);
    // Drops the rectangles caused by building the view and setting the caret, so what remains
    // comes from the key.
    g_invalidated.clear();
    Key(view, 'x');
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(g_invalidated.empty());
    for (const PortRect& r : g_invalidated) {
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, view->view.rectangle.bottom);
    }
}

TEST_F(EditOperationsTest, AClickBelowTheTextAddsReturnsUpToIt) {
    auto* view = MakeView("a", 20, 10);
    view->record->insertLines = 255;
    // Two pixels into the fifth row. The text has one row, so four returns are needed to reach the
    // click.
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{int16_t(4 * lineHeight() + 2), 3}, uint32_t(0));
    EXPECT_EQ(TextOf(view->record), "a\r\r\r\r");
}

TEST_F(EditOperationsTest, ThePaintTextViewKeepsNoUndo) {
    // The program's class once it is registered, else one of the id.
    ClassRecord* paintText = _GTN_GETCLASSPTR(kClassIdPaintTextView);
    // The class may already be registered under this id, in which case it is used. Otherwise a
    // subclass without overrides is enough, because the view is recognised by its class id.
    if (paintText == nullptr)
        paintText = _GTN_NEWCLASS2(kClassIdPaintTextView, TextEditViewClass, TextEditViewClass->classDataSize, 0, 0,
                                   sizeof(TextEditView), 0, nullptr, nullptr);
    ASSERT_NE(paintText, nullptr);
    auto* view = MakeView("abc", 40, 10, paintText);
    EXPECT_TRUE(IsPaintTextView(view));
    Select(view, 3, 3);
    Key(view, 'd');
    EXPECT_EQ(TextOf(view->record), "abcd");
    EXPECT_FALSE(IsUndoTarget(view));
    EXPECT_FALSE(Send<CommandMethod>(view, kSelCmdUndo, kCommandQuery, uint32_t(0), nullptr));
}

TEST_F(EditOperationsTest, HorizontalScrollingStopsShortOfTheFixedWidth) {
    auto* view = MakeView("abc", 20, 5);
    view->status = kStatusVertical | kStatusHorizontal;
    const int32_t w = RectWidth(view->view.rectangle);
    // The first argument picks the axis: 0 is horizontal, 1 vertical. A target of 5000 lies far
    // beyond the content and must be cut back.
    Send<ScrollMethod>(view, kSelScroll, uint8_t(0), ScrollCode(kScrollToLine, 5000));
    EXPECT_EQ(view->origin.h, 1999 - w);
    // Starting at -1 shows that the message really writes all three, as none of the expected
    // values is negative.
    int32_t minimum = -1, maximum = -1, current = -1;
    Send<ScrollInfoMethod>(view, kSelGetScrollInfo, uint8_t(0), &minimum, &maximum, &current);
    EXPECT_EQ(minimum, 0);
    // The reported maximum is one more than the furthest position scrolling reaches.
    EXPECT_EQ(maximum, 2000 - w);
    EXPECT_EQ(current, 1999 - w);
    Send<ScrollMethod>(view, kSelScroll, uint8_t(0), ScrollCode(kScrollLineUp, 0));
    // One horizontal line step is 16 pixels.
    EXPECT_EQ(view->origin.h, 1999 - w - 16);
}

TEST_F(EditOperationsTest, TheCaretAtTheEndOfAWideLineScrollsIntoView) {
    auto* view = MakeView("", 10, 3);
    view->status = kStatusVertical | kStatusHorizontal;
    // Set before the text goes in, so that 40 characters in a view of 10 columns stay on one line.
    view->record->noWrap = 1;
    const std::string wide(40, 'w');
    Send<SetViewTextMethod>(view, kSelSetText, Bytes(wide), uint32_t(wide.size()), uint16_t(0), uint16_t(0));
    Special(view, kKeyEnd);
    const int32_t x = TextEditOffsetToX(view->record, 40, 0);
    const int32_t w = RectWidth(view->record->view);
    // The origin moves just far enough to place the caret in the last pixel column, since x minus
    // the origin is then w - 1.
    EXPECT_EQ(view->origin.h, x - w + 1);
}

TEST_F(EditOperationsTest, AnOriginBeyondTheVerticalLimitSnapsToALineTop) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "x\r";
    auto* view = MakeView(text, 10, 3);
    view->status = kStatusVertical;
    // Coordinates are 16 bits wide, so origin plus view height must not pass 32767. Three rows
    // below 32760 would, so the origin has to be pulled back.
    PortPoint origin{32760, 0};
    Send<ObjOriginMethod>(view, kSelSetObjOrigin, &origin);
    EXPECT_LE(view->origin.v + RectHeight(view->view.rectangle), 32767);
    // The limit alone would usually cut a line in half; the origin must come to rest on a whole
    // number of lines.
    EXPECT_EQ(view->origin.v % lineHeight(), 0);
}

}  // namespace
