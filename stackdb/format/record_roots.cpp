// Root tables of the stack header and the store records.
#include "stackdb/format/record_roots.h"

#include "stackdb/keva_constants.h"

namespace {

constexpr uint32_t kLoadedLow = kHeaderLoadedBits;       // u8 loaded bits of records, low byte in the header
// A header constant for this byte must be shifted down by 8 first: bit 8, 0x100, becomes mask
// 0x01.
constexpr uint32_t kLoadedHigh = kHeaderLoadedBits + 1;  // header bit 8; cards' second loaded byte

// Order: parts first, then the named-entry table and extra blocks, then the
// directories (resources, backgrounds, cards), the free-space root last.
constexpr RootField kHeaderRoots[] = {
    {kHeaderInfoRoot, kLoadedLow, uint8_t(kLoadedInfo), 0, 0, RootKind::Part},
    {kHeaderScriptRoot, kLoadedLow, uint8_t(kLoadedScript), 0, 0, RootKind::Part},
    {kHeaderNamedTable, 0, 0, 0, 0, RootKind::Part},
    {kHeaderExtraBlock1, kLoadedLow, uint8_t(kLoadedExtra1), 0, 0, RootKind::Part},
    {kHeaderExtraBlock2, kLoadedLow, uint8_t(kLoadedExtra2), 0, 0, RootKind::Part},
    {kHeaderExtraBlock3, kLoadedLow, uint8_t(kLoadedExtra3), 0, 0, RootKind::Part},
    {kHeaderResourceDirectory, kLoadedLow, uint8_t(kLoadedResources), kChangedResources,
     kCompressInfo, RootKind::Directory},
    {kHeaderBackgroundDirectory, kLoadedLow, uint8_t(kLoadedBackgrounds), kChangedBackgrounds,
     kCompressInfo, RootKind::Directory},
    {kHeaderCardDirectory, kLoadedLow, uint8_t(kLoadedCards), kChangedCards, kCompressInfo,
     RootKind::Directory},
    {kHeaderFreeSpaceRoot, kLoadedHigh, uint8_t(kLoadedFreeSpace >> 8), 0, 0, RootKind::FreeList},
};

// The tables below pick entries from this one by index, so inserting or reordering an entry here
// changes the roots of backgrounds, resources and root records too. New entries are safest to
// follow with a check of each index.
constexpr RootField kCardRoots[] = {
    {kRecInfoRoot, kLoadedLow, kRecLoadedInfo, 0, 0, RootKind::Part},
    {kRecScriptRoot, kLoadedLow, kRecLoadedScript, 0, 0, RootKind::Part},
    {kRecSubDirectory, kLoadedLow, kRecLoadedSub, kRecChangedSub, kCompressInfo, RootKind::Directory},
    {kRecInfoDirectory, kLoadedLow, kRecLoadedInfoDir, kRecChangedInfoDir, kCompressInfo,
     RootKind::Directory},
    {kRecScriptDirectory, kLoadedLow, kRecLoadedScriptDir, kRecChangedScriptDir, kCompressScript,
     RootKind::Directory},
    {kRecTextDirectory, kLoadedLow, kRecLoadedTextDir, kRecChangedTextDir, kCompressText,
     RootKind::Directory},
    {kRecAddDirectory, kLoadedLow, kRecLoadedAddDir, kRecChangedAddDir, kCompressAddData,
     RootKind::Directory},
    {kRecPerCardText, kLoadedHigh, kRecLoaded2PerCardText, kRecChangedPerCardText, kCompressText,
     RootKind::Directory},
    {kRecPerCardAdd, kLoadedHigh, kRecLoaded2PerCardAdd, kRecChangedPerCardAdd, kCompressAddData,
     RootKind::Directory},
    {kRecExtraBlock1, 0, 0, 0, 0, RootKind::OffsetOnly},
    {kRecExtraBlock2, 0, 0, 0, 0, RootKind::OffsetOnly},
    {kRecInstanceDirectory, 0, 0, 0, 0, RootKind::MemoryOnly},
};

// A background has the card's roots without the per-card ones.
constexpr RootField kBackgroundRoots[] = {
    kCardRoots[0], kCardRoots[1], kCardRoots[2], kCardRoots[3], kCardRoots[4],
    kCardRoots[5], kCardRoots[6], kCardRoots[9], kCardRoots[10],
};

// The text directory is spelled out with the same values as kCardRoots[5]; a change to one has to
// be made to both.
constexpr RootField kResourceRoots[] = {
    kCardRoots[0], kCardRoots[1], kCardRoots[2], kCardRoots[3], kCardRoots[4],
    {kRecTextDirectory, kLoadedLow, kRecLoadedTextDir, kRecChangedTextDir, kCompressText,
     RootKind::Directory},
};

// Roots live in memory only; their resource directory is their sub-object root.
constexpr RootField kRootRoots[] = {
    kCardRoots[0], kCardRoots[1],
    {kRecSubDirectory, kLoadedLow, kRecLoadedSub, kRecChangedSub, 0, RootKind::Directory},
};

}  // namespace

// The tables are constants, so the returned pointer stays valid. WriteRecordBlock walks a table
// twice and matches the fields it swapped by index, which relies on the order being the same each
// time.
RootTable RootsOf(uint16_t type) {
    switch (type) {
    case kBlockTypeStackHeader: return {kHeaderRoots, std::size(kHeaderRoots)};
    case kBlockTypeBackground: return {kBackgroundRoots, std::size(kBackgroundRoots)};
    case kBlockTypeCard: return {kCardRoots, std::size(kCardRoots)};
    case kBlockTypeResource: return {kResourceRoots, std::size(kResourceRoots)};
    case kBlockTypeRoot: return {kRootRoots, std::size(kRootRoots)};
    default: return {nullptr, 0};
    }
}

bool RootIsLoaded(const BlockRecord* r, const RootField& f) {
    if (f.kind == RootKind::MemoryOnly) return RecordU32(r, f.offset) != 0;
    // Tested before the missing loaded byte: these roots have none either, and a nonzero offset
    // would otherwise be taken for a record id.
    if (f.kind == RootKind::OffsetOnly) return false;
    // Without a bit, a nonzero field counts as a record id. WriteRecordBlock puts an offset here
    // only for the length of the write and then restores the id.
    if (f.loadedByte == 0) return RecordU32(r, f.offset) != 0;
    return (RecordU8(r, f.loadedByte) & f.loadedMask) != 0;
}

// Changes only the bit. The caller must change the field along with it, as SavePart does when it
// drops a part, or an offset would be looked up as an id.
void SetRootLoaded(BlockRecord* r, const RootField& f, bool loaded) {
    if (f.loadedByte == 0) return;
    uint8_t bits = RecordU8(r, f.loadedByte);
    // With bits 0x05 and mask 0x04, clearing gives 0x01, while setting leaves 0x05.
    bits = loaded ? uint8_t(bits | f.loadedMask) : uint8_t(bits & ~f.loadedMask);
    SetRecordU8(r, f.loadedByte, bits);
}

BlockRecord* RootBlock(const BlockRecord* r, const RootField& f) {
    if (!RootIsLoaded(r, f)) return nullptr;
    return BlockFromId(RecordU32(r, f.offset));
}

// For a loaded root holding id 7 whose block lies at 4096 this gives 4096. A loaded block not yet
// written gives 0, which is why SaveRecord saves parts and directories before the record that
// names them.
uint32_t RootOffset(const BlockRecord* r, const RootField& f) {
    if (RootIsLoaded(r, f)) {
        BlockRecord* b = BlockFromId(RecordU32(r, f.offset));
        // An id that finds no record becomes 0, so the id itself is not written to disk as an
        // offset.
        return b ? b->fileOffset : 0;
    }
    return RecordU32(r, f.offset);
}
