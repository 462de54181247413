// Test classes for the object store: a stack, a background, a card and a
// field class registered in the runtime under the ids the store creates them
// by, a placeholder component, and record classes that keep their stored
// bytes as they are. They implement only what the store sends. Shared by the
// store's tests and its benchmark.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "shell/class_table.h"
#include "stackdb/contracts/record_object.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

namespace store_test {

// A record that stores its bytes unchanged.
struct ByteRecord {
    RecordObject base;
    // Owned by the record: null until BytesOf first needs it, and deleted in Rec_Free. Null counts
    // as zero bytes, as in Rec_GetRecordSize.
    std::vector<uint8_t>* bytes;
    uint32_t realClassId;   // placeholder info only
    uint32_t storedSize;    // placeholder info only
};

// These pointers stay null until RegisterTestClasses fills them. IsA answers false for a null
// class, so a type test made before then matches nothing.
inline ClassRecord* g_byteRecordClass = nullptr;
inline ClassRecord* g_placeholderInfoClass = nullptr;
inline ClassRecord* g_stackClass = nullptr;
inline ClassRecord* g_backgroundClass = nullptr;
inline ClassRecord* g_cardClass = nullptr;
inline ClassRecord* g_fieldClass = nullptr;
inline ClassRecord* g_placeholderClass = nullptr;
inline ClassRecord* g_rootClass = nullptr;
inline ClassRecord* g_resourceClass = nullptr;
inline ClassRecord* g_itemClass = nullptr;

// Makes the vector on first use, so callers can write through the reference at once. The class is
// not checked: the handle has to be a ByteRecord, and the reference ends with the record's
// Rec_Free.
inline std::vector<uint8_t>& BytesOf(ObjectHandle record) {
    auto* r = static_cast<ByteRecord*>(record);
    if (!r->bytes) r->bytes = new std::vector<uint8_t>();
    return *r->bytes;
}

inline intptr_t Rec_GetRecordSize(ByteRecord* self, uint8_t) {
    return intptr_t(self->bytes ? self->bytes->size() : 0);
}
// Returns the offset just past the last byte written, or kRecordFailed if the bytes don't fit.
// Five bytes at offset 4 return 9, so the buffer needs a size of at least 9.
inline intptr_t Rec_WriteRecord(ByteRecord* self, RecordBuffer* buffer, uint32_t offset, uint8_t) {
    self->base.stateFlags &= uint16_t(~kRecordModified);
    const std::vector<uint8_t>& b = BytesOf(self);
    // The sum is taken in 64 bits. In 32 bits an offset of 0xFFFFFFFE plus 4 bytes would wrap to 2
    // and pass the test.
    if (uint64_t(offset) + b.size() > buffer->size) return intptr_t(kRecordFailed);
    if (!b.empty()) std::memcpy(buffer->data + offset, b.data(), b.size());
    return intptr_t(offset + b.size());
}
inline intptr_t Rec_ReadRecord(ByteRecord* self, const RecordBuffer* buffer, uint32_t offset,
                               uint32_t length, uint8_t) {
    // A record just read holds what the store holds, so it starts out unmodified.
    self->base.stateFlags &= uint16_t(~kRecordModified);
    if (uint64_t(offset) + length > buffer->size) return intptr_t(kRecordFailed);
    BytesOf(self).assign(buffer->data + offset, buffer->data + offset + length);
    return intptr_t(offset + length);
}
// The vector goes first, because the inherited Free ends the record itself. SendSuper is given the
// class that defines this method, not the record's own class: for a g_placeholderInfoClass record
// the latter would lead back here without end.
inline intptr_t Rec_Free(ByteRecord* self) {
    delete self->bytes;
    self->bytes = nullptr;
    return SendSuper<intptr_t()>(g_byteRecordClass, self, kSelFree);
}
inline intptr_t Rec_SetRecordSize(ByteRecord* self, uint32_t size) {
    self->storedSize = size;
    return 0;
}

// Every persistent test object; stacks keep their path after the fields.
struct TestObject {
    // Has to stay the first member: the methods cast one handle both to TestObject and, through
    // P_, to PersistentObject.
    ComponentFields c;       // covers the persistent fields
    ObjectHandle background; // cards: their background, retained
    uint32_t realClassId;    // placeholder
};
struct TestStack {
    StackObjectFields s;
    // A length byte, then the characters. A length of 255 needs all 256 bytes.
    unsigned char path[256];
};

inline bool IsA(ObjectHandle o, ClassRecord* c) { return c && _GTN_ISCLASS(o, c); }
inline PersistentObject* P_(ObjectHandle o) { return static_cast<PersistentObject*>(o); }

// The new value is retained before the old one is released, so setting a slot to the handle it
// already holds can't end the object in between. The slot is switched before the release, so code
// run by that release sees the new value.
inline void Replace(ObjectHandle& slot, ObjectHandle value) {
    Retain(value);
    ObjectHandle old = slot;
    slot = value;
    Release(old);
}

// The reference taken here is given up in Obj_Free.
inline intptr_t Obj_SetMasterObject(ObjectHandle self, ObjectHandle owner) {
    Retain(owner);
    P_(self)->owner = owner;
    return 0;
}
// Hands out a reference of its own, which the caller releases. Obj_GetInfoObject and
// Obj_GetShownOnCard follow the same rule.
inline intptr_t Obj_GetMasterObject(ObjectHandle self) {
    Retain(P_(self)->owner);
    return reinterpret_cast<intptr_t>(P_(self)->owner);
}
inline intptr_t Obj_SetInfoObject(ObjectHandle self, ObjectHandle r) {
    Replace(P_(self)->infoRecord, r);
    return 0;
}
inline intptr_t Obj_SetScriptObject(ObjectHandle self, ObjectHandle r) {
    Replace(P_(self)->scriptObject, r);
    return 0;
}
inline intptr_t Obj_SetPartDataObject(ObjectHandle self, ObjectHandle r) {
    Replace(static_cast<TestObject*>(self)->c.partData, r);
    return 0;
}
inline intptr_t Obj_SetAddDataObject(ObjectHandle self, ObjectHandle r) {
    Replace(static_cast<TestObject*>(self)->c.addData, r);
    return 0;
}
inline bool IsComponent(ObjectHandle self) {
    return IsA(self, g_fieldClass) || IsA(self, g_placeholderClass);
}
// Finds the info record in three steps: the one already bound, then the one the store loads for an
// object of this kind, then, if asked to create, a new one of the class's infoClass. Without
// create the result can be null.
inline intptr_t Obj_GetInfoObject(ObjectHandle self, uint8_t create) {
    if (!P_(self)->infoRecord && StoreRecordOf(self)) {
        if (IsComponent(self)) _GTN_GETINFORECORD(self, create != 0);
        else if (IsA(self, g_itemClass)) _GTN_GETRESITEMINFORECORD(self, create != 0);
        else _GTN_LOADINFOOBJECT(self, create != 0);
    }
    // The field is tested again because the result of the store call above is not looked at; what
    // counts is whether a record is bound now.
    if (!P_(self)->infoRecord && create) {
        ObjectHandle r = NewObject(PersistentClassOf(ClassOf(self))->infoClass);
        Obj_SetInfoObject(self, r);
        // The setter took its own reference through Replace, so the one from NewObject is given up
        // and the object alone holds the record.
        Release(r);
    }
    Retain(P_(self)->infoRecord);
    return reinterpret_cast<intptr_t>(P_(self)->infoRecord);
}
inline intptr_t Obj_Zero(ObjectHandle) { return 0; }
// Read from the class variables that SetParts fills, so the field class answers 1 and the
// placeholder, whose partDataClass is null, answers 0.
inline intptr_t Obj_HasPartData(ObjectHandle self) {
    return PersistentClassOf(ClassOf(self))->partDataClass != nullptr;
}
inline intptr_t Obj_Locked(ObjectHandle) { return 2; }
inline intptr_t Obj_IsBkgndObject(ObjectHandle self) {
    return P_(self)->owner && IsA(P_(self)->owner, g_backgroundClass);
}
inline intptr_t Obj_SetShownOnCard(ObjectHandle self, ObjectHandle card) {
    Replace(static_cast<TestObject*>(self)->c.shownOnCard, card);
    return 0;
}
inline intptr_t Obj_GetShownOnCard(ObjectHandle self) {
    ObjectHandle card = static_cast<TestObject*>(self)->c.shownOnCard;
    Retain(card);
    return reinterpret_cast<intptr_t>(card);
}
inline intptr_t Obj_SetBkgndObject(ObjectHandle self, ObjectHandle background) {
    Replace(static_cast<TestObject*>(self)->background, background);
    return 0;
}
// Whatever is not a card is saved as a background, so this selector suits only those two kinds.
inline intptr_t Obj_SaveObject(ObjectHandle self, uint16_t flags) {
    return IsA(self, g_cardClass) ? _GTN_SAVECARD(self, flags, 0) : _GTN_SAVEBKGND(self, flags, 0);
}
inline intptr_t Obj_SetRealClassID(ObjectHandle self, uint32_t id) {
    static_cast<TestObject*>(self)->realClassId = id;
    return 0;
}
inline intptr_t Obj_GetRealClassID(ObjectHandle self) {
    return intptr_t(static_cast<TestObject*>(self)->realClassId);
}
// The order matters. The store's own release runs first, while the object still has its parts and
// owner to work with; then the id is forgotten, the references are given up, and the inherited
// Free ends the object. An object without a store record skips the first step.
inline intptr_t Obj_Free(ObjectHandle self) {
    TestObject* t = static_cast<TestObject*>(self);
    if (StoreRecordOf(self)) {
        if (IsA(self, g_cardClass)) {
            _GTN_FREECARD(self);
        } else if (IsA(self, g_backgroundClass)) {
            _GTN_FREEBKGND(self);
        } else if (IsA(self, g_resourceClass)) {
            _GTN_FREERESOURCE(self);
        } else if (IsA(self, g_itemClass)) {
            _GTN_FREERESITEM(self);
        } else {
            // What releasing a component does: save, then forget the entry's reference.
            _GTN_SAVECCPARTS(self, 15, 0, 0);
            // A found entry would otherwise go on referring to an object that is about to end. If
            // there is none, nothing is written.
            DirectoryPosition pos;
            if (uint8_t* e = FindComponentEntry(self, &pos, false)) PutLE32(e + kDirEntryReference, 0);
        }
    }
    ForgetObjectHandleId(self);
    // The handles are copied out and the fields cleared before the first release, so anything a
    // release sets off that looks at this object finds null, not a handle already given up. The
    // owner stands last and is released after the parts.
    ObjectHandle held[] = {t->c.base.infoRecord, t->c.base.scriptObject, t->c.partData,
                           t->c.addData, t->c.shownOnCard, t->background, t->c.base.owner};
    // Depends on the layout of the persistent base: it clears three handle-sized slots in a row,
    // beginning with scriptObject. Changing the field order there changes what is cleared.
    std::memset(&t->c.base.scriptObject, 0, sizeof(ObjectHandle) * 3);
    t->c.partData = t->c.addData = t->c.shownOnCard = t->background = nullptr;
    for (ObjectHandle h : held) Release(h);
    // The root's superclass is Object, whose Free ends every test object.
    return SendSuper<intptr_t()>(g_rootClass, self, kSelFree);
}

// Copies the length byte as well: a path of 10 characters takes 11 bytes. Stack_GetPath does the
// same, so its caller needs room for up to 256.
inline intptr_t Stack_SetPath(TestStack* self, unsigned char* path) {
    std::memcpy(self->path, path, size_t(path[0]) + 1);
    return 0;
}
inline intptr_t Stack_GetPath(TestStack* self, unsigned char* out) {
    std::memcpy(out, self->path, size_t(self->path[0]) + 1);
    return 0;
}
inline intptr_t Stack_Delete(ObjectHandle self) { return _GTN_DELETESTACK(self); }
inline intptr_t Stack_InstallMenus(ObjectHandle, uint8_t) { return 0; }
// Takes the place of Obj_Free for stacks. Naming g_rootClass in SendSuper starts above the root
// and so passes over Obj_Free, which would treat the stack as a TestObject and release fields a
// TestStack doesn't have.
inline intptr_t Stack_Free(ObjectHandle self) {
    if (StoreRecordOf(self)) {
        _GTN_CLOSESTACKFILE(self);
        _GTN_REMOVEOPENSTACK(self, true);
    }
    ForgetObjectHandleId(self);
    PersistentObject* p = P_(self);
    ObjectHandle held[] = {p->infoRecord, p->scriptObject};
    p->infoRecord = p->scriptObject = nullptr;
    for (ObjectHandle h : held) Release(h);
    return SendSuper<intptr_t()>(g_rootClass, self, kSelFree);
}

// Leaves room for PersistentClassVariables behind the general class data; SetParts writes there,
// so each class given to it needs this size.
constexpr uint16_t kTestClassData = uint16_t(kClassVariablesOffset + sizeof(PersistentClassVariables));

// The counts come from the two lists, and an empty list is passed as null.
inline ClassRecord* NewTestClass(ClassId id, ClassRecord* super, uint16_t instanceSize,
                                 std::vector<MethodBinding> overrides,
                                 std::vector<MethodBinding> added = {}) {
    return _GTN_NEWCLASS2(id, super, kTestClassData, uint16_t(added.size()),
                          uint16_t(overrides.size()), instanceSize, 0,
                          added.empty() ? nullptr : added.data(),
                          overrides.empty() ? nullptr : overrides.data());
}

// addDataClass is null for every class set up here, in keeping with Obj_Zero as the answer to
// kSelHasAddData.
inline void SetParts(ClassRecord* c, ClassRecord* info, ClassRecord* script, ClassRecord* text) {
    PersistentClassVariables* v = PersistentClassOf(c);
    v->infoClass = info;
    v->scriptClass = script;
    v->partDataClass = text;
    v->addDataClass = nullptr;
}

// Superclasses are made before the classes that name them: the record class before the placeholder
// info class, and the root before all the persistent ones. SetParts comes last, when both the
// owners and their record classes exist.
inline void RegisterTestClasses() {
    _GTN_INITRAWOBJ();
    _GTN_INITOBJECT();
    RegisterBuiltinClass(kClassIdRecordObject);
    std::vector<MethodBinding> rec = {
        Bind<&Rec_GetRecordSize>(kSelGetRecordSize), Bind<&Rec_WriteRecord>(kSelWriteRecord),
        Bind<&Rec_ReadRecord>(kSelReadRecord), Bind<&Rec_Free>(kSelFree)};
    g_byteRecordClass = _GTN_NEWCLASS2(ClassIdOf("TBYT"), RecordObjectClass, kRecordObjectClassDataSize,
                                       0, uint16_t(rec.size()), sizeof(ByteRecord), 0, nullptr, rec.data());
    std::vector<MethodBinding> defi = {Bind<&Rec_SetRecordSize>(kSelSetRecordSize)};
    g_placeholderInfoClass = _GTN_NEWCLASS2(kClassIdDefaultPartInfo, g_byteRecordClass,
                                            kRecordObjectClassDataSize, 1, 0, sizeof(ByteRecord), 0,
                                            defi.data(), nullptr);
    std::vector<MethodBinding> common = {
        Bind<&Obj_SetMasterObject>(kSelSetMasterObject), Bind<&Obj_GetMasterObject>(kSelGetMasterObject),
        Bind<&Obj_SetInfoObject>(kSelSetInfoObject), Bind<&Obj_SetScriptObject>(kSelSetScriptObject),
        Bind<&Obj_SetPartDataObject>(kSelSetPartDataObject),
        Bind<&Obj_SetAddDataObject>(kSelSetAddDataObject), Bind<&Obj_GetInfoObject>(kSelGetInfoObject),
        Bind<&Obj_Zero>(kSelGetCantModifyInfo), Bind<&Obj_Zero>(kSelGetCantModifyData),
        Bind<&Obj_Zero>(kSelHasAddData),
        Bind<&Obj_HasPartData>(kSelHasPartData), Bind<&Obj_IsBkgndObject>(kSelIsBkgndObject),
        Bind<&Obj_SetShownOnCard>(kSelSetShownOnCard), Bind<&Obj_GetShownOnCard>(kSelGetShownOnCard),
        Bind<&Obj_SetBkgndObject>(kSelSetBkgndObject), Bind<&Obj_SaveObject>(kSelSaveObject),
        Bind<&Obj_SetRealClassID>(kSelSetRealClassID), Bind<&Obj_GetRealClassID>(kSelGetRealClassID),
        Bind<&Obj_Free>(kSelFree)};
    // One persistent root under which every test class sits.
    ClassRecord* root = g_rootClass = _GTN_NEWCLASS2(ClassIdOf("TPER"), _CTN_OBJECT, kTestClassData,
                                       uint16_t(common.size()), 0, sizeof(TestObject), 0,
                                       common.data(), nullptr);
    g_backgroundClass = NewTestClass(kClassIdBackground, root, sizeof(TestObject), {});
    g_cardClass = NewTestClass(kClassIdCard, root, sizeof(TestObject), {});
    g_fieldClass = NewTestClass(ClassIdOf("TFld"), root, sizeof(TestObject), {});
    g_resourceClass = NewTestClass(ClassIdOf("TRes"), root, sizeof(TestObject), {});
    g_itemClass = NewTestClass(ClassIdOf("TItm"), root, sizeof(TestObject), {});
    // Inherits everything from the root but the two can't-modify answers, which come from
    // Obj_Locked instead of Obj_Zero.
    g_placeholderClass = NewTestClass(kClassIdDefaultPart, root, sizeof(TestObject),
                                      {Bind<&Obj_Locked>(kSelGetCantModifyInfo),
                                       Bind<&Obj_Locked>(kSelGetCantModifyData)});
    g_stackClass = NewTestClass(kClassIdStack, root, sizeof(TestStack),
                                {Bind<&Stack_Free>(kSelFree)},
                                {Bind<&Stack_SetPath>(kSelSetPath), Bind<&Stack_GetPath>(kSelGetPath),
                                 Bind<&Stack_Delete>(kSelDelete),
                                 Bind<&Stack_InstallMenus>(kSelInstallStackMenus)});
    for (ClassRecord* c : {g_backgroundClass, g_cardClass, g_stackClass, g_resourceClass, g_itemClass})
        SetParts(c, g_byteRecordClass, g_byteRecordClass, nullptr);
    SetParts(g_fieldClass, g_byteRecordClass, g_byteRecordClass, g_byteRecordClass);
    // Its info records need kSelSetRecordSize, which g_placeholderInfoClass adds to the plain byte
    // record.
    SetParts(g_placeholderClass, g_placeholderInfoClass, g_byteRecordClass, nullptr);
}

// What closing a stack window does: its cards leave the cache (they hold the
// stack as their owner), then the caller's reference goes.
inline void CloseStack(ObjectHandle stack) {
    _GTN_CACHEREMOVESTACKCARDS(stack);
    Release(stack);
}

// Sets a record's bytes and marks it modified.
inline void SetBytes(ObjectHandle record, const std::vector<uint8_t>& bytes) {
    BytesOf(record) = bytes;
    // Writing through BytesOf alone does not set this flag.
    RecordSetModified(record, true);
}

// Creates the info record if there is none. The returned handle is borrowed: it is good while the
// object keeps that record, and callers must not release it.
inline ObjectHandle InfoOf(ObjectHandle object) {
    ObjectHandle info = reinterpret_cast<ObjectHandle>(
        Send<FlagGetterMethod>(object, kSelGetInfoObject, uint8_t(1)));
    Release(info);   // the object keeps its own reference
    return info;
}

// Loads or creates the text record on first use and reads the field again afterwards. The handle
// is borrowed from the component, as with InfoOf, and the argument has to be a TestObject.
inline ObjectHandle TextOf(ObjectHandle component) {
    if (!static_cast<TestObject*>(component)->c.partData) _GTN_GETTEXTDATARECORD(component, true);
    return static_cast<TestObject*>(component)->c.partData;
}

}  // namespace store_test
