// The "colorselect" control: swatch geometry by mode, picks and drags with
// their notifications, and the pixels of the swatches and the outline.
#include "support/dialog_world.h"

#include "graphics/color_model.h"
#include "ui/color_select.h"

using namespace dialog_test;

namespace {


class ColorSelectTest : public DialogWorld {
protected:
    void SetUp() override {
        // The base builds the window world first; the parent made next collects the notifications
        // that the tests read through Notices().
        DialogWorld::SetUp();
        parent = MakeNoticeParent();
    }
    win::HWND Make(int16_t mode, int width, int height) {
        win::HWND c = win::CreateWindow(kColorSelectClass, "", win::WS_CHILD | win::WS_VISIBLE, 10, 10, width, height,
                                        parent, reinterpret_cast<win::HMENU>(uintptr_t(3)), nullptr, nullptr);
        // The mode is set by message after creation, and the queue is then emptied so that the
        // control has been painted in that mode before a test looks at it.
        win::SendMessage(c, kColorSelectSetMode, win::WPARAM(mode), 0);
        win::PumpMessages();
        return c;
    }
    // Injected mouse input and the screen's device context both work in screen coordinates, so
    // client points pass through here first.
    static win::POINT At(win::HWND c, int x, int y) {
        win::POINT p{x, y};
        win::ClientToScreen(c, &p);
        return p;
    }
    static win::COLORREF Pixel(win::HWND c, int x, int y) {
        // Pending paints are carried out first; otherwise the pixel could still show the state
        // before the last message.
        win::PumpMessages();
        const win::POINT p = At(c, x, y);
        win::HDC dc = win::GetDC(nullptr);
        const win::COLORREF colour = win::GetPixel(dc, p.x, p.y);
        win::ReleaseDC(nullptr, dc);
        return colour;
    }
    win::HWND parent = nullptr;
};

TEST_F(ColorSelectTest, ModeZeroHalvesTheControlAndTheRightHalfPicksOne) {
    // A width of 40 gives two halves: x 0 to 19 is swatch 0 and 20 to 38 is swatch 1. Column 39
    // and row 19 belong to no swatch and give -1.
    const SwatchGrid grid = SwatchGridOf(0, 40, 20);
    EXPECT_EQ(grid.count, 2);
    EXPECT_EQ(SwatchAt(grid, 19, 5), 0);
    EXPECT_EQ(SwatchAt(grid, 20, 5), 1);
    EXPECT_EQ(SwatchAt(grid, 39, 5), -1);   // the last column is outside every swatch
    EXPECT_EQ(SwatchAt(grid, 5, 19), -1);
    win::HWND control = Make(0, 40, 20);
    const win::POINT p = At(control, 30, 10);
    win::InjectClick(p.x, p.y);
    win::PumpMessages();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].item, 1);
    EXPECT_EQ(Notices()[0].code, kColorSelectPicked);
    EXPECT_EQ(win::SendMessage(control, kColorSelectGetSelection, 0, 0), 1);
}

TEST_F(ColorSelectTest, TheSwatchesShowTheColoursOfTheirMode) {
    // In mode 3 a swatch number is not a table index: it goes through ColorMap16B to find its
    // entry in the 256 colour table.
    for (int i = 0; i < 16; ++i) {
        const uint8_t entry = ColorMap16B[i];
        EXPECT_EQ(SwatchColor(3, i), win::RGB(ColorTable256[entry][0], ColorTable256[entry][1], ColorTable256[entry][2]));
    }
    EXPECT_EQ(SwatchColor(0, 1), win::RGB(ColorTable256[255][0], ColorTable256[255][1], ColorTable256[255][2]));
    // In mode 1 the swatch number is the entry itself. The form of the answer depends on whether a
    // standard palette exists: a palette index if so, plain RGB if not.
    const win::COLORREF standard = SwatchColor(1, 17);
    if (GetStandardPalette() != nullptr) EXPECT_EQ(standard, win::PALETTEINDEX(17));
    else EXPECT_EQ(standard, win::RGB(ColorTable256[17][0], ColorTable256[17][1], ColorTable256[17][2]));
    // 160 pixels over 16 columns make cells of 10, so (15, 15) is column 1 of row 1, which is 1 *
    // 16 + 1 = 17.
    const SwatchGrid grid = SwatchGridOf(1, 160, 160);
    EXPECT_EQ(grid.columns, 16);
    EXPECT_EQ(SwatchAt(grid, 15, 15), 17);

    win::HWND control = Make(3, 80, 80);
    // The selection is taken away so that its outline cannot colour a sampled pixel.
    win::SendMessage(control, kColorSelectSetSelection, win::WPARAM(-1), 0);
    // Four columns of 20 pixels, sampled in the middle of the cell: swatch 6 is column 2 of row 1
    // and is read at (50, 30).
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Pixel(control, i % 4 * 20 + 10, i / 4 * 20 + 10), SwatchColor(3, i)) << i;
    // Neighbours share their one-pixel black edge.
    EXPECT_EQ(Pixel(control, 20, 10), win::RGB(0, 0, 0));
}

TEST_F(ColorSelectTest, DraggingNotifiesOncePerSwatchEnteredAndAReleaseOnTheSelectionStaysQuiet) {
    win::HWND control = Make(3, 80, 80);
    const win::POINT from = At(control, 10, 10), to = At(control, 70, 10);
    win::InjectMouseDown(from.x, from.y);
    win::PumpMessages();
    // Steps of 5 pixels from x 10 to 70 cross the edges at 20, 40 and 60. The press on swatch 0
    // and the moves inside a swatch notify nothing.
    for (int x = from.x; x <= to.x; x += 5) {
        win::InjectMouseMove(x, from.y);
        win::PumpMessages();
    }
    win::InjectMouseUp(to.x, to.y);
    win::PumpMessages();
    std::vector<int> swatches;
    for (const Notice& n : Notices()) swatches.push_back(n.item);
    // Entering 1, 2 and 3, then the release on 3 picks it.
    EXPECT_EQ(swatches, (std::vector<int>{1, 2, 3, 3}));
    Notices().clear();
    // Time is moved on so that the next click cannot be taken for the second half of a double
    // click.
    win::AdvanceClock(2000);
    win::InjectClick(to.x, to.y);
    win::PumpMessages();
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ColorSelectTest, TheSelectionIsOutlinedUntilItIsMinusOne) {
    win::HWND control = Make(3, 80, 80);
    win::SendMessage(control, kColorSelectSetSelection, 5, 0);
    // Swatch 5 is the second row's second: its top edge dotted along (20..40, 20).
    int dark = 0;
    // Counts the black pixels among the 19 between the corners, x 21 to 39.
    for (int x = 21; x < 40; ++x) dark += Pixel(control, x, 20) == win::RGB(0, 0, 0);
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 19);   // dotted, not the solid frame
    win::SendMessage(control, kColorSelectSetSelection, win::WPARAM(-1), 0);
    dark = 0;
    for (int x = 21; x < 40; ++x) dark += Pixel(control, x, 20) == win::RGB(0, 0, 0);
    // Without a selection the plain black edge is back, so all 19 pixels are dark.
    EXPECT_EQ(dark, 19);
    EXPECT_EQ(win::SendMessage(control, kColorSelectGetSelection, 0, 0), -1);
}

}  // namespace
