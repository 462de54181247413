// The "colorselect" control: swatches of the standard colours by mode.
#include "ui/color_select.h"

#include "graphics/color_model.h"
#include "platform/gfx/gdi_objects.h"

namespace {

// Draws a grid of colour swatches and lets the mouse choose one. Each window owns a heap-allocated
// State, reachable from WM_CREATE to WM_DESTROY; outside that span its messages fall through to
// DefWindowProc. Painting, highlighting and hit testing take their layout from GridOf, so they
// agree on where a swatch lies. A drag inverts the swatch under the pointer and remembers it in
// TrackedSwatch, while the stored selection changes only on release or by message.
struct State {
    int16_t mode = 0;
    int16_t selection = 0;
};

// Only one control can hold the mouse, so one tracked swatch serves all.
int TrackedSwatch = -1;

// Null before WM_CREATE stores the pointer, because Windows zeroes a window's extra bytes, and
// null again after WM_DESTROY.
State* Of(win::HWND window) { return reinterpret_cast<State*>(win::GetWindowLongPtr(window, 0)); }

// Worked out afresh on each call, so a resized control needs no cached layout updated.
SwatchGrid GridOf(win::HWND window) {
    win::RECT client;
    win::GetClientRect(window, &client);
    const State* state = Of(window);
    return SwatchGridOf(state != nullptr ? state->mode : 0, client.right, client.bottom);
}

// The id fills wParam, and the code travels in the high word of lParam, not in wParam's high word
// as standard controls send it. SendMessage returns only after the parent has handled it.
void Notify(win::HWND window, int swatch, int code) {
    const int id = int(win::GetWindowLong(window, win::GWL_ID));
    win::SendMessage(win::GetParent(window), win::WM_COMMAND, win::WPARAM(id), win::MAKELPARAM(swatch, code));
}

// Inverting twice restores the pixels, so each highlight needs one matching call to remove it. A
// negative index, meaning no swatch, is ignored.
void InvertSwatch(win::HWND window, int index) {
    if (index < 0) return;
    const win::RECT r = SwatchRect(GridOf(window), index);
    win::HDC dc = win::GetDC(window);
    win::InvertRect(dc, &r);
    win::ReleaseDC(window, dc);
}

void Paint(win::HWND window) {
    win::PAINTSTRUCT paint;
    win::HDC dc = win::BeginPaint(window, &paint);
    const State* state = Of(window);
    win::HPALETTE palette = GetStandardPalette();
    // The palette must be selected and realized before drawing, since SwatchColor may return
    // palette indices that are resolved through it.
    win::HPALETTE before = palette != nullptr ? win::SelectPalette(dc, palette, win::FALSE) : nullptr;
    if (palette != nullptr) win::RealizePalette(dc);
    // Opaque mode fills the gaps of the dotted selection pen with the background colour, which
    // keeps the frame visible on dark swatches.
    win::SetBkMode(dc, win::OPAQUE);
    const SwatchGrid grid = GridOf(window);
    win::HPEN frame = win::CreatePen(win::PS_INSIDEFRAME, 1, win::RGB(0, 0, 0));
    win::HGDIOBJ oldPen = win::SelectObject(dc, frame);
    for (int i = 0; i < grid.count; ++i) {
        win::HBRUSH brush = win::CreateSolidBrush(SwatchColor(state->mode, i));
        win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
        const win::RECT r = SwatchRect(grid, i);
        win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        // A brush has to leave the DC before it can be deleted.
        win::SelectObject(dc, oldBrush);
        win::DeleteObject(brush);
    }
    win::SelectObject(dc, oldPen);
    win::DeleteObject(frame);
    // Drawn after the swatches, because neighbours share border pixels and would paint over it. A
    // selection beyond the grid, such as 200 after a change to 16 colours, shows no frame.
    if (state->selection != -1 && state->selection < grid.count) {
        win::HPEN dotted = win::CreatePen(win::PS_DOT, 1, win::RGB(0, 0, 0));
        oldPen = win::SelectObject(dc, dotted);
        win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
        const win::RECT r = SwatchRect(grid, state->selection);
        win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        win::SelectObject(dc, oldBrush);
        win::SelectObject(dc, oldPen);
        win::DeleteObject(dotted);
    }
    if (before != nullptr) win::SelectPalette(dc, before, win::FALSE);
    win::EndPaint(window, &paint);
}

win::LRESULT ColorSelectProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) {
        win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(new State));
        return 0;
    }
    State* state = Of(window);
    if (state == nullptr) return win::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case win::WM_DESTROY:
        delete state;
        win::SetWindowLongPtr(window, 0, 0);
        return 0;
    case win::WM_PAINT: Paint(window); return 0;
    case kColorSelectSetSelection:
        if (state->selection != int16_t(wParam)) {
            state->selection = int16_t(wParam);
            win::InvalidateRect(window, nullptr, win::FALSE);
        }
        return 1;
    case kColorSelectGetSelection: return state->selection;
    case kColorSelectSetMode:
        state->mode = int16_t(wParam);
        // Erases too, as the new grid may leave pixels of the old one uncovered.
        win::InvalidateRect(window, nullptr, win::TRUE);
        return 0;
    case win::WM_LBUTTONDOWN: {
        const int swatch = SwatchAt(GridOf(window), win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
        if (swatch < 0) return 0;
        win::SetCapture(window);
        // Pending painting is flushed first; a later repaint would wipe the highlight, and the
        // next inversion would then leave the swatch inverted.
        win::UpdateWindow(window);
        InvertSwatch(window, swatch);
        TrackedSwatch = swatch;
        return 0;
    }
    case win::WM_MOUSEMOVE: {
        if (win::GetCapture() != window) return 0;
        const int swatch = SwatchAt(GridOf(window), win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
        if (swatch == TrackedSwatch) return 0;
        InvertSwatch(window, TrackedSwatch);
        if (swatch >= 0) {
            InvertSwatch(window, swatch);
            // Reports the swatch during the drag without storing it, so kColorSelectGetSelection
            // still answers the old selection.
            Notify(window, swatch, kColorSelectPicked);
        }
        TrackedSwatch = swatch;
        return 0;
    }
    case win::WM_LBUTTONUP: {
        if (win::GetCapture() != window) return 0;
        win::ReleaseCapture();
        InvertSwatch(window, TrackedSwatch);
        const int swatch = SwatchAt(GridOf(window), win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
        // Releasing on the swatch that is already selected and tracked sends nothing. With 5
        // selected, a click on 5 is silent, and a drag to 7 and back has already reported 7 and 5
        // while moving.
        if (swatch >= 0 && !(swatch == state->selection && swatch == TrackedSwatch)) {
            state->selection = int16_t(swatch);
            Notify(window, swatch, kColorSelectPicked);
        }
        TrackedSwatch = -1;
        win::InvalidateRect(window, nullptr, win::FALSE);
        return 0;
    }
    // The first click's release has already stored the selection. This press takes no capture, so
    // the release after it is ignored.
    case win::WM_LBUTTONDBLCLK: Notify(window, state->selection, kColorSelectDoubleClicked); return 0;
    case win::WM_QUERYNEWPALETTE:
    case win::WM_PALETTECHANGED:
        // Painting realizes the palette, which can send this message back; reacting to its own
        // change could make the control repaint endlessly.
        if (message == win::WM_PALETTECHANGED && reinterpret_cast<win::HWND>(wParam) == window) return 0;
        if (GetStandardPalette() != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
        return 0;
    default: return win::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

SwatchGrid SwatchGridOf(int16_t mode, int width, int height) {
    const int count = ColorCountOfMode(mode);
    const int columns = count == 2 ? 2 : count > 16 ? 16 : 4;
    return SwatchGrid{count, columns, width, height};
}

// Above two colours the grid has as many rows as columns, and the extra pixel makes neighbours
// share a border. With 16 colours in 100 by 100, swatch 6 is column 2, row 1: left 50, top 25,
// right 76, bottom 51.
win::RECT SwatchRect(const SwatchGrid& grid, int index) {
    if (grid.count <= 2)
        return index == 0 ? win::RECT{0, 0, grid.width / 2, grid.height}
                          : win::RECT{grid.width / 2 + 1, 0, grid.width, grid.height};
    const int w = grid.width / grid.columns, h = grid.height / grid.columns;
    const int left = index % grid.columns * w, top = index / grid.columns * h;
    return win::RECT{left, top, left + w + 1, top + h + 1};
}

int SwatchAt(const SwatchGrid& grid, int x, int y) {
    if (x < 0 || y < 0 || x >= grid.width - 1 || y >= grid.height - 1) return -1;
    if (grid.count == 2) return x >= grid.width / 2 ? 1 : 0;
    const int w = grid.width / grid.columns, h = grid.height / grid.columns;
    // A control smaller than its grid gives zero-sized cells, which would divide by zero below.
    if (w <= 0 || h <= 0) return -1;
    const int index = y / h * grid.columns + x / w;
    return index > grid.count - 1 ? -1 : index;
}

win::COLORREF SwatchColor(int16_t mode, int index) {
    const int count = ColorCountOfMode(mode);
    if (GetStandardPalette() != nullptr && count == 256) return win::PALETTEINDEX(uint16_t(index));
    int entry = index;
    switch (mode) {
    // The mask keeps the index within the 16 entries of the map.
    case 3: entry = ColorMap16B[index & 15]; break;
    case 2: entry = ColorMap16A[index & 15]; break;
    case 0: entry = index == 0 ? 0 : 255; break;
    default: break;
    }
    return win::RGB(ColorTable256[entry][0], ColorTable256[entry][1], ColorTable256[entry][2]);
}

bool RegisterColorSelectClass() {
    win::WNDCLASS existing;
    if (win::GetClassInfo(nullptr, kColorSelectClass, &existing)) return true;
    win::WNDCLASS wc{};
    // Without CS_DBLCLKS, Windows would send a second button-down in place of WM_LBUTTONDBLCLK.
    wc.style = win::CS_GLOBALCLASS | win::CS_DBLCLKS;
    wc.lpfnWndProc = ColorSelectProc;
    wc.cbWndExtra = 8;
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_WINDOW + 1));
    wc.lpszClassName = kColorSelectClass;
    return win::RegisterClass(&wc) != 0;
}
