// The services joined to the window system on the headless backend: owner
// rendering through real messages, the destroy notice, the backend's
// clipboard text, and files dropped on a window that accepts them.
#include "platform/sys/window_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/clipboard.h"
#include "platform/sys/clipboard_host.h"
#include "platform/sys/drop_files.h"
#include "platform/sys/sys_constants.h"
#include "platform/win/backend.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"

namespace {

using namespace win;

// Joins the clipboard and file dropping to real windows on the headless backend and checks what
// reaches a window procedure. TestProc answers the clipboard and drop messages and notes them in
// the global seen, which the tests read afterwards and SetUp clears. A format set with a null
// handle is a promise: the owner is asked to supply the data when someone reads it, or when its
// window is destroyed. Injected drops arrive through the message queue, so PumpMessages must run
// before seen is checked.
struct Seen {
    std::vector<UINT> messages;
    std::vector<std::string> dropped;
    POINT dropPoint{};
    BOOL dropInClient = 0;
    UINT promised = 0;
} seen;

// The handle gets exactly the string's size, with no zero added; a caller that wants one puts it
// into the string. The copy is skipped for an empty string.
Handle Bytes(const std::string& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

std::string Contents(Handle h) {
    // Takes the length from the handle, so zero bytes inside or at the end show up in a
    // comparison.
    return h == nullptr ? "(null)" : std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_RENDERFORMAT:
            seen.messages.push_back(msg);
            SetClipboardData(UINT(wParam), Bytes("rendered " + std::to_string(wParam)));
            return 0;
        case WM_RENDERALLFORMATS:
            seen.messages.push_back(msg);
            // This message names no format, so the promised one is taken from seen, where the test
            // stored it.
            SetClipboardData(seen.promised, Bytes("rendered at the end"));
            return 0;
        case WM_DESTROYCLIPBOARD:
            seen.messages.push_back(msg);
            return 0;
        case WM_DROPFILES: {
            seen.messages.push_back(msg);
            HDROP drop = FromDropParam(wParam);
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                char name[256];
                DragQueryFile(drop, i, name, sizeof name);
                seen.dropped.push_back(name);
            }
            // The point has to be read before DragFinish, which ends the use of the drop handle.
            seen.dropInClient = DragQueryPoint(drop, &seen.dropPoint);
            DragFinish(drop);
            return 0;
        }
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

class WindowServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitWindowSystemWith("headless", 640, 480));
        StartSystemServices();
        StartSystemServices();   // twice does no harm
        ResetClipboard();
        seen = Seen{};
        WNDCLASS wc{};
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "SysServicesTest";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        ResetClipboard();
        ShutdownWindowSystem();
        // Unhooks the host and the window link after the shutdown, so that the clipboard keeps no
        // tie to a window system that is gone.
        SetClipboardHost(nullptr);
        SetClipboardWindowLink({});
    }
    HWND NewWindow(DWORD exStyle = 0) {
        return CreateWindowEx(exStyle, "SysServicesTest", "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150,
                              nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WindowServicesTest, OwnersRenderThroughTheirWindowProcedure) {
    HWND owner = NewWindow();
    HWND reader = NewWindow();
    seen.promised = RegisterClipboardFormat("IIIP");
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(seen.promised, nullptr);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(reader));
    // The read itself makes the owner render: WM_RENDERFORMAT is handled inside this call, without
    // any pumping.
    EXPECT_EQ(Contents(GetClipboardData(seen.promised)), "rendered " + std::to_string(seen.promised));
    CloseClipboard();
    EXPECT_EQ(seen.messages, std::vector<UINT>{WM_RENDERFORMAT});

    // The reader empties it: the owner hears of it.
    ASSERT_TRUE(OpenClipboard(reader));
    // The notice goes to the previous owner's window. From here on the reader is the owner, and
    // its own promise follows.
    EmptyClipboard();
    SetClipboardData(seen.promised, nullptr);
    CloseClipboard();
    EXPECT_EQ(seen.messages, (std::vector<UINT>{WM_RENDERFORMAT, WM_DESTROYCLIPBOARD}));

    // The new owner is destroyed with a promise open: it renders everything first.
    DestroyWindow(reader);
    EXPECT_EQ(seen.messages.back(), WM_RENDERALLFORMATS);
    // The clipboard has no owner left, yet the rendered data stays and can still be read below.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(Contents(GetClipboardData(seen.promised)), "rendered at the end");
    CloseClipboard();
}

TEST_F(WindowServicesTest, TextMeetsTheBackendClipboard) {
    HWND w = NewWindow();
    ASSERT_TRUE(HostClipboardSetText("host caf\xc3\xa9\nline"));
    ASSERT_TRUE(OpenClipboard(w));
    // The two UTF-8 bytes of the accented letter become the single byte 0x8e and the line feed
    // becomes CR LF. With the closing zero that makes 8 + 1 + 2 + 4 + 1 = 16 bytes.
    EXPECT_EQ(Contents(GetClipboardData(CF_TEXT)), std::string("host caf\x8e\r\nline\0", 16));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Bytes(std::string("ours \xa5\r\n\0", 9)));
    CloseClipboard();
    std::string text;
    ASSERT_TRUE(HostClipboardGetText(&text));
    // The way back undoes each step: 0xa5 becomes the three UTF-8 bytes of a bullet, CR LF becomes
    // a line feed and the closing zero is dropped.
    EXPECT_EQ(text, "ours \xe2\x80\xa2\n");
}

TEST_F(WindowServicesTest, DroppedFilesReachAWindowThatAcceptsThem) {
    HWND refuses = NewWindow();
    // The point (150, 150) lies inside the window, which covers 100 to 300 across and 100 to 250
    // down, so the drop is ignored for want of the accept flag and not for missing it.
    InjectDropFiles({"/tmp/a.stk"}, 150, 150);
    PumpMessages();
    EXPECT_TRUE(seen.messages.empty());

    DragAcceptFiles(refuses, TRUE);
    EXPECT_NE(GetWindowLong(refuses, GWL_EXSTYLE) & LONG(WS_EX_ACCEPTFILES), 0);
    InjectDropFiles({"/tmp/a.stk", "/tmp/Caf\xc3\xa9.txt"}, 150, 150);
    PumpMessages();
    EXPECT_EQ(seen.messages, std::vector<UINT>{WM_DROPFILES});
    EXPECT_EQ(seen.dropped, (std::vector<std::string>{"/tmp/a.stk", "/tmp/Caf\x8e.txt"}));
    EXPECT_TRUE(seen.dropInClient);
    // The DragFinish in TestProc must have released the drop.
    EXPECT_EQ(CountOpenDrops(), 0);

    DragAcceptFiles(refuses, FALSE);
    EXPECT_EQ(GetWindowLong(refuses, GWL_EXSTYLE) & LONG(WS_EX_ACCEPTFILES), 0);
    // Forgets the earlier WM_DROPFILES, so that the check below speaks of the last drop alone.
    seen.messages.clear();
    InjectDropFiles({"/tmp/b.stk"}, 150, 150);
    PumpMessages();
    EXPECT_TRUE(seen.messages.empty());
}

}  // namespace
