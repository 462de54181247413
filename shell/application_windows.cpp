// The palette windows the application owns: made on first request, kept
// (only hidden) until the application goes.
#include "shell/application_internal.h"
#include "shell/message_window.h"
#include "ui/color_pattern_window.h"
#include "ui/paint_tool_bar_window.h"
#include "ui/tool_bar_window.h"

namespace {

// The class windows; each retained by the application.
ObjectHandle g_messageWindow = nullptr;
// Null means not made yet. The getters test for it, so a creation that answered null is tried
// again on the next request.
ObjectHandle g_toolBoxWindow = nullptr;
ObjectHandle g_paintBarWindow = nullptr;
ObjectHandle g_colorPatternWindow = nullptr;

// Makes the palette on the first call and hands out the same one afterwards. The reference stays
// with the variable, so callers do not release it, and they must allow for null.
ObjectHandle PaintBar() {
    if (g_paintBarWindow == nullptr) g_paintBarWindow = NewPaintToolBarWindow();
    return g_paintBarWindow;
}

ObjectHandle ColorPatternBox() {
    if (g_colorPatternWindow == nullptr) g_colorPatternWindow = NewColorPatternWindow();
    return g_colorPatternWindow;
}

// The variable is cleared before the release, so code that runs while the window goes finds null
// and not a dying object.
void ReleaseWindow(ObjectHandle* window) {
    ObjectHandle held = *window;
    *window = nullptr;
    Release(held);
}

// A window that already carries a mark is not sent the message again.
void MarkWindow(ObjectHandle window) {
    if (window != nullptr && static_cast<ObjectHeader*>(window)->mark == 0)
        Send<OperationMethod>(window, kSelMarkReferences);
}

}  // namespace

// Asking for the window makes it, unlike Tarn_ShowMessageBox, which acts on an existing one.
intptr_t Tarn_GetMessageWindow(TarnApplication*) {
    if (g_messageWindow == nullptr) g_messageWindow = NewMessageWindow();
    return reinterpret_cast<intptr_t>(g_messageWindow);
}

intptr_t Tarn_GetToolBoxWindow(TarnApplication*) {
    if (g_toolBoxWindow == nullptr) g_toolBoxWindow = NewToolBarWindow();
    return reinterpret_cast<intptr_t>(g_toolBoxWindow);
}

intptr_t Tarn_GetPaintBarWindow(TarnApplication*) { return reinterpret_cast<intptr_t>(PaintBar()); }

// Answers 0 when there is no palette, otherwise whatever the palette answers to the message. A
// nonzero flag is sent as 1.
intptr_t Tarn_ShowPaintBar(TarnApplication*, uint8_t flag) {
    // Hiding a palette that was never made leaves it unmade.
    if (flag == 0 && g_paintBarWindow == nullptr) return 0;
    ObjectHandle palette = PaintBar();
    if (palette == nullptr) return 0;
    return Send<intptr_t(uint8_t)>(palette, kSelSetVisible, uint8_t(flag != 0 ? 1 : 0));
}

// Unlike Tarn_ShowPaintBar, this makes the palette even when the flag is 0.
intptr_t Tarn_EnablePaintBar(TarnApplication*, uint8_t flag) {
    ObjectHandle palette = PaintBar();
    if (palette == nullptr) return 0;
    return Send<intptr_t(uint8_t)>(palette, kSelSetVisibleEnabled, uint8_t(flag != 0 ? 1 : 0));
}

intptr_t Tarn_GetColorPatternWindow(TarnApplication*) { return reinterpret_cast<intptr_t>(ColorPatternBox()); }

intptr_t Tarn_ShowColorPatternBox(TarnApplication*, uint8_t flag) {
    if (flag == 0 && g_colorPatternWindow == nullptr) return 0;
    ObjectHandle palette = ColorPatternBox();
    if (palette == nullptr) return 0;
    return Send<intptr_t(uint8_t)>(palette, kSelSetVisible, uint8_t(flag != 0 ? 1 : 0));
}

intptr_t Tarn_EnableColorPatternBox(TarnApplication*, uint8_t flag) {
    ObjectHandle palette = ColorPatternBox();
    if (palette == nullptr) return 0;
    return Send<intptr_t(uint8_t)>(palette, kSelSetVisibleEnabled, uint8_t(flag != 0 ? 1 : 0));
}

// Asking does not make the window; an unmade one counts as hidden.
bool ColorPatternBoxVisible(TarnApplication*) {
    return g_colorPatternWindow != nullptr && Send<intptr_t()>(g_colorPatternWindow, kSelGetVisible) != 0;
}

// The answer tells whether the window exists, not whether its visibility changed: 1 once the
// message is sent, 0 without a window.
intptr_t Tarn_ShowMessageBox(TarnApplication*, uint8_t flag) {
    if (g_messageWindow == nullptr) return 0;
    Send<intptr_t(uint8_t)>(g_messageWindow, kSelSetVisible, uint8_t(flag != 0 ? 1 : 0));
    return 1;
}

// Has no effect before the window is made, and the setting is not kept for later.
void SetMessageBoxBlindTyping(TarnApplication*, bool on) {
    if (g_messageWindow != nullptr) Send<intptr_t(uint8_t)>(g_messageWindow, kSelSetBlindTyping, uint8_t(on ? 1 : 0));
}

// Can be repeated, since each variable is null afterwards and Release accepts null.
void ReleaseApplicationWindows(TarnApplication*) {
    ReleaseWindow(&g_messageWindow);
    ReleaseWindow(&g_toolBoxWindow);
    ReleaseWindow(&g_paintBarWindow);
    ReleaseWindow(&g_colorPatternWindow);
}

// Covers the same four windows as ReleaseApplicationWindows; a new palette variable belongs in
// both lists.
void MarkApplicationWindows(TarnApplication*) {
    MarkWindow(g_messageWindow);
    MarkWindow(g_toolBoxWindow);
    MarkWindow(g_paintBarWindow);
    MarkWindow(g_colorPatternWindow);
}
