// Clipping: each port keeps a clip region of its own, and the device
// context is clipped directly for the drawing under way. Nested drawing
// saves and restores the DC clip on the clip stack. DC clips are
// rectangles: a region given as a clip is applied as its bounding box.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"

enum ClipEntryKind : uint16_t {
    kClipNothingSaved = 0,
    kClipSavedRect = 1,
    kClipSavedRegion = 2,
};

#pragma pack(push, 2)
struct ClipStackEntry {
    uint16_t kind;
    union {
        PortRect rect;     // kClipSavedRect
        uint32_t region;   // kClipSavedRegion: handle slot of a region copy
    };
};
#pragma pack(pop)
static_assert(sizeof(ClipStackEntry) == 10);
static_assert(offsetof(ClipStackEntry, rect) == 2);

void SetDeviceClipRect(const PortRect& rect);
void GetDeviceClipRect(PortRect* out);
void SetDeviceClipRegion(win::HRGN region);
// The region becomes the rectangle of the DC's clip box (local).
void GetDeviceClipRegion(win::HRGN region);
void GetPortClip(win::HRGN region);
void SetPortClipRect(const PortRect& rect);

// Save the DC clip and intersect it with the rectangle; a rectangle that
// contains the clip changes nothing and saves nothing.
void PushClipRect(const PortRect& rect);
void PushClipShapeRect(const PortRect& rect, uint32_t corners);
void PushClipRegion(win::HRGN region);
// Save the DC clip and replace it by the rectangle.
void PushAndSetClipRect(const PortRect& rect);
void PopClip();
int ClipStackDepth();
const ClipStackEntry* ClipStackTop();
// Shutdown: the stack and the shared clip region.
void FreeClipStack();
