// ComponentBase (CCmp): records loaded on demand through the stack
// database, names and numbers through the part's entry, owner, shown-on card
// and layer, the info-record properties, shared and per-card content, the
// entry switches, protection, views and mouse events, comparison, the class
// operations and the class's life.
#include "objects/component_base.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "objects/background_object.h"
#include "objects/class_registration.h"
#include "objects/component_filters.h"
#include "objects/document_graphics.h"
#include "objects/object_messages.h"
#include "objects/persistent_internal.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "stackdb/keva.h"

// Implements the behaviour common to parts placed on a card or background, as methods bound to
// selectors in two tables at the end and handed to the class system through one registration
// record. A call arrives as a message, and the method then works on the part's own fields,
// forwards to a record loaded at that moment, or passes the work to the stack database. Info and
// script records of per-card instances go through two file-wide maps, so that several instances
// can use one live object; changing where content is stored and freeing a part both have to take
// the part out of those maps. Record getters return a counted reference that the caller must
// release. InitClass has to run before property ids, filters or view classes are asked for, since
// it fills the class data that those methods read.
ClassRecord* ComponentBaseClass = nullptr;

namespace {



// Holds -1 for each word until InitClass copies the interned ids in. The initialisers must keep
// pace with the word count, because a missing one would start at 0 and pass for a real id.
int16_t g_propertyIds[kComponentPropertyWordCount] = {-1, -1, -1, -1, -1, -1, -1};

// The order is a contract: ComponentPropertyWord values index this array and g_propertyIds alike,
// as kCmpStyle does in InitClass. A word inserted in the middle without the same change in the
// enumeration would shift the ids after it.
const unsigned char* const kPropertyWords[kComponentPropertyWordCount] = {
    "style"_counted,
    "shareddata"_counted,
    "dontsavedata"_counted,
    "dontsaveinfo"_counted,
    "dontsearch"_counted,
    "enable"_counted,
    "enabled"_counted,
};

// Goes through the part's actual class, so a part of a derived class reads that class's variables
// and not those of ComponentBaseClass.
ComponentClassData* DataOf(const void* part) { return ComponentClassDataOf(ClassOf(part)); }

// Compares the class id exactly, and answers false for a part without an owner. GetLayer relies on
// that: a part not yet placed counts as a card part.
bool OwnerIs(const ComponentBase* self, ClassId id) {
    return self->base.owner != nullptr && ClassOf(self->base.owner)->classId == id;
}

// ---- Records -------------------------------------------------------------------

// The per-card instances of one background part stand for the same part:
// they share one live info record and one live script, so that what one
// instance changes every other one shows and saves. The first instance that
// loads a record offers it here; the others attach the same object. Every
// instance in an entry holds the record, so the entry's record lives as long
// as the entry.
enum SharedKind : int { kSharedInfo, kSharedScript };
using SharedKey = std::tuple<BlockRecord*, uint32_t, int>;   // entry holder, object id, kind
// The record pointer is borrowed: no Retain is made for the entry itself, and the references are
// those the instances hold in their own fields. An entry must therefore go when its instance set
// becomes empty, or it would keep a pointer nobody holds alive.
struct SharedRecord {
    ObjectHandle record;
    std::set<ObjectHandle> instances;
};
// Two instances of background part 12 on different cards have the same parts record and the same
// id, so both arrive at the key {holder, 12, kSharedInfo} for their info and {holder, 12,
// kSharedScript} for their script.
std::map<SharedKey, SharedRecord> g_sharedRecords;
// The way back from an instance to its entry. It lets an instance leave without computing the key
// again, which would need its store record and object id to be unchanged since it joined. Each
// instance in an entry's set has one key here for that kind, and both sides must be changed
// together.
std::map<std::pair<ObjectHandle, int>, SharedKey> g_instanceKeys;

// Both conditions are needed: the part keeps content per card, and the record it is stored under
// really is a card's. A per-card part held by another type of block loads its records for itself.
bool IsPerCardInstance(const ComponentBase* self) {
    return self->perCard != 0 && self->base.storeRecord != nullptr && self->base.storeRecord->type == kBlockTypeCard;
}

// Does nothing for an instance that never joined, so callers need not check first. The part's own
// record field is left untouched; only the sharing ends.
void LeaveShared(ObjectHandle self, int kind) {
    auto key = g_instanceKeys.find({self, kind});
    if (key == g_instanceKeys.end()) return;
    auto entry = g_sharedRecords.find(key->second);
    if (entry != g_sharedRecords.end()) {
        entry->second.instances.erase(self);
        // The last instance takes the entry with it. The next one to load the record finds no
        // entry and offers a new one.
        if (entry->second.instances.empty()) g_sharedRecords.erase(entry);
    }
    g_instanceKeys.erase(key);
}

// Forgets the shared records of a part whose content changes place: the
// instances that hold them no longer stand for it.
void ForgetSharedRecords(ComponentBase* self) {
    // The holder has to be read while the content is still in its old place, since it forms part
    // of the key under which the entry was stored. SetSharedData therefore calls this before the
    // move.
    BlockRecord* holder = _GTN_GETPARTSRECORD(self);
    for (int kind : {kSharedInfo, kSharedScript}) {
        // Leaves through the stored key first, which covers a part that joined under a key other
        // than the one computed now. The lookup that follows then removes what the other instances
        // still share.
        LeaveShared(self, kind);
        auto entry = g_sharedRecords.find(SharedKey{holder, self->base.objectId, kind});
        if (entry == g_sharedRecords.end()) continue;
        // The instance keys are erased while the set that lists them still exists. Dropping the
        // entry first would leave keys behind, and LoadOwnRecord would take those instances for
        // joined and never attach them to a later entry.
        for (ObjectHandle instance : entry->second.instances) g_instanceKeys.erase({instance, kind});
        g_sharedRecords.erase(entry);
    }
}

// Loads (or joins) the info record or the script of a stored part.
ObjectHandle LoadOwnRecord(ComponentBase* self, int kind, uint8_t create) {
    // A reference and not a copy: the loaders and the setter message change the part's field, and
    // the code below reads the new value through this name. The pointer returned is borrowed, so
    // GetInfoObject and GetScriptObject retain it before handing it out.
    ObjectHandle& field = kind == kSharedInfo ? self->base.infoRecord : self->base.scriptObject;
    const Selector setter = kind == kSharedInfo ? kSelSetInfoObject : kSelSetScriptObject;
    if (!IsPerCardInstance(self)) {
        // Outside the per-card case the field serves as the cache, and the store is asked only
        // while it is empty. With create at 0 the field may still be null afterwards, and null is
        // the answer.
        if (field == nullptr) {
            if (kind == kSharedInfo) _GTN_GETINFORECORD(self, create != 0);
            else _GTN_GETSCRIPTRECORD(self, create != 0);
        }
        return field;
    }
    const SharedKey key{_GTN_GETPARTSRECORD(self), self->base.objectId, kind};
    auto entry = g_sharedRecords.find(key);
    // Joins an existing entry when this instance is not yet a member and does not already hold
    // that very object. An instance that loaded a record of its own earlier has it replaced here,
    // so that later changes go to the common one.
    if (entry != g_sharedRecords.end() && entry->second.record != field &&
        g_instanceKeys.find({self, kind}) == g_instanceKeys.end()) {
        // Attached through the part's setter message and not by writing the field, so the usual
        // bookkeeping for a new record takes place. The maps are updated afterwards, when the part
        // already refers to the record.
        Send<ObjectArgumentMethod>(self, setter, entry->second.record);
        entry->second.instances.insert(self);
        g_instanceKeys[{self, kind}] = key;
        return field;
    }
    if (field == nullptr) {
        if (kind == kSharedInfo) _GTN_GETINFORECORD(self, create != 0);
        else _GTN_GETSCRIPTRECORD(self, create != 0);
        // Only a record that was really obtained is offered to the others. If create was 0 and
        // nothing was stored, no entry is made, and a later call with create set can still become
        // the first.
        if (field != nullptr && entry == g_sharedRecords.end()) {
            g_sharedRecords[key] = SharedRecord{field, {self}};
            g_instanceKeys[{self, kind}] = key;
        }
    }
    return field;
}

// The returned reference belongs to the caller, in addition to the one in the part's field. Null
// comes back when nothing is stored and create is 0.
intptr_t Cmp_GetInfoObject(ComponentBase* self, uint8_t create) {
    // A part outside any stack keeps its records in memory only.
    if (self->base.storeRecord == nullptr)
        return SendSuper<FlagGetterMethod>(ComponentBaseClass, self, kSelGetInfoObject, create);
    ObjectHandle info = LoadOwnRecord(self, kSharedInfo, create);
    Retain(info);
    return reinterpret_cast<intptr_t>(info);
}

intptr_t Cmp_GetScriptObject(ComponentBase* self, uint8_t create) {
    if (self->base.storeRecord == nullptr)
        return SendSuper<FlagGetterMethod>(ComponentBaseClass, self, kSelGetScriptObject, create);
    // The class flag is tested only for stored parts; one without a store record has already gone
    // to the superclass above. For a class so marked, even a call with create set returns null.
    if ((DataOf(self)->persistent.parts.classFlags & kMayNotHaveScript) != 0) return 0;
    ObjectHandle script = LoadOwnRecord(self, kSharedScript, create);
    Retain(script);
    return reinterpret_cast<intptr_t>(script);
}

// The record field, the store's loader, and the class of a record made in
// memory for a part that is not stored.
ObjectHandle LoadContentRecord(ComponentBase* self, bool additional, uint8_t create) {
    // Bound to the part's field so that the value put there by the store call or by the setter
    // message is seen at the end of the function without another lookup.
    ObjectHandle& field = additional ? self->addData : self->partData;
    if (field == nullptr) {
        if (self->base.storeRecord != nullptr) {
            if (additional) _GTN_GETADDDATARECORD(self, create != 0);
            else _GTN_GETTEXTDATARECORD(self, create != 0);
        } else if (create != 0) {
            // A class may have no record class for this kind of content, in which case null is
            // returned even though create was set. Callers have to be ready for that.
            const PersistentClassVariables& parts = DataOf(self)->persistent.parts;
            ClassRecord* recordClass = additional ? parts.addDataClass : parts.partDataClass;
            if (recordClass != nullptr) {
                ObjectHandle record = NewObject(recordClass);
                if (record != nullptr) {
                    // The setter takes its own reference in AttachContentRecord, so the one from
                    // NewObject is given back right after. Without that Release the record would
                    // outlive the part.
                    Send<ObjectArgumentMethod>(self, additional ? kSelSetAddDataObject : kSelSetPartDataObject,
                                               record);
                    Release(record);
                }
            }
        }
    }
    // This reference is for the caller and is separate from the one the field keeps.
    // HoldPartRecord and CompareRecords depend on it.
    Retain(field);
    return field;
}

intptr_t Cmp_GetPartDataObject(ComponentBase* self, uint8_t create) {
    return reinterpret_cast<intptr_t>(LoadContentRecord(self, false, create));
}
intptr_t Cmp_GetAddDataObject(ComponentBase* self, uint8_t create) {
    return reinterpret_cast<intptr_t>(LoadContentRecord(self, true, create));
}

// Keeps two things in step with the field: the part's reference to the record and the part's place
// among the record's dependents. Passing null only detaches the old record, which is how Free
// clears both content fields.
intptr_t AttachContentRecord(ComponentBase* self, ObjectHandle& field, ObjectHandle record) {
    // Setting the same record again must change nothing; otherwise the part would be added as a
    // dependent and then removed again from the record it still uses.
    if (record == field) return 0;
    if (record != nullptr) {
        Send<DependentMethod>(record, kSelAddDependent, self);
        Retain(record);
    }
    ObjectHandle old = field;
    // The field changes before the old record is told and released, so anything that runs because
    // of those two calls already finds the new record in the part.
    field = record;
    if (old != nullptr) {
        Send<DependentMethod>(old, kSelRemoveDependent, self);
        Release(old);
    }
    return 0;
}
intptr_t Cmp_SetPartDataObject(ComponentBase* self, ObjectHandle record) {
    return AttachContentRecord(self, self->partData, record);
}
intptr_t Cmp_SetAddDataObject(ComponentBase* self, ObjectHandle record) {
    return AttachContentRecord(self, self->addData, record);
}

// A content record fetched (made when missing) for one call.
Retained<> HoldPartRecord(ComponentBase* self, Selector getter) {
    return Retained<>(reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, getter, uint8_t(1))));
}

intptr_t Cmp_GetDataHandle(ComponentBase* self, uint8_t copy) {
    const Retained<> hold = HoldPartRecord(self, kSelGetPartDataObject);
    return hold.get() != nullptr ? Send<PartCopyGetMethod>(hold.get(), kSelGetDataHandle, copy) : 0;
}
// The caller gives the handle up in either case: it goes to the record, or is freed here when no
// record can be had. It must not be used or freed after this call.
intptr_t Cmp_SetDataHandle(ComponentBase* self, Handle handle) {
    const Retained<> hold = HoldPartRecord(self, kSelGetPartDataObject);
    if (hold.get() != nullptr) Send<PartHandleSetMethod>(hold.get(), kSelSetDataHandle, handle);
    else FreeHandle(handle);
    return 0;
}
intptr_t Cmp_GetAddData(ComponentBase* self, uint8_t copy) {
    const Retained<> hold = HoldPartRecord(self, kSelGetAddDataObject);
    return hold.get() != nullptr ? Send<PartCopyGetMethod>(hold.get(), kSelGetAddData, copy) : 0;
}
// Ownership passes as in SetDataHandle, but an additional-data value is more than one block of
// memory, so it needs its own disposal routine instead of FreeHandle.
intptr_t Cmp_SetAddData(ComponentBase* self, Handle value) {
    const Retained<> hold = HoldPartRecord(self, kSelGetAddDataObject);
    if (hold.get() != nullptr) SetAdditionalData(hold.get(), value);
    else DisposeAddDataValue(value);   // through the class the value names
    return 0;
}

// Works on a loaded record only and never loads one for the purpose. A part whose content has not
// been read has nothing to mark, and the call ends without effect.
intptr_t Cmp_SetPartDataModified(ComponentBase* self, uint8_t flag) {
    if (self->partData == nullptr) return 0;
    RecordSetModified(self->partData, flag != 0);
    self->dataModified = 1;
    return 0;
}
intptr_t Cmp_SetAddDataModified(ComponentBase* self, uint8_t flag) {
    if (self->addData == nullptr) return 0;
    RecordSetModified(self->addData, flag != 0);
    self->dataModified = 1;
    return 0;
}

// One call can mark both kinds of content: with both bits set and only partData loaded, partData
// is marked and the other bit is passed over. The change message goes out whatever the bits were,
// even when no record was touched, so views are told in each case.
intptr_t Cmp_MarkDataChanged(ComponentBase* self, uint32_t bits, intptr_t argument) {
    if ((bits & kMarkPartData) != 0 && self->partData != nullptr) {
        RecordSetModified(self->partData, true);
        self->dataModified = 1;
    }
    if ((bits & kMarkAddData) != 0 && self->addData != nullptr) {
        RecordSetModified(self->addData, true);
        self->dataModified = 1;
    }
    Send<ChangedMethod>(self, kSelChanged, kSelInvalidateViewRect, argument);
    return 0;
}

intptr_t Cmp_ResetDataModified(ComponentBase* self) {
    self->dataModified = 0;
    return 0;
}

// Dependents hear of it only when the store reports that records were reread; the result carries
// the same answer. The zero in the message's last argument is fixed, so a receiver cannot tell
// from it whether all records were asked for.
intptr_t Cmp_ReleaseRecords(ComponentBase* self, uint8_t all) {
    const bool reread = _GTN_RELOADCC(self, all != 0);
    if (reread) Send<ChangedMethod>(self, kSelSafeChanged, kSelReleaseRecords, intptr_t(0));
    return reread ? 1 : 0;
}

// The store sends SaveObject with the mode alone; the argument word it would
// pass on is not used by the built-in format.
intptr_t Cmp_SaveObject(ComponentBase* self, uint16_t mode) { return _GTN_SAVECC(self, mode, 0) ? 1 : 0; }

intptr_t Cmp_SaveObjectToHandle(ComponentBase* self) { return reinterpret_cast<intptr_t>(_GTN_COPYCC(self)); }

// ---- Names and numbers -----------------------------------------------------------

intptr_t Cmp_GetName(ComponentBase* self, unsigned char* buffer) {
    // Makes the result an empty counted string beforehand, so the caller does not read old bytes
    // should the store write no name. The buffer must not be null.
    buffer[0] = 0;
    _GTN_GETCCNAME(self, buffer);
    return 0;
}
intptr_t Cmp_SetName(ComponentBase* self, const unsigned char* name) {
    _GTN_SETCCNAME(self, name);
    return 0;
}
intptr_t Cmp_GetNumber(ComponentBase* self, uint8_t amongAll) { return _GTN_GETCCNUMBER(self, amongAll != 0); }

intptr_t Cmp_SetNumber(ComponentBase* self, int32_t number, uint8_t amongAll) {
    // A picture keeps the first place among all the parts.
    if (amongAll != 0 && number == 0 && self->base.owner != nullptr &&
        Send<intptr_t()>(self->base.owner, kSelHasPict) != 0)
        number = 1;
    return _GTN_SETCCNUMBER(self, number, amongAll != 0) ? 1 : 0;
}

// Takes over the caller's reference, as the store's deletion does.
intptr_t Cmp_Delete(ComponentBase* self) {
    // The superclass goes first, while the part is still in the stack. After the store's deletion
    // the caller's reference is used up, so self must not be touched once that call has been made.
    SendSuper<OperationMethod>(ComponentBaseClass, self, kSelDelete);
    return _GTN_DELETECC(self, false) ? 1 : 0;
}

// ---- Owner, card and layer ---------------------------------------------------------

void CountOnCard(ComponentBase* self, ObjectHandle card) {
    if (card == nullptr || ClassOf(card)->classId != kClassIdCard) return;
    if (DataOf(self)->countedOnCards != 0) ++static_cast<Card*>(card)->componentCounter;
}

intptr_t Cmp_SetMasterObject(ComponentBase* self, ObjectHandle owner) {
    // Runs first so that the part already has its owner by the time the card's counter goes up.
    SendSuper<ObjectArgumentMethod>(ComponentBaseClass, self, kSelSetMasterObject, owner);
    CountOnCard(self, owner);
    return 0;
}

intptr_t Cmp_SetShownOnCard(ComponentBase* self, ObjectHandle card) {
    // The store gives the card once; a card kept before keeps its reference.
    Retain(card);
    self->shownOnCard = card;
    CountOnCard(self, card);
    return 0;
}
// Adds a reference for the caller, even though the part keeps its own.
intptr_t Cmp_GetShownOnCard(ComponentBase* self) {
    Retain(self->shownOnCard);
    return reinterpret_cast<intptr_t>(self->shownOnCard);
}

intptr_t Cmp_GetParentObject(ComponentBase* self) {
    // A background part being shown answers with the card it is shown on, and one that is not
    // shown answers with its background. A card part answers with its owner even if shownOnCard is
    // set.
    ObjectHandle parent = !OwnerIs(self, kClassIdCard) && self->shownOnCard != nullptr ? self->shownOnCard
                                                                                       : self->base.owner;
    Retain(parent);
    return reinterpret_cast<intptr_t>(parent);
}

// Anything not owned by a background is reported as being on the card layer, including a part with
// no owner at all. GetLongName takes its prefix from this answer.
intptr_t Cmp_GetLayer(ComponentBase* self) { return OwnerIs(self, kClassIdBackground) ? kBackgroundLayer : kCardLayer; }
intptr_t Cmp_IsBkgndObject(ComponentBase* self) { return OwnerIs(self, kClassIdBackground) ? 1 : 0; }

// Climbs from one of the part's views to the card view around it. Each view met is a counted
// reference; the one that matches is returned with its reference, which the caller must release.
intptr_t Cmp_GetVCard(ComponentBase* self) {
    ClassRecord* cardView = _GTN_GETCLASSPTR(kClassIdCardView);
    ObjectHandle view = reinterpret_cast<ObjectHandle>(Send<AViewMethod>(self, kSelGetAView, uint8_t(0)));
    // A chain of views without a card view ends at its top: no card view.
    while (view != nullptr) {
        if (cardView != nullptr && _GTN_ISCLASS(view, cardView)) return reinterpret_cast<intptr_t>(view);
        // The parent is asked for before the child is released, because the child's reference may
        // be what keeps it valid. If the card view class is not registered, the loop still runs to
        // the top and releases each view on the way.
        ObjectHandle parent = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetParentView));
        Release(view);
        view = parent;
    }
    return 0;
}

intptr_t Cmp_GetLongName(ComponentBase* self, uint8_t withOwner, int16_t form, unsigned char* buffer) {
    // Room for the longest counted string, 255 characters after the length byte. The superclass
    // writes here and not into the caller's buffer because the layer word has to come in front of
    // its text.
    unsigned char own[256] = {};
    SendSuper<GetLongNameMethod>(ComponentBaseClass, self, kSelGetLongName, withOwner, form, own);
    CopyPString(Cmp_GetLayer(self) == kCardLayer ? "card "_counted : "bkgnd "_counted, buffer);
    AppendPString(own, buffer);
    // A superclass text of "button 1" for a card part has become "card button 1" by now, and that
    // is the complete answer without the owner. With it, " of " and the parent's own long name
    // follow; if there is no parent, the short form stands.
    if (withOwner == 0) return 0;
    ObjectHandle parent = reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(self, kSelGetParentObject));
    if (parent == nullptr) return 0;
    unsigned char more[256] = {};
    // The parent is asked in its own turn with the value 2 for the owner argument, whatever value
    // the caller gave, so its name may again contain the name of what holds it.
    Send<GetLongNameMethod>(parent, kSelGetLongName, uint8_t(2), int16_t(1), more);
    Release(parent);
    AppendCStringToPString(" of ", buffer);
    AppendPString(more, buffer);
    return 0;
}

// ---- Info-record properties ------------------------------------------------------

intptr_t InfoGet(ComponentBase* self, Selector getter) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<intptr_t()>(hold.get(), getter) : 0;
}
intptr_t InfoSetColor(ComponentBase* self, Selector setter, uint32_t color) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<PartColorSetMethod>(hold.get(), setter, color);
    return 0;
}

intptr_t Cmp_GetBackColor(ComponentBase* self) { return InfoGet(self, kSelGetBackColor); }
intptr_t Cmp_GetForeColor(ComponentBase* self) { return InfoGet(self, kSelGetForeColor); }
intptr_t Cmp_GetTextColor(ComponentBase* self) { return InfoGet(self, kSelGetTextColor); }
intptr_t Cmp_SetBackColor(ComponentBase* self, uint32_t c) { return InfoSetColor(self, kSelSetBackColor, c); }
intptr_t Cmp_SetForeColor(ComponentBase* self, uint32_t c) { return InfoSetColor(self, kSelSetForeColor, c); }
intptr_t Cmp_SetTextColor(ComponentBase* self, uint32_t c) { return InfoSetColor(self, kSelSetTextColor, c); }
// The narrowing restores the sign of a style kept as one byte: a stored 255 comes back as -1,
// matching the signed value that SetStyle accepts.
intptr_t Cmp_GetStyle(ComponentBase* self) { return int8_t(InfoGet(self, kSelGetStyle)); }
intptr_t Cmp_SetStyle(ComponentBase* self, int8_t style) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<intptr_t(uint8_t)>(hold.get(), kSelSetStyle, uint8_t(style));
    return 0;
}
// Reduces the record's answer to 0 or 1. SetEnable does the same on the way in, so any non-zero
// argument is kept as 1.
intptr_t Cmp_GetEnable(ComponentBase* self) { return InfoGet(self, kSelGetEnable) != 0 ? 1 : 0; }
intptr_t Cmp_SetEnable(ComponentBase* self, uint8_t enable) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<PartFlagSetMethod>(hold.get(), kSelSetEnable, uint8_t(enable != 0)) : 0;
}
intptr_t Cmp_GetVisualInfo(ComponentBase* self, VisualInfo* visualInfo) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<PartVisualInfoMethod>(hold.get(), kSelGetVisualInfo, visualInfo);
    return 0;
}

intptr_t Cmp_True(ComponentBase*) { return 1; }
intptr_t Cmp_False(ComponentBase*) { return 0; }
// The mode comes from the drawing code and is the same for all parts, so the part itself is not
// consulted. SetColorMode accepts a value and drops it for the same reason.
intptr_t Cmp_GetColorMode(ComponentBase*) { return DrawingColorMode(); }
intptr_t Cmp_SetColorMode(ComponentBase*, int16_t) { return 0; }
intptr_t Cmp_GetStyleTable(ComponentBase* self) { return reinterpret_cast<intptr_t>(DataOf(self)->styleWords); }
intptr_t Cmp_GetStyleNameTable(ComponentBase* self) {
    return reinterpret_cast<intptr_t>(DataOf(self)->styleNames);
}

// ---- Content answered neutrally -------------------------------------------------

intptr_t Cmp_NoSelectedData(ComponentBase*) { return kErrNoSelectedData; }
intptr_t Cmp_SelectData(ComponentBase*) { return kErrNoDataSelection; }
// Hands back the caller's handle unchanged, with no text added, so its ownership stays where it
// was.
intptr_t Cmp_GetTextRange(ComponentBase*, int32_t, int32_t, Handle handle) {
    return reinterpret_cast<intptr_t>(handle);
}
intptr_t Cmp_GetChunkDesc(ComponentBase*, int32_t, int32_t, unsigned char* buffer) {
    if (buffer != nullptr) buffer[0] = 0;
    return 0;
}
intptr_t Cmp_GetLineDesc(ComponentBase*, int32_t, unsigned char* buffer) {
    if (buffer != nullptr) buffer[0] = 0;
    return 0;
}
intptr_t Cmp_Zero(ComponentBase*) { return 0; }
intptr_t Cmp_Export(ComponentBase*) { return kErrNoExportFilter; }
// Echoes the flag: the base has no objection of its own and leaves the decision with the caller.
intptr_t Cmp_CanEditData(ComponentBase*, uint8_t flag) { return flag; }
intptr_t Cmp_GetDataFormat(ComponentBase* self) { return self->dataFormat; }
intptr_t Cmp_SetDataFormat(ComponentBase* self, int16_t format) {
    self->dataFormat = format;
    return 0;
}

// ---- Shared content and entry switches --------------------------------------------

intptr_t Cmp_GetSharedData(ComponentBase* self) { return self->perCard == 0 ? 1 : 0; }

intptr_t Cmp_SetSharedData(ComponentBase* self, uint8_t shared, ObjectHandle card, uint8_t onEveryCard) {
    // Leaves when nothing would change. With perCard 1 and shared 0 both sides are true, and with
    // perCard 0 and shared 1 both are false; in either case the part is already as asked.
    if ((self->perCard != 0) == (shared == 0)) return 0;
    ObjectHandle background = self->base.owner;
    ObjectHandle taken = nullptr;
    // Per-card content needs a card to live on. If the caller names none, the current card is
    // tried first, and failing that the card with number 0 among those of this background.
    if (shared == 0 && card == nullptr) {
        taken = GetThisCardObject();
        // The current card may belong to another background, or the object may not be a card at
        // all. The class is tested before the cast, since reading background from another type of
        // object would be meaningless.
        if (taken != nullptr && (ClassOf(taken)->classId != kClassIdCard ||
                                 static_cast<Card*>(taken)->background != background)) {
            Release(taken);
            taken = nullptr;
        }
        if (taken == nullptr && background != nullptr && AsPersistent(background)->owner != nullptr)
            taken = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
                AsPersistent(background)->owner, kSelGetSubObjectByNumber, CardClass,
                reinterpret_cast<intptr_t>(background), int32_t(0)));
        // From here on taken holds the reference to release and card is only borrowed. A card
        // passed in by the caller leaves taken null and is not released here.
        card = taken;
    }
    // Per-card content belongs to a card of the part's own background.
    if (shared == 0 && (card == nullptr || ClassOf(card)->classId != kClassIdCard ||
                        static_cast<Card*>(card)->background != background)) {
        Release(taken);
        return 0;
    }
    // The byte follows the store: when the content could not be moved the
    // part stays as it was and says so.
    ForgetSharedRecords(self);
    const bool moved = _GTN_SETCCSHAREDDATA(self, shared != 0, card, onEveryCard != 0);
    if (moved) self->perCard = shared != 0 ? 0 : 1;
    Release(taken);
    return moved ? 1 : 0;
}

intptr_t Cmp_GetDontSaveData(ComponentBase* self) { return self->dontSaveData; }
intptr_t Cmp_GetDontSaveInfo(ComponentBase* self) { return self->dontSaveInfo; }
intptr_t Cmp_SetDontSaveData(ComponentBase* self, uint8_t value) {
    // Compared as truth values, so a call with 5 on a part whose switch is 1 is no change and the
    // store is not bothered. The field is not written here; a real change goes through the store's
    // routine.
    if ((value != 0) != (self->dontSaveData != 0)) _GTN_SETCCDONTSAVEDATA(self, value != 0);
    return 0;
}
intptr_t Cmp_SetDontSaveInfo(ComponentBase* self, uint8_t value) {
    if ((value != 0) != (self->dontSaveInfo != 0)) _GTN_SETCCDONTSAVEINFO(self, value != 0);
    return 0;
}
// Unlike the two switches above, this one has no copy read from the part here; the store is asked
// each time.
intptr_t Cmp_GetDontSearch(ComponentBase* self) { return _GTN_GETCCDONTSEARCH(self) ? 1 : 0; }
intptr_t Cmp_SetDontSearch(ComponentBase* self, uint8_t value) {
    _GTN_SETCCDONTSEARCH(self, value != 0);
    return 0;
}

// ---- Protection ----------------------------------------------------------------------

intptr_t Cmp_GetCantModifyData(ComponentBase* self) {
    if (_GTN_ISCOPYINGSTACK()) return 0;
    if (self->perCard == 0 || self->shownOnCard == nullptr)
        return SendSuper<LevelMethod>(ComponentBaseClass, self, kSelGetCantModifyData);
    if (Send<LevelMethod>(self, kSelGetCantModifyDataFlag) != 0) return 1;
    return Send<LevelMethod>(self->shownOnCard, kSelGetCantModifyData);
}

bool InfoBit(ObjectHandle info, Selector getter) { return Send<InfoFlagGetMethod>(info, getter) != 0; }
bool SetInfoBit(ObjectHandle info, Selector setter, bool value) {
    return Send<InfoFlagSetMethod>(info, setter, uint8_t(value ? 1 : 0)) != 0;
}

// Clearing a protection: what was writable is saved, and what the loaded
// records changed while protected is read again from the file.
void DropUnsavedChanges(ComponentBase* self, uint32_t saveMask) {
    if (saveMask != 0) _GTN_SAVECCPARTS(self, saveMask, 0, 0);
    Send<ReleaseRecordsMethod>(self, kSelReleaseRecords, uint8_t(0));
}

// Turning a protection on and turning it off are different jobs. On sets the bit and saves with
// saveMode, provided the setter reported success. Off first writes the records named by clearMask,
// rereads the rest, and only then clears the bit, so that it cannot be lost in the reread.
intptr_t SetProtection(ComponentBase* self, uint8_t value, Selector getter, Selector setter, uint16_t saveMode,
                       uint32_t clearMask) {
    {
        const Retained<> hold = HoldInfoRecord(self);
        if (hold.get() == nullptr) return 0;
        if (value != 0) {
            if (SetInfoBit(hold.get(), setter, true)) Send<SaveObjectMethod>(self, kSelSaveObject, saveMode);
            return 0;
        }
        if (!InfoBit(hold.get(), getter)) return 0;
    }
    DropUnsavedChanges(self, clearMask);
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) SetInfoBit(hold.get(), setter, false);
    return 0;
}

// Clearing the data protection saves info and script, which were open to change, and leaves text
// and additional data to be reread from the file. The info protection below uses the opposite
// pair.
intptr_t Cmp_SetCantModifyDataFlag(ComponentBase* self, uint8_t value) {
    return SetProtection(self, value, kSelGetCantModifyData, kSelSetCantModifyData, kSaveDataPart,
                         kPartMaskInfo | kPartMaskScript);
}
intptr_t Cmp_SetCantModifyInfoFlag(ComponentBase* self, uint8_t value) {
    return SetProtection(self, value, kSelGetCantModifyInfo, kSelSetCantModifyInfo, kSaveInfoPart,
                         kPartMaskText | kPartMaskAddData);
}

intptr_t Cmp_SetCantModifyAllFlags(ComponentBase* self, uint8_t value) {
    bool infoWasSet = false;
    bool dataWasSet = false;
    {
        const Retained<> hold = HoldInfoRecord(self);
        if (hold.get() == nullptr) return 0;
        if (value != 0) {
            const bool info = SetInfoBit(hold.get(), kSelSetCantModifyInfo, true);
            const bool data = SetInfoBit(hold.get(), kSelSetCantModifyData, true);
            // Both parts are saved in one message. If only the info setter reports success, the
            // mode is kSaveInfoPart alone; if neither does, no save is sent.
            const uint16_t mode = uint16_t((info ? kSaveInfoPart : 0) | (data ? kSaveDataPart : 0));
            if (mode != 0) Send<SaveObjectMethod>(self, kSelSaveObject, mode);
            return 0;
        }
        // Both states are noted before the reread, since the mask depends on the combination and
        // the record they come from is let go at the end of this block.
        infoWasSet = InfoBit(hold.get(), kSelGetCantModifyInfo);
        dataWasSet = InfoBit(hold.get(), kSelGetCantModifyData);
        if (!infoWasSet && !dataWasSet) return 0;
    }
    // With both protections set nothing was writable and the mask is 0. With only the data
    // protected, info and script are saved; with only the info protected, text and additional data
    // are. The case of neither has already returned.
    const uint32_t mask = infoWasSet && dataWasSet ? 0
                          : dataWasSet             ? (kPartMaskInfo | kPartMaskScript)
                                                   : (kPartMaskText | kPartMaskAddData);
    DropUnsavedChanges(self, mask);
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() == nullptr) return 0;
    if (infoWasSet) SetInfoBit(hold.get(), kSelSetCantModifyInfo, false);
    if (dataWasSet) SetInfoBit(hold.get(), kSelSetCantModifyData, false);
    return 0;
}

// ---- Views and events ----------------------------------------------------------------

// The component view registers after the component base: a class left
// without a view class of its own takes it once it exists.
ClassRecord* ViewClassOf(ClassRecord* cls) {
    ClassRecord* viewClass = ComponentClassDataOf(cls)->viewClass;
    return viewClass != nullptr ? viewClass : _GTN_GETCLASSPTR(kClassIdComponentView);
}

// Gives null when no view class exists yet or no view could be made. Otherwise the view gets this
// part as its model before the caller sees it, and the caller owns the reference.
intptr_t Cmp_NewDefaultView(ComponentBase* self) {
    ClassRecord* viewClass = ViewClassOf(ClassOf(self));
    if (viewClass == nullptr) return 0;
    ObjectHandle view = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(viewClass, kSelNewHoldingChanges));
    if (view != nullptr) Send<ObjectArgumentMethod>(view, kSelSetModel, self);
    return reinterpret_cast<intptr_t>(view);
}

intptr_t Cmp_GetViewCount(ComponentBase* self) {
    ClassRecord* viewClass = _GTN_GETCLASSPTR(kClassIdComponentView);
    if (viewClass == nullptr) return 0;
    int32_t count = 0;
    for (ObjectHandle d : self->base.header.dependents) {
        // The places inside the header end at the first null, so counting stops there. The
        // overflow list is treated differently: a null in it is skipped and the entries after it
        // are still examined.
        if (d == nullptr) break;
        if (_GTN_ISCLASS(d, viewClass)) ++count;
    }
    for (int16_t i = 0; i < self->base.header.overflowCount; ++i) {
        ObjectHandle d = self->base.header.overflowDependents[i];
        if (d != nullptr && _GTN_ISCLASS(d, viewClass)) ++count;
    }
    return count;
}

struct EventMessage {
    Selector event;
    const char* single;
    const char* repeated;   // for a click count of 2 or more
};
const EventMessage kEventMessages[] = {
    {kSelMouseDown, "mousedown\r", "mousedoubleclick\r"},
    {kSelMouseStillDown, "mousestilldown\r", nullptr},
    {kSelMouseUp, "mouseup\r", nullptr},
    {kSelRMouseDown, "rmousedown\r", "rmousedoubleclick\r"},
    {kSelRMouseStillDown, "rmousestilldown\r", nullptr},
    {kSelRMouseUp, "rmouseup\r", nullptr},
};

// Turns a mouse event into a script message. A kSelMouseDown with click count 2 sends
// "mousedoubleclick\r" and with 1 sends "mousedown\r"; a kSelMouseUp with count 2 still sends
// "mouseup\r", as it has no repeated form. Events not in the table go to the superclass without
// the click count.
intptr_t Cmp_NotifyEvent(ComponentBase* self, Selector event, int16_t clickCount) {
    for (const EventMessage& m : kEventMessages) {
        if (m.event != event) continue;
        const char* text = m.repeated != nullptr && clickCount >= 2 ? m.repeated : m.single;
        // The length is that of the text with its closing carriage return but without the
        // terminating zero.
        SendObjectMessage(self, reinterpret_cast<const unsigned char*>(text), uint32_t(std::strlen(text)),
                          kMessagePathSystem);
        return 0;
    }
    return SendSuper<NotifyEventMethod>(ComponentBaseClass, self, kSelNotifyEvent, event);
}

// The component base's info-dialog hook takes no action.
intptr_t Cmp_InfoDialogMessage(ComponentBase*, intptr_t, intptr_t, intptr_t) { return 1; }

intptr_t Cmp_SetFindSelection(ComponentBase* self, uint32_t from, uint32_t to) {
    // The range is kept with the class and not with the part, so a new one replaces that of any
    // other part of the same class. It is stored before the notice goes out, so that a receiver
    // can read it through GetSelectionInfo.
    SendClass<ClassSelectionSetMethod>(ClassOf(self), kSelSetSelectionInfo, from, to, int16_t(-1));
    Send<ChangedMethod>(self, kSelSafeChanged, kSelSelectData, intptr_t(1));
    return 0;
}

// ---- Comparison -----------------------------------------------------------------------

intptr_t CompareRecords(ComponentBase* self, ComponentBase* other, Selector getter, uint8_t delimiter) {
    // Create is 1 here, so a comparison can make an empty record in a part that had none. That is
    // why Compare asks about additional data before coming this way. Both references are released
    // whether or not a report was made.
    ObjectHandle own = reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, getter, uint8_t(1)));
    ObjectHandle theirs = reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(other, getter, uint8_t(1)));
    Handle report = own != nullptr && theirs != nullptr ? RecordCompare(own, theirs, self, other, delimiter) : nullptr;
    Release(own);
    Release(theirs);
    return reinterpret_cast<intptr_t>(report);
}

// The result is a report that the caller owns, or 0 when there is nothing to report, which
// includes a null other part, an unknown kind and a report block that could not be allocated.
intptr_t Cmp_Compare(ComponentBase* self, ComponentBase* other, int16_t kind, uint8_t delimiter) {
    if (other == nullptr) return 0;
    switch (kind) {
        case 1:
        case 2:
            return SendSuper<PartCompareMethod>(ComponentBaseClass, self, kSelCompare, other, kind, delimiter);
        case 3:
            // A class without a content record class has no content to compare, and the getters
            // could not make a record for it.
            if (DataOf(self)->persistent.parts.partDataClass == nullptr) return 0;
            return CompareRecords(self, other, kSelGetPartDataObject, delimiter);
        case 4: {
            const bool own = Send<LevelMethod>(self, kSelHasAddData) != 0;
            const bool theirs = Send<LevelMethod>(other, kSelHasAddData) != 0;
            if (own && theirs) return CompareRecords(self, other, kSelGetAddDataObject, delimiter);
            // The two are equal at this point only when neither side has additional data, and that
            // is no difference. What is left is the case where one side alone has some.
            if (own == theirs) return 0;
            Handle report = AllocHandle(0);
            if (report == nullptr) return 0;
            const auto* none = "no additional data"_counted;
            const auto* empty = reinterpret_cast<const unsigned char*>("");
            // The first text speaks for the other part and the second for this one. If only this
            // part has additional data, the words "no additional data" therefore stand in the
            // first place.
            ReportPropertyChange(report, "adddata"_counted,
                                 theirs ? empty : none, own ? empty : none, delimiter);
            return reinterpret_cast<intptr_t>(report);
        }
        default:
            return 0;
    }
}

// ---- Life -----------------------------------------------------------------------------

intptr_t Cmp_Init(ComponentBase* self) {
    SendSuper<OperationMethod>(ComponentBaseClass, self, kSelInit);
    self->shownOnCard = nullptr;
    // Both content fields must be null before any setter runs, because AttachContentRecord would
    // otherwise send a message to the leftover pointer and release it.
    self->partData = nullptr;
    self->addData = nullptr;
    self->perCard = 0;
    self->dontSaveData = 0;
    self->dontSaveInfo = 0;
    self->dataModified = 0;
    self->dataFormat = kInitialDataFormat;
    return 0;
}

intptr_t Cmp_Free(ComponentBase* self) {
    if (self->base.storeRecord != nullptr) _GTN_FREECC(self);
    // The maps are keyed by the object's address, so the part has to be out of them before its
    // memory goes. A later object at the same address would otherwise be taken for a member that
    // has already joined.
    LeaveShared(self, kSharedInfo);
    LeaveShared(self, kSharedScript);
    Release(self->shownOnCard);
    self->shownOnCard = nullptr;
    // Detaching takes the part out of the record's dependents as well as releasing it, so a record
    // that others still hold does not go on sending messages to a freed part.
    AttachContentRecord(self, self->partData, nullptr);
    AttachContentRecord(self, self->addData, nullptr);
    // Comes last because everything above still reads the part's fields.
    return SendSuper<OperationMethod>(ComponentBaseClass, self, kSelFree);
}

// ---- Class operations -------------------------------------------------------------

ComponentClassData* CD(ClassRecord* cls) { return ComponentClassDataOf(cls); }

// Gives 0 for a class that names no companion, which is how InitClass leaves it. A created
// companion belongs to the caller.
intptr_t C_NewCompanionObject(ClassRecord* cls) {
    ClassRecord* companion = CD(cls)->companionClass;
    return companion != nullptr ? reinterpret_cast<intptr_t>(NewObject(companion)) : 0;
}
intptr_t C_GetDefaultLayer(ClassRecord* cls) { return CD(cls)->defaultLayer; }
intptr_t C_SetDefaultLayer(ClassRecord* cls, uint8_t layer) {
    CD(cls)->defaultLayer = layer;
    return 0;
}
intptr_t C_GetHelpContextID(ClassRecord* cls) { return CD(cls)->helpContextId; }
intptr_t C_GetHelpFileName(ClassRecord*) { return 0; }
intptr_t C_GetPartClassWord(ClassRecord* cls, int16_t* word) {
    if (word != nullptr) *word = CD(cls)->classWord;
    return 0;
}
// Each output pointer may be null, so a caller can ask for one value alone. The module value comes
// from the class record and not from the component class data, and the word is always 0.
intptr_t C_GetToolInfo(ClassRecord* cls, uint32_t* toolId, uintptr_t* module, int16_t* word) {
    if (toolId != nullptr) *toolId = CD(cls)->toolId;
    if (module != nullptr) *module = cls->reserved;
    if (word != nullptr) *word = 0;
    return 0;
}
intptr_t C_SetToolId(ClassRecord* cls, uint32_t toolId) {
    CD(cls)->toolId = toolId;
    return 0;
}
intptr_t C_GetViewClass(ClassRecord* cls) { return reinterpret_cast<intptr_t>(ViewClassOf(cls)); }
intptr_t C_SetViewClass(ClassRecord* cls, ClassRecord* viewClass) {
    CD(cls)->viewClass = viewClass;
    return 0;
}
intptr_t C_SetSelectionInfo(ClassRecord* cls, uint32_t from, uint32_t to, int16_t word) {
    CD(cls)->selectionFrom = from;
    CD(cls)->selectionTo = to;
    CD(cls)->selectionWord = word;
    return 0;
}
intptr_t C_GetSelectionInfo(ClassRecord* cls, uint32_t* from, uint32_t* to, int16_t* word) {
    if (from != nullptr) *from = CD(cls)->selectionFrom;
    if (to != nullptr) *to = CD(cls)->selectionTo;
    if (word != nullptr) *word = CD(cls)->selectionWord;
    return 0;
}

// ---- Filters: the registries of the part's class (class variables) ----------------

intptr_t C_RegisterFilterProc(ClassRecord* cls, uint8_t kind, const unsigned char* name, const unsigned char* tag,
                              ComponentImportHandler handler) {
    return reinterpret_cast<intptr_t>(RegisterFilterProc(cls, &CD(cls)->filters, kind, name, tag, handler));
}
intptr_t C_GetFilterCount(ClassRecord* cls, uint8_t kind) { return GetFilterCount(&CD(cls)->filters, kind); }
intptr_t C_GetFilter(ClassRecord* cls, uint8_t kind, const unsigned char* name, unsigned char* tag) {
    return GetFilter(&CD(cls)->filters, kind, name, tag);
}
intptr_t C_GetFilterInfo(ClassRecord* cls, uint8_t kind, int32_t index, unsigned char* name, unsigned char* tag) {
    return reinterpret_cast<intptr_t>(GetFilterInfo(&CD(cls)->filters, kind, index, name, tag));
}
intptr_t C_ImportData(ClassRecord* cls, const unsigned char* fileName, unsigned char* filterName,
                      ScriptValue* content) {
    // Takes a class instead of a part and puts the result into the caller's content value; Import
    // below writes into an existing part.
    return ImportData(cls, &CD(cls)->filters, fileName, filterName, content);
}
intptr_t Cmp_CanImport(ComponentBase* self, const unsigned char* name) {
    return CanImport(self, &DataOf(self)->filters, name) ? 1 : 0;
}
intptr_t Cmp_CanExport(ComponentBase* self, const unsigned char* name) {
    return CanExport(&DataOf(self)->filters, name) ? 1 : 0;
}
intptr_t Cmp_Import(ComponentBase* self, ChunkList* chunk, uint16_t putMode, const unsigned char* fileName,
                    unsigned char* filterName) {
    return ImportIntoPart(self, ClassOf(self), &DataOf(self)->filters, chunk, putMode, fileName, filterName) ? 1 : 0;
}

intptr_t Cmp_InitClass(ClassRecord* cls) {
    ComponentClassData* data = CD(cls);
    // Added to the flags already present, so settings made before this point remain.
    data->persistent.parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage | kNeedsDefaultName;
    // The info and script classes are looked up just once here, without the later lookup that
    // ViewClassOf gives the view class, so both should be registered before this class.
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdComponentInfo);
    data->persistent.parts.scriptClass = _GTN_GETCLASSPTR(kClassIdClassScript);
    // Null while the component view is not registered (it registers after
    // this class); NewDefaultView and GetViewClass then look it up.
    data->viewClass = _GTN_GETCLASSPTR(kClassIdComponentView);
    data->companionClass = nullptr;
    data->styleWords = nullptr;
    data->styleNames = nullptr;
    // Starts with no filters at all. What RegisterFilterProc adds later is freed again in
    // ExitClass.
    data->filters = FilterRegistries{};
    data->toolId = kComponentToolId;
    data->helpContextId = kComponentHelpContextId;
    data->classWord = kComponentClassWord;
    data->defaultLayer = kCardLayer;
    data->countedOnCards = 0;
    data->selectionFrom = data->selectionTo = 0;
    data->selectionWord = 0;
    InternPropertyNames(kPropertyWords, data->propertyIds, kComponentPropertyWordCount, kObjectPropertyKind);
    // A second copy for ComponentPropertyId, which has no class argument to find the class data
    // with. The ids are narrowed to 16 bits here and must fit.
    for (int i = 0; i < kComponentPropertyWordCount; ++i) g_propertyIds[i] = int16_t(data->propertyIds[i]);
    SetOwnPropertyIds(cls, data->propertyIds, kComponentPropertyWordCount);
    // The style word is interned a second time as a class property. That id has its own field and
    // is separate from the object property id stored under kCmpStyle.
    data->styleClassPropertyId = uint16_t(InternClassPropertyName(kPropertyWords[kCmpStyle]));
    return 0;
}

intptr_t Cmp_ExitClass(ClassRecord* cls) {
    // The registries are freed before the superclass runs, while the class data that holds them is
    // still in place.
    FreeFilterRegistries(cls, &CD(cls)->filters);
    return SendSuper<ClassOperationMethod>(ComponentBaseClass, cls, kSelExitClass);
}

// Selectors introduced at this level, for parts and for the class itself. Several share one
// function where the neutral answer is the same, so changing Cmp_Zero would alter click queries,
// line numbers and printing together.
const MethodBinding kNewOperations[] = {
    Bind<&Cmp_CanExport>(kSelCanExport),
    Bind<&Cmp_CanImport>(kSelCanImport),
    Bind<&Cmp_True>(kSelCanUseColors),
    Bind<&ComponentDeleteData>(kSelDeleteData),
    Bind<&Cmp_Export>(kSelExport),
    Bind<&Cmp_GetAddData>(kSelGetAddData),
    Bind<&Cmp_GetAddDataObject>(kSelGetAddDataObject),
    Bind<&Cmp_GetBackColor>(kSelGetBackColor),
    Bind<&Cmp_GetChunkDesc>(kSelGetChunkDesc),
    Bind<&Cmp_Zero>(kSelGetClickChunkDesc),
    Bind<&Cmp_Zero>(kSelGetClickData),
    Bind<&Cmp_Zero>(kSelGetClickLineDesc),
    Bind<&Cmp_GetColorMode>(kSelGetColorMode),
    Bind<&ComponentGetData>(kSelGetData),
    Bind<&Cmp_GetDataFormat>(kSelGetDataFormat),
    Bind<&Cmp_NoSelectedData>(kSelGetSelectedData),
    Bind<&Cmp_GetShownOnCard>(kSelGetShownOnCard),
    Bind<&Cmp_GetDontSaveData>(kSelGetDontSaveData),
    Bind<&Cmp_GetDontSaveInfo>(kSelGetDontSaveInfo),
    Bind<&Cmp_GetDontSearch>(kSelGetDontSearch),
    Bind<&Cmp_GetEnable>(kSelGetEnable),
    Bind<&Cmp_GetForeColor>(kSelGetForeColor),
    Bind<&Cmp_GetLayer>(kSelGetLayer),
    Bind<&Cmp_GetLineDesc>(kSelGetLineDesc),
    Bind<&Cmp_Zero>(kSelGetLineNo),
    Bind<&Cmp_GetStyleNameTable>(kSelGetStyleNameTable),
    Bind<&Cmp_GetDataHandle>(kSelGetDataHandle),
    Bind<&Cmp_GetTextRange>(kSelGetTextRange),
    Bind<&Cmp_GetPartDataObject>(kSelGetPartDataObject),
    Bind<&Cmp_CanEditData>(kSelCanEditData),
    Bind<&Cmp_GetSharedData>(kSelGetSharedData),
    Bind<&Cmp_GetStyle>(kSelGetStyle),
    Bind<&Cmp_GetStyleTable>(kSelGetStyleTable),
    Bind<&Cmp_GetTextColor>(kSelGetTextColor),
    Bind<&Cmp_GetVCard>(kSelGetVCard),
    Bind<&Cmp_GetViewCount>(kSelGetViewCount),
    Bind<&Cmp_GetVisualInfo>(kSelGetVisualInfo),
    Bind<&Cmp_Import>(kSelImport),
    Bind<&Cmp_IsBkgndObject>(kSelIsBkgndObject),
    Bind<&Cmp_NewDefaultView>(kSelNewDefaultView),
    Bind<&Cmp_ResetDataModified>(kSelResetDataModified),
    Bind<&Cmp_SelectData>(kSelSelectData),
    Bind<&Cmp_SetAddData>(kSelSetAddData),
    Bind<&Cmp_SetAddDataModified>(kSelSetAddDataModified),
    Bind<&Cmp_SetAddDataObject>(kSelSetAddDataObject),
    Bind<&Cmp_SetBackColor>(kSelSetBackColor),
    Bind<&Cmp_SetCantModifyAllFlags>(kSelSetCantModifyAllFlags),
    Bind<&Cmp_SetColorMode>(kSelSetColorMode),
    Bind<&ComponentSetData>(kSelSetData),
    Bind<&Cmp_SetDataFormat>(kSelSetDataFormat),
    Bind<&Cmp_NoSelectedData>(kSelSetSelectedData),
    Bind<&Cmp_SetShownOnCard>(kSelSetShownOnCard),
    Bind<&Cmp_SetDontSaveData>(kSelSetDontSaveData),
    Bind<&Cmp_SetDontSaveInfo>(kSelSetDontSaveInfo),
    Bind<&Cmp_SetDontSearch>(kSelSetDontSearch),
    Bind<&Cmp_SetEnable>(kSelSetEnable),
    Bind<&Cmp_SetFindSelection>(kSelSetFindSelection),
    Bind<&Cmp_SetForeColor>(kSelSetForeColor),
    Bind<&Cmp_MarkDataChanged>(kSelMarkDataChanged),
    Bind<&Cmp_SetDataHandle>(kSelSetDataHandle),
    Bind<&Cmp_SetPartDataModified>(kSelSetPartDataModified),
    Bind<&Cmp_SetPartDataObject>(kSelSetPartDataObject),
    Bind<&Cmp_SetSharedData>(kSelSetSharedData),
    Bind<&Cmp_SetStyle>(kSelSetStyle),
    Bind<&Cmp_SetTextColor>(kSelSetTextColor),
    Bind<&Cmp_Zero>(kSelPrint),
    Bind<&Cmp_Zero>(kSelPrintSelection),
    Bind<&Cmp_False>(kSelCanPaint),
    Bind<&C_NewCompanionObject>(kSelNewCompanionObject),
    Bind<&C_GetDefaultLayer>(kSelGetDefaultLayer),
    Bind<&C_GetHelpContextID>(kSelGetHelpContextID),
    Bind<&C_GetHelpFileName>(kSelGetHelpFileName),
    Bind<&C_GetPartClassWord>(kSelGetPartClassWord),
    Bind<&C_GetToolInfo>(kSelGetToolInfo),
    Bind<&C_GetViewClass>(kSelGetViewClass),
    Bind<&C_ImportData>(kSelImportData),
    Bind<&C_SetDefaultLayer>(kSelSetDefaultLayer),
    Bind<&C_SetToolId>(kSelSetToolId),
    Bind<&C_SetViewClass>(kSelSetViewClass),
    Bind<&C_RegisterFilterProc>(kSelRegisterFilterProc),
    Bind<&C_GetFilterCount>(kSelGetFilterCount),
    Bind<&C_GetFilter>(kSelGetFilter),
    Bind<&C_GetFilterInfo>(kSelGetFilterInfo),
    Bind<&C_SetSelectionInfo>(kSelSetSelectionInfo),
    Bind<&C_GetSelectionInfo>(kSelGetSelectionInfo),
};
// Ties the table to its expected length, so that a binding added or lost by accident stops the
// build. Change the number together with the table.
static_assert(std::size(kNewOperations) == 85);

// Selectors that the superclass answers too. Methods that call SendSuper belong here, since they
// count on an implementation above them for the same selector.
const MethodBinding kOverrides[] = {
    Bind<&Cmp_Delete>(kSelDelete),
    Bind<&Cmp_Free>(kSelFree),
    Bind<&Cmp_GetCantModifyData>(kSelGetCantModifyData),
    Bind<&Cmp_GetParentObject>(kSelGetParentObject),
    Bind<&Cmp_GetInfoObject>(kSelGetInfoObject),
    Bind<&Cmp_GetName>(kSelGetName),
    Bind<&Cmp_GetNumber>(kSelGetNumber),
    Bind<&Cmp_GetLongName>(kSelGetLongName),
    Bind<&ComponentGetPropertyById>(kSelGetPropertyById),
    Bind<&Cmp_GetScriptObject>(kSelGetScriptObject),
    Bind<&Cmp_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&Cmp_Init>(kSelInit),
    Bind<&Cmp_ReleaseRecords>(kSelReleaseRecords),
    Bind<&Cmp_SaveObject>(kSelSaveObject),
    Bind<&Cmp_SaveObjectToHandle>(kSelSaveObjectToHandle),
    Bind<&Cmp_NotifyEvent>(kSelNotifyEvent),
    Bind<&Cmp_SetCantModifyDataFlag>(kSelSetCantModifyDataFlag),
    Bind<&Cmp_SetCantModifyInfoFlag>(kSelSetCantModifyInfoFlag),
    Bind<&Cmp_SetMasterObject>(kSelSetMasterObject),
    Bind<&Cmp_SetName>(kSelSetName),
    Bind<&Cmp_SetNumber>(kSelSetNumber),
    Bind<&ComponentSetPropertyById>(kSelSetPropertyById),
    Bind<&Cmp_Compare>(kSelCompare),
    Bind<&Cmp_InitClass>(kSelInitClass),
    Bind<&Cmp_ExitClass>(kSelExitClass),
};
static_assert(std::size(kOverrides) == 25);

}  // namespace

// Answers -1 until InitClass has run. The argument is used as an index without a range check, so
// it must be one of the enumerated words.
int16_t ComponentPropertyId(ComponentPropertyWord which) { return g_propertyIds[which]; }

// Supplies the place where the class pointer is kept, and the sizes of class data and instance.
// Fields added to ComponentBase are covered by the sizeof, but each new one still needs a starting
// value in Init.
const ClassRegistration kComponentBaseRegistration = {
    &ComponentBaseClass, kComponentClassDataSize, sizeof(ComponentBase), kNewOperations, kOverrides,
    &Cmp_InitClass, nullptr,
};
