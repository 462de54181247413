/*
 * Fills a connected area of equal pixels run by run instead of pixel by pixel. FillFromSeed first
 * turns the seed's value into 0 throughout the source, so that the filler only has to tell zero
 * from non-zero. The filler then marks whole horizontal runs and keeps a stack of spans whose
 * neighbouring rows are still to be searched. Marked pixels become non-zero in the source, which
 * is how the search knows where it has been. FillInteriorMask uses the same fill from outside a
 * bitmap and inverts the result.
 */
#include "graphics/seed_fill.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "platform/util/owned_memory.h"

namespace {

// A marked run, or a part of one, together with the side on which the next row is still to be
// searched.
struct Span {
    int32_t row;
    int32_t left;
    int32_t right;       // inclusive
    int32_t direction;   // +1 down, -1 up
};

// Works directly on the caller's pixels: the copied SeedFillRows still holds the caller's pointer.
// One object serves one fill, since the report and the stack are not reset.
class Filler {
public:
    Filler(const SeedFillRows& s, uint8_t* mask, int32_t maskRowBytes)
        : s_(s), mask_(mask), maskRowBytes_(maskRowBytes) {}

    // x and y must lie inside the rows, as nothing is checked here. At 4 bits the even pixel is
    // the high half of its byte, so x = 5 reads the low half of byte 2.
    uint32_t Get(int32_t x, int32_t y) const {
        const uint8_t* row = s_.bits + int64_t(y) * s_.rowBytes;
        switch (s_.bitsPerPixel) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        default: return row[x];
        }
    }

    // Marks pixels left..right of row y: set in the mask, non-zero in the source.
    void Mark(int32_t y, int32_t left, int32_t right) {
        uint8_t* row = s_.bits + int64_t(y) * s_.rowBytes;
        uint8_t* m = mask_ + int64_t(y) * maskRowBytes_;
        for (int32_t x = left; x <= right; ++x) {
            // Pixel 10 is bit 0x20 of byte 1. The bit is ORed in, so what the mask held before
            // stays set.
            m[x >> 3] |= uint8_t(0x80 >> (x & 7));
            switch (s_.bitsPerPixel) {
            case 1: row[x >> 3] |= uint8_t(0x80 >> (x & 7)); break;
            case 4: row[x >> 1] |= (x & 1) ? 0x0F : 0xF0; break;
            default: row[x] = 0xFF; break;
            }
        }
        ++report_.spansMarked;
    }

    // Turns a failed growth of the stack into false, so that the fill can stop with the mask and
    // the report as they stand.
    bool Push(int32_t row, int32_t left, int32_t right, int32_t direction) {
        try {
            stack_.push_back(Span{row, left, right, direction});
        } catch (const std::bad_alloc&) {
            return false;
        }
        report_.mostSpansPending = std::max<uint32_t>(report_.mostSpansPending, uint32_t(stack_.size()));
        return true;
    }

    bool Run(int32_t x, int32_t y) {
        int32_t left = x, right = x;
        while (left > 0 && Get(left - 1, y) == 0) --left;
        while (right + 1 < s_.width && Get(right + 1, y) == 0) ++right;
        // Marking comes before any search of the neighbours; otherwise the search would come back
        // to this run as if it were new.
        Mark(y, left, right);
        if (!Push(y, left, right, -1) || !Push(y, left, right, +1)) return false;
        while (!stack_.empty()) {
            // Taken by value, because the pushes below may move the stack's storage.
            Span span = stack_.back();
            stack_.pop_back();
            int32_t y2 = span.row + span.direction;
            if (y2 < 0 || y2 >= s_.height) continue;
            int32_t xs = span.left;
            // A run that starts inside the span may reach further left.
            while (xs > 0 && Get(xs - 1, y2) == 0 && Get(xs, y2) == 0) --xs;
            // xs may lie left of the span, but new runs are looked for only up to span.right; the
            // last one found may still reach past it.
            for (int32_t x2 = xs; x2 <= span.right; ++x2) {
                if (Get(x2, y2) != 0) continue;
                int32_t l = x2, r = x2;
                while (r + 1 < s_.width && Get(r + 1, y2) == 0) ++r;
                Mark(y2, l, r);
                // For a parent span 10..20 and a new run 7..25, the whole run goes onward, and
                // 7..9 and 21..25 go back. The part 10..20 needs no way back, as the parent
                // already covers it.
                if (!Push(y2, l, r, span.direction)) return false;
                // What reaches past the parent span goes back the other way.
                if (l < span.left && !Push(y2, l, span.left - 1, -span.direction)) return false;
                if (r > span.right && !Push(y2, span.right + 1, r, -span.direction)) return false;
                // The pixel after r is filled or outside the row, so the loop's own step may skip
                // it.
                x2 = r;
            }
        }
        return true;
    }

    SeedFillReport report_;

private:
    SeedFillRows s_;
    uint8_t* mask_;
    int32_t maskRowBytes_;
    std::vector<Span> stack_;
};

}  // namespace

bool FillFromSeed(const SeedFillRows& source, PortPoint seed, uint8_t* mask, int32_t maskRowBytes,
                  SeedFillReport* report) {
    // Nothing to fill counts as success, and the report is left untouched.
    if (!source.bits || !mask || source.width <= 0 || source.height <= 0) return true;
    if (seed.h < 0 || seed.v < 0 || seed.h >= source.width || seed.v >= source.height) return true;
    Filler filler(source, mask, maskRowBytes);
    // Pixels of the seed's value become 0: XOR every byte with the value
    // repeated over the byte.
    uint32_t value = filler.Get(seed.h, seed.v);
    // At 4 bits a seed value of 5 gives the pattern 0x55, and each pixel of 5 becomes 0 while the
    // others become non-zero. A value of 0 needs no change.
    if (value != 0) {
        uint8_t pattern = source.bitsPerPixel == 1 ? 0xFF : source.bitsPerPixel == 4 ? uint8_t(value * 0x11)
                                                                                     : uint8_t(value);
        for (int32_t y = 0; y < source.height; ++y) {
            uint8_t* row = source.bits + int64_t(y) * source.rowBytes;
            // The XOR is not taken back afterwards, so the caller's rows do not keep their pixel
            // values.
            for (int32_t i = 0; i < source.rowBytes; ++i) row[i] ^= pattern;
        }
    }
    bool ok = filler.Run(seed.h, seed.v);
    // Also filled in after a failure, with the counts reached so far.
    if (report) *report = filler.report_;
    return ok;
}

bool FillInteriorMask(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination,
                      int32_t destinationRowBytes, int32_t rowCount, int32_t wordsPerRow) {
    if (rowCount <= 0 || wordsPerRow <= 0) return true;
    // One zero word on each side of every row and a zero row above and below,
    // so that the outside is one connected white area.
    const int32_t rowBytes = 2 * wordsPerRow + 4, rows = rowCount + 2;
    // One word per row gives 6 bytes, or 48 pixels. The margins are not written before the fill,
    // and the mask is only ORed into, so both blocks have to start out as zeros.
    OwnedBlock block(uint32_t(rowBytes * rows));
    OwnedBlock mask(uint32_t(rowBytes * rows));
    if (!block || !mask) return false;
    for (int32_t y = 0; y < rowCount; ++y)
        std::memcpy(block.get() + (y + 1) * rowBytes + 2, source + int64_t(y) * sourceRowBytes,
                    size_t(2 * wordsPerRow));
    SeedFillRows rowsOf{block.get(), rowBytes, rowBytes * 8, rows, 1};
    // The corner belongs to the zero margin, so the seed's value is 0 and the fill runs around the
    // picture and into each opening.
    bool ok = FillFromSeed(rowsOf, PortPoint{0, 0}, mask.get(), rowBytes);
    for (int32_t y = 0; y < rowCount; ++y) {
        const uint8_t* m = mask.get() + (y + 1) * rowBytes + 2;
        uint8_t* out = destination + int64_t(y) * destinationRowBytes;
        // The mask holds the outside, so its complement is the outline with its inside. In the
        // rows 111, 101, 111 the middle pixel is never reached and comes out set.
        for (int32_t i = 0; i < 2 * wordsPerRow; ++i) out[i] = uint8_t(~m[i]);
    }
    // The destination is written even if the fill stopped early; outside pixels not reached by
    // then come out set.
    return ok;
}
