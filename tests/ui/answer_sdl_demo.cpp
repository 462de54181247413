// The answer dialog on the SDL backend for the Xvfb test: shows
// answer "Hello" with "OK" through the dialog layer, prints where its caption
// and OK button lie on the layer's screen, waits for a real click and prints
// the chosen reply. Ends by itself after 20 seconds without one.
#include <cstdio>

#include "platform/ui/ui.h"
#include "platform/win/headless.h"
#include "support/counted.h"
#include "support/sdl_dialog_report.h"
#include "resources/program_strings.h"
#include "ui/answer_dialogs.h"
#include "ui/dialog_layer.h"

using namespace win;

namespace {

HWND Shown = nullptr;
bool TimedOut = false;

void GiveUp(HWND, UINT, UINT_PTR, DWORD) {
    TimedOut = true;
    if (Shown != nullptr) EndDialog(Shown, -2);
}

}  // namespace

int main() {
    if (!InitWindowSystemWith("sdl", 640, 480)) {
        std::printf("no sdl\n");
        return 2;
    }
    RegisterProgramStrings();
    InstallDialogLayer();
    SetDialogTestHook([](HWND dialog, const std::string&) {
        Shown = dialog;
        SetTimer(nullptr, 0, 20000, &GiveUp);
        sdl_demo::ReportDialogReady(dialog, kAnswerDefaultButton);
    });
    const int chosen = ScriptAnswer(test_support::Counted("Hello").bytes, test_support::Counted("OK").bytes, nullptr, nullptr, nullptr);
    if (TimedOut) std::printf("timed out\n");
    else std::printf("answer %d modal %d\n", chosen, int(ModalNestingCount()));
    std::fflush(stdout);
    ShutdownWindowSystem();
    return 0;
}
