// The card view's operations kept in its input and command files, which
// the card view's method tables (card_view.cpp) name. The input file holds
// the mouse, keyboard, idle and focus operations; the command file the undo
// actions and the menu commands.
#pragma once
#include <cstdint>

#include "shell/card_view.h"

// ---- card_view_input.cpp
intptr_t VCrd_CardIdle(CardView* self, uint8_t onlyOwners);
intptr_t VCrd_GetClickPoint(CardView* self, PortPoint* point);
intptr_t VCrd_SetFocus(CardView* self, uint8_t flag);
intptr_t VCrd_TabToNextField(CardView* self, ObjectHandle view, uint8_t backwards);
intptr_t VCrd_CommandKeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode);
intptr_t VCrd_Idle(CardView* self);
intptr_t VCrd_KeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode);
intptr_t VCrd_MouseAdjust(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_MouseDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_MouseStillDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_MouseUp(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RMouseDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RMouseStillDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RMouseUp(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RestoreFocus(CardView* self);
intptr_t VCrd_SpecialKey(CardView* self, uint8_t code, uint16_t modifiers, uint8_t keyCode);

// The undo action of a part's move or resize (undo manager codes).
intptr_t CardViewUndoPartRect(CardView* self, int16_t code, Handle data);

// ---- card_view_commands.cpp: undo actions (mode 0 remember, 1 undo, 2
// redo, 3 discard) and menu commands (mode 0 asks, 1 performs).
intptr_t VCrd_UndoAction(CardView* self, intptr_t mode, intptr_t record);
intptr_t VCrd_Command(CardView* self, uint16_t mode, uint32_t argument, void* query);
intptr_t VCrd_CmdUndo(CardView* self, uint16_t mode, uint32_t argument, void* query);
intptr_t VCrd_CmdSave(CardView* self, uint16_t mode, uint32_t argument, void* query);
intptr_t VCrd_CmdObjectBack(CardView* self, uint16_t mode, uint32_t argument, void* query);
intptr_t VCrd_CmdObjectCloser(CardView* self, uint16_t mode, uint32_t argument, void* query);
intptr_t VCrd_CmdObjectFarther(CardView* self, uint16_t mode, uint32_t argument, void* query);
intptr_t VCrd_CmdObjectFront(CardView* self, uint16_t mode, uint32_t argument, void* query);
// Where a failed save's pending error is shown (the program installs it).
void SetCardViewErrorReporter(void (*show)());
void ShowCardViewPendingError();
