/*
 * Keeps the script engine's vocabulary: dictionaries that turn words into ids and into values such
 * as classes, chunk dimensions and function pointers, with two lists beside them that tie property
 * ids to handlers and owners. InitScriptEngine must run first, since the registering calls need
 * dictionaries to write to; it creates them and then has the built-in commands and functions
 * registered. Names enter mostly through InternName or RegisterPointer and are read back through
 * FindNameId or LookupPointer. A read of the busiest tables may be settled by a filter or by the
 * shared memo before the dictionary is searched, so additions to those tables must set the filter
 * and drop the memo. ShutdownScriptEngine clears both before it releases the dictionaries.
 */
#include "script/registries.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "objects/dictionary.h"
#include "objects/record_services.h"
#include "platform/util/pstring.h"
#include "script/builtin_functions.h"
#include "script/command_table.h"
#include "script/destinations.h"
#include "script/message_box.h"
#include "script/modification_checks.h"
#include "script/script_value.h"
#include "script/native_variables.h"
#include "script/scanner.h"
#include "script/set_delete_commands.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "script/synonyms.h"
#include "script/variables.h"

// Null until InitScriptEngine fills them and again after shutdown. The look-ups test for null and
// answer as if the word were unknown.
void* ClassTable = nullptr;
void* ClassNameTable = nullptr;
void* ObjectTypeNames = nullptr;
void* ApplicationPropertyNames = nullptr;
void* ObjectPropertyNames = nullptr;
void* CountedNameTable = nullptr;
void* ClassPropertyWords = nullptr;
void* ModifierWords = nullptr;
void* ChunkTypeWords = nullptr;
void* ChunkCounterWords = nullptr;
void* PrepositionWords = nullptr;
void* FunctionDictionary = nullptr;
void* CommandDictionary = nullptr;
void* SynonymDictionary = nullptr;

namespace {

// One dictionary the engine creates at start-up.
struct DictionarySpec {
    // The address of the global above, so that one loop can create, clear and release all the
    // tables.
    void** slot;
    // The address of the class variable rather than its value, so that the class is read when the
    // engine starts. A null class at that moment makes the start fail with -1.
    ClassRecord** dictionaryClass;
    // Bytes stored beside each key; 0 for a table whose words need nothing but an id.
    int16_t valueSize;
    int16_t growth;
};

// InternName takes its value as an untyped pointer, so each size must match the type that the
// table's registering call passes: int16_t for RegisterChunkType, int32_t for
// RegisterObjectTypeName, a pointer for classes, functions and commands. The compiler can't notice
// a mismatch.
const DictionarySpec kDictionaries[] = {
    {&ClassTable, &NameDictionaryClass, sizeof(ClassRecord*), 10},
    {&ClassNameTable, &NameDictionaryClass, sizeof(ClassRecord*), 10},
    {&ObjectTypeNames, &NameDictionaryClass, sizeof(int32_t), 4},
    {&ApplicationPropertyNames, &NameDictionaryClass, 0, 128},
    {&ObjectPropertyNames, &NameDictionaryClass, 0, 128},
    {&CountedNameTable, &NameDictionaryClass, sizeof(int16_t), 32},
    {&ClassPropertyWords, &NameDictionaryClass, 0, 32},
    {&ModifierWords, &NameDictionaryClass, 0, 10},
    {&ChunkTypeWords, &NameDictionaryClass, sizeof(int16_t), 10},
    {&ChunkCounterWords, &NameDictionaryClass, sizeof(Selector), 10},
    {&PrepositionWords, &NameDictionaryClass, 0, 4},
    {&FunctionDictionary, &SortedDictionaryClass, sizeof(BuiltinFunction), 80},
    {&CommandDictionary, &SortedDictionaryClass, sizeof(CommandBody), 80},
    {&SynonymDictionary, &SortedNameDictionaryClass, kRegistryKeySize, 4},
};

// The system messages: they never reach the built-in commands, and are
// dropped silently when nothing handles them.
const char* const kSystemMessageNames[] = {
    "activatewindow", "adjustmenu", "arrowkey", "beforedisplay", "changemode", "choosetool",
    "closecard", "closebackground", "closestack", "closefield", "closewindow",
    "deactivatewindow", "deleteobject", "domenu", "enterinfield", "enterkey", "functionkey",
    "hypertext", "idle", "keydown", "keypressed", "lock messages", "lock recent", "lock screen",
    "maximizewindow", "minimizewindow", "mousedoubleclick", "mousedown", "mouseenter",
    "mouseleave", "mousestilldown", "mouseup", "mousewithin", "movewindow", "newobject",
    "opencard", "openbackground", "openstack", "openfield", "openwindow", "quit",
    "restorewindow", "returninfield", "returnkey", "scrollchanged", "sizewindow", "specialkey",
    "startup", "tabkey", "unlock messages", "unlock recent", "unlock screen",
};
// Ties the list to its expected length, so a name lost or added by accident stops the build.
// CountSystemMessageNames reports the same number.
static_assert(std::size(kSystemMessageNames) == 52);

// Handlers and owners live outside the dictionaries, which for properties hold only names and ids.
// One id may have several entries, one per owner; owner 0 is used for properties registered with
// handlers.
std::vector<PropertyRegistration> ApplicationPropertyRegistrations;
std::vector<PropertyRegistration> ObjectPropertyRegistrations;
// Optional veto: while it answers true for an id, UnregisterUserProperty leaves that property
// alone.
PropertyStillNamedProc StillNamed = nullptr;
// True only after InitScriptEngine has run to its end. EngineStarted follows later, once
// RegisterEditorSettings has run.
bool EngineInitialised = false;
bool EngineStarted = false;

// The script editor's settings, kept as global variables so that scripts
// can read and change them; declared in this order.
constexpr CountedWord kEditorFindString("scriptfindstring");
constexpr CountedWord kEditorReplaceString("scriptreplacestring");
constexpr CountedWord kEditorCaseSensitive("scriptcasesens");
constexpr CountedWord kEditorWholeWord("scriptwholeword");
constexpr CountedWord kEditorFindBackward("scriptfindbackward");
constexpr CountedWord kEditorWrapAround("scriptwraparound");
constexpr CountedWord kEditorWindowRects("scriptwindowrects");

// The name cut to what a key holds.
struct Key {
    // Registering and looking up both cut names this way, so an overlong name still finds its
    // entry. Two names that differ only beyond kMaxRegistryName characters are therefore the same
    // key.
    unsigned char bytes[256];
    explicit Key(const unsigned char* name) {
        CopyPStringMax(name, bytes, kMaxRegistryName);
    }
    operator const unsigned char*() const { return bytes; }
};

// An unknown kind gives null, which FindNameId and InternName answer with kNoNameId, so
// InternPropertyNames then yields no ids at all.
void* PropertyDictionary(int16_t kind) {
    switch (kind) {
    case kObjectPropertyKind: return ObjectPropertyNames;
    case kApplicationPropertyKind: return ApplicationPropertyNames;
    case kModifierKind: return ModifierWords;
    default: return nullptr;
    }
}

// Matches id and owner together, newest first. The pointer leads into the vector, so it must not
// be kept across a push_back or an erase.
PropertyRegistration* FindRegistration(std::vector<PropertyRegistration>& list, int16_t id,
                                       uint32_t owner) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->propertyId == id && it->owner == owner) return &*it;
    return nullptr;
}

// The last registration of the id, whatever its owner.
const PropertyRegistration* LastRegistration(const std::vector<PropertyRegistration>& list, int16_t id) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->propertyId == id) return &*it;
    return nullptr;
}

int16_t RegisterProperty(void* dictionary, std::vector<PropertyRegistration>& list,
                         const unsigned char* name, PropertyHandler set, PropertyHandler get) {
    // A name given without handlers is only interned: it gets an id but no registration, and
    // PropertyHandlers answers false for it.
    int16_t id = InternName(dictionary, name, nullptr);
    if (id < 0 || (set == nullptr && get == nullptr)) return id;
    // A second registration with handlers takes the place of the first.
    if (PropertyRegistration* r = FindRegistration(list, id, 0)) {
        r->setHandler = set;
        r->getHandler = get;
    } else {
        list.push_back(PropertyRegistration{0, id, 0, 0, set, get});
    }
    return id;
}

// True means that the id has a registration, not that a handler exists. The newest registration
// decides, and for a user property both handlers come out null. Either out pointer may be null.
bool PropertyHandlers(const std::vector<PropertyRegistration>& list, int16_t id, PropertyHandler* set,
                      PropertyHandler* get) {
    const PropertyRegistration* r = LastRegistration(list, id);
    if (r == nullptr) return false;
    if (set != nullptr) *set = r->setHandler;
    if (get != nullptr) *get = r->getHandler;
    return true;
}

// Every statement looks its words up in the same few tables (is the word a
// chunk type, a preposition, a class, a command?): the answers, found or not,
// are remembered by the exact name until any table changes. The tables change
// only through the registering calls below, which all start a new era.
uint64_t VocabularyChanges = 0;

// A direct-mapped cache: each dictionary and name pair has one possible slot, and a newer answer
// simply overwrites the one there. Misses are remembered too, as entries with the id kNoNameId.
struct LookupMemo {
    struct Entry {
        // The memo itself starts at era 1, so an untouched entry with era 0 never counts as
        // filled.
        uint32_t era = 0;
        const void* dictionary = nullptr;
        int16_t id = kNoNameId;
        unsigned char value[sizeof(void*)] = {};
        unsigned char name[kRegistryKeySize] = {};
    };
    static constexpr size_t kEntries = 256;
    uint32_t era = 1;
    Entry entries[kEntries];

    // Mixes the dictionary's address with the length byte and the characters; a four-letter word
    // feeds five bytes. Letter case counts, so "Card" and "card" are remembered separately even
    // where the dictionary treats them as one. The final mask works only while kEntries is a power
    // of two.
    static size_t SlotOf(const void* dictionary, const unsigned char* name) {
        uint32_t h = uint32_t(reinterpret_cast<uintptr_t>(dictionary) >> 4) * 0x9E3779B1u;
        for (uint32_t i = 0; i <= name[0]; ++i) h = (h ^ name[i]) * 0x01000193u;
        return (h ^ (h >> 15)) & (kEntries - 1);
    }
    // A non-null answer may be a remembered miss, so callers must look at the id or at the zeroed
    // value. Names longer than kMaxRegistryName are refused, because the entry has no room for
    // them and the dictionary would see them cut.
    Entry* Find(const void* dictionary, const unsigned char* name) {
        if (name[0] > kMaxRegistryName) return nullptr;
        Entry& e = entries[SlotOf(dictionary, name)];
        if (e.era != era || e.dictionary != dictionary || e.name[0] != name[0]) return nullptr;
        // Names are short: compared in place.
        for (int i = name[0]; i > 0; --i)
            if (e.name[i] != name[i]) return nullptr;
        return &e;
    }
    void Keep(const void* dictionary, const unsigned char* name, int16_t id, const void* value, size_t size) {
        if (name[0] > kMaxRegistryName || size > sizeof(Entry::value)) return;
        Entry& e = entries[SlotOf(dictionary, name)];
        e.era = era;
        e.dictionary = dictionary;
        e.id = id;
        // Clearing first matters for misses: LookupPointer reads the value without testing the id,
        // and the zero bytes give it its null.
        std::memset(e.value, 0, sizeof e.value);
        if (value != nullptr && size > 0) std::memcpy(e.value, value, size);
        std::memcpy(e.name, name, size_t(name[0]) + 1);
    }
    // Raising the era makes all entries stale at once without touching them. When the 32-bit era
    // wraps to 0, entries from long ago could match again, so they are wiped and counting restarts
    // at 1.
    void Forget() {
        ++VocabularyChanges;
        if (++era == 0) {
            for (Entry& e : entries) e.era = 0;
            era = 1;
        }
    }
};
LookupMemo Memo;

// The size of a value the memo may keep for a dictionary, -1 for tables it
// does not remember.
int32_t MemoValueSize(const void* dictionary) {
    // Must come first: before start-up the table globals are null too, and a null dictionary would
    // compare equal to ClassNameTable. Note that 0 and -1 differ: prepositions are remembered by
    // id alone, while -1 means not remembered. A size above that of a pointer would be refused by
    // Keep.
    if (dictionary == nullptr) return -1;
    if (dictionary == ClassNameTable) return int32_t(sizeof(ClassRecord*));
    if (dictionary == ChunkTypeWords) return int32_t(sizeof(int16_t));
    if (dictionary == PrepositionWords) return 0;
    if (dictionary == CommandDictionary) return int32_t(sizeof(CommandBody));
    if (dictionary == FunctionDictionary) return int32_t(sizeof(BuiltinFunction));
    return -1;
}

// Function and command entries hold a pointer; replacing answers the old one.
void* RegisterPointer(void* dictionary, const unsigned char* name, void* function) {
    if (dictionary == nullptr) return nullptr;
    Memo.Forget();
    Key key(name);
    void* old = nullptr;
    int32_t position = DictFind(dictionary, key, &old);
    if (position >= 0) {
        // The null key leaves the stored name as it is and replaces only the pointer. The address
        // of `function` is passed because the dictionary copies the value's bytes from there.
        DictSetNthItem(dictionary, int16_t(position), nullptr, &function);
        return old;
    }
    DictAdd(dictionary, key, &function);
    return nullptr;
}

void* LookupPointer(void* dictionary, const unsigned char* name) {
    if (dictionary == nullptr) return nullptr;
    if (const LookupMemo::Entry* e = Memo.Find(dictionary, name)) {
        void* function = nullptr;
        std::memcpy(&function, e->value, sizeof function);
        return function;
    }
    void* function = nullptr;
    const int32_t size = MemoValueSize(dictionary);
    if (DictFind(dictionary, Key(name), &function) < 0) {
        if (size >= 0) Memo.Keep(dictionary, name, kNoNameId, nullptr, 0);
        return nullptr;
    }
    // The id is kept as 0, not the entry's real one, since only the pointer is read back. Memo
    // entries for functions and commands therefore can't serve a look-up that wants ids.
    if (size >= 0) Memo.Keep(dictionary, name, 0, &function, sizeof function);
    return function;
}

}  // namespace

// ---- Generic ----------------------------------------------------------------

namespace {

// The tables every word of a statement is looked up in (is it a chunk, a
// preposition, a part's class?) keep a filter of the keys that entered them
// through InternName: most words are in none, and the filter answers that
// without a look-up. A filter only says "maybe" for keys that left.
struct NameFilter {
    // The table this filter stands for; null while the engine is down.
    void* dictionary = nullptr;
    std::bitset<2048> keys;

    // Of the key as Key cuts it: its length and last character (the first
    // one only chooses the look-up's bucket), with the case and the upper
    // half folded so that a look-up ignoring case still passes.
    static size_t Slot(const unsigned char* name) {
        // "card" gives 4 * 131 + 100 = 624, and "CARD" the same, as 'D' is folded to 'd'. A single
        // letter counts as last character 0, so all one-letter names share slot 131. The factor
        // 131 exceeds the largest folded character, 128, which keeps different lengths apart until
        // the mask wraps.
        const uint32_t length = std::min<uint32_t>(name[0], kMaxRegistryName);
        uint32_t last = length > 1 ? name[length] : 0;
        if (last >= 'A' && last <= 'Z') last |= 0x20;
        if (last >= 0x80) last = 0x80;
        return (length * 131 + last) & 2047;
    }
};
NameFilter NameFilters[3];

// Must run after the dictionaries are created and before the first word is registered. A key that
// entered earlier would have no bit set, and FindNameId would then deny a word that is in the
// table.
void ResetNameFilters(bool started) {
    Memo.Forget();
    void* const tables[] = {ClassNameTable, ChunkTypeWords, PrepositionWords};
    for (size_t i = 0; i < std::size(NameFilters); ++i) {
        NameFilters[i].dictionary = started ? tables[i] : nullptr;
        NameFilters[i].keys.reset();
    }
}

// Callers must turn away a null dictionary first, because while the engine is down the filters
// hold null and would match it. A null answer means that the table has no filter and has to be
// searched.
NameFilter* FilterOf(void* dictionary) {
    for (NameFilter& filter : NameFilters)
        if (filter.dictionary == dictionary) return &filter;
    return nullptr;
}

}  // namespace

// Answers the id of the name, adding it when new. A known name keeps its id; its value is replaced
// only when one is given, so interning with null never disturbs what is stored. An empty name
// gives kNoNameId.
int16_t InternName(void* dictionary, const unsigned char* name, const void* value) {
    if (dictionary == nullptr || name == nullptr || name[0] == 0) return kNoNameId;
    Memo.Forget();
    Key key(name);
    if (NameFilter* filter = FilterOf(dictionary)) filter->keys.set(NameFilter::Slot(name));
    int16_t id = kNoNameId;
    int32_t position = DictFind(dictionary, key, nullptr, &id);
    if (position < 0) return int16_t(DictAdd(dictionary, key, value));
    if (value != nullptr) DictSetNthItem(dictionary, int16_t(position), nullptr, value);
    return id;
}

// Tries the filter, then the memo, then the dictionary, and stores the dictionary's answer in the
// memo for the tables it covers. The caller must know the size of the table's value, as `valueOut`
// is untyped.
int16_t FindNameId(void* dictionary, const unsigned char* name, void* valueOut) {
    if (dictionary == nullptr || name == nullptr || name[0] == 0) return kNoNameId;
    if (const NameFilter* filter = FilterOf(dictionary); filter != nullptr && !filter->keys.test(NameFilter::Slot(name)))
        return kNoNameId;
    const int32_t size = MemoValueSize(dictionary);
    if (size >= 0) {
        if (const LookupMemo::Entry* e = Memo.Find(dictionary, name)) {
            if (e->id >= 0 && valueOut != nullptr && size > 0) std::memcpy(valueOut, e->value, size_t(size));
            return e->id;
        }
    }
    int16_t id = kNoNameId;
    unsigned char value[sizeof(void*)] = {};
    // For a remembered table the value goes to the local buffer first, so that it can be kept in
    // the memo even when this caller asked only for the id. Other tables write straight to the
    // caller's variable.
    if (DictFind(dictionary, Key(name), size >= 0 ? static_cast<void*>(value) : valueOut, &id) < 0) {
        if (size >= 0) Memo.Keep(dictionary, name, kNoNameId, nullptr, 0);
        return kNoNameId;
    }
    if (size >= 0) {
        Memo.Keep(dictionary, name, id, value, size_t(size));
        if (valueOut != nullptr && size > 0) std::memcpy(valueOut, value, size_t(size));
    }
    return id;
}

// ---- Classes ----------------------------------------------------------------

int16_t RegisterClassName(const unsigned char* name, ClassRecord* classRecord) {
    // The class goes into both tables under the same name. The id answered belongs to
    // ClassNameTable, whereas GetClassById and GetClassId work with the ids of ClassTable.
    InternName(ClassTable, name, &classRecord);
    return InternName(ClassNameTable, name, &classRecord);
}

int16_t FindClassIdByName(const unsigned char* name, ClassRecord** classOut) {
    ClassRecord* found = nullptr;
    int16_t id = FindNameId(ClassNameTable, name, &found);
    if (classOut != nullptr) *classOut = id >= 0 ? found : nullptr;
    return id;
}

ClassRecord* FindClassByName(const unsigned char* name) {
    ClassRecord* found = nullptr;
    return FindNameId(ClassTable, name, &found) >= 0 ? found : nullptr;
}

void* GetClassTable() { return ClassTable; }
int32_t CountClasses() { return ClassTable != nullptr ? DictUsedItems(ClassTable) : 0; }

ClassRecord* GetClassById(int16_t id) {
    if (ClassTable == nullptr) return nullptr;
    ClassRecord* found = nullptr;
    return DictFindById(ClassTable, id, nullptr, &found) >= 0 ? found : nullptr;
}

// Goes backwards: finds a key whose value is this class record, then asks for that key's id. With
// a class registered under several names, the id is that of whichever key DictFindKey answers.
int16_t GetClassId(ClassRecord* classRecord) {
    if (ClassTable == nullptr) return kNoNameId;
    unsigned char key[256];
    if (DictFindKey(ClassTable, &classRecord, key) < 0) return kNoNameId;
    return FindNameId(ClassTable, key);
}

// ---- Object types -----------------------------------------------------------

int16_t RegisterObjectTypeName(const unsigned char* word, int32_t value) {
    return InternName(ObjectTypeNames, word, &value);
}

bool LookupObjectTypeName(const unsigned char* word, int32_t* valueOut) {
    int32_t value = 0;
    if (FindNameId(ObjectTypeNames, word, &value) < 0) return false;
    if (valueOut != nullptr) *valueOut = value;
    return true;
}

// ---- Properties -------------------------------------------------------------

int16_t RegisterApplicationProperty(const unsigned char* name, PropertyHandler set, PropertyHandler get) {
    return RegisterProperty(ApplicationPropertyNames, ApplicationPropertyRegistrations, name, set, get);
}

int16_t LookupApplicationProperty(const unsigned char* name) {
    return FindNameId(ApplicationPropertyNames, name);
}

bool GetGlobalPropertyHandlers(int16_t id, PropertyHandler* set, PropertyHandler* get) {
    return PropertyHandlers(ApplicationPropertyRegistrations, id, set, get);
}

int16_t RegisterObjectProperty(const unsigned char* name, PropertyHandler set, PropertyHandler get) {
    return RegisterProperty(ObjectPropertyNames, ObjectPropertyRegistrations, name, set, get);
}

int16_t LookupObjectProperty(const unsigned char* name) { return FindNameId(ObjectPropertyNames, name); }

bool GetObjectPropertyHandlers(int16_t id, PropertyHandler* set, PropertyHandler* get) {
    return PropertyHandlers(ObjectPropertyRegistrations, id, set, get);
}

bool GetPropertyNameById(int16_t id, unsigned char* counted) {
    // Emptied first, so the caller holds a valid empty string even when the answer is false.
    counted[0] = 0;
    if (ObjectPropertyNames == nullptr || id < 0) return false;
    return DictFindById(ObjectPropertyNames, id, counted) >= 0;
}

void InternPropertyNames(const unsigned char* const* names, uint16_t* ids, int32_t count, int16_t kind) {
    void* dictionary = PropertyDictionary(kind);
    // All lookups first, so that the names already known keep the ids the
    // caller may have cached; then the missing ones are added in order
    // (a duplicate finds the entry its first occurrence added).
    for (int32_t i = 0; i < count; ++i) ids[i] = uint16_t(FindNameId(dictionary, names[i]));
    // A miss was stored as an unsigned number, so it must be cast back to int16_t before its sign
    // shows.
    for (int32_t i = 0; i < count; ++i)
        if (int16_t(ids[i]) < 0) ids[i] = uint16_t(InternName(dictionary, names[i], nullptr));
}

// ---- User properties --------------------------------------------------------

int16_t RegisterUserProperty(const unsigned char* name, ClassId owner, uint16_t flag) {
    // One registration is kept per id and owner, so several classes can share a property name and
    // its id. Repeating a registration changes nothing except a flag that is still 0: the first
    // non-zero flag stays. The null handlers mark the entry as a user property, which
    // UnregisterUserProperty relies on.
    int16_t id = InternName(ObjectPropertyNames, name, nullptr);
    if (id < 0) return id;
    if (PropertyRegistration* r = FindRegistration(ObjectPropertyRegistrations, id, owner)) {
        if (r->flag == 0) r->flag = uint8_t(flag);
    } else {
        ObjectPropertyRegistrations.push_back(PropertyRegistration{owner, id, uint8_t(flag), 0, nullptr, nullptr});
    }
    return id;
}

void SetPropertyStillNamedProc(PropertyStillNamedProc proc) { StillNamed = proc; }

// The name leaves the vocabulary only with its last registration, so a
// user property of another class by the same name keeps its id.
bool UnregisterUserProperty(const unsigned char* name, int16_t id, uint32_t owner) {
    if (StillNamed != nullptr && StillNamed(id)) return false;
    auto& list = ObjectPropertyRegistrations;
    // Only an entry without handlers qualifies, so a property registered with a setter or getter
    // can't be removed through this call.
    auto it = std::find_if(list.begin(), list.end(), [&](const PropertyRegistration& r) {
        return r.propertyId == id && r.owner == owner && r.setHandler == nullptr && r.getHandler == nullptr;
    });
    if (it == list.end()) return false;
    list.erase(it);
    // The second test guards against a name that doesn't belong to the id: the word is deleted
    // only if it still leads to the id just unregistered.
    if (LastRegistration(list, id) == nullptr && FindNameId(ObjectPropertyNames, name) == id)
        DictDel(ObjectPropertyNames, Key(name));
    return true;
}

uint8_t GetUserPropertyFlag(int16_t id) {
    const PropertyRegistration* r = LastRegistration(ObjectPropertyRegistrations, id);
    return r != nullptr ? r->flag : 0;
}

// Owner 0 counts across all owners, and entries with flag 0 are skipped. With flags 0, 1, 1 owned
// by A, A, B, asking for A gives 1 and asking for 0 gives 2.
int32_t CountUserProperties(uint32_t owner) {
    int32_t n = 0;
    for (const PropertyRegistration& r : ObjectPropertyRegistrations)
        if (r.flag != 0 && (owner == 0 || r.owner == owner)) ++n;
    return n;
}

// Answers a new handle with one int16_t id per matching registration. Null means either that
// nothing matched or that the allocation failed. With owner 0, an id registered by two classes
// appears twice.
Handle ListUserProperties(uint32_t owner) {
    std::vector<int16_t> ids;
    for (const PropertyRegistration& r : ObjectPropertyRegistrations)
        if (r.flag != 0 && (owner == 0 || r.owner == owner)) ids.push_back(r.propertyId);
    if (ids.empty()) return nullptr;
    Handle h = AllocHandle(uint32_t(ids.size() * sizeof(int16_t)));
    if (h != nullptr) CopyBytes(ids.data(), HandleData(h), uint32_t(ids.size() * sizeof(int16_t)));
    return h;
}

// ---- Words --------------------------------------------------------------------

int16_t InternClassPropertyName(const unsigned char* name) { return InternName(ClassPropertyWords, name, nullptr); }
int16_t FindClassPropertyWord(const unsigned char* name) { return FindNameId(ClassPropertyWords, name); }

bool GetClassPropertyName(int16_t id, unsigned char* counted) {
    counted[0] = 0;
    if (ClassPropertyWords == nullptr || id < 0) return false;
    return DictFindById(ClassPropertyWords, id, counted) >= 0;
}

int16_t InternModifierWord(const unsigned char* name) { return InternName(ModifierWords, name, nullptr); }
int16_t LookupModifierWord(const unsigned char* name) { return FindNameId(ModifierWords, name); }

int16_t RegisterChunkType(const unsigned char* word, int16_t dimension) {
    return InternName(ChunkTypeWords, word, &dimension);
}

int16_t LookupChunkType(const unsigned char* word, int16_t* dimensionOut) {
    int16_t dimension = 0;
    int16_t id = FindNameId(ChunkTypeWords, word, &dimension);
    if (id >= 0 && dimensionOut != nullptr) *dimensionOut = dimension;
    return id;
}

int16_t RegisterChunkCounter(const unsigned char* word, Selector selector) {
    return InternName(ChunkCounterWords, word, &selector);
}

int16_t LookupChunkCounter(const unsigned char* word, Selector* selectorOut) {
    Selector selector = 0;
    int16_t id = FindNameId(ChunkCounterWords, word, &selector);
    if (id >= 0 && selectorOut != nullptr) *selectorOut = selector;
    return id;
}

int16_t InternPreposition(const unsigned char* word) { return InternName(PrepositionWords, word, nullptr); }
int16_t LookupPreposition(const unsigned char* word) { return FindNameId(PrepositionWords, word); }
// An unchanged count tells a caller that no registering call has dropped the memo in between, so
// answers it derived from the remembered tables still hold.
uint64_t VocabularyChangeCount() { return VocabularyChanges; }
void NoteVocabularyChange() { Memo.Forget(); }

// ---- Functions and commands -------------------------------------------------

BuiltinFunction RegisterFunction(const unsigned char* name, BuiltinFunction function) {
    return reinterpret_cast<BuiltinFunction>(
        RegisterPointer(FunctionDictionary, name, reinterpret_cast<void*>(function)));
}

CommandBody RegisterCommand(const unsigned char* word, CommandBody body) {
    return reinterpret_cast<CommandBody>(RegisterPointer(CommandDictionary, word, reinterpret_cast<void*>(body)));
}

BuiltinFunction LookupFunction(const unsigned char* name) {
    return reinterpret_cast<BuiltinFunction>(LookupPointer(FunctionDictionary, name));
}

CommandBody LookupCommand(const unsigned char* word) {
    return reinterpret_cast<CommandBody>(LookupPointer(CommandDictionary, word));
}

// Asks the dictionary directly and tests for presence, not for a pointer: a word registered with a
// null body is a command word here, although LookupCommand answers null for it.
bool IsCommandWord(const unsigned char* word) {
    return CommandDictionary != nullptr && DictFind(CommandDictionary, Key(word)) >= 0;
}

// Uses up the caller's rows. If "put" is already registered and "foo" is not, the first row comes
// back with a null name and the old function, the second with both fields null, and the answer is
// true. Passing the same rows again registers nothing.
bool RegisterNameTable(NameTableRow* rows, int32_t count, bool commands) {
    void* dictionary = commands ? CommandDictionary : FunctionDictionary;
    if (dictionary == nullptr) return false;
    Memo.Forget();
    bool replaced = false;
    if (DictUsedItems(dictionary) > 0) {
        for (int32_t i = 0; i < count; ++i) {
            NameTableRow& row = rows[i];
            if (row.name == nullptr) continue;
            Key key(row.name);
            void* old = nullptr;
            int32_t position = DictFind(dictionary, key, &old);
            if (position < 0) continue;
            DictSetNthItem(dictionary, int16_t(position), nullptr, &row.function);
            // The displaced function is handed back in the row, and the null name makes the second
            // loop pass over it.
            row.function = old;
            row.name = nullptr;
            replaced = true;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        NameTableRow& row = rows[i];
        if (row.name == nullptr) continue;
        DictAdd(dictionary, Key(row.name), &row.function);
        row.name = nullptr;
        row.function = nullptr;
    }
    return replaced;
}

// ---- Reference-counted names ------------------------------------------------

int16_t AddNameReference(const unsigned char* name) {
    // Each call adds one reference to the name, which keeps its id until ReleaseNameReference has
    // dropped the last one. Three calls followed by two releases leave the count at 1; the third
    // release removes the entry.
    if (CountedNameTable == nullptr || name == nullptr || name[0] == 0) return kNoNameId;
    Key key(name);
    int16_t count = 0;
    int16_t id = kNoNameId;
    int32_t position = DictFind(CountedNameTable, key, &count, &id);
    if (position < 0) {
        count = 1;
        return int16_t(DictAdd(CountedNameTable, key, &count));
    }
    // Stops at 32767. Wrapping to a negative count would make the next release take the name for
    // unreferenced and delete it.
    if (count < INT16_MAX) ++count;
    DictSetNthItem(CountedNameTable, int16_t(position), nullptr, &count);
    return id;
}

void ReleaseNameReference(int16_t id) {
    if (CountedNameTable == nullptr || id < 0) return;
    unsigned char key[256];
    int16_t count = 0;
    int32_t position = DictFindById(CountedNameTable, id, key, &count);
    if (position < 0) return;
    if (--count <= 0) {
        DictDelNthItem(CountedNameTable, int16_t(position));
        return;
    }
    DictSetNthItem(CountedNameTable, int16_t(position), nullptr, &count);
}

int16_t LookupCountedName(const unsigned char* name) { return FindNameId(CountedNameTable, name); }

bool GetCountedName(int16_t id, unsigned char* counted) {
    counted[0] = 0;
    if (CountedNameTable == nullptr || id < 0) return false;
    return DictFindById(CountedNameTable, id, counted) >= 0;
}

// Goes by way of the text, because the counted names and the object properties are numbered by
// separate dictionaries and their ids can't be compared.
int16_t CountedNameToPropertyId(int16_t id) {
    unsigned char name[256];
    if (!GetCountedName(id, name)) return kNoNameId;
    return LookupObjectProperty(name);
}

// ---- System messages ----------------------------------------------------------

bool IsSystemMessage(const void* text, uint32_t length) {
    // Only the text up to the first carriage return (13) is compared, with letter case ignored, so
    // "mouseUp" followed by further lines still counts as a system message.
    const auto* chars = static_cast<const unsigned char*>(text);
    uint32_t lineLength = 0;
    while (lineLength < length && chars[lineLength] != 13) ++lineLength;
    for (const char* name : kSystemMessageNames)
        if (EqualTextsByMode(chars, lineLength, name, uint32_t(std::strlen(name)), kCompareIgnoreCase))
            return true;
    return false;
}

uint32_t CountSystemMessageNames() { return uint32_t(std::size(kSystemMessageNames)); }

// ---- Start-up and shutdown ----------------------------------------------------

int32_t InitScriptEngine() {
    // A second start follows FreeAllClasses, which took the old dictionaries'
    // classes with it: the old objects are forgotten, not sent Free.
    for (const DictionarySpec& spec : kDictionaries) *spec.slot = nullptr;
    ApplicationPropertyRegistrations.clear();
    ObjectPropertyRegistrations.clear();
    ApplicationPropertyRegistrations.reserve(16);
    ObjectPropertyRegistrations.reserve(16);
    ResetSynonyms(false);
    ForgetVariablesContext();
    // Lowered now and raised on the last step, so a start that gives up with -1 leaves the engine
    // marked as not initialised.
    EngineInitialised = false;
    for (const DictionarySpec& spec : kDictionaries) {
        if (*spec.dictionaryClass == nullptr) return -1;
        void* dict = NewDictionary(*spec.dictionaryClass, kRegistryKeySize, spec.valueSize, spec.growth);
        if (dict == nullptr) return -1;
        DictSetGrowItems(dict, spec.growth);
        *spec.slot = dict;
    }
    // Placed between creating the tables and filling them: the filters need the new addresses, and
    // they must see every built-in word as it is registered.
    ResetNameFilters(true);
    RegisterBuiltinCommands();
    InstallContainerCommands();
    RegisterBuiltinFunctions();
    // Records name their user properties through the engine's vocabulary.
    SetPropertyNameLookup(&GetPropertyNameById);
    InitScriptRuntime();
    InstallModificationChecks();
    InstallPropertyCommands();
    EngineInitialised = true;
    return 0;
}

void ShutdownScriptEngine() {
    // The look-up is installed during a successful start, so it is taken back only after one.
    if (EngineInitialised) SetPropertyNameLookup(nullptr);
    RemoveModificationChecks();
    ShutdownScriptRuntime();
    ShutdownVariablesContext();
    ShutdownCommandTable();
    ShutdownEvaluator();
    ResetMessageBoxText();
    // Done before the release, so that neither filters nor memo hold the address of a released
    // table. A later dictionary could be given the same address, and stale memo entries would then
    // answer for it.
    ResetNameFilters(false);
    for (const DictionarySpec& spec : kDictionaries) {
        Release(*spec.slot);
        *spec.slot = nullptr;
    }
    ResetSynonyms(true);
    ApplicationPropertyRegistrations.clear();
    ObjectPropertyRegistrations.clear();
    EngineInitialised = false;
    EngineStarted = false;
}

bool IsScriptEngineInitialised() { return EngineInitialised; }

// Declares the editor's settings as globals and gives them their starting values; the two strings
// are declared without one. When there is no variables context the settings are skipped, yet the
// engine still counts as started.
void RegisterEditorSettings() {
    ClearScanner();
    if (ScriptContext* context = GetVariablesContext()) {
        for (const unsigned char* name : {kEditorFindString.get(), kEditorReplaceString.get(),
                                          kEditorCaseSensitive.get(), kEditorWholeWord.get(),
                                          kEditorFindBackward.get(), kEditorWrapAround.get(),
                                          kEditorWindowRects.get()})
            ContextDefineGlobalVar(context, name);
        SetVariableBoolean(kEditorCaseSensitive, false, true);
        SetVariableBoolean(kEditorWholeWord, false, true);
        SetVariableBoolean(kEditorFindBackward, false, true);
        // Wrapping is the one switch that begins as true.
        SetVariableBoolean(kEditorWrapAround, true, true);
        SetVariableRect(kEditorWindowRects, SharedBoundsRect, true);
    }
    EngineStarted = true;
}

bool IsScriptEngineStarted() { return EngineStarted; }
