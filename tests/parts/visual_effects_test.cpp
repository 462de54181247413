// Visual effects: the effect words a script names (options, speeds, target
// images and their errors), each kind's step drawn on an offscreen surface
// and checked by pixel, the step counts of the step width, the dissolve's
// stages, the queue with its target pictures, the shrink's picture taken at
// queue time, and the registry of names.
#include "graphics/visual_effects.h"

#include "graphics/clipping.h"
#include "graphics/shapes.h"
#include "parts_fixture.h"
#include "runtime/retained.h"
#include "script/scanner.h"

namespace {

// Drives visual effects at three levels: script lines that fill the queue, effect objects read
// straight from words and stepped by hand, and whole runs that finish by themselves. The fixture
// installs a host whose snapshot and mode answers come from globals, so a test can count requests
// and switch the mode. Pictures are drawn offscreen, effects copy from them onto a surface made by
// the test, and single pixels are then compared. The globals and the step width outlive one test,
// so they are reset before each one.
constexpr int kWidth = 512;
constexpr int kHeight = 64;
// PortRect lists top, left, bottom, right, so the height comes before the width.
const PortRect kR{0, 0, int16_t(kHeight), int16_t(kWidth)};

std::vector<int16_t> g_steps;
// Installed as the step hook by the tests that need the progress values; it records them in the
// order they arrive.
void CountStep(int16_t progress) { g_steps.push_back(progress); }

int g_snapshots = 0;
// Answers with no picture, so effects that want the old card must cope with null; only the number
// of requests is of interest.
PixelBufferObject* Snapshot() {
    ++g_snapshots;
    return nullptr;
}
bool g_hcMode = false;
bool HcMode() { return g_hcMode; }
const VisualEffectHost kTestHost{&Snapshot, &HcMode};

class VisualEffectsTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        ASSERT_NE(VisualEffectManagerClass, nullptr);
        g_steps.clear();
        g_snapshots = 0;
        g_hcMode = false;
        SetVisualEffectHost(&kTestHost);
        // Zero is the starting state; tests that call RunVisualEffects set a width of their own
        // first, so that the run goes by fixed steps.
        SetStepWidth(0);
    }
    void TearDown() override {
        ClearVisualEffects();
        SetVisualEffectStepHook(nullptr);
        SetStepWidth(0);
        // pictures_ holds the reference made in Picture(), so tests use the returned pointers
        // without releasing them. The queue is emptied first, while the pictures still exist.
        for (PixelBufferObject* p : pictures_) Release(p);
        parts_test::PartsFixture::TearDown();
    }
    // A picture of R filled with the pattern, with an optional second
    // pattern over its right half.
    PixelBufferObject* Picture(const uint8_t* pattern, const uint8_t* rightHalf = nullptr) {
        PixelBufferObject* p = NewPixelImage();
        EXPECT_NE(p, nullptr);
        SetRectangle(&p->buffer, &kR, -1);
        // Drawing goes to the current port, so the picture's buffer is made current just for the
        // fills and ResetPort() ends that before the test draws on its own surface.
        EXPECT_TRUE(SetPort(&p->buffer));
        DrawRectFill(kR, StandardPattern(pattern));
        if (rightHalf != nullptr)
            DrawRectFill(PortRect{0, int16_t(kWidth / 2), int16_t(kHeight), int16_t(kWidth)}, StandardPattern(rightHalf));
        ResetPort();
        pictures_.push_back(p);
        return p;
    }
    // An effect read from the words, as a script names it.
    ObjectHandle Effect(const std::string& words) {
        // The text lives in a member, not a local, because the scanner is given a pointer to it
        // and SpeedsAndImages still asks about the current token after this returns. The line gets
        // a return as its end and then a zero byte.
        text_ = words + "\r";
        text_.push_back('\0');
        StartScanning(reinterpret_cast<const unsigned char*>(text_.data()));
        return ReadVisualEffect();
    }
    // Performs one step at the given progress with no picture of the old card. True means that the
    // effect reports itself finished.
    bool StepOnce(ObjectHandle effect, PixelBufferObject* next, int16_t progress) {
        return Send<EffectStepMethod>(effect, kSelDoVisualEffectStep, next, static_cast<PixelBufferObject*>(nullptr),
                                      &kR, progress) != 0;
    }
    bool Black(int x, int y) { return Pixel(x, y) == kBlack; }
    // Black exactly over [left, right) of the middle row.
    void ExpectBlackColumns(int left, int right, const std::string& what) {
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(Black(x, kHeight / 2), x >= left && x < right) << what << " at " << x;
    }
    std::string text_;
    std::vector<PixelBufferObject*> pictures_;
};

// ---- Words --------------------------------------------------------------------

TEST_F(VisualEffectsTest, EffectWordsByScript) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"visual effect wipe", "error 125"},
        {"visual effect dissolve", ""},
        {"visual dissolve colour slowly", ""},
        {"visual effect barn door", "error 125"},
        {"visual barn door close", ""},
        {"visual effect iris", "error 125"},
        {"visual effect iris open very fast to black", ""},
        {"visual effect zoom in to grey", ""},
        {"visual effect dissolve to purple", "error 126"},
        {"visual effect nothing", "error 125"},
        {"visual", "error 125"},
        {"visual effect venetian blinds", ""},
        {"visual effect venetian", "error 125"},
        {"visual effect push left", ""},
        {"visual effect checkerboard", ""},
        {"visual effect shrink to centre", ""},
        {"visual effect shrink", "error 125"},
        {"visual effect stretch from bottom", ""},
        {"visual effect scroll down", ""},
        {"visual effect scroll", "error 125"},
    };
    for (const Case& c : cases) {
        // Empties the queue so that HasVisualEffects() speaks for this line alone: a line that
        // fails must leave nothing queued, even when the error is in its target, as with "to
        // purple".
        ClearVisualEffects();
        EXPECT_EQ(Line(c.line), c.expected) << c.line;
        EXPECT_EQ(HasVisualEffects(), std::string(c.expected).empty()) << c.line;
    }
}

TEST_F(VisualEffectsTest, SpeedsAndImages) {
    Retained<> a(Effect("wipe left very fast to white"));
    ASSERT_TRUE(a);
    EXPECT_EQ(static_cast<VisualEffect*>(a.get())->speed, kSpeedVeryFast);
    EXPECT_EQ(static_cast<VisualEffect*>(a.get())->parameter, 0);
    EXPECT_GE(static_cast<VisualEffect*>(a.get())->image, 0);
    Retained<> b(Effect("wipe down slowly"));
    EXPECT_EQ(static_cast<VisualEffect*>(b.get())->speed, kSpeedSlow);
    // The direction is kept as a number in parameter: 0 for left above, 3 for down here.
    EXPECT_EQ(static_cast<VisualEffect*>(b.get())->parameter, 3);
    Retained<> c(Effect("dissolve very slow"));
    EXPECT_EQ(static_cast<VisualEffect*>(c.get())->speed, kSpeedVerySlow);
    EXPECT_EQ(static_cast<VisualEffect*>(c.get())->image, kNoImage);
    // "very" alone is left for what follows.
    Retained<> d(Effect("dissolve very xyz"));
    ASSERT_TRUE(d);
    EXPECT_EQ(static_cast<VisualEffect*>(d.get())->speed, kSpeedNormal);
    // The name carries its length in front, here 4. The scanner must still stand on "very", which
    // shows that the speed reader did not swallow it when neither "fast" nor "slow" followed.
    EXPECT_TRUE(TokenIsWord(reinterpret_cast<const unsigned char*>("\4very")));
    // Gray and grey are the same picture.
    Retained<> gray(Effect("plain to gray"));
    Retained<> grey(Effect("plain to grey"));
    Retained<PixelBufferObject> g1(reinterpret_cast<PixelBufferObject*>(
        Send<EffectImagePictureMethod>(gray.get(), kSelGetImagePicture, &kR, static_cast<PixelBufferObject*>(nullptr))));
    Retained<PixelBufferObject> g2(reinterpret_cast<PixelBufferObject*>(
        Send<EffectImagePictureMethod>(grey.get(), kSelGetImagePicture, &kR, static_cast<PixelBufferObject*>(nullptr))));
    ASSERT_TRUE(g1);
    ASSERT_TRUE(g2);
    // The buffers are compared, not the object pointers, so the two words may yield separate
    // objects as long as the pixels agree.
    EXPECT_TRUE(Compare(&g1.get()->buffer, &g2.get()->buffer));
    // The card and no target both reveal the card.
    Retained<> card(Effect("plain to card"));
    EXPECT_EQ(Send<EffectImagePictureMethod>(card.get(), kSelGetImagePicture, &kR,
                                             static_cast<PixelBufferObject*>(nullptr)),
              0);
}

TEST_F(VisualEffectsTest, ARegisteredNameTwiceKeepsOneEntry) {
    const int32_t count = GetVisualEffectCount();
    // Kept so that the wipe's own class can be put back at the end, after its name has been given
    // to another class.
    ClassRecord* wipe = nullptr;
    {
        Retained<> e(Effect("wipe left"));
        wipe = ClassOf(e.get());
    }
    Retained<> d(Effect("dissolve"));
    RegisterVisualEffect(reinterpret_cast<const unsigned char*>("\4wipe"), ClassOf(d.get()));
    EXPECT_EQ(GetVisualEffectCount(), count);
    // With the wipe's class this line would fail for want of a direction, so getting an effect at
    // all already shows that the newer entry won.
    Retained<> now(Effect("wipe"));   // a dissolve needs no words
    ASSERT_TRUE(now);
    EXPECT_EQ(ClassOf(now.get()), ClassOf(d.get()));
    RegisterVisualEffect(reinterpret_cast<const unsigned char*>("\4wipe"), wipe);
    EXPECT_EQ(GetVisualEffectCount(), count);
}

// ---- Steps by kind ------------------------------------------------------------

TEST_F(VisualEffectsTest, EachKindsStepByPixel) {
    // An all-black source on a white surface makes the covered area readable as black columns.
    PixelBufferObject* black = Picture(BlackPattern);
    struct Case {
        const char* words;
        int16_t progress;
        int left, right;   // black columns of the middle row
        bool done;
    };
    // Progress is a distance in pixels. At 100 a wipe left covers 512 - 100 = 412 up to 512, while
    // a barn door opens 50 to each side of the centre at 256, giving 206 to 306. A progress of 600
    // passes the width, so the whole row is covered and the step reports the end.
    const Case cases[] = {
        {"wipe left", 100, 412, 512, false},
        {"wipe right", 100, 0, 100, false},
        {"wipe right", 600, 0, 512, true},
        {"barn door open", 100, 206, 306, false},
        {"barn door open", 600, 0, 512, true},
        {"scroll right", 100, 0, 100, false},
        {"plain", 1, 0, 512, true},
        {"venetian blinds", 1, 0, 512, true},
        {"cut", 1, 0, 512, true},
        {"stretch from top", 10, 0, 0, false},   // only the top 10 rows
    };
    for (const Case& c : cases) {
        // A step paints over what is there, so each case needs a fresh white surface; black left
        // by the previous case would otherwise count as its own.
        MakeSurface(kWidth, kHeight, kWhite);
        Retained<> e(Effect(c.words));
        ASSERT_TRUE(e) << c.words;
        EXPECT_EQ(StepOnce(e.get(), black, c.progress), c.done) << c.words;
        ExpectBlackColumns(c.left, c.right, c.words);
    }
    // A closing barn door: both doors from the edges.
    MakeSurface(kWidth, kHeight, kWhite);
    Retained<> close(Effect("barn door close"));
    // The 100 pixels are shared by the two doors, 50 each: columns 0 to 49 and 462 to 511 are
    // black. The end comes at exactly 512, when the doors meet.
    EXPECT_FALSE(StepOnce(close.get(), black, 100));
    EXPECT_TRUE(Black(49, 10));
    EXPECT_FALSE(Black(50, 10));
    EXPECT_TRUE(Black(462, 10));
    EXPECT_FALSE(Black(461, 10));
    EXPECT_TRUE(StepOnce(close.get(), black, 512));
    // Wipes up and down, and the stretch, by rows.
    MakeSurface(kWidth, kHeight, kWhite);
    Retained<> up(Effect("wipe up"));
    // Twenty rows from the bottom of 64 are covered, so row 44 is the first black one.
    StepOnce(up.get(), black, 20);
    EXPECT_TRUE(Black(5, 44));
    EXPECT_FALSE(Black(5, 43));
    MakeSurface(kWidth, kHeight, kWhite);
    Retained<> stretch(Effect("stretch from top"));
    // Complements the table's row for the same effect, where the middle row lies below the 10 rows
    // reached and so shows nothing.
    StepOnce(stretch.get(), black, 10);
    EXPECT_TRUE(Black(300, 9));
    EXPECT_FALSE(Black(300, 10));
    // Iris: a centred rectangle.
    MakeSurface(kWidth, kHeight, kWhite);
    Retained<> iris(Effect("iris open"));
    EXPECT_FALSE(StepOnce(iris.get(), black, 64));
    EXPECT_TRUE(Black(256, 32));
    EXPECT_FALSE(Black(0, 32));
    // The largest value an int16_t can hold: the rectangle must still come out covering the
    // corner, and the step must report the end.
    EXPECT_TRUE(StepOnce(iris.get(), black, 32767));
    EXPECT_TRUE(Black(0, 0));
}

TEST_F(VisualEffectsTest, AScrollSlidesTheNewPictureIn) {
    // The new picture's right half is black: a scroll right first shows that half.
    PixelBufferObject* half = Picture(WhitePattern, BlackPattern);
    MakeSurface(kWidth, kHeight, kMarker);
    Retained<> e(Effect("scroll right"));
    // The screen's columns 0 to 99 show the picture's columns 412 to 511, which are black. A wipe
    // would show the picture's own columns 0 to 99 there, which are white, so this tells the two
    // kinds apart.
    StepOnce(e.get(), half, 100);
    EXPECT_TRUE(Black(0, 30));
    EXPECT_TRUE(Black(99, 30));
    EXPECT_EQ(Pixel(100, 30), kMarker);
    MakeSurface(kWidth, kHeight, kMarker);
    Retained<> left(Effect("scroll left"));
    // The screen's columns 412 to 511 now show the picture's columns 0 to 99; column 420 is the
    // picture's column 8, in its white half.
    StepOnce(left.get(), half, 100);
    EXPECT_EQ(Pixel(420, 30), kWhite);   // the new picture's left edge comes in first
    EXPECT_EQ(Pixel(411, 30), kMarker);
}

TEST_F(VisualEffectsTest, TheDissolvePassesAStageEvery75AndEndsAtFifteen) {
    PixelBufferObject* black = Picture(BlackPattern);
    MakeSurface(kWidth, kHeight, kWhite);
    Retained<> e(Effect("dissolve"));
    // The stage is the progress divided by 75. In stage 0 the first row's byte 88 is binary
    // 10001000, so columns 0 and 4 are drawn and the ones between are not.
    EXPECT_FALSE(StepOnce(e.get(), black, 0));   // stage 0: 88 00 ...
    EXPECT_TRUE(Black(0, 0));
    EXPECT_FALSE(Black(1, 0));
    EXPECT_FALSE(Black(0, 1));
    EXPECT_TRUE(Black(4, 0));
    // The same stage again draws nothing new.
    MakeSurface(kWidth, kHeight, kWhite);
    // 74 / 75 is still stage 0. The effect object remembers the stage it last drew, so even on a
    // cleared surface it leaves column 0 white.
    EXPECT_FALSE(StepOnce(e.get(), black, 74));
    EXPECT_FALSE(Black(0, 0));
    // The byte 22 is binary 00100010, which puts column 2 of row 2 in this stage.
    EXPECT_FALSE(StepOnce(e.get(), black, 75));   // stage 1 adds 22 on row 2
    EXPECT_TRUE(Black(2, 2));
    EXPECT_FALSE(StepOnce(e.get(), black, 14 * 75));
    // Stage 14 is not yet the end, stage 15 is. Stages 2 to 13 were skipped, yet the row checked
    // below must be solid black.
    EXPECT_TRUE(StepOnce(e.get(), black, 15 * 75));
    for (int x = 0; x < 16; ++x) EXPECT_TRUE(Black(x, 7)) << x;
}

TEST_F(VisualEffectsTest, AStepWidthOfTenTakes52StepsOver512Pixels) {
    PixelBufferObject* black = Picture(BlackPattern);
    MakeSurface(kWidth, kHeight, kWhite);
    SetVisualEffectStepHook(&CountStep);
    Retained<> e(Effect("wipe right"));
    Send<EffectExecuteMethod>(e.get(), kSelExecuteVisualEffect, black, static_cast<PixelBufferObject*>(nullptr), &kR,
                              int16_t(10));
    // Steps start at one width, not at zero: 51 of them reach only 510, so a 52nd at 520 is needed
    // to pass 512 and fill the last two columns.
    ASSERT_EQ(g_steps.size(), 52u);
    EXPECT_EQ(g_steps.front(), 10);
    EXPECT_EQ(g_steps.back(), 520);
    ExpectBlackColumns(0, kWidth, "at the end");
}

TEST_F(VisualEffectsTest, TimedStepsEndWhateverTheClock) {
    // Speed codes outside 0 to 4 run at normal speed; the headless clock
    // stands still unless moved, and the run ends all the same.
    PixelBufferObject* black = Picture(BlackPattern);
    MakeSurface(kWidth, kHeight, kWhite);
    SetVisualEffectStepHook(&CountStep);
    Retained<> e(Effect("wipe right very fast"));
    // Replaces the speed read from the words with a code out of range. The step width of 0 passed
    // below then makes the run go by time.
    Send<EffectWordMethod>(e.get(), kSelSetSpeed, int16_t(9));
    Send<EffectExecuteMethod>(e.get(), kSelExecuteVisualEffect, black, static_cast<PixelBufferObject*>(nullptr), &kR,
                              int16_t(0));
    ASSERT_FALSE(g_steps.empty());
    EXPECT_GE(g_steps.back(), kWidth);
    // The number of steps is left open because it depends on timing; progress may repeat a value
    // but must not go back.
    for (size_t i = 1; i < g_steps.size(); ++i) EXPECT_GE(g_steps[i], g_steps[i - 1]);
    ExpectBlackColumns(0, kWidth, "at the end");
}

// ---- The queue ----------------------------------------------------------------

TEST_F(VisualEffectsTest, DissolveToBlackThenToTheCardShowsTheCard) {
    PixelBufferObject* card = Picture(GrayPattern);
    MakeSurface(kWidth, kHeight, kWhite);
    ASSERT_EQ(Line("visual effect dissolve very fast to black"), "");
    ASSERT_EQ(Line("visual effect dissolve very fast to card"), "");
    SetStepWidth(200);
    // False tells the caller that the card is already on the surface. The effects run in the order
    // queued, so the black comes first and the card's picture last.
    EXPECT_FALSE(RunVisualEffects(card, kR));
    // Running uses the queue up, so the next card starts without these effects.
    EXPECT_FALSE(HasVisualEffects());
    // The card's gray: alternate pixels.
    EXPECT_NE(Pixel(0, 0), Pixel(1, 0));
}

TEST_F(VisualEffectsTest, AWipeToWhiteAloneAsksForTheCardAfterwards) {
    PixelBufferObject* card = Picture(BlackPattern);
    MakeSurface(kWidth, kHeight, kMarker);
    ASSERT_EQ(Line("visual effect wipe left to white"), "");
    SetStepWidth(64);
    // True means that the surface does not yet show the card: the last effect ended on white, and
    // the caller has to draw the card itself.
    EXPECT_TRUE(RunVisualEffects(card, kR));
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_EQ(Pixel(511, 63), kWhite);
    // An empty queue: the caller shows the card.
    EXPECT_TRUE(RunVisualEffects(card, kR));
}

TEST_F(VisualEffectsTest, AShrinkTakesItsPictureWhenQueued) {
    PixelBufferObject* card = Picture(BlackPattern);
    ASSERT_EQ(Line("visual effect dissolve"), "");
    // The dissolve is queued first to show that queueing alone does not ask the host for a
    // picture; the shrink that follows does.
    EXPECT_EQ(g_snapshots, 0);
    ASSERT_EQ(Line("visual effect shrink to top"), "");
    EXPECT_EQ(g_snapshots, 1);
    // Without a front window there is no picture of the old card: the
    // effect runs without it.
    MakeSurface(kWidth, kHeight, kMarker);
    SetStepWidth(16);
    EXPECT_FALSE(RunVisualEffects(card, kR));
    // The count must still be 1: by the time the queue runs the old card may be gone, so the run
    // may not ask again.
    EXPECT_EQ(g_snapshots, 1);
    EXPECT_TRUE(Black(0, 0));
}

TEST_F(VisualEffectsTest, InCompatibilityModeOnlyTheUnlockEffectRuns) {
    PixelBufferObject* card = Picture(BlackPattern);
    g_hcMode = true;
    ASSERT_EQ(Line("visual effect wipe left to white"), "");
    Retained<> unlock(Effect("wipe right"));
    // Set by hand on an effect read from words, to mark it as the one the mode lets through.
    static_cast<VisualEffect*>(unlock.get())->unlock = 1;
    // take() hands the reference over to the queue, so the Retained no longer releases it and
    // unlock must not be used afterwards.
    AddVisualEffect(unlock.take());
    MakeSurface(kWidth, kHeight, kMarker);
    SetStepWidth(64);
    // Had the older wipe run alone, the surface would be white and the result true. False and a
    // black corner show that the newer effect ran, out of queue order.
    EXPECT_FALSE(RunVisualEffects(card, kR));
    EXPECT_TRUE(Black(0, 0));
    // The older one stays for the next card.
    EXPECT_TRUE(HasVisualEffects());
}

}  // namespace
