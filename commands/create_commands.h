// create (stacks, cards, backgrounds, card parts of any registered part
// class, menus and menu items) and insert (a menu into a menu bar). The
// owners make the objects; these commands read the line, find the owner and
// choose the place and the name.
#pragma once

void InstallCreateCommands();
