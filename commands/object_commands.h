// edit (an object's script editor or info dialog, or a class's script),
// remove (a menu taken off a menu bar), enable and disable (menus, menu
// items and card parts).
#pragma once

void InstallObjectCommands();
