// PaintObjectView (VPnt): the paint object's six styles, its hilite (an
// inversion, or the opaque pixels in the hilite colour) and its mouse
// messages; while the card is being edited the bitmap view paints.
#include "graphics/bit_copies.h"
#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "parts/bitmap_view.h"
#include "parts/paint_object.h"
#include "parts/paint_settings.h"
#include "runtime/retained.h"

// Draws a paint object in its style and hilite, decides which points belong to it, and turns mouse
// events into messages to the part. VPnt_Draw lays down background, pixels, frame and inversion in
// that order, giving the pixels to DrawColoured for a colour hilite and to the superclass
// otherwise. Style, hilite and enable state live in the part and are asked for on each call, so
// the view keeps no copy. The mouse methods set the hilite first, then work out the event point;
// in edit mode they hand over to the bitmap view instead.
ClassRecord* PaintObjectViewClass = nullptr;

namespace {

constexpr ColorValue kButtonFace = 0x010000F7;
constexpr ColorValue kButtonShadow = 0x010000F9;

ObjectHandle Model(BitmapObjectView* self) { return self->component.view.model; }
PortRect& R(BitmapObjectView* self) { return self->component.view.rectangle; }

// Without a model the answer is 0, which is kPaintTransparent, so a view with no part falls into
// the transparent branches of the callers.
int16_t StyleOf(BitmapObjectView* self) {
    return Model(self) != nullptr ? int16_t(Send<intptr_t()>(Model(self), kSelGetStyle)) : int16_t(0);
}
bool Enabled(BitmapObjectView* self) { return Model(self) != nullptr && Send<intptr_t()>(Model(self), kSelGetEnable) != 0; }
bool InEditMode(BitmapObjectView* self) {
    ObjectHandle parent = self->component.view.parent;
    return parent != nullptr && Send<intptr_t()>(parent, kSelGetInEditMode) != 0;
}

// The four numbers are distances inwards from each side. Nothing stops the sides from crossing: a
// rectangle 4 wide inset by 3 and 3 ends with its right side left of its left side, so the result
// has to go through SectPortRect before use as a clip.
PortRect Inset(PortRect r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    return PortRect{int16_t(r.top + top), int16_t(r.left + left), int16_t(r.bottom - bottom), int16_t(r.right - right)};
}

// The mask in the hilite colour, then the picture over it.
void DrawColoured(BitmapObjectView* self, const PortRect& clip, int16_t style, ColorValue color) {
    PixelBufferObject* picture = PartPicture(Model(self));
    PixelBufferObject* mask = PartMask(Model(self));
    PushClipRect(clip);
    SetPortNormalColors();
    const PortRect at = R(self);
    // Maps a rectangle of the image into the view's coordinates by adding the view's corner.
    // VPnt_Draw has already moved that corner by the style's shift, so the shift must not be added
    // again here.
    auto place = [&](const PortRect& r) {
        PortRect moved = r;
        OffsetPortRect(&moved, at.left, at.top);
        return moved;
    };
    if (mask != nullptr) {
        // These are the styles for which VPnt_IsOpaque answers 0: what lies under the part has to
        // survive around the mask, hence two passes, the first in the normal colours and the
        // second in the hilite colour. The remaining named styles had their rectangle erased by
        // VPnt_Draw, so one copy will do.
        if (style == kPaintTransparent || style == kPaintRaised || style == kPaintGray) {
            Copy(&mask->buffer, mask->buffer.rect, place(mask->buffer.rect), 3);
            SetPortForeColor(color);
            Copy(&mask->buffer, mask->buffer.rect, place(mask->buffer.rect), 1);
        } else {
            SetPortForeColor(color);
            Copy(&mask->buffer, mask->buffer.rect, place(mask->buffer.rect), 0);
        }
    }
    SetPortNormalColors();
    if (picture != nullptr) {
        const PortRect source = picture->buffer.rect;
        if (picture->buffer.mode != 0) {
            // Through a scratch image of the clip: the picture in transfer
            // mode 17, then onto the card in mode 5.
            PixelBufferObject* scratch = NewPixelImage();
            if (scratch != nullptr) {
                // The scratch image takes the clip as its own rectangle, in view coordinates. So
                // place(source) holds for it without change, and the copy back goes from clip to
                // the same clip.
                SetRectangle(&scratch->buffer, &clip, picture->buffer.mode);
                if (SetPort(&scratch->buffer)) {
                    SetPortNormalColors();
                    Copy(&picture->buffer, source, place(source), kModeMaskCopy);
                    ResetPort();
                    Copy(&scratch->buffer, clip, clip, 5);
                }
                Release(scratch);
            }
        } else {
            Copy(&picture->buffer, source, place(source), 1);
        }
    }
    PopClip();
}

intptr_t VPnt_Draw(BitmapObjectView* self) {
    ObjectHandle part = Model(self);
    if (part == nullptr) return 0;
    const int16_t style = StyleOf(self);
    // While a paint tool works in the active view the hilite is held back, so that the user paints
    // on the real colours; the grey edit frame further down is left out for the same reason.
    const bool painted = self->component.view.active != 0 && self->paintTool != 0;
    const bool hilite = PaintObjectHilite(part) && !painted;
    const uint32_t color = PaintObjectHiliteColor(part);
    // With the hilite on exactly one of these two is true, chosen by whether the colour is
    // kInverseHilite; with it off both are false.
    const bool inverting = hilite && color == kInverseHilite;
    const bool colouring = hilite && color != kInverseHilite;
    const PortRect r = R(self);
    PortRect clip = r;
    PortRect inner = r;
    PortPoint shift{0, 0};
    SetPortNormalColors();
    switch (style) {
    case kPaintTransparent:
        if (inverting) DrawRectInvert(r);
        break;
    case kPaintOpaque: DrawRectErase(clip); break;
    case kPaintRectangle:
        DrawRectErase(clip);
        inner = Inset(r, 1, 1, 1, 1);
        break;
    case kPaintRaised: inner = Inset(r, 1, 1, 1, 1); break;
    // A push button shows the inverse hilite by being pressed. For a part of 20 rows by 30 columns
    // at 0, 0 the picture is clipped to rows 3 to 17 and columns 3 to 27 when up; pressed, it gets
    // rows 2 to 19 and columns 1 to 29 and moves by 1, 1. The shifts in this switch must agree
    // with PaintObjectPixelOffset, which the mouse methods subtract.
    case kPaintGray:
        DrawPushButtonFrame(r, !inverting, kButtonFace, kButtonShadow);
        if (inverting) {
            inner = Inset(r, 2, 1, 1, 1);
            shift = PortPoint{1, 1};
        } else {
            inner = Inset(r, 3, 3, 3, 3);
        }
        break;
    case kPaintSunkGray:
        DrawRectErase(clip);
        DrawSunkenFrame(r);
        inner = Inset(r, 2, 2, 2, 2);
        shift = PortPoint{2, 2};
        break;
    default: break;
    }
    bool drawPixels = true;
    // Framed styles keep the pixels off their frame. When the part is too small to have an inside,
    // SectPortRect answers false and only the frame is drawn.
    if (style >= kPaintRectangle && style <= kPaintSunkGray) drawPixels = SectPortRect(clip, inner, &clip);
    if (drawPixels) {
        // Both ways of drawing take their place from the view's own rectangle, so it is moved for
        // the time of the drawing while the clip stays put. A sunken part at left 10, top 20 has
        // its picture start at 12, 22. The rectangle must be put back afterwards, or the view
        // would creep by the shift with each redraw.
        OffsetPortRect(&R(self), shift.h, shift.v);
        if (colouring) {
            DrawColoured(self, clip, style, color);
        } else {
            PushClipRect(clip);
            SendSuper<OperationMethod>(PaintObjectViewClass, self, kSelDraw);
            PopClip();
        }
        R(self) = r;
    }
    SetPortNormalColors();
    switch (style) {
    case kPaintRectangle: DrawRectFrame(r); break;
    case kPaintRaised: DrawBevelFrame(r, inverting); break;
    default: break;
    }
    // Inversion comes last so that it covers the finished picture. Opaque and rectangle styles
    // invert whole, frame included; the sunken style only inside its frame; raised and push button
    // styles are not inverted here, since their frame was already drawn in the hilited form.
    if (inverting) {
        // For the transparent style this second inversion gives the card back:
        // only the part's own pixels stay inverted.
        if (style == kPaintTransparent || style == kPaintOpaque || style == kPaintRectangle) DrawRectInvert(r);
        else if (style == kPaintSunkGray) DrawRectInvert(inner);
    }
    // These styles get a grey outline so that their extent can be seen while the card is edited.
    // The pen pattern belongs to the port, so black is set again for whatever draws next.
    if ((style == kPaintTransparent || style == kPaintOpaque || style == kPaintGray) && InEditMode(self) && !painted) {
        SetPortPenPattern(StandardPattern(GrayPattern));
        DrawRectFrame(r);
        SetPortPenPattern(StandardPattern(BlackPattern));
    }
    return 0;
}

// kPaintGray counts as not opaque here although VPnt_ContainsPoint lets it hide points; a change
// to one list does not carry over to the other.
intptr_t VPnt_IsOpaque(BitmapObjectView* self) {
    const int16_t style = StyleOf(self);
    return style == kPaintTransparent || style == kPaintRaised || style == kPaintGray ? 0 : 1;
}

intptr_t VPnt_WantsIdle(BitmapObjectView*) { return PaintToolSetting() == 0 ? 1 : 0; }

// The deferral spans both the superclass's work and the redraw of the view, and must be switched
// off again on the way out, which is why the answer is kept in a variable until then.
intptr_t VPnt_ChangedSelected(BitmapObjectView* self, uint8_t selected) {
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    const intptr_t answer = SendSuper<ChangedSelectedMethod>(PaintObjectViewClass, self, kSelChangedSelected, selected);
    Send<OperationMethod>(self, kSelSelfRedraw);
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    return answer;
}

// A disabled part takes a click only when forced. Styles other than transparent then accept it
// anywhere, while a transparent part leaves the decision to the bitmap view.
intptr_t VPnt_AcceptsClick(BitmapObjectView* self, PortPoint point, uint32_t press, uint8_t forced, int16_t tool) {
    if (!Enabled(self) && forced == 0) return 0;
    if (StyleOf(self) != kPaintTransparent) return 1;
    return SendSuper<AcceptsClickMethod>(PaintObjectViewClass, self, kSelAcceptsClick, point, press, forced, tool);
}

// Visibility and enable state are tested before the flags, so kHitEditing does not bring a hidden
// or disabled part back. For styles other than transparent that flag makes any point a hit, even
// one outside the rectangle.
intptr_t VPnt_HitTest(BitmapObjectView* self, PortPoint point, int16_t flags) {
    if (self->component.visible == 0 || !Enabled(self)) return 0;
    if (StyleOf(self) == kPaintTransparent)
        return SendSuper<HitTestMethod>(PaintObjectViewClass, self, kSelHitTest, point, flags);
    return (flags & kHitEditing) != 0 || PointInRect(point, R(self)) ? 1 : 0;
}

// What an opaque paint object hides of a redraw.
intptr_t VPnt_ContainsPoint(BitmapObjectView* self, PortPoint point) {
    const int16_t style = StyleOf(self);
    if (style == kPaintOpaque || style == kPaintRectangle || style == kPaintSunkGray || style == kPaintGray)
        return PointInRect(point, R(self)) ? 1 : 0;
    return 0;
}

// Turns a point of the view into one of the unshifted picture. In a sunken part, with offset 2, 2,
// the mouse at v 12, h 30 is over the pixel drawn from v 10, h 28.
PortPoint BackByOffset(BitmapObjectView* self, PortPoint point) {
    const PortPoint offset = PaintObjectPixelOffset(Model(self));
    return PortPoint{int16_t(point.v - offset.v), int16_t(point.h - offset.h)};
}

// The event point has to be set before the message goes out, because the message carries the value
// of the pixel found there.
void Notify(BitmapObjectView* self, Selector event, PortPoint point, int16_t clicks) {
    SetPaintObjectEventPoint(BackByOffset(self, point));
    Send<PartNotifyEventMethod>(Model(self), kSelNotifyEvent, event, clicks);
}

intptr_t VPnt_MouseDown(BitmapObjectView* self, PortPoint point, uint32_t press) {
    if (Model(self) == nullptr) return 0;
    if (InEditMode(self))
        return SendSuper<MouseMethod>(PaintObjectViewClass, self, kSelMouseDown, BackByOffset(self, point), press);
    // The messages sent from here can reach code that lets go of the part, so a reference is held
    // until the method returns.
    Retained<> hold = Retained<>::Share(Model(self));
    // The hilite is set before Notify: a hilited push button draws its picture moved by 1, 1, and
    // the event point must be taken back by the offset that now applies.
    if (PaintObjectAutoHilite(hold.get())) SetPaintObjectHilite(hold.get(), true);
    Notify(self, kSelMouseDown, point, ClickCountOf(press));
    return 0;
}

intptr_t VPnt_MouseStillDown(BitmapObjectView* self, PortPoint point, uint32_t press) {
    if (Model(self) == nullptr) return 0;
    if (InEditMode(self))
        return SendSuper<MouseMethod>(PaintObjectViewClass, self, kSelMouseStillDown, BackByOffset(self, point), press);
    Retained<> hold = Retained<>::Share(Model(self));
    // The hilite follows the pointer: it goes off when the mouse is dragged out of the part and
    // comes back on return. The hit test takes the point as it came, without the picture offset.
    if (PaintObjectAutoHilite(hold.get())) SetPaintObjectHilite(hold.get(), VPnt_HitTest(self, point, 0) != 0);
    Notify(self, kSelMouseStillDown, point, 0);
    return 0;
}

intptr_t VPnt_MouseUp(BitmapObjectView* self, PortPoint point, uint32_t press) {
    if (Model(self) == nullptr) return 0;
    if (InEditMode(self))
        return SendSuper<MouseMethod>(PaintObjectViewClass, self, kSelMouseUp, BackByOffset(self, point), press);
    Retained<> hold = Retained<>::Share(Model(self));
    if (PaintObjectAutoHilite(hold.get())) SetPaintObjectHilite(hold.get(), false);
    // The release is reported only inside the part, so dragging out before letting go cancels the
    // click. The hilite is off by then either way.
    if (VPnt_HitTest(self, point, 0) != 0) Notify(self, kSelMouseUp, point, 0);
    return 0;
}

// The model's rectangles arrive moved by the pixel offset (the bitmap
// view's Update applies it); the card view's pass on unchanged.
intptr_t VPnt_InvalidateViewRect(BitmapObjectView* self, const PortRect* rect, ObjectHandle view) {
    return SendSuper<InvalidateRectMethod>(PaintObjectViewClass, self, kSelInvalidateViewRect, rect, view);
}
intptr_t VPnt_InvalidateViewRects(BitmapObjectView* self, const PortRect* a, const PortRect* b, ObjectHandle view) {
    return SendSuper<InvalidateRectsMethod>(PaintObjectViewClass, self, kSelInvalidateViewRects, a, b, view);
}
intptr_t VPnt_ScrollViewRect(BitmapObjectView* self, const PortRect* rect, const PortPoint* delta, ObjectHandle view) {
    return SendSuper<ScrollRectMethod>(PaintObjectViewClass, self, kSelScrollViewRect, rect, delta, view);
}

intptr_t VPnt_InitClass(ClassRecord* cls) {
    static_cast<ComponentViewClassData*>(ClassVariables(cls))->flags[0] = 0;   // not a canvas view
    return 0;
}

const MethodBinding kOverrides[] = {
    Bind<&VPnt_ChangedSelected>(kSelChangedSelected),
    Bind<&VPnt_WantsIdle>(kSelWantsIdle),
    Bind<&VPnt_Draw>(kSelDraw),
    Bind<&VPnt_AcceptsClick>(kSelAcceptsClick),
    Bind<&VPnt_HitTest>(kSelHitTest),
    Bind<&VPnt_IsOpaque>(kSelIsOpaque),
    Bind<&VPnt_ContainsPoint>(kSelContainsPoint),
    Bind<&VPnt_MouseDown>(kSelMouseDown),
    Bind<&VPnt_MouseStillDown>(kSelMouseStillDown),
    Bind<&VPnt_MouseUp>(kSelMouseUp),
    Bind<&VPnt_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&VPnt_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&VPnt_ScrollViewRect>(kSelScrollViewRect),
    Bind<&VPnt_InitClass>(kSelInitClass),
};
// Adding or dropping a binding above needs this number changed too, otherwise the build stops
// here.
static_assert(std::size(kOverrides) == 14);

}  // namespace

// Instances have the size of a BitmapObjectView, as this class adds no fields. The class data must
// have room for ComponentViewClassData, because VPnt_InitClass writes a flag into it.
const ClassRegistration kPaintObjectViewRegistration = {
    &PaintObjectViewClass, kComponentViewClassDataSize, sizeof(BitmapObjectView), {}, kOverrides, &VPnt_InitClass,
    nullptr,
};
