// Components of cards and backgrounds through their entries: saving,
// deleting, re-reading and releasing them, names, numbers and entry switches,
// and switching a background component between shared and per-card content.
#include "stackdb/contracts/record_object.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

namespace {

// Sends kSelChanged with the selector that names the change. Callers pass pointers to their own
// locals or arguments cast to intptr_t, so a receiver may use the value only while the call lasts
// and must copy what it wants to keep.
void Announce(ObjectHandle sender, Selector selector, intptr_t value) {
    Send<ChangedMethod>(sender, kSelChanged, selector, value);
}

// Both tests are needed: a component that belongs to a card directly also has a card record but
// perCard 0, and a shared background component has the background's record. Code that switches a
// component must therefore change the store record and perCard together.
bool IsInstance(ObjectHandle component) {
    ObjectRecord* record = StoreRecordOf(component);
    return record && record->type == kBlockTypeCard && AsComponent(component)->perCard;
}

// The record whose sub-object directory holds the component's entry (the
// background's for a per-card instance).
ObjectRecord* EntryHolder(ObjectHandle component) {
    ObjectRecord* record = StoreRecordOf(component);
    return IsInstance(component) ? CardBackgroundRecord(record) : record;
}

// The 0-based number of an entry among the entries of a key (0: all).
int32_t EntryNumber(BlockRecord* directory, uint32_t key, uint32_t objectId) {
    DirectoryPosition pos;
    // The ordinal depends on the key. With entries of classes A, B, A in that order, the third has
    // number 2 under key 0 but number 1 under key A.
    return _GTN_DIRFINDREF(directory, key, objectId, &pos) ? int32_t(pos.ordinal) : -1;
}

// Removes every entry with the object id from a directory; true when one went.
bool RemoveEntries(BlockRecord* directory, uint32_t objectId, bool* failed) {
    bool removed = false;
    DirectoryPosition pos;
    // The search starts afresh after each deletion, so duplicates of the id all go, whatever their
    // key. A null directory ends the loop at once and counts as nothing removed, not as a failure.
    while (directory && _GTN_DIRFINDREF(directory, 0, objectId, &pos)) {
        pos.head = directory;
        if (!_GTN_DIRDELETEREF(&pos)) {
            *failed = true;
            // Entries removed before the failure stay removed, and the answer still reports them
            // so that the caller can mark the record as changed.
            return removed;
        }
        removed = true;
    }
    return removed;
}

// Removes a part directory's entries of the object id, setting the record's
// changed bit when one went; false when the directory could not be read.
bool RemovePartEntries(ObjectRecord* record, BlockRecord* directory, uint32_t objectId,
                       uint8_t changedBit) {
    bool failed = false;
    // The changed bit is set even when a later deletion failed, because the directory already
    // differs from what is stored. A null directory gives true here, so a caller that must tell
    // "absent" from "unreadable" has to check that beforehand, as DeleteCardData does.
    if (RemoveEntries(directory, objectId, &failed)) SetRecordChanged(record, changedBit);
    return !failed;
}

// A root other than 0 means the record names a stored directory. If the getter still answers null,
// the directory exists but could not be had, which is a failure and not an empty result.
bool HadRoot(ObjectRecord* record, uint32_t root) { return RecordU32(record, root) != 0; }

// Per-card text and additional data of a background component on one card.
bool DeleteCardData(ObjectRecord* card, uint32_t objectId) {
    if (!card) return false;
    BlockRecord* text = _GTN_GETTEXTDATADIR(card, true, false, 0);
    if (!text && HadRoot(card, kRecPerCardText)) return false;
    // Both directories are fetched before either is changed, so additional data that cannot be
    // read stops the deletion while the text entries are still in place.
    BlockRecord* add = _GTN_GETADDDATADIR(card, true, false, 0);
    if (!add && HadRoot(card, kRecPerCardAdd)) return false;
    return RemovePartEntries(card, text, objectId, kRecChangedPerCardText) &&
           RemovePartEntries(card, add, objectId, kRecChangedPerCardAdd);
}

// The same on every card of the background.
bool DeleteDataOnEveryCard(ObjectRecord* background, uint32_t objectId) {
    ObjectHandle backgroundObject = RecordLiveObject(background);
    ObjectHandle stack = StackObjectOf(background);
    if (!backgroundObject || !stack) return false;
    const uint32_t cards = RecordU32(background, kRecBackgroundLink);
    // The count comes from the background's own record, and cards are numbered from 0 within that
    // background. With 3 cards the loop asks for 0, 1 and 2; with none it answers true. A failure
    // stops it at that card, and the cards before it have already lost their data.
    for (uint32_t n = 0; n < cards; ++n) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, int32_t(n), backgroundObject);
        if (!card) return false;
        const bool ok = DeleteCardData(StoreRecordOf(card), objectId);
        // The card is released before the result is tested, so the failing path gives back its
        // reference too.
        Release(card);
        if (!ok) return false;
    }
    return true;
}

// Once a component is shared again, the live per-card instances of it on
// the background's other cached cards no longer stand for anything: they are
// taken out of their cards' instance directories and unbound, so that
// nothing writes per-card data for them any more.
void DropOtherInstances(ObjectRecord* background, ObjectRecord* keep, uint32_t key, uint32_t id) {
    for (uint32_t i = 0, n = _GTN_CACHEGETCOUNT(); i < n; ++i) {
        ObjectRecord* card = StoreRecordOf(_GTN_CACHEGETCARD(i));
        // The caller has already removed the entry of the card passed as keep, and cards of other
        // backgrounds cannot hold an instance of this component.
        if (!card || card == keep || CardBackgroundRecord(card) != background) continue;
        BlockRecord* instances = BlockFromId(RecordU32(card, kRecInstanceDirectory));
        DirectoryPosition pos;
        uint8_t* e = instances ? _GTN_DIRFINDREF(instances, key, id, &pos) : nullptr;
        if (!e) continue;
        // The reference is read out before the deletion, because e points into the entry that is
        // about to go.
        ObjectHandle stale = ObjectFromHandleId(GetLE32(e + kDirEntryReference));
        pos.head = instances;
        if (!_GTN_DIRDELETEREF(&pos)) continue;
        // With no store record, the entries of this interface that take a component leave early or
        // answer "nothing to do", so a stale instance can no longer reach the stored data.
        if (stale) SetStoreRecord(stale, nullptr);
    }
}

bool SetSwitch(ObjectHandle component, uint8_t bit, bool on) {
    DirectoryPosition pos;
    // The last argument picks the entry. True gives the one in the holder's component directory,
    // which for a per-card instance is the background's; false gives the one in the card's
    // instance directory. Switches are kept in the former, so one switch serves the instances on
    // all cards.
    uint8_t* e = FindComponentEntry(component, &pos, true);
    if (!e) return false;
    // Only the given bit changes. With flags 0x05 and bit 0x04, switching off gives 0x05 & ~0x04 =
    // 0x01, and switching on leaves 0x05.
    e[kDirEntryFlags] = uint8_t(on ? (e[kDirEntryFlags] | bit) : (e[kDirEntryFlags] & ~bit));
    _GTN_SETBLOCKDIRTY(pos.block, true);
    SetRecordChanged(EntryHolder(component), kRecChangedSub);
    return true;
}

// Reads a loaded part object again from its entry; false when it has none.
bool RereadPart(ObjectHandle part, BlockRecord* directory, uint32_t objectId) {
    DirectoryPosition pos;
    uint8_t* e = directory ? _GTN_DIRFINDREF(directory, 0, objectId, &pos) : nullptr;
    // Finding an entry does not mean its data is in memory: a block can hold its entry table while
    // the rest is not loaded. The block must be whole before the payload is read.
    if (!e || !EnsureWhole(pos.block)) return false;
    const uint32_t size = GetLE32(e + kDirEntryDataSize);
    const uint32_t offset = _GTN_DIRDATAOFFSET(pos.block, pos.index);
    RecordBuffer buffer{pos.block->payload.data(), uint32_t(pos.block->payload.size())};
    // The offset counts from the start of the record while the payload begins after the header,
    // hence the subtraction. The lower bound keeps the unsigned difference from wrapping round to
    // a huge offset.
    if (offset < kRecordHeaderBytes ||
        RecordRead(part, &buffer, offset - kRecordHeaderBytes, size, false) == kRecordFailed) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        return false;
    }
    // The part now equals its stored form, so leaving it marked as modified would cause a needless
    // save.
    RecordSetModified(part, false);
    return true;
}

// Clears the references of the component's info and script entries and, when
// it becomes per-card, binds its loaded parts to the record that holds them.
// No reference to a part object is stored: a part object can go away without
// the store hearing of it, so a stored one could later name freed memory.
void SetPartReferences(ObjectRecord* holder, ObjectHandle component, bool bind) {
    const uint32_t id = AsPersistent(component)->objectId;
    const struct { BlockRecord* directory; ObjectHandle part; } parts[] = {
        {_GTN_GETINFODIR(holder, false), AsPersistent(component)->infoRecord},
        {_GTN_GETSCRIPTDIR(holder, false), AsPersistent(component)->scriptObject},
    };
    for (const auto& p : parts) {
        DirectoryPosition pos;
        uint8_t* e = p.directory ? _GTN_DIRFINDREF(p.directory, 0, id, &pos) : nullptr;
        if (!e) continue;
        PutLE32(e + kDirEntryReference, 0);
        // When a component becomes per-card its own store record changes to the card's, but its
        // info and script entries stay in the background's directories. Binding the parts to the
        // background lets the detach functions below find those entries through storeRecord.
        if (bind && p.part) static_cast<RecordObject*>(p.part)->storeRecord = holder;
    }
}

}  // namespace

extern "C" {

bool _GTN_SAVECC(ObjectHandle component, uint16_t mode, uint16_t argument) {
    // A component without a store record or without an entry has nothing to save, which counts as
    // success. The answer is false only when saving the parts fails.
    if (!StoreRecordOf(component)) return true;
    DirectoryPosition pos;
    if (!FindComponentEntry(component, &pos, false)) return true;
    return _GTN_SAVECCPARTS(component, kPartMaskAll, mode, argument);
}

// Deletes the parts' entries first and the component's own entry after them, then unbinds,
// announces and releases the object. A failure among the parts returns false with the component's
// entry still there, though entries already removed are not put back. On success the caller's
// handle must not be used again unless it holds a reference of its own.
bool _GTN_DELETECC(ObjectHandle component, bool onEveryCard) {
    ObjectRecord* record = StoreRecordOf(component);
    if (!record) return true;
    const bool instance = IsInstance(component);
    ObjectRecord* holder = EntryHolder(component);
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(component, &pos, true);
    if (!e || !holder) return false;
    const uint32_t key = GetLE32(e + kDirEntryKey);
    const uint32_t id = GetLE32(e + kDirEntryObjectId);
    BlockRecord* components = pos.head;
    // The number among all components is taken now, since it cannot be worked out once the entry
    // is gone, and the owner is told about it further down.
    const int32_t number = EntryNumber(components, 0, id);

    // Info and script entries lie with the holder, so for a per-card instance they are removed
    // from the background. Text and additional data lie on the cards in that case and are handled
    // separately below.
    if (!RemovePartEntries(holder, _GTN_GETINFODIR(holder, false), id, kRecChangedInfoDir) ||
        !RemovePartEntries(holder, _GTN_GETSCRIPTDIR(holder, false), id, kRecChangedScriptDir))
        return false;
    if (instance) {
        // Without onEveryCard only the data on this instance's card goes.
        const bool ok = onEveryCard ? DeleteDataOnEveryCard(holder, id) : DeleteCardData(record, id);
        if (!ok) return false;
    } else if (!RemovePartEntries(holder, _GTN_GETTEXTDATADIR(holder, false, false, 0), id,
                                  kRecChangedTextDir) ||
               !RemovePartEntries(holder, _GTN_GETADDDATADIR(holder, false, false, 0), id,
                                  kRecChangedAddDir)) {
        return false;
    }
    if (!_GTN_DIRFINDREF(components, key, id, &pos) || !_GTN_DIRDELETEREF(&pos)) return false;
    SetRecordChanged(holder, kRecChangedSub);
    if (instance) {
        DirectoryPosition ipos;
        // A per-card instance has a second entry, in its card's instance directory. It has to be
        // looked up before the store record is cleared, as the look-up starts from the component's
        // record.
        if (FindComponentEntry(component, &ipos, false)) _GTN_DIRDELETEREF(&ipos);
    }
    const uint32_t count = RecordU32(holder, kRecSubCount);
    // The test keeps a count of 0 from wrapping round to 0xFFFFFFFF.
    if (count) SetRecordU32(holder, kRecSubCount, count - 1);
    _GTN_SETBLOCKDIRTY(holder, true);

    // Unbinding comes before the announcement, so a receiver that calls back into this interface
    // with the component finds it already without a record.
    SetStoreRecord(component, nullptr);
    DeleteNotice notice{ObjectHandleId(component), number};
    Announce(AsPersistent(component)->owner, kSelDelete, reinterpret_cast<intptr_t>(&notice));
    _GTN_CACHEREMOVECC(component);
    // The release comes last because the notice and the cache removal still use the handle.
    Release(component);
    return true;
}

// Discards changes by reading loaded parts again from their entries: only the modified ones, or
// all loaded ones with everyLoadedPart. Parts that are not loaded stay so. The answer is true when
// at least one part was read again, so it does not prove that every part succeeded.
bool _GTN_RELOADCC(ObjectHandle component, bool everyLoadedPart) {
    ObjectRecord* record = StoreRecordOf(component);
    if (!record) return false;
    const uint32_t id = AsPersistent(component)->objectId;
    ObjectRecord* holder = EntryHolder(component);
    const bool instance = IsInstance(component);
    const struct { ObjectHandle part; BlockRecord* directory; } parts[] = {
        {AsPersistent(component)->infoRecord, _GTN_GETINFODIR(holder, false)},
        {AsPersistent(component)->scriptObject, _GTN_GETSCRIPTDIR(holder, false)},
        {AsComponent(component)->partData, _GTN_GETTEXTDATADIR(record, instance, false, 0)},
        {AsComponent(component)->addData, _GTN_GETADDDATADIR(record, instance, false, 0)},
    };
    bool reread = false;
    for (const auto& p : parts) {
        if (!p.part || (!everyLoadedPart && !RecordGetModified(p.part))) continue;
        if (RereadPart(p.part, p.directory, id)) reread = true;
    }
    return reread;
}

// The component is being destroyed: its entry must not keep naming it even
// when the save failed, or the next look-up would hand out a freed object.
bool _GTN_FREECC(ObjectHandle component) {
    bool saved = true;
    if (StoreRecordOf(component)) {
        // The save must come before the reference is cleared and the handle id forgotten, since it
        // works on the live component.
        saved = _GTN_SAVECC(component, 0, 0);
        DirectoryPosition pos;
        if (uint8_t* e = FindComponentEntry(component, &pos, false)) PutLE32(e + kDirEntryReference, 0);
    }
    // The id is forgotten even for a component with no store record, so that it cannot lead to the
    // destroyed object.
    ForgetObjectHandleId(component);
    return saved;
}

// Clears every reference to this info record in its holder's directory. The search goes by handle
// id, because the record alone does not give the component's object id. It loads nothing: it does
// no work unless the info directory is loaded, and it follows the chain only as far as blocks are
// in memory.
void _GTN_DETACHINFORECORD(ObjectHandle infoRecord) {
    if (!infoRecord) return;
    ObjectRecord* holder = static_cast<RecordObject*>(infoRecord)->storeRecord;
    if (!holder || holder->type == kBlockTypeStackHeader) return;
    if (!(RecordU8(holder, kRecLoadedBits) & kRecLoadedInfoDir)) return;
    BlockRecord* directory = BlockFromId(RecordU32(holder, kRecInfoDirectory));
    const uint32_t handle = ObjectHandleId(infoRecord);
    for (BlockRecord* b = directory; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        // A block that is not loaded can still be searched when its entry table is present;
        // without the table there are no entries to look at.
        if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            const uint32_t at = kEntryFirst + kEntrySize * j + kDirEntryReference;
            if (RecordU32(b, at) == handle) SetRecordU32(b, at, 0);
        }
    }
}

// The same walk as for info records, over the holder's script directory and with its own loaded
// bit. A change to how one chain is followed most likely belongs in both.
void _GTN_DETACHSCRIPTRECORD(ObjectHandle script) {
    if (!script) return;
    ObjectRecord* holder = static_cast<RecordObject*>(script)->storeRecord;
    if (!holder || holder->type == kBlockTypeStackHeader) return;
    if (!(RecordU8(holder, kRecLoadedBits) & kRecLoadedScriptDir)) return;
    BlockRecord* directory = BlockFromId(RecordU32(holder, kRecScriptDirectory));
    const uint32_t handle = ObjectHandleId(script);
    for (BlockRecord* b = directory; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            const uint32_t at = kEntryFirst + kEntrySize * j + kDirEntryReference;
            if (RecordU32(b, at) == handle) SetRecordU32(b, at, 0);
        }
    }
}

// True means the name was changed or the component is not stored at all; false covers both a
// failure and a name equal to the present one. Only a real change marks the record and is
// announced.
bool _GTN_SETCCNAME(ObjectHandle component, const unsigned char* name) {
    if (!StoreRecordOf(component)) return true;
    DirectoryPosition pos;
    if (!FindComponentEntry(component, &pos, true)) return false;
    bool changed = false;
    if (!_GTN_DIRSETREFNAME(&pos, name, &changed) || !changed) return false;
    SetRecordChanged(EntryHolder(component), kRecChangedSub);
    Announce(component, kSelSetName, reinterpret_cast<intptr_t>(name));
    return true;
}

bool _GTN_GETCCNAME(ObjectHandle component, unsigned char* name) {
    // The buffer holds an empty string from the start, so a caller that ignores the answer does
    // not read old contents.
    name[0] = 0;
    if (!StoreRecordOf(component)) return false;
    DirectoryPosition pos;
    return FindComponentEntry(component, &pos, true) && _GTN_DIRGETREFNAME(&pos, name);
}

// Moves the entry to a 0-based position among all components or among those of its class; -1
// stands for the last position. False means either that it failed or that the component is already
// there.
bool _GTN_SETCCNUMBER(ObjectHandle component, int32_t number, bool amongAll) {
    if (!StoreRecordOf(component)) return true;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(component, &pos, true);
    if (!e) return false;
    BlockRecord* directory = pos.head;
    const uint32_t id = GetLE32(e + kDirEntryObjectId);
    const uint32_t key = amongAll ? 0 : GetLE32(e + kDirEntryKey);
    const int32_t old = EntryNumber(directory, key, id);
    const uint32_t count = _GTN_DIRCOUNTREFS(directory, key);
    // A count of 0xFFFFFFFF is the directory's failure answer and has to be caught before the
    // count is used as a number.
    if (old < 0 || count == 0xFFFFFFFF) return false;
    // With 5 entries, number -1 for the entry at 4 asks for the place it already has (5 - 1 = 4),
    // so nothing is moved or announced.
    if ((number == -1 && old == int32_t(count) - 1) || number == old) return false;
    if (!_GTN_DIRFINDREF(directory, key, id, &pos) || !_GTN_DIRMOVEREF(&pos, key, number))
        return false;
    SetRecordChanged(EntryHolder(component), kRecChangedSub);
    // The new number is looked up again instead of copied from the argument, which may be -1.
    // Moving entry 1 of 5 to the end thus reports 1 and 4.
    int32_t numbers[2] = {old, EntryNumber(directory, key, id)};
    Announce(AsPersistent(component)->owner, kSelSetNumber, reinterpret_cast<intptr_t>(numbers));
    return true;
}

// Answers a 0-based number, or -1 when the component has no record or no entry.
int32_t _GTN_GETCCNUMBER(ObjectHandle component, bool amongAll) {
    if (!StoreRecordOf(component)) return -1;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(component, &pos, true);
    if (!e) return -1;
    BlockRecord* directory = pos.head;
    const uint32_t id = GetLE32(e + kDirEntryObjectId);
    if (amongAll) return EntryNumber(directory, 0, id);
    const ClassId classId = ClassOf(component)->classId;
    int32_t number = EntryNumber(directory, classId, id);
    // A placeholder is numbered among the components of its stored class.
    if (number < 0 && classId == kClassIdPlaceholder)
        number = EntryNumber(directory, uint32_t(Send<LevelMethod>(component, kSelGetRealClassID)), id);
    return number;
}

// Moves a background component between shared content, bound to the background, and per-card
// content, bound to one card. It loads the data first, drops the entries of the old place, then
// rebinds the component and marks its data for saving in the new one. A failure after the first
// removals returns false without restoring them.
bool _GTN_SETCCSHAREDDATA(ObjectHandle component, bool shared, ObjectHandle card,
                          bool onEveryCard) {
    ObjectRecord* record = StoreRecordOf(component);
    if (!record) return true;
    const bool instance = IsInstance(component);
    // Asking for the state the component already has changes nothing.
    if (shared != instance) return true;
    ObjectRecord* background = EntryHolder(component);
    // An instance already knows its card, so the card argument matters only when going from shared
    // to per-card.
    ObjectRecord* cardRecord = instance ? record : StoreRecordOf(card);
    // A component that belongs to a card directly has that card as its holder and is turned away
    // here, since only background components can switch.
    if (!background || background->type != kBlockTypeBackground || !cardRecord) return false;
    const uint32_t id = AsPersistent(component)->objectId;
    const uint32_t key = ClassOf(component)->classId;

    // The data must travel with the component: a text or additional data not
    // loaded yet is read now, and a part that cannot be read stops the switch
    // before anything moved (its stored entry would otherwise be dropped).
    ComponentFields* fields = AsComponent(component);
    if (Send<LevelMethod>(component, kSelHasPartData) && !fields->partData &&
        !_GTN_GETTEXTDATARECORD(component, false))
        return false;
    if (Send<LevelMethod>(component, kSelHasAddData) && !fields->addData &&
        !_GTN_GETADDDATARECORD(component, false))
        return false;
    ObjectHandle text = fields->partData;
    ObjectHandle add = fields->addData;
    SetPartReferences(background, component, !shared);

    if (shared) {
        const bool ok = onEveryCard ? DeleteDataOnEveryCard(background, id)
                                    : DeleteCardData(cardRecord, id);
        if (!ok) return false;
        DirectoryPosition ipos;
        // This look-up needs the store record to be the card's still, so it must run before the
        // rebinding below.
        if (!FindComponentEntry(component, &ipos, false) || !_GTN_DIRDELETEREF(&ipos)) return false;
        DropOtherInstances(background, cardRecord, key, id);
    } else {
        BlockRecord* instances = GetCardInstanceDirectory(cardRecord);
        DirectoryPosition ipos;
        uint8_t* e = instances ? _GTN_DIRADDNAMEDREF(instances, key, id, nullptr,
                                                     ObjectHandleId(component), &ipos)
                               : nullptr;
        if (!e) return false;
        // The flag is set on the instance entry here and on the background's entry further down,
        // so both describe the component as per-card.
        e[kDirEntryFlags] |= kComponentPerCard;
        if (!RemovePartEntries(background, _GTN_GETTEXTDATADIR(background, false, false, 0), id,
                               kRecChangedTextDir) ||
            !RemovePartEntries(background, _GTN_GETADDDATADIR(background, false, false, 0), id,
                               kRecChangedAddDir))
            return false;
    }

    BlockRecord* components = GetSubObjectDirectory(background, false);
    if (!components) return false;
    DirectoryPosition pos;
    if (uint8_t* e = _GTN_DIRFINDREF(components, key, id, &pos)) {
        if (shared) {
            e[kDirEntryFlags] &= uint8_t(~kComponentPerCard);
            PutLE32(e + kDirEntryReference, ObjectHandleId(component));
            SetStoreRecord(component, background);
            AsComponent(component)->perCard = 0;
        } else {
            e[kDirEntryFlags] |= kComponentPerCard;
            // The background's entry names a live object only while the component is shared.
            // Per-card there can be one instance for each card, so the reference is kept in the
            // card's instance directory instead.
            PutLE32(e + kDirEntryReference, 0);
            SetStoreRecord(component, cardRecord);
            AsComponent(component)->perCard = 1;
        }
        _GTN_SETBLOCKDIRTY(pos.block, true);
        SetRecordChanged(background, kRecChangedSub);
    }
    // The data objects are written to their new place at the next save.
    if (text) RecordSetModified(text, true);
    if (add) RecordSetModified(add, true);
    return true;
}

bool _GTN_SETCCDONTSAVEDATA(ObjectHandle component, bool on) {
    if (!StoreRecordOf(component)) return false;
    DirectoryPosition pos;
    if (!FindComponentEntry(component, &pos, true)) return false;
    // Pending text and additional data are written before the switch is set, so changes made up to
    // now are not left behind. The result of that save does not stop the switch.
    if (on) _GTN_SAVECCPARTS(component, kPartMaskText | kPartMaskAddData, 0, 0);
    if (!SetSwitch(component, kComponentDontSaveData, on)) return false;
    AsComponent(component)->dontSaveData = on ? 1 : 0;
    // The answer is the new state, so false comes back after a successful switching off as well as
    // after a failure.
    return on;
}

bool _GTN_SETCCDONTSAVEINFO(ObjectHandle component, bool on) {
    if (!StoreRecordOf(component)) return false;
    DirectoryPosition pos;
    if (!FindComponentEntry(component, &pos, true)) return false;
    // Info and script are saved with kSaveEvenIfLocked, unlike text and additional data above,
    // which use mode 0.
    if (on) _GTN_SAVECCPARTS(component, kPartMaskInfo | kPartMaskScript, kSaveEvenIfLocked, 0);
    if (!SetSwitch(component, kComponentDontSaveInfo, on)) return false;
    AsComponent(component)->dontSaveInfo = on ? 1 : 0;
    return on;
}

// Unlike the two switches above, this one has no copy in the component's fields; it is kept in the
// entry and read back from there.
bool _GTN_SETCCDONTSEARCH(ObjectHandle component, bool on) {
    return StoreRecordOf(component) && SetSwitch(component, kComponentDontSearch, on);
}

bool _GTN_GETCCDONTSEARCH(ObjectHandle component) {
    if (!StoreRecordOf(component)) return false;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(component, &pos, true);
    return e && (e[kDirEntryFlags] & kComponentDontSearch) != 0;
}

}  // extern "C"
