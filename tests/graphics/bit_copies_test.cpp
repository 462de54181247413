/*
 * Checks the copying, filling, icon, brush and scrolling calls by drawing into small ports and
 * reading the pixels back. A test makes a TestPort, prepares its pixels, calls the function, which
 * draws into that port without being handed it, and compares the result with values worked out
 * from the input rows, masks or raster operation. SourceBitmap turns rows of text into the one-bit
 * pictures used as sources and masks. The print switches outlive a call, so the tests that set
 * them put them back, and tests that create icons do so between starting and shutting down the
 * window system.
 */
#include "graphics/bit_copies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device_bitmaps.h"
#include "graphics/handle_slots.h"
#include "graphics/shapes.h"
#include "graphics/port_test_support.h"
#include "platform/util/handles.h"
#include "platform/win/win.h"

namespace {

using porttest::GraphicsTest;
using porttest::TestPort;

// A one-bit source bitmap from rows of '#' (black) and '.' (white), held by
// a descriptor without a DC.
class SourceBitmap {
public:
    // The first row gives the width, so there must be at least one row and all must be equally
    // long. Rows are padded to whole 16-bit words, as CreateBitmap expects: 10 pixels take 2
    // bytes, 17 take 4.
    explicit SourceBitmap(const std::vector<std::string>& rows) {
        const int w = int(rows[0].size()), h = int(rows.size()), rowBytes = (w + 15) / 16 * 2;
        // All bits start as 1, white, and a '#' clears its own. The leftmost pixel is the highest
        // bit: x = 10 clears 0x20 in the second byte of its row.
        std::vector<uint8_t> bits(size_t(rowBytes) * h, 0xFF);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[y][x] == '#') bits[y * rowBytes + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
        win::HBITMAP bitmap = win::CreateBitmap(w, h, 1, 1, bits.data());
        // The descriptor keeps a 16-bit slot number in place of the handle.
        d.bitmap = uint16_t(HandleSlot(bitmap));
        // A PortRect runs top, left, bottom, right, so the height comes before the width.
        d.bounds = PortRect{0, 0, int16_t(h), int16_t(w)};
    }
    // The bitmap belongs to this object through its descriptor. A copy of the object would carry
    // the same slot and release it a second time, so pass it by reference.
    ~SourceBitmap() { ReleaseDescriptorBitmap(&d); }
    BitmapDescriptor d{};
};

// Whether a device pixel is white (mono 1, colour RGB white).
bool White(const TestPort& port, int x, int y) { return port.white(x, y); }

// The value a ternary operation gives for pattern, source and destination
// pixels (1 white).
int RopResult(win::DWORD rop, int p, int s, int d) { return int((rop >> 16) >> (p * 4 + s * 2 + d)) & 1; }

// The parameter is the depth of the port in bits per pixel.
class TransferModes : public GraphicsTest, public ::testing::WithParamInterface<int> {};

// 16 × 8 cells: D = x & 1, S = (x >> 1) & 1 over the columns; for mode 16 the
// pen pattern gives P by row (set rows draw the fore colour, black).
TEST_P(TransferModes, EveryModeIsPixelExact) {
    const int depth = GetParam();
    TestPort port(16, 8, depth);
    std::vector<std::string> source(8, std::string(16, '.'));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            if (((x >> 1) & 1) == 0) source[y][x] = '#';
    SourceBitmap s(source);
    // Even rows are set and draw black, so P is 0 there and 1 on odd rows. The pattern stays in
    // force for every mode, but only the pen pattern mode is expected to show it.
    Pattern stripes{{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}};
    SetPortPenPattern(stripes);
    // Goes one past the pen pattern mode, to 17, which the table answers with a plain copy.
    for (int mode = 0; mode <= 17; ++mode) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode << " depth " << depth);
        // Each mode starts from white with the even columns blackened, which gives D = x & 1 again
        // after the previous mode overwrote it.
        port.clear();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; x += 2) win::SetPixel(port.dc, x, y, win::RGB(0, 0, 0));
        // A known brush for the modes that read one without choosing it.
        win::HGDIOBJ oldBrush = win::SelectObject(port.dc, win::GetStockObject(win::WHITE_BRUSH));
        PortRect all{0, 0, 8, 16};
        ASSERT_TRUE(CopyBitsToPort(&s.d, nullptr, all, all, int16_t(mode)));
        // The white stock brush is taken out again, so the port has its own brush back before the
        // next mode and before it is destroyed.
        win::SelectObject(port.dc, oldBrush);
        // The expected operation comes from the same table the copy is checked against, so this
        // test proves that the pixels follow the table; the values in it are pinned by the
        // TransferModeTable test.
        win::DWORD rop = TransferModeRop(mode, depth == 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                int p = mode == kModeThroughPenPattern ? ((y & 1) ? 1 : 0) : 1;
                // The third byte of the operation is a truth table indexed by P, S and D. For
                // SRCCOPY it is 0xCC: P = 1, S = 1, D = 0 picks bit 6, which is 1, white like the
                // source.
                int expected = RopResult(rop, p, (x >> 1) & 1, x & 1);
                ASSERT_EQ(White(port, x, y) ? 1 : 0, expected) << "at " << x << "," << y;
            }
    }
}

// One bit and 32 bits take different operations for some modes, so both are run.
INSTANTIATE_TEST_SUITE_P(BothDepths, TransferModes, ::testing::Values(1, 32));

TEST(TransferModeTable, ModeTwoDependsOnTheDestination) {
    // 0x99 gives white where source and destination agree, 0x66 where they differ. Mode 2 is
    // therefore the opposite on a one-bit port of what it is in colour.
    EXPECT_EQ(TransferModeRop(2, true), 0x00990066u);
    EXPECT_EQ(TransferModeRop(2, false), 0x00660046u);
    EXPECT_EQ(TransferModeRop(6, true), 0x00660046u);
    EXPECT_EQ(TransferModeRop(17, false), win::SRCCOPY);
    // Numbers outside the table, on either side, fall back to a plain copy and do not fail.
    EXPECT_EQ(TransferModeRop(40, false), win::SRCCOPY);
    EXPECT_EQ(TransferModeRop(-1, true), win::SRCCOPY);
}

class BitCopies : public GraphicsTest {};

TEST_F(BitCopies, TenByTenStretchesToTwentyByTwenty) {
    std::vector<std::string> rows(10, std::string(10, '.'));
    // Two crossing diagonals; row 0 is then replaced by alternating pixels, so that a column
    // dropped or widened by the stretch shows at once.
    for (int i = 0; i < 10; ++i) rows[i][i] = '#', rows[i][9 - i] = '#';
    rows[0] = "#.#.#.#.#.";
    SourceBitmap s(rows);
    for (int depth : {1, 32}) {
        TestPort port(24, 24, depth);
        // The target is exactly twice the source and leaves a margin of two pixels, so drawing
        // outside it would be caught too.
        ASSERT_TRUE(CopyBitsToPort(&s.d, nullptr, PortRect{0, 0, 10, 10}, PortRect{2, 2, 22, 22}, 0));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                bool inside = x >= 2 && x < 22 && y >= 2 && y < 22;
                // Each source pixel covers two by two: columns 6 and 7 of row 2 both come from
                // column 2 of row 0, a '#'. Testing `inside` first keeps the index within the
                // rows.
                bool black = inside && rows[(y - 2) / 2][(x - 2) / 2] == '#';
                ASSERT_EQ(port.black(x, y), black) << depth << " at " << x << "," << y;
            }
    }
}

TEST_F(BitCopies, MaskInColourPaintsOnlyTheSetPixels) {
    SourceBitmap mask({"##..", "#...", "....", "...#"});
    TestPort port(4, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) win::SetPixel(port.dc, x, y, win::RGB(0, 128, 0));
    // The green laid down before must survive wherever the mask has no '#'.
    CopyMaskInColor(&mask.d, PortRect{0, 0, 4, 4}, 0, PaletteColor(35));   // red
    const std::vector<std::string> set = {"##..", "#...", "....", "...#"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(win::GetPixel(port.dc, x, y), set[y][x] == '#' ? win::RGB(255, 0, 0) : win::RGB(0, 128, 0))
                << x << "," << y;
    // White paints the set pixels white and stops there.
    CopyMaskInColor(&mask.d, PortRect{0, 0, 4, 4}, 0, kPaletteWhite);
    EXPECT_EQ(win::GetPixel(port.dc, 0, 0), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(port.dc, 2, 0), win::RGB(0, 128, 0));
}

TEST_F(BitCopies, FloodFillOfABitmapFillsTheSeedsArea) {
    SourceBitmap picture({
        "................",
        "..######........",
        "..#....#........",
        "..#....#........",
        "..######........",
        "................",
    });
    BitmapDescriptor mask{};
    // The mask has the bounds of the picture, so the two share coordinates.
    ASSERT_TRUE(NewDescriptorBitmap(&mask, PortRect{0, 0, 6, 16}, 1));
    // The seed is horizontal low, vertical high.
    ASSERT_TRUE(FloodFillMask(&picture.d, &mask, PortPoint{0, 0}, 0, (3u << 16) | 4u));
    win::HDC dc = BorrowScratchDC(&mask);
    ASSERT_NE(dc, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) {
            // The frame takes columns 2 to 7 of rows 1 to 4. The seed at column 4, row 3 fills
            // what lies within it, columns 3 to 6 of rows 2 and 3, and the frame itself stays out
            // of the mask.
            bool inside = y >= 2 && y <= 3 && x >= 3 && x <= 6;
            EXPECT_EQ(win::GetPixel(dc, x, y) == win::RGB(0, 0, 0), inside) << x << "," << y;
        }
    // The DC goes back before the next fill works on the same mask.
    ReturnScratchDC(&mask, dc);
    // A seed outside leaves the mask empty.
    ASSERT_TRUE(FloodFillMask(&picture.d, &mask, PortPoint{0, 0}, 0, (40u << 16) | 4u));
    // Row 40 lies below the six rows, yet the call succeeds. The first fill left eight black
    // pixels, so an all-white mask also shows that old contents are cleared.
    dc = BorrowScratchDC(&mask);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(win::GetPixel(dc, x, y), win::RGB(255, 255, 255));
    ReturnScratchDC(&mask, dc);
    // This descriptor is not held by a SourceBitmap, so its bitmap is released by hand.
    ReleaseDescriptorBitmap(&mask);
}

TEST_F(BitCopies, IconThatCannotBeDrawnFillsItsCellWithLightGrey) {
    TestPort port(48, 48, 1);
    PlotIcon(nullptr, PortPoint{8, 8}, false);
    const uint8_t* grey = LightGrayPattern;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            bool inside = x >= 8 && x < 40 && y >= 8 && y < 40;
            // Set bits of the pattern are black, highest bit leftmost, repeating every eight
            // pixels. The cell starts at 8, a multiple of that, so counting from the port or from
            // the cell gives the same bits.
            bool black = inside && (grey[y % 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(port.black(x, y), black) << x << "," << y;
        }
}

TEST_F(BitCopies, IconsDrawThroughTheirMasks) {
    ASSERT_TRUE(win::InitWindowSystem(64, 64));
    TestPort port(40, 40, 32);
    // A black square with a white frame, transparent elsewhere.
    std::vector<uint8_t> andMask(128, 0xFF), xorBits(128, 0x00);
    // A row of 32 pixels is 4 bytes, so y * 4 is the byte for its first eight columns.
    for (int y = 4; y < 12; ++y) andMask[y * 4] = 0x00;            // columns 0..7 opaque
    for (int y = 4; y < 12; ++y) xorBits[y * 4] = uint8_t(y == 4 ? 0xFF : 0x00);   // row 4 white
    win::HICON icon = win::CreateIcon(nullptr, 32, 32, 1, 1, andMask.data(), xorBits.data());
    ASSERT_NE(icon, nullptr);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) win::SetPixel(port.dc, x, y, win::RGB(0, 0, 255));
    PlotIcon(icon, PortPoint{0, 0}, false);
    // The three cases of the two masks: AND 0 with XOR 1 gives white, AND 0 with XOR 0 black, and
    // AND 1 with XOR 0 leaves the blue below.
    EXPECT_EQ(win::GetPixel(port.dc, 3, 4), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(port.dc, 3, 6), win::RGB(0, 0, 0));
    EXPECT_EQ(win::GetPixel(port.dc, 20, 20), win::RGB(0, 0, 255));
    win::DestroyIcon(icon);
    win::ShutdownWindowSystem();
}

// While a card image prints with print method 1, an icon is drawn onto a
// white cell of its own and copied: its transparent pixels come out white.
// Not printing, or printing with method 0, they keep what was under them.
TEST_F(BitCopies, IconsPrintThroughAWhiteCellWithPrintMethodOne) {
    ASSERT_TRUE(win::InitWindowSystem(64, 64));
    std::vector<uint8_t> andMask(128, 0xFF), xorBits(128, 0x00);
    for (int y = 4; y < 12; ++y) andMask[y * 4] = 0x00;   // columns 0..7 of rows 4..11 opaque black
    win::HICON icon = win::CreateIcon(nullptr, 32, 32, 1, 1, andMask.data(), xorBits.data());
    ASSERT_NE(icon, nullptr);
    struct Row {
        bool printing;
        int16_t method;
        win::COLORREF transparent;   // what a transparent pixel of the cell shows
    };
    const win::COLORREF blue = win::RGB(0, 0, 255), white = win::RGB(255, 255, 255);
    // Both conditions are needed: of the four combinations only printing together with method 1
    // turns the transparent pixels white.
    for (const Row& row : {Row{false, 0, blue}, Row{false, 1, blue}, Row{true, 0, blue}, Row{true, 1, white}}) {
        SCOPED_TRACE(std::to_string(row.printing) + " " + std::to_string(row.method));
        TestPort port(40, 40, 32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) win::SetPixel(port.dc, x, y, blue);
        SetPrintingImage(row.printing);
        SetIconPrintMethod(row.method);
        PlotIcon(icon, PortPoint{0, 0}, false);
        // Both switches go back before the checks, so the next round and later tests start with
        // printing off.
        SetPrintingImage(false);
        SetIconPrintMethod(0);
        EXPECT_EQ(win::GetPixel(port.dc, 3, 6), win::RGB(0, 0, 0));
        EXPECT_EQ(win::GetPixel(port.dc, 20, 20), row.transparent);
        EXPECT_EQ(win::GetPixel(port.dc, 36, 36), blue);   // outside the cell
    }
    EXPECT_FALSE(IsPrintingImage());
    win::DestroyIcon(icon);
    win::ShutdownWindowSystem();
}

// The same for a colour icon of the stack's own: through the white cell its
// masked-out pixels print white; inverted, the cell is inverted around it.
TEST_F(BitCopies, ColourIconsPrintThroughAWhiteCellWithPrintMethodOne) {
    // A 32 x 32 four-bit DIB: the left half black, the right half masked out.
    const int w = 32, h = 32;
    const uint32_t rowBytes = 16, colours = 16;
    // The header's 40 bytes, 16 colours of 4 bytes and 32 rows of 16 bytes, 616 in all, lie in one
    // block. A row of 32 four-bit pixels is 16 bytes, already a multiple of four as a DIB
    // requires.
    Handle header = AllocHandle(40 + 4 * colours + rowBytes * h);
    ASSERT_NE(header, nullptr);
    auto* dib = static_cast<uint8_t*>(HandleData(header));
    win::BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 4;
    std::memcpy(dib, &info, sizeof info);
    uint8_t* table = dib + 40;
    // Colour 15 is white and the others are black.
    for (uint32_t i = 0; i < colours; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = i == 15 ? 255 : 0;
    std::memset(dib + 40 + 4 * colours, 0x00, rowBytes * h);   // colour 0, black
    std::vector<uint8_t> mask(128, 0x00);
    // A set mask bit means transparent; bytes 2 and 3 of a row are columns 16 to 31.
    for (int y = 0; y < h; ++y) mask[size_t(y) * 4 + 2] = mask[size_t(y) * 4 + 3] = 0xFF;   // right half out
    const win::COLORREF blue = win::RGB(0, 0, 255), white = win::RGB(255, 255, 255);
    for (int method : {0, 1}) {
        TestPort port(40, 40, 32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) win::SetPixel(port.dc, x, y, blue);
        SetPrintingImage(true);
        SetIconPrintMethod(int16_t(method));
        PlotColorIcon(header, mask.data(), PortPoint{0, 0}, false);
        SetPrintingImage(false);
        SetIconPrintMethod(0);
        EXPECT_EQ(win::GetPixel(port.dc, 4, 4), win::RGB(0, 0, 0)) << method;
        EXPECT_EQ(win::GetPixel(port.dc, 28, 4), method == 1 ? white : blue) << method;
        EXPECT_EQ(win::GetPixel(port.dc, 36, 36), blue) << method;
    }
    // The same handle is drawn in both rounds and stays the caller's to free.
    FreeHandle(header);
}

TEST_F(BitCopies, MonoIconWithMaskWhitensItsInsideAndKeepsTheOutside) {
    TestPort port(32, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) win::SetPixel(port.dc, x, y, win::RGB(0, 0, 255));
    // Kept form: 1 white. A black outline square 8..23 with a white inside.
    std::vector<uint8_t> image(128, 0xFF), mask(128, 0xFF);
    auto clear = [](std::vector<uint8_t>& b, int x, int y) { b[y * 4 + x / 8] &= uint8_t(~(0x80 >> (x % 8))); };
    // Draws the top, bottom, left and right edges in one pass. The corners are cleared more than
    // once, which changes nothing.
    for (int i = 8; i < 24; ++i) clear(image, i, 8), clear(image, i, 23), clear(image, 8, i), clear(image, 23, i);
    // The inside covers the outline as well, so the outline's black pixels are drawn and not
    // treated as outside.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) clear(mask, x, y);   // 0 inside the icon
    PlotMonoIcon(image.data(), mask.data(), PortPoint{0, 0}, false);
    // Outline, inside and outside in turn. The last two are both 1 in the image; only the mask
    // tells white from untouched.
    EXPECT_EQ(win::GetPixel(port.dc, 8, 8), win::RGB(0, 0, 0));
    EXPECT_EQ(win::GetPixel(port.dc, 15, 15), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(port.dc, 2, 2), win::RGB(0, 0, 255));
}

TEST_F(BitCopies, StampedBrushLandsAtTheTopLeft) {
    TestPort port(24, 24, 1);
    // Sixteen rows of two bytes, where a set bit is black, the reverse of SourceBitmap. Byte 31 is
    // the right half of row 15, and its lowest bit is column 15.
    uint8_t brush[32] = {};
    brush[0] = 0x80;     // (0, 0)
    brush[31] = 0x01;    // (15, 15)
    const uint8_t* image = brush;
    // The rectangle is 20 by 20, larger than the brush. The image keeps its size, so (15, 15)
    // lands on (19, 19); a count of just two black pixels rules out stretching and tiling.
    StampBrushImage(&image, PortRect{4, 4, 24, 24}, 0);
    EXPECT_TRUE(port.black(4, 4));
    EXPECT_TRUE(port.black(19, 19));
    EXPECT_FALSE(port.black(5, 4));
    EXPECT_EQ(port.blackCount(), 2);
}

TEST_F(BitCopies, ScrollingMovesPixelsAndErasesWhatItUncovers) {
    TestPort port(8, 4, 1);
    win::SetPixel(port.dc, 1, 1, win::RGB(0, 0, 0));
    // The region must exist before the call, which replaces its contents; its first size does not
    // matter.
    win::HRGN region = win::CreateRectRgn(0, 0, 1, 1);
    ScrollPortRect(PortRect{0, 0, 4, 8}, 3, region);   // 3 right, 0 down
    EXPECT_TRUE(port.black(4, 1));
    EXPECT_FALSE(port.black(1, 1));
    win::RECT box;
    win::GetRgnBox(region, &box);
    // Moving right by 3 uncovers columns 0 to 2; the right edge of the box is exclusive, hence 3.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 3);
    // Without any movement nothing is uncovered, and the strip left from the first scroll must be
    // gone from the region.
    ScrollPortRect(PortRect{0, 0, 4, 8}, 0, region);
    EXPECT_EQ(win::GetRgnBox(region, &box), win::NULLREGION);
    win::DeleteObject(region);
}

}  // namespace
