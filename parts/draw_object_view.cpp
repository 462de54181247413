// DrawObjectView (VDOB): the drawing of the seven shapes with their fills,
// lines, names and hilite; mouse tracking with autohilite; clicks let
// through with noevents; the fill-effect, text and line-size commands.
#include <algorithm>
#include <cstring>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/gradients.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "stackdb/contracts/persistent_object.h"
#include "parts/button_view.h"
#include "parts/draw_object.h"
#include "parts/draw_object_classes.h"
#include "parts/paint_settings.h"
#include "runtime/retained.h"
#include "script/modification_checks.h"
#include "shell/command_handler.h"
#include "text/text_edit_view.h"

// Draws the shape from properties read off the model part, and turns mouse presses and menu
// commands into messages back to it. The view adds no fields of its own: drawing, hit tests and
// commands ask the part afresh, so no copy here can go stale. VDOB_HitTest decides what counts as
// inside, and the mouse handlers reach it through Hits to steer the hilite and the mouse-up event.
// Commands either set a property on the part or borrow the button view's method. Choosing a line
// size also needs a dialog installed beforehand.
ClassRecord* DrawObjectViewClass = nullptr;

namespace {

// Shared by the round rectangle's fill, frame, clip and inversion, so that their corners coincide.
constexpr uint32_t kCorners = CornerSize(12, 12);
constexpr int16_t kDefaultTextSize = 12;
// Gradients only where the screen has more than 16 colours.
constexpr int kGradientMinimumBits = 5;

LineSizeAskProc g_lineSizeDialog = nullptr;

using DrawObjectView = ComponentView;

ObjectHandle ModelOf(DrawObjectView* self) { return self->view.model; }
intptr_t Get(ObjectHandle part, Selector selector) { return Send<DrawGetMethod>(part, selector); }

// Climbs two owners up from the part, which must not be null. The result is null when either link
// is missing.
ObjectHandle StackOf(ObjectHandle part) {
    ObjectHandle owner = static_cast<PersistentObject*>(part)->owner;
    return owner != nullptr ? static_cast<PersistentObject*>(owner)->owner : nullptr;
}

// The frame in the line pattern: a rectangle as four strips of the pen's
// size; the rounded shapes with the pen, which has no pattern of its own,
// so a clear pattern draws them in the back colour.
void Frame(int16_t shape, const PortRect& r, int16_t s, const Pattern& line) {
    if (s < 1) return;
    if (shape == kDrawRoundRect || shape == kDrawOval) {
        static const Pattern kClear{};
        if (std::memcmp(&line, &kClear, sizeof line) == 0) SetPortForeColor(GetPortBackColor());
        SetPortPenSize(s, s);
        if (shape == kDrawRoundRect)
            DrawRoundRectFrame(r, kCorners);
        else
            DrawOvalFrame(r);
        ResetPortPen();
        return;
    }
    // Clamped so that a thick pen in a low rectangle makes no top and bottom strips that overlap.
    // From 0 to 10 with s = 8, top is 8 and bottom is max(2, 8) = 8: the strips cover 0 to 8 and 8
    // to 10, and the sides get no height.
    const int16_t top = std::min<int16_t>(int16_t(r.top + s), r.bottom);
    const int16_t bottom = std::max<int16_t>(int16_t(r.bottom - s), top);
    DrawRectFill(PortRect{r.top, r.left, top, r.right}, line);
    DrawRectFill(PortRect{bottom, r.left, r.bottom, r.right}, line);
    DrawRectFill(PortRect{top, r.left, bottom, std::min<int16_t>(int16_t(r.left + s), r.right)}, line);
    DrawRectFill(PortRect{top, std::max<int16_t>(int16_t(r.right - s), r.left), bottom, r.right}, line);
}

void DrawName(ObjectHandle part, int16_t shape, const PortRect& r, ColorValue fore) {
    TextStyleSpec spec{};
    uint16_t mask = 0;
    Send<GetTextAttributesMethod>(part, kSelGetTextAttributes, &mask, &spec);
    // Size 0 counts as unset; 12 then serves both for the font and for the baseline below.
    if (spec.size == 0) spec.size = kDefaultTextSize;
    SetPortForeColor(ColorValue(spec.textColor));
    SetPortTextStyle(TextStyleRecord{spec.font, spec.style, spec.size});
    unsigned char name[256] = {};
    Send<GetTextMethod>(part, kSelGetDisplayName, name);
    const int32_t width = MeasureString(name);
    const int16_t w = int16_t(r.right - r.left);
    const int16_t h = int16_t(r.bottom - r.top);
    // Alignment 1 centres, -1 goes right and the rest go left, with a margin of 8 at the side. In
    // a box 100 wide, a name 40 wide starts at 30, 52 or 8.
    const int16_t dh = spec.alignment == 1    ? int16_t((w - width) / 2)
                       : spec.alignment == -1 ? int16_t(w - width - 8)
                                              : int16_t(8);
    // Centres one line by its line height; the baseline then lies spec.size lower. With h 100,
    // line height 16 and size 12, dv is 42 and the baseline is at r.top + 54.
    const int16_t dv = int16_t((h - spec.lineHeight) / 2);
    if (shape == kDrawRoundRect) PushClipShapeRect(r, kCorners);
    SetPortTextMode(kModeOr);
    MovePenTo(int16_t(r.left + dh), int16_t(r.top + dv + spec.size));
    DrawStringAtPen(name);
    if (shape == kDrawRoundRect) PopClip();
    SetPortForeColor(fore);
}

intptr_t VDOB_Draw(DrawObjectView* self) {
    ObjectHandle part = ModelOf(self);
    if (part == nullptr) return 0;
    const PortRect r = self->view.rectangle;
    // 1. What the model says.
    const int16_t shape = int16_t(Get(part, kSelGetStyle));
    const int16_t s = int16_t(Get(part, kSelGetLineSize));
    const ColorValue lineColor = ColorValue(Get(part, kSelGetLineColor));
    const ColorValue fore = ColorValue(Get(part, kSelGetForeColor));
    const ColorValue back = ColorValue(Get(part, kSelGetBackColor));
    const bool filled = Get(part, kSelGetFilled) != 0;
    const int16_t effect = filled ? int16_t(Get(part, kSelGetFillEffect)) : int16_t(0);
    ObjectHandle stack = StackOf(part);
    const Pattern fill = filled ? StackPattern(stack, int16_t(Get(part, kSelGetRectPattern))) : Pattern{};
    const Pattern line = StackPattern(stack, int16_t(Get(part, kSelGetLinePattern)));
    SetPortColors(back, fore);

    // 2. The shape.
    PortPoint from{}, to{};
    if (DrawLineEnds(shape, r, s, &from, &to)) {
        SetPortPenPattern(line);
        StampLine(from, to, kStampPenPattern, s);
        ResetPortPen();
    } else {
        if (filled) {
            // Only a rectangle gets a gradient. With effect 0 or fewer than 5 bits per pixel it
            // drops to the last branch and is filled with the plain pattern.
            if (shape == kDrawRectangle && effect != 0 && DrawingModeBitsPerPixel() >= kGradientMinimumBits) {
                // The selected effect is global, so the earlier number is put back for whatever
                // draws next.
                const int16_t previous = FillEffectNumber;
                SelectGradientFill(effect);
                FillWithEffect(r, nullptr, back, fore, nullptr, fill);
                SelectGradientFill(previous);
            } else if (shape == kDrawRoundRect) {
                DrawRoundRectFill(r, kCorners, fill);
            } else if (shape == kDrawOval) {
                DrawOvalFill(r, fill);
            } else {
                DrawRectFill(r, fill);
            }
        }
        SetPortForeColor(lineColor);
        Frame(shape, r, s, line);
        // Undoes the line colour, and also the back colour that Frame selects for a clear pattern,
        // before the steps that follow.
        SetPortForeColor(fore);
    }

    // 3. The name.
    if (Get(part, kSelGetShowName) != 0) DrawName(part, shape, r, fore);

    // 4. The hilite.
    if (Get(part, kSelGetHilite) != 0) {
        // Inverting after the name is drawn inverts the name along with the shape. Line shapes
        // take the last branch, which inverts their whole rectangle.
        if (shape == kDrawRoundRect)
            DrawRoundRectInvert(r, kCorners);
        else if (shape == kDrawOval)
            DrawOvalInvert(r);
        else
            DrawRectInvert(r);
    }
    // 5.
    SetPortNormalColors();
    return 0;
}

bool NoEvents(DrawObjectView* self) { return ModelOf(self) != nullptr && Get(ModelOf(self), kSelGetNoEvents) != 0; }

// With noevents on, a hit becomes a miss. Hits gets the same answer, as it sends this selector.
intptr_t VDOB_HitTest(DrawObjectView* self, PortPoint point, int16_t flags) {
    if (SendSuper<HitTestMethod>(DrawObjectViewClass, self, kSelHitTest, point, flags) == 0) return 0;
    return NoEvents(self) ? 0 : 1;
}

// A refusal by the superclass stands in every case. Noevents is consulted only when neither
// editing nor a tool is in force.
intptr_t VDOB_AcceptsClick(DrawObjectView* self, PortPoint point, uint32_t press, uint8_t editing, int16_t tool) {
    if (SendSuper<AcceptsClickMethod>(DrawObjectViewClass, self, kSelAcceptsClick, point, press, editing, tool) == 0)
        return 0;
    // Editing picks the part whatever it lets through.
    if (editing != 0 || tool != 0) return 1;
    return NoEvents(self) ? 0 : 1;
}

void Notify(ObjectHandle part, Selector event, int16_t clickCount) {
    Send<PartNotifyEventMethod>(part, kSelNotifyEvent, event, clickCount);
}
bool AutoHilite(ObjectHandle part) { return Get(part, kSelGetAutoHilite) != 0; }
void SetHilite(ObjectHandle part, bool on) { Send<DrawFlagSetMethod>(part, kSelSetHilite, uint8_t(on ? 1 : 0)); }
bool Hits(DrawObjectView* self, PortPoint point) {
    return Send<HitTestMethod>(self, kSelHitTest, point, int16_t(0)) != 0;
}

intptr_t VDOB_MouseDown(DrawObjectView* self, PortPoint, uint32_t press) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));   // a script may delete the part
    // The hilite goes on before the event is sent, so a script handling the mouse-down already
    // finds it set.
    if (AutoHilite(held.get())) SetHilite(held.get(), true);
    Notify(held.get(), kSelMouseDown, ClickCountOf(press));
    return 0;
}

// With autohilite the hilite follows the pointer, off outside and on again inside. Repeating the
// same value is cheap, since Store in the info record drops it before any kSelChanged. The event
// goes out wherever the pointer is.
intptr_t VDOB_MouseStillDown(DrawObjectView* self, PortPoint point, uint32_t) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));
    if (AutoHilite(held.get())) SetHilite(held.get(), Hits(self, point));
    Notify(held.get(), kSelMouseStillDown, 0);
    return 0;
}

// With autohilite the hilite is cleared wherever the button comes up, but the mouse-up event needs
// a release inside. Since Hits fails under noevents, a script that turns it on during the press
// also stops this event.
intptr_t VDOB_MouseUp(DrawObjectView* self, PortPoint point, uint32_t) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));
    if (AutoHilite(held.get())) SetHilite(held.get(), false);
    if (Hits(self, point)) Notify(held.get(), kSelMouseUp, 0);
    return 0;
}

intptr_t VDOB_Init(DrawObjectView* self) { return SendSuper<OperationMethod>(DrawObjectViewClass, self, kSelInit); }

// ---- Menu commands ----------------------------------------------------------

void Mark(void* state, int32_t mark) {
    if (state != nullptr) *static_cast<int32_t*>(state) = mark;
}
bool CanChange(ObjectHandle part) { return CanModifyInfo(part, false); }

intptr_t VDOB_CmdFillEffects(DrawObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    ObjectHandle part = ModelOf(self);
    if (part == nullptr || !CanChange(part)) return 0;
    const int16_t n = int16_t(argument);
    if (mode == kCommandQuery) {
        // The mark equals n only for the effect in use; n - 1 is simply a value that differs from
        // n. With effect 3 in use, argument 3 gets 3 and argument 5 gets 4.
        Mark(state, Get(part, kSelGetFillEffect) == n ? n : n - 1);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    Send<DrawWordSetMethod>(part, kSelSetFillEffect, n);
    return 1;
}

// The button view's text command run on this view: both views start with
// the component view, which is all the command reads.
intptr_t ButtonViewCommand(Selector command, DrawObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    // The lookup names ButtonViewClass because sending the command to self would find the VDOB_
    // method that called this one and recurse without end.
    return korvin_detail::Call<CommandMethod>::Through(LookupMethod(ButtonViewClass, command), self, mode, argument,
                                                       state);
}

// The text commands are the button view's, but style 8 is never offered.
intptr_t VDOB_CmdSetTextStyle(DrawObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    ObjectHandle part = ModelOf(self);
    if (part == nullptr || !CanChange(part)) return 0;
    if (mode == kCommandQuery && argument == 8) return 0;
    return ButtonViewCommand(kSelCmdSetTextStyle, self, mode, argument, state);
}

intptr_t VDOB_CmdSetTextJust(DrawObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    ObjectHandle part = ModelOf(self);
    if (part == nullptr || !CanChange(part)) return 0;
    return ButtonViewCommand(kSelCmdSetTextJust, self, mode, argument, state);
}

intptr_t VDOB_CmdSetTextColor(DrawObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    return ButtonViewCommand(kSelCmdSetTextColor, self, mode, argument, state);
}

intptr_t VDOB_CmdChooseLineSize(DrawObjectView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle part = ModelOf(self);
    if (part == nullptr) return 0;
    if (mode == kCommandQuery) return CanChange(part) ? 1 : 0;
    if (mode != kCommandPerform || g_lineSizeDialog == nullptr) return 0;
    const int16_t size = int16_t(Get(part, kSelGetLineSize));
    const int32_t chosen = g_lineSizeDialog(size);
    // A cancel (-1) or an unchanged size sends nothing, yet the command still answers 1. Both
    // tests use the full int32_t, before the value is narrowed for the setter.
    if (chosen != -1 && chosen != size) Send<DrawWordSetMethod>(part, kSelSetLineSize, int16_t(chosen));
    return 1;
}

const MethodBinding kNewOperations[] = {
    Bind<&VDOB_CmdFillEffects>(kSelCmdFillEffects),
    Bind<&VDOB_CmdSetTextStyle>(kSelCmdSetTextStyle),
    Bind<&VDOB_CmdSetTextJust>(kSelCmdSetTextJust),
    Bind<&VDOB_CmdSetTextColor>(kSelCmdSetTextColor),
    Bind<&VDOB_CmdChooseLineSize>(kSelCmdChooseLineSize),
};
static_assert(std::size(kNewOperations) == 5);

const MethodBinding kOverrides[] = {
    Bind<&VDOB_Init>(kSelInit),
    Bind<&VDOB_MouseDown>(kSelMouseDown),
    Bind<&VDOB_MouseStillDown>(kSelMouseStillDown),
    Bind<&VDOB_MouseUp>(kSelMouseUp),
    Bind<&VDOB_AcceptsClick>(kSelAcceptsClick),
    Bind<&VDOB_HitTest>(kSelHitTest),
    Bind<&VDOB_Draw>(kSelDraw),
};
static_assert(std::size(kOverrides) == 7);

}  // namespace

// Replaces the dialog installed before. After null, VDOB_CmdChooseLineSize answers 0 when asked to
// perform.
void SetLineSizeAskProc(LineSizeAskProc proc) { g_lineSizeDialog = proc; }

// Instances are plain ComponentView in size, matching the alias above; a field added to this view
// would need a struct and a size of its own.
const ClassRegistration kDrawObjectViewRegistration = {
    &DrawObjectViewClass, kComponentViewClassDataSize, sizeof(ComponentView), kNewOperations, kOverrides, nullptr,
    nullptr,
};
