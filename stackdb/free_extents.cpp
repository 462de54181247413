#include "stackdb/free_extents.h"

#include <cstddef>
#include <new>

uint32_t BlockSpaceNeeded(uint32_t usedLength) {
    if (usedLength <= kBlockUnit) return kBlockUnit;
    uint64_t space = (uint64_t(usedLength) + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
    return space > 0xFFFFFFE0u ? 0xFFFFFFE0u : uint32_t(space);
}

bool StaysInPlace(uint32_t need, uint32_t present, bool encoded) {
    return need <= present && present - need <= (encoded ? kInPlaceSlackEncoded : kInPlaceSlackPlain);
}

bool TakesWholeExtent(uint32_t need, uint32_t extent, bool encoded) {
    return need <= extent && extent - need < (encoded ? kWholeExtentSlackEncoded : kWholeExtentSlackPlain);
}

// ---- FreeExtentList

void FreeExtentList::Initialise(std::vector<uint8_t>& payload, uint32_t capacity) {
    payload.assign(kFreeListExtents + kFreeExtentBytes * size_t(capacity), 0);
    FreeExtentList(payload).SetField(kFreeListCapacityField, capacity);
}

namespace {

uint32_t ReadU32(const std::vector<uint8_t>& bytes, uint32_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

}  // namespace

bool FreeExtentList::IsWellFormed(const std::vector<uint8_t>& payload) {
    if (payload.size() < kFreeListExtents) return false;
    uint64_t slots = (payload.size() - kFreeListExtents) / kFreeExtentBytes;
    uint32_t capacity = ReadU32(payload, kFreeListCapacityField);
    return capacity <= slots && ReadU32(payload, kFreeListCountField) <= capacity;
}

uint32_t FreeExtentList::Field(uint32_t at) const { return ReadU32(payload_, at); }

void FreeExtentList::SetField(uint32_t at, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) payload_[at + i] = uint8_t(value >> (8 * i));
}

uint32_t FreeExtentList::Capacity() const { return Field(kFreeListCapacityField); }
uint32_t FreeExtentList::Count() const { return Field(kFreeListCountField); }
uint32_t FreeExtentList::LargestSize() const { return Field(kFreeListLargestSizeField); }
uint32_t FreeExtentList::LargestOffset() const { return Field(kFreeListLargestOffsetField); }

FreeExtent FreeExtentList::At(uint32_t index) const {
    uint32_t at = kFreeListExtents + kFreeExtentBytes * index;
    return FreeExtent{Field(at), Field(at + 4)};
}

void FreeExtentList::Put(uint32_t index, FreeExtent e) {
    uint32_t at = kFreeListExtents + kFreeExtentBytes * index;
    SetField(at, e.size);
    SetField(at + 4, e.offset);
}

std::vector<FreeExtent> FreeExtentList::Extents() const {
    std::vector<FreeExtent> all;
    for (uint32_t i = 0; i < Count(); ++i) all.push_back(At(i));
    return all;
}

uint32_t FreeExtentList::TotalSize() const {
    uint64_t total = 0;
    for (uint32_t i = 0; i < Count(); ++i) total += At(i).size;
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);
}

void FreeExtentList::SetLargest(FreeExtent e) {
    SetField(kFreeListLargestSizeField, e.size);
    SetField(kFreeListLargestOffsetField, e.offset);
}

void FreeExtentList::RecomputeLargest() {
    FreeExtent largest{0, 0};
    for (uint32_t i = 0; i < Count(); ++i) {
        if (At(i).size > largest.size) largest = At(i);
    }
    SetLargest(largest);
}

bool FreeExtentList::Resize(uint32_t capacity) {
    try {
        payload_.resize(kFreeListExtents + kFreeExtentBytes * size_t(capacity), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    SetField(kFreeListCapacityField, capacity);
    return true;
}

bool FreeExtentList::Take(uint32_t size, FreeExtent* taken) {
    uint32_t count = Count();
    uint32_t index = 0;
    while (index < count && At(index).size < size) ++index;
    if (index == count) return false;
    FreeExtent found = At(index);
    for (uint32_t i = index; i + 1 < count; ++i) Put(i, At(i + 1));
    Put(count - 1, FreeExtent{0, 0});
    SetField(kFreeListCountField, --count);
    if (found.size == LargestSize() && found.offset == LargestOffset()) RecomputeLargest();
    // Shrinking never fails; a failure would only keep the slots.
    uint32_t capacity = Capacity();
    if (capacity >= kFreeListInitialCapacity + 1 && count < capacity - kFreeListCapacityStep) {
        Resize(capacity - kFreeListCapacityStep);
    }
    *taken = found;
    return true;
}

bool FreeExtentList::Enter(FreeExtent run) {
    if (run.size == 0) return true;
    uint32_t count = Count();
    // A neighbour that ends where the run begins is preferred; a run between
    // two free neighbours joins only that one.
    int32_t grown = -1;
    for (uint32_t i = 0; i < count && grown < 0; ++i) {
        FreeExtent e = At(i);
        if (uint64_t(e.offset) + e.size == run.offset) {
            Put(i, FreeExtent{e.size + run.size, e.offset});
            grown = int32_t(i);
        }
    }
    for (uint32_t i = 0; i < count && grown < 0; ++i) {
        FreeExtent e = At(i);
        if (uint64_t(run.offset) + run.size == e.offset) {
            Put(i, FreeExtent{e.size + run.size, run.offset});
            grown = int32_t(i);
        }
    }
    if (grown >= 0) {
        uint32_t at = uint32_t(grown);
        FreeExtent e = At(at);
        if (e.size > LargestSize()) SetLargest(e);
        // Keep the size order: move it past every following smaller extent.
        while (at + 1 < count && At(at + 1).size < e.size) {
            Put(at, At(at + 1));
            Put(++at, e);
        }
        return true;
    }
    if (count == Capacity() && !Resize(Capacity() + kFreeListCapacityStep)) return false;
    uint32_t index = 0;
    while (index < count && At(index).size < run.size) ++index;
    for (uint32_t i = count; i > index; --i) Put(i, At(i - 1));
    Put(index, run);
    SetField(kFreeListCountField, count + 1);
    if (run.size > LargestSize()) SetLargest(run);
    return true;
}

// ---- PendingReleases

void PendingReleases::Begin() {
    items_.clear();
    try {
        items_.reserve(kInitialCapacity);
    } catch (const std::bad_alloc&) {
        // Room is then taken release by release.
    }
}

bool PendingReleases::Add(FreeExtent run) {
    try {
        items_.push_back(run);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PendingReleases::Clear() { items_.clear(); }
