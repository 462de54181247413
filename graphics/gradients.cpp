// Linear and radial fill effects over the standard palette.
#include "graphics/gradients.h"

#include <cstdlib>
#include <utility>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/fixed_point.h"
#include "graphics/shapes.h"

int16_t FillEffectNumber = 0;

namespace {

using GradientFill = void (*)(const PortRect&, const PortRect*, ColorValue, ColorValue, int16_t);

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
    ColorSteps(ColorValue first, ColorValue second, bool swap) : a(PaletteIndexOf(first)), b(PaletteIndexOf(second)) {
        if (swap) std::swap(a, b);
    }
    int count() const { return std::abs(a - b); }
    // The band's colours: back a, fore b, so that it shows b.
    void apply() const {
        SetPortBackColor(PaletteColor(a));
        SetPortForeColor(PaletteColor(b));
    }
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

void FillWithEffect(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, const Pattern& pattern) {
    if (g_fill != nullptr) {
        g_fill(rect, unused, a, b, g_flags);
        return;
    }
    SetPortBackColor(a);
    SetPortForeColor(b);
    DrawRectFill(rect, pattern);
}

void LinearGradientFill(const PortRect& rect, const PortRect*, ColorValue a, ColorValue b, int16_t flags) {
    ColorSteps colors(a, b, (flags & kGradientSwapColors) != 0);
    const bool vertical = (flags & kGradientVertical) != 0;
    const int n = colors.count();
    const int start = vertical ? rect.left : rect.top, end = vertical ? rect.right : rect.bottom;
    const Fixed step = FixedRatio(int16_t(end - start), int16_t(n));
    Fixed position = Fixed(start) << 16;
    auto band = [&](int from, int to) {
        colors.apply();
        DrawRectPaint(vertical ? PortRect{rect.top, int16_t(from), rect.bottom, int16_t(to)}
                               : PortRect{int16_t(from), rect.left, int16_t(to), rect.right});
        colors.step();
    };
    for (int i = 1; i < n; ++i) {
        band(FixedRound(position), FixedRound(position + step));
        position += step;
    }
    band(FixedRound(position), end);
}

void RadialGradientFill(const PortRect& rect, const PortRect*, ColorValue a, ColorValue b, int16_t flags) {
    ColorSteps colors(a, b, (flags & kGradientSwapColors) != 0);
    const int n = colors.count();
    const int w = RectWidth(rect), h = RectHeight(rect);
    const int cx = rect.left + w / 2, cy = rect.top + h / 2;
    const long reach = long(w / 2) * (w / 2) + long(h / 2) * (h / 2);
    int radius = 0;
    for (long sum = 0; sum < reach; sum += 2 * radius + 1) ++radius;
    const Fixed step = FixedRatio(int16_t(radius), int16_t(n));
    PushClipRect(rect);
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
