// XDrawView (VXDr): the frame and fill the program draws round an external
// draw object, the call of its drawing procedure inside them (into the kept
// picture while savegraphics is on, else at every redraw), the hilite, and
// mouse tracking with autohilite and noevents. Also the drawing services a
// procedure draws with (platform/sys/extension_interface.h).
#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/pixel_buffers.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "parts/xdraw.h"
#include "parts/xdraw_classes.h"
#include "runtime/retained.h"
#include "shell/component_view.h"

// The registration near the end of the file carries this variable's address, and each SendSuper
// below passes the record so that the call goes on above this class.
ClassRecord* XDrawViewClass = nullptr;

namespace {

// The frame, the inner clip and the hilite of the round style share this value; changing it in one
// place alone would make the inverted area miss the frame.
constexpr uint32_t kCorners = CornerSize(12, 12);

using XDrawView = ComponentView;

ObjectHandle ModelOf(XDrawView* self) { return self->view.model; }
intptr_t Get(ObjectHandle part, Selector selector) { return Send<intptr_t()>(part, selector); }
// A zero answer becomes a null pointer, so callers test the result before they use the buffer.
PixelBufferObject* Pixels(ObjectHandle part, Selector selector) {
    return reinterpret_cast<PixelBufferObject*>(Get(part, selector));
}

// Same size, moved to (0, 0): top 10, left 20, bottom 60, right 120 gives 0, 0, 50, 100. The kept
// buffers are addressed this way, whatever the part's place on the card.
PortRect AtOrigin(const PortRect& r) { return PortRect{0, 0, int16_t(r.bottom - r.top), int16_t(r.right - r.left)}; }

// The kept picture onto the port at R: bit clear through the mask, then the
// picture or-ed in.
void CopyKept(ObjectHandle part, const PortRect& r) {
    const PortRect r0 = AtOrigin(r);
    // The mask has to go first: or-ing can only add bits, so whatever lay under the picture must
    // be cleared before it. Either buffer may be absent, and its step is then skipped.
    if (PixelBufferObject* mask = Pixels(part, kSelGetPixelsObject)) Copy(&mask->buffer, r0, r, 3);
    if (PixelBufferObject* picture = Pixels(part, kSelGetPictPixels)) Copy(&picture->buffer, r0, r, 1);
}

// The frame and fill of the style; pushes the clip of the inside, which
// the caller pops.
void DrawFrame(int16_t style, const PortRect& r, bool filled) {
    // Each case pushes exactly one clip, which the single PopClip in VXDr_Draw balances. A new
    // style must do the same. Unknown style values take the default case and draw as a rectangle.
    switch (style) {
    case kXDrawNoFrame:
        if (filled) DrawRectErase(r);
        PushClipRect(r);
        break;
    case kXDrawRoundRect: {
        if (filled) DrawRectErase(r);
        DrawRoundRectFrame(r, kCorners);
        const PortRect inside{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1)};
        PushClipShapeRect(inside, kCorners);
        break;
    }
    case kXDrawShadow: {
        // The shadow takes the last row and column of the rectangle. For 0, 0, 100, 100 the frame
        // is 0, 0, 99, 99, the shadow lines run along 99 starting 2 in from the corners, and the
        // inside is 1, 1, 98, 98.
        const PortRect inside{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 2), int16_t(r.right - 2)};
        const PortRect s{r.top, r.left, int16_t(r.bottom - 1), int16_t(r.right - 1)};
        MovePenTo(s.right, int16_t(s.top + 2));
        DrawLineTo(s.right, s.bottom);
        DrawLineTo(int16_t(s.left + 2), s.bottom);
        if (filled) DrawRectErase(inside);
        DrawRectFrame(s);
        PushClipRect(inside);
        break;
    }
    default: {   // a rectangle
        const PortRect inside{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1)};
        if (filled) DrawRectErase(inside);
        DrawRectFrame(r);
        PushClipRect(inside);
        break;
    }
    }
}

intptr_t VXDr_Draw(XDrawView* self) {
    ObjectHandle part = ModelOf(self);
    if (part == nullptr) return 0;
    Retained<> held = Retained<>::Share(part);   // a procedure may run a script
    auto* xdraw = static_cast<XDraw*>(part);
    const PortRect r = self->view.rectangle;
    const int16_t style = int16_t(Get(part, kSelGetStyle));
    const bool save = Get(part, kSelGetSaveGraphics) != 0;
    // A picture kept in the stack is known once its record is loaded.
    if (save) Get(part, kSelGetPictPixels);
    // Only a successful drawing into the kept picture sets pictureValid, so without savegraphics
    // this branch does not set it. If the picture is missing or SetPort fails, the same steps draw
    // straight onto the current port instead.
    if (xdraw->pictureValid == 0) {
        PortPoint origin{0, 0};
        bool onPicture = false;
        if (save) {
            // Sent before the picture is fetched, so that the pointer used below is the one the
            // part holds after its buffers were prepared.
            Send<OperationMethod>(part, kSelInitPixels);
            PixelBufferObject* picture = Pixels(part, kSelGetPictPixels);
            if (picture != nullptr && SetPort(&picture->buffer)) {
                onPicture = true;
                GetPortOrigin(&origin);
                // With this origin the frame and the procedure can use the view's own coordinates
                // in either port, and the rectangle's top left corner lands on the picture's first
                // pixel. The old origin is kept for the way back.
                SetPortOrigin(r.left, r.top);
            }
        }
        // Set after the port switch, so that the colours apply to the port actually drawn on.
        SetPortColors(ColorValue(Get(part, kSelGetBackColor)), ColorValue(Get(part, kSelGetForeColor)));
        DrawFrame(style, r, Get(part, kSelGetFilled) != 0);
        // The procedure gets the view as its handle and draws within the clip DrawFrame pushed.
        // With no procedure, just the frame and fill appear.
        if (auto procedure = reinterpret_cast<LumbraXDrawProcedure>(Get(part, kSelGetXDrawProc)))
            procedure(reinterpret_cast<intptr_t>(static_cast<ObjectHandle>(self)));
        // The clip must come off while the port it was pushed on is still current, so this
        // precedes ResetPort.
        PopClip();
        if (onPicture) {
            SetPortOrigin(origin.h, origin.v);
            ResetPort();
            CopyKept(part, r);
            // Sent only when a new picture was made; replaying the kept one does not mark the
            // part's data as modified.
            Send<PartFlagSetMethod>(part, kSelSetAddDataModified, uint8_t(1));
            xdraw->pictureValid = 1;
        }
    } else {
        CopyKept(part, r);
    }
    // The inversion comes last and on the outer port, so it never enters the kept picture.
    // Switching the hilite therefore needs no new call of the procedure.
    if (Get(part, kSelGetHilite) != 0) {
        if (style == kXDrawRoundRect)
            DrawRoundRectInvert(r, kCorners);
        else
            DrawRectInvert(r);
    }
    SetPortNormalColors();
    return 0;
}

// A view without a model reads every flag as off.
bool Flag(XDrawView* self, Selector selector) { return ModelOf(self) != nullptr && Get(ModelOf(self), selector) != 0; }

// A hit stands when asked for editing, and otherwise unless the part lets
// events through without hiliting.
intptr_t VXDr_HitTest(XDrawView* self, PortPoint point, int16_t flags) {
    if (SendSuper<HitTestMethod>(XDrawViewClass, self, kSelHitTest, point, flags) == 0) return 0;
    if (flags != 0) return 1;
    // The conditional covers the whole and-expression: only noevents on with autohilite off gives
    // 0; the other three combinations give 1.
    return Flag(self, kSelGetNoEvents) && !Flag(self, kSelGetAutoHilite) ? 0 : 1;
}

intptr_t VXDr_AcceptsClick(XDrawView* self, PortPoint point, uint32_t press, uint8_t editing, int16_t tool) {
    if (SendSuper<AcceptsClickMethod>(XDrawViewClass, self, kSelAcceptsClick, point, press, editing, tool) == 0)
        return 0;
    // Editing picks the part whatever it lets through.
    if (editing != 0 || tool != 0) return 1;
    // Outside editing autohilite alone decides here; noevents is consulted later, when the mouse
    // methods notify the part.
    return Flag(self, kSelGetAutoHilite) ? 1 : 0;
}

void Notify(ObjectHandle part, Selector event, int16_t clickCount) {
    Send<PartNotifyEventMethod>(part, kSelNotifyEvent, event, clickCount);
}
void SetHilite(ObjectHandle part, bool on) { Send<intptr_t(uint8_t)>(part, kSelSetHilite, uint8_t(on ? 1 : 0)); }
// The bottom and right edges are outside: a rectangle from 10 to 20 contains 10 and 19 but not 20.
bool Inside(XDrawView* self, PortPoint p) {
    const PortRect& r = self->view.rectangle;
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

intptr_t VXDr_MouseDown(XDrawView* self, PortPoint, uint32_t press) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));   // a script may delete the part
    // The hilite is set before the script is notified. From here on the part is reached through
    // held, since the view's model may change while messages run.
    if (Get(held.get(), kSelGetAutoHilite) != 0) SetHilite(held.get(), true);
    if (Get(held.get(), kSelGetNoEvents) == 0) Notify(held.get(), kSelMouseDown, ClickCountOf(press));
    return 0;
}

intptr_t VXDr_MouseStillDown(XDrawView* self, PortPoint point, uint32_t) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));
    // The hilite follows the pointer, going off when it leaves the rectangle and on again when it
    // returns. The notification below is sent in both cases.
    if (Get(held.get(), kSelGetAutoHilite) != 0) SetHilite(held.get(), Inside(self, point));
    if (Get(held.get(), kSelGetNoEvents) == 0) Notify(held.get(), kSelMouseStillDown, 0);
    return 0;
}

intptr_t VXDr_MouseUp(XDrawView* self, PortPoint point, uint32_t) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));
    // Cleared wherever the button is released, and before the script runs; the mouseUp
    // notification, in contrast, needs the release to be inside.
    if (Get(held.get(), kSelGetAutoHilite) != 0) SetHilite(held.get(), false);
    if (Inside(self, point) && Get(held.get(), kSelGetNoEvents) == 0) Notify(held.get(), kSelMouseUp, 0);
    return 0;
}

// The view adds no fields to ComponentView, so setting up and freeing are left entirely to the
// superclass.
intptr_t VXDr_Init(XDrawView* self) { return SendSuper<OperationMethod>(XDrawViewClass, self, kSelInit); }
intptr_t VXDr_Free(XDrawView* self) { return SendSuper<OperationMethod>(XDrawViewClass, self, kSelFree); }

const MethodBinding kOverrides[] = {
    Bind<&VXDr_Init>(kSelInit),
    Bind<&VXDr_Free>(kSelFree),
    Bind<&VXDr_Draw>(kSelDraw),
    Bind<&VXDr_MouseDown>(kSelMouseDown),
    Bind<&VXDr_MouseStillDown>(kSelMouseStillDown),
    Bind<&VXDr_MouseUp>(kSelMouseUp),
    Bind<&VXDr_AcceptsClick>(kSelAcceptsClick),
    Bind<&VXDr_HitTest>(kSelHitTest),
};
static_assert(std::size(kOverrides) == 8);

PortRect RectOf(const LumbraRect* rect) { return PortRect{rect->top, rect->left, rect->bottom, rect->right}; }
// A non-null pointer must give eight readable bytes, one for each row; null gives the default
// pattern.
Pattern PatternOf(const uint8_t* rows) {
    Pattern pattern{};
    if (rows != nullptr)
        for (int i = 0; i < 8; ++i) pattern.rows[i] = rows[i];
    return pattern;
}

}  // namespace

const ClassRegistration kXDrawViewRegistration = {
    &XDrawViewClass, kComponentViewClassDataSize, sizeof(ComponentView), {}, kOverrides, nullptr, nullptr,
};

// ---- The drawing services of drawing procedures -------------------------------

extern "C" {

// The services take no port argument and draw on the current one, so during VXDr_Draw their output
// goes to the kept picture or the view alike, within the pushed clip. A null rectangle draws
// nothing.
void LumbraDrawRectFill(const LumbraRect* rect, const uint8_t* pattern) {
    if (rect != nullptr) DrawRectFill(RectOf(rect), PatternOf(pattern));
}
void LumbraDrawRectFrame(const LumbraRect* rect) {
    if (rect != nullptr) DrawRectFrame(RectOf(rect));
}
void LumbraDrawOvalFill(const LumbraRect* rect, const uint8_t* pattern) {
    if (rect != nullptr) DrawOvalFill(RectOf(rect), PatternOf(pattern));
}
// Horizontal comes before vertical in both points, and the port's pen is moved by the call.
void LumbraDrawLine(int16_t fromH, int16_t fromV, int16_t toH, int16_t toV) {
    MovePenTo(fromH, fromV);
    DrawLineTo(toH, toV);
}
void LumbraSetForeColor(uint32_t color) { SetPortForeColor(ColorValue(color)); }
uint32_t LumbraGetForeColor(void) { return uint32_t(GetPortForeColor()); }

}  // extern "C"
