// ScrollBarView (VSCL): geometry, drawing, presses with their repeat and the
// thumb drag.
#include "parts/field_scroll_bar.h"

#include <algorithm>

#include "graphics/color_model.h"
#include "graphics/dib_files.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "platform/util/ticks.h"
#include "resources/graphics_images.h"
#include "stackdb/contracts/info_record.h"

// Draws a scroll bar in its view's rectangle and turns presses into scroll requests. Drawing, hit
// testing and dragging share the layout from ComputeScrollBarGeometry, so they agree on where the
// parts are. A press runs from mouse down through still-down calls to mouse up, with trackedPart
// holding the pressed part; arrows and page areas send requests at once and repeat, the thumb
// sends one on release. Announce sends a request to the Scroll method, which stores it and tells
// the dependents. No request moves the thumb itself: the value changes when SetScrollValues is
// called.
ClassRecord* ScrollBarViewClass = nullptr;

namespace {

constexpr ColorValue kTrackColor = PaletteColor(247);
// The thumb drag's slop: the bar widened on each side, and lengthened at
// each end by this less the arrow size.
constexpr int16_t kSlopAcross = 24;
constexpr int16_t kSlopAlong = 128;

// One thumb drag at a time, whichever bar it is in.
struct DragState {
    PortRect pin{};        // where the pointer may go: along the bar between the arrows
    PortRect slop{};       // beyond it the drag is cancelled for as long as the pointer stays out
    int16_t axis = 0;      // 1 horizontal, 2 vertical
    PortPoint start{};     // the pointer at the press
    PortPoint last{};      // the pinned pointer at the last move
    // The thumb's rectangle as dragged; the thumb proper stays where the bar's value puts it.
    PortRect outline{};
    // False outside the slop and when no drag runs; a release in that state sends no request.
    bool shown = false;
};
DragState g_drag;

int16_t Along(PortPoint p, bool vertical) { return vertical ? p.v : p.h; }
int16_t Across(PortPoint p, bool vertical) { return vertical ? p.h : p.v; }

// The parent does the invalidating, so a bar without one skips it.
void Invalidate(ScrollBarView* self, const PortRect& rect) {
    if (self->view.parent != nullptr)
        Send<InvalidateRectMethod>(self->view.parent, kSelInvalidateViewRect, &rect, static_cast<ObjectHandle>(self));
}

// Widened before subtracting: -32768 to 32767 spans 65535, which 16 bits can't hold as a signed
// number.
int32_t Range(const ScrollBarView* self) { return int32_t(self->maximum) - int32_t(self->minimum); }

// Parts without a rectangle of their own, among them kBarNoPart and the inactive codes, give the
// whole bar. A change of hilite from none to an arrow therefore redraws all of it.
PortRect PartRect(ScrollBarView* self, uint16_t part) {
    const ScrollBarGeometry g = ComputeScrollBarGeometry(self);
    switch (part) {
    case kBarFirstArrow: return g.firstArrow;
    case kBarSecondArrow: return g.secondArrow;
    case kBarThumb: return g.thumb;
    default: return self->view.rectangle;
    }
}

void SetHilite(ScrollBarView* self, uint16_t hilite) {
    if (self->hilite == hilite) return;
    const uint16_t old = self->hilite;
    self->hilite = hilite;
    Invalidate(self, PartRect(self, old));
    Invalidate(self, PartRect(self, hilite));
}

int32_t RequestOf(uint16_t part) {
    switch (part) {
    case kBarFirstArrow: return kBarLineBack;
    case kBarSecondArrow: return kBarLineForward;
    case kBarPageBefore: return kBarPageBack;
    case kBarPageAfter: return kBarPageForward;
    default: return 0;
    }
}

// Packs the amount into the high word and the type into the low one, as VSCL_Scroll unpacks them.
// Going through uint16_t keeps a negative number's sign out of the other word: value -2 with type
// 5 is sent as FFFE0005 hex.
void Announce(ScrollBarView* self, int16_t type, int16_t amount) {
    Send<ScrollMethod>(self, kSelScroll, self->kind,
                       int32_t(uint32_t(uint16_t(amount)) << 16 | uint16_t(type)));
}

// ---- New operations

intptr_t VSCL_SetScrollKind(ScrollBarView* self, uint8_t kind) {
    // The kind is only a label that goes out with each request; the bar's direction comes from its
    // rectangle.
    self->kind = kind;
    return 0;
}

// Returns 1 when something changed and 0 otherwise. A maximum below the minimum is raised to it,
// and the value is brought between the two.
intptr_t VSCL_SetScrollValues(ScrollBarView* self, const ScrollValues* values) {
    if (values == nullptr) return 0;
    const int16_t minimum = values->minimum;
    const int16_t maximum = std::max(values->maximum, minimum);
    const int16_t value = std::clamp(values->value, minimum, maximum);
    const bool clamped = value != values->value;
    if (minimum == self->minimum && maximum == self->maximum && value == self->value) return 0;
    const bool couldScroll = self->maximum != 0, canScroll = maximum != 0;
    bool redraw = true;
    // The thumb stays at its end of the track when the value was and is 0, or was and is the
    // maximum, so a new range needs no redraw. This holds only if the bar hasn't gone between a
    // zero and a nonzero maximum, which can change its look.
    if (couldScroll == canScroll) {
        if (self->value == 0 && value == 0) redraw = false;
        if (self->value == self->maximum && value == maximum) redraw = false;
    }
    self->minimum = minimum;
    self->maximum = maximum;
    self->value = value;
    // The dependents learn of a value that had to be brought into range, but not while a request
    // is being announced, which would nest a second one in it. The fields are stored first, so a
    // call made from here with the same values ends early.
    if (clamped && self->inScroll == 0) Announce(self, kBarToValue, value);
    if (redraw && self->visible != 0) Invalidate(self, self->view.rectangle);
    return 1;
}

// Stores the flag without asking for a redraw. A hidden bar draws nothing and ignores presses.
intptr_t VSCL_SetVisible(ScrollBarView* self, uint8_t visible) {
    self->visible = visible != 0 ? 1 : 0;
    return 0;
}

// ---- Overrides

intptr_t VSCL_Draw(ScrollBarView* self, const PortRect* update) {
    if (self->visible == 0) return 0;
    PortRect meet{};
    if (update != nullptr && !SectPortRect(*update, self->view.rectangle, &meet)) return 0;
    // The port's pen and colors are shared with other drawing, so they are saved here and put back
    // at the end.
    PenState pen{};
    GetPortPenState(&pen);
    const ColorValue back = GetPortBackColor(), fore = GetPortForeColor();
    ResetPortPen();
    SetPortNormalColors();
    const ScrollBarGeometry g = ComputeScrollBarGeometry(self);
    // A bar with nothing to scroll looks inactive whatever its hilite.
    const bool inactive = self->hilite == kBarInactive || self->hilite == kBarInactiveAll || Range(self) == 0;
    const uint16_t first = g.vertical ? kScrollUpArrowId : kScrollLeftArrowId;
    const uint16_t second = g.vertical ? kScrollDownArrowId : kScrollRightArrowId;
    // Each arrow's pressed look is one id below, its inactive look one above.
    auto look = [&](uint16_t id, uint16_t part) {
        if (inactive) return uint16_t(id + 1);
        return self->hilite == part ? uint16_t(id - 1) : id;
    };
    DrawBitmapResource(nullptr, look(first, kBarFirstArrow), g.firstArrow, 0);
    DrawBitmapResource(nullptr, look(second, kBarSecondArrow), g.secondArrow, 0);
    if (!EmptyPortRect(g.trackArea)) {
        SetPortForeColor(kTrackColor);
        DrawRectFill(g.trackArea, StandardPattern(GrayPattern));
        SetPortNormalColors();
    }
    self->thumb = g.thumb;
    // The thumb needs an active view and room to move; the arrows and the track are drawn without
    // either.
    if (self->view.active != 0 && !inactive && g.track != 0) DrawBitmapResource(nullptr, kScrollThumbId, g.thumb, 0);
    DrawRectFrame(self->view.rectangle);
    // g_drag is shared by all bars, so the tracked part tells whether the outline belongs to this
    // one.
    if (g_drag.shown && self->trackedPart == kBarThumb) {
        SetPortPenPattern(StandardPattern(GrayPattern));
        DrawRectFrame(g_drag.outline);
    }
    SetPortPenState(pen);
    SetPortColors(back, fore);
    return 0;
}

intptr_t VSCL_Init(ScrollBarView* self) {
    SendSuper<OperationMethod>(ScrollBarViewClass, self, kSelInit);
    self->view.rectangle = PortRect{0, 0, kBarWidth, 48};
    self->requestType = self->requestAmount = 0;
    self->minimum = self->maximum = self->value = 0;
    self->hilite = self->trackedPart = 0;
    self->kind = 1;
    self->visible = 1;
    self->inScroll = 0;
    self->thumb = PortRect{0, 0, 0, 0};
    self->firstDelay = kBarFirstDelay;
    self->currentDelay = self->nextTime = 0;
    return 0;
}

intptr_t VSCL_Free(ScrollBarView* self) {
    // A bar freed during its own drag must not leave the shared outline marked as shown.
    if (self->trackedPart == kBarThumb) g_drag.shown = false;
    return SendSuper<OperationMethod>(ScrollBarViewClass, self, kSelFree);
}

intptr_t VSCL_MouseDown(ScrollBarView* self, PortPoint point, uint32_t) {
    if (self->visible == 0) return 0;
    uint16_t part = ScrollBarHitTest(self, point, false);
    // A press that hits nothing is tracked as kBarInactive, which the still-down calls ignore.
    if (part == kBarNoPart) part = kBarInactive;
    self->currentDelay = self->firstDelay;
    // The first repeat waits twice the first delay: with 7 ticks, 14 ticks after the press.
    self->nextTime = GetTicks() + 2 * self->currentDelay;
    switch (part) {
    case kBarFirstArrow:
    case kBarSecondArrow:
        SetHilite(self, part);
        [[fallthrough]];
    case kBarPageBefore:
    case kBarPageAfter:
        self->trackedPart = part;
        Announce(self, int16_t(RequestOf(part)), 1);
        break;
    case kBarThumb: {
        const ScrollBarGeometry g = ComputeScrollBarGeometry(self);
        const PortRect& r = self->view.rectangle;
        const int16_t a = g.arrow;
        // The thumb's lowest position is one pixel into the first arrow, as in
        // ComputeScrollBarGeometry. `before` and `after` are how far the thumb can still move each
        // way.
        const int16_t lowest = int16_t((g.vertical ? r.top : r.left) + a - 1);
        const int16_t thumbAt = g.vertical ? g.thumb.top : g.thumb.left;
        const int16_t before = int16_t(thumbAt - lowest), after = int16_t(lowest + g.track - thumbAt);
        const int16_t along = Along(point, g.vertical), across = Across(point, g.vertical);
        g_drag.axis = g.vertical ? 2 : 1;
        g_drag.start = g_drag.last = point;
        if (g.vertical) {
            // The limits are for the pointer, not the thumb, so the grip point is kept. In a bar
            // 16 wide and 100 tall from 0, a thumb at 42 pressed at 50 has 27 pixels each way: the
            // pointer may go from 23 to 77, the thumb from 15 to 69. The added 1 is for the
            // exclusive end.
            g_drag.pin = PortRect{int16_t(along - before), across, int16_t(along + after + 1), int16_t(across + 1)};
            g_drag.slop = PortRect{int16_t(r.top - (kSlopAlong - a)), int16_t(r.left - kSlopAcross),
                                   int16_t(r.bottom + (kSlopAlong - a)), int16_t(r.right + kSlopAcross)};
        } else {
            g_drag.pin = PortRect{across, int16_t(along - before), int16_t(across + 1), int16_t(along + after + 1)};
            g_drag.slop = PortRect{int16_t(r.top - kSlopAcross), int16_t(r.left - (kSlopAlong - a)),
                                   int16_t(r.bottom + kSlopAcross), int16_t(r.right + (kSlopAlong - a))};
        }
        g_drag.outline = g.thumb;
        g_drag.shown = true;
        self->trackedPart = part;
        Invalidate(self, g_drag.outline);
        break;
    }
    default:
        self->trackedPart = part;
        break;
    }
    return self->trackedPart;
}

// Follows a held press: the thumb's outline moves with the pointer, while arrows and page areas
// repeat their request as long as the pointer is over the pressed part.
intptr_t VSCL_MouseStillDown(ScrollBarView* self, PortPoint point, uint32_t) {
    if (self->visible == 0 || self->trackedPart == kBarNoPart || self->trackedPart == kBarInactive) return 0;
    if (self->trackedPart == kBarThumb) {
        // Leaving the slop hides the outline but keeps the drag, so coming back in shows it again.
        if (!PointInRect(point, g_drag.slop)) {
            if (g_drag.shown) {
                g_drag.shown = false;
                Invalidate(self, g_drag.outline);
            }
            return 0;
        }
        const bool vertical = g_drag.axis == 2;
        PortPoint pinned = point;
        pinned.v = std::clamp(pinned.v, g_drag.pin.top, int16_t(g_drag.pin.bottom - 1));
        pinned.h = std::clamp(pinned.h, g_drag.pin.left, int16_t(g_drag.pin.right - 1));
        if (vertical)
            pinned.h = g_drag.start.h;
        else
            pinned.v = g_drag.start.v;
        const bool wasHidden = !g_drag.shown;
        g_drag.shown = true;
        if (pinned.h != g_drag.last.h || pinned.v != g_drag.last.v) {
            const PortRect old = g_drag.outline;
            // The outline moves by the difference between pinned positions, so movement past the
            // limits adds nothing and the grip doesn't drift.
            OffsetPortRect(&g_drag.outline, int16_t(pinned.h - g_drag.last.h), int16_t(pinned.v - g_drag.last.v));
            g_drag.last = pinned;
            Invalidate(self, old);
            Invalidate(self, g_drag.outline);
        } else if (wasHidden) {
            // The pointer came back to the same pinned position: the outline hasn't moved but must
            // reappear.
            Invalidate(self, g_drag.outline);
        }
        return 0;
    }
    const uint16_t under = ScrollBarHitTest(self, point, false);
    // Off the pressed part the repeat pauses and an arrow loses its pressed look; both resume when
    // the pointer returns.
    if (under != self->trackedPart) {
        const bool arrow = self->trackedPart == kBarFirstArrow || self->trackedPart == kBarSecondArrow;
        if (arrow) SetHilite(self, under == self->trackedPart ? self->trackedPart : kBarNoPart);
        return 0;
    }
    if (self->trackedPart == kBarFirstArrow || self->trackedPart == kBarSecondArrow) SetHilite(self, self->trackedPart);
    const uint32_t now = GetTicks();
    // The signed difference keeps the comparison right when the tick counter wraps past its 32
    // bits.
    if (int32_t(now - self->nextTime) < 0) return 0;
    self->nextTime = now + self->currentDelay;
    // Repeats speed up by halving: from 7 ticks the waits after each repeat are 7, 3, 1 and then
    // 0, when each call sends a request.
    self->currentDelay /= 2;
    Announce(self, int16_t(RequestOf(self->trackedPart)), 1);
    return 0;
}

intptr_t VSCL_MouseUp(ScrollBarView* self, PortPoint point, uint32_t press) {
    const uint16_t part = self->trackedPart;
    // The release point counts as a last move, so the outline is up to date, or hidden if the
    // button came up outside the slop.
    if (part == kBarThumb) VSCL_MouseStillDown(self, point, press);
    if (self->visible != 0) {
        if (part == kBarThumb && g_drag.shown) {
            g_drag.shown = false;
            Invalidate(self, g_drag.outline);
            const bool vertical = g_drag.axis == 2;
            // The press is ended before the request goes out, so dependents that redraw or query
            // the bar no longer find it in a drag.
            self->trackedPart = kBarNoPart;
            Announce(self, kBarToValue, ScrollBarValueAt(self, vertical ? g_drag.outline.top : g_drag.outline.left));
        } else {
            SetHilite(self, kBarNoPart);
        }
    }
    self->trackedPart = kBarNoPart;
    return part;
}

intptr_t VSCL_Scroll(ScrollBarView* self, uint8_t kind, int32_t request) {
    // inScroll spans the whole announcement, so a SetScrollValues call from a dependent can't
    // start another request. The request fields are filled before Changed, because that passes
    // only the kind and dependents read the rest from the bar.
    self->inScroll = 1;
    self->requestType = int16_t(request & 0xFFFF);
    self->requestAmount = int16_t(uint32_t(request) >> 16);
    // Redraws are deferred around the change and released after it; the two calls have to stay
    // paired.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    Send<ChangedMethod>(self, kSelChanged, kSelScroll, intptr_t(kind));
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    self->inScroll = 0;
    return 0;
}

// A bar is no command handler of its own: its field view's activity decides.
intptr_t VSCL_SetActive(ScrollBarView*, uint8_t) { return 0; }

const MethodBinding kNewOperations[] = {
    Bind<&VSCL_SetScrollKind>(kSelSetScrollKind),
    Bind<&VSCL_SetScrollValues>(kSelSetScrollValues),
    Bind<&VSCL_SetVisible>(kSelSetVisible),
};

const MethodBinding kOverrides[] = {
    Bind<&VSCL_Draw>(kSelDraw),
    Bind<&VSCL_Free>(kSelFree),
    Bind<&VSCL_Init>(kSelInit),
    Bind<&VSCL_MouseDown>(kSelMouseDown),
    Bind<&VSCL_MouseStillDown>(kSelMouseStillDown),
    Bind<&VSCL_MouseUp>(kSelMouseUp),
    Bind<&VSCL_Scroll>(kSelScroll),
    Bind<&VSCL_SetActive>(kSelSetActive),
};

}  // namespace

// Works only from the rectangle, the values and the minimum and maximum, and changes nothing in
// the bar.
ScrollBarGeometry ComputeScrollBarGeometry(const ScrollBarView* bar) {
    ScrollBarGeometry g{};
    const PortRect& r = bar->view.rectangle;
    const int16_t width = int16_t(r.right - r.left), height = int16_t(r.bottom - r.top);
    g.vertical = width <= height;
    const int16_t length = g.vertical ? height : width;
    const int16_t thickness = g.vertical ? width : height;
    // Arrows are as long as the bar is thick, but at most half its length, and that half is never
    // taken as less than 5.
    const int16_t half = std::max<int16_t>(int16_t(length / 2), 5);
    g.arrow = std::min(thickness, half);
    // Two arrows and the thumb take three arrow lengths; the 2 lets the thumb overlap each arrow
    // by one pixel. A length of 100 with arrows of 16 gives a track of 54.
    g.track = std::max<int16_t>(int16_t(length - 3 * g.arrow + 2), 0);
    const int16_t a = g.arrow;
    const int16_t start = g.vertical ? r.top : r.left;
    int32_t at = start + a - 1;
    const int32_t range = Range(bar);
    // Half the range is added to round to the nearest pixel: value 5 of 0 to 10 on a track of 54
    // gives 275 / 10 = 27, so the thumb is at 15 + 27 = 42. An empty range leaves it at the start
    // and avoids dividing by zero.
    if (range != 0) at += ((int32_t(bar->value) - bar->minimum) * g.track + range / 2) / range;
    if (g.vertical) {
        g.firstArrow = PortRect{r.top, r.left, int16_t(r.top + a), r.right};
        g.secondArrow = PortRect{int16_t(r.bottom - a), r.left, r.bottom, r.right};
        g.trackArea = PortRect{int16_t(r.top + a), int16_t(r.left + 1), int16_t(r.bottom - a), int16_t(r.right - 1)};
        g.thumb = PortRect{int16_t(at), r.left, int16_t(at + a), int16_t(r.left + a)};
    } else {
        g.firstArrow = PortRect{r.top, r.left, r.bottom, int16_t(r.left + a)};
        g.secondArrow = PortRect{r.top, int16_t(r.right - a), r.bottom, r.right};
        g.trackArea = PortRect{int16_t(r.top + 1), int16_t(r.left + a), int16_t(r.bottom - 1), int16_t(r.right - a)};
        g.thumb = PortRect{r.top, int16_t(at), int16_t(r.top + a), int16_t(at + a)};
    }
    // In a very short bar the arrows overlap: length 8 with arrows of 5 puts the area's end at 3
    // and its start at 5. It is made empty instead of inverted.
    if (g.trackArea.bottom < g.trackArea.top) g.trackArea.bottom = g.trackArea.top;
    if (g.trackArea.right < g.trackArea.left) g.trackArea.right = g.trackArea.left;
    return g;
}

// The order of tests matters: a bar with nothing to scroll gives no part even over its arrows, and
// arrows win over the pixel that the thumb shares with them.
uint16_t ScrollBarHitTest(const ScrollBarView* bar, PortPoint point, bool arrowsOnly) {
    if (bar->hilite == kBarInactiveAll || Range(bar) == 0 || !PointInRect(point, bar->view.rectangle)) return kBarNoPart;
    if (bar->hilite == kBarInactive) return kBarInactive;
    const ScrollBarGeometry g = ComputeScrollBarGeometry(bar);
    const PortRect& r = bar->view.rectangle;
    const int16_t along = Along(point, g.vertical);
    const int16_t start = g.vertical ? r.top : r.left, end = g.vertical ? r.bottom : r.right;
    if (along < start + g.arrow) return kBarFirstArrow;
    if (along >= end - g.arrow) return kBarSecondArrow;
    if (arrowsOnly) return kBarNoPart;
    if (g.track != 0 && PointInRect(point, g.thumb)) return kBarThumb;
    // Points here may lie beside the thumb when the bar is thicker than its arrows, or the thumb
    // may be missing, so the thumb's middle divides the two page areas.
    const int16_t middle = g.vertical ? int16_t((g.thumb.top + g.thumb.bottom) / 2)
                                      : int16_t((g.thumb.left + g.thumb.right) / 2);
    return along < middle ? kBarPageBefore : kBarPageAfter;
}

// The reverse of the thumb placement, also rounded: with 0 to 10 on a track of 54, a thumb at 42
// has offset 27 and gives (270 + 27) / 54 = 5. Positions past either end give the minimum or the
// maximum.
int16_t ScrollBarValueAt(const ScrollBarView* bar, int32_t along) {
    const ScrollBarGeometry g = ComputeScrollBarGeometry(bar);
    const PortRect& r = bar->view.rectangle;
    const int32_t lowest = (g.vertical ? r.top : r.left) + g.arrow - 1;
    const int32_t offset = std::clamp<int32_t>(along - lowest, 0, g.track);
    // A bar too short for the thumb to move has only its minimum to offer, and the division below
    // needs a nonzero track.
    if (g.track == 0) return bar->minimum;
    return int16_t(bar->minimum + (offset * Range(bar) + g.track / 2) / g.track);
}

const ClassRegistration kScrollBarViewRegistration = {
    &ScrollBarViewClass, kCommandHandlerClassDataSize, sizeof(ScrollBarView), kNewOperations, kOverrides,
    nullptr, nullptr,
};
