// Script-made keys: delivery to the accelerators and the two focus slots'
// handlers, the six keyboard commands, type; reset and do.
#include "commands/keyboard_commands.h"

#include <string>
#include <vector>

#include "command_test_support.h"
#include "commands/key_delivery.h"
#include "commands/menu_keys.h"
#include "runtime/call.h"
#include "script/scanner.h"
#include "script/script_runtime.h"
#include "shell/command_handler.h"

using namespace commands_test;
using script_test::Lines;

namespace {

// One shape serves both lists, so a test can compare a whole delivery at once. Entries made by the
// accelerators carry 0 as their operation.
struct Key {
    std::string handler;
    Selector operation;
    int character;
    int keyCode;
    int modifiers;
    bool operator==(const Key&) const = default;
};
std::vector<Key> Keys;
std::vector<Key> Accelerated;
int AcceleratorTakes = -1;   // the character an accelerator takes, -1 none

// A handler double: records its keys, takes them or declines them; a
// declining one leaves the scanner somewhere else, as a script it ran would.
struct KeyHandler {
    // Has to come first: the class is registered below CommandHandlerClass with the size of this
    // struct, so the inherited methods expect their own data at the start of the object.
    CommandHandler handler;
    const char* name;
    uint8_t takes;
};
// Static, since the scanner goes on pointing into it after the handler has returned.
const unsigned char kJunk[] = "junk words here\r";
const unsigned char* ScanAtSecond = nullptr;

// The order matters: the scanner's position is noted before a declining handler moves it, so
// ScanAtSecond shows what the delivery handed over and not what this handler did to it.
intptr_t Record(KeyHandler* self, Selector operation, uint8_t c, uint16_t modifiers, uint8_t keyCode) {
    Keys.push_back({self->name, operation, c, keyCode, modifiers});
    if (std::string(self->name) == "second") ScanAtSecond = TheTokenState.scanPosition;
    if (!self->takes) StartScanning(kJunk);
    return self->takes;
}
// One method per operation, so that the recorded selector tells which message the delivery really
// sent.
intptr_t H_KeyPressed(KeyHandler* self, uint8_t c, uint16_t m, uint8_t k) { return Record(self, kSelKeyPressed, c, m, k); }
intptr_t H_SpecialKey(KeyHandler* self, uint8_t c, uint16_t m, uint8_t k) { return Record(self, kSelSpecialKey, c, m, k); }
intptr_t H_CommandKey(KeyHandler* self, uint8_t c, uint16_t m, uint8_t k) {
    return Record(self, kSelCommandKeyPressed, c, m, k);
}

ObjectHandle OrderedFirst = nullptr;
// The first function is offered a key before the handlers. The second is asked about a handler,
// and a 1 means that the other slot goes first. The accelerators get the key code before the
// modifiers, the handlers the other way round.
const KeyDeliveryHost kHost{
    [](uint8_t c, uint16_t keyCode, uint16_t modifiers) {
        Accelerated.push_back({"accelerators", 0, c, keyCode, modifiers});
        // The character is widened from an unsigned byte, so the idle value -1 can never match.
        return int(c) == AcceleratorTakes;
    },
    [](ObjectHandle handler) -> int16_t { return handler == OrderedFirst ? 1 : 0; },
};

// Sets up a class of recording handlers for each test and a host that records accelerator keys. A
// test without MakeHandlers runs with no handler of its own in either slot.
class KeyboardCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        MethodBinding overrides[] = {Bind<&H_KeyPressed>(kSelKeyPressed), Bind<&H_SpecialKey>(kSelSpecialKey),
                                     Bind<&H_CommandKey>(kSelCommandKeyPressed)};
        keyClass_ = _GTN_NEWCLASS2(ClassIdOf("tKey"), CommandHandlerClass, kCommandHandlerClassDataSize, 0, 3,
                                   sizeof(KeyHandler), 0, nullptr, overrides);
        ASSERT_NE(keyClass_, nullptr);
        Keys.clear();
        Accelerated.clear();
        AcceleratorTakes = -1;
        OrderedFirst = nullptr;
        ScanAtSecond = nullptr;
        SetKeyDeliveryHost(&kHost);
    }
    void TearDown() override {
        SetKeyDeliveryHost(nullptr);
        // Empties the slots first; otherwise they would still refer to the handlers released in
        // the loop that follows. The message does not free the handlers, which is why held_ does
        // it.
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        for (KeyHandler* h : held_) Release(h);
        held_.clear();
        CommandTest::TearDown();
    }
    // The document slot's handler (the current target) and the palette slot's.
    void MakeHandlers(bool firstTakes, bool secondTakes) {
        second_ = Make("second", kPaletteSlot, secondTakes);
        first_ = Make("first", kDocumentSlot, firstTakes);
    }
    KeyHandler* Make(const char* name, uint16_t slot, bool takes) {
        auto* h = NewObject<KeyHandler>(keyClass_);
        // The slot must be set before the handler is activated, because activation puts it into
        // the slot it names.
        h->handler.slot = slot;
        h->name = name;
        h->takes = takes ? 1 : 0;
        // held_ owns the object until TearDown; first_ and second_ are only borrowed.
        held_.push_back(h);
        Send<HandlerFlagMethod>(h, kSelSetActive, uint8_t(1));
        return h;
    }
    KeyHandler* first_ = nullptr;
    KeyHandler* second_ = nullptr;

private:
    ClassRecord* keyClass_ = nullptr;
    std::vector<KeyHandler*> held_;
};

TEST_F(KeyboardCommandsTest, SpecialKeysAndTheirModifiers) {
    MakeHandlers(true, true);
    struct KeyCase {
        const char* line;
        int character, keyCode, modifiers;
    };
    // The modifier bits add up: ctrl 0x100 and shift 0x200 give 0x300, and alt with command gives
    // 0x900, the bits of option and ctrl. Function keys count from 112, ignore the sign and start
    // over after 24, so 26 and -2 both give 113; 0 falls just below, at 111.
    const KeyCase cases[] = {
        {"returnkey", 13, 36, 0},
        {"returnkey with ctrlkey, shiftkey", 13, 36, 0x300},
        {"enterkey", 3, 76, 0},
        {"tabkey with shiftkey", 9, 48, 0x200},
        {"tabkey with optionkey", 9, 48, 0x800},
        {"tabkey with altkey, commandkey", 9, 48, 0x900},
        {"arrowkey \"left\"", 28, 0, 0},
        {"arrowkey \"LEFT\"", 28, 0, 0},
        {"arrowkey \"right\"", 29, 0, 0},
        {"arrowkey \"up\"", 30, 0, 0},
        {"arrowkey \"down\" with shiftkey", 31, 0, 0x200},
        {"extarrowkey \"homekey\"", 1, 0, 0},
        {"extarrowkey \"endkey\"", 4, 0, 0},
        {"extarrowkey \"pageup\"", 11, 0, 0},
        {"extarrowkey \"PageDown\"", 12, 0, 0},
        {"functionkey 1", 0, 112, 0},
        {"functionkey 24", 0, 135, 0},
        {"functionkey 26", 0, 113, 0},
        {"functionkey -2", 0, 113, 0},
        {"functionkey 0", 0, 111, 0},
    };
    for (const KeyCase& c : cases) {
        Keys.clear();
        EXPECT_EQ(Line(c.line), "") << c.line;
        // The document's handler takes the key, so the palette's, which would take it too, must
        // not be asked.
        ASSERT_EQ(Keys.size(), 1u) << c.line;
        EXPECT_EQ(Keys[0], (Key{"first", kSelSpecialKey, c.character, c.keyCode, c.modifiers})) << c.line;
    }
}

TEST_F(KeyboardCommandsTest, KeyboardCommandErrors) {
    MakeHandlers(true, true);
    const LineCase cases[] = {
        {"arrowkey \"west\"", "error 123"},
        {"extarrowkey \"west\"", "error 217"},
        {"functionkey \"x\"", "error 50"},
        {"returnkey with capslock", "error 138"},
        {"tabkey with shiftkey,", "error 138"},
    };
    CheckLines(cases);
    // The operand and the modifiers are checked before anything is delivered, so a faulty line
    // sends no key at all.
    EXPECT_TRUE(Keys.empty());
}

TEST_F(KeyboardCommandsTest, FunctionKeyCodes) {
    EXPECT_EQ(FunctionKeyCode(0), 111);
    EXPECT_EQ(FunctionKeyCode(1), 112);
    // 25 starts over at key 1 and 48 ends the second round at key 24. The sign is dropped first:
    // -26 becomes 26, then key 2, code 113.
    EXPECT_EQ(FunctionKeyCode(25), 112);
    EXPECT_EQ(FunctionKeyCode(-26), 113);
    EXPECT_EQ(FunctionKeyCode(48), 135);
}

TEST_F(KeyboardCommandsTest, AcceleratorsSeeKeysFirst) {
    MakeHandlers(true, true);
    // The return character is taken by the accelerator, so the handlers see nothing even though
    // both are willing.
    AcceleratorTakes = 13;
    EXPECT_EQ(Line("returnkey"), "");
    ASSERT_EQ(Accelerated.size(), 1u);
    EXPECT_EQ(Accelerated[0].character, 13);
    EXPECT_TRUE(Keys.empty());
    // Keys without a key code reach the accelerators only as Escape or a
    // special key without a character.
    Accelerated.clear();
    EXPECT_EQ(Line("arrowkey \"left\""), "");
    EXPECT_TRUE(Accelerated.empty());
    DeliverKeyToHandlers(kSelKeyPressed, kEscapeChar, 0, 0);
    // The third argument is the key code and the fourth the modifiers. The low byte of 0x200 is
    // zero, so this counts as a key without a code, yet the accelerators receive the value whole.
    DeliverKeyToHandlers(kSelSpecialKey, 0, 0x200, 0);
    ASSERT_EQ(Accelerated.size(), 2u);
    EXPECT_EQ(Accelerated[0].character, 27);
    EXPECT_EQ(Accelerated[1].keyCode, 0x200);
}

TEST_F(KeyboardCommandsTest, CommandKeysGoAsCommandKeys) {
    MakeHandlers(true, true);
    // An ordinary key press with the control modifier is turned into a command key. The handler
    // takes the key code as one byte, so 0x100 | 'C' arrives as 'C'.
    DeliverKeyToHandlers(kSelKeyPressed, 'c', 0x100 | 'C', kModifierControl);
    ASSERT_EQ(Keys.size(), 1u);
    EXPECT_EQ(Keys[0], (Key{"first", kSelCommandKeyPressed, 'c', 'C', 0x100}));
}

TEST_F(KeyboardCommandsTest, ADeclinedKeyGoesToTheOtherSlotWithTheScannerRestored) {
    MakeHandlers(false, true);
    // The text after the key command matters: the declining handler sends the scanner off into
    // kJunk, and only if the position is put back does the handler go on to return "after".
    World().card.SetScript(Lines({"function t", "  returnkey with shiftkey", "  return \"after\"", "end t"}));
    EXPECT_EQ(Line("t()"), "after");
    ASSERT_EQ(Keys.size(), 2u);
    EXPECT_EQ(Keys[0].handler, "first");
    EXPECT_EQ(Keys[1], (Key{"second", kSelSpecialKey, 13, 36, 0x200}));
    EXPECT_NE(ScanAtSecond, kJunk + 0);
    // Covers the whole of the junk text, so a scanner left anywhere inside it is caught and not
    // just one left at its start.
    EXPECT_FALSE(ScanAtSecond >= kJunk && ScanAtSecond < kJunk + sizeof(kJunk));
    // Neither takes it: the statement goes on all the same.
    first_->takes = 0;
    second_->takes = 0;
    // Now the second handler has moved the scanner as well, so the position must also be restored
    // after the last one declines.
    EXPECT_EQ(Line("t()"), "after");
}

TEST_F(KeyboardCommandsTest, KeyOrderAsksTheOtherSlotFirst) {
    MakeHandlers(true, true);
    // The host answers 1 for the document's handler, so the palette's is offered the key first and
    // takes it; the willing document handler is never reached.
    OrderedFirst = first_;
    EXPECT_EQ(Line("tabkey"), "");
    ASSERT_EQ(Keys.size(), 1u);
    EXPECT_EQ(Keys[0].handler, "second");
}

// The program's own key delivery (installed with the command layer): a
// palette holding the focus lets the document's handler see the key first;
// with the document's focus the palette comes second.
TEST_F(KeyboardCommandsTest, TheProgramsKeyOrderPutsTheDocumentBeforeAFocusedPalette) {
    // Replaces the recording host that SetUp installed, so the order now comes from the program's
    // own rule.
    InstallMenuKeys();
    // Made in the opposite order to MakeHandlers, so that the palette's handler is activated last
    // and holds the focus. The document's declines, which lets both show up in Keys in the order
    // they were asked.
    first_ = Make("first", kDocumentSlot, false);
    second_ = Make("second", kPaletteSlot, true);
    ASSERT_EQ(FocusSlot(), int(kPaletteSlot));
    EXPECT_EQ(Line("tabkey"), "");
    ASSERT_EQ(Keys.size(), 2u);
    EXPECT_EQ(Keys[0].handler, "first");
    EXPECT_EQ(Keys[1].handler, "second");
    Keys.clear();
    // Activating the document's handler again moves the focus back without making a new object.
    Send<HandlerFlagMethod>(first_, kSelSetActive, uint8_t(1));
    ASSERT_EQ(FocusSlot(), int(kDocumentSlot));
    EXPECT_EQ(Line("type \"a\""), "");
    ASSERT_EQ(Keys.size(), 2u);
    EXPECT_EQ(Keys[0].handler, "first");
    EXPECT_EQ(Keys[1].handler, "second");
    // The palette's handler takes what the document declines; alone, it is asked alone.
    SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
    Keys.clear();
    // The slots have just been emptied and only the palette's handler is put back, so the
    // document's, though still alive, gets no key.
    Send<HandlerFlagMethod>(second_, kSelSetActive, uint8_t(1));
    EXPECT_EQ(Line("tabkey"), "");
    ASSERT_EQ(Keys.size(), 1u);
    EXPECT_EQ(Keys[0].handler, "second");
}

TEST_F(KeyboardCommandsTest, NoHandlerNothingHappens) {
    // A key that nobody receives is no error: the command ends without a message.
    EXPECT_EQ(Line("returnkey"), "");
    EXPECT_EQ(Line("type \"x\""), "");
    EXPECT_TRUE(Keys.empty());
}

TEST_F(KeyboardCommandsTest, TypeDeliversEachCharacter) {
    MakeHandlers(true, true);
    // A typed character serves as its own key code, so a typed return carries 13 and 13, unlike
    // returnkey, whose code is 36.
    EXPECT_EQ(Line("type \"ab\" & return"), "");
    ASSERT_EQ(Keys.size(), 3u);
    EXPECT_EQ(Keys[0], (Key{"first", kSelKeyPressed, 'a', 'a', 0}));
    EXPECT_EQ(Keys[1], (Key{"first", kSelKeyPressed, 'b', 'b', 0}));
    EXPECT_EQ(Keys[2], (Key{"first", kSelKeyPressed, 13, 13, 0}));
    Keys.clear();
    // The arrows, Home, End, the page keys and Delete go as special keys.
    EXPECT_EQ(Line("type numtochar(28) & numtochar(1) & numtochar(127) & \"z\" with shiftkey"), "");
    ASSERT_EQ(Keys.size(), 4u);
    // Typed arrows differ from arrowkey in the same way: the code is the character, 28, and not 0.
    // The modifier given once applies to each character of the text.
    EXPECT_EQ(Keys[0], (Key{"first", kSelSpecialKey, 28, 28, 0x200}));
    EXPECT_EQ(Keys[1], (Key{"first", kSelSpecialKey, 1, 1, 0x200}));
    EXPECT_EQ(Keys[2], (Key{"first", kSelSpecialKey, 127, 127, 0x200}));
    EXPECT_EQ(Keys[3], (Key{"first", kSelKeyPressed, 'z', 'z', 0x200}));
    EXPECT_EQ(Line("type \"a\" with capslock"), "error 138");
}

TEST_F(KeyboardCommandsTest, ResetForms) {
    // The word must stand bare: a number, a quoted "paint" and an unknown word are all error 62,
    // while maxusedid gets an error of its own.
    const LineCase cases[] = {
        {"reset 3", "error 62"},
        {"reset \"paint\"", "error 62"},
        {"reset colors", "error 62"},
        {"reset paint", ""},
        {"reset printing", ""},
        {"reset menubar", ""},
        {"reset maxusedid", "error 103"},
    };
    CheckLines(cases);
}

TEST_F(KeyboardCommandsTest, DoRunsTheFirstLineOfAText) {
    // The card's own beep handler catches the command and counts it, so a count of 1 shows that
    // the second line of the text was not run. In u, an empty text does nothing, and the "it" set
    // by the text is the one the calling handler returns.
    World().card.SetScript(Lines({"on beep", "  global beeps", "  add 1 to beeps", "end beep", "function t",
                                  "  global beeps", "  put 0 into beeps", "  do \"beep\" & return & \"beep\"",
                                  "  return beeps", "end t", "function u", "  do empty", "  do \"put 5 into it\"",
                                  "  return it", "end u"}));
    EXPECT_EQ(Line("t()"), "1");
    EXPECT_EQ(Line("u()"), "5");
    EXPECT_EQ(Line("do 5"), "error 87");
}

// An error of the text itself is reported at the do statement; one raised
// inside a handler the text reached keeps its own place.
TEST_F(KeyboardCommandsTest, DoErrorsAndTheirPlaces) {
    // Kept in a variable because error offsets count into the script, so the places to compare
    // with are found by searching the same text.
    const std::string script = Lines({"on t", "  put 1 into x", "  do \"nosuchcommand 1, 2\"", "end t", "on u",
                                      "  do \"inner\"", "end u", "on inner", "  put 1 +", "end inner"});
    World().card.SetScript(script);
    // Run directly and not through Line, so that the error stays pending and its number, word and
    // offset can be read.
    ExecuteCommandLine("t");
    ASSERT_TRUE(HasPendingError());
    EXPECT_EQ(GetPendingErrorId(), 85);
    EXPECT_EQ(RememberedWord(), "nosuchcommand");
    int32_t doLine = int32_t(script.find("  do \"nosuch"));
    // The offset must fall between the do statement and the end of t, within the script itself and
    // not within the short text that was run.
    EXPECT_GE(GetPendingErrorOffset(), doLine);
    EXPECT_LE(GetPendingErrorOffset(), int32_t(script.find("end t")));
    // Cleared before the next run, so that what is read afterwards is surely the error of u.
    ClearPendingError();
    ExecuteCommandLine("u");
    ASSERT_TRUE(HasPendingError());
    int32_t innerLine = int32_t(script.find("  put 1 +"));
    // inner stands after u in the script, so this lower bound rules out the place of the do
    // statement that called it.
    EXPECT_GE(GetPendingErrorOffset(), innerLine);
    ClearPendingError();
}

}  // namespace
