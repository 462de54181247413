// Non-client areas in the one fixed look of the system: frames, captions,
// the system-menu, minimise and maximise boxes and window scroll bars, their
// hit tests, the moving and sizing loops, scroll-bar tracking, and the table
// of system metrics and colours.
//
// Layout of a window, from the outside in (window coordinates):
// - the frame: WS_THICKFRAME gives SM_CXFRAME pixels (black outer line,
//   border colour, black inner line, with black notches marking the sizing
//   corners); a dialog frame (WS_DLGFRAME without WS_BORDER, or
//   WS_EX_DLGMODALFRAME) SM_CXDLGFRAME + SM_CXBORDER pixels (black outer
//   line, caption colour, black inner line); WS_BORDER one black line.
// - the caption (WS_CAPTION): SM_CYCAPTION - SM_CYBORDER rows, the last one
//   a black line; the system-menu box at the left, then the title centred in
//   the system font, then the minimise and maximise boxes at the right, each
//   SM_CXSIZE wide behind a black line.
// - the menu bar, drawn by the menu unit.
// - the scroll bars: SM_CXVSCROLL wide at the right of the client area and
//   SM_CYHSCROLL high below it, square arrow buttons at both ends, a square
//   thumb between them; a grey size box where they meet.
#include <algorithm>
#include "platform/gfx/text_out.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Index by SM_*; SM_CXSCREEN, SM_CYSCREEN and the full-screen sizes follow
// the screen.
const int kMetrics[SM_CMETRICS] = {
    0,    // SM_CXSCREEN
    0,    // SM_CYSCREEN
    17,   // SM_CXVSCROLL
    17,   // SM_CYHSCROLL
    20,   // SM_CYCAPTION
    1,    // SM_CXBORDER
    1,    // SM_CYBORDER
    4,    // SM_CXDLGFRAME
    4,    // SM_CYDLGFRAME
    17,   // SM_CYVTHUMB
    17,   // SM_CXHTHUMB
    32,   // SM_CXICON
    32,   // SM_CYICON
    32,   // SM_CXCURSOR
    32,   // SM_CYCURSOR
    18,   // SM_CYMENU
    0,    // SM_CXFULLSCREEN
    0,    // SM_CYFULLSCREEN
    0,    // SM_CYKANJIWINDOW
    1,    // SM_MOUSEPRESENT
    17,   // SM_CYVSCROLL
    17,   // SM_CXHSCROLL
    0,    // SM_DEBUG
    0,    // SM_SWAPBUTTON
    0, 0, 0, 0,   // reserved
    100,  // SM_CXMIN
    28,   // SM_CYMIN
    18,   // SM_CXSIZE
    18,   // SM_CYSIZE
    4,    // SM_CXFRAME
    4,    // SM_CYFRAME
    100,  // SM_CXMINTRACK
    28,   // SM_CYMINTRACK
    4,    // SM_CXDOUBLECLK
    4,    // SM_CYDOUBLECLK
    64,   // SM_CXICONSPACING
    64,   // SM_CYICONSPACING
    0,    // SM_MENUDROPALIGNMENT
    0,    // SM_PENWINDOWS
    0,    // SM_DBCSENABLED
    2,    // SM_CMOUSEBUTTONS
};

// The default colour scheme, by COLOR_*.
const COLORREF kDefaultColors[COLOR_COUNT] = {
    RGB(192, 192, 192),   // COLOR_SCROLLBAR
    RGB(192, 192, 192),   // COLOR_BACKGROUND
    RGB(0, 0, 128),       // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),   // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),   // COLOR_MENU
    RGB(255, 255, 255),   // COLOR_WINDOW
    RGB(0, 0, 0),         // COLOR_WINDOWFRAME
    RGB(0, 0, 0),         // COLOR_MENUTEXT
    RGB(0, 0, 0),         // COLOR_WINDOWTEXT
    RGB(255, 255, 255),   // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),   // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),   // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),   // COLOR_APPWORKSPACE
    RGB(0, 0, 128),       // COLOR_HIGHLIGHT
    RGB(255, 255, 255),   // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),   // COLOR_BTNFACE
    RGB(128, 128, 128),   // COLOR_BTNSHADOW
    RGB(128, 128, 128),   // COLOR_GRAYTEXT
    RGB(0, 0, 0),         // COLOR_BTNTEXT
    RGB(0, 0, 0),         // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),   // COLOR_BTNHIGHLIGHT
};

// Identifies the auto-repeat timer. It is set on the tracked window itself, so it shares the id
// space of that window's own timers.
constexpr UINT_PTR kScrollTimer = 0xFFFE;

// The band counts the black line under the caption: 20 - 1 = 19 rows, of which 18 are left for the
// title and boxes.
int CaptionBand() { return GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER); }

// Right and bottom are exclusive, as in every rectangle here, so a one-pixel line is written as t,
// t + 1.
void Fill(HDC dc, int l, int t, int r, int b, int color) {
    RECT rc{l, t, r, b};
    gfx::FillDeviceRect(dc, rc, GetSysColor(color));
}

// Draws a one-pixel outline just inside the rectangle. The test drops empty or inverted
// rectangles, which can arise when a window is smaller than its own frame.
void Frame(HDC dc, int l, int t, int r, int b, int color) {
    if (r - l < 1 || b - t < 1) return;
    Fill(dc, l, t, r, t + 1, color);
    Fill(dc, l, b - 1, r, b, color);
    Fill(dc, l, t, l + 1, b, color);
    Fill(dc, r - 1, t, r, b, color);
}

// A raised grey button with a black outline.
void Button(HDC dc, const RECT& r, bool pressed) {
    // The face goes down first over the whole rectangle. The edges are then painted on top of it,
    // so the order matters.
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    if (pressed) {
        Fill(dc, r.left, r.top, r.right, r.top + 1, COLOR_BTNSHADOW);
        Fill(dc, r.left, r.top, r.left + 1, r.bottom, COLOR_BTNSHADOW);
        return;
    }
    // The highlight stops one pixel short at its far ends and the shadows start one pixel in, so
    // the top right and bottom left corner pixels keep the face colour.
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, COLOR_BTNHIGHLIGHT);
    // The shadow is two pixels thick at the bottom and right, against one pixel of highlight at
    // the top and left.
    Fill(dc, r.left + 1, r.bottom - 2, r.right, r.bottom, COLOR_BTNSHADOW);
    Fill(dc, r.right - 2, r.top + 1, r.right, r.bottom, COLOR_BTNSHADOW);
}

// A solid triangle pointing up (dir 0), down (1), left (2) or right (3),
// centred on (cx, cy), `size` rows deep.
void Arrow(HDC dc, int cx, int cy, int size, int dir, int color) {
    // Row i is 2 * i + 1 pixels wide, starting from a one-pixel tip. With size 4 the rows are 1,
    // 3, 5 and 7 wide; for dir 0 they run from cy - 2 to cy + 1.
    for (int i = 0; i < size; ++i) {
        int half = i;
        switch (dir) {
        case 0: Fill(dc, cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1, color); break;
        case 1: Fill(dc, cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1, color); break;
        case 2: Fill(dc, cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1, color); break;
        default: Fill(dc, cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1, color); break;
        }
    }
}

// Places each part of the frame relative to the window's top left corner. Painting, hit testing
// and scroll-bar geometry all read it, which keeps what is drawn and what is clicked in step. A
// part the window lacks keeps an empty rectangle, and In() is false for that at every point.
struct NcLayout {
    int width, height;
    int fx, fy;
    RECT caption{};   // the caption band, without its bottom line
    RECT sysBox{}, minBox{}, maxBox{};
    bool hasSys = false, hasMin = false, hasMax = false;
    RECT menu{};
    RECT vbar{}, hbar{}, sizeBox{};
    bool hasV = false, hasH = false;
    RECT client{};   // window coordinates
};

// Works from the stored window and client rectangles and does not derive the client area again. It
// therefore relies on CalcClientRect having set the client area with the same frame, caption and
// menu sums.
NcLayout Layout(HWND w) {
    NcLayout l{};
    l.width = w->rect.right - w->rect.left;
    l.height = w->rect.bottom - w->rect.top;
    FrameSize(w->style, w->exStyle, &l.fx, &l.fy);
    // Both rectangles are in the same coordinates, so subtracting the window's origin gives the
    // client area in window coordinates.
    l.client = {w->client.left - w->rect.left, w->client.top - w->rect.top, w->client.right - w->rect.left,
                w->client.bottom - w->rect.top};
    int y = l.fy;
    if (HasCaption(w->style)) {
        int band = CaptionBand();
        // With a sizing frame y is 4 and the band 19, so the caption covers rows 4 to 21, its
        // black line is row 22 and a menu starts at row 23.
        l.caption = {l.fx, y, l.width - l.fx, y + band - 1};
        int s = GetSystemMetrics(SM_CXSIZE);
        int right = l.width - l.fx;
        if (w->style & WS_MAXIMIZEBOX) {
            l.hasMax = true;
            l.maxBox = {right - s, l.caption.top, right, l.caption.bottom};
            // The extra pixel is the black line at the left of the maximise box. In a window 200
            // wide with a frame of 4, maximise takes columns 178 to 195, the line is 177 and
            // minimise takes 159 to 176.
            right -= s + 1;
        }
        if (w->style & WS_MINIMIZEBOX) {
            l.hasMin = true;
            l.minBox = {right - s, l.caption.top, right, l.caption.bottom};
        }
        if (w->style & WS_SYSMENU) {
            l.hasSys = true;
            l.sysBox = {l.fx, l.caption.top, l.fx + s, l.caption.bottom};
        }
        y += band;
    }
    // The width has to be the one CalcClientRect asks with, that is the window less its side
    // frames, because the provider's height may depend on it.
    int mh = MenuBarHeight(w, l.width - 2 * l.fx);
    if (mh > 0) {
        l.menu = {l.fx, y, l.width - l.fx, y + mh};
        y += mh;
    }
    if (w->style & WS_VSCROLL) {
        l.hasV = true;
        // The bars lie just outside the client area, in the strips CalcClientRect took off it, and
        // span exactly its height or width.
        l.vbar = {l.client.right, l.client.top, l.client.right + GetSystemMetrics(SM_CXVSCROLL), l.client.bottom};
    }
    if (w->style & WS_HSCROLL) {
        l.hasH = true;
        l.hbar = {l.client.left, l.client.bottom, l.client.right, l.client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    }
    if (l.hasV && l.hasH) l.sizeBox = {l.vbar.left, l.hbar.top, l.vbar.right, l.hbar.bottom};
    return l;
}

// Left and top are inclusive, right and bottom exclusive, so neighbouring rectangles don't both
// claim a point.
bool In(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// ---- Scroll bars ----------------------------------------------------------------------

struct BarGeometry {
    bool vertical;
    RECT rect;       // window coordinates
    int length;      // along the bar
    int thick;
    // Offsets along the bar are kept relative to its own start, so one set of sums serves both
    // directions; Along() turns them back into rectangles.
    int trackStart;  // along the bar, relative to its start
    int trackLength;
    int thumbSize;
    int thumbPos;    // -1: no thumb
};

// Measures a bar from the current layout and scroll state. Nothing is cached, so callers call it
// again after anything that may have moved the window or changed the range.
BarGeometry Geometry(HWND w, int bar) {
    NcLayout l = Layout(w);
    BarGeometry g{};
    g.vertical = bar == SB_VERT;
    g.rect = g.vertical ? l.vbar : l.hbar;
    g.length = g.vertical ? g.rect.bottom - g.rect.top : g.rect.right - g.rect.left;
    g.thick = g.vertical ? g.rect.right - g.rect.left : g.rect.bottom - g.rect.top;
    // The track starts one pixel inside the arrow button, so that the outlines of thumb and button
    // share a line. A bar 100 long and 17 thick has its track from 16 to 84, 68 pixels.
    g.trackStart = g.thick - 1;
    g.trackLength = std::max(0, g.length - 2 * g.thick + 2);
    g.thumbSize = GetSystemMetrics(g.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    const ScrollBarState& s = g.vertical ? w->vscroll : w->hscroll;
    g.thumbPos = -1;
    // An empty range, or a track shorter than the thumb, leaves no thumb. The first test also
    // keeps the division below from dividing by zero.
    if (s.max > s.min && g.trackLength >= g.thumbSize) {
        int room = g.trackLength - g.thumbSize;
        // The product is taken in 64 bits so that it can't overflow, and the result is rounded
        // down. With 51 pixels of room, position 50 in 0 to 100 gives 25, so the thumb starts at
        // 16 + 25 = 41.
        g.thumbPos = g.trackStart + int(int64_t(s.pos - s.min) * room / (s.max - s.min));
    }
    return g;
}

// Cuts a slice out of the bar across its full thickness, from one offset along it to another.
RECT Along(const BarGeometry& g, int from, int to) {
    if (g.vertical) return {g.rect.left, g.rect.top + from, g.rect.right, g.rect.top + to};
    return {g.rect.left + from, g.rect.top, g.rect.left + to, g.rect.bottom};
}

void DrawBar(HWND w, HDC dc, int bar) {
    BarGeometry g = Geometry(w, bar);
    if (g.length <= 0 || g.thick <= 0) return;
    Fill(dc, g.rect.left, g.rect.top, g.rect.right, g.rect.bottom, COLOR_SCROLLBAR);
    Frame(dc, g.rect.left, g.rect.top, g.rect.right, g.rect.bottom, COLOR_WINDOWFRAME);
    // On a bar too short for two square buttons each gets half: a length of 20 gives two of 10.
    // BarPart uses the same sum, so clicks match the picture.
    int t = std::min(g.thick, g.length / 2);
    RECT a = Along(g, 0, t), b = Along(g, g.length - t, g.length);
    for (int i = 0; i < 2; ++i) {
        RECT r = i == 0 ? a : b;
        Frame(dc, r.left, r.top, r.right, r.bottom, COLOR_WINDOWFRAME);
        RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        Button(dc, in, false);
        int dir = g.vertical ? (i == 0 ? 0 : 1) : (i == 0 ? 2 : 3);
        Arrow(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 4, dir, COLOR_BTNTEXT);
    }
    // The thumb comes after the buttons because at either end of its travel it overlaps their
    // outline by one pixel.
    if (g.thumbPos >= 0) {
        RECT th = Along(g, g.thumbPos, g.thumbPos + g.thumbSize);
        Frame(dc, th.left, th.top, th.right, th.bottom, COLOR_WINDOWFRAME);
        RECT in{th.left + 1, th.top + 1, th.right - 1, th.bottom - 1};
        Button(dc, in, false);
    }
}

// Which part of the bar lies under the point (window coordinates): an SB_*
// code, or -1.
int BarPart(HWND w, int bar, int x, int y) {
    BarGeometry g = Geometry(w, bar);
    if (!In(g.rect, x, y)) return -1;
    // From here on only the distance along the bar counts. The codes for up and down serve the
    // horizontal bar too, where they mean left and right.
    int at = g.vertical ? y - g.rect.top : x - g.rect.left;
    int t = std::min(g.thick, g.length / 2);
    if (at < t) return SB_LINEUP;
    if (at >= g.length - t) return SB_LINEDOWN;
    // Without a thumb the track has no page areas and is dead to the mouse, while the arrows
    // tested above still answer.
    if (g.thumbPos < 0) return -1;
    if (at < g.thumbPos) return SB_PAGEUP;
    if (at >= g.thumbPos + g.thumbSize) return SB_PAGEDOWN;
    // This code stands for the thumb itself; TrackScrollBar takes it as the sign to drag instead
    // of repeat.
    return SB_THUMBTRACK;
}

// State of one scroll-bar drag. It lives on the stack of TrackScrollBar and reaches ScrollStep
// through the context pointer, so it is valid only while the loop runs.
struct ScrollTrack {
    HWND w;
    int bar;
    int part;
    UINT msg;
    POINT last;        // window coordinates
    int grab;          // thumb: where along it the press was
    // The last value reported, kept so that moves within the same value send nothing.
    int thumbValue;
};

// The inverse of the thumb sum in Geometry: it turns a thumb start along the bar into a scroll
// value.
int ValueAt(HWND w, int bar, int thumbStart) {
    BarGeometry g = Geometry(w, bar);
    const ScrollBarState& s = bar == SB_VERT ? w->vscroll : w->hscroll;
    int room = g.trackLength - g.thumbSize;
    // With no room to travel there is only one value to give, and the division below would be by
    // zero.
    if (room <= 0) return s.min;
    // Clamping holds the value at an end of the range when the mouse is dragged past the track.
    int off = std::clamp(thumbStart - g.trackStart, 0, room);
    // Adding half the room rounds to the nearest value. With 51 pixels of room and a range of 0 to
    // 100, offset 10 gives (1000 + 25) / 51 = 20.
    return s.min + int((int64_t(off) * (s.max - s.min) + room / 2) / room);
}

// Handles one message of the tracking loop; a result of false ends the tracking. The messages it
// sends run the window's own code, which may destroy the window, hence the Live() tests after
// them.
bool ScrollStep(void* ctx, const MSG& m) {
    auto* t = static_cast<ScrollTrack*>(ctx);
    HWND w = t->w;
    // Escape ends the drag without a final position message, and the window still gets
    // SB_ENDSCROLL from TrackScrollBar.
    if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) return false;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
        // The point is converted with the window's present rectangle and kept, because the timer
        // branch needs the last mouse position.
        t->last = {m.pt.x - w->rect.left, m.pt.y - w->rect.top};
        if (t->part == SB_THUMBTRACK) {
            BarGeometry g = Geometry(w, t->bar);
            int at = g.vertical ? t->last.y - g.rect.top : t->last.x - g.rect.left;
            // Taking off the grab offset gives the thumb's start, so the thumb doesn't jump to put
            // its edge under the pointer.
            int v = ValueAt(w, t->bar, at - t->grab);
            if (m.message == WM_LBUTTONUP) {
                // The release reports the final value even if it hasn't changed since the last
                // SB_THUMBTRACK. The value travels in the high word, which has 16 bits.
                SendMessage(w, t->msg, MAKEWPARAM(SB_THUMBPOSITION, v), 0);
                return false;
            }
            if (v != t->thumbValue) {
                t->thumbValue = v;
                SendMessage(w, t->msg, MAKEWPARAM(SB_THUMBTRACK, v), 0);
            }
            return Live(w);
        }
        // For arrows and page areas a move only updates the stored point. The steps themselves
        // come from the timer, and the release ends them.
        return m.message != WM_LBUTTONUP;
    }
    if (m.message == WM_TIMER && m.wParam == kScrollTimer) {
        // The step repeats only while the pointer is on the part that was pressed. Paging
        // therefore pauses once the thumb arrives under the pointer, and an arrow pauses while the
        // mouse is off it.
        if (BarPart(w, t->bar, t->last.x, t->last.y) == t->part) SendMessage(w, t->msg, MAKEWPARAM(t->part, 0), 0);
        // Setting the same timer again replaces the first delay of 400 ms with the repeat rate of
        // 50 ms.
        if (Live(w)) SetTimer(w, kScrollTimer, 50, nullptr);
        return Live(w);
    }
    return true;
}

// Runs a whole scroll-bar press, from the first step to SB_ENDSCROLL, and returns when the
// tracking is over.
void TrackScrollBar(HWND w, int bar, POINT screen) {
    POINT p{screen.x - w->rect.left, screen.y - w->rect.top};
    int part = BarPart(w, bar, p.x, p.y);
    // A press on a dead part leaves before the capture is taken, so there is nothing to undo and
    // no message is sent.
    if (part < 0) return;
    ScrollTrack t{w, bar, part, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, p, 0, 0};
    SetCapture(w);
    if (part == SB_THUMBTRACK) {
        BarGeometry g = Geometry(w, bar);
        // For example, a press at 46 on a thumb that starts at 41 gives a grab of 5, which
        // ScrollStep subtracts from every later position.
        t.grab = (g.vertical ? p.y - g.rect.top : p.x - g.rect.left) - g.thumbPos;
        t.thumbValue = bar == SB_VERT ? w->vscroll.pos : w->hscroll.pos;
    } else {
        // The first step is sent at once, so a short click scrolls exactly one step; the longer
        // first delay keeps it from repeating.
        SendMessage(w, t.msg, MAKEWPARAM(part, 0), 0);
        if (Live(w)) SetTimer(w, kScrollTimer, 400, nullptr);
    }
    if (Live(w)) TrackLoop(w, ScrollStep, &t);
    // If a handler destroyed the window there is nothing left to clean up on it, so the whole
    // ending is skipped.
    if (Live(w)) {
        KillTimer(w, kScrollTimer);
        // A handler may have given the capture to another window, and that one must not lose it
        // here.
        if (GetCapture() == w) ReleaseCapture();
        SendMessage(w, t.msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
}

// ---- Moving and sizing ------------------------------------------------------------------

struct MoveTrack {
    // The starting rectangle and point stay fixed for the whole drag. Each step is worked out from
    // them and not from the step before, so clamping and rounding don't add up and Escape can
    // restore the start.
    HWND w;
    bool size;
    int edge;
    POINT start;   // screen
    RECT orig;     // parent client coordinates
    POINT minTrack, maxTrack;
};

// Only the difference of two screen points is used, so it can be added to a rectangle in parent
// coordinates.
void ApplyTrack(MoveTrack* t, POINT pt) {
    int dx = pt.x - t->start.x, dy = pt.y - t->start.y;
    RECT r = t->orig;
    if (!t->size) {
        SetWindowPos(t->w, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A corner sets two of these flags and an edge one, so the two directions are handled
    // independently.
    int e = t->edge;
    bool left = e == WMSZ_LEFT || e == WMSZ_TOPLEFT || e == WMSZ_BOTTOMLEFT;
    bool right = e == WMSZ_RIGHT || e == WMSZ_TOPRIGHT || e == WMSZ_BOTTOMRIGHT;
    bool top = e == WMSZ_TOP || e == WMSZ_TOPLEFT || e == WMSZ_TOPRIGHT;
    bool bottom = e == WMSZ_BOTTOM || e == WMSZ_BOTTOMLEFT || e == WMSZ_BOTTOMRIGHT;
    // Each moving edge is limited against the opposite one, which stays put. With the right edge
    // at 300 and a minimum of 100, the left edge stops at 200 and doesn't push the window along.
    // std::clamp requires the minimum not to exceed the maximum.
    if (left) r.left = std::clamp(r.left + dx, r.right - t->maxTrack.x, r.right - t->minTrack.x);
    if (right) r.right = std::clamp(r.right + dx, r.left + t->minTrack.x, r.left + t->maxTrack.x);
    if (top) r.top = std::clamp(r.top + dy, r.bottom - t->maxTrack.y, r.bottom - t->minTrack.y);
    if (bottom) r.bottom = std::clamp(r.bottom + dy, r.top + t->minTrack.y, r.top + t->maxTrack.y);
    SetWindowPos(t->w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window follows the mouse live, so there are two ways to stop by key: Escape puts back the
// original rectangle and Enter leaves the window where it is.
bool MoveStep(void* ctx, const MSG& m) {
    auto* t = static_cast<MoveTrack*>(ctx);
    if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) {
        RECT r = t->orig;
        SetWindowPos(t->w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return false;
    }
    if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_RETURN)) return false;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
        // The point of the release is applied as well, so the last position counts even if no move
        // message came before it.
        ApplyTrack(t, m.pt);
        return m.message != WM_LBUTTONUP && Live(t->w);
    }
    return true;
}

void TrackMoveSize(HWND w, bool size, int edge, POINT start) {
    // A maximised window stays put, but one that is minimised while keeping its maximise bit can
    // still be moved.
    if ((w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE)) return;
    if (size && (w->style & WS_MINIMIZE)) return;
    POINT o{w->parent->client.left, w->parent->client.top};
    // The rectangle is taken relative to the parent's client origin, since SetWindowPos is given
    // parent coordinates. The parent must exist.
    MoveTrack t{w, size, edge, start, {w->rect.left - o.x, w->rect.top - o.y, w->rect.right - o.x, w->rect.bottom - o.y},
                {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)},
                {GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME),
                 GetSystemMetrics(SM_CYSCREEN) + 2 * GetSystemMetrics(SM_CYFRAME)}};
    // Only sizing asks for limits. The window gets the defaults to edit in place; on a 640 by 480
    // screen the largest is 648 by 488, which lets the frames hang over the edges.
    if (size) {
        MINMAXINFO mm{};
        mm.ptMinTrackSize = t.minTrack;
        mm.ptMaxTrackSize = t.maxTrack;
        mm.ptMaxSize = t.maxTrack;
        SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        // The handler may have destroyed the window, and the same holds after each later message
        // and after the loop.
        if (!Live(w)) return;
        t.minTrack = mm.ptMinTrackSize;
        t.maxTrack = mm.ptMaxTrackSize;
    }
    // WM_EXITSIZEMOVE pairs with this one after the loop, however the drag ended, as long as the
    // window still lives.
    SendMessage(w, WM_ENTERSIZEMOVE, 0, 0);
    if (!Live(w)) return;
    SetCapture(w);
    TrackLoop(w, MoveStep, &t);
    if (!Live(w)) return;
    if (GetCapture() == w) ReleaseCapture();
    SendMessage(w, WM_EXITSIZEMOVE, 0, 0);
}

// State of a press on the minimise or maximise box: the box that was hit, and whether the pointer
// is over it now.
struct BoxTrack {
    HWND w;
    LRESULT hit;
    bool inside;
};

bool BoxStep(void* ctx, const MSG& m) {
    auto* t = static_cast<BoxTrack*>(ctx);
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
        // Updated on the release too, so where the button is let go decides. Sliding off the box
        // and back on again counts as a click.
        t->inside = NcHitTest(t->w, m.pt) == t->hit;
        return m.message != WM_LBUTTONUP;
    }
    return true;
}

}  // namespace

// ---- Metrics and colours ---------------------------------------------------------------------

int GetSystemMetrics(int index) {
    // An index outside the table gives 0, which a caller can't tell from a metric that is 0.
    if (index < 0 || index >= SM_CMETRICS) return 0;
    // Before the window system runs there is no screen to ask, so a size of 640 by 480 stands in.
    int sw = Running() ? gfx::Screen().width() : 640, sh = Running() ? gfx::Screen().height() : 480;
    switch (index) {
    case SM_CXSCREEN: return sw;
    case SM_CYSCREEN: return sh;
    case SM_CXFULLSCREEN: return sw;
    // The height left under a caption: 480 - 20 = 460 on a screen 480 high.
    case SM_CYFULLSCREEN: return sh - kMetrics[SM_CYCAPTION];
    case SM_SWAPBUTTON: return Running() && State().swapButtons ? 1 : 0;
    default: return kMetrics[index];
    }
}

void InitSystemColors() {
    // Copies the defaults into the shared state, which GetSysColor reads while the system runs.
    // Brushes already made are left as they are.
    WinState& s = State();
    for (int i = 0; i < COLOR_COUNT; ++i) s.sysColors[i] = kDefaultColors[i];
}

void FreeSystemBrushes() {
    WinState& s = State();
    for (HBRUSH& b : s.sysBrushes) {
        if (b) DeleteObject(b);
        // Clearing the slot lets GetSysColorBrush make a new brush later and keeps a second call
        // from deleting the old one again.
        b = nullptr;
    }
}

COLORREF GetSysColor(int index) {
    if (index < 0 || index >= COLOR_COUNT) return 0;
    return Running() ? State().sysColors[index] : kDefaultColors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (!Running() || index < 0 || index >= COLOR_COUNT) return nullptr;
    // Each brush is made on first use and kept in its slot. The table owns it, so callers must not
    // delete it, nor keep it across SetSysColors, which may delete it.
    HBRUSH& b = State().sysBrushes[index];
    if (!b) b = CreateSolidBrush(State().sysColors[index]);
    return b;
}

void SetSysColors(int count, const int* indices, const COLORREF* colors) {
    if (!Running() || !indices || !colors) return;
    WinState& s = State();
    for (int i = 0; i < count; ++i) {
        int k = indices[i];
        if (k < 0 || k >= COLOR_COUNT) continue;
        // The mask keeps the three colour bytes and clears the high byte, which in a COLORREF
        // selects palette forms.
        s.sysColors[k] = colors[i] & 0x00FFFFFF;
        // The kept brush still has the old colour. Dropping it makes the next GetSysColorBrush
        // call build one from the new colour.
        if (s.sysBrushes[k]) {
            DeleteObject(s.sysBrushes[k]);
            s.sysBrushes[k] = nullptr;
        }
    }
    // The loop walks a copy of the list, because a handler may create or destroy windows; Live()
    // skips those that have gone since. Only the desktop's direct children are told.
    for (HWND t : std::vector<HWND>(s.desktop->children))
        if (Live(t)) SendMessage(t, WM_SYSCOLORCHANGE, 0, 0);
    InvalidateScreen(gfx::Region(s.desktop->rect));
}

// ---- Frame arithmetic -------------------------------------------------------------------------

void FrameSize(DWORD style, DWORD exStyle, int* fx, int* fy) {
    // The order of the tests decides when several styles are set: a sizing frame wins over a
    // dialog frame, and that over a plain border. A window with only WS_CAPTION has both WS_BORDER
    // and WS_DLGFRAME, so it gets the one-pixel border. A dialog frame comes to 4 + 1 = 5.
    if (style & WS_THICKFRAME) {
        *fx = GetSystemMetrics(SM_CXFRAME);
        *fy = GetSystemMetrics(SM_CYFRAME);
    } else if (((style & WS_DLGFRAME) && !(style & WS_BORDER)) || (exStyle & WS_EX_DLGMODALFRAME)) {
        *fx = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXBORDER);
        *fy = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYBORDER);
    } else if (style & WS_BORDER) {
        *fx = GetSystemMetrics(SM_CXBORDER);
        *fy = GetSystemMetrics(SM_CYBORDER);
    } else {
        *fx = *fy = 0;
    }
}

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be there; a plain test for
// non-zero would accept either alone.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

int MenuBarHeight(HWND w, int width) {
    WinState& s = State();
    // No provider, no height function or no menu means no bar. Child windows have none either,
    // whatever their menu field holds.
    if (!s.menuBar || !s.menuBar->height || !w->menu || (w->style & WS_CHILD)) return 0;
    return std::max(0, s.menuBar->height(w, w->menu, width));
}

void CalcClientRect(HWND w, RECT* r) {
    // A minimised window has no frame parts, so its client area stays the whole rectangle.
    if (w->style & WS_MINIMIZE) return;
    int fx, fy;
    FrameSize(w->style, w->exStyle, &fx, &fy);
    r->left += fx;
    r->right -= fx;
    r->top += fy;
    r->bottom -= fy;
    // The same order as in Layout: frame, caption, menu, then scroll bars. A sizing window of 200
    // by 150 with a caption and a vertical bar, but no menu, gets a client area from (4, 23) to
    // (179, 146).
    if (HasCaption(w->style)) r->top += CaptionBand();
    // The menu is measured before the scroll bars are taken off, since it runs above them over the
    // full inner width.
    r->top += MenuBarHeight(w, r->right - r->left);
    if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // In a window too small for its frame the client area shrinks to nothing but doesn't turn
    // inside out.
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
}

// The tests run from the outside in and the first match wins, so their order is part of the
// result. The point is in screen coordinates.
LRESULT NcHitTest(HWND w, POINT p) {
    if (!In(w->rect, p.x, p.y)) return HTNOWHERE;
    // The whole of a minimised window acts as a caption, so it can be dragged and double-clicked
    // anywhere.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    if (In(w->client, p.x, p.y)) return HTCLIENT;
    NcLayout l = Layout(w);
    int x = p.x - w->rect.left, y = p.y - w->rect.top;
    bool inFrame = x < l.fx || x >= l.width - l.fx || y < l.fy || y >= l.height - l.fy;
    if (inFrame) {
        if (!(w->style & WS_THICKFRAME)) return HTBORDER;
        // A corner reaches one box width beyond the frame, 18 + 4 = 22 pixels along each edge, the
        // same sum that places the notches in NcPaint. In the top frame x = 10 gives HTTOPLEFT and
        // x = 50 gives HTTOP.
        int cs = GetSystemMetrics(SM_CXSIZE) + l.fx, cy = GetSystemMetrics(SM_CYSIZE) + l.fy;
        bool nl = x < cs, nr = x >= l.width - cs, nt = y < cy, nb = y >= l.height - cy;
        // Left is tested before right, so in a window narrower than two corners the left one wins
        // where they overlap.
        if (y < l.fy) return nl ? HTTOPLEFT : nr ? HTTOPRIGHT : HTTOP;
        if (y >= l.height - l.fy) return nl ? HTBOTTOMLEFT : nr ? HTBOTTOMRIGHT : HTBOTTOM;
        if (x < l.fx) return nt ? HTTOPLEFT : nb ? HTBOTTOMLEFT : HTLEFT;
        return nt ? HTTOPRIGHT : nb ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // The extra row is the black line under the caption, which counts as caption.
    if (HasCaption(w->style) && y < l.caption.bottom + 1) {
        if (l.hasSys && In(l.sysBox, x, y)) return HTSYSMENU;
        if (l.hasMax && In(l.maxBox, x, y)) return HTMAXBUTTON;
        if (l.hasMin && In(l.minBox, x, y)) return HTMINBUTTON;
        // The black lines between the boxes belong to no box and end up here, as does the title.
        return HTCAPTION;
    }
    if (In(l.menu, x, y)) return HTMENU;
    // The corner between the bars sizes the window only if its frame can be sized; otherwise it
    // does nothing.
    if (l.hasV && l.hasH && In(l.sizeBox, x, y)) return (w->style & WS_THICKFRAME) ? HTSIZE : HTNOWHERE;
    if (l.hasV && In(l.vbar, x, y)) return HTVSCROLL;
    if (l.hasH && In(l.hbar, x, y)) return HTHSCROLL;
    return HTNOWHERE;
}

void NcPaint(HWND w) {
    if (!IsWindowVisible(w) || (w->style & WS_MINIMIZE)) return;
    // When window and client area have the same size there is nothing to draw, so no device
    // context is fetched.
    if (w->rect.right - w->rect.left == w->client.right - w->client.left &&
        w->rect.bottom - w->rect.top == w->client.bottom - w->client.top)
        return;
    HDC dc = GetWindowDC(w);
    if (!dc) return;
    NcLayout l = Layout(w);
    // The drawn state is kept apart from the truly active window, which is how FlashWindow can
    // turn it over without changing the activation.
    bool active = w->ncActive;
    int W = l.width, H = l.height;
    if (w->style & WS_THICKFRAME) {
        Frame(dc, 0, 0, W, H, COLOR_WINDOWFRAME);
        int border = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        // With a frame of 4, ring 0 is black, rings 1 and 2 take the border colour and ring 3 is
        // black.
        for (int i = 1; i < l.fx - 1; ++i) Frame(dc, i, i, W - i, H - i, border);
        Frame(dc, l.fx - 1, l.fy - 1, W - l.fx + 1, H - l.fy + 1, COLOR_WINDOWFRAME);
        // Notches mark where the corners' sizing begins.
        int nx = l.fx + GetSystemMetrics(SM_CXSIZE), ny = l.fy + GetSystemMetrics(SM_CYSIZE);
        // The notch is the first pixel past the corner zone: column 22 at the left and W - 23 at
        // the right, where NcHitTest changes from corner to edge.
        Fill(dc, nx, 0, nx + 1, l.fy, COLOR_WINDOWFRAME);
        Fill(dc, W - nx - 1, 0, W - nx, l.fy, COLOR_WINDOWFRAME);
        Fill(dc, nx, H - l.fy, nx + 1, H, COLOR_WINDOWFRAME);
        Fill(dc, W - nx - 1, H - l.fy, W - nx, H, COLOR_WINDOWFRAME);
        Fill(dc, 0, ny, l.fx, ny + 1, COLOR_WINDOWFRAME);
        Fill(dc, 0, H - ny - 1, l.fx, H - ny, COLOR_WINDOWFRAME);
        Fill(dc, W - l.fx, ny, W, ny + 1, COLOR_WINDOWFRAME);
        Fill(dc, W - l.fx, H - ny - 1, W, H - ny, COLOR_WINDOWFRAME);
    } else if (l.fx > 1) {
        Frame(dc, 0, 0, W, H, COLOR_WINDOWFRAME);
        int fill = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
        // With a frame of 5, rings 1 to 3 take the caption colour between the two black lines.
        for (int i = 1; i < l.fx - 1; ++i) Frame(dc, i, i, W - i, H - i, fill);
        Frame(dc, l.fx - 1, l.fy - 1, W - l.fx + 1, H - l.fy + 1, COLOR_WINDOWFRAME);
    } else if (l.fx == 1) {
        Frame(dc, 0, 0, W, H, COLOR_WINDOWFRAME);
    }
    if (HasCaption(w->style)) {
        RECT c = l.caption;
        Fill(dc, c.left, c.top, c.right, c.bottom, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        Fill(dc, c.left, c.bottom, c.right, c.bottom + 1, COLOR_WINDOWFRAME);
        // The title's rectangle starts as the whole caption and is cut back by each box, so the
        // text is centred in the space between the boxes and not in the window.
        RECT text = c;
        if (l.hasSys) {
            RECT b = l.sysBox;
            Fill(dc, b.left, b.top, b.right, b.bottom, COLOR_BTNFACE);
            Fill(dc, b.right, b.top, b.right + 1, b.bottom, COLOR_WINDOWFRAME);
            int cy = (b.top + b.bottom) / 2;
            // Drawn back to front: the shadow lies one pixel right and down, the black outline
            // covers most of it, and the highlight goes inside the outline. For a box from 4 to 22
            // the outline is 13 wide and 3 high.
            Fill(dc, b.left + 3, cy - 1, b.right - 2, cy + 2, COLOR_BTNSHADOW);
            Frame(dc, b.left + 2, cy - 2, b.right - 3, cy + 1, COLOR_WINDOWFRAME);
            Fill(dc, b.left + 3, cy - 1, b.right - 4, cy, COLOR_BTNHIGHLIGHT);
            text.left = b.right + 1;
        }
        for (int i = 0; i < 2; ++i) {
            bool has = i == 0 ? l.hasMax : l.hasMin;
            if (!has) continue;
            RECT b = i == 0 ? l.maxBox : l.minBox;
            // The dividing line lies outside the box rectangle, in the pixel Layout left free for
            // it.
            Fill(dc, b.left - 1, b.top, b.left, b.bottom, COLOR_WINDOWFRAME);
            Button(dc, b, false);
            int cx = (b.left + b.right) / 2 - 1, cy = (b.top + b.bottom) / 2;
            if (i == 1) {
                Arrow(dc, cx, cy, 4, 1, COLOR_BTNTEXT);
            } else if (w->style & WS_MAXIMIZE) {
                Arrow(dc, cx, cy - 3, 4, 0, COLOR_BTNTEXT);
                Arrow(dc, cx, cy + 3, 4, 1, COLOR_BTNTEXT);
            } else {
                Arrow(dc, cx, cy, 4, 0, COLOR_BTNTEXT);
            }
            text.right = std::min<LONG>(text.right, b.left - 1);
        }
        // In a narrow window the boxes can use up the caption, and then there is no room left to
        // draw into.
        if (!w->text.empty() && text.right > text.left) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DrawText(dc, w->text.c_str(), int(w->text.size()), &text,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    if (l.menu.bottom > l.menu.top && State().menuBar && State().menuBar->paint)
        State().menuBar->paint(w, w->menu, dc, l.menu);
    if (l.hasV) DrawBar(w, dc, SB_VERT);
    if (l.hasH) DrawBar(w, dc, SB_HORZ);
    if (l.hasV && l.hasH) Fill(dc, l.sizeBox.left, l.sizeBox.top, l.sizeBox.right, l.sizeBox.bottom, COLOR_BTNFACE);
    // Every return above comes before the device context is fetched or when there is none, so this
    // single release is enough.
    ReleaseDC(w, dc);
}

// Turns a press into a WM_SYSCOMMAND sent to the window, so its own procedure can act before
// SysCommand does. The low four bits of the command carry the hit code or sizing edge, which tells
// SysCommand that the point came with the message.
LRESULT NcMouseDown(HWND w, WPARAM hit, POINT screen, bool doubleClick) {
    LPARAM pt = MAKELPARAM(screen.x, screen.y);
    switch (LRESULT(hit)) {
    case HTCAPTION:
        if (doubleClick) {
            // A double click undoes a minimised or maximised state first. A normal window is
            // maximised only if it has a maximise box, and otherwise nothing happens.
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, pt);
            else if (w->style & WS_MAXIMIZEBOX) SendMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, pt);
        } else {
            SendMessage(w, WM_SYSCOMMAND, SC_MOVE + WPARAM(HTCAPTION), pt);
        }
        return 0;
    case HTSYSMENU:
        if (doubleClick) SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, pt);
        else SendMessage(w, WM_SYSCOMMAND, SC_MOUSEMENU + WPARAM(HTSYSMENU), pt);
        return 0;
    case HTMINBUTTON:
    case HTMAXBUTTON: {
        // Starts as inside, because the press itself was on the box and a release may come with no
        // move before it.
        BoxTrack t{w, LRESULT(hit), true};
        SetCapture(w);
        TrackLoop(w, BoxStep, &t);
        if (!Live(w)) return 0;
        if (GetCapture() == w) ReleaseCapture();
        // Letting go outside the box cancels the click.
        if (!t.inside) return 0;
        WPARAM cmd = LRESULT(hit) == HTMINBUTTON ? SC_MINIMIZE : (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
        SendMessage(w, WM_SYSCOMMAND, cmd, pt);
        return 0;
    }
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT:
    case HTBOTTOM: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
        // The hit codes and the WMSZ_ edges run in the same order, so a shift converts them:
        // HTLEFT gives WMSZ_LEFT (1) and HTBOTTOMRIGHT, seven further on, gives WMSZ_BOTTOMRIGHT
        // (8).
        SendMessage(w, WM_SYSCOMMAND, SC_SIZE + WPARAM(LRESULT(hit) - HTLEFT + WMSZ_LEFT), pt);
        return 0;
    case HTSIZE:
        SendMessage(w, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, pt);
        return 0;
    case HTVSCROLL: SendMessage(w, WM_SYSCOMMAND, SC_VSCROLL + WPARAM(HTVSCROLL), pt); return 0;
    case HTHSCROLL: SendMessage(w, WM_SYSCOMMAND, SC_HSCROLL + WPARAM(HTHSCROLL), pt); return 0;
    case HTMENU: {
        WinState& s = State();
        // A menu press goes straight to the provider with the screen point, without a
        // WM_SYSCOMMAND.
        if (s.menuBar && s.menuBar->click && w->menu) s.menuBar->click(w, w->menu, screen);
        return 0;
    }
    default: return 0;
    }
}

LRESULT SysCommand(HWND w, WPARAM command, LPARAM lParam) {
    // Decoded with sign, since a point left of or above the screen's origin is negative. Commands
    // that carry no point ignore it.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    WinState& s = State();
    // The low four bits are masked off to find the command, since they may hold a hit code or an
    // edge.
    switch (command & 0xFFF0) {
    case SC_MOVE:
        // Zero low bits mean that the command didn't come from a press on the frame, so the drag
        // starts from the present cursor position.
        if ((command & 0xF) == 0) pt = s.cursorPos;
        TrackMoveSize(w, false, 0, pt);
        return 0;
    case SC_SIZE: {
        int edge = int(command & 0xF);
        // Zero means no edge was given, and sizing then works on the bottom right corner.
        if (edge == 0) {
            edge = WMSZ_BOTTOMRIGHT;
            pt = s.cursorPos;
        }
        if (w->style & WS_THICKFRAME) TrackMoveSize(w, true, edge, pt);
        return 0;
    }
    case SC_MINIMIZE: ShowWindow(w, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(w, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(w, SW_RESTORE); return 0;
    case SC_CLOSE:
        if (!(w->cls->wc.style & CS_NOCLOSE)) SendMessage(w, WM_CLOSE, 0, 0);
        return 0;
    case SC_KEYMENU:
        // Here lParam is passed on as a plain number, not as a point.
        if (s.menuBar && s.menuBar->keyMenu) s.menuBar->keyMenu(w, int(lParam));
        return 0;
    case SC_MOUSEMENU:
        if (s.menuBar && s.menuBar->systemMenu) s.menuBar->systemMenu(w, pt);
        return 0;
    case SC_VSCROLL: TrackScrollBar(w, SB_VERT, pt); return 0;
    case SC_HSCROLL: TrackScrollBar(w, SB_HORZ, pt); return 0;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
        // Gathers the windows one can switch to: visible, enabled and without an owner, in the
        // order of the desktop's list.
        std::vector<HWND> order;
        for (HWND t : s.desktop->children)
            if ((t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && !t->owner) order.push_back(t);
        if (order.size() < 2) return 0;
        // With A, B, C in the list, next sends A to the bottom and activates B, while previous
        // activates C and leaves A in place.
        HWND next = (command & 0xFFF0) == SC_NEXTWINDOW ? order[1] : order.back();
        if ((command & 0xFFF0) == SC_NEXTWINDOW)
            SetWindowPos(order[0], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetActiveWindow(next);
        return 0;
    }
    default: return 0;
    }
}

LRESULT DefSetCursor(HWND w, WPARAM wParam, LPARAM lParam) {
    // The hit code is read as a signed 16-bit value, because HTERROR is negative and would
    // otherwise not compare equal.
    LRESULT hit = LRESULT(int16_t(LOWORD(DWORD(lParam))));
    UINT msg = HIWORD(DWORD(lParam));
    if (hit == HTERROR) {
        if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
    }
    // The parent is asked first and can settle the cursor by returning non-zero. The desktop is
    // not asked.
    if ((w->style & WS_CHILD) && Live(w->parent) && w->parent != State().desktop) {
        if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // The parent's handler may have destroyed this window.
        if (!Live(w)) return FALSE;
    }
    if (hit == HTCLIENT) {
        if (w->cls->wc.hCursor) {
            SetCursor(w->cls->wc.hCursor);
            return TRUE;
        }
        // A class without a cursor leaves the choice to the window, so the present cursor isn't
        // touched.
        return FALSE;
    }
    // The frame parts not named below, such as the caption, boxes and scroll bars, show the arrow.
    LPCSTR shape = IDC_ARROW;
    switch (hit) {
    case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: case HTSIZE: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: break;
    }
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

void DrawIconicWindow(HWND w, HDC dc) {
    HICON icon = w->cls->wc.hIcon ? w->cls->wc.hIcon : DefaultIcon();
    DrawIcon(dc, 0, 0, icon);
}

// ---- Scroll-bar calls ----------------------------------------------------------------------------

namespace {
// Returns a pointer into the window itself, valid only as long as the window. Any other code,
// SB_BOTH included, gives null, so callers must test it.
ScrollBarState* BarOf(HWND w, int bar) {
    if (bar == SB_VERT) return &w->vscroll;
    if (bar == SB_HORZ) return &w->hscroll;
    if (bar == SB_CTL) return &w->control;
    return nullptr;
}

void RedrawBar(HWND w, int bar) {
    // A scroll-bar control draws in its client area, so that is invalidated; a window's own bars
    // belong to the frame and are redrawn through WM_NCPAINT.
    if (bar == SB_CTL) InvalidateRect(w, nullptr, TRUE);
    else if (IsWindowVisible(w)) SendMessage(w, WM_NCPAINT, 1, 0);
}

// Through the window's own procedure, which may draw a frame of its own.
void RedrawFrame(HWND w) {
    if (IsWindowVisible(w)) SendMessage(w, WM_NCPAINT, 1, 0);
}

void SetBarShown(HWND w, int bar, bool show) {
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool has = (w->style & bit) != 0;
    // Without a change the frame is left alone, which spares a new layout and repaint.
    if (has == show) return;
    if (show) w->style |= bit;
    else w->style &= ~bit;
    // The style bit must be changed first, because SWP_FRAMECHANGED has the client area worked out
    // anew from it. The other flags keep size, place and order as they are.
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
}  // namespace

int SetScrollPos(HWND w, int bar, int pos, BOOL redraw) {
    if (!Live(w)) return 0;
    ScrollBarState* s = BarOf(w, bar);
    if (!s) return 0;
    int old = s->pos;
    // The position is held within the range, and min and max are sorted first because std::clamp
    // requires its bounds in order.
    s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
    if (redraw && s->pos != old) RedrawBar(w, bar);
    // Returns the position before the call; 0 can also mean a dead window or an unknown bar.
    return old;
}

int GetScrollPos(HWND w, int bar) {
    if (!Live(w)) return 0;
    ScrollBarState* s = BarOf(w, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND w, int bar, int minPos, int maxPos, BOOL redraw) {
    if (!Live(w)) return FALSE;
    // The horizontal bar goes first, and if its range is refused the vertical one stays unchanged.
    if (bar == SB_BOTH) return SetScrollRange(w, SB_HORZ, minPos, maxPos, redraw) &&
                               SetScrollRange(w, SB_VERT, minPos, maxPos, redraw);
    ScrollBarState* s = BarOf(w, bar);
    // A range may span at most 32767: 0 to 32767 is accepted, 0 to 32768 is not. A refused range
    // leaves the old one in place.
    if (!s || maxPos - minPos > 32767 || minPos > maxPos) return FALSE;
    s->min = minPos;
    s->max = maxPos;
    // The old position is pulled into the new range: 80 becomes 50 when the range shrinks to 0 to
    // 50.
    s->pos = std::clamp(s->pos, minPos, maxPos);
    if (bar == SB_CTL) {
        if (redraw) RedrawBar(w, bar);
        return TRUE;
    }
    // An empty range hides the window's bar and a non-empty one shows it. That changes the client
    // area, so it happens even when redraw is off.
    bool show = maxPos > minPos;
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (show != ((w->style & bit) != 0)) SetBarShown(w, bar, show);
    else if (redraw) RedrawFrame(w);
    return TRUE;
}

BOOL GetScrollRange(HWND w, int bar, int* minPos, int* maxPos) {
    if (!Live(w)) return FALSE;
    ScrollBarState* s = BarOf(w, bar);
    if (!s) return FALSE;
    if (minPos) *minPos = s->min;
    if (maxPos) *maxPos = s->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND w, int bar, BOOL show) {
    if (!Live(w)) return FALSE;
    if (bar == SB_BOTH || bar == SB_HORZ) SetBarShown(w, SB_HORZ, show != 0);
    if (bar == SB_BOTH || bar == SB_VERT) SetBarShown(w, SB_VERT, show != 0);
    // A control has no frame bar to show or hide, so SB_CTL changes nothing and reports failure.
    return bar == SB_CTL ? FALSE : TRUE;
}

BOOL FlashWindow(HWND w, BOOL invert) {
    if (!Live(w)) return FALSE;
    BOOL was = w->ncActive;
    // With invert the caption's look is turned over; without it the look returns to whether this
    // window's top-level window is the active one. The result is the look before the call.
    w->ncActive = invert ? !w->ncActive : (State().active == TopLevelOf(w));
    RedrawFrame(w);
    return was;
}

void SetMenuBarProvider(const MenuBarProvider* provider) {
    // Only the pointer is kept, so the provider must live as long as it is installed. Before the
    // system runs the call has no effect.
    if (Running()) State().menuBar = provider;
}

HMENU GetMenu(HWND w) { return Live(w) && !(w->style & WS_CHILD) ? w->menu : nullptr; }

BOOL SetMenu(HWND w, HMENU menu) {
    if (!Live(w) || (w->style & WS_CHILD)) return FALSE;
    // The old menu is only replaced, not destroyed. The frame change below then makes room for the
    // new bar or takes it away.
    w->menu = menu;
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND w) {
    if (!Live(w)) return FALSE;
    // Repaints the frame as it is laid out now, without working out the client area again.
    RedrawFrame(w);
    return TRUE;
}

}  // namespace win
