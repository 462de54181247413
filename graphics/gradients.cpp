// Linear and radial fill effects over the standard palette.
#include "graphics/gradients.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "graphics/bit_copies.h"
#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/fixed_point.h"
#include "graphics/pixel_buffers.h"
#include "graphics/shapes.h"

int16_t FillEffectNumber = 0;

namespace {

using GradientFill = void (*)(const PortRect&, const PortRect*, ColorValue, ColorValue, PixelBuffer*, int16_t);

// One effect: its fill and the flags passed to it. Effect n sits at n - 1, so effect 3 is the
// linear fill with flags 2: left to right, colours not swapped.
struct EffectRow {
    GradientFill fill;
    int16_t flags;
};
// Effects 1 to 6.
const EffectRow kEffects[6] = {
    {&LinearGradientFill, 0}, {&LinearGradientFill, 1}, {&LinearGradientFill, 2},
    {&LinearGradientFill, 3}, {&RadialGradientFill, 0}, {&RadialGradientFill, 1},
};

GradientFill g_fill = nullptr;
int16_t g_flags = 0;

// The two entries walking towards each other, one step per band.
struct ColorSteps {
    int a, b;
    // PaletteIndexOf takes the low byte alone, so both colours must be palette entries for the
    // steps to mean anything.
    ColorSteps(ColorValue first, ColorValue second, bool swap) : a(PaletteIndexOf(first)), b(PaletteIndexOf(second)) {
        if (swap) std::swap(a, b);
    }
    int count() const { return std::abs(a - b); }
    // The band's colours: back a, fore b, so that it shows b.
    void apply() const {
        SetPortBackColor(PaletteColor(a));
        SetPortForeColor(PaletteColor(b));
    }
    // From 10 and 14 the pair goes to 11 and 13, then meets at 12 and stays there.
    void step() {
        if (a < b) {
            ++a;
            --b;
        } else if (a > b) {
            --a;
            ++b;
        }
    }
};

// A buffer's device bitmap held for one fill.
class LockedBits {
public:
    // ok() is false both for a null buffer and for a failed lock, so a caller with an optional
    // mask has to test the pointer as well.
    explicit LockedBits(PixelBuffer* buffer) : buffer_(buffer) { locked_ = buffer != nullptr && LockPixels(buffer, &bits_); }
    ~LockedBits() {
        if (buffer_ != nullptr) Unlock(buffer_);
    }
    LockedBits(const LockedBits&) = delete;
    LockedBits& operator=(const LockedBits&) = delete;
    bool ok() const { return locked_; }
    const BitmapDescriptor* bits() const { return &bits_; }

private:
    PixelBuffer* buffer_;
    BitmapDescriptor bits_{};
    bool locked_ = false;
};

// A one-bit buffer of the rectangle for the fill's own use.
class ScratchMask {
public:
    explicit ScratchMask(const PortRect& rect) : buffer_(NewPixelBuffer()) {
        if (buffer_ != nullptr) SetRectangle(buffer_, &rect, kColorModeMono);
    }
    ~ScratchMask() { FreePixelBuffer(buffer_); }
    ScratchMask(const ScratchMask&) = delete;
    ScratchMask& operator=(const ScratchMask&) = delete;
    PixelBuffer* get() const { return buffer_; }

private:
    PixelBuffer* buffer_;
};

// Draws into the buffer's port for the scope.
class DrawingInto {
public:
    explicit DrawingInto(PixelBuffer* buffer) : open_(buffer != nullptr && SetPort(buffer)) {}
    ~DrawingInto() {
        if (open_) ResetPort();
    }
    DrawingInto(const DrawingInto&) = delete;
    DrawingInto& operator=(const DrawingInto&) = delete;
    bool ok() const { return open_; }

private:
    bool open_;
};

}  // namespace

void SelectGradientFill(int16_t effect) {
    FillEffectNumber = effect;
    if (DrawingModeBitsPerPixel() > 1 && effect >= 1 && effect <= 6) {
        g_fill = kEffects[effect - 1].fill;
        g_flags = kEffects[effect - 1].flags;
    } else {
        g_fill = nullptr;
        g_flags = 0;
        FillEffectNumber = 0;
    }
}

bool IsGradientFillSet() { return g_fill != nullptr; }

void FillWithEffect(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, PixelBuffer* mask,
                    const Pattern& pattern) {
    if (g_fill != nullptr) {
        g_fill(rect, unused, a, b, mask, g_flags);
        return;
    }
    // Set before either call, because FillMaskWithPattern takes its two colours from the current
    // port. They are not put back afterwards.
    SetPortBackColor(a);
    SetPortForeColor(b);
    if (mask != nullptr)
        FillMaskWithPattern(nullptr, mask, rect, pattern);
    else
        DrawRectFill(rect, pattern);
}

// Cuts the rectangle into n bands, n being the distance between the two palette entries. For 100
// pixels and n = 8 the step is 12.5, giving edges at 0, 13, 25, 38 and so on to 88; the last band
// runs to 100. A band ends at the same rounded sum at which the next begins, so there are no gaps
// or overlaps. With n 0 or 1 the loop is skipped and one band covers everything.
void LinearGradientFill(const PortRect& rect, const PortRect*, ColorValue a, ColorValue b, PixelBuffer* mask,
                        int16_t flags) {
    const LockedBits maskBits(mask);
    if (mask != nullptr && !maskBits.ok()) return;
    ColorSteps colors(a, b, (flags & kGradientSwapColors) != 0);
    const bool vertical = (flags & kGradientVertical) != 0;
    const int n = colors.count();
    const int start = vertical ? rect.left : rect.top, end = vertical ? rect.right : rect.bottom;
    const Fixed step = FixedRatio(int16_t(end - start), int16_t(n));
    Fixed position = Fixed(start) << 16;
    auto band = [&](int from, int to) {
        const PortRect r = vertical ? PortRect{rect.top, int16_t(from), rect.bottom, int16_t(to)}
                                    : PortRect{int16_t(from), rect.left, int16_t(to), rect.right};
        if (mask != nullptr) {
            CopyMaskInColor(maskBits.bits(), r, 0, PaletteColor(colors.b));
        } else {
            colors.apply();
            DrawRectPaint(r);
        }
        colors.step();
    };
    for (int i = 1; i < n; ++i) {
        band(FixedRound(position), FixedRound(position + step));
        position += step;
    }
    band(FixedRound(position), end);
}

namespace {

// With a mask the rings grow from the centre: a copy of the mask gives up
// each disc once it is painted, so every mask pixel takes one ring's colour.
void RadialMaskFill(const PortRect& rect, int cx, int cy, Fixed step, int n, ColorSteps colors, PixelBuffer* mask) {
    const LockedBits maskBits(mask);
    ScratchMask rest(rect);
    if (!maskBits.ok() || rest.get() == nullptr) return;
    {
        // The inner scope ends the drawing into the copy, so that the rings go to the caller's
        // port.
        DrawingInto into(rest.get());
        if (!into.ok()) return;
        CopyBitsSameRect(maskBits.bits(), rect, kModeCopy);
    }
    Fixed r = step;
    // -1 equals no radius, so the first disc is not skipped. With a step of 0.25 pixel the radii
    // 0.5 to 1.25 all round to 1: one disc is drawn, but the colours step on four times.
    int previous = -1;
    for (int i = 1; i < n; ++i) {
        const int rounded = FixedRound(r);
        if (rounded != previous) {
            const PortRect disc{int16_t(cy - rounded), int16_t(cx - rounded), int16_t(cy + rounded),
                                int16_t(cx + rounded)};
            PortRect square;
            if (SectPortRect(disc, rect, &square)) {
                {
                    const LockedBits restBits(rest.get());
                    // The whole square takes the colour, corners outside the disc included.
                    // DrawOvalErase then removes just the disc from the copy, so the corners are
                    // still there for the next larger ring to recolour.
                    if (restBits.ok()) CopyMaskInColor(restBits.bits(), square, 0, PaletteColor(colors.b));
                }
                DrawingInto into(rest.get());
                if (into.ok()) DrawOvalErase(disc);
            }
            previous = rounded;
        }
        colors.step();
        r += step;
    }
}

}  // namespace

void RadialGradientFill(const PortRect& rect, const PortRect*, ColorValue a, ColorValue b, PixelBuffer* mask,
                        int16_t flags) {
    ColorSteps colors(a, b, (flags & kGradientSwapColors) != 0);
    const int n = colors.count();
    const int w = RectWidth(rect), h = RectHeight(rect);
    const int cx = rect.left + w / 2, cy = rect.top + h / 2;
    const long reach = long(w / 2) * (w / 2) + long(h / 2) * (h / 2);
    int radius = 0;
    // Integer square root: after each pass sum is (radius + 1) squared less 1, so the loop stops
    // at the root of reach, rounded down. A 60 by 80 rectangle has reach 900 + 1600 = 2500 and
    // radius 50, the distance from centre to corner.
    for (long sum = 0; sum < reach; sum += 2 * radius + 1) ++radius;
    const Fixed step = FixedRatio(int16_t(radius), int16_t(n));
    if (mask != nullptr) {
        RadialMaskFill(rect, cx, cy, step, n, colors, mask);
        return;
    }
    // Discs as large as the half diagonal stick out over the sides, so drawing is clipped to the
    // rectangle.
    PushClipRect(rect);
    // Without a mask the discs shrink: the largest comes first and each smaller one covers its
    // middle, leaving a ring.
    Fixed r = Fixed(radius) << 16;
    int previous = -1;
    for (int i = 1; i < n; ++i) {
        const int rounded = FixedRound(r);
        if (rounded != previous) {
            colors.apply();
            DrawOvalPaint(PortRect{int16_t(cy - rounded), int16_t(cx - rounded), int16_t(cy + rounded),
                                   int16_t(cx + rounded)});
            previous = rounded;
        }
        colors.step();
        r -= step;
    }
    PopClip();
}

void FillMaskWithPattern(PixelBuffer* destination, PixelBuffer* mask, const PortRect& rect, const Pattern& pattern) {
    // The colours of the caller's port, taken before a destination's port opens.
    const ColorValue fore = GetPortForeColor(), back = GetPortBackColor();
    const LockedBits maskBits(mask);
    if (!maskBits.ok()) return;
    // Optional, so that the destination's port stays open to the end of the function; declared
    // after maskBits, it closes before the mask is unlocked.
    std::optional<DrawingInto> into;
    if (destination != nullptr) {
        into.emplace(destination);
        if (!into->ok()) return;
    }
    if (EqualPatterns(pattern, StandardPattern(BlackPattern))) {
        CopyMaskInColor(maskBits.bits(), rect, 0, fore);
        return;
    }
    if (EqualPatterns(pattern, StandardPattern(WhitePattern))) {
        CopyMaskInColor(maskBits.bits(), rect, 0, back);
        return;
    }
    // The pattern's set bits inside the mask: the pattern AND the mask.
    ScratchMask combined(rect);
    if (combined.get() == nullptr) return;
    {
        DrawingInto scratch(combined.get());
        if (!scratch.ok()) return;
        DrawRectFill(rect, pattern);
        // Clears the bits where the mask is clear: pattern row 10101010 under mask row 11110000
        // leaves 10100000.
        CopyBitsSameRect(maskBits.bits(), rect, kModeNotBic);
    }
    // The order matters: the back colour goes to all mask pixels, then the fore colour over those
    // with a set pattern bit. The other way round, the back colour would cover both.
    CopyMaskInColor(maskBits.bits(), rect, 0, back);
    const LockedBits combinedBits(combined.get());
    if (combinedBits.ok()) CopyMaskInColor(combinedBits.bits(), rect, 0, fore);
}
