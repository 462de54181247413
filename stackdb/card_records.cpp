// Cards and backgrounds as records: saving, releasing, discarding and the
// size estimate the card cache budgets with.
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"
#include "stackdb/text_search.h"

namespace {

constexpr uint16_t kSaveEvenLocked = 0x10;

bool WriteThroughDriver(ObjectRecord* record) {
    return record->owner && record->owner->DriverSave && record->owner->DriverSave(record);
}

// Summed sizes of a chain's blocks in memory.
uint32_t ChainSize(BlockRecord* head) {
    uint32_t total = 0;
    for (BlockRecord* b = head; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr)
        total += RecordSize(b);
    return total;
}

BlockRecord* Loaded(const ObjectRecord* r, uint32_t root, uint32_t byte, uint8_t bit) {
    return (RecordU8(r, byte) & bit) ? BlockFromId(RecordU32(r, root)) : nullptr;
}

// Turns a record back into a file offset in its directory entry and frees it.
bool UnbindRecord(ObjectHandle object, bool card) {
    ObjectRecord* record = StoreRecordOf(object);
    if (!record) return true;
    const bool saved = card ? _GTN_SAVECARD(object, 0, 0) : _GTN_SAVEBKGND(object, 0, 0);
    DirectoryPosition pos;
    uint8_t* e = saved && !(record->flags & kBlockHoldsEntryTable) && record->fileOffset
                     ? (card ? FindCardEntry(object, 0, &pos) : FindBackgroundEntry(object, &pos))
                     : nullptr;
    if (e) {
        PutLE32(e + kDirEntryReference, record->fileOffset);
        e[kDirEntryFlags] &= uint8_t(~kDirEntryRefIsHandle);
        DetachRecordObjects(record);
        if (card) DetachCardRecord(record), _GTN_FREECARDRECORD(record);
        else _GTN_FREEBKGNDRECORD(record);
        SetStoreRecord(object, nullptr);
    } else {
        SetRecordU32(record, kRecLiveObject, 0);
    }
    ForgetObjectHandleId(object);
    return saved;
}

// A background that may not be modified keeps its stored contents, but its
// stored count of cards must follow the cards created and deleted: the
// stored copy is read, given the count and written back. A read or write
// that fails is reported, so that the stack save does not pass it off as
// done.
bool SaveLockedBackgroundCount(ObjectRecord* record) {
    ObjectHandle stack = StackObjectOf(record);
    if (stack && Send<LevelMethod>(stack, kSelGetCantModifyInfo) != 0) return true;
    if (!(record->flags & kBlockChanged) || !record->fileOffset) return true;
    if (!record->owner || !record->owner->DriverReadBlock) return false;
    ObjectRecord* stored = record->owner->DriverReadBlock(record->owner, record->fileHandle,
                                                          record->fileOffset, kBlockTypeBackground,
                                                          kLoadWhole);
    if (!stored) return false;
    bool ok = true;
    if (RecordU32(stored, kRecBackgroundLink) != RecordU32(record, kRecBackgroundLink)) {
        SetRecordU32(stored, kRecBackgroundLink, RecordU32(record, kRecBackgroundLink));
        SetRecordU32(stored, kRecParent, RecordU32(record, kRecParent));
        _GTN_SETBLOCKDIRTY(stored, true);
        ok = WriteThroughDriver(stored);
        // The loaded record stays where the stored one is.
        if (ok) record->fileOffset = stored->fileOffset;
    }
    _GTN_FREEBLOCKRECORD(stored);
    return ok;
}

}  // namespace

extern "C" {

bool _GTN_ISCARDMODIFIED(ObjectHandle card) { return IsRecordModified(StoreRecordOf(card)); }
bool _GTN_ISBKGNDMODIFIED(ObjectHandle background) {
    return IsRecordModified(StoreRecordOf(background));
}

bool _GTN_SAVECARD(ObjectHandle card, uint16_t mode, uint16_t argument) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return true;
    if (!_GTN_SAVECARDPARTS(card, mode, argument)) return false;
    if (StackIsLocked(StackObjectOf(record))) return true;
    // Nothing to write: asked first, since asking whether the card may be
    // changed can read its info from the file (a card let go from the cache
    // is most often unchanged).
    if (!IsRecordModified(record)) return true;
    if (!(mode & kSaveEvenLocked) && Send<LevelMethod>(card, kSelGetCantModifyInfo) != 0) return true;
    // Signatures follow the texts in memory, which may have changed.
    if (RecordTextsLoaded(record)) BuildRecordSignature(record);
    // A locked background keeps its stored record while the card is written.
    ObjectRecord* background = CardBackgroundRecord(record);
    ObjectHandle backgroundObject = RecordLiveObject(background);
    bool heldDirty = false;
    if (background && backgroundObject && !(mode & kSaveEvenLocked) &&
        (background->flags & kBlockChanged) &&
        Send<LevelMethod>(backgroundObject, kSelGetCantModifyInfo) != 0) {
        heldDirty = true;
        _GTN_SETBLOCKDIRTY(background, false);
    }
    // The driver writes a changed background along with its card.
    if (background && !heldDirty && IsRecordModified(background) && RecordTextsLoaded(background))
        BuildRecordSignature(background);
    const bool ok = WriteThroughDriver(record);
    if (heldDirty) _GTN_SETBLOCKDIRTY(background, true);
    return ok;
}

bool _GTN_SAVEBKGND(ObjectHandle background, uint16_t mode, uint16_t argument) {
    ObjectRecord* record = StoreRecordOf(background);
    if (!record) return true;
    if (!_GTN_SAVEBKGNDPARTS(background, mode, argument)) return false;
    if (StackIsLocked(StackObjectOf(record))) return true;
    if (!IsRecordModified(record)) return true;
    if (!(mode & kSaveEvenLocked) && Send<LevelMethod>(background, kSelGetCantModifyInfo) != 0)
        return SaveLockedBackgroundCount(record);
    if (RecordTextsLoaded(record)) BuildRecordSignature(record);
    return WriteThroughDriver(record);
}

bool _GTN_FREECARD(ObjectHandle card) { return UnbindRecord(card, true); }
bool _GTN_FREEBKGND(ObjectHandle background) { return UnbindRecord(background, false); }

uint32_t _GTN_ESTIMATECARDSIZE(ObjectHandle card) {
    ObjectRecord* r = StoreRecordOf(card);
    if (!r) return 0;
    const uint32_t a = RecordU32(r, kRecSubCount);
    ObjectRecord* background = CardBackgroundRecord(r);
    const uint32_t b = background ? RecordU32(background, kRecSubCount) : 0;
    uint32_t size = 80 + RecordSize(r);
    if (BlockRecord* x = Loaded(r, kRecInfoRoot, kRecLoadedBits, kRecLoadedInfo)) size += 84 + RecordSize(x);
    if (BlockRecord* x = Loaded(r, kRecScriptRoot, kRecLoadedBits, kRecLoadedScript)) size += 88 + RecordSize(x);
    if (BlockRecord* x = Loaded(r, kRecInfoDirectory, kRecLoadedBits, kRecLoadedInfoDir)) size += a * 84 + ChainSize(x);
    if (BlockRecord* x = Loaded(r, kRecScriptDirectory, kRecLoadedBits, kRecLoadedScriptDir)) size += a * 88 + ChainSize(x);
    if (BlockRecord* x = Loaded(r, kRecTextDirectory, kRecLoadedBits, kRecLoadedTextDir)) size += a * 64 + ChainSize(x);
    if (BlockRecord* x = Loaded(r, kRecAddDirectory, kRecLoadedBits, kRecLoadedAddDir)) size += a * 64 + ChainSize(x);
    if (BlockRecord* x = Loaded(r, kRecPerCardText, kRecLoadedBits2, kRecLoaded2PerCardText)) size += b * 64 + ChainSize(x);
    if (BlockRecord* x = Loaded(r, kRecPerCardAdd, kRecLoadedBits2, kRecLoaded2PerCardAdd)) size += b * 64 + ChainSize(x);
    if (BlockRecord* x = Loaded(r, kRecSubDirectory, kRecLoadedBits, kRecLoadedSub)) size += ChainSize(x);
    size += ChainSize(BlockFromId(RecordU32(r, kRecInstanceDirectory)));
    return size;
}

void _GTN_DISCARDCARD(ObjectHandle card) {
    ObjectRecord* r = StoreRecordOf(card);
    if (!r || !_GTN_SAVECARD(card, 0, 0)) return;
    // Only directories with a copy in the file may drop their blocks.
    const struct { uint32_t root; uint32_t byte; uint8_t bit; bool keepTable; } dirs[] = {
        {kRecSubDirectory, kRecLoadedBits, kRecLoadedSub, true},
        {kRecInfoDirectory, kRecLoadedBits, kRecLoadedInfoDir, false},
        {kRecScriptDirectory, kRecLoadedBits, kRecLoadedScriptDir, false},
        {kRecTextDirectory, kRecLoadedBits, kRecLoadedTextDir, false},
        {kRecAddDirectory, kRecLoadedBits, kRecLoadedAddDir, false},
        {kRecPerCardText, kRecLoadedBits2, kRecLoaded2PerCardText, false},
        {kRecPerCardAdd, kRecLoadedBits2, kRecLoaded2PerCardAdd, false},
    };
    for (const auto& d : dirs) {
        BlockRecord* head = Loaded(r, d.root, d.byte, d.bit);
        if (head && head->fileOffset && !_GTN_DIRFIRSTDIRTYBLOCK(head)) _GTN_DIRUNLOAD(head, d.keepTable);
    }
}

}  // extern "C"
