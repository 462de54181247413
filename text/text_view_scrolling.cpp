// Text view scrolling and geometry.
#include "text/text_view_scrolling.h"

#include <algorithm>

#include "graphics/drawing_port.h"
#include "graphics/port_text.h"
#include "shell/views.h"
#include "text/edit_operations.h"
#include "text/text_display.h"

namespace {

// Turns scroll requests into a new origin for a text record and moves its destination rectangle to
// match. TextOpScroll and TextOpSelView start from the current origin, taken from the view or,
// without one, from the gap between the record's two rectangles. A changed origin is sent to the
// view as an operation; without a view it goes straight to TextOpSetOrigin, which rewrites the
// destination. AutoScrollToSelection works one level further out, asking the window to reveal the
// caret, and TextOpSetRect brackets a resize with deferred redraw and recalculation.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kMaxVertical, kMaxVertical)); }

// The view takes the origin through its own operation.
void ApplyOrigin(ObjectHandle view, PortPoint origin) { Send<ObjOriginMethod>(view, kSelSetObjOrigin, &origin); }

// Width of a whole line in the record's font, for a plain record.
int32_t PlainLineWidth(TextEditRecord* record, int32_t line) {
    const uint16_t from = TextEditLineStart(record, line);
    uint16_t to = TextEditLineStart(record, line + 1);
    const uint8_t* text = TextBytes(record);
    // The closing return takes no width: a line starting at 10 that holds only a return has its
    // next start at 11, so `to` drops to 10 and the result is 0 without entering the port.
    if (to > from && text[to - 1] == kCharReturn) --to;
    if (to <= from) return 0;
    TextEditPortState state;
    TextEditEnterPort(&state, false, record);
    // The measurement uses the port's current style, so the record's font must be set after
    // entering the port and before measuring.
    SetPortTextStyle(TextStyleRecord{record->font, record->face, record->size});
    // The run is packed with its start in the low word and its length in the high word: 10 up to
    // 15 gives 0x0005000A.
    const int32_t width = MeasureTextRun(text, uint32_t(from) | uint32_t(to - from) << 16);
    TextEditLeavePort(&state);
    return width;
}

}  // namespace

uint16_t TextViewStatus(ObjectHandle view) {
    // Without a view, or with one that does not answer the selector, both directions count as
    // scrollable.
    if (view == nullptr || !_GTN_UNDERSTANDS(view, kSelGetStatus)) return kStatusVertical | kStatusHorizontal;
    return uint16_t(Send<StatusMethod>(view, kSelGetStatus));
}

PortPoint TextViewOrigin(ObjectHandle view) {
    PortPoint origin{0, 0};
    if (view != nullptr) Send<ObjOriginMethod>(view, kSelGetObjOrigin, &origin);
    return origin;
}

void TextOpGetScrollOffset(TextEditRecord* record, ObjectHandle, PortPoint* offset) {
    // Inverse of the shift in TextOpSetOrigin: a view top of 10 and a destination top of -90 give
    // 100. The subtraction is done in 32 bits so that it cannot wrap before the clamp.
    offset->v = Clamp16(int32_t(record->view.top) - record->destination.top);
    offset->h = Clamp16(int32_t(record->view.left) - record->destination.left);
}

// newOrigin is both input and output: a direction the status locks gets its old value back, and a
// vertical value too far down is pulled up. Returns false, touching nothing else, when the result
// equals oldOrigin.
bool TextOpSetOrigin(TextEditRecord* record, ObjectHandle view, PortPoint* newOrigin, PortPoint oldOrigin) {
    const uint16_t status = TextViewStatus(view);
    if (!(status & kStatusVertical)) newOrigin->v = oldOrigin.v;
    if (!(status & kStatusHorizontal)) newOrigin->h = oldOrigin.h;
    const int32_t height = RectHeight(record->view);
    // The bottom of the view must not pass kMaxVertical. The replacement is the top of a line, so
    // the view still starts on a line boundary.
    if (int32_t(newOrigin->v) + height > kMaxVertical)
        newOrigin->v = TextEditLineTop(record, TextEditLineAtVertical(record, kMaxVertical - height));
    if (newOrigin->v == oldOrigin.v && newOrigin->h == oldOrigin.h) return false;
    // Rebuilt from the view rectangle, not shifted from its previous place, so the result does not
    // depend on where the destination was.
    record->destination = record->view;
    OffsetPortRect(&record->destination, int16_t(-newOrigin->h), int16_t(-newOrigin->v));
    if (view != nullptr) {
        const PortRect rect = ViewRectangle(view);
        // The distance the text itself moves: going from 100 to 116 gives -16, which is upward.
        const PortPoint delta{int16_t(oldOrigin.v - newOrigin->v), int16_t(oldOrigin.h - newOrigin->h)};
        Send<ScrollRectMethod>(view, kSelScrollViewRect, &rect, &delta, view);
    }
    return true;
}

// Sets the scroll state outright, with no comparison and no scroll message. The top line is stored
// as given, not derived from the origin, so the caller must pass values that agree.
void TextOpBindToOrigin(TextEditRecord* record, uint32_t fixedTop, PortPoint origin, int16_t topLine) {
    record->destination = record->view;
    OffsetPortRect(&record->destination, int16_t(-origin.h), int16_t(-origin.v));
    record->topLine = topLine;
    record->fixedTop = fixedTop;
}

// Returns the line scrolled to, or a negative value when no line was chosen; horizontal and pixel
// scrolls therefore return -1 even if the origin moved.
int32_t TextOpScroll(TextEditRecord* record, ObjectHandle view, bool byLines, int32_t kindAndValue) {
    PortPoint origin{};
    if (view != nullptr)
        origin = TextViewOrigin(view);
    else
        TextOpGetScrollOffset(record, nullptr, &origin);
    const PortPoint before = origin;
    const int16_t kind = ScrollKindOf(kindAndValue);
    const int16_t value = ScrollValueOf(kindAndValue);
    int32_t target = -1;
    if (byLines) {
        switch (kind) {
        case kScrollLineUp: target = TextEditScrollTarget(-1, 0, record); break;
        case kScrollLineDown: target = TextEditScrollTarget(1, 0, record); break;
        case kScrollPageUp: target = TextEditScrollTarget(-2, 0, record); break;
        case kScrollPageDown: target = TextEditScrollTarget(2, 0, record); break;
        case kScrollToLine: target = TextEditScrollTarget(0, value, record); break;
        // The pixel value is used as it is, without snapping to a line; negative values become 0.
        case kScrollToPixel: origin.v = std::max<int16_t>(value, 0); break;
        default: break;
        }
        if (target > 0) origin.v = TextEditLineTop(record, target);
        if (target == 0) origin.v = 0;
    } else {
        const int32_t w = RectWidth(record->view);
        // A view 400 wide can scroll to 2000 - 1 - 400 = 1599; one too wide to scroll gets 0.
        const int32_t limit = std::max<int32_t>(kHorizontalScrollWidth - 1 - w, 0);
        int32_t h = origin.h;
        switch (kind) {
        case kScrollLineUp: h -= kHorizontalScrollStep; break;
        case kScrollLineDown: h += kHorizontalScrollStep; break;
        // A page keeps one step of overlap: 400 wide moves by 384. The sum stays in 32 bits until
        // it is clamped.
        case kScrollPageUp: h -= w - kHorizontalScrollStep; break;
        case kScrollPageDown: h += w - kHorizontalScrollStep; break;
        // In this direction the value is a pixel position, not a line.
        case kScrollToLine: h = value; break;
        default: break;
        }
        origin.h = int16_t(std::clamp<int32_t>(h, 0, limit));
    }
    if (origin.v != before.v || origin.h != before.h) {
        if (view != nullptr)
            ApplyOrigin(view, origin);
        else
            TextOpSetOrigin(record, nullptr, &origin, before);
    }
    return target;
}

// Vertical figures count lines, horizontal ones pixels. Null output pointers are skipped.
void TextOpGetScrollInfo(TextEditRecord* record, ObjectHandle view, bool vertical, int32_t* minimum,
                         int32_t* maximum, int32_t* current) {
    if (minimum != nullptr) *minimum = 0;
    if (vertical) {
        if (maximum != nullptr) *maximum = TextEditMaxTopLine(record);
        if (current != nullptr) *current = TextEditGetTopLine(record);
        return;
    }
    if (maximum != nullptr) *maximum = kHorizontalScrollWidth - RectWidth(record->view);
    if (current != nullptr) {
        PortPoint origin{};
        if (view != nullptr)
            origin = TextViewOrigin(view);
        else
            TextOpGetScrollOffset(record, nullptr, &origin);
        *current = origin.h;
    }
}

// A negative direction follows the start of the selection, otherwise its end. Returns -1 if the
// origin stayed put, else the vertical target, which can itself be negative after a purely
// horizontal move.
int32_t TextOpSelView(TextEditRecord* record, ObjectHandle view, int16_t direction) {
    PortPoint origin{};
    if (view != nullptr)
        origin = TextViewOrigin(view);
    else
        TextOpGetScrollOffset(record, nullptr, &origin);
    const PortPoint before = origin;
    const int32_t target = TextEditScrollTarget(4, direction, record);
    if (target > 0) origin.v = TextEditLineTop(record, target);
    if (target == 0) origin.v = 0;
    if (!(TextViewStatus(view) & kStatusNoHorizontalSelView)) {
        // A non-empty hilite range takes precedence over the selection.
        const bool secondary = record->hiliteStart != record->hiliteEnd;
        const uint16_t offset = direction < 0 ? (secondary ? record->hiliteStart : record->selectionStart)
                                              : (secondary ? record->hiliteEnd : record->selectionEnd);
        const int32_t line = TextEditLineOfOffset(record, offset);
        TextEditPortState state;
        TextEditEnterPort(&state, false, record);
        const int32_t x = TextEditOffsetToX(record, offset, line);
        TextEditLeavePort(&state);
        const int32_t width = IsStyledRecord(record) ? TextEditLineWidth(record, line) : PlainLineWidth(record, line);
        const int32_t w = RectWidth(record->view);
        // A line that fits goes back to 0. Past the right edge, the move is just enough to show
        // the position: width 400, x 500 and origin 0 give 101, leaving x at 399 within the view.
        if (width <= w)
            origin.h = 0;
        else if (x < origin.h)
            origin.h = int16_t(std::max<int32_t>(x - w, 0));
        else if (x - origin.h >= w)
            origin.h = Clamp16(x - w + 1);
    }
    if (origin.v == before.v && origin.h == before.h) return -1;
    if (view != nullptr)
        ApplyOrigin(view, origin);
    else
        TextOpSetOrigin(record, nullptr, &origin, before);
    return target;
}

bool AutoScrollToSelection(TextEditRecord* record, ObjectHandle view, const PortPoint* point, uint16_t offset,
                           ObjectHandle object, ObjectHandle window) {
    if (window == nullptr) return false;
    if (view != nullptr) {
        ObjectHandle model = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetModel));
        // Scrolling is on by default: only a model that answers the selector with 0 turns it off.
        const bool autoScroll = model == nullptr || !_GTN_UNDERSTANDS(model, kSelGetAutoScroll) ||
                                Send<intptr_t()>(model, kSelGetAutoScroll) != 0;
        Release(model);
        if (!autoScroll) return false;
    }
    // From the object's coordinates to the window's, container by container.
    auto toWindow = [&](PortRect rect) {
        // The walk starts at the object's parent, so the rectangle must be in that parent's
        // coordinates. A left of 5 inside frames at 20 and 30 becomes 55. Each parent is fetched
        // before the container holding it is released.
        ObjectHandle container = object != nullptr ? reinterpret_cast<ObjectHandle>(
                                                         Send<intptr_t()>(object, kSelGetParentView))
                                                   : nullptr;
        while (container != nullptr && container != window) {
            const PortRect frame = ViewRectangle(container);
            OffsetPortRect(&rect, frame.left, frame.top);
            ObjectHandle next = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(container, kSelGetParentView));
            Release(container);
            container = next;
        }
        Release(container);
        return rect;
    };
    const PortRect objectRect = toWindow(ViewRectangle(object));
    PortRect visible{0, 0, 0, 0};
    Send<VisibleRectMethod>(window, kSelGetVisibleRect, &visible, object);
    PortRect inside{};
    // An object that shows in full needs no scrolling.
    if (SectPortRect(objectRect, visible, &inside) && EqualPortRects(inside, objectRect)) return false;
    PortRect show{};
    if (point != nullptr) {
        show = PortRect{point->v, point->h, point->v, point->h};
    } else {
        // Here the result is used as a text offset, not a line; if it is negative, the caller's
        // offset stands in.
        const int32_t at = TextEditScrollTarget(-4, 0, record);
        TextEditOffsetToCaretRect(&show, uint16_t(at >= 0 ? at : offset), record);
    }
    show = toWindow(show);
    return Send<MakeRectVisibleMethod>(window, kSelMakeRectVisible, &show, uint8_t(0)) != 0;
}

void TextOpSetRect(TextEditRecord* record, ObjectHandle view, const PortRect& rectangle,
                   const ClassRecord* superclass) {
    if (view == nullptr) return;
    const PortRect current = ViewRectangle(view);
    if (EqualPortRects(current, rectangle)) return;
    uint32_t flags = 0x404;
    if (RectWidth(current) != RectWidth(rectangle)) flags = 0x41c;
    if (RectHeight(current) != RectHeight(rectangle)) flags |= 0x110;
    // Tested before the rectangle changes. With both sizes changed the flags are 0x51c, and 0x50c
    // if the selection was out of view.
    if (!TextEditIsSelectionVisible(record->selectionStart, record->selectionEnd, record)) flags &= ~uint32_t(0x10);
    Send<DeferRedrawMethod>(view, kSelDeferRedraw, uint8_t(1));
    _GTN_SELFRECALCLATER(view, true);
    if (superclass != nullptr)
        CallMethod<SetViewRectMethod>(LookupMethod(superclass, kSelSetRectangle), view, &rectangle);
    _GTN_SELFRECALC(view, flags);
    _GTN_SELFRECALCLATER(view, false);
    Send<DeferRedrawMethod>(view, kSelDeferRedraw, uint8_t(0));
}
