/*
 * Turns native calls into reads, writes and deletions on the script variables context, which is
 * looked up again at every access, so nothing is kept here between calls. Names pass through
 * VariableName, and line operations add a LineList that narrows the access to one line. Fetch and
 * Store carry most of the traffic; deleting a line and GetVariableValue go to the context
 * directly. Finding and appending are built on counting and reading lines, so their cost grows
 * with the variable's length.
 */
#include "script/native_variables.h"

#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/registries.h"
#include "script/script_constants.h"
#include "script/variables.h"
#include "script/vocabulary.h"

namespace {

constexpr unsigned char kReturn = 13;

// The name as scripts hold it (folded, at most 31 characters) with the
// caller's characters for a missing variable's reading.
struct VariableName {
    unsigned char folded[256];
    // Points into the caller's string and carries no length, so that string must outlive this
    // object; unlike the folded name it is not cut.
    const unsigned char* chars;
    explicit VariableName(const unsigned char* name) : chars(name + 1) {
        // The cut comes before the folding: names that agree in their first 31 characters, letter
        // case aside, reach the same variable.
        CopyPStringMax(name, folded, kMaxVariableName);
        FoldPStringCase(folded);
    }
};

// A one-line chunk list; null when it cannot be made.
struct LineList {
    // Must be tested before use: a null chunk list means the whole variable to Fetch and Store, so
    // a line write would replace the entire content.
    ChunkList* list = nullptr;
    explicit LineList(int32_t n) {
        int16_t dimension = 0;
        int16_t lineType = LookupChunkType(kWordLine, &dimension);
        if (lineType < 0) return;
        list = NewChunkList();
        if (list == nullptr) return;
        ChunkSpecifier spec{};
        spec.chunkType = uint16_t(lineType);
        spec.dimension = uint16_t(dimension);
        spec.bounds.range.from = n;
        spec.bounds.range.to = n;
        AddChunkSpec(list, spec);
    }
    ~LineList() { FreeChunkList(list); }
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;
};

// Reads the variable (or a chunk of it) into out; answers whether it exists.
bool Fetch(bool global, const VariableName& name, ChunkList* chunks, ScriptValue* out, int32_t* error) {
    ScriptContext* context = GetVariablesContext();
    // Set before the context is tested, so the caller can discard the value even when nothing was
    // read. The error is left alone on that path, which is why callers start it at 0.
    out->kind = kValueNone;
    if (context == nullptr) return false;
    uint8_t missing = 1;
    *error = ContextGetData(context, global, name.folded, name.chars, chunks, out, false, &missing);
    return missing == 0;
}

int32_t Store(bool global, const VariableName& name, ChunkList* chunks, int16_t preposition,
              const ScriptValue* value) {
    ScriptContext* context = GetVariablesContext();
    if (context == nullptr) return kErrNotEnoughMemory;
    return ContextSetData(context, global, name.folded, chunks, preposition, value);
}

int32_t PutLine(bool global, const VariableName& name, int32_t n, const unsigned char* text) {
    LineList line(n);
    if (line.list == nullptr) return kErrNotEnoughMemory;
    ScriptValue value{};
    SetValueText(&value, text, false);
    int32_t error = Store(global, name, line.list, IntoPreposition(), &value);
    DiscardValue(&value);
    return error;
}

// The value is discarded even when the store fails, so a caller cannot try again with it.
int32_t StoreAndRelease(bool global, const unsigned char* name, ScriptValue* value) {
    int32_t error = Store(global, VariableName(name), nullptr, IntoPreposition(), value);
    DiscardValue(value);
    return error;
}

}  // namespace

int32_t CountVariableLines(bool global, const unsigned char* name) {
    VariableName n(name);
    ScriptValue value{};
    int32_t error = 0;
    bool exists = Fetch(global, n, nullptr, &value, &error);
    int32_t count = 0;
    // The existence test matters: a missing variable reads as its own name, which would otherwise
    // be counted as text.
    if (exists && error == 0 && TextChunkClass != nullptr && ValueToTextHandle(&value))
        count = int32_t(SendClass<ChunkCountMethod>(TextChunkClass, kSelCountLines, value.payload.text.handle));
    DiscardValue(&value);
    return count;
}

bool GetVariableLine(bool global, const unsigned char* name, int32_t n, unsigned char* counted) {
    counted[0] = 0;
    LineList line(n);
    if (line.list == nullptr) return false;
    ScriptValue value{};
    int32_t error = 0;
    bool exists = Fetch(global, VariableName(name), line.list, &value, &error);
    bool ok = exists && error == 0 && GetValueString(&value, counted);
    DiscardValue(&value);
    return ok;
}

int32_t DeleteVariableLine(bool global, const unsigned char* name, int32_t n) {
    LineList line(n);
    ScriptContext* context = GetVariablesContext();
    if (line.list == nullptr || context == nullptr) return kErrNotEnoughMemory;
    return ContextDeleteData(context, global, VariableName(name).folded, line.list, true);
}

int32_t FindVariableLine(bool global, const unsigned char* name, const unsigned char* text) {
    int32_t count = CountVariableLines(global, name);
    for (int32_t i = 1; i <= count; ++i) {
        unsigned char line[256];
        if (GetVariableLine(global, name, i, line) && EqualPStringsByMode(line, text, kCompareIgnoreCaseAndMarks))
            return i;
    }
    return 0;
}

int32_t AppendVariableLine(bool global, const unsigned char* name, const unsigned char* text) {
    return PutLine(global, VariableName(name), CountVariableLines(global, name) + 1, text);
}

int32_t AddVariableLineOnce(bool global, const unsigned char* name, unsigned char* text) {
    // The comparison ignores letter case, so the text can be searched for as given and is changed
    // only when it is really added. An existing line and a successful append both answer 0.
    if (FindVariableLine(global, name, text) != 0) return 0;
    UpperPStringCase(text);
    return AppendVariableLine(global, name, text);
}

// Text and return go in as one value with a single store: "ab" before "cd" builds the three bytes
// a, b, return, and "cd" becomes the second line. An empty text puts an empty line in front.
int32_t PrependVariableLine(bool global, const unsigned char* name, const unsigned char* text) {
    uint32_t length = text[0];
    unsigned char* block = static_cast<unsigned char*>(AllocBlock(length + 1));
    if (block == nullptr) return kErrNotEnoughMemory;
    CopyBytes(text + 1, block, length);
    block[length] = kReturn;
    ScriptValue value{};
    SetValueBytes(&value, block, length + 1, false);
    FreeBlock(block);
    int32_t error = Store(global, VariableName(name), nullptr, BeforePrepositionId(), &value);
    DiscardValue(&value);
    return error;
}

int32_t SetScriptVariable(const unsigned char* name, bool global, ScriptValue* value) {
    return StoreAndRelease(global, name, value);
}

int32_t SetVariableValue(const unsigned char* name, ScriptValue* value, bool global) {
    return StoreAndRelease(global, name, value);
}

int32_t SetVariableText(const unsigned char* name, const unsigned char* counted, bool global) {
    ScriptValue value{};
    if (counted == nullptr || counted[0] == 0) SetValueEmpty(&value, false);
    else SetValueText(&value, counted, false);
    return StoreAndRelease(global, name, &value);
}

int32_t SetVariableBoolean(const unsigned char* name, bool b, bool global) {
    ScriptValue value{};
    SetValueBoolean(&value, b, false);
    return StoreAndRelease(global, name, &value);
}

int32_t SetVariableFromHandle(const unsigned char* name, Handle handle, bool global) {
    ScriptValue value{};
    SetValueHandle(&value, handle, false);
    return StoreAndRelease(global, name, &value);
}

int32_t SetVariableRect(const unsigned char* name, const PortRect& rect, bool global) {
    ScriptValue value{};
    SetValueFromRect(&value, rect, false);
    return StoreAndRelease(global, name, &value);
}

bool GetVariableString(const unsigned char* name, unsigned char* counted, bool global) {
    counted[0] = 0;
    ScriptValue value{};
    int32_t error = 0;
    // Whether the variable exists is ignored here, so a missing one named Total gives the string
    // "Total", in the caller's letter case, and can still answer true.
    Fetch(global, VariableName(name), nullptr, &value, &error);
    bool ok = error == 0 && GetValueString(&value, counted);
    DiscardValue(&value);
    return ok;
}

bool GetVariableRect(const unsigned char* name, PortRect* rect, bool global) {
    ScriptValue value{};
    int32_t error = 0;
    bool exists = Fetch(global, VariableName(name), nullptr, &value, &error);
    bool ok = exists && error == 0 && GetValueRect(&value, rect);
    // Written after the read attempt, so a failed conversion cannot leave a partly filled
    // rectangle behind.
    if (!ok) *rect = SharedBoundsRect;
    DiscardValue(&value);
    return ok;
}

bool GetVariableBoolean(const unsigned char* name, bool global) {
    ScriptValue value{};
    int32_t error = 0;
    bool exists = Fetch(global, VariableName(name), nullptr, &value, &error);
    bool result = false;
    // The reset covers a conversion that fails after touching the result. A missing variable, an
    // error and a stored false all look the same to the caller.
    if (!exists || error != 0 || !GetValueBoolean(&value, &result)) result = false;
    DiscardValue(&value);
    return result;
}

Handle GetVariableHandle(const unsigned char* name, bool global) {
    ScriptValue value{};
    int32_t error = 0;
    Fetch(global, VariableName(name), nullptr, &value, &error);
    // Null stands for an error or a value without text form, not for a missing variable, which
    // gives its name.
    Handle h = error == 0 ? GetValueHandle(&value, true) : nullptr;
    DiscardValue(&value);
    return h;
}

int32_t GetVariableValue(const unsigned char* name, ScriptValue* value, bool global, bool release) {
    ScriptContext* context = GetVariablesContext();
    // On this path the caller's value is not touched, whereas Fetch would have set it to none;
    // test the error before using the value.
    if (context == nullptr) return kErrNotEnoughMemory;
    VariableName n(name);
    uint8_t missing = 0;
    return ContextGetData(context, global, n.folded, n.chars, nullptr, value, release, &missing);
}
