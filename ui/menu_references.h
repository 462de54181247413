// The script engine's menu references: the menu bars by kind ("system" and
// "temporary" are the application's menu roots, "global", "local" and
// "menubar" its system menu bar and parts), and popup menus of text lines
// for popupmenuselect.
#pragma once
#include <cstdint>
#include <string>

#include "platform/util/rect.h"
#include "script/reference_resolution.h"

void FillMenuReferences(ReferenceEnvironment* environment);
// The bar or root of a MenubarKind (1 to 5), retained, or null.
ObjectHandle MenubarOfKind(int32_t kind);
// A popup of the lines at the point; the chosen line's index from 0, or -1.
int32_t PopUpTextMenu(const std::string& items, PortPoint point, const PortRect* within, int32_t hilite);
