// Under Xvfb with the SDL backend, through the real program: after visiting
// cards (Ctrl+3 twice), Navigation > Recent shows the Recent dialog with a
// framed miniature of each card seen, drawn by a card view of its own: the
// big black button of each card shows, scaled down, inside its cell, and no
// empty cell is framed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "parts/button.h"
#include "platform/xvfb_fixture.h"
#include "script/object_path.h"
#include "script/script_runtime.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

constexpr int kLeft = 40, kTop = 40, kWidth = 300, kHeight = 200;

struct Cell {
    int x, y, w, h;
};

bool Black(const Xwd& xwd, int x, int y) { return x >= 0 && y >= 0 && x < xwd.width && y < xwd.height && xwd.at(x, y) == 0; }

// Solid black blocks 16 to 100 pixels wide and 10 to 80 high with white
// (not black) pixels left of and above their top-left corner, left to right:
// the cards' black buttons drawn small in the grid's cells (the card's own
// block, 300 pixels wide, is no such block).
std::vector<Cell> SmallBlocks(const Xwd& xwd) {
    std::vector<Cell> blocks;
    for (int y = 1; y < xwd.height; ++y)
        for (int x = 1; x < xwd.width; ++x) {
            if (!Black(xwd, x, y) || Black(xwd, x - 1, y) || Black(xwd, x, y - 1)) continue;
            int w = 0, h = 0;
            while (Black(xwd, x + w, y)) ++w;
            while (Black(xwd, x, y + h)) ++h;
            if (w < 16 || w > 100 || h < 10 || h > 80) continue;
            bool solid = true;
            for (int j = 0; j < h && solid; j += 2)
                for (int i = 0; i < w && solid; i += 2) solid = Black(xwd, x + i, y + j);
            if (solid && !Black(xwd, x + w, y + h / 2)) blocks.push_back(Cell{x, y, w, h});
        }
    return blocks;
}

class RecentDialogSdlTest : public xvfb_test::XvfbFixture {
protected:
    RecentDialogSdlTest() : XvfbFixture("recent_dialog_sdl") {}
};

TEST_F(RecentDialogSdlTest, TheRecentDialogShowsAMiniatureOfEachCardSeen) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "RECENT.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        std::vector<ObjectHandle> cards{card};
        cards.push_back(maker.NextCard(card));
        cards.push_back(maker.NextCard(card));
        for (ObjectHandle c : cards) {
            ASSERT_NE(c, nullptr);
            // A hilited opaque button is a black block.
            ASSERT_NE(maker.Button(c, "b", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonOpaque, ""),
                      nullptr);
            SetThisCardObject(c);
            EXPECT_EQ(RunCommandText("set the hilite of card button 1 to true"), 0);
        }
        SetThisCardObject(nullptr);
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    // The first card's black block.
    int bx = -1, by = -1;
    auto blockShown = [&](const Xwd& shot) {
        for (int y = 0; y + kHeight <= shot.height; y += 10)
            for (int x = 0; x + kWidth <= shot.width; x += 10)
                if (Black(shot, x, y) && Black(shot, x + kWidth - 20, y + kHeight - 20) &&
                    Black(shot, x + kWidth / 2, y + kHeight / 2)) {
                    bx = x;
                    by = y;
                    return true;
                }
        return false;
    };
    ASSERT_TRUE(ShotUntil(&xwd, blockShown)) << "the card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // A click beside the block gives the window the keys; two steps on, then
    // the menu. A busy machine may drop keys: up to three tries.
    ASSERT_TRUE(Tool("mousemove " + std::to_string(bx + kWidth + 40) + " " + std::to_string(by + 20) +
                     " sleep 0.3 click 1 sleep 1"));
    std::vector<Cell> cells;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        ASSERT_TRUE(Tool("key ctrl+3 sleep 1 key ctrl+3 sleep 1 key alt+n sleep 1 key c"));
        shown = ShotUntil(&xwd, [&](const Xwd& shot) {
            cells = SmallBlocks(shot);
            return cells.size() >= 2;
        }, 25);
        if (!shown) {
            ASSERT_TRUE(Tool("key Escape sleep 0.5 key Escape sleep 0.5"));
        }
    }
    if (!shown && std::getenv("LUMBRA_KEEP_SHOT") != nullptr)
        std::system(("cp " + (dir_ / "screen.xwd").string() + " " + std::getenv("LUMBRA_KEEP_SHOT")).c_str());
    ASSERT_TRUE(shown) << "no miniatures: " << cells.size() << " blocks; " << xvfb_test::ReadFile(dir_ / "out.txt");
    // The cards stepped to, and the first one when its opening was recorded;
    // each miniature is the card's block scaled down alike (300 x 200 of a
    // 512 x 342 card).
    EXPECT_GE(cells.size(), 2u);
    EXPECT_LE(cells.size(), 3u);
    for (const Cell& c : cells) {
        EXPECT_EQ(c.w, cells[0].w) << c.x << "," << c.y;
        EXPECT_EQ(c.h, cells[0].h) << c.x << "," << c.y;
        EXPECT_EQ(c.y, cells[0].y) << "one row";
        EXPECT_NEAR(double(c.w) / c.h, 1.5, 0.3) << c.w << "x" << c.h;
    }
    // Cancel closes the dialog; the program still runs.
    ASSERT_TRUE(Tool("key Escape sleep 0.5"));
    EXPECT_TRUE(Running());
    ASSERT_TRUE(Tool("key ctrl+q"));
}

}  // namespace
