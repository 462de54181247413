// The built-in menus as resources: the text form of resources/menu_templates.cpp
// compiled into a menu template (RT_MENU) and a command table (kind 1001)
// per menu, and the menu-name tables into their byte forms.
//
// A command table is a run of 14-byte little-endian records, one per item of
// the template that is not a separator, in order: u32 selector (0: the item
// opens the submenu whose id is the argument), u32 argument, u16 check mode,
// u8 accelerator key, u8 flag (1: also while a modal dialog is open), u16
// accelerator modifiers (bit 0 Ctrl, bit 1 Shift, bit 2 Alt).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/handles.h"
#include "platform/util/resources.h"

inline constexpr uint32_t kMenuCommandRecordSize = 14;

struct MenuCommandEntry {
    uint32_t selector;
    uint32_t argument;
    uint16_t checkMode;
    uint8_t key;
    uint8_t flag;
    uint16_t modifiers;
};

// Compiles the text form into the module's resources; false with a message
// naming the line when the text is not well formed (nothing is registered).
bool CompileMenuTemplates(const char* text, ModuleHandle module, std::string* error);
// The program's menus and name tables, registered once into its module.
void RegisterMenuResources();

// The i-th record of a table's bytes.
MenuCommandEntry ReadCommandEntry(const uint8_t* bytes, uint32_t index);
void WriteCommandEntry(const MenuCommandEntry& entry, uint8_t* bytes);

// The name tables' byte forms: counted strings ended by a zero length byte;
// HC2ID's entries each followed by a u16 command id; HC2String's in pairs.
std::vector<uint8_t> EnglishMenuTableBytes();
std::vector<uint8_t> HyperCardIdTableBytes();
std::vector<uint8_t> HyperCardRenameTableBytes();
