// The menu commands: domenu (an item reference chosen as the user would, or
// an item's name through doMenu by name, cut to its first word when the
// whole finds nothing) and dopopupmenu (a menu shown as a popup at a point,
// within a rectangle).
#pragma once

void InstallMenuCommands();
