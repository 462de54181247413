// Free-space extents of a stack file: the list of free runs, kept in
// ascending order of size, with best-fit taking and neighbour merging; the
// extents a save gives up, held back until the save succeeded; and the rules
// that decide where a written block goes.
//
// The list lives in the payload of its block record (type 0xFFFF), laid out
// as the block is stored: from record offset 32 on, capacity, count, size and
// offset of the largest extent (u32 each), then `capacity` slots of {u32
// size, u32 offset}, of which the first `count` are in use. Stored stacks
// hold this layout, so the list is edited in place.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "stackdb/flat_table.h"

struct FreeExtent {
    uint32_t size;
    uint32_t offset;
    bool operator==(const FreeExtent&) const = default;
};

// ---- Layout of the list block (offsets in the payload, which starts at
// record offset 32, file block offset 12)
inline constexpr uint32_t kFreeListCapacityField = 0;
inline constexpr uint32_t kFreeListCountField = 4;
inline constexpr uint32_t kFreeListLargestSizeField = 8;
inline constexpr uint32_t kFreeListLargestOffsetField = 12;
inline constexpr uint32_t kFreeListExtents = 16;
inline constexpr uint32_t kFreeExtentBytes = 8;
// Slots of a new list, and the step by which the capacity grows and shrinks.
inline constexpr uint32_t kFreeListInitialCapacity = 64;
inline constexpr uint32_t kFreeListCapacityStep = 32;
// Block header and list fields before the extents, as stored.
inline constexpr uint32_t kFreeListStoredHeader = 28;

// ---- Where blocks go (bytes)
inline constexpr uint32_t kBlockUnit = 32;
// A block is rewritten where it lies when its present space exceeds the space
// it needs by at most this much.
inline constexpr uint32_t kInPlaceSlackPlain = 128;
inline constexpr uint32_t kInPlaceSlackEncoded = 31;
// A free extent is taken whole when it exceeds the need by less than this.
inline constexpr uint32_t kWholeExtentSlackPlain = 128;
inline constexpr uint32_t kWholeExtentSlackEncoded = 32;

// The file space a block of `usedLength` bytes occupies: whole units, at least one.
uint32_t BlockSpaceNeeded(uint32_t usedLength);
// True when a block needing `need` bytes stays in its present space.
bool StaysInPlace(uint32_t need, uint32_t present, bool encoded);
// True when a block needing `need` bytes takes a whole free extent of
// `extent` bytes rather than giving back its tail.
bool TakesWholeExtent(uint32_t need, uint32_t extent, bool encoded);

class FreeExtentTables;

// An edit view of a list held in a record payload. Without tables, every
// operation works on the stored slots, scanning them; with tables in use (see
// FreeExtentTables), the extents live there and the slots wait for Store.
class FreeExtentList {
public:
    explicit FreeExtentList(std::vector<uint8_t>& payload, FreeExtentTables* tables = nullptr)
        : payload_(payload), tables_(tables) {}

    // Makes the payload an empty list with the given capacity.
    static void Initialise(std::vector<uint8_t>& payload, uint32_t capacity = kFreeListInitialCapacity);
    // True when the payload holds the fields and every slot its capacity
    // claims, and no more extents than slots (a damaged stored list fails).
    static bool IsWellFormed(const std::vector<uint8_t>& payload);

    uint32_t Capacity() const;
    uint32_t Count() const;
    uint32_t LargestSize() const;
    uint32_t LargestOffset() const;
    FreeExtent At(uint32_t index) const;
    std::vector<FreeExtent> Extents() const;
    // Sum of the extents' sizes.
    uint32_t TotalSize() const;
    // Bytes of the block as stored: block header, list fields, extents in use.
    uint32_t StoredLength() const { return kFreeListStoredHeader + kFreeExtentBytes * Count(); }

    // True when some extent holds at least `size` bytes.
    bool Fits(uint32_t size) const;
    // Best fit: takes the first extent (smallest) of at least `size` bytes out
    // of the list; false, the list unchanged, when none is large enough. A
    // list of 65 slots or more whose count falls below capacity - 32 gives
    // up 32 slots.
    bool Take(uint32_t size, FreeExtent* taken);
    // Enters a free run: it grows the extent that ends where it begins, else
    // the one that begins where it ends, else it goes in as a new extent
    // before the first one at least as large (the capacity grows by 32 slots
    // when the list is full). False only when memory is short, the list then
    // unchanged. A run of 0 bytes changes nothing.
    bool Enter(FreeExtent run);

    // Writes the extents held in the tables into the payload's slots.
    void Store();

private:
    friend class FreeExtentTables;
    uint32_t Field(uint32_t at) const;
    void SetField(uint32_t at, uint32_t value);
    void Put(uint32_t index, FreeExtent e);
    void SetLargest(FreeExtent e);
    void RecomputeLargest();
    bool Resize(uint32_t capacity);
    // Index of the first extent from `from` on of at least `size` bytes (Count() when none).
    uint32_t FirstAtLeast(uint32_t size, uint32_t from) const;
    void MoveSlots(uint32_t from, uint32_t to, uint32_t count);
    bool TablesInUse() const;
    // The same operations on the stored slots.
    bool TakeFromSlots(uint32_t size, FreeExtent* taken);
    bool EnterIntoSlots(FreeExtent run);
    // Gives the capacity back in steps of 32 as the count falls.
    void ShrinkAfterTake();
    std::vector<uint8_t>& payload_;
    FreeExtentTables* tables_;
};

// Tables that hold a list kept loaded while its file is open, so that a large
// save takes and enters extents without scanning or moving thousands of
// slots: a run of extents for each size, in size order, each run in list
// order (the one entered last first, as the list keeps equal sizes), and the
// extents by where they begin and where they end. They agree with the list's
// own rules for every list in size order whose extents share no start and no
// end; for any other list, and when memory is short, they give their extents
// back to the slots and the list goes on scanning (Use answers false).
class FreeExtentTables {
public:
    FreeExtentTables() = default;
    FreeExtentTables(const FreeExtentTables&) = delete;
    FreeExtentTables& operator=(const FreeExtentTables&) = delete;

    // Takes the payload's extents into the tables, unless they are in use
    // already; false when the list cannot be held (it is then used as stored).
    bool Use(const std::vector<uint8_t>& payload);
    bool InUse() const { return inUse_; }
    // Writes the extents into the slots and stops using the tables (the next
    // Use takes the slots in again).
    void GiveBack(std::vector<uint8_t>& payload);

private:
    friend class FreeExtentList;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Node {
        uint32_t size;
        uint32_t offset;
        uint32_t before;   // neighbours in the size's run (kNone at its ends); before: nearer the list's front
        uint32_t after;
    };
    struct Run {
        uint32_t first;
        uint32_t last;
    };
    // Keys of the place tables: the position spread over the whole key, one
    // added so that position 0 has a key too.
    static uint64_t Key(uint64_t position) { return (position + 1) * 0x9E3779B97F4A7C15ull; }
    static uint64_t EndOf(const Node& n) { return uint64_t(n.offset) + n.size; }

    void Clear();
    // A node for a new extent (throws when memory is short).
    uint32_t NewNode(FreeExtent e);
    void FreeNode(uint32_t n);
    void LinkFirst(uint32_t n, Run& run);
    void Unlink(uint32_t n, Run& run);
    void Store(std::vector<uint8_t>& payload);

    std::vector<Node> nodes_;
    uint32_t unused_ = kNone;   // nodes free for reuse, chained through `after`
    std::map<uint32_t, Run> runs_;
    FlatTable<uint64_t, uint32_t> byStart_;
    FlatTable<uint64_t, uint32_t> byEnd_;
    uint32_t count_ = 0;
    // Slots that held extents since the payload was last written: those past
    // the count are cleared when it is, as the stored form clears them.
    uint32_t slotsHeld_ = 0;
    bool inUse_ = false;
    bool stale_ = false;
    // The list broke the tables' conditions once: it stays with its slots.
    bool refused_ = false;
};

// The extents a save gives up. They are entered into the list only when the
// whole save succeeded, so a failed save can lose free space but never hand
// out space that still holds live data. A size of 0 stands for the whole
// block at the offset, whose size is read from the file when entered.
class PendingReleases {
public:
    static constexpr uint32_t kInitialCapacity = 80;
    // Starts a save: nothing pending.
    void Begin();
    // False when memory is short (the release is then skipped).
    bool Add(FreeExtent run);
    const std::vector<FreeExtent>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    void Clear();

private:
    std::vector<FreeExtent> items_;
};
