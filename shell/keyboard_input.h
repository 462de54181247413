// Keyboard input: every key message of the program's windows becomes one key
// event (a typed character, a burst of up to 16 characters read ahead from
// the queue, a Ctrl key or a special key), offered to the current command
// handler, then to the handler of the other slot, with one beep when neither
// takes it. The key and button questions of scripts are the command layer's
// (commands/clock_input_functions.h).
#pragma once
#include <cstdint>

#include "platform/win/win.h"

// Event kinds.
inline constexpr int16_t kKeyTyped = 0;
inline constexpr int16_t kKeyBurst = 1;
inline constexpr int16_t kKeyCtrl = 2;
inline constexpr int16_t kKeySpecial = 3;
inline constexpr int kMaxKeyBurst = 16;
// The special code of Ctrl+Return.
inline constexpr uint8_t kSpecialEnter = 3;

struct KeyEventFields {
    int16_t kind;
    uint8_t character;
    uint8_t keyCode;
    uint16_t modifiers;
};

struct KeyEventRecord {
    // The key message being handled.
    uint8_t pendingIsCharacter;
    uint8_t pendingCharacter;   // in the system's character set
    uint8_t pendingKeyCode;
    uint16_t pendingModifiers;
    // The burst.
    int16_t burstCount;
    uint8_t burstCharacters[kMaxKeyBurst];
    uint8_t burstKeyCodes[kMaxKeyBurst];
    uint16_t burstModifiers[kMaxKeyBurst];
    KeyEventFields current;
    KeyEventFields second;   // a key that ended a burst
};
// The record of the key message last handled (tests read it).
const KeyEventRecord& LastKeyEvent();

// True when a handler took the event or a beep was given; false when the
// key is no event.
bool DispatchKeyEvent(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Modifier bits of the message being handled (synchronous key state).
uint16_t GetModifierBits();
// 1 to 15 for F1 to F15, else 0.
int16_t FunctionKeyNumber(int virtualKey);
// The special-key code of a key-down's virtual key.
uint8_t SpecialKeyCode(int virtualKey);
// False while a button message waits in the queue; else whether the
// primary button is down.
bool IsMouseStillDown();
