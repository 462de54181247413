// Measuring and drawing runs of text in device pixels.
#include "platform/gfx/text_render.h"

#include <algorithm>
#include <cstdlib>

namespace win {
namespace {

constexpr uint8_t kTab = '\t';

// C++ division cuts toward zero, but positions left of the origin need rounding down: -5 / 8 is 0
// there and -1 here.
int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The result is always past x, even when x is on a stop: with base 0 and step 8, 16 gives 24 and
// -5 gives 0.
int32_t NextMultiple(int32_t x, int32_t base, int32_t step) {
    step = std::max(1, step);
    return base + (FloorDiv(x - base, step) + 1) * step;
}

}  // namespace

// Rectangles that do not meet give crossed edges, so callers ask Empty() before using the result.
DeviceRect Intersect(const DeviceRect& a, const DeviceRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

int32_t TabStops::Next(int32_t x) const {
    if (stops.empty()) return NextMultiple(x, origin, interval);
    if (stops.size() == 1) {
        int32_t step = std::abs(stops[0]);
        return NextMultiple(x, origin, step > 0 ? step : interval);
    }
    // Negative stops (right-aligned tabs elsewhere) count by their distance.
    for (int32_t s : stops)
        if (origin + std::abs(s) > x) return origin + std::abs(s);
    // With origin 0, stops 50 and 120 and an interval of 40, position 130 goes on to 160.
    return NextMultiple(x, origin + std::abs(stops.back()), interval);
}

int32_t MeasureRun(RealizedFont& font, const uint8_t* text, int32_t count, int32_t charExtra,
                   const TabStops* tabs, int32_t startX) {
    if (!text || count <= 0) return 0;
    // Summing in 64 bits keeps long runs from overflowing, and the clamp at the end leaves callers
    // room to add the width to a coordinate.
    int64_t pos = startX;
    for (int32_t i = 0; i < count; ++i) {
        if (tabs && text[i] == kTab)
            pos = tabs->Next(static_cast<int32_t>(pos));
        else
            pos += font.Advance(text[i]) + charExtra;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(pos - startX, INT32_MIN / 2, INT32_MAX / 2));
}

int32_t DrawRun(RealizedFont& font, TextTarget& target, int32_t x, int32_t baseline,
                const uint8_t* text, int32_t count, const RunStyle& style) {
    if (!text || count < 0) count = 0;
    const FontMetrics& m = font.Metrics();
    const DeviceRect limit = style.clip ? *style.clip : kNoLimit;

    // This width must equal the pen's travel in the glyph loop, as the background and both bars
    // are sized from it.
    int32_t width = 0;
    if (style.dx) {
        for (int32_t i = 0; i < count; ++i) width += style.dx[i];
    } else {
        width = MeasureRun(font, text, count, style.charExtra, style.tabs, x);
    }
    // The background is filled for the whole run before any glyph, or it would erase parts that
    // overhang a neighbour.
    if (style.opaqueBackground && width > 0)
        target.FillRect({x, baseline - m.ascent, x + width, baseline + m.descent}, style.backColor,
                        limit);

    int32_t pen = x;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t c = text[i];
        if (style.tabs && c == kTab && !style.dx) {
            // A tab adds no character extra, just as in MeasureRun.
            pen = style.tabs->Next(pen);
            continue;
        }
        const GlyphBitmap& g = font.Glyph(c);
        // A glyph without pixels, such as a space, only moves the pen.
        if (g.width > 0 && g.rows > 0)
            target.DrawMask(pen + g.left, baseline - g.top, g, style.textColor, limit);
        pen += style.dx ? style.dx[i] : g.advance + style.charExtra;
    }

    if (m.underlined && width > 0) {
        int32_t top = baseline + m.underlinePosition;
        target.FillRect({x, top, x + width, top + m.underlineThickness}, style.textColor, limit);
    }
    if (m.struckOut && width > 0) {
        int32_t top = baseline - m.strikeOutPosition;
        target.FillRect({x, top, x + width, top + m.strikeOutThickness}, style.textColor, limit);
    }
    return width;
}

}  // namespace win
