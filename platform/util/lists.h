// Lists and dynamic arrays of fixed-size entries, addressed by index from 0.
// Entries are copied in and out; the storage is a movable handle, so a
// pointer from GetArrayElementPointer is good only until the next change.
#pragma once
#include <cstdint>

struct ListRecord;
using ListHandle = ListRecord*;
struct ArrayRecord;
using ArrayHandle = ArrayRecord*;

// Index answered for "none".
constexpr int32_t kNoIndex = -1;

// Lists: grow as needed (doubling), entries keep their order.
ListHandle NewList(uint32_t entrySize, uint32_t initialCapacity);
void FreeList(ListHandle list);
// Inserts before `index`; an index of -1 or at or past the count appends.
// Answers the index of the new entry, -1 when memory is short.
int32_t InsertListEntry(ListHandle list, int32_t index, const void* entry);
// Copies entry `index` out; false for an index out of range.
bool GetListEntry(ListHandle list, int32_t index, void* entry);
bool SetListEntry(ListHandle list, int32_t index, const void* entry);
bool DeleteListEntry(ListHandle list, int32_t index);
int32_t GetListCount(ListHandle list);
// Index of the first entry whose bytes equal `entry`; -1 when none.
int32_t FindListEntry(ListHandle list, const void* entry);
void ClearList(ListHandle list);

// Arrays: `initialCapacity` elements of room to start with; when full, the
// room grows by `growthStep` elements (0 doubles it). Room never shrinks
// except through FreeArray.
ArrayHandle NewArray(uint32_t elementSize, uint32_t initialCapacity, uint32_t growthStep);
void FreeArray(ArrayHandle array);
// Answers the new element's index, -1 when the room cannot grow (the array
// is then unchanged).
int32_t AppendArrayElement(ArrayHandle array, const void* element);
// Inserts before `index` (-1 or the count appends); the index or -1.
int32_t InsertArrayElement(ArrayHandle array, int32_t index, const void* element);
bool RemoveArrayElement(ArrayHandle array, int32_t index);
bool GetArrayElement(ArrayHandle array, int32_t index, void* element);
bool SetArrayElement(ArrayHandle array, int32_t index, const void* element);
// Direct address of an element; null out of range. Stale after any change.
void* GetArrayElementPointer(ArrayHandle array, int32_t index);
int32_t GetArrayCount(ArrayHandle array);
uint32_t GetArrayCapacity(ArrayHandle array);
uint32_t GetArrayElementSize(ArrayHandle array);
// Forgets the elements, keeping the room.
void ClearArray(ArrayHandle array);

// Ordering of two elements: negative, 0 or positive. `context` is passed
// through from the caller.
using SortCompareCallback = int (*)(const void* a, const void* b, void* context);
// Sorts the elements. The sort is stable: elements that compare equal keep
// their order, so sorting by one key after another works as scripts expect.
// False when no memory for the work area could be had (order unchanged).
bool SortArray(ArrayHandle array, SortCompareCallback compare, void* context);
// The same over plain memory: `count` elements of `elementSize` bytes.
bool SortElements(void* base, uint32_t count, uint32_t elementSize, SortCompareCallback compare,
                  void* context);
