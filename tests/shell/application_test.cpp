// The application object: every global property word read and set with its
// errors, the lock modifier, the compatibility bits, the per-run reset, the
// user level at idle, autosave on the clock, the recent files, the edit tools
// and the Browse command, and the start without stacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/dde_client.h"
#include "commands/sound_playback.h"
#include "graphics/visual_effects.h"
#include "objects/stack_info.h"
#include "objects/stack_object.h"
#include "platform/sys/config_folder.h"
#include "platform/util/ticks.h"
#include "script/message_box.h"
#include "script/message_path.h"
#include "script/native_variables.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "shell/application.h"
#include "shell/application_internal.h"
#include "shell/class_table.h"
#include "shell/startup_command_line.h"
#include "stackdb/codec/block_codec.h"
#include "script/engine_imports.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "objects/card_object.h"
#include "support/counted.h"
#include "support/value_text.h"
#include "support/script_engine_setup.h"

namespace {

using test_support::Counted;

// The clock stands still unless a test assigns it, which makes the autosave deadlines exact
// numbers.
uint32_t g_ticks = 1000;
uint32_t FakeTicks() { return g_ticks; }

// The host takes plain function pointers, which cannot carry a test object, so the calls are
// counted in globals that SetUp zeroes.
int g_splashArmed = 0;
int g_splashDestroyed = 0;
int g_errorsShown = 0;
void ArmSplash() { ++g_splashArmed; }
void DestroySplash() { ++g_splashDestroyed; }
void ShowError() { ++g_errorsShown; }
// Null means that no card view is open, which is how each test starts.
ObjectHandle g_cardView = nullptr;
ObjectHandle CardView() { return g_cardView; }

// Gives each test a fresh application object with its own configuration folder, a fake clock and a
// host that only counts calls. TearDown undoes these in an order that lets it check that the
// application object is really gone.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears classes left by an earlier test, so that registration starts from an empty table.
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(TarnApplicationClass, nullptr);
        // The random name keeps test processes that run at the same time out of each other's
        // settings files.
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() /
                  ("application-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(folder_);
        // The folder, the clock and the host are all in place before the application object is
        // made, so whatever it reads as it starts comes from the test and not from the user's
        // machine.
        win::SetConfigurationFolder(folder_.string());
        SetTickSource(&FakeTicks);
        g_ticks = 1000;
        g_splashArmed = g_splashDestroyed = g_errorsShown = 0;
        g_cardView = nullptr;
        host_ = ApplicationHost{};
        host_.armSplashTimer = &ArmSplash;
        host_.destroySplash = &DestroySplash;
        host_.showPendingError = &ShowError;
        host_.currentCardView = &CardView;
        SetApplicationHost(&host_);
        app_ = NewObject<TarnApplication>(TarnApplicationClass);
        ASSERT_NE(app_, nullptr);
        ASSERT_EQ(App(), app_);
    }
    void TearDown() override {
        ClearPendingError();
        // The application put itself into the document slot as it started.
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        // The handler slot has let go of its reference by now, so this release is the last one and
        // App() turns null. With the two steps swapped, the check below would still find the
        // object.
        Release(app_);
        EXPECT_EQ(App(), nullptr);
        SetApplicationHost(nullptr);
        SetTickSource(nullptr);
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        win::SetConfigurationFolder("");
        // The error code overload keeps a folder that cannot be removed from throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A message-box line: its error, or 0 and the message box's text.
    std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    // Joins the stored paths with "|" in list order, newest first, so one comparison checks both
    // content and order. An empty list gives "".
    std::string Recent() {
        std::string lines;
        // Variable lines are numbered from 1, and the last number is included.
        for (int32_t n = 1; n <= CountVariableLines(true, Counted("recentfiles")); ++n) {
            unsigned char line[256];
            GetVariableLine(true, Counted("recentfiles"), n, line);
            if (!lines.empty()) lines += "|";
            lines += std::string(reinterpret_cast<const char*>(line + 1), line[0]);
        }
        return lines;
    }

    std::filesystem::path folder_;
    ApplicationHost host_{};
    TarnApplication* app_ = nullptr;
};

// One row is read, set and read again, each step as its own message-box line. The row {"linesize",
// "1", "-3", "0"} reads 1, accepts -3 without an error and then reads 0, because the value is
// limited and not refused.
struct PropertyCase {
    const char* word;
    const char* initial;   // the reading before (null: not compared)
    const char* value;     // what it is set to (null: not set)
    const char* after;     // the reading after the set line has run (null: not compared)
    const char* setError = "";   // "" when the set succeeds
};

// Every word of the vocabulary, in its order. Values a run changes only for
// itself (the locks, dragspeed, numberformat, itemdelimiter) read back reset.
const PropertyCase kProperties[] = {
    {"activewindow", "", nullptr, nullptr},
    {"autoadjustwindowsize", "false", "true", "true"},
    {"autoformat", "false", "true", "false"},
    {"autosave", "60", "30", "30"},
    {"blindtyping", "false", "true", "true"},
    {"busycursor", "error 86", "banana", nullptr, "error 180"},
    {"busycursordelay", "3", "5", "5"},
    {"cursor", "10", "banana", nullptr, "error 180"},   // each run ends at cursor 10
    {"dragspeed", "0", "-5", "0"},
    {"editbkgnd", "false", "false", "false"},
    {"findselect", "false", "true", "true"},
    {"formatvariables", "false", "true", "true"},
    {"fullscreen", "false", "true", "true"},
    {"hcmessagepath", "false", "true", "true"},
    {"itemdelimiter", ",", "\";\"", ","},
    {"language", "English", "\"French\"", "French"},
    {"lockmessages", "false", "true", "false"},
    {"lockrecent", "false", "true", "true"},
    {"lockscreen", "false", "true", "false"},
    {"longwindowtitles", "false", "true", "true"},
    {"messages", "error 86", "true", nullptr, "error 86"},
    {"newwindowstyle", "zoom", "\"plain\"", "plain"},
    {"newdialogwindowstyle", "captiondialog", "\"nosize\"", "nosize"},
    {"newpalettewindowstyle", "nosizezoom", "\"rounded\"", "rounded"},
    {"numberformat", "0.######", "\"0.00\"", "0.######"},
    {"recent", "error 86", "true", nullptr, "error 86"},
    {"screen", "error 86", "true", nullptr, "error 86"},
    {"scriptfont", nullptr, nullptr, nullptr},
    {"scriptsize", "0", "12", "0"},
    {"scriptstyle", "plain", "\"bold\"", "plain"},
    {"scripttextfont", nullptr, nullptr, nullptr},
    {"scripttextsize", "0", "12", "0"},
    {"scripttextstyle", "plain", "\"italic\"", "plain"},
    {"stepwidth", "0", "5", "5"},
    {"targetwindow", "", nullptr, nullptr},
    {"textarrows", "true", "false", "false"},
    {"userlevel", "5", "3", "3"},
    {"usermodify", "false", "true", "true"},
    {"backcolor", "0", "12", "12"},
    {"brush", "8", "40", "8"},
    {"centered", "false", "true", "true"},
    {"filled", "false", "true", "true"},
    {"filleffect", nullptr, nullptr, nullptr},
    {"forecolor", "255", "3", "3"},
    {"grid", "false", "true", "true"},
    {"linesize", "1", "-3", "0"},
    {"multiple", "false", "true", "true"},
    {"multispace", "1", "4", "4"},
    {"pattern", "12", "5", "5"},
    {"polysides", "4", "6", "6"},
    {"powerkeys", "false", "true", "true"},
    {"textalign", "left", "center", "center"},
    {"textcolor", "255", "7", "7"},
    {"textfont", nullptr, nullptr, nullptr},
    {"textheight", "16", "20", "20"},
    {"textsize", "12", "18", "18"},
    {"textstyle", "plain", "\"bold\"", "bold"},
    {"scroll", "error 145", "0", nullptr, "error 145"},
    {"scrollbar", "error 145", "true", nullptr, "error 145"},
    {"scrollbars", "error 145", "true", nullptr, "error 145"},
    {"scrollframe", "error 145", "true", nullptr, "error 145"},
    {"sizebox", "error 145", "true", nullptr, "error 145"},
    {"titlebar", "error 145", "true", nullptr, "error 145"},
    {"windowtitle", "error 145", "\"x\"", nullptr, "error 145"},
    {"windowtype", "error 145", "\"palette\"", nullptr, "error 145"},
    {"hccompatibility", "messagepath", "\"go,find\"", "find,go"},
    {"safecompact", "true", "false", "false"},
    {"home", "", "none", ""},
    {"locksystemmessages", "false", "false", "false"},
    {"printtextfont", nullptr, nullptr, nullptr},
    {"printtextsize", "12", "10", "10"},
    {"printtextstyle", "plain", "\"italic\"", "italic"},
    {"printtextalign", "left", "right", "right"},
    {"printtextheight", "16", "14", "14"},
    {"printmargins", "0,0,0,0", "\"1,2,3,4\"", "1,2,3,4"},
    {"printorientation", "default", "\"landscape\"", "landscape"},
    {"printscaling", "100", "-5", "100"},
    {"openwithnewwindow", "true", "false", "false"},
    {"environment", "player", "\"x\"", nullptr, "error 86"},
    {"tarn25compatibility", "false", "true", "true"},
    {"scriptparserflags", "none", "\"stack\"", "stack"},
    {"printmethod", "0", "7", "1"},
    {"discardcard", nullptr, "true", "true"},
    {"minressize", nullptr, "20", "20"},
    {"volume", "255,255", "10,20", "10,20"},
    {"dialogresult", "", "\"abc\"", "abc"},
    {"lockerrordialogs", "false", "true", "true"},
    {"openstacksreadonly", "false", "true", "true"},
    {"dialogtitlebar", "true", "false", "false"},
    {"timeout", "1000", "-4", "0"},
    {"printer", "", "\"Laser\"", "Laser"},
    {"fullscreenpos", "0,0", "\"10,20\"", "10,20"},
};

TEST_F(ApplicationTest, EveryPropertyWordReadsAndSets) {
    // Pins the number of rows, so a row cannot be dropped or added unnoticed.
    ASSERT_EQ(std::size(kProperties), 92u);
    std::set<std::string> words;
    for (int i = 0; i < kAppPropertyCount; ++i) {
        const unsigned char* word = AppPropertyWordText(i);
        words.insert(std::string(reinterpret_cast<const char*>(word + 1), word[0]));
        // Looking up the word at position i must lead back to the id at position i, so the word
        // list and the id list have to stay in step.
        EXPECT_EQ(LookupApplicationProperty(word), AppPropertyId(i));
    }
    // All rows work on one application object, so their order matters: hcmessagepath is set to
    // true in an earlier row, and that is why hccompatibility first reads "messagepath". Moving a
    // row can change what a later one should expect.
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.word);
        // Catches a row whose word is not in the vocabulary at all.
        EXPECT_TRUE(words.count(c.word));
        const std::string reading = Line(std::string("the ") + c.word);
        if (c.initial != nullptr) {
            EXPECT_EQ(reading, c.initial);
        }
        // Rows without a value are only read.
        if (c.value == nullptr) continue;
        EXPECT_EQ(Line(std::string("set the ") + c.word + " to " + c.value), c.setError);
        if (c.after != nullptr) {
            EXPECT_EQ(Line(std::string("the ") + c.word), c.after);
        }
    }
    // Text height follows the size; the parser flags go back.
    EXPECT_EQ(Line("the textheight"), "24");
    // These two flags together are every flag there is, so they read back as "all".
    EXPECT_EQ(Line("set the scriptparserflags to \"property,stack\""), "");
    EXPECT_EQ(Line("the scriptparserflags"), "all");
    EXPECT_EQ(Line("set the scriptparserflags to none"), "");
    // A single number sets both channels.
    EXPECT_EQ(Line("set the volume to 40"), "");
    EXPECT_EQ(Line("the volume"), "40,40");
    // The output has one level: the mean of the two channels.
    EXPECT_EQ(Line("set the volume to 255,0"), "");
    // A full channel counts 65535 / 2, rounded down to 32767 or 0x7FFF, and the silent one adds 0.
    EXPECT_EQ(GetSoundVolume(), 0x7FFFu);
    EXPECT_EQ(Line("set the volume to 255"), "");
    // Two full channels give 32767 + 32767 = 65534, or 0xFFFE, and so never quite 0xFFFF.
    EXPECT_EQ(GetSoundVolume(), 0xFFFEu);   // each half rounded down before the sum
}

// The DDE client waits what the application's timeout property says.
TEST_F(ApplicationTest, TheDdeClientWaitsTheTimeout) {
    EXPECT_EQ(GetDdeTimeOut(), 1000u);
    EXPECT_EQ(Line("set the timeout to 250"), "");
    EXPECT_EQ(GetDdeTimeOut(), 250u);
    EXPECT_EQ(GetDdeWaitOrDefault(), 250u);
    EXPECT_EQ(Line("set the timeout to 0"), "");
    EXPECT_EQ(GetDdeTimeOut(), 0u);
    // Zero is stored and read back as zero, but the wait itself falls back to 1000.
    EXPECT_EQ(GetDdeWaitOrDefault(), 1000u);
}

TEST_F(ApplicationTest, RangeAndTypeErrors) {
    // A value of the wrong kind gives an error, while a number outside the range, such as user
    // level 9 or text size 0, is dropped without one. A script therefore learns of the second kind
    // only by reading the property again.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"set the brush to abc", "error 50"},
        {"set the filled to 3", "error 63"},
        {"set the printmargins to 3", "error 67"},
        {"set the fullscreenpos to \"x\"", "error 66"},
        {"set the newwindowstyle to \"banana\"", "error 102"},
        {"set the hccompatibility to \"banana\"", "error 177"},
        {"set the scriptparserflags to \"banana\"", "error 177"},
        {"set the printorientation to \"sideways\"", "error 93"},
        {"set the numberformat to \"0.0x\"", "error 127"},
        {"set the textstyle to \"wobbly\"", "error 112"},
        {"set the textalign to wobbly", "error 111"},
        {"set the stepwidth to \"x\"", "error 50"},
        {"set the timeout to \"x\"", "error 50"},
        {"set the short brush to 3", "error 68"},
        {"set the userlevel to 9", ""},
        {"set the textsize to 0", ""},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(Line(line), expected) << line;
    // Out of range values change nothing.
    EXPECT_EQ(Line("the userlevel"), "5");
    EXPECT_EQ(Line("the textsize"), "12");
    // The refused size must not recompute the height either.
    EXPECT_EQ(Line("the textheight"), "16");
}

TEST_F(ApplicationTest, TheLockModifierNamesTheThreeLocks) {
    // "the lock screen" reads the same property as "the lockscreen".
    EXPECT_EQ(Line("the lock screen"), "false");
    // Within one run the lock holds; the run's end takes it away.
    EXPECT_EQ(Line("set the lock messages to true"), "");
    EXPECT_EQ(app_->lockMessages, 0);
    EXPECT_EQ(Line("set the lock recent to true"), "");
    // Unlike the message and screen locks, this one outlasts the run that set it.
    EXPECT_EQ(Line("the lockrecent"), "true");
    // The modifier works with the three lock words only; another property after it is an error.
    EXPECT_EQ(Line("the lock cursor"), "error 86");
}

TEST_F(ApplicationTest, LockScreenCountsAndTheRunsEndResets) {
    Send<AppFlagMethod>(app_, kSelSetLockScreen, uint8_t(1));
    Send<AppFlagMethod>(app_, kSelSetLockScreen, uint8_t(1));
    // Locks nest: each set adds one and each clear takes one away, so two sets and one clear leave
    // the screen locked.
    EXPECT_EQ(app_->lockScreenCount, 2);
    Send<AppFlagMethod>(app_, kSelSetLockScreen, uint8_t(0));
    EXPECT_EQ(Send<intptr_t()>(app_, kSelGetLockScreen), 1);
    app_->dragSpeed = 7;
    app_->busyFrame = 3;
    AppResetIdleState();
    // The reset drops the count to zero whatever its depth, so a script that forgot to unlock
    // cannot leave the screen locked after its run.
    EXPECT_EQ(app_->lockScreenCount, 0);
    EXPECT_EQ(app_->dragSpeed, 0);
    EXPECT_EQ(app_->busyFrame, 0);
    // The countdown is refilled from the delay, not set to zero, so the next run waits the full
    // number of sets before the busy cursor moves.
    EXPECT_EQ(app_->busyCountdown, app_->busyCursorDelay);
}

TEST_F(ApplicationTest, TheRunsEndEmptiesTheVisualEffectQueue) {
    {
        // The inner block ends the scanner place before the reset runs, and the text stays alive
        // for as long as it is scanned.
        ScannerPlace place;
        const unsigned char text[] = "dissolve slowly\r";
        StartScanning(text);
        ObjectHandle effect = ReadVisualEffect();
        ASSERT_NE(effect, nullptr);
        AddVisualEffect(effect);
    }
    // Shows that the queue was filled, since an empty one would let the last check pass without
    // testing the reset.
    ASSERT_TRUE(HasVisualEffects());
    AppResetIdleState();
    EXPECT_FALSE(HasVisualEffects());
}

TEST_F(ApplicationTest, TheBusyCursorAdvancesOnceInFourSets) {
    // With a delay of 3, the first three sets leave the frame at 0. The fourth moves it to 1 and
    // refills the countdown to 3.
    EXPECT_EQ(app_->busyCountdown, 3);
    // Within one handler the countdown carries over.
    for (int i = 0; i < 3; ++i) {
        // The property is set by direct messages because every message-box line ends a run, and
        // the end of a run refills the countdown. Four such lines would never reach the fourth
        // set.
        ScannerPlace place;
        const unsigned char text[] = "busy\r";
        StartScanning(text);
        // The setter reads the new value, "busy", from the scanner, so scanning must start first.
        // The id goes in the low word and 0xFFFF in the high word; the cast to uint16_t keeps a
        // negative id from spilling into the high word.
        EXPECT_EQ(Send<PropertyByIdMethod>(app_, kSelSetPropertyById, int32_t(uint16_t(AppPropertyId(kApCursor)) |
                                                                                0xFFFF0000u),
                                           static_cast<ChunkList*>(nullptr)),
                  0);
        EXPECT_EQ(app_->busyFrame, 0);
    }
    ScannerPlace place;
    const unsigned char text[] = "busy\r";
    StartScanning(text);
    Send<PropertyByIdMethod>(app_, kSelSetPropertyById, int32_t(uint16_t(AppPropertyId(kApCursor)) | 0xFFFF0000u),
                             static_cast<ChunkList*>(nullptr));
    EXPECT_EQ(app_->busyFrame, 1);
    EXPECT_EQ(app_->busyCountdown, 3);
}

TEST_F(ApplicationTest, CompatibilityNoneClearsEveryBitAndTheEngineSwitches) {
    EXPECT_EQ(Line("set the hccompatibility to \"all\""), "");
    EXPECT_EQ(Line("the hccompatibility"), "all");
    // The message path has a property word of its own but belongs to the same set, so "all" turns
    // it on and "none" turns it off.
    EXPECT_EQ(Line("the hcmessagepath"), "true");
    EXPECT_EQ(Line("set the hccompatibility to \"none\""), "");
    EXPECT_EQ(app_->hcCompatibility, 0u);
    EXPECT_EQ(Line("the hcmessagepath"), "false");
    EXPECT_EQ(Send<intptr_t(uint32_t)>(app_, kSelIsHCCompatibility, kHcFind), 0);
}

TEST_F(ApplicationTest, AStackAtUserLevelTwoLowersTheLevelAtIdle) {
    EXPECT_EQ(AppUserLevel(), 5);
    // Without a stack the requested level holds.
    AppIdle();
    EXPECT_EQ(app_->userLevel, 5);
    Send<AppValueMethod>(app_, kSelSetUserLevel, int16_t(2));
    EXPECT_EQ(app_->userLevel, 2);
    EXPECT_EQ(app_->editTool, 0);   // levels 1 and 2 choose browse
    // Idle applies the requested level. The level staying at 2 shows that setting it also records
    // it as the request; otherwise idle would bring back the 5.
    AppIdle();
    EXPECT_EQ(app_->userLevel, 2);
}

TEST_F(ApplicationTest, AutosaveZeroNeverArmsAndTheFirstCheckArms) {
    // The property reads 60 while the field holds ticks: the interval is the property times 60,
    // here 3600.
    EXPECT_EQ(app_->autoSaveInterval, 3600u);
    Send<AppAutoSaveMethod>(app_, kSelSetAutoSave, int32_t(0));
    EXPECT_EQ(app_->autoSaveInterval, 0u);
    EXPECT_EQ(app_->autoSaveDeadline, 0u);
    // Deferring must not arm a timer that is off: with interval 0 the deadline stays 0.
    Send<AppValueMethod>(app_, SelectorOf("DeferAutoSave"), int16_t(20));
    EXPECT_EQ(app_->autoSaveDeadline, 0u);
    Send<AppAutoSaveMethod>(app_, kSelSetAutoSave, int32_t(2));
    EXPECT_EQ(app_->autoSaveInterval, 120u);
    // The deadline is the present tick plus the interval: 1000 + 2 * 60 = 1120.
    EXPECT_EQ(app_->autoSaveDeadline, 1120u);
    // Input near the deadline moves it later.
    g_ticks = 1110;
    // At tick 1110 only 10 ticks remain, fewer than the 20 asked for, so the deadline moves from
    // 1120 to 1140.
    Send<AppValueMethod>(app_, SelectorOf("DeferAutoSave"), int16_t(20));
    EXPECT_EQ(app_->autoSaveDeadline, 1140u);
    g_ticks = 1000;
    // At tick 1000 the deadline is 140 ticks away, well over 20, so it stays where it is.
    Send<AppValueMethod>(app_, SelectorOf("DeferAutoSave"), int16_t(20));
    EXPECT_EQ(app_->autoSaveDeadline, 1140u);
}

TEST_F(ApplicationTest, RecentFilesKeepTheNewestAndMoveAReopenToTheTop) {
    // Room for four paths and five additions: the oldest, "/a", falls off the end.
    app_->maxRecentFiles = 4;
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"}) AddRecentPath(app_, Counted(path));
    EXPECT_EQ(Recent(), "/e|/d|/c|/b");
    AddRecentPath(app_, Counted("/e"));
    EXPECT_EQ(Recent(), "/e|/d|/c|/b");
    // A path already in the list moves from third place to the top. It is neither added twice nor
    // does it push another path out.
    AddRecentPath(app_, Counted("/c"));
    EXPECT_EQ(Recent(), "/c|/e|/d|/b");
    // The list goes to the settings file and comes back.
    WriteRecentFiles(app_);
    for (int i = 0; i < 4; ++i) DeleteVariableLine(true, Counted("recentfiles"), 1);
    EXPECT_EQ(Recent(), "");
    ReadRecentFiles(app_);
    EXPECT_EQ(Recent(), "/c|/e|/d|/b");
    // A path keeps its letter case.
    AddRecentPath(app_, Counted("/Mixed/Case.stk"));
    WriteRecentFiles(app_);
    for (int i = 0; i < 4; ++i) DeleteVariableLine(true, Counted("recentfiles"), 1);
    ReadRecentFiles(app_);
    // The new path takes the place of "/b", the last in a full list, and comes back from the file
    // with its capitals.
    EXPECT_EQ(Recent(), "/Mixed/Case.stk|/c|/e|/d");
    // With no room only the newest stays.
    app_->maxRecentFiles = 0;
    AddRecentPath(app_, Counted("/z"));
    EXPECT_EQ(Recent(), "/z");
}

TEST_F(ApplicationTest, BrowseTogglesBetweenPaintAndBrowse) {
    Send<AppValueMethod>(app_, kSelSetEditTool, int16_t(1));
    // The command needs a card view.
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdToggleEditTool, uint16_t(0), 0u, nullptr), 0);
    g_cardView = app_;   // any object stands for the view here
    // Starts at a value the command does not give, so the check below proves that it was written.
    int32_t check = -1;
    // A first argument of 0 only asks: the command answers that it is available and fills in the
    // check mark, but the tool stays. An argument of 1 carries it out, from tool 1 to 0 and then
    // back to 1. The argument 2 is not handled and gives 0.
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdToggleEditTool, uint16_t(0), 0u, &check), 1);
    EXPECT_EQ(check, 1);
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdToggleEditTool, uint16_t(1), 0u, nullptr), 1);
    EXPECT_EQ(app_->editTool, 0);
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdToggleEditTool, uint16_t(1), 0u, nullptr), 1);
    EXPECT_EQ(app_->editTool, 1);
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdToggleEditTool, uint16_t(2), 0u, nullptr), 0);
}

TEST_F(ApplicationTest, BackgroundEditingFromBrowseTakesThePreviousTool) {
    // The previous tool is browse: background editing stays off.
    Send<AppValueMethod>(app_, kSelSetEditTool, int16_t(1));
    Send<AppValueMethod>(app_, kSelSetEditTool, int16_t(0));
    Send<AppValueMethod>(app_, kSelSetEditTool, int16_t(0));
    // Written directly, so the test does not depend on what the tool messages above recorded as
    // the previous tool.
    app_->oldEditTool = 0;
    Send<AppFlagMethod>(app_, kSelSetEditBkGnd, uint8_t(1));
    EXPECT_EQ(app_->editBkgnd, 0);
    app_->oldEditTool = 1;
    // Browse cannot edit the background, so the request first switches to the previous tool, here
    // 1, and then turns background editing on.
    Send<AppFlagMethod>(app_, kSelSetEditBkGnd, uint8_t(1));
    EXPECT_EQ(app_->editTool, 1);
    EXPECT_EQ(app_->editBkgnd, 1);
    // Browse turns it off again.
    Send<AppValueMethod>(app_, kSelSetEditTool, int16_t(0));
    EXPECT_EQ(app_->editBkgnd, 0);
}

TEST_F(ApplicationTest, NoStackAndNoHomeArmsOnlyTheSplashTimer) {
    // The test's own folder is empty, so the search for a home stack finds none, whatever the
    // machine has installed.
    SetCurrentStackFolder(Counted(folder_.string()));
    Send<OperationMethod>(app_, kSelRun);
    // With nothing opened the splash stays up on its timer. A home stack that is not there is no
    // error, so none is shown.
    EXPECT_EQ(g_splashArmed, 1);
    EXPECT_EQ(g_splashDestroyed, 0);
    EXPECT_EQ(app_->homeStack, nullptr);
    EXPECT_EQ(g_errorsShown, 0);
    // The Home command stays unavailable without a new search.
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdGoHome, uint16_t(0), 0u, nullptr), 0);
    // TearDown does not reset this folder, so the test does it itself.
    SetCurrentStackFolder(nullptr);
}

std::vector<ObjectHandle> g_openedCards;   // retained
// Retains the card so it can be examined after the start has let go of it; the test must release
// each one. Returning true reports that the card was opened.
bool OpenCard(ObjectHandle card, bool, int16_t, int16_t) {
    Retain(card);
    g_openedCards.push_back(card);
    return true;
}

TEST_F(ApplicationTest, AHomeStackOpensWhenEveryCommandLineStackFails) {
    // Creating, saving and reopening a stack goes through this table, so it is completed with the
    // engine's functions and the block codec and installed before the first stack is made.
    KevaImportTable imports = KevaImports();
    FillScriptEngineImports(&imports);
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&imports);
    // A home stack in the folder stacks are looked for in.
    const std::string home = (folder_ / "Home").string();
    auto card = reinterpret_cast<ObjectHandle>(
        SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(home).bytes));
    ASSERT_NE(card, nullptr);
    // Creating a stack hands back a card, and its owner is the new stack.
    ObjectHandle homeStack = static_cast<Card*>(card)->base.owner;
    ASSERT_TRUE(_GTN_SAVESTACK(homeStack, 0, 0));
    // The card is let go and the stack's cards leave the cache, so the start has to load the home
    // stack from the saved file instead of finding it in memory.
    Release(card);
    _GTN_CACHEREMOVESTACKCARDS(homeStack);
    SetCurrentStackFolder(Counted(folder_.string()));
    host_.openCardInWindow = &OpenCard;
    SetApplicationHost(&host_);
    const std::string missing = (folder_ / "missing.stk").string();
    // The first entry is the program name, so the missing stack is the only one asked for.
    const char* argv[] = {"lumbra", missing.c_str()};
    SaveCommandLine(2, argv);
    Send<OperationMethod>(app_, kSelRun);
    // The failed stack is reported once; the home stack's first card opens.
    EXPECT_EQ(g_errorsShown, 1);
    // An opened stack takes the splash down at once, and its timer is not armed.
    EXPECT_EQ(g_splashDestroyed, 1);
    EXPECT_EQ(g_splashArmed, 0);
    ASSERT_NE(app_->homeStack, nullptr);
    ASSERT_EQ(g_openedCards.size(), 1u);
    EXPECT_EQ(static_cast<Card*>(g_openedCards[0])->base.owner, app_->homeStack);
    // These are the references taken in OpenCard; they are given back while the stack database is
    // still running.
    for (ObjectHandle opened : g_openedCards) Release(opened);
    g_openedCards.clear();
    // The saved command line outlives the test, so it is put back to the program name alone and a
    // later start does not look for the missing stack.
    const char* none[] = {"lumbra"};
    SaveCommandLine(1, none);
    SetCurrentStackFolder(nullptr);
    // The application gives up its home stack before the database that holds it is shut down.
    Send<AppObjectMethod>(app_, kSelSetHomeStack, static_cast<ObjectHandle>(nullptr));
    _GTN_TERMSTACKDATABASE();
}

TEST_F(ApplicationTest, IdleObjectsWithIntervalZeroStopTheApplicationsOwnIdle) {
    std::vector<ObjectHandle> none;
    EXPECT_EQ(Send<intptr_t()>(app_, kSelIsIdleDue), 1);
    Send<AppIdleObjectMethod>(app_, kSelAddIdleObject, static_cast<ObjectHandle>(app_), 0u, int16_t(0));
    // An interval of 0 is a real setting and differs from -1, which means that no idle object is
    // registered.
    EXPECT_EQ(app_->idleInterval, 0);
    Send<AppValueMethod>(app_, kSelSetUserLevel, int16_t(4));
    // Written to the field directly, so the level itself stays 4 until idle applies the request.
    // While the interval is 0 AppIdle leaves it alone; after the object is removed the same call
    // lowers it to 2.
    app_->requestedUserLevel = 2;   // would lower the level at idle
    AppIdle();
    EXPECT_EQ(app_->userLevel, 4);
    Send<AppObjectMethod>(app_, kSelRemoveIdleObject, static_cast<ObjectHandle>(app_));
    EXPECT_EQ(app_->idleInterval, -1);
    AppIdle();
    EXPECT_EQ(app_->userLevel, 2);
}

TEST_F(ApplicationTest, TheApplicationAnswersTheModificationChecks) {
    EXPECT_EQ(Line("set the userlevel to 1"), "");
    EXPECT_EQ(AppUserLevel(), 1);
    // The lowest user level does not stop a script from setting usermodify.
    EXPECT_EQ(Line("set the usermodify to true"), "");
    EXPECT_EQ(app_->userModify, 1);
}

}  // namespace
