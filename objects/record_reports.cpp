// Change-report entries of record comparisons.
#include "objects/record_reports.h"

#include <cstring>

#include "objects/document_graphics.h"
#include "objects/property_access.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "platform/util/string_handles.h"
#include "script/property_values.h"

namespace {

// Compares two values of one property and, when they differ, turns both into counted texts and
// passes them to ReportPropertyChange. Equal values return early and leave the report untouched.
// Numbers, fonts, styles and alignments are compared as values before any text is made, while
// string handles are first copied out and compared as text. Texts that have to be built live in
// local buffers, which last only until the helper returns.
constexpr CountedText kTrue("true");
constexpr CountedText kFalse("false");

const unsigned char* BooleanText(bool value) { return value ? kTrue : kFalse; }

// Falls back to the decimal number when there is no graphics entry, the look-up fails or the
// family name is empty, so font 4 without a name shows as "4".
void FontText(int32_t fontNumber, unsigned char* text) {
    const DocumentGraphics* graphics = CurrentDocumentGraphics();
    FontDescription font{};
    if (graphics != nullptr && graphics->getFontEntry != nullptr &&
        graphics->getFontEntry(int16_t(fontNumber), &font)) {
        GetStringHandle(font.familyName, text);
        // The name handle from a successful look-up is released here, before the empty test, so
        // that both outcomes free it.
        FreeHandle(font.familyName);
        if (text[0] != 0) return;
    }
    LongToPString(text, fontNumber);
}

}  // namespace

// Takes its own flags first, unlike the other helpers, and swaps the sides in the call. With mask
// 4, own 6 and other 1 the entry reads "false" for the other side and "true" for this one. The
// mask should hold a single bit: with mask 3, values 1 and 2 differ yet both show as "true".
void ReportFlagChange(Handle report, uint32_t ownFlags, uint32_t otherFlags, uint32_t mask,
                      const unsigned char* name, uint8_t delimiter) {
    if ((ownFlags & mask) == (otherFlags & mask)) return;
    ReportPropertyChange(report, name, BooleanText((otherFlags & mask) != 0),
                         BooleanText((ownFlags & mask) != 0), delimiter);
}

void ReportTextChange(Handle report, Handle otherText, Handle ownText, const unsigned char* name,
                      uint8_t delimiter) {
    if (otherText == nullptr && ownText == nullptr) return;
    unsigned char other[256];
    unsigned char own[256];
    GetStringHandle(otherText, other);
    GetStringHandle(ownText, own);
    // Both handles must exist before the texts may count as equal; a missing text against an empty
    // one is still a change.
    if (otherText != nullptr && ownText != nullptr &&
        EqualPStringsByMode(other, own, kCompareIgnoreCase))
        return;
    ReportPropertyChange(report, name, otherText != nullptr ? other : nullptr,
                         ownText != nullptr ? own : nullptr, delimiter);
}

void ReportNumberChange(Handle report, int32_t otherValue, int32_t ownValue,
                        const unsigned char* name, uint8_t delimiter) {
    if (otherValue == ownValue) return;
    unsigned char other[256];
    unsigned char own[256];
    LongToPString(other, otherValue);
    LongToPString(own, ownValue);
    ReportPropertyChange(report, name, other, own, delimiter);
}

void ReportBooleanChange(Handle report, uint8_t otherValue, uint8_t ownValue,
                         const unsigned char* name, uint8_t delimiter) {
    // Any nonzero byte counts as true, so 1 and 255 are equal.
    if ((otherValue != 0) == (ownValue != 0)) return;
    ReportPropertyChange(report, name, BooleanText(otherValue != 0), BooleanText(ownValue != 0),
                         delimiter);
}

void ReportStyleChange(Handle report, int32_t otherValue, int32_t ownValue,
                       const unsigned char* name, uint8_t delimiter) {
    if (otherValue == ownValue) return;
    unsigned char other[256];
    unsigned char own[256];
    FormatTextStyle(otherValue, other);
    FormatTextStyle(ownValue, own);
    ReportPropertyChange(report, name, other, own, delimiter);
}

// Two numbers that share a family name still give an entry, with the same text on both sides.
void ReportFontChange(Handle report, int32_t otherValue, int32_t ownValue,
                      const unsigned char* name, uint8_t delimiter) {
    if (otherValue == ownValue) return;
    unsigned char other[256];
    unsigned char own[256];
    FontText(otherValue, other);
    FontText(ownValue, own);
    ReportPropertyChange(report, name, other, own, delimiter);
}

// Values are expected to fit in 16 bits: the comparison uses all 32, the text only the low 16.
void ReportAlignmentChange(Handle report, int32_t otherValue, int32_t ownValue,
                           const unsigned char* name, uint8_t delimiter) {
    if (otherValue == ownValue) return;
    unsigned char other[256];
    unsigned char own[256];
    TextAlignToText(int16_t(otherValue), other);
    TextAlignToText(int16_t(ownValue), own);
    ReportPropertyChange(report, name, other, own, delimiter);
}

void ReportNamedValueChange(Handle report, int16_t otherValue, int16_t ownValue, const ValueTableEntry* table,
                            const unsigned char* name, uint8_t delimiter) {
    if (otherValue == ownValue) return;
    unsigned char other[256];
    unsigned char own[256];
    // Each side is looked up separately, so an entry can pair a name with a number. Without a
    // table both sides show as numbers.
    auto text = [&](int16_t value, unsigned char* out) {
        const char* word = table != nullptr ? NameForValue(table, value) : nullptr;
        if (word != nullptr)
            CStringToPString(word, out);
        else
            LongToPString(out, value);
    };
    text(otherValue, other);
    text(ownValue, own);
    ReportPropertyChange(report, name, other, own, delimiter);
}

void ReportCharChange(Handle report, uint8_t otherValue, uint8_t ownValue, const unsigned char* name,
                      uint8_t delimiter) {
    if (otherValue == ownValue) return;
    // The delimiter itself would split the entry: it shows as a blank.
    const unsigned char other[2] = {1, otherValue == delimiter ? uint8_t(' ') : otherValue};
    const unsigned char own[2] = {1, ownValue == delimiter ? uint8_t(' ') : ownValue};
    ReportPropertyChange(report, name, other, own, delimiter);
}

// A null handle and an empty one both have size 0 and count as equal here, unlike in
// ReportTextChange, and letter case matters.
void ReportHandleTextChange(Handle report, Handle otherText, Handle ownText, const unsigned char* name,
                            uint8_t delimiter) {
    const uint32_t otherSize = otherText != nullptr ? GetHandleSize(otherText) : 0;
    const uint32_t ownSize = ownText != nullptr ? GetHandleSize(ownText) : 0;
    if (otherSize == ownSize &&
        (otherSize == 0 || std::memcmp(HandleData(otherText), HandleData(ownText), otherSize) == 0))
        return;
    unsigned char other[256];
    unsigned char own[256];
    auto text = [](Handle h, uint32_t size, unsigned char* out) {
        // A counted text holds at most 255 bytes. Texts that first differ at byte 300 therefore
        // give an entry whose two sides look alike.
        const uint32_t n = size < 255 ? size : 255;
        out[0] = uint8_t(n);
        if (n != 0) std::memcpy(out + 1, HandleData(h), n);
    };
    text(otherText, otherSize, other);
    text(ownText, ownSize, own);
    ReportPropertyChange(report, name, otherText != nullptr ? other : nullptr, ownText != nullptr ? own : nullptr,
                         delimiter);
}
