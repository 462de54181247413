#include "stackdb/free_extents.h"

#include <bit>
#include <cstddef>
#include <cstring>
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

namespace {

// Little-endian 32-bit values of the stored layout.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

void Store32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

}  // namespace

void FreeExtentList::Initialise(std::vector<uint8_t>& payload, uint32_t capacity) {
    payload.assign(kFreeListExtents + kFreeExtentBytes * size_t(capacity), 0);
    FreeExtentList(payload).SetField(kFreeListCapacityField, capacity);
}

namespace {

uint32_t ReadU32(const std::vector<uint8_t>& bytes, uint32_t at) { return Load32(bytes.data() + at); }

}  // namespace

bool FreeExtentList::IsWellFormed(const std::vector<uint8_t>& payload) {
    if (payload.size() < kFreeListExtents) return false;
    uint64_t slots = (payload.size() - kFreeListExtents) / kFreeExtentBytes;
    uint32_t capacity = ReadU32(payload, kFreeListCapacityField);
    return capacity <= slots && ReadU32(payload, kFreeListCountField) <= capacity;
}

uint32_t FreeExtentList::Field(uint32_t at) const { return ReadU32(payload_, at); }

void FreeExtentList::SetField(uint32_t at, uint32_t value) { Store32(payload_.data() + at, value); }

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

// The scans below touch every extent of a list that can hold thousands, so
// they read the slots directly and move runs of slots with memmove.

uint32_t FreeExtentList::FirstAtLeast(uint32_t size, uint32_t from) const {
    const uint8_t* slots = payload_.data() + kFreeListExtents;
    uint32_t count = Count();
    uint32_t i = from;
    while (i < count && Load32(slots + kFreeExtentBytes * i) < size) ++i;
    return i;
}

void FreeExtentList::MoveSlots(uint32_t from, uint32_t to, uint32_t count) {
    uint8_t* slots = payload_.data() + kFreeListExtents;
    std::memmove(slots + kFreeExtentBytes * to, slots + kFreeExtentBytes * from, kFreeExtentBytes * size_t(count));
}

bool FreeExtentList::Take(uint32_t size, FreeExtent* taken) {
    uint32_t count = Count();
    uint32_t index = FirstAtLeast(size, 0);
    if (index == count) return false;
    FreeExtent found = At(index);
    MoveSlots(index + 1, index, count - 1 - index);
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
    // two free neighbours joins only that one. One pass finds both kinds.
    const uint8_t* slots = payload_.data() + kFreeListExtents;
    uint64_t runEnd = uint64_t(run.offset) + run.size;
    int64_t lower = -1;
    int64_t upper = -1;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = Load32(slots + kFreeExtentBytes * i);
        uint32_t offset = Load32(slots + kFreeExtentBytes * i + 4);
        if (uint64_t(offset) + size == run.offset) {
            lower = i;
            break;
        }
        if (upper < 0 && offset == runEnd) upper = i;
    }
    if (lower >= 0 || upper >= 0) {
        uint32_t at = uint32_t(lower >= 0 ? lower : upper);
        FreeExtent e = At(at);
        e = lower >= 0 ? FreeExtent{e.size + run.size, e.offset} : FreeExtent{e.size + run.size, run.offset};
        if (e.size > LargestSize()) SetLargest(e);
        // Keep the size order: it moves past every following smaller extent.
        uint32_t to = FirstAtLeast(e.size, at + 1) - 1;
        MoveSlots(at + 1, at, to - at);
        Put(to, e);
        return true;
    }
    if (count == Capacity() && !Resize(Capacity() + kFreeListCapacityStep)) return false;
    uint32_t index = FirstAtLeast(run.size, 0);
    MoveSlots(index, index + 1, count - index);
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
