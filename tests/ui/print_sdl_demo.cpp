// The Printing dialog on the SDL backend for the Xvfb test: prints one page
// to the PDF printer (its output in the folder named on the command line),
// starts a second, reports the dialog and, while the abort procedure looks at
// the messages, waits for a real click on the dialog's Cancel; then ends the
// job and prints what the job saw. Gives up by itself after 20 seconds.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/ui/print_device.h"
#include "platform/ui/ui.h"
#include "platform/win/headless.h"
#include "resources/program_strings.h"
#include "support/sdl_dialog_report.h"
#include "ui/dialog_layer.h"
#include "ui/print_job.h"

using namespace win;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (!InitWindowSystemWith("sdl", 640, 480)) {
        std::printf("no sdl\n");
        return 2;
    }
    SetConfigurationFolder(argv[1]);
    const std::string output = std::string(argv[1]) + "/demo.pdf";
    WriteProfileString("windows", "device", ("Lumbra PDF,PDF," + output).c_str());
    RegisterProgramStrings();
    InstallDialogLayer();
    InstallPrintDevice();
    GraphicsInit();
    // An alert would wait for a person: it is noted and answered.
    SetDialogTestHook([](HWND dialog, const std::string& name) {
        if (name != "MessageBox") return;
        std::printf("alert %s\n", GetDlgItemString(dialog, 21).c_str());
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    GraphicsPort* port = StartPrintJob(GetPrintRecord(), false);
    if (port == nullptr) {
        std::printf("no job\n");
        return 3;
    }
    StartPrintPage(port, nullptr);
    DrawRectPaint(PortRect{20, 20, 200, 300});
    EndPrintPage(port);
    StartPrintPage(port, nullptr);
    // The dialog is reported once the first page is done, so that the click
    // lands while the second is printed.
    sdl_demo::ReportDialogReady(GetPrintJobStatus().printingDialog, IDCANCEL);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool stopped = false;
    while (!(stopped = QueryPrintAbort(port)) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool cancelled = GetPrintJobStatus().userCancelled;
    EndPrintPage(port);
    const int abortState = GetPrintAbortState();
    SelectPort(nullptr);
    EndPrintJob(port);
    if (!stopped) std::printf("timed out\n");
    std::printf("cancelled %d abort %d dialog %d\n", int(cancelled), abortState,
                int(GetPrintJobStatus().printingDialog != nullptr));
    std::fflush(stdout);
    GraphicsTerm();
    ShutdownWindowSystem();
    return 0;
}
