// ComponentView (VCCm): the base of the part views. Its model is a card
// part (a ComponentBase), its parent the card view. It gives every part view
// the defaults the card view relies on: hit testing that respects visibility
// and enabling, visibility, selection messages, the selection frame, the
// edit commands of a selected part and the right mouse button, which it
// reports to the part.
#pragma once
#include <cstdint>

#include "objects/component_info.h"   // VisualInfo
#include "shell/views.h"

extern ClassRecord* ComponentViewClass;
extern const ClassRegistration kComponentViewRegistration;

struct ComponentView {
    View view;
    uint8_t visible;          // 1 at creation
    uint8_t selectionState;   // cleared by SetSelection
};

// Class variables after CommandHandler's: two bytes InitClass clears.
struct ComponentViewClassData {
    CommandHandlerClassData handler;
    uint8_t flags[2];
};
inline constexpr uint16_t kComponentViewClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(ComponentViewClassData));

// New operations of ComponentView, in method-table order.
inline constexpr Selector kSelAcceptTab = SelectorOf("AcceptTab");
inline constexpr Selector kSelCanClose = SelectorOf("CanClose");
inline constexpr Selector kSelChangedSelected = SelectorOf("ChangedSelected");
inline constexpr Selector kSelWantsIdle = SelectorOf("WantsIdle");
inline constexpr Selector kSelDrawSelectionFrame = SelectorOf("DrawSelectionFrame");
inline constexpr Selector kSelEditModeChanged = SelectorOf("EditModeChanged");
// kSelEditScript: objects/persistent_operations.h
inline constexpr Selector kSelAcceptsClick = SelectorOf("AcceptsClick");
inline constexpr Selector kSelEndPrint = SelectorOf("EndPrint");
inline constexpr Selector kSelGetSelectedChunkDesc = SelectorOf("GetSelectedChunkDesc");
inline constexpr Selector kSelGetSelectedLineDesc = SelectorOf("GetSelectedLineDesc");
inline constexpr Selector kSelGetSelection = SelectorOf("GetSelection");
// kSelGetVisible, kSelSetVisible: stackdb/contracts/info_record.h
inline constexpr Selector kSelHasFrame = SelectorOf("HasFrame");
inline constexpr Selector kSelIsSelectable = SelectorOf("IsSelectable");
inline constexpr Selector kSelBeginPrint = SelectorOf("BeginPrint");
inline constexpr Selector kSelSetSelection = SelectorOf("SetSelection");
inline constexpr Selector kSelSetVisualInfo = SelectorOf("SetVisualInfo");
inline constexpr Selector kSelCheckDataModified = SelectorOf("CheckDataModified");
inline constexpr Selector kSelCmdEditInfo = SelectorOf("CmdEditInfo");
inline constexpr Selector kSelCmdEditScript = SelectorOf("CmdEditScript");
// The four menu commands whose selectors are not the hash of their names:
// the menus' command tables carry these values, so the views bind them.
inline constexpr Selector kSelCmdChooseFont = 0x57f389d8;
inline constexpr Selector kSelCmdChooseLineSize = 0x733906e2;
inline constexpr Selector kSelCmdBrushShape = 0x5ee837f4;
inline constexpr Selector kSelCmdPolygonShape = 0x43d51694;
inline constexpr Selector kSelCmdPrint = SelectorOf("CmdPrint");
inline constexpr Selector kSelCmdPrintSelection = SelectorOf("CmdPrintSelection");
inline constexpr Selector kSelCmdUnavailable = SelectorOf("CmdUnavailable");
inline constexpr Selector kSelUpdateNotification = SelectorOf("UpdateNotification");
inline constexpr Selector kSelGetCardWindow = SelectorOf("GetCardWindow");
inline constexpr Selector kSelSetViewRect = SelectorOf("SetViewRect");

// Operations of the card view the part views call.
inline constexpr Selector kSelObjectVisibleChanged = SelectorOf("ObjectVisibleChanged");
inline constexpr Selector kSelRenewPartView = SelectorOf("RenewPartView");
inline constexpr Selector kSelGetInEditMode = SelectorOf("GetInEditMode");

// HitTest's flag: the card view is editing parts.
inline constexpr int16_t kHitEditing = 1;

using ChangedSelectedMethod = intptr_t(uint8_t selected);
using AcceptsClickMethod = intptr_t(PortPoint point, uint32_t press, uint8_t editing, int16_t tool);
using SetVisibleMethod = intptr_t(uint8_t visible);
using SetVisualInfoMethod = intptr_t(const VisualInfo* info);
using EditScriptMethod = intptr_t(intptr_t a, intptr_t b);
using ObjectVisibleChangedMethod = intptr_t(uint8_t visible, ObjectHandle view);
using RenewPartViewMethod = intptr_t(ObjectHandle view);

// The font dialog a part's Choose Font command runs (the part); installed by
// the dialogs. Null: the command is not performed.
using ChooseFontDialogProc = bool (*)(ObjectHandle part);
void SetChooseFontDialog(ChooseFontDialogProc proc);

// The first container up the view tree that is an instance of the class
// (retained), or null; null class: none.
ObjectHandle FindContainerOfClass(ObjectHandle view, ClassRecord* classRecord);
