// The creation wrappers and their retry ladder.
#include "graphics/safe_gdi.h"

#include "platform/ui/ui.h"
#include "platform/util/memory_release.h"
#include "platform/util/startup.h"

// Points at a string literal, so it can be read at any time without being freed.
const char* SafeGdiCallName = "";

namespace {

// The level of the releasers the wrappers ask.
constexpr int kGdiReleaserLevel = 2;
// What an ordinary object is assumed to need.
constexpr uint32_t kSmallObjectBytes = 512;
// Eight times the ordinary request; it changes only what the releasers are asked for, not the
// creation itself.
constexpr uint32_t kFontBytes = 4096;

win::HWND g_frame = nullptr;

// Runs one creation under the ladder.
template <class Create>
auto SafeCreate(const char* name, uint32_t bytesWanted, bool compactionSuffices, Create create) {
    // Set before the first try, so that a report made while this creation fails can name the
    // wrapper. A success does not clear it.
    SafeGdiCallName = name;
    decltype(create()) handle{};
    int state = 0;
    // A creation that keeps failing is tried at states 0, 1 and 2, and once more at 3 if the
    // compaction step allows it. State 1 repeats as long as the releasers free something, so the
    // number of tries has no fixed limit.
    while (state >= 0) {
        handle = create();
        if (handle) break;
        state = SafeGdiRetryStep(state, bytesWanted, compactionSuffices);
    }
    // The failure is reported once for the whole creation, not once for each failed try.
    if (!handle) GdiResourceFailure();
    return handle;
}

// Sizes in 32 bits, as the estimate has always been made.
uint32_t BitmapBytes(int width, int height, uint32_t planes, uint32_t bitsPerPixel) {
    // A 640 by 480 bitmap with 1 plane and 8 bits per pixel gives 307200. Row padding is not
    // counted.
    return uint32_t(width) * uint32_t(height) * planes * bitsPerPixel / 8;
}

}  // namespace

// Each releaser is asked only for what the earlier ones left open: with 4096 wanted and 1000 freed
// by the first, the next is asked for 3096.
bool RunGdiReleaserPass(uint32_t bytesWanted) {
    PreparePurgePass();
    uint32_t freed = 0;
    for (int index = 0;; ++index) {
        MemoryReleaser releaser = GetMemoryReleaser(index, kGdiReleaserLevel);
        if (releaser == kPastLastReleaser) break;
        // A null entry is a gap in the list; only kPastLastReleaser ends the walk.
        if (releaser == nullptr) continue;
        const uint32_t answer = releaser(bytesWanted - freed);
        // This answer is a code and not a byte count, so it has to be tested before the answer is
        // added to the sum.
        if (answer == kReleasedAll) {
            freed = bytesWanted;
            break;
        }
        freed += answer;
        // Stopping here also keeps bytesWanted - freed from wrapping below zero in the next
        // request.
        if (freed >= bytesWanted) break;
    }
    // A partial result counts as success, because the ladder then simply tries the creation again.
    return freed != 0;
}

int SafeGdiRetryStep(int state, uint32_t bytesWanted, bool compactionSuffices) {
    switch (state) {
    // The first retry is made without asking for any memory.
    case 0: return 1;
    // Staying at 1 brings another pass after the next failure; a pass that frees nothing moves on
    // to compaction, after one more try.
    case 1: return RunGdiReleaserPass(bytesWanted) ? 1 : 2;
    case 2:
        // Compaction runs first, and if it fails no releaser is asked again. State 3 has no case
        // of its own, so a failure of that last try falls to the default and ends the ladder.
        if (CompactMemory(bytesWanted) && (compactionSuffices || RunGdiReleaserPass(bytesWanted))) return 3;
        return -1;
    default: return -1;
    }
}

void GdiResourceFailure() {
    // SendMessage returns only after the frame has handled WM_CLOSE, so the id must be in place
    // before the message goes out.
    PendingFatalMessageId = kMsgMemoryExhausted;
    // The handle may outlive its window; then only the message id is recorded.
    if (g_frame != nullptr && win::IsWindow(g_frame)) win::SendMessage(g_frame, win::WM_CLOSE, 0, 0);
}

void SetGdiFailureFrame(win::HWND frame) { g_frame = frame; }
win::HWND GdiFailureFrame() { return g_frame; }

win::HDC SafeGetDC(win::HWND window) {
    return SafeCreate("SafeGetDC", kSmallObjectBytes, false, [&] { return win::GetDC(window); });
}

win::HBITMAP SafeCreateBitmap(int width, int height, win::UINT planes, win::UINT bitsPerPixel, const void* bits) {
    // For bitmaps a successful compaction alone earns the last try, without a further releaser
    // pass.
    return SafeCreate("SafeCreateBitmap", BitmapBytes(width, height, planes, bitsPerPixel), true,
                      [&] { return win::CreateBitmap(width, height, planes, bitsPerPixel, bits); });
}

win::HBITMAP SafeCreateCompatibleBitmap(win::HDC dc, int width, int height, int bitsPerPixel) {
    // The DC decides the real depth of the bitmap, so a wrong bitsPerPixel spoils only the
    // estimate.
    return SafeCreate("SafeCreateCompatibleBitmap", BitmapBytes(width, height, 1, uint32_t(bitsPerPixel)), true,
                      [&] { return win::CreateCompatibleBitmap(dc, width, height); });
}

win::HDC SafeCreateCompatibleDC(win::HDC dc) {
    return SafeCreate("SafeCreateCompatibleDC", kSmallObjectBytes, false, [&] { return win::CreateCompatibleDC(dc); });
}

win::HCURSOR SafeCreateCursor(win::HINSTANCE instance, int hotX, int hotY, int width, int height,
                              const void* andMask, const void* xorMask) {
    return SafeCreate("SafeCreateCursor", kSmallObjectBytes, true, [&] {
        return win::CreateCursor(instance, hotX, hotY, width, height, andMask, xorMask);
    });
}

win::HFONT SafeCreateFontIndirect(const win::LOGFONT* logFont) {
    return SafeCreate("SafeCreateFontIndirect", kFontBytes, false, [&] { return win::CreateFontIndirect(logFont); });
}

win::HDC SafeCreateIC(const char* driver, const char* device, const char* output, const void* initData) {
    return SafeCreate("SafeCreateIC", kSmallObjectBytes, false,
                      [&] { return win::CreateIC(driver, device, output, initData); });
}

win::HDC SafeCreateDC(const char* driver, const char* device, const char* output, const void* initData) {
    return SafeCreate("SafeCreateDC", kSmallObjectBytes, false,
                      [&] { return win::CreateDC(driver, device, output, initData); });
}

win::HPALETTE SafeCreatePalette(const win::LOGPALETTE* palette) {
    return SafeCreate("SafeCreatePalette", kSmallObjectBytes, false, [&] { return win::CreatePalette(palette); });
}

win::HBRUSH SafeCreatePatternBrush(win::HBITMAP bitmap) {
    return SafeCreate("SafeCreatePatternBrush", kSmallObjectBytes, false,
                      [&] { return win::CreatePatternBrush(bitmap); });
}

win::HPEN SafeCreatePen(int style, int width, win::COLORREF color) {
    return SafeCreate("SafeCreatePen", kSmallObjectBytes, false, [&] { return win::CreatePen(style, width, color); });
}

win::HMENU SafeCreatePopupMenu() {
    return SafeCreate("SafeCreatePopupMenu", kSmallObjectBytes, false, [&] { return win::CreatePopupMenu(); });
}

win::HBRUSH SafeCreateSolidBrush(win::COLORREF color) {
    return SafeCreate("SafeCreateSolidBrush", kSmallObjectBytes, false, [&] { return win::CreateSolidBrush(color); });
}

win::HWND SafeCreateWindow(const char* className, const char* title, win::DWORD style, int x, int y, int width,
                           int height, win::HWND parent, win::HMENU menu, win::HINSTANCE instance, void* param) {
    return SafeCreate("SafeCreateWindow", kSmallObjectBytes, false, [&] {
        return win::CreateWindow(className, title, style, x, y, width, height, parent, menu, instance, param);
    });
}

win::HRGN SafeCreateRectRgnIndirect(const win::RECT* rect) {
    return SafeCreate("SafeCreateRectRgnIndirect", kSmallObjectBytes, false,
                      [&] { return win::CreateRectRgnIndirect(rect); });
}
