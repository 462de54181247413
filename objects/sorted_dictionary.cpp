// SortedDictionary (SDCT): a dictionary whose entries are grouped by the
// bucket of their first letter and by length, found through a 27-bucket
// letter index. Sorting waits for the first lookup after a change while the
// class's lazy-sort flag is set, so a vocabulary of hundreds of words is
// sorted once.
#include <algorithm>

#include "objects/class_registration.h"
#include "objects/dictionary.h"
#include "objects/dictionary_entries.h"

using dictionary_detail::BucketOf;
using dictionary_detail::CopyOut;
using dictionary_detail::LockedEntries;

ClassRecord* SortedDictionaryClass = nullptr;

namespace {

bool SortsLazily(const void* dict) {
    return (LazySortFlag(ClassOf(dict)) & 1) != 0;
}

bool IsSorted(const SortedDictionary* dict) { return (dict->flags & kDictionarySorted) != 0; }

// Only the bucket of the first character and the length take part in the
// order; later characters do not.
struct SortKey {
    int bucket;
    int length;
};

SortKey KeyOf(const unsigned char* entry) { return SortKey{BucketOf(entry), entry[0]}; }

bool SortsBelow(SortKey a, SortKey b) {
    return a.bucket < b.bucket || (a.bucket == b.bucket && a.length < b.length);
}

// The quicksort over the inclusive range [low, high] whose exchanges decide
// where entries with equal sort keys end up; callers rely on that order.
void QuickSort(const LockedEntries& entries, uint16_t entrySize, int32_t low, int32_t high) {
    for (;;) {
        const SortKey pivot = KeyOf(entries.At(low + (high - low) / 2));
        int32_t i = low;
        int32_t j = high;
        do {
            while (SortsBelow(KeyOf(entries.At(i)), pivot)) ++i;
            while (SortsBelow(pivot, KeyOf(entries.At(j)))) --j;
            if (i <= j) {
                std::swap_ranges(entries.At(i), entries.At(i) + entrySize, entries.At(j));
                ++i;
                --j;
            }
        } while (j >= i);
        // [low, j] and [i, high] are disjoint, so sorting them in either
        // order gives the same table; taking the smaller one first keeps the
        // recursion shallow.
        const bool left = j > low;
        const bool right = i < high;
        if (left && right) {
            if (j - low < high - i) {
                QuickSort(entries, entrySize, low, j);
                low = i;
            } else {
                QuickSort(entries, entrySize, i, high);
                high = j;
            }
        } else if (left) {
            high = j;
        } else if (right) {
            low = i;
        } else {
            return;
        }
    }
}

void RebuildLetterIndex(SortedDictionary* self) {
    const Dictionary* dict = &self->dictionary;
    for (LetterIndexEntry& bucket : self->letterIndex) bucket = LetterIndexEntry{0, 0};
    LockedEntries entries(dict);
    uint32_t offset = 0;
    for (int32_t n = 0; n < dict->used; ++n, offset += dict->entrySize) {
        LetterIndexEntry& bucket = self->letterIndex[BucketOf(entries.At(n))];
        if (bucket.count == 0) bucket.offset = offset;
        ++bucket.count;
    }
}

void SortEntries(SortedDictionary* self) {
    if (IsSorted(self)) return;
    const Dictionary* dict = &self->dictionary;
    if (dict->used > 1) {
        LockedEntries entries(dict);
        QuickSort(entries, dict->entrySize, 0, dict->used - 1);
    }
    RebuildLetterIndex(self);
    self->flags |= kDictionarySorted;
}

// ---- New operations -------------------------------------------------------

intptr_t SortedDictionary_Sort(SortedDictionary* self) {
    SortEntries(self);
    return 0;
}

intptr_t SortedDictionary_SetLazySort(ClassRecord* classRecord, int16_t flag) {
    LazySortFlag(classRecord) = flag;
    return 0;
}

intptr_t SortedDictionary_GetLazySort(ClassRecord* classRecord) {
    return LazySortFlag(classRecord);
}

// ---- Overrides, in table order --------------------------------------------

intptr_t SortedDictionary_Init(SortedDictionary* self) {
    SendSuper<intptr_t()>(SortedDictionaryClass, self, kSelInit);
    self->flags = 0;
    for (LetterIndexEntry& bucket : self->letterIndex) bucket = LetterIndexEntry{0, 0};
    return 0;
}

intptr_t SortedDictionary_Free(SortedDictionary* self) {
    return SendSuper<intptr_t()>(SortedDictionaryClass, self, kSelFree);
}

// Answers the position Dictionary's Add stored the entry at; with lazy
// sorting that is the last position until the next lookup sorts.
intptr_t SortedDictionary_Add(SortedDictionary* self, const unsigned char* key,
                              const void* value) {
    const intptr_t position =
        SendSuper<DictAddSignature>(SortedDictionaryClass, self, kSelAdd, key, value);
    if (position != kNoEntry) {
        self->flags &= uint16_t(~kDictionarySorted);
        if (!SortsLazily(self)) SortEntries(self);
    }
    return position;
}

// Deletion keeps the order, so the sorted flag stays; only the index moves.
// A table waiting for its lazy sort has no index to keep: the sort builds it.
intptr_t SortedDictionary_Del(SortedDictionary* self, const unsigned char* key) {
    const intptr_t position = SendSuper<DictDelSignature>(SortedDictionaryClass, self, kSelDel, key);
    if (position != kNoEntry && IsSorted(self)) RebuildLetterIndex(self);
    return position;
}

intptr_t SortedDictionary_DelNthItem(SortedDictionary* self, int16_t position) {
    const intptr_t result =
        SendSuper<DictDelNthSignature>(SortedDictionaryClass, self, kSelDelNthItem, position);
    if (result != kNoEntry && IsSorted(self)) RebuildLetterIndex(self);
    return result;
}

// The bucket search: ignores the case of the first letter (only its bucket
// counts) and compares every later character exactly.
intptr_t SortedDictionary_Find(SortedDictionary* self, const unsigned char* key, void* valueOut,
                               int16_t* idOut) {
    if (!IsSorted(self)) {
        if (!SortsLazily(self))
            return SendSuper<DictFindSignature>(SortedDictionaryClass, self, kSelFind, key,
                                                valueOut, idOut);
        SortEntries(self);
    }
    // The empty test comes before the bucket, which reads the first character.
    if (key == nullptr || key[0] == 0) return kNoEntry;
    const LetterIndexEntry& bucket = self->letterIndex[BucketOf(key)];
    if (bucket.count == 0) return kNoEntry;
    const Dictionary* dict = &self->dictionary;
    LockedEntries entries(dict);
    const int32_t first = int32_t(bucket.offset / dict->entrySize);
    const int length = key[0];
    for (int32_t n = first; n < first + bucket.count; ++n) {
        const unsigned char* entry = entries.At(n);
        if (entry[0] == length && (length == 1 || std::equal(key + 2, key + 1 + length, entry + 2))) {
            CopyOut(dict, entry, nullptr, valueOut);
            return n;
        }
        // The rest of the bucket is longer still.
        if (entry[0] > length) return kNoEntry;
    }
    return kNoEntry;
}

// Positions count in sort order.
intptr_t SortedDictionary_GetNthItem(SortedDictionary* self, int16_t position,
                                     unsigned char* keyOut, void* valueOut) {
    if (!IsSorted(self) && SortsLazily(self)) SortEntries(self);
    return SendSuper<DictGetNthSignature>(SortedDictionaryClass, self, kSelGetNthItem, position,
                                          keyOut, valueOut);
}

intptr_t SortedDictionary_SetNthItem(SortedDictionary* self, int16_t position,
                                     const unsigned char* key, const void* value) {
    if (key != nullptr) self->flags &= uint16_t(~kDictionarySorted);
    return SendSuper<DictSetNthSignature>(SortedDictionaryClass, self, kSelSetNthItem, position,
                                          key, value);
}

// Every sorted dictionary of the program sorts lazily; subclasses registered
// afterwards inherit the flag with the class data.
intptr_t SortedDictionary_InitClass(ClassRecord* classRecord) {
    LazySortFlag(classRecord) = 1;
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&SortedDictionary_Sort>(kSelSort),
    Bind<&SortedDictionary_SetLazySort>(kSelSetLazySort),
    Bind<&SortedDictionary_GetLazySort>(kSelGetLazySort),
};

const MethodBinding kOverrides[] = {
    Bind<&SortedDictionary_Init>(kSelInit),
    Bind<&SortedDictionary_Free>(kSelFree),
    Bind<&SortedDictionary_Add>(kSelAdd),
    Bind<&SortedDictionary_Del>(kSelDel),
    Bind<&SortedDictionary_DelNthItem>(kSelDelNthItem),
    Bind<&SortedDictionary_Find>(kSelFind),
    Bind<&SortedDictionary_GetNthItem>(kSelGetNthItem),
    Bind<&SortedDictionary_SetNthItem>(kSelSetNthItem),
    Bind<&SortedDictionary_InitClass>(kSelInitClass),
};

}  // namespace

bool SortedDictFindUnsorted(void* dict, const unsigned char* key, void* valueOut, int32_t limit,
                            int32_t* position) {
    auto* self = static_cast<SortedDictionary*>(dict);
    if (self == nullptr || IsSorted(self) || !SortsLazily(self) || self->dictionary.used > limit) return false;
    *position = kNoEntry;
    if (key == nullptr || key[0] == 0) return true;
    // As SortedDictionary_Find compares within a bucket: the first character
    // by its bucket, then the length and the other characters.
    const int bucket = BucketOf(key);
    const int length = key[0];
    const Dictionary* d = &self->dictionary;
    LockedEntries entries(d);
    for (int32_t n = 0; n < d->used; ++n) {
        const unsigned char* entry = entries.At(n);
        if (entry[0] == length && BucketOf(entry) == bucket &&
            (length == 1 || std::equal(key + 2, key + 1 + length, entry + 2))) {
            CopyOut(d, entry, nullptr, valueOut);
            *position = n;
            return true;
        }
    }
    return true;
}

int16_t& LazySortFlag(ClassRecord* sortedDictionaryClass) {
    return *reinterpret_cast<int16_t*>(
        static_cast<unsigned char*>(ClassVariables(sortedDictionaryClass)) + kLazySortOffset);
}

const ClassRegistration kSortedDictionaryRegistration = {
    &SortedDictionaryClass,
    kSortedDictionaryClassDataSize,
    sizeof(SortedDictionary),
    kNewOperations,
    kOverrides,
    &SortedDictionary_InitClass,
    nullptr,
};
