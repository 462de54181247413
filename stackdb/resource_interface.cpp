// Resources of a stack: the resource directory, creation, look-up by number,
// name and id, saving, deleting and releasing them, their names and numbers.
#include <cstring>

#include "platform/util/errors.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

// The value may point to a local of the caller, as with the delete notice and the pair of numbers,
// so a receiver must not keep it after the call.
void Announce(ObjectHandle sender, Selector selector, intptr_t value) {
    Send<ChangedMethod>(sender, kSelChanged, selector, value);
}

// Key 0 stands for resources of every class in the directory calls.
uint32_t KeyOf(ClassRecord* classRecord) { return classRecord ? classRecord->classId : 0; }

// The resource of an entry of the resource directory, bound on first use.
// A class id that no class is registered under gives none: resources have no
// placeholder.
ObjectHandle ResourceAt(ObjectHandle stack, ClassRecord* classRecord, uint8_t* e,
                        DirectoryPosition* pos) {
    if (!e) return nullptr;
    const uint32_t key = GetLE32(e + kDirEntryKey);
    // An entry of another class gives null without an error being reported.
    if (classRecord && classRecord->classId != key) return nullptr;
    ClassRecord* c = classRecord ? classRecord : _GTN_GETCLASSPTR(key);
    if (!c) {
        _GTN_REPORTSTACKERROR(kErrEntryNotFound);
        return nullptr;
    }
    return LoadSubObject(stack, c, pos, kBlockTypeResource);
}

// The stack or root a resource belongs to, and whether it is a root's.
ObjectRecord* OwnerRecord(ObjectHandle resource) { return RecordParent(StoreRecordOf(resource)); }
ObjectHandle OwnerStack(ObjectHandle resource) { return RecordLiveObject(OwnerRecord(resource)); }
bool OfRoot(ObjectHandle resource) {
    ObjectRecord* owner = OwnerRecord(resource);
    return owner && owner->type == kBlockTypeRoot;
}

// The number is zero-based and counted among the entries with this key, or among all for key 0; -1
// means that the record has no entry.
int32_t EntryNumber(BlockRecord* directory, uint32_t key, const ObjectRecord* record) {
    DirectoryPosition pos;
    return _GTN_DIRFINDREFBYRECORD(directory, key, record->id, &pos) ? int32_t(pos.ordinal) : -1;
}

}  // namespace

// The header field holds a file offset until kLoadedResources is set, and the id of the loaded
// head block from then on. Null means that there is no directory and none was wanted, or that
// reading or creating it failed; in those cases the header is left unchanged, so a later call can
// try again.
BlockRecord* GetStackResourceDirectory(ObjectHandle stack, bool create) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return nullptr;
    if (RecordU16(header, kHeaderLoadedBits) & kLoadedResources)
        return BlockFromId(RecordU32(header, kHeaderResourceDirectory));
    const uint32_t offset = RecordU32(header, kHeaderResourceDirectory);
    BlockRecord* head = nullptr;
    if (offset) {
        if (!header->owner || !header->owner->DriverReadBlock) return nullptr;
        head = header->owner->DriverReadBlock(header->owner, header->fileHandle, offset,
                                              kResourceDirectoryType, kLoadWhole);
        if (!head) return nullptr;
        // A reference read from the file is a file offset, never a loaded record.
        for (uint32_t j = 0; j < EntryCountOf(head); ++j) {
            const uint32_t at = kEntryFirst + kEntrySize * j + kDirEntryFlags;
            SetRecordU8(head, at, uint8_t(RecordU8(head, at) & ~kDirEntryRefIsHandle));
        }
    } else {
        if (!create) return nullptr;
        // A new directory marks the header changed because it has yet to be stored; one read from
        // the file does not.
        head = _GTN_DIRNEW(header->owner, kCardDirectoryBlockLimit, 0, kResourceDirectoryType);
        if (!head) {
            _GTN_REPORTSTACKERROR(kErrNoMemory);
            return nullptr;
        }
        head->fileHandle = header->fileHandle;
        SetRecordChanged(header, kChangedResources);
    }
    head->flags |= kBlockFirstOfDirectory;
    // The id overwrites the file offset, so the loaded bit must follow at once: without it the
    // next call would read the id as an offset.
    SetRecordU32(header, kHeaderResourceDirectory, head->id);
    SetRecordU16(header, kHeaderLoadedBits, uint16_t(RecordU16(header, kHeaderLoadedBits) | kLoadedResources));
    return head;
}

// A root keeps its resources in its sub-object directory, in memory only.
BlockRecord* GetResourceDirectory(ObjectHandle owner, bool create) {
    ObjectRecord* record = StoreRecordOf(owner);
    if (!record) return nullptr;
    if (record->type != kBlockTypeRoot) return GetStackResourceDirectory(owner, create);
    if (RecordU8(record, kRecLoadedBits) & kRecLoadedSub)
        return BlockFromId(RecordU32(record, kRecSubDirectory));
    if (!create) return nullptr;
    // No owner is passed, in keeping with a directory that lives in memory only.
    BlockRecord* head = _GTN_DIRNEW(nullptr, kCardDirectoryBlockLimit, 0, kRootResourceDirectoryType);
    if (!head) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    head->flags |= kBlockFirstOfDirectory;
    SetRecordU32(record, kRecSubDirectory, head->id);
    SetRecordU8(record, kRecLoadedBits, uint8_t(RecordU8(record, kRecLoadedBits) | kRecLoadedSub));
    return head;
}

// Searches by the id of the loaded record, not by the resource's own id, and with key 0, so the
// class need not be known. A miss is reported as an error here, so callers need not do it. Use pos
// only when the result is not null.
uint8_t* FindResourceEntry(ObjectHandle resource, DirectoryPosition* pos) {
    ObjectRecord* record = StoreRecordOf(resource);
    BlockRecord* directory = record ? GetResourceDirectory(OwnerStack(resource), false) : nullptr;
    uint8_t* e = directory ? _GTN_DIRFINDREFBYRECORD(directory, 0, record->id, pos) : nullptr;
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return e;
}

// Makes the object and its record, enters them in the directory and only then updates the header.
// Adding the entry is the last step that can make the call fail, so highest id and count need no
// undoing. A requestedId of 0 asks for the next id.
ObjectHandle NewResource(ObjectHandle stack, ClassRecord* classRecord, const unsigned char* name,
                         int32_t position, uint32_t requestedId) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header || !classRecord) return nullptr;
    const bool root = header->type == kBlockTypeRoot;
    BlockRecord* directory = GetResourceDirectory(stack, true);
    if (!directory) return nullptr;
    const uint32_t ofClass = _GTN_DIRCOUNTREFS(directory, classRecord->classId);
    // Positions count within the class, and -1 stands for the end. With 3 resources of the class,
    // 0 to 2 are kept and 3 or more becomes -1.
    if (position >= 0 && uint32_t(position) >= ofClass) position = -1;
    ObjectHandle object = NewObjectRecord(stack, classRecord, kBlockTypeResource, kResourceRecordSize);
    if (!object) return nullptr;
    ObjectRecord* record = StoreRecordOf(object);
    _GTN_INITRESOURCERECORD(record, ObjectHandleId(object), header);
    const uint32_t highestAt = root ? kRecHighestSubId : kHeaderHighestResourceId;
    const uint32_t countAt = root ? kRecSubCount : kHeaderResourceCount;
    const uint32_t highest = RecordU32(header, highestAt);
    // With a highest id of 7 the new resource gets 8.
    const uint32_t id = requestedId ? requestedId : highest + 1;
    // The entry refers to the loaded record by id, which the flag kDirEntryRefIsHandle records;
    // without the flag the reference would be taken for a file offset.
    if (!AddDirectoryEntry(directory, classRecord->classId, id, name, record->id, position, false,
                           kDirEntryRefIsHandle)) {
        // The object lets go of the record before it is freed, so that Release does not meet a
        // dangling record.
        SetStoreRecord(object, nullptr);
        _GTN_FREERESOURCERECORD(record);
        Release(object);
        return nullptr;
    }
    // The comparison is signed: a requested id such as 0x80000001 counts as negative and leaves
    // the highest id alone, as does an id below the highest.
    if (int32_t(id) > int32_t(highest)) SetRecordU32(header, highestAt, id);
    AsPersistent(object)->objectId = id;
    SetRecordU32(header, countAt, RecordU32(header, countAt) + 1);
    if (root) _GTN_SETBLOCKDIRTY(header, true);
    else SetRecordChanged(header, kChangedResources);
    // The entry, id and count are in place before messages go out, so receivers can already find
    // the resource. Saving comes last and so takes in what they changed.
    Send<ObjectArgumentMethod>(object, kSelSetMasterObject, stack);
    EnsureInfoObject(object);
    Announce(stack, kSelCreateSubObject, reinterpret_cast<intptr_t>(object));
    _GTN_SAVERESOURCE(object, 0, 0);
    return object;
}

// Frees the record but does not release the object. The directory entry must no longer refer to
// the record by id when this is called; _GTN_FREERESOURCE rewrites the entry first.
void CloseResourceRecord(ObjectHandle resource) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return;
    DetachRecordObjects(record);
    _GTN_FREERESOURCERECORD(record);
    SetStoreRecord(resource, nullptr);
}

// Live resources of a root lose their records when the root closes.
void DetachRootResources(ObjectHandle root) {
    BlockRecord* directory = GetResourceDirectory(root, false);
    // Entries are not removed during the walk, so the number simply goes up until no entry is
    // found.
    for (int32_t n = 0; directory; ++n) {
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRGETREFBYNUMBER(directory, 0, n, &pos);
        if (!e) break;
        // Only a flagged reference is the id of a loaded record; others are not looked up.
        ObjectRecord* r = (e[kDirEntryFlags] & kDirEntryRefIsHandle)
                              ? BlockFromId(GetLE32(e + kDirEntryReference)) : nullptr;
        if (ObjectHandle live = RecordLiveObject(r)) {
            DetachRecordObjects(r);
            SetStoreRecord(live, nullptr);
        }
    }
}

extern "C" {

// Without a class the count comes from the header, and the directory need not be loaded. With a
// class the entries are counted, and a failed count, 0xFFFFFFFF, is returned as 0.
uint32_t _GTN_GETRESOURCECOUNT(ObjectHandle stack, ClassRecord* classRecord) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return 0;
    if (!classRecord)
        return RecordU32(header, header->type == kBlockTypeRoot ? kRecSubCount : kHeaderResourceCount);
    BlockRecord* directory = GetResourceDirectory(stack, false);
    const uint32_t n = directory ? _GTN_DIRCOUNTREFS(directory, classRecord->classId) : 0;
    return n == 0xFFFFFFFF ? 0 : n;
}

ObjectHandle _GTN_CREATERESOURCE(ObjectHandle stack, ClassRecord* classRecord,
                                 const unsigned char* name, int32_t position) {
    return NewResource(stack, classRecord, name, position, 0);
}

ObjectHandle _GTN_GETRESOURCEBYNUMBER(ObjectHandle stack, ClassRecord* classRecord, int32_t number) {
    // Clears an earlier error so that it is not taken for a result of this look-up.
    SetUtilityError(0, nullptr);
    BlockRecord* directory = GetResourceDirectory(stack, false);
    DirectoryPosition pos;
    uint8_t* e = directory ? _GTN_DIRGETREFBYNUMBER(directory, KeyOf(classRecord), number, &pos) : nullptr;
    // Among all classes the header's counter says how many entries there should be, so a missing
    // one is passed on with that counter. For a single class no such counter exists, and
    // ResourceAt gives plain null.
    if (!e && !classRecord) {
        ObjectRecord* owner = StoreRecordOf(stack);
        const bool root = owner && owner->type == kBlockTypeRoot;
        return MissingCountedEntry(owner, root ? kRecSubCount : kHeaderResourceCount, number);
    }
    return ResourceAt(stack, classRecord, e, &pos);
}

// An unknown name gives null without an error report, unlike an unknown id in
// _GTN_GETRESOURCEBYID.
ObjectHandle _GTN_GETRESOURCEBYNAME(ObjectHandle stack, ClassRecord* classRecord,
                                    const unsigned char* name) {
    BlockRecord* directory = GetResourceDirectory(stack, false);
    DirectoryPosition pos;
    uint8_t* e = directory ? _GTN_DIRFINDREFBYNAME(directory, KeyOf(classRecord), name, &pos) : nullptr;
    return ResourceAt(stack, classRecord, e, &pos);
}

ObjectHandle _GTN_GETRESOURCEBYID(ObjectHandle stack, ClassRecord* classRecord, uint32_t id) {
    BlockRecord* directory = GetResourceDirectory(stack, false);
    DirectoryPosition pos;
    uint8_t* e = directory ? _GTN_DIRFINDREF(directory, KeyOf(classRecord), id, &pos) : nullptr;
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return ResourceAt(stack, classRecord, e, &pos);
}

bool _GTN_ISRESOURCEMODIFIED(ObjectHandle resource) {
    return IsRecordModified(StoreRecordOf(resource));
}

// Stores from the inside out: the info and script objects, then the loaded items, then the record
// itself through the driver. The first failure stops it. A resource without a record has nothing
// to save and counts as saved.
bool _GTN_SAVERESOURCE(ObjectHandle resource, uint16_t, uint16_t) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return true;
    if (!_GTN_STOREINFOOBJECT(resource) || !_GTN_STORESCRIPTOBJECT(resource)) return false;
    // The parts of its loaded items go into its directories first.
    if (RecordU8(record, kRecLoadedBits) & kRecLoadedSub) {
        BlockRecord* items = BlockFromId(RecordU32(record, kRecSubDirectory));
        // The next field is a block id only while kBlockNextIsLoaded is set; otherwise the walk
        // ends here.
        for (BlockRecord* b = items; b;
             b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
            // An unloaded block may have kept its entry table, as _GTN_DIRUNLOAD allows, and its
            // entries can still refer to live items. Only blocks without the table are skipped.
            if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
            for (uint32_t j = 0; j < EntryCountOf(b); ++j)
                if (ObjectHandle item = ObjectFromHandleId(
                        RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference)))
                    if (!_GTN_SAVERESITEM(item, 0, 0)) return false;
        }
    }
    // Marked clean by hand, since the function returns before the driver could write them.
    if (OfRoot(resource)) {
        // A root's resources never reach a file.
        for (uint32_t root : {kRecInfoRoot, kRecScriptRoot})
            if (BlockRecord* b = BlockFromId(RecordU32(record, root))) _GTN_SETBLOCKDIRTY(b, false);
        return true;
    }
    // True here does not mean that something was written: a locked stack also gives true, and its
    // changes stay in memory.
    if (StackIsLocked(OwnerStack(resource)) || !_GTN_ISRESOURCEMODIFIED(resource)) return true;
    return record->owner && record->owner->DriverSave && record->owner->DriverSave(record);
}

// Removes the entry, lowers the count, gives back the file space and frees the record, in that
// order. The stack, its header and the root flag are fetched first because they are reached
// through the record, which is gone by the time of the announcement.
bool _GTN_DELETERESOURCE(ObjectHandle resource) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return true;
    ObjectHandle stack = OwnerStack(resource);
    ObjectRecord* header = OwnerRecord(resource);
    const bool root = OfRoot(resource);
    DirectoryPosition pos;
    if (!FindResourceEntry(resource, &pos)) return false;
    // Taken before the entry is deleted, since the ordinal cannot be found afterwards.
    const DeleteNotice notice{ObjectHandleId(resource), int32_t(pos.ordinal)};
    if (!_GTN_DIRDELETEREF(&pos)) return false;
    const uint32_t countAt = root ? kRecSubCount : kHeaderResourceCount;
    const uint32_t count = RecordU32(header, countAt);
    if (count) SetRecordU32(header, countAt, count - 1);
    if (root) _GTN_SETBLOCKDIRTY(header, true);
    else SetRecordChanged(header, kChangedResources);
    DetachRecordObjects(record);
    // The driver is asked to release the stored copy only if there is one, the stack is not locked
    // and the resource does not answer that it can't be modified.
    if (!root && !StackIsLocked(stack) && Send<LevelMethod>(resource, kSelGetCantModifyInfo) == 0 &&
        record->fileOffset && record->owner && record->owner->DriverRelease &&
        !record->owner->DriverRelease(record))
        return false;
    _GTN_FREERESOURCERECORD(record);
    SetStoreRecord(resource, nullptr);
    // The resource has lost its record by now but is not yet released, so receivers can still
    // compare its handle, though not ask for its name or number.
    Announce(stack, kSelDelete, reinterpret_cast<intptr_t>(&notice));
    Release(resource);
    return true;
}

// Lets go of the live object while the resource stays in the stack. The record is freed too only
// if it was saved, has a copy in the file, holds no entry table and does not belong to a root.
bool _GTN_FREERESOURCE(ObjectHandle resource) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return true;
    const bool saved = _GTN_SAVERESOURCE(resource, 0, 0);
    DirectoryPosition pos;
    uint8_t* e = saved && !OfRoot(resource) && !(record->flags & kBlockHoldsEntryTable) && record->fileOffset
                     ? FindResourceEntry(resource, &pos)
                     : nullptr;
    if (e) {
        // The entry turns back into a file reference: for a record stored at offset 4096 it holds
        // 4096 with the flag cleared, so a later look-up does not go to the freed record.
        PutLE32(e + kDirEntryReference, record->fileOffset);
        e[kDirEntryFlags] &= uint8_t(~kDirEntryRefIsHandle);
        CloseResourceRecord(resource);
    } else {
        // The record stays loaded and keeps its entry; only its link to the object is cut.
        SetRecordU32(record, kRecLiveObject, 0);
    }
    ForgetObjectHandleId(resource);
    return saved;
}

bool _GTN_SETRESOURCENAME(ObjectHandle resource, const unsigned char* name) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return true;
    DirectoryPosition pos;
    if (!FindResourceEntry(resource, &pos)) return false;
    bool changed = false;
    // An unchanged name also returns false, and then nothing is announced or marked changed.
    if (!_GTN_DIRSETREFNAME(&pos, name, &changed) || !changed) return false;
    Announce(resource, kSelSetName, reinterpret_cast<intptr_t>(name));
    if (!OfRoot(resource)) SetRecordChanged(OwnerRecord(resource), kChangedResources);
    return true;
}

bool _GTN_GETRESOURCENAME(ObjectHandle resource, unsigned char* name) {
    // Emptied first, so the caller has a valid counted text even when the call fails.
    name[0] = 0;
    if (!StoreRecordOf(resource)) return false;
    DirectoryPosition pos;
    return FindResourceEntry(resource, &pos) && _GTN_DIRGETREFNAME(&pos, name);
}

// Moves the resource to a number within its class, or among all resources with amongAll. False
// covers both a failure and a move that would change nothing.
bool _GTN_SETRESOURCENUMBER(ObjectHandle resource, int32_t number, bool amongAll) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return true;
    BlockRecord* directory = GetResourceDirectory(OwnerStack(resource), false);
    if (!directory) return false;
    const uint32_t key = amongAll ? 0 : ClassOf(resource)->classId;
    const int32_t old = EntryNumber(directory, key, record);
    const uint32_t count = _GTN_DIRCOUNTREFS(directory, key);
    if (old < 0 || count == 0xFFFFFFFF) return false;
    // Of 5 resources the last has number 4, so asking for -1 or 4 there moves nothing.
    if ((number == -1 && old == int32_t(count) - 1) || number == old) return false;
    DirectoryPosition pos;
    if (!_GTN_DIRFINDREFBYRECORD(directory, key, record->id, &pos) || !_GTN_DIRMOVEREF(&pos, key, number))
        return false;
    if (!OfRoot(resource)) SetRecordChanged(OwnerRecord(resource), kChangedResources);
    // The new number is looked up again because -1 names no actual place: moving number 1 of 5 to
    // the end announces 1 and 4.
    int32_t numbers[2] = {old, EntryNumber(directory, key, record)};
    Announce(OwnerStack(resource), kSelSetNumber, reinterpret_cast<intptr_t>(numbers));
    return true;
}

// The flag has the opposite sense of amongAll in _GTN_SETRESOURCENUMBER: true counts within the
// class. The result is -1 without a record, directory or entry.
int32_t _GTN_GETRESOURCENUMBER(ObjectHandle resource, bool amongItsClass) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record) return -1;
    BlockRecord* directory = GetResourceDirectory(OwnerStack(resource), false);
    return directory ? EntryNumber(directory, amongItsClass ? ClassOf(resource)->classId : 0, record)
                     : -1;
}

}  // extern "C"
