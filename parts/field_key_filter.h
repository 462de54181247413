// The display format's filter of typed keys: what a field with a display
// format lets through as the user types. Numbers take digits, one point
// ("," counts as ".") and a sign in their places and get their point
// typed for them when the integer part is full; texts keep their length and
// case; dates take any character; times take digits, the separator and the
// characters of the day-half suffixes.
#pragma once
#include <cstdint>

struct FieldKeyVerdict {
    bool accepted = true;
    uint8_t key = 0;        // the key to type, perhaps changed (case, "," to ".")
    uint8_t extra = 0;      // a character to type before it (the automatic point), or 0
};

// `record` is the compiled format (services/field_formats.h); `text` the
// field's whole text, and the selection in it.
// `special` is set for keys that are not characters (only return and tab
// are filtered then).
FieldKeyVerdict FilterFieldKey(const unsigned char* record, const uint8_t* text, uint16_t length,
                               uint16_t selectionStart, uint16_t selectionEnd, uint8_t key, bool special);
