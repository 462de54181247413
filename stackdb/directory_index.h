// The index of a named directory: which block holds the entries of an object
// id or of a name, and how many entries of each key every block holds, so
// that look-ups by number, id, record and name go straight to one block
// instead of walking the chain.
//
// An index is built when a look-up first needs it (the whole chain is read
// then) and is kept in step by the directory's own edits. It holds no entry
// bytes: every answer is read from the block it names, so a stale index can
// only ever miss, and anything that edits entry blocks behind the directory's
// back drops the index (DropDirectoryIndex), to be built again on demand.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"

// Where an entry stands: its block, its index there, its number among the
// entries of the key asked for.
struct EntrySpot {
    BlockRecord* block = nullptr;
    uint32_t index = 0;
    uint32_t ordinal = 0;
};

// The index of the directory at `head`, built now when the directory is big
// enough to need one; null when the caller should walk the chain (a small
// directory, an unnamed one, or a chain that could not be read).
DirectoryIndex* DirectoryIndexOf(BlockRecord* head);
void DropDirectoryIndex(DirectoryIndex* index);

// Look-ups (key 0: every key). The first entry in directory order wins.
// Ids are noted on the first look-up by id, which reads every entry table;
// false when one cannot be read (the caller walks instead).
bool IndexHoldsIds(DirectoryIndex* index);
bool IndexFindById(DirectoryIndex* index, uint32_t key, uint32_t objectId, EntrySpot* spot);
// Names are hashed on the first look-up by name, which reads every block
// whole; false when one cannot be read (the caller walks instead).
bool IndexHoldsNames(DirectoryIndex* index);
bool IndexFindByName(DirectoryIndex* index, uint32_t key, const unsigned char* name, EntrySpot* spot);
// number -1: the last entry of the key.
bool IndexFindByNumber(DirectoryIndex* index, uint32_t key, int32_t number, EntrySpot* spot);
uint32_t IndexCount(DirectoryIndex* index, uint32_t key);
BlockRecord* IndexLastBlock(DirectoryIndex* index);
// The number among the entries of `key` of the entry at `index` of `block`.
uint32_t IndexOrdinal(DirectoryIndex* index, BlockRecord* block, uint32_t entry, uint32_t key);

// Keeping in step, for blocks whose `index` is set. Entries are reported
// while their bytes are in the block: added ones after they arrive, removed
// ones before they go.
void IndexEntriesAdded(BlockRecord* block, uint32_t from, uint32_t count);
void IndexEntriesRemoving(BlockRecord* block, uint32_t from, uint32_t count);
// `added` joins the chain right after `before`, empty.
void IndexBlockAdded(BlockRecord* before, BlockRecord* added);
// `block` leaves the chain; its entries must have been reported removed.
void IndexBlockRemoving(BlockRecord* block);

// The directory layer's own edits of entry blocks, during which byte edits do
// not drop the index (the edit reports its changes itself).
bool DirectoryEditInProgress();
class DirectoryEdit {
public:
    DirectoryEdit();
    ~DirectoryEdit();
    DirectoryEdit(const DirectoryEdit&) = delete;
    DirectoryEdit& operator=(const DirectoryEdit&) = delete;
};
