// The field view over real fields on a real stack's card: the view the
// card view makes for a field, the pixels of every style with label, lines,
// dimming and the edit-mode frame (and a golden image of them all), the
// scroll bar coming and going
// with the style, one redraw for relayouts under a locked screen, the
// messages of edit sessions (open, keys, return, tab, enter, close) by
// script traces, autotab on the last line only, tabs in "allowtabs"
// fields, the number format's automatic point, locked fields with
// "hypertext", scrolling by the bar, and typed text surviving a save.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <cstdlib>

#include "graphics/drawing_port.h"
#include "platform/gfx/surface.h"
#include "parts/field_scroll_bar.h"
#include "parts/text_field.h"
#include "parts/text_field_view.h"
#include "resources/graphics_images.h"
#include "script/chunks.h"
#include "script/global_properties.h"
#include "script/native_variables.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "shell/card_fixture.h"
#include "shell/undo_manager.h"
#include "stackdb/contracts/class_ids.h"
#include "text/text_display.h"
#include "support/golden_image.h"

namespace {

using card_fixture::CardFixture;
using test_support::Counted;

// The application the views ask: the locked screen, the compatibility bits
// and the text arrows.
int g_lockScreen = 0;
// Treated as a mask: App_IsHC answers 1 as soon as one asked bit is set here. With 0, the value
// SetUp gives it, each such question is answered with 0.
uint32_t g_hcBits = 0;
ObjectHandle g_app = nullptr;
// The three App_ functions stand in for an application's methods. They read the globals at the
// moment of the call, so a test can lock or unlock the screen between two messages without
// touching the object.
intptr_t App_GetLockScreen(CommandHandler*) { return g_lockScreen; }
intptr_t App_IsHC(CommandHandler*, uint32_t bits) { return (g_hcBits & bits) != 0 ? 1 : 0; }
intptr_t App_TextArrows(CommandHandler*) { return 1; }
// Takes an extra reference for the caller on each call, so g_app keeps its own one until DropWorld
// releases it.
ObjectHandle AppSource() {
    Retain(g_app);
    return g_app;
}

// The card view's container: counts what it is asked to redraw.
int g_invalidations = 0;
// Counts the request and drops the rectangle and the object. Nothing is painted in reply, so a
// test has to call Draw itself to see new pixels.
intptr_t Box_Invalidate(ViewContainer*, const PortRect*, ObjectHandle) {
    ++g_invalidations;
    return 0;
}

// Rejected keys are heard through this counter. It adds up over a whole test, so a second beep is
// checked as 2, not 1.
int g_beeps = 0;
void CountBeep() { ++g_beeps; }
// Reports the mouse button as up, so code that asks whether a press is still going on gets its
// answer without a real mouse.
bool NotDown() { return false; }

// Builds the opening of a handler that appends its message name, an optional parameter and a comma
// to the global "trace". Tracing("keydown", "k") gives the lines: on keydown k, global trace, put
// "keydown" & " " & k & "," after trace. The end line is left to the caller, who can put a "pass"
// before it to let the field act on the message as well.
std::string Tracing(const std::string& message, const std::string& parameter = "") {
    std::string line = "on " + message + (parameter.empty() ? "" : " " + parameter) + "\r  global trace\r  put \"" +
                       message + "\" " + (parameter.empty() ? "" : "& \" \" & " + parameter + " ") +
                       "& \",\" after trace\r";
    return line;
}

// Fixture that adds to the card fixture's stack what field views need around them: graphics, text
// editing, an application object, a container for the card view and two text hooks. Tests make
// fields first, get their views through ViewOf, then draw, select and type. What is made here must
// be gone before the classes and the graphics are shut down, which fixes the order in TearDown.
class FieldViewTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        ASSERT_EQ(GraphicsInit(), 0);
        RegisterGraphicsResources();
        TextEditInit();
        fieldClass_ = _GTN_GETCLASSPTR(kClassIdField);
        // Skipping leaves SetUp here, before the application, the container and the hooks exist.
        // TearDown still runs after a skip and takes its short path by the same null test.
        if (fieldClass_ == nullptr) GTEST_SKIP() << "the field component is not registered yet";
        ASSERT_NE(TextFieldViewClass, nullptr);
        MethodBinding appOps[] = {Bind<&App_GetLockScreen>(SelectorOf("GetLockScreen")),
                                  Bind<&App_IsHC>(SelectorOf("IsHCCompatibility")),
                                  Bind<&App_TextArrows>(SelectorOf("GetTextArrows"))};
        // The 3 and the 0 are the sizes of the two method tables passed at the end: three entries
        // in appOps, none in the other. A method added to appOps needs the 3 raised with it.
        ClassRecord* appClass = _GTN_NEWCLASS2(ClassIdOf("tFAp"), CommandHandlerClass, kCommandHandlerClassDataSize, 3,
                                               0, sizeof(CommandHandler), 0, appOps, nullptr);
        ASSERT_NE(appClass, nullptr);
        g_app = NewObject<CommandHandler>(appClass);
        SetApplicationObjectSource(&AppSource);
        // This method goes in the second table, so the counts below are 0 and 1, the reverse of
        // the application class.
        MethodBinding boxOps[] = {Bind<&Box_Invalidate>(kSelInvalidateViewRect)};
        boxClass_ = _GTN_NEWCLASS2(ClassIdOf("tFBx"), ViewContainerClass, kCommandHandlerClassDataSize, 0, 1,
                                   sizeof(ViewContainer), 0, nullptr, boxOps);
        ASSERT_NE(boxClass_, nullptr);
        box_ = NewObject<ViewContainer>(boxClass_);
        // Both setters return the hook they replace. It is kept so that DropWorld can put it back
        // and later tests don't inherit these counters.
        previousBeep = SetTextBeepHook(&CountBeep);
        previousMouse = SetTextEditMouseStillDown(&NotDown);
        // These globals outlive the fixture object, so values left by an earlier test in the same
        // process have to be cleared.
        g_lockScreen = 0;
        g_hcBits = 0;
        g_invalidations = 0;
        g_beeps = 0;
        SetAlwaysSendFieldKeys(false);
    }
    // After a skip there is no application, container or saved hook, so DropWorld is left out and
    // just the parts started before the skip are shut down.
    void TearDown() override {
        if (fieldClass_ == nullptr) {
            TextEditTerm();
            CardFixture::TearDown();
            GraphicsTerm();
            return;
        }
        // Views, undo records and the application object go first, while text editing, the classes
        // and graphics still work.
        DropWorld();
        TextEditTerm();
        CardFixture::TearDown();
        GraphicsTerm();
    }
    // Everything the test made beside the stack: before the classes go.
    void DropWorld() {
        // The typed-text test calls this by itself and TearDown then runs it a second time. That
        // is why the pointers to the card view, the application and the container are set to null
        // once they are given up.
        DiscardCurrentUndo();
        if (cardView_ != nullptr) {
            // The order is deselect, deactivate, free: an open edit session is ended while its
            // view and the field behind it still exist.
            Send<SetSelectedObjectMethod>(cardView_, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr),
                                          uint8_t(0), uint8_t(1));
            Send<HandlerFlagMethod>(cardView_, kSelSetActive, uint8_t(0));
            FreeCardView(cardView_);
            cardView_ = nullptr;
        }
        if (CommandHandlerClass != nullptr) SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        FreeUndoRecords();
        SetTextBeepHook(previousBeep);
        SetTextEditMouseStillDown(previousMouse);
        SetAlwaysSendFieldKeys(false);
        // The source is cleared before g_app is released. The other way round, a question to the
        // application in between would make AppSource retain an object that may already be gone.
        SetApplicationObjectSource(nullptr);
        Release(g_app);
        g_app = nullptr;
        Release(box_);
        box_ = nullptr;
        ClearPendingError();
        DropSurface();
    }

    // Makes a card field and sets the style by message afterwards, the same way the style tests
    // change it later. A failed creation is recorded and null is returned, because a helper with a
    // return value can't use ASSERT; callers that go on to use the field can check it themselves.
    ObjectHandle NewField(PortRect rect, int16_t style, const std::string& name = "") {
        ObjectHandle field = NewPart(false, fieldClass_, rect, name);
        EXPECT_NE(field, nullptr);
        if (field != nullptr) Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(style));
        return field;
    }
    // Replaces the whole text: a null chunk list names no part of it, and the preposition is
    // "into". A result of 0 counts as success. The value is owned here and freed after the
    // message.
    static void Put(ObjectHandle field, const std::string& text) {
        ScriptValue value{};
        SetValueBytes(&value, text.data(), uint32_t(text.size()), false);
        EXPECT_EQ(Send<PartSetDataMethod>(field, kSelSetData, &value, static_cast<ChunkList*>(nullptr),
                                          uint16_t(IntoPrepositionId())),
                  0);
        FreeValue(&value);
    }
    // Reads the whole text by the same message interface scripts use, not from the view's edit
    // record. A result that isn't text, or has no handle, comes back as an empty string, so the
    // two cases look alike to a test.
    static std::string Text(ObjectHandle field) {
        ScriptValue value{};
        SetValueEmpty(&value, false);
        Send<PartGetDataMethod>(field, kSelGetData, &value, static_cast<ChunkList*>(nullptr));
        std::string out;
        // The length is taken from the handle, so returns and tabs inside the text are kept as
        // they are.
        if (value.kind == kValueText && value.payload.text.handle != nullptr)
            out.assign(static_cast<const char*>(HandleData(value.payload.text.handle)),
                       GetHandleSize(value.payload.text.handle));
        FreeValue(&value);
        return out;
    }
    static void SetFlag(ObjectHandle field, Selector setter, bool on) { SetFieldFlag(field, setter, on); }
    // The bytes are copied into a handle that this helper owns and frees itself after the message.
    // Lines in the text must end in "\r", as Tracing writes them.
    static void SetScript(ObjectHandle object, const std::string& text) {
        Handle h = AllocHandle(uint32_t(text.size()));
        std::memcpy(HandleData(h), text.data(), text.size());
        Send<SetScriptMethod>(object, kSelSetScript, h);
        FreeHandle(h);
    }
    // Returns what the handlers have written since the last call and empties the variable, so each
    // check sees the messages of one step. Reading twice in a row gives "" the second time.
    static std::string Trace() {
        Handle text = GetVariableHandle(Counted("trace"), true);
        std::string out;
        if (text != nullptr) {
            out.assign(static_cast<const char*>(HandleData(text)), GetHandleSize(text));
            FreeHandle(text);
        }
        // The variable is declared global before it is emptied, so that the handlers, which
        // declare it too, append to this same one.
        RunCommandText("global trace");
        RunCommandText("put empty into trace");
        // A variable holding its own name counts as one that was never written to, so a trace
        // without messages reads as "" in that case too.
        return out == "trace" ? std::string() : out;
    }

    // The card view in its container, active, and the view of the card's n-th part.
    TextFieldView* ViewOf(int n) {
        // The card view is made on the first call and kept for the rest of the test. Its parent is
        // set before it is made active, so that redraw requests have the counting container to go
        // to.
        if (cardView_ == nullptr) {
            cardView_ = NewCardView();
            cardView_->view.parent = box_;
            Send<HandlerFlagMethod>(cardView_, kSelSetActive, uint8_t(1));
        }
        // The false asks for card parts, so background parts aren't counted: with eight of each on
        // the card, index 0 is still the first field. The index runs from 0 in order of creation.
        ObjectHandle view = PartViewAt(cardView_, n, false);
        Release(view);   // the card view's list keeps it
        // A view of another kind gives null, which tests catch with ASSERT_NE before using the
        // pointer.
        return IsTextFieldView(view) ? AsTextFieldView(view) : nullptr;
    }
    void Draw(int width = 160, int height = 120) {
        // Each call starts on a new surface, so pixels of an earlier drawing can't satisfy a later
        // check. Laying out is part of drawing, which is why tests draw before they read
        // rectangles.
        MakeSurface(width, height);
        // PortRect is written top, left, bottom, right, so the height comes before the width here,
        // the reverse of the parameters.
        const PortRect all{0, 0, int16_t(height), int16_t(width)};
        Send<CardViewDrawMethod>(cardView_, kSelDraw, &all);
    }
    void Select(TextFieldView* view) {
        Send<SetSelectedObjectMethod>(cardView_, kSelSetSelectedObject, static_cast<ObjectHandle>(view), uint8_t(0),
                                      uint8_t(0));
    }
    // Sends one key message per character straight to the view, with no modifiers. The view need
    // not be selected, which the locked-field test makes use of.
    static void Type(TextFieldView* view, const std::string& keys) {
        for (char c : keys) Send<KeyMethod>(view, kSelKeyPressed, uint8_t(c), uint16_t(0), uint8_t(c));
    }
    // Keys that edit or move go by their own selector, not by the one Type uses. Besides the named
    // codes, tests pass 3 for enter, 8 for backspace and 9 for tab.
    static void Special(TextFieldView* view, uint8_t code, uint16_t modifiers = 0) {
        Send<KeyMethod>(view, kSelSpecialKey, code, modifiers, code);
    }
    // The edit record is asked for with both the field and the view. It is what holds the caret,
    // the text rectangle and the attributes that tests compare.
    static TextEditRecord* RecordOf(TextFieldView* view) { return FieldGetHTE(view->component.view.model, view); }
    bool Dark(int x, int y) const { return Pixel(x, y) != kWhite && Pixel(x, y) != kMarker; }
    // Counts exactly black pixels; greys are left out, so a lighter drawing lowers the number. The
    // right and bottom edges are excluded, and an empty rectangle gives 0.
    int DarkIn(PortRect r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += Pixel(x, y) == kBlack ? 1 : 0;
        return n;
    }

    // Also tells TearDown how far SetUp came: null means it stopped at the skip.
    ClassRecord* fieldClass_ = nullptr;
    ClassRecord* boxClass_ = nullptr;
    // Owned by the fixture and released in DropWorld after the card view that has it as parent.
    ViewContainer* box_ = nullptr;
    // Null until the first ViewOf, so a test that sends messages to it must ask for a view first.
    CardView* cardView_ = nullptr;
    TextBeepHook previousBeep = nullptr;
    MouseStillDownQuery previousMouse = nullptr;
};

// The field is 50 high and 100 wide. Taking the one-pixel frame off each side turns {10, 10, 60,
// 110} into {11, 11, 59, 109}, the rectangle expected for the text.
TEST_F(FieldViewTest, TheCardViewShowsAFieldThroughAFieldView) {
    NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle);
    TextFieldView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ClassOf(view), TextFieldViewClass);
    EXPECT_EQ(view->status, kFieldViewInitialStatus);
    Draw();
    // Laid out on its first draw: inset by one for the frame.
    TextEditRecord* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(EqualPortRects(record->view, PortRect{11, 11, 59, 109}));
    EXPECT_EQ(FieldTextRect(view).top, 11);
}

// The field's info record announces its new attributes to the view under
// the selector the program's current attributes use: the view takes them as
// what they are and sets the whole plain text in them.
TEST_F(FieldViewTest, APlainFieldsNewTextAttributesReachItsViewWhole) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 150}, 1);
    Put(field, "one two");
    TextFieldView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    // The record is fetched once and read again after the changes, so the test also relies on the
    // attributes being set in this same record rather than in a new one.
    TextEditRecord* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    // Kept to show that changing the size and the style leaves the font alone.
    const int16_t font = record->font;
    Send<intptr_t(int16_t)>(field, kSelSetTextSize, int16_t(18));
    Send<intptr_t(int16_t)>(field, kSelSetTextStyle, int16_t(1));
    EXPECT_EQ(record->size, 18);
    EXPECT_EQ(record->face, 1);
    EXPECT_EQ(record->font, font);
    EXPECT_EQ(Send<intptr_t()>(field, SelectorOf("GetTextSize")), 18);
    EXPECT_EQ(Send<intptr_t()>(field, SelectorOf("GetTextStyle")), 1);
}

// The black parts behind the fields tell "painted white" from "not painted", which a white card
// could not.
TEST_F(FieldViewTest, EveryStyleDrawsItsFrame) {
    struct Case {
        int16_t style;
        bool erased;      // the inside is white over the black background part
        bool framed;      // the top-left corner is drawn over the background's black
        bool bar;
    };
    const Case cases[] = {
        {kFieldStyleTransparent, false, false, false}, {kFieldStyleOpaque, true, false, false},
        {kFieldStyleRectangle, true, true, false},     {kFieldStyleShadow, true, true, false},
        {kFieldStyleScrolling, true, true, true},      {kFieldStyleSunk, false, true, false},
        {kFieldStyleGray, true, true, false},          {kFieldStyleGrayScrolling, true, true, true},
    };
    // Two rows of four fields, each over a black background part larger than it.
    auto place = [](int i) {
        // For i = 5 the column is 1 and the row is 1, so left is 130, top is 120 and the field is
        // {120, 130, 180, 230}.
        const int16_t left = int16_t(10 + (i % 4) * 120), top = int16_t(10 + (i / 4) * 110);
        return PortRect{top, left, int16_t(top + 60), int16_t(left + 100)};
    };
    for (int i = 0; i < 8; ++i) {
        PortRect under = place(i);
        // A negative inset grows the rectangle by 5 on each side. The parts are then 110 wide at a
        // step of 120, so neighbours stay 10 pixels apart.
        InsetPortRect(&under, -5, -5);
        NewPart(true, card_fixture::g_solidPartClass, under);
        NewField(place(i), cases[i].style);
    }
    for (int i = 0; i < 8; ++i) ASSERT_NE(ViewOf(i), nullptr) << i;
    Draw(500, 240);
    for (int i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.style);
        const PortRect r = place(i);
        TextFieldView* view = ViewOf(i);
        // The two checks together leave no room for grey: the point is exactly white where the
        // style erases and exactly black where it doesn't. The fields have no text, so nothing
        // else can darken it.
        EXPECT_EQ(Pixel(r.left + 40, r.top + 30) == kWhite, c.erased) << "inside";
        EXPECT_EQ(Pixel(r.left + 40, r.top + 30) == kBlack, !c.erased) << "inside shows the background";
        if (c.style == kFieldStyleOpaque) {
            EXPECT_EQ(Pixel(r.left, r.top), kWhite) << "no frame";
        }
        // The sunk style is framed but leaves the black background in place, so its corner says
        // nothing here; its lighter edge is checked separately below.
        if (c.framed && c.erased) {
            EXPECT_NE(Pixel(r.left, r.top), kWhite) << "the frame's corner";
        }
        if (c.style == kFieldStyleSunk) {
            EXPECT_NE(Pixel(r.left + 1, r.top), kBlack) << "the bevel's lighter edge";
        }
        // For the first row's shadow field, with its right edge at 470, column 469 is the shadow,
        // 468 the frame and 467 the white inside.
        if (c.style == kFieldStyleShadow) {
            EXPECT_EQ(Pixel(r.right - 1, r.top + 30), kBlack) << "the shadow's right side";
            EXPECT_EQ(Pixel(r.right - 2, r.top + 30), kBlack) << "the frame's right side";
            EXPECT_EQ(Pixel(r.right - 3, r.top + 30), kWhite);
        }
        if (c.style == kFieldStyleRectangle) {
            EXPECT_EQ(Pixel(r.right - 1, r.top + 30), kBlack);
        }
        if (c.bar) {
            ASSERT_NE(view->scrollBar, nullptr);
            // The bar is a view of its own. Its rectangle is in the same coordinates as the
            // field's, so it can be used for pixels directly.
            const PortRect bar = AsView(view->scrollBar)->rectangle;
            EXPECT_EQ(bar.right - bar.left, kBarWidth);
            // The grey scrolling style keeps one pixel for its frame to the right of the bar; in
            // the plain one the bar reaches the field's edge.
            EXPECT_EQ(bar.right, c.style == kFieldStyleGrayScrolling ? r.right - 1 : r.right);
            // An empty field cannot scroll: the arrows are dotted.
            EXPECT_EQ(Pixel(bar.left + 8, bar.top + 2), kBlack) << "the up arrow's tip";
            EXPECT_EQ(Pixel(bar.left + 8, bar.bottom - 3), kBlack) << "the down arrow's tip";
            EXPECT_EQ(Pixel(bar.left + 5, bar.top + 4), kBlack) << "the up arrow's left stroke";
            EXPECT_EQ(Pixel(bar.left + 4, bar.top + 5), kWhite) << "dotted";
        } else {
            EXPECT_EQ(view->scrollBar, nullptr);
        }
    }
}

// Rows: text; label with lines; disabled; in edit mode; a column per style,
// the scrolling ones with enough lines for their bar's thumb. Regenerated with
//   LUMBRA_UPDATE_GOLDEN=1 build/test/tests/parts/parts_text_field_view_test
TEST_F(FieldViewTest, EveryStyleMatchesItsGoldenImage) {
    // Each of the 32 fields is 100 by 60 in a cell of 110 by 70, five pixels from the cell's left
    // and top, which makes an image of 880 by 280.
    constexpr int kCellWidth = 110, kCellHeight = 70;
    const int width = 8 * kCellWidth, height = 4 * kCellHeight;
    // Runs on over all rows, so a field's name and its view index are both row * 8 + style: style
    // 3 in row 2 is "F19".
    int n = 0;
    for (int row = 0; row < 4; ++row)
        for (int16_t style = 0; style < 8; ++style) {
            const int16_t top = int16_t(row * kCellHeight + 5), left = int16_t(style * kCellWidth + 5);
            ObjectHandle field = NewField(PortRect{top, left, int16_t(top + 60), int16_t(left + 100)}, style,
                                          "F" + std::to_string(n++));
            ASSERT_NE(field, nullptr);
            // Six lines are more than a scrolling field of this height shows; the other styles get
            // one long line to show the wrapping.
            Put(field, IsScrollingFieldStyle(style) ? "one\rtwo\rthree\rfour\rfive\rsix" : "Field text wraps here");
            if (row == 1) {
                SetFlag(field, kSelSetShowName, true);
                SetFlag(field, kSelSetShowLines, true);
            }
            if (row == 2) Send<SetEnableMethod>(field, kSelSetEnable, uint8_t(0));
        }
    for (int i = 0; i < n; ++i) ASSERT_NE(ViewOf(i), nullptr);
    // The edit-mode row: drawn with a tool chosen, over the others drawn in browse mode.
    Draw(width, height);
    // The mode is changed after the full drawing, so the first three rows already hold their
    // browse-mode pixels.
    Send<ChangedEditModeMethod>(cardView_, kSelChangedEditMode, kSelSetEditTool, intptr_t(2));
    // Starts at y = 210. Drawing goes directly to the card view because Draw would begin a new
    // surface and lose the three rows above.
    const PortRect lastRow{int16_t(3 * kCellHeight), 0, int16_t(height), int16_t(width)};
    Send<CardViewDrawMethod>(cardView_, kSelDraw, &lastRow);
    // Tool 0 goes back to browse mode. The surface isn't drawn again after this, so the comparison
    // still sees the edit-mode row.
    Send<ChangedEditModeMethod>(cardView_, kSelChangedEditMode, kSelSetEditTool, intptr_t(0));

    test_support::ExpectMatchesGolden(*gfx::DCSurface(dc_), "parts/field_styles.png", width, height);
}

TEST_F(FieldViewTest, TextLabelLinesAndDimmingArePainted) {
    ObjectHandle field = NewField(PortRect{10, 10, 90, 150}, kFieldStyleRectangle, "Label");
    // Two short lines leave the right part of each line empty, where the dotted lines can be
    // counted without letters in between.
    Put(field, "Hello\rWorld");
    TextFieldView* view = ViewOf(0);
    Draw();
    TextEditRecord* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    EXPECT_GT(DarkIn(PortRect{record->view.top, int16_t(record->view.left + 1), int16_t(record->view.top + 14),
                              int16_t(record->view.left + 40)}),
              10)
        << "the first line's text";
    // The label takes the top line; the text starts below it.
    SetFlag(field, kSelSetShowName, true);
    Draw();
    EXPECT_FALSE(EmptyPortRect(view->labelRect));
    EXPECT_EQ(view->labelRect.top, 10);
    // Read as "not above the label's bottom edge": the text may start on the very row where the
    // label ends.
    EXPECT_GT(record->view.top, view->labelRect.bottom - 1);
    EXPECT_GT(DarkIn(view->labelRect), 10) << "the label's text";
    // Lines: a dotted row under each line of text.
    SetFlag(field, kSelSetShowName, false);
    SetFlag(field, kSelSetShowLines, true);
    Draw();
    // One row below the baseline of the first line: the top of the text, plus the line's ascent,
    // plus 1.
    const int16_t y = int16_t(record->destination.top + TextEditGetLineAscent(record, 0) + 1);
    int dots = 0;
    for (int x = record->view.left + 60; x < record->view.left + 100; ++x) dots += Pixel(x, y) == kBlack ? 1 : 0;
    EXPECT_GE(dots, 10);
    EXPECT_LE(dots, 30) << "dotted, not solid";
    // Dimmed when disabled: the text loses about half its black.
    SetFlag(field, kSelSetShowLines, false);
    Draw();
    // Taken after the label is off again, so it follows the text back to the top of the field.
    // Both counts use this one rectangle, which makes them comparable.
    const PortRect firstLine{record->view.top, record->view.left, int16_t(record->view.top + 14),
                             int16_t(record->view.left + 40)};
    const int enabled = DarkIn(firstLine);
    Send<SetEnableMethod>(field, kSelSetEnable, uint8_t(0));
    Draw();
    const int dimmed = DarkIn(firstLine);
    // The limits are relative to the enabled count, so they hold for different glyphs. With 80
    // black pixels enabled, the dimmed count must lie between 21 and 59: clearly fewer, but not
    // gone.
    EXPECT_LT(dimmed, enabled * 3 / 4);
    EXPECT_GT(dimmed, enabled / 4);
}

TEST_F(FieldViewTest, InEditModeTransparentFieldsGetAGrayFrame) {
    NewField(PortRect{10, 10, 60, 110}, kFieldStyleTransparent);
    ViewOf(0);
    Draw();
    // The point lies on the field's left edge, halfway down, where a frame would run. In browse
    // mode the transparent style leaves it white.
    EXPECT_EQ(Pixel(10, 30), kWhite);
    Send<ChangedEditModeMethod>(cardView_, kSelChangedEditMode, kSelSetEditTool, intptr_t(2));
    Draw();
    EXPECT_NE(Pixel(10, 30), kWhite);
}

TEST_F(FieldViewTest, TheScrollingStyleCreatesTheBarAndOpaqueRemovesIt) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle);
    TextFieldView* view = ViewOf(0);
    Draw();
    EXPECT_EQ(view->scrollBar, nullptr);
    // The screen isn't locked, so the layout is done inside the style message; the checks below
    // need no Draw in between.
    Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(kFieldStyleScrolling));
    ASSERT_NE(view->scrollBar, nullptr);
    const PortRect bar = AsView(view->scrollBar)->rectangle;
    // The bar takes the 16 columns at the right, 94 to 110, over the full height. The text then
    // ends at 110 - 1 - 15 = 94, where the bar begins.
    EXPECT_TRUE(EqualPortRects(bar, PortRect{10, 94, 60, 110}));
    EXPECT_EQ(RecordOf(view)->view.right, 110 - 1 - 15);
    Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(kFieldStyleOpaque));
    EXPECT_EQ(view->scrollBar, nullptr);
}

TEST_F(FieldViewTest, UnderALockedScreenARelayoutRedrawsOnceAtUnlock) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle);
    TextFieldView* view = ViewOf(0);
    Draw();
    // Making the view and drawing it may have asked for redraws already, so the count starts
    // afresh here.
    g_invalidations = 0;
    g_lockScreen = 1;
    // Each of the three changes calls for a new layout, and the first and the last also want a
    // bar. The screen stays locked throughout, so the first posts the redraw and the others find
    // it posted.
    Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(kFieldStyleScrolling));
    Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(kFieldStyleShadow));
    Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(kFieldStyleScrolling));
    EXPECT_EQ(g_invalidations, 1) << "one full redraw asked while locked";
    EXPECT_EQ(view->redrawPosted, 1);
    EXPECT_EQ(view->scrollBar, nullptr) << "the layout waits";
    // The field remembers that changes are waiting; the value is tested just for being non-zero.
    EXPECT_NE(Send<FieldGetPendingMethod>(field, kSelGetPendingChanges), 0);
    // Unlocking is no more than this variable: the view isn't told. The drawing below is what
    // finds the waiting changes, lays out for the last style and clears both marks.
    g_lockScreen = 0;
    Draw();
    EXPECT_EQ(view->redrawPosted, 0);
    EXPECT_NE(view->scrollBar, nullptr);
    EXPECT_EQ(Send<FieldGetPendingMethod>(field, kSelGetPendingChanges), 0);
}

TEST_F(FieldViewTest, AnEditSessionSendsItsMessages) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "a");
    NewField(PortRect{70, 10, 100, 110}, kFieldStyleRectangle, "b");
    // The open, close and exit handlers end without passing. The key handlers pass the message on,
    // so the field still does its own work after the trace; without "pass" the typed text would
    // not arrive.
    SetScript(field, Tracing("openfield") + "end openfield\r" + Tracing("closefield") + "end closefield\r" +
                         Tracing("exitfield") + "end exitfield\r" + Tracing("returninfield") +
                         "  pass returninfield\rend returninfield\r" + Tracing("enterinfield") +
                         "  pass enterinfield\rend enterinfield\r" + Tracing("tabkey") + "  pass tabkey\rend tabkey\r" +
                         Tracing("keypressed", "k") + "  pass keypressed\rend keypressed\r" +
                         Tracing("keydown", "k") + "  pass keydown\rend keydown\r");
    TextFieldView* view = ViewOf(0);
    TextFieldView* other = ViewOf(1);
    Draw();
    // Selecting the view opens the field for editing, which is what sends openfield.
    Select(view);
    EXPECT_EQ(Trace(), "openfield,");
    Type(view, "ab");
    EXPECT_EQ(Text(field), "ab");
    EXPECT_EQ(Trace(), "") << "no key messages without withkeypressed";
    SetFlag(field, kSelSetWithKeyPressed, true);
    Type(view, "c");
    EXPECT_EQ(Trace(), "keypressed c,");
    // With this global setting on, the same kind of key is announced as keydown, and keypressed is
    // not sent although the field's flag is still set.
    SetAlwaysSendFieldKeys(true);
    Type(view, "d");
    EXPECT_EQ(Trace(), "keydown d,");
    SetAlwaysSendFieldKeys(false);
    SetFlag(field, kSelSetWithKeyPressed, false);
    // The handler passes, so the return is also inserted and the text becomes "abcd\r".
    Special(view, kKeyReturn);
    EXPECT_EQ(Trace(), "returninfield,");
    EXPECT_EQ(Text(field), "abcd\r");
    // The tab is announced first, then the field is left. Its text was changed in this session, so
    // the message is closefield. The second field has no script, so opening it adds nothing to the
    // trace.
    Special(view, 9);
    EXPECT_EQ(Trace(), "tabkey,closefield,");
    EXPECT_EQ(cardView_->selectedView, static_cast<ObjectHandle>(other));
    // Back without typing: exitfield on leaving.
    Select(view);
    EXPECT_EQ(Trace(), "openfield,");
    // Enter closes the field without choosing another, so no view is selected afterwards. Nothing
    // was typed since it was reopened, hence exitfield instead of closefield.
    Special(view, 3);
    EXPECT_EQ(Trace(), "enterinfield,exitfield,");
    EXPECT_EQ(cardView_->selectedView, nullptr);
}

TEST_F(FieldViewTest, AutotabMovesOnOnlyFromTheLastLine) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "a");
    NewField(PortRect{70, 10, 100, 110}, kFieldStyleRectangle, "b");
    SetFlag(field, kSelSetAutoTab, true);
    Put(field, "one\rtwo");
    TextFieldView* view = ViewOf(0);
    TextFieldView* other = ViewOf(1);
    Draw();
    Select(view);
    // The caret goes after the "o" of the first of two lines, so the return splits that line and
    // the field stays selected.
    Send<FieldViewSelectionMethod>(view, kSelSetSelection, int32_t(1), int32_t(1));
    Special(view, kKeyReturn);
    EXPECT_EQ(Text(field), "o\rne\rtwo") << "not on the last line: a new line";
    EXPECT_EQ(cardView_->selectedView, static_cast<ObjectHandle>(view));
    // The text has 8 characters by now, so 9 is past its end; the view still takes the caret as
    // being on the last line. There the return leaves the text alone and selects the next field.
    Send<FieldViewSelectionMethod>(view, kSelSetSelection, int32_t(9), int32_t(9));
    Special(view, kKeyReturn);
    EXPECT_EQ(Text(field), "o\rne\rtwo");
    EXPECT_EQ(cardView_->selectedView, static_cast<ObjectHandle>(other));
}

TEST_F(FieldViewTest, TabInsertsATabWhereTabsAreAllowed) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "a");
    // Without this flag the same key would leave the field, as the edit session test shows.
    SetFlag(field, kSelSetAllowTabs, true);
    TextFieldView* view = ViewOf(0);
    Draw();
    Select(view);
    Type(view, "x");
    Special(view, 9);
    EXPECT_EQ(Text(field), "x\t");
    EXPECT_EQ(cardView_->selectedView, static_cast<ObjectHandle>(view));
}

TEST_F(FieldViewTest, ATwoPlusTwoDigitNumberFieldTypesItsPoint) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "n");
    // The format is passed as a counted string, and a result of 0 would mean it was not accepted.
    ASSERT_NE(Send<FieldSetFormatTextMethod>(field, kSelSetFormatText, Counted("##.##").bytes), 0);
    TextFieldView* view = ViewOf(0);
    Draw();
    // Set once the format has reached the view; without it the keys below would be inserted
    // unfiltered.
    ASSERT_EQ(view->hasFormat, 1);
    Select(view);
    // "1" and "2" fill the two places before the point. The "3" has no room there, so the point is
    // put in ahead of it and the text is "12.3".
    Type(view, "123");
    EXPECT_EQ(Text(field), "12.3");
    Type(view, "4");
    EXPECT_EQ(Text(field), "12.34");
    Type(view, "5");
    EXPECT_EQ(Text(field), "12.34") << "no room for a third decimal";
    EXPECT_EQ(g_beeps, 1);
    // A letter fits no digit place and beeps as well, which brings the running count to 2.
    Type(view, "x");
    EXPECT_EQ(g_beeps, 2);
}

TEST_F(FieldViewTest, ALockedFieldKeepsItsTextAndSendsHypertext) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 150}, kFieldStyleRectangle, "h");
    Put(field, "see here now");
    SetFlag(field, kSelSetLockText, true);
    // Neither handler passes its message. The parameter w receives the text that was clicked, so
    // it shows up in the trace.
    SetScript(field, Tracing("hypertext", "w") + "end hypertext\r" + Tracing("mousedoubleclick") +
                         "end mousedoubleclick\r");
    TextFieldView* view = ViewOf(0);
    Draw();
    // Sent to the view without selecting it first; a locked field must not take the keys.
    Type(view, "zz");
    EXPECT_EQ(Text(field), "see here now");
    TextEditRecord* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    // In "see here now" the word "here" covers the offsets 4 to 7, so 5 is the place between its
    // "h" and its "e". Three pixels further right is still inside the word.
    const PortPoint onHere = TextEditOffsetToPoint(5, record);
    const PortPoint inside{int16_t(record->view.top + 4), int16_t(onHere.h + 3)};
    // The low half carries the Alt key and the upper half a 2, for the double click. The trace
    // shows both effects in order: the double-click message first, then hypertext with the whole
    // word.
    Send<MouseMethod>(view, kSelMouseDown, inside, uint32_t(kModAlt) | 2u << 16);
    EXPECT_EQ(Trace(), "mousedoubleclick,hypertext here,");
}

TEST_F(FieldViewTest, TheBarScrollsTheFieldAndAValueBeyondTheMaximumClamps) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleScrolling, "s");
    std::string lines;
    // Twenty lines in a field 50 pixels high leave most of them out of sight, so the bar gets a
    // maximum above 0.
    for (int i = 0; i < 20; ++i) lines += "line " + std::to_string(i) + "\r";
    Put(field, lines);
    TextFieldView* view = ViewOf(0);
    Draw();
    ASSERT_NE(view->scrollBar, nullptr);
    ScrollBarView* bar = AsScrollBarView(view->scrollBar);
    EXPECT_GT(bar->maximum, 0);
    EXPECT_EQ(view->lineTotal, bar->maximum);
    const PortRect r = bar->view.rectangle;
    // The point is 4 pixels above the bar's bottom and in the middle of its width, on the down
    // arrow. The press goes to the field view, not to the bar, so the view has to pass it on; the
    // release ends it.
    Send<BarMouseMethod>(view, kSelMouseDown, PortPoint{int16_t(r.bottom - 4), int16_t(r.left + 8)}, 1u << 16);
    Send<BarMouseMethod>(view, kSelMouseUp, PortPoint{int16_t(r.bottom - 4), int16_t(r.left + 8)}, 1u << 16);
    // One click moves by one line, and the view, the bar and the field itself must agree on the
    // number.
    EXPECT_EQ(view->lineScroll, 1);
    EXPECT_EQ(bar->value, 1);
    EXPECT_EQ(Send<FieldGetNumberMethod>(field, kSelGetLineScroll), 1);
    EXPECT_GT(view->pixelScroll, 0);
    // Minimum, maximum and the wanted value, 50 beyond the maximum. It is sent to the bar, and the
    // field view must follow it only as far as the last allowed line.
    ScrollValues beyond{0, bar->maximum, int16_t(bar->maximum + 50)};
    Send<SetScrollValuesMethod>(view->scrollBar, kSelSetScrollValues, &beyond);
    EXPECT_EQ(view->lineScroll, bar->maximum);
}

TEST_F(FieldViewTest, ArrowKeysSendTheirMessagesToTheFieldBeforeMovingTheCaret) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "a");
    Put(field, "abc");
    // The handlers for arrowkey and specialkey pass, the one for extarrowkey doesn't. That
    // difference is what separates a moving caret from one that stays.
    SetScript(field, Tracing("arrowkey", "d") + "  pass arrowkey\rend arrowkey\r" + Tracing("extarrowkey", "d") +
                         "end extarrowkey\r" + Tracing("specialkey", "k") + "  pass specialkey\rend specialkey\r");
    TextFieldView* view = ViewOf(0);
    Draw();
    Select(view);
    Send<FieldViewSelectionMethod>(view, kSelSetSelection, int32_t(1), int32_t(1));
    Special(view, kKeyRight);
    EXPECT_EQ(Trace(), "arrowkey right,");
    EXPECT_EQ(RecordOf(view)->selectionStart, 2) << "passed on: the caret moves";
    Special(view, kKeyHome);
    EXPECT_EQ(Trace(), "extarrowkey homekey,");
    EXPECT_EQ(RecordOf(view)->selectionStart, 2) << "handled: the caret stays";
    // Backspace with "withkeypressed": a specialkey message, then the edit.
    SetFlag(field, kSelSetWithKeyPressed, true);
    // Deletes the character before the caret. The caret is still at 2, since the home key was kept
    // from acting, so it is the "b" that goes.
    Special(view, 8);
    EXPECT_EQ(Text(field), "ac");
    // Looks for the message name anywhere in the trace, so the parameter it came with is not fixed
    // by this test.
    EXPECT_NE(Trace().find("specialkey"), std::string::npos);
}

TEST_F(FieldViewTest, FoundTextIsTheSecondaryHighlightAndLeavesTheFieldUnmodified) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "a");
    Put(field, "find me here");
    TextFieldView* view = ViewOf(0);
    Draw();
    // Offsets 5 to 7 cover "me", the end being one past the last character. They go to the
    // highlight fields of the record, apart from its ordinary selection.
    Send<FieldViewSelectionMethod>(view, kSelSetFoundSelection, int32_t(5), int32_t(7));
    TextEditRecord* record = RecordOf(view);
    EXPECT_EQ(record->hiliteStart, 5);
    EXPECT_EQ(record->hiliteEnd, 7);
    EXPECT_EQ(view->foundText, 1);
    EXPECT_EQ(Send<ChangedSelectedMethod>(view, kSelCheckDataModified, uint8_t(1)), 0);
    // A key is not taken while found text shows.
    EXPECT_EQ(Send<KeyMethod>(view, kSelKeyPressed, uint8_t('x'), uint16_t(0), uint8_t('x')), 0);
    EXPECT_EQ(Text(field), "find me here");
    // A plain selection clears the found state.
    Send<FieldViewSelectionMethod>(view, kSelSetSelection, int32_t(0), int32_t(0));
    EXPECT_EQ(view->foundText, 0);
}

TEST_F(FieldViewTest, TheVariantsGetTheirOwnViews) {
    // Both classes are looked up by their ids, and a null here fails the test rather than skipping
    // it.
    ClassRecord* db = _GTN_GETCLASSPTR(kClassIdDBField);
    ClassRecord* wp = _GTN_GETCLASSPTR(kClassIdWPField);
    ASSERT_NE(db, nullptr);
    ASSERT_NE(wp, nullptr);
    NewPart(false, db, PortRect{10, 10, 28, 150}, "db");
    NewPart(false, wp, PortRect{40, 10, 90, 150}, "wp");
    TextFieldView* dbView = ViewOf(0);
    TextFieldView* wpView = ViewOf(1);
    ASSERT_NE(dbView, nullptr);
    ASSERT_NE(wpView, nullptr);
    EXPECT_EQ(ClassOf(dbView), DBFieldViewClass);
    EXPECT_EQ(ClassOf(wpView), WPFieldViewClass);
    // The database variant has both horizontal bits cleared, whereas the word-processing one
    // starts with the same status as a plain field.
    EXPECT_EQ(dbView->status & (kStatusHorizontal | kStatusNoHorizontalSelView), 0);
    EXPECT_EQ(dbView->hasFormat, 1) << "every key goes through the filter";
    EXPECT_EQ(wpView->status, kFieldViewInitialStatus);
    Draw();
    // Checked after the drawing; the word-processing view must work on a styled record.
    EXPECT_TRUE(IsStyledRecord(RecordOf(wpView)));
}

TEST_F(FieldViewTest, TypedTextSurvivesSavingAndReopening) {
    ObjectHandle field = NewField(PortRect{10, 10, 60, 110}, kFieldStyleRectangle, "keep");
    TextFieldView* view = ViewOf(0);
    Draw();
    Select(view);
    Type(view, "kept");
    // Selecting nothing ends the edit session, so the field is closed before the stack is saved.
    Send<SetSelectedObjectMethod>(cardView_, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0),
                                  uint8_t(0));
    EXPECT_EQ(Text(field), "kept");
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    // Views, the application and the container are objects of classes that RestartClasses is about
    // to replace, so they must be gone before it.
    DropWorld();
    RestartClasses();
    Stack* again = OpenStack("CARDS.STA");
    ASSERT_NE(again, nullptr);
    Card* card = FirstCard(again);
    ASSERT_NE(card, nullptr);
    // Index 0 is the first field of the reopened card. It is read directly, with no card view or
    // application set up again, so the text can have come from nowhere but the saved stack.
    ObjectHandle reread = Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card, nullptr, 0)));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(Text(reread), "kept");
}

}  // namespace
