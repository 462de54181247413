// The edit operations.
#include "text/edit_operations.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/drawing_port.h"
#include "platform/win/win.h"
#include "script/modification_checks.h"
#include "services/clipboard_formats.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"
#include "shell/views.h"
#include "stackdb/contracts/class_ids.h"
#include "text/text_changes.h"
#include "text/text_display.h"
#include "text/text_view_scrolling.h"

namespace {

// Carries out the editing of a text record on behalf of its view: typing, cursor keys, clicks,
// clipboard commands, styles and undo. A change usually records its undo first, then opens a
// ChangeBracket, calls the TextEdit engine, and leaves it to the bracket's end to invalidate the
// changed area and pass on recalculation flags. Most operations accept a null view, and then edit
// the record without undo or redraw requests. Undo exchanges the record's state with a stored
// snapshot, so one routine serves both undo and redo. The typing position, the tracked view and
// the beep hook are shared by all records.
void WindowBeep() { win::MessageBeep(0); }
// Not null at any time, since SetTextBeepHook puts WindowBeep back when given null; Beep() relies
// on that.
TextBeepHook gBeep = &WindowBeep;

// The caret offset left by the last typed key. TextOpUndoTyping compares it with the present caret
// to decide whether the next key belongs to the same undo step.
uint16_t gTypingPosition = 0;
// Tells ClickLoop which view is being tracked, because the engine's callback passes just a point
// and a record.
ObjectHandle gTrackedView = nullptr;
TextEditRecord* gTrackedRecord = nullptr;

void Beep() { gBeep(); }

// Calls must come in pairs, on early returns too. Pairs may nest, as in TextOpInsertKeys, whose
// own pair encloses that of the ChangeBracket inside.
void DeferRedraw(ObjectHandle view, bool on) {
    if (view != nullptr) Send<DeferRedrawMethod>(view, kSelDeferRedraw, uint8_t(on ? 1 : 0));
}

void SelfRecalc(ObjectHandle view, uint32_t flags) {
    if (view != nullptr) _GTN_SELFRECALC(view, flags);
}

// Redraws held back and the change collected for as long as it lives.
class ChangeBracket {
public:
    ChangeBracket(TextEditRecord* record, ObjectHandle view, bool deferRedraw = true)
        : record_(record), view_(view), defer_(deferRedraw) {
        // Redraw is held before collecting starts. Callers that change just the caret or
        // selection, or that already hold redraw themselves, pass false.
        if (defer_) DeferRedraw(view_, true);
        TextOpBeginUpdate(record_, view_);
    }
    // The collected area and the recalculation reach the view while redraw is still held, so that
    // it redraws once with both in place. Being a destructor, it also closes the update when an
    // operation returns early.
    ~ChangeBracket() {
        TextOpEndUpdate(record_, view_);
        if (recalc_ != 0) SelfRecalc(view_, recalc_);
        if (defer_) DeferRedraw(view_, false);
    }
    // The flags replace earlier ones rather than adding to them; left at zero, no recalculation is
    // sent.
    void Recalc(uint32_t flags) { recalc_ = flags; }
    ChangeBracket(const ChangeBracket&) = delete;
    ChangeBracket& operator=(const ChangeBracket&) = delete;

private:
    TextEditRecord* record_;
    ObjectHandle view_;
    bool defer_;
    uint32_t recalc_ = 0;
};

// Paint text views take no part in undo, and without a view there is nobody to register an undo
// for.
bool KeepsUndo(ObjectHandle view) { return view != nullptr && !IsPaintTextView(view); }

void Remember(ObjectHandle view, Selector selector) {
    if (KeepsUndo(view)) RememberUndo(view, selector);
}

// Tells whether count more bytes may come in, taking the selection as text that will be replaced:
// with length 100, selection 10 to 30 and count 5, the limit is tested against 85. A text that
// would be too long beeps.
bool CanInsert(TextEditRecord* record, uint32_t count) {
    // A record with a hilite range takes no input and refuses without a beep.
    if (record->hiliteStart != record->hiliteEnd) return false;
    const uint32_t selected = uint32_t(record->selectionEnd) - record->selectionStart;
    if (uint32_t(record->length) - selected + count > kMaxTextLength) {
        Beep();
        return false;
    }
    return true;
}

// ---- Undo snapshots: the text, the style part and the selection, kept by
// the undo manager's data handle as a pointer to one of these.

struct UndoSnapshot {
    // Owned by the snapshot and freed in its destructor, so it must be a duplicate and not the
    // record's own handle.
    Handle text = nullptr;
    // False leaves the two byte vectors empty, and SwapSnapshot then does not touch the record's
    // styles.
    bool styled = false;
    std::vector<uint8_t> styleRecord;
    std::vector<uint8_t> styleTable;
    uint32_t selectionStart = 0;
    uint32_t selectionEnd = 0;
    uint16_t typingPosition = 0;
    bool clipboardSaved = false;
    ~UndoSnapshot() { FreeHandle(text); }
};

// Copies the text and styles in full, so later edits do not reach the snapshot. Null means that
// memory for the object or the text ran out; otherwise the caller owns the result.
UndoSnapshot* TakeSnapshot(TextEditRecord* record) {
    auto* snapshot = new (std::nothrow) UndoSnapshot;
    if (snapshot == nullptr) return nullptr;
    snapshot->text = DuplicateHandle(record->text);
    if (snapshot->text == nullptr) {
        delete snapshot;
        return nullptr;
    }
    if (IsStyledRecord(record) && record->styles != nullptr) {
        snapshot->styled = true;
        snapshot->styleRecord = StyleRecordBytes(record->styles);
        snapshot->styleTable = StyleTableBytes(record->styles);
    }
    snapshot->selectionStart = record->selectionStart;
    snapshot->selectionEnd = record->selectionEnd;
    return snapshot;
}

// The data handle holds the bytes of a pointer, not the snapshot itself. A handle smaller than a
// pointer, such as an emptied one, counts as holding none.
UndoSnapshot* SnapshotIn(Handle data) {
    if (data == nullptr || GetHandleSize(data) < sizeof(UndoSnapshot*)) return nullptr;
    UndoSnapshot* snapshot = nullptr;
    std::memcpy(&snapshot, HandleData(data), sizeof(snapshot));
    return snapshot;
}

// On success the handle takes over the snapshot, to be deleted through FreeSnapshot. On failure
// the caller still owns it.
bool StoreSnapshot(Handle data, UndoSnapshot* snapshot) {
    if (data == nullptr || !ResizeHandle(data, sizeof(snapshot))) return false;
    std::memcpy(HandleData(data), &snapshot, sizeof(snapshot));
    return true;
}

void FreeSnapshot(Handle data) {
    delete SnapshotIn(data);
    // Emptying the handle makes SnapshotIn return null from now on, so the deleted snapshot cannot
    // be reached or deleted twice.
    if (data != nullptr) ResizeHandle(data, 0);
}

intptr_t BeginSnapshot(TextEditRecord* record, Handle data) {
    // A step that starts again in the same handle would otherwise lose the older snapshot's
    // memory.
    FreeSnapshot(data);
    UndoSnapshot* snapshot = TakeSnapshot(record);
    if (snapshot == nullptr) return 0;
    snapshot->typingPosition = gTypingPosition;
    if (!StoreSnapshot(data, snapshot)) {
        delete snapshot;
        return 0;
    }
    return 1;
}

// Exchanges the record's state with the snapshot's.
void SwapSnapshot(TextEditRecord* record, ObjectHandle view, Handle data) {
    UndoSnapshot* saved = SnapshotIn(data);
    if (saved == nullptr) return;
    // The present state is copied before anything changes, since it becomes the content for the
    // opposite step.
    UndoSnapshot* current = TakeSnapshot(record);
    if (current == nullptr) return;   // no memory for the exchange: the state stays
    current->clipboardSaved = saved->clipboardSaved;
    DeferRedraw(view, true);
    const uint32_t savedLength = GetHandleSize(saved->text);
    // Setting an empty text over an empty one is skipped.
    if (savedLength != 0 || record->length != 0) {
        // If the engine refuses the text, the saved snapshot stays in the handle, the new copy is
        // dropped and redraw is released again.
        if (!TextEditSetText(static_cast<const uint8_t*>(HandleData(saved->text)), uint16_t(savedLength), record)) {
            DeferRedraw(view, false);
            delete current;
            return;
        }
    }
    // The style bytes describe runs of the saved text, so they go in after that text is back in
    // place.
    if (saved->styled && record->styles != nullptr)
        StyleRecordFromBytes(record->styles, saved->styleRecord.data(), uint32_t(saved->styleRecord.size()),
                             saved->styleTable.data(), uint32_t(saved->styleTable.size()));
    record->lineCount = -1;
    {
        // Redraw is already held above, so the bracket does not hold it again. Its scope ends
        // before the recalculation, which puts the invalidation first.
        ChangeBracket bracket(record, view, false);
        TextEditSetSelection(uint16_t(saved->selectionStart), uint16_t(saved->selectionEnd), record, false);
    }
    SelfRecalc(view, kRecalcUndo);
    DeferRedraw(view, false);
    current->typingPosition = saved->typingPosition;
    delete saved;
    StoreSnapshot(data, current);
}

intptr_t UndoWithSnapshot(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data) {
    switch (state) {
    case kUndoBegin: return BeginSnapshot(record, data);
    case kUndoUndo:
    // Undo and redo are the same exchange. If typing turned "a" into "ab", the handle holds "a";
    // undo puts "a" in the record and "ab" in the handle, and redo swaps them back.
    case kUndoRedo: SwapSnapshot(record, view, data); return 1;
    case kUndoDiscard: FreeSnapshot(data); return 1;
    default: return 0;
    }
}

// ---- Cursor movement

uint16_t PreviousWord(TextEditRecord* record) {
    const uint8_t* text = TextBytes(record);
    // Signed, so that it can run down to -1 at the start of the text, which gives offset 0. In "ab
    // cd " with the caret at 6, the space is skipped, then the word down to the space at 2, and
    // the result is 3.
    int32_t p = int32_t(record->selectionStart) - 1;
    while (p >= 0 && (text[p] == kCharSpace || text[p] == kCharReturn)) --p;
    while (p >= 0 && text[p] != kCharSpace && text[p] != kCharReturn) --p;
    return uint16_t(p + 1);
}

uint16_t NextWord(TextEditRecord* record) {
    const uint8_t* text = TextBytes(record);
    // Goes over spaces and returns first and then over the word, so the caret lands at the word's
    // end: in "ab cd" from offset 2 the result is 5.
    uint32_t p = record->selectionEnd;
    while (p < record->length && (text[p] == kCharSpace || text[p] == kCharReturn)) ++p;
    while (p < record->length && text[p] != kCharSpace && text[p] != kCharReturn) ++p;
    return uint16_t(p);
}

// The offset a vertical move reaches; keeps the horizontal position and
// may choose a line to scroll to.
uint16_t VerticalMove(TextEditRecord* record, bool command, bool up, uint16_t offset, int16_t* keptH,
                      int32_t* scrollLine) {
    PortPoint point = TextEditOffsetToPoint(offset, record);
    // From here the point is relative to the text's own origin, as the line tops are; the offset
    // is added back before the hit test.
    point.v = int16_t(point.v - record->destination.top);
    point.h = int16_t(point.h - record->destination.left);
    // A remembered column, -1 meaning none, wins over the current one. Without it, passing through
    // a short line would shift the caret left for the rest of the way.
    if (record->desiredH != -1)
        point.h = record->desiredH;
    *keptH = point.h;
    const int32_t line = TextEditLineOfOffset(record, offset);
    // A plain move aims just outside the line and lets the hit test find the neighbour: going up
    // from a line whose top is 36 aims at 35. Going down, the sum is made in 32 bits and capped
    // before it is narrowed.
    if (!command) {
        if (up)
            point.v = int16_t(TextEditLineTop(record, line) - 1);
        else
            point.v = int16_t(std::min<int32_t>(int32_t(point.v) + 1, kMaxVertical));
    } else {
        const bool visible = TextEditIsSelectionVisible(record->selectionStart, record->selectionEnd, record);
        if (up) {
            const int32_t n = TextEditLinesFitting(record, line, false);
            point.v = TextEditLineTop(record, std::max<int32_t>(line - n + 1, 0));
            if (point.v > 0) point.v = int16_t(TextEditLineTop(record, std::max<int32_t>(line - n, 0)));
        } else {
            const int32_t n = TextEditLinesFitting(record, line, true);
            point.v = TextEditLineTop(record, std::min<int32_t>(line + n, record->lineCount));
        }
        // A scroll target is set just when the selection was in sight; otherwise the caller's -1
        // stands and no extra scroll takes place.
        if (visible) *scrollLine = TextEditScrollTarget(up ? -2 : 2, 0, record);
    }
    point.v = int16_t(point.v + record->destination.top);
    point.h = int16_t(point.h + record->destination.left);
    const int32_t at = TextEditPointToOffset(point, true, record);
    return uint16_t(std::clamp<int32_t>(at, 0, record->length));
}

void ClickLoop(PortPoint* point, TextEditRecord* record) {
    ObjectHandle view = gTrackedView;
    // Closes the update opened by TextOpClick, or by the previous pass, so the view learns of the
    // changes made so far before it scrolls. The update is opened again at the end, because the
    // engine goes on tracking and TextOpClick's bracket will close it.
    TextOpEndUpdate(record, view);
    // Overwrites the engine's point with the view's current mouse position, and the tests below
    // use that.
    if (view != nullptr) Send<MouseLocMethod>(view, kSelGetMouseLoc, point);
    const bool outside = !PointInRect(*point, record->view);
    // Automatic scrolling is tried first; the steps below are the fallback for when it reports
    // false.
    if (outside && !AutoScrollToSelection(record, view, point, record->selectionEnd, view, nullptr)) {
        const uint16_t status = TextViewStatus(view);
        const bool horizontal = (status & kStatusTrackHorizontal) != 0;
        if (!(horizontal && (status & kStatusNoHorizontalSelView))) {
            const int16_t at = horizontal ? point->h : point->v;
            const int16_t from = horizontal ? record->view.left : record->view.top;
            const int16_t to = horizontal ? record->view.right : record->view.bottom;
            int16_t direction = 0;
            // The far edge is exclusive. For a view from 0 to 100, position 99 gives no scroll,
            // 100 gives 3 and -1 gives -3.
            if (at < from) direction = -3;
            if (at >= to) direction = 3;
            if (direction != 0) {
                if (view != nullptr)
                    Send<SelViewMethod>(view, kSelSelView, direction);
                else
                    TextOpSelView(record, nullptr, direction);
            }
        }
    }
    TextOpBeginUpdate(record, view);
}

}  // namespace

void TextBeep() { Beep(); }

// Returns the hook that was in use, so that a caller can put it back later.
TextBeepHook SetTextBeepHook(TextBeepHook hook) {
    TextBeepHook previous = gBeep;
    gBeep = hook != nullptr ? hook : &WindowBeep;
    return previous;
}

bool IsPaintTextView(ObjectHandle view) {
    if (view == nullptr) return false;
    // The superclass chain is followed, so views of a derived class count as paint text views too.
    for (const ClassRecord* c = ClassOf(view); c != nullptr; c = c->superclass)
        if (c->classId == kClassIdPaintTextView) return true;
    return false;
}

uint16_t TextOpTypingPosition() { return gTypingPosition; }

TextEditRecord* TextOpCreate(bool styled, Handle text, StyleRecord* styles, const TextStyleSpec* initialStyle) {
    const PortRect big{0, 0, 30000, 30000};
    GraphicsPort* previous = CurrentPort();
    TextEditRecord* record = styled ? TextEditCreateStyled(big, big, text, styles, initialStyle)
                                    : TextEditCreate(big, big, text);
    if (record != nullptr) record->reservedHook = 0;
    // Creating a record may leave another port selected, so the caller's port is put back.
    if (CurrentPort() != previous) SelectPort(previous);
    return record;
}

void TextOpDispose(TextEditRecord* record, ObjectHandle view) {
    if (record == nullptr) return;
    if (view != nullptr) {
        // The undo is discarded and the handler deactivated while the record still exists, since
        // both can lead back to operations on it.
        if (IsUndoTarget(view)) DiscardCurrentUndo();
        if (record->active) DeactivateHandler(view);
        // A later ClickLoop must not send messages to a view that is going away.
        if (gTrackedView == view) gTrackedView = nullptr;
    }
    if (gTrackedRecord == record) gTrackedRecord = nullptr;
    TextEditDispose(record);
}

void TextOpIdle(TextEditRecord* record, ObjectHandle view) {
    if (!record->active) return;
    // A view that is not the active handler gets no idle step while its caret shows, so the caret
    // stays still. A hidden caret still gets its step, which gives it the chance to come back.
    if (record->caretVisible && view != nullptr && !IsActiveHandler(view)) return;
    ChangeBracket bracket(record, view, false);
    TextEditIdle(record);
}

void TextOpClick(TextEditRecord* record, ObjectHandle view, PortPoint point, uint16_t modifiers) {
    const bool shift = (modifiers & kModShift) != 0;
    if (!shift && record->insertLines != 0) {
        // Returns go in until the text reaches the click.
        for (int i = 0; i < record->insertLines && record->length < kMaxTextLength; ++i) {
            const uint8_t* text = TextBytes(record);
            // An empty text, or one that ends in a return, has one more line for the caret than
            // the line count gives, so one is added.
            const bool emptyLast = record->length == 0 || text[record->length - 1] == kCharReturn;
            const int32_t lines = TextEditGetLineCount(record) + (emptyLast ? 1 : 0);
            // Stops once the lines reach down to the click. With 12-pixel lines and a click 50
            // pixels down, a text of 3 lines gets two returns, since 4 lines make 48 and 5 make
            // 60.
            if (int32_t(point.v) - record->view.top < TextEditGetHeight(record, 0, lines)) break;
            // The caret goes to the end first so that the return is appended rather than replacing
            // a selection.
            TextOpSetSelection(record, view, record->length, record->length);
            TextOpKey(record, view, kKeyReturn, 0);
        }
    }
    // Must be set before the engine starts tracking, because ClickLoop reads it from there.
    gTrackedView = view;
    gTrackedRecord = record;
    // Opened after the loop above, whose calls use brackets of their own. Redraw is not held, so
    // the selection can be seen to change during the drag.
    ChangeBracket bracket(record, view, false);
    TextEditSetClickLoop(record, &ClickLoop);
    TextEditClick(point, shift, record);
}

namespace {

// A key that reaches the engine: one step of a typing undo group.
bool TypeKey(TextEditRecord* record, ObjectHandle view, uint8_t key) {
    // Comes before the key, so that a snapshot taken now still holds the old text.
    Remember(view, kSelUndoTyping);
    bool used = false;
    {
        ChangeBracket bracket(record, view);
        used = TextEditKey(key, record);
        bracket.Recalc(used ? kRecalcTextChanged : kRecalcKeyUnused);
    }
    if (KeepsUndo(view)) MarkUndoContinuable();
    // Stored after the key has moved the caret; a next key typed at this same offset can join the
    // step.
    gTypingPosition = record->selectionStart;
    return used;
}

}  // namespace

// A full text still accepts a character when something is selected, because the selection makes
// room for it.
bool TextOpKey(TextEditRecord* record, ObjectHandle view, uint8_t character, uint16_t) {
    if (!CanInsert(record, 1)) return false;
    return TypeKey(record, view, character);
}

// The result tells whether the engine used the key. Cursor keys are carried out here and still
// give false, as do Escape and zero, which do nothing.
bool TextOpSpecialKey(TextEditRecord* record, ObjectHandle view, uint8_t key, uint16_t modifiers) {
    switch (key) {
    case 0:
    case kKeyEscape: return false;
    case kKeyHome:
    case kKeyEnd: TextOpCursorKey(record, view, key, modifiers); return false;
    // The page keys are the command form of Up and Down, which VerticalMove turns into a move by
    // the lines that fit.
    case kKeyPageUp: TextOpCursorKey(record, view, kKeyUp, uint16_t(modifiers | kModCommand)); return false;
    case kKeyPageDown: TextOpCursorKey(record, view, kKeyDown, uint16_t(modifiers | kModCommand)); return false;
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown: TextOpCursorKey(record, view, key, modifiers); return false;
    default: break;
    }
    if (modifiers & (kModCommand | kModAlt | kModOther)) return false;
    if (key != kKeyBackspace && !CanInsert(record, 1)) return false;
    // Backspace needs no room and so skips CanInsert; the hilite rule has to be tested for it
    // here.
    if (record->hiliteStart != record->hiliteEnd) return false;
    return TypeKey(record, view, key);
}

// Works in stages: the key gives a new position for both ends of the selection, the shift state
// picks from these, and the view then scrolls and selects. An unknown key beeps and leaves the
// selection alone, but still returns true.
bool TextOpCursorKey(TextEditRecord* record, ObjectHandle view, uint8_t key, uint16_t modifiers) {
    Remember(view, kSelUndoTyping);   // a caret move ends a group of typing
    const uint16_t s = record->selectionStart;
    const uint16_t e = record->selectionEnd;
    const bool empty = s == e;
    const bool shift = (modifiers & kModShift) != 0;
    const bool command = (modifiers & kModCommand) != 0;
    uint16_t ns = s, ne = e;
    bool towardStart = false;
    int32_t scrollLine = -1;
    int16_t keptH = -1;
    switch (key) {
    // On a selection without shift or command, neither end moves here, and the selection collapses
    // to one side further down: 4 to 9 becomes 4 for Left and 9 for Right.
    case kKeyLeft:
        towardStart = true;
        if (command) {
            ns = ne = PreviousWord(record);
        } else if (shift || empty) {
            ns = uint16_t(s > 0 ? s - 1 : 0);
            ne = uint16_t(e > 0 ? e - 1 : 0);
        }
        break;
    case kKeyRight:
        if (command) {
            ns = ne = NextWord(record);
        } else if (shift || empty) {
            ns = uint16_t(std::min<uint32_t>(uint32_t(s) + 1, kMaxTextLength));
            ne = uint16_t(std::min<uint32_t>(uint32_t(e) + 1, kMaxTextLength));
        }
        break;
    case kKeyHome:
        towardStart = true;
        if (command) {
            ns = ne = 0;
            scrollLine = 0;
        } else {
            ns = TextEditLineStart(record, TextEditLineOfOffset(record, s));
            ne = TextEditLineStart(record, TextEditLineOfOffset(record, e));
        }
        break;
    case kKeyEnd:
        if (command) {
            ns = ne = kMaxTextLength;
            scrollLine = TextEditMaxTopLine(record);
        } else {
            // The end of a line is found from the start of the next one, less one to stay before
            // the character that closes it. In "ab", return, "cd" with the caret at 1, the next
            // line starts at 3 and the result is 2; on the last line the result is the text's end,
            // 5.
            const int32_t line = TextEditLineOfOffset(record, e);
            const uint16_t next = TextEditLineStart(record, line + 1);
            const uint8_t* text = TextBytes(record);
            const bool endsWithReturn = record->length > 0 && text[record->length - 1] == kCharReturn;
            ne = next;
            if (e < next && (next < record->length || endsWithReturn)) ne = uint16_t(next - 1);
        }
        break;
    case kKeyUp:
        towardStart = true;
        ns = VerticalMove(record, command, true, s, &keptH, &scrollLine);
        // For a selection both ends are moved, and the second call overwrites the kept column:
        // going up it is that of the end, going down that of the start.
        if (!empty) ne = VerticalMove(record, command, true, e, &keptH, &scrollLine);
        else ne = ns;
        break;
    case kKeyDown:
        ne = VerticalMove(record, command, false, e, &keptH, &scrollLine);
        if (!empty) ns = VerticalMove(record, command, false, s, &keptH, &scrollLine);
        else ns = ne;
        break;
    default: Beep(); return true;
    }
    // The anchor flags tell which end stays put while shift extends the selection. They live in
    // the record, so they carry over from one key to the next.
    uint8_t anchorStart = record->anchorAtStart, anchorEnd = record->anchorAtEnd;
    uint16_t start = 0, end = 0;
    if (!shift) {
        start = end = towardStart ? ns : ne;
        anchorStart = anchorEnd = 0;
    } else {
        // The first extending key chooses the anchor: moving towards the start fixes the end, and
        // the other way round.
        if (!anchorStart && !anchorEnd) {
            if (towardStart)
                anchorEnd = 1;
            else
                anchorStart = 1;
        }
        // With 4 to 9 anchored at the start, Shift+Left moves the other end to 8 and gives 4 to 8,
        // shrinking the selection rather than growing it at the front.
        uint16_t fixed = anchorStart ? s : e;
        uint16_t moving = anchorStart ? ne : ns;
        start = std::min(fixed, moving);
        end = std::max(fixed, moving);
        // The moving end passed the fixed one: the roles swap.
        if (anchorStart && moving < fixed) {
            anchorStart = 0;
            anchorEnd = 1;
        } else if (anchorEnd && moving > fixed) {
            anchorEnd = 0;
            anchorStart = 1;
        }
    }
    const bool held = scrollLine >= 0;
    if (held) {
        DeferRedraw(view, true);
        if (view != nullptr)
            Send<ScrollMethod>(view, kSelScroll, uint8_t(1), ScrollCode(kScrollToLine, int16_t(scrollLine)));
        else
            TextOpScroll(record, nullptr, true, ScrollCode(kScrollToLine, int16_t(scrollLine)));
    }
    // With a view, the work goes out as messages so that the view's own methods take part; a bare
    // record is changed directly.
    if (view != nullptr) {
        Send<SetSelectionMethod>(view, kSelSetSelection, start, end);
        Send<SelViewMethod>(view, kSelSelView, int16_t(towardStart ? -1 : 1));
    } else {
        TextOpSetSelection(record, nullptr, start, end);
        TextOpSelView(record, nullptr, int16_t(towardStart ? -1 : 1));
    }
    SelfRecalc(view, kRecalcCursor);
    if (held) DeferRedraw(view, false);
    // Set after the selection calls, so whatever those do to these fields does not last. Keys
    // other than Up and Down clear the kept column.
    record->desiredH = (key == kKeyUp || key == kKeyDown) ? keptH : int16_t(-1);
    record->anchorAtStart = anchorStart;
    record->anchorAtEnd = anchorEnd;
    return true;
}

void TextOpInsertKeys(TextEditRecord* record, ObjectHandle view, const uint8_t* characters, uint16_t count) {
    // The room is checked once for the whole run of characters, so it goes in complete or not at
    // all.
    if (!CanInsert(record, count)) return;
    DeferRedraw(view, true);
    Remember(view, kSelUndoTyping);
    // The selection is removed by a backspace, through the view when there is one, before the
    // characters go in at the caret.
    if (record->selectionStart != record->selectionEnd) {
        if (view != nullptr)
            Send<KeyMethod>(view, kSelSpecialKey, uint8_t(kKeyBackspace), uint16_t(0), uint8_t(kKeyBackspace));
        else
            TextOpSpecialKey(record, nullptr, kKeyBackspace, 0);
    }
    TextOpInsert(record, view, characters, count, 2);
    // Marked as typing, so a key pressed right after this can continue the same undo step.
    if (KeepsUndo(view)) MarkUndoContinuable();
    gTypingPosition = record->selectionStart;
    DeferRedraw(view, false);
}

// The mode matters just when there is a selection: 0 deletes it, 1 puts the caret behind it, and
// other values leave it as it is for the engine.
void TextOpInsert(TextEditRecord* record, ObjectHandle view, const uint8_t* text, uint16_t count, int mode) {
    // The limit is tested with the selected text counted in, and text that does not fit is dropped
    // without a beep.
    if (uint32_t(record->length) + count > kMaxTextLength) return;
    ChangeBracket bracket(record, view);
    if (record->selectionStart != record->selectionEnd) {
        if (mode == 0) TextEditDelete(record);
        if (mode == 1) TextEditSetSelection(record->selectionEnd, record->selectionEnd, record, false);
    }
    TextEditInsert(text, count, record);
    bracket.Recalc(kRecalcTextChanged);
}

void TextOpReplace(TextEditRecord* record, ObjectHandle view, const uint8_t* text, uint16_t count, uint16_t start,
                   uint16_t end) {
    // Offsets are brought into range rather than refused: with length 10, a range of 4 to 50
    // becomes 4 to 10. An end before the start becomes the start, which turns the call into an
    // insertion.
    start = std::min(start, record->length);
    end = std::clamp(end, start, record->length);
    // The part to be removed makes room, so a full text can still be replaced by one of equal
    // length.
    if (uint32_t(record->length) - (end - start) + count > kMaxTextLength) return;
    if (start == end && count == 0) return;
    ChangeBracket bracket(record, view);
    TextEditSetSelection(start, end, record, false);
    if (start != end) TextEditDelete(record);
    TextEditInsert(text, count, record);
    bracket.Recalc(kRecalcTextChanged);
}

void TextOpSetText(TextEditRecord* record, ObjectHandle view, const uint8_t* text, uint32_t count, uint16_t start,
                   uint16_t end) {
    // Putting nothing into an empty text returns at once, and the selection is not set either.
    if (count > kMaxTextLength || (count == 0 && record->length == 0)) return;
    ChangeBracket bracket(record, view);
    // On failure the bracket still closes the update, but no recalculation is asked for.
    if (!TextEditSetText(text, uint16_t(count), record)) return;
    TextEditSetSelection(start, end, record, false);
    bracket.Recalc(kRecalcWholeText);
}

void TextOpSetSelection(TextEditRecord* record, ObjectHandle view, uint16_t start, uint16_t end) {
    ChangeBracket bracket(record, view, false);
    TextEditSetSelection(start, end, record, false);
}

void TextOpSetHilite(TextEditRecord* record, ObjectHandle view, uint16_t start, uint16_t end) {
    ChangeBracket bracket(record, view, false);
    TextEditSetSelection(start, end, record, true);
}

void TextOpActivate(TextEditRecord* record, ObjectHandle view, bool on) {
    ChangeBracket bracket(record, view, false);
    if (on)
        TextEditActivate(record);
    else
        TextEditDeactivate(record);
}

void TextOpCut(TextEditRecord* record, ObjectHandle view) {
    // The undo has to begin before the engine cuts, because its snapshot and the saved clipboard
    // must show the state before.
    Remember(view, kSelUndoCut);
    ChangeBracket bracket(record, view);
    if (!TextEditCut(record)) return;
    // The text cut from a plain record is passed on from the engine's scrap to the clipboard here;
    // a styled record skips this step.
    if (!IsStyledRecord(record)) {
        ClipboardBeginPut();
        TextEditToScrap();
    }
    bracket.Recalc(kRecalcTextChanged);
}

// The text does not change, so there is no bracket and no recalculation, but the copy still
// registers as an undo step.
void TextOpCopy(TextEditRecord* record, ObjectHandle view) {
    Remember(view, kSelUndoCopy);
    if (!TextEditCopy(record)) return;
    if (!IsStyledRecord(record)) {
        ClipboardBeginPut();
        TextEditToScrap();
    }
}

void TextOpPaste(TextEditRecord* record, ObjectHandle view) {
    // The room is checked against the text that will come in: the clipboard's.
    uint32_t incoming = 0;
    if (IsStyledRecord(record)) {
        // This handle is a new one made just to learn the size, so it is freed right away.
        Handle text = ClipboardGetNewHandle(kClipText);
        incoming = text != nullptr ? GetHandleSize(text) : 0;
        FreeHandle(text);
    } else {
        // Loads the clipboard into the engine's scrap, which gives the length to check and is what
        // TextEditPaste then inserts.
        if (!TextEditFromScrap()) return;
        incoming = TextEditScrapLength();
    }
    // Tested before the undo is recorded, so a refused paste leaves the previous undo step in
    // place.
    if (!CanInsert(record, incoming)) return;
    Remember(view, kSelUndoPasteClear);
    ChangeBracket bracket(record, view);
    const bool done = IsStyledRecord(record) ? TextEditStylePaste(record) : TextEditPaste(record);
    if (done) bracket.Recalc(kRecalcTextChanged);
}

void TextOpClear(TextEditRecord* record, ObjectHandle view) {
    Remember(view, kSelUndoPasteClear);
    ChangeBracket bracket(record, view);
    TextEditDelete(record);
    bracket.Recalc(kRecalcTextChanged);
}

Handle TextOpGetText(TextEditRecord* record) { return TextEditGetText(record); }

namespace {

bool CopyRangeInto(TextEditRecord* record, uint16_t start, uint16_t end, Handle block) {
    if (block == nullptr) return false;
    // The end is limited first and the start to that end, so a reversed range gives an empty block
    // and not a negative size. With length 10, a range of 8 to 20 copies 2 bytes.
    end = std::min(end, record->length);
    start = std::min(start, end);
    if (!ResizeHandle(block, uint32_t(end - start))) return false;
    if (end > start) std::memcpy(HandleData(block), TextBytes(record) + start, size_t(end - start));
    return true;
}

}  // namespace

bool TextOpGetSelectionText(TextEditRecord* record, ObjectHandle, Handle block) {
    return CopyRangeInto(record, record->selectionStart, record->selectionEnd, block);
}

void TextOpGetSelectedLineRange(TextEditRecord* record, ObjectHandle, uint16_t* start, uint16_t* end) {
    // A selection over several lines counts by its first line. The range runs up to the start of
    // the next line, so a closing return belongs to it.
    const int32_t line = TextEditLineOfOffset(record, record->selectionStart);
    *start = TextEditLineStart(record, line);
    *end = TextEditLineStart(record, line + 1);
}

bool TextOpGetSelectedLineText(TextEditRecord* record, ObjectHandle view, Handle block) {
    uint16_t start = 0, end = 0;
    TextOpGetSelectedLineRange(record, view, &start, &end);
    return CopyRangeInto(record, start, end, block);
}

bool TextOpIsCaretOnLastLine(TextEditRecord* record) {
    return TextEditLineOfOffset(record, record->selectionStart) >=
           TextEditGetTopLine(record) + TextEditVisibleLineCount(record) - 1;
}

void TextOpSetPort(TextEditRecord* record) { record->port = CurrentPort(); }

// Updates do not nest: beginning one empties the rectangle and ending one stops collecting,
// whoever began it. Code that calls other operations during an update must end it first, as
// ClickLoop does.
void TextOpBeginUpdate(TextEditRecord* record, ObjectHandle) {
    // Without a current port the record keeps the one it had.
    if (CurrentPort() != nullptr) record->port = CurrentPort();
    record->updateRect = PortRect{0, 0, 0, 0};
    record->flags |= kTextFlagCollect;
}

void TextOpEndUpdate(TextEditRecord* record, ObjectHandle view) {
    record->flags &= uint8_t(~kTextFlagCollect);
    if (view == nullptr) {
        // Without a view there is no one to redraw: the caller draws.
        record->updateRect = PortRect{0, 0, 0, 0};
        return;
    }
    PortRect area{};
    // Just the part of the change that lies inside the view is reported; with no overlap nothing
    // is sent.
    if (SectPortRect(ViewRectangle(view), record->updateRect, &area))
        Send<InvalidateRectMethod>(view, kSelInvalidateViewRect, &area, view);
    record->updateRect = PortRect{0, 0, 0, 0};
}

intptr_t TextOpUndoTyping(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data) {
    if (state == kUndoContinue) {
        // After typing up to offset 3, a key at 3 with nothing selected stays in the step.
        if (record->selectionStart == record->selectionEnd && record->selectionStart == gTypingPosition) return 1;
        // The caret has moved since the last key, so the old step is dropped and a new one begins
        // from the text as it is now.
        DiscardCurrentUndo();
        return RememberUndo(view, kSelUndoTyping);
    }
    return UndoWithSnapshot(record, view, state, data);
}

intptr_t TextOpUndoPasteClear(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data) {
    return UndoWithSnapshot(record, view, state, data);
}

intptr_t TextOpUndoCopy(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data) {
    return UndoWithSnapshot(record, view, state, data);
}

intptr_t TextOpUndoCut(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data) {
    if (state == kUndoBegin) {
        const intptr_t begun = BeginSnapshot(record, data);
        // A cut also replaces the clipboard, so its former content is saved along with the text; a
        // result of 0 is taken as saved.
        if (UndoSnapshot* snapshot = SnapshotIn(data)) snapshot->clipboardSaved = SaveClipboardForUndo() == 0;
        return begun;
    }
    if (state == kUndoUndo || state == kUndoRedo) {
        SwapSnapshot(record, view, data);
        RestoreClipboardForUndo();
        return 1;
    }
    return UndoWithSnapshot(record, view, state, data);
}

// Answers whether a command can be offered, and changes nothing. The tests run from the view being
// active, through selection and model, to the view understanding the selector; a selector of 0
// skips that last one.
bool CanDoTextCommand(TextEditRecord* record, ObjectHandle view, Selector selector, bool needsSelection,
                      bool needsModify) {
    if (view == nullptr || Send<intptr_t()>(view, kSelGetActive) == 0) return false;
    if (needsSelection && record->selectionStart == record->selectionEnd) return false;
    if (needsModify) {
        // The model handle is released here once it has been asked. A view without a model does
        // not count as refused.
        ObjectHandle model = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetModel));
        const bool refused = model != nullptr && !CanModifyData(model, false);
        Release(model);
        if (refused) return false;
    }
    return selector == 0 || _GTN_UNDERSTANDS(view, selector);
}

bool TextCmdUndo(TextEditRecord* record, ObjectHandle view, uint16_t mode) {
    // Undo is offered just by the view that the pending undo belongs to, so another active text
    // view does not claim it.
    if (mode == kCommandQuery)
        return CanDoTextCommand(record, view, 0, false, false) && !IsPaintTextView(view) && IsUndoTarget(view);
    if (mode != kCommandPerform) return false;
    UndoRedo();
    return true;
}

namespace {

// Shared by the clipboard commands: a query tests the conditions, and performing sends the
// selector to the view so that its own method does the work. The conditions are not tested again
// when performing, so the caller is expected to have asked.
bool RunViewCommand(TextEditRecord* record, ObjectHandle view, uint16_t mode, Selector selector, bool selection,
                    bool modify) {
    if (mode == kCommandQuery) return CanDoTextCommand(record, view, selector, selection, modify);
    if (mode != kCommandPerform || view == nullptr) return false;
    Send<TextViewOperation>(view, selector);
    return true;
}

}  // namespace

bool TextCmdCut(TextEditRecord* record, ObjectHandle view, uint16_t mode) {
    return RunViewCommand(record, view, mode, kSelCut, true, true);
}
bool TextCmdCopy(TextEditRecord* record, ObjectHandle view, uint16_t mode) {
    return RunViewCommand(record, view, mode, kSelCopy, true, false);
}
bool TextCmdClear(TextEditRecord* record, ObjectHandle view, uint16_t mode) {
    return RunViewCommand(record, view, mode, kSelClear, true, true);
}
bool TextCmdPaste(TextEditRecord* record, ObjectHandle view, uint16_t mode) {
    if (mode == kCommandQuery)
        return CanDoTextCommand(record, view, kSelPaste, false, true) && ClipboardHasFormat(kClipText);
    return RunViewCommand(record, view, mode, kSelPaste, false, true);
}
bool TextCmdSelectAll(TextEditRecord* record, ObjectHandle view, uint16_t mode) {
    if (mode == kCommandQuery) return CanDoTextCommand(record, view, kSelSetSelection, false, false);
    if (mode != kCommandPerform || view == nullptr) return false;
    // No text may be longer than kMaxTextLength, so this range covers the whole text without
    // asking for its length.
    Send<SetSelectionMethod>(view, kSelSetSelection, uint16_t(0), kMaxTextLength);
    return true;
}

// ---- Style operations with a view

void SetSelectionTextStyle(TextEditRecord* record, ObjectHandle view, uint16_t mode, const TextStyleSpec& spec) {
    bool changed = false;
    {
        ChangeBracket bracket(record, view);
        if (IsStyledRecord(record)) {
            // Alignment belongs to the whole record and is handled on its own below, and the
            // ascent is not applied at all, so neither goes to the runs.
            uint16_t runMode = uint16_t(mode & ~kStyleAscent & ~kStyleAlignment);
            // A line height of 1 or more is applied, and -1 is let through as a special value; 0
            // or -2 drop the height from the request and the other attributes still apply.
            if (spec.lineHeight < 1 && spec.lineHeight != -1) runMode &= uint16_t(~kStyleLineHeight);
            RunStyle style{};
            style.font = spec.font;
            style.face = spec.style;
            style.size = spec.size;
            style.height = spec.lineHeight;
            style.color = RgbFromColorValue(spec.textColor);
            // When no run attribute is left, the engine is not called and the runs stay as they
            // are.
            if (runMode & (kStyleFont | kStyleFace | kStyleSize | kStyleColor | kStyleLineHeight)) {
                TextEditSetStyleEx(record, runMode, style, true, false);
                changed = true;
            }
            // An alignment equal to the present one causes no update and does not count as a
            // change.
            if ((mode & kStyleAlignment) && record->justification != spec.alignment) {
                TextEditSetJustification(record, spec.alignment);
                TextEditUpdate(record->view, record);
                changed = true;
            }
        } else {
            // A plain record has one style for its whole text, so the complete specification goes
            // in, with the mode as its flags.
            TextStyleSpec given = spec;
            given.flags = mode;
            changed = TextEditSetPlainStyle(record, given);
            if (changed) {
                TextEditRecalcAll(record);
                TextEditUpdate(record->view, record);
            }
        }
        // Without a real change no recalculation is sent.
        if (changed) bracket.Recalc(kRecalcStyle);
    }
}

void SetRangeTextStyle(TextEditRecord* record, ObjectHandle view, int32_t start, int32_t end, uint16_t mode,
                       const TextStyleSpec& spec) {
    // Both ends at -1 is a request of its own and not a range. A plain record treats it like the
    // selection, while a styled one passes a different last argument to the engine.
    if (start == -1 && end == -1) {
        if (!IsStyledRecord(record)) {
            SetSelectionTextStyle(record, view, mode, spec);
            return;
        }
        ChangeBracket bracket(record, view);
        RunStyle style{};
        style.font = spec.font;
        style.face = spec.style;
        style.size = spec.size;
        style.height = spec.lineHeight;
        style.color = RgbFromColorValue(spec.textColor);
        TextEditSetStyleEx(record, uint16_t(mode & ~kStyleAscent & ~kStyleAlignment), style, true, true);
        bracket.Recalc(kRecalcStyle);
        return;
    }
    // The range is written into the selection fields for the length of one call, without the
    // selection routine, so the view is not told. Ends may come reversed or out of range: 9 and 4
    // become 4 to 9.
    const uint16_t s = record->selectionStart, e = record->selectionEnd;
    record->selectionStart = uint16_t(std::clamp<int32_t>(std::min(start, end), 0, record->length));
    record->selectionEnd = uint16_t(std::clamp<int32_t>(std::max(start, end), 0, record->length));
    SetSelectionTextStyle(record, view, mode, spec);
    // The old selection is limited to the present length as it goes back.
    record->selectionStart = std::min(s, record->length);
    record->selectionEnd = std::min(e, record->length);
}

void GetSelectionTextStyle(TextEditRecord* record, ObjectHandle, uint16_t* mask, TextStyleSpec* spec) {
    uint16_t mode = 0x4f;
    RunStyle style{};
    // The mode goes in as the attributes asked for and comes back with those that are the same
    // over the whole selection.
    TextEditContinuousStyle(record, &mode, &style);
    mode |= kStyleAlignment;
    // Plain records have no colour, so the bit is taken out of the mask and the colour is given as
    // 0.
    if (!IsStyledRecord(record)) mode &= uint16_t(~kStyleColor);
    *spec = TextStyleSpec{};
    spec->font = style.font;
    spec->style = style.face;
    spec->size = style.size;
    spec->alignment = record->justification;
    spec->textColor = IsStyledRecord(record) ? ColorValueFromRgb(style.color) : 0;
    spec->lineHeight = style.height;
    spec->ascent = style.ascent;
    spec->flags = mode;
    *mask = mode;
}

void GetRangeTextStyle(TextEditRecord* record, ObjectHandle view, int32_t start, int32_t end, uint16_t* mask,
                       TextStyleSpec* spec) {
    if (start == -1 && end == -1) {
        RunStyle style{};
        uint16_t mode = 0x26f;
        // A styled record answers from the first entry of its style table. A plain one, or one
        // with an empty table, gives the style at offset 0 and drops colour from the mask.
        if (IsStyledRecord(record) && record->styles != nullptr && !record->styles->table.empty()) {
            style = record->styles->table[0].style;
        } else {
            TextEditGetRunStyle(record, 0, &style);
            mode &= uint16_t(~kStyleColor);
        }
        *spec = TextStyleSpec{style.font, style.face, style.size, record->justification,
                              IsStyledRecord(record) ? ColorValueFromRgb(style.color) : 0, style.height, style.ascent,
                              mode};
        *mask = mode;
        return;
    }
    // Borrows the selection fields as SetRangeTextStyle does. Reading leaves the length alone, so
    // the old values go back unchanged.
    const uint16_t s = record->selectionStart, e = record->selectionEnd;
    record->selectionStart = uint16_t(std::clamp<int32_t>(std::min(start, end), 0, record->length));
    record->selectionEnd = uint16_t(std::clamp<int32_t>(std::max(start, end), 0, record->length));
    GetSelectionTextStyle(record, view, mask, spec);
    record->selectionStart = s;
    record->selectionEnd = e;
}
