// The program's start-up settings from LUMBRA.INI, and the helpers through
// which other parts of the program and scripts read and write keys of it or
// of any other settings file.
//
// Every key has a default, so a missing file, a missing key or a value that
// does not parse leaves that setting at its default: the program always
// starts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A rectangle in the order the frame keeps it.
struct FrameRectangle {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// Window type codes of the home stack's window.
inline constexpr uint16_t kHomeTypeDialog = 0x2002;
inline constexpr uint16_t kHomeTypePalette = 0x1000;
inline constexpr uint16_t kHomeTypeProgramChooses = 0x0FFF;

inline constexpr char kDefaultComponentOrder[] =
    "canvas,button,field,wpfield,dbfield,drawobject,paintobject";
inline constexpr char kDefaultFrameTitle[] = "Lumbra";
inline constexpr char kDefaultMessageBoxTitle[] = "MessageBox";
// The program string that, when present, names the frame instead of the key.
inline constexpr uint16_t kFrameTitleStringId = 1000;
// Above the clamped FileHandles, the handles the program keeps for itself.
inline constexpr int kExtraFileHandles = 5;

struct StartupSettings {
    // [Init]
    bool delayMainWindow = false;
    bool largeView = false;
    bool noLogo = false;
    int fileHandles = 50;        // clamped to 15..95
    int fileHandleCount = 55;    // fileHandles + kExtraFileHandles
    bool driverCanStretch = true;
    int16_t bkgndWidth = 0;      // both positive: the size of new backgrounds
    int16_t bkgndHeight = 0;
    int cardCacheSize = 512;     // KiB
    bool discardCard = false;
    int minResources = 35;
    int maxRecentFiles = 4;      // never negative
    uint32_t applicationClass = 0;  // a four-character class id, 0 for none
    int printMethod = 0;
    int maxStacksInCardList = 64;
    uint16_t homeWindowType = kHomeTypeProgramChooses;
    bool bufferedDraw = true;
    int menubarId = 0;
    int noDeviceBits = 0;
    bool readOnlyHome = false;
    // [FrameWindow]; an empty rectangle stands for the whole screen.
    FrameRectangle frameRect;
    std::string frameTitle = kDefaultFrameTitle;
    // [ToolBar]
    bool toolBarVisible = true;
    int toolBarCaptionHeight = -1;
    std::string toolBarTitle;
    // [MessageBox]
    bool messageBoxRuntimeAccess = true;
    bool messageBoxVisible = true;
    int messageBoxCaptionHeight = -1;
    std::string messageBoxTitle = kDefaultMessageBoxTitle;
    // [CardComponent], kept until it is applied.
    std::string componentOrder = kDefaultComponentOrder;
    // [recentfiles], at most maxRecentFiles entries.
    std::vector<std::string> recentFiles;
};

// The program's settings as last read; the defaults before.
const StartupSettings& ProgramSettings();
// Reads the sections Init, FrameWindow, ToolBar, MessageBox, CardComponent
// and recentfiles of the file (LUMBRA.INI unless a test names another) into
// the program's settings and hands the stack database and the object model
// the values they keep.
void ReadStartupSettings(const char* file = nullptr);
// The same reading without side effects, for tests and tools.
StartupSettings ParseStartupSettings(const char* file);

// The frame's rectangle as left, top, width and height on a screen of the
// given size: the setting's rectangle, or the whole screen when it is empty.
struct FrameGeometry {
    int left, top, width, height;
};
FrameGeometry FrameWindowGeometry(int screenWidth, int screenHeight);

// The order of the card-component classes: each name's position in the
// order list. Names the table does not hold are skipped; the others keep
// their previous position.
void ApplyComponentOrder(const std::string& order);
// The position of a component class by name; -1 for a name not in the table.
int ComponentOrderOf(const std::string& name);
// Once the classes exist: the component order, then the default size of new
// backgrounds when both of its numbers are positive.
void ApplyDefaultBkgndSize();

// Helpers on settings files; a null file is LUMBRA.INI. Texts are counted
// strings (first byte the length).
int32_t ReadProfileInt(const unsigned char* file, const unsigned char* section, const unsigned char* key);
// The value (at most 255 characters) into destination as a counted string;
// without a key, the section's key names each followed by a carriage return.
// Answers the length.
int32_t ReadProfileString(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                          unsigned char* destination);
// Writes the value; a null text deletes the key and a null key the section.
bool WriteSettingString(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                        const unsigned char* text);
