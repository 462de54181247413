// The message box on the SDL backend for the Xvfb test: the application and
// its message box, "put 6*7" and Return typed into the edit line through the
// backend's input, and the line the box shows afterwards printed.
#include <cstdio>
#include <string>

#include "graphics/drawing_port.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "script/registries.h"
#include "shell/application.h"
#include "shell/class_table.h"
#include "shell/message_window.h"
#include "stackdb/contracts/info_record.h"

int main() {
    if (!win::InitWindowSystemWith("sdl", 640, 480)) {
        std::printf("no sdl\n");
        return 2;
    }
    GraphicsInit();
    if (RegisterBuiltinClasses() != 0) return 3;
    ObjectHandle application = NewObject(TarnApplicationClass);
    if (application == nullptr) return 4;
    auto* box = reinterpret_cast<MessageWindow*>(Send<intptr_t()>(application, kSelGetMessageWindow));
    if (box == nullptr || box->editWindow == nullptr) return 5;
    Send<intptr_t(uint8_t)>(box, kSelSetVisible, uint8_t(1));
    win::UpdateWindow(box->window);
    win::PumpMessages();
    win::SetFocus(box->editWindow);
    win::InjectText("put 6*7");
    win::InjectKey(win::VK_RETURN);
    for (int i = 0; i < 20; ++i) win::PumpMessages();
    char text[256] = {0};
    win::GetWindowText(box->comboWindow, text, sizeof text);
    std::printf("visible %d\ntext %s\n", win::IsWindowVisible(box->window) ? 1 : 0, text);
    std::fflush(stdout);
    SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
    Release(application);
    ShutdownScriptEngine();
    FreeAllClasses();
    GraphicsTerm();
    win::ShutdownWindowSystem();
    return 0;
}
