// The palette windows the application owns: made on first request, kept
// (only hidden) until the application goes.
#include "shell/application_internal.h"
#include "shell/message_window.h"
#include "ui/tool_bar_window.h"

namespace {

// The class windows; each retained by the application.
ObjectHandle g_messageWindow = nullptr;
ObjectHandle g_toolBoxWindow = nullptr;

}  // namespace

intptr_t Tarn_GetMessageWindow(TarnApplication*) {
    if (g_messageWindow == nullptr) g_messageWindow = NewMessageWindow();
    return reinterpret_cast<intptr_t>(g_messageWindow);
}

intptr_t Tarn_GetToolBoxWindow(TarnApplication*) {
    if (g_toolBoxWindow == nullptr) g_toolBoxWindow = NewToolBarWindow();
    return reinterpret_cast<intptr_t>(g_toolBoxWindow);
}

intptr_t Tarn_ShowMessageBox(TarnApplication*, uint8_t flag) {
    if (g_messageWindow == nullptr) return 0;
    Send<intptr_t(uint8_t)>(g_messageWindow, kSelSetVisible, uint8_t(flag != 0 ? 1 : 0));
    return 1;
}

void SetMessageBoxBlindTyping(TarnApplication*, bool on) {
    if (g_messageWindow != nullptr) Send<intptr_t(uint8_t)>(g_messageWindow, kSelSetBlindTyping, uint8_t(on ? 1 : 0));
}

void ReleaseApplicationWindows(TarnApplication*) {
    ObjectHandle window = g_messageWindow;
    g_messageWindow = nullptr;
    Release(window);
    ObjectHandle tools = g_toolBoxWindow;
    g_toolBoxWindow = nullptr;
    Release(tools);
}

void MarkApplicationWindows(TarnApplication*) {
    if (g_messageWindow != nullptr && static_cast<ObjectHeader*>(g_messageWindow)->mark == 0)
        Send<OperationMethod>(g_messageWindow, kSelMarkReferences);
    if (g_toolBoxWindow != nullptr && static_cast<ObjectHeader*>(g_toolBoxWindow)->mark == 0)
        Send<OperationMethod>(g_toolBoxWindow, kSelMarkReferences);
}
