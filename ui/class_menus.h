// The New and Delete class submenus of the system menu (command ids 1410 and
// 1420): one item per class of the engine's class table, titled with the
// class's script name, behind the built-in items.
#pragma once
#include "runtime/korvin.h"

// Adds the items of one class, or of every class in the table (null).
void RebuildClassMenus(ClassRecord* cls);
// An item at the end of the menu running the command with the class id.
void AddClassMenuItem(ObjectHandle menu, const unsigned char* name, Selector command, uint32_t classId);
