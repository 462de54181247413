// A scene of the pixel code for the display-path test: the five system
// icons plotted, a one-bit pixel buffer copied and a brush bitmap resource
// drawn stretched, inside a pure green
// frame that places the scene on the screen. Drawn into the current port.
#pragma once
#include "graphics/bit_copies.h"
#include "graphics/color_model.h"
#include "graphics/dib_files.h"
#include "graphics/drawing_port.h"
#include "graphics/icons.h"
#include "graphics/pixel_buffers.h"
#include "graphics/shapes.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"

namespace pixels_scene {

inline constexpr int kWidth = 240;
inline constexpr int kHeight = 96;

inline void Draw() {
    GraphicsPort* port = CurrentPort();
    const win::RECT all{0, 0, kWidth, kHeight};
    win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
    win::FillRect(port->dc, &all, white);
    win::DeleteObject(white);
    win::HBRUSH green = win::CreateSolidBrush(win::RGB(0, 255, 0));
    win::FrameRect(port->dc, &all, green);
    win::DeleteObject(green);
    for (int i = 0; i < kSystemIconCount; ++i) PlotIcon(LoadSystemIcon(i), PortPoint{8, int16_t(8 + 44 * i)}, false);
    PixelBuffer* buffer = NewPixelBuffer();
    const PortRect rect{0, 0, 24, 100};
    SetRectangle(buffer, &rect, 0);
    SetPort(buffer);
    DrawRectFill(PortRect{2, 2, 22, 98}, StandardPattern(GrayPattern));
    DrawRectFill(PortRect{6, 10, 18, 40}, StandardPattern(BlackPattern));
    ResetPort();
    Copy(buffer, rect, PortRect{56, 8, 80, 108}, 0);
    FreePixelBuffer(buffer);
    // The first brush's bitmap, twice its size.
    DrawBitmapResource(nullptr, 2001, PortRect{56, 120, 88, 152}, 0);
}

}  // namespace pixels_scene
