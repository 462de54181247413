// The lumbra program. Until the application shell exists it brings the
// foundations up (utility library, string tables, built-in classes), shows
// the empty frame window while a display is there, and takes everything down
// again in order.
#include "commands/command_layer.h"
#include "objects/block_codec.h"
#include "objects/class_registration.h"
#include "platform/util/startup.h"
#include "platform/win/win.h"
#include "resources/program_strings.h"
#include "runtime/korvin.h"
#include "services/intl_settings.h"
#include "stackdb/keva.h"

namespace {

// The exit code when the utility library refuses to start.
constexpr int kExitStartupFailed = 1;

// Identifies the program to the utility library.
int programInstance;

win::HWND documentArea = nullptr;

win::LRESULT FrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_CREATE: {
        win::CLIENTCREATESTRUCT client{nullptr, 100};
        documentArea = win::CreateWindow("MDICLIENT", nullptr, win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN,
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

// With a display, the frame window stays up until the user closes it. Without
// one there is nobody to show it to, so the program goes straight on to shut
// down (this keeps headless runs and tests quick).
void RunFrameWindow() {
    if (!win::InitWindowSystem(800, 600)) return;
    if (win::BackendName() != "headless") {
        win::WNDCLASS frameClass{};
        frameClass.lpfnWndProc = FrameProc;
        frameClass.lpszClassName = "TN_MainWindow";
        win::RegisterClass(&frameClass);
        win::HWND frame = win::CreateWindow("TN_MainWindow", "Lumbra",
                                            win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN | win::WS_VISIBLE, 0, 0,
                                            800, 600, nullptr, nullptr, nullptr, nullptr);
        win::MSG message;
        while (frame && win::GetMessage(&message, nullptr, 0, 0) > 0) {
            if (win::TranslateMDISysAccel(documentArea, &message)) continue;
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
        }
    }
    win::ShutdownWindowSystem();
}

}  // namespace

int main() {
    if (!InitUtilityLibrary(&programInstance) || !CheckUtilityStartup()) return kExitStartupFailed;
    // The runtime's registration messages come from this table.
    RegisterProgramStrings();
    // The stack database takes the program's codec before it starts; the
    // dialog services are not there yet, so their entries stay empty (the
    // database treats a missing dialog as cancelled).
    KevaImportTable imports{};
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&imports);
    // The command layer's bodies go into the engine's tables as it starts.
    InstallCommandLayer();
    if (RegisterBuiltinClasses() != 0) {
        TermUtilityLibrary();
        return kExitStartupFailed;
    }

    RunFrameWindow();

    _GTN_TERMSTACKDATABASE();
    FreeIntlSettings();
    FreeAllClasses();
    ForgetBuiltinClasses();
    TermUtilityLibrary();
    return 0;
}
