// What the script commands and functions of the command layer reach in the
// running program: the application object's lock flags and drag speed, the
// current card view for synthetic clicks and the selection, and the card
// view that took the last click. Installed once the classes exist.
#pragma once

void InstallApplicationScriptHosts();
