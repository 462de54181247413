// Unloading and re-reading the directories of a card's or background's
// record.
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

namespace {

// One directory of a record: root is the position of its field in the record, and loadedBit tells
// how to read that field, as a block id when set and as a file offset when clear.
struct RecordDirectory {
    uint32_t root;
    uint8_t loadedBit;
    uint16_t kind;
    bool keepTable;
};

constexpr RecordDirectory kRecordDirectories[] = {
    {kRecSubDirectory, kRecLoadedSub, kKindSubObjects, true},
    {kRecInfoDirectory, kRecLoadedInfoDir, kKindInfo, false},
    {kRecScriptDirectory, kRecLoadedScriptDir, kKindScript, false},
    {kRecTextDirectory, kRecLoadedTextDir, kKindText, false},
    {kRecAddDirectory, kRecLoadedAddDir, kKindAddData, false},
};

// Gives null while the bit is clear, because the field is then a file offset and must not be
// looked up as a block id.
BlockRecord* LoadedHead(const ObjectRecord* record, const RecordDirectory& d) {
    return (RecordU8(record, kRecLoadedBits) & d.loadedBit) ? BlockFromId(RecordU32(record, d.root))
                                                            : nullptr;
}

}  // namespace

void UnloadRecordDirectories(ObjectRecord* record) {
    if (!record) return;
    for (const RecordDirectory& d : kRecordDirectories) {
        BlockRecord* head = LoadedHead(record, d);
        // Only a directory with a stored copy and no unsaved block may drop its blocks.
        if (head && head->fileOffset && !(head->flags & kBlockNotLoaded) &&
            !_GTN_DIRFIRSTDIRTYBLOCK(head))
            _GTN_DIRUNLOAD(head, d.keepTable);
    }
}

bool ReloadRecordDirectories(ObjectRecord* record) {
    if (!record || !record->owner || !record->owner->DriverReadBlock) return false;
    const uint16_t itemsKind = record->type == kBlockTypeResource ? kKindResourceItems : kKindSubObjects;
    for (const RecordDirectory& d : kRecordDirectories) {
        const uint32_t root = RecordU32(record, d.root);
        if (!root) continue;
        BlockRecord* old = LoadedHead(record, d);
        // A loaded directory is read again from its own stored copy. One that was never stored has
        // offset 0 and is left as it is.
        const uint32_t offset = old ? old->fileOffset : ((RecordU8(record, kRecLoadedBits) & d.loadedBit) ? 0 : root);
        if (!offset) continue;
        const uint16_t kind = d.root == kRecSubDirectory ? itemsKind : d.kind;
        BlockRecord* head = record->owner->DriverReadBlock(record->owner, record->fileHandle, offset,
                                                           uint16_t(record->type + kind), kLoadWhole);
        if (!head) return false;
        head->flags |= kBlockFirstOfDirectory;
        for (BlockRecord* b = head; b; b = DirNextBlock(head, b)) {
            if (!EnsureWhole(b)) break;
            if (!IsNamedDirectory(b->type)) continue;
            // Zeroed before _GTN_DIRUPDATEREF gets both directories, so that it does not start
            // from references that came out of the file.
            for (uint32_t j = 0; j < EntryCountOf(b); ++j)
                SetRecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference, 0);
        }
        // The old directory must live until its references have been handled; only then is it
        // freed.
        if (old) {
            _GTN_DIRUPDATEREF(old, head);
            _GTN_DIRFREE(old);
        }
        // The field changes from offset to block id here, so the loaded bit has to be set with it.
        SetRecordU32(record, d.root, head->id);
        SetRecordU8(record, kRecLoadedBits, uint8_t(RecordU8(record, kRecLoadedBits) | d.loadedBit));
    }
    // Entry 0 is the sub-object directory. The count and highest id are taken anew from it, since
    // the directory just read may differ from the old one; 0xFFFFFFFF marks a failed count and
    // leaves the stored one alone.
    if (BlockRecord* components = LoadedHead(record, kRecordDirectories[0])) {
        const uint32_t n = _GTN_DIRCOUNTREFS(components, 0);
        if (n != 0xFFFFFFFF) SetRecordU32(record, kRecSubCount, n);
        SetRecordU32(record, kRecHighestSubId, HighestObjectId(components));
    }
    return true;
}
