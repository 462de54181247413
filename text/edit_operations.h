// The edit operations: what a text view (the text-edit view, a field's
// view, the paint text tool's view) calls with its record and itself to
// type, click, move the caret, cut, copy, paste, undo and run the text
// menu commands. Each brackets the engine's work so that nothing is drawn
// directly: the change is collected, the view redraws the collected
// rectangle, and _GTN_SELFRECALC tells the view what changed.
//
// The view may be null wherever the operations take one: every call into it
// is skipped then.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "runtime/call.h"
#include "text/style_runs.h"
#include "text/text_edit_record.h"
#include "graphics/pixel_classes.h"
#include "script/key_codes.h"   // the key codes the operations take
#include "shell/component_view.h"

// Modifier bits.
inline constexpr uint16_t kModCommand = 0x100;
inline constexpr uint16_t kModShift = 0x200;
inline constexpr uint16_t kModAlt = 0x800;
inline constexpr uint16_t kModOther = 0x1000;

// Recalculation flags sent to the view after an operation.
inline constexpr uint32_t kRecalcTextChanged = 0x218;
inline constexpr uint32_t kRecalcKeyUnused = 0x10;
inline constexpr uint32_t kRecalcCursor = 0x100;
inline constexpr uint32_t kRecalcStyle = 0x80;
inline constexpr uint32_t kRecalcUndo = 8;
inline constexpr uint32_t kRecalcWholeText = 10;

// The text views' operations the edit operations call.
inline constexpr Selector kSelUndoTyping = SelectorOf("UndoTyping");
inline constexpr Selector kSelUndoCut = SelectorOf("UndoCut");
inline constexpr Selector kSelUndoCopy = SelectorOf("UndoCopy");
inline constexpr Selector kSelUndoPasteClear = SelectorOf("UndoPasteClear");
inline constexpr Selector kSelCut = SelectorOf("Cut");
inline constexpr Selector kSelPaste = SelectorOf("Paste");
inline constexpr Selector kSelClear = SelectorOf("Clear");
inline constexpr Selector kSelSelView = SelectorOf("SelView");
inline constexpr Selector kSelGetStatus = SelectorOf("GetStatus");
inline constexpr Selector kSelGetObjOrigin = SelectorOf("GetObjOrigin");
inline constexpr Selector kSelSetObjOrigin = SelectorOf("SetObjOrigin");
inline constexpr Selector kSelGetAutoScroll = SelectorOf("GetAutoScroll");
using SetSelectionMethod = intptr_t(uint16_t start, uint16_t end);
using SelViewMethod = intptr_t(int16_t direction);
using StatusMethod = intptr_t();
using ObjOriginMethod = intptr_t(PortPoint* origin);
using TextViewOperation = intptr_t();   // Cut, Copy, Paste, Clear

// Status bits of a text view.
inline constexpr uint16_t kStatusVertical = 1;
inline constexpr uint16_t kStatusHorizontal = 2;
inline constexpr uint16_t kStatusTrackHorizontal = 4;
inline constexpr uint16_t kStatusNoHorizontalSelView = 8;
inline constexpr uint16_t kStatusPlaceholder = 0x10;

// A beep for refused edits; tests count them.
using TextBeepHook = void (*)();
TextBeepHook SetTextBeepHook(TextBeepHook hook);
// One beep through the hook: the text views' refusals (a field's filter too).
void TextBeep();

TextEditRecord* TextOpCreate(bool styled, Handle text, StyleRecord* styles, const TextStyleSpec* initialStyle);
void TextOpDispose(TextEditRecord* record, ObjectHandle view);
void TextOpIdle(TextEditRecord* record, ObjectHandle view);
void TextOpClick(TextEditRecord* record, ObjectHandle view, PortPoint point, uint16_t modifiers);
bool TextOpKey(TextEditRecord* record, ObjectHandle view, uint8_t character, uint16_t modifiers);
bool TextOpSpecialKey(TextEditRecord* record, ObjectHandle view, uint8_t key, uint16_t modifiers);
bool TextOpCursorKey(TextEditRecord* record, ObjectHandle view, uint8_t key, uint16_t modifiers);
void TextOpInsertKeys(TextEditRecord* record, ObjectHandle view, const uint8_t* characters, uint16_t count);
void TextOpInsert(TextEditRecord* record, ObjectHandle view, const uint8_t* text, uint16_t count, int mode);
void TextOpReplace(TextEditRecord* record, ObjectHandle view, const uint8_t* text, uint16_t count, uint16_t start,
                   uint16_t end);
void TextOpSetText(TextEditRecord* record, ObjectHandle view, const uint8_t* text, uint32_t count, uint16_t start,
                   uint16_t end);
void TextOpSetSelection(TextEditRecord* record, ObjectHandle view, uint16_t start, uint16_t end);
void TextOpSetHilite(TextEditRecord* record, ObjectHandle view, uint16_t start, uint16_t end);
void TextOpActivate(TextEditRecord* record, ObjectHandle view, bool on);
void TextOpCut(TextEditRecord* record, ObjectHandle view);
void TextOpCopy(TextEditRecord* record, ObjectHandle view);
void TextOpPaste(TextEditRecord* record, ObjectHandle view);
void TextOpClear(TextEditRecord* record, ObjectHandle view);
Handle TextOpGetText(TextEditRecord* record);
bool TextOpGetSelectionText(TextEditRecord* record, ObjectHandle view, Handle block);
bool TextOpGetSelectedLineText(TextEditRecord* record, ObjectHandle view, Handle block);
void TextOpGetSelectedLineRange(TextEditRecord* record, ObjectHandle view, uint16_t* start, uint16_t* end);
bool TextOpIsCaretOnLastLine(TextEditRecord* record);
void TextOpSetPort(TextEditRecord* record);
void TextOpBeginUpdate(TextEditRecord* record, ObjectHandle view);
void TextOpEndUpdate(TextEditRecord* record, ObjectHandle view);
// The engine-wide offset the last typed character left the caret at.
uint16_t TextOpTypingPosition();

// Undo handlers: state 0 begin, 1 undo, 2 redo, 3 discard, 4 continue.
intptr_t TextOpUndoTyping(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data);
intptr_t TextOpUndoPasteClear(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data);
intptr_t TextOpUndoCut(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data);
intptr_t TextOpUndoCopy(TextEditRecord* record, ObjectHandle view, int16_t state, Handle data);

// Menu commands: mode 0 answers whether enabled, mode 1 carries out.
bool CanDoTextCommand(TextEditRecord* record, ObjectHandle view, Selector selector, bool needsSelection,
                      bool needsModify);
bool TextCmdUndo(TextEditRecord* record, ObjectHandle view, uint16_t mode);
bool TextCmdCut(TextEditRecord* record, ObjectHandle view, uint16_t mode);
bool TextCmdCopy(TextEditRecord* record, ObjectHandle view, uint16_t mode);
bool TextCmdClear(TextEditRecord* record, ObjectHandle view, uint16_t mode);
bool TextCmdPaste(TextEditRecord* record, ObjectHandle view, uint16_t mode);
bool TextCmdSelectAll(TextEditRecord* record, ObjectHandle view, uint16_t mode);

// Style operations with a view.
void SetSelectionTextStyle(TextEditRecord* record, ObjectHandle view, uint16_t mode, const TextStyleSpec& spec);
void SetRangeTextStyle(TextEditRecord* record, ObjectHandle view, int32_t start, int32_t end, uint16_t mode,
                       const TextStyleSpec& spec);
void GetSelectionTextStyle(TextEditRecord* record, ObjectHandle view, uint16_t* mask, TextStyleSpec* spec);
void GetRangeTextStyle(TextEditRecord* record, ObjectHandle view, int32_t start, int32_t end, uint16_t* mask,
                       TextStyleSpec* spec);

// Whether the view is the paint text tool's, which keeps no undo.
bool IsPaintTextView(ObjectHandle view);
