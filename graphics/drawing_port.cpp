// Fills and frames in the current port over the platform's device contexts.
#include "graphics/drawing_port.h"

#include "shell/view_drawing.h"

namespace {

win::HDC g_dc = nullptr;
const ViewDrawing* g_before = nullptr;
bool g_installed = false;

win::RECT ToRect(const PortRect& r) { return win::RECT{r.left, r.top, r.right, r.bottom}; }

// A pattern brush from the rows, high bit leftmost. The platform's mono
// brushes paint clear bits in the text colour and set bits in the
// background colour, so the colours are set the other way round around the
// fill: set bits in the fore colour, as the port's patterns mean.
void FillWithPattern(const PortRect& rectangle, const uint8_t* pattern) {
    if (g_dc == nullptr || pattern == nullptr) return;
    uint8_t bits[16] = {};
    for (int i = 0; i < 8; ++i) bits[2 * i] = pattern[i];
    win::HBITMAP bitmap = win::CreateBitmap(8, 8, 1, 1, bits);
    if (bitmap == nullptr) return;
    win::HBRUSH brush = win::CreatePatternBrush(bitmap);
    win::DeleteObject(bitmap);
    if (brush == nullptr) return;
    const win::COLORREF text = win::SetTextColor(g_dc, kPortBackColor);
    const win::COLORREF back = win::SetBkColor(g_dc, kPortForeColor);
    const win::RECT r = ToRect(rectangle);
    win::FillRect(g_dc, &r, brush);
    win::SetTextColor(g_dc, text);
    win::SetBkColor(g_dc, back);
    win::DeleteObject(brush);
}

void SolidFill(const PortRect& rectangle, win::COLORREF color, bool frame) {
    if (g_dc == nullptr) return;
    win::HBRUSH brush = win::CreateSolidBrush(color);
    if (brush == nullptr) return;
    const win::RECT r = ToRect(rectangle);
    if (frame)
        win::FrameRect(g_dc, &r, brush);
    else
        win::FillRect(g_dc, &r, brush);
    win::DeleteObject(brush);
}

void PortDrawRectFill(const PortRect& rectangle, const uint8_t* pattern) { FillWithPattern(rectangle, pattern); }
void PortEraseRect(const PortRect& rectangle) { SolidFill(rectangle, kPortBackColor, false); }
void PortFrameRect(const PortRect& rectangle) { SolidFill(rectangle, kPortForeColor, true); }

// The dotted frame: the pattern on each of the four one-pixel edges.
void PortFrameMarchingAnts(const PortRect& r) {
    if (r.bottom <= r.top || r.right <= r.left) return;
    FillWithPattern(PortRect{r.top, r.left, int16_t(r.top + 1), r.right}, kMarchingAntsPattern);
    FillWithPattern(PortRect{int16_t(r.bottom - 1), r.left, r.bottom, r.right}, kMarchingAntsPattern);
    FillWithPattern(PortRect{r.top, r.left, r.bottom, int16_t(r.left + 1)}, kMarchingAntsPattern);
    FillWithPattern(PortRect{r.top, int16_t(r.right - 1), r.bottom, r.right}, kMarchingAntsPattern);
}

const ViewDrawing kPortDrawing = {&PortDrawRectFill, &PortEraseRect, &PortFrameRect, &PortFrameMarchingAnts};

}  // namespace

win::HDC SetCurrentPortDC(win::HDC dc) {
    win::HDC before = g_dc;
    g_dc = dc;
    return before;
}

win::HDC CurrentPortDC() { return g_dc; }

void InstallPortDrawing() {
    if (g_installed) return;
    g_before = SetViewDrawing(&kPortDrawing);
    g_installed = true;
}

void RemovePortDrawing() {
    if (!g_installed) return;
    if (CurrentViewDrawing() == &kPortDrawing) SetViewDrawing(g_before);
    g_before = nullptr;
    g_installed = false;
}
