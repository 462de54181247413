// ComponentInfo (CINF) and TextInfo (CTXI): the info records of card parts,
// their setters with change notification, their stored parts and their
// comparison.
#include "objects/component_info.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/property_access.h"
#include "objects/record_reports.h"
#include "objects/stack_info.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "stackdb/keva.h"

// Gives card-part info records their colours, style and text attributes, and moves those values
// between memory, defaults, change notices and stored bytes. A setter compares first, then stores,
// marks the record modified and announces the change, so an equal value causes neither a write nor
// a notice. The stored form is built in layers: the superclass handles its bytes first and answers
// the offset where the next class continues, so the writer, reader and size methods of a class
// must agree on one layout. A text record contains a component record and adds font data, which is
// stored either as an index into its stack's font table or as a portable description. Init and
// SetDefault take their values from the class variables of the record's own class.
ClassRecord* ComponentInfoClass = nullptr;
ClassRecord* TextInfoClass = nullptr;

// The result is dereferenced without a test, so the class must already be registered and have its
// variables. The reference is to the live variables, and SetDefaultStyle writes through it.
ComponentInfoClassVariables& ComponentInfoClassVariablesOf(ClassRecord* infoClass) {
    return *static_cast<ComponentInfoClassVariables*>(ClassVariables(infoClass));
}

TextInfoClassVariables& TextInfoClassVariablesOf(ClassRecord* infoClass) {
    return *static_cast<TextInfoClassVariables*>(ClassVariables(infoClass));
}

namespace {

// Callers store the new value before calling this, so a receiver that reads the record back during
// the notice sees the new state. The setter's own selector tells the receiver what changed and how
// to read `value`: a number from most setters, a TextStyleSpec address from SetTextAttributes.
void Announce(void* self, Selector selector, intptr_t value) {
    Send<ChangedMethod>(self, kSelChanged, selector, value);
}

// ---- ComponentInfo ----------------------------------------------------------

void SetComponentDefaults(ComponentInfo* self) {
    self->backColor = kDefaultBackColor;
    self->foreColor = kDefaultForeColor;
    self->textColor = kDefaultTextColor;
    // The lookup goes through the record's own class, so a TextInfo record takes the default style
    // held by TextInfo's class variables, even though this code runs for ComponentInfo.
    self->style = ComponentInfoClassVariablesOf(ClassOf(self)).defaultStyle;
}

// Answers 1 when the colour changed and 0 when it was already set. The test covers all 32 bits, so
// switching between a palette entry and an RGB value of the same number counts as a change here,
// although Compare reports no difference between the two.
intptr_t SetColor(ComponentInfo* self, uint32_t* field, uint32_t color, Selector selector) {
    if (*field == color) return 0;
    *field = color;
    RecordSetModified(self, true);
    Announce(self, selector, intptr_t(color));
    return 1;
}

intptr_t ComponentInfo_GetBackColor(ComponentInfo* self) { return intptr_t(self->backColor); }

intptr_t ComponentInfo_GetEnable(ComponentInfo* self) {
    return (self->info.flags & kInfoDisabled) == 0;
}

intptr_t ComponentInfo_GetForeColor(ComponentInfo* self) { return intptr_t(self->foreColor); }

// The style byte is read as signed: a stored 255 is answered as -1. SetStyle's notice and
// Compare's name lookup widen it the same way.
intptr_t ComponentInfo_GetStyle(ComponentInfo* self) { return int8_t(self->style); }

intptr_t ComponentInfo_GetTextColor(ComponentInfo* self) { return intptr_t(self->textColor); }

// The answer is 0 whether or not `info` was filled, so a caller can't tell a null pointer from
// success by it.
intptr_t ComponentInfo_GetVisualInfo(ComponentInfo* self, VisualInfo* info) {
    if (info == nullptr) return 0;
    info->visible = uint8_t(self->info.flags & kInfoVisible);
    info->reserved = 0;
    info->rectangle = self->info.rectangle;
    return 0;
}

intptr_t ComponentInfo_SetBackColor(ComponentInfo* self, uint32_t color) {
    return SetColor(self, &self->backColor, color, kSelSetBackColor);
}

// The disabled bit is the inverse of the switch; the stack database's flag
// setter tells whether it changed and marks the record modified.
intptr_t ComponentInfo_SetEnable(ComponentInfo* self, uint8_t enable) {
    // The 32-bit mask travels as two 16-bit halves, low half first: a mask of 0x00012345 would go
    // as 0x2345 and 0x0001. The last argument is true when the bit is to be set, which is when
    // `enable` is 0.
    if (!_GTN_SETINFOFLAG(self, uint16_t(kInfoDisabled), uint16_t(kInfoDisabled >> 16),
                          enable == 0))
        return 0;
    Announce(self, kSelSetEnable, enable);
    return 1;
}

intptr_t ComponentInfo_SetForeColor(ComponentInfo* self, uint32_t color) {
    return SetColor(self, &self->foreColor, color, kSelSetForeColor);
}

intptr_t ComponentInfo_SetStyle(ComponentInfo* self, uint8_t style) {
    if (self->style == style) return 0;
    self->style = style;
    RecordSetModified(self, true);
    Announce(self, kSelSetStyle, int8_t(style));
    return 1;
}

intptr_t ComponentInfo_SetTextColor(ComponentInfo* self, uint32_t color) {
    return SetColor(self, &self->textColor, color, kSelSetTextColor);
}

// Affects records initialised or reset to their defaults afterwards. Existing records keep their
// style, and no notice is sent.
intptr_t ComponentInfo_SetDefaultStyle(ClassRecord* cls, uint8_t style) {
    ComponentInfoClassVariablesOf(cls).defaultStyle = style;
    return 0;
}

intptr_t ComponentInfo_GetDefaultStyle(ClassRecord* cls) {
    return int8_t(ComponentInfoClassVariablesOf(cls).defaultStyle);
}

// The word a part's style-names table gives a style; empty without one.
void StyleWord(ObjectHandle part, int16_t style, unsigned char* word) {
    // Emptying the word first means that every early exit, and a style without a name, leaves a
    // valid empty counted string. The caller provides 256 bytes, the most a counted string can
    // take.
    word[0] = 0;
    if (part == nullptr) return;
    const auto* table =
        reinterpret_cast<const ValueTableEntry*>(Send<intptr_t()>(part, kSelGetStyleNameTable));
    if (table == nullptr) return;
    if (const char* name = NameForValue(table, style)) CStringToPString(name, word);
}

intptr_t ComponentInfo_Compare(ComponentInfo* self, ComponentInfo* other, ObjectHandle owner,
                               ObjectHandle otherOwner, uint8_t delimiter) {
    // SendSuper is given the class that defines this method, not ClassOf(self). For a TextInfo
    // record the latter would be TextInfoClass, and the search above it would arrive at this same
    // method again.
    auto report = reinterpret_cast<Handle>(SendSuper<CompareMethod>(
        ComponentInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    // Without a second record there is nothing to compare, so the superclass's report is passed on
    // as it is; a null report is answered as null. Past this point both pointers can be used
    // freely.
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    // A palette entry and the RGB value of the same number compare equal.
    auto colour = [](uint32_t value) { return int32_t(value & ~kColorPaletteFlag); };
    // Throughout the comparison the other record supplies the first value and this record the
    // second. Swapping them would reverse the direction of the reported change.
    ReportNumberChange(report, colour(other->backColor), colour(self->backColor),
                       "backcolor"_counted, delimiter);
    ReportNumberChange(report, colour(other->foreColor), colour(self->foreColor),
                       "forecolor"_counted, delimiter);
    ReportNumberChange(report, colour(other->textColor), colour(self->textColor),
                       "textcolor"_counted, delimiter);
    if (self->style != other->style) {
        // The words are those of the holding part's class; the other part
        // is asked only when this record has no holder.
        ObjectHandle part = owner != nullptr ? owner : otherOwner;
        unsigned char otherWord[256];
        unsigned char ownWord[256];
        // Both words come from the same part's table, so the two styles are named in one
        // vocabulary. The signed widening makes a style byte of 255 look up -1 in the table.
        StyleWord(part, int8_t(other->style), otherWord);
        StyleWord(part, int8_t(self->style), ownWord);
        ReportPropertyChange(report, "style"_counted, otherWord, ownWord, delimiter);
    }
    return reinterpret_cast<intptr_t>(report);
}

intptr_t ComponentInfo_Init(ComponentInfo* self) {
    SendSuper<OperationMethod>(ComponentInfoClass, self, kSelInit);
    SetComponentDefaults(self);
    // Free reads this byte to decide whether to detach, so it must be 0 before the record can be
    // freed. The defaults don't cover it, which is why it is set here and not in
    // SetComponentDefaults.
    self->bound = 0;
    return 0;
}

intptr_t ComponentInfo_Free(ComponentInfo* self) {
    // A directory entry that still refers to the record must not outlive it.
    if (self->bound != 0) _GTN_DETACHINFORECORD(self);
    return SendSuper<OperationMethod>(ComponentInfoClass, self, kSelFree);
}

// The bound byte stays: it belongs to the stack database, whose entry keeps
// referring to the record until Free detaches it.
intptr_t ComponentInfo_SetDefault(ComponentInfo* self) {
    SendSuper<SetDefaultMethod>(ComponentInfoClass, self, kSelSetDefault);
    SetComponentDefaults(self);
    return 0;
}

// The sizes add up along the class chain. This class's share has to equal what WriteRecord puts
// out and ReadRecord takes in: three colours of 4 bytes, the style byte and 3 filler bytes, 16 in
// all.
intptr_t ComponentInfo_GetRecordSize(ComponentInfo* self, uint8_t portable) {
    const uint32_t before = uint32_t(
        SendSuper<GetRecordSizeMethod>(ComponentInfoClass, self, kSelGetRecordSize, portable));
    return intptr_t(before + kComponentInfoPartSize);
}

intptr_t ComponentInfo_WriteRecord(ComponentInfo* self, RecordBuffer* buffer, uint32_t offset,
                                   uint8_t portable) {
    // The superclass writes its part first and answers the offset just behind it, where this part
    // begins. A failure is passed on before a writer is set up at a meaningless offset.
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(
        ComponentInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.U32(self->backColor);
    out.U32(self->foreColor);
    out.U32(self->textColor);
    out.U8(self->style);
    // Three zero bytes round the part up to a multiple of four. ReadRecord skips the same three,
    // so the two must change together.
    out.U8(0);
    out.U16(0);
    return out.Result();
}

intptr_t ComponentInfo_ReadRecord(ComponentInfo* self, const RecordBuffer* buffer,
                                  uint32_t offset, uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(
        ComponentInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The order of the tests matters because the offsets are unsigned: if `start` were below
    // `offset`, the subtraction would wrap to a huge number. With offset 100, length 60 and a
    // superclass part ending at 140, 40 bytes are used up and 20 remain for this part.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // The values are gathered in locals and stored only once all of them have been read. This
    // protects this class's fields alone; the superclass has already read its own part by then.
    uint32_t back = 0;
    uint32_t fore = 0;
    uint32_t text = 0;
    uint8_t style = 0;
    in.U32(&back);
    in.U32(&fore);
    in.U32(&text);
    in.U8(&style);
    in.Skip(3);
    // A short part leaves the colours and the style as they were.
    if (in.Failed()) return kRecordFailed;
    // The fields are set directly rather than through the setters, so loading neither marks the
    // record modified here nor sends notices.
    self->backColor = back;
    self->foreColor = fore;
    self->textColor = text;
    self->style = style;
    return in.Result();
}

// Operations this class introduces. The last two take a ClassRecord instead of a record: they act
// on the class's default style, not on one object.
const MethodBinding kComponentInfoOperations[] = {
    Bind<&ComponentInfo_GetBackColor>(kSelGetBackColor),
    Bind<&ComponentInfo_GetEnable>(kSelGetEnable),
    Bind<&ComponentInfo_GetForeColor>(kSelGetForeColor),
    Bind<&ComponentInfo_GetStyle>(kSelGetStyle),
    Bind<&ComponentInfo_GetTextColor>(kSelGetTextColor),
    Bind<&ComponentInfo_GetVisualInfo>(kSelGetVisualInfo),
    Bind<&ComponentInfo_SetBackColor>(kSelSetBackColor),
    Bind<&ComponentInfo_SetEnable>(kSelSetEnable),
    Bind<&ComponentInfo_SetForeColor>(kSelSetForeColor),
    Bind<&ComponentInfo_SetStyle>(kSelSetStyle),
    Bind<&ComponentInfo_SetTextColor>(kSelSetTextColor),
    Bind<&ComponentInfo_SetDefaultStyle>(kSelSetDefaultStyle),
    Bind<&ComponentInfo_GetDefaultStyle>(kSelGetDefaultStyle),
};

// Each of these first does its own work around a SendSuper call for the same selector, so the
// superclass's share of the record is never left out.
const MethodBinding kComponentInfoOverrides[] = {
    Bind<&ComponentInfo_Compare>(kSelCompare),
    Bind<&ComponentInfo_Init>(kSelInit),
    Bind<&ComponentInfo_Free>(kSelFree),
    Bind<&ComponentInfo_SetDefault>(kSelSetDefault),
    Bind<&ComponentInfo_GetRecordSize>(kSelGetRecordSize),
    Bind<&ComponentInfo_WriteRecord>(kSelWriteRecord),
    Bind<&ComponentInfo_ReadRecord>(kSelReadRecord),
};

// ---- TextInfo -----------------------------------------------------------------

void Measure(TextInfo* self, int16_t* height, int16_t* ascent) {
    MeasureTextStyle(self->textFont, self->textStyle, self->textSize, height, ascent);
}

// Shared by Init and SetDefault. The height and ascent have no class defaults of their own; they
// are measured last, from the font, size and style just stored.
void SetTextDefaults(TextInfo* self) {
    const TextInfoClassVariables& defaults = TextInfoClassVariablesOf(ClassOf(self));
    self->textFont = defaults.defaultTextFont;
    self->textSize = defaults.defaultTextSize;
    self->textStyle = defaults.defaultTextStyle;
    self->textAlign = defaults.defaultTextAlign;
    self->reserved = 0;
    Measure(self, &self->textHeight, &self->textAscent);
}

// Applies the attributes selected by `mask` and sends at most one notice for all of them together.
// The answer is 0 even when something changed, unlike the single-value setters of ComponentInfo,
// which answer 1. `metrics` records that font, style or size changed, so that the line must be
// measured again.
intptr_t TextInfo_SetTextAttributes(TextInfo* self, uint16_t mask, TextStyleSpec* spec) {
    if (spec == nullptr) return 0;
    bool changed = false;
    bool metrics = false;
    if ((mask & kTextAttrColor) != 0 && spec->textColor != self->component.textColor) {
        // The colour lives in the contained component record. It is set directly, so dependents
        // hear of it through the combined notice and not through one for SetTextColor.
        self->component.textColor = spec->textColor;
        changed = true;
    }
    if ((mask & kTextAttrFont) != 0 && spec->font != self->textFont) {
        self->textFont = spec->font;
        changed = metrics = true;
    }
    if ((mask & kTextAttrStyle) != 0) {
        // Toggling flips just the given bits: a style of 3 toggled with 1 becomes 2, and toggling
        // again brings back 3. A toggle with style 0 has no bits to flip and falls to the plain
        // assignment below, which clears the style.
        if ((mask & kTextAttrToggleStyle) != 0 && spec->style != 0) {
            self->textStyle = int16_t(self->textStyle ^ spec->style);
            changed = metrics = true;
        } else if (spec->style != self->textStyle) {
            self->textStyle = spec->style;
            changed = metrics = true;
        }
    }
    // A size or line height of 0 or less is no size: ignored.
    if ((mask & kTextAttrSize) != 0 && spec->size > 0 && spec->size != self->textSize) {
        self->textSize = spec->size;
        changed = metrics = true;
    }
    // The mask bit alone decides between the two branches. When it is set, even with a line height
    // that is ignored, a new font or size leaves the ascent and the height unmeasured.
    if ((mask & kTextAttrHeight) != 0) {
        // A height given is taken as it is; nothing is measured.
        if (spec->lineHeight > 0 && spec->lineHeight != self->textHeight) {
            self->textHeight = spec->lineHeight;
            changed = true;
        }
    } else if (metrics) {
        int16_t height = 0;
        int16_t ascent = 0;
        Measure(self, &height, &ascent);
        if (height != self->textHeight || ascent != self->textAscent) {
            self->textHeight = height;
            self->textAscent = ascent;
            changed = true;
        }
    }
    // The alignment is kept as a byte, so the given value is narrowed before the comparison; -1 is
    // stored as 255 and read back as -1 by GetTextAttributes.
    if ((mask & kTextAttrAlign) != 0 && uint8_t(spec->alignment) != self->textAlign) {
        self->textAlign = uint8_t(spec->alignment);
        changed = true;
    }
    if (changed) {
        RecordSetModified(self, true);
        // The dependents read the flags to know what changed.
        spec->flags = mask;
        Announce(self, kSelSetTextAttributes, reinterpret_cast<intptr_t>(spec));
    }
    return 0;
}

intptr_t TextInfo_GetTextAttributes(TextInfo* self, uint16_t* mask, TextStyleSpec* spec) {
    // Every attribute is supplied, so the mask is always the full set. Either pointer may be null
    // when the caller wants only the other; the `flags` field of `spec` is not filled.
    if (mask != nullptr) *mask = kTextAttrAll;
    if (spec == nullptr) return 0;
    spec->font = self->textFont;
    spec->style = self->textStyle;
    spec->size = self->textSize;
    spec->alignment = int8_t(self->textAlign);
    spec->textColor = self->component.textColor;
    spec->lineHeight = self->textHeight;
    spec->ascent = self->textAscent;
    return 0;
}

intptr_t TextInfo_Compare(TextInfo* self, TextInfo* other, ObjectHandle owner,
                          ObjectHandle otherOwner, uint8_t delimiter) {
    // The superclass call already reports the colours, text colour included, and the style, so
    // only the text fields are left to compare here.
    auto report = reinterpret_cast<Handle>(SendSuper<CompareMethod>(
        TextInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportNumberChange(report, other->textHeight, self->textHeight, "textheight"_counted,
                       delimiter);
    ReportNumberChange(report, other->textSize, self->textSize, "textsize"_counted,
                       delimiter);
    ReportNumberChange(report, other->textAscent, self->textAscent, "textascent"_counted,
                       delimiter);
    ReportStyleChange(report, other->textStyle, self->textStyle, "textstyle"_counted,
                      delimiter);
    ReportFontChange(report, other->textFont, self->textFont, "textfont"_counted, delimiter);
    ReportAlignmentChange(report, int8_t(other->textAlign), int8_t(self->textAlign),
                          "textalign"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

intptr_t TextInfo_Init(TextInfo* self) {
    SendSuper<OperationMethod>(TextInfoClass, self, kSelInit);
    SetTextDefaults(self);
    return 0;
}

intptr_t TextInfo_SetDefault(TextInfo* self) {
    // The superclass resets the colours and the component style; the text defaults follow. Nothing
    // is announced at this level.
    SendSuper<SetDefaultMethod>(TextInfoClass, self, kSelSetDefault);
    SetTextDefaults(self);
    return 0;
}

intptr_t TextInfo_GetRecordSize(TextInfo* self, uint8_t portable) {
    const uint32_t before = uint32_t(
        SendSuper<GetRecordSizeMethod>(TextInfoClass, self, kSelGetRecordSize, portable));
    // The portable form is longer because a font description follows the fixed fields. A caller
    // must pass the same `portable` value here and to WriteRecord, or the size won't fit the bytes
    // written.
    return intptr_t(before + (portable != 0 ? kPortableTextInfoPartSize : kTextInfoPartSize));
}

// The font's index in the table of the stack the record belongs to, which
// adds the font when it is missing; kNoFontIndex without a stack or when
// the table cannot take it.
int16_t FontIndexOf(TextInfo* self) {
    ObjectHandle stack = self->component.info.record.stack;
    if (stack == nullptr) return kNoFontIndex;
    // Asking for the index may add an entry to the stack's font table, so writing a record in the
    // non-portable form can change the stack.
    const intptr_t index = Send<GetFontIndexMethod>(stack, kSelGetFontIndex, self->textFont);
    return index < 0 ? kNoFontIndex : int16_t(index);
}

// The font number of a stored index; the class's default font for an index
// that names no entry or a record without a stack.
int16_t FontNumberOfIndex(TextInfo* self, int16_t index) {
    ObjectHandle stack = self->component.info.record.stack;
    if (stack == nullptr || index < 0) return TextInfoClassVariablesOf(ClassOf(self)).defaultTextFont;
    return int16_t(Send<GetFontNumberMethod>(stack, kSelGetFontNumber, index));
}

intptr_t TextInfo_WriteRecord(TextInfo* self, RecordBuffer* buffer, uint32_t offset,
                              uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(TextInfoClass, self,
                                                                 kSelWriteRecord, buffer, offset,
                                                                 portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.I16(self->textHeight);
    // An index means something only within one stack's font table. The portable form therefore
    // stores the no-index marker and leaves the table alone, so no font is added to it.
    out.I16(portable != 0 ? kNoFontIndex : FontIndexOf(self));
    out.I16(self->textSize);
    out.I16(self->textStyle);
    out.U8(self->textAlign);
    out.U8(0);
    out.I16(self->textAscent);
    // The description comes after the 12 bytes common to both forms, so the fixed fields have the
    // same positions in each.
    if (portable != 0) {
        uint8_t description[kFontDescriptionSize];
        StoreFontDescription(self->textFont, description);
        out.Block(description, kFontDescriptionSize);
    }
    return out.Result();
}

intptr_t TextInfo_ReadRecord(TextInfo* self, const RecordBuffer* buffer, uint32_t offset,
                             uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(TextInfoClass, self,
                                                                kSelReadRecord, buffer, offset,
                                                                length, portable));
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    int16_t height = 0;
    int16_t index = 0;
    int16_t size = 0;
    int16_t style = 0;
    uint8_t align = 0;
    int16_t ascent = 0;
    in.I16(&height);
    in.I16(&index);
    in.I16(&size);
    in.I16(&style);
    in.U8(&align);
    in.Skip(1);
    in.I16(&ascent);
    // The description is taken before the failure test and used only after it, so a part too short
    // to hold one is rejected before its bytes are looked at.
    const uint8_t* description = portable != 0 ? in.Take(kFontDescriptionSize) : nullptr;
    if (in.Failed()) return kRecordFailed;

    // The two forms find the font differently, but both fall back to the class's default font:
    // here when the description gives a negative number, and in FontNumberOfIndex for a negative
    // index or a missing stack.
    int16_t font = 0;
    if (portable != 0) {
        font = FontNumberFromDescription(description);
        if (font < 0) font = TextInfoClassVariablesOf(ClassOf(self)).defaultTextFont;
    } else {
        font = FontNumberOfIndex(self, index);
    }
    // The stored height is kept and not measured again, so a line height set by hand survives
    // saving and loading.
    self->textHeight = height;
    self->textFont = font;
    self->textSize = size;
    self->textStyle = style;
    self->textAlign = align;
    self->reserved = 0;
    // Parts stored without an ascent get the usual three quarters of the line.
    self->textAscent = ascent != 0 ? ascent : int16_t(height - height / 4);
    return in.Result();
}

// Stores only fixed values in the text defaults, so running it again on a class undoes any
// defaults changed since. The component's default style is not touched.
intptr_t TextInfo_InitClass(ClassRecord* cls) {
    TextInfoClassVariables& defaults = TextInfoClassVariablesOf(cls);
    defaults.defaultTextFont = kDefaultTextFont;
    defaults.defaultTextSize = kDefaultTextSize;
    defaults.defaultTextStyle = kDefaultTextStyle;
    defaults.reserved = 0;
    defaults.defaultTextAlign = kDefaultTextAlign;
    return 0;
}

const MethodBinding kTextInfoOperations[] = {
    Bind<&TextInfo_SetTextAttributes>(kSelSetTextAttributes),
    Bind<&TextInfo_GetTextAttributes>(kSelGetTextAttributes),
};

// All but the last work on a record and call the superclass's version. TextInfo_InitClass works on
// a class and makes no such call.
const MethodBinding kTextInfoOverrides[] = {
    Bind<&TextInfo_Compare>(kSelCompare),
    Bind<&TextInfo_Init>(kSelInit),
    Bind<&TextInfo_SetDefault>(kSelSetDefault),
    Bind<&TextInfo_GetRecordSize>(kSelGetRecordSize),
    Bind<&TextInfo_WriteRecord>(kSelWriteRecord),
    Bind<&TextInfo_ReadRecord>(kSelReadRecord),
    Bind<&TextInfo_InitClass>(kSelInitClass),
};

}  // namespace

// Hands over the address of ComponentInfoClass, the variable the SendSuper calls above depend on.
// The place where TextInfo names its class initialiser is null here, so in this code the default
// style is set only through SetDefaultStyle.
const ClassRegistration kComponentInfoRegistration = {
    &ComponentInfoClass, kComponentInfoClassDataSize, sizeof(ComponentInfo),
    kComponentInfoOperations, kComponentInfoOverrides, nullptr, nullptr,
};

// The instance size is that of the whole TextInfo, which includes the contained component record,
// so the inherited methods find their fields in the same object.
const ClassRegistration kTextInfoRegistration = {
    &TextInfoClass, kTextInfoClassDataSize, sizeof(TextInfo), kTextInfoOperations,
    kTextInfoOverrides, &TextInfo_InitClass, nullptr,
};
