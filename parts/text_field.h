// TextField (TxtF): the card part whose content is text, plain or styled.
// Its text lives in its part data (TextFieldData, one per card, or one for
// all cards of a background with shared text), its style runs in its
// additional data (WPFieldData); all editing goes through one text-edit
// record that the field builds from those two on demand and keeps until it
// is released or its kind (plain or styled) no longer matches "multifont".
//
// Scripts never meet a bare TextField: the variants Field ("field"),
// WPField ("wpfield") and DBField ("dbfield") are its subclasses
// (parts/field_variants.h). A field's view (TextFieldView) reaches the
// field only through the operations below, and learns of changes through
// Update with the selectors named here.
#pragma once
#include <cstdint>

#include "objects/card_part.h"
#include "parts/text_field_data.h"
#include "parts/text_field_info.h"
#include "text/text_edit_record.h"

struct ChunkList;
struct ScriptValue;
struct ClassRegistration;

extern ClassRecord* TextFieldClass;
extern const ClassRegistration kTextFieldRegistration;

struct TextField {
    CardPart part;
    TextEditRecord* editRecord;   // owned; null until first needed
    int16_t scroll;               // vertical scroll in pixels, as the view last reported it
    int16_t lineScroll;           // first visible line, as the view last reported it
    int16_t clickOffset;          // character offset of the last click into the text
    uint32_t pendingChanges;      // relayout flags the views must still process
    uint8_t editAllowed;          // while set, CanEditData answers true
    int8_t clickKind;             // kClickAfterChar, kClickBetweenWords, else inside a word
    uint8_t formatError;          // the last value put did not fit the display format
};

inline TextField* AsTextField(ObjectHandle object) { return static_cast<TextField*>(object); }
// Whether the object is a text field (any variant).
bool IsTextField(ObjectHandle object);

// How the click offset is read.
inline constexpr int8_t kClickAfterChar = 1;
inline constexpr int8_t kClickBetweenWords = -1;

// What Update adds to the pending changes.
inline constexpr uint32_t kFieldPendingRelayout = 0x01;
// MarkDataChanged's recalculation flags after ReplaceText, and after a text
// attribute changed.
inline constexpr uint32_t kFieldRecalcReplaced = 24;
inline constexpr uint32_t kFieldRecalcTextStyle = 0x80;

// The field's property words, in interning order.
enum FieldPropertyWord : int {
    kFldAllowTabs, kFldAutoSelect, kFldAutoTab, kFldAutoWindowScroll, kFldDontWrap, kFldFixedLineHeight,
    kFldFormat, kFldInsertCR, kFldLineCount, kFldLineScroll, kFldLockText, kFldMultiFont, kFldMultipleLines,
    kFldScroll, kFldSelection, kFldSharedText, kFldShowLines, kFldShowName, kFldWideMargins, kFldWithKeyPressed,
    kFldWithScrollChanged, kFieldPropertyWordCount
};

// Class variables after the component base's.
struct TextFieldClassData {
    ComponentClassData component;
    uint16_t propertyIds[kFieldPropertyWordCount];
    int16_t labelTextChunk;          // the chunk-type id of "labeltext"
    int16_t classTypeCode;           // 1004; the database variant 1009
    int16_t classConstant;           // 1400; 0 for the word-processing and database variants
    int16_t classPair[2];            // (101, 32)
};
inline constexpr uint16_t kTextFieldClassDataSize = uint16_t(kClassVariablesOffset + sizeof(TextFieldClassData));
inline TextFieldClassData* TextFieldClassDataOf(ClassRecord* cls) {
    return static_cast<TextFieldClassData*>(ClassVariables(cls));
}

inline constexpr int16_t kFieldClassTypeCode = 1004;
inline constexpr int16_t kDBFieldClassTypeCode = 1009;
inline constexpr int16_t kFieldClassConstant = 1400;
inline constexpr uint16_t kFieldClassFlags = 0x10c;

// ---- New operations of TextField, in method-table order. The info record's
// (GetAutoScroll ... SetWithScrollChanged, parts/text_field_info.h) are
// forwarded to it under the same selectors; GetHTE and SetHTE are the
// text-edit view's (text/text_edit_view.h).
inline constexpr Selector kSelQueryFieldHook = SelectorOf("QueryFieldHook");
inline constexpr Selector kSelGetClickOffset = SelectorOf("GetClickOffset");
inline constexpr Selector kSelGetFormatText = SelectorOf("GetFormatText");
inline constexpr Selector kSelGetFormatError = SelectorOf("GetFormatError");
inline constexpr Selector kSelGetPendingChanges = SelectorOf("GetPendingChanges");
inline constexpr Selector kSelGetLineCount = SelectorOf("GetLineCount");
inline constexpr Selector kSelGetLineScroll = SelectorOf("GetLineScroll");
inline constexpr Selector kSelGetScroll = SelectorOf("GetScroll");
inline constexpr Selector kSelEnsureTextEdit = SelectorOf("EnsureTextEdit");
inline constexpr Selector kSelReplaceText = SelectorOf("ReplaceText");
inline constexpr Selector kSelSetFormatText = SelectorOf("SetFormatText");
inline constexpr Selector kSelSetClickOffset = SelectorOf("SetClickOffset");
inline constexpr Selector kSelSetPendingChanges = SelectorOf("SetPendingChanges");
inline constexpr Selector kSelSetEditAllowed = SelectorOf("SetEditAllowed");
inline constexpr Selector kSelSetLineScroll = SelectorOf("SetLineScroll");
inline constexpr Selector kSelSetScroll = SelectorOf("SetScroll");
inline constexpr Selector kSelReportScroll = SelectorOf("ReportScroll");

// Signatures after the receiver (the field).
using FieldQueryHookMethod = intptr_t();                       // 0
using FieldGetClickOffsetMethod = intptr_t();                  // the offset, sign-extended
using FieldSetClickOffsetMethod = intptr_t(int16_t offset, int8_t kind);
using FieldGetFormatTextMethod = intptr_t(unsigned char* counted, uint8_t asText);   // 256-byte buffer
using FieldSetFormatTextMethod = intptr_t(const unsigned char* counted);            // 0: does not compile
using FieldGetFlagMethod = intptr_t();                         // GetFormatError
using FieldGetPendingMethod = intptr_t();                      // the set, zero-extended
using FieldSetPendingMethod = intptr_t(uint32_t changes);
using FieldGetNumberMethod = intptr_t();                       // GetLineCount, GetLineScroll, GetScroll
using FieldSetNumberMethod = intptr_t(int16_t value);          // SetLineScroll, SetScroll
using FieldReportScrollMethod = intptr_t(int16_t lineScroll, int16_t scroll);
using FieldEditRecordMethod = intptr_t(ObjectHandle view);     // EnsureTextEdit, GetHTE: a TextEditRecord*
using FieldSetEditRecordMethod = intptr_t(TextEditRecord* record);   // SetHTE: replaces without disposing
using FieldSetEditAllowedMethod = intptr_t(uint8_t allowed);
// Replaces start..end (0-based) with the bytes; mode 0 skips a text equal
// to the whole current one, 1 inserts at end, 2 inserts at start.
using FieldReplaceTextMethod = intptr_t(const uint8_t* text, uint16_t length, uint16_t start, uint16_t end,
                                        uint8_t mode);
// Text attribute getters of the field answer the member (GetTextFont,
// GetTextStyle, GetTextSize, GetTextHeight, GetTextColor).

// The print-out service's printer of a field's text (Print and
// PrintSelection answer false until one is installed); answers the one before.
using FieldTextPrinter = bool (*)(Handle text);
FieldTextPrinter SetFieldTextPrinter(FieldTextPrinter printer);

// ---- Typed calls through the runtime
inline TextEditRecord* FieldEnsureTextEdit(ObjectHandle field, ObjectHandle view) {
    return reinterpret_cast<TextEditRecord*>(Send<FieldEditRecordMethod>(field, kSelEnsureTextEdit, view));
}
inline TextEditRecord* FieldGetHTE(ObjectHandle field, ObjectHandle view) {
    return reinterpret_cast<TextEditRecord*>(Send<FieldEditRecordMethod>(field, kSelGetHTE, view));
}
inline bool FieldFlag(ObjectHandle field, Selector getter) { return Send<FieldFlagGetMethod>(field, getter) != 0; }
inline bool SetFieldFlag(ObjectHandle field, Selector setter, bool value) {
    return Send<FieldFlagSetMethod>(field, setter, uint8_t(value)) != 0;
}
inline int16_t FieldStyle(ObjectHandle field) { return int16_t(Send<intptr_t()>(field, kSelGetStyle)); }
