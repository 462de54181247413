// The splash window and the About box.
#include "shell/splash_window.h"

#include "resources/program_strings.h"

#include <filesystem>
#include <string>

#include "graphics/cursors.h"
#include "platform/gfx/font.h"
#include "platform/gfx/text_out.h"
#include "platform/sys/library.h"
#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "resources/program_strings.h"
#include "resources/shell_images.h"
#include "shell/app_globals.h"
#include "shell/startup_settings.h"
#include "ui/dialog_layer.h"

namespace {

inline constexpr uint16_t kCaptionString = 1003;
inline constexpr win::UINT kRtBitmap = 2;

// Assigned after the creating call returns, so it is still null while WM_INITDIALOG runs; set-up
// code must look at g_splashFlag instead.
win::HWND g_splash = nullptr;
win::HWND g_about = nullptr;
bool g_splashFlag = false;   // the procedure serves the splash when set
// Also the permission to dismiss: until it is set, keys and clicks leave the splash standing.
bool g_timerArmed = false;
// Loaded when a dialog is set up and kept while it stands, because painting reads strings from it.
// No count is kept, so a single FreeResourceLibrary unloads it.
win::HINSTANCE g_resourceLibrary = nullptr;

// The logo and font of the dialog being shown (one at a time).
struct LogoState {
    win::HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    win::HFONT font = nullptr;
};
LogoState g_splashLogo, g_aboutLogo;
// A window other than the splash gets the About box's state, so this gives the right answer for
// the splash only once g_splash is assigned.
LogoState& StateOf(win::HWND dialog) { return dialog == g_splash ? g_splashLogo : g_aboutLogo; }

// The program's logo into a bitmap of the screen's kind.
win::HBITMAP DrawProgramLogo(int* width, int* height) {
    const LogoPicture& logo = kProgramLogo;
    if (logo.rowCount == 0) return nullptr;
    // The first row sets the width for the whole picture; the other rows must be at least as long,
    // as they are indexed up to the same column.
    const int columns = int(std::char_traits<char>::length(logo.rows[0]));
    *width = columns * logo.cellSize;
    *height = int(logo.rowCount) * logo.cellSize;
    win::HDC screen = win::GetDC(nullptr);
    // Made from the screen's context, since a new memory context holds a one-pixel monochrome
    // bitmap and would yield a monochrome one.
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, *width, *height);
    win::HDC memory = win::CreateCompatibleDC(screen);
    win::ReleaseDC(nullptr, screen);
    if (bitmap == nullptr || memory == nullptr) {
        if (bitmap != nullptr) win::DeleteObject(bitmap);
        if (memory != nullptr) win::DeleteDC(memory);
        return nullptr;
    }
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    // One pass over the grid for each colour, so a brush is made once per colour rather than once
    // per cell. A cell whose letter has no colour is not painted.
    for (size_t c = 0; c < logo.colorCount; ++c) {
        win::HBRUSH brush = win::CreateSolidBrush(logo.colors[c].color);
        for (size_t y = 0; y < logo.rowCount; ++y)
            for (int x = 0; x < columns; ++x)
                if (logo.rows[y][x] == logo.colors[c].letter) {
                    // With cells of 4 pixels, column 3 of row 2 covers 12,8 to 16,12. FillRect
                    // leaves out the right and bottom edges, so neighbours meet without
                    // overlapping.
                    const win::RECT cell{x * logo.cellSize, int(y) * logo.cellSize, (x + 1) * logo.cellSize,
                                         int(y + 1) * logo.cellSize};
                    win::FillRect(memory, &cell, brush);
                }
        win::DeleteObject(brush);
    }
    // The bitmap must leave this context before it is returned: it can be selected into one
    // context at a time, and painting selects it again. The caller owns it from here.
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
    return bitmap;
}

// A "LOGO" bitmap resource of the RESOURCE library: a device-independent
// bitmap (header, colours, rows).
win::HBITMAP LoadLibraryLogo(int* width, int* height) {
    if (g_resourceLibrary == nullptr) return nullptr;
    win::HRSRC found = win::FindResource(g_resourceLibrary, "LOGO", win::MAKEINTRESOURCE(kRtBitmap));
    if (found == nullptr) return nullptr;
    Handle loaded = win::LoadResource(g_resourceLibrary, found);
    const win::DWORD size = win::SizeofResource(g_resourceLibrary, found);
    const auto* bytes = static_cast<const uint8_t*>(win::LockResource(loaded));
    win::HBITMAP bitmap = nullptr;
    // The size is checked before the header is read, so a resource shorter than a header gives no
    // bitmap.
    if (bytes != nullptr && size >= sizeof(win::BITMAPINFOHEADER)) {
        const auto* header = reinterpret_cast<const win::BITMAPINFOHEADER*>(bytes);
        const int bits = header->biBitCount;
        // A zero colour count stands for the full table at 8 bits or fewer: 4 bits give 16
        // entries, 24 bits give none.
        const size_t colors = header->biClrUsed != 0 ? header->biClrUsed : (bits <= 8 ? size_t(1) << bits : 0);
        const size_t offset = header->biSize + colors * sizeof(win::RGBQUAD);
        // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, which round up to 64 bits,
        // or 8 bytes.
        const int64_t rowBytes = ((int64_t(header->biWidth) * bits + 31) / 32) * 4;
        // A negative height marks a bitmap stored top row first. Widening before the sign change
        // keeps the smallest 32-bit value from overflowing.
        const int64_t rows = header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight;
        // The order of the tests matters: offset <= size comes before size - offset, which is
        // unsigned and would wrap round otherwise.
        if (header->biSize >= sizeof(win::BITMAPINFOHEADER) && header->biWidth > 0 && rows > 0 &&
            offset <= size && rowBytes * rows <= int64_t(size - offset)) {
            win::HDC screen = win::GetDC(nullptr);
            // Copies the pixels into a bitmap of its own, so the resource can be released below.
            bitmap = win::CreateDIBitmap(screen, header, win::CBM_INIT, bytes + offset,
                                         reinterpret_cast<const win::BITMAPINFO*>(bytes), win::DIB_RGB_COLORS);
            win::ReleaseDC(nullptr, screen);
            *width = int(header->biWidth);
            *height = int(rows);
        }
    }
    win::FreeResource(loaded);
    return bitmap;
}

// A string of the RESOURCE library when it has it, else of the program.
std::string DialogString(uint16_t id) {
    // Room for 80 characters and the closing zero; the program's own string is cut to the same 80
    // further down.
    char text[81] = {0};
    if (g_resourceLibrary != nullptr && win::LoadString(g_resourceLibrary, id, text, sizeof text) > 0) return text;
    unsigned char counted[256] = {0};
    if (!LoadStringResource(counted, nullptr, id)) return std::string();
    return std::string(reinterpret_cast<const char*>(counted + 1), std::min<int>(counted[0], 80));
}

// A null window means the whole desktop. In bounds of 640 by 480, a size of 200 by 100 gives
// 220,190 to 420,290.
win::RECT CenteredIn(win::HWND within, int width, int height) {
    win::RECT bounds{};
    win::GetWindowRect(within != nullptr ? within : win::GetDesktopWindow(), &bounds);
    const int left = bounds.left + ((bounds.right - bounds.left) - width) / 2;
    const int top = bounds.top + ((bounds.bottom - bounds.top) - height) / 2;
    return win::RECT{left, top, left + width, top + height};
}

// Runs inside WM_INITDIALOG for both dialogs: gets the logo, fits the window round it, and makes
// the font that painting uses. DestroyLogoDialog releases what is stored here.
void InitLogoDialog(win::HWND dialog) {
    const bool splash = g_splashFlag;
    LogoState& state = splash ? g_splashLogo : g_aboutLogo;
    if (!splash) {
        const std::string name = DialogString(kProductNameString).substr(0, 64);
        char caption[128] = {0};
        win::GetWindowText(dialog, caption, sizeof caption);
        // The template's caption ends in a blank, so the name is simply appended.
        if (!name.empty()) win::SetWindowText(dialog, (std::string(caption) + name).c_str());
    }
    if (LoadResourceLibrary()) state.bitmap = LoadLibraryLogo(&state.width, &state.height);
    // The library's logo comes first; the built-in picture stands in when there is no library or
    // it yields no usable bitmap.
    if (state.bitmap == nullptr) state.bitmap = DrawProgramLogo(&state.width, &state.height);
    if (state.bitmap != nullptr) {
        win::RECT outer{0, 0, state.width, state.height};
        // The logo must fill the client area, so the outer size grows by the border and caption
        // that the dialog's style asks for.
        win::AdjustWindowRect(&outer, win::DWORD(win::GetWindowLong(dialog, win::GWL_STYLE)), win::FALSE);
        const int w = outer.right - outer.left, h = outer.bottom - outer.top;
        const win::RECT place = CenteredIn(splash ? nullptr : AppGlobals.frame, w, h);
        if (splash)
            win::SetWindowPos(dialog, win::HWND_TOPMOST, place.left, place.top, w, h, 0);
        else
            win::MoveWindow(dialog, place.left, place.top, w, h, win::TRUE);
        if (!splash) {
            win::HWND ok = win::GetDlgItem(dialog, win::IDOK);
            win::RECT button{};
            win::GetWindowRect(ok, &button);
            const int bw = button.right - button.left, bh = button.bottom - button.top;
            // Centred in a strip as wide as the logo and 4 pixels taller than
            // the button, whose bottom lies 6 pixels above the logo's.
            const int stripTop = state.height - 6 - (bh + 4);
            // For a logo 200 pixels high and a button of 25, stripTop is 165, so the button runs
            // from 167 to 192 and the strip ends at 194.
            win::MoveWindow(ok, (state.width - bw) / 2, stripTop + 2, bw, bh, win::TRUE);
        }
    } else {
        // Without a logo the template's size stands, and the client size is stored so that
        // painting can still place its text.
        win::RECT client{};
        win::GetClientRect(dialog, &client);
        state.width = client.right;
        state.height = client.bottom;
    }
    state.font = win::CreateFont(13, 0, 0, 0, 400, 0, 0, 0, win::ANSI_CHARSET, 0, 0, 0, win::FF_SWISS, "MS Sans Serif");
    if (!splash) {
        win::MSG pending;
        // Throws away keys already waiting for the box, so that a Return typed before it appeared
        // does not press OK.
        while (win::PeekMessage(&pending, dialog, win::WM_KEYFIRST, win::WM_KEYLAST, win::PM_REMOVE)) {
        }
    }
}

void PaintLogoDialog(win::HWND dialog) {
    LogoState& state = StateOf(dialog);
    win::PAINTSTRUCT paint;
    win::HDC dc = win::BeginPaint(dialog, &paint);
    if (state.bitmap != nullptr) {
        win::HDC memory = win::CreateCompatibleDC(dc);
        win::HGDIOBJ old = win::SelectObject(memory, state.bitmap);
        win::BitBlt(dc, 0, 0, state.width, state.height, memory, 0, 0, win::SRCCOPY);
        win::SelectObject(memory, old);
        win::DeleteDC(memory);
    }
    const std::string caption = DialogString(kCaptionString), version = DialogString(kVersionLineString);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::HGDIOBJ oldFont = state.font != nullptr ? win::SelectObject(dc, state.font) : nullptr;
    // Both texts share this strip, version at the left and caption at the right. A 260 by 420 logo
    // gives 12,396 to 248,414.
    win::RECT strip{12, state.height - 24, state.width - 12, state.height - 6};
    win::DrawText(dc, version.c_str(), int(version.size()), &strip, win::DT_LEFT | win::DT_NOPREFIX);
    win::DrawText(dc, caption.c_str(), int(caption.size()), &strip, win::DT_RIGHT | win::DT_NOPREFIX);
    // The font must be out of the context before DestroyLogoDialog deletes it.
    if (oldFont != nullptr) win::SelectObject(dc, oldFont);
    win::EndPaint(dialog, &paint);
}

// Called from WM_DESTROY while g_splash still names the window, which StateOf and the test below
// depend on; g_splash is therefore cleared late.
void DestroyLogoDialog(win::HWND dialog) {
    LogoState& state = StateOf(dialog);
    if (state.bitmap != nullptr) win::DeleteObject(state.bitmap);
    if (state.font != nullptr) win::DeleteObject(state.font);
    // Empties the state so the next dialog does not start with deleted handles.
    state = LogoState{};
    if (dialog == g_splash) {
        if (win::GetCapture() == dialog) win::ReleaseCapture();
        if (g_timerArmed) win::KillTimer(dialog, kSplashTimerId);
        g_timerArmed = false;
        g_splash = nullptr;
        // The owner is handed back to the frame if it is still the splash; an owner set by someone
        // else in the meantime is left alone.
        if (OwnerWindow() == dialog) {
            SetOwnerWindow(AppGlobals.frame);
            SetDialogOwnerWindow(nullptr);
        }
    }
    FreeResourceLibrary();
}

// Serves the modeless splash and the modal About box. The two must close differently:
// DestroyWindow for the splash, EndDialog for the box, whose modal loop ends that way.
win::LRESULT LogoDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG:
        // Recorded here because the call that creates the About box does not return until it is
        // closed.
        if (!g_splashFlag) g_about = dialog;
        InitLogoDialog(dialog);
        return win::TRUE;
    case win::WM_PAINT: PaintLogoDialog(dialog); return win::TRUE;
    case win::WM_KEYDOWN:
    case win::WM_TIMER:
    case win::WM_LBUTTONDOWN:
        // The About box and an unarmed splash swallow these messages without closing.
        if (dialog == g_splash && g_timerArmed) win::DestroyWindow(dialog);
        return win::TRUE;
    case win::WM_COMMAND:
        if (win::LOWORD(win::DWORD(wParam)) == win::IDOK || win::LOWORD(win::DWORD(wParam)) == win::IDCANCEL) {
            if (dialog == g_splash)
                win::DestroyWindow(dialog);
            else
                win::EndDialog(dialog, 1);
            return win::TRUE;
        }
        return win::FALSE;
    case win::WM_CLOSE:
        if (dialog == g_splash)
            win::DestroyWindow(dialog);
        else
            win::EndDialog(dialog, 1);
        return win::TRUE;
    case win::WM_DESTROY:
        DestroyLogoDialog(dialog);
        if (dialog == g_about) g_about = nullptr;
        return win::TRUE;
    default: return win::FALSE;
    }
}

win::DialogTemplate SplashTemplate() {
    win::DialogTemplate t;
    t.name = "500";
    t.cx = 130;
    t.cy = 210;
    // The splash needs WS_VISIBLE, since a modeless dialog is not shown by its creation alone; the
    // modal About box is shown by the dialog call.
    t.style = win::WS_POPUP | win::WS_VISIBLE | win::WS_BORDER;
    return t;
}

win::DialogTemplate AboutTemplate() {
    win::DialogTemplate t;
    t.name = "501";
    t.cx = 130;
    t.cy = 210;
    t.caption = "About ";
    t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME;
    // This place holds only when there is no logo; otherwise InitLogoDialog moves the button.
    t.items.push_back({"BUTTON", "OK", win::IDOK, 35, 174, 40, 14, win::BS_DEFPUSHBUTTON | win::WS_TABSTOP});
    return t;
}

}  // namespace

// Meant to be called with show, then arm, then close. Arming and closing do nothing to a splash
// that is not there, so callers need not know whether it was suppressed.
void ShowSplashWindow(int mode) {
    if (mode == kSplashShow) {
        if (ProgramSettings().noLogo || g_splash != nullptr) return;
        // Must be set before the dialog is created, as WM_INITDIALOG arrives during that call.
        g_splashFlag = true;
        g_timerArmed = false;
        g_splash = win::CreateDialogIndirectParam(SplashTemplate(), AppGlobals.frame, &LogoDialogProc, 0);
        if (g_splash != nullptr) {
            // Paints at once instead of waiting for a message loop to deliver WM_PAINT.
            win::UpdateWindow(g_splash);
            SetOwnerWindow(g_splash);
            SetDialogOwnerWindow(g_splash);
        }
        return;
    }
    if (mode == kSplashArm) {
        if (g_splash != nullptr) {
            g_timerArmed = win::SetTimer(g_splash, kSplashTimerId, kSplashTimeoutMs, nullptr) != 0;
            win::SetFocus(g_splash);
            // With the capture, clicks outside the splash can reach its procedure and dismiss it
            // too.
            win::SetCapture(g_splash);
        }
        SetCursorByNumber(kArrowCursorNumber);
        return;
    }
    if (g_splash != nullptr) win::DestroyWindow(g_splash);
}

void ShowAboutBox() {
    // Closing comes first: it gives the ownership back to the frame, so OwnerWindow() below does
    // not name a destroyed splash.
    ShowSplashWindow(kSplashClose);
    g_splashFlag = false;
    ModalScope modal;
    win::DialogBoxIndirectParam(AboutTemplate(), OwnerWindow(), &LogoDialogProc, 0);
}

win::HWND SplashWindow() { return g_splash; }
bool SplashArmed() { return g_timerArmed; }
win::HWND AboutBoxWindow() { return g_about; }

// Looks for a file named RESOURCE in the program's own folder. A second call while it is loaded
// succeeds at once; failure leaves the handle null, and callers then use the program's own logo
// and strings.
bool LoadResourceLibrary() {
    if (g_resourceLibrary != nullptr) return true;
    char program[1024] = {0};
    if (win::GetModuleFileName(nullptr, program, sizeof program) <= 0) return false;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(program).parent_path() / "RESOURCE";
    if (!std::filesystem::is_regular_file(file, error)) return false;
    win::HINSTANCE library = win::LoadLibrary(file.c_str());
    // A failed load may show as null or as a small error number in place of a handle, so both are
    // tested.
    if (library == nullptr || win::IsLoadError(library)) return false;
    g_resourceLibrary = library;
    return true;
}

void FreeResourceLibrary() {
    if (g_resourceLibrary == nullptr) return;
    win::FreeLibrary(g_resourceLibrary);
    g_resourceLibrary = nullptr;
}

// Writes a counted string, so the destination needs up to 256 bytes. True means the library was
// loaded; if it lacks the string, the result is an empty one.
bool LoadResourceLibraryVersion(unsigned char* destination) {
    if (!LoadResourceLibrary()) return false;
    char text[256] = {0};
    const int n = win::LoadString(g_resourceLibrary, kVersionLineString, text, sizeof text);
    destination[0] = uint8_t(n);
    for (int i = 0; i < n; ++i) destination[1 + i] = uint8_t(text[i]);
    FreeResourceLibrary();
    return true;
}
