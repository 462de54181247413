// The card view's input over a real stack, traced by scripts: browse clicks
// to the part's view or as the card's messages, no mouseup outside; idle
// passes alternating mousewithin and idle, mouseenter and mouseleave; with a
// tool, moves and resizes with the 8-pixel minimum, the Shift constraint
// and their undo; Tab by mode; arrow and Ctrl keys; the zones and cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_fixture.h"
#include "script/message_path.h"
#include "script/native_variables.h"
#include "script/object_path.h"
#include "script/script_runtime.h"
#include "shell/application.h"
#include "shell/card_view_input.h"
#include "shell/card_view_operations.h"
#include "shell/undo_manager.h"

namespace {

using card_fixture::CardFixture;
using test_support::Counted;

// A part view class that records the presses it gets.
std::vector<std::string> g_presses;
// The bound methods are plain functions with no test context, so the classes and what they record
// live in globals; SetUp makes the classes anew and clears the records for each test.
ClassRecord* g_tracedViewClass = nullptr;
ClassRecord* g_tracedPartClass = nullptr;
// Records the press and passes nothing on, so a click on a traced part leaves the script trace
// empty and shows only in g_presses.
intptr_t Traced_MouseDown(ComponentView*, PortPoint, uint32_t) {
    g_presses.push_back("down");
    return 0;
}
intptr_t Traced_MouseUp(ComponentView*, PortPoint, uint32_t) {
    g_presses.push_back("up");
    return 0;
}
intptr_t Traced_AcceptTab(ComponentView*) { return 1; }
// Reads g_tracedViewClass, so the view class has to exist before this runs.
intptr_t TracedPart_InitClass(ClassRecord* cls) {
    // The name is a length-prefixed string: \x06 counts the six letters of "traced". Change both
    // together, and note that a name starting with a hex digit such as "a" would be swallowed by
    // the escape.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x06traced"), nullptr, nullptr, nullptr);
    ComponentClassDataOf(cls)->viewClass = g_tracedViewClass;
    return 0;
}

// The window standing in for the card view's container: where the mouse is.
PortPoint g_mouse{0, 0};
// Returned by the box next to the point. Clearing it makes the mouse count as gone although
// g_mouse still lies inside a part.
bool g_mouseOver = true;
ClassRecord* g_boxClass = nullptr;
// Gives two answers: the point through the pointer, and whether the mouse is over the container as
// the result.
intptr_t Box_GetMouseLoc(ViewContainer*, PortPoint* point) {
    *point = g_mouse;
    return g_mouseOver ? 1 : 0;
}
// Large enough to hold each point the idle test uses, so only the part rectangles and g_mouseOver
// decide what the mouse is over.
intptr_t Box_GetVisibleRect(ViewContainer*, PortRect* rect) {
    *rect = PortRect{0, 0, 1000, 1000};
    return 0;
}

// The two functions below write here instead of changing cards, so the keys test can compare the
// calls and their order as one list.
std::vector<std::string> g_navigation;
bool GoRelative(CardView*, int16_t position, int16_t) {
    g_navigation.push_back("relative " + std::to_string(position));
    return true;
}
bool StepHistory(CardView*, int16_t direction, int16_t) {
    g_navigation.push_back("history " + std::to_string(direction));
    return true;
}
const CardNavigation kNavigation{&GoRelative, &StepHistory};

// Each handler appends one entry ending in a comma, so a trace shows the messages and their order.
// Only tabkey and arrowkey pass their message on, which lets the view's own handling follow; the
// others stop it at the card. Lines end in \r, the line end of scripts.
const char* const kCardScript =
    "on mousedown\r  global trace\r  put \"mousedown card,\" after trace\rend mousedown\r"
    "on mouseup\r  global trace\r  put \"mouseup card,\" after trace\rend mouseup\r"
    "on mousestilldown\r  global trace\r  put \"stilldown card,\" after trace\rend mousestilldown\r"
    "on idle\r  global trace\r  put \"idle,\" after trace\rend idle\r"
    "on keydown k\r  global trace\r  put \"keydown \" & k & \",\" after trace\rend keydown\r"
    "on tabkey\r  global trace\r  put \"tabkey,\" after trace\r  pass tabkey\rend tabkey\r"
    "on arrowkey d\r  global trace\r  put \"arrowkey \" & d & \",\" after trace\r  pass arrowkey\rend arrowkey\r"
    "on returnkey\r  global trace\r  put \"returnkey,\" after trace\rend returnkey\r";

// Builds the three handlers that tell parts apart by name: for "a" they append "mouseenter a,",
// "mouseleave a," and "mousewithin a,". The card script has none of these, so such an entry can
// only come from the part.
std::string PartScript(const std::string& name) {
    std::string s;
    for (const char* message : {"mouseenter", "mouseleave", "mousewithin"}) {
        s += std::string("on ") + message + "\r  global trace\r  put \"" + message + " " + name +
             ",\" after trace\rend " + message + "\r";
    }
    return s;
}

// Sets up the traced classes, the recorded navigation and a card script that logs what it hears.
// Tests drive a card view by sending it messages directly, with no window or event loop, then
// check the script log, the recorded lists or the part rectangles. Each test makes and frees its
// own views; the box and the application are left to TearDown.
class CardViewInputTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        // The count passed to the class call below, 3 here, matches the number of bindings in this
        // array, as do the 1 and 2 further down. Adding a binding means changing the count too.
        MethodBinding viewOverrides[] = {Bind<&Traced_MouseDown>(kSelMouseDown), Bind<&Traced_MouseUp>(kSelMouseUp),
                                         Bind<&Traced_AcceptTab>(kSelAcceptTab)};
        g_tracedViewClass = _GTN_NEWCLASS2(ClassIdOf("tTrV"), ComponentViewClass, kComponentViewClassDataSize, 0, 3,
                                           sizeof(ComponentView), 0, nullptr, viewOverrides);
        MethodBinding partOverrides[] = {Bind<&TracedPart_InitClass>(kSelInitClass)};
        g_tracedPartClass = _GTN_NEWCLASS2(ClassIdOf("tTrP"), CardPartClass, kComponentClassDataSize, 0, 1,
                                           sizeof(CardPart), 0, nullptr, partOverrides);
        ASSERT_NE(g_tracedPartClass, nullptr);
        // Sets viewClass on the new class before a test makes a part from it; without that the
        // part would not get the traced view.
        TracedPart_InitClass(g_tracedPartClass);
        MethodBinding boxOverrides[] = {Bind<&Box_GetMouseLoc>(kSelGetMouseLoc),
                                        Bind<&Box_GetVisibleRect>(kSelGetVisibleRect)};
        g_boxClass = _GTN_NEWCLASS2(ClassIdOf("tBxW"), ViewContainerClass, kCommandHandlerClassDataSize, 0, 2,
                                    sizeof(ViewContainer), 0, nullptr, boxOverrides);
        ASSERT_NE(g_boxClass, nullptr);
        g_presses.clear();
        g_navigation.clear();
        g_mouse = PortPoint{0, 0};
        g_mouseOver = true;
        SetCardNavigation(&kNavigation);
        SetScript(card_, kCardScript);
        // The idle deadline outlasts a test, so it is reset here; one left over would hold back
        // the idle messages the next test expects.
        SetIdleDeadline(0);
        g_idleReset = 0;
    }
    // Also runs when an assertion ends SetUp or a test early, hence the null checks. The
    // navigation table and the undo records are dropped before the base fixture takes down what it
    // built.
    void TearDown() override {
        FreeUndoRecords();
        SetCardNavigation(nullptr);
        if (app_ != nullptr) Release(app_);
        if (box_ != nullptr) Release(box_);
        ClearPendingError();
        CardFixture::TearDown();
    }
    // The handle is sized to exactly the text, with no closing zero, so its size is the script's
    // length. It stays this helper's own and is freed after the send.
    static void SetScript(ObjectHandle object, const std::string& text) {
        Handle h = AllocHandle(uint32_t(text.size()));
        CopyBytes(text.data(), HandleData(h), uint32_t(text.size()));
        Send<SetScriptMethod>(object, kSelSetScript, h);
        FreeHandle(h);
    }
    // Returns what the scripts logged since the last call and empties the log, so each check sees
    // only the messages sent after the one before. Calling it twice in a row gives an empty second
    // result.
    std::string Trace() {
        Handle text = GetVariableHandle(Counted("trace"), true);
        std::string out;
        if (text != nullptr) {
            out.assign(static_cast<const char*>(HandleData(text)), GetHandleSize(text));
            FreeHandle(text);
        }
        // Declares the name first, so that the next command empties the global the handlers write
        // to.
        RunCommandText("global trace");
        RunCommandText("put empty into trace");
        // A global never set reads as its name.
        return out == "trace" ? std::string() : out;
    }
    // Makes the box the view's parent, so the view's questions about the mouse are answered by
    // g_mouse and g_mouseOver. Free the view in the test; the box goes later, in TearDown.
    CardView* ViewInBox() {
        CardView* view = NewCardView();
        box_ = NewObject(g_boxClass);
        view->view.parent = box_;
        return view;
    }
    // Tells this one view that the tool changed, with the selector naming the setting and the
    // number as its new value. Other views are not told.
    void Tool(CardView* view, int16_t tool) {
        Send<ChangedEditModeMethod>(view, kSelChangedEditMode, kSelSetEditTool, intptr_t(tool));
    }
    // Packs the modifiers into the low 16 bits and the click count into the high 16. A plain
    // single click is 0x10000, and one with Shift (0x200) is 0x10200.
    static uint32_t Press(uint16_t modifiers = 0, int clicks = 1) { return uint32_t(modifiers) | uint32_t(clicks) << 16; }
    void Down(CardView* v, PortPoint p, uint32_t press = Press()) { Send<MouseMethod>(v, kSelMouseDown, p, press); }
    void Still(CardView* v, PortPoint p, uint32_t press = Press()) { Send<MouseMethod>(v, kSelMouseStillDown, p, press); }
    void Up(CardView* v, PortPoint p, uint32_t press = Press()) { Send<MouseMethod>(v, kSelMouseUp, p, press); }
    // Asks the part and not its view, so the result is the stored rectangle. It starts as all
    // zeros, so a message nobody answers fails the comparison instead of comparing garbage.
    PortRect RectOf(ObjectHandle part) {
        PortRect r{0, 0, 0, 0};
        Send<intptr_t(PortRect*)>(part, kSelGetRectangle, &r);
        return r;
    }
    static inline int g_idleReset = 0;
    ObjectHandle app_ = nullptr;
    ObjectHandle box_ = nullptr;
};

bool Same(const PortRect& a, const PortRect& b) { return EqualPortRects(a, b); }

TEST_F(CardViewInputTest, BrowseClicksGoToThePartOrBecomeTheCardsMessages) {
    // This part has no script, and its traced view keeps the press to itself.
    NewPart(false, g_tracedPartClass, PortRect{10, 10, 30, 30});
    ObjectHandle b = NewPart(false, CardPartClass, PortRect{40, 40, 60, 60}, "b");
    SetScript(b, "on mousedown\r  global trace\r  put \"mousedown b,\" after trace\rend mousedown\r"
                 "on mouseup\r  global trace\r  put \"mouseup b,\" after trace\rend mouseup\r");
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    // On a part: its view takes the press and its release.
    Down(view, PortPoint{20, 20});
    Up(view, PortPoint{20, 20});
    EXPECT_EQ(g_presses, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(Trace(), "");
    PortPoint click{0, 0};
    Send<intptr_t(PortPoint*)>(view, SelectorOf("GetClickPoint"), &click);
    EXPECT_EQ(click.v, 20);
    // A part's view reports to the part, whose script hears mousedown and
    // mouseup; the still-down it does not handle goes on to the card.
    Down(view, PortPoint{50, 50});
    Still(view, PortPoint{50, 50});
    Up(view, PortPoint{50, 50});
    // The handlers in b do not pass their messages, so the card's own mousedown and mouseup stay
    // out of the trace.
    EXPECT_EQ(Trace(), "mousedown b,stilldown card,mouseup b,");
    // Released outside the part: no mouseup.
    Down(view, PortPoint{50, 50});
    Up(view, PortPoint{100, 100});
    // The release point lies over the bare card, yet the card hears no mouseup either: the release
    // belongs to the part that took the press.
    EXPECT_EQ(Trace(), "mousedown b,");
    // Over no part: the card's messages.
    Down(view, PortPoint{100, 100});
    Still(view, PortPoint{100, 100});
    Up(view, PortPoint{100, 100});
    EXPECT_EQ(Trace(), "mousedown card,stilldown card,mouseup card,");
    // Released outside the view's rectangle: no mouseup.
    Down(view, PortPoint{100, 100});
    Up(view, PortPoint{-5, -5});
    EXPECT_EQ(Trace(), "mousedown card,");
    FreeCardView(view);
}

TEST_F(CardViewInputTest, IdlePassesAlternateAndEnterAndLeaveParts) {
    ObjectHandle a = NewPart(false, CardPartClass, PortRect{10, 10, 30, 30}, "a");
    SetScript(a, PartScript("a"));
    CardView* view = ViewInBox();
    // Over no part every pass is idle (the first one enters "no part").
    g_mouse = PortPoint{100, 100};
    for (int i = 0; i < 3; ++i) Send<intptr_t(uint8_t)>(view, SelectorOf("CardIdle"), uint8_t(0));
    // Three passes give two entries, because the first is used up by the change to "no part".
    EXPECT_EQ(Trace(), "idle,idle,");
    g_mouse = PortPoint{20, 20};
    for (int i = 0; i < 5; ++i) Send<intptr_t(uint8_t)>(view, SelectorOf("CardIdle"), uint8_t(0));
    // One message per pass: the first enters the part, and the other four alternate, starting with
    // mousewithin.
    EXPECT_EQ(Trace(), "mouseenter a,mousewithin a,idle,mousewithin a,idle,");
    g_mouseOver = false;
    Send<intptr_t(uint8_t)>(view, SelectorOf("CardIdle"), uint8_t(0));
    // g_mouse is still inside the part; the box's answer of 0 alone makes it leave.
    EXPECT_EQ(Trace(), "mouseleave a,");
    // A pause holds every idle message back until it is over.
    SetIdleDeadline(1000);
    Send<intptr_t(uint8_t)>(view, SelectorOf("CardIdle"), uint8_t(0));
    EXPECT_EQ(Trace(), "");
    SetIdleDeadline(0);
    FreeCardView(view);
}

TEST_F(CardViewInputTest, AMovedPartIsUndoneAndRedone) {
    ObjectHandle part = NewPart(false, CardPartClass, PortRect{20, 20, 60, 60});
    CardView* view = NewCardView();
    Tool(view, 2);
    Down(view, PortPoint{40, 40});
    // Zone 9 is the inside of the part, so the drag moves it and does not resize it.
    EXPECT_EQ(view->dragZone, 9);
    Still(view, PortPoint{45, 42});
    Up(view, PortPoint{50, 45});
    // The move is measured from the press, not added up from each step: (50,45) less (40,40) is 10
    // down and 5 right, so 20,20 becomes 30,25 and the size stays 40 by 40.
    EXPECT_TRUE(Same(RectOf(part), PortRect{30, 25, 70, 65}));
    EXPECT_EQ(view->dragTarget, nullptr);
    // One call both undoes and redoes: each use swaps the two rectangles, so the third undoes
    // again.
    UndoRedo();
    EXPECT_TRUE(Same(RectOf(part), PortRect{20, 20, 60, 60}));
    UndoRedo();
    EXPECT_TRUE(Same(RectOf(part), PortRect{30, 25, 70, 65}));
    UndoRedo();
    EXPECT_TRUE(Same(RectOf(part), PortRect{20, 20, 60, 60}));
    FreeCardView(view);
}

TEST_F(CardViewInputTest, TheTopEdgeStopsEightPixelsAboveTheBottom) {
    ObjectHandle part = NewPart(false, CardPartClass, PortRect{20, 20, 60, 60});
    CardView* view = NewCardView();
    Tool(view, 2);
    Down(view, PortPoint{21, 40});
    EXPECT_EQ(view->dragZone, 5);
    Still(view, PortPoint{50, 45});
    Up(view, PortPoint{120, 70});
    // The drag goes 99 down, which would put the top at 119, below the bottom at 60. It is held at
    // 60 - 8 = 52. The 30 to the right is ignored, since zone 5 is the top edge and changes
    // nothing else.
    EXPECT_TRUE(Same(RectOf(part), PortRect{52, 20, 60, 60}));
    FreeCardView(view);
}

TEST_F(CardViewInputTest, ShiftDragKeepsTheFirstAxis) {
    ObjectHandle part = NewPart(false, CardPartClass, PortRect{20, 20, 60, 60});
    CardView* view = NewCardView();
    Tool(view, 2);
    const uint32_t shift = Press(0x200);
    Down(view, PortPoint{58, 58}, shift);
    EXPECT_EQ(view->dragZone, 4);
    Still(view, PortPoint{70, 59}, shift);   // mostly downwards first
    Still(view, PortPoint{80, 95}, shift);
    Up(view, PortPoint{80, 95}, shift);
    // The first step goes 12 down and 1 right, which fixes the drag as vertical. The release is 22
    // down and 37 right of the press, so the bottom goes from 60 to 82 and the right side stays at
    // 60.
    EXPECT_TRUE(Same(RectOf(part), PortRect{20, 20, 82, 60}));
    // A move with Shift keeps to the horizontal when that comes first.
    Down(view, PortPoint{40, 40}, shift);
    Still(view, PortPoint{41, 50}, shift);
    Up(view, PortPoint{60, 70}, shift);
    // The axis is chosen afresh for each press. Here the first step is 1 down and 10 right, so
    // only the 30 to the right counts: 20 and 60 become 50 and 90.
    EXPECT_TRUE(Same(RectOf(part), PortRect{20, 50, 82, 90}));
    FreeCardView(view);
}

TEST_F(CardViewInputTest, ZonesAndTheirCursors) {
    const PortRect rect{0, 0, 40, 40};
    struct Case {
        PortPoint point;
        int16_t zone;
        int16_t cursor;
    };
    // Points and rectangles give the vertical value first, so {1, 38} is the top right. Zones 1 to
    // 4 are the corners, 5 to 8 the top, left, bottom and right edges, and 9 the inside. Opposite
    // zones share a cursor, such as 8 for zones 1 and 4. A side of 40 gives bands of 10.
    const Case cases[] = {
        {{1, 1}, 1, 8},   {{1, 38}, 2, 6},  {{38, 1}, 3, 6},  {{38, 38}, 4, 8}, {{1, 20}, 5, 7},
        {{20, 1}, 6, 9},  {{38, 20}, 7, 7}, {{20, 38}, 8, 9}, {{20, 20}, 9, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectionZoneAt(rect, c.point), c.zone) << c.point.v << "," << c.point.h;
        EXPECT_EQ(CursorForZone(c.zone), c.cursor);
    }
    // Zone 0, outside the zones in the table, has a cursor of its own.
    EXPECT_EQ(CursorForZone(0), 5);
    // Handle bands are a quarter of the side, at most 10 and at least 1.
    EXPECT_EQ(SelectionZoneAt(PortRect{0, 0, 200, 200}, PortPoint{11, 100}), 9);
    // A quarter of 200 is 50, cut to 10: a point 9 from the top is in the band, while the one at
    // 11 above is already inside.
    EXPECT_EQ(SelectionZoneAt(PortRect{0, 0, 200, 200}, PortPoint{9, 100}), 5);
    // A quarter of 3 rounds down to 0 and is raised to 1, so row 0 is the top band and column 2
    // the right one, giving the corner zone 2.
    EXPECT_EQ(SelectionZoneAt(PortRect{0, 0, 3, 3}, PortPoint{0, 2}), 2);
}

TEST_F(CardViewInputTest, TabByMode) {
    ObjectHandle a = NewPart(false, g_tracedPartClass, PortRect{0, 0, 10, 10});
    ObjectHandle b = NewPart(false, g_tracedPartClass, PortRect{20, 20, 30, 30});
    CardView* view = NewCardView();
    // Browsing: the card hears tabkey, and the view's own handling follows.
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(9), uint16_t(0), uint8_t(9));
    EXPECT_EQ(Trace(), "tabkey,");
    // With a tool Tab selects the next part in the ring, and back with Shift.
    Tool(view, 2);
    // The caller owns the view it gets here and releases it at the end of the test.
    ObjectHandle viewA = PartViewAt(view, 0, false);
    Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, viewA, uint8_t(0), uint8_t(0));
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(9), uint16_t(0), uint8_t(9));
    // From a, Tab goes to b, and the next one wraps round to a. Shift+Tab from a, the first part,
    // wraps the other way to b.
    EXPECT_EQ(AsView(view->selectedView)->model, b);
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(9), uint16_t(0), uint8_t(9));
    EXPECT_EQ(AsView(view->selectedView)->model, a);
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(9), uint16_t(0x200), uint8_t(9));
    EXPECT_EQ(AsView(view->selectedView)->model, b);
    // Called only to empty the log; what the card heard during the tool's tabs is not checked.
    Trace();
    Release(viewA);
    FreeCardView(view);
}

TEST_F(CardViewInputTest, KeysSendTheirMessagesAndMoveBetweenCards) {
    // Kept in app_ so that TearDown releases it after the view is gone.
    app_ = NewObject(TarnApplicationClass);
    CardView* view = NewCardView();
    // The character and the key code differ on purpose: the message must carry the character, a
    // small x.
    Send<KeyMethod>(view, kSelKeyPressed, uint8_t('x'), uint16_t(0), uint8_t('X'));
    EXPECT_EQ(Trace(), "keydown x,");
    // Ctrl+Left goes to the first card, Ctrl+Right to the last.
    EXPECT_EQ(Send<KeyMethod>(view, kSelCommandKeyPressed, uint8_t(28), uint16_t(0x100), uint8_t(0x25)), 1);
    Send<KeyMethod>(view, kSelCommandKeyPressed, uint8_t(29), uint16_t(0x100), uint8_t(0x27));
    // With text arrows on, Left goes to the view; off, to the previous card.
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(28), uint16_t(0), uint8_t(0x25));
    EXPECT_EQ(RunCommandText("set the textarrows to false"), 0);
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(28), uint16_t(0), uint8_t(0x25));
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(29), uint16_t(0), uint8_t(0x27));
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(30), uint16_t(0), uint8_t(0x26));
    // Five entries from six keys: the first plain Left, sent while text arrows are on, moves no
    // card. Ctrl+Left and Ctrl+Right give 0 and 1, plain Left and Right give 4 and 5, and Up steps
    // through the history.
    EXPECT_EQ(g_navigation, (std::vector<std::string>{"relative 0", "relative 1", "relative 4", "relative 5",
                                                      "history 0"}));
    // The card hears each plain arrow whatever the text arrows setting, but the two Ctrl arrows
    // send it no arrowkey.
    EXPECT_EQ(Trace(), "arrowkey left,arrowkey left,arrowkey right,arrowkey up,");
    FreeCardView(view);
}

TEST_F(CardViewInputTest, ReturnKeyReachesTheCardOnlyInAModalWindow) {
    CardView* view = NewCardView();
    Send<KeyMethod>(view, kSelSpecialKey, uint8_t(13), uint16_t(0), uint8_t(13));
    EXPECT_EQ(Trace(), "");
    // The cast goes through void* because the types are not related for the compiler; it relies on
    // the handler's fields lying at the start of the view.
    static_cast<CommandHandler*>(static_cast<void*>(view))->slot = kModalSlot;
    ActivateHandler(view);
    EXPECT_EQ(Send<KeyMethod>(view, kSelSpecialKey, uint8_t(13), uint16_t(0), uint8_t(13)), 1);
    EXPECT_EQ(Trace(), "returnkey,");
    // Undoes the activation before the view is freed, so that no freed view is left as the active
    // handler.
    DeactivateHandler(view);
    FreeCardView(view);
}

TEST_F(CardViewInputTest, LayerCommandsMoveTheSelectedPart) {
    ObjectHandle a = NewPart(false, CardPartClass, PortRect{0, 0, 10, 10});
    ObjectHandle b = NewPart(false, CardPartClass, PortRect{0, 0, 10, 10});
    ObjectHandle c = NewPart(false, CardPartClass, PortRect{0, 0, 10, 10});
    CardView* view = NewCardView();
    Tool(view, 2);
    // Mode 0 only asks whether the command is available and changes nothing; mode 1 carries it
    // out. The answer is 1 for yes or done.
    auto command = [&](const char* name, uint16_t mode) {
        return Send<intptr_t(uint16_t, uint32_t, void*)>(view, SelectorOf(name), mode, 0u, nullptr);
    };
    // Without a selection nothing moves.
    EXPECT_EQ(command("CmdObjectFront", 0), 0);
    ObjectHandle viewA = PartViewAt(view, 0, false);
    Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, viewA, uint8_t(0), uint8_t(0));
    // Part a is at index 0, the back of the order, so the two backward commands are not available
    // while Front is.
    EXPECT_EQ(command("CmdObjectBack", 0), 0);
    EXPECT_EQ(command("CmdObjectFarther", 0), 0);
    EXPECT_EQ(command("CmdObjectFront", 0), 1);
    EXPECT_EQ(command("CmdObjectFront", 1), 1);
    // The order is now b, c, a. Farther then swaps a with its neighbour to give b, a, c, and Back
    // returns it to a, b, c.
    EXPECT_EQ(AsView(PartEntries(view->cardList)[2].view)->model, a);
    EXPECT_EQ(command("CmdObjectCloser", 0), 0);
    EXPECT_EQ(command("CmdObjectFarther", 1), 1);
    EXPECT_EQ(AsView(PartEntries(view->cardList)[1].view)->model, a);
    EXPECT_EQ(command("CmdObjectBack", 1), 1);
    EXPECT_EQ(AsView(PartEntries(view->cardList)[0].view)->model, a);
    EXPECT_EQ(AsView(PartEntries(view->cardList)[1].view)->model, b);
    EXPECT_EQ(AsView(PartEntries(view->cardList)[2].view)->model, c);
    EXPECT_EQ(command("CmdObjectBack", 2), 0);   // other modes answer 0
    Release(viewA);
    FreeCardView(view);
}

TEST_F(CardViewInputTest, TheUndoCommandTakesOnlyThisViewsAction) {
    ObjectHandle part = NewPart(false, CardPartClass, PortRect{20, 20, 60, 60});
    CardView* view = NewCardView();
    CardView* other = NewCardView();
    auto undo = [&](CardView* v, uint16_t mode) {
        return Send<intptr_t(uint16_t, uint32_t, void*)>(v, SelectorOf("CmdUndo"), mode, 0u, nullptr);
    };
    // Nothing has been done yet, so there is nothing to undo.
    EXPECT_EQ(undo(view, 0), 0);
    Tool(view, 2);
    Down(view, PortPoint{40, 40});
    // No still-down comes between press and release: the release alone is enough to move the part
    // by the full 10 each way.
    Up(view, PortPoint{50, 50});
    EXPECT_TRUE(Same(RectOf(part), PortRect{30, 30, 70, 70}));
    EXPECT_EQ(undo(view, 0), 1);
    // Another view of the same card shares it; a view with nothing pending of its own does not.
    EXPECT_EQ(undo(other, 0), 1);
    // The two queries before this left the action pending; only mode 1 puts the part back.
    EXPECT_EQ(undo(view, 1), 1);
    EXPECT_TRUE(Same(RectOf(part), PortRect{20, 20, 60, 60}));
    // Save is there for a stored stack.
    EXPECT_EQ(Send<intptr_t(uint16_t, uint32_t, void*)>(view, SelectorOf("CmdSave"), uint16_t(0), 0u, nullptr), 1);
    EXPECT_EQ(Send<intptr_t(uint16_t, uint32_t, void*)>(view, SelectorOf("CmdSave"), uint16_t(1), 0u, nullptr), 1);
    FreeUndoRecords();
    FreeCardView(other);
    FreeCardView(view);
}

}  // namespace
