// Style runs of a styled text-edit record: the runs over the text, the style
// table with its use counts, the per-line heights, the insertion style, the
// style scrap that travels with copied text, the stored style block, and the
// style operations views call.
#pragma once
#include <cstdint>
#include <vector>

#include "text/text_edit_record.h"

#pragma pack(push, 2)
struct RunStyle {
    int16_t height;
    int16_t ascent;
    int16_t font;
    int16_t face;    // bit 0x80: the group style
    int16_t size;
    RgbColor color;
};
#pragma pack(pop)
static_assert(sizeof(RunStyle) == 16);

inline bool EqualRunStyles(const RunStyle& a, const RunStyle& b) {
    return a.height == b.height && a.ascent == b.ascent && a.font == b.font && a.face == b.face && a.size == b.size &&
           a.color.red == b.color.red && a.color.green == b.color.green && a.color.blue == b.color.blue;
}

struct StyleRun {
    uint16_t start;
    int16_t styleIndex;   // -1 on the closing run
};
struct StyleTableEntry {
    int16_t useCount;     // runs naming it; 0 = free for reuse
    RunStyle style;
};
struct LineHeightEntry {
    int16_t height;
    int16_t ascent;
};
struct StyleScrapEntry {
    uint32_t start;       // relative to the start of the copied text
    RunStyle style;
};
// Styles of copied or inserted text, in text order.
using StyleScrap = std::vector<StyleScrapEntry>;

struct StyleRecord {
    std::vector<StyleRun> runs;                // runCount + 1, the last at length + 1
    std::vector<StyleTableEntry> table;
    std::vector<LineHeightEntry> lineHeights;  // lineCount + 1
    bool hasInsertionStyle = false;
    RunStyle insertionStyle{};
    int16_t RunCount() const { return int16_t(runs.size() - 1); }
    int16_t StyleCount() const { return int16_t(table.size()); }
};

// Sizes of the stored forms.
inline constexpr uint32_t kStyleRecordHeaderSize = 20;
inline constexpr uint32_t kStyleRunSize = 4;
inline constexpr uint32_t kStyleTableEntrySize = 18;
inline constexpr uint32_t kStyleScrapEntrySize = 20;
inline constexpr uint32_t kStyleBlockHeaderSize = 10;
inline constexpr uint32_t kStoredFontDescriptionSize = 34;
inline constexpr uint16_t kStyleBlockVersion = 1;
inline constexpr int16_t kFaceGroup = 0x80;

// Mode and mask bits of the style operations (also TextStyleSpec flags).
inline constexpr uint16_t kStyleFont = 1;
inline constexpr uint16_t kStyleFace = 2;
inline constexpr uint16_t kStyleSize = 4;
inline constexpr uint16_t kStyleColor = 8;
inline constexpr uint16_t kStyleReplaceFace = 0x10;
inline constexpr uint16_t kStyleAlignment = 0x20;
inline constexpr uint16_t kStyleLineHeight = 0x40;
inline constexpr uint16_t kStyleAdd = 0x80;
inline constexpr uint16_t kStyleToggleFace = 0x100;
inline constexpr uint16_t kStyleAscent = 0x200;

// The stack's font table, when style data are stored in a stack: font
// numbers become the stack's indexes on writing and back on reading.
struct StyleFontMapper {
    virtual ~StyleFontMapper() = default;
    virtual int16_t GetFontIndex(int16_t fontNumber) = 0;
    virtual int16_t GetFontNumber(int16_t index) = 0;
};
// A mapper over an object that answers GetFontIndex and GetFontNumber (the
// stack or its info record).
class ObjectFontMapper : public StyleFontMapper {
public:
    explicit ObjectFontMapper(ObjectHandle object) : object_(object) {}
    int16_t GetFontIndex(int16_t fontNumber) override;
    int16_t GetFontNumber(int16_t index) override;
private:
    ObjectHandle object_;
};

StyleRecord* TextEditNewStyleRecord(uint16_t length, const TextStyleSpec* initialStyle);
void TextEditDisposeStyle(StyleRecord* styles);
// The port's current font, face, size, fore colour and metrics as a style.
RunStyle PortRunStyle();
RunStyle RunStyleFromSpec(const TextStyleSpec& spec);

int32_t TextEditFindRun(TextEditRecord* record, uint16_t offset, uint16_t* start, uint16_t* end);
void TextEditGetRunStyle(TextEditRecord* record, int32_t run, RunStyle* out);
void TextEditStyleAtOffset(RunStyle* out, TextEditRecord* record, uint16_t start, uint16_t end);
int16_t TextEditGetStyle(TextEditRecord* record, uint16_t offset, uint8_t* style12, int16_t* height,
                         int16_t* ascent);
void TextEditApplyStyleToPort(const RunStyle& style, bool withColor);
void TextEditSetInsertionStyle(TextEditRecord* record, uint16_t offset, bool useBefore);
void TextEditClearInsertionStyle(TextEditRecord* record);
void TextEditSplitRun(TextEditRecord* record, uint16_t offset);
void TextEditDeleteRuns(TextEditRecord* record, uint16_t start, uint16_t end);
void TextEditMergeRuns(StyleRecord* styles);
int16_t TextEditAddStyle(StyleRecord* styles, const RunStyle& style);
void TextEditSplitRunAtSelection(TextEditRecord* record);
// Runs after text was inserted at `at` (count characters): the scrap's
// styles, or without one the style typed text takes there.
void TextEditInsertRuns(TextEditRecord* record, uint16_t at, uint16_t count, const StyleScrap* scrap,
                        const RunStyle* typed);
void TextEditSetStyleEx(TextEditRecord* record, uint16_t mode, const RunStyle& style, bool redraw, bool isDefault);
void TextEditSetStyle(TextEditRecord* record, uint16_t mode, const RunStyle& style, bool redraw);
bool TextEditSetPlainStyle(TextEditRecord* record, const TextStyleSpec& style);
bool TextEditContinuousStyle(TextEditRecord* record, uint16_t* mode, RunStyle* out);
StyleScrap TextEditBuildStyleScrap(TextEditRecord* record, uint16_t start, uint16_t end);
StyleScrap TextEditGetStyleScrap(TextEditRecord* record);
void TextEditCopyStyle(TextEditRecord* source, TextEditRecord* target);
StyleRecord* TextEditCloneStyle(const StyleRecord* styles);
TextEditRecord* TextEditDuplicate(TextEditRecord* record);
// Recomputes the line heights of lines first <= i <= last (and the extra
// entry when last reaches the end).
void TextEditComputeLineHeights(TextEditRecord* record, int32_t first, int32_t last);

// The stored style block. The writer resizes the block when it is too
// small and answers the offset after the block (even), or 0 when the block
// cannot grow; the reader answers the offset after the block, or 0 for a
// block too short or of another version.
uint32_t TextEditStyleDataSize(const StyleRecord* styles, bool withFontDescriptions);
uint32_t TextEditWriteStyleData(Handle block, uint32_t offset, const StyleRecord* styles, StyleFontMapper* mapper);
uint32_t TextEditReadStyleData(Handle block, uint32_t offset, StyleRecord* styles, StyleFontMapper* mapper);

// The in-memory style record and table as their stored bytes (handles as
// zeros), and back; the undo snapshot keeps them without font conversion.
std::vector<uint8_t> StyleRecordBytes(const StyleRecord* styles);
std::vector<uint8_t> StyleTableBytes(const StyleRecord* styles);
bool StyleRecordFromBytes(StyleRecord* styles, const uint8_t* record, uint32_t recordSize, const uint8_t* table,
                          uint32_t tableSize);

// The clipboard form of a style scrap ("styl").
std::vector<uint8_t> StyleScrapBytes(const StyleScrap& scrap);
bool StyleScrapFromBytes(const uint8_t* bytes, uint32_t size, StyleScrap* out);

// The colour forms.
RgbColor RgbFromColorValue(ColorValue color);
ColorValue ColorValueFromRgb(const RgbColor& rgb);
