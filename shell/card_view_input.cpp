// The card view's mouse, keyboard, idle and focus operations: browse clicks
// become the card's mouse messages or go to the part under the pointer;
// with a tool a press selects, moves, resizes or creates a part; idle passes
// send "idle", "mousewithin", "mouseenter" and "mouseleave" with help texts;
// keys send their messages and, when no script takes them, move between
// parts and cards.
#include "shell/card_view_input.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphics/cursors.h"
#include "objects/card_info.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "platform/util/pstring.h"
#include "platform/util/ticks.h"
#include "script/global_properties.h"
#include "script/message_path.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "shell/app_globals.h"
#include "shell/card_view_operations.h"
#include "shell/undo_manager.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/object_store.h"

namespace {

// Tick count before which VCrd_CardIdle returns without sending anything; zero means no wait is
// pending. The first pass at or after it sets it back to zero.
uint32_t g_idleDeadline = 0;
// Set when CardMouseDown has finished with a press itself, by opening a script or refusing the
// action. The still-down and mouse-up steps then do nothing, so the rest of that press reaches
// neither part nor card.
bool g_mouseDownConsumed = false;
// Borrowed from the caller of SetCardNavigation and never released here. While it is null the
// navigation keys are still taken but lead nowhere.
const CardNavigation* g_navigation = nullptr;

// Modifier bits as they stand in the low word of a press and in the modifiers argument of the key
// methods.
constexpr uint16_t kCtrl = 0x100;
constexpr uint16_t kShift = 0x200;
constexpr uint16_t kAlt = 0x800;
// Smallest height or width a resize can leave; a plain move keeps the part's size and does not
// consult it.
constexpr int16_t kMinimumSide = 8;

// Cursor numbers of the zones.
constexpr int16_t kCursorArrow = 5;
constexpr int16_t kCursorSizeNESW = 6;
constexpr int16_t kCursorSizeNS = 7;
constexpr int16_t kCursorSizeNWSE = 8;
constexpr int16_t kCursorSizeWE = 9;
constexpr int16_t kCursorBrowse = 10;
constexpr int16_t kCursorHand = 24;

// A press packs two values: modifiers in the low 16 bits and the click count above them. For
// example 0x00020200 is a double click with Shift held.
uint16_t Modifiers(uint32_t press) { return uint16_t(press & 0xFFFF); }
int ClickCount(uint32_t press) { return int(press >> 16); }

ObjectHandle CardOf(CardView* self) { return self->view.model; }

ObjectHandle PartOf(ObjectHandle view) { return view != nullptr ? AsView(view)->model : nullptr; }

// A system message to an object along its whole path (or only its own).
bool SendTo(ObjectHandle object, const std::string& line, bool ownPathOnly = false) {
    // A false answer covers a null object and an object without a path as well as a message nobody
    // took, so callers can go straight on to their default action.
    if (object == nullptr) return false;
    MessageRef ref = PathRefOf(object);
    if (ref.get() == nullptr) return false;
    return ownPathOnly ? SendTopLevelObjectOnlyMessage(ref.get(), line, kSendSystem)
                       : SendTopLevelMessage(ref.get(), line, kSendSystem);
}

// What the card view asks of the application object, by selector.
intptr_t AskApplication(Selector selector, intptr_t argument = 0, bool withArgument = false) {
    // Without an application object the answer is -1, which is not zero. Callers that test against
    // zero therefore go on: VCrd_Idle treats idle as due, and VCrd_SpecialKey treats the arrows as
    // belonging to text.
    ObjectHandle application = GetApplicationObject();
    if (application == nullptr) return -1;
    intptr_t answer = withArgument ? Send<intptr_t(intptr_t)>(application, selector, argument)
                                   : Send<intptr_t()>(application, selector);
    Release(application);
    return answer;
}

// A missing application or callback counts as the bit being off.
bool HcCompatibility(uint32_t bit) {
    const CardViewApplication* app = GetCardViewApplication();
    return app != nullptr && app->hcCompatibility != nullptr && app->hcCompatibility(bit);
}

// Decides who handles the mouse when a tool is active. A part answering nonzero is moved and
// resized by the card view; a part answering zero gets the mouse messages itself. Null answers
// false, so callers test for null separately where it matters.
bool WantsIdle(ObjectHandle view) { return view != nullptr && Send<intptr_t()>(view, kSelWantsIdle) != 0; }

// Takes over the caller's reference: the new object is not retained here, so retain it first if
// you keep using your own. The field is overwritten before the old object is released, so code run
// by that release already sees the new value. kNoViewYet is a marker, not an object, and must not
// be released.
void Hold(ObjectHandle* field, ObjectHandle object) {
    ObjectHandle old = *field;
    *field = object;
    if (old != nullptr && old != kNoViewYet) Release(old);
}

bool Select(CardView* self, ObjectHandle view) {
    return Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, view, uint8_t(0), uint8_t(0)) != 0;
}

// Calls come in pairs around a group of changes. No return may slip in between the on and off
// calls, or redrawing stays deferred.
void Defer(CardView* self, bool on) { Send<intptr_t(uint8_t)>(self, kSelDeferRedraw, uint8_t(on ? 1 : 0)); }

// A null part gives an all-zero rectangle.
PortRect PartRect(ObjectHandle part) {
    PortRect rect{0, 0, 0, 0};
    if (part != nullptr) Send<intptr_t(PortRect*)>(part, kSelGetRectangle, &rect);
    return rect;
}

// ---- Dragging

// The anchor corner and axis of each zone.
struct ZoneRule {
    bool top;      // anchor row: top (else bottom)
    bool left;     // anchor column: left (else right)
    int16_t axis;  // 0 free, 1 vertical only, 2 horizontal only
};
// Indexed by the zone numbers of SelectionZoneAt. The anchor is the corner that follows the
// pointer, so zone 4, the bottom right corner, anchors at bottom and right, while zone 9 anchors
// at the top left because the whole part moves.
const ZoneRule kZoneRules[10] = {
    {true, true, 0},
    {true, true, 0},  {true, false, 0}, {false, true, 0},  {false, false, 0},   // corners
    {true, true, 1},  {false, true, 2}, {false, false, 1}, {true, false, 2},    // edges
    {true, true, 0},                                                           // inside
};

// The rectangle an undo of a move or resize puts back.
struct RectUndo {
    ObjectHandle part;   // retained while the action is pending
    PortRect rect;
};
// Hand-over place between DragPartStep, which fills it, and the kUndoBegin case of
// CardViewUndoPartRect, which moves it into the undo record. A null part means it is empty;
// whoever finds a part here owns its one reference.
RectUndo g_rememberedRect{nullptr, {0, 0, 0, 0}};

// Records what DragPartStep needs: the target, the zone, the locked axis and the distance from
// pointer to anchor. The part itself is not changed yet.
void BeginPartDrag(CardView* self, ObjectHandle view, PortPoint point, uint32_t press) {
    // The old target goes first, so when the part may not be changed dragTarget stays null and the
    // following drag steps do nothing.
    Hold(&self->dragTarget, nullptr);
    if (view == nullptr || !CanModifyInfo(PartOf(view), false)) return;
    Retain(view);
    self->dragTarget = view;
    // Armed once per drag and cleared at the first real change, so a whole drag makes one undo
    // action however many steps it takes.
    self->undoPending = 1;
    const PortRect rect = PartRect(PartOf(view));
    // A pendingDrag of 1 means the drag shall pull off a copy, which must be a move wherever the
    // part was hit; it stays set until the first step makes the copy. A value of 2 means a part
    // just created, sized by its bottom right corner, and is used up here.
    int16_t zone = 0;
    if (self->pendingDrag == 1) zone = 9;
    else if (self->pendingDrag == 2) {
        zone = 4;
        self->pendingDrag = 0;
    } else {
        zone = SelectionZoneAt(rect, point);
    }
    if (zone == 0) zone = 9;
    self->dragZone = zone;
    const ZoneRule& rule = kZoneRules[zone];
    self->dragAxis = rule.axis;
    // Shift on a corner or inside leaves the axis at 0 for now; ConstrainDragPoint picks it once
    // the pointer has left the start point. Edges arrive with their axis already fixed.
    self->constrain = (Modifiers(press) & kShift) != 0 || rule.axis != 0 ? 1 : 0;
    const PortPoint anchor{rule.top ? rect.top : rect.bottom, rule.left ? rect.left : rect.right};
    // Keeps the part from jumping to the pointer. With the left side at 100 and a press at 130 the
    // offset is -30, so a pointer at 150 puts the left side at 120.
    self->dragOffset = PortPoint{int16_t(anchor.v - point.v), int16_t(anchor.h - point.h)};
    self->dragStart = point;
    self->dragOrigin = PortPoint{0, 0};
}

// Answers whether the point moved since the last step; the point becomes
// the new anchor position.
bool ConstrainDragPoint(CardView* self, PortPoint* point) {
    // The larger distance from the start chooses the axis, and a tie goes to horizontal. From (v
    // 50, h 50) to (v 53, h 60) the distances are 3 and 10, so the axis becomes 2 and v stays at
    // 50. Once chosen, it holds for the rest of the drag.
    if (self->constrain != 0 && self->dragAxis == 0) {
        const int dv = std::abs(point->v - self->dragStart.v);
        const int dh = std::abs(point->h - self->dragStart.h);
        if (dv != 0 || dh != 0) self->dragAxis = dv > dh ? 1 : 2;
    }
    if (self->dragAxis == 1) point->h = self->dragStart.h;
    if (self->dragAxis == 2) point->v = self->dragStart.v;
    // Compared after the axis lock, so pointer movement across the locked axis alone does not
    // count as a step.
    const bool moved = point->v != self->dragOrigin.v || point->h != self->dragOrigin.h;
    self->dragOrigin = *point;   // the last step's point
    // The offset goes on last because dragStart and dragOrigin are kept as pointer positions,
    // while the caller wants the anchor.
    point->v = int16_t(point->v + self->dragOffset.v);
    point->h = int16_t(point->h + self->dragOffset.h);
    return moved;
}

// Makes the copy through the part's own duplicate method, then looks for the view whose model is
// that copy and makes it the drag target and the selection. On a false answer after the copy was
// made, dragTarget is already null and the drag is over.
bool DuplicateSelectedPart(CardView* self) {
    ObjectHandle part = PartOf(self->selectedView);
    if (part == nullptr) return false;
    auto copy = reinterpret_cast<ObjectHandle>(
        Send<intptr_t(ObjectHandle)>(part, kSelDuplicate, CardOf(self)));
    if (copy == nullptr) return false;
    Hold(&self->pressTarget, nullptr);
    Hold(&self->dragTarget, nullptr);
    bool background = false;
    int32_t count = 0;
    ObjectHandle copyView = nullptr;
    for (int layer = 0; layer < 2 && copyView == nullptr; ++layer) {
        PartViewList& list = layer == 0 ? self->cardList : self->backgroundList;
        for (int32_t i = 0; i < list.count; ++i)
            if (PartOf(PartEntries(list)[i].view) == copy) {
                copyView = PartEntries(list)[i].view;
                // This reference is the one dragTarget keeps; it is stored directly below because
                // the field was emptied above.
                Retain(copyView);
                break;
            }
    }
    (void)background;
    (void)count;
    Release(copy);
    if (copyView == nullptr) return false;
    self->dragTarget = copyView;
    Select(self, copyView);
    return true;
}

// One step of a move or resize, computed from the part's present rectangle and the new anchor
// position. It also runs once more at mouse-up with the release point.
void DragPartStep(CardView* self, PortPoint point) {
    if (self->dragTarget == nullptr) return;
    ObjectHandle part = PartOf(self->dragTarget);
    const PortRect old = PartRect(part);
    PortPoint anchor = point;
    if (!ConstrainDragPoint(self, &anchor)) return;
    const PortRect bounds = self->view.rectangle;
    const int16_t zone = self->dragZone;
    const int16_t width = int16_t(old.right - old.left);
    const int16_t height = int16_t(old.bottom - old.top);
    // A move anchors at the top left, so the far limit shrinks by the part's size: a card bottom
    // of 300 and a height of 40 allow a top of at most 260. A resize may take its edge right to
    // the card's border.
    const int16_t maxV = zone == 9 ? int16_t(bounds.bottom - height) : bounds.bottom;
    const int16_t maxH = zone == 9 ? int16_t(bounds.right - width) : bounds.right;
    // std::clamp needs a low bound that is not above the high one. A part taller or wider than the
    // card would break that, so the high bound is raised to the low one and the part sits at the
    // card's top or left.
    anchor.v = std::clamp<int16_t>(anchor.v, bounds.top, std::max(bounds.top, maxV));
    anchor.h = std::clamp<int16_t>(anchor.h, bounds.left, std::max(bounds.left, maxH));
    PortRect rect = old;
    if (zone == 9) {
        if (self->pendingDrag == 1) {
            // Cleared before the copy is attempted, so one drag makes at most one copy. The part
            // must then be read again, since the drag target is now the copy and the original
            // stays where it was.
            self->pendingDrag = 0;
            if (!DuplicateSelectedPart(self)) return;
            part = PartOf(self->dragTarget);
        }
        rect = PortRect{anchor.v, anchor.h, int16_t(anchor.v + height), int16_t(anchor.h + width)};
    } else {
        // A corner drag with Shift takes part in just one of the two directions: with the axis at
        // 1 a top left corner moves its top edge alone.
        const bool vertical = self->dragAxis != 2;     // the row edges may move
        const bool horizontal = self->dragAxis != 1;   // the column edges may move
        // In each of these four cases the opposite edge stays put and limits the moving one. With
        // the bottom at 100 the top goes no lower than 92, so the rectangle can't turn inside out.
        if ((zone == 1 || zone == 2 || zone == 5) && vertical)
            rect.top = std::min<int16_t>(anchor.v, int16_t(old.bottom - kMinimumSide));
        if ((zone == 1 || zone == 3 || zone == 6) && horizontal)
            rect.left = std::min<int16_t>(anchor.h, int16_t(old.right - kMinimumSide));
        if ((zone == 3 || zone == 4 || zone == 7) && vertical)
            rect.bottom = std::max<int16_t>(anchor.v, int16_t(old.top + kMinimumSide));
        if ((zone == 2 || zone == 4 || zone == 8) && horizontal)
            rect.right = std::max<int16_t>(anchor.h, int16_t(old.left + kMinimumSide));
    }
    // Steps that change nothing end here, before any undo action is made or the part is told of a
    // rectangle.
    if (EqualPortRects(rect, old)) return;
    if (self->undoPending != 0) {
        self->undoPending = 0;
        // The remembered rectangle needs its own reference, since the part may go away while the
        // undo action still exists.
        Retain(part);
        g_rememberedRect = RectUndo{part, old};
        RememberUndo(self, SelectorOf("UndoPartRect"));
        if (g_rememberedRect.part != nullptr) Release(g_rememberedRect.part);   // not taken: let it go
        g_rememberedRect.part = nullptr;
    }
    Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
}

void EndPartDrag(CardView* self) { Hold(&self->dragTarget, nullptr); }

// ---- Presses

void CardMouseDown(CardView* self, PortPoint point, uint32_t press, bool primary) {
    // While captured, presses go straight to the selected view, without a hit test or a change of
    // selection.
    if (self->capture != 0 && self->selectedView != nullptr) {
        Send<MouseMethod>(self->selectedView, primary ? kSelMouseDown : kSelRMouseDown, point, press);
        return;
    }
    const uint16_t modifiers = Modifiers(press);
    int16_t flags = kHitSkipCanvasUnlessPainting;
    // VCrd_MouseAdjust adds the same flag under the same condition, so the cursor shown agrees
    // with the part a press will find. Change both together.
    if (HcCompatibility(0x20)) flags = int16_t(flags | kHitSelectionAware);
    const bool altCtrl = (modifiers & kAlt) != 0 && (modifiers & kCtrl) != 0;
    if (altCtrl) flags = int16_t(flags | kHitForceAccept);
    self->clickPoint = point;
    // The reference that comes with the hit must be given back on each way out of this method.
    // Fields that keep the view take a further one of their own.
    ObjectHandle hit = HitTestCardParts(self, point, flags);
    int mode = 0;
    // Mode 0 is browsing. Mode 1 lets the card view select, drag or create, and applies to an
    // empty spot or a part that answers WantsIdle. Mode 2 hands the press to a part that answers
    // no, and also applies when capture is on and nothing was hit.
    if (self->editTool != kBrowseTool) mode = (hit != nullptr || self->capture != 0) && !WantsIdle(hit) ? 2 : 1;
    // Alt with Ctrl opens a script instead of pressing: that of the part hit, else the
    // background's with Shift, else the card's.
    if (altCtrl && mode != 2) {
        ObjectHandle target = hit != nullptr ? PartOf(hit)
                              : (modifiers & kShift) != 0 ? self->background
                                                          : CardOf(self);
        if (target != nullptr) Send<intptr_t()>(target, kSelEditScript);
        g_mouseDownConsumed = true;
        Release(hit);
        return;
    }
    g_mouseDownConsumed = false;
    self->pendingDrag = mode == 1 && (modifiers & kAlt) != 0 && hit != nullptr ? 1 : 0;
    // Tools from 2 upwards stand for part classes by class id, so tool 5 creates a part of class
    // 3. From here on the new part's view replaces the hit, and the ordinary selecting and
    // dragging code below takes over.
    if (mode == 1 && (modifiers & kCtrl) != 0 && self->editTool >= 2) {
        ClassRecord* partClass = GetClassById(int16_t(self->editTool - 2));
        Release(hit);
        hit = nullptr;
        ObjectHandle container = self->editBackground != 0 ? self->background : CardOf(self);
        if (partClass == nullptr || container == nullptr || !CanModifyCardInfo(container, true)) {
            g_mouseDownConsumed = true;
            return;
        }
        Defer(self, true);
        auto made = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
            container, kSelCreateSubObject, partClass,
            self->editBackground != 0 ? reinterpret_cast<intptr_t>(CardOf(self)) : intptr_t(0),
            static_cast<const unsigned char*>(nullptr), int32_t(-1)));
        if (made != nullptr) {
            // The new part starts as a 10 by 10 square at the press: v 40, h 60 gives 40, 60, 50,
            // 70. Setting pendingDrag to 2 lets the same press then pull out its bottom right
            // corner.
            const PortRect rect{point.v, point.h, int16_t(point.v + 10), int16_t(point.h + 10)};
            Send<InfoSetRectMethod>(made, kSelSetRectangle, &rect);
            for (PartViewList* list : {&self->cardList, &self->backgroundList})
                for (int32_t i = 0; i < list->count && hit == nullptr; ++i)
                    if (PartOf(PartEntries(*list)[i].view) == made) {
                        hit = PartEntries(*list)[i].view;
                        Retain(hit);
                    }
            Release(made);
            self->pendingDrag = 2;
        }
        Defer(self, false);
        // Without a view there is nothing to select or drag, whether creation failed or the new
        // part got no view, so the press ends here.
        if (hit == nullptr) {
            g_mouseDownConsumed = true;
            return;
        }
    }
    if (mode == 0) {
        // Selecting comes before the press message. When it is refused, pressTarget is emptied and
        // neither part nor card hears of the mouse down.
        const bool selected = Select(self, hit);
        const uint8_t active = self->view.active;
        if (selected && active == self->view.active) {
            if (hit != nullptr) Retain(hit);
            Hold(&self->pressTarget, hit);
            if (hit == nullptr) {
                if (PointInRect(point, self->view.rectangle)) {
                    // The double-click message takes the place of the mouse-down one; a second
                    // click does not send both.
                    const bool twice = ClickCount(press) >= 2;
                    SendTo(CardOf(self), primary ? (twice ? "mousedoubleclick" : "mousedown")
                                                 : (twice ? "rmousedoubleclick" : "rmousedown"));
                }
            } else {
                // Handling the press can change pressTarget. It is then set back to the part
                // pressed, so that the still-down and mouse-up messages go where the mouse-down
                // went.
                ObjectHandle before = self->pressTarget;
                Send<MouseMethod>(hit, primary ? kSelMouseDown : kSelRMouseDown, point, press);
                if (self->pressTarget != before) {
                    Retain(hit);
                    Hold(&self->pressTarget, hit);
                }
            }
        } else {
            Hold(&self->pressTarget, nullptr);
        }
    } else if (mode == 1) {
        // The first click of a double click has selected the part, so the second one finds it as
        // selectedView and opens its info, or its script with Shift. On an empty spot the card is
        // opened, or the background while that is being edited.
        if (ClickCount(press) >= 2 && (hit == nullptr || hit == self->selectedView)) {
            ObjectHandle target = hit != nullptr ? PartOf(hit)
                                  : self->editBackground != 0 ? self->background
                                                              : CardOf(self);
            if (target != nullptr)
                Send<intptr_t()>(target, (modifiers & kShift) != 0 ? kSelEditScript : kSelEditInfo);
        } else {
            ObjectHandle part = PartOf(hit);
            // The level needed depends on what was hit: nothing asks for browsing, a part that can
            // be painted for painting, any other part for authoring. CheckUserLevel answers true
            // when the level is not enough.
            const int16_t level = hit == nullptr ? kUserLevelBrowsing
                                  : part != nullptr && Send<intptr_t()>(part, kSelCanPaint) != 0
                                      ? kUserLevelPainting
                                      : kUserLevelAuthoring;
            if (!CheckUserLevel(level, true)) {
                Defer(self, true);
                Select(self, hit);
                // The drag starts only if the selection really took, since Select may be refused.
                if (hit != nullptr && hit == self->selectedView) BeginPartDrag(self, hit, point, press);
                Defer(self, false);
            } else {
                g_mouseDownConsumed = true;
            }
        }
    } else {
        Select(self, hit);
        // Here dragTarget names a part that handles its own mouse. The later steps tell this from
        // a card view drag by asking WantsIdle again.
        if (hit != nullptr && hit == self->selectedView && !WantsIdle(hit)) {
            Retain(hit);
            Hold(&self->dragTarget, hit);
            Send<MouseMethod>(hit, primary ? kSelMouseDown : kSelRMouseDown, point, press);
        }
    }
    Release(hit);
}

void CardMouseStillDown(CardView* self, PortPoint point, uint32_t press, bool primary) {
    if (g_mouseDownConsumed) return;
    if (self->editTool != kBrowseTool) {
        // An empty rectangle at the pointer asks the surrounding view to bring that place into
        // sight while the button is held.
        if (self->view.parent != nullptr) {
            const PortRect spot{point.v, point.h, point.v, point.h};
            Send<intptr_t(const PortRect*)>(self->view.parent, kSelMakeRectVisible, &spot);
        }
        if (self->dragTarget == nullptr || WantsIdle(self->dragTarget)) DragPartStep(self, point);
        else Send<MouseMethod>(self->dragTarget, primary ? kSelMouseStillDown : kSelRMouseStillDown, point, press);
        return;
    }
    // A pressed part goes on getting these messages even when the pointer has left it; the card
    // gets them only with the pointer inside its rectangle.
    if (self->pressTarget != nullptr)
        Send<MouseMethod>(self->pressTarget, primary ? kSelMouseStillDown : kSelRMouseStillDown, point, press);
    else if (PointInRect(point, self->view.rectangle))
        SendTo(CardOf(self), primary ? "mousestilldown" : "rmousestilldown");
}

void CardMouseUp(CardView* self, PortPoint point, uint32_t press, bool primary) {
    if (g_mouseDownConsumed) return;
    if (self->editTool != kBrowseTool) {
        if (self->dragTarget == nullptr || WantsIdle(self->dragTarget)) {
            // Takes in the pointer's last movement before the target is let go; after EndPartDrag
            // the step would have no effect.
            DragPartStep(self, point);
            EndPartDrag(self);
        } else {
            ObjectHandle target = self->dragTarget;
            // The field is emptied before the message goes out, so code run by it finds no press
            // in progress. The local variable keeps the view alive until the release below.
            self->dragTarget = nullptr;
            Send<MouseMethod>(target, primary ? kSelMouseUp : kSelRMouseUp, point, press);
            Release(target);
        }
        return;
    }
    if (self->pressTarget != nullptr) {
        ObjectHandle target = self->pressTarget;
        self->pressTarget = nullptr;
        // Released outside its part, the press is dropped without a mouseup.
        if (PointInRect(point, ViewRectangle(target)))
            Send<MouseMethod>(target, primary ? kSelMouseUp : kSelRMouseUp, point, press);
        Release(target);
    } else if (PointInRect(point, self->view.rectangle)) {
        SendTo(CardOf(self), primary ? "mouseup" : "rmouseup");
    }
}

// ---- Help texts

ObjectHandle FindHelpTextTarget(CardView* self) {
    unsigned char text[256] = {0};
    ObjectHandle card = CardOf(self);
    if (card == nullptr || Send<GetHelpTextTargetMethod>(card, kSelGetHelpTextTarget, text) == 0 || text[0] == 0)
        return nullptr;
    // The text carries its length in its first byte, at most 255 characters, so 258 bytes hold it
    // together with the return and the zero added for the scanner.
    unsigned char line[258];
    CopyBytes(text + 1, line, text[0]);
    line[text[0]] = 13;
    line[text[0] + 1] = 0;
    ObjectHandle target = nullptr;
    {
        ScannerPlace place;
        StartScanning(line);
        if (TryResolvePartOrValue(&target) != 0) target = nullptr;
    }
    // An object that can hold neither part data nor added data can't show a text, so it is given
    // back and the answer is null.
    if (target != nullptr && Send<intptr_t()>(target, kSelHasPartData) == 0 &&
        Send<intptr_t()>(target, kSelHasAddData) == 0) {
        Release(target);
        target = nullptr;
    }
    return target;
}

// On entering, the target gets the object's help text, or the fallback's when that is empty; on
// leaving, it is emptied. With no text at all the target is left alone, so a part without help
// does not wipe what is shown there.
void ShowHelpText(ObjectHandle object, ObjectHandle fallback, ObjectHandle target, bool entering) {
    if (target == nullptr) return;
    unsigned char text[256] = {0};
    if (object != nullptr) Send<GetTextMethod>(object, kSelGetHelpText, text);
    if (text[0] == 0 && fallback != nullptr) Send<GetTextMethod>(fallback, kSelGetHelpText, text);
    if (text[0] == 0) return;
    ScriptValue value{kValueNone, {}, nullptr};
    if (entering) SetValueText(&value, text, false);
    else SetValueEmpty(&value, false);
    Send<PartSetDataMethod>(target, kSelSetData, &value, static_cast<ChunkList*>(nullptr), uint16_t(0));
    DiscardValue(&value);
}

// ---- Keys

bool SendArrowKey(CardView* self, uint8_t code) {
    // The code must be 28 to 31, which VCrd_SpecialKey has checked; 30 gives index 2 and the
    // message "arrowkey up".
    static const char* const kDirections[4] = {"left", "right", "up", "down"};
    return SendTo(CardOf(self), std::string("arrowkey ") + kDirections[code - 28]);
}

// Key codes 0x70 to 0x7E give 1 to 15, and anything else gives 0 for no function key. So 0x74
// answers 5.
int FunctionKeyNumber(uint8_t keyCode) {
    constexpr int kVkF1 = 0x70;
    return keyCode >= kVkF1 && keyCode < kVkF1 + 15 ? keyCode - kVkF1 + 1 : 0;
}

bool GoRelative(CardView* self, int16_t position) {
    return g_navigation != nullptr && g_navigation->goRelative != nullptr &&
           g_navigation->goRelative(self, position, kNavigationMode);
}

bool StepHistory(CardView* self, int16_t direction) {
    return g_navigation != nullptr && g_navigation->stepHistory != nullptr &&
           g_navigation->stepHistory(self, direction, kNavigationMode);
}

intptr_t ViewSpecialKey(CardView* self, uint8_t code, uint16_t modifiers, uint8_t keyCode) {
    return SendSuper<KeyMethod>(CardViewClass, self, kSelSpecialKey, code, modifiers, keyCode);
}

// Only the first entry of a layer can count, and only if its part is of class "Canv". Tabbing
// between parts with a tool passes over it.
bool IsCanvasAtBottom(const PartViewEntry* entries, int32_t index) {
    if (index != 0) return false;
    ClassRecord* canvas = _GTN_GETCLASSPTR(ClassIdOf("Canv"));
    ObjectHandle part = PartOf(entries[index].view);
    return canvas != nullptr && part != nullptr && _GTN_ISCLASS(part, canvas);
}

}  // namespace

// ---- Shared

void SetIdleDeadline(uint32_t ticks) { g_idleDeadline = GetTicks() + ticks; }
uint32_t IdleDeadline() { return g_idleDeadline; }
// The table is not copied, so it must stay alive as long as it is set. Null turns navigation by
// keys off.
void SetCardNavigation(const CardNavigation* navigation) { g_navigation = navigation; }

// Divides the rectangle into nine fields whose borders are a quarter of the side, but from 1 to 10
// wide. A width of 20 gives borders of 5 and a middle of 10; a width of 100 gives 10 rather than
// 25. Points outside fall into the nearest outer field, so the answer is never 0.
int16_t SelectionZoneAt(const PortRect& rect, PortPoint point) {
    const int16_t horizontal = std::clamp<int16_t>(int16_t((rect.right - rect.left) / 4), 1, 10);
    const int16_t vertical = std::clamp<int16_t>(int16_t((rect.bottom - rect.top) / 4), 1, 10);
    const int column = point.h < rect.left + horizontal ? 0 : point.h < rect.right - horizontal ? 1 : 2;
    const int row = point.v < rect.top + vertical ? 0 : point.v < rect.bottom - vertical ? 1 : 2;
    static const int16_t kZones[3][3] = {{1, 5, 2}, {6, 9, 8}, {3, 7, 4}};
    return kZones[row][column];
}

// Opposite corners and edges share a cursor. Zone 0, used for a part that may not be changed,
// falls through to the arrow.
int16_t CursorForZone(int16_t zone) {
    switch (zone) {
        case 1: case 4: return kCursorSizeNWSE;
        case 2: case 3: return kCursorSizeNESW;
        case 5: case 7: return kCursorSizeNS;
        case 6: case 8: return kCursorSizeWE;
        case 9: return kCursorHand;
        default: return kCursorArrow;
    }
}

// ---- The operations

intptr_t VCrd_MouseDown(CardView* self, PortPoint point, uint32_t press) {
    CardMouseDown(self, point, press, true);
    return 0;
}
intptr_t VCrd_MouseStillDown(CardView* self, PortPoint point, uint32_t press) {
    CardMouseStillDown(self, point, press, true);
    return 0;
}
intptr_t VCrd_MouseUp(CardView* self, PortPoint point, uint32_t press) {
    CardMouseUp(self, point, press, true);
    return 0;
}
// The right button runs the same code as the left; primary being false changes just the selectors
// and message names, so both buttons select and drag alike.
intptr_t VCrd_RMouseDown(CardView* self, PortPoint point, uint32_t press) {
    CardMouseDown(self, point, press, false);
    return 0;
}
intptr_t VCrd_RMouseStillDown(CardView* self, PortPoint point, uint32_t press) {
    CardMouseStillDown(self, point, press, false);
    return 0;
}
intptr_t VCrd_RMouseUp(CardView* self, PortPoint point, uint32_t press) {
    CardMouseUp(self, point, press, false);
    return 0;
}

// The point of the last press that went through the hit test; presses passed on under capture do
// not update it.
intptr_t VCrd_GetClickPoint(CardView* self, PortPoint* point) {
    if (point != nullptr) *point = self->clickPoint;
    return 1;
}

// During a drag the zone recorded at its start decides, so the cursor does not change when the
// pointer runs ahead of the edge.
void SetCursorForZone(CardView* self, PortPoint point, ObjectHandle view) {
    int16_t zone = 0;
    if (self->dragTarget != nullptr) zone = self->dragZone;
    else if (view != nullptr && CanModifyInfo(PartOf(view), false)) zone = SelectionZoneAt(PartRect(PartOf(view)), point);
    SetCursorByNumber(CursorForZone(zone));
}

intptr_t VCrd_MouseAdjust(CardView* self, PortPoint point, uint32_t press) {
    if (self->editTool == kBrowseTool) {
        ObjectHandle hit = HitTestCardParts(self, point, kHitSkipCanvas);
        // A nonzero answer means the part has set a cursor itself; otherwise the browse cursor is
        // put back.
        const bool set = hit != nullptr && Send<MouseMethod>(hit, kSelMouseAdjust, point, press) != 0;
        Release(hit);
        if (!set) SetCursorByNumber(kCursorBrowse);
        return 1;
    }
    if (self->dragTarget != nullptr) {
        if (WantsIdle(self->dragTarget)) SetCursorForZone(self, point, self->dragTarget);
        else if (Send<MouseMethod>(self->dragTarget, kSelMouseAdjust, point, press) == 0) SetCursorByNumber(kCursorArrow);
        return 1;
    }
    int16_t flags = kHitSkipCanvas;
    if (HcCompatibility(0x20)) flags = int16_t(flags | kHitSelectionAware);
    ObjectHandle hit = HitTestCardParts(self, point, flags);
    // While a part that handles its own mouse is selected, another of the same class under the
    // pointer chooses its cursor too, instead of showing a resize zone.
    if (self->selectedView != nullptr && !WantsIdle(self->selectedView) && hit != nullptr &&
        ClassOf(hit) == ClassOf(self->selectedView)) {
        if (Send<MouseMethod>(hit, kSelMouseAdjust, point, press) == 0) SetCursorByNumber(kCursorArrow);
    } else {
        SetCursorForZone(self, point, hit);
    }
    Release(hit);
    return 1;
}

// One pass either reports that the pointer crossed into another view, with leave and enter
// messages, or sends a single "idle" or "mousewithin". onlyOwners affects "idle" alone.
intptr_t VCrd_CardIdle(CardView* self, uint8_t onlyOwners) {
    if (g_idleDeadline != 0) {
        // The signed difference keeps working when the tick counter wraps: at 0xFFFFFFF0 with a
        // deadline of 5 it is -21, so the wait goes on.
        if (int32_t(GetTicks() - g_idleDeadline) < 0) return 1;
        g_idleDeadline = 0;
    }
    if (self->view.parent == nullptr) return 1;
    PortPoint mouse{0, 0};
    PortRect visible{0, 0, 0, 0};
    const bool over = Send<intptr_t(PortPoint*)>(self->view.parent, kSelGetMouseLoc, &mouse) == 1;
    Send<intptr_t(PortRect*)>(self->view.parent, kSelGetVisibleRect, &visible);
    ObjectHandle hit = over && PointInRect(mouse, visible) ? HitTestCardParts(self, mouse, kHitSkipCanvas) : nullptr;
    ObjectHandle card = CardOf(self);
    if (hit != self->viewUnderMouse) {
        // Looked up once, before any message goes out, so the old text is cleared and the new one
        // shown in the same place.
        ObjectHandle helpTarget = FindHelpTextTarget(self);
        ObjectHandle old = self->viewUnderMouse;
        // Updated before the messages, so code they run sees the new view. The hit's reference
        // passes to the field, and the old view's is released after its leave message.
        self->viewUnderMouse = hit;
        hit = nullptr;   // the field holds it now
        if (old != nullptr && old != kNoViewYet) {
            ShowHelpText(PartOf(old), nullptr, helpTarget, false);
            SendTo(PartOf(old), "mouseleave");
            Release(old);
        }
        if (self->viewUnderMouse != nullptr) {
            ShowHelpText(PartOf(self->viewUnderMouse), nullptr, helpTarget, true);
            SendTo(PartOf(self->viewUnderMouse), "mouseenter");
        } else {
            ShowHelpText(card, self->background, helpTarget, true);
        }
        Release(helpTarget);
        return 1;
    }
    Release(hit);
    // Over a part the passes alternate, "mousewithin" then "idle", so the card still gets its idle
    // messages. Over the bare card each such pass sends "idle".
    if (self->viewUnderMouse == nullptr || self->idleToggle != 0) {
        self->idleToggle = 0;
        SendTo(card, "idle", onlyOwners != 0);
    } else {
        self->idleToggle = 1;
        SendTo(PartOf(self->viewUnderMouse), "mousewithin");
    }
    return 1;
}

intptr_t VCrd_Idle(CardView* self) {
    SendSuper<OperationMethod>(CardViewClass, self, kSelIdle);
    // Nothing more happens until the application says idle is due; the state is then reset before
    // the card's pass runs. With a tool active no card messages are sent and the answer is 1.
    if (AskApplication(SelectorOf("IsIdleDue")) == 0) return 0;
    AskApplication(SelectorOf("ResetIdleState"));
    if (self->editTool == kBrowseTool) {
        VCrd_CardIdle(self, 0);
        return 0;
    }
    return 1;
}

intptr_t VCrd_SetFocus(CardView* self, uint8_t flag) {
    if (self->view.parent != nullptr && _GTN_UNDERSTANDS(self->view.parent, SelectorOf("SetFocus")))
        Send<intptr_t(uint8_t)>(self->view.parent, SelectorOf("SetFocus"), flag);
    return 0;
}

// The parent's answer counts if it understands the message; otherwise the inherited method
// decides.
intptr_t VCrd_RestoreFocus(CardView* self) {
    if (self->view.parent != nullptr && _GTN_UNDERSTANDS(self->view.parent, kSelRestoreFocus))
        return Send<OperationMethod>(self->view.parent, kSelRestoreFocus);
    return SendSuper<OperationMethod>(CardViewClass, self, kSelRestoreFocus);
}

// The message carries the character in quotes, as in keydown "a". A script that takes it stops the
// inherited handling.
intptr_t VCrd_KeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    const std::string line = std::string("keydown \"") + char(character) + "\"";
    if (SendTo(CardOf(self), line)) return 1;
    return SendSuper<KeyMethod>(CardViewClass, self, kSelKeyPressed, character, modifiers, keyCode);
}

intptr_t VCrd_CommandKeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    // Codes 28 and 29 are the left and right arrows, here leading to the first and last card. The
    // key is taken even when navigation fails.
    if ((modifiers & kCtrl) != 0 && (character == 28 || character == 29)) {
        GoRelative(self, character == 28 ? kGoFirst : kGoLast);
        return 1;
    }
    return SendSuper<KeyMethod>(CardViewClass, self, kSelCommandKeyPressed, character, modifiers, keyCode);
}

// Scripts are asked before the built-in action in each branch, except that Return and Enter reach
// the card only while this view is the modal handler.
intptr_t VCrd_SpecialKey(CardView* self, uint8_t code, uint16_t modifiers, uint8_t keyCode) {
    if (code >= 28 && code <= 31) {
        if (SendArrowKey(self, code)) return 1;
        // A nonzero answer leaves the arrows to text, and Alt overrides that. Otherwise left and
        // right go to the neighbouring cards, and up and down step through the history with 0 and
        // 1.
        const intptr_t arrows = AskApplication(SelectorOf("GetTextArrows"));
        if (arrows == 0 || (modifiers & kAlt) != 0) {
            if (code == 28) GoRelative(self, kGoPrevious);
            else if (code == 29) GoRelative(self, kGoNext);
            else StepHistory(self, code == 30 ? 0 : 1);
            return 1;
        }
        return ViewSpecialKey(self, code, modifiers, keyCode);
    }
    if (code == 9) {
        if (SendTo(CardOf(self), "tabkey")) return 1;
        if (self->editTool == kBrowseTool) return ViewSpecialKey(self, code, modifiers, keyCode);
        // With a tool, Tab moves the selection to another part, Shift going backwards. The key is
        // taken but does nothing while a paint selection exists.
        if (self->selectedView != nullptr && self->paintSelection == 0)
            VCrd_TabToNextField(self, self->selectedView, uint8_t((modifiers & kShift) != 0 ? 1 : 0));
        return 1;
    }
    if (code == 13 || code == 3) {
        ObjectHandle modal = SlotHandler(kModalSlot);
        const bool isModal = modal == self;
        // The slot's reference is given back once the comparison is made; only the result is used
        // afterwards.
        Release(modal);
        if (isModal && SendTo(CardOf(self), code == 13 ? "returnkey" : "enterkey")) return 1;
        return ViewSpecialKey(self, code, modifiers, keyCode);
    }
    const int number = FunctionKeyNumber(keyCode);
    if (number != 0 && SendTo(CardOf(self), "functionkey " + std::to_string(number))) return 1;
    return ViewSpecialKey(self, code, modifiers, keyCode);
}

// Searches both layers as one ring, the background's entries first and the card's after them.
// While browsing, a shown part must accept Tab; with a tool, any shown part will do except a
// canvas at the bottom.
intptr_t VCrd_TabToNextField(CardView* self, ObjectHandle view, uint8_t backwards) {
    const int32_t bgCount = self->backgroundList.count;
    const int32_t total = bgCount + self->cardList.count;
    const bool browse = self->editTool == kBrowseTool;
    auto entryAt = [&](int32_t position) -> PartViewEntry* {
        return position < bgCount ? &PartEntries(self->backgroundList)[position]
                                  : &PartEntries(self->cardList)[position - bgCount];
    };
    auto qualifies = [&](int32_t position) {
        PartViewEntry* entry = entryAt(position);
        if (entry->shown == 0) return false;
        const int32_t index = position < bgCount ? position : position - bgCount;
        if (!browse && IsCanvasAtBottom(position < bgCount ? PartEntries(self->backgroundList)
                                                           : PartEntries(self->cardList),
                                        index))
            return false;
        if (browse && Send<intptr_t()>(entry->view, kSelAcceptTab) == 0) return false;
        return true;
    };
    int32_t start = 0;
    if (view != nullptr) {
        bool background = false;
        const int32_t index = PartViewIndex(self, view, nullptr, &background);
        start = background ? index : bgCount + index;
    }
    ObjectHandle chosen = nullptr;
    if (total > 0) {
        for (int32_t step = 1; step < total && chosen == nullptr; ++step) {
            // The remainder of a negative number is negative in C++, so the total is added once
            // more. With 5 entries, start 1 and 3 steps back, -2 becomes position 3.
            const int32_t position = backwards != 0 ? ((start - step) % total + total) % total : (start + step) % total;
            if (qualifies(position)) chosen = entryAt(position)->view;
        }
    }
    // The ring search leaves out the starting view, so it is tried last. It is chosen again only
    // if it is visible and, while browsing, still accepts Tab; failing that, the selection is
    // cleared.
    if (chosen == nullptr && view != nullptr) {
        if (browse) Select(self, nullptr);
        const bool visible = Send<intptr_t()>(view, kSelGetVisible) != 0;
        if (visible && (!browse || Send<intptr_t()>(view, kSelAcceptTab) != 0)) chosen = view;
    }
    if (chosen == nullptr) {
        Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, nullptr, uint8_t(0), uint8_t(0));
        return 0;
    }
    if (browse) Send<intptr_t(int32_t, int32_t)>(chosen, kSelSetSelection, int32_t(0), int32_t(-1));
    Select(self, chosen);
    return 0;
}

// Lets other code break off a drag. No last step is made, and still-down messages that follow find
// no target.
void EndCardViewPartDrag(CardView* self) { EndPartDrag(self); }

intptr_t VCrd_SetCapture(CardView* self, uint8_t flag) {
    const uint8_t captured = flag != 0 ? 1 : 0;
    // A repeated call with the same state stops here, so the application and the window hear of
    // each change once.
    if (captured == self->capture) return 0;
    self->capture = captured;
    const Selector disableAutoSave = SelectorOf("DisableAutoSave");
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, disableAutoSave))
        Send<intptr_t(uint8_t)>(TheApplication, disableAutoSave, captured);
    ObjectHandle window = CardViewWindow(self);
    if (_GTN_UNDERSTANDS(window, kSelSetCapture)) Send<intptr_t(uint8_t)>(window, kSelSetCapture, captured);
    return 0;
}

// The undo action of a move or resize: the rectangle it replaced.
intptr_t CardViewUndoPartRect(CardView*, int16_t code, Handle data) {
    // Null when the record is still too small to hold a rectangle, as it may be at kUndoBegin.
    // That case fetches the data pointer again after resizing, because the block may have moved.
    auto* stored = GetHandleSize(data) >= sizeof(RectUndo) ? static_cast<RectUndo*>(HandleData(data)) : nullptr;
    switch (code) {
        case kUndoBegin:
            // On failure the remembered rectangle stays where it is, and DragPartStep releases its
            // part.
            if (g_rememberedRect.part == nullptr || !ResizeHandle(data, sizeof(RectUndo))) return 0;
            *static_cast<RectUndo*>(HandleData(data)) = g_rememberedRect;
            g_rememberedRect.part = nullptr;   // the record keeps the reference
            return 1;
        case kUndoUndo:
        case kUndoRedo: {
            if (stored == nullptr || stored->part == nullptr) return 0;
            // Read before the old rectangle is put back, then stored in its place. Each call thus
            // swaps the two, which is why undo and redo share this code.
            const PortRect now = PartRect(stored->part);
            Send<InfoSetRectMethod>(stored->part, kSelSetRectangle, &stored->rect);
            stored->rect = now;
            return 1;
        }
        case kUndoDiscard:
            if (stored != nullptr && stored->part != nullptr) {
                ObjectHandle part = stored->part;
                stored->part = nullptr;
                Release(part);
            }
            return 1;
        default:
            return 0;
    }
}
