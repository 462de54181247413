// Pixel surfaces.
#include "platform/gfx/surface.h"

#include <cstring>
#include <new>

namespace gfx {

// Create checks size and depth, works out the row stride and hands zeroed memory to the
// constructor, which checks nothing itself. resize and clone also go through Create, so the same
// limits bind them. Pixel access then branches on depth: packed bits or whole 32-bit words.
Surface::Surface(int w, int h, int bpp, int stride, std::unique_ptr<uint8_t[]> data)
    : width_(w), height_(h), bpp_(bpp), stride_(stride), data_(std::move(data)) {}

std::unique_ptr<Surface> Surface::Create(int width, int height, int bitsPerPixel) {
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
    if (int64_t(width) * height > kMaxSurfacePixels) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 32) return nullptr;
    // Mono rows round up to whole 32-bit words: width 33 gives (33 + 31) / 32 = 2 words, 8 bytes.
    int stride = bitsPerPixel == 1 ? ((width + 31) / 32) * 4 : width * 4;
    size_t bytes = size_t(stride) * size_t(height);
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[bytes]);
    if (!data) return nullptr;
    std::memset(data.get(), 0, bytes);
    return std::unique_ptr<Surface>(new Surface(width, height, bitsPerPixel, stride, std::move(data)));
}

bool Surface::resize(int width, int height) {
    // Building the replacement first keeps the old pixels on failure; success frees them, so
    // pointers from row() go stale.
    std::unique_ptr<Surface> fresh = Create(width, height, bpp_);
    if (!fresh) return false;
    width_ = fresh->width_;
    height_ = fresh->height_;
    stride_ = fresh->stride_;
    data_ = std::move(fresh->data_);
    return true;
}

uint32_t Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // For x = 10 this reads byte 1 and shifts right by 5.
    if (bpp_ == 1) return (row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    return row32(y)[x];
}

void Surface::setPixel(int x, int y, uint32_t value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (bpp_ == 1) {
        uint8_t mask = uint8_t(0x80 >> (x & 7));
        uint8_t& b = row(y)[x >> 3];
        b = (value & 1) ? uint8_t(b | mask) : uint8_t(b & ~mask);
    } else {
        row32(y)[x] = value & 0x00FFFFFF;
    }
}

void Surface::fill(uint32_t value) {
    if (bpp_ == 1) {
        // Row padding is filled too, so bits past width_ can be 1.
        std::memset(data_.get(), (value & 1) ? 0xFF : 0, size_t(stride_) * height_);
        return;
    }
    uint32_t v = value & 0x00FFFFFF;
    for (int y = 0; y < height_; ++y) {
        uint32_t* r = row32(y);
        for (int x = 0; x < width_; ++x) r[x] = v;
    }
}

std::unique_ptr<Surface> Surface::clone() const {
    auto copy = Create(width_, height_, bpp_);
    // Equal width and depth give an equal stride, so one block copy fits.
    if (copy) std::memcpy(copy->data_.get(), data_.get(), size_t(stride_) * height_);
    return copy;
}

}  // namespace gfx
