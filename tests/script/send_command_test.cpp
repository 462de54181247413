// The send command over the double objects: direct delivery along the
// object's own path, system messages nobody takes, the built-in commands
// only, and its errors.
#include "statement_test_support.h"

#include "script/script_constants.h"
#include "script/send_command.h"

using namespace script_test;

namespace {

DoubleWorld* TheWorld = nullptr;

// "other" names the button of the other card, "button" the one of this card.
MessageObject* ResolveDouble() {
    if (TokenIsWord(Counted("other"))) {
        NextToken();
        return &TheWorld->otherButton;
    }
    if (TokenIsWord(Counted("button"))) {
        NextToken();
        return &TheWorld->button;
    }
    return nullptr;
}

std::string Noter(const char* message, const char* tag, bool pass) {
    std::string text = std::string("on ") + message + " a\r  global trail\r  put \"" + tag +
                       "\" & a & \" \" after trail\r";
    if (pass) text += std::string("  pass ") + message + "\r";
    return text + "end " + message + "\r";
}

class SendCommandTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        TheWorld = &World();
        SetSendTargetResolver(&ResolveDouble);
        EXPECT_EQ(Line("put empty into trail"), "");
    }
    void TearDown() override {
        SetSendTargetResolver(nullptr);
        StatementTest::TearDown();
    }
};

TEST_F(SendCommandTest, SendGoesAlongTheObjectsOwnPathOnly) {
    World().otherButton.SetScript(Noter("m", "other", true));
    World().stack.SetScript(Noter("m", "stack", true));
    World().card.SetScript(Noter("m", "card", true) +
                           Lines({"on go", "  send \"m 5\" to other", "end go"}));
    EXPECT_EQ(Line("go"), "error 85");   // passed by everyone on its path
    EXPECT_EQ(Line("trail"), "other5 stack5 ");
}

TEST_F(SendCommandTest, SendWithoutToGoesToThisCard) {
    World().card.SetScript(Noter("m", "card", false));
    EXPECT_EQ(Line("send \"m 1\""), "");
    EXPECT_EQ(Line("trail"), "card1 ");
}

TEST_F(SendCommandTest, AnUntakenSystemMessageIsNoErrorButAnUnknownWordIs) {
    EXPECT_EQ(Line("send \"mouseUp\" to button"), "");
    ExecuteCommandLine("send \"zorch 1\" to button");
    ASSERT_TRUE(HasPendingError());
    EXPECT_EQ(GetPendingErrorId(), kErrUnknownCommand);
    EXPECT_EQ(ComposeErrorText(kErrUnknownCommand, 0), "unknown command 'zorch'");
    ClearPendingError();
}

TEST_F(SendCommandTest, SendToTheApplicationRunsBuiltinCommandsOnly) {
    World().card.SetScript(Lines({"on put", "  global trail", "  put \"handler\" into trail", "end put"}));
    EXPECT_EQ(Line("send \"put 3 into trail\" to tarn"), "");
    EXPECT_EQ(Line("trail"), "3");
    EXPECT_EQ(Line("send \"m 1\" to hypercard"), "error 85");
}

TEST_F(SendCommandTest, Errors) {
    EXPECT_EQ(Line("send empty"), "error 87");
    EXPECT_EQ(Line("send \"m\" to nothing"), "error 72");
    SetThisCard(nullptr);
    EXPECT_EQ(Line("send \"m\""), "error 98");
    SetThisCard(&World().card);
    // The delivery mode is back after every way out.
    EXPECT_FALSE(SwapDirectSend(false));
}

}  // namespace
