// Stored parts: info records, scripts, text data and additional data of
// stored objects, read into record objects and written back through the
// record protocol.
#include <cstring>
#include <vector>

#include "stackdb/contracts/record_object.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

// Carries the parts of stored objects between block records and live part objects. Cards,
// backgrounds and stacks keep info and script each in a block of its own; components keep their
// parts as directory entries under their id, in a holder record that HolderOf picks. Loading makes
// a part object from the stored bytes and hands it to its owner by a setter message. Storing goes
// the other way for modified parts only, filling a block and marking it dirty. The save functions
// at the end walk the live objects of a card, background or stack and depend on loaded bits to
// know which directories are in memory.
constexpr uint32_t kPartDirectoryLimit = 4096;
// Sixteen times the limit for info and script directories. It matters when _GTN_DIRNEW makes a new
// directory for text or additional data.
constexpr uint32_t kDataDirectoryLimit = 65536;

// The order matches the part masks: bit 0 is Info, bit 1 Script, bit 2 Text, bit 3 AddData. So 3
// selects info and script, 12 text and additional data, and 15 the four together.
enum class PartKind { Info, Script, Text, AddData };

// Tells where a record keeps one kind of part directory and how its state is marked, so that one
// set of functions can serve the different kinds.
struct PartDirectory {
    // Offset of a field with two meanings: a file offset while the loaded bit is clear, the id of
    // a block in memory once it is set.
    uint32_t root;
    uint32_t loadedByte;
    uint8_t loadedBit;
    // Handed to SetRecordChanged on the holder whenever the directory is made or an entry in it
    // changes.
    uint8_t changedBit;
    // Added to the type of the holding record to give the block type of the directory.
    uint16_t kind;
    uint32_t limit;
};

// perCard matters for text and additional data only. Info and script have no per-card directories,
// because HolderOf sends them to the record of the background.
PartDirectory DirectoryFor(PartKind kind, bool perCard) {
    switch (kind) {
    case PartKind::Info:
        return {kRecInfoDirectory, kRecLoadedBits, kRecLoadedInfoDir, kRecChangedInfoDir, kKindInfo,
                kPartDirectoryLimit};
    case PartKind::Script:
        return {kRecScriptDirectory, kRecLoadedBits, kRecLoadedScriptDir, kRecChangedScriptDir,
                kKindScript, kPartDirectoryLimit};
    case PartKind::Text:
        return perCard ? PartDirectory{kRecPerCardText, kRecLoadedBits2, kRecLoaded2PerCardText,
                                       kRecChangedPerCardText, kKindPerCardText, kDataDirectoryLimit}
                       : PartDirectory{kRecTextDirectory, kRecLoadedBits, kRecLoadedTextDir,
                                       kRecChangedTextDir, kKindText, kDataDirectoryLimit};
    case PartKind::AddData:
        return perCard ? PartDirectory{kRecPerCardAdd, kRecLoadedBits2, kRecLoaded2PerCardAdd,
                                       kRecChangedPerCardAdd, kKindPerCardAdd, kDataDirectoryLimit}
                       : PartDirectory{kRecAddDirectory, kRecLoadedBits, kRecLoadedAddDir,
                                       kRecChangedAddDir, kKindAddData, kDataDirectoryLimit};
    }
    return {};
}

// A part directory of a record: loaded on first use, made when asked; null
// when missing (and not made) or when it cannot be read (the error set).
BlockRecord* PartDirectoryOf(ObjectRecord* record, const PartDirectory& d, bool create) {
    if (!record) return nullptr;
    // With the bit set the field is a block id, so the file is not read again.
    if (RecordU8(record, d.loadedByte) & d.loadedBit) return BlockFromId(RecordU32(record, d.root));
    const uint32_t offset = RecordU32(record, d.root);
    const uint16_t type = uint16_t(record->type + d.kind);
    BlockRecord* head = nullptr;
    if (offset) {
        if (!record->owner || !record->owner->DriverReadBlock) return nullptr;
        head = record->owner->DriverReadBlock(record->owner, record->fileHandle, offset, type,
                                              kLoadWhole);
        if (!head) return nullptr;
        head->flags |= kBlockFirstOfDirectory;
        // A reference is an id that means something only in the running process. Values read from
        // the file are cleared before they can be taken for live objects.
        for (uint32_t j = 0; j < EntryCountOf(head); ++j)
            SetRecordU32(head, kEntryFirst + kEntrySize * j + kDirEntryReference, 0);
    } else {
        // No offset and no wish to create: the null then means that there is no such directory,
        // and no error is set.
        if (!create) return nullptr;
        head = _GTN_DIRNEW(record->owner, d.limit, 0, type);
        if (!head) {
            _GTN_REPORTSTACKERROR(kErrNoMemory);
            return nullptr;
        }
        // A new directory takes over the file of its record, so that it is saved into the same
        // stack.
        head->fileHandle = record->fileHandle;
        head->flags |= kBlockFirstOfDirectory;
        SetRecordChanged(record, d.changedBit);
    }
    // The field and the loaded bit change together. With only one of them updated, a file offset
    // would be taken for a block id or the other way round.
    SetRecordU32(record, d.root, head->id);
    SetRecordU8(record, d.loadedByte, uint8_t(RecordU8(record, d.loadedByte) | d.loadedBit));
    return head;
}

// The first stack up the owner chain, or null.
ObjectHandle StackAbove(ObjectHandle object) {
    // At most 16 owners are followed, so the walk ends even if the chain runs in a circle.
    for (int depth = 0; object && depth < 16; ++depth) {
        if (ClassOf(object)->classId == kClassIdStack) return object;
        object = AsPersistent(object)->owner;
    }
    return nullptr;
}

// The host can supply its own placeholder class through the import table; otherwise the class id
// decides.
bool IsPlaceholderInfo(ObjectHandle part) {
    ClassRecord* c = ClassOf(part);
    const KevaImportTable& imports = KevaImports();
    if (imports.defaultPartInfoClass && *imports.defaultPartInfoClass == c) return true;
    return c->classId == kClassIdDefaultPartInfo;
}

// Makes (or refills) a part object from stored bytes: `offset` is a record
// offset into the block, `size` the byte count there.
ObjectHandle InstantiateStoredPart(ClassRecord* classRecord, BlockRecord* block, uint32_t offset,
                                   ObjectHandle object, uint32_t size, ObjectHandle owner) {
    // Remembers whose object this is: after a failed read only an object made here is released,
    // while one passed in stays with its caller.
    const bool made = object == nullptr;
    if (made) object = classRecord ? NewObject(classRecord) : nullptr;
    if (!object) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    static_cast<RecordObject*>(object)->stack = StackAbove(owner);
    // Without stored bytes the part stays in the state its class gives a new object, which is how
    // a part is created.
    if (!block) return object;
    // A placeholder is told the stored size first, so that its record is as large as the bytes
    // about to be read.
    if (IsPlaceholderInfo(object)) Send<SizeMethod>(object, kSelSetRecordSize, size);
    RecordBuffer buffer{block->payload.data(), uint32_t(block->payload.size())};
    // Record offsets count the record header, but the payload starts after it, so offset
    // kRecordHeaderBytes is byte 0 of the buffer. A smaller offset would wrap round in the
    // unsigned subtraction and is refused.
    if (offset < kRecordHeaderBytes ||
        RecordRead(object, &buffer, offset - kRecordHeaderBytes, size, false) == kRecordFailed) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        if (made) Release(object);
        return nullptr;
    }
    return object;
}

// The classes come from the owner's class, so each class of object can have its own part classes.
// A null class makes InstantiateStoredPart give up.
ClassRecord* PartClassOf(ObjectHandle owner, PartKind kind) {
    PersistentClassVariables* v = PersistentClassOf(ClassOf(owner));
    switch (kind) {
    case PartKind::Info: return v->infoClass;
    case PartKind::Script: return v->scriptClass;
    case PartKind::Text: return v->partDataClass;
    case PartKind::AddData: return v->addDataClass;
    }
    return nullptr;
}

Selector SetterOf(PartKind kind) {
    switch (kind) {
    case PartKind::Info: return kSelSetInfoObject;
    case PartKind::Script: return kSelSetScriptObject;
    case PartKind::Text: return kSelSetPartDataObject;
    case PartKind::AddData: return kSelSetAddDataObject;
    }
    return 0;
}

// Info and script exist on any persistent object, but text and additional data are component
// fields, so those two kinds may be asked for only with a component.
ObjectHandle AttachedPart(ObjectHandle owner, PartKind kind) {
    switch (kind) {
    case PartKind::Info: return AsPersistent(owner)->infoRecord;
    case PartKind::Script: return AsPersistent(owner)->scriptObject;
    case PartKind::Text: return AsComponent(owner)->partData;
    case PartKind::AddData: return AsComponent(owner)->addData;
    }
    return nullptr;
}

// The record and directory that hold a component's part.
ObjectRecord* HolderOf(ObjectHandle component, PartKind kind, bool* perCard) {
    ObjectRecord* record = StoreRecordOf(component);
    // Only a component on a card has the per-card byte to read.
    const bool instance = record && record->type == kBlockTypeCard && AsComponent(component)->perCard;
    *perCard = false;
    // A per-card component keeps info and script in the background's record, shared by the cards.
    // Its text and additional data stay in the card's own record, in the per-card directories.
    if (kind == PartKind::Info || kind == PartKind::Script)
        return instance ? CardBackgroundRecord(record) : record;
    *perCard = instance;
    return record;
}

uint8_t* PartEntry(ObjectHandle component, PartKind kind, bool create, DirectoryPosition* pos,
                   bool* failed) {
    *failed = false;
    bool perCard = false;
    ObjectRecord* holder = HolderOf(component, kind, &perCard);
    // Reached when the component has no record or the card's background record is missing. That
    // counts as a failure, not as an absent part.
    if (!holder) {
        *failed = true;
        return nullptr;
    }
    const PartDirectory d = DirectoryFor(kind, perCard);
    // Tells apart two reasons for a null directory: with a root of 0 there was nothing to find,
    // otherwise something is there that could not be read.
    const bool hadRoot = RecordU32(holder, d.root) != 0;
    BlockRecord* dir = PartDirectoryOf(holder, d, create);
    if (!dir) {
        *failed = hadRoot || create;
        return nullptr;
    }
    const uint32_t id = AsPersistent(component)->objectId;
    // A search that could not finish must not lead to creation, or the component might end up with
    // two entries.
    uint8_t* e = DirFindRef(dir, 0, id, pos, failed);
    if (*failed) return nullptr;
    if (!e && create) {
        // The new entry starts with a data size of 0 and has the component's class id as key;
        // WritePartEntry gives it its size later.
        e = _GTN_DIRADDDATAREF(dir, ClassOf(component)->classId, id, 0, 0, nullptr, pos);
        if (!e) *failed = true;
        else SetRecordChanged(holder, d.changedBit);
    }
    // Recorded for calls that go on to delete or resize the entry through this position.
    if (e) pos->head = dir;
    return e;
}

bool LoadComponentPart(ObjectHandle component, PartKind kind, bool create) {
    if (!StoreRecordOf(component)) return false;
    DirectoryPosition pos;
    bool failed = false;
    uint8_t* e = PartEntry(component, kind, create, &pos, &failed);
    // No part and no wish to create one is a success with nothing attached. An entry that could
    // not be read, or could not be made, is a failure.
    if (!e) return !failed && !create;
    // Each instance reads its own part object from the entry: a part object
    // dies without the store hearing of it, so an entry never hands out one
    // by reference (it could be gone).
    const uint32_t size = GetLE32(e + kDirEntryDataSize);
    BlockRecord* block = nullptr;
    uint32_t offset = 0;
    if (size) {
        // The block may have only its entry table in memory. The data bytes have to be there
        // before an offset into them is of use.
        if (!EnsureWhole(pos.block)) return false;
        block = pos.block;
        offset = _GTN_DIRDATAOFFSET(block, pos.index);
    }
    ObjectHandle part =
        InstantiateStoredPart(PartClassOf(component, kind), block, offset, nullptr, size, component);
    if (!part) return false;
    bool perCard = false;
    // The part remembers the record that holds it, which for the info or script of a per-card
    // component is the background's and not the card's.
    static_cast<RecordObject*>(part)->storeRecord = HolderOf(component, kind, &perCard);
    Send<ObjectArgumentMethod>(component, SetterOf(kind), part);
    // Gives up the reference from creation; from here on the part lives by the component's.
    Release(part);
    return true;
}

// Writes a part object into its entry of a part directory.
bool WritePartEntry(ObjectHandle part, ObjectRecord* holder, const PartDirectory& d,
                    ClassId ownerClass, uint32_t ownerId) {
    // A missing or unmodified part is a success that touches neither directory nor block.
    if (!part || !RecordGetModified(part)) return true;
    BlockRecord* dir = PartDirectoryOf(holder, d, true);
    if (!dir) return false;
    const uint32_t size = RecordGetSize(part, false);
    DirectoryPosition pos;
    bool failed = false;
    uint8_t* e = DirFindRef(dir, 0, ownerId, &pos, &failed);
    // A part whose entry sits in a block that cannot be read is not written
    // anew beside it.
    if (failed) return false;
    if (e) pos.head = dir;
    // An empty part is stored as no entry at all, so an existing one is removed. Clearing the
    // modified mark keeps the next save from coming back to it.
    if (size == 0) {
        if (e && !_GTN_DIRDELETEREF(&pos)) return false;
        RecordSetModified(part, false);
        SetRecordChanged(holder, d.changedBit);
        return true;
    }
    if (e) {
        // The old data is brought in before the size changes, since resizing works on the block's
        // contents.
        if (!EnsureWhole(pos.block)) return false;
        if (GetLE32(e + kDirEntryDataSize) != size && !_GTN_DIRSETREFDATASIZE(&pos, size)) return false;
    } else if (!_GTN_DIRADDDATAREF(dir, ownerClass, ownerId, 0, size, nullptr, &pos)) {
        return false;
    }
    // Read from pos only now, because adding or resizing an entry can leave it in a different
    // block from the one first found.
    BlockRecord* block = pos.block;
    const uint32_t offset = _GTN_DIRDATAOFFSET(block, pos.index);
    // Set up after the resize, as the payload's storage may have moved. An earlier pointer could
    // be stale.
    RecordBuffer buffer{block->payload.data(), uint32_t(block->payload.size())};
    if (offset < kRecordHeaderBytes ||
        RecordWrite(part, &buffer, offset - kRecordHeaderBytes, false) == kRecordFailed) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        return false;
    }
    _GTN_SETBLOCKDIRTY(block, true);
    // Both marks are needed: the block's own, so that it is written, and the holder's, so that a
    // save looks into this directory.
    SetRecordChanged(holder, d.changedBit);
    return true;
}

// ---- Own info and script of cards, backgrounds, stacks

struct OwnPart {
    // Offset of the root field: a file offset until the part is loaded, a block id afterwards.
    uint32_t root;
    uint8_t loadedBit;
    // Added to the record's type to give the type of the part's block.
    uint16_t typeOffset;
};

// A stack header keeps its two roots in other places than a card or background does, while the
// loaded bits are the same for both layouts.
OwnPart OwnPartOf(const ObjectRecord* record, bool script) {
    const bool header = record->type == kBlockTypeStackHeader;
    if (script) return {header ? kHeaderScriptRoot : kRecScriptRoot, kRecLoadedScript, kPartScript};
    return {header ? kHeaderInfoRoot : kRecInfoRoot, kRecLoadedInfo, kPartInfo};
}

bool LoadOwnPart(ObjectHandle object, bool script, bool create) {
    ObjectRecord* record = StoreRecordOf(object);
    if (!record) return false;
    const OwnPart p = OwnPartOf(record, script);
    const uint32_t root = RecordU32(record, p.root);
    // A part that does not exist answers false here, whereas LoadComponentPart answers true in
    // that case.
    if (!root && !create) return false;
    BlockRecord* block = nullptr;
    if (root) {
        if (RecordU8(record, kRecLoadedBits) & p.loadedBit) {
            block = BlockFromId(root);
            if (!block) return false;
            // The block can be known by id and still be a stub, so its payload is read now; a
            // count of 0 asks for all of it.
            if ((block->flags & kBlockNotLoaded) &&
                (!block->owner || !block->owner->DriverLoadBlock(block, 0)))
                return false;
        } else {
            block = record->owner->DriverReadBlock(record->owner, record->fileHandle, root,
                                                   uint16_t(record->type + p.typeOffset), kLoadWhole);
            if (!block) return false;
            // The root turns from file offset into block id, and the loaded bit set next tells
            // later calls so.
            SetRecordU32(record, p.root, block->id);
            SetRecordU8(record, kRecLoadedBits, uint8_t(RecordU8(record, kRecLoadedBits) | p.loadedBit));
        }
    }
    PersistentClassVariables* v = PersistentClassOf(ClassOf(object));
    // The whole payload is the part, starting right after the record header. With no block the
    // part starts out new, and StoreOwnPart makes the block when there is something to store.
    ObjectHandle part = InstantiateStoredPart(script ? v->scriptClass : v->infoClass, block,
                                              kRecordHeaderBytes, nullptr,
                                              block ? uint32_t(block->payload.size()) : 0, object);
    if (!part) return false;
    static_cast<RecordObject*>(part)->storeRecord = record;
    Send<ObjectArgumentMethod>(object, script ? kSelSetScriptObject : kSelSetInfoObject, part);
    Release(part);
    return true;
}

bool StoreOwnPart(ObjectHandle object, bool script) {
    ObjectRecord* record = StoreRecordOf(object);
    if (!record) return true;
    ObjectHandle part = script ? AsPersistent(object)->scriptObject : AsPersistent(object)->infoRecord;
    if (!part || !RecordGetModified(part)) return true;
    const OwnPart p = OwnPartOf(record, script);
    const uint32_t root = RecordU32(record, p.root);
    const bool loaded = RecordU8(record, kRecLoadedBits) & p.loadedBit;
    // With the loaded bit clear the root is still a file offset, which must not be passed to
    // BlockFromId.
    if (root && !loaded) return true;
    BlockRecord* block = root ? BlockFromId(root) : nullptr;
    const uint32_t size = RecordGetSize(part, false);
    if (size == 0) {
        // An emptied part keeps its block, cut down to the bare record header, and the root goes
        // on pointing at it.
        if (block) _GTN_RESIZEBLOCK(block, kRecordHeaderBytes);
        RecordSetModified(part, false);
        return true;
    }
    if (block) {
        if (!_GTN_RESIZEBLOCK(block, kRecordHeaderBytes + size)) return false;
        // The contents are about to be replaced as a whole, so the block no longer counts as a
        // stub and the old payload need not be read.
        block->flags &= uint8_t(~kBlockNotLoaded);
    } else {
        block = _GTN_NEWBLOCKRECORD(uint16_t(record->type + p.typeOffset), kRecordHeaderBytes + size,
                                    kRecordHeaderBytes);
        if (!block) {
            _GTN_REPORTSTACKERROR(kErrNoMemory);
            return false;
        }
        // A new block gets the driver and file of its record; saving it later depends on both.
        block->owner = record->owner;
        block->fileHandle = record->fileHandle;
        SetRecordU32(record, p.root, block->id);
        SetRecordU8(record, kRecLoadedBits, uint8_t(RecordU8(record, kRecLoadedBits) | p.loadedBit));
    }
    RecordBuffer buffer{block->payload.data(), uint32_t(block->payload.size())};
    // Written from offset 0, because the buffer is the payload without the record header.
    if (RecordWrite(part, &buffer, 0, false) == kRecordFailed) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        return false;
    }
    _GTN_SETBLOCKDIRTY(block, true);
    return true;
}

// Every live object referenced from a directory's loaded blocks.
template <class F>
bool EachLive(BlockRecord* dir, F&& f) {
    // A null directory has nothing to visit and gives true. The walk follows only links to blocks
    // in memory, so it does not read the file.
    for (BlockRecord* b = dir; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            // These references are handle ids of objects. The stack's own directories differ:
            // theirs are block ids, marked by a flag, from which the object is then fetched.
            ObjectHandle o =
                ObjectFromHandleId(RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference));
            if (o && !f(o)) return false;
        }
    }
    return true;
}

// Null for a directory that is not loaded, since no object of it can be live; EachLive takes that
// as nothing to do.
BlockRecord* LoadedRoot(const ObjectRecord* record, uint32_t root, uint8_t bit) {
    return (RecordU8(record, kRecLoadedBits) & bit) ? BlockFromId(RecordU32(record, root)) : nullptr;
}

}  // namespace

// The stored entries of a component's parts copied as they are into another
// component's entries, keeping their keys.
bool CopyStoredComponentParts(ObjectHandle from, ObjectHandle to, uint16_t mask) {
    // Works on stored bytes without making part objects, so changes still held in a live part of
    // the source are not copied. Those have to be stored beforehand.
    if (!StoreRecordOf(from) || !StoreRecordOf(to)) return false;
    const PartKind kinds[] = {PartKind::Info, PartKind::Script, PartKind::Text, PartKind::AddData};
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        bool fromPerCard = false, toPerCard = false;
        ObjectRecord* source = HolderOf(from, kinds[i], &fromPerCard);
        ObjectRecord* target = HolderOf(to, kinds[i], &toPerCard);
        if (!source || !target) return false;
        const uint32_t rootBefore = RecordU32(source, DirectoryFor(kinds[i], fromPerCard).root);
        BlockRecord* dir = PartDirectoryOf(source, DirectoryFor(kinds[i], fromPerCard), false);
        if (!dir) {
            if (rootBefore) return false;   // there, but unreadable
            continue;
        }
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRFINDREF(dir, 0, AsPersistent(from)->objectId, &pos);
        // A part the source does not have is skipped, and what the target has of that kind stays.
        if (!e) continue;
        const uint32_t key = GetLE32(e + kDirEntryKey);
        const uint32_t size = GetLE32(e + kDirEntryDataSize);
        // The bytes pass through a buffer of their own. Both components may use the same
        // directory, and deleting or adding entries there could move the source data.
        std::vector<uint8_t> bytes(size);
        if (size) {
            if (!EnsureWhole(pos.block)) return false;
            const uint32_t offset = _GTN_DIRDATAOFFSET(pos.block, pos.index);
            // 0xFFFFFFFF stands for no offset. The sum is taken in 64 bits, because in 32 bits
            // 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass the test.
            if (offset == 0xFFFFFFFF || uint64_t(offset) + size > RecordSize(pos.block)) return false;
            std::memcpy(bytes.data(), RecordBytes(pos.block, offset), size);
        }
        const PartDirectory d = DirectoryFor(kinds[i], toPerCard);
        BlockRecord* copy = PartDirectoryOf(target, d, true);
        if (!copy) return false;
        const uint32_t id = AsPersistent(to)->objectId;
        DirectoryPosition old;
        // An older entry of the target is removed first, so that its id occurs once in the
        // directory.
        if (_GTN_DIRFINDREF(copy, 0, id, &old)) {
            old.head = copy;
            if (!_GTN_DIRDELETEREF(&old)) return false;
        }
        DirectoryPosition made;
        // The key is the source's, but the id is the target's, by which later loads find the
        // entry.
        if (!_GTN_DIRADDDATAREF(copy, key, id, 0, size, size ? bytes.data() : nullptr, &made))
            return false;
        _GTN_SETBLOCKDIRTY(made.block, true);
        SetRecordChanged(target, d.changedBit);
    }
    return true;
}

extern "C" {

BlockRecord* _GTN_GETINFODIR(BlockRecord* record, bool create) {
    return PartDirectoryOf(record, DirectoryFor(PartKind::Info, false), create);
}
BlockRecord* _GTN_GETSCRIPTDIR(BlockRecord* record, bool create) {
    return PartDirectoryOf(record, DirectoryFor(PartKind::Script, false), create);
}
// perCard chooses between the record's shared text directory and its per-card one. The unnamed
// last argument has no effect.
BlockRecord* _GTN_GETTEXTDATADIR(BlockRecord* record, bool perCard, bool create, uint16_t) {
    return PartDirectoryOf(record, DirectoryFor(PartKind::Text, perCard), create);
}
BlockRecord* _GTN_GETADDDATADIR(BlockRecord* record, bool perCard, bool create, uint16_t) {
    return PartDirectoryOf(record, DirectoryFor(PartKind::AddData, perCard), create);
}

// Asking for Info gives the record that holds info and script, so for a per-card component the
// answer is the background's record.
BlockRecord* _GTN_GETPARTSRECORD(ObjectHandle component) {
    bool perCard = false;
    return HolderOf(component, PartKind::Info, &perCard);
}

BlockRecord* _GTN_GETSUBOBJECTDIR(BlockRecord* record, uint16_t) {
    return GetSubObjectDirectory(record, true);
}

BlockRecord* _GTN_GETCARDBKGNDCCDIR(BlockRecord* cardRecord) {
    return GetCardInstanceDirectory(cardRecord);
}

// For cards, backgrounds and stacks, whose info and script are blocks of their own.
bool _GTN_LOADINFOOBJECT(ObjectHandle object, bool create) { return LoadOwnPart(object, false, create); }
bool _GTN_LOADSCRIPTOBJECT(ObjectHandle object, bool create) { return LoadOwnPart(object, true, create); }

// For components, whose parts are directory entries. True does not prove that a part is attached:
// without create, an absent part is also a success.
bool _GTN_GETINFORECORD(ObjectHandle c, bool create) { return LoadComponentPart(c, PartKind::Info, create); }
bool _GTN_GETSCRIPTRECORD(ObjectHandle c, bool create) { return LoadComponentPart(c, PartKind::Script, create); }
bool _GTN_GETTEXTDATARECORD(ObjectHandle c, bool create) { return LoadComponentPart(c, PartKind::Text, create); }
bool _GTN_GETADDDATARECORD(ObjectHandle c, bool create) { return LoadComponentPart(c, PartKind::AddData, create); }

// Resource items can use the component loader because their record is not a card's, so HolderOf
// returns it unchanged and does not read component fields.
bool _GTN_GETRESITEMINFORECORD(ObjectHandle item, bool create) {
    return LoadComponentPart(item, PartKind::Info, create);
}
bool _GTN_GETRESITEMSCRIPTRECORD(ObjectHandle item, bool create) {
    return LoadComponentPart(item, PartKind::Script, create);
}

// A resource item has only an info record and a script among its parts, in
// its resource's directories.
bool _GTN_SAVERESITEM(ObjectHandle item, uint16_t, uint16_t) {
    ObjectRecord* record = StoreRecordOf(item);
    if (!record) return true;
    const ClassId classId = ClassOf(item)->classId;
    const uint32_t id = AsPersistent(item)->objectId;
    // Stops at the first part that fails; one written before it stays written in memory.
    for (PartKind kind : {PartKind::Info, PartKind::Script})
        if (!WritePartEntry(AttachedPart(item, kind), record, DirectoryFor(kind, false), classId, id))
            return false;
    return true;
}

bool _GTN_STOREINFOOBJECT(ObjectHandle object) { return StoreOwnPart(object, false); }
bool _GTN_STORESCRIPTOBJECT(ObjectHandle object) { return StoreOwnPart(object, true); }

bool _GTN_SAVECCPARTS(ObjectHandle component, uint32_t mask, uint16_t flags, uint16_t) {
    if (!StoreRecordOf(component)) return true;
    const PartKind kinds[] = {PartKind::Info, PartKind::Script, PartKind::Text, PartKind::AddData};
    // Nothing changed, nothing to write: asked first, since asking whether the
    // part may be changed can read its info from the file.
    bool changed = false;
    for (int i = 0; i < 4 && !changed; ++i) {
        ObjectHandle part = (mask & (1u << i)) ? AttachedPart(component, kinds[i]) : nullptr;
        changed = part && RecordGetModified(part);
    }
    if (!changed) return true;
    ComponentFields* c = AsComponent(component);
    // dontSaveData rules out text and additional data in any case, while flag 0x08 only skips the
    // question to the component. With data barred, a mask of 15 shrinks to 3.
    if (c->dontSaveData || (!(flags & 0x08) && Send<LevelMethod>(component, kSelGetCantModifyData) != 0))
        mask &= ~uint32_t(0x0C);
    // The same for info and script, with flag 0x10: a mask of 15 becomes 12. Parts left out this
    // way stay marked as modified, and the save still counts as a success.
    if (c->dontSaveInfo || (!(flags & 0x10) && Send<LevelMethod>(component, kSelGetCantModifyInfo) != 0))
        mask &= ~uint32_t(0x03);
    const ClassId classId = ClassOf(component)->classId;
    const uint32_t id = c->base.objectId;
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        bool perCard = false;
        ObjectRecord* holder = HolderOf(component, kinds[i], &perCard);
        // The holder is looked up for each kind, since one per-card component can have its info in
        // the background's record and its text in the card's.
        if (!holder) return false;
        if (!WritePartEntry(AttachedPart(component, kinds[i]), holder, DirectoryFor(kinds[i], perCard),
                            classId, id))
            return false;
    }
    return true;
}

bool _GTN_SAVECARDPARTS(ObjectHandle card, uint16_t flags, uint16_t flags2) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return true;
    // The card's own info and script come first; a failure there leaves its components unsaved.
    if (!_GTN_STOREINFOOBJECT(card) || !_GTN_STORESCRIPTOBJECT(card)) return false;
    if (!EachLive(LoadedRoot(record, kRecSubDirectory, kRecLoadedSub),
                  [&](ObjectHandle c) { return _GTN_SAVECCPARTS(c, 15, flags, flags2); }))
        return false;
    // Instances of background components store only text and additional data with the card, hence
    // mask 12. Their info and script are written by _GTN_SAVEBKGNDPARTS with mask 3.
    return EachLive(BlockFromId(RecordU32(record, kRecInstanceDirectory)),
                    [&](ObjectHandle c) { return _GTN_SAVECCPARTS(c, 12, flags, flags2); });
}

bool _GTN_SAVEBKGNDPARTS(ObjectHandle background, uint16_t flags, uint16_t flags2) {
    ObjectRecord* record = StoreRecordOf(background);
    if (!record) return true;
    if (!_GTN_STOREINFOOBJECT(background) || !_GTN_STORESCRIPTOBJECT(background)) return false;
    if (!EachLive(LoadedRoot(record, kRecSubDirectory, kRecLoadedSub),
                  [&](ObjectHandle c) { return _GTN_SAVECCPARTS(c, 15, flags, flags2); }))
        return false;
    // Info and script of per-card parts, held by their instances on the
    // cached cards of this background: each instance has its own part object,
    // so every cached card's instances are asked (unchanged ones write nothing).
    for (uint32_t i = 0, n = _GTN_CACHEGETCOUNT(); i < n; ++i) {
        ObjectHandle card = _GTN_CACHEGETCARD(i);
        ObjectRecord* cardRecord = StoreRecordOf(card);
        // Cards of other backgrounds, and cached cards that have lost their record, have nothing
        // to add here.
        if (!cardRecord || CardBackgroundRecord(cardRecord) != record) continue;
        BlockRecord* instances = BlockFromId(RecordU32(cardRecord, kRecInstanceDirectory));
        if (instances && !EachLive(instances, [&](ObjectHandle c) {
                return _GTN_SAVECCPARTS(c, 3, flags, flags2);
            }))
            return false;
    }
    return true;
}

bool _GTN_SAVESTACKOBJECTS(ObjectHandle stack, uint16_t flags, uint16_t flags2) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return true;
    if (!_GTN_STORESCRIPTOBJECT(stack)) return false;
    // Runs one save function over the live objects of a loaded directory. A directory that is not
    // loaded counts as saved, because none of its objects can have changed.
    auto records = [&](uint32_t root, uint16_t bit, auto save) {
        if (!(RecordU16(header, kHeaderLoadedBits) & bit)) return true;
        BlockRecord* dir = BlockFromId(RecordU32(header, root));
        for (BlockRecord* b = dir; b;
             b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
            if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
            for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                const uint32_t at = kEntryFirst + kEntrySize * j;
                if (!(RecordU8(b, at + kDirEntryFlags) & kDirEntryRefIsHandle)) continue;
                ObjectRecord* r = BlockFromId(RecordU32(b, at + kDirEntryReference));
                ObjectHandle o = RecordLiveObject(r);
                // Without a live object there are no part objects that could have been changed.
                if (!o) continue;
                const uint32_t before = r->fileOffset;
                if (!save(o, flags, flags2)) return false;
                // The directory entry has to tell where the record lies in the file. If saving
                // moved it, say from 1000 to 5000, the block with the entry must be written again
                // too.
                if (r->fileOffset != before) _GTN_SETBLOCKDIRTY(b, true);
            }
        }
        return true;
    };
    if (!records(kHeaderResourceDirectory, kLoadedResources, _GTN_SAVERESOURCE)) return false;
    if (!records(kHeaderCardDirectory, kLoadedCards, _GTN_SAVECARD)) return false;
    if (!records(kHeaderBackgroundDirectory, kLoadedBackgrounds, _GTN_SAVEBKGND)) return false;
    // Stored last, so a change made to the stack's info while the other objects were being saved
    // is still included.
    return _GTN_STOREINFOOBJECT(stack);
}

}  // extern "C"
