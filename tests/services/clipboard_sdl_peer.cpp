// Puts a text of the system's character set on the clipboard through the
// clipboard formats on whatever backend LUMBRA_BACKEND picks, prints "put",
// then keeps the window system running (so that other X clients can read the
// text) and prints "got " and each different text it reads back, escaped, until
// the number of seconds given as its argument (default 20) has passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sys/window_services.h"
#include "platform/util/handles.h"
#include "platform/win/win.h"
#include "services/clipboard_formats.h"

namespace {

// Bytes above 126 and controls as \xNN, so the test can match them exactly.
std::string Escaped(Handle h) {
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(HandleData(h));
    for (uint32_t i = 0; i < GetHandleSize(h); ++i) {
        char hex[8];
        if (bytes[i] < 32 || bytes[i] > 126) {
            std::snprintf(hex, sizeof hex, "\\x%02x", bytes[i]);
            out += hex;
        } else {
            out += char(bytes[i]);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (!win::InitWindowSystem(320, 200)) return 1;
    win::StartSystemServices();
    const std::string text = "Lumbra caf\x8e\rline 2";
    if (ClipboardBeginPut() != kClipboardDone ||
        ClipboardPut(uint32_t(text.size()), kClipText, text.data()) != kClipboardDone) {
        std::printf("put failed\n");
        return 2;
    }
    std::printf("put\n");
    std::fflush(stdout);
    std::string last = "Lumbra caf\\x8e\\x0dline 2";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int polls = 0;
    while (std::chrono::steady_clock::now() < end) {
        win::MSG message;
        while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&message);
        if (++polls % 10 == 0) {
            if (Handle h = ClipboardGetNewHandle(kClipText)) {
                const std::string now = Escaped(h);
                FreeHandle(h);
                if (now != last) {
                    std::printf("got %s\n", now.c_str());
                    std::fflush(stdout);
                    last = now;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    win::ShutdownWindowSystem();
    return 0;
}
