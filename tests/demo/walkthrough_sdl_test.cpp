// The demo stack as a person takes it, on a virtual X display through the
// SDL backend, with real input through xdotool: the first card shown, Next
// goes to the next card through its visual effect, typing changes a field,
// the message box runs lines, the brush paints a stroke, a button made
// from the Object menu runs the script it was given, find highlights a
// word; then Save, Quit and a new start find everything as it was left, the
// stack's own Demo menu on the bar again and its items going to their cards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/xvfb_fixture.h"

namespace {

using xvfb_test::Xwd;

constexpr int kCardWidth = 512, kCardHeight = 342;

std::unique_ptr<gfx::Surface> Golden(int card) {
    return gfx::ReadPng(std::string(LUMBRA_SOURCE_DIR) + "/tests/data/demo/card" + std::to_string(card) + ".png");
}

// A card's picture on the screen, found by its ink: the golden image's dark
// pixels (every third) are looked at first, then its light ones, in the
// rows from `fromRow` to `toRow` of the card only (a window may cover the
// rest). One sample in fifty may differ: the screen's scroll bars draw
// their arrows, the offscreen card picture does not.
struct CardMatcher {
    std::vector<std::pair<int, int>> samples;
    size_t darkCount = 0;
    explicit CardMatcher(const gfx::Surface& golden, int fromRow = 0, int toRow = kCardHeight) {
        std::vector<std::pair<int, int>> light;
        for (int y = fromRow; y < toRow && y < golden.height(); ++y)
            for (int x = (y % 3); x < golden.width(); x += 3)
                ((golden.pixel(x, y) & 0xffffff) == 0 ? samples : light).push_back({x, y});
        darkCount = samples.size();
        samples.insert(samples.end(), light.begin(), light.end());
    }
    bool At(const Xwd& shot, int left, int top) const {
        if (left + kCardWidth > shot.width || top + kCardHeight > shot.height) return false;
        // A quick look at the first dark samples turns most places down.
        size_t quick = 0;
        for (size_t i = 0; i < darkCount && i < 64; ++i)
            if (shot.at(left + samples[i].first, top + samples[i].second) != 0 && ++quick > 2) return false;
        size_t allowed = samples.size() / 50;
        for (size_t i = 0; i < samples.size(); ++i) {
            const bool dark = shot.at(left + samples[i].first, top + samples[i].second) == 0;
            if (dark != (i < darkCount) && allowed-- == 0) return false;
        }
        return true;
    }
    bool Find(const Xwd& shot, int* left, int* top) const {
        for (int y = 0; y + kCardHeight <= shot.height; ++y)
            for (int x = 0; x + kCardWidth <= shot.width; ++x)
                if (At(shot, x, y)) {
                    *left = x;
                    *top = y;
                    return true;
                }
        return false;
    }
};

// How many black pixels the screen shows inside a rectangle of the card.
int BlackIn(const Xwd& shot, int left, int top, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += shot.at(left + x, top + y) == 0 ? 1 : 0;
    return n;
}

// The menu bar across the top of the frame: the row of its bottom line (the
// first row that is black from edge to edge) and the titles above it, each
// as the first and last column that holds ink, left to right.
struct MenuBar {
    int line = -1;
    std::vector<std::pair<int, int>> titles;
    explicit MenuBar(const Xwd& shot) {
        for (int y = 0; y < shot.height / 4 && line < 0; ++y) {
            bool full = true;
            for (int x = 0; x < shot.width && full; ++x) full = shot.at(x, y) == 0;
            if (full) line = y;
        }
        if (line < 0) return;
        int start = -1, last = -1;
        for (int x = 0; x < shot.width; ++x) {
            bool ink = false;
            for (int y = 1; y + 1 < line && !ink; ++y) ink = shot.at(x, y) == 0;
            if (!ink) continue;
            // Letters of one title stand closer than six columns.
            if (start >= 0 && x - last >= 6) {
                titles.push_back({start, last});
                start = -1;
            }
            if (start < 0) start = x;
            last = x;
        }
        if (start >= 0) titles.push_back({start, last});
    }
};

// The bottom border of a menu dropped below the bar under a title: the first
// row below the bar that is black across the title's first sixty columns.
int MenuBottom(const Xwd& shot, int line, int titleLeft) {
    for (int y = line + 2; y < shot.height; ++y) {
        bool border = true;
        for (int x = titleLeft; x < titleLeft + 60 && border; ++x) border = shot.at(x, y) == 0;
        if (border) return y;
    }
    return -1;
}

class WalkthroughSdlTest : public xvfb_test::XvfbFixture {
protected:
    WalkthroughSdlTest() : XvfbFixture("walkthrough") {}

    void Click(int x, int y) {
        ASSERT_TRUE(Tool("mousemove " + std::to_string(left_ + x) + " " + std::to_string(top_ + y) +
                         " sleep 0.2 click 1 sleep 0.2"));
    }
    // A line typed into the message box and entered. Ctrl+M shows the box
    // and gives it the keyboard; it toggles, so once the box is up it is
    // hidden and shown again.
    void MessageLine(const std::string& line) {
        ASSERT_TRUE(Tool(boxShown_ ? "key ctrl+m sleep 0.3 key ctrl+m sleep 0.4" : "key ctrl+m sleep 0.4"));
        boxShown_ = true;
        ASSERT_TRUE(Tool("key ctrl+a sleep 0.1 type --delay 30 '" + line + "'"));
        ASSERT_TRUE(Tool("sleep 0.2 key Return sleep 0.3"));
    }
    // The stack's own Demo menu, the last title on the bar, opened by a
    // click on its title; then a click on its item `item` (from 1) of
    // `items`, all of the same height.
    void ChooseFromDemoMenu(int item, int items) {
        ASSERT_TRUE(Shot(&shot_));
        const MenuBar bar(shot_);
        ASSERT_GE(bar.line, 0) << "no menu bar on the screen: " << Out();
        // File, Edit, Navigation, Object, Text, Graphic, Window, Help, Demo.
        ASSERT_EQ(bar.titles.size(), 9u) << "the Demo menu is not on the bar: " << Out();
        const auto [titleLeft, titleRight] = bar.titles.back();
        ASSERT_TRUE(Tool("mousemove " + std::to_string((titleLeft + titleRight) / 2) + " " +
                         std::to_string(bar.line / 2) + " sleep 0.2 click 1"));
        int bottom = -1;
        ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
            bottom = MenuBottom(shot, bar.line, titleLeft);
            return bottom > bar.line + items * 10;
        }, 50)) << "the Demo menu did not drop down: " << Out();
        const int y = bar.line + 1 + (bottom - bar.line - 1) * (2 * item - 1) / (2 * items);
        ASSERT_TRUE(Tool("mousemove " + std::to_string(titleLeft + 20) + " " + std::to_string(y) +
                         " sleep 0.2 click 1 sleep 0.2"));
    }
    // Waits until the card's picture shows where the first card was found.
    bool Shows(int card, int fromRow = 0, int toRow = kCardHeight) {
        auto golden = Golden(card);
        if (golden == nullptr) return false;
        const CardMatcher matcher(*golden, fromRow, toRow);
        return ShotUntil(&shot_, [&](const Xwd& shot) { return matcher.At(shot, left_, top_); }, 75);
    }
    // What the program wrote, and the last screenshot kept as a PNG in the
    // temporary folder for whoever reads the failure.
    std::string Out(const char* file = nullptr) {
        if (file == nullptr) file = log_;
        const std::filesystem::path png = std::filesystem::temp_directory_path() / "walkthrough-last-shot.png";
        if (auto surface = gfx::Surface::Create(shot_.width, shot_.height, 32)) {
            for (int y = 0; y < shot_.height; ++y)
                for (int x = 0; x < shot_.width; ++x) surface->setPixel(x, y, shot_.at(x, y));
            gfx::WritePng(*surface, png.string());
        }
        return "(screen: " + png.string() + ") " + xvfb_test::ReadFile(dir_ / file);
    }

    Xwd shot_;
    int left_ = -1, top_ = -1;
    bool boxShown_ = false;
    // The output of the program running now.
    const char* log_ = "out.txt";
};

TEST_F(WalkthroughSdlTest, BrowseTypePaintFindSaveAndStartAgain) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "Demo.sta").string();
    std::filesystem::copy_file(DEMO_STACK, stack);
    StartProgram(LUMBRA_PROGRAM, "Demo.sta");

    // The first card, drawn as its golden image.
    auto first = Golden(1);
    ASSERT_NE(first, nullptr);
    const CardMatcher welcome(*first);
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) { return welcome.Find(shot, &left_, &top_); }))
        << "the demo's first card is not on the screen: " << Out();

    // Next, through its dissolve, to the second card; again to the third.
    Click(454, 315);
    ASSERT_TRUE(Shows(2)) << "Next did not show the second card: " << Out();
    Click(454, 315);
    ASSERT_TRUE(Shows(3)) << "Next did not show the third card: " << Out();

    // Typing into the Notes field (a click below its text puts the caret
    // at the end) changes what it shows.
    const int notesBefore = BlackIn(shot_, left_, top_, 22, 160, 232, 278);
    Click(120, 240);
    ASSERT_TRUE(Tool("type --delay 40 'Hello there'"));
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
        return BlackIn(shot, left_, top_, 22, 150, 232, 278) > notesBefore + 20;
    }, 50)) << "the typed text is not in the field: " << Out();
    const int notesTyped = BlackIn(shot_, left_, top_, 22, 60, 232, 278);

    // The message box runs a line: to the painting card (its top rows, as
    // the message box may cover the bottom of the card).
    MessageLine("go card \"Paint\"");
    ASSERT_TRUE(Shows(5, 0, 150)) << "the message box did not go to the Paint card: " << Out();

    // The brush paints a stroke across the card.
    MessageLine("choose brush tool");
    const int strokeBefore = BlackIn(shot_, left_, top_, 100, 95, 300, 115);
    ASSERT_EQ(strokeBefore, 0);
    std::string drag = "mousemove " + std::to_string(left_ + 100) + " " + std::to_string(top_ + 105) +
                       " sleep 0.3 mousedown 1";
    for (int x = 110; x <= 300; x += 10)
        drag += " sleep 0.05 mousemove " + std::to_string(left_ + x) + " " + std::to_string(top_ + 105);
    drag += " sleep 0.2 mouseup 1";
    ASSERT_TRUE(Tool(drag));
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
        return BlackIn(shot, left_, top_, 100, 95, 300, 115) > 400;
    }, 50)) << "the brush painted nothing: " << Out();
    MessageLine("choose browse tool");

    // A new button from the Object menu's New submenu, by the keyboard from
    // the message box that holds it: it shows in the middle of the card.
    // A script given to it through the message box runs when it is
    // clicked: it goes to the first card.
    ASSERT_EQ(BlackIn(shot_, left_, top_, 200, 155, 312, 187), 0);
    ASSERT_TRUE(Tool("key alt+o sleep 0.5 key n sleep 0.5 key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.3 "
                     "key Return"));
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
        return BlackIn(shot, left_, top_, 200, 155, 312, 187) > 40;
    }, 50)) << "the Object menu made no button: " << Out();
    MessageLine("set the script of last card button to \"on mouseUp\" & return & \"go first card\" & return & "
                "\"end mouseUp\"");
    MessageLine("choose browse tool");
    Click(256, 171);
    ASSERT_TRUE(Shows(1, 0, 150)) << "a click on the new button did not run its script: " << Out();

    // find, from the first card (it does not wrap), highlights the word
    // on the card that holds it: the Notes field's last line.
    MessageLine("find \"pear\"");
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
        return BlackIn(shot, left_, top_, 22, 60, 232, 278) > notesTyped + 60;
    }, 50)) << "find did not highlight the word on the Fields card: " << Out();

    // Save, Quit, and start again: the typed text and the stroke are there.
    ASSERT_TRUE(Tool("key ctrl+s sleep 0.5 key ctrl+q"));
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = !Running();
    }
    ASSERT_TRUE(ended) << "the program did not quit: " << Out();
    log_ = "again.txt";
    StartProgram(LUMBRA_PROGRAM, "Demo.sta", log_);
    boxShown_ = false;
    ASSERT_TRUE(Shows(1)) << "the demo did not open again: " << Out();
    // The stack's own menu is on the bar again; its Fields item goes there.
    ChooseFromDemoMenu(3, 6);
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
        // The typed words without their caret.
        return std::abs(BlackIn(shot, left_, top_, 22, 60, 232, 278) - notesTyped) <= 24 &&
               BlackIn(shot, left_, top_, 22, 60, 232, 278) > notesBefore + 20;
    }, 50)) << "the Demo menu did not go to the Fields card, or the typed text did not survive: "
             << Out();
    MessageLine("go card \"Paint\"");
    ASSERT_TRUE(ShotUntil(&shot_, [&](const Xwd& shot) {
        return BlackIn(shot, left_, top_, 100, 95, 300, 115) > 400;
    }, 50)) << "the stroke did not survive: " << Out();
}

}  // namespace
