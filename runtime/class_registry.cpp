// The class registry: class records, their method tables, registration,
// method lookup, the predicates and the not-understood handler.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <vector>
#include "platform/util/resources.h"
#include "runtime/call.h"
#include "runtime/runtime_internal.h"

namespace {

// Bucket counts of method tables: primes that keep a table at most about
// two thirds full right after registration.
constexpr uint16_t kBucketCounts[] = {
    11,  13,  17,  23,  29,  31,  37,  41,  47,  53,  59,  61,  67,  71,  79,  89,  97,  101, 107,
    127, 131, 137, 149, 151, 167, 179, 181, 191, 199, 211, 223, 229, 241, 251, 263, 271, 277, 281,
    311, 317, 337, 347, 349, 353, 367, 379, 397, 409, 419, 431, 443, 457, 467, 479, 491, 499};
static_assert(std::size(kBucketCounts) == 56);

// Links are signed 16 bits, so no table can have more entries than this.
constexpr uint32_t kMaxBucketCount = 32767;

void* DefaultAllocate(size_t size) { return std::calloc(1, size); }
void DefaultRelease(void* block) { std::free(block); }

RuntimeMemory memory = {DefaultAllocate, DefaultRelease};

ClassRecord* classList = nullptr;
// Every record ever allocated, replaced versions included, for FreeAllClasses
// and for telling class records from objects in the not-understood handler.
std::vector<ClassRecord*> allRecords;
std::unordered_set<const void*> recordSet;

// The one running mark of the not-understood handler.
bool notUnderstoodRunning = false;

MethodFunction NotUnderstoodFunction() {
    return reinterpret_cast<MethodFunction>(&KorvinNotUnderstood);
}

uint16_t BucketCountFor(const ClassRecord* superclass, uint32_t newOperations) {
    uint32_t s = superclass != nullptr ? superclass->bucketCount : 0;
    if (newOperations == 0) return static_cast<uint16_t>(s);
    uint32_t e = (2 * s + 2) / 3 + newOperations;
    uint32_t m = (3 * e) / 2;
    if (m >= 499) return static_cast<uint16_t>(m < kMaxBucketCount ? m : kMaxBucketCount);
    for (uint16_t count : kBucketCounts) {
        if (count > m) return count;
    }
    return 499;
}

// Puts a binding into an occupied or empty home entry, moving the occupant so
// that every chain stays inside the table and the new binding is found first.
// lastEmpty: take the table's last empty entry for the moved occupant (adding
// a method later) instead of the registration scan. False when full.
bool InsertBinding(MethodEntry* table, uint16_t count, Selector selector,
                   MethodFunction function, bool lastEmpty) {
    const int32_t home = static_cast<int32_t>(HomeEntry(selector, count));
    if (table[home].selector == 0) {
        table[home] = MethodEntry{selector, function, kEndOfChain};
        return true;
    }
    int32_t predecessor = -1;
    int32_t empty = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (table[i].selector == 0) {
            empty = i;
            if (predecessor >= 0 && !lastEmpty) break;
        } else if (table[i].link == home) {
            predecessor = i;
            if (empty >= 0 && !lastEmpty) break;
        }
    }
    if (empty < 0) return false;
    table[empty] = table[home];
    if (predecessor >= 0) table[predecessor].link = static_cast<int16_t>(empty);
    table[home] = MethodEntry{selector, function,
                              predecessor >= 0 ? kEndOfChain : static_cast<int16_t>(empty)};
    return true;
}

MethodEntry* FindEntry(ClassRecord* classRecord, Selector selector) {
    return const_cast<MethodEntry*>(FindMethodEntry(classRecord, selector));
}

// Look-ups by id come often (every stored record names its class): a small
// table of recent answers, emptied whenever the list changes.
struct RecentClass {
    ClassId id;
    ClassRecord* record;
};
std::array<RecentClass, 64> recentClasses{};

void ForgetRecentClasses() { recentClasses.fill(RecentClass{0, nullptr}); }

ClassRecord* FindClass(ClassId classId) {
    RecentClass& recent = recentClasses[(uint32_t(classId) * 2654435761u) >> 26];
    if (recent.record != nullptr && recent.id == classId) return recent.record;
    for (ClassRecord* c = classList; c != nullptr; c = c->nextClass) {
        if (c->classId == classId) {
            recent = RecentClass{classId, c};
            return c;
        }
    }
    return nullptr;
}

// A root goes to the front; any other class after its superclass and after
// the run of the superclass's descendants that follows it.
void LinkIntoClassList(ClassRecord* record) {
    ForgetRecentClasses();
    ClassRecord* superclass = record->superclass;
    ClassRecord* after = nullptr;
    for (ClassRecord* c = classList; c != nullptr; c = c->nextClass) {
        if (c == superclass) {
            after = c;
            break;
        }
    }
    if (superclass == nullptr || after == nullptr) {
        // A superclass that is not on the list (a replaced version) leaves
        // nothing to stand after; the class joins the front like a root.
        record->nextClass = classList;
        classList = record;
        return;
    }
    while (after->nextClass != nullptr && _GTN_ISSUPERCLASS(after->nextClass, superclass))
        after = after->nextClass;
    record->nextClass = after->nextClass;
    after->nextClass = record;
}

void ReplaceInClassList(ClassRecord* old, ClassRecord* record) {
    ForgetRecentClasses();
    record->nextClass = old->nextClass;
    if (classList == old) {
        classList = record;
        return;
    }
    for (ClassRecord* c = classList; c != nullptr; c = c->nextClass) {
        if (c->nextClass == old) {
            c->nextClass = record;
            return;
        }
    }
}

uint16_t EvenSize(uint32_t size, uint16_t error, ClassId classId) {
    if (size % 2 != 0) {
        korvin::ShowRuntimeError(error, classId);
        size = size + 1 > 0xfffe ? 0xfffe : size + 1;
    }
    return static_cast<uint16_t>(size);
}

// Steps shared by both registrations: everything but the class's own
// operations. newOperationCount only sizes the table here.
ClassRecord* BuildClass(ClassId classId, ClassRecord* superclass, uint16_t classDataSize,
                        uint16_t newOperationCount, uint16_t instanceSize, int32_t version) {
    ClassRecord* existing = FindClass(classId);
    if (existing != nullptr && existing->version >= version) return nullptr;

    uint32_t dataSize = classDataSize;
    uint32_t objectSize = instanceSize;
    const bool dataBelow = superclass != nullptr && superclass->classDataSize > dataSize;
    const bool objectBelow = superclass != nullptr && superclass->instanceSize > objectSize;
    if (dataBelow) korvin::ShowRuntimeError(kErrDataSizeBelowSuperclass, classId);
    if (objectBelow) korvin::ShowRuntimeError(kErrObjectSizeBelowSuperclass, classId);
    dataSize = EvenSize(dataSize, kErrDataSizeOdd, classId);
    objectSize = EvenSize(objectSize, kErrObjectSizeOdd, classId);
    // The class is still created after 333 and 334, but with room for what
    // the superclass's class data and operations touch.
    if (dataBelow && dataSize < superclass->classDataSize) dataSize = superclass->classDataSize;
    if (objectBelow && objectSize < superclass->instanceSize)
        objectSize = superclass->instanceSize;
    // A record always holds its fixed part, an instance at least its class.
    if (dataSize < kClassVariablesOffset) dataSize = kClassVariablesOffset;
    if (objectSize < sizeof(ClassRecord*)) objectSize = sizeof(ClassRecord*);

    const uint16_t bucketCount = BucketCountFor(superclass, newOperationCount);
    const size_t entriesAt = (dataSize + alignof(MethodEntry) - 1) & ~(alignof(MethodEntry) - 1);
    const size_t recordSize = entriesAt + (size_t(bucketCount) + 1) * sizeof(MethodEntry);
    auto* record = static_cast<ClassRecord*>(korvin::AllocateMemory(recordSize));
    if (record == nullptr) {
        korvin::ShowRuntimeError(kErrNoMemoryForClass, classId);
        return nullptr;
    }
    if (superclass != nullptr) {
        const size_t copied = std::min<size_t>(superclass->classDataSize, dataSize);
        std::memcpy(ClassVariables(record), ClassVariables(superclass),
                    copied - kClassVariablesOffset);
    }
    record->version = version;
    record->bucketCount = bucketCount;
    record->classDataSize = static_cast<uint16_t>(dataSize);
    record->instanceSize = static_cast<uint16_t>(objectSize);
    record->nextClass = nullptr;
    record->classId = classId;
    record->marker1 = kClassMarker1;
    record->marker2 = kClassMarker2;
    record->superclass = superclass;
    record->reserved = 0;
    *ClassDefaultEntry(record) = MethodEntry{0, NotUnderstoodFunction(), kEndOfChain};
    MethodEntry* table = ClassMethodTable(record);
    for (uint16_t i = 0; i < bucketCount; ++i) table[i].link = kEndOfChain;

    if (superclass != nullptr && superclass->bucketCount > 0) {
        const MethodEntry* inherited = ClassMethodTable(superclass);
        if (superclass->bucketCount == bucketCount) {
            for (uint16_t i = 0; i < bucketCount; ++i) table[i] = inherited[i];
        } else {
            for (uint16_t i = 0; i < superclass->bucketCount; ++i) {
                if (inherited[i].selector != 0)
                    InsertBinding(table, bucketCount, inherited[i].selector,
                                  inherited[i].function, false);
            }
        }
    }

    allRecords.push_back(record);
    recordSet.insert(record);
    if (existing != nullptr)
        ReplaceInClassList(existing, record);
    else
        LinkIntoClassList(record);
    return record;
}

}  // namespace

namespace korvin {

void* AllocateMemory(size_t size) {
    void* block = memory.allocate(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void FreeMemory(void* block) {
    if (block != nullptr) memory.release(block);
}

void ShowRuntimeError(uint16_t number, ClassId classId, bool withClassId) {
    unsigned char text[256];
    if (!LoadStringResource(text, nullptr, number)) {
        const size_t length = std::strlen(kMissingErrorText);
        text[0] = static_cast<unsigned char>(length);
        std::memcpy(text + 1, kMissingErrorText, length);
    }
    if (withClassId) {
        for (int i = 0; i < 4 && text[0] < 255; ++i)
            text[++text[0]] = static_cast<unsigned char>(classId >> (8 * i));
    }
    ShowMessageText(text);
}

}  // namespace korvin

RuntimeMemory SetRuntimeMemory(RuntimeMemory replacement) {
    RuntimeMemory old = memory;
    memory = replacement;
    if (memory.allocate == nullptr) memory.allocate = DefaultAllocate;
    if (memory.release == nullptr) memory.release = DefaultRelease;
    return old;
}

extern "C" {

ClassRecord* _GTN_NEWCLASS2(ClassId classId, ClassRecord* superclass, uint16_t classDataSize,
                            uint16_t newOperationCount, uint16_t overrideCount,
                            uint16_t instanceSize, int32_t version,
                            MethodBinding* newOperations, MethodBinding* overrides) {
    if (newOperations == nullptr) newOperationCount = 0;
    if (overrides == nullptr) overrideCount = 0;
    ClassRecord* record = BuildClass(classId, superclass, classDataSize, newOperationCount,
                                     instanceSize, version);
    if (record == nullptr) return nullptr;
    MethodEntry* table = ClassMethodTable(record);
    const uint16_t count = record->bucketCount;

    // Bindings whose home entry is free go there first, so that fewer
    // entries have to move for the others.
    std::vector<bool> placed(newOperationCount, false);
    for (uint16_t i = 0; i < newOperationCount; ++i) {
        const MethodBinding& b = newOperations[i];
        if (b.selector == 0) {
            placed[i] = true;   // 0 marks an empty entry; it cannot be bound
            continue;
        }
        MethodEntry& home = table[HomeEntry(b.selector, count)];
        if (home.selector == 0) {
            home = MethodEntry{b.selector, b.function, kEndOfChain};
            placed[i] = true;
        }
    }
    for (uint16_t i = 0; i < newOperationCount; ++i) {
        if (!placed[i])
            InsertBinding(table, count, newOperations[i].selector, newOperations[i].function,
                          false);
    }

    for (uint16_t i = 0; i < overrideCount; ++i) {
        MethodEntry* entry = FindEntry(record, overrides[i].selector);
        if (entry == nullptr) continue;   // nothing inherited to override
        MethodFunction replaced = entry->function;
        entry->function = overrides[i].function;
        overrides[i].function = replaced;
    }
    return record;
}

ClassRecord* _GTN_NEWCLASS(ClassId classId, ClassRecord* superclass, uint16_t classDataSize,
                           uint16_t newOperations, uint16_t instanceSize, int32_t version) {
    return BuildClass(classId, superclass, classDataSize, newOperations, instanceSize, version);
}

MethodFunction _GTN_ADDMETHOD(ClassRecord* classRecord, Selector selector,
                              MethodFunction function) {
    if (classRecord == nullptr || selector == 0 || classRecord->bucketCount == 0) return nullptr;
    MethodEntry* table = ClassMethodTable(classRecord);
    const uint16_t count = classRecord->bucketCount;
    MethodEntry& home = table[HomeEntry(selector, count)];
    if (home.selector == 0) {
        home = MethodEntry{selector, function, kEndOfChain};
        return nullptr;
    }
    if (MethodEntry* entry = FindEntry(classRecord, selector)) {
        MethodFunction old = entry->function;
        entry->function = function;
        return old;
    }
    // A full table takes no more bindings; the caller learns nothing was replaced.
    InsertBinding(table, count, selector, function, true);
    return nullptr;
}

ClassRecord* _GTN_GETCLASSPTR(ClassId classId) {
    if (classId == 0) return classList;
    return FindClass(classId);
}

MethodFunction _GTN_GETMETHODFUNCTION(const ClassRecord* classRecord, Selector selector) {
    return LookupMethod(classRecord, selector);
}

bool _GTN_UNDERSTANDS(ObjectHandle object, Selector selector) {
    return object != nullptr && FindMethodEntry(ClassOf(object), selector) != nullptr;
}

bool _GTN_CLASSUNDERSTANDS(const ClassRecord* classRecord, Selector selector) {
    return FindMethodEntry(classRecord, selector) != nullptr;
}

bool _GTN_CLASSIMPLEMENTSMETHOD(const ClassRecord* classRecord, Selector selector) {
    const MethodEntry* entry = FindMethodEntry(classRecord, selector);
    if (entry == nullptr) return false;
    if (classRecord->superclass == nullptr) return true;
    return LookupMethod(classRecord->superclass, selector) != entry->function;
}

bool _GTN_ISCLASS(ObjectHandle object, const ClassRecord* classRecord) {
    if (object == nullptr || classRecord == nullptr) return false;
    return _GTN_ISSUPERCLASS(ClassOf(object), classRecord);
}

bool _GTN_ISSUPERCLASS(const ClassRecord* a, const ClassRecord* b) {
    if (b == nullptr) return false;
    for (const ClassRecord* c = a; c != nullptr; c = c->superclass) {
        if (c == b) return true;
    }
    return false;
}

void _GTN_GETCLASSSHORTNAME(ClassId classId, unsigned char* destination) {
    if (destination == nullptr) return;
    destination[0] = 4;
    for (int i = 0; i < 4; ++i) destination[1 + i] = static_cast<unsigned char>(classId >> (8 * i));
}

Selector _GTN_GETHASHCODE(const char* name) {
    return name != nullptr ? SelectorOf(name) : 0;
}

void _GTN_INITRAWOBJ(void) {
    classList = nullptr;
    ForgetRecentClasses();
}

intptr_t KorvinNotUnderstood(ObjectHandle receiver, intptr_t firstArgument) {
    // A class-level call reaches here with a class record as receiver; a
    // record has no class of its own whose DoesNotUnderstand could take it.
    const bool isClassRecord = receiver != nullptr && recordSet.count(receiver) != 0;
    const ClassRecord* receiverClass =
        receiver == nullptr ? nullptr
        : isClassRecord     ? static_cast<const ClassRecord*>(receiver)
                            : ClassOf(receiver);
    const ClassId id = receiverClass != nullptr ? receiverClass->classId : 0;
    if (notUnderstoodRunning) {
        korvin::ShowRuntimeError(kErrUnimplementedMethod, id, receiverClass != nullptr);
        return 0;
    }
    // Cleared on every way out, a thrown script error included, so that one
    // error inside DoesNotUnderstand does not disable it for the whole run.
    struct RunningMark {
        RunningMark() { notUnderstoodRunning = true; }
        ~RunningMark() { notUnderstoodRunning = false; }
    } mark;
    const MethodEntry* handler =
        receiverClass != nullptr && !isClassRecord
            ? FindMethodEntry(receiverClass, kSelDoesNotUnderstand)
            : nullptr;
    if (handler == nullptr) {
        korvin::ShowRuntimeError(kErrUnimplementedMethod, id, receiverClass != nullptr);
        return 0;
    }
    return CallMethod<intptr_t(intptr_t)>(handler->function, receiver, firstArgument);
}

}  // extern "C"

void FreeAllClasses() {
    for (ClassRecord* c = classList; c != nullptr; c = c->nextClass) {
        // A class that binds no ExitClass has nothing to tear down; sending it
        // would only report an unimplemented method at exit.
        if (_GTN_CLASSUNDERSTANDS(c, kSelExitClass)) SendClass<intptr_t()>(c, kSelExitClass);
    }
    classList = nullptr;
    ForgetRecentClasses();
    korvin::ForgetRootClasses();
    std::vector<ClassRecord*> records;
    records.swap(allRecords);
    recordSet.clear();
    for (ClassRecord* record : records) korvin::FreeMemory(record);
    notUnderstoodRunning = false;
}
