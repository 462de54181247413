// The "iconselect" control: presets, modes, notifications, scrolling and
// the pixels of its cells, on the headless window system.
#include "support/dialog_world.h"

#include "platform/gfx/gdi_objects.h"
#include "ui/icon_select.h"

using namespace dialog_test;

namespace {


// A mono strip of `images` cells, black where `black` says (cell, x, y).
win::HBITMAP Strip(int images, bool (*black)(int cell, int x, int y)) {
    // The rows of a mono bitmap are padded to 16 bits. One cell of 24 pixels gives (24 + 15) / 16
    // * 2 = 4 bytes, two cells give 63 / 16 * 2 = 6.
    const int width = images * kIconCell, rowBytes = (width + 15) / 16 * 2;
    // A set bit is white, so the strip starts all white and the loop below clears the bits of
    // black pixels.
    std::vector<uint8_t> bits(size_t(rowBytes) * kIconCell, 0xFF);
    // The leftmost pixel of a byte is its highest bit: x = 10 is in byte 1 under the mask 0x80 >>
    // 2 = 0x20.
    for (int y = 0; y < kIconCell; ++y)
        for (int x = 0; x < width; ++x)
            if (black(x / kIconCell, x % kIconCell, y)) bits[size_t(y * rowBytes + x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    return win::CreateBitmap(width, kIconCell, 1, 1, bits.data());
}

// Works on the window system that DialogWorld sets up. Make creates a control under a parent that
// records its notices, Add appends items, and injected clicks at the points from Cell go through
// the message queue, so a test must pump messages before it looks at the outcome.
class IconSelectTest : public DialogWorld {
protected:
    void SetUp() override {
        // The base class goes first, because the parent window needs the running window system.
        DialogWorld::SetUp();
        parent = MakeNoticeParent();
    }
    // The style also carries the control's mode: 0x0100 is push mode and 0x0200 select mode.
    // Without such bits the control has no mode and a click notifies nobody.
    win::HWND Make(win::DWORD style, int width, int height, int id = 7) {
        win::HWND c = win::CreateWindow(kIconSelectClass, "", win::WS_CHILD | win::WS_VISIBLE | style, 10, 10, width,
                                        height, parent, reinterpret_cast<win::HMENU>(uintptr_t(id)), nullptr, nullptr);
        win::PumpMessages();
        return c;
    }
    // Index -1 appends. A null bitmap is allowed and makes an item that borrows its picture from
    // another one.
    void Add(win::HWND c, win::HBITMAP bitmap, uint16_t flags = 0) {
        IconSelectDescriptor d{0, bitmap, flags};
        win::SendMessage(c, kIconSelectAdd, win::WPARAM(-1), reinterpret_cast<win::LPARAM>(&d));
    }
    // A point of cell (column, row) in screen coordinates.
    static win::POINT Cell(win::HWND c, int column, int row) {
        // The offset of 12 is the middle of a 24 pixel cell: column 2 of row 0 gives (60, 12)
        // before the conversion. InjectClick and InjectDrag take screen coordinates.
        win::POINT p{column * kIconCell + 12, row * kIconCell + 12};
        win::ClientToScreen(c, &p);
        return p;
    }
    static win::COLORREF Pixel(win::HWND c, int x, int y) {
        // Only pending messages are handled here and no repaint is forced, so a change shows up
        // only if the control invalidated itself.
        win::PumpMessages();
        win::POINT p{x, y};
        win::ClientToScreen(c, &p);
        win::HDC dc = win::GetDC(nullptr);
        const win::COLORREF colour = win::GetPixel(dc, p.x, p.y);
        win::ReleaseDC(nullptr, dc);
        return colour;
    }
    win::HWND parent = nullptr;
};

constexpr win::COLORREF kBlack = win::RGB(0, 0, 0), kWhite = win::RGB(255, 255, 255);
// A 4 x 4 dot at 10 to 13. The tests read (12, 12) for the dot and (2, 2) for the background.
bool CentreDot(int, int x, int y) { return x >= 10 && x < 14 && y >= 10 && y < 14; }
// A strip with a normal image (a dot) and a disabled one (a frame).
bool DotThenFrame(int cell, int x, int y) {
    // The two images share no black pixel, so one look at the centre or the border tells which of
    // them was drawn.
    return cell == 0 ? CentreDot(0, x, y) : (x == 0 || y == 0 || x == 23 || y == 23);
}

TEST_F(IconSelectTest, ThePresetsMakeTheirItemsAndEveryPresetTheProgramUsesExists) {
    struct Case {
        int preset, items, mode;
    };
    for (const Case& c : {Case{1, 6, kIconSelectSelect}, Case{2, 32, kIconSelectSelect}, Case{3, 5, kIconSelectSelect},
                          Case{4, 4, kIconSelectPush}, Case{5, 5, kIconSelectSelect}, Case{6, 1, kIconSelectToggle}}) {
        // The preset number sits in the low bits of the style, beside the flag that asks for a
        // preset.
        win::HWND control = Make(kIconSelectUsePreset | win::DWORD(c.preset), 160, 48);
        ASSERT_NE(control, nullptr) << c.preset;
        // The preset also sets the mode, which can be read back from the window style, shifted
        // down by 8 bits.
        EXPECT_EQ(int((win::GetWindowLong(control, win::GWL_STYLE) & kIconSelectModeMask) >> 8), c.mode) << c.preset;
        // Items answer their state; one past the last answers 0 like any outside.
        EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, win::WPARAM(c.items - 1), 0), 0) << c.preset;
        // An append answers the new item's index, which equals the number of items the preset
        // made.
        const win::LRESULT at = win::SendMessage(control, kIconSelectAdd, win::WPARAM(-1), 0);
        EXPECT_EQ(at, c.items) << c.preset;
    }
}

TEST_F(IconSelectTest, SelectingInPushModeAnswers2AndChangesNothing) {
    win::HWND control = Make(0x0100, 96, 24);
    Add(control, Strip(1, CentreDot));
    Add(control, Strip(1, CentreDot));
    // Push mode keeps no selection: the request is turned down with 2, and neither the state nor
    // the selection changes. A click still notifies the parent.
    EXPECT_EQ(win::SendMessage(control, kIconSelectSelectItem, 1, 0), 2);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 1, 0), 0);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetSelection, 0, 0), -1);
    const win::POINT p = Cell(control, 1, 0);
    win::InjectClick(p.x, p.y);
    win::PumpMessages();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].id, 7);
    EXPECT_EQ(Notices()[0].item, 1);
    EXPECT_EQ(Notices()[0].code, kIconSelectClicked);
}

TEST_F(IconSelectTest, SelectModeCountsOnlyAReleaseOnThePressedItem) {
    win::HWND control = Make(0x0200, 96, 24);
    for (int i = 0; i < 3; ++i) Add(control, Strip(1, CentreDot));
    const win::POINT a = Cell(control, 0, 0), b = Cell(control, 2, 0);
    // Pressed on item 0 and released on item 2: neither of them is selected and the parent hears
    // nothing.
    win::InjectDrag(a.x, a.y, b.x, b.y);
    win::PumpMessages();
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetSelection, 0, 0), -1);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 2, 0), 0);

    win::InjectClick(b.x, b.y);
    win::PumpMessages();
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetSelection, 0, 0), 2);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 2, 0), kItemSelected);
    // Released on the pressed item, a click counts even when it was selected.
    win::AdvanceClock(2000);
    win::InjectClick(b.x, b.y);
    win::PumpMessages();
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[1].item, 2);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 2, 0), kItemSelected);
}

TEST_F(IconSelectTest, ADoubleClickNotifiesAndCommandOneRepeatsTheSelection) {
    win::HWND control = Make(0x0200, 96, 24);
    for (int i = 0; i < 3; ++i) Add(control, Strip(1, CentreDot));
    const win::POINT p = Cell(control, 1, 0);
    win::InjectClick(p.x, p.y);
    // The clock stands still between the two clicks, so they make a double click.
    win::InjectClick(p.x, p.y);
    win::PumpMessages();
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().code, kIconSelectDoubleClicked);
    Notices().clear();
    // Repeats the notices for the selected item, first the click and then the double click,
    // without any mouse input.
    win::SendMessage(control, win::WM_COMMAND, 1, 0);
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[0].code, kIconSelectClicked);
    EXPECT_EQ(Notices()[1].code, kIconSelectDoubleClicked);
    EXPECT_EQ(Notices()[1].item, 1);
}

TEST_F(IconSelectTest, FiveRowsWithThreeVisibleScrollFrom0To2) {
    // Fifteen items in 3 columns are 5 rows. The height of 71 is one pixel short of three cells,
    // yet the third row counts as visible, which makes the largest position 5 - 3 = 2.
    win::HWND control = Make(kIconSelectScrolls, 72, 71);   // 3 columns, 3 rows
    for (int i = 0; i < 15; ++i) Add(control, Strip(1, CentreDot));
    int low = -1, high = -1;
    win::GetScrollRange(control, win::SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    // Four steps are two more than the range allows; the position stops at 2.
    for (int i = 0; i < 4; ++i) win::SendMessage(control, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
    EXPECT_EQ(win::GetScrollPos(control, win::SB_VERT), 2);
    win::SendMessage(control, win::WM_VSCROLL, win::SB_PAGEUP, 0);
    EXPECT_EQ(win::GetScrollPos(control, win::SB_VERT), 0);
    win::SendMessage(control, win::WM_VSCROLL, win::SB_BOTTOM, 0);
    // The first visible row is now row 2: its cell 0 is item 6.
    const win::POINT p = Cell(control, 0, 0);
    win::InjectClick(p.x, p.y);
    win::PumpMessages();
    ASSERT_TRUE(Notices().empty());   // no mode given: the bits say none
}

TEST_F(IconSelectTest, CellsShowTheirImageInvertedWhenSelectedAndGreyedWhenDisabled) {
    win::HWND control = Make(0x0200, 96, 24);
    Add(control, Strip(1, CentreDot));
    Add(control, Strip(1, CentreDot));
    // The flag says that the strip's second image is the one for the disabled state.
    Add(control, Strip(2, DotThenFrame), kImageDisabled);
    EXPECT_EQ(Pixel(control, 12, 12), kBlack);
    EXPECT_EQ(Pixel(control, 2, 2), kWhite);
    win::SendMessage(control, kIconSelectSelectItem, 0, 0);
    // Inversion covers the whole cell: the dot turns white and the background black.
    EXPECT_EQ(Pixel(control, 12, 12), kWhite);
    EXPECT_EQ(Pixel(control, 2, 2), kBlack);
    // An item without a disabled image is greyed through the light grey
    // checkerboard: every other black pixel lightens, white stays white.
    win::SendMessage(control, kIconSelectEnableItem, 1, 0);
    // Neighbouring pixels of the same black dot come out differently, one lightened and one still
    // black.
    EXPECT_EQ(Pixel(control, 24 + 10, 10), win::RGB(63, 63, 63));
    EXPECT_EQ(Pixel(control, 24 + 11, 10), kBlack);
    EXPECT_EQ(Pixel(control, 24 + 2, 2), kWhite);
    // An item with one shows it and is not greyed again.
    win::SendMessage(control, kIconSelectEnableItem, 2, 0);
    EXPECT_EQ(Pixel(control, 48 + 0, 5), kBlack);
    EXPECT_EQ(Pixel(control, 48 + 12, 12), kWhite);
    EXPECT_EQ(Pixel(control, 48 + 3, 2), kWhite);
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 2, 0), kItemDisabled);
}

TEST_F(IconSelectTest, BorrowedBitmapsAreNotHandedBackAndAnEmptyControlLendsNothing) {
    win::HWND control = Make(0x0100, 96, 24);
    // The first item has no bitmap and there is no other item to borrow from yet, so the cell
    // stays white.
    Add(control, nullptr);
    EXPECT_EQ(Pixel(control, 12, 12), kWhite);
    win::HBITMAP owned = Strip(1, CentreDot);
    Add(control, owned);
    Add(control, nullptr);
    EXPECT_EQ(Pixel(control, 12, 12), kBlack);   // lent once there is a bitmap to lend
    EXPECT_EQ(Pixel(control, 48 + 12, 12), kBlack);
    // Deletion answers the bitmap only if the item owns one; for a borrower it is 0. The items
    // behind move up, so the second call with index 0 meets the owner.
    EXPECT_EQ(win::SendMessage(control, kIconSelectDelete, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(control, kIconSelectDelete, 0, 0), win::LRESULT(owned));
    // Deleting the item handed the bitmap back, so it is the caller's to destroy.
    win::DeleteObject(owned);
}

TEST_F(IconSelectTest, TheImageColumnFollowsTheStrip) {
    struct Case {
        uint8_t flags;
        uint16_t state;
        bool disabled;
        int column;
    };
    // A strip holds the normal image, then the pressed and the disabled one if flagged, then the
    // same set again for the alternate look. With all three flags a set has 3 columns, so
    // alternate and disabled is 3 + 2 = 5. With pressed and alternate only, the second set starts
    // at 2. A state without an image of its own falls back to the normal one, as in the third
    // case.
    const Case cases[] = {
        {0, 0, false, 0},
        {kImagePressed, kItemSelected, false, 1},
        {kImagePressed, kItemPressed, true, 0},
        {kImagePressed | kImageDisabled, kItemDisabled, false, 2},
        {kImageDisabled, 0, true, 1},
        {kImagePressed | kImageAlternate, kItemAlternate, false, 2},
        {kImagePressed | kImageAlternate, kItemAlternate | kItemSelected, false, 3},
        {kImagePressed | kImageDisabled | kImageAlternate, kItemAlternate | kItemDisabled, false, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconImageColumn(c.flags, c.state, c.disabled), c.column) << int(c.flags) << " " << c.state;
}

TEST_F(IconSelectTest, ToggleModeFlipsTheAlternateLookOnARelease) {
    win::HWND control = Make(kIconSelectUsePreset | 6, 24, 24);
    const win::POINT p = Cell(control, 0, 0);
    win::InjectClick(p.x, p.y);
    win::PumpMessages();
    // The release leaves the item in its alternate look; the next click takes it back to 0.
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 0, 0), kItemAlternate);
    ASSERT_EQ(Notices().size(), 1u);
    win::AdvanceClock(2000);
    win::InjectClick(p.x, p.y);
    win::PumpMessages();
    EXPECT_EQ(win::SendMessage(control, kIconSelectGetState, 0, 0), 0);
    // Set state 4 on an item without an alternate set becomes selected.
    win::HWND plain = Make(0x0100, 48, 24, 8);
    Add(plain, Strip(1, CentreDot));
    win::SendMessage(plain, kIconSelectSetState, 0, kItemAlternate);
    EXPECT_EQ(win::SendMessage(plain, kIconSelectGetState, 0, 0), kItemSelected);
}

}  // namespace
