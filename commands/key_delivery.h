// Keys that scripts make (the keyboard commands, type, click and drag's
// modifier keys): each key goes to the keyboard accelerators first, then to
// the current command handler and the handler of the other focus slot, the
// way a real key press is offered.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// The modifier bits of a script-made key or click.
inline constexpr uint16_t kModifierControl = 0x0100;
inline constexpr uint16_t kModifierShift = 0x0200;
inline constexpr uint16_t kModifierAlt = 0x0800;
// The key code's bit that makes a key a command key.
inline constexpr uint16_t kCommandKeyFlag = 0x100;
inline constexpr uint8_t kEscapeChar = 27;

// What key delivery needs beyond the command handlers; each entry may be null.
struct KeyDeliveryHost {
    // The keyboard accelerators: true when one took the key.
    bool (*dispatchAccelerator)(uint8_t character, uint16_t keyCode, uint16_t modifiers);
    // A handler's key order: 1 asks the other slot's handler first.
    int16_t (*keyOrder)(ObjectHandle handler);
};
void SetKeyDeliveryHost(const KeyDeliveryHost* host);

// Offers a key to the accelerators and the handlers. `operation` is
// kSelSpecialKey or kSelKeyPressed; a key code with kCommandKeyFlag goes as
// kSelCommandKeyPressed. The scanner stands where it stood before, whatever
// scripts the handlers ran; errors pass on after the clean-up.
void DeliverKeyToHandlers(Selector operation, uint8_t character, uint16_t keyCode, uint16_t modifiers);

// "with <modifier>[, <modifier>...]" at the scanner: the modifier bits, 0
// when no "with" follows; 138 "modifier key expected" for another word.
uint16_t ReadModifierKeys();
