// Script records as classes of the runtime: the stored script part of an
// object, sized, written and read through the record protocol, around the
// script engine's ScriptRecord (text, handler index, block table).
//
//   ScriptObject  SCRP  superclass OVAR: an object's script
//   ClassScript   CCSC  superclass SCRP: a class's own script, linked to an
//                       entry of the stack database
#pragma once
#include <cstdint>

#include "stackdb/contracts/record_object.h"
#include "script/message_path.h"
#include "script/script_record.h"

struct ClassRegistration;

extern ClassRecord* ScriptObjectClass;
extern ClassRecord* ClassScriptClass;
extern const ClassRegistration kScriptObjectRegistration;
extern const ClassRegistration kClassScriptRegistration;

struct ScriptObject {
    RecordObject record;
    ScriptRecord* script;   // text, indexes and running state; never null once made whole
    Handle textHandle;      // what GetScript hands out uncopied; owned here, null when empty
};

struct ClassScript {
    ScriptObject base;
    uint32_t link;          // set by the stack database when bound to a script entry
};

// New operations of ScriptObject, in method-table order.
inline constexpr Selector kSelScriptSetScript = SelectorOf("SetScript");
inline constexpr Selector kSelScriptGetScript = SelectorOf("GetScript");
inline constexpr Selector kSelScriptFindHandler = SelectorOf("FindHandler");
inline constexpr Selector kSelScriptExecHandler = SelectorOf("ExecHandler");

// Signatures, after the receiver. A text handle holds the characters only.
using ScriptSetScriptMethod = intptr_t(Handle text);
using ScriptGetScriptMethod = intptr_t(uint8_t copy);
using ScriptFindHandlerMethod = intptr_t(const unsigned char* name, uint8_t function, HandlerEntry* entry);
using ScriptExecHandlerMethod = intptr_t(const HandlerEntry* entry, uint8_t function, ParameterList* parameters,
                                         int32_t offset);

// The list delimiter that ends the entry of a script comparison.
inline constexpr char kScriptCompareDelimiter = '\r';

// ---- Typed calls through the runtime
inline void ScriptSetScript(void* script, Handle text) { Send<ScriptSetScriptMethod>(script, kSelScriptSetScript, text); }
// copy false: the object's own handle (do not free); true: a new handle the caller frees.
inline Handle ScriptGetScript(void* script, bool copy) {
    return reinterpret_cast<Handle>(Send<ScriptGetScriptMethod>(script, kSelScriptGetScript, uint8_t(copy)));
}
inline int32_t ScriptFindHandler(void* script, const unsigned char* name, bool function, HandlerEntry* entry) {
    return int32_t(Send<ScriptFindHandlerMethod>(script, kSelScriptFindHandler, name, uint8_t(function), entry));
}
inline bool ScriptExecHandler(void* script, const HandlerEntry* entry, bool function, ParameterList* parameters,
                              int32_t offset) {
    return Send<ScriptExecHandlerMethod>(script, kSelScriptExecHandler, entry, uint8_t(function), parameters,
                                         offset) != 0;
}

// A new script object of the class (ScriptObjectClass or ClassScriptClass);
// null when it could not be made whole.
ScriptObject* NewScriptObject(ClassRecord* cls);
