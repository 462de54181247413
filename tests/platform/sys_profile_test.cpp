// Settings files: reading, lists with their buffer cuts, writing that keeps
// the rest of the file, and the confinement of script-side writes.
#include "platform/sys/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/sys/config_folder.h"
#include "platform/util/paths.h"
#include "support/temp_folder.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(temp.path().empty());
        config = temp.MakeFolder("config");
        win::SetConfigurationFolder(config);
    }
    // The folder setting is shared by the whole process; the empty string brings the default back
    // for tests outside this fixture.
    void TearDown() override { win::SetConfigurationFolder(""); }
    // Write and Read go straight to the disk below the temporary folder, so they show the true
    // bytes and spelling of a file without using the calls under test.
    void Write(const std::string& name, const std::string& text) { temp.Make("config/" + name, text); }
    std::string Read(const std::string& name) { return temp.Read("config/" + name); }
    std::string Get(const char* section, const char* key, const char* def = "", const char* file = "TEST.INI") {
        char buffer[256];
        // Each read through this helper also checks that the answer is the length of the text,
        // without the terminating zero. Values longer than 255 bytes would come back cut.
        int n = win::GetPrivateProfileString(section, key, def, buffer, sizeof buffer, file);
        EXPECT_EQ(size_t(n), std::string(buffer).size());
        return buffer;
    }
    // The list form as one text with "|" for each terminating zero.
    std::string List(const char* section, int size, int* answer, const char* file = "TEST.INI") {
        // Four guard bytes follow the size that the call is told about. If one of them changes,
        // the call has written past its buffer.
        std::string buffer(size_t(size) + 4, '#');
        *answer = win::GetPrivateProfileString(section, nullptr, "unused", buffer.data(), size, file);
        std::string shown;
        // Shows the raw bytes, so the names "ab" and "cd" in a 10-byte buffer become "ab|cd||###",
        // where the "#" are bytes the call never wrote.
        for (int i = 0; i < size; ++i) shown += buffer[size_t(i)] == '\0' ? '|' : buffer[size_t(i)];
        EXPECT_EQ(buffer.substr(size_t(size)), "####") << "wrote past the buffer";
        return shown;
    }

    TempFolder temp;
    std::string config;
};

// Several cases below depend on details here: the padded blanks, the quotes, the second [init]
// with a key of its own, and the missing line end after the last value.
const char kSample[] =
    "; settings\r\n"
    "[Init]\r\n"
    "  NoLogo = 1  \r\n"
    "Title=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Comment=a ; b\r\n"
    ";Hidden=1\r\n"
    "Empty=\r\n"
    "[Other]\r\n"
    "Key=other\r\n"
    "[init]\r\n"
    "NoLogo=2\r\n"
    "Extra=from duplicate\r\n"
    "[Last]\r\n"
    "Final=no newline";

TEST_F(ProfileTest, ReadsValuesWithTheOldRules) {
    Write("TEST.INI", kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Init", "NoLogo", "1"},               // blanks trimmed; the first of two sections counts
        {"INIT", "nologo", "1"},               // case-insensitive
        {" Init ", " NoLogo ", "1"},           // blanks around the asked names too
        {"Init", "Title", "  spaced  "},       // quotes keep the text inside
        {"Init", "Single", "x"},
        {"Init", "Comment", "a ; b"},          // ";" only starts a comment at the start of a line
        {"Init", "Hidden", "default"},
        {"Init", "Empty", ""},
        {"Init", "Extra", "default"},          // the duplicate section is not read
        {"Other", "key", "other"},
        {"Last", "Final", "no newline"},       // last line without a line end
        {"Missing", "Key", "default"},
    };
    // The default differs from every stored value, so a key that is present but empty, which gives
    // "", can be told from a missing one, which gives "default".
    for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
    // A null default counts as an empty string.
    EXPECT_EQ(Get("Missing", "Key", nullptr), "");
    EXPECT_EQ(Get("Init", "NoLogo", "d", "ABSENT.INI"), "d");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
    Write("TEST.INI", "[s]\nk=abcdef\n");
    char buffer[4] = {'#', '#', '#', '#'};
    // Four bytes hold three characters and the terminating zero, and the answer counts only the
    // characters.
    EXPECT_EQ(win::GetPrivateProfileString("s", "k", "", buffer, 4, "TEST.INI"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(win::GetPrivateProfileString("s", "k", "", buffer, 0, "TEST.INI"), 0);
    // With size 0 nothing may be written, not even a terminating zero, so the "a" from the call
    // before is still there.
    EXPECT_EQ(buffer[0], 'a');
}

TEST_F(ProfileTest, IntegersTakeLeadingDigitsAndSign) {
    Write("TEST.INI", "[n]\na=42\nb= -3\nc=12abc\nd=abc\ne=\nf=99999999999\n");
    // The default 7 is only for a missing key: a value without leading digits, or an empty one,
    // gives 0. "12abc" stops at the "a", and a number too large for an int becomes the largest int
    // instead of wrapping round.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -3}, {"c", 12}, {"d", 0}, {"e", 0}, {"f", 2147483647}, {"missing", 7}};
    for (const Case& c : cases) EXPECT_EQ(win::GetPrivateProfileInt("n", c.key, 7, "TEST.INI"), c.expected) << c.key;
}

TEST_F(ProfileTest, KeyAndSectionListsWithBufferCuts) {
    Write("TEST.INI", "[A]\nab=1\ncd=2\nAB=dup\n[b]\nx=1\n[a]\nzz=3\n");
    // The answer counts each name with its own zero but not the closing one: "ab" and "cd" give 3
    // + 3 = 6 and need 7 bytes. A list that is cut answers size - 2, since the last two bytes are
    // both zeros. Each shown text must be exactly as long as its size.
    struct Case {
        const char* section;
        int size;
        const char* shown;
        int answer;
    } cases[] = {
        {"A", 10, "ab|cd||###", 6},    // duplicates once; the duplicate section is not listed
        {"a", 7, "ab|cd||", 6},        // exactly fits
        {"A", 6, "ab|c||", 4},         // last name cut, two zeros, size - 2
        {"A", 4, "ab||", 2},
        {"A", 3, "a||", 1},
        {"A", 2, "||", 0},
        {"A", 1, "|", 0},
        {"none", 5, "||###", 0},
        {nullptr, 10, "A|b||#####", 4},   // sections, first spelling, once each
        {nullptr, 4, "A|||", 2},
        {nullptr, 3, "A||", 1},
    };
    for (const Case& c : cases) {
        int answer = -1;
        std::string shown = List(c.section, c.size, &answer);
        std::string expected = c.shown;
        // Bytes after the double zero are left alone.
        for (size_t i = 0; i < expected.size(); ++i) {
            // Puts the expected "#" into the result, so that only the bytes up to the double zero
            // are compared. The guard bytes past the size are checked separately in List.
            if (expected[i] == '#') shown[i] = '#';
        }
        EXPECT_EQ(shown, expected) << (c.section ? c.section : "(sections)") << " size " << c.size;
        EXPECT_EQ(answer, c.answer) << (c.section ? c.section : "(sections)") << " size " << c.size;
    }
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
    Write("TEST.INI", "; head\r\n[Init]\r\nNoLogo=1\r\n; note\r\n\r\n[Other]\r\nKey=v");
    // The steps build on each other: each expected text is the whole file after that step and the
    // input of the next, so they can't be reordered. They show that an old key keeps its spelling,
    // a new one goes after the section's last key and before the trailing comment, and added lines
    // take the file's CRLF ends. Deleting something absent succeeds and changes nothing.
    struct Step {
        const char* section;
        const char* key;
        const char* value;
        const char* expected;
    } steps[] = {
        {"init", "NOLOGO", "0", "; head\r\n[Init]\r\nNoLogo=0\r\n; note\r\n\r\n[Other]\r\nKey=v"},
        {"Init", "New", "x y", "; head\r\n[Init]\r\nNoLogo=0\r\nNew=x y\r\n; note\r\n\r\n[Other]\r\nKey=v"},
        {"Other", "Second", "2", "; head\r\n[Init]\r\nNoLogo=0\r\nNew=x y\r\n; note\r\n\r\n[Other]\r\nKey=v\r\nSecond=2\r\n"},
        {"Fresh", "k", "1",
         "; head\r\n[Init]\r\nNoLogo=0\r\nNew=x y\r\n; note\r\n\r\n[Other]\r\nKey=v\r\nSecond=2\r\n[Fresh]\r\nk=1\r\n"},
        {"Init", "nologo", nullptr, "; head\r\n[Init]\r\nNew=x y\r\n; note\r\n\r\n[Other]\r\nKey=v\r\nSecond=2\r\n[Fresh]\r\nk=1\r\n"},
        {"other", nullptr, nullptr, "; head\r\n[Init]\r\nNew=x y\r\n; note\r\n\r\n[Fresh]\r\nk=1\r\n"},
        {"Absent", nullptr, nullptr, "; head\r\n[Init]\r\nNew=x y\r\n; note\r\n\r\n[Fresh]\r\nk=1\r\n"},
        {"Init", "Absent", nullptr, "; head\r\n[Init]\r\nNew=x y\r\n; note\r\n\r\n[Fresh]\r\nk=1\r\n"},
    };
    for (const Step& s : steps) {
        // The name is asked for in lower case while the file on disk is TEST.INI. The write has to
        // find that file and not make a second one beside it.
        EXPECT_TRUE(win::WritePrivateProfileString(s.section, s.key, s.value, "test.ini"));
        EXPECT_EQ(Read("TEST.INI"), s.expected) << s.section << "/" << (s.key ? s.key : "(null)");
    }
}

TEST_F(ProfileTest, DeletingADuplicatedSectionRemovesEveryCopy) {
    // Only the first of two equal sections is read. If just that one were deleted, the hidden [S]
    // would become the first, and a=old would suddenly be answered.
    Write("TEST.INI", "[s]\na=1\n[t]\nb=2\n[S]\na=old\n");
    EXPECT_TRUE(win::WritePrivateProfileString("s", nullptr, nullptr, "TEST.INI"));
    EXPECT_EQ(Read("TEST.INI"), "[t]\nb=2\n");
    EXPECT_EQ(Get("s", "a", "gone"), "gone");
}

TEST_F(ProfileTest, LinksAndPermissionsSurviveAWrite) {
    std::string target = temp.Make("real/Target.ini", "[s]\nk=1\n");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The link is in the configuration folder and its target outside it. The program's own writes
    // follow such a link, unlike script writes.
    std::filesystem::create_symlink(target, config + "/LINKED.INI");
    EXPECT_TRUE(win::WritePrivateProfileString("s", "k", "2", "LINKED.INI"));
    // A write that put a new file in place of the name would turn the link into a plain file and
    // leave the target unchanged, so both ends are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(config + "/LINKED.INI"));
    EXPECT_EQ(temp.Read("real/Target.ini"), "[s]\nk=2\n");
    // The target was limited to its owner, and a rewritten file must not fall back to the wider
    // default permissions.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ProfileTest, NewFileAndFolderAreMade) {
    // Neither of the two folder levels exists yet; the first write makes them both.
    win::SetConfigurationFolder(config + "/deeper/still");
    EXPECT_TRUE(win::WritePrivateProfileString("Init", "NoLogo", "1", "LUMBRA.INI"));
    // A new file gets plain "\n" line ends, as there are no existing lines to follow.
    EXPECT_EQ(temp.Read("config/deeper/still/LUMBRA.INI"), "[Init]\nNoLogo=1\n");
    EXPECT_EQ(win::GetPrivateProfileInt("init", "nologo", 0, "lumbra.ini"), 1);
}

TEST_F(ProfileTest, WritesThatWouldBreakTheFileAreRefused) {
    Write("TEST.INI", "[s]\na=1\n");
    // Each of these would read back as something else: "]" closes the section name early, "="
    // moves the end of the key, a leading ";" or "[" turns the line into a comment or a section,
    // and a line break adds a line of its own.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {nullptr, "a", "1"}, {"", "a", "1"},     {"s]x", "a", "1"}, {"s\n[t", "a", "1"}, {"s", "", "1"},
        {"s", "a=b", "1"},   {"s", "a\nb", "1"}, {"s", ";a", "1"},  {"s", "[a", "1"},    {"s", "a", "1\r\nb=2"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(win::WritePrivateProfileString(c.section, c.key, c.value, "TEST.INI"))
            << (c.section ? c.section : "(null)") << "/" << c.key;
    }
    // One check after the loop is enough, since any refused write that had changed the file would
    // still show here.
    EXPECT_EQ(Read("TEST.INI"), "[s]\na=1\n");
    EXPECT_FALSE(win::WritePrivateProfileString("s", "a", "1", nullptr));
}

TEST_F(ProfileTest, WinIniIsInTheSameFolder) {
    EXPECT_TRUE(win::WriteProfileString("intl", "sCountry", "Sweden"));
    EXPECT_TRUE(win::WriteProfileString("windows", "device", "PDF,lumbra,out.pdf"));
    EXPECT_EQ(Read("WIN.INI"), "[intl]\nsCountry=Sweden\n[windows]\ndevice=PDF,lumbra,out.pdf\n");
    char buffer[64];
    // The answer 18 is the length of the value, 3 + 1 + 6 + 1 + 7, and the names match in any case
    // as in the other settings files.
    EXPECT_EQ(win::GetProfileString("Windows", "Device", "", buffer, sizeof buffer), 18);
    EXPECT_STREQ(buffer, "PDF,lumbra,out.pdf");
    EXPECT_EQ(win::GetProfileInt("intl", "iCountry", 46), 46);
}

TEST_F(ProfileTest, NamesWithFoldersAreHostPaths) {
    // A name with a folder in it is used as a path of its own and is not looked up in the
    // configuration folder.
    std::string path = temp.Make("elsewhere/Other.ini", "[s]\nk=v\n");
    EXPECT_EQ(Get("s", "k", "", path.c_str()), "v");
    // A name with no file behind it keeps the spelling asked for. Once a file matches in another
    // case, as Mixed.Ini does below, the path takes the spelling on disk.
    EXPECT_EQ(win::ProfileFilePath("other.INI"), JoinPath(config, "other.INI"));
    Write("Mixed.Ini", "");
    EXPECT_EQ(win::ProfileFilePath("MIXED.INI"), JoinPath(config, "Mixed.Ini"));
}

TEST_F(ProfileTest, ScriptWritesStayInsideTheConfigurationFolder) {
    // Covers both kinds of slash, a drive prefix, "..", a wrong or missing ending, an ending with
    // no name before it, and a line break ahead of the ending.
    const char* refused[] = {"../x.ini", "/etc/x.ini", "x.txt", "sub/x.ini", "sub\\x.ini", "C:x.ini", "..ini", ".ini", "",
                             "x.ini.bak", "x\n.ini"};
    for (const char* name : refused) {
        // The answer is the error text itself, so an empty string means that the write succeeded.
        std::string error = win::WriteScriptProfileString(name, "s", "k", "v");
        EXPECT_FALSE(error.empty()) << name;
    }
    // This is where "../x.ini" would land when taken from the configuration folder.
    EXPECT_FALSE(FileExists(temp.path() + "/x.ini"));
    // This name also contains a folder, yet the message is the one about "..", so that rule has to
    // be tested before the folder rule.
    EXPECT_EQ(win::WriteScriptProfileString("../x.ini", "s", "k", "v"),
              "A settings file name can't contain \"..\".");
    EXPECT_EQ(win::WriteScriptProfileString("x.txt", "s", "k", "v"),
              "Scripts can only write settings files whose names end in \".ini\".");
    EXPECT_EQ(win::WriteScriptProfileString("/etc/x.ini", "s", "k", "v"),
              "Scripts can only write settings files in the configuration folder, named without a folder.");

    EXPECT_EQ(win::WriteScriptProfileString("Stack.INI", "s", "k", "v"), "");
    EXPECT_EQ(Read("Stack.INI"), "[s]\nk=v\n");
    // A null value deletes the key, and the section line stays even though it is now empty.
    EXPECT_EQ(win::WriteScriptProfileString("Stack.INI", "s", "k", nullptr), "");
    EXPECT_EQ(Read("Stack.INI"), "[s]\n");
    // The file name passes the script rules here, but the key "a=b" is refused by the write
    // itself, which gives the general message.
    EXPECT_EQ(win::WriteScriptProfileString("Stack.INI", "s", "a=b", "v"), "The settings file \"Stack.INI\" could not be written.");
}

TEST_F(ProfileTest, SettingsFilesThatAreNotPlainFilesReadAsAbsent) {
    temp.MakeFolder("config/FOLDER.INI");
    temp.MakeFolder("config/LUMBRA.INI");
    // Opening a pipe to read normally waits for a writer. A read that doesn't look at the file
    // type first would hang this test instead of failing it.
    ASSERT_EQ(mkfifo((config + "/PIPE.INI").c_str(), 0600), 0);
    for (const char* name : {"FOLDER.INI", "PIPE.INI", "LUMBRA.INI"}) {
        EXPECT_EQ(Get("Init", "NoLogo", "absent", name), "absent") << name;
        EXPECT_EQ(win::GetPrivateProfileInt("Init", "LoadStackLibraries", 0, name), 0) << name;
        int answer = -1;
        // An empty list is two zeros, and the other two bytes must stay untouched.
        EXPECT_EQ(List(nullptr, 4, &answer, name), "||##") << name;
        EXPECT_FALSE(win::WritePrivateProfileString("Init", "NoLogo", "1", name)) << name;
        EXPECT_FALSE(win::WriteScriptProfileString(name, "Init", "NoLogo", "1").empty()) << name;
    }
    // The refused writes must leave the folder and the pipe as they were, with no temporary file
    // dropped inside the folder.
    EXPECT_TRUE(std::filesystem::is_directory(config + "/FOLDER.INI"));
    EXPECT_TRUE(std::filesystem::is_empty(config + "/FOLDER.INI"));
    EXPECT_TRUE(std::filesystem::is_fifo(config + "/PIPE.INI"));
}

TEST_F(ProfileTest, ScriptWritesRefuseLinks) {
    std::string outside = temp.Make("outside/Target.ini", "[s]\nk=1\n");
    std::filesystem::create_symlink(outside, config + "/Linked.ini");
    // The link is recognised whatever case the name is asked in, and the message repeats the name
    // as the script gave it.
    EXPECT_EQ(win::WriteScriptProfileString("LINKED.INI", "s", "k", "2"),
              "The settings file \"LINKED.INI\" is a link; scripts can't write through it.");
    // Deleting a whole section changes the file too, so it is refused in the same way.
    EXPECT_EQ(win::WriteScriptProfileString("Linked.ini", "s", nullptr, nullptr),
              "The settings file \"Linked.ini\" is a link; scripts can't write through it.");
    // A dangling link would otherwise be created where it points.
    std::filesystem::create_symlink(temp.path() + "/outside/New.ini", config + "/Dangling.ini");
    EXPECT_FALSE(win::WriteScriptProfileString("Dangling.ini", "s", "k", "2").empty());
    EXPECT_TRUE(std::filesystem::is_symlink(config + "/Linked.ini"));
    EXPECT_EQ(temp.Read("outside/Target.ini"), "[s]\nk=1\n");
    // The dangling link's target must still be missing, which shows that the refusal came before
    // anything was opened.
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "/outside/New.ini"));
}

TEST_F(ProfileTest, TheTemporaryFileIsNeverOpenedThroughALink) {
    std::string outside = temp.Make("outside/Victim.txt", "keep\n");
    Write("Stack.ini", "[s]\nk=1\n");
    // Puts a link at the name the write uses for its temporary file. Opening that name as it
    // stands would overwrite the link's target.
    std::filesystem::create_symlink(outside, config + "/Stack.ini.new");
    // The write still has to succeed: the old link is cleared out of the way, not followed and not
    // treated as an error.
    EXPECT_EQ(win::WriteScriptProfileString("Stack.ini", "s", "k", "2"), "");
    EXPECT_EQ(temp.Read("outside/Victim.txt"), "keep\n");
    EXPECT_FALSE(std::filesystem::is_symlink(config + "/Stack.ini"));
    EXPECT_EQ(Read("Stack.ini"), "[s]\nk=2\n");
    EXPECT_FALSE(std::filesystem::exists(config + "/Stack.ini.new"));
    // The same for the program's own writes.
    std::filesystem::create_symlink(outside, config + "/Own.ini.new");
    // Own.ini doesn't exist yet, so this also covers the making of a new file.
    EXPECT_TRUE(win::WritePrivateProfileString("s", "k", "3", "Own.ini"));
    EXPECT_EQ(temp.Read("outside/Victim.txt"), "keep\n");
    EXPECT_EQ(Read("Own.ini"), "[s]\nk=3\n");
}

TEST_F(ProfileTest, ScriptsCannotSwitchOnStackLibraries) {
    const std::string before = "[Init]\nNoLogo=1\n";
    Write("LUMBRA.INI", before);
    const std::string refusal = "Scripts can't change LoadStackLibraries in LUMBRA.INI.";
    // Reading trims blanks and ignores case, so the refusal has to match names just as loosely;
    // otherwise a spelling such as " INIT " would be written and then read as the real setting.
    // Writing "0" or deleting the key is refused as well, not only switching it on.
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"LUMBRA.INI", "Init", "LoadStackLibraries", "1"},
        {"lumbra.ini", "init", "loadstacklibraries", "1"},
        {"Lumbra.Ini", " INIT ", "\tLoadStackLibraries ", "yes"},
        {"LUMBRA.INI", "Init", "LoadStackLibraries", "0"},
        {"LUMBRA.INI", "Init", "LoadStackLibraries", nullptr},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(win::WriteScriptProfileString(c.file, c.section, c.key, c.value), refusal) << c.file << "/" << c.key;
        EXPECT_EQ(Read("LUMBRA.INI"), before) << c.file << "/" << c.key;
    }
    EXPECT_EQ(win::GetPrivateProfileInt("Init", "LoadStackLibraries", 0, "LUMBRA.INI"), 0);
    // The rest of the file, and the same key in other files or sections, stay scripts' to write.
    EXPECT_EQ(win::WriteScriptProfileString("LUMBRA.INI", "Init", "NoLogo", "0"), "");
    // Allowed because the setting is read from [Init] only; the same key in another section has no
    // effect, as the last read of 0 shows.
    EXPECT_EQ(win::WriteScriptProfileString("LUMBRA.INI", "Other", "LoadStackLibraries", "1"), "");
    EXPECT_EQ(win::WriteScriptProfileString("Stack.ini", "Init", "LoadStackLibraries", "1"), "");
    EXPECT_EQ(Read("LUMBRA.INI"), "[Init]\nNoLogo=0\n[Other]\nLoadStackLibraries=1\n");
    EXPECT_EQ(win::GetPrivateProfileInt("Init", "LoadStackLibraries", 0, "LUMBRA.INI"), 0);
    // The program itself still writes it.
    EXPECT_TRUE(win::WritePrivateProfileString("Init", "LoadStackLibraries", "1", "LUMBRA.INI"));
    EXPECT_EQ(win::GetPrivateProfileInt("Init", "LoadStackLibraries", 0, "LUMBRA.INI"), 1);
}

TEST_F(ProfileTest, ScriptsCannotMoveTheExtensionFolder) {
    const std::string before = "[Init]\nNoLogo=1\n";
    Write("LUMBRA.INI", before);
    // The message names the key and the file in their fixed spelling, however the script wrote
    // them.
    EXPECT_EQ(win::WriteScriptProfileString("lumbra.ini", " init ", "extensionfolder", "/tmp/elsewhere"),
              "Scripts can't change ExtensionFolder in LUMBRA.INI.");
    EXPECT_EQ(Read("LUMBRA.INI"), before);
    // The limit applies only to the script call; the program's own write of the same key goes
    // through.
    EXPECT_TRUE(win::WritePrivateProfileString("Init", "ExtensionFolder", "/opt/x", "LUMBRA.INI"));
}

// The sound file output overwrites the file it names.
TEST_F(ProfileTest, ScriptsCannotNameTheSoundOutputFile) {
    const std::string before = "[Init]\nSoundDevice=file\n";
    Write("LUMBRA.INI", before);
    EXPECT_EQ(win::WriteScriptProfileString("LUMBRA.INI", "Init", "soundfile", "/home/someone/.profile"),
              "Scripts can't change SoundFile in LUMBRA.INI.");
    EXPECT_EQ(Read("LUMBRA.INI"), before);
    // Only the key that names the file is closed to scripts. The choice of device in the same
    // section stays open.
    EXPECT_EQ(win::WriteScriptProfileString("LUMBRA.INI", "Init", "SoundDevice", "null"), "");
}

TEST(ConfigurationFolder, DefaultIsBesideTheProgramOrInTheUserFolder) {
    // This test doesn't use the fixture, so it clears the folder setting itself, here and again at
    // the end.
    win::SetConfigurationFolder("");
    std::string folder = win::GetConfigurationFolder();
    std::string program = win::GetProgramFolder();
    ASSERT_FALSE(program.empty());
    // Which of the two folders is the default depends on the machine running the test, so either
    // is accepted.
    EXPECT_TRUE(folder == program || folder.ends_with("/lumbra")) << folder;
    win::SetConfigurationFolder("/some/where/");
    // The slash at the end is dropped, and the folder doesn't have to exist to be set.
    EXPECT_EQ(win::GetConfigurationFolder(), "/some/where");
    win::SetConfigurationFolder("");
}

}  // namespace
