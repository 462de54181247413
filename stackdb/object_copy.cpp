// Copying stacks and objects: a stack saved as a copy (a file copy in its own
// format, object by object in another), a stack rewritten through such a copy,
// and cards, backgrounds and components carried in transfer handles.
//
// Parts travel through the record protocol with the portable flag set. A
// transfer handle comes back from the clipboard, so every size and count in
// it is checked against the handle's length before anything is created.
#include <cstring>
#include <string>
#include <vector>

#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "platform/util/pstring.h"
#include "stackdb/directory.h"
#include "stackdb/format/driver.h"
#include "stackdb/keva.h"
#include "stackdb/library.h"
#include "stackdb/object_store.h"
#include "stackdb/passwords.h"

namespace {

enum PartIndex { kInfo = 0, kScript = 1, kText = 2, kAdd = 3 };
constexpr uint16_t kMaskInfoScript = 1 | 2;
constexpr uint16_t kMaskAll = 15;

using SetDefaultNameMethod = intptr_t();

bool Responds(ObjectHandle object, Selector selector) {
    return object && LookupMethod(ClassOf(object), selector) != nullptr;
}

void SetErr(int16_t error) { SetUtilityError(error, KevaModule()); }

bool IsCardOrBackground(ObjectHandle object) {
    // Components share their holder's record; a record's own object is bound to it.
    ObjectRecord* r = StoreRecordOf(object);
    return r && RecordLiveObject(r) == object;
}

// The loaded part object of an object (not retained), loading the stored one
// and, when asked, making an empty one.
ObjectHandle PartOf(ObjectHandle object, int which, bool create) {
    PersistentObject* p = AsPersistent(object);
    const bool whole = IsCardOrBackground(object);
    ObjectRecord* r = StoreRecordOf(object);
    const bool item = !whole && r && r->type == kBlockTypeResource;
    switch (which) {
    case kInfo:
        if (!p->infoRecord) {
            if (item) _GTN_GETRESITEMINFORECORD(object, create);
            else if (whole) _GTN_LOADINFOOBJECT(object, create);
            else _GTN_GETINFORECORD(object, create);
        }
        return p->infoRecord;
    case kScript:
        if (!p->scriptObject) {
            if (item) _GTN_GETRESITEMSCRIPTRECORD(object, create);
            else if (whole) _GTN_LOADSCRIPTOBJECT(object, create);
            else _GTN_GETSCRIPTRECORD(object, create);
        }
        return p->scriptObject;
    case kText:
        if (whole || item || Send<LevelMethod>(object, kSelHasPartData) == 0) return nullptr;
        if (!AsComponent(object)->partData) _GTN_GETTEXTDATARECORD(object, create);
        return AsComponent(object)->partData;
    default:
        if (whole || item || Send<LevelMethod>(object, kSelHasAddData) == 0) return nullptr;
        if (!AsComponent(object)->addData) _GTN_GETADDDATARECORD(object, create);
        return AsComponent(object)->addData;
    }
}

ClassRecord* PartClassOf(ObjectHandle object, int which) {
    PersistentClassVariables* v = PersistentClassOf(ClassOf(object));
    switch (which) {
    case kInfo: return v->infoClass;
    case kScript: return v->scriptClass;
    case kText: return v->partDataClass;
    default: return v->addDataClass;
    }
}

Selector PartSetter(int which) {
    switch (which) {
    case kInfo: return kSelSetInfoObject;
    case kScript: return kSelSetScriptObject;
    case kText: return kSelSetPartDataObject;
    default: return kSelSetAddDataObject;
    }
}

ObjectHandle StackAbove(ObjectHandle object) {
    for (ObjectHandle o = object; o; o = AsPersistent(o)->owner)
        if (ClassOf(o)->classId == kClassIdStack) return o;
    if (ObjectRecord* r = StoreRecordOf(object)) return StackObjectOf(r);
    return nullptr;
}

// Writes a part into bytes (portable); keeps its modified state.
bool WritePart(ObjectHandle part, uint8_t* at, uint32_t size, bool portable = true) {
    const bool wasModified = RecordGetModified(part);
    RecordBuffer buffer{at, size};
    const uint32_t end = RecordWrite(part, &buffer, 0, portable);
    if (wasModified) RecordSetModified(part, true);
    return end == size;
}

// Reads a part of an object from bytes: into the loaded or stored part, or
// into a new one attached afterwards. A failed read leaves the part as it was.
bool ReadPart(ObjectHandle object, int which, const uint8_t* at, uint32_t size,
              bool portable = true) {
    if (size == 0) return true;
    ObjectHandle part = PartOf(object, which, false);
    ObjectHandle made = nullptr;
    if (!part) {
        ClassRecord* c = PartClassOf(object, which);
        if (!c || !(made = NewObject(c))) return false;
        static_cast<RecordObject*>(made)->stack = StackAbove(object);
        part = made;
    }
    if (Responds(part, kSelSetRecordSize)) Send<SizeMethod>(part, kSelSetRecordSize, size);
    RecordBuffer buffer{const_cast<uint8_t*>(at), size};
    const bool ok = RecordRead(part, &buffer, 0, size, portable) == size;
    if (ok) {
        RecordSetModified(part, true);
        if (made) Send<ObjectArgumentMethod>(object, PartSetter(which), made);
    }
    Release(made);
    return ok;
}

// Copies one part between two objects of a stack copy.
void CopyPart(ObjectHandle from, ObjectHandle to, int which, bool portable = true) {
    ObjectHandle source = PartOf(from, which, false);
    if (!source) return;
    const uint32_t size = RecordGetSize(source, portable);
    if (size == 0 || size == kRecordFailed) return;
    std::vector<uint8_t> bytes(size);
    if (!WritePart(source, bytes.data(), size, portable)) return;
    ReadPart(to, which, bytes.data(), size, portable);
}

void CopyParts(ObjectHandle from, ObjectHandle to, uint16_t mask) {
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) CopyPart(from, to, i);
}

// ---- Copying a stack object by object

struct StackCopy {
    ObjectHandle from;
    ObjectHandle to = nullptr;
    CopyProgressFunction progress;
    void Report(uint16_t code, uintptr_t value) const {
        if (progress) progress(code, value);
    }
    // A failed object: the progress function says whether to go on.
    bool GoOn(uint32_t number) const { return progress && progress(kCopyFailed, number); }
};

// The switches kept in a component's entry go with its copy; dontsearch
// too, or a copied stack would find what its original hides.
void CopySwitches(ObjectHandle from, ObjectHandle to) {
    if (AsComponent(from)->dontSaveData) _GTN_SETCCDONTSAVEDATA(to, true);
    if (AsComponent(from)->dontSaveInfo) _GTN_SETCCDONTSAVEINFO(to, true);
    if (_GTN_GETCCDONTSEARCH(from)) _GTN_SETCCDONTSEARCH(to, true);
}

// The class id a part is stored under when it is not its class's: a
// placeholder stands for a part whose class this program does not have.
ClassId StoredClassOf(ObjectHandle component) {
    if (!Responds(component, kSelGetRealClassID)) return 0;
    return ClassId(Send<LevelMethod>(component, kSelGetRealClassID));
}

// A part's copy, of its class and under the class id it is stored with.
ObjectHandle CreatePartCopy(ObjectHandle owner, ObjectHandle card, bool onBackground,
                            ObjectHandle source) {
    unsigned char name[256] = {0};
    _GTN_GETCCNAME(source, name);
    const ClassId real = StoredClassOf(source);
    const uint32_t id = AsPersistent(source)->objectId;
    ObjectHandle copy =
        onBackground ? CreateBackgroundComponent(owner, card, ClassOf(source), name[0] ? name : nullptr,
                                                 -1, true, id, real)
                     : CreateComponent(owner, ClassOf(source), name[0] ? name : nullptr, -1, true, id,
                                       real);
    if (copy && real) Send<ClassIdMethod>(copy, kSelSetRealClassID, real);
    return copy;
}

// The parts of a part copied through its record objects; a placeholder's,
// which no record object of this program reads, as their stored bytes.
bool CopyPartsOf(ObjectHandle from, ObjectHandle to, uint16_t mask) {
    if (StoredClassOf(from)) return CopyStoredComponentParts(from, to, mask);
    CopyParts(from, to, mask);
    return true;
}

bool CopyCard(StackCopy& k, ObjectHandle card) {
    ObjectHandle background = RecordLiveObject(CardBackgroundRecord(StoreRecordOf(card)));
    if (!background) return false;
    ObjectHandle newBackground = _GTN_GETBKGNDBYID(k.to, AsPersistent(background)->objectId);
    if (!newBackground) return false;
    unsigned char name[256] = {0};
    _GTN_GETCARDNAME(card, name);
    ObjectHandle newCard =
        NewCard(k.to, name[0] ? name : nullptr, -1, newBackground, AsPersistent(card)->objectId);
    bool ok = newCard != nullptr;
    if (ok) {
        CopyParts(card, newCard, kMaskInfoScript);
        // The card's entry switches live in the stack's card directory.
        if (_GTN_GETCARDDONTSEARCH(card)) _GTN_SETCARDDONTSEARCH(newCard, 1);
        if (_GTN_GETCARDMARKED(card)) _GTN_SETCARDMARKED(newCard, 1);
    }
    const int32_t shared = ok ? _GTN_GETSUBOBJECTCOUNT(background, nullptr) : 0;
    ok = ok && shared >= 0;
    for (int32_t i = 0; ok && i < shared; ++i) {
        ObjectHandle c = _GTN_GETBKGNDCCBYNUMBER(background, card, nullptr, i);
        if (!c) {
            ok = false;
            break;
        }
        const bool perCard = AsComponent(c)->perCard != 0;
        const uint32_t id = AsPersistent(c)->objectId;
        ObjectHandle d = _GTN_GETBKGNDCCBYID(newBackground, newCard, nullptr, id);
        ok = true;
        if (!d) {
            d = CreatePartCopy(newBackground, perCard ? newCard : nullptr, true, c);
            if (d) {
                ok = CopyPartsOf(c, d, perCard ? kMaskInfoScript : kMaskAll);
                CopySwitches(c, d);
            }
        }
        if (d && perCard) ok = CopyPartsOf(c, d, 4 | 8) && ok;
        ok = ok && d != nullptr;
        Release(d);
        Release(c);
    }
    const int32_t own = ok ? _GTN_GETSUBOBJECTCOUNT(card, nullptr) : 0;
    ok = ok && own >= 0;
    for (int32_t i = 0; ok && i < own; ++i) {
        ObjectHandle c = _GTN_GETCARDCCBYNUMBER(card, nullptr, i);
        ObjectHandle d = c ? CreatePartCopy(newCard, nullptr, false, c) : nullptr;
        ok = d != nullptr && CopyPartsOf(c, d, kMaskAll);
        if (d) CopySwitches(c, d);
        Release(d);
        Release(c);
    }
    // Saved here, so that a failed write is seen: releasing does not report it.
    ok = ok && _GTN_SAVECARD(newCard, 0, 0);
    Release(newCard);
    Release(newBackground);
    return ok;
}

bool CopyResource(StackCopy& k, ObjectHandle resource) {
    unsigned char name[256] = {0};
    _GTN_GETRESOURCENAME(resource, name);
    ObjectHandle copy = NewResource(k.to, ClassOf(resource), name[0] ? name : nullptr, -1,
                                    AsPersistent(resource)->objectId);
    if (!copy) return false;
    CopyParts(resource, copy, kMaskInfoScript);
    bool ok = true;
    const int32_t items = _GTN_GETRESITEMCOUNT(resource, nullptr);
    for (int32_t i = 0; ok && i < items; ++i) {
        ObjectHandle item = _GTN_GETRESITEMBYNUMBER(resource, nullptr, i);
        ObjectHandle made = nullptr;
        if (item) {
            _GTN_GETRESITEMNAME(item, name);
            made = _GTN_CREATERESITEM(copy, ClassOf(item), name[0] ? name : nullptr, -1);
        }
        ok = made && (AsPersistent(made)->objectId == AsPersistent(item)->objectId ||
                      _GTN_SETRESITEMID(made, AsPersistent(item)->objectId));
        if (ok) CopyParts(item, made, kMaskInfoScript);
        Release(made);
        Release(item);
    }
    ok = ok && _GTN_SAVERESOURCE(copy, 0, 0);
    Release(copy);
    return ok;
}

bool CopyHeader(StackCopy& k) {
    ObjectRecord* from = StoreRecordOf(k.from);
    ObjectRecord* to = StoreRecordOf(k.to);
    const bool protectedStack =
        RecordU32(from, kHeaderUserPassword) != 0 || RecordU32(from, kHeaderAuthorPassword) != 0;
    if (protectedStack) {
        if (from->owner == to->owner) {
            SetRecordU32(to, kHeaderUserPassword, RecordU32(from, kHeaderUserPassword));
            SetRecordU32(to, kHeaderAuthorPassword, RecordU32(from, kHeaderAuthorPassword));
            SetRecordChanged(to, 0);
        } else {
            unsigned char text[256] = {0};
            if (LoadKevaString(text, kStringPasswordsNotTransferred) && KevaImports().scriptAlert)
                KevaImports().scriptAlert(text);
            if (RecordU32(from, kHeaderUserPassword) && to->owner->DriverSetPassword)
                to->owner->DriverSetPassword(to, 1, nullptr);
            if (RecordU32(from, kHeaderAuthorPassword) && to->owner->DriverSetPassword)
                to->owner->DriverSetPassword(to, 2, nullptr);
        }
    }
    SetRecordU16(to, kHeaderCompressionFlags, RecordU16(from, kHeaderCompressionFlags));
    SetRecordU16(to, kHeaderCompressionWord, RecordU16(from, kHeaderCompressionWord));
    SetRecordChanged(to, 0);
    if (BlockRecord* names = BlockFromId(RecordU32(from, kHeaderNamedTable))) {
        BlockRecord* copy = BlockFromId(RecordU32(to, kHeaderNamedTable));
        if (!copy) {
            copy = _GTN_NEWNAMETABLE(to);
            if (!copy) return false;
            SetRecordU32(to, kHeaderNamedTable, copy->id);
        }
        copy->payload = names->payload;
        copy->size = names->size;
        _GTN_SETBLOCKDIRTY(copy, true);
    }
    // The stack's info goes as it is stored, with its font table: the
    // stored info of a placeholder names its font by an index into that
    // table, which nothing could translate. Indexes the other parts take
    // for their fonts in the copy are then the original's too.
    CopyPart(k.from, k.to, kInfo, false);
    CopyPart(k.from, k.to, kScript);
    return true;
}

bool HasPerCardContent(ObjectHandle background, ObjectHandle component);

// A background without cards: no card reaches its parts, so they are
// copied with it (per-card ones with their info and script, through a
// temporary card that goes again, as a pasted background's are made).
bool CopyCardlessParts(StackCopy& k, ObjectHandle from, ObjectHandle to) {
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(from, nullptr);
    if (count <= 0) return count == 0;
    ObjectHandle temporary = nullptr;
    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i) {
        ObjectHandle c = _GTN_GETBKGNDCCBYNUMBER(from, nullptr, nullptr, i);
        if (!c) {
            ok = false;
            break;
        }
        const bool perCard = HasPerCardContent(from, c);
        if (perCard && !temporary) temporary = NewCard(k.to, nullptr, -1, to, 0);
        ObjectHandle d = !perCard || temporary ? CreatePartCopy(to, perCard ? temporary : nullptr, true, c)
                                               : nullptr;
        if (d) {
            ok = CopyPartsOf(c, d, perCard ? kMaskInfoScript : kMaskAll);
            CopySwitches(c, d);
            ok = _GTN_SAVECC(d, 0, 0) && ok;
        } else {
            ok = false;
        }
        Release(d);
        Release(c);
    }
    if (temporary) {
        DeleteCardRecord(temporary);
        Release(temporary);
    }
    return ok;
}

bool CopyObjects(StackCopy& k) {
    if (!CopyHeader(k)) return false;
    const uint32_t backgrounds = _GTN_GETBKGNDCOUNT(k.from);
    k.Report(kCopyBackgroundsNext, backgrounds);
    for (uint32_t i = 0; i < backgrounds; ++i) {
        ObjectHandle b = _GTN_GETBKGNDBYNUMBER(k.from, int32_t(i));
        ObjectHandle copy = nullptr;
        if (b) {
            unsigned char name[256] = {0};
            _GTN_GETBKGNDNAME(b, name);
            copy = NewBackground(k.to, name[0] ? name : nullptr, -1, AsPersistent(b)->objectId);
            if (copy) {
                CopyParts(b, copy, kMaskInfoScript);
                if (_GTN_GETBKGNDDONTSEARCH(b)) _GTN_SETBKGNDDONTSEARCH(copy, 1);
            }
        }
        const bool ok = copy != nullptr &&
                        (_GTN_GETBKGNDCARDCOUNT(b) != 0 || CopyCardlessParts(k, b, copy)) &&
                        _GTN_SAVEBKGND(copy, 0, 0);
        Release(copy);
        Release(b);
        if (ok) k.Report(kCopyBackgroundDone, i);
        else if (!k.GoOn(i)) return false;
    }
    const uint32_t cards = _GTN_GETCARDCOUNT(k.from);
    k.Report(kCopyCardsNext, cards);
    for (uint32_t i = 0; i < cards; ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(k.from, int32_t(i), nullptr);
        const bool ok = card && CopyCard(k, card);
        Release(card);
        if (ok) k.Report(kCopyCardDone, i);
        else if (!k.GoOn(i)) return false;
    }
    const uint32_t resources = _GTN_GETRESOURCECOUNT(k.from, nullptr);
    k.Report(kCopyResourcesNext, resources);
    for (uint32_t i = 0; i < resources; ++i) {
        ObjectHandle r = _GTN_GETRESOURCEBYNUMBER(k.from, nullptr, int32_t(i));
        const bool ok = r && CopyResource(k, r);
        Release(r);
        if (ok) k.Report(kCopyResourceDone, i);
        else if (!k.GoOn(i)) return false;
    }
    return true;
}

// Copies a stack object by object into a new file of the driver's format.
// A failed copy leaves no file behind; both switches are restored.
bool CopyStackObjects(ObjectHandle stack, StackFormatDriver* driver, unsigned char* path,
                      CopyProgressFunction progress) {
    if (!driver || !path) return false;
    const bool dontCache = _GTN_SETDONTCACHECARDS(true);
    const bool copying = _GTN_ISCOPYINGSTACK();
    _GTN_SETCOPYINGSTACK(true);
    StackCopy k{stack, nullptr, progress};
    const bool existed = _GTN_FILEEXISTS(path);
    k.to = _GTN_CREATESTACKFILE(driver->typeId, ClassOf(stack), path);
    bool ok = k.to != nullptr;
    // A create that fails after making the file leaves it: a new file goes.
    if (!ok && !existed && _GTN_FILEEXISTS(path)) driver->DriverDelete(path);
    if (ok) {
        unsigned char newPath[256] = {0};
        Send<GetPathMethod>(k.to, kSelGetPath, newPath, uint8_t(0));
        k.Report(kCopyStarted, reinterpret_cast<uintptr_t>(newPath));
        ok = CopyObjects(k);
        // Written and closed here, so that a failed write is seen.
        if (ok) ok = _GTN_SAVESTACK(k.to, 0, 0) && _GTN_CLOSESTACKFILE(k.to);
        if (ok) {
            _GTN_REMOVEOPENSTACK(k.to, true);
            Release(k.to);
        } else {
            _GTN_CACHEREMOVESTACKCARDS(k.to);
            unsigned char newPath2[256];
            std::memcpy(newPath2, newPath, sizeof newPath2);
            if (!_GTN_DELETESTACK(k.to)) driver->DriverDelete(newPath2);
        }
        k.Report(kCopyEnded, ok ? 1 : 0);
    }
    _GTN_SETCOPYINGSTACK(copying);
    _GTN_SETDONTCACHECARDS(dontCache);
    return ok;
}

// Puts a completely written copy in place of the stack's file and opens it
// with the stack's class and mode. The old file is set aside, not deleted,
// until the new one is open; any failure brings it back. Until the copy is
// in place the stack stays open as it was and null is the answer; from then
// on the caller's reference is taken over.
ObjectHandle ReplaceStackFile(ObjectHandle stack, unsigned char* copyPath) {
    ObjectRecord* header = StoreRecordOf(stack);
    StackFormatDriver* driver = header->owner;
    ClassRecord* stackClass = ClassOf(stack);
    const int16_t mode = AsStack(stack)->root.openMode;
    unsigned char path[256] = {0}, aside[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    if (!_GTN_MAKETEMPSTACKPATH(stack, aside) || !_GTN_FILERENAME(path, aside)) {
        driver->DriverDelete(copyPath);
        return nullptr;
    }
    if (!_GTN_FILERENAME(copyPath, path)) {
        _GTN_FILERENAME(aside, path);
        driver->DriverDelete(copyPath);
        return nullptr;
    }
    auto restore = [&] {
        _GTN_FILERENAME(path, copyPath);
        _GTN_FILERENAME(aside, path);
        driver->DriverDelete(copyPath);
    };
    // The old stack's file is the one set aside now; closing it writes nothing that matters.
    if (!_GTN_CLOSESTACKFILE(stack)) {
        restore();
        return nullptr;
    }
    _GTN_REMOVEOPENSTACK(stack, true);
    Release(stack);
    ObjectHandle fresh = _GTN_OPENSTACKFILE(driver, stackClass, mode, path);
    if (!fresh) {
        restore();
        return nullptr;
    }
    driver->DriverDelete(aside);
    return fresh;
}

void PutU32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { PutLE32(b.data() + at, v); }

// ---- Object blocks

bool NameOf(ObjectHandle object, unsigned char* name) {
    name[0] = 0;
    ObjectRecord* r = IsCardOrBackground(object) ? StoreRecordOf(object) : nullptr;
    if (r && r->type == kBlockTypeCard) return _GTN_GETCARDNAME(object, name);
    if (r && r->type == kBlockTypeBackground) return _GTN_GETBKGNDNAME(object, name);
    return _GTN_GETCCNAME(object, name);
}

uint32_t NameFieldLength(const unsigned char* name) { return name[0] ? 4u * (name[0] / 4u) + 4u : 0u; }

// One object block: header, name, then the parts the mask selects.
// A placeholder's parts cannot travel: this program reads neither its
// content nor the tail of its info, so its block would arrive as an empty
// part of no class. Its card's or background's copy is refused with it.
bool WriteObjectBlock(ObjectHandle object, uint16_t mask, std::vector<uint8_t>& out) {
    const bool whole = IsCardOrBackground(object);
    if (!whole && StoredClassOf(object) != 0) return false;
    unsigned char name[256];
    NameOf(object, name);
    const uint32_t n = NameFieldLength(name);
    ObjectHandle parts[4] = {};
    uint32_t sizes[4] = {};
    uint64_t total = kXferHeaderSize + n;
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        parts[i] = PartOf(object, i, whole && i <= kScript);
        if (!parts[i]) continue;
        sizes[i] = RecordGetSize(parts[i], true);
        if (sizes[i] == kRecordFailed) return false;
        total += sizes[i];
    }
    if (total > 0x7FFFFFFF) {
        SetErr(kErrNoMemory);
        return false;
    }
    out.assign(size_t(total), 0);
    PutU32(out, kXferClassId, ClassOf(object)->classId);
    PutU32(out, kXferObjectId, AsPersistent(object)->objectId);
    PutU32(out, kXferNameLength, n);
    for (int i = 0; i < 4; ++i) PutU32(out, kXferInfoSize + 4 * uint32_t(i), sizes[i]);
    if (!whole) out[kXferPerCard] = AsComponent(object)->perCard ? 1 : 0;
    if (n) std::memcpy(out.data() + kXferHeaderSize, name, size_t(name[0]) + 1);
    uint32_t at = kXferHeaderSize + n;
    for (int i = 0; i < 4; ++i) {
        if (!sizes[i]) continue;
        if (!WritePart(parts[i], out.data() + at, sizes[i])) return false;
        at += sizes[i];
    }
    return true;
}

void AppendComponentBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& block, bool perCard) {
    const size_t at = out.size();
    out.resize(at + kXferComponentHeaderSize + block.size());
    PutLE32(out.data() + at, uint32_t(block.size()));
    PutLE32(out.data() + at + 4, perCard ? 1 : 0);
    std::memcpy(out.data() + at + kXferComponentHeaderSize, block.data(), block.size());
}

Handle ToHandle(const std::vector<uint8_t>& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!h) {
        SetErr(kErrNoMemory);
        return nullptr;
    }
    std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

// Whether a background part has per-card content. Its entry says so: a
// part fetched without a card (its background has none) is bound whole and
// does not carry the per-card byte.
bool HasPerCardContent(ObjectHandle background, ObjectHandle component) {
    if (AsComponent(component)->perCard) return true;
    BlockRecord* dir = GetSubObjectDirectory(StoreRecordOf(background), false);
    DirectoryPosition pos;
    const uint8_t* e = dir ? _GTN_DIRFINDREF(dir, 0, AsPersistent(component)->objectId, &pos) : nullptr;
    return e && (e[kDirEntryFlags] & kComponentPerCard);
}

bool BuildBackgroundBlock(ObjectHandle background, std::vector<uint8_t>& out) {
    if (!WriteObjectBlock(background, kMaskInfoScript, out)) return false;
    ObjectRecord* header = StackHeaderOf(StoreRecordOf(background));
    PutU32(out, kXferWord20, header ? RecordU32(header, kHeaderReserved1) : 0);
    ObjectHandle stack = StackObjectOf(StoreRecordOf(background));
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, background);
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(background, nullptr);
    bool ok = count >= 0;
    for (int32_t i = 0; ok && i < count; ++i) {
        ObjectHandle c = _GTN_GETBKGNDCCBYNUMBER(background, card, nullptr, i);
        if (!c) {
            ok = false;
            break;
        }
        const bool perCard = HasPerCardContent(background, c);
        std::vector<uint8_t> block;
        ok = WriteObjectBlock(c, perCard ? kMaskInfoScript : kMaskAll, block);
        if (ok && perCard) block[kXferPerCard] = 1;
        if (ok) AppendComponentBlock(out, block, perCard);
        Release(c);
    }
    PutU32(out, kXferWord24, ok ? uint32_t(count) : 0);
    Release(card);
    return ok;
}

// ---- Reading transfer handles

struct Block {
    const uint8_t* at = nullptr;   // start of the object block
    uint32_t size = 0;
    bool perCard = false;          // from the component block's word
    uint32_t U32(uint32_t off) const { return GetLE32(at + off); }
    const unsigned char* Name() const { return U32(kXferNameLength) ? at + kXferHeaderSize : nullptr; }
    uint32_t PartOffset(int which) const {
        uint32_t off = kXferHeaderSize + U32(kXferNameLength);
        for (int i = 0; i < which; ++i) off += PartSize(i);
        return off;
    }
    // Components name their text and additional sizes at 20 and 24; cards
    // and backgrounds use those words for other things.
    bool component = true;
    uint32_t PartSize(int which) const {
        if (which >= kText && !component) return 0;
        return U32(kXferInfoSize + 4 * uint32_t(which));
    }
};

// Checks an object block of `size` bytes: its name field and its parts must
// lie inside it.
bool CheckBlock(const uint8_t* at, uint32_t size, bool component, Block* out) {
    if (size < kXferHeaderSize) return false;
    Block b;
    b.at = at;
    b.size = size;
    b.component = component;
    const uint32_t n = b.U32(kXferNameLength);
    if (n > 256 || n % 4 != 0) return false;
    if (n && uint32_t(at[kXferHeaderSize]) + 1 > n) return false;
    uint64_t total = uint64_t(kXferHeaderSize) + n;
    for (int i = 0; i < 4; ++i) total += b.PartSize(i);
    if (total > size) return false;
    *out = b;
    return true;
}

// A whole transfer handle: the main block, then `count` component blocks.
struct Transfer {
    Block main;
    std::vector<Block> components;
};

bool ParseTransfer(Handle h, uint8_t expectedKind, Transfer* t) {
    // expectedKind: 'C' card, 'B' background, 'P' component.
    if (!h) return false;
    const uint32_t size = GetHandleSize(h);
    const uint8_t* data = static_cast<const uint8_t*>(HandleData(h));
    if (!data || size < kXferHeaderSize) return false;
    const bool component = expectedKind == 'P';
    const uint32_t classId = GetLE32(data + kXferClassId);
    if (expectedKind == 'C' && classId != kClassIdCard) return false;
    if (expectedKind == 'B' && classId != kClassIdBackground) return false;
    if (component && (classId == kClassIdCard || classId == kClassIdBackground)) return false;
    // The main block's own length: header, name and parts.
    Block probe;
    probe.at = data;
    probe.component = component;
    const uint32_t n = probe.U32(kXferNameLength);
    if (n > 256) return false;
    uint64_t own = uint64_t(kXferHeaderSize) + n;
    for (int i = 0; i < 4; ++i) own += probe.PartSize(i);
    if (own > size) return false;
    if (!CheckBlock(data, uint32_t(own), component, &t->main)) return false;
    if (component) return true;
    uint64_t count = probe.U32(kXferWord24);
    uint64_t at = own;
    while (at < size) {
        if (size - at < kXferComponentHeaderSize) return false;
        const uint32_t s = GetLE32(data + at);
        const uint32_t perCard = GetLE32(data + at + 4);
        if (perCard > 1 || s > size - at - kXferComponentHeaderSize) return false;
        Block b;
        if (!CheckBlock(data + at + kXferComponentHeaderSize, s, true, &b)) return false;
        if (b.U32(kXferClassId) == kClassIdCard || b.U32(kXferClassId) == kClassIdBackground) return false;
        b.perCard = perCard != 0;
        t->components.push_back(b);
        at += kXferComponentHeaderSize + uint64_t(s);
    }
    // The counted component blocks must all be there.
    return t->components.size() >= count;
}


// Reads the parts of a block into an object. With an id check (per-card data
// on a card) the block must carry the object's class and id.
bool ReadBlockParts(ObjectHandle object, const Block& b, bool checkId) {
    if (b.U32(kXferClassId) != ClassOf(object)->classId) return false;
    if (checkId && b.U32(kXferObjectId) != AsPersistent(object)->objectId) return false;
    bool ok = true;
    for (int i = 0; i < 4; ++i)
        if (const uint32_t s = b.PartSize(i)) ok = ReadPart(object, i, b.at + b.PartOffset(i), s) && ok;
    return ok;
}

void ReadWholeParts(ObjectHandle object, const Block& b) {
    for (int i = kInfo; i <= kScript; ++i)
        if (const uint32_t s = b.PartSize(i)) ReadPart(object, i, b.at + b.PartOffset(i), s);
}

void Announce(ObjectHandle target, ObjectHandle component) {
    Send<ChangedMethod>(target, kSelChanged, kSelCreateSubObject, reinterpret_cast<intptr_t>(component));
}

// Creates a component from a block on a card, or on a background (a card
// given makes a per-card part with its instance there).
ObjectHandle CreateFromBlock(ObjectHandle owner, ObjectHandle card, bool onBackground,
                             const Block& b, int32_t number) {
    bool substituted = false;
    // A block of a class this program does not have is not pasted: a
    // placeholder made from it could keep none of its parts.
    ClassRecord* c = LookupStoredClass(b.U32(kXferClassId), &substituted);
    if (!c || substituted) return nullptr;
    const uint32_t oldId = b.U32(kXferObjectId);
    ObjectHandle component =
        onBackground ? CreateBackgroundComponent(owner, card, c, b.Name(), number, true, oldId)
                     : CreateComponent(owner, c, b.Name(), number, true, oldId);
    if (!component) return nullptr;
    if (AsPersistent(component)->objectId != oldId && b.Name() &&
        Responds(component, kSelGetDefaultName) && Responds(component, kSelSetDefaultName)) {
        unsigned char defaultName[256] = {0};
        Send<GetDefaultNameMethod>(component, kSelGetDefaultName, defaultName, oldId);
        if (EqualPStringsByMode(defaultName, b.Name(), 0))
            Send<SetDefaultNameMethod>(component, kSelSetDefaultName);
    }
    for (int i = 0; i < 4; ++i)
        if (const uint32_t s = b.PartSize(i)) ReadPart(component, i, b.at + b.PartOffset(i), s);
    if (ObjectHandle info = PartOf(component, kInfo, false)) {
        if (Responds(info, kSelSetCantModifyInfo)) Send<SwitchMethod>(info, kSelSetCantModifyInfo, uint8_t(0));
        if (Responds(info, kSelSetCantModifyData)) Send<SwitchMethod>(info, kSelSetCantModifyData, uint8_t(0));
    }
    return component;
}

}  // namespace

extern "C" {

Handle _GTN_COPYCC(ObjectHandle component) {
    std::vector<uint8_t> block;
    if (!component || !WriteObjectBlock(component, kMaskAll, block)) return nullptr;
    return ToHandle(block);
}

Handle _GTN_COPYCARD(ObjectHandle card) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record || record->type != kBlockTypeCard || !IsCardOrBackground(card)) return nullptr;
    std::vector<uint8_t> out;
    if (!WriteObjectBlock(card, kMaskInfoScript, out)) return nullptr;
    ObjectRecord* header = StackHeaderOf(record);
    PutU32(out, kXferWord20, header ? RecordU32(header, kHeaderHighestObjectId) : 0);
    const int32_t own = _GTN_GETSUBOBJECTCOUNT(card, nullptr);
    if (own < 0) return nullptr;
    for (int32_t i = 0; i < own; ++i) {
        ObjectHandle c = _GTN_GETCARDCCBYNUMBER(card, nullptr, i);
        std::vector<uint8_t> block;
        const bool ok = c && WriteObjectBlock(c, kMaskAll, block);
        if (ok) AppendComponentBlock(out, block, false);
        Release(c);
        if (!ok) return nullptr;
    }
    PutU32(out, kXferWord24, uint32_t(own));
    ObjectHandle background = RecordLiveObject(CardBackgroundRecord(record));
    if (!background) return nullptr;
    const int32_t shared = _GTN_GETSUBOBJECTCOUNT(background, nullptr);
    if (shared < 0) return nullptr;
    PutU32(out, kXferBackgroundCount, uint32_t(shared));
    // Per-card contents of the background's parts on this card.
    for (int32_t i = 0; i < shared; ++i) {
        ObjectHandle c = _GTN_GETBKGNDCCBYNUMBER(background, card, nullptr, i);
        if (!c) return nullptr;
        bool ok = true;
        if (AsComponent(c)->perCard) {
            std::vector<uint8_t> block;
            ok = WriteObjectBlock(c, 4 | 8, block);
            if (ok) AppendComponentBlock(out, block, true);
        }
        Release(c);
        if (!ok) return nullptr;
    }
    return ToHandle(out);
}

Handle _GTN_COPYBKGND(ObjectHandle background) {
    ObjectRecord* record = StoreRecordOf(background);
    if (!record || record->type != kBlockTypeBackground || !IsCardOrBackground(background))
        return nullptr;
    std::vector<uint8_t> out;
    if (!BuildBackgroundBlock(background, out)) return nullptr;
    return ToHandle(out);
}

ClassRecord* _GTN_GETCOPYCLASS(Handle transfer) {
    if (!transfer || GetHandleSize(transfer) < 4) return nullptr;
    bool substituted = false;
    return LookupStoredClass(GetLE32(static_cast<const uint8_t*>(HandleData(transfer))), &substituted);
}

ObjectHandle _GTN_FINDEQUALBKGND(ObjectHandle stack, Handle transfer) {
    Transfer t;
    if (!stack || !ParseTransfer(transfer, 'B', &t)) return nullptr;
    const uint32_t size = GetHandleSize(transfer);
    const uint8_t* data = static_cast<const uint8_t*>(HandleData(transfer));
    const uint32_t count = _GTN_GETBKGNDCOUNT(stack);
    for (uint32_t i = 0; i < count; ++i) {
        ObjectHandle b = _GTN_GETBKGNDBYNUMBER(stack, int32_t(i));
        std::vector<uint8_t> out;
        if (!b || !BuildBackgroundBlock(b, out)) {
            Release(b);
            return nullptr;
        }
        // Equal apart from the object id.
        if (out.size() == size && std::memcmp(out.data(), data, kXferObjectId) == 0 &&
            std::memcmp(out.data() + 8, data + 8, size - 8) == 0)
            return b;
        Release(b);
    }
    return nullptr;
}

ObjectHandle _GTN_PASTECARDCC(ObjectHandle card, Handle transfer, int32_t number) {
    Transfer t;
    if (!StoreRecordOf(card) || !ParseTransfer(transfer, 'P', &t)) {
        SetErr(kErrBadStack);
        return nullptr;
    }
    ObjectHandle c = CreateFromBlock(card, nullptr, false, t.main, number);
    if (c) Announce(card, c);
    return c;
}

ObjectHandle _GTN_PASTEBKGNDCC(ObjectHandle background, ObjectHandle card, Handle transfer,
                               int32_t number) {
    Transfer t;
    // A per-card instance can only be made on a card of that background.
    const bool cardFits = !card || (StoreRecordOf(card) && StoreRecordOf(background) &&
                                    CardBackgroundRecord(StoreRecordOf(card)) == StoreRecordOf(background));
    if (!StoreRecordOf(background) || !cardFits || !ParseTransfer(transfer, 'P', &t)) {
        SetErr(kErrBadStack);
        return nullptr;
    }
    ObjectHandle c = CreateFromBlock(background, card, true, t.main, number);
    if (c && card) Announce(card, c);
    return c;
}

ObjectHandle _GTN_PASTECARD(ObjectHandle stack, ObjectHandle background, Handle transfer,
                            int32_t number) {
    Transfer t;
    // The card goes on a background of the stack it is pasted into.
    const bool backgroundFits =
        StoreRecordOf(stack) && StoreRecordOf(background) &&
        StoreRecordOf(background)->type == kBlockTypeBackground &&
        StackObjectOf(StoreRecordOf(background)) == stack;
    if (!backgroundFits || !ParseTransfer(transfer, 'C', &t)) {
        SetErr(kErrBadStack);
        return nullptr;
    }
    const uint32_t own = t.main.U32(kXferWord24);
    if (number < 0 || uint32_t(number) >= _GTN_GETCARDCOUNT(stack)) number = -1;
    uint32_t id = t.main.U32(kXferObjectId);
    if (ObjectHandle existing = _GTN_GETCARDBYID(stack, id, nullptr)) {
        Release(existing);
        id = 0;
    }
    ObjectHandle card = NewCard(stack, t.main.Name(), number, background, id);
    if (!card) return nullptr;
    ReadWholeParts(card, t.main);
    size_t next = 0;
    for (; next < own && next < t.components.size(); ++next) {
        ObjectHandle c = CreateFromBlock(card, nullptr, false, t.components[next], -1);
        Release(c);
    }
    const int32_t shared = _GTN_GETSUBOBJECTCOUNT(background, nullptr);
    for (int32_t i = 0; i < shared && next < t.components.size(); ++i) {
        ObjectHandle c = _GTN_GETBKGNDCCBYNUMBER(background, card, nullptr, i);
        if (!c) break;
        bool fits = true;
        if (AsComponent(c)->perCard) fits = ReadBlockParts(c, t.components[next++], true);
        Release(c);
        if (!fits) break;
    }
    return card;
}

ObjectHandle _GTN_PASTEBKGND(ObjectHandle stack, Handle transfer, int32_t number) {
    Transfer t;
    if (!StoreRecordOf(stack) || !ParseTransfer(transfer, 'B', &t)) {
        SetErr(kErrBadStack);
        return nullptr;
    }
    if (ObjectHandle equal = _GTN_FINDEQUALBKGND(stack, transfer)) return equal;
    uint32_t id = t.main.U32(kXferObjectId);
    if (ObjectHandle existing = _GTN_GETBKGNDBYID(stack, id)) {
        Release(existing);
        id = 0;
    }
    ObjectHandle background = NewBackground(stack, t.main.Name(), number, id);
    if (!background) return nullptr;
    ReadWholeParts(background, t.main);
    if (t.components.empty()) return background;
    // Per-card parts need a card to hold their instance while they are made.
    ObjectHandle temporary = NewCard(stack, nullptr, -1, background, 0);
    if (!temporary) return background;
    for (const Block& b : t.components) {
        ObjectHandle c = CreateFromBlock(background, b.perCard ? temporary : nullptr, true, b, -1);
        Release(c);
    }
    DeleteCardRecord(temporary);
    Release(temporary);
    return background;
}

}  // extern "C"

extern "C" {

bool _GTN_MAKETEMPSTACKPATH(ObjectHandle stack, unsigned char* path) {
    if (!stack || !path) return false;
    unsigned char full[256] = {0}, name[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, full, uint8_t(0));
    unsigned char folder[256] = {0};
    _GTN_GETFOLDERPART(full, folder);
    if (!_GTN_GETTEMPFILENAME(name, true)) return false;
    // The name is unique in the temporary folder only: another temporary
    // file in the stack's folder may hold it, so count on until one is free.
    const std::string given(reinterpret_cast<const char*>(name + 1), name[0]);
    for (uint32_t k = 0; k < 1000; ++k) {
        std::memcpy(path, folder, size_t(folder[0]) + 1);
        if (k > 0) {
            const std::string other = "~STK" + std::to_string(k) + "-" + given.substr(4);
            if (other.size() > 200) return false;
            name[0] = uint8_t(other.size());
            std::memcpy(name + 1, other.data(), other.size());
        }
        if (!_GTN_JOINPATH(path, name)) return false;
        if (!_GTN_FILEEXISTS(path)) return true;
    }
    return false;
}

// Saves the stack, then copies its file to the path in its own format, or
// object by object into a file of another registered format.
bool _GTN_SAVESTACKCOPY(ObjectHandle stack, uint32_t typeId, unsigned char* path,
                        CopyProgressFunction progress) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header || !path) return false;
    if (!_GTN_SAVESTACK(stack, 0, 0) || _GTN_STACKSAVEFAILED(stack)) return false;
    StackFormatDriver* driver = header->owner;
    if (_GTN_GETDISKFREEFORPATH(path) < driver->DriverSize(header, 1)) {
        _GTN_REPORTSTACKERROR(kErrDiskFull);
        return false;
    }
    if (ObjectHandle open = _GTN_FINDOPENSTACK(path)) {
        if (open == stack) {
            SetErr(kErrSaveToOpenedFile);
            return false;
        }
        _GTN_CACHEREMOVESTACKCARDS(open);
        if (_GTN_FINDOPENSTACK(path)) {
            SetErr(kErrSaveToOpenedFile);
            return false;
        }
    }
    if (typeId != 0 && typeId != driver->typeId) {
        StackFormatDriver* other = _GTN_FINDSTACKFORMAT(typeId);
        if (!other) {
            SetErr(kErrBadStack);
            return false;
        }
        return CopyStackObjects(stack, other, path, progress);
    }
    if (progress) progress(kCopyStarted, reinterpret_cast<uintptr_t>(path));
    const bool ok = driver->DriverCopy(header, path);
    if (progress) progress(kCopyEnded, ok ? 1 : 0);
    return ok;
}

}  // extern "C"

extern "C" {

ObjectHandle _GTN_RECOPYSTACK(ObjectHandle stack, CopyProgressFunction progress) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return nullptr;
    unsigned char copyPath[256] = {0};
    if (!_GTN_MAKETEMPSTACKPATH(stack, copyPath)) return nullptr;
    if (!CopyStackObjects(stack, header->owner, copyPath, progress)) return nullptr;
    return ReplaceStackFile(stack, copyPath);
}

ObjectHandle _GTN_REBUILDSTACK(ObjectHandle stack, CopyProgressFunction progress) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return nullptr;
    StackFormatDriver* driver = header->owner;
    unsigned char copyPath[256] = {0};
    if (!_GTN_MAKETEMPSTACKPATH(stack, copyPath)) return nullptr;
    if (!CopyStackObjects(stack, driver, copyPath, progress)) return nullptr;
    // The copy is compacted in place: it is a new file, nothing to keep safe.
    // It holds the open stack's user password, which was given already.
    ObjectHandle copy = nullptr;
    {
        KnownUserPassword known(RecordU32(header, kHeaderUserPassword));
        copy = _GTN_OPENSTACKFILE(driver, ClassOf(stack), kOpenReadWrite, copyPath);
    }
    if (!copy) {
        driver->DriverDelete(copyPath);
        return nullptr;
    }
    _GTN_COMPACTSTACK(copy, false);
    const bool closed = _GTN_CLOSESTACKFILE(copy);
    _GTN_REMOVEOPENSTACK(copy, true);
    Release(copy);
    if (!closed) {
        driver->DriverDelete(copyPath);
        return nullptr;
    }
    return ReplaceStackFile(stack, copyPath);
}

}  // extern "C"
