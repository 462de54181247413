// The visual effect classes and their steps, and the visual effect manager:
// the names and image words, the queue, the step loop by width or by ticks.
#include "graphics/visual_effects.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "objects/dictionary.h"
#include "platform/util/counted_text.h"
#include "platform/util/ticks.h"
#include "platform/win/win.h"
#include "runtime/retained.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"

// Parses a visual effect phrase from a script into an effect object, queues such objects, and
// plays them by copying growing parts of the next card to the screen. A name word finds its class
// in a dictionary, and that class scans its own direction words and builds the effect. Running the
// queue picks each effect's target picture, then a loop turns a step width or elapsed ticks into a
// rising progress number and sends it to the effect's step method until that answers nonzero.
// Queue, dictionaries, old-card snapshot and step width live in one shared state. The manager
// class must be initialised before the effect classes, since registering a name or image word
// without the dictionaries yields -1 and stores nothing.
ClassRecord* VisualEffectClass = nullptr;
ClassRecord* VisualEffectManagerClass = nullptr;

// Row order is stage order: Dissolve_Step uses progress / 75 as the row index and copies the eight
// bytes whole into a Pattern.
const uint8_t kDissolvePatterns[kDissolveStages][8] = {
    {0x88, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x88, 0x00, 0xAA, 0x00, 0x88, 0x00, 0xAA, 0x00}, {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0xAA, 0x44, 0xAA, 0x00, 0xAA, 0x44, 0xAA, 0x00}, {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0xAA, 0x44, 0xAA, 0x55, 0xAA, 0x44, 0xAA, 0x55}, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xEE, 0x55, 0xAA, 0x55, 0xEE, 0x55, 0xAA, 0x55}, {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},
    {0xEE, 0x55, 0xFF, 0x55, 0xEE, 0x55, 0xFF, 0x55}, {0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55},
    {0xFF, 0xDD, 0xFF, 0x55, 0xFF, 0xDD, 0xFF, 0x55}, {0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77},
    {0xFF, 0xDD, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF},
};

namespace {

// ---- The manager's class values ------------------------------------------------

enum ImageWord : int { kImageBlack, kImageWhite, kImageInverse, kImageGray, kImageGrey, kImageCard, kImageWordCount };
// Same order as ImageWord: VEff_InitClass stores the id of word i in g_imageIds[i], and
// VEff_GetImagePicture reads those slots by enum name.
const unsigned char* const kImageWords[kImageWordCount] = {
    "black"_counted, "white"_counted, "inverse"_counted, "gray"_counted, "grey"_counted, "card"_counted,
};

// Both dictionaries exist only between M_InitClass and M_ExitClass; the functions that use them
// test for null first. The snapshot is the old card's picture taken when a shrink was queued, and
// at most one is held at a time. A stepWidth of 0 selects the timed loop in VEff_Execute.
struct ManagerState {
    void* names = nullptr;    // effect name -> class
    void* images = nullptr;   // target-image words
    std::vector<ObjectHandle> queue;   // oldest first, one reference each
    PixelBufferObject* snapshot = nullptr;
    int16_t stepWidth = 0;
};
ManagerState g_manager;
// Dictionary ids of the image words, -1 until VEff_InitClass has registered them. "gray" and
// "grey" have separate ids, so both must be compared.
int16_t g_imageIds[kImageWordCount] = {-1, -1, -1, -1, -1, -1};
// Shared by all dissolves, not kept per effect. It must be back at -1 when a dissolve starts, or a
// first stage equal to the remembered one would be skipped; the finishing step and the class
// initialiser both reset it.
int16_t g_dissolveLast = -1;   // one more than the last dissolve stage drawn
const VisualEffectHost* g_host = nullptr;
VisualEffectStepHook g_stepHook = nullptr;

constexpr int16_t kNameSize = 32;
// A name's value is its class record (a pointer here, not the 4 bytes of old).
constexpr int16_t kValueSize = int16_t(sizeof(ClassRecord*));

// An unchecked cast: the caller must already know that the handle is a VisualEffect.
VisualEffect* E(ObjectHandle effect) { return static_cast<VisualEffect*>(effect); }

// ---- Steps --------------------------------------------------------------------

void CopyPart(PixelBufferObject* picture, const PortRect& source, const PortRect& destination) {
    // A missing picture or an empty rectangle on either side is a normal case, not an error. The
    // steps rely on this: at the start a covered strip is empty, and at the end the shrinking part
    // of the old card is.
    if (picture == nullptr) return;
    if (source.bottom <= source.top || source.right <= source.left) return;
    if (destination.bottom <= destination.top || destination.right <= destination.left) return;
    Copy(&picture->buffer, source, destination, kModeCopy);
}
void CopySame(PixelBufferObject* picture, const PortRect& w) { CopyPart(picture, w, w); }

bool Equal(const PortRect& a, const PortRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The base step ignores progress and shows everything in one go, so the loop ends after a single
// step. Kinds without a step of their own, plain and venetian, inherit it.
intptr_t VEff_Step(VisualEffect*, PixelBufferObject* next, PixelBufferObject*, const PortRect* r, int16_t) {
    CopySame(next, *r);
    return 1;
}

// Half of the progress goes to each side of the middle. With R from 0 to 100 and a = 60, h is 30
// and m is 50: opening copies 20 to 80, closing copies 0 to 30 and 70 to 100. Clamping to R or to
// the middle makes the final equality test succeed even when a step jumps past the end.
intptr_t BarnDoor_Step(VisualEffect* self, PixelBufferObject* next, PixelBufferObject*, const PortRect* rp,
                       int16_t a) {
    const PortRect r = *rp;
    const int16_t m = int16_t((r.left + r.right) / 2);
    const int16_t h = int16_t(a >> 1);
    if (self->parameter == 0) {   // open: from the middle out
        const PortRect w{r.top, std::max<int16_t>(int16_t(m - h), r.left), r.bottom,
                         std::min<int16_t>(int16_t(m + h), r.right)};
        CopySame(next, w);
        return Equal(w, r);
    }
    const int16_t leftEdge = std::min<int16_t>(int16_t(r.left + h), m);
    const int16_t rightEdge = std::max<int16_t>(int16_t(r.right - h), m);
    CopySame(next, PortRect{r.top, r.left, r.bottom, leftEdge});
    CopySame(next, PortRect{r.top, rightEdge, r.bottom, r.right});
    return leftEdge == m && rightEdge == m;
}

// The part of R a wipe or a scroll has covered.
PortRect Covered(const PortRect& r, int16_t direction, int16_t a) {
    PortRect w = r;
    switch (direction) {
    case 0: w.left = std::max<int16_t>(r.left, int16_t(r.right - a)); break;
    case 1: w.right = std::min<int16_t>(r.right, int16_t(r.left + a)); break;
    case 2: w.top = std::max<int16_t>(r.top, int16_t(r.bottom - a)); break;
    default: w.bottom = std::min<int16_t>(r.bottom, int16_t(r.top + a)); break;
    }
    return w;
}

// Each step copies the whole covered area again, not just the new strip, so uneven progress
// between steps leaves no gaps.
intptr_t Wipe_Step(VisualEffect* self, PixelBufferObject* next, PixelBufferObject*, const PortRect* r, int16_t a) {
    const PortRect w = Covered(*r, self->parameter, a);
    CopySame(next, w);
    return Equal(w, *r);
}

intptr_t Scroll_Step(VisualEffect* self, PixelBufferObject* next, PixelBufferObject*, const PortRect* rp, int16_t a) {
    const PortRect r = *rp;
    const PortRect w = Covered(r, self->parameter, a);
    // The destination is the same as for a wipe, but the source is taken from the opposite side of
    // the new card, so the card seems to slide in. For left with R from 0 to 100 and a = 30,
    // columns 0 to 30 are drawn at 70 to 100. Source and destination keep the same size, so
    // nothing is scaled.
    PortRect source = w;
    const int16_t width = int16_t(w.right - w.left);
    const int16_t height = int16_t(w.bottom - w.top);
    switch (self->parameter) {
    case 0: source.left = r.left; source.right = int16_t(r.left + width); break;
    case 1: source.left = int16_t(r.right - width); source.right = r.right; break;
    case 2: source.top = r.top; source.bottom = int16_t(r.top + height); break;
    default: source.top = int16_t(r.bottom - height); source.bottom = r.bottom; break;
    }
    CopyPart(next, source, w);
    return Equal(w, r);
}

intptr_t Dissolve_Step(VisualEffect*, PixelBufferObject* next, PixelBufferObject*, const PortRect* r, int16_t a) {
    const int16_t stage = int16_t(a / 75);
    // Several progress values fall into one stage: 160 and 200 both give stage 2. The stored value
    // is the stage plus one, here 3, so the second call draws nothing and just lets the loop go
    // on.
    if (stage + 1 == g_dissolveLast) return 0;   // drawn already
    g_dissolveLast = int16_t(stage + 1);
    if (stage < kDissolveStages) {
        if (next != nullptr) {
            Pattern pattern{};
            std::copy(kDissolvePatterns[stage], kDissolvePatterns[stage] + 8, pattern.rows);
            CopyThroughPattern(&next->buffer, *r, pattern);
        }
        return 0;
    }
    // Past the last pattern the card is copied in full, which fills whatever pixels the patterns
    // left out, and the marker is reset for the next dissolve.
    CopySame(next, *r);
    g_dissolveLast = -1;
    return 1;
}

// The point a/2 of the way from c to the corner, in units of a pixel of the
// longer half-side, so that the rectangle reaches R when a/2 passes it.
intptr_t Iris_Step(VisualEffect*, PixelBufferObject* next, PixelBufferObject*, const PortRect* rp, int16_t a) {
    const PortRect r = *rp;
    const int32_t cv = (r.top + r.bottom) / 2;
    const int32_t ch = (r.left + r.right) / 2;
    const int32_t half = std::max<int32_t>(0, a / 2);
    // At least 1, so that an empty or one-pixel rectangle does not divide by zero.
    const int32_t longest = std::max<int32_t>(1, std::max(cv - r.top, ch - r.left));
    // All four edges travel the same fraction of their way, so the opening keeps R's proportions.
    // For R 100 high and 200 wide, the longer half is 100; a = 100 gives half = 50, so the edges
    // run from 25 to 75 vertically and from 50 to 150 horizontally. Capping at longest stops an
    // edge from overshooting R.
    auto along = [&](int32_t from, int32_t to) {
        const int64_t d = int64_t(to - from) * std::min<int32_t>(half, longest) / longest;
        return int16_t(from + d);
    };
    PortRect w{along(cv, r.top), along(ch, r.left), along(cv, r.bottom), along(ch, r.right)};
    if (half >= longest) w = r;
    CopySame(next, w);
    return Equal(w, r);
}

// Parameters 0 to 2 shrink the old card to the top, bottom or centre; 3 to 5 stretch the new one
// from there. Shrinking copies the new card unscaled into the freed space and squeezes the whole
// old card into the rest. Stretching scales the whole new card into the growing rectangle.
intptr_t Stretch_Step(VisualEffect* self, PixelBufferObject* next, PixelBufferObject* old, const PortRect* rp,
                      int16_t progress) {
    const PortRect r = *rp;
    const int16_t a = std::max<int16_t>(0, progress);
    const int16_t m = int16_t((r.top + r.bottom) / 2);
    const int16_t h = int16_t(a / 2);
    // Without a picture of the old card the shrinking part is left as it is.
    switch (self->parameter) {
    // To the top: with R from 0 to 100 and a = 30 the new card shows at 70 to 100 and the old one
    // is squeezed into 0 to 70. At the end the old card's rectangle is empty and CopyPart skips
    // it.
    case 0: {
        const PortRect w{std::max<int16_t>(int16_t(r.bottom - a), r.top), r.left, r.bottom, r.right};
        CopySame(next, w);
        if (old != nullptr) CopyPart(old, r, PortRect{r.top, r.left, w.top, r.right});
        return Equal(w, r);
    }
    case 1: {
        const PortRect w{r.top, r.left, std::min<int16_t>(int16_t(r.top + a), r.bottom), r.right};
        CopySame(next, w);
        if (old != nullptr) CopyPart(old, r, PortRect{w.bottom, r.left, r.bottom, r.right});
        return Equal(w, r);
    }
    // To the centre: with R from 0 to 100 and a = 40, h is 20, so the new card shows at 0 to 20
    // and 80 to 100 and the old one is squeezed into 20 to 80. The effect is done when the two
    // edges meet at m.
    case 2: {
        const int16_t top = std::min<int16_t>(m, int16_t(r.top + h));
        const int16_t bottom = std::max<int16_t>(m, int16_t(r.bottom - h));
        CopySame(next, PortRect{r.top, r.left, top, r.right});
        CopySame(next, PortRect{bottom, r.left, r.bottom, r.right});
        if (old != nullptr) CopyPart(old, r, PortRect{top, r.left, bottom, r.right});
        return top >= bottom;
    }
    case 3: {
        const PortRect w{r.top, r.left, std::min<int16_t>(int16_t(r.top + a), r.bottom), r.right};
        CopyPart(next, r, w);
        return Equal(w, r);
    }
    case 4: {
        const PortRect w{std::max<int16_t>(int16_t(r.bottom - a), r.top), r.left, r.bottom, r.right};
        CopyPart(next, r, w);
        return Equal(w, r);
    }
    // Parameter 5, from the centre: both edges move away from m by h and are clamped to R.
    default: {
        const PortRect w{std::max<int16_t>(int16_t(m - h), r.top), r.left, std::min<int16_t>(int16_t(m + h), r.bottom),
                         r.right};
        CopyPart(next, r, w);
        return Equal(w, r);
    }
    }
}

// ---- The step loop --------------------------------------------------------------

int32_t SpeedConstant(int16_t speed) {
    switch (speed) {
    case kSpeedVerySlow: return 410;
    case kSpeedSlow: return 1230;
    case kSpeedFast: return 4920;
    case kSpeedVeryFast: return 6560;
    default: return 2460;
    }
}

// Each step reaches the display at once, whatever messages wait: the
// queue presents the screen only when it has nothing to hand out, and a
// paint left pending by the card change would hold every frame back.
void ShowStep() { win::GdiFlush(); }

// The step goes out as a message so that the effect's own class answers it. The flush comes before
// the hook, so the hook is called once the step's drawing has been handed on, and it is also
// called for the finishing step.
bool Step(ObjectHandle effect, PixelBufferObject* next, PixelBufferObject* old, const PortRect* r, int16_t progress) {
    const bool done = Send<EffectStepMethod>(effect, kSelDoVisualEffectStep, next, old, r, progress) != 0;
    ShowStep();
    if (g_stepHook != nullptr) g_stepHook(progress);
    return done;
}

// A step of the timed loop never waits on a clock that stands still (a
// virtual one): after a pause that moved nothing it counts one tick itself.
// The host's clock always moves, so there a pause cut short by waiting
// messages is made up by a short sleep instead of a counted tick, which
// would speed the effect up.
intptr_t VEff_Execute(VisualEffect* self, PixelBufferObject* next, PixelBufferObject* old, const PortRect* r,
                      int16_t stepWidth) {
    if (r == nullptr) return 0;
    // A nonzero step width makes progress depend on the step count alone: width 20 gives 20, 40,
    // 60 and so on, with no waiting between steps. The limit of 32767 ends an effect whose step
    // never reports that it is done.
    if (stepWidth != 0) {
        for (int32_t n = 1;; ++n)
            if (Step(self, next, old, r, int16_t(n * stepWidth)) || n * int32_t(stepWidth) > 32767) break;
        return 0;
    }
    const uint32_t t0 = GetTicks();
    // Read once before the loop, so a speed set while the effect plays has no influence on it.
    const int32_t k = SpeedConstant(self->speed);
    uint32_t counted = 0;
    uint32_t last = t0;
    for (;;) {
        uint32_t now = GetTicks() + counted;
        // The unsigned difference stays right when the tick counter wraps. Progress follows
        // elapsed time, so a slow display draws fewer, larger steps instead of lasting longer.
        const int32_t progress = int32_t(now - t0) * k / 180;
        // Capped so that the cast to 16 bits cannot turn negative; reaching the cap also ends the
        // loop, whatever the step answered.
        if (Step(self, next, old, r, int16_t(std::min<int32_t>(progress, 32767))) || progress >= 32767) break;
        // The loop pauses only if the tick has not changed since the end of the previous round;
        // when drawing itself took a tick or more, the next step follows at once.
        if (GetTicks() + counted == last) {
            win::WaitMessageTimeout(1000 / 60);
            if (GetTicks() + counted == last) {
                // The counted ticks are added to every later clock reading, so with a standing
                // clock progress still rises and the loop can end.
                if (HasTickSource())
                    ++counted;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        last = GetTicks() + counted;
    }
    return 0;
}

// ---- VisualEffect and the kinds ---------------------------------------------------

intptr_t VEff_SetImage(VisualEffect* self, int16_t image) {
    self->image = image;
    return 0;
}
intptr_t VEff_SetSpeed(VisualEffect* self, int16_t speed) {
    self->speed = speed;
    return 0;
}

// A target picture over R: black, white, gray or the card inverted; null for
// the card itself.
intptr_t VEff_GetImagePicture(VisualEffect* self, const PortRect* r, PixelBufferObject* card) {
    if (r == nullptr || self->image == kNoImage || self->image == g_imageIds[kImageCard]) return 0;
    const uint8_t* pattern = nullptr;
    if (self->image == g_imageIds[kImageBlack]) pattern = BlackPattern;
    else if (self->image == g_imageIds[kImageWhite]) pattern = WhitePattern;
    else if (self->image == g_imageIds[kImageGray] || self->image == g_imageIds[kImageGrey]) pattern = GrayPattern;
    else if (self->image != g_imageIds[kImageInverse]) return 0;
    PixelBufferObject* picture = NewPixelImage();
    if (picture == nullptr) return 0;
    // The picture must have its rectangle and screen format before SetPort makes it the drawing
    // target; ResetPort below ends that redirection before the picture is handed out.
    SetRectangle(&picture->buffer, r, -1);
    SetForScreen(&picture->buffer, true);
    if (!SetPort(&picture->buffer)) {
        Release(picture);
        return 0;
    }
    if (pattern != nullptr) {
        DrawRectFill(*r, StandardPattern(pattern));
    } else {
        // Inverse: the card is combined by XOR with a white ground. Without a card the picture
        // stays white.
        DrawRectFill(*r, StandardPattern(WhitePattern));
        if (card != nullptr) Copy(&card->buffer, *r, *r, kModeXor);
    }
    ResetPort();
    return reinterpret_cast<intptr_t>(picture);
}

intptr_t VEff_False(VisualEffect*) { return 0; }
intptr_t VEff_ScanNothing(ClassRecord*, int16_t) { return 0; }

// The fields get defaults here, so a scanner has to set its parameter after creation, as NewEffect
// does.
intptr_t VEff_Init(VisualEffect* self) {
    SendSuper<OperationMethod>(VisualEffectClass, self, kSelInit);
    self->image = kNoImage;
    self->speed = kSpeedNormal;
    self->unlock = 0;
    self->parameter = 0;
    return 0;
}

intptr_t VEff_InitClass(ClassRecord*) {
    // Needs the manager's image dictionary; without it each id stays -1. Running it again is
    // harmless, because a known word returns the id it already has.
    for (int i = 0; i < kImageWordCount; ++i) g_imageIds[i] = AddVisualEffectImage(kImageWords[i]);
    return 0;
}

// A new effect of the class with its parameter.
ObjectHandle NewEffect(ClassRecord* cls, int16_t parameter) {
    auto* effect = reinterpret_cast<VisualEffect*>(SendClass<ClassOperationMethod>(cls, kSelNew));
    if (effect != nullptr) effect->parameter = parameter;
    return effect;
}

// The first of the words at the scanner, consumed: its index, or -1.
int16_t AcceptOneOf(std::initializer_list<const unsigned char*> words) {
    int16_t i = 0;
    for (const unsigned char* w : words) {
        if (AcceptWord(w)) return i;
        ++i;
    }
    return -1;
}

ClassRecord* g_kinds[9] = {};
enum Kind : int { kBarn, kWipe, kVenetian, kDissolve, kIris, kZoom, kScroll, kPlain, kStretch };

// The name's id as the kind registered it.
int16_t g_nameIds[16] = {};
enum NameSlot : int { kNamePlain, kNameCheckerboard, kNamePush, kNameCut, kNameShrink, kNameStretch };

// The second word and the direction are both required: "barn door open" gives parameter 0 and
// "barn door close" gives 1. On a null result the words accepted so far are not put back.
intptr_t Barn_Scan(ClassRecord* cls, int16_t) {
    if (!AcceptWord("door"_counted)) return 0;
    const int16_t p = AcceptOneOf({"open"_counted, "close"_counted});
    return p < 0 ? 0 : reinterpret_cast<intptr_t>(NewEffect(cls, p));
}
// Shared by wipe and scroll; the numbers 0 to 3 are those that Covered and Scroll_Step switch on.
intptr_t Direction_Scan(ClassRecord* cls, int16_t) {
    const int16_t p = AcceptOneOf({"left"_counted, "right"_counted, "up"_counted, "down"_counted});
    return p < 0 ? 0 : reinterpret_cast<intptr_t>(NewEffect(cls, p));
}
intptr_t Venetian_Scan(ClassRecord* cls, int16_t) {
    return AcceptWord("blinds"_counted) ? reinterpret_cast<intptr_t>(NewEffect(cls, 0)) : 0;
}
// The colour word is optional, so a plain "dissolve" also gives an effect.
intptr_t Dissolve_Scan(ClassRecord* cls, int16_t) {
    const bool color = AcceptOneOf({"color"_counted, "colour"_counted}) >= 0;
    return reinterpret_cast<intptr_t>(NewEffect(cls, color ? 1 : 0));
}
intptr_t Iris_Scan(ClassRecord* cls, int16_t) {
    const int16_t p = AcceptOneOf({"open"_counted, "close"_counted});
    return p < 0 ? 0 : reinterpret_cast<intptr_t>(NewEffect(cls, p));
}
intptr_t Zoom_Scan(ClassRecord* cls, int16_t) {
    const int16_t p = AcceptOneOf({"open"_counted, "close"_counted, "in"_counted, "out"_counted});
    return p < 0 ? 0 : reinterpret_cast<intptr_t>(NewEffect(cls, p));
}
intptr_t Plain_Scan(ClassRecord* cls, int16_t nameId) {
    // The direction after "push" is read but not kept. Left in place, it would hide the speed: in
    // "push left fast" ParseEffectSpeed would meet "left" first.
    if (nameId == g_nameIds[kNamePush]) AcceptOneOf({"left"_counted, "right"_counted, "up"_counted, "down"_counted});
    return reinterpret_cast<intptr_t>(NewEffect(cls, 0));
}
// The word "to" or "from" may be left out. Both spellings of centre become position 2, then
// stretch adds 3: "shrink to bottom" gives 1 and "stretch from centre" gives 3 + 2 = 5.
intptr_t Stretch_Scan(ClassRecord* cls, int16_t nameId) {
    const bool shrink = nameId == g_nameIds[kNameShrink];
    AcceptWord(shrink ? "to"_counted : "from"_counted);
    const int16_t p = AcceptOneOf({"top"_counted, "bottom"_counted, "center"_counted, "centre"_counted});
    if (p < 0) return 0;
    const int16_t position = p == 3 ? int16_t(2) : p;
    return reinterpret_cast<intptr_t>(NewEffect(cls, int16_t((shrink ? 0 : 3) + position)));
}

// Parameters up to 2 are the shrinks, the ones that draw the old card. AddVisualEffect asks this
// to decide whether to take a snapshot.
intptr_t Stretch_IsShrink(VisualEffect* self) { return self->parameter <= 2 ? 1 : 0; }

// Every kind is a direct subclass of VisualEffect.
intptr_t Kind_Init(VisualEffect* self) {
    VEff_Init(self);
    self->parameter = 0;
    return 0;
}

// One instance per kind, run when the class is set up. It enters the class under each name it
// serves, so the name dictionary must exist by then. Plain and stretch keep the returned ids for
// their scanners.
template <Kind K>
intptr_t Kind_InitClass(ClassRecord* cls) {
    g_kinds[K] = cls;
    switch (K) {
    case kBarn: RegisterVisualEffect("barn"_counted, cls); break;
    case kWipe: RegisterVisualEffect("wipe"_counted, cls); break;
    case kVenetian: RegisterVisualEffect("venetian"_counted, cls); break;
    case kDissolve:
        RegisterVisualEffect("dissolve"_counted, cls);
        g_dissolveLast = -1;
        break;
    case kIris: RegisterVisualEffect("iris"_counted, cls); break;
    case kZoom: RegisterVisualEffect("zoom"_counted, cls); break;
    case kScroll: RegisterVisualEffect("scroll"_counted, cls); break;
    case kPlain:
        g_nameIds[kNamePlain] = RegisterVisualEffect("plain"_counted, cls);
        g_nameIds[kNameCheckerboard] = RegisterVisualEffect("checkerboard"_counted, cls);
        g_nameIds[kNamePush] = RegisterVisualEffect("push"_counted, cls);
        g_nameIds[kNameCut] = RegisterVisualEffect("cut"_counted, cls);
        break;
    case kStretch:
        g_nameIds[kNameShrink] = RegisterVisualEffect("shrink"_counted, cls);
        g_nameIds[kNameStretch] = RegisterVisualEffect("stretch"_counted, cls);
        break;
    }
    return 0;
}

const MethodBinding kEffectOperations[] = {
    Bind<&VEff_SetImage>(kSelSetImage),
    Bind<&VEff_SetSpeed>(kSelSetSpeed),
    Bind<&VEff_GetImagePicture>(kSelGetImagePicture),
    Bind<&VEff_False>(kSelIsShrinkMode),
    Bind<&VEff_Execute>(kSelExecuteVisualEffect),
    Bind<&VEff_Step>(kSelDoVisualEffectStep),
    Bind<&VEff_ScanNothing>(kSelScanVisualEffect),
};
const MethodBinding kEffectOverrides[] = {
    Bind<&VEff_Init>(kSelInit),
    Bind<&VEff_InitClass>(kSelInitClass),
};

// Binds the four methods that such a kind replaces. Image, speed and the step loop stay those of
// VisualEffect; a kind that inherits one of the four has its table written out below instead.
#define EFFECT_KIND(name, kind, scan, step)                                                            \
    const MethodBinding name[] = {                                                                     \
        Bind<&Kind_InitClass<kind>>(kSelInitClass), Bind<&scan>(kSelScanVisualEffect),                 \
        Bind<&Kind_Init>(kSelInit), Bind<&step>(kSelDoVisualEffectStep),                               \
    }
EFFECT_KIND(kBarnOverrides, kBarn, Barn_Scan, BarnDoor_Step);
EFFECT_KIND(kWipeOverrides, kWipe, Direction_Scan, Wipe_Step);
EFFECT_KIND(kDissolveOverrides, kDissolve, Dissolve_Scan, Dissolve_Step);
EFFECT_KIND(kIrisOverrides, kIris, Iris_Scan, Iris_Step);
// Zoom has its own words but draws with the iris step.
EFFECT_KIND(kZoomOverrides, kZoom, Zoom_Scan, Iris_Step);
EFFECT_KIND(kScrollOverrides, kScroll, Direction_Scan, Scroll_Step);
#undef EFFECT_KIND
// No step is bound, so the blinds use the base step and the card appears at once.
const MethodBinding kVenetianOverrides[] = {
    Bind<&Kind_InitClass<kVenetian>>(kSelInitClass), Bind<&Venetian_Scan>(kSelScanVisualEffect),
    Bind<&Kind_Init>(kSelInit),
};
const MethodBinding kPlainOverrides[] = {
    Bind<&Kind_InitClass<kPlain>>(kSelInitClass), Bind<&Plain_Scan>(kSelScanVisualEffect),
};
const MethodBinding kStretchOverrides[] = {
    Bind<&Kind_InitClass<kStretch>>(kSelInitClass), Bind<&Stretch_Scan>(kSelScanVisualEffect),
    Bind<&Kind_Init>(kSelInit), Bind<&Stretch_Step>(kSelDoVisualEffectStep),
    Bind<&Stretch_IsShrink>(kSelIsShrinkMode),
};

// ---- The manager's operations (class operations) ---------------------------------

intptr_t M_AddImage(ClassRecord*, const unsigned char* word) { return AddVisualEffectImage(word); }
// The ids array is optional. A word that cannot be added leaves -1 in its place and does not stop
// the others.
intptr_t M_AddImages(ClassRecord*, const unsigned char* const* words, int16_t count, int16_t* ids) {
    for (int16_t i = 0; i < count; ++i) {
        const int16_t id = AddVisualEffectImage(words[i]);
        if (ids != nullptr) ids[i] = id;
    }
    return 0;
}
intptr_t M_AddVisualEffect(ClassRecord*, ObjectHandle effect) {
    AddVisualEffect(effect);
    return 0;
}
intptr_t M_Clear(ClassRecord*) {
    ClearVisualEffects();
    return 0;
}
intptr_t M_Run(ClassRecord*, PixelBufferObject* card, const PortRect* r) {
    return r != nullptr && RunVisualEffects(card, *r) ? 1 : 0;
}
intptr_t M_Register(ClassRecord*, const unsigned char* name, ClassRecord* cls) { return RegisterVisualEffect(name, cls); }
// Counts from 0; an n outside the used entries returns 0 and leaves the outputs untouched. Either
// output may be null. The name is a counted string, so its length byte plus that many characters
// are copied, 5 bytes for "wipe", and the caller's buffer must have room for them.
intptr_t M_GetNth(ClassRecord*, int16_t n, unsigned char* name, ClassRecord** cls) {
    if (g_manager.names == nullptr || n < 0 || n >= DictUsedItems(g_manager.names)) return 0;
    ClassRecord* found = nullptr;
    unsigned char key[256] = {};
    if (Send<DictGetNthSignature>(g_manager.names, kSelGetNthItem, n, key, &found) < 0) return 0;
    if (name != nullptr) std::copy(key, key + key[0] + 1, name);
    if (cls != nullptr) *cls = found;
    return 1;
}
intptr_t M_GetStepWidth(ClassRecord*) { return g_manager.stepWidth; }
intptr_t M_SetStepWidth(ClassRecord*, int16_t width) {
    g_manager.stepWidth = width;
    return 0;
}
intptr_t M_Count(ClassRecord*) { return GetVisualEffectCount(); }
intptr_t M_ScanImageWord(ClassRecord*) { return ScanImageWord(); }
intptr_t M_ParseEffectSpeed(ClassRecord*) { return ParseEffectSpeed(); }
intptr_t M_ScanName(ClassRecord*) { return reinterpret_cast<intptr_t>(ScanVisualEffectName()); }
intptr_t M_HasEffects(ClassRecord*) { return HasVisualEffects() ? 1 : 0; }

intptr_t M_InitClass(ClassRecord*) {
    // The value sizes must match what is stored: a class pointer for names, a 4-byte integer for
    // images.
    g_manager.names = NewDictionary(NameDictionaryClass, kNameSize, kValueSize, 8);
    g_manager.images = NewDictionary(NameDictionaryClass, kNameSize, 4, 5);
    g_manager.queue.clear();
    g_manager.snapshot = nullptr;
    g_manager.stepWidth = 0;
    return 0;
}

// Effects still queued are not run.
intptr_t M_ExitClass(ClassRecord* cls) {
    ClearVisualEffects();
    Release(g_manager.snapshot);
    g_manager.snapshot = nullptr;
    FreeDictionary(g_manager.names);
    FreeDictionary(g_manager.images);
    g_manager.names = g_manager.images = nullptr;
    return SendSuper<ClassOperationMethod>(VisualEffectManagerClass, cls, kSelExitClass);
}

const MethodBinding kManagerOperations[] = {
    Bind<&M_AddImage>(kSelAddImage),
    Bind<&M_AddImages>(kSelAddImages),
    Bind<&M_AddVisualEffect>(kSelAddVisualEffect),
    Bind<&M_Clear>(kSelClearVisualEffects),
    Bind<&M_Run>(kSelRunVisualEffects),
    Bind<&M_Register>(kSelRegisterVisualEffect),
    Bind<&M_GetNth>(kSelGetNthVisualEffect),
    Bind<&M_GetStepWidth>(kSelGetStepWidth),
    Bind<&M_SetStepWidth>(kSelSetStepWidth),
    Bind<&M_Count>(kSelGetVisualEffectCount),
    Bind<&M_ScanImageWord>(kSelScanImageWord),
    Bind<&M_ParseEffectSpeed>(kSelParseEffectSpeed),
    Bind<&M_ScanName>(kSelScanVisualEffectName),
    Bind<&M_HasEffects>(kSelHasVisualEffects),
};
const MethodBinding kManagerOverrides[] = {
    Bind<&M_InitClass>(kSelInitClass),
    Bind<&M_ExitClass>(kSelExitClass),
};

}  // namespace

// ---- The manager as functions ----------------------------------------------------

int16_t AddVisualEffectImage(const unsigned char* word) {
    if (g_manager.images == nullptr || word == nullptr) return -1;
    const int16_t found = FindNameId(g_manager.images, word);
    if (found >= 0) return found;
    // Only the id of an image word is used, so its stored value is a plain 0 of the dictionary's
    // 4-byte value size.
    const int32_t none = 0;
    return InternName(g_manager.images, word, &none);
}

int16_t RegisterVisualEffect(const unsigned char* name, ClassRecord* effectClass) {
    if (g_manager.names == nullptr || name == nullptr) return -1;
    // A second registration of a name replaces its class.
    return InternName(g_manager.names, name, &effectClass);
}

int32_t GetVisualEffectCount() { return g_manager.names != nullptr ? DictUsedItems(g_manager.names) : 0; }
int16_t GetStepWidth() { return g_manager.stepWidth; }
void SetStepWidth(int16_t width) { g_manager.stepWidth = width; }
bool HasVisualEffects() { return !g_manager.queue.empty(); }

// The queue takes over the caller's reference: nothing is retained here, and running or clearing
// releases it. A later shrink replaces the snapshot, so several queued shrinks share the newest
// one. Without a host that can supply a snapshot it is null, and Stretch_Step leaves the shrinking
// part alone.
void AddVisualEffect(ObjectHandle effect) {
    if (effect == nullptr) return;
    // A shrink needs the old card as it is now, not as it is when it runs.
    if (Send<intptr_t()>(effect, kSelIsShrinkMode) != 0) {
        Release(g_manager.snapshot);
        g_manager.snapshot = g_host != nullptr && g_host->snapshotFrontCard != nullptr ? g_host->snapshotFrontCard()
                                                                                       : nullptr;
    }
    g_manager.queue.push_back(effect);
}

void ClearVisualEffects() {
    std::vector<ObjectHandle> queue;
    // The shared queue is emptied before the first release, so code reached from a release never
    // sees a handle that is already gone.
    queue.swap(g_manager.queue);
    for (ObjectHandle e : queue) Release(e);
}

// Returns true when the effects have not left the new card on the screen: nothing was queued, or
// the last effect ended on a target image. For "to black" followed by a plain effect the result is
// false, since the last one revealed the card.
bool RunVisualEffects(PixelBufferObject* newCard, const PortRect& r) {
    if (g_manager.queue.empty()) return true;
    Retained<PixelBufferObject> old(g_manager.snapshot);
    // The field is cleared as the local holder takes over the snapshot, so it serves this run only
    // and cannot turn up in a later one.
    g_manager.snapshot = nullptr;
    win::ShowCursor(win::FALSE);
    bool revealedImage = false;
    const bool compatible = g_host != nullptr && g_host->hcVisualEffectMode != nullptr && g_host->hcVisualEffectMode();
    // The target picture replaces the new card as the source and lives only as long as this
    // effect. Each call overwrites the flag, so the last effect decides the result.
    auto runOne = [&](ObjectHandle effect) {
        Retained<PixelBufferObject> target(reinterpret_cast<PixelBufferObject*>(
            Send<EffectImagePictureMethod>(effect, kSelGetImagePicture, &r, newCard)));
        Send<EffectExecuteMethod>(effect, kSelExecuteVisualEffect, target ? target.get() : newCard, old.get(), &r,
                                  g_manager.stepWidth);
        revealedImage = bool(target);
    };
    if (compatible && g_manager.queue.size() > 1 && E(g_manager.queue.back())->unlock != 0) {
        // Only the unlock's own effect runs; the older ones wait for the next card.
        Retained<> newest(g_manager.queue.back());
        g_manager.queue.pop_back();
        runOne(newest.get());
    } else {
        std::vector<ObjectHandle> queue;
        // The effects play from a local list, so one added during the run waits for the next run.
        // The references are released after the last effect has finished.
        queue.swap(g_manager.queue);
        for (ObjectHandle e : queue) runOne(e);
        for (ObjectHandle e : queue) Release(e);
    }
    // Must balance the call above, because the system keeps a display count for the cursor, not a
    // simple on or off state.
    win::ShowCursor(win::TRUE);
    return revealedImage;
}

// An unknown word stays at the scanner and gives -1, so the caller can still report it or read it
// as something else.
int16_t ScanImageWord() {
    if (g_manager.images == nullptr || TheTokenState.tokenCode != kTokenWord) return -1;
    const int16_t id = FindNameId(g_manager.images, TheTokenState.word);
    if (id >= 0) NextToken();
    return id;
}

// The start is remembered because "very" counts only with a speed after it. If neither "fast" nor
// "slow" follows, the scanner goes back and the word is left for whoever reads next; the speed is
// then normal.
int16_t ParseEffectSpeed() {
    const unsigned char* start = TokenStart();
    const bool very = AcceptWord("very"_counted);
    if (AcceptWord("fast"_counted)) return very ? kSpeedVeryFast : kSpeedFast;
    if (AcceptWord("slow"_counted) || AcceptWord("slowly"_counted)) return very ? kSpeedVerySlow : kSpeedSlow;
    if (very) RescanFrom(start);
    return kSpeedNormal;
}

// A token that is no word, or an unknown name, gives null and stays unread. After a known name the
// class scans the rest itself and gets the id, which matters for classes with several names. Null
// can therefore also mean that the words after the name did not fit.
ObjectHandle ScanVisualEffectName() {
    if (g_manager.names == nullptr || TheTokenState.tokenCode != kTokenWord) return nullptr;
    ClassRecord* cls = nullptr;
    const int16_t id = FindNameId(g_manager.names, TheTokenState.word, &cls);
    if (id < 0 || cls == nullptr) return nullptr;
    NextToken();
    return reinterpret_cast<ObjectHandle>(SendClass<EffectScanMethod>(cls, kSelScanVisualEffect, id));
}

// Reads name, direction, speed and target in that order. In "wipe left very fast to black" the
// wipe scanner takes "left", then the speed and the image follow; without "to" the image stays
// kNoImage. The caller owns the effect returned.
ObjectHandle ReadVisualEffect() {
    ObjectHandle effect = ScanVisualEffectName();
    if (effect == nullptr) return nullptr;
    const int16_t speed = ParseEffectSpeed();
    if (speed != kSpeedNormal) Send<EffectWordMethod>(effect, kSelSetSpeed, speed);
    if (AcceptWord("to"_counted)) {
        const int16_t image = ScanImageWord();
        if (image < 0) {
            // Released before the error is raised, since no one else holds the effect yet.
            Release(effect);
            RaiseScriptError(kErrImageExpected);
        }
        Send<EffectWordMethod>(effect, kSelSetImage, image);
    }
    return effect;
}

// Only the pointer is kept, so the host structure must outlive its use here. Null detaches it:
// snapshots are then not taken and the compatible mode counts as off.
void SetVisualEffectHost(const VisualEffectHost* host) { g_host = host; }
void SetVisualEffectStepHook(VisualEffectStepHook hook) { g_stepHook = hook; }

// Must be set up before the effect registrations below, because their class initialisers write
// into the manager's dictionaries.
const ClassRegistration kVisualEffectManagerRegistration = {
    &VisualEffectManagerClass, kSimpleObjectClassDataSize, sizeof(SimpleObjectHeader), kManagerOperations,
    kManagerOverrides, &M_InitClass, nullptr,
};
const ClassRegistration kVisualEffectRegistration = {
    &VisualEffectClass, kSimpleObjectClassDataSize, sizeof(VisualEffect), kEffectOperations, kEffectOverrides,
    &VEff_InitClass, nullptr,
};
namespace {
// Slots that the registrations below fill with the class records, one per kind.
ClassRecord* g_barn = nullptr;
ClassRecord* g_wipe = nullptr;
ClassRecord* g_venetian = nullptr;
ClassRecord* g_dissolve = nullptr;
ClassRecord* g_iris = nullptr;
ClassRecord* g_zoom = nullptr;
ClassRecord* g_scroll = nullptr;
ClassRecord* g_plain = nullptr;
ClassRecord* g_stretch = nullptr;
}  // namespace
// The kinds add no operations and no fields: each passes an empty operation table and the size of
// VisualEffect, so new per-effect data needs a larger structure and size here.
const ClassRegistration kBarnDoorEffectRegistration = {
    &g_barn, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kBarnOverrides, &Kind_InitClass<kBarn>, nullptr};
const ClassRegistration kWipeEffectRegistration = {
    &g_wipe, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kWipeOverrides, &Kind_InitClass<kWipe>, nullptr};
const ClassRegistration kVenetianBlindsEffectRegistration = {
    &g_venetian, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kVenetianOverrides,
    &Kind_InitClass<kVenetian>, nullptr};
const ClassRegistration kDissolveEffectRegistration = {
    &g_dissolve, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kDissolveOverrides,
    &Kind_InitClass<kDissolve>, nullptr};
const ClassRegistration kIrisEffectRegistration = {
    &g_iris, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kIrisOverrides, &Kind_InitClass<kIris>, nullptr};
const ClassRegistration kZoomEffectRegistration = {
    &g_zoom, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kZoomOverrides, &Kind_InitClass<kZoom>, nullptr};
const ClassRegistration kScrollEffectRegistration = {
    &g_scroll, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kScrollOverrides, &Kind_InitClass<kScroll>,
    nullptr};
const ClassRegistration kPlainEffectRegistration = {
    &g_plain, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kPlainOverrides, &Kind_InitClass<kPlain>, nullptr};
const ClassRegistration kStretchEffectRegistration = {
    &g_stretch, kSimpleObjectClassDataSize, sizeof(VisualEffect), {}, kStretchOverrides, &Kind_InitClass<kStretch>,
    nullptr};
