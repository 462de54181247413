// BitmapObjectView (VBtO): drawing through the mask, hit tests from the
// mask, the paint tools' mouse road, the paint undo and the paint menu's
// commands.
#include "parts/bitmap_view.h"

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/gradients.h"
#include "graphics/shapes.h"
#include "graphics/pixel_buffers.h"
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "parts/paint_object.h"
#include "parts/paint_selection.h"
#include "parts/paint_text.h"
#include "parts/picture_import.h"
#include "parts/paint_settings.h"
#include "parts/paint_shapes.h"
#include "parts/paint_tools.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/message_path.h"
#include "script/modification_checks.h"
#include "shell/card_view.h"
#include "shell/command_handler.h"
#include "services/clipboard_formats.h"
#include "shell/undo_manager.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

// Shows a paint part on a card and turns mouse, key and menu messages into changes of the part's
// picture and its one-bit mask. The pixels belong to the model; a press goes through the snap grid
// to the current paint tool, and changed areas travel back through the model's change message to
// VBtO_Update, which invalidates them on the card. Tool tracking, undo copies and the saved
// selection sit in one PaintState shared by the views, so undo is set up before a tool draws and
// cleared when a view or the class goes.
ClassRecord* BitmapObjectViewClass = nullptr;

namespace {

// Stays null until SetPaintSettingDialogs is called; the setting commands check for that before
// they read a dialog from it.
const PaintSettingDialogs* g_dialogs = nullptr;


// The view class's canvas-view flag: the first byte of ComponentView's class data.
uint8_t& CanvasFlag(ClassRecord* cls) {
    // Taken from the class record passed in, so a subclass with its own class data can hold a
    // different value from this class.
    return static_cast<ComponentViewClassData*>(ClassVariables(cls))->flags[0];
}

ObjectHandle Model(BitmapObjectView* self) { return self->component.view.model; }
const PortRect& R(BitmapObjectView* self) { return self->component.view.rectangle; }
ObjectHandle Parent(BitmapObjectView* self) { return self->component.view.parent; }

// A view without a parent counts as not being in edit mode, which makes ClosePaintEditing close
// both the selection and the text object.
bool InEditMode(BitmapObjectView* self) {
    return Parent(self) != nullptr && Send<intptr_t()>(Parent(self), kSelGetInEditMode) != 0;
}

// The class test comes before the message, so a parent that is not a card view is not asked about
// printing and the answer is false.
bool Printing(BitmapObjectView* self) {
    ObjectHandle parent = Parent(self);
    return parent != nullptr && CardViewClass != nullptr && _GTN_ISCLASS(parent, CardViewClass) &&
           Send<intptr_t()>(parent, kSelGetPrinting) != 0;
}

// PortPoint holds v before h. With the view at left 100, top 50, the card point v 60, h 130
// becomes v 10, h 30 in the part.
PortPoint ToPart(BitmapObjectView* self, PortPoint point) {
    return PortPoint{int16_t(point.v - R(self).top), int16_t(point.h - R(self).left)};
}

// Inverse of ToPart for rectangles. The argument is a copy, so the caller's rectangle keeps its
// part coordinates; note that OffsetPortRect takes the horizontal distance first.
PortRect ToCard(BitmapObjectView* self, PortRect r) {
    OffsetPortRect(&r, R(self).left, R(self).top);
    return r;
}

void MarkModified(BitmapObjectView* self) {
    if (Model(self) != nullptr) Send<intptr_t(uint8_t)>(Model(self), kSelSetAddDataModified, uint8_t(1));
}

// The mask pixel under a point of the card is opaque.
bool MaskTest(BitmapObjectView* self, PortPoint point) {
    PixelBufferObject* mask = PartMask(Model(self));
    if (mask == nullptr) return false;
    // The mask is addressed in part coordinates, so the card point is converted before the bounds
    // check and the pixel read.
    const PortPoint p = ToPart(self, point);
    const PortRect& r = mask->buffer.rect;
    // Right and bottom are exclusive: in a mask 40 pixels wide from 0, h 39 is tested and h 40
    // misses. The check must come before the pixel read, which would otherwise be given a point
    // outside the buffer.
    if (p.v < r.top || p.v >= r.bottom || p.h < r.left || p.h >= r.right) return false;
    return (GetPixelColorAt(&mask->buffer, p) & 0xFF) != 0;
}

bool OwnMouseCanvas(BitmapObjectView* self) { return IsCanvasView(self); }

// Without a model the layer is 0, which the hit tests treat as not clickable for an unselected
// canvas.
int32_t ModelLayer(BitmapObjectView* self) {
    return Model(self) != nullptr ? int32_t(Send<intptr_t()>(Model(self), kSelGetLayer)) : 0;
}

// The command state is an int32_t that the caller may leave out; query answers go through here so
// that a null state is harmless.
void Mark(void* state, int32_t mark) {
    if (state != nullptr) *static_cast<int32_t*>(state) = mark;
}

// ---- Drawing ----------------------------------------------------------------

intptr_t VBtO_Draw(BitmapObjectView* self) {
    PixelBufferObject* picture = PartPicture(Model(self));
    // Leaving here, before the clip is pushed, keeps PushClipRect and PopClip paired. It also
    // covers a missing picture before the model is read for its selection further down.
    if (picture == nullptr) return 0;
    PushClipRect(R(self));
    SetPortNormalColors();
    const PortRect source = picture->buffer.rect;
    const PortRect destination = ToCard(self, source);
    const bool opaque = Send<intptr_t()>(self, kSelIsOpaque) != 0;
    // Mode 0 is a one-bit picture. An opaque view, or a colour picture being printed, is copied
    // whole, so the pixels outside the mask cover the background as well.
    if (opaque || (Printing(self) && picture->buffer.mode != 0)) {
        Copy(&picture->buffer, source, destination, 0);
    } else {
        // Bit clear through the mask, then the picture or-ed in: only the
        // opaque pixels cover what lies below. Print method 1 prints a
        // one-bit picture or-ed in without its mask.
        const bool maskStep = !(Printing(self) && picture->buffer.mode == 0 && PaintPrintMethod() == 1);
        PixelBufferObject* mask = maskStep ? PartMask(Model(self)) : nullptr;
        // Copy mode 3 clears the destination where the source bit is set, and mode 1 ors. Over a
        // black pixel, mask 1 with picture 0 gives white, while mask 0 with picture 0 leaves it
        // black. Or-ing first would let the mask wipe out the picture just drawn.
        if (mask != nullptr)
            Copy(&mask->buffer, mask->buffer.rect, ToCard(self, mask->buffer.rect), 3);
        Copy(&picture->buffer, source, destination, 1);
    }
    // The selection and the text object are drawn after the picture and inside the same clip, so
    // they lie on top of it and end at the view's edge.
    if (ObjectHandle selection = static_cast<BitmapObject*>(Model(self))->paintSelection)
        Send<DrawWithAntsMethod>(selection, kSelDrawWithAnts, &R(self), self->component.view.active);
    DrawTextObject(self, self->component.view.active);
    PopClip();
    return 0;
}

intptr_t VBtO_False(BitmapObjectView*) { return 0; }

intptr_t VBtO_DrawSelectionFrame(BitmapObjectView* self) {
    // With a paint tool in use, or on a canvas view, the inherited frame is left out.
    if (self->paintTool != 0 || OwnMouseCanvas(self)) return 0;
    return SendSuper<OperationMethod>(BitmapObjectViewClass, self, kSelDrawSelectionFrame);
}

// ---- Hit tests ----------------------------------------------------------------

intptr_t VBtO_HitTest(BitmapObjectView* self, PortPoint point, int16_t flags) {
    const bool forced = (flags & kHitEditing) != 0;
    // While a tool is tracking, a selected view claims the point before the inherited test runs,
    // so the stroke can go on outside the view's rectangle.
    if (forced && self->selected != 0 && PaintState().tracking) return 1;
    const bool inherited = SendSuper<HitTestMethod>(BitmapObjectViewClass, self, kSelHitTest, point, flags) != 0;
    if (OwnMouseCanvas(self)) {
        // A selected canvas takes hits on its transparent pixels too, since painting has to be
        // possible there; the mask decides only when it is not selected.
        if (self->selected != 0) return inherited ? 1 : 0;
        // An unselected canvas on layer 0 lets the point through to whatever else wants it, even
        // where its mask is opaque.
        if (ModelLayer(self) == 0 || !inherited) return 0;
        return MaskTest(self, point) ? 1 : 0;
    }
    if (!inherited) return 0;
    if (forced) return 1;
    return MaskTest(self, point) ? 1 : 0;
}

// Follows the same cases as VBtO_HitTest but without the inherited test, so a selected canvas
// accepts the click with no look at the point. A change to the rules in one of the two needs the
// same change in the other.
intptr_t VBtO_AcceptsClick(BitmapObjectView* self, PortPoint point, uint32_t, uint8_t forced, int16_t) {
    if (forced != 0 && self->selected != 0 && PaintState().tracking) return 1;
    if (OwnMouseCanvas(self)) {
        if (self->selected != 0) return 1;
        if (ModelLayer(self) == 0) return 0;
        return MaskTest(self, point) ? 1 : 0;
    }
    if (forced != 0) return 1;
    return MaskTest(self, point) ? 1 : 0;
}

// ---- Mouse ------------------------------------------------------------------------

bool MayPaint(BitmapObjectView* self) { return Model(self) != nullptr && CanModifyData(Model(self), true); }

// The tools that draw from a script use a temporary snapshot.
bool SnapshotTool(int16_t tool) {
    switch (tool) {
    case kToolPencil: case kToolBrush: case kToolEraser: case kToolLine: case kToolSpray: case kToolBucket:
    case kToolRectangle: case kToolRoundRect: case kToolOval: case kToolRegularPolygon: return true;
    default: return false;
    }
}

intptr_t VBtO_MouseAdjust(BitmapObjectView* self, PortPoint point, uint32_t press) {
    if (!InEditMode(self)) return 0;
    // An inactive view has not necessarily taken over the shared tool setting yet, since
    // VBtO_SetActive does that, so the cursor follows the setting until then.
    const int16_t tool = self->component.view.active != 0 ? self->paintTool : PaintToolSetting();
    if (tool == kToolSelect || tool == kToolLasso) {
        PaintSelection* selection = ViewSelection(self);
        // An open selection decides the cursor itself and gets the point in part coordinates; this
        // comes before the rectangle test, so it is also asked about points outside the view.
        if (selection != nullptr && selection->open != 0)
            return Send<MouseMethod>(selection, kSelMouseAdjust, ToPart(self, point), press);
    }
    if (!PointInRect(point, R(self))) return 0;
    SetCursorByNumber(PaintToolCursor(tool, OwnMouseCanvas(self)));
    return 1;
}

intptr_t VBtO_MouseDown(BitmapObjectView* self, PortPoint point, uint32_t press) {
    if (!MayPaint(self)) return 0;
    // A tool may run messages that let go of this view. The extra reference keeps self valid for
    // the writes that follow the dispatch.
    Retained<> hold = Retained<>::Share(static_cast<ObjectHandle>(self));
    const uint16_t modifiers = uint16_t(press & 0xFFFF);
    PortPoint p = SnapToPaintGrid(ToPart(self, point));
    SharedPaintState& state = PaintState();
    // The snapshot has to be taken before the tool draws. Further clicks of an open polygon skip
    // it, so the undo still goes back to before the first vertex. Select and lasso are left out
    // because selections have their own undo, VBtO_UndoSelection.
    if (state.noPolygonOpen && self->paintTool != kToolSelect && self->paintTool != kToolLasso) {
        if (GetScriptRunningLevel() != 0 && SnapshotTool(self->paintTool)) {
            // A stroke drawn by a running script leaves nothing for the user to undo: the older
            // undo is dropped and the snapshot is flagged temporary, to be let go in VBtO_MouseUp.
            DiscardCurrentUndo();
            state.temporarySnapshot = true;
        } else {
            RememberUndo(self, kSelPaintUndoCheckpoint);
        }
    }
    self->lastPoint = p;
    // While the polygon tool collects vertices its stroke goes on.
    if (state.vertexList == nullptr) {
        self->startPoint = p;
        self->mouseDownModifiers = modifiers;
    }
    self->axisLock = 0;
    // Set before the dispatch so that the tool can tell a double click from a single one through
    // the shared state.
    state.clickCount = ClickCountOf(press);
    VBtO_MouseAdjust(self, point, press);
    if (DispatchPaintTool(self, &p, kPhasePress, modifiers)) MarkModified(self);
    // The tool gets p by address and may move it, so the point is stored again after the dispatch
    // for the next drag step to start from.
    self->lastPoint = p;
    return 0;
}

intptr_t VBtO_MouseStillDown(BitmapObjectView* self, PortPoint point, uint32_t press) {
    if (!MayPaint(self)) return 0;
    PortPoint p = SnapToPaintGrid(ToPart(self, point));
    // During the call lastPoint still holds the previous position, which gives the tool both ends
    // of the step; it moves on to p only afterwards.
    DispatchPaintTool(self, &p, kPhaseDrag, uint16_t(press & 0xFFFF));
    self->lastPoint = p;
    return 0;
}

intptr_t VBtO_MouseUp(BitmapObjectView* self, PortPoint point, uint32_t press) {
    // While tracking, letting go of the button does not end the stroke: the release is passed on
    // as a drag, and the release phase, the modified mark and the snapshot's release wait for a
    // later call.
    if (PaintState().tracking) return VBtO_MouseStillDown(self, point, press);
    if (!MayPaint(self)) return 0;
    PortPoint p = SnapToPaintGrid(ToPart(self, point));
    DispatchPaintTool(self, &p, kPhaseRelease, uint16_t(press & 0xFFFF));
    self->lastPoint = p;
    MarkModified(self);
    ReleaseTemporarySnapshot();
    return 0;
}

intptr_t VBtO_Idle(BitmapObjectView* self) {
    // Between clicks of a tracked polygon no button is held, so idle time supplies the mouse
    // moves. They carry a press value of 0, and so no modifier keys.
    if (PaintState().tracking) {
        PortPoint mouse{0, 0};
        Send<MouseLocMethod>(self, kSelGetMouseLoc, &mouse);
        VBtO_MouseStillDown(self, mouse, 0);
    }
    return SendSuper<OperationMethod>(BitmapObjectViewClass, self, kSelIdle);
}

constexpr uint8_t kEscapeKey = 27;

// Esc cancels a polygon being collected.
intptr_t VBtO_SpecialKey(BitmapObjectView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    // Outside tracking the key goes to the inherited handler, so Esc keeps its ordinary meaning.
    // Either the character or the key code may carry the value 27.
    if ((character == kEscapeKey || keyCode == kEscapeKey) && PaintState().tracking) {
        CancelOpenPolygon();
        Send<OperationMethod>(self, kSelSelfRedraw);
        return 1;
    }
    return SendSuper<KeyMethod>(BitmapObjectViewClass, self, kSelSpecialKey, character, modifiers, keyCode);
}

// ---- Activation, selection and tools ------------------------------------------------

void ClosePaintEditing(BitmapObjectView* self, int16_t tool) {
    ObjectHandle model = Model(self);
    if (model == nullptr) return;
    auto* part = static_cast<BitmapObject*>(model);
    if (part->paintSelection != nullptr && (!InEditMode(self) || (tool != kToolSelect && tool != kToolLasso)))
        CloseViewSelection(self);
    if (part->textObject != nullptr && (!InEditMode(self) || tool != kToolText)) CommitTextObject(self);
}

// Changes this view's tool, not the shared setting, and answers 1 only on a real change. Callers
// that mean both must also call SetPaintToolSetting.
intptr_t VBtO_SetPaintTool(BitmapObjectView* self, int16_t tool) {
    if (tool == self->paintTool) return 0;
    self->paintTool = tool;
    // The ants run for the no-tool, select and lasso cases and are stopped for the drawing tools.
    RunMarchingAnts(tool == kToolNone || tool == kToolSelect || tool == kToolLasso);
    Send<OperationMethod>(self, kSelSelfRedraw);
    return 1;
}

intptr_t VBtO_ChangedSelected(BitmapObjectView* self, uint8_t selected) {
    self->selected = selected != 0 ? 1 : 0;
    if (selected == 0) {
        // Cleared before the polygon is finished and before VBtO_SetPaintTool below, which then
        // sees a change and redraws if the shared setting is not 0.
        self->paintTool = 0;
        ClosePaintEditing(self, 0);
        if (PaintState().tracking) {
            // Deselecting must not leave a polygon open. It is finished first, so that the mouse
            // up that follows can take the release path instead of being turned into another drag.
            FinishOpenPolygon();
            PortPoint mouse{0, 0};
            Send<MouseLocMethod>(self, kSelGetMouseLoc, &mouse);
            VBtO_MouseUp(self, mouse, 0);
        }
    }
    VBtO_SetPaintTool(self, PaintToolSetting());
    return SendSuper<ChangedSelectedMethod>(BitmapObjectViewClass, self, kSelChangedSelected, selected);
}

intptr_t VBtO_SetActive(BitmapObjectView* self, uint8_t active) {
    const uint8_t on = active != 0 ? 1 : 0;
    // Repeating the current state does nothing, so the selection and text object are not linked
    // into the handler chain twice.
    if (on == self->component.view.active) return 0;
    auto* part = static_cast<BitmapObject*>(Model(self));
    if (on != 0) {
        // Switching on runs the inherited method first and then links the selection and the text
        // object; switching off goes the other way, unlinking them before the inherited method
        // runs.
        SendSuper<HandlerFlagMethod>(BitmapObjectViewClass, self, kSelSetActive, on);
        VBtO_SetPaintTool(self, PaintToolSetting());
        if (part != nullptr && part->paintSelection != nullptr) InstallSelection(self, part->paintSelection);
        if (part != nullptr && part->textObject != nullptr) {
            // The text object belongs to the part, which may be shown by another view, so it is
            // pointed at this view before it joins the handler chain and becomes active.
            Send<SetParentViewMethod>(part->textObject, kSelSetParentView, self);
            Send<HandlerLinkMethod>(self, kSelInsertHandler, part->textObject);
            Send<HandlerFlagMethod>(part->textObject, kSelSetActive, uint8_t(1));
        }
        return 0;
    }
    if (part != nullptr && part->paintSelection != nullptr) RemoveSelection(part->paintSelection);
    if (part != nullptr && part->textObject != nullptr) {
        Send<HandlerFlagMethod>(part->textObject, kSelSetActive, uint8_t(0));
        // Cuts the text object's link onward, so it does not keep a pointer into the handler chain
        // of a view that is no longer active.
        Send<HandlerLinkMethod>(part->textObject, kSelSetNextHandler, static_cast<ObjectHandle>(nullptr));
    }
    // With tool 0 neither exception in ClosePaintEditing applies, so an open selection is closed
    // and pending text is committed.
    ClosePaintEditing(self, 0);
    return SendSuper<HandlerFlagMethod>(BitmapObjectViewClass, self, kSelSetActive, on);
}

intptr_t VBtO_SetRectangle(BitmapObjectView* self, const PortRect* rect) {
    if (rect == nullptr || EqualPortRects(*rect, R(self))) return 0;
    // Redraws are held back while the view's rectangle and the model's pixels are briefly out of
    // step, then let through by the matching call with 0. The two calls must stay paired.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    SendSuper<SetViewRectMethod>(BitmapObjectViewClass, self, kSelSetRectangle, rect);
    if (Model(self) != nullptr) Send<BitmapRectMethod>(Model(self), kSelAdjustPixelsRect, rect);
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    return 0;
}

intptr_t VBtO_SetVisualInfo(BitmapObjectView* self, const VisualInfo* info) {
    const intptr_t answer = SendSuper<SetVisualInfoMethod>(BitmapObjectViewClass, self, kSelSetVisualInfo, info);
    // The palette flag travels in the info's reserved field. It is stored directly here, so the
    // parent is not told, unlike in VBtO_SetPaletteFlag.
    if (info != nullptr) self->paletteFlag = info->reserved;
    return answer;
}

intptr_t VBtO_SetPaletteFlag(BitmapObjectView* self, uint8_t flag) {
    if (flag == self->paletteFlag) return 0;
    self->paletteFlag = flag;
    // The parent hears of real changes only; a repeated value has already returned 0.
    if (Parent(self) != nullptr)
        Send<PaletteFlagChangedMethod>(Parent(self), kSelPaletteFlagChanged, flag, static_cast<ObjectHandle>(self));
    return 1;
}

// The offset of the pixels inside the view by style: a paint object's
// sunken style draws them 2 right and 2 down, its pressed push button 1.
PortPoint PixelOffset(BitmapObjectView* self) {
    if (IsCanvasView(self) || Model(self) == nullptr) return PortPoint{0, 0};
    return PaintObjectPixelOffset(Model(self));
}

// Receives change notices as a selector and a plain value whose meaning depends on that selector:
// a tool number, a flag, or a pointer to a rectangle. What is not handled here goes to the
// inherited method.
intptr_t VBtO_Update(BitmapObjectView* self, ObjectHandle sender, Selector selector, intptr_t value) {
    if (selector == kSelSetPaintTool) {
        const int16_t tool = int16_t(value);
        if (self->selected != 0)
            if (PaintSelection* selection = ViewSelection(self))
                Send<SelectionFlagMethod>(selection, kSelSetLassoMode, uint8_t(tool == kToolLasso ? 1 : 0));
        // The polygon is finished while its own tool is still set; after the switch,
        // ClosePaintEditing closes what the new tool does not use.
        FinishOpenPolygon();
        VBtO_SetPaintTool(self, tool);
        ClosePaintEditing(self, tool);
        return 0;
    }
    if (selector == kSelSetPaletteFlag) return VBtO_SetPaletteFlag(self, uint8_t(value));
    if (selector == kSelInvalidateViewRect && sender != nullptr && sender == Model(self)) {
        // A value of 0 stands for the whole view.
        if (value == 0) return Send<OperationMethod>(self, kSelSelfRedraw);
        // Otherwise the value points to a rectangle in part coordinates. With the view at left
        // 100, top 50 and a pixel offset of 2 and 2, left 10, top 5 becomes left 112, top 57.
        // Without the offset a strip at the right and bottom edge would stay stale.
        PortRect r = ToCard(self, *reinterpret_cast<const PortRect*>(value));
        const PortPoint offset = PixelOffset(self);
        OffsetPortRect(&r, offset.h, offset.v);
        return Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &r, static_cast<ObjectHandle>(nullptr));
    }
    if (selector == kSelDeferRedraw) return Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(value != 0));
    return SendSuper<UpdateMethod>(BitmapObjectViewClass, self, kSelUpdate, sender, selector, value);
}

intptr_t VBtO_InvalidateViewRect(BitmapObjectView* self, const PortRect* rect, ObjectHandle view) {
    return SendSuper<InvalidateRectMethod>(BitmapObjectViewClass, self, kSelInvalidateViewRect, rect, view);
}
intptr_t VBtO_InvalidateViewRects(BitmapObjectView* self, const PortRect* a, const PortRect* b, ObjectHandle view) {
    return SendSuper<InvalidateRectsMethod>(BitmapObjectViewClass, self, kSelInvalidateViewRects, a, b, view);
}
intptr_t VBtO_ScrollViewRect(BitmapObjectView* self, const PortRect* rect, const PortPoint* delta, ObjectHandle view) {
    return SendSuper<ScrollRectMethod>(BitmapObjectViewClass, self, kSelScrollViewRect, rect, delta, view);
}

// ---- Printing -----------------------------------------------------------------------

intptr_t VBtO_BeginPrint(BitmapObjectView* self) {
    // Releasing the records below can end this view's hold on its model, so the model gets its own
    // reference and is used through it from here on.
    Retained<> model = Retained<>::Share(Model(self));
    PixelBufferObject* picture = PartPicture(model.get());
    if (picture == nullptr) return 0;
    // A colour picture shown with fewer colours than it has is printed from
    // its stored record: saved, then read again in full. Unsaved pixels are
    // never thrown away: without a save the picture prints as shown. (The
    // card view may give the part a new view once its records go.)
    if (picture->buffer.mode != 0 && IsShownReduced(&picture->buffer) &&
        Send<SaveObjectMethod>(model.get(), kSelSaveObject, uint16_t(0)) != 0) {
        Retained<> hold = Retained<>::Share(static_cast<ObjectHandle>(self));
        Send<ReleaseRecordsMethod>(model.get(), kSelReleaseRecords, uint8_t(1));
        // The earlier picture pointer belonged to the released records and must not be used again;
        // asking the part fetches the current one, which may be missing.
        picture = PartPicture(model.get());
        if (picture == nullptr) return 0;
    }
    BeginPrint(&picture->buffer);
    if (PixelBufferObject* mask = PartMask(model.get())) BeginPrint(&mask->buffer);
    return 0;
}

// Takes back what VBtO_BeginPrint set up, picture and mask alike, using the buffers the part has
// now.
intptr_t VBtO_EndPrint(BitmapObjectView* self) {
    PixelBufferObject* picture = PartPicture(Model(self));
    if (picture == nullptr) return 0;
    EndPrint(&picture->buffer);
    if (PixelBufferObject* mask = PartMask(Model(self))) EndPrint(&mask->buffer);
    return 0;
}

// ---- Pixel contents ---------------------------------------------------------------

intptr_t VBtO_ClearPixelContents(BitmapObjectView* self, const PortRect* rect) {
    if (rect == nullptr) return 0;
    // ResetPort belongs inside the test: when the port could not be set there is nothing to put
    // back.
    if (SetPictPort(self) != nullptr) {
        SetPortNormalColors();
        DrawRectErase(*rect);
        ResetPort();
    }
    if (SetMaskPort(self) != nullptr) {
        SetPortNormalColors();
        DrawRectErase(*rect);
        ResetPort();
    }
    MarkModified(self);
    RedrawPartRect(self, rect);
    return 0;
}

intptr_t VBtO_ClearPixelRegion(BitmapObjectView* self, PixelBufferObject* region) {
    // The region serves as a stencil for a bit clear, so only a one-bit buffer is accepted.
    if (region == nullptr || region->buffer.mode != 0) return 0;
    const PortRect r = region->buffer.rect;
    if (SetPictPort(self) != nullptr) {
        SetPortNormalColors();
        // Where the region has a bit, the destination loses its own: picture bits 1101 under
        // region bits 0101 become 1000. The mask is treated the same way below, so the pixels also
        // turn transparent.
        Copy(&region->buffer, r, r, 3);
        ResetPort();
    }
    if (SetMaskPort(self) != nullptr) {
        SetPortNormalColors();
        Copy(&region->buffer, r, r, 3);
        ResetPort();
    }
    MarkModified(self);
    RedrawPartRect(self, &r);
    return 0;
}

// The buffer's two images are made when missing.
intptr_t VBtO_GetPixelContents(BitmapObjectView* self, const PortRect* rect, SelectionBuffer* buffer) {
    if (rect == nullptr || buffer == nullptr) return 0;
    buffer->rect = *rect;
    PixelBufferObject* picture = PartPicture(Model(self));
    PixelBufferObject* mask = PartMask(Model(self));
    if (buffer->picture == nullptr) buffer->picture = NewPixelImage();
    if (buffer->mask == nullptr) buffer->mask = NewPixelImage();
    if (buffer->picture == nullptr || buffer->mask == nullptr) return 0;
    // The copy takes the picture's own mode, so a colour picture is copied in colour; the mask is
    // one-bit.
    SetRectangle(&buffer->picture->buffer, rect, picture != nullptr ? picture->buffer.mode : 0);
    SetRectangle(&buffer->mask->buffer, rect, 0);
    if (SetPort(&buffer->picture->buffer)) {
        SetPortNormalColors();
        DrawRectErase(*rect);
        PortRect inside;
        // Only the overlap is copied. For a rectangle from h 0 to 50 over a picture 30 wide, the
        // columns 30 to 49 stay erased.
        if (picture != nullptr && SectPortRect(*rect, picture->buffer.rect, &inside)) Copy(&picture->buffer, inside, inside, 0);
        ResetPort();
    }
    if (SetPort(&buffer->mask->buffer)) {
        SetPortNormalColors();
        PortRect inside;
        // A part without a mask counts as fully opaque here, so the whole mask copy is painted.
        if (mask == nullptr) DrawRectPaint(*rect);
        else if (SectPortRect(*rect, mask->buffer.rect, &inside)) Copy(&mask->buffer, inside, inside, 0);
        ResetPort();
    }
    return 1;
}

// Lays a selection buffer onto the part, the counterpart of VBtO_GetPixelContents. Transparent
// pixels of the buffer leave the part's mask as it was.
intptr_t VBtO_SetPixelContents(BitmapObjectView* self, const PortRect* rect, SelectionBuffer* buffer) {
    if (rect == nullptr || buffer == nullptr || buffer->picture == nullptr || buffer->mask == nullptr) return 0;
    if (SetMaskPort(self) != nullptr) {
        SetPortNormalColors();
        // Or-ing adds to the part's opaque area and takes nothing away: mask bits 0011 with 0110
        // laid on top become 0111.
        Copy(&buffer->mask->buffer, buffer->mask->buffer.rect, *rect, 1);
        ResetPort();
    }
    if (SetPictPort(self) != nullptr) {
        SetPortNormalColors();
        // The picture is first cleared where the buffer is opaque, then the buffer's picture is
        // or-ed in. Without the clearing, old dark pixels would show through the white ones laid
        // over them.
        Copy(&buffer->mask->buffer, buffer->mask->buffer.rect, *rect, 3);
        Copy(&buffer->picture->buffer, buffer->picture->buffer.rect, *rect, 1);
        ResetPort();
    }
    MarkModified(self);
    RedrawPartRect(self, rect);
    return 0;
}

intptr_t VBtO_SetPictPort(BitmapObjectView* self) { return reinterpret_cast<intptr_t>(SetPictPort(self)); }
intptr_t VBtO_SetMaskPort(BitmapObjectView* self) { return reinterpret_cast<intptr_t>(SetMaskPort(self)); }

intptr_t VBtO_DropMaskPixels(BitmapObjectView* self) {
    BitmapData* record = BitmapRecordOf(Model(self));
    if (record == nullptr) return 0;
    // The pointer is fetched before the record is told to forget its mask, because afterwards the
    // record could no longer supply it for the release.
    PixelBufferObject* mask = RecordMask(record);
    Send<PixelsSetMethod>(record, kSelSetPixelsObject, static_cast<PixelBufferObject*>(nullptr));
    Release(mask);
    return 0;
}

// ---- Undo ---------------------------------------------------------------------------

PixelBufferObject* DuplicateImage(PixelBufferObject* image) {
    if (image == nullptr) return nullptr;
    return reinterpret_cast<PixelBufferObject*>(
        Send<DuplicateBufferMethod>(image, kSelPixelDuplicate, static_cast<PixelBufferObject*>(nullptr)));
}

// One handler for the steps of the pixel undo. The undo holds one copy of the picture and one of
// the mask in the shared state, so there is a single level, and undo and redo are the same
// exchange.
intptr_t VBtO_PaintUndoCheckpoint(BitmapObjectView* self, int16_t step, Handle) {
    // Pending text and an open polygon are put into the picture first, so that the copy or the
    // exchange works on finished pixels.
    CommitTextObject(self);
    FinishOpenPolygon();
    SharedPaintState& state = PaintState();
    BitmapData* record = BitmapRecordOf(Model(self));
    switch (step) {
    case kUndoBegin: {
        // Stays true until SetPictPort opens the picture for drawing, which tells whether the
        // snapshot still matches the picture.
        state.snapshotFresh = true;
        state.temporarySnapshot = false;
        ReleasePaintUndoCopies();
        if (record == nullptr) return 0;
        state.pictureUndo = DuplicateImage(RecordPicture(record));
        state.maskUndo = DuplicateImage(RecordMask(record));
        return 0;
    }
    case kUndoUndo:
    case kUndoRedo: {
        if (record == nullptr || state.pictureUndo == nullptr) return 0;
        // The record and the undo copies change places; each side keeps its reference.
        PixelBufferObject* picture = RecordPicture(record);
        PixelBufferObject* mask = RecordMask(record);
        // With the record holding A and the copy B, undo leaves B in the record and A in the copy;
        // redo runs the same lines and swaps them back. The record's pointers were read beforehand
        // because this call replaces them.
        Send<PixelsSetMethod>(record, kSelSetPictPixels, state.pictureUndo);
        state.pictureUndo = picture;
        // One side alone having a mask is enough for the exchange, so a mask made after the
        // snapshot leaves the record on undo and returns on redo.
        if (state.maskUndo != nullptr || mask != nullptr) {
            Send<PixelsSetMethod>(record, kSelSetPixelsObject, state.maskUndo);
            state.maskUndo = mask;
        }
        // The copies may lie unused for a long time, so they are held compressed; they are now the
        // images that were shown until this step.
        if (state.pictureUndo != nullptr) Compress(&state.pictureUndo->buffer);
        if (state.maskUndo != nullptr) Compress(&state.maskUndo->buffer);
        // The value 0 asks for a redraw of the whole view, since the images may differ anywhere.
        Send<ChangedMethod>(Model(self), kSelChanged, kSelInvalidateViewRect, intptr_t(0));
        MarkModified(self);
        return 0;
    }
    case kUndoDiscard: ReleasePaintUndoCopies(); return 0;
    default: return 0;
    }
}

void SelectWholePart(BitmapObjectView* self) {
    // This changes the shared tool setting for good. VBtO_UndoSelection, which needs the selection
    // but not the tool change, saves the setting before the call and puts it back.
    SetPaintToolSetting(kToolSelect);
    PaintSelection* selection = OpenViewSelection(self, false);
    if (selection == nullptr) return;
    Send<SelectionFlagMethod>(selection, kSelSetLassoMode, uint8_t(0));
    PortRect whole = R(self);
    // Selection rectangles are in part coordinates, so the view's rectangle is moved to the
    // origin: left 100, top 50, right 180, bottom 90 becomes 0, 0, 80, 40.
    OffsetPortRect(&whole, int16_t(-whole.left), int16_t(-whole.top));
    Send<SelectionRectMethod>(selection, kSelSetSelectionRect, &whole);
}

// The selection undo: the selection as it was and the current one change
// places in the part and in the handler chain.
intptr_t VBtO_UndoSelection(BitmapObjectView* self, int16_t step, Handle) {
    CommitTextObject(self);
    SharedPaintState& state = PaintState();
    ObjectHandle model = Model(self);
    auto* part = static_cast<BitmapObject*>(model);
    switch (step) {
    case kUndoBegin:
        // A selection left from an earlier undo is let go before its pointer is overwritten.
        Release(state.savedSelection);
        state.savedSelection = part != nullptr && part->paintSelection != nullptr
                                   ? reinterpret_cast<ObjectHandle>(
                                         Send<intptr_t()>(part->paintSelection, kSelSelectionDuplicate))
                                   : nullptr;
        state.selectionSaved = true;
        return 0;
    case kUndoUndo:
    case kUndoRedo: {
        // Without a saved selection there is nothing to exchange, and the current one stays in
        // place.
        if (part == nullptr || state.savedSelection == nullptr) return 0;
        const int16_t tool = PaintToolSetting();
        const bool made = part->paintSelection == nullptr;
        // The exchange needs a current selection for the other side, so one covering the part is
        // opened when there is none.
        if (made) SelectWholePart(self);
        Send<ChangedMethod>(model, kSelChanged, kSelDeferRedraw, intptr_t(1));
        ObjectHandle current = part->paintSelection;
        // This reference is the one the shared state keeps below. It has to be taken before the
        // part is given the saved selection, since that may drop the part's own reference to the
        // current one.
        Retain(current);
        if (current != nullptr) {
            Send<SelectionRectMethod>(current, kSelDrawSelectionRect, static_cast<const PortRect*>(nullptr));
            RemoveSelection(current);
        }
        ObjectHandle saved = state.savedSelection;
        // The part gets the saved selection before it is installed in the handler chain, so both
        // point to the same object when it is drawn.
        Send<HandlerLinkMethod>(model, kSelSetPaintSelection, saved);
        InstallSelection(self, saved);
        Send<SelectionRectMethod>(saved, kSelDrawSelectionRect, static_cast<const PortRect*>(nullptr));
        // Ends the shared state's reference to the saved selection; the retained current selection
        // takes its place in the next line.
        Release(saved);
        state.savedSelection = current;
        // Flips with each exchange, so after an undo NoteSelectionUndo starts a new undo step, and
        // after a redo it does not.
        state.selectionSaved = !state.selectionSaved;
        Send<ChangedMethod>(model, kSelChanged, kSelDeferRedraw, intptr_t(0));
        if (made) SetPaintToolSetting(tool);
        // A paste that switched to the select tool gets its tool back.
        if (state.toolAtPaste != 0 && state.toolAtPaste != kToolSelect) {
            SetPaintToolSetting(state.toolAtPaste);
            VBtO_SetPaintTool(self, state.toolAtPaste);
            // Cleared after one use, so a later undo or redo does not switch the tool again.
            state.toolAtPaste = 0;
        }
        MarkModified(self);
        return 0;
    }
    case kUndoDiscard:
        Release(state.savedSelection);
        state.savedSelection = nullptr;
        state.selectionSaved = false;
        return 0;
    default: return 0;
    }
}

intptr_t VBtO_CmdUndo(BitmapObjectView* self, uint16_t mode, uint32_t, void*) {
    // Answering 0 leaves the command to others when the remembered undo belongs to another view;
    // any other mode than perform just reports that undo is available.
    if (!IsUndoTarget(self)) return 0;
    if (mode == kCommandPerform) UndoRedo();
    return 1;
}

intptr_t VBtO_Free(BitmapObjectView* self) {
    // Both steps run before the inherited free, while self is still whole: the shared polygon and
    // undo state outlive the view and must not keep pointing to it.
    ForgetPolygonOf(self);
    if (IsUndoTarget(self)) DiscardCurrentUndo();
    return SendSuper<OperationMethod>(BitmapObjectViewClass, self, kSelFree);
}

intptr_t VBtO_Init(BitmapObjectView* self) {
    // The inherited part is set up first, then the paint fields start with no tool and not
    // selected.
    SendSuper<OperationMethod>(BitmapObjectViewClass, self, kSelInit);
    self->mouseDownModifiers = 0;
    self->startPoint = self->lastPoint = PortPoint{0, 0};
    self->axisLock = 0;
    self->paintTool = 0;
    self->selected = 0;
    self->paletteFlag = 0;
    return 0;
}

// ---- Menu commands ---------------------------------------------------------------------

intptr_t VBtO_CmdChoosePaintTool(BitmapObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    const int16_t tool = int16_t(argument);
    // The argument comes from the menu as an unsigned number, so it is narrowed and then checked
    // at both ends before it becomes a tool.
    if (tool < 0 || tool >= kPaintToolCount) return 0;
    // A canvas view does not offer the no-tool choice.
    if (tool == kToolNone && OwnMouseCanvas(self)) return 0;
    if (mode == kCommandQuery) {
        Mark(state, self->paintTool);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    // The shared setting serves views activated later, and the next call changes this view at
    // once.
    SetPaintToolSetting(tool);
    VBtO_SetPaintTool(self, tool);
    return 1;
}

// This toggle and the two after it share one pattern: a query marks the present state, perform
// flips it, and other modes answer 0.
intptr_t VBtO_CmdGrid(BitmapObjectView*, uint16_t mode, uint32_t, void* state) {
    if (mode == kCommandQuery) {
        Mark(state, PaintGrid() ? 1 : 0);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    SetPaintGrid(!PaintGrid());
    return 1;
}

intptr_t VBtO_CmdDrawCentered(BitmapObjectView*, uint16_t mode, uint32_t, void* state) {
    if (mode == kCommandQuery) {
        Mark(state, PaintCentered() ? 1 : 0);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    SetPaintFlag("SetCentered", !PaintCentered());
    return 1;
}

intptr_t VBtO_CmdDrawFilled(BitmapObjectView*, uint16_t mode, uint32_t, void* state) {
    if (mode == kCommandQuery) {
        Mark(state, PaintFilled() ? 1 : 0);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    SetPaintFlag("SetFilled", !PaintFilled());
    return 1;
}

intptr_t VBtO_CmdFillEffects(BitmapObjectView*, uint16_t mode, uint32_t argument, void* state) {
    // The argument is unsigned, so this one test also rejects negative numbers: -1 arrives as
    // 4294967295.
    if (argument > 6) return 0;
    if (mode == kCommandQuery) {
        Mark(state, FillEffectNumber);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    SelectGradientFill(int16_t(argument));
    return 1;
}

intptr_t VBtO_CmdImport(BitmapObjectView* self, uint16_t mode, uint32_t, void*) {
    static const unsigned char kNoName[1] = {0};
    ObjectHandle model = Model(self);
    // Answering 0 here, before the mode is looked at, disables the command as well as refusing to
    // perform it.
    if (model == nullptr || Send<PartFilterNameMethod>(model, kSelCanImport, kNoName) == 0) return 0;
    if (mode != kCommandPerform) return 1;
    // The undo snapshot is taken before the import replaces the pixels; it also commits text and
    // finishes an open polygon.
    RememberUndo(self, kSelPaintUndoCheckpoint);
    unsigned char filter[256] = {0};
    if (Send<PartImportMethod>(model, kSelImport, static_cast<ChunkList*>(nullptr), uint16_t(IntoPrepositionId()),
                               kNoName, filter) == 0)
        ReportImportError();
    return 1;
}

intptr_t VBtO_CmdPaste(BitmapObjectView* self, uint16_t mode, uint32_t, void*) {
    if (!ClipboardHasFormat(kClipPicture) || Model(self) == nullptr || !CanModifyData(Model(self), false)) return 0;
    if (mode != kCommandPerform) return 1;
    SharedPaintState& state = PaintState();
    const int16_t tool = self->paintTool;
    // VBtO_UndoSelection reads this to give the user back the tool that was in use before the
    // paste switched to select.
    state.toolAtPaste = tool;
    if (tool != kToolSelect && tool != kToolLasso) {
        SetPaintToolSetting(kToolSelect);
        VBtO_SetPaintTool(self, kToolSelect);
    }
    // A paste under the lasso keeps the lasso mode, while any other tool pastes into a rectangular
    // selection.
    PaintSelection* selection = OpenViewSelection(self, tool == kToolLasso);
    if (selection != nullptr) {
        Send<SelectionFlagMethod>(selection, kSelSetLassoMode, uint8_t(tool == kToolLasso ? 1 : 0));
        Send<intptr_t()>(selection, kSelSelectionPaste);
    }
    // Marks the saved selection as out of date, so the next NoteSelectionUndo remembers a new undo
    // step.
    state.selectionSaved = false;
    return 1;
}

intptr_t VBtO_CmdSelectAll(BitmapObjectView* self, uint16_t mode, uint32_t, void*) {
    if (mode != kCommandPerform) return 1;
    SelectWholePart(self);
    RememberUndo(self, kSelUndoSelection);
    return 1;
}

using SettingDialog = int16_t (*)(int16_t);

// Shared road of the three dialog settings. With a current value of 4, the answers 4 and the
// cancel value change nothing, while 7 is stored through the named setter. With no dialog
// installed, perform still answers 1.
intptr_t SettingCommand(uint16_t mode, SettingDialog dialog, int16_t current, int16_t cancel, const char* setter) {
    if (mode == kCommandQuery) return 1;
    if (mode != kCommandPerform) return 0;
    if (dialog == nullptr) return 1;
    const int16_t answer = dialog(current);
    if (answer != cancel && answer != current) SetPaintValue(setter, answer);
    return 1;
}

intptr_t VBtO_CmdBrushShape(BitmapObjectView*, uint16_t mode, uint32_t, void*) {
    return SettingCommand(mode, g_dialogs != nullptr ? g_dialogs->brushShape : nullptr, PaintBrush(), 0, "SetBrush");
}
intptr_t VBtO_CmdChooseLineSize(BitmapObjectView*, uint16_t mode, uint32_t, void*) {
    // Cancel is -1 here and 0 for the other two dialogs, so 0 counts as a real answer for the line
    // size.
    return SettingCommand(mode, g_dialogs != nullptr ? g_dialogs->lineSize : nullptr, PaintLineSize(), -1,
                          "SetLineSize");
}
intptr_t VBtO_CmdPolygonShape(BitmapObjectView*, uint16_t mode, uint32_t, void*) {
    return SettingCommand(mode, g_dialogs != nullptr ? g_dialogs->polygonSides : nullptr, PaintPolySides(), 0,
                          "SetPolySides");
}

intptr_t VBtO_CmdChooseFont(BitmapObjectView* self, uint16_t mode, uint32_t argument, void* state) {
    return SendSuper<CommandMethod>(BitmapObjectViewClass, self, kSelCmdChooseFont, mode, argument, state);
}

intptr_t VBtO_InitClass(ClassRecord* cls) {
    // Makes views of this class canvas views; IsCanvasView reads the flag from the view's own
    // class, so a subclass can clear it for its views.
    CanvasFlag(cls) = 1;
    return 0;
}

intptr_t VBtO_ExitClass(ClassRecord*) {
    // The shared selection, undo copies and snapshot are not owned by a single view, so they are
    // let go when the class itself ends.
    Release(PaintState().savedSelection);
    PaintState().savedSelection = nullptr;
    PaintState().selectionSaved = false;
    ReleasePaintUndoCopies();
    ReleaseTemporarySnapshot();
    return 0;
}

// Selectors this class introduces. VBtO_False is the default for kSelIsOpaque, so drawing goes
// through the mask unless a subclass answers otherwise.
const MethodBinding kNewOperations[] = {
    Bind<&VBtO_ClearPixelContents>(kSelClearPixelContents),
    Bind<&VBtO_ClearPixelRegion>(kSelClearPixelRegion),
    Bind<&VBtO_GetPixelContents>(kSelGetPixelContents),
    Bind<&VBtO_False>(kSelIsOpaque),
    Bind<&VBtO_DropMaskPixels>(kSelDropMaskPixels),
    Bind<&VBtO_SetPaintTool>(kSelSetPaintTool),
    Bind<&VBtO_SetPaletteFlag>(kSelSetPaletteFlag),
    Bind<&VBtO_SetPixelContents>(kSelSetPixelContents),
    Bind<&VBtO_SetMaskPort>(kSelSetMaskPort),
    Bind<&VBtO_SetPictPort>(kSelSetPictPort),
    Bind<&VBtO_PaintUndoCheckpoint>(kSelPaintUndoCheckpoint),
    Bind<&VBtO_UndoSelection>(kSelUndoSelection),
    Bind<&VBtO_CmdChoosePaintTool>(kSelCmdChoosePaintTool),
    Bind<&VBtO_CmdDrawCentered>(kSelCmdDrawCentered),
    Bind<&VBtO_CmdDrawFilled>(kSelCmdDrawFilled),
    Bind<&VBtO_CmdFillEffects>(kSelCmdFillEffects),
    Bind<&VBtO_CmdGrid>(kSelCmdGrid),
    Bind<&VBtO_CmdImport>(kSelCmdImport),
    Bind<&VBtO_CmdPaste>(kSelCmdPaste),
    Bind<&VBtO_CmdSelectAll>(kSelCmdSelectAll),
    Bind<&VBtO_CmdBrushShape>(kSelCmdBrushShape),
    Bind<&VBtO_CmdChooseLineSize>(kSelCmdChooseLineSize),
    Bind<&VBtO_CmdPolygonShape>(kSelCmdPolygonShape),
    Bind<&VBtO_CmdUndo>(kSelCmdUndo),
};
// The count has to be changed together with the table, which catches a binding dropped or added by
// accident.
static_assert(std::size(kNewOperations) == 24);

// Selectors whose inherited methods are replaced; many of the handlers pass the message on with
// SendSuper.
const MethodBinding kOverrides[] = {
    Bind<&VBtO_ChangedSelected>(kSelChangedSelected),
    Bind<&VBtO_False>(kSelWantsIdle),
    Bind<&VBtO_Draw>(kSelDraw),
    Bind<&VBtO_DrawSelectionFrame>(kSelDrawSelectionFrame),
    Bind<&VBtO_AcceptsClick>(kSelAcceptsClick),
    Bind<&VBtO_EndPrint>(kSelEndPrint),
    Bind<&VBtO_Free>(kSelFree),
    Bind<&VBtO_HitTest>(kSelHitTest),
    Bind<&VBtO_Idle>(kSelIdle),
    Bind<&VBtO_Init>(kSelInit),
    Bind<&VBtO_MouseAdjust>(kSelMouseAdjust),
    Bind<&VBtO_MouseDown>(kSelMouseDown),
    Bind<&VBtO_MouseStillDown>(kSelMouseStillDown),
    Bind<&VBtO_MouseUp>(kSelMouseUp),
    Bind<&VBtO_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&VBtO_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&VBtO_ScrollViewRect>(kSelScrollViewRect),
    Bind<&VBtO_BeginPrint>(kSelBeginPrint),
    Bind<&VBtO_SetActive>(kSelSetActive),
    Bind<&VBtO_SetRectangle>(kSelSetRectangle),
    Bind<&VBtO_SetVisualInfo>(kSelSetVisualInfo),
    Bind<&VBtO_SpecialKey>(kSelSpecialKey),
    Bind<&VBtO_Update>(kSelUpdate),
    Bind<&VBtO_CmdChooseFont>(kSelCmdChooseFont),
    Bind<&VBtO_InitClass>(kSelInitClass),
    Bind<&VBtO_ExitClass>(kSelExitClass),
};
static_assert(std::size(kOverrides) == 26);

}  // namespace

// Can be asked about a null view or before the class is registered. The class test comes before
// the flag, because only this class and its subclasses have that class data.
bool IsCanvasView(ObjectHandle view) {
    return view != nullptr && BitmapObjectViewClass != nullptr && _GTN_ISCLASS(view, BitmapObjectViewClass) &&
           CanvasFlag(ClassOf(view)) != 0;
}

ObjectHandle BitmapViewModel(BitmapObjectView* view) { return Model(view); }

// A non-null answer means the port is now the picture's and the caller must call ResetPort; after
// null there is nothing to reset. The paint colours are set here, so callers that want plain
// colours call SetPortNormalColors afterwards.
PixelBufferObject* SetPictPort(BitmapObjectView* view) {
    PixelBufferObject* picture = PartPicture(Model(view));
    if (picture == nullptr || !SetPort(&picture->buffer)) return nullptr;
    // From here on the picture may be drawn into, so the snapshot no longer counts as equal to it.
    PaintState().snapshotFresh = false;
    UsePaintColors();
    return picture;
}

// Same contract as SetPictPort, but it leaves the colours and the snapshot flag alone.
PixelBufferObject* SetMaskPort(BitmapObjectView* view) {
    PixelBufferObject* mask = PartMask(Model(view));
    if (mask == nullptr || !SetPort(&mask->buffer)) return nullptr;
    return mask;
}

// The change goes out through the model and comes back in the form VBtO_Update expects. The
// rectangle is in part coordinates and is passed as a pointer, so it must stay valid during the
// call; null asks for a full redraw.
void RedrawPartRect(BitmapObjectView* view, const PortRect* rect) {
    if (Model(view) == nullptr) return;
    Send<ChangedMethod>(Model(view), kSelChanged, kSelInvalidateViewRect, reinterpret_cast<intptr_t>(rect));
}

// The pointer is kept, not the table's contents, so the table must live as long as the dialogs can
// be called; null switches them off.
void SetPaintSettingDialogs(const PaintSettingDialogs* dialogs) { g_dialogs = dialogs; }

// Call this before a selection changes. The first change remembers an undo step; once a selection
// is saved, a newly installed one only has its undo window remembered, and that happens once per
// installation.
void NoteSelectionUndo(BitmapObjectView* view) {
    SharedPaintState& state = PaintState();
    if (!state.selectionSaved) {
        RememberUndo(view, kSelUndoSelection);
    } else if (state.selectionJustInstalled) {
        RememberUndoWindow();
        state.selectionJustInstalled = false;
    }
}


const ClassRegistration kBitmapObjectViewRegistration = {
    &BitmapObjectViewClass, kComponentViewClassDataSize, sizeof(BitmapObjectView), kNewOperations, kOverrides,
    &VBtO_InitClass, nullptr,
};
