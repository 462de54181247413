// Properties that every kind of object has (geometry, name, number, id,
// label, help text, visibility), the typed accessors with which classes map
// a property id to a getter or setter, and the helpers for object reference
// texts and message names.
//
// A property request is the object, one 32-bit word holding the property id
// (low 16 bits) and the modifier id (high 16 bits, -1 when none), and the
// chunk specification that came with the property (null when none). A
// routine that does not handle the id answers false and changes nothing, so
// that callers can try one after another. Values come from the script's
// token stream (setters) and go to ResultRegister (getters). Errors are
// raised as script errors.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "runtime/call.h"
#include "script/property_values.h"

struct ChunkList;

// Splitting the request word.
inline int16_t PropertyIdOf(int32_t request) { return int16_t(uint32_t(request) & 0xFFFF); }
inline int16_t ModifierIdOf(int32_t request) { return int16_t(uint32_t(request) >> 16); }
inline int32_t PropertyRequest(int16_t propertyId, int16_t modifier = -1) {
    return int32_t(uint32_t(uint16_t(propertyId)) | uint32_t(uint16_t(modifier)) << 16);
}
inline constexpr int16_t kNoModifier = -1;

// The common property words, in interning order.
enum CommonToken : int {
    kTokBackColor, kTokBotRight, kTokBottom, kTokBottomLeft, kTokBottomRight, kTokForeColor,
    kTokHeight, kTokHelpText, kTokHighlight, kTokHighlite, kTokHilight, kTokHilite, kTokId,
    kTokLabel, kTokLayer, kTokLeft, kTokLoc, kTokLocation, kTokName, kTokNumber, kTokPartNumber,
    kTokRect, kTokRectangle, kTokRight, kTokTextAlign, kTokTextColor, kTokTextFont,
    kTokTextHeight, kTokTextSize, kTokTextStyle, kTokTop, kTokTopLeft, kTokTopRight,
    kTokVisible, kTokWidth, kCommonTokenCount
};
enum ModifierToken : int { kModAbbr, kModAbbrev, kModAbbreviated, kModShort, kModLong, kModifierTokenCount };

// Interns the 35 property words and the 5 modifier words (the engine must be
// running) and keeps the list of ids without the three extra hilite spellings.
void InitCommonPropertyTokens();
void FreeCommonPropertyTokens();
int16_t CommonPropertyId(CommonToken token);
int16_t CommonModifierId(ModifierToken token);
// The handle of common property ids (one per property); owned by this layer.
Handle GetCommonPropertyIds();

bool IsHiliteToken(int16_t id);
bool IsAbbreviatedModifier(int16_t modifier);
bool IsShortModifier(int16_t modifier);
bool IsLongModifier(int16_t modifier);
// textfont 1, textstyle 2, textsize 4, textcolor 8, textalign 32, textheight 64, else 0.
uint32_t GetTextAttributeMask(int16_t id);

// Raises 68 for a modifier, 46 for a chunk.
void RejectModifierAndChunk(int16_t modifier, ChunkList* chunk);

// Typed accessors: false when the request's id is not the token; otherwise
// modifier and chunk rejected, the value read (set) or produced (get).
// Setters call the selector with 0/1 (boolean) or a 16-bit value (integer);
// getters take the selector's answer.
bool SetBooleanProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                        Selector setter);
bool GetBooleanProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                        Selector getter);
bool SetIntegerProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                        Selector setter);
bool GetIntegerProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                        Selector getter);
bool SetTextAlignProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                          Selector setter);
bool GetTextAlignProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                          Selector getter);

bool SetRealProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                     Selector setter);
bool GetRealProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                     Selector getter);
// Font by name to its number (and back through the installed font-name source).
bool SetTextFontProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                         Selector setter);
bool GetTextFontProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                         Selector getter);
bool SetTextStyleProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                          Selector setter);
bool GetTextStyleProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                          Selector getter);
// Colours: the getter's colour value with the palette-index flag (bit 24)
// cleared, as an integer.
bool SetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                      Selector setter);
bool GetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token,
                      Selector getter);
// The hilite property through the object's own GetHilite and SetHilite
// (buttons, menu items).
inline constexpr Selector kSelGetHilite = SelectorOf("GetHilite");
inline constexpr Selector kSelSetHilite = SelectorOf("SetHilite");
bool SetHiliteProperty(ObjectHandle object, int32_t request, ChunkList* chunk);
bool GetHiliteProperty(ObjectHandle object, int32_t request, ChunkList* chunk);
// textfont, textalign, textstyle, textheight, textsize; and backcolor,
// forecolor, textcolor.
bool TrySetTextProperty(ObjectHandle object, int32_t request, ChunkList* chunk);
bool TryGetTextProperty(ObjectHandle object, int32_t request, ChunkList* chunk);
bool TrySetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk);
bool TryGetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk);

// The graphics layer's font names by number; unset, a font reads as its number.
using FontNameProc = bool (*)(int16_t fontNumber, unsigned char* counted);
void SetFontNameProc(FontNameProc proc);

// Text-align words: "center" 1, "left" 0, "right" -1, "aligned" 2; other
// words raise 111. Values other than 0, 1, -1 read as "aligned".
int16_t ParseTextAlignWord();
void TextAlignToText(int16_t value, unsigned char* counted);

// Value tables: {zero-terminated name, value}, ended by a null name.
struct ValueTableEntry {
    const char* name;
    int16_t value;
};
const char* NameForValue(const ValueTableEntry* table, int16_t value);
// A word of the table (or, when allowed, a number) to the setter; 68 for a
// modifier, errorId for anything else.
void SetEnumProperty(ObjectHandle object, Selector setter, int16_t modifier,
                     const ValueTableEntry* table, bool allowNumber, int32_t errorId);
// The getter's value as its name, or as an integer when the table lacks it.
void GetEnumProperty(ObjectHandle object, Selector getter, int16_t modifier,
                     const ValueTableEntry* table);
// Keyword tables: {counted name, value}; count 0 means up to a null name.
struct WordTableEntry {
    const unsigned char* name;
    int16_t value;
};
bool LookupWordValue(const WordTableEntry* table, int32_t count, const unsigned char* word, int16_t* out);
// A SortedDictionary with that key length, 2-byte values and room for count
// entries, holding every entry's name with its value; null when short of memory.
void* BuildWordDictionary(int16_t keySize, int32_t count, const WordTableEntry* table);
bool LookupValueWord(const WordTableEntry* table, int32_t count, int16_t value, unsigned char* counted);
bool CopyNameForValue(const ValueTableEntry* table, int16_t value, unsigned char* counted);
// Flag tables (FlagTableEntry) and the flag-list reader ParseFlagSet:
// script/property_values.h.
bool ParseFlagWord(const unsigned char* word, uint32_t* out, const FlagTableEntry* table);
void FlagSetToText(uint32_t mask, unsigned char* counted, const FlagTableEntry* table);
// ParseStringParameters (string parameters at the scanner): the same header.
// length + 1 bytes: the counted string as zero-terminated text (empty for null).
Handle NewCStringHandle(const unsigned char* counted);
// FormatNumberValue (numbers as text in the numberformat) is the engine's:
// script/destinations.h.

// The common properties. True when handled.
bool SetCommonProperty(ObjectHandle object, int32_t request, ChunkList* chunk);
bool GetCommonProperty(ObjectHandle object, int32_t request, ChunkList* chunk);

// Object reference texts, appended to a counted string.
void AppendObjectNameOrId(ObjectHandle object, unsigned char* text, bool useName);
// prefix, blank, then by form: 0 the name in quotes (form 1 when empty), 1
// "id " and the id, 2 the number + 1.
void BuildObjectReferenceText(ObjectHandle object, int16_t form, const unsigned char* prefix,
                              unsigned char* text);
void AppendObjectTypeWord(ObjectHandle object, unsigned char* text);

// "new"/"delete" + the class's message name, ended by a return (or, when
// zeroEnd, by a zero byte). Without a length byte. False when the class
// sends no such message. The buffer holds 256 bytes.
bool BuildNewDeleteMessage(ClassRecord* classRecord, bool isNew, unsigned char* buffer,
                           bool zeroEnd);
bool BuildOpenCloseMessage(ClassRecord* classRecord, bool open, unsigned char* buffer,
                           bool zeroEnd);
bool BuildExitMessage(ClassRecord* classRecord, unsigned char* buffer, bool zeroEnd);

// Copies a counted string whole, or its first n characters.
void CopyCountedStringMax(const unsigned char* source, unsigned char* destination, uint32_t n);
