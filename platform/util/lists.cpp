/*
 * Stores fixed-size elements end to end in one resizable handle, and serves both lists and arrays
 * from the same helpers. The list and array functions turn away a null handle and pass the rest to
 * Init, Insert, Remove, Get and Set, which check indexes and move the bytes. A list wraps an array
 * record whose growth is 0, so it doubles when full. Growing may move the data, so its address is
 * fetched anew for each operation. Sorting works on plain memory, and SortArray hands it the
 * array's bytes.
 */
#include "platform/util/lists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/util/handles.h"

// Between calls count is at most capacity, and data has room for capacity * elementSize bytes.
// Bytes past count are leftovers or unused room.
struct ArrayRecord {
    Handle data;
    uint32_t elementSize;
    uint32_t count;
    uint32_t capacity;
    uint32_t growth;   // 0: double
};

struct ListRecord {
    ArrayRecord entries;
};

namespace {

// Takes no lock, so the address must not be kept across a MakeRoom call.
uint8_t* Bytes(ArrayRecord* a) { return static_cast<uint8_t*>(HandleData(a->data)); }

bool InRange(const ArrayRecord* a, int32_t index) { return index >= 0 && uint32_t(index) < a->count; }

// Fields are filled in only once the handle exists, so after false the caller has just the record
// itself to delete.
bool Init(ArrayRecord* a, uint32_t elementSize, uint32_t capacity, uint32_t growth) {
    if (elementSize == 0) return false;
    // Multiplied in 64 bits: 65536 elements of 65536 bytes would wrap to 0 in 32 bits and pass as
    // a tiny request.
    uint64_t bytes = uint64_t(elementSize) * capacity;
    if (bytes > UINT32_MAX) return false;
    a->data = AllocHandle(uint32_t(bytes));
    if (a->data == nullptr) return false;
    a->elementSize = elementSize;
    a->count = 0;
    a->capacity = capacity;
    a->growth = growth;
    return true;
}

// Ensures room for one more element. With growth 0 a capacity of 8 becomes 16; with growth 10 it
// becomes 18.
bool MakeRoom(ArrayRecord* a) {
    if (a->count < a->capacity) return true;
    // The minimum of 1 lets an array created with capacity 0 grow at all, since doubling 0 gives
    // 0.
    uint64_t step = a->growth != 0 ? a->growth : std::max<uint32_t>(a->capacity, 1);
    uint64_t capacity = uint64_t(a->capacity) + step;
    uint64_t bytes = capacity * a->elementSize;
    // Indexes and counts are handed out as int32_t, so the capacity may not pass INT32_MAX even
    // when the bytes would fit.
    if (bytes > UINT32_MAX || capacity > uint64_t(INT32_MAX)) return false;
    // Capacity changes only after the resize succeeded; on failure the record still describes the
    // old block.
    if (!ResizeHandle(a->data, uint32_t(bytes))) return false;
    a->capacity = uint32_t(capacity);
    return true;
}

// The element must lie outside this array's storage, because that storage may move or shift before
// the element is copied in.
int32_t Insert(ArrayRecord* a, int32_t index, const void* element) {
    // An index outside 0..count, including kNoIndex, becomes an append rather than an error.
    if (index < 0 || uint32_t(index) > a->count) index = int32_t(a->count);
    // Room comes first: the resize may move the data, so the base address is taken after it.
    if (!MakeRoom(a)) return kNoIndex;
    uint8_t* base = Bytes(a);
    size_t size = a->elementSize;
    // Opens a gap by shifting the tail up one slot. With count 5 and index 2, three elements move;
    // an append moves 0 bytes.
    std::memmove(base + (size_t(index) + 1) * size, base + size_t(index) * size, (a->count - uint32_t(index)) * size);
    std::memcpy(base + size_t(index) * size, element, size);
    ++a->count;
    return index;
}

bool Remove(ArrayRecord* a, int32_t index) {
    if (!InRange(a, index)) return false;
    uint8_t* base = Bytes(a);
    size_t size = a->elementSize;
    // Closes the gap by shifting the tail down. With count 5 and index 1, three elements move;
    // removing the last moves none. The capacity stays as it was.
    std::memmove(base + size_t(index) * size, base + (size_t(index) + 1) * size, (a->count - uint32_t(index) - 1) * size);
    --a->count;
    return true;
}

bool Get(ArrayRecord* a, int32_t index, void* element) {
    if (!InRange(a, index)) return false;
    std::memcpy(element, Bytes(a) + size_t(index) * a->elementSize, a->elementSize);
    return true;
}

bool Set(ArrayRecord* a, int32_t index, const void* element) {
    if (!InRange(a, index)) return false;
    // memmove allows the source to overlap the slot, as when the caller passes a pointer to this
    // very element.
    std::memmove(Bytes(a) + size_t(index) * a->elementSize, element, a->elementSize);
    return true;
}

}  // namespace

ListHandle NewList(uint32_t entrySize, uint32_t initialCapacity) {
    auto* list = new (std::nothrow) ListRecord{};
    if (list == nullptr) return nullptr;
    // An entry size of 0, a size beyond 32 bits or short memory ends here, and the empty record is
    // deleted again.
    if (!Init(&list->entries, entrySize, initialCapacity, 0)) {
        delete list;
        return nullptr;
    }
    return list;
}

void FreeList(ListHandle list) {
    if (list == nullptr) return;
    // The data handle is reachable only through the record, so it is freed first.
    FreeHandle(list->entries.data);
    delete list;
}

int32_t InsertListEntry(ListHandle list, int32_t index, const void* entry) {
    return list == nullptr ? kNoIndex : Insert(&list->entries, index, entry);
}

bool GetListEntry(ListHandle list, int32_t index, void* entry) {
    return list != nullptr && Get(&list->entries, index, entry);
}

bool SetListEntry(ListHandle list, int32_t index, const void* entry) {
    return list != nullptr && Set(&list->entries, index, entry);
}

bool DeleteListEntry(ListHandle list, int32_t index) { return list != nullptr && Remove(&list->entries, index); }

int32_t GetListCount(ListHandle list) { return list == nullptr ? 0 : int32_t(list->entries.count); }

// Linear search over raw bytes. Padding inside an entry counts too, so entries must be filled in
// the same way to match.
int32_t FindListEntry(ListHandle list, const void* entry) {
    if (list == nullptr) return kNoIndex;
    ArrayRecord* a = &list->entries;
    for (uint32_t i = 0; i < a->count; ++i) {
        if (std::memcmp(Bytes(a) + size_t(i) * a->elementSize, entry, a->elementSize) == 0) return int32_t(i);
    }
    return kNoIndex;
}

void ClearList(ListHandle list) {
    // Only the count is reset; the room stays and later inserts overwrite the old bytes.
    if (list != nullptr) list->entries.count = 0;
}

ArrayHandle NewArray(uint32_t elementSize, uint32_t initialCapacity, uint32_t growthStep) {
    auto* array = new (std::nothrow) ArrayRecord{};
    if (array == nullptr) return nullptr;
    if (!Init(array, elementSize, initialCapacity, growthStep)) {
        delete array;
        return nullptr;
    }
    return array;
}

void FreeArray(ArrayHandle array) {
    if (array == nullptr) return;
    FreeHandle(array->data);
    delete array;
}

int32_t AppendArrayElement(ArrayHandle array, const void* element) {
    // kNoIndex is out of range for Insert, which makes it an append.
    return array == nullptr ? kNoIndex : Insert(array, kNoIndex, element);
}

int32_t InsertArrayElement(ArrayHandle array, int32_t index, const void* element) {
    return array == nullptr ? kNoIndex : Insert(array, index, element);
}

bool RemoveArrayElement(ArrayHandle array, int32_t index) { return array != nullptr && Remove(array, index); }

bool GetArrayElement(ArrayHandle array, int32_t index, void* element) {
    return array != nullptr && Get(array, index, element);
}

bool SetArrayElement(ArrayHandle array, int32_t index, const void* element) {
    return array != nullptr && Set(array, index, element);
}

void* GetArrayElementPointer(ArrayHandle array, int32_t index) {
    if (array == nullptr || !InRange(array, index)) return nullptr;
    return Bytes(array) + size_t(index) * array->elementSize;
}

int32_t GetArrayCount(ArrayHandle array) { return array == nullptr ? 0 : int32_t(array->count); }

uint32_t GetArrayCapacity(ArrayHandle array) { return array == nullptr ? 0 : array->capacity; }

uint32_t GetArrayElementSize(ArrayHandle array) { return array == nullptr ? 0 : array->elementSize; }

void ClearArray(ArrayHandle array) {
    if (array != nullptr) array->count = 0;
}

bool SortElements(void* base, uint32_t count, uint32_t elementSize, SortCompareCallback compare, void* context) {
    // Fewer than two elements are already in order, and base is not touched, so it may then be
    // null.
    if (count < 2 || elementSize == 0) return true;
    auto* bytes = static_cast<uint8_t*>(base);
    // Sort an index vector, then lay the elements out in that order: elements
    // of any size move once, and the stable sort keeps equal elements' order.
    std::vector<uint32_t> order;
    std::vector<uint8_t> copy;
    // Both work areas are allocated before any element is written, so running out of memory here
    // leaves the order unchanged.
    try {
        order.resize(count);
        copy.assign(bytes, bytes + size_t(count) * elementSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    // The callback sees addresses inside the copy, not the caller's memory. It must order elements
    // consistently, as std::stable_sort requires.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        return compare(copy.data() + size_t(x) * elementSize, copy.data() + size_t(y) * elementSize, context) < 0;
    });
    // order[i] names the old position of the element that belongs in slot i: for 30, 10, 20 it
    // holds 1, 2, 0.
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(bytes + size_t(i) * elementSize, copy.data() + size_t(order[i]) * elementSize, elementSize);
    }
    return true;
}

bool SortArray(ArrayHandle array, SortCompareCallback compare, void* context) {
    if (array == nullptr) return false;
    // The data address is used until the sort ends, so compare must not resize or free this array.
    return SortElements(Bytes(array), array->count, array->elementSize, compare, context);
}
