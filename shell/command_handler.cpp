// CommandHandler (CmdH): the handler chains, the three slots with their
// focus slot, command search along the chains and the focus restore.
#include "shell/command_handler.h"

#include "objects/class_registration.h"

// Routes commands, keys and idle time through chains of handlers whose heads sit in three retained
// slots. Activating a handler puts it in the slot its own field names and, unless that is the
// modal one, moves the focus there; deactivating it hands over to the next handler in its chain.
// Keys and idle time pass down the chain unless a subclass overrides the forwarding, while a
// command search asks handler after handler and answers a retained one. A filled modal slot shuts
// the other two out of command searches.
ClassRecord* CommandHandlerClass = nullptr;

namespace {

// The slots hold their handlers retained.
ObjectHandle g_slots[kSlotCount] = {nullptr, nullptr, nullptr};
// Holds 0 or 1, never the modal slot, because the other slot is found as 1 - g_focusSlot: 1 - 0
// gives 1 and 1 - 1 gives 0.
int g_focusSlot = kDocumentSlot;

CommandHandler* AsHandler(ObjectHandle object) { return static_cast<CommandHandler*>(object); }

CommandHandlerClassData* ClassDataOf(ClassRecord* classRecord) {
    return static_cast<CommandHandlerClassData*>(ClassVariables(classRecord));
}

bool InChain(ObjectHandle start, ObjectHandle handler) {
    // A chain is short; the bound keeps a damaged loop from running forever.
    int steps = 0;
    for (ObjectHandle at = start; at != nullptr && steps < 10000; ++steps) {
        if (at == handler) return true;
        at = AsHandler(at)->nextHandler;
    }
    return false;
}

ObjectHandle FindInChain(ObjectHandle start, Selector command, uint32_t argument, void* record) {
    if (start == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(
        Send<FindCommandHandlerMethod>(start, kSelFindCommandHandler, command, argument, record));
}

// Sends the same selector on, so an override further down the chain gets its turn; the end of the
// chain answers 0, meaning nobody took the key.
intptr_t Forward(CommandHandler* self, Selector selector, uint8_t a, uint16_t b, uint8_t c) {
    if (self->nextHandler == nullptr) return 0;
    return Send<KeyMethod>(self->nextHandler, selector, a, b, c);
}

intptr_t CmdH_CommandKeyPressed(CommandHandler* self, uint8_t character, uint16_t modifiers,
                                uint8_t keyCode) {
    return Forward(self, kSelCommandKeyPressed, character, modifiers, keyCode);
}

// The command is sent in query mode, and the first handler with a nonzero answer ends the search.
// Only that handler is retained; those before it pass the result through, so the caller owes a
// single release.
intptr_t CmdH_FindCommandHandler(CommandHandler* self, Selector command, uint32_t argument,
                                 void* record) {
    // A class that does not have the command is skipped without being asked.
    if (_GTN_UNDERSTANDS(self, command) &&
        Send<CommandMethod>(self, command, kCommandQuery, argument, record) != 0) {
        Retain(self);
        return reinterpret_cast<intptr_t>(self);
    }
    return reinterpret_cast<intptr_t>(FindInChain(self->nextHandler, command, argument, record));
}

intptr_t CmdH_Nothing(CommandHandler*) { return 0; }

intptr_t CmdH_Idle(CommandHandler* self) {
    return self->nextHandler != nullptr ? Send<intptr_t()>(self->nextHandler, kSelIdle) : 0;
}

intptr_t CmdH_IsInstalledHandler(CommandHandler* self) {
    for (ObjectHandle slot : g_slots)
        if (InChain(slot, self)) return 1;
    return 0;
}

intptr_t CmdH_KeyPressed(CommandHandler* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    return Forward(self, kSelKeyPressed, character, modifiers, keyCode);
}

// Each key goes through self's own KeyPressed, so a subclass override sees them one by one. A
// handled key does not stop the loop; the answer is 1 if at least one was taken, and 0 for a count
// of zero or less.
intptr_t CmdH_KeysPressed(CommandHandler* self, const uint8_t* characters, const uint16_t* modifiers,
                          const uint8_t* keyCodes, int16_t count) {
    bool any = false;
    for (int16_t i = 0; i < count; ++i)
        if (Send<KeyMethod>(self, kSelKeyPressed, characters[i], modifiers[i], keyCodes[i]) != 0) any = true;
    return any ? 1 : 0;
}

intptr_t CmdH_SetActive(CommandHandler* self, uint8_t flag) {
    if (flag != 0)
        ActivateHandler(self);
    else
        DeactivateHandler(self);
    return 0;
}

intptr_t CmdH_SetNextHandler(CommandHandler* self, ObjectHandle handler) {
    self->nextHandler = handler;
    return 0;
}

// Links the given handler in front of self and overwrites its earlier link, but leaves the slots
// alone. With A in slot 0, inserting B sets B's slot to 0 and its next handler to A; B becomes the
// head only through ActivateHandler, and deactivating B then brings A back.
intptr_t CmdH_InsertHandler(CommandHandler* self, ObjectHandle handler) {
    if (handler == nullptr) return 0;
    AsHandler(handler)->slot = self->slot;
    AsHandler(handler)->nextHandler = self;
    return 0;
}

intptr_t CmdH_SpecialKey(CommandHandler* self, uint8_t code, uint16_t modifiers, uint8_t keyCode) {
    return Forward(self, kSelSpecialKey, code, modifiers, keyCode);
}

intptr_t CmdH_ReleaseAllHandlers(ClassRecord*) {
    for (ObjectHandle& slot : g_slots) {
        ObjectHandle held = slot;
        // Emptied before the release, so that code run by the release no longer finds the handler
        // in its slot.
        slot = nullptr;
        Release(held);
    }
    g_focusSlot = kDocumentSlot;
    return 0;
}

// A modal chain that finds nothing ends the search with null; documents and palettes are not
// tried. Otherwise the focus chain is asked first and the other chain second, so the focus decides
// when both could take the command.
intptr_t CmdH_CanCommand(ClassRecord*, Selector command, uint32_t argument, void* record) {
    if (g_slots[kModalSlot] != nullptr)
        return reinterpret_cast<intptr_t>(FindInChain(g_slots[kModalSlot], command, argument, record));
    ObjectHandle found = FindInChain(g_slots[g_focusSlot], command, argument, record);
    if (found == nullptr) found = FindInChain(g_slots[1 - g_focusSlot], command, argument, record);
    return reinterpret_cast<intptr_t>(found);
}

intptr_t CmdH_DoRestoreFocus(ClassRecord*) {
    ObjectHandle candidate = nullptr;
    if (g_slots[kModalSlot] != nullptr) {
        candidate = g_slots[kModalSlot];
    } else {
        candidate = g_slots[kPaletteSlot];
        if (g_focusSlot != kPaletteSlot) {
            // Only while the application alone has the document focus.
            ObjectHandle document = g_slots[kDocumentSlot];
            // Nothing behind the document head means its chain has one handler at most. With focus
            // 0, an empty document slot and palette P, the focus becomes 1 and P gets
            // RestoreFocus; with two chained document handlers, nobody does.
            const bool onlyApplication = document == nullptr || AsHandler(document)->nextHandler == nullptr;
            if (onlyApplication && candidate != nullptr)
                g_focusSlot = kPaletteSlot;
            else
                candidate = nullptr;
        }
    }
    if (candidate != nullptr) Send<intptr_t()>(candidate, kSelRestoreFocus);
    // Cleared even when no handler was told, so one request leads to one attempt.
    SetRestoreFocusPending(0);
    return 0;
}

// The flag is CommandHandler's own, whichever subclass is asked.
intptr_t CmdH_SetRestoreFocusPending(ClassRecord*, int16_t value) {
    SetRestoreFocusPending(value);
    return 0;
}

intptr_t CmdH_Free(CommandHandler* self) {
    self->nextHandler = nullptr;
    return SendSuper<OperationMethod>(CommandHandlerClass, self, kSelFree);
}

intptr_t CmdH_Init(CommandHandler* self) {
    SendSuper<OperationMethod>(CommandHandlerClass, self, kSelInit);
    self->nextHandler = nullptr;
    self->slot = kDocumentSlot;
    return 0;
}

// Any handler being marked also marks the slot heads, which are held outside of any object.
// Marking a head comes back to this method, and the mark test is what ends that recursion.
intptr_t CmdH_MarkReferences(CommandHandler* self) {
    SendSuper<OperationMethod>(CommandHandlerClass, self, kSelMarkReferences);
    for (ObjectHandle slot : g_slots)
        if (slot != nullptr && static_cast<ObjectHeader*>(slot)->mark == 0)
            Send<OperationMethod>(slot, kSelMarkReferences);
    return 0;
}

intptr_t CmdH_InitClass(ClassRecord* classRecord) {
    // No release is made here, so the slots must not hold handlers when this runs.
    for (ObjectHandle& slot : g_slots) slot = nullptr;
    g_focusSlot = kDocumentSlot;
    ClassDataOf(classRecord)->restoreFocusPending = 0;
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&CmdH_CommandKeyPressed>(kSelCommandKeyPressed),
    Bind<&CmdH_FindCommandHandler>(kSelFindCommandHandler),
    Bind<&CmdH_Nothing>(kSelGotFocus),
    Bind<&CmdH_Idle>(kSelIdle),
    Bind<&CmdH_IsInstalledHandler>(kSelIsInstalledHandler),
    Bind<&CmdH_KeyPressed>(kSelKeyPressed),
    Bind<&CmdH_Nothing>(kSelLostFocus),
    Bind<&CmdH_KeysPressed>(kSelKeysPressed),
    Bind<&CmdH_Nothing>(kSelRestoreFocus),
    Bind<&CmdH_SetActive>(kSelSetActive),
    Bind<&CmdH_SetNextHandler>(kSelSetNextHandler),
    Bind<&CmdH_InsertHandler>(kSelInsertHandler),
    Bind<&CmdH_SpecialKey>(kSelSpecialKey),
    Bind<&CmdH_ReleaseAllHandlers>(kSelReleaseAllHandlers),
    Bind<&CmdH_CanCommand>(kSelCanCommand),
    Bind<&CmdH_DoRestoreFocus>(kSelDoRestoreFocus),
    Bind<&CmdH_SetRestoreFocusPending>(kSelSetRestoreFocusPending),
};

const MethodBinding kOverrides[] = {
    Bind<&CmdH_Free>(kSelFree),
    Bind<&CmdH_Init>(kSelInit),
    Bind<&CmdH_MarkReferences>(kSelMarkReferences),
    Bind<&CmdH_Nothing>(kSelValidate),
    Bind<&CmdH_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kCommandHandlerRegistration = {
    &CommandHandlerClass, kCommandHandlerClassDataSize, sizeof(CommandHandler), kNewOperations,
    kOverrides, &CmdH_InitClass, nullptr,
};

int FocusSlot() { return g_focusSlot; }

// The flag lives in the class variables, so it reads as 0, and setting it does nothing, while
// there is no class record.
int16_t RestoreFocusPending() {
    return CommandHandlerClass != nullptr ? ClassDataOf(CommandHandlerClass)->restoreFocusPending : 0;
}

void SetRestoreFocusPending(int16_t value) {
    if (CommandHandlerClass != nullptr) ClassDataOf(CommandHandlerClass)->restoreFocusPending = value;
}

// A null handler or a slot number of 3 or more is ignored.
void ActivateHandler(ObjectHandle handler) {
    if (handler == nullptr) return;
    const uint16_t slot = AsHandler(handler)->slot;
    if (slot >= kSlotCount) return;
    if (slot != kModalSlot) g_focusSlot = slot;
    // The focus has already moved by now, so activating a slot's present head again switches the
    // focus without sending GotFocus or LostFocus.
    if (g_slots[slot] == handler) return;
    ObjectHandle old = g_slots[slot];
    // The new handler is retained and stored before the old one hears LostFocus, so a handler that
    // looks at the slots then sees the new head. The old one is released only after its message,
    // which keeps it alive while it runs.
    Retain(handler);
    g_slots[slot] = handler;
    if (old != nullptr) {
        Send<intptr_t()>(old, kSelLostFocus);
        Release(old);
    }
    Send<intptr_t()>(handler, kSelGotFocus);
}

// Only the head of a slot can be deactivated; a handler further down its chain is left as it is.
void DeactivateHandler(ObjectHandle handler) {
    if (handler == nullptr) return;
    const uint16_t slot = AsHandler(handler)->slot;
    if (slot >= kSlotCount || g_slots[slot] != handler) return;
    if (AsHandler(handler)->nextHandler != nullptr) {
        ActivateHandler(AsHandler(handler)->nextHandler);
        return;
    }
    // The last handler of a modal chain must leave its slot, since a filled modal slot keeps
    // commands from the others. In the other two slots the handler stays and only the focus
    // returns to documents.
    if (slot == kModalSlot) {
        g_slots[kModalSlot] = nullptr;
        Release(handler);
    } else {
        g_focusSlot = kDocumentSlot;
    }
}

ObjectHandle SlotHandler(int slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    Retain(g_slots[slot]);
    return g_slots[slot];
}

ObjectHandle CurrentCommandTarget() {
    ObjectHandle target = g_slots[kModalSlot] != nullptr ? g_slots[kModalSlot] : g_slots[g_focusSlot];
    Retain(target);
    return target;
}

ObjectHandle OtherSlotHandler() {
    if (g_slots[kModalSlot] != nullptr) return nullptr;
    ObjectHandle other = g_slots[1 - g_focusSlot];
    Retain(other);
    return other;
}

// Only a chain's head counts as active, and while a modal handler is present only that one does.
bool IsActiveHandler(ObjectHandle handler) {
    if (g_slots[kModalSlot] != nullptr) return handler == g_slots[kModalSlot];
    return handler != nullptr && AsHandler(handler)->slot == g_focusSlot && g_slots[g_focusSlot] == handler;
}
