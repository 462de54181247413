// Messages along the path of the double object world: pass with the same
// parameters, class scripts, this card once, library stacks, commands
// first, direct send and system messages.
#include "statement_test_support.h"

#include <new>

#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"

using namespace script_test;

namespace {

// A handler that notes its tag and the parameters in the global trail, then
// passes (or not).
std::string Noter(const char* message, const char* tag, bool pass) {
    std::string text = std::string("on ") + message + " a, b\r  global trail\r  put \"" + tag +
                       "\" & a & b & \" \" after trail\r";
    if (pass) text += std::string("  pass ") + message + "\r";
    return text + "end " + message + "\r";
}

class MessagePathTest : public StatementTest {
protected:
    std::string Trail() { return Line("trail"); }
    void Reset() { EXPECT_EQ(Line("put empty into trail"), ""); }
};

TEST_F(MessagePathTest, PassGoesUpThePathWithTheSameParameters) {
    MessageClass buttonClass{"button", nullptr, nullptr};
    ScriptRecord classScript(Noter("m", "class", true));
    buttonClass.script = &classScript;
    World().button.SetComponentClass(&buttonClass);
    World().button.SetScript(Noter("m", "btn", true));
    World().card.SetScript(Noter("m", "card", true));
    World().background.SetScript(Noter("m", "bg", true));
    World().stack.SetScript(Noter("m", "stack", false));
    Reset();
    EXPECT_TRUE(SendTopLevelMessage(&World().button, "m 1, \"x\"", kSendCommand));
    EXPECT_EQ(Trail(), "btn1x class1x card1x bg1x stack1x ");
    World().button.SetComponentClass(nullptr);
}

// A command no script on the path took goes straight to the built-in the
// next time only while the path's scripts and objects stay as they were:
// a handler added during the run, one removed, a class given to the
// object, another object at the same address are all met at the next call.
int MissRuns = 0;
DoubleWorld* MissWorld = nullptr;
MessageClass* MissClass = nullptr;

class PathMissTest : public MessagePathTest {
protected:
    void SetUp() override {
        MessagePathTest::SetUp();
        MissRuns = 0;
        MissWorld = &World();
        before_ = RegisterCommand(Counted("tsmiss"), [] {
            ++MissRuns;
            while (TheTokenState.tokenCode != kTokenEndOfLine) NextToken();
        });
    }
    void TearDown() override {
        RegisterCommand(Counted("tsmiss"), before_);
        RegisterCommand(Counted("tschange"), nullptr);
        World().card.SetComponentClass(nullptr);
        MessagePathTest::TearDown();
    }
    CommandBody before_ = nullptr;
};

// go sends tsmiss i, running tschange after pass `changeAt`: how many times
// the built-in ran and the handlers' trail.
std::pair<int, std::string> RunGo(int passes, int changeAt) {
    test_support::MessageBoxLine("put empty into trail");
    std::string text = "on go\r  repeat with i = 1 to " + std::to_string(passes) + "\r    tsmiss i\r    if i = " +
                       std::to_string(changeAt) + " then tschange\r  end repeat\rend go\r";
    MissWorld->card.SetScript(text);
    EXPECT_EQ(test_support::MessageBoxLine("go"), "");
    return {MissRuns, test_support::MessageBoxLine("trail")};
}

TEST_F(PathMissTest, AHandlerAddedOrRemovedDuringTheRunIsMetOrMissedAtTheNextCall) {
    RegisterCommand(Counted("tschange"), [] { MissWorld->background.SetScript(Noter("tsmiss", "bg", false)); });
    EXPECT_EQ(RunGo(4, 2), (std::pair<int, std::string>{2, "bg3 bg4 "}));
    MissRuns = 0;
    World().background.SetScript("");
    World().stack.SetScript(Noter("tsmiss", "stack", false));
    RegisterCommand(Counted("tschange"), [] { MissWorld->stack.SetScript(""); });
    EXPECT_EQ(RunGo(4, 2), (std::pair<int, std::string>{2, "stack1 stack2 "}));
}

TEST_F(PathMissTest, AClassGivenToTheObjectDuringTheRunIsMetAtTheNextCall) {
    MessageClass cardClass{"card", nullptr, nullptr};
    ScriptRecord classScript(Noter("tsmiss", "class", false));
    cardClass.script = &classScript;
    MissClass = &cardClass;
    RegisterCommand(Counted("tschange"), [] { MissWorld->card.SetComponentClass(MissClass); });
    EXPECT_EQ(RunGo(3, 1), (std::pair<int, std::string>{1, "class2 class3 "}));
}

TEST_F(PathMissTest, AnotherObjectAtTheSameAddressHasItsOwnPath) {
    World().card.SetScript(Noter("tsmiss", "card", false));
    alignas(DoubleObject) unsigned char place[sizeof(DoubleObject)];
    auto* first = new (place) DoubleObject("card button id 1 of card id 4", &World().otherCard);
    Reset();
    EXPECT_FALSE(DeliverObjectOnlyMessageText(first, "tsmiss 1", kSendCommand));
    EXPECT_FALSE(DeliverObjectOnlyMessageText(first, "tsmiss 2", kSendCommand));
    first->~DoubleObject();
    auto* second = new (place) DoubleObject("card button id 1 of card id 3", &World().card);
    EXPECT_TRUE(DeliverObjectOnlyMessageText(second, "tsmiss 3", kSendCommand));
    second->~DoubleObject();
    EXPECT_EQ(Trail(), "card3 ");
}

TEST_F(MessagePathTest, OwnersAreNotOfferedToClassScripts) {
    MessageClass cardClass{"card", nullptr, nullptr};
    ScriptRecord classScript(Noter("m", "class", true));
    cardClass.script = &classScript;
    World().card.SetComponentClass(&cardClass);   // only the object sent to is offered
    World().button.SetScript(Noter("m", "btn", true));
    World().stack.SetScript(Noter("m", "stack", false));
    Reset();
    EXPECT_TRUE(SendTopLevelMessage(&World().button, "m 2", kSendCommand));
    EXPECT_EQ(Trail(), "btn2 stack2 ");
    World().card.SetComponentClass(nullptr);
}

TEST_F(MessagePathTest, ThisCardIsVisitedOnceAndLibraryStacksLastAddedFirst) {
    DoubleObject libraryOne{"stack \"Lib1\"", nullptr, true};
    DoubleObject libraryTwo{"stack \"Lib2\"", nullptr, true};
    libraryOne.SetScript(Noter("m", "lib1", false));
    libraryTwo.SetScript(Noter("m", "lib2", true));
    SetLibraryStacks({&libraryOne, &libraryTwo});
    World().button.SetScript(Noter("m", "btn", true));
    World().card.SetScript(Noter("m", "card", true));
    World().stack.SetScript(Noter("m", "stack", true));
    Reset();
    EXPECT_TRUE(SendTopLevelMessage(&World().button, "m 3", kSendCommand));
    EXPECT_EQ(Trail(), "btn3 card3 stack3 lib23 lib13 ");
    SetLibraryStacks({});
}

TEST_F(MessagePathTest, AHandlerCalledFromTheMessageBoxDoesNotMeetThisCardTwice) {
    World().card.SetScript(Noter("m", "card", true) + Lines({"on go", "  m 1", "end go"}));
    World().stack.SetScript(Noter("m", "stack", false));
    Reset();
    EXPECT_EQ(Line("go"), "");
    EXPECT_EQ(Trail(), "card1 stack1 ");
}

TEST_F(MessagePathTest, ASystemMessageOffThisCardAlsoReachesThisCard) {
    World().otherButton.SetScript(Noter("mouseup", "other", true));
    World().card.SetScript(Noter("mouseup", "card", false));
    Reset();
    EXPECT_TRUE(SendTopLevelMessage(&World().otherButton, "mouseup", kSendSystem));
    EXPECT_EQ(Trail(), "other card ");
    // Sent directly (the send command), it stays on its own path.
    Reset();
    bool previous = SwapDirectSend(true);
    EXPECT_FALSE(SendTopLevelMessage(&World().otherButton, "mouseup", kSendSystem));
    SwapDirectSend(previous);
    EXPECT_EQ(Trail(), "other ");
    EXPECT_FALSE(HasPendingError());   // a system message nobody takes is dropped
}

TEST_F(MessagePathTest, HeldSystemMessagesAreNotDelivered) {
    World().card.SetScript(Noter("mouseup", "card", false));
    Reset();
    SetSystemMessagesHeld(true);
    EXPECT_FALSE(SendTopLevelMessage(&World().card, "mouseup", kSendSystem));
    EXPECT_TRUE(SendTopLevelMessage(&World().card, "mouseup", kSendCommand));
    SetSystemMessagesHeld(false);
    EXPECT_EQ(Trail(), "card ");
}

TEST_F(MessagePathTest, CommandsFirstKeepsHandlersOfBuiltinCommandsFromCommands) {
    World().card.SetScript(Lines({"on get x", "  global trail", "  put \"mine\" & x into trail", "end get"}));
    Reset();
    SetCommandsFirst(true);
    EXPECT_EQ(Line("get 5"), "");
    EXPECT_EQ(Trail(), "");
    EXPECT_EQ(Line("it"), "5");
    SetCommandsFirst(false);
    EXPECT_EQ(Line("get 6"), "");
    EXPECT_EQ(Trail(), "mine6");
    // System messages reach handlers either way.
    SetCommandsFirst(true);
    EXPECT_TRUE(SendTopLevelMessage(&World().card, "get 7", kSendSystem));
    SetCommandsFirst(false);
    EXPECT_EQ(Trail(), "mine7");
}

TEST_F(MessagePathTest, AParameterWithoutDataArrivesAsItsText) {
    // A container the object model cannot read answers 60; the parameter is
    // then the words as written.
    static const ObjectServices services{
        [](bool, int16_t* kind) -> ObjectHandle {
            if (!TokenIsWord(Counted("field"))) return nullptr;
            NextToken();
            NextToken();
            *kind = kContainerPart;
            static int object;
            return reinterpret_cast<ObjectHandle>(&object);
        },
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &SendFunctionMessage, nullptr};
    SetObjectServices(&services);
    World().card.SetScript(Noter("m", "card", false));
    Reset();
    EXPECT_TRUE(SendTopLevelMessage(&World().card, "m field 1, 2", kSendCommand));
    EXPECT_EQ(Trail(), "cardfield 12 ");
}

TEST_F(MessagePathTest, AnUnhandledCommandIsLeftPendingAs85) {
    EXPECT_FALSE(SendTopLevelMessage(&World().card, "frobnicate 1", kSendCommand));
    ASSERT_TRUE(HasPendingError());
    EXPECT_EQ(GetPendingErrorId(), kErrUnknownCommand);
    EXPECT_EQ(ComposeErrorText(kErrUnknownCommand, 0), "unknown command 'frobnicate'");
    // While it is pending nothing more is sent.
    World().card.SetScript(Noter("m", "card", false));
    EXPECT_FALSE(SendTopLevelMessage(&World().card, "m", kSendCommand));
    ClearPendingError();
}

}  // namespace
