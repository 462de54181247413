// The window system's dialogs of the part filters: the import and export
// file dialog and the "opened as" message box.
#include "shell/filter_dialogs.h"

#include <cstring>
#include <string>

#include "objects/component_filters.h"
#include "platform/ui/commdlg.h"
#include "platform/util/pstring.h"

void ShowOpenedAsMessage(const unsigned char* filterName) {
    unsigned char text[256];
    FormatOpenedAsMessage(filterName, text);
    char shown[256];
    PStringToCString(text, shown);
    win::MessageBox(nullptr, shown, kOpenedAsTitle, win::MB_OK);
}

int32_t ImportExportFileDialog(ClassRecord*, const FilterRegistries* registries, uint8_t kind,
                               unsigned char* fileName, int32_t preselect) {
    // Pairs of a description and a pattern, each ended by a zero byte, the
    // list by an empty description.
    std::string filter;
    const int32_t count = GetFilterCount(registries, kind);
    for (int32_t i = 0; i < count; ++i) {
        unsigned char name[kFilterNameLength + 1] = {0};
        unsigned char tag[kFilterTagLength + 1] = {0};
        GetFilterInfo(registries, kind, i, name, tag);
        const std::string pattern = tag[0] != 0 ? "*." + std::string(PStringView(tag)) : "*.*";
        filter += std::string(PStringView(name)) + " (" + pattern + ")";
        filter.push_back('\0');
        filter += pattern;
        filter.push_back('\0');
    }
    filter.push_back('\0');

    char path[512] = {0};
    win::OPENFILENAME ofn;
    ofn.lpstrFilter = count > 0 ? filter.c_str() : nullptr;
    ofn.nFilterIndex = win::DWORD(preselect >= 0 && preselect < count ? preselect + 1 : 1);
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = kind != kExportFilters ? kImportDialogTitle : kExportDialogTitle;
    ofn.Flags = kind != kExportFilters ? win::OFN_FILEMUSTEXIST : win::OFN_OVERWRITEPROMPT;
    const bool chosen = kind != kExportFilters ? win::GetOpenFileName(&ofn) : win::GetSaveFileName(&ofn);
    fileName[0] = 0;
    // A path that a counted string cannot hold is not offered to a filter cut short.
    if (!chosen || std::strlen(path) > kMaxCountedLength) return -1;
    CStringToPString(path, fileName);
    return count > 0 ? int32_t(ofn.nFilterIndex) - 1 : 0;
}
