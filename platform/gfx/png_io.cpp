// PNG output of surfaces (tests and screenshots) and PNG input of fixtures,
// through libpng's simplified interface, which reports errors as results.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/gfx/surface.h"

namespace gfx {

// Moves pixels between surfaces and PNG files through a tightly packed 8-bit buffer. Mono surfaces
// are written as grey and others as RGB, while reading produces a 32-bit surface in both cases, so
// a mono picture does not come back mono. Each libpng image record is zeroed and given its version
// before the first library call.
bool WritePng(const Surface& surface, const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(surface.width());
    image.height = png_uint_32(surface.height());
    const bool mono = surface.isMono();
    image.format = mono ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    const size_t channels = mono ? 1 : 3;
    std::vector<png_byte> pixels(size_t(surface.width()) * surface.height() * channels);
    for (int y = 0; y < surface.height(); ++y) {
        png_byte* out = pixels.data() + size_t(y) * surface.width() * channels;
        for (int x = 0; x < surface.width(); ++x) {
            uint32_t v = surface.pixel(x, y);
            if (mono) {
                // A set pixel must become 255 to appear white, since grey level 1 would look
                // almost black.
                out[x] = v ? 255 : 0;
            } else {
                // Surface pixels carry red in the lowest byte, and PNG wants red first.
                out[x * 3] = png_byte(v);
                out[x * 3 + 1] = png_byte(v >> 8);
                out[x * 3 + 2] = png_byte(v >> 16);
            }
        }
    }
    int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

std::unique_ptr<Surface> ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
    // Set after the header is read, because that call fills in the file's own format.
    image.format = PNG_FORMAT_RGB;
    // Checked before the sizes are cast to int and the buffer is allocated.
    if (image.width > png_uint_32(kMaxSurfaceSide) || image.height > png_uint_32(kMaxSurfaceSide)) {
        png_image_free(&image);
        return nullptr;
    }
    auto surface = Surface::Create(int(image.width), int(image.height), 32);
    if (!surface) {
        png_image_free(&image);
        return nullptr;
    }
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // The requested format has no alpha, so transparent pixels are blended onto this black.
    png_color black{0, 0, 0};
    // A successful finish releases libpng's state itself, so only the failure path frees it.
    if (!png_image_finish_read(&image, &black, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    for (int y = 0; y < surface->height(); ++y) {
        const png_byte* src = pixels.data() + size_t(y) * surface->width() * 3;
        uint32_t* dst = surface->row32(y);
        for (int x = 0; x < surface->width(); ++x)
            dst[x] = uint32_t(src[x * 3]) | (uint32_t(src[x * 3 + 1]) << 8) | (uint32_t(src[x * 3 + 2]) << 16);
    }
    return surface;
}

}  // namespace gfx
