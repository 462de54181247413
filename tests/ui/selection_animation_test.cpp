// The selection frame animation on a virtual tick clock, the frames it
// draws, and cursors by number.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/drawing_port.h"
#include "platform/util/ticks.h"
#include "platform/win/headless.h"
#include "ui/selection_animation.h"

namespace {

// Drives the marching-ants animation from a variable that the tests advance by hand, so that
// timing limits can be checked to the tick. Each test starts with the clock at 1000 and a reset
// animation, and the former tick source goes back in afterwards because that setting outlives the
// fixture. Timing tests turn the current pattern into an index and compare numbers. The frame test
// draws into a headless window instead and reads the black pixels back as a byte, which it looks
// up among the pattern rows.
uint32_t Now = 1000;
uint32_t VirtualTicks() { return Now; }

class SelectionAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetTickSource(&VirtualTicks);
        Now = 1000;
        ResetMarchingAnts();
    }
    void TearDown() override {
        SetTickSource(previous_);
        ResetMarchingAnts();
        SetMarchingAntsSource(nullptr);
    }
    // Taking the pattern also makes a due step, so this is not a pure read: the first call after
    // 11 ticks moves the phase and further calls at the same tick repeat it. A result of -1 means
    // the rows match none of the four phases.
    static int Phase() {
        uint8_t rows[8];
        NextMarchingAntsPattern(rows);
        for (int p = 0; p < 4; ++p)
            if (std::memcmp(rows, kMarchingAntsPhases[p], 8) == 0) return p;
        return -1;
    }
    TickSource previous_ = nullptr;
};

TEST_F(SelectionAnimationTest, ThePatternMovesAtMostEveryElevenTicks) {
    EXPECT_EQ(Phase(), 1);   // long past the start
    Now += 10;
    EXPECT_EQ(Phase(), 1);
    EXPECT_FALSE(MarchingAntsDue());
    Now += 1;
    // Asked before Phase(), because taking the pattern uses up the step that is due.
    EXPECT_TRUE(MarchingAntsDue());
    EXPECT_EQ(Phase(), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Phase(), 2);
    Now += 11;
    EXPECT_EQ(Phase(), 3);
    Now += 11;
    EXPECT_EQ(Phase(), 0);   // 3 wraps to 0
}

TEST_F(SelectionAnimationTest, ADelayedStartAndItsCancellation) {
    // The results are the former state: off at the first call, on at the second.
    EXPECT_FALSE(SetMarchingAnts(true));
    EXPECT_TRUE(SetMarchingAnts(false));
    SetMarchingAntsDelay(30);
    // One tick short of the delay of 30, so the start must not have happened yet.
    Now += 29;
    EXPECT_FALSE(MarchingAntsRunning());
    Now += 1;
    EXPECT_TRUE(MarchingAntsRunning());

    SetMarchingAnts(false);
    SetMarchingAntsDelay(30);
    SetMarchingAnts(false);   // cancels the delayed start
    Now += 40;
    EXPECT_FALSE(MarchingAntsRunning());
    EXPECT_FALSE(MarchingAntsDue());
}

TEST_F(SelectionAnimationTest, FramesTakeThePhasePatternAndNothingIsFramedWhileOff) {
    ASSERT_TRUE(win::InitWindowSystemWith("headless", 200, 100));
    SetTickSource(&VirtualTicks);   // the headless backend installs its own clock
    GraphicsInit();
    InstallMarchingAnts();
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "AntsWindow";
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_WINDOW + 1));
    win::RegisterClass(&wc);
    win::HWND window = win::CreateWindow("AntsWindow", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 100, 60, nullptr,
                                         nullptr, nullptr, nullptr);
    win::PumpMessages();
    GraphicsPort* port = NewWindowPort(window);
    // Packs pixels 8 to 15 of row 8, the start of the frame's top edge, into a byte with the
    // leftmost pixel in the high bit: black at x = 8 gives 0x80, at x = 15 gives 0x01. A pattern
    // row can then be compared directly.
    auto topRow = [&]() {
        win::HDC dc = win::GetDC(window);
        uint8_t bits = 0;
        for (int x = 8; x < 16; ++x)
            if (win::GetPixel(dc, x, 8) == win::RGB(0, 0, 0)) bits = uint8_t(bits | (0x80 >> (x - 8)));
        win::ReleaseDC(window, dc);
        return bits;
    };
    auto frame = [&]() {
        // Erasing first removes the previous frame, so the pixels read belong to this draw alone.
        win::InvalidateRect(window, nullptr, win::TRUE);
        win::PumpMessages();
        SelectPort(port);
        FrameMarchingAnts(PortRect{8, 8, 40, 80});
        SelectPort(nullptr);
        return topRow();
    };
    // A row of a phase, wherever the brush's rows start; the next phase's
    // frame is the same row moved by one.
    const uint8_t first = frame();
    int row = -1;
    for (int r = 0; r < 8; ++r)
        if (kMarchingAntsPhases[1][r] == first) row = r;
    ASSERT_GE(row, 0) << int(first);
    Now += 11;
    EXPECT_EQ(frame(), kMarchingAntsPhases[2][row]);

    SetMarchingAnts(false);
    // Zero means that no black pixel was found, so the erased background is untouched.
    EXPECT_EQ(frame(), 0);
    DisposePort(port);
    GraphicsTerm();
    win::ShutdownWindowSystem();
}

TEST_F(SelectionAnimationTest, NumbersUpTo56AreBuiltInCursorsAndOthersNeedAStackResource) {
    ASSERT_TRUE(win::InitWindowSystemWith("headless", 200, 100));
    EXPECT_TRUE(SetCursorById(56, nullptr));
    EXPECT_TRUE(SetCursorById(0, nullptr));
    // 57 is looked for in the stack's resources: without a stack there is none.
    EXPECT_FALSE(SetCursorById(57, nullptr));
    win::ShutdownWindowSystem();
}

}  // namespace
