// ViewContainer (ViCt) and View (View): the container protocol and the base
// of every view: the model as a dependent, the parent link, the rectangle,
// the active flag, and requests passed up the tree.
#include "shell/views.h"

#include "stackdb/contracts/class_ids.h"
#include "objects/class_registration.h"

// Gives views their default behaviour as methods bound to selectors in the tables below. Requests
// such as invalidating, scrolling or finding the mouse climb from view to parent, each view naming
// itself as the sender, until a container answers them. Changes come the other way: a view
// registers as a dependent of its model, and the model's updates reach View_Update, which either
// adopts a new rectangle or asks for a redraw. The model is retained by the view, while the parent
// is a plain pointer.
ClassRecord* ViewContainerClass = nullptr;
ClassRecord* ViewClass = nullptr;

// Asks by message, so a class with its own GetRectangle is respected. A null view, or a method
// that writes nothing, gives the empty rectangle.
PortRect ViewRectangle(ObjectHandle view) {
    PortRect rect{0, 0, 0, 0};
    if (view != nullptr) Send<ViewRectMethod>(view, kSelGetRectangle, &rect);
    return rect;
}

namespace {

// ---- ViewContainer: every operation does nothing and answers 0.

intptr_t ViCt_RectChanged(ViewContainer*, ObjectHandle, const PortRect*) { return 0; }
intptr_t ViCt_ScrollInfoChanged(ViewContainer*) { return 0; }
intptr_t ViCt_InvalidateViewRect(ViewContainer*, const PortRect*, ObjectHandle) { return 0; }
intptr_t ViCt_InvalidateViewRects(ViewContainer*, const PortRect*, const PortRect*, ObjectHandle) { return 0; }
intptr_t ViCt_ScrollViewRect(ViewContainer*, const PortRect*, const PortPoint*, ObjectHandle) { return 0; }
intptr_t ViCt_DeferRedraw(ViewContainer*, uint8_t) { return 0; }
intptr_t ViCt_MakeRectVisible(ViewContainer*, const PortRect*, uint8_t) { return 0; }
intptr_t ViCt_GetMouseLoc(ViewContainer*, PortPoint*) { return 0; }
intptr_t ViCt_GetVisibleRect(ViewContainer*, PortRect*, ObjectHandle) { return 0; }
intptr_t ViCt_Scroll(ViewContainer*, uint8_t, int32_t) { return 0; }
intptr_t ViCt_GetScrollInfo(ViewContainer*, uint8_t, int32_t*, int32_t*, int32_t*) { return 0; }

const MethodBinding kContainerOperations[] = {
    Bind<&ViCt_RectChanged>(kSelRectChanged),
    Bind<&ViCt_ScrollInfoChanged>(kSelScrollInfoChanged),
    Bind<&ViCt_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&ViCt_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&ViCt_ScrollViewRect>(kSelScrollViewRect),
    Bind<&ViCt_DeferRedraw>(kSelDeferRedraw),
    Bind<&ViCt_MakeRectVisible>(kSelMakeRectVisible),
    Bind<&ViCt_GetMouseLoc>(kSelGetMouseLoc),
    Bind<&ViCt_GetVisibleRect>(kSelGetVisibleRect),
    Bind<&ViCt_Scroll>(kSelScroll),
    Bind<&ViCt_GetScrollInfo>(kSelGetScrollInfo),
};

// ---- View

intptr_t View_Draw(View*) { return 0; }
intptr_t View_GetActive(View* self) { return self->active; }

// The model is retained for the caller, who must release it.
intptr_t View_GetModel(View* self) {
    Retain(self->model);
    return reinterpret_cast<intptr_t>(self->model);
}

intptr_t View_GetScrollOffset(View*, PortPoint* destination) {
    if (destination != nullptr) *destination = PortPoint{0, 0};
    return 0;
}

intptr_t View_GetRectangle(View* self, PortRect* destination) {
    if (destination != nullptr) *destination = self->rectangle;
    return 0;
}

// The answer is retained for the caller, although the view itself holds no retain on its parent.
intptr_t View_GetParentView(View* self) {
    Retain(self->parent);
    return reinterpret_cast<intptr_t>(self->parent);
}

intptr_t View_HitTest(View* self, PortPoint point, int16_t) {
    return PointInRect(point, self->rectangle) ? 1 : 0;
}

intptr_t View_Mouse(View*, PortPoint, uint32_t) { return 0; }

// A view of a card part reports the left button's press, still-down and
// release to its part, which sends their script messages; a part view that
// tracks the mouse itself overrides these. Other models hear nothing.
intptr_t ReportToPart(View* self, Selector event, int16_t clickCount) {
    // The class is looked up on each press; if it is not available, no model can count as a part
    // and the event is dropped.
    ClassRecord* partClass = _GTN_GETCLASSPTR(kClassIdComponentBase);
    if (self->model == nullptr || partClass == nullptr || !_GTN_ISCLASS(self->model, partClass)) return 0;
    return Send<PartNotifyEventMethod>(self->model, kSelNotifyEvent, event, clickCount);
}
// Only the press carries a click count, unpacked from the press word; still-down and release
// report 0.
intptr_t View_MouseDown(View* self, PortPoint, uint32_t press) {
    return ReportToPart(self, kSelMouseDown, ClickCountOf(press));
}
intptr_t View_MouseStillDown(View* self, PortPoint, uint32_t) { return ReportToPart(self, kSelMouseStillDown, 0); }
intptr_t View_MouseUp(View* self, PortPoint, uint32_t) { return ReportToPart(self, kSelMouseUp, 0); }
intptr_t View_ContainsPoint(View*, PortPoint) { return 0; }

// Without a parent there is nothing to invalidate. The request goes straight to the parent, not
// through the view's own InvalidateViewRect.
intptr_t View_SelfRedraw(View* self) {
    if (self->parent != nullptr)
        Send<InvalidateRectMethod>(self->parent, kSelInvalidateViewRect, &self->rectangle, self);
    return 0;
}

intptr_t View_SetModel(View* self, ObjectHandle model) {
    if (model != nullptr) {
        // A view takes its model once; a second model replaces the first.
        if (self->model == model) return 0;
        // The old model is fully detached first, so the view is never registered as a dependent of
        // two models by this method.
        if (self->model != nullptr) View_SetModel(self, nullptr);
        // Retained before it is stored, and stored before AddDependent is sent, so a model that
        // calls back during registration finds the view already pointing at it.
        Retain(model);
        self->model = model;
        Send<DependentMethod>(model, kSelAddDependent, self);
        return 0;
    }
    ObjectHandle held = self->model;
    if (held == nullptr) return 0;
    // Cleared before RemoveDependent, so a call back into this method finds no model and returns.
    // The local keeps the pointer for the release, which comes last because the model must still
    // exist to receive the message.
    self->model = nullptr;
    Send<DependentMethod>(held, kSelRemoveDependent, self);
    Release(held);
    return 0;
}

intptr_t View_SetRectangle(View* self, const PortRect* rectangle) {
    // An unchanged rectangle stops here, which avoids needless redraws and ends the round when a
    // model and its view report the same rectangle to each other.
    if (rectangle == nullptr || EqualPortRects(*rectangle, self->rectangle)) return 0;
    // Copied before the overwrite, because the area the view leaves must be redrawn too.
    const PortRect old = self->rectangle;
    self->rectangle = *rectangle;
    if (self->parent == nullptr) return 0;
    // The parent hears of the change even when the view is hidden; only the invalidation below
    // depends on visibility.
    Send<RectChangedMethod>(self->parent, kSelRectChanged, self, rectangle);
    // A view that does not know visibility counts as visible.
    const bool visible = !_GTN_UNDERSTANDS(self, kSelGetVisible) || Send<intptr_t()>(self, kSelGetVisible) != 0;
    // Both areas are needed: a view moved from rows 0 to 10 down to rows 20 to 30 uncovers the
    // first and must be drawn in the second.
    if (visible)
        Send<InvalidateRectsMethod>(self->parent, kSelInvalidateViewRects, &old, &self->rectangle, self);
    return 0;
}

// Stored without a retain, so the container must clear this pointer or outlive the view.
intptr_t View_SetParentView(View* self, ObjectHandle container) {
    self->parent = container;
    return 0;
}

// ---- View's overrides

intptr_t View_DoRecalc(View* self, uint32_t flags) {
    // Only the bit of value 2 matters: flags 3 invalidates, flags 1 does not. The message goes to
    // the view itself, so a subclass can override how the request is passed on; the null sender is
    // ignored by View_InvalidateViewRect.
    if ((flags & 2) != 0 && self->parent != nullptr)
        Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &self->rectangle, nullptr);
    return 0;
}

intptr_t View_DeferRedraw(View* self, uint8_t flag) {
    return self->parent != nullptr ? Send<DeferRedrawMethod>(self->parent, kSelDeferRedraw, flag) : 0;
}

intptr_t View_Free(View* self) {
    // Done before the superclass frees the object, so the model does not keep a dependent that is
    // gone, and its retain is given back.
    View_SetModel(self, nullptr);
    return SendSuper<OperationMethod>(ViewClass, self, kSelFree);
}

intptr_t View_GetScrollInfo(View*, uint8_t, int32_t* minimum, int32_t* maximum, int32_t* position) {
    if (minimum != nullptr) *minimum = 0;
    if (maximum != nullptr) *maximum = 0;
    if (position != nullptr) *position = 0;
    return 0;
}

intptr_t View_GetVisibleRect(View* self, PortRect* destination, ObjectHandle child) {
    if (destination == nullptr) return 0;
    // With no child given, the question is about the view's own rectangle.
    const PortRect childRect = ViewRectangle(child != nullptr ? child : self);
    // The top of the tree has nothing to clip against, so the whole rectangle counts as visible.
    if (self->parent == nullptr) {
        *destination = childRect;
        return 0;
    }
    PortRect visible{0, 0, 0, 0};
    // The parent is asked about this view, and a parent that is itself a view asks its own in
    // turn, so the answer is already clipped by every level above. It starts empty in case the
    // parent writes nothing.
    Send<VisibleRectMethod>(self->parent, kSelGetVisibleRect, &visible, self);
    // With rectangles as top, left, bottom, right, a visible area of 0, 0, 100, 100 and a child at
    // 50, 50, 150, 150 give 50, 50, 100, 100. Both are taken in the same coordinates; no offset is
    // applied.
    if (!SectPortRect(visible, childRect, destination)) *destination = PortRect{0, 0, 0, 0};
    return 0;
}

intptr_t View_Init(View* self) {
    SendSuper<OperationMethod>(ViewClass, self, kSelInit);
    self->model = nullptr;
    self->parent = nullptr;
    self->rectangle = PortRect{0, 0, 0, 0};
    self->active = 0;
    return 0;
}

// The mark test keeps a model and its dependents from marking each other endlessly. The parent is
// not marked from here.
intptr_t View_MarkReferences(View* self) {
    SendSuper<OperationMethod>(ViewClass, self, kSelMarkReferences);
    if (self->model != nullptr && static_cast<ObjectHeader*>(self->model)->mark == 0)
        Send<OperationMethod>(self->model, kSelMarkReferences);
    return 0;
}

// The sender is replaced by this view, so each container sees its direct child and not the view
// deep below that began the request. The rectangle passes through unchanged.
intptr_t View_InvalidateViewRect(View* self, const PortRect* rectangle, ObjectHandle) {
    if (self->parent == nullptr) return 0;
    return Send<InvalidateRectMethod>(self->parent, kSelInvalidateViewRect, rectangle, self);
}

intptr_t View_InvalidateViewRects(View* self, const PortRect* a, const PortRect* b, ObjectHandle) {
    if (self->parent == nullptr) return 0;
    return Send<InvalidateRectsMethod>(self->parent, kSelInvalidateViewRects, a, b, self);
}

intptr_t View_ScrollViewRect(View* self, const PortRect* rectangle, const PortPoint* delta, ObjectHandle) {
    if (self->parent == nullptr) return 0;
    return Send<ScrollRectMethod>(self->parent, kSelScrollViewRect, rectangle, delta, self);
}

intptr_t View_GetMouseLoc(View* self, PortPoint* point) {
    return self->parent != nullptr ? Send<MouseLocMethod>(self->parent, kSelGetMouseLoc, point) : 0;
}

intptr_t View_Scroll(View*, uint8_t, int32_t) { return 0; }

// The superclass gets the flag as it came; the field is reduced to 0 or 1, which is what GetActive
// answers.
intptr_t View_SetActive(View* self, uint8_t flag) {
    SendSuper<HandlerFlagMethod>(ViewClass, self, kSelSetActive, flag);
    self->active = flag != 0 ? 1 : 0;
    return 0;
}

intptr_t View_Validate(View*) { return 0; }

intptr_t View_Update(View* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // A rectangle change counts only when it comes from the view's own model. A nonzero value is
    // used as a pointer to the new rectangle and must stay valid during the call; with 0 the model
    // is asked instead.
    if (selector == kSelSetRectangle && sender == self->model) {
        PortRect rect{0, 0, 0, 0};
        if (value != 0)
            rect = *reinterpret_cast<const PortRect*>(value);
        else
            Send<ViewRectMethod>(self->model, kSelGetRectangle, &rect);
        // Sent as a message so that a subclass's SetRectangle takes part; View's own then tells
        // the parent and invalidates the old and new areas, so no SelfRedraw is needed.
        Send<SetViewRectMethod>(self, kSelSetRectangle, &rect);
        return 0;
    }
    SendSuper<UpdateMethod>(ViewClass, self, kSelUpdate, sender, selector, value);
    Send<OperationMethod>(self, kSelSelfRedraw);
    return 0;
}

// One do-nothing method serves MouseAdjust and the three right-button events.
const MethodBinding kViewOperations[] = {
    Bind<&View_Draw>(kSelDraw),
    Bind<&View_GetActive>(kSelGetActive),
    Bind<&View_GetModel>(kSelGetModel),
    Bind<&View_GetScrollOffset>(kSelGetScrollOffset),
    Bind<&View_GetRectangle>(kSelGetRectangle),
    Bind<&View_GetParentView>(kSelGetParentView),
    Bind<&View_HitTest>(kSelHitTest),
    Bind<&View_Mouse>(kSelMouseAdjust),
    Bind<&View_MouseDown>(kSelMouseDown),
    Bind<&View_MouseStillDown>(kSelMouseStillDown),
    Bind<&View_MouseUp>(kSelMouseUp),
    Bind<&View_Mouse>(kSelRMouseDown),
    Bind<&View_Mouse>(kSelRMouseStillDown),
    Bind<&View_Mouse>(kSelRMouseUp),
    Bind<&View_ContainsPoint>(kSelContainsPoint),
    Bind<&View_SelfRedraw>(kSelSelfRedraw),
    Bind<&View_SetModel>(kSelSetModel),
    Bind<&View_SetRectangle>(kSelSetRectangle),
    Bind<&View_SetParentView>(kSelSetParentView),
};

// RectChanged, ScrollInfoChanged and MakeRectVisible are not bound here, so View adds no behaviour
// of its own for them.
const MethodBinding kViewOverrides[] = {
    Bind<&View_DoRecalc>(kSelDoRecalc),
    Bind<&View_DeferRedraw>(kSelDeferRedraw),
    Bind<&View_Free>(kSelFree),
    Bind<&View_GetScrollInfo>(kSelGetScrollInfo),
    Bind<&View_GetVisibleRect>(kSelGetVisibleRect),
    Bind<&View_Init>(kSelInit),
    Bind<&View_MarkReferences>(kSelMarkReferences),
    Bind<&View_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&View_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&View_ScrollViewRect>(kSelScrollViewRect),
    Bind<&View_GetMouseLoc>(kSelGetMouseLoc),
    Bind<&View_Scroll>(kSelScroll),
    Bind<&View_SetActive>(kSelSetActive),
    Bind<&View_Validate>(kSelValidate),
    Bind<&View_Update>(kSelUpdate),
};

}  // namespace

const ClassRegistration kViewContainerRegistration = {
    &ViewContainerClass, kCommandHandlerClassDataSize, sizeof(ViewContainer), kContainerOperations, {},
    nullptr, nullptr,
};

const ClassRegistration kViewRegistration = {
    &ViewClass, kCommandHandlerClassDataSize, sizeof(View), kViewOperations, kViewOverrides,
    nullptr, nullptr,
};
