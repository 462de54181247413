// The message box window (MBOX): its popup with the combo box, the edit
// line's own procedure (Return, Tab, refusal of input), the history, the
// visibility and the key forwarding of blind typing.
#include "shell/message_window.h"

#include <cstring>
#include <string>

#include "platform/sys/clipboard.h"
#include "platform/sys/sys_constants.h"
#include "platform/ui/ui.h"
#include "platform/util/pstring.h"
#include "script/key_messages.h"
#include "script/message_box.h"
#include "script/message_path.h"
#include "script/object_path.h"
#include "script/script_runtime.h"
#include "services/char_translation.h"
#include "shell/app_globals.h"
#include "stackdb/contracts/info_record.h"

// Implements the message box as a command handler object that owns a popup window with a combo
// box, whose edit line is subclassed. Typed keys reach the edit procedure either from the window
// system or from the handler operations, which send them on as WM_CHAR, so Return and Tab are
// treated alike on both roads. Return goes through EnterMessageLine, which records the history,
// refreshes the stored text and calls the enter procedure. The inputRefused flag, worked out from
// lock, visibility and blind typing, decides what the edit line accepts. The script engine reaches
// the newest box through hooks installed by its initialization. The command handler class must
// exist before this one can be registered.
ClassRecord* MessageWindowClass = nullptr;

namespace {

constexpr char kWindowClassName[] = "MessBox";
constexpr char kEditProcProperty[] = "FNStruct";
constexpr uint32_t kMaxLine = 255;

// The popup's owner, and the window that gets the focus after Tab and the menu letters of Alt
// keys. It should be set before a box is made, because the popup takes its owner at creation.
win::HWND g_owner = nullptr;
MessageWindow* g_box = nullptr;   // the one box, for the engine's hooks
bool g_windowClassRegistered = false;

// The object pointer sits in the window's extra bytes and is stored only after CreateWindowEx
// returns, so messages sent during creation find null here.
MessageWindow* BoxOf(win::HWND window) {
    return reinterpret_cast<MessageWindow*>(win::GetWindowLongPtr(window, 0));
}

// Must run after each change of lockText, visible or blindTyping. A hidden box with blind typing
// on and no lock gives 0 and accepts keys; a lock gives 1 whatever the other two are.
void RecomputeRefusal(MessageWindow* self) {
    self->inputRefused = self->lockText != 0 || (self->visible == 0 && self->blindTyping == 0) ? 1 : 0;
}

// The edit line's text in the program's character set (at most 255).
std::string EditText(MessageWindow* self) {
    if (self->comboWindow == nullptr) return {};
    char buffer[kMaxLine + 1] = {0};
    // The buffer has room for 255 characters and the terminator, the same limit the combo box is
    // given.
    const int length = win::GetWindowText(self->comboWindow, buffer, sizeof buffer);
    std::string text(buffer, size_t(length > 0 ? length : 0));
    TextFromWindows(text.data(), text.data(), uint32_t(text.size()));
    return text;
}

void StoreText(MessageWindow* self, const std::string& text) {
    const auto length = uint32_t(std::min<size_t>(text.size(), kMaxLine));
    // When the handle cannot be resized, the stored text is left as it was.
    if (!ResizeHandle(self->text, length)) return;
    if (length > 0) CopyBytes(text.data(), HandleData(self->text), length);
}

void SetEditLine(MessageWindow* self, const std::string& text) {
    // Only the first line fits the box: "one\rtwo" becomes "one". Without a return, find answers
    // npos and substr keeps the whole text.
    std::string line = text.substr(0, text.find('\r'));
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    TextToWindows(line.data(), line.data(), uint32_t(line.size()));
    if (self->comboWindow != nullptr) win::SetWindowText(self->comboWindow, line.c_str());
}

std::string HistoryEntry(MessageWindow* self, int32_t index) {
    const auto length = int32_t(win::SendMessage(self->comboWindow, win::CB_GETLBTEXTLEN, win::WPARAM(index), 0));
    // CB_ERR is negative, so a bad index and an empty entry both give an empty string.
    if (length <= 0) return {};
    // The extra byte takes the terminator that the control writes, and is cut off again below.
    std::string text(size_t(length) + 1, '\0');
    win::SendMessage(self->comboWindow, win::CB_GETLBTEXT, win::WPARAM(index), win::LPARAM(text.data()));
    text.resize(size_t(length));
    return text;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return EqualTextsByMode(a.data(), uint32_t(a.size()), b.data(), uint32_t(b.size()), 1);
}

// A line enters the history unless an entry equal to it with case is there.
void AddToHistory(MessageWindow* self, const std::string& windowsText) {
    if (self->comboWindow == nullptr) return;
    const auto count = int32_t(win::SendMessage(self->comboWindow, win::CB_GETCOUNT, 0, 0));
    for (int32_t i = 0; i < count; ++i) {
        const std::string entry = HistoryEntry(self, i);
        // Both tests must hold, so "Go" and "go" are kept as two entries. A repeated line keeps
        // its old position and does not move to the top.
        if (SameIgnoringCase(entry, windowsText) && entry == windowsText) return;
    }
    // New lines go in at index 0, so the last entry is the oldest. With a limit of 3 and 3
    // entries, index 2 is dropped before the new line enters.
    if (count >= self->maxHistory)
        win::SendMessage(self->comboWindow, win::CB_DELETESTRING, win::WPARAM(count - 1), 0);
    win::SendMessage(self->comboWindow, win::CB_INSERTSTRING, 0, win::LPARAM(windowsText.c_str()));
}

void TrimHistory(MessageWindow* self) {
    if (self->comboWindow == nullptr) return;
    // Deleting from the end keeps the newest entries and the remaining indexes valid: 5 entries
    // with a limit of 3 lose index 4, then index 3.
    for (auto count = int32_t(win::SendMessage(self->comboWindow, win::CB_GETCOUNT, 0, 0));
         count > self->maxHistory; --count)
        win::SendMessage(self->comboWindow, win::CB_DELETESTRING, win::WPARAM(count - 1), 0);
}

void UpdateSelection(MessageWindow* self) {
    if (self->comboWindow == nullptr) return;
    // The answer packs both ends: 0x00050002 means a start of 2 and an end of 5.
    const auto selection = uint32_t(win::SendMessage(self->comboWindow, win::CB_GETEDITSEL, 0, 0));
    self->selStart = int16_t(selection & 0xFFFF);
    self->selEnd = int16_t(selection >> 16);
}

// The end 0xFFFF is -1 as a 16-bit value, which selects up to the end of the text. Reading the
// selection back replaces it with the real end in the stored fields.
void SelectAll(MessageWindow* self) {
    if (self->comboWindow != nullptr)
        win::SendMessage(self->comboWindow, win::CB_SETEDITSEL, 0, win::MAKELPARAM(0, 0xFFFF));
    UpdateSelection(self);
}

void Activate(MessageWindow* self) {
    if (self->window == nullptr) return;
    ActivateHandler(self);
    if (self->editWindow != nullptr) win::SetFocus(self->editWindow);
}

// Tab: offered to the card; when nobody takes it the focus goes on to the
// card's parts and the box gives up its slot.
bool HandleTab(MessageWindow* self) {
    ObjectHandle card = GetThisCardObject();
    if (card == nullptr) return false;
    MessageRef ref = PathRefOf(card);
    Release(card);
    if (ref.get() == nullptr) return false;
    if (SendTopLevelMessage(ref.get(), "tabkey", kSendSystem)) return false;
    // The slot is given up before the focus moves, so the box is no longer its handler when the
    // owner receives the focus.
    DeactivateHandler(self);
    if (g_owner != nullptr) win::SetFocus(g_owner);
    return true;
}

bool LastCardWindowHasSystemMenu() {
    const win::HWND window = AppGlobals.lastActivatedCardWindow;
    return window != nullptr && win::IsWindow(window) &&
           (win::GetWindowLongPtr(window, win::GWL_STYLE) & win::WS_SYSMENU) != 0;
}

win::LRESULT CALLBACK_EditProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

win::WNDPROC OldEditProc(win::HWND edit) {
    return reinterpret_cast<win::WNDPROC>(win::GetProp(edit, kEditProcProperty));
}

win::LRESULT CALLBACK_EditProc(win::HWND edit, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    win::WNDPROC old = OldEditProc(edit);
    // The edit line is a child of the combo box, which is a child of the popup that holds the
    // object pointer.
    MessageWindow* self = BoxOf(win::GetParent(win::GetParent(edit)));
    // Without the object the message goes straight to the control's own procedure; without that
    // procedure there is nobody to call and 0 is answered.
    if (self == nullptr || old == nullptr) return old != nullptr ? win::CallWindowProc(old, edit, message, wParam, lParam) : 0;
    if (message == win::WM_CHAR) {
        self->lineSelected = 0;
        // Tested before the refusal, so Return enters the line even in a locked or hidden box. The
        // control never sees it.
        if (wParam == 13) {
            EnterMessageLine(self);
            return 0;
        }
        if (wParam == 9) {
            if (HandleTab(self)) return 0;
            return win::CallWindowProc(old, edit, message, wParam, lParam);
        }
        if (self->inputRefused != 0) return 0;
        return win::CallWindowProc(old, edit, message, wParam, lParam);
    }
    // While input is refused the user's input goes nowhere; the program's
    // own requests (reading and setting the text) still reach the control.
    const bool input = (message >= win::WM_KEYFIRST && message <= win::WM_KEYLAST) ||
                       (message >= win::WM_MOUSEFIRST && message <= win::WM_MOUSELAST) ||
                       message == win::WM_SETFOCUS || message == win::WM_SYSCOMMAND || message == win::WM_CUT ||
                       message == win::WM_PASTE || message == win::WM_CLEAR || message == kMessageSelectionMessage;
    // WM_COPY and the text messages are not in the list above and still get through. Swallowing
    // WM_SETFOCUS means the control shows no caret while input is refused.
    if (self->inputRefused != 0 && input) return 0;
    switch (message) {
        case win::WM_SETFOCUS:
        case win::WM_LBUTTONDOWN: case win::WM_RBUTTONDOWN: case win::WM_MBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK: case win::WM_RBUTTONDBLCLK: case win::WM_MBUTTONDBLCLK:
            // While the box is being shown or hidden, MBox_SetVisible sets the active handler
            // itself, and focus messages caused by that change must not interfere.
            if (self->visibilityChanging == 0) ActivateHandler(self);
            break;
        case win::WM_SYSCHAR:
            // Alt and a letter open the frame's menu of that letter (the
            // command takes the character); Alt+- the document window's
            // system menu, which a window without one cannot open.
            if (wParam == '-' && !LastCardWindowHasSystemMenu()) return 0;
            if (g_owner != nullptr) {
                win::SetFocus(g_owner);
                win::SendMessage(g_owner, win::WM_SYSCOMMAND, win::SC_KEYMENU, win::LPARAM(wParam));
            }
            return 0;
        case win::WM_SYSCOMMAND:
            return 0;
        case kMessageSelectionMessage:
            if (self->visible == 0) return 0;
            UpdateSelection(self);
            return 0;
        default:
            break;
    }
    // The control handles the message first, so that the selection read afterwards is the one the
    // key or click produced.
    const win::LRESULT answer = win::CallWindowProc(old, edit, message, wParam, lParam);
    if (message == win::WM_KEYUP || message == win::WM_LBUTTONUP) UpdateSelection(self);
    return answer;
}

win::LRESULT MessageBoxWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    MessageWindow* self = BoxOf(window);
    // A parent receives WM_DESTROY before its children do, so the edit window still exists here.
    // Its own procedure is put back and the property removed before it goes.
    if (message == win::WM_DESTROY && self != nullptr && self->editWindow != nullptr) {
        if (win::WNDPROC old = OldEditProc(self->editWindow)) {
            win::SetWindowLongPtr(self->editWindow, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(old));
            win::RemoveProp(self->editWindow, kEditProcProperty);
        }
    }
    if (message == win::WM_MOVE && self != nullptr && self->comboWindow != nullptr) {
        // The open list is a window of its own and does not follow the popup; closing and
        // reopening it places it anew.
        if (win::SendMessage(self->comboWindow, win::CB_GETDROPPEDSTATE, 0, 0) != 0) {
            win::SendMessage(self->comboWindow, win::CB_SHOWDROPDOWN, 0, 0);
            win::SendMessage(self->comboWindow, win::CB_SHOWDROPDOWN, 1, 0);
        }
    }
    // Notifications of the combo box are dropped while the box is hidden.
    if (message == win::WM_COMMAND && self != nullptr && self->visible == 0) return 0;
    return win::DefWindowProc(window, message, wParam, lParam);
}

bool RegisterWindowClassOnce() {
    win::WNDCLASS existing{};
    // The system is asked on each call, so a class that is already registered is reused instead of
    // failing at a second RegisterClass.
    g_windowClassRegistered = win::GetClassInfo(nullptr, kWindowClassName, &existing) != 0;
    if (g_windowClassRegistered) return true;
    win::WNDCLASS wc{};
    wc.style = win::CS_NOCLOSE;
    wc.lpfnWndProc = &MessageBoxWindowProc;
    // Room for the one object pointer that BoxOf reads at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(win::COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClassName;
    g_windowClassRegistered = win::RegisterClass(&wc) != 0;
    return g_windowClassRegistered;
}

// Stops at the first edit control: 0 ends the enumeration and 1 continues it. The comparison is
// case-sensitive, hence the two spellings.
win::BOOL FindEditChild(win::HWND child, win::LPARAM found) {
    char name[32] = {0};
    win::GetClassName(child, name, sizeof name);
    if (std::strcmp(name, "Edit") == 0 || std::strcmp(name, "EDIT") == 0) {
        *reinterpret_cast<win::HWND*>(found) = child;
        return 0;
    }
    return 1;
}

void CreateBoxWindow(MessageWindow* self) {
    win::RegisterControlClasses();
    if (!RegisterWindowClassOnce()) return;
    // The stand-by frame when there is no owner. With it the box is 46 high from 434 to 480 and
    // 440 wide from 10 to 450, resting on the frame's bottom edge.
    win::RECT frame{0, 0, 640, 480};
    if (g_owner != nullptr) win::GetWindowRect(g_owner, &frame);
    const int bottom = frame.bottom;
    const int left = frame.left + 10;
    win::HWND window = win::CreateWindowEx(0, kWindowClassName, "MessageBox",
                                           win::WS_POPUP | win::WS_BORDER | win::WS_CAPTION | win::WS_SYSMENU |
                                               win::WS_CLIPCHILDREN,
                                           left, bottom - 26 - 20, 440, 26 + 20, g_owner, nullptr, nullptr, nullptr);
    // A failure here or below leaves the remaining window fields unset; the object lives on, and
    // the functions that use the combo box or edit line test for null.
    if (window == nullptr) return;
    win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(self));
    self->window = window;
    self->rect = PortRect{int16_t(bottom - 46), int16_t(left), int16_t(bottom), int16_t(left + 440)};
    // The height of 160 includes the list when it is dropped down, which is why it exceeds the
    // popup's own height.
    self->comboWindow = win::CreateWindowEx(
        0, "ComboBox", "",
        win::WS_CHILD | win::WS_VISIBLE | win::WS_VSCROLL | win::WS_GROUP | win::WS_TABSTOP | win::CBS_DROPDOWN |
            win::CBS_AUTOHSCROLL,
        2, 2, 434, 160, window, reinterpret_cast<win::HMENU>(intptr_t(kMessageComboId)), nullptr, nullptr);
    if (self->comboWindow == nullptr) return;
    win::SendMessage(self->comboWindow, win::CB_LIMITTEXT, kMaxLine, 0);
    win::HWND edit = nullptr;
    win::EnumChildWindows(self->comboWindow, &FindEditChild, reinterpret_cast<win::LPARAM>(&edit));
    if (edit != nullptr) {
        self->editWindow = edit;
        const auto old = win::SetWindowLongPtr(edit, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&CALLBACK_EditProc));
        // The replaced procedure is kept on the window itself, where CALLBACK_EditProc looks it up
        // for each message. Until this property is set, that procedure has nothing to forward to.
        win::SetProp(edit, kEditProcProperty, reinterpret_cast<win::HANDLE>(old));
    }
    self->autoShow = 1;
}

// ---- The engine's hooks

Handle HostGetText() {
    // Null means there is no box, while an empty line gives a handle of size 0. The handle is a
    // fresh copy that belongs to the caller.
    if (g_box == nullptr) return nullptr;
    const std::string text = EditText(g_box);
    Handle copy = AllocHandle(uint32_t(text.size()));
    if (copy != nullptr && !text.empty()) CopyBytes(text.data(), HandleData(copy), uint32_t(text.size()));
    return copy;
}

// Goes through the selector and not straight to MBox_SetVisible, so a class that overrides the
// operation is respected.
void ShowBox(MessageWindow* self, bool show) { Send<intptr_t(uint8_t)>(self, kSelSetVisible, uint8_t(show ? 1 : 0)); }

// Takes over the handle: it is freed on both paths, and its bytes are copied into the string
// before that.
void HostSetText(Handle text) {
    if (g_box == nullptr) {
        FreeHandle(text);
        return;
    }
    if (g_box->visible == 0 && g_box->autoShow != 0) ShowBox(g_box, true);
    std::string line;
    if (text != nullptr) line.assign(static_cast<const char*>(HandleData(text)), GetHandleSize(text));
    FreeHandle(text);
    SetEditLine(g_box, line);
}

const MessageBoxHost kHost = {&HostGetText, &HostSetText};

// Turns the counted string back into a C++ string. A null text, which EnterMessageLine passes for
// an empty line, stays null for the engine.
void EngineEnter(uint32_t, const unsigned char* text, int32_t key) {
    std::string line;
    if (text != nullptr) line.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    MessageBoxEnterKey(text != nullptr ? &line : nullptr, key);
}

void EngineSelectAll() {
    if (g_box != nullptr) {
        SelectAll(g_box);
        g_box->lineSelected = 1;
    }
}

// ---- Operations

intptr_t MBox_Init(MessageWindow* self) {
    SendSuper<OperationMethod>(MessageWindowClass, self, kSelInit);
    self->handler.slot = kPaletteSlot;
    self->maxHistory = kDefaultMaxHistory;
    self->text = AllocHandle(0);
    self->enabled = 1;
    // Holds until SetVisible, SetBlindTyping or SetLockText works the value out again.
    self->inputRefused = 1;
    self->enterProc = &EngineEnter;
    CreateBoxWindow(self);
    // The newest box is the engine's.
    g_box = self;
    SetMessageBoxHost(&kHost);
    SetMessageBoxSelectAll(&EngineSelectAll);
    return 0;
}

intptr_t MBox_Free(MessageWindow* self) {
    // Only the box that holds the hooks may remove them; an older box that is freed leaves the
    // newer one connected.
    if (g_box == self) {
        g_box = nullptr;
        SetMessageBoxHost(nullptr);
        SetMessageBoxSelectAll(nullptr);
    }
    // The window goes before the text and the object, because its WM_DESTROY handling still reads
    // the object's fields.
    if (self->window != nullptr && win::IsWindow(self->window)) win::DestroyWindow(self->window);
    self->window = nullptr;
    FreeHandle(self->text);
    self->text = nullptr;
    return SendSuper<OperationMethod>(MessageWindowClass, self, kSelFree);
}

// Answers 1 when the state changed and 0 when it was already as asked. Any nonzero flag counts as
// 1, so the comparison with the stored value is reliable.
intptr_t MBox_SetVisible(MessageWindow* self, uint8_t flag) {
    const uint8_t on = flag != 0 ? 1 : 0;
    if (on == self->visible) return 0;
    self->visible = on;
    // Must come before the activation below: while input is refused, the edit procedure swallows
    // the WM_SETFOCUS that Activate causes.
    RecomputeRefusal(self);
    self->visibilityChanging = 1;
    if (self->window != nullptr) win::ShowWindow(self->window, on != 0 ? win::SW_SHOW : win::SW_HIDE);
    if (on != 0) {
        Activate(self);
    } else {
        // The dropped list is a separate window and is closed explicitly.
        if (self->comboWindow != nullptr) win::SendMessage(self->comboWindow, win::CB_SHOWDROPDOWN, 0, 0);
        DeactivateHandler(self);
    }
    self->visibilityChanging = 0;
    return 1;
}
intptr_t MBox_GetVisible(MessageWindow* self) { return self->visible; }

intptr_t MBox_SetBlindTyping(MessageWindow* self, uint8_t flag) {
    self->blindTyping = flag != 0 ? 1 : 0;
    RecomputeRefusal(self);
    return 0;
}
intptr_t MBox_GetBlindTyping(MessageWindow* self) { return self->blindTyping; }
intptr_t MBox_SetLockText(MessageWindow* self, uint8_t flag) {
    self->lockText = flag != 0 ? 1 : 0;
    RecomputeRefusal(self);
    return 0;
}
intptr_t MBox_GetLockText(MessageWindow* self) { return self->lockText; }
intptr_t MBox_SetMaxHistory(MessageWindow* self, int16_t count) {
    // A count outside 1 to kMaxMaxHistory answers 0 and leaves both the limit and the entries
    // alone.
    if (count < 1 || count > kMaxMaxHistory) return 0;
    self->maxHistory = count;
    TrimHistory(self);
    return 1;
}
intptr_t MBox_GetMaxHistory(MessageWindow* self) { return self->maxHistory; }
intptr_t MBox_SetAutoShow(MessageWindow* self, uint8_t flag) {
    self->autoShow = flag != 0 ? 1 : 0;
    return 0;
}
intptr_t MBox_GetAutoShow(MessageWindow* self) { return self->autoShow; }
// Answers the previous procedure so that a caller can put it back; the previous data value is not
// returned.
intptr_t MBox_SetEnterProc(MessageWindow* self, MessageEnterProc proc, uint32_t data) {
    MessageEnterProc before = self->enterProc;
    self->enterProc = proc;
    self->enterProcData = data;
    return reinterpret_cast<intptr_t>(before);
}
intptr_t MBox_SelectAllForRetype(MessageWindow* self) {
    SelectAll(self);
    // The mark lasts until the next character reaches the edit line, which clears it.
    self->lineSelected = 1;
    return 0;
}
intptr_t MBox_UpdateSelection(MessageWindow* self) {
    UpdateSelection(self);
    return 0;
}
// Answers the box's own handle, not a copy: the next call overwrites its contents and MBox_Free
// frees it, so callers must not free it.
intptr_t MBox_GetText(MessageWindow* self) {
    StoreText(self, EditText(self));
    return reinterpret_cast<intptr_t>(self->text);
}
intptr_t MBox_SetText(MessageWindow* self, const char* text, uint32_t length) {
    if (self->visible == 0 && self->autoShow != 0) ShowBox(self, true);
    SetEditLine(self, text != nullptr ? std::string(text, length) : std::string());
    return 0;
}

// Keys forwarded by the handler chain.
intptr_t TypeInto(MessageWindow* self, uint8_t character) {
    if (self->editWindow == nullptr) return 0;
    if (self->visible != 0) Activate(self);
    // Sent to the subclassed edit line, so character 13 enters the line and 9 goes through the Tab
    // handling. A hidden box gets the character without taking the focus.
    win::SendMessage(self->editWindow, win::WM_CHAR, CharToWindows(character), 1);
    return 1;
}
intptr_t MBox_KeyPressed(MessageWindow* self, uint8_t character, uint16_t, uint8_t) {
    if (self->inputRefused != 0) return 0;
    return TypeInto(self, character);
}
intptr_t MBox_KeysPressed(MessageWindow* self, const uint8_t* characters, const uint16_t*, const uint8_t*,
                          int16_t count) {
    if (self->inputRefused != 0) return 0;
    // Each character takes the full road in order: for "go" followed by a return, two are typed
    // and the third enters the line.
    for (int16_t i = 0; i < count; ++i) TypeInto(self, characters[i]);
    return count > 0 ? 1 : 0;
}
// No refusal test here, so that Return still works in a locked or hidden box; other characters are
// stopped by the edit procedure's own test.
intptr_t MBox_SpecialKey(MessageWindow* self, uint8_t character, uint16_t, uint8_t) {
    return TypeInto(self, character);
}
intptr_t MBox_CommandKeyPressed(MessageWindow* self, uint8_t character, uint16_t, uint8_t) {
    if (self->inputRefused != 0) return 0;
    return TypeInto(self, character);
}
intptr_t MBox_RestoreFocus(MessageWindow* self) {
    if (self->editWindow == nullptr) return 0;
    win::SetFocus(self->editWindow);
    // Gaining the focus can change the selection, so the last recorded one is put back.
    win::SendMessage(self->comboWindow, win::CB_SETEDITSEL, 0,
                     win::MAKELPARAM(uint16_t(self->selStart), uint16_t(self->selEnd)));
    return 0;
}

// Edit commands, only while the box is the active handler of its slot.
bool Commandable(MessageWindow* self, bool needsInput) {
    if (!IsActiveHandler(self)) return false;
    return !(needsInput && self->inputRefused != 0);
}
// A query only reports availability and changes nothing. Performing does not test availability
// again, and any mode other than these two answers 0.
intptr_t EditCommand(MessageWindow* self, uint16_t mode, bool available, bool needsInput, win::UINT message) {
    if (!Commandable(self, needsInput)) return 0;
    if (mode == kCommandQuery) return available ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    // The message acts on the control's current selection, so focus and recorded selection are
    // restored first.
    MBox_RestoreFocus(self);
    win::SendMessage(self->editWindow, message, 0, 0);
    UpdateSelection(self);
    return 1;
}
// Equal ends are a bare caret with nothing selected.
bool HasSelection(MessageWindow* self) { return self->selStart != self->selEnd; }
intptr_t MBox_CmdClear(MessageWindow* self, uint16_t mode, uint32_t, void*) {
    return EditCommand(self, mode, HasSelection(self), true, win::WM_CLEAR);
}
intptr_t MBox_CmdCopy(MessageWindow* self, uint16_t mode, uint32_t, void*) {
    return EditCommand(self, mode, HasSelection(self), true, win::WM_COPY);
}
intptr_t MBox_CmdCut(MessageWindow* self, uint16_t mode, uint32_t, void*) {
    return EditCommand(self, mode, HasSelection(self), true, win::WM_CUT);
}
intptr_t MBox_CmdPaste(MessageWindow* self, uint16_t mode, uint32_t, void*) {
    // Depends on the clipboard holding text, not on a selection.
    return EditCommand(self, mode, win::IsClipboardFormatAvailable(win::CF_TEXT) != 0, true, win::WM_PASTE);
}
intptr_t MBox_CmdUndo(MessageWindow* self, uint16_t mode, uint32_t, void*) {
    const bool canUndo = self->editWindow != nullptr && win::SendMessage(self->editWindow, win::EM_CANUNDO, 0, 0) != 0;
    // Undo is open even while input is refused, and EM_UNDO is not among the messages the edit
    // procedure then drops.
    return EditCommand(self, mode, canUndo, false, win::EM_UNDO);
}
intptr_t MBox_CmdSelectAll(MessageWindow* self, uint16_t mode, uint32_t, void*) {
    // Does not use EditCommand, because selecting goes through the combo box and needs neither a
    // selection nor accepted input.
    if (!Commandable(self, false)) return 0;
    if (mode == kCommandQuery) return 1;
    if (mode != kCommandPerform) return 0;
    MBox_RestoreFocus(self);
    SelectAll(self);
    return 1;
}

// Operations this class adds; the table below replaces ones inherited from the command handler
// class. The counts given at registration come from the array sizes, so a new row needs no other
// change.
const MethodBinding kOperations[] = {
    Bind<&MBox_GetBlindTyping>(kSelGetBlindTypingOfBox),
    Bind<&MBox_GetLockText>(kSelGetLockText),
    Bind<&MBox_GetMaxHistory>(kSelGetMaxHistory),
    Bind<&MBox_GetAutoShow>(kSelGetAutoShow),
    Bind<&MBox_GetText>(kSelGetMessageText),
    Bind<&MBox_SelectAllForRetype>(kSelSelectAllForRetype),
    Bind<&MBox_SetBlindTyping>(kSelSetBlindTyping),
    Bind<&MBox_SetEnterProc>(kSelSetEnterProc),
    Bind<&MBox_SetLockText>(kSelSetLockText),
    Bind<&MBox_SetMaxHistory>(kSelSetMaxHistory),
    Bind<&MBox_SetAutoShow>(kSelSetAutoShow),
    Bind<&MBox_SetText>(kSelSetMessageText),
    Bind<&MBox_UpdateSelection>(kSelUpdateSelection),
    Bind<&MBox_CmdSelectAll>(SelectorOf("CmdSelectAll")),
    Bind<&MBox_CmdPaste>(SelectorOf("CmdPaste")),
    Bind<&MBox_CmdClear>(SelectorOf("CmdClear")),
    Bind<&MBox_CmdCopy>(SelectorOf("CmdCopy")),
    Bind<&MBox_CmdCut>(SelectorOf("CmdCut")),
    Bind<&MBox_CmdUndo>(SelectorOf("CmdUndo")),
    Bind<&MBox_SetVisible>(kSelSetVisible),
    Bind<&MBox_GetVisible>(kSelGetVisible),
};
const MethodBinding kOverrides[] = {
    Bind<&MBox_Init>(kSelInit),
    Bind<&MBox_Free>(kSelFree),
    Bind<&MBox_KeyPressed>(kSelKeyPressed),
    Bind<&MBox_KeysPressed>(kSelKeysPressed),
    Bind<&MBox_SpecialKey>(kSelSpecialKey),
    Bind<&MBox_CommandKeyPressed>(kSelCommandKeyPressed),
    Bind<&MBox_RestoreFocus>(kSelRestoreFocus),
};

}  // namespace

ClassRecord* RegisterMessageWindowClass() {
    // The registry may have been emptied since (tests start afresh).
    if (MessageWindowClass != nullptr && _GTN_GETCLASSPTR(ClassIdOf("MBOX")) == MessageWindowClass)
        return MessageWindowClass;
    MessageWindowClass = nullptr;
    // The parent class has to be registered first; without it the answer is null and
    // NewMessageWindow makes no object.
    if (CommandHandlerClass == nullptr) return nullptr;
    MethodBinding operations[std::size(kOperations)];
    std::copy(std::begin(kOperations), std::end(kOperations), operations);
    MethodBinding overrides[std::size(kOverrides)];
    std::copy(std::begin(kOverrides), std::end(kOverrides), overrides);
    MessageWindowClass = _GTN_NEWCLASS2(ClassIdOf("MBOX"), CommandHandlerClass, kCommandHandlerClassDataSize,
                                        uint16_t(std::size(operations)), uint16_t(std::size(overrides)),
                                        sizeof(MessageWindow), 0, operations, overrides);
    return MessageWindowClass;
}

// A box that already exists keeps its popup's owner, but its Tab and Alt handling use the new
// window at once.
void SetMessageWindowOwner(win::HWND frame) { g_owner = frame; }

ObjectHandle NewMessageWindow() {
    if (RegisterMessageWindowClass() == nullptr) return nullptr;
    return NewObject(MessageWindowClass);
}

int32_t MessageHistoryCount(MessageWindow* box) {
    if (box->comboWindow == nullptr) return 0;
    return int32_t(win::SendMessage(box->comboWindow, win::CB_GETCOUNT, 0, 0));
}

// Index 0 is the newest line. The caller's buffer needs 256 bytes: the length byte and up to 255
// characters, converted from the system's character set.
bool MessageHistoryLine(MessageWindow* box, int32_t index, unsigned char* counted) {
    if (index < 0 || index >= MessageHistoryCount(box)) return false;
    std::string text = HistoryEntry(box, index);
    TextFromWindows(text.data(), text.data(), uint32_t(text.size()));
    BytesToPString(text.data(), uint32_t(std::min<size_t>(text.size(), kMaxLine)), counted);
    return true;
}

void EnterMessageLine(MessageWindow* box) {
    char buffer[kMaxLine + 1] = {0};
    if (box->comboWindow != nullptr) win::GetWindowText(box->comboWindow, buffer, sizeof buffer);
    const std::string windowsText(buffer);
    // The history keeps the text in the system's character set, so it is taken before MBox_GetText
    // converts the line.
    if (!windowsText.empty()) AddToHistory(box, windowsText);
    MBox_GetText(box);
    if (box->enterProc == nullptr) return;
    unsigned char counted[256] = {0};
    const uint32_t length = GetHandleSize(box->text);
    BytesToPString(HandleData(box->text), length, counted);
    // An empty line is still reported, as null. The text stays in the edit line, since nothing
    // here clears it.
    box->enterProc(box->enterProcData, length == 0 ? nullptr : counted, 13);
}
