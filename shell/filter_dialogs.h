// The window system's dialogs of the part filters, which the program puts in
// the document services (chooseFilterFile, showFilterOpenedAs).
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

struct FilterRegistries;

// The open (import) or save (export) dialog over the registry of `kind`,
// titled "Import" or "Export", with the filter of index `preselect` (-1: the
// first) selected; answers the chosen filter's index with the counted file
// name in `fileName` (256 bytes), or -1 with `fileName` emptied.
int32_t ImportExportFileDialog(ClassRecord* classRecord, const FilterRegistries* registries,
                               uint8_t kind, unsigned char* fileName, int32_t preselect);
// A message box with kOpenedAsFormat titled "File Open".
void ShowOpenedAsMessage(const unsigned char* filterName);
