// Script variables: Variable (VAR_), a table of named value slots, and
// ScriptContext (CTXT), the globals, the running handler's locals and the
// stack of its callers' locals. Both descend from SimpleObject.
//
// Names are counted strings as the scanner folds them; a name keeps at most
// 31 characters, and longer names are cut to 31 before every lookup, so a
// long name still finds its variable. Operations answer script error ids
// (0 success) and never raise.
#pragma once
#include <cstdint>
#include "stackdb/contracts/class_ids.h"
#include "platform/util/lists.h"
#include "runtime/call.h"
#include "script/destinations.h"   // kMaxVariableName
#include "script/script_value.h"

struct ChunkList;
struct ClassRegistration;

// Where a name's value lives: a slot of this table's array, or of the
// global table's for a name declared global.
struct VariableSlotRef {
    ArrayHandle array;
    int16_t index;
};

// A handler's few names, searched where they lie: a handler's level gets
// and drops them at every call, which the dictionary makes costly.
inline constexpr int kQuickNames = 8;
struct QuickName {
    unsigned char key[kMaxVariableName + 1];   // as the dictionary keeps it
    VariableSlotRef ref;
};

struct Variable {
    SimpleObjectHeader header;
    void* names;          // SortedDictionary: name -> VariableSlotRef, read it through VariableNames
    ArrayHandle values;   // ScriptValue slots
    uint64_t stamp;       // new with every change of the names (unique across tables)
    // The names while there are at most kQuickNames, entered one after the
    // other (the dictionary empty); -1 while the dictionary holds them all,
    // from a name past them, any other change of the names or a reader of
    // the dictionary until the table is emptied.
    int32_t quickCount;
    QuickName quick[kQuickNames];
};

struct ScriptContext {
    SimpleObjectHeader header;
    Variable* globals;
    Variable* locals;          // the globals at level 0
    ArrayHandle savedLevels;   // Variable* of the callers, the last the innermost
};

extern ClassRecord* VariableClass;
extern ClassRecord* ScriptContextClass;
extern const ClassRegistration kVariableRegistration;
extern const ClassRegistration kScriptContextRegistration;

// GetData's answer for a missing name when the caller gave no not-found byte.
inline constexpr int32_t kVariableMissing = -1;

// Operations of Variable, in method-table order.
inline constexpr Selector kSelDefineVar = SelectorOf("DefineVar");
inline constexpr Selector kSelDeclareVar = SelectorOf("DeclareVar");
inline constexpr Selector kSelVarExist = SelectorOf("VarExist");
inline constexpr Selector kSelVarSetData = SelectorOf("SetData");
inline constexpr Selector kSelVarGetData = SelectorOf("GetData");
inline constexpr Selector kSelVarDeleteData = SelectorOf("DeleteData");
inline constexpr Selector kSelDeleteVar = SelectorOf("DeleteVar");
// Operations of ScriptContext, in method-table order (SetData, GetData and
// DeleteData as above).
inline constexpr Selector kSelPushLevel = SelectorOf("PushLevel");
inline constexpr Selector kSelPopLevel = SelectorOf("PopLevel");
inline constexpr Selector kSelDefineGlobalVar = SelectorOf("DefineGlobalVar");
inline constexpr Selector kSelSetGlobalData = SelectorOf("SetGlobalData");
inline constexpr Selector kSelGetGlobalData = SelectorOf("GetGlobalData");
inline constexpr Selector kSelDeleteGlobalData = SelectorOf("DeleteGlobalData");
inline constexpr Selector kSelDeleteGlobalVar = SelectorOf("DeleteGlobalVar");

// Signatures (after the receiver).
using VarDefineSignature = intptr_t(const unsigned char* name, ArrayHandle* arrayOut, int16_t* indexOut);
using VarDeclareSignature = intptr_t(const unsigned char* name, ArrayHandle array, int16_t index);
using VarNameSignature = intptr_t(const unsigned char* name);   // VarExist, DeleteVar, DefineGlobalVar, DeleteGlobalVar
// SetData (name, chunk list or null, preposition id, value).
using VarSetDataSignature = intptr_t(const unsigned char* name, ChunkList* chunks, int16_t preposition,
                                     const ScriptValue* value);
// GetData (name, the name's characters as written, chunk list or null,
// output, release flag, not-found byte or null).
using VarGetDataSignature = intptr_t(const unsigned char* name, const unsigned char* nameText, ChunkList* chunks,
                                     ScriptValue* output, bool release, uint8_t* notFound);
// DeleteData (name, chunk list, delete-adjust flag).
using VarDeleteDataSignature = intptr_t(const unsigned char* name, ChunkList* chunks, bool deleteAdjust);
using ContextLevelSignature = intptr_t();   // PushLevel, PopLevel

// The one variables context of the run, created on first use (null while
// the class is not registered); released by ShutdownVariablesContext.
ScriptContext* GetVariablesContext();
void ShutdownVariablesContext();
// Drops the context without releasing it: its classes are already gone.
void ForgetVariablesContext();
// Levels saved below the current one.
int32_t VariablesLevel(const ScriptContext* context);

// Typed calls.
inline int32_t ContextPushLevel(ScriptContext* c) { return int32_t(Send<ContextLevelSignature>(c, kSelPushLevel)); }
inline int32_t ContextPopLevel(ScriptContext* c) { return int32_t(Send<ContextLevelSignature>(c, kSelPopLevel)); }
inline int32_t ContextDefineGlobalVar(ScriptContext* c, const unsigned char* name) {
    return int32_t(Send<VarNameSignature>(c, kSelDefineGlobalVar, name));
}
inline int32_t ContextDeleteGlobalVar(ScriptContext* c, const unsigned char* name) {
    return int32_t(Send<VarNameSignature>(c, kSelDeleteGlobalVar, name));
}
// global false: the running handler's locals; true: the globals.
inline int32_t ContextSetData(ScriptContext* c, bool global, const unsigned char* name, ChunkList* chunks,
                              int16_t preposition, const ScriptValue* value) {
    return int32_t(Send<VarSetDataSignature>(c, global ? kSelSetGlobalData : kSelVarSetData, name, chunks,
                                             preposition, value));
}
inline int32_t ContextGetData(ScriptContext* c, bool global, const unsigned char* name,
                              const unsigned char* nameText, ChunkList* chunks, ScriptValue* output, bool release,
                              uint8_t* notFound) {
    return int32_t(Send<VarGetDataSignature>(c, global ? kSelGetGlobalData : kSelVarGetData, name, nameText, chunks,
                                             output, release, notFound));
}
inline int32_t ContextDeleteData(ScriptContext* c, bool global, const unsigned char* name, ChunkList* chunks,
                                 bool deleteAdjust) {
    return int32_t(Send<VarDeleteDataSignature>(c, global ? kSelDeleteGlobalData : kSelVarDeleteData, name, chunks,
                                                deleteAdjust));
}

// ContextPushLevel and ContextPopLevel, made straight on the engine's own
// context (a handler's call and end).
void PushVariablesLevel(ScriptContext* context);
void PopVariablesLevel(ScriptContext* context);

// The preposition id of into.
int16_t IntoPreposition();

// A name's slot in the running handler's table, remembered by the table and
// its stamp: the statement plans and the repeat counter find their variables
// once per handler level instead of at every access.
// A table emptied and filled again the same way (a handler's level at its
// next call) is checked at the quick name's remembered position instead.
struct VariableSlotCache {
    const Variable* table = nullptr;
    uint64_t stamp = 0;
    VariableSlotRef ref{};
    int32_t quickPosition = -1;
};
// Whether the variable access the evaluator uses is the engine's own and
// the context and tables are of the engine's own classes, so that the
// cached calls below do what the class methods do.
bool CachedVariablesApply();
// As the evaluator's read of a whole variable (release set): false, `out`
// untouched, when the running handler has no variable of the name.
bool ReadVariableCached(VariableSlotCache* cache, const unsigned char* name, ScriptValue* out);
// As the put of a whole value into a variable (no chunks); answers the
// error id.
int32_t WriteVariableCached(VariableSlotCache* cache, const unsigned char* name, int16_t preposition,
                            const ScriptValue* value);
// A handler's parameter bound as its local: what ContextSetData of the whole
// value into the name does, the value taken (left none) instead of copied.
int32_t BindLocalVariable(ScriptContext* context, const unsigned char* name, ScriptValue* value);
// The table's names as a dictionary (name -> VariableSlotRef), in the order
// they were entered: what a reader of its names reads.
void* VariableNames(Variable* table);
// ContextDefineGlobalVar, for the global command.
int32_t DeclareGlobalVariable(ScriptContext* context, const unsigned char* name);
