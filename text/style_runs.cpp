// Style runs: finding, splitting, deleting and merging runs, the style table
// with its use counts, style changes over the selection, common styles, the
// style scrap, copies of styles, and the stored style block.
#include "text/style_runs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/port_text.h"
#include "objects/document_graphics.h"
#include "objects/stack_info.h"
#include "text/text_display.h"

namespace {

// Little-endian fields into a growing byte vector, and out of a bounded span.
class ByteWriter {
public:
    // The low byte goes first on any machine: 0x1234 is stored as 34 12. U32 builds on this, so
    // its low half also comes first.
    void U16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Bytes(const uint8_t* p, uint32_t n) { bytes.insert(bytes.end(), p, p + n); }
    std::vector<uint8_t> bytes;
};

// Failure sticks: after one read past the end all later reads fail too, so a caller may make a
// series of reads and test Failed once at the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    bool U16(uint16_t* v) {
        // The offset never passes the size, so the subtraction can't wrap, and a read that doesn't
        // fit leaves the offset where it was.
        if (failed_ || size_ - at_ < 2) return Fail();
        *v = uint16_t(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool I16(int16_t* v) {
        uint16_t u = 0;
        // A failed read stores 0 here, since U16 leaves its target alone on failure.
        const bool ok = U16(&u);
        *v = int16_t(u);
        return ok;
    }
    bool U32(uint32_t* v) {
        uint16_t lo = 0, hi = 0;
        if (!U16(&lo) || !U16(&hi)) return false;
        *v = uint32_t(lo) | uint32_t(hi) << 16;
        return true;
    }
    // Returns a pointer into the caller's bytes, not a copy, so it holds only as long as they stay
    // in place. Null means fewer than n bytes were left.
    const uint8_t* Take(uint32_t n) {
        if (failed_ || size_ - at_ < n) {
            Fail();
            return nullptr;
        }
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    uint32_t Offset() const { return at_; }
    bool Failed() const { return failed_; }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    const uint8_t* data_;
    uint32_t size_;
    uint32_t at_ = 0;
    bool failed_ = false;
};

// Writes 16 bytes: five signed fields and three colour parts, two bytes each. The font is passed
// apart from the style so that a mapped index can be stored without changing the style itself.
void WriteRunStyle(ByteWriter* w, const RunStyle& s, int16_t font) {
    w->I16(s.height);
    w->I16(s.ascent);
    w->I16(font);
    w->I16(s.face);
    w->I16(s.size);
    w->U16(s.color.red);
    w->U16(s.color.green);
    w->U16(s.color.blue);
}

// The order must match WriteRunStyle field by field. Reading stops at the first field that fails,
// and the fields after it keep their old values.
bool ReadRunStyle(ByteReader* r, RunStyle* s) {
    return r->I16(&s->height) && r->I16(&s->ascent) && r->I16(&s->font) && r->I16(&s->face) && r->I16(&s->size) &&
           r->U16(&s->color.red) && r->U16(&s->color.green) && r->U16(&s->color.blue);
}

// Null for a plain record. The functions below use this one test to fall back on the plain
// record's own fields or to do nothing.
StyleRecord* Styles(TextEditRecord* record) {
    return IsStyledRecord(record) ? record->styles : nullptr;
}

// An index outside the table, such as the closing run's -1, gives an all-zero style. It is static
// because a reference is returned. A reference into the table itself goes stale when the table
// grows, so callers that add styles take a copy first.
const RunStyle& StyleOfRun(const StyleRecord* styles, size_t run) {
    static const RunStyle kNone{};
    const int16_t index = styles->runs[run].styleIndex;
    if (index < 0 || index >= styles->StyleCount()) return kNone;
    return styles->table[size_t(index)].style;
}

// The plain record's one style.
RunStyle PlainStyle(const TextEditRecord* record) {
    RunStyle style{};
    style.height = record->lineHeight;
    style.ascent = record->ascent;
    style.font = record->font;
    style.face = record->face;
    style.size = record->size;
    // A plain record has no colour field, so the colour is that of whatever port is current at the
    // call.
    GetPortForeRgb(&style.color);
    return style;
}

// Changes to a run's index have to be matched here, because TextEditAddStyle reuses an entry once
// its count falls to 0. Indexes outside the table are ignored, so the closing run needs no special
// case.
void Use(StyleRecord* styles, int16_t index, int delta) {
    if (index >= 0 && index < styles->StyleCount()) styles->table[size_t(index)].useCount += int16_t(delta);
}

// The run starting at the offset, made by a split when none does.
size_t RunStartingAt(TextEditRecord* record, uint16_t offset) {
    // No split is made at or past the end of the text. The run returned is then the one that
    // covers the offset, and it may start before it.
    TextEditSplitRun(record, offset);
    uint16_t start = 0, end = 0;
    return size_t(TextEditFindRun(record, offset, &start, &end));
}

// Replaces height and ascent with the measured ones for the font, face and size, so those three
// must be final before the call.
void MeasureRunStyle(RunStyle* style) {
    TextStyleSpec spec{};
    spec.font = style->font;
    spec.style = style->face;
    spec.size = style->size;
    MeasureTextStyle(&spec);
    style->height = spec.lineHeight;
    style->ascent = spec.ascent;
}

// Bits to turn on and off in a face. Clearing comes first, so a bit in both ends up set: face 5
// with clear 1 and set 2 becomes 6.
struct FaceChange {
    int16_t set = 0;
    int16_t clear = 0;
};

// The changed copy of one style under a style change.
RunStyle ChangedStyle(const RunStyle& old, uint16_t mode, const RunStyle& given, const FaceChange& face) {
    RunStyle s = old;
    if (mode & kStyleFont) s.font = given.font;
    if (mode & kStyleFace) s.face = int16_t((s.face & ~face.clear) | face.set);
    if (mode & kStyleColor) s.color = given.color;
    // Comes after the font and face changes because measuring uses both. When adding, a size of 0
    // counts as 12, so 0 plus 2 gives 14. Measuring overwrites height and ascent; a font or face
    // change alone leaves them as they were.
    if (mode & kStyleSize) {
        if (mode & kStyleAdd)
            s.size = int16_t((old.size == 0 ? 12 : old.size) + given.size);
        else
            s.size = given.size;
        MeasureRunStyle(&s);
    }
    // Follows the size step so that a requested height wins over the measured one. The ascent
    // moves by the same amount as the height, which keeps the descent: height 16 with ascent 12,
    // set to 20, gives ascent 16 and still 4 below the baseline.
    if (mode & kStyleLineHeight) {
        if (mode & kStyleAdd) {
            s.height = int16_t(s.height + given.height);
            s.ascent = int16_t(s.ascent + given.height);
        } else {
            // The ascent is worked out first because it needs the old height.
            s.ascent = int16_t(s.ascent + (given.height - s.height));
            s.height = given.height;
        }
        if (s.height <= 0) s.height = 1;
    }
    return s;
}

}  // namespace

// Without an object the number passes through unchanged, so stored fonts are then plain font
// numbers. GetFontNumber does the same the other way.
int16_t ObjectFontMapper::GetFontIndex(int16_t fontNumber) {
    if (object_ == nullptr) return fontNumber;
    return int16_t(Send<GetFontIndexMethod>(object_, kSelGetFontIndex, fontNumber));
}

int16_t ObjectFontMapper::GetFontNumber(int16_t index) {
    if (object_ == nullptr) return index;
    return int16_t(Send<GetFontNumberMethod>(object_, kSelGetFontNumber, index));
}

RgbColor RgbFromColorValue(ColorValue color) {
    RgbColor rgb{};
    IndexColorToRgb16(color, &rgb);
    return rgb;
}

ColorValue ColorValueFromRgb(const RgbColor& rgb) { return RgbToColorValue(rgb); }

// The style of text drawn in the current port as it stands. Height is the sum of ascent, descent
// and leading: 9, 2 and 1 give a height of 12 with ascent 9.
RunStyle PortRunStyle() {
    RunStyle style{};
    style.font = GetPortTextFont();
    style.face = GetPortTextFace();
    style.size = GetPortTextSize();
    GetPortForeRgb(&style.color);
    TextMetricsRecord metrics{};
    GetPortFontMetrics(&metrics);
    style.height = int16_t(metrics.ascent + metrics.descent + metrics.leading);
    style.ascent = metrics.ascent;
    return style;
}

RunStyle RunStyleFromSpec(const TextStyleSpec& spec) {
    RunStyle style{};
    style.height = spec.lineHeight;
    style.ascent = spec.ascent;
    style.font = spec.font;
    style.face = spec.style;
    style.size = spec.size;
    style.color = RgbFromColorValue(spec.textColor);
    return style;
}

// The caller owns the result and releases it with TextEditDisposeStyle. Without an initial style
// the current port supplies one, so the right port must be selected before the call.
StyleRecord* TextEditNewStyleRecord(uint16_t length, const TextStyleSpec* initialStyle) {
    auto* styles = new (std::nothrow) StyleRecord;
    if (styles == nullptr) return nullptr;
    const RunStyle style = initialStyle != nullptr ? RunStyleFromSpec(*initialStyle) : PortRunStyle();
    // One run covers everything, and a closing run with index -1 stands at length + 1. The extra
    // position lets the caret offset at the end of the text still fall inside the last real run.
    // For 10 characters the starts are 0 and 11.
    styles->runs = {StyleRun{0, 0}, StyleRun{uint16_t(length + 1), -1}};
    styles->table = {StyleTableEntry{1, style}};
    styles->lineHeights = {LineHeightEntry{style.height, style.ascent}};
    return styles;
}

void TextEditDisposeStyle(StyleRecord* styles) { delete styles; }

// Finds the run that covers an offset and reports where it starts and where the next one begins.
// An offset on a boundary belongs to the run starting there, and one past the end gives the last
// real run. A plain record answers as a single run 0 over the whole text.
int32_t TextEditFindRun(TextEditRecord* record, uint16_t offset, uint16_t* start, uint16_t* end) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr || styles->runs.size() < 2) {
        *start = 0;
        *end = uint16_t(record->length + 1);
        return 0;
    }
    int32_t lo = 0;
    // Binary search that keeps the start of run lo at or below the offset and stops when lo and hi
    // are neighbours. With starts 0, 4, 9 and closing 21, offset 4 tries run 1 and moves lo there,
    // tries run 2 and moves hi there, then stops at run 1 with the range 4 to 9.
    int32_t hi = styles->RunCount();
    int32_t mid = 0;
    for (;;) {
        mid = (lo + hi) / 2;
        if (mid == lo) break;
        if (offset < styles->runs[size_t(mid)].start)
            hi = mid;
        else
            lo = mid;
    }
    *start = styles->runs[size_t(mid)].start;
    *end = styles->runs[size_t(mid) + 1].start;
    return mid;
}

// A run number out of range is brought to the nearest real run, so the closing run's empty style
// is not handed out.
void TextEditGetRunStyle(TextEditRecord* record, int32_t run, RunStyle* out) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr) {
        *out = PlainStyle(record);
        return;
    }
    *out = StyleOfRun(styles, size_t(std::clamp<int32_t>(run, 0, styles->RunCount() - 1)));
}

// For a range this is the style of its first character. For a caret it is the style that typing
// would take: the pending insertion style if there is one, otherwise that of a neighbouring
// character.
void TextEditStyleAtOffset(RunStyle* out, TextEditRecord* record, uint16_t start, uint16_t end) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr) {
        *out = PlainStyle(record);
        return;
    }
    uint16_t runStart = 0, runEnd = 0;
    if (start == end) {
        if (styles->hasInsertionStyle) {
            *out = styles->insertionStyle;
            return;
        }
        const uint8_t* text = TextBytes(record);
        // A caret takes the character before it, except at the start of a line that follows a
        // return, where it takes the one after. At the very end of the text there is none after,
        // so the one before is used even if it is a return.
        if (start > 0 && (start >= record->length || text[start - 1] != kCharReturn)) {
            TextEditGetRunStyle(record, TextEditFindRun(record, uint16_t(start - 1), &runStart, &runEnd), out);
            return;
        }
    }
    TextEditGetRunStyle(record, TextEditFindRun(record, start, &runStart, &runEnd), out);
}

int16_t TextEditGetStyle(TextEditRecord* record, uint16_t offset, uint8_t* style12, int16_t* height,
                         int16_t* ascent) {
    RunStyle style{};
    TextEditStyleAtOffset(&style, record, offset, offset);
    // The caller's buffer must hold 12 bytes: font, face, size and the three colour parts, two
    // bytes each, low byte first. Null is allowed for this and for the other two results.
    if (style12 != nullptr) {
        ByteWriter w;
        w.I16(style.font);
        w.I16(style.face);
        w.I16(style.size);
        w.U16(style.color.red);
        w.U16(style.color.green);
        w.U16(style.color.blue);
        std::memcpy(style12, w.bytes.data(), 12);
    }
    if (height != nullptr) *height = style.height;
    if (ascent != nullptr) *ascent = style.ascent;
    return style.ascent;
}

// Without colour the port keeps the foreground it had.
void TextEditApplyStyleToPort(const RunStyle& style, bool withColor) {
    SetPortTextStyle(TextStyleRecord{style.font, style.face, style.size});
    if (withColor) SetPortForeRgb(style.color);
}

// Copies a neighbouring character's style into the insertion style, which TextEditStyleAtOffset
// then prefers for a caret until it is cleared. It replaces an insertion style already there.
void TextEditSetInsertionStyle(TextEditRecord* record, uint16_t offset, bool useBefore) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr) return;
    offset = std::min(offset, record->length);
    uint16_t at = offset;
    if (useBefore && offset > 0) {
        const uint8_t* text = TextBytes(record);
        // Same choice as in TextEditStyleAtOffset: after a return the next line's style is used,
        // unless the caret is at the end of the text. The two must agree, or a caret would report
        // one style and set another.
        if (!(text[offset - 1] == kCharReturn && offset != record->length)) at = uint16_t(offset - 1);
    }
    uint16_t runStart = 0, runEnd = 0;
    RunStyle style{};
    TextEditGetRunStyle(record, TextEditFindRun(record, at, &runStart, &runEnd), &style);
    styles->insertionStyle = style;
    styles->hasInsertionStyle = true;
}

void TextEditClearInsertionStyle(TextEditRecord* record) {
    if (StyleRecord* styles = Styles(record)) styles->hasInsertionStyle = false;
}

// Makes a run begin at the offset without changing how anything looks. The new run shares the old
// one's table entry, hence the extra use. TextEditMergeRuns would undo the split, so merging waits
// until the new run has its own style.
void TextEditSplitRun(TextEditRecord* record, uint16_t offset) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr) return;
    uint16_t start = 0, end = 0;
    const int32_t run = TextEditFindRun(record, offset, &start, &end);
    // Only characters are split from each other: never at or past the end.
    if (start == offset || offset >= end || offset >= record->length) return;
    const int16_t index = styles->runs[size_t(run)].styleIndex;
    styles->runs.insert(styles->runs.begin() + run + 1, StyleRun{offset, index});
    Use(styles, index, 1);
}

// Takes the range out of the run table and closes the gap. Offsets are those before the deletion.
// With starts 0, 5, 10 and closing 21, deleting 3 to 12 drops the run at 5, moves the one at 10 to
// 3 and the closing one to 12.
void TextEditDeleteRuns(TextEditRecord* record, uint16_t start, uint16_t end) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr || start >= end) return;
    std::vector<StyleRun>& runs = styles->runs;
    std::vector<StyleRun> kept;
    kept.reserve(runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        const bool closing = k + 1 == runs.size();
        // Goes if it lies wholly inside the range. The last real run ends one past the text,
        // beyond a range within it, so it survives even when all the text is deleted and its style
        // carries on for new typing.
        if (!closing && runs[k].start >= start && runs[k + 1].start <= end) {
            Use(styles, runs[k].styleIndex, -1);
            continue;
        }
        StyleRun run = runs[k];
        // A run that begins inside the range and reaches beyond it first moves to the range's end;
        // the next line then slides it down with the runs after it.
        if (run.start > start && run.start < end) run.start = end;
        if (run.start >= end) run.start = uint16_t(run.start - (end - start));
        kept.push_back(run);
    }
    runs.swap(kept);
    TextEditMergeRuns(styles);
}

// Restores the table's rules after an edit: the first run starts at 0, no neighbours share an
// entry, none is empty, and the closing run comes last. Run numbers found before the call may be
// wrong after it.
void TextEditMergeRuns(StyleRecord* styles) {
    std::vector<StyleRun>& runs = styles->runs;
    if (runs.size() < 2) return;
    std::vector<StyleRun> merged;
    merged.reserve(runs.size());
    for (size_t k = 0; k + 1 < runs.size(); ++k) {
        // A run of no characters (one at the end of the text included), or
        // of its neighbour's style, goes.
        const bool empty = runs[k].start == runs[k + 1].start || (k > 0 && runs[k].start + 1 >= runs.back().start);
        if (empty || (!merged.empty() && merged.back().styleIndex == runs[k].styleIndex)) {
            Use(styles, runs[k].styleIndex, -1);
            continue;
        }
        merged.push_back(runs[k]);
    }
    // Empty text can lose its last run above. The first is put back, and the use released in the
    // loop is counted again.
    if (merged.empty()) {
        merged.push_back(runs[0]);
        Use(styles, runs[0].styleIndex, 1);
    }
    // If leading runs were dropped, the first one left is stretched back to cover the text from 0.
    merged[0].start = 0;
    merged.push_back(runs.back());
    runs.swap(merged);
}

// Returns an equal entry in use, else a free one overwritten, else a new one. A new or reused
// entry has count 0, so the caller must count its use before the next call or that call may
// overwrite it.
int16_t TextEditAddStyle(StyleRecord* styles, const RunStyle& style) {
    int16_t freeEntry = -1;
    for (int16_t i = 0; i < styles->StyleCount(); ++i) {
        const StyleTableEntry& entry = styles->table[size_t(i)];
        if (entry.useCount > 0 && EqualRunStyles(entry.style, style)) return i;
        if (entry.useCount <= 0) freeEntry = i;
    }
    if (freeEntry >= 0) {
        styles->table[size_t(freeEntry)] = StyleTableEntry{0, style};
        return freeEntry;
    }
    styles->table.push_back(StyleTableEntry{0, style});
    return int16_t(styles->table.size() - 1);
}

// The selection's ends become run boundaries, so the selected characters can be changed by whole
// runs.
void TextEditSplitRunAtSelection(TextEditRecord* record) {
    TextEditSplitRun(record, record->selectionStart);
    TextEditSplitRun(record, record->selectionEnd);
}

// Call it after the characters are in and the record's length includes them, since
// TextEditSplitRun refuses offsets at or past the length. The scrap's styles come first, then the
// typed style; with neither, the new text keeps the style of the run it landed in.
void TextEditInsertRuns(TextEditRecord* record, uint16_t at, uint16_t count, const StyleScrap* scrap,
                        const RunStyle* typed) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr || count == 0) return;
    // A run starting exactly at the insertion point stays, so it grows over the new text. With
    // starts 0 and 5 and closing 11, inserting 3 at 5 moves only the closing run, to 14; the
    // splits below then cut the runs at 5 and 8.
    for (StyleRun& run : styles->runs)
        if (run.start > at) run.start = uint16_t(run.start + count);
    TextEditSplitRun(record, at);
    TextEditSplitRun(record, uint16_t(at + count));
    // Styles one run from a relative offset up to the next boundary. Scrap entries must come in
    // ascending order: each later one splits off the tail of the run before it and gives it its
    // own style. Entries beyond the inserted count are skipped.
    auto give = [&](uint32_t relative, const RunStyle& style) {
        if (relative >= count) return;
        const size_t run = RunStartingAt(record, uint16_t(at + relative));
        const int16_t index = TextEditAddStyle(styles, style);
        Use(styles, styles->runs[run].styleIndex, -1);
        Use(styles, index, 1);
        styles->runs[run].styleIndex = index;
    };
    if (scrap != nullptr && !scrap->empty()) {
        for (const StyleScrapEntry& entry : *scrap) give(entry.start, entry.style);
    } else if (typed != nullptr) {
        give(0, *typed);
    }
    TextEditMergeRuns(styles);
}

// Fills the heights of lines first to last, both included and clipped to the table. The table has
// one entry more than there are lines, for the position after the last line, and takes the style
// at the end of the text.
void TextEditComputeLineHeights(TextEditRecord* record, int32_t first, int32_t last) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr) return;
    const int32_t lines = record->lineCount;
    if (styles->lineHeights.size() < size_t(lines) + 1) styles->lineHeights.resize(size_t(lines) + 1);
    first = std::max(first, 0);
    last = std::min(last, lines);
    for (int32_t i = first; i <= last; ++i) {
        uint16_t runStart = 0, runEnd = 0;
        if (i == lines) {
            RunStyle style{};
            TextEditGetRunStyle(record, TextEditFindRun(record, record->length, &runStart, &runEnd), &style);
            styles->lineHeights[size_t(i)] = LineHeightEntry{style.height, style.ascent};
            continue;
        }
        const uint16_t from = record->lineStarts[size_t(i)];
        const uint16_t to = record->lineStarts[size_t(i) + 1];
        const int32_t first = TextEditFindRun(record, from, &runStart, &runEnd);
        int16_t ascent = 0;
        int16_t descent = 0;
        // Ascent and descent are maximised apart, since runs share a baseline. Height 20 with
        // ascent 12 beside height 18 with ascent 14 gives 14 + 8 = 22, more than either. The first
        // run counts even on an empty line.
        for (int32_t run = first; run < styles->RunCount(); ++run) {
            if (run != first && styles->runs[size_t(run)].start >= to) break;
            const RunStyle& style = StyleOfRun(styles, size_t(run));
            ascent = std::max(ascent, style.ascent);
            descent = std::max<int16_t>(descent, int16_t(style.height - style.ascent));
        }
        styles->lineHeights[size_t(i)] = LineHeightEntry{int16_t(std::min(ascent + descent, int(kMaxVertical))), ascent};
    }
}

// Answers whether all asked attributes are the same over the selection, and clears from the mask
// those that differ. The values come from the selection's start. A caret or a plain record has
// just one style, so the answer is true.
bool TextEditContinuousStyle(TextEditRecord* record, uint16_t* mode, RunStyle* out) {
    *mode &= 0x1df;
    TextEditStyleAtOffset(out, record, record->selectionStart, record->selectionEnd);
    StyleRecord* styles = Styles(record);
    if (styles == nullptr || record->selectionStart >= record->selectionEnd) return true;
    const uint16_t asked = *mode;
    uint16_t runStart = 0, runEnd = 0;
    const int32_t first = TextEditFindRun(record, record->selectionStart, &runStart, &runEnd);
    // One back from the end, so that a run starting right after the selection doesn't count.
    const int32_t last = TextEditFindRun(record, uint16_t(record->selectionEnd - 1), &runStart, &runEnd);
    const RunStyle base = StyleOfRun(styles, size_t(first));
    int16_t common = base.face;
    bool anyFace = false;
    for (int32_t run = first; run <= last; ++run) {
        const RunStyle& s = StyleOfRun(styles, size_t(run));
        if (s.font != base.font) *mode &= uint16_t(~kStyleFont);
        if (s.size != base.size) *mode &= uint16_t(~kStyleSize);
        if (s.height != base.height) *mode &= uint16_t(~kStyleLineHeight);
        if (s.color.red != base.color.red || s.color.green != base.color.green || s.color.blue != base.color.blue)
            *mode &= uint16_t(~kStyleColor);
        common = int16_t(common & s.face);
        anyFace |= s.face != 0;
    }
    // Faces agree if all runs share at least one bit or all are 0. Faces 3 and 1 agree and report
    // 1; faces 1 and 2, or 0 and 1, do not.
    if (anyFace && common == 0) *mode &= uint16_t(~kStyleFace);
    if (*mode & kStyleFace) out->face = common;
    return *mode == asked;
}

void TextEditSetStyleEx(TextEditRecord* record, uint16_t mode, const RunStyle& style, bool redraw, bool isDefault) {
    StyleRecord* styles = Styles(record);
    if (styles == nullptr) return;
    TextEditPortState state;
    TextEditEnterPort(&state, redraw, record);
    FaceChange face;
    if (mode & kStyleFace) {
        // Face 0 clears all bits, which means plain. Replacing clears all bits not given, leaving
        // exactly the given face. Otherwise the given bits are added.
        face.set = style.face;
        if (style.face == 0) face.clear = int16_t(~0);
        if (mode & kStyleReplaceFace) face.clear = int16_t(~style.face);
        if ((mode & kStyleToggleFace) && style.face != 0) {
            uint16_t ask = kStyleFace;
            RunStyle common{};
            // Toggling turns off the bits that all runs share and turns on the rest: given 3 over
            // a common 1, it clears 1 and sets 2. If the runs have no common face, the given bits
            // are set everywhere, so a mixed selection becomes uniform first.
            if (TextEditContinuousStyle(record, &ask, &common)) {
                face.clear = int16_t(style.face & common.face);
                face.set = int16_t(style.face & ~common.face);
            }
        }
    }
    const uint16_t a = record->selectionStart;
    const uint16_t b = record->selectionEnd;
    if (a == b) {
        TextEditSetInsertionStyle(record, b, true);
        styles->insertionStyle = ChangedStyle(styles->insertionStyle, mode, style, face);
    }
    // Entry 0 is changed in place, so runs naming it change wherever they are. That is why the
    // default case lays out the whole text again below.
    if (isDefault && !styles->table.empty())
        styles->table[0].style = ChangedStyle(styles->table[0].style, mode, style, face);

    auto change = [&](size_t run) {
        // A copy is needed twice over: runs outside the selection may share the entry, and
        // TextEditAddStyle may move the table and leave a reference dangling.
        const RunStyle copy = ChangedStyle(StyleOfRun(styles, run), mode, style, face);
        if (EqualRunStyles(copy, StyleOfRun(styles, run))) return;
        const int16_t index = TextEditAddStyle(styles, copy);
        Use(styles, styles->runs[run].styleIndex, -1);
        Use(styles, index, 1);
        styles->runs[run].styleIndex = index;
    };
    if (a < b) {
        // Splitting first makes the selection a row of whole runs, so the test on run starts alone
        // picks exactly the selected characters.
        TextEditSplitRun(record, a);
        TextEditSplitRun(record, b);
        for (size_t run = 0; run + 1 < styles->runs.size(); ++run)
            if (styles->runs[run].start >= a && styles->runs[run].start < b) change(run);
    }
    // The lines to lay out again: those of the changed characters.
    uint16_t from = a, to = b;
    if (a == b && a == record->length) {
        // The run at the end changes whole, and with it the heights of every line it covers.
        uint16_t runStart = 0, runEnd = 0;
        change(size_t(TextEditFindRun(record, a, &runStart, &runEnd)));
        from = runStart;
    }
    TextEditMergeRuns(styles);
    TextEditLeavePort(&state);
    if (isDefault)
        TextEditRecalc(record, 0, record->length, record->length, redraw);
    else
        TextEditRecalc(record, from, to, uint16_t(to - from), redraw);
}

void TextEditSetStyle(TextEditRecord* record, uint16_t mode, const RunStyle& style, bool redraw) {
    TextEditSetStyleEx(record, mode, style, redraw, false);
}

// Works on the plain record's own fields and returns whether anything changed; a styled record is
// refused with false. It lays nothing out itself. Sizes, heights and ascents of 0 or less are
// ignored.
bool TextEditSetPlainStyle(TextEditRecord* record, const TextStyleSpec& style) {
    if (IsStyledRecord(record)) return false;
    const uint16_t mode = style.flags;
    bool changed = false;
    auto set = [&](int16_t* field, int16_t value) {
        if (*field != value) {
            *field = value;
            changed = true;
        }
    };
    if (mode & kStyleFont) set(&record->font, style.font);
    if (mode & kStyleFace) set(&record->face, (mode & kStyleToggleFace) ? int16_t(record->face ^ style.style) : style.style);
    if ((mode & kStyleSize) && style.size > 0) {
        set(&record->size, style.size);
        // Measured only if no line height was asked for, and after font and face are set because
        // both affect it. The record's port is current meanwhile, and the caller's is put back.
        if (!(mode & kStyleLineHeight)) {
            TextStyleSpec measured{};
            measured.font = record->font;
            measured.style = record->face;
            measured.size = record->size;
            GraphicsPort* previous = nullptr;
            if (record->port != nullptr) previous = ExchangePort(record->port);
            MeasureTextStyle(&measured);
            if (record->port != nullptr) SelectPort(previous);
            set(&record->lineHeight, measured.lineHeight);
            set(&record->ascent, measured.ascent);
        }
    }
    if ((mode & kStyleLineHeight) && style.lineHeight > 0) {
        set(&record->lineHeight, style.lineHeight);
        // A height given without an ascent uses the text size as the ascent.
        if (!(mode & kStyleAscent)) set(&record->ascent, record->size);
    }
    if ((mode & kStyleAscent) && style.ascent > 0) set(&record->ascent, style.ascent);
    if (mode & kStyleAlignment) set(&record->justification, style.alignment);
    if (mode & kStyleColor) changed = true;   // a plain record keeps no colour
    return changed;
}

// Lists the styles of a range with offsets counted from its start. The first run is clipped to the
// range: runs at 0 and 5 over the range 3 to 8 give entries at 0 and 2. TextEditInsertRuns takes
// the result as it is.
StyleScrap TextEditBuildStyleScrap(TextEditRecord* record, uint16_t start, uint16_t end) {
    StyleScrap scrap;
    StyleRecord* styles = Styles(record);
    if (styles == nullptr || start >= end) return scrap;
    uint16_t runStart = 0, runEnd = 0;
    const int32_t first = TextEditFindRun(record, start, &runStart, &runEnd);
    const int32_t last = TextEditFindRun(record, uint16_t(end - 1), &runStart, &runEnd);
    for (int32_t run = first; run <= last; ++run) {
        const uint16_t at = std::max(styles->runs[size_t(run)].start, start);
        scrap.push_back(StyleScrapEntry{uint32_t(at - start), StyleOfRun(styles, size_t(run))});
    }
    return scrap;
}

// A caret gives one entry with the style typing would take, so a styled record does not return an
// empty scrap.
StyleScrap TextEditGetStyleScrap(TextEditRecord* record) {
    if (Styles(record) == nullptr) return {};
    if (record->selectionStart < record->selectionEnd)
        return TextEditBuildStyleScrap(record, record->selectionStart, record->selectionEnd);
    RunStyle style{};
    TextEditStyleAtOffset(&style, record, record->selectionStart, record->selectionEnd);
    return StyleScrap{StyleScrapEntry{0, style}};
}

// Does nothing between a plain and a styled record. Runs are copied with their offsets, so the
// target's text must be as long as the source's for the closing run to fit.
void TextEditCopyStyle(TextEditRecord* source, TextEditRecord* target) {
    const bool styled = IsStyledRecord(source);
    if (styled != IsStyledRecord(target)) return;
    if (styled) {
        if (source->styles != nullptr && target->styles != nullptr) *target->styles = *source->styles;
    } else {
        target->font = source->font;
        target->face = source->face;
        target->size = source->size;
    }
    target->lineHeight = source->lineHeight;
    target->ascent = source->ascent;
    target->justification = source->justification;
    target->noWrap = source->noWrap;
    target->insertLines = source->insertLines;
    target->textMode = source->textMode;
}

// A deep copy with its own runs and table, owned by the caller.
StyleRecord* TextEditCloneStyle(const StyleRecord* styles) {
    if (styles == nullptr) return nullptr;
    return new (std::nothrow) StyleRecord(*styles);
}

TextEditRecord* TextEditDuplicate(TextEditRecord* record) {
    // The new record is made while the source's port is current, and the caller's port is restored
    // before any early return.
    GraphicsPort* previous = record->port != nullptr ? ExchangePort(record->port) : nullptr;
    TextEditRecord* copy = IsStyledRecord(record) ? TextEditNewStyled(record->destination, record->view)
                                                  : TextEditNew(record->destination, record->view);
    if (record->port != nullptr) SelectPort(previous);
    if (copy == nullptr) return nullptr;
    if (!ResizeHandle(copy->text, record->length)) {
        TextEditDispose(copy);
        return nullptr;
    }
    if (record->length > 0) std::memcpy(HandleData(copy->text), TextBytes(record), record->length);
    copy->length = record->length;
    copy->port = record->port;
    // Comes after the text and length are in place, because the copied runs cover the source's
    // full length.
    TextEditCopyStyle(record, copy);
    // Line starts are not copied. With a count of -1, TextEditComputeLineHeights finds no line to
    // measure.
    copy->lineCount = -1;
    return copy;
}

// ---- Stored forms

std::vector<uint8_t> StyleRecordBytes(const StyleRecord* styles) {
    ByteWriter w;
    // The run count leaves out the closing run, though it is written below. One run therefore
    // gives a 20-byte header and two 4-byte entries, 28 bytes. Line heights and insertion style
    // are not stored, so their handle fields are 0.
    w.I16(styles->RunCount());
    w.I16(styles->StyleCount());
    w.U32(0);   // style table handle
    w.U32(0);   // line-height handle
    w.U32(0);   // reserved
    w.U32(0);   // insertion style handle
    for (const StyleRun& run : styles->runs) {
        w.U16(run.start);
        w.I16(run.styleIndex);
    }
    // The move matters: a member of a local object would otherwise be copied on return.
    return std::move(w.bytes);
}

// Each entry takes 18 bytes: the use count and the 16 of WriteRunStyle.
std::vector<uint8_t> StyleTableBytes(const StyleRecord* styles) {
    ByteWriter w;
    for (const StyleTableEntry& entry : styles->table) {
        w.I16(entry.useCount);
        WriteRunStyle(&w, entry.style, entry.style.font);
    }
    return std::move(w.bytes);
}

namespace {

// Runs and table from stored bytes into a scratch record; false when they
// are not a whole, consistent run table.
bool ParseStyleParts(const uint8_t* record, uint32_t recordSize, const uint8_t* table, uint32_t tableSize,
                     StyleRecord* out) {
    // The minimum is tested first, so the unsigned subtraction can't wrap.
    if (recordSize < kStyleRecordHeaderSize || (recordSize - kStyleRecordHeaderSize) % kStyleRunSize != 0 ||
        tableSize % kStyleTableEntrySize != 0)
        return false;
    ByteReader r(record, recordSize);
    int16_t runCount = 0, styleCount = 0;
    r.I16(&runCount);
    r.I16(&styleCount);
    // Skips the stored handles and the reserved field, which mean nothing in a block read back.
    r.Take(16);
    const uint32_t runEntries = (recordSize - kStyleRecordHeaderSize) / kStyleRunSize;
    // Both counts must match the sizes given before anything is allocated from them. The run
    // entries number one more than the count because of the closing run.
    if (runCount < 1 || uint32_t(runCount) + 1 != runEntries || styleCount < 1 ||
        uint32_t(styleCount) != tableSize / kStyleTableEntrySize)
        return false;
    out->runs.resize(runEntries);
    for (StyleRun& run : out->runs) {
        r.U16(&run.start);
        r.I16(&run.styleIndex);
    }
    ByteReader t(table, tableSize);
    out->table.resize(size_t(styleCount));
    for (StyleTableEntry& entry : out->table) {
        t.I16(&entry.useCount);
        ReadRunStyle(&t, &entry.style);
    }
    // One test covers all the reads above, as a reader stays failed.
    if (r.Failed() || t.Failed()) return false;
    // Runs in order from 0, each naming an entry, the last closing the table.
    if (out->runs[0].start != 0 || out->runs.back().styleIndex != -1) return false;
    for (size_t k = 0; k + 1 < out->runs.size(); ++k) {
        if (out->runs[k].styleIndex < 0 || out->runs[k].styleIndex >= styleCount) return false;
        // Starts must rise strictly, since an empty or backward run would upset the search in
        // TextEditFindRun.
        if (out->runs[k + 1].start <= out->runs[k].start) return false;
    }
    // Use counts are the runs' own; a damaged count is put right.
    std::vector<int16_t> counts(size_t(styleCount), 0);
    for (size_t k = 0; k + 1 < out->runs.size(); ++k) ++counts[size_t(out->runs[k].styleIndex)];
    for (size_t i = 0; i < out->table.size(); ++i) out->table[i].useCount = counts[i];
    return true;
}

}  // namespace

bool StyleRecordFromBytes(StyleRecord* styles, const uint8_t* record, uint32_t recordSize, const uint8_t* table,
                          uint32_t tableSize) {
    // Parsing goes into a scratch record, so bad bytes leave the caller's styles untouched. On
    // success only runs and table are replaced; line heights still belong to the old styles until
    // they are computed again.
    StyleRecord parsed;
    if (!ParseStyleParts(record, recordSize, table, tableSize, &parsed)) return false;
    styles->runs = std::move(parsed.runs);
    styles->table = std::move(parsed.table);
    return true;
}

// Has to agree with what TextEditWriteStyleData writes; font descriptions are included there when
// no mapper is given. The result is rounded up to even: 57 becomes 58, 56 stays.
uint32_t TextEditStyleDataSize(const StyleRecord* styles, bool withFontDescriptions) {
    const uint32_t r = kStyleRecordHeaderSize + kStyleRunSize * uint32_t(styles->runs.size());
    const uint32_t s = kStyleTableEntrySize * uint32_t(styles->table.size());
    uint32_t size = kStyleBlockHeaderSize + r + s;
    if (withFontDescriptions) size += kStoredFontDescriptionSize * uint32_t(styles->table.size());
    return (size + 1) & ~uint32_t(1);
}

// Writes a header of two sizes and a version, then the run record, then the table. Returns the
// offset just past the data, or 0 on failure. With a mapper the fonts are stored as its indexes;
// without one, a description of each entry's font follows in table order.
uint32_t TextEditWriteStyleData(Handle block, uint32_t offset, const StyleRecord* styles, StyleFontMapper* mapper) {
    if (block == nullptr || styles == nullptr) return 0;
    const std::vector<uint8_t> record = StyleRecordBytes(styles);
    ByteWriter w;
    w.U32(uint32_t(record.size()));
    w.U32(kStyleTableEntrySize * uint32_t(styles->table.size()));
    w.U16(kStyleBlockVersion);
    w.Bytes(record.data(), uint32_t(record.size()));
    for (const StyleTableEntry& entry : styles->table) {
        w.I16(entry.useCount);
        WriteRunStyle(&w, entry.style, mapper != nullptr ? mapper->GetFontIndex(entry.style.font) : entry.style.font);
    }
    if (mapper == nullptr) {
        for (const StyleTableEntry& entry : styles->table) {
            uint8_t description[kFontDescriptionSize] = {};
            StoreFontDescription(entry.style.font, description);
            // The stored form keeps names of at most 31 characters.
            if (description[2] > kStoredFontDescriptionSize - 3) description[2] = kStoredFontDescriptionSize - 3;
            // Bytes after the name are cleared, so the same font is stored the same way each time.
            for (uint32_t i = 3 + description[2]; i < kFontDescriptionSize; ++i) description[i] = 0;
            w.Bytes(description, kStoredFontDescriptionSize);
        }
    }
    if (w.bytes.size() % 2 != 0) w.bytes.push_back(0);
    const uint32_t end = offset + uint32_t(w.bytes.size());
    // The block grows if needed but is not cut, so data after the written part stays. The data
    // pointer is fetched after the resize, which may move the block.
    if (GetHandleSize(block) < end && !ResizeHandle(block, end)) return 0;
    std::memcpy(static_cast<uint8_t*>(HandleData(block)) + offset, w.bytes.data(), w.bytes.size());
    return end;
}

// The counterpart of TextEditWriteStyleData; the mapper must be given or left out as it was when
// writing, or the fonts are misread. Returns the offset past the data, or 0 with the styles
// unchanged.
uint32_t TextEditReadStyleData(Handle block, uint32_t offset, StyleRecord* styles, StyleFontMapper* mapper) {
    if (block == nullptr || styles == nullptr) return 0;
    const uint32_t size = GetHandleSize(block);
    // Tested before the size is reduced by the offset, which would wrap otherwise.
    if (offset > size) return 0;
    ByteReader r(static_cast<const uint8_t*>(HandleData(block)) + offset, size - offset);
    uint32_t recordSize = 0, tableSize = 0;
    uint16_t version = 0;
    if (!r.U32(&recordSize) || !r.U32(&tableSize) || !r.U16(&version) || version != kStyleBlockVersion) return 0;
    if (recordSize > size || tableSize > size) return 0;
    const uint8_t* record = r.Take(recordSize);
    const uint8_t* table = r.Take(tableSize);
    if (record == nullptr || table == nullptr) return 0;
    StyleRecord parsed;
    if (!ParseStyleParts(record, recordSize, table, tableSize, &parsed)) return 0;
    if (mapper != nullptr) {
        for (StyleTableEntry& entry : parsed.table) entry.style.font = mapper->GetFontNumber(entry.style.font);
    } else {
        for (StyleTableEntry& entry : parsed.table) {
            const uint8_t* stored = r.Take(kStoredFontDescriptionSize);
            if (stored == nullptr) return 0;
            uint8_t description[kFontDescriptionSize] = {};
            std::memcpy(description, stored, kStoredFontDescriptionSize);
            if (description[2] > kStoredFontDescriptionSize - 3) description[2] = kStoredFontDescriptionSize - 3;
            const int16_t number = FontNumberFromDescription(description);
            // A description without a known name keeps the number it was stored with.
            if (number >= 0) entry.style.font = number;
        }
    }
    // Reached only when all parts, font descriptions included, have been read. Line heights are
    // left for the caller to recompute.
    styles->runs = std::move(parsed.runs);
    styles->table = std::move(parsed.table);
    uint32_t end = offset + r.Offset();
    // Steps over the pad byte only where the block has one, so the result stays within its size.
    if (end % 2 != 0 && end < size) ++end;
    return end;
}

// A 2-byte count, then 20 bytes an entry: the 4-byte offset and the 16-byte style. Two entries
// make 42 bytes.
std::vector<uint8_t> StyleScrapBytes(const StyleScrap& scrap) {
    ByteWriter w;
    w.I16(int16_t(scrap.size()));
    for (const StyleScrapEntry& entry : scrap) {
        w.U32(entry.start);
        WriteRunStyle(&w, entry.style, entry.style.font);
    }
    return std::move(w.bytes);
}

bool StyleScrapFromBytes(const uint8_t* bytes, uint32_t size, StyleScrap* out) {
    ByteReader r(bytes, size);
    int16_t count = 0;
    // The count is checked against the bytes left before room is made for it. Reading it proved
    // there were at least 2 bytes, so the subtraction can't wrap. Extra bytes at the end are
    // accepted, and a refusal here leaves the output as it was.
    if (!r.I16(&count) || count < 0 || uint32_t(count) * kStyleScrapEntrySize > size - 2) return false;
    out->assign(size_t(count), StyleScrapEntry{});
    for (StyleScrapEntry& entry : *out) {
        r.U32(&entry.start);
        ReadRunStyle(&r, &entry.style);
    }
    return !r.Failed();
}
