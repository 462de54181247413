// What quitting asks of the large view and of printing, which the layers
// that own them install; until then nothing is done.
#pragma once

struct CardWindowEntries {
    void (*destroyLargeViewWindow)();
    // Ends an open card-printing job.
    void (*closePrinting)();
};
// Null removes them. The entries are copied.
void InstallCardWindowEntries(const CardWindowEntries* entries);

void DestroyLargeViewWindow();
void ClosePrinting();
