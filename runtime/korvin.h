// The class and object runtime: class records by four-character id, method
// tables keyed by selectors, objects with reference counts, the object list,
// dependents, change batches and deferred recalculation.
//
// This is the library's one public header. The exported functions keep the
// names extension libraries call them by; operation results are intptr_t so
// that an answer can be an object. C++ call helpers live in runtime/call.h.
#pragma once
#include <cstddef>
#include <cstdint>

// 32-bit hash of an operation's name; 0 marks an empty table entry.
using Selector = uint32_t;
// Four characters, the first in the lowest byte.
using ClassId = uint32_t;
// An object handle is the object's address: objects never move.
using ObjectHandle = void*;
// The generic form of a method function. The runtime calls it with the
// receiver (object or class record) first, then the operation's arguments,
// through the calling types of runtime/call.h: when every argument is a word,
// WordMethodFunction, the words the operation does not use passed as 0.
using MethodFunction = void (*)();
using WordMethodFunction = intptr_t (*)(void* receiver, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

struct ClassRecord;

// One entry of a new-operation or override table handed to registration.
struct MethodBinding {
    Selector selector;
    MethodFunction function;
};

// Link value that ends a chain of a method table.
inline constexpr int16_t kEndOfChain = -1;

// One entry of a class's method table.
struct MethodEntry {
    Selector selector;      // 0: empty
    MethodFunction function;
    int16_t link;           // next entry of the same chain, or kEndOfChain
};

// The registry's record of one class. The class variables follow this fixed
// part inside the class data (classDataSize bytes from the record's start);
// then come the default entry and the method table (see ClassDefaultEntry).
struct ClassRecord {
    int32_t version;
    uint16_t bucketCount;       // entries of the method table
    uint16_t classDataSize;     // fixed part and class variables together
    uint16_t instanceSize;      // header included
    ClassRecord* nextClass;     // class list
    ClassId classId;
    uint16_t marker1;           // kClassMarker1
    uint16_t marker2;           // kClassMarker2
    ClassRecord* superclass;    // null for a root
    uintptr_t reserved;         // 0; extension start-up keeps its library here
};

inline constexpr uint16_t kClassMarker1 = 0x4712;
inline constexpr uint16_t kClassMarker2 = 0x4711;
// Where class variables start inside a class record.
inline constexpr size_t kClassVariablesOffset = sizeof(ClassRecord);
// Class data of Object: the fixed part and its single 32-bit class variable.
inline constexpr uint16_t kObjectClassDataSize = kClassVariablesOffset + sizeof(int32_t);
inline constexpr uint16_t kSimpleObjectClassDataSize = kClassVariablesOffset;

// One change held by an open batch.
struct HeldChange {
    Selector selector;
    intptr_t value;
};

// The held changes of an object: created by its first OpenChanges.
struct HeldChangeArray {
    uint32_t count;
    uint32_t room;
    HeldChange* entries;
};

// The fields every instance of Object starts with, in this order.
struct ObjectHeader {
    ClassRecord* classRecord;
    int32_t referenceCount;         // 1 after Init
    ObjectHeader* previousObject;   // object list
    ObjectHeader* nextObject;
    ObjectHandle dependents[3];     // filled in order; the first empty one ends the run
    ObjectHandle* overflowDependents;   // null while overflowCount is 0
    int16_t overflowCount;          // at most kMaxOverflowDependents
    uint16_t holdCount;             // recalculation held while above 0
    uint32_t pendingFlags;          // handed to DoRecalc; all ones after Init
    HeldChangeArray* heldChanges;   // null until the first OpenChanges
    uint16_t batchDepth;            // nesting of open change batches
    uint8_t flags;                  // kObjectFlagSafeChange
    uint8_t mark;                   // set by MarkReferences, never cleared
};

// The fields every instance of SimpleObject starts with.
struct SimpleObjectHeader {
    ClassRecord* classRecord;
    int32_t referenceCount;         // 1 after Init
};

inline constexpr int16_t kMaxOverflowDependents = 32767;
// Flags bit: the open batch holds a change announced with SafeChanged.
inline constexpr uint8_t kObjectFlagSafeChange = 2;
// Flag values a redraw request adds to the pending flags.
inline constexpr uint32_t kRedrawFlags = 1 | 2;

// Error numbers of the program's string table shown by registration and by
// the not-understood handler, each followed by the class id's characters.
inline constexpr uint16_t kErrDataSizeOdd = 330;
inline constexpr uint16_t kErrObjectSizeOdd = 331;
inline constexpr uint16_t kErrNoMemoryForClass = 332;
inline constexpr uint16_t kErrDataSizeBelowSuperclass = 333;
inline constexpr uint16_t kErrObjectSizeBelowSuperclass = 334;
inline constexpr uint16_t kErrUnimplementedMethod = 335;
// Stands in for an error text that the string table lacks.
inline constexpr const char* kMissingErrorText = "Init Error ";

// Class ids of the two roots.
inline constexpr ClassId kClassIdObject = 'O' | 'B' << 8 | 'J' << 16 | uint32_t('_') << 24;
inline constexpr ClassId kClassIdSimpleObject = 'S' | 'O' << 8 | 'B' << 16 | uint32_t('J') << 24;

extern "C" {

// Library exit: does nothing; answers 1 (success).
int32_t WEP(int32_t exitType);
// hold true raises the object's hold count; false lowers it and, at 0, delivers pending recalculation.
void _GTN_SELFRECALCLATER(ObjectHandle object, bool hold);
// Adds flags to the pending flags and, unless held, sends DoRecalc with them (even 0); null ignored.
void _GTN_SELFRECALC(ObjectHandle object, uint32_t flags);
// _GTN_SELFRECALC with the redraw flags 1 and 2; null ignored.
void _GTN_SELFREDRAW(ObjectHandle object);
// Registers Object (OBJ_) once; answers its class record.
ClassRecord* _GTN_INITOBJECT(void);
// Registers SimpleObject (SOBJ) once; answers its class record.
ClassRecord* _GTN_INITSIMPLEOBJECT(void);
// Registers a class taking its superclass's table; newOperations only sizes the table. Null when refused.
ClassRecord* _GTN_NEWCLASS(ClassId classId, ClassRecord* superclass, uint16_t classDataSize,
                           uint16_t newOperations, uint16_t instanceSize, int32_t version);
// Binds one selector in a class; answers the function it had before, null when new (or the table is full).
MethodFunction _GTN_ADDMETHOD(ClassRecord* classRecord, Selector selector, MethodFunction function);
// The class record with this id, null when none; id 0 answers the head of the class list.
ClassRecord* _GTN_GETCLASSPTR(ClassId classId);
// Allocates a cleared instance holding its class record, without Init; null when memory is short.
ObjectHandle _GTN_NEWRAWOBJECT(ClassRecord* classRecord);
// Frees an instance's memory without running anything; null ignored.
void _GTN_FREERAWOBJECT(ObjectHandle object);
// The function the class binds to the selector, else the not-understood handler; never null.
MethodFunction _GTN_GETMETHODFUNCTION(const ClassRecord* classRecord, Selector selector);
// True when the object is not null and its class binds the selector.
bool _GTN_UNDERSTANDS(ObjectHandle object, Selector selector);
// True when the class binds the selector with a function other than its superclass's.
bool _GTN_CLASSIMPLEMENTSMETHOD(const ClassRecord* classRecord, Selector selector);
// True when neither is null and the class is the object's class or one of its ancestors.
bool _GTN_ISCLASS(ObjectHandle object, const ClassRecord* classRecord);
// True when b is a or one of a's ancestors.
bool _GTN_ISSUPERCLASS(const ClassRecord* a, const ClassRecord* b);
// The selector of a zero-terminated name.
Selector _GTN_GETHASHCODE(const char* name);
// Empties the class list (start-up calls it first).
void _GTN_INITRAWOBJ(void);
// Collector entry point: only notes the caller's stack position.
void _GTN_INITGARBAGECOLLECTOR(void);
// Puts the object at the front of the object list.
void _GTN_GCNEWOBJECT(ObjectHandle object);
// Takes the object off the object list (its own links stay as they were).
void _GTN_GCFREEOBJECT(ObjectHandle object);
// Collector entry point: no collection takes place; objects go only through Free.
void _GTN_GARBAGECOLLECTION(void);
// Head of the object list (the most recently added live Object), null when empty.
ObjectHandle _GTN_GETFIRSTOBJECT(void);
// Collector entry point: answers null.
void* _GTN_GETREGVARS(void);
// Collector entry point: answers an address inside the caller's stack.
void* _GTN_GETSP(void);
// Writes the class id as a counted string of length 4 (destination holds 5 bytes).
void _GTN_GETCLASSSHORTNAME(ClassId classId, unsigned char* destination);
// True when the class binds the selector (the lookup does not end at the default entry).
bool _GTN_CLASSUNDERSTANDS(const ClassRecord* classRecord, Selector selector);
// Registers a class with its operation tables (overrides get back what they replaced); null if refused.
ClassRecord* _GTN_NEWCLASS2(ClassId classId, ClassRecord* superclass, uint16_t classDataSize,
                            uint16_t newOperationCount, uint16_t overrideCount,
                            uint16_t instanceSize, int32_t version,
                            MethodBinding* newOperations, MethodBinding* overrides);

// The class record of SimpleObject, null before _GTN_INITSIMPLEOBJECT.
extern ClassRecord* _CTN_SIMPLEOBJECT;
// The class record of Object, null before _GTN_INITOBJECT.
extern ClassRecord* _CTN_OBJECT;

// The shared handler that the lookup answers for unbound selectors: passes
// the call to the receiver's DoesNotUnderstand with its first argument.
intptr_t KorvinNotUnderstood(ObjectHandle receiver, intptr_t firstArgument);

}  // extern "C"

// Sends ExitClass to every class in class-list order, then frees every class
// record (replaced versions included) and empties the registry. Used at exit.
void FreeAllClasses();

// Where the runtime gets memory for class records, objects and their arrays.
// Replaceable so that tests can make an allocation fail; allocate must answer
// cleared memory or null.
struct RuntimeMemory {
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};
// Installs new memory functions; answers the previous ones.
RuntimeMemory SetRuntimeMemory(RuntimeMemory memory);

// The default entry of a class record: it follows the class data, aligned.
inline MethodEntry* ClassDefaultEntry(const ClassRecord* classRecord) {
    uintptr_t at = reinterpret_cast<uintptr_t>(classRecord) + classRecord->classDataSize;
    at = (at + alignof(MethodEntry) - 1) & ~uintptr_t(alignof(MethodEntry) - 1);
    return reinterpret_cast<MethodEntry*>(at);
}
// The method table: bucketCount entries after the default entry.
inline MethodEntry* ClassMethodTable(const ClassRecord* classRecord) {
    return ClassDefaultEntry(classRecord) + 1;
}
// The class variables (classDataSize - kClassVariablesOffset bytes).
inline void* ClassVariables(ClassRecord* classRecord) {
    return reinterpret_cast<unsigned char*>(classRecord) + kClassVariablesOffset;
}

// Home entry of a selector in a table of bucketCount entries.
inline uint32_t HomeEntry(Selector selector, uint16_t bucketCount) {
    return ((selector & 0xffffu) + (selector >> 16)) % 65536u % bucketCount;
}

// The entry that binds the selector, or null. Inline because every call
// between objects goes through it.
inline const MethodEntry* FindMethodEntry(const ClassRecord* classRecord, Selector selector) {
    if (classRecord == nullptr || classRecord->bucketCount == 0 || selector == 0) return nullptr;
    const MethodEntry* table = ClassMethodTable(classRecord);
    const MethodEntry* entry = table + HomeEntry(selector, classRecord->bucketCount);
    while (entry->selector != selector) {
        if (entry->link == kEndOfChain) return nullptr;
        entry = table + entry->link;
    }
    return entry;
}

// The lookup of _GTN_GETMETHODFUNCTION: never null.
inline MethodFunction LookupMethod(const ClassRecord* classRecord, Selector selector) {
    const MethodEntry* entry = FindMethodEntry(classRecord, selector);
    return entry != nullptr ? entry->function
                            : reinterpret_cast<MethodFunction>(&KorvinNotUnderstood);
}

// The class record of an object: the first field of every instance.
inline ClassRecord* ClassOf(const void* object) {
    return *static_cast<ClassRecord* const*>(object);
}
