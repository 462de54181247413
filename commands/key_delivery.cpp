/*
 * Offers a script-made key to the accelerators and then to at most two command handlers, stopping
 * at the first that takes it. The accelerators and the order of the handlers come from a
 * replaceable host table, and without one the handlers alone are asked. The scanner state is
 * shared with whatever scripts the handlers run, so it is saved before the first call and put back
 * afterwards.
 */
#include "commands/key_delivery.h"

#include "platform/util/scope_exit.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/vocabulary.h"
#include "shell/command_handler.h"

namespace {

const KeyDeliveryHost* Host = nullptr;

bool OfferToAccelerators(uint8_t character, uint16_t keyCode, uint16_t modifiers) {
    return Host != nullptr && Host->dispatchAccelerator != nullptr &&
           Host->dispatchAccelerator(character, keyCode, modifiers);
}

bool CallKeyOperation(ObjectHandle handler, Selector operation, uint8_t character, uint16_t keyCode,
                      uint16_t modifiers) {
    // Only the low byte of the key code is passed on, so the command key flag is lost here; the
    // operation chosen by the caller has to carry that fact.
    return Send<KeyMethod>(handler, operation, character, modifiers, uint8_t(keyCode & 0xff)) != 0;
}

}  // namespace

// Keeps the pointer, not a copy, so the table must outlive its use here.
void SetKeyDeliveryHost(const KeyDeliveryHost* host) { Host = host; }

void DeliverKeyToHandlers(Selector operation, uint8_t character, uint16_t keyCode, uint16_t modifiers) {
    // Keys with code 0 or 0x200 skip the accelerators unless they are Escape or a special key with
    // character 0. An arrow key, sent as code 0 and character 28 to 31, therefore goes straight to
    // the handlers.
    if (keyCode != 0 && keyCode != 0x200) {
        if ((keyCode & kCommandKeyFlag) != 0) operation = kSelCommandKeyPressed;
        if (OfferToAccelerators(character, keyCode, modifiers)) return;
    } else if ((operation == kSelSpecialKey && character == 0) || character == kEscapeChar) {
        if (OfferToAccelerators(character, keyCode, modifiers)) return;
    }
    // Two handlers held for one key.
    Retained<> first(CurrentCommandTarget());
    Retained<> second(OtherSlotHandler());
    // After this, an empty first means that neither slot has a handler, and the key is dropped.
    if (!first) std::swap(first, second);
    if (!first) return;
    if (second && Host != nullptr && Host->keyOrder != nullptr && Host->keyOrder(first.get()) == 1)
        std::swap(first, second);
    // A handler may run scripts; the calling statement goes on from here.
    const TokenState place = TheTokenState;
    ScopeExit backToPlace([&place] { TheTokenState = place; });
    if (!CallKeyOperation(first.get(), operation, character, keyCode, modifiers) && second) {
        // The second handler must start from the same scanner state as the first; the guard above
        // covers only the way out, by return or by exception.
        TheTokenState = place;
        CallKeyOperation(second.get(), operation, character, keyCode, modifiers);
    }
}

uint16_t ReadModifierKeys() {
    if (!AcceptWord(kWordWith)) return 0;
    uint16_t modifiers = 0;
    for (;;) {
        if (AcceptWord(kWordShiftKey))
            modifiers |= kModifierShift;
        else if (AcceptWord(kWordOptionKey) || AcceptWord(kWordAltKey))
            modifiers |= kModifierAlt;
        else if (AcceptWord(kWordCommandKey) || AcceptWord(kWordCtrlKey))
            modifiers |= kModifierControl;
        else
            RaiseScriptError(kErrModifierKeyExpected);
        // A comma demands another modifier. "with shiftkey, optionkey" gives 0x0200 | 0x0800 =
        // 0x0A00, and naming a key twice changes nothing.
        if (!AcceptToken(kTokenComma)) return modifiers;
    }
}
