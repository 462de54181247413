// The printing state that "open printing", "close printing" and the print
// command share: whether printing is open, whether the print dialog is
// wanted before the first card, and whether a card-printing job was started.
#pragma once

struct ScriptPrintState {
    bool printingOpen = false;
    bool dialogWanted = false;
    bool jobStarted = false;
};
ScriptPrintState& PrintState();

// The print command installs how a started card-printing job ends; without
// one a started job only has its flag cleared.
void SetEndCardPrintJob(void (*endJob)());
// Ends a started job and closes printing: every flag cleared. Quitting
// calls it too (the shell's card-window entries).
void CloseScriptPrinting();
