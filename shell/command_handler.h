// Command handlers: the objects that menu commands, keys and idle time go
// to. Handlers form chains through their next-handler link; three slots hold
// the active chains (0 documents, 1 palettes, 2 a modal dialog), one of
// slots 0 and 1 being the focus slot. A command is an operation taking
// (mode, argument, query record): mode 0 asks whether it is available now,
// mode 1 performs it.
#pragma once
#include <cstdint>

#include "objects/stack_resources.h"   // kSelSetActive
#include "runtime/call.h"

struct ClassRegistration;

extern ClassRecord* CommandHandlerClass;
extern const ClassRegistration kCommandHandlerRegistration;

// Fields after the object header.
struct CommandHandler {
    ObjectHeader header;
    ObjectHandle nextHandler;   // asked after this one; not retained
    uint16_t slot;              // kDocumentSlot, kPaletteSlot or kModalSlot
};

// Class variables after Object's.
struct CommandHandlerClassData {
    int32_t objectVariable;
    int16_t restoreFocusPending;
};
inline constexpr uint16_t kCommandHandlerClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(CommandHandlerClassData));

inline constexpr uint16_t kDocumentSlot = 0;
inline constexpr uint16_t kPaletteSlot = 1;
inline constexpr uint16_t kModalSlot = 2;
inline constexpr int kSlotCount = 3;

// Command modes.
inline constexpr uint16_t kCommandQuery = 0;
inline constexpr uint16_t kCommandPerform = 1;

// New operations of CommandHandler, in method-table order.
inline constexpr Selector kSelCommandKeyPressed = SelectorOf("CommandKeyPressed");
inline constexpr Selector kSelFindCommandHandler = SelectorOf("FindCommandHandler");
inline constexpr Selector kSelGotFocus = SelectorOf("GotFocus");
inline constexpr Selector kSelIdle = SelectorOf("Idle");
inline constexpr Selector kSelIsInstalledHandler = SelectorOf("IsInstalledHandler");
inline constexpr Selector kSelKeyPressed = SelectorOf("KeyPressed");
inline constexpr Selector kSelLostFocus = SelectorOf("LostFocus");
inline constexpr Selector kSelKeysPressed = SelectorOf("KeysPressed");
inline constexpr Selector kSelRestoreFocus = SelectorOf("RestoreFocus");
// kSelSetActive: objects/stack_resources.h
inline constexpr Selector kSelSetNextHandler = SelectorOf("SetNextHandler");
inline constexpr Selector kSelInsertHandler = SelectorOf("InsertHandler");
inline constexpr Selector kSelSpecialKey = SelectorOf("SpecialKey");
inline constexpr Selector kSelReleaseAllHandlers = SelectorOf("ReleaseAllHandlers");
inline constexpr Selector kSelCanCommand = SelectorOf("CanCommand");
inline constexpr Selector kSelDoRestoreFocus = SelectorOf("DoRestoreFocus");
inline constexpr Selector kSelSetRestoreFocusPending = SelectorOf("SetRestoreFocusPending");

// Signatures after the receiver (the handler; the class record for the
// class operations).
using CommandMethod = intptr_t(uint16_t mode, uint32_t argument, void* queryRecord);
using KeyMethod = intptr_t(uint8_t character, uint16_t modifiers, uint8_t keyCode);
using KeysMethod = intptr_t(const uint8_t* characters, const uint16_t* modifiers,
                            const uint8_t* keyCodes, int16_t count);
using FindCommandHandlerMethod = intptr_t(Selector command, uint32_t argument, void* queryRecord);
using HandlerFlagMethod = intptr_t(uint8_t flag);             // SetActive
using HandlerLinkMethod = intptr_t(ObjectHandle handler);     // SetNextHandler, InsertHandler
using RestorePendingMethod = intptr_t(int16_t value);

// The program-wide operations over the slots.
void ActivateHandler(ObjectHandle handler);
void DeactivateHandler(ObjectHandle handler);
// Retained, or null.
ObjectHandle SlotHandler(int slot);
ObjectHandle CurrentCommandTarget();
ObjectHandle OtherSlotHandler();
bool IsActiveHandler(ObjectHandle handler);
int FocusSlot();
// CommandHandler's restore-focus pending flag.
int16_t RestoreFocusPending();
void SetRestoreFocusPending(int16_t value);
