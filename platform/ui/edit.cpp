// The "EDIT" class: single- and multi-line text with a selection, a caret,
// one level of undo, the clipboard, a text limit and password display.
//
// Text is kept as the caller gave it; a multi-line control ends lines with
// carriage return and line feed. A multi-line control with ES_AUTOHSCROLL
// scrolls sideways as a single-line one does; without it, lines wrap.
#include <algorithm>
#include <cctype>
#include <cstring>
#include "platform/sys/clipboard.h"
#include "platform/sys/sys_constants.h"
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

// Implements the edit control as a window procedure over one EditState per window, created at
// WM_NCCREATE and deleted at WM_NCDESTROY. Typing, deleting and pasting all go through
// ReplaceSelection, which applies the limits, saves the undo copy, changes the text and tells the
// parent. Caret keys and the mouse go through SetSelection, which repaints and scrolls. Positions
// are byte offsets into the text, and the layout is not cached: Lines works it out again from the
// text, style and width each time it is needed.
constexpr size_t kDefaultLimit = 30000;
constexpr int kMargin = 2;

// Both anchor and caret stay within 0 to text.size(), in either order; the caret is the end that
// moves. Code that changes the text directly has to bring both back into range.
struct EditState {
    std::string text;
    size_t anchor = 0, caret = 0;   // the selection runs between them
    // Counted in bytes and applied when text is inserted. WM_SETTEXT does not look at it.
    size_t limit = kDefaultLimit;
    bool modified = false;
    bool focus = false;
    // True from a button press until its release or the loss of focus, while mouse moves extend
    // the selection.
    bool tracking = false;
    // The whole text as it was before the last user edit, with its selection.
    std::string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    // Zero means the text is shown as it is.
    char passwordChar = 0;
    int xOffset = 0;       // pixels scrolled to the left
    int firstLine = 0;     // multi-line: the top visible line
    // Null stands for DialogFont(). The control never deletes the font it was given.
    HFONT font = nullptr;
};

// Read afresh at each use, so a change such as EM_SETREADONLY takes effect at once.
DWORD Style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }
HFONT FontOf(EditState* s) { return s->font ? s->font : DialogFont(); }
size_t SelMin(EditState* s) { return std::min(s->anchor, s->caret); }
size_t SelMax(EditState* s) { return std::max(s->anchor, s->caret); }

// Line starts (offsets into text) of a multi-line control.
std::vector<size_t> LineStarts(const std::string& t) {
    // There is at least one line, even for empty text. A CR LF pair counts as one break: "a\r\nb"
    // gives starts 0 and 3, and "a\r\n" gives the same two, the second line being empty.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            starts.push_back(i + 2);
            ++i;
        } else if (t[i] == '\n') {
            starts.push_back(i + 1);
        }
    }
    return starts;
}

size_t LineEnd(const std::string& t, size_t start) {
    size_t e = start;
    while (e < t.size() && t[e] != '\r' && t[e] != '\n') ++e;
    return e;
}

int LineOf(const std::vector<size_t>& starts, size_t pos) {
    int line = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= pos) line = int(i);
    return line;
}

// The masked text has the same length as the real one, so offsets into either agree. Widths must
// be measured on this form, or the caret and selection would not line up with what is drawn.
std::string Shown(EditState* s, const std::string& part) {
    if (s->passwordChar) return std::string(part.size(), s->passwordChar);
    return part;
}

// After a wrap the next line starts exactly at this end; after a real break it starts beyond the
// break characters.
struct Line {
    size_t start, end;   // end: before the line break, or where the line wraps
};

int ClientWidth(HWND h);

// The lines as shown: a single-line control has one; a multi-line control
// without ES_AUTOHSCROLL wraps its lines at the last space that fits (or
// inside a word longer than the width).
std::vector<Line> Lines(HWND h, EditState* s) {
    if (!Multi(h)) return {Line{0, s->text.size()}};
    std::vector<Line> out;
    bool wrap = !(Style(h) & ES_AUTOHSCROLL);
    int width = ClientWidth(h);
    for (size_t a : LineStarts(s->text)) {
        size_t e = LineEnd(s->text, a);
        // With no width to wrap into, the line is kept whole.
        if (!wrap || width <= 0) {
            out.push_back({a, e});
            continue;
        }
        size_t from = a;
        while (TextWidth(s->font ? s->font : DialogFont(), Shown(s, s->text.substr(from, e - from))) > width) {
            // The longest part that fits, by halving.
            size_t lo = from + 1, hi = e;
            // The search starts at one character past the line start, so each piece takes at least
            // one character and the outer loop moves on even in a very narrow control. Rounding
            // mid up lets the search finish when lo and hi are neighbours.
            while (lo < hi) {
                size_t mid = (lo + hi + 1) / 2;
                if (TextWidth(s->font ? s->font : DialogFont(), Shown(s, s->text.substr(from, mid - from))) <= width) lo = mid;
                else hi = mid - 1;
            }
            size_t cut = lo;
            // With "hello world" and room for seven characters, the last space at or before 7 is
            // at 5, so the line is cut at 6 and "world" moves down. The space stays at the end of
            // the upper line. A space that is the last character of the line is not used, as
            // nothing would be left to move down.
            size_t space = s->text.rfind(' ', cut);
            if (space != std::string::npos && space >= from && space + 1 < e && space + 1 > from) cut = space + 1;
            out.push_back({from, cut});
            from = cut;
        }
        out.push_back({from, e});
    }
    return out;
}

std::vector<size_t> StartsOf(const std::vector<Line>& lines) {
    std::vector<size_t> v;
    for (const Line& l : lines) v.push_back(l.start);
    return v;
}

bool Wraps(HWND h) { return Multi(h) && !(Style(h) & ES_AUTOHSCROLL); }

// Distance in pixels without margin, alignment or scrolling. pos must not be before lineStart,
// since the length is unsigned.
int XOf(EditState* s, size_t lineStart, size_t pos) {
    return TextWidth(FontOf(s), Shown(s, s->text.substr(lineStart, pos - lineStart)));
}

// The offset in the line nearest to pixel x (relative to the line start).
size_t PosAtX(EditState* s, size_t lineStart, size_t lineEnd, int x) {
    size_t best = lineStart;
    int prev = 0;
    for (size_t p = lineStart + 1; p <= lineEnd; ++p) {
        int w = XOf(s, lineStart, p);
        // The middle of a character decides. If the first two characters end at 6 and 12, x = 8 is
        // left of 9 and gives the offset after the first; x = 9 gives the one after the second.
        // Beyond the last character the line end is returned.
        if (x < (prev + w) / 2) return best;
        best = p;
        prev = w;
    }
    return best;
}

int ClientWidth(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return std::max(0, int(rc.right) - 2 * kMargin);
}
int VisibleLines(HWND h, EditState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    // Counts whole lines only, but at least one, so scrolling works in a control lower than its
    // font.
    return std::max(1, int(rc.bottom) / std::max(1, FontHeight(FontOf(s))));
}

// ES_CENTER and ES_RIGHT place a line that is narrower than the control.
int AlignOffset(HWND h, EditState* s, size_t start, size_t end) {
    DWORD align = Style(h) & (ES_CENTER | ES_RIGHT);
    if (!align) return 0;
    int room = ClientWidth(h) - XOf(s, start, end);
    // A line as wide as the control or wider starts at the left. In a width of 96, a 40-pixel line
    // is moved by 28 when centred and by 56 when set right.
    if (room <= 0) return 0;
    return (align & ES_CENTER) ? room / 2 : room;
}

void PlaceCaret(HWND h, EditState* s) {
    // The system caret exists only between WM_SETFOCUS and WM_KILLFOCUS.
    if (!s->focus) return;
    std::vector<Line> lines = Lines(h, s);
    std::vector<size_t> starts = StartsOf(lines);
    int line = LineOf(starts, s->caret);
    int fh = FontHeight(FontOf(s));
    // Must use the same margin, alignment and scroll offset as Paint, or the caret drifts away
    // from the text.
    int x = kMargin + AlignOffset(h, s, lines[size_t(line)].start, lines[size_t(line)].end) +
            XOf(s, starts[size_t(line)], s->caret) - s->xOffset;
    int y = (line - s->firstLine) * fh;
    if (!Multi(h)) {
        RECT rc;
        GetClientRect(h, &rc);
        y = std::max(0, (int(rc.bottom) - fh) / 2);
    }
    SetCaretPos(x, y);
}

// Scrolls so the caret can be seen.
void ScrollToCaret(HWND h, EditState* s) {
    std::vector<size_t> starts = StartsOf(Lines(h, s));
    int line = LineOf(starts, s->caret);
    int x = XOf(s, starts[size_t(line)], s->caret);
    int width = ClientWidth(h);
    int old = s->xOffset, oldLine = s->firstLine;
    // Wrapped text has no need to scroll sideways. Otherwise the view jumps a quarter of the width
    // further than necessary, so it does not move at each key: with width 96 and the caret at 120,
    // the offset becomes 120 - 96 + 24 = 48.
    if (Wraps(h)) s->xOffset = 0;
    else if (x - s->xOffset > width) s->xOffset = x - width + width / 4;
    if (x < s->xOffset) s->xOffset = std::max(0, x - width / 4);
    if (Multi(h)) {
        int vis = VisibleLines(h, s);
        if (line < s->firstLine) s->firstLine = line;
        if (line >= s->firstLine + vis) s->firstLine = line - vis + 1;
    }
    if (old != s->xOffset || oldLine != s->firstLine) InvalidateRect(h, nullptr, FALSE);
    PlaceCaret(h, s);
}

void Repaint(HWND h) { InvalidateRect(h, nullptr, FALSE); }

void Paint(HWND h, HDC dc, EditState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    // Has to come before the text colour is read, because the parent may set that colour on the DC
    // while answering.
    HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLOREDIT);
    COLORREF textColor = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(dc, &rc, bg);
    HFONT font = FontOf(s);
    SelectObject(dc, font);
    int fh = FontHeight(font);
    bool showSel = s->focus || (Style(h) & ES_NOHIDESEL);
    std::vector<Line> lines = Lines(h, s);
    // A single line is centred vertically, as in PlaceCaret.
    int top = Multi(h) ? 0 : std::max(0, (int(rc.bottom) - fh) / 2);
    for (size_t i = size_t(std::max(0, s->firstLine)); i < lines.size(); ++i) {
        int y = top + (int(i) - s->firstLine) * fh;
        if (y >= rc.bottom) break;
        size_t a = lines[i].start;
        size_t e = lines[i].end;
        std::string shown = Shown(s, s->text.substr(a, e - a));
        int x0 = kMargin + AlignOffset(h, s, a, e) - s->xOffset;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColor);
        TextOut(dc, x0, y, shown.data(), int(shown.size()));
        // Clips the selection to this line; the range is empty when the line has no part in it.
        size_t sa = std::max(SelMin(s), a), sb = std::min(SelMax(s), e);
        if (showSel && sa < sb) {
            int xa = x0 + XOf(s, a, sa), xb = x0 + XOf(s, a, sb);
            RECT sel{xa, y, xb, y + fh};
            FillSys(dc, sel, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            // Cut from the shown text, so a selected password is still drawn masked.
            std::string part = shown.substr(sa - a, sb - sa);
            TextOut(dc, xa, y, part.data(), int(part.size()));
        }
    }
}

void Notify(HWND h, WORD code) { NotifyParent(h, code); }

// Overwrites the one saved state, so it has to be called before the text changes.
void SaveUndo(EditState* s) {
    s->undoText = s->text;
    s->undoAnchor = s->anchor;
    s->undoCaret = s->caret;
    s->canUndo = true;
}

// Replaces the selection; answers false (and beeps) when the limit or the
// width refuses the text.
bool ReplaceSelection(HWND h, EditState* s, std::string insert, bool userEdit) {
    DWORD style = Style(h);
    if (!Multi(h)) {
        // A single-line control keeps only what comes before the first break: "ab\r\ncd" inserts
        // "ab".
        size_t cut = insert.find_first_of("\r\n");
        if (cut != std::string::npos) insert.resize(cut);
    }
    if (style & ES_UPPERCASE)
        for (char& c : insert) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : insert) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t a = SelMin(s), b = SelMax(s);
    // Room is the limit less the text that remains once the selection is gone: limit 10, eight
    // bytes of text and three selected leave 5. The comparison comes first because the text may
    // already exceed the limit, and the unsigned subtraction would wrap.
    size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
    bool cutShort = false;
    if (insert.size() > room) {
        insert.resize(room);
        cutShort = true;
    }
    std::string next = s->text.substr(0, a) + insert + s->text.substr(b);
    // Without sideways scrolling, an edit whose result is too wide is refused, but only if it
    // makes the text longer. Deleting from text that is already too wide still works.
    if (!Multi(h) && !(style & ES_AUTOHSCROLL) &&
        TextWidth(FontOf(s), Shown(s, next)) > ClientWidth(h) && next.size() > s->text.size()) {
        MessageBeep(0);
        return false;
    }
    // Nothing to insert and nothing to remove. Leaving here keeps the undo copy and spares the
    // parent a false change message.
    if (insert.empty() && a == b) {
        if (cutShort) {
            MessageBeep(0);
            Notify(h, EN_MAXTEXT);
        }
        return false;
    }
    // Text put in by EM_REPLACESEL leaves the undo copy alone.
    if (userEdit) SaveUndo(s);
    s->text = next;
    s->anchor = s->caret = a + insert.size();
    s->modified = true;
    Notify(h, EN_UPDATE);
    // The parent handles the message before Notify returns and may destroy this window, which
    // deletes s. Past this point s is used only if the window still exists.
    if (!IsWindow(h)) return true;
    Repaint(h);
    ScrollToCaret(h, s);
    Notify(h, EN_CHANGE);
    // EN_CHANGE may also have destroyed the window, so the handle is checked again before it is
    // used.
    if (cutShort && IsWindow(h)) {
        MessageBeep(0);
        Notify(h, EN_MAXTEXT);
    }
    return true;
}

void SetSelection(HWND h, EditState* s, size_t anchor, size_t caret) {
    // Callers may pass offsets beyond the end; both are cut to the text length.
    s->anchor = std::min(anchor, s->text.size());
    s->caret = std::min(caret, s->text.size());
    Repaint(h);
    ScrollToCaret(h, s);
}

void CopyToClipboard(HWND h, EditState* s) {
    // A password never reaches the clipboard, and an empty selection leaves the clipboard's
    // present content alone.
    if (s->passwordChar || SelMin(s) == SelMax(s)) return;
    std::string part = s->text.substr(SelMin(s), SelMax(s) - SelMin(s));
    if (!OpenClipboard(h)) return;
    EmptyClipboard();
    Handle data = AllocHandle(uint32_t(part.size() + 1));
    if (data) {
        std::memcpy(HandleData(data), part.data(), part.size());
        SetClipboardData(CF_TEXT, data);
    }
    CloseClipboard();
}

void PasteFromClipboard(HWND h, EditState* s) {
    if (Style(h) & ES_READONLY) return;
    if (!OpenClipboard(h)) return;
    Handle data = GetClipboardData(CF_TEXT);
    std::string text;
    if (data) {
        const char* p = static_cast<const char*>(HandleData(data));
        // The length is bounded by the block, so data without a terminating zero is not read past
        // its end. The text is copied while the clipboard is still open.
        text.assign(p, strnlen(p, GetHandleSize(data)));
    }
    CloseClipboard();
    // Done after closing, so the parent's handlers for the edit do not run with the clipboard held
    // open.
    if (!text.empty()) ReplaceSelection(h, s, text, true);
}

// Bytes from 0xC0 up count as letters whatever isalnum says of them.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0; }

size_t PosFromPoint(HWND h, EditState* s, int x, int y) {
    std::vector<Line> lines = Lines(h, s);
    int line = 0;
    if (Multi(h)) {
        int fh = std::max(1, FontHeight(FontOf(s)));
        // A point above the control needs its own case because division truncates towards zero: y
        // = -5 with 16-pixel lines would give 0. Using -1 selects the line above the top one, so
        // dragging upwards scrolls.
        line = std::clamp(s->firstLine + (y < 0 ? -1 : y / fh), 0, int(lines.size()) - 1);
    }
    size_t a = lines[size_t(line)].start;
    size_t e = lines[size_t(line)].end;
    // Undoes the shifts that PlaceCaret applies, in order to get a distance from the line start.
    return PosAtX(s, a, e, x - kMargin - AlignOffset(h, s, a, e) + s->xOffset);
}

// Keys that move the caret; with Shift the selection grows.
bool MoveKey(HWND h, EditState* s, int vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    std::vector<Line> lines = Lines(h, s);
    std::vector<size_t> starts = StartsOf(lines);
    int line = LineOf(starts, s->caret);
    size_t lineStart = starts[size_t(line)];
    size_t lineEnd = lines[size_t(line)].end;
    size_t p = s->caret;
    switch (vk) {
    case VK_LEFT:
        // With a selection and no Shift, the arrow only drops the selection and goes to its near
        // edge.
        if (!shift && SelMin(s) != SelMax(s)) p = SelMin(s);
        else if (p > 0) {
            // A CR LF pair is stepped over as one, so the caret does not stop inside it.
            p -= (p >= 2 && s->text[p - 1] == '\n' && s->text[p - 2] == '\r') ? 2 : 1;
            // Goes back over separators, then to the start of the word: in "ab cd", from 3 the
            // caret goes to 0.
            if (ctrl) {
                while (p > 0 && !IsWordChar(s->text[p])) --p;
                while (p > 0 && IsWordChar(s->text[p - 1])) --p;
            }
        }
        break;
    case VK_RIGHT:
        if (!shift && SelMin(s) != SelMax(s)) p = SelMax(s);
        else if (p < s->text.size()) {
            p += (s->text[p] == '\r' && p + 1 < s->text.size() && s->text[p + 1] == '\n') ? 2 : 1;
            // Goes past the rest of the word and the separators after it, but stops at a line
            // break: in "ab cd", from 0 the caret goes to 3.
            if (ctrl) {
                while (p < s->text.size() && IsWordChar(s->text[p])) ++p;
                while (p < s->text.size() && !IsWordChar(s->text[p]) && s->text[p] != '\r') ++p;
            }
        }
        break;
    case VK_HOME: p = ctrl ? 0 : lineStart; break;
    case VK_END: p = ctrl ? s->text.size() : lineEnd; break;
    case VK_UP:
    case VK_DOWN: {
        if (!Multi(h)) return false;
        int target = line + (vk == VK_UP ? -1 : 1);
        // On the first or last line the caret stays, though without Shift the selection is still
        // dropped.
        if (target < 0 || target >= int(starts.size())) break;
        // The column is measured from the present caret and not remembered, so crossing a short
        // line moves the caret left for the lines after it.
        int x = XOf(s, lineStart, s->caret);
        p = PosAtX(s, lines[size_t(target)].start, lines[size_t(target)].end, x);
        break;
    }
    default: return false;
    }
    SetSelection(h, s, shift ? s->anchor : p, p);
    return true;
}

LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Comes before the state lookup because this message creates the state.
    if (m == WM_NCCREATE) {
        EditState* s = CreateState<EditState>(h);
        auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
        if (DWORD(cs->style) & ES_PASSWORD) s->passwordChar = '*';
        if (cs->lpszName) s->text = cs->lpszName;
        return DefWindowProc(h, m, w, l);
    }
    EditState* s = StateOf<EditState>(h);
    // Covers messages that arrive while the window has no state, before its creation or after its
    // end.
    if (!s) return DefWindowProc(h, m, w, l);
    DWORD style = Style(h);
    bool readOnly = (style & ES_READONLY) != 0;
    switch (m) {
    case WM_NCDESTROY:
        DeleteState<EditState>(h);
        return DefWindowProc(h, m, w, l);
    // Claims the background is done, since Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Makes a dialog pass Enter and Tab to a multi-line control instead of acting on them.
        if (Multi(h)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        DefWindowProc(h, m, w, l);
        const char* t = l ? reinterpret_cast<const char*>(l) : "";
        s->text = t;
        if (!Multi(h)) {
            size_t cut = s->text.find_first_of("\r\n");
            if (cut != std::string::npos) s->text.resize(cut);
        }
        // New text starts afresh: offsets into the old text would be meaningless, and undo must
        // not bring it back. No change message is sent to the parent.
        s->anchor = s->caret = 0;
        s->xOffset = 0;
        s->firstLine = 0;
        s->modified = false;
        s->canUndo = false;
        Repaint(h);
        PlaceCaret(h, s);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(l);
        int size = int(w);
        if (!buf || size <= 0) return 0;
        // Leaves a byte for the zero: "abcdef" into a buffer of 4 gives "abc" and answers 3.
        int n = std::min<int>(size - 1, int(s->text.size()));
        std::memcpy(buf, s->text.data(), size_t(n));
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: return LRESULT(s->text.size());
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (l) Repaint(h);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE: Repaint(h); return 0;
    case WM_SETFOCUS:
        s->focus = true;
        // The caret has to be created before it can be placed or shown.
        CreateCaret(h, nullptr, 1, FontHeight(FontOf(s)));
        PlaceCaret(h, s);
        ShowCaret(h);
        Repaint(h);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        s->tracking = false;
        DestroyCaret();
        Repaint(h);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        // Taken first, so that the caret exists when SetSelection places it.
        SetFocus(h);
        size_t p = PosFromPoint(h, s, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        SetSelection(h, s, (w & MK_SHIFT) ? s->anchor : p, p);
        // Keeps moves and the release coming here when the mouse leaves the control.
        SetCapture(h);
        s->tracking = true;
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        size_t p = PosFromPoint(h, s, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        // Grows in both directions from the point over word characters; between two separators the
        // selection stays empty.
        size_t a = p, b = p;
        while (a > 0 && IsWordChar(s->text[a - 1])) --a;
        while (b < s->text.size() && IsWordChar(s->text[b])) ++b;
        SetSelection(h, s, a, b);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking) SetSelection(h, s, s->anchor, PosFromPoint(h, s, GET_X_LPARAM(l), GET_Y_LPARAM(l)));
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        int vk = int(w);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (MoveKey(h, s, vk)) return 0;
        if (vk == VK_DELETE) {
            if (shift) SendMessage(h, WM_CUT, 0, 0);
            else if (!readOnly) {
                if (SelMin(s) == SelMax(s) && s->caret < s->text.size()) {
                    size_t n = (s->text[s->caret] == '\r' && s->caret + 1 < s->text.size() && s->text[s->caret + 1] == '\n') ? 2 : 1;
                    // With nothing selected, the next character is selected and then removed like
                    // any selection. At the end of the text there is nothing to select, and
                    // ReplaceSelection does nothing.
                    s->anchor = s->caret + n;
                }
                ReplaceSelection(h, s, "", true);
            }
        } else if (vk == VK_INSERT) {
            if (ctrl) SendMessage(h, WM_COPY, 0, 0);
            else if (shift) SendMessage(h, WM_PASTE, 0, 0);
        }
        return 0;
    }
    case WM_CHAR: {
        int ch = int(w & 0xFF);
        // Ctrl with a letter arrives as the letter's place in the alphabet: 3 for C, 22 for V, 24
        // for X, 26 for Z. These come before the read-only test so that copying still works.
        if (ch == 3) { SendMessage(h, WM_COPY, 0, 0); return 0; }
        if (ch == 22) { SendMessage(h, WM_PASTE, 0, 0); return 0; }
        if (ch == 24) { SendMessage(h, WM_CUT, 0, 0); return 0; }
        if (ch == 26) { SendMessage(h, WM_UNDO, 0, 0); return 0; }
        if (readOnly) return 0;
        if (ch == 8) {
            if (SelMin(s) == SelMax(s) && s->caret > 0) {
                size_t n = (s->caret >= 2 && s->text[s->caret - 1] == '\n' && s->text[s->caret - 2] == '\r') ? 2 : 1;
                s->anchor = s->caret - n;
            }
            ReplaceSelection(h, s, "", true);
            return 0;
        }
        if (ch == '\r') {
            if (Multi(h)) ReplaceSelection(h, s, "\r\n", true);
            return 0;
        }
        if (ch == '\t') {
            if (Multi(h)) ReplaceSelection(h, s, "\t", true);
            return 0;
        }
        if (ch < 32 || ch == 127) return 0;
        ReplaceSelection(h, s, std::string(1, char(ch)), true);
        return 0;
    }
    case WM_CUT:
        // CopyToClipboard refuses a password, so cutting one would lose the text.
        if (readOnly || s->passwordChar) return 0;
        CopyToClipboard(h, s);
        ReplaceSelection(h, s, "", true);
        return 0;
    case WM_COPY: CopyToClipboard(h, s); return 0;
    case WM_PASTE: PasteFromClipboard(h, s); return 0;
    case WM_CLEAR:
        if (!readOnly) ReplaceSelection(h, s, "", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO: {
        if (!s->canUndo) return FALSE;
        // Undo swaps, so a second undo redoes.
        std::swap(s->text, s->undoText);
        std::swap(s->anchor, s->undoAnchor);
        std::swap(s->caret, s->undoCaret);
        // The saved offsets are brought within the text that has just come back.
        s->anchor = std::min(s->anchor, s->text.size());
        s->caret = std::min(s->caret, s->text.size());
        s->modified = true;
        Notify(h, EN_UPDATE);
        Repaint(h);
        ScrollToCaret(h, s);
        Notify(h, EN_CHANGE);
        return TRUE;
    }
    case EM_CANUNDO: return s->canUndo;
    case EM_EMPTYUNDOBUFFER: s->canUndo = false; return 0;
    case EM_GETSEL: {
        DWORD a = DWORD(SelMin(s)), b = DWORD(SelMax(s));
        if (w) *reinterpret_cast<DWORD*>(w) = a;
        if (l) *reinterpret_cast<DWORD*>(l) = b;
        // The packed answer has 16 bits for each end and stops at 65535; the two pointers receive
        // the full values.
        return LRESULT(MAKELPARAM(int(std::min<DWORD>(a, 0xFFFF)), int(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
        long a = long(intptr_t(w)), b = long(l);
        // A start of -1 drops the selection at the caret. Other negative values mean the end of
        // the text, so 0 and -1 select everything.
        if (a == -1) {
            SetSelection(h, s, s->caret, s->caret);
            return TRUE;
        }
        size_t n = s->text.size();
        size_t sa = a < 0 ? n : std::min<size_t>(size_t(a), n);
        size_t sb = b < 0 ? n : std::min<size_t>(size_t(b), n);
        SetSelection(h, s, sa, sb);
        return TRUE;
    }
    case EM_REPLACESEL: {
        const char* t = l ? reinterpret_cast<const char*>(l) : "";
        ReplaceSelection(h, s, t, false);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero restores the default of 30000. Text already longer than the new limit is not cut.
        s->limit = w ? size_t(w) : kDefaultLimit;
        return 0;
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = w != 0; return 0;
    case EM_SETPASSWORDCHAR:
        s->passwordChar = char(w);
        Repaint(h);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(s->passwordChar);
    case EM_SETREADONLY: {
        LONG st = GetWindowLong(h, GWL_STYLE);
        SetWindowLong(h, GWL_STYLE, w ? (st | LONG(ES_READONLY)) : (st & ~LONG(ES_READONLY)));
        return TRUE;
    }
    case EM_GETLINECOUNT: return LRESULT(Lines(h, s).size());
    case EM_GETFIRSTVISIBLELINE: return s->firstLine;
    case EM_LINEINDEX: {
        std::vector<size_t> starts = StartsOf(Lines(h, s));
        // A negative index asks for the line with the caret.
        int line = int(intptr_t(w)) < 0 ? LineOf(starts, s->caret) : int(w);
        if (line >= int(starts.size())) return -1;
        return LRESULT(starts[size_t(line)]);
    }
    case EM_LINEFROMCHAR: {
        std::vector<size_t> starts = StartsOf(Lines(h, s));
        size_t pos = int(intptr_t(w)) < 0 ? s->caret : std::min<size_t>(w, s->text.size());
        return LineOf(starts, pos);
    }
    case EM_LINELENGTH: {
        std::vector<Line> lines = Lines(h, s);
        size_t pos = int(intptr_t(w)) < 0 ? s->caret : std::min<size_t>(w, s->text.size());
        const Line& ln = lines[size_t(LineOf(StartsOf(lines), pos))];
        return LRESULT(ln.end - ln.start);
    }
    case EM_GETLINE: {
        std::vector<Line> lines = Lines(h, s);
        char* buf = reinterpret_cast<char*>(l);
        if (!buf || w >= lines.size()) return 0;
        WORD size;
        // The caller leaves the buffer's capacity in its first two bytes, which the copy below
        // overwrites, so it is read first. No terminating zero is added; the caller goes by the
        // returned count.
        std::memcpy(&size, buf, sizeof size);
        size_t a = lines[w].start;
        size_t e = lines[w].end;
        size_t n = std::min<size_t>(size, e - a);
        std::memcpy(buf, s->text.data() + a, n);
        return LRESULT(n);
    }
    case EM_LINESCROLL:
        if (Multi(h)) {
            // Keeps at least the last line in view. Sideways, w counts characters of average
            // width.
            s->firstLine = std::clamp(s->firstLine + int(l), 0, std::max(0, int(Lines(h, s).size()) - 1));
            s->xOffset = std::max(0, s->xOffset + int(w) * AverageCharWidth(FontOf(s)));
            Repaint(h);
            PlaceCaret(h, s);
        }
        return TRUE;
    case EM_SCROLLCARET: ScrollToCaret(h, s); return TRUE;
    case EM_GETRECT: {
        RECT* r = reinterpret_cast<RECT*>(l);
        if (r) {
            GetClientRect(h, r);
            r->left += kMargin;
            r->right -= kMargin;
        }
        return 0;
    }
    default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

WNDPROC EditProcedure() { return EditProc; }

}  // namespace win::ui
