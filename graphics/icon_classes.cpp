/*
 * Stores icons as data inside stack records and turns them, or resources, files and system icons,
 * into something that can be drawn. An icon item passes its data requests to its info record,
 * which owns the bytes and reads and writes them after the superclass part. The drawable object
 * holds either an icon handle or data with an optional mask; the load methods fill these and
 * drawing picks whichever is present, splitting or masking the data on first need. Data crosses
 * between item and icon as copies, so each side frees its own. The registrations at the end
 * connect the method tables to the class runtime.
 */
#include "graphics/icon_classes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/bit_copies.h"
#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/icon_files.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/record_reports.h"
#include "objects/storage_classes.h"
#include "platform/util/counted_text.h"
#include "platform/util/owned_memory.h"
#include "stackdb/keva.h"

// Each pointer is handed by address to its registration at the end, and the methods pass it to
// SendSuper to name the class whose superclass is meant.
ClassRecord* IconDataClass = nullptr;
ClassRecord* IconInfoClass = nullptr;
ClassRecord* IconClass = nullptr;
ClassRecord* IconLibraryClass = nullptr;

namespace {

// Handles of a record's data are moved in and out as copies.
Handle CopyOf(Handle h) { return h != nullptr ? DuplicateHandle(h) : nullptr; }

// Two nulls are equal, but null and an existing empty handle are not. Sizes are compared before
// the bytes, so memcmp stays inside both blocks.
bool SameBytes(Handle a, Handle b) {
    if (a == nullptr || b == nullptr) return a == b;
    const uint32_t n = GetHandleSize(a);
    return n == GetHandleSize(b) && std::memcmp(HandleData(a), HandleData(b), n) == 0;
}

// ---- IconInfo --------------------------------------------------------------------

void ClearIconData(IconInfo* self) {
    FreeHandle(self->data);
    self->data = nullptr;
    self->kind = kIconNone;
}

// The caller owns the returned copy and must free it; kind may be null when it is not wanted.
intptr_t IconInfo_GetResData(IconInfo* self, int16_t* kind) {
    if (kind) *kind = self->kind;
    return reinterpret_cast<intptr_t>(CopyOf(self->data));
}

// The copy is made before the old data is freed, so a failed allocation leaves the icon as it was,
// and passing in the record's own handle works too. A null handle clears the icon, and the kind
// given with it is ignored. The record is marked modified before the change message goes out.
intptr_t IconInfo_SetResData(IconInfo* self, Handle data, int16_t kind) {
    Handle copy = nullptr;
    if (data != nullptr) {
        copy = DuplicateHandle(data);
        if (copy == nullptr) return 0;
    }
    FreeHandle(self->data);
    self->data = copy;
    self->kind = copy != nullptr ? kind : int16_t(kIconNone);
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, kSelSetResData, intptr_t(self->kind));
    return 1;
}

// Extends the superclass's report instead of building one. With no report or no other record there
// is nothing to add to or compare with, so the superclass's answer is returned unchanged.
intptr_t IconInfo_Compare(IconInfo* self, IconInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                          uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(IconInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportNumberChange(report, other->kind, self->kind, "Info: IconDataType"_counted, delimiter);
    if (!SameBytes(self->data, other->data)) {
        static constexpr char kLine[] = "Info: IconData\r";
        // The old size is taken before the resize, as it is where the new line begins; n leaves
        // out the terminating zero. If the handle cannot grow, the report goes back without this
        // line.
        const uint32_t at = GetHandleSize(report), n = sizeof kLine - 1;
        if (ResizeHandle(report, at + n)) std::memcpy(static_cast<uint8_t*>(HandleData(report)) + at, kLine, n);
    }
    return reinterpret_cast<intptr_t>(report);
}

// The data is freed before the superclass's Free, while the object's fields can still be used.
intptr_t IconInfo_Free(IconInfo* self) {
    ClearIconData(self);
    return SendSuper<OperationMethod>(IconInfoClass, self, kSelFree);
}

// The fields are assigned directly because a new object has no earlier handle to free; SetDefault,
// which may find data, goes through ClearIconData instead.
intptr_t IconInfo_Init(IconInfo* self) {
    SendSuper<OperationMethod>(IconInfoClass, self, kSelInit);
    self->data = nullptr;
    self->kind = kIconNone;
    return 0;
}

intptr_t IconInfo_SetDefault(IconInfo* self) {
    SendSuper<SetDefaultMethod>(IconInfoClass, self, kSelSetDefault);
    ClearIconData(self);
    return 0;
}

uint32_t DataLength(const IconInfo* self) { return self->data ? GetHandleSize(self->data) : 0; }

// Must agree with what WriteRecord puts out: the superclass part, the 8-byte header and the padded
// data. With 5 data bytes, that is base + 8 + 8.
intptr_t IconInfo_GetRecordSize(IconInfo* self, uint8_t portable) {
    const uint32_t base =
        uint32_t(SendSuper<GetRecordSizeMethod>(IconInfoClass, self, kSelGetRecordSize, portable));
    return intptr_t(base + kIconPartHeaderSize + StoredBlockSize(DataLength(self)));
}

// The superclass writes first and answers the offset where its part ends, which is where the icon
// part starts. An icon without data is written with kIconNone and length 0, so kind and data
// cannot disagree in the record.
intptr_t IconInfo_WriteRecord(IconInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<WriteRecordMethod>(IconInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    const uint32_t n = DataLength(self);
    out.U16(kIconPartVersion);
    out.I16(n != 0 ? self->kind : int16_t(kIconNone));
    out.U32(n);
    out.Block(n ? HandleData(self->data) : nullptr, n);
    return out.Result();
}

intptr_t IconInfo_ReadRecord(IconInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                             uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(IconInfoClass, self, kSelReadRecord, buffer,
                                                                offset, length, portable));
    // The superclass's end offset must lie within this record, otherwise the subtraction below
    // would wrap. With offset 100, length 60 and an end at 140, 40 bytes are used and 20 remain
    // for the icon part.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    uint16_t version = 0;
    int16_t kind = kIconNone;
    uint32_t n = 0;
    if (!in.U16(&version) || !in.I16(&kind) || !in.U32(&n) || version != kIconPartVersion) return kRecordFailed;
    // The whole padded block is taken, so the reader ends after the padding, but only n bytes are
    // copied into the handle.
    const uint8_t* bytes = in.Take(StoredBlockSize(n));
    if (bytes == nullptr && n != 0) return kRecordFailed;
    Handle data = nullptr;
    if (n != 0) {
        data = AllocHandle(n);
        if (data == nullptr) return kRecordFailed;
        std::memcpy(HandleData(data), bytes, n);
    }
    // The old data is let go only once the header, the bytes and the allocation have all
    // succeeded, so a failure before this keeps the old icon data. The superclass part has already
    // been read by then.
    FreeHandle(self->data);
    self->data = data;
    self->kind = data != nullptr ? kind : int16_t(kIconNone);
    return intptr_t(in.Result());
}

const MethodBinding kIconInfoOperations[] = {
    Bind<&IconInfo_GetResData>(kSelGetResData),
    Bind<&IconInfo_SetResData>(kSelSetResData),
};

const MethodBinding kIconInfoOverrides[] = {
    Bind<&IconInfo_Compare>(kSelCompare),
    Bind<&IconInfo_Free>(kSelFree),
    Bind<&IconInfo_Init>(kSelInit),
    Bind<&IconInfo_SetDefault>(kSelSetDefault),
    Bind<&IconInfo_GetRecordSize>(kSelGetRecordSize),
    Bind<&IconInfo_WriteRecord>(kSelWriteRecord),
    Bind<&IconInfo_ReadRecord>(kSelReadRecord),
};

// ---- IconData ----------------------------------------------------------------------

// The item's info record, loaded when needed; null when it cannot be.
ObjectHandle InfoOf(PersistentObject* self) {
    if (self->infoRecord == nullptr) _GTN_GETRESITEMINFORECORD(self, true);
    return self->infoRecord;
}

// Without an info record the answer is the same as for an item with no icon: kind kIconNone and no
// handle.
intptr_t IconData_GetResData(PersistentObject* self, int16_t* kind) {
    ObjectHandle info = InfoOf(self);
    if (info == nullptr) {
        if (kind) *kind = kIconNone;
        return 0;
    }
    return Send<GetResDataMethod>(info, kSelGetResData, kind);
}

intptr_t IconData_SetResData(PersistentObject* self, Handle data, int16_t kind) {
    ObjectHandle info = InfoOf(self);
    return info != nullptr ? Send<SetResDataMethod>(info, kSelSetResData, data, kind) : 0;
}

// Uses the class pointer if it is already set and otherwise looks the class up by its id, so this
// does not depend on IconInfo having been set up first.
intptr_t IconData_InitClass(ClassRecord* cls) {
    PersistentClassData* data = PersistentClassDataOf(cls);
    data->parts.infoClass = IconInfoClass != nullptr ? IconInfoClass : _GTN_GETCLASSPTR(kClassIdIconInfo);
    SetPersistentClassNames(cls, "icon"_counted, nullptr, nullptr, "Icon"_counted);
    return 0;
}

const MethodBinding kIconDataOverrides[] = {
    Bind<&IconData_GetResData>(kSelGetResData),
    Bind<&IconData_SetResData>(kSelSetResData),
    Bind<&IconData_InitClass>(kSelInitClass),
};

// ---- IconLibrary ---------------------------------------------------------------------

intptr_t IconLibrary_Free(PersistentObject* self) {
    ClassRecord* stackClass = _GTN_GETCLASSPTR(kClassIdStack);
    ObjectHandle owner = self->owner;
    if (owner != nullptr && stackClass != nullptr && _GTN_ISSUPERCLASS(ClassOf(owner), stackClass)) {
        auto* stack = static_cast<StackObjectFields*>(owner);
        if (stack->resourceMaster == self) stack->resourceMaster = nullptr;
    }
    return SendSuper<OperationMethod>(IconLibraryClass, self, kSelFree);
}

// A library answers with its owner's long name. With no owner, the length byte is set to 0, which
// makes the buffer an empty counted string.
intptr_t IconLibrary_GetLongName(PersistentObject* self, uint8_t longFlag, int16_t form, unsigned char* buffer) {
    if (self->owner == nullptr) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    return Send<GetLongNameMethod>(self->owner, kSelGetLongName, longFlag, form, buffer);
}

intptr_t IconLibrary_InitClass(ClassRecord* cls) {
    ResourceClassDataOf(cls)->itemClass = IconDataClass != nullptr ? IconDataClass : _GTN_GETCLASSPTR(kClassIdIconData);
    return 0;
}

const MethodBinding kIconLibraryOverrides[] = {
    Bind<&IconLibrary_Free>(kSelFree),
    Bind<&IconLibrary_GetLongName>(kSelGetLongName),
    Bind<&IconLibrary_InitClass>(kSelInitClass),
};

// ---- Icon ---------------------------------------------------------------------------

// The order LoadFromModule tries the kinds when none is given; `reserved`
// 1: the kind is made into an icon handle, 0: only its data is loaded.
const ResourceKind kIconKinds[] = {
    {kIconWindowsImage, 1},
    {kIconMono, 0},
    {kIconColorRecord, 0},
    {kNoResourceKind, 0},
};

// The live icon objects, added by Init and taken out by Free. The list does not own them; it
// serves CountIconObjects.
std::vector<IconObject*> g_icons;

void ForgetHandle(IconObject* self) {
    Resource& r = self->resource;
    auto icon = SlotAs<win::HICON>(r.handle);
    // System icons are shared, and so is their number; an icon made here is
    // this object's alone.
    if (icon != nullptr && r.releaseHandle) {
        // The slot is given up before the icon is destroyed, so its number does not go on naming a
        // dead icon.
        ReleaseHandleSlot(icon);
        DestroyIconIfAny(icon);
    }
    r.handle = 0;
    r.releaseHandle = 0;
}

void ForgetData(IconObject* self) {
    FreeHandle(self->data);
    FreeHandle(self->mask);
    self->data = self->mask = nullptr;
}

// Pass true for owned when the icon was made for this object and must be destroyed with it, false
// for a shared system icon. Any handle held before is let go first.
void KeepHandle(IconObject* self, win::HICON icon, bool owned) {
    ForgetHandle(self);
    self->resource.handle = HandleSlot(icon);
    self->resource.releaseHandle = owned ? 1 : 0;
}

void Store(IconObject* self, ModuleHandle module, int16_t number, int16_t kind) {
    self->resource.module = module;
    self->resource.number = number;
    self->resource.kind = kind;
}

// With no kind given, the table is walked until something loads; with a kind given, just its entry
// is tried, and a kind not in the table answers 0. Success answers the handle's number when an
// icon handle was made and 1 when data was loaded. Fields change only after a load has worked, so
// a failed call leaves the object as it was.
intptr_t Icon_LoadFromModule(IconObject* self, int16_t number, ModuleHandle module, int16_t kind) {
    for (const ResourceKind* entry = kIconKinds; entry->kind != kNoResourceKind; ++entry) {
        if (kind != kNoResourceKind && entry->kind != kind) continue;
        if (entry->kind == kIconWindowsImage) {
            if (win::HICON icon = MakeIconFromResource(uint16_t(number), module, entry->kind)) {
                KeepHandle(self, icon, true);
                Store(self, module, number, entry->kind);
                return intptr_t(self->resource.handle);
            }
            // A given kind 9 still tries the image's data.
            if (kind == kNoResourceKind) continue;
        }
        if (Handle data = LoadIconData(uint16_t(number), module, entry->kind)) {
            ForgetData(self);
            self->data = data;
            Store(self, module, number, entry->kind);
            return 1;
        }
        if (kind != kNoResourceKind) return 0;
    }
    return 0;
}

intptr_t Icon_LoadByID(IconObject* self, int16_t number) {
    win::HICON icon = LoadSystemIcon(number);
    // A number that names no system icon finds nothing (no blank icon).
    if (icon == nullptr) return 0;
    // System icons are not owned, so ForgetHandle later clears the number without destroying the
    // icon. The null module recorded next marks no module as the source.
    KeepHandle(self, icon, false);
    Store(self, nullptr, number, kIconWindowsImage);
    return 1;
}

// Id 0 means that the name is unknown. The load goes through Send, so a subclass that overrides
// LoadByID is respected.
intptr_t Icon_LoadByName(IconObject* self, const unsigned char* name) {
    const uint16_t id = SystemIconIdByName(name);
    return id != 0 ? Send<LoadByIDMethod>(self, kSelLoadByID, int16_t(id)) : 0;
}

// The image is kept whole; Draw splits it into colour part and mask when it is first needed. An
// unreadable file leaves the icon unchanged.
intptr_t Icon_LoadFromFile(IconObject* self, const unsigned char* path) {
    if (path == nullptr) return 0;
    Handle image = ReadIcoFile(path, 0, nullptr);
    if (image == nullptr) return 0;
    ForgetData(self);
    self->data = image;
    self->resource.kind = kIconWindowsImage;
    return 1;
}

intptr_t Icon_LoadFromObject(IconObject* self, ObjectHandle item) {
    if (item == nullptr) return 0;
    int16_t kind = kIconNone;
    // GetResData hands over a new handle. OwnedHandle frees it on every return path except the one
    // that releases it to self->data.
    OwnedHandle data(reinterpret_cast<Handle>(Send<GetResDataMethod>(item, kSelGetResData, &kind)));
    ForgetData(self);
    if (!data || kind == kIconNone) {
        self->resource.kind = kIconNone;
        return 0;
    }
    if (kind & kIconSplitFlag) {
        // The mask comes first: its length, then its bytes.
        const uint32_t size = GetHandleSize(data.get());
        const uint8_t* p = static_cast<const uint8_t*>(HandleData(data.get()));
        uint32_t m = 0;
        if (size >= 4) m = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        // Testing size < 4 first keeps size - 4 from wrapping, and the limit on m does the same
        // for size - 4 - m below. With size 300 and m 128, the mask is bytes 4 to 131 and the
        // remaining 168 bytes are the colour part.
        if (size < 4 || m > size - 4) {
            self->resource.kind = kIconNone;
            return 0;
        }
        // Both blocks are obtained before either is given to the object, so it never ends up with
        // a mask but no data.
        OwnedHandle mask(AllocHandle(m)), rest(AllocHandle(size - 4 - m));
        if (!mask || !rest) return 0;
        std::memcpy(HandleData(mask.get()), p + 4, m);
        std::memcpy(HandleData(rest.get()), p + 4 + m, size - 4 - m);
        self->mask = mask.release();
        self->data = rest.release();
        // The flag describes just the stored, joined form. In memory the separate mask says the
        // same, Draw compares the plain kind, and SaveToObject puts the flag back.
        kind = int16_t(kind & ~kIconSplitFlag);
    } else {
        self->data = data.release();
    }
    self->resource.kind = kind;
    return 1;
}

// Saves one of three forms: no data clears the item, data alone goes as it is, and data with a
// mask is joined into the layout LoadFromObject takes apart. A Windows image that Draw has split
// is therefore saved split.
intptr_t Icon_SaveToObject(IconObject* self, ObjectHandle item) {
    if (item == nullptr) return 0;
    if (self->data == nullptr)
        return Send<SetResDataMethod>(item, kSelSetResData, static_cast<Handle>(nullptr), int16_t(kIconNone));
    if (self->mask == nullptr)
        return Send<SetResDataMethod>(item, kSelSetResData, self->data, self->resource.kind);
    const uint32_t m = GetHandleSize(self->mask), n = GetHandleSize(self->data);
    // Room for the 4-byte mask length, the mask and the data: a 128-byte mask and 512 bytes of
    // data need 644. The length is written lowest byte first, here 128, 0, 0, 0. The joined block
    // is freed on return, so the receiver has to keep its own copy, as IconInfo does.
    OwnedHandle joined(AllocHandle(4 + m + n));
    if (!joined) return 0;
    uint8_t* p = static_cast<uint8_t*>(HandleData(joined.get()));
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(m >> (8 * i));
    std::memcpy(p + 4, HandleData(self->mask), m);
    std::memcpy(p + 4 + m, HandleData(self->data), n);
    return Send<SetResDataMethod>(item, kSelSetResData, joined.get(), int16_t(self->resource.kind | kIconSplitFlag));
}

// The name must point to a writable buffer. The superclass's name wins if it is not empty;
// otherwise the number is looked up among the system icons.
intptr_t Icon_GetName(IconObject* self, unsigned char* name) {
    if (SendSuper<ResourceNameMethod>(IconClass, self, kSelResourceGetName, name) != 0 && name[0] != 0) return 1;
    name[0] = 0;
    // Numbers are stored signed, so the cast brings back ids above 32767: a stored -25536 is id
    // 40000.
    return GetSystemIconName(uint16_t(self->resource.number), name) ? 1 : 0;
}

// The cell is 32 by 32 with its top left corner at the point; for v 10 and h 20 it runs from 10,
// 20 to 42, 52.
void FillGreyCell(PortPoint point) {
    const PortRect cell{point.v, point.h, int16_t(point.v + 32), int16_t(point.h + 32)};
    DrawRectFill(cell, StandardPattern(LightGrayPattern));
}

// Tries the icon handle first, then the data, and falls back to a grey cell. Drawing can change
// the object, because a late load, a split image and a computed mask are all kept for the next
// call.
intptr_t Icon_Draw(IconObject* self, const PortPoint* at, uint8_t invert) {
    if (at == nullptr) return 0;
    const PortPoint point = *at;
    Resource& r = self->resource;
    // An icon with nothing loaded yet is fetched from its source object now. r refers to the
    // object's own resource, so the tests below see the kind that this load sets.
    if (r.kind == kIconNone && r.source != nullptr)
        Send<ResourceObjectMethod>(self, kSelLoadFromObject, r.source);
    if (r.kind == kIconWindowsImage) {
        if (auto icon = SlotAs<win::HICON>(r.handle)) {
            PlotIcon(icon, point, invert != 0);
            return 0;
        }
        // A missing mask means the image has not been split yet. On success the two parts replace
        // the whole image, so this happens once; on failure the image stays and the grey cell is
        // drawn.
        if (self->mask == nullptr && self->data != nullptr) {
            Handle color = nullptr, mask = nullptr;
            if (SplitIconImage(self->data, &color, &mask)) {
                FreeHandle(self->data);
                self->data = color;
                self->mask = mask;
            }
        }
        if (self->mask != nullptr && self->data != nullptr) {
            HandleLock mask(self->mask);
            PlotColorIcon(self->data, mask.data(), point, invert != 0);
            return 0;
        }
    } else if (r.kind == kIconMono) {
        // A mono icon without data draws nothing, not even the grey cell.
        if (self->data == nullptr) return 0;
        // The mask is computed on the first draw and then kept until ForgetData. If it cannot be
        // made, the icon is still plotted, with a null mask.
        if (self->mask == nullptr) self->mask = MakeMonoIconMask(self->data);
        HandleLock data(self->data);
        if (self->mask != nullptr) {
            HandleLock mask(self->mask);
            PlotMonoIcon(data.data(), mask.data(), point, invert != 0);
        } else {
            PlotMonoIcon(data.data(), nullptr, point, invert != 0);
        }
        return 0;
    }
    FillGreyCell(point);
    return 0;
}

// A held handle is returned as it is and stays with its owner. One made here is not stored in the
// object, so Free will not destroy it and each further call with make set builds another.
intptr_t Icon_GetOSHandle(IconObject* self, uint8_t make) {
    if (auto icon = SlotAs<win::HICON>(self->resource.handle)) return reinterpret_cast<intptr_t>(icon);
    if (make == 0) return 0;
    return reinterpret_cast<intptr_t>(
        MakeIconFromResource(uint16_t(self->resource.number), self->resource.module, self->resource.kind));
}

// A class operation: it finds the icon by id, draws it and releases it again. It answers 0 when
// the id finds nothing, after calling PlotIcon with a null handle, and 1 when an icon was found.
intptr_t Icon_DrawIcon(ClassRecord* cls, int16_t id, const PortPoint* point, uint8_t invert) {
    if (point == nullptr) return 0;
    auto* icon = reinterpret_cast<IconObject*>(GetResourceByID(cls, id, nullptr));
    if (icon == nullptr) {
        PlotIcon(nullptr, *point, invert != 0);
        return 0;
    }
    // Whatever kind it was loaded as draws, not only an icon handle.
    Send<IconDrawMethod>(icon, kSelIconDraw, point, invert);
    Release(icon);
    return 1;
}

intptr_t Icon_Init(IconObject* self) {
    SendSuper<OperationMethod>(IconClass, self, kSelInit);
    self->data = self->mask = nullptr;
    g_icons.push_back(self);
    return 0;
}

// Handle, data and list entry go before the superclass's Free, since they need the object's fields
// and address.
intptr_t Icon_Free(IconObject* self) {
    ForgetHandle(self);
    ForgetData(self);
    g_icons.erase(std::remove(g_icons.begin(), g_icons.end(), self), g_icons.end());
    return SendSuper<OperationMethod>(IconClass, self, kSelFree);
}

// Gives the class its library type and the list of kinds LoadFromModule walks, and starts with an
// empty list of live icons.
intptr_t Icon_InitClass(ClassRecord* cls) {
    ResourceVariables(cls) = ResourceClassVariables{kStoredIconLibrary, kIconKinds};
    g_icons.clear();
    return 0;
}

intptr_t Icon_ExitClass(ClassRecord*) {
    g_icons.clear();
    // Clearing alone keeps the vector's storage; this asks for it to be given back too.
    g_icons.shrink_to_fit();
    return 0;
}

// Kept in method-table order, the same as the selectors in the header.
const MethodBinding kIconOperations[] = {
    Bind<&Icon_Draw>(kSelIconDraw),
    Bind<&Icon_GetOSHandle>(kSelGetOSHandle),
    Bind<&Icon_DrawIcon>(kSelDrawIcon),
};

const MethodBinding kIconOverrides[] = {
    Bind<&Icon_Init>(kSelInit),
    Bind<&Icon_Free>(kSelFree),
    Bind<&Icon_GetName>(kSelResourceGetName),
    Bind<&Icon_LoadFromModule>(kSelLoadFromModule),
    Bind<&Icon_LoadByID>(kSelLoadByID),
    Bind<&Icon_LoadByName>(kSelLoadByName),
    Bind<&Icon_LoadFromFile>(kSelLoadFromFile),
    Bind<&Icon_LoadFromObject>(kSelLoadFromObject),
    Bind<&Icon_SaveToObject>(kSelSaveToObject),
    Bind<&Icon_InitClass>(kSelInitClass),
    Bind<&Icon_ExitClass>(kSelExitClass),
};

}  // namespace

// The handle is only lent: it still belongs to the icon object or to the system, so the caller
// must not destroy it.
win::HICON IconHandleOf(const IconObject* icon) {
    return icon ? SlotAs<win::HICON>(icon->resource.handle) : nullptr;
}

int CountIconObjects() { return int(g_icons.size()); }

const ClassRegistration kIconInfoRegistration = {
    &IconInfoClass, kInfoRecordClassDataSize, sizeof(IconInfo), kIconInfoOperations, kIconInfoOverrides,
    nullptr, nullptr,
};

// IconData and IconLibrary add no fields of their own, hence the plain PersistentObject size in
// both registrations.
const ClassRegistration kIconDataRegistration = {
    &IconDataClass, kPersistentClassDataSize, sizeof(PersistentObject), {}, kIconDataOverrides,
    &IconData_InitClass, nullptr,
};

const ClassRegistration kIconLibraryRegistration = {
    &IconLibraryClass, kResourceClassDataSize, sizeof(PersistentObject), {}, kIconLibraryOverrides,
    &IconLibrary_InitClass, nullptr,
};

const ClassRegistration kIconRegistration = {
    &IconClass, kResourceObjectClassDataSize, sizeof(IconObject), kIconOperations, kIconOverrides,
    &Icon_InitClass, nullptr,
};
