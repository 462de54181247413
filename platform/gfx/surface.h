// Pixel surfaces: the memory that every device context draws into.
//
// Two depths exist. One bit per pixel: rows of bytes, the most significant
// bit leftmost, 0 black and 1 white, rows padded to 4 bytes. 32 bits per
// pixel: one uint32_t per pixel holding 0x00bbggrr (the layout of an RGB
// colour reference), the top byte always 0. Rows run from the top down.
#pragma once
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>

namespace gfx {

// Largest width or height of a surface: coordinates of the interface are
// 16-bit, so nothing wider could be addressed.
constexpr int kMaxSurfaceSide = 32767;
// Largest pixel count, to keep a wrong size from taking all memory.
constexpr int64_t kMaxSurfacePixels = int64_t(1) << 27;

class Surface {
public:
    // A surface of the size, cleared to 0 (black); null for a width or height
    // below 1 or above the limits, or a depth other than 1 or 32.
    static std::unique_ptr<Surface> Create(int width, int height, int bitsPerPixel);

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bpp_; }
    bool isMono() const { return bpp_ == 1; }
    int stride() const { return stride_; }   // bytes per row
    // Every span stays inside the surface: a row outside is a fault of the caller.
    uint8_t* row(int y) {
        assert(y >= 0 && y < height_);
        return data_.get() + size_t(y) * stride_;
    }
    const uint8_t* row(int y) const {
        assert(y >= 0 && y < height_);
        return data_.get() + size_t(y) * stride_;
    }
    uint32_t* row32(int y) { return reinterpret_cast<uint32_t*>(row(y)); }
    const uint32_t* row32(int y) const { return reinterpret_cast<const uint32_t*>(row(y)); }

    // Pixel value: 0 or 1 on mono surfaces, 0x00bbggrr otherwise. Reads
    // outside answer 0; writes outside are ignored.
    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t value);
    // Sets every pixel (mono: the low bit of the value).
    void fill(uint32_t value);
    // The same pixels in a new surface; null when memory is short.
    std::unique_ptr<Surface> clone() const;
    // New dimensions in place, cleared to 0; false (and unchanged) for a
    // size Create refuses or when memory is short.
    bool resize(int width, int height);

private:
    Surface(int w, int h, int bpp, int stride, std::unique_ptr<uint8_t[]> data);
    int width_;
    int height_;
    int bpp_;
    int stride_;
    std::unique_ptr<uint8_t[]> data_;
};

// Writes the surface as a PNG file (grey 1-bit for mono, RGB 8-bit otherwise);
// false when the file cannot be written.
bool WritePng(const Surface& surface, const std::string& path);
// Reads a PNG file into a 32-bit surface (any PNG colour type; alpha dropped);
// null for a missing or damaged file.
std::unique_ptr<Surface> ReadPng(const std::string& path);

}  // namespace gfx
