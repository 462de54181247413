// The "iconselect" control: its items, painting, mouse modes and scrolling.
#include "ui/icon_select.h"

#include <algorithm>
#include <vector>

#include "graphics/cursors.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/util/handles.h"
#include "platform/util/owned_memory.h"
#include "platform/util/resources.h"
#include "resources/graphics_images.h"

namespace {

// One cell of the grid. The source flags decide how `bitmap` is read and who frees it: a resource
// is loaded for each drawing and deleted right after, an owned handle dies with the control, and a
// borrowing item holds 0 and shows another item's bitmap.
struct Item {
    uintptr_t bitmap;   // a bitmap handle, or a resource id with kSourceResource
    uint8_t imageFlags;
    uint8_t sourceFlags;
    uint16_t state;
};

// The grid itself. Positions count rows, not pixels, so the first item shown is position *
// columns. SizeBlock keeps columns and rows at 1 or more, which the divisions in CellOf, HitTest
// and Fit rely on.
struct Block {
    int columns = 1;
    int rows = 1;
    int largest = 0;     // largest scroll position
    int position = 0;    // scroll position (rows)
    win::COLORREF text = win::RGB(0, 0, 0);
    win::COLORREF back = win::RGB(255, 255, 255);
    std::vector<Item> items;
};

// Per-window state, created in Create and freed in Destroy. Outside select mode `selection` holds
// the item the press began on, so it must not be reported there as a selection.
struct Control {
    Block* block = nullptr;   // null before creation and for a failed preset
    int hot = -1;         // the item under the pressed mouse
    int selection = -1;   // the selection in select mode, the pressed item in the others
    int pressed = -1;     // where the press began (select mode): a click ends there
};

// The pointer lives in the window's extra bytes at offset 0. It is null until Create stores it and
// again after Destroy clears it.
Control* Of(win::HWND window) { return reinterpret_cast<Control*>(win::GetWindowLongPtr(window, 0)); }

// The mode sits in the window style, so it is read afresh on each call and a style change takes
// effect at once.
int ModeOf(win::HWND window) { return int((win::GetWindowLong(window, win::GWL_STYLE) & kIconSelectModeMask) >> 8); }
bool Scrolls(win::HWND window) { return (win::GetWindowLong(window, win::GWL_STYLE) & kIconSelectScrolls) != 0; }
bool ControlDisabled(win::HWND window) { return (win::GetWindowLong(window, win::GWL_STYLE) & win::WS_DISABLED) != 0; }

// Pair each call with DoneWith: a resource bitmap is loaded anew here, while a plain handle is
// passed through and stays with its item.
win::HBITMAP BitmapOf(const Item& item) {
    if (item.sourceFlags & kSourceResource)
        return LoadBitmapResource(uint16_t(item.bitmap), nullptr, kBitmapResourceKind);
    return reinterpret_cast<win::HBITMAP>(item.bitmap);
}
// Deletes just what BitmapOf loaded. The bitmap must no longer be selected into a DC by then, or
// the deletion fails.
void DoneWith(const Item& item, win::HBITMAP bitmap) {
    if ((item.sourceFlags & kSourceResource) && bitmap != nullptr) win::DeleteObject(bitmap);
}

// The counterpart of DoneWith for the item's whole life: resource ids and borrowing items are
// passed over, as they hold no handle to delete.
void FreeOwned(const Item& item) {
    if ((item.sourceFlags & kSourceOwned) && item.bitmap != 0)
        win::DeleteObject(reinterpret_cast<win::HBITMAP>(item.bitmap));
}

// Packs the item into the low word of lParam and the code into the high word. SendMessage returns
// after the parent has handled it, so the parent's handler runs in the middle of the caller.
void Notify(win::HWND window, int item, int code) {
    const int id = int(win::GetWindowLong(window, win::GWL_ID));
    win::SendMessage(win::GetParent(window), win::WM_COMMAND, win::WPARAM(id), win::MAKELPARAM(item, code));
}

win::RECT ClientRect(win::HWND window) {
    win::RECT r;
    win::GetClientRect(window, &r);
    return r;
}

// Works out how far the rows can scroll and goes back to the top row, so adding or setting items
// also resets the scroll position.
void SetScrollRange(win::HWND window, Block* block) {
    if (!Scrolls(window)) return;
    const win::RECT client = ClientRect(window);
    const int width = client.right - client.left;
    const int columns = width % kIconCell != 0 ? std::max(1, (width + win::GetSystemMetrics(win::SM_CXVSCROLL)) / kIconCell)
                                               : block->columns;
    // Rounds up to whole rows: 10 items in 4 columns give (10 + 3) / 4 = 3 rows, and with 2 rows
    // shown the largest position is 1.
    const int total = (int(block->items.size()) + columns - 1) / columns;
    block->largest = std::max(0, total - block->rows);
    block->position = 0;
    // The range is set without a redraw because the position call that follows redraws the bar
    // once for both.
    win::SetScrollRange(window, win::SB_VERT, 0, block->largest, win::FALSE);
    win::SetScrollPos(window, win::SB_VERT, 0, win::TRUE);
}

// Derives the grid from the client size. The minimum of 1 keeps later divisions valid even for a
// window of no size.
void SizeBlock(win::HWND window, Block* block) {
    const win::RECT client = ClientRect(window);
    block->columns = std::max(1, int(client.right - client.left) / kIconCell);
    // The extra pixel lets a height one short of a full row count as full: 95 gives 96 / 32 = 3
    // rows, whereas a width of 95 gives 2 columns.
    block->rows = std::max(1, int(client.bottom - client.top + 1) / kIconCell);
}

// The cell of an item in client coordinates; false when it is not shown.
bool CellOf(const Block& block, int index, win::RECT* cell) {
    // Item 9 in 4 columns at scroll position 1 has row 9 / 4 - 1 = 1 and column 9 % 4 = 1, so its
    // cell starts at 32, 32.
    const int row = index / block.columns - block.position;
    // Rows scrolled off the top come out negative, rows below the window reach block.rows. The
    // cell is left unwritten in these cases.
    if (index < 0 || row < 0 || row >= block.rows) return false;
    const int column = index % block.columns;
    *cell = win::RECT{column * kIconCell, row * kIconCell, (column + 1) * kIconCell, (row + 1) * kIconCell};
    return true;
}

// Repaints one cell at once instead of waiting for the queue, so press feedback follows the mouse.
// An item out of view, or index -1, is ignored.
void RedrawCell(win::HWND window, int index) {
    Control* control = Of(window);
    win::RECT cell;
    if (control == nullptr || control->block == nullptr || !CellOf(*control->block, index, &cell)) return;
    win::InvalidateRect(window, &cell, win::FALSE);
    win::UpdateWindow(window);
}

// The item whose bitmap an item shows: itself, or for a borrowing item the
// first that has a bitmap of its own.
const Item* Lender(const Block& block, const Item& item) {
    // The search runs at drawing time, so deleting the lending item simply passes the role to the
    // next one with a bitmap. A resource item can lend too, since its id counts as a bitmap here.
    if (!(item.sourceFlags & kSourceBorrowed)) return &item;
    for (const Item& other : block.items)
        if (!(other.sourceFlags & kSourceBorrowed) && other.bitmap != 0) return &other;
    return nullptr;
}

// Draws one cell in two steps: the image that fits the state, then inversion or greying for
// whatever state has no image of its own. `source` is a scratch memory DC shared by all items of
// one painting.
void DrawItem(win::HDC dc, win::HDC source, const Block& block, const Item& item, const win::RECT& cell,
              bool controlDisabled) {
    const Item* lender = Lender(block, item);
    // The bitmap and its way of loading come from the lender, but image flags and state stay the
    // item's own. Without a lender the cell gets no image, just the state effects below.
    win::HBITMAP bitmap = lender != nullptr ? BitmapOf(*lender) : nullptr;
    const bool disabled = (item.state & kItemDisabled) || controlDisabled;
    const bool lit = (item.state & (kItemSelected | kItemPressed)) != 0;
    if (bitmap != nullptr) {
        // A pattern is tiled over the whole cell and has no image columns, so its states show
        // through inversion and greying, or not at all where the flags claim an image.
        if (item.imageFlags & kImagePattern) {
            win::HBRUSH brush = win::CreatePatternBrush(bitmap);
            // The text and back colours matter for monochrome bitmaps, whose 0 bits take the text
            // colour and 1 bits the back colour.
            win::SetTextColor(dc, block.text);
            win::SetBkColor(dc, block.back);
            win::FillRect(dc, &cell, brush);
            win::DeleteObject(brush);
        } else {
            win::HGDIOBJ before = win::SelectObject(source, bitmap);
            win::SetTextColor(dc, block.text);
            win::SetBkColor(dc, block.back);
            // The images lie side by side, one cell wide each: column 2 is copied from x = 64.
            const int column = IconImageColumn(item.imageFlags, item.state, controlDisabled);
            win::BitBlt(dc, cell.left, cell.top, kIconCell, kIconCell, source, column * kIconCell, 0, win::SRCCOPY);
            // Puts the old bitmap back so that DoneWith can delete a loaded one, and so that the
            // next item can use the same DC.
            win::SelectObject(source, before);
        }
    }
    if (lender != nullptr) DoneWith(*lender, bitmap);
    // An item with a disabled image already shows it through IconImageColumn. The others are
    // greyed here.
    if (disabled && !(item.imageFlags & kImageDisabled)) {
        // When the whole control is disabled, a selected item is inverted before greying so the
        // selection stays visible. An item disabled by itself gets no inversion.
        if (lit && !(item.state & kItemDisabled) && !(item.imageFlags & kImagePressed)) win::InvertRect(dc, &cell);
        // Greyed with a light grey checkerboard over what is drawn.
        static const uint16_t kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        // Rows of a monochrome bitmap are padded to 16 bits, which is why the table has one
        // uint16_t per row.
        win::HBITMAP pattern = win::CreateBitmap(8, 8, 1, 1, kChecker);
        win::HBRUSH grey = win::CreatePatternBrush(pattern);
        win::SetTextColor(dc, win::RGB(192, 192, 192));
        win::SetBkColor(dc, win::RGB(255, 255, 255));
        win::HGDIOBJ before = win::SelectObject(dc, grey);
        win::PatBlt(dc, cell.left, cell.top, kIconCell, kIconCell, 0xAF0229);
        // The brush must leave the DC before it is deleted, and the old one must be back for the
        // next cell.
        win::SelectObject(dc, before);
        win::DeleteObject(grey);
        win::DeleteObject(pattern);
    } else if (lit && !(item.imageFlags & kImagePressed)) {
        win::InvertRect(dc, &cell);
    }
    // Back to a DC's default colours, so that one item's colours do not carry over into later
    // drawing.
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::SetBkColor(dc, win::RGB(255, 255, 255));
}

// Draws the whole client area into an off-screen bitmap and copies it over in one go, which avoids
// flicker. BeginPaint and EndPaint must both run on every path, or Windows keeps sending WM_PAINT.
void Paint(win::HWND window) {
    win::PAINTSTRUCT paint;
    win::HDC screen = win::BeginPaint(window, &paint);
    Control* control = Of(window);
    const win::RECT client = ClientRect(window);
    win::HDC dc = win::CreateCompatibleDC(screen);
    // Made compatible with the screen DC, not the new memory DC: a fresh memory DC holds a
    // monochrome bitmap and would yield a monochrome buffer.
    win::HBITMAP buffer = dc != nullptr ? win::CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
    bool borrowed = false;
    if (buffer == nullptr) {
        if (dc != nullptr) win::DeleteDC(dc);
        // The parent may lend a DC to paint on; without one nothing is drawn.
        const int id = int(win::GetWindowLong(window, win::GWL_ID));
        dc = reinterpret_cast<win::HDC>(win::SendMessage(win::GetParent(window), kIconSelectNeedPaintDC, win::WPARAM(id),
                                                         reinterpret_cast<win::LPARAM>(screen)));
        // A lent DC is drawn on directly: there is no buffer to copy from afterwards, and the DC
        // is not deleted here.
        borrowed = true;
    }
    if (dc != nullptr && control != nullptr) {
        win::HGDIOBJ before = buffer != nullptr ? win::SelectObject(dc, buffer) : nullptr;
        // The background has to be filled here, since WM_ERASEBKGND reports the work as done
        // without drawing.
        win::FillRect(dc, &client, win::GetSysColorBrush(win::COLOR_WINDOW));
        if (control->block != nullptr) {
            const Block& block = *control->block;
            win::HDC source = win::CreateCompatibleDC(dc);
            const bool disabled = ControlDisabled(window);
            // Starts at the first item of the top visible row: position 2 with 4 columns starts at
            // item 8.
            for (int index = block.position * block.columns; index < int(block.items.size()); ++index) {
                win::RECT cell;
                // Items run downwards from the top row, so the first one without a cell lies below
                // the window and so do the rest.
                if (!CellOf(block, index, &cell)) break;
                DrawItem(dc, source, block, block.items[size_t(index)], cell, disabled);
            }
            win::DeleteDC(source);
        }
        if (buffer != nullptr) {
            win::BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, win::SRCCOPY);
            // The buffer has to leave the DC before it can be deleted below.
            win::SelectObject(dc, before);
        }
    }
    if (buffer != nullptr) win::DeleteObject(buffer);
    if (dc != nullptr && !borrowed) win::DeleteDC(dc);
    win::EndPaint(window, &paint);
}

// Turns client coordinates into an item index. Disabled items count as a miss, so mouse handlers
// need no check of their own for them.
int HitTest(win::HWND window, int x, int y) {
    Control* control = Of(window);
    if (control == nullptr || control->block == nullptr) return -1;
    const Block& block = *control->block;
    const win::RECT client = ClientRect(window);
    // With the mouse captured, points outside the window arrive too. Negative ones must go before
    // the division, which would round -5 / 32 to cell 0.
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) return -1;
    // Without this test the strip right of the last column would hit the next row: in 4 columns, x
    // = 130 gives column 4, which is the first item one row down.
    if (x / kIconCell >= block.columns) return -1;
    int row = y / kIconCell;
    if (Scrolls(window)) row += block.position;
    const int index = x / kIconCell + row * block.columns;
    if (index >= int(block.items.size()) || (block.items[size_t(index)].state & kItemDisabled)) return -1;
    return index;
}

// Sets or clears the pressed look. An index of -1 is ignored, so callers can pass a missed hit
// test straight in.
void Highlight(win::HWND window, int index, bool on) {
    Control* control = Of(window);
    if (index < 0 || control->block == nullptr || index >= int(control->block->items.size())) return;
    Item& item = control->block->items[size_t(index)];
    // Nothing to do if the bit already has the wanted value. The flip below depends on this test.
    if (((item.state & kItemPressed) != 0) == on) return;
    item.state ^= kItemPressed;
    // A selected item is lit with or without the pressed bit, so its look has not changed.
    if (!(item.state & kItemSelected)) RedrawCell(window, index);
}

// Flips an item's lasting state at the end of a click and drops its pressed bit. An index of -1 is
// ignored, which covers select mode with nothing selected yet.
void Toggle(win::HWND window, int index) {
    Control* control = Of(window);
    if (index < 0 || control->block == nullptr || index >= int(control->block->items.size())) return;
    Item& item = control->block->items[size_t(index)];
    item.state &= uint16_t(~kItemPressed);
    // In toggle mode an item with alternate images switches to them. Any other item is shown as on
    // by being selected.
    if (ModeOf(window) == kIconSelectToggle && (item.imageFlags & kImageAlternate)) {
        item.state ^= kItemAlternate;
        // Keeps the alternate image in its unpressed form: with pressed and alternate images that
        // is column 2, while a selected item would show column 3.
        if (item.imageFlags & kImagePressed) item.state &= uint16_t(~kItemSelected);
    } else {
        item.state ^= kItemSelected;
    }
    RedrawCell(window, index);
}

// The descriptor's low byte holds the image flags and the next byte the source flags. A null
// descriptor gives a borrowing item without flags, and the new item starts with state 0.
bool InsertItem(Block* block, int position, const IconSelectDescriptor* descriptor) {
    Item item{0, 0, 0, 0};
    if (descriptor != nullptr) {
        item.imageFlags = uint8_t(descriptor->flags);
        item.sourceFlags = uint8_t(descriptor->flags >> 8);
    }
    // A position that is negative or past the end appends.
    const size_t at = position < 0 || size_t(position) > block->items.size() ? block->items.size() : size_t(position);
    if (descriptor != nullptr && descriptor->bitmap != nullptr) {
        item.bitmap = reinterpret_cast<uintptr_t>(descriptor->bitmap);
        // A bitmap passed in belongs to the control from here on. The resource bit is cleared so
        // that BitmapOf reads the value as a handle and not as an id.
        item.sourceFlags = uint8_t((item.sourceFlags & ~(kSourceResource | kSourceBorrowed)) | kSourceOwned);
    } else {
        // Without a bitmap the item borrows the first item's that has one of
        // its own, looked up as it is drawn: an empty control has nothing to
        // lend yet, and the first bitmap added is lent from then on.
        item.sourceFlags = kSourceBorrowed;
    }
    block->items.insert(block->items.begin() + long(at), item);
    return true;
}

// Takes the item out without deleting its bitmap: an owned one is returned, and the caller then
// has to delete it. The result is 0 for a bad position or an item that owns nothing.
uintptr_t RemoveItem(Block* block, int position) {
    if (position < 0 || position >= int(block->items.size())) return 0;
    // Copied first, because the erase moves later items into its place.
    const Item item = block->items[size_t(position)];
    block->items.erase(block->items.begin() + position);
    return (item.sourceFlags & kSourceOwned) ? item.bitmap : 0;
}

// Reads a preset from the program's resources: a 16-bit count, 16 mode bits, then per item a
// 16-bit resource id and 16 flag bits, low byte first. On false the caller discards the block.
bool LoadPreset(Block* block, int preset, win::DWORD* modeBits) {
    OwnedHandle bytes(LoadModuleResourceById(nullptr, uint16_t(kIconSelectPresetBase + preset), kIconSelectPresetKind));
    // The 4 header bytes must be there before the count can be read.
    if (!bytes || GetHandleSize(bytes.get()) < 4) return false;
    const auto* p = static_cast<const uint8_t*>(HandleData(bytes.get()));
    const uint16_t count = uint16_t(p[0] | (p[1] << 8));
    *modeBits = win::DWORD(uint16_t(p[2] | (p[3] << 8))) & kIconSelectModeMask;
    // The count is checked against the real size before any record is read: 3 items need 4 + 12 =
    // 16 bytes.
    if (GetHandleSize(bytes.get()) < 4u + 4u * count) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* record = p + 4 + 4 * i;
        const uint16_t id = uint16_t(record[0] | (record[1] << 8));
        const uint16_t flags = uint16_t(record[2] | (record[3] << 8));
        // The resource bit is set whatever the flags say, so the id is never taken for a bitmap
        // handle.
        block->items.push_back(Item{id, uint8_t(flags), uint8_t((flags >> 8) | kSourceResource), 0});
    }
    return true;
}

// Stores the control first, then builds its grid: empty, or from the preset named in the low style
// bits.
win::LRESULT Create(win::HWND window, const win::CREATESTRUCT* create) {
    auto* control = new Control;
    win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(control));
    win::DWORD style = win::DWORD(create->style);
    // Asking for a vertical scroll bar alone also turns on scrolling, so Scrolls needs to test
    // just one bit.
    if ((style & win::WS_VSCROLL) && !(style & kIconSelectScrolls)) style |= kIconSelectScrolls;
    win::SetWindowLong(window, win::GWL_STYLE, win::LONG(style));
    if (!(style & kIconSelectUsePreset)) {
        control->block = new Block;
        SizeBlock(window, control->block);
        return 0;
    }
    const int preset = int(style & kIconSelectPresetMask);
    // A preset number outside 1 to 6 still creates the window, but without a block: it paints an
    // empty background and its messages answer with their fallback values.
    if (preset < 1 || preset > 6) return 0;
    auto* block = new Block;
    win::DWORD modeBits = 0;
    if (!LoadPreset(block, preset, &modeBits)) {
        delete block;
        // -1 from WM_CREATE makes Windows give up the window. The control stays stored with a null
        // block, which Destroy accepts.
        return -1;
    }
    control->block = block;
    // The preset's mode replaces the one asked for in the style, and the other style bits stay.
    win::SetWindowLong(window, win::GWL_STYLE, win::LONG((style & ~kIconSelectModeMask) | modeBits));
    SizeBlock(window, block);
    SetScrollRange(window, block);
    return 0;
}

void Destroy(win::HWND window) {
    Control* control = Of(window);
    if (control == nullptr) return;
    if (control->block != nullptr) {
        // Bitmaps handed out earlier by a delete or replace message are no longer in the list, so
        // they are not freed twice.
        for (const Item& item : control->block->items) FreeOwned(item);
        delete control->block;
    }
    delete control;
    // Messages still arrive after WM_DESTROY. The null pointer sends them to DefWindowProc instead
    // of to freed memory.
    win::SetWindowLongPtr(window, 0, 0);
}

// Turns a scroll bar request into a new top row. Codes that move nothing, such as the end of
// scrolling, are ignored.
void Scroll(win::HWND window, int code, int thumb) {
    Control* control = Of(window);
    if (control == nullptr || control->block == nullptr) return;
    Block& block = *control->block;
    int position = block.position;
    bool byLines = false;
    switch (code) {
    case win::SB_LINEUP: position -= 1; byLines = true; break;
    case win::SB_LINEDOWN:
        if (position < block.largest) position += 1;
        byLines = true;
        break;
    case win::SB_PAGEUP: position = std::max(0, position - block.rows); byLines = true; break;
    case win::SB_PAGEDOWN: position = std::min(block.largest, position + block.rows); byLines = true; break;
    case win::SB_TOP: position = 0; break;
    case win::SB_BOTTOM: position = block.largest; break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK: position = thumb; break;
    default: return;
    }
    // Catches a line up at the top, where 0 becomes -1 and then 0 again, and a thumb value out of
    // range.
    position = std::clamp(position, 0, block.largest);
    if (position == block.position) return;
    // Positive when the content moves down: going from row 3 to row 2 shifts the picture by +32
    // pixels.
    const int moved = block.position - position;
    block.position = position;
    // Line and page steps shift the existing pixels and repaint what is uncovered. Jumps repaint
    // everything.
    if (byLines) win::ScrollWindow(window, 0, moved * kIconCell, nullptr, nullptr);
    else win::InvalidateRect(window, nullptr, win::TRUE);
    win::SetScrollPos(window, win::SB_VERT, position, win::TRUE);
}

// Resizes the window to hold all items by changing one dimension: the width with rows kept, or the
// height with columns kept.
void Fit(win::HWND window, bool grow_width) {
    Control* control = Of(window);
    if (control == nullptr || control->block == nullptr) return;
    const Block& block = *control->block;
    const int count = int(block.items.size());
    win::RECT client = ClientRect(window);
    // With fewer items than cells everything already fits, and the window is not shrunk.
    if (count < block.rows * block.columns) return;
    int width = client.right, height = client.bottom;
    // Rounds up: 10 items in 2 rows need (10 + 1) / 2 = 5 columns, 160 pixels.
    if (grow_width) width = (count + block.rows - 1) / block.rows * kIconCell;
    else height = (count + block.columns - 1) / block.columns * kIconCell;
    const int bx = win::GetSystemMetrics(win::SM_CXBORDER), by = win::GetSystemMetrics(win::SM_CYBORDER);
    // From client size to window size: a border on both sides, and the scroll bar, which the
    // client width leaves out.
    width += 2 * bx + (Scrolls(window) ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0);
    height += 2 * by;
    win::RECT parent;
    win::GetClientRect(win::GetParent(window), &parent);
    // Never larger than the parent's client area. What then does not fit has to be scrolled to.
    width = std::min(width, int(parent.right));
    height = std::min(height, int(parent.bottom));
    win::RECT frame;
    win::GetWindowRect(window, &frame);
    if (width != frame.right - frame.left || height != frame.bottom - frame.top)
        win::SetWindowPos(window, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
}

// Carries out the control's own messages. Without a block they do nothing and answer 0 or -1.
win::LRESULT Message(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    Control* control = Of(window);
    Block* block = control != nullptr ? control->block : nullptr;
    // The low word is read as signed, so 0xFFFF means -1: append for an add, none for a selection.
    const int position = int(int16_t(win::LOWORD(win::DWORD(wParam))));
    switch (message) {
    case kIconSelectAdd: {
        if (block == nullptr) return -1;
        const int at = position < 0 || position > int(block->items.size()) ? int(block->items.size()) : position;
        InsertItem(block, at, reinterpret_cast<const IconSelectDescriptor*>(lParam));
        SetScrollRange(window, block);
        win::InvalidateRect(window, nullptr, win::FALSE);
        return at;
    }
    case kIconSelectDelete: {
        if (block == nullptr) return 0;
        // An owned bitmap goes back to the sender, who has to delete it. The same holds for
        // kIconSelectReplace.
        const uintptr_t owned = RemoveItem(block, position);
        if (control->selection >= int(block->items.size())) control->selection = -1;
        return win::LRESULT(owned);
    }
    case kIconSelectSelectItem: {
        if (block == nullptr) return 0;
        if (ModeOf(window) != kIconSelectSelect) return 2;
        if (control->selection >= 0 && control->selection < int(block->items.size())) {
            block->items[size_t(control->selection)].state &= uint16_t(~kItemSelected);
            RedrawCell(window, control->selection);
        }
        // A position out of range clears the selection. The parent is not notified of a selection
        // made by message.
        control->selection = position >= 0 && position < int(block->items.size()) ? position : -1;
        if (control->selection >= 0) {
            block->items[size_t(control->selection)].state |= kItemSelected;
            RedrawCell(window, control->selection);
        }
        return 0;
    }
    // In the other modes `selection` is just the last pressed item, so -1 is answered.
    case kIconSelectGetSelection: return ModeOf(window) == kIconSelectSelect && control != nullptr ? control->selection : -1;
    case kIconSelectFit: Fit(window, wParam != 0); return 0;
    case kIconSelectSetState: {
        if (block == nullptr || position < 0 || position >= int(block->items.size())) return 0;
        Item& item = block->items[size_t(position)];
        uint16_t state = win::LOWORD(win::DWORD(lParam));
        // An item without alternate images shows the alternate state as selected instead, much as
        // Toggle does.
        if ((state & kItemAlternate) && !(item.imageFlags & kImageAlternate))
            state = uint16_t((state & ~kItemAlternate) | kItemSelected);
        if (state != item.state) {
            // Replaces all state bits at once, but leaves control->selection as it is.
            item.state = state;
            RedrawCell(window, position);
        }
        return 0;
    }
    case kIconSelectGetState:
        if (block == nullptr || position < 0 || position >= int(block->items.size())) return 0;
        return block->items[size_t(position)].state;
    case kIconSelectTextColor:
    case kIconSelectBackColor: {
        if (block == nullptr) return 0;
        win::COLORREF& colour = message == kIconSelectTextColor ? block->text : block->back;
        if (colour != win::COLORREF(lParam)) {
            colour = win::COLORREF(lParam);
            win::InvalidateRect(window, nullptr, win::FALSE);
        }
        return 0;
    }
    case kIconSelectSetItems: {
        if (block == nullptr) return -1;
        // Owned bitmaps are deleted here, not returned, so the sender must not use the old handles
        // again.
        for (const Item& item : block->items) FreeOwned(item);
        block->items.clear();
        const auto* descriptors = reinterpret_cast<const IconSelectDescriptor*>(lParam);
        // A null array empties the control, whatever count came with it.
        for (int i = 0; descriptors != nullptr && i < int(wParam); ++i) InsertItem(block, i, &descriptors[i]);
        // The selection stays with its index, not its item: the new item there is marked as
        // selected.
        if (ModeOf(window) == kIconSelectSelect && control->selection >= 0 &&
            control->selection < int(block->items.size()))
            block->items[size_t(control->selection)].state |= kItemSelected;
        SetScrollRange(window, block);
        win::InvalidateRect(window, nullptr, win::FALSE);
        return win::LRESULT(block->items.size());
    }
    case kIconSelectReplace: {
        if (block == nullptr || position < 0 || position >= int(block->items.size())) return 0;
        const uintptr_t owned = RemoveItem(block, position);
        // Works for the last item too: after the removal its position equals the size, and the
        // insert appends.
        InsertItem(block, position, reinterpret_cast<const IconSelectDescriptor*>(lParam));
        RedrawCell(window, position);
        return win::LRESULT(owned);
    }
    case kIconSelectEnableItem: {
        if (block == nullptr || position < 0 || position >= int(block->items.size())) return 0;
        Item& item = block->items[size_t(position)];
        const bool disabled = (item.state & kItemDisabled) != 0;
        // Flips the bit just when the request differs from the current state: a disabled item with
        // lParam 1, or an enabled one with 0.
        if (disabled == (lParam != 0)) {
            item.state ^= kItemDisabled;
            RedrawCell(window, position);
        }
        return 0;
    }
    default: return 0;
    }
}

void MouseDown(win::HWND window, int x, int y) {
    Control* control = Of(window);
    const int mode = ModeOf(window);
    if (ControlDisabled(window) || mode == kIconSelectInert) return;
    const int index = HitTest(window, x, y);
    if (index < 0) return;
    // Capture brings the release here even if the mouse has left the window. MouseMove and MouseUp
    // take it as the sign of a press in progress.
    win::SetCapture(window);
    // Select mode must keep the old selection until the release, as the press may still be
    // abandoned.
    if (mode != kIconSelectSelect) control->selection = index;
    Highlight(window, index, true);
    control->hot = index;
    control->pressed = index;
}

void MouseMove(win::HWND window, int x, int y) {
    Control* control = Of(window);
    if (win::GetCapture() != window || control->pressed < 0) return;
    const int index = HitTest(window, x, y);
    // In select mode the highlight follows the mouse from item to item. In the others just the
    // pressed item lights up, and only while the mouse is over it.
    if (ModeOf(window) == kIconSelectSelect) {
        if (index == control->hot) return;
        Highlight(window, control->hot, false);
        Highlight(window, index, true);
        control->hot = index;
    } else {
        Highlight(window, control->selection, index == control->selection);
    }
}

// Ends the press: clears the highlight, applies the mode's change and decides whether it was a
// click. Releasing away from the pressed item cancels it in every mode.
void MouseUp(win::HWND window, int x, int y) {
    Control* control = Of(window);
    if (win::GetCapture() != window) return;
    win::ReleaseCapture();
    const int index = HitTest(window, x, y);
    bool counts = false;
    switch (ModeOf(window)) {
    case kIconSelectPush:
        Highlight(window, control->selection, false);
        counts = index >= 0 && index == control->selection;
        break;
    case kIconSelectSelect:
        Highlight(window, control->hot, false);
        if (index >= 0 && index == control->pressed) {
            counts = true;
            // Clicking the selected item again is still reported, but must not toggle it, which
            // would deselect it.
            if (index != control->selection) {
                Toggle(window, control->selection);
                Toggle(window, index);
                control->selection = index;
            }
        }
        break;
    case kIconSelectToggle:
        Highlight(window, control->selection, false);
        if (index >= 0 && index == control->selection) {
            Toggle(window, index);
            counts = true;
        }
        break;
    default: break;
    }
    control->hot = -1;
    control->pressed = -1;
    // Comes last, with the state already settled, because the parent's handler runs inside this
    // call and may send messages back.
    if (counts) Notify(window, control->selection, kIconSelectClicked);
}

win::LRESULT IconSelectProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) return Create(window, reinterpret_cast<const win::CREATESTRUCT*>(lParam));
    Control* control = Of(window);
    // Covers messages that come before WM_CREATE and after WM_DESTROY, when there is no control to
    // work on.
    if (control == nullptr) return win::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case win::WM_DESTROY: Destroy(window); return 0;
    case win::WM_SIZE:
        // Minimizing is left out, so the grid keeps its layout until the window is restored.
        if ((wParam == win::SIZE_RESTORED || wParam == win::SIZE_MAXIMIZED) && control->block != nullptr)
            SizeBlock(window, control->block);
        return 0;
    case win::WM_PAINT: Paint(window); return 0;
    case win::WM_ERASEBKGND: return 1;
    case win::WM_LBUTTONDOWN: MouseDown(window, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return 0;
    case win::WM_MOUSEMOVE: MouseMove(window, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return 0;
    case win::WM_LBUTTONUP: MouseUp(window, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return 0;
    // Windows sends this in place of the second button press, so no capture is taken and MouseUp
    // ignores the release that follows. In toggle mode a double click thus toggles once.
    case win::WM_LBUTTONDBLCLK: {
        if (ControlDisabled(window) || ModeOf(window) == kIconSelectInert) return 0;
        const int index = HitTest(window, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
        if (index >= 0) Notify(window, index, kIconSelectDoubleClicked);
        return 0;
    }
    case win::WM_CANCELMODE:
        if (win::GetCapture() == window) win::ReleaseCapture();
        return 0;
    case win::WM_VSCROLL: Scroll(window, win::LOWORD(win::DWORD(wParam)), int(int16_t(win::HIWORD(win::DWORD(wParam))))); return 0;
    case win::WM_COMMAND:
        // Reports the selection as a click and then a double click, the same order a real double
        // click gives.
        if (wParam == 1 && ModeOf(window) == kIconSelectSelect && control->selection >= 0) {
            Notify(window, control->selection, kIconSelectClicked);
            Notify(window, control->selection, kIconSelectDoubleClicked);
        }
        return 0;
    default:
        if (message >= kIconSelectAdd && message <= kIconSelectEnableItem) return Message(window, message, wParam, lParam);
        return win::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

// Picks the image for a state from a strip ordered normal, pressed, disabled, then the same again
// as alternates, with images the flags do not claim left out. With all three flags, pressed is 1,
// disabled 2, alternate 3, alternate pressed 4 and alternate disabled 5.
int IconImageColumn(uint8_t imageFlags, uint16_t state, bool controlDisabled) {
    int column = 0, set = 1;
    const bool disabled = (state & kItemDisabled) || controlDisabled;
    if (imageFlags & kImagePressed) {
        set = 2;
        // Disabled wins over pressed. Without a disabled image such an item falls back to column 0
        // and DrawItem greys it.
        if ((state & (kItemSelected | kItemPressed)) && !disabled) column = 1;
    }
    if (imageFlags & kImageDisabled) {
        // `set` counts the images so far, so it is the disabled image's column before the
        // increment and the offset of the alternates after it.
        if (disabled) column = set;
        ++set;
    }
    if ((imageFlags & kImageAlternate) && (state & kItemAlternate)) column += set;
    return column;
}

bool RegisterIconSelectClass() {
    win::WNDCLASS existing;
    // Makes repeated calls harmless, as registering the same class twice would fail.
    if (win::GetClassInfo(nullptr, kIconSelectClass, &existing)) return true;
    win::WNDCLASS wc{};
    // Without CS_DBLCLKS the window would never get WM_LBUTTONDBLCLK, and double clicks would not
    // be reported.
    wc.style = win::CS_GLOBALCLASS | win::CS_CLASSDC | win::CS_DBLCLKS;
    wc.lpfnWndProc = IconSelectProc;
    // Room for one 64-bit pointer, the Control that Of reads at offset 0.
    wc.cbWndExtra = 8;
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_WINDOW + 1));
    wc.lpszClassName = kIconSelectClass;
    return win::RegisterClass(&wc) != 0;
}
