// The Recent dialog over a recent-card list of the test's own, and the
// Converting progress dialog.
#include "support/dialog_world.h"

#include <algorithm>

#include "support/counted.h"
#include "ui/recent_dialogs.h"

using namespace dialog_test;

namespace {

// The list: positions from 1; a card of `gone` cannot be found.
struct FakeList {
    // The number of cards still in the list; RemoveAt lowers it while the dialog is open.
    int count = 0;
    std::vector<int> gone;
    std::vector<int> drawn;
    // 0 means that no card was gone to, as positions start at 1.
    int wentTo = 0;
};
// Global because the host's callbacks are plain functions without a context argument. SetUp
// replaces it, so nothing carries over between tests.
FakeList List;

int Count() { return List.count; }
bool Exists(int position) { return std::find(List.gone.begin(), List.gone.end(), position) == List.gone.end(); }
// The cards behind the removed one move up, so their entries in `gone` have to follow: with {2,
// 4}, removing 2 leaves {3}.
void RemoveAt(int position) {
    --List.count;
    List.gone.erase(std::remove(List.gone.begin(), List.gone.end(), position), List.gone.end());
    for (int& g : List.gone)
        if (g > position) --g;
}
void GoTo(int position) { List.wentTo = position; }
void Draw(int position, win::HDC, const win::RECT&) { List.drawn.push_back(position); }
const RecentCardsHost kHost{&Count, &Exists, &RemoveAt, &GoTo, &Draw};

class RecentDialogsTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        List = FakeList{};
        SetRecentCardsHost(&kHost);
    }
    void TearDown() override {
        SetRecentCardsHost(nullptr);
        DialogWorld::TearDown();
    }
    // A click at the middle of grid cell (column, row) of the dialog.
    static void ClickCell(win::HWND dialog, int column, int row) {
        const win::RECT area = ItemRect(dialog, kRecentGrid);
        // The grid is 4 columns by 3 rows, and a cell's middle lies at an odd number of half
        // cells: column 1 is at 3/8 of the width, row 1 at 3/6 of the height.
        const int x = area.left + (2 * column + 1) * (area.right - area.left) / 8;
        const int y = area.top + (2 * row + 1) * (area.bottom - area.top) / 6;
        win::SendMessage(dialog, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(x, y));
    }
};

TEST_F(RecentDialogsTest, ThirteenCardsScrollByOneRowAndTwelveDoNot) {
    // 13 cards fill 4 rows of four, one more than the 3 in view; 12 fill exactly 3.
    EXPECT_EQ(RecentLargestTopRow(13), 1);
    EXPECT_EQ(RecentLargestTopRow(12), 0);
    EXPECT_EQ(RecentLargestTopRow(3), 0);
    for (int count : {13, 12}) {
        List.count = count;
        int low = -1, high = -1;
        bool enabled = true;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
            EXPECT_EQ(name, "#2108");
            win::HWND bar = win::GetDlgItem(dialog, kRecentScrollBar);
            win::GetScrollRange(bar, win::SB_CTL, &low, &high);
            enabled = win::IsWindowEnabled(bar);
            // The hook runs inside RecentCardsDialog and has to close the dialog, or the call
            // would not return.
            Press(dialog, win::IDCANCEL);
        });
        EXPECT_EQ(RecentCardsDialog(), -1);
        if (count == 13) {
            EXPECT_EQ(low, 0);
            EXPECT_EQ(high, 1);
            EXPECT_TRUE(enabled);
        } else {
            EXPECT_FALSE(enabled);
        }
    }
    EXPECT_EQ(List.wentTo, 0);
}

TEST_F(RecentDialogsTest, ACellGoesToItsCardAndTheFirstCellIsNotACancel) {
    List.count = 6;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) { ClickCell(dialog, 0, 0); });
    // The result is the cell, counted from 0, while GoTo gets the position, counted from 1. Cancel
    // is -1, so a test of the result for zero would take the first card for a cancel.
    EXPECT_EQ(RecentCardsDialog(), 0);
    EXPECT_EQ(List.wentTo, 1);
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        ClickCell(dialog, 1, 1);   // cell 5, the sixth card
    });
    EXPECT_EQ(RecentCardsDialog(), 5);
    EXPECT_EQ(List.wentTo, 6);
}

TEST_F(RecentDialogsTest, AnEmptyCellDoesNothingAndScrollingMovesTheRows) {
    List.count = 14;
    bool stillOpen = false;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        win::SendMessage(dialog, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
        ClickCell(dialog, 3, 2);   // row 3 of the list: cell 15, past the 14 cards
        // Looked at before the next click, which closes the dialog. With the list one row down,
        // that click is on cell 3 * 4 + 1 = 13, card 14.
        stillOpen = win::IsWindow(dialog) != 0;
        ClickCell(dialog, 1, 2);   // cell 13
    });
    EXPECT_EQ(RecentCardsDialog(), 13);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(List.wentTo, 14);
}

TEST_F(RecentDialogsTest, ACardThatCannotBeFoundLeavesTheListWhenDrawn) {
    List.count = 5;
    List.gone = {2};
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        // The removal happens while drawing, so the window is shown and painted at once, before
        // Cancel closes it.
        win::ShowWindow(dialog, win::SW_SHOW);
        win::UpdateWindow(dialog);
        Press(dialog, win::IDCANCEL);
    });
    RecentCardsDialog();
    EXPECT_EQ(List.count, 4);
    // Card 2 is removed instead of drawn, and the one that moves up into its place is drawn as 2,
    // so no position is skipped or drawn twice.
    EXPECT_EQ(List.drawn, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RecentDialogsTest, ConvertingShowsThePhasesAndCloses) {
    // The first argument is the phase and decides what the second one is: for 1 the address of a
    // counted name, for 4 the total, for 7 an index from 0 that is displayed one higher. Phase 2
    // closes the dialog.
    EXPECT_FALSE(ConvertingProgress(0, 0));
    test_support::Counted name("Home");
    EXPECT_TRUE(ConvertingProgress(1, reinterpret_cast<intptr_t>(name.bytes)));
    win::HWND dialog = ConvertingDialogWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsModalActive());
    EXPECT_FALSE(win::IsWindowEnabled(frame));
    EXPECT_EQ(ItemText(dialog, 1001), "Home");
    ConvertingProgress(4, 12);
    EXPECT_EQ(ItemText(dialog, 1002), "Card");
    EXPECT_EQ(ItemText(dialog, 1012), "0");
    EXPECT_EQ(ItemText(dialog, 1011), "12");
    ConvertingProgress(7, 4);
    EXPECT_EQ(ItemText(dialog, 1012), "5");
    EXPECT_TRUE(ConvertingProgress(2, 0));
    EXPECT_EQ(ConvertingDialogWindow(), nullptr);
    EXPECT_FALSE(win::IsWindow(dialog));
    EXPECT_FALSE(IsModalActive());
    EXPECT_TRUE(win::IsWindowEnabled(frame));
}

}  // namespace
