/*
 * Runs routines exported by native libraries as script commands and functions, and serves the
 * requests those routines make while they run. Names are read from a library's strings, where a
 * four-character prefix tells commands from functions and the rest is the export, and go into
 * dictionaries held by the registry entry or the stack's record. RunExternal looks a routine up;
 * CallExternalCommand scans the parameters into a block on its own frame and calls it. The routine
 * calls back through ExternalCallback, which works on the block CurrentExternalBlock points at. A
 * script error met in a callback is kept and raised again once the routine has returned.
 */
#include "shell/external_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "graphics/clipping.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "objects/dictionary.h"
#include "objects/part_data.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/case_tables.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "runtime/call.h"
#include "script/evaluator.h"
#include "script/message_path.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/send_command.h"
#include "script/variables.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/extension_registry.h"
#include "shell/window_peer.h"
#include "stackdb/contracts/class_ids.h"

// Points at the block of the innermost running call, which lives on CallExternalCommand's stack
// frame, so the pointer must not be kept beyond that call. Each call puts the previous value back,
// which is what lets calls nest.
LumbraParamBlock* CurrentExternalBlock = nullptr;
// The port that was current when the running routine was entered. ExternalCallback selects it
// around a service and then returns to the port the routine had.
GraphicsPort* ExternalCallerPort = nullptr;
// Set to 1 together with PendingError. CallExternalCommand raises the error only when both are
// set, and clears both before it does.
uint8_t ExternalPendingError = 0;

namespace {

// These two let FindExternalHandler skip the walk over the registry. LoadExternalNames sets them
// for a stack's library as well, so true only means that a walk may be worthwhile.
bool SomeExternalCommands = false;
bool SomeExternalFunctions = false;
// While this is true, FindExternalHandler does not scan the registry again, so after a change to
// the registry ForgetExternalNames must run for the next search to read the names anew.
bool ExternalNamesScanned = false;
// When set, this is asked for a stack's library record in place of the stack object itself.
StackLibrarySource StackSource = nullptr;
const ExternalWindows* Windows = nullptr;
const ExternalFieldRecords* FieldRecords = nullptr;
// The edit records requests 101 to 103 handed out; a routine reads them and
// may give them to 104 to 106 while its call lasts, and they are disposed
// of as the call that got them returns.
std::vector<TextEditRecord*> HandedRecords;
// The script error a callback caught, raised again when the routine returns.
std::exception_ptr PendingError;

constexpr int16_t kNameKeyLimit = 32;
constexpr int16_t kNameRoom = 4;
constexpr uint16_t kFirstNameString = LUMBRA_EXTERNAL_STRINGS_FIRST;
constexpr uint32_t kMaxCountedChars = 255;
// The text length limit of a part's content that request 116 may set.
constexpr intptr_t kMaxPartText = 32767;

// String `id` of the library as a counted string; false when it has none or it is empty.
bool LibraryString(win::HINSTANCE library, uint16_t id, unsigned char* counted) {
    // Room for 255 characters and the closing zero, so the count of a loaded string fits the
    // single length byte of a counted string.
    char text[kMaxCountedChars + 1] = {};
    const int n = win::LoadString(library, id, text, sizeof text);
    if (n <= 0) return false;
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, text, size_t(n));
    return true;
}

// Compares exactly four bytes and respects case, so `prefix` must have four characters and a
// string starting with "xcmd" does not match "XCMD".
bool HasPrefix(const unsigned char* counted, const char* prefix) {
    return counted[0] >= 4 && std::memcmp(counted + 1, prefix, 4) == 0;
}

// The values in these dictionaries are the routine addresses themselves, pointer-sized, so
// DictFind can fill `address` directly. A negative answer is taken as not found, and a null
// dictionary holds nothing.
void* FindInDictionary(void* dict, const unsigned char* name) {
    if (dict == nullptr) return nullptr;
    void* address = nullptr;
    return DictFind(dict, name, &address) >= 0 ? address : nullptr;
}

// Touches the two pointers only when the loaded flag says that LoadExternalNames filled them.
// Pointers and flags are cleared together, so a second release does nothing and a later load
// starts afresh.
void ReleaseNames(uint32_t* flags, void** commands, void** functions) {
    if ((*flags & LUMBRA_ENTRY_NAMES_LOADED) != 0) {
        if ((*flags & LUMBRA_ENTRY_HAS_COMMANDS) != 0 && *commands != nullptr) Release(*commands);
        if ((*flags & LUMBRA_ENTRY_HAS_FUNCTIONS) != 0 && *functions != nullptr) Release(*functions);
        *commands = *functions = nullptr;
    }
    *flags &= ~(LUMBRA_ENTRY_NAMES_LOADED | LUMBRA_ENTRY_HAS_COMMANDS | LUMBRA_ENTRY_HAS_FUNCTIONS);
}

// A registered StackSource decides alone. Only without one is the stack sent a message, and then
// only if it understands the selector.
LumbraStackLibrary* StackRecordOf(ObjectHandle stack) {
    Handle record = nullptr;
    if (StackSource != nullptr)
        record = StackSource(stack);
    else if (_GTN_UNDERSTANDS(stack, kSelGetDLL))
        record = reinterpret_cast<Handle>(Send<intptr_t()>(stack, kSelGetDLL));
    return StackLibraryRecord(record);
}

// ---- Texts of the requests ------------------------------------------------

const unsigned char* CountedIn(int n) {
    // The request slots are bare integers written by the routine and nothing is checked here, so a
    // service has to test an address for null before it reads through it.
    return reinterpret_cast<const unsigned char*>(CurrentExternalBlock->requestIn[n]);
}
const char* CTextIn(int n) { return reinterpret_cast<const char*>(CurrentExternalBlock->requestIn[n]); }
unsigned char* BufferIn(int n) { return reinterpret_cast<unsigned char*>(CurrentExternalBlock->requestIn[n]); }
void SetOut(int n, intptr_t value) { CurrentExternalBlock->requestOut[n] = value; }
void SetOut(int n, const void* value) { SetOut(n, reinterpret_cast<intptr_t>(value)); }
// ExternalCallback sets the result to done before a service runs, so a service that returns
// without calling this has succeeded. That is why mostly failures are answered explicitly.
void Answer(uint16_t result) { CurrentExternalBlock->requestResult = result; }

// A new handle of the bytes with a zero byte after them.
Handle NewCTextHandle(const void* bytes, uint32_t count) {
    // One byte more than the text is asked for: "abc" takes 4 bytes, of which 3 are copied and
    // byte 3 becomes zero. Null means there was no memory, and a count of 0 gives a handle holding
    // just the zero byte.
    Handle handle = AllocHandle(count + 1);
    if (handle == nullptr) return nullptr;
    if (count > 0) std::memcpy(HandleData(handle), bytes, count);
    static_cast<unsigned char*>(HandleData(handle))[count] = 0;
    return handle;
}

// The text of a handle up to its first zero byte (or its end).
std::string HandleText(Handle handle) {
    // A null handle reads as empty text. The answer is a copy, so callers can free the handle at
    // once, as EvaluateText does.
    if (handle == nullptr) return {};
    const char* data = static_cast<const char*>(HandleData(handle));
    const uint32_t size = GetHandleSize(handle);
    const void* zero = std::memchr(data, 0, size);
    return std::string(data, zero != nullptr ? static_cast<const char*>(zero) - data : size);
}

std::string CountedText(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// Cuts the text at 255 bytes, the most a length byte can tell. The buffer has to hold the stored
// text and one byte more; no zero is appended.
void StoreCounted(unsigned char* buffer, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), kMaxCountedChars);
    buffer[0] = uint8_t(n);
    std::memcpy(buffer + 1, text.data(), n);
}

// Requests 1 and 5: a script error is kept for after the routine.
void RunCommandText(bool needsWord) {
    const unsigned char* text = CountedIn(0);
    if (text == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    const std::string command = CountedText(text);
    if (needsWord) {
        // Only a text that starts with a word is run (a number, a quote
        // or nothing at all is no command).
        std::vector<unsigned char> buffer(command.begin(), command.end());
        // The scanner gets a buffer of its own, closed with a return and a zero byte, because the
        // counted text in the request has no terminator.
        buffer.push_back(kReturnChar);
        buffer.push_back(0);
        ScannerPlace place;
        if (StartScanning(buffer.data()) != kTokenWord) return Answer(LUMBRA_REQUEST_FAILED);
    }
    try {
        // RunBuiltinText can fail in two ways: a false answer only marks the request as failed,
        // while a thrown script error also reaches the script after the routine returns.
        Answer(RunBuiltinText(command) ? LUMBRA_REQUEST_DONE : LUMBRA_REQUEST_FAILED);
    } catch (const ScriptError&) {
        // This replaces an error kept by an earlier callback of the same call, whereas the handler
        // in ExternalCallback leaves an earlier one in place.
        PendingError = std::current_exception();
        ExternalPendingError = 1;
        Answer(LUMBRA_REQUEST_FAILED);
    }
}

void EvaluateText() {
    const unsigned char* text = CountedIn(0);
    SetOut(0, intptr_t(0));
    if (text == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    // The expression goes into ResultRegister and EvaluateResultText leaves its value in the same
    // register, so whatever the register held before the request is gone.
    SetValueBytes(&ResultRegister, text + 1, text[0], true);
    if (EvaluateResultText() != 0) return Answer(LUMBRA_REQUEST_FAILED);
    Handle value = GetValueHandle(&ResultRegister, true);
    const std::string chars = HandleText(value);
    FreeHandle(value);
    // The routine gets a fresh handle with a closing zero byte. Nothing here frees it later; it is
    // the routine's to dispose of.
    SetOut(0, NewCTextHandle(chars.data(), uint32_t(chars.size())));
}

// Finds a counted pattern in a zero-terminated text, ignoring case, and answers the address inside
// the routine's own text. An empty pattern, one longer than the text, or no match leaves 0 in the
// slot and still counts as done; only a null address fails.
void MatchText() {
    const unsigned char* pattern = CountedIn(0);
    const char* text = CTextIn(1);
    SetOut(0, intptr_t(0));
    if (pattern == nullptr || text == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    const size_t length = std::strlen(text);
    const size_t n = pattern[0];
    if (n == 0 || n > length) return;
    // The last start tried is `length - n`. For the pattern "LO" in "Hello" the starts run from 0
    // to 3; at 2 the second letter differs, and at 3 both agree, so the answer is text + 3.
    for (size_t at = 0; at + n <= length; ++at) {
        size_t i = 0;
        while (i < n && LowerCaseTable[uint8_t(text[at + i])] == LowerCaseTable[pattern[1 + i]]) ++i;
        if (i == n) return SetOut(0, text + at);
    }
}

bool ReadLong(int32_t* value) {
    const unsigned char* text = CountedIn(0);
    return text != nullptr && TextToLong(value, text + 1, text[0], 0);
}

void TextToNumber(bool magnitude) {
    int32_t value = 0;
    // On failure the signed form leaves -1 in the slot and the magnitude form leaves the slot
    // alone. As -1 is also a valid signed answer, the routine has to look at the request's result
    // to tell the two apart.
    if (!ReadLong(&value)) {
        if (!magnitude) SetOut(0, intptr_t(-1));
        return Answer(LUMBRA_REQUEST_FAILED);
    }
    // The value is widened to 64 bits before it is negated, because -2147483648 has no positive
    // counterpart in 32 bits. With a 64-bit intptr_t the answer is then 2147483648.
    if (magnitude)
        SetOut(0, intptr_t(value < 0 ? -int64_t(value) : int64_t(value)));
    else
        SetOut(0, intptr_t(value));
}

void TextToBoolean() {
    const unsigned char* text = CountedIn(0);
    if (text == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    const std::string word = CountedText(text);
    // Only the exact lower-case words count: "True" or "true " fails and leaves the output slot as
    // it was.
    if (word == "true")
        SetOut(0, intptr_t(1));
    else if (word == "false")
        SetOut(0, intptr_t(0));
    else
        Answer(LUMBRA_REQUEST_FAILED);
}

void TextToFloat() {
    const unsigned char* text = CountedIn(0);
    // The result goes through an address in the second input slot, not into an output slot, and
    // the float there is written only when the text converts.
    auto* out = reinterpret_cast<float*>(CurrentExternalBlock->requestIn[1]);
    long double value = 0;
    if (text == nullptr || out == nullptr || !TextToReal(&value, text + 1, text[0], 0))
        return Answer(LUMBRA_REQUEST_FAILED);
    *out = float(value);
}

// Requests 13 to 17 write into a counted-string buffer of 256 bytes.
void NumberText(uint16_t request) {
    const intptr_t* in = CurrentExternalBlock->requestIn;
    // The hex request carries its digit count in slot 1, which moves its buffer to slot 2; the
    // others have the buffer in slot 1.
    unsigned char* buffer = BufferIn(request == LUMBRA_NUM_TO_HEX ? 2 : 1);
    if (buffer == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    switch (request) {
    case LUMBRA_LONG_TO_STRING: UnsignedToPString(buffer, uint32_t(in[0])); return;
    // Both integer forms use the low 32 bits of the slot. With all of them set, the unsigned case
    // above writes "4294967295" and this one writes "-1".
    case LUMBRA_NUM_TO_STRING: LongToPString(buffer, int32_t(uint32_t(in[0]))); return;
    case LUMBRA_NUM_TO_HEX: {
        // The width is held to 1 to 8 digits, as many as 32 bits can need, which also keeps the
        // output within `text`.
        const int digits = int(std::clamp<intptr_t>(in[1], 1, 8));
        char text[16];
        std::snprintf(text, sizeof text, "%0*X", digits, unsigned(uint32_t(in[0])));
        const std::string all = text;
        // The format pads but never shortens, so the last `digits` characters are taken. The value
        // 0x1234 with 2 digits prints as "1234" and is stored as "34"; with 6 digits it becomes
        // "001234".
        StoreCounted(buffer, all.substr(all.size() - size_t(digits)));
        return;
    }
    case LUMBRA_BOOL_TO_STRING: StoreCounted(buffer, in[0] != 0 ? "true" : "false"); return;
    default: {
        const float* value = reinterpret_cast<const float*>(in[0]);
        if (value == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
        char text[64];
        // "%g" keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", and 1000000
        // gives "1e+06".
        std::snprintf(text, sizeof text, "%g", double(*value));
        StoreCounted(buffer, text);
        return;
    }
    }
}

void GetGlobal() {
    const unsigned char* name = CountedIn(0);
    SetOut(0, intptr_t(0));
    ScriptContext* context = GetVariablesContext();
    if (name == nullptr || context == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    unsigned char key[256];
    CopyPString(name, key);
    // Folding is done in place, so it works on a copy and the routine's own name buffer stays
    // unchanged.
    FoldPStringCase(key);
    ScriptValue value{kValueNone, {}, nullptr};
    uint8_t missing = 0;
    std::string chars;
    // A variable that does not exist is not a failure: `chars` stays empty and the routine gets a
    // handle with just a zero byte.
    if (ContextGetData(context, true, key, key + 1, nullptr, &value, false, &missing) == 0 && missing == 0) {
        Handle text = GetValueHandle(&value, true);
        chars = HandleText(text);
        FreeHandle(text);
    }
    DiscardValue(&value);
    SetOut(0, NewCTextHandle(chars.data(), uint32_t(chars.size())));
}

void SetGlobal() {
    const unsigned char* name = CountedIn(0);
    ScriptContext* context = GetVariablesContext();
    if (name == nullptr || context == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    unsigned char key[256];
    CopyPString(name, key);
    FoldPStringCase(key);
    // The routine's handle is only read and stays its own. The text ends at its first zero byte,
    // and a null handle stores empty text.
    const std::string chars = HandleText(reinterpret_cast<Handle>(CurrentExternalBlock->requestIn[1]));
    ScriptValue value{kValueNone, {}, nullptr};
    SetValueBytes(&value, chars.data(), uint32_t(chars.size()), false);
    const int32_t error = ContextSetData(context, true, key, nullptr, IntoPreposition(), &value);
    DiscardValue(&value);
    if (error != 0) Answer(LUMBRA_REQUEST_FAILED);
}

// The field a request names on this card (card field) or its background;
// retained, with `card` left retained for the caller too. Null when none.
ObjectHandle FindField(ClassId fieldClass, int form, ObjectHandle* card) {
    *card = nullptr;
    ClassRecord* cls = _GTN_GETCLASSPTR(fieldClass);
    if (cls == nullptr) return nullptr;
    *card = GetThisCardObject();
    // From here on `*card` may be set even though null is returned, for instance when no field
    // matches, so the caller has to release the card on its failure path too.
    if (*card == nullptr) return nullptr;
    const intptr_t* in = CurrentExternalBlock->requestIn;
    ObjectHandle container = *card;
    intptr_t filter = 0;
    ObjectHandle background = nullptr;
    // Slot 0 chooses the layer: nonzero searches the card itself with no filter, zero searches its
    // background and passes the card along as the filter.
    if (in[0] == 0) {
        background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(*card, kSelGetBkgndObject));
        if (background == nullptr) return nullptr;
        container = background;
        filter = reinterpret_cast<intptr_t>(*card);
    }
    intptr_t found = 0;
    // `form` says how slot 1 is read: 0 as the address of a counted name, 1 as a number, 2 as an
    // ID. A null name finds nothing.
    if (form == 0) {
        const unsigned char* name = reinterpret_cast<const unsigned char*>(in[1]);
        if (name != nullptr)
            found = Send<SubObjectByNameMethod>(container, kSelGetSubObjectByName, cls, filter, name);
    } else if (form == 1) {
        found = Send<SubObjectByNumberMethod>(container, kSelGetSubObjectByNumber, cls, filter, int32_t(in[1]));
    } else {
        found = Send<SubObjectByIdMethod>(container, kSelGetSubObjectByID, cls, filter, uint32_t(in[1]));
    }
    Release(background);
    return reinterpret_cast<ObjectHandle>(found);
}

void SetPartText(ObjectHandle part, const void* bytes, uint32_t count) {
    ScriptValue value{kValueNone, {}, nullptr};
    SetValueBytes(&value, bytes, count, false);
    Send<PartSetDataMethod>(part, kSelSetData, &value, static_cast<ChunkList*>(nullptr), uint16_t(IntoPreposition()));
    DiscardValue(&value);
}

void FieldRequest(uint16_t request) {
    const bool wordProcessor = request >= LUMBRA_GET_WP_FIELD_BY_NAME;
    const int base = wordProcessor ? LUMBRA_GET_WP_FIELD_BY_NAME : LUMBRA_GET_FIELD_BY_NAME;
    // Each group has six consecutive codes: get by name, number and ID, then set in the same
    // order. An offset of 4 from the base gives 4 % 3 = 1 and `setting` true, which is set by
    // number. The codes have to keep this order.
    const int form = (request - base) % 3;
    const bool setting = request - base >= 3;
    if (!setting) SetOut(0, intptr_t(0));
    ObjectHandle card = nullptr;
    ObjectHandle field = FindField(wordProcessor ? kClassIdWPField : kClassIdField, form, &card);
    if (field == nullptr) {
        Release(card);
        return Answer(LUMBRA_REQUEST_FAILED);
    }
    if (wordProcessor) {
        auto* given = reinterpret_cast<TextEditRecord*>(CurrentExternalBlock->requestIn[2]);
        if (FieldRecords == nullptr) {
            Answer(LUMBRA_REQUEST_FAILED);
        } else if (setting) {
            // Only a record this program handed out is read: a routine's
            // own pointer could be anything.
            const bool known = given != nullptr &&
                               std::find(HandedRecords.begin(), HandedRecords.end(), given) != HandedRecords.end();
            if (!known || !FieldRecords->putInto(given, field)) Answer(LUMBRA_REQUEST_FAILED);
        } else {
            TextEditRecord* copy = FieldRecords->copyOf(field);
            if (copy == nullptr) {
                Answer(LUMBRA_REQUEST_FAILED);
            } else {
                // The list, not the routine, owns the copy. Being in the list is also what makes
                // the set requests accept the record later in the call.
                HandedRecords.push_back(copy);
                SetOut(0, reinterpret_cast<intptr_t>(copy));
            }
        }
    } else if (setting) {
        const std::string chars = HandleText(reinterpret_cast<Handle>(CurrentExternalBlock->requestIn[2]));
        SetPartText(field, chars.data(), uint32_t(chars.size()));
    } else {
        // A field that can't give its data reads as empty text and the request still succeeds,
        // unlike in PartRequest, where a null handle is a failure.
        Handle text = _GTN_UNDERSTANDS(field, kSelGetDataHandle) ? GetPartDataHandle(field, true) : nullptr;
        const std::string chars = HandleText(text);
        FreeHandle(text);
        SetOut(0, NewCTextHandle(chars.data(), uint32_t(chars.size())));
    }
    Release(field);
    Release(card);
}

// Requests 115 to 117: a part by a reference written as script text.
ObjectHandle ResolvePartText(const char* text) {
    if (text == nullptr) return nullptr;
    // Reads at most 255 characters of the reference; a longer one is cut there before it is
    // scanned.
    const size_t n = strnlen(text, kMaxCountedChars);
    std::vector<unsigned char> buffer(text, text + n);
    buffer.push_back(kReturnChar);
    buffer.push_back(0);
    ScannerPlace place;
    StartScanning(buffer.data());
    ObjectHandle part = nullptr;
    if (TryResolvePart(&part) != 0 || part == nullptr) return nullptr;
    // A reference may resolve to an object that is not a part. It arrives retained, so it is
    // released before it is turned down.
    if (ComponentBaseClass == nullptr || !_GTN_ISCLASS(part, ComponentBaseClass)) {
        Release(part);
        return nullptr;
    }
    return part;
}

void PartRequest(uint16_t request) {
    const intptr_t* in = CurrentExternalBlock->requestIn;
    if (request != LUMBRA_SET_PART_TEXT) SetOut(0, intptr_t(0));
    if (request == LUMBRA_SET_PART_TEXT) {
        // The text is the routine's: its length must be one a part can hold.
        if (in[2] < 0 || in[2] > kMaxPartText || (in[1] == 0 && in[2] != 0)) return Answer(LUMBRA_REQUEST_FAILED);
    }
    ObjectHandle part = ResolvePartText(CTextIn(0));
    if (part == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
    if (request == LUMBRA_SET_PART_TEXT) {
        SetPartText(part, reinterpret_cast<const void*>(in[1]), uint32_t(in[2]));
    } else {
        // The two get requests differ only in what they ask of the part: its additional data, or
        // its content.
        const Selector selector = request == LUMBRA_GET_PART_DATA ? kSelGetAddData : kSelGetDataHandle;
        Handle answer = _GTN_UNDERSTANDS(part, selector)
                            ? (request == LUMBRA_GET_PART_DATA ? GetAdditionalData(part, true)
                                                               : GetPartDataHandle(part, true))
                            : nullptr;
        // The handle goes to the routine as the part gave it. No zero byte is added, unlike the
        // text of FieldRequest, so the routine has to go by the handle's size.
        SetOut(0, answer);
        if (answer == nullptr) Answer(LUMBRA_REQUEST_FAILED);
    }
    Release(part);
}

void WindowRequest(uint16_t request) {
    if (request == LUMBRA_FRAME_SIZE) {
        int32_t width = 0, height = 0;
        // Without a window table or this entry, the size is answered as 0 by 0 and the request
        // still counts as done.
        if (Windows != nullptr && Windows->frameClientSize != nullptr) Windows->frameClientSize(&width, &height);
        SetOut(0, intptr_t(0));
        SetOut(1, intptr_t(0));
        SetOut(2, intptr_t(width));
        SetOut(3, intptr_t(height));
        return;
    }
    auto ask = [](void* (*entry)()) { return entry != nullptr ? entry() : nullptr; };
    void* card = Windows != nullptr ? ask(Windows->lastCardWindow) : nullptr;
    SetOut(0, card);
    SetOut(1, Windows != nullptr ? ask(Windows->frontCardDC) : nullptr);
    SetOut(2, Windows != nullptr ? ask(Windows->documentArea) : nullptr);
    // The last activated card window is answered twice, in slots 0 and 3.
    SetOut(3, card);
}

void Serve(uint16_t request) {
    LumbraParamBlock* block = CurrentExternalBlock;
    const intptr_t* in = block->requestIn;
    switch (request) {
    case LUMBRA_SEND_CARD_MESSAGE: return RunCommandText(true);
    case LUMBRA_EVAL_EXPRESSION: return EvaluateText();
    case LUMBRA_STRING_LENGTH:
        if (in[0] == 0) return Answer(LUMBRA_REQUEST_FAILED);
        return SetOut(0, intptr_t(std::strlen(CTextIn(0))));
    case LUMBRA_STRING_MATCH: return MatchText();
    case LUMBRA_SEND_MESSAGE: return RunCommandText(false);
    case LUMBRA_ZERO_BYTES:
        // A count must be one the routine can own: not negative, and no
        // bytes at all without an address.
        if (in[1] < 0 || in[1] > INT32_MAX || (in[0] == 0 && in[1] != 0)) return Answer(LUMBRA_REQUEST_FAILED);
        // Clearing 0 bytes succeeds even without an address, and memset is then not called.
        if (in[1] > 0) std::memset(reinterpret_cast<void*>(in[0]), 0, size_t(in[1]));
        return;
    case LUMBRA_PASCAL_TO_ZERO: {
        const unsigned char* text = CountedIn(0);
        SetOut(0, intptr_t(0));
        if (text == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
        return SetOut(0, NewCTextHandle(text + 1, text[0]));
    }
    case LUMBRA_ZERO_TO_PASCAL: {
        // At most the buffer's size: in[2] bytes, or the 256 of a counted string.
        const intptr_t size = in[2] == 0 ? intptr_t(kMaxCountedChars + 1) : in[2];
        if (in[0] == 0 || in[1] == 0 || size < 1) return Answer(LUMBRA_REQUEST_FAILED);
        // One byte of the buffer goes to the length: a size of 10 leaves 9 characters, and a size
        // of 1 stores just a zero length. strnlen stops at that limit, so the source needs no
        // closing zero within it.
        const size_t limit = std::min<size_t>(kMaxCountedChars, size_t(size - 1));
        const size_t n = strnlen(CTextIn(0), limit);
        unsigned char* out = BufferIn(1);
        out[0] = uint8_t(n);
        std::memcpy(out + 1, CTextIn(0), n);
        return;
    }
    case LUMBRA_STRING_TO_LONG: return TextToNumber(true);
    case LUMBRA_STRING_TO_NUM: return TextToNumber(false);
    case LUMBRA_STRING_TO_BOOL: return TextToBoolean();
    case LUMBRA_STRING_TO_EXT: return TextToFloat();
    case LUMBRA_LONG_TO_STRING:
    case LUMBRA_NUM_TO_STRING:
    case LUMBRA_NUM_TO_HEX:
    case LUMBRA_BOOL_TO_STRING:
    case LUMBRA_EXT_TO_STRING: return NumberText(request);
    case LUMBRA_GET_GLOBAL: return GetGlobal();
    case LUMBRA_SET_GLOBAL: return SetGlobal();
    case LUMBRA_STRING_EQUAL: {
        const unsigned char* a = CountedIn(0);
        const unsigned char* b = CountedIn(1);
        if (a == nullptr || b == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
        return SetOut(0, intptr_t(a[0] == b[0] && EqualPStringsByMode(a, b, 1) ? 1 : 0));
    }
    case LUMBRA_RETURN_TO_PASCAL: {
        const char* text = CTextIn(0);
        unsigned char* out = BufferIn(1);
        if (text == nullptr || out == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
        // Copies the first line only: the count stops at a return, a zero byte or 255 characters,
        // and the return itself is not stored.
        size_t n = 0;
        while (n < kMaxCountedChars && text[n] != 0 && text[n] != char(kReturnChar)) ++n;
        out[0] = uint8_t(n);
        std::memcpy(out + 1, text, n);
        return;
    }
    case LUMBRA_SCAN_TO_RETURN:
    case LUMBRA_SCAN_TO_ZERO: {
        // Slot 0 is the address of the routine's own text pointer, which is moved on to the
        // character that stopped the scan, not past it. A second scan to the return therefore
        // stays put until the routine steps over it.
        auto** where = reinterpret_cast<const char**>(in[0]);
        if (where == nullptr || *where == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
        const char* p = *where;
        while (*p != 0 && (request == LUMBRA_SCAN_TO_ZERO || *p != char(kReturnChar))) ++p;
        *where = p;
        return;
    }
    case LUMBRA_NEW_HANDLE: {
        SetOut(0, intptr_t(0));
        // Handle sizes are 32-bit here, so the slot's wider value is checked before it is
        // narrowed; otherwise a large count could turn into a small one.
        if (in[0] < 0 || in[0] > INT32_MAX) return Answer(LUMBRA_REQUEST_FAILED);
        Handle handle = AllocHandle(uint32_t(in[0]));
        if (handle == nullptr) return Answer(LUMBRA_REQUEST_FAILED);
        return SetOut(0, handle);
    }
    case LUMBRA_DISPOSE_HANDLE:
        if (in[0] == 0) return Answer(LUMBRA_REQUEST_FAILED);
        FreeHandle(reinterpret_cast<Handle>(in[0]));
        return;
    case LUMBRA_GET_HANDLE_SIZE:
        if (in[0] == 0) return Answer(LUMBRA_REQUEST_FAILED);
        return SetOut(0, intptr_t(GetHandleSize(reinterpret_cast<Handle>(in[0]))));
    case LUMBRA_SET_HANDLE_SIZE:
        if (in[0] == 0 || in[1] < 0 || in[1] > INT32_MAX ||
            !ResizeHandle(reinterpret_cast<Handle>(in[0]), uint32_t(in[1])))
            return Answer(LUMBRA_REQUEST_FAILED);
        return;
    case LUMBRA_FRAME_SIZE:
    case LUMBRA_WINDOW_HANDLES: return WindowRequest(request);
    case LUMBRA_GET_PART_DATA:
    case LUMBRA_SET_PART_TEXT:
    case LUMBRA_GET_PART_HANDLE: return PartRequest(request);
    default: break;
    }
    // The field requests are matched as ranges because FieldRequest works out its case from the
    // distance to the first code of the group.
    if ((request >= LUMBRA_GET_FIELD_BY_NAME && request <= LUMBRA_SET_FIELD_BY_ID) ||
        (request >= LUMBRA_GET_WP_FIELD_BY_NAME && request <= LUMBRA_SET_WP_FIELD_BY_ID))
        return FieldRequest(request);
    Answer(LUMBRA_REQUEST_NOT_IMPLEMENTED);
}

// Asked by ExternalCallback before anything else is set up, so a new request needs a place both
// here and in Serve; with only one of them it answers as not implemented.
bool IsServed(uint16_t request) {
    return (request >= 1 && request <= 28) || request == 39 || (request >= 101 && request <= 117 && request != 111 &&
                                                                  request != 112);
}

// The parameters into the block: a command's start after its word, a
// function's at the first token inside the parenthesis.
void ScanExternalParameters(LumbraParamBlock* block, bool function) {
    if (!function) NextToken();
    auto ends = [function] {
        // An "else" ends the parameters of a command, which can stand before it in a one-line
        // "if", but not those of a function, which sit inside parentheses.
        const int16_t code = TheTokenState.tokenCode;
        return code == kTokenEndOfLine || code == kTokenCloseParen || (!function && code == kTokenElse);
    };
    if (ends()) return;
    for (;;) {
        // Tested before the next value is evaluated, so one parameter too many raises the error
        // without running its expression or writing past the array.
        if (block->argCount == LUMBRA_MAX_EXTERNAL_ARGS) RaiseScriptError(kErrTooManyParameters);
        Handle value = EvaluateHandle();
        const std::string chars = HandleText(value);
        FreeHandle(value);
        Handle text = NewCTextHandle(chars.data(), uint32_t(chars.size()));
        if (text == nullptr) RaiseScriptError(kErrOutOfMemory);
        // Stored and counted at once, so that an error in a later parameter finds this handle in
        // the block and CallExternalCommand's scope exit frees it.
        block->argHandles[block->argCount++] = text;
        if (TheTokenState.tokenCode != kTokenComma) return;
        NextToken();
    }
}

void FreeParameters(LumbraParamBlock* block, Handle keep) {
    // The routine can write to the block, argCount included, so the array's own size is tested as
    // well.
    for (int i = 0; i < block->argCount && i < LUMBRA_MAX_EXTERNAL_ARGS; ++i) {
        if (block->argHandles[i] != keep) FreeHandle(block->argHandles[i]);
        block->argHandles[i] = nullptr;
    }
}

// The front card window's port is current, clipped to its rectangle, while
// the routine runs.
class ExternalPortScope {
public:
    ExternalPortScope() : callerBefore_(ExternalCallerPort) {
        GraphicsPort* port = Windows != nullptr && Windows->frontCardPort != nullptr ? Windows->frontCardPort() : nullptr;
        // Read after frontCardPort has run, so that entry must leave the caller's port current, as
        // FrontCardWindowPort does when it makes a port.
        kept_ = CurrentPort();
        port_ = port;
        if (port != nullptr) {
            SelectPort(port);
            PortRect rect{};
            GetPortRect(&rect);
            PushAndSetClipRect(rect);
            clipped_ = true;
        }
        ExternalCallerPort = kept_;
    }
    ~ExternalPortScope() {
        // The order matters: the clip is popped before another port is selected, and the routine's
        // port is given back last, when it is no longer current, because doneWithPort may dispose
        // of it.
        if (clipped_) PopClip();
        SelectPort(kept_);
        ExternalCallerPort = callerBefore_;
        if (port_ != nullptr && Windows != nullptr && Windows->doneWithPort != nullptr) Windows->doneWithPort(port_);
    }
    ExternalPortScope(const ExternalPortScope&) = delete;
    ExternalPortScope& operator=(const ExternalPortScope&) = delete;

private:
    GraphicsPort* callerBefore_;
    GraphicsPort* kept_ = nullptr;
    GraphicsPort* port_ = nullptr;
    bool clipped_ = false;
};

// False tells the caller to go on looking: no routine has this name, or the one that ran asked to
// pass. A null `stack` searches the registry, otherwise only that stack's library is searched.
bool RunExternal(MessageObject* stack, bool function, const unsigned char* name) {
    unsigned char key[256];
    CopyPString(name, key);
    FoldPStringCase(key);
    ObjectHandle stackObject = nullptr;
    if (stack != nullptr) {
        stackObject = stack->Object();
        if (stackObject == nullptr) return false;
    }
    LumbraExternalRoutine routine = FindExternalHandler(stackObject, key, function);
    if (routine == nullptr) return false;
    // Taken before the call, because scanning the parameters moves the scanner on.
    const unsigned char* start = TokenStart();
    const bool handled = CallExternalCommand(function, routine);
    // A routine that passes leaves the parameters for the next one to read.
    if (!handled) RescanFrom(start);
    return handled;
}

}  // namespace

// ---- Names -------------------------------------------------------------------

bool IsExternalLibrary(win::HINSTANCE library) {
    unsigned char first[256];
    // Only the first string decides, and it must have a name after the prefix: "XCMD" alone does
    // not make an external library.
    if (!LibraryString(library, kFirstNameString, first)) return false;
    return first[0] > 4 && (HasPrefix(first, "XCMD") || HasPrefix(first, "XFCN"));
}

void LoadExternalNames(win::HINSTANCE library, void** commands, void** functions, uint32_t* flags) {
    unsigned char text[256];
    // The strings have to be numbered without a gap, since the first missing or empty one ends the
    // scan. The 32-bit counter lets the loop end after 0xFFFF, where a 16-bit one would wrap to 0.
    for (uint32_t id = kFirstNameString; id <= 0xFFFF && LibraryString(library, uint16_t(id), text); ++id) {
        if (text[0] < 5) continue;
        const bool command = HasPrefix(text, "XCMD");
        if (!command && !HasPrefix(text, "XFCN")) continue;
        void** field = command ? commands : functions;
        // A dictionary is made when the first name of its kind turns up, so a pointer that is
        // still null after the loop means the library has none of that kind.
        if (*field == nullptr && SortedDictionaryClass != nullptr)
            *field = NewDictionary(SortedDictionaryClass, kNameKeyLimit, int16_t(sizeof(void*)), kNameRoom);
        if (*field == nullptr) continue;
        // The string "XCMDBeep" has 8 characters, so the export name is the last 4, "Beep". It is
        // looked up as spelled, since GetProcAddress respects case, and only the dictionary key is
        // folded.
        const std::string exportName(reinterpret_cast<const char*>(text + 5), text[0] - 4u);
        win::FARPROC address = win::GetProcAddress(library, exportName.c_str());
        if (address == nullptr) continue;
        unsigned char key[256];
        key[0] = uint8_t(exportName.size());
        std::memcpy(key + 1, exportName.data(), exportName.size());
        FoldPStringCase(key);
        void* value = reinterpret_cast<void*>(address);
        DictAdd(*field, key, &value);
    }
    // The loaded flag is set below even when no name was found, so a library without usable names
    // is not scanned again at each search.
    if (*commands != nullptr) {
        *flags |= LUMBRA_ENTRY_HAS_COMMANDS;
        SomeExternalCommands = true;
    }
    if (*functions != nullptr) {
        *flags |= LUMBRA_ENTRY_HAS_FUNCTIONS;
        SomeExternalFunctions = true;
    }
    *flags |= LUMBRA_ENTRY_NAMES_LOADED;
}

void LoadAllExternalNames() {
    LumbraExtensionEntry* entries = GetExtensionRegistry();
    for (int32_t i = ExtensionEntryCount() - 1; i >= 0; --i) {
        LumbraExtensionEntry& entry = entries[i];
        if ((entry.flags & LUMBRA_ENTRY_EXTERNAL_LIBRARY) == 0) continue;
        if ((entry.flags & LUMBRA_ENTRY_NAMES_LOADED) == 0 && entry.library != nullptr)
            LoadExternalNames(reinterpret_cast<win::HINSTANCE>(entry.library), &entry.first, &entry.second,
                              &entry.flags);
        // Runs also for entries whose names were loaded earlier, which brings the two switches
        // back after ForgetExternalNames has cleared them.
        if ((entry.flags & LUMBRA_ENTRY_HAS_FUNCTIONS) != 0) SomeExternalFunctions = true;
        if ((entry.flags & LUMBRA_ENTRY_HAS_COMMANDS) != 0) SomeExternalCommands = true;
    }
    ExternalNamesScanned = true;
}

void LoadStackExternalNames(LumbraStackLibrary* record) {
    if (record == nullptr || record->library == nullptr) return;
    LoadExternalNames(reinterpret_cast<win::HINSTANCE>(record->library), &record->commands, &record->functions,
                      &record->flags);
}

// `name` must already be folded, as the dictionary keys are; RunExternal sees to that. A stack's
// library is read on the first search in it, and when it lacks the name the registry is not tried
// in its place.
LumbraExternalRoutine FindExternalHandler(ObjectHandle stack, const unsigned char* name, bool function) {
    const uint32_t mask = function ? LUMBRA_ENTRY_HAS_FUNCTIONS : LUMBRA_ENTRY_HAS_COMMANDS;
    if (stack != nullptr) {
        LumbraStackLibrary* record = StackRecordOf(stack);
        if (record == nullptr) return nullptr;
        if ((record->flags & LUMBRA_ENTRY_NAMES_LOADED) == 0) LoadStackExternalNames(record);
        if ((record->flags & mask) == 0) return nullptr;
        return reinterpret_cast<LumbraExternalRoutine>(
            FindInDictionary(function ? record->functions : record->commands, name));
    }
    if (!ExternalNamesScanned) LoadAllExternalNames();
    if (!(function ? SomeExternalFunctions : SomeExternalCommands)) return nullptr;
    LumbraExtensionEntry* entries = GetExtensionRegistry();
    // Goes from the last entry to the first, so when two libraries bring the same name, the one
    // added later wins.
    for (int32_t i = ExtensionEntryCount() - 1; i >= 0; --i) {
        const LumbraExtensionEntry& entry = entries[i];
        if ((entry.flags & LUMBRA_ENTRY_EXTERNAL_LIBRARY) == 0 || (entry.flags & mask) == 0) continue;
        if (void* found = FindInDictionary(function ? entry.second : entry.first, name); found != nullptr)
            return reinterpret_cast<LumbraExternalRoutine>(found);
    }
    return nullptr;
}

void ReleaseExternalNameTables(LumbraStackLibrary* record) {
    if (record != nullptr) ReleaseNames(&record->flags, &record->commands, &record->functions);
}

void ReleaseEntryNameTables(LumbraExtensionEntry* entry) {
    if (entry != nullptr) ReleaseNames(&entry->flags, &entry->first, &entry->second);
}

// Clears the switches only. The dictionaries stay with their entries until ReleaseEntryNameTables,
// and the next registry search scans again.
void ForgetExternalNames() { SomeExternalCommands = SomeExternalFunctions = ExternalNamesScanned = false; }

void SetStackLibrarySource(StackLibrarySource source) { StackSource = source; }

// ---- Calls ---------------------------------------------------------------------

void SetExternalWindows(const ExternalWindows* windows) { Windows = windows; }
// Only the pointer is kept, as with SetExternalWindows, so the table has to outlive its use. With
// null, the requests for edit records fail.
void SetExternalFieldRecords(const ExternalFieldRecords* records) { FieldRecords = records; }

namespace {

// The port a routine draws in: the front card window's peer port when it has
// one, else a port made on the window for the call (the peer draws through
// ports of its own while painting). Calls nest: each made port is its call's,
// with the window's DC that request 114 hands out, taken when first asked.
struct MadePort {
    GraphicsPort* port;
    win::HWND window;
    win::HDC dc;
};
std::vector<MadePort> MadePorts;

win::HWND FrontCardSystemWindow(GraphicsPort** peerPort) {
    *peerPort = nullptr;
    ObjectHandle window = FindFrontCardWindow();
    if (window == nullptr) return nullptr;
    ObjectHandle peer = AsWindowHandler(window)->peer;
    win::HWND system = nullptr;
    if (peer != nullptr) {
        *peerPort = AsPeer(peer)->port;
        system = AsPeer(peer)->window;
    }
    Release(window);
    return system;
}

GraphicsPort* FrontCardWindowPort() {
    GraphicsPort* port = nullptr;
    win::HWND window = FrontCardSystemWindow(&port);
    // A port of the peer's is used as it is and does not enter MadePorts, which is how
    // DoneWithFrontCardPort later knows to leave it alone.
    if (port != nullptr || window == nullptr) return port;
    GraphicsPort* before = CurrentPort();
    port = NewWindowPort(window);
    if (port == nullptr) return nullptr;
    // The routine's clip is the port rectangle: the window's client area.
    win::RECT client{};
    win::GetClientRect(window, &client);
    SelectPort(port);
    // The rectangle is set on the current port, hence the selection around it. Its order is top,
    // left, bottom, right: a client area 640 wide and 480 high gives {0, 0, 480, 640}.
    SetPortRect(PortRect{0, 0, int16_t(client.bottom - client.top), int16_t(client.right - client.left)});
    SelectPort(before);
    MadePorts.push_back(MadePort{port, window, nullptr});
    return port;
}
void DoneWithFrontCardPort(GraphicsPort* port) {
    auto made = std::find_if(MadePorts.begin(), MadePorts.end(), [port](const MadePort& m) { return m.port == port; });
    if (made == MadePorts.end()) return;
    // The DC goes first, while `made` still refers to the entry; after the erase only the `port`
    // argument is left to dispose of the port.
    if (made->dc != nullptr) win::ReleaseDC(made->window, made->dc);
    MadePorts.erase(made);
    DisposePort(port);
}
void FrameClientSizeOfProgram(int32_t* width, int32_t* height) {
    *width = AppGlobals.frameClientWidth;
    *height = AppGlobals.frameClientHeight;
}
void* LastActivatedCardWindow() { return AppGlobals.lastActivatedCardWindow; }
// The DC of the port the running routine draws in, else of the peer's own.
void* FrontCardWindowDC() {
    // The last entry belongs to the innermost call that made a port. A DC taken here is kept in
    // that entry, so repeated requests get the same one until DoneWithFrontCardPort releases it.
    if (!MadePorts.empty()) {
        MadePort& made = MadePorts.back();
        if (GetPortDC(made.port) != nullptr) return GetPortDC(made.port);
        if (made.dc == nullptr) made.dc = win::GetDC(made.window);
        return made.dc;
    }
    GraphicsPort* port = nullptr;
    FrontCardSystemWindow(&port);
    return port != nullptr ? GetPortDC(port) : nullptr;
}
void* DocumentAreaOfProgram() { return AppGlobals.documentArea; }

// The entries are matched by position, so they have to follow the order of the fields in
// ExternalWindows.
const ExternalWindows kCardWindowExternals{&FrontCardWindowPort, &FrameClientSizeOfProgram, &LastActivatedCardWindow,
                                           &FrontCardWindowDC, &DocumentAreaOfProgram, &DoneWithFrontCardPort};

}  // namespace

const ExternalWindows* CardWindowExternals() { return &kCardWindowExternals; }

void ExternalCallback() {
    LumbraParamBlock* block = CurrentExternalBlock;
    if (block == nullptr) return;
    const uint16_t request = block->requestCode;
    block->requestResult = LUMBRA_REQUEST_DONE;
    if (!IsServed(request)) {
        block->requestResult = LUMBRA_REQUEST_NOT_IMPLEMENTED;
        return;
    }
    // Services draw, if at all, where the script's caller was drawing.
    GraphicsPort* kept = CurrentPort();
    if (ExternalCallerPort != nullptr) SelectPort(ExternalCallerPort);
    try {
        Serve(request);
    } catch (const ScriptError&) {
        // No script error may unwind through the routine's own frames.
        if (!PendingError) PendingError = std::current_exception();
        ExternalPendingError = 1;
        block->requestResult = LUMBRA_REQUEST_FAILED;
    }
    SelectPort(kept);
}

bool CallExternalCommand(bool function, LumbraExternalRoutine routine) {
    ExternalPendingError = 0;
    PendingError = nullptr;
    // Zeroed, so a routine that touches nothing has no parameters left over, returns no handle and
    // counts as having handled the message.
    LumbraParamBlock block{};
    block.callbackEntry = &ExternalCallback;
    LumbraParamBlock* previous = CurrentExternalBlock;
    CurrentExternalBlock = &block;
    ScopeExit restoreBlock([&] { CurrentExternalBlock = previous; });
    // The edit records handed out during this call go when it returns.
    const size_t handed = HandedRecords.size();
    ScopeExit disposeRecords([&] {
        while (HandedRecords.size() > handed) {
            TextEditRecord* record = HandedRecords.back();
            HandedRecords.pop_back();
            if (FieldRecords != nullptr) FieldRecords->dispose(record);
        }
    });
    {
        // Parameters scanned before an error are freed on its way out.
        ScopeExit freeScanned([&] { FreeParameters(&block, nullptr); });
        ScanExternalParameters(&block, function);
        // From here the parameters have to outlive the scope, since the routine may return one of
        // them; they are freed after it has run.
        freeScanned.Dismiss();
    }
    {
        // Covers the routine only. Parameters are evaluated before it with the caller's port
        // current, and results are stored after that port is back.
        ExternalPortScope port;
        routine(&block);
    }
    Handle returned = block.returnHandle;
    // A routine may hand a parameter's own handle back: that one is kept.
    FreeParameters(&block, returned);
    // Done ahead of the scope exit, so the outer call's block is current again before an error is
    // raised or a result stored.
    restoreBlock.RunNow();
    if (ExternalPendingError != 0 && PendingError) {
        // An error outweighs the routine's answer: its handle is freed, and neither the result nor
        // passOn is looked at.
        FreeHandle(returned);
        std::exception_ptr error = PendingError;
        PendingError = nullptr;
        ExternalPendingError = 0;
        std::rethrow_exception(error);
    }
    // Passing on does not skip the result: whatever the routine returned is stored below in either
    // case.
    const bool handled = block.passOn == 0;
    if (returned == nullptr) {
        if (function)
            SetValueEmpty(&ResultRegister, true);
        else
            SetResult(std::string());
        return handled;
    }
    const std::string text = HandleText(returned);
    if (function) {
        // A value carries its length and no closing zero, so "abc" returned in a 4-byte handle is
        // cut to 3 bytes before ResultRegister takes the handle over. A command's text is copied
        // instead, and its handle freed.
        if (text.size() < GetHandleSize(returned)) ResizeHandle(returned, uint32_t(text.size()));
        SetValueHandle(&ResultRegister, returned, true);
    } else {
        SetResult(text);
        FreeHandle(returned);
    }
    return handled;
}

// Until this has run, the script runner has no way to reach RunExternal.
void InstallExternalCommands() { SetExternalHandlerRunner(&RunExternal); }
