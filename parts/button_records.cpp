// ButtonInfo (ButI) and ButtonData (ButA): the button's stored properties
// and contents, and the per-card hilite of a background button.
#include <cstring>

#include "objects/class_registration.h"
#include "objects/record_reports.h"
#include "parts/button.h"
#include "platform/util/counted_text.h"
#include "stackdb/keva.h"

// Keeps a button's properties, and one card's hilite of a background button, in records that can
// be changed, sized, written and read. Most ButtonInfo setters go through Store, which tells the
// record's listeners only of real changes, while reading fills the fields directly. Sizing,
// writing and reading let the superclass handle its part first and then continue from its answer,
// so the size and the bytes written must be kept in step. ButtonInfo owns its contents handle, and
// ButtonData keeps its hilite inside the block that its value handle holds. The tables bind the
// functions to selectors, and the registrations pass on the tables and the addresses of the class
// pointers used for superclass calls.
ClassRecord* ButtonInfoClass = nullptr;
ClassRecord* ButtonDataClass = nullptr;

namespace {

// The change is sent to the record itself, named by the selector of the property's setter, with
// the new value beside it.
void Announce(void* self, Selector selector, intptr_t value) {
    Send<ChangedMethod>(self, kSelChanged, selector, value);
}

// The record rule: an unchanged value answers 0; otherwise the value is
// stored, the record marked modified and the change announced.
template <class T>
intptr_t Store(void* self, T* field, T value, Selector selector) {
    // The comparison is exact, so the boolean setters reduce their argument to 0 or 1 first:
    // passing 5 where 1 is held answers 0 and announces nothing.
    if (*field == value) return 0;
    *field = value;
    RecordSetModified(self, true);
    // Comes last, so that whoever handles the change already finds the new value in the field and
    // the record marked modified.
    Announce(self, selector, intptr_t(value));
    return 1;
}

// ---- ButtonInfo -------------------------------------------------------------

void FreeContents(ButtonInfo* self) {
    // The pointer is cleared after the release because the record lives on after SetDefault and
    // ReadRecord, and a later call would otherwise free the same handle twice.
    FreeHandle(self->contents);
    self->contents = nullptr;
}

// Overwrites the contents pointer without freeing it, so a record that may already own contents
// must go through FreeContents first, as SetDefault does.
void SetButtonDefaults(ButtonInfo* self) {
    self->hilite = 0;
    self->autoHilite = 1;
    self->showName = 1;
    self->family = 0;
    self->iconId = 0;
    self->contents = nullptr;
    self->titleWidth = 0;
    self->selectedLine = -1;
}

intptr_t ButI_SetHilite(ButtonInfo* self, uint8_t v) { return Store(self, &self->hilite, uint8_t(v != 0), kSelSetHilite); }
intptr_t ButI_GetHilite(ButtonInfo* self) { return self->hilite; }
// The hilite's sharing lives in the info flags, not in a field, so this bypasses Store. The mask
// is for the high word: 0x0001 there is 0x00010000 in the whole flags, the bit the getter tests.
// Passing shared = 0 sets the bit, and passing 1 clears it.
intptr_t ButI_SetSharedHilite(ButtonInfo* self, uint8_t shared) {
    // The stored bit says the opposite: set while the hilite is per card.
    if (!_GTN_SETINFOFLAG(self, 0, kHiliteNotSharedHigh, shared == 0)) return 0;
    Announce(self, kSelSetSharedHilite, shared != 0);
    return 1;
}
intptr_t ButI_GetSharedHilite(ButtonInfo* self) { return (self->text.component.info.flags & kHiliteNotShared) == 0; }
intptr_t ButI_SetAutoHilite(ButtonInfo* self, uint8_t v) {
    return Store(self, &self->autoHilite, uint8_t(v != 0), kSelSetAutoHilite);
}
intptr_t ButI_GetAutoHilite(ButtonInfo* self) { return self->autoHilite; }
intptr_t ButI_SetShowName(ButtonInfo* self, uint8_t v) { return Store(self, &self->showName, uint8_t(v != 0), kSelSetShowName); }
intptr_t ButI_GetShowName(ButtonInfo* self) { return self->showName; }
intptr_t ButI_SetIcon(ButtonInfo* self, uint32_t id) { return Store(self, &self->iconId, id, kSelSetIcon); }
// The id is sign-extended through int32_t, so a stored 0xFFFFFFFF answers -1 rather than
// 4294967295.
intptr_t ButI_GetIcon(ButtonInfo* self) { return intptr_t(int32_t(self->iconId)); }
intptr_t ButI_SetFamily(ButtonInfo* self, uint8_t v) { return Store(self, &self->family, v, kSelSetFamily); }
intptr_t ButI_GetFamily(ButtonInfo* self) { return self->family; }
intptr_t ButI_SetTitleWidth(ButtonInfo* self, int16_t v) { return Store(self, &self->titleWidth, v, kSelSetTitleWidth); }
intptr_t ButI_GetTitleWidth(ButtonInfo* self) { return self->titleWidth; }
intptr_t ButI_SetSelectedLine(ButtonInfo* self, int16_t v) {
    return Store(self, &self->selectedLine, v, kSelSetSelectedLine);
}
intptr_t ButI_GetSelectedLine(ButtonInfo* self) { return self->selectedLine; }
// Answers the record's own handle, not a copy. It stops being valid once the record is freed, set
// to its defaults or read again.
intptr_t ButI_GetData(ButtonInfo* self) { return reinterpret_cast<intptr_t>(self->contents); }

intptr_t ButI_Init(ButtonInfo* self) {
    SendSuper<OperationMethod>(ButtonInfoClass, self, kSelInit);
    SetButtonDefaults(self);
    return 0;
}

// The contents go first, while the record that points to them is still there; the superclass's
// answer is passed on.
intptr_t ButI_Free(ButtonInfo* self) {
    FreeContents(self);
    return SendSuper<OperationMethod>(ButtonInfoClass, self, kSelFree);
}

// The old contents must be released before the defaults are stored, since those replace the
// pointer with null and the handle would be lost.
intptr_t ButI_SetDefault(ButtonInfo* self) {
    FreeContents(self);
    SendSuper<SetDefaultMethod>(ButtonInfoClass, self, kSelSetDefault);
    SetButtonDefaults(self);
    return 0;
}

// No contents and an empty handle both count as 0, so they are stored alike, and both read back as
// a null handle.
uint32_t ContentsLength(const ButtonInfo* self) { return HandleSizeOf(self->contents); }

// Must match what WriteRecord puts out: 20 fixed bytes plus the padded contents. With 5 bytes of
// contents that is 20 + 8 = 28 after the superclass's part.
intptr_t ButI_GetRecordSize(ButtonInfo* self, uint8_t portable) {
    const uint32_t before = uint32_t(SendSuper<GetRecordSizeMethod>(ButtonInfoClass, self, kSelGetRecordSize, portable));
    return intptr_t(before + kButtonInfoPart + StoredBlockSize(ContentsLength(self)));
}

intptr_t ButI_WriteRecord(ButtonInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(ButtonInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    // A failure in the superclass's part is passed on before anything is written; otherwise start
    // is where this part begins.
    if (start == kRecordFailed) return kRecordFailed;
    const uint32_t n = ContentsLength(self);
    RecordWriter out(buffer, start);
    out.U8(self->hilite);
    out.U8(self->autoHilite);
    out.U8(self->showName);
    // The current version is written whatever form was read, so a version 1 record takes the
    // longer form when it is next written.
    out.U8(kButtonInfoVersion);
    out.U32(self->iconId);
    out.U8(self->family);
    out.Zeros(3);
    out.U32(n);
    out.I16(self->titleWidth);
    out.I16(self->selectedLine);
    // With n at 0 the contents may be null, so HandleData is not called on them.
    out.Block(n != 0 ? HandleData(self->contents) : nullptr, n);
    return out.Result();
}

// The part as the bytes left for it allow: version 2 needs its 20 bytes,
// version 1 its 16, any other version 8. A part shorter than its version
// needs, or contents longer than the bytes that follow, is damaged and
// refused whole, so that nothing is read past the record.
intptr_t ButI_ReadRecord(ButtonInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(ButtonInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // Start must lie within the record, or the unsigned subtraction for the remaining length would
    // wrap to a huge number. With offset 100, length 60 and start 140, 40 bytes are used and 20
    // are left.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // Taken before the first byte is read, so it measures the whole part, including the eight
    // bytes common to every version.
    const uint32_t left = in.Remaining();
    // Everything is read into locals first, so a failure leaves this class's fields and the old
    // contents as they were. The superclass has already read its own part by then.
    uint8_t hilite = 0, autoHilite = 0, showName = 0, version = 0, family = 0;
    uint32_t iconId = 0, n = 0;
    int16_t titleWidth = 0, selectedLine = -1;
    in.U8(&hilite);
    in.U8(&autoHilite);
    in.U8(&showName);
    in.U8(&version);
    in.U32(&iconId);
    if (in.Failed()) return kRecordFailed;
    // The version decides the form; the Part's thresholds (17 and 9 bytes)
    // would read past what is there, so each form needs its whole length.
    const bool full = version == kButtonInfoVersion && left >= 17;
    const bool older = !full && version == 1 && left >= 9;
    Handle contents = nullptr;
    if (full || older) {
        in.U8(&family);
        in.Skip(3);
        in.U32(&n);
        if (full) {
            in.I16(&titleWidth);
            in.I16(&selectedLine);
        }
        // The length is checked before memory is asked for, so a damaged count can cause neither a
        // huge allocation nor a read past the end. A 30-byte version 2 part has 10 bytes after its
        // header: n = 10 is accepted, with its 2 bytes of padding cut off, and n = 11 is refused.
        if (in.Failed() || n > in.Remaining()) return kRecordFailed;
        if (n > 0) {
            const uint8_t* bytes = in.Take(n);
            contents = AllocHandle(n);
            if (contents == nullptr) return kRecordFailed;
            CopyBytes(bytes, HandleData(contents), n);
            // The padding may be cut at the end of the record; it holds nothing.
            in.Skip(std::min(StoredBlockSize(n) - n, in.Remaining()));
        }
    }
    // The new handle does not belong to the record yet, so it has to be released here if the read
    // failed after it was allocated.
    if (in.Failed()) {
        FreeHandle(contents);
        return kRecordFailed;
    }
    // Nothing can fail from here on, so the old contents can go and the record takes over the new
    // handle.
    FreeContents(self);
    self->hilite = hilite;
    self->autoHilite = autoHilite;
    self->showName = showName;
    self->iconId = iconId;
    if (full || older) {
        self->family = family;
        self->contents = contents;
        // Version 1 holds neither of these values, so they get the same ones as a new record:
        // width 0 and no selected line.
        self->titleWidth = full ? titleWidth : 0;
        self->selectedLine = full ? selectedLine : -1;
    }
    return in.Result();
}

intptr_t ButI_Compare(ButtonInfo* self, ButtonInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(ButtonInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    // The lines are added to the report the superclass began. Without a report, or without another
    // record to compare with, its answer is returned as it is.
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportBooleanChange(report, other->hilite, self->hilite, "hilite"_counted, delimiter);
    ReportBooleanChange(report, other->autoHilite, self->autoHilite, "autohilite"_counted, delimiter);
    ReportBooleanChange(report, other->showName, self->showName, "showname"_counted, delimiter);
    ReportNumberChange(report, int32_t(other->iconId), int32_t(self->iconId), "icon"_counted, delimiter);
    ReportNumberChange(report, other->family, self->family, "family"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// Sets variables of the class rather than of a record, writing to the class record it is given.
intptr_t ButI_InitClass(ClassRecord* cls) {
    TextInfoClassVariablesOf(cls).defaultTextAlign = 1;   // centred
    ComponentInfoClassVariablesOf(cls).defaultStyle = kButtonDefaultStyle;
    InfoClassVariables(cls).defaultWidth = kButtonDefaultWidth;
    InfoClassVariables(cls).defaultHeight = kButtonDefaultHeight;
    return 0;
}

const MethodBinding kInfoOperations[] = {
    Bind<&ButI_SetHilite>(kSelSetHilite),
    Bind<&ButI_GetHilite>(kSelGetHilite),
    Bind<&ButI_SetSharedHilite>(kSelSetSharedHilite),
    Bind<&ButI_GetSharedHilite>(kSelGetSharedHilite),
    Bind<&ButI_SetAutoHilite>(kSelSetAutoHilite),
    Bind<&ButI_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&ButI_SetShowName>(kSelSetShowName),
    Bind<&ButI_GetShowName>(kSelGetShowName),
    Bind<&ButI_SetIcon>(kSelSetIcon),
    Bind<&ButI_GetIcon>(kSelGetIcon),
    Bind<&ButI_SetFamily>(kSelSetFamily),
    Bind<&ButI_GetFamily>(kSelGetFamily),
    Bind<&ButI_SetTitleWidth>(kSelSetTitleWidth),
    Bind<&ButI_GetTitleWidth>(kSelGetTitleWidth),
    Bind<&ButI_SetSelectedLine>(kSelSetSelectedLine),
    Bind<&ButI_GetSelectedLine>(kSelGetSelectedLine),
    Bind<&ButI_GetData>(kSelGetContents),
};
// The count has to be changed together with the table, so an operation added or dropped by
// accident stops the build.
static_assert(std::size(kInfoOperations) == 17);

const MethodBinding kInfoOverrides[] = {
    Bind<&ButI_Compare>(kSelCompare),
    Bind<&ButI_Free>(kSelFree),
    Bind<&ButI_Init>(kSelInit),
    Bind<&ButI_SetDefault>(kSelSetDefault),
    Bind<&ButI_GetRecordSize>(kSelGetRecordSize),
    Bind<&ButI_WriteRecord>(kSelWriteRecord),
    Bind<&ButI_ReadRecord>(kSelReadRecord),
    Bind<&ButI_InitClass>(kSelInitClass),
};

// ---- ButtonData -------------------------------------------------------------

// The 8-byte block: the class id, then the hilite.
constexpr uint32_t kHiliteAt = 4;

// Answers null when no block could be made; the caller owns the result until PutBlock takes it.
Handle NewBlock(bool hilite) {
    Handle block = NewAddDataValue(ButtonDataClass, kButtonDataPart);
    if (block != nullptr) static_cast<uint8_t*>(HandleData(block))[kHiliteAt] = hilite ? 1 : 0;
    return block;
}

// A missing or undersized block reads as not hilited, so callers need no check of their own before
// the byte at offset 4 is read.
bool BlockHilite(const AdditionalData* self) {
    if (self->value == nullptr || HandleSizeOf(self->value) < kButtonDataPart) return false;
    return static_cast<const uint8_t*>(HandleData(self->value))[kHiliteAt] != 0;
}

// Takes ownership of the block. The old one is released only once a replacement exists.
void PutBlock(AdditionalData* self, Handle block) {
    if (block == nullptr) return;   // short of memory: the record keeps what it had
    FreeHandle(self->value);
    self->value = block;
}

intptr_t ButA_GetHilite(AdditionalData* self) { return BlockHilite(self) ? 1 : 0; }

intptr_t ButA_SetHilite(AdditionalData* self, uint8_t hilite) {
    // A null value also reads as false, so the second test matters: setting false on a record
    // without a block still creates one and answers 1.
    if (BlockHilite(self) == (hilite != 0) && self->value != nullptr) return 0;
    PutBlock(self, NewBlock(hilite != 0));
    RecordSetModified(self, true);
    Announce(self, kSelSetHilite, hilite != 0);
    return 1;
}

intptr_t ButA_Init(AdditionalData* self) {
    SendSuper<OperationMethod>(ButtonDataClass, self, kSelInit);
    self->value = NewBlock(false);
    return 0;
}

intptr_t ButA_SetDefault(AdditionalData* self) {
    SendSuper<SetDefaultMethod>(ButtonDataClass, self, kSelSetDefault);
    self->value = NewBlock(false);
    return 0;
}

// An unhilited record stores nothing.
intptr_t ButA_GetRecordSize(AdditionalData* self, uint8_t portable) {
    const uint32_t before =
        uint32_t(SendSuper<GetRecordSizeMethod>(ButtonDataClass, self, kSelGetRecordSize, portable));
    // Uses the same test as WriteRecord, so the two agree: 8 bytes more when hilited (4 for the
    // class id, 1 for the hilite, 3 of padding), none otherwise.
    return intptr_t(BlockHilite(self) ? before + kButtonDataPart : before);
}

intptr_t ButA_WriteRecord(AdditionalData* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(ButtonDataClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed || !BlockHilite(self)) return start;
    RecordWriter out(buffer, start);
    out.U32(kClassIdButtonData);
    // Only a hilited record gets this far, so the byte is the constant 1.
    out.U8(1);
    out.Zeros(3);
    return out.Result();
}

// Nothing stored is an unhilited record; a part too short to hold the
// class id and the hilite is damaged.
intptr_t ButA_ReadRecord(AdditionalData* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(ButtonDataClass, self, kSelReadRecord, buffer, offset, length, portable));
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    bool hilite = false;
    // Five bytes are enough, four of class id and one of hilite; the skip below then takes
    // whatever is there of the last three, even none.
    if (in.Remaining() > 0) {
        uint32_t classId = 0;
        uint8_t flag = 0;
        in.U32(&classId);
        in.U8(&flag);
        if (in.Failed()) return kRecordFailed;
        in.Skip(std::min<uint32_t>(3, in.Remaining()));   // reserved, not read
        hilite = flag != 0;
    }
    Handle block = NewBlock(hilite);
    // PutBlock would quietly keep the old block when given null, so the failure is caught here and
    // reported, instead of leaving the earlier hilite in place as if it had been read.
    if (block == nullptr) return kRecordFailed;
    PutBlock(self, block);
    return in.Result();
}

const MethodBinding kDataOperations[] = {
    Bind<&ButA_GetHilite>(kSelGetHilite),
    Bind<&ButA_SetHilite>(kSelSetHilite),
};

const MethodBinding kDataOverrides[] = {
    Bind<&ButA_Init>(kSelInit),
    Bind<&ButA_SetDefault>(kSelSetDefault),
    Bind<&ButA_GetRecordSize>(kSelGetRecordSize),
    Bind<&ButA_WriteRecord>(kSelWriteRecord),
    Bind<&ButA_ReadRecord>(kSelReadRecord),
};

}  // namespace

// The class data size is TextInfo's own, because ButI_InitClass only gives inherited class
// variables other values and adds none.
const ClassRegistration kButtonInfoRegistration = {
    &ButtonInfoClass, kTextInfoClassDataSize, sizeof(ButtonInfo), kInfoOperations, kInfoOverrides,
    &ButI_InitClass, nullptr,
};

// Records are the size of a plain AdditionalData, since the hilite sits in the value block and
// needs no field; there is no class initializer either.
const ClassRegistration kButtonDataRegistration = {
    &ButtonDataClass, kRecordObjectClassDataSize, sizeof(AdditionalData), kDataOperations, kDataOverrides,
    nullptr, nullptr,
};
