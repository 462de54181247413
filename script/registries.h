// The engine's registries: the name dictionaries of its vocabulary (classes,
// object types, properties, modifiers, chunk types, prepositions, functions,
// commands, synonyms), the property-handler registrations, the
// reference-counted name table and the system message names.
//
// Every name is a counted string; names longer than 31 characters are cut
// to 31 before they are entered or looked up, so a long name finds itself.
// Ids are the dictionaries' running 16-bit ids, -1 when absent.
#pragma once
#include <cstdint>
#include "platform/util/handles.h"
#include "runtime/korvin.h"
#include "script/property_values.h"

struct ChunkList;

inline constexpr int16_t kRegistryKeySize = 32;
inline constexpr uint32_t kMaxRegistryName = kRegistryKeySize - 1;
inline constexpr int16_t kNoNameId = -1;

// The dictionaries, null before InitScriptEngine. All are NameDictionary
// objects except FunctionDictionary and CommandDictionary (SortedDictionary)
// and SynonymDictionary (SortedNameDictionary).
extern void* ClassTable;
extern void* ClassNameTable;
extern void* ObjectTypeNames;
extern void* ApplicationPropertyNames;
extern void* ObjectPropertyNames;
extern void* CountedNameTable;
extern void* ClassPropertyWords;
extern void* ModifierWords;
extern void* ChunkTypeWords;
extern void* ChunkCounterWords;
extern void* PrepositionWords;
extern void* FunctionDictionary;
extern void* CommandDictionary;
extern void* SynonymDictionary;

// A property handler: (object, property id with modifier, chunk) -> 0 or a
// script error id.
using PropertyHandler = int32_t (*)(ObjectHandle object, int32_t propertyId, ChunkList* chunk);

struct PropertyRegistration {
    uint32_t owner;          // class id; 0 = every owner
    int16_t propertyId;
    uint8_t flag;            // user property flag
    uint8_t reserved;
    PropertyHandler setHandler;
    PropertyHandler getHandler;
};

// A built-in function: (modifier id or -1, 0); leaves its result in ResultRegister.
using BuiltinFunction = void (*)(int16_t modifier, int16_t reserved);
// A command body: called with the command word consumed.
using CommandBody = void (*)();

// One row of a bulk registration: the name is cleared when the row has been
// entered; a replaced function comes back in `function`.
struct NameTableRow {
    const unsigned char* name;
    void* function;
};

// Generic: finds the name; absent -> added with the value; present and a
// value given -> the value replaced. Answers the id (-1 when refused).
int16_t InternName(void* dictionary, const unsigned char* name, const void* value);
// The id of a name in a NameDictionary, -1 when absent; the value through valueOut.
int16_t FindNameId(void* dictionary, const unsigned char* name, void* valueOut = nullptr);

// Classes.
int16_t RegisterClassName(const unsigned char* name, ClassRecord* classRecord);
int16_t FindClassIdByName(const unsigned char* name, ClassRecord** classOut);
ClassRecord* FindClassByName(const unsigned char* name);
void* GetClassTable();
int32_t CountClasses();
ClassRecord* GetClassById(int16_t id);
int16_t GetClassId(ClassRecord* classRecord);

// Object types.
int16_t RegisterObjectTypeName(const unsigned char* word, int32_t value);
bool LookupObjectTypeName(const unsigned char* word, int32_t* valueOut);

// Properties.
int16_t RegisterApplicationProperty(const unsigned char* name, PropertyHandler set, PropertyHandler get);
int16_t LookupApplicationProperty(const unsigned char* name);
bool GetGlobalPropertyHandlers(int16_t id, PropertyHandler* set, PropertyHandler* get);
int16_t RegisterObjectProperty(const unsigned char* name, PropertyHandler set, PropertyHandler get);
int16_t LookupObjectProperty(const unsigned char* name);
bool GetObjectPropertyHandlers(int16_t id, PropertyHandler* set, PropertyHandler* get);
bool GetPropertyNameById(int16_t id, unsigned char* counted);
// InternPropertyNames and the name kinds: script/property_values.h.

// User properties.
// Fits the stack database's import 1961 as it is.
int16_t RegisterUserProperty(const unsigned char* name, ClassId owner, uint16_t flag);
// Whether some open stack still names the property id; the stack database
// answers it (its name tables). Unset: no stack names any.
using PropertyStillNamedProc = bool (*)(int16_t propertyId);
void SetPropertyStillNamedProc(PropertyStillNamedProc proc);
bool UnregisterUserProperty(const unsigned char* name, int16_t id, uint32_t owner);
uint8_t GetUserPropertyFlag(int16_t id);
int32_t CountUserProperties(uint32_t owner);
Handle ListUserProperties(uint32_t owner);

// Class property words, modifiers, chunk types and counters, prepositions.
int16_t InternClassPropertyName(const unsigned char* name);
int16_t FindClassPropertyWord(const unsigned char* name);
bool GetClassPropertyName(int16_t id, unsigned char* counted);
int16_t InternModifierWord(const unsigned char* name);
int16_t LookupModifierWord(const unsigned char* name);
int16_t RegisterChunkType(const unsigned char* word, int16_t dimension);
int16_t LookupChunkType(const unsigned char* word, int16_t* dimensionOut);
int16_t RegisterChunkCounter(const unsigned char* word, Selector selector);
int16_t LookupChunkCounter(const unsigned char* word, Selector* selectorOut);
int16_t InternPreposition(const unsigned char* word);
int16_t LookupPreposition(const unsigned char* word);
// Counts every change of the name tables above (what a word means may change).
uint64_t VocabularyChangeCount();
// Tells of a change of what words mean that is kept elsewhere (synonyms).
void NoteVocabularyChange();

// Functions and commands: registering an existing name replaces its entry
// and answers the replaced function (else null).
BuiltinFunction RegisterFunction(const unsigned char* name, BuiltinFunction function);
CommandBody RegisterCommand(const unsigned char* word, CommandBody body);
BuiltinFunction LookupFunction(const unsigned char* name);
CommandBody LookupCommand(const unsigned char* word);
// Whether the word is in CommandDictionary (its body may not be installed yet).
bool IsCommandWord(const unsigned char* word);
bool RegisterNameTable(NameTableRow* rows, int32_t count, bool commands);

// Reference-counted names.
int16_t AddNameReference(const unsigned char* name);
void ReleaseNameReference(int16_t id);
int16_t LookupCountedName(const unsigned char* name);
bool GetCountedName(int16_t id, unsigned char* counted);
int16_t CountedNameToPropertyId(int16_t id);

// The first line of the text is a system message name (case ignored).
bool IsSystemMessage(const void* text, uint32_t length);
uint32_t CountSystemMessageNames();

// Start-up (called by the built-in class registration, after the dictionary
// classes) and shutdown. InitScriptEngine answers 0, or -1 when a dictionary
// could not be created.
int32_t InitScriptEngine();
void ShutdownScriptEngine();
// Once the classes and the application exist: the scanner cleared and the
// script editor's global variables declared with their defaults
// (scriptfindstring, scriptreplacestring, scriptcasesens, scriptwholeword,
// scriptfindbackward, scriptwraparound, scriptwindowrects); marks the
// engine started.
void RegisterEditorSettings();
bool IsScriptEngineStarted();
bool IsScriptEngineInitialised();
