// ComponentView (VCCm): the defaults of every part view.
#include "shell/component_view.h"

#include <cstring>

#include "objects/class_registration.h"
#include "stackdb/contracts/class_ids.h"
#include "objects/object_messages.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "graphics/drawing_port.h"

// Its address goes into kComponentViewRegistration below. The overrides hand it to SendSuper to
// name the class whose inherited operation they want.
ClassRecord* ComponentViewClass = nullptr;

// The search starts at the parent, so a view that is itself an instance of the class is not its
// own answer. A non-null result carries a reference that the caller must release, as
// FindCardView's callers do.
ObjectHandle FindContainerOfClass(ObjectHandle view, ClassRecord* classRecord) {
    if (view == nullptr || classRecord == nullptr) return nullptr;
    // Parents are not retained by their children; each step holds its own
    // reference until the next is taken. The bound keeps a damaged tree from
    // looping.
    ObjectHandle at = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetParentView));
    for (int steps = 0; at != nullptr && steps < 1000; ++steps) {
        // Returning here passes on the reference already held in at, so this path has no Release.
        if (_GTN_ISCLASS(at, classRecord)) return at;
        ObjectHandle next = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(at, kSelGetParentView));
        Release(at);
        at = next;
    }
    // at is null when the top of the tree was reached. After 1000 containers without a match it
    // still holds the 1001st, whose reference is given up here.
    Release(at);
    return nullptr;
}

namespace {

ChooseFontDialogProc g_chooseFont = nullptr;


// The model is borrowed: no reference is taken, so callers must not release it, unlike the card
// view from FindCardView. It can be null, and the callers test for that.
ObjectHandle PartOf(ComponentView* self) { return self->view.model; }

ObjectHandle FindCardView(ComponentView* self) {
    return FindContainerOfClass(self, _GTN_GETCLASSPTR(kClassIdCardView));
}

// A view without a part counts as disabled.
bool PartEnabled(ComponentView* self) {
    ObjectHandle part = PartOf(self);
    return part != nullptr && Send<GetEnableMethod>(part, kSelGetEnable) != 0;
}

// A view outside a card view counts as not editing, so ChangedSelected then sends its messages as
// in normal use.
bool CardViewEditing(ComponentView* self) {
    ObjectHandle cardView = FindCardView(self);
    if (cardView == nullptr) return false;
    const bool editing = Send<intptr_t()>(cardView, kSelGetInEditMode) != 0;
    Release(cardView);
    return editing;
}

// A message text built by the object model, ended by a return: sent to the
// part as a system message.
void SendBuiltMessage(ObjectHandle part, const unsigned char* text) {
    // The search covers 256 bytes, so text must point to a buffer at least that long. A text
    // without a return in that range is dropped unsent.
    const void* end = std::memchr(text, '\r', 256);
    if (end == nullptr) return;
    // The return is part of the message: with the return at offset 3 the length is 4.
    const uint32_t length = uint32_t(static_cast<const unsigned char*>(end) - text + 1);
    SendObjectMessage(part, text, length, kMessagePathSystem);
}

// ---- New operations

intptr_t VCCm_Zero(ComponentView*) { return 0; }
intptr_t VCCm_True(ComponentView*) { return 1; }
intptr_t VCCm_Never(ComponentView*, uint16_t, uint32_t, void*) { return 0; }

// Two independent steps: a message to the part, skipped while the card view is editing, and a
// selectobject line to the card window, sent on each selection even while editing. Without a part
// neither happens.
intptr_t VCCm_ChangedSelected(ComponentView* self, uint8_t selected) {
    ObjectHandle part = PartOf(self);
    if (part == nullptr) return 0;
    if (!CardViewEditing(self)) {
        unsigned char text[256] = {0};
        // Asked through the selector so that a subclass can answer for its own data. A nonzero
        // answer gives the open or close message, chosen by selected; zero gives the exit message
        // on deselection and nothing on selection. The default CheckDataModified answers 1, so the
        // exit message needs an override.
        const bool modified = Send<ChangedSelectedMethod>(self, kSelCheckDataModified, selected) != 0;
        bool built = false;
        if (modified)
            built = BuildOpenCloseMessage(ClassOf(part), selected != 0, text, false);
        else if (selected == 0)
            built = BuildExitMessage(ClassOf(part), text, false);
        if (built) SendBuiltMessage(part, text);
    }
    if (selected != 0) {
        // The name is a counted string: with name[0] equal to 3, the three bytes from name[1] are
        // appended. Zeroing the buffer makes the name empty if the part writes nothing.
        unsigned char name[256] = {0};
        Send<GetLongNameMethod>(part, kSelGetLongName, uint8_t(1), int16_t(0), name);
        std::string line = "selectobject ";
        line.append(reinterpret_cast<const char*>(name + 1), name[0]);
        line.push_back('\r');
        SendToCardWindowObject(line, kMessagePathSystem);
    }
    return 0;
}

intptr_t VCCm_DrawSelectionFrame(ComponentView* self) {
    FrameMarchingAnts(self->view.rectangle);
    return 0;
}

intptr_t VCCm_EditScript(ComponentView* self, intptr_t a, intptr_t b) {
    ObjectHandle part = PartOf(self);
    return part != nullptr ? Send<EditScriptMethod>(part, kSelEditScript, a, b) : 0;
}

// While editing, or with a nonzero tool, the click is accepted even on a disabled part; otherwise
// the part must exist and be enabled.
intptr_t VCCm_AcceptsClick(ComponentView* self, PortPoint, uint32_t, uint8_t editing, int16_t tool) {
    if (editing != 0 || tool != 0) return 1;
    return PartEnabled(self) ? 1 : 0;
}

intptr_t VCCm_GetVisible(ComponentView* self) { return self->visible; }

intptr_t VCCm_SetSelection(ComponentView* self) {
    self->selectionState = 0;
    return 0;
}

// The flag is reduced to 0 or 1 before the comparison, so 5 on a visible part is no change and
// sends nothing. On a real change the invalidation goes to the parent: this view's own
// InvalidateViewRect ignores requests once visible is 0, and a part being hidden would stay on the
// screen.
intptr_t VCCm_SetVisible(ComponentView* self, uint8_t flag) {
    const uint8_t visible = flag != 0 ? 1 : 0;
    if (visible == self->visible) return 0;
    // Stored before the card view is told, so GetVisible already answers the new state during that
    // call.
    self->visible = visible;
    ObjectHandle cardView = FindCardView(self);
    if (cardView != nullptr) {
        Send<ObjectVisibleChangedMethod>(cardView, kSelObjectVisibleChanged, visible, self);
        Release(cardView);
    }
    // The rectangle is invalidated whether the part appears or disappears.
    if (self->view.parent != nullptr)
        Send<InvalidateRectMethod>(self->view.parent, kSelInvalidateViewRect, &self->view.rectangle, self);
    return 0;
}

// Copies both values without telling the card view or invalidating anything, unlike SetVisible. A
// caller that needs a repaint must ask for it.
intptr_t VCCm_SetVisualInfo(ComponentView* self, const VisualInfo* info) {
    if (info == nullptr) return 0;
    self->view.rectangle = info->rectangle;
    self->visible = info->visible != 0 ? 1 : 0;
    return 0;
}

intptr_t VCCm_CheckDataModified(ComponentView*, uint8_t) { return 1; }

// Answers a query by testing the part against the command's class. Performing tests that class
// instead, which must have the component base above it, and then sends EditInfo to the part. Other
// modes answer 0, as does an unregistered class.
intptr_t VCCm_CmdEditInfo(ComponentView* self, uint16_t mode, uint32_t classId, void*) {
    ClassRecord* classRecord = _GTN_GETCLASSPTR(classId);
    ObjectHandle part = PartOf(self);
    if (classRecord == nullptr || part == nullptr) return 0;
    if (mode == kCommandQuery) return _GTN_ISCLASS(part, classRecord) ? 1 : 0;
    if (mode == kCommandPerform) {
        ClassRecord* base = _GTN_GETCLASSPTR(kClassIdComponentBase);
        if (base == nullptr || !_GTN_ISSUPERCLASS(classRecord, base)) return 0;
        Send<intptr_t()>(part, kSelEditInfo);
        return 1;
    }
    return 0;
}

// The mode is ignored: a nonzero answer only says that the part is an instance of the command's
// class. The script itself is opened through EditScript.
intptr_t VCCm_CmdEditScript(ComponentView* self, uint16_t, uint32_t classId, void*) {
    ClassRecord* classRecord = _GTN_GETCLASSPTR(classId);
    ObjectHandle part = PartOf(self);
    if (classRecord == nullptr || part == nullptr) return 0;
    return _GTN_ISCLASS(part, classRecord) ? 1 : 0;
}

// A query depends on whether the part's info may be modified. Performing depends on the installed
// dialog and answers 1 only if that dialog returns true.
intptr_t VCCm_CmdChooseFont(ComponentView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle part = PartOf(self);
    if (part == nullptr) return 0;
    if (mode == kCommandQuery) return CanModifyInfo(part, false) ? 1 : 0;
    if (mode == kCommandPerform) return g_chooseFont != nullptr && g_chooseFont(part) ? 1 : 0;
    return 0;
}

// The window travels as an integer but still carries the reference FindContainerOfClass took, so
// the caller must release it.
intptr_t VCCm_GetCardWindow(ComponentView* self) {
    return reinterpret_cast<intptr_t>(FindContainerOfClass(self, _GTN_GETCLASSPTR(kClassIdCardWindow)));
}

// Stores the rectangle without invalidating the old or the new area. Null leaves the current one
// in place.
intptr_t VCCm_SetViewRect(ComponentView* self, const PortRect* rectangle) {
    if (rectangle != nullptr) self->view.rectangle = *rectangle;
    return 0;
}

// ---- Overrides

// The look of a part without a view of its own.
intptr_t VCCm_Draw(ComponentView* self) {
    EraseViewRect(self->view.rectangle);
    FrameViewRect(self->view.rectangle);
    return 0;
}

// The rectangle is tested first in either mode. With the editing bit set, hidden and disabled
// parts are hit too, so they can still be picked for editing.
intptr_t VCCm_HitTest(ComponentView* self, PortPoint point, int16_t flags) {
    if (!PointInRect(point, self->view.rectangle)) return 0;
    if ((flags & kHitEditing) != 0) return 1;
    return self->visible != 0 && PartEnabled(self) ? 1 : 0;
}

intptr_t VCCm_Init(ComponentView* self) {
    SendSuper<OperationMethod>(ComponentViewClass, self, kSelInit);
    // Set directly rather than through SetVisible, so no card view is notified and nothing is
    // invalidated during creation.
    self->visible = 1;
    self->selectionState = 0;
    return 0;
}

// Requests from a hidden view stop here and don't reach the superclass.
intptr_t VCCm_InvalidateViewRect(ComponentView* self, const PortRect* rectangle, ObjectHandle view) {
    if (self->visible == 0) return 0;
    return SendSuper<InvalidateRectMethod>(ComponentViewClass, self, kSelInvalidateViewRect, rectangle, view);
}

intptr_t VCCm_InvalidateViewRects(ComponentView* self, const PortRect* a, const PortRect* b, ObjectHandle view) {
    if (self->visible == 0) return 0;
    return SendSuper<InvalidateRectsMethod>(ComponentViewClass, self, kSelInvalidateViewRects, a, b, view);
}

// A part view repaints what scrolled instead of moving pixels.
intptr_t VCCm_ScrollViewRect(ComponentView* self, const PortRect* rectangle, const PortPoint*, ObjectHandle) {
    if (self->visible == 0 || rectangle == nullptr) return 0;
    // Sent to self rather than to the superclass, so a subclass's own InvalidateViewRect takes
    // part.
    return Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, rectangle, nullptr);
}

intptr_t VCCm_SelfRedraw(ComponentView* self) {
    if (self->visible == 0) return 0;
    return Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &self->view.rectangle, nullptr);
}

intptr_t VCCm_Update(ComponentView* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // Without the null test, a null sender would match a view that has no part.
    if (sender == PartOf(self) && sender != nullptr) {
        // Compared with zero before narrowing: a plain cast to uint8_t would turn 256 into 0 and
        // hide the part.
        if (selector == kSelSetVisible) return Send<SetVisibleMethod>(self, kSelSetVisible, uint8_t(value != 0));
        if (selector == kSelReleaseRecords) {
            ObjectHandle cardView = FindCardView(self);
            if (cardView != nullptr) {
                // The card view may replace this view during the call, so self isn't used
                // afterwards; the card view's own reference is released next.
                Send<RenewPartViewMethod>(cardView, kSelRenewPartView, self);
                Release(cardView);
            }
            return 0;
        }
    }
    // The two notices handled above don't reach the superclass; everything else does, including
    // those selectors from another sender.
    return SendSuper<UpdateMethod>(ComponentViewClass, self, kSelUpdate, sender, selector, value);
}

// The right button's events go to the part, which sends their script messages.
intptr_t Report(ComponentView* self, Selector event, int16_t clickCount) {
    ObjectHandle part = PartOf(self);
    return part != nullptr ? Send<PartNotifyEventMethod>(part, kSelNotifyEvent, event, clickCount) : 0;
}
intptr_t VCCm_RMouseDown(ComponentView* self, PortPoint, uint32_t press) {
    // Only the press carries a click count; the still-down and release events report 0.
    return Report(self, kSelRMouseDown, ClickCountOf(press));
}
intptr_t VCCm_RMouseStillDown(ComponentView* self, PortPoint, uint32_t) {
    return Report(self, kSelRMouseStillDown, 0);
}
intptr_t VCCm_RMouseUp(ComponentView* self, PortPoint, uint32_t) { return Report(self, kSelRMouseUp, 0); }

intptr_t VCCm_InitClass(ClassRecord* classRecord) {
    // The cast relies on the class record being at least kComponentViewClassDataSize long, the
    // size given in the registration.
    auto* data = static_cast<ComponentViewClassData*>(ClassVariables(classRecord));
    data->flags[0] = data->flags[1] = 0;
    return 0;
}

// The entries keep the order of the selector list in the header. The line-size, brush and polygon
// commands declared there are not bound here, so a view that offers them must bind them itself.
// VCCm_Zero, VCCm_True and VCCm_Never ignore their arguments and can serve many selectors.
const MethodBinding kNewOperations[] = {
    Bind<&VCCm_Zero>(kSelAcceptTab),
    Bind<&VCCm_True>(kSelCanClose),
    Bind<&VCCm_ChangedSelected>(kSelChangedSelected),
    Bind<&VCCm_True>(kSelWantsIdle),
    Bind<&VCCm_DrawSelectionFrame>(kSelDrawSelectionFrame),
    Bind<&VCCm_Zero>(kSelEditModeChanged),
    Bind<&VCCm_EditScript>(kSelEditScript),
    Bind<&VCCm_AcceptsClick>(kSelAcceptsClick),
    Bind<&VCCm_Zero>(kSelEndPrint),
    Bind<&VCCm_Zero>(kSelGetSelectedChunkDesc),
    Bind<&VCCm_Zero>(kSelGetSelectedLineDesc),
    Bind<&VCCm_Zero>(kSelGetSelection),
    Bind<&VCCm_GetVisible>(kSelGetVisible),
    Bind<&VCCm_Zero>(kSelHasFrame),
    Bind<&VCCm_True>(kSelIsSelectable),
    Bind<&VCCm_Zero>(kSelBeginPrint),
    Bind<&VCCm_SetSelection>(kSelSetSelection),
    Bind<&VCCm_SetVisible>(kSelSetVisible),
    Bind<&VCCm_SetVisualInfo>(kSelSetVisualInfo),
    Bind<&VCCm_CheckDataModified>(kSelCheckDataModified),
    Bind<&VCCm_CmdEditInfo>(kSelCmdEditInfo),
    Bind<&VCCm_CmdEditScript>(kSelCmdEditScript),
    Bind<&VCCm_CmdChooseFont>(kSelCmdChooseFont),
    Bind<&VCCm_Never>(kSelCmdPrint),
    Bind<&VCCm_Never>(kSelCmdPrintSelection),
    Bind<&VCCm_Never>(kSelCmdUnavailable),
    Bind<&VCCm_Zero>(kSelUpdateNotification),
    Bind<&VCCm_GetCardWindow>(kSelGetCardWindow),
    Bind<&VCCm_SetViewRect>(kSelSetViewRect),
};

const MethodBinding kOverrides[] = {
    Bind<&VCCm_Draw>(kSelDraw),
    Bind<&VCCm_HitTest>(kSelHitTest),
    Bind<&VCCm_Init>(kSelInit),
    Bind<&VCCm_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&VCCm_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&VCCm_ScrollViewRect>(kSelScrollViewRect),
    Bind<&VCCm_SelfRedraw>(kSelSelfRedraw),
    Bind<&VCCm_Update>(kSelUpdate),
    Bind<&VCCm_RMouseDown>(kSelRMouseDown),
    Bind<&VCCm_RMouseStillDown>(kSelRMouseStillDown),
    Bind<&VCCm_RMouseUp>(kSelRMouseUp),
    Bind<&VCCm_InitClass>(kSelInitClass),
};

}  // namespace

// One procedure serves all part views; a later call replaces it.
void SetChooseFontDialog(ChooseFontDialogProc proc) { g_chooseFont = proc; }

// The two sizes must cover the structs that the functions above cast to: InitClass writes the
// class data and Init the instance fields.
const ClassRegistration kComponentViewRegistration = {
    &ComponentViewClass, kComponentViewClassDataSize, sizeof(ComponentView), kNewOperations, kOverrides,
    &VCCm_InitClass, nullptr,
};
