// What the evaluator and the container commands reach through other parts
// of the engine and the object model: variables of the running handler, card
// parts and other objects as containers, object references, properties,
// function messages and the running handler's parameters. Each part installs
// its procedures at start-up; a missing one answers as "nothing there".
#pragma once
#include <cstdint>
#include "runtime/korvin.h"
#include "script/script_value.h"

struct ChunkList;

// Variables by their folded name (counted). `get` fills *out (released
// first) with the content cut by the chunks and sets *found; a missing
// variable leaves *out alone. `set` creates a missing variable. Each answers
// a script error id or 0.
struct VariableAccess {
    int32_t (*get)(const unsigned char* name, ChunkList* chunks, ScriptValue* out, bool* found);
    int32_t (*set)(const unsigned char* name, ChunkList* chunks, int16_t preposition, const ScriptValue* value);
    int32_t (*remove)(const unsigned char* name, ChunkList* chunks, bool deleteAdjust);
};
void SetVariableAccess(const VariableAccess* access);
const VariableAccess* GetVariableAccess();

// The container kinds of a resolved container.
enum ContainerKind : int16_t {
    kContainerPart = 0,          // a card part or me
    kContainerTarget = 1,        // the target, a card part
    kContainerTargetName = 2,    // the target, another object: its long name
    kContainerSelection = 3,
    kContainerMessageBox = 4,
    kContainerMenuItem = 5,
    kContainerMenu = 6,
};

// Objects as the reference parser and the object model see them.
struct ObjectServices {
    // Reads a container reference at the scanner (a card part, me, the
    // target, the selection; menus and menu items when allowMenu). Answers
    // the object, retained, and its kind; null with the scanner unmoved when
    // none is written there. Raises the reference errors.
    ObjectHandle (*resolveContainer)(bool allowMenu, int16_t* containerKind);
    // Content of a resolved container into *out (released first).
    int32_t (*getContents)(ObjectHandle object, int16_t containerKind, ChunkList* chunks, ScriptValue* out);
    int32_t (*putContents)(ObjectHandle object, int16_t containerKind, ChunkList* chunks, int16_t preposition,
                           ScriptValue* value);
    int32_t (*deleteContents)(ObjectHandle object, int16_t containerKind, ChunkList* chunks);
    void (*release)(ObjectHandle object);
    // there is a: reads an object reference at the scanner without raising;
    // true when it names an existing object.
    bool (*objectExists)();
    // is a <class>: whether the text, read as an object reference, names an
    // object of the class.
    bool (*textNamesObjectOfClass)(const unsigned char* text, uint32_t length, ClassRecord* classRecord);
    // A property operand at the scanner: leaves the value in ResultRegister
    // and answers true, or false with the scanner unmoved. Raises the
    // not-found errors of the reference parser.
    bool (*readProperty)();
    // A function message for name(...), the scanner just inside the
    // parenthesis: true when a handler took it (result in ResultRegister).
    bool (*sendFunctionMessage)(const unsigned char* name);
    // The number function's object forms at the scanner (cards, marked
    // cards, backgrounds, parts, menus, menu items, icons, windows, or with
    // the relative modifier the number of one object): true and the count,
    // or false with the scanner unmoved. Raises the reference errors.
    bool (*countObjects)(int16_t modifier, int32_t* count);
};
// The engine fills its one table of these as it starts (InitScriptRuntime);
// tests install their own.
void SetObjectServices(const ObjectServices* services);
const ObjectServices* GetObjectServices();

// "the name of factor" for a function handler: `exists` answers whether a
// function handler of the name is on the message path now; `send` runs it
// with the one parameter and leaves its value in ResultRegister (true when
// a handler took it).
struct OfFunctionMessages {
    bool (*exists)(const unsigned char* name);
    bool (*send)(const unsigned char* name, const ScriptValue* parameter);
};
void SetOfFunctionMessages(const OfFunctionMessages* messages);
const OfFunctionMessages* GetOfFunctionMessages();

// The parameter list of the running handler: entry 0 the message name.
// False when no handler runs. A test may put its own source in place of the
// message path's lists (null gives them back).
using ParameterListProc = bool (*)(const ScriptValue** entries, int32_t* count);
void SetParameterListSource(ParameterListProc proc);
bool GetCurrentParameterList(const ScriptValue** entries, int32_t* count);

// Whether a text reads as a date and/or time (the date formats' parser).
using DateTextProc = bool (*)(const unsigned char* text, uint32_t length);
void SetDateTextParser(DateTextProc proc);
DateTextProc GetDateTextParser();

// Settings of the application that change how scripts evaluate.
void SetExactComparison(bool exact);       // < and > on texts byte by byte
bool GetExactComparison();
void SetOffsetIgnoresCase(bool ignore);    // the compatibility bit for offset
bool GetOffsetIgnoresCase();
void SetFormatVariables(bool format);      // put formats numbers into variables
bool GetFormatVariables();
