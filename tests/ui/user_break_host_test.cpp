// The user break through the real dialog: Ctrl with the period or comma key
// asks Cancel Requested, whose buttons give continue, break or break and
// edit; no keys, no dialog; the third button only at user level 5.
#include "support/dialog_world.h"

#include <string>

#include "script/modification_checks.h"
#include "script/user_break.h"
#include "ui/answer_dialogs.h"
#include "ui/dialog_layer.h"
#include "ui/user_break_host.h"

using namespace dialog_test;

namespace {

int16_t g_level = 5;
int16_t Level() { return g_level; }
bool Modify() { return true; }
const ModificationSettings kSettings{&Level, &Modify};

class UserBreakHostTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        SetModificationSettings(&kSettings);
        g_level = 5;
        InstallUserBreakHost();   // polled at once: the next poll is due
        ClearUserBreak();
    }
    void TearDown() override {
        win::InjectKeyUp(win::VK_OEM_PERIOD);
        win::InjectKeyUp(win::VK_OEM_COMMA);
        win::InjectKeyUp(win::VK_CONTROL);
        win::PumpMessages();
        ClearUserBreak();
        RemoveUserBreakHost();
        SetModificationSettings(nullptr);
        DialogWorld::TearDown();
    }
    void HoldBreakKeys(int key) {
        win::InjectKeyDown(win::VK_CONTROL);
        win::InjectKeyDown(key);
        win::PumpMessages();
    }
};

TEST_F(UserBreakHostTest, TheBreakKeysAskAndTheButtonsGiveTheCodes) {
    struct Case {
        int key;
        int press;
        int16_t level;
        int32_t code;
        bool third;
    } cases[] = {
        {win::VK_OEM_PERIOD, 1000, 5, 0, true},    // Continue
        {win::VK_OEM_PERIOD, kAnswerSecondButtonId, 5, 43, true},   // Break
        {win::VK_OEM_COMMA, kAnswerThirdButtonId, 5, 201, true},    // Break and edit
        {win::VK_OEM_COMMA, kAnswerSecondButtonId, 2, 43, false},   // no third button below level 5
    };
    for (const Case& c : cases) {
        InstallUserBreakHost();
        ClearUserBreak();
        g_level = c.level;
        HoldBreakKeys(c.key);
        int shown = 0;
        bool third = false;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
            ++shown;
            third = name == "#2152";   // the template with the third button
            Press(dialog, c.press);
        });
        EXPECT_EQ(PollUserBreak(), c.code) << c.press;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(third, c.third) << c.level;
        win::SetDialogTestHook(nullptr);
        win::InjectKeyUp(c.key);
        win::InjectKeyUp(win::VK_CONTROL);
        win::PumpMessages();
    }
}

TEST_F(UserBreakHostTest, WithoutTheKeysNoDialogShows) {
    int shown = 0;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        ++shown;
        Press(dialog, 1000);
    });
    EXPECT_EQ(PollUserBreak(), 0);
    win::InjectKeyDown(win::VK_OEM_PERIOD);   // the period alone is typing
    win::PumpMessages();
    InstallUserBreakHost();
    EXPECT_EQ(PollUserBreak(), 0);
    EXPECT_EQ(shown, 0);
}

}  // namespace
