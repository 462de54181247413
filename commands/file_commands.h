// The file commands open, close, read and write (with the program, printing
// and window forms of open and close).
#pragma once

void InstallFileCommands();
