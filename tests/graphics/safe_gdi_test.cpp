// The creation wrappers: the retry ladder against the drawing layer's
// creation-failure hook, the releaser passes, and the final failure report.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/safe_gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/util/handles.h"
#include "platform/util/memory_release.h"
#include "platform/util/startup.h"
#include "platform/win/win.h"

namespace {

// The releasers are plain functions without captured state, so they report through these globals.
// SetUp resets them all except g_lastAsked, which means something only after a pass has run.
int g_releaserCalls = 0;
uint32_t g_lastAsked = 0;
uint32_t g_freeEach = 0;
int g_secondCalls = 0;

// Frees nothing: it only claims g_freeEach bytes, so a test decides how much progress a pass
// believes it made.
uint32_t CountingReleaser(uint32_t wanted) {
    ++g_releaserCalls;
    g_lastAsked = wanted;
    return g_freeEach;
}
// Answers with the kReleasedAll marker instead of a byte count.
uint32_t EverythingReleaser(uint32_t) {
    ++g_releaserCalls;
    return kReleasedAll;
}
// Its claim of 0 never satisfies a pass, so its counter shows only whether the pass went on past
// the first releaser.
uint32_t SecondReleaser(uint32_t) {
    ++g_secondCalls;
    return 0;
}

// The releaser list, the failure hook, the memory limit and the pending message outlive a single
// test, so both ends of the fixture clean up; a hook left armed would fail creations in the next
// test.
class SafeGdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearMemoryReleasers();
        g_releaserCalls = g_secondCalls = 0;
        g_freeEach = 0;
        PendingFatalMessageId = 0;
    }
    void TearDown() override {
        gfx::SetCreationFailure(0, 0);
        SetHandleMemoryLimit(0);
        ClearMemoryReleasers();
        PendingFatalMessageId = 0;
    }
    // Attempts of one creation while every creation fails.
    template <class Create>
    long AttemptsWhenAllFail(Create create) {
        // A count of -1 fails each creation until the hook is reset, while a positive count runs
        // out and lets a later attempt succeed.
        gfx::SetCreationFailure(0, -1);
        const long before = gfx::CreationAttempts();
        EXPECT_EQ(create(), nullptr);
        // The attempt counter is never reset here, so the difference from the earlier reading is
        // what counts.
        const long attempts = gfx::CreationAttempts() - before;
        gfx::SetCreationFailure(0, 0);
        return attempts;
    }
};

TEST_F(SafeGdiTest, ASuccessIsOneAttemptAndNoReport) {
    RegisterMemoryReleaser(&CountingReleaser, 2);
    const long before = gfx::CreationAttempts();
    win::HBRUSH brush = SafeCreateSolidBrush(win::RGB(1, 2, 3));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(gfx::CreationAttempts() - before, 1);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateSolidBrush");
    EXPECT_EQ(PendingFatalMessageId, 0);
    win::DeleteObject(brush);
}

TEST_F(SafeGdiTest, AFailureThenASuccessRunsNoReleaser) {
    RegisterMemoryReleaser(&CountingReleaser, 2);
    // Only the first attempt fails. The ladder's first step is a plain retry, so the second
    // attempt succeeds before any releaser is asked.
    gfx::SetCreationFailure(0, 1);
    win::HPEN pen = SafeCreatePen(win::PS_SOLID, 1, 0);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(g_releaserCalls, 0);
    EXPECT_EQ(PendingFatalMessageId, 0);
    win::DeleteObject(pen);
}

TEST_F(SafeGdiTest, ThreeAttemptsWhenNothingFreesAndCompactionFails) {
    RegisterMemoryReleaser(&CountingReleaser, 2);
    SetHandleMemoryLimit(1);   // compaction cannot make 512 bytes free
    // Attempt 1 fails and moves to step 1, attempt 2 fails and the pass frees nothing, attempt 3
    // fails and step 2 gives up: three attempts.
    EXPECT_EQ(AttemptsWhenAllFail([] { return SafeCreateSolidBrush(0); }), 3);
    EXPECT_EQ(AttemptsWhenAllFail([] { return SafeCreateBitmap(8, 8, 1, 1, nullptr); }), 3);
    EXPECT_EQ(PendingFatalMessageId, kMsgMemoryExhausted);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateBitmap");
}

TEST_F(SafeGdiTest, ASuccessfulCompactionAloneGivesBitmapsAndCursorsAFourthTry) {
    RegisterMemoryReleaser(&CountingReleaser, 2);
    SetHandleMemoryLimit(0);   // no ceiling: compaction finds the memory free
    // Made before the hook is armed, because the compatible bitmap below needs a real DC.
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    EXPECT_EQ(AttemptsWhenAllFail([] { return SafeCreateBitmap(8, 8, 1, 1, nullptr); }), 4);
    EXPECT_EQ(AttemptsWhenAllFail([&] { return SafeCreateCompatibleBitmap(dc, 8, 8, 32); }), 4);
    // Brushes, pens and DCs do not use compaction, so they stop after three attempts even though
    // it would succeed.
    EXPECT_EQ(AttemptsWhenAllFail([] { return SafeCreateSolidBrush(0); }), 3);
    EXPECT_EQ(AttemptsWhenAllFail([] { return SafeCreatePen(0, 1, 0); }), 3);
    EXPECT_EQ(AttemptsWhenAllFail([] { return SafeCreateCompatibleDC(nullptr); }), 3);
    win::DeleteDC(dc);
}

TEST_F(SafeGdiTest, ReleasersThatFreeMemoryKeepTheLadderOnItsFirstStep) {
    RegisterMemoryReleaser(&CountingReleaser, 2);
    g_freeEach = 100;
    // Fails four times, then succeeds: each failure after the first runs a pass that frees.
    gfx::SetCreationFailure(0, 4);
    // Failure 1 leads to step 1; failures 2, 3 and 4 each run a pass that claims 100 bytes, which
    // keeps the ladder on step 1; attempt 5 succeeds. That makes three releaser calls, and 100 of
    // the 512 bytes asked for is progress enough.
    win::HBRUSH brush = SafeCreateSolidBrush(0);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(g_releaserCalls, 3);
    EXPECT_EQ(g_lastAsked, 512u);
    EXPECT_EQ(PendingFatalMessageId, 0);
    win::DeleteObject(brush);
}

TEST_F(SafeGdiTest, AReleaserThatFreedEverythingEndsThePass) {
    RegisterMemoryReleaser(&EverythingReleaser, 2);
    RegisterMemoryReleaser(&SecondReleaser, 2);
    EXPECT_TRUE(RunGdiReleaserPass(4096));
    EXPECT_EQ(g_releaserCalls, 1);
    EXPECT_EQ(g_secondCalls, 0);
}

TEST_F(SafeGdiTest, APassAsksForWhatIsStillWantedAndStopsWhenItIsFreed) {
    g_freeEach = 300;
    RegisterMemoryReleaser(&CountingReleaser, 2);
    RegisterMemoryReleaser(&SecondReleaser, 2);
    // The first releaser registered is asked first and covers the whole 300, so the second is not
    // reached.
    EXPECT_TRUE(RunGdiReleaserPass(300));
    EXPECT_EQ(g_secondCalls, 0);
    g_freeEach = 100;
    g_releaserCalls = 0;
    // The first claims 100 of 500, so the second is asked as well. It adds nothing, yet the pass
    // answers true because something was freed; only a pass that frees nothing answers false.
    EXPECT_TRUE(RunGdiReleaserPass(500));
    EXPECT_EQ(g_lastAsked, 500u);
    EXPECT_EQ(g_secondCalls, 1);
    g_freeEach = 0;
    EXPECT_FALSE(RunGdiReleaserPass(500));
}

TEST_F(SafeGdiTest, TheLadderStepByStep) {
    SetHandleMemoryLimit(1);
    // The step function takes the current step, the bytes wanted and whether compaction may be
    // tried, and returns the next step or -1 to give up.
    EXPECT_EQ(SafeGdiRetryStep(0, 512, false), 1);
    EXPECT_EQ(SafeGdiRetryStep(1, 512, false), 2);   // nothing registered frees anything
    EXPECT_EQ(SafeGdiRetryStep(2, 512, true), -1);   // compaction fails
    EXPECT_EQ(SafeGdiRetryStep(3, 512, true), -1);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(SafeGdiRetryStep(2, 512, true), 3);
    // With compaction not allowed, step 2 gives up however much memory is free.
    EXPECT_EQ(SafeGdiRetryStep(2, 512, false), -1);
}

// The frame of the failure report notes the close it was sent.
int g_closes = 0;
win::LRESULT FrameProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    if (m == win::WM_CLOSE) {
        ++g_closes;
        // Destroying the window here is what lets the test find the handle invalid right after the
        // wrapper returns.
        win::DestroyWindow(w);
        return 0;
    }
    return win::DefWindowProc(w, m, wp, lp);
}

TEST_F(SafeGdiTest, TheFinalFailureRecordsMessage183AndClosesTheFrame) {
    ASSERT_TRUE(win::InitWindowSystem(200, 100));
    win::WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "SafeGdiFrame";
    win::RegisterClass(&wc);
    win::HWND frame = win::CreateWindow("SafeGdiFrame", "", win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    SetGdiFailureFrame(frame);
    g_closes = 0;
    SetHandleMemoryLimit(1);
    // Armed only once the frame exists, and disarmed before the checks.
    gfx::SetCreationFailure(0, -1);
    win::RECT r{0, 0, 4, 4};
    EXPECT_EQ(SafeCreateRectRgnIndirect(&r), nullptr);
    gfx::SetCreationFailure(0, 0);
    EXPECT_EQ(PendingFatalMessageId, 183);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateRectRgnIndirect");
    EXPECT_EQ(g_closes, 1);   // sent, not posted: closed before the wrapper answered
    EXPECT_FALSE(win::IsWindow(frame));
    // The frame is already destroyed, so its handle must not stay registered for a later failure.
    SetGdiFailureFrame(nullptr);
    win::ShutdownWindowSystem();
}

// The name is recorded on success too, so each check must follow its wrapper before the next call
// overwrites it.
TEST_F(SafeGdiTest, EveryWrapperNamesItself) {
    win::HDC dc = SafeCreateCompatibleDC(nullptr);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateCompatibleDC");
    win::HBITMAP bitmap = SafeCreateCompatibleBitmap(dc, 4, 4, 1);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateCompatibleBitmap");
    win::HBRUSH brush = SafeCreatePatternBrush(bitmap);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreatePatternBrush");
    win::LOGFONT lf{};
    // A negative height asks for a character height of 12 rather than a cell height.
    lf.lfHeight = -12;
    win::HFONT font = SafeCreateFontIndirect(&lf);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateFontIndirect");
    win::HDC display = SafeCreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateDC");
    win::HDC info = SafeCreateIC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_STREQ(SafeGdiCallName, "SafeCreateIC");
    // The list needs a single element type, hence the casts to the general handle.
    for (win::HGDIOBJ o : {static_cast<win::HGDIOBJ>(brush), static_cast<win::HGDIOBJ>(bitmap),
                           static_cast<win::HGDIOBJ>(font)})
        EXPECT_TRUE(win::DeleteObject(o));
    for (win::HDC d : {dc, display, info}) win::DeleteDC(d);
}

}  // namespace
