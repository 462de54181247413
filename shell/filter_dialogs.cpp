// The part filters' "opened as" message box.
#include "shell/filter_dialogs.h"

#include "objects/component_filters.h"
#include "platform/ui/ui.h"
#include "platform/util/pstring.h"

// Formats the filter's name into a counted string, converts it to a C string and shows it with
// only an OK button.
void ShowOpenedAsMessage(const unsigned char* filterName) {
    unsigned char text[256];
    FormatOpenedAsMessage(filterName, text);
    char shown[256];
    PStringToCString(text, shown);
    win::MessageBox(nullptr, shown, kOpenedAsTitle, win::MB_OK);
}

