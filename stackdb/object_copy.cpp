// Copying stacks and objects: a stack saved as a copy (a file copy in its own
// format, object by object in another), a stack rewritten through such a copy,
// and cards, backgrounds and components carried in transfer handles.
//
// Parts travel through the record protocol with the portable flag set. A
// transfer handle comes back from the clipboard, so every size and count in
// it is checked against the handle's length before anything is created.
#include <cstring>
#include <vector>

#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "platform/util/pstring.h"
#include "objects/persistent_operations.h"
#include "stackdb/format/driver.h"
#include "stackdb/keva.h"
#include "stackdb/library.h"
#include "stackdb/object_store.h"

namespace {

enum PartIndex { kInfo = 0, kScript = 1, kText = 2, kAdd = 3 };
constexpr uint16_t kMaskInfoScript = 1 | 2;
constexpr uint16_t kMaskAll = 15;

using GetDefaultNameMethod = intptr_t(unsigned char* buffer, uint32_t id);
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
    switch (which) {
    case kInfo:
        if (!p->infoRecord) {
            if (whole) _GTN_LOADINFOOBJECT(object, create);
            else _GTN_GETINFORECORD(object, create);
        }
        return p->infoRecord;
    case kScript:
        if (!p->scriptObject) {
            if (whole) _GTN_LOADSCRIPTOBJECT(object, create);
            else _GTN_GETSCRIPTRECORD(object, create);
        }
        return p->scriptObject;
    case kText:
        if (whole || Send<LevelMethod>(object, kSelHasPartData) == 0) return nullptr;
        if (!AsComponent(object)->partData) _GTN_GETTEXTDATARECORD(object, create);
        return AsComponent(object)->partData;
    default:
        if (whole || Send<LevelMethod>(object, kSelHasAddData) == 0) return nullptr;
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
bool WritePart(ObjectHandle part, uint8_t* at, uint32_t size) {
    const bool wasModified = RecordGetModified(part);
    RecordBuffer buffer{at, size};
    const uint32_t end = RecordWrite(part, &buffer, 0, true);
    if (wasModified) RecordSetModified(part, true);
    return end == size;
}

// Reads a part of an object from bytes: into the loaded or stored part, or
// into a new one attached afterwards. A failed read leaves the part as it was.
bool ReadPart(ObjectHandle object, int which, const uint8_t* at, uint32_t size) {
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
    const bool ok = RecordRead(part, &buffer, 0, size, true) == size;
    if (ok) {
        RecordSetModified(part, true);
        if (made) Send<ObjectArgumentMethod>(object, PartSetter(which), made);
    }
    Release(made);
    return ok;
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
bool WriteObjectBlock(ObjectHandle object, uint16_t mask, std::vector<uint8_t>& out) {
    unsigned char name[256];
    NameOf(object, name);
    const uint32_t n = NameFieldLength(name);
    ObjectHandle parts[4] = {};
    uint32_t sizes[4] = {};
    const bool whole = IsCardOrBackground(object);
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
        const bool perCard = AsComponent(c)->perCard != 0;
        std::vector<uint8_t> block;
        ok = WriteObjectBlock(c, perCard ? kMaskInfoScript : kMaskAll, block);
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
    ClassRecord* c = LookupStoredClass(b.U32(kXferClassId), &substituted);
    if (!c) return nullptr;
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
    if (!StoreRecordOf(background) || !ParseTransfer(transfer, 'P', &t)) {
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
    if (!StoreRecordOf(stack) || !StoreRecordOf(background) || !ParseTransfer(transfer, 'C', &t)) {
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
    Send<CountedTextMethod>(stack, kSelGetPath, full);
    _GTN_GETFOLDERPART(full, path);
    if (!_GTN_GETTEMPFILENAME(name, true)) return false;
    return _GTN_JOINPATH(path, name);
}

// Saves the stack, then copies its file to the path in its own format. A
// format other than the stack's own is not available here: the built-in
// format is the only one, so any other type id is refused.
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
        SetErr(kErrBadStack);
        return false;
    }
    if (progress) progress(kCopyStarted, reinterpret_cast<uintptr_t>(path));
    const bool ok = driver->DriverCopy(header, path);
    if (progress) progress(kCopyEnded, ok ? 1 : 0);
    return ok;
}

}  // extern "C"
