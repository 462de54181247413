// The card view's undo actions and menu commands. Undo and redo of the
// pending action, saving the stack, and moving the selected part within its
// layer are here; the commands not yet here answer 0 when asked, so that
// they pass on along the command-handler chain.
#include "shell/card_view_operations.h"

#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "platform/util/errors.h"
#include "shell/undo_manager.h"
#include "stackdb/object_store.h"

namespace {

void (*g_showPendingError)() = nullptr;

// Layer moves of the selected part.
enum LayerMove : int { kCloser = 0, kFarther = 1, kFront = 2, kBack = 3 };

// The selected view's position in its layer, the layer's count and whether
// a canvas lies at the layer's bottom; false without a selection or while
// the selection is being painted.
bool SelectionPlace(CardView* self, int32_t* position, int32_t* count, bool* canvasBelow) {
    if (self->selectedView == nullptr || self->paintSelection != 0) return false;
    bool background = false;
    *count = 0;
    *position = PartViewIndex(self, self->selectedView, count, &background);
    ObjectHandle canvas = LayerCanvasView(self, background ? 1 : 0);
    *canvasBelow = canvas != nullptr && canvas != self->selectedView;
    Release(canvas);
    return *count > 0;
}

bool CanMovePartLayer(CardView* self, int direction) {
    int32_t position = 0, count = 0;
    bool canvasBelow = false;
    if (!SelectionPlace(self, &position, &count, &canvasBelow)) return false;
    if (direction == kBack || direction == kFarther) return position > 0 && !(canvasBelow && position == 1);
    return position < count - 1;
}

void MovePartLayer(CardView* self, int direction) {
    int32_t position = 0, count = 0;
    bool canvasBelow = false;
    if (!SelectionPlace(self, &position, &count, &canvasBelow)) return;
    int32_t target = position;
    switch (direction) {
        case kCloser: target = position + 1; break;
        case kFarther: target = canvasBelow && position == 1 ? position : position - 1; break;
        case kBack: target = canvasBelow ? 1 : 0; break;
        case kFront: target = count - 1; break;
        default: return;
    }
    ObjectHandle part = AsView(self->selectedView)->model;
    if (target >= 0 && part != nullptr) Send<SetNumberMethod>(part, kSelSetNumber, target, uint8_t(1));
}

intptr_t LayerCommand(CardView* self, uint16_t mode, int direction) {
    if (mode == 0) return CanMovePartLayer(self, direction) ? 1 : 0;
    if (mode != 1) return 0;
    if (!CanMovePartLayer(self, direction)) return 0;
    MovePartLayer(self, direction);
    return 1;
}

ObjectHandle StackOf(CardView* self) {
    ObjectHandle card = self->view.model;
    return card != nullptr ? static_cast<Card*>(card)->base.owner : nullptr;
}

bool IsStored(ObjectHandle object) { return StoreRecordOf(object) != nullptr; }

// Whether the pending action is one this card view may undo: its own, or
// that of a view inside it.
bool UndoBelongsHere(CardView* self) {
    ObjectHandle target = GetUndoTarget();
    if (target == nullptr) return false;
    bool ours = target == self;
    for (ObjectHandle at = target; !ours && at != nullptr && _GTN_ISCLASS(at, ViewClass);) {
        if (at == self) ours = true;
        else if (_GTN_ISCLASS(at, CardViewClass)) {
            ours = AsView(at)->model == self->view.model;
            break;
        }
        at = AsView(at)->parent;
    }
    Release(target);
    return ours;
}

}  // namespace

void SetCardViewErrorReporter(void (*show)()) { g_showPendingError = show; }
void ShowCardViewPendingError() {
    if (g_showPendingError != nullptr) g_showPendingError();
}

intptr_t VCrd_UndoAction(CardView*, intptr_t, intptr_t) { return 0; }
intptr_t VCrd_Command(CardView*, uint16_t, uint32_t, void*) { return 0; }

intptr_t VCrd_CmdUndo(CardView* self, uint16_t mode, uint32_t, void*) {
    if (mode != 0 && mode != 1) return 0;
    if (!UndoBelongsHere(self)) return 0;
    if (mode == 1) UndoRedo();
    return 1;
}

intptr_t VCrd_CmdSave(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    if (mode == 0) return IsStored(stack) ? 1 : 0;
    if (mode != 1 || !IsStored(stack)) return 0;
    if (Send<SaveObjectMethod>(stack, kSelSaveObject, uint16_t(0)) == 0) ShowCardViewPendingError();
    return 1;
}

intptr_t VCrd_CmdObjectBack(CardView* self, uint16_t mode, uint32_t, void*) { return LayerCommand(self, mode, kBack); }
intptr_t VCrd_CmdObjectCloser(CardView* self, uint16_t mode, uint32_t, void*) {
    return LayerCommand(self, mode, kCloser);
}
intptr_t VCrd_CmdObjectFarther(CardView* self, uint16_t mode, uint32_t, void*) {
    return LayerCommand(self, mode, kFarther);
}
intptr_t VCrd_CmdObjectFront(CardView* self, uint16_t mode, uint32_t, void*) { return LayerCommand(self, mode, kFront); }

