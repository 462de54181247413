// Raster operations and the span painter that every drawing call uses.
//
// A ternary operation is its index byte: bit (P << 2 | S << 1 | D) of it is
// the result for pattern bit P, source bit S and destination bit D, applied
// to every bit of a pixel value. Binary (pen) operations are mapped onto the
// same table with the source left out. Mono pixels travel as 0 or 0xFFFFFF
// so that the bitwise operations give their answer in every bit.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/gdi_objects.h"

namespace gfx {

constexpr uint32_t kMonoWhite = 0x00FFFFFF;

using RopRowFn = void (*)(uint32_t* dest, const uint32_t* source, const uint32_t* pattern, int count);

// The row function of a ternary operation (results masked to 24 bits).
RopRowFn Rop3Row(uint8_t index);
// One pixel of a ternary operation, straight from its truth table.
uint32_t Rop3Pixel(uint8_t index, uint32_t pattern, uint32_t source, uint32_t dest);
// The ternary index that applies a binary operation (1..16) with the pen as
// pattern; 0xAA (leave the destination) for codes outside 1..16.
uint8_t Rop2ToRop3(int rop2);
// Which inputs an operation reads.
inline bool RopUsesSource(uint8_t i) { return (((i >> 2) ^ i) & 0x33) != 0; }
inline bool RopUsesPattern(uint8_t i) { return (((i >> 4) ^ i) & 0x0F) != 0; }
inline bool RopUsesDest(uint8_t i) { return (((i >> 1) ^ i) & 0x55) != 0; }

// A surface value (0/0xFFFFFF for mono) for a colour reference on the DC.
uint32_t SpanValue(DeviceContext* dc, win::COLORREF color);
// Mono value of an RGB colour by luminance.
bool IsLightColor(win::COLORREF rgb);

// Paints spans of device pixels on a DC through its clip with a pattern (a
// solid colour or an 8 x 8 brush pattern aligned to the brush origin) under a
// ternary operation. Made for one drawing call.
class SpanPainter {
public:
    explicit SpanPainter(DeviceContext* dc);
    // False when there is nothing to draw on (no surface, empty clip).
    bool ready() const { return ready_; }
    void setRop(uint8_t rop3) {
        fn_ = Rop3Row(rop3);
        rop_ = rop3;
        updateConstant();
    }
    void setSolid(uint32_t value);
    // The brush's pattern (or its solid colour); false for a null brush.
    bool setBrush(const BrushObject* brush);
    // Device span [x0, x1) of row y.
    void span(int y, int x0, int x1);
    void pixel(int x, int y);
    // Device rectangle.
    void rect(const win::RECT& r);
    const win::RECT& clipBox() const { return clipBox_; }
    DeviceContext* dc() const { return dc_; }
    // The pattern values for pixels x, x + 1, ... of row y (device).
    const uint32_t* patternAt(int y, int x) const {
        return solid_ ? rows_[0].data() : rows_[(y - orgY_) & 7].data() + ((x - orgX_) & 7);
    }
    RopRowFn rowFunction() const { return fn_; }
    // The pattern of device row y as one byte of a mono surface row (bit 7
    // the surface pixel whose x is a multiple of 8).
    uint8_t monoPatternByte(int y) const;

private:
    void paint(int y, int x0, int x1);   // already clipped
    // A solid pattern under an operation that ignores the destination gives
    // one value: such spans are plain fills.
    void updateConstant();
    bool constant_ = false;
    uint32_t constantValue_ = 0;
    DeviceContext* dc_;
    Surface* surface_ = nullptr;
    const Region* clip_ = nullptr;
    win::RECT clipBox_{0, 0, 0, 0};
    bool ready_ = false;
    RopRowFn fn_;
    uint8_t rop_ = 0xF0;
    bool solid_ = true;
    uint32_t solidValue_ = 0;
    uint32_t pattern_[8][8] = {};
    int orgX_ = 0;
    int orgY_ = 0;
    std::vector<uint32_t> rows_[8];   // pattern rows repeated across the clip width
    std::vector<uint32_t> temp_;
};

// Reads pixels [x, x + n) of row y of a surface as span values; pixels
// outside read as `outside`.
void ReadSpan(const Surface& s, int x, int y, int n, uint32_t* out, uint32_t outside);
// Applies a ternary operation to pixels [x, x + n) of a packed mono row, eight
// pixels at a time: the source bits start at bit sx of `source` (a row of
// `sourceBytes` bytes; bits past it read as 0), or there is no source; the
// pattern repeats every 8 pixels as `pattern`.
void ApplyMonoPacked(uint8_t* row, int x, int n, const uint8_t* source, int sourceBytes, int sx, uint8_t pattern,
                     RopRowFn fn, std::vector<uint32_t>& temp);
// Applies a ternary operation to [x, x + n) of row y (inside the surface).
void ApplySpan(Surface& s, int x, int y, int n, const uint32_t* source, const uint32_t* pattern, RopRowFn fn,
               std::vector<uint32_t>& temp);

}  // namespace gfx
