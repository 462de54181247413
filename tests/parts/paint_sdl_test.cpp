// Under Xvfb with the SDL backend, through the real program: with the brush
// chosen by the card's script or by a click on the painting tools palette, a
// drag across the card paints its canvas on the screen, and the stroke is in
// the stack file after quitting; the brush chosen on the palette or from
// the Graphic menu paints, and the picture is there again after a save and
// a new start; the rectangle and polygon tools draw on the card; a double
// click on the palette's pencil zooms the card window; a pattern picked in
// the colour and pattern palette is the one the brush paints with; with the
// select tool, a dragged rectangle flipped from the Graphic menu shows its
// pixels mirrored; text typed with the text tool shows on the card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "parts/paint_object.h"
#include "platform/win/win.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// A black frame painted into the canvas marks where the card lies on the
// screen (below where the painting tools palette may cover the card).
constexpr int kMarkLeft = 40, kMarkTop = 120, kMarkSide = 60;
// The stroke, in card coordinates.
constexpr int kStrokeTop = 200, kStrokeLeft = 60, kStrokeRight = 260;
// A black block at the left of the rectangle the select tool drags.
constexpr PortRect kBlock{200, 300, 220, 320};
constexpr PortRect kSelected{190, 290, 230, 390};

// Pixels are made and packed through the drawing layer, as in the program.
class StackMaker : public real_stack::StackMaker {
public:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(640, 480));
        ASSERT_EQ(GraphicsInit(), 0);
        real_stack::StackMaker::SetUp();
    }
    void TearDown() override {
        real_stack::StackMaker::TearDown();
        GraphicsTerm();
        win::ShutdownWindowSystem();
    }
    // The card's script chooses the tool as the card opens.
    void Make(const std::string& path, const std::string& tool = "brush") {
        real_stack::StackMaker::Make(path, [&](Card* card) {
            ObjectHandle canvas = Hold(Send<real_stack::CreatePartMethod>(
                card, kSelCreateSubObject, CanvasClass, intptr_t(0), test_support::Counted("").bytes, int32_t(-1),
                uint8_t(0)));
            ASSERT_NE(canvas, nullptr);
            PixelBufferObject* picture = PartPicture(canvas);
            ASSERT_NE(picture, nullptr);
            ASSERT_TRUE(SetPort(&picture->buffer));
            SetPortNormalColors();
            SetPortPenSize(2, 2);
            DrawRectFrame(PortRect{kMarkTop, kMarkLeft, kMarkTop + kMarkSide, kMarkLeft + kMarkSide});
            const bool block = tool.find("select") != std::string::npos;   // for the select tool's test
            if (block) DrawRectPaint(kBlock);
            ResetPort();
            if (PixelBufferObject* mask = PartMask(canvas); block && mask != nullptr) {
                ASSERT_TRUE(SetPort(&mask->buffer));
                SetPortNormalColors();
                DrawRectPaint(kBlock);
                ResetPort();
            }
            Send<intptr_t(uint8_t)>(canvas, kSelSetAddDataModified, uint8_t(1));
            real_stack::SetScriptText(card, "on opencard\rchoose " + tool + " tool\rend opencard\r");
        });
    }
    // How many pixels of the stroke's row the stored canvas holds black.
    int StoredStroke(const std::string& path) {
        SetUp();
        Stack* stack = OpenStackAt(path);
        EXPECT_NE(stack, nullptr);
        int black = 0;
        if (stack != nullptr) {
            Card* card = FirstCard(stack);
            ObjectHandle canvas =
                card != nullptr ? Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card, CanvasClass, 0))) : nullptr;
            PixelBufferObject* picture = canvas != nullptr ? PartPicture(canvas) : nullptr;
            if (picture != nullptr)
                for (int h = kStrokeLeft + 20; h < kStrokeRight - 20; ++h)
                    if (GetPixelColorAt(&picture->buffer, PortPoint{int16_t(kStrokeTop + 4), int16_t(h)}) == kPaletteBlack)
                        ++black;
        }
        TearDown();
        return black;
    }
};

// The top-left corner of the marker's frame on the screen.
bool FindMarker(const Xwd& xwd, int* fx, int* fy) {
    for (int y = 1; y + kMarkSide <= xwd.height; ++y)
        for (int x = 1; x + kMarkSide <= xwd.width; ++x) {
            if (xwd.at(x, y) != 0 || xwd.at(x - 1, y) == 0 || xwd.at(x, y - 1) == 0) continue;
            bool frame = true;
            for (int i = 0; i < kMarkSide && frame; i += 5)
                frame = xwd.at(x + i, y) == 0 && xwd.at(x, y + i) == 0 && xwd.at(x + i, y + kMarkSide - 1) == 0 &&
                        xwd.at(x + kMarkSide - 1, y + i) == 0;
            if (frame && xwd.at(x + kMarkSide / 2, y + kMarkSide / 2) != 0) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    return false;
}

// The painting tools palette's bar with the tool selected: found by the
// select tool's dashed frame in cell 1 (inverted when it is the one
// selected) and the selected cell's inverted corner; the top-left corner of
// the bar.
bool FindToolBar(const Xwd& xwd, int selected, int* bx, int* by) {
    const uint32_t ink = selected == 1 ? 0xFFFFFF : 0, paper = selected == 1 ? 0 : 0xFFFFFF;
    for (int y = 1; y + 24 < xwd.height; ++y)
        for (int x = 0; x + 24 * 16 <= xwd.width; ++x) {
            const int c = x + 24;   // cell 1
            if (xwd.at(c + 4, y + 5) != ink || xwd.at(c + 5, y + 5) != paper || xwd.at(c + 6, y + 5) != ink ||
                xwd.at(c + 12, y + 12) != paper || xwd.at(c + 1, y + 1) != paper || xwd.at(c + 22, y + 22) != paper)
                continue;
            if (xwd.at(x + selected * 24 + 1, y + 1) != 0 || xwd.at(x + selected * 24 + 22, y + 1) != 0) continue;
            if (selected != 0 && xwd.at(x + 1, y + 1) != 0xFFFFFF) continue;
            *bx = x;
            *by = y;
            return true;
        }
    return false;
}

// The colour and pattern palette's client origin, found by its sample of the
// pattern: a framed 32 x 32 swatch, solid black with the default pattern, on white.
bool FindPatternSwatch(const Xwd& xwd, int* px, int* py) {
    for (int y = 1; y + 35 < xwd.height; ++y)
        for (int x = 1; x + 35 < xwd.width; ++x) {
            bool black = true;
            for (int i = 0; i < 34 && black; i += 3)
                black = xwd.at(x + i, y) == 0 && xwd.at(x, y + i) == 0 && xwd.at(x + i, y + 33) == 0 &&
                        xwd.at(x + 33, y + i) == 0 && xwd.at(x + i, y + 16) == 0;
            if (!black) continue;
            if (xwd.at(x - 1, y + 16) != 0xFFFFFF || xwd.at(x + 34, y + 16) != 0xFFFFFF ||
                xwd.at(x + 16, y - 1) != 0xFFFFFF || xwd.at(x + 16, y + 34) != 0xFFFFFF)
                continue;
            *px = x - 2;
            *py = y - 32;
            return true;
        }
    return false;
}

// The palette's cells of the tools the test uses.
constexpr int kPencilCell = 3, kBrushCell = 4, kLineCell = 6;

// Whether the bar's cell shows selected (its white corner inverted).
bool CellSelected(const Xwd& xwd, int bx, int by, int cell) { return xwd.at(bx + cell * 24 + 1, by + 1) == 0; }

class PaintSdlTest : public xvfb_test::XvfbFixture {
protected:
    PaintSdlTest() : XvfbFixture("paint_sdl") {}
    int BlackOnRow(const Xwd& xwd, int cardLeft, int cardTop) {
        int black = 0;
        for (int h = kStrokeLeft + 20; h < kStrokeRight - 20; ++h)
            if (xwd.at(cardLeft + h, cardTop + kStrokeTop + 4) == 0) ++black;
        return black;
    }
    // Drags across the card along the stroke's row.
    void DragStroke(int cardLeft, int cardTop) {
        std::string drag = "mousemove " + std::to_string(cardLeft + kStrokeLeft) + " " +
                           std::to_string(cardTop + kStrokeTop) + " sleep 0.3 mousedown 1";
        for (int h = kStrokeLeft + 10; h <= kStrokeRight; h += 10)
            drag += " sleep 0.05 mousemove " + std::to_string(cardLeft + h) + " " + std::to_string(cardTop + kStrokeTop);
        drag += " sleep 0.2 mouseup 1";
        ASSERT_TRUE(Tool(drag));
    }
    // How many pixels of the stroke's row show black, waiting for them.
    int PaintedRow(Xwd* xwd, int cardLeft, int cardTop) {
        int painted = 0;
        for (int i = 0; i < 50 && painted < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (Shot(xwd)) painted = BlackOnRow(*xwd, cardLeft, cardTop);
        }
        return painted;
    }
    // Quits with Ctrl+Q (which saves the stack) and waits for the end.
    void Quit() {
        ASSERT_TRUE(Tool("key ctrl+q"));
        WaitForTheEnd();
    }
    // Stops the program at once: it has no chance to save.
    void Kill() {
        std::system(("kill -9 $(cat " + (dir_ / "demo.pid").string() + ") 2>/dev/null").c_str());
        WaitForTheEnd();
    }
    void WaitForTheEnd() {
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ended = !Running();
        }
        ASSERT_TRUE(ended) << "the program did not end: " << xvfb_test::ReadFile(dir_ / "out.txt");
    }
    // Starts the program on the stack and finds the card on the screen;
    // `shot`, when given, keeps the screen the card was found on.
    void StartOnCard(const std::string& stack, int* left, int* top, Xwd* shot = nullptr) {
        StartProgram(LUMBRA_PROGRAM, stack);
        Xwd own;
        Xwd& xwd = shot != nullptr ? *shot : own;
        int fx = -1, fy = -1;
        const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindMarker(shot, &fx, &fy); });
        ASSERT_TRUE(found) << "the canvas is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
        *left = fx - kMarkLeft;
        *top = fy - kMarkTop;
    }
    std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // A press at the first point, moves through the others, a release at the last.
    bool DragThrough(const std::vector<std::pair<int, int>>& points) {
        std::string drag = "mousemove " + At(points[0].first, points[0].second) + " sleep 0.3 mousedown 1";
        for (size_t i = 1; i < points.size(); ++i) drag += " sleep 0.05 mousemove " + At(points[i].first, points[i].second);
        return Tool(drag + " sleep 0.2 mouseup 1");
    }
    // Shoots until `shown` holds, about ten seconds at the most.
    template <class Shown>
    bool ShowsWithin(Shown shown) {
        Xwd xwd;
        return ShotUntil(&xwd, shown, 50);
    }
};

TEST_F(PaintSdlTest, ABrushStrokeOnACardChangesItsPixelsAndIsSaved) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "PAINT.STA").string();
    {
        StackMaker maker;
        maker.Make(stack);
    }
    Xwd xwd;
    int cardLeft = 0, cardTop = 0;
    StartOnCard(stack, &cardLeft, &cardTop, &xwd);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(BlackOnRow(xwd, cardLeft, cardTop), 0);
    // A drag with the brush across the card.
    DragStroke(cardLeft, cardTop);
    EXPECT_GE(PaintedRow(&xwd, cardLeft, cardTop), 100) << "the stroke does not show: "
                                                        << xvfb_test::ReadFile(dir_ / "out.txt");
    // Quitting saves the stack; the stroke is in the file.
    Quit();
    StackMaker reader;
    EXPECT_GE(reader.StoredStroke(stack), 100);
}

TEST_F(PaintSdlTest, TheBrushChosenOnThePaintingToolsPaletteStrokesTheCardAndIsSaved) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "PALETTE.STA").string();
    {
        StackMaker maker;
        maker.Make(stack, "line");
    }
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1, bx = -1, by = -1;
    const bool found = ShotUntil(
        &xwd, [&](const Xwd& shot) { return FindMarker(shot, &fx, &fy) && FindToolBar(shot, kLineCell, &bx, &by); });
    ASSERT_TRUE(found) << "the canvas or the painting tools palette is not on the screen: "
                       << xvfb_test::ReadFile(dir_ / "out.txt");
    const int cardLeft = fx - kMarkLeft, cardTop = fy - kMarkTop;
    // The line tool draws no stroke that wide.
    DragStroke(cardLeft, cardTop);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Shot(&xwd));
    EXPECT_LT(BlackOnRow(xwd, cardLeft, cardTop), 20);
    // A click on the brush's cell chooses the brush, and the bar shows it.
    ASSERT_TRUE(Tool("mousemove " + std::to_string(bx + kBrushCell * 24 + 12) + " " + std::to_string(by + 12) +
                     " sleep 0.2 click 1"));
    const bool chosen = ShotUntil(
        &xwd,
        [&](const Xwd& shot) { return CellSelected(shot, bx, by, kBrushCell) && !CellSelected(shot, bx, by, kLineCell); },
        25);
    EXPECT_TRUE(chosen) << "the bar does not show the brush chosen";
    DragStroke(cardLeft, cardTop);
    EXPECT_GE(PaintedRow(&xwd, cardLeft, cardTop), 100) << "the brush from the palette paints nothing: "
                                                        << xvfb_test::ReadFile(dir_ / "out.txt");
    // A double click on the pencil shows the card at twice the scale (the
    // marker's top edge twice as far down and as long) and keeps the brush.
    const auto zoomedEdge = [&](const Xwd& shot) {
        int black = 0;
        for (int h = 2 * kMarkLeft + 4; h < 2 * (kMarkLeft + kMarkSide) - 4; ++h)
            if (shot.at(cardLeft + h, cardTop + 2 * kMarkTop + 1) == 0) ++black;
        return black;
    };
    ASSERT_EQ(zoomedEdge(xwd), 0);
    ASSERT_TRUE(Tool("mousemove " + std::to_string(bx + kPencilCell * 24 + 12) + " " + std::to_string(by + 12) +
                     " sleep 0.2 click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return zoomedEdge(shot) > 100; }, 25))
        << "the double click did not zoom the card window";
    EXPECT_TRUE(CellSelected(xwd, bx, by, kBrushCell));
    EXPECT_FALSE(CellSelected(xwd, bx, by, kPencilCell));
    Quit();
    StackMaker reader;
    EXPECT_GE(reader.StoredStroke(stack), 100);
}

// The brush chosen on the painting tools palette, or from the Graphic
// menu's Tool submenu; the stroke saved with File > Save, the program
// stopped without a chance to save again, and the stroke on the card when
// the program starts on the stack once more.
TEST_F(PaintSdlTest, TheBrushFromThePaletteOrTheMenuPaintsAndThePictureSurvivesASaveAndAReopening) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    constexpr int kPencilCell = 3;
    for (const bool palette : {true, false}) {
        const std::string label = palette ? "palette" : "menu";
        const std::string stack = (dir_ / (palette ? "PALETTE.STA" : "MENU.STA")).string();
        {
            StackMaker maker;
            maker.Make(stack, "pencil");
        }
        int left = 0, top = 0;
        StartOnCard(stack, &left, &top);
        ASSERT_FALSE(HasFatalFailure());
        if (palette) {
            Xwd xwd;
            int bx = -1, by = -1;
            ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindToolBar(shot, kPencilCell, &bx, &by); }))
                << "the painting tools palette is not on the screen";
            ASSERT_TRUE(Tool("mousemove " + At(bx + kBrushCell * 24 + 12, by + 12) + " sleep 0.2 click 1"));
            ASSERT_TRUE(ShowsWithin([&](const Xwd& shot) { return CellSelected(shot, bx, by, kBrushCell); }))
                << "the bar does not show the brush chosen";
        } else {
            // The palette follows the tool: it shows when the menu's choice
            // took. Keys pressed while a loaded program still settles may be
            // lost, so the menu is tried again a few times.
            Xwd xwd;
            int bx = -1, by = -1;
            bool chosen = false;
            // The palette may hold the keyboard: a click on the card window's
            // caption gives it back.
            for (int attempt = 0; attempt < 4 && !chosen; ++attempt) {
                ASSERT_TRUE(Tool("mousemove " + At(left + 250, top - 10) + " sleep 0.2 click 1 sleep 0.5"));
                ASSERT_TRUE(Tool("key alt+g sleep 0.5 key l sleep 0.5 key b"));
                chosen = ShotUntil(
                    &xwd,
                    [&](const Xwd& shot) {
                        return FindToolBar(shot, kBrushCell, &bx, &by) && CellSelected(shot, bx, by, kBrushCell) &&
                               !CellSelected(shot, bx, by, kPencilCell);
                    },
                    20);
                if (!chosen) {
                    ASSERT_TRUE(Tool("key Escape sleep 0.3 key Escape sleep 0.3 key Escape"));
                }
            }
            ASSERT_TRUE(chosen) << "the Graphic menu did not choose the brush";
        }
        std::vector<std::pair<int, int>> stroke;
        for (int h = kStrokeLeft; h <= kStrokeRight; h += 10) stroke.push_back({left + h, top + kStrokeTop});
        // A brush stroke is 8 or more pixels high; the pencil's would be one.
        auto brushed = [&](const Xwd& shot) {
            int black = 0;
            for (int h = kStrokeLeft + 20; h < kStrokeRight - 20; ++h)
                if (shot.at(left + h, top + kStrokeTop + 4) == 0 && shot.at(left + h, top + kStrokeTop + 1) == 0) ++black;
            return black >= 100;
        };
        // A press that a loaded program takes while the menu still closes
        // is lost: the same stroke is dragged again then.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ASSERT_TRUE(DragThrough(stroke));
            Xwd xwd;
            shown = ShotUntil(&xwd, brushed, 25);
        }
        EXPECT_TRUE(shown) << label << ": the brush stroke does not show: " << xvfb_test::ReadFile(dir_ / "out.txt");
        ASSERT_TRUE(Tool("key ctrl+s"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Kill();
        ASSERT_FALSE(HasFatalFailure());
        StartOnCard(stack, &left, &top);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(ShowsWithin([&](const Xwd& shot) { return BlackOnRow(shot, left, top) >= 100; }))
            << label << ": the saved stroke is not on the card again: " << xvfb_test::ReadFile(dir_ / "out.txt");
        Kill();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// Shape tools in the program: a rectangle dragged out with its frame where
// the mouse was released.
TEST_F(PaintSdlTest, TheRectangleToolDrawsOnTheCard) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "PAINT.STA").string();
    {
        StackMaker maker;
        maker.Make(stack, "rectangle");
    }
    int left = 0, top = 0;
    StartOnCard(stack, &left, &top);
    ASSERT_FALSE(HasFatalFailure());
    // From (150, 150) past the end and back to (350, 250).
    ASSERT_TRUE(DragThrough({{left + 150, top + 150}, {left + 250, top + 200}, {left + 400, top + 300},
                             {left + 350, top + 250}}));
    auto black = [&](const Xwd& shot, int h, int v) { return shot.at(left + h, top + v) == 0; };
    EXPECT_TRUE(ShowsWithin([&](const Xwd& shot) {
        for (int h = 160; h < 340; h += 10)
            if (!black(shot, h, 150) || !black(shot, h, 249)) return false;
        for (int v = 160; v < 240; v += 10)
            if (!black(shot, 150, v) || !black(shot, 349, v)) return false;
        return !black(shot, 250, 200) && !black(shot, 380, 280) && !black(shot, 350, 260);
    })) << "the rectangle does not show: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

// A polygon clicked vertex by vertex, the rubber band following the mouse
// from the last vertex between the clicks, closed by a click near its first
// vertex.
TEST_F(PaintSdlTest, ThePolygonToolCollectsVerticesOnTheCard) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "PAINT.STA").string();
    {
        StackMaker maker;
        maker.Make(stack, "polygon");
    }
    int left = 0, top = 0;
    StartOnCard(stack, &left, &top);
    ASSERT_FALSE(HasFatalFailure());
    auto black = [&](const Xwd& shot, int h, int v) { return shot.at(left + h, top + v) == 0; };
    // Each click waits until the program has drawn what the one before gave:
    // the rubber band follows the mouse from the last vertex.
    auto topEdge = [&](const Xwd& shot) {
        for (int h = 390; h < 480; h += 10)
            if (!black(shot, h, 170)) return false;
        return true;
    };
    auto rightEdge = [&](const Xwd& shot) {
        for (int v = 180; v < 250; v += 10)
            if (!black(shot, 480, v)) return false;
        return true;
    };
    // From (480, 250) back to (380, 170): through (430, 210).
    auto closingEdge = [&](const Xwd& shot) {
        for (int d = -2; d <= 2; ++d)
            if (black(shot, 430 + d, 210)) return true;
        return false;
    };
    auto click = [&] { return Tool("sleep 0.2 mousedown 1 sleep 0.15 mouseup 1 sleep 0.2"); };
    auto move = [&](int h, int v) { return Tool("mousemove " + At(left + h, top + v)); };
    ASSERT_TRUE(move(380, 170) && click());
    ASSERT_TRUE(move(480, 170));
    ASSERT_TRUE(ShowsWithin(topEdge)) << "no rubber band to the second vertex: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(click() && move(480, 250));
    ASSERT_TRUE(ShowsWithin([&](const Xwd& shot) { return topEdge(shot) && rightEdge(shot); }))
        << "the second vertex was not taken: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(click() && move(381, 171));
    ASSERT_TRUE(ShowsWithin([&](const Xwd& shot) { return topEdge(shot) && rightEdge(shot) && closingEdge(shot); }))
        << "the third vertex was not taken: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Near the first vertex: closed. The mouse moving on draws no more.
    ASSERT_TRUE(click() && move(450, 330));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(ShowsWithin([&](const Xwd& shot) {
        return topEdge(shot) && rightEdge(shot) && closingEdge(shot) && !black(shot, 465, 195) && !black(shot, 465, 290);
    })) << "the polygon is not closed: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

TEST_F(PaintSdlTest, TheBrushPaintsWithThePatternPickedInTheColorPatternBox) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "PATTERN.STA").string();
    {
        StackMaker maker;
        maker.Make(stack, "brush");
    }
    Xwd xwd;
    int cardLeft = 0, cardTop = 0;
    StartOnCard(stack, &cardLeft, &cardTop, &xwd);
    ASSERT_FALSE(HasFatalFailure());
    DragStroke(cardLeft, cardTop);
    EXPECT_GE(PaintedRow(&xwd, cardLeft, cardTop), 100);
    // The Window menu's Color/Pattern Box.
    ASSERT_TRUE(Tool("key alt+w sleep 0.3 key p"));
    int px = -1, py = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindPatternSwatch(shot, &px, &py); }, 50))
        << "the colour and pattern palette is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Its pattern slot, then the first pattern (white) of the list.
    const auto click = [&](int x, int y) {
        return Tool("mousemove " + std::to_string(px + x) + " " + std::to_string(py + y) + " sleep 0.3 click 1 sleep 0.7");
    };
    ASSERT_TRUE(click(3 + 4 * 24 + 12, 3 + 12));
    ASSERT_TRUE(click(3 + 12, 69 + 12));
    // The sample shows the pattern picked; the brush paints with it.
    EXPECT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return shot.at(px + 18, py + 48) == 0xFFFFFF; }, 25))
        << "the sample does not show the pattern picked";
    DragStroke(cardLeft, cardTop);
    int left = 200;
    for (int i = 0; i < 50 && left >= 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (Shot(&xwd)) left = BlackOnRow(xwd, cardLeft, cardTop);
    }
    EXPECT_LT(left, 20) << "the brush did not paint with the pattern picked in the palette";
}

TEST_F(PaintSdlTest, ARectangleSelectedAndFlippedFromTheMenuShowsMirrored) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "SELECT.STA").string();
    {
        StackMaker maker;
        // The select tool alone does not leave the browse tool: the brush first.
        maker.Make(stack, "brush tool\rchoose select");
    }
    Xwd xwd;
    int cardLeft = 0, cardTop = 0;
    StartOnCard(stack, &cardLeft, &cardTop, &xwd);
    ASSERT_FALSE(HasFatalFailure());
    const auto at = [&](const Xwd& shot, int h, int v) { return shot.at(cardLeft + h, cardTop + v); };
    const int v = (kBlock.top + kBlock.bottom) / 2;
    const int left = (kBlock.left + kBlock.right) / 2;
    const int mirrored = kSelected.left + kSelected.right - 1 - left;
    ASSERT_EQ(at(xwd, left, v), 0u);
    ASSERT_NE(at(xwd, mirrored, v), 0u);
    // The select tool drags the rectangle, then Graphic, Flip, Horizontal.
    std::string drag = "mousemove " + std::to_string(cardLeft + kSelected.left) + " " +
                       std::to_string(cardTop + kSelected.top) + " sleep 0.3 mousedown 1";
    for (int i = 1; i <= 5; ++i)
        drag += " sleep 0.05 mousemove " + std::to_string(cardLeft + kSelected.left + i * (kSelected.right - kSelected.left) / 5) +
                " " + std::to_string(cardTop + kSelected.top + i * (kSelected.bottom - kSelected.top) / 5);
    drag += " sleep 0.2 mouseup 1 sleep 1";
    ASSERT_TRUE(Tool(drag));
    // A loaded machine may drop keys sent before the menu is up: the menu
    // is closed and asked again.
    bool flipped = false;
    for (int attempt = 0; attempt < 3 && !flipped; ++attempt) {
        if (attempt > 0) {
            ASSERT_TRUE(Tool("key Escape sleep 0.3 key Escape sleep 0.3 key Escape sleep 0.5"));
        }
        ASSERT_TRUE(Tool("key alt+g sleep 1 key p sleep 1 key h"));
        flipped = ShotUntil(
            &xwd, [&](const Xwd& shot) { return at(shot, left, v) != 0 && at(shot, mirrored, v) == 0; }, 40);
    }
    EXPECT_TRUE(flipped) << "the selection does not show flipped: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("key ctrl+q"));
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(PaintSdlTest, TextTypedWithTheTextToolShowsOnTheCard) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "TEXT.STA").string();
    {
        StackMaker maker;
        maker.Make(stack, "brush tool\rchoose text");
    }
    Xwd xwd;
    int cardLeft = 0, cardTop = 0;
    StartOnCard(stack, &cardLeft, &cardTop, &xwd);
    ASSERT_FALSE(HasFatalFailure());
    // The click point lies on the first baseline: the letters stand above it.
    constexpr int kClickH = 120, kClickV = 300;
    const auto inkAboveClick = [&](const Xwd& shot) {
        int black = 0;
        for (int v = kClickV - 10; v < kClickV; ++v)
            for (int h = kClickH; h < kClickH + 60; ++h)
                if (shot.at(cardLeft + h, cardTop + v) == 0) ++black;
        return black;
    };
    ASSERT_EQ(inkAboveClick(xwd), 0);
    ASSERT_TRUE(Tool("mousemove " + std::to_string(cardLeft + kClickH) + " " + std::to_string(cardTop + kClickV) +
                     " sleep 0.3 click 1 sleep 0.5 type --delay 100 WWW"));
    const bool typed = ShotUntil(&xwd, [&](const Xwd& shot) { return inkAboveClick(shot) > 20; });
    EXPECT_TRUE(typed) << "the typed text does not show: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("key ctrl+q"));
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace
