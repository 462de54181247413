// The window system's message of the part filters, which the program puts
// in the document services (showFilterOpenedAs); their file dialog is the
// program's own (ui/file_dialogs.h).
#pragma once

// A message box with kOpenedAsFormat titled "File Open".
void ShowOpenedAsMessage(const unsigned char* filterName);
