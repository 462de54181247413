// Cursors and icons (the standard shapes drawn here, the program's own made
// from masks), the displayed cursor, DrawIcon, and the caret.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <unordered_set>
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Shapes as pictures: '.' leaves the screen alone, 'X' is black, 'o' white,
// 'i' inverts. Rows shorter than 32 are padded with '.'.
struct Shape {
    int id;
    int hotX, hotY;
    const char* rows[32];
};

// A picture may list fewer than 32 rows. The pointers left over are null, and FromShape stops at
// the first one. The hot spot counts from the same top left corner as the rows.
const Shape kShapes[] = {
    {32512, 0, 0, {  // IDC_ARROW
        "X", "XX", "XoX", "XooX", "XoooX", "XooooX", "XoooooX", "XooooooX", "XoooooooX", "XooooooooX",
        "XoooooXXXXX", "XooXooX", "XoX.XooX", "XX..XooX", "X....XooX", ".....XooX", "......XooX", "......XooX",
        ".......XX"}},
    {32513, 4, 8, {  // IDC_IBEAM
        "XXX.XXX", "...X", "...X", "...X", "...X", "...X", "...X", "...X", "...X", "...X", "...X", "...X",
        "...X", "...X", "...X", "...X", "XXX.XXX"}},
    {32514, 7, 10, {  // IDC_WAIT
        "XXXXXXXXXXXXXXX", "XoooooooooooooX", "XXXXXXXXXXXXXXX", ".XoooooooooooX", ".XoooooooooooX",
        "..XoXoXoXoXoX", "...XoXoXoXoX", "....XoXoXoX", ".....XoXoX", "......XoX", "......XoX", ".....XoooX",
        "....XoooooX", "...XoooXoooX", "..XoooXoXoooX", ".XoooXoXoXoooX", ".XooXoXoXoXooX", "XXXXXXXXXXXXXXX",
        "XoooooooooooooX", "XXXXXXXXXXXXXXX"}},
    {32515, 7, 7, {  // IDC_CROSS
        ".......X", ".......X", ".......X", ".......X", ".......X", ".......X", ".......X", "XXXXXXXXXXXXXXX",
        ".......X", ".......X", ".......X", ".......X", ".......X", ".......X", ".......X"}},
    {32516, 5, 0, {  // IDC_UPARROW
        ".....X", "....XoX", "...XoooX", "..XoooooX", ".XoooooooX", "XXXXoooXXXX", "...XoooX", "...XoooX",
        "...XoooX", "...XoooX", "...XoooX", "...XoooX", "...XXXXX"}},
    {32640, 7, 7, {  // IDC_SIZE
        ".......X", "......XoX", ".....XoooX", "......XoX", "...X...X...X", "..XX..XoX..XX", ".XoXXXXoXXXXoX",
        "XoooooooooooooX", ".XoXXXXoXXXXoX", "..XX..XoX..XX", "...X...X...X", "......XoX", ".....XoooX",
        "......XoX", ".......X"}},
    {32641, 7, 7, {  // IDC_ICON
        "XXXXXXXXXXXXXXX", "XoooooooooooooX", "XoXXXXXXXXXXXoX", "XoX.........XoX", "XoX.........XoX",
        "XoX.........XoX", "XoX.........XoX", "XoX.........XoX", "XoX.........XoX", "XoX.........XoX",
        "XoX.........XoX", "XoX.........XoX", "XoXXXXXXXXXXXoX", "XoooooooooooooX", "XXXXXXXXXXXXXXX"}},
    {32642, 7, 7, {  // IDC_SIZENWSE
        "XXXXXXX", "XoooooX", "XooooX", "XoooX", "XooXoX", "XoX.XoX", "XX...XoX", "......XoX", ".......XoX...XX",
        "........XoX.XoX", ".........XoXooX", "..........XoooX", ".........XooooX", "........XoooooX",
        "........XXXXXXX"}},
    {32643, 7, 7, {  // IDC_SIZENESW
        "........XXXXXXX", "........XoooooX", ".........XooooX", "..........XoooX", ".........XoXooX",
        "........XoX.XoX", ".......XoX...XX", "......XoX", "XX...XoX", "XoX.XoX", "XooXoX", "XoooX", "XooooX",
        "XoooooX", "XXXXXXX"}},
    {32644, 8, 4, {  // IDC_SIZEWE
        "...X.........X", "..XX.........XX", ".XoXXXXXXXXXXXoX", "XoooooooooooooooX", ".XoXXXXXXXXXXXoX",
        "..XX.........XX", "...X.........X"}},
    {32645, 4, 8, {  // IDC_SIZENS
        "....X", "...XoX", "..XoooX", ".XXoXoXX", "XXXoXXXX", "...XoX", "...XoX", "...XoX", "...XoX", "...XoX",
        "...XoX", "...XoX", "XXXXoXXXX", ".XXoXoXX", "..XoooX", "...XoX", "....X"}},
    {32646, 7, 7, {  // IDC_SIZEALL
        ".......X", "......XoX", ".....XoooX", "......XoX", "...X...X...X", "..XX..XoX..XX", ".XoXXXXoXXXXoX",
        "XoooooooooooooX", ".XoXXXXoXXXXoX", "..XX..XoX..XX", "...X...X...X", "......XoX", ".....XoooX",
        "......XoX", ".......X"}},
};

// The live cursors and icons, entered by NewCursor and removed by FreeCursor. LiveCursor checks
// handles against this set, and FreeCursors deletes through it, so the maps below and
// g_defaultIcon merely refer to objects and own none.
std::unordered_set<const CursorObject*> g_cursors;
std::map<int, CursorObject*> g_standard;
// What the loaders gave, by instance and name (number or text).
std::map<std::pair<HINSTANCE, std::string>, CursorObject*> g_loaded;
std::map<int, CursorObject*> g_systemIcons;

// A numeric name becomes '#' and its decimal digits, so 32512 gives "#32512". A text name is
// copied, so the key does not depend on the caller's buffer staying alive.
std::string NameKey(LPCSTR name) {
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
}

// A loader's answer, asked for once per instance and name; kept as shared.
CursorObject* LoadShared(CursorLoader loader, HINSTANCE instance, LPCSTR name) {
    auto key = std::make_pair(instance, NameKey(name));
    auto it = g_loaded.find(key);
    if (it != g_loaded.end()) return it->second;
    // A null answer is not stored, so the next request for the same name asks the loader again.
    CursorObject* c = loader ? loader(instance, name) : nullptr;
    if (c) {
        // The pointer stays in g_loaded and is handed out again on later calls, so it must outlive
        // each caller. The mark makes DestroyCursor refuse it.
        c->standard = true;
        g_loaded[key] = c;
    }
    return c;
}
CursorObject* g_defaultIcon = nullptr;

// Starts fully transparent: an AND bit of 1 keeps the screen and an XOR bit of 0 changes nothing.
// Callers then set just the pixels that show.
CursorObject* NewCursor(int w, int h) {
    auto* c = new CursorObject;
    c->width = w;
    c->height = h;
    // Rows of one-bit pixels are padded to whole 16-bit words, the layout CreateBitmap reads. A
    // width of 32 gives 47 / 16 = 2 words or 4 bytes; a width of 33 gives 3 words or 6 bytes.
    c->rowBytes = ((w + 15) / 16) * 2;
    c->andMask.assign(size_t(c->rowBytes) * size_t(h), 0xFF);
    c->xorMask.assign(size_t(c->rowBytes) * size_t(h), 0x00);
    g_cursors.insert(c);
    return c;
}

// The bit pair picks the pixel: AND 0 with XOR 0 is black, 0 with 1 white, 1 with 0 the screen, 1
// with 1 inverted. The leftmost pixel is the highest bit, so x = 10 is byte 1, mask 0x20. The
// caller must keep x and y inside the picture.
void SetBits(CursorObject* c, int x, int y, bool andBit, bool xorBit) {
    size_t i = size_t(y) * size_t(c->rowBytes) + size_t(x / 8);
    uint8_t m = uint8_t(0x80 >> (x % 8));
    if (andBit) c->andMask[i] |= m;
    else c->andMask[i] &= uint8_t(~m);
    if (xorBit) c->xorMask[i] |= m;
    else c->xorMask[i] &= uint8_t(~m);
}

CursorObject* FromShape(const Shape& s) {
    CursorObject* c = NewCursor(32, 32);
    c->hotX = s.hotX;
    c->hotY = s.hotY;
    c->standard = true;
    c->id = s.id;
    // A null row ends the picture and a terminating zero ends a row. Pixels not reached, like
    // those marked '.', keep the transparent state NewCursor gave them.
    for (int y = 0; y < 32 && s.rows[y]; ++y) {
        const char* row = s.rows[y];
        for (int x = 0; x < 32 && row[x]; ++x) {
            switch (row[x]) {
            case 'X': SetBits(c, x, y, false, false); break;
            case 'o': SetBits(c, x, y, false, true); break;
            case 'i': SetBits(c, x, y, true, true); break;
            default: break;
            }
        }
    }
    return c;
}

// A "no" sign: a black ring with a bar, white inside the ring's edges.
CursorObject* NoShape() {
    CursorObject* c = NewCursor(32, 32);
    c->hotX = 10;
    c->hotY = 10;
    c->standard = true;
    c->id = 32648;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            double dx = x - 10, dy = y - 10, r = std::sqrt(dx * dx + dy * dy);
            // Distances are from the hot spot at (10, 10). The top pixel (10, 0) has r = 10 and
            // falls in the ring. The bar takes whole-number differences of at most 1 between dx
            // and dy, which makes a diagonal three pixels wide from top left to bottom right.
            bool ring = r >= 7.5 && r <= 10.5;
            bool bar = r < 7.5 && std::abs(dx - dy) <= 1.5;
            if (ring || bar) SetBits(c, x, y, false, false);
        }
    return c;
}

// The icon of windows whose class has none: a small window picture.
CursorObject* MakeDefaultIcon() {
    CursorObject* c = NewCursor(32, 32);
    c->standard = true;
    for (int y = 2; y < 30; ++y)
        for (int x = 2; x < 30; ++x) {
            // The frame runs along 2 and 29, with one more line at y = 8 below the caption rows 3
            // to 7. The two-pixel margin outside the frame is not touched and stays transparent.
            bool edge = x == 2 || x == 29 || y == 2 || y == 29 || y == 8;
            bool caption = y > 2 && y < 8;
            // Black frame and caption bar, white inside.
            SetBits(c, x, y, false, !(edge || caption));
        }
    return c;
}

// Does not clean the lookup maps, so it must not be used on a shared object, whose pointer would
// stay there after the delete.
void FreeCursor(CursorObject* c) {
    g_cursors.erase(c);
    delete c;
}

// Compares the address without reading through it, so a handle that has already been freed can
// still be tested.
bool LiveCursor(const CursorObject* c) { return c && g_cursors.count(c) != 0; }

// The caller owns the new bitmap and must delete it. The mask rows already have the word padding
// that CreateBitmap expects.
HBITMAP MaskBitmap(const CursorObject* c, const std::vector<uint8_t>& bits) {
    return CreateBitmap(c->width, c->height, 1, 1, bits.data());
}

// ---- Caret ------------------------------------------------------------------------------

struct Caret {
    HWND hwnd = nullptr;
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hide = 1;          // hidden until ShowCaret brings it to 0
    bool on = false;       // drawn on the screen now
    int paintHidden = 0;   // taken off for painting
    UINT blinkMs = 530;
    DWORD next = 0;
};
// One caret serves the whole program. A null hwnd means there is none, and CreateCaret replaces
// the one before it.
Caret g_caret;

// Drawing and erasing are the same inversion, so a second call restores the pixels. This works
// only while position and size are unchanged, so code that alters them must call CaretOff first.
// If no DC can be had, the on flag keeps matching the screen.
void InvertCaret() {
    Caret& c = g_caret;
    if (!Live(c.hwnd)) return;
    HDC dc = GetDC(c.hwnd);
    if (!dc) return;
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    ReleaseDC(c.hwnd, dc);
    c.on = !c.on;
}

void CaretOff() {
    if (g_caret.on) InvertCaret();
}

// Both counters must be zero: the program's hides and the painting hides. The blink period
// restarts here, so a caret that has just been shown or moved stays visible for a full period.
void CaretOnIfShown() {
    Caret& c = g_caret;
    if (c.hwnd && c.hide == 0 && c.paintHidden == 0 && !c.on) {
        InvertCaret();
        c.next = Now() + c.blinkMs;
    }
}

}  // namespace

// Needs Running() to hold already, since LoadCursor returns null otherwise. The show count starts
// at 0, which counts as visible.
void InitCursors() {
    g_caret = Caret{};
    WinState& s = State();
    s.cursor = LoadCursor(nullptr, IDC_ARROW);
    s.cursorCount = 0;
    s.backend->setCursor(s.cursor, true);
}

// Deletes shared objects too, which DestroyCursor would refuse. The maps and the default icon must
// be emptied with the set, or later lookups would return freed pointers.
void FreeCursors() {
    for (const CursorObject* c : std::vector<const CursorObject*>(g_cursors.begin(), g_cursors.end()))
        delete c;
    g_cursors.clear();
    g_standard.clear();
    g_loaded.clear();
    g_systemIcons.clear();
    g_defaultIcon = nullptr;
    g_caret = Caret{};
}

HICON DefaultIcon() {
    if (!g_defaultIcon) g_defaultIcon = MakeDefaultIcon();
    return g_defaultIcon;
}

// With an instance, the program's loader answers through the shared cache. Without one, the name
// must be a number, and the standard shape is built on first use and reused afterwards.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (!Running() || !name) return nullptr;
    if (instance) return LoadShared(State().cursorLoader, instance, name);
    if (!IS_INTRESOURCE(name)) return nullptr;
    int id = int(reinterpret_cast<uintptr_t>(name));
    auto it = g_standard.find(id);
    if (it != g_standard.end()) return it->second;
    CursorObject* c = nullptr;
    // This number is not in kShapes, so the loop that follows leaves the drawn sign in place.
    if (id == 32648) c = NoShape();
    for (const Shape& s : kShapes)
        if (s.id == id) c = FromShape(s);
    if (!c) return nullptr;
    g_standard[id] = c;
    return c;
}

void SetCursorLoader(CursorLoader loader) {
    if (Running()) State().cursorLoader = loader;
}

void SetSystemIconLoader(CursorLoader loader) {
    if (Running()) State().systemIconLoader = loader;
}

// The mask sizes follow from width and height, so the caller must supply that many bytes: a 32 by
// 32 cursor reads 4 * 32 = 128 bytes from each mask. The data is copied.
HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andMask, const void* xorMask) {
    if (!Running() || width <= 0 || height <= 0 || width > 256 || height > 256 || !andMask || !xorMask) return nullptr;
    CursorObject* c = NewCursor(width, height);
    // A hot spot outside the picture is moved to its nearest edge: 40 in a width of 32 becomes 31.
    c->hotX = std::clamp(hotX, 0, width - 1);
    c->hotY = std::clamp(hotY, 0, height - 1);
    std::memcpy(c->andMask.data(), andMask, c->andMask.size());
    std::memcpy(c->xorMask.data(), xorMask, c->xorMask.size());
    return c;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (!Running() || !LiveCursor(cursor) || cursor->standard) return FALSE;
    WinState& s = State();
    // Must come before the free, so that neither the state nor the backend is left with a pointer
    // to a deleted cursor.
    if (s.cursor == cursor) SetCursor(nullptr);
    FreeCursor(cursor);
    return TRUE;
}

// Null is valid and means no cursor. A dead handle changes nothing and answers the current cursor.
// The backend is told only when the cursor really changes.
HCURSOR SetCursor(HCURSOR cursor) {
    if (!Running()) return nullptr;
    WinState& s = State();
    if (cursor && !LiveCursor(cursor)) return s.cursor;
    HCURSOR old = s.cursor;
    if (cursor != old) {
        s.cursor = cursor;
        s.backend->setCursor(cursor, s.cursorCount >= 0);
    }
    return old;
}

HCURSOR GetCursor() { return Running() ? State().cursor : nullptr; }

// A counter, not a switch: two hides bring it from 0 to -2, and two shows are needed before the
// cursor reappears. The backend hears only of the step between -1 and 0.
int ShowCursor(BOOL show) {
    if (!Running()) return 0;
    WinState& s = State();
    bool was = s.cursorCount >= 0;
    s.cursorCount += show ? 1 : -1;
    if (was != (s.cursorCount >= 0)) s.backend->setCursor(s.cursor, s.cursorCount >= 0);
    return s.cursorCount;
}

// Null lifts the limit but leaves the old rectangle stored, so cursorClipped must be tested before
// cursorClip is used.
BOOL ClipCursor(const RECT* r) {
    if (!Running()) return FALSE;
    WinState& s = State();
    s.cursorClipped = r != nullptr;
    if (r) {
        s.cursorClip = *r;
        QueueMouseMove(s.cursorPos);
    }
    return TRUE;
}

// With an instance, this shares loader and cache with LoadCursor, so one name gives the same
// object from both. Without one, a number the system icon loader does not know falls back to the
// default icon, and the failure is not cached.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!Running() || !name) return nullptr;
    if (instance) return LoadShared(State().cursorLoader, instance, name);
    if (!IS_INTRESOURCE(name)) return nullptr;
    if (CursorLoader loader = State().systemIconLoader) {
        int id = int(reinterpret_cast<uintptr_t>(name));
        auto it = g_systemIcons.find(id);
        if (it != g_systemIcons.end()) return it->second;
        if (CursorObject* icon = loader(nullptr, name)) {
            icon->standard = true;
            g_systemIcons[id] = icon;
            return icon;
        }
    }
    return DefaultIcon();
}

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const void* andMask,
                 const void* xorBits) {
    if (!Running() || width <= 0 || height <= 0 || width > 256 || height > 256 || !andMask || !xorBits) return nullptr;
    // The product counts, so 1 plane of 32 bits passes and 4 planes of 1 bit are refused.
    int depth = planes * bitsPixel;
    if (depth != 1 && depth != 32) return nullptr;
    CursorObject* c = NewCursor(width, height);
    std::memcpy(c->andMask.data(), andMask, c->andMask.size());
    if (depth == 1) {
        std::memcpy(c->xorMask.data(), xorBits, c->xorMask.size());
    } else {
        // Colour takes four bytes per pixel, so the caller must supply 4096 bytes for 32 by 32. A
        // filled color array is also what makes DrawIcon use it in place of the XOR mask.
        c->color.resize(size_t(width) * size_t(height));
        std::memcpy(c->color.data(), xorBits, c->color.size() * 4);
    }
    return c;
}

BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!Running() || !dc || !LiveCursor(icon)) return FALSE;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return FALSE;
    // Blitting a one-bit bitmap to a colour DC turns 0 bits into the text colour and 1 bits into
    // the background colour. Black and white make the masks work as masks, whatever colours the
    // caller had set.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    HBITMAP andBits = MaskBitmap(icon, icon->andMask);
    HBITMAP xorBits = icon->color.empty() ? MaskBitmap(icon, icon->xorMask)
                                          : CreateBitmap(icon->width, icon->height, 1, 32, icon->color.data());
    BOOL ok = FALSE;
    if (andBits && xorBits) {
        // The AND pass must come first: it blackens the icon's opaque pixels and keeps the rest,
        // and the XOR pass then adds the colours. A white pixel goes to black and is inverted to
        // white.
        HGDIOBJ old = SelectObject(mem, andBits);
        BitBlt(dc, x, y, icon->width, icon->height, mem, 0, 0, SRCAND);
        SelectObject(mem, xorBits);
        BitBlt(dc, x, y, icon->width, icon->height, mem, 0, 0, SRCINVERT);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // before the cleanup.
        SelectObject(mem, old);
        ok = TRUE;
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteDC(mem);
    if (andBits) DeleteObject(andBits);
    if (xorBits) DeleteObject(xorBits);
    return ok;
}

// ---- Caret ------------------------------------------------------------------------------------

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!Live(hwnd)) return FALSE;
    // Takes the old caret off the screen while its position and size are still known. A dead
    // window is refused before this, so the old caret survives a failed call.
    DestroyCaret();
    Caret& c = g_caret;
    c = Caret{};
    c.hwnd = hwnd;
    // The value 1 is the Win32 request for a grey caret, not a bitmap handle. It is drawn here as
    // a plain block of the given size.
    if (bitmap && reinterpret_cast<uintptr_t>(bitmap) > 1) {
        BITMAP bm{};
        if (GetObject(bitmap, sizeof bm, &bm)) {
            width = bm.bmWidth;
            height = bm.bmHeight;
        }
    }
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.blinkMs = GetCaretBlinkTime();
    return TRUE;
}

BOOL DestroyCaret() {
    Caret& c = g_caret;
    if (!c.hwnd) return FALSE;
    UINT blink = c.blinkMs;
    // Must precede the reset, because erasing needs the window, position and size that the reset
    // clears.
    CaretOff();
    c = Caret{};
    c.blinkMs = blink;
    return TRUE;
}

// Hides add up: a new caret starts at 1 and one call shows it, but after two more hides three
// calls are needed. Extra calls do not go below 0. A null window stands for the caret's owner.
BOOL ShowCaret(HWND hwnd) {
    Caret& c = g_caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    if (c.hide > 0) --c.hide;
    CaretOnIfShown();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    Caret& c = g_caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    ++c.hide;
    CaretOff();
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Caret& c = g_caret;
    if (!c.hwnd) return FALSE;
    // An unchanged position returns early, so repeated calls neither flicker nor restart the
    // blink.
    if (c.pos.x == x && c.pos.y == y) return TRUE;
    // The caret is erased at its old place before pos changes; inverting at the new place would
    // leave the old block behind.
    CaretOff();
    c.pos = {x, y};
    CaretOnIfShown();
    return TRUE;
}

BOOL GetCaretPos(POINT* p) {
    if (!p || !g_caret.hwnd) return FALSE;
    *p = g_caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return g_caret.blinkMs ? g_caret.blinkMs : 530; }

BOOL SetCaretBlinkTime(UINT ms) {
    g_caret.blinkMs = ms ? ms : 530;
    return TRUE;
}

// Resets the state without erasing, since the window that held the caret is going away.
void CaretWindowGone(HWND hwnd) {
    if (g_caret.hwnd == hwnd) {
        UINT blink = g_caret.blinkMs;
        g_caret = Caret{};
        g_caret.blinkMs = blink;
    }
}

// Acts when the painted window is the caret's window or an ancestor of it. Paints can nest, so
// only the first one takes the caret off.
void CaretHideForPaint(HWND hwnd) {
    Caret& c = g_caret;
    if (!c.hwnd || !IsDescendant(hwnd, c.hwnd)) return;
    if (c.paintHidden++ == 0) CaretOff();
}

void CaretShowAfterPaint(HWND hwnd) {
    Caret& c = g_caret;
    // A count of zero is possible when the caret was created after painting began. Returning here
    // keeps the count from going negative.
    if (!c.hwnd || !IsDescendant(hwnd, c.hwnd) || c.paintHidden == 0) return;
    if (--c.paintHidden == 0) CaretOnIfShown();
}

// Reports when the next blink falls and leaves the comparison with the clock to the caller. The
// output is written only when the answer is true.
bool CaretBlinkDue(DWORD, DWORD* next) {
    Caret& c = g_caret;
    if (!c.hwnd || c.hide > 0 || c.paintHidden > 0) return false;
    *next = c.next;
    return true;
}

void CaretBlink() {
    Caret& c = g_caret;
    if (!c.hwnd || c.hide > 0) return;
    InvertCaret();
    // Counted from now and not from the missed time, so a late call does not cause a burst of
    // blinks.
    c.next = Now() + c.blinkMs;
}

}  // namespace win
