// Turns the icon library's text pictures and tables into its resources.
#include "icons/icon_library.h"

#include <cstring>
#include <string>
#include <vector>

#include "icons/icon_pictures.h"
#include "platform/util/resources.h"

namespace {

// Fills one resource module from compiled-in tables of icons, cursors and names. Each icon becomes
// a pixel index array plus a map of its white pixels; a flood fill over that map decides the mask,
// and the packed image and its group are stored under the same id. Cursors skip the fill, since
// their characters already mark what shows. Every picture is 32 by 32, and everything passes
// through byte vectors built low byte first.
constexpr int kSide = 32;

void Put16(std::vector<uint8_t>& bytes, uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<uint8_t>& bytes, uint32_t v) {
    Put16(bytes, v & 0xFFFF);
    Put16(bytes, v >> 16);
}

// Pixels outside the picture (white and reachable from the border) are
// transparent, so an icon shows on whatever it is drawn over.
std::vector<bool> OutsideOf(const std::vector<bool>& white) {
    std::vector<bool> outside(size_t(kSide) * kSide, false);
    std::vector<int> stack;
    // Every border pixel is a starting point. The corners are pushed twice, which the test after
    // the pop absorbs.
    for (int i = 0; i < kSide; ++i)
        for (int edge : {i, (kSide - 1) * kSide + i, i * kSide, i * kSide + kSide - 1}) stack.push_back(edge);
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        // Marking happens on the pop, not the push, so a pixel may wait on the stack several times
        // but spreads only once. Black pixels stop the fill, and white enclosed by them stays
        // opaque.
        if (outside[size_t(at)] || !white[size_t(at)]) continue;
        outside[size_t(at)] = true;
        const int x = at % kSide, y = at / kSide;
        // Without the edge tests a step right from x = 31 would land on x = 0 of the next row.
        // Only four directions are tried, so a diagonal black line also holds the fill back.
        if (x > 0) stack.push_back(at - 1);
        if (x < kSide - 1) stack.push_back(at + 1);
        if (y > 0) stack.push_back(at - kSide);
        if (y < kSide - 1) stack.push_back(at + kSide);
    }
    return outside;
}

// A Windows icon image: the header, the colour table, the colour rows and
// the AND mask, both bottom-up.
std::vector<uint8_t> IconImage(int bitCount, const std::vector<uint8_t>& pixels, const std::vector<bool>& transparent) {
    static const uint8_t kSixteen[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                            {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                            {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                            {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    const int colours = 1 << bitCount;
    // Bitmap rows must fill whole groups of four bytes. These do without padding: 4 or 16 bytes of
    // colour for 1 or 4 bits, and 4 of mask.
    const int colourRow = kSide * bitCount / 8, maskRow = kSide / 8;
    std::vector<uint8_t> bytes;
    Put32(bytes, 40);
    Put32(bytes, kSide);
    // The height is doubled because an icon's header counts the colour rows and the mask rows
    // together.
    Put32(bytes, kSide * 2);
    Put16(bytes, 1);
    Put16(bytes, uint32_t(bitCount));
    Put32(bytes, 0);
    Put32(bytes, uint32_t((colourRow + maskRow) * kSide));
    // The last of these zeros is in the colour count fields, where zero means a full table of 2 or
    // 16 entries.
    for (int i = 0; i < 4; ++i) Put32(bytes, 0);
    for (int i = 0; i < colours; ++i) {
        // Two colours are black and white; sixteen the standard ones.
        const uint8_t* rgb = bitCount == 1 ? kSixteen[i == 0 ? 0 : 15] : kSixteen[i];
        // Table entries are stored blue, green, red and a zero byte.
        bytes.insert(bytes.end(), {rgb[2], rgb[1], rgb[0], 0});
    }
    for (int y = kSide - 1; y >= 0; --y)
        for (int b = 0; b < colourRow; ++b) {
            uint8_t byte = 0;
            const int perByte = 8 / bitCount;
            for (int k = 0; k < perByte; ++k) {
                const int x = b * perByte + k;
                // The leftmost pixel takes the highest bits: with 4 bits, pixels 3 and 12 give
                // 0x3C. An index too large for bitCount would spill into its left neighbour.
                byte = uint8_t(byte | (pixels[size_t(y * kSide + x)] << (8 - bitCount * (k + 1))));
            }
            bytes.push_back(byte);
        }
    for (int y = kSide - 1; y >= 0; --y)
        for (int b = 0; b < maskRow; ++b) {
            uint8_t byte = 0;
            for (int k = 0; k < 8; ++k)
                if (transparent[size_t(y * kSide + b * 8 + k)]) byte = uint8_t(byte | (0x80 >> k));
            bytes.push_back(byte);
        }
    return bytes;
}

// An icon group of one entry naming the image of the same id.
std::vector<uint8_t> IconGroup(uint16_t id, int bitCount, uint32_t imageSize) {
    std::vector<uint8_t> bytes;
    // A six-byte header (reserved, type 1 for icons, one entry) is followed by a 14-byte entry.
    // Its size field must match the stored image's length.
    Put16(bytes, 0);
    Put16(bytes, 1);
    Put16(bytes, 1);
    bytes.insert(bytes.end(), {uint8_t(kSide), uint8_t(kSide), uint8_t(bitCount == 4 ? 16 : 2), 0});
    Put16(bytes, 1);
    Put16(bytes, uint32_t(bitCount));
    Put32(bytes, imageSize);
    Put16(bytes, id);
    return bytes;
}

std::vector<uint8_t> CursorBytes(const LibraryCursorPicture& picture) {
    constexpr int rowBytes = kSide / 8;
    // AND 1 with XOR 0 leaves the screen unchanged, so the cursor starts fully transparent. 'X'
    // clears the AND bit for black, 'o' also sets the XOR bit for white, and other characters or a
    // row's early end leave pixels transparent.
    std::vector<uint8_t> andMask(size_t(rowBytes) * kSide, 0xFF), xorMask(size_t(rowBytes) * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide && picture.rows[y][x]; ++x) {
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            const size_t i = size_t(y * rowBytes + x / 8);
            if (picture.rows[y][x] == 'X') andMask[i] &= uint8_t(~bit);
            if (picture.rows[y][x] == 'o') andMask[i] &= uint8_t(~bit), xorMask[i] |= bit;
        }
    std::vector<uint8_t> bytes;
    // The hot spot is fixed at the centre, (16, 16), for every cursor.
    Put16(bytes, kSide / 2);
    Put16(bytes, kSide / 2);
    Put16(bytes, kSide);
    Put16(bytes, kSide);
    bytes.insert(bytes.end(), andMask.begin(), andMask.end());
    bytes.insert(bytes.end(), xorMask.begin(), xorMask.end());
    return bytes;
}

std::vector<uint8_t> NameTableBytes(const IconNameEntry* entries, int count) {
    std::vector<uint8_t> bytes;
    Put16(bytes, uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const size_t n = std::strlen(entries[i].name);
        Put16(bytes, entries[i].id);
        // The length is one byte and no terminator follows, so a name must not exceed 255 bytes or
        // a reader would lose its place in the table.
        bytes.push_back(uint8_t(n));
        bytes.insert(bytes.end(), entries[i].name, entries[i].name + n);
    }
    return bytes;
}

// The name an id has in a table ("" for none).
const char* NameIn(const IconNameEntry* entries, int count, uint16_t id) {
    for (int i = 0; i < count; ++i)
        if (entries[i].id == id) return entries[i].name;
    return "";
}

// A null or empty name is passed on as null, so an id that NameIn can't find gives an unnamed
// resource.
void Add(ModuleHandle module, uint16_t kind, uint16_t id, const char* name, const std::vector<uint8_t>& bytes) {
    AddModuleResource(module, kind, id, name != nullptr && *name ? name : nullptr, bytes.data(), uint32_t(bytes.size()));
}

void AddIcon(ModuleHandle module, uint16_t id, int bitCount, const std::vector<uint8_t>& pixels,
             const std::vector<bool>& white) {
    // The image is built first because the group records its byte size.
    const std::vector<uint8_t> image = IconImage(bitCount, pixels, OutsideOf(white));
    Add(module, kLibraryIconImageKind, id, nullptr, image);
    Add(module, kLibraryIconGroupKind, id, NameIn(kIconNameTable, kIconNameTableCount, id),
        IconGroup(id, bitCount, uint32_t(image.size())));
}

}  // namespace

ModuleHandle RegisterIconLibrary() {
    ModuleHandle module = AddResourceModule(kIconLibraryName);
    // Any icon group already present means the module was filled earlier, so nothing is added
    // twice.
    if (CountModuleResources(module, kLibraryIconGroupKind) != 0) return module;
    for (int i = 0; i < kMonoIconPictureCount; ++i) {
        const MonoIconPicture& picture = kMonoIconPictures[i];
        std::vector<uint8_t> pixels(size_t(kSide) * kSide);
        std::vector<bool> white(pixels.size());
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Bit 31 is the leftmost pixel: a row of 0x80000000 is black only at x = 0.
                const bool black = (picture.rows[y] >> (31 - x)) & 1;
                pixels[size_t(y * kSide + x)] = black ? 0 : 1;   // table entry 1 is white
                white[size_t(y * kSide + x)] = !black;
            }
        AddIcon(module, picture.id, 1, pixels, white);
    }
    for (int i = 0; i < kColorIconPictureCount; ++i) {
        const ColorIconPicture& picture = kColorIconPictures[i];
        std::vector<uint8_t> pixels(size_t(kSide) * kSide);
        std::vector<bool> white(pixels.size());
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const char c = picture.rows[y][x];
                // One uppercase hexadecimal digit per pixel: '7' gives 7 and 'C' gives 12. A
                // lowercase 'a' would give 42, beyond the 16 colours.
                const uint8_t index = uint8_t(c >= 'A' ? c - 'A' + 10 : c - '0');
                pixels[size_t(y * kSide + x)] = index;
                // Only index 15 counts as white, so even a light grey outline stops the fill.
                white[size_t(y * kSide + x)] = index == 15;
            }
        AddIcon(module, picture.id, 4, pixels, white);
    }
    for (int i = 0; i < kLibraryCursorPictureCount; ++i) {
        const LibraryCursorPicture& picture = kLibraryCursorPictures[i];
        Add(module, kLibraryCursorKind, picture.id, NameIn(kCursorNameTable, kCursorNameTableCount, picture.id),
            CursorBytes(picture));
    }
    Add(module, kIconNameTableKind, kIconNameTableId, nullptr, NameTableBytes(kIconNameTable, kIconNameTableCount));
    Add(module, kCursorNameTableKind, kCursorNameTableId, nullptr,
        NameTableBytes(kCursorNameTable, kCursorNameTableCount));
    return module;
}
