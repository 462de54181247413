// The modal bracket, the ready-made message boxes, the script-level
// wrappers and the placement helpers.
#include "ui/dialog_layer.h"

#include <cstring>

#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "resources/dialog_resource_ids.h"
#include "script/script_alert.h"
#include "script/script_runtime.h"
#include "services/char_translation.h"
#include "shell/component_view.h"
#include "ui/alert_dialogs.h"
#include "ui/answer_dialogs.h"
#include "ui/color_select.h"
#include "ui/font_dialog.h"
#include "ui/icon_list.h"
#include "ui/icon_select.h"
#include "ui/selection_animation.h"
#include "ui/user_break_host.h"

namespace {

// Keeps one record of the frame, the dialog owner, the number of open modal boxes and the
// active-window marker, and runs the system's dialogs and message boxes between BeginModal and
// EndModal so that the record stays right when boxes nest. The ready-made boxes go through
// ModalMessageBox; the script-level wrappers convert counted texts, take their owner from
// DialogOwnerWindow and let paint messages through afterwards. Owner and count are reached through
// pointers, so BindDialogLayerState decides which storage the other functions work on.
// InstallDialogLayer registers the templates and control classes and hooks the layer up to the
// script engine.
struct LayerState {
    win::HWND frame = nullptr;
    win::HWND documentArea = nullptr;
    void* ownOwner = nullptr;
    uint16_t ownNesting = 0;
    // The owner-window field and the modal count: the layer's own until the
    // program hands it the fields of its window-state record.
    void** owner = &ownOwner;
    // The default pointers aim at fields of this same object, so a copy of the record would still
    // work on the original's owner and count.
    uint16_t* nesting = &ownNesting;
    intptr_t marker = 0;
};
LayerState Layer;

constexpr int kCaptionBufferSize = 80;

}  // namespace

void SetDialogLayerWindows(win::HWND frame, win::HWND documentArea) {
    Layer.frame = frame;
    Layer.documentArea = documentArea;
    // A bound owner field belongs to the program and is left alone here; while it holds null,
    // DialogOwnerWindow falls back to the frame anyway.
    if (Layer.owner == &Layer.ownOwner) Layer.ownOwner = frame;
}
// Only the pointers switch; neither owner nor count is carried over. Rebinding between BeginModal
// and EndModal would raise one counter and lower another. The bound fields must live as long as
// the binding.
void BindDialogLayerState(void** ownerField, uint16_t* modalCountField) {
    Layer.owner = ownerField != nullptr ? ownerField : &Layer.ownOwner;
    Layer.nesting = modalCountField != nullptr ? modalCountField : &Layer.ownNesting;
}
void SetDialogOwnerWindow(win::HWND owner) { *Layer.owner = owner != nullptr ? owner : Layer.frame; }
win::HWND DialogOwnerWindow() {
    return *Layer.owner != nullptr ? static_cast<win::HWND>(*Layer.owner) : Layer.frame;
}
win::HWND DialogFrameWindow() { return Layer.frame; }
void** DialogOwnerWindowField() { return Layer.owner; }

intptr_t ActiveWindowMarker() { return Layer.marker; }
void SetActiveWindowMarker(intptr_t marker) { Layer.marker = marker; }

// Each caller brings its own slot, which is what lets brackets nest: with the marker at 0, the
// outer slot keeps 0 and the inner one keeps kModalMarker, so closing the inner box leaves the
// marker still saying that a box is open. Brackets must therefore close in reverse order.
void BeginModal(intptr_t* saveSlot) {
    ++*Layer.nesting;
    *saveSlot = Layer.marker;
    Layer.marker = kModalMarker;
    // WM_NCACTIVATE with 0 only redraws the caption as inactive; it does not move the real
    // activation.
    if (Layer.documentArea != nullptr) win::SendMessage(Layer.documentArea, win::WM_NCACTIVATE, 0, 0);
}

void EndModal(const intptr_t* saveSlot) {
    Layer.marker = *saveSlot;
    // The count is unsigned, so an unmatched EndModal would otherwise wrap it to 65535 and
    // IsModalActive would stay true.
    if (*Layer.nesting > 0) --*Layer.nesting;
    // With the last box gone, 0 replaces whatever the slot held, even when a palette's marker was
    // saved there.
    if (*Layer.nesting == 0) Layer.marker = 0;
    // The owner is read after the box has closed, so a change of owner made meanwhile decides
    // which caption is drawn active.
    win::HWND owner = DialogOwnerWindow();
    if (owner != nullptr) win::SendMessage(owner, win::WM_NCACTIVATE, 1, 0);
    // Only when the last box is gone is the frame told, and only when it
    // was not the owner just told.
    if (*Layer.nesting == 0 && owner != Layer.frame && Layer.frame != nullptr)
        win::SendMessage(Layer.frame, win::WM_NCACTIVATE, 1, 0);
}

bool IsModalActive() { return *Layer.nesting != 0; }
int16_t ModalNestingCount() { return int16_t(*Layer.nesting); }

win::LRESULT ModalDialogBox(win::HINSTANCE instance, uint16_t templateId, win::HWND owner, win::DLGPROC procedure) {
    return ModalDialogBoxParam(instance, templateId, owner, procedure, 0);
}

win::LRESULT ModalDialogBoxParam(win::HINSTANCE instance, uint16_t templateId, win::HWND owner,
                                 win::DLGPROC procedure, win::LPARAM parameter) {
    // The scope's destructor runs after the system call has produced its answer, so EndModal sees
    // the dialog already closed.
    ModalScope modal;
    return win::DialogBoxParam(instance, win::MAKEINTRESOURCE(templateId), owner, procedure, parameter);
}

int ModalMessageBox(win::HWND owner, const char* text, const char* caption, win::UINT style) {
    ModalScope modal;
    return win::MessageBox(owner, text, caption, style);
}

// The size must be at least 1, as one byte is kept for the ending zero: a text of 100 characters
// in a buffer of 80 is cut to 79, with the zero at index 79.
const char* ProgramString(uint16_t id, char* buffer, int size) {
    unsigned char counted[256];
    LoadStringResource(counted, nullptr, id);
    const int n = counted[0] < size ? counted[0] : size - 1;
    std::memcpy(buffer, counted + 1, size_t(n));
    buffer[n] = 0;
    return buffer;
}

int AlertBox(win::HWND owner, const char* text, const char* caption) {
    // The caption may point into this buffer, so it has to live until the box returns.
    char fallback[kCaptionBufferSize];
    if (caption == nullptr) caption = ProgramString(kStrAlertTitle, fallback, sizeof fallback);
    return ModalMessageBox(owner, text, caption, win::MB_OK | win::MB_ICONHAND);
}

int ConfirmBox(win::HWND owner, const char* text, const char* caption, int mode) {
    char fallback[kCaptionBufferSize];
    if (caption == nullptr) caption = ProgramString(kStrConfirmTitle, fallback, sizeof fallback);
    win::UINT style = win::MB_YESNOCANCEL | win::MB_ICONQUESTION;
    if (mode == 1) style |= win::MB_DEFBUTTON2;
    else if (mode == 2) style |= win::MB_DEFBUTTON3;
    const int answer = ModalMessageBox(owner, text, caption, style);
    if (answer == win::IDYES) return 0;
    if (answer == win::IDNO) return 1;
    // Whatever is neither Yes nor No counts as Cancel, including the 0 that MessageBox returns
    // when it fails.
    return 2;
}

int MessageTextBox(win::HWND owner, const char* text, const char* caption) {
    char fallback[kCaptionBufferSize];
    if (caption == nullptr) caption = ProgramString(kStrMessageTitle, fallback, sizeof fallback);
    return ModalMessageBox(owner, text, caption, win::MB_OK);
}

// A null text becomes an empty string. The count is at most 255, so the ending zero lands at index
// 255 at the furthest, hence the 256 bytes the callers provide.
void CountedToWindows(const unsigned char* counted, char* buffer) {
    const uint32_t n = counted != nullptr ? counted[0] : 0;
    if (n != 0) TextToWindows(counted + 1, buffer, n);
    buffer[n] = 0;
}

void WindowsToCounted(const char* text, unsigned char* counted) {
    size_t n = std::strlen(text);
    // Longer text is cut, since the length has to fit the single count byte.
    if (n > kMaxCountedLength) n = kMaxCountedLength;
    if (n != 0) TextFromWindows(text, counted + 1, uint32_t(n));
    counted[0] = uint8_t(n);
}

void ShowScriptAlert(const unsigned char* counted) {
    char text[256];
    CountedToWindows(counted, text);
    AlertBox(DialogOwnerWindow(), text, nullptr);
    PumpPaintMessages();
}

int ScriptConfirm(const unsigned char* text, const unsigned char* caption, PortPoint, int mode) {
    // A message box cannot be placed, so the point has no effect.
    char shown[256], title[256];
    CountedToWindows(text, shown);
    if (caption != nullptr) CountedToWindows(caption, title);
    // Without a caption the title buffer was never filled, so null is passed on and ConfirmBox
    // loads its default.
    const int answer = ConfirmBox(DialogOwnerWindow(), shown, caption != nullptr ? title : nullptr, mode);
    PumpPaintMessages();
    return answer;
}

int ShowMessageBoxText(const unsigned char* text, const unsigned char* caption) {
    char shown[256], title[256];
    CountedToWindows(text, shown);
    if (caption != nullptr) CountedToWindows(caption, title);
    const int answer = MessageTextBox(DialogOwnerWindow(), shown, caption != nullptr ? title : nullptr);
    PumpPaintMessages();
    return answer;
}

void ShowErrorMessage(uint16_t stringId) {
    unsigned char counted[256];
    char text[256];
    if (LoadStringResource(counted, nullptr, stringId)) CountedToWindows(counted, text);
    else std::strcpy(text, "Out of Memory");
    AlertBox(DialogOwnerWindow(), text, nullptr);
    PumpPaintMessages();
}

int32_t AskCancelRequested(bool withThirdButton) {
    char prompt[256], continueText[64], breakText[64], thirdText[64];
    ProgramString(kStrCancelRequested, prompt, sizeof prompt);
    ProgramString(kStrContinueButton, continueText, sizeof continueText);
    ProgramString(kStrBreakButton, breakText, sizeof breakText);
    ProgramString(kStrBreakThirdButton, thirdText, sizeof thirdText);
    // The dialog procedure gets the address of this request, which in turn points at the text
    // buffers above; all of them stay valid because the modal call returns only after the dialog
    // has ended.
    AnswerRequest request{};
    request.prompt = prompt;
    request.caption = "";
    request.defaultText = continueText;
    request.secondText = breakText;
    request.thirdText = withThirdButton ? thirdText : nullptr;
    request.buttonFlags = uint16_t(kAnswerSecondButton | (withThirdButton ? kAnswerThirdButton : 0));
    request.position = kCentredOnScreen;
    request.fitToText = false;
    request.templateId = withThirdButton ? kDlgAnswer3 : kDlgAnswer2;
    const win::LRESULT result = ModalDialogBoxParam(nullptr, request.templateId, DialogOwnerWindow(),
                                                    &AnswerDialogProc, reinterpret_cast<win::LPARAM>(&request));
    PumpPaintMessages();
    if (result == kAnswerSecondChosen) return kUserBreakBreak;
    if (result == kAnswerThirdChosen) return kUserBreakEdit;
    // Any other result, such as the -1 of a dialog that could not be created, lets the script go
    // on.
    return kUserBreakContinue;
}

void CenterDialogAt(win::HWND dialog, PortPoint point) {
    win::RECT frame;
    win::GetWindowRect(dialog, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int left, top;
    // A -1 in one coordinate centres both. On a screen 1920 wide, a dialog 400 wide gets its left
    // edge at 760.
    if (point.h == -1 || point.v == -1) {
        left = (win::GetSystemMetrics(win::SM_CXSCREEN) - width) / 2;
        top = (win::GetSystemMetrics(win::SM_CYSCREEN) - height) / 2;
    } else {
        win::POINT corner{point.h, point.v};
        win::HWND parent = win::GetParent(dialog);
        // GetParent answers the owner only for popup windows, so a dialog of another style is
        // looked up through GW_OWNER.
        if (parent == nullptr) parent = win::GetWindow(dialog, win::GW_OWNER);
        if (parent != nullptr) win::ClientToScreen(parent, &corner);
        left = corner.x;
        top = corner.y;
    }
    // A popup's position is in screen coordinates.
    win::SetWindowPos(dialog, nullptr, left, top, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_NOREDRAW);
}

void MoveDialogItemBy(win::HWND dialog, int controlId, int dy) {
    win::HWND item = win::GetDlgItem(dialog, controlId);
    if (item == nullptr) return;
    win::RECT place;
    win::GetWindowRect(item, &place);
    win::POINT corner{place.left, place.top};
    // GetWindowRect answers screen coordinates, while a child is placed in its parent's client
    // coordinates. An item at screen y 340 in a client area starting at 300 has y 40, and a dy of
    // 12 moves it to 52.
    win::ScreenToClient(dialog, &corner);
    win::SetWindowPos(item, nullptr, corner.x, corner.y + dy, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
}

win::LRESULT EmptyDialogProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }

void PumpPaintMessages() {
    // Each window paints once; one that does not validate its update area
    // must not hold the caller for ever.
    win::MSG message;
    // The paint-only filter leaves keystrokes and clicks in the queue, so the caller is not
    // re-entered through user input.
    for (int i = 0; i < 256 && win::PeekMessage(&message, nullptr, win::WM_PAINT, win::WM_PAINT, win::PM_REMOVE); ++i)
        win::DispatchMessage(&message);
}

void InstallDialogLayer() {
    RegisterDialogTemplates();
    RegisterControlImages();
    RegisterDialogControlClasses();
    SetScriptAlertHost(&ShowScriptAlert);
    InstallMarchingAnts();
    // The script editor is not the layer's: the application installs a report
    // that also opens it.
    static const ErrorReportHost kReport{&ShowScriptErrorReport, nullptr};
    // The host is handed over by address, so the record is static and outlives this call.
    SetErrorReportHost(&kReport);
}

// A dialog whose template names an unregistered window class cannot be created, so this has to run
// before the first such dialog opens.
void RegisterDialogControlClasses() {
    win::RegisterControlClasses();
    RegisterIconSelectClass();
    RegisterIconListClass();
    InstallUserBreakHost();
    SetChooseFontDialog(&ChooseFontDialog);
    RegisterColorSelectClass();
}
