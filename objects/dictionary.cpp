// Dictionary (DICT): an unordered table of {counted key, fixed-size value}
// entries in one growable block, searched linearly.
#include "objects/dictionary.h"

#include "objects/class_registration.h"
#include "objects/dictionary_entries.h"
#include "platform/util/pstring.h"

using dictionary_detail::CopyOut;
using dictionary_detail::InRange;
using dictionary_detail::LockedEntries;

ClassRecord* DictionaryClass = nullptr;

namespace {

uint16_t RoundUpEven(int32_t n) { return uint16_t((n + 1) & ~1); }

// A stored key keeps at most key maximum - 1 characters, and a counted
// string never more than 255.
uint32_t MaxKeyChars(const Dictionary* dict) {
    const uint32_t limit = uint32_t(dict->keyMax) - 1;
    return limit < kMaxCountedLength ? limit : kMaxCountedLength;
}

// Makes room for one more entry: the capacity grows by the growth step, but
// never beyond the 32,767 entries that signed 16-bit positions can count.
bool Grow(Dictionary* dict) {
    if (dict->capacity >= kMaxDictionaryEntries) return false;
    int32_t capacity = int32_t(dict->capacity) + dict->growStep;
    if (capacity > kMaxDictionaryEntries) capacity = kMaxDictionaryEntries;
    if (!ResizeHandle(dict->data, uint32_t(capacity) * dict->entrySize)) return false;
    dict->capacity = int16_t(capacity);
    return true;
}

void RemoveEntry(Dictionary* dict, int32_t position) {
    LockedEntries entries(dict);
    const uint32_t behind = uint32_t(dict->used - position - 1) * dict->entrySize;
    CopyBytes(entries.At(position + 1), entries.At(position), behind);
    --dict->used;
}

// The first entry, in position order, whose key equals the given one under
// the case-blind counted-string equality.
int32_t LinearSearch(const Dictionary* dict, const unsigned char* key) {
    LockedEntries entries(dict);
    for (int32_t n = 0; n < dict->used; ++n)
        if (EqualPStringsByMode(entries.At(n), key, kDictionaryCompareMode)) return n;
    return kNoEntry;
}

// ---- Operations, in method-table order ----------------------------------

intptr_t Dictionary_GetUsedItems(Dictionary* self) { return self->used; }

intptr_t Dictionary_GetGrowItems(Dictionary* self) { return self->growStep; }

intptr_t Dictionary_SetGrowItems(Dictionary* self, int16_t step) {
    self->growStep = step < 1 ? int16_t(1) : step;
    return 0;
}

intptr_t Dictionary_GetNameSize(Dictionary* self) { return self->keyMax; }

intptr_t Dictionary_GetValueSize(Dictionary* self) { return self->valueSize; }

// Never changes the slots: a size takes effect only when it fits the entry.
// A negative size would make every value copy run wild, so it changes nothing.
intptr_t Dictionary_SetValueSize(Dictionary* self, int16_t size) {
    if (size >= 0 && uint32_t(self->keySlot) + RoundUpEven(size) <= self->entrySize)
        self->valueSize = size;
    return 0;
}

intptr_t Dictionary_GetItemSize(Dictionary* self) { return self->entrySize; }

// Appends without looking for an equal key; a null value leaves the value
// bytes as the block held them.
intptr_t Dictionary_Add(Dictionary* self, const unsigned char* key, const void* value) {
    if (key == nullptr || key[0] == 0) return kNoEntry;
    if (self->used == self->capacity && !Grow(self)) return kNoEntry;
    LockedEntries entries(self);
    unsigned char* entry = entries.At(self->used);
    CopyPStringMax(key, entry, MaxKeyChars(self));
    if (value != nullptr) CopyBytes(value, entry + self->keySlot, uint32_t(self->valueSize));
    return self->used++;
}

intptr_t Dictionary_Del(Dictionary* self, const unsigned char* key) {
    if (key == nullptr || key[0] == 0) return kNoEntry;
    const int32_t position = LinearSearch(self, key);
    if (position != kNoEntry) RemoveEntry(self, position);
    return position;
}

intptr_t Dictionary_Find(Dictionary* self, const unsigned char* key, void* valueOut,
                         int16_t* /*idOut: NameDictionary's*/) {
    if (key == nullptr) return kNoEntry;
    const int32_t position = LinearSearch(self, key);
    if (position != kNoEntry && valueOut != nullptr) {
        LockedEntries entries(self);
        CopyOut(self, entries.At(position), nullptr, valueOut);
    }
    return position;
}

intptr_t Dictionary_FindKey(Dictionary* self, const void* value, unsigned char* keyOut) {
    if (value == nullptr) return kNoEntry;
    LockedEntries entries(self);
    const auto* wanted = static_cast<const unsigned char*>(value);
    for (int32_t n = 0; n < self->used; ++n) {
        const unsigned char* stored = entries.At(n) + self->keySlot;
        bool same = true;
        for (int32_t i = 0; i < self->valueSize && same; ++i) same = stored[i] == wanted[i];
        if (same) {
            CopyOut(self, entries.At(n), keyOut, nullptr);
            return n;
        }
    }
    return kNoEntry;
}

intptr_t Dictionary_GetNthItem(Dictionary* self, int16_t position, unsigned char* keyOut,
                               void* valueOut) {
    if (!InRange(self, position)) return kNoEntry;
    LockedEntries entries(self);
    CopyOut(self, entries.At(position), keyOut, valueOut);
    return position;
}

intptr_t Dictionary_SetNthItem(Dictionary* self, int16_t position, const unsigned char* key,
                               const void* value) {
    if (!InRange(self, position) || (key != nullptr && key[0] == 0)) return kNoEntry;
    LockedEntries entries(self);
    unsigned char* entry = entries.At(position);
    if (key != nullptr) CopyPStringMax(key, entry, MaxKeyChars(self));
    if (value != nullptr) CopyBytes(value, entry + self->keySlot, uint32_t(self->valueSize));
    return position;
}

intptr_t Dictionary_DelNthItem(Dictionary* self, int16_t position) {
    if (!InRange(self, position)) return kNoEntry;
    RemoveEntry(self, position);
    return position;
}

// The address stays valid until an operation grows, shrinks or reorders the
// table; it is handed out unlocked, as the block only moves when it grows.
intptr_t Dictionary_GetNthItemPointer(Dictionary* self, int16_t position) {
    if (!InRange(self, position)) return 0;
    auto* base = static_cast<unsigned char*>(HandleData(self->data));
    return reinterpret_cast<intptr_t>(base + uint32_t(position) * self->entrySize);
}

// The count and the block are taken once: the callback must not add or
// delete entries.
intptr_t Dictionary_Enum(Dictionary* self, DictionaryEnumProc callback) {
    if (callback == nullptr) return kNoEntry;
    const int32_t count = self->used;
    const uint16_t keySlot = self->keySlot;
    LockedEntries entries(self);
    for (int32_t n = 0; n < count; ++n) {
        unsigned char* entry = entries.At(n);
        if (!callback(n, entry, entry + keySlot)) return n;
    }
    return kNoEntry;
}

intptr_t Dictionary_Free(Dictionary* self) {
    FreeHandle(self->data);
    self->data = nullptr;
    return SendSuper<intptr_t()>(DictionaryClass, self, kSelFree);
}

// The data block is allocated before the object, so a dictionary never
// exists without one.
intptr_t Dictionary_New(ClassRecord* classRecord, int16_t keyMax, int16_t valueSize,
                        int16_t capacity) {
    if (keyMax <= 0 || valueSize < 0 || capacity < 0) return 0;
    const uint16_t keySlot = RoundUpEven(keyMax);
    const uint16_t valueSlot = RoundUpEven(valueSize);
    // The entry size is a 16-bit field; larger entries are refused rather
    // than wrapped round.
    if (uint32_t(keySlot) + valueSlot > 0xffffu) return 0;
    const uint16_t entrySize = uint16_t(keySlot + valueSlot);
    Handle data = AllocHandle(uint32_t(capacity) * entrySize);
    if (data == nullptr) return 0;
    auto* dict = reinterpret_cast<Dictionary*>(
        SendSuper<intptr_t()>(DictionaryClass, classRecord, kSelNew));
    if (dict == nullptr) {
        FreeHandle(data);
        return 0;
    }
    dict->keyMax = keyMax;
    dict->valueSize = valueSize;
    dict->keySlot = keySlot;
    dict->valueSlot = valueSlot;
    dict->growStep = 1;
    dict->capacity = capacity;
    dict->used = 0;
    dict->entrySize = entrySize;
    dict->data = data;
    return reinterpret_cast<intptr_t>(dict);
}

const MethodBinding kNewOperations[] = {
    Bind<&Dictionary_GetUsedItems>(kSelGetUsedItems),
    Bind<&Dictionary_GetGrowItems>(kSelGetGrowItems),
    Bind<&Dictionary_SetGrowItems>(kSelSetGrowItems),
    Bind<&Dictionary_GetNameSize>(kSelGetNameSize),
    Bind<&Dictionary_GetValueSize>(kSelGetValueSize),
    Bind<&Dictionary_SetValueSize>(kSelSetValueSize),
    Bind<&Dictionary_GetItemSize>(kSelGetItemSize),
    Bind<&Dictionary_Add>(kSelAdd),
    Bind<&Dictionary_Del>(kSelDel),
    Bind<&Dictionary_Find>(kSelFind),
    Bind<&Dictionary_FindKey>(kSelFindKey),
    Bind<&Dictionary_GetNthItem>(kSelGetNthItem),
    Bind<&Dictionary_SetNthItem>(kSelSetNthItem),
    Bind<&Dictionary_DelNthItem>(kSelDelNthItem),
    Bind<&Dictionary_GetNthItemPointer>(kSelGetNthItemPointer),
    Bind<&Dictionary_Enum>(kSelEnum),
};

const MethodBinding kOverrides[] = {
    Bind<&Dictionary_Free>(kSelFree),
    Bind<&Dictionary_New>(kSelNew),
};

}  // namespace

const ClassRegistration kDictionaryRegistration = {
    &DictionaryClass,
    kDictionaryClassDataSize,
    sizeof(Dictionary),
    kNewOperations,
    kOverrides,
    nullptr,
    nullptr,
};
