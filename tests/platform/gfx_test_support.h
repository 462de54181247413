// Helpers of the drawing-layer tests: memory DCs over new bitmaps, pixel
// access by device coordinates, and a fill of known values.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"

namespace gfxtest {

// A memory DC with a new bitmap selected; both go when it does.
class MemDC {
public:
    MemDC(int width, int height, int bpp) {
        dc = win::CreateCompatibleDC(nullptr);
        bitmap = win::CreateBitmap(width, height, 1, win::UINT(bpp), nullptr);
        old = win::SelectObject(dc, bitmap);
    }
    ~MemDC() {
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bitmap);
    }
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;
    gfx::Surface& surface() const { return *gfx::DCSurface(dc); }
    uint32_t at(int x, int y) const { return surface().pixel(x, y); }
    void set(int x, int y, uint32_t v) const { surface().setPixel(x, y, v); }
    void fill(uint32_t v) const { surface().fill(v); }
    // The surface as rows of characters: '#' for value `ink`, '.' otherwise.
    std::vector<std::string> picture(uint32_t ink) const {
        std::vector<std::string> rows;
        for (int y = 0; y < surface().height(); ++y) {
            std::string r;
            for (int x = 0; x < surface().width(); ++x) r += at(x, y) == ink ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    win::HDC dc;
    win::HBITMAP bitmap;
    win::HGDIOBJ old;
};

inline int CountValue(const gfx::Surface& s, uint32_t v) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) n += s.pixel(x, y) == v;
    return n;
}

// A mono 8 x 8 pattern brush from rows (most significant bit leftmost).
inline win::HBRUSH MonoPatternBrush(const uint8_t rows[8]) {
    uint8_t bits[16] = {};
    for (int i = 0; i < 8; ++i) bits[2 * i] = rows[i];
    win::HBITMAP bm = win::CreateBitmap(8, 8, 1, 1, bits);
    win::HBRUSH brush = win::CreatePatternBrush(bm);
    win::DeleteObject(bm);
    return brush;
}

}  // namespace gfxtest
