// The command layer's start: installs the bodies of the commands and the
// routines of the functions built here in the script engine's tables, and
// the date parser behind "is a date". Called once before the engine starts
// (the program and its drivers); what it installs stays across restarts.
#pragma once

void InstallCommandLayer();
