// The "TN_ICON" icon list on the headless window system, over the built-in
// classes and the icon library: its grid, filling and its refusals, the
// notifications of clicks and double clicks, selection with scrolling, the
// choice it reports, deleting, and the pixels of drawn and missing icons.
#include "support/dialog_world.h"

#include <cstring>
#include <vector>

#include "graphics/drawing_port.h"
#include "graphics/icon_classes.h"
#include "icons/icon_library.h"
#include "objects/stack_resources.h"
#include "script/registries.h"
#include "shell/class_table.h"
#include "ui/icon_list.h"

using namespace dialog_test;

namespace {

// The child id of the control under test. CreateWindow takes it in its menu parameter, and the
// parent's notices carry it back as their id.
constexpr int kId = 9;
// The colour of a cell whose icon has no picture. Drawn leaves it out of its count, so such a cell
// counts as 0 drawn pixels.
constexpr win::COLORREF kLightGray = win::RGB(192, 192, 192);
// An icon number no stack, library or module holds.
constexpr uint32_t kMissingIcon = 20001;

// Each test gets a freshly started environment, class table and parent window. Make creates the
// control, FillNumbers or FillModule gives it icons, Click sends it mouse messages, and Choice,
// Pixel and Drawn read back what it selected or painted.
class IconListTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.Start();
        // The class table is shared by the whole process, so it is emptied before the built-in
        // classes are registered again.
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        // Needs the frame and document area of the environment, so it cannot come before Start.
        ASSERT_EQ(GraphicsInit(environment_.frame, environment_.documentArea), 0);
        library_ = RegisterIconLibrary();
        parent_ = MakeNoticeParent();
    }
    void TearDown() override {
        // An ASSERT that fails in SetUp returns early, yet TearDown still runs, and parent_ is
        // then null. The window goes first, while the graphics and classes its control works with
        // still exist.
        if (parent_ != nullptr) win::DestroyWindow(parent_);
        GraphicsTerm();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        environment_.Stop();
    }
    win::HWND Make(int width, int height, win::DWORD style = 0) {
        win::HWND c = win::CreateWindow(kIconListClass, "", win::WS_CHILD | win::WS_VISIBLE | style, 10, 10, width,
                                        height, parent_, reinterpret_cast<win::HMENU>(uintptr_t(kId)), nullptr, nullptr);
        win::PumpMessages();
        return c;
    }
    // A grid of 3 x 2 beside its scroll bar.
    win::HWND MakeWithScrollBar() { return Make(100 + win::GetSystemMetrics(win::SM_CXVSCROLL), 70, win::WS_VSCROLL); }
    // Sends the numbers as an array of 4-byte values in a handle and answers what the control
    // answers: the length of the list, or -1 for a refusal. The handle is freed right after the
    // message, so the control must be done with it by then.
    static win::LRESULT FillNumbers(win::HWND c, const std::vector<uint32_t>& numbers) {
        Handle h = AllocHandle(uint32_t(4 * numbers.size()));
        // data() of an empty vector may be null, which memcpy must not be given even for zero
        // bytes.
        if (!numbers.empty()) std::memcpy(HandleData(h), numbers.data(), 4 * numbers.size());
        IconListSource source{h, int32_t(numbers.size()), nullptr, 0};
        const win::LRESULT n = win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&source));
        FreeHandle(h);
        return n;
    }
    // Like FillNumbers, but with one module record in place of the numbers, so the control gathers
    // the icons itself. A null module is a valid record and asks for the system icons.
    static win::LRESULT FillModule(win::HWND c, ModuleHandle module) {
        Handle h = AllocHandle(sizeof(IconListModule));
        IconListModule m{0, module};
        std::memcpy(HandleData(h), &m, sizeof m);
        IconListSource source{nullptr, 0, h, 1};
        const win::LRESULT n = win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&source));
        FreeHandle(h);
        return n;
    }
    static win::LPARAM At(int x, int y) { return win::MAKELPARAM(x, y); }
    // Sends the press and release straight to the control, past the message queue, in client
    // coordinates. Both fall on the same point, so the release hits the cell that was pressed.
    static void Click(win::HWND c, int x, int y) {
        win::SendMessage(c, win::WM_LBUTTONDOWN, 0, At(x, y));
        win::SendMessage(c, win::WM_LBUTTONUP, 0, At(x, y));
    }
    // The structure starts zeroed, so an index of -1 in the answer was written by the control and
    // is not left over.
    static IconListChoice Choice(win::HWND c) {
        IconListChoice choice{};
        win::SendMessage(c, kIconListGetSelection, 0, reinterpret_cast<win::LPARAM>(&choice));
        return choice;
    }
    static win::COLORREF Pixel(win::HWND c, int x, int y) {
        // Forces a full repaint before reading, so the colour shows the present state and not an
        // earlier picture.
        win::InvalidateRect(c, nullptr, win::TRUE);
        win::UpdateWindow(c);
        win::PumpMessages();
        win::POINT p{x, y};
        // The pixel is read from the screen's device context below, which counts from the corner
        // of the screen and not of the control.
        win::ClientToScreen(c, &p);
        win::HDC dc = win::GetDC(nullptr);
        const win::COLORREF colour = win::GetPixel(dc, p.x, p.y);
        win::ReleaseDC(nullptr, dc);
        return colour;
    }
    // How many pixels of the cell differ from light grey and from white.
    static int Drawn(win::HWND c, int column, int row) {
        win::InvalidateRect(c, nullptr, win::TRUE);
        win::UpdateWindow(c);
        win::PumpMessages();
        // The control's own device context counts from its client corner, so cells can be
        // addressed without converting to screen coordinates.
        win::HDC dc = win::GetDC(c);
        int drawn = 0;
        for (int y = 0; y < kIconListCell; ++y)
            for (int x = 0; x < kIconListCell; ++x) {
                const win::COLORREF p = win::GetPixel(dc, column * kIconListCell + x, row * kIconListCell + y);
                if (p != kLightGray && p != win::RGB(255, 255, 255)) ++drawn;
            }
        win::ReleaseDC(c, dc);
        return drawn;
    }

    DialogEnvironment environment_;
    ModuleHandle library_ = nullptr;
    win::HWND parent_ = nullptr;
};

// Answers n copies of one number, not a run of numbers: Numbers(3) is 8474 three times. The list
// keeps duplicates, so this is enough where only the count matters.
std::vector<uint32_t> Numbers(int n, uint32_t first = 8474) {
    std::vector<uint32_t> numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(first);
    return numbers;
}

// Ten icons in 3 columns need 4 rows. With 2 rows visible the largest scroll position is 4 - 2 =
// 2.
TEST_F(IconListTest, A100By70ControlShows3ColumnsAnd2RowsAndTenIconsScroll0To2) {
    win::HWND c = Make(100, 70);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FillNumbers(c, Numbers(6)), 6);
    // The third column's cell of the second row is index 5; the strip past
    // the third column is outside the grid.
    Click(c, 70, 40);
    // The point (70, 40) lies in column 2 of row 1, and 1 * 3 + 2 = 5.
    EXPECT_EQ(Choice(c).index, 5);
    Click(c, 97, 5);
    EXPECT_EQ(Choice(c).index, 5);
    // Starting from -1 shows that the range read back was really written by the call.
    int low = -1, high = -1;
    win::GetScrollRange(c, win::SB_VERT, &low, &high);
    // Six icons fill exactly the two visible rows, so there is nothing to scroll.
    EXPECT_EQ(high, 0);
    EXPECT_EQ(FillNumbers(c, Numbers(10)), 10);
    win::GetScrollRange(c, win::SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
}

TEST_F(IconListTest, FillingRefusesWhatItCannotUse) {
    win::HWND c = Make(100, 70);
    EXPECT_EQ(win::SendMessage(c, kIconListFill, 0, 0), -1);   // no source
    // A source with both counts at 0 is valid and gives an empty list, answer 0. A null handle is
    // refused with -1 only when its count says there is something to read.
    IconListSource nothing{nullptr, 0, nullptr, 0};
    EXPECT_EQ(win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&nothing)), 0);
    IconListSource noNumbers{nullptr, 3, nullptr, 0};
    EXPECT_EQ(win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&noNumbers)), -1);
    IconListSource noModules{nullptr, 0, nullptr, 2};
    EXPECT_EQ(win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&noModules)), -1);
    // A numbers array shorter than its count is refused, not read past.
    Handle shortArray = AllocHandle(4);
    // Four bytes hold one number, while the count of 5 would need 20.
    IconListSource tooShort{shortArray, 5, nullptr, 0};
    EXPECT_EQ(win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&tooShort)), -1);
    FreeHandle(shortArray);
    // A new fill replaces the list.
    EXPECT_EQ(FillNumbers(c, Numbers(4)), 4);
    EXPECT_EQ(FillNumbers(c, Numbers(2)), 2);
    // Deleting the whole list answers how many icons it held: 2, not 6, so the second fill did not
    // append.
    EXPECT_EQ(win::SendMessage(c, kIconListDelete, kIconListAll, 0), 2);
}

TEST_F(IconListTest, ClicksAndDoubleClicksNotifyTheParent) {
    win::HWND c = Make(100, 70);
    FillNumbers(c, Numbers(6));
    // Dropped so that the counts below start from zero.
    Notices().clear();
    Click(c, 40, 5);   // cell 1
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].id, kId);
    EXPECT_EQ(Notices()[0].item, 1);
    // The notice splits lParam into words: 0x1000001 gives item 1 from the low word and code 0x100
    // from the high word.
    EXPECT_EQ(Notices()[0].code, 0x100);   // index | 0x1000000
    // The selected icon again: nothing.
    Click(c, 40, 5);
    EXPECT_EQ(Notices().size(), 1u);
    win::SendMessage(c, win::WM_LBUTTONDBLCLK, 0, At(40, 5));
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[1].item, 1);
    EXPECT_EQ(Notices()[1].code, 0x200);   // index | 0x2000000
    // Pressed on another icon, released outside the icons: nothing, and
    // the old selection stays highlighted.
    win::SendMessage(c, win::WM_LBUTTONDOWN, 0, At(70, 40));
    win::SendMessage(c, win::WM_MOUSEMOVE, 0, At(150, 90));
    win::SendMessage(c, win::WM_LBUTTONUP, 0, At(150, 90));
    EXPECT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Choice(c).index, 1);
    // The release must also give up the mouse capture, or later mouse messages would keep going to
    // this control.
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(IconListTest, TheSelectionIsShownInvertedAndAPressMovesTheInversion) {
    win::HWND c = Make(100, 70);
    // Icons without a picture make the cell one plain colour, so the pixel at its centre can be
    // foretold.
    FillNumbers(c, {kMissingIcon, kMissingIcon, kMissingIcon});
    EXPECT_EQ(Pixel(c, 16, 16), kLightGray);
    EXPECT_EQ(win::SendMessage(c, kIconListSelect, 0, 0), 1);
    // Each channel is inverted on its own: 255 - 192 = 63.
    EXPECT_EQ(Pixel(c, 16, 16), win::RGB(63, 63, 63));   // light grey inverted
    EXPECT_EQ(win::SendMessage(c, kIconListSelect, 0, 0), 0);   // unchanged
}

TEST_F(IconListTest, AnIconWithoutAPictureIsALightGrayCellAndALibraryIconIsDrawn) {
    // The grey cells expected in these tests depend on this: once some resource had the number,
    // the cell would show a picture.
    ASSERT_EQ(GetResourceByID(IconClass, int16_t(kMissingIcon), nullptr), nullptr);
    win::HWND c = Make(100, 70);
    FillNumbers(c, {kMissingIcon, 8474});
    EXPECT_EQ(Pixel(c, 5, 5), kLightGray);
    EXPECT_EQ(Pixel(c, 27, 27), kLightGray);
    EXPECT_EQ(Drawn(c, 0, 0), 0);
    EXPECT_GT(Drawn(c, 1, 0), 20);   // "Another Tarn Icon" from the icon library
}

TEST_F(IconListTest, TheChoiceNamesTheIconAndItsNumber) {
    win::HWND c = Make(100, 70);
    FillNumbers(c, {kMissingIcon, 8474});
    IconListChoice none = Choice(c);
    EXPECT_EQ(none.index, -1);
    // With nothing selected the message answers 0, and the index in the structure is -1.
    EXPECT_EQ(win::SendMessage(c, kIconListGetSelection, 0, reinterpret_cast<win::LPARAM>(&none)), 0);
    win::SendMessage(c, kIconListSelect, kIconListByValue, 8474);
    const IconListChoice choice = Choice(c);
    EXPECT_EQ(choice.index, 1);
    EXPECT_EQ(choice.number, 8474u);
    EXPECT_NE(choice.object, nullptr);
    EXPECT_STREQ(choice.name, "Another Tarn Icon");
    // wParam -1 with lParam -1 selects the first.
    EXPECT_EQ(win::SendMessage(c, kIconListSelect, kIconListByValue, -1), 1);
    EXPECT_EQ(Choice(c).index, 0);
    // An icon that cannot be found still reports the number it was listed with, but its name is
    // empty.
    EXPECT_EQ(Choice(c).number, kMissingIcon);
    EXPECT_STREQ(Choice(c).name, "");
}

TEST_F(IconListTest, SelectingScrollsTheRowIntoView) {
    win::HWND c = MakeWithScrollBar();
    FillNumbers(c, Numbers(10));
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 0);
    // Index 9 is in row 3. Position 2 shows rows 2 and 3, which is just far enough to bring it
    // into view.
    EXPECT_EQ(win::SendMessage(c, kIconListSelect, 9, 0), 1);   // row 3
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 2);
    EXPECT_EQ(win::SendMessage(c, kIconListSelect, 1, 0), 1);   // row 0
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 0);
    // Line and page scrolling stay within 0 and the largest position.
    win::SendMessage(c, win::WM_VSCROLL, win::SB_PAGEDOWN, 0);
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 2);
    win::SendMessage(c, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 2);
    win::SendMessage(c, win::WM_VSCROLL, win::SB_LINEUP, 0);
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 1);
    win::SendMessage(c, win::WM_VSCROLL, win::SB_TOP, 0);
    EXPECT_EQ(win::GetScrollPos(c, win::SB_VERT), 0);
    // Scrolled by one row, the first visible cell is index 3.
    win::SendMessage(c, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
    Click(c, 5, 5);
    EXPECT_EQ(Choice(c).index, 3);
}

TEST_F(IconListTest, DeletingAnswersTheNumberOfAnUnresolvedIcon) {
    win::HWND c = Make(100, 70);
    FillNumbers(c, {kMissingIcon, 8474, 77});
    // The third icon was never turned into an object, so the answer is its plain number.
    EXPECT_EQ(win::SendMessage(c, kIconListDelete, 2, 0), 77);
    EXPECT_EQ(win::SendMessage(c, kIconListDelete, 5, 0), 0);   // beyond the list
    // Called only for the repaint it forces; the colour is not used.
    Pixel(c, 0, 0);   // drawing resolves 8474 into an icon object
    // Once resolved, the icon answers 0 on deletion, the same as an index beyond the list, so 0
    // does not tell the two apart.
    EXPECT_EQ(win::SendMessage(c, kIconListDelete, kIconListByValue, 8474), 0);
    EXPECT_EQ(win::SendMessage(c, kIconListDelete, kIconListAll, 0), 1);
}

TEST_F(IconListTest, ModulesContributeTheirIconsAndNoneMeansTheSystemIcons) {
    win::HWND c = Make(100, 70);
    // The number of icons in the library; it must be changed here whenever icons are added or
    // removed.
    EXPECT_EQ(FillModule(c, library_), 307);
    win::SendMessage(c, kIconListSelect, kIconListByValue, 8474);
    EXPECT_STREQ(Choice(c).name, "Another Tarn Icon");
    EXPECT_EQ(Choice(c).module, library_);
    EXPECT_EQ(FillModule(c, nullptr), 5);
    win::SendMessage(c, kIconListSelect, 0, 0);
    EXPECT_NE(Choice(c).name[0], 0);
    EXPECT_GT(Drawn(c, 0, 0), 0);
}

TEST_F(IconListTest, AnInsertedIconObjectIsHeldWhileListed) {
    win::HWND c = Make(100, 70);
    FillNumbers(c, {kMissingIcon});
    Resource* icon = GetResourceByID(IconClass, 8474, nullptr);
    ASSERT_NE(icon, nullptr);
    // A count of -1 means that the handle is itself an icon object to insert, not an array of
    // numbers. The icon goes in front: index 0 is 8474 afterwards.
    IconListSource insert{reinterpret_cast<Handle>(static_cast<ObjectHandle>(icon)), -1, nullptr, 0};
    EXPECT_EQ(win::SendMessage(c, kIconListFill, 0, reinterpret_cast<win::LPARAM>(&insert)), 2);
    // Gives back the reference taken by GetResourceByID. From here on only the list keeps the icon
    // for this test.
    Release(icon);   // the list's reference keeps it
    win::SendMessage(c, kIconListSelect, 0, 0);
    EXPECT_EQ(Choice(c).number, 8474u);
    EXPECT_GT(Drawn(c, 0, 0), 20);
    win::DestroyWindow(c);   // releases it: ASan sees no leak
}

TEST_F(IconListTest, FittingGrowsTheControlToShowEveryRow) {
    win::HWND c = MakeWithScrollBar();
    FillNumbers(c, Numbers(10));
    win::SendMessage(c, kIconListFit, 0, 0);
    win::RECT client;
    win::GetClientRect(c, &client);
    // Ten icons in 3 columns take 4 rows, so the client area becomes four cells high while its
    // width stays at 100.
    EXPECT_EQ(client.bottom, 4 * kIconListCell);
    EXPECT_EQ(client.right, 100);
}

}  // namespace
