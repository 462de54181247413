/*
 * Keeps a file's free extents ordered by size, so that a request gets the smallest one that fits
 * and a released run joins a free neighbour. The list lives in the slots of a payload, or in
 * tables built from those slots: runs of nodes by size, plus lookups by start and by end. Taking
 * and entering go to whichever form is in use. The count, capacity and largest extent are kept in
 * the payload either way, but while tables are in use the slots lag behind until Store writes
 * them. Running short of memory in a table step sends the list back to its slots.
 */
#include "stackdb/free_extents.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

uint32_t BlockSpaceNeeded(uint32_t usedLength) {
    if (usedLength <= kBlockUnit) return kBlockUnit;
    // The sum is made in 64 bits because adding the unit to a length near the 32-bit limit would
    // wrap to a tiny space. One byte over a unit gives two units, and an exact multiple stays as
    // it is.
    uint64_t space = (uint64_t(usedLength) + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
    return space > 0xFFFFFFE0u ? 0xFFFFFFE0u : uint32_t(space);
}

bool StaysInPlace(uint32_t need, uint32_t present, bool encoded) {
    // The first test guards the unsigned subtraction, which would wrap if the block had outgrown
    // its space. A block that leaves exactly the allowed slack still stays.
    return need <= present && present - need <= (encoded ? kInPlaceSlackEncoded : kInPlaceSlackPlain);
}

bool TakesWholeExtent(uint32_t need, uint32_t extent, bool encoded) {
    // Unlike the in-place test this one is strict: an extent that would leave exactly the slack is
    // not taken whole.
    return need <= extent && extent - need < (encoded ? kWholeExtentSlackEncoded : kWholeExtentSlackPlain);
}

// ---- FreeExtentList

namespace {

// Little-endian 32-bit values of the stored layout.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    // Copying the bytes allows any alignment of the slot within the payload.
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
    // Old contents are dropped, and the zero fill already describes an empty list with no largest
    // extent, so only the capacity has to be written.
    payload.assign(kFreeListExtents + kFreeExtentBytes * size_t(capacity), 0);
    FreeExtentList(payload).SetField(kFreeListCapacityField, capacity);
}

namespace {

uint32_t ReadU32(const std::vector<uint8_t>& bytes, uint32_t at) { return Load32(bytes.data() + at); }

}  // namespace

bool FreeExtentList::IsWellFormed(const std::vector<uint8_t>& payload) {
    // The header must be known to be present before its fields are read, and the slot count below
    // would wrap without this test.
    if (payload.size() < kFreeListExtents) return false;
    uint64_t slots = (payload.size() - kFreeListExtents) / kFreeExtentBytes;
    uint32_t capacity = ReadU32(payload, kFreeListCapacityField);
    // Capacity may be lower than the slots present, never higher, so an index below the count
    // always lies inside the payload. The order of sizes is not checked here.
    return capacity <= slots && ReadU32(payload, kFreeListCountField) <= capacity;
}

uint32_t FreeExtentList::Field(uint32_t at) const { return ReadU32(payload_, at); }

void FreeExtentList::SetField(uint32_t at, uint32_t value) { Store32(payload_.data() + at, value); }

uint32_t FreeExtentList::Capacity() const { return Field(kFreeListCapacityField); }
uint32_t FreeExtentList::Count() const { return Field(kFreeListCountField); }
uint32_t FreeExtentList::LargestSize() const { return Field(kFreeListLargestSizeField); }
uint32_t FreeExtentList::LargestOffset() const { return Field(kFreeListLargestOffsetField); }

bool FreeExtentList::TablesInUse() const { return tables_ != nullptr && tables_->InUse(); }

FreeExtent FreeExtentList::At(uint32_t index) const {
    if (TablesInUse()) {
        // With tables in use the whole list is built to answer for one index, so use Extents to
        // walk it. In slot form the caller must keep the index below the count.
        std::vector<FreeExtent> all = Extents();
        return index < all.size() ? all[index] : FreeExtent{0, 0};
    }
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
    if (TablesInUse()) {
        const FreeExtentTables& t = *tables_;
        // Runs come in ascending size and nodes in run order, which is also the order in which
        // Store fills the slots.
        for (const auto& [size, run] : t.runs_)
            for (uint32_t n = run.first; n != FreeExtentTables::kNone; n = t.nodes_[n].after)
                all.push_back(FreeExtent{size, t.nodes_[n].offset});
        return all;
    }
    for (uint32_t i = 0; i < Count(); ++i) all.push_back(At(i));
    return all;
}

uint32_t FreeExtentList::TotalSize() const {
    uint64_t total = 0;
    for (const FreeExtent& e : Extents()) total += e.size;
    // A total beyond 32 bits is reported as the largest 32-bit value instead of wrapping.
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);
}

void FreeExtentList::SetLargest(FreeExtent e) {
    SetField(kFreeListLargestSizeField, e.size);
    SetField(kFreeListLargestOffsetField, e.offset);
}

void FreeExtentList::RecomputeLargest() {
    FreeExtent largest{0, 0};
    if (TablesInUse()) {
        // The list is in size order: the first of the last run.
        const FreeExtentTables& t = *tables_;
        if (!t.runs_.empty() && t.runs_.rbegin()->first > 0) {
            largest = FreeExtent{t.runs_.rbegin()->first, t.nodes_[t.runs_.rbegin()->second.first].offset};
        }
        SetLargest(largest);
        return;
    }
    for (uint32_t i = 0; i < Count(); ++i) {
        // The strict comparison keeps the first of equal sizes, matching the table branch: with 64
        // at offset 100 followed by 64 at offset 300, offset 100 is recorded.
        if (At(i).size > largest.size) largest = At(i);
    }
    SetLargest(largest);
}

bool FreeExtentList::Resize(uint32_t capacity) {
    try {
        // Growing can move the payload, so a slot pointer taken earlier must not be used
        // afterwards. Shrinking cuts slots off the end, so the count must fit the new capacity. On
        // failure the capacity field keeps its old value.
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
    // Equals the count when no extent from the starting slot on is large enough; callers use that
    // as "not found" or as the place to append.
    return i;
}

void FreeExtentList::MoveSlots(uint32_t from, uint32_t to, uint32_t count) {
    uint8_t* slots = payload_.data() + kFreeListExtents;
    // Source and target overlap when slots shift by one, which memmove permits.
    std::memmove(slots + kFreeExtentBytes * to, slots + kFreeExtentBytes * from, kFreeExtentBytes * size_t(count));
}

bool FreeExtentList::Fits(uint32_t size) const {
    if (TablesInUse()) return tables_->runs_.lower_bound(size) != tables_->runs_.end();
    return FirstAtLeast(size, 0) < Count();
}

void FreeExtentList::ShrinkAfterTake() {
    // Shrinking never fails; a failure would only keep the slots.
    uint32_t capacity = Capacity();
    // The count must be below the reduced capacity, so at least one spare slot remains and the
    // next new extent does not grow the list again.
    if (capacity >= kFreeListInitialCapacity + 1 && Count() < capacity - kFreeListCapacityStep) {
        Resize(capacity - kFreeListCapacityStep);
    }
}

// Takes the smallest fitting extent whole; no remainder is entered again here. With sizes 32, 64
// and 96, a request for 50 takes 64, 96 moves down one slot and the last slot is zeroed.
bool FreeExtentList::TakeFromSlots(uint32_t size, FreeExtent* taken) {
    uint32_t count = Count();
    uint32_t index = FirstAtLeast(size, 0);
    if (index == count) return false;
    FreeExtent found = At(index);
    MoveSlots(index + 1, index, count - 1 - index);
    Put(count - 1, FreeExtent{0, 0});
    SetField(kFreeListCountField, --count);
    // Several extents can share the largest size, and the recorded one need not be the first of
    // them, so the offset is compared too. Other removals leave the largest unchanged and avoid
    // the scan.
    if (found.size == LargestSize() && found.offset == LargestOffset()) RecomputeLargest();
    ShrinkAfterTake();
    *taken = found;
    return true;
}

bool FreeExtentList::EnterIntoSlots(FreeExtent run) {
    uint32_t count = Count();
    // A neighbour that ends where the run begins is preferred; a run between
    // two free neighbours joins only that one. One pass finds both kinds.
    const uint8_t* slots = payload_.data() + kFreeListExtents;
    // Held in 64 bits so that a run ending at the 4 GiB limit does not wrap to 0 and match an
    // extent at offset 0.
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
        // The scan goes on after finding an upper neighbour, since a lower one further along still
        // takes precedence.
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
    // Only a separate extent needs a slot, so joining works even in a full list. Growing comes
    // before anything moves, so a failure leaves the list as it was.
    if (count == Capacity() && !Resize(Capacity() + kFreeListCapacityStep)) return false;
    uint32_t index = FirstAtLeast(run.size, 0);
    MoveSlots(index, index + 1, count - index);
    Put(index, run);
    SetField(kFreeListCountField, count + 1);
    if (run.size > LargestSize()) SetLargest(run);
    return true;
}

bool FreeExtentList::Take(uint32_t size, FreeExtent* taken) {
    if (!TablesInUse()) return TakeFromSlots(size, taken);
    FreeExtentTables& t = *tables_;
    // The first run of at least this size, and its first node, give the same choice as the slot
    // scan.
    auto run = t.runs_.lower_bound(size);
    if (run == t.runs_.end()) return false;
    const uint32_t n = run->second.first;
    // A copy, because the node is unlinked and put on the unused chain before its size and offset
    // are last needed.
    const FreeExtentTables::Node node = t.nodes_[n];
    try {
        t.byStart_.Erase(FreeExtentTables::Key(node.offset));
        t.byEnd_.Erase(FreeExtentTables::Key(FreeExtentTables::EndOf(node)));
    } catch (const std::bad_alloc&) {
        // The runs still hold every extent: the slots take them back.
        t.GiveBack(payload_);
        return TakeFromSlots(size, taken);
    }
    t.Unlink(n, run->second);
    // An empty run must not stay: Fits would count it as space, and Take and RecomputeLargest
    // would use its missing first node as an index.
    if (run->second.first == FreeExtentTables::kNone) t.runs_.erase(run);
    t.FreeNode(n);
    --t.count_;
    t.stale_ = true;
    SetField(kFreeListCountField, Count() - 1);
    const FreeExtent found{node.size, node.offset};
    // This has to follow the unlinking, or the extent just taken would be found as the largest
    // again.
    if (found.size == LargestSize() && found.offset == LargestOffset()) RecomputeLargest();
    ShrinkAfterTake();
    *taken = found;
    return true;
}

bool FreeExtentList::Enter(FreeExtent run) {
    if (run.size == 0) return true;
    if (!TablesInUse()) return EnterIntoSlots(run);
    using Tables = FreeExtentTables;
    Tables& t = *tables_;
    const uint64_t runEnd = uint64_t(run.offset) + run.size;
    // The extent that ends where the run begins, else the one that begins
    // where it ends: at most one of each, as no two extents share an end or a start.
    const uint32_t* lower = t.byEnd_.Find(Tables::Key(run.offset));
    const uint32_t* upper = lower != nullptr ? nullptr : t.byStart_.Find(Tables::Key(runEnd));
    // The node number is copied out here, before the lookups change; later steps only test whether
    // a neighbour was found.
    const uint32_t grownNode = lower != nullptr ? *lower : upper != nullptr ? *upper : Tables::kNone;
    const uint64_t grownSize = grownNode != Tables::kNone ? uint64_t(t.nodes_[grownNode].size) + run.size : 0;
    // A grown extent whose size no longer fits, or an extent that would share
    // a start or an end with another: the list goes on in its slots.
    const bool breaks = grownNode != Tables::kNone
                            ? grownSize > 0xFFFFFFFFu || (lower != nullptr ? t.byEnd_.Contains(Tables::Key(runEnd))
                                                                           : t.byStart_.Contains(Tables::Key(run.offset)))
                            : t.byStart_.Contains(Tables::Key(run.offset)) || t.byEnd_.Contains(Tables::Key(runEnd));
    if (breaks) {
        // Clear leaves this mark set, so Use will not build the tables again. The paths for lack
        // of memory do not set it, and there a later Use may retry.
        t.refused_ = true;
        t.GiveBack(payload_);
        return EnterIntoSlots(run);
    }
    const uint32_t newSize = grownNode != Tables::kNone ? uint32_t(grownSize) : run.size;
    // Slots are reserved even though the tables hold the extent, because Store needs one for each
    // node.
    if (grownNode == Tables::kNone && Count() == Capacity() && !Resize(Capacity() + kFreeListCapacityStep)) {
        return false;
    }
    // Everything that can run short of memory comes before the runs change.
    auto target = t.runs_.end();
    bool madeRun = false;
    uint32_t n = grownNode;
    try {
        // A joined run is never empty, so the new size differs from the node's old one and erasing
        // the old run below cannot remove this target.
        auto made = t.runs_.try_emplace(newSize, Tables::Run{Tables::kNone, Tables::kNone});
        target = made.first;
        madeRun = made.second;
        if (grownNode == Tables::kNone) {
            n = t.NewNode(run);
            t.byStart_.Put(Tables::Key(run.offset), n);
            t.byEnd_.Put(Tables::Key(runEnd), n);
        } else if (lower != nullptr) {
            // Joining from below keeps the start and moves only the end key; joining from above
            // does the reverse. The node itself still holds its old values, so the runs stay valid
            // if this throws.
            t.byEnd_.Put(Tables::Key(runEnd), n);
            t.byEnd_.Erase(Tables::Key(run.offset));
        } else {
            t.byStart_.Put(Tables::Key(run.offset), n);
            t.byStart_.Erase(Tables::Key(runEnd));
        }
    } catch (const std::bad_alloc&) {
        if (grownNode == Tables::kNone && n != Tables::kNone) t.FreeNode(n);
        if (madeRun) t.runs_.erase(target);
        // Lookups may be half changed here, but the slots are written from the runs alone and the
        // lookups are then dropped, so the run can be entered afresh.
        t.GiveBack(payload_);
        return EnterIntoSlots(run);
    }
    // Taken only now, since adding a node can move the node array.
    Tables::Node& node = t.nodes_[n];
    if (grownNode != Tables::kNone) {
        // The old run is found by the node's old size, so this must come before the size is
        // overwritten.
        auto old = t.runs_.find(node.size);
        t.Unlink(n, old->second);
        if (old->second.first == Tables::kNone) t.runs_.erase(old);
        node.size = newSize;
        // Entering 64 bytes at offset 100 before a free 32 at 164 gives 96 at offset 100.
        if (lower == nullptr) node.offset = run.offset;
    } else {
        ++t.count_;
        // Remembers the highest count since the last write, which tells Store how far old entries
        // may reach.
        t.slotsHeld_ = std::max(t.slotsHeld_, t.count_);
        SetField(kFreeListCountField, Count() + 1);
    }
    // A new or grown extent goes before the others of its size.
    t.LinkFirst(n, target->second);
    t.stale_ = true;
    if (newSize > LargestSize()) SetLargest(FreeExtent{newSize, node.offset});
    return true;
}

void FreeExtentList::Store() {
    // Needed before the payload's slots are read or written out directly; it does nothing when the
    // slots are already current.
    if (tables_ != nullptr) tables_->Store(payload_);
}

// ---- FreeExtentTables

bool FreeExtentTables::Use(const std::vector<uint8_t>& payload) {
    if (inUse_) return true;
    if (refused_ || !FreeExtentList::IsWellFormed(payload)) return false;
    const uint32_t count = ReadU32(payload, kFreeListCountField);
    auto slot = [&](uint32_t i) {
        const uint32_t at = kFreeListExtents + kFreeExtentBytes * i;
        return FreeExtent{ReadU32(payload, at), ReadU32(payload, at + 4)};
    };
    try {
        nodes_.reserve(count);
        // Built from the last extent to the first, each going before the
        // others of its size, so each run keeps the list's order.
        for (uint32_t i = count; i > 0; --i) {
            const FreeExtent e = slot(i - 1);
            const uint64_t start = Key(e.offset), end = Key(uint64_t(e.offset) + e.size);
            // Sizes out of order, or two extents with a common start or end, cannot be held by
            // these tables. The payload is untouched, so the list carries on in its slots.
            if ((i < count && slot(i).size < e.size) || byStart_.Contains(start) || byEnd_.Contains(end)) {
                Clear();
                refused_ = true;
                return false;
            }
            const uint32_t n = NewNode(e);
            LinkFirst(n, runs_.try_emplace(e.size, Run{kNone, kNone}).first->second);
            byStart_.Put(start, n);
            byEnd_.Put(end, n);
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    count_ = count;
    slotsHeld_ = count;
    inUse_ = true;
    // The slots and tables agree at this point, so storing without a change in between writes
    // nothing.
    stale_ = false;
    return true;
}

void FreeExtentTables::GiveBack(std::vector<uint8_t>& payload) {
    // Must precede Clear, which discards the runs that the slots are written from.
    Store(payload);
    Clear();
}

void FreeExtentTables::Clear() {
    // Swapping with an empty vector releases the memory, which clearing alone would keep.
    std::vector<Node>().swap(nodes_);
    unused_ = kNone;
    runs_.clear();
    byStart_.Clear();
    byEnd_.Clear();
    count_ = 0;
    slotsHeld_ = 0;
    inUse_ = false;
    stale_ = false;
}

uint32_t FreeExtentTables::NewNode(FreeExtent e) {
    if (unused_ != kNone) {
        const uint32_t n = unused_;
        // Unused nodes are chained through their after link, so a freed number is handed out again
        // before the array grows.
        unused_ = nodes_[n].after;
        nodes_[n] = Node{e.size, e.offset, kNone, kNone};
        return n;
    }
    nodes_.push_back(Node{e.size, e.offset, kNone, kNone});
    return uint32_t(nodes_.size() - 1);
}

void FreeExtentTables::FreeNode(uint32_t n) {
    // The node must already be unlinked, as this overwrites the link its run would follow.
    nodes_[n].after = unused_;
    unused_ = n;
}

void FreeExtentTables::LinkFirst(uint32_t n, Run& run) {
    nodes_[n].before = kNone;
    nodes_[n].after = run.first;
    if (run.first != kNone) nodes_[run.first].before = n;
    else run.last = n;
    run.first = n;
}

// Closes the gap around the node but leaves an emptied run in the map; the caller removes it.
void FreeExtentTables::Unlink(uint32_t n, Run& run) {
    const Node& node = nodes_[n];
    if (node.before != kNone) nodes_[node.before].after = node.after;
    else run.first = node.after;
    if (node.after != kNone) nodes_[node.after].before = node.before;
    else run.last = node.before;
}

void FreeExtentTables::Store(std::vector<uint8_t>& payload) {
    if (!inUse_ || !stale_) return;
    uint8_t* slots = payload.data() + kFreeListExtents;
    uint32_t i = 0;
    for (const auto& [size, run] : runs_) {
        for (uint32_t n = run.first; n != kNone; n = nodes_[n].after, ++i) {
            Store32(slots + kFreeExtentBytes * i, size);
            Store32(slots + kFreeExtentBytes * i + 4, nodes_[n].offset);
        }
    }
    // Slots given up since the last write are cleared, as taking clears them.
    const uint32_t slotsNow = uint32_t((payload.size() - kFreeListExtents) / kFreeExtentBytes);
    // If ten slots were held and seven extents remain, slots 7 to 9 are cleared. Shrinking may
    // already have cut some of them off, hence the limit to the slots present.
    const uint32_t clearTo = std::min(slotsHeld_, slotsNow);
    if (clearTo > count_) std::memset(slots + kFreeExtentBytes * size_t(count_), 0, kFreeExtentBytes * size_t(clearTo - count_));
    slotsHeld_ = count_;
    stale_ = false;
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
        // Runs are queued as given, without joining neighbours. On false the run is not in the
        // queue, and earlier ones remain.
        items_.push_back(run);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PendingReleases::Clear() { items_.clear(); }
