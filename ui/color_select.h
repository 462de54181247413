// "colorselect": the colours of a colour mode as a grid of swatches; the
// parent hears of the swatch the mouse picks (and of each one dragged over)
// and of double clicks through WM_COMMAND.
#pragma once
#include <cstdint>

#include "platform/win/win.h"

inline constexpr const char* kColorSelectClass = "colorselect";

// Messages.
inline constexpr win::UINT kColorSelectSetSelection = 0x401;
inline constexpr win::UINT kColorSelectGetSelection = 0x402;
inline constexpr win::UINT kColorSelectSetMode = 0x403;
// Notification codes (high word of lParam; the swatch in the low word).
inline constexpr int kColorSelectPicked = 0x401;
inline constexpr int kColorSelectDoubleClicked = 0x402;

bool RegisterColorSelectClass();

// The geometry of a control of the client size and colour mode.
struct SwatchGrid {
    int count;     // swatches: 2, 16 or 256
    int columns;
    int width, height;   // the client size
};
SwatchGrid SwatchGridOf(int16_t mode, int width, int height);
// The swatch under a client point, -1 off the swatches.
int SwatchAt(const SwatchGrid& grid, int x, int y);
win::RECT SwatchRect(const SwatchGrid& grid, int index);
// The colour swatch i shows (a palette index on a palette display in 256
// colours, else the standard table's RGB value).
win::COLORREF SwatchColor(int16_t mode, int index);
