// The script engine's window references over the window lists.
#include "shell/window_references.h"

#include "script/object_path.h"
#include "shell/card_navigation.h"
#include "shell/app_globals.h"
#include "shell/card_window.h"
#include "shell/frame_window.h"

namespace {

ReferenceEnvironment g_environment{};

// Reference kinds (0 any, 1 card and script windows, 2 palettes, 3
// dialogs) to search scopes.
int16_t ScopeOfKind(int32_t kind) {
    switch (kind) {
    case 1: return kScopeDocuments;
    case 2: return kScopePalettes;
    case 3: return kScopeDialogs;
    default: return kScopeAll;
    }
}

ClassRecord* WindowClass() { return CardWindowClass != nullptr ? CardWindowClass : WindowHandlerClass; }

int32_t WindowCount(int32_t kind) { return CountWindows(WindowClass(), ScopeOfKind(kind)); }
ObjectHandle WindowByNumber(int32_t kind, int32_t index) {
    return FindWindowByNumber(WindowClass(), index, ScopeOfKind(kind));
}
ObjectHandle WindowByName(int32_t kind, const unsigned char* name) {
    return FindWindowByName(WindowClass(), name, ScopeOfKind(kind));
}
ObjectHandle WindowById(int32_t kind, int32_t id) {
    return FindWindowById(WindowClass(), uint32_t(id), ScopeOfKind(kind));
}

// The card of the current card view, for the message path.
ObjectHandle CurrentViewCard() {
    ObjectHandle view = GetCurrentCardView();
    if (view == nullptr) return nullptr;
    ObjectHandle card = AsView(view)->model;
    Retain(card);
    Release(view);
    return card;
}

// "the frame window": the application's frame-window object, retained.
ObjectHandle FrameWindowOfApplication() {
    if (TheApplication != nullptr)
        return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetFrameWindow")));
    return FrameWindowObject();
}

// "the selection" and "the selected object": the model of the
// application's edit target, retained, or null.
ObjectHandle ActiveModelOfApplication() {
    static const Selector kGetActiveModel = SelectorOf("GetActiveModel");
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, kGetActiveModel)) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, kGetActiveModel));
}

}  // namespace

void FillWindowReferences(ReferenceEnvironment* environment) {
    if (environment == nullptr) return;
    environment->currentBackground = &GetCurrentBackground;
    environment->windowCount = &WindowCount;
    environment->windowByNumber = &WindowByNumber;
    environment->windowByName = &WindowByName;
    environment->windowById = &WindowById;
    environment->windowCard = &CardOfWindow;
    environment->frameWindow = &FrameWindowOfApplication;
    environment->activeModel = &ActiveModelOfApplication;
}

void InstallWindowReferences(ReferenceEnvironment* environment) {
    if (environment == nullptr) environment = &g_environment;
    FillWindowReferences(environment);
    SetReferenceEnvironment(environment);
    SetCardViewCardSource(&CurrentViewCard);
}
