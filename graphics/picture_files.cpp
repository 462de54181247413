/*
 * Picks a reader by file extension, lets it fill a SourcePicture, and turns that into a
 * PixelBuffer in the program's own palette. Import drives the sequence and reports the outcome
 * through SetUtilityError, so a null result comes with an error number. MakePixelImage converts
 * row by row: one-bit pixels are inverted, 4- and 8-bit pixels go through a map of whole bytes
 * from BuildColorMap, and 24-bit pixels are each reduced to a palette index. The source rows are
 * released once they are converted.
 */
#include "graphics/picture_files.h"

#include <algorithm>
#include <cstring>

#include "graphics/color_model.h"
#include "graphics/device_bitmaps.h"
#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "stackdb/keva.h"

namespace {

// The colours of 4-bit pictures without a table, by pixel value.
constexpr uint8_t kBuiltIn16[16] = {15, 10, 9, 11, 4, 5, 13, 14, 12, 3, 8, 1, 6, 2, 7, 0};
// The depth table of 8 bits to 16 colours.
constexpr int kIndexTo16Colours = 7;

// Builds a counted string from name to compare with. The name may have at most 15 characters, as
// the array also holds the length byte.
bool ExtensionIs(const unsigned char* extension, const char* name) {
    unsigned char counted[16];
    counted[0] = uint8_t(std::strlen(name));
    std::memcpy(counted + 1, name, counted[0]);
    return EqualPStringsByMode(extension, counted, kCompareIgnoreCaseAndMarks);
}

// A table entry's palette index, its channels taken as byte × 256.
uint8_t EntryIndex(uint8_t red, uint8_t green, uint8_t blue) {
    return PaletteIndexOf(RgbToColorValue(RgbColor{uint16_t(red << 8), uint16_t(green << 8), uint16_t(blue << 8)}));
}

PixelBuffer* Fail(int32_t error) {
    SetUtilityError(error, nullptr);
    return nullptr;
}

using Reader = int32_t (*)(ByteSource&, SourcePicture*);

// An empty file is reported as a bad format, not as missing. The error is cleared at the start and
// again on success, so a number set along the way does not outlive a good import.
PixelBuffer* Import(const unsigned char* path, Reader reader) {
    SetUtilityError(0, nullptr);
    auto file = FileSource::Open(path);
    if (!file) return Fail(kErrImportFileNotFound);
    if (file->Length() == 0) return Fail(kErrImportFormat);
    SourcePicture picture;
    int32_t error = reader(*file, &picture);
    if (error != 0) return Fail(error);
    PixelBuffer* buffer = MakePixelImage(picture);
    if (buffer == nullptr) return Fail(kErrImportOutOfMemory);
    SetUtilityError(0, nullptr);
    return buffer;
}

}  // namespace

PictureFileKind PictureFileKindOf(const unsigned char* path) {
    unsigned char extension[256];
    _GTN_GETEXTENSION(path, extension);
    if (extension[0] > 15) return kPictureNone;
    if (ExtensionIs(extension, "bmp")) return kPictureBmp;
    if (ExtensionIs(extension, "pcx") || ExtensionIs(extension, "pcc")) return kPicturePcx;
    return kPictureNone;
}

PixelBuffer* ImportBmpFile(const unsigned char* path) { return Import(path, &ReadBmpPicture); }

PixelBuffer* ImportPcxFile(const unsigned char* path) { return Import(path, &ReadPcxPicture); }

PixelBuffer* ImportPictureFile(const unsigned char* path) {
    switch (PictureFileKindOf(path)) {
    case kPictureBmp: return ImportBmpFile(path);
    case kPicturePcx: return ImportPcxFile(path);
    default: return Fail(kErrImportFormat);
    }
}

// Fills all 256 entries of map, each translating one whole source byte. At 8 bits that is one
// pixel; at other depths it is two 4-bit pixels at once. A null table selects the defaults: the
// pixel's own number at 8 bits, the built-in colours at 4.
void BuildColorMap(const uint8_t* table, uint8_t* map, int bits, int count, bool rgbOrder) {
    if (bits == 8) {
        // Entries the table does not hold keep their own number.
        for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
        for (int i = 0; i < count && i < 256 && table; ++i) {
            const uint8_t* e = table + 3 * i;
            map[i] = rgbOrder ? EntryIndex(e[0], e[1], e[2]) : EntryIndex(e[2], e[1], e[0]);
        }
        return;
    }
    uint8_t v[16];
    const uint8_t* toColours = DepthTable(kIndexTo16Colours);
    for (int i = 0; i < 16; ++i) {
        if (table && i < count) {
            // The 16 entries are read blue, green, red whatever the file's order:
            // stored pictures look as they always did.
            const uint8_t* e = table + 3 * i;
            v[i] = toColours ? toColours[EntryIndex(e[2], e[1], e[0])] : 0;
        } else {
            // With a table, values past its end become 0; the built-in colours serve only when
            // there is no table at all.
            v[i] = table ? 0 : kBuiltIn16[i];
        }
    }
    // Both nibbles are translated together. With the built-in colours, byte 0x21 becomes 16 × 9 +
    // 10 = 0x9A.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) map[16 * i + j] = uint8_t(16 * v[i] + v[j]);
}

PixelBuffer* MakePixelImage(SourcePicture& picture) {
    const int d = picture.bitsPerPixel;
    PixelBuffer* buffer = NewPixelBuffer();
    ++buffer->lockCount;
    // 24-bit pictures share mode 1 with 8-bit ones, because their pixels become one-byte palette
    // indexes.
    buffer->mode = uint8_t(d == 1 ? 0 : d == 4 ? 3 : 1);
    SetRectangle(buffer, &picture.rect, kKeepModeRecomputeEffective);
    ReleaseDescriptorBitmap(&buffer->bits);
    const uint32_t size = GetExpandedSize(buffer);
    FreeHandle(buffer->pixels);
    buffer->pixels = AllocBlockHandle(size);
    if (buffer->pixels == nullptr) {
        FreePixelBuffer(buffer);
        return nullptr;
    }
    const int targetBits = d == 24 ? 8 : d;
    // T is the target's row size, taken from the buffer's bounds, and S the source's with the
    // file's own padding. Either can be the larger, so the loops below stop at the smaller.
    const int32_t T = RectWidth(buffer->bounds) * targetBits / 8;
    const int32_t S = picture.rowBytes;
    const int32_t width = RectWidth(picture.rect), height = RectHeight(picture.rect);
    uint8_t map[256];
    if (d == 4 || d == 8) BuildColorMap(picture.tableCount ? picture.table : nullptr, map, d, picture.tableCount,
                                        picture.rgbOrder);
    {
        // The lock's scope ends before the pixel handle is passed on or freed below.
        HandleLock lock(buffer->pixels);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = picture.rows.get() + int64_t(y) * S;
            uint8_t* t = lock.data() + buffer->rowOffset + int64_t(y) * T;
            // The branches may write fewer than T bytes, so the rest of the row is cleared first.
            std::memset(t, 0, size_t(T));
            if (d == 1) {
                // The file's 1 is white, the buffer's 1 black; the colours are not used.
                const int32_t n = std::min(S, T);
                for (int32_t i = 0; i < n; ++i) t[i] = uint8_t(~s[i]);
                // Bits past the picture's width stay white.
                if (width % 8 && width / 8 < T) t[width / 8] &= uint8_t(0xFF00 >> (width % 8));
                for (int32_t i = (width + 7) / 8; i < n; ++i) t[i] = 0;
            } else if (d == 24) {
                const int32_t n = std::min({S / 3, T, width});
                for (int32_t i = 0; i < n; ++i)
                    t[i] = PaletteIndexOf(RgbBytesToColorValue(s[3 * i + 2], s[3 * i + 1], s[3 * i]));
            } else {
                // The used bytes through the map; a 4-bit picture of odd width
                // keeps the colour of its last pixel.
                const int32_t room = std::min(S, T);
                int32_t used = std::min(d == 8 ? width : width / 2, room);
                for (int32_t i = 0; i < used; ++i) t[i] = map[s[i]];
                // A width of 5 maps two whole bytes, then the third with its unused low nibble set
                // to 15, the same value the padding gets.
                if (d == 4 && (width & 1) && used < room) t[used] = map[s[used] | 0x0F], ++used;
                // The rest of the source row's bytes, as the file's padding.
                for (int32_t i = used; i < room; ++i) t[i] = map[255];
            }
        }
    }
    picture.rows = OwnedBlock();
    const int effective = buffer->effectiveMode;
    // When the effective mode can be used as it is, the bitmap is made at once and the pixels are
    // dropped. Otherwise the expanded pixels are kept, since SetMode still has to change the
    // buffer to the other mode.
    if (EffectiveColorMode(int16_t(effective)) == effective) {
        BitmapFromPixels(buffer->pixels, &buffer->bits, PortRect{0, 0, int16_t(RectHeight(buffer->bounds)),
                                                                 int16_t(RectWidth(buffer->bounds))},
                         buffer->bounds, BitsPerPixelOfMode(effective), buffer->rowOffset);
        FreeHandle(buffer->pixels);
        buffer->pixels = nullptr;
        buffer->state = kBufferLive;
    } else {
        buffer->state = kBufferExpanded;
        SetMode(buffer, EffectiveColorMode(int16_t(effective)));
    }
    --buffer->lockCount;
    return buffer;
}
