// Text changes and the scrap.
#include "text/text_changes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/util/errors.h"
#include "text/text_display.h"

namespace {

// Owned here and created on demand by the scrap init, the copy and the clipboard read; only
// TextEditScrapTerm frees it. TextEditScrapHandle hands out this same handle, so its caller must
// not free it.
Handle gScrap = nullptr;
// Bytes of gScrap that count as text. It may be less than the handle's size, so readers go by this
// length.
uint16_t gScrapLength = 0;

// Returns false so that a failing routine can set the error and leave in one statement.
bool ReportNoMemory() {
    SetUtilityError(kTextErrorNoMemory, nullptr);
    return false;
}

// Hides the caret while it shows, so that a change does not leave it behind.
void HideCaret(TextEditRecord* record) {
    if (!record->caretVisible) return;
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    // The caret must be inverted while caretVisible is still set, because TextEditInvertCaret does
    // nothing once it is 0.
    TextEditInvertCaret(record);
    record->caretVisible = 0;
    TextEditLeavePort(&state);
}

}  // namespace

// A second call keeps the existing handle and only empties the scrap by its length.
void TextEditScrapInit() {
    gScrapLength = 0;
    if (gScrap == nullptr) gScrap = AllocHandle(0);
}

void TextEditScrapTerm() {
    FreeHandle(gScrap);
    gScrap = nullptr;
    gScrapLength = 0;
}

Handle TextEditScrapHandle() { return gScrap; }
uint16_t TextEditScrapLength() { return gScrapLength; }
void TextEditSetScrapLength(uint16_t length) {
    // Capped by the real block, so a paste never reads past it: asking for 500 with a 200-byte
    // handle gives 200.
    gScrapLength = gScrap != nullptr ? uint16_t(std::min<uint32_t>(length, GetHandleSize(gScrap))) : 0;
}

bool TextEditSetText(const uint8_t* text, uint16_t count, TextEditRecord* record) {
    count = std::min(count, kMaxTextLength);
    // The resize comes before any field changes, so a failure leaves length, selection and styles
    // as they were.
    if (record->text == nullptr || !ResizeHandle(record->text, count)) return ReportNoMemory();
    // With null text the block is sized but its bytes are not written.
    if (count > 0 && text != nullptr) std::memcpy(HandleData(record->text), text, count);
    record->length = count;
    record->selectionStart = count;
    record->selectionEnd = count;
    if (IsStyledRecord(record) && record->styles != nullptr) {
        StyleRecord* styles = record->styles;
        // Copied out before the table is replaced below. The whole new text then takes this one
        // style, or the port's style when the table is empty.
        const RunStyle first = styles->table.empty() ? PortRunStyle() : styles->table[0].style;
        // One run covers everything and a closing run with index -1 sits one past the end: 5
        // characters give starts 0 and 6.
        styles->runs = {StyleRun{0, 0}, StyleRun{uint16_t(count + 1), -1}};
        styles->table = {StyleTableEntry{1, first}};
        styles->hasInsertionStyle = false;
    }
    // A negative count marks the lines as stale; TextEditUpdate and TextEditClick recalculate when
    // they see it.
    record->lineCount = -1;
    return true;
}

// Replaces start..end only when the source is the clipboard; otherwise it inserts at start and
// ignores end. The order is: choose the source, clamp, grow the block, move the tail, copy the
// characters, adjust the runs, then recalculate.
bool TextEditReplaceRange(const uint8_t* text, uint16_t count, bool fromClipboard, bool withStyles,
                          const StyleScrap* scrap, TextEditRecord* record, uint16_t start, uint16_t end,
                          bool advance) {
    const bool styled = IsStyledRecord(record);
    StyleScrap clipStyles;
    if (!styled) {
        withStyles = false;
        scrap = nullptr;
    }
    // Styles from the clipboard take the place of the caller's scrap only when they parse.
    // Otherwise the paste goes on with the scrap it was given.
    if (withStyles) {
        Handle styleBytes = ClipboardGetNewHandle(kClipStyles);
        if (styleBytes != nullptr &&
            StyleScrapFromBytes(static_cast<const uint8_t*>(HandleData(styleBytes)), GetHandleSize(styleBytes),
                                &clipStyles))
            scrap = &clipStyles;
        FreeHandle(styleBytes);
    }
    Handle clipText = nullptr;
    if (fromClipboard) {
        // A styled record reads the clipboard directly, while a plain one pastes the private
        // scrap, which TextEditFromScrap fills from the clipboard.
        if (styled) {
            clipText = ClipboardGetNewHandle(kClipText);
            if (clipText == nullptr) return true;   // no text on the clipboard: nothing happens
            text = static_cast<const uint8_t*>(HandleData(clipText));
            count = uint16_t(std::min<uint32_t>(GetHandleSize(clipText), kMaxTextLength));
        } else {
            text = gScrap != nullptr ? static_cast<const uint8_t*>(HandleData(gScrap)) : nullptr;
            count = gScrapLength;
        }
    } else {
        end = start;
    }

    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    // Clamped only after entering the port, because TextEditEnterPort resets the length from the
    // handle's size. Start comes first, since it is the lower bound for end.
    start = std::min(start, record->length);
    end = std::clamp(end, start, record->length);
    const uint16_t replaced = uint16_t(end - start);
    // Trims the new text to what still fits: with 32,760 characters, none replaced and 20 to add,
    // count becomes 7. The sum is made in 32 bits so it cannot wrap.
    if (uint32_t(record->length) - replaced + count > kMaxTextLength)
        count = uint16_t(kMaxTextLength - (record->length - replaced));

    // The style the new characters take when no scrap gives them one.
    RunStyle typed{};
    // Read before the runs change, while start still refers to the old text.
    if (styled) TextEditStyleAtOffset(&typed, record, start, start);

    const uint32_t oldLength = record->length;
    const uint32_t newLength = oldLength - replaced + count;
    // Growing comes before any byte moves, so a failure can leave with the text untouched. The
    // data pointer is fetched afterwards, as a resize may move the block.
    if (newLength > oldLength && !ResizeHandle(record->text, newLength)) {
        TextEditLeavePort(&state);
        FreeHandle(clipText);
        return ReportNoMemory();
    }
    uint8_t* bytes = static_cast<uint8_t*>(HandleData(record->text));
    // Opens or closes the gap: in "abcdef", replacing 2..4 with 3 characters moves "ef" from 4 to
    // 5. The areas can overlap, hence memmove.
    std::memmove(bytes + start + count, bytes + end, oldLength - end);
    if (count > 0 && text != nullptr) std::memcpy(bytes + start, text, count);
    // Shrinks only after the tail has moved down, or its last characters would be cut off.
    if (newLength < oldLength) ResizeHandle(record->text, newLength);   // shrinking keeps the bytes either way
    record->length = uint16_t(newLength);
    if (advance) {
        record->selectionStart = uint16_t(std::min<uint32_t>(uint32_t(record->selectionStart) + count, newLength));
        record->selectionEnd = record->selectionStart;
    }
    if (styled) {
        // The old runs go first, in offsets of the old text; the new ones are then inserted at
        // start.
        TextEditDeleteRuns(record, start, end);
        TextEditInsertRuns(record, start, count, scrap, &typed);
        // The closing run follows the text's new length.
        if (record->styles != nullptr) record->styles->runs.back().start = uint16_t(newLength + 1);
    }
    TextEditLeavePort(&state);
    FreeHandle(clipText);
    // Start and end are offsets in the old text, and count is the length that took their place.
    TextEditRecalc(record, start, end, count, true);
    return true;
}

// Inserts before the selection and does not remove it; TextEditKey deletes the selection first for
// that reason.
bool TextEditInsert(const uint8_t* text, uint16_t count, TextEditRecord* record) {
    return TextEditReplaceRange(text, count, false, false, nullptr, record, record->selectionStart,
                                record->selectionStart, true);
}

bool TextEditStyleInsert(const uint8_t* text, uint16_t count, const StyleScrap* scrap, TextEditRecord* record) {
    return TextEditReplaceRange(text, count, false, false, scrap, record, record->selectionStart,
                                record->selectionStart, true);
}

bool TextEditPaste(TextEditRecord* record) {
    return TextEditReplaceRange(nullptr, 0, true, false, nullptr, record, record->selectionStart, record->selectionEnd,
                                true);
}

// On a plain record this equals TextEditPaste, because TextEditReplaceRange drops the style
// request there.
bool TextEditStylePaste(TextEditRecord* record) {
    return TextEditReplaceRange(nullptr, 0, true, true, nullptr, record, record->selectionStart, record->selectionEnd,
                                true);
}

void TextEditDeleteRange(TextEditRecord* record, uint16_t start, uint16_t end) {
    TextEditPortState state;
    TextEditEnterPort(&state, true, record);
    end = std::min(end, record->length);
    if (start >= end) {
        TextEditLeavePort(&state);
        return;
    }
    const bool styled = IsStyledRecord(record);
    // Settled while the runs still describe the old text. A deletion that begins inside a run
    // leaves that run's earlier characters in place, so only one that begins at a run's first
    // character sets an insertion style.
    if (styled) {
        uint16_t runStart = 0, runEnd = 0;
        TextEditFindRun(record, start, &runStart, &runEnd);
        if (runStart == start)
            TextEditSetInsertionStyle(record, end, true);
        else
            TextEditClearInsertionStyle(record);
    }
    uint8_t* bytes = TextBytes(record);
    const uint32_t oldLength = record->length;
    // Deleting 3..5 of 10 characters moves 5 bytes from 5 to 3 and leaves a length of 8.
    std::memmove(bytes + start, bytes + end, oldLength - end);
    record->length = uint16_t(oldLength - (end - start));
    record->selectionStart = start;
    record->selectionEnd = start;
    ResizeHandle(record->text, record->length);   // a shrink that fails only leaves slack
    if (styled) TextEditDeleteRuns(record, start, end);
    TextEditLeavePort(&state);
    TextEditRecalc(record, start, end, 0, true);
    // Comes last because the scroll target is worked out from the recalculated lines.
    TextEditSelView(record);
}

void TextEditDelete(TextEditRecord* record) {
    TextEditDeleteRange(record, record->selectionStart, record->selectionEnd);
}

bool TextEditKey(uint8_t character, TextEditRecord* record) {
    if (!record->caretAtLineStart) {
        TextEditPortState state;
        TextEditEnterPort(&state, true, record);
        // The caret's place depends on caretAtLineStart, so it is erased at the old place before
        // the flag changes and drawn again at the new one.
        if (record->caretVisible) TextEditInvertCaret(record);
        record->caretAtLineStart = 1;
        if (record->caretVisible) TextEditInvertCaret(record);
        TextEditLeavePort(&state);
    }
    HideCaret(record);
    if (character == kKeyBackspace || character == kKeyForwardDelete) {
        // With no selection, the neighbouring character is selected and then deleted like any
        // range: backspace at 5 selects 4..5. At the text's edge nothing is selected and the
        // deletion does nothing.
        if (record->selectionStart == record->selectionEnd) {
            if (character == kKeyBackspace && record->selectionStart > 0)
                TextEditSetSelection(uint16_t(record->selectionStart - 1), record->selectionEnd, record, false);
            else if (character == kKeyForwardDelete && record->selectionEnd < record->length)
                TextEditSetSelection(record->selectionStart, uint16_t(record->selectionEnd + 1), record, false);
            // TextEditSetSelection turns the caret on again in an active record, so it is hidden
            // once more before the text changes.
            HideCaret(record);
        }
        TextEditDelete(record);
        return true;
    }
    if (record->selectionStart != record->selectionEnd) TextEditDelete(record);
    TextEditInsert(&character, 1, record);
    return true;
}

// Every record fills the private scrap; a styled one also puts its styles and text on the
// clipboard. For a plain record the clipboard waits for TextEditToScrap.
bool TextEditCopy(TextEditRecord* record) {
    const uint16_t start = std::min(record->selectionStart, record->length);
    const uint16_t end = std::clamp(record->selectionEnd, start, record->length);
    const uint16_t count = uint16_t(end - start);
    if (gScrap == nullptr) gScrap = AllocHandle(0);
    if (gScrap == nullptr || !ResizeHandle(gScrap, count)) return ReportNoMemory();
    if (count > 0) std::memcpy(HandleData(gScrap), TextBytes(record) + start, count);
    gScrapLength = count;
    if (!IsStyledRecord(record)) return true;
    ClipboardBeginPut();
    if (count > 0) {
        const std::vector<uint8_t> styles = StyleScrapBytes(TextEditBuildStyleScrap(record, start, end));
        ClipboardPut(uint32_t(styles.size()), kClipStyles, styles.data());
    }
    ClipboardPut(count, kClipText, HandleData(gScrap));
    return true;
}

bool TextEditCut(TextEditRecord* record) {
    // Nothing is deleted unless the copy succeeded, so the text is not lost.
    if (!TextEditCopy(record)) return false;
    TextEditDelete(record);
    return true;
}

bool TextEditFromScrap() {
    if (gScrap == nullptr) gScrap = AllocHandle(0);
    if (gScrap == nullptr) return ReportNoMemory();
    const int32_t length = ClipboardGetToHandle(gScrap, kClipText);
    if (length == kClipboardNoMemory) return ReportNoMemory();
    // An empty or failed read other than lack of memory empties the scrap and still answers true.
    gScrapLength = length > 0 ? uint16_t(std::min<int32_t>(length, kMaxTextLength)) : 0;
    return true;
}

bool TextEditToScrap() {
    if (gScrap == nullptr) return false;
    return ClipboardPut(gScrapLength, kClipText, HandleData(gScrap)) == kClipboardDone;
}

void TextEditCopyRange(TextEditRecord* record, uint16_t start, int32_t end, Handle* text, StyleScrap* scrap) {
    // Both results are cleared first, so each early return leaves null and an empty scrap.
    if (text != nullptr) *text = nullptr;
    if (scrap != nullptr) scrap->clear();
    // End is signed and wider than an offset: a value past the text means up to its end, and a
    // negative one copies nothing.
    end = std::min<int32_t>(end, record->length);
    if (end < 0 || start >= end) return;
    if (text != nullptr) {
        *text = AllocHandle(uint32_t(end - start));
        if (*text == nullptr) {
            ReportNoMemory();
            return;
        }
        std::memcpy(HandleData(*text), TextBytes(record) + start, size_t(end - start));
    }
    if (scrap != nullptr && IsStyledRecord(record)) *scrap = TextEditBuildStyleScrap(record, start, uint16_t(end));
}

int32_t TextEditReplaceText(TextEditRecord* record, uint16_t start, uint16_t end, Handle text,
                            const StyleScrap* scrap) {
    end = std::min(end, record->length);
    if (end < start) return start;
    // The deletion is separate because TextEditReplaceRange ignores end when the text does not
    // come from the clipboard.
    TextEditDeleteRange(record, start, end);
    if (text != nullptr) {
        // Needed even after the deletion, which leaves the selection alone when start equals end.
        // The insertion then advances from start: replacing 2..5 with 4 characters returns 6.
        record->selectionStart = record->selectionEnd = start;
        TextEditReplaceRange(static_cast<const uint8_t*>(HandleData(text)),
                             uint16_t(std::min<uint32_t>(GetHandleSize(text), kMaxTextLength)), false, false, scrap,
                             record, start, start, true);
    }
    return record->selectionStart;
}
