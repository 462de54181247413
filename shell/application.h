// The application object: the one instance of class Tarn, holding what
// belongs to the whole program rather than to a stack or an object: the
// global properties of the language, the edit tool and mode, the lock
// counters a script run changes and its end resets, the user level, the
// autosave clock, the recent files, the home stack, the palette windows and
// the menu commands that belong to no window. As a command handler it sits
// at the end of the document chain and gets idle time.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "script/script_value.h"
#include "objects/stack_info.h"
#include "shell/application_base.h"

struct ClassRegistration;

extern ClassRecord* TarnApplicationClass;
extern const ClassRegistration kTarnApplicationRegistration;

// The application object once created (not retained), else null.
ObjectHandle TheApplicationObject();

// The ids of the property words, in the order they are interned.
enum AppPropertyWord : int {
    kApActiveWindow, kApAutoAdjustWindowSize, kApAutoFormat, kApAutoSave, kApBlindTyping, kApBusyCursor,
    kApBusyCursorDelay, kApCursor, kApDragSpeed, kApEditBkgnd, kApFindSelect, kApFormatVariables,
    kApFullScreen, kApHcMessagePath, kApItemDelimiter, kApLanguage, kApLockMessages, kApLockRecent,
    kApLockScreen, kApLongWindowTitles, kApMessages, kApNewWindowStyle, kApNewDialogWindowStyle,
    kApNewPaletteWindowStyle, kApNumberFormat, kApRecent, kApScreen, kApScriptFont, kApScriptSize,
    kApScriptStyle, kApScriptTextFont, kApScriptTextSize, kApScriptTextStyle, kApStepWidth,
    kApTargetWindow, kApTextArrows, kApUserLevel, kApUserModify, kApBackColor, kApBrush, kApCentered,
    kApFilled, kApFillEffect, kApForeColor, kApGrid, kApLineSize, kApMultiple, kApMultiSpace,
    kApPattern, kApPolySides, kApPowerKeys, kApTextAlign, kApTextColor, kApTextFont, kApTextHeight,
    kApTextSize, kApTextStyle, kApScroll, kApScrollbar, kApScrollbars, kApScrollFrame, kApSizeBox,
    kApTitlebar, kApWindowTitle, kApWindowType, kApHcCompatibility, kApSafeCompact, kApHome,
    kApLockSystemMessages, kApPrintTextFont, kApPrintTextSize, kApPrintTextStyle, kApPrintTextAlign,
    kApPrintTextHeight, kApPrintMargins, kApPrintOrientation, kApPrintScaling, kApOpenWithNewWindow,
    kApEnvironment, kApTarn25Compatibility, kApScriptParserFlags, kApPrintMethod, kApDiscardCard,
    kApMinResSize, kApVolume, kApDialogResult, kApLockErrorDialogs, kApOpenStacksReadOnly,
    kApDialogTitlebar, kApTimeout, kApPrinter, kApFullScreenPos, kAppPropertyCount
};
static_assert(kAppPropertyCount == 92);
// The word of a property (counted).
const unsigned char* AppPropertyWordText(int word);
// The engine's id of a property word (valid once the class is registered).
int16_t AppPropertyId(int word);

// Compatibility bits of the hccompatibility property.
inline constexpr uint32_t kHcMessagePath = 0x1;
inline constexpr uint32_t kHcFind = 0x2;
inline constexpr uint32_t kHcGo = 0x4;
inline constexpr uint32_t kHcMenu = 0x8;
inline constexpr uint32_t kHcOffset = 0x10;
inline constexpr uint32_t kHcCanvas = 0x20;
inline constexpr uint32_t kHcVisualEffect = 0x40;
inline constexpr uint32_t kHcDoMenu = 0x80;
inline constexpr uint32_t kHcCharset = 0x100;
inline constexpr uint32_t kHcAnswer = 0x200;
inline constexpr uint32_t kHcMargins = 0x400;
inline constexpr uint32_t kHcConstants = 0x800;
inline constexpr uint32_t kHcField = 0x1000;
inline constexpr uint32_t kHcExpression = 0x2000;
inline constexpr uint32_t kHcComparison = 0x4000;
inline constexpr uint32_t kHcFieldSelection = 0x8000;
// Bits of scriptparserflags.
inline constexpr int16_t kParserStackWord = 0x1;
inline constexpr int16_t kParserPropertyThe = 0x2;

// An entry of the idle-object list.
struct IdleObjectEntry {
    ObjectHandle object;   // not retained
    uint32_t mask;         // bit 0 edit-tool changes, bit 1 idle calls
    int16_t interval;
};
inline constexpr uint32_t kIdleMaskEditTool = 1;
inline constexpr uint32_t kIdleMaskIdle = 2;

struct TextAttributes {
    int16_t font;
    int16_t style;
    int16_t size;
    int16_t align;
    uint32_t color;
    int16_t height;
};
// The mask bits are the parts' (objects/component_info.h); the application
// has these six of them.
inline constexpr uint32_t kAppTextAttributes = 111;

inline constexpr int kHomeNameCount = 4;

// Fields after the generic application's. (The menu bar object is the generic
// application's own field.)
struct TarnApplication {
    Application base;
    ObjectHandle editTarget;         // retained
    ObjectHandle popUpMenu;          // retained
    Handle userLanguage;
    Handle menuLanguage;
    ObjectHandle scriptEditorSettings;
    int16_t newDocumentStyle, newDialogStyle, newPaletteStyle;
    int16_t paintTool, oldEditTool, editTool;
    int16_t lockScreenCount;
    int16_t busyFrame, busyCursorId, cursorId;
    uint8_t editBkgnd, blindTyping, fullScreen, textArrows;
    uint8_t lockMessages, lockRecent, userModify, editToolGuard;
    uint8_t userLanguageChanged, userLanguageIsDefault, isEnglish, openWithNewWindow;
    uint8_t multiple, centered, filled, grid;
    uint32_t autoSaveInterval, autoSaveDeadline;
    uint32_t backColor, foreColor;
    int16_t busyCountdown, busyCursorDelay;
    int16_t requestedUserLevel, userLevel;
    int16_t dragSpeed, brush, lineSize, multiSpace, polySides, pattern;
    TextAttributes text;
    uint8_t autoSaveDisabled, autoAdjustWindowSize, findSelect, editTargetIsCanvas;
    uint32_t hcCompatibility;
    uint8_t fullScreenChanging, changesOpened, safeCompact, librarySaveCountdown;
    ObjectHandle homeStack;          // retained; also a library stack
    PortRect printMargins;
    int16_t printTextFont, printTextSize, printTextStyle, printTextAlign, printTextHeight;
    int16_t printOrientation, printScaling;
    int16_t maxRecentFiles;
    uint8_t powerKeys, tarn25Compatibility, openStacksReadOnly, dialogTitlebar;
    uint8_t homeSearched;            // a search for the home stack has run
    int16_t scriptParserFlags;
    ScriptValue dialogResult;
    int16_t idleInterval, idleCountdown;
    IdleObjectEntry* idleObjects;    // idleObjectCount entries
    int32_t idleObjectCount;
    uint32_t timeOut;
    ObjectHandle changeObserver;     // not retained
    Handle printerName;
    PortPoint fullScreenPos;
    int16_t volumeLeft, volumeRight;
    unsigned char homeNames[kHomeNameCount][17];
};

// What the application needs of the windows, dialogs and the card-window
// navigation, installed by the program; tests install doubles. Any entry may
// be null: the operation then finds nothing to do.
struct ApplicationHost {
    // Opens the card in a window (new window, window style, open mode);
    // false with the error left pending.
    bool (*openCardInWindow)(ObjectHandle card, bool newWindow, int16_t style, int16_t openMode);
    // Shows the pending error of the utility library (and clears it).
    void (*showPendingError)();
    void (*rebuildRecentMenu)();
    void (*destroySplash)();
    void (*armSplashTimer)();
    // The message box window object, created on first use (not retained).
    ObjectHandle (*createMessageWindow)();
    // The current card view, or null (not retained).
    ObjectHandle (*currentCardView)();
    // Window properties forwarded to the active window; 145 when none.
    int32_t (*setWindowProperty)(int32_t request, ChunkList* chunks);
    int32_t (*getWindowProperty)(int32_t request, ChunkList* chunks);
    void (*showAbout)();
    // The dialogs: false when cancelled.
    bool (*openStackDialog)(unsigned char* path, bool* readOnly);
    bool (*newStackDialog)(unsigned char* path, bool* newWindow);
    void (*openHelp)(int32_t context);
    void (*setLargeView)(bool on);
    bool (*stepBack)(ObjectHandle* card);   // true with the card retained
    bool (*hasCardHistory)();               // null: Back is offered whenever stepBack is there
};
void SetApplicationHost(const ApplicationHost* host);
// The card views' dialogs and key navigation of the running program; the
// application host's removal (null) takes them away again.
void InstallCardViewServices();
void RemoveCardViewServices();
const ApplicationHost& TheApplicationHost();

// The object, from its Init until its Free, is the engine's application
// object and answers the modification checks' user level and usermodify.

// The operations other parts of the program call by selector
// (GetEditTool, SetEditTool, SetPaintTool, GetEditBkGnd, SetEditBkGnd: shell/card_view.h).
inline constexpr Selector kSelGetOldEditTool = SelectorOf("GetOldEditTool");
inline constexpr Selector kSelGetPaintTool = SelectorOf("GetPaintTool");
// kSelGetInEditMode: shell/component_view.h.
// kSelGetUserLevel, kSelSetUserLevel: objects/stack_info.h (the stack's have the same names).
inline constexpr Selector kSelGetUserModify = SelectorOf("GetUserModify");
inline constexpr Selector kSelGetBlindTyping = SelectorOf("GetBlindTyping");
inline constexpr Selector kSelGetTextArrows = SelectorOf("GetTextArrows");
inline constexpr Selector kSelGetPowerKeys = SelectorOf("GetPowerKeys");
inline constexpr Selector kSelGetLockMessages = SelectorOf("GetLockMessages");
inline constexpr Selector kSelGetLockScreen = SelectorOf("GetLockScreen");
inline constexpr Selector kSelSetLockScreen = SelectorOf("SetLockScreen");
inline constexpr Selector kSelGetLockRecent = SelectorOf("GetLockRecent");
inline constexpr Selector kSelGetDragSpeed = SelectorOf("GetDragSpeed");
inline constexpr Selector kSelIsHCCompatibility = SelectorOf("IsHCCompatibility");
inline constexpr Selector kSelSetHCCompatibility = SelectorOf("SetHCCompatibility");
inline constexpr Selector kSelDisableAutoSave = SelectorOf("DisableAutoSave");
inline constexpr Selector kSelSetAutoSave = SelectorOf("SetAutoSave");
inline constexpr Selector kSelAddRecentFile = SelectorOf("AddRecentFile");
inline constexpr Selector kSelRemoveRecentFile = SelectorOf("RemoveRecentFile");
inline constexpr Selector kSelGetHomeStack = SelectorOf("GetHomeStack");
inline constexpr Selector kSelSetHomeStack = SelectorOf("SetHomeStack");
inline constexpr Selector kSelOpenHomeStack = SelectorOf("OpenHomeStack");
inline constexpr Selector kSelResetIdleState = SelectorOf("ResetIdleState");
inline constexpr Selector kSelGetMessageWindow = SelectorOf("GetMessageWindow");
inline constexpr Selector kSelShowMessageBox = SelectorOf("ShowMessageBox");
inline constexpr Selector kSelSetCursorID = SelectorOf("SetCursorID");
inline constexpr Selector kSelGetCursorID = SelectorOf("GetCursorID");
inline constexpr Selector kSelGetOpenWithNewWindow = SelectorOf("GetOpenWithNewWindow");
inline constexpr Selector kSelSetChangeObserver = SelectorOf("SetChangeObserver");
inline constexpr Selector kSelAddIdleObject = SelectorOf("AddIdleObject");
inline constexpr Selector kSelRemoveIdleObject = SelectorOf("RemoveIdleObject");
inline constexpr Selector kSelIsIdleDue = SelectorOf("IsIdleDue");
inline constexpr Selector kSelResetPainting = SelectorOf("ResetPainting");
inline constexpr Selector kSelResetPrinting = SelectorOf("ResetPrinting");
// kSelSetTextAttributes, kSelGetTextAttributes: objects/component_info.h.
inline constexpr Selector kSelSetEditTarget = SelectorOf("SetEditTarget");
inline constexpr Selector kSelGetEditTarget = SelectorOf("GetEditTarget");
inline constexpr Selector kSelSendChangeModeMessage = SelectorOf("SendChangeModeMessage");
// Menu commands that belong to no window.
inline constexpr Selector kSelCmdAbout = SelectorOf("CmdAbout");
inline constexpr Selector kSelCmdOpenStack = SelectorOf("CmdOpenStack");
inline constexpr Selector kSelCmdNewStack = SelectorOf("CmdNewStack");
inline constexpr Selector kSelCmdGoBack = SelectorOf("CmdGoBack");
inline constexpr Selector kSelCmdGoHome = SelectorOf("CmdGoHome");
inline constexpr Selector kSelCmdLargeView = SelectorOf("CmdLargeView");
inline constexpr Selector kSelCmdShowMessageBox = SelectorOf("CmdShowMessageBox");
inline constexpr Selector kSelCmdToggleEditBkGnd = SelectorOf("CmdToggleEditBkGnd");
inline constexpr Selector kSelCmdToggleEditTool = SelectorOf("CmdToggleEditTool");
inline constexpr Selector kSelCmdPowerKeys = SelectorOf("CmdPowerKeys");
inline constexpr Selector kSelCmdHelp = SelectorOf("CmdHelp");
inline constexpr Selector kSelCmdOpenRecentFile = SelectorOf("CmdOpenRecentFile");

using AppFlagMethod = intptr_t(uint8_t flag);
using AppValueMethod = intptr_t(int16_t value);
using AppObjectMethod = intptr_t(ObjectHandle object);
using AppAutoSaveMethod = intptr_t(int32_t seconds);
using AppIdleObjectMethod = intptr_t(ObjectHandle object, uint32_t mask, int16_t interval);
using AppTextAttributesMethod = intptr_t(uint32_t mask, TextAttributes* attributes);
using AppEditTargetMethod = intptr_t(ObjectHandle view, uint8_t keepTool);
using AppChangeModeMethod = intptr_t(ObjectHandle target, Selector selector, int16_t value);
// A menu command: (mode, argument, out check value or null).
using AppCommandMethod = intptr_t(uint16_t mode, uint32_t argument, void* check);

// ---- The same, as functions of the one application (no object: nothing)
TarnApplication* App();
void AppIdle();
void AppResetIdleState();
// The effective user level (5 without an application).
int16_t AppUserLevel();
