// The message queue: posted messages, input from the backend turned into
// mouse and key messages, paint and timers in the old order of priority;
// sending, translating and dispatching; timers; keyboard and mouse state.
#include <algorithm>
#include <cstdlib>
#include "platform/win/window_internal.h"

namespace win {
namespace {

// WaitFor compares this count before and after it polls, so an arrival is noticed even when it was
// merged into an event already queued, as mouse moves are.
uint64_t g_arrivals = 0;   // counts every message or input that arrives

// Both bounds zero means no message filter. Otherwise the range includes both ends, so first ==
// last asks for a single message.
bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

// A null filter accepts everything, including messages without a window. With a filter, a message
// without a window does not match.
bool WindowMatches(HWND target, HWND filter) {
    if (!filter) return true;
    return target == filter || (target && IsChild(filter, target));
}

WPARAM ButtonFlags(const BYTE* keys) {
    WPARAM f = 0;
    if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// Swapping exchanges the meaning of buttons 0 and 1; any other number counts as the middle button.
// With swapButtons set, button 0 yields VK_RBUTTON and so ends up as WM_RBUTTONDOWN.
int ButtonVk(int button) {
    bool swap = State().swapButtons;
    if (button == 0) return swap ? VK_RBUTTON : VK_LBUTTON;
    if (button == 1) return swap ? VK_LBUTTON : VK_RBUTTON;
    return VK_MBUTTON;
}

// What Convert works out about one event. PeekMessage hands it on to UpdateSyncState and
// MouseSideEffects, so those steps need not repeat the hit test or the search for a double click.
struct Converted {
    MSG msg{};
    HWND target = nullptr;
    LRESULT hit = HTCLIENT;
    UINT mouseMsg = 0;    // the client form of a mouse message
    bool dropped = false; // the event gives no message (no window, disabled window)
    bool blocked = false; // a click on a disabled window
    bool doubleClick = false;
    int vk = 0;
    bool down = false;
    bool wasDown = false;
};

// The message an input event would become now.
Converted Convert(const InputEvent& e) {
    // An event may be converted several times before it is taken, because peeking leaves it
    // queued. Key and click state is therefore read here but not written; that waits until
    // PeekMessage removes the event. Finding a mouse target does send WM_NCHITTEST, so window
    // procedures can run during the conversion.
    WinState& s = State();
    Converted c;
    c.msg.time = e.time;
    c.msg.pt = e.pt;
    if (e.kind == InputEvent::MouseMove || e.kind == InputEvent::MouseButton) {
        UINT base = WM_MOUSEMOVE;
        if (e.kind == InputEvent::MouseButton) {
            int vk = ButtonVk(e.button);
            base = vk == VK_LBUTTON ? (e.down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                 : vk == VK_RBUTTON ? (e.down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                    : (e.down ? WM_MBUTTONDOWN : WM_MBUTTONUP);
            c.vk = vk;
            c.down = e.down;
        }
        c.mouseMsg = base;
        HWND target;
        LRESULT hit;
        // A window with the capture gets mouse input wherever the cursor is. It skips the hit test
        // and the check for WS_DISABLED, and its messages take the client form.
        if (s.capture && Live(s.capture)) {
            target = s.capture;
            hit = HTCLIENT;
        } else {
            target = WindowFromPoint(e.pt);
            if (!target) target = s.desktop;
            hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y));
            // HTTRANSPARENT passes the question up to the parent. The climb stops below the
            // desktop, so a transparent top-level window stays the target with that hit code.
            while (hit == HTTRANSPARENT && target->parent && target->parent != s.desktop) {
                target = target->parent;
                hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y));
            }
            // The window procedure that answered the hit test may have destroyed its window.
            if (!Live(target)) {
                c.dropped = true;
                return c;
            }
            // Moves over a disabled window are blocked just like clicks. PeekMessage removes the
            // event and sends WM_SETCURSOR with HTERROR in place of a mouse message.
            if (target->style & WS_DISABLED) {
                c.blocked = true;
                hit = HTERROR;
            }
        }
        c.target = target;
        c.hit = hit;
        if (target == s.desktop) c.dropped = true;
        if (c.blocked) {
            c.dropped = true;
            return c;
        }
        UINT msg = base;
        if (base == WM_LBUTTONDOWN || base == WM_RBUTTONDOWN || base == WM_MBUTTONDOWN) {
            // A press is a double click when it repeats the last recorded press: same window, same
            // button, close enough in time and place. The unsigned subtraction of times stays
            // right when the tick count wraps past zero.
            auto& lc = s.lastClick;
            int dx = std::abs(e.pt.x - lc.pt.x), dy = std::abs(e.pt.y - lc.pt.y);
            // The metrics give the full size of the rectangle around the first click, so half is
            // allowed on either side. A width of 4 accepts a shift of 2 pixels and refuses 3.
            bool near = dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            // In the client area the window class must ask for double clicks with CS_DBLCLKS;
            // outside it they come regardless of the class.
            bool allowed = hit != HTCLIENT || (target->cls->wc.style & CS_DBLCLKS);
            if (lc.valid && lc.hwnd == target && lc.message == base && e.time - lc.time <= s.doubleClickMs && near &&
                allowed) {
                // Each button's messages are numbered down, up, double click in a row, so
                // WM_LBUTTONDOWN (0x201) becomes WM_LBUTTONDBLCLK (0x203).
                msg = base + 2;
                c.doubleClick = true;
            }
        }
        c.msg.hwnd = target;
        if (hit == HTCLIENT) {
            c.msg.message = msg;
            // The button flags must describe the state after this event, but syncKeys changes only
            // once the event is taken. A copy is adjusted instead: a left press shows MK_LBUTTON
            // and its release does not. Shift and Ctrl come from the event, which recorded them on
            // arrival.
            BYTE keys[256];
            std::copy(std::begin(s.syncKeys), std::end(s.syncKeys), keys);
            if (c.vk) keys[c.vk] = e.down ? BYTE(keys[c.vk] | 0x80) : BYTE(keys[c.vk] & ~0x80);
            keys[VK_SHIFT] = e.shift ? 0x80 : 0;
            keys[VK_CONTROL] = e.ctrl ? 0x80 : 0;
            c.msg.wParam = ButtonFlags(keys);
            // The client rectangle is in screen coordinates, so a point at x = 150 over a client
            // area starting at 100 is reported as 50.
            c.msg.lParam = MAKELPARAM(e.pt.x - target->client.left, e.pt.y - target->client.top);
        } else {
            // The non-client messages run in the same order as the client ones, so moving the base
            // is enough: WM_LBUTTONDOWN (0x201) becomes WM_NCLBUTTONDOWN (0xA1). These carry the
            // hit code in wParam and keep screen coordinates.
            c.msg.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
            c.msg.wParam = WPARAM(hit);
            c.msg.lParam = MAKELPARAM(e.pt.x, e.pt.y);
        }
        return c;
    }
    if (e.kind == InputEvent::Key) {
        // Keys go to the focus window. Without a live one they go to the active window and take
        // the WM_SYSKEY form.
        HWND target = s.focus;
        bool sys = false;
        if (!target || !Live(target)) {
            target = s.active;
            sys = true;
        }
        // Alt alone makes a system key, while Ctrl and Alt together leave an ordinary one. VK_MENU
        // is tested by itself because the release of Alt arrives with e.alt already clear.
        if ((e.alt && !e.ctrl) || e.vk == VK_F10 || e.vk == VK_MENU) sys = true;
        if (!target || !Live(target)) {
            c.dropped = true;
            return c;
        }
        c.target = target;
        c.vk = e.vk;
        c.down = e.down;
        c.wasDown = e.wasDown;
        c.msg.hwnd = target;
        c.msg.message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        c.msg.wParam = WPARAM(e.vk);
        // The repeat count is always 1, and bits 16 to 23 hold the virtual key code where a scan
        // code would normally be. Bit 29 is Alt, bit 30 says the key was down before, bit 31 marks
        // a release. A fresh press of A (0x41) gives 0x00410001 and its release 0xC0410001.
        LPARAM l = 1 | (LPARAM(e.vk & 0xFF) << 16);
        if (e.alt) l |= LPARAM(1) << 29;
        if (e.wasDown || !e.down) l |= LPARAM(1) << 30;
        if (!e.down) l |= LPARAM(1) << 31;
        // Tells TranslateMessage that the characters for this key arrive as separate Char events,
        // so that text is not entered twice.
        if (e.textSeparate) l |= KF_TEXT_SEPARATE;
        c.msg.lParam = l;
        return c;
    }
    if (e.kind == InputEvent::Char) {
        // Unlike keys, characters do not fall back to the active window; without a live focus
        // window they are dropped.
        HWND target = s.focus;
        if (!target || !Live(target)) {
            c.dropped = true;
            return c;
        }
        c.target = target;
        c.msg.hwnd = target;
        c.msg.message = WM_CHAR;
        c.msg.wParam = e.ch;
        c.msg.lParam = 1;
        return c;
    }
    c.dropped = true;
    return c;
}

// State changes that come with taking an input message off the queue.
void UpdateSyncState(const Converted& c, const InputEvent& e) {
    WinState& s = State();
    if (c.vk) {
        BYTE& k = s.syncKeys[c.vk];
        if (c.down) {
            // The low bit is the toggle state and flips only when the key goes from up to down, so
            // auto-repeat leaves it alone. From 0x00, a press gives 0x81, release 0x01, the next
            // press 0x80 and its release 0x00.
            if (!(k & 0x80)) k ^= 1;
            k |= 0x80;
        } else {
            k &= BYTE(~0x80);
        }
    }
    // Mouse events bring their own Shift and Ctrl state, which replaces the down bit here; the
    // toggle bit is kept.
    if (e.kind == InputEvent::MouseMove || e.kind == InputEvent::MouseButton) {
        s.syncKeys[VK_SHIFT] = BYTE((s.syncKeys[VK_SHIFT] & 1) | (e.shift ? 0x80 : 0));
        s.syncKeys[VK_CONTROL] = BYTE((s.syncKeys[VK_CONTROL] & 1) | (e.ctrl ? 0x80 : 0));
    }
}

// Activation and cursor messages before a mouse message; answers false when
// the click is to be eaten.
bool MouseSideEffects(const Converted& c) {
    WinState& s = State();
    HWND target = c.target;
    bool press = c.mouseMsg == WM_LBUTTONDOWN || c.mouseMsg == WM_RBUTTONDOWN || c.mouseMsg == WM_MBUTTONDOWN;
    // A press is remembered only when its message is taken, so peeking at it cannot make it look
    // like its own second click. After a double click the record is invalid, and a quick third
    // press counts as a single click again. With a capture in force, neither the record nor the
    // activation changes.
    if (press && !s.capture) {
        s.lastClick.valid = !c.doubleClick;
        s.lastClick.hwnd = target;
        s.lastClick.message = c.mouseMsg;
        s.lastClick.time = c.msg.time;
        s.lastClick.pt = c.msg.pt;
        HWND top = TopLevelOf(target);
        HWND mdiChild = nullptr;
        // Finds the nearest MDI child at or above the target, looking no further than the first
        // window without WS_CHILD.
        for (HWND p = target; p && (p->style & WS_CHILD); p = p->parent)
            if (IsMdiChild(p)) {
                mdiChild = p;
                break;
            }
        bool needsTop = top && top != s.active;
        bool needsMdi = mdiChild && mdiChild->parent->mdi->active != mdiChild;
        if (needsTop || needsMdi) {
            // The target is asked before anything is activated. The low word of lParam is the hit
            // code, the high word the button message.
            LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(int(c.hit), int(c.mouseMsg)));
            // An answer of 0 counts as MA_ACTIVATE. The Live checks that follow are needed because
            // each message sent here may destroy windows.
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) {
                if (needsTop && Live(top)) ActivateWindow(top, WA_CLICKACTIVE);
                if (needsMdi && Live(mdiChild)) SendMessage(mdiChild, WM_CHILDACTIVATE, 0, 0);
            }
            // The two "eat" answers suppress the button message whether or not activation took
            // place.
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
        }
    }
    // While the mouse is captured, the cursor is left as the capturing window set it.
    if (!s.capture && Live(target))
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(int(c.hit), int(c.mouseMsg)));
    // The messages above may have destroyed the target, in which case there is nobody left to
    // receive the click.
    return Live(target);
}

// Handles the event kinds that are no mouse, key or character input, taking them out from between
// the others, whose order is kept. PeekMessage runs this before it looks for a message, so such
// events act even when its filter would match nothing.
void ProcessSystemEvents() {
    WinState& s = State();
    for (size_t i = 0; i < s.input.size();) {
        InputEvent& e = s.input[i];
        if (e.kind != InputEvent::Drop && e.kind != InputEvent::AppActive && e.kind != InputEvent::Close &&
            e.kind != InputEvent::Resize) {
            ++i;
            continue;
        }
        // The event is moved out and erased before it is handled: handlers send messages that may
        // change s.input, and the erase itself ends the reference. The index stays put because the
        // next event has moved into this place.
        InputEvent ev = std::move(e);
        s.input.erase(s.input.begin() + long(i));
        if (ev.kind == InputEvent::Drop) {
            // The drop goes to the nearest window at or above the point that has
            // WS_EX_ACCEPTFILES. Without one, without a dropMaker, or when it returns 0, the drop
            // is discarded.
            HWND w = WindowFromPoint(ev.pt);
            while (w && w != s.desktop && !(w->exStyle & WS_EX_ACCEPTFILES)) w = w->parent;
            if (w && w != s.desktop && s.dropMaker) {
                POINT cp{ev.pt.x - w->client.left, ev.pt.y - w->client.top};
                WPARAM h = s.dropMaker(ev.paths, cp, w);
                if (h) PostMessage(w, WM_DROPFILES, h, 0);
            }
        } else if (ev.kind == InputEvent::AppActive) {
            if (!ev.down && s.appActive) {
                HWND a = s.active;
                // Kept so that the same window can be activated again when the application
                // returns.
                s.activeBeforeLeaving = a;
                if (a && Live(a)) {
                    SendMessage(a, WM_NCACTIVATE, FALSE, 0);
                    if (Live(a)) SendMessage(a, WM_ACTIVATE, WA_INACTIVE, 0);
                }
                s.appActive = false;
                // The loop runs over a copy of the list, since a window procedure may create or
                // destroy top-level windows; Live skips those that have gone meanwhile.
                for (HWND t : std::vector<HWND>(s.desktop->children))
                    if (Live(t)) SendMessage(t, WM_ACTIVATEAPP, FALSE, 0);
                // Another program has the activation now.
                s.active = nullptr;
                if (s.focus) SetFocus(nullptr);
            } else if (ev.down && !s.appActive) {
                HWND a = Live(s.activeBeforeLeaving) ? s.activeBeforeLeaving : s.active;
                if (a && Live(a)) {
                    // Cleared first so that ActivateWindow finds no active window, even if this
                    // one was still recorded as active.
                    s.active = nullptr;
                    ActivateWindow(a, WA_ACTIVE);
                } else {
                    s.appActive = true;
                    for (HWND t : std::vector<HWND>(s.desktop->children))
                        if (Live(t)) SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
                }
            }
        } else if (ev.kind == InputEvent::Resize) {
            // For this kind of event pt holds the new width and height, not a position.
            ResizeScreenTo(ev.pt.x, ev.pt.y);
        } else if (s.host && Live(s.host)) {
            // Closing is posted as a system command, so the window goes through its normal closing
            // path and its procedure can refuse.
            PostMessage(s.host, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            // Without a live host the request goes to the first visible top-level window that has
            // no owner, in the order of the desktop's children.
            for (HWND t : s.desktop->children)
                if ((t->style & WS_VISIBLE) && !t->owner) {
                    PostMessage(t, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                }
        }
    }
}

// Timers without a window match only when there is no filter.
bool TimerMatches(const Timer& t, HWND filter) {
    if (!filter) return true;
    return t.hwnd && WindowMatches(t.hwnd, filter);
}

// Finds the earliest due time, leaving *due untouched when no timer matches. The signed difference
// keeps the order right when the clock wraps: 5 counts as 21 ms after 0xFFFFFFF0, not before it.
bool NextTimerDue(HWND filter, DWORD* due) {
    bool any = false;
    for (const Timer& t : State().timers) {
        if (!TimerMatches(t, filter)) continue;
        if (!any || int32_t(t.due - *due) < 0) *due = t.due;
        any = true;
    }
    return any;
}

// Waits for something new under the filter: false when nothing can come.
// Without jumpTimers a virtual clock is not moved on to the next timer (the
// modal tracking loops wait only for input there).
bool WaitFor(HWND filter, bool jumpTimers = true) {
    WinState& s = State();
    // Drawing is shown before the wait, or the screen would stay out of date for as long as
    // nothing arrives.
    s.backend->present();
    s.screenDirty = false;
    uint64_t before = g_arrivals;
    DWORD due = 0;
    bool virtualClock = s.backend->name() == std::string("headless");
    bool hasDue = (jumpTimers || !virtualClock) && NextTimerDue(filter, &due);
    DWORD caretNext = 0;
    // The caret sets the wake-up time only when no timer does. On a virtual clock it is left out,
    // so that blinking alone does not move time on.
    bool caret = !hasDue && CaretBlinkDue(Now(), &caretNext) && !virtualClock;
    if (caret) {
        due = caretNext;
        hasDue = true;
    }
    // Something is due already, so the caller can fetch it without blocking.
    if (hasDue && int32_t(due - Now()) <= 0) return true;
    bool ok = s.backend->wait(hasDue, due);
    s.backend->poll();
    // Success means only that it is worth looking again. The caller must still call PeekMessage,
    // which may find nothing that fits its filter.
    return ok || g_arrivals != before || (hasDue && int32_t(due - Now()) <= 0);
}

}  // namespace

// The common clock for events, messages and timers, in milliseconds from the backend. It reads 0
// while the system is not running.
DWORD Now() { return Running() ? State().backend->now() : 0; }
DWORD GetTickCount() { return Now(); }
DWORD GetCurrentTime() { return Now(); }

void ResetQueue() {
    WinState& s = State();
    s.posted.clear();
    s.input.clear();
    s.timers.clear();
}

void RemoveWindowTimers(HWND w) {
    auto& v = State().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [w](const Timer& t) { return t.hwnd == w; }), v.end());
}

// Posted messages without a window have a null hwnd and stay in the queue.
void RemoveWindowMessages(HWND w) {
    auto& q = State().posted;
    q.erase(std::remove_if(q.begin(), q.end(), [w](const MSG& m) { return m.hwnd == w; }), q.end());
}

// ---- Input from backends ------------------------------------------------------------------

namespace {
// Records the modifier keys as they are on arrival, so a Ctrl+click stays one even if Ctrl is
// released before the message is taken. QueueKey updates asyncKeys before calling this, so the
// press of Alt itself has alt set and its release does not.
InputEvent NewEvent(InputEvent::Kind k, POINT p) {
    WinState& s = State();
    InputEvent e;
    e.kind = k;
    e.pt = p;
    e.time = Now();
    e.alt = (s.asyncKeys[VK_MENU] & 0x80) != 0;
    e.ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    e.shift = (s.asyncKeys[VK_SHIFT] & 0x80) != 0;
    return e;
}
}  // namespace

namespace {
// Right and bottom edges are exclusive: on a screen 640 wide, x ends at 639. In the clip
// rectangle, std::max keeps the upper limit from falling below the lower one, as std::clamp
// requires; an empty rectangle pins the cursor to its left or top edge.
POINT ClampCursor(POINT p) {
    WinState& s = State();
    int w = gfx::Screen().width(), h = gfx::Screen().height();
    p.x = std::clamp<LONG>(p.x, 0, w - 1);
    p.y = std::clamp<LONG>(p.y, 0, h - 1);
    if (s.cursorClipped) {
        const RECT& r = s.cursorClip;
        p.x = std::clamp<LONG>(p.x, r.left, std::max(r.left, r.right - 1));
        p.y = std::clamp<LONG>(p.y, r.top, std::max(r.top, r.bottom - 1));
    }
    return p;
}
}  // namespace

void QueueMouseMove(POINT p) {
    if (!Running()) return;
    WinState& s = State();
    p = ClampCursor(p);
    s.cursorPos = p;
    ++g_arrivals;
    // Moves that follow each other are merged into one with the latest position. Only the last
    // event is considered, so a move is not carried across a button or key event and clicks keep
    // their place in the sequence.
    if (!s.input.empty() && s.input.back().kind == InputEvent::MouseMove) {
        s.input.back().pt = p;
        s.input.back().time = Now();
        return;
    }
    s.input.push_back(NewEvent(InputEvent::MouseMove, p));
}

// The async state changes here, on arrival, while syncKeys waits until PeekMessage takes the
// event. This is what separates GetAsyncKeyState from GetKeyState.
void QueueMouseButton(int button, bool down, POINT p) {
    if (!Running() || button < 0 || button > 2) return;
    WinState& s = State();
    p = ClampCursor(p);
    s.cursorPos = p;
    int vk = ButtonVk(button);
    if (down) {
        s.asyncKeys[vk] |= 0x80;
        s.asyncPressed[vk] = true;
    } else {
        s.asyncKeys[vk] &= BYTE(~0x80);
    }
    InputEvent e = NewEvent(InputEvent::MouseButton, p);
    e.button = button;
    e.down = down;
    s.input.push_back(std::move(e));
    ++g_arrivals;
}

void QueueKey(int vk, bool down, bool textSeparate) {
    if (!Running() || vk <= 0 || vk > 255) return;
    WinState& s = State();
    // Read before the state changes: a press with the key already down is an auto-repeat, which
    // must not flip the toggle bit and which Convert reports in bit 30 of lParam.
    bool was = (s.asyncKeys[vk] & 0x80) != 0;
    if (down) {
        if (!was) s.asyncKeys[vk] ^= 1;
        s.asyncKeys[vk] |= 0x80;
        s.asyncPressed[vk] = true;
    } else {
        s.asyncKeys[vk] &= BYTE(~0x80);
    }
    InputEvent e = NewEvent(InputEvent::Key, s.cursorPos);
    e.vk = vk;
    e.down = down;
    e.wasDown = was;
    e.textSeparate = textSeparate;
    s.input.push_back(std::move(e));
    ++g_arrivals;
}

void QueueText(const std::string& chars) {
    if (!Running()) return;
    WinState& s = State();
    // Queues one event per byte. The unsigned type keeps bytes from 0x80 up from turning into
    // negative character codes.
    for (unsigned char ch : chars) {
        InputEvent e = NewEvent(InputEvent::Char, s.cursorPos);
        e.ch = ch;
        s.input.push_back(std::move(e));
    }
    ++g_arrivals;
}

void QueueDropFiles(const std::vector<std::string>& paths, POINT p) {
    if (!Running()) return;
    InputEvent e = NewEvent(InputEvent::Drop, p);
    e.paths = paths;
    State().input.push_back(std::move(e));
    ++g_arrivals;
}

void QueueApplicationActive(bool active) {
    if (!Running()) return;
    InputEvent e = NewEvent(InputEvent::AppActive, State().cursorPos);
    e.down = active;
    State().input.push_back(std::move(e));
    ++g_arrivals;
}

void QueueCloseRequest() {
    if (!Running()) return;
    State().input.push_back(NewEvent(InputEvent::Close, State().cursorPos));
    ++g_arrivals;
}

void QueueScreenResize(int width, int height) {
    if (!Running()) return;
    InputEvent e = NewEvent(InputEvent::Resize, State().cursorPos);
    // Resize events borrow pt for the new size; ProcessSystemEvents reads it back that way.
    e.pt = {width, height};
    State().input.push_back(std::move(e));
    ++g_arrivals;
}

// Looks only at events already queued, without polling the backend. It may answer true for events
// that will give no message.
bool InputPending() { return Running() && !State().input.empty(); }

void SetDropMaker(DropMaker maker) {
    if (Running()) State().dropMaker = maker;
}

// ---- Messages ------------------------------------------------------------------------------

LRESULT SendMessage(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Calls the window procedure directly, past the queue. The 0 for a window that is gone cannot
    // be told apart from a procedure that answered 0.
    if (!Live(w)) return 0;
    return CallProc(w, msg, wParam, lParam);
}

BOOL PostMessage(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and posts a message that belongs to no window; DispatchMessage
    // ignores it, so the message loop has to handle it itself.
    if (!Running() || (w && !Live(w))) return FALSE;
    WinState& s = State();
    s.posted.push_back(MSG{w, msg, wParam, lParam, Now(), s.cursorPos});
    ++g_arrivals;
    return TRUE;
}

void PostQuitMessage(int code) {
    if (!Running()) return;
    // Quit is a flag rather than a queued message, so PeekMessage can deliver matching posted
    // messages first. A second call replaces the exit code.
    State().quitPending = true;
    State().quitCode = code;
    ++g_arrivals;
}

// Looks through posted messages, quit, input, paint and timers in that order and returns the first
// match. Even without PM_REMOVE a call has effects: it polls the backend, handles system events,
// sends hit tests and discards input that gives no message.
BOOL PeekMessage(MSG* out, HWND filter, UINT first, UINT last, UINT remove) {
    if (!Running() || !out) return FALSE;
    WinState& s = State();
    // A filter window that has been destroyed counts as no filter at all.
    if (filter && !Live(filter)) filter = nullptr;
    bool take = (remove & PM_REMOVE) != 0;
    s.backend->poll();
    ProcessSystemEvents();
    CheckCaretBlink();
    FreeDeadWindows();

    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!InRange(it->message, first, last) || !WindowMatches(it->hwnd, filter)) continue;
        if (filter && !it->hwnd) continue;
        *out = *it;
        if (take) {
            s.posted.erase(it);
            // The message last taken is what GetMessageTime and GetMessagePos report; a mere look
            // does not change it.
            s.current = *out;
        }
        return TRUE;
    }
    if (s.quitPending && InRange(WM_QUIT, first, last)) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(s.quitCode), 0, Now(), s.cursorPos};
        if (take) s.quitPending = false;
        return TRUE;
    }
    for (size_t i = 0; i < s.input.size();) {
        // Events are converted at the moment of looking, so each follows the focus, capture and
        // window layout left by the messages handled before it.
        Converted c = Convert(s.input[i]);
        if (c.dropped) {
            // Input that becomes no message leaves the queue at once, even
            // when only looking, so that it cannot hide what follows.
            InputEvent e = s.input[i];
            s.input.erase(s.input.begin() + long(i));
            // Key state is updated for dropped events too; otherwise a button released over a
            // disabled window would still appear held down.
            UpdateSyncState(c, e);
            if (c.blocked && Live(c.target))
                SendMessage(c.target, WM_SETCURSOR, reinterpret_cast<WPARAM>(c.target),
                            MAKELPARAM(int(HTERROR), int(c.mouseMsg)));
            continue;
        }
        // Events that do not fit the filter stay queued in order for a later call.
        if (!InRange(c.msg.message, first, last) || !WindowMatches(c.target, filter)) {
            ++i;
            continue;
        }
        if (!take) {
            *out = c.msg;
            return TRUE;
        }
        InputEvent e = s.input[i];
        s.input.erase(s.input.begin() + long(i));
        // Key state and s.current are set before MouseSideEffects, because the window procedures
        // it calls may ask for the key state, message time or position.
        UpdateSyncState(c, e);
        s.current = c.msg;
        // An eaten click is already off the queue, so the search goes on with the event that took
        // its place at index i.
        if (c.mouseMsg && !MouseSideEffects(c)) continue;
        if (!Live(c.msg.hwnd)) continue;
        *out = c.msg;
        return TRUE;
    }
    if (InRange(WM_PAINT, first, last)) {
        HWND p = FindPaintWindow(filter, take);
        if (p) {
            *out = MSG{p, WM_PAINT, 0, 0, Now(), s.cursorPos};
            if (take) s.current = *out;
            return TRUE;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        DWORD now = Now();
        Timer* best = nullptr;
        for (Timer& t : s.timers) {
            if (!TimerMatches(t, filter) || int32_t(t.due - now) > 0) continue;
            // Of the timers that are due, the one waiting longest goes first, so a fast timer
            // cannot starve the others.
            if (!best || int32_t(t.due - best->due) < 0) best = &t;
        }
        if (best) {
            *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, s.cursorPos};
            if (take) {
                // The next due time counts from now, not from the old one, so missed ticks do not
                // pile up. A 100 ms timer due at 1000 but taken at 1350 gives one message and is
                // next due at 1450.
                best->due = now + best->elapse;
                s.current = *out;
            }
            return TRUE;
        }
    }
    // Nothing is left to deliver, so drawing done so far is shown, which also serves programs that
    // loop on PeekMessage without waiting.
    if (s.screenDirty) {
        s.backend->present();
        s.screenDirty = false;
    }
    return FALSE;
}

BOOL GetMessage(MSG* out, HWND filter, UINT first, UINT last) {
    if (!Running() || !out) return -1;
    for (;;) {
        // Gives 0 for WM_QUIT, 1 for other messages and -1 on failure, so a loop that tests only
        // for nonzero keeps running on -1.
        if (PeekMessage(out, filter, first, last, PM_REMOVE)) return out->message == WM_QUIT ? 0 : 1;
        // The filter window may have been destroyed while PeekMessage ran, so it is checked again
        // on each round.
        if (!WaitFor(filter && Live(filter) ? filter : nullptr)) return -1;
    }
}

BOOL WaitMessage() {
    if (!Running()) return FALSE;
    WinState& s = State();
    if (!s.posted.empty() || s.quitPending || !s.input.empty() || AnyPaintPending()) return TRUE;
    return WaitFor(nullptr) ? TRUE : FALSE;
}

BOOL WaitMessageTimeout(DWORD ms) {
    if (!Running()) return FALSE;
    WinState& s = State();
    if (!s.posted.empty() || s.quitPending || !s.input.empty() || AnyPaintPending()) return TRUE;
    DWORD due = 0;
    const bool timer = NextTimerDue(nullptr, &due);
    const bool virtualClock = s.backend->name() == std::string("headless");
    // Without a timer only input could come, and the virtual clock brings none.
    if (virtualClock && !timer) return WaitFor(nullptr) ? TRUE : FALSE;
    // Waits for whichever comes first, the limit or the next timer. At 1000 with ms = 50 the limit
    // is 1050: a timer due at 1030 ends the wait then, while one due at 1080 gives way to the
    // limit.
    const DWORD limit = Now() + ms;
    if (!timer || int32_t(limit - due) < 0) due = limit;
    s.backend->present();
    s.screenDirty = false;
    if (int32_t(due - Now()) > 0) s.backend->wait(true, due);
    s.backend->poll();
    // TRUE does not say whether a message came or the time ran out; the caller has to look.
    return TRUE;
}

BOOL TranslateMessage(const MSG* m) {
    if (!Running() || !m) return FALSE;
    if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) return FALSE;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    // The text for this key comes as Char events of its own. With Ctrl or Alt held, the character
    // is still made here.
    if ((m->lParam & KF_TEXT_SEPARATE) && !ctrl && !alt) return FALSE;
    int vk = int(m->wParam);
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    int ch = 0;
    static const char kShiftDigits[] = ")!@#$%^&*(";
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26, so Ctrl+C is 3. Otherwise Shift and
        // Caps Lock cancel each other out, and adding 32 makes the lower-case letter: A (65)
        // becomes a (97).
        if (ctrl && !alt) ch = vk - 'A' + 1;
        else ch = (shift != caps) ? vk : vk + 32;
    } else if (vk >= '0' && vk <= '9') {
        if (!ctrl) ch = shift ? kShiftDigits[vk - '0'] : vk;
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ch = '0' + (vk - VK_NUMPAD0);
    } else {
        // The punctuation follows the US keyboard layout. A result of 0 means the combination
        // gives no character, and no message is posted.
        switch (vk) {
        case VK_BACK: ch = ctrl ? 127 : 8; break;
        case VK_TAB: ch = ctrl ? 0 : 9; break;
        case VK_RETURN: ch = ctrl ? 10 : 13; break;
        case VK_ESCAPE: ch = 27; break;
        case VK_SPACE: ch = ' '; break;
        case VK_MULTIPLY: ch = '*'; break;
        case VK_ADD: ch = '+'; break;
        case VK_SUBTRACT: ch = '-'; break;
        case VK_DECIMAL: ch = '.'; break;
        case VK_DIVIDE: ch = '/'; break;
        case VK_OEM_1: ch = ctrl ? 0 : shift ? ':' : ';'; break;
        case VK_OEM_PLUS: ch = ctrl ? 0 : shift ? '+' : '='; break;
        case VK_OEM_COMMA: ch = ctrl ? 0 : shift ? '<' : ','; break;
        case VK_OEM_MINUS: ch = ctrl ? 31 : shift ? '_' : '-'; break;
        case VK_OEM_PERIOD: ch = ctrl ? 0 : shift ? '>' : '.'; break;
        case VK_OEM_2: ch = ctrl ? 0 : shift ? '?' : '/'; break;
        case VK_OEM_3: ch = ctrl ? 0 : shift ? '~' : '`'; break;
        case VK_OEM_4: ch = ctrl ? 27 : shift ? '{' : '['; break;
        case VK_OEM_5: ch = ctrl ? 28 : shift ? '|' : '\\'; break;
        case VK_OEM_6: ch = ctrl ? 29 : shift ? '}' : ']'; break;
        case VK_OEM_7: ch = ctrl ? 0 : shift ? '"' : '\''; break;
        default: break;
        }
    }
    if (!ch) return FALSE;
    WinState& s = State();
    UINT msg = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Put at the front so the character is the next posted message, ahead of those already
    // waiting. It keeps the time and position of the key press and loses the private flag.
    s.posted.push_front(MSG{m->hwnd, msg, WPARAM(ch), m->lParam & ~KF_TEXT_SEPARATE, m->time, m->pt});
    ++g_arrivals;
    return TRUE;
}

LRESULT DispatchMessage(const MSG* m) {
    if (!Running() || !m) return 0;
    WinState& s = State();
    if (m->message == WM_TIMER && m->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
        // The timer may have been killed or given another procedure after its message was taken,
        // so the procedure is called only if a timer with the same window, id and procedure still
        // exists.
        bool exists = std::any_of(s.timers.begin(), s.timers.end(), [&](const Timer& t) {
            return t.hwnd == m->hwnd && t.id == m->wParam && t.proc == proc;
        });
        if (!exists || (m->hwnd && !Live(m->hwnd))) return 0;
        proc(m->hwnd, WM_TIMER, m->wParam, Now());
        return 0;
    }
    if (!m->hwnd || !Live(m->hwnd)) return 0;
    return CallProc(m->hwnd, m->message, m->wParam, m->lParam);
}

BOOL InSendMessage() { return FALSE; }
DWORD GetMessageTime() { return Running() ? State().current.time : 0; }

DWORD GetMessagePos() {
    if (!Running()) return 0;
    POINT p = State().current.pt;
    return MAKELONG(WORD(p.x), WORD(p.y));
}

DWORD GetQueueStatus(UINT flags) {
    if (!Running()) return 0;
    WinState& s = State();
    DWORD r = 0;
    // A pending quit is reported as a posted message. Nothing is polled here, so the answer covers
    // only what has already arrived.
    if (!s.posted.empty() || s.quitPending) r |= QS_POSTMESSAGE;
    for (const InputEvent& e : s.input) {
        if (e.kind == InputEvent::Key || e.kind == InputEvent::Char) r |= QS_KEY;
        if (e.kind == InputEvent::MouseMove) r |= QS_MOUSEMOVE;
        if (e.kind == InputEvent::MouseButton) r |= QS_MOUSEBUTTON;
    }
    if (AnyPaintPending()) r |= QS_PAINT;
    DWORD now = Now();
    for (const Timer& t : s.timers)
        if (int32_t(t.due - now) <= 0) r |= QS_TIMER;
    return r & flags;
}

// A modal loop for tracking such as dragging. It answers true when fn ends the tracking by
// returning false, and false when it is cut short by a quit, a failed wait or the loss of hwnd.
// The caller must check hwnd before using it after false.
bool TrackLoop(HWND hwnd, bool (*fn)(void*, const MSG&), void* ctx) {
    for (;;) {
        MSG m;
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!WaitFor(nullptr, false)) return false;
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit is raised again so that the outer message loop sees it too and the program
            // really ends.
            PostQuitMessage(int(m.wParam));
            return false;
        }
        // Mouse and key input for every window goes to fn, as do timers of hwnd itself. The rest
        // is dispatched as usual, so other windows keep painting while the loop runs.
        bool input = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                     (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                     (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) ||
                     (m.message == WM_TIMER && m.hwnd == hwnd);
        if (input) {
            if (!fn(ctx, m)) return true;
        } else {
            DispatchMessage(&m);
        }
        if (!Live(hwnd)) return false;
    }
}

void CheckCaretBlink() {
    DWORD next;
    if (CaretBlinkDue(Now(), &next) && int32_t(next - Now()) <= 0) CaretBlink();
}

// ---- Timers --------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND w, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (!Running() || (w && !Live(w))) return 0;
    WinState& s = State();
    // A period of 0 would leave the timer due again the moment it was taken.
    if (elapse == 0) elapse = 1;
    DWORD due = Now() + elapse;
    for (Timer& t : s.timers) {
        // Setting an existing timer again restarts it in place. With neither window nor id there
        // is nothing to identify it by, so a new timer is made each time.
        if (t.hwnd == w && t.id == id && (w || id)) {
            t.elapse = elapse;
            t.due = due;
            t.proc = proc;
            // Since 0 means failure, a window timer with id 0 is reported as 1; it is still
            // stored, and must be killed, under id 0.
            return w ? (id ? id : 1) : id;
        }
    }
    // A timer without a window gets a fresh id whatever the caller asked for, so the returned id
    // is the one to pass to KillTimer.
    if (!w) id = s.nextTimerId++;
    s.timers.push_back(Timer{w, id, elapse, due, proc});
    return w ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND w, UINT_PTR id) {
    if (!Running()) return FALSE;
    auto& v = State().timers;
    auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == w && t.id == id; });
    // No queued messages need clearing, because WM_TIMER is made by PeekMessage from the timer
    // list only when asked for.
    if (it == v.end()) return FALSE;
    v.erase(it);
    return TRUE;
}

// ---- Keyboard and mouse state ----------------------------------------------------------------------

SHORT GetKeyState(int vk) {
    if (!Running() || vk <= 0 || vk > 255) return 0;
    // Gives the state as of the last input taken from the queue, matching the message being
    // handled. The 0x8000 bit makes the SHORT negative, so callers test for < 0.
    BYTE k = State().syncKeys[vk];
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk) {
    if (!Running() || vk <= 0 || vk > 255) return 0;
    WinState& s = State();
    // Polls first so that the answer reflects the keys at this moment, even if their events have
    // not been taken yet.
    s.backend->poll();
    SHORT r = SHORT(((s.asyncKeys[vk] & 0x80) ? 0x8000 : 0) | (s.asyncPressed[vk] ? 1 : 0));
    // The low bit means pressed since the last query, so reading it clears it: a quick tap between
    // two calls is reported once.
    s.asyncPressed[vk] = false;
    return r;
}

BOOL GetKeyboardState(BYTE* out) {
    if (!Running() || !out) return FALSE;
    std::copy(std::begin(State().syncKeys), std::end(State().syncKeys), out);
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* in) {
    if (!Running() || !in) return FALSE;
    // The caller must supply 256 bytes. The async state is untouched, so GetAsyncKeyState does not
    // see the change.
    std::copy(in, in + 256, State().syncKeys);
    return TRUE;
}

BOOL GetCursorPos(POINT* p) {
    if (!Running() || !p) return FALSE;
    State().backend->poll();
    *p = State().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    if (!Running()) return FALSE;
    int w = gfx::Screen().width(), h = gfx::Screen().height();
    POINT p{std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)};
    State().backend->warpCursor(p);
    // Moving the cursor by program also queues a move, so windows get the same messages as when
    // the user moves it.
    QueueMouseMove(p);
    return TRUE;
}

UINT GetDoubleClickTime() { return Running() ? State().doubleClickMs : 500; }

BOOL SetDoubleClickTime(UINT ms) {
    if (!Running()) return FALSE;
    // Zero restores the default of 500 ms.
    State().doubleClickMs = ms ? ms : 500;
    return TRUE;
}

BOOL SwapMouseButton(BOOL swap) {
    if (!Running()) return FALSE;
    // Returns the previous setting, so FALSE may mean either that the buttons were not swapped or
    // that the system is not running.
    BOOL old = State().swapButtons;
    State().swapButtons = swap != 0;
    return old;
}

void MessageBeep(UINT type) {
    if (!Running()) return;
    State().beeps++;
    State().lastBeep = type;
    State().backend->beep();
}

int BeepCount() { return Running() ? State().beeps : 0; }
UINT LastBeepType() { return Running() ? State().lastBeep : 0; }

bool HostClipboardGetText(std::string* text) {
    return Running() && text && State().backend->getClipboardText(text);
}

bool HostClipboardSetText(const std::string& text) { return Running() && State().backend->setClipboardText(text); }

}  // namespace win
