// Line layout: the one routine that breaks, measures, hit-tests and draws a
// line (tab stops, alignment, full justification over style runs), and the
// incremental recalculation that keeps the line starts in step with the text.
#include <algorithm>

#include "graphics/color_model.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "text/style_runs.h"
#include "text/text_display.h"
#include "text/text_edit_record.h"

namespace {

// The wrap scan looks at most this far past a line start unless lines break
// only at returns.
constexpr uint32_t kWrapWindow = 255;
constexpr int32_t kDefaultTabWidth = 36;

// The offsets are nested: start <= visibleEnd <= layoutEnd <= end. Drawing and widths stop at
// visibleEnd, while hit-testing goes on to layoutEnd so that trailing spaces can still be reached.
struct LineSpan {
    uint32_t start = 0;
    uint32_t end = 0;          // after the line's last character, its return included
    uint32_t layoutEnd = 0;    // without a final return
    uint32_t visibleEnd = 0;   // without trailing spaces either
    bool simple = true;        // no tab or other control character to look for
};

// A return does not count, because it can only end a line; a tab does, since it must be laid out
// as a piece of its own.
bool HasControl(const uint8_t* text, uint32_t from, uint32_t to) {
    for (uint32_t p = from; p < to; ++p)
        if (text[p] < 32 && text[p] != kCharReturn) return true;
    return false;
}

// For a line "ab", two spaces and a return starting at 0, end is 5, layoutEnd 4 and visibleEnd 2.
// A line of spaces alone has visibleEnd equal to start.
void FinishSpan(const uint8_t* text, LineSpan* span) {
    span->layoutEnd = span->end;
    if (span->layoutEnd > span->start && text[span->layoutEnd - 1] == kCharReturn) --span->layoutEnd;
    span->visibleEnd = span->layoutEnd;
    while (span->visibleEnd > span->start && text[span->visibleEnd - 1] == kCharSpace) --span->visibleEnd;
}

// The style run at an offset and where it ends; a plain record is one run.
uint32_t RunEndAt(TextEditRecord* record, uint32_t offset, const RunStyle** style) {
    if (!IsStyledRecord(record) || record->styles == nullptr) {
        *style = nullptr;
        // One past the text, so the end lies beyond the offset even at the very end of the text
        // and the callers' loops move forward. They cut it to their own limit.
        return uint32_t(record->length) + 1;
    }
    uint16_t start = 0;
    uint16_t end = 0;
    const int32_t run = TextEditFindRun(record, uint16_t(offset), &start, &end);
    const StyleRecord* styles = record->styles;
    const int16_t index = styles->runs[size_t(run)].styleIndex;
    *style = (index >= 0 && index < styles->StyleCount()) ? &styles->table[size_t(index)].style : nullptr;
    return end;
}

void ApplyRecordFont(const TextEditRecord* record) {
    SetPortTextStyle(TextStyleRecord{record->font, record->face, record->size});
}

struct Stretch {
    bool active = false;
    uint32_t from = 0;       // the stretched part: after the last tab
    uint32_t to = 0;
    int32_t available = 0;
};

int32_t Measure(const uint8_t* text, uint32_t from, uint32_t count) {
    if (count == 0) return 0;
    // Offset and count travel in one word, the offset in the low half: offset 5 and count 10 give
    // 0x000A0005.
    return MeasureTextRun(text, (from & 0xFFFF) | (count << 16));
}

struct PartCounts {
    int32_t chars = 0;
    int32_t spaces = 0;
    int32_t width = 0;
};

// Characters, spaces and natural width of text from..to, run by run.
PartCounts CountPart(TextEditRecord* record, const uint8_t* text, uint32_t from, uint32_t to) {
    PartCounts counts;
    uint32_t p = from;
    while (p < to) {
        const RunStyle* style = nullptr;
        const uint32_t end = std::min(RunEndAt(record, p, &style), to);
        // Leaves the port set to the last run measured, so a caller that goes on measuring or
        // drawing has to apply its own style again.
        if (style != nullptr) TextEditApplyStyleToPort(*style, false);
        counts.width += Measure(text, p, end - p);
        for (uint32_t q = p; q < end; ++q) counts.spaces += text[q] == kCharSpace;
        counts.chars += int32_t(end - p);
        p = end;
    }
    return counts;
}

}  // namespace

int32_t TextEditNextTabStop(const TextEditRecord* record, int32_t x) {
    const int32_t t = record->tabWidth != 0 ? record->tabWidth : kDefaultTabWidth;
    // Gives the first multiple of the tab width beyond x. With the default 36, x of 0 or 35 gives
    // 36 and x of 36 gives 72, so a tab never has zero width.
    return t * ((x + t) / t);
}

namespace {

// natural: lay out as left-justified whatever the record says (for the
// measurements alignment and justification are computed from).
int32_t LineBreak(int mode, int32_t position, int32_t line, TextEditRecord* record, bool natural) {
    // What position means depends on the mode. For kBreakWrap it is the offset where a line
    // starts, and the result is the start of the next one; for kBreakOffsetToX it is an offset and
    // the result an x; for kBreakXToOffset it is an x and the result an offset. Modes other than
    // kBreakWrap find their line in lineStarts.
    const uint8_t* text = TextBytes(record);
    const uint32_t length = record->length;
    int16_t just = record->justification == kJustLeftAlternate ? kJustLeft : record->justification;
    if (mode == kBreakWrap || mode == kBreakWidth || natural) just = kJustLeft;

    LineSpan span;
    uint32_t candidate = 0;
    if (mode == kBreakWrap) {
        span.start = uint32_t(std::clamp<int32_t>(position, 0, int32_t(length)));
        uint32_t scanEnd = length;
        if (!record->noWrap && length - span.start > kWrapWindow) scanEnd = span.start + kWrapWindow;
        // The first scan stops at the first control character. If that is a return or there is
        // none, the span stays simple and the layout loop need not look for tabs.
        uint32_t p = span.start;
        while (p < scanEnd && text[p] >= 32) ++p;
        bool foundReturn = false;
        if (p < scanEnd && text[p] != kCharReturn) {
            span.simple = false;
            while (p < scanEnd && text[p] != kCharReturn) ++p;
        }
        if (p < scanEnd) foundReturn = true;
        if (foundReturn) {
            candidate = p + 1;
        } else {
            candidate = scanEnd;
            // With no return in the window one more character is taken: from 0 in a text of 1000,
            // scanEnd is 255 and the candidate 256. That is the line's end if all of it fits.
            if (candidate < length) ++candidate;
        }
        // A line that wraps only at returns, or that has at most one character, is settled without
        // measuring.
        if (record->noWrap || candidate - span.start <= 1) return int32_t(candidate);
        span.end = candidate;
    } else {
        // A negative count marks line starts that have not been worked out. The recalculation
        // calls back only with kBreakWrap, which does not come through here, so this does not
        // recurse without end.
        if (record->lineCount < 0) TextEditRecalcAll(record);
        const int32_t lines = record->lineCount;
        const int32_t l = std::clamp<int32_t>(line, 0, lines);
        span.start = record->lineStarts[size_t(l)];
        // Line number lineCount is allowed and gives an empty span at the final entry of
        // lineStarts, the end of the text.
        span.end = l < lines ? record->lineStarts[size_t(l) + 1] : span.start;
        span.simple = !HasControl(text, span.start, span.end);
        // The last line of the text and a line ending in a return are not stretched to full width.
        if (just == kJustFull && (span.end >= length || (span.end > span.start && text[span.end - 1] == kCharReturn)))
            just = kJustLeft;
    }
    FinishSpan(text, &span);

    uint32_t walkEnd = span.layoutEnd;
    if (mode == kBreakDraw) {
        if (span.visibleEnd == span.start) return 0;
        walkEnd = span.visibleEnd;
    } else if (mode == kBreakWidth) {
        walkEnd = span.visibleEnd;
        // A width is the x of the visible end, so from here on the offset mode does the work.
        mode = kBreakOffsetToX;
    } else if (mode == kBreakOffsetToX) {
        walkEnd = uint32_t(std::clamp<int32_t>(position, int32_t(span.start), int32_t(span.layoutEnd)));
    } else if (mode == kBreakXToOffset) {
        // Stays -1 if the x lies past the whole line; a hit inside a character or tab sets 1 when
        // its far side is nearer, otherwise 0.
        record->hitSide = -1;
    }

    const int32_t origin = int32_t(record->destination.left) + 1;
    int32_t available = RectWidth(record->destination) - 1;
    int32_t limit = mode == kBreakWrap ? available : position;
    int32_t alignOffset = 0;
    if (just == kJustRight || just == kJustCenter) {
        // The natural flag makes the inner call lay the line out from the left; without it the
        // call would come back here forever. With 199 pixels available and a width of 99, a right
        // line is shifted by 100 and a centred one by 50.
        const int32_t w = LineBreak(kBreakWidth, 0, line, record, true);
        alignOffset = just == kJustRight ? available - w - (record->printing ? 1 : 0) : (available - w) / 2;
        available -= alignOffset;
        if (mode == kBreakXToOffset) limit -= alignOffset;
    }
    const int32_t x0 = origin + alignOffset;

    Stretch stretch;
    if (just == kJustFull) {
        // Only text after the last tab is stretched, so that tab columns stay in place.
        uint32_t afterTab = span.start;
        for (uint32_t p = span.start; p < span.layoutEnd; ++p)
            if (text[p] == kCharTab) afterTab = p + 1;
        const PartCounts part = CountPart(record, text, afterTab, span.visibleEnd);
        int32_t before = 0;   // natural position where the stretched part begins
        if (afterTab > span.start) before = LineBreak(kBreakOffsetToX, int32_t(afterTab), line, record, true);
        // Without a space to widen, or when the natural width already fills the line, the text is
        // left unstretched.
        if (part.spaces > 0 && before + part.width < available) {
            stretch.active = true;
            stretch.from = afterTab;
            stretch.to = span.visibleEnd;
            stretch.available = available;
        }
    }

    if (!IsStyledRecord(record)) ApplyRecordFont(record);
    int32_t x = 0;
    uint32_t p = span.start;
    uint32_t stoppedAt = walkEnd;
    bool overflow = false;
    PortPoint pen{};
    if (mode == kBreakDraw) GetPortPenLocation(&pen);
    // Goes through the line in pieces that each have one style and are either a single tab or free
    // of tabs; x is the distance covered so far.
    while (p < walkEnd) {
        const RunStyle* style = nullptr;
        uint32_t end = std::min(RunEndAt(record, p, &style), walkEnd);
        const bool isTab = !span.simple && text[p] == kCharTab;
        if (isTab) {
            end = p + 1;
        } else if (!span.simple) {
            for (uint32_t q = p; q < end; ++q)
                if (text[q] == kCharTab) {
                    end = q;
                    break;
                }
        }
        if (style != nullptr) TextEditApplyStyleToPort(*style, mode == kBreakDraw);
        if (isTab) {
            const int32_t stop = TextEditNextTabStop(record, x);
            if ((mode == kBreakWrap || mode == kBreakXToOffset) && stop >= limit) {
                // A tab counts as one wide character. From x 36 to stop 72 with the limit at 60,
                // 12 pixels remain against 24 passed, so the far side is hit.
                if (mode == kBreakXToOffset) record->hitSide = (stop - limit < limit - x) ? 1 : 0;
                stoppedAt = p;
                overflow = true;
                break;
            }
            x = stop;
            p = end;
            continue;
        }
        const uint32_t count = end - p;
        if (stretch.active && p >= stretch.from && p < stretch.to) {
            const PartCounts seg = CountPart(record, text, p, std::min(end, stretch.to));
            const PartCounts rest = CountPart(record, text, std::min(end, stretch.to), stretch.to);
            // Counting the rest of the line left a later run's style in the port, so this piece's
            // style is set again.
            if (style != nullptr) TextEditApplyStyleToPort(*style, mode == kBreakDraw);
            if (seg.spaces > 0) {
                int64_t n = seg.spaces;
                if (rest.spaces > 0 && seg.width > 0 && rest.chars > 0) {
                    // Shares the slack among runs by average character width, in 16.16 fixed
                    // point. A piece of 20 characters, 100 wide with 2 spaces, before a rest of 10
                    // characters, 100 wide with 3 spaces, gives ratio 2 and n = 2 + 3 * 2 = 8.
                    // With a slack of 40, spaces here grow by 5 pixels; the remaining 30 give the
                    // next piece 10 each.
                    const int64_t ratio = (int64_t(seg.chars) * rest.width << 16) / (int64_t(seg.width) * rest.chars);
                    n += (int64_t(rest.spaces) * ratio + 0x8000) >> 16;
                }
                const int64_t slack = int64_t(stretch.available) - seg.width - rest.width - x;
                SetPortSpaceExtra(int32_t((slack << 16) / n));
            }
        }
        if (mode == kBreakDraw) {
            MovePenTo(int16_t(x0 + x), pen.v);
            DrawTextRun(text, int32_t(p), int32_t(count));
            PortPoint after{};
            GetPortPenLocation(&after);
            // The advance is read back from the pen, so it includes the widened spaces as they
            // were really drawn.
            x = after.h - x0;
        } else if (mode == kBreakOffsetToX) {
            x += Measure(text, p, count);
        } else {
            int32_t fitting = 0;
            const bool nearer = FitTextToWidth(text + p, int32_t(count), limit - x, &fitting);
            fitting = std::clamp<int32_t>(fitting, 0, int32_t(count));
            if (uint32_t(fitting) < count) {
                if (mode == kBreakXToOffset) record->hitSide = nearer ? 1 : 0;
                stoppedAt = p + uint32_t(fitting);
                overflow = true;
                // The extra space width is port state; left set, it would widen whatever is
                // measured or drawn next.
                SetPortSpaceExtra(0);
                break;
            }
            x += Measure(text, p, count);
        }
        SetPortSpaceExtra(0);
        p = end;
    }
    SetPortSpaceExtra(0);

    if (mode == kBreakDraw) return 0;
    // The result counts from one pixel inside the destination's left edge and includes the
    // alignment shift.
    if (mode == kBreakOffsetToX) return alignOffset + x;
    if (mode == kBreakXToOffset) return int32_t(stoppedAt);

    // Wrapping.
    if (!overflow) return int32_t(span.end);
    // Spaces after the last fitting character hang over the margin instead of starting the next
    // line.
    uint32_t breakAt = stoppedAt;
    while (breakAt < length && text[breakAt] == kCharSpace) ++breakAt;
    if (breakAt >= length) return int32_t(length);
    // A return right after those spaces belongs to this line. If not even one character fitted,
    // one is taken anyway, since a line start that did not advance would loop forever.
    if (text[breakAt] == kCharReturn || stoppedAt == span.start) return int32_t(breakAt + 1);
    // Looks back for the last space or tab: in "one two three" with nine characters fitting, the
    // scan from 9 finds the space at 7 and the next line starts at 8. A word longer than the line
    // falls through and is cut where it stopped fitting.
    for (uint32_t q = breakAt; q > span.start; --q)
        if (text[q - 1] == kCharSpace || text[q - 1] == kCharTab) return int32_t(q);
    return int32_t(breakAt);
}

}  // namespace

int32_t TextEditLineBreak(int mode, int32_t position, int32_t line, TextEditRecord* record) {
    return LineBreak(mode, position, line, record, false);
}

int32_t TextEditLineWidth(TextEditRecord* record, int32_t line) {
    return TextEditLineBreak(kBreakWidth, 0, line, record);
}

int32_t TextEditOffsetToX(TextEditRecord* record, uint16_t offset, int32_t line) {
    return TextEditLineBreak(kBreakOffsetToX, offset, line, record);
}

namespace {

// Sum of the line heights of lines first <= i < last from a height table.
int32_t SumHeights(const TextEditRecord* record, const std::vector<LineHeightEntry>* table, int32_t first,
                   int32_t last) {
    // A non-negative lineHeight holds for all lines; a negative one sends the sum to the height
    // table, and without a table the result is 0.
    if (record->lineHeight >= 0 || table == nullptr) return (last - first) * std::max<int32_t>(record->lineHeight, 0);
    int32_t sum = 0;
    for (int32_t i = first; i < last && size_t(i) < table->size(); ++i) sum += (*table)[size_t(i)].height;
    return sum;
}

}  // namespace

// Takes an edit that replaced old offsets a to b with c characters; the record must already hold
// the new text. Lines are broken afresh from near a until a new start meets an old one moved by
// the change in length, and the rest of the old table is kept.
void TextEditRecalc(TextEditRecord* record, uint16_t a, uint16_t b, uint16_t c, bool redraw) {
    if (record->lineCount < 0) {
        if (redraw) TextEditRecalcAll(record);
        // Without a redraw the lines stay unknown; TextEditLineBreak works them out when it next
        // needs one.
        return;
    }
    TextEditPortState state;
    TextEditEnterPort(&state, false, record);
    record->changedStart = a;
    // Covers the longer of the new and the old range: a 10, b 15 and c 2 give an end of 15.
    record->changedEnd = uint16_t(std::max<uint32_t>(uint32_t(a) + c, b));

    std::vector<uint16_t>& starts = record->lineStarts;
    const int32_t oldCount = record->lineCount;
    int32_t s = 0;
    while (s + 2 <= oldCount && starts[size_t(s) + 2] <= a) ++s;
    if (s + 1 <= oldCount && starts[size_t(s) + 1] <= a &&
        TextEditLineBreak(kBreakWrap, starts[size_t(s)], 0, record) == starts[size_t(s) + 1])
        ++s;
    const uint32_t firstStart = starts[size_t(s)];

    int32_t l = s;
    while (l < oldCount && starts[size_t(l)] < b) ++l;
    if (starts[size_t(l)] < b) l = oldCount;   // only the final entry is left
    // Carrying on with those starts, three characters inserted at 12 give delta 3, and the old
    // starts 20 and 30 are compared as 23 and 33.
    const int32_t delta = int32_t(a) + c - int32_t(b);
    std::vector<int32_t> shifted(size_t(oldCount - l + 1));
    for (int32_t k = l; k <= oldCount; ++k) shifted[size_t(k - l)] = int32_t(starts[size_t(k)]) + delta;

    std::vector<uint16_t> fresh;
    fresh.reserve(16);
    int32_t next = int32_t(firstStart);
    int32_t m = l;   // the old entry compared with each new start
    for (;;) {
        const int32_t i = int32_t(fresh.size());
        const int32_t count = oldCount - m + i + s;
        // Old and new breaks agree from here on, so the remaining old lines are valid once
        // shifted. The final old entry, shifted, is the new text length, which ends the loop at
        // the latest; joining is refused while it would exceed the line limit.
        if (count <= kMaxLineCount && next == shifted[size_t(m - l)]) break;
        fresh.push_back(uint16_t(next));
        if (s + i + 1 >= kMaxLineCount)
            next = record->length;
        else
            next = TextEditLineBreak(kBreakWrap, next, 0, record);
        while (m < oldCount && shifted[size_t(m - l)] < next) ++m;
    }
    const int32_t newCount = oldCount - m + int32_t(fresh.size()) + s;

    // Old heights of the replaced lines, for the redraw.
    StyleRecord* styles = IsStyledRecord(record) ? record->styles : nullptr;
    // Summed now, because the height table is replaced further down.
    const int32_t oldReplacedHeight = SumHeights(record, styles ? &styles->lineHeights : nullptr, s, m);

    std::vector<uint16_t> table;
    table.reserve(size_t(newCount) + 1);
    table.insert(table.end(), starts.begin(), starts.begin() + s);
    table.insert(table.end(), fresh.begin(), fresh.end());
    for (int32_t k = m; k <= oldCount; ++k) table.push_back(uint16_t(shifted[size_t(k - l)]));
    starts.swap(table);
    record->lineCount = int16_t(newCount);

    const int32_t lastNew = s + int32_t(fresh.size());   // first line not re-broken
    if (styles != nullptr) {
        std::vector<LineHeightEntry>& heights = styles->lineHeights;
        // Brought to one entry per old line plus the final one, so that the copy of the tail below
        // cannot index past its end.
        heights.resize(size_t(std::max<int32_t>(oldCount + 1, 1)));
        std::vector<LineHeightEntry> merged;
        merged.reserve(size_t(newCount) + 1);
        merged.insert(merged.end(), heights.begin(), heights.begin() + std::min<size_t>(size_t(s), heights.size()));
        merged.resize(size_t(lastNew));
        for (int32_t k = m; k <= oldCount; ++k) merged.push_back(heights[size_t(k)]);
        heights.swap(merged);
        // The blank entries for the new lines are filled in here; when no old line was kept, the
        // final entry is computed as well.
        TextEditComputeLineHeights(record, s, m == oldCount ? newCount : lastNew - 1);
    }

    if (redraw) {
        const int32_t top = int32_t(record->destination.top) + TextEditGetHeight(record, 0, s) -
                            ((s > 0 && record->selectionStart <= TextEditLineStart(record, s + 1))
                                 ? TextEditGetLineHeight(record, s - 1)
                                 : 0);
        const int32_t newHeight = TextEditGetHeight(record, s, lastNew);
        int32_t bottom = kMaxVertical;
        // If the replaced lines take the same height as before, the lines below have not moved and
        // only this band is redrawn; otherwise the area runs down to the limit.
        if (newHeight == oldReplacedHeight) bottom = top + newHeight;
        if (s > 0 && record->selectionStart <= TextEditLineStart(record, s + 1))
            bottom += TextEditGetLineHeight(record, s - 1);
        PortRect area{int16_t(std::clamp<int32_t>(top, -kMaxVertical, kMaxVertical)), -kMaxVertical,
                      int16_t(std::clamp<int32_t>(bottom, -kMaxVertical, kMaxVertical)), kMaxVertical};
        // Both ways out need this call to match TextEditEnterPort above.
        TextEditLeavePort(&state);
        TextEditUpdate(area, record);
        return;
    }
    TextEditLeavePort(&state);
}

void TextEditRecalcAll(TextEditRecord* record) {
    // Zero lines and a single start at 0 let the incremental routine treat the whole text as one
    // insertion. The count must not stay negative, or TextEditRecalc would return without doing
    // anything.
    record->lineCount = 0;
    record->lineStarts.assign(1, 0);
    if (IsStyledRecord(record) && record->styles != nullptr) {
        if (record->styles->lineHeights.empty()) record->styles->lineHeights.resize(1);
        record->styles->lineHeights.resize(1);
    }
    TextEditRecalc(record, 0, 0, record->length, false);
}

bool TextEditRecalcChanged(TextEditRecord* record, uint16_t start, uint16_t oldEnd, uint16_t insertedCount,
                           bool redraw) {
    const int16_t before = record->lineCount;
    TextEditRecalc(record, start, oldEnd, insertedCount, redraw);
    // True says only that the number of lines is the same; the line starts may still have moved.
    return record->lineCount == before;
}

int32_t TextEditRecalcAndMaxTop(TextEditRecord* record) {
    // The full layout comes first because the answer depends on the current lines.
    TextEditRecalcAll(record);
    return TextEditMaxTopLine(record);
}
