// Every change to a record's characters: replacing the whole text, the one
// insertion routine, deleting, typing a key, and the engine's copy, cut and
// paste with its private scrap and the clipboard. Each change keeps the
// text block, the length, the selection and the style runs consistent and
// ends with the incremental recalculation. The text never exceeds 32,767
// characters.
//
// The routines that answer bool answer false when the text block or the
// scrap could not grow: the utility error is then kTextErrorNoMemory and the
// text is as it was.
#pragma once
#include <cstdint>

#include "services/clipboard_formats.h"
#include "text/style_runs.h"
#include "text/text_edit_record.h"

// Styles travelling with copied text.
inline constexpr ClipboardCode kClipStyles = MakeClipboardCode("styl");

inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyForwardDelete = 127;

void TextEditScrapInit();
void TextEditScrapTerm();

bool TextEditSetText(const uint8_t* text, uint16_t count, TextEditRecord* record);
bool TextEditReplaceRange(const uint8_t* text, uint16_t count, bool fromClipboard, bool withStyles,
                          const StyleScrap* scrap, TextEditRecord* record, uint16_t start, uint16_t end,
                          bool advance);
bool TextEditInsert(const uint8_t* text, uint16_t count, TextEditRecord* record);
bool TextEditStyleInsert(const uint8_t* text, uint16_t count, const StyleScrap* scrap, TextEditRecord* record);
bool TextEditPaste(TextEditRecord* record);
bool TextEditStylePaste(TextEditRecord* record);
void TextEditDeleteRange(TextEditRecord* record, uint16_t start, uint16_t end);
void TextEditDelete(TextEditRecord* record);
bool TextEditKey(uint8_t character, TextEditRecord* record);
bool TextEditCopy(TextEditRecord* record);
bool TextEditCut(TextEditRecord* record);
bool TextEditFromScrap();
bool TextEditToScrap();
Handle TextEditScrapHandle();
uint16_t TextEditScrapLength();
void TextEditSetScrapLength(uint16_t length);
// A new handle of the characters start..end (null when none or no memory)
// and, for a styled record when asked, their style scrap.
void TextEditCopyRange(TextEditRecord* record, uint16_t start, int32_t end, Handle* text, StyleScrap* scrap);
int32_t TextEditReplaceText(TextEditRecord* record, uint16_t start, uint16_t end, Handle text,
                            const StyleScrap* scrap);
