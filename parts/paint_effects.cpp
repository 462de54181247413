// The paint selection's effects.
#include "parts/paint_effects.h"

#include <vector>

#include "graphics/color_model.h"
#include "graphics/device_bitmaps.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "parts/paint_settings.h"

namespace {

// Changes a paint selection's picture and mask according to an effect number. ApplyPaintEffect
// selects the effect and passes the images to steps that work in one of two ways. Port steps make
// a buffer the current port with SetPort, choose colours, draw or Copy, and end with ResetPort.
// Pixel steps unpack the bitmap into one byte a pixel with ReadPixels, rearrange the values and
// store them with WritePixels. Steps that move pixels within an image work from a copy of it,
// since writing in place would destroy pixels still to be read.
PixelBufferObject* Duplicate(PixelBufferObject* image) {
    return reinterpret_cast<PixelBufferObject*>(
        Send<DuplicateBufferMethod>(image, kSelPixelDuplicate, static_cast<PixelBufferObject*>(nullptr)));
}

// The rectangle is taken by value, so the caller's stays as it is; dh is horizontal, dv vertical.
PortRect Offset(PortRect r, int dh, int dv) {
    OffsetPortRect(&r, int16_t(dh), int16_t(dv));
    return r;
}

// The rows of an image's whole device bitmap, one byte a pixel value,
// read and written in one go (the turns touch every pixel).
struct ImagePixels {
    // Row after row without padding: pixel (x, y) is at y * width + x. The size is that of the
    // image's bounds, so port coordinates need the bounds' left and top subtracted first.
    std::vector<uint8_t> values;
    int32_t width = 0, height = 0;
    int bits = 0;
};

bool ReadPixels(PixelBufferObject* image, ImagePixels* out) {
    BitmapDescriptor d{};
    if (!LockPixels(&image->buffer, &d)) return false;
    out->bits = BitsPerPixelOfMode(image->buffer.effectiveMode);
    const PortRect whole{0, 0, int16_t(RectHeight(image->buffer.bounds)), int16_t(RectWidth(image->buffer.bounds))};
    bool ok = d.bitmap != 0 && (out->bits == 1 || out->bits == 4 || out->bits == 8);
    Handle rows = ok ? AllocHandle(0) : nullptr;
    // A failure is carried in ok instead of returning, so that the handle and the lock are given
    // back below.
    ok = ok && rows != nullptr && ReadDescriptorPixels(&d, rows, out->bits, whole, 0) != 0;
    if (ok) {
        out->width = RectWidth(whole);
        out->height = RectHeight(whole);
        const int32_t rowBytes = MemoryRowBytes(out->width, out->bits);
        out->values.assign(size_t(out->width) * size_t(out->height), 0);
        const auto* bytes = static_cast<const uint8_t*>(HandleData(rows));
        for (int32_t y = 0; y < out->height; ++y) {
            const uint8_t* row = bytes + int64_t(y) * rowBytes;
            for (int32_t x = 0; x < out->width; ++x) {
                uint8_t v = 0;
                switch (out->bits) {
                // The leftmost pixel is the highest bit: x = 10 is byte 1, bit 5.
                case 1: v = uint8_t((row[x / 8] >> (7 - x % 8)) & 1); break;
                case 4: v = uint8_t((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F); break;
                default: v = row[x]; break;
                }
                out->values[size_t(y) * size_t(out->width) + size_t(x)] = v;
            }
        }
    }
    FreeHandle(rows);
    Unlock(&image->buffer);
    return ok;
}

// The size and depth come from `in`, not from the bitmap. Callers therefore fill it with
// ReadPixels on the same image after its last SetRectangle.
bool WritePixels(PixelBufferObject* image, const ImagePixels& in) {
    BitmapDescriptor d{};
    if (!LockPixels(&image->buffer, &d)) return false;
    const int32_t rowBytes = MemoryRowBytes(in.width, in.bits);
    // Starts at zero because the packed depths or their pixels into shared bytes.
    std::vector<uint8_t> bytes(size_t(rowBytes) * size_t(in.height), 0);
    for (int32_t y = 0; y < in.height; ++y) {
        uint8_t* row = bytes.data() + int64_t(y) * rowBytes;
        for (int32_t x = 0; x < in.width; ++x) {
            const uint8_t v = in.values[size_t(y) * size_t(in.width) + size_t(x)];
            switch (in.bits) {
            // The & 1 keeps a larger value from spilling into neighbouring pixels.
            case 1: row[x / 8] = uint8_t(row[x / 8] | (v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] = uint8_t(row[x / 2] | (v & 0x0F) << (x % 2 == 0 ? 4 : 0)); break;
            default: row[x] = v; break;
            }
        }
    }
    const PortRect whole{0, 0, int16_t(in.height), int16_t(in.width)};
    const bool ok = d.bitmap != 0 && WriteBitmapPixels(bytes.data(), 0, DescriptorBitmap(&d), whole, in.bits);
    Unlock(&image->buffer);
    return ok;
}

void FillPicture(PixelBufferObject* picture) {
    if (picture == nullptr || !SetPort(&picture->buffer)) return;
    // The colours and the pattern are the paint settings at the time of the call; the background
    // goes first.
    SetPortColors(PaintBackColor(), PaintForeColor());
    DrawRectFill(picture->buffer.rect, StackPattern(nullptr, PaintPatternNumber()));
    ResetPort();
}

// Painting the whole rectangle sets the mask everywhere, so the full picture counts as inside.
void MakeOpaque(PixelBufferObject* mask) {
    if (mask == nullptr || !SetPort(&mask->buffer)) return;
    SetPortNormalColors();
    DrawRectPaint(mask->buffer.rect);
    ResetPort();
}

void InvertPicture(PixelBufferObject* picture) {
    if (picture == nullptr || !SetPort(&picture->buffer)) return;
    SetPortNormalColors();
    DrawRectInvert(picture->buffer.rect);
    ResetPort();
}

// Each pixel with a set 4-neighbour that is not set itself; by or-ing
// shifted copies, so the picture's edges behave as the copies make them.
void Contour(PixelBufferObject* picture) {
    // Or-ing and clearing shifted copies works on set and clear pixels, so pictures in other
    // colour modes are left alone.
    if (picture == nullptr || EffectiveColorMode(int16_t(picture->buffer.mode)) != 0) return;
    const PortRect r = picture->buffer.rect;
    // One row and one column larger, because the outline is built one row lower than the picture
    // and its last row is read back from there.
    const PortRect grown{r.top, r.left, int16_t(r.bottom + 1), int16_t(r.right + 1)};
    PixelBufferObject* a = NewPixelImage();
    if (a == nullptr) return;
    SetRectangle(&a->buffer, &grown, 0);
    if (SetPort(&a->buffer)) {
        SetPortNormalColors();
        Copy(&picture->buffer, r, r, 0);
        // A single set pixel at h 5, v 5 now gives (5, 5) and (6, 6).
        Copy(&picture->buffer, r, Offset(r, 1, 1), 1);
        ResetPort();
        // The copy is taken after the first two shapes are in, so one further shifted copy doubles
        // them.
        if (PixelBufferObject* copy = Duplicate(a)) {
            if (SetPort(&a->buffer)) {
                SetPortNormalColors();
                // Moved left one and down one, the two pixels add (4, 6) and (5, 7). The four now
                // surround (5, 6).
                Copy(&copy->buffer, grown, Offset(grown, -1, 1), 1);
                // Takes out the picture itself, shifted to the centre at (5, 6), so that set
                // pixels don't become part of their own outline.
                Copy(&picture->buffer, r, Offset(r, 0, 1), 3);
                ResetPort();
            }
            Release(copy);
        }
        if (SetPort(&picture->buffer)) {
            SetPortNormalColors();
            // Reading one row lower undoes the shift: the example ends as (5, 4), (4, 5), (6, 5)
            // and (5, 6), the four neighbours of the original pixel.
            Copy(&a->buffer, Offset(r, 0, 1), r, 0);
            ResetPort();
        }
    }
    Release(a);
}

// Every pixel that is not white becomes the fore colour.
PixelBufferObject* Colorized(PixelBufferObject* picture) {
    // The picture is used without a null test, which the caller makes. The result is a new image
    // that the caller then owns.
    const PortRect r = picture->buffer.rect;
    PixelBufferObject* shape = NewPixelImage();
    PixelBufferObject* result = NewPixelImage();
    // One of the two may exist when the other failed, so both are released.
    if (shape == nullptr || result == nullptr) {
        Release(shape);
        Release(result);
        return nullptr;
    }
    // The shape has mode 0 and reduces the picture to set and clear pixels; the result keeps the
    // picture's own mode so it can replace it.
    SetRectangle(&shape->buffer, &r, 0);
    SetRectangle(&result->buffer, &r, picture->buffer.mode);
    if (SetPort(&shape->buffer)) {
        SetPortColors(kPaletteWhite, kPaletteBlack);
        Copy(&picture->buffer, r, r, 0);
        ResetPort();
    }
    if (SetPort(&result->buffer)) {
        // Copying the one-bit shape under these port colours paints its set pixels in the fore
        // colour and its clear ones white.
        SetPortColors(kPaletteWhite, PaintForeColor());
        Copy(&shape->buffer, r, r, 0);
        ResetPort();
    }
    Release(shape);
    return result;
}

void MaskFromPicture(PixelBufferObject* mask, PixelBufferObject* picture) {
    if (mask == nullptr || picture == nullptr) return;
    PixelBufferObject* copy = Duplicate(picture);
    if (copy == nullptr) return;
    if (SetPort(&mask->buffer)) {
        SetPortNormalColors();
        DrawRectErase(mask->buffer.rect);
        // The picture's rectangle is mapped onto the mask's, so the two may lie at different
        // coordinates. If no duplicate could be made, the mask has not been touched.
        Copy(&copy->buffer, copy->buffer.rect, mask->buffer.rect, 0);
        ResetPort();
    }
    Release(copy);
}

}  // namespace

PixelBufferObject* PatternInsideMask(PixelBufferObject* mask, const uint8_t* pattern) {
    if (mask == nullptr || pattern == nullptr) return nullptr;
    ImagePixels shape;
    if (!ReadPixels(mask, &shape)) return nullptr;
    PixelBufferObject* out = NewPixelImage();
    if (out == nullptr) return nullptr;
    const PortRect r = mask->buffer.rect;
    SetRectangle(&out->buffer, &r, 0);
    ImagePixels stripes;
    // Read to obtain the new image's size and depth for WritePixels, which needs both. When that
    // fails the image is returned without the pattern.
    if (!ReadPixels(out, &stripes)) return out;
    const PortRect& from = mask->buffer.bounds;
    const PortRect& to = out->buffer.bounds;
    for (int v = r.top; v < r.bottom; ++v) {
        for (int h = r.left; h < r.right; ++h) {
            // The loop runs in port coordinates, and the two bitmaps may start at different
            // places, so each gets its own offset.
            const int sx = h - from.left, sy = v - from.top, tx = h - to.left, ty = v - to.top;
            if (sx < 0 || sy < 0 || sx >= shape.width || sy >= shape.height) continue;
            if (tx < 0 || ty < 0 || tx >= stripes.width || ty >= stripes.height) continue;
            // The pattern is eight bytes, one a row, and is indexed by the coordinates themselves,
            // so separate pieces line up. At v 10, h 3 it is row 2, bit 4; the & 7 also works for
            // negative coordinates, -1 giving 7.
            const bool set = shape.values[size_t(sy) * size_t(shape.width) + size_t(sx)] != 0 &&
                             ((pattern[v & 7] >> (7 - (h & 7))) & 1) != 0;
            stripes.values[size_t(ty) * size_t(stripes.width) + size_t(tx)] = set ? 1 : 0;
        }
    }
    WritePixels(out, stripes);
    return out;
}

PortRect TurnedRect(const PortRect& rect) {
    const int16_t w = int16_t(rect.right - rect.left), h = int16_t(rect.bottom - rect.top);
    // The width goes into bottom and the height into right: 40 wide and 20 high becomes 20 wide
    // and 40 high, then centred on the original.
    PortRect turned{0, 0, w, h};
    CenterRectIn(&turned, rect);
    return turned;
}

void FlipImage(PixelBufferObject* image, bool horizontal) {
    if (image == nullptr) return;
    PixelBufferObject* d = Duplicate(image);
    if (d == nullptr) return;
    const PortRect r = image->buffer.rect;
    if (SetPort(&image->buffer)) {
        SetPortNormalColors();
        if (horizontal) {
            // One column at a time from the duplicate. With left 10 and right 15, column 10 goes
            // to 14 and column 11 to 13; without the duplicate the second half would read columns
            // already replaced.
            for (int16_t i = 0; i < r.right - r.left; ++i) {
                const PortRect from{r.top, int16_t(r.left + i), r.bottom, int16_t(r.left + i + 1)};
                const PortRect to{r.top, int16_t(r.right - 1 - i), r.bottom, int16_t(r.right - i)};
                Copy(&d->buffer, from, to, 0);
            }
        } else {
            // The same with rows: with top 0 and bottom 4, row 0 goes to row 3.
            for (int16_t i = 0; i < r.bottom - r.top; ++i) {
                const PortRect from{int16_t(r.top + i), r.left, int16_t(r.top + i + 1), r.right};
                const PortRect to{int16_t(r.bottom - 1 - i), r.left, int16_t(r.bottom - i), r.right};
                Copy(&d->buffer, from, to, 0);
            }
        }
        ResetPort();
    }
    Release(d);
}

void TurnImage(PixelBufferObject* image, const PortRect& turned, bool clockwise) {
    if (image == nullptr) return;
    const PortRect r = image->buffer.rect;
    ImagePixels before;
    // The pixels, the rectangle and the old bounds are all taken before SetRectangle, which
    // changes the buffer they come from.
    if (!ReadPixels(image, &before)) return;
    const PortRect oldBounds = image->buffer.bounds;
    // The mode has to stay, because pixel values are carried over as plain numbers and would mean
    // other colours at another depth.
    SetRectangle(&image->buffer, &turned, kKeepMode);
    ImagePixels after;
    if (!ReadPixels(image, &after)) return;
    const PortRect newBounds = image->buffer.bounds;
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int i = 0; i < h; ++i) {         // source row i
        for (int j = 0; j < w; ++j) {     // its pixel j, left to right
            const int sx = r.left + j - oldBounds.left, sy = r.top + i - oldBounds.top;
            // Clockwise, row i becomes column (right - 1 - i) read top to
            // bottom; counter-clockwise column (left + i) read bottom to top.
            const int dx = clockwise ? turned.right - 1 - i : turned.left + i;
            // For 3 wide by 2 high turned into left 0, top 0, right 2, bottom 3, the top left
            // pixel goes clockwise to column 1, row 0 (top right), and counter-clockwise to column
            // 0, row 2 (bottom left).
            const int dy = clockwise ? turned.top + j : turned.bottom - 1 - j;
            const int tx = dx - newBounds.left, ty = dy - newBounds.top;
            if (sx < 0 || sy < 0 || sx >= before.width || sy >= before.height) continue;
            // Pixels that fall outside either bitmap are skipped, and the target keeps what
            // ReadPixels found there.
            if (tx < 0 || ty < 0 || tx >= after.width || ty >= after.height) continue;
            after.values[size_t(ty) * size_t(after.width) + size_t(tx)] =
                before.values[size_t(sy) * size_t(before.width) + size_t(sx)];
        }
    }
    WritePixels(image, after);
}

bool ApplyPaintEffect(SelectionBuffer* buffer, int16_t effect) {
    if (buffer == nullptr) return false;
    PixelBufferObject* picture = buffer->picture;
    PixelBufferObject* mask = buffer->mask;
    switch (effect) {
    case kEffectFill:
        FillPicture(picture);
        // The fill covers the whole rectangle, so the mask is opened to match.
        MakeOpaque(mask);
        return false;
    case kEffectInvert: InvertPicture(picture); return false;
    case kEffectFlipHorizontal:
    case kEffectFlipVertical:
        FlipImage(picture, effect == kEffectFlipHorizontal);
        // The mask is flipped along with the picture, otherwise the selection's shape would no
        // longer fit its contents.
        FlipImage(mask, effect == kEffectFlipHorizontal);
        return false;
    case kEffectRotate180:
        // Half a turn equals the two flips in a row. The dimensions stay the same, so the buffer's
        // rectangle needs no change.
        ApplyPaintEffect(buffer, kEffectFlipHorizontal);
        ApplyPaintEffect(buffer, kEffectFlipVertical);
        return false;
    case kEffectContour: Contour(picture); return false;
    case kEffectRotateLeft:
    case kEffectRotateRight: {
        const PortRect turned = TurnedRect(buffer->rect);
        // Each image turns about its own centre into the turned rectangle
        // of its own; the buffer is then shown at the turned one.
        if (picture != nullptr) TurnImage(picture, TurnedRect(picture->buffer.rect), effect == kEffectRotateRight);
        if (mask != nullptr) TurnImage(mask, TurnedRect(mask->buffer.rect), effect == kEffectRotateRight);
        buffer->rect = turned;
        return true;
    }
    case kEffectColorize:
    case kEffectColorizeToo: {
        if (picture == nullptr) return false;
        PixelBufferObject* result = Colorized(picture);
        if (result == nullptr) return false;
        // The old picture is released only once its replacement exists; a failed colourizing
        // leaves the buffer as it was.
        Release(picture);
        buffer->picture = result;
        return false;
    }
    case kEffectOpaque: MakeOpaque(mask); return false;
    case kEffectTransparent: MaskFromPicture(mask, picture); return false;
    // kEffectNothing ends here together with numbers out of range.
    default: return false;
    }
}
