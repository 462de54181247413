// The print command: card images (this card, n cards from this one, all or
// the marked cards, an area of a card), a part through its own Print, a text
// in pages with the application's print-text settings, or a text handed to
// another program as its document.
//
// Card printing shares a state with "open printing" and "close printing"
// (print_state.h): whether printing was opened (the job then stays open
// across print commands), whether it asked for the print dialog, and whether
// a job is running.
#pragma once
#include <cstdint>

#include "platform/util/rect.h"

// The command body, the fields' text printer and how "close printing" and
// quitting end a started card-printing job.
void InstallPrintCommand();

// The state kept with "open printing" and "close printing" is
// commands/print_state.h's.

// Count 0 all cards, -1 the marked cards, n >= 1 that many from this card;
// below -1 nothing. The area (card coordinates) or null for the whole card.
void PrintCards(int32_t count, const PortRect* area);

// The application's "Print..." command: the print dialog over the cards of
// the current stack, then the cards it chose (all of them, this card, or
// those numbered from..to) in one job, each as often as the copies asked;
// the starting card is shown again. Nothing without a current card view or
// when the dialog is cancelled.
void PrintCardsThroughDialog();
