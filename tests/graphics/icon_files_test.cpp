/*
 * Tests the reading of icon and cursor files and the handling of the images inside them, using
 * files and images built byte by byte. Read passes a file image to ReadIconImage through a memory
 * source and clears the error first, so a test can tell a refused file from one that merely yields
 * no image. The remaining tests cover splitting an image into colour and mask, counting a bitmap's
 * colours, and deriving a mask from a one-bit icon. Handles that come back belong to the test and
 * are held in OwnedHandle.
 */
#include "graphics/icon_files.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"

namespace {

// Low byte first, at a place that must already exist in the vector.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// An icon or cursor file with one image of `size` bytes (filled with a
// running byte) and a directory of `count` entries.
std::vector<uint8_t> IconFile(uint16_t type, uint32_t size, uint16_t count = 1) {
    std::vector<uint8_t> b(6 + 16 * count, 0);
    Put16(b, 2, type);
    Put16(b, 4, count);
    // Only cursor files use these two fields as a hot spot; in an icon file the same places hold
    // planes and bit depth.
    Put16(b, 6 + 4, 7);    // hot spot x
    Put16(b, 6 + 6, 11);   // hot spot y
    Put32(b, 6 + 8, size);
    // Taken before the image is appended, so the size so far is the image's offset: 22 with one
    // entry.
    Put32(b, 6 + 12, uint32_t(b.size()));
    for (uint32_t i = 0; i < size; ++i) b.push_back(uint8_t(i * 7));
    return b;
}

Handle Read(const std::vector<uint8_t>& file, int index, PortPoint* hotSpot = nullptr) {
    // Clears any error left by an earlier call, so that the value read afterwards belongs to this
    // read.
    SetUtilityError(0, nullptr);
    MemorySource source(file.data(), uint32_t(file.size()));
    return ReadIconImage(source, index, hotSpot);
}

TEST(IconFiles, ImageOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    OwnedHandle image(Read(IconFile(kIconFileType, 32768), 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(GetHandleSize(image.get()), 32768u);
    // The last byte shows that the whole image was copied, not just a block of the right size:
    // 32767 * 7 is 249 in its low byte.
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(image.get()))[32767], uint8_t(32767 * 7));
    EXPECT_EQ(GetUtilityError(), 0);
    EXPECT_EQ(Read(IconFile(kIconFileType, 32769), 0), nullptr);
    EXPECT_EQ(GetUtilityError(), kErrIconFileInvalid);
}

TEST(IconFiles, CursorFileGivesItsHotSpotVerticalFirst) {
    PortPoint hot{0, 0};
    OwnedHandle image(Read(IconFile(kCursorFileType, 40), 0, &hot));
    ASSERT_TRUE(image);
    // The file stores x = 7 before y = 11, while the point has the vertical value first.
    EXPECT_EQ(hot.v, 11);
    EXPECT_EQ(hot.h, 7);
}

TEST(IconFiles, DamagedHeadersAreError340) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int index;
    };
    std::vector<Case> cases = {
        {"reserved not 0", IconFile(kIconFileType, 4), 0},
        {"type 3", IconFile(3, 4), 0},
        {"index past the count", IconFile(kIconFileType, 4), 1},
        {"negative index", IconFile(kIconFileType, 4), -1},
        {"header cut short", std::vector<uint8_t>{0, 0, 1}, 0},
    };
    // IconFile leaves the reserved field 0, so the first case is damaged here.
    cases[0].file[0] = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.file, c.index), nullptr);
        EXPECT_EQ(GetUtilityError(), kErrIconFileInvalid);
    }
    // An image that the file does not hold whole is no image, without an error.
    auto cut = IconFile(kIconFileType, 100);
    // The directory still promises 100 bytes, but 99 are left.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(Read(cut, 0), nullptr);
    EXPECT_EQ(GetUtilityError(), 0);
}

// A 32 × 32 icon image: 40-byte header (height doubled), `colours` entries,
// colour rows and the AND mask rows (bottom-up).
std::vector<uint8_t> IconImage(int bits, uint32_t colours) {
    std::vector<uint8_t> b(40, 0);
    Put32(b, 0, 40);
    Put32(b, 4, 32);
    Put32(b, 8, 64);
    Put16(b, 12, 1);
    Put16(b, 14, uint32_t(bits));
    Put32(b, 32, colours);
    b.resize(40 + 4 * colours, 0x44);
    // Rows are padded to whole 32-bit units: 4 bits give 128 / 8 = 16 bytes, and 8 bits give 32.
    uint32_t rowBytes = (32 * uint32_t(bits) + 31) / 32 * 4;
    for (uint32_t i = 0; i < 32 * rowBytes; ++i) b.push_back(0x11);
    for (int row = 0; row < 32; ++row)
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(row));   // mask row r holds r
    return b;
}

// Copies the bytes into a new handle that the caller frees; the tests pass vectors that are not
// empty.
Handle ToHandle(const std::vector<uint8_t>& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

TEST(IconFiles, SplitIconImageHalvesTheHeightAndFlipsTheMask) {
    OwnedHandle image(ToHandle(IconImage(4, 16)));
    Handle color = nullptr, mask = nullptr;
    ASSERT_TRUE(SplitIconImage(image.get(), &color, &mask));
    OwnedHandle c(color), m(mask);
    // The header, 16 colours of four bytes and 32 rows of 16 bytes make 616 bytes; the mask is no
    // longer among them.
    EXPECT_EQ(GetHandleSize(color), 40u + 64 + 32 * 16);
    EXPECT_EQ(Le32(static_cast<uint8_t*>(HandleData(color)) + 8), 32u);
    ASSERT_EQ(GetHandleSize(mask), 128u);
    // Stored mask row 31 is the top line, so it comes first after the flip, and row 0 ends up
    // last, at 31 * 4 = 124.
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(mask))[0], 31);   // top row first
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(mask))[124], 0);
}

TEST(IconFiles, ImagesShorterThanTheirHeaderAreNotSplit) {
    auto bytes = IconImage(8, 256);
    // One byte less than header, colours, pixels and mask need together, so the last mask row is
    // incomplete.
    bytes.resize(bytes.size() - 1);
    OwnedHandle image(ToHandle(bytes));
    Handle color = nullptr, mask = nullptr;
    EXPECT_FALSE(SplitIconImage(image.get(), &color, &mask));
    auto many = IconImage(8, 0x10000000);   // a colour count that would overflow
    OwnedHandle image2(ToHandle(many));
    EXPECT_FALSE(SplitIconImage(image2.get(), &color, &mask));
    // A failed split leaves both outputs null, so there is nothing to free.
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(mask, nullptr);
}

TEST(IconFiles, DibColorCounts) {
    std::vector<uint8_t> h(40, 0);
    Put32(h, 0, 40);
    // At 24 bits the pixels hold their colours themselves, so there is no table unless the header
    // gives a count.
    Put16(h, 14, 24);
    EXPECT_EQ(DibColorCount(h.data()), 0u);
    // With the count field at 0, the depth decides: 8 bits give 256 colours.
    Put16(h, 14, 8);
    EXPECT_EQ(DibColorCount(h.data()), 256u);
    // A count in the header takes the place of the full 256.
    Put32(h, 32, 20);
    EXPECT_EQ(DibColorCount(h.data()), 20u);
    // The short 12-byte header has its depth at offset 10 and no count field, so 4 bits always
    // mean 16 colours.
    std::vector<uint8_t> core(12, 0);
    Put32(core, 0, 12);
    Put16(core, 10, 4);
    EXPECT_EQ(DibColorCount(core.data()), 16u);
}

TEST(IconFiles, MaskOfAMonoIconCoversItsOutlineAndInside) {
    // Kept form: 1 is white. A hollow square from (8, 8) to (23, 23).
    std::vector<uint8_t> kept(128, 0xFF);
    // Black is a cleared bit in the kept form, so drawing a pixel takes its bit away.
    auto black = [&](int x, int y) { kept[y * 4 + x / 8] &= uint8_t(~(0x80 >> (x % 8))); };
    for (int i = 8; i < 24; ++i) black(i, 8), black(i, 23), black(8, i), black(23, i);
    OwnedHandle data(ToHandle(kept));
    OwnedHandle mask(MakeMonoIconMask(data.get()));
    ASSERT_TRUE(mask);
    const uint8_t* m = static_cast<const uint8_t*>(HandleData(mask.get()));
    // In the mask 1 means outside the icon, the opposite of covered.
    auto outside = [&](int x, int y) { return (m[y * 4 + x / 8] >> (7 - x % 8)) & 1; };
    EXPECT_EQ(outside(0, 0), 1);
    EXPECT_EQ(outside(8, 8), 0);
    // This pixel is white, just like those outside. It counts as inside because the closed outline
    // separates it from the edge of the picture.
    EXPECT_EQ(outside(15, 15), 0);   // the inside is part of the icon
    EXPECT_EQ(outside(24, 15), 1);
    // Making the mask must leave the icon's own data as it was.
    EXPECT_EQ(kept, std::vector<uint8_t>(static_cast<uint8_t*>(HandleData(data.get())),
                                         static_cast<uint8_t*>(HandleData(data.get())) + 128));
}

}  // namespace
