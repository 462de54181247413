// The text-edit record: creation, disposal, engine start-up, and the line
// queries (heights, line of an offset or a distance, visible lines).
#include "text/text_edit_record.h"

#include <algorithm>
#include <new>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "platform/win/win.h"
#include "text/style_runs.h"
#include "text/text_changes.h"
#include "text/text_display.h"

namespace {

// Both times are in ticks of 1/60 s. The defaults hold until TextEditInit replaces them, so a
// query made before start-up still gets usable values: 30 ticks is half a second.
struct EngineState {
    bool started = false;
    uint32_t doubleClickTicks = 30;
    uint32_t caretBlinkTicks = 32;
};
EngineState gEngine;

// Milliseconds of the window layer into ticks (1/60 s), at least one.
uint32_t MillisecondsToTicks(uint32_t ms) { return std::max<uint32_t>(1, (ms * 60 + 500) / 1000); }

// A negative lineCount is the only sign that the line table is stale. Layout is put off until a
// query needs it, so this must run before lineCount is used as a bound or lineStarts is indexed.
void EnsureLines(TextEditRecord* record) {
    if (record->lineCount < 0) TextEditRecalcAll(record);
}

// Clamping before the narrowing keeps a large value from wrapping to a negative one: 40000 becomes
// 32767.
int16_t Saturate(int32_t value) { return int16_t(std::clamp<int32_t>(value, -kMaxVertical, kMaxVertical)); }

// The height every line shares, or -1 when lines have their own.
int16_t CommonLineHeight(const TextEditRecord* record) {
    if (record->lineHeight >= 0) return record->lineHeight;
    if ((record->flags & kTextFlagFixedHeight) && record->heightSource != nullptr)
        return Saturate(Send<TextMetricMethod>(record->heightSource, kSelGetTextHeight));
    return -1;
}

// The sources are tried in the same order as in CommonLineHeight, so a line's ascent and height
// come from the same place.
int16_t CommonLineAscent(const TextEditRecord* record) {
    if (record->lineHeight >= 0) return record->ascent;
    if ((record->flags & kTextFlagFixedHeight) && record->heightSource != nullptr)
        return Saturate(Send<TextMetricMethod>(record->heightSource, kSelGetTextAscent));
    return -1;
}

const LineHeightEntry* LineEntry(const TextEditRecord* record, int32_t line) {
    const StyleRecord* styles = record->styles;
    if (styles == nullptr || styles->lineHeights.empty()) return nullptr;
    const int32_t last = int32_t(styles->lineHeights.size()) - 1;
    return &styles->lineHeights[size_t(std::clamp<int32_t>(std::min<int32_t>(line, record->lineCount), 0, last))];
}

// Height of one line without recomputing (the lines are up to date).
int16_t HeightOf(const TextEditRecord* record, int32_t line) {
    const int16_t common = CommonLineHeight(record);
    if (common >= 0) return common;
    const LineHeightEntry* entry = LineEntry(record, line);
    return entry != nullptr ? entry->height : 0;
}

// The font, face, mode and size come from the current port, so the caller's port must be set up
// beforehand. Fields not assigned here start at zero. The text handle is still null on return and
// TextEditCreate supplies it.
TextEditRecord* NewRecord(const PortRect& destination, const PortRect& view) {
    auto* record = new (std::nothrow) TextEditRecord{};
    if (record == nullptr) return nullptr;
    record->destination = destination;
    record->view = view;
    record->flags = kTextFlagCreated | kTextFlagNoErase;
    record->desiredH = -1;
    record->port = CurrentPort();
    record->font = GetPortTextFont();
    record->face = GetPortTextFace();
    record->textMode = GetPortTextMode();
    record->size = GetPortTextSize();
    TextMetricsRecord metrics{};
    GetPortFontMetrics(&metrics);
    record->lineHeight = int16_t(metrics.ascent + metrics.descent + metrics.leading);
    record->ascent = metrics.ascent;
    // An empty text has lineCount 0 and still needs its one closing entry, because the table holds
    // lineCount + 1 starts.
    record->lineStarts.assign(1, 0);
    return record;
}

}  // namespace

void TextEditInit() {
    TextEditScrapInit();
    // The system reports milliseconds: 500 becomes (30000 + 500) / 1000 = 30 ticks.
    gEngine.doubleClickTicks = MillisecondsToTicks(win::GetDoubleClickTime());
    gEngine.caretBlinkTicks = MillisecondsToTicks(win::GetCaretBlinkTime());
    gEngine.started = true;
}

void TextEditTerm() {
    TextEditScrapTerm();
    TextEditFreeTextBoxRecord();
    gEngine.started = false;
}

uint32_t TextEditDoubleClickTicks() { return gEngine.doubleClickTicks; }
uint32_t TextEditCaretBlinkTicks() { return gEngine.caretBlinkTicks; }

// A handle passed in is used in place and marked as borrowed; without one the record allocates an
// empty block of its own. Null comes back when either allocation fails, with nothing left behind.
TextEditRecord* TextEditCreate(const PortRect& destination, const PortRect& view, Handle text) {
    TextEditRecord* record = NewRecord(destination, view);
    if (record == nullptr) return nullptr;
    if (text != nullptr) {
        record->text = text;
        record->textBorrowed = 1;
        // Text beyond the limit stays in the block but is ignored: a block of 40000 bytes gives a
        // length of 32767.
        record->length = uint16_t(std::min<uint32_t>(GetHandleSize(text), kMaxTextLength));
        record->lineCount = -1;
    } else {
        record->text = AllocHandle(0);
        if (record->text == nullptr) {
            delete record;
            return nullptr;
        }
    }
    return record;
}

TextEditRecord* TextEditNew(const PortRect& destination, const PortRect& view) {
    return TextEditCreate(destination, view, nullptr);
}

TextEditRecord* TextEditCreateStyled(const PortRect& destination, const PortRect& view, Handle text,
                                     StyleRecord* styles, const TextStyleSpec* initialStyle) {
    TextEditRecord* record = TextEditCreate(destination, view, text);
    if (record == nullptr) return nullptr;
    // These three -1 marks turn the plain record into a styled one: size is what IsStyledRecord
    // tests, and the other two send height and ascent queries past the shared values to the
    // per-line table.
    record->lineHeight = -1;
    record->ascent = -1;
    record->size = -1;
    if (styles == nullptr) {
        styles = TextEditNewStyleRecord(record->length, initialStyle);
        if (styles == nullptr) {
            TextEditDispose(record);
            return nullptr;
        }
    } else {
        // Supplied styles can change where lines break and how tall they are, so the lines must be
        // laid out again.
        record->lineCount = -1;
    }
    record->styles = styles;
    return record;
}

TextEditRecord* TextEditNewStyled(const PortRect& destination, const PortRect& view) {
    return TextEditCreateStyled(destination, view, nullptr, nullptr, nullptr);
}

void TextEditDispose(TextEditRecord* record) {
    if (record == nullptr) return;
    // A text handle that was passed to TextEditCreate outlives the record.
    if (!record->textBorrowed) {
        if (record->styles != nullptr) TextEditDisposeStyle(record->styles);
        FreeHandle(record->text);
    }
    delete record;
}

void TextEditInvalidateLines(TextEditRecord* record) { record->lineCount = -1; }
Handle TextEditGetText(TextEditRecord* record) { return record->text; }
StyleRecord* TextEditGetStyleHandle(TextEditRecord* record) {
    return IsStyledRecord(record) ? record->styles : nullptr;
}

// The comparison has to come before the assignments. The line table is left alone, so a new width
// affects line breaks only after the lines are invalidated or recalculated.
bool TextEditSetRects(TextEditRecord* record, const PortRect& destination, const PortRect& view) {
    const bool changed = !EqualPortRects(record->destination, destination) || !EqualPortRects(record->view, view);
    record->destination = destination;
    record->view = view;
    return changed;
}

void TextEditSetFlags(TextEditRecord* record, uint8_t bits, bool on) {
    record->flags = on ? uint8_t(record->flags | bits) : uint8_t(record->flags & ~bits);
}
void TextEditSetAutoView(TextEditRecord* record, bool on) { TextEditSetFlags(record, kTextFlagAutoView, on); }
// The caret is hidden while printing, and switching printing off marks it visible again.
void TextEditSetPrinting(TextEditRecord* record, bool on) {
    record->printing = on;
    record->caretVisible = !on;
}
void TextEditSetJustification(TextEditRecord* record, int16_t value) { record->justification = value; }
void TextEditSetClickLoop(TextEditRecord* record, ClickLoopHook routine) { record->clickLoopHook = routine; }
void TextEditSetWordBreak(TextEditRecord* record, WordBreakHook routine) { record->wordBreakHook = routine; }
void TextEditSetReservedHook(TextEditRecord* record, uint32_t value) { record->reservedHook = value; }

int16_t TextEditGetLineCount(TextEditRecord* record) {
    EnsureLines(record);
    return record->lineCount;
}

int16_t TextEditGetLineHeight(TextEditRecord* record, int32_t line) {
    EnsureLines(record);
    return HeightOf(record, line);
}

int16_t TextEditGetLineAscent(TextEditRecord* record, int32_t line) {
    EnsureLines(record);
    const int16_t common = CommonLineAscent(record);
    if (common >= 0) return common;
    const LineHeightEntry* entry = LineEntry(record, line);
    return entry != nullptr ? entry->ascent : 0;
}

// Sums the half-open range first to last - 1, stopping at 32767. Lines past the table count too,
// at the height of the closing entry: with heights 12, 14, 16, a closing entry of 10 and lineCount
// 3, the range 1 to 5 gives 14 + 16 + 2 * 10 = 50.
int16_t TextEditGetHeight(TextEditRecord* record, int32_t first, int32_t last) {
    EnsureLines(record);
    if (first >= last) return 0;
    first = std::max(first, 0);
    int32_t sum = 0;
    int16_t h = CommonLineHeight(record);
    if (h < 0) {
        // Per-line heights inside the table, one by one.
        const int32_t inTable = std::min<int32_t>(last, record->lineCount);
        for (int32_t i = first; i < inTable; ++i) {
            sum += HeightOf(record, i);
            if (sum >= kMaxVertical) return kMaxVertical;
        }
        if (last <= record->lineCount) return int16_t(sum);
        first = std::max(first, int32_t(record->lineCount));
        h = HeightOf(record, last);
    }
    const int32_t n = last - first;
    // A zero height adds nothing and is never divided by.
    if (h <= 0) return int16_t(sum);
    // Dividing first avoids an overflowing product: at height 16 from a zero sum, 2047 lines give
    // 32752, while 2048 return the limit.
    if ((kMaxVertical - sum) / h < n) return kMaxVertical;
    return int16_t(sum + n * h);
}

int16_t TextEditGetTotalHeight(TextEditRecord* record) {
    EnsureLines(record);
    // An empty text still takes up the height of one line.
    if (record->lineCount == 0) return TextEditGetLineHeight(record, 0);
    return TextEditGetHeight(record, 0, record->lineCount);
}

int16_t TextEditLineTop(TextEditRecord* record, int32_t line) { return TextEditGetHeight(record, 0, line); }

// Distance is measured from the top of the text. Above it the answer is -1, below the last line it
// is lineCount.
int32_t TextEditLineAtVertical(TextEditRecord* record, int32_t distance) {
    EnsureLines(record);
    if (distance < 0) return -1;
    const int16_t h = CommonLineHeight(record);
    if (h >= 0) {
        if (h == 0) return record->lineCount;   // every line is of no height: the distance is past them all
        return std::min<int32_t>(distance / h, record->lineCount);
    }
    for (int32_t i = 0; i < record->lineCount; ++i) {
        distance -= HeightOf(record, i);
        if (distance < 0) return i;
    }
    return record->lineCount;
}

int32_t TextEditLineOfOffset(TextEditRecord* record, uint16_t offset) {
    EnsureLines(record);
    if (offset >= record->length) {
        int32_t line = record->lineCount;
        const uint8_t* text = TextBytes(record);
        // After a closing return the end of the text lies on an extra empty line with index
        // lineCount; otherwise it belongs to the last counted line.
        if (record->length > 0 && text[record->length - 1] != kCharReturn) --line;
        return std::max(line, 0);
    }
    // Binary search in which the start of line lo never exceeds the offset. It ends when lo and hi
    // are neighbours: with starts 0, 5, 9, offset 6 moves lo to 1 and returns 1.
    int32_t lo = 0;
    int32_t hi = record->lineCount;
    for (;;) {
        const int32_t mid = (lo + hi) / 2;
        if (mid == lo) return mid;
        if (offset < record->lineStarts[size_t(mid)])
            hi = mid;
        else
            lo = mid;
    }
}

// Line lineCount is a valid argument and reads the closing entry, so asking for line + 1 gives the
// end of a line.
uint16_t TextEditLineStart(TextEditRecord* record, int32_t line) {
    EnsureLines(record);
    return record->lineStarts[size_t(std::clamp<int32_t>(line, 0, record->lineCount))];
}

int32_t TextEditGetTopLine(TextEditRecord* record) {
    if (record->fixedTop != 0) return record->topLine;
    return TextEditLineAtVertical(record, int32_t(record->view.top) - record->destination.top);
}

int32_t TextEditLinesFitting(TextEditRecord* record, int32_t line, bool forward) {
    EnsureLines(record);
    const int32_t v = RectHeight(record->view);
    line = std::clamp<int32_t>(line, 0, record->lineCount);
    if (forward) {
        int32_t count = 0;
        // Going forward, a line counts once its ascent fits, even if the part below is cut off.
        // With height 16, ascent 12 and a view of 50, the totals 12, 28 and 44 fit and 60 does
        // not, so three lines count. Past the end the index stays at lineCount, so blank space
        // counts as further lines.
        int32_t t = TextEditGetLineAscent(record, line);
        int32_t i = line;
        while (t <= v) {
            ++count;
            if (i < record->lineCount) ++i;
            const int16_t h = HeightOf(record, i);
            if (h <= 0) break;   // lines of no height would count for ever
            t += h;
        }
        return count;
    }
    int32_t earliest = line;
    int32_t t = HeightOf(record, line);
    int32_t i = line;
    while (t <= v) {
        if (i == 0) return line - earliest + 1;
        --i;
        const int16_t h = HeightOf(record, i);
        t += h;
        if (t <= v) {
            earliest = i;
        } else if (t - (h - TextEditGetLineAscent(record, i)) <= v) {
            earliest = i;
        }
        if (h <= 0) break;
    }
    return line - earliest + 1;
}

int32_t TextEditVisibleLineCount(TextEditRecord* record) {
    return TextEditLinesFitting(record, TextEditGetTopLine(record), true);
}

int32_t TextEditMaxTopLine(TextEditRecord* record) {
    EnsureLines(record);
    int32_t c = RectHeight(record->view);
    int32_t i = record->lineCount;
    const uint8_t* text = TextBytes(record);
    if (record->length > 0 && text[record->length - 1] == kCharReturn) {
        // The empty line after a closing return takes part as well, and the part below its
        // baseline may hang out of the view.
        i = record->lineCount + 1;
        c += HeightOf(record, record->lineCount) - TextEditGetLineAscent(record, record->lineCount);
    }
    int32_t sum = 0;
    while (i > 0 && sum <= c) {
        sum += HeightOf(record, i - 1);
        --i;
    }
    // In a text without a closing return, a last line taller than the view would make i + 1 point
    // past it, so i is kept and that line stays on top.
    if (sum > c) return (i + 1 == record->lineCount) ? i : i + 1;
    return 0;
}

bool TextEditIsOffsetVisible(TextEditRecord* record, uint16_t offset) {
    const int32_t top = TextEditGetTopLine(record);
    const int32_t after = top + TextEditVisibleLineCount(record);
    // Both bounds are inclusive, so the start of the first line below the counted ones also
    // passes.
    return TextEditLineStart(record, top) <= offset && offset <= TextEditLineStart(record, after);
}
