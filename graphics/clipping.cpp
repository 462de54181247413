// The clip stack and the device-clip operations of the current port.
#include "graphics/clipping.h"

#include <algorithm>
#include <vector>

#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/safe_gdi.h"

namespace {

std::vector<ClipStackEntry> g_stack;   // grows by one entry past its capacity and never shrinks
// Counts the entries in use. g_stack may be longer, because a popped entry stays in place until a
// later push overwrites it.
int16_t g_depth = 0;
win::HRGN g_clipRegion = nullptr;     // carries every DC clip

// Created on first use, and again if needed after FreeClipStack. One region can serve every clip
// change because SelectClipRgn copies it into the DC.
win::HRGN SharedClipRegion() {
    if (g_clipRegion == nullptr) {
        const win::RECT empty{0, 0, 0, 0};
        g_clipRegion = SafeCreateRectRgnIndirect(&empty);
    }
    return g_clipRegion;
}

// Reduces a region to its bounding box, so the notch of an L-shaped region counts as inside.
PortRect RegionBox(win::HRGN region) {
    win::RECT box{0, 0, 0, 0};
    win::GetRgnBox(region, &box);
    return PortRect{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
}

bool Contains(const PortRect& outer, const PortRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

void Push(const ClipStackEntry& entry) {
    if (size_t(g_depth) >= g_stack.size()) g_stack.push_back(entry);
    else g_stack[size_t(g_depth)] = entry;
    ++g_depth;
}

// Saves the DC clip (always a rectangle here) and answers it.
PortRect SaveDeviceClip() {
    PortRect box;
    GetDeviceClipRect(&box);
    ClipStackEntry entry{};
    entry.kind = kClipSavedRect;
    entry.rect = box;
    Push(entry);
    return box;
}

PortRect Intersection(const PortRect& a, const PortRect& b) {
    PortRect result{};
    SectPortRect(a, b, &result);
    return result;
}

}  // namespace

void SetDeviceClipRect(const PortRect& rect) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr) return;
    win::RECT device;
    PortRectToDeviceRect(rect, &device);
    // SelectClipRgn takes device units whatever the DC's mapping, so the corners go through LPtoDP
    // first.
    win::POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
    win::LPtoDP(port->dc, corners, 2);
    win::HRGN region = SharedClipRegion();
    win::SetRectRgn(region, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    win::SelectClipRgn(port->dc, region);
}

void GetDeviceClipRect(PortRect* out) {
    *out = PortRect{};
    // Without a port or DC the answer stays the empty rectangle at the origin.
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr) return;
    win::RECT box{0, 0, 0, 0};
    win::GetClipBox(port->dc, &box);
    DeviceRectToPortRect(box, out);
}

void SetDeviceClipRegion(win::HRGN region) { SetDeviceClipRect(RegionBox(region)); }

void GetDeviceClipRegion(win::HRGN region) {
    PortRect box;
    GetDeviceClipRect(&box);
    win::SetRectRgn(region, box.left, box.top, box.right, box.bottom);
}

void GetPortClip(win::HRGN region) {
    GraphicsPort* port = CurrentPort();
    // Without a port clip the caller's region keeps what it held.
    if (port != nullptr && port->clipRegion != nullptr) win::CombineRgn(region, port->clipRegion, nullptr, win::RGN_COPY);
}

void SetPortClipRect(const PortRect& rect) {
    GraphicsPort* port = CurrentPort();
    if (port != nullptr && port->clipRegion != nullptr)
        win::SetRectRgn(port->clipRegion, rect.left, rect.top, rect.right, rect.bottom);
}

void PushClipRect(const PortRect& rect) {
    PortRect box;
    GetDeviceClipRect(&box);
    // Tests against the clip now in force. If that already lies inside rect, only a marker is
    // pushed, so the caller still owes one PopClip. With a clip of 10 to 50 on both axes, a rect
    // of 0 to 100 pushes the marker, while 30 to 100 saves 10 to 50 and clips to 30 to 50.
    if (Contains(rect, box)) {
        Push(ClipStackEntry{kClipNothingSaved, {}});
        return;
    }
    SaveDeviceClip();
    SetDeviceClipRect(Intersection(box, rect));
}

void PushClipShapeRect(const PortRect& rect, uint32_t) { PushClipRect(rect); }

// Saves the clip even when the region's box contains it; there is no marker shortcut here.
void PushClipRegion(win::HRGN region) {
    const PortRect box = SaveDeviceClip();
    SetDeviceClipRect(Intersection(box, RegionBox(region)));
}

// Does not intersect, so the clip can grow past that of an enclosing push until the matching
// PopClip.
void PushAndSetClipRect(const PortRect& rect) {
    SaveDeviceClip();
    SetDeviceClipRect(rect);
}

// Pops must mirror the pushes in reverse order, since a saved entry holds the clip in force just
// before its own push. On an empty stack nothing happens.
void PopClip() {
    if (g_depth <= 0) return;
    --g_depth;
    ClipStackEntry& entry = g_stack[size_t(g_depth)];
    if (entry.kind == kClipSavedRect) {
        SetDeviceClipRect(entry.rect);
    } else if (entry.kind == kClipSavedRegion) {
        auto region = SlotAs<win::HRGN>(entry.region);
        if (region != nullptr) {
            SetDeviceClipRegion(region);
            ReleaseHandleSlot(region);
            win::DeleteObject(region);
        }
    }
    entry.kind = kClipNothingSaved;
}

int ClipStackDepth() { return g_depth; }
// The pointer holds only until the next push, which may move the vector's storage, or until
// FreeClipStack.
const ClipStackEntry* ClipStackTop() { return g_depth > 0 ? &g_stack[size_t(g_depth - 1)] : nullptr; }

// Drops the entries without restoring them, so the DC keeps the clip last set.
void FreeClipStack() {
    while (g_depth > 0) {
        ClipStackEntry& entry = g_stack[size_t(--g_depth)];
        if (entry.kind == kClipSavedRegion) {
            auto region = SlotAs<win::HRGN>(entry.region);
            ReleaseHandleSlot(region);
            if (region != nullptr) win::DeleteObject(region);
        }
    }
    std::vector<ClipStackEntry>().swap(g_stack);
    if (g_clipRegion != nullptr) win::DeleteObject(g_clipRegion);
    g_clipRegion = nullptr;
}
