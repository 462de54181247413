// The message box: the one-line command window in which the user types
// statements. A floating popup holding a drop-down combo box (the edit line
// and the history of lines typed before); Return hands the line to the enter
// procedure, Tab offers "tabkey" to the current card, and keys typed while
// another window has the focus can be forwarded to it (blind typing).
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "platform/win/win.h"
#include "shell/command_handler.h"

extern ClassRecord* MessageWindowClass;

// Called with (data, the line as a counted string or null for an empty line, 13).
using MessageEnterProc = void (*)(uint32_t data, const unsigned char* text, int32_t key);

struct MessageWindow {
    CommandHandler handler;
    PortRect rect;
    uint8_t visible;
    uint8_t enabled;
    win::HWND window;
    MessageEnterProc enterProc;
    uint32_t enterProcData;
    Handle text;              // the last line read from the edit line
    win::HWND comboWindow;    // control id 1000
    win::HWND editWindow;     // the combo box's edit child
    int16_t maxHistory;       // 1..200
    int16_t selStart;
    int16_t selEnd;
    uint8_t autoShow;
    uint8_t lineSelected;
    uint8_t visibilityChanging;
    uint8_t lockText;
    uint8_t blindTyping;
    uint8_t inputRefused;
};

inline constexpr int kMessageComboId = 1000;
inline constexpr int16_t kDefaultMaxHistory = 30;
inline constexpr int16_t kMaxMaxHistory = 200;
inline constexpr win::UINT kMessageSelectionMessage = 0x422;

// Operations (besides the command handler's, and SetVisible/GetVisible).
inline constexpr Selector kSelSetBlindTyping = SelectorOf("SetBlindTyping");
inline constexpr Selector kSelGetBlindTypingOfBox = SelectorOf("GetBlindTyping");
inline constexpr Selector kSelSetLockText = SelectorOf("SetLockText");
inline constexpr Selector kSelGetLockText = SelectorOf("GetLockText");
inline constexpr Selector kSelSetMaxHistory = SelectorOf("SetMaxHistory");
inline constexpr Selector kSelGetMaxHistory = SelectorOf("GetMaxHistory");
inline constexpr Selector kSelSetAutoShow = SelectorOf("SetAutoShow");
inline constexpr Selector kSelGetAutoShow = SelectorOf("GetAutoShow");
inline constexpr Selector kSelSetEnterProc = SelectorOf("SetEnterProc");
inline constexpr Selector kSelSelectAllForRetype = SelectorOf("SelectAllForRetype");
inline constexpr Selector kSelUpdateSelection = SelectorOf("UpdateSelection");
inline constexpr Selector kSelGetMessageText = SelectorOf("GetText");
inline constexpr Selector kSelSetMessageText = SelectorOf("SetText");

// Registers the class (once; its superclass must be registered).
ClassRecord* RegisterMessageWindowClass();
// A new message box with its window (hidden), owned by the frame; null
// when the class is not registered or memory is short. The box installs
// itself as the engine's message box and enter procedure.
ObjectHandle NewMessageWindow();
// The frame the box's window belongs to (set by the program; may be null).
void SetMessageWindowOwner(win::HWND frame);

// The history lines, newest first (tests and the window's own use).
int32_t MessageHistoryCount(MessageWindow* box);
bool MessageHistoryLine(MessageWindow* box, int32_t index, unsigned char* counted);
// What Return does with the edit line: history, then the enter procedure.
void EnterMessageLine(MessageWindow* box);
