// BackgroundInfo (BGIN): the back colour of a background, with its stored form.
#include "objects/background_info.h"

#include "objects/class_registration.h"
#include "objects/record_reports.h"
#include "platform/util/counted_text.h"

// Adds one colour to the inherited info record and carries it through change, comparison, sizing,
// writing and reading. The record overrides rely on the superclass for the first part of the
// stored bytes and place the colour directly behind it. The kInfoStoredPartPresent bit in the
// inherited flags links the two parts: it is set before the superclass sizes or writes its part,
// and tested after the superclass has read it.
ClassRecord* BackgroundInfoClass = nullptr;

namespace {

// Setting the bit along with the colour keeps the flags in step with a record that has a colour to
// store.
void SetColorDefaults(BackgroundInfo* self) {
    self->backColor = kDefaultBackColor;
    self->info.flags |= kInfoStoredPartPresent;
}

intptr_t BackgroundInfo_SetBackColor(BackgroundInfo* self, uint32_t color) {
    // Setting the colour already held answers 0, without marking the record modified or sending
    // Changed.
    if (color == self->backColor) return 0;
    self->backColor = color;
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, kSelSetBackColor, intptr_t(color));
    return 1;
}

intptr_t BackgroundInfo_GetBackColor(BackgroundInfo* self) { return intptr_t(self->backColor); }

intptr_t BackgroundInfo_Compare(BackgroundInfo* self, BackgroundInfo* other, ObjectHandle owner,
                                ObjectHandle otherOwner, uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(SendSuper<CompareMethod>(
        BackgroundInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    // Without another record there is no second colour to read, so the superclass's answer goes
    // back as it is.
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    // A palette entry and an RGB value of the same low 24 bits count as equal.
    ReportNumberChange(report, int32_t(other->backColor & ~kColorPaletteFlag),
                       int32_t(self->backColor & ~kColorPaletteFlag),
                       "backcolor"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

intptr_t BackgroundInfo_Init(BackgroundInfo* self) {
    SendSuper<OperationMethod>(BackgroundInfoClass, self, kSelInit);
    SetColorDefaults(self);
    return 0;
}

intptr_t BackgroundInfo_SetDefault(BackgroundInfo* self) {
    SendSuper<SetDefaultMethod>(BackgroundInfoClass, self, kSelSetDefault);
    SetColorDefaults(self);
    return 0;
}

// The 4 matches the single U32 that WriteRecord appends: a superclass size of 40 gives 44. The two
// must change together.
intptr_t BackgroundInfo_GetRecordSize(BackgroundInfo* self, uint8_t portable) {
    self->info.flags |= kInfoStoredPartPresent;
    return intptr_t(uint32_t(SendSuper<GetRecordSizeMethod>(BackgroundInfoClass, self,
                                                            kSelGetRecordSize, portable)) +
                    4);
}

intptr_t BackgroundInfo_WriteRecord(BackgroundInfo* self, RecordBuffer* buffer, uint32_t offset,
                                    uint8_t portable) {
    // The colour is always written, so the bit that announces it is too.
    self->info.flags |= kInfoStoredPartPresent;
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(
        BackgroundInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.U32(self->backColor);
    return out.Result();
}

intptr_t BackgroundInfo_ReadRecord(BackgroundInfo* self, const RecordBuffer* buffer,
                                   uint32_t offset, uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(
        BackgroundInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The superclass answers where its part ended. With offset 100 and length 20 that must lie in
    // 100 to 120. The test against offset comes first because the unsigned subtraction would wrap
    // for a smaller start.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    if ((self->info.flags & kInfoStoredPartPresent) == 0) {
        // An older part without the field: the default colour, written at the next save.
        SetColorDefaults(self);
        return intptr_t(start);
    }
    // The reader gets just the bytes the superclass left: offset 100, length 20 and start 116
    // leave 4, exactly one colour.
    RecordReader in(buffer, start, length - (start - offset));
    uint32_t color = 0;
    // Reading into a local keeps the old backColor when the bytes run out.
    if (!in.U32(&color)) return kRecordFailed;
    self->backColor = color;
    return intptr_t(in.Result());
}

intptr_t BackgroundInfo_InitClass(ClassRecord* cls) {
    InfoRecordClassVariables& defaults = InfoClassVariables(cls);
    defaults.defaultWidth = kDefaultBackgroundWidth;
    defaults.defaultHeight = kDefaultBackgroundHeight;
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&BackgroundInfo_SetBackColor>(kSelSetBackColor),
    Bind<&BackgroundInfo_GetBackColor>(kSelGetBackColor),
};

const MethodBinding kOverrides[] = {
    Bind<&BackgroundInfo_Compare>(kSelCompare),
    Bind<&BackgroundInfo_Init>(kSelInit),
    Bind<&BackgroundInfo_SetDefault>(kSelSetDefault),
    Bind<&BackgroundInfo_GetRecordSize>(kSelGetRecordSize),
    Bind<&BackgroundInfo_WriteRecord>(kSelWriteRecord),
    Bind<&BackgroundInfo_ReadRecord>(kSelReadRecord),
    Bind<&BackgroundInfo_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kBackgroundInfoRegistration = {
    &BackgroundInfoClass, kInfoRecordClassDataSize, sizeof(BackgroundInfo), kNewOperations,
    kOverrides, &BackgroundInfo_InitClass, nullptr,
};
