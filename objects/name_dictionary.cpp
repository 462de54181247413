// NameDictionary (NIDC): a sorted dictionary that gives each entry a running
// 16-bit id, kept in the entry's last two bytes so that it survives sorting
// and the deletion of other entries. SortedNameDictionary (NSDC): a sorted
// dictionary whose values are counted names.
#include <algorithm>
#include <cstring>
#include <vector>

#include "objects/class_registration.h"
#include "objects/dictionary.h"
#include "objects/dictionary_entries.h"
#include "platform/util/pstring.h"

using dictionary_detail::CopyOut;
using dictionary_detail::LockedEntries;

ClassRecord* NameDictionaryClass = nullptr;
ClassRecord* SortedNameDictionaryClass = nullptr;

namespace {

// SortedDictionary's Find, fetched once by the class initialisation: every
// name lookup of the script engine passes through it.
MethodFunction sortedFind = nullptr;

// The highest id; past it ids would repeat or turn into -1, "none".
constexpr int16_t kMaxNameId = 32767;

int16_t IdAt(const Dictionary* dict, const unsigned char* entry) {
    int16_t id;
    std::memcpy(&id, entry + dict->entrySize - kNameIdBytes, sizeof id);
    return id;
}

void StoreId(const Dictionary* dict, int32_t position, int16_t id) {
    LockedEntries entries(dict);
    std::memcpy(entries.At(position) + dict->entrySize - kNameIdBytes, &id, sizeof id);
}

bool IsSorted(const NameDictionary* dict) {
    return (dict->sorted.flags & kDictionarySorted) != 0;
}

bool SortsLazily(const void* dict) { return (LazySortFlag(ClassOf(dict)) & 1) != 0; }

// ---- NameDictionary: new operation ----------------------------------------

intptr_t NameDictionary_FindByID(NameDictionary* self, int16_t id, unsigned char* keyOut,
                                 void* valueOut) {
    if (!IsSorted(self) && SortsLazily(self)) Send<DictSortSignature>(self, kSelSort);
    const Dictionary* dict = &self->sorted.dictionary;
    LockedEntries entries(dict);
    for (int32_t n = 0; n < dict->used; ++n) {
        if (IdAt(dict, entries.At(n)) == id) {
            CopyOut(dict, entries.At(n), keyOut, valueOut);
            return n;
        }
    }
    return kNoEntry;
}

// ---- NameDictionary: overrides, in table order -----------------------------

intptr_t NameDictionary_Init(NameDictionary* self) {
    SendSuper<intptr_t()>(NameDictionaryClass, self, kSelInit);
    self->lastId = -1;
    return 0;
}

// Answers the new entry's id, not its position.
intptr_t NameDictionary_Add(NameDictionary* self, const unsigned char* key, const void* value) {
    if (self->lastId == kMaxNameId) return kNoEntry;
    intptr_t position;
    if (SortsLazily(self)) {
        position = SendSuper<DictAddSignature>(NameDictionaryClass, self, kSelAdd, key, value);
        if (position == kNoEntry) return kNoEntry;
        StoreId(&self->sorted.dictionary, int32_t(position), ++self->lastId);
    } else {
        // A class that sorts at once: append through Dictionary's Add and
        // write the id before sorting, so that it lands in the new entry.
        position = CallMethod<DictAddSignature>(LookupMethod(DictionaryClass, kSelAdd), self, key,
                                                value);
        if (position == kNoEntry) return kNoEntry;
        StoreId(&self->sorted.dictionary, int32_t(position), ++self->lastId);
        self->sorted.flags &= uint16_t(~kDictionarySorted);
        Send<DictSortSignature>(self, kSelSort);
    }
    return self->lastId;
}

intptr_t NameDictionary_Find(NameDictionary* self, const unsigned char* key, void* valueOut,
                             int16_t* idOut) {
    const MethodFunction find =
        sortedFind != nullptr ? sortedFind : LookupMethod(SortedDictionaryClass, kSelFind);
    const intptr_t position = CallMethod<DictFindSignature>(find, self, key, valueOut, nullptr);
    if (position != kNoEntry && idOut != nullptr) {
        const Dictionary* dict = &self->sorted.dictionary;
        LockedEntries entries(dict);
        *idOut = IdAt(dict, entries.At(int32_t(position)));
    }
    return position;
}

intptr_t NameDictionary_InitClass(ClassRecord* classRecord) {
    sortedFind = LookupMethod(classRecord->superclass, kSelFind);
    return 0;
}

// The table is made with room for the id behind the value; the visible value
// size is then set back, so value copies never touch the id.
intptr_t NameDictionary_New(ClassRecord* classRecord, int16_t keyMax, int16_t valueSize,
                            int16_t capacity) {
    if (valueSize < 0 || int32_t(valueSize) + kNameIdBytes > INT16_MAX) return 0;
    void* dict = reinterpret_cast<void*>(SendSuper<DictNewSignature>(
        NameDictionaryClass, classRecord, kSelNew, keyMax, int16_t(valueSize + kNameIdBytes),
        capacity));
    if (dict == nullptr) return 0;
    Send<DictSetSizeSignature>(dict, kSelSetValueSize, valueSize);
    return reinterpret_cast<intptr_t>(dict);
}

const MethodBinding kNameNewOperations[] = {
    Bind<&NameDictionary_FindByID>(kSelFindByID),
};

const MethodBinding kNameOverrides[] = {
    Bind<&NameDictionary_Init>(kSelInit),
    Bind<&NameDictionary_Add>(kSelAdd),
    Bind<&NameDictionary_Find>(kSelFind),
    Bind<&NameDictionary_InitClass>(kSelInitClass),
    Bind<&NameDictionary_New>(kSelNew),
};

// ---- SortedNameDictionary --------------------------------------------------

// The value name goes through a cleared buffer of at least 256 bytes, of
// which the first value-size bytes are stored. A name too long for the value
// is cut to value size - 1 characters, so that the stored value is always a
// whole counted name.
intptr_t SortedNameDictionary_Add(SortedNameDictionary* self, const unsigned char* key,
                                  const void* valueName) {
    if (valueName == nullptr)
        return SendSuper<DictAddSignature>(SortedNameDictionaryClass, self, kSelAdd, key, nullptr);
    const int32_t valueSize = self->sorted.dictionary.valueSize;
    std::vector<unsigned char> buffer(std::max<size_t>(kNameValueBuffer, size_t(valueSize)), 0);
    const uint32_t room = valueSize > 0 ? uint32_t(valueSize - 1) : 0;
    CopyPStringMax(static_cast<const unsigned char*>(valueName), buffer.data(),
                   std::min(room, kMaxCountedLength));
    return SendSuper<DictAddSignature>(SortedNameDictionaryClass, self, kSelAdd, key,
                                       buffer.data());
}

const MethodBinding kSortedNameOverrides[] = {
    Bind<&SortedNameDictionary_Add>(kSelAdd),
};

}  // namespace

const ClassRegistration kNameDictionaryRegistration = {
    &NameDictionaryClass,
    kSortedDictionaryClassDataSize,
    sizeof(NameDictionary),
    kNameNewOperations,
    kNameOverrides,
    &NameDictionary_InitClass,
    nullptr,
};

const ClassRegistration kSortedNameDictionaryRegistration = {
    &SortedNameDictionaryClass,
    kSortedDictionaryClassDataSize,
    sizeof(SortedNameDictionary),
    {},
    kSortedNameOverrides,
    nullptr,
    nullptr,
};
