// What a record shows: its port, drawing, the highlight and the caret,
// points and offsets, click tracking, scrolling and the text box.
#include "text/text_display.h"

#include <algorithm>

#include "graphics/bit_copies.h"
#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "platform/gfx/gdi.h"
#include "platform/util/ticks.h"
#include "platform/win/win.h"
#include "script/scanner.h"
#include "text/style_runs.h"
#include "text/text_changes.h"

namespace {

// The high bit of GetAsyncKeyState tells whether the button is down at this moment.
bool WindowMouseStillDown() { return (win::GetAsyncKeyState(win::VK_LBUTTON) & 0x8000) != 0; }
// Never null, since SetTextEditMouseStillDown puts the default back for a null query;
// TextEditClick calls it unchecked.
MouseStillDownQuery gMouseStillDown = &WindowMouseStillDown;

// Scratch record kept between TextEditTextBox calls, until TextEditFreeTextBoxRecord disposes of
// it.
TextEditRecord* gTextBoxRecord = nullptr;

// Line positions are summed in 32 bits, as long text can lie far outside the view; they are
// limited here before being narrowed to a port coordinate.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kMaxVertical, kMaxVertical)); }

// A collecting record does not draw: the areas it would have changed are gathered in updateRect
// instead.
bool IsCollecting(const TextEditRecord* record) { return (record->flags & kTextFlagCollect) != 0; }

// The rectangle of lines first <= i < last, across the view.
PortRect LinesRect(TextEditRecord* record, int32_t first, int32_t last) {
    // Line tops are relative to the destination, which moves when scrolling. The rectangle spans
    // the view's full width, and TextEditHiliteRange trims its sides.
    const int32_t top = int32_t(record->destination.top) + TextEditLineTop(record, first);
    return PortRect{Clamp16(top), record->view.left, Clamp16(top + TextEditGetHeight(record, first, last)),
                    record->view.right};
}

// Paints or inverts one highlight rectangle, clipped to the view.
void HiliteRect(PortRect rect, TextEditRecord* record) {
    PortRect clipped{};
    if (!SectPortRect(rect, record->view, &clipped)) return;
    if (IsCollecting(record)) {
        TextEditAddUpdateRect(clipped, record);
        return;
    }
    uint16_t mode = kStyleColor;
    RunStyle style{};
    const bool oneColor = TextEditContinuousStyle(record, &mode, &style);
    // Plain inversion is used when the record asks for it, when the background is not white, or
    // when there is no single text color to highlight with.
    if ((record->flags & kTextFlagInvertOnly) || GetPortBackColor() != kRgbWhite || !oneColor) {
        DrawRectInvert(clipped);
        return;
    }
    // The highlight is drawn with the text's color as foreground, so the port's own color is kept
    // and put back.
    RgbColor saved{};
    GetPortForeRgb(&saved);
    SetPortForeRgb(style.color);
    DrawRectHilite(clipped);
    SetPortForeRgb(saved);
}

bool IsWordCharacter(uint8_t c) { return IsWordChar(c) || c == kWordExtraChar; }

// Looks up the run that holds the offset and returns its face bits; the run's bounds are not
// needed here.
int16_t FaceAt(TextEditRecord* record, uint16_t offset) {
    uint16_t s = 0, e = 0;
    RunStyle style{};
    TextEditGetRunStyle(record, TextEditFindRun(record, offset, &s, &e), &style);
    return style.face;
}

}  // namespace

// Returns the earlier query so that the caller can put it back; null selects the real mouse
// button.
MouseStillDownQuery SetTextEditMouseStillDown(MouseStillDownQuery query) {
    MouseStillDownQuery previous = gMouseStillDown;
    gMouseStillDown = query != nullptr ? query : &WindowMouseStillDown;
    return previous;
}

// Makes the record's length and selection agree with its text block, then selects its port and
// saves what TextEditLeavePort restores. Each call needs its matching leave, or the clip stays
// pushed. Offsets must be clamped after this call, not before, because the length may change.
void TextEditEnterPort(TextEditPortState* state, bool draw, TextEditRecord* record) {
    // Collecting records save and restore no drawing state, because nothing is drawn for them.
    if (IsCollecting(record)) draw = false;
    if (record->text != nullptr)
        record->length = uint16_t(std::min<uint32_t>(GetHandleSize(record->text), kMaxTextLength));
    // End is limited first and start then follows it: a selection 12..15 in 10 characters becomes
    // 10..10.
    if (record->selectionEnd > record->length) record->selectionEnd = record->length;
    if (record->selectionStart > record->selectionEnd) record->selectionStart = record->selectionEnd;
    state->previousPort = CurrentPort();
    if (record->port != nullptr) SelectPort(record->port);
    // Read after the port switch, so it is the style of the record's port, not of the previous
    // one.
    GetPortTextStyle(&state->textStyle);
    state->drawing = draw;
    if (draw) {
        state->textMode = GetPortTextMode();
        SetPortTextMode(record->textMode);
        GetPortForeRgb(&state->foreColor);
        PushClipRect(record->view);
    }
    state->entered = true;
}

// Restores into the record's port before going back to the previous one. Clearing entered makes a
// second call do nothing.
void TextEditLeavePort(TextEditPortState* state) {
    if (!state->entered) return;
    if (state->drawing) {
        SetPortForeRgb(state->foreColor);
        SetPortTextMode(state->textMode);
        PopClip();
    }
    SetPortTextStyle(state->textStyle);
    if (state->previousPort != CurrentPort()) SelectPort(state->previousPort);
    state->entered = false;
}

void TextEditAddUpdateRect(const PortRect& rectangle, TextEditRecord* record) {
    if (EmptyPortRect(rectangle)) return;
    // An empty updateRect means nothing is pending, so the first area is copied; uniting it with
    // the empty rectangle could stretch it.
    if (EmptyPortRect(record->updateRect))
        record->updateRect = rectangle;
    else
        UnionPortRect(record->updateRect, rectangle, &record->updateRect);
}

// Erases the part of the area inside the view, draws the lines that touch it, then puts the
// highlight and caret back on top. A collecting record only notes the area.
void TextEditUpdate(const PortRect& rectangle, TextEditRecord* record) {
    PortRect area{};
    if (!SectPortRect(rectangle, record->view, &area)) return;
    if (IsCollecting(record)) {
        TextEditAddUpdateRect(area, record);
        return;
    }
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    if (!(record->flags & kTextFlagNoErase)) DrawRectErase(area);
    if (record->lineCount < 0) TextEditRecalcAll(record);
    // Unless fixedTop is set, the top line is derived from how far the destination is scrolled
    // above the view.
    if (record->fixedTop == 0)
        record->topLine = int16_t(TextEditLineAtVertical(record, int32_t(record->view.top) - record->destination.top));
    // Lines are measured from the destination's top: with it at -40, an area starting at 10 begins
    // at 50 in the text.
    const int32_t relTop = int32_t(area.top) - record->destination.top;
    const int32_t relBottom = int32_t(area.bottom) - record->destination.top;
    int32_t line = std::max<int32_t>(TextEditLineAtVertical(record, relTop), 0);
    int32_t y = TextEditLineTop(record, line);
    // This pen stays in force while the lines are drawn and is reset before the highlight, which
    // needs the normal one.
    SetPortPenPattern(StandardPattern(GrayPattern));
    SetPortPenMode(kModeBic);
    while (line <= record->lineCount) {
        const int16_t height = TextEditGetLineHeight(record, line);
        // Printing leaves out a line that does not fit whole, while the screen shows it in part.
        // With relBottom 100, a 12-high line at 90 ends at 102, so it is drawn on screen but not
        // printed.
        if (record->printing) {
            if (y + height > relBottom + 1) break;
        } else if (y >= relBottom) {
            break;
        }
        // The loop runs one step past the last line, where there is nothing to draw.
        if (line < record->lineCount) {
            MovePenTo(record->destination.left,
                      Clamp16(int32_t(record->destination.top) + y + TextEditGetLineAscent(record, line)));
            TextEditLineBreak(kBreakDraw, 0, line, record);
        }
        // Without a height y could not advance, so the drawing ends.
        if (height <= 0) break;
        y += height;
        ++line;
    }
    SetPortPenPattern(StandardPattern(BlackPattern));
    SetPortPenMode(kModePatCopy);
    // Highlight and caret work on the pixels already there, so they follow the text. The secondary
    // range is shown in place of the selection when it is not empty.
    if (record->active) {
        if (record->hiliteStart != record->hiliteEnd)
            TextEditHiliteRange(record->hiliteStart, record->hiliteEnd, record, true);
        else
            TextEditHiliteRange(record->selectionStart, record->selectionEnd, record, false);
        TextEditInvertCaret(record);
    }
    TextEditLeavePort(&state);
}

void TextEditHiliteRange(uint16_t a, uint16_t b, TextEditRecord* record, bool secondary) {
    if (a >= b) return;
    if (secondary) SetPortPenPattern(StandardPattern(DarkGrayPattern));
    const int32_t la = TextEditLineOfOffset(record, a);
    const int32_t lb = TextEditLineOfOffset(record, b);
    const uint16_t nextStart = TextEditLineStart(record, la + 1);
    // One rectangle is enough when the range stays in one line or ends just where the next line
    // starts.
    if (la == lb || b == nextStart) {
        PortRect rect = LinesRect(record, la, la + 1);
        // At a line's start the rectangle keeps the view's left edge, so the margin is highlighted
        // too.
        if (a != TextEditLineStart(record, la))
            rect.left = Clamp16(int32_t(record->destination.left) + 1 + TextEditOffsetToX(record, a, la));
        // A range that ends at the next line's start keeps the view's right edge, which shows that
        // the line's end is included.
        if (la == lb) rect.right = Clamp16(int32_t(record->destination.left) + 1 + TextEditOffsetToX(record, b, la));
        HiliteRect(rect, record);
    } else {
        TextEditHiliteRange(a, nextStart, record, secondary);
        const uint16_t lastStart = TextEditLineStart(record, lb);
        TextEditHiliteRange(lastStart, b, record, secondary);
        if (lb > la + 1) HiliteRect(LinesRect(record, la + 1, lb), record);
    }
    if (secondary) SetPortPenPattern(StandardPattern(BlackPattern));
}

// Stores the new range, clears the other kind, and redraws only the difference. It relies on a
// second highlight of the same area removing the first, so the screen must match the stored ranges
// on entry, and the caller must have entered the port.
void TextEditSetHilite(uint16_t a, uint16_t b, TextEditRecord* record, bool secondary) {
    uint16_t oldA = 0, oldB = 0, otherA = 0, otherB = 0;
    if (secondary) {
        oldA = record->hiliteStart;
        oldB = record->hiliteEnd;
        otherA = record->selectionStart;
        otherB = record->selectionEnd;
        record->hiliteStart = a;
        record->hiliteEnd = b;
        record->selectionStart = 0;
        record->selectionEnd = 0;
    } else {
        oldA = record->selectionStart;
        oldB = record->selectionEnd;
        otherA = record->hiliteStart;
        otherB = record->hiliteEnd;
        record->selectionStart = a;
        record->selectionEnd = b;
        record->hiliteStart = 0;
        record->hiliteEnd = 0;
        record->desiredH = -1;
        record->anchorAtStart = 0;
        record->anchorAtEnd = 0;
    }
    if (!record->active) return;
    // Highlights the other range once more to remove it, in the manner it was drawn with.
    TextEditHiliteRange(otherA, otherB, record, !secondary);
    // An empty range has no edges to compare, so it is folded onto the other's start. From nothing
    // to 5..9 the first difference is empty and the second is 5..9.
    if (oldA == oldB) oldA = oldB = a;
    if (a == b) a = b = oldA;
    // Each edge's movement is toggled separately. From 5..10 to 5..14 only 10..14 changes. From
    // 2..4 to 8..10 the areas 2..8 and 4..10 are toggled, and their overlap 4..8 cancels out.
    TextEditHiliteRange(std::min(oldA, a), std::max(oldA, a), record, secondary);
    TextEditHiliteRange(std::min(oldB, b), std::max(oldB, b), record, secondary);
}

void TextEditSetSelection(uint16_t a, uint16_t b, TextEditRecord* record, bool secondary) {
    a = std::min(a, record->length);
    b = std::min(b, record->length);
    if (a > b) std::swap(a, b);
    // An unchanged range returns before the caret or the insertion style is touched.
    if (secondary ? (a == record->hiliteStart && b == record->hiliteEnd)
                  : (a == record->selectionStart && b == record->selectionEnd))
        return;
    if (record->active) {
        TextEditPortState state;
        TextEditEnterPort(&state, true, record);
        // The caret is erased at its old place before the selection moves, since its place is
        // computed from the selection.
        if (record->caretVisible) {
            TextEditInvertCaret(record);
            record->caretVisible = 0;
        }
        TextEditSetHilite(a, b, record, secondary);
        // Set even for a non-empty range; TextEditInvertCaret itself draws only when both ranges
        // are empty.
        record->caretVisible = 1;
        TextEditInvertCaret(record);
        TextEditLeavePort(&state);
    } else if (secondary) {
        record->hiliteStart = a;
        record->hiliteEnd = b;
    } else {
        record->selectionStart = a;
        record->selectionEnd = b;
        record->hiliteStart = 0;
        record->hiliteEnd = 0;
    }
    if (IsStyledRecord(record) && record->length > 0) TextEditSetInsertionStyle(record, record->selectionEnd, true);
}

// Returns the line used and fills in a rectangle one pixel wide. The port must already be entered.
int32_t TextEditCaretRect(PortRect* out, uint16_t offset, TextEditRecord* record, bool atLineStart) {
    offset = std::min(offset, record->length);
    int32_t line = TextEditLineOfOffset(record, offset);
    const uint8_t* text = TextBytes(record);
    if (offset == TextEditLineStart(record, line) && line != 0 && !atLineStart && offset > 0 &&
        text[offset - 1] != kCharReturn)
        --line;
    const int32_t top = int32_t(record->destination.top) + TextEditLineTop(record, line);
    const int32_t left = int32_t(record->destination.left) + TextEditOffsetToX(record, offset, line);
    *out = PortRect{Clamp16(top), Clamp16(left), Clamp16(top + TextEditGetLineHeight(record, line)),
                    Clamp16(left + 1)};
    return line;
}

// Toggles the caret's pixels, so one call draws and the next erases. It works only while
// caretVisible is set: callers set the flag before drawing and clear it after erasing.
void TextEditInvertCaret(TextEditRecord* record) {
    if (!record->active || record->selectionStart != record->selectionEnd ||
        record->hiliteStart != record->hiliteEnd || !record->caretVisible)
        return;
    PortRect rect{};
    TextEditCaretRect(&rect, record->selectionStart, record, record->caretAtLineStart != 0);
    if (IsCollecting(record)) {
        TextEditAddUpdateRect(rect, record);
        return;
    }
    PortRect clipped{};
    if (SectPortRect(rect, record->view, &clipped)) DrawRectInvert(clipped);
}

void TextEditIdle(TextEditRecord* record) {
    if (!record->active || record->printing || record->selectionStart != record->selectionEnd) return;
    const uint32_t now = GetTicks();
    if (now < record->caretTime) return;
    record->caretTime = now + TextEditCaretBlinkTicks();
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    // Only one of the two inversions runs: a visible caret is erased before the flag flips, a
    // hidden one is drawn after it.
    if (record->caretVisible) TextEditInvertCaret(record);
    record->caretVisible = !record->caretVisible;
    if (record->caretVisible) TextEditInvertCaret(record);
    TextEditLeavePort(&state);
}

void TextEditActivate(TextEditRecord* record) {
    if (record->active) return;
    record->active = 1;
    // The caret starts hidden, and the next due TextEditIdle shows it.
    record->caretVisible = 0;
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    if (record->hiliteStart != record->hiliteEnd)
        TextEditHiliteRange(record->hiliteStart, record->hiliteEnd, record, true);
    else
        TextEditHiliteRange(record->selectionStart, record->selectionEnd, record, false);
    TextEditLeavePort(&state);
}

void TextEditDeactivate(TextEditRecord* record) {
    if (!record->active) return;
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    if (record->caretVisible) {
        TextEditInvertCaret(record);
        record->caretVisible = 0;
    }
    // Highlighting the shown range a second time takes it off the screen; the stored range stays,
    // for TextEditActivate to draw again.
    if (record->hiliteStart != record->hiliteEnd)
        TextEditHiliteRange(record->hiliteStart, record->hiliteEnd, record, true);
    else
        TextEditHiliteRange(record->selectionStart, record->selectionEnd, record, false);
    // Cleared only after the caret is erased, because TextEditInvertCaret ignores an inactive
    // record.
    record->active = 0;
    TextEditLeavePort(&state);
}

// Answers -1 for a point above the view unless forced, and the text's length below the last line.
// Callers enter the port first and read hitSide afterwards.
int32_t TextEditOffsetAtPoint(PortPoint point, bool force, TextEditRecord* record) {
    record->hitSide = 0;
    if (!force && point.v < record->view.top) return -1;
    const int32_t line = std::max<int32_t>(
        TextEditLineAtVertical(record, int32_t(point.v) - record->destination.top), 0);
    if (line < record->lineCount)
        return TextEditLineBreak(kBreakXToOffset, int32_t(point.h) - record->destination.left - 1, line, record);
    return record->length;
}

int32_t TextEditPointToOffsetSide(PortPoint point, bool force, TextEditRecord* record, int8_t* side) {
    // hitSide is put back at the end, so that asking about a point does not disturb the side a
    // click has left.
    const int8_t saved = record->hitSide;
    TextEditPortState state;
    TextEditEnterPort(&state, false, record);
    int32_t offset = TextEditOffsetAtPoint(point, force, record);
    TextEditLeavePort(&state);
    // A positive side means the boundary after the character: offset 4 becomes 5. The answer -1 is
    // left alone.
    if (offset >= 0 && record->hitSide > 0) ++offset;
    if (side != nullptr) *side = record->hitSide;
    record->hitSide = saved;
    return offset;
}

int32_t TextEditPointToOffset(PortPoint point, bool force, TextEditRecord* record) {
    return TextEditPointToOffsetSide(point, force, record, nullptr);
}

void TextEditOffsetToCaretRect(PortRect* out, uint16_t offset, TextEditRecord* record) {
    TextEditPortState state;
    // Nothing is drawn, but the lines are measured with the record's port selected.
    TextEditEnterPort(&state, false, record);
    TextEditCaretRect(out, offset, record, true);
    TextEditLeavePort(&state);
}

PortPoint TextEditOffsetToPoint(uint16_t offset, TextEditRecord* record) {
    PortRect rect{};
    TextEditOffsetToCaretRect(&rect, offset, record);
    // Vertical comes first: the point lies at the bottom of the caret's line, one pixel right of
    // its left edge.
    return PortPoint{rect.bottom, rect.right};
}

void TextEditExtendSelection(uint16_t* start, uint16_t* end, int mode, TextEditRecord* record) {
    const uint8_t* text = TextBytes(record);
    if (mode == kSelectWords) {
        if (record->wordBreakHook != nullptr) {
            record->wordBreakHook(text, record->length, start, end);
            return;
        }
        while (*start > 0 && IsWordCharacter(text[*start - 1])) --*start;
        while (*end < record->length && IsWordCharacter(text[*end])) ++*end;
    } else if (mode == kSelectLines) {
        *start = TextEditLineStart(record, TextEditLineOfOffset(record, *start));
        // Going to the start of the next line takes in the line's own return; on the last line the
        // index is held at lineCount.
        const int32_t after = std::min<int32_t>(TextEditLineOfOffset(record, *end) + 1, record->lineCount);
        *end = std::max(*start, TextEditLineStart(record, after));
    }
}

void TextEditChunkAtPoint(TextEditRecord* record, PortPoint point, int mode, uint16_t* start, uint16_t* end) {
    const int32_t offset = std::max<int32_t>(TextEditPointToOffset(point, true, record), 0);
    *start = *end = uint16_t(std::min<int32_t>(offset, record->length));
    TextEditExtendSelection(start, end, mode, record);
}

// Grows both ways for as long as the characters carry the group bit. Groups that touch count as
// one, because only the bit is compared.
void TextEditGroupBounds(uint16_t offset, uint16_t* start, uint16_t* end, TextEditRecord* record) {
    uint16_t s = std::min(offset, record->length);
    while (s > 0 && (FaceAt(record, uint16_t(s - 1)) & kFaceGroupBit)) --s;
    uint16_t e = std::min(offset, record->length);
    while (e < record->length && (FaceAt(record, e) & kFaceGroupBit)) ++e;
    *start = s;
    *end = e;
}

void TextEditClickedChunk(int32_t offset, int32_t* start, int32_t* end, TextEditRecord* record) {
    if (offset < 0) {
        *start = *end = -1;
        return;
    }
    uint16_t s = uint16_t(std::min<int32_t>(offset, record->length));
    uint16_t e = s;
    // An offset at the very end has no character whose face could be read, so it falls to the word
    // rule.
    if (IsStyledRecord(record) && s < record->length && (FaceAt(record, s) & kFaceGroupBit))
        TextEditGroupBounds(s, &s, &e, record);
    else
        TextEditExtendSelection(&s, &e, kSelectWords, record);
    *start = s;
    *end = e;
}

// Tracks the mouse from press to release. It works out single, double or triple click, fixes an
// anchor, then selects from the anchor to the mouse until the button is up.
void TextEditClick(PortPoint point, bool extend, TextEditRecord* record) {
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    if (record->lineCount < 0) TextEditRecalcAll(record);
    record->desiredH = point.h;
    // Gives the boundary nearest the point, never negative and never past the text.
    auto offsetAt = [&](PortPoint p) {
        int32_t offset = std::max<int32_t>(TextEditOffsetAtPoint(p, true, record), 0);
        if (record->hitSide > 0) ++offset;
        return uint16_t(std::min<int32_t>(offset, record->length));
    };
    uint16_t offset = offsetAt(point);
    int mode = kSelectCharacters;
    // A repeat must hit the same offset soon enough after the last release. The flag remembers
    // that the previous click was already a repeat, so the second click selects words and the
    // third lines; a single click clears it.
    const uint32_t now = GetTicks();
    if (offset == record->lastClickOffset && now - record->lastClickTime <= TextEditDoubleClickTicks())
        mode = (record->flags & kTextFlagDoubleClick) ? kSelectLines : kSelectWords;
    TextEditSetFlags(record, kTextFlagDoubleClick, mode != kSelectCharacters);
    record->lastClickOffset = offset;
    TextEditSetInsertionStyle(record, offset, true);
    // Erased before the selection changes, and kept off during the drag.
    if (record->caretVisible) TextEditInvertCaret(record);
    record->caretVisible = 0;
    uint16_t anchor = offset;
    // The end farther from the click stays fixed. With 10..20 selected, a click at 12 keeps 20 and
    // gives 12..20, and one at 18 keeps 10 and gives 10..18.
    if (extend) {
        const uint16_t s = record->selectionStart, e = record->selectionEnd;
        if (offset <= s)
            anchor = e;
        else if (offset > e)
            anchor = s;
        else
            anchor = (offset - s > e - offset) ? s : e;
    }
    // The button is tested after the selection is set, so even a click already released takes
    // effect once.
    for (;;) {
        record->caretAtLineStart = record->hitSide >= 0;
        uint16_t a = std::min(anchor, offset), b = std::max(anchor, offset);
        TextEditExtendSelection(&a, &b, mode, record);
        TextEditSetHilite(a, b, record, false);
        if (!gMouseStillDown()) break;
        // Point changes only through this hook, which gets its address; without one the selection
        // stays at the first point until release.
        if (record->clickLoopHook != nullptr) record->clickLoopHook(&point, record);
        offset = offsetAt(point);
    }
    record->caretVisible = 1;
    TextEditInvertCaret(record);
    // Taken at release, so time spent holding the button does not count towards the next double
    // click.
    record->lastClickTime = GetTicks();
    TextEditLeavePort(&state);
}

// Compares offsets with the starts of the top line and of the line after the last visible one;
// touching either edge counts as visible.
bool TextEditIsSelectionVisible(int32_t selectionStart, int32_t selectionEnd, TextEditRecord* record) {
    if (selectionStart < 0) return false;
    const int32_t top = TextEditGetTopLine(record);
    const int32_t after = top + TextEditVisibleLineCount(record);
    return selectionEnd >= TextEditLineStart(record, top) && selectionStart <= TextEditLineStart(record, after);
}

// Returns the line to bring to the top, or -1 for no scroll. Kind -4 is the exception and returns
// the range's start offset. The secondary range is used when it is not empty.
int32_t TextEditScrollTarget(int32_t kind, int32_t value, TextEditRecord* record) {
    const bool secondary = record->hiliteStart != record->hiliteEnd;
    const uint16_t rangeStart = secondary ? record->hiliteStart : record->selectionStart;
    const uint16_t rangeEnd = secondary ? record->hiliteEnd : record->selectionEnd;
    if (kind == -4) return rangeStart;
    const int32_t maxTop = TextEditMaxTopLine(record);
    // When the text cannot scroll, the only possible top line is 0.
    if (maxTop == 0) return 0;
    const int32_t top = TextEditGetTopLine(record);
    int32_t target = -1;
    auto bottomOf = [&](uint16_t offset) {
        const int32_t line = TextEditLineOfOffset(record, offset);
        return line - TextEditLinesFitting(record, line, false) + 1;
    };
    switch (kind) {
    case 0: target = value; break;
    case 1: target = top + 1; break;
    case -1: target = top - 1; break;
    // Paging keeps one line in common: from top 5 with 10 lines fitting it goes to 14, and kind -2
    // pages back in the same way.
    case 2: target = top + TextEditLinesFitting(record, top, true) - 1; break;
    case -2: target = top - (TextEditLinesFitting(record, top, false) - 1); break;
    case 3: target = bottomOf(rangeEnd); break;
    case -3: target = TextEditLineOfOffset(record, rangeStart); break;
    case 4: {
        const int32_t la = TextEditLineOfOffset(record, rangeStart);
        const int32_t lb = TextEditLineOfOffset(record, rangeEnd);
        const int32_t lastVisible = top + TextEditVisibleLineCount(record) - 1;
        // A range already wholly in view needs no scroll. Otherwise a negative value shows its
        // start, a positive one its end, and 0 its start only when it begins above the view.
        if (la >= top && lb <= lastVisible) return -1;
        target = (value < 0 || (value == 0 && la < top)) ? la : bottomOf(rangeEnd);
        break;
    }
    default: return -1;
    }
    if (target == -1) return -1;
    return std::clamp<int32_t>(target, 0, maxTop);
}

int32_t TextEditScrollTargetPixels(int32_t kind, int32_t value, TextEditRecord* record) {
    const int32_t target = TextEditScrollTarget(kind, value, record);
    // With no target the present scroll distance is returned, so a caller that scrolls to it stays
    // put.
    if (target == -1) return int32_t(record->view.top) - record->destination.top;
    return TextEditLineTop(record, target);
}

void TextEditScrollBy(int16_t dh, int16_t dv, TextEditRecord* record) {
    if (dh == 0 && dv == 0) return;
    // The destination moves first, so that the later update draws the uncovered lines at their new
    // places.
    OffsetPortRect(&record->destination, dh, dv);
    if (IsCollecting(record)) {
        TextEditAddUpdateRect(record->view, record);
        return;
    }
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    win::HRGN region = win::CreateRectRgn(0, 0, 0, 0);
    // Packs dh in the low word and dv in the high one. Going through uint16_t stops a negative dh
    // from filling the high word: -1 and 2 give 0x0002FFFF.
    ScrollPortRect(record->view, int32_t(uint16_t(dh)) | int32_t(uint32_t(uint16_t(dv)) << 16), region);
    win::RECT box{};
    if (region != nullptr) {
        win::GetRgnBox(region, &box);
        win::DeleteObject(region);
    }
    // Left before the redraw, as TextEditUpdate enters the port itself.
    TextEditLeavePort(&state);
    const PortRect uncovered{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
    if (!EmptyPortRect(uncovered)) TextEditUpdate(uncovered, record);
}

void TextEditPinScroll(int16_t dh, int16_t dv, TextEditRecord* record) {
    // Distances scrolled so far, counted positive; a positive dh or dv moves the text right or
    // down and so reduces them.
    const int32_t h = int32_t(record->view.left) - record->destination.left;
    const int32_t v = int32_t(record->view.top) - record->destination.top;
    const int32_t maxH = std::max<int32_t>(RectWidth(record->destination) - RectWidth(record->view), 0);
    const int32_t maxV = TextEditLineTop(record, TextEditMaxTopLine(record));
    const int32_t newH = std::clamp<int32_t>(h - dh, 0, maxH);
    const int32_t newV = std::clamp<int32_t>(v - dv, 0, maxV);
    // Passes on only what the limits allow: at 30 with dv -20 the goal is 50, but a maximum of 40
    // leaves a move of -10. A text already outside the limits is pulled back even for a zero
    // request.
    TextEditScrollBy(int16_t(h - newH), int16_t(v - newV), record);
}

void TextEditSelView(TextEditRecord* record) {
    if (!(record->flags & kTextFlagAutoView)) return;
    const int32_t target = TextEditScrollTarget(-3, 0, record);
    if (target < 0) return;
    const int32_t v = int32_t(record->view.top) - record->destination.top;
    // The difference between the present distance and the target line's top is the move: from 0 to
    // a line at 60 it is -60.
    TextEditScrollBy(0, Clamp16(v - TextEditLineTop(record, target)), record);
}

void TextEditFreeTextBoxRecord() {
    TextEditDispose(gTextBoxRecord);
    // Cleared so that the next TextEditTextBox makes a new record.
    gTextBoxRecord = nullptr;
}

// Draws a single line that fits straight into the current port; text that needs several lines goes
// through the scratch record. The box is erased first, so empty text still clears it.
void TextEditTextBox(const uint8_t* text, int32_t count, const PortRect& box, const TextStyleSpec* style,
                     bool freeScratch, int16_t flags) {
    if (!(flags & kTextBoxNoErase)) DrawRectErase(box);
    if (count <= 0 || text == nullptr) return;
    bool multiLine = false;
    // Trailing returns and tabs are dropped, so they alone do not force the slower way; one left
    // inside the text does.
    if (!(flags & kTextBoxNoScan)) {
        while (count > 0 && (text[count - 1] == kCharReturn || text[count - 1] == kCharTab)) --count;
        for (int32_t i = 0; i < count && !multiLine; ++i)
            multiLine = text[i] == kCharReturn || text[i] == kCharTab;
    }
    if (count <= 0) return;
    // The limit must precede the measuring calls, which take the count shifted into the high 16
    // bits.
    count = std::min<int32_t>(count, kMaxTextLength);
    const int16_t just = style != nullptr ? style->alignment : kJustLeft;
    if (!multiLine) {
        TextStyleRecord saved{};
        GetPortTextStyle(&saved);
        if (style != nullptr) SetPortTextStyle(TextStyleRecord{style->font, style->style, style->size});
        const int32_t room = RectWidth(box) - 1;
        int32_t width = MeasureTextRun(text, uint32_t(count) << 16);
        if (width > room) {
            // Text that is too wide is wrapped, or handed to the record when centered or
            // right-aligned; otherwise it is cut to the characters that fit.
            if (!(flags & kTextBoxNoWrap) || just == kJustCenter || just == kJustRight) {
                multiLine = true;
            } else {
                int32_t fitting = 0;
                FitTextToWidth(text, count, room, &fitting);
                count = fitting;
                width = MeasureTextRun(text, uint32_t(count) << 16);
            }
        }
        if (!multiLine) {
            int32_t offset = 0;
            // Room already leaves out the one-pixel inset: with room 99 and width 60 the offset is
            // 19, and the pen starts 20 right of the box.
            if (style != nullptr && just == kJustCenter) offset = (room - width) / 2;
            if (style != nullptr && just == kJustRight) offset = room - width;
            TextMetricsRecord metrics{};
            GetPortFontMetrics(&metrics);
            MovePenTo(Clamp16(int32_t(box.left) + 1 + offset), Clamp16(int32_t(box.top) + metrics.ascent));
            DrawTextRun(text, 0, count);
            SetPortTextStyle(saved);
            return;
        }
        // The record brings its own style, so the port's style is restored on this way too.
        SetPortTextStyle(saved);
    }
    // Drops the record left by earlier calls, so this one starts with a new record.
    if (freeScratch) TextEditFreeTextBoxRecord();
    if (gTextBoxRecord == nullptr) gTextBoxRecord = TextEditNew(box, box);
    if (gTextBoxRecord == nullptr) return;
    TextEditRecord* record = gTextBoxRecord;
    // A reused record still holds the last call's port and wrapping, so they are set again each
    // time.
    record->port = CurrentPort();
    record->noWrap = (flags & kTextBoxNoWrap) ? 1 : 0;
    if (style != nullptr) TextEditSetPlainStyle(record, *style);
    TextEditSetText(text, uint16_t(count), record);
    // The box may differ from the last call's, and TextEditSetText has marked the lines stale, so
    // the update below lays them out anew.
    TextEditSetRects(record, box, box);
    TextEditUpdate(box, record);
}
