// Raster operations and the span painter.
#include "platform/gfx/raster.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gfx {

namespace {

// Shannon expansion of the truth table over P, S and D; with the index known
// at compile time the compiler folds it to the few operations it needs.
template <unsigned R>
inline uint32_t Rop3Eval(uint32_t p, uint32_t s, uint32_t d) {
    // Each cN is truth-table bit N of R (N = P << 2 | S << 1 | D) widened to a full word, so one
    // selection handles 32 bits at once. For R = 0x5A the set bits are 1, 3, 4 and 6: the P = 0
    // half reduces to d, the P = 1 half to ~d, and the result is p ^ d.
    constexpr uint32_t c0 = (R & 0x01) ? ~0u : 0u, c1 = (R & 0x02) ? ~0u : 0u;
    constexpr uint32_t c2 = (R & 0x04) ? ~0u : 0u, c3 = (R & 0x08) ? ~0u : 0u;
    constexpr uint32_t c4 = (R & 0x10) ? ~0u : 0u, c5 = (R & 0x20) ? ~0u : 0u;
    constexpr uint32_t c6 = (R & 0x40) ? ~0u : 0u, c7 = (R & 0x80) ? ~0u : 0u;
    uint32_t f00 = (d & c1) | (~d & c0);
    uint32_t f01 = (d & c3) | (~d & c2);
    uint32_t f10 = (d & c5) | (~d & c4);
    uint32_t f11 = (d & c7) | (~d & c6);
    uint32_t f0 = (s & f01) | (~s & f00);
    uint32_t f1 = (s & f11) | (~s & f10);
    return (p & f1) | (~p & f0);
}

template <unsigned R>
void RopRow(uint32_t* __restrict d, const uint32_t* __restrict s, const uint32_t* __restrict p, int n) {
    // The mask is needed because inverting operations also set the top byte: R = 0x55 on d = 0
    // gives 0xFFFFFFFF, stored as 0x00FFFFFF. Both s and p are indexed whatever R is, so callers
    // pass readable rows even for an operation that ignores them.
    for (int i = 0; i < n; ++i) d[i] = Rop3Eval<R>(p[i], s[i], d[i]) & 0x00FFFFFFu;
}

template <size_t... I>
constexpr std::array<RopRowFn, 256> MakeRopTable(std::index_sequence<I...>) {
    // Position and template argument are the same number, so entry r of the table is RopRow<r>.
    return {&RopRow<unsigned(I)>...};
}

constexpr std::array<RopRowFn, 256> kRopRows = MakeRopTable(std::make_index_sequence<256>{});

}  // namespace

RopRowFn Rop3Row(uint8_t index) { return kRopRows[index]; }

uint32_t Rop3Pixel(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // The three input bits form the truth-table position. With index 0x5A and p = 1, s = 0, d
        // = 0 the position is 4, and bit 4 of 0x5A is 1.
        unsigned i = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        out |= uint32_t((index >> i) & 1) << bit;
    }
    return out;
}

uint8_t Rop2ToRop3(int rop2) {
    if (rop2 < 1 || rop2 > 16) return 0xAA;
    unsigned t = unsigned(rop2 - 1);   // bit (P << 1 | D)
    uint8_t out = 0;
    // S takes no part in the lookup, so positions that differ only in S get the same bit and the
    // result passes as source-free. Code 7 gives t = 6, true where P and D differ, which sets bits
    // 1, 3, 4 and 6: 0x5A.
    for (unsigned i = 0; i < 8; ++i) {
        unsigned p = (i >> 2) & 1, d = i & 1;
        if ((t >> ((p << 1) | d)) & 1) out |= uint8_t(1u << i);
    }
    return out;
}

bool IsLightColor(win::COLORREF rgb) {
    unsigned r = win::GetRValue(rgb), g = win::GetGValue(rgb), b = win::GetBValue(rgb);
    // The weights add up to 100, so the limit is a grey level of 128 without division. Pure green
    // gives 255 * 59 = 15045 and counts as light; pure red gives 7650 and counts as dark.
    return r * 30 + g * 59 + b * 11 >= 128 * 100;
}

uint32_t SpanValue(DeviceContext* dc, win::COLORREF color) {
    uint32_t v = DevicePixel(dc, color);
    if (dc->surface && dc->surface->isMono()) return v ? kMonoWhite : 0;
    return v;
}

void ReadSpan(const Surface& s, int x, int y, int n, uint32_t* out, uint32_t outside) {
    if (y < 0 || y >= s.height()) {
        std::fill(out, out + n, outside);
        return;
    }
    int i = 0;
    for (; i < n && x + i < 0; ++i) out[i] = outside;
    // The end is counted in output slots, not surface columns. With width 10, x = -2 and n = 15,
    // slots 0 and 1 are outside, end is 12, slots 2 to 11 read columns 0 to 9, and the last three
    // are outside again. When x is past the right edge, end is not positive and the final loop
    // fills everything.
    int end = std::min(n, s.width() - x);
    if (s.isMono()) {
        const uint8_t* row = s.row(y);
        for (; i < end; ++i) {
            int px = x + i;
            out[i] = ((row[px >> 3] >> (7 - (px & 7))) & 1) ? kMonoWhite : 0;
        }
    } else {
        const uint32_t* row = s.row32(y);
        for (; i < end; ++i) out[i] = row[x + i];
    }
    for (; i < n; ++i) out[i] = outside;
}

void ApplySpan(Surface& s, int x, int y, int n, const uint32_t* source, const uint32_t* pattern, RopRowFn fn,
               std::vector<uint32_t>& temp) {
    if (!s.isMono()) {
        // The pattern row stands in for a missing source, since the row function reads its source
        // pointer in any case.
        fn(s.row32(y) + x, source ? source : pattern, pattern, n);
        return;
    }
    // The caller's buffer grows but does not shrink, so repeated spans reuse one allocation.
    if (temp.size() < size_t(n)) temp.resize(size_t(n));
    uint8_t* row = s.row(y);
    for (int i = 0; i < n; ++i) {
        int px = x + i;
        temp[size_t(i)] = ((row[px >> 3] >> (7 - (px & 7))) & 1) ? kMonoWhite : 0;
    }
    fn(temp.data(), source ? source : pattern, pattern, n);
    for (int i = 0; i < n; ++i) {
        int px = x + i;
        uint8_t mask = uint8_t(0x80 >> (px & 7));
        if (temp[size_t(i)] & 1)
            row[px >> 3] |= mask;
        else
            row[px >> 3] &= uint8_t(~mask);
    }
}

void ApplyMonoPacked(uint8_t* row, int x, int n, const uint8_t* source, int sourceBytes, int sx, uint8_t pattern,
                     RopRowFn fn, std::vector<uint32_t>& temp) {
    if (n <= 0) return;
    // One word holds one packed byte here, so a single step of the row function covers eight
    // pixels. The buffer is cut into three runs of m words: destination, source and pattern.
    int b0 = x >> 3, b1 = (x + n - 1) >> 3, m = b1 - b0 + 1;
    if (temp.size() < size_t(3 * m)) temp.resize(size_t(3 * m));
    uint32_t* d = temp.data();
    uint32_t* s = d + m;
    uint32_t* p = s + m;
    auto sourceByte = [&](int64_t index) -> uint32_t {
        return index >= 0 && index < sourceBytes ? source[index] : 0u;
    };
    for (int i = 0; i < m; ++i) {
        d[i] = row[b0 + i];
        p[i] = pattern;
        if (source) {
            // Source bit of the pixel at the start of destination byte b0 + i.
            int64_t q = int64_t(b0 + i) * 8 + (int64_t(sx) - x);
            // This divides rounding down, because q is negative when the destination byte starts
            // before the source does. With x = 5 and sx = 0, q is -5, byte is -1 and shift is 3,
            // so the value is source[0] >> 5 and the first source bit lands on pixel 5.
            int64_t byte = q >= 0 ? q / 8 : -((-q + 7) / 8);
            int shift = int(q - byte * 8);
            uint32_t v = (sourceByte(byte) << shift) | (shift ? sourceByte(byte + 1) >> (8 - shift) : 0u);
            s[i] = v & 0xFF;
        }
    }
    fn(d, source ? s : p, p, m);
    for (int i = 0; i < m; ++i) {
        // The masks protect neighbouring pixels that share the first and last byte; when m is 1
        // both apply. For x = 10 and n = 3 they are 0x3F and 0xF8, leaving 0x38, which is pixels
        // 10 to 12.
        uint8_t mask = 0xFF;
        if (i == 0) mask &= uint8_t(0xFF >> (x & 7));
        if (i == m - 1) mask &= uint8_t(0xFF << (7 - ((x + n - 1) & 7)));
        uint8_t& out = row[b0 + i];
        out = uint8_t((out & ~mask) | (d[i] & mask));
    }
}

uint8_t SpanPainter::monoPatternByte(int y) const {
    if (solid_) return (solidValue_ & 1) ? 0xFF : 0x00;
    // Masking with 7 wraps negative differences correctly too. The loop below goes from surface
    // column to brush column: with dc_->origin.x = 3 and orgX_ = 0, the leftmost bit takes column
    // (0 - 3) & 7 = 5.
    int py = (y - orgY_) & 7;
    uint8_t out = 0;
    for (int k = 0; k < 8; ++k)
        if (pattern_[py][(k - dc_->origin.x - orgX_) & 7] & 1) out |= uint8_t(0x80 >> k);
    return out;
}

// An early return leaves ready_ false, and span() and rect() then do nothing. The clip box has to
// be stored before setSolid(), which sizes its row buffer from it. clip_ keeps pointing at the
// region effectiveClip() returned, so that region must outlive the painter.
SpanPainter::SpanPainter(DeviceContext* dc) : dc_(dc), fn_(Rop3Row(0xF0)) {
    if (!dc || !dc->surface) return;
    surface_ = dc->surface;
    clip_ = &dc->effectiveClip();
    if (clip_->empty()) return;
    clipBox_ = clip_->box();
    orgX_ = dc->state.brushOrg.x;
    orgY_ = dc->state.brushOrg.y;
    ready_ = true;
    // Operations that ignore the pattern still get one to read.
    setSolid(0);
}

void SpanPainter::updateConstant() {
    // This depends on both the operation and the pattern, so setRop() and setSolid() each call it
    // and may come in either order.
    constant_ = solid_ && !RopUsesDest(rop_) && !RopUsesSource(rop_);
    if (constant_) constantValue_ = Rop3Pixel(rop_, solidValue_, 0, 0);
}

void SpanPainter::setSolid(uint32_t value) {
    solid_ = true;
    solidValue_ = value;
    updateConstant();
    for (auto& row : pattern_)
        for (uint32_t& v : row) v = value;
    // A span is at most as wide as the clip box, and a pattern may start up to 7 entries in, so 8
    // extra entries keep reads inside the buffer.
    size_t w = size_t(std::max(0, clipBox_.right - clipBox_.left)) + 8;
    rows_[0].assign(w, value);
}

bool SpanPainter::setBrush(const BrushObject* brush) {
    if (!brush || brush->style == win::BS_NULL) return false;
    if (brush->style != win::BS_PATTERN || !brush->pattern) {
        setSolid(SpanValue(dc_, brush->color));
        return true;
    }
    solid_ = false;
    // A pattern has no single value, so the plain-fill shortcut must be off or paint() would use
    // the old colour.
    constant_ = false;
    const Surface& pat = *brush->pattern;
    // A mono pattern has no colours of its own: its 0 bits take the DC's text colour and its 1
    // bits the background colour.
    uint32_t fore = SpanValue(dc_, dc_->state.textColor);
    uint32_t back = SpanValue(dc_, dc_->state.bkColor);
    bool monoDest = surface_->isMono();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t v = pat.pixel(x, y);
            if (pat.isMono())
                v = v ? back : fore;
            else if (monoDest)
                v = IsLightColor(v) ? kMonoWhite : 0;
            pattern_[y][x] = v;
        }
    size_t w = size_t(std::max(0, clipBox_.right - clipBox_.left)) + 8;
    for (int y = 0; y < 8; ++y) {
        rows_[y].resize(w);
        for (size_t i = 0; i < w; ++i) rows_[y][i] = pattern_[y][i & 7];
    }
    return true;
}

void SpanPainter::paint(int y, int x0, int x1) {
    const uint32_t* pat;
    if (solid_) {
        pat = rows_[0].data();
    } else {
        int py = (y - orgY_) & 7;
        int off = (x0 - orgX_) & 7;
        pat = rows_[py].data() + off;
    }
    int sx = x0 + dc_->origin.x, sy = y + dc_->origin.y;
    // The visible area lies on the surface, but a window moved partly off it
    // must not write outside.
    if (sy < 0 || sy >= surface_->height()) return;
    // From here on a and b are surface columns, while x0, x1 and y stay device coordinates for the
    // pattern lookup.
    int a = std::max(sx, 0), b = std::min(sx + (x1 - x0), surface_->width());
    if (a >= b) return;
    if (surface_->isMono()) {
        ApplyMonoPacked(surface_->row(sy), a, b - a, nullptr, 0, 0, monoPatternByte(y), fn_, temp_);
        return;
    }
    if (constant_) {
        std::fill_n(surface_->row32(sy) + a, b - a, constantValue_);
        return;
    }
    // Columns cut off at the left edge of the surface must be skipped in the pattern as well, or
    // the brush would shift.
    pat += (a - sx);
    ApplySpan(*surface_, a, sy, b - a, nullptr, pat, fn_, temp_);
}

void SpanPainter::span(int y, int x0, int x1) {
    if (!ready_ || y < clipBox_.top || y >= clipBox_.bottom) return;
    x0 = std::max(x0, int(clipBox_.left));
    x1 = std::min(x1, int(clipBox_.right));
    if (x0 >= x1) return;
    clip_->forEachSpan(y, x0, x1, [&](int a, int b) { paint(y, a, b); });
}

void SpanPainter::pixel(int x, int y) { span(y, x, x + 1); }

void SpanPainter::rect(const win::RECT& r) {
    if (!ready_) return;
    win::RECT area{std::max(r.left, clipBox_.left), std::max(r.top, clipBox_.top), std::min(r.right, clipBox_.right),
                   std::min(r.bottom, clipBox_.bottom)};
    if (area.left >= area.right || area.top >= area.bottom) return;
    // The region's rectangles do not overlap, so an inverting operation touches each pixel once.
    clip_->forEachIn(area, [&](const win::RECT& c) {
        for (int y = c.top; y < c.bottom; ++y) paint(y, c.left, c.right);
    });
}

}  // namespace gfx
