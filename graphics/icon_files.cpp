/*
 * Takes one image out of an icon or cursor file, and checks a Windows icon image's header against
 * its length so that it can be cut into a colour part and a mask. Reading goes from file header to
 * directory entry to image bytes, which land in a new handle the caller owns. ReadIconImageLayout
 * is the gate for stored images: SplitIconImage copies by the sizes it works out and checks
 * nothing further. The mask of a one-bit icon involves no file and is filled from its 128 kept
 * bytes.
 */
#include "graphics/icon_files.h"

#include <cstring>
#include "graphics/picture_decoders.h"
#include "graphics/seed_fill.h"
#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"

namespace {

constexpr uint32_t kFileHeaderSize = 6;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kEntryHotSpotXAt = 4, kEntryHotSpotYAt = 6, kEntrySizeAt = 8, kEntryOffsetAt = 12;
// DIB header fields.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeaderWidthAt = 4, kHeaderHeightAt = 8, kHeaderBitsAt = 14, kHeaderColorsUsedAt = 32;
constexpr uint32_t kCoreBitsAt = 10;
constexpr int32_t kMaxIconSide = 256;

// For malformed data; failed seeks, image reads and allocations return null without passing here.
Handle Refuse() {
    SetUtilityError(kErrIconFileInvalid, nullptr);
    return nullptr;
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

Handle ReadIconImage(ByteSource& source, int index, PortPoint* hotSpot) {
    uint8_t header[kFileHeaderSize];
    if (!source.ReadExactly(header, kFileHeaderSize)) return Refuse();
    uint16_t type = Le16(header + 2), count = Le16(header + 4);
    // Checked before the seek, so the entry position cannot come from a negative or too large
    // index.
    if (Le16(header) != 0 || (type != kIconFileType && type != kCursorFileType) || index < 0 || index >= count)
        return Refuse();
    uint8_t entry[kEntrySize];
    if (!source.Seek(kFileHeaderSize + kEntrySize * uint32_t(index)) || !source.ReadExactly(entry, kEntrySize))
        return nullptr;
    // Set before the image is read, so it can change even when null is returned. In an icon file
    // these two fields hold planes and bit count, so the value means something for cursors only.
    if (hotSpot) *hotSpot = PortPoint{int16_t(Le16(entry + kEntryHotSpotYAt)), int16_t(Le16(entry + kEntryHotSpotXAt))};
    uint32_t size = Le32(entry + kEntrySizeAt);
    // Comes before the allocation, so a damaged length cannot ask for a huge block.
    if (size > kMaxIconImageSize) return Refuse();
    OwnedHandle image(AllocHandle(size));
    if (!image) return nullptr;
    {
        // The inner block ends the lock before the handle is released to the caller or freed.
        HandleLock lock(image.get());
        if (!source.Seek(Le32(entry + kEntryOffsetAt)) || !source.ReadExactly(lock.data(), size)) return nullptr;
    }
    return image.release();
}

Handle ReadIcoFile(const unsigned char* path, int index, PortPoint* hotSpot) {
    auto file = FileSource::Open(path);
    if (!file) return nullptr;
    return ReadIconImage(*file, index, hotSpot);
}

uint32_t DibColorCount(const uint8_t* header) {
    uint32_t size = Le32(header);
    int bits = size == kCoreHeaderSize ? Le16(header + kCoreBitsAt) : Le16(header + kHeaderBitsAt);
    // The 12-byte header ends before the colours-used field, so there the bit depth alone decides.
    if (size != kCoreHeaderSize) {
        uint32_t used = Le32(header + kHeaderColorsUsedAt);
        if (used) return used;
    }
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

uint32_t DibColorTableSize(const uint8_t* header) {
    return DibColorCount(header) * (Le32(header) == kCoreHeaderSize ? 3 : 4);
}

bool ReadIconImageLayout(const uint8_t* image, uint32_t size, IconImageLayout* layout) {
    if (size < kInfoHeaderSize || Le32(image) < kInfoHeaderSize || Le32(image) > size) return false;
    IconImageLayout l;
    l.width = int32_t(Le32(image + kHeaderWidthAt));
    int32_t fullHeight = int32_t(Le32(image + kHeaderHeightAt));
    l.bitCount = Le16(image + kHeaderBitsAt);
    // The header's height counts colour and mask rows together, hence the doubled limit: 64 means
    // an icon of 32 rows.
    if (l.width <= 0 || l.width > kMaxIconSide || fullHeight <= 0 || fullHeight > 2 * kMaxIconSide) return false;
    if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24 && l.bitCount != 32) return false;
    l.height = fullHeight / 2;
    l.colorCount = DibColorCount(image);
    if (l.colorCount > 256) return false;
    // Rows are padded to 4 bytes: 17 pixels of 4 bits are 68 bits, which take 12 bytes.
    l.colorRowBytes = uint32_t((l.width * l.bitCount + 31) / 32 * 4);
    // Summed in 64 bits so that it cannot wrap. A 32 × 32 image of 4 bits takes 40 + 64 + 512 =
    // 616 bytes, then 128 for the mask.
    uint64_t colorPart = uint64_t(Le32(image)) + 4ull * l.colorCount + uint64_t(l.height) * l.colorRowBytes;
    l.maskRowBytes = uint32_t(l.width / 8);
    uint64_t mask = uint64_t(l.height) * l.maskRowBytes;
    if (colorPart + mask > size) return false;
    l.colorPartSize = uint32_t(colorPart);
    l.maskSize = uint32_t(mask);
    *layout = l;
    return true;
}

bool SplitIconImage(Handle image, Handle* colorPart, Handle* mask) {
    if (!image) return false;
    HandleLock lock(image);
    IconImageLayout layout;
    if (!ReadIconImageLayout(lock.data(), GetHandleSize(image), &layout)) return false;
    OwnedHandle color(AllocHandle(layout.colorPartSize));
    OwnedHandle bits(AllocHandle(layout.maskSize));
    if (!color || !bits) return false;
    uint8_t* c = static_cast<uint8_t*>(HandleData(color.get()));
    std::memcpy(c, lock.data(), layout.colorPartSize);
    // Without the mask rows behind it, the colour part would be misread under the doubled height.
    PutLe32(c + kHeaderHeightAt, uint32_t(layout.height));
    uint8_t* m = static_cast<uint8_t*>(HandleData(bits.get()));
    std::memcpy(m, lock.data() + layout.colorPartSize, layout.maskSize);
    FlipRows(m, layout.height, int32_t(layout.maskRowBytes));
    *colorPart = color.release();
    *mask = bits.release();
    return true;
}

Handle MakeMonoIconMask(Handle data) {
    if (!data || GetHandleSize(data) < kMonoIconBytes) return nullptr;
    OwnedHandle mask(AllocHandle(kMonoIconBytes));
    if (!mask) return nullptr;
    // The icon is kept with 1 for white: back to 1 for black for the fill.
    uint8_t image[kMonoIconBytes];
    const uint8_t* kept = static_cast<const uint8_t*>(HandleData(data));
    for (uint32_t i = 0; i < kMonoIconBytes; ++i) image[i] = uint8_t(~kept[i]);
    uint8_t* out = static_cast<uint8_t*>(HandleData(mask.get()));
    if (!FillInteriorMask(image, 4, out, 4, 32, 2)) return nullptr;
    // The fill marks the inside, so it is inverted: 0x3C becomes 0xC3.
    for (uint32_t i = 0; i < kMonoIconBytes; ++i) out[i] = uint8_t(~out[i]);
    return mask.release();
}
