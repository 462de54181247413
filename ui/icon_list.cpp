// The "TN_ICON" control: its entries, painting, mouse, scrolling and fitting.
#include "ui/icon_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/drawing_port.h"
#include "graphics/icon_classes.h"
#include "graphics/icons.h"
#include "objects/stack_resources.h"
#include "platform/util/resources.h"
#include "script/object_path.h"

namespace {

// Entry kinds (flags bits 0-2) and where a resource icon came from (bits 3-5).
enum : uint8_t {
    kResourceNotLoaded = 0,
    kLoadedIcon = 1,
    kIconObject = 2,
    kUnresolvedNumber = 3,
    kMonoBitmap = 4,
    kKindMask = 7,
    kWindowsIconResource = 8,
    kMonoIconResource = 16,
    kColorIconResource = 32,
};

// A plain record without a destructor: copying it into the vector passes on what it holds, and
// Release must run before an entry is erased.
struct Entry {
    uint32_t value = 0;             // icon number or resource id
    ObjectHandle object = nullptr;  // kind 2: held
    win::HICON icon = nullptr;      // kind 1
    Handle pixels = nullptr;        // kind 4: 128 bytes, 1 white
    // Null together with kWindowsIconResource means one of the system's icons.
    ModuleHandle module = nullptr;
    uint8_t flags = 0;
    uint8_t Kind() const { return flags & kKindMask; }
    // Changes the kind and keeps the source bits, which GetChoice needs later: a mono resource
    // starts as 16 and becomes 16 | 4 = 20 once its pixels are loaded.
    void SetKind(uint8_t kind) { flags = uint8_t((flags & ~kKindMask) | kind); }
};

// One window's state, owned through the window's extra bytes: made in WM_CREATE, deleted in
// WM_DESTROY. Size keeps columns and rows at 1 or more, which the divisions below rely on.
struct Control {
    int columns = 1;
    int rows = 1;
    int largest = 0;     // largest scroll position
    int position = 0;    // scroll position (rows)
    // Set by MouseDown and MouseMove, -1 otherwise. Its highlight is drawn by InvertCell, not by
    // Paint.
    int hot = -1;        // the cell under the pressed mouse
    // An index into entries, so inserting or deleting before it must shift it.
    int selected = -1;
    // Has a device context while Paint runs, and none between paints.
    GraphicsPort* port = nullptr;   // for icon objects, made on first need
    std::vector<Entry> entries;
};

// Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it.
Control* Of(win::HWND window) { return reinterpret_cast<Control*>(win::GetWindowLongPtr(window, 0)); }

win::RECT ClientRect(win::HWND window) {
    win::RECT r;
    win::GetClientRect(window, &r);
    return r;
}

// Gives up what the entry holds and clears the pointers, so a second call finds nothing to give up
// twice. The kind stays as it was, so the entry must be dropped from the list afterwards.
void Release(Entry& entry) {
    if (entry.icon != nullptr) win::DestroyIcon(entry.icon);
    // The qualifier is needed: this namespace's own Release hides the global one for objects.
    if (entry.object != nullptr) ::Release(entry.object);
    FreeHandle(entry.pixels);
    entry.icon = nullptr;
    entry.object = nullptr;
    entry.pixels = nullptr;
}

// An icon object is asked for its id each time, so it is found under its present number, even when
// the stored value differs.
uint32_t IdOf(const Entry& entry) {
    if (entry.Kind() == kIconObject && entry.object != nullptr)
        return uint32_t(Send<intptr_t()>(entry.object, kSelResourceGetID));
    return entry.value;
}

// The first match wins when several entries share a number, as icons from different modules can.
int FindByValue(const Control& control, uint32_t value) {
    for (size_t i = 0; i < control.entries.size(); ++i)
        if (IdOf(control.entries[i]) == value) return int(i);
    return -1;
}

// Must follow each change to the number of entries. It also returns to the top, so callers lose
// the scroll position.
void SetScrollRange(win::HWND window, Control* control) {
    const int count = int(control->entries.size());
    // Rounds up to whole rows: 10 entries in 4 columns give 13 / 4 = 3. With 2 rows visible, the
    // largest position is 1.
    const int needed = (count + control->columns - 1) / control->columns;
    control->largest = std::max(0, needed - control->rows);
    control->position = 0;
    win::SetScrollRange(window, win::SB_VERT, 0, control->largest, win::FALSE);
    win::SetScrollPos(window, win::SB_VERT, 0, win::TRUE);
    win::InvalidateRect(window, nullptr, win::TRUE);
}

void Size(win::HWND window, Control* control, bool creating) {
    const win::RECT client = ClientRect(window);
    control->columns = std::max(1, int(client.right - client.left) / kIconListCell);
    const int height = int(client.bottom - client.top);
    // After creation, a last row just one pixel short of a whole cell still counts.
    control->rows = std::max(1, (creating ? height : height + 1) / kIconListCell);
}

// Gives an entry's cell in client coordinates, or false when it is scrolled out of view. With 4
// columns and position 1, index 6 lies in row 1 - 1 = 0, column 2. It does not check the index
// against the number of entries.
bool CellOf(const Control& control, int index, win::RECT* cell) {
    if (index < 0) return false;
    const int row = index / control.columns - control.position;
    if (row < 0 || row >= control.rows) return false;
    const int column = index % control.columns;
    *cell = win::RECT{column * kIconListCell, row * kIconListCell, (column + 1) * kIconListCell,
                      (row + 1) * kIconListCell};
    return true;
}

// Inverting twice restores the cell, so the same call sets and removes a highlight, and callers
// must keep the calls in pairs. An index of -1 is ignored, which lets them pass "none" without a
// test.
void InvertCell(win::HWND window, int index) {
    Control* control = Of(window);
    win::RECT cell;
    if (control == nullptr || index >= int(control->entries.size()) || !CellOf(*control, index, &cell)) return;
    win::HDC dc = win::GetDC(window);
    win::InvertRect(dc, &cell);
    win::ReleaseDC(window, dc);
}

int HitTest(win::HWND window, int x, int y) {
    Control* control = Of(window);
    // While the mouse is captured, positions outside the window arrive too, including negative
    // ones.
    if (x < 0 || y < 0) return -1;
    const win::RECT client = ClientRect(window);
    if (x >= client.right || y >= client.bottom) return -1;
    const int column = x / kIconListCell, row = y / kIconListCell;
    // The strip right of or below the last whole cell belongs to no entry.
    if (column >= control->columns || row >= control->rows) return -1;
    // The reverse of CellOf: column 2, row 0 at position 1 with 4 columns is 2 + 1 * 4 = 6.
    const int index = column + (row + control->position) * control->columns;
    return index < int(control->entries.size()) ? index : -1;
}

// ---- Filling and deleting ----------------------------------------------------

void DeleteAt(win::HWND window, Control* control, int index) {
    Release(control->entries[size_t(index)]);
    control->entries.erase(control->entries.begin() + index);
    // Keeps the selection on the same entry: with 5 selected, deleting 3 makes it 4.
    if (control->selected == index) control->selected = -1;
    else if (control->selected > index) --control->selected;
    // The indices have shifted, so a pressed cell's index may no longer name the same entry.
    control->hot = -1;
    SetScrollRange(window, control);
}

// Answers how many entries there were, counted before they go.
win::LRESULT DeleteAll(win::HWND window, Control* control) {
    const win::LRESULT count = win::LRESULT(control->entries.size());
    for (Entry& entry : control->entries) Release(entry);
    control->entries.clear();
    control->selected = control->hot = -1;
    SetScrollRange(window, control);
    return count;
}

void AppendModule(Control* control, ModuleHandle module) {
    // A null module stands for the system's icons. Here, as for real modules, just the ids are
    // recorded; the images wait until DrawEntry needs them, so a module with many icons is cheap
    // to list.
    if (module == nullptr) {
        int16_t count = 0;
        Handle ids = GetSystemIconIds(&count);
        if (ids == nullptr) return;
        const auto* p = static_cast<const uint8_t*>(HandleData(ids));
        for (int i = 0; i < count; ++i) {
            Entry entry;
            // The ids are two-byte values, low byte first: bytes 2 and 1 make 258.
            entry.value = uint32_t(p[2 * i] | (p[2 * i + 1] << 8));
            entry.flags = kWindowsIconResource | kResourceNotLoaded;
            control->entries.push_back(entry);
        }
        FreeHandle(ids);
        return;
    }
    const struct {
        uint16_t kind;
        uint8_t flag;
    } kinds[] = {{kIconGroupResourceKind, kWindowsIconResource},
                 {kMonoIconResourceKind, kMonoIconResource},
                 {kColorIconResourceKind, kColorIconResource}};
    for (const auto& k : kinds) {
        const int count = CountModuleResources(module, k.kind);
        for (int i = 0; i < count; ++i) {
            Entry entry;
            entry.value = GetModuleResourceId(module, k.kind, i);
            entry.module = module;
            entry.flags = k.flag | kResourceNotLoaded;
            control->entries.push_back(entry);
        }
    }
}

// Works in two ways: a count of -1 inserts one object among the present entries, anything else
// replaces the whole list. Answers the new number of entries, or -1 for a source it cannot use.
win::LRESULT Fill(win::HWND window, Control* control, win::WPARAM wParam, const IconListSource* source) {
    if (source == nullptr) return -1;
    // In this form the numbers member carries the object itself, not a handle to an array.
    if (source->count == -1) {
        // One icon object at the position.
        auto* object = reinterpret_cast<ObjectHandle>(source->numbers);
        if (object == nullptr) return -1;
        Entry entry;
        entry.object = object;
        // The list takes a reference of its own, given up in Release.
        Retain(object);
        entry.flags = kIconObject;
        // A position past the end appends.
        const size_t at = std::min(size_t(wParam), control->entries.size());
        control->entries.insert(control->entries.begin() + long(at), entry);
        // The selection stays with its entry: inserting at 3 while 3 is selected moves it to 4.
        if (control->selected >= int(at)) ++control->selected;
        SetScrollRange(window, control);
        return win::LRESULT(control->entries.size());
    }
    // An empty source is not a request to clear: the present entries stay.
    if (source->count <= 0 && source->moduleCount == 0) return 0;
    if ((source->count > 0 && source->numbers == nullptr) || (source->moduleCount > 0 && source->modules == nullptr))
        return -1;
    if (source->count > 0 && GetHandleSize(source->numbers) < 4u * uint32_t(source->count)) return -1;
    if (source->moduleCount > 0 && GetHandleSize(source->modules) < sizeof(IconListModule) * source->moduleCount)
        return -1;
    // The old entries go after the checks above, so a refused source leaves the list as it was.
    DeleteAll(window, control);
    if (source->count > 0) {
        const auto* p = static_cast<const uint8_t*>(HandleData(source->numbers));
        for (int32_t i = 0; i < source->count; ++i) {
            Entry entry;
            // Copied bytewise, so the data needs no alignment.
            std::memcpy(&entry.value, p + 4 * i, 4);
            entry.flags = kUnresolvedNumber;
            control->entries.push_back(entry);
        }
    }
    const auto* modules = source->moduleCount > 0 ? static_cast<const IconListModule*>(HandleData(source->modules))
                                                  : nullptr;
    // Modules follow the numbers in the order given, and a null module among them adds the
    // system's icons at that place.
    for (uint32_t i = 0; i < source->moduleCount; ++i) AppendModule(control, modules[i].module);
    SetScrollRange(window, control);
    return win::LRESULT(control->entries.size());
}

// A number becomes the icon scripts would find by it, when there is one.
void Resolve(Entry& entry) {
    // Without the icon class the entry stays a number, as it does after a failed lookup, and the
    // next paint or choice tries again.
    if (entry.Kind() != kUnresolvedNumber || IconClass == nullptr) return;
    ObjectHandle stack = GetCurrentStackObject();
    // The lookup takes the low 16 bits as a signed id: 65535 is looked up as -1.
    Resource* icon = GetResourceByID(IconClass, int16_t(entry.value), stack);
    ::Release(stack);
    if (icon == nullptr) return;
    entry.object = icon;   // the lookup's reference is the entry's
    entry.SetKind(kIconObject);
}

// ---- Painting ---------------------------------------------------------------

void DrawMonoPixels(win::HDC dc, Handle pixels, const win::RECT& cell) {
    // Word-aligned rows of 4 bytes: the stored form is already 32 bits wide.
    win::HBITMAP bitmap = win::CreateBitmap(kIconListCell, kIconListCell, 1, 1, HandleData(pixels));
    if (bitmap == nullptr) return;
    win::HDC source = win::CreateCompatibleDC(dc);
    win::HGDIOBJ before = win::SelectObject(source, bitmap);
    // When a one-bit bitmap is copied to a colour device, 0 bits take the text colour and 1 bits
    // the background colour, so 1 comes out white.
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::SetBkColor(dc, win::RGB(255, 255, 255));
    win::BitBlt(dc, cell.left, cell.top, kIconListCell, kIconListCell, source, 0, 0, win::SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context.
    win::SelectObject(source, before);
    win::DeleteDC(source);
    win::DeleteObject(bitmap);
}

// Draws the entry into the cell; false when nothing could be drawn.
bool DrawEntry(win::HWND window, Control* control, Entry& entry, win::HDC dc, const win::RECT& cell) {
    // Loads a resource on its first paint. Mono and colour icons are kept and change kind, so
    // later paints skip this block; Windows icons are made anew for each paint and keep their
    // kind. A failed load also keeps the kind and is tried again at the next paint.
    if (entry.Kind() == kResourceNotLoaded) {
        if (entry.flags & kWindowsIconResource) {
            win::HICON icon = entry.module == nullptr
                                  ? LoadSystemIcon(int(entry.value))
                                  : MakeIconFromResource(uint16_t(entry.value), entry.module, kIconWindowsImage);
            if (icon == nullptr) return false;
            win::DrawIcon(dc, cell.left, cell.top, icon);
            // Icons built from a module are this function's to destroy; the system's are shared.
            if (entry.module != nullptr) win::DestroyIcon(icon);
            return true;
        }
        if (entry.flags & kMonoIconResource) {
            entry.pixels = LoadMonoIconData(entry.module, uint16_t(entry.value));
            if (entry.pixels == nullptr) return false;
            entry.SetKind(kMonoBitmap);
        } else if (entry.flags & kColorIconResource) {
            Handle record = LoadColorIconData(entry.module, uint16_t(entry.value));
            entry.icon = record != nullptr ? CreateIconFromColorIcon(record) : nullptr;
            // The record serves to build the icon and is not kept, whether or not that worked.
            FreeHandle(record);
            if (entry.icon == nullptr) return false;
            entry.SetKind(kLoadedIcon);
        }
    }
    // On success the switch below sees the new kind and draws the object; an unresolved number
    // falls to the default and gets the grey cell.
    if (entry.Kind() == kUnresolvedNumber) Resolve(entry);
    switch (entry.Kind()) {
    case kLoadedIcon: win::DrawIcon(dc, cell.left, cell.top, entry.icon); return true;
    case kMonoBitmap: DrawMonoPixels(dc, entry.pixels, cell); return true;
    case kIconObject: {
        if (entry.object == nullptr) return false;
        // Made once, at the first icon object drawn, and reused until the window goes.
        if (control->port == nullptr) control->port = NewPaintPort(window, dc);
        if (control->port == nullptr) return false;
        SetPortDC(control->port, dc);
        // The draw message carries a position but no port, so the control's port is made current
        // around it and the earlier one put back.
        GraphicsPort* before = ExchangePort(control->port);
        // A PortPoint takes the vertical coordinate first.
        const PortPoint at{int16_t(cell.top), int16_t(cell.left)};
        Send<IconDrawMethod>(entry.object, kSelIconDraw, &at, uint8_t(0));
        SelectPort(before);
        return true;
    }
    default: return false;
    }
}

void Paint(win::HWND window) {
    win::PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even without a control; otherwise the area would stay invalid
    // and WM_PAINT would keep coming.
    win::HDC dc = win::BeginPaint(window, &paint);
    Control* control = Of(window);
    if (control != nullptr) {
        const win::RECT client = ClientRect(window);
        win::FillRect(dc, &client, win::GetSysColorBrush(win::COLOR_WINDOW));
        // Starts at the first visible entry, such as 2 * 4 = 8 at position 2 with 4 columns.
        // Entries run in row order, so the first one below the last row ends the loop.
        for (int index = control->position * control->columns; index < int(control->entries.size()); ++index) {
            win::RECT cell;
            if (!CellOf(*control, index, &cell)) break;
            const win::RECT& area = paint.rcPaint;
            // Skipping cells outside the update area also puts off loading their images.
            if (cell.right <= area.left || cell.left >= area.right || cell.bottom <= area.top || cell.top >= area.bottom)
                continue;
            if (!DrawEntry(window, control, control->entries[size_t(index)], dc, cell))
                win::FillRect(dc, &cell, static_cast<win::HBRUSH>(win::GetStockObject(win::LTGRAY_BRUSH)));
            // The cell has just been drawn afresh, so the selection's highlight has to be put
            // back.
            if (index == control->selected) win::InvertRect(dc, &cell);
        }
        // The device context ends with EndPaint, so the port must not keep it.
        if (control->port != nullptr) SetPortDC(control->port, nullptr);
    }
    win::EndPaint(window, &paint);
}

// ---- Selection and choice ---------------------------------------------------

void Scroll(win::HWND window, int code, int thumb);

win::LRESULT Select(win::HWND window, Control* control, win::WPARAM wParam, win::LPARAM lParam) {
    int index = int(intptr_t(wParam));
    // By value, an lParam of -1 means the first entry; a value not found gives -1 and is refused
    // below.
    if (wParam == kIconListByValue)
        index = lParam == -1 ? 0 : FindByValue(*control, uint32_t(lParam));
    // Answers 0 for the entry already selected as well as for a bad index. The parent gets no
    // notification from a selection made here.
    if (index < 0 || index >= int(control->entries.size()) || index == control->selected) return 0;
    const int row = index / control->columns;
    // Brings the row into view: with 10 rows needed and 3 visible, the largest position is 7, so
    // row 9 scrolls to 7.
    if (row < control->position || row >= control->position + control->rows)
        Scroll(window, win::SB_THUMBPOSITION, std::min(row, control->largest));
    // If scrolling invalidated the window, the next paint redraws both cells from the new
    // selection; otherwise these two calls move the highlight.
    InvertCell(window, control->selected);
    InvertCell(window, index);
    control->selected = index;
    return 1;
}

win::LRESULT GetChoice(Control* control, IconListChoice* choice) {
    if (choice == nullptr) return 0;
    choice->index = control->selected;
    if (control->selected < 0 || control->selected >= int(control->entries.size())) {
        choice->index = -1;
        return 0;
    }
    Entry& entry = control->entries[size_t(control->selected)];
    // An entry may be chosen without having been painted, so it is looked up here too.
    Resolve(entry);
    // A counted text; the zero length stands when no name is fetched, as for a number that did not
    // resolve.
    unsigned char name[256] = {0};
    choice->extra = 0;
    choice->object = nullptr;
    choice->module = nullptr;
    if (entry.Kind() == kIconObject && entry.object != nullptr) {
        choice->number = uint32_t(Send<intptr_t()>(entry.object, kSelResourceGetID));
        // Handed out without a Retain: the reference remains the entry's, so a caller keeping the
        // object beyond the entry must take its own.
        choice->object = entry.object;
        Send<ResourceNameMethod>(entry.object, kSelResourceGetName, name);
    } else {
        choice->number = entry.value;
        choice->module = entry.module;
        // Read from the source bits, which outlast the change of kind after loading.
        const uint16_t kind = (entry.flags & kMonoIconResource)    ? kMonoIconResourceKind
                              : (entry.flags & kColorIconResource) ? kColorIconResourceKind
                                                                   : kIconGroupResourceKind;
        if (entry.module == nullptr && (entry.flags & kWindowsIconResource))
            GetSystemIconName(uint16_t(entry.value), name);
        else if (entry.Kind() != kUnresolvedNumber)
            GetResourceName(entry.module, uint16_t(entry.value), kind, name);
    }
    // Turns the counted name into a zero-ended one, cut to leave room for the zero.
    const size_t n = std::min<size_t>(name[0], sizeof choice->name - 1);
    std::memcpy(choice->name, name + 1, n);
    choice->name[n] = 0;
    return 1;
}

// ---- Scrolling, fitting -----------------------------------------------------

void Scroll(win::HWND window, int code, int thumb) {
    Control* control = Of(window);
    int position = control->position;
    bool byPage = false;
    switch (code) {
    case win::SB_LINEUP: position -= 1; break;
    case win::SB_LINEDOWN: position += 1; break;
    case win::SB_PAGEUP: position -= control->rows; byPage = true; break;
    case win::SB_PAGEDOWN: position += control->rows; byPage = true; break;
    case win::SB_TOP: position = 0; break;
    case win::SB_BOTTOM: position = control->largest; break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK: position = thumb; break;
    // Other codes, such as the end of a scroll, change nothing.
    default: return;
    }
    bool clamped = false;
    // A page is clamped at both ends: with 4 rows at position 2, page up wants -2 and gets 0. A
    // line up from 0 gives -1 and is dropped below instead.
    if (byPage) {
        const int wanted = position;
        position = std::clamp(position, 0, control->largest);
        clamped = position != wanted;
    } else if (position > control->largest) {
        position = control->largest;
    }
    if (position < 0 || position == control->position) return;
    // Positive when the cells move down: going from 5 to 6 gives -1, one cell up.
    const int moved = control->position - position;
    control->position = position;
    win::SetScrollPos(window, win::SB_VERT, position, win::TRUE);
    const win::RECT grid{0, 0, control->columns * kIconListCell, control->rows * kIconListCell};
    // A full page leaves no row in common with the old view, so it is redrawn whole. A page cut
    // short at an end, or a smaller step, can keep rows, and their pixels are moved instead of
    // drawn again.
    const bool pixels = byPage ? clamped : std::abs(moved) < control->rows;
    if (pixels && std::abs(moved) < control->rows)
        win::ScrollWindow(window, 0, moved * kIconListCell, &grid, &grid);
    else
        win::InvalidateRect(window, nullptr, win::TRUE);
}

void Fit(win::HWND window, Control* control, bool byWidth) {
    const int count = int(control->entries.size());
    // A window that already shows all entries keeps its size.
    if (count <= control->columns * control->rows) return;
    win::RECT frame, client = ClientRect(window);
    win::GetWindowRect(window, &frame);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // What the frame and scroll bar add to the client area, put back onto the sizes computed
    // below.
    const int extraWidth = width - client.right, extraHeight = height - client.bottom;
    if (!byWidth) {
        // Rows rounded up: 10 entries in 4 columns ask for 3 rows of cells.
        height = (count + control->columns - 1) / control->columns * kIconListCell + extraHeight;
    } else {
        if (width < client.right) return;
        width = (count + control->rows - 1) / control->rows * kIconListCell + extraWidth;
    }
    win::HWND parent = win::GetParent(window);
    if (parent != nullptr) {
        win::RECT area;
        win::GetClientRect(parent, &area);
        win::POINT at{frame.left, frame.top};
        // The frame is in screen coordinates; the limit against the parent's right and bottom
        // edges needs the parent's client coordinates.
        win::ScreenToClient(parent, &at);
        width = std::min(width, int(area.right - at.x));
        height = std::min(height, int(area.bottom - at.y));
    }
    // The resize sends WM_SIZE, through which Size counts the columns and rows again.
    win::SetWindowPos(window, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
}

// ---- Mouse -------------------------------------------------------------------

void Notify(win::HWND window, int index, win::LPARAM code) {
    const int id = int(win::GetWindowLong(window, win::GWL_ID));
    // The index and the code share lParam, so the index must stay clear of the code's bits.
    win::SendMessage(win::GetParent(window), win::WM_COMMAND, win::WPARAM(id), win::LPARAM(index) | code);
}

void MouseDown(win::HWND window, Control* control, int x, int y) {
    const int index = HitTest(window, x, y);
    if (index < 0) return;
    // With the capture, moves and the release arrive even when the mouse leaves the window.
    win::SetCapture(window);
    // Takes the highlight off the selection and gives it to the pressed cell; when they are the
    // same cell, the two calls cancel and it stays highlighted. The selection itself changes on
    // release.
    InvertCell(window, control->selected);
    InvertCell(window, index);
    control->hot = index;
}

void MouseMove(win::HWND window, Control* control, int x, int y) {
    if (win::GetCapture() != window) return;
    const int index = HitTest(window, x, y);
    // Without this test, each small move within a cell would flicker.
    if (index == control->hot) return;
    InvertCell(window, control->hot);
    InvertCell(window, index);
    control->hot = index;
}

void MouseUp(win::HWND window, Control* control, int x, int y) {
    if (win::GetCapture() != window) return;
    win::ReleaseCapture();
    const int index = HitTest(window, x, y);
    // The inversion shows the hot cell; it moves to where the button went up.
    if (control->hot != index) {
        InvertCell(window, control->hot);
        InvertCell(window, index);
    }
    control->hot = -1;
    if (index < 0) {
        InvertCell(window, control->selected);   // the selection shows again
    } else if (index != control->selected) {
        // Stored before the parent is told, so a parent that asks for the choice while handling
        // the message gets the new one. The control is not touched after the notification.
        control->selected = index;
        Notify(window, index, kIconListClicked);
    }
}

win::LRESULT IconListProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) {
        auto* control = new Control;
        // Stored first, so that messages sent by the scroll bar calls below find the control.
        win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(control));
        Size(window, control, true);
        SetScrollRange(window, control);
        return 0;
    }
    Control* control = Of(window);
    // Messages that come before WM_CREATE or after WM_DESTROY have no control to work on.
    if (control == nullptr) return win::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case win::WM_DESTROY:
        for (Entry& entry : control->entries) Release(entry);
        if (control->port != nullptr) {
            // The current port must not be left pointing at one that is about to be disposed of.
            if (CurrentPort() == control->port) SelectPort(nullptr);
            DisposePort(control->port);
        }
        delete control;
        win::SetWindowLongPtr(window, 0, 0);
        return 0;
    case win::WM_SIZE:
        // A minimized window keeps its layout instead of shrinking to one cell.
        if (wParam == win::SIZE_RESTORED || wParam == win::SIZE_MAXIMIZED) Size(window, control, false);
        return 0;
    case win::WM_PAINT: Paint(window); return 0;
    case win::WM_LBUTTONDOWN: MouseDown(window, control, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return 0;
    case win::WM_MOUSEMOVE: MouseMove(window, control, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return 0;
    case win::WM_LBUTTONUP: MouseUp(window, control, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return 0;
    case win::WM_LBUTTONDBLCLK:
        // The first click's release has already set the selection, so the double click reports
        // that entry and not the mouse position.
        if (control->selected >= 0) Notify(window, control->selected, kIconListDoubleClicked);
        return 0;
    case win::WM_CANCELMODE:
        if (win::GetCapture() == window) win::ReleaseCapture();
        return 0;
    case win::WM_VSCROLL:
        Scroll(window, win::LOWORD(win::DWORD(wParam)), int(int16_t(win::HIWORD(win::DWORD(wParam)))));
        return 0;
    case kIconListFill: return Fill(window, control, wParam, reinterpret_cast<const IconListSource*>(lParam));
    case kIconListDelete: {
        if (wParam == kIconListAll) return DeleteAll(window, control);
        const int index = wParam == kIconListByValue ? FindByValue(*control, uint32_t(lParam)) : int(intptr_t(wParam));
        if (index < 0 || index >= int(control->entries.size())) return 0;
        const Entry& entry = control->entries[size_t(index)];
        // Read before DeleteAt erases the entry it refers to. Just a number not yet resolved is
        // answered; other kinds give 0.
        const win::LRESULT answer = entry.Kind() == kUnresolvedNumber ? win::LRESULT(entry.value) : 0;
        DeleteAt(window, control, index);
        return answer;
    }
    case kIconListSelect: return Select(window, control, wParam, lParam);
    case kIconListGetSelection: return GetChoice(control, reinterpret_cast<IconListChoice*>(lParam));
    case kIconListFit: Fit(window, control, wParam != 0); return 0;
    default: return win::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterIconListClass() {
    win::WNDCLASS existing;
    // A second call finds the class registered and succeeds.
    if (win::GetClassInfo(nullptr, kIconListClass, &existing)) return true;
    win::WNDCLASS wc{};
    // The control depends on CS_DBLCLKS, as WM_LBUTTONDBLCLK is not sent without it.
    wc.style = win::CS_GLOBALCLASS | win::CS_DBLCLKS;
    wc.lpfnWndProc = IconListProc;
    // Room for the control pointer that Of reads at offset 0; 8 bytes fit a 64-bit pointer.
    wc.cbWndExtra = 8;
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_WINDOW + 1));
    wc.lpszClassName = kIconListClass;
    return win::RegisterClass(&wc) != 0;
}
