// CardInfo (CDIN): the help-text target of a card, with its stored form.
#include "objects/card_info.h"

#include "objects/class_registration.h"
#include "objects/record_reports.h"
#include "platform/util/counted_text.h"
#include "platform/util/string_handles.h"

// Keeps an optional text in a string handle beside the inherited info record and stores it only
// when there is one. UpdateTargetBit makes the flag in the inherited part agree with the handle,
// and it runs before the superclass sizes or writes that part. Reading goes by the flag alone: it
// either takes a string from behind the superclass's bytes or leaves the record with none. The
// record owns the handle, so replacing, resetting and freeing all dispose of the old one.
ClassRecord* CardInfoClass = nullptr;

namespace {

// GetRecordSize and WriteRecord both call this first, so the size and the written bytes follow the
// same decision.
void UpdateTargetBit(CardInfo* self) {
    if (self->helpTextTarget != nullptr)
        self->info.flags |= kInfoStoredPartPresent;
    else
        self->info.flags &= ~kInfoStoredPartPresent;
}

intptr_t CardInfo_SetHelpTextTarget(CardInfo* self, const unsigned char* text) {
    // When ReplaceStringHandle answers false, the record is not marked modified and no Changed is
    // sent.
    if (!ReplaceStringHandle(&self->helpTextTarget, text)) return 0;
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, kSelSetHelpTextTarget, intptr_t(0));
    return 1;
}

intptr_t CardInfo_GetHelpTextTarget(CardInfo* self, unsigned char* destination) {
    GetStringHandle(self->helpTextTarget, destination);
    return 0;
}

intptr_t CardInfo_Compare(CardInfo* self, CardInfo* other, ObjectHandle owner,
                          ObjectHandle otherOwner, uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(SendSuper<CompareMethod>(
        CardInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    // The text of the other record is read next, so a null there ends the comparison with the
    // superclass's report.
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportTextChange(report, other->helpTextTarget, self->helpTextTarget,
                     "helptexttarget"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// The bit is set although there is no text yet; UpdateTargetBit clears it before the record is
// sized or written without one.
intptr_t CardInfo_Init(CardInfo* self) {
    SendSuper<OperationMethod>(CardInfoClass, self, kSelInit);
    self->helpTextTarget = nullptr;
    self->info.flags |= kInfoStoredPartPresent;
    return 0;
}

// The handle goes before the superclass's Free, as the object must not be touched after that.
intptr_t CardInfo_Free(CardInfo* self) {
    FreeHandle(self->helpTextTarget);
    self->helpTextTarget = nullptr;
    return SendSuper<OperationMethod>(CardInfoClass, self, kSelFree);
}

intptr_t CardInfo_SetDefault(CardInfo* self) {
    SendSuper<SetDefaultMethod>(CardInfoClass, self, kSelSetDefault);
    FreeHandle(self->helpTextTarget);
    self->helpTextTarget = nullptr;
    self->info.flags |= kInfoStoredPartPresent;
    return 0;
}

intptr_t CardInfo_GetRecordSize(CardInfo* self, uint8_t portable) {
    UpdateTargetBit(self);
    uint32_t size =
        uint32_t(SendSuper<GetRecordSizeMethod>(CardInfoClass, self, kSelGetRecordSize, portable));
    if (self->helpTextTarget != nullptr) {
        unsigned char text[256];
        GetStringHandle(self->helpTextTarget, text);
        // The length byte in text[0] is enough to compute the stored size. It must agree with what
        // CountedString writes in WriteRecord.
        size += StoredStringSize(text[0]);
    }
    return intptr_t(size);
}

intptr_t CardInfo_WriteRecord(CardInfo* self, RecordBuffer* buffer, uint32_t offset,
                              uint8_t portable) {
    UpdateTargetBit(self);
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(
        CardInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    // With no text the record ends where the superclass stopped, in line with the cleared bit.
    if (self->helpTextTarget == nullptr) return start;
    RecordWriter out(buffer, start);
    unsigned char text[256];
    GetStringHandle(self->helpTextTarget, text);
    out.CountedString(text);
    return out.Result();
}

intptr_t CardInfo_ReadRecord(CardInfo* self, const RecordBuffer* buffer, uint32_t offset,
                             uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(
        CardInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // Start must lie between offset and offset + length: with offset 50 and length 30, that is 50
    // to 80. This keeps the remaining length below from wrapping.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    // These values stand when the bit is clear: no text, and an end equal to the superclass's.
    Handle target = nullptr;
    uint32_t end = start;
    if ((self->info.flags & kInfoStoredPartPresent) != 0) {
        RecordReader in(buffer, start, length - (start - offset));
        unsigned char text[256] = {};
        if (!in.CountedString(text)) return kRecordFailed;
        // The new handle is made before the old one is freed, so a failed read or allocation
        // returns with the old text still in place.
        target = NewStringHandle(text);
        if (target == nullptr) return kRecordFailed;
        end = in.Result();
    }
    // Reached only on success, and also without a stored text, in which case the old text is
    // dropped.
    FreeHandle(self->helpTextTarget);
    self->helpTextTarget = target;
    return intptr_t(end);
}

const MethodBinding kNewOperations[] = {
    Bind<&CardInfo_SetHelpTextTarget>(kSelSetHelpTextTarget),
    Bind<&CardInfo_GetHelpTextTarget>(kSelGetHelpTextTarget),
};

const MethodBinding kOverrides[] = {
    Bind<&CardInfo_Compare>(kSelCompare),
    Bind<&CardInfo_Init>(kSelInit),
    Bind<&CardInfo_Free>(kSelFree),
    Bind<&CardInfo_SetDefault>(kSelSetDefault),
    Bind<&CardInfo_GetRecordSize>(kSelGetRecordSize),
    Bind<&CardInfo_WriteRecord>(kSelWriteRecord),
    Bind<&CardInfo_ReadRecord>(kSelReadRecord),
};

}  // namespace

const ClassRegistration kCardInfoRegistration = {
    &CardInfoClass, kInfoRecordClassDataSize, sizeof(CardInfo), kNewOperations, kOverrides,
    nullptr, nullptr,
};
