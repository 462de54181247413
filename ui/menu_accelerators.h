// Keyboard accelerators of menu items: a virtual key with Ctrl, Shift and
// Alt. Each menu bar keeps a table of entries filled by its menu views; two
// tables are current (the global part of the system menu bar and the local
// one of the active stack). Every key press of the message loops and every
// key a script makes is offered to them first; a match chooses the item.
//
// The table does not hold its items and views; views take their entries out
// before they let go of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "runtime/korvin.h"

inline constexpr uint8_t kAccelCtrl = 1, kAccelShift = 2, kAccelAlt = 4;
// The table grows and shrinks in steps of this many entries.
inline constexpr uint16_t kAcceleratorGrowth = 20;

struct AcceleratorEntry {
    uint8_t key;         // virtual-key code
    uint8_t modifiers;   // kAccel*
    uint8_t flag;        // 1: also while a modal dialog is open
    ObjectHandle item;
    ObjectHandle view;
};

struct AcceleratorTable {
    uint16_t capacity = 0;
    std::vector<AcceleratorEntry> entries;   // count() of them used
    uint16_t Count() const { return uint16_t(entries.size()); }
};

AcceleratorTable* NewAcceleratorTable();
void DisposeAcceleratorTable(AcceleratorTable* table);
void SetGlobalAccelerators(AcceleratorTable* table);
void SetLocalAccelerators(AcceleratorTable* table);
AcceleratorTable* GlobalAccelerators();
AcceleratorTable* LocalAccelerators();

// Null table: the current global one. True when the item has the key
// afterwards; false when the key and modifiers belong to another item (a key
// combination keeps its first owner). An item has at most one entry.
bool AddAcceleratorEntry(AcceleratorTable* table, ObjectHandle view, ObjectHandle item, uint8_t key,
                         uint8_t modifiers, uint8_t flag);
// Removes the view's entries for the item (null: all of the view's).
bool RemoveAccelerators(AcceleratorTable* table, ObjectHandle view, ObjectHandle item);

// "Ctrl+Alt+Shift+" order, then F1..F24, a key name, or the key as a character.
std::string FormatAcceleratorText(uint8_t key, uint8_t modifiers);
// False when the text names no key (an F number outside 1..24).
bool ParseAcceleratorText(const std::string& text, uint8_t* key, uint8_t* modifiers);

// The message loops' pre-translation: true when the key was taken.
bool TranslateMenuAccelerator(win::HWND frame, win::MSG* message);
// A key a script makes (modifier bits 0x100 Ctrl, 0x200 Shift, 0x800 Alt).
bool DispatchAcceleratorChar(uint8_t character, uint16_t modifierBits, uint16_t keyCode);
// The lookup and its action.
bool DispatchAccelerator(uint8_t key, uint8_t modifiers, win::HWND frame, win::HWND messageWindow);

// How a matched entry runs (the menu road installs it): make the view the
// active menu view and choose the item.
using AcceleratorRunner = void (*)(win::HWND frame, ObjectHandle view, ObjectHandle item);
void SetAcceleratorRunner(AcceleratorRunner runner);
