/*
 * Holds the tagged values that script evaluation works on, with their setters, conversions,
 * getters and lifetime rules, and the evaluator's shared registers. A kValueText value owns a
 * handle and an additional-data record, a borrowed one points at characters kept by someone else,
 * and the other kinds carry their payload inline. Getters mostly convert the value in place first
 * and then read it through ValueChars, so reading can change a value's kind. Ownership is tracked
 * by hand: plain struct copies share the same handle, so one side must be retagged or dropped, as
 * MoveValue and PushOperand do. InitEvaluator sets up the registers, ResetEvaluator empties them
 * between uses, and ShutdownEvaluator releases them.
 */
#include "script/script_value.h"

#include <cstring>
#include <vector>

#include "objects/part_data.h"
#include "platform/util/pstring.h"
#include "runtime/call.h"
#include "script/number_format.h"
#include "script/script_constants.h"
#include "script/script_errors.h"

ScriptValue ResultRegister;
// Forms a pair with PendingOperator: PushOperand and PopOperand save and restore the two together,
// so neither should be changed across a push without the other.
ScriptValue LeftOperand;
int16_t PendingOperator = kNoPendingOperator;
// Keeps a text handle ready between uses, so that SwapSpareTextIntoResult can trade it with the
// result's handle and no characters need copying.
ScriptValue SpareText;
// Stands in wherever a text is stored without a class of its own, and is what GetValueChunkClass
// answers for values that are not text.
ClassRecord* DefaultChunkClass = nullptr;

namespace {

// The characters every empty value points at.
constexpr unsigned char kEmptyChars[1] = {0};


// Entries own their text handles, but nothing frees them on removal from the vector; whoever drops
// an entry must call FreeValue first or take the value over.
std::vector<StackedOperand> OperandStack;
bool EvaluatorReady = false;

// The two kinds whose characters ValueChars can reach without a conversion.
bool IsTextKind(int16_t kind) { return kind == kValueText || kind == kValueBorrowed; }

// A text's additional data is a value that names the class managing it.
void DisposeAdditionalData(ObjectHandle record) {
    DisposeAddDataValue(static_cast<Handle>(record));
}

// Pass release as false when the slot holds nothing to give back: uninitialised storage, contents
// already freed, or contents moved elsewhere. Passing false over a live text loses its handle, and
// passing true over uninitialised storage may free a stray pointer.
void ReleaseOld(ScriptValue* value, bool release) {
    if (release && value->kind == kValueText) FreeValue(value);
}

// Takes over the handle and the record without freeing what the value held, so callers release the
// old contents beforehand. A null handle is allowed and reads as an empty text.
void SetOwnedText(ScriptValue* value, Handle handle, ObjectHandle record, ClassRecord* chunkClass) {
    value->kind = kValueText;
    value->payload.text.handle = handle;
    value->payload.text.additionalData = record;
    value->chunkClass = chunkClass != nullptr ? chunkClass : DefaultChunkClass;
}

// A new handle holding the bytes; null when memory is short.
Handle HandleWithBytes(const void* bytes, uint32_t count) {
    Handle h = AllocHandle(count);
    // A count of 0 still yields a real, empty handle, so null from here means a failed allocation
    // and not an empty text.
    if (h != nullptr && count > 0) CopyBytes(bytes, HandleData(h), count);
    return h;
}

void SetTextFromCounted(ScriptValue* value, const unsigned char* counted) {
    Handle h = HandleWithBytes(counted + 1, counted[0]);
    // Running out of memory leaves a valid empty value instead of a text with no handle.
    if (h == nullptr) {
        SetValueEmpty(value, false);
        return;
    }
    SetOwnedText(value, h, nullptr, nullptr);
}

// The text form of a number or boolean as a counted string; false for other kinds.
bool ScalarText(const ScriptValue* value, unsigned char* counted) {
    // The buffer must hold a full counted string, a length byte and up to 255 characters; callers
    // here pass 256 bytes. It is left untouched when the answer is false.
    switch (value->kind) {
    case kValueInteger:
        LongToPString(counted, value->payload.integer);
        return true;
    case kValueReal:
        // The text of a real depends on the number format in force at this moment, so the same
        // value can read differently after the format changes.
        FormatScriptReal(counted, value->payload.real, GetScriptNumberFormat());
        return true;
    case kValueBoolean:
        BytesToPString(value->payload.boolean ? "true" : "false", value->payload.boolean ? 4 : 5,
                       counted);
        return true;
    default:
        return false;
    }
}

// The number a value reads as, without changing the value: an empty text is
// 0, an owned text longer than 32,767 characters is no number, otherwise an
// integer when TextToLong takes the text, else a real when TextToReal does.
bool NumberOf(const ScriptValue* value, ScriptValue* number) {
    if (value->kind == kValueInteger || value->kind == kValueReal) {
        *number = *value;
        return true;
    }
    // Booleans and kValueNone stop here: a boolean never counts as a number.
    if (!IsTextKind(value->kind)) return false;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    number->chunkClass = nullptr;
    if (length == 0) {
        number->kind = kValueInteger;
        number->payload.integer = 0;
        return true;
    }
    // Borrowed texts need no such test, because their length is set from a 16-bit number and
    // cannot pass the limit.
    if (value->kind == kValueText && length > kValueSliceLength) return false;
    int32_t integer = 0;
    // The integer reading is tried first, so a text that both parsers accept becomes an integer
    // and not a real.
    if (TextToLong(&integer, chars, length, 0)) {
        number->kind = kValueInteger;
        number->payload.integer = integer;
        return true;
    }
    long double real = 0;
    if (TextToReal(&real, chars, length, 0)) {
        number->kind = kValueReal;
        number->payload.real = real;
        return true;
    }
    return false;
}

}  // namespace

// ---- Setters ---------------------------------------------------------------

void SetValueEmpty(ScriptValue* value, bool release) {
    // Needs no allocation and so cannot fail, which is why the other setters fall back on it when
    // memory is short. The characters pointer is kept non-null even though the length is 0.
    ReleaseOld(value, release);
    value->kind = kValueBorrowed;
    value->payload.borrowed.chars = kEmptyChars;
    value->payload.borrowed.length = 0;
    value->chunkClass = nullptr;
}

void SetValueInteger(ScriptValue* value, int32_t integer, bool release) {
    ReleaseOld(value, release);
    value->kind = kValueInteger;
    value->payload.integer = integer;
    value->chunkClass = nullptr;
}

void SetValueReal(ScriptValue* value, long double real, bool release) {
    ReleaseOld(value, release);
    value->kind = kValueReal;
    value->payload.real = real;
    value->chunkClass = nullptr;
}

void SetValueBoolean(ScriptValue* value, bool boolean, bool release) {
    ReleaseOld(value, release);
    value->kind = kValueBoolean;
    value->payload.boolean = boolean ? 1 : 0;
    value->chunkClass = nullptr;
}

void SetValueBytes(ScriptValue* value, const void* bytes, uint32_t count, bool release) {
    // Copied before the old contents go: the bytes may lie inside them.
    Handle h = HandleWithBytes(bytes, count);
    ReleaseOld(value, release);
    if (h == nullptr) {
        SetValueEmpty(value, false);
        return;
    }
    SetOwnedText(value, h, nullptr, nullptr);
}

void SetValueChar(ScriptValue* value, unsigned char c, bool release) {
    // The character is a by-value parameter, so its address stays valid while SetValueBytes copies
    // it, whatever happens to the old contents.
    SetValueBytes(value, &c, 1, release);
}

void SetValueText(ScriptValue* value, const unsigned char* counted, bool release) {
    SetValueBytes(value, counted + 1, counted[0], release);
}

void SetValueHandle(ScriptValue* value, Handle handle, bool release) {
    // The value becomes the owner of the handle and the caller must not free it afterwards. The
    // old contents go first, so with release set the handle must not be the one this value already
    // holds.
    ReleaseOld(value, release);
    if (handle == nullptr) {
        SetValueEmpty(value, false);
        return;
    }
    SetOwnedText(value, handle, nullptr, nullptr);
}

void SetValueStyledText(ScriptValue* value, Handle handle, ObjectHandle additionalData,
                        ClassRecord* chunkClass, bool release) {
    ReleaseOld(value, release);
    // A record without a handle is still kept as a text, of length 0; the value falls back to the
    // plain empty one when both are null.
    if (handle == nullptr && additionalData == nullptr) {
        SetValueEmpty(value, false);
        return;
    }
    SetOwnedText(value, handle, additionalData, chunkClass);
}

void SetValueBorrowed(ScriptValue* value, const void* chars, int16_t length, bool release) {
    // No bytes are copied, so the caller must keep the characters alive and unchanged for as long
    // as this value, or a plain struct copy of it, is in use. CopyValue turns such a value into an
    // owned text and ends that dependence.
    ReleaseOld(value, release);
    if (length < 0) length = 0;
    value->kind = kValueBorrowed;
    value->payload.borrowed.chars = length > 0 ? static_cast<const unsigned char*>(chars) : kEmptyChars;
    value->payload.borrowed.length = length;
    value->chunkClass = nullptr;
}

void SetValueFromPoint(ScriptValue* value, PortPoint point, bool release) {
    unsigned char text[256];
    PointToText(text, point);
    ReleaseOld(value, release);
    SetTextFromCounted(value, text);
}

void SetValueFromRect(ScriptValue* value, const PortRect& rect, bool release) {
    unsigned char text[256];
    // The text is built before the release because rect is a reference and may refer to storage
    // that goes away with the old contents.
    RectToText(text, rect);
    ReleaseOld(value, release);
    SetTextFromCounted(value, text);
}

void StoreTextInValue(const unsigned char* counted, ScriptValue* value) {
    Handle h = nullptr;
    // An owned handle is resized and used again instead of being replaced, so counted must not
    // point into this value's own text: the resize comes before the copy. The old record is
    // dropped, since it described the former characters.
    if (value->kind == kValueText && value->payload.text.handle != nullptr) {
        h = value->payload.text.handle;
        DisposeAdditionalData(value->payload.text.additionalData);
        value->payload.text.additionalData = nullptr;
        // After a failed resize the handle is given up entirely, and the value ends as empty below
        // instead of keeping a mixture of old and new text.
        if (!ResizeHandle(h, counted[0])) {
            FreeHandle(h);
            h = nullptr;
        }
    } else {
        if (value->kind == kValueText) FreeValue(value);
        h = AllocBlockHandle(counted[0]);
    }
    if (h == nullptr) {
        SetValueEmpty(value, false);
        return;
    }
    if (counted[0] > 0) CopyBytes(counted + 1, HandleData(h), counted[0]);
    SetOwnedText(value, h, nullptr, nullptr);
}

// ---- Lifetime --------------------------------------------------------------

void FreeValue(ScriptValue* value) {
    // The kind stays kValueText with both pointers null, so the value still reads as an empty
    // text. Use DiscardValue when the slot should count as holding nothing.
    if (value->kind != kValueText) return;
    FreeHandle(value->payload.text.handle);
    DisposeAdditionalData(value->payload.text.additionalData);
    value->payload.text.handle = nullptr;
    value->payload.text.additionalData = nullptr;
}

void DiscardValue(ScriptValue* value) {
    FreeValue(value);
    value->kind = kValueNone;
    value->chunkClass = nullptr;
}

void CopyValue(ScriptValue* destination, const ScriptValue* source, bool release) {
    // Without this test, copying a value onto itself with release set would free the text it had
    // just duplicated from and store needless new blocks.
    if (destination == source) return;
    switch (source->kind) {
    case kValueText: {
        Handle h = nullptr;
        if (source->payload.text.handle != nullptr) {
            // The duplicate is made before the destination is released. If it fails, the
            // destination is emptied and does not keep its old contents, so callers cannot tell
            // failure from copying an empty text.
            h = DuplicateHandle(source->payload.text.handle);
            if (h == nullptr) {
                ReleaseOld(destination, release);
                SetValueEmpty(destination, false);
                return;
            }
        }
        // The record answers null when it holds nothing worth copying.
        ObjectHandle record =
            DuplicateAddDataValue(static_cast<Handle>(source->payload.text.additionalData));
        // Read before the release, while the source is certainly intact.
        ClassRecord* chunkClass = source->chunkClass;
        ReleaseOld(destination, release);
        SetOwnedText(destination, h, record, chunkClass);
        return;
    }
    case kValueBorrowed:
        // The copy owns its characters, so it outlives the buffer the source borrowed from.
        SetValueBytes(destination, source->payload.borrowed.chars,
                      uint32_t(source->payload.borrowed.length), release);
        return;
    default: {
        // Numbers, booleans and kValueNone own nothing, so a plain struct copy is complete.
        ScriptValue copy = *source;
        ReleaseOld(destination, release);
        *destination = copy;
        return;
    }
    }
}

void MoveValue(ScriptValue* destination, ScriptValue* source, bool release) {
    if (destination == source) return;
    // Ownership passes through the local: the source is retagged as kValueNone before the
    // destination is released, so a later FreeValue on the source cannot free the moved handle. No
    // allocation takes place, so a move cannot fail the way CopyValue can.
    ScriptValue moved = *source;
    source->kind = kValueNone;
    source->chunkClass = nullptr;
    ReleaseOld(destination, release);
    *destination = moved;
}

const unsigned char* ValueChars(const ScriptValue* value, uint32_t* length) {
    // The characters have no terminator; use the length. For owned text the pointer leads into the
    // handle, so treat it as stale once the handle is resized or freed. Numbers, booleans and
    // kValueNone give null and length 0, so callers convert with ValueToText first.
    if (value->kind == kValueBorrowed) {
        *length = uint32_t(value->payload.borrowed.length);
        return value->payload.borrowed.chars;
    }
    if (value->kind == kValueText) {
        Handle h = value->payload.text.handle;
        if (h == nullptr) {
            *length = 0;
            return kEmptyChars;
        }
        *length = GetHandleSize(h);
        return static_cast<const unsigned char*>(HandleData(h));
    }
    *length = 0;
    return nullptr;
}

bool IsValueBlank(const ScriptValue* value) {
    // An empty text counts as blank, while a number, boolean or kValueNone does not.
    if (!IsTextKind(value->kind)) return false;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    // Long texts in slices: the blank counter works on 16-bit lengths.
    while (length > 0) {
        // With the slice at 32,767, a blank text of 70,000 characters is checked as 32,767, 32,767
        // and 4,466. One character that is not blank ends the check in its slice.
        uint32_t slice = length < kValueSliceLength + 1 ? length : kValueSliceLength;
        if (SkipTextBlanks(chars, slice) != slice) return false;
        chars += slice;
        length -= slice;
    }
    return true;
}

// ---- Coercions -------------------------------------------------------------

bool ValueToNumber(ScriptValue* value) {
    if (value->kind == kValueInteger || value->kind == kValueReal) return true;
    // The number is worked out in a separate value, so a text that is no number stays untouched
    // when the answer is false; its handle is released only after success.
    ScriptValue number{};
    if (!NumberOf(value, &number)) return false;
    ReleaseOld(value, true);
    *value = number;
    return true;
}

bool TextEqualsWord(const void* text, uint32_t length, const void* word, uint32_t wordLength) {
    const auto* chars = static_cast<const unsigned char*>(text);
    // Blanks around the word are ignored, blanks inside are not. For "  True " (length 7) against
    // "true": start is 2, the 5 characters left suffice, the word matches regardless of case, and
    // rest is 6, where the single remaining character is blank, so it matches. "trueish" fails at
    // the last step.
    uint32_t start = SkipTextBlanks(chars, length);
    if (length - start < wordLength) return false;
    if (!EqualTextsByMode(chars + start, wordLength, word, wordLength, kCompareIgnoreCase)) return false;
    uint32_t rest = start + wordLength;
    return SkipTextBlanks(chars + rest, length - rest) == length - rest;
}

bool ValueToBoolean(ScriptValue* value) {
    if (value->kind == kValueBoolean) return true;
    // Numbers are refused, so 1 and 0 do not stand for true and false. A text that is neither word
    // is left as it was.
    if (!IsTextKind(value->kind)) return false;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    if (TextEqualsWord(chars, length, "true", 4)) {
        SetValueBoolean(value, true, true);
        return true;
    }
    if (TextEqualsWord(chars, length, "false", 5)) {
        SetValueBoolean(value, false, true);
        return true;
    }
    return false;
}

bool ValueToTextHandle(ScriptValue* value) {
    switch (value->kind) {
    case kValueText:
        return true;
    case kValueBorrowed: {
        Handle h = HandleWithBytes(value->payload.borrowed.chars, uint32_t(value->payload.borrowed.length));
        if (h == nullptr) return false;
        // Nothing needs releasing here, since a borrowed value owns no memory. If the allocation
        // above fails, the value keeps its borrowed characters.
        SetOwnedText(value, h, nullptr, nullptr);
        return true;
    }
    case kValueNone:
        return false;
    default: {
        unsigned char text[256];
        ScalarText(value, text);
        Handle h = HandleWithBytes(text + 1, text[0]);
        if (h == nullptr) return false;
        SetOwnedText(value, h, nullptr, nullptr);
        return true;
    }
    }
}

bool ValueToText(ScriptValue* value) {
    // Borrowed text is good enough for reading, so it is left in place and no handle is allocated.
    // Call ValueToTextHandle instead when a handle is really needed.
    if (value->kind == kValueBorrowed) return true;
    return ValueToTextHandle(value);
}

bool CoerceValue(ScriptValue* value, int16_t kind) {
    // Asking for kValueBorrowed succeeds only through this line; no other kind can be turned into
    // it.
    if (value->kind == kind) return true;
    switch (kind) {
    case kValueInteger: {
        // Working on a separate number keeps the value unchanged when the real turns out not to
        // fit, so a failed coercion to integer does not leave a half-converted real behind.
        ScriptValue number{};
        if (!NumberOf(value, &number)) return false;
        int32_t result = 0;
        if (number.kind == kValueInteger) {
            result = number.payload.integer;
        } else {
            long double r = number.payload.real;
            // Written as a negated range test so that a real that is not a number fails too, as
            // every comparison with it is false. 3000000000.0 is refused, while -3.9 passes and
            // becomes -3.
            if (!(r >= -2147483648.0L && r <= 2147483647.0L)) return false;
            result = int32_t(r);   // truncates toward zero
        }
        SetValueInteger(value, result, true);
        return true;
    }
    case kValueReal:
        if (!ValueToNumber(value)) return false;
        // The integer is passed by value before the payload is overwritten, and release is false
        // because a number owns nothing.
        if (value->kind == kValueInteger) SetValueReal(value, value->payload.integer, false);
        return true;
    case kValueBoolean:
        return ValueToBoolean(value);
    case kValueText:
        return ValueToTextHandle(value);
    case kValueNone:
        DiscardValue(value);
        return true;
    default:
        return false;
    }
}

// ---- Getters ---------------------------------------------------------------

bool GetValueInteger(ScriptValue* value, int32_t* out) {
    // Coerces the caller's value itself: after a successful call a text "12" has become the
    // integer 12 and its handle is gone. On failure neither the value nor out is changed.
    if (!CoerceValue(value, kValueInteger)) return false;
    *out = value->payload.integer;
    return true;
}

bool GetValueReal(ScriptValue* value, long double* out) {
    if (!CoerceValue(value, kValueReal)) return false;
    *out = value->payload.real;
    return true;
}

bool GetValueBoolean(ScriptValue* value, bool* out) {
    if (!ValueToBoolean(value)) return false;
    *out = value->payload.boolean != 0;
    return true;
}

int32_t GetValueChars(ScriptValue* value, void* buffer, int32_t maxChars) {
    // The count is tested first, so a useless request does not convert the value. The bytes copied
    // get no terminator; the returned count is their only length.
    if (maxChars < 1 || !ValueToText(value)) return 0;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    uint32_t count = length < uint32_t(maxChars) ? length : uint32_t(maxChars);
    if (count > 0) CopyBytes(chars, buffer, count);
    return int32_t(count);
}

bool GetValueFirstChar(ScriptValue* value, unsigned char* out) {
    *out = 0;
    // Answers true even for a value without text, so callers must look at the character: 0 stands
    // for kValueNone, a failed conversion and an empty text alike.
    if (!ValueToText(value)) return true;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    if (length > 0) *out = chars[0];
    return true;
}

bool GetValueStringMax(ScriptValue* value, unsigned char* counted, uint32_t maxChars) {
    counted[0] = 0;
    if (!ValueToText(value)) return false;
    // Longer text is cut silently and the answer is still true. The buffer needs room for the
    // capped count plus the length byte.
    if (maxChars > kMaxCountedLength) maxChars = kMaxCountedLength;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    uint32_t count = length < maxChars ? length : maxChars;
    if (count > 0) CopyBytes(chars, counted + 1, count);
    counted[0] = static_cast<unsigned char>(count);
    return true;
}

bool GetValueString(ScriptValue* value, unsigned char* counted) {
    return GetValueStringMax(value, counted, kMaxCountedLength);
}

bool GetValueCString(ScriptValue* value, char* buffer, uint32_t maxChars, uint32_t* count) {
    buffer[0] = 0;
    if (count != nullptr) *count = 0;
    if (!ValueToText(value)) return false;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    // The buffer must hold maxChars + 1 bytes, because the terminator comes on top. With maxChars
    // 5, "abcdefg" gives "abcde", a zero at buffer[5] and a count of 5. Text containing a zero
    // byte is copied whole, so rely on count there.
    uint32_t n = length < maxChars ? length : maxChars;
    if (n > 0) CopyBytes(chars, buffer, n);
    buffer[n] = 0;
    if (count != nullptr) *count = n;
    return true;
}

Handle GetValueHandle(ScriptValue* value, bool duplicate) {
    if (!ValueToTextHandle(value)) return nullptr;
    if (value->payload.text.handle == nullptr) {
        // An empty text hands out a real (empty) handle.
        value->payload.text.handle = AllocHandle(0);
        if (value->payload.text.handle == nullptr) return nullptr;
    }
    // With duplicate false the handle still belongs to the value and must not be freed by the
    // caller; with true the caller owns the copy. A null answer can also mean that the duplication
    // failed.
    return duplicate ? DuplicateHandle(value->payload.text.handle) : value->payload.text.handle;
}

bool GetValueStyledText(ScriptValue* value, Handle* handle, ObjectHandle* additionalData,
                        ClassRecord** chunkClass) {
    if (!ValueToTextHandle(value)) return false;
    // Everything handed out stays owned by the value. The handle may be null for an empty text,
    // since no empty handle is made here as GetValueHandle does.
    if (handle != nullptr) *handle = value->payload.text.handle;
    if (additionalData != nullptr) *additionalData = value->payload.text.additionalData;
    if (chunkClass != nullptr) *chunkClass = value->chunkClass;
    return true;
}

ClassRecord* GetValueChunkClass(const ScriptValue* value) {
    if (value->kind == kValueText && value->chunkClass != nullptr) return value->chunkClass;
    return DefaultChunkClass;
}

int32_t GetValueIntegerInRange(const ScriptValue* value, int32_t low, int32_t high) {
    int32_t result = 0;
    // Reads without converting, so a text such as "5" is refused here though GetValueInteger would
    // take it; callers convert beforehand if texts are allowed.
    if (value->kind == kValueInteger) {
        result = value->payload.integer;
    } else if (value->kind == kValueReal) {
        long double r = value->payload.real;
        // Reals beyond the 32-bit range are clamped first, because converting them directly is
        // undefined. 1e12 becomes 2147483647, which the range test below then rejects unless high
        // is that large. Reals within it truncate, so 7.9 gives 7.
        if (r <= -2147483647.0L)
            result = -2147483647;
        else if (r >= 2147483647.0L)
            result = 2147483647;
        else if (r == r)
            result = int32_t(r);
        else
            RaiseScriptError(kErrIntegerTooLarge);   // not a number at all
    } else {
        RaiseScriptError(kErrNumberExpected);
    }
    // The result is not forced into the range: the raised error is what tells the caller that the
    // number is unusable.
    if (result < low || result > high) RaiseScriptError(kErrIntegerTooLarge);
    return result;
}

// ---- Result swapping and scanner helpers ----------------------------------

void SwapSpareTextIntoResult() {
    // Everything is read out of SpareText before either register is written, as both are
    // overwritten below. A spare that is not text gives the result a null handle, which reads as
    // empty.
    Handle spareHandle = SpareText.kind == kValueText ? SpareText.payload.text.handle : nullptr;
    ObjectHandle spareRecord = SpareText.kind == kValueText ? SpareText.payload.text.additionalData : nullptr;
    ClassRecord* spareClass = SpareText.kind == kValueText ? SpareText.chunkClass : nullptr;

    Handle oldHandle = nullptr;
    if (ResultRegister.kind == kValueText) {
        oldHandle = ResultRegister.payload.text.handle;
        // The record goes now because the old result's handle is passed on without it; the handle
        // itself is kept for use as the next spare.
        DisposeAdditionalData(ResultRegister.payload.text.additionalData);
    }
    if (oldHandle == nullptr) oldHandle = AllocHandle(0);
    SetOwnedText(&ResultRegister, spareHandle, spareRecord, spareClass);
    if (oldHandle == nullptr) {
        SetValueEmpty(&SpareText, false);
        return;
    }
    // The handle still holds the previous result's characters, so whoever fills the spare next
    // must replace them and not append.
    SetOwnedText(&SpareText, oldHandle, nullptr, nullptr);
}

uint32_t CopyValueToScanBuffer(ScriptValue* value, void* buffer, uint32_t bufferSize) {
    if (bufferSize == 0) return 0;
    if (!ValueToText(value)) {
        // A value without text leaves an empty zero-terminated string, so the buffer never shows
        // what was in it before.
        static_cast<unsigned char*>(buffer)[0] = 0;
        return 0;
    }
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    return CopyBytesToBuffer(chars, length, buffer, bufferSize);
}

unsigned char* CopyValueTextAndChar(ScriptValue* value, unsigned char c, uint32_t* length) {
    if (length != nullptr) *length = 0;
    if (!ValueToText(value)) return nullptr;
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(value, &n);
    // One byte more than the text, for the added character. The caller owns the block, and the
    // reported length includes that character: "abc" with c gives 4.
    auto* block = static_cast<unsigned char*>(AllocBlock(n + 1));
    if (block == nullptr) return nullptr;
    if (n > 0) CopyBytes(chars, block, n);
    block[n] = c;
    if (length != nullptr) *length = n + 1;
    return block;
}

// ---- Operand stack ----------------------------------------------------------

void PushOperand() {
    // The struct copy hands the text's ownership to the stack. LeftOperand is then only retagged,
    // not freed, since freeing it would destroy the handle the stack entry now holds.
    OperandStack.push_back(StackedOperand{LeftOperand, PendingOperator});
    LeftOperand.kind = kValueNone;
    LeftOperand.chunkClass = nullptr;
    PendingOperator = kNoPendingOperator;
}

void PopOperand() {
    // The current left operand is dropped, so a result still needed from it must be moved out
    // before the pop.
    FreeValue(&LeftOperand);
    // A pop without a matching push leaves a neutral state and does not touch the empty vector.
    if (OperandStack.empty()) {
        LeftOperand.kind = kValueNone;
        PendingOperator = kNoPendingOperator;
        return;
    }
    // Ownership returns to LeftOperand, so the entry is removed without FreeValue.
    LeftOperand = OperandStack.back().value;
    PendingOperator = OperandStack.back().pendingOperator;
    OperandStack.pop_back();
}

uint32_t OperandStackDepth() { return uint32_t(OperandStack.size()); }

// ---- Start-up and shutdown -------------------------------------------------

void InitEvaluator(ClassRecord* textChunkClass) {
    // A second start lets go of what the first one held.
    if (EvaluatorReady) ShutdownEvaluator();
    // Set before the registers are filled, because storing the spare handle picks up this class.
    DefaultChunkClass = textChunkClass;
    OperandStack.clear();
    OperandStack.reserve(8);
    // Release is false because the registers own nothing at this point: they are either fresh or
    // were discarded by the shutdown.
    SetValueEmpty(&ResultRegister, false);
    SetValueEmpty(&LeftOperand, false);
    PendingOperator = kNoPendingOperator;
    SetValueHandle(&SpareText, AllocHandle(0), false);
    EvaluatorReady = true;
}

void ShutdownEvaluator() {
    // Clearing the vector alone would lose the text handles of operands still waiting in it.
    for (StackedOperand& s : OperandStack) FreeValue(&s.value);
    OperandStack.clear();
    OperandStack.shrink_to_fit();
    DiscardValue(&ResultRegister);
    DiscardValue(&LeftOperand);
    DiscardValue(&SpareText);
    EvaluatorReady = false;
}

void ResetEvaluator() {
    // Operands left by an evaluation that stopped halfway are freed here, so the next one starts
    // at depth 0.
    while (!OperandStack.empty()) {
        FreeValue(&OperandStack.back().value);
        OperandStack.pop_back();
    }
    if (SpareText.kind == kValueText && SpareText.payload.text.handle != nullptr) {
        // The spare handle is kept and shrunk to 0, not freed, so SpareText still has a handle
        // ready for the next swap.
        ResizeHandle(SpareText.payload.text.handle, 0);
        DisposeAdditionalData(SpareText.payload.text.additionalData);
        SpareText.payload.text.additionalData = nullptr;
    } else {
        SetValueHandle(&SpareText, AllocHandle(0), true);
    }
    SetValueEmpty(&ResultRegister, true);
    SetValueEmpty(&LeftOperand, true);
    PendingOperator = kNoPendingOperator;
}

bool IsEvaluatorReady() { return EvaluatorReady; }
