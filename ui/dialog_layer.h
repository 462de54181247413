// The dialog layer: every modal dialog and message box of the program runs
// inside one bracket that counts the open boxes, parks the active-window
// marker and draws the program's captions inactive meanwhile; the ready-made
// boxes "Alert", "Confirm" and "Message"; and the script-level wrappers,
// which take counted texts in the system's character set.
//
// Positions: every dialog entry of the program takes a PortPoint, vertical
// first like every other point of the system; -1 in either coordinate
// centres the dialog on the screen. No entry takes horizontal first.
#pragma once
#include <cstdint>

#include "platform/ui/ui.h"
#include "platform/util/rect.h"

// The windows the layer knows (the shell's window-state record): the frame,
// its document area and the owner of dialogs (the frame unless a dialog-type
// card window is open).
void SetDialogLayerWindows(win::HWND frame, win::HWND documentArea);
// The owner-window field and the modal count the layer keeps in step: the
// program's window-state record hands over its own, so that the window
// procedures, the stack database and the layer see one owner and one count
// (null: the layer's own again).
void BindDialogLayerState(void** ownerField, uint16_t* modalCountField);
void SetDialogOwnerWindow(win::HWND owner);   // null: the frame again
// The owner of the next dialog: the recorded owner, else the frame.
win::HWND DialogOwnerWindow();
win::HWND DialogFrameWindow();
// The owner-window field's address, for the stack database's import table.
void** DialogOwnerWindowField();

// The active-window marker: the palette or dialog window the window
// procedures track, kModalMarker while a box is open, 0 when none.
inline constexpr intptr_t kModalMarker = -1;
intptr_t ActiveWindowMarker();
void SetActiveWindowMarker(intptr_t marker);

// The modal bracket; the slot keeps the marker as it was.
void BeginModal(intptr_t* saveSlot);
void EndModal(const intptr_t* saveSlot);
bool IsModalActive();
int16_t ModalNestingCount();
// The bracket as a scope.
class ModalScope {
public:
    ModalScope() { BeginModal(&slot_); }
    ~ModalScope() { EndModal(&slot_); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    intptr_t slot_ = 0;
};

// The system boxes inside the bracket; each answers what the system call does.
win::LRESULT ModalDialogBox(win::HINSTANCE instance, uint16_t templateId, win::HWND owner, win::DLGPROC procedure);
win::LRESULT ModalDialogBoxParam(win::HINSTANCE instance, uint16_t templateId, win::HWND owner,
                                 win::DLGPROC procedure, win::LPARAM parameter);
int ModalMessageBox(win::HWND owner, const char* text, const char* caption, win::UINT style);

// The ready-made boxes (Windows-set texts; a null caption takes the default).
int AlertBox(win::HWND owner, const char* text, const char* caption);
// 0 Yes, 1 No, 2 Cancel; mode 1 makes No the default, 2 Cancel, else Yes.
int ConfirmBox(win::HWND owner, const char* text, const char* caption, int mode);
int MessageTextBox(win::HWND owner, const char* text, const char* caption);

// Script-level wrappers: counted texts in the system's set, owned by the
// owner window; paint messages are let through after the box.
void ShowScriptAlert(const unsigned char* counted);
int ScriptConfirm(const unsigned char* text, const unsigned char* caption, PortPoint point, int mode);
int ShowMessageBoxText(const unsigned char* text, const unsigned char* caption);
// The text of a string of the program's table in an alert; "Out of Memory"
// when the table has no such text.
void ShowErrorMessage(uint16_t stringId);

// The user-break dialog: 0 continue, 43 break, 201 the third button.
inline constexpr int32_t kUserBreakContinue = 0;
inline constexpr int32_t kUserBreakBreak = 43;
inline constexpr int32_t kUserBreakEdit = 201;
int32_t AskCancelRequested(bool withThirdButton);

// Placement: the point in the owner's client coordinates becomes the
// dialog's top-left corner; -1 in either coordinate centres it on the screen.
void CenterDialogAt(win::HWND dialog, PortPoint point);
inline constexpr PortPoint kCentredOnScreen{-1, -1};
void MoveDialogItemBy(win::HWND dialog, int controlId, int dy);
// A dialog procedure that handles nothing.
win::LRESULT EmptyDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Dispatches the paint messages waiting now.
void PumpPaintMessages();
// A counted text of the program's string table as a C string ("" when absent).
const char* ProgramString(uint16_t id, char* buffer, int size);
// Counted system-set text to a zero-terminated Windows-set buffer of 256
// bytes, and back.
void CountedToWindows(const unsigned char* counted, char* buffer);
void WindowsToCounted(const char* text, unsigned char* counted);

// Installs the layer where the script engine looks for it: the script alert
// host and the error report's dialog. Harmless to call again.
void InstallDialogLayer();
// The program's own control classes ("iconselect", "colorselect", ...).
void RegisterDialogControlClasses();
