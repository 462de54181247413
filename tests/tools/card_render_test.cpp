// card_render over a stack file made here: a background part and a card
// part drawn in layer order at scale 1, magnified at 2 and 4 (with the
// grid), the second card chosen by number, and the errors of a missing
// file, a missing card and a bad scale; a canvas holding a HyperCard
// picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graphics/drawing_port.h"
#include "graphics/pixel_buffers.h"
#include "parts/bitmap_object.h"
#include "platform/gfx/surface.h"
#include "platform/win/win.h"
#include "stackdb/keva.h"
#include "support/shared_testdata.h"
#include "shell/card_fixture.h"

namespace {

using card_fixture::CardFixture;

class CardRenderTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        NewPart(true, CardPartClass, PortRect{10, 10, 30, 40});    // background: framed
        NewPart(false, CardPartClass, PortRect{20, 20, 50, 60});   // card: framed, over it
        ObjectHandle second = Hold(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                              reinterpret_cast<intptr_t>(background_),
                                                              static_cast<const unsigned char*>(nullptr), int32_t(-1)));
        ASSERT_NE(second, nullptr);
        Send<RectangleMethod>(background_, kSelGetRectangle, &cardRect_);
        ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
        stackPath_ = Path("CARDS.STA");
        // The tool opens the file in a process of its own.
        CloseAll();
    }
    int Render(const std::string& arguments, const std::string& out) {
        const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + CARD_RENDER + "\" " + arguments +
                                    " \"" + out + "\" >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    std::string stackPath_;
    PortRect cardRect_{0, 0, 0, 0};
};

constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kPaper = 0xffffff;

uint32_t At(const gfx::Surface& s, int x, int y) { return s.pixel(x, y) & 0x00ffffff; }

TEST_F(CardRenderTest, RendersTheFirstCardWithBothLayers) {
    const std::string out = Path("one.png");
    ASSERT_EQ(Render("--stack \"" + stackPath_ + "\"", out), 0);
    auto image = gfx::ReadPng(out);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), cardRect_.right - cardRect_.left);
    EXPECT_EQ(image->height(), cardRect_.bottom - cardRect_.top);
    EXPECT_EQ(At(*image, 2, 2), kPaper);
    EXPECT_EQ(At(*image, 10, 10), kInk);    // the background part's frame
    EXPECT_EQ(At(*image, 25, 25), kPaper);  // covered by the card part's inside
    EXPECT_EQ(At(*image, 20, 20), kInk);    // the card part's frame, on top
    EXPECT_EQ(At(*image, 59, 49), kInk);
}

TEST_F(CardRenderTest, MagnifiesWithTheGridFromFour) {
    const std::string two = Path("two.png"), four = Path("four.png");
    ASSERT_EQ(Render("--stack \"" + stackPath_ + "\" --scale 2", two), 0);
    ASSERT_EQ(Render("--stack \"" + stackPath_ + "\" --scale 4", four), 0);
    auto x2 = gfx::ReadPng(two);
    auto x4 = gfx::ReadPng(four);
    ASSERT_NE(x2, nullptr);
    ASSERT_NE(x4, nullptr);
    EXPECT_EQ(At(*x2, 20, 20), kInk);
    EXPECT_EQ(At(*x2, 21, 21), kInk);
    EXPECT_EQ(At(*x2, 24, 24), kPaper);
    // At 4 a magnified pixel's inside keeps its colour, its first row and
    // column are the grid.
    EXPECT_EQ(At(*x4, 41, 41), kInk);
    EXPECT_EQ(At(*x4, 40, 41), 0x808080u);
    EXPECT_EQ(At(*x4, 9, 9), kPaper);
    EXPECT_EQ(At(*x4, 8, 9), 0x808080u);
}

TEST_F(CardRenderTest, ChoosesTheCardAndRefusesWhatItCannotDraw) {
    const std::string out = Path("second.png");
    ASSERT_EQ(Render("--stack \"" + stackPath_ + "\" --card 2", out), 0);
    auto image = gfx::ReadPng(out);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(At(*image, 10, 10), kInk);    // the background part is on every card
    EXPECT_EQ(At(*image, 20, 20) == kInk && At(*image, 59, 49) == kInk, false) << "the card part is the first card's";
    EXPECT_NE(Render("--stack \"" + stackPath_ + "\" --card 9", Path("none.png")), 0);
    EXPECT_NE(Render("--stack \"" + Path("MISSING.STA") + "\"", Path("none.png")), 0);
    EXPECT_NE(Render("--stack \"" + stackPath_ + "\" --scale 3", Path("none.png")), 0);
}

// A canvas whose picture is a HyperCard bitmap (as a converted stack keeps
// it, decoded on first use) shows through the card view.
// Pixels are made and packed through the drawing layer, as in the program.
class CardRenderPictureTest : public CardFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(640, 480));
        ASSERT_EQ(GraphicsInit(), 0);
        CardFixture::SetUp();
    }
    void TearDown() override {
        CardFixture::TearDown();
        GraphicsTerm();
        win::ShutdownWindowSystem();
    }
};

TEST_F(CardRenderPictureTest, ShowsACanvasHoldingAHyperCardPicture) {
    const auto folder = testdata::Folder("woba");
    const std::vector<uint8_t> bin = testdata::ReadBytes(folder / "drawing-512x160-a.bin");
    const std::vector<uint8_t> pbm = testdata::ReadBytes(folder / "drawing-512x160-a.pbm");
    if (bin.empty() || pbm.size() < 64 * 160) GTEST_SKIP() << "no reference data in " << folder;
    ClassRecord* canvasClass = _GTN_GETCLASSPTR(kClassIdCanvas);
    ASSERT_NE(canvasClass, nullptr);
    ObjectHandle canvas = NewPart(false, canvasClass, PortRect{0, 0, 0, 0});
    ASSERT_NE(canvas, nullptr);
    BitmapData* record = BitmapRecordOf(canvas);
    ASSERT_NE(record, nullptr);
    // The pixel part: the picture alone, one pixel-map record marked as a HyperCard bitmap.
    const uint32_t n = uint32_t(bin.size());
    std::vector<uint8_t> part = {1, 0, 1, 0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24),
                                 0, 0, uint8_t(kPixelRecordHyperCard), 0, 0, 0, 0, 0, 160, 0, 0, 2};
    part.insert(part.end(), bin.begin(), bin.end());
    part.resize((part.size() + 3) & ~size_t(3), 0);
    RecordBuffer buffer{part.data(), uint32_t(part.size())};
    ASSERT_EQ(RecordRead(record, &buffer, 0, uint32_t(part.size()), false), part.size());
    RecordSetModified(record, true);
    Send<intptr_t(uint8_t)>(canvas, kSelSetAddDataModified, uint8_t(1));
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    const std::string stackPath = Path("CARDS.STA");
    CloseAll();
    const std::string out = Path("picture.png");
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + CARD_RENDER + "\" --stack \"" +
                                stackPath + "\" \"" + out + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto image = gfx::ReadPng(out);
    ASSERT_NE(image, nullptr);
    ASSERT_GE(image->width(), 512);
    ASSERT_GE(image->height(), 160);
    const uint8_t* rows = pbm.data() + (pbm.size() - 64 * 160);
    int wrong = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 512; ++x) {
            const bool black = (rows[y * 64 + x / 8] >> (7 - x % 8)) & 1;
            if (At(*image, x, y) != (black ? kInk : kPaper)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
