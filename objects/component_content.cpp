// A part's content as a script value: the part-data record's text and the
// additional-data record's value, read, replaced and cut through the chunk
// class of the part's class. The part supplies the content and stores what
// the chunk class made of it, so that the records announce one change.
#include "objects/component_base.h"
#include "objects/part_data.h"
#include "platform/util/owned_memory.h"
#include "runtime/retained.h"
#include "script/property_values.h"
#include "script/chunks.h"

namespace {

ComponentClassData* DataOf(const void* part) { return ComponentClassDataOf(ClassOf(part)); }

// Script values and chunk texts carry an additional-data value in their
// object-handle field.
Handle AsValue(ObjectHandle field) { return static_cast<Handle>(field); }
ObjectHandle AsValueObject(Handle value) { return value; }

// The content of one of the two records, taken for one operation: the
// record's own text handle when its class shares it, a copy otherwise.
// Additional data is always a copy: chunk classes may dispose the value they
// are given and put a new one in its place.
// Let go of in the opposite order of the members: the text's copy, the
// value, the record.
struct ContentHold {
    Retained<> record;
    OwnedAddData value;             // additional data
    OwnedHandle copy;               // the part data when the record does not share its handle
    Handle text = nullptr;          // part data: the copy, or the record's own handle
    bool shared = false;            // text is the record's own handle

    // The text is no longer this hold's: handed to the record or freed by a chunk class.
    void LetGoOfText() {
        copy.release();
        text = nullptr;
    }
};

void TakeText(ComponentBase* self, ContentHold* hold) {
    if (DataOf(self)->persistent.parts.partDataClass == nullptr) return;
    hold->record.reset(
        reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetPartDataObject, uint8_t(1))));
    if (!hold->record) return;
    hold->shared = SendClass<intptr_t()>(ClassOf(hold->record.get()), kSelSharesDataHandle) != 0;
    hold->text = GetPartDataHandle(hold->record.get(), !hold->shared);
    if (!hold->shared) hold->copy.reset(hold->text);
}

void TakeAddData(ComponentBase* self, ContentHold* hold) {
    if (DataOf(self)->persistent.parts.addDataClass == nullptr) return;
    hold->record.reset(
        reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetAddDataObject, uint8_t(1))));
    if (!hold->record) return;
    hold->value.reset(GetAdditionalData(hold->record.get(), true));
}

// Stores what the chunk class changed and drops what no record takes.
void StoreChanges(ComponentBase* self, ContentHold* text, Handle newText, ContentHold* add, Handle newValue,
                  uint16_t flags) {
    Send<OperationMethod>(self, kSelOpenChanges);
    if ((flags & kChunkTextChanged) != 0 && text->record) {
        if (text->shared && newText == text->text) {
            RecordSetModified(text->record.get(), true);
            Send<ChangedMethod>(text->record.get(), kSelChanged, kSelSetDataHandle, intptr_t(0));
        } else {
            SetPartDataHandle(text->record.get(), newText);
            if (!text->shared && newText == text->text) text->LetGoOfText();   // handed over
        }
    } else if (newText != text->text) {
        // A text the chunk class made for a part without part data.
        FreeHandle(newText);
    }
    if ((flags & kChunkRecordChanged) != 0 && add->record) {
        SetAdditionalData(add->record.get(), newValue);
        if (newValue == add->value.get()) add->value.release();   // handed over
    } else if (newValue != add->value.get()) {
        DisposeAddDataValue(newValue);
    }
    Send<OperationMethod>(self, kSelCloseChanges);
}

}  // namespace

intptr_t ComponentGetData(ComponentBase* self, ScriptValue* value, ChunkList* chunk) {
    if (value == nullptr) return 0;
    ContentHold text;
    ContentHold add;
    TakeText(self, &text);
    // The additional data goes into a copy of its own below; this one is freed.
    TakeAddData(self, &add);
    ClassRecord* chunkClass = DataOf(self)->persistent.parts.chunkClass;
    value->kind = kValueText;
    value->payload.text.handle = nullptr;
    value->payload.text.additionalData = nullptr;
    value->chunkClass = chunkClass != nullptr ? chunkClass : TextChunkClass;
    return ChunkGetData(value->chunkClass, text.text, AsValueObject(add.value.get()), chunk, &value->payload.text.handle,
                        &value->payload.text.additionalData);
}

const ScriptValue* ValueAsTextForPut(const ScriptValue* value, ScriptValue* converted) {
    if (value->kind == kValueText) return value;
    CopyValue(converted, value, false);
    if (!ValueToTextHandle(converted)) {
        FreeValue(converted);
        SetValueEmpty(converted, false);
        converted->kind = kValueText;
    }
    return converted;
}

intptr_t ComponentSetData(ComponentBase* self, const ScriptValue* value, ChunkList* chunk, uint16_t putMode) {
    if (value == nullptr) return 0;
    ScriptValue converted{};
    const bool convert = value->kind != kValueText;
    value = ValueAsTextForPut(value, &converted);
    const ChunkText source{value->payload.text.handle, value->payload.text.additionalData};

    // An empty text has no handle; the content is fetched all the same so
    // that putting empty replaces it.
    ContentHold text;
    ContentHold add;
    TakeText(self, &text);
    if (source.additionalData != nullptr) TakeAddData(self, &add);
    ChunkText target{text.text, AsValueObject(add.value.get())};
    ChunkChangeInfo info{};
    ClassRecord* chunkClass = DataOf(self)->persistent.parts.chunkClass;
    const int32_t error = ChunkSetData(chunkClass != nullptr ? chunkClass : TextChunkClass, &source, chunk,
                                       int16_t(putMode), &target, &info);
    if (convert) FreeValue(&converted);
    // A chunk class that puts a new handle or value in place of the one it
    // was given has freed the old one.
    if (target.handle != text.text) text.LetGoOfText();
    if (AsValue(target.additionalData) != add.value.get()) add.value.release();
    if (error != 0 || (info.flags & (kChunkTextChanged | kChunkRecordChanged)) == 0) {
        // Whatever the chunk class put in place of the content is dropped.
        if (target.handle != text.text) FreeHandle(target.handle);
        if (AsValue(target.additionalData) != add.value.get()) DisposeAddDataValue(AsValue(target.additionalData));
        return error;
    }
    StoreChanges(self, &text, target.handle, &add, AsValue(target.additionalData), info.flags);
    return 0;
}

intptr_t ComponentDeleteData(ComponentBase* self, ChunkList* chunk, uint8_t flag) {
    ContentHold text;
    ContentHold add;
    TakeText(self, &text);
    TakeAddData(self, &add);
    ChunkChangeInfo info{};
    ClassRecord* chunkClass = DataOf(self)->persistent.parts.chunkClass;
    const int32_t error = ChunkDeleteData(chunkClass != nullptr ? chunkClass : TextChunkClass, chunk, text.text,
                                          AsValueObject(add.value.get()), flag != 0, &info);
    if (error != 0 || (info.flags & (kChunkTextChanged | kChunkRecordChanged)) == 0) return error;
    StoreChanges(self, &text, text.text, &add, add.value.get(), info.flags);
    return 0;
}
