// Turns the text pictures into the resource bytes the drawing layer reads.
#include <cstring>
#include <string>
#include <vector>

#include "platform/util/resources.h"
#include "resources/graphics_images.h"

namespace {

// Packs pictures drawn as rows of letters into bytes and adds them to the program's resources.
// Cursors and system icons go straight through CursorBytes; a brush gives two resources under one
// id, a bitmap and a cursor, the cursor being redrawn as a 32-row letter picture first. The scroll
// bar images are added last.
constexpr int kPictureSide = 32;
constexpr int kBrushSide = 16;

void Put16(std::vector<uint8_t>& bytes, uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}

// {hot x, hot y, width, height, AND rows, XOR rows} of a square picture.
std::vector<uint8_t> CursorBytes(const char* const* rows, int rowCount, int side, int hotX, int hotY) {
    const int rowBytes = (side + 15) / 16 * 2;
    // All ones in AND and zeros in XOR mean transparent, so letters only need to change what
    // differs: 'X' ends as 0/0, 'o' as 0/1, 'i' as 1/1.
    std::vector<uint8_t> andMask(size_t(rowBytes) * side, 0xFF), xorMask(size_t(rowBytes) * side, 0x00);
    // A null row ends the picture and a short row ends at its zero, so the rest stays transparent.
    for (int y = 0; y < rowCount && rows[y]; ++y)
        for (int x = 0; x < side && rows[y][x]; ++x) {
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            const size_t i = size_t(y) * rowBytes + x / 8;
            switch (rows[y][x]) {
            case 'X': andMask[i] &= uint8_t(~bit); break;
            case 'o': andMask[i] &= uint8_t(~bit), xorMask[i] |= bit; break;
            case 'i': xorMask[i] |= bit; break;
            default: break;
            }
        }
    std::vector<uint8_t> bytes;
    Put16(bytes, uint16_t(hotX));
    Put16(bytes, uint16_t(hotY));
    Put16(bytes, uint16_t(side));
    Put16(bytes, uint16_t(side));
    bytes.insert(bytes.end(), andMask.begin(), andMask.end());
    bytes.insert(bytes.end(), xorMask.begin(), xorMask.end());
    return bytes;
}

// {width, height, mono rows, 1 white} of a brush.
std::vector<uint8_t> BrushBitmapBytes(const BrushPicture& brush) {
    std::vector<uint8_t> bytes;
    Put16(bytes, kBrushSide);
    Put16(bytes, kBrushSide);
    for (int y = 0; y < kBrushSide; ++y) {
        uint16_t row = 0xFFFF;
        for (int x = 0; x < kBrushSide && brush.rows[y] && brush.rows[y][x]; ++x)
            if (brush.rows[y][x] == 'X') row &= uint16_t(~(0x8000 >> x));
        // High byte first, unlike Put16, so the leftmost pixel is the top bit of the first byte: a
        // lone 'X' at x = 0 gives 7F FF.
        bytes.push_back(uint8_t(row >> 8));
        bytes.push_back(uint8_t(row));
    }
    return bytes;
}

// The cursor of a brush number: the brush's shape in the middle of a 32 ×
// 32 cursor, hot spot at its centre.
std::vector<uint8_t> BrushCursorBytes(const BrushPicture& brush) {
    std::vector<std::string> rows(kPictureSide, std::string(kPictureSide, '.'));
    // The offset 8 is (32 - 16) / 2; brush pixel (7, 7) lands on the hot spot (15, 15).
    for (int y = 0; y < kBrushSide; ++y)
        for (int x = 0; x < kBrushSide && brush.rows[y] && brush.rows[y][x]; ++x)
            if (brush.rows[y][x] == 'X') rows[y + 8][x + 8] = 'X';
    const char* pointers[kPictureSide];
    for (int y = 0; y < kPictureSide; ++y) pointers[y] = rows[y].c_str();
    return CursorBytes(pointers, kPictureSide, kPictureSide, 15, 15);
}

void Add(uint16_t kind, uint16_t id, const std::vector<uint8_t>& bytes) {
    AddModuleResource(nullptr, kind, id, nullptr, bytes.data(), uint32_t(bytes.size()));
}

}  // namespace

void RegisterGraphicsResources() {
    for (int i = 0; i < kCursorPictureCount; ++i) {
        const CursorPicture& c = kCursorPictures[i];
        Add(kProgramCursorKind, c.id, CursorBytes(c.rows, kPictureSide, kPictureSide, c.hotX, c.hotY));
    }
    for (int i = 0; i < kBrushPictureCount; ++i) {
        const BrushPicture& b = kBrushPictures[i];
        Add(kBitmapResourceKind, b.id, BrushBitmapBytes(b));
        Add(kProgramCursorKind, b.id, BrushCursorBytes(b));
    }
    for (int i = 0; i < kSystemIconPictureCount; ++i) {
        const IconPicture& icon = kSystemIconPictures[i];
        Add(kSystemIconPictureKind, icon.id, CursorBytes(icon.rows, kPictureSide, kPictureSide, 0, 0));
    }
    RegisterScrollBarImages();
}
