// TextFieldInfo (TxtI), WPFieldInfo (WPFI) and DBFieldInfo (DBFI): the
// field's switches with change notification, the display format, the label
// style, their stored part and their comparison.
#include "parts/text_field_info.h"

#include <algorithm>
#include <cstring>

#include "objects/class_registration.h"
#include "objects/record_reports.h"
#include "objects/stack_info.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"

// Implements the info record behind text fields and its two variants, all three sharing the
// TextFieldInfo struct and reached through selector-bound methods. A setter that changes something
// stores the value, marks the record modified and then announces the change to the record itself;
// reading and resetting to defaults assign the fields directly instead. The flag table drives
// writing, reading and comparing of the switches, so those three stay in step. Size, write and
// read must agree byte for byte on the stored part, which starts where the superclass's part ends.
// The format handle is owned by the record and replaced through FreeFormat.
ClassRecord* TextFieldInfoClass = nullptr;
ClassRecord* WPFieldInfoClass = nullptr;
ClassRecord* DBFieldInfoClass = nullptr;

// Fills a buffer the caller provides, which needs room for 256 bytes: the count and up to 255
// characters. The other methods here take the format's text from this function, so they see the
// same clipped length.
void TextFieldInfoFormat(const TextFieldInfo* info, unsigned char* counted) {
    counted[0] = 0;
    // An empty handle has no count byte to read, and the size minus 1 below would wrap around for
    // it.
    if (info->format == nullptr || GetHandleSize(info->format) == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(HandleData(info->format));
    // The count byte is not believed beyond the handle's end: a count of 10 in a handle of 6 bytes
    // gives 5 characters.
    const uint32_t length = std::min<uint32_t>(bytes[0], GetHandleSize(info->format) - 1);
    counted[0] = uint8_t(length);
    std::memcpy(counted + 1, bytes + 1, length);
}

namespace {

// The change goes to the record itself as a Changed message, with the setter's selector naming the
// property and the value as that setter passes it.
void Announce(void* self, Selector selector, intptr_t value) {
    Send<ChangedMethod>(self, kSelChanged, selector, value);
}

// ---- The switches ---------------------------------------------------------------

template <uint8_t TextFieldInfo::*Flag>
intptr_t GetFlag(TextFieldInfo* self) {
    return self->*Flag != 0;
}

// One body serves the plain switches. Setter is only the selector that gets announced, so it has
// to be the same one the instance is bound to in the operations table.
template <uint8_t TextFieldInfo::*Flag, Selector Setter>
intptr_t SetFlag(TextFieldInfo* self, uint8_t value) {
    // Normalised to 0 or 1 before the comparison, so setting 5 over a stored 1 is no change:
    // nothing is marked or announced and the answer is 0.
    const uint8_t flag = value != 0 ? 1 : 0;
    if (self->*Flag == flag) return 0;
    // Stored and marked before the announcement, so that whoever handles it reads the new value.
    self->*Flag = flag;
    RecordSetModified(self, true);
    Announce(self, Setter, flag);
    return 1;
}

// The flags in stored-bit order; enable and insert CR are stored inverted.
struct StoredFlag {
    uint8_t TextFieldInfo::*member;
    uint32_t bit;
    // True when the stored bit means the opposite of the member: the bit is set while the member
    // is 0.
    bool inverted;
    const unsigned char* word;   // for Compare
};
// FlagWord, SetFlagsFromWord and TxtI_Compare all walk this table, so a row added here is written,
// read and, if it has a word, reported. The bits belong to the stored form and cannot be
// renumbered without misreading existing records. Rows with a null word are stored but left out of
// the comparison.
const StoredFlag kStoredFlags[] = {
    {&TextFieldInfo::showLines, kFieldFlagShowLines, false, "showlines"_counted},
    {&TextFieldInfo::wideMargins, kFieldFlagWideMargins, false, "widemargins"_counted},
    {&TextFieldInfo::lockText, kFieldFlagLockText, false, "locktext"_counted},
    {&TextFieldInfo::autoTab, kFieldFlagAutoTab, false, "autotab"_counted},
    {&TextFieldInfo::allowTabs, kFieldFlagAllowTabs, false, "allowtabs"_counted},
    {&TextFieldInfo::withKeyPressed, kFieldFlagWithKeyPressed, false, "withkeypressed"_counted},
    {&TextFieldInfo::autoScroll, kFieldFlagAutoScroll, false, "autowindowscroll"_counted},
    {&TextFieldInfo::dontWrap, kFieldFlagDontWrap, false, "dontwrap"_counted},
    {&TextFieldInfo::withScrollChanged, kFieldFlagWithScrollChanged, false, "withscrollchanged"_counted},
    {&TextFieldInfo::multiFont, kFieldFlagMultiFont, false, "multifont"_counted},
    {&TextFieldInfo::showName, kFieldFlagShowName, false, "showname"_counted},
    {&TextFieldInfo::enable, kFieldFlagDisabled, true, "enable"_counted},
    {&TextFieldInfo::insertCR, kFieldFlagNoInsertCR, true, nullptr},
    {&TextFieldInfo::fixedLineHeight, kFieldFlagFixedLineHeight, false, nullptr},
    {&TextFieldInfo::autoSelect, kFieldFlagAutoSelect, false, nullptr},
    {&TextFieldInfo::multipleLines, kFieldFlagMultipleLines, false, nullptr},
};

// A bit is set where the member's truth differs from the row's inverted mark. With enable at 1 the
// disabled bit stays clear; with enable at 0 it is set, while showLines at 1 sets its bit
// directly.
uint32_t FlagWord(const TextFieldInfo* self) {
    uint32_t word = kFieldFlagLabelFont | kFieldFlagLabelBlock;
    for (const StoredFlag& flag : kStoredFlags)
        if ((self->*flag.member != 0) != flag.inverted) word |= flag.bit;
    // Depends on the handle being present, not on its text, so an empty format is still flagged.
    // The size and write methods use the same test; if one of the three differed, a reader would
    // look for a string that is not there.
    if (self->format != nullptr) word |= kFieldFlagFormat;
    return word;
}

// The inverse of FlagWord. Every switch is assigned, so a clear bit also resets a member; a word
// of 0 leaves enable and insertCR at 1 and the other switches at 0.
void SetFlagsFromWord(TextFieldInfo* self, uint32_t word) {
    for (const StoredFlag& flag : kStoredFlags)
        self->*flag.member = ((word & flag.bit) != 0) != flag.inverted ? 1 : 0;
}

// ---- Defaults -------------------------------------------------------------------

// The label takes the record's own text style as TextInfo has just set it.
void SetLabelDefaults(TextFieldInfo* self) {
    self->labelAlign = kFieldDefaultLabelAlign;
    self->labelTextColor = self->text.component.textColor;
    // The one colour not taken from the text style: the label starts with the fixed default back
    // colour.
    self->labelBackColor = kDefaultBackColor;
    self->labelHeight = self->text.textHeight;
    self->labelFont = self->text.textFont;
    self->labelSize = self->text.textSize;
    self->labelStyle = self->text.textStyle;
    self->labelAscent = self->text.textAscent;
}

void FreeFormat(TextFieldInfo* self) {
    FreeHandle(self->format);
    // Cleared at once, so a second call or a failed allocation afterwards cannot leave a freed
    // handle behind.
    self->format = nullptr;
}

// Assigns directly, without marking or announcing anything. It also releases the format, so the
// member must already be null or a valid handle when this is called.
void SetFieldDefaults(TextFieldInfo* self) {
    self->showLines = 0;
    self->wideMargins = 0;
    self->lockText = 0;
    self->autoTab = 0;
    self->allowTabs = 0;
    self->withKeyPressed = 0;
    self->autoScroll = 1;
    self->dontWrap = 0;
    self->withScrollChanged = 0;
    self->multiFont = 0;
    self->showName = 0;
    SetLabelDefaults(self);
    self->enable = 1;
    self->insertCR = 1;
    FreeFormat(self);
    self->fixedLineHeight = 0;
    self->autoSelect = 0;
    self->multipleLines = 0;
}

intptr_t TxtI_Init(TextFieldInfo* self) {
    // The superclass goes first because the label defaults copy the text style it sets up.
    // SendSuper is given the class this method belongs to, not the class of self: a WPFieldInfo
    // passing through here must continue above TextFieldInfo, or the call would come back to this
    // method.
    SendSuper<OperationMethod>(TextFieldInfoClass, self, kSelInit);
    // SetFieldDefaults frees whatever this member holds, so a new record needs it null beforehand.
    self->format = nullptr;
    SetFieldDefaults(self);
    return 0;
}

intptr_t TxtI_SetDefault(TextFieldInfo* self) {
    SendSuper<SetDefaultMethod>(TextFieldInfoClass, self, kSelSetDefault);
    SetFieldDefaults(self);
    return 0;
}

intptr_t TxtI_Free(TextFieldInfo* self) {
    // Released before the superclass's Free, while self can still be read.
    FreeFormat(self);
    return SendSuper<OperationMethod>(TextFieldInfoClass, self, kSelFree);
}

// ---- Enable and style -----------------------------------------------------------

intptr_t TxtI_GetEnable(TextFieldInfo* self) { return self->enable != 0; }

// Runs through the same template as the other switches, but is bound among the overrides, because
// the selector is one the class inherits.
intptr_t TxtI_SetEnable(TextFieldInfo* self, uint8_t enable) {
    return SetFlag<&TextFieldInfo::enable, kSelSetEnable>(self, enable);
}

// A scrolling style and autotab exclude each other: return moves on only
// from the last line, which a scrolling field never shows for certain. Both
// scrolling styles are refused alike, so the order of setting cannot pair them.
intptr_t TxtI_SetStyle(TextFieldInfo* self, uint8_t style) {
    // With autotab on, styles 4 and 7 are refused. The answer is 0, the same as for a style that
    // was already set, so a caller cannot tell the two apart.
    if (self->autoTab != 0 && IsScrollingFieldStyle(int8_t(style))) return 0;
    if (self->text.component.style == style) return 0;
    self->text.component.style = style;
    RecordSetModified(self, true);
    Announce(self, kSelSetStyle, int8_t(style));
    return 1;
}

// ---- Display format -------------------------------------------------------------

intptr_t TxtI_GetFormat(TextFieldInfo* self, unsigned char* counted) {
    // The return value says nothing about whether there is a format; the caller looks at the count
    // byte, which is 0 for none.
    if (counted != nullptr) TextFieldInfoFormat(self, counted);
    return 0;
}

intptr_t TxtI_GetHasFormat(TextFieldInfo* self) {
    // The byte at index 3 is read below, so the handle needs at least 4 bytes. A stored format of
    // fewer than three characters therefore answers 0.
    if (self->format == nullptr || GetHandleSize(self->format) < 4) return 0;
    const auto* bytes = static_cast<const unsigned char*>(HandleData(self->format));
    return bytes[0] != 0 && bytes[3] != 3;
}

intptr_t TxtI_SetFormat(TextFieldInfo* self, const unsigned char* counted) {
    if (counted == nullptr) return 0;
    unsigned char stored[256];
    TextFieldInfoFormat(self, stored);
    // The handle is tested as well as the text: with no format yet, setting an empty form is still
    // a change and creates a handle of one byte. Texts that differ only in letter case count as
    // equal here.
    if (self->format != nullptr && EqualPStringsByMode(stored, counted, kCompareIgnoreCase)) return 0;
    // One byte more than the count, for the count byte itself: a three-character format takes 4
    // bytes.
    Handle replacement = AllocHandle(uint32_t(counted[0]) + 1);
    // Without memory the record keeps the format it had.
    if (replacement == nullptr) return 0;
    std::memcpy(HandleData(replacement), counted, size_t(counted[0]) + 1);
    // The old format is given up only once the new one is allocated and filled, which is what lets
    // the failure path above return with the record untouched.
    FreeFormat(self);
    self->format = replacement;
    RecordSetModified(self, true);
    // Announced with 0 rather than the text; a handler that wants the new format has to ask for
    // it.
    Announce(self, kSelSetFormat, 0);
    return 1;
}

// ---- Label style ----------------------------------------------------------------

intptr_t TxtI_GetTextStyleRecord(TextFieldInfo* self, TextStyleSpec* spec) {
    // The spec receives the label's style, not the text style of the record itself, which lies in
    // self->text.
    if (spec == nullptr) return 0;
    spec->font = self->labelFont;
    spec->style = self->labelStyle;
    spec->size = self->labelSize;
    spec->alignment = self->labelAlign;
    spec->textColor = self->labelTextColor;
    spec->lineHeight = self->labelHeight;
    spec->ascent = self->labelAscent;
    // Marks which members of the spec are filled in, in the same flag form that SetTextStyleRecord
    // takes as its choice of attributes.
    spec->flags = kLabelStyleFlags;
    return 0;
}

// Applies only the attributes whose flags are set and whose values differ. The steps share two
// results: changed leads to one mark and one announcement at the end, however many attributes
// moved, and metrics records that font, face or size moved, so the line height may need measuring
// again.
intptr_t TxtI_SetTextStyleRecord(TextFieldInfo* self, const TextStyleSpec* spec) {
    if (spec == nullptr) return 0;
    const uint16_t flags = spec->flags;
    bool changed = false;
    bool metrics = false;
    if ((flags & kTextAttrColor) != 0 && spec->textColor != self->labelTextColor) {
        self->labelTextColor = spec->textColor;
        changed = true;
    }
    if ((flags & kTextAttrFont) != 0 && spec->font != self->labelFont) {
        self->labelFont = spec->font;
        changed = metrics = true;
    }
    // With the toggle flag, the given bits are flipped: a label style of 3 toggled with 1 becomes
    // 2. A given style of 0 would flip nothing, so it is taken as it stands and clears the style
    // even when toggling.
    if ((flags & kTextAttrStyle) != 0) {
        const int16_t style = (flags & kTextAttrToggleStyle) != 0 && spec->style != 0
                                  ? int16_t(self->labelStyle ^ spec->style)
                                  : spec->style;
        if (style != self->labelStyle) {
            self->labelStyle = style;
            changed = metrics = true;
        }
    }
    // Zero and negative sizes are passed over rather than stored.
    if ((flags & kTextAttrSize) != 0 && spec->size > 0 && spec->size != self->labelSize) {
        self->labelSize = spec->size;
        changed = metrics = true;
    }
    // A positive line height given by the caller wins over measurement: changing the size to 14
    // with a height of 20 stores 20. With the height flag set but a height of 0 or less, the
    // measuring branch below still applies if the metrics changed.
    if ((flags & kTextAttrHeight) != 0 && spec->lineHeight > 0) {
        if (spec->lineHeight != self->labelHeight) {
            self->labelHeight = spec->lineHeight;
            changed = true;
        }
    } else if (metrics) {
        // Must come after font, style and size are all assigned, since it measures the label's
        // final combination. No change flag is needed here, because whatever set metrics also set
        // changed.
        int16_t height = 0;
        int16_t ascent = 0;
        MeasureTextStyle(self->labelFont, self->labelStyle, self->labelSize, &height, &ascent);
        self->labelHeight = height;
        self->labelAscent = ascent;
    }
    if ((flags & kTextAttrAlign) != 0 && int8_t(spec->alignment) != self->labelAlign) {
        self->labelAlign = int8_t(spec->alignment);
        changed = true;
    }
    if (!changed) return 0;
    RecordSetModified(self, true);
    // The announced value is the caller's own spec pointer, whose flags tell a handler which
    // attributes were asked for, not which of them differed.
    Announce(self, kSelSetTextStyleRecord, reinterpret_cast<intptr_t>(spec));
    return 1;
}

// ---- Stored part ----------------------------------------------------------------

uint32_t FormatLength(const TextFieldInfo* self) {
    // Taken through TextFieldInfoFormat so that the size is computed from the clipped length, the
    // one TxtI_WriteRecord puts out.
    unsigned char counted[256];
    TextFieldInfoFormat(self, counted);
    return counted[0];
}

// Has to count exactly what TxtI_WriteRecord writes for the same portable value: the superclass's
// part, 24 bytes with the flag word included, the padded format if there is a handle, and 36 bytes
// more for a portable write.
intptr_t TxtI_GetRecordSize(TextFieldInfo* self, uint8_t portable) {
    uint32_t size = uint32_t(
        SendSuper<GetRecordSizeMethod>(TextFieldInfoClass, self, kSelGetRecordSize, portable));
    size += kFieldLabelBlockSize;
    if (self->format != nullptr) size += StoredStringSize(FormatLength(self));
    if (portable != 0) size += kFieldLabelFontDescriptionSize;
    return intptr_t(size);
}

// The stored form keeps an index into the stack's font table instead of the font number. A record
// outside a stack has no table to refer to and stores kNoFontIndex.
int16_t LabelFontIndex(TextFieldInfo* self) {
    ObjectHandle stack = self->text.component.info.record.stack;
    if (stack == nullptr) return kNoFontIndex;
    const intptr_t index = Send<GetFontIndexMethod>(stack, kSelGetFontIndex, self->labelFont);
    return index < 0 ? kNoFontIndex : int16_t(index);
}

// The reverse of LabelFontIndex. Without a stack, or with a negative index, the label falls back
// to the record's text font. The stack's answer is passed on unchecked, and ReadFieldPart deals
// with a negative one.
int16_t LabelFontOfIndex(TextFieldInfo* self, int16_t index) {
    ObjectHandle stack = self->text.component.info.record.stack;
    if (stack == nullptr || index < 0) return self->text.textFont;
    return int16_t(Send<GetFontNumberMethod>(stack, kSelGetFontNumber, index));
}

// Writes the fields in the order in which ReadFieldPart takes them; a field moved in one has to
// move in the other. The superclass writes first and answers the position at which this part
// begins.
intptr_t TxtI_WriteRecord(TextFieldInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<WriteRecordMethod>(TextFieldInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.U32(FlagWord(self));
    out.U16(uint16_t(self->labelHeight));
    // A portable record cannot rely on the stack's font table, so it stores no index here and
    // carries the font's description at the end instead.
    out.I16(portable != 0 ? kNoFontIndex : LabelFontIndex(self));
    out.U16(uint16_t(self->labelSize));
    out.U16(uint16_t(self->labelStyle));
    out.U8(uint8_t(self->labelAlign));
    // The label block's length byte: 4 + 2 + 2 + 2 + 2 + 1 + 1 + 2 + 4 + 4 = 24, counted from the
    // flag word. The reader skips it without checking.
    out.U8(uint8_t(kFieldLabelBlockSize));
    out.U16(uint16_t(self->labelAscent));
    out.U32(self->labelTextColor);
    out.U32(self->labelBackColor);
    if (self->format != nullptr) {
        unsigned char counted[256];
        TextFieldInfoFormat(self, counted);
        out.CountedString(counted);
    }
    if (portable != 0) {
        // Zeroed first, so that a byte StoreFontDescription leaves alone is written as 0.
        uint8_t description[kFieldLabelFontDescriptionSize] = {};
        StoreFontDescription(self->labelFont, description);
        out.Block(description, kFieldLabelFontDescriptionSize);
    }
    return out.Result();
}

// Reads this class's part; the position after it, or kRecordFailed.
uint32_t ReadFieldPart(TextFieldInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                       uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(TextFieldInfoClass, self, kSelReadRecord, buffer,
                                                                offset, length, portable));
    // The superclass's end position must lie within the record before it is used: with start below
    // offset, the unsigned subtraction would wrap. For an offset of 100, a length of 80 and a
    // start of 150, this part has 80 - 50 = 30 bytes left.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    uint32_t word = 0;
    if (!in.U32(&word)) return kRecordFailed;

    // Everything is read into locals first and assigned only after the reader reports no failure.
    // This protects the members of this class; the superclass has already read its own part into
    // the record by now.
    uint16_t height = 0;
    int16_t fontIndex = 0;
    uint16_t size = 0;
    uint16_t style = 0;
    uint8_t align = 0;
    uint16_t ascent = 0;
    uint32_t textColor = 0;
    uint32_t backColor = 0;
    const bool block = (word & kFieldFlagLabelBlock) != 0;
    // The single reads are not tested, because a failure stays with the reader and is asked for
    // once, after the last read.
    if (block) {
        in.U16(&height);
        in.I16(&fontIndex);
        in.U16(&size);
        in.U16(&style);
        in.U8(&align);
        in.Skip(1);   // the block's length, always 24
        in.U16(&ascent);
        in.U32(&textColor);
        in.U32(&backColor);
    }
    unsigned char format[256] = {};
    const bool hasFormat = (word & kFieldFlagFormat) != 0;
    if (hasFormat) in.CountedString(format);
    // Filled only when block, label font flag and portable all hold, the same conditions under
    // which it is used below. The failure check lies in between, so a description that could not
    // be taken is not reached.
    const uint8_t* description = nullptr;
    if (block && (word & kFieldFlagLabelFont) != 0 && portable != 0)
        description = in.Take(kFieldLabelFontDescriptionSize);
    // A damaged part changes nothing.
    if (in.Failed()) return kRecordFailed;

    SetFlagsFromWord(self, word);
    if (block) {
        self->labelTextColor = textColor;
        self->labelBackColor = backColor;
        self->labelHeight = int16_t(height);
        self->labelSize = int16_t(size);
        self->labelStyle = int16_t(style);
        self->labelAlign = int8_t(align);
        // A stored ascent of 0 is replaced by three quarters of the height, with the quarter
        // rounded down: 16 gives 12, and 15 gives 15 - 3 = 12.
        self->labelAscent = ascent != 0 ? int16_t(ascent) : int16_t(int16_t(height) - int16_t(height) / 4);
        if ((word & kFieldFlagLabelFont) != 0) {
            int16_t font = -1;
            if (portable != 0) font = FontNumberFromDescription(description);
            else font = LabelFontOfIndex(self, fontIndex);
            // A font that cannot be resolved comes out negative and is replaced by the record's
            // text font, which the superclass has read by this point.
            self->labelFont = font >= 0 ? font : self->text.textFont;
        } else {
            self->labelFont = self->text.textFont;
        }
    } else {
        // For a record holding only the flag word. The defaults copy the text style just read, so
        // the label looks like the field's own text.
        SetLabelDefaults(self);
    }
    // Done whether or not the new part has a format, so that reading over a used record does not
    // keep its earlier one.
    FreeFormat(self);
    if (hasFormat) {
        // A format that cannot be kept leaves the record without one.
        self->format = AllocHandle(uint32_t(format[0]) + 1);
        if (self->format != nullptr) std::memcpy(HandleData(self->format), format, size_t(format[0]) + 1);
    }
    return in.Result();
}

intptr_t TxtI_ReadRecord(TextFieldInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    return intptr_t(ReadFieldPart(self, buffer, offset, length, portable));
}

// ---- Compare --------------------------------------------------------------------

intptr_t TxtI_Compare(TextFieldInfo* self, TextFieldInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    // The superclass creates the report and this method appends to the same handle. In each call
    // the value of other goes first and that of self second; swapping them would turn the reported
    // change around.
    auto report = reinterpret_cast<Handle>(SendSuper<CompareMethod>(TextFieldInfoClass, self, kSelCompare, other,
                                                                    owner, otherOwner, delimiter));
    // Without a report there is nothing to append to, and without other nothing to compare with,
    // so the superclass's answer is returned as it is.
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    for (const StoredFlag& flag : kStoredFlags)
        if (flag.word != nullptr)
            ReportBooleanChange(report, other->*flag.member, self->*flag.member, flag.word, delimiter);
    // The palette flag is masked out, so two colours that differ only in that bit are not reported
    // as a change.
    auto colour = [](uint32_t value) { return int32_t(value & ~kColorPaletteFlag); };
    ReportNumberChange(report, colour(other->labelTextColor), colour(self->labelTextColor),
                       "labeltext textcolor"_counted, delimiter);
    ReportNumberChange(report, colour(other->labelBackColor), colour(self->labelBackColor),
                       "labeltext backcolor"_counted, delimiter);
    ReportNumberChange(report, other->labelHeight, self->labelHeight, "labeltext height"_counted, delimiter);
    ReportNumberChange(report, other->labelSize, self->labelSize, "labeltext size"_counted, delimiter);
    ReportNumberChange(report, other->labelAscent, self->labelAscent, "labeltext ascent"_counted, delimiter);
    ReportStyleChange(report, other->labelStyle, self->labelStyle, "labeltext style"_counted, delimiter);
    ReportFontChange(report, other->labelFont, self->labelFont, "labeltext font"_counted, delimiter);
    ReportAlignmentChange(report, other->labelAlign, self->labelAlign, "labeltext align"_counted, delimiter);
    // Equal pointers here mean that both are null or the very same handle. Two separate handles
    // are compared by text, exactly and with letter case. A missing format against an empty one is
    // reported too, although both read as an empty form.
    if (self->format != other->format) {
        unsigned char own[256];
        unsigned char theirs[256];
        TextFieldInfoFormat(self, own);
        TextFieldInfoFormat(other, theirs);
        if (self->format == nullptr || other->format == nullptr || !EqualPStringsByMode(own, theirs, kCompareExact))
            ReportPropertyChange(report, "format"_counted, theirs, own, delimiter);
    }
    return reinterpret_cast<intptr_t>(report);
}

intptr_t TxtI_InitClass(ClassRecord* cls) {
    // Sets variables of the class, not of a record: the width, height and style the class offers
    // as its defaults.
    InfoRecordClassVariables& info = InfoClassVariables(cls);
    info.defaultWidth = kFieldDefaultWidth;
    info.defaultHeight = kFieldDefaultHeight;
    ComponentInfoClassVariablesOf(cls).defaultStyle = kFieldDefaultStyle;
    return 0;
}

// The operations this class introduces. Each SetFlag row names its selector twice, once for the
// announcement and once for the binding, and the two must match.
const MethodBinding kTextFieldInfoOperations[] = {
    Bind<&GetFlag<&TextFieldInfo::autoScroll>>(kSelGetAutoScroll),
    Bind<&GetFlag<&TextFieldInfo::autoSelect>>(kSelGetAutoSelect),
    Bind<&GetFlag<&TextFieldInfo::autoTab>>(kSelGetAutoTab),
    Bind<&GetFlag<&TextFieldInfo::dontWrap>>(kSelGetDontWrap),
    Bind<&GetFlag<&TextFieldInfo::fixedLineHeight>>(kSelGetFixedLineHeight),
    Bind<&TxtI_GetFormat>(kSelGetFormat),
    Bind<&TxtI_GetHasFormat>(kSelGetHasFormat),
    Bind<&GetFlag<&TextFieldInfo::insertCR>>(kSelGetInsertCR),
    Bind<&GetFlag<&TextFieldInfo::lockText>>(kSelGetLockText),
    Bind<&GetFlag<&TextFieldInfo::multiFont>>(kSelGetMultiFont),
    Bind<&GetFlag<&TextFieldInfo::multipleLines>>(kSelGetMultipleLines),
    Bind<&TxtI_GetTextStyleRecord>(kSelGetTextStyleRecord),
    Bind<&GetFlag<&TextFieldInfo::showLines>>(kSelGetShowLines),
    Bind<&GetFlag<&TextFieldInfo::showName>>(kSelGetShowName),
    Bind<&GetFlag<&TextFieldInfo::allowTabs>>(kSelGetAllowTabs),
    Bind<&GetFlag<&TextFieldInfo::wideMargins>>(kSelGetWideMargins),
    Bind<&GetFlag<&TextFieldInfo::withKeyPressed>>(kSelGetWithKeyPressed),
    Bind<&GetFlag<&TextFieldInfo::withScrollChanged>>(kSelGetWithScrollChanged),
    Bind<&SetFlag<&TextFieldInfo::autoScroll, kSelSetAutoScroll>>(kSelSetAutoScroll),
    Bind<&SetFlag<&TextFieldInfo::autoSelect, kSelSetAutoSelect>>(kSelSetAutoSelect),
    Bind<&SetFlag<&TextFieldInfo::autoTab, kSelSetAutoTab>>(kSelSetAutoTab),
    Bind<&SetFlag<&TextFieldInfo::dontWrap, kSelSetDontWrap>>(kSelSetDontWrap),
    Bind<&SetFlag<&TextFieldInfo::fixedLineHeight, kSelSetFixedLineHeight>>(kSelSetFixedLineHeight),
    Bind<&TxtI_SetFormat>(kSelSetFormat),
    Bind<&SetFlag<&TextFieldInfo::insertCR, kSelSetInsertCR>>(kSelSetInsertCR),
    Bind<&SetFlag<&TextFieldInfo::lockText, kSelSetLockText>>(kSelSetLockText),
    Bind<&SetFlag<&TextFieldInfo::multiFont, kSelSetMultiFont>>(kSelSetMultiFont),
    Bind<&SetFlag<&TextFieldInfo::multipleLines, kSelSetMultipleLines>>(kSelSetMultipleLines),
    Bind<&TxtI_SetTextStyleRecord>(kSelSetTextStyleRecord),
    Bind<&SetFlag<&TextFieldInfo::showLines, kSelSetShowLines>>(kSelSetShowLines),
    Bind<&SetFlag<&TextFieldInfo::showName, kSelSetShowName>>(kSelSetShowName),
    Bind<&SetFlag<&TextFieldInfo::allowTabs, kSelSetAllowTabs>>(kSelSetAllowTabs),
    Bind<&SetFlag<&TextFieldInfo::wideMargins, kSelSetWideMargins>>(kSelSetWideMargins),
    Bind<&SetFlag<&TextFieldInfo::withKeyPressed, kSelSetWithKeyPressed>>(kSelSetWithKeyPressed),
    Bind<&SetFlag<&TextFieldInfo::withScrollChanged, kSelSetWithScrollChanged>>(kSelSetWithScrollChanged),
};
// 15 flag getters and 15 setters, three other getters and two other setters. The sixteenth switch,
// enable, is bound among the overrides. Adding or dropping an operation means changing this number
// as well.
static_assert(std::size(kTextFieldInfoOperations) == 35);

const MethodBinding kTextFieldInfoOverrides[] = {
    Bind<&TxtI_Compare>(kSelCompare),
    Bind<&TxtI_Free>(kSelFree),
    Bind<&TxtI_GetEnable>(kSelGetEnable),
    Bind<&TxtI_Init>(kSelInit),
    Bind<&TxtI_SetDefault>(kSelSetDefault),
    Bind<&TxtI_GetRecordSize>(kSelGetRecordSize),
    Bind<&TxtI_WriteRecord>(kSelWriteRecord),
    Bind<&TxtI_ReadRecord>(kSelReadRecord),
    Bind<&TxtI_SetEnable>(kSelSetEnable),
    Bind<&TxtI_SetStyle>(kSelSetStyle),
    Bind<&TxtI_InitClass>(kSelInitClass),
};
static_assert(std::size(kTextFieldInfoOverrides) == 11);

// ---- WPFieldInfo: always multifont ----------------------------------------------

intptr_t WPFI_Init(TextFieldInfo* self) {
    SendSuper<OperationMethod>(WPFieldInfoClass, self, kSelInit);
    // After the superclass's Init, which sets the switch to 0 along with the other defaults.
    self->multiFont = 1;
    return 0;
}

intptr_t WPFI_ReadRecord(TextFieldInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const intptr_t end =
        SendSuper<ReadRecordMethod>(WPFieldInfoClass, self, kSelReadRecord, buffer, offset, length, portable);
    // The stored flag may say otherwise, so the switch is forced on again after a successful read.
    // The result is narrowed to 32 bits for the comparison, since positions and kRecordFailed
    // travel as uint32_t inside the wider return value.
    if (uint32_t(end) != kRecordFailed) self->multiFont = 1;
    return end;
}

const MethodBinding kWPFieldInfoOverrides[] = {
    Bind<&WPFI_Init>(kSelInit),
    Bind<&WPFI_ReadRecord>(kSelReadRecord),
};

// ---- DBFieldInfo ----------------------------------------------------------------

void SetDatabaseDefaults(TextFieldInfo* self) {
    // Changes only the four switches in which a database field differs, so it has to run after the
    // general defaults; run earlier, it would be overwritten by them.
    self->withKeyPressed = 1;
    self->dontWrap = 1;
    self->autoTab = 1;
    self->insertCR = 0;
}

intptr_t DBFI_Init(TextFieldInfo* self) {
    SendSuper<OperationMethod>(DBFieldInfoClass, self, kSelInit);
    SetDatabaseDefaults(self);
    return 0;
}

intptr_t DBFI_SetDefault(TextFieldInfo* self) {
    SendSuper<SetDefaultMethod>(DBFieldInfoClass, self, kSelSetDefault);
    SetDatabaseDefaults(self);
    return 0;
}

// Older database fields keep their display format after the record's part,
// as a counted form; it is read only within the record's own bytes.
intptr_t DBFI_ReadRecord(TextFieldInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t end = uint32_t(
        SendSuper<ReadRecordMethod>(DBFieldInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    if (end == kRecordFailed) return kRecordFailed;
    // Forced off whatever the stored bit says. The other three database defaults are left as the
    // record has them.
    self->insertCR = 0;
    const uint32_t recordEnd = offset + length;
    // Nothing follows the regular part, so the format read by the superclass, if there was one,
    // stays.
    if (end >= recordEnd) return intptr_t(end);
    // The reader is limited to the bytes left in this record. With an offset of 100, a regular
    // part ending at 152 and a count of 5, the form ends 152 - 100 + 1 + 5 = 58 bytes into the
    // record; rounded to 60, the answer is 160, or the record's end if that comes sooner.
    RecordReader in(buffer, end, recordEnd - end);
    uint8_t n = 0;
    if (!in.U8(&n)) return intptr_t(end);
    const uint8_t* bytes = in.Take(n);
    if (bytes == nullptr) return kRecordFailed;   // a format longer than the record: damaged
    // Stored as read, not as a change: reading marks nothing modified. Without
    // memory for it the record stays without the format.
    Handle format = AllocHandle(uint32_t(n) + 1);
    if (format != nullptr) {
        static_cast<uint8_t*>(HandleData(format))[0] = n;
        if (n != 0) std::memcpy(static_cast<uint8_t*>(HandleData(format)) + 1, bytes, n);
        // A format already read from the regular part is dropped only now that its replacement
        // exists.
        FreeFormat(self);
        self->format = format;
    }
    // Past the form, rounded up to 4 from the record's start, never past its end.
    return intptr_t(offset + std::min(AlignedPartSize(end - offset + 1 + n), length));
}

intptr_t DBFI_InitClass(ClassRecord* cls) {
    // Only the height is set here: 18 in place of the general field's 100.
    InfoClassVariables(cls).defaultHeight = kDBFieldDefaultHeight;
    return 0;
}

const MethodBinding kDBFieldInfoOverrides[] = {
    Bind<&DBFI_Init>(kSelInit),
    Bind<&DBFI_SetDefault>(kSelSetDefault),
    Bind<&DBFI_ReadRecord>(kSelReadRecord),
    Bind<&DBFI_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kTextFieldInfoRegistration = {
    &TextFieldInfoClass, kTextInfoClassDataSize, sizeof(TextFieldInfo), kTextFieldInfoOperations,
    kTextFieldInfoOverrides, &TxtI_InitClass, nullptr,
};

// Both variants register the size of TextFieldInfo and no operations of their own. They add no
// members, which is why their methods can take a TextFieldInfo as self.
const ClassRegistration kWPFieldInfoRegistration = {
    &WPFieldInfoClass, kTextInfoClassDataSize, sizeof(TextFieldInfo), {}, kWPFieldInfoOverrides, nullptr, nullptr,
};

const ClassRegistration kDBFieldInfoRegistration = {
    &DBFieldInfoClass, kTextInfoClassDataSize, sizeof(TextFieldInfo), {}, kDBFieldInfoOverrides, &DBFI_InitClass,
    nullptr,
};
