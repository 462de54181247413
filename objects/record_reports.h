// The entries record comparisons append to a change report, one helper per
// kind of value. Each appends through ReportPropertyChange with the other
// record's side first and this record's second, and only when they differ.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// The masked bit as "true" or "false", when it differs between the two flag words.
void ReportFlagChange(Handle report, uint32_t ownFlags, uint32_t otherFlags, uint32_t mask,
                      const unsigned char* name, uint8_t delimiter);
// Two string handles (counted texts; null for none): an entry when exactly
// one exists or when they differ with letter case ignored.
void ReportTextChange(Handle report, Handle otherText, Handle ownText, const unsigned char* name,
                      uint8_t delimiter);
// Two 32-bit numbers as decimal text, when they differ.
void ReportNumberChange(Handle report, int32_t otherValue, int32_t ownValue,
                        const unsigned char* name, uint8_t delimiter);
// Two booleans as "true" or "false", when they differ.
void ReportBooleanChange(Handle report, uint8_t otherValue, uint8_t ownValue,
                         const unsigned char* name, uint8_t delimiter);
// Text style bits as their words ("plain" for none), when they differ.
void ReportStyleChange(Handle report, int32_t otherValue, int32_t ownValue,
                       const unsigned char* name, uint8_t delimiter);
// Font numbers as the family names the graphics entries give them (the
// number as decimal text for a font they do not name), when they differ.
void ReportFontChange(Handle report, int32_t otherValue, int32_t ownValue,
                      const unsigned char* name, uint8_t delimiter);
// Text alignments as "left", "center", "right" or "aligned", when they differ.
void ReportAlignmentChange(Handle report, int32_t otherValue, int32_t ownValue,
                           const unsigned char* name, uint8_t delimiter);
// Two 16-bit values as their names in a table of {name, value} (a value the
// table does not name as decimal text), when they differ.
struct ValueTableEntry;
void ReportNamedValueChange(Handle report, int16_t otherValue, int16_t ownValue, const ValueTableEntry* table,
                            const unsigned char* name, uint8_t delimiter);
// Two characters as one-character texts, a character equal to the delimiter
// shown as a blank, when they differ.
void ReportCharChange(Handle report, uint8_t otherValue, uint8_t ownValue, const unsigned char* name,
                      uint8_t delimiter);
// Two text handles (raw bytes, at most 255 shown; null for none), when
// their bytes differ.
void ReportHandleTextChange(Handle report, Handle otherText, Handle ownText, const unsigned char* name,
                            uint8_t delimiter);
