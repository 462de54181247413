// LUMBRA.INI read at start-up: each key with its default and its limits, a
// missing or damaged file, and the settings-file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "objects/background_info.h"
#include "objects/class_registration.h"
#include "platform/sys/config_folder.h"
#include "platform/util/pstring.h"
#include "support/temp_folder.h"
#include "runtime/korvin.h"
#include "script/registries.h"
#include "shell/class_table.h"
#include "shell/startup_settings.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/keva.h"

namespace {

// Checks how the text of LUMBRA.INI becomes a StartupSettings value and the process-wide state
// that follows from it. SetUp makes a temporary folder the configuration folder, and the tests
// write their file there before each read. Tests of parsing alone go through Read and look at the
// returned struct; the others call ReadStartupSettings and then look at what it changed, such as
// FileHandles or the answer of FrameWindowGeometry. The component order outlives a test, so it is
// put back to the default both before and after each one.
class StartupSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to read
        // settings through an empty folder path.
        ASSERT_FALSE(folder_.path().empty());
        win::SetConfigurationFolder(folder_.path());
        ApplyComponentOrder(kDefaultComponentOrder);
    }
    void TearDown() override {
        // folder_ is destroyed only after TearDown, so the configuration folder stops naming that
        // path while the fixture still owns it.
        win::SetConfigurationFolder("");
        ApplyComponentOrder(kDefaultComponentOrder);
    }
    // Writes the file anew and parses it, so one test can call this many times with different
    // contents. The null argument selects LUMBRA.INI in the configuration folder. The result is
    // only returned: a test that wants the component order in force must pass it to
    // ApplyComponentOrder itself.
    StartupSettings Read(const std::string& contents) {
        folder_.Make("LUMBRA.INI", contents);
        return ParseStartupSettings(nullptr);
    }
    TempFolder folder_;
};

// The text gives left, top, right and bottom, while the expected value is left, top, width and
// height. So 10,20,610,420 becomes 600 wide (610 - 10) and 400 high (420 - 20).
struct FrameCase {
    const char* rect;
    FrameGeometry expected;  // on an 800 by 600 screen
};

TEST_F(StartupSettingsTest, FrameRectangleOrTheWholeScreen) {
    // A rectangle is taken whole or not at all: 10,20,x,420 has three good numbers, yet none of
    // them is kept. In 610,20,10,420 the right edge lies left of the left edge, so it also falls
    // back to the full screen. Spaces around the numbers do no harm.
    const FrameCase cases[] = {
        {"10,20,610,420", {10, 20, 600, 400}},
        {" 10 , 20 , 610 , 420 ", {10, 20, 600, 400}},
        {"10,20,610", {0, 0, 800, 600}},
        {"0,0,0,0", {0, 0, 800, 600}},
        {"610,20,10,420", {0, 0, 800, 600}},
        {"a,b,c,d", {0, 0, 800, 600}},
        {"10,20,x,420", {0, 0, 800, 600}},
        {"", {0, 0, 800, 600}},
    };
    for (const FrameCase& c : cases) {
        folder_.Make("LUMBRA.INI", std::string("[FrameWindow]\nRect=") + c.rect + "\n");
        // FrameWindowGeometry takes only the screen size, so the rectangle has to come from this
        // read, and the read must come first.
        ReadStartupSettings();
        const FrameGeometry got = FrameWindowGeometry(800, 600);
        EXPECT_EQ(got.left, c.expected.left) << c.rect;
        EXPECT_EQ(got.top, c.expected.top) << c.rect;
        EXPECT_EQ(got.width, c.expected.width) << c.rect;
        EXPECT_EQ(got.height, c.expected.height) << c.rect;
    }
}

// The file puts left before top, and the struct is checked by field name. Four different numbers
// are used so that a swapped pair cannot pass unnoticed.
TEST_F(StartupSettingsTest, RectangleIsKeptTopLeftBottomRight) {
    const StartupSettings s = Read("[FrameWindow]\nRect=10,20,610,420\n");
    EXPECT_EQ(s.frameRect.top, 20);
    EXPECT_EQ(s.frameRect.left, 10);
    EXPECT_EQ(s.frameRect.bottom, 420);
    EXPECT_EQ(s.frameRect.right, 610);
}

struct IntCase {
    const char* line;
    // A pointer to member lets one table cover different fields; the loop picks the field with
    // s.*c.field.
    int StartupSettings::*field;
    int expected;
};

TEST_F(StartupSettingsTest, IntegerKeysWithTheirLimits) {
    // An empty line leaves the section without the key, which tests the default. fileHandleCount
    // runs 5 above fileHandles: 50 gives 55, and 60 gives 65. A request of 5 is raised to 15, so
    // the count is 20, while 200 is held at a count of 100. The lower-case maxstacksincardlist
    // shows that key names match whatever their case.
    const IntCase cases[] = {
        {"", &StartupSettings::fileHandles, 50},
        {"", &StartupSettings::fileHandleCount, 55},
        {"FileHandles=5", &StartupSettings::fileHandles, 15},
        {"FileHandles=5", &StartupSettings::fileHandleCount, 20},
        {"FileHandles=200", &StartupSettings::fileHandleCount, 100},
        {"FileHandles=60", &StartupSettings::fileHandleCount, 65},
        {"", &StartupSettings::maxRecentFiles, 4},
        {"MaxRecentFiles=-3", &StartupSettings::maxRecentFiles, 0},
        {"MaxRecentFiles=9", &StartupSettings::maxRecentFiles, 9},
        {"", &StartupSettings::cardCacheSize, 512},
        {"CardCacheSize=1024", &StartupSettings::cardCacheSize, 1024},
        {"", &StartupSettings::minResources, 35},
        {"MinResources=20", &StartupSettings::minResources, 20},
        {"", &StartupSettings::maxStacksInCardList, 64},
        {"maxstacksincardlist=8", &StartupSettings::maxStacksInCardList, 8},
        {"PrintMethod=2", &StartupSettings::printMethod, 2},
        {"MenubarID=1007", &StartupSettings::menubarId, 1007},
        {"NoDeviceBits=1", &StartupSettings::noDeviceBits, 1},
    };
    for (const IntCase& c : cases) {
        const StartupSettings s = Read(std::string("[Init]\n") + c.line + "\n");
        EXPECT_EQ(s.*c.field, c.expected) << c.line;
    }
}

// The section is part of the case because the switches are spread over Init, ToolBar and
// MessageBox. An empty line again means that the key is absent.
struct FlagCase {
    const char* section;
    const char* line;
    bool StartupSettings::*field;
    bool expected;
};

TEST_F(StartupSettingsTest, SwitchesWithTheirDefaults) {
    // LargeView=2 counts as on, so a switch is not limited to 0 and 1. Switches that are on by
    // default, such as BufferedDraw, are tested with 0, since 1 could not be told from the
    // default.
    const FlagCase cases[] = {
        {"Init", "", &StartupSettings::noLogo, false},
        {"Init", "NoLogo=1", &StartupSettings::noLogo, true},
        {"Init", "", &StartupSettings::delayMainWindow, false},
        {"Init", "DelayMainWindow=1", &StartupSettings::delayMainWindow, true},
        {"Init", "LargeView=2", &StartupSettings::largeView, true},
        {"Init", "", &StartupSettings::driverCanStretch, true},
        {"Init", "DriverCanStretch=0", &StartupSettings::driverCanStretch, false},
        {"Init", "DiscardCard=1", &StartupSettings::discardCard, true},
        {"Init", "", &StartupSettings::bufferedDraw, true},
        {"Init", "BufferedDraw=0", &StartupSettings::bufferedDraw, false},
        {"Init", "ReadOnlyHome=1", &StartupSettings::readOnlyHome, true},
        {"ToolBar", "", &StartupSettings::toolBarVisible, true},
        {"ToolBar", "Visible=0", &StartupSettings::toolBarVisible, false},
        {"MessageBox", "", &StartupSettings::messageBoxRuntimeAccess, true},
        {"MessageBox", "RuntimeAccess=0", &StartupSettings::messageBoxRuntimeAccess, false},
        {"MessageBox", "Visible=0", &StartupSettings::messageBoxVisible, false},
    };
    for (const FlagCase& c : cases) {
        const StartupSettings s = Read(std::string("[") + c.section + "]\n" + c.line + "\n");
        EXPECT_EQ(s.*c.field, c.expected) << c.section << " " << c.line;
    }
}

// The four characters are packed into one 32-bit number with the first in the lowest byte, which
// is why masking with 0xFF gives 'A'. Three or seven characters are neither padded nor cut: the
// result is 0, the same as for a missing key.
TEST_F(StartupSettingsTest, ApplicationClassOnlyWhenFourCharacters) {
    EXPECT_EQ(Read("[Init]\nApplicationClass=ABCDEFG\n").applicationClass, 0u);
    EXPECT_EQ(Read("[Init]\nApplicationClass=ABC\n").applicationClass, 0u);
    EXPECT_EQ(Read("[Init]\nApplicationClass=ABCD\n").applicationClass, ClassIdOf("ABCD"));
    EXPECT_EQ(Read("[Init]\nApplicationClass=ABCD\n").applicationClass & 0xFF, uint32_t('A'));
    EXPECT_EQ(Read("").applicationClass, 0u);
}

TEST_F(StartupSettingsTest, HomeWindowTypeWords) {
    // Palette and PALETTE give the same type. Words without a type of their own here, mdi and
    // window, end up like a missing key and leave the choice to the program.
    const std::pair<const char*, uint16_t> cases[] = {
        {"", kHomeTypeProgramChooses},   {"HomeWindowType=Palette", kHomeTypePalette},
        {"HomeWindowType=PALETTE", kHomeTypePalette}, {"HomeWindowType=dialog", kHomeTypeDialog},
        {"HomeWindowType=mdi", kHomeTypeProgramChooses}, {"HomeWindowType=window", kHomeTypeProgramChooses},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Read(std::string("[Init]\n") + line + "\n").homeWindowType, expected) << line;
}

TEST_F(StartupSettingsTest, BackgroundSizeNeedsTwoIntegers) {
    StartupSettings s = Read("[Init]\nBkgndSize=300,200\n");
    EXPECT_EQ(s.bkgndWidth, 300);
    EXPECT_EQ(s.bkgndHeight, 200);
    // A width alone is not kept: both fields stay 0 rather than 300 and 0.
    s = Read("[Init]\nBkgndSize=300\n");
    EXPECT_EQ(s.bkgndWidth, 0);
    EXPECT_EQ(s.bkgndHeight, 0);
    s = Read("[Init]\nBkgndSize=wide,200\n");
    EXPECT_EQ(s.bkgndWidth, 0);
}

TEST_F(StartupSettingsTest, TitlesAndTheirDefaults) {
    StartupSettings s = Read("");
    EXPECT_EQ(s.frameTitle, "Lumbra");
    EXPECT_EQ(s.messageBoxTitle, "MessageBox");
    EXPECT_EQ(s.toolBarTitle, "");
    // -1 stands for a caption height the file does not give.
    EXPECT_EQ(s.toolBarCaptionHeight, -1);
    EXPECT_EQ(s.messageBoxCaptionHeight, -1);
    s = Read("[FrameWindow]\nTitle=My Stacks\n[ToolBar]\nTitle=Tools\nCaptionHeight=12\n"
             "[MessageBox]\nTitle=Msg\nCaptionHeight=9\n");
    EXPECT_EQ(s.frameTitle, "My Stacks");
    EXPECT_EQ(s.toolBarTitle, "Tools");
    EXPECT_EQ(s.toolBarCaptionHeight, 12);
    EXPECT_EQ(s.messageBoxTitle, "Msg");
    EXPECT_EQ(s.messageBoxCaptionHeight, 9);
    // An empty title is not treated alike in both sections: the frame falls back to Lumbra, while
    // the message box keeps the empty text and uses its default only when the key is missing.
    s = Read("[FrameWindow]\nTitle=\n[MessageBox]\nTitle=\n");
    EXPECT_EQ(s.frameTitle, "Lumbra");
    EXPECT_EQ(s.messageBoxTitle, "");
    // A title that is too long is cut rather than refused: of 80 characters the first 63 remain.
    s = Read("[FrameWindow]\nTitle=" + std::string(80, 'x') + "\n");
    EXPECT_EQ(s.frameTitle.size(), 63u);
}

TEST_F(StartupSettingsTest, RecentFilesUpToTheLimitAndTheFirstGap) {
    const std::string files = "[recentfiles]\nfile1=/a.stk\nfile2=/b.stk\nfile3=/c.stk\n";
    EXPECT_EQ(Read(files).recentFiles, (std::vector<std::string>{"/a.stk", "/b.stk", "/c.stk"}));
    // The limit comes from the Init section of the same file, so it applies to the list read along
    // with it.
    EXPECT_EQ(Read("[Init]\nMaxRecentFiles=2\n" + files).recentFiles,
              (std::vector<std::string>{"/a.stk", "/b.stk"}));
    // -3 is raised to 0, and a limit of 0 leaves no room even for file1.
    EXPECT_TRUE(Read("[Init]\nMaxRecentFiles=-3\n" + files).recentFiles.empty());
    // Reading counts up from file1 and stops at the first missing number. With file2 absent, file3
    // is not reached.
    EXPECT_EQ(Read("[recentfiles]\nfile1=/a.stk\nfile3=/c.stk\n").recentFiles,
              (std::vector<std::string>{"/a.stk"}));
}

TEST_F(StartupSettingsTest, MissingOrDamagedFileGivesTheDefaults) {
    const StartupSettings defaults;
    // The text holds zero bytes, so the string below is built with an explicit length; built from
    // the pointer alone it would end at the first zero. The 1 taken off sizeof is the terminator
    // the compiler adds.
    static const char kGarbage[] = "\x01\x02\xff\xfe garbage [[[ ==\n\0\0\0";
    // The last text breaks the syntax line by line: a section never closed, a key with no value, a
    // value with no key, a doubled bracket and a rectangle of bare commas.
    for (const std::string& contents :
         {std::string(), std::string(kGarbage, sizeof kGarbage - 1),
          std::string("[Init\nFileHandles\n=7\n[FrameWindow]]\nRect==,,,\n")}) {
        const StartupSettings s = Read(contents);
        EXPECT_EQ(s.fileHandles, defaults.fileHandles);
        EXPECT_EQ(s.maxRecentFiles, defaults.maxRecentFiles);
        EXPECT_TRUE(s.frameRect.IsEmpty());
        EXPECT_EQ(s.componentOrder, kDefaultComponentOrder);
        EXPECT_EQ(s.frameTitle, "Lumbra");
    }
    // A missing file is a different case from the empty one in the loop, so the file left by the
    // last Read is removed and the parser is called directly.
    std::filesystem::remove(std::filesystem::path(folder_.path()) / "LUMBRA.INI");
    const StartupSettings missing = ParseStartupSettings(nullptr);
    EXPECT_EQ(missing.fileHandles, 50);
    EXPECT_EQ(missing.cardCacheSize, 512);
    EXPECT_FALSE(missing.noLogo);
}

TEST_F(StartupSettingsTest, ReadingHandsTheDatabaseItsValues) {
    folder_.Make("LUMBRA.INI", "[Init]\nFileHandles=200\nCardCacheSize=256\nDiscardCard=1\nMinResources=20\n");
    ReadStartupSettings();
    // The count stops at 100 and FileHandles is 5 below it, hence 95 and not 200.
    EXPECT_EQ(FileHandles, 95);
    EXPECT_EQ(CardCacheSize, 256);
    EXPECT_TRUE(_GTN_GETDISCARDCARD());
    EXPECT_EQ(_GTN_GETMINRESOURCES(), 20);
    // A threshold the database does not take leaves the one it has.
    folder_.Make("LUMBRA.INI", "[Init]\nFileHandles=5\nMinResources=150\n");
    ReadStartupSettings();
    EXPECT_EQ(FileHandles, 15);
    // The second file does not mention DiscardCard, and the flag goes back to off: a read replaces
    // the earlier value instead of adding to it.
    EXPECT_FALSE(_GTN_GETDISCARDCARD());
    EXPECT_EQ(_GTN_GETMINRESOURCES(), 20);
    // Reading an empty file hands the defaults over again, which also keeps 15 and 256 from
    // reaching later tests.
    folder_.Make("LUMBRA.INI", "");
    ReadStartupSettings();
    EXPECT_EQ(FileHandles, kDefaultFileHandles);
    EXPECT_EQ(CardCacheSize, kDefaultCardCacheSize);
}

TEST_F(StartupSettingsTest, ComponentOrderPutsTheNamedOnesFirst) {
    EXPECT_EQ(ComponentOrderOf("canvas"), 0);
    EXPECT_EQ(ComponentOrderOf("button"), 1);
    EXPECT_EQ(ComponentOrderOf("field"), 2);
    // The blank after the comma is not taken as part of the name, since button is still found at
    // place 1.
    const StartupSettings s = Read("[CardComponent]\nOrder=field, button\n");
    ApplyComponentOrder(s.componentOrder);
    EXPECT_EQ(ComponentOrderOf("field"), 0);
    EXPECT_EQ(ComponentOrderOf("button"), 1);
    // The others keep what they had.
    EXPECT_EQ(ComponentOrderOf("canvas"), 0);
    EXPECT_EQ(ComponentOrderOf("paintobject"), 6);
    // Unknown names are skipped but still take their place in the list.
    ApplyComponentOrder("nosuchclass,PaintObject");
    // nosuchclass uses up place 0, so paintobject gets 1. Its name is found although the list
    // spells it PaintObject.
    EXPECT_EQ(ComponentOrderOf("paintobject"), 1);
    EXPECT_EQ(ComponentOrderOf("nosuchclass"), -1);
}

TEST_F(StartupSettingsTest, DefaultBackgroundSizeReachesTheBackgroundClass) {
    // Classes left by an earlier test are cleared away first, so that registration starts afresh
    // and the default width read below is the built-in one.
    ShutdownScriptEngine();
    FreeAllClasses();
    ForgetBuiltinClasses();
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    ASSERT_NE(BackgroundInfoClass, nullptr);
    const int16_t width = InfoClassVariables(BackgroundInfoClass).defaultWidth;
    // A width of 0 means that no size is set, so the class must keep the width it had.
    folder_.Make("LUMBRA.INI", "[Init]\nBkgndSize=0,200\n");
    ReadStartupSettings();
    ApplyDefaultBkgndSize();
    EXPECT_EQ(InfoClassVariables(BackgroundInfoClass).defaultWidth, width);
    folder_.Make("LUMBRA.INI", "[Init]\nBkgndSize=321,123\n[CardComponent]\nOrder=field,button\n");
    ReadStartupSettings();
    ApplyDefaultBkgndSize();
    EXPECT_EQ(InfoClassVariables(BackgroundInfoClass).defaultWidth, 321);
    EXPECT_EQ(InfoClassVariables(BackgroundInfoClass).defaultHeight, 123);
    // Nothing here calls ApplyComponentOrder. The calls above are enough to move field from its
    // default place 2 to 0.
    EXPECT_EQ(ComponentOrderOf("field"), 0);
    // Puts default settings back in force before the classes go, so 321 by 123 is not still
    // remembered when a later test applies the size.
    folder_.Make("LUMBRA.INI", "");
    ReadStartupSettings();
    ShutdownScriptEngine();
    FreeAllClasses();
    ForgetBuiltinClasses();
    _GTN_TERMSTACKDATABASE();
}

TEST_F(StartupSettingsTest, HelpersReadAndWriteCountedStrings) {
    folder_.Make("LUMBRA.INI", "[Init]\nNoLogo=1\nFileHandles=30\n");
    folder_.Make("OTHER.INI", "[Colors]\nred=255\n");
    unsigned char init[] = "\x04Init";
    // These strings start with a length byte, here 11. The literal is split because F is a hex
    // digit and would otherwise be read as part of the \x escape; the same holds for Colors, blue
    // and 12 below.
    unsigned char key[] = "\x0b" "FileHandles";
    // A null file name means LUMBRA.INI.
    EXPECT_EQ(ReadProfileInt(nullptr, init, key), 30);
    unsigned char other[] = "\x09OTHER.INI";
    unsigned char colors[] = "\x06" "Colors";
    unsigned char red[] = "\x03red";
    EXPECT_EQ(ReadProfileInt(other, colors, red), 255);
    unsigned char value[256] = {0};
    // The answer is the length of the text, which is also stored in value[0]; the characters start
    // at value + 1.
    EXPECT_EQ(ReadProfileString(other, colors, red, value), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value + 1), value[0]), "255");
    // With a null key the names of the section's keys are listed, each ended by a carriage return:
    // 6 + 1 for NoLogo and 11 + 1 for FileHandles make 19.
    EXPECT_EQ(ReadProfileString(nullptr, init, nullptr, value), 19);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value + 1), value[0]), "NoLogo\rFileHandles\r");
    unsigned char blue[] = "\x04" "blue";
    unsigned char text[] = "\x02" "12";
    EXPECT_TRUE(WriteSettingString(other, colors, blue, text));
    EXPECT_EQ(ReadProfileInt(other, colors, blue), 12);
    // A null text removes the key, after which reading it gives length 0.
    EXPECT_TRUE(WriteSettingString(other, colors, blue, nullptr));
    EXPECT_EQ(ReadProfileString(other, colors, blue, value), 0);
    // With the key null as well the whole section goes, so red, never removed by name, now reads
    // as 0.
    EXPECT_TRUE(WriteSettingString(other, colors, nullptr, nullptr));
    EXPECT_EQ(ReadProfileInt(other, colors, red), 0);
}

}  // namespace
