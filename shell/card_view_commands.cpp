// The card view's undo actions and menu commands. Until the card view's
// own commands are here, none of them is available: a query answers 0, so
// the command passes on along the command-handler chain, and an undo action
// has nothing to undo.
#include "shell/card_view_operations.h"

intptr_t VCrd_UndoAction(CardView*, intptr_t, intptr_t) { return 0; }
intptr_t VCrd_Command(CardView*, uint16_t, uint32_t, void*) { return 0; }
