#include "script/variables.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/dictionary.h"
#include "objects/dictionary_entries.h"
#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/evaluator_services.h"
#include "script/registries.h"
#include "script/script_constants.h"

ClassRecord* VariableClass = nullptr;
ClassRecord* ScriptContextClass = nullptr;

namespace {

constexpr int16_t kNameKeySize = kMaxVariableName + 1;
constexpr int16_t kNamesCapacity = 10;
constexpr int16_t kNamesGrowth = 5;
constexpr uint32_t kValuesCapacity = 10;
constexpr uint32_t kValuesGrowth = 5;
constexpr uint32_t kLevelsCapacity = 20;
constexpr uint32_t kLevelsGrowth = 4;
// Tables up to this many names are searched in place when out of order.
constexpr int32_t kUnsortedLookupLimit = 16;

ScriptContext* TheContext = nullptr;

// Every change that can move or drop a slot a name points at gives its table
// a new stamp, unique across all tables, so a remembered slot is good while
// the table and the stamp it was found with are the same.
uint64_t Stamps = 0;
void NewStamp(Variable* table) { table->stamp = ++Stamps; }

// SortedDictionary's Find, kept by Variable's class initialisation: every
// name lookup goes through it.
MethodFunction SortedFind = nullptr;

struct Name {
    unsigned char bytes[256];
    explicit Name(const unsigned char* name) {
        if (name == nullptr) bytes[0] = 0;
        else CopyPStringMax(name, bytes, kMaxVariableName);
    }
    operator const unsigned char*() const { return bytes; }
};

// The name as a key: itself when it fits, else cut into `cut`.
const unsigned char* KeyOf(const unsigned char* name, Name& cut) {
    if (name != nullptr && name[0] <= kMaxVariableName) return name;
    cut = Name(name);
    return cut.bytes;
}

// A table's names live in its quick names while there are at most
// kQuickNames of them, entered one after the other, and all in the
// dictionary from the first name past those, or any other change of the
// names, or a reader of the dictionary, until the table is emptied. The
// dictionary then gets them in the order they came, as if it had had them
// from the start.
bool SpillQuickNames(Variable* self) {
    if (self->quickCount <= 0) return true;
    for (int32_t i = 0; i < self->quickCount; ++i) {
        if (DictAdd(self->names, self->quick[i].key, &self->quick[i].ref) < 0) {
            // Short of memory the quick names stay, the dictionary empty.
            for (int32_t n = DictUsedItems(self->names) - 1; n >= 0; --n) DictDelNthItem(self->names, int16_t(n));
            return false;
        }
    }
    self->quickCount = -1;
    return true;
}

bool EnterName(Variable* self, const unsigned char* key, const VariableSlotRef& ref) {
    if (self->quickCount >= 0 && self->quickCount < kQuickNames) {
        QuickName& quick = self->quick[self->quickCount++];
        std::memcpy(quick.key, key, size_t(key[0]) + 1);
        quick.ref = ref;
        return true;
    }
    if (!SpillQuickNames(self)) return false;
    return DictAdd(self->names, key, &ref) >= 0;
}

// The dictionary's equality of keys: the same length, the first character
// by its letter (either case), the others exactly.
bool SameKey(const unsigned char* a, const unsigned char* b) {
    const int length = a[0];
    if (b[0] != length) return false;
    if (length == 0) return true;
    if (a[1] != b[1] && dictionary_detail::BucketOf(a) != dictionary_detail::BucketOf(b)) return false;
    for (int i = 2; i <= length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void RemoveQuickName(Variable* self, int32_t position) {
    for (int32_t i = position + 1; i < self->quickCount; ++i) self->quick[i - 1] = self->quick[i];
    --self->quickCount;
}

// The slot reference of a name; a position (>= 0) when found, -1 when absent.
int32_t FindSlot(Variable* self, const unsigned char* name, VariableSlotRef* ref) {
    if (name == nullptr || name[0] == 0) return -1;
    // A name that fits the key needs no cut copy.
    Name cut(name[0] <= kMaxVariableName ? nullptr : name);
    const unsigned char* key = name[0] <= kMaxVariableName ? name : cut.bytes;
    if (self->quickCount >= 0) {
        for (int32_t i = 0; i < self->quickCount; ++i) {
            if (SameKey(self->quick[i].key, key)) {
                if (ref != nullptr) *ref = self->quick[i].ref;
                return i;
            }
        }
        return -1;
    }
    // A handler's few locals change with every call: they are looked for
    // where they lie rather than sorted after each new name (nothing reads
    // their order).
    int32_t position = -1;
    if (SortedDictFindUnsorted(self->names, key, ref, kUnsortedLookupLimit, &position)) return position;
    MethodFunction find = SortedFind != nullptr ? SortedFind : LookupMethod(SortedDictionaryClass, kSelFind);
    return int32_t(CallMethod<DictFindSignature>(find, self->names, key, ref, nullptr));
}

ScriptValue SlotValue(const VariableSlotRef& ref) {
    ScriptValue v{};
    v.kind = kValueNone;
    GetArrayElement(ref.array, ref.index, &v);
    return v;
}

// Appends a value as a new slot and enters the name for it.
int32_t AddVariable(Variable* self, const unsigned char* name, const ScriptValue& value) {
    int32_t index = AppendArrayElement(self->values, &value);
    if (index < 0 || index > INT16_MAX) {
        if (index >= 0) RemoveArrayElement(self->values, index);
        return -1;
    }
    VariableSlotRef ref{self->values, int16_t(index)};
    Name cut(nullptr);
    const unsigned char* key = KeyOf(name, cut);
    if (!EnterName(self, key, ref)) {
        RemoveArrayElement(self->values, index);
        return -1;
    }
    return index;
}

ClassRecord* ChunkClassOf(const ScriptValue& v) { return GetValueChunkClass(&v); }

// The text form a chunk operation works on; a null handle becomes a real one.
bool MakeOwnedText(ScriptValue* v) {
    if (v->kind == kValueNone) SetValueHandle(v, AllocHandle(0), false);
    if (!ValueToTextHandle(v)) return false;
    if (v->payload.text.handle == nullptr) v->payload.text.handle = AllocHandle(0);
    return v->payload.text.handle != nullptr;
}

int32_t ChunkPut(ClassRecord* chunkClass, ScriptValue* target, const ChunkText* source, ChunkList* chunks,
                 int16_t preposition) {
    if (chunkClass == nullptr) return kErrUnknownChunkName;
    ChunkText destination{target->payload.text.handle, target->payload.text.additionalData};
    auto error = int32_t(ChunkSetData(chunkClass, source, chunks, preposition, &destination, nullptr));
    // The chunk class may have replaced the handle (a block handle cannot grow).
    target->payload.text.handle = destination.handle;
    target->payload.text.additionalData = destination.additionalData;
    return error;
}

// The put by the target's chunk class, once more by the plain-text class
// when that class does not know the chunk.
int32_t PutWithRetry(ScriptValue* target, const ChunkText* source, ChunkList* chunks, int16_t preposition) {
    ClassRecord* own = ChunkClassOf(*target);
    int32_t error = ChunkPut(own, target, source, chunks, preposition);
    if (error == kErrUnknownChunkName && DefaultChunkClass != nullptr && own != DefaultChunkClass) {
        if (ChunkPut(DefaultChunkClass, target, source, chunks, preposition) == 0) error = 0;
    }
    return error;
}

// The given value as a text handle of our own, for a chunk put.
bool SourceText(const ScriptValue* value, ScriptValue* text) {
    text->kind = kValueNone;
    CopyValue(text, value, false);
    return MakeOwnedText(text);
}

// ---- Variable ----------------------------------------------------------------

intptr_t Variable_DefineVar(Variable* self, const unsigned char* name, ArrayHandle* arrayOut, int16_t* indexOut) {
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) < 0) {
        ScriptValue empty{};
        SetValueEmpty(&empty, false);
        int32_t index = AddVariable(self, name, empty);
        if (index < 0) return 0;
        ref = VariableSlotRef{self->values, int16_t(index)};
    }
    if (arrayOut != nullptr) *arrayOut = ref.array;
    if (indexOut != nullptr) *indexOut = ref.index;
    return 0;
}

intptr_t Variable_DeclareVar(Variable* self, const unsigned char* name, ArrayHandle array, int16_t index) {
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) < 0) {
        VariableSlotRef link{array, index};
        Name cut(nullptr);
        const unsigned char* key = KeyOf(name, cut);
        return EnterName(self, key, link) ? 1 : 0;
    }
    return ref.array == array && ref.index == index ? 1 : 0;
}

intptr_t Variable_VarExist(Variable* self, const unsigned char* name) {
    VariableSlotRef ref{};
    return FindSlot(self, name, &ref) >= 0 ? 1 : 0;
}

intptr_t Variable_SetData(Variable* self, const unsigned char* name, ChunkList* chunks, int16_t preposition,
                          const ScriptValue* value) {
    if (name == nullptr || name[0] == 0) return kErrVariableNameExpected;
    const bool whole = CountChunkSpecs(chunks) == 0;
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) >= 0) {
        ScriptValue copy = SlotValue(ref);
        if (whole && preposition == IntoPreposition()) {
            CopyValue(&copy, value, true);
            SetArrayElement(ref.array, ref.index, &copy);
            return 0;
        }
        const Handle before = copy.kind == kValueText ? copy.payload.text.handle : nullptr;
        ScriptValue source{};
        if (!SourceText(value, &source) || !MakeOwnedText(&copy)) {
            DiscardValue(&source);
            if (copy.kind == kValueText && copy.payload.text.handle != before) FreeValue(&copy);
            return kErrNotEnoughMemory;
        }
        ChunkText sourceText{source.payload.text.handle, source.payload.text.additionalData};
        int32_t error = PutWithRetry(&copy, &sourceText, chunks, preposition);
        DiscardValue(&source);
        if (error == 0) {
            SetArrayElement(ref.array, ref.index, &copy);
        } else if (copy.payload.text.handle != before) {
            // The slot held no text of its own: the converted copy goes.
            FreeValue(&copy);
        }
        return error;
    }
    ScriptValue fresh{};
    if (whole) {
        CopyValue(&fresh, value, false);
    } else {
        SetValueHandle(&fresh, AllocHandle(0), false);
        ScriptValue source{};
        if (!SourceText(value, &source) || !MakeOwnedText(&fresh)) {
            DiscardValue(&source);
            DiscardValue(&fresh);
            return kErrNotEnoughMemory;
        }
        ChunkText sourceText{source.payload.text.handle, source.payload.text.additionalData};
        int32_t error = PutWithRetry(&fresh, &sourceText, chunks, preposition);
        DiscardValue(&source);
        if (error != 0) {
            DiscardValue(&fresh);
            return error;
        }
    }
    if (AddVariable(self, name, fresh) < 0) {
        DiscardValue(&fresh);
        return kErrNotEnoughMemory;
    }
    return 0;
}

intptr_t Variable_GetData(Variable* self, const unsigned char* name, const unsigned char* nameText,
                          ChunkList* chunks, ScriptValue* output, bool release, uint8_t* notFound) {
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) >= 0) {
        if (notFound != nullptr) *notFound = 0;
        ScriptValue slot = SlotValue(ref);
        return GetValueChunk(output, &slot, chunks, release);
    }
    if (notFound == nullptr) return kVariableMissing;
    *notFound = 1;
    // An unset variable reads as its own name, as the script wrote it.
    const unsigned char* chars = nameText != nullptr ? nameText : (name != nullptr ? name + 1 : nullptr);
    SetValueBytes(output, chars, name != nullptr ? name[0] : 0, release);
    if (CountChunkSpecs(chunks) > 0) return ApplyChunksToValue(output, chunks);
    return 0;
}

int32_t ChunkDelete(ClassRecord* chunkClass, ScriptValue* target, ChunkList* chunks, bool deleteAdjust) {
    if (chunkClass == nullptr) return kErrUnknownChunkName;
    return int32_t(ChunkDeleteData(chunkClass, chunks, target->payload.text.handle,
                                   target->payload.text.additionalData, deleteAdjust, nullptr));
}

intptr_t Variable_DeleteData(Variable* self, const unsigned char* name, ChunkList* chunks, bool deleteAdjust) {
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) < 0) return 0;
    ScriptValue copy = SlotValue(ref);
    const Handle before = copy.kind == kValueText ? copy.payload.text.handle : nullptr;
    if (!MakeOwnedText(&copy)) return kErrNotEnoughMemory;
    ClassRecord* own = ChunkClassOf(copy);
    int32_t error = ChunkDelete(own, &copy, chunks, deleteAdjust);
    if (error == kErrUnknownChunkName && DefaultChunkClass != nullptr && own != DefaultChunkClass) {
        if (ChunkDelete(DefaultChunkClass, &copy, chunks, deleteAdjust) == 0) error = 0;
    }
    if (error == 0) SetArrayElement(ref.array, ref.index, &copy);
    else if (copy.payload.text.handle != before) FreeValue(&copy);
    return error;
}

// Entries that point into `array` past `removed` move down by one; an
// entry on `removed` itself is deleted when `dropRemoved` is set.
void RenumberLinks(Variable* table, ArrayHandle array, int16_t removed, bool dropRemoved) {
    NewStamp(table);
    if (!SpillQuickNames(table)) {
        for (int32_t position = table->quickCount - 1; position >= 0; --position) {
            VariableSlotRef& ref = table->quick[position].ref;
            if (ref.array != array) continue;
            if (ref.index == removed && dropRemoved)
                RemoveQuickName(table, position);
            else if (ref.index > removed)
                --ref.index;
        }
        return;
    }
    for (int32_t position = DictUsedItems(table->names) - 1; position >= 0; --position) {
        unsigned char key[256];
        VariableSlotRef ref{};
        if (DictGetNthItem(table->names, int16_t(position), key, &ref) < 0 || ref.array != array) continue;
        if (ref.index == removed && dropRemoved) {
            DictDelNthItem(table->names, int16_t(position));
        } else if (ref.index > removed) {
            --ref.index;
            DictSetNthItem(table->names, int16_t(position), nullptr, &ref);
        }
    }
}

intptr_t Variable_DeleteVar(Variable* self, const unsigned char* name) {
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) < 0) return 0;
    NewStamp(self);
    if (!SpillQuickNames(self)) {
        Name cut(nullptr);
        const unsigned char* key = KeyOf(name, cut);
        for (int32_t i = 0; i < self->quickCount; ++i) {
            if (SameKey(self->quick[i].key, key)) {
                RemoveQuickName(self, i);
                break;
            }
        }
    } else {
        DictDel(self->names, Name(name));
    }
    // A name declared global here only links to the global slot: the link
    // goes, the global stays.
    if (ref.array != self->values) return 0;
    ScriptValue slot = SlotValue(ref);
    FreeValue(&slot);
    RemoveArrayElement(self->values, ref.index);
    // Only links into this table's own array are renumbered; links that
    // local names hold into the global array are not this table's indices.
    RenumberLinks(self, self->values, ref.index, false);
    return 0;
}

intptr_t Variable_Init(Variable* self) {
    SendSuper<intptr_t()>(VariableClass, self, kSelInit);
    self->names = NewDictionary(SortedDictionaryClass, kNameKeySize, int16_t(sizeof(VariableSlotRef)), kNamesCapacity);
    if (self->names != nullptr) DictSetGrowItems(self->names, kNamesGrowth);
    self->values = NewArray(sizeof(ScriptValue), kValuesCapacity, kValuesGrowth);
    NewStamp(self);
    self->quickCount = 0;
    return 0;
}

intptr_t Variable_Free(Variable* self) {
    Release(self->names);
    self->names = nullptr;
    if (self->values != nullptr) {
        for (int32_t i = GetArrayCount(self->values) - 1; i >= 0; --i) {
            ScriptValue v{};
            if (GetArrayElement(self->values, i, &v)) FreeValue(&v);
        }
        FreeArray(self->values);
        self->values = nullptr;
    }
    return SendSuper<intptr_t()>(VariableClass, self, kSelFree);
}

intptr_t Variable_InitClass(ClassRecord* classRecord) {
    (void)classRecord;
    SortedFind = SortedDictionaryClass != nullptr ? LookupMethod(SortedDictionaryClass, kSelFind) : nullptr;
    return 0;
}

// A new Variable; null when it could not be made whole.
Variable* NewVariable() {
    if (VariableClass == nullptr) return nullptr;
    auto* v = NewObject<Variable>(VariableClass);
    if (v != nullptr && (v->names == nullptr || v->values == nullptr)) {
        Release(v);
        return nullptr;
    }
    return v;
}

// Every handler call makes a level and its end drops it: a few emptied
// tables wait here for the next calls instead of being freed and made again.
constexpr size_t kSpareLevels = 8;
Variable* SpareLevels[kSpareLevels] = {};
size_t SpareCount = 0;

// Empties a table nobody else holds and keeps it; frees it otherwise.
void GiveBackLevel(Variable* table) {
    if (table == nullptr) return;
    if (table->header.referenceCount != 1 || SpareCount == kSpareLevels) {
        // Whoever else holds it may read its dictionary.
        SpillQuickNames(table);
        Release(table);
        return;
    }
    // Only texts own anything.
    for (int32_t i = GetArrayCount(table->values) - 1; i >= 0; --i) {
        auto* v = static_cast<ScriptValue*>(GetArrayElementPointer(table->values, i));
        if (v != nullptr && v->kind == kValueText) FreeValue(v);
    }
    ClearArray(table->values);
    NewStamp(table);
    if (table->quickCount >= 0) {
        table->quickCount = 0;
    } else {
        for (int32_t n = DictUsedItems(table->names) - 1; n >= 0; --n) DictDelNthItem(table->names, int16_t(n));
        if (DictUsedItems(table->names) == 0) table->quickCount = 0;
    }
    SpareLevels[SpareCount++] = table;
}

Variable* TakeLevel() {
    if (SpareCount > 0) return SpareLevels[--SpareCount];
    return NewVariable();
}

// ---- ScriptContext -----------------------------------------------------------

intptr_t Context_PushLevel(ScriptContext* self) {
    Variable* fresh = TakeLevel();
    if (fresh == nullptr) {
        // Short of memory the handler shares its caller's table, so that the
        // pop at its end still finds the level it expects.
        fresh = self->locals;
        Retain(fresh);
    }
    if (AppendArrayElement(self->savedLevels, &self->locals) < 0) {
        Release(fresh);
        return 0;
    }
    self->locals = fresh;
    return 0;
}

intptr_t Context_PopLevel(ScriptContext* self) {
    int32_t count = GetArrayCount(self->savedLevels);
    if (count == 0) return 0;
    Variable* caller = nullptr;
    GetArrayElement(self->savedLevels, count - 1, &caller);
    RemoveArrayElement(self->savedLevels, count - 1);
    GiveBackLevel(self->locals);
    self->locals = caller;
    return 1;
}

intptr_t Context_DefineGlobalVar(ScriptContext* self, const unsigned char* name) {
    ArrayHandle array = nullptr;
    int16_t index = -1;
    Send<VarDefineSignature>(self->globals, kSelDefineVar, name, &array, &index);
    if (array == nullptr) return 0;
    return Send<VarDeclareSignature>(self->locals, kSelDeclareVar, name, array, index);
}

intptr_t Context_SetData(ScriptContext* self, const unsigned char* name, ChunkList* chunks, int16_t preposition,
                         const ScriptValue* value) {
    return Send<VarSetDataSignature>(self->locals, kSelVarSetData, name, chunks, preposition, value);
}

intptr_t Context_GetData(ScriptContext* self, const unsigned char* name, const unsigned char* nameText,
                         ChunkList* chunks, ScriptValue* output, bool release, uint8_t* notFound) {
    return Send<VarGetDataSignature>(self->locals, kSelVarGetData, name, nameText, chunks, output, release, notFound);
}

intptr_t Context_DeleteData(ScriptContext* self, const unsigned char* name, ChunkList* chunks, bool deleteAdjust) {
    return Send<VarDeleteDataSignature>(self->locals, kSelVarDeleteData, name, chunks, deleteAdjust);
}

intptr_t Context_SetGlobalData(ScriptContext* self, const unsigned char* name, ChunkList* chunks,
                               int16_t preposition, const ScriptValue* value) {
    return Send<VarSetDataSignature>(self->globals, kSelVarSetData, name, chunks, preposition, value);
}

intptr_t Context_GetGlobalData(ScriptContext* self, const unsigned char* name, const unsigned char* nameText,
                               ChunkList* chunks, ScriptValue* output, bool release, uint8_t* notFound) {
    return Send<VarGetDataSignature>(self->globals, kSelVarGetData, name, nameText, chunks, output, release, notFound);
}

intptr_t Context_DeleteGlobalData(ScriptContext* self, const unsigned char* name, ChunkList* chunks,
                                  bool deleteAdjust) {
    return Send<VarDeleteDataSignature>(self->globals, kSelVarDeleteData, name, chunks, deleteAdjust);
}

// The local names declared global follow the global table: a link to the
// deleted global goes (reading it gives its name again), links to later
// globals move down with their slots.
intptr_t Context_DeleteGlobalVar(ScriptContext* self, const unsigned char* name) {
    VariableSlotRef ref{};
    if (FindSlot(self->globals, name, &ref) < 0 || ref.array != self->globals->values)
        return Send<VarNameSignature>(self->globals, kSelDeleteVar, name);
    ArrayHandle globalArray = self->globals->values;
    intptr_t result = Send<VarNameSignature>(self->globals, kSelDeleteVar, name);
    auto fix = [&](Variable* table) {
        if (table != nullptr && table != self->globals) RenumberLinks(table, globalArray, ref.index, true);
    };
    fix(self->locals);
    for (int32_t i = 0; i < GetArrayCount(self->savedLevels); ++i) {
        Variable* table = nullptr;
        GetArrayElement(self->savedLevels, i, &table);
        fix(table);
    }
    return result;
}

intptr_t Context_Init(ScriptContext* self) {
    SendSuper<intptr_t()>(ScriptContextClass, self, kSelInit);
    self->globals = NewVariable();
    self->locals = self->globals;
    self->savedLevels = NewArray(sizeof(Variable*), kLevelsCapacity, kLevelsGrowth);
    return 0;
}

intptr_t Context_Free(ScriptContext* self) {
    if (self->savedLevels != nullptr) {
        for (int32_t i = GetArrayCount(self->savedLevels) - 1; i >= 0; --i) {
            Variable* table = nullptr;
            GetArrayElement(self->savedLevels, i, &table);
            RemoveArrayElement(self->savedLevels, i);
            Release(table);
        }
        FreeArray(self->savedLevels);
        self->savedLevels = nullptr;
    }
    // At level 0 this is the global table itself.
    Release(self->locals);
    self->locals = self->globals = nullptr;
    return SendSuper<intptr_t()>(ScriptContextClass, self, kSelFree);
}

// The evaluator and the container commands reach the running handler's
// variables through these.
int32_t AccessGet(const unsigned char* name, ChunkList* chunks, ScriptValue* out, bool* found) {
    ScriptContext* context = GetVariablesContext();
    *found = false;
    if (context == nullptr) return 0;
    // Without a not-found byte a missing name answers -1 and leaves out alone.
    int32_t error = ContextGetData(context, false, name, nullptr, chunks, out, true, nullptr);
    if (error == kVariableMissing) return 0;
    *found = true;
    return error;
}

int32_t AccessSet(const unsigned char* name, ChunkList* chunks, int16_t preposition, const ScriptValue* value) {
    ScriptContext* context = GetVariablesContext();
    if (context == nullptr) return kErrNotEnoughMemory;
    return ContextSetData(context, false, name, chunks, preposition, value);
}

int32_t AccessRemove(const unsigned char* name, ChunkList* chunks, bool deleteAdjust) {
    ScriptContext* context = GetVariablesContext();
    if (context == nullptr) return 0;
    return ContextDeleteData(context, false, name, chunks, deleteAdjust);
}

const VariableAccess kVariableAccess{&AccessGet, &AccessSet, &AccessRemove};

// The remembered slot of the name in the running handler's table, found
// again when the table or its stamp changed; false when there is none.
bool FindSlotCached(VariableSlotCache* cache, const unsigned char* name, VariableSlotRef* ref) {
    Variable* table = TheContext->locals;
    if (cache->table == table) {
        if (cache->stamp == table->stamp) {
            *ref = cache->ref;
            return true;
        }
        // Quick names are never the same twice in a table, so the one at
        // the position, when it is the name, is what FindSlot finds (a
        // longer name takes FindSlot's way, which cuts it).
        const int32_t at = cache->quickPosition;
        if (at >= 0 && at < table->quickCount && name != nullptr && name[0] != 0 && name[0] <= kMaxVariableName &&
            SameKey(table->quick[at].key, name)) {
            *ref = table->quick[at].ref;
            cache->stamp = table->stamp;
            cache->ref = *ref;
            return true;
        }
    }
    const int32_t position = FindSlot(table, name, ref);
    if (position < 0) return false;
    cache->table = table;
    cache->stamp = table->stamp;
    cache->ref = *ref;
    cache->quickPosition = table->quickCount >= 0 ? position : -1;
    return true;
}

intptr_t Context_InitClass(ClassRecord* classRecord) {
    (void)classRecord;
    SetVariableAccess(&kVariableAccess);
    return 0;
}

const MethodBinding kVariableNewOperations[] = {
    Bind<&Variable_DefineVar>(kSelDefineVar),   Bind<&Variable_DeclareVar>(kSelDeclareVar),
    Bind<&Variable_VarExist>(kSelVarExist),     Bind<&Variable_SetData>(kSelVarSetData),
    Bind<&Variable_GetData>(kSelVarGetData),       Bind<&Variable_DeleteData>(kSelVarDeleteData),
    Bind<&Variable_DeleteVar>(kSelDeleteVar),
};

const MethodBinding kVariableOverrides[] = {
    Bind<&Variable_Init>(kSelInit),
    Bind<&Variable_Free>(kSelFree),
    Bind<&Variable_InitClass>(kSelInitClass),
};

const MethodBinding kContextNewOperations[] = {
    Bind<&Context_PushLevel>(kSelPushLevel),
    Bind<&Context_PopLevel>(kSelPopLevel),
    Bind<&Context_DefineGlobalVar>(kSelDefineGlobalVar),
    Bind<&Context_SetData>(kSelVarSetData),
    Bind<&Context_GetData>(kSelVarGetData),
    Bind<&Context_DeleteData>(kSelVarDeleteData),
    Bind<&Context_SetGlobalData>(kSelSetGlobalData),
    Bind<&Context_GetGlobalData>(kSelGetGlobalData),
    Bind<&Context_DeleteGlobalData>(kSelDeleteGlobalData),
    Bind<&Context_DeleteGlobalVar>(kSelDeleteGlobalVar),
};

const MethodBinding kContextOverrides[] = {
    Bind<&Context_Init>(kSelInit),
    Bind<&Context_Free>(kSelFree),
    Bind<&Context_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kVariableRegistration = {
    &VariableClass, kSimpleObjectClassDataSize, sizeof(Variable), kVariableNewOperations, kVariableOverrides,
    &Variable_InitClass, nullptr,
};

const ClassRegistration kScriptContextRegistration = {
    &ScriptContextClass, kSimpleObjectClassDataSize, sizeof(ScriptContext), kContextNewOperations,
    kContextOverrides, &Context_InitClass, nullptr,
};

int16_t IntoPreposition() { return IntoPrepositionId(); }

bool CachedVariablesApply() {
    ScriptContext* context = GetVariablesContext();
    return context != nullptr && GetVariableAccess() == &kVariableAccess && ClassOf(context) == ScriptContextClass &&
           context->locals != nullptr && ClassOf(context->locals) == VariableClass;
}

namespace {

// The value slot of the name in the running handler's table, or null.
ScriptValue* CachedSlot(VariableSlotCache* cache, const unsigned char* name) {
    VariableSlotRef ref{};
    if (!FindSlotCached(cache, name, &ref)) return nullptr;
    return static_cast<ScriptValue*>(GetArrayElementPointer(ref.array, ref.index));
}

// CopyValue, with the kinds that own nothing copied in place.
inline void CopyValueInline(ScriptValue* destination, const ScriptValue* source, bool release) {
    const int16_t kind = source->kind;
    if ((kind == kValueInteger || kind == kValueReal || kind == kValueBoolean || kind == kValueNone) &&
        !(release && destination->kind == kValueText))
        *destination = *source;
    else
        CopyValue(destination, source, release);
}

}  // namespace

// Both do what the class methods do for a whole variable (Variable_GetData
// and Variable_SetData without chunks), on the slot where it lies; a name
// they do not find takes the methods' own path.
bool ReadVariableCached(VariableSlotCache* cache, const unsigned char* name, ScriptValue* out) {
    const ScriptValue* slot = CachedSlot(cache, name);
    if (slot == nullptr) return false;
    // GetValueChunk without chunks is the copy alone.
    CopyValueInline(out, slot, true);
    return true;
}

int32_t WriteVariableCached(VariableSlotCache* cache, const unsigned char* name, int16_t preposition,
                            const ScriptValue* value) {
    if (preposition == IntoPreposition()) {
        if (ScriptValue* slot = CachedSlot(cache, name); slot != nullptr) {
            CopyValueInline(slot, value, true);
            return 0;
        }
    }
    return ContextSetData(TheContext, false, name, nullptr, preposition, value);
}

void* VariableNames(Variable* table) {
    if (table == nullptr) return nullptr;
    SpillQuickNames(table);
    return table->names;
}

int32_t DeclareGlobalVariable(ScriptContext* context, const unsigned char* name) {
    // The context's method, its two calls made straight to the engine's own tables.
    if (context != TheContext || !CachedVariablesApply() || ClassOf(context->globals) != VariableClass)
        return ContextDefineGlobalVar(context, name);
    ArrayHandle array = nullptr;
    int16_t index = -1;
    Variable_DefineVar(context->globals, name, &array, &index);
    if (array == nullptr) return 0;
    return int32_t(Variable_DeclareVar(context->locals, name, array, index));
}

int32_t BindLocalVariable(ScriptContext* context, const unsigned char* name, ScriptValue* value) {
    const auto general = [&] {
        const int32_t error = ContextSetData(context, false, name, nullptr, IntoPreposition(), value);
        DiscardValue(value);
        return error;
    };
    // Borrowed text is copied into text of the variable's own there.
    if (context != TheContext || value->kind == kValueBorrowed || !CachedVariablesApply() || name == nullptr ||
        name[0] == 0)
        return general();
    // Variable_SetData of a whole value into the name, on the value itself.
    Variable* self = context->locals;
    VariableSlotRef ref{};
    if (FindSlot(self, name, &ref) >= 0) {
        auto* slot = static_cast<ScriptValue*>(GetArrayElementPointer(ref.array, ref.index));
        if (slot == nullptr) return general();
        MoveValue(slot, value, true);
        return 0;
    }
    if (AddVariable(self, name, *value) < 0) {
        DiscardValue(value);
        return kErrNotEnoughMemory;
    }
    value->kind = kValueNone;
    value->chunkClass = nullptr;
    return 0;
}

void PushVariablesLevel(ScriptContext* context) {
    if (context == TheContext && ClassOf(context) == ScriptContextClass)
        Context_PushLevel(context);
    else
        ContextPushLevel(context);
}

void PopVariablesLevel(ScriptContext* context) {
    if (context == TheContext && ClassOf(context) == ScriptContextClass)
        Context_PopLevel(context);
    else
        ContextPopLevel(context);
}

ScriptContext* GetVariablesContext() {
    if (TheContext == nullptr && ScriptContextClass != nullptr) {
        TheContext = NewObject<ScriptContext>(ScriptContextClass);
        if (TheContext != nullptr && (TheContext->globals == nullptr || TheContext->savedLevels == nullptr)) {
            Release(TheContext);
            TheContext = nullptr;
        }
    }
    return TheContext;
}

void ShutdownVariablesContext() {
    Release(TheContext);
    TheContext = nullptr;
    while (SpareCount > 0) Release(SpareLevels[--SpareCount]);
}

// The classes went with FreeAllClasses: the objects are forgotten, not freed.
void ForgetVariablesContext() {
    TheContext = nullptr;
    SpareCount = 0;
}

int32_t VariablesLevel(const ScriptContext* context) {
    return context != nullptr ? GetArrayCount(context->savedLevels) : 0;
}
