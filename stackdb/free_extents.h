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
#include <vector>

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

// An edit view of a list held in a record payload.
class FreeExtentList {
public:
    explicit FreeExtentList(std::vector<uint8_t>& payload) : payload_(payload) {}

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

private:
    uint32_t Field(uint32_t at) const;
    void SetField(uint32_t at, uint32_t value);
    void Put(uint32_t index, FreeExtent e);
    void SetLargest(FreeExtent e);
    void RecomputeLargest();
    bool Resize(uint32_t capacity);
    // Index of the first extent from `from` on of at least `size` bytes (Count() when none).
    uint32_t FirstAtLeast(uint32_t size, uint32_t from) const;
    void MoveSlots(uint32_t from, uint32_t to, uint32_t count);
    std::vector<uint8_t>& payload_;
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
