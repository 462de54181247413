// Start-up, the run and shutdown of the program.
#include "shell/extension_registry.h"
#include "shell/external_commands.h"
#include "shell/startup.h"

#include <cstdio>

#include "commands/command_layer.h"
#include "commands/sound_playback.h"
#include "parts/field_external_records.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/port_text.h"
#include "icons/icon_library.h"
#include "objects/document_services.h"
#include "platform/sys/window_services.h"
#include "platform/ui/ui.h"
#include "platform/util/errors.h"
#include "platform/util/resources.h"
#include "platform/util/startup.h"
#include "platform/util/system_info.h"
#include "resources/graphics_images.h"
#include "resources/program_strings.h"
#include "runtime/korvin.h"
#include "script/help_files.h"
#include "script/registries.h"
#include "services/char_translation.h"
#include "services/intl_settings.h"
#include "parts/bitmap_view.h"
#include "parts/picture_import.h"
#include "shell/app_globals.h"
#include "shell/application.h"
#include "shell/application_script_hosts.h"
#include "shell/application_base.h"
#include "shell/card_navigation.h"
#include "shell/class_table.h"
#include "shell/command_handler.h"
#include "shell/filter_dialogs.h"
#include "shell/frame_window.h"
#include "shell/main_loop.h"
#include "shell/menu_routing.h"
#include "shell/message_window.h"
#include "shell/shell_errors.h"
#include "shell/splash_window.h"
#include "shell/startup_command_line.h"
#include "shell/startup_settings.h"
#include "shell/startup_windows.h"
#include "shell/undo_manager.h"
#include "shell/window_peer.h"
#include "shell/window_procedures.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "stackdb/save_groups.h"
#include "text/text_edit_record.h"
#include "ui/paint_dialogs.h"
#include "ui/class_icons.h"
#include "ui/print_job.h"
#include "ui/database_dialogs.h"
#include "ui/alert_dialogs.h"
#include "ui/dialog_layer.h"
#include "ui/file_dialogs.h"
#include "ui/menu_references.h"
#include "ui/menu_startup.h"

namespace {

// The bitmap views' Settings commands ask through the paint dialogs.
int16_t PaintLineSizeDialog(int16_t size) { return int16_t(AskLineSize(size)); }
int16_t PaintBrushDialog(int16_t brush) { return int16_t(AskBrushShape(brush)); }
int16_t PaintSidesDialog(int16_t sides) { return int16_t(AskPolygonSides(sides)); }

void InstallPaintSettingDialogs() {
    static const PaintSettingDialogs dialogs{&PaintLineSizeDialog, &PaintBrushDialog, &PaintSidesDialog};
    SetPaintSettingDialogs(&dialogs);
    // A failed Import command shows the pending error.
    SetImportErrorReport(&ShowPendingError);
}

}  // namespace

namespace {

std::vector<std::string>* g_trace = nullptr;
void Trace(const char* step) {
    if (g_trace != nullptr) g_trace->push_back(step);
}

inline constexpr char kSettingsFile[] = "LUMBRA.INI";

int g_programInstance = 0;
bool g_windowSystem = false;
// Graphics, the classes and the stack database started (in that order).
bool g_graphicsStarted = false;
bool g_classesRegistered = false;

// A stack's own library: the stack object has already made its name.
Handle LoadStackLibraryFile(const unsigned char* path) { return LoadStackLibrary(path, false); }

// What the documents take from the shell so far: the part filters' dialogs
// and the stack's own library.
DocumentServices MakeDocumentServices() {
    DocumentServices services{};
    services.loadStackLibrary = &LoadStackLibraryFile;
    services.freeStackLibrary = &FreeStackLibrary;
    services.chooseFilterFile = &PartFilterFileDialog;
    services.showFilterOpenedAs = &ShowOpenedAsMessage;
    // A stack's menus that insert themselves join the global bar as it opens.
    services.globalMenubar = [] { return MenubarOfKind(kMenubarGlobal); };
    return services;
}
const DocumentServices kDocumentServices = MakeDocumentServices();

// Text reaches the platform in the Windows character set.
void DrawingTextToWindows(const uint8_t* source, uint8_t* destination, int count) {
    TextToWindows(source, destination, uint32_t(count));
}

std::string ProgramString(uint16_t id) {
    unsigned char text[256] = {0};
    if (!LoadStringResource(text, nullptr, id)) return std::string();
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A message of the program's string table where someone can see it: a
// message box with a display, the terminal otherwise.
void ReportProgramMessage(uint16_t id) {
    const std::string message = ProgramString(id);
    if (message.empty()) return;
    if (g_windowSystem && win::BackendName() != "headless")
        win::MessageBox(OwnerWindow(), message.c_str(), "Lumbra", win::MB_OK | win::MB_ICONSTOP);
    else
        std::fprintf(stderr, "lumbra: %s\n", message.c_str());
}

// The program's own resources: string tables, cursors, brushes and icons.
void RegisterProgramResources() {
    Trace("RegisterProgramResources");
    RegisterProgramStrings();
    RegisterGraphicsResources();
    // The icon library's icons and cursors, looked for after the program's own.
    RegisterIconLibrary();
}

// The stack database takes the program's exports before it starts.
KevaImportTable g_imports{};
void HandOverKevaImports() {
    Trace("HandOverKevaImports");
    g_imports = KevaImportTable{};
    g_imports.compressBlock = &CompressBlock;
    g_imports.expandBlock = &ExpandBlock;
    g_imports.ownerWindow = &AppGlobals.ownerWindow;
    g_imports.theApplication = &TheApplication;
    g_imports.getCurrentStack = &GetCurrentStack;
    FillDatabaseDialogImports(&g_imports);
    _GTN_SETKEVAIMPORTS(&g_imports);
}

// The host display: the program's window on the desktop (SDL), or the
// fixed virtual screen without one. The screen takes the frame's size.
bool StartWindowSystem() {
    Trace("StartWindowSystem");
    const FrameGeometry place = FrameWindowGeometry(kVirtualScreenWidth, kVirtualScreenHeight);
    const StartupSettings& settings = ProgramSettings();
    const bool hostSized = !settings.frameRect.IsEmpty();
    g_windowSystem = win::InitWindowSystem(hostSized ? place.width : kVirtualScreenWidth,
                                           hostSized ? place.height : kVirtualScreenHeight);
    if (!g_windowSystem) {
        // Said on the terminal: without a display there is no other place,
        // and a program that silently shows nothing looks hung.
        const std::string why = win::WindowSystemStartError();
        std::fprintf(stderr, "lumbra: the display did not open%s%s; running without a window\n",
                     why.empty() ? "" : ": ", why.c_str());
        g_windowSystem = win::InitWindowSystemWith("headless", kVirtualScreenWidth, kVirtualScreenHeight);
    }
    if (!g_windowSystem) return false;
    win::StartSystemServices();
    StartCursorService();
    return true;
}

void ShowSplash() {
    Trace("ShowSplashWindow");
    ShowSplashWindow(kSplashShow);
}

void ShowWaitCursor() {
    Trace("ShowWaitCursor");
    SetCursorByNumber(kWaitCursorNumber);
}

// Linux gives every process its own handle table; the count is recorded only.
void SetFileHandleCount() { Trace("SetFileHandleCount"); }

void PrepareDrawing() {
    Trace("GraphicsInit");
    g_graphicsStarted = GraphicsInit(AppGlobals.frame, AppGlobals.documentArea) == 0;
    SetTextTranslator(&DrawingTextToWindows);
    // The text engine's scrap and its click and blink intervals.
    TextEditInit();
}

bool RegisterClasses() {
    Trace("RegisterBuiltinClasses");
    // The command layer's bodies go into the engine's tables as it starts.
    InstallCommandLayer();
    InstallApplicationScriptHosts();
    SetDocumentServices(&kDocumentServices);
    g_classesRegistered = RegisterBuiltinClasses() == 0;
    if (!g_classesRegistered) return false;
    // The extension folder's libraries, initialised in passes; a failure of
    // their classes ends start-up without a further message.
    Trace("LoadExtensions");
    SetExternalWindows(CardWindowExternals());
    InstallExternalCommands();
    SetExternalFieldRecords(FieldRecordsForExternals());
    if (CreateExtensionRegistry() != 0 || LoadExtensions() != 0 || InitExtensions() != 0) return false;
    if (GetXDrawProcDictionary() != nullptr) RegisterExtensionDrawClasses();
    return true;
}

void ApplyComponentSettings() {
    Trace("ApplyDefaultBkgndSize");
    ApplyDefaultBkgndSize();
}

bool InstallMenubar() {
    Trace("InstallStartupMenubar");
    // The application's bar of menu objects, built from the program's resources.
    return InstallStartupMenubar(ProgramSettings().menubarId) == 0;
}

void ShowDelayedFrame(int showCommand) {
    Trace("ShowDelayedFrame");
    win::ShowWindow(AppGlobals.frame, showCommand);
    win::UpdateWindow(AppGlobals.frame);
}

bool RunApplication() {
    Trace("RunApplication");
    SetCursorByNumber(kArrowCursorNumber);
    Send<intptr_t()>(TheApplication, kSelRun);
    // The program's own application class opens the start-up stacks in its
    // Run; the base class leaves that to start-up.
    if (ClassOf(TheApplication) == ApplicationClass) OpenStartupStacks();
    return true;
}

// What the application object asks of the windows: the splash, the About
// box, the pending error and the card windows' opening of a card.
void DestroySplash() { ShowSplashWindow(kSplashClose); }
void ArmSplash() { ShowSplashWindow(kSplashArm); }
ApplicationHost MakeApplicationHost() {
    ApplicationHost host{};
    host.showPendingError = &ShowPendingUtilityError;
    host.destroySplash = &DestroySplash;
    host.armSplashTimer = &ArmSplash;
    host.showAbout = &ShowAboutBox;
    return host;
}
const ApplicationHost kApplicationHost = MakeApplicationHost();

// A fatal message closes the program at once from the frame's destruction.
void EndRunNow() { AppGlobals.running = 0; }
const FrameServices kFrameServices = {&EndRunNow, &FitLargeView};

}  // namespace

void SetStartupTrace(std::vector<std::string>* trace) { g_trace = trace; }

bool CheckFreeMemory() {
    Trace("CheckFreeMemory");
    if (GetAvailableMemoryBytes() >= kMinimumFreeMemory) return true;
    ReportProgramMessage(kMsgNotEnoughMemory);
    return false;
}

bool CreateFrameWindow(int showCommand) {
    Trace("CreateFrameWindow");
    PendingFatalMessageId = 0;
    AppGlobals.systemKey = 0;
    const StartupSettings& settings = ProgramSettings();
    const int screenWidth = gfx::Screen().width(), screenHeight = gfx::Screen().height();
    FrameGeometry place = FrameWindowGeometry(screenWidth, screenHeight);
    const FrameGeometry requested = place;
    // On a host display the host window is the frame: it fills the screen,
    // which has the host window's size, and the host carries its caption.
    const bool host = win::HostWindowMode();
    win::DWORD style = win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN | win::WS_OVERLAPPEDWINDOW;
    if (host) {
        style = win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN | win::WS_POPUP;
        place = FrameGeometry{0, 0, screenWidth, screenHeight};
    }
    AppGlobals.frame = win::CreateWindow(kFrameClassName, settings.frameTitle.c_str(), style, place.left, place.top,
                                         place.width, place.height, nullptr, nullptr, nullptr, nullptr);
    if (host && AppGlobals.frame != nullptr) {
        win::SetHostWindow(AppGlobals.frame);
        // The frame's Rect places the host window on the desktop as well.
        if (!settings.frameRect.IsEmpty())
            win::SetHostWindowPosition(requested.left, requested.top);
    }
    if (settings.delayMainWindow && OwnerWindow() == nullptr) SetOwnerWindow(AppGlobals.frame);
    AppGlobals.modalCount = 0;
    AppGlobals.applicationActive = 1;
    if (AppGlobals.frame == nullptr || AppGlobals.documentArea == nullptr) return false;
    AppGlobals.lastActivatedCardWindow = nullptr;
    // Dialogs and message boxes are owned by the frame and counted by the
    // dialog layer; help requests name the frame.
    SetDialogLayerWindows(AppGlobals.frame, AppGlobals.documentArea);
    InstallDialogLayer();
    InstallPaintSettingDialogs();
    SetHelpWindow(AppGlobals.frame);
    SetMessageWindowOwner(AppGlobals.frame);
    if (showCommand == win::SW_SHOWMINIMIZED || showCommand == win::SW_SHOWMINNOACTIVE) {
        if (showCommand == win::SW_SHOWMINNOACTIVE) AppGlobals.applicationActive = 0;
        win::RECT adjusted{0, 0, 0, 0};
        win::AdjustWindowRect(&adjusted, win::WS_OVERLAPPEDWINDOW, win::TRUE);
        AppGlobals.frameClientWidth = int16_t(place.width - (adjusted.right - adjusted.left));
        AppGlobals.frameClientHeight = int16_t(place.height - (adjusted.bottom - adjusted.top));
        AppGlobals.frameClientX = int16_t(-adjusted.left);
        AppGlobals.frameClientY = int16_t(-adjusted.top);
    }
    if (!settings.delayMainWindow) {
        win::ShowWindow(AppGlobals.frame, showCommand);
        win::UpdateWindow(AppGlobals.frame);
        ShowSplash();
    }
    return true;
}

bool CreateApplicationObject() {
    Trace("CreateApplicationObject");
    ClassRecord* cls = nullptr;
    if (ProgramSettings().applicationClass != 0) cls = _GTN_GETCLASSPTR(ProgramSettings().applicationClass);
    if (cls == nullptr) cls = _GTN_GETCLASSPTR(kClassIdTarnApplication);
    // Until the program's own application class exists, the base class runs
    // the program.
    if (cls == nullptr) cls = ApplicationClass;
    if (cls == nullptr) return false;
    SetApplicationHost(&kApplicationHost);
    TheApplication = NewObject(cls);
    if (TheApplication == nullptr) return false;
    SetApplicationObject(TheApplication);
    // The application opens its cards in card windows of the document area.
    InstallCardWindows(AppGlobals.frame, AppGlobals.documentArea);
    InstallCardViewServices();
    return true;
}

bool OpenStartupStacks() {
    const bool readOnly = (GetCommandLineSwitches() & kSwitchReadOnly) != 0;
    bool opened = false;
    for (int n = 1; n <= CountCommandLineArgs(); ++n) {
        unsigned char name[256] = {0};
        GetCommandLineName(n, name);
        if (name[0] == 0) continue;
        // In a new window, read-only with the switch.
        if (OpenStackFile(name, uint16_t(1 | (readOnly ? 2 : 0)), 0)) opened = true;
    }
    ShowSplashWindow(opened ? kSplashClose : kSplashArm);
    return opened;
}

bool InitInstance(int showCommand) {
    StartingUp = 1;
    SetOwnerWindow(nullptr);
    Trace("ReadStartupSettings");
    ReadStartupSettings();
    if (!StartWindowSystem()) return false;
    ShowWaitCursor();
    SetFileHandleCount();
    if (ProgramSettings().delayMainWindow) ShowSplash();
    Trace("RegisterWindowClasses");
    if (!RegisterWindowClasses()) return false;
    SetFrameServices(&kFrameServices);
    if (!CreateFrameWindow(showCommand)) return false;
    if (!AppGlobals.running) return false;
    SetButtonKeys();
    Trace("InitUtilityDisplay");
    if (!InitUtilityDisplay()) return false;
    PrepareDrawing();
    if (!g_graphicsStarted) return false;
    if (!RegisterClasses()) return false;
    ApplyComponentSettings();
    if (!CreateApplicationObject()) return false;
    if (!InstallMenubar()) return false;
    if (ProgramSettings().delayMainWindow) ShowDelayedFrame(showCommand);
    StartingUp = 0;
    AppGlobals.running = 1;
    return RunApplication();
}

int ExitInstance() {
    Trace("ExitInstance");
    const bool fatal = PendingFatalMessageId != 0;
    if (fatal) ReportProgramMessage(PendingFatalMessageId);
    // The pending undo lets go of its target before the objects go.
    FreeUndoRecords();
    // Every window closes and the current card gets its close messages.
    if (TheApplication != nullptr) CloseCardWindows();
    if (TheApplication != nullptr) Send<intptr_t()>(TheApplication, kSelQuit);
    if (CommandHandlerClass != nullptr) SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
    ObjectHandle application = TheApplication;
    TheApplication = nullptr;
    SetApplicationObject(nullptr);
    Release(application);
    // The frame-window object lives as long as the application object.
    ReleaseFrameWindowObject();
    TerminateMenus();
    // The class icons are image objects: they go while their class is there.
    ForgetClassIcons();
    if (g_classesRegistered) {
        Trace("ShutdownScriptEngine");
        ShutdownScriptEngine();
        Trace("TermStackDatabase");
        _GTN_TERMSTACKDATABASE();
    }
    if (g_graphicsStarted) {
        PrintingShutdown();
        Trace("GraphicsTerm");
        GraphicsTerm();
        g_graphicsStarted = false;
    }
    Trace("CloseHelpFiles");
    CloseHelpFiles();
    ShutdownSound();
    FreeIntlSettings();
    ShowSplashWindow(kSplashClose);
    if (g_classesRegistered) {
        // The extensions' name dictionaries go while their class is there;
        // the libraries only after every class (some of them theirs) is gone.
        ReleaseExtensionDictionaries();
        Trace("FreeAllClasses");
        FreeAllClasses();
        ForgetBuiltinClasses();
        g_classesRegistered = false;
    }
    FreeExtensions();
    TextEditTerm();
    if (AppGlobals.frame != nullptr && win::IsWindow(AppGlobals.frame)) win::DestroyWindow(AppGlobals.frame);
    SetDialogLayerWindows(nullptr, nullptr);
    SetHelpWindow(nullptr);
    SetMessageWindowOwner(nullptr);
    SetApplicationHost(nullptr);
    FreeWindowClasses();
    SetCursorHidden(false);
    if (g_windowSystem) {
        Trace("ShutdownWindowSystem");
        win::ShutdownWindowSystem();
        g_windowSystem = false;
    }
    BindDialogLayerState(nullptr, nullptr);
    AppGlobals = AppGlobalsRecord{};
    Trace("TermUtilityLibrary");
    TermUtilityLibrary();
    return fatal ? kExitFatalMessage : kExitNormal;
}

int LumbraMain(int argc, char** argv) {
    // The command line is looked at first, so that --help and a refused
    // line need nothing else of the program.
    const CommandLineCheck commandLine = SaveCommandLine(argc, argv);
    if (commandLine.outcome == CommandLineOutcome::kHelp || commandLine.outcome == CommandLineOutcome::kVersion) {
        std::fputs(commandLine.message.c_str(), stdout);
        return kExitNormal;
    }
    if (commandLine.outcome == CommandLineOutcome::kRefused) {
        std::fputs(commandLine.message.c_str(), stderr);
        return kExitBadCommandLine;
    }
    SetOwnerWindow(nullptr);
    // One owner of dialogs and one modal count for the window procedures,
    // the dialog layer and the stack database.
    BindDialogLayerState(&AppGlobals.ownerWindow, &AppGlobals.modalCount);
    AppGlobals.instance = &g_programInstance;
    AppGlobals.settingsFile = kSettingsFile;
    Trace("InitUtilityLibrary");
    if (!InitUtilityLibrary(&g_programInstance) || !CheckUtilityStartup()) return kExitStartupFailed;
    RegisterProgramResources();
    if (!CheckFreeMemory()) {
        TermUtilityLibrary();
        return kExitStartupFailed;
    }
    HandOverKevaImports();
    if (!InitInstance(win::SW_SHOW)) {
        const bool starting = StartingUp != 0;
        ExitInstance();
        StartingUp = 0;
        return starting ? kExitStartupFailed : kExitNormal;
    }
    Trace("RunMainLoop");
    RunMainLoop();
    return ExitInstance();
}
