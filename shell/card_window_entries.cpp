// The installed large-view and printing entries.
#include "shell/card_window_entries.h"

namespace {
// Keeps one copied set of callbacks and forwards each call to its callback, doing nothing where
// that pointer is null, as before any installation.
CardWindowEntries g_entries = {};
}  // namespace

void InstallCardWindowEntries(const CardWindowEntries* entries) {
    g_entries = entries != nullptr ? *entries : CardWindowEntries{};
}

void DestroyLargeViewWindow() {
    if (g_entries.destroyLargeViewWindow != nullptr) g_entries.destroyLargeViewWindow();
}

void ClosePrinting() {
    if (g_entries.closePrinting != nullptr) g_entries.closePrinting();
}
