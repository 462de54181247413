// Paint pictures through the clipboard formats.
#include "parts/paint_clipboard.h"

#include <cstring>
#include <vector>

#include "graphics/byte_source.h"
#include "graphics/color_model.h"
#include "graphics/device_bitmaps.h"
#include "graphics/picture_files.h"
#include "services/clipboard_formats.h"

namespace {

// Moves paint pictures and masks to and from the clipboard, translating between pixel buffers and
// two byte layouts: a packed DIB for the picture, and a short header followed by a pixel record
// for the mask. Putting reads the pixels at the depth of the colour mode and builds header, colour
// table and bottom-up rows; a given mask goes out before the picture. Getting puts a BMP file
// header in front of the DIB, lets the BMP reader decode it, and copies the result into the
// caller's image through a drawing port.
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kMaskHeaderSize = 10;   // rectangle and depth word

// Low byte first, written byte by byte, so the layout depends neither on the host's byte order nor
// on alignment.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// The cast restores negative coordinates: the bytes FE FF make 0xFFFE, which becomes -2.
int16_t Get16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// The order top, left, bottom, right is the one ClipboardGetPaintPicture reads back at offsets 0,
// 2, 4 and 6.
void PutRect(uint8_t* p, const PortRect& r) {
    Put16(p, uint16_t(r.top));
    Put16(p + 2, uint16_t(r.left));
    Put16(p + 4, uint16_t(r.bottom));
    Put16(p + 6, uint16_t(r.right));
}

// The colour of a pixel value of the bitmap's depth, as a table entry
// (blue, green, red, 0).
void TableEntry(uint8_t* entry, int value, int bits) {
    RgbColor rgb{};
    // The components have 16 bits and a DIB table holds 8, so the high byte is kept: 0x8000
    // becomes 0x80. One-bit images don't come here; their two entries are written directly.
    PixelValueToRgb16(value, int16_t(bits == 8 ? 1 : 3), &rgb);
    entry[0] = uint8_t(rgb.blue >> 8);
    entry[1] = uint8_t(rgb.green >> 8);
    entry[2] = uint8_t(rgb.red >> 8);
    entry[3] = 0;
}

}  // namespace

Handle PackedDibOfImage(PixelBufferObject* image) {
    if (image == nullptr) return nullptr;
    PixelBuffer* buffer = &image->buffer;
    BitmapDescriptor d{};
    // From here on there is a single exit, so that a successful lock is matched by the Unlock at
    // the end.
    if (!LockPixels(buffer, &d)) return nullptr;
    // The rows at the depth of the picture's colour mode, in the program's numbering.
    const int bits = BitsPerPixelOfMode(buffer->effectiveMode);
    const PortRect whole{0, 0, int16_t(RectHeight(buffer->bounds)), int16_t(RectWidth(buffer->bounds))};
    Handle rows = nullptr, dib = nullptr;
    if (d.bitmap != 0 && (bits == 1 || bits == 4 || bits == 8)) {
        rows = AllocHandle(0);
        // The handle starts empty and is filled by this call, so its data pointer is fetched only
        // afterwards.
        if (rows != nullptr && ReadDescriptorPixels(&d, rows, bits, whole, 0) != 0) {
            const int32_t width = RectWidth(buffer->rect), height = RectHeight(buffer->rect);
            // The rows cover the whole bounds while the DIB holds just the rectangle. With
            // bounds.left 0 and rect.left 3, skip is 3 and output pixel 0 comes from source pixel
            // 3.
            const int32_t skip = buffer->rect.left - buffer->bounds.left, top = buffer->rect.top - buffer->bounds.top;
            const int32_t sourceRow = MemoryRowBytes(RectWidth(whole), bits);
            // DIB rows are padded to 32 bits: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2
            // words, so 8 bytes.
            const int32_t dibRow = (width * bits + 31) / 32 * 4;
            const uint32_t colours = 1u << bits;
            const uint32_t size = kInfoHeaderSize + 4 * colours + uint32_t(dibRow) * uint32_t(height);
            dib = AllocHandle(size);
            if (dib != nullptr) {
                auto* out = static_cast<uint8_t*>(HandleData(dib));
                // The zeros are needed: the 1 and 4 bit cases below or their pixels in, and the
                // row padding and the header fields not written here, such as the compression (0,
                // none), rely on them.
                std::memset(out, 0, size);
                Put32(out, kInfoHeaderSize);
                Put32(out + 4, uint32_t(width));
                // A positive height declares bottom-up rows, which is why the loop below fills
                // them from the end.
                Put32(out + 8, uint32_t(height));
                Put16(out + 12, 1);
                Put16(out + 14, uint16_t(bits));
                Put32(out + 20, uint32_t(dibRow) * uint32_t(height));
                Put32(out + 32, colours);
                uint8_t* table = out + kInfoHeaderSize;
                if (bits == 1) {
                    // The program's set bit is black: entry 0 black, 1 white.
                    table[4] = table[5] = table[6] = 0xFF;
                } else {
                    for (uint32_t i = 0; i < colours; ++i) TableEntry(table + 4 * i, int(i), bits);
                }
                const auto* source = static_cast<const uint8_t*>(HandleData(rows));
                uint8_t* pixels = table + 4 * colours;
                for (int32_t y = 0; y < height; ++y) {
                    const uint8_t* s = source + int64_t(top + y) * sourceRow;
                    uint8_t* t = pixels + int64_t(height - 1 - y) * dibRow;   // bottom row first
                    for (int32_t x = 0; x < width; ++x) {
                        const int32_t sx = skip + x;
                        int v;
                        switch (bits) {
                        // The flip matches the table above: a set source bit becomes index 0,
                        // black.
                        case 1: v = (s[sx / 8] >> (7 - sx % 8)) & 1; v ^= 1; break;
                        // Even pixels sit in the high half of the byte: pixel 5 is the low half of
                        // byte 2.
                        case 4: v = (s[sx / 2] >> (sx % 2 == 0 ? 4 : 0)) & 0x0F; break;
                        default: v = s[sx]; break;
                        }
                        switch (bits) {
                        case 1: t[x / 8] = uint8_t(t[x / 8] | v << (7 - x % 8)); break;
                        case 4: t[x / 2] = uint8_t(t[x / 2] | v << (x % 2 == 0 ? 4 : 0)); break;
                        default: t[x] = uint8_t(v); break;
                        }
                    }
                }
            }
        }
    }
    // Reached on success and failure alike; dib is still null when the depth was not 1, 4 or 8 or
    // an allocation or the reading failed.
    FreeHandle(rows);
    Unlock(buffer);
    return dib;
}

PixelBufferObject* ImageOfPackedDib(Handle dib) {
    if (dib == nullptr) return nullptr;
    const uint32_t size = uint32_t(GetHandleSize(dib));
    std::vector<uint8_t> file(kFileHeaderSize + size);
    const auto* data = static_cast<const uint8_t*>(HandleData(dib));
    std::memcpy(file.data() + kFileHeaderSize, data, size);
    // The file header a BMP reader expects in front of the packed DIB.
    file[0] = 'B';
    file[1] = 'M';
    Put32(file.data() + 2, uint32_t(file.size()));
    uint32_t colours = 0;
    // The header fields are read only when 40 bytes are there. With a shorter handle the pixel
    // offset stays 0 and the decision is left to the reader.
    if (size >= kInfoHeaderSize) {
        const uint32_t headerSize = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
        const int bits = data[14] | data[15] << 8;
        const uint32_t used = uint32_t(data[32] | data[33] << 8 | data[34] << 16 | uint32_t(data[35]) << 24);
        // A count of 0 stands for the full table. At 8 bits that is 256 entries, so the pixels
        // start at 14 + 40 + 1024 = 1078.
        colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
        Put32(file.data() + 10, kFileHeaderSize + headerSize + 4 * colours);
    }
    MemorySource source(file.data(), uint32_t(file.size()));
    SourcePicture picture;
    if (ReadBmpPicture(source, &picture) != 0) return nullptr;
    PixelBuffer* buffer = MakePixelImage(picture);
    return buffer != nullptr ? PixelObjectOf(buffer) : nullptr;
}

int32_t ClipboardPutPaintPicture(PixelBufferObject* picture, const PortRect& rect, PixelBufferObject* mask) {
    if (picture == nullptr) return kClipboardFormatAbsent;
    PortRect r = picture->buffer.rect;
    PortRect inside;
    // Without an overlap the picture's whole rectangle is used. Clipping affects just the
    // rectangle sent along; the DIB still holds the full picture.
    if (SectPortRect(rect, r, &inside)) r = inside;
    if (mask != nullptr) {
        // The mask's stored record after its rectangle and depth word.
        const uint32_t record = GetRecordSize(&mask->buffer);
        Handle data = AllocHandle(kMaskHeaderSize + record);
        if (data == nullptr) return kClipboardNoMemory;
        auto* bytes = static_cast<uint8_t*>(HandleData(data));
        PutRect(bytes, mask->buffer.rect);
        Put16(bytes + 8, 0);
        // The handle was sized by GetRecordSize; cutting it to the end that WriteRecord returns
        // leaves no unused bytes behind the record.
        const uint32_t end = WriteRecord(&mask->buffer, data, kMaskHeaderSize);
        ResizeHandle(data, end);
        const int32_t put = ClipboardPutHandle(kClipPaintPicture, data);
        FreeHandle(data);
        // A mask that could not be put ends the operation before the picture is offered.
        if (put != kClipboardDone) return put;
    }
    Handle dib = PackedDibOfImage(picture);
    if (dib == nullptr) return kClipboardNoMemory;
    return ::ClipboardPutPicture(dib, r);
}

bool ClipboardGetPicture(PixelBufferObject* picture, PortRect* rect) {
    if (picture == nullptr || rect == nullptr) return false;
    Handle dib = nullptr;
    PortRect r{};
    if (!::ClipboardGetPicture(&dib, &r)) return false;
    PixelBufferObject* read = ImageOfPackedDib(dib);
    FreeHandle(dib);
    if (read == nullptr) return false;
    // Resized before the port is opened, so that drawing meets the new rectangle; kKeepMode leaves
    // the image's own mode in place. The decoded image starts at (0, 0), hence the separate source
    // and destination rectangles in Copy.
    SetRectangle(&picture->buffer, &r, kKeepMode);
    if (SetPort(&picture->buffer)) {
        SetPortNormalColors();
        Copy(&read->buffer, read->buffer.rect, r, 0);
        ResetPort();
    }
    Release(read);
    *rect = r;
    return true;
}

bool ClipboardGetPaintPicture(PixelBufferObject* mask, const PortRect& rect) {
    if (mask == nullptr) return false;
    Handle data = ClipboardGetNewHandle(kClipPaintPicture);
    if (data == nullptr) return false;
    bool ok = false;
    // Strictly more than the header, so the rectangle can be read and at least one byte of record
    // follows.
    if (GetHandleSize(data) > kMaskHeaderSize) {
        const auto* bytes = static_cast<const uint8_t*>(HandleData(data));
        const PortRect stored{Get16(bytes), Get16(bytes + 2), Get16(bytes + 4), Get16(bytes + 6)};
        PixelBufferObject* read = NewPixelImage();
        if (read != nullptr && ReadRecord(&read->buffer, data, kMaskHeaderSize) != 0) {
            // The record is read first and its image then placed at the stored rectangle, which
            // serves as the source of the copy; the destination is the caller's rectangle.
            SetRectangle(&read->buffer, &stored, 0);
            SetRectangle(&mask->buffer, &rect, 0);
            if (SetPort(&mask->buffer)) {
                SetPortNormalColors();
                Copy(&read->buffer, read->buffer.rect, rect, 0);
                ResetPort();
                ok = true;
            }
        }
        Release(read);
    }
    FreeHandle(data);
    return ok;
}
