// The small text rules every menu view shares: the ampersand mnemonic in
// labels, the label and flags an item shows on a Windows menu, and the
// Windows command ids of script-made items.
//
// Names are in the system's character set; labels go to the Windows menu in
// the Windows set (`MenuTextWithMnemonic` translates).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/korvin.h"

// The first command id given to a script-made item; built-in items keep the
// ids of their templates (1000 to 1999).
inline constexpr uint32_t kFirstScriptItemId = 3200;
// The Windows menu carries 16-bit ids: past this the range is used up.
inline constexpr uint32_t kLastScriptItemId = 0xFFFE;

// The next command id, or 0 once the range is used up (ids are never
// reused within a run, so a long run refuses rather than collides).
uint32_t NextMenuItemId();
// True once no id is left: scripts may then make no more items (error 183).
bool MenuItemIdsUsedUp();
// Tests: the counter back at its start, or at a given value.
void ResetMenuItemIds(uint32_t next = kFirstScriptItemId);

// The Windows label of a name: an ampersand before the first character equal
// to `menuChar` (exact byte; 0 marks nothing), every ampersand of the name
// doubled, at most 254 characters, in the Windows character set.
std::string MenuTextWithMnemonic(const std::string& name, uint8_t menuChar);
// Takes the mnemonic out of a text: the character after the first single
// ampersand (the ampersand removed); a doubled ampersand stays as it is.
// Answers 0 and leaves the text alone when there is none.
uint8_t MenuMnemonicChar(std::string* text);

// What a menu view puts on the Windows menu for an item: the label
// (display name, a tab and the accelerator text, mnemonic marked) and the
// MF_ flags (grey when disabled, checked, a separator).
void MenuItemLabelAndFlags(ObjectHandle item, std::string* label, uint32_t* flags);
