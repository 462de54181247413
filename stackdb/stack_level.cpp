// The stack-level interface: start-up and shutdown of the database, stack
// files (create, open, close, save, rename, delete, compact) and the
// backgrounds and cards of a stack by count, number, name and id.
#include <cstring>
#include <string>

#include "platform/util/errors.h"
#include "platform/util/memory_release.h"
#include "platform/util/pstring.h"
#include "stackdb/library.h"
#include "stackdb/format/driver.h"
#include "stackdb/format/header.h"
#include "stackdb/keva.h"
#include "stackdb/text_search.h"
#include "stackdb/object_store.h"
#include "stackdb/save_groups.h"
#include "stackdb/stack_format.h"

namespace {

// Turns requests on a stack into work on its header record and, through header->owner, on the
// driver of its format. Create and open bind a new object to the header the driver hands back,
// then set its path and modes and list it as open. Close saves first and gives up when that fails;
// delete and failed compaction take CloseWithoutSaving instead, which drops unsaved changes. Cards
// and backgrounds are found in two steps, the directory entry and then the live object built from
// it. The folder of the last stack, a one-shot flag against registering names and a counter for
// temporary names outlive the calls.
bool g_skipNameRegistration = false;
// The folder of the stack opened last: bare names are looked for there, as
// they would be in the current folder, without changing the process's one.
unsigned char g_stackFolder[256] = {0};
// Counts on across compactions, so successive safety copies are named STK1.TMP, STK2.TMP and so
// on. It starts at 0 in each process, which is why the name is still tested against existing
// files.
uint32_t g_tempCounter = 0;

// Save-failure mark in the header's block flags.
constexpr uint8_t kSaveFailedMark = 0x08;
// Passed to _GTN_SAVESTACK, it skips asking the stack whether it may be modified. It does not
// override the locked field of a stack opened read-only, which is tested first.
constexpr uint16_t kSaveEvenLocked = 0x10;
// The four part bits of the compression flags (info, script, text, data).
constexpr uint16_t kCompressionPartBits = 0x0F;

// Copies the length byte and the characters it counts, so a string of 3 moves 4 bytes and no
// terminator. A destination of 256 bytes holds the longest string; the two buffers must not
// overlap.
void CopyCounted(const unsigned char* from, unsigned char* to) {
    std::memcpy(to, from, size_t(from[0]) + 1);
}

// A bare file name is taken in the folder of the stack opened last.
void ResolveBareName(unsigned char* path) {
    // Null, a path that already names a folder, and the time before a first stack was created or
    // opened leave the path as it is.
    if (!path || _GTN_HASFOLDERPART(path) || g_stackFolder[0] == 0) return;
    unsigned char joined[256];
    CopyCounted(g_stackFolder, joined);
    // Joined in a local buffer first, so a join that fails leaves the caller's path untouched.
    if (_GTN_JOINPATH(joined, path)) CopyCounted(joined, path);
}

// Called once a create or open has succeeded, when the path is already the full one, so a bare
// name given later resolves beside that stack.
void RememberFolder(unsigned char* path) { _GTN_GETFOLDERPART(path, g_stackFolder); }

// Null when the stack has no header record, so callers need to test only one result.
StackFormatDriver* DriverOf(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header ? header->owner : nullptr;
}

// Keeps what was asked for apart from what was granted. A stack wanted read-write that opened only
// read-only stores both values and becomes locked, and locked is what saving and compaction look
// at.
void SetModes(ObjectHandle stack, int16_t requested, int16_t open) {
    StackObjectFields* s = AsStack(stack);
    s->root.requestedMode = requested;
    s->root.openMode = open;
    s->locked = open == kOpenReadOnly ? 1 : 0;
}

// Closing without saving (delete, failed compaction).
bool CloseWithoutSaving(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return true;
    _GTN_REMOVEOPENSTACK(stack, true);
    Send<SwitchMethod>(stack, kSelInstallStackMenus, uint8_t(0));
    // Walks the blocks of one directory and disposes of the records its entries refer to. The bit
    // must be set first: only for a loaded directory does the header field hold a block id that
    // BlockFromId can take.
    auto closeAll = [&](uint32_t root, uint16_t bit, void (*close)(ObjectHandle)) {
        if (!(RecordU16(header, kHeaderLoadedBits) & bit)) return;
        // The link to the next block is an id only while kBlockNextIsLoaded is set. Otherwise the
        // rest of the chain is not in memory and has no records to dispose of.
        for (BlockRecord* b = BlockFromId(RecordU32(header, root)); b;
             b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
            // A block that is not loaded has no entries to read, unless its entry table alone was
            // brought in.
            if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
            for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                const uint32_t at = kEntryFirst + kEntrySize * j;
                // Only with this flag is the reference the id of a record in memory.
                if (!(RecordU8(b, at + kDirEntryFlags) & kDirEntryRefIsHandle)) continue;
                ObjectRecord* r = BlockFromId(RecordU32(b, at + kDirEntryReference));
                // A record with a live object is closed through that object. Only a record without
                // one is freed directly, by the function for its type.
                ObjectHandle o = RecordLiveObject(r);
                if (o) {
                    close(o);
                } else if (r) {
                    if (r->type == kBlockTypeCard) _GTN_FREECARDRECORD(r);
                    else if (r->type == kBlockTypeResource) _GTN_FREERESOURCERECORD(r);
                    else _GTN_FREEBKGNDRECORD(r);
                }
                // The reference and its flag are cleared together, so no entry goes on naming a
                // record that is gone.
                SetRecordU32(b, at + kDirEntryReference, 0);
                SetRecordU8(b, at + kDirEntryFlags,
                            uint8_t(RecordU8(b, at + kDirEntryFlags) & ~kDirEntryRefIsHandle));
            }
        }
    };
    closeAll(kHeaderResourceDirectory, kLoadedResources, CloseResourceRecord);
    // Cards go before backgrounds, because a card's record refers to the record of its background.
    closeAll(kHeaderCardDirectory, kLoadedCards, CloseCardRecord);
    closeAll(kHeaderBackgroundDirectory, kLoadedBackgrounds, CloseBackgroundRecord);
    // The driver needs the header to close the file, so this comes before the header is freed. The
    // header goes even when closing fails: after a false answer the stack has no record any more.
    const bool closed = header->owner->DriverClose(header);
    _GTN_FREESTACKRECORD(header);
    SetStoreRecord(stack, nullptr);
    return closed;
}

// A look-up ends a row of card creations: their held saves are finished.
// A failure there leaves the stack changed in memory for its next save.
void EndCardCreation() { EndCreationGroup(); }

// Cards, backgrounds: the entry by a lookup, then its live object.
ObjectHandle CardAt(ObjectHandle stack, uint8_t* e, DirectoryPosition* pos, ObjectHandle background) {
    // Accepts the null of a failed look-up, so callers can pass the result of a directory search
    // straight in.
    if (!e) return nullptr;
    // The key of a card's entry is the id of its background, the same value by which BackgroundKey
    // narrows a search.
    const uint32_t backgroundId = GetLE32(e + kDirEntryKey);
    ObjectHandle card = LoadSubObject(stack, StackCardClass(stack), pos, kBlockTypeCard);
    if (!card) return nullptr;
    // The id goes along because background may be null. When no background can be attached, the
    // reference just obtained is given back and the look-up fails as a whole.
    if (!AttachCardBackground(card, background, stack, backgroundId)) {
        Release(card);
        return nullptr;
    }
    return card;
}

ObjectHandle BackgroundAt(ObjectHandle stack, uint8_t* e, DirectoryPosition* pos) {
    if (!e) return nullptr;
    return LoadSubObject(stack, StackBackgroundClass(stack), pos, kBlockTypeBackground);
}

// 0 when no background is given, which makes a directory search cover the cards of the whole
// stack.
uint32_t BackgroundKey(ObjectHandle background) {
    return background ? AsPersistent(background)->objectId : 0;
}

}  // namespace

extern "C" {

void _GTN_INITSTACKDATABASE(int16_t rootCapacity, int16_t stackCapacity, int16_t cardCapacity,
                            uint32_t cardBudget) {
    g_skipNameRegistration = false;
    g_stackFolder[0] = 0;
    _GTN_INITROOTLIST(rootCapacity);
    _GTN_INITSTACKLIST(stackCapacity);
    _GTN_INITCARDCACHE(cardCapacity, cardBudget);
    // Registered only when it is not there yet, so initializing twice does not enter the built-in
    // format a second time.
    if (!_GTN_FINDSTACKFORMAT(kBuiltinFormatTypeId)) RegisterBuiltinStackFormat();
    RegisterMemoryReleaser(_GTN_FREEMEMORYCALLBACK, 1);
}

void _GTN_TERMSTACKDATABASE(void) {
    _GTN_CACHEPURGE(0);
    _GTN_CLEAROPENROOTS();
    // Objects are freed from the inside out, items and components before cards, cards before
    // backgrounds, and stacks last, so an owner outlasts what it owns.
    for (ClassId id : {kClassIdResourceItem, kClassIdResourceContainer, kClassIdComponent, kClassIdCard,
                       kClassIdBackground, kClassIdStack})
        FreeAllObjectsOfClass(id);
    _GTN_INITROOTLIST(0);
    _GTN_INITSTACKLIST(0);
    _GTN_INITCARDCACHE(0, 0);
    UnregisterMemoryReleaser(_GTN_FREEMEMORYCALLBACK, 1);
    // The formats go after the objects, since closing a stack still calls through its driver.
    _GTN_FREESTACKFORMATS();
    ResetLastFind();
}

// Returns the previous setting so a caller can restore it. The next open that gets as far as
// registering names clears the flag, so it holds for one stack.
bool _GTN_SETSKIPNAMEREGISTRATION(bool on) {
    const bool was = g_skipNameRegistration;
    g_skipNameRegistration = on;
    return was;
}

ObjectHandle _GTN_CREATESTACKFILE(uint32_t typeId, ClassRecord* stackClass, unsigned char* path) {
    StackFormatDriver* driver = _GTN_FINDSTACKFORMAT(typeId);
    if (!driver || !path) return nullptr;
    unsigned char full[256];
    // Works on a copy, so the caller's path is not rewritten; _GTN_OPENSTACKFILE, in contrast,
    // writes the resolved path back.
    CopyCounted(path, full);
    ResolveBareName(full);
    if (!_GTN_GETFULLPATH(full, nullptr)) return nullptr;
    // A stack already open on this path is deleted by message before the driver makes the new
    // file. It is retained meanwhile, because deleting can drop the last reference.
    if (ObjectHandle open = _GTN_FINDOPENSTACK(full)) {
        Retain(open);
        Send<OperationMethod>(open, kSelDelete);
        Release(open);
    }
    BlockRecord* header = driver->DriverCreate(driver, full);
    if (!header) return nullptr;
    ObjectHandle stack = BindNewObject(stackClass, header);
    // Without an object nobody owns the header, so the file is closed and then the record freed,
    // in that order because DriverClose reads the header.
    if (!stack) {
        driver->DriverClose(header);
        _GTN_FREESTACKRECORD(header);
        return nullptr;
    }
    // Needs the bound object, whose handle id goes into the record.
    _GTN_INITSTACKRECORD(header, ObjectHandleId(stack));
    SetModes(stack, kOpenReadWrite, kOpenReadWrite);
    Send<CountedTextMethod>(stack, kSelSetPath, full);
    RememberFolder(full);
    EnsureInfoObject(stack);
    _GTN_ADDOPENSTACK(stack);
    // Writes the new stack out at once, without asking whether it may be modified. A failure does
    // not undo the creation; it shows in _GTN_STACKSAVEFAILED.
    _GTN_SAVESTACK(stack, kSaveEvenLocked, 0);
    return stack;
}

ObjectHandle _GTN_OPENSTACKFILE(StackFormatDriver* driver, ClassRecord* stackClass, int16_t mode,
                                unsigned char* path) {
    if (!driver || !path) return nullptr;
    ResolveBareName(path);
    int16_t opened = mode;
    BlockRecord* header = driver->DriverOpen(driver, path, uint16_t(mode));
    // Only the library's own "cannot open" error leads to a second try, read-only. Other failures,
    // and a failed open that was read-only to begin with, end here.
    if (!header && mode != kOpenReadOnly && GetUtilityErrorModule() == KevaModule() &&
        GetUtilityError() == kErrCantOpenStack) {
        opened = kOpenReadOnly;
        header = driver->DriverOpen(driver, path, uint16_t(opened));
    }
    if (!header) return nullptr;
    ObjectHandle stack = BindNewObject(stackClass, header);
    if (!stack) {
        driver->DriverClose(header);
        _GTN_FREESTACKRECORD(header);
        return nullptr;
    }
    // Sent after DriverOpen, since the driver has by then turned path into the full path.
    Send<CountedTextMethod>(stack, kSelSetPath, path);
    // After a fallback the requested mode is still read-write while the open mode is read-only, so
    // the stack ends up locked.
    SetModes(stack, mode, opened);
    _GTN_ADDOPENSTACK(stack);
    SetRecordLiveObject(header, stack);
    RememberFolder(path);
    // The flag is used up here in place of the registration, so the stack opened after this one
    // registers its names again.
    if (g_skipNameRegistration) {
        g_skipNameRegistration = false;
    } else if (BlockRecord* table = BlockFromId(RecordU32(header, kHeaderNamedTable))) {
        _GTN_NAMETABLEREGISTERALL(table);
    }
    return stack;
}

bool _GTN_CLOSESTACKFILE(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return true;
    // A failed save stops the close before anything is torn down: the stack stays open with its
    // changes in memory.
    if (!_GTN_SAVESTACK(stack, 0, 0)) return false;
    // Cards that stay cached keep the stack alive; their records go with it.
    _GTN_CACHEREMOVESTACKCARDS(stack);
    // If the file will not close, the stack keeps its header and its place in the open list,
    // though its cards have already left the cache.
    if (!header->owner->DriverClose(header)) return false;
    _GTN_REMOVEOPENSTACK(stack, false);
    header = StoreRecordOf(stack);
    {
        // Bound cards and backgrounds lose their records with the header.
        auto unbind = [&](uint32_t root, uint16_t bit) {
            // Unlike CloseWithoutSaving, this does not close live objects. It takes their records
            // away, so code still holding a card finds no store record, a case the entry points
            // here test for.
            if (!(RecordU16(header, kHeaderLoadedBits) & bit)) return;
            for (BlockRecord* b = BlockFromId(RecordU32(header, root)); b;
                 b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
                if ((b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable)) continue;
                for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                    const uint32_t at = kEntryFirst + kEntrySize * j;
                    if (!(RecordU8(b, at + kDirEntryFlags) & kDirEntryRefIsHandle)) continue;
                    ObjectRecord* r = BlockFromId(RecordU32(b, at + kDirEntryReference));
                    // The object is parted from its record before the record is freed below, so it
                    // does not keep a pointer to freed memory.
                    if (ObjectHandle o = RecordLiveObject(r)) {
                        DetachCardRecord(r);
                        SetStoreRecord(o, nullptr);
                    }
                    if (r && r->type == kBlockTypeCard) _GTN_FREECARDRECORD(r);
                    else if (r && r->type == kBlockTypeResource) _GTN_FREERESOURCERECORD(r);
                    else if (r) _GTN_FREEBKGNDRECORD(r);
                    SetRecordU32(b, at + kDirEntryReference, 0);
                    SetRecordU8(b, at + kDirEntryFlags,
                                uint8_t(RecordU8(b, at + kDirEntryFlags) & ~kDirEntryRefIsHandle));
                }
            }
        };
        unbind(kHeaderResourceDirectory, kLoadedResources);
        unbind(kHeaderCardDirectory, kLoadedCards);
        unbind(kHeaderBackgroundDirectory, kLoadedBackgrounds);
    }
    // Freed last, because the loops above read the directory roots and loaded bits from it.
    _GTN_FREESTACKRECORD(header);
    SetStoreRecord(stack, nullptr);
    return true;
}

bool _GTN_ISSTACKMODIFIED(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return false;
    if (IsRecordModified(header)) return true;
    // A changed table of names counts as a change of the stack even when the header itself reports
    // none.
    BlockRecord* table = BlockFromId(RecordU32(header, kHeaderNamedTable));
    return table && _GTN_ISBLOCKDIRTY(table);
}

bool _GTN_SAVESTACK(ObjectHandle stack, uint16_t flags, uint16_t flags2) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return true;
    // Objects come before the header: a record that moves in the file marks its directory block
    // dirty, and the driver's save of the header must then write that block too.
    const bool objects = _GTN_SAVESTACKOBJECTS(stack, flags, flags2);
    // A read-only stack answers true, writes no header and keeps its failure mark as it was, so
    // closing it is not held up.
    if (AsStack(stack)->locked) return true;
    if (!(flags & kSaveEvenLocked) && Send<LevelMethod>(stack, kSelGetCantModifyInfo) != 0) return true;
    // Every call writes what is still changed: a failed save leaves its
    // changes marked, and a save that wrote nothing never answers success.
    // The mark only tells that this failure was already reported.
    bool ok = objects;
    // Saves a group holds are finished by the header's save even when it has nothing else to write.
    if (ok && (_GTN_ISSTACKMODIFIED(stack) || HasHeldSaves(header))) ok = header->owner->DriverSave(header);
    // A successful save takes the mark away, so _GTN_STACKSAVEFAILED tells about the last save
    // that got this far.
    if (ok) header->flags &= uint8_t(~kSaveFailedMark);
    else header->flags |= kSaveFailedMark;
    return ok;
}

bool _GTN_STACKSAVEFAILED(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header && (header->flags & kSaveFailedMark);
}

bool _GTN_RENAMESTACK(ObjectHandle stack, const unsigned char* newName, uint8_t* renamed) {
    ObjectRecord* header = StoreRecordOf(stack);
    // True can mean two things, which this output tells apart: 1 when the file was renamed, 0 when
    // it already had the name.
    if (renamed) *renamed = 0;
    if (!header || !newName) return false;
    unsigned char path[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    unsigned char oldName[256], wantedName[256], given[256];
    _GTN_GETFILENAMEPART(path, oldName);
    CopyCounted(newName, given);
    _GTN_GETFILENAMEPART(given, wantedName);
    // Only the file names are compared, without regard to case, so going from Notes to NOTES does
    // nothing. A folder in newName is dropped; the driver gets the bare name.
    if (EqualPStringsByMode(oldName, wantedName, kCompareIgnoreCase)) return true;
    if (!header->owner->DriverRename(header, path, wantedName)) return false;
    if (renamed) *renamed = 1;
    return true;
}

bool _GTN_DELETESTACK(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return true;
    // The driver and the path are fetched now, because closing frees the header and unbinds the
    // stack.
    StackFormatDriver* driver = header->owner;
    unsigned char path[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    if (!CloseWithoutSaving(stack)) return false;
    // Sent while the object still exists but already has no record; the release comes after it.
    Send<ChangedMethod>(stack, kSelSafeChanged, kSelDelete, intptr_t(0));
    Release(stack);
    // The file goes last, once it has been closed. The driver pointer outlives the header, since
    // it belongs to the registry.
    return driver->DriverDelete(path);
}

bool _GTN_DELETESTACKFILE(uint32_t typeId, unsigned char* path) {
    StackFormatDriver* driver = _GTN_FINDSTACKFORMAT(typeId);
    if (!driver || !path) return false;
    // Needs no open stack: the driver is found by type id, and the path is completed in a copy the
    // caller does not see.
    unsigned char full[256];
    CopyCounted(path, full);
    ResolveBareName(full);
    if (!_GTN_GETFULLPATH(full, nullptr)) return false;
    return driver->DriverDelete(full);
}

uint32_t _GTN_GETSTACKSIZE(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header ? header->owner->DriverSize(header, kSizeFileLength) : 0;
}

// Bytes inside the file that hold nothing. 0 is also the answer without a header, and compaction
// takes it as nothing to do.
uint32_t _GTN_GETSTACKFREESIZE(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header ? header->owner->DriverSize(header, kSizeFreeBytes) : 0;
}

bool _GTN_COMPACTSTACK(ObjectHandle stack, bool safe) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return true;
    StackFormatDriver* driver = header->owner;
    // No free space, a read-only stack or a format without the operation leaves nothing to do,
    // which counts as success.
    if (_GTN_GETSTACKFREESIZE(stack) == 0 || AsStack(stack)->locked || !driver->DriverMisc) return true;
    unsigned char path[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    unsigned char copy[256] = {0};
    bool haveCopy = false;
    // The copy is made from a saved file, so it contains the changes made so far. If the save or
    // the copy fails, compaction goes on, only without a way to restore.
    if (safe && _GTN_SAVESTACK(stack, 0, 0)) {
        // The safety copy sits beside the stack, under a name nothing uses.
        for (int tries = 0; tries < 1000 && !haveCopy; ++tries) {
            // The folder is put in afresh on each try, because joining appends the file name to
            // copy.
            _GTN_GETFOLDERPART(path, copy);
            std::string name = "STK" + std::to_string(++g_tempCounter) + ".TMP";
            unsigned char counted[256];
            // The length byte goes in front: STK7.TMP is stored as 8 followed by its 8 characters.
            counted[0] = uint8_t(name.size());
            std::memcpy(counted + 1, name.data(), name.size());
            // A taken name, or one that cannot be joined, moves on to the next number. A failed
            // copy ends the tries instead, as another name would not help.
            if (!_GTN_JOINPATH(copy, counted) || _GTN_FILEEXISTS(copy)) continue;
            haveCopy = driver->DriverCopy && driver->DriverCopy(header, copy);
            if (!haveCopy) break;
        }
    }
    bool ok = driver->DriverMisc(header, kMiscCompact, 0, 0);
    // A file the compaction would not touch (not fully accounted for) is as
    // it was: the stack stays open with whatever it has not saved yet.
    const bool untouched = !ok && GetUtilityErrorModule() == KevaModule() &&
                           GetUtilityError() == kErrBadStack;
    if (untouched) {
        if (haveCopy) _GTN_FILEDELETE(copy);
        return false;
    }
    if (ok) {
        // Saving after compaction can open up gaps again. One more pass then closes them, and only
        // one, so the function ends even if free bytes remain.
        ok = _GTN_SAVESTACK(stack, 0, 0);
        if (ok && _GTN_GETSTACKFREESIZE(stack) != 0) {
            ok = driver->DriverMisc(header, kMiscCompact, 0, 0);
            if (ok) ok = _GTN_SAVESTACK(stack, 0, 0);
        }
    }
    if (!ok) {
        // Restored from the copy; the copy goes only when that worked, so the
        // one good copy of the stack is never the one deleted.
        bool restored = false;
        if (haveCopy) {
            unsigned char source[256];
            CopyCounted(copy, source);
            const int16_t fh = _GTN_FILEOPEN(source, kOpenReadOnly);
            if (fh != -1) {
                // The copy is written back through the stack's own open file handle, so this must
                // happen before CloseWithoutSaving closes the file and frees the header.
                restored = _GTN_FILECOPYDATA(fh, header->fileHandle, path);
                _GTN_FILECLOSE(fh);
            }
        }
        // The records in memory no longer match the restored file, so they are dropped, not saved.
        // The caller is left with a stack that has no header.
        CloseWithoutSaving(stack);
        if (haveCopy && restored) _GTN_FILEDELETE(copy);
        return false;
    }
    if (haveCopy) _GTN_FILEDELETE(copy);
    return true;
}

// Taken from the header, so the directory of backgrounds need not be loaded to answer.
uint32_t _GTN_GETBKGNDCOUNT(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header ? RecordU32(header, kHeaderBackgroundCount) : 0;
}

uint32_t _GTN_GETCARDCOUNT(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header ? RecordU32(header, kHeaderCardCount) : 0;
}

ObjectHandle _GTN_CREATEBKGND(ObjectHandle stack, const unsigned char* name, int32_t position) {
    return NewBackground(stack, name, position, 0);
}

ObjectHandle _GTN_CREATECARD(ObjectHandle stack, const unsigned char* name, int32_t position,
                             ObjectHandle background) {
    return NewCard(stack, name, position, background, 0);
}

}  // extern "C"

// Tells a number past the end from a damaged stack. Numbers start at 0: with a count of 5, a
// missing entry 4 is reported as kErrBadStack, while 5 or a negative number just gives null.
ObjectHandle MissingCountedEntry(const ObjectRecord* record, uint32_t countField, int32_t number) {
    // A more exact error the library has already set is left standing; a plain "entry not found"
    // is not exact enough and may be replaced.
    const bool reported = GetUtilityErrorModule() == KevaModule() && GetUtilityError() != 0 &&
                          GetUtilityError() != kErrEntryNotFound;
    if (record && !reported && number >= 0 && uint32_t(number) < RecordU32(record, countField))
        _GTN_REPORTSTACKERROR(kErrBadStack);
    return nullptr;
}

extern "C" {

ObjectHandle _GTN_GETBKGNDBYNUMBER(ObjectHandle stack, int32_t number) {
    EndCardCreation();
    // Cleared first, or an error left from an earlier call would pass for one reported by this
    // look-up.
    SetUtilityError(0, nullptr);
    BlockRecord* dir = GetBackgroundDirectory(stack, false);
    DirectoryPosition pos;
    uint8_t* e = dir ? _GTN_DIRGETREFBYNUMBER(dir, 0, number, &pos) : nullptr;
    return e ? BackgroundAt(stack, e, &pos) : MissingCountedEntry(StoreRecordOf(stack), kHeaderBackgroundCount, number);
}

ObjectHandle _GTN_GETBKGNDBYNAME(ObjectHandle stack, const unsigned char* name) {
    EndCardCreation();
    BlockRecord* dir = GetBackgroundDirectory(stack, false);
    DirectoryPosition pos;
    // A name that is not found gives null without an error reported here, unlike a look-up by id.
    return dir ? BackgroundAt(stack, _GTN_DIRFINDREFBYNAME(dir, 0, name, &pos), &pos) : nullptr;
}

ObjectHandle _GTN_GETBKGNDBYID(ObjectHandle stack, uint32_t id) {
    EndCardCreation();
    BlockRecord* dir = GetBackgroundDirectory(stack, false);
    DirectoryPosition pos;
    uint8_t* e = dir ? _GTN_DIRFINDREF(dir, 0, id, &pos) : nullptr;
    // Also reached when the directory could not be had. BackgroundAt then turns the null entry
    // into a null result.
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return BackgroundAt(stack, e, &pos);
}

ObjectHandle _GTN_GETCARDBYNUMBER(ObjectHandle stack, int32_t number, ObjectHandle background) {
    EndCardCreation();
    SetUtilityError(0, nullptr);
    BlockRecord* dir = GetCardDirectory(stack, false);
    DirectoryPosition pos;
    // With a background the number counts only among its cards, because its id is the search key.
    uint8_t* e = dir ? _GTN_DIRGETREFBYNUMBER(dir, BackgroundKey(background), number, &pos) : nullptr;
    if (e) return CardAt(stack, e, &pos, background);
    // Only the count of all cards is held to compare with.
    return background ? nullptr : MissingCountedEntry(StoreRecordOf(stack), kHeaderCardCount, number);
}

ObjectHandle _GTN_GETCARDBYNAME(ObjectHandle stack, const unsigned char* name,
                                ObjectHandle background) {
    EndCardCreation();
    BlockRecord* dir = GetCardDirectory(stack, false);
    DirectoryPosition pos;
    return dir ? CardAt(stack, _GTN_DIRFINDREFBYNAME(dir, BackgroundKey(background), name, &pos),
                        &pos, background)
               : nullptr;
}

ObjectHandle _GTN_GETCARDBYID(ObjectHandle stack, uint32_t id, ObjectHandle background) {
    EndCardCreation();
    BlockRecord* dir = GetCardDirectory(stack, false);
    DirectoryPosition pos;
    // Searched with key 0, since an id needs no narrowing; the background serves only for
    // attaching the card that was found.
    uint8_t* e = dir ? _GTN_DIRFINDREF(dir, 0, id, &pos) : nullptr;
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return CardAt(stack, e, &pos, background);
}

bool _GTN_SETCOMPRESSIONFLAGS(ObjectHandle stack, uint16_t flags, uint16_t second) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return false;
    const uint16_t old = RecordU16(header, kHeaderCompressionFlags);
    // False here means that nothing changed, not that something failed.
    if (old == flags && RecordU16(header, kHeaderCompressionWord) == second) return false;
    SetRecordU16(header, kHeaderCompressionFlags, flags);
    SetRecordU16(header, kHeaderCompressionWord, second);
    _GTN_SETBLOCKDIRTY(header, true);
    const uint16_t changed = uint16_t((old ^ flags) & kCompressionPartBits);
    // Only the parts whose bits differ are rewritten, after the header holds the new flags. From
    // 0x03 to 0x05 the difference is 0x06, passed on as 0x60. Other bits and the second word
    // change just the header.
    if (changed) _GTN_REWRITESTACKOBJECTS(stack, uint16_t(changed << 4), 0, nullptr);
    return true;
}

uint32_t _GTN_GETCOMPRESSIONFLAGS(ObjectHandle stack) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return 0;
    // The second word fills the upper half: flags 0x0003 with second word 0x0001 give 0x00010003.
    return uint32_t(RecordU16(header, kHeaderCompressionFlags)) |
           uint32_t(RecordU16(header, kHeaderCompressionWord)) << 16;
}

bool _GTN_SETSTACKOPENMODE(ObjectHandle stack, int16_t mode) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header || AsStack(stack)->root.openMode == mode) return true;
    // The file is reopened below with the library's own file calls, not through the driver, so
    // only the built-in format qualifies.
    if (header->owner->typeId != kBuiltinFormatTypeId) return false;
    unsigned char path[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    const int16_t oldHandle = header->fileHandle;
    // The file's lock is exclusive: it is closed before it opens in the other
    // mode. When neither mode opens, the stack stays without a file and its
    // later reads and saves report the failure.
    int16_t opened = mode;
    const bool wasOpen = _GTN_FILECLOSE(oldHandle);
    if (!wasOpen) return false;
    unsigned char again[256];
    CopyCounted(path, again);
    int16_t fh = _GTN_FILEOPEN(again, mode);
    if (fh == -1 && mode != kOpenReadOnly) {
        opened = kOpenReadOnly;
        // The path is copied in again, since the first attempt had a writable buffer and may have
        // altered it.
        CopyCounted(path, again);
        fh = _GTN_FILEOPEN(again, kOpenReadOnly);
    }
    if (fh == -1) return false;
    // Each block record carries the file handle, the header included. Those still holding the old
    // number are switched, or their later reads would go to a closed file.
    if (fh != oldHandle)
        for (BlockRecord* r = _GTN_GETFIRSTBLOCK(); r; r = r->next)
            if (r->fileHandle == oldHandle) r->fileHandle = fh;
    SetModes(stack, AsStack(stack)->root.requestedMode, opened);
    // A stack that wanted read-write but got only read-only stays usable, yet the answer is false.
    return opened == mode;
}

ObjectHandle _GTN_CREATEROOT(ClassRecord* rootClass, const unsigned char* name) {
    ObjectRecord* record = _GTN_NEWBLOCKRECORD(kBlockTypeRoot, kRootRecordSize, 0);
    if (!record) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    ObjectHandle root = BindNewObject(rootClass, record);
    if (!root) {
        _GTN_FREEBLOCKRECORD(record);
        return nullptr;
    }
    // The path is set before the root is listed, so a search by name can match it. A null or empty
    // name leaves the path unset.
    if (name && name[0]) {
        unsigned char path[256];
        CopyCounted(name, path);
        Send<CountedTextMethod>(root, kSelSetPath, path);
    }
    _GTN_INITROOTRECORD(record, ObjectHandleId(root));
    _GTN_ADDOPENROOT(root);
    return root;
}

ObjectHandle _GTN_FINDROOT(ClassRecord* rootClass, const unsigned char* name) {
    ObjectHandle root = _GTN_FINDOPENROOT(rootClass, name);
    // Gives the caller a reference of its own, to be released when done.
    Retain(root);
    return root;
}

bool _GTN_CLOSEROOT(ObjectHandle root) {
    ObjectRecord* record = StoreRecordOf(root);
    // Closing a root that has no record answers false, where closing a stack in that state answers
    // true.
    if (!record) return false;
    _GTN_REMOVEOPENROOT(root);
    // Done while the root still has its record, which is freed next.
    DetachRootResources(root);
    _GTN_FREEROOTRECORD(record);
    SetStoreRecord(root, nullptr);
    return true;
}

bool _GTN_CALLFORMATMISC2(ObjectHandle stack) {
    StackFormatDriver* driver = DriverOf(stack);
    // A missing driver or slot gives the same answer as the operation itself.
    if (!driver || !driver->DriverMisc) return true;
    return driver->DriverMisc(StoreRecordOf(stack), kMiscAnswerTrue, 0, 0);
}

// Counts outward from the object: 1 is the object itself, 2 its owner, and so on. A stored
// component on a card without a record gives 2; 0 means that the whole chain is stored, or that
// object is null.
uint32_t _GTN_FINDUNSTOREDLEVEL(ObjectHandle object) {
    uint32_t level = 1;
    for (ObjectHandle o = object; o; o = AsPersistent(o)->owner, ++level)
        if (!StoreRecordOf(o)) return level;
    return 0;
}

uint32_t _GTN_GETSTACKFORMATID(ObjectHandle stack) {
    StackFormatDriver* driver = DriverOf(stack);
    return driver ? driver->typeId : 0;
}

}  // extern "C"
