// The small caption's geometry, hit test, painting and box tracking.
#include "ui/small_caption.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/text_out.h"
#include "platform/ui/ui.h"

namespace {

// Gives a window a thin caption inside its non-client area, switched on by either of two style
// bits. SmallCaptionFrameProc mostly lets the default procedure do the standard frame work first,
// then reserves the band, paints it, hit-tests it and tracks clicks on its boxes. Painting, hit
// tests and tracking take their rectangles from GetSmallCaptionLayout, which works them out afresh
// from the style, the window rectangle and the size property, so they agree. That property is set
// in WM_NCCREATE, so the procedure has to see this message before the size means anything.
win::DWORD StyleOf(win::HWND window) { return win::DWORD(win::GetWindowLong(window, win::GWL_STYLE)); }
bool HasCaption(win::HWND window) { return (StyleOf(window) & (kSmallCaptionLeft | kSmallCaptionTop)) != 0; }
bool IsLeft(win::HWND window) { return (StyleOf(window) & kSmallCaptionLeft) != 0; }
// The number itself is kept in the property's handle value, not a pointer to it. A window without
// the property reads as size 0.
int SizeOf(win::HWND window) { return int(reinterpret_cast<intptr_t>(win::GetProp(window, kCaptionSizeProperty))); }
// A property holding 0 and a missing property both read as false, so clearing the flag needs no
// RemoveProp.
bool MenuOpenFlag(win::HWND window) { return win::GetProp(window, kCaptionMenuProperty) != nullptr; }
void SetMenuOpenFlag(win::HWND window, bool on) {
    win::SetProp(window, kCaptionMenuProperty, reinterpret_cast<win::HANDLE>(intptr_t(on ? 1 : 0)));
}

// The frame's width on each side.
win::POINT FrameInset(win::DWORD style) {
    // The first matching style decides, so a sizing frame counts as such even when the border bit
    // is set as well.
    if (style & win::WS_THICKFRAME)
        return {win::GetSystemMetrics(win::SM_CXFRAME), win::GetSystemMetrics(win::SM_CYFRAME)};
    if (style & win::DS_MODALFRAME)
        return {win::GetSystemMetrics(win::SM_CXBORDER) + win::GetSystemMetrics(win::SM_CXDLGFRAME),
                win::GetSystemMetrics(win::SM_CYBORDER) + win::GetSystemMetrics(win::SM_CYDLGFRAME)};
    if (style & win::WS_BORDER) return {win::GetSystemMetrics(win::SM_CXBORDER), win::GetSystemMetrics(win::SM_CYBORDER)};
    return {0, 0};
}

// Right and bottom are exclusive: neighbouring boxes share no pixel, and the all-zero rectangle of
// an absent box contains no point.
bool Inside(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Builds the box up in layers: face, edge line, bevel, then the glyph in what the bevel leaves
// free. Later fills cover earlier ones, so the order matters. The whole box is redrawn on each
// call, which lets tracking switch between pressed and raised without erasing first.
void PaintBox(win::HDC dc, const win::RECT& box, int size, bool left, int glyph, bool pressed) {
    // glyph: 0 maximise, 1 minimise, 2 restore
    const int d = size < 20 ? 1 : 2;
    win::HBRUSH face = win::CreateSolidBrush(win::RGB(192, 192, 192));
    win::FillRect(dc, &box, face);
    win::DeleteObject(face);
    win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
    win::RECT edge = left ? win::RECT{box.left, box.top, box.right, box.top + 1} : win::RECT{box.left, box.top, box.left + 1, box.bottom};
    win::FillRect(dc, &edge, frame);
    win::DeleteObject(frame);
    win::RECT glyphArea = box;
    win::HBRUSH light = win::CreateSolidBrush(win::RGB(255, 255, 255));
    win::HBRUSH dark = win::CreateSolidBrush(win::RGB(128, 128, 128));
    // Raised has one light pixel at the top and left and d dark ones at the right and bottom;
    // pressed has only the dark top and left. For a box from 0 to 18 with d = 1 the glyph area is
    // 1 to 17 raised and 2 to 18 pressed, so the glyph shifts one pixel down and right.
    if (!pressed) {
        win::RECT top{box.left, box.top, box.right, box.top + 1}, leftEdge{box.left, box.top, box.left + 1, box.bottom};
        win::FillRect(dc, &top, light);
        win::FillRect(dc, &leftEdge, light);
        win::RECT right{box.right - d, box.top, box.right, box.bottom}, bottom{box.left, box.bottom - d, box.right, box.bottom};
        win::FillRect(dc, &right, dark);
        win::FillRect(dc, &bottom, dark);
        glyphArea = win::RECT{box.left + 1, box.top + 1, box.right - d, box.bottom - d};
    } else {
        win::RECT top{box.left, box.top, box.right, box.top + d}, leftEdge{box.left, box.top, box.left + d, box.bottom};
        win::FillRect(dc, &top, dark);
        win::FillRect(dc, &leftEdge, dark);
        glyphArea = win::RECT{box.left + 2 * d, box.top + 2 * d, box.right, box.bottom};
    }
    win::DeleteObject(light);
    win::DeleteObject(dark);
    // Keeps the glyph area narrower than half a normal caption. With a caption height of 20, half
    // is 10; an area 16 wide has an excess of 6, shrinks by 4 on each side and ends 8 wide.
    const int half = win::GetSystemMetrics(win::SM_CYCAPTION) / 2;
    const int excess = (glyphArea.right - glyphArea.left) - half;
    if (excess >= 0) {
        const int shrink = excess / 2 + 1;
        glyphArea = win::RECT{glyphArea.left + shrink, glyphArea.top + shrink, glyphArea.right - shrink, glyphArea.bottom - shrink};
    }
    // A centred black triangle whose rows grow by two pixels from the apex.
    win::HBRUSH black = win::CreateSolidBrush(win::RGB(0, 0, 0));
    const int cx = (glyphArea.left + glyphArea.right) / 2;
    // Row i is 2 * i + 1 pixels wide around cx. A direction of 1 puts the apex at the top, -1 at
    // the bottom; three rows are 1, 3 and 5 wide.
    auto triangle = [&](int apexY, int rows, int direction) {
        for (int i = 0; i < rows; ++i) {
            win::RECT row{cx - i, apexY + direction * i, cx + i + 1, apexY + direction * i + 1};
            win::FillRect(dc, &row, black);
        }
    };
    const int height = glyphArea.bottom - glyphArea.top;
    // Limits the rows by both height and width so the widest row fits, with one row as the
    // minimum. An 8 by 8 area gives 4 rows, the last one 7 wide.
    const int rows = std::max(1, std::min(height / 2, (glyphArea.right - glyphArea.left + 1) / 2));
    const int cy = (glyphArea.top + glyphArea.bottom) / 2;
    if (glyph == 0) triangle(cy - rows / 2, rows, 1);
    else if (glyph == 1) triangle(cy + rows / 2, rows, -1);
    else {
        triangle(cy - 1 - rows / 2, std::max(1, rows / 2), 1);
        triangle(cy + 1 + rows / 2, std::max(1, rows / 2), -1);
    }
    win::DeleteObject(black);
}

// The box is drawn from scratch and only then inverted when open, so a second call with open false
// restores the normal look.
void PaintSystemBox(win::HDC dc, const win::RECT& box, int size, bool left, bool open) {
    win::HBRUSH face = win::CreateSolidBrush(win::RGB(192, 192, 192));
    win::FillRect(dc, &box, face);
    win::DeleteObject(face);
    win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
    // The dividing line lies on the side towards the title: below the box in a left caption, to
    // its right in a top one.
    win::RECT edge = left ? win::RECT{box.left, box.bottom - 1, box.right, box.bottom} : win::RECT{box.right - 1, box.top, box.right, box.bottom};
    win::FillRect(dc, &edge, frame);
    win::DeleteObject(frame);
    if (size > 4) {
        const int top = box.top + (size - 1) / 2;
        win::RECT shadow{box.left + 3, top, box.right - 1, top + 3};
        win::HBRUSH dark = win::CreateSolidBrush(win::RGB(128, 128, 128));
        win::FillRect(dc, &shadow, dark);
        win::DeleteObject(dark);
        win::RECT bar{shadow.left - 1, shadow.top - 1, shadow.right - 1, shadow.bottom - 1};
        win::HBRUSH black = win::CreateSolidBrush(win::RGB(0, 0, 0));
        win::FrameRect(dc, &bar, black);
        win::DeleteObject(black);
        win::RECT inner{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
        win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
        win::FillRect(dc, &inner, white);
        win::DeleteObject(white);
    }
    if (open) win::InvertRect(dc, &box);
}

// Paints through the window DC, because the band lies outside the client area and the layout is
// already in that DC's coordinates. The order is background, title, then boxes.
void PaintCaption(win::HWND window, bool active) {
    SmallCaptionLayout layout;
    if (!GetSmallCaptionLayout(window, &layout)) return;
    const int size = SizeOf(window);
    win::HDC dc = win::GetWindowDC(window);
    win::RECT band = layout.band;
    win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
    // One line in the frame colour separates the band from the client area; the caption colour
    // below leaves that line out.
    win::RECT inner = layout.left ? win::RECT{band.right - 1, band.top, band.right, band.bottom}
                                  : win::RECT{band.left, band.bottom - 1, band.right, band.bottom};
    win::FillRect(dc, &inner, frame);
    win::DeleteObject(frame);
    win::RECT fill = band;
    if (layout.left) fill.right -= 1;
    else fill.bottom -= 1;
    win::HBRUSH colour = win::CreateSolidBrush(win::GetSysColor(active ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION));
    win::FillRect(dc, &fill, colour);
    win::DeleteObject(colour);
    // The title between the boxes.
    win::RECT title = fill;
    const win::DWORD style = StyleOf(window);
    // Each box present takes `size` pixels off the title's length, measured downwards in a left
    // caption and across in a top one. A band from 0 to 200 with size 12 and all three boxes
    // leaves 12 to 176.
    if (style & win::WS_SYSMENU) (layout.left ? title.top : title.left) += size;
    if (style & win::WS_MAXIMIZEBOX) (layout.left ? title.bottom : title.right) -= size;
    if (style & win::WS_MINIMIZEBOX) (layout.left ? title.bottom : title.right) -= size;
    char text[256] = {0};
    win::GetWindowText(window, text, sizeof text);
    if (text[0] != 0 && !layout.left) {
        // A negative height asks GDI for the character height without internal leading: size 12
        // gives -9. From size 20 on the title is bold.
        win::HFONT font = win::CreateFont(3 - size, 0, 0, 0, size >= 20 ? 700 : 400, 0, 0, 0, 0, 0, 18, 0, 0x20, nullptr);
        win::HGDIOBJ before = win::SelectObject(dc, font);
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SetTextColor(dc, win::GetSysColor(active ? win::COLOR_CAPTIONTEXT : win::COLOR_INACTIVECAPTIONTEXT));
        win::DrawText(dc, text, -1, &title, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
        // The font has to be out of the DC before it is deleted, since a selected GDI object must
        // not be.
        win::SelectObject(dc, before);
        win::DeleteObject(font);
    }
    if (style & win::WS_SYSMENU) PaintSystemBox(dc, layout.systemBox, size, layout.left, false);
    // A maximised window shows the restore glyph here, matching the command that a click on the
    // box sends.
    if (style & win::WS_MAXIMIZEBOX) PaintBox(dc, layout.maximizeBox, size, layout.left, win::IsZoomed(window) ? 2 : 0, false);
    if (style & win::WS_MINIMIZEBOX) PaintBox(dc, layout.minimizeBox, size, layout.left, 1, false);
    win::ReleaseDC(window, dc);
}

// Tracks a box with the mouse; true when the button went up inside it.
bool TrackCaptionButton(win::HWND window, const win::RECT& box, int glyph) {
    const int size = SizeOf(window);
    const bool left = IsLeft(window);
    auto paint = [&](bool pressed) {
        win::HDC dc = win::GetWindowDC(window);
        PaintBox(dc, box, size, left, glyph, pressed);
        win::ReleaseDC(window, dc);
    };
    paint(true);
    bool pressed = true;
    // Capture keeps the mouse messages coming while the pointer is outside the window, so a
    // release there also ends the loop.
    win::SetCapture(window);
    win::RECT frame;
    win::GetWindowRect(window, &frame);
    // message.pt is in screen coordinates while the box is in window coordinates, so the box is
    // moved by the window's origin once, before the loop.
    win::RECT screenBox{box.left + frame.left, box.top + frame.top, box.right + frame.left, box.bottom + frame.top};
    for (;;) {
        win::MSG message;
        // Takes only mouse messages off the queue and leaves the others for the normal loop. When
        // none is waiting the thread sleeps until new input; if that wait fails, tracking ends as
        // if nothing was clicked.
        if (!win::PeekMessage(&message, nullptr, win::WM_MOUSEFIRST, win::WM_MOUSELAST, win::PM_REMOVE)) {
            if (!win::WaitMessage()) break;
            continue;
        }
        const bool inside = Inside(screenBox, message.pt.x, message.pt.y);
        if (message.message == win::WM_LBUTTONUP) {
            // The box is already raised when the pointer is outside, so it needs repainting only
            // if it still looks pressed.
            if (pressed) paint(false);
            win::ReleaseCapture();
            return inside;
        }
        // Repaints only when the pointer crosses the box's edge, not on every move.
        if (message.message == win::WM_MOUSEMOVE && inside != pressed) {
            pressed = inside;
            paint(pressed);
        }
    }
    if (pressed) paint(false);
    win::ReleaseCapture();
    return false;
}

// False only when the style has no system menu. Otherwise the box is shown inverted, the popup
// runs until it is closed, and the box is painted back; the answer is true whether or not a
// command was picked.
bool ShowCaptionSystemMenu(win::HWND window) {
    const win::DWORD style = StyleOf(window);
    if (!(style & win::WS_SYSMENU)) return false;
    SmallCaptionLayout layout;
    GetSmallCaptionLayout(window, &layout);
    const int size = SizeOf(window);
    win::HDC dc = win::GetWindowDC(window);
    PaintSystemBox(dc, layout.systemBox, size, layout.left, true);
    // The DC is given back before the popup runs its own message loop, and a new one is fetched
    // afterwards.
    win::ReleaseDC(window, dc);
    win::HMENU menu = win::GetSystemMenu(window, win::FALSE);
    if (menu != nullptr) {
        const bool iconic = win::IsIconic(window), zoomed = win::IsZoomed(window);
        // Items are set from the window's present state just before the menu opens. In a maximised
        // window, for example, size and move are grey and restore is enabled.
        auto enable = [&](win::UINT command, bool on) {
            win::EnableMenuItem(menu, command, win::MF_BYCOMMAND | (on ? win::MF_ENABLED : win::MF_GRAYED));
        };
        enable(win::UINT(win::SC_SIZE), (style & win::WS_THICKFRAME) && !iconic && !zoomed);
        enable(win::UINT(win::SC_MOVE), !iconic && !zoomed && (style & (win::WS_BORDER | win::WS_DLGFRAME)));
        enable(win::UINT(win::SC_MINIMIZE), (style & win::WS_MINIMIZEBOX) != 0);
        enable(win::UINT(win::SC_MAXIMIZE), (style & win::WS_MAXIMIZEBOX) || iconic);
        enable(win::UINT(win::SC_RESTORE), zoomed);
        // One pixel outside the client area's top left corner, on the caption's side, so the menu
        // opens right beside the band.
        win::POINT at = layout.left ? win::POINT{-1, 0} : win::POINT{0, -1};
        win::ClientToScreen(window, &at);
        // Without the return-command flag the pick arrives as WM_COMMAND, which the WM_COMMAND
        // case of SmallCaptionFrameProc passes on as a system command.
        win::TrackPopupMenu(menu, 0, at.x, at.y, 0, window, nullptr);
    }
    dc = win::GetWindowDC(window);
    PaintSystemBox(dc, layout.systemBox, size, layout.left, false);
    win::ReleaseDC(window, dc);
    return true;
}

// Answers x and stores y, both relative to the window's top left corner. The signed macros keep
// coordinates negative on a monitor to the left of or above the primary one.
int ScreenToWindowX(win::HWND window, win::LPARAM lParam, int* y) {
    win::RECT frame;
    win::GetWindowRect(window, &frame);
    *y = win::GET_Y_LPARAM(lParam) - frame.top;
    return win::GET_X_LPARAM(lParam) - frame.left;
}

}  // namespace

// Without a small caption the answer is false and `layout` stays untouched. The rectangles are
// relative to the window's own corner, so they hold for the window DC but need an offset for
// screen points.
bool GetSmallCaptionLayout(win::HWND window, SmallCaptionLayout* layout) {
    if (!HasCaption(window)) return false;
    const win::DWORD style = StyleOf(window);
    const int size = SizeOf(window);
    win::RECT frame;
    win::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const win::POINT inset = FrameInset(style);
    layout->left = IsLeft(window);
    const win::RECT inner{inset.x, inset.y, width - inset.x, height - inset.y};
    layout->band = layout->left ? win::RECT{inner.left, inner.top, inner.left + size, inner.bottom}
                                : win::RECT{inner.left, inner.top, inner.right, inner.top + size};
    const win::RECT& b = layout->band;
    const win::RECT none{0, 0, 0, 0};
    // Boxes along the band: the first `size` pixels, the last ones.
    auto first = [&]() {
        // One pixel short across the band, so the dividing line PaintCaption draws beside the
        // client area stays visible.
        return layout->left ? win::RECT{b.left, b.top, b.right - 1, b.top + size - 1}
                            : win::RECT{b.left, b.top, b.left + size - 1, b.bottom - 1};
    };
    // Counts slots of `size` pixels back from the band's end. With the end at 200 and size 12,
    // slot 0 is 188 to 200 and slot 1 is 176 to 188.
    auto fromEnd = [&](int k) {
        return layout->left ? win::RECT{b.left, b.bottom - (k + 1) * size, b.right, b.bottom - k * size}
                            : win::RECT{b.right - (k + 1) * size, b.top, b.right - k * size, b.bottom};
    };
    layout->systemBox = (style & win::WS_SYSMENU) ? first() : none;
    layout->maximizeBox = (style & win::WS_MAXIMIZEBOX) ? fromEnd(0) : none;
    // The minimise box moves into the last slot when there is no maximise box, leaving no gap.
    layout->minimizeBox = (style & win::WS_MINIMIZEBOX) ? fromEnd((style & win::WS_MAXIMIZEBOX) ? 1 : 0) : none;
    return true;
}

// Mirrors SetCaptionSize, which stores one less: a stored 12 is answered as 13, and setting 13
// stores 12 again.
int GetCaptionSize(win::HWND window) { return SizeOf(window) + 1; }

void SetCaptionSize(win::HWND window, int size) {
    if (size == 0) return;
    win::SetProp(window, kCaptionSizeProperty, reinterpret_cast<win::HANDLE>(intptr_t(size - 1)));
    // Moves and sizes nothing. SWP_FRAMECHANGED makes the window system send WM_NCCALCSIZE,
    // through which the client area takes account of the new size.
    win::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                      win::SWP_FRAMECHANGED | win::SWP_NOACTIVATE | win::SWP_NOZORDER | win::SWP_NOMOVE | win::SWP_NOSIZE);
}

// Adds the frame on all sides, then the band on the caption's side. A client area of 0, 0, 100, 50
// with a one-pixel border and a top caption of 12 becomes -1, -13, 101, 51.
void AdjustSmallCaptionRect(win::HWND window, win::RECT* rectangle) {
    const win::POINT inset = FrameInset(StyleOf(window));
    rectangle->left -= inset.x;
    rectangle->right += inset.x;
    rectangle->top -= inset.y;
    rectangle->bottom += inset.y;
    if (IsLeft(window)) rectangle->left -= SizeOf(window);
    else if (HasCaption(window)) rectangle->top -= SizeOf(window);
}

win::LRESULT SmallCaptionFrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Creation and destruction come before the caption test, so the two properties are set and
    // removed for windows without a small caption too.
    switch (message) {
    case win::WM_NCCREATE: {
        // Stores the size directly, without the one that SetCaptionSize takes off: a normal
        // caption of 20 gives 11.
        win::SetProp(window, kCaptionSizeProperty,
                     reinterpret_cast<win::HANDLE>(intptr_t(win::GetSystemMetrics(win::SM_CYCAPTION) / 2 + 1)));
        SetMenuOpenFlag(window, false);
        if (!HasCaption(window)) return win::DefWindowProc(window, message, wParam, lParam);
        // No caption of the window system's own.
        win::SetWindowLong(window, win::GWL_STYLE, win::LONG(StyleOf(window) & ~win::WS_DLGFRAME));
        return win::DefWindowProc(window, message, wParam, lParam);
    }
    case win::WM_NCDESTROY:
        // Properties have to be taken off a window before it is gone; the window system does not
        // do it.
        win::RemoveProp(window, kCaptionSizeProperty);
        win::RemoveProp(window, kCaptionMenuProperty);
        return win::DefWindowProc(window, message, wParam, lParam);
    default: break;
    }
    if (!HasCaption(window)) return win::DefWindowProc(window, message, wParam, lParam);
    const int size = SizeOf(window);
    switch (message) {
    case win::WM_NCCALCSIZE: {
        const win::LRESULT result = win::DefWindowProc(window, message, wParam, lParam);
        // A minimised window has no band, so its rectangle stays as the default procedure left it.
        if (win::IsIconic(window)) return result;
        // With wParam set, lParam points to the larger structure whose first rectangle is the one
        // to change; otherwise it points to a single rectangle.
        win::RECT* client = wParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                   : reinterpret_cast<win::RECT*>(lParam);
        if (IsLeft(window)) client->left += size;
        else client->top += size;
        return result;
    }
    case win::WM_GETMINMAXINFO: {
        const win::LRESULT result = win::DefWindowProc(window, message, wParam, lParam);
        if (!(StyleOf(window) & win::WS_THICKFRAME)) return result;
        SmallCaptionLayout layout;
        GetSmallCaptionLayout(window, &layout);
        const int f = win::GetSystemMetrics(win::SM_CXFRAME);
        // The minimise box's width counts twice, to cover the maximise box as well. With size 12,
        // all boxes and a frame of 4, a top caption gives 2 * 12 + 11 = 35, so the least window is
        // 59 wide and 19 high.
        const int boxes = 2 * (layout.minimizeBox.right - layout.minimizeBox.left) +
                          (layout.systemBox.right - layout.systemBox.left);
        auto* info = reinterpret_cast<win::MINMAXINFO*>(lParam);
        if (IsLeft(window)) info->ptMinTrackSize = {2 * f + size - 1, 2 * size + boxes};
        else info->ptMinTrackSize = {2 * size + boxes, 2 * f + size - 1};
        return result;
    }
    case win::WM_NCHITTEST: {
        win::LRESULT hit = win::DefWindowProc(window, message, wParam, lParam);
        // The band belongs to no area the default procedure knows, so it answers HTNOWHERE there;
        // its other answers stand.
        if (!win::IsIconic(window) && hit == win::HTNOWHERE) {
            SmallCaptionLayout layout;
            GetSmallCaptionLayout(window, &layout);
            int y = 0;
            const int x = ScreenToWindowX(window, lParam, &y);
            // The boxes lie inside the band, so they are tested after it and replace HTCAPTION.
            // That answer alone lets the default procedure drag the window by the band.
            if (Inside(layout.band, x, y)) hit = win::HTCAPTION;
            if (Inside(layout.systemBox, x, y)) hit = win::HTSYSMENU;
            if (Inside(layout.minimizeBox, x, y)) hit = win::HTMINBUTTON;
            if (Inside(layout.maximizeBox, x, y)) hit = win::HTMAXBUTTON;
        }
        // The flag lasts only while the pointer stays on the system box. Once the pointer has been
        // elsewhere, the next click on the box opens the menu again.
        if (hit != win::HTSYSMENU) SetMenuOpenFlag(window, false);
        return hit;
    }
    case win::WM_NCPAINT:
    case win::WM_NCACTIVATE: {
        // The default painting goes first, or it could cover the band.
        const win::LRESULT result = win::DefWindowProc(window, message, wParam, lParam);
        if (!win::IsIconic(window))
            PaintCaption(window, message == win::WM_NCACTIVATE ? wParam != 0 : win::GetActiveWindow() == window);
        // TRUE lets the change of activation go ahead, whatever the default procedure answered.
        return message == win::WM_NCACTIVATE ? win::TRUE : result;
    }
    case win::WM_NCLBUTTONDOWN: {
        if (win::IsIconic(window)) break;
        SmallCaptionLayout layout;
        GetSmallCaptionLayout(window, &layout);
        // Both button cases return 0 without the default procedure, which would otherwise do its
        // own button tracking. The command is sent only when the mouse was released inside the
        // box.
        if (wParam == win::WPARAM(win::HTMAXBUTTON)) {
            if (TrackCaptionButton(window, layout.maximizeBox, win::IsZoomed(window) ? 2 : 0))
                win::SendMessage(window, win::WM_SYSCOMMAND, win::IsZoomed(window) ? win::SC_RESTORE : win::SC_MAXIMIZE, 0);
            return 0;
        }
        if (wParam == win::WPARAM(win::HTMINBUTTON)) {
            if (TrackCaptionButton(window, layout.minimizeBox, 1)) win::SendMessage(window, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
            return 0;
        }
        // The first click finds the flag clear, shows the menu and leaves the flag set. A second
        // click without leaving the box finds it set and only clears it.
        if (wParam == win::WPARAM(win::HTSYSMENU)) {
            // A click on the box while its menu was open closes it for good.
            if (MenuOpenFlag(window) || !ShowCaptionSystemMenu(window)) SetMenuOpenFlag(window, false);
            else SetMenuOpenFlag(window, true);
            return 0;
        }
        break;
    }
    case win::WM_NCLBUTTONDBLCLK:
        if (!win::IsIconic(window) && wParam == win::WPARAM(win::HTSYSMENU)) {
            win::SendMessage(window, win::WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case win::WM_SYSCHAR:
        // Alt+Space opens the menu at the small caption's box. Zero is returned even if the style
        // has no system menu, so the default procedure never sees this key.
        if (wParam == ' ') {
            ShowCaptionSystemMenu(window);
            return 0;
        }
        [[fallthrough]];
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSKEYUP: {
        // The window system opens no system menu of its own meanwhile.
        const win::DWORD style = StyleOf(window);
        win::SetWindowLong(window, win::GWL_STYLE, win::LONG(style & ~win::WS_SYSMENU));
        const win::LRESULT result = win::DefWindowProc(window, message, wParam, lParam);
        // Handling the key may have destroyed the window, hence the test. Only the system menu bit
        // is put back, onto the style as it is now, so other style changes made meanwhile survive.
        if (win::IsWindow(window)) win::SetWindowLong(window, win::GWL_STYLE, win::LONG(StyleOf(window) | (style & win::WS_SYSMENU)));
        return result;
    }
    case win::WM_COMMAND:
        // System command ids start at 0xF000, so this picks out choices from the popup. Posting
        // lets the command run after this message has been dealt with.
        if (wParam >= 0xF000) win::PostMessage(window, win::WM_SYSCOMMAND, wParam, lParam);
        break;
    default: break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}
