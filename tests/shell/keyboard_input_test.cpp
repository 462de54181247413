// Key messages from injected queues into key events for the command
// handlers: bursts, the key that ends one, Ctrl and Alt keys, function keys
// and the beep when no handler takes a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/keyboard_input.h"
#include "shell_test_support.h"

namespace {

// One record per handler call, in the order the calls came. A burst puts its length in code and
// leaves keyCode and modifiers 0, so {"burst", 3, 0, 0, "abc"} describes three characters
// delivered together. The defaulted comparison covers every field, which lets tests compare whole
// lists.
struct Event {
    std::string kind;
    int code;       // character or special code; the count for a burst
    int keyCode;
    uint16_t modifiers;
    std::string text;   // a burst's characters
    bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;
// What the recording handlers answer: true takes the key, false declines it. The event is recorded
// before the answer is given, so a declined key still appears in g_events.
bool g_takes = true;

// The handler comes first so that a Recorder can stand wherever the class system expects a
// CommandHandler; it adds no data of its own.
struct Recorder {
    CommandHandler handler;
};
intptr_t Rec_Key(Recorder*, uint8_t c, uint16_t m, uint8_t k) {
    g_events.push_back({"typed", c, k, m, ""});
    return g_takes;
}
// The characters come with a count rather than a terminator, so the string is built from exactly n
// of them. The modifier and key code arrays are not recorded.
intptr_t Rec_Keys(Recorder*, const uint8_t* c, const uint16_t*, const uint8_t*, int16_t n) {
    g_events.push_back({"burst", n, 0, 0, std::string(reinterpret_cast<const char*>(c), size_t(n))});
    return g_takes;
}
intptr_t Rec_Ctrl(Recorder*, uint8_t c, uint16_t m, uint8_t k) {
    g_events.push_back({"ctrl", c, k, m, ""});
    return g_takes;
}
intptr_t Rec_Special(Recorder*, uint8_t c, uint16_t m, uint8_t k) {
    g_events.push_back({"special", c, k, m, ""});
    return g_takes;
}

// Puts a recording handler in the place where key events are delivered. Its class derives from
// CommandHandlerClass and overrides four key selectors, each bound to a function that appends to
// g_events, so a test injects input, pumps the queue and reads the list.
class KeyboardInputTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        MethodBinding overrides[] = {
            Bind<&Rec_Key>(kSelKeyPressed),
            Bind<&Rec_Keys>(kSelKeysPressed),
            Bind<&Rec_Ctrl>(kSelCommandKeyPressed),
            Bind<&Rec_Special>(kSelSpecialKey),
        };
        // The 4 matches the number of bindings in overrides, and sizeof(Recorder) is the instance
        // size; both have to follow if either is changed.
        recorderClass_ = _GTN_NEWCLASS2(ClassIdOf("tKey"), CommandHandlerClass, kCommandHandlerClassDataSize, 0, 4,
                                        sizeof(Recorder), 0, nullptr, overrides);
        ASSERT_NE(recorderClass_, nullptr);
        recorder_ = NewObject(recorderClass_);
        ActivateHandler(recorder_);
        win::SetFocus(frame_);
        // Messages caused by the focus change are drained before the list is cleared, so a test
        // starts with no events left over. Both globals outlive a single test and need the reset.
        win::PumpMessages();
        g_events.clear();
        g_takes = true;
    }
    void TearDown() override {
        // The recorder stops being the active handler before its reference is released, so no key
        // can be sent to an object that is gone.
        DeactivateHandler(recorder_);
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        Release(recorder_);
        ShellWindowTest::TearDown();
    }
    ClassRecord* recorderClass_ = nullptr;
    ObjectHandle recorder_ = nullptr;
};

TEST_F(KeyboardInputTest, CharactersTypedAheadArriveAsOneBurst) {
    // The three characters are all queued before the pump runs, which is what lets them be
    // gathered into one call.
    win::InjectText("abc");
    win::PumpMessages();
    EXPECT_EQ(g_events, (std::vector<Event>{{"burst", 3, 0, 0, "abc"}}));
}

TEST_F(KeyboardInputTest, ABurstHoldsSixteenAndLeavesTheSeventeenth) {
    // Seventeen letters, a to q: the first sixteen fill the burst, and the q left alone arrives
    // through the single-key method, not as a burst of one.
    win::InjectText("abcdefghijklmnopq");
    win::PumpMessages();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0], (Event{"burst", 16, 0, 0, "abcdefghijklmnop"}));
    EXPECT_EQ(g_events[1].kind, "typed");
    EXPECT_EQ(g_events[1].code, 'q');
}

TEST_F(KeyboardInputTest, ReturnAfterABurstIsASecondEvent) {
    win::InjectText("ab\r");
    win::PumpMessages();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].kind, "burst");
    EXPECT_EQ(g_events[0].text, "ab");
    // Return is not folded into the text before it; it goes to the special-key method with its
    // character code, 13.
    EXPECT_EQ(g_events[1].kind, "special");
    EXPECT_EQ(g_events[1].code, 13);
}

TEST_F(KeyboardInputTest, KeyDownCases) {
    struct Case {
        const char* name;
        std::vector<int> modifiers;
        int key;
        Event first;   // kind "" for no event from the key-down
    };
    const Case cases[] = {
        {"Ctrl+Return", {win::VK_CONTROL}, win::VK_RETURN, {"special", 3, win::VK_RETURN, kModifierCtrl, ""}},
        {"Ctrl+Alt+Left", {win::VK_CONTROL, win::VK_MENU}, win::VK_LEFT,
         {"ctrl", 28, win::VK_LEFT, uint16_t(kModifierCtrl | kModifierAlt), ""}},
        {"F12", {}, win::VK_F12, {"special", 0, win::VK_F12, 0, ""}},
        {"Left", {}, win::VK_LEFT, {"special", 28, win::VK_LEFT, 0, ""}},
        {"Delete", {}, win::VK_DELETE, {"special", 127, win::VK_DELETE, 0, ""}},
        {"Ctrl+Space", {win::VK_CONTROL}, win::VK_SPACE, {"", 0, 0, 0, ""}},
        {"Alt+F", {win::VK_MENU}, 'F', {"", 0, 0, 0, ""}},
    };
    for (const Case& c : cases) {
        g_events.clear();
        // The modifiers are pumped through first so that they count as held when the key-down is
        // dispatched. The list was cleared before this, so a modifier that recorded an event by
        // itself would also fail the case.
        for (int m : c.modifiers) win::InjectKeyDown(m);
        win::PumpMessages();
        // The key-down alone, as the window procedures hand it over.
        const bool taken = DispatchKeyEvent(win::WM_KEYDOWN, win::WPARAM(c.key), 0);
        // Copied before the modifiers are released, so events from the key-ups cannot mix with
        // those of the key-down. The release runs in reverse order of pressing.
        const std::vector<Event> fromKeyDown = g_events;
        for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it) win::InjectKeyUp(*it);
        win::PumpMessages();
        if (c.first.kind.empty()) {
            // No event: the system, the accelerators or the character take it.
            EXPECT_FALSE(taken) << c.name;
            EXPECT_TRUE(fromKeyDown.empty()) << c.name;
        } else {
            EXPECT_TRUE(taken) << c.name;
            ASSERT_FALSE(fromKeyDown.empty()) << c.name;
            EXPECT_EQ(fromKeyDown.front(), c.first) << c.name;
        }
    }
    EXPECT_EQ(FunctionKeyNumber(win::VK_F12), 12);
    // Function key codes run on from 0x70 for F1, so 0x7E gives 0x7E - 0x70 + 1 = 15. A key
    // outside the range gives 0.
    EXPECT_EQ(FunctionKeyNumber(0x7E), 15);
    EXPECT_EQ(FunctionKeyNumber('A'), 0);
}

TEST_F(KeyboardInputTest, TabAndReturnComeAsTheirCharacters) {
    win::InjectKey(win::VK_TAB);
    win::InjectKey(win::VK_RETURN);
    win::PumpMessages();
    std::vector<int> specials;
    for (const Event& e : g_events)
        if (e.kind == "special") specials.push_back(e.code);
    // Comparing the whole list also shows that neither key is reported twice, once for its
    // key-down and once for its character.
    EXPECT_EQ(specials, (std::vector<int>{9, 13}));
}

TEST_F(KeyboardInputTest, AKeyNoHandlerTakesBeepsOnce) {
    g_takes = false;
    // The counter is compared with its earlier value because it may already have counted beeps.
    const int before = win::BeepCount();
    win::InjectText("x");
    win::PumpMessages();
    EXPECT_EQ(win::BeepCount(), before + 1);
    ASSERT_EQ(g_events.size(), 1u);
}

TEST_F(KeyboardInputTest, KeysWhileThePrimaryButtonIsHeldAreIgnored) {
    win::InjectMouseDown(300, 300);
    win::PumpMessages();
    // The character is dispatched directly while the button is down; the false result says it was
    // not taken, and the empty list below shows that no handler was even asked.
    EXPECT_FALSE(DispatchKeyEvent(win::WM_CHAR, 'a', 0));
    win::InjectMouseUp(300, 300);
    win::PumpMessages();
    EXPECT_TRUE(g_events.empty());
}

TEST_F(KeyboardInputTest, SpecialKeyTable) {
    EXPECT_EQ(SpecialKeyCode(0x21), 11);
    EXPECT_EQ(SpecialKeyCode(0x22), 12);
    EXPECT_EQ(SpecialKeyCode(0x23), 4);
    EXPECT_EQ(SpecialKeyCode(0x24), 1);
    EXPECT_EQ(SpecialKeyCode(0x26), 30);
    EXPECT_EQ(SpecialKeyCode(0x27), 29);
    EXPECT_EQ(SpecialKeyCode(0x28), 31);
    EXPECT_EQ(SpecialKeyCode(0xDB), '?');
    EXPECT_EQ(SpecialKeyCode(0x6B), '+');
    EXPECT_EQ(SpecialKeyCode(0xBD), '-');
    // A code without a translation comes back unchanged.
    EXPECT_EQ(SpecialKeyCode(0x41), 0x41);
}

}  // namespace
