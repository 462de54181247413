/*
 * Moves pictures between a device bitmap for drawing, packed or HyperCard data for keeping, and
 * expanded rows for printing. LockPixels brings a picture into the form its target needs, and
 * Compress turns it back into packed rows. Drawing into a buffer goes through a short stack of
 * cached memory ports, opened by SetPort and closed in reverse order by ResetPort. Initialised
 * buffers stand in one shared list, which the memory releasers walk to pack those that are idle.
 * Stack file records are written from, and read into, the packed form.
 */
#include "graphics/pixel_buffers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/bit_copies.h"
#include "graphics/color_model.h"
#include "graphics/device_bitmaps.h"
#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/hypercard_bitmap.h"
#include "graphics/packed_rows.h"
#include "graphics/pixel_map.h"
#include "graphics/shapes.h"
#include "platform/gfx/gdi.h"
#include "platform/util/memory_release.h"
#include "platform/util/owned_memory.h"
#include "platform/util/rect.h"
#include "runtime/call.h"

namespace {

// Bytes after the expanded rows, so that packing may look one long ahead.
constexpr uint32_t kExpandedTail = 8;
// Byte offsets within a record's header. The data length sits at 0, and the rectangle's four
// 16-bit values fill bytes 8 to 15, which ends the 16-byte header.
constexpr uint32_t kRecordModeAt = 4, kRecordFlagsAt = 6, kRecordRectAt = 8;

// What ResetPort needs to undo one SetPort.
struct PortLevel {
    GraphicsPort* previous = nullptr;
    PixelBuffer* buffer = nullptr;
    BitmapDescriptor portBits{};   // the port's bits before the buffer came in
};

// The class's shared state: every buffer, the cached memory ports (one per
// level for one-bit and one for colour buffers) and the open levels.
struct BufferClass {
    // The pointers are not owned here. InitPixelBuffer adds and FinishPixelBuffer removes, so a
    // buffer must stay at its address between the two.
    std::vector<PixelBuffer*> buffers;
    GraphicsPort* monoPorts[kMaxPortLevels] = {};
    GraphicsPort* colorPorts[kMaxPortLevels] = {};
    // Entries below openLevels are in use; ResetPort clears an entry as it closes it.
    PortLevel levels[kMaxPortLevels];
    int openLevels = 0;
    // Index of the buffer packed last; the next purge begins its search one further on.
    size_t purgePosition = 0;
    // Set while Compress runs. TryCompress then refuses, so a purge set off in the middle of
    // packing cannot start a second one.
    bool packing = false;
    // Keeps PurgeNextPixelBuffer from entering itself again.
    bool purging = false;
};
BufferClass g;

// Byte by byte, low byte first, so records have the same layout on any host and need no alignment.
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// The result is unsigned; coordinates are cast to int16_t by the caller, so bytes FF FF come out
// as -1.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Modes 2 and 3 both have 4 bits, as does any value other than 0 and 1.
int ModeBits(int mode) { return mode == 0 ? 1 : mode == 1 ? 8 : 4; }

// The bounds moved to the origin: same size, with top and left 0.
PortRect LocalBounds(const PixelBuffer* b) { return PortRect{0, 0, int16_t(RectHeight(b->bounds)), int16_t(RectWidth(b->bounds))}; }

bool HasDeviceBitmap(const PixelBuffer* b) { return b->bits.bitmap != 0; }

void DeleteDeviceBitmap(PixelBuffer* b) { ReleaseDescriptorBitmap(&b->bits); }

// Expanded handle of the buffer's bounds; null when memory is short.
Handle NewExpandedHandle(PixelBuffer* b) { return AllocBlockHandle(GetExpandedSize(b)); }

PixelBuffer* (*g_maker)() = nullptr;

// The rows of the expanded handle, for the printing target's header.
const uint8_t* ExpandedRows(const PixelBuffer* b) {
    // Valid only while rowOffset still belongs to this handle's layout, as set by GetExpandedSize.
    return static_cast<const uint8_t*>(HandleData(b->pixels)) + b->rowOffset;
}

// Printing: the picture as expanded rows behind a pixel-map header.
bool LockForPrinting(PixelBuffer* b, BitmapDescriptor* out) {
    bool ok = true;
    if (b->state != kBufferExpanded || b->pixels == nullptr) {
        // The old handle leaves the buffer here and is freed at the end of this block, whichever
        // branch makes the new one.
        OwnedHandle stored(std::exchange(b->pixels, nullptr));
        const uint8_t was = b->state;
        CalcBoundsRect(b);
        if (was == kBufferLive && HasDeviceBitmap(b)) {
            b->pixels = CapturePixels(b, nullptr, nullptr);
        } else if ((was == kBufferPacked || was == kBufferHyperCard) && stored) {
            b->pixels = ExpandPacked(b, stored.get());
        } else {
            b->pixels = NewExpandedHandle(b);
        }
        ok = b->pixels != nullptr;
        // Set only now, because ExpandPacked reads the old state to tell HyperCard data from
        // packed rows.
        b->state = kBufferExpanded;
    }
    const int32_t rowBytes = ExpandedRowBytes(b);
    if (ok) {
        Handle header = MakePixelMapHeader(ExpandedRows(b), rowBytes, b->bounds, ModeBits(b->effectiveMode),
                                           b->printHeader);
        // On failure the field is left as it was instead of being overwritten with null.
        if (header == nullptr) ok = false;
        else b->printHeader = header;
    }
    if (!ok) return false;
    if (out) *out = PixelMapDescriptor(b->printHeader, b->bounds, rowBytes);
    return true;
}

}  // namespace

Handle ExpandPacked(PixelBuffer* b, Handle stored) {
    // The bounds come first: the handle's size, the row offset and the row bytes are all worked
    // out from them.
    CalcBoundsRect(b);
    Handle expanded = NewExpandedHandle(b);
    // Without stored data the new handle is returned as allocated. The caller owns the result and
    // keeps ownership of `stored`.
    if (expanded == nullptr || stored == nullptr) return expanded;
    HandleLock rows(expanded);
    HandleLock data(stored);
    // A damaged stream leaves the rows white.
    UnpackPictureInto(data.data(), GetHandleSize(stored), rows.data() + b->rowOffset, ExpandedRowBytes(b), b->bounds,
                      b->storedRect, kUnpackCopy, b->dataMode, b->effectiveMode, b->state == kBufferHyperCard);
    return expanded;
}

bool BitmapFromStored(PixelBuffer* b, Handle stored) {
    // The old bitmap goes before the new one is made, so after a failure the buffer has none. The
    // expanded rows are only a step on the way and are freed on return.
    DeleteDeviceBitmap(b);
    OwnedHandle expanded(ExpandPacked(b, stored));
    if (!expanded) return false;
    return BitmapFromPixels(expanded.get(), &b->bits, LocalBounds(b), b->bounds, ModeBits(b->effectiveMode),
                            b->rowOffset);
}

namespace {

}  // namespace

// Each unit fills whole groups of 4 bytes: 32 pixels of one bit take 4 bytes, 8 pixels of 8 bits
// and 16 pixels of 4 bits take 8.
int BoundsAlignment(int mode) { return mode == 0 ? 32 : mode == 1 ? 8 : 16; }

int BitsPerPixelOfMode(int mode) { return ModeBits(mode); }

int PixelDepthOfMode(const BitmapDescriptor* descriptor, int mode, int16_t* rowBytes) {
    if (rowBytes) *rowBytes = descriptor != nullptr ? DescriptorRowBytes(descriptor) : 0;
    return ModeBits(mode);
}

int PixelZeroQuery() { return 0; }

// Adds to the list without looking for an earlier entry, so call it once for each
// FinishPixelBuffer.
void InitPixelBuffer(PixelBuffer* b, void* owner) {
    *b = PixelBuffer{};
    b->owner = owner;
    b->rect = b->bounds = b->storedRect = b->bits.bounds = SharedBoundsRect;
    g.buffers.push_back(b);
}

// Frees what the buffer holds but not the structure itself, which belongs to the caller.
void FinishPixelBuffer(PixelBuffer* b) {
    auto it = std::find(g.buffers.begin(), g.buffers.end(), b);
    if (it != g.buffers.end()) {
        // The purge goes on from the buffer that followed this one.
        const size_t at = size_t(it - g.buffers.begin());
        g.buffers.erase(it);
        // Removing an entry at or before the position shifts the later ones down. With position 3
        // and entry 1 removed, the position becomes 2, and the next search starts at 3, where the
        // former entry 4 now lies.
        if (g.purgePosition >= at && g.purgePosition > 0) --g.purgePosition;
    }
    DeleteDeviceBitmap(b);
    if (b->printHeader) FreePixelMapHeader(b->printHeader);
    b->printHeader = nullptr;
    FreeHandle(b->pixels);
    b->pixels = nullptr;
}

void SetPixelBufferMaker(PixelBuffer* (*maker)()) { g_maker = maker; }

PixelBuffer* NewPixelBuffer() {
    if (g_maker != nullptr) return g_maker();
    auto* b = new PixelBuffer;
    // The null owner is what later tells FreePixelBuffer to delete the structure itself.
    InitPixelBuffer(b, nullptr);
    return b;
}

void FreePixelBuffer(PixelBuffer* b) {
    if (b == nullptr) return;
    // An owned buffer lies inside its runtime object, so the object is released and the buffer
    // must not be deleted here.
    if (b->owner != nullptr) {
        Release(b->owner);
        return;
    }
    FinishPixelBuffer(b);
    delete b;
}

int CountPixelBuffers() { return int(g.buffers.size()); }

// With units of 32 pixels, a rectangle from 0 to 40 first rounds to 0 to 64; 64 is less than 40 +
// 31, so one more unit makes it 0 to 96. From 10 to 40 it stays 0 to 64, as 64 is not below 30 +
// 31. Top and bottom are taken unchanged.
void CalcBoundsRect(PixelBuffer* b) {
    const int a = BoundsAlignment(b->effectiveMode);
    // Division truncates towards zero, so negative values are handled apart to round down: with
    // units of 32, -5 gives -32, not 0.
    auto floorTo = [a](int v) { return v >= 0 ? v / a * a : -((-v + a - 1) / a * a); };
    int left = floorTo(b->rect.left);
    // Rounding up is rounding the negated value down: 40 becomes -40, then -64, and so 64.
    int right = -floorTo(-b->rect.right);
    // Room for a row that starts anywhere inside its first aligned unit.
    if (right - left < (b->rect.right - b->rect.left) + a - 1) right += a;
    b->bounds = PortRect{b->rect.top, int16_t(left), b->rect.bottom, int16_t(right)};
}

// The division leaves no remainder once CalcBoundsRect has run for the current effective mode: 96
// pixels of one bit are 12 bytes.
int32_t ExpandedRowBytes(const PixelBuffer* b) { return RectWidth(b->bounds) * ModeBits(b->effectiveMode) / 8; }

// The handle holds a gap, the rows and a tail. The gap lets Compress write packed bytes from the
// handle's start while it still reads rows further on. Since rowOffset is changed here, some
// callers need this call for that alone.
uint32_t GetExpandedSize(PixelBuffer* b) {
    const int32_t rowBytes = ExpandedRowBytes(b), rows = std::max(0, int(RectHeight(b->bounds)));
    b->rowOffset = PackedRowsGap(rowBytes, rows);
    return b->rowOffset + uint32_t(rows) * uint32_t(rowBytes) + kExpandedTail;
}

// Modes 0 to 3 are taken as given and kDrawingMode asks the drawing code.
// kKeepModeRecomputeEffective keeps the set mode but works out the effective one again, and
// kKeepMode leaves both.
void SetRectangle(PixelBuffer* b, const PortRect* rect, int mode) {
    int setMode = b->mode;
    if (mode >= 0 && mode <= 3) setMode = mode;
    else if (mode == kDrawingMode) setMode = GetDrawingColorMode();
    int effective = b->effectiveMode;
    if (mode != kKeepMode) effective = EffectiveColorMode(int16_t(setMode));
    PortRect r = rect ? *rect : SharedBoundsRect;

    // The rectangle holds at most the pixel limit less the row offset of its rows.
    PixelBuffer probe = *b;
    // The trial runs on a copy, so the buffer's own bounds and row offset stay as they are until
    // the size is settled.
    probe.rect = r;
    probe.effectiveMode = uint8_t(effective);
    CalcBoundsRect(&probe);
    GetExpandedSize(&probe);
    const int64_t limit = kMaxBufferPixels - int64_t(probe.rowOffset);
    const int64_t width = RectWidth(r), height = RectHeight(r);
    if (width > 0 && height > 0 && width * height > limit) {
        // With a side of 1000 or less, the longer side is cut: for a limit of 990000, 2000 by 800
        // becomes 1237 by 800. With both sides above 1000, the height becomes 1000 and the width a
        // thousandth of the limit, here 990.
        if (width <= 1000 || height <= 1000) {
            if (width >= height) r.right = int16_t(r.left + limit / height);
            else r.bottom = int16_t(r.top + limit / width);
        } else {
            r.bottom = int16_t(r.top + 1000);
            r.right = int16_t(r.left + limit / 1000);
        }
    }
    if (!EqualPortRects(r, b->rect) || effective != b->effectiveMode) b->mustRebuild = true;
    b->rect = r;
    b->mode = uint8_t(setMode);
    b->effectiveMode = uint8_t(effective);
    // A live picture is not carried over, for the bitmap is made anew even when nothing changed.
    // Packed data stays in its handle and is decoded into the new bounds at the next lock.
    if (b->state == kBufferLive) RebuildBitmap(b);
}

void RebuildBitmap(PixelBuffer* b) {
    if (EmptyPortRect(b->rect)) {
        CalcBoundsRect(b);
        DeleteDeviceBitmap(b);
        b->mustRebuild = false;
        return;
    }
    CalcBoundsRect(b);
    // Deleted beforehand, so nothing of the old picture survives. The result of the resize is not
    // passed on; LockPixels looks for the bitmap afterwards instead.
    DeleteDeviceBitmap(b);
    ResizeDescriptorBitmap(&b->bits, LocalBounds(b), b->bounds, false, ModeBits(b->effectiveMode));
    b->mustRebuild = false;
}

void DiscardPixels(PixelBuffer* b) {
    FreeHandle(b->pixels);
    b->pixels = nullptr;
}

// Sizing the handle also sets rowOffset, which the reading below relies on. When `existing` cannot
// grow, null is returned and that handle remains the caller's. Without a device bitmap the handle
// comes back unfilled.
Handle CapturePixels(PixelBuffer* b, uint32_t* size, Handle existing) {
    const uint32_t needed = GetExpandedSize(b);
    Handle h = existing;
    if (h == nullptr) h = AllocBlockHandle(needed);
    else if (GetHandleSize(h) < needed && !ResizeHandle(h, needed)) return nullptr;
    if (h == nullptr) return nullptr;
    if (HasDeviceBitmap(b)) {
        ReadDescriptorPixels(&b->bits, h, ModeBits(b->effectiveMode), LocalBounds(b), b->rowOffset);
    }
    if (size) *size = GetHandleSize(h);
    return h;
}

void Compress(PixelBuffer* b) {
    // Data that is already packed, or still a HyperCard bitmap, is left alone.
    if (b->state != kBufferLive && b->state != kBufferExpanded) return;
    g.packing = true;
    const int32_t rowBytes = ExpandedRowBytes(b);
    if (b->state == kBufferLive) {
        Handle captured = HasDeviceBitmap(b) ? CapturePixels(b, nullptr, b->pixels) : nullptr;
        // Capturing may answer the same handle, which must then be kept; the old one is freed only
        // when another or none came back.
        if (captured != b->pixels) FreeHandle(b->pixels);
        b->pixels = captured;
    }
    b->storedRect = b->bounds;
    if (b->pixels != nullptr && rowBytes > 0 && !EmptyPortRect(b->bounds)) {
        uint32_t size;
        PortRect stored = b->bounds;
        {
            // The lock has a block of its own so that it ends before the handle is resized or
            // freed below.
            HandleLock lock(b->pixels);
            // Packs in place, reading from the row offset and writing from the start; `stored`
            // comes back trimmed.
            size = PackPixelRows(lock.data() + b->rowOffset, lock.data(), int16_t(rowBytes), ModeBits(b->effectiveMode),
                                 &stored);
        }
        // An all-white picture is kept as no handle and an empty rectangle. LockPixels then finds
        // nothing stored and has RebuildBitmap make a white bitmap.
        if (size == 0) {
            FreeHandle(b->pixels);
            b->pixels = nullptr;
            b->storedRect = PortRect{0, 0, 0, 0};
        } else {
            ResizeHandle(b->pixels, size);
            b->storedRect = stored;
        }
    } else {
        FreeHandle(b->pixels);
        b->pixels = nullptr;
        b->storedRect = PortRect{0, 0, 0, 0};
    }
    // Remembers the depth of the packed bytes, since the effective mode may change before they are
    // decoded, as it does in SetMode.
    b->dataMode = b->effectiveMode;
    // The device bitmap is still there at this point. TryCompress and SetMode delete it
    // themselves, and BitmapFromStored drops it at the next lock.
    b->state = kBufferPacked;
    g.packing = false;
}

bool TryCompress(PixelBuffer* b) {
    if (g.packing) return false;
    if (b->pixels != nullptr && b->pixels == SharedHandleSlot) return false;
    if (b->pixels == nullptr && !HasDeviceBitmap(b)) return false;
    // When the effective mode differs from the set one, packing would keep the pixels at the
    // effective depth only, so such buffers are passed over.
    if (b->state != kBufferLive || b->effectiveMode != b->mode || b->lockCount != 0) return false;
    Compress(b);
    // The packed rows now hold the picture, so the bitmap's memory can be given back.
    DeleteDeviceBitmap(b);
    return true;
}

bool LockPixels(PixelBuffer* b, BitmapDescriptor* out) {
    // Counted before anything can fail, so callers must call Unlock after a false answer too, as
    // Copy and TakePixels do.
    ++b->lockCount;
    // For printing the picture goes to expanded rows instead, and the state does not become live.
    if (b->target == kTargetPrinting) return LockForPrinting(b, out);
    bool ok = true;
    OwnedHandle stored;
    const uint8_t was = b->state;
    // Stored pixels leave the buffer and are freed on return, even when making the bitmap fails.
    if (was != kBufferLive) stored.reset(std::exchange(b->pixels, nullptr));
    if (was == kBufferLive && b->mustRebuild && HasDeviceBitmap(b)) {
        const PortRect old = b->bits.bounds;
        CalcBoundsRect(b);
        ok = ResizeDescriptorBitmap(&b->bits, LocalBounds(b), b->bounds, true, ModeBits(b->effectiveMode));
        (void)old;
        b->mustRebuild = false;
    }
    // A live picture with its bitmap needs no work here, and an empty rectangle gets no bitmap yet
    // still counts as success.
    if ((was != kBufferLive || !HasDeviceBitmap(b)) && !EmptyPortRect(b->rect)) {
        if ((was == kBufferPacked || was == kBufferHyperCard) && stored) {
            ok = BitmapFromStored(b, stored.get());
        } else if (was == kBufferExpanded && stored) {
            CalcBoundsRect(b);
            // Called for the row offset it sets; the size is not used.
            GetExpandedSize(b);
            ok = BitmapFromPixels(stored.get(), &b->bits, LocalBounds(b), b->bounds, ModeBits(b->effectiveMode),
                                  b->rowOffset);
        } else {
            RebuildBitmap(b);
            ok = HasDeviceBitmap(b);
        }
    }
    // Must follow the decoding, which reads the state to recognise HyperCard data.
    b->state = kBufferLive;
    if (out) *out = b->bits;
    return ok;
}

// Gives nothing back by itself: the bitmap stays until a purge or another call drops it. The count
// does not go below 0.
void Unlock(PixelBuffer* b) {
    if (b->lockCount > 0) --b->lockCount;
}

void SetMode(PixelBuffer* b, int mode) {
    if (mode == b->mode || EffectiveColorMode(int16_t(mode)) == b->mode) {
        b->mode = uint8_t(mode);
        return;
    }
    // Packing records the old depth in dataMode. With effectiveMode changed, the lock below
    // decodes from the one to the other, and Unlock takes back the count it added.
    Compress(b);
    // The picture comes back at the new depth.
    DeleteDeviceBitmap(b);
    b->effectiveMode = uint8_t(EffectiveColorMode(int16_t(mode)));
    b->mode = uint8_t(mode);
    if (b->pixels != nullptr) {
        LockPixels(b, nullptr);
        Unlock(b);
    } else {
        b->state = kBufferLive;
        RebuildBitmap(b);
    }
}

bool SetPort(PixelBuffer* b) {
    if (g.openLevels >= kMaxPortLevels) return false;
    const int level = g.openLevels;
    LockPixels(b, nullptr);
    // A reference to the cache slot, so that a port made below stays there for the next use of
    // this level.
    GraphicsPort*& cached = b->effectiveMode == 0 ? g.monoPorts[level] : g.colorPorts[level];
    GraphicsPort* previous = CurrentPort();
    if (cached == nullptr) cached = NewMemoryPort();
    if (cached == nullptr) {
        Unlock(b);
        return false;
    }
    ++g.openLevels;
    g.levels[level].previous = previous;
    g.levels[level].buffer = b;
    // The calls below that attach the bitmap and set the rectangle name no port, so the cached one
    // has to be current first.
    SelectPort(cached);
    // Saved before the buffer's bitmap goes in, so that ResetPort can put the port's own bits
    // back.
    g.levels[level].portBits = cached->bits;
    // The buffer's bitmap goes into the port's DC; local coordinates are the owner's.
    AttachDescriptorToPort(&b->bits);
    SetPortRect(b->bounds);
    // The clip region starts at 0, 0, while the port rectangle uses the owner's coordinates.
    win::SetRectRgn(cached->clipRegion, 0, 0, RectWidth(b->bounds), RectHeight(b->bounds));
    // A cached port may still carry the drawing state of its last use.
    ResetPortDrawingState(cached);
    return true;
}

void ResetPort() {
    if (g.openLevels == 0) return;
    const int level = --g.openLevels;
    PortLevel& l = g.levels[level];
    PixelBuffer* b = l.buffer;
    // Takes the current port to be the one of the level being closed; code that selected another
    // must select back first.
    GraphicsPort* port = CurrentPort();
    if (port != nullptr && b != nullptr) {
        // The bitmap has to leave the DC before it can be selected into another, and the buffer
        // forgets the DC because that belongs to the port.
        DeselectDescriptorBitmap(&port->bits);
        b->bits.previousBitmap = 0;
        b->bits.dc = 0;
        port->bits = l.portBits;
    }
    SelectPort(l.previous);
    bool stillOpen = false;
    for (int i = 0; i < g.openLevels; ++i) stillOpen |= g.levels[i].buffer == b;
    if (b != nullptr && !stillOpen) Unlock(b);
    l = PortLevel{};
}

void ResetAllPorts() {
    while (g.openLevels > 0) ResetPort();
}

void Copy(PixelBuffer* b, const PortRect& source, const PortRect& destination, int16_t mode) {
    // Returns before the lock, which would otherwise make a white bitmap for a buffer with nothing
    // stored.
    if ((mode == 0 || mode == 1 || mode == 3) && b->state != kBufferLive &&
        (b->pixels == nullptr || EmptyPortRect(b->rect)))
        return;
    BitmapDescriptor d;
    if (!LockPixels(b, &d)) {
        Unlock(b);
        return;
    }
    PortRect from;
    // Rows for printing that are all blank are not sent at all.
    if ((b->target != kTargetPrinting || HasPixelsToDraw(b)) && SectPortRect(source, b->rect, &from)) {
        PortRect to = destination;
        // At equal size the destination is cut as the source was: source 0 to 100 limited to 20 to
        // 80 turns destination 200 to 300 into 220 to 280. When scaling, the full source is kept,
        // since cutting it alone would change the scale.
        if (RectWidth(source) == RectWidth(destination) && RectHeight(source) == RectHeight(destination))
            OffsetPortRect(&to, int16_t(from.left - source.left), int16_t(from.top - source.top)),
                to.right = int16_t(to.left + RectWidth(from)), to.bottom = int16_t(to.top + RectHeight(from));
        else
            from = source;
        if (b->target == kTargetPrinting) {
            CopyBitsToPort(&d, nullptr, from, to, mode);
        } else {
            // `from` is in the owner's coordinates, so the descriptor must carry bounds in the
            // same ones.
            b->bits.bounds = b->bounds;
            CopyBitsToPort(&b->bits, nullptr, from, to, mode);
        }
    }
    Unlock(b);
}

void CopyTransparent(PixelBuffer* b, const PortRect& rect, ColorValue color) {
    const ColorValue fore = GetPortForeColor(), back = GetPortBackColor();
    SetPortColors(kPaletteWhite, kPaletteBlack);
    Copy(b, rect, rect, kModeBic);
    // For white, in its palette or its RGB form, the first pass is the whole drawing; other
    // colours need the second.
    if (color != kPaletteWhite && color != kRgbWhite) {
        SetPortColors(kPaletteWhite, color);
        Copy(b, rect, rect, kModeOr);
    }
    SetPortForeColor(fore);
    SetPortBackColor(back);
}

void CopyThroughPattern(PixelBuffer* b, const PortRect& rect, const Pattern& pattern) {
    Pattern before;
    GetPortPenPattern(&before);
    SetPortPenPattern(pattern);
    Copy(b, rect, rect, kModeThroughPenPattern);
    SetPortPenPattern(before);
}

ColorValue GetPixelColorAt(PixelBuffer* b, PortPoint point) {
    // White is also the answer when the port cannot be opened, for instance with all levels in
    // use.
    if (!SetPort(b)) return kPaletteWhite;
    const ColorValue color = GetPixelColor(point);
    ResetPort();
    return color;
}

PixelBuffer* FindBufferOfPort(const GraphicsPort* port) {
    if (port == nullptr) return nullptr;
    // Only open levels count; a cached port above them belongs to no buffer.
    for (int level = 0; level < g.openLevels; ++level)
        if (g.monoPorts[level] == port || g.colorPorts[level] == port) return g.levels[level].buffer;
    return nullptr;
}

void BeginPrint(PixelBuffer* b) {
    b->target = kTargetPrinting;
    if (b->state == kBufferLive && HasDeviceBitmap(b)) {
        Handle captured = CapturePixels(b, nullptr, b->pixels);
        // The target is already set and the state still live, so the next lock tries the
        // conversion again.
        if (captured == nullptr) return;
        b->pixels = captured;
        b->state = kBufferExpanded;
    }
}

// The pixels stay expanded; the next ordinary lock makes a bitmap of them.
void EndPrint(PixelBuffer* b) {
    b->target = kTargetNormal;
    if (b->printHeader) FreePixelMapHeader(b->printHeader);
    b->printHeader = nullptr;
    // Negative row bytes mark a descriptor whose base is a pixel-map header, and that header has
    // just been freed.
    if (b->bits.rowBytes < 0) b->bits.rowBytes = 0;
}

void SetForScreen(PixelBuffer* b, bool flag) { b->target = flag ? kTargetScreen : kTargetNormal; }
// Changes the target only: no pixels are captured and no header is freed, unlike BeginPrint and
// EndPrint. A false flag gives the normal target whatever was set before.
void SetForPrinter(PixelBuffer* b, bool flag) { b->target = flag ? kTargetPrinting : kTargetNormal; }

bool HasPixelsToDraw(const PixelBuffer* b) {
    if (b->state != kBufferExpanded) return true;
    if (b->pixels == nullptr) return false;
    const uint32_t size = GetHandleSize(b->pixels);
    const uint64_t rowsEnd = uint64_t(b->rowOffset) + uint64_t(std::max(0, int(RectHeight(b->bounds)))) *
                                                          uint64_t(std::max(0, int(ExpandedRowBytes(b))));
    // A handle too short for its rows counts as blank, which also keeps the scan within the
    // handle.
    if (rowsEnd > size) return false;
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(b->pixels));
    return std::any_of(p + b->rowOffset, p + rowsEnd, [](uint8_t v) { return v != 0; });
}

bool DuplicatePixelBuffer(const PixelBuffer* source, PixelBuffer* target) {
    // Copying onto itself would first delete the very pixels to be copied.
    if (source == target) return true;
    DeleteDeviceBitmap(target);
    DiscardPixels(target);
    if (target->printHeader) FreePixelMapHeader(target->printHeader);
    target->printHeader = nullptr;
    // Field by field, because the target keeps its own owner.
    target->rect = source->rect;
    target->bounds = source->bounds;
    target->storedRect = source->storedRect;
    target->state = source->state;
    target->mode = source->mode;
    target->effectiveMode = source->effectiveMode;
    target->dataMode = source->dataMode;
    target->target = source->target;
    target->rowOffset = source->rowOffset;
    target->lockCount = 0;
    target->mustRebuild = false;
    // Cleared so that both buffers never refer to one device bitmap, which each would release.
    target->bits = BitmapDescriptor{};
    target->bits.bounds = source->bits.bounds;
    bool ok = true;
    if (source->pixels != nullptr) {
        target->pixels = DuplicateHandle(source->pixels);
        ok = target->pixels != nullptr;
    }
    if (ok && HasDeviceBitmap(source)) ok = DuplicateBitmap(&source->bits, &target->bits);
    if (!ok) {
        DeleteDeviceBitmap(target);
        DiscardPixels(target);
        // The rectangle and modes copied from the source remain; only the picture is gone.
        target->state = kBufferLive;
        target->storedRect = PortRect{0, 0, 0, 0};
    }
    return ok;
}

Handle TakePixels(PixelBuffer* b) {
    if (!LockPixels(b, nullptr)) {
        Unlock(b);
        return nullptr;
    }
    Handle pixels = CapturePixels(b, nullptr, b->pixels);
    // The handle now belongs to the caller, so the buffer must forget it.
    b->pixels = nullptr;
    if (pixels != nullptr && GetHandleSize(pixels) >= 10) {
        uint8_t* p = static_cast<uint8_t*>(HandleData(pixels));
        Put16(p, uint16_t(b->rect.top));
        Put16(p + 2, uint16_t(b->rect.left));
        Put16(p + 4, uint16_t(b->rect.bottom));
        Put16(p + 6, uint16_t(b->rect.right));
        Put16(p + 8, uint16_t(b->rowOffset));
    }
    Unlock(b);
    return pixels;
}

bool IsShownReduced(const PixelBuffer* b) { return b->mode == 1 && b->effectiveMode == 3 && b->pixels == nullptr; }

// Leaves both buffers packed, unless they hold HyperCard data. Two buffers with nothing stored are
// equal, and one with and one without pixels are not.
bool Compare(PixelBuffer* a, PixelBuffer* b) {
    Compress(a);
    Compress(b);
    if (a->pixels == nullptr || b->pixels == nullptr) return a->pixels == b->pixels;
    const uint32_t n = GetHandleSize(a->pixels);
    return n == GetHandleSize(b->pixels) && EqualPortRects(a->storedRect, b->storedRect) &&
           std::memcmp(HandleData(a->pixels), HandleData(b->pixels), n) == 0;
}

uint32_t GetRecordSize(PixelBuffer* b) {
    Compress(b);
    if (b->state == kBufferHyperCard) {
        // Compress passes over HyperCard data, so the lock decodes it first and the second call
        // packs the result. Records are thus written as packed rows, with flags 0.
        LockPixels(b, nullptr);
        Unlock(b);
        Compress(b);
    }
    return (b->pixels ? GetHandleSize(b->pixels) : 0) + kPixelRecordHeaderSize;
}

uint32_t WriteRecord(PixelBuffer* b, Handle record, uint32_t offset) {
    const uint32_t size = GetRecordSize(b);
    const uint32_t n = size - kPixelRecordHeaderSize;
    // Rounds up to a multiple of 4: 13 bytes of data take 16, while the length written stays 13.
    const uint32_t padded = (n + 3) & ~3u;
    const uint32_t end = offset + kPixelRecordHeaderSize + padded;
    if (GetHandleSize(record) < end && !ResizeHandle(record, end)) return 0;
    // Taken after the resize, which may move the block.
    uint8_t* p = static_cast<uint8_t*>(HandleData(record)) + offset;
    std::memset(p, 0, kPixelRecordHeaderSize + padded);
    Put32(p, n);
    // The packed bytes are in the effective mode, the one they were captured at.
    Put16(p + kRecordModeAt, b->dataMode);
    Put16(p + kRecordFlagsAt, 0);
    const PortRect& r = b->storedRect;
    Put16(p + kRecordRectAt, uint16_t(r.top));
    Put16(p + kRecordRectAt + 2, uint16_t(r.left));
    Put16(p + kRecordRectAt + 4, uint16_t(r.bottom));
    Put16(p + kRecordRectAt + 6, uint16_t(r.right));
    if (n) std::memcpy(p + kPixelRecordHeaderSize, HandleData(b->pixels), n);
    return end;
}

uint32_t ReadRecord(PixelBuffer* b, Handle record, uint32_t offset) {
    const uint32_t size = GetHandleSize(record);
    // Added in 64 bits, so a large offset or length cannot wrap round and pass the test.
    if (uint64_t(offset) + kPixelRecordHeaderSize > size) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(record)) + offset;
    const uint32_t n = Get32(p);
    const int16_t mode = int16_t(Get16(p + kRecordModeAt));
    const uint16_t flags = Get16(p + kRecordFlagsAt);
    if (uint64_t(offset) + kPixelRecordHeaderSize + n > size || mode < 0 || mode > 3) return 0;
    const PortRect r{int16_t(Get16(p + kRecordRectAt)), int16_t(Get16(p + kRecordRectAt + 2)),
                     int16_t(Get16(p + kRecordRectAt + 4)), int16_t(Get16(p + kRecordRectAt + 6))};
    // The checks above come first, so a record refused there leaves the buffer untouched.
    DeleteDeviceBitmap(b);
    b->state = (flags & kPixelRecordHyperCard) ? kBufferHyperCard : kBufferPacked;
    b->mode = b->dataMode = uint8_t(mode);
    b->effectiveMode = uint8_t(EffectiveColorMode(mode));
    // The record holds only the trimmed rectangle, which therefore becomes the buffer's rectangle
    // as well.
    b->rect = b->storedRect = r;
    CalcBoundsRect(b);
    if (n == 0 || EmptyPortRect(r)) {
        DiscardPixels(b);
    } else {
        if (b->pixels == nullptr) b->pixels = AllocHandle(n);
        else if (!ResizeHandle(b->pixels, n)) DiscardPixels(b), b->pixels = AllocHandle(n);
        if (b->pixels == nullptr) return 0;
        std::memcpy(HandleData(b->pixels), p + kPixelRecordHeaderSize, n);
    }
    return offset + kPixelRecordHeaderSize + ((n + 3) & ~3u);
}

bool UnpackPictureInto(const uint8_t* data, uint32_t size, uint8_t* rows, int32_t rowBytes, const PortRect& bounds,
                       const PortRect& stored, int combine, int storedMode, int destinationMode, bool hyperCard) {
    if (data == nullptr || rows == nullptr || storedMode < 0 || storedMode > 3 || destinationMode < 0 ||
        destinationMode > 3)
        return false;
    const int sourceBits = ModeBits(storedMode), a = BoundsAlignment(storedMode);
    auto floorTo = [a](int v) { return v >= 0 ? v / a * a : -((-v + a - 1) / a * a); };
    // Rounds like CalcBoundsRect but without its extra unit: a one-bit picture stored from 10 to
    // 40 has rows from 0 to 64, which is 8 packed bytes.
    const int left = floorTo(stored.left), right = -floorTo(-stored.right);
    const int32_t packedBytes = (right - left) * sourceBits / 8;
    const int32_t storedRows = RectHeight(stored);
    // An empty picture is a success with nothing to write.
    if (packedBytes <= 0 || storedRows <= 0) return true;
    if (hyperCard) {
        // HyperCard bitmaps are one bit deep and land only in one-bit rows.
        if (storedMode != 0 || destinationMode != 0) return false;
        // Only the overlap of the stored picture and the target rows is decoded.
        const int x0 = std::max(left, int(bounds.left)), x1 = std::min(right, int(bounds.right));
        const int y0 = std::max(int(stored.top), int(bounds.top)), y1 = std::min(int(stored.bottom), int(bounds.bottom));
        if (x0 >= x1 || y0 >= y1) return true;
        const int32_t byteAt = (x0 - bounds.left) / 8;
        uint8_t* first = rows + int64_t(y0 - bounds.top) * rowBytes + byteAt;
        // Bytes from the first one written to the end of the rows, given to the decoder as its
        // limit.
        const uint32_t room = uint32_t(int64_t(RectHeight(bounds) - (y0 - bounds.top)) * rowBytes - byteAt);
        // Rows to skip, 32-pixel units to skip, and the width wanted. A picture starting at 0 over
        // bounds starting at 64 skips 2 units and writes from byte 0 of the row.
        const HyperCardClip clip{int16_t(std::max(0, int(bounds.top) - int(stored.top))), int16_t((x0 - left) / 32),
                                 int16_t(x1 - x0)};
        return DecodeHyperCardBitmap(data, size, int16_t(packedBytes), first, int16_t(rowBytes), room,
                                     int16_t(y1 - stored.top), clip) >= 0;
    }
    // Destination mode in bits 0 and 1, stored mode in bits 2 and 3, combine above them. Stored
    // mode 1 into mode 3 gives 7, and the low four bits alone choose the depth table.
    const int conversion = destinationMode + 4 * storedMode + 16 * combine;
    const PixelRowTarget target{rows, rowBytes, bounds.top, bounds.left, RectHeight(bounds), ModeBits(destinationMode)};
    return UnpackPixelRows(data, size, packedBytes, storedRows, sourceBits, stored.top, left, target, conversion,
                           DepthTable(conversion & 15));
}

bool UnpackPicture(Handle data, const BitmapDescriptor* destination, const PortRect& stored, int combine,
                   int storedMode, int destinationMode, bool hyperCard) {
    if (data == nullptr || destination == nullptr) return false;
    uint8_t* rows;
    int32_t rowBytes;
    PortRect bounds;
    if (destination->rowBytes < 0) {
        PixelMapView map;
        if (!ReadPixelMapHeader(SlotAs<Handle>(destination->base), &map)) return false;
        // The header view offers its rows for reading only, but here they are the target.
        rows = const_cast<uint8_t*>(map.rows);
        rowBytes = map.rowBytes;
        bounds = map.bounds;
    } else {
        rows = static_cast<uint8_t*>(SlotHandle(destination->base));
        rowBytes = destination->rowBytes;
        bounds = destination->bounds;
    }
    HandleLock lock(data);
    return UnpackPictureInto(lock.data(), GetHandleSize(data), rows, rowBytes, bounds, stored, combine, storedMode,
                             destinationMode, hyperCard);
}

int PurgeNextPixelBuffer() {
    PreparePurgePass();
    const size_t n = g.buffers.size();
    if (n == 0 || g.purging) return 0;
    g.purging = true;
    // Starting after the last packed buffer spreads the work: with four buffers and position 2,
    // the order is 3, 0, 1, 2.
    size_t start = g.purgePosition + 1;
    if (start >= n) start = 0;
    int answer = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t at = (start + i) % n;
        if (TryCompress(g.buffers[at])) {
            g.purgePosition = at;
            answer = -1;
            break;
        }
    }
    g.purging = false;
    return answer;
}

int ReleaseCachedPorts() {
    bool freed = false;
    // Ports below openLevels are in use by open buffers and must stay.
    for (int level = g.openLevels; level < kMaxPortLevels; ++level)
        for (GraphicsPort** port : {&g.monoPorts[level], &g.colorPorts[level]})
            if (*port != nullptr) {
                // A port must not stay current once it is disposed of.
                if (CurrentPort() == *port) SelectPort(nullptr);
                DisposePort(*port);
                *port = nullptr;
                freed = true;
            }
    return freed ? -1 : PurgeNextPixelBuffer();
}

namespace {

// Turns the -1 or 0 of the purge into the releaser's own answer.
uint32_t PurgeReleaser(uint32_t) { return PurgeNextPixelBuffer() == -1 ? kReleasedAll : 0; }
uint32_t CachedPortReleaser(uint32_t) { return ReleaseCachedPorts() == -1 ? kReleasedAll : 0; }

}  // namespace

void StartPixelBuffers() {
    RegisterMemoryReleaser(&PurgeReleaser, 1);
    RegisterMemoryReleaser(&CachedPortReleaser, 2);
}

void StopPixelBuffers() {
    // Open levels are closed first, so that no buffer's bitmap is still in a cached port when all
    // of them are disposed of below. The buffers themselves are not freed here.
    ResetAllPorts();
    UnregisterMemoryReleaser(&PurgeReleaser, 1);
    UnregisterMemoryReleaser(&CachedPortReleaser, 2);
    for (int level = 0; level < kMaxPortLevels; ++level)
        for (GraphicsPort** port : {&g.monoPorts[level], &g.colorPorts[level]})
            if (*port != nullptr) {
                if (CurrentPort() == *port) SelectPort(nullptr);
                DisposePort(*port);
                *port = nullptr;
            }
}
