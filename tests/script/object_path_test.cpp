// The message path over real stack files: a component with class scripts,
// two cards, their background and stack, this card and two library stacks;
// passing with parameters, commands first, system messages dropped or held,
// the object model's own messages, object-only sends, library stacks with
// their open and close messages, and the path entries going with their use.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "objects/component_base.h"
#include "stackdb/contracts/class_ids.h"
#include "shell/class_table.h"
#include "objects/document_services.h"
#include "objects/object_messages.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/handles.h"
#include "script/engine_imports.h"
#include "script/key_messages.h"
#include "script/library_stacks.h"
#include "script/message_box.h"
#include "script/message_path.h"
#include "script/registries.h"
#include "script/object_path.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "support/counted.h"
#include "support/script_engine_setup.h"

namespace {

using test_support::Counted;


// A handler that notes its tag and parameters in the global trail and then
// passes (or not).
std::string Noter(const std::string& message, const std::string& tag, bool pass) {
    // Missing parameters add nothing to the note: "m 1, \"x\"" with tag btn notes "btn1x ", while
    // a bare "m" notes "btn ". The blank at the end separates the visits, and script lines end in
    // a carriage return.
    std::string text = "on " + message + " a, b\r  global trail\r  put \"" + tag + "\" & a & b & \" \" after trail\r";
    // The pass comes after the note, so the trail lists the handlers in the order they were
    // entered. Without it the message ends here and the send counts as handled.
    if (pass) text += "  pass " + message + "\r";
    return text + "end " + message + "\r";
}

// The caller owns the handle and must free it. Empty text gives a handle with nothing copied into
// it, and a failed allocation comes back as null.
Handle TextHandle(const std::string& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    if (h != nullptr && !text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

void SetScriptOf(ObjectHandle object, const std::string& text) {
    Handle h = TextHandle(text);
    // The handle stays this helper's property for the whole call and is freed once the method has
    // returned.
    Send<SetScriptMethod>(object, kSelSetScript, h);
    FreeHandle(h);
}

// A class script is shared by the parts of that class and its subclasses. On the path it comes
// after the part's own script and before the part's card.
void SetClassScriptOf(ClassRecord* cls, const std::string& text) {
    Handle h = TextHandle(text);
    SendClass<SetScriptMethod>(cls, kSelSetClassScript, h);
    FreeHandle(h);
}

// The lock callback reads this flag at each call, so a test can lock messages in the middle of its
// run by setting it.
bool g_locked = false;
bool LockMessages() { return g_locked; }
// Value initialization leaves the other services null; the message lock is the one service these
// tests supply.
DocumentServices MakeServices() {
    DocumentServices services{};
    services.lockMessages = &LockMessages;
    return services;
}
// SetDocumentServices is given the address of this object, so it has to live longer than a single
// test.
const DocumentServices kServices = MakeServices();

// A button-like part class under the text part base.
ClassRecord* TestButtonClass = nullptr;
intptr_t TestButton_InitClass(ClassRecord* cls) {
    // The first byte is the length of the name: 0x0a is 10, the number of letters in testbutton.
    // It must change together with the name.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x0atestbutton"), nullptr, nullptr, nullptr);
    return 0;
}
ClassRecord* NewTestButtonClass() {
    MethodBinding overrides[] = {Bind<&TestButton_InitClass>(kSelInitClass)};
    // Class initialization is the one method overridden; the rest comes from CardPartClass. That
    // also makes the text part class and the component base the next two class scripts on the
    // button's path.
    ClassRecord* cls = _GTN_NEWCLASS2(ClassIdOf("TBut"), CardPartClass, kComponentClassDataSize, 0, 1,
                                      sizeof(CardPart), 0, nullptr, overrides);
    // A class that could not be made is returned as null, and the ASSERT in SetUp stops the test
    // there.
    if (cls != nullptr) TestButton_InitClass(cls);
    return cls;
}

ObjectHandle g_cardViewCard = nullptr;
ObjectHandle CardViewCard() {
    // The caller gets a reference of its own and releases it, as the tests do with the result of
    // GetThisCardObject.
    Retain(g_cardViewCard);
    return g_cardViewCard;
}

// The fixture builds one small world for each test: a home stack with two cards on one background,
// a part on the first card, a part on the background and three stacks that a test may add as
// libraries. Scripts write into the global trail, and tests compare that trail with the expected
// route.
class ObjectPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class table is process-wide, so it is emptied before the built-in classes are
        // registered again. A test that stopped early then cannot leave old classes behind for
        // this one.
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        test_support::InstallProgramImports();
        SetDocumentServices(&kServices);
        g_locked = false;
        ASSERT_NE(ComponentBaseClass, nullptr);
        ASSERT_NE(CardPartClass, nullptr);
        TestButtonClass = NewTestButtonClass();
        ASSERT_NE(TestButtonClass, nullptr);
        std::random_device seed;
        // Two random numbers in the folder name keep test processes that run at the same time out
        // of each other's stack files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("object-path-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(folder_);
        // The count is taken before any stack exists, so TearDown can tell whether path entries
        // made during the test are still there.
        baseEntries_ = CountPathEntries();

        stack_ = NewStack("HOME.STA");
        ASSERT_NE(stack_, nullptr);
        // Cards are numbered from 0 here, and a new stack already has one card. Hold takes over
        // the reference that the message returns.
        first_ = Hold(Send<SubObjectByNumberMethod>(stack_, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
        ASSERT_NE(first_, nullptr);
        // The background is a borrowed pointer read from the card. It is not added to held_, so
        // TearDown must not release it separately.
        background_ = static_cast<Card*>(first_)->background;
        // The second card is put on the same background. That is why bg and stack appear twice in
        // a trail that runs through both cards.
        second_ = Hold(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                   reinterpret_cast<intptr_t>(background_),
                                                   static_cast<const unsigned char*>(nullptr), -1));
        ASSERT_NE(second_, nullptr);
        libraryA_ = NewStack("LIBA.STA");
        libraryB_ = NewStack("LIBB.STA");
        libraryC_ = NewStack("LIBC.STA");
        ASSERT_TRUE(libraryA_ && libraryB_ && libraryC_);
        // The part belongs to the first card, which is also this card, so its owner's path and
        // this card's path are the same one.
        button_ = Hold(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
            first_, kSelCreateSubObject, TestButtonClass, intptr_t(0), Counted("ok").bytes, int32_t(-1), uint8_t(0)));
        ASSERT_NE(button_, nullptr);
        // A background part, seen on the second card.
        backgroundButton_ = Hold(Send<intptr_t(ClassRecord*, ObjectHandle, const unsigned char*, int32_t, uint8_t)>(
            background_, kSelCreateSubObject, TestButtonClass, second_, Counted("shared").bytes, int32_t(-1),
            uint8_t(0)));
        ASSERT_NE(backgroundButton_, nullptr);
        // This card has to be set before the first message-box line, because such a line is sent
        // with this card as its target.
        SetThisCardObject(first_);
        Line("put empty into trail");
    }
    // Switches, libraries and card sources are reset first, then the objects are released, and
    // after that the database, engine and classes go. Releasing objects later would need classes
    // that no longer exist.
    void TearDown() override {
        ClearPendingError();
        SetCommandsFirst(false);
        SetSystemMessagesHeld(false);
        RemoveAllLibraryStacks();
        SetThisCardObject(nullptr);
        SetCardViewCardSource(nullptr);
        g_cardViewCard = nullptr;
        // This check has to follow the removal of the libraries and of this card, since those uses
        // can keep path entries alive.
        EXPECT_EQ(CountPathEntries(), baseEntries_);
        // The cards of each stack are taken out of the cache while the stack is still held, before
        // the references are given up below.
        for (void* o : held_)
            if (ClassOf(o) == StackClass) _GTN_CACHEREMOVESTACKCARDS(o);
        // References are released in the reverse order of creation, so parts and cards go before
        // the home stack they belong to.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) Release(*it);
        held_.clear();
        SetDocumentServices(nullptr);
        _GTN_TERMSTACKDATABASE();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        TestButtonClass = nullptr;
        std::error_code ignored;
        // The files are deleted once the database is shut down. The overload with an error code
        // keeps a failed delete from throwing out of TearDown.
        std::filesystem::remove_all(folder_, ignored);
    }

    // Hold does not retain: it records a reference the caller already has, which TearDown releases
    // once. A null object is not recorded but is returned, so the caller's ASSERT can report it.
    ObjectHandle Hold(intptr_t object) {
        if (object != 0) held_.push_back(reinterpret_cast<void*>(object));
        return reinterpret_cast<ObjectHandle>(object);
    }
    ObjectHandle NewStack(const std::string& name) {
        std::string path = (folder_ / name).string();
        // Creating a stack returns its first card, not the stack, so the stack is reached through
        // the card's owner.
        auto* card = reinterpret_cast<ObjectHandle>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(path).bytes));
        if (card == nullptr) return nullptr;
        ObjectHandle stack = static_cast<Card*>(card)->base.owner;
        // The stack gets its own reference before the card is released, so it does not depend on
        // the card to stay alive.
        Retain(stack);
        Hold(reinterpret_cast<intptr_t>(stack));
        Release(card);
        return stack;
    }

    // These helpers run real message-box lines, so reading or clearing the trail also goes through
    // the script engine and this card.
    static std::string MessageBox() { return test_support::MessageBoxText(); }
    // A message-box line: the message box afterwards, or "error N".
    static std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    static std::string Trail() { return Line("trail"); }
    static void Reset() { Line("put empty into trail"); }

    // Each object and class gets a different tag, so a trail shows exactly who was visited and how
    // often. With stackPasses false, the home stack ends the message.
    void NoteEverywhere(const std::string& message, bool stackPasses = true) {
        SetScriptOf(button_, Noter(message, "btn", true));
        SetClassScriptOf(TestButtonClass, Noter(message, "buttons", true));
        SetClassScriptOf(CardPartClass, Noter(message, "textparts", true));
        SetClassScriptOf(ComponentBaseClass, Noter(message, "parts", true));
        SetScriptOf(backgroundButton_, Noter(message, "bgbtn", true));
        SetScriptOf(first_, Noter(message, "card1", true));
        SetScriptOf(second_, Noter(message, "card2", true));
        SetScriptOf(background_, Noter(message, "bg", true));
        SetScriptOf(stack_, Noter(message, "stack", stackPasses));
        SetScriptOf(libraryA_, Noter(message, "libA", true));
        SetScriptOf(libraryB_, Noter(message, "libB", true));
        SetScriptOf(libraryC_, Noter(message, "libC", true));
    }

    std::filesystem::path folder_;
    // There is one reference here for each entry, in order of creation. An object held twice would
    // need two references.
    std::vector<void*> held_;
    size_t baseEntries_ = 0;
    ObjectHandle stack_ = nullptr;
    ObjectHandle background_ = nullptr;
    ObjectHandle first_ = nullptr;
    ObjectHandle second_ = nullptr;
    ObjectHandle libraryA_ = nullptr;
    ObjectHandle libraryB_ = nullptr;
    ObjectHandle libraryC_ = nullptr;
    ObjectHandle button_ = nullptr;
    ObjectHandle backgroundButton_ = nullptr;
};

// ---- The order of the path ---------------------------------------------------------

TEST_F(ObjectPathTest, AComponentsMessageGoesThroughItsClassScriptsOwnersAndLibrariesLastAddedFirst) {
    NoteEverywhere("m");
    AddLibraryStack(libraryA_, false);
    AddLibraryStack(libraryB_, false);
    Reset();
    // The result is false because each handler passed the message on and nobody ended it. Both
    // parameters reach each handler, as the 1x after each tag shows.
    EXPECT_FALSE(SendObjectMessageText(button_, "m 1, \"x\"", kSendSystem));
    EXPECT_EQ(Trail(), "btn1x buttons1x textparts1x parts1x card11x bg1x stack1x libB1x libA1x ");
    EXPECT_FALSE(HasPendingError());   // a system message nobody ends is dropped
}

TEST_F(ObjectPathTest, AMessageOffThisCardAlsoReachesThisCardsPathBeforeTheLibraries) {
    NoteEverywhere("m");
    AddLibraryStack(libraryA_, false);
    Reset();
    EXPECT_FALSE(SendObjectMessageText(second_, "m 2", kSendSystem));
    // The second card's own path comes first, then this card's path in full, so the shared
    // background and stack are visited twice. The library comes once, at the end.
    EXPECT_EQ(Trail(), "card22 bg2 stack2 card12 bg2 stack2 libA2 ");
    // Sent to the stack, this card counts as visited.
    Reset();
    EXPECT_FALSE(SendObjectMessageText(stack_, "m 3", kSendSystem));
    EXPECT_EQ(Trail(), "stack3 libA3 ");
}

TEST_F(ObjectPathTest, ABackgroundPartGoesToTheCardItIsShownOnAndThenToThisCard) {
    NoteEverywhere("m");
    Reset();
    EXPECT_FALSE(SendObjectMessageText(backgroundButton_, "m", kSendSystem));
    // The part was created with the second card as the card showing it, so card2 follows its class
    // scripts although the part belongs to the background. This card's path comes after that.
    EXPECT_EQ(Trail(), "bgbtn buttons textparts parts card2 bg stack card1 bg stack ");
}

TEST_F(ObjectPathTest, APartsMouseMessagesTravelTheRealPath) {
    SetScriptOf(button_, Noter("mouseup", "btn", true));
    SetScriptOf(first_, Noter("mouseup", "card1", false) + Noter("mousedoubleclick", "double", false));
    // The button has no mousedoubleclick handler and passes mouseup, so the card's script is the
    // one that ends both messages in this test.
    Send<PartNotifyEventMethod>(button_, kSelNotifyEvent, kSelMouseUp, int16_t(1));
    EXPECT_EQ(Trail(), "btn card1 ");
    Reset();
    // With 2 as the last argument the press arrives as mousedoubleclick, which the card handles.
    // With 1 above, the release arrived as plain mouseup.
    Send<PartNotifyEventMethod>(button_, kSelNotifyEvent, kSelMouseDown, int16_t(2));
    EXPECT_EQ(Trail(), "double ");
}

TEST_F(ObjectPathTest, ANewCardsMessagesRunTheHandlersOnItsPath) {
    // The handler is on the stack, so the note proves that the message went from the new card up
    // through its background.
    SetScriptOf(stack_, Noter("newcard", "newcard", false));
    ObjectHandle third = Hold(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                          reinterpret_cast<intptr_t>(background_),
                                                          static_cast<const unsigned char*>(nullptr), -1));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Trail(), "newcard ");
    // A handler of the general message keeps the specific one from going.
    Reset();
    // The stack still has its newcard handler. Ending newobject on the background is what stops
    // newcard, so the trail holds one note.
    SetScriptOf(background_, Noter("newobject", "newobject", false));
    ObjectHandle fourth = Hold(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                           reinterpret_cast<intptr_t>(background_),
                                                           static_cast<const unsigned char*>(nullptr), -1));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(Trail(), "newobject ");
}

TEST_F(ObjectPathTest, AClassMessageGoesToTheClassScriptsOnly) {
    NoteEverywhere("m");
    Reset();
    // The walk starts at the class given and follows its base classes. The button's own script and
    // the cards hold handlers too, but they are not asked.
    EXPECT_FALSE(SendClassMessage(TestButtonClass, "m 7", kSendSystem));
    EXPECT_EQ(Trail(), "buttons7 textparts7 parts7 ");
    EXPECT_FALSE(SendClassMessage(nullptr, "m", kSendSystem));
    // Not a class with class scripts.
    EXPECT_FALSE(SendClassMessage(_GTN_GETCLASSPTR(kClassIdObject), "m", kSendSystem));
}

TEST_F(ObjectPathTest, AnObjectOnlySendStaysOnTheObjectsOwnPath) {
    NoteEverywhere("m");
    AddLibraryStack(libraryA_, false);
    Reset();
    // The same target sent with SendObjectMessageText would go on to card1 and the library. Here
    // the walk ends at the target's own stack.
    EXPECT_FALSE(SendObjectOnlyMessage(second_, "m 4", kSendSystem));
    EXPECT_EQ(Trail(), "card24 bg4 stack4 ");
}

TEST_F(ObjectPathTest, AHandlerThatDoesNotPassEndsTheWalk) {
    NoteEverywhere("m", false);
    AddLibraryStack(libraryA_, false);
    Reset();
    // The stack ends the message, so the send returns true and the library added above is not
    // reached.
    EXPECT_TRUE(SendObjectMessageText(button_, "m 5", kSendCommand));
    EXPECT_EQ(Trail(), "btn5 buttons5 textparts5 parts5 card15 bg5 stack5 ");
}

TEST_F(ObjectPathTest, AMessageSentFromAHandlerStartsAtMeAndMeetsThisCardOnce) {
    // The button has no handler for m, so the inner message moves from the button to its card.
    // That card is also this card, and it is noted once instead of twice.
    SetScriptOf(button_, "on mouseup\r  m 6\rend mouseup\r");
    SetScriptOf(first_, Noter("m", "card1", true));
    SetScriptOf(stack_, Noter("m", "stack", false));
    Reset();
    // This result belongs to mouseup, which the button ends. The inner m is ended by the stack.
    EXPECT_TRUE(SendObjectMessageText(button_, "mouseup", kSendSystem));
    EXPECT_EQ(Trail(), "card16 stack6 ");
}

// ---- Commands first, dropped and held system messages ---------------------------------

TEST_F(ObjectPathTest, CommandsFirstKeepsAHandlerOfABuiltinCommandFromCommandsOnly) {
    // This handler has the name of a built-in command. It overwrites the trail instead of adding
    // to it, so each note stands alone: "mine7", then "mine6".
    SetScriptOf(first_, "on get x\r  global trail\r  put \"mine\" & x into trail\rend get\r");
    SetCommandsFirst(true);
    // The built-in get runs and sets it to 5, while the card's handler is passed over. The empty
    // trail and the value of it below show the two halves of that.
    EXPECT_EQ(Line("get 5"), "");
    EXPECT_EQ(Trail(), "");
    EXPECT_EQ(Line("it"), "5");
    // A system message still reaches the handler while commands go first, because the switch
    // affects commands alone.
    EXPECT_TRUE(SendObjectMessageText(first_, "get 7", kSendSystem));
    EXPECT_EQ(Trail(), "mine7");
    SetCommandsFirst(false);
    EXPECT_EQ(Line("get 6"), "");
    EXPECT_EQ(Trail(), "mine6");
}

TEST_F(ObjectPathTest, UnhandledSystemMessagesAreDroppedButCommandsAreUnknown) {
    EXPECT_FALSE(SendObjectMessageText(first_, "mouseup", kSendSystem));
    EXPECT_FALSE(HasPendingError());
    // A command that nobody handles and that is not built in leaves error 85 pending. The send
    // itself returns false, just as for the dropped system message above, so the pending error
    // tells the two apart.
    EXPECT_FALSE(SendObjectMessageText(first_, "frobnicate 1", kSendCommand));
    ASSERT_TRUE(HasPendingError());
    EXPECT_EQ(GetPendingErrorId(), 85);
    ClearPendingError();
}

TEST_F(ObjectPathTest, HeldSystemMessagesAreNotSentButCommandsAre) {
    SetScriptOf(first_, Noter("mouseup", "card1", false));
    SetSystemMessagesHeld(true);
    EXPECT_TRUE(GetSystemMessagesHeld());
    // The card has a handler for mouseup, so false together with an empty trail means that the
    // message was not sent at all.
    EXPECT_FALSE(SendObjectMessageText(first_, "mouseup", kSendSystem));
    EXPECT_EQ(Trail(), "");
    // The same message sent as a command does run the handler. The trail reads card1 followed by
    // the parameter 1.
    EXPECT_TRUE(SendObjectMessageText(first_, "mouseup 1", kSendCommand));
    EXPECT_EQ(Trail(), "card11 ");
    SetSystemMessagesHeld(false);
}

TEST_F(ObjectPathTest, TheObjectModelsOpenMessagesRunHandlersUnlessMessagesAreLocked) {
    SetScriptOf(first_, Noter("opencard", "card1", true));
    SetScriptOf(background_, Noter("openbackground", "bg", true));
    // The stack takes part twice: it passes openstack, and it ends the opencard that the first
    // card passes on.
    SetScriptOf(stack_, Noter("openstack", "stack", true) + Noter("opencard", "stackcard", false));
    // Opening goes from the outside in, so openstack is sent before openbackground and opencard.
    // The last note is the card's message reaching the stack.
    Send<CardOpenMethod>(first_, kSelOpen, static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(Trail(), "stack bg card1 stackcard ");
    // The card is closed before the second open, so that this open starts from a closed card as
    // the first one did.
    Send<CardCloseMethod>(first_, kSelClose, static_cast<ObjectHandle>(nullptr));
    Reset();
    g_locked = true;
    Send<CardOpenMethod>(first_, kSelOpen, static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(Trail(), "");
    // The card is closed again while the lock is still on, so the opens and closes balance without
    // running more handlers.
    Send<CardCloseMethod>(first_, kSelClose, static_cast<ObjectHandle>(nullptr));
    g_locked = false;
}

// ---- Errors name the real object --------------------------------------------------------

TEST_F(ObjectPathTest, AnErrorInAHandlerLeavesATraceLineWithTheObjectsLongName) {
    // The expression ends after the plus sign, so the put fails while the handler is running and
    // not as an unknown message.
    SetScriptOf(first_, "on m\r  put 1 +\rend m\r");
    EXPECT_FALSE(SendObjectMessageText(first_, "m", kSendCommand));
    ASSERT_TRUE(HasPendingError());
    const std::string trace = GetTraceText();
    // Searching backwards from position 0 matches just the start of the text, so the trace has to
    // begin with the handler's name, a comma and the card's name.
    EXPECT_EQ(trace.rfind("m,card id ", 0), 0u) << trace;
    EXPECT_NE(trace.find("HOME.STA"), std::string::npos) << trace;
    ClearPendingError();
}

// ---- This card, me and the target -----------------------------------------------------

TEST_F(ObjectPathTest, ThisCardIsTheOneSetElseTheCardViewsAndTheCurrentStackIsItsStack) {
    ObjectHandle card = GetThisCardObject();
    EXPECT_EQ(card, first_);
    Release(card);
    ObjectHandle stack = GetCurrentStackObject();
    EXPECT_EQ(stack, stack_);
    Release(stack);
    // With no card set and no card view source installed, there is no this card, and null is
    // returned. The source below fills the gap only because this one is cleared first.
    SetThisCardObject(nullptr);
    EXPECT_EQ(GetThisCardObject(), nullptr);
    g_cardViewCard = second_;
    SetCardViewCardSource(&CardViewCard);
    card = GetThisCardObject();
    EXPECT_EQ(card, second_);
    Release(card);
    // The message-box line has to follow the same choice of card, so its message goes to the
    // second card now.
    SetScriptOf(second_, Noter("m", "card2", false));
    EXPECT_EQ(Line("m 8"), "");
    EXPECT_EQ(Trail(), "card28 ");
}

// What a handler sees of me and the target, read by a command it runs.
struct Probe {
    ObjectHandle me = nullptr;
    ClassRecord* meClass = nullptr;
    ObjectHandle target = nullptr;
    ObjectHandle targetCard = nullptr;
    // The kind starts at -1 because 0, 1 and 2 are real answers. A probe that did not run can then
    // be told from one that found a part.
    int32_t kind = -1;
    uint8_t marked = 0;
};
Probe g_probe;
// This runs as a command inside a handler, because me and the target exist as objects only while a
// message is under way. The test reads the results after the send has ended.
void ProbeCommand() {
    auto keep = [](ObjectHandle held) {
        Release(held);   // the objects outlive the probe
        return held;
    };
    g_probe.me = keep(GetMeObjectHandle());
    g_probe.meClass = GetMeClassRecord();
    g_probe.target = keep(GetTargetObject());
    g_probe.targetCard = keep(GetTargetCardObject());
    g_probe.kind = ClassifyTarget();
    if (g_probe.target != nullptr) {
        // The mark is cleared first, so a 1 afterwards must come from MarkTarget and not from an
        // earlier marking.
        static_cast<ObjectHeader*>(g_probe.target)->mark = 0;
        MarkTarget();
        g_probe.marked = static_cast<ObjectHeader*>(g_probe.target)->mark;
    }
}

TEST_F(ObjectPathTest, AHandlerSeesMeItsClassAndTheTargetAsObjects) {
    // The name is static because its address is given to the command registry. The leading 7 is
    // the length of probeme.
    static constexpr unsigned char kProbe[] = "\x07probeme";
    RegisterCommand(kProbe, &ProbeCommand);
    // The handler sits in the class script, so me is still the button and the class record names
    // the class whose script is running.
    SetClassScriptOf(TestButtonClass, "on m\r  probeme\rend m\r");
    SetScriptOf(background_, "on m\r  probeme\rend m\r");
    SetScriptOf(stack_, "on m\r  probeme\rend m\r");
    // The probe is emptied before each send, so values from the previous send cannot satisfy the
    // next checks.
    g_probe = Probe{};
    EXPECT_TRUE(SendObjectMessageText(button_, "m", kSendCommand));
    EXPECT_EQ(g_probe.me, button_);
    EXPECT_EQ(g_probe.meClass, TestButtonClass);
    EXPECT_EQ(g_probe.target, button_);
    EXPECT_EQ(g_probe.targetCard, first_);
    EXPECT_EQ(g_probe.kind, 0);
    EXPECT_EQ(g_probe.marked, 1);
    g_probe = Probe{};
    EXPECT_TRUE(SendObjectMessageText(second_, "m", kSendCommand));
    // The card has no handler for m, so its background runs it. That changes me but leaves the
    // target as the card the message was sent to.
    EXPECT_EQ(g_probe.me, background_);
    // The class is null here because the handler came from an object's own script and not from a
    // class script.
    EXPECT_EQ(g_probe.meClass, nullptr);
    EXPECT_EQ(g_probe.target, second_);
    EXPECT_EQ(g_probe.targetCard, second_);
    g_probe = Probe{};
    EXPECT_TRUE(SendObjectMessageText(background_, "m", kSendCommand));
    EXPECT_EQ(g_probe.kind, 2);
    // A background sent to directly is not tied to one card, so there is no target card to report.
    EXPECT_EQ(g_probe.targetCard, nullptr);
    g_probe = Probe{};
    EXPECT_TRUE(SendObjectMessageText(stack_, "m", kSendCommand));
    EXPECT_EQ(g_probe.me, stack_);
    EXPECT_EQ(g_probe.kind, 1);
    // A message-box line has this card as its target.
    g_probe = Probe{};
    EXPECT_EQ(Line("m"), "");
    // This card has no handler of its own for m, so me is the background while the target remains
    // the card.
    EXPECT_EQ(g_probe.me, background_);
    EXPECT_EQ(g_probe.target, first_);
}

TEST_F(ObjectPathTest, NothingIsHeldAfterTheOutermostSendEnds) {
    NoteEverywhere("m");
    const size_t before = CountPathEntries();
    EXPECT_FALSE(SendObjectMessageText(button_, "m 9", kSendSystem));
    // The walk passes through class scripts, owners and this card, and the entries it needed must
    // be gone again once the send returns.
    EXPECT_EQ(CountPathEntries(), before);
    EXPECT_EQ(GetMeObjectHandle(), nullptr);
    EXPECT_EQ(GetTargetObject(), nullptr);
}

// ---- Library stacks -----------------------------------------------------------------------

TEST_F(ObjectPathTest, AddingALibraryTwiceKeepsOneEntryAndSendsOpenlibraryOnce) {
    SetScriptOf(libraryA_, Noter("openlibrary", "openA", false) + Noter("closelibrary", "closeA", false));
    AddLibraryStack(libraryA_, false);
    // The second add asks for the front, yet the count stays at 1 and the trail keeps a single
    // openA.
    AddLibraryStack(libraryA_, true);
    EXPECT_EQ(CountLibraryStacks(), 1);
    EXPECT_EQ(Trail(), "openA ");
    // The stack carries its own library flag, which is set with the first add and cleared again on
    // removal.
    EXPECT_EQ(static_cast<Stack*>(libraryA_)->library, 1);
    ObjectHandle got = GetLibraryStack(0);
    EXPECT_EQ(got, libraryA_);
    Release(got);
    // Valid positions run from 0 to the count minus 1. With one library, both 1 and -1 are out of
    // range and give null.
    EXPECT_EQ(GetLibraryStack(1), nullptr);
    EXPECT_EQ(GetLibraryStack(-1), nullptr);
    Reset();
    RemoveLibraryStack(stack_);   // not a library: nothing
    EXPECT_EQ(Trail(), "");
    RemoveLibraryStack(libraryA_);
    EXPECT_EQ(Trail(), "closeA ");
    EXPECT_EQ(CountLibraryStacks(), 0);
    EXPECT_EQ(static_cast<Stack*>(libraryA_)->library, 0);
    AddLibraryStack(first_, false);   // not a stack
    EXPECT_EQ(CountLibraryStacks(), 0);
}

TEST_F(ObjectPathTest, AStackAddedAtTheFrontIsVisitedLast) {
    NoteEverywhere("m");
    AddLibraryStack(libraryA_, false);
    AddLibraryStack(libraryB_, false);
    // With true the stack goes to the front of the list, giving C, A, B. The walk reads the list
    // from its end, so the trail shows libB, libA, libC.
    AddLibraryStack(libraryC_, true);
    Reset();
    EXPECT_FALSE(SendObjectMessageText(stack_, "m", kSendSystem));
    EXPECT_EQ(Trail(), "stack libB libA libC ");
    RemoveAllLibraryStacks();
    EXPECT_EQ(CountLibraryStacks(), 0);
}

TEST_F(ObjectPathTest, TheStackOfMeAndTheCurrentStackAreNotVisitedAgainAsLibraries) {
    NoteEverywhere("m");
    // The home stack is made a library as well. It has already been reached as the button's stack,
    // so the trail shows it once.
    AddLibraryStack(stack_, false);
    AddLibraryStack(libraryA_, false);
    Reset();
    EXPECT_FALSE(SendObjectMessageText(button_, "m", kSendSystem));
    EXPECT_EQ(Trail(), "btn buttons textparts parts card1 bg stack libA ");
    Reset();
    EXPECT_FALSE(SendObjectMessageText(libraryA_, "m", kSendSystem));
    // Here the target is itself a library. It comes first as the target, then this card's path
    // follows, and neither library is visited a second time.
    EXPECT_EQ(Trail(), "libA card1 bg stack ");
}

TEST_F(ObjectPathTest, SavingLibraryStacksSavesEachAndTheOldestFirst) {
    // With no libraries there is nothing to save, and that counts as success: true for the single
    // save and null for saving them all.
    EXPECT_TRUE(SaveOldestLibraryStack());   // none
    EXPECT_EQ(SaveLibraryStacks(), nullptr);
    AddLibraryStack(libraryA_, false);
    AddLibraryStack(libraryB_, false);
    // Stamps far above any tick count: the saved one gets the current count.
    static_cast<Stack*>(libraryA_)->librarySaved = 0xfffffff0u;
    // The smaller stamp means the older save, so 0xffffff00 in library B makes it the one to be
    // saved before A with 0xfffffff0.
    static_cast<Stack*>(libraryB_)->librarySaved = 0xffffff00u;
    EXPECT_TRUE(SaveOldestLibraryStack());
    // The exact new stamp depends on the clock, so the test checks just that B's stamp changed and
    // that A's did not.
    EXPECT_NE(static_cast<Stack*>(libraryB_)->librarySaved, 0xffffff00u);
    EXPECT_EQ(static_cast<Stack*>(libraryA_)->librarySaved, 0xfffffff0u);
    EXPECT_EQ(SaveLibraryStacks(), nullptr);
}

TEST_F(ObjectPathTest, LibraryStacksAreMarkedForTheCollector) {
    AddLibraryStack(libraryA_, false);
    // Both marks are cleared by hand. Library B is a stack too but was not added, so it shows that
    // marking follows the library list.
    static_cast<ObjectHeader*>(libraryA_)->mark = 0;
    static_cast<ObjectHeader*>(libraryB_)->mark = 0;
    MarkLibraryStacks();
    EXPECT_EQ(static_cast<ObjectHeader*>(libraryA_)->mark, 1);
    EXPECT_EQ(static_cast<ObjectHeader*>(libraryB_)->mark, 0);
}

// ---- Key messages ---------------------------------------------------------------------------

// The button stands in for a field view and its field; its selection is
// characters 3 to 5 (stored 0-based start 2, end 5).
ObjectHandle g_fieldOfView = nullptr;
// The view passed in is ignored, so whatever the engine asks about resolves to the test's field.
// The field is retained for the caller.
ObjectHandle FieldOf(ObjectHandle) {
    Retain(g_fieldOfView);
    return g_fieldOfView;
}
bool Selection(ObjectHandle, int32_t* start, int32_t* end) {
    *start = 2;
    *end = 5;
    return true;
}
// Both callbacks are installed together by the address of this table, which is constant and lives
// for the whole run.
const FieldViewAccess kFieldViews{&FieldOf, &Selection};

TEST_F(ObjectPathTest, ArrowKeysGoToThisCardAndExtendedKeysToTheObjectGiven) {
    SetScriptOf(first_, Noter("arrowkey", "arrow", false) + Noter("extarrowkey", "ext", false));
    SetScriptOf(button_, Noter("extarrowkey", "btn", false));
    const struct {
        int16_t code;
        const char* word;
    } arrows[] = {{kKeyLeft, "left"}, {kKeyRight, "right"}, {kKeyUp, "up"}, {31, "down"}};
    for (const auto& row : arrows) {
        Reset();
        // The key code is turned into a word and sent as the first parameter, so the left key
        // notes "arrowleft ".
        EXPECT_TRUE(SendArrowKey(row.code));
        EXPECT_EQ(Trail(), std::string("arrow") + row.word + " ");
    }
    const struct {
        int16_t code;
        const char* word;
    } extended[] = {{kKeyHome, "homekey"}, {kKeyEnd, "endkey"}, {kKeyPageDown, "pagedown"}, {11, "pageup"}};
    for (const auto& row : extended) {
        Reset();
        // Without an object, the key goes to this card. The button's own extarrowkey handler is
        // not asked, which is why the tag is ext.
        EXPECT_TRUE(SendExtArrowKey(row.code, nullptr));
        EXPECT_EQ(Trail(), std::string("ext") + row.word + " ");
    }
    Reset();
    // With an object given, the walk starts there. The button ends the message, so the card's
    // handler is not reached.
    EXPECT_TRUE(SendExtArrowKey(kKeyHome, button_));
    EXPECT_EQ(Trail(), "btnhomekey ");
}

TEST_F(ObjectPathTest, AKeyTypedIntoAFieldSendsTheQuotedCharacterAndTheSelection) {
    // The start is stored 0-based and sent 1-based, while the end is sent as it is: 2 and 5 become
    // 3 and 5. An empty selection therefore has a start one above its end, such as 5,4 for 4 and
    // 4.
    EXPECT_EQ(KeyMessageParameters('a', 2, 5), "\"a\",3,5");
    // A quote character cannot be written between quotes, so the word quote is sent in its place.
    // Return is sent as a word in the same way.
    EXPECT_EQ(KeyMessageParameters('"', 0, 0), "quote,1,0");
    EXPECT_EQ(KeyMessageParameters('\r', 4, 4), "return,5,4");
    SetScriptOf(button_, "on keydown theKey, selStart, selEnd\r  global trail\r"
                         "  put theKey & \"/\" & selStart & \"/\" & selEnd after trail\rend keydown\r"
                         "on specialkey c\r  global trail\r  put \"special\" & c after trail\rend specialkey\r");
    // The script already has a keydown handler, so false here comes from the missing field views
    // and not from a missing handler.
    EXPECT_FALSE(SendKeyMessage(button_, 'a', kKeyMessageDown));   // no field views yet
    SetFieldViewAccess(&kFieldViews);
    g_fieldOfView = button_;
    EXPECT_TRUE(SendKeyMessage(button_, 'a', kKeyMessageDown));
    EXPECT_EQ(Trail(), "a/3/5");
    Reset();
    // The word quote is evaluated on its way to the handler, so c holds the character itself and
    // the trail ends in a real quote mark.
    EXPECT_TRUE(SendKeyMessage(button_, '"', kKeyMessageSpecial));
    EXPECT_EQ(Trail(), "special\"");
    Reset();
    EXPECT_FALSE(SendKeyMessage(button_, 'b', kKeyMessagePressed));   // nobody takes keypressed
    EXPECT_EQ(Trail(), "");
    // The access table and the field are global, so they are cleared before TearDown releases the
    // button they point to.
    SetFieldViewAccess(nullptr);
    g_fieldOfView = nullptr;
}

TEST_F(ObjectPathTest, NewAndDeleteMessagesGoToTheObject) {
    SetScriptOf(stack_, Noter("newcard", "new", false) + Noter("deletecard", "delete", false));
    // The flag chooses the message: true sends newcard and false sends deletecard. No card is
    // created or deleted here; the messages climb from the second card to the stack.
    EXPECT_TRUE(SendNewDeleteMessage(second_, true));
    EXPECT_TRUE(SendNewDeleteMessage(second_, false));
    EXPECT_EQ(Trail(), "new delete ");
    EXPECT_FALSE(SendNewDeleteMessage(nullptr, true));
}

std::vector<std::string> g_hookCalls;
// The hook records the line and the key code together, so the test can see both what was passed on
// and how often.
void PreviousHook(const std::string* text, int32_t key) { g_hookCalls.push_back(*text + "/" + std::to_string(key)); }

TEST_F(ObjectPathTest, TheMessageBoxsReturnAndEnterKeysAreOfferedToThisCardBeforeTheLineRuns) {
    g_hookCalls.clear();
    SetPreviousMessageBoxKeyHook(&PreviousHook);
    const std::string line = "put 6 * 7";
    ResetMessageBoxText();
    // This card has no returnkey handler yet, so the key is not taken. The line then runs, giving
    // 42, and the earlier hook is called with the line and 13.
    MessageBoxEnterKey(&line, kKeyReturn);
    EXPECT_EQ(MessageBox(), "42");
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"put 6 * 7/13"}));
    SetScriptOf(first_, Noter("returnkey", "return", false));
    ResetMessageBoxText();
    // Now the card ends returnkey, so the line does not run and the message box stays empty.
    MessageBoxEnterKey(&line, kKeyReturn);
    EXPECT_EQ(MessageBox(), "");
    EXPECT_EQ(Trail(), "return ");
    ResetMessageBoxText();
    MessageBoxEnterKey(&line, kKeyEnter);   // enterkey is not handled
    EXPECT_EQ(MessageBox(), "42");
    MessageBoxEnterKey(nullptr, kKeyEnter);
    // Of the three calls since the first hook entry, one adds another. The handled Return key and
    // the null line leave the list alone, so the total is 2.
    EXPECT_EQ(g_hookCalls.size(), 2u);
    // The mark that a script was started from the message box must be off again once the key has
    // been dealt with.
    EXPECT_FALSE(GetStartedFromMessageBox());
    SetPreviousMessageBoxKeyHook(nullptr);
}

}  // namespace
