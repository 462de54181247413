// Cards and backgrounds through their directory entries: deletion with its
// cascades, reloading, names, numbers, entry flags, and their components
// counted, created, found and listed.
#include <vector>

#include "platform/util/handles.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

// The meaning of value depends on the selector: a name pointer, a pair of numbers, a DeleteNotice
// or a new component. SetNumber and _GTN_DELETEBKGND pass the address of a local, so a receiver
// must not keep the pointer after the send returns.
void Announce(ObjectHandle sender, Selector selector, intptr_t value) {
    Send<ChangedMethod>(sender, kSelChanged, selector, value);
}

bool CantModifyInfo(ObjectHandle object) {
    return Send<LevelMethod>(object, kSelGetCantModifyInfo) != 0;
}

// The entry of a card (all cards) or background in its stack directory.
uint8_t* EntryOf(ObjectHandle object, bool card, DirectoryPosition* pos) {
    return card ? FindCardEntry(object, 0, pos) : FindBackgroundEntry(object, pos);
}

// Reaches the stack through the object's store record, so the object must have one; the exported
// functions test that before they get here. The result can be null when the directory is not
// available.
BlockRecord* DirectoryOf(ObjectHandle object, bool card) {
    ObjectHandle stack = StackObjectOf(StoreRecordOf(object));
    return card ? GetCardDirectory(stack, false) : GetBackgroundDirectory(stack, false);
}

// False does not have to mean an error: it also comes back when the entry already has this name.
// In that case nothing is marked changed and no notice goes out.
bool SetName(ObjectHandle object, bool card, const unsigned char* name) {
    DirectoryPosition pos;
    if (!EntryOf(object, card, &pos)) return false;
    bool changed = false;
    if (!_GTN_DIRSETREFNAME(&pos, name, &changed) || !changed) return false;
    // The name is kept in the stack's directory entry, not in the object's own record, so it is
    // the header that has to learn of the change.
    SetRecordChanged(StackHeaderOf(StoreRecordOf(object)), card ? kChangedCards : kChangedBackgrounds);
    Announce(object, kSelSetName, reinterpret_cast<intptr_t>(name));
    return true;
}

bool GetName(ObjectHandle object, bool card, unsigned char* name) {
    DirectoryPosition pos;
    if (!EntryOf(object, card, &pos)) return false;
    return _GTN_DIRGETREFNAME(&pos, name);
}

// Moves the entry to a zero-based place, with -1 standing for the end. A move to the place it
// already has returns false without a notice: with 5 entries, the one at 4 stays put for both 4
// and -1.
bool SetNumber(ObjectHandle object, bool card, int32_t number) {
    ObjectRecord* header = StackHeaderOf(StoreRecordOf(object));
    BlockRecord* directory = DirectoryOf(object, card);
    DirectoryPosition pos;
    if (!directory || !EntryOf(object, card, &pos)) return false;
    const int32_t old = int32_t(pos.ordinal);
    // The count reports failure as 0xFFFFFFFF, which must be caught before it is used as a number
    // in the test for the last place.
    const uint32_t count = _GTN_DIRCOUNTREFS(directory, 0);
    if (count == 0xFFFFFFFF) return false;
    if ((number == -1 && old == int32_t(count) - 1) || number == old) return false;
    if (!_GTN_DIRMOVEREF(&pos, 0, number)) return false;
    // Looked up again because pos describes the place before the move, and a request of -1 does
    // not say which number the entry ended up with.
    DirectoryPosition moved;
    if (!EntryOf(object, card, &moved)) return false;
    // The head of a directory never changes in memory, so the root stays.
    SetRecordChanged(header, card ? kChangedCards : kChangedBackgrounds);
    // Old number first, then the new one: with 5 cards, moving card 1 to -1 sends {1, 4}. The
    // stack is the sender because the move also shifts the numbers of the entries in between.
    int32_t numbers[2] = {old, int32_t(moved.ordinal)};
    Announce(StackObjectOf(header), kSelSetNumber, reinterpret_cast<intptr_t>(numbers));
    return true;
}

bool SetEntryFlag(ObjectHandle object, bool card, uint8_t bit, uint16_t on) {
    DirectoryPosition pos;
    uint8_t* e = EntryOf(object, card, &pos);
    if (!e) return false;
    // The low byte alone decides, so 0x0001 switches the flag on while 0x0100 counts as off.
    const bool want = (on & 0xFF) != 0;
    if (((e[kDirEntryFlags] & bit) != 0) == want) return false;
    e[kDirEntryFlags] = uint8_t(want ? (e[kDirEntryFlags] | bit) : (e[kDirEntryFlags] & ~bit));
    // Two marks are needed: one on the block that holds the changed entry, and one on the header
    // to say which of its directories changed.
    _GTN_SETBLOCKDIRTY(pos.block, true);
    SetRecordChanged(StackHeaderOf(StoreRecordOf(object)), card ? kChangedCards : kChangedBackgrounds);
    return true;
}

// The entry flag, or `missing` when the entry cannot be found.
bool GetEntryFlag(ObjectHandle object, bool card, uint8_t bit, bool missing) {
    DirectoryPosition pos;
    uint8_t* e = EntryOf(object, card, &pos);
    return e ? (e[kDirEntryFlags] & bit) != 0 : missing;
}

// Returns 0 when the record has no component directory and -1 when there is one that cannot be
// loaded or counted, so callers can tell an empty owner from a failure.
int32_t ComponentCount(ObjectRecord* record, ClassRecord* classRecord) {
    if (!RecordU32(record, kRecSubDirectory)) return 0;
    BlockRecord* directory = GetSubObjectDirectory(record, false);
    if (!directory) return -1;
    // The total over all classes is kept in the record, so no entries are counted here; the
    // directory must still have loaded, or the answer above is -1.
    if (!classRecord) return int32_t(RecordU32(record, kRecSubCount));
    const uint32_t n = _GTN_DIRCOUNTREFS(directory, classRecord->classId);
    return n == 0xFFFFFFFF ? -1 : int32_t(n);
}

// A number at or past the count (of the class, or of all) appends.
int32_t CreationNumber(ObjectRecord* record, ClassRecord* classRecord, int32_t number,
                       bool amongAll) {
    // Negative numbers pass through untouched, so a request that already says -1 keeps its meaning
    // without the directory being loaded.
    if (number < 0) return number;
    const int32_t count = ComponentCount(record, amongAll ? nullptr : classRecord);
    // With 3 components, 2 stays 2 while 3 and 7 become -1. A failed count of -1 is below any
    // number that gets here, so it also leads to an append.
    return number >= count ? -1 : number;
}

// Fills an object list of the components found; null when fewer were found
// than counted or memory is short.
Handle MakeObjectList(const std::vector<ObjectHandle>& found, uint32_t counted) {
    // Takes over the references in found. On success they pass to the list, where
    // _GTN_RELEASEOBJECTLIST later gives them up; on failure they are released here, so the caller
    // must not release them in either case.
    Handle list = found.size() == counted ? AllocHandle(4 * counted) : nullptr;
    if (!list) {
        // The list is null for two reasons, and just the failed allocation is reported; finding
        // fewer components than counted gives null without an error from here.
        if (found.size() == counted) _GTN_REPORTSTACKERROR(kErrNoMemory);
        for (ObjectHandle o : found) Release(o);
        return nullptr;
    }
    uint8_t* bytes = static_cast<uint8_t*>(LockHandle(list));
    // The list holds 4-byte little-endian handle ids, not pointers: three components make 12
    // bytes, with ids at 0, 4 and 8.
    for (uint32_t i = 0; i < counted; ++i) PutLE32(bytes + 4 * i, ObjectHandleId(found[i]));
    UnlockHandle(list);
    return list;
}


// Frees the record's own blocks in the file when that is allowed; false when
// the driver could not.
bool ReleaseStoredRecord(ObjectHandle object, ObjectRecord* record) {
    // True also covers the cases where nothing is freed in the file: a locked stack, an object
    // whose info cannot be modified, or a record with no place in the file. The caller then goes
    // on to drop the record from memory.
    if (StackIsLocked(StackObjectOf(record)) || CantModifyInfo(object) || !record->fileOffset)
        return true;
    return record->owner && record->owner->DriverRelease && record->owner->DriverRelease(record);
}

// Reads a card's per-card data directories again from the file, carrying
// over nothing (their entries hold no live references); one not loaded yet
// is loaded now.
bool ReloadPerCardDirectories(ObjectRecord* card) {
    // Both chains are handled alike: the field with the root, the bit that says it is loaded, and
    // the kind that is added to the card's type to form the block type.
    const struct { uint32_t root; uint8_t bit; uint16_t kind; } chains[] = {
        {kRecPerCardText, kRecLoaded2PerCardText, kKindPerCardText},
        {kRecPerCardAdd, kRecLoaded2PerCardAdd, kKindPerCardAdd},
    };
    for (const auto& c : chains) {
        const uint32_t root = RecordU32(card, c.root);
        if (!root) continue;
        const bool loaded = (RecordU8(card, kRecLoadedBits2) & c.bit) != 0;
        BlockRecord* old = loaded ? BlockFromId(root) : nullptr;
        // The root is a block id once the chain is loaded and a file offset before that. A loaded
        // root of 12 whose block sits at 4096 gives 4096; an unloaded root of 4096 is used as it
        // is.
        const uint32_t offset = loaded ? (old ? old->fileOffset : 0) : root;
        // A directory never written has no stored copy to go back to.
        if (!offset) continue;
        if (!card->owner || !card->owner->DriverReadBlock) return false;
        BlockRecord* head = card->owner->DriverReadBlock(card->owner, card->fileHandle, offset,
                                                         uint16_t(card->type + c.kind), kLoadWhole);
        if (!head) return false;
        head->flags |= kBlockFirstOfDirectory;
        for (BlockRecord* b = head; b; b = DirNextBlock(head, b))
            if (!EnsureWhole(b)) break;
        // The old chain is freed after the new head has been read, so a failed read leaves the
        // card with the directory it had.
        if (old) _GTN_DIRFREE(old);
        // The root turns from an offset into a block id here, so it and the loaded bit must change
        // together; otherwise the next reader would take one for the other.
        SetRecordU32(card, c.root, head->id);
        SetRecordU8(card, kRecLoadedBits2, uint8_t(RecordU8(card, kRecLoadedBits2) | c.bit));
    }
    return true;
}

}  // namespace

extern "C" {

// ---- Removing and reloading

bool _GTN_DELETECARD(ObjectHandle card) {
    // Gives up the caller's reference to the card on all paths, failure included. A card without a
    // store record counts as already deleted.
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) {
        Release(card);
        return true;
    }
    // The background is fetched and retained now because the way to it leads through the card's
    // record, which the deletion below takes away.
    ObjectHandle background = RecordLiveObject(CardBackgroundRecord(record));
    if (background) Retain(background);
    if (!DeleteCardRecord(card)) {
        Release(background);
        Release(card);
        return false;
    }
    bool ok = true;
    ObjectRecord* backgroundRecord = StoreRecordOf(background);
    // Read after the card has gone: a background left with no cards is deleted too. Its own card
    // loop then has nothing to do, so the two deletions do not call each other in circles.
    if (backgroundRecord && RecordU32(backgroundRecord, kRecBackgroundLink) == 0) {
        Retain(background);  // the reference that the background deletion gives up
        ok = _GTN_DELETEBKGND(background);
        // A failed background deletion does not give up the reference passed to it, so the extra
        // one is returned here.
        if (!ok) Release(background);
    }
    Release(background);
    Release(card);
    return ok;
}

// Deletes the cards first, then the directory entry, the stored blocks and the record, and
// announces last. The caller's reference is given up when the result is true and stays with the
// caller when it is false.
bool _GTN_DELETEBKGND(ObjectHandle background) {
    ObjectRecord* record = StoreRecordOf(background);
    if (!record) {
        Release(background);
        return true;
    }
    // Stack and header are reached through the record, so they are fetched while it exists; the
    // notice at the end still needs the stack.
    ObjectHandle stack = StackObjectOf(record);
    ObjectRecord* header = StackHeaderOf(record);
    DirectoryPosition pos;
    if (!FindBackgroundEntry(background, &pos)) return false;
    // The count is read once, and card 0 is taken on each pass because the next card moves up:
    // three cards mean three passes. DeleteCardRecord is used rather than _GTN_DELETECARD, which
    // would delete this background itself after its last card.
    for (uint32_t n = RecordU32(record, kRecBackgroundLink); n > 0; --n) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, background);
        if (!card) return false;
        const bool removed = DeleteCardRecord(card);
        Release(card);
        if (!removed) return false;
    }
    // Deleting the cards may have moved the entry within its block.
    if (!FindBackgroundEntry(background, &pos) || !_GTN_DIRDELETEREF(&pos)) return false;
    const int32_t number = int32_t(pos.ordinal);
    SetRecordU32(header, kHeaderBackgroundCount, RecordU32(header, kHeaderBackgroundCount) - 1);
    SetRecordChanged(header, kChangedBackgrounds);
    DetachRecordObjects(record);
    // Must come before the record is freed, since the file offset and the driver are read from it.
    if (!ReleaseStoredRecord(background, record)) return false;
    _GTN_FREEBKGNDRECORD(record);
    // Cuts the object off from the freed record. Whoever still holds the handle then finds no
    // store record, and the functions here treat the background as gone.
    SetStoreRecord(background, nullptr);
    DeleteNotice notice{ObjectHandleId(background), number};
    Announce(stack, kSelDelete, reinterpret_cast<intptr_t>(&notice));
    Release(background);
    return true;
}

void _GTN_DISCARDBKGND(ObjectHandle background) {
    ObjectRecord* record = StoreRecordOf(background);
    // Dropping blocks with unsaved changes would lose them: save first.
    if (!record || !_GTN_SAVEBKGND(background, 0, 0)) return;
    // Reached just when the save succeeded; after a failed one the directories stay loaded with
    // their changes.
    UnloadRecordDirectories(record);
}

bool _GTN_RELOADCARD(ObjectHandle card) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return true;
    // The per-card directories are read after the card's own ones, and not at all when those fail.
    return ReloadRecordDirectories(record) && ReloadPerCardDirectories(record);
}

// Besides reading the background's directories again, this brings the cached cards into line:
// their instance directories may name components that the reloaded background no longer has.
bool _GTN_RELOADBKGND(ObjectHandle background) {
    ObjectRecord* record = StoreRecordOf(background);
    if (!record) return true;
    if (!ReloadRecordDirectories(record)) return false;
    // The root can be used as a block id while the loaded bit is set; without that bit it is not
    // looked up and components stays null.
    BlockRecord* components = (RecordU8(record, kRecLoadedBits) & kRecLoadedSub)
                                  ? BlockFromId(RecordU32(record, kRecSubDirectory)) : nullptr;
    for (uint32_t i = 0, n = _GTN_CACHEGETCOUNT(); i < n; ++i) {
        ObjectRecord* cardRecord = StoreRecordOf(_GTN_CACHEGETCARD(i));
        if (!cardRecord || CardBackgroundRecord(cardRecord) != record) continue;
        BlockRecord* instances = BlockFromId(RecordU32(cardRecord, kRecInstanceDirectory));
        if (!instances) continue;
        // With no component directory to match against, the card's whole instance directory goes,
        // and its root is cleared so that it does not name a freed block.
        if (!components) {
            _GTN_DIRFREE(instances);
            SetRecordU32(cardRecord, kRecInstanceDirectory, 0);
            continue;
        }
        // Instances whose component left the background go with it.
        for (int32_t j = int32_t(_GTN_DIRCOUNTREFS(instances, 0)) - 1; j >= 0; --j) {
            // Going from the last number down keeps the remaining numbers valid: deleting 2 of 0
            // to 2 leaves 0 and 1 in place. A failed count of 0xFFFFFFFF starts j at -2, so the
            // loop does not run.
            DirectoryPosition ipos;
            uint8_t* e = _GTN_DIRGETREFBYNUMBER(instances, 0, j, &ipos);
            if (!e) continue;
            DirectoryPosition bpos;
            // An instance carries the id of its background component, so the same id is looked up
            // there across all classes.
            if (!_GTN_DIRFINDREF(components, 0, GetLE32(e + kDirEntryObjectId), &bpos))
                _GTN_DIRDELETEREF(&ipos);
        }
    }
    return true;
}

// ---- Names, numbers and flags

bool _GTN_SETCARDNAME(ObjectHandle card, const unsigned char* name) {
    // A card without a store record reports success with nothing done, whereas the background
    // versions report false. The number setters below differ in the same way.
    return StoreRecordOf(card) ? SetName(card, true, name) : true;
}
bool _GTN_SETBKGNDNAME(ObjectHandle background, const unsigned char* name) {
    return StoreRecordOf(background) ? SetName(background, false, name) : false;
}
bool _GTN_GETCARDNAME(ObjectHandle card, unsigned char* name) {
    // Cleared before any test, so the caller reads an empty name even when the lookup fails; the
    // buffer must therefore be a real one with room for at least a byte.
    name[0] = 0;
    return StoreRecordOf(card) ? GetName(card, true, name) : true;
}
bool _GTN_GETBKGNDNAME(ObjectHandle background, unsigned char* name) {
    name[0] = 0;
    return StoreRecordOf(background) ? GetName(background, false, name) : false;
}

bool _GTN_SETCARDNUMBER(ObjectHandle card, int32_t number) {
    return StoreRecordOf(card) ? SetNumber(card, true, number) : true;
}
bool _GTN_SETBKGNDNUMBER(ObjectHandle background, int32_t number) {
    return StoreRecordOf(background) ? SetNumber(background, false, number) : false;
}

// A backgroundId of 0 numbers the card among all cards of the stack, another value among the cards
// of that background. No store record gives 0, a missing entry -1.
int32_t _GTN_GETCARDNUMBER(ObjectHandle card, uint32_t backgroundId) {
    if (!StoreRecordOf(card)) return 0;
    DirectoryPosition pos;
    return FindCardEntry(card, backgroundId, &pos) ? int32_t(pos.ordinal) : -1;
}
int32_t _GTN_GETBKGNDNUMBER(ObjectHandle background) {
    if (!StoreRecordOf(background)) return -1;
    DirectoryPosition pos;
    return FindBackgroundEntry(background, &pos) ? int32_t(pos.ordinal) : -1;
}
uint32_t _GTN_GETBKGNDCARDCOUNT(ObjectHandle background) {
    ObjectRecord* record = StoreRecordOf(background);
    // In a background's record this field holds the number of its cards, the same count that
    // decides when _GTN_DELETECARD removes the background.
    return record ? RecordU32(record, kRecBackgroundLink) : 0;
}

bool _GTN_SETCARDMARKED(ObjectHandle card, uint16_t marked) {
    return StoreRecordOf(card) && SetEntryFlag(card, true, kEntryMarked, marked);
}
bool _GTN_GETCARDMARKED(ObjectHandle card) {
    return StoreRecordOf(card) && GetEntryFlag(card, true, kEntryMarked, false);
}
bool _GTN_SETCARDDONTSEARCH(ObjectHandle card, uint16_t on) {
    return StoreRecordOf(card) && SetEntryFlag(card, true, kEntryDontSearch, on);
}
bool _GTN_GETCARDDONTSEARCH(ObjectHandle card) {
    // Without a record or an entry the answer is true, so a card that cannot be looked up is
    // treated as one to leave out of a search; the marked flag falls back to false instead.
    return !StoreRecordOf(card) || GetEntryFlag(card, true, kEntryDontSearch, true);
}
bool _GTN_SETBKGNDDONTSEARCH(ObjectHandle background, uint16_t on) {
    return StoreRecordOf(background) && SetEntryFlag(background, false, kEntryDontSearch, on);
}
bool _GTN_GETBKGNDDONTSEARCH(ObjectHandle background) {
    return !StoreRecordOf(background) || GetEntryFlag(background, false, kEntryDontSearch, true);
}

// ---- Components

int32_t _GTN_GETSUBOBJECTCOUNT(ObjectHandle owner, ClassRecord* classRecord) {
    ObjectRecord* record = StoreRecordOf(owner);
    return record ? ComponentCount(record, classRecord) : 0;
}

ObjectHandle _GTN_CREATECARDCC(ObjectHandle card, ClassRecord* classRecord,
                               const unsigned char* name, int32_t number, bool amongAll) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return nullptr;
    // Depends on what is counted: with 2 components of the class among 5 in all, number 3 becomes
    // -1 when counting the class and stays 3 when amongAll is set.
    number = CreationNumber(record, classRecord, number, amongAll);
    ObjectHandle component = CreateComponent(card, classRecord, name, number, amongAll, 0);
    if (!component) return nullptr;
    // The component enters the card's cache before the notice goes out, so receivers are told of
    // it once it is fully in place.
    _GTN_CACHEADDCC(card, component);
    Announce(card, kSelCreateSubObject, reinterpret_cast<intptr_t>(component));
    return component;
}

ObjectHandle _GTN_CREATEBKGNDCC(ObjectHandle background, ObjectHandle card,
                                ClassRecord* classRecord, const unsigned char* name,
                                int32_t number, bool amongAll) {
    ObjectRecord* record = StoreRecordOf(background);
    // The card may be null, but one that is given must have a store record.
    if (!record || (card && !StoreRecordOf(card))) return nullptr;
    number = CreationNumber(record, classRecord, number, amongAll);
    ObjectHandle component =
        CreateBackgroundComponent(background, card, classRecord, name, number, amongAll, 0);
    if (!component) return nullptr;
    // Cached under the card through which it was asked for; without a card there is no cache entry
    // to make. The notice comes from the background, which owns the component.
    if (card) _GTN_CACHEADDCC(card, component);
    Announce(background, kSelCreateSubObject, reinterpret_cast<intptr_t>(component));
    return component;
}

ObjectHandle _GTN_GETCARDCCBYNUMBER(ObjectHandle card, ClassRecord* classRecord, int32_t number) {
    return GetCardComponent(card, classRecord, {LookupKind::ByNumber, number, 0, nullptr}, true);
}
ObjectHandle _GTN_GETCARDCCBYNAME(ObjectHandle card, ClassRecord* classRecord,
                                  const unsigned char* name) {
    return GetCardComponent(card, classRecord, {LookupKind::ByName, 0, 0, name}, true);
}
ObjectHandle _GTN_GETCARDCCBYID(ObjectHandle card, ClassRecord* classRecord, uint32_t id) {
    return GetCardComponent(card, classRecord, {LookupKind::ById, 0, id, nullptr}, true);
}

ObjectHandle _GTN_GETBKGNDCCBYNUMBER(ObjectHandle background, ObjectHandle card,
                                     ClassRecord* classRecord, int32_t number) {
    // A null card is passed on as it is, while a given card without a store record ends the lookup
    // here. The lookups by name and by id keep the same rule.
    if (card && !StoreRecordOf(card)) return nullptr;
    return GetBackgroundComponent(background, card, classRecord,
                                  {LookupKind::ByNumber, number, 0, nullptr}, true);
}
ObjectHandle _GTN_GETBKGNDCCBYNAME(ObjectHandle background, ObjectHandle card,
                                   ClassRecord* classRecord, const unsigned char* name) {
    if (card && !StoreRecordOf(card)) return nullptr;
    return GetBackgroundComponent(background, card, classRecord,
                                  {LookupKind::ByName, 0, 0, name}, true);
}
ObjectHandle _GTN_GETBKGNDCCBYID(ObjectHandle background, ObjectHandle card,
                                 ClassRecord* classRecord, uint32_t id) {
    if (card && !StoreRecordOf(card)) return nullptr;
    return GetBackgroundComponent(background, card, classRecord,
                                  {LookupKind::ById, 0, id, nullptr}, true);
}

// The card cache keeps its own component lists, filled as components are
// looked up; the list handed out here is always the caller's.
Handle _GTN_GETCARDCCLIST(ObjectHandle card, uint16_t mask, bool* callerOwns) {
    // Set before anything can fail, so the flag is valid even when the result is null; callers
    // that do not need it may pass null.
    if (callerOwns) *callerOwns = true;
    ObjectRecord* record = StoreRecordOf(card);
    const int32_t count = record ? ComponentCount(record, nullptr) : 0;
    // No components and a failed count both end here with null.
    if (count <= 0) return nullptr;
    std::vector<ObjectHandle> found(uint32_t(count), nullptr);
    // Shrinks the vector to the number filled in, so a shortfall shows as a size difference: 3
    // found of 4 counted makes MakeObjectList release the 3 and return null.
    found.resize(ListCardComponents(found.data(), uint32_t(count), card, mask));
    Handle list = MakeObjectList(found, uint32_t(count));
    return list;
}

Handle _GTN_GETBKGNDCCLIST(ObjectHandle background, ObjectHandle card, uint16_t mask,
                           bool* callerOwns) {
    if (callerOwns) *callerOwns = true;
    ObjectRecord* record = StoreRecordOf(background);
    // Unlike the single lookups, the list needs a card with a store record, since the components
    // are listed as seen through it.
    if (!record || !StoreRecordOf(card)) return nullptr;
    const int32_t count = ComponentCount(record, nullptr);
    if (count <= 0) return nullptr;
    std::vector<ObjectHandle> found(uint32_t(count), nullptr);
    found.resize(ListBackgroundComponents(found.data(), uint32_t(count), background, card, mask));
    Handle list = MakeObjectList(found, uint32_t(count));
    return list;
}

}  // extern "C"
