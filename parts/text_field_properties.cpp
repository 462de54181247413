// TextField's properties: the field's own words, the text attributes of the
// field, of a range and of the label, multifont switching and the display
// format with the reformatting of the content.
#include <algorithm>
#include <cstring>

#include "graphics/fonts.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "parts/text_field_internal.h"
#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/global_properties.h"
#include "script/number_format.h"
#include "services/date_time_text.h"
#include "services/field_formats.h"
#include "shell/card_view.h"
#include "shell/views.h"
#include "text/edit_operations.h"

namespace text_field {
namespace {

constexpr int32_t kErrIllegalDisplayFormat = 158;
constexpr Selector kSelAppSetEditTarget = SelectorOf("SetEditTarget");
using AppSetEditTargetMethod = intptr_t(ObjectHandle view, uint8_t flag);

int16_t IdOf(TextField* self, FieldPropertyWord word) { return int16_t(DataOf(self)->propertyIds[word]); }

// ---- Attribute values at the scanner and in the result ----------------------------

void AnswerAttribute(uint32_t mask, const TextStyleSpec& spec) {
    unsigned char text[256] = {0};
    switch (mask) {
    case kTextAttrFont:
        GetFontName(spec.font, text);
        if (text[0] != 0) SetValueText(&ResultRegister, text, true);
        else SetValueInteger(&ResultRegister, spec.font, true);
        return;
    case kTextAttrStyle:
        FormatTextStyle(spec.style, text);
        SetValueText(&ResultRegister, text, true);
        return;
    case kTextAttrSize: SetValueInteger(&ResultRegister, spec.size, true); return;
    case kTextAttrColor:
        SetValueInteger(&ResultRegister, int32_t(spec.textColor & ~kColorPaletteFlag), true);
        return;
    case kTextAttrAlign:
        TextAlignToText(spec.alignment, text);
        SetValueText(&ResultRegister, text, true);
        return;
    default: SetValueInteger(&ResultRegister, spec.lineHeight, true); return;
    }
}

// The attribute's value from the statement into the style record, its flag set.
void EvaluateAttribute(uint32_t mask, TextStyleSpec* spec) {
    spec->flags = uint16_t(mask);
    switch (mask) {
    case kTextAttrFont: EvaluateFontName(&spec->font); return;
    case kTextAttrStyle: {
        int32_t style = 0;
        EvaluateTextStyle(&style);
        spec->style = int16_t(style);
        return;
    }
    case kTextAttrSize: spec->size = int16_t(EvaluateInteger()); return;
    case kTextAttrColor: spec->textColor = EvaluateColorIndex(); return;
    case kTextAttrAlign: spec->alignment = ParseTextAlignWord(); return;
    default: spec->lineHeight = int16_t(EvaluateInteger()); return;
    }
}

TextEditRecord* Record(TextField* self) { return reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr)); }

// The card view showing the field lets go of its selected object.
void DropCardSelection(TextField* self) {
    ObjectHandle cardView = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(self, kSelGetVCard));
    if (cardView == nullptr) return;
    Send<SetSelectedObjectMethod>(cardView, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0),
                                  uint8_t(1));
    Release(cardView);
}

void ClearEditTarget() {
    ObjectHandle app = GetApplicationObject();
    if (app != nullptr && _GTN_UNDERSTANDS(app, kSelAppSetEditTarget))
        Send<AppSetEditTargetMethod>(app, kSelAppSetEditTarget, static_cast<ObjectHandle>(nullptr), uint8_t(0));
}

struct FlagWord {
    FieldPropertyWord word;
    Selector getter;
    Selector setter;
};
const FlagWord kFlagWords[] = {
    {kFldShowLines, kSelGetShowLines, kSelSetShowLines},
    {kFldWideMargins, kSelGetWideMargins, kSelSetWideMargins},
    {kFldLockText, kSelGetLockText, kSelSetLockText},
    {kFldAutoTab, kSelGetAutoTab, 0},   // set by its own rule
    {kFldDontWrap, kSelGetDontWrap, kSelSetDontWrap},
    {kFldWithKeyPressed, kSelGetWithKeyPressed, kSelSetWithKeyPressed},
    {kFldAutoWindowScroll, kSelGetAutoScroll, kSelSetAutoScroll},
    {kFldWithScrollChanged, kSelGetWithScrollChanged, kSelSetWithScrollChanged},
    {kFldAllowTabs, kSelGetAllowTabs, kSelSetAllowTabs},
    {kFldMultiFont, kSelGetMultiFont, kSelSetMultiFont},
    {kFldShowName, kSelGetShowName, kSelSetShowName},
    {kFldInsertCR, kSelGetInsertCR, kSelSetInsertCR},
    {kFldFixedLineHeight, kSelGetFixedLineHeight, kSelSetFixedLineHeight},
    {kFldAutoSelect, kSelGetAutoSelect, kSelSetAutoSelect},
    {kFldMultipleLines, kSelGetMultipleLines, kSelSetMultipleLines},
};

const FlagWord* FindFlagWord(TextField* self, int16_t id) {
    for (const FlagWord& entry : kFlagWords)
        if (IdOf(self, entry.word) == id) return &entry;
    return nullptr;
}

// "sharedtext" is the component base's "shareddata".
int32_t SharedDataRequest(int32_t request) {
    return PropertyRequest(ComponentPropertyId(kCmpSharedData), ModifierIdOf(request));
}

}  // namespace

// ---- Reading ------------------------------------------------------------------------

intptr_t GetPropertyById(TextField* self, int32_t request, ChunkList* chunks) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    const uint32_t mask = GetTextAttributeMask(id);
    const bool withChunks = CountChunkSpecs(chunks) > 0;
    if (mask != 0 && withChunks) {
        if (modifier != kNoModifier) return kErrBadModifier;
        if (IsLabelTextChunk(self, chunks)) {
            TextStyleSpec label{};
            FieldInfo info(self);
            if (info) Send<TextStyleRecordGetMethod>(info.get(), kSelGetTextStyleRecord, &label);
            AnswerAttribute(mask, label);
            return 0;
        }
        int32_t start = 0;
        int32_t end = 0;
        const int32_t error = ResolveRange(self, chunks, &start, &end);
        if (error != 0) return error;
        if (IsMultiFont(self)) {
            TextEditRecord* record = Record(self);
            if (record == nullptr) return kErrOutOfMemory;
            uint16_t got = 0;
            TextStyleSpec spec{};
            GetRangeTextStyle(record, nullptr, start, end, &got, &spec);
            AnswerAttribute(mask, spec);
            return 0;
        }
        // A plain field has one style: the chunk names all of it.
        return SuperGetPropertyById(self, request, nullptr);
    }
    if (mask != 0 && IsMultiFont(self)) {
        if (modifier != kNoModifier) return kErrBadModifier;
        uint16_t got = 0;
        TextStyleSpec spec{};
        GetTextAttributes(self, &got, &spec);
        if (mask == kTextAttrHeight) spec.lineHeight = int16_t(GetTextHeight(self));
        AnswerAttribute(mask, spec);
        return 0;
    }
    if (const FlagWord* flag = FindFlagWord(self, id)) {
        RejectModifierAndChunk(modifier, chunks);
        SetValueBoolean(&ResultRegister, Setting(self, flag->getter), true);
        return 0;
    }
    if (id == IdOf(self, kFldScroll) || id == IdOf(self, kFldLineScroll) || id == IdOf(self, kFldLineCount)) {
        RejectModifierAndChunk(modifier, chunks);
        int32_t value = 0;
        if (id == IdOf(self, kFldScroll)) value = int32_t(Send<FieldGetNumberMethod>(self, kSelGetScroll)) + 1;
        else if (id == IdOf(self, kFldLineScroll)) value = int32_t(Send<FieldGetNumberMethod>(self, kSelGetLineScroll)) + 1;
        else value = int32_t(Send<FieldGetNumberMethod>(self, kSelGetLineCount));
        SetValueInteger(&ResultRegister, value, true);
        return 0;
    }
    if (id == IdOf(self, kFldSelection)) {
        ObjectHandle target = ApplicationEditTarget();
        ObjectHandle model = target != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(target, kSelGetModel))
                                               : nullptr;
        Release(target);
        if (model == self) {
            ScriptValue selected{kValueNone, {}, nullptr};
            const intptr_t error = GetSelectedData(self, &selected, nullptr);
            MoveValue(&ResultRegister, &selected, true);
            return error;
        }
        SetValueEmpty(&ResultRegister, true);
        return 0;
    }
    if (id == IdOf(self, kFldFormat)) {
        RejectModifierAndChunk(modifier, chunks);
        unsigned char text[256] = {0};
        GetFormatText(self, text, 1);
        SetValueText(&ResultRegister, text, true);
        return 0;
    }
    if (id == IdOf(self, kFldSharedText)) return SuperGetPropertyById(self, SharedDataRequest(request), chunks);
    return SuperGetPropertyById(self, request, chunks);
}

// ---- Setting ------------------------------------------------------------------------

intptr_t SetPropertyById(TextField* self, int32_t request, ChunkList* chunks) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    const uint32_t mask = GetTextAttributeMask(id);
    const bool withChunks = CountChunkSpecs(chunks) > 0;
    int32_t start = -1;
    int32_t end = -1;
    if (mask != 0 && withChunks) {
        if (modifier != kNoModifier) return kErrBadModifier;
        if (IsLabelTextChunk(self, chunks)) {
            TextStyleSpec spec{};
            EvaluateAttribute(mask, &spec);
            {
                FieldInfo info(self);
                if (info) Send<TextStyleRecordSetMethod>(info.get(), kSelSetTextStyleRecord, &spec);
            }
            Send<PartMarkChangedMethod>(self, kSelMarkDataChanged, kMarkAddData, intptr_t(kFieldRecalcTextStyle));
            return 0;
        }
        const int32_t error = ResolveRange(self, chunks, &start, &end);
        if (error != 0) return error;
        // A plain field has one style: the chunk names all of it.
        if (!IsMultiFont(self)) return SuperSetPropertyById(self, request, nullptr);
    }
    if (mask != 0 && mask != kTextAttrAlign && IsMultiFont(self)) {
        if (modifier != kNoModifier) return kErrBadModifier;
        TextStyleSpec spec{};
        EvaluateAttribute(mask, &spec);
        // A style replaces the face of the range.
        if (mask == kTextAttrStyle) spec.flags = uint16_t(kTextAttrStyle | kStyleReplaceFace);
        TextEditRecord* record = Record(self);
        if (record == nullptr) return kErrOutOfMemory;
        SetRangeTextStyle(record, nullptr, start, end, spec.flags, spec);
        Send<PartMarkChangedMethod>(self, kSelMarkDataChanged, kMarkAddData, intptr_t(kFieldRecalcTextStyle));
        DropCardSelection(self);
        return 0;
    }
    if (const FlagWord* flag = FindFlagWord(self, id)) {
        RejectModifierAndChunk(modifier, chunks);
        const bool value = EvaluateBoolean();
        if (flag->setter != 0) {
            Send<FieldFlagSetMethod>(self, flag->setter, uint8_t(value));
            return 0;
        }
        // Autotab and a scrolling style exclude each other: set true, it is
        // ignored on a scrolling field.
        if (value && IsScrollingFieldStyle(FieldStyle(self))) return 0;
        Send<FieldFlagSetMethod>(self, kSelSetAutoTab, uint8_t(value));
        return 0;
    }
    if (id == IdOf(self, kFldScroll) || id == IdOf(self, kFldLineScroll)) {
        RejectModifierAndChunk(modifier, chunks);
        const int32_t value = EvaluateInteger();
        Send<FieldSetNumberMethod>(self, id == IdOf(self, kFldScroll) ? kSelSetScroll : kSelSetLineScroll,
                                   int16_t(value - 1));
        return 0;
    }
    // The line count is the layout's: it cannot be set (and is no user property).
    if (id == IdOf(self, kFldLineCount)) return kErrNotChangeable;
    if (id == IdOf(self, kFldSelection)) {
        // The chunks say what to select; the value after "to" is read so that
        // the statement ends, and has no say.
        unsigned char ignored[256] = {0};
        EvaluateString(ignored);
        const intptr_t error = SelectData(self, chunks, -1);
        if (error != 0) RaiseScriptError(int32_t(error));
        return 0;
    }
    if (id == IdOf(self, kFldFormat)) {
        RejectModifierAndChunk(modifier, chunks);
        unsigned char text[256] = {0};
        EvaluateString(text);
        if (SetFormatText(self, text) == 0) RaiseScriptError(kErrIllegalDisplayFormat);
        return 0;
    }
    if (id == IdOf(self, kFldSharedText)) return SuperSetPropertyById(self, SharedDataRequest(request), chunks);
    return SuperSetPropertyById(self, request, chunks);
}

// ---- Text attributes ------------------------------------------------------------------

intptr_t GetTextAttributes(TextField* self, uint16_t* mask, TextStyleSpec* spec) {
    if (!IsMultiFont(self))
        return SendSuper<GetTextAttributesMethod>(TextFieldClass, self, kSelGetTextAttributes, mask, spec);
    TextEditRecord* record = Record(self);
    if (record == nullptr || spec == nullptr) return 0;
    uint16_t got = 0;
    GetSelectionTextStyle(record, nullptr, &got, spec);
    FieldInfo info(self);
    if (info) {
        spec->lineHeight = info->text.textHeight;
        spec->alignment = int8_t(info->text.textAlign);
    }
    if (mask != nullptr) *mask = uint16_t(got | kTextAttrHeight | kTextAttrAlign);
    return 0;
}

intptr_t SetTextAttributes(TextField* self, uint16_t mask, TextStyleSpec* spec) {
    if (spec == nullptr) return 0;
    if (!IsMultiFont(self)) {
        SendSuper<SetTextAttributesMethod>(TextFieldClass, self, kSelSetTextAttributes, mask, spec);
        ClearEditTarget();
        return 0;
    }
    uint16_t toInfo = uint16_t(mask & kTextAttrAlign);
    if (Setting(self, kSelGetFixedLineHeight)) toInfo |= uint16_t(mask & kTextAttrHeight);
    if (toInfo != 0) {
        FieldInfo info(self);
        if (info) SetInfoTextAttributes(info.get(), toInfo, spec);
    }
    uint16_t rest = uint16_t(mask & ~(kTextAttrAlign | kTextAttrHeight));
    if ((rest & kTextAttrSize) != 0 && spec->size <= 0) rest = uint16_t(rest & ~kTextAttrSize);
    if ((rest & (kTextAttrFont | kTextAttrStyle | kTextAttrSize | kTextAttrColor)) != 0) {
        ObjectHandle view = reinterpret_cast<ObjectHandle>(Send<NthViewMethod>(self, kSelGetNthView, int32_t(0)));
        if (view != nullptr && _GTN_UNDERSTANDS(view, kSelChangedTextAttributes)) {
            Send<ChangedTextAttributesMethod>(view, kSelChangedTextAttributes, rest, spec);
        } else if (TextEditRecord* record = Record(self)) {
            SetSelectionTextStyle(record, nullptr, rest, *spec);
            Send<PartMarkChangedMethod>(self, kSelMarkDataChanged, kMarkAddData, intptr_t(kFieldRecalcTextStyle));
        }
        Release(view);
    }
    ClearEditTarget();
    return 0;
}

namespace {
intptr_t SetOne(TextField* self, uint16_t flag, TextStyleSpec spec) {
    spec.flags = flag;
    return SetTextAttributes(self, flag, &spec);
}
TextStyleSpec Attributes(TextField* self) {
    TextStyleSpec spec{};
    uint16_t mask = 0;
    GetTextAttributes(self, &mask, &spec);
    return spec;
}
}  // namespace

intptr_t SetTextFont(TextField* self, int16_t value) {
    TextStyleSpec spec{};
    spec.font = value;
    return SetOne(self, kTextAttrFont, spec);
}
intptr_t SetTextStyle(TextField* self, int16_t value) {
    TextStyleSpec spec{};
    spec.style = value;
    return SetOne(self, kTextAttrStyle, spec);
}
intptr_t SetTextSize(TextField* self, int16_t value) {
    TextStyleSpec spec{};
    spec.size = value;
    return SetOne(self, kTextAttrSize, spec);
}
intptr_t SetTextHeight(TextField* self, int16_t value) {
    TextStyleSpec spec{};
    spec.lineHeight = value;
    return SetOne(self, kTextAttrHeight, spec);
}
intptr_t SetTextColor(TextField* self, uint32_t color) {
    TextStyleSpec spec{};
    spec.textColor = color;
    return SetOne(self, kTextAttrColor, spec);
}
intptr_t GetTextFont(TextField* self) { return Attributes(self).font; }
intptr_t GetTextStyle(TextField* self) { return Attributes(self).style; }
intptr_t GetTextSize(TextField* self) { return Attributes(self).size; }
intptr_t GetTextColor(TextField* self) { return intptr_t(Attributes(self).textColor); }
intptr_t GetTextHeight(TextField* self) {
    if (Setting(self, kSelGetFixedLineHeight)) {
        FieldInfo info(self);
        return info ? info->text.textHeight : 0;
    }
    return Attributes(self).lineHeight;
}

// ---- Multifont ---------------------------------------------------------------------------

// Switched on, the whole text is put back as it reads: a styled record whose
// text carries the field's current attributes throughout.
intptr_t SetMultiFont(TextField* self, uint8_t on) {
    bool switchingOn = false;
    {
        FieldInfo info(self);
        if (!info) return 0;
        switchingOn = on != 0 && info->multiFont == 0;
        Send<FieldFlagSetMethod>(info.get(), kSelSetMultiFont, on);
    }
    if (!switchingOn) return 1;
    ScriptValue content{kValueNone, {}, nullptr};
    if (GetData(self, &content, nullptr) == 0 && content.kind == kValueText) {
        DisposeAddDataValue(static_cast<Handle>(content.payload.text.additionalData));
        content.payload.text.additionalData = nullptr;
        SetData(self, &content, nullptr, uint16_t(IntoPrepositionId()));
    }
    FreeValue(&content);
    return 1;
}

// ---- Display format -----------------------------------------------------------------------

namespace {

void NoneFormat(unsigned char* record) {
    record[0] = 0;
    CompileFieldFormat(record);
}

void ClampDigits(unsigned char* record, uint32_t at) {
    int16_t value = int16_t(record[at] | record[at + 1] << 8);
    value = std::clamp<int16_t>(value, -255, 255);
    record[at] = uint8_t(value & 0xFF);
    record[at + 1] = uint8_t((uint16_t(value) >> 8) & 0xFF);
}

constexpr unsigned char kStoredNameMark = 0xA4;

}  // namespace

intptr_t GetFormat(TextField* self, unsigned char* counted) {
    if (counted == nullptr) return 0;
    counted[0] = 0;
    {
        FieldInfo info(self);
        if (info) TextFieldInfoFormat(info.get(), counted);
    }
    if (counted[0] == 0) {
        NoneFormat(counted);
        return 0;
    }
    if (counted[0] < kFieldFormatLength || counted[field_format::kMark] != kCompiledMark) return 0;
    switch (counted[field_format::kKind]) {
    case kFormatNumber:
        ClampDigits(counted, field_format::kIntegerDigits);
        ClampDigits(counted, field_format::kFractionDigits);
        break;
    case kFormatDate:
        for (uint32_t at : {field_format::kDayPrefix, field_format::kMonthPrefix})
            if (counted[at] == kStoredNameMark) counted[at] = kFullNameMark;
        break;
    default: break;
    }
    return 0;
}

intptr_t SetFormat(TextField* self, const unsigned char* counted) {
    unsigned char stored[256] = {0};
    if (counted == nullptr) NoneFormat(stored);
    else std::memcpy(stored, counted, size_t(counted[0]) + 1);
    if (stored[0] >= kFieldFormatLength && stored[field_format::kMark] == kCompiledMark) {
        switch (stored[field_format::kKind]) {
        case kFormatNumber:
            ClampDigits(stored, field_format::kIntegerDigits);
            ClampDigits(stored, field_format::kFractionDigits);
            break;
        case kFormatDate:
            for (uint32_t at : {field_format::kDayPrefix, field_format::kMonthPrefix})
                if (stored[at] == kFullNameMark) stored[at] = kStoredNameMark;
            break;
        case kFormatNone: stored[0] = 0; break;
        default: break;
        }
    }
    FieldInfo info(self);
    return info ? Send<FieldFormatSetMethod>(info.get(), kSelSetFormat, stored) : 0;
}

intptr_t GetFormatText(TextField* self, unsigned char* counted, uint8_t asText) {
    if (counted == nullptr) return 0;
    GetFormat(self, counted);
    if (asText != 0) FieldFormatText(counted);
    return 0;
}

namespace {

// The content read as styled text and put back in the new format: texts and
// numbers are formatted; dates and times become a count of seconds for a
// number format, a content neither reading takes becoming empty.
void Reformat(TextField* self, const unsigned char* oldFormat, const unsigned char* newFormat) {
    const uint8_t oldKind = oldFormat[field_format::kKind];
    const uint8_t newKind = newFormat[field_format::kKind];
    if (oldKind != kFormatNumber && oldKind != kFormatText && oldKind != kFormatDate && oldKind != kFormatTime) return;
    if ((oldKind == kFormatDate || oldKind == kFormatTime) && newKind == kFormatNone) return;
    ScriptValue content{kValueNone, {}, nullptr};
    if (GetData(self, &content, nullptr) != 0 || content.kind != kValueText) {
        FreeValue(&content);
        return;
    }
    if (oldKind == kFormatNumber || oldKind == kFormatText || newKind != kFormatNumber) {
        if (!ApplyFieldFormat(&content, newFormat, true)) self->formatError = 1;
    } else {
        unsigned char text[256] = {0};
        GetValueString(&content, text);
        unsigned char number[256] = {0};
        long double seconds = 0;
        if (!IsBlankText(text) && (ParseDateWithFormat(text, oldFormat, &seconds) ||
                                   ParseDateTimeText(text, &seconds, nullptr, kParseAnyForm)))
            FormatScriptReal(number, seconds, kDefaultNumberFormat);
        FreeValue(&content);
        SetValueText(&content, number, false);
        content.chunkClass = ChunkClassOf(self);
    }
    SetData(self, &content, nullptr, uint16_t(IntoPrepositionId()));
    FreeValue(&content);
}

}  // namespace

intptr_t SetFormatText(TextField* self, const unsigned char* counted) {
    if (counted == nullptr) return 0;
    unsigned char current[256] = {0};
    GetFormatText(self, current, 1);
    if (EqualPStringsByMode(current, counted, kCompareIgnoreCase)) return 1;
    unsigned char compiled[256] = {0};
    std::memcpy(compiled, counted, size_t(counted[0]) + 1);
    if (!CompileFieldFormat(compiled)) return 0;
    unsigned char old[256] = {0};
    GetFormat(self, old);
    SetFormat(self, compiled);
    Reformat(self, old, compiled);
    return 1;
}

}  // namespace text_field
