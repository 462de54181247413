// Text runs in device pixels: measuring with character extra and tab stops,
// and drawing onto any target that can fill a rectangle and stamp a glyph mask.
//
// The DC calls (text_out.h) turn logical coordinates into device ones and hand
// their work to these functions; nothing here knows about mapping modes.
#pragma once
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/gfx/font_engine.h"

namespace win {

struct DeviceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// A rectangle that clips nothing.
constexpr DeviceRect kNoLimit = {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};

// Where text pixels go. Both operations draw only inside `limit` and the
// target's own clip and bounds.
class TextTarget {
public:
    virtual ~TextTarget() = default;
    virtual void FillRect(const DeviceRect& rect, uint32_t color, const DeviceRect& limit) = 0;
    // The mask's top-left pixel lands on (x, y); set bits take the colour.
    virtual void DrawMask(int32_t x, int32_t y, const GlyphBitmap& glyph, uint32_t color,
                          const DeviceRect& limit) = 0;
};

DeviceRect Intersect(const DeviceRect& a, const DeviceRect& b);

// Tab stops in device pixels: `stops` empty means every `interval` pixels; one
// stop means every stops[0] pixels; more are positions, and past the last one
// the stops go on every `interval` pixels. Positions count from `origin`.
struct TabStops {
    std::vector<int32_t> stops;
    int32_t interval = 0;  // the default spacing, 8 average character widths
    int32_t origin = 0;

    // The first stop right of device position x.
    int32_t Next(int32_t x) const;
};

// The width of a run: the sum of its glyph advances plus `charExtra` per
// character. With `tabs`, a tab character moves to the next stop instead.
int32_t MeasureRun(RealizedFont& font, const uint8_t* text, int32_t count, int32_t charExtra,
                   const TabStops* tabs = nullptr, int32_t startX = 0);

// How a run is drawn.
struct RunStyle {
    uint32_t textColor = 0;
    uint32_t backColor = 0xFFFFFF;
    bool opaqueBackground = false;  // fill the text cell with the back colour first
    int32_t charExtra = 0;
    const int32_t* dx = nullptr;    // device advances, one per character, replacing the font's
    const TabStops* tabs = nullptr; // expand tabs (tabbed output)
    const DeviceRect* clip = nullptr;  // an extra clip rectangle (ETO_CLIPPED)
};

// Draws a run with its left end at device x and its baseline at device y;
// answers the run's width (the pen's advance).
int32_t DrawRun(RealizedFont& font, TextTarget& target, int32_t x, int32_t baseline,
                const uint8_t* text, int32_t count, const RunStyle& style);

}  // namespace win
