// Script values: the tagged record that every expression result, variable,
// function result and container content passes through, the evaluator's
// fixed registers, and the conversions between kinds.
//
// Only kind 0 (text) owns anything: a handle of characters and an optional
// additional-data record (style runs of field text). Borrowed text points at
// characters that belong to someone else (the script, a constant, a buffer).
#pragma once
#include <cstdint>
#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "runtime/korvin.h"

enum ValueKind : int16_t {
    kValueText = 0,
    kValueReal = 1,
    kValueInteger = 2,
    kValueBoolean = 3,
    kValueBorrowed = 4,
    kValueNone = 5,
};

// The field order is an interface (extension libraries read it); handles and
// pointers are native width. A real has no chunk class.
struct ScriptValue {
    int16_t kind;
    union Payload {
        struct {
            Handle handle;              // whole contents are the characters; null: empty
            ObjectHandle additionalData;   // additional-data value (a Handle, objects/part_data.h) or null
        } text;
        long double real;
        int32_t integer;
        uint8_t boolean;
        struct {
            const unsigned char* chars;
            int16_t length;
        } borrowed;
    } payload;
    ClassRecord* chunkClass;            // text only: cuts chunks of the text
};

// A value's text is at most this long where a field or value limit applies.
inline constexpr uint32_t kMaxValueTextLength = 32767;
// Texts this long or longer are not numbers and are checked for blanks in slices.
inline constexpr uint32_t kValueSliceLength = 32767;
// The longest text a real is formatted into.
inline constexpr uint32_t kMaxRealTextLength = 31;
// PendingOperator when no binary operator waits.
inline constexpr int16_t kNoPendingOperator = 27;

// One element of OperandStack: a saved LeftOperand and its operator.
struct StackedOperand {
    ScriptValue value;
    int16_t pendingOperator;
};

// The evaluator's fixed storage; one instance each for the whole run.
extern ScriptValue ResultRegister;
extern ScriptValue LeftOperand;
extern int16_t PendingOperator;
extern ScriptValue SpareText;
extern ClassRecord* DefaultChunkClass;

// Setters. `release`: when set and the old kind is text, the old contents are
// freed first. Allocation failures leave the empty value.
void SetValueEmpty(ScriptValue* value, bool release);
void SetValueInteger(ScriptValue* value, int32_t integer, bool release);
void SetValueReal(ScriptValue* value, long double real, bool release);
void SetValueBoolean(ScriptValue* value, bool boolean, bool release);
void SetValueBytes(ScriptValue* value, const void* bytes, uint32_t count, bool release);
void SetValueChar(ScriptValue* value, unsigned char c, bool release);
void SetValueText(ScriptValue* value, const unsigned char* counted, bool release);
void SetValueHandle(ScriptValue* value, Handle handle, bool release);
void SetValueStyledText(ScriptValue* value, Handle handle, ObjectHandle additionalData,
                        ClassRecord* chunkClass, bool release);
void SetValueBorrowed(ScriptValue* value, const void* chars, int16_t length, bool release);
void SetValueFromPoint(ScriptValue* value, PortPoint point, bool release);
void SetValueFromRect(ScriptValue* value, const PortRect& rect, bool release);
// Reuses the value's own handle when it is a text (its record is released),
// else takes a fresh block handle; the value then holds a copy of the string.
void StoreTextInValue(const unsigned char* counted, ScriptValue* value);

// Lifetime.
void FreeValue(ScriptValue* value);       // frees a text's handle and record; kind unchanged
void DiscardValue(ScriptValue* value);    // FreeValue, then kind none
// A value of a command's own, discarded at scope exit.
class OwnedValue {
public:
    OwnedValue() = default;
    ~OwnedValue() { DiscardValue(&value_); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    ScriptValue* get() { return &value_; }
    ScriptValue* operator->() { return &value_; }

private:
    ScriptValue value_{};
};
// Deep copy: texts get their own handle (and a duplicate record); borrowed
// text becomes owned text with the default chunk class.
void CopyValue(ScriptValue* destination, const ScriptValue* source, bool release);
// Moves the contents, leaving the source as none.
void MoveValue(ScriptValue* destination, ScriptValue* source, bool release);
// True for a text or borrowed text that is empty or only blanks.
bool IsValueBlank(const ScriptValue* value);

// The characters of a text or borrowed text without converting (null and 0
// for other kinds). The pointer is valid until the value changes.
const unsigned char* ValueChars(const ScriptValue* value, uint32_t* length);

// Coercions in place: true when the value now has the asked form; on false
// the value is unchanged (CoerceValue to none always succeeds).
bool ValueToNumber(ScriptValue* value);
bool ValueToBoolean(ScriptValue* value);
bool ValueToTextHandle(ScriptValue* value);
bool ValueToText(ScriptValue* value);
bool CoerceValue(ScriptValue* value, int16_t kind);

// Getters: each coerces first and answers false when that fails.
bool GetValueInteger(ScriptValue* value, int32_t* out);
bool GetValueReal(ScriptValue* value, long double* out);
bool GetValueBoolean(ScriptValue* value, bool* out);
// Up to maxChars characters; answers the count (0 and nothing copied when
// maxChars is below 1 or the value has no text form).
int32_t GetValueChars(ScriptValue* value, void* buffer, int32_t maxChars);
bool GetValueFirstChar(ScriptValue* value, unsigned char* out);
bool GetValueString(ScriptValue* value, unsigned char* counted);            // 256-byte buffer
bool GetValueStringMax(ScriptValue* value, unsigned char* counted, uint32_t maxChars);
// At most maxChars characters and a zero byte (buffer holds maxChars + 1).
bool GetValueCString(ScriptValue* value, char* buffer, uint32_t maxChars, uint32_t* count);
// Coerces to owned text and answers its handle, or a duplicate when asked;
// the value keeps ownership of the non-duplicate. Null when it has no text form.
Handle GetValueHandle(ScriptValue* value, bool duplicate);
bool GetValueStyledText(ScriptValue* value, Handle* handle, ObjectHandle* additionalData,
                        ClassRecord** chunkClass);
ClassRecord* GetValueChunkClass(const ScriptValue* value);
// The whole text must be "h,v" / "left,top,right,bottom" (read by the
// evaluator's point and rectangle readers); a failed rectangle gets SharedBoundsRect.
bool GetValuePoint(ScriptValue* value, PortPoint* out);
bool GetValueRect(ScriptValue* value, PortRect* out);
// A number as an integer within low..high; raises error 143 outside it.
// The value must already be a number.
int32_t GetValueIntegerInRange(const ScriptValue* value, int32_t low, int32_t high);

// Whether the text, after leading blanks, is the word (letter case ignored)
// followed only by blanks.
bool TextEqualsWord(const void* text, uint32_t length, const void* word, uint32_t wordLength);

// Chunk helpers (the chunk class's GetData does the cutting). Both answer a
// script error id or 0; ChunkList is in script/chunks.h.
struct ChunkList;
int32_t ApplyChunksToValue(ScriptValue* value, ChunkList* chunks);
int32_t GetValueChunk(ScriptValue* destination, const ScriptValue* source, ChunkList* chunks,
                      bool release);
// After a chunk selection wrote into SpareText's handle: ResultRegister takes
// SpareText's contents and SpareText takes ResultRegister's old handle.
void SwapSpareTextIntoResult();

// Scanner helpers. The buffer copy is ended for the scanner; answers the length.
uint32_t CopyValueToScanBuffer(ScriptValue* value, void* buffer, uint32_t bufferSize);
// A new block (AllocBlock) with the value's text followed by one character;
// null when the value has no text or memory is short. *length counts both.
unsigned char* CopyValueTextAndChar(ScriptValue* value, unsigned char c, uint32_t* length);

// The operand stack: PushOperand saves LeftOperand and PendingOperator and
// leaves LeftOperand none; PopOperand releases LeftOperand and restores them.
void PushOperand();
void PopOperand();
uint32_t OperandStackDepth();

// Start-up, shutdown and the reset after an error unwound an evaluation.
void InitEvaluator(ClassRecord* textChunkClass);
void ShutdownEvaluator();
void ResetEvaluator();
bool IsEvaluatorReady();
