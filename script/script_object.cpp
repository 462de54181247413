// ScriptObject (SCRP) and ClassScript (CCSC): the record protocol over a
// ScriptRecord. The stored part is a 32-bit length, the text (every line
// ending in a return) and padding to a multiple of 4; an empty script stores
// nothing at all.
#include "script/script_object.h"

#include <cstring>
#include <new>
#include <string>

#include "objects/class_registration.h"
#include "stackdb/keva.h"

// The registrations at the end hold the addresses of these pointers. Each override passes the
// pointer of the class it belongs to, not the class of self, to SendSuper; starting from the class
// of self could lead an object of a subclass back into the same method.
ClassRecord* ScriptObjectClass = nullptr;
ClassRecord* ClassScriptClass = nullptr;

namespace {

// Copies the characters, so the result stays valid after the handle is freed. A null handle and
// one of size 0 both give an empty string.
std::string TextOfHandle(Handle text) {
    if (text == nullptr) return std::string();
    const uint32_t size = GetHandleSize(text);
    if (size == 0) return std::string();
    return std::string(static_cast<const char*>(HandleData(text)), size);
}

// A new handle holding the characters; null for an empty text.
Handle HandleOfText(const std::string& text) {
    if (text.empty()) return nullptr;
    // A failed allocation also answers null, so a caller cannot tell it from an empty text by the
    // result alone.
    Handle h = AllocHandle(uint32_t(text.size()));
    if (h != nullptr) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

void DropTextHandle(ScriptObject* self) {
    if (self->textHandle != nullptr) FreeHandle(self->textHandle);
    // Clearing the pointer makes a second call harmless and keeps later methods from freeing the
    // handle twice.
    self->textHandle = nullptr;
}

// Frees the text and indexes; a script whose handlers run keeps its text
// until the last of them ends.
void ClearScript(ScriptObject* self) {
    DropTextHandle(self);
    if (self->script == nullptr) return;
    if (self->script->RunningCount() > 0) {
        // Running handlers still use this ScriptRecord, so the object has to stay; only its text
        // is replaced.
        self->script->SetScript(std::string());
        return;
    }
    delete self->script;
    // When memory runs out this leaves script null, which is why the other methods test it before
    // use.
    self->script = new (std::nothrow) ScriptRecord();
}

// ---- New operations ---------------------------------------------------

intptr_t Script_SetScript(ScriptObject* self, Handle text) {
    if (self->script == nullptr) return 0;
    // The text is copied before the kept handle is dropped. The order matters when the caller
    // passes the very handle that Script_GetScript lent out: it is read first and freed
    // afterwards. Any other handle passed in is left to the caller.
    self->script->SetScript(TextOfHandle(text));
    DropTextHandle(self);
    RecordSetModified(self, true);
    return 0;
}

intptr_t Script_GetScript(ScriptObject* self, uint8_t copy) {
    if (self->script == nullptr || self->script->IsEmpty()) return 0;
    const std::string text = self->script->GetScript();
    // With copy nonzero the new handle belongs to the caller and the object keeps no pointer to
    // it. With copy 0 the object owns it, and the caller may use it only until the next such call
    // or until the text is set, cleared, read from a record or freed.
    if (copy != 0) return reinterpret_cast<intptr_t>(HandleOfText(text));
    DropTextHandle(self);
    self->textHandle = HandleOfText(text);
    return reinterpret_cast<intptr_t>(self->textHandle);
}

intptr_t Script_FindHandler(ScriptObject* self, const unsigned char* name, uint8_t function,
                            HandlerEntry* entry) {
    // The failure answer is -1 here, not 0 as in the neighbouring operations.
    if (self->script == nullptr || name == nullptr) return -1;
    return self->script->FindHandler(name, function != 0, entry);
}

intptr_t Script_ExecHandler(ScriptObject* self, const HandlerEntry* entry, uint8_t function,
                            ParameterList* parameters, int32_t offset) {
    if (self->script == nullptr || entry == nullptr) return 0;
    // Works on a copy so that the caller's entry keeps its own offset. An offset of 0 or more
    // replaces the entry's, while a negative one such as -1 leaves it as found.
    HandlerEntry run = *entry;
    if (offset >= 0) run.offset = uint32_t(offset);
    static const ParameterList kNone;
    return ExecScriptHandler(self->script, run, function != 0, parameters != nullptr ? *parameters : kNone) ? 1 : 0;
}

// ---- Overrides ----------------------------------------------------------

intptr_t Script_Init(ScriptObject* self) {
    SendSuper<OperationMethod>(ScriptObjectClass, self, kSelInit);
    self->script = new (std::nothrow) ScriptRecord();
    self->textHandle = nullptr;
    return 0;
}

intptr_t Script_Free(ScriptObject* self) {
    DropTextHandle(self);
    // The object's own parts go before the inherited free runs, since self must not be touched
    // after that call.
    delete self->script;
    self->script = nullptr;
    return SendSuper<intptr_t()>(ScriptObjectClass, self, kSelFree);
}

intptr_t Script_SetDefault(ScriptObject* self) {
    SendSuper<SetDefaultMethod>(ScriptObjectClass, self, kSelSetDefault);
    ClearScript(self);
    return 0;
}

intptr_t Script_GetRecordSize(ScriptObject* self, uint8_t portable) {
    const uint32_t own = self->script != nullptr ? self->script->GetRecordSize() : 0;
    // Adds the script's part to the inherited size. It has to agree with what Script_WriteRecord
    // puts out, including nothing for an empty script.
    return intptr_t(uint32_t(SendSuper<GetRecordSizeMethod>(ScriptObjectClass, self, kSelGetRecordSize, portable)) + own);
}

intptr_t Script_WriteRecord(ScriptObject* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    // The inherited part is written first and answers the position where it ended; the script's
    // part starts there.
    const uint32_t at = uint32_t(SendSuper<WriteRecordMethod>(ScriptObjectClass, self, kSelWriteRecord, buffer,
                                                               offset, portable));
    if (at == kRecordFailed) return kRecordFailed;
    if (self->script == nullptr || self->script->IsEmpty()) return at;
    const std::vector<uint8_t> bytes = self->script->WriteRecord();
    RecordWriter writer(buffer, at);
    writer.Block(bytes.data(), uint32_t(bytes.size()));
    return writer.Result();
}

// A length the bytes cannot hold leaves the script empty and fails.
intptr_t Script_ReadRecord(ScriptObject* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                           uint8_t portable) {
    const uint32_t at = uint32_t(SendSuper<ReadRecordMethod>(ScriptObjectClass, self, kSelReadRecord, buffer,
                                                              offset, length, portable));
    if (at == kRecordFailed || self->script == nullptr) return kRecordFailed;
    // The inherited read answers a position in the buffer, not a count. With offset 100, length 40
    // and at 124, 24 bytes are used and 16 remain for the script. The comparison on the next line
    // keeps the unsigned subtraction from wrapping when nothing remains.
    const uint32_t used = at - offset;
    RecordReader reader(buffer, at, length > used ? length - used : 0);
    // No bytes left is how an empty script is stored, so this is a success and not a short record.
    if (reader.Remaining() == 0) {
        self->script->SetScript(std::string());
        DropTextHandle(self);
        return at;
    }
    uint32_t word = 0;
    int32_t textLength = reader.U32(&word) ? int32_t(word) : 0;
    if (textLength < 0) textLength = 0;
    const uint8_t* text = reader.Failed() ? nullptr : reader.Take(uint32_t(textLength));
    DropTextHandle(self);
    if (reader.Failed()) {
        // Drops the earlier text too, so a failed read does not leave the object with a script
        // from before.
        self->script->SetScript(std::string());
        return kRecordFailed;
    }
    // The padding carries nothing; a part cut short just after its text
    // still reads whole.
    const uint32_t padding = AlignedPartSize(4 + uint32_t(textLength)) - 4 - uint32_t(textLength);
    // A text of 5 characters takes 4 + 5 = 9 bytes, rounded up to 12, so 3 bytes of padding
    // follow. If only 1 byte is left, just that one is skipped and the read still succeeds.
    reader.Skip(padding < reader.Remaining() ? padding : reader.Remaining());
    self->script->SetScript(std::string(reinterpret_cast<const char*>(text), size_t(textLength)));
    return reader.Result();
}

intptr_t Script_Compare(ScriptObject* self, ObjectHandle other, ObjectHandle, ObjectHandle, uint8_t) {
    auto* that = static_cast<ScriptObject*>(other);
    // A missing object or record counts as an empty text, so it compares equal to an empty script.
    // The answer is 0 for equal texts, otherwise a new handle with the name of the differing part
    // and the delimiter.
    const std::string own = self->script != nullptr ? self->script->GetScript() : std::string();
    const std::string theirs = that != nullptr && that->script != nullptr ? that->script->GetScript() : std::string();
    if (own == theirs) return 0;
    return reinterpret_cast<intptr_t>(HandleOfText(std::string("script") + kScriptCompareDelimiter));
}

intptr_t ClassScript_Init(ClassScript* self) {
    SendSuper<OperationMethod>(ClassScriptClass, self, kSelInit);
    // A link of 0 means there is no database entry to detach, which ClassScript_Free relies on.
    self->link = 0;
    return 0;
}

// The stack database's entry must not keep pointing at a freed script.
intptr_t ClassScript_Free(ClassScript* self) {
    if (self->link != 0) _GTN_DETACHSCRIPTRECORD(self);
    self->link = 0;
    return SendSuper<intptr_t()>(ClassScriptClass, self, kSelFree);
}

intptr_t ClassScript_SetDefault(ClassScript* self) {
    SendSuper<SetDefaultMethod>(ClassScriptClass, self, kSelSetDefault);
    self->link = 0;
    return 0;
}

// Operations under the script's own selectors; the next table replaces inherited ones. A method is
// reached by selector only if it is listed in one of them.
const MethodBinding kScriptNewOperations[] = {
    Bind<&Script_SetScript>(kSelScriptSetScript),
    Bind<&Script_GetScript>(kSelScriptGetScript),
    Bind<&Script_FindHandler>(kSelScriptFindHandler),
    Bind<&Script_ExecHandler>(kSelScriptExecHandler),
};

const MethodBinding kScriptOverrides[] = {
    Bind<&Script_Init>(kSelInit),
    Bind<&Script_Free>(kSelFree),
    Bind<&Script_SetDefault>(kSelSetDefault),
    Bind<&Script_GetRecordSize>(kSelGetRecordSize),
    Bind<&Script_WriteRecord>(kSelWriteRecord),
    Bind<&Script_ReadRecord>(kSelReadRecord),
    Bind<&Script_Compare>(kSelCompare),
};

const MethodBinding kClassScriptOverrides[] = {
    Bind<&ClassScript_Init>(kSelInit),
    Bind<&ClassScript_Free>(kSelFree),
    Bind<&ClassScript_SetDefault>(kSelSetDefault),
};

}  // namespace

const ClassRegistration kScriptObjectRegistration = {
    &ScriptObjectClass, kRecordObjectClassDataSize, sizeof(ScriptObject), kScriptNewOperations,
    kScriptOverrides, nullptr, nullptr,
};

// The empty braces mean that this class adds no operations of its own, only overrides.
const ClassRegistration kClassScriptRegistration = {
    &ClassScriptClass, kRecordObjectClassDataSize, sizeof(ClassScript), {}, kClassScriptOverrides, nullptr, nullptr,
};

ScriptObject* NewScriptObject(ClassRecord* cls) {
    if (cls == nullptr) return nullptr;
    auto* script = NewObject<ScriptObject>(cls);
    // Script_Init answers 0 even when its ScriptRecord could not be allocated, so that failure is
    // noticed here. The half-made object is released and the caller gets null. The class passed in
    // must be one whose objects are laid out as a ScriptObject.
    if (script != nullptr && script->script == nullptr) {
        Release(script);
        return nullptr;
    }
    return script;
}
