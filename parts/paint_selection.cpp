// PaintSelection (PSel): lifting, floating, drawing with the marching ants,
// the mouse and the keys, editing through the clipboard, the effects; and
// the bitmap view's side of opening, installing and closing it.
#include "parts/paint_selection.h"

#include <algorithm>

#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "parts/paint_clipboard.h"
#include "parts/paint_effects.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "platform/win/win.h"
#include "runtime/retained.h"
#include "services/clipboard_formats.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"

// Keeps a piece of a bitmap part floating above it until it is put down. Selecting copies the
// pixels into a buffer and clears them in the part; moving, stretching, nudging and effects change
// only the buffer or the rectangle; PSel_End stamps the buffer back and throws it away. Each step
// tells the part to redraw, and the ants run while the selection is shown and active. The
// selection belongs to the part, and the functions at the end connect it to one view, which must
// be its parent before pixels can be lifted or stamped.
ClassRecord* PaintSelectionClass = nullptr;

namespace {

constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyDelete = 127;
// The four arrow codes follow one another without a gap, and PSel_SpecialKey depends on it: its
// range test lets 28 to 31 through and sends other keys to the superclass.
constexpr uint8_t kKeyLeft = 28;
constexpr uint8_t kKeyRight = 29;
constexpr uint8_t kKeyUp = 30;
constexpr uint8_t kKeyDown = 31;
constexpr int16_t kMoveCursor = 24;
constexpr int16_t kLassoCursor = 19;
constexpr int16_t kSelectCursor = 2;

// The cast is unchecked, so the parent must be a bitmap view or null. Callers test for null, since
// a selection can exist before a view is set.
BitmapObjectView* ParentOf(PaintSelection* self) { return static_cast<BitmapObjectView*>(self->view.parent); }
ObjectHandle ModelOf(PaintSelection* self) {
    BitmapObjectView* parent = ParentOf(self);
    return parent != nullptr ? BitmapViewModel(parent) : nullptr;
}

// Orders two corners given in any direction. Anchor v 10, h 20 and pointer v 4, h 30 give top 4,
// left 20, bottom 10, right 30; equal points give a rectangle of no size.
PortRect Span(PortPoint a, PortPoint b) {
    return PortRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}
bool SamePoint(PortPoint a, PortPoint b) { return a.v == b.v && a.h == b.h; }
int16_t Width(const PortRect& r) { return int16_t(r.right - r.left); }
int16_t Height(const PortRect& r) { return int16_t(r.bottom - r.top); }

// Redraws go through the part, so every view of it follows.
void Redraw(PaintSelection* self, const PortRect* rect) {
    ObjectHandle model = ModelOf(self);
    if (model == nullptr) return;
    // A null rect stands for the whole selection. The part receives the address of this local
    // copy, which is good only for the length of the call.
    const PortRect r = rect != nullptr ? *rect : self->rectangle;
    Send<ChangedMethod>(model, kSelChanged, kSelInvalidateViewRect, reinterpret_cast<intptr_t>(&r));
}
// Each call with true needs one with false after it. Between them callers redraw the old and the
// new place, so that the two appear as one change on the screen.
void Defer(PaintSelection* self, bool on) {
    ObjectHandle model = ModelOf(self);
    if (model != nullptr) Send<ChangedMethod>(model, kSelChanged, kSelDeferRedraw, intptr_t(on ? 1 : 0));
}

void ReleaseBufferImages(SelectionBuffer* buffer) {
    Release(buffer->picture);
    Release(buffer->mask);
    buffer->picture = buffer->mask = nullptr;
}

// Frees the floating pixels without putting them back in the part, so whoever wants to keep them
// must stamp first, as PSel_End does. The pointers are nulled, which makes a second call find no
// buffer to free.
intptr_t PSel_DisposeBuffer(PaintSelection* self) {
    if (self->buffer != nullptr) {
        ReleaseBufferImages(self->buffer);
        delete self->buffer;
        self->buffer = nullptr;
    }
    Release(self->lassoMask);
    self->lassoMask = nullptr;
    return 0;
}

// The rectangle's pixels into the buffer, cleared in the part.
void Lift(PaintSelection* self) {
    BitmapObjectView* parent = ParentOf(self);
    if (self->empty != 0 || parent == nullptr) return;
    if (self->buffer == nullptr) self->buffer = new SelectionBuffer{0, nullptr, nullptr, PortRect{0, 0, 0, 0}};
    Send<PixelContentsMethod>(parent, kSelGetPixelContents, &self->rectangle, self->buffer);
    Send<SelectionRectMethod>(parent, kSelClearPixelContents, &self->rectangle);
}

void NoteUndo(PaintSelection* self) {
    if (BitmapObjectView* parent = ParentOf(self)) NoteSelectionUndo(parent);
}

// The copy belongs to the caller, who has to release it; null in gives null out, so a missing mask
// simply stays missing.
PixelBufferObject* DuplicateImage(PixelBufferObject* image) {
    if (image == nullptr) return nullptr;
    return reinterpret_cast<PixelBufferObject*>(
        Send<DuplicateBufferMethod>(image, kSelPixelDuplicate, static_cast<PixelBufferObject*>(nullptr)));
}

// ---- Selecting and lifting ------------------------------------------------------------

intptr_t PSel_OpenSelection(PaintSelection* self, uint8_t lasso) {
    self->open = 1;
    self->lasso = lasso != 0 ? 1 : 0;
    return 0;
}

intptr_t PSel_CloseSelection(PaintSelection* self) {
    self->open = 0;
    return 0;
}

// Puts the floating pixels down where they are now. Stamping needs the buffer and the rectangle,
// so both stay until it is done. A second call finds no buffer and changes no pixels, which lets
// the other methods call this first without asking whether anything is selected.
intptr_t PSel_End(PaintSelection* self) {
    BitmapObjectView* parent = ParentOf(self);
    if (self->buffer != nullptr && parent != nullptr && self->empty == 0)
        Send<PixelContentsMethod>(parent, kSelSetPixelContents, &self->rectangle, self->buffer);
    self->shown = 0;
    Redraw(self, nullptr);
    self->empty = 1;
    PSel_DisposeBuffer(self);
    return 0;
}

intptr_t PSel_SetSelectionRect(PaintSelection* self, const PortRect* rect) {
    if (rect == nullptr) return 0;
    // The former selection is stamped before the new one is lifted; where they overlap, the new
    // one thus picks up the pixels just put down.
    PSel_End(self);
    self->rectangle = *rect;
    // This must come before Lift, which does nothing while the selection counts as empty.
    self->empty = 0;
    Lift(self);
    if (self->buffer != nullptr) self->buffer->rect = self->rectangle;
    self->shown = 1;
    Redraw(self, nullptr);
    return 0;
}

// Makes the mask's shape float. The surrounding rectangle is read in full, cut down to the lassoed
// pixels in the buffer, and only then is the same region cleared in the part. The given mask stays
// the caller's: what is kept here are copies.
intptr_t PSel_SetLassoMask(PaintSelection* self, PixelBufferObject* mask) {
    BitmapObjectView* parent = ParentOf(self);
    if (mask == nullptr || parent == nullptr) return 0;
    const PortRect r = mask->buffer.rect;
    self->rectangle = r;
    self->empty = 0;
    self->shown = 1;
    if (self->buffer == nullptr) self->buffer = new SelectionBuffer{0, nullptr, nullptr, PortRect{0, 0, 0, 0}};
    Send<PixelContentsMethod>(parent, kSelGetPixelContents, &self->rectangle, self->buffer);
    // Only the lassoed pixels float: the lasso clears the rest.
    for (PixelBufferObject* image : {self->buffer->picture, self->buffer->mask}) {
        if (image == nullptr || !SetPort(&image->buffer)) continue;
        SetPortNormalColors();
        Copy(&mask->buffer, r, r, 7);
        ResetPort();
    }
    // If the part supplied no mask, the lasso's own shape serves as one. PSel_HitTest and the ants
    // both need a buffer mask in lasso mode; without it the selection could be neither grabbed nor
    // outlined.
    if (self->buffer->mask == nullptr) self->buffer->mask = DuplicateImage(mask);
    self->buffer->rect = r;
    Send<PixelRegionMethod>(parent, kSelClearPixelRegion, mask);
    Redraw(self, nullptr);
    Release(self->lassoMask);
    // A second copy, separate from the buffer's mask, because PSel_DisposeBuffer releases each of
    // them once.
    self->lassoMask = DuplicateImage(mask);
    return 0;
}

intptr_t PSel_SetLassoMode(PaintSelection* self, uint8_t on) {
    self->lasso = on != 0 ? 1 : 0;
    return 0;
}

// The modes used here are 0 for no rectangle being dragged, 1 for a new rectangle being drawn and
// 2 for an existing one being stretched. The value is cut to a byte.
intptr_t PSel_SetSelectingMode(PaintSelection* self, int16_t mode) {
    self->selectingMode = uint8_t(mode);
    return 0;
}

// ---- Drawing ----------------------------------------------------------------------------

intptr_t PSel_DrawWithAnts(PaintSelection* self, const PortRect*, uint8_t active) {
    if (self->empty != 0) return 0;
    BitmapObjectView* parent = ParentOf(self);
    // Part coordinates to the card's: the view's corner.
    const PortRect& where = parent != nullptr ? parent->component.view.rectangle : PortRect{0, 0, 0, 0};
    // The pixels are copied to this rectangle, not to the buffer's, so during a stretch they
    // already appear at the size being dragged.
    PortRect shownAt = self->rectangle;
    OffsetPortRect(&shownAt, where.left, where.top);
    SetPortNormalColors();
    if (self->buffer != nullptr) {
        if (PixelBufferObject* mask = self->buffer->mask) Copy(&mask->buffer, mask->buffer.rect, shownAt, 3);
        if (PixelBufferObject* picture = self->buffer->picture)
            Copy(&picture->buffer, picture->buffer.rect, shownAt, 1);
    }
    if (self->shown == 0 || active == 0) return 0;
    if (self->lasso == 0) {
        FrameMarchingAnts(shownAt);
        return 0;
    }
    if (self->buffer == nullptr) Lift(self);
    if (self->buffer == nullptr || self->buffer->mask == nullptr) return 0;
    uint8_t rows[8];
    // False means no pattern to draw at the moment; the pixels are already on the screen by then,
    // so only the outline is left out.
    if (!CurrentMarchingAntsPattern(rows)) return 0;
    PixelBufferObject* mask = self->buffer->mask;
    PixelBufferObject* ants = PatternInsideMask(mask, rows);   // the stripes only inside the lasso
    if (ants == nullptr) return 0;
    // The stripes need plain black and white for this copy; the normal colours go back straight
    // after, since later drawing shares the port. The striped image was made for this one pass and
    // is released.
    SetPortColors(kPaletteBlack, kPaletteWhite);
    Copy(&ants->buffer, ants->buffer.rect, shownAt, 2);
    SetPortNormalColors();
    Release(ants);
    return 0;
}

intptr_t PSel_DrawSelectionRect(PaintSelection* self, const PortRect* rect) {
    Redraw(self, rect);
    return 0;
}

intptr_t PSel_DeferRedraw(PaintSelection* self, uint8_t on) {
    Defer(self, on != 0);
    return 0;
}

// Keeps the ants moving: when their next step is due the selection area is redrawn, which draws
// them with the current pattern. A hidden selection, for instance one being dragged, causes no
// such redraws.
intptr_t PSel_Idle(PaintSelection* self) {
    SendSuper<OperationMethod>(PaintSelectionClass, self, kSelIdle);
    if (self->shown != 0 && MarchingAntsAreDue()) Redraw(self, nullptr);
    return 0;
}

// ---- Mouse --------------------------------------------------------------------------------

intptr_t PSel_HitTest(PaintSelection* self, PortPoint point, int16_t) {
    if (self->empty != 0) return 0;
    if (self->lasso != 0) {
        SelectionBuffer* b = self->buffer;
        if (b == nullptr || b->mask == nullptr || !PointInRect(point, b->rect)) return 0;
        // The mask is read in its own, unstretched coordinates.
        const PortRect& m = b->mask->buffer.rect;
        // With the buffer at top 50, left 40 and the mask's own corner at top 10, left 5, a point
        // at v 55, h 47 reads the mask at v 15, h 12. If the selection was stretched, points
        // beyond the mask's own size fall outside it and miss.
        const PortPoint at{int16_t(point.v - b->rect.top + m.top), int16_t(point.h - b->rect.left + m.left)};
        if (!PointInRect(at, m)) return 0;
        return (GetPixelColorAt(&b->mask->buffer, at) & 0xFF) != 0 ? 1 : 0;
    }
    return PointInRect(point, self->rectangle) ? 1 : 0;
}

// Chooses between three drags. Ctrl on an existing rectangle stretches it; a press outside the
// selection puts it down and starts a new rectangle; a press inside picks it up for moving.
// PSel_MouseStillDown and PSel_MouseUp then go by selectingMode and moving, which are set here.
intptr_t PSel_MouseDown(PaintSelection* self, PortPoint point, uint32_t press) {
    const uint16_t modifiers = uint16_t(press & 0xFFFF);
    BitmapObjectView* parent = ParentOf(self);
    self->leaveCopy = 0;
    // A lasso is left out of stretching and goes on to the ordinary cases, even with Ctrl held.
    if ((modifiers & kPaintCtrl) != 0 && self->empty == 0 && self->lasso == 0) {
        // Stretching from the top-left corner.
        NoteUndo(self);
        const PortRect old = self->rectangle;
        self->anchor = PortPoint{old.top, old.left};
        self->corner = point;
        self->selectingMode = 2;
        if (parent != nullptr) self->bounds = parent->component.view.rectangle;
        self->rectangle = Span(self->anchor, self->corner);
        // The old area is redrawn as well as the new one, because the jump to the pointer may make
        // the selection smaller and uncover pixels.
        Redraw(self, &old);
        Redraw(self, nullptr);
        // The corner above was taken as it came, not held in the bounds. This flag makes the next
        // PSel_MouseStillDown do its work even if the mouse has not moved, and that step applies
        // the limit.
        self->forcedStep = 1;
        return 0;
    }
    if (PSel_HitTest(self, point, 0) == 0) {
        // This comes first because it stamps at the old rectangle, which is overwritten below. It
        // also marks the selection empty, so the flag has to be cleared again for the new one.
        PSel_End(self);
        self->anchor = self->corner = point;
        self->selectingMode = 1;
        self->shown = 1;
        if (parent != nullptr) self->bounds = parent->component.view.rectangle;
        self->rectangle = Span(self->anchor, self->corner);
        self->empty = 0;
        RunMarchingAnts(true);
        return 0;
    }
    // Alt leaves a copy behind, but only once the selection really moves; the press by itself just
    // notes the wish.
    if ((modifiers & kPaintAlt) != 0) self->leaveCopy = 1;
    NoteUndo(self);
    self->selectingMode = 0;
    self->moving = 1;
    // The distance from the selection's corner to the pointer stays the same for the whole drag,
    // so the selection does not jump under the mouse.
    self->grabOffset = PortPoint{int16_t(point.v - self->rectangle.top), int16_t(point.h - self->rectangle.left)};
    return 0;
}

// The point kept inside the bounds, which are the card's.
PortPoint HoldInBounds(PaintSelection* self, PortPoint point) {
    const PortRect& b = self->bounds;
    PortPoint card{int16_t(point.v + b.top), int16_t(point.h + b.left)};
    card.v = std::clamp(card.v, b.top, b.bottom);
    card.h = std::clamp(card.h, b.left, b.right);
    return PortPoint{int16_t(card.v - b.top), int16_t(card.h - b.left)};
}

intptr_t PSel_MouseStillDown(PaintSelection* self, PortPoint point, uint32_t) {
    if (self->selectingMode == 1 || self->selectingMode == 2) {
        // A pointer at rest causes no redraw, except on the forced first step of a stretch.
        if (SamePoint(point, self->corner) && self->forcedStep == 0) return 0;
        self->forcedStep = 0;
        // The area is redrawn for both the old and the new rectangle, since Redraw uses whatever
        // rectangle is set when it is called; the change has to sit between the two.
        Defer(self, true);
        Redraw(self, nullptr);
        self->corner = HoldInBounds(self, point);
        self->rectangle = Span(self->anchor, self->corner);
        Redraw(self, nullptr);
        Defer(self, false);
        return 0;
    }
    if (self->moving == 0) return 0;
    // The ants are hidden while the selection is carried about; PSel_MouseUp shows them again.
    self->shown = 0;
    // Grabbing a selection at v 10, h 5 by the point v 12, h 8 gives an offset of 2, 3; with the
    // pointer at v 20, h 18 the corner goes to v 18, h 15. There is no limit here, so a selection
    // may be dragged out of the part.
    const PortPoint corner{int16_t(point.v - self->grabOffset.v), int16_t(point.h - self->grabOffset.h)};
    if (corner.v == self->rectangle.top && corner.h == self->rectangle.left) return 0;
    BitmapObjectView* parent = ParentOf(self);
    // The copy is stamped at the starting place, before the rectangle moves. Clearing the flag at
    // once keeps the rest of the drag from leaving a trail of copies.
    if (self->leaveCopy != 0 && self->buffer != nullptr && parent != nullptr) {
        Send<PixelContentsMethod>(parent, kSelSetPixelContents, &self->rectangle, self->buffer);
        self->leaveCopy = 0;
    }
    Defer(self, true);
    Redraw(self, nullptr);
    // OffsetPortRect takes the horizontal distance first, while PortPoint holds the vertical one
    // first.
    OffsetPortRect(&self->rectangle, int16_t(corner.h - self->rectangle.left), int16_t(corner.v - self->rectangle.top));
    Redraw(self, nullptr);
    Defer(self, false);
    return 0;
}

intptr_t PSel_MouseUp(PaintSelection* self, PortPoint point, uint32_t press) {
    // The release point counts as a last step of the drag, in case the mouse moved since the
    // previous one.
    PSel_MouseStillDown(self, point, press);
    // A rectangle with no width or no height, such as a plain click outside the selection leaves,
    // ends as no selection at all, and its buffer goes too.
    if (Width(self->rectangle) == 0 || Height(self->rectangle) == 0) {
        self->empty = 1;
        self->shown = 0;
        PSel_DisposeBuffer(self);
    } else {
        self->shown = 1;
        // Only a new rectangle is lifted here. After a move or a stretch the buffer already holds
        // the floating pixels, and lifting again would replace them with what lies beneath.
        if (self->selectingMode == 1) Lift(self);
        // From now on the floating pixels are drawn and stamped at this size.
        if (self->buffer != nullptr) self->buffer->rect = self->rectangle;
    }
    self->selectingMode = 0;
    self->moving = 0;
    Redraw(self, nullptr);
    return 0;
}

intptr_t PSel_MouseAdjust(PaintSelection* self, PortPoint point, uint32_t) {
    if (self->moving != 0 || (self->selectingMode == 0 && PSel_HitTest(self, point, 0) != 0)) {
        const int scale = PaintWindowScale();
        // On a selection of only a few screen pixels the move cursor would cover everything, so
        // the arrow is used. At scale 1 a selection of 2 by 2 is tiny, as 1 * 3 is within both
        // limits; one 3 wide is not, since 1 * 4 exceeds 3.
        const bool tiny = scale * (Width(self->rectangle) + 1) <= 3 && scale * (Height(self->rectangle) + 1) < 4;
        SetCursorByNumber(tiny ? kArrowCursorNumber : kMoveCursor);
    } else {
        SetCursorByNumber(self->lasso != 0 ? kLassoCursor : kSelectCursor);
    }
    return 1;
}

// ---- Keys -----------------------------------------------------------------------------------

intptr_t PSel_KeyPressed(PaintSelection*, uint8_t, uint16_t, uint8_t) {
    win::MessageBeep(1);
    return 1;
}

intptr_t PSel_Clear(PaintSelection* self);

// A nudge within the part: each side only while the selection has not
// left the part on that side.
intptr_t PSel_SpecialKey(PaintSelection* self, uint8_t key, uint16_t modifiers, uint8_t keyCode) {
    if (key == kKeyBackspace || key == kKeyDelete) {
        PSel_Clear(self);
        return 1;
    }
    if (key < kKeyLeft || key > kKeyDown)
        return SendSuper<KeyMethod>(PaintSelectionClass, self, kSelSpecialKey, key, modifiers, keyCode);
    // With nothing selected, or in the middle of a rectangle drag, the arrow keys are used up
    // without effect.
    if (self->empty != 0 || self->selectingMode != 0) return 1;
    BitmapObjectView* parent = ParentOf(self);
    const PortRect part = parent != nullptr ? parent->component.view.rectangle : PortRect{0, 0, 0, 0};
    const int16_t width = Width(part), height = Height(part);
    // Shift makes the step 8 instead of 1. The limit is tested before moving, so in a part 100
    // wide a selection with its left side at 96 still goes to 104 with Shift and the right arrow;
    // the next press is refused because 104 is past 100.
    const int16_t step = (modifiers & kPaintShift) != 0 ? 8 : 1;
    const PortRect& r = self->rectangle;
    int16_t dh = 0, dv = 0;
    switch (key) {
    case kKeyLeft: if (r.right >= 0) dh = int16_t(-step); break;
    case kKeyRight: if (r.left <= width) dh = step; break;
    case kKeyUp: if (r.bottom >= 0) dv = int16_t(-step); break;
    default: if (r.top <= height) dv = step; break;
    }
    if (dh == 0 && dv == 0) return 1;
    Defer(self, true);
    Redraw(self, nullptr);
    OffsetPortRect(&self->rectangle, dh, dv);
    Redraw(self, nullptr);
    Defer(self, false);
    return 1;
}

// Does nothing for a closed selection or when the state stays the same. On becoming active the
// selection takes its lasso mode from the tool in use, replacing the mode it had.
intptr_t PSel_SetActive(PaintSelection* self, uint8_t active) {
    const uint8_t on = active != 0 ? 1 : 0;
    if (self->open == 0 || on == self->view.active) return 0;
    if (on != 0) self->lasso = PaintToolSetting() == kToolLasso ? 1 : 0;
    return SendSuper<HandlerFlagMethod>(PaintSelectionClass, self, kSelSetActive, on);
}

// ---- Editing --------------------------------------------------------------------------------

intptr_t PSel_Clear(PaintSelection* self) {
    if (self->empty != 0 || ParentOf(self) == nullptr) return 0;
    NoteUndo(self);
    PSel_DisposeBuffer(self);
    self->empty = 1;
    self->shown = 0;
    Redraw(self, nullptr);
    return 0;
}

// Puts the picture on the clipboard with its place in the part and its mask, and leaves the
// selection floating. PSel_Paste uses that place to put it back where it was.
intptr_t PSel_Copy(PaintSelection* self) {
    if (self->empty != 0) return 0;
    self->shown = 0;
    ClipboardBeginPut();
    if (self->buffer != nullptr && self->buffer->picture != nullptr)
        ClipboardPutPaintPicture(self->buffer->picture, self->rectangle, self->buffer->mask);
    self->shown = 1;
    return 0;
}

// The copy must come first, since clearing throws away the buffer it reads from.
intptr_t PSel_Cut(PaintSelection* self) {
    PSel_Copy(self);
    return PSel_Clear(self);
}

// Brings in the clipboard's picture as a floating selection; the part's own pixels do not change
// until PSel_End stamps it. The former selection is put down before the undo state is remembered,
// so undoing the paste keeps it. The answer is 1 only when something was pasted.
intptr_t PSel_Paste(PaintSelection* self) {
    BitmapObjectView* parent = ParentOf(self);
    if (!ClipboardHasFormat(kClipPicture) || parent == nullptr) return 0;
    PSel_End(self);
    RememberUndo(parent, kSelUndoSelection);
    if (self->buffer == nullptr) self->buffer = new SelectionBuffer{0, nullptr, nullptr, PortRect{0, 0, 0, 0}};
    SelectionBuffer* b = self->buffer;
    if (b->picture == nullptr) b->picture = NewPixelImage();
    Release(b->mask);
    b->mask = nullptr;
    if (b->picture == nullptr) return 0;
    const PortRect none{0, 0, 0, 0};
    SetRectangle(&b->picture->buffer, &none, GetDrawingColorMode());
    PortRect r{};
    // On failure the half-made buffer is dropped and the selection stays empty, as PSel_End left
    // it.
    if (!ClipboardGetPicture(b->picture, &r)) {
        self->empty = 1;
        PSel_DisposeBuffer(self);
        return 0;
    }
    b->mask = NewPixelImage();
    if (b->mask != nullptr && !ClipboardGetPaintPicture(b->mask, r)) {
        // Without a mask the whole picture is opaque.
        SetRectangle(&b->mask->buffer, &r, 0);
        if (SetPort(&b->mask->buffer)) {
            SetPortNormalColors();
            DrawRectPaint(r);
            ResetPort();
        }
    }
    // The part's rectangle is moved to 0, 0 to compare it with r, which is in the part's own
    // coordinates. A picture that does not fit wholly inside goes to the top-left corner: in a
    // part of 100 by 100, one with left 90 and right 130 is moved to left 0, right 40.
    PortRect part = parent->component.view.rectangle;
    OffsetPortRect(&part, int16_t(-part.left), int16_t(-part.top));
    PortRect inside;
    if (!SectPortRect(r, part, &inside) || !EqualPortRects(inside, r)) OffsetPortRect(&r, int16_t(-r.left), int16_t(-r.top));
    b->rect = r;
    self->rectangle = r;
    self->empty = 0;
    self->shown = 1;
    Redraw(self, nullptr);
    return 1;
}

intptr_t PSel_Duplicate(PaintSelection* self) {
    auto* copy = reinterpret_cast<PaintSelection*>(SendClass<ClassOperationMethod>(ClassOf(self), kSelNew));
    if (copy == nullptr) return 0;
    // The whole object is copied field by field, so whatever belongs to one object alone must be
    // repaired afterwards. The new object's header is saved here and put back; the handler link,
    // model and active state are cleared, because the copy is not yet installed anywhere.
    const ObjectHeader header = copy->view.handler.header;
    *copy = *self;
    copy->view.handler.header = header;
    copy->view.handler.nextHandler = nullptr;
    copy->view.model = nullptr;
    copy->view.active = 0;
    copy->moving = 0;
    // The buffer and the lasso mask need real copies. With shared pointers both selections would
    // release the same images.
    copy->buffer = nullptr;
    copy->lassoMask = DuplicateImage(self->lassoMask);
    if (self->buffer != nullptr) {
        copy->buffer = new SelectionBuffer{self->buffer->reserved, DuplicateImage(self->buffer->picture),
                                           DuplicateImage(self->buffer->mask), self->buffer->rect};
    }
    return reinterpret_cast<intptr_t>(copy);
}

intptr_t PSel_Undo(PaintSelection*, int16_t, Handle) { return 0; }

intptr_t PSel_DoEffect(PaintSelection* self, int16_t effect) {
    SetCursorByNumber(kWaitCursorNumber);
    NoteUndo(self);
    Defer(self, true);
    bool turned = false;
    if (self->buffer != nullptr) {
        if (effect == kEffectRotate180) Defer(self, true);
        turned = ApplyPaintEffect(self->buffer, effect);
        if (effect == kEffectRotate180) Defer(self, false);
    }
    // A true answer means that the buffer's rect was changed by the effect. The selection takes
    // that rect over, and the old area is redrawn too, because the new one may not cover it.
    if (turned) {
        const PortRect old = self->rectangle;
        self->rectangle = self->buffer->rect;
        Redraw(self, &old);
    }
    Defer(self, false);
    self->shown = 1;
    Redraw(self, nullptr);
    return 0;
}

// Floating pixels are lost here, not stamped; CloseViewSelection therefore ends the selection
// before letting go of it.
intptr_t PSel_Free(PaintSelection* self) {
    PSel_DisposeBuffer(self);
    return SendSuper<OperationMethod>(PaintSelectionClass, self, kSelFree);
}

// Starts closed and empty. The two pointers must be null before any other method runs, since
// PSel_DisposeBuffer and Lift go by them.
intptr_t PSel_Init(PaintSelection* self) {
    SendSuper<OperationMethod>(PaintSelectionClass, self, kSelInit);
    self->open = self->moving = self->selectingMode = self->shown = self->lasso = 0;
    self->leaveCopy = self->forcedStep = 0;
    self->empty = 1;
    self->rectangle = self->bounds = PortRect{0, 0, 0, 0};
    self->anchor = self->corner = self->grabOffset = PortPoint{0, 0};
    self->buffer = nullptr;
    self->lassoMask = nullptr;
    return 0;
}

// ---- Menu commands ------------------------------------------------------------------------

intptr_t Command(PaintSelection* self, uint16_t mode, intptr_t (*perform)(PaintSelection*)) {
    if (self->empty != 0) return 0;
    if (mode == kCommandPerform) perform(self);
    return 1;
}

intptr_t PSel_CmdClear(PaintSelection* self, uint16_t mode, uint32_t, void*) { return Command(self, mode, &PSel_Clear); }
intptr_t PSel_CmdCopy(PaintSelection* self, uint16_t mode, uint32_t, void*) { return Command(self, mode, &PSel_Copy); }
intptr_t PSel_CmdCut(PaintSelection* self, uint16_t mode, uint32_t, void*) { return Command(self, mode, &PSel_Cut); }

intptr_t PSel_CmdDoEffect(PaintSelection* self, uint16_t mode, uint32_t effect, void*) {
    // Effects work on rectangles only, so a lasso answers 0. The number is unsigned and is checked
    // against the count before it is narrowed to 16 bits.
    if (self->empty != 0 || self->lasso != 0 || effect >= uint32_t(kPaintEffectCount)) return 0;
    if (mode == kCommandPerform) PSel_DoEffect(self, int16_t(effect));
    return 1;
}

// Pasting is the view's business, so the mode and arguments are passed on unchanged and the view's
// answer is returned. An empty selection answers 0 itself.
intptr_t PSel_CmdPaste(PaintSelection* self, uint16_t mode, uint32_t argument, void* state) {
    BitmapObjectView* parent = ParentOf(self);
    if (self->empty != 0 || parent == nullptr) return 0;
    return Send<CommandMethod>(parent, kSelCmdPaste, mode, argument, state);
}

const MethodBinding kNewOperations[] = {
    Bind<&PSel_Clear>(kSelSelectionClear),
    Bind<&PSel_CloseSelection>(kSelCloseSelection),
    Bind<&PSel_Copy>(kSelSelectionCopy),
    Bind<&PSel_Cut>(kSelSelectionCut),
    Bind<&PSel_DisposeBuffer>(kSelDisposeBuffer),
    Bind<&PSel_DoEffect>(kSelDoEffect),
    Bind<&PSel_DrawWithAnts>(kSelDrawWithAnts),
    Bind<&PSel_DrawSelectionRect>(kSelDrawSelectionRect),
    Bind<&PSel_Duplicate>(kSelSelectionDuplicate),
    Bind<&PSel_End>(kSelSelectionEnd),
    Bind<&PSel_OpenSelection>(kSelOpenSelection),
    Bind<&PSel_Paste>(kSelSelectionPaste),
    Bind<&PSel_SetLassoMode>(kSelSetLassoMode),
    Bind<&PSel_SetSelectingMode>(kSelSetSelectingMode),
    Bind<&PSel_SetLassoMask>(kSelSetLassoMask),
    Bind<&PSel_SetSelectionRect>(kSelSetSelectionRect),
    Bind<&PSel_Undo>(kSelSelectionUndo),
    Bind<&PSel_CmdClear>(kSelSelectionCmdClear),
    Bind<&PSel_CmdCopy>(kSelSelectionCmdCopy),
    Bind<&PSel_CmdCut>(kSelSelectionCmdCut),
    Bind<&PSel_CmdDoEffect>(kSelCmdDoEffect),
    Bind<&PSel_CmdPaste>(kSelCmdPaste),
};
// The table and this number have to change together, as with the overrides below.
static_assert(std::size(kNewOperations) == 22);

const MethodBinding kOverrides[] = {
    Bind<&PSel_DeferRedraw>(kSelDeferRedraw),
    Bind<&PSel_Free>(kSelFree),
    Bind<&PSel_HitTest>(kSelHitTest),
    Bind<&PSel_Idle>(kSelIdle),
    Bind<&PSel_Init>(kSelInit),
    Bind<&PSel_KeyPressed>(kSelKeyPressed),
    Bind<&PSel_MouseAdjust>(kSelMouseAdjust),
    Bind<&PSel_MouseDown>(kSelMouseDown),
    Bind<&PSel_MouseStillDown>(kSelMouseStillDown),
    Bind<&PSel_MouseUp>(kSelMouseUp),
    Bind<&PSel_SetActive>(kSelSetActive),
    Bind<&PSel_SpecialKey>(kSelSpecialKey),
};
static_assert(std::size(kOverrides) == 12);

}  // namespace

// ---- The view's side ------------------------------------------------------------------------

PaintSelection* ViewSelection(BitmapObjectView* view) {
    ObjectHandle model = view != nullptr ? BitmapViewModel(view) : nullptr;
    return model != nullptr ? static_cast<PaintSelection*>(static_cast<BitmapObject*>(model)->paintSelection)
                            : nullptr;
}

// The parent is set even for an inactive view, because lifting and stamping go through it. Only an
// active view also puts the selection into the handler chain and activates it, which takes effect
// only if the selection was opened before.
void InstallSelection(BitmapObjectView* view, ObjectHandle selection) {
    if (view == nullptr || selection == nullptr) return;
    Send<SetParentViewMethod>(selection, kSelSetParentView, view);
    if (view->component.view.active == 0) return;
    Send<HandlerLinkMethod>(view, kSelInsertHandler, selection);
    Send<HandlerFlagMethod>(selection, kSelSetActive, uint8_t(1));
    PaintState().selectionJustInstalled = true;
}

// Deactivates the selection first and then cuts its link to the next handler. The pixels are not
// touched, so a floating selection must have been ended already.
void RemoveSelection(ObjectHandle selection) {
    if (selection == nullptr) return;
    Send<HandlerFlagMethod>(selection, kSelSetActive, uint8_t(0));
    Send<HandlerLinkMethod>(selection, kSelSetNextHandler, static_cast<ObjectHandle>(nullptr));
}

PaintSelection* OpenViewSelection(BitmapObjectView* view, bool lasso) {
    ObjectHandle model = view != nullptr ? BitmapViewModel(view) : nullptr;
    if (model == nullptr) return nullptr;
    // This has to be asked before the part is told to open its selection, since afterwards one
    // would be found in either case.
    const bool existed = ViewSelection(view) != nullptr;
    Retained<> selection(
        reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(model, kSelOpenPaintSelection, uint8_t(lasso ? 1 : 0))));
    if (!selection) return nullptr;
    // A new selection is installed in full. One that was already there may have been opened
    // through another view of the part, so it is only given this view as its parent and not linked
    // in a second time.
    if (!existed) InstallSelection(view, selection.get());
    else Send<SetParentViewMethod>(selection.get(), kSelSetParentView, view);
    RunMarchingAnts(true);
    return static_cast<PaintSelection*>(selection.get());
}

// Stamps, unlinks and closes, in that order: stamping needs the parent view, and PSel_SetActive
// ignores a selection that is no longer open. The extra reference keeps the object alive while the
// part gives it up.
void CloseViewSelection(BitmapObjectView* view) {
    PaintSelection* selection = ViewSelection(view);
    if (selection == nullptr) return;
    Retained<> hold = Retained<>::Share(static_cast<ObjectHandle>(selection));
    PSel_End(selection);
    RemoveSelection(selection);
    Send<OperationMethod>(BitmapViewModel(view), kSelClosePaintSelection);
    if (view->paintTool != kToolNone) RunMarchingAnts(false);
}

// No class set-up function is given, so the starting state of an instance comes from PSel_Init
// alone.
const ClassRegistration kPaintSelectionRegistration = {
    &PaintSelectionClass, kCommandHandlerClassDataSize, sizeof(PaintSelection), kNewOperations, kOverrides,
    nullptr, nullptr,
};
