// The lumbra program. Until the application shell exists it keeps the
// command line, brings the foundations up (utility library, string tables,
// the settings of LUMBRA.INI, the frame window while a display is there,
// drawing, built-in classes), runs the frame until it is closed, and takes
// everything down again in order.
#include <cstdio>
#include <string>

#include "commands/command_layer.h"
#include "shell/application_script_hosts.h"
#include "graphics/cursors.h"
#include "icons/icon_library.h"
#include "graphics/drawing_port.h"
#include "graphics/port_text.h"
#include "graphics/safe_gdi.h"
#include "objects/document_services.h"
#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "platform/util/startup.h"
#include "platform/win/win.h"
#include "resources/graphics_images.h"
#include "resources/program_strings.h"
#include "runtime/korvin.h"
#include "script/help_files.h"
#include "services/char_translation.h"
#include "services/intl_settings.h"
#include "shell/card_navigation.h"
#include "shell/class_table.h"
#include "shell/application.h"
#include "shell/filter_dialogs.h"
#include "shell/message_window.h"
#include "shell/startup_command_line.h"
#include "shell/startup_settings.h"
#include "shell/startup_windows.h"
#include "shell/undo_manager.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva.h"
#include "stackdb/save_groups.h"
#include "text/text_edit_record.h"
#include "ui/dialog_layer.h"

namespace {

// The exit code when the utility library refuses to start.
constexpr int kExitStartupFailed = 1;
// The exit code after a fatal message.
constexpr int kExitFatalMessage = 99;
// The exit code of a command line that was refused.
constexpr int kExitBadCommandLine = 2;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// Identifies the program to the utility library.
int programInstance;

win::HWND documentArea = nullptr;

// What the documents take from the shell so far: the part filters' dialogs.
// The entries left null keep their documented defaults.
DocumentServices MakeDocumentServices() {
    DocumentServices services{};
    services.chooseFilterFile = &ImportExportFileDialog;
    services.showFilterOpenedAs = &ShowOpenedAsMessage;
    return services;
}
const DocumentServices kDocumentServices = MakeDocumentServices();

win::LRESULT FrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_CREATE: {
        win::CLIENTCREATESTRUCT client{nullptr, 100};
        documentArea = SafeCreateWindow("MDICLIENT", nullptr, win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN,
                                        0, 0, 0, 0, window, nullptr, nullptr, &client);
        return documentArea ? 0 : -1;
    }
    case win::WM_DESTROY: win::PostQuitMessage(0); return 0;
    case win::WM_WININICHANGE:
        // Dates and times follow WIN.INI's [intl] again from the next use.
        InvalidateIntlSettings();
        return win::DefFrameProc(window, documentArea, message, wParam, lParam);
    default: return win::DefFrameProc(window, documentArea, message, wParam, lParam);
    }
}

// With a display, the frame window is made before drawing is prepared.
// Without one there is nobody to show it to, so the program goes straight on
// to shut down (this keeps headless runs and tests quick).
win::HWND CreateFrameWindow() {
    if (win::BackendName() == "headless") return nullptr;
    win::WNDCLASS frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.lpszClassName = "TN_MainWindow";
    win::RegisterClass(&frameClass);
    const StartupSettings& settings = ProgramSettings();
    const FrameGeometry place = FrameWindowGeometry(kScreenWidth, kScreenHeight);
    // With DelayMainWindow the frame shows only once start-up is done.
    const win::DWORD visible = settings.delayMainWindow ? 0 : win::WS_VISIBLE;
    return SafeCreateWindow("TN_MainWindow", settings.frameTitle.c_str(),
                            win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN | visible, place.left, place.top,
                            place.width, place.height, nullptr, nullptr, nullptr, nullptr);
}

void RunFrameWindow(win::HWND frame) {
    win::MSG message;
    while (frame && win::GetMessage(&message, nullptr, 0, 0) > 0) {
        if (win::TranslateMDISysAccel(documentArea, &message)) continue;
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
        // Between messages a row of new cards has ended: their saves are
        // finished (a failure leaves the stack changed for its next save).
        EndCreationGroup();
    }
}

// Text reaches the platform in the Windows character set.
void DrawingTextToWindows(const uint8_t* source, uint8_t* destination, int count) {
    TextToWindows(source, destination, uint32_t(count));
}

// The fatal message recorded while running, in a message box where someone
// can see it and on the terminal otherwise.
void ShowPendingFatalMessage(bool display) {
    unsigned char text[256] = {0};
    if (!LoadStringResource(text, nullptr, PendingFatalMessageId)) return;
    const std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
    if (display)
        win::MessageBox(nullptr, message.c_str(), "Lumbra", win::MB_OK | win::MB_ICONSTOP);
    else
        std::fprintf(stderr, "lumbra: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is looked at first, so that --help and a refused
    // line need nothing else of the program.
    const CommandLineCheck commandLine = SaveCommandLine(argc, argv);
    if (commandLine.outcome == CommandLineOutcome::kHelp) {
        std::fputs(commandLine.message.c_str(), stdout);
        return 0;
    }
    if (commandLine.outcome == CommandLineOutcome::kRefused) {
        std::fputs(commandLine.message.c_str(), stderr);
        return kExitBadCommandLine;
    }
    if (!InitUtilityLibrary(&programInstance) || !CheckUtilityStartup()) return kExitStartupFailed;
    // The runtime's registration messages come from this table.
    RegisterProgramStrings();
    // The program's own cursors, brushes and system icons.
    RegisterGraphicsResources();
    // The icon library's icons and cursors, looked for after the program's own.
    RegisterIconLibrary();
    // The stack database takes the program's codec before it starts; the
    // dialog services are not there yet, so their entries stay empty (the
    // database treats a missing dialog as cancelled).
    KevaImportTable imports{};
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    imports.getCurrentStack = &GetCurrentStack;
    _GTN_SETKEVAIMPORTS(&imports);
    // LUMBRA.INI: a missing or damaged file leaves every setting at its default.
    ReadStartupSettings();
    const bool windows = win::InitWindowSystem(kScreenWidth, kScreenHeight);
    // Cursors by number and name come from those pictures; the wait cursor
    // shows until the program is ready.
    if (windows) {
        StartCursorService();
        SetCursorByNumber(kWaitCursorNumber);
    }
    win::HWND frame = windows ? CreateFrameWindow() : nullptr;
    // Dialogs and message boxes are owned by the frame and counted by the layer.
    SetDialogLayerWindows(frame, documentArea);
    InstallDialogLayer();
    // Help requests name the frame.
    SetHelpWindow(frame);
    // Drawing is prepared before the classes register: the documents measure
    // fonts and read the colour mode through it.
    GraphicsInit(frame, documentArea);
    SetTextTranslator(&DrawingTextToWindows);
    // The text engine's scrap and its click and blink intervals.
    TextEditInit();
    // The command layer's bodies go into the engine's tables as it starts.
    InstallCommandLayer();
    InstallApplicationScriptHosts();
    SetDocumentServices(&kDocumentServices);
    if (RegisterBuiltinClasses() != 0) {
        TextEditTerm();
        GraphicsTerm();
        if (windows) win::ShutdownWindowSystem();
        TermUtilityLibrary();
        return kExitStartupFailed;
    }
    ApplyDefaultBkgndSize();
    if (frame != nullptr && ProgramSettings().delayMainWindow) win::ShowWindow(frame, win::SW_SHOW);

    if (windows) SetCursorByNumber(kArrowCursorNumber);
    // The application object of the class table's application class runs
    // once: the recent files, the home stack and the start stacks.
    ObjectHandle application = TarnApplicationClass != nullptr ? NewObject(TarnApplicationClass) : nullptr;
    SetMessageWindowOwner(frame);
    // The application opens its cards in card windows of the document area.
    InstallCardWindows(frame, documentArea);
    if (application != nullptr) Send<OperationMethod>(application, kSelRun);
    RunFrameWindow(frame);
    CloseCardWindows();
    if (application != nullptr) {
        Send<OperationMethod>(application, kSelQuit);
        Release(application);
    }
    if (frame != nullptr && win::IsWindow(frame)) win::DestroyWindow(frame);
    const bool fatal = PendingFatalMessageId != 0;
    if (fatal) ShowPendingFatalMessage(frame != nullptr);
    // The pending undo lets go of its target before the classes go.
    FreeUndoRecords();
    // Every help file opened is told to close.
    CloseHelpFiles();

    _GTN_TERMSTACKDATABASE();
    FreeIntlSettings();
    FreeAllClasses();
    ForgetBuiltinClasses();
    TextEditTerm();
    GraphicsTerm();
    if (windows) win::ShutdownWindowSystem();
    TermUtilityLibrary();
    return fatal ? kExitFatalMessage : 0;
}
