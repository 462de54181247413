// TextFieldData (TFPD) and WPFieldData (WPAD): a field's text record and
// the record of its style runs, with the class operations on style values
// and the stored style block.
#include "parts/text_field_data.h"

#include <cstring>

#include "objects/class_registration.h"

// Both pointers are handed to the class registrations at the end of the file, and the methods name
// them when sending to their superclass.
ClassRecord* TextFieldDataClass = nullptr;
ClassRecord* WPFieldDataClass = nullptr;

namespace {

void* StyleHandleOf(Handle value) {
    // Copied out bytewise, so the field needs no pointer alignment inside the value. What the
    // pointer refers to depends on the flag that OwnsPlain reads.
    void* handle = nullptr;
    std::memcpy(&handle, static_cast<uint8_t*>(HandleData(value)) + kStyleValueHandleField, sizeof handle);
    return handle;
}

// When set, the value holds a plain handle with the bytes of a style scrap; when clear, a
// StyleRecord of the engine. The two are freed in different ways, so the flag must be written
// together with the pointer.
bool OwnsPlain(Handle value) { return static_cast<uint8_t*>(HandleData(value))[kStyleValueFlagField] != 0; }

// Overwrites without freeing, so an old style must be cleared beforehand or its memory is lost.
void SetStyleHandleOf(Handle value, void* handle, bool plain) {
    std::memcpy(static_cast<uint8_t*>(HandleData(value)) + kStyleValueHandleField, &handle, sizeof handle);
    static_cast<uint8_t*>(HandleData(value))[kStyleValueFlagField] = plain ? 1 : 0;
}

// Frees what the value's style handle holds and clears it.
void ClearStyle(Handle value) {
    if (!IsStyleValue(value)) return;
    void* handle = StyleHandleOf(value);
    if (handle != nullptr) {
        if (OwnsPlain(value)) FreeHandle(static_cast<Handle>(handle));
        else TextEditDisposeStyle(static_cast<StyleRecord*>(handle));
    }
    // With the pointer back at null a second clearing finds nothing to free. The value block
    // itself stays in use.
    SetStyleHandleOf(value, nullptr, false);
}

}  // namespace

Handle NewStyleValue() {
    Handle value = NewAddDataValue(WPFieldDataClass, kStyleValueSize);
    if (value == nullptr) return nullptr;
    // NewAddDataValue names the class only once it is registered.
    const ClassId id = kClassIdWPFieldData;
    auto* bytes = static_cast<uint8_t*>(HandleData(value));
    // The id is stored lowest byte first whatever the processor's own order, and IsStyleValue puts
    // it together the same way: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(id >> (8 * i));
    SetStyleHandleOf(value, nullptr, false);
    return value;
}

bool IsStyleValue(Handle value) {
    // The size is checked before the id is read, so a short block from elsewhere is refused
    // without reading past its end.
    if (value == nullptr || GetHandleSize(value) < kStyleValueSize) return false;
    const auto* bytes = static_cast<const uint8_t*>(HandleData(value));
    const ClassId id = ClassId(bytes[0]) | ClassId(bytes[1]) << 8 | ClassId(bytes[2]) << 16 | ClassId(bytes[3]) << 24;
    return id == kClassIdWPFieldData;
}

StyleRecord* StyleValueRecord(Handle value) {
    // The record stays the value's own and is merely lent. A value that holds scrap bytes answers
    // null, as those are not a StyleRecord.
    if (!IsStyleValue(value) || OwnsPlain(value)) return nullptr;
    return static_cast<StyleRecord*>(StyleHandleOf(value));
}

bool StyleValueScrap(Handle value, StyleScrap* scrap) {
    // The counterpart for scrap bytes: a value holding a StyleRecord, or nothing, answers false.
    if (!IsStyleValue(value) || !OwnsPlain(value)) return false;
    auto handle = static_cast<Handle>(StyleHandleOf(value));
    if (handle == nullptr) return false;
    return StyleScrapFromBytes(static_cast<const uint8_t*>(HandleData(handle)), GetHandleSize(handle), scrap);
}

Handle NewStyleValueWithScrap(const StyleScrap& scrap) {
    Handle value = NewStyleValue();
    if (value == nullptr) return nullptr;
    const std::vector<uint8_t> bytes = StyleScrapBytes(scrap);
    Handle handle = AllocHandle(uint32_t(bytes.size()));
    // Without room for the bytes the new value is freed too, so the caller gets a complete value
    // or null.
    if (handle == nullptr) {
        FreeHandle(value);
        return nullptr;
    }
    if (!bytes.empty()) std::memcpy(HandleData(handle), bytes.data(), bytes.size());
    SetStyleHandleOf(value, handle, true);
    return value;
}

void SetStyleValueRecord(Handle value, StyleRecord* styles) {
    if (!IsStyleValue(value)) return;
    // The value takes the new record over and disposes of its old one. The record it already holds
    // must not be passed in, as it would be disposed of and then stored again.
    ClearStyle(value);
    SetStyleHandleOf(value, styles, false);
}

namespace {

// ---- TextFieldData ----------------------------------------------------------------

void GiveEmptyText(PartData* self) {
    // Existing content is left alone; otherwise the record gets a handle of length 0, so that an
    // empty field still has text to edit.
    if (self->content == nullptr) self->content = AllocHandle(0);
}

intptr_t TFPD_Init(PartData* self) {
    // The superclass goes first, so that the check for missing content sees what it has set up.
    SendSuper<OperationMethod>(TextFieldDataClass, self, kSelInit);
    GiveEmptyText(self);
    return 0;
}

intptr_t TFPD_SetDefault(PartData* self) {
    SendSuper<SetDefaultMethod>(TextFieldDataClass, self, kSelSetDefault);
    GiveEmptyText(self);
    return 0;
}

intptr_t TFPD_InitClass(ClassRecord* cls) {
    RecordClassFlags(cls) |= kRecordSharesDataHandle;
    return 0;
}

const MethodBinding kTextFieldDataOverrides[] = {
    Bind<&TFPD_Init>(kSelInit),
    Bind<&TFPD_SetDefault>(kSelSetDefault),
    Bind<&TFPD_InitClass>(kSelInitClass),
};

// ---- WPFieldData ------------------------------------------------------------------

void GiveStyleValue(AdditionalData* self) {
    // Makes a value only when there is none, so it can be called again before a style is stored.
    if (self->value == nullptr) self->value = NewStyleValue();
}

intptr_t WPAD_Init(AdditionalData* self) {
    SendSuper<OperationMethod>(WPFieldDataClass, self, kSelInit);
    GiveStyleValue(self);
    return 0;
}

intptr_t WPAD_SetDefault(AdditionalData* self) {
    SendSuper<SetDefaultMethod>(WPFieldDataClass, self, kSelSetDefault);
    GiveStyleValue(self);
    return 0;
}

intptr_t WPAD_SetStyleHandle(AdditionalData* self, StyleRecord* styles) {
    GiveStyleValue(self);
    if (self->value == nullptr) {
        // The method owns the styles from the moment it is called, so when no value can be made to
        // hold them they are disposed of here.
        TextEditDisposeStyle(styles);
        return 0;
    }
    // BuildRecord may hand back the record already stored. Going on would dispose of it in
    // SetStyleValueRecord while it is still in use.
    if (StyleValueRecord(self->value) == styles) return 0;
    SetStyleValueRecord(self->value, styles);
    return 0;
}

intptr_t WPAD_ClearAddData(ClassRecord*, Handle value) {
    ClearStyle(value);
    return 0;
}

intptr_t WPAD_DisposeAddData(ClassRecord*, Handle value) {
    // Clearing alone keeps the block for another use; disposal must clear first, as freeing the
    // block does not free the style it points to.
    ClearStyle(value);
    FreeHandle(value);
    return 0;
}

intptr_t WPAD_DuplicateAddData(ClassRecord*, Handle source, Handle destination) {
    // With a destination the copy goes into it and the answer is 0; without one a new value is
    // made and returned for the caller to own.
    Handle target = destination;
    if (target != nullptr) ClearStyle(target);
    else target = NewStyleValue();
    if (target == nullptr) return 0;
    if (IsStyleValue(source)) {
        // The style is copied in depth, in whichever form the source holds it, so that source and
        // copy can each be freed on its own. A source without a style leaves the copy empty.
        void* handle = StyleHandleOf(source);
        if (handle != nullptr && OwnsPlain(source)) SetStyleHandleOf(target, DuplicateHandle(static_cast<Handle>(handle)), true);
        else if (handle != nullptr) SetStyleHandleOf(target, TextEditCloneStyle(static_cast<StyleRecord*>(handle)), false);
    }
    return destination != nullptr ? 0 : reinterpret_cast<intptr_t>(target);
}

// Font numbers through the stack's table; without a stack they are kept as they are.
class NumberFontMapper : public StyleFontMapper {
public:
    int16_t GetFontIndex(int16_t fontNumber) override { return fontNumber; }
    int16_t GetFontNumber(int16_t index) override { return index; }
};

uint32_t StyleDataSize(AdditionalData* self, uint8_t portable) {
    StyleRecord* styles = StyleValueRecord(self->value);
    // A value with scrap bytes or without a style counts as 0 and gives the record no style data.
    if (styles == nullptr) return 0;
    return AlignedPartSize(TextEditStyleDataSize(styles, portable != 0));
}

intptr_t WPAD_GetRecordSize(AdditionalData* self, uint8_t portable) {
    const uint32_t data = StyleDataSize(self, portable);
    // Without style data the whole record has size 0, and the superclass's part is not counted
    // either.
    if (data == 0) return 0;
    const uint32_t before =
        uint32_t(SendSuper<GetRecordSizeMethod>(WPFieldDataClass, self, kSelGetRecordSize, portable));
    return intptr_t(before + kWPFieldDataIdSize + data);
}

intptr_t WPAD_WriteRecord(AdditionalData* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    // The superclass writes its part first and answers the offset where the style data begins. The
    // class id follows, then the style block.
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(WPFieldDataClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    StyleRecord* styles = StyleValueRecord(self->value);
    if (styles == nullptr) return start;
    Handle block = AllocHandle(0);
    if (block == nullptr) return kRecordFailed;
    ObjectFontMapper stackFonts(self->record.stack);
    NumberFontMapper numbers;
    // A portable record gets no font mapper. Otherwise fonts go through the stack's table, or keep
    // their numbers when the record has no stack.
    StyleFontMapper* mapper = portable != 0 ? nullptr
                              : self->record.stack != nullptr ? static_cast<StyleFontMapper*>(&stackFonts)
                                                              : &numbers;
    // The style data is gathered in a block of its own first, since its size is known only once it
    // has been written.
    const uint32_t size = TextEditWriteStyleData(block, 0, styles, mapper);
    RecordWriter out(buffer, start);
    out.U32(kClassIdWPFieldData);
    if (size == 0) {
        FreeHandle(block);
        return kRecordFailed;
    }
    out.Block(HandleData(block), size);
    FreeHandle(block);
    return out.Result();
}

intptr_t WPAD_ReadRecord(AdditionalData* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(WPFieldDataClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The superclass's end must lie within the record. Subtracting after the comparison keeps the
    // check from wrapping: with offset 100 and length 20, a start of 99 or 121 is refused and 120
    // is the empty case below.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    const uint32_t end = offset + length;
    // An empty record holds no style data.
    if (start == end) return start;
    RecordReader in(buffer, start, end - start);
    uint32_t id = 0;
    // The id that WPAD_WriteRecord puts before the style block must be there, or the bytes are not
    // taken for style data.
    if (!in.U32(&id) || id != kClassIdWPFieldData) return kRecordFailed;
    const uint32_t dataStart = in.Offset();
    const uint32_t dataSize = end - dataStart;
    const uint8_t* bytes = in.Take(dataSize);
    if (bytes == nullptr && dataSize != 0) return kRecordFailed;
    Handle block = AllocHandle(dataSize);
    if (block == nullptr) return kRecordFailed;
    if (dataSize != 0) std::memcpy(HandleData(block), bytes, dataSize);

    // The data is read into a fresh record, so the styles held so far stay untouched until the
    // reading has succeeded.
    StyleRecord* styles = TextEditNewStyleRecord(0, nullptr);
    ObjectFontMapper stackFonts(self->record.stack);
    NumberFontMapper numbers;
    StyleFontMapper* mapper = portable != 0 ? nullptr
                              : self->record.stack != nullptr ? static_cast<StyleFontMapper*>(&stackFonts)
                                                              : &numbers;
    const uint32_t read = styles != nullptr ? TextEditReadStyleData(block, 0, styles, mapper) : 0;
    FreeHandle(block);
    // A style block the engine refuses is a damaged record: nothing is kept.
    if (read == 0) {
        TextEditDisposeStyle(styles);
        return kRecordFailed;
    }
    GiveStyleValue(self);
    if (self->value == nullptr) {
        TextEditDisposeStyle(styles);
        return kRecordFailed;
    }
    // From here the value owns the new record, and the one it held before is disposed of.
    SetStyleValueRecord(self->value, styles);
    // The answer is the offset after the data, its length from the record's start put through
    // AlignedPartSize. The result is held to the record's end, so that alignment cannot carry it
    // past.
    return intptr_t(std::min(end, offset + AlignedPartSize(dataStart + read - offset)));
}

// The message that this class adds is listed apart from the inherited ones it overrides.
const MethodBinding kWPFieldDataOperations[] = {
    Bind<&WPAD_SetStyleHandle>(kSelSetStyleHandle),
};

const MethodBinding kWPFieldDataOverrides[] = {
    Bind<&WPAD_Init>(kSelInit),
    Bind<&WPAD_SetDefault>(kSelSetDefault),
    Bind<&WPAD_GetRecordSize>(kSelGetRecordSize),
    Bind<&WPAD_WriteRecord>(kSelWriteRecord),
    Bind<&WPAD_ReadRecord>(kSelReadRecord),
    Bind<&WPAD_DisposeAddData>(kSelDisposeAddData),
    Bind<&WPAD_ClearAddData>(kSelClearAddData),
    Bind<&WPAD_DuplicateAddData>(kSelDuplicateAddData),
};

}  // namespace

const ClassRegistration kTextFieldDataRegistration = {
    &TextFieldDataClass, kRecordObjectClassDataSize, sizeof(PartData), {}, kTextFieldDataOverrides,
    &TFPD_InitClass, nullptr,
};

// No class initialiser is given here, while TextFieldData names one to set its record flag.
const ClassRegistration kWPFieldDataRegistration = {
    &WPFieldDataClass, kRecordObjectClassDataSize, sizeof(AdditionalData), kWPFieldDataOperations,
    kWPFieldDataOverrides, nullptr, nullptr,
};
