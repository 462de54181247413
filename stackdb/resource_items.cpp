// The items inside a resource: entries of the resource record's sub-object
// directory, bound to that record, with their info and script in its info
// and script directories and their data in its item-data directory.
#include <vector>

#include "platform/util/handles.h"
#include "stackdb/directory_index.h"
#include "platform/util/errors.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

// Looks up, creates, lists, renames, renumbers and deletes a resource's items by working on
// directory entries, and binds a live object to an entry when the entry is first asked for. An
// entry keeps the handle id of its live object, so later look-ups return the same object until
// _GTN_FREERESITEM clears that reference. Methods taking an item start from its store record, and
// an item without one is bound to nothing. Changes are flagged on the record, and several are then
// announced: a creation to the resource, a deletion or move to the item's owner, a new name to the
// item itself.
void Announce(ObjectHandle sender, Selector selector, intptr_t value) {
    Send<ChangedMethod>(sender, kSelChanged, selector, value);
}

// Key 0 stands for every class in the directory calls, so a null class record widens a search to
// all items.
uint32_t KeyOf(ClassRecord* classRecord) { return classRecord ? classRecord->classId : 0; }

// The item-data directory (the resource record's third part directory),
// read on first use.
BlockRecord* ItemDataDirectory(ObjectRecord* record) {
    // kRecTextDirectory has two meanings: a file offset until the loaded bit is set, a block id
    // afterwards. The id and the bit must therefore change together, or a later call would take
    // one for the other. A failed read changes neither, so the next call tries again.
    if (RecordU8(record, kRecLoadedBits) & kRecLoadedTextDir)
        return BlockFromId(RecordU32(record, kRecTextDirectory));
    const uint32_t offset = RecordU32(record, kRecTextDirectory);
    if (!offset || !record->owner || !record->owner->DriverReadBlock) return nullptr;
    BlockRecord* head = record->owner->DriverReadBlock(record->owner, record->fileHandle, offset,
                                                       uint16_t(record->type + kKindItemData), kLoadWhole);
    if (!head) return nullptr;
    head->flags |= kBlockFirstOfDirectory;
    SetRecordU32(record, kRecTextDirectory, head->id);
    SetRecordU8(record, kRecLoadedBits, uint8_t(RecordU8(record, kRecLoadedBits) | kRecLoadedTextDir));
    return head;
}

// The three part directories of a resource record with their changed bits.
struct PartDirectories {
    BlockRecord* directory;
    uint8_t changed;
};
// Building the list may read the item-data directory from the file. A directory can come back
// null, so callers test each one before searching it.
std::vector<PartDirectories> PartsOf(ObjectRecord* record) {
    return {{_GTN_GETINFODIR(record, false), kRecChangedInfoDir},
            {_GTN_GETSCRIPTDIR(record, false), kRecChangedScriptDir},
            {ItemDataDirectory(record), kRecChangedTextDir}};
}

// The live item of an entry, bound on first use; registered classes only.
ObjectHandle ItemAt(ObjectHandle resource, ClassRecord* classRecord, uint8_t* e) {
    // A null entry gives null, which lets callers pass a look-up's result straight in. With a
    // class given, an entry of another class gives null too, without an error being reported here.
    if (!e) return nullptr;
    const uint32_t key = GetLE32(e + kDirEntryKey);
    if (classRecord && classRecord->classId != key) return nullptr;
    // An object that is already live gains a reference for the caller, who has to release it.
    if (ObjectHandle live = ObjectFromHandleId(GetLE32(e + kDirEntryReference))) {
        Retain(live);
        return live;
    }
    ClassRecord* c = classRecord ? classRecord : _GTN_GETCLASSPTR(key);
    if (!c) {
        _GTN_REPORTSTACKERROR(kErrEntryNotFound);
        return nullptr;
    }
    ObjectHandle item = BindNewObject(c, StoreRecordOf(resource));
    if (!item) return nullptr;
    // From here on the entry leads to this object, so the next look-up takes the branch above
    // instead of binding a second object to the same item.
    PutLE32(e + kDirEntryReference, ObjectHandleId(item));
    AsPersistent(item)->objectId = GetLE32(e + kDirEntryObjectId);
    Send<ObjectArgumentMethod>(item, kSelSetMasterObject, resource);
    return item;
}

BlockRecord* ItemDirectory(ObjectHandle resource) {
    ObjectRecord* record = StoreRecordOf(resource);
    return record && RecordU32(record, kRecSubDirectory) ? GetSubObjectDirectory(record, false) : nullptr;
}

// Numbers start at 0 and depend on the key. With entries of classes A, B, A, the last one is
// number 2 under key 0 but number 1 under A's key. An entry that isn't found gives -1.
int32_t EntryNumber(BlockRecord* directory, uint32_t key, uint32_t id) {
    DirectoryPosition pos;
    return _GTN_DIRFINDREF(directory, key, id, &pos) ? int32_t(pos.ordinal) : -1;
}

}  // namespace

extern "C" {

// Answers 0 when the record has no sub-object directory and -1 when the directory can't be had or
// counted, so callers must tell the two apart. Without a class the total comes from the record's
// own counter; with one, the directory's entries are counted.
int32_t _GTN_GETRESITEMCOUNT(ObjectHandle resource, ClassRecord* classRecord) {
    ObjectRecord* record = StoreRecordOf(resource);
    if (!record || !RecordU32(record, kRecSubDirectory)) return 0;
    BlockRecord* directory = GetSubObjectDirectory(record, false);
    if (!directory) return -1;
    if (!classRecord) return int32_t(RecordU32(record, kRecSubCount));
    const uint32_t n = _GTN_DIRCOUNTREFS(directory, classRecord->classId);
    return n == 0xFFFFFFFF ? -1 : int32_t(n);
}

ObjectHandle _GTN_CREATERESITEM(ObjectHandle resource, ClassRecord* classRecord,
                                const unsigned char* name, int32_t number) {
    ObjectRecord* record = StoreRecordOf(resource);
    BlockRecord* directory = record ? GetSubObjectDirectory(record, true) : nullptr;
    if (!directory || !classRecord) return nullptr;
    // A number past the end becomes -1: with 3 items of the class, 2 is kept and 3 turns into -1.
    // The count is per class, not over all items.
    if (number >= 0 && uint32_t(number) >= _GTN_DIRCOUNTREFS(directory, classRecord->classId)) number = -1;
    ObjectHandle item = BindNewObject(classRecord, record);
    if (!item) return nullptr;
    const uint32_t id = AllocateObjectId(record, 0);
    // The entry takes the item's handle id at once, so look-ups find this object. If adding fails,
    // the new id is given back and the item is unbound before its release; _GTN_FREERESITEM
    // neither saves an unbound item nor looks for its entry.
    if (!AddDirectoryEntry(directory, classRecord->classId, id, name, ObjectHandleId(item), number,
                           true, 0)) {
        ReleaseObjectId(record);
        SetStoreRecord(item, nullptr);
        Release(item);
        return nullptr;
    }
    AsPersistent(item)->objectId = id;
    SetRecordChanged(record, kRecChangedSub);
    Send<ObjectArgumentMethod>(item, kSelSetMasterObject, resource);
    EnsureInfoObject(item);
    Announce(resource, kSelCreateSubObject, reinterpret_cast<intptr_t>(item));
    return item;
}

// Clears the utility error first, so an error left by an earlier call isn't mistaken for this
// one's. Without a class, a missing entry is handed to MissingCountedEntry together with the
// record's counter; with a class it simply gives null.
ObjectHandle _GTN_GETRESITEMBYNUMBER(ObjectHandle resource, ClassRecord* classRecord, int32_t number) {
    SetUtilityError(0, nullptr);
    BlockRecord* directory = ItemDirectory(resource);
    DirectoryPosition pos;
    uint8_t* e = directory ? _GTN_DIRGETREFBYNUMBER(directory, KeyOf(classRecord), number, &pos) : nullptr;
    if (!e && !classRecord) return MissingCountedEntry(StoreRecordOf(resource), kRecSubCount, number);
    return directory ? ItemAt(resource, classRecord, e) : nullptr;
}

ObjectHandle _GTN_GETRESITEMBYNAME(ObjectHandle resource, ClassRecord* classRecord,
                                   const unsigned char* name) {
    BlockRecord* directory = ItemDirectory(resource);
    DirectoryPosition pos;
    return directory ? ItemAt(resource, classRecord,
                              _GTN_DIRFINDREFBYNAME(directory, KeyOf(classRecord), name, &pos))
                     : nullptr;
}

// Unlike the look-up by name, this one reports kErrEntryNotFound itself, also when the resource
// has no directory.
ObjectHandle _GTN_GETRESITEMBYID(ObjectHandle resource, ClassRecord* classRecord, uint32_t id) {
    BlockRecord* directory = ItemDirectory(resource);
    DirectoryPosition pos;
    uint8_t* e = directory ? _GTN_DIRFINDREF(directory, KeyOf(classRecord), id, &pos) : nullptr;
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return ItemAt(resource, classRecord, e);
}

// All or nothing: the result is a handle of 4-byte little-endian handle ids, or null when there
// are no items, one can't be had or memory runs out. Three items take 12 bytes, the last id at
// offset 8. On success the references gained by the look-ups are not released here; they stay with
// the listed items. The mask asks for info and script records to be fetched for items that don't
// have them yet.
Handle _GTN_GETRESITEMLIST(ObjectHandle resource, ClassRecord* classRecord, uint16_t mask,
                           bool* callerOwns) {
    if (callerOwns) *callerOwns = true;
    const int32_t count = _GTN_GETRESITEMCOUNT(resource, classRecord);
    if (count <= 0) return nullptr;
    std::vector<ObjectHandle> found;
    for (int32_t n = 0; n < count; ++n) {
        ObjectHandle item = _GTN_GETRESITEMBYNUMBER(resource, classRecord, n);
        if (!item) break;
        if ((mask & kPartMaskInfo) && !AsPersistent(item)->infoRecord) _GTN_GETRESITEMINFORECORD(item, false);
        if ((mask & kPartMaskScript) && !AsPersistent(item)->scriptObject)
            _GTN_GETRESITEMSCRIPTRECORD(item, false);
        found.push_back(item);
    }
    // A loop that stopped early leaves fewer items than counted, so no list is allocated. Only a
    // full set without a handle is a memory error.
    Handle list = found.size() == size_t(count) ? AllocHandle(4 * uint32_t(count)) : nullptr;
    if (!list) {
        if (found.size() == size_t(count)) _GTN_REPORTSTACKERROR(kErrNoMemory);
        for (ObjectHandle o : found) Release(o);
        return nullptr;
    }
    uint8_t* bytes = static_cast<uint8_t*>(HandleData(list));
    for (size_t i = 0; i < found.size(); ++i) PutLE32(bytes + 4 * i, ObjectHandleId(found[i]));
    return list;
}

// An unbound item has nothing to delete and counts as success. Part entries go first and the
// item's own entry last, so a failure among the parts returns with the item's entry still in
// place.
bool _GTN_DELETERESITEM(ObjectHandle item) {
    ObjectRecord* record = StoreRecordOf(item);
    if (!record) return true;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(item, &pos, false);
    if (!e) return false;
    const uint32_t key = GetLE32(e + kDirEntryKey), id = GetLE32(e + kDirEntryObjectId);
    BlockRecord* items = pos.head;
    // Taken before anything is deleted, because the notice needs the item's old number among all
    // items and the entry is gone by then.
    const int32_t number = EntryNumber(items, 0, id);
    for (const PartDirectories& p : PartsOf(record)) {
        DirectoryPosition part;
        // One id may have several entries in a part directory, under different keys, so the search
        // under key 0 repeats until none is left.
        while (p.directory && _GTN_DIRFINDREF(p.directory, 0, id, &part)) {
            part.head = p.directory;
            if (!_GTN_DIRDELETEREF(&part)) return false;
            SetRecordChanged(record, p.changed);
        }
    }
    // The item's entry is searched for again under its own key, since pos was found before the
    // part directories were read and changed.
    if (!_GTN_DIRFINDREF(items, key, id, &pos) || !_GTN_DIRDELETEREF(&pos)) return false;
    SetRecordChanged(record, kRecChangedSub);
    const uint32_t count = RecordU32(record, kRecSubCount);
    // A counter already at 0 is left alone; subtracting would wrap it to 4294967295.
    if (count) SetRecordU32(record, kRecSubCount, count - 1);
    _GTN_SETBLOCKDIRTY(record, true);
    SetStoreRecord(item, nullptr);
    // The notice lives on the stack, so a receiver must copy what it wants to keep. It carries the
    // handle id, which is why the item is released only after the announcement.
    const DeleteNotice notice{ObjectHandleId(item), number};
    Announce(AsPersistent(item)->owner, kSelDelete, reinterpret_cast<intptr_t>(&notice));
    Release(item);
    return true;
}

// The save comes before the reference is cleared, while the entry still leads to the item. The
// result is false if the save fails or the entry is missing, but the handle id is forgotten in
// every case.
bool _GTN_FREERESITEM(ObjectHandle item) {
    bool ok = true;
    if (StoreRecordOf(item)) {
        ok = _GTN_SAVERESITEM(item, 0, 0);
        DirectoryPosition pos;
        uint8_t* e = FindComponentEntry(item, &pos, false);
        // The entry never keeps naming a destroyed item, saved or not.
        if (e) PutLE32(e + kDirEntryReference, 0);
        else ok = false;
    }
    ForgetObjectHandleId(item);
    return ok;
}

// False also means that the name was already the same; then nothing is marked changed or
// announced.
bool _GTN_SETRESITEMNAME(ObjectHandle item, const unsigned char* name) {
    ObjectRecord* record = StoreRecordOf(item);
    if (!record) return true;
    DirectoryPosition pos;
    if (!FindComponentEntry(item, &pos, false)) return false;
    bool changed = false;
    if (!_GTN_DIRSETREFNAME(&pos, name, &changed) || !changed) return false;
    SetRecordChanged(record, kRecChangedSub);
    Announce(item, kSelSetName, reinterpret_cast<intptr_t>(name));
    return true;
}

// The buffer must not be null: its first byte is zeroed before any check, so a failure leaves an
// empty name.
bool _GTN_GETRESITEMNAME(ObjectHandle item, unsigned char* name) {
    name[0] = 0;
    if (!StoreRecordOf(item)) return false;
    DirectoryPosition pos;
    return FindComponentEntry(item, &pos, false) && _GTN_DIRGETREFNAME(&pos, name);
}

bool _GTN_SETRESITEMNUMBER(ObjectHandle item, int32_t number, bool amongAll) {
    ObjectRecord* record = StoreRecordOf(item);
    if (!record) return true;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(item, &pos, false);
    if (!e) return false;
    BlockRecord* items = pos.head;
    const uint32_t id = GetLE32(e + kDirEntryObjectId);
    const uint32_t key = amongAll ? 0 : GetLE32(e + kDirEntryKey);
    const int32_t old = EntryNumber(items, key, id);
    const uint32_t count = _GTN_DIRCOUNTREFS(items, key);
    if (old < 0 || count == 0xFFFFFFFF) return false;
    // -1 asks for the last place. With 4 items, an item at 3 asked to go to -1 or to 3 stays put,
    // and the answer is false.
    if ((number == -1 && old == int32_t(count) - 1) || number == old) return false;
    if (!_GTN_DIRFINDREF(items, key, id, &pos) || !_GTN_DIRMOVEREF(&pos, key, number)) return false;
    SetRecordChanged(record, kRecChangedSub);
    // The new number is read back from the directory because the requested one may be -1: moving
    // item 0 of 4 to the end announces 0 and 3. Both numbers are counted in the range that
    // amongAll chose.
    int32_t numbers[2] = {old, EntryNumber(items, key, id)};
    Announce(AsPersistent(item)->owner, kSelSetNumber, reinterpret_cast<intptr_t>(numbers));
    return true;
}

// The flag has the opposite sense to the one in _GTN_SETRESITEMNUMBER: true here counts within the
// item's class, true there counts among all.
int32_t _GTN_GETRESITEMNUMBER(ObjectHandle item, bool amongItsClass) {
    if (!StoreRecordOf(item)) return -1;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(item, &pos, false);
    if (!e) return -1;
    return EntryNumber(pos.head, amongItsClass ? GetLE32(e + kDirEntryKey) : 0,
                       GetLE32(e + kDirEntryObjectId));
}

bool _GTN_SETRESITEMID(ObjectHandle item, uint32_t newId) {
    ObjectRecord* record = StoreRecordOf(item);
    if (!record) return false;
    const uint32_t id = AsPersistent(item)->objectId;
    if (newId == id) return false;
    DirectoryPosition pos;
    uint8_t* e = FindComponentEntry(item, &pos, false);
    if (!e) return false;
    DirectoryPosition other;
    // Ids must be unique across all classes of the resource, hence the search under key 0.
    if (_GTN_DIRFINDREF(pos.head, 0, newId, &other)) return false;
    PutLE32(e + kDirEntryObjectId, newId);
    // Ids rewritten in place are news to the directories' indexes.
    DropDirectoryIndex(pos.block->index);
    _GTN_SETBLOCKDIRTY(pos.block, true);
    SetRecordChanged(record, kRecChangedSub);
    for (const PartDirectories& p : PartsOf(record)) {
        DirectoryPosition part;
        uint8_t* pe = p.directory ? _GTN_DIRFINDREF(p.directory, 0, id, &part) : nullptr;
        if (!pe) continue;
        PutLE32(pe + kDirEntryObjectId, newId);
        DropDirectoryIndex(part.block->index);
        _GTN_SETBLOCKDIRTY(part.block, true);
        SetRecordChanged(record, p.changed);
    }
    AsPersistent(item)->objectId = newId;
    // The id is in use now: the counter must not hand it out again.
    if (newId != kUncountedObjectId && int32_t(newId) > int32_t(RecordU32(record, kRecHighestSubId)))
        SetRecordU32(record, kRecHighestSubId, newId);
    return true;
}

}  // extern "C"
