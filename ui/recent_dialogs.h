// The Recent dialog, a scrolling grid of miniatures of the cards seen last
// that goes to the one clicked, and the Converting progress dialog of stack
// rebuilding and copying.
#pragma once
#include <cstdint>

#include "platform/ui/ui.h"

// What the dialog needs of the recent-card list and the card windows; the
// application installs it. Positions count from 1.
struct RecentCardsHost {
    int (*count)();
    bool (*exists)(int position);    // false when the entry's card cannot be found
    void (*removeAt)(int position);
    // Goes to the entry's card without recording the visit again; nothing
    // when the card cannot be found.
    void (*goTo)(int position);
    void (*draw)(int position, win::HDC dc, const win::RECT& cell);   // the card's miniature
};
void SetRecentCardsHost(const RecentCardsHost* host);   // null: none

inline constexpr int kRecentColumns = 4;
inline constexpr int kRecentRows = 3;
inline constexpr int kRecentGrid = 1010;
inline constexpr int kRecentScrollBar = 1009;

// The entries of the recent-card list the dialog shows (0 without a host).
int RecentCardsCount();
// The largest top row for a list of `count` cards.
int RecentLargestTopRow(int count);
win::LRESULT RecentCardsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The chosen cell (from 0), having gone to its card; -1 when cancelled, so a
// cancel is never taken for the first cell.
int RecentCardsDialog();

// The progress callback of rebuilding and copying a stack: 1 opens the
// dialog with the stack's name (a counted string), 3 to 5 start a phase
// with its count, 6 to 8 show the object being done, 2 closes it. False only
// for code 0.
bool ConvertingProgress(int16_t code, intptr_t value);
// The open Converting dialog, null when none (tests).
win::HWND ConvertingDialogWindow();
