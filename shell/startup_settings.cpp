/*
 * Reads the settings file section by section into a StartupSettings value, keeps one program-wide
 * copy of it, and passes parts on to the code that uses them. ParseStartupSettings fills a new
 * value through small typed readers that supply a default for a missing key, and
 * ReadStartupSettings stores the result and hands the database its limits. The component order and
 * the background size are merely stored then; ApplyDefaultBkgndSize puts them to use later, when
 * the background class exists. The profile functions at the end do not touch the stored copy: they
 * take counted strings and go straight to the file they are given.
 */
#include "shell/startup_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "objects/background_info.h"
#include "objects/class_registration.h"
#include "platform/sys/profile.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "shell/tool_window.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/keva.h"

namespace {

StartupSettings programSettings;

// Values are read up to 255 characters, like every other profile value.
constexpr int kValueSize = 256;

const char* FileName(const char* file) { return file != nullptr ? file : win::kProgramSettingsName; }

// The limit is applied after the read, so with a limit of 31 a 40-character title keeps its first
// 31 characters instead of being refused.
std::string ReadText(const char* file, const char* section, const char* key, const char* fallback,
                     size_t limit = kValueSize - 1) {
    char buffer[kValueSize] = {0};
    win::GetPrivateProfileString(section, key, fallback, buffer, kValueSize, file);
    std::string text(buffer);
    if (text.size() > limit) text.resize(limit);
    return text;
}

int ReadInt(const char* file, const char* section, const char* key, int fallback) {
    return win::GetPrivateProfileInt(section, key, fallback, file);
}

// A number other than 0 turns the flag on, so 2 and -1 count the same as 1.
bool ReadFlag(const char* file, const char* section, const char* key, bool fallback) {
    return ReadInt(file, section, key, fallback ? 1 : 0) != 0;
}

// Comma-separated integers, each taken as 16 bits; false unless there are
// at least `count` pieces that all read as integers.
bool ReadIntegers(const std::string& text, int16_t* values, size_t count) {
    // With "640,480" and a count of 2, the first piece ends at index 3 and gives 640, start
    // becomes 4, and the second runs to the end and gives 480. Pieces beyond the count are
    // ignored.
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        // After the last piece start is size + 1, so a list that is too short ends here: "640"
        // with a count of 2 fails on the second round with start 4 and size 3.
        if (start > text.size()) return false;
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        int32_t value = 0;
        if (!TextToLong(&value, text.data() + start, uint32_t(comma - start), 0)) return false;
        // Values are stored as they are parsed, so after a failure the array may be partly filled
        // and callers must use it only on true. A number beyond 16 bits wraps: 70000 becomes 4464.
        values[i] = int16_t(value);
        start = comma + 1;
    }
    return true;
}

// Words other than the two tested, including the default "mdi" that the caller passes, leave the
// choice to the program. The parameter is a copy, so it can be lowered in place.
uint16_t HomeWindowTypeOf(std::string word) {
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (word == "dialog") return kHomeTypeDialog;
    if (word == "palette") return kHomeTypePalette;
    return kHomeTypeProgramChooses;
}

void ReadInitSection(const char* file, StartupSettings& s) {
    const char* init = win::kInitSectionName;
    s.delayMainWindow = ReadFlag(file, init, "DelayMainWindow", false);
    s.largeView = ReadFlag(file, init, "LargeView", false);
    s.noLogo = ReadFlag(file, init, "NoLogo", false);
    // The clamp comes before the extra handles are added: a setting of 200 gives 95 and a count of
    // 100, a setting of 5 gives 15 and a count of 20.
    s.fileHandles = std::clamp(ReadInt(file, init, "FileHandles", kDefaultFileHandles), int(kMinFileHandles),
                               int(kMaxFileHandles));
    s.fileHandleCount = s.fileHandles + kExtraFileHandles;
    s.driverCanStretch = ReadFlag(file, init, "DriverCanStretch", true);
    // Both numbers must parse, or both fields stay 0 and ApplyDefaultBkgndSize leaves the class's
    // own default size alone.
    int16_t size[2] = {0, 0};
    if (ReadIntegers(ReadText(file, init, "BkgndSize", ""), size, 2)) {
        s.bkgndWidth = size[0];
        s.bkgndHeight = size[1];
    }
    s.cardCacheSize = ReadInt(file, init, "CardCacheSize", kDefaultCardCacheSize);
    s.discardCard = ReadFlag(file, init, "DiscardCard", false);
    s.minResources = ReadInt(file, init, "MinResources", 35);
    // A negative number becomes 0, which makes ReadRecentFiles read no entries.
    s.maxRecentFiles = std::max(0, ReadInt(file, init, "MaxRecentFiles", 4));
    const std::string applicationClass = ReadText(file, init, "ApplicationClass", "", 31);
    s.applicationClass = 0;
    // The loop runs from the last character to the first, so the first one lands in the lowest
    // byte: "ABCD" becomes 0x44434241. A text of another length leaves the id at 0.
    if (applicationClass.size() == 4)
        for (int i = 3; i >= 0; --i) s.applicationClass = (s.applicationClass << 8) | uint8_t(applicationClass[i]);
    s.printMethod = ReadInt(file, init, "PrintMethod", 0);
    s.maxStacksInCardList = ReadInt(file, init, "MaxStacksInCardList", 64);
    s.homeWindowType = HomeWindowTypeOf(ReadText(file, init, "HomeWindowType", "mdi", 31));
    s.bufferedDraw = ReadFlag(file, init, "BufferedDraw", true);
    s.menubarId = ReadInt(file, init, "MenubarID", 0);
    s.noDeviceBits = ReadInt(file, init, "NoDeviceBits", 0);
    s.readOnlyHome = ReadFlag(file, init, "ReadOnlyHome", false);
}

void ReadFrameSection(const char* file, StartupSettings& s) {
    int16_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom as written
    s.frameRect = FrameRectangle{};
    if (ReadIntegers(ReadText(file, "FrameWindow", "Rect", ""), rect, 4)) {
        // The file gives left, top, right, bottom while the structure holds top, left, bottom,
        // right, hence the swapped indices: "10,20,650,500" becomes top 20, left 10, bottom 500,
        // right 650. A rectangle without area is dropped, which selects the whole screen.
        const FrameRectangle read{rect[1], rect[0], rect[3], rect[2]};
        if (!read.IsEmpty()) s.frameRect = read;
    }
    // The title is taken from the program string first, then from the key, then from the built-in
    // default. An empty string at one step counts as missing and falls through to the next.
    unsigned char counted[256] = {0};
    if (LoadStringResource(counted, nullptr, kFrameTitleStringId) && counted[0] > 0) {
        s.frameTitle.assign(reinterpret_cast<const char*>(counted + 1), std::min<size_t>(counted[0], 63));
    } else {
        s.frameTitle = ReadText(file, "FrameWindow", "Title", "", 63);
        if (s.frameTitle.empty()) s.frameTitle = kDefaultFrameTitle;
    }
}

void ReadPaletteSections(const char* file, StartupSettings& s) {
    s.toolBarVisible = ReadFlag(file, "ToolBar", "Visible", true);
    s.toolBarCaptionHeight = ReadInt(file, "ToolBar", "CaptionHeight", -1);
    SetPaletteCaptionHeight(s.toolBarCaptionHeight);
    // An empty title would come from a program string that does not exist.
    s.toolBarTitle = ReadText(file, "ToolBar", "Title", "", 31);
    s.messageBoxRuntimeAccess = ReadFlag(file, "MessageBox", "RuntimeAccess", true);
    s.messageBoxVisible = ReadFlag(file, "MessageBox", "Visible", true);
    s.messageBoxCaptionHeight = ReadInt(file, "MessageBox", "CaptionHeight", -1);
    s.messageBoxTitle = ReadText(file, "MessageBox", "Title", kDefaultMessageBoxTitle, 31);
}

void ReadRecentFiles(const char* file, StartupSettings& s) {
    s.recentFiles.clear();
    // Keys are numbered from file1 without gaps: if file1 and file3 exist but file2 does not, only
    // file1 is kept.
    for (int n = 1; n <= s.maxRecentFiles; ++n) {
        const std::string key = "file" + std::to_string(n);
        // The fallback handed to the read below is the single character 1, so an answer of exactly
        // that text marks an absent key, while a present but empty value gives length 0.
        char buffer[kValueSize] = {0};
        // A missing key ends the list; an empty value is an entry like any.
        if (win::GetPrivateProfileString("recentfiles", key.c_str(), "\x01", buffer, kValueSize, file) == 1 &&
            buffer[0] == '\x01')
            break;
        s.recentFiles.emplace_back(buffer);
    }
}

// The component classes in their order; the position of each name.
struct ComponentOrderEntry {
    const char* name;
    int16_t order;
};
// The starting positions equal those of kDefaultComponentOrder. ApplyComponentOrder changes them
// in place and ComponentOrderOf reads them.
std::array<ComponentOrderEntry, 7> componentOrder = {{{"canvas", 0},
                                                      {"button", 1},
                                                      {"field", 2},
                                                      {"wpfield", 3},
                                                      {"dbfield", 4},
                                                      {"drawobject", 5},
                                                      {"paintobject", 6}}};

// Compares without regard to case. The lengths are matched first, which keeps the index into b
// inside its text.
bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Null and an empty counted string both come out empty, so callers for whom null has its own
// meaning must test the pointer itself.
std::string FromCounted(const unsigned char* counted) {
    return counted != nullptr ? std::string(reinterpret_cast<const char*>(counted + 1), counted[0]) : std::string();
}

}  // namespace

// The reference is to the live copy, so its contents change when ReadStartupSettings runs again.
const StartupSettings& ProgramSettings() { return programSettings; }

StartupSettings ParseStartupSettings(const char* file) {
    file = FileName(file);
    StartupSettings s;
    // The Init section has to come before the recent files, because ReadRecentFiles takes its
    // upper bound from maxRecentFiles.
    ReadInitSection(file, s);
    ReadFrameSection(file, s);
    ReadPaletteSections(file, s);
    s.componentOrder = ReadText(file, "CardComponent", "Order", kDefaultComponentOrder);
    ReadRecentFiles(file, s);
    return s;
}

void ReadStartupSettings(const char* file) {
    programSettings = ParseStartupSettings(file);
    SetFileHandles(int16_t(programSettings.fileHandles));
    SetCardCacheSize(int16_t(programSettings.cardCacheSize));
    _GTN_SETDISCARDCARD(programSettings.discardCard);
    // The database refuses thresholds of 100 and above and keeps its own.
    if (programSettings.minResources >= 0 && programSettings.minResources < 100)
        _GTN_SETMINRESOURCES(uint16_t(programSettings.minResources));
}

FrameGeometry FrameWindowGeometry(int screenWidth, int screenHeight) {
    const FrameRectangle& r = programSettings.frameRect;
    // The stored edges become a size: left 10, top 20, right 650, bottom 500 give a window at 10,
    // 20 that is 640 wide and 480 high.
    if (r.IsEmpty()) return {0, 0, screenWidth, screenHeight};
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void ApplyComponentOrder(const std::string& order) {
    int16_t position = 0;
    size_t start = 0;
    // The test admits start equal to the size, so the empty piece after a closing comma is still
    // visited; it matches no class. After the last piece start is size + 1 and the loop ends.
    while (start <= order.size()) {
        size_t comma = order.find(',', start);
        if (comma == std::string::npos) comma = order.size();
        std::string name = order.substr(start, comma - start);
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        for (ComponentOrderEntry& entry : componentOrder)
            if (SameName(name, entry.name)) entry.order = position;
        // The position advances for unknown names too: "field,foo,button" puts field at 0 and
        // button at 2. Classes left out keep their old number, so two classes can share a
        // position. For a repeated name the last place counts.
        ++position;
        start = comma + 1;
    }
}

int ComponentOrderOf(const std::string& name) {
    for (const ComponentOrderEntry& entry : componentOrder)
        if (SameName(name, entry.name)) return entry.order;
    return -1;
}

void ApplyDefaultBkgndSize() {
    // The order is applied whether or not a background size was set.
    ApplyComponentOrder(programSettings.componentOrder);
    // The size goes into the class's variables, so it is skipped while the background class is
    // still null; this has to be called after that class is registered.
    if (programSettings.bkgndWidth > 0 && programSettings.bkgndHeight > 0 && BackgroundInfoClass != nullptr) {
        InfoRecordClassVariables& variables = InfoClassVariables(BackgroundInfoClass);
        variables.defaultWidth = programSettings.bkgndWidth;
        variables.defaultHeight = programSettings.bkgndHeight;
    }
}

int32_t ReadProfileInt(const unsigned char* file, const unsigned char* section, const unsigned char* key) {
    const std::string fileName = file != nullptr ? FromCounted(file) : std::string(win::kProgramSettingsName);
    const std::string sectionName = FromCounted(section);
    if (key == nullptr) return 0;
    return win::GetPrivateProfileInt(sectionName.c_str(), FromCounted(key).c_str(), 0, fileName.c_str());
}

int32_t ReadProfileString(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                          unsigned char* destination) {
    const std::string fileName = file != nullptr ? FromCounted(file) : std::string(win::kProgramSettingsName);
    const std::string sectionName = FromCounted(section);
    const std::string keyName = FromCounted(key);
    char buffer[kValueSize] = {0};
    // A null key is passed on as null, not as the empty keyName, because null is what asks for the
    // list of key names.
    int length = win::GetPrivateProfileString(sectionName.c_str(), key != nullptr ? keyName.c_str() : nullptr, "",
                                              buffer, kValueSize, fileName.c_str());
    if (key == nullptr) {
        // The names come zero-terminated, two zeros after the last; each
        // name is followed by a return instead.
        std::string names;
        // A list of "a" and "bc" becomes "a", return, "bc", return, with length 5. The bound on
        // the buffer stops the walk even if the closing double zero is not met.
        for (const char* name = buffer; name < buffer + kValueSize && *name != '\0'; name += std::strlen(name) + 1)
            names.append(name).push_back('\r');
        length = int(std::min<size_t>(names.size(), kValueSize - 1));
        std::memcpy(buffer, names.data(), size_t(length));
    }
    length = std::min(length, kValueSize - 1);
    // The length has to fit the first byte, hence the cap at 255 above. The destination needs room
    // for the length plus one byte, up to 256.
    destination[0] = uint8_t(length);
    std::memcpy(destination + 1, buffer, size_t(length));
    return length;
}

bool WriteSettingString(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                        const unsigned char* text) {
    const std::string fileName = file != nullptr ? FromCounted(file) : std::string(win::kProgramSettingsName);
    const std::string sectionName = FromCounted(section);
    const std::string keyName = FromCounted(key);
    const std::string value = FromCounted(text);
    // The original pointers are tested again because FromCounted turns null into empty text: an
    // empty text writes an empty value, while null asks for a deletion.
    return win::WritePrivateProfileString(sectionName.c_str(), key != nullptr ? keyName.c_str() : nullptr,
                                          text != nullptr ? value.c_str() : nullptr, fileName.c_str());
}
