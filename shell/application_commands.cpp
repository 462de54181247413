// The menu commands that belong to no window. Each takes (mode, argument,
// check): mode 0 answers whether the application takes the command now
// (and the check value), mode 1 performs it; any other mode answers 0.
#include "objects/card_object.h"
#include "objects/stack_object.h"
#include "platform/util/counted_text.h"
#include "stackdb/contracts/info_record.h"
#include "script/modification_checks.h"
#include "script/native_variables.h"
#include "script/script_constants.h"
#include "shell/application_internal.h"
#include "shell/startup_settings.h"

namespace {

// Carries out the menu commands for stacks, navigation, palettes, modes and help. Most commands
// pass their mode through QueryOrPerform, which answers a query at once or lets the body run; the
// check value is written beforehand, for queries alone. The bodies reach dialogs and windows
// through the application host, or send selectors to the application so that its own methods make
// the change. A performed command generally answers 1 even when a dialog was cancelled or an error
// was shown: the answer says the command was taken, not that it succeeded.
constexpr CountedText kRecentFilesVariable("recentfiles");

// The check value is a 32-bit integer behind the untyped pointer; callers with no interest in it
// pass null.
void Check(void* check, bool value) {
    if (check != nullptr) *static_cast<int32_t*>(check) = value ? 1 : 0;
}

// Answers the query or tells the caller to perform: -1 means go on.
intptr_t QueryOrPerform(uint16_t mode, bool available) {
    // Availability affects the query's answer alone. With available false, mode 0 gives 0, mode 1
    // still gives -1 and mode 2 gives 0; callers return any answer of 0 or more.
    if (mode == kCommandQuery) return available ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    return -1;
}

void ShowPendingError() {
    if (TheApplicationHost().showPendingError != nullptr) TheApplicationHost().showPendingError();
}

// A missing window counts as hidden.
bool MessageBoxVisible(TarnApplication* self) {
    auto* window = reinterpret_cast<ObjectHandle>(Tarn_GetMessageWindow(self));
    return window != nullptr && Send<intptr_t()>(window, kSelGetVisible) != 0;
}

}  // namespace

intptr_t Tarn_CmdAbout(TarnApplication*, uint16_t mode, uint32_t, void*) {
    if (intptr_t answer = QueryOrPerform(mode, true); answer >= 0) return answer;
    if (TheApplicationHost().showAbout != nullptr) TheApplicationHost().showAbout();
    return 1;
}

intptr_t Tarn_CmdOpenStack(TarnApplication* self, uint16_t mode, uint32_t, void*) {
    if (intptr_t answer = QueryOrPerform(mode, true); answer >= 0) return answer;
    unsigned char path[256] = {0};
    bool readOnly = false;
    if (TheApplicationHost().openStackDialog == nullptr || !TheApplicationHost().openStackDialog(path, &readOnly))
        return 1;
    // The result is not needed: on failure OpenStackByPath has already shown the error.
    OpenStackByPath(self, path, readOnly, self->openWithNewWindow != 0);
    return 1;
}

// Offered when CheckUserLevel answers false for the authoring level, hence the negation.
intptr_t Tarn_CmdNewStack(TarnApplication* self, uint16_t mode, uint32_t, void*) {
    if (intptr_t answer = QueryOrPerform(mode, !CheckUserLevel(kUserLevelAuthoring, false)); answer >= 0)
        return answer;
    unsigned char path[256] = {0};
    bool newWindow = true;
    if (TheApplicationHost().newStackDialog == nullptr || !TheApplicationHost().newStackDialog(path, &newWindow))
        return 1;
    auto* card = reinterpret_cast<ObjectHandle>(
        SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, path));
    if (card == nullptr) {
        ShowPendingError();
        return 1;
    }
    // Read from the card without a retain of its own, so the stack is used before the card is
    // released below.
    ObjectHandle stack = static_cast<Card*>(card)->base.owner;
    const bool opened = TheApplicationHost().openCardInWindow != nullptr &&
                        TheApplicationHost().openCardInWindow(card, newWindow, self->newDocumentStyle, 1);
    // Sent whether or not the window opened, so the paint tool is 0 after each stack created.
    Send<AppValueMethod>(self, kSelSetPaintTool, int16_t(0));
    // A stack enters the recent files once its card is on screen; otherwise the error left pending
    // by the host is shown.
    if (opened) Send<AppObjectMethod>(self, kSelAddRecentFile, stack);
    else ShowPendingError();
    Release(card);
    return 1;
}

intptr_t Tarn_CmdGoBack(TarnApplication*, uint16_t mode, uint32_t, void*) {
    const ApplicationHost& host = TheApplicationHost();
    const bool available =
        host.stepBack != nullptr && (host.hasCardHistory == nullptr || host.hasCardHistory());
    if (intptr_t answer = QueryOrPerform(mode, available); answer >= 0) return answer;
    // stepBack hands over a retained card, which is released after the window has been given it.
    // When there is no step to take, nothing opens and the answer is still 1.
    ObjectHandle card = nullptr;
    if (host.stepBack(&card) && card != nullptr) {
        if (host.openCardInWindow != nullptr) host.openCardInWindow(card, false, 0, kOpenModeBack);
        Release(card);
    }
    return 1;
}

// The query searches with noRepeat set, while performing passes 0 for it. A zero answer from
// OpenHomeStack leaves an error pending, which is shown here.
intptr_t Tarn_CmdGoHome(TarnApplication* self, uint16_t mode, uint32_t, void*) {
    if (mode == kCommandQuery) return FindHomeStack(self, true) ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    if (Send<AppFlagMethod>(self, kSelOpenHomeStack, uint8_t(0)) == 0) ShowPendingError();
    return 1;
}

intptr_t Tarn_CmdLargeView(TarnApplication* self, uint16_t mode, uint32_t, void* check) {
    if (mode == kCommandQuery) Check(check, self->fullScreen != 0);
    if (intptr_t answer = QueryOrPerform(mode, true); answer >= 0) return answer;
    // The flag changes first, so the host is told the new state: from 0 it becomes 1 and the host
    // gets true.
    self->fullScreen = self->fullScreen != 0 ? 0 : 1;
    if (TheApplicationHost().setLargeView != nullptr) TheApplicationHost().setLargeView(self->fullScreen != 0);
    return 1;
}

intptr_t Tarn_CmdShowMessageBox(TarnApplication* self, uint16_t mode, uint32_t, void* check) {
    if (mode == kCommandQuery) Check(check, MessageBoxVisible(self));
    // The program settings decide whether the message box is offered to the user.
    if (intptr_t answer = QueryOrPerform(mode, ProgramSettings().messageBoxRuntimeAccess); answer >= 0)
        return answer;
    // The state is read before the window is changed, and the opposite is asked for.
    const bool visible = MessageBoxVisible(self);
    if (Tarn_GetMessageWindow(self) != 0) Tarn_ShowMessageBox(self, visible ? 0 : 1);
    return 1;
}

intptr_t Tarn_CmdShowColorPatternBox(TarnApplication* self, uint16_t mode, uint32_t, void* check) {
    if (mode == kCommandQuery) Check(check, ColorPatternBoxVisible(self));
    const ApplicationHost& host = TheApplicationHost();
    // The colour and pattern box is offered while there is a current card view.
    const bool cardView = host.currentCardView != nullptr && host.currentCardView() != nullptr;
    if (intptr_t answer = QueryOrPerform(mode, cardView); answer >= 0) return answer;
    Tarn_ShowColorPatternBox(self, ColorPatternBoxVisible(self) ? 0 : 1);
    return 1;
}

intptr_t Tarn_CmdToggleEditBkGnd(TarnApplication* self, uint16_t mode, uint32_t, void* check) {
    if (mode == kCommandQuery) Check(check, self->editBkgnd != 0);
    if (intptr_t answer = QueryOrPerform(mode, true); answer >= 0) return answer;
    // Goes through the selector rather than writing editBkgnd, so the method bound to it does the
    // work of the change.
    Send<AppFlagMethod>(self, kSelSetEditBkGnd, uint8_t(self->editBkgnd != 0 ? 0 : 1));
    return 1;
}

intptr_t Tarn_CmdToggleEditTool(TarnApplication* self, uint16_t mode, uint32_t, void* check) {
    const ApplicationHost& host = TheApplicationHost();
    const bool cardView = host.currentCardView != nullptr && host.currentCardView() != nullptr;
    if (mode == kCommandQuery) Check(check, self->editTool != 0);
    if (intptr_t answer = QueryOrPerform(mode, cardView); answer >= 0) return answer;
    // Leaving edit mode sends 0; entering it brings back the earlier tool. With editTool 0 and
    // oldEditTool 3, 3 is sent; with editTool 3, 0 is sent.
    Send<AppValueMethod>(self, kSelSetEditTool, self->editTool != 0 ? int16_t(0) : self->oldEditTool);
    return 1;
}

intptr_t Tarn_CmdPowerKeys(TarnApplication* self, uint16_t mode, uint32_t, void* check) {
    if (mode == kCommandQuery) Check(check, self->powerKeys != 0);
    if (intptr_t answer = QueryOrPerform(mode, true); answer >= 0) return answer;
    // Plain flag, flipped in place with no message sent.
    self->powerKeys = self->powerKeys != 0 ? 0 : 1;
    return 1;
}

intptr_t Tarn_CmdHelp(TarnApplication*, uint16_t mode, uint32_t argument, void*) {
    if (intptr_t answer = QueryOrPerform(mode, true); answer >= 0) return answer;
    int32_t context = 0;
    // Turns the menu argument into a help context: 1703 gives 105, 1701 and 1702 share 10, and an
    // unlisted argument gives 0.
    switch (argument) {
        case 1701: case 1702: context = 10; break;
        case 1703: context = 105; break;
        case 1704: context = 8019; break;
        case 1705: context = 30; break;
        case 1706: context = 20; break;
        case 1707: context = 106; break;
        default: context = 0; break;
    }
    if (TheApplicationHost().openHelp != nullptr) TheApplicationHost().openHelp(context);
    return 1;
}

intptr_t Tarn_CmdOpenRecentFile(TarnApplication* self, uint16_t mode, uint32_t argument, void*) {
    // The argument is a line number counted from 1. With three recent files 1 to 3 are accepted,
    // while 0, 4 and 0xFFFFFFFF (read as -1) answer 0.
    const auto index = int32_t(argument);
    const bool inList = index >= 1 && index <= CountVariableLines(true, kRecentFilesVariable);
    if (mode != kCommandQuery && mode != kCommandPerform) return 0;
    if (!inList) return 0;
    if (mode == kCommandQuery) return 1;
    unsigned char path[256];
    // The path is read from the script variable at the moment of the command, so it follows the
    // list's present contents.
    if (!GetVariableLine(true, kRecentFilesVariable, index, path)) return 0;
    OpenStackByPath(self, path, false, self->openWithNewWindow != 0);
    return 1;
}
