// PartData (PDAT) and AdditionalData (ADAT): the content records of card
// parts, with the stored form of the content and the class operations on
// additional-data values.
#include "objects/part_data.h"

#include <algorithm>
#include <cstring>

#include "objects/class_registration.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"

// Holds the content of card parts as handles owned by their records, in two classes built on
// RecordObject. One keeps plain bytes and reads, writes and compares them; the other keeps a value
// whose clearing, copying, comparing and disposal are sent to the class record, so that a subclass
// can replace them. Both setters take over the handle they are given, drop it when it equals what
// is held, and otherwise store it, mark the record modified and announce the change. The functions
// at the end do the same class operations for a value without a record, finding the class through
// the id in the value's first four bytes.
ClassRecord* PartDataClass = nullptr;
ClassRecord* AdditionalDataClass = nullptr;

// Answers a reference into the class's own variables, so a caller can set bits through it as well
// as read them; the class variable is read here as 16 unsigned bits.
uint16_t& RecordClassFlags(ClassRecord* recordClass) {
    return *reinterpret_cast<uint16_t*>(
        &static_cast<RecordObjectClassVariables*>(ClassVariables(recordClass))->recordVariable);
}

namespace {

// Counting a null handle as size 0 lets the callers below treat "no content" and "empty content"
// alike without asking the handle manager about null.
uint32_t SizeOf(Handle h) { return h != nullptr ? GetHandleSize(h) : 0; }

// Whether two handles hold the same bytes; a null handle holds none.
bool EqualHandles(Handle a, Handle b) {
    // Sizes are compared first, so the byte comparison has one length that is valid for both
    // sides. Two empty sides return before HandleData is asked for a null handle.
    const uint32_t size = SizeOf(a);
    if (size != SizeOf(b)) return false;
    return size == 0 || std::memcmp(HandleData(a), HandleData(b), size) == 0;
}

// The destination resized to the source's size and given its bytes.
bool CopyHandleContents(Handle source, Handle destination) {
    // A null source counts as empty, so the destination ends with size 0. The data pointers are
    // fetched only after the resize, because resizing can move the block.
    if (destination == nullptr) return false;
    const uint32_t size = SizeOf(source);
    if (!ResizeHandle(destination, size)) return false;
    if (size != 0) CopyBytes(HandleData(source), HandleData(destination), size);
    return true;
}

// The selector sent along is that of the setter that made the change, so a dependent can tell what
// changed; the value is 0 and the dependent has to ask for the new content itself.
void Announce(void* self, Selector selector) {
    Send<ChangedMethod>(self, kSelChanged, selector, intptr_t(0));
}

// ---- PartData -------------------------------------------------------------

void FreeContent(PartData* self) {
    // The field is cleared along with the handle, because Free, SetDefault and the setter can each
    // be followed by another look at the content, which must not find a freed handle.
    FreeHandle(self->content);
    self->content = nullptr;
}

// The record owns the handle from this call on, whichever way it ends: stored, or freed as a
// duplicate. A caller must not use or free it afterwards. Null takes the content away.
intptr_t PartData_SetDataHandle(PartData* self, Handle handle) {
    if (handle == self->content) return 0;
    // Offered what it already holds, the record keeps its own and lets the
    // offered handle go: nobody hears of a change that is none.
    if (self->content != nullptr && handle != nullptr && EqualHandles(handle, self->content)) {
        FreeHandle(handle);
        return 0;
    }
    if (self->content == nullptr && handle == nullptr) return 0;
    // The old content goes first and the new one is in place before the announcement, so a
    // dependent that reads the content while it is being told gets the new bytes.
    FreeContent(self);
    self->content = handle;
    RecordSetModified(self, true);
    Announce(self, kSelSetDataHandle);
    return 0;
}

// Without copy the answer is the record's own handle, valid only until the content is next
// replaced or freed; with copy the caller gets a duplicate that it must free.
intptr_t PartData_GetDataHandle(PartData* self, uint8_t copy) {
    if (copy == 0) return reinterpret_cast<intptr_t>(self->content);
    return reinterpret_cast<intptr_t>(DuplicateHandle(self->content));
}

// The receiver is the class record, not an instance. Both method tables below bind this one
// function, and each class answers from its own flags.
intptr_t Record_SharesDataHandle(ClassRecord* cls) {
    return (RecordClassFlags(cls) & kRecordSharesDataHandle) != 0;
}

intptr_t PartData_Init(PartData* self) {
    // The superclass is looked up from PartDataClass, not from the object's class: for an instance
    // of a subclass, the latter would lead back to this same method. The other superclass calls
    // here follow the same rule.
    SendSuper<OperationMethod>(PartDataClass, self, kSelInit);
    self->content = nullptr;
    return 0;
}

// The content is freed while the record still exists; the superclass's Free comes last because the
// object cannot be used after it.
intptr_t PartData_Free(PartData* self) {
    FreeContent(self);
    return SendSuper<OperationMethod>(PartDataClass, self, kSelFree);
}

// Default content is no content. The modified mark is not touched here and no change is announced
// here; the superclass handles the rest of the reset.
intptr_t PartData_SetDefault(PartData* self) {
    FreeContent(self);
    return SendSuper<SetDefaultMethod>(PartDataClass, self, kSelSetDefault);
}

// The stored part: the length word and the bytes rounded up to 4.
uint32_t ContentPartSize(uint32_t length) { return kPartDataLengthSize + StoredBlockSize(length); }

// The size must agree with what WriteRecord puts out: the superclass's part plus this one. Five
// content bytes add 4 + 8 = 12 to it, eight bytes add 4 + 8 = 12 as well, and nine add 4 + 12 =
// 16.
intptr_t PartData_GetRecordSize(PartData* self, uint8_t portable) {
    const uint32_t length = SizeOf(self->content);
    // An empty content is not stored at all.
    if (length == 0) return 0;
    const uint32_t before = uint32_t(
        SendSuper<GetRecordSizeMethod>(PartDataClass, self, kSelGetRecordSize, portable));
    return intptr_t(before + ContentPartSize(length));
}

intptr_t PartData_WriteRecord(PartData* self, RecordBuffer* buffer, uint32_t offset,
                              uint8_t portable) {
    // The superclass writes its part first and answers the offset where this part begins. With a
    // start of 100 and five content bytes, the length goes to 100, the bytes to 104 to 108, and
    // the padding runs up to 112.
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(PartDataClass, self,
                                                                 kSelWriteRecord, buffer, offset,
                                                                 portable));
    if (start == kRecordFailed) return kRecordFailed;
    const uint32_t length = SizeOf(self->content);
    RecordWriter out(buffer, start);
    out.U32(length);
    // The data pointer is taken only for a content with bytes in it, since the content may be null
    // here.
    out.Block(length != 0 ? HandleData(self->content) : nullptr, length);
    return out.Result();
}

intptr_t PartData_ReadRecord(PartData* self, const RecordBuffer* buffer, uint32_t offset,
                             uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(PartDataClass, self,
                                                                kSelReadRecord, buffer, offset,
                                                                length, portable));
    // The superclass must stop inside the stretch it was given. The test subtracts instead of
    // adding offset and length, so that large values cannot wrap around and pass; the order
    // matters, because start - offset is meaningful only once start is known not to be below
    // offset.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    // Only what the superclass left over is open to this part. Given 20 bytes at offset 100 and a
    // start of 100, a length word of 5 leaves 16, the content leaves 11, and 3 bytes of padding
    // are skipped.
    RecordReader in(buffer, start, length - (start - offset));
    uint32_t n = 0;
    if (!in.U32(&n)) return kRecordFailed;
    // A length beyond the bytes given is a damaged part: nothing is taken.
    if (n > in.Remaining()) return kRecordFailed;
    const uint8_t* bytes = in.Take(n);
    if (bytes == nullptr && n != 0) return kRecordFailed;
    // The padding may be cut at the end of the bytes given; it holds nothing.
    in.Skip(std::min(StoredBlockSize(n) - n, in.Remaining()));

    // Without memory for the content the record stays without content.
    if (self->content == nullptr) {
        // The old content is touched only after the length and the bytes have been checked, so a
        // damaged part leaves it as it was. An existing handle is resized in place and so stays
        // the same handle when the resize succeeds.
        self->content = AllocHandle(n);
    } else if (!ResizeHandle(self->content, n)) {
        FreeContent(self);
    }
    if (self->content != nullptr && n != 0) CopyBytes(bytes, HandleData(self->content), n);
    return intptr_t(in.Result());
}

// The first line of a content as a counted string: the bytes up to the
// first carriage return, at most 255.
void FirstLine(Handle content, unsigned char* line) {
    // The line needs room for 256 bytes, the count and up to 255 characters. For the bytes "ab",
    // return, "cd" the count becomes 2 and "ab" follows; an empty or null content gives count 0.
    line[0] = 0;
    const uint32_t size = SizeOf(content);
    if (size == 0) return;
    const auto* bytes = static_cast<const uint8_t*>(HandleData(content));
    uint32_t n = 0;
    while (n < size && n < 255 && bytes[n] != '\r') ++n;
    line[0] = uint8_t(n);
    std::memcpy(line + 1, bytes, n);
}

intptr_t PartData_Compare(PartData* self, PartData* other, ObjectHandle /*owner*/,
                          ObjectHandle /*otherOwner*/, uint8_t delimiter) {
    // A missing other record counts as one without content, so a record with text still yields a
    // report against it.
    Handle otherContent = other != nullptr ? other->content : nullptr;
    if (EqualHandles(self->content, otherContent)) return 0;
    // The report is a new handle that passes to the caller. The answer 0 means equal contents, and
    // also that no report could be allocated.
    Handle report = AllocHandle(0);
    if (report == nullptr) return 0;
    unsigned char otherLine[256];
    unsigned char ownLine[256];
    FirstLine(otherContent, otherLine);
    FirstLine(self->content, ownLine);
    // The other record's line is passed before this record's own.
    ReportPropertyChange(report, "text"_counted, otherLine,
                         ownLine, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// SharesDataHandle stands among instance operations but is sent to the class record.
const MethodBinding kPartDataOperations[] = {
    Bind<&PartData_SetDataHandle>(kSelSetDataHandle),
    Bind<&PartData_GetDataHandle>(kSelGetDataHandle),
    Bind<&Record_SharesDataHandle>(kSelSharesDataHandle),
};

// These replace what RecordObject supplies; six of them call its version, while Compare does
// without it.
const MethodBinding kPartDataOverrides[] = {
    Bind<&PartData_Init>(kSelInit),
    Bind<&PartData_Free>(kSelFree),
    Bind<&PartData_SetDefault>(kSelSetDefault),
    Bind<&PartData_GetRecordSize>(kSelGetRecordSize),
    Bind<&PartData_WriteRecord>(kSelWriteRecord),
    Bind<&PartData_ReadRecord>(kSelReadRecord),
    Bind<&PartData_Compare>(kSelCompare),
};

// ---- AdditionalData: class operations (the receiver is the class record) ---

intptr_t AddData_ClearAddData(ClassRecord*, Handle value) {
    // The handle itself stays valid, only its bytes go, and with them the class id at the front.
    // An emptied value is therefore taken for one of AdditionalData until it is filled again.
    if (value != nullptr) ResizeHandle(value, 0);
    return 0;
}

// The base knows of nothing inside the value, so freeing the handle is enough. A subclass whose
// values hold further handles has to replace this operation.
intptr_t AddData_DisposeAddData(ClassRecord*, Handle value) {
    FreeHandle(value);
    return 0;
}

// Two nulls are equal and a null differs from a value, even an empty one. Otherwise all the bytes
// count, the class id at the front included.
intptr_t AddData_CompareAddData(ClassRecord*, Handle a, Handle b) {
    if (a == nullptr || b == nullptr) return a == b;
    return EqualHandles(a, b);
}

// The destination chooses the result: null asks for a new value as the answer, a handle is filled
// in place and the answer is 0. That 0 does not tell whether memory sufficed; CopyAddDataValue
// finds out by comparing sizes.
intptr_t AddData_DuplicateAddData(ClassRecord*, Handle source, Handle destination) {
    if (destination == nullptr) return reinterpret_cast<intptr_t>(DuplicateHandle(source));
    // The destination is emptied by the class that manages it, which may
    // hold further handles inside it.
    ClearAddDataValue(destination);
    CopyHandleContents(source, destination);
    return 0;
}

// The record's own class's operations.
ClassRecord* RecordClass(AdditionalData* self) { return ClassOf(self); }

// Disposal is sent to the record's own class, so a subclass's version runs even when called from
// the base methods here.
void DisposeValue(AdditionalData* self) {
    if (self->value != nullptr)
        SendClass<DisposeAddDataMethod>(RecordClass(self), kSelDisposeAddData, self->value);
    self->value = nullptr;
}

// ---- AdditionalData: operations -------------------------------------------

intptr_t AddData_SetAddData(AdditionalData* self, Handle value) {
    // Offering the held handle again must end here: it would compare as equal to itself and be
    // disposed of while the record still points to it.
    if (value == self->value) return 0;
    // The record's class decides what counts as equal. An equal value is disposed of through the
    // same class, since the record has already taken it over.
    if (SendClass<CompareAddDataMethod>(RecordClass(self), kSelCompareAddData, self->value,
                                        value) != 0) {
        if (value != nullptr)
            SendClass<DisposeAddDataMethod>(RecordClass(self), kSelDisposeAddData, value);
        return 0;
    }
    DisposeValue(self);
    self->value = value;
    RecordSetModified(self, true);
    Announce(self, kSelSetAddData);
    return 0;
}

// Without copy the record's own handle is lent. With copy the class makes the duplicate, so that
// handles nested in a value can be duplicated by a class that knows of them.
intptr_t AddData_GetAddData(AdditionalData* self, uint8_t copy) {
    if (copy == 0) return reinterpret_cast<intptr_t>(self->value);
    if (self->value == nullptr) return 0;
    return SendClass<DuplicateAddDataMethod>(RecordClass(self), kSelDuplicateAddData, self->value,
                                             Handle(nullptr));
}

// The value must be null before the first SetAddData, which disposes of whatever the field holds.
intptr_t AddData_Init(AdditionalData* self) {
    SendSuper<OperationMethod>(AdditionalDataClass, self, kSelInit);
    self->value = nullptr;
    return 0;
}

// The value goes before the superclass frees the object, because the disposal needs the object's
// class and field.
intptr_t AddData_Free(AdditionalData* self) {
    DisposeValue(self);
    return SendSuper<OperationMethod>(AdditionalDataClass, self, kSelFree);
}

intptr_t AddData_SetDefault(AdditionalData* self) {
    DisposeValue(self);
    return SendSuper<SetDefaultMethod>(AdditionalDataClass, self, kSelSetDefault);
}

// The first two rows are sent to a record, the remaining five to a class record.
const MethodBinding kAddDataOperations[] = {
    Bind<&AddData_SetAddData>(kSelSetAddData),
    Bind<&AddData_GetAddData>(kSelGetAddData),
    Bind<&Record_SharesDataHandle>(kSelSharesDataHandle),
    Bind<&AddData_ClearAddData>(kSelClearAddData),
    Bind<&AddData_DisposeAddData>(kSelDisposeAddData),
    Bind<&AddData_CompareAddData>(kSelCompareAddData),
    Bind<&AddData_DuplicateAddData>(kSelDuplicateAddData),
};

const MethodBinding kAddDataOverrides[] = {
    Bind<&AddData_Init>(kSelInit),
    Bind<&AddData_Free>(kSelFree),
    Bind<&AddData_SetDefault>(kSelSetDefault),
};

}  // namespace

// ---- Values held without their record ---------------------------------------

Handle NewAddDataValue(ClassRecord* addDataClass, uint32_t size) {
    // A size below the header is raised to it, so the class id fits in every new value. The id is
    // stored low byte first: 0x01020304 becomes 04 03 02 01. A null class stores 0, which
    // AddDataClassOf answers with AdditionalData.
    if (size < kAddDataHeaderSize) size = kAddDataHeaderSize;
    Handle value = AllocHandle(size);
    if (value == nullptr) return nullptr;
    const ClassId id = addDataClass != nullptr ? addDataClass->classId : 0;
    auto* bytes = static_cast<uint8_t*>(HandleData(value)) + kAddDataClassField;
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(id >> (8 * i));
    return value;
}

ClassRecord* AddDataClassOf(Handle value) {
    // The size is checked before the bytes are read, since a cleared value may hold fewer than
    // four. The id is put together in the same low-byte-first order in which NewAddDataValue
    // stored it.
    if (value != nullptr && GetHandleSize(value) >= kAddDataHeaderSize) {
        const auto* bytes = static_cast<const uint8_t*>(HandleData(value)) + kAddDataClassField;
        const ClassId id = ClassId(bytes[0]) | ClassId(bytes[1]) << 8 | ClassId(bytes[2]) << 16 |
                           ClassId(bytes[3]) << 24;
        // Only a class of the additional-data family manages values; an id
        // that names anything else (or nothing) is not trusted.
        if (id != 0) {
            ClassRecord* named = _GTN_GETCLASSPTR(id);
            if (named != nullptr && AdditionalDataClass != nullptr &&
                _GTN_ISSUPERCLASS(named, AdditionalDataClass))
                return named;
        }
    }
    return AdditionalDataClass;
}

// The class is read from the value before the clearing, which may remove the very bytes that name
// it.
void ClearAddDataValue(Handle value) {
    if (value == nullptr) return;
    if (ClassRecord* cls = AddDataClassOf(value))
        SendClass<ClearAddDataMethod>(cls, kSelClearAddData, value);
}

void DisposeAddDataValue(Handle value) {
    if (value == nullptr) return;
    // Before AdditionalData is registered there may be no class to ask; the handle is then simply
    // freed, so nothing is left behind.
    ClassRecord* cls = AddDataClassOf(value);
    if (cls != nullptr)
        SendClass<DisposeAddDataMethod>(cls, kSelDisposeAddData, value);
    else
        FreeHandle(value);
}

bool CompareAddDataValues(Handle a, Handle b) {
    if (a == nullptr || b == nullptr) return a == b;
    // The class of the first value decides for both.
    ClassRecord* cls = AddDataClassOf(a);
    if (cls == nullptr) return EqualHandles(a, b);
    return SendClass<CompareAddDataMethod>(cls, kSelCompareAddData, a, b) != 0;
}

Handle DuplicateAddDataValue(Handle source) {
    if (source == nullptr) return nullptr;
    ClassRecord* cls = AddDataClassOf(source);
    if (cls == nullptr) return DuplicateHandle(source);
    return reinterpret_cast<Handle>(
        SendClass<DuplicateAddDataMethod>(cls, kSelDuplicateAddData, source, Handle(nullptr)));
}

bool CopyAddDataValue(Handle source, Handle destination) {
    if (destination == nullptr) return false;
    // The source's class does the copying, as it knows how the source is built; a null source
    // leaves only the destination to name one. Null as source empties the destination.
    ClassRecord* cls = AddDataClassOf(source != nullptr ? source : destination);
    if (cls == nullptr) {
        return CopyHandleContents(source, destination);
    }
    SendClass<DuplicateAddDataMethod>(cls, kSelDuplicateAddData, source, destination);
    // The operation answers 0 in either case, so success is read off the sizes: a copy that ran
    // short of memory leaves a destination smaller than its source.
    return SizeOf(destination) == SizeOf(source);
}

// The class data size is RecordObject's own: neither class here adds class variables, and neither
// names a class initialisation.
const ClassRegistration kPartDataRegistration = {
    &PartDataClass, kRecordObjectClassDataSize, sizeof(PartData), kPartDataOperations,
    kPartDataOverrides, nullptr, nullptr,
};

const ClassRegistration kAdditionalDataRegistration = {
    &AdditionalDataClass, kRecordObjectClassDataSize, sizeof(AdditionalData), kAddDataOperations,
    kAddDataOverrides, nullptr, nullptr,
};
