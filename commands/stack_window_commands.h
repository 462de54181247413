// The commands on stacks, windows, settings files and the clipboard:
// writeinifile, writeprofile, activate, deactivate, compact, redraw, save,
// copy, cut, paste, cache, uncache, qtpict and updatepalette.
#pragma once

void InstallStackWindowCommands();
