// What views draw with: the current drawing port's fills and frames. The
// graphics subsystem installs the entries (graphics/drawing_port.h); an
// entry left null draws nothing.
#pragma once
#include <cstdint>

#include "platform/util/rect.h"

// An 8-byte pattern: one byte per row, the high bit leftmost.
using Pattern8 = uint8_t[8];

struct ViewDrawing {
    // Fills the rectangle with the pattern in the current port.
    void (*drawRectFill)(const PortRect& rectangle, const uint8_t* pattern);
    // Erases the rectangle with the port's back pattern.
    void (*eraseRect)(const PortRect& rectangle);
    // Frames the rectangle with the port's pen.
    void (*frameRect)(const PortRect& rectangle);
    // Frames the rectangle with the moving dotted selection pattern.
    void (*frameMarchingAnts)(const PortRect& rectangle);
};

// Installs the entries (null: none); answers the ones before.
const ViewDrawing* SetViewDrawing(const ViewDrawing* drawing);
const ViewDrawing* CurrentViewDrawing();

// Through the installed entries; nothing without them.
void DrawRectFill(const PortRect& rectangle, const uint8_t* pattern);
void EraseViewRect(const PortRect& rectangle);
void FrameViewRect(const PortRect& rectangle);
void FrameMarchingAnts(const PortRect& rectangle);

// Standard patterns the graphics subsystem publishes (8 bytes each).
extern const uint8_t* BlackPattern;        // every bit set
extern const uint8_t* LightGrayPattern;    // rows 0x88 and 0x22 alternating
