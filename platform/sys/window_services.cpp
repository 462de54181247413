/*
 * Connects the clipboard and dropped files to the window system. StartSystemServices hands over a
 * set of callbacks, a host clipboard object and a drop maker; after that, clipboard events reach
 * the owner window as sent messages and drops become handles built by MakeDrop.
 */
#include "platform/sys/window_services.h"

#include "platform/sys/clipboard.h"
#include "platform/sys/clipboard_host.h"
#include "platform/sys/drop_files.h"
#include "platform/win/backend.h"
#include "platform/win/win.h"

namespace win {
namespace {

// The running backend's clipboard text.
class BackendClipboardHost : public ClipboardHost {
public:
    bool GetText(std::string* utf8) override { return HostClipboardGetText(utf8); }
    bool SetText(const std::string& utf8) override { return HostClipboardSetText(utf8); }
};

// Static, because SetClipboardHost is given its address and it must outlive that call.
BackendClipboardHost backendHost;

WPARAM MakeDrop(const std::vector<std::string>& utf8Paths, POINT clientPoint, HWND target) {
    RECT client{};
    GetClientRect(target, &client);
    // The right and bottom edges are outside: with a client width of 100, x = 99 is inside and x =
    // 100 is not.
    bool inClient = clientPoint.x >= client.left && clientPoint.x < client.right && clientPoint.y >= client.top &&
                    clientPoint.y < client.bottom;
    return ToDropParam(CreateDropHandle(utf8Paths, clientPoint, inClient));
}

}  // namespace

void StartSystemServices() {
    ClipboardWindowLink link;
    link.renderFormat = [](HWND owner, UINT format) { SendMessage(owner, WM_RENDERFORMAT, format, 0); };
    link.renderAllFormats = [](HWND owner) { SendMessage(owner, WM_RENDERALLFORMATS, 0, 0); };
    link.destroyClipboard = [](HWND owner) { SendMessage(owner, WM_DESTROYCLIPBOARD, 0, 0); };
    link.isWindow = [](HWND window) { return IsWindow(window); };
    SetClipboardWindowLink(link);
    // Hooks belong to one run of the window system; removing first keeps a second call from doubling it.
    RemoveDestroyHook(ClipboardWindowDestroyed);
    AddDestroyHook(ClipboardWindowDestroyed);
    SetClipboardHost(&backendHost);
    SetDropMaker(MakeDrop);
}

void DragAcceptFiles(HWND window, BOOL accept) {
    if (!IsWindow(window)) return;
    LONG ex = GetWindowLong(window, GWL_EXSTYLE);
    LONG flag = LONG(WS_EX_ACCEPTFILES);
    // Changes this one bit and keeps the other extended styles.
    SetWindowLong(window, GWL_EXSTYLE, accept ? (ex | flag) : (ex & ~flag));
}

}  // namespace win
