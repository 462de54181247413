// The text-edit record: everything the engine knows about one editable text
// of at most 32,767 characters (rectangles, text, selection, caret, font or
// style runs and the table of line starts), its creation and disposal, the
// engine's start-up and shutdown, and the line queries every other part of
// the engine stands on.
//
// Offsets are unsigned 16-bit; vertical distances are signed 16-bit and stop
// at 32,767. A record is plain (one font for all of it) or styled (size < 0,
// runs in `styles`).
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/graphics_types.h"
#include "graphics/port_text.h"
#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "runtime/call.h"
#include "objects/card_part.h"

struct GraphicsPort;
struct StyleRecord;
struct TextEditRecord;

inline constexpr uint16_t kMaxTextLength = 32767;
inline constexpr int16_t kMaxVertical = 32767;
// The line-start table's count is a signed 16-bit number.
inline constexpr int32_t kMaxLineCount = 32767;
// The error number an edit reports through the utility error when the text
// block or the scrap cannot grow ("Out of Memory").
inline constexpr int32_t kTextErrorNoMemory = 24;

// Bits of `flags`.
inline constexpr uint8_t kTextFlagCreated = 0x01;
inline constexpr uint8_t kTextFlagAutoView = 0x02;
inline constexpr uint8_t kTextFlagNoErase = 0x04;
inline constexpr uint8_t kTextFlagCollect = 0x10;
inline constexpr uint8_t kTextFlagInvertOnly = 0x20;
inline constexpr uint8_t kTextFlagFixedHeight = 0x40;
inline constexpr uint8_t kTextFlagDoubleClick = 0x80;

// Justification values.
inline constexpr int16_t kJustLeft = 0;
inline constexpr int16_t kJustCenter = 1;
inline constexpr int16_t kJustRight = -1;
inline constexpr int16_t kJustFull = 2;
inline constexpr int16_t kJustLeftAlternate = -2;

inline constexpr uint8_t kCharReturn = 13;
inline constexpr uint8_t kCharTab = 9;
inline constexpr uint8_t kCharSpace = 32;

// Word selection of a double click: decides the range around start and end.
using WordBreakHook = void (*)(const uint8_t* text, uint16_t length, uint16_t* start, uint16_t* end);
// Called between mouse polls while a press is tracked; may move the point
// and scroll.
using ClickLoopHook = void (*)(PortPoint* point, TextEditRecord* record);

struct TextEditRecord {
    PortRect destination;     // text laid out here; its top is the first line's top
    PortRect view;            // the visible part; drawing is clipped to it
    PortRect updateRect;      // collected while in collect mode
    int16_t lineHeight;       // -1 for a styled record
    int16_t ascent;           // -1 for a styled record
    WordBreakHook wordBreakHook;
    uint16_t selectionStart;
    uint16_t selectionEnd;
    uint8_t active;
    uint8_t flags;
    uint32_t reservedHook;
    ClickLoopHook clickLoopHook;
    uint32_t lastClickTime;
    uint16_t lastClickOffset;
    uint32_t caretTime;
    uint8_t caretVisible;
    uint8_t printing;
    int16_t justification;
    uint16_t length;
    Handle text;              // one byte a character; 13 ends a paragraph
    ObjectHandle heightSource;
    int8_t hitSide;
    uint8_t caretAtLineStart;
    uint8_t noWrap;
    uint8_t insertLines;
    int16_t font;             // plain records
    int16_t face;             // plain records
    StyleRecord* styles;      // styled records
    int16_t textMode;
    int16_t size;             // -1 marks a styled record
    GraphicsPort* port;
    uint8_t reserved[8];
    int16_t lineCount;        // -1: the line starts are out of date
    uint16_t hiliteStart;
    uint16_t hiliteEnd;
    uint16_t changedStart;
    uint16_t changedEnd;
    int16_t topLine;
    uint8_t textBorrowed;
    uint8_t tabWidth;         // 0 means 36
    int16_t desiredH;
    uint32_t fixedTop;
    uint8_t anchorAtStart;
    uint8_t anchorAtEnd;
    std::vector<uint16_t> lineStarts;   // lineCount + 1 entries
};

inline bool IsStyledRecord(const TextEditRecord* record) { return record->size < 0; }
// The characters, valid until the text block is resized.
inline uint8_t* TextBytes(const TextEditRecord* record) {
    return record->text != nullptr ? static_cast<uint8_t*>(HandleData(record->text)) : nullptr;
}

// Engine-wide state.
void TextEditInit();
void TextEditTerm();
uint32_t TextEditDoubleClickTicks();
uint32_t TextEditCaretBlinkTicks();

TextEditRecord* TextEditCreate(const PortRect& destination, const PortRect& view, Handle text);
TextEditRecord* TextEditNew(const PortRect& destination, const PortRect& view);
TextEditRecord* TextEditCreateStyled(const PortRect& destination, const PortRect& view, Handle text,
                                     StyleRecord* styles, const TextStyleSpec* initialStyle);
TextEditRecord* TextEditNewStyled(const PortRect& destination, const PortRect& view);
void TextEditDispose(TextEditRecord* record);
void TextEditInvalidateLines(TextEditRecord* record);
Handle TextEditGetText(TextEditRecord* record);
StyleRecord* TextEditGetStyleHandle(TextEditRecord* record);
bool TextEditSetRects(TextEditRecord* record, const PortRect& destination, const PortRect& view);
void TextEditSetFlags(TextEditRecord* record, uint8_t bits, bool on);
void TextEditSetAutoView(TextEditRecord* record, bool on);
void TextEditSetPrinting(TextEditRecord* record, bool on);
void TextEditSetJustification(TextEditRecord* record, int16_t value);
void TextEditSetClickLoop(TextEditRecord* record, ClickLoopHook routine);
void TextEditSetWordBreak(TextEditRecord* record, WordBreakHook routine);
void TextEditSetReservedHook(TextEditRecord* record, uint32_t value);

// Line queries; each recomputes all lines first when they are out of date.
int16_t TextEditGetLineCount(TextEditRecord* record);
int16_t TextEditGetLineHeight(TextEditRecord* record, int32_t line);
int16_t TextEditGetLineAscent(TextEditRecord* record, int32_t line);
int16_t TextEditGetHeight(TextEditRecord* record, int32_t first, int32_t last);
int16_t TextEditGetTotalHeight(TextEditRecord* record);
int16_t TextEditLineTop(TextEditRecord* record, int32_t line);
int32_t TextEditLineAtVertical(TextEditRecord* record, int32_t distance);
int32_t TextEditLineOfOffset(TextEditRecord* record, uint16_t offset);
uint16_t TextEditLineStart(TextEditRecord* record, int32_t line);
int32_t TextEditGetTopLine(TextEditRecord* record);
int32_t TextEditVisibleLineCount(TextEditRecord* record);
int32_t TextEditLinesFitting(TextEditRecord* record, int32_t line, bool forward);
int32_t TextEditMaxTopLine(TextEditRecord* record);
bool TextEditIsOffsetVisible(TextEditRecord* record, uint16_t offset);

// What the height source answers when flag 0x40 is set (kSelGetTextHeight,
// kSelGetTextAscent: objects/card_part.h).
using TextMetricMethod = intptr_t();

// ---- Line layout and recalculation

// Modes of TextEditLineBreak.
inline constexpr int kBreakWrap = 1;
inline constexpr int kBreakWidth = 2;
inline constexpr int kBreakOffsetToX = 4;
inline constexpr int kBreakXToOffset = 8;
inline constexpr int kBreakDraw = 0x10;

int32_t TextEditLineBreak(int mode, int32_t position, int32_t line, TextEditRecord* record);
int32_t TextEditLineWidth(TextEditRecord* record, int32_t line);
int32_t TextEditOffsetToX(TextEditRecord* record, uint16_t offset, int32_t line);
int32_t TextEditNextTabStop(const TextEditRecord* record, int32_t x);
void TextEditRecalc(TextEditRecord* record, uint16_t start, uint16_t oldEnd, uint16_t insertedCount, bool redraw);
void TextEditRecalcAll(TextEditRecord* record);
bool TextEditRecalcChanged(TextEditRecord* record, uint16_t start, uint16_t oldEnd, uint16_t insertedCount,
                           bool redraw);
int32_t TextEditRecalcAndMaxTop(TextEditRecord* record);
