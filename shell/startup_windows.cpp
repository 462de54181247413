// The card windows joined to the application object and the frame.
#include "shell/startup_windows.h"

#include <string>

#include "commands/card_history.h"
#include "commands/clock_input_functions.h"
#include "objects/property_errors.h"
#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "shell/application.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/card_window.h"
#include "shell/startup_settings.h"
#include "shell/command_handler.h"
#include "shell/shell_errors.h"
#include "shell/window_peer.h"
#include "shell/window_references.h"
#include "ui/dialog_layer.h"
#include "ui/menu_references.h"

namespace {

// Set by InstallCardWindows; it is the owner of the save-failed message box.
win::HWND g_frame = nullptr;


// The result can be null, so code here tests it before sending a message.
ObjectHandle App() { return TheApplicationObject(); }

// The script's references to the application's palettes, retained.
ReferenceEnvironment g_references{};
// The getter is looked up by name and its answer comes back as an integer that holds the object.
// The reference added here passes to the caller, who has to release it.
ObjectHandle ApplicationPalette(const char* getter) {
    ObjectHandle app = App();
    if (app == nullptr) return nullptr;
    auto palette = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(app, SelectorOf(getter)));
    Retain(palette);
    return palette;
}
ObjectHandle ToolBoxWindowReference() { return ApplicationPalette("GetToolBoxWindow"); }
ObjectHandle PatternWindowReference() { return ApplicationPalette("GetColorPatternWindow"); }

// Without an application object the answer is 0, which the callbacks below report as unlocked, not
// editing the background, or tool 0.
intptr_t AskApp(Selector selector) {
    ObjectHandle app = App();
    return app != nullptr ? Send<intptr_t()>(app, selector) : 0;
}

bool OpenCardInWindow(ObjectHandle card, bool newWindow, int16_t style, int16_t) {
    if (card == nullptr) return false;
    CardOpenRequest request{card, uint8_t(newWindow ? 1 : 0), 0, uint16_t(style), kOpenRecordHistory, 0, 0, nullptr};
    // When the current window is reused, success is judged by whether the card became the current
    // one, not by what the open call returns.
    if (!newWindow) {
        OpenWindowRequest(request, false);
        return IsCurrentCard(card);
    }
    ObjectHandle view = OpenWindowRequest(request, true);
    // A returned view or the card being current counts as shown. The view is needed just for this
    // test, so its reference is dropped right after.
    const bool shown = view != nullptr || IsCurrentCard(card);
    Release(view);
    return shown;
}

// The Back command: a backward step of the card history.
bool StepBack(ObjectHandle* card) {
    *card = StepHistory(false);
    // A null card from the history is both the failure answer and what the caller finds in its
    // pointer.
    return *card != nullptr;
}

// The caller gets a borrowed pointer and must not release it. It stays good only as long as the
// navigation holds the view.
ObjectHandle CurrentCardViewNotRetained() {
    ObjectHandle view = GetCurrentCardView();
    Release(view);   // the navigation keeps it
    return view;
}

// Setting and getting share this path and differ in the selector sent. Without an active card
// window the error is returned and the chunk list is left untouched.
int32_t WindowProperty(bool set, int32_t request, ChunkList* chunks) {
    ObjectHandle window = ActiveCardWindow();
    if (window == nullptr) return kErrNoActiveWindow;
    const intptr_t answer =
        Send<PropertyByIdMethod>(window, set ? kSelSetPropertyById : kSelGetPropertyById, request, chunks);
    // The reference is held until the send has returned, so the window object outlives the call
    // even if the property change closes the window.
    Release(window);
    return int32_t(answer);
}
int32_t SetWindowProperty(int32_t request, ChunkList* chunks) { return WindowProperty(true, request, chunks); }
int32_t GetWindowProperty(int32_t request, ChunkList* chunks) { return WindowProperty(false, request, chunks); }

uint16_t NewWindowStyle(uint16_t kind) {
    // Kinds other than palette and dialog get the document style. Without an application object a
    // new window gets the zoom style.
    auto* app = static_cast<TarnApplication*>(App());
    if (app == nullptr) return kStyleZoom;
    const int16_t style = kind == kPaletteKind ? app->newPaletteStyle
                          : kind == kDialogKind ? app->newDialogStyle
                                                : app->newDocumentStyle;
    // The signed style is made unsigned before masking, and bits outside the window style mask are
    // dropped.
    return uint16_t(style) & kWindowStyleMask;
}

// Answers 0 to go on and 1 to stop. An outcome other than OK counts as stop, so a box that fails
// to appear does not discard unsaved work.
int SaveFailedDialog() {
    unsigned char text[256] = {0};
    LoadStringResource(text, nullptr, kMsgSaveFailed);
    const std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
    // OK continues without saving, Cancel keeps the window.
    return win::MessageBox(g_frame, message.c_str(), "Lumbra", win::MB_OKCANCEL | win::MB_ICONSTOP) == win::IDOK ? 0
                                                                                                                : 1;
}

// The entries are matched by position, so their order must follow the fields of WindowApplication.
// The table is static because its address is what gets installed.
const WindowApplication kWindowApplication = {
    &NewWindowStyle,
    [] { return AskApp(kSelGetLockScreen) != 0; },
    [] { return AskApp(kSelGetLockMessages) != 0; },
    nullptr,
    nullptr,
    nullptr,
    [] { return App(); },
    nullptr,
    [](ObjectHandle bar) {
        if (App() != nullptr) Send<intptr_t(ObjectHandle)>(App(), kSelSetLocalMenubar, bar);
    },
    &SaveFailedDialog,
    [](ObjectHandle stack) {
        if (App() != nullptr) Send<AppObjectMethod>(App(), kSelAddRecentFile, stack);
    },
    // Another stack became current: the colour palette lists its patterns.
    [] {
        if (App() != nullptr) Send<ChangedMethod>(App(), kSelChanged, SelectorOf("GlobalStackChanged"), intptr_t(0));
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const CardViewApplication kCardViewApplication = {
    [] { return int16_t(AskApp(kSelGetEditTool)); },
    [] { return AskApp(kSelGetEditBkGnd) != 0; },
    [](ObjectHandle view, bool announce) {
        // Without an application object the edit target is refused, and the view sees false.
        return App() != nullptr &&
               Send<AppEditTargetMethod>(App(), kSelSetEditTarget, view, uint8_t(announce ? 1 : 0)) != 0;
    },
    nullptr,
    [] { return int16_t(AskApp(kSelGetPaintTool)); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The large view hides the application's menu bar, tool window and colour
// and pattern box while it is on, and puts the full-screen card where the
// application's "fullscreenpos" says.
ObjectHandle ToolWindow(int tool) {
    // Tool 0 is the menu bar, read straight from the application's fields; 1 is the tool window
    // and other numbers the pattern box, both asked for by message if the application understands
    // it. The result is not retained here.
    if (App() == nullptr) return nullptr;
    if (tool == 0) return static_cast<TarnApplication*>(App())->base.menuBar;
    const Selector get = tool == 1 ? SelectorOf("GetToolBoxWindow") : SelectorOf("GetColorPatternWindow");
    return _GTN_UNDERSTANDS(App(), get) ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(App(), get)) : nullptr;
}
bool ToolShown(ObjectHandle window) {
    return window != nullptr && _GTN_UNDERSTANDS(window, kSelGetVisible) && Send<intptr_t()>(window, kSelGetVisible) != 0;
}
void ShowTool(ObjectHandle window, bool show) {
    if (window != nullptr && _GTN_UNDERSTANDS(window, kSelSetVisible))
        Send<intptr_t(uint8_t)>(window, kSelSetVisible, uint8_t(show ? 1 : 0));
}
// The hiding callback tells whether the tool was showing, so one that was already hidden can be
// left hidden when the large view ends. Without an application object the full-screen position is
// -1, -1.
const LargeViewHost kLargeViewHost = {
    [](int tool) {
        ObjectHandle window = ToolWindow(tool);
        // Asked before hiding; afterwards the answer would no longer tell what the state had been.
        const bool shown = ToolShown(window);
        if (shown) ShowTool(window, false);
        return shown;
    },
    [](int tool) { ShowTool(ToolWindow(tool), true); },
    [] { return App() != nullptr ? static_cast<TarnApplication*>(App())->fullScreenPos : PortPoint{-1, -1}; },
};

// The dialog layer keeps the modal-dialog-window value the peers set.
const PeerDialogMarker kDialogMarker = {&ActiveWindowMarker, &SetActiveWindowMarker};

const CardWindowInput kCardWindowInput = {
    &CardWindowMouseLocation,
    &CardViewClickLocation,
    &FrontCardWindowName,
    &RecordClickLocation,
};

}  // namespace

// The callback tables go in first, then the script references, then the application host.
void InstallCardWindows(win::HWND frame, win::HWND documentArea) {
    g_frame = frame;
    SetPeerFrame(frame, documentArea);
    SetPeerDialogMarker(&kDialogMarker);
    SetLargeViewHost(&kLargeViewHost);
    SetWindowApplication(&kWindowApplication);
    SetCardViewApplication(&kCardViewApplication);
    // The menus' and the palettes' references join the windows' in one environment.
    g_references = ReferenceEnvironment{};
    // The environment is cleared before the fills, so no entry from an earlier installation
    // survives. The two palette entries are set after them and therefore win over whatever the
    // fills put there.
    FillMenuReferences(&g_references);
    FillCardHistoryReferences(&g_references);
    // Takes the setting as it stands now, so the start-up settings must be read before this call
    // or the default of 64 is used.
    SetMaxStacksInCardList(ProgramSettings().maxStacksInCardList);
    g_references.toolWindow = &ToolBoxWindowReference;
    g_references.patternWindow = &PatternWindowReference;
    InstallWindowReferences(&g_references);
    SetCardWindowInput(&kCardWindowInput);
    // The host is copied, changed and put back, which keeps the entries not named here. Nothing
    // takes effect until SetApplicationHost runs.
    ApplicationHost host = TheApplicationHost();
    host.openCardInWindow = &OpenCardInWindow;
    host.currentCardView = &CurrentCardViewNotRetained;
    host.setWindowProperty = &SetWindowProperty;
    host.getWindowProperty = &GetWindowProperty;
    host.stepBack = &StepBack;
    host.rebuildRecentMenu = [] { BuildRecentFilesMenu(); };
    host.hasCardHistory = &HasCardHistory;
    host.setLargeView = [](bool on) { SetWindowsLargeView(on, true); };
    SetApplicationHost(&host);
}

void CloseCardWindows() {
    // The windows close and the current card is given up while the callbacks are still installed,
    // because closing can need them, for example to ask about a failed save. The tables are
    // removed only afterwards.
    CloseWindows(kScopeAll);
    SetCurrentCardView(nullptr, kOpenCloseOld);
    ResetNavigation();
    ResetCardHistory();
    ForgetRecentFilesMenu();
    SetReferenceEnvironment(nullptr);
    SetCardWindowInput(nullptr);
    SetCardViewApplication(nullptr);
    SetWindowApplication(nullptr);
    SetPeerDialogMarker(nullptr);
    SetLargeViewHost(nullptr);
    SetPeerFrame(nullptr, nullptr);
}
