// The card view's mouse, keyboard, idle and focus operations. Until the
// card view's full input handling is here, a press goes to the part view
// under the point, its still-down ticks to the same view, and the release
// to it when it comes inside the part; keys, idle time and the right button
// take the behaviour of the view classes above.
#include "shell/card_view_operations.h"

#include "objects/class_registration.h"

namespace {

ObjectHandle PressTarget(CardView* self) { return self->pressTarget; }

void SetPressTarget(CardView* self, ObjectHandle view) {
    ObjectHandle old = self->pressTarget;
    self->pressTarget = view;   // taken over from the hit test
    if (old != nullptr) Release(old);
}

}  // namespace

intptr_t VCrd_CardIdle(CardView*) { return 0; }

intptr_t VCrd_GetClickPoint(CardView* self, PortPoint* point) {
    if (point != nullptr) *point = self->clickPoint;
    return 0;
}

intptr_t VCrd_SetFocus(CardView*, uint8_t) { return 0; }
intptr_t VCrd_TabToNextField(CardView*, uint8_t) { return 0; }

intptr_t VCrd_CommandKeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    return SendSuper<KeyMethod>(CardViewClass, self, kSelCommandKeyPressed, character, modifiers, keyCode);
}
intptr_t VCrd_Idle(CardView* self) { return SendSuper<OperationMethod>(CardViewClass, self, kSelIdle); }
intptr_t VCrd_KeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    return SendSuper<KeyMethod>(CardViewClass, self, kSelKeyPressed, character, modifiers, keyCode);
}
intptr_t VCrd_SpecialKey(CardView* self, uint8_t code, uint16_t modifiers, uint8_t keyCode) {
    return SendSuper<KeyMethod>(CardViewClass, self, kSelSpecialKey, code, modifiers, keyCode);
}
intptr_t VCrd_RestoreFocus(CardView* self) { return SendSuper<OperationMethod>(CardViewClass, self, kSelRestoreFocus); }
intptr_t VCrd_MouseAdjust(CardView*, PortPoint, uint32_t) { return 0; }

intptr_t VCrd_MouseDown(CardView* self, PortPoint point, uint32_t press) {
    self->clickPoint = point;
    ObjectHandle hit = HitTestCardParts(self, point, kHitSkipCanvasUnlessPainting);
    SetPressTarget(self, hit);
    if (hit == nullptr) return 0;
    return Send<MouseMethod>(hit, kSelMouseDown, point, press);
}

intptr_t VCrd_MouseStillDown(CardView* self, PortPoint point, uint32_t press) {
    ObjectHandle target = PressTarget(self);
    return target != nullptr ? Send<MouseMethod>(target, kSelMouseStillDown, point, press) : 0;
}

intptr_t VCrd_MouseUp(CardView* self, PortPoint point, uint32_t press) {
    ObjectHandle target = PressTarget(self);
    if (target == nullptr) return 0;
    Retain(target);
    SetPressTarget(self, nullptr);
    // Released outside the part, the press is dropped.
    intptr_t answer = 0;
    if (PointInRect(point, ViewRectangle(target))) answer = Send<MouseMethod>(target, kSelMouseUp, point, press);
    Release(target);
    return answer;
}

// The right button goes to the part view under the point each time.
static intptr_t ToPartUnder(CardView* self, Selector event, PortPoint point, uint32_t press) {
    ObjectHandle hit = HitTestCardParts(self, point, kHitSkipCanvasUnlessPainting);
    if (hit == nullptr) return 0;
    const intptr_t answer = Send<MouseMethod>(hit, event, point, press);
    Release(hit);
    return answer;
}
intptr_t VCrd_RMouseDown(CardView* self, PortPoint point, uint32_t press) {
    return ToPartUnder(self, kSelRMouseDown, point, press);
}
intptr_t VCrd_RMouseStillDown(CardView*, PortPoint, uint32_t) { return 0; }
intptr_t VCrd_RMouseUp(CardView* self, PortPoint point, uint32_t press) {
    return ToPartUnder(self, kSelRMouseUp, point, press);
}
