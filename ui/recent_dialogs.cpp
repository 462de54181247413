// The Recent and Converting dialogs.
#include "ui/recent_dialogs.h"

#include <algorithm>
#include <string>

#include "resources/dialog_resource_ids.h"
#include "ui/dialog_layer.h"

namespace {

// Not owned. The installed host must stay valid until another one or null is set, and its function
// pointers are tested before use.
const RecentCardsHost* Host = nullptr;

// Lives on the stack of RecentCardsDialog while the dialog is open. The top row stays between 0
// and the largest.
struct RecentState {
    int largest = 0;
    int top = 0;
};

int Count() { return Host != nullptr && Host->count != nullptr ? Host->count() : 0; }

// Converts the grid control's screen rectangle to the dialog's client coordinates, the ones that
// painting and mouse clicks use.
win::RECT GridArea(win::HWND dialog) {
    win::HWND grid = win::GetDlgItem(dialog, kRecentGrid);
    win::RECT r;
    win::GetWindowRect(grid, &r);
    win::POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(dialog, &a);
    win::ScreenToClient(dialog, &b);
    return win::RECT{a.x, a.y, b.x, b.y};
}

void DrawGrid(win::HWND dialog, win::HDC dc, const RecentState& state) {
    if (Host == nullptr || Host->exists == nullptr) return;
    const win::RECT area = GridArea(dialog);
    const int w = (area.right - area.left) / kRecentColumns, h = (area.bottom - area.top) / kRecentRows;
    // Positions count from 1, so a top row of 2 starts at entry 9.
    int position = state.top * kRecentColumns + 1;
    for (int row = 0; row < kRecentRows; ++row)
        for (int column = 0; column < kRecentColumns; ++column) {
            // The count is asked for again at each cell, because removing an entry below can
            // shorten the list during the loop.
            if (position > Count()) return;
            // The position is not advanced after a removal, so the next cell tries the same number
            // again for the entry that moved up.
            if (!Host->exists(position)) {
                // A card whose stack is gone leaves its cell empty and the list.
                if (Host->removeAt != nullptr) Host->removeAt(position);
                continue;
            }
            const win::RECT cell{area.left + column * w, area.top + row * h, area.left + (column + 1) * w,
                                 area.top + (row + 1) * h};
            if (Host->draw != nullptr) Host->draw(position, dc, cell);
            win::FrameRect(dc, &cell, reinterpret_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
            ++position;
        }
}

// Does nothing when the clamped row is already on top, which spares a repaint at either end of the
// list.
void ScrollTo(win::HWND dialog, RecentState* state, int top) {
    top = std::clamp(top, 0, state->largest);
    if (top == state->top) return;
    state->top = top;
    win::SetScrollPos(win::GetDlgItem(dialog, kRecentScrollBar), win::SB_CTL, top, win::TRUE);
    const win::RECT area = GridArea(dialog);
    win::InvalidateRect(dialog, &area, win::TRUE);
}

void Scroll(win::HWND dialog, RecentState* state, int code, int thumb) {
    switch (code) {
    case win::SB_LINEUP: ScrollTo(dialog, state, state->top - 1); break;
    case win::SB_LINEDOWN: ScrollTo(dialog, state, state->top + 1); break;
    // A page is 3 rows, the height of the grid. From row 2 this goes to 0; with a largest row of
    // 10, a page down from row 8 goes to 10.
    case win::SB_PAGEUP: ScrollTo(dialog, state, state->top <= 2 ? 0 : state->top - 3); break;
    case win::SB_PAGEDOWN:
        ScrollTo(dialog, state, state->largest - state->top < 3 ? state->largest : state->top + 3);
        break;
    // Handled when the thumb is let go; the tracking code sent during the drag falls to the
    // default and scrolls nothing.
    case win::SB_THUMBPOSITION: ScrollTo(dialog, state, thumb); break;
    case win::SB_TOP: ScrollTo(dialog, state, 0); break;
    case win::SB_BOTTOM: ScrollTo(dialog, state, state->largest); break;
    default: break;
    }
}

}  // namespace

void SetRecentCardsHost(const RecentCardsHost* host) { Host = host; }

int RecentCardsCount() { return Count(); }

// Twelve cards fill the grid, and each further row begun adds one step: 12 cards give 0, 13 to 16
// give 1 and 17 give 2. Short lists come out at 0 or below and are held at 0.
int RecentLargestTopRow(int count) { return std::max(0, (count - 9) / 4); }

win::LRESULT RecentCardsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        auto* state = reinterpret_cast<RecentState*>(lParam);
        // Later messages find the state through this window slot. Those that arrive before
        // WM_INITDIALOG read null there and are left to the default handling.
        win::SetWindowLongPtr(dialog, win::DWL_USER, lParam);
        state->largest = RecentLargestTopRow(Count());
        state->top = 0;
        win::HWND bar = win::GetDlgItem(dialog, kRecentScrollBar);
        if (state->largest > 0) {
            win::SetScrollRange(bar, win::SB_CTL, 0, state->largest, win::FALSE);
            win::SetScrollPos(bar, win::SB_CTL, 0, win::TRUE);
        } else {
            win::EnableWindow(bar, win::FALSE);
        }
        return win::TRUE;
    }
    auto* state = reinterpret_cast<RecentState*>(win::GetWindowLongPtr(dialog, win::DWL_USER));
    if (state == nullptr) return win::FALSE;
    switch (message) {
    case win::WM_VSCROLL:
        Scroll(dialog, state, win::LOWORD(win::DWORD(wParam)), int(int16_t(win::HIWORD(win::DWORD(wParam)))));
        return win::TRUE;
    case win::WM_PAINT: {
        win::PAINTSTRUCT paint;
        win::HDC dc = win::BeginPaint(dialog, &paint);
        DrawGrid(dialog, dc, *state);
        win::EndPaint(dialog, &paint);
        return win::TRUE;
    }
    case win::WM_LBUTTONDOWN: {
        const win::RECT area = GridArea(dialog);
        const int x = win::GET_X_LPARAM(lParam) - area.left, y = win::GET_Y_LPARAM(lParam) - area.top;
        const int w = area.right - area.left, h = area.bottom - area.top;
        // Clicks outside the grid are ignored. The test also keeps the width and height used as
        // divisors below above zero.
        if (x < 0 || y < 0 || x >= w || y >= h) return win::TRUE;
        // In a grid of 400 by 300 with top row 1, a click at 250, 120 falls in column 2 and row 1
        // + 1 = 2, so the cell is 2 * 4 + 2 = 10, which is entry 11.
        const int cell = x * kRecentColumns / w + (state->top + y * kRecentRows / h) * kRecentColumns;
        if (cell + 1 > Count()) return win::TRUE;   // an empty cell
        win::EndDialog(dialog, cell);
        return win::TRUE;
    }
    case win::WM_COMMAND:
        if (win::LOWORD(win::DWORD(wParam)) == win::IDCANCEL) win::EndDialog(dialog, -1);
        return win::TRUE;
    default: return win::FALSE;
    }
}

int RecentCardsDialog() {
    RecentState state;
    const win::LRESULT cell = ModalDialogBoxParam(nullptr, kDlgRecent, DialogFrameWindow(), &RecentCardsDialogProc,
                                                  reinterpret_cast<win::LPARAM>(&state));
    PumpPaintMessages();
    // Cells count from 0, so a negative result cannot be a choice, and the host is not called.
    if (cell < 0) return -1;
    if (Host != nullptr && Host->goTo != nullptr) Host->goTo(int(cell) + 1);
    return int(cell);
}

namespace {

// A non-null dialog means that BeginModal was called on the slot and still needs its EndModal.
struct Converting {
    win::HWND dialog = nullptr;
    intptr_t slot = 0;
};
Converting Progress;

win::LRESULT ConvertingDialogProc(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    if (message == win::WM_INITDIALOG) {
        CenterDialogAt(dialog, kCentredOnScreen);
        return win::TRUE;
    }
    return win::FALSE;
}

void SetNumber(int id, intptr_t value) {
    win::SetDlgItemText(Progress.dialog, id, std::to_string(value).c_str());
}

}  // namespace

bool ConvertingProgress(int16_t code, intptr_t value) {
    switch (code) {
    case 0: return false;
    case 1: {
        // A second opening while the dialog is up is ignored, so BeginModal is not called twice on
        // the same slot.
        if (Progress.dialog != nullptr) return true;
        BeginModal(&Progress.slot);
        Progress.dialog = win::CreateDialogParam(nullptr, win::MAKEINTRESOURCE(kDlgConverting), DialogOwnerWindow(),
                                                 &ConvertingDialogProc, 0);
        // Without a window the modal state is undone at once. The later codes then find no dialog
        // and do nothing, and the answer is still true.
        if (Progress.dialog == nullptr) {
            EndModal(&Progress.slot);
            return true;
        }
        char name[256];
        CountedToWindows(reinterpret_cast<const unsigned char*>(value), name);
        win::SetDlgItemText(Progress.dialog, 1001, name);
        win::ShowWindow(Progress.dialog, win::SW_SHOW);
        // Paints the dialog now, without waiting for the message loop to reach its paint message.
        win::UpdateWindow(Progress.dialog);
        // The dialog is modeless, so its owner has to be disabled by hand to keep input from it.
        if (DialogOwnerWindow() != nullptr) win::EnableWindow(DialogOwnerWindow(), win::FALSE);
        return true;
    }
    case 2:
        if (Progress.dialog != nullptr) {
            // The owner is enabled before the dialog is destroyed; while it is disabled, Windows
            // could not activate it and might bring another program's window to the front.
            if (DialogOwnerWindow() != nullptr) win::EnableWindow(DialogOwnerWindow(), win::TRUE);
            win::DestroyWindow(Progress.dialog);
            Progress.dialog = nullptr;
            EndModal(&Progress.slot);
        }
        return true;
    case 3:
    case 4:
    case 5: {
        if (Progress.dialog == nullptr) return true;
        // Indexed by code - 3, so the order must match codes 3, 4 and 5.
        static const uint16_t kPhases[] = {kStrConvertBkgnd, kStrConvertCard, kStrConvertResource};
        char phase[32];
        win::SetDlgItemText(Progress.dialog, 1002, ProgramString(kPhases[code - 3], phase, sizeof phase));
        SetNumber(1012, 0);
        SetNumber(1011, value);
        return true;
    }
    case 6:
    case 7:
    case 8:
        // The value counts from 0, and the number shown counts from 1.
        if (Progress.dialog != nullptr) SetNumber(1012, value + 1);
        return true;
    default: return true;
    }
}

win::HWND ConvertingDialogWindow() { return Progress.dialog; }
