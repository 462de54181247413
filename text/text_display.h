// What a text-edit record shows: entering its port, drawing a rectangle of
// text, the selection highlight and the blinking caret, the secondary
// highlight of found text, points and offsets, click tracking into
// character, word or line selections, scrolling, and the text box.
#pragma once
#include <cstdint>

#include "text/text_edit_record.h"

struct GraphicsPort;

// The drawing state saved on entering a record's port.
struct TextEditPortState {
    GraphicsPort* previousPort = nullptr;
    TextStyleRecord textStyle{};
    int16_t textMode = 0;
    RgbColor foreColor{};
    bool drawing = false;
    bool entered = false;
};

void TextEditEnterPort(TextEditPortState* state, bool draw, TextEditRecord* record);
void TextEditLeavePort(TextEditPortState* state);

// Selection modes of click tracking and extension.
inline constexpr int kSelectCharacters = 1;
inline constexpr int kSelectWords = 2;
inline constexpr int kSelectLines = 3;

// The face bit that groups characters into one clickable chunk.
inline constexpr int16_t kFaceGroupBit = 0x80;
// The character that counts as part of a word besides the word characters.
inline constexpr uint8_t kWordExtraChar = 202;

void TextEditUpdate(const PortRect& rectangle, TextEditRecord* record);
void TextEditAddUpdateRect(const PortRect& rectangle, TextEditRecord* record);
void TextEditIdle(TextEditRecord* record);
void TextEditActivate(TextEditRecord* record);
void TextEditDeactivate(TextEditRecord* record);
void TextEditSetSelection(uint16_t start, uint16_t end, TextEditRecord* record, bool secondary);
void TextEditSetHilite(uint16_t start, uint16_t end, TextEditRecord* record, bool secondary);
void TextEditHiliteRange(uint16_t start, uint16_t end, TextEditRecord* record, bool secondary);
int32_t TextEditCaretRect(PortRect* out, uint16_t offset, TextEditRecord* record, bool atLineStart);
void TextEditInvertCaret(TextEditRecord* record);
int32_t TextEditOffsetAtPoint(PortPoint point, bool force, TextEditRecord* record);
int32_t TextEditPointToOffsetSide(PortPoint point, bool force, TextEditRecord* record, int8_t* side);
int32_t TextEditPointToOffset(PortPoint point, bool force, TextEditRecord* record);
void TextEditOffsetToCaretRect(PortRect* out, uint16_t offset, TextEditRecord* record);
PortPoint TextEditOffsetToPoint(uint16_t offset, TextEditRecord* record);
void TextEditChunkAtPoint(TextEditRecord* record, PortPoint point, int mode, uint16_t* start, uint16_t* end);
void TextEditExtendSelection(uint16_t* start, uint16_t* end, int mode, TextEditRecord* record);
bool TextEditIsSelectionVisible(int32_t selectionStart, int32_t selectionEnd, TextEditRecord* record);
void TextEditClickedChunk(int32_t offset, int32_t* start, int32_t* end, TextEditRecord* record);
void TextEditGroupBounds(uint16_t offset, uint16_t* start, uint16_t* end, TextEditRecord* record);
void TextEditClick(PortPoint point, bool extend, TextEditRecord* record);
int32_t TextEditScrollTarget(int32_t kind, int32_t value, TextEditRecord* record);
int32_t TextEditScrollTargetPixels(int32_t kind, int32_t value, TextEditRecord* record);
void TextEditScrollBy(int16_t dh, int16_t dv, TextEditRecord* record);
void TextEditPinScroll(int16_t dh, int16_t dv, TextEditRecord* record);
void TextEditSelView(TextEditRecord* record);

// Text-box flags.
inline constexpr int16_t kTextBoxNoErase = 1;
inline constexpr int16_t kTextBoxNoWrap = 2;
inline constexpr int16_t kTextBoxNoScan = 4;
void TextEditTextBox(const uint8_t* text, int32_t count, const PortRect& box, const TextStyleSpec* style,
                     bool freeScratch, int16_t flags);
void TextEditFreeTextBoxRecord();

// Whether the primary button is still down; the window layer's state unless
// a test replaces it.
using MouseStillDownQuery = bool (*)();
MouseStillDownQuery SetTextEditMouseStillDown(MouseStillDownQuery query);
