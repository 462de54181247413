#include "shell/application_script_hosts.h"

#include "commands/environment_functions.h"
#include "commands/script_input_commands.h"
#include "graphics/visual_effects.h"
#include "parts/button.h"
#include "parts/button_view.h"
#include "parts/draw_object.h"
#include "parts/visual_effect_runner.h"
#include "resources/dialog_resource_ids.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/message_path.h"
#include "script/script_runtime.h"
#include "script/tool_names.h"
#include "shell/application.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/card_window.h"
#include "shell/component_view.h"
#include "shell/window_handler.h"
#include "shell/window_peer.h"
#include "stackdb/contracts/class_ids.h"
#include "ui/file_dialogs.h"
#include "ui/paint_dialogs.h"
#include "platform/util/pstring.h"
#include "ui/menu_names.h"
#include "ui/menu_references.h"

namespace {

using FlagMethod = intptr_t(uint8_t flag);
using ToolMethod = intptr_t(int16_t tool);
using PartMethod = intptr_t(ObjectHandle part);

// The application object, not retained; null before it exists.
TarnApplication* Application() { return static_cast<TarnApplication*>(TheApplicationObject()); }

void SetLock(LockProperty property, bool lock) {
    TarnApplication* application = Application();
    if (application == nullptr) return;
    static const Selector kSetters[] = {kSelSetLockScreen, SelectorOf("SetLockRecent"), SelectorOf("SetLockMessages"),
                                        SelectorOf("SetLockErrorDialogs")};
    Send<FlagMethod>(application, kSetters[int(property)], uint8_t(lock ? 1 : 0));
}

int32_t ScreenLockCount() {
    TarnApplication* application = Application();
    return application != nullptr ? application->lockScreenCount : 0;
}

int32_t DragSpeed() {
    TarnApplication* application = Application();
    return application != nullptr ? int32_t(Send<intptr_t()>(application, kSelGetDragSpeed)) : 0;
}

void DeselectAll() {
    ObjectHandle view = GetCurrentCardView();
    if (view != nullptr) Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, nullptr, uint8_t(1), uint8_t(0));
    Release(view);
}

bool ShowsPart(ObjectHandle part) {
    ObjectHandle view = GetCurrentCardView();
    bool shows = view != nullptr && Send<PartMethod>(view, kSelShowsPart, part) != 0;
    Release(view);
    return shows;
}

// The tool of a part's class: the class-table id + 2.
int16_t ToolOfPart(ObjectHandle part) {
    for (int32_t i = 0, n = CountClasses(); i < n; ++i)
        if (GetClassById(int16_t(i)) == ClassOf(part)) return int16_t(kToolFirstClass + i);
    return kToolBrowse;
}

// The editing tool follows the part (a canvas paints; another part takes its
// own tool unless an editing tool is on), then the part is selected.
void SelectPartAsObject(ObjectHandle part) {
    TarnApplication* application = Application();
    if (application != nullptr) {
        if (ClassOf(part)->classId == kClassIdCanvas)
            Send<ToolMethod>(application, kSelSetEditTool, kToolPainting);
        else if (Send<intptr_t()>(application, kSelGetInEditMode) == 0)
            Send<ToolMethod>(application, kSelSetEditTool, ToolOfPart(part));
    }
    ObjectHandle view = GetCurrentCardView();
    if (view != nullptr) Send<PartMethod>(view, kSelSelectPart, part);
    Release(view);
}

ObjectHandle ClickCardSelection() {
    ObjectHandle view = GetCurrentCardView();
    ObjectHandle selected = view != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetSelectedObject))
                                            : nullptr;
    Release(view);
    return selected;
}

ObjectHandle ClickObject() {
    ObjectHandle view = GetCurrentCardView();
    ObjectHandle clicked = view != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetClickObject))
                                           : nullptr;
    Release(view);
    return clicked;
}

// getfilename: the open-file dialog with no proposed path.
bool ChooseFile(const std::string& prompt, const std::string& filters, std::string* path) {
    unsigned char answer[256] = {0}, countedPrompt[256], types[256];
    CStringToPString(prompt.c_str(), countedPrompt);
    CStringToPString(filters.c_str(), types);
    if (!ScriptFileDialog(answer, countedPrompt, types, false) || answer[0] == 0) return false;
    path->assign(reinterpret_cast<const char*>(answer + 1), answer[0]);
    return true;
}

// The lock and unlock messages go to the card of the target card window
// (the active dialog window, else the current card window); without card
// windows, to this card.
void SendToTargetCardWindow(const std::string& text) {
    Retained<> window(ActiveCardWindow());
    Retained<> card(window ? CardOfWindow(window.get()) : nullptr);
    if (!card) {
        MessageRef thisCard = GetThisCard();
        if (thisCard) DeliverMessageText(thisCard.get(), text, kSendSystem);
        return;
    }
    MessageRef target = PathRefOf(card.get());
    if (target) DeliverMessageText(target.get(), text, kSendSystem);
}

// "unlock screen with": the effect read at the scanner, queued as the
// unlock's own.
ObjectHandle ReadEffect() { return ReadVisualEffect(); }
void QueueUnlockEffect(ObjectHandle effect) {
    if (effect == nullptr) return;
    static_cast<VisualEffect*>(effect)->unlock = 1;
    AddVisualEffect(effect);
}
void ReleaseEffect(ObjectHandle effect) { Release(effect); }

bool HcVisualEffectMode() {
    TarnApplication* application = Application();
    return application != nullptr && Send<intptr_t(uint32_t)>(application, kSelIsHCCompatibility, kHcVisualEffect) != 0;
}
bool ScreenLocked() { return ScreenLockCount() > 0; }

// A popup button's menu is the program's own popup menu, opened over the
// card window at the view's point; dismissed over the button, the click
// still ends the button's tracking.
win::POINT ClientPointOf(const WindowPeer* peer, PortPoint at) {
    const PortPoint screen = PeerViewToScreen(peer, at);
    win::POINT p{screen.h, screen.v};
    if (peer->window != nullptr) win::ScreenToClient(peer->window, &p);
    return p;
}

int32_t ButtonPopUp(ObjectHandle view, const std::vector<std::string>& lines, PortPoint at, int32_t checked) {
    if (lines.empty()) return -1;
    Retained<> window(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetCardWindow)));
    if (!window) return -1;
    auto* peer = static_cast<WindowPeer*>(static_cast<WindowHandler*>(window.get())->peer);
    if (peer == nullptr) return -1;
    std::string items;
    for (const std::string& line : lines) items += line + "\r";
    const win::POINT point = ClientPointOf(peer, at);
    const PortRect r = static_cast<View*>(view)->rectangle;
    const win::POINT corner = ClientPointOf(peer, PortPoint{r.top, r.left});
    const win::POINT far = ClientPointOf(peer, PortPoint{r.bottom, r.right});
    const PortRect within{int16_t(corner.y), int16_t(corner.x), int16_t(far.y), int16_t(far.x)};
    // The menu takes client points and opens its default item under them.
    return PopUpTextMenu(items, PortPoint{int16_t(point.y + 1), int16_t(point.x + 1)}, &within, checked);
}

int32_t AskDrawObjectLineSize(int16_t size) { return AskLineSize(size); }

// The Text Color command of buttons, fields and draw objects.
int64_t AskTextColor(uint32_t color) { return ColorDialog(int32_t(color), kStrTextColorTitle, nullptr); }

// the selectedbutton: among this card's buttons (or its background's, as
// shown on this card), in their order, the first hilited one of the family.
bool SelectedButton(bool background, uint8_t family, bool* familyExists, std::string* longName) {
    *familyExists = false;
    Retained<> card(GetThisCardObject());
    if (!card || ButtonClass == nullptr) return false;
    // A card's background is answered not retained.
    Retained<> owner = Retained<>::Share(
        background ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card.get(), kSelGetBkgndObject)) : card.get());
    if (!owner) return false;
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(owner.get(), ButtonClass);
    for (int32_t i = 0; i < count; ++i) {
        Retained<> button(background ? _GTN_GETBKGNDCCBYNUMBER(owner.get(), card.get(), ButtonClass, i)
                                     : _GTN_GETCARDCCBYNUMBER(owner.get(), ButtonClass, i));
        if (!button || uint8_t(Send<intptr_t()>(button.get(), kSelGetFamily)) != family) continue;
        *familyExists = true;
        if (!ButtonHilite(button.get())) continue;
        unsigned char name[256] = {0};
        Send<GetLongNameMethod>(button.get(), kSelGetLongName, uint8_t(0), int16_t(2), name);
        longName->assign(reinterpret_cast<const char*>(name + 1), name[0]);
        return true;
    }
    return true;
}

const ScriptInputHost kScriptInput{
    &SetLock,     &ScreenLockCount, &SendToTargetCardWindow, &ReadEffect,  &QueueUnlockEffect, &ReleaseEffect, &GetCurrentCardView,
    &DragSpeed,   nullptr,          &DeselectAll, &ShowsPart,   &SelectPartAsObject,
};

const EnvironmentHost kEnvironment{
    nullptr, &MenuBarMenuNames, nullptr, &ChooseFile, &PopUpTextMenu, &ClickCardSelection, &ClickObject,
    &SelectedButton,
};

}  // namespace

void InstallApplicationScriptHosts() {
    SetScriptInputHost(&kScriptInput);
    SetEnvironmentHost(&kEnvironment);
    InstallVisualEffectRunner(&HcVisualEffectMode, &ScreenLocked);
    SetPopUpTextMenuProc(&ButtonPopUp);
    SetLineSizeAskProc(&AskDrawObjectLineSize);
    SetTextColorDialogProc(&AskTextColor);
}
