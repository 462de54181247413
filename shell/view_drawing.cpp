// The views' drawing entries.
#include "shell/view_drawing.h"

namespace {
// Forwards fills, erasures and frames to the function table last installed. Only the pointer is
// kept, so the table must stay alive while installed; with no table, or a null entry, the call
// returns without drawing.
const ViewDrawing* g_drawing = nullptr;
}

// Returning the previous table lets a caller install its own for a while and put the old one back.
const ViewDrawing* SetViewDrawing(const ViewDrawing* drawing) {
    const ViewDrawing* before = g_drawing;
    g_drawing = drawing;
    return before;
}

const ViewDrawing* CurrentViewDrawing() { return g_drawing; }

// A null pattern is dropped here and does not reach the entry.
void DrawRectFill(const PortRect& rectangle, const uint8_t* pattern) {
    if (g_drawing != nullptr && g_drawing->drawRectFill != nullptr && pattern != nullptr)
        g_drawing->drawRectFill(rectangle, pattern);
}

void EraseViewRect(const PortRect& rectangle) {
    if (g_drawing != nullptr && g_drawing->eraseRect != nullptr) g_drawing->eraseRect(rectangle);
}

void FrameViewRect(const PortRect& rectangle) {
    if (g_drawing != nullptr && g_drawing->frameRect != nullptr) g_drawing->frameRect(rectangle);
}

void FrameMarchingAnts(const PortRect& rectangle) {
    if (g_drawing != nullptr && g_drawing->frameMarchingAnts != nullptr) g_drawing->frameMarchingAnts(rectangle);
}
