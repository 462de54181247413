// The dictionary classes: growable in-memory tables whose entries pair a
// counted-string key with a fixed-size value. They hold every name table of
// the program (the script engine's vocabularies, variable names, keyword
// tables).
//
//   Dictionary            DICT  unordered, searched linearly
//   SortedDictionary      SDCT  grouped by first letter and length, found
//                               through a 27-bucket letter index, sorted lazily
//   NameDictionary        NIDC  a sorted dictionary giving each entry a
//                               running 16-bit id that never changes
//   SortedNameDictionary  NSDC  a sorted dictionary whose values are counted names
//
// All four descend from SimpleObject. Their operations are reached through
// the class runtime; the inline functions at the end of this header are the
// typed way to call them.
#pragma once
#include <cstdint>
#include "stackdb/contracts/class_ids.h"
#include "platform/util/handles.h"
#include "runtime/call.h"

struct ClassRegistration;

// Class records, null until the class is registered.
extern ClassRecord* DictionaryClass;
extern ClassRecord* SortedDictionaryClass;
extern ClassRecord* NameDictionaryClass;
extern ClassRecord* SortedNameDictionaryClass;

// How each class registers (objects/class_registration.h).
extern const ClassRegistration kDictionaryRegistration;
extern const ClassRegistration kSortedDictionaryRegistration;
extern const ClassRegistration kNameDictionaryRegistration;
extern const ClassRegistration kSortedNameDictionaryRegistration;

// Positions and counts are signed 16-bit, so a dictionary never holds more.
inline constexpr int16_t kMaxDictionaryEntries = 32767;
// The answer of position and id operations that found or did nothing.
inline constexpr int32_t kNoEntry = -1;
// Buckets of the letter index: a to z (either case) and everything else.
inline constexpr int kLetterBuckets = 27;
inline constexpr int kOtherBucket = 26;
// SortedDictionary's flags word: the entries are in sort order and the
// letter index is valid.
inline constexpr uint16_t kDictionarySorted = 1;
// The counted-string equality mode of the linear comparison: case-blind.
inline constexpr int kDictionaryCompareMode = 1;
// Bytes at the end of every NameDictionary entry that hold its id.
inline constexpr uint16_t kNameIdBytes = 2;
// SortedNameDictionary hands values through a buffer of this size.
inline constexpr uint32_t kNameValueBuffer = 256;

struct Dictionary {
    SimpleObjectHeader header;
    int16_t keyMax;        // a stored key has at most keyMax - 1 characters
    int16_t valueSize;     // value bytes copied in and out
    uint16_t keySlot;      // keyMax rounded up to even
    uint16_t valueSlot;    // the value size given to New, rounded up to even
    int16_t growStep;      // at least 1
    int16_t capacity;      // entries the data block holds
    int16_t used;          // entries 0 .. used - 1 are live
    uint16_t entrySize;    // keySlot + valueSlot
    Handle data;           // capacity * entrySize bytes
};

struct LetterIndexEntry {
    uint16_t count;        // entries whose key falls in the bucket
    uint32_t offset;       // byte offset of the bucket's first entry
};

struct SortedDictionary {
    Dictionary dictionary;
    uint16_t flags;        // kDictionarySorted
    LetterIndexEntry letterIndex[kLetterBuckets];
};

struct NameDictionary {
    SortedDictionary sorted;
    int16_t lastId;        // -1 after Init: the first id handed out is 0
};

struct SortedNameDictionary {
    SortedDictionary sorted;
};

// Enum's callback: answer false to stop the walk at this position.
using DictionaryEnumProc = bool (*)(int32_t position, unsigned char* key, void* value);

// Operations of Dictionary, in method-table order.
inline constexpr Selector kSelGetUsedItems = SelectorOf("GetUsedItems");
inline constexpr Selector kSelGetGrowItems = SelectorOf("GetGrowItems");
inline constexpr Selector kSelSetGrowItems = SelectorOf("SetGrowItems");
inline constexpr Selector kSelGetNameSize = SelectorOf("GetNameSize");
inline constexpr Selector kSelGetValueSize = SelectorOf("GetValueSize");
inline constexpr Selector kSelSetValueSize = SelectorOf("SetValueSize");
inline constexpr Selector kSelGetItemSize = SelectorOf("GetItemSize");
inline constexpr Selector kSelAdd = SelectorOf("Add");
inline constexpr Selector kSelDel = SelectorOf("Del");
inline constexpr Selector kSelFind = SelectorOf("Find");
inline constexpr Selector kSelFindKey = SelectorOf("FindKey");
inline constexpr Selector kSelGetNthItem = SelectorOf("GetNthItem");
inline constexpr Selector kSelSetNthItem = SelectorOf("SetNthItem");
inline constexpr Selector kSelDelNthItem = SelectorOf("DelNthItem");
inline constexpr Selector kSelGetNthItemPointer = SelectorOf("GetNthItemPointer");
inline constexpr Selector kSelEnum = SelectorOf("Enum");
// SortedDictionary's own operations.
inline constexpr Selector kSelSort = SelectorOf("Sort");
inline constexpr Selector kSelSetLazySort = SelectorOf("SetLazySort");
inline constexpr Selector kSelGetLazySort = SelectorOf("GetLazySort");
// NameDictionary's own operation.
inline constexpr Selector kSelFindByID = SelectorOf("FindByID");

// The signatures the operations are called with. Find has one signature in
// all four classes: the id output is used by NameDictionary and ignored by
// the others, so a caller never needs to know which kind it holds.
using DictNewSignature = intptr_t(int16_t keyMax, int16_t valueSize, int16_t capacity);
using DictCountSignature = intptr_t();
using DictSetSizeSignature = intptr_t(int16_t size);
using DictAddSignature = intptr_t(const unsigned char* key, const void* value);
using DictDelSignature = intptr_t(const unsigned char* key);
using DictFindSignature = intptr_t(const unsigned char* key, void* valueOut, int16_t* idOut);
using DictFindKeySignature = intptr_t(const void* value, unsigned char* keyOut);
using DictGetNthSignature = intptr_t(int16_t position, unsigned char* keyOut, void* valueOut);
using DictSetNthSignature = intptr_t(int16_t position, const unsigned char* key, const void* value);
using DictDelNthSignature = intptr_t(int16_t position);
using DictNthPointerSignature = intptr_t(int16_t position);
using DictEnumSignature = intptr_t(DictionaryEnumProc callback);
using DictSortSignature = intptr_t();
using DictSetLazySortSignature = intptr_t(int16_t flag);
using DictGetLazySortSignature = intptr_t();
using DictFindByIdSignature = intptr_t(int16_t id, unsigned char* keyOut, void* valueOut);

// Class data: Dictionary has no class variables; SortedDictionary adds the
// 16-bit lazy-sort flag (bit 0), which its subclasses inherit and extend by nothing.
inline constexpr uint16_t kDictionaryClassDataSize = kSimpleObjectClassDataSize;
inline constexpr size_t kLazySortOffset = kDictionaryClassDataSize - kClassVariablesOffset;
inline constexpr uint16_t kSortedDictionaryClassDataSize = kDictionaryClassDataSize + sizeof(int16_t);

// The lazy-sort class variable of a class descending from SortedDictionary.
int16_t& LazySortFlag(ClassRecord* sortedDictionaryClass);

// ---- Typed calls through the runtime ------------------------------------
// Every call looks the operation up in the receiver's class, so the
// sorted and name variants answer with their own behaviour.

// A new dictionary of the class (any of the four), or null.
inline void* NewDictionary(ClassRecord* dictionaryClass, int16_t keyMax, int16_t valueSize,
                           int16_t capacity) {
    return reinterpret_cast<void*>(
        SendClass<DictNewSignature>(dictionaryClass, kSelNew, keyMax, valueSize, capacity));
}
inline void FreeDictionary(void* dict) {
    if (dict != nullptr) Send<intptr_t()>(dict, kSelFree);
}
inline int32_t DictUsedItems(void* dict) {
    return int32_t(Send<DictCountSignature>(dict, kSelGetUsedItems));
}
inline int32_t DictGrowItems(void* dict) {
    return int32_t(Send<DictCountSignature>(dict, kSelGetGrowItems));
}
inline void DictSetGrowItems(void* dict, int16_t step) {
    Send<DictSetSizeSignature>(dict, kSelSetGrowItems, step);
}
inline int32_t DictNameSize(void* dict) {
    return int32_t(Send<DictCountSignature>(dict, kSelGetNameSize));
}
inline int32_t DictValueSize(void* dict) {
    return int32_t(Send<DictCountSignature>(dict, kSelGetValueSize));
}
inline void DictSetValueSize(void* dict, int16_t size) {
    Send<DictSetSizeSignature>(dict, kSelSetValueSize, size);
}
inline int32_t DictItemSize(void* dict) {
    return int32_t(Send<DictCountSignature>(dict, kSelGetItemSize));
}
// The new entry's position; for a NameDictionary its new id. -1 when refused.
inline int32_t DictAdd(void* dict, const unsigned char* key, const void* value = nullptr) {
    return int32_t(Send<DictAddSignature>(dict, kSelAdd, key, value));
}
inline int32_t DictDel(void* dict, const unsigned char* key) {
    return int32_t(Send<DictDelSignature>(dict, kSelDel, key));
}
inline int32_t DictFind(void* dict, const unsigned char* key, void* valueOut = nullptr,
                        int16_t* idOut = nullptr) {
    return int32_t(Send<DictFindSignature>(dict, kSelFind, key, valueOut, idOut));
}
inline int32_t DictFindKey(void* dict, const void* value, unsigned char* keyOut = nullptr) {
    return int32_t(Send<DictFindKeySignature>(dict, kSelFindKey, value, keyOut));
}
inline int32_t DictGetNthItem(void* dict, int16_t position, unsigned char* keyOut,
                              void* valueOut = nullptr) {
    return int32_t(Send<DictGetNthSignature>(dict, kSelGetNthItem, position, keyOut, valueOut));
}
inline int32_t DictSetNthItem(void* dict, int16_t position, const unsigned char* key,
                              const void* value) {
    return int32_t(Send<DictSetNthSignature>(dict, kSelSetNthItem, position, key, value));
}
inline int32_t DictDelNthItem(void* dict, int16_t position) {
    return int32_t(Send<DictDelNthSignature>(dict, kSelDelNthItem, position));
}
// The entry's bytes (key slot, then value); valid until the table next changes.
inline unsigned char* DictNthItemPointer(void* dict, int16_t position) {
    return reinterpret_cast<unsigned char*>(
        Send<DictNthPointerSignature>(dict, kSelGetNthItemPointer, position));
}
inline int32_t DictEnum(void* dict, DictionaryEnumProc callback) {
    return int32_t(Send<DictEnumSignature>(dict, kSelEnum, callback));
}
inline void DictSort(void* dict) { Send<DictSortSignature>(dict, kSelSort); }
inline int32_t DictFindById(void* dict, int16_t id, unsigned char* keyOut = nullptr,
                            void* valueOut = nullptr) {
    return int32_t(Send<DictFindByIdSignature>(dict, kSelFindByID, id, keyOut, valueOut));
}
// Find on a SortedDictionary that sorts lazily and is out of order, without
// sorting it: the same entry and value Find would answer, found by a pass
// over the entries as they lie, *position its place now (kNoEntry when
// absent). False, with nothing done, when the dictionary is in order or does
// not sort lazily (Find answers without sorting then) or holds more than
// `limit` entries. For small tables that change about as often as they are
// read and whose order nobody reads.
bool SortedDictFindUnsorted(void* dict, const unsigned char* key, void* valueOut, int32_t limit,
                            int32_t* position);
inline void DictSetLazySort(ClassRecord* sortedClass, int16_t flag) {
    SendClass<DictSetLazySortSignature>(sortedClass, kSelSetLazySort, flag);
}
inline int32_t DictGetLazySort(ClassRecord* sortedClass) {
    return int32_t(SendClass<DictGetLazySortSignature>(sortedClass, kSelGetLazySort));
}
