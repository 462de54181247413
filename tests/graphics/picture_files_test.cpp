/*
 * Checks the import of picture files into pixel buffers, mostly from data. For an .expected file
 * in the shared folder, the picture with the same stem is imported, and the result is compared
 * with the listed size, depth and pixel values, or with the listed error number. Two smaller tests
 * cover the choice of a kind by extension and the table that translates pixel bytes to other
 * colours.
 */
#include "graphics/picture_files.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/port_test_support.h"
#include "graphics/device_bitmaps.h"
#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"
#include "support/shared_testdata.h"
#include "support/counted.h"

namespace {

using test_support::Counted;

namespace fs = std::filesystem;


// A pixel of a buffer's rows at the depth of its mode.
int PixelOf(const uint8_t* rows, int32_t rowBytes, int depth, int x, int y) {
    const uint8_t* row = rows + int64_t(y) * rowBytes;
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    if (depth == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    // Two pixels share a byte, the even x in the high four bits.
    if (depth == 4) return (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    return row[x];
}

class PictureFiles : public porttest::GraphicsTest {};

// Every shared case imports to its expected pixels, or is refused with its
// error number. The pixels are read back from the buffer's device bitmap.
TEST_F(PictureFiles, SharedCasesImportToTheirExpectedPixels) {
    auto folder = testdata::Folder("pictures");
    if (!fs::exists(folder)) GTEST_SKIP() << "no reference data in " << folder;
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".expected") continue;
        const std::string name = entry.path().stem().string();
        fs::path picture;
        for (const auto& other : fs::directory_iterator(folder))
            if (other.path().stem() == name && other.path().extension() != ".expected") picture = other.path();
        if (picture.empty()) picture = folder / (name + ".bmp");   // the missing file
        SCOPED_TRACE(picture.filename().string());
        auto lines = testdata::ReadLines(entry.path());
        // The first line holds either the word error and a number, or width, height and depth;
        // pixel row y is then line y + 1.
        std::istringstream first(lines.at(0));
        std::string word;
        first >> word;
        Counted path(picture.string());
        // Cleared for each case, so that an error left by an earlier import cannot pass for this
        // one's.
        SetUtilityError(0, nullptr);
        PixelBuffer* buffer = ImportPictureFile(path.bytes);
        ++cases;
        if (word == "error") {
            int error = 0;
            first >> error;
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(GetUtilityError(), error);
            FreePixelBuffer(buffer);
            continue;
        }
        ASSERT_NE(buffer, nullptr) << "error " << GetUtilityError();
        const int width = std::stoi(word);
        int height = 0, depth = 0;
        first >> height >> depth;
        EXPECT_TRUE(EqualPortRects(buffer->rect, PortRect{0, 0, int16_t(height), int16_t(width)}));
        EXPECT_EQ(BitsPerPixelOfMode(buffer->mode), depth);
        EXPECT_EQ(buffer->mode, buffer->effectiveMode);
        OwnedHandle rows(CapturePixels(buffer, nullptr, nullptr));
        ASSERT_TRUE(rows);
        // The rows start rowOffset bytes into the captured handle, not at its beginning.
        const uint8_t* data = static_cast<const uint8_t*>(HandleData(rows.get())) + buffer->rowOffset;
        const int32_t rowBytes = ExpandedRowBytes(buffer);
        for (int y = 0; y < height; ++y) {
            std::istringstream row(lines.at(size_t(y) + 1));
            for (int x = 0; x < width; ++x) {
                std::string v;
                row >> v;
                // A dash marks a pixel whose value is not checked.
                if (v == "-") continue;
                ASSERT_EQ(PixelOf(data, rowBytes, depth, x, y), std::stoi(v)) << "at " << x << "," << y;
            }
        }
        FreePixelBuffer(buffer);
    }
    // A folder that exists but is nearly empty would otherwise pass with little tested.
    EXPECT_GT(cases, 40);
}

TEST_F(PictureFiles, KindsByExtension) {
    EXPECT_EQ(PictureFileKindOf(Counted("a/b.BMP").bytes), kPictureBmp);
    EXPECT_EQ(PictureFileKindOf(Counted("x.pcc").bytes), kPicturePcx);
    EXPECT_EQ(PictureFileKindOf(Counted("x.Pcx").bytes), kPicturePcx);
    EXPECT_EQ(PictureFileKindOf(Counted("x.dib").bytes), kPictureNone);
    EXPECT_EQ(PictureFileKindOf(Counted("noextension").bytes), kPictureNone);
    SetUtilityError(0, nullptr);
    EXPECT_EQ(ImportPictureFile(Counted("/nonexistent/folder/x.gif").bytes), nullptr);
    EXPECT_EQ(GetUtilityError(), 169);
}

TEST_F(PictureFiles, ColourMapOfFourBitsReadsTheTableBlueGreenRed) {
    uint8_t table[16 * 3] = {};
    // Entry 1 holds bytes (0, 0, 255): blue first, so red.
    table[3] = 0, table[4] = 0, table[5] = 255;
    uint8_t map[256];
    // An entry translates a whole byte, two 4-bit pixels at once, hence 256 entries for 16
    // colours.
    BuildColorMap(table, map, 4, 16, true);
    EXPECT_EQ(map[0x11] >> 4, 3);   // red is position 3 of the 16 colours
    // The right pixel is 0 in both bytes, so its result must not depend on its left neighbour.
    EXPECT_EQ(map[0x10] & 0x0F, map[0x00] & 0x0F);
    // With no table the built-in colours apply: byte 0x01 holds pixels 0 and 1, which become 15
    // and 10, so 0xFA.
    BuildColorMap(nullptr, map, 4, 0, true);
    EXPECT_EQ(map[0x01], 0xFA);     // built-in 15 and 10
}

}  // namespace
