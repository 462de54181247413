// The object store: live objects bound to store records.
#include "stackdb/object_store.h"

#include "stackdb/flat_table.h"
#include "stackdb/save_groups.h"

namespace {

// The 32-bit ids of object handles (the handle-id table turns them back).
FlatTable<ObjectHandle, uint32_t>& IdsOfObjects() {
    // The table is built on the first call, so code running during static initialisation elsewhere
    // can already ask for an id.
    static FlatTable<ObjectHandle, uint32_t> ids;
    return ids;
}

}  // namespace

// The id is registered on the first request and reused afterwards, so one object keeps one id
// until ForgetObjectHandleId. FindLiveReference depends on that when it compares stored ids. Null
// gives 0, the value records and entries hold for no object. A failed registration is not
// remembered, so the next call tries again.
uint32_t ObjectHandleId(ObjectHandle object) {
    if (!object) return 0;
    auto& ids = IdsOfObjects();
    if (const uint32_t* known = ids.Find(object)) return *known;
    const uint32_t id = RegisterHandleId(object);
    if (id) ids.Put(object, id);
    return id;
}

ObjectHandle ObjectFromHandleId(uint32_t id) { return id ? HandleIdObjectTarget(id) : nullptr; }

void ForgetObjectHandleId(ObjectHandle object) {
    auto& ids = IdsOfObjects();
    const uint32_t* known = ids.Find(object);
    if (!known) return;
    // The pointer leads into the table, so the id has to be read before Erase removes its entry.
    UnregisterHandleId(*known);
    ids.Erase(object);
}

// ---- Record fields

void SetStoreRecord(ObjectHandle object, ObjectRecord* record) {
    // Only the object's side of the link is set here. A record that was there before is not freed,
    // and the record's own live-object field is left to SetRecordLiveObject. A null record
    // detaches the object.
    if (object) AsPersistent(object)->storeRecord = record;
}

ObjectHandle RecordLiveObject(const ObjectRecord* record) {
    if (!record) return nullptr;
    // A stack header keeps its object's id at another offset than other records do, so the type
    // decides which field is read. SetRecordLiveObject makes the same choice, and the two must
    // stay in step.
    const uint32_t at = record->type == kBlockTypeStackHeader ? kHeaderStackObject : kRecLiveObject;
    return ObjectFromHandleId(RecordU32(record, at));
}

void SetRecordLiveObject(ObjectRecord* record, ObjectHandle object) {
    if (!record) return;
    const uint32_t at = record->type == kBlockTypeStackHeader ? kHeaderStackObject : kRecLiveObject;
    // A null object is stored as 0, which RecordLiveObject reads back as null. An object without
    // an id gets one registered here.
    SetRecordU32(record, at, ObjectHandleId(object));
}

ObjectRecord* RecordParent(const ObjectRecord* record) {
    return record ? BlockFromId(RecordU32(record, kRecParent)) : nullptr;
}

// The type test matters because a background uses the same field to count its cards. Without it, a
// background with 3 cards would have block id 3 looked up as its background.
ObjectRecord* CardBackgroundRecord(const ObjectRecord* card) {
    return card && card->type == kBlockTypeCard ? BlockFromId(RecordU32(card, kRecBackgroundLink))
                                                : nullptr;
}

void SetRecordChanged(ObjectRecord* record, uint8_t bits) {
    if (!record) return;
    // New bits are added to those already set, so an earlier change that is not yet saved stays
    // noted.
    SetRecordU8(record, kRecChangedBits, uint8_t(RecordU8(record, kRecChangedBits) | bits));
    _GTN_SETBLOCKDIRTY(record, true);
}

ObjectRecord* StackHeaderOf(const ObjectRecord* record) {
    // The record itself and at most three parents are examined, so a damaged or circular parent
    // chain ends in null instead of looping. A card directly under the header is resolved on the
    // second pass.
    for (int depth = 0; record && depth < 4; ++depth) {
        if (record->type == kBlockTypeStackHeader) return const_cast<ObjectRecord*>(record);
        record = RecordParent(record);
    }
    return nullptr;
}

ObjectHandle StackObjectOf(const ObjectRecord* record) {
    return RecordLiveObject(StackHeaderOf(record));
}

bool StackIsLocked(ObjectHandle stack) {
    // The class id is compared before the cast, so null and objects of another class id report
    // false without their fields being read as a stack's.
    return stack && ClassOf(stack)->classId == kClassIdStack ? AsStack(stack)->locked != 0 : false;
}

// ---- Binding

ObjectHandle BindNewObject(ClassRecord* classRecord, ObjectRecord* record) {
    // A null class takes the same path as a failed allocation: kErrNoMemory is reported and null
    // returned.
    ObjectHandle object = classRecord ? NewObject(classRecord) : nullptr;
    if (!object) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    // The link runs from object to record only. Components are bound to the record of their card
    // or background, which many of them share, so that record's live-object field must not be
    // overwritten here.
    SetStoreRecord(object, record);
    return object;
}

// An id of 0 or one with no class yields the placeholder class and sets the flag. BindEntry then
// passes the stored id on to the new object, so the real class id is not lost. The flag is cleared
// first and is therefore valid on both paths.
ClassRecord* LookupStoredClass(ClassId id, bool* substituted) {
    if (substituted) *substituted = false;
    ClassRecord* c = id ? _GTN_GETCLASSPTR(id) : nullptr;
    if (c) return c;
    if (substituted) *substituted = true;
    return _GTN_GETCLASSPTR(kClassIdPlaceholder);
}

ClassRecord* StackCardClass(ObjectHandle) { return _GTN_GETCLASSPTR(kClassIdCard); }
ClassRecord* StackBackgroundClass(ObjectHandle) { return _GTN_GETCLASSPTR(kClassIdBackground); }

ObjectHandle NewObjectRecord(ObjectHandle stack, ClassRecord* classRecord, uint16_t kind,
                             uint32_t size) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return nullptr;
    ObjectRecord* record = _GTN_NEWBLOCKRECORD(kind, size, 0);
    if (!record) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    // Directory and block reads go through the record's own owner and file handle, so a new record
    // needs the header's values before anything can be loaded through it.
    record->owner = header->owner;
    record->fileHandle = header->fileHandle;
    ObjectHandle object = BindNewObject(classRecord, record);
    // No object holds the record when binding fails, so it has to be freed here.
    if (!object) _GTN_FREEBLOCKRECORD(record);
    return object;
}

namespace {

void SendMaster(ObjectHandle object, ObjectHandle owner) {
    Send<ObjectArgumentMethod>(object, kSelSetMasterObject, owner);
}

void Announce(ObjectHandle sender, Selector selector, intptr_t value) {
    Send<ChangedMethod>(sender, kSelChanged, selector, value);
}

// A root of a record (or the header) that holds a directory: its block once
// loaded, else read from the file or, when asked, made empty.
struct DirectoryRoot {
    // Offset of the field within the record. The field holds a file offset while the loaded bit is
    // clear, and the id of the first block once the bit is set.
    uint32_t root;
    uint32_t loadedByte;
    uint8_t loadedBit;
    uint8_t changedBit;
    uint16_t type;
    uint32_t maxBytes;
};

// With the loaded bit clear, a root of 0 means no directory, while 5120 means one to be read from
// file offset 5120. With the bit set, 5120 would be a block id. Every reader of the root must
// therefore test the bit first, as is done here.
BlockRecord* RootDirectory(ObjectRecord* record, const DirectoryRoot& d, bool create) {
    if (!record) return nullptr;
    if (RecordU8(record, d.loadedByte) & d.loadedBit) return BlockFromId(RecordU32(record, d.root));
    const uint32_t offset = RecordU32(record, d.root);
    BlockRecord* head = nullptr;
    if (offset) {
        if (!record->owner || !record->owner->DriverReadBlock) return nullptr;
        head = record->owner->DriverReadBlock(record->owner, record->fileHandle, offset, d.type,
                                              kLoadWhole);
        if (!head) return nullptr;
        head->flags |= kBlockFirstOfDirectory;
        // A reference read from the file is never a live handle.
        const bool stackDirectory = HasStoredReferences(d.type);
        for (uint32_t j = 0; j < EntryCountOf(head); ++j) {
            const uint32_t at = kEntryFirst + kEntrySize * j;
            if (stackDirectory)
                SetRecordU8(head, at + kDirEntryFlags,
                            uint8_t(RecordU8(head, at + kDirEntryFlags) & ~kDirEntryRefIsHandle));
            else if (IsNamedDirectory(d.type))
                SetRecordU32(head, at + kDirEntryReference, 0);
        }
    } else {
        // Absence is a normal answer when the caller did not ask for creation, so no error is
        // reported.
        if (!create) return nullptr;
        head = _GTN_DIRNEW(record->owner, d.maxBytes, 0, d.type);
        if (!head) {
            _GTN_REPORTSTACKERROR(kErrNoMemory);
            return nullptr;
        }
        head->fileHandle = record->fileHandle;
        head->flags |= kBlockFirstOfDirectory;
        // Only a newly made directory marks the record changed; reading an existing one leaves it
        // as it was.
        SetRecordChanged(record, d.changedBit);
    }
    // Root and bit are switched together once the block is ready. The failing returns above leave
    // the file offset in place, so a later call can try the read again.
    SetRecordU32(record, d.root, head->id);
    SetRecordU8(record, d.loadedByte, uint8_t(RecordU8(record, d.loadedByte) | d.loadedBit));
    return head;
}

constexpr uint32_t kSubDirectoryBlockLimit = 4096;

}  // namespace

// The background and card directories share one byte of loaded bits, each with its own bit, so one
// can be loaded while the other still has a file offset as its root.
BlockRecord* GetBackgroundDirectory(ObjectHandle stack, bool create) {
    return RootDirectory(StoreRecordOf(stack),
                         {kHeaderBackgroundDirectory, kHeaderLoadedBits, uint8_t(kLoadedBackgrounds),
                          kChangedBackgrounds, kBackgroundDirectoryType, kCardDirectoryBlockLimit},
                         create);
}

BlockRecord* GetCardDirectory(ObjectHandle stack, bool create) {
    return RootDirectory(StoreRecordOf(stack),
                         {kHeaderCardDirectory, kHeaderLoadedBits, uint8_t(kLoadedCards),
                          kChangedCards, kCardDirectoryType, kCardDirectoryBlockLimit},
                         create);
}

BlockRecord* GetSubObjectDirectory(ObjectRecord* record, bool create) {
    if (!record) return nullptr;
    // The directory type is derived from the record's type, with a separate offset for resources.
    // RootDirectory uses it both to read the block and to decide how its references are treated.
    const uint16_t type = record->type == kBlockTypeResource ? uint16_t(record->type + kKindResourceItems)
                                                             : uint16_t(record->type + kKindSubObjects);
    return RootDirectory(record,
                         {kRecSubDirectory, kRecLoadedBits, kRecLoadedSub, kRecChangedSub, type,
                          kSubDirectoryBlockLimit},
                         create);
}

// Holds the card's own objects for components defined on its background. The field is taken as a
// block id with no loaded bit and no file read, and a missing directory is created on first use.
// Creating it does not mark the card changed.
BlockRecord* GetCardInstanceDirectory(ObjectRecord* card) {
    if (!card || card->type != kBlockTypeCard) return nullptr;
    BlockRecord* head = BlockFromId(RecordU32(card, kRecInstanceDirectory));
    if (head) return head;
    head = _GTN_DIRNEW(card->owner, kSubDirectoryBlockLimit, 0, kBlockTypeCard + kKindSubObjects);
    if (!head) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    head->fileHandle = card->fileHandle;
    head->flags |= kBlockFirstOfDirectory;
    SetRecordU32(card, kRecInstanceDirectory, head->id);
    return head;
}

// ---- Entries

uint8_t* FindBackgroundEntry(ObjectHandle background, DirectoryPosition* pos) {
    ObjectRecord* record = StoreRecordOf(background);
    // The stack is reached through the record's parent links, so a record not yet linked to its
    // header is reported as not found.
    BlockRecord* dir = record ? GetBackgroundDirectory(StackObjectOf(record), false) : nullptr;
    uint8_t* e = dir ? _GTN_DIRFINDREFBYRECORD(dir, 0, record->id, pos) : nullptr;
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return e;
}

// Cards are filed under the object id of their background (see NewCard), which is what a nonzero
// key stands for. The match itself is made on the record's block id, so the card's record must be
// in memory.
uint8_t* FindCardEntry(ObjectHandle card, uint32_t key, DirectoryPosition* pos) {
    ObjectRecord* record = StoreRecordOf(card);
    BlockRecord* dir = record ? GetCardDirectory(StackObjectOf(record), false) : nullptr;
    uint8_t* e = dir ? _GTN_DIRFINDREFBYRECORD(dir, key, record->id, pos) : nullptr;
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return e;
}

namespace {

// The entry whose reference is the object, in the loaded blocks only.
uint8_t* FindLiveReference(BlockRecord* dir, ObjectHandle object, DirectoryPosition* pos) {
    // The object must not be null: its id would be 0, and the first entry without a live object
    // would match.
    const uint32_t id = ObjectHandleId(object);
    // The walk stops where the next block is not in memory, since the link is followed as a block
    // id only when kBlockNextIsLoaded is set. Live ids are written to entries in memory, so
    // nothing has to be read to find one.
    for (BlockRecord* b = dir; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        // A block marked as not loaded can still hold its entry table, and then it is searched. It
        // is passed over only when the table is absent too.
        if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            if (RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference) != id) continue;
            uint8_t* e = _GTN_DIRBLOCKREF(b, uint16_t(j), pos);
            // The block call is given a single block, so the directory's first block is filled in
            // here for callers that go on to use the position.
            if (pos) pos->head = dir;
            return e;
        }
    }
    return nullptr;
}

}  // namespace

// A per-card component is bound to the card's record and its live id sits in the card's instance
// directory, while its name and order belong to the background's entry. The last argument chooses
// between the two. Other components have a single entry, in the sub-object directory of the record
// they are bound to.
uint8_t* FindComponentEntry(ObjectHandle component, DirectoryPosition* pos, bool backgroundEntry) {
    ObjectRecord* record = StoreRecordOf(component);
    uint8_t* e = nullptr;
    if (record && record->type == kBlockTypeCard && AsComponent(component)->perCard) {
        BlockRecord* instances = BlockFromId(RecordU32(record, kRecInstanceDirectory));
        e = instances ? FindLiveReference(instances, component, pos) : nullptr;
        if (e && backgroundEntry) {
            // Both entries carry the same key and object id. An instance entry with key 7 and id
            // 12 leads to the background entry with key 7 and id 12, and the position is then
            // overwritten to point there.
            const uint32_t key = GetLE32(e + kDirEntryKey), id = GetLE32(e + kDirEntryObjectId);
            BlockRecord* dir = GetSubObjectDirectory(CardBackgroundRecord(record), false);
            e = dir ? _GTN_DIRFINDREF(dir, key, id, pos) : nullptr;
        }
    } else if (record) {
        // While the loaded bit is clear the root is a file offset and must not be looked up as a
        // block id. A directory not yet loaded cannot hold a live reference either.
        BlockRecord* dir = (RecordU8(record, kRecLoadedBits) & kRecLoadedSub)
                               ? BlockFromId(RecordU32(record, kRecSubDirectory)) : nullptr;
        e = dir ? FindLiveReference(dir, component, pos) : nullptr;
    }
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return e;
}

// ---- Loading

ObjectHandle LoadSubObject(ObjectHandle owner, ClassRecord* classRecord, DirectoryPosition* entry,
                           uint16_t kind) {
    ObjectRecord* ownerRecord = StoreRecordOf(owner);
    if (!ownerRecord || !entry || !entry->block) return nullptr;
    uint8_t* e = RecordBytes(entry->block, entry->entryOffset);
    ObjectRecord* record = nullptr;
    // The flag tells whether the reference is a block id or a file offset. With a block id, a live
    // object is returned with one more reference, and a record that has lost its object is given a
    // new one without reading the file.
    if (e[kDirEntryFlags] & kDirEntryRefIsHandle) {
        record = BlockFromId(GetLE32(e + kDirEntryReference));
        if (ObjectHandle live = RecordLiveObject(record)) {
            Retain(live);
            return live;
        }
    }
    if (!record) {
        if (!ownerRecord->owner || !ownerRecord->owner->DriverReadBlock) return nullptr;
        record = ownerRecord->owner->DriverReadBlock(ownerRecord->owner, ownerRecord->fileHandle,
                                                     GetLE32(e + kDirEntryReference), kind,
                                                     kLoadWhole);
        if (!record) return nullptr;
        // Reading may have moved nothing: the entry is still where it was.
        e = RecordBytes(entry->block, entry->entryOffset);
        // Reference and flag change together. A block id without the flag would be used as a file
        // offset by the next load.
        PutLE32(e + kDirEntryReference, record->id);
        e[kDirEntryFlags] |= kDirEntryRefIsHandle;
    }
    record->entryId = GetLE32(e + kDirEntryObjectId);
    record->entryBlock = entry->block->id;
    record->entryIndex = entry->index;
    const uint32_t objectId = GetLE32(e + kDirEntryObjectId);
    ObjectHandle object = BindNewObject(classRecord, record);
    if (!object) return nullptr;
    AsPersistent(object)->objectId = objectId;
    // The parent link is set before the object hears of its owner, so StackHeaderOf already works
    // from this record while the message is handled.
    SetRecordU32(record, kRecParent, ownerRecord->id);
    SendMaster(object, owner);
    // From here on the next load of the same entry returns this object instead of binding a second
    // one to the record.
    SetRecordLiveObject(record, object);
    if (kind == kBlockTypeCard) _GTN_CACHEADDCARD(object);
    return object;
}

bool AttachCardBackground(ObjectHandle card, ObjectHandle background, ObjectHandle stack,
                          uint32_t backgroundId) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return false;
    // A card that is already linked is left alone, and no message is sent a second time.
    if (CardBackgroundRecord(record)) return true;
    // Stays null when the caller supplied the background, so the releases below give back only a
    // reference obtained here.
    ObjectHandle fetched = nullptr;
    if (!background) {
        fetched = background = _GTN_GETBKGNDBYID(stack, backgroundId);
        if (!background) return false;
    }
    ObjectRecord* backgroundRecord = StoreRecordOf(background);
    if (!backgroundRecord) {
        Release(fetched);
        return false;
    }
    SetRecordU32(record, kRecBackgroundLink, backgroundRecord->id);
    Send<ObjectArgumentMethod>(card, kSelSetBkgndObject, background);
    Release(fetched);
    return true;
}

// ---- Components

namespace {

// A key of 0 is what the component getters pass when no class was asked for. A kind outside the
// three gives null, which they treat as not found.
uint8_t* RunLookup(BlockRecord* dir, uint32_t key, const Lookup& lookup, DirectoryPosition* pos) {
    switch (lookup.kind) {
    case LookupKind::ByNumber: return _GTN_DIRGETREFBYNUMBER(dir, key, lookup.number, pos);
    case LookupKind::ById: return _GTN_DIRFINDREF(dir, key, lookup.id, pos);
    case LookupKind::ByName: return _GTN_DIRFINDREFBYNAME(dir, key, lookup.name, pos);
    }
    return nullptr;
}

// Binds the live object of an entry (steps 4 to 8 of the component getters).
ObjectHandle BindEntry(uint8_t* e, ObjectRecord* record, ClassRecord* classRecord,
                       uint8_t entryFlags, ObjectHandle owner, ObjectHandle card, bool perCard,
                       uint32_t storedKey, uint32_t objectId) {
    // An object that is already live only gains a reference. Its flags, owner and card are not set
    // again, and the class passed in is not looked at.
    if (ObjectHandle live = ObjectFromHandleId(GetLE32(e + kDirEntryReference))) {
        Retain(live);
        return live;
    }
    bool substituted = false;
    if (!classRecord) classRecord = LookupStoredClass(storedKey, &substituted);
    ObjectHandle object = BindNewObject(classRecord, record);
    if (!object) return nullptr;
    // The id goes into the entry before any message is sent, so a lookup of the same entry made
    // while handling one finds this object instead of creating another.
    PutLE32(e + kDirEntryReference, ObjectHandleId(object));
    AsPersistent(object)->objectId = objectId;
    ComponentFields* c = AsComponent(object);
    // Entry flags of 0x05 give dontSaveData 0 and dontSaveInfo 1. The remaining bit, 0x01, marks a
    // per-card component and is judged by the caller, which passes the outcome as perCard.
    c->dontSaveData = (entryFlags & 0x02) ? 1 : 0;
    c->dontSaveInfo = (entryFlags & 0x04) ? 1 : 0;
    c->perCard = perCard ? 1 : 0;
    SendMaster(object, owner);
    if (card) Send<ObjectArgumentMethod>(object, kSelSetShownOnCard, card);
    // The object is a placeholder here, so it is told the class id its entry was stored under.
    if (substituted) Send<ClassIdMethod>(object, kSelSetRealClassID, storedKey);
    return object;
}

}  // namespace

ObjectHandle GetBackgroundComponent(ObjectHandle background, ObjectHandle card,
                                    ClassRecord* classRecord, const Lookup& lookup,
                                    bool addToCache) {
    ObjectRecord* record = StoreRecordOf(background);
    // A root of 0 means there are no components, and returning here keeps a mere lookup from
    // creating an empty directory, although creation is requested on the next line.
    if (!record || !RecordU32(record, kRecSubDirectory)) return nullptr;
    BlockRecord* dir = GetSubObjectDirectory(record, true);
    if (!dir) return nullptr;
    const uint32_t key = classRecord ? classRecord->classId : 0;
    DirectoryPosition pos;
    uint8_t* e = RunLookup(dir, key, lookup, &pos);
    if (!e) return nullptr;
    // Key and id are copied now because the entry pointer may be moved to the card's instance
    // directory below.
    const uint32_t storedKey = GetLE32(e + kDirEntryKey), objectId = GetLE32(e + kDirEntryObjectId);
    // An entry filed under another class is refused, whichever kind of lookup found it.
    if (key && storedKey != key) return nullptr;
    const uint8_t flags = e[kDirEntryFlags];
    ObjectRecord* cardRecord = StoreRecordOf(card);
    ObjectRecord* bindTo = record;
    bool perCard = false;
    // One background entry can stand for a separate object on each card. The live id is then kept
    // in the card's instance directory and the object bound to the card's record, so two cards do
    // not share it. Without a card, the object is bound to the background itself.
    if ((flags & 0x01) && cardRecord) {
        BlockRecord* instances = GetCardInstanceDirectory(cardRecord);
        if (!instances) return nullptr;
        DirectoryPosition ipos;
        e = _GTN_DIRFINDREF(instances, storedKey, objectId, &ipos);
        // On a card's first use of the component the instance entry is added with reference 0,
        // which makes BindEntry create the object.
        if (!e) e = _GTN_DIRADDNAMEDREF(instances, storedKey, objectId, nullptr, 0, &ipos);
        if (!e) return nullptr;
        bindTo = cardRecord;
        perCard = true;
    }
    ObjectHandle object =
        BindEntry(e, bindTo, classRecord, flags, background, card, perCard, storedKey, objectId);
    if (object && addToCache && card) _GTN_CACHEADDCC(card, object);
    return object;
}

// Follows GetBackgroundComponent without the per-card step: the card is the owner and the live id
// stays in its own sub-object directory. No card is passed to BindEntry, so kSelSetShownOnCard is
// not sent.
ObjectHandle GetCardComponent(ObjectHandle card, ClassRecord* classRecord, const Lookup& lookup,
                              bool addToCache) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record || !RecordU32(record, kRecSubDirectory)) return nullptr;
    BlockRecord* dir = GetSubObjectDirectory(record, true);
    if (!dir) return nullptr;
    const uint32_t key = classRecord ? classRecord->classId : 0;
    DirectoryPosition pos;
    uint8_t* e = RunLookup(dir, key, lookup, &pos);
    if (!e) return nullptr;
    const uint32_t storedKey = GetLE32(e + kDirEntryKey), objectId = GetLE32(e + kDirEntryObjectId);
    if (key && storedKey != key) return nullptr;
    ObjectHandle object = BindEntry(e, record, classRecord, e[kDirEntryFlags], card, nullptr,
                                    false, storedKey, objectId);
    if (object && addToCache) _GTN_CACHEADDCC(card, object);
    return object;
}

// Mask bits are 1 for info, 2 for script, 4 for part data and 8 for added data, so 5 asks for info
// and then part data. After one failure the remaining loads are skipped and false is returned.
bool LoadComponentParts(ObjectHandle component, uint16_t mask) {
    bool ok = true;
    if (mask & 1) ok = ok && _GTN_GETINFORECORD(component, false);
    if (mask & 2) ok = ok && _GTN_GETSCRIPTRECORD(component, false);
    ClassRecord* c = ClassOf(component);
    if ((mask & 4) && PersistentClassOf(c)->partDataClass && !AsComponent(component)->partData)
        ok = ok && _GTN_GETTEXTDATARECORD(component, false);
    // The component is asked whether it has added data only after the class is known to support it
    // and none is loaded yet.
    if ((mask & 8) && PersistentClassOf(c)->addDataClass && !AsComponent(component)->addData &&
        Send<LevelMethod>(component, kSelHasAddData) != 0)
        ok = ok && _GTN_GETADDDATARECORD(component, false);
    return ok;
}

// Numbers start at 0 and the first one without a component ends the list. With a count of 5 and 3
// components, slots 0 to 2 are filled, 3 is returned and the other slots are not written. Each
// handle carries a reference from the getter. A component whose parts fail to load is still
// listed.
uint32_t ListBackgroundComponents(ObjectHandle* array, uint32_t count, ObjectHandle background,
                                  ObjectHandle card, uint16_t mask) {
    uint32_t filled = 0;
    for (; filled < count; ++filled) {
        ObjectHandle c = GetBackgroundComponent(background, card, nullptr,
                                                {LookupKind::ByNumber, int32_t(filled), 0, nullptr},
                                                false);
        if (!c) break;
        LoadComponentParts(c, mask);
        array[filled] = c;
    }
    return filled;
}

uint32_t ListCardComponents(ObjectHandle* array, uint32_t count, ObjectHandle card,
                            uint16_t mask) {
    uint32_t filled = 0;
    for (; filled < count; ++filled) {
        ObjectHandle c = GetCardComponent(card, nullptr,
                                          {LookupKind::ByNumber, int32_t(filled), 0, nullptr}, false);
        if (!c) break;
        LoadComponentParts(c, mask);
        array[filled] = c;
    }
    return filled;
}

// ---- Ids and entries

uint32_t HighestObjectId(BlockRecord* directory) {
    uint32_t highest = 0;
    for (BlockRecord* b = directory; b;) {
        // If a block's entry table cannot be had, the walk ends and the result covers only the
        // blocks before it.
        if (!EnsureEntryTable(b)) break;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            const uint32_t id = RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryObjectId);
            // Ids are compared as signed numbers, so one with the top bit set does not raise the
            // result, and an empty directory gives 0. AllocateObjectId compares in the same way.
            if (id != kUncountedObjectId && int32_t(id) > int32_t(highest)) highest = id;
        }
        b = DirNextBlock(directory, b);
    }
    return highest;
}

// A stack header hands out card and background ids in steps of kCardIdStep and takes a requested
// id as given. Other records count by 1. With a highest id of 7, no request gives 8, a request for
// a free 5 gives 5 and leaves 7 as the highest, and a request for a 5 already in use gives 8.
uint32_t AllocateObjectId(ObjectRecord* record, uint32_t requestedId) {
    if (!record) return 0;
    if (record->type == kBlockTypeStackHeader) {
        uint32_t highest = RecordU32(record, kHeaderHighestObjectId);
        uint32_t id = requestedId ? requestedId : highest + kCardIdStep;
        if (int32_t(id) > int32_t(highest)) SetRecordU32(record, kHeaderHighestObjectId, id);
        _GTN_SETBLOCKDIRTY(record, true);
        return id;
    }
    const uint32_t highest = RecordU32(record, kRecHighestSubId);
    uint32_t id = highest + 1;
    // The uncounted id is accepted without a search for duplicates and never becomes the highest,
    // though the component still adds to the count below.
    if (requestedId == kUncountedObjectId) {
        id = requestedId;
    } else if (requestedId) {
        BlockRecord* dir = GetSubObjectDirectory(record, false);
        DirectoryPosition pos;
        if (!dir || !_GTN_DIRFINDREF(dir, 0, requestedId, &pos)) id = requestedId;
    }
    if (id != kUncountedObjectId && int32_t(id) > int32_t(highest))
        SetRecordU32(record, kRecHighestSubId, id);
    SetRecordU32(record, kRecSubCount, RecordU32(record, kRecSubCount) + 1);
    _GTN_SETBLOCKDIRTY(record, true);
    return id;
}

// Takes back only the count. The highest id is not lowered, so automatic numbering does not hand
// out the released id again. The test for zero keeps the count from wrapping round.
void ReleaseObjectId(ObjectRecord* record) {
    if (!record || record->type == kBlockTypeStackHeader) return;
    const uint32_t count = RecordU32(record, kRecSubCount);
    if (count) SetRecordU32(record, kRecSubCount, count - 1);
    _GTN_SETBLOCKDIRTY(record, true);
}

bool AddDirectoryEntry(BlockRecord* directory, uint32_t key, uint32_t id,
                       const unsigned char* name, uint32_t reference, int32_t position,
                       bool amongAll, uint8_t flags) {
    if (!directory) return false;
    DirectoryPosition pos;
    uint8_t* e = nullptr;
    // Positions are counted either among all entries, with key 0, or only among those with the
    // same key.
    const uint32_t countKey = amongAll ? 0 : key;
    // With 5 entries counted, position 2 inserts at the place of entry 2, while 5 or a negative
    // position appends. A failed lookup of the position appends as well.
    if (position >= 0 && uint32_t(position) < _GTN_DIRCOUNTREFS(directory, countKey) &&
        _GTN_DIRGETREFBYNUMBER(directory, countKey, position, &pos)) {
        pos.head = directory;
        e = _GTN_DIRINSERTNAMEDREF(&pos, key, id, name, reference);
    } else {
        e = _GTN_DIRADDNAMEDREF(directory, key, id, name, reference, &pos);
    }
    if (!e) return false;
    e[kDirEntryFlags] = uint8_t(e[kDirEntryFlags] | flags);
    return true;
}

// ---- Creation

void EnsureInfoObject(ObjectHandle object) {
    // Does nothing when an info record exists. Otherwise the object is asked for its info object,
    // which is marked modified, and the reference that came with it is released.
    if (!object || AsPersistent(object)->infoRecord) return;
    ObjectHandle info = reinterpret_cast<ObjectHandle>(
        Send<FlagGetterMethod>(object, kSelGetInfoObject, uint8_t(1)));
    if (!info) return;
    RecordSetModified(info, true);
    Release(info);
}

namespace {

ObjectHandle CreateComponentRecord(ObjectHandle owner, ClassRecord* classRecord,
                                   const unsigned char* name, int32_t position, bool amongAll,
                                   uint32_t requestedId, ClassId storedKey) {
    ObjectRecord* record = StoreRecordOf(owner);
    BlockRecord* dir = GetSubObjectDirectory(record, true);
    if (!dir || !classRecord) return nullptr;
    // A component has no record of its own and is bound to its owner's.
    ObjectHandle object = BindNewObject(classRecord, record);
    if (!object) return nullptr;
    const uint32_t id = AllocateObjectId(record, requestedId);
    // A stored key keeps the entry under the component's real class id even when the object is
    // made from another class, such as the placeholder.
    const ClassId key = storedKey ? storedKey : classRecord->classId;
    if (!AddDirectoryEntry(dir, key, id, name, ObjectHandleId(object), position,
                           amongAll, 0)) {
        // The id count is undone, and the object is detached before its release because the record
        // belongs to the owner and lives on.
        ReleaseObjectId(record);
        SetStoreRecord(object, nullptr);
        Release(object);
        return nullptr;
    }
    AsPersistent(object)->objectId = id;
    SetRecordChanged(record, kRecChangedSub);
    SendMaster(object, owner);
    EnsureInfoObject(object);
    return object;
}

}  // namespace

ObjectHandle CreateComponent(ObjectHandle owner, ClassRecord* classRecord,
                             const unsigned char* name, int32_t position, bool amongAll,
                             uint32_t requestedId, ClassId storedKey) {
    return CreateComponentRecord(owner, classRecord, name, position, amongAll, requestedId,
                                 storedKey);
}

ObjectHandle CreateBackgroundComponent(ObjectHandle background, ObjectHandle card,
                                       ClassRecord* classRecord, const unsigned char* name,
                                       int32_t position, bool amongAll, uint32_t requestedId,
                                       ClassId storedKey) {
    // Without a card the component is an ordinary one of the background: it is bound to the
    // background's record and its entry does not get flag 0x01.
    if (!card) return CreateComponentRecord(background, classRecord, name, position, amongAll,
                                            requestedId, storedKey);
    ObjectRecord* record = StoreRecordOf(background);
    ObjectRecord* cardRecord = StoreRecordOf(card);
    BlockRecord* dir = GetSubObjectDirectory(record, true);
    BlockRecord* instances = GetCardInstanceDirectory(cardRecord);
    if (!dir || !instances || !classRecord) return nullptr;
    ObjectHandle object = BindNewObject(classRecord, cardRecord);
    if (!object) return nullptr;
    AsComponent(object)->perCard = 1;
    // The id comes from the background, where the component is defined. The same key and id go
    // into both directories, which is how GetBackgroundComponent and FindComponentEntry get from
    // one entry to the other.
    const uint32_t id = AllocateObjectId(record, requestedId);
    const uint32_t handle = ObjectHandleId(object);
    DirectoryPosition ipos;
    const ClassId key = storedKey ? storedKey : classRecord->classId;
    if (!_GTN_DIRADDNAMEDREF(instances, key, id, nullptr, handle, &ipos)) {
        ReleaseObjectId(record);
        SetStoreRecord(object, nullptr);
        Release(object);
        return nullptr;
    }
    // The background's entry gets reference 0 and flag 0x01, since the live id belongs in the
    // card's instance entry.
    if (!AddDirectoryEntry(dir, key, id, name, 0, position, amongAll, 0x01)) {
        ReleaseObjectId(record);
        DirectoryPosition again;
        // The instance entry already exists at this point and has to go, or the card would keep
        // the id of an object that is being released.
        if (FindLiveReference(instances, object, &again)) _GTN_DIRDELETEREF(&again);
        SetStoreRecord(object, nullptr);
        Release(object);
        return nullptr;
    }
    AsPersistent(object)->objectId = id;
    SetRecordChanged(record, kRecChangedSub);
    SendMaster(object, background);
    Send<ObjectArgumentMethod>(object, kSelSetShownOnCard, card);
    EnsureInfoObject(object);
    return object;
}

namespace {

void FreeNewRecord(ObjectHandle object) {
    // The pointer is kept aside and the object detached first, so the object no longer refers to
    // the record once it is freed.
    ObjectRecord* record = StoreRecordOf(object);
    SetStoreRecord(object, nullptr);
    if (record) {
        if (record->type == kBlockTypeCard) _GTN_FREECARDRECORD(record);
        else _GTN_FREEBKGNDRECORD(record);
    }
    Release(object);
}

// Steps 3 to 5 of creating a background or card, once its record exists.
ObjectHandle EnterNewRecord(ObjectHandle stack, ObjectHandle object, BlockRecord* dir,
                            uint32_t key, const unsigned char* name, int32_t position,
                            uint32_t requestedId) {
    ObjectRecord* header = StoreRecordOf(stack);
    ObjectRecord* record = StoreRecordOf(object);
    const bool card = record->type == kBlockTypeCard;
    const uint32_t id = AllocateObjectId(header, requestedId);
    // The new record's block id is the reference, so the entry needs the flag that keeps
    // LoadSubObject from reading it as a file offset.
    if (!AddDirectoryEntry(dir, key, id, name, record->id, position, true, kDirEntryRefIsHandle)) {
        FreeNewRecord(object);
        return nullptr;
    }
    AsPersistent(object)->objectId = id;
    // Counts and changed bits are updated only after the entry is in, so a failure above leaves
    // the header's count correct.
    const uint32_t countField = card ? kHeaderCardCount : kHeaderBackgroundCount;
    SetRecordU32(header, countField, RecordU32(header, countField) + 1);
    SetRecordChanged(header, card ? kChangedCards : kChangedBackgrounds);
    if (card) {
        // The shared field is a link on the card and a card count on the background. The card must
        // already carry its link here; NewCard sees to that by passing the background's id when
        // the record is initialised.
        ObjectRecord* background = CardBackgroundRecord(record);
        SetRecordU32(background, kRecBackgroundLink, RecordU32(background, kRecBackgroundLink) + 1);
        _GTN_SETBLOCKDIRTY(background, true);
    }
    return object;
}

}  // namespace

ObjectHandle NewBackground(ObjectHandle stack, const unsigned char* name, int32_t position,
                           uint32_t requestedId) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return nullptr;
    // Its save joins the cards made after it, as a new card's does.
    NoteCardCreated();
    BlockRecord* dir = GetBackgroundDirectory(stack, true);
    if (!dir) return nullptr;
    // With 3 backgrounds, positions 0 to 2 insert, while 3 and above become -1 and append.
    if (position >= 0 && uint32_t(position) >= RecordU32(header, kHeaderBackgroundCount)) position = -1;
    ObjectHandle object = NewObjectRecord(stack, StackBackgroundClass(stack), kBlockTypeBackground,
                                          kBackgroundRecordSize);
    if (!object) return nullptr;
    _GTN_INITCARDBKGNDRECORD(StoreRecordOf(object), ObjectHandleId(object), header, 0);
    // On failure EnterNewRecord has already freed the record and released the object, so nothing
    // may be done with it here.
    if (!EnterNewRecord(stack, object, dir, 0, name, position, requestedId)) return nullptr;
    SendMaster(object, stack);
    EnsureInfoObject(object);
    Announce(stack, kSelCreateSubObject, reinterpret_cast<intptr_t>(object));
    _GTN_SAVEBKGND(object, 0, 0);
    return object;
}

ObjectHandle NewCard(ObjectHandle stack, const unsigned char* name, int32_t position,
                     ObjectHandle background, uint32_t requestedId) {
    ObjectRecord* header = StoreRecordOf(stack);
    ObjectRecord* backgroundRecord = StoreRecordOf(background);
    if (!header || !backgroundRecord) return nullptr;
    NoteCardCreated();
    BlockRecord* dir = GetCardDirectory(stack, true);
    if (!dir) return nullptr;
    if (position >= 0 && uint32_t(position) >= RecordU32(header, kHeaderCardCount)) position = -1;
    ObjectHandle object =
        NewObjectRecord(stack, StackCardClass(stack), kBlockTypeCard, kCardRecordSize);
    if (!object) return nullptr;
    _GTN_INITCARDBKGNDRECORD(StoreRecordOf(object), ObjectHandleId(object), header,
                             backgroundRecord->id);
    // The background's object id becomes the entry's key, so the cards of one background can be
    // picked out of the directory. The position still counts among all cards of the stack.
    if (!EnterNewRecord(stack, object, dir, AsPersistent(background)->objectId, name, position,
                        requestedId))
        return nullptr;
    SendMaster(object, stack);
    Send<ObjectArgumentMethod>(object, kSelSetBkgndObject, background);
    EnsureInfoObject(object);
    Announce(stack, kSelCreateSubObject, reinterpret_cast<intptr_t>(object));
    _GTN_SAVECARD(object, 0, 0);
    _GTN_CACHEADDCARD(object);
    return object;
}

// ---- Deleting, detaching, closing

namespace {

// Every live reference of a sub-object or instance directory's loaded blocks.
template <class F>
void ForEachLiveReference(BlockRecord* dir, F&& f) {
    // Only blocks in memory are visited, as in FindLiveReference. Entries whose reference yields
    // no object are skipped, among them the background entries of per-card components, which are
    // created with 0.
    for (BlockRecord* b = dir; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j)
            if (ObjectHandle o = ObjectFromHandleId(
                    RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference)))
                f(o);
    }
}

void DetachLive(BlockRecord* dir, bool saveParts) {
    ForEachLiveReference(dir, [&](ObjectHandle component) {
        // Saving comes before detaching: without its record a component can no longer be traced to
        // its entry by FindComponentEntry.
        if (saveParts) _GTN_SAVECCPARTS(component, 3, 0, 0);
        SetStoreRecord(component, nullptr);
    });
}

}  // namespace

// Cuts the links between a record and its live objects but frees neither. The loaded bit is tested
// because an unloaded root is a file offset. Items of a resource are detached without their parts
// being saved.
void DetachRecordObjects(ObjectRecord* record) {
    if (!record) return;
    SetRecordU32(record, kRecLiveObject, 0);
    if (RecordU8(record, kRecLoadedBits) & kRecLoadedSub)
        DetachLive(BlockFromId(RecordU32(record, kRecSubDirectory)),
                   record->type != kBlockTypeResource);
}

void DetachCardRecord(ObjectRecord* record) {
    if (!record) return;
    DetachRecordObjects(record);
    // Per-card components are bound to the card's record too, so they must be detached before it
    // is freed or they would point to released memory.
    if (BlockRecord* instances = BlockFromId(RecordU32(record, kRecInstanceDirectory)))
        DetachLive(instances, true);
}

// The order is fixed: components are detached while the record exists, then it is freed, then the
// card's own pointer is cleared. The card object itself survives without a record.
void CloseCardRecord(ObjectHandle card) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return;
    DetachCardRecord(record);
    _GTN_FREECARDRECORD(record);
    SetStoreRecord(card, nullptr);
}

void CloseBackgroundRecord(ObjectHandle background) {
    ObjectRecord* record = StoreRecordOf(background);
    if (!record) return;
    // A background has no instance directory, so detaching its own sub-objects is enough before
    // the record is freed.
    DetachRecordObjects(record);
    _GTN_FREEBKGNDRECORD(record);
    SetStoreRecord(background, nullptr);
}

bool DeleteCardRecord(ObjectHandle card) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return false;
    // Stack and header are found through the record's parent links, so they are fetched while the
    // record exists; the stack is still needed after it is freed.
    ObjectHandle stack = StackObjectOf(record);
    ObjectRecord* header = StackHeaderOf(record);
    DirectoryPosition pos;
    uint8_t* e = FindCardEntry(card, 0, &pos);
    if (!e) return true;
    // Id and ordinal are taken before the entry is deleted, because the position no longer
    // describes the card afterwards. The notice is a local, so receivers of the announcement must
    // not keep its address.
    const DeleteNotice notice{ObjectHandleId(card), int32_t(pos.ordinal)};
    if (!_GTN_DIRDELETEREF(&pos)) return false;
    SetRecordU32(header, kHeaderCardCount, RecordU32(header, kHeaderCardCount) - 1);
    SetRecordChanged(header, kChangedCards);
    if (ObjectRecord* background = CardBackgroundRecord(record)) {
        const uint32_t cards = RecordU32(background, kRecBackgroundLink);
        if (cards) SetRecordU32(background, kRecBackgroundLink, cards - 1);
        _GTN_SETBLOCKDIRTY(background, true);
    }
    DetachCardRecord(record);
    // File space is given back only when the stack is unlocked, the card does not forbid changes,
    // the record has a place in the file and the driver offers a release call. A card that was
    // never written skips this step.
    if (!StackIsLocked(stack) && Send<LevelMethod>(card, kSelGetCantModifyInfo) == 0 &&
        record->fileOffset && record->owner && record->owner->DriverRelease &&
        !record->owner->DriverRelease(record))
        return false;
    _GTN_FREECARDRECORD(record);
    SetStoreRecord(card, nullptr);
    _GTN_CACHEREMOVECARD(card, false);
    Announce(stack, kSelDelete, reinterpret_cast<intptr_t>(&notice));
    return true;
}

// Looks at the record's own flag, then its changed bits, then the info and script blocks, which
// can change without the record being marked. Those two are examined only when loaded, since their
// roots are block ids only then.
bool IsRecordModified(const ObjectRecord* record) {
    if (!record) return false;
    if (record->flags & kBlockChanged) return true;
    if (RecordU8(record, kRecChangedBits)) return true;
    const uint8_t loaded = RecordU8(record, kRecLoadedBits);
    const uint32_t infoRoot = record->type == kBlockTypeStackHeader ? kHeaderInfoRoot : kRecInfoRoot;
    const uint32_t scriptRoot =
        record->type == kBlockTypeStackHeader ? kHeaderScriptRoot : kRecScriptRoot;
    if (loaded & kRecLoadedInfo)
        if (BlockRecord* b = BlockFromId(RecordU32(record, infoRoot)); b && (b->flags & kBlockChanged))
            return true;
    if (loaded & kRecLoadedScript)
        if (BlockRecord* b = BlockFromId(RecordU32(record, scriptRoot)); b && (b->flags & kBlockChanged))
            return true;
    return false;
}

void FreeAllObjectsOfClass(ClassId id) {
    ClassRecord* classRecord = _GTN_GETCLASSPTR(id);
    if (!classRecord) return;
    for (;;) {
        ObjectHeader* found = nullptr;
        // The search starts again from the first object after each release, because releasing one
        // object can free others and make a saved next pointer invalid.
        for (auto* o = static_cast<ObjectHeader*>(_GTN_GETFIRSTOBJECT()); o; o = o->nextObject)
            if (_GTN_ISCLASS(o, classRecord)) {
                found = o;
                break;
            }
        if (!found) return;
        // The count is forced to 1 so that a single Release ends the object, however many
        // references were held. Handles kept elsewhere are no longer valid after this.
        found->referenceCount = 1;
        Release(found);
    }
}
