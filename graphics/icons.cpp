/*
 * Turns icon resources into icon handles in two steps. The Load functions bring stored data into
 * the kept form, with one-bit rows inverted and big-endian fields swapped, and the Create
 * functions expect that form, so a raw resource must not be passed to them. MakeIconFromResource
 * runs both steps and frees the data; LoadIconData stops after the first and leaves the handle to
 * the caller. Windows icon images skip the conversion and are checked when the icon is made. The
 * system icons come from a fixed table that serves lookups by position, id and name.
 */
#include "graphics/icons.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/icon_files.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "stackdb/keva.h"

namespace {

// Fields of the colour icon record (big-endian as stored).
constexpr uint32_t kRecordRowBytesAt = 4, kRecordBoundsAt = 6, kRecordPixelSizeAt = 32, kRecordMaskRowBytesAt = 54,
                   kRecordImageRowBytesAt = 68, kRecordBitsAt = 82;
// A 6-byte group header, then 12 bytes into the first entry, where its image id stands.
constexpr uint32_t kGroupFirstIdAt = 18;
constexpr int kCell = 32;

void Swap16(uint8_t* p) { std::swap(p[0], p[1]); }
uint16_t Le16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Rows of `from` bytes repacked into 32 rows of 4 bytes (the rest `fill`).
std::vector<uint8_t> CellRows(const uint8_t* rows, uint32_t rowBytes, int height, uint8_t fill) {
    std::vector<uint8_t> cell(size_t(kCell) * 4, fill);
    // A smaller icon sits at the top left and a larger one is cut. With 16 rows of 2 bytes, the
    // last 2 bytes of those rows and rows 16 to 31 keep the fill.
    for (int y = 0; y < std::min(height, kCell); ++y)
        std::memcpy(cell.data() + y * 4, rows + size_t(y) * rowBytes, std::min<uint32_t>(rowBytes, 4));
    return cell;
}

// The XOR bits of a one-bit icon kept with 1 for white: clear where the AND
// mask keeps the screen, which would otherwise be inverted there.
std::vector<uint8_t> TransparentXor(const uint8_t* kept, const uint8_t* andMask) {
    std::vector<uint8_t> bits(kMonoIconBytes);
    // For example, kept 0xF0 with AND mask 0xCC gives 0xF0 & 0x33 = 0x30.
    for (uint32_t i = 0; i < kMonoIconBytes; ++i) bits[i] = uint8_t(kept[i] & ~andMask[i]);
    return bits;
}

}  // namespace

// The position in this table is the number LoadSystemIcon accepts and the order GetSystemIconIds
// writes, so reordering the rows changes what callers get.
const SystemIconRow kSystemIcons[kSystemIconCount] = {
    {32512, "Application"}, {32516, "Asterisk"}, {32515, "Exclamation"}, {32513, "Hand"}, {32514, "Question"},
};

Handle LoadMonoIconData(ModuleHandle module, uint16_t id) {
    Handle h = LoadModuleResourceById(module, id, kMonoIconResourceKind);
    if (h == nullptr) return nullptr;
    // The size must match exactly, since the data has no header to tell another icon size. The
    // handle is not yet in an owner here, so it is freed by hand.
    if (GetHandleSize(h) != kMonoIconBytes) {
        FreeHandle(h);
        return nullptr;
    }
    uint8_t* p = static_cast<uint8_t*>(HandleData(h));
    // Inverted in place; MakeMonoIconMask turns a copy back before it fills.
    for (uint32_t i = 0; i < kMonoIconBytes; ++i) p[i] = uint8_t(~p[i]);
    return h;
}

Handle LoadColorIconData(ModuleHandle module, uint16_t id) {
    OwnedHandle h(LoadModuleResourceById(module, id, kColorIconResourceKind));
    if (!h) return nullptr;
    const uint32_t size = GetHandleSize(h.get());
    if (size < kRecordBitsAt) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(HandleData(h.get()));
    // The swaps come before the reads below, which take the fields as little-endian. Running them
    // twice on one record would undo them.
    Swap16(p + kRecordRowBytesAt);
    for (int i = 0; i < 4; ++i) Swap16(p + kRecordBoundsAt + 2 * i);
    Swap16(p + kRecordPixelSizeAt);
    Swap16(p + kRecordMaskRowBytesAt);
    Swap16(p + kRecordImageRowBytesAt);
    // The bounds are top, left, bottom, right, so this is bottom minus top, both signed.
    const int height = int16_t(Le16At(p + kRecordBoundsAt + 4)) - int16_t(Le16At(p + kRecordBoundsAt));
    // The top two bits are not part of the row length: 0x8004 means 4 bytes.
    const uint32_t maskRowBytes = Le16At(p + kRecordMaskRowBytesAt) & 0x3FFF;
    const uint32_t imageRowBytes = Le16At(p + kRecordImageRowBytesAt) & 0x3FFF;
    // A negative height would become a huge unsigned count in the product below.
    if (height < 0) return nullptr;
    // With 32 rows and 4 bytes in both row lengths this is 256, so the record needs at least 82 +
    // 256 + 8 = 346 bytes.
    const uint64_t bits = uint64_t(height) * (maskRowBytes + imageRowBytes);
    // The one-bit rows and the colour table's seed, flags and size must be there.
    if (kRecordBitsAt + bits + 8 > size) return nullptr;
    // Mask and image rows are inverted alike. For the mask this gives the AND sense, where 1 keeps
    // the screen.
    for (uint64_t i = 0; i < bits; ++i) p[kRecordBitsAt + i] = uint8_t(~p[kRecordBitsAt + i]);
    uint8_t* table = p + kRecordBitsAt + bits;
    // The seed in the first four bytes of the table stays in stored order.
    Swap16(table + 4);
    Swap16(table + 6);
    return h.release();
}

Handle LoadWindowsIconImage(ModuleHandle module, uint16_t id) {
    OwnedHandle group(LoadModuleResourceById(module, id, kIconGroupResourceKind));
    // The group must reach past the first entry's id, 20 bytes in all, before that id is read.
    if (!group || GetHandleSize(group.get()) < kGroupFirstIdAt + 2) return nullptr;
    const uint16_t first = Le16At(static_cast<const uint8_t*>(HandleData(group.get())) + kGroupFirstIdAt);
    return LoadModuleResourceById(module, first, kIconImageResourceKind);
}

// The caller owns the handle and must remember the kind, because the three forms carry no common
// tag. An unknown kind, kIconNone included, gives null.
Handle LoadIconData(uint16_t id, ModuleHandle module, int16_t kind) {
    switch (kind) {
    case kIconWindowsImage: return LoadWindowsIconImage(module, id);
    case kIconMono: return LoadMonoIconData(module, id);
    case kIconColorRecord: return LoadColorIconData(module, id);
    default: return nullptr;
    }
}

win::HICON CreateMonoIcon(Handle data, Handle mask) {
    if (data == nullptr || GetHandleSize(data) < kMonoIconBytes) return nullptr;
    OwnedHandle made;
    if (mask == nullptr) {
        // A mask made here belongs to `made` and is freed on return, while a mask passed in stays
        // the caller's.
        made.reset(MakeMonoIconMask(data));
        mask = made.get();
    }
    // Catches both a failed fill and a caller's mask that is too short.
    if (mask == nullptr || GetHandleSize(mask) < kMonoIconBytes) return nullptr;
    std::vector<uint8_t> xorBits = TransparentXor(static_cast<const uint8_t*>(HandleData(data)),
                                                  static_cast<const uint8_t*>(HandleData(mask)));
    return win::CreateIcon(nullptr, kCell, kCell, 1, 1, HandleData(mask), xorBits.data());
}

win::HICON CreateIconFromColorIcon(Handle record) {
    // Expects a record converted by LoadColorIconData. The sizes are checked again because the
    // handle alone does not prove where it came from.
    if (record == nullptr || GetHandleSize(record) < kRecordBitsAt) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(record));
    const int height = int16_t(Le16At(p + kRecordBoundsAt + 4)) - int16_t(Le16At(p + kRecordBoundsAt));
    const uint32_t maskRowBytes = Le16At(p + kRecordMaskRowBytesAt) & 0x3FFF;
    const uint32_t imageRowBytes = Le16At(p + kRecordImageRowBytesAt) & 0x3FFF;
    // Without one-bit image rows there is nothing to draw from; the colour pixels of the record
    // are not used here.
    if (imageRowBytes == 0 || height <= 0) return nullptr;
    if (kRecordBitsAt + uint64_t(height) * (maskRowBytes + imageRowBytes) > GetHandleSize(record)) return nullptr;
    // Outside the record's rows the AND bits are 1 and the XOR bits 0, so the rest of the cell
    // shows the screen.
    std::vector<uint8_t> andBits = CellRows(p + kRecordBitsAt, maskRowBytes, height, 0xFF);
    // The image rows follow directly after all the mask rows.
    std::vector<uint8_t> image = CellRows(p + kRecordBitsAt + size_t(height) * maskRowBytes, imageRowBytes, height, 0);
    std::vector<uint8_t> xorBits = TransparentXor(image.data(), andBits.data());
    return win::CreateIcon(nullptr, kCell, kCell, 1, 1, andBits.data(), xorBits.data());
}

win::HICON IconFromDib(Handle image) {
    if (image == nullptr) return nullptr;
    HandleLock lock(image);
    IconImageLayout layout;
    if (!ReadIconImageLayout(lock.data(), GetHandleSize(image), &layout)) return nullptr;
    // The colour part with the icon's own height.
    std::vector<uint8_t> color(lock.data(), lock.data() + layout.colorPartSize);
    const uint32_t height = uint32_t(layout.height);
    // The height field is at byte 8, low byte first. SetDIBits would otherwise take the mask rows
    // for colour rows.
    for (int i = 0; i < 4; ++i) color[8 + i] = uint8_t(height >> (8 * i));
    const uint32_t headerSize = Le32At(color.data());
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    const int w = layout.width, h = layout.height;
    // A 32-bit bitmap lets SetDIBits convert any accepted depth, so the icon is made in one
    // format.
    win::HBITMAP bitmap = win::CreateBitmap(w, h, 1, 32, nullptr);
    std::vector<uint32_t> bits(size_t(w) * h, 0);
    bool ok = false;
    if (bitmap) {
        // The pixels start after the header and its 4-byte colour entries. SetDIBits also turns
        // the bottom-up rows over, so the bits read back are top-down.
        ok = win::SetDIBits(dc, bitmap, 0, win::UINT(h), color.data() + headerSize + 4 * layout.colorCount,
                            reinterpret_cast<const win::BITMAPINFO*>(color.data()), win::DIB_RGB_COLORS) != 0 &&
             win::GetBitmapBits(bitmap, long(bits.size() * 4), bits.data()) > 0;
        win::DeleteObject(bitmap);
    }
    win::DeleteDC(dc);
    if (!ok) return nullptr;
    // The AND mask follows the colour rows, bottom-up, in rows of width / 8 bytes.
    const uint32_t maskRow = layout.maskRowBytes, padded = uint32_t(w + 15) / 16 * 2;
    std::vector<uint8_t> mask(size_t(padded) * h, 0xFF);
    const uint8_t* m = lock.data() + layout.colorPartSize;
    for (int y = 0; y < h; ++y) std::memcpy(mask.data() + size_t(y) * padded, m + size_t(h - 1 - y) * maskRow, maskRow);
    return win::CreateIcon(nullptr, w, h, 1, 32, mask.data(), bits.data());
}

// The Create functions answer null for null data, so a failed load needs no check of its own. The
// caller owns the icon.
win::HICON MakeIconFromResource(uint16_t id, ModuleHandle module, int16_t kind) {
    win::HICON icon = nullptr;
    OwnedHandle data;
    switch (kind) {
    case kIconWindowsImage:
        data.reset(LoadWindowsIconImage(module, id));
        icon = IconFromDib(data.get());
        break;
    case kIconColorRecord:
        data.reset(LoadColorIconData(module, id));
        icon = CreateIconFromColorIcon(data.get());
        break;
    case kIconMono:
        data.reset(LoadMonoIconData(module, id));
        icon = CreateMonoIcon(data.get(), nullptr);
        break;
    default: break;
    }
    return icon;
}

int SystemIconIndex(uint16_t id) {
    for (int i = 0; i < kSystemIconCount; ++i)
        if (kSystemIcons[i].id == id) return i;
    return -1;
}

win::HICON LoadSystemIcon(int number) {
    uint16_t id = 0;
    // Accepts a table position or an icon id. The ids lie far above 4, so the two ranges cannot be
    // confused: 3 and 32513 both give the hand.
    if (number >= 0 && number < kSystemIconCount) id = kSystemIcons[number].id;
    else if (SystemIconIndex(uint16_t(number)) >= 0) id = uint16_t(number);
    // The icon is the system's shared one, so it must not go to DestroyIconIfAny.
    return id ? win::LoadIcon(nullptr, win::MAKEINTRESOURCE(id)) : nullptr;
}

Handle GetSystemIconIds(int16_t* count) {
    Handle h = AllocHandle(2 * kSystemIconCount);
    if (h == nullptr) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(HandleData(h));
    // Ids are stored low byte first: 32512, or 0x7F00, becomes 00 7F.
    for (int i = 0; i < kSystemIconCount; ++i) p[2 * i] = uint8_t(kSystemIcons[i].id), p[2 * i + 1] = uint8_t(kSystemIcons[i].id >> 8);
    if (count) *count = kSystemIconCount;
    return h;
}

bool GetSystemIconName(uint16_t id, unsigned char* name) {
    int i = SystemIconIndex(id);
    if (i < 0) return false;
    // A counted string: length byte, then the characters without a terminator. The longest names
    // have 11 letters, so the caller needs 12 bytes.
    name[0] = uint8_t(std::strlen(kSystemIcons[i].name));
    std::memcpy(name + 1, kSystemIcons[i].name, name[0]);
    return true;
}

uint16_t SystemIconIdByName(const unsigned char* name) {
    if (name == nullptr) return 0;
    // Has to hold the longest table name and its length byte.
    unsigned char counted[32];
    for (const SystemIconRow& row : kSystemIcons) {
        counted[0] = uint8_t(std::strlen(row.name));
        std::memcpy(counted + 1, row.name, counted[0]);
        if (EqualPStringsByMode(counted, name, kCompareIgnoreCaseAndMarks)) return row.id;
    }
    // No row has id 0, so 0 can stand for not found.
    return 0;
}

bool SetIconFileExtension(const unsigned char* name, unsigned char* destination) {
    // The buffers must not overlap, and the destination needs room for the extension as well as
    // the name.
    std::memcpy(destination, name, size_t(name[0]) + 1);
    static const unsigned char kIco[] = {4, '.', 'i', 'c', 'o'};
    return _GTN_SETEXTENSION(destination, kIco);
}

void DestroyIconIfAny(win::HICON icon) {
    if (icon) win::DestroyIcon(icon);
}
