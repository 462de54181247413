// DefaultPart (Defa) and DefaultPartInfo (defi): the placeholder of a part
// whose class is not registered, and its info record that writes back the
// bytes it was read from.
#include "objects/default_part.h"

#include <cstring>

#include "objects/class_registration.h"
#include "platform/util/counted_text.h"
#include "stackdb/contracts/record_object.h"

ClassRecord* DefaultPartClass = nullptr;
ClassRecord* DefaultPartInfoClass = nullptr;

namespace {

using GetInfoObjectMethod = intptr_t(uint8_t create);

constexpr CountedText kClassName("unknown");

// ---- DefaultPart

// The info record, loaded (made when missing) for one call; retained.
ObjectHandle LoadInfo(DefaultPart* self) {
    return reinterpret_cast<ObjectHandle>(Send<GetInfoObjectMethod>(self, kSelGetInfoObject, uint8_t(1)));
}

intptr_t Defa_SetRealClassID(DefaultPart* self, uint32_t classId) {
    ObjectHandle info = LoadInfo(self);
    if (info == nullptr) return 0;
    Send<SetRealClassIdMethod>(info, kSelSetRealClassID, classId);
    Release(info);
    return 0;
}

intptr_t Defa_GetRealClassID(DefaultPart* self) {
    ObjectHandle info = LoadInfo(self);
    if (info == nullptr) return 0;
    const intptr_t id = Send<GetRealClassIdMethod>(info, kSelGetRealClassID);
    Release(info);
    return id;
}

// Locked always, even while a stack is copied: nothing may change a part
// this program cannot read.
intptr_t Defa_Locked(DefaultPart*) { return kPlaceholderLockLevel; }

intptr_t Defa_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdDefaultPartInfo);
    // No content records: the store leaves the part's content in the file.
    data->persistent.parts.partDataClass = nullptr;
    data->persistent.parts.addDataClass = nullptr;
    data->persistent.classCode = kDefaultPartClassCode;
    SetPersistentClassNames(cls, kClassName, nullptr, nullptr, nullptr);
    data->viewClass = _GTN_GETCLASSPTR(kClassIdDefaultPartView);
    return 0;
}

const MethodBinding kPartOperations[] = {
    Bind<&Defa_SetRealClassID>(kSelSetRealClassID),
    Bind<&Defa_GetRealClassID>(kSelGetRealClassID),
};

const MethodBinding kPartOverrides[] = {
    Bind<&Defa_Locked>(kSelGetCantModifyData),
    Bind<&Defa_Locked>(kSelGetCantModifyInfo),
    Bind<&Defa_InitClass>(kSelInitClass),
};

// ---- DefaultPartInfo

intptr_t Defi_SetRealClassID(DefaultPartInfo* self, uint32_t classId) {
    self->realClassId = classId;
    return 0;
}

intptr_t Defi_GetRealClassID(DefaultPartInfo* self) { return intptr_t(self->realClassId); }

intptr_t Defi_SetRecordSize(DefaultPartInfo* self, uint32_t size) {
    self->storedSize = size;
    return 0;
}

void ForgetBytes(DefaultPartInfo* self) {
    if (self->storedBytes != nullptr) FreeHandle(self->storedBytes);
    self->storedBytes = nullptr;
    self->knownSize = 0;
}

intptr_t Defi_Free(DefaultPartInfo* self) {
    ForgetBytes(self);
    return SendSuper<OperationMethod>(DefaultPartInfoClass, self, kSelFree);
}

intptr_t Defi_Init(DefaultPartInfo* self) {
    SendSuper<OperationMethod>(DefaultPartInfoClass, self, kSelInit);
    self->realClassId = 0;
    self->storedSize = 0;
    self->storedBytes = nullptr;
    self->knownSize = 0;
    return 0;
}

intptr_t Defi_True(DefaultPartInfo*) { return 1; }

// The size of the parts this program writes itself.
uint32_t KnownSize(DefaultPartInfo* self, uint8_t portable) {
    return uint32_t(SendSuper<GetRecordSizeMethod>(DefaultPartInfoClass, self, kSelGetRecordSize, portable));
}

// The unread tail of the kept record: its bytes past the known parts.
uint32_t TailSize(const DefaultPartInfo* self) {
    if (self->storedBytes == nullptr || self->knownSize > self->storedSize) return 0;
    return self->storedSize - self->knownSize;
}

// The stored size; when the known parts have changed length (a user
// property the stack no longer names), the new known parts and the same tail.
// A record with no kept bytes is only its known parts.
intptr_t Defi_GetRecordSize(DefaultPartInfo* self, uint8_t portable) {
    const uint32_t known = KnownSize(self, portable);
    if (self->storedBytes == nullptr) return known;
    if (known == self->knownSize) return self->storedSize;
    return known + TailSize(self);
}

intptr_t Defi_WriteRecord(DefaultPartInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t end = uint32_t(
        SendSuper<WriteRecordMethod>(DefaultPartInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (end == kRecordFailed || self->storedBytes == nullptr) return end;
    // The kept tail goes after the known parts, from where it started in the
    // stored record, so it is never cut or shifted into itself.
    const uint32_t tail = TailSize(self);
    if (buffer == nullptr || end > buffer->size || tail > buffer->size - end) return kRecordFailed;
    const auto* kept = static_cast<const uint8_t*>(LockHandle(self->storedBytes));
    std::memcpy(buffer->data + end, kept + self->knownSize, tail);
    UnlockHandle(self->storedBytes);
    return end + tail;
}

intptr_t Defi_ReadRecord(DefaultPartInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    // The store names the size before it reads; a read without it takes
    // the length it was given.
    if (self->storedSize == 0) self->storedSize = length;
    const uint32_t end = uint32_t(SendSuper<ReadRecordMethod>(DefaultPartInfoClass, self, kSelReadRecord, buffer,
                                                              offset, length, portable));
    if (end == kRecordFailed) return end;
    if (buffer == nullptr || offset > buffer->size || self->storedSize > buffer->size - offset ||
        end < offset || end - offset > self->storedSize)
        return kRecordFailed;
    ForgetBytes(self);
    // Without memory for the copy only the known parts are kept; they are
    // what is written back then.
    Handle bytes = AllocHandle(self->storedSize);
    if (bytes != nullptr) {
        std::memcpy(LockHandle(bytes), buffer->data + offset, self->storedSize);
        UnlockHandle(bytes);
        self->storedBytes = bytes;
        self->knownSize = end - offset;
    }
    return offset + self->storedSize;
}

const MethodBinding kInfoOperations[] = {
    Bind<&Defi_SetRealClassID>(kSelSetRealClassID),
    Bind<&Defi_GetRealClassID>(kSelGetRealClassID),
    Bind<&Defi_SetRecordSize>(kSelSetRecordSize),
};

const MethodBinding kInfoOverrides[] = {
    Bind<&Defi_Free>(kSelFree),
    Bind<&Defi_Init>(kSelInit),
    Bind<&Defi_True>(kSelGetCantModifyData),
    Bind<&Defi_True>(kSelGetCantModifyInfo),
    Bind<&Defi_True>(kSelGetCantDelete),
    Bind<&Defi_GetRecordSize>(kSelGetRecordSize),
    Bind<&Defi_WriteRecord>(kSelWriteRecord),
    Bind<&Defi_ReadRecord>(kSelReadRecord),
};

}  // namespace

const ClassRegistration kDefaultPartRegistration = {
    &DefaultPartClass, kComponentClassDataSize, sizeof(DefaultPart), kPartOperations, kPartOverrides,
    &Defa_InitClass, nullptr,
};

const ClassRegistration kDefaultPartInfoRegistration = {
    &DefaultPartInfoClass, kComponentInfoClassDataSize, sizeof(DefaultPartInfo), kInfoOperations,
    kInfoOverrides, nullptr, nullptr,
};
