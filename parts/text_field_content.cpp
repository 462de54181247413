// TextField's content: the edit record built from the part data's text and
// the additional data's style runs, chunk reads, puts and deletes for plain
// and styled fields (a display format checked on every put), selection
// requests, the click and chunk descriptions, and printing.
#include <algorithm>
#include <cstring>

#include "objects/property_errors.h"
#include "parts/text_field_internal.h"
#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/registries.h"
#include "services/field_formats.h"
#include "shell/views.h"
#include "text/edit_operations.h"
#include "text/text_changes.h"
#include "text/text_display.h"
#include "text/text_view_scrolling.h"

namespace text_field {
namespace {

// The part-data record, retained (made when missing); null without one.
ObjectHandle PartDataRecord(TextField* self) {
    return reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetPartDataObject, uint8_t(1)));
}
// As with PartDataRecord the answer comes retained, so callers hold it in a Retained<> whose scope
// gives it back.
ObjectHandle AddDataRecord(TextField* self) {
    return reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetAddDataObject, uint8_t(1)));
}

// The handle is borrowed: callers here read it or hand it to the edit record and do not free it.
// It can be null, which the callers that need a length count as 0.
Handle FieldText(TextField* self) {
    return reinterpret_cast<Handle>(Send<PartCopyGetMethod>(self, kSelGetDataHandle, uint8_t(0)));
}

// Whether a stored style record fits a text of this length; a damaged one
// is not given to the engine.
bool StylesFit(const StyleRecord* styles, uint16_t length) {
    // The runs must begin at offset 0 and close with a terminator run, so two entries are the
    // least that can describe a text, even an empty one.
    if (styles == nullptr || styles->runs.size() < 2 || styles->runs.front().start != 0) return false;
    // The terminator sits one past the end of the text: for 5 characters the last start must be 6,
    // so the shortest valid list starts at 0 and 6.
    if (styles->runs.back().start != uint32_t(length) + 1) return false;
    // The loop stops before the terminator, whose style index is not looked at. The other runs
    // need an index inside the style table and starts that strictly rise, so two runs at one
    // offset are refused.
    for (size_t i = 0; i + 1 < styles->runs.size(); ++i) {
        const StyleRun& run = styles->runs[i];
        if (run.styleIndex < 0 || run.styleIndex >= styles->StyleCount()) return false;
        if (i > 0 && run.start <= styles->runs[i - 1].start) return false;
    }
    return true;
}

void BindToView(TextEditRecord* record, ObjectHandle view) {
    const PortPoint origin = TextViewOrigin(view);
    // Where the text's top edge belongs for the current scroll position: with view.top 10 and the
    // view scrolled 30 down it is -20.
    const int16_t top = int16_t(record->view.top - origin.v);
    int16_t topLine = record->topLine;
    if (record->destination.top != top) topLine = int16_t(origin.v > 0 ? TextEditLineAtVertical(record, origin.v) : 0);
    TextOpBindToOrigin(record, 0, origin, topLine);
}

TextEditRecord* BuildRecord(TextField* self) {
    Handle text = FieldText(self);
    // Lengths are 16 bits wide in the record, so a longer handle is cut to kMaxTextLength before
    // the narrowing cast; without the cap the cast would wrap.
    const uint16_t length = text != nullptr ? uint16_t(std::min<uint32_t>(GetHandleSize(text), kMaxTextLength)) : 0;
    TextStyleSpec spec{};
    {
        // The inner scope gives the field info back before the record is built. If there is no
        // info, spec keeps its zeros.
        FieldInfo info(self);
        if (info) GetInfoTextAttributes(info.get(), &spec);
    }
    TextEditRecord* record = nullptr;
    if (IsMultiFont(self)) {
        // Asking through AddDataRecord makes missing additional data, so that runs created below
        // have an owner.
        Retained<> add(AddDataRecord(self));
        Handle value = add.get() != nullptr ? GetAdditionalData(add.get(), false) : nullptr;
        StyleRecord* styles = StyleValueRecord(value);
        if (styles != nullptr && !StylesFit(styles, length)) {
            // Runs that do not match the text are dropped for the field's own style.
            Send<SetStyleHandleMethod>(add.get(), kSelSetStyleHandle, static_cast<StyleRecord*>(nullptr));
            styles = nullptr;
        }
        // Marks the whole of spec as given, so that a style made from it takes its font, face,
        // size and the rest together.
        spec.flags = kTextAttrAll;
        record = TextOpCreate(true, text, styles, &spec);
        if (record == nullptr) return nullptr;
        // New runs belong to the additional data, as the record borrows them.
        if (styles == nullptr && add.get() != nullptr)
            Send<SetStyleHandleMethod>(add.get(), kSelSetStyleHandle, record->styles);
    } else {
        // A plain record has no runs: one font, face and size, copied from the field's attributes,
        // hold for the whole text.
        record = TextOpCreate(false, text, nullptr, nullptr);
        if (record == nullptr) return nullptr;
        record->font = spec.font;
        record->face = spec.style;
        record->size = spec.size;
        record->lineHeight = spec.lineHeight;
        record->ascent = spec.ascent;
        record->justification = spec.alignment;
        // Runs left from a time when the field was styled are cleared here. The pointer is read
        // directly, not through AddDataRecord, so that a plain field does not get additional data
        // just to have it emptied.
        if (self->part.addData != nullptr) {
            Handle value = GetAdditionalData(self->part.addData, false);
            if (StyleValueRecord(value) != nullptr)
                Send<SetStyleHandleMethod>(self->part.addData, kSelSetStyleHandle, static_cast<StyleRecord*>(nullptr));
        }
    }
    record->noWrap = Setting(self, kSelGetDontWrap) ? 1 : 0;
    record->insertLines = Setting(self, kSelGetInsertCR) ? 255 : 0;
    TextEditSetFlags(record, kTextFlagFixedHeight, Setting(self, kSelGetFixedLineHeight));
    record->heightSource = self;
    return record;
}

// The caret after a change made outside the record's own editing.
void AfterTextChange(TextField* self, Handle text, uint32_t caret) {
    // Without a record there is nothing to bring up to date: EnsureTextEdit builds one from the
    // current text when it is next needed.
    TextEditRecord* record = self->editRecord;
    if (record == nullptr) return;
    // The text handle may have been replaced by the change, so the record is pointed at the new
    // one before its length is measured. A null text keeps the handle the record has.
    record->text = text != nullptr ? text : record->text;
    record->length = uint16_t(std::min<uint32_t>(GetHandleSize(record->text), kMaxTextLength));
    TextEditInvalidateLines(record);
    // The caret cannot lie past the text: with a length of 10, a caret of 12 becomes 10. Start and
    // end are the same, so whatever was selected before is dropped.
    const uint16_t at = uint16_t(std::min<uint32_t>(caret, record->length));
    TextOpSetSelection(record, nullptr, at, at);
}

void MarkStyledChange(TextField* self) {
    // A styled edit alters text and runs together, so both data records are marked and announced
    // inside one pair of open and close messages.
    Send<OperationMethod>(self, kSelOpenChanges);
    {
        // The scope releases both records before the changes are closed.
        Retained<> data(PartDataRecord(self));
        if (data.get() != nullptr) {
            RecordSetModified(data.get(), true);
            Send<ChangedMethod>(data.get(), kSelChanged, kSelSetDataHandle, intptr_t(0));
        }
        Retained<> add(AddDataRecord(self));
        if (add.get() != nullptr) {
            RecordSetModified(add.get(), true);
            Send<ChangedMethod>(add.get(), kSelChanged, kSelSetAddData, intptr_t(0));
        }
    }
    self->part.dataModified = 1;
    Send<OperationMethod>(self, kSelCloseChanges);
}

// A value's text as a handle of its own; null for an empty text.
Handle TextOfValue(const ScriptValue* value) {
    ScriptValue copy{};
    // The conversion to text works in place, so it is done on a copy and the caller's value keeps
    // its kind. If the conversion fails the answer is null as well.
    CopyValue(&copy, value, false);
    Handle text = nullptr;
    if (ValueToTextHandle(&copy)) {
        text = copy.payload.text.handle;
        // Takes the handle out of the copy; otherwise FreeValue would free the text that is about
        // to be returned.
        copy.payload.text.handle = nullptr;
    }
    FreeValue(&copy);
    return text;
}

int16_t CharChunkType() {
    // A Pascal string, 4 being its length byte. The literal is split because the c of char is a
    // hex digit and would be read as part of the escape.
    static constexpr unsigned char kChar[] = "\x04" "char";
    return LookupChunkType(kChar, nullptr);
}

// The chunk list given (or none) with a character range appended as its
// outermost chunk, as a list of its own.
ChunkList WithCharRange(const ChunkList* given, int32_t from, int32_t to) {
    // The given list is copied, so the caller's own list stays as it was. As the range is the
    // outermost chunk, a given word 1 means the first word inside that range.
    ChunkList list;
    if (given != nullptr) list = *given;
    ChunkSpecifier spec{};
    spec.chunkType = uint16_t(CharChunkType());
    spec.dimension = kChunkNumberRange;
    spec.bounds.range.from = from;
    spec.bounds.range.to = to;
    AddChunkSpec(&list, spec);
    return list;
}

// The padding a put beyond the end needs (item delimiters or returns), put
// into the record so that its runs stay in step; the range the chunks name
// afterwards.
int32_t ResolvePaddedRange(TextField* self, ChunkList* chunks, int32_t* start, int32_t* end) {
    TextEditRecord* record = self->editRecord;
    // The chunk code may add padding to the text it is given. It gets a duplicate, because bytes
    // added straight to the record's text would leave the style runs behind.
    Handle copy = DuplicateHandle(record->text);
    int32_t padCount = 0;
    const int32_t error = GetChunkRange(&copy, chunks, true, start, end, false, &padCount);
    if (error == 0 && padCount > 0 && copy != nullptr) {
        const auto* padded = static_cast<const uint8_t*>(HandleData(copy));
        const uint8_t* original = TextBytes(record);
        // Finds the padding as the first byte where the two texts differ. If "a,b" comes back as
        // "a,b,," then padCount is 2 and the comparison stops at 3, so the two commas from offset
        // 3 are inserted into the record at 3. When no byte differs, the padding belongs at the
        // end.
        uint32_t at = 0;
        while (at < record->length && padded[at] == original[at]) ++at;
        Handle padding = AllocHandle(uint32_t(padCount));
        if (padding != nullptr) {
            std::memcpy(HandleData(padding), padded + at, size_t(padCount));
            TextEditReplaceText(record, uint16_t(at), uint16_t(at), padding, nullptr);
            FreeHandle(padding);
        }
    }
    FreeHandle(copy);
    return error;
}

intptr_t PutFieldText(TextField* self, const ScriptValue* value, ChunkList* chunks, uint16_t mode) {
    Retained<> data(PartDataRecord(self));
    if (data.get() == nullptr) return 0;
    // The preposition ids are looked up at run time, so the mode is compared with them rather than
    // switched on. An unknown mode is refused before anything has changed.
    const int16_t into = IntoPrepositionId();
    const int16_t after = AfterPrepositionId();
    const int16_t before = BeforePrepositionId();
    if (int16_t(mode) != into && int16_t(mode) != after && int16_t(mode) != before) return kErrCantUnderstandLocation;

    if (IsMultiFont(self)) {
        // The styled path edits through the record, which moves the runs along with the text. A
        // null view means that the record is found or built without being tied to a view.
        TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
        if (record == nullptr) return kErrOutOfMemory;
        // Without chunks the put concerns the whole text; otherwise the range comes from the
        // chunks, after any padding has been added.
        int32_t start = 0;
        int32_t end = record->length;
        if (CountChunkSpecs(chunks) > 0) {
            const int32_t error = ResolvePaddedRange(self, chunks, &start, &end);
            if (error != 0) return error;
        }
        // After and before shrink the range to an empty one at its end or its start, so the new
        // text is inserted and nothing is replaced. For the range 4 to 9, after gives 9 to 9 and
        // before gives 4 to 4.
        if (int16_t(mode) == after) start = end;
        if (int16_t(mode) == before) end = start;
        Handle text = TextOfValue(value);
        StyleScrap scrap;
        // Style runs come along only from a text value that carries a style scrap; for others a
        // null scrap is passed.
        const bool styled = value->kind == kValueText &&
                            StyleValueScrap(static_cast<Handle>(value->payload.text.additionalData), &scrap);
        // The text stays within the engine's limit: what does not fit is cut.
        const uint32_t room = kMaxTextLength - (record->length - uint32_t(end - start));
        // Room is the limit less the text that stays. With 100 characters and the range 10 to 30
        // replaced, 80 stay, so the new text may have kMaxTextLength - 80.
        if (text != nullptr && GetHandleSize(text) > room) ResizeHandle(text, room);
        // Empty text is passed on as null, so a put of nothing takes one form and simply removes
        // the range.
        if (text != nullptr && GetHandleSize(text) == 0) {
            FreeHandle(text);
            text = nullptr;
        }
        TextEditReplaceText(record, uint16_t(start), uint16_t(end), text, styled ? &scrap : nullptr);
        FreeHandle(text);
        MarkStyledChange(self);
        return 0;
    }

    // The plain path leaves the edit to the chunk class, which works on the data record's own
    // handle; the edit record is brought into line afterwards.
    Handle original = GetPartDataHandle(data.get(), false);
    ChunkText source{TextOfValue(value), nullptr};
    ChunkText target{original, nullptr};
    ChunkChangeInfo info{};
    info.limit = 1;
    const int32_t error = ChunkSetData(ChunkClassOf(self), &source, chunks, int16_t(mode), &target, &info);
    FreeHandle(source.handle);
    // This comes before the error check, since the old handle is gone once it has been replaced,
    // and content must not go on pointing at it even when the put failed.
    if (target.handle != original) {
        // The chunk class had to replace the handle (and freed the old one):
        // the record takes the new one as its own.
        static_cast<PartData*>(data.get())->content = target.handle;
    }
    if (error != 0) return error;
    if ((info.flags & kChunkTextChanged) != 0) {
        // The caret goes behind the new text: 3 characters inserted at offset 4 leave it at 7. A
        // put that changed nothing skips this block and sends no notice.
        AfterTextChange(self, target.handle, uint32_t(info.start + info.insertedLength));
        RecordSetModified(data.get(), true);
        self->part.dataModified = 1;
        Send<ChangedMethod>(data.get(), kSelChanged, kSelSetDataHandle, intptr_t(0));
    }
    return 0;
}

}  // namespace

void DisposeEditRecord(TextField* self) {
    // Safe to call twice, as the pointer is cleared after the disposal. The next EnsureTextEdit
    // then builds a new record from the stored text and settings.
    if (self->editRecord == nullptr) return;
    TextOpDispose(self->editRecord, nullptr);
    self->editRecord = nullptr;
}

intptr_t EnsureTextEdit(TextField* self, ObjectHandle view) {
    // The record is kept on the field and shared by the reads, puts and selection calls, which
    // reach it through here. Null is answered when it cannot be built.
    if (self->editRecord != nullptr) {
        // The field has changed between plain and styled since the record was made, and one kind
        // cannot serve as the other. The call repeats itself just once, because the record is null
        // the second time.
        if (IsStyledRecord(self->editRecord) != IsMultiFont(self)) {
            DisposeEditRecord(self);
            return EnsureTextEdit(self, view);
        }
        // An existing record is bound again whenever a view is given, so it follows a view that
        // has scrolled or been swapped.
        if (view != nullptr) BindToView(self->editRecord, view);
        return reinterpret_cast<intptr_t>(self->editRecord);
    }
    self->editRecord = BuildRecord(self);
    if (self->editRecord != nullptr && view != nullptr) BindToView(self->editRecord, view);
    return reinterpret_cast<intptr_t>(self->editRecord);
}

int32_t ResolveRange(TextField* self, ChunkList* chunks, int32_t* start, int32_t* end) {
    // Gives offsets that count from 0, the end lying just past the last character. No chunks means
    // the whole text.
    Handle text = FieldText(self);
    *start = 0;
    *end = text != nullptr ? int32_t(GetHandleSize(text)) : 0;
    if (CountChunkSpecs(chunks) == 0) return 0;
    // Padding is off here, unlike in ResolvePaddedRange, so a read or a delete does not lengthen
    // the field. The local copy is there because the call wants the address of a handle.
    Handle scratch = text;
    return GetChunkRange(&scratch, chunks, false, start, end, false, nullptr);
}

intptr_t GetData(TextField* self, ScriptValue* value, ChunkList* chunks) {
    if (value == nullptr) return 0;
    ClassRecord* chunkClass = ChunkClassOf(self);
    // The label chunk names the part's display name instead of its content, so it is answered
    // before the field's text is touched.
    if (IsLabelTextChunk(self, chunks)) {
        unsigned char name[256] = {0};
        Send<GetTextMethod>(self, kSelGetDisplayName, name);
        // The name is a Pascal string: byte 0 holds the length and the characters start at byte 1.
        Handle text = AllocHandle(name[0]);
        if (text != nullptr && name[0] != 0) std::memcpy(HandleData(text), name + 1, name[0]);
        SetValueStyledText(value, text, nullptr, chunkClass, false);
        return 0;
    }
    // A plain field needs no edit record for a read; the chunk class cuts the piece straight from
    // the stored text.
    if (!IsMultiFont(self)) {
        Handle text = FieldText(self);
        Handle out = nullptr;
        ObjectHandle outRecord = nullptr;
        const int32_t error = ChunkGetData(chunkClass, text, nullptr, chunks, &out, &outRecord);
        // The value is set before the error is returned, so it does not keep its former content
        // after a failed read.
        SetValueStyledText(value, out, nullptr, chunkClass, false);
        return error;
    }
    int32_t start = 0;
    int32_t end = 0;
    const int32_t error = ResolveRange(self, chunks, &start, &end);
    if (error != 0) return error;
    // Emptied first, so that an empty range or a missing record leaves an empty text in the value.
    // A chunk error above returns earlier and leaves the value alone.
    SetValueStyledText(value, nullptr, nullptr, chunkClass, false);
    if (end <= start) return 0;
    TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
    if (record == nullptr) return kErrOutOfMemory;
    Handle text = nullptr;
    StyleScrap scrap;
    TextEditCopyRange(record, uint16_t(start), end, &text, &scrap);
    // The copied runs travel as the text's additional data, in the form that PutFieldText looks
    // for when the value is put into a styled field.
    Handle styles = text != nullptr ? NewStyleValueWithScrap(scrap) : nullptr;
    SetValueStyledText(value, text, styles, chunkClass, false);
    return 0;
}

intptr_t SetData(TextField* self, const ScriptValue* value, ChunkList* chunks, uint16_t mode) {
    if (value == nullptr) return 0;
    if (IsLabelTextChunk(self, chunks)) return kErrNotChangeable;
    ScriptValue candidate{kValueNone, {}, nullptr};
    bool formatted = false;
    // A display format applies to the whole text. A put into the whole field is formatted first
    // and stored once; a put into a chunk, or before or after, is stored raw, read back whole,
    // formatted and stored again.
    if (Setting(self, kSelGetHasFormat)) {
        // Reset for this put, so that a mismatch from an earlier one does not linger.
        self->formatError = 0;
        unsigned char format[256] = {0};
        GetFormat(self, format);
        // A format that is empty or lacks the compiled mark is passed over, and the value is
        // stored as given.
        if (format[0] != 0 && format[field_format::kMark] == kCompiledMark) {
            if (CountChunkSpecs(chunks) == 0 && int16_t(mode) == IntoPrepositionId()) {
                CopyValue(&candidate, value, false);
            } else {
                // For example, putting "5" after "12" stores "125" first, and the format is then
                // applied to "125" rather than to "5".
                const intptr_t error = PutFieldText(self, value, chunks, mode);
                if (error != 0) return error;
                const intptr_t read = GetData(self, &candidate, nullptr);
                if (read != 0) {
                    FreeValue(&candidate);
                    return read;
                }
                // The second put replaces the whole text with the formatted one, so the chunks and
                // the original preposition no longer apply.
                mode = uint16_t(IntoPrepositionId());
                chunks = nullptr;
            }
            // A value that cannot be turned into text becomes an empty text, so the format step
            // has text to work on.
            if (!ValueToTextHandle(&candidate)) {
                FreeValue(&candidate);
                SetValueStyledText(&candidate, nullptr, nullptr, ChunkClassOf(self), false);
            }
            // A mismatch is noted on the field but does not stop the put: the candidate is stored
            // all the same, and the result does not report it.
            if (!ApplyFieldFormat(&candidate, format, true)) self->formatError = 1;
            formatted = true;
            value = &candidate;
        }
    }
    const intptr_t result = PutFieldText(self, value, chunks, mode);
    // Freed after the put, since value points at the candidate while PutFieldText reads it.
    if (formatted) FreeValue(&candidate);
    return result;
}

intptr_t DeleteData(TextField* self, ChunkList* chunks, uint8_t flag) {
    Retained<> data(PartDataRecord(self));
    if (data.get() == nullptr) return 0;
    if (IsMultiFont(self)) {
        TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
        if (record == nullptr) return kErrOutOfMemory;
        int32_t start = 0;
        int32_t end = 0;
        const int32_t error = ResolveRange(self, chunks, &start, &end);
        if (error != 0) return error;
        // Nothing lies in the range, so the field is not marked as changed and no notice goes out.
        if (end <= start) return 0;
        TextEditReplaceText(record, uint16_t(start), uint16_t(end), nullptr, nullptr);
        MarkStyledChange(self);
        return 0;
    }
    Handle text = GetPartDataHandle(data.get(), false);
    ChunkChangeInfo info{};
    const int32_t error = ChunkDeleteData(ChunkClassOf(self), chunks, text, nullptr, flag != 0, &info);
    if (error != 0) return error;
    if ((info.flags & kChunkTextChanged) != 0) {
        // The caret goes where the deleted text began. A negative start is raised to 0, since the
        // unsigned cast would make it huge and AfterTextChange would then put the caret at the
        // end.
        AfterTextChange(self, text, uint32_t(std::max(info.start, 0)));
        RecordSetModified(data.get(), true);
        self->part.dataModified = 1;
        Send<ChangedMethod>(data.get(), kSelChanged, kSelSetDataHandle, intptr_t(0));
    }
    return 0;
}

intptr_t SelectData(TextField* self, ChunkList* chunks, int16_t mode) {
    // The select command names no place as "into": the chunk itself.
    if (mode == IntoPrepositionId()) mode = -1;
    if (mode != -1 && mode != BeforePrepositionId() && mode != AfterPrepositionId())
        return kErrCantUnderstandLocation;
    // Without chunks the range goes out as 0 to -1, the end becoming 0xFFFFFFFF in the unsigned
    // cast.
    int32_t start = 0;
    int32_t end = -1;
    if (CountChunkSpecs(chunks) > 0) {
        const int32_t error = ResolveRange(self, chunks, &start, &end);
        if (error != 0) return error;
    }
    // The range is handed to the class first, because the change notice that follows carries no
    // range of its own.
    SendClass<ClassSelectionSetMethod>(ClassOf(self), kSelSetSelectionInfo, uint32_t(start), uint32_t(end), mode);
    Send<ChangedMethod>(self, kSelChanged, kSelSelectData, intptr_t(0));
    return 0;
}

intptr_t GetSelectedData(TextField* self, ScriptValue* value, ChunkList* chunks) {
    if (value == nullptr) return 0;
    TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
    // A caret without selected characters counts as no selection and gives an empty text.
    if (record == nullptr || record->selectionEnd < record->selectionStart + 1) {
        SetValueStyledText(value, nullptr, nullptr, nullptr, false);
        return 0;
    }
    // The selection counts from 0 with its end excluded, while char chunks count from 1 with both
    // ends included: offsets 2 to 5 become char 3 to 5.
    ChunkList list = WithCharRange(chunks, record->selectionStart + 1, record->selectionEnd);
    return GetData(self, value, &list);
}

intptr_t SetSelectedData(TextField* self, const ScriptValue* value, ChunkList* chunks, uint16_t mode) {
    TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
    if (record == nullptr) return kErrOutOfMemory;
    const int32_t start = record->selectionStart;
    const int32_t end = record->selectionEnd;
    // The default is an insertion before the character at the selection's start, which serves both
    // before and an into with nothing selected. A caret at offset 4 gives before char 5.
    int32_t from = start + 1;
    int32_t to = start + 1;
    int16_t put = BeforePrepositionId();
    if (int16_t(mode) == AfterPrepositionId()) {
        // After is expressed as before the character following the selection: for offsets 2 to 5
        // that is before char 6.
        from = to = end + 1;
    } else if (int16_t(mode) == IntoPrepositionId() && end > start) {
        from = start + 1;
        to = end;
        put = IntoPrepositionId();
    } else if (int16_t(mode) != IntoPrepositionId() && int16_t(mode) != BeforePrepositionId()) {
        return kErrCantUnderstandLocation;
    }
    // Going through SetData means that a put into the selection also passes the field's display
    // format.
    ChunkList list = WithCharRange(chunks, from, to);
    return SetData(self, value, &list, uint16_t(put));
}

intptr_t GetTextRange(TextField* self, int32_t start, int32_t end, Handle handle) {
    Handle text = FieldText(self);
    const int32_t length = text != nullptr ? int32_t(GetHandleSize(text)) : 0;
    // Both ends are pulled into the text, so offsets outside it shorten the answer instead of
    // reading past the handle. A reversed range gives 0 bytes.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    const uint32_t count = end > start ? uint32_t(end - start) : 0;
    // A given handle is resized and filled; without one a new handle is made, which then belongs
    // to the caller.
    Handle out = handle != nullptr ? handle : AllocHandle(count);
    if (out == nullptr) return 0;
    // If the resize fails, the caller's handle is given back with nothing copied into it.
    if (handle != nullptr && !ResizeHandle(out, count)) return reinterpret_cast<intptr_t>(out);
    if (count != 0) std::memcpy(HandleData(out), static_cast<const uint8_t*>(HandleData(text)) + start, count);
    return reinterpret_cast<intptr_t>(out);
}

intptr_t ReplaceText(TextField* self, const uint8_t* text, uint16_t length, uint16_t start, uint16_t end,
                     uint8_t mode) {
    TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
    if (record == nullptr) return 0;
    if (mode == 0 && length == record->length &&
        (length == 0 || std::memcmp(TextBytes(record), text, length) == 0))
        return 0;
    // Mode 1 empties the range at its end and mode 2 at its start, which turns the replacement
    // into an insertion there.
    if (mode == 1) start = end;
    if (mode == 2) end = start;
    // The first view, if there is one, holds back its drawing until the replacement is done.
    // Deferral goes on and off in a pair, and the view is released afterwards.
    ObjectHandle view = reinterpret_cast<ObjectHandle>(Send<NthViewMethod>(self, kSelGetNthView, int32_t(0)));
    if (view != nullptr) Send<DeferRedrawMethod>(view, kSelDeferRedraw, uint8_t(1));
    TextOpReplace(record, view, text, length, start, end);
    if (view != nullptr) {
        Send<DeferRedrawMethod>(view, kSelDeferRedraw, uint8_t(0));
        Release(view);
    }
    // Both data parts are named because a replacement can change the style runs as well as the
    // text.
    Send<PartMarkChangedMethod>(self, kSelMarkDataChanged, kMarkPartData | kMarkAddData, intptr_t(kFieldRecalcReplaced));
    return 0;
}

// ---- Descriptions -----------------------------------------------------------------

namespace {
void AppendNumber(unsigned char* out, int32_t n) {
    // The longest number, -2147483648, has 11 characters and takes 12 bytes with its length byte.
    unsigned char number[16];
    LongToPString(number, n);
    AppendPString(number, out);
}
}  // namespace

intptr_t GetChunkDesc(TextField*, int32_t start, int32_t end, unsigned char* out) {
    if (out == nullptr) return 0;
    // An offset of -1 stands for no characters and is described as the label text. Otherwise 3 and
    // 5 give "char 3 to 5", the numbers being used as they come, so callers pass them counted from
    // 1.
    if (start == -1 || end == -1) {
        CStringToPString("labeltext", out);
        return 1;
    }
    CStringToPString("char ", out);
    AppendNumber(out, start);
    AppendCStringToPString(" to ", out);
    AppendNumber(out, end);
    return 1;
}

intptr_t GetLineDesc(TextField*, int32_t line, unsigned char* out) {
    if (out == nullptr) return 0;
    CStringToPString("line ", out);
    AppendNumber(out, line);
    return 1;
}

// The index (from 0) of the text line holding the offset: the returns
// before it. Lines are those of the text, as the "line" chunk counts them.
intptr_t GetLineNo(TextField* self, int32_t offset) {
    Handle text = FieldText(self);
    const int32_t length = text != nullptr ? int32_t(GetHandleSize(text)) : 0;
    const auto* bytes = text != nullptr ? static_cast<const uint8_t*>(HandleData(text)) : nullptr;
    int32_t line = 0;
    for (int32_t i = 0; i < std::min(offset, length); ++i)
        if (bytes[i] == kCharReturn) ++line;
    return line;
}

namespace {
// The word around the click, (-1, -1) for none: a click between words has none.
void ClickedWord(TextField* self, int32_t* start, int32_t* end) {
    *start = *end = -1;
    if (self->clickKind == kClickBetweenWords || self->clickOffset < 0) return;
    int32_t offset = self->clickOffset;
    // A click on the far side of a character reports the offset behind it. Stepping back one puts
    // the offset inside the word, so a click after the last letter of a word still finds it.
    if (self->clickKind == kClickAfterChar && offset > 0) --offset;
    TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
    if (record == nullptr) return;
    TextEditClickedChunk(offset, start, end, record);
    // An empty range is turned into the same (-1, -1), so callers need to test only the start.
    if (*end <= *start) *start = *end = -1;
}
}  // namespace

intptr_t GetClickChunkDesc(TextField* self, unsigned char* out) {
    int32_t start = 0;
    int32_t end = 0;
    ClickedWord(self, &start, &end);
    // The word's range counts from 0 and the description from 1, so offsets 6 to 10 read "char 7
    // to 10". With no word both numbers are -1.
    return GetChunkDesc(self, start < 0 ? -1 : start + 1, end, out);
}

// Answers 0; the value stays none when the click touched no word.
intptr_t GetClickData(TextField* self, ScriptValue* value) {
    if (value == nullptr) return 0;
    int32_t start = 0;
    int32_t end = 0;
    ClickedWord(self, &start, &end);
    if (start < 0) return 0;
    // GetTextRange makes a new handle here, which is passed on to the value. The text goes without
    // its styles, even from a styled field.
    Handle text = reinterpret_cast<Handle>(GetTextRange(self, start, end, nullptr));
    SetValueStyledText(value, text, nullptr, ChunkClassOf(self), false);
    return 0;
}

intptr_t GetClickLineDesc(TextField* self, unsigned char* out) {
    // Line numbers in the description count from 1, so 0 stands for no click.
    const int32_t line = self->clickOffset < 0 ? 0 : int32_t(GetLineNo(self, self->clickOffset)) + 1;
    return GetLineDesc(self, line, out);
}

// ---- Printing ---------------------------------------------------------------------

namespace {
// Null until SetFieldTextPrinter installs a printer; both print calls answer 0 until then.
FieldTextPrinter g_printer = nullptr;
}  // namespace

intptr_t Print(TextField* self) {
    if (g_printer == nullptr) return 0;
    return g_printer(FieldText(self)) ? 1 : 0;
}

intptr_t PrintSelection(TextField* self) {
    if (g_printer == nullptr) return 0;
    ScriptValue selected{kValueNone, {}, nullptr};
    GetSelectedData(self, &selected, nullptr);
    // The printer is lent the value's handle, so the value is freed only after it returns. A
    // selection that does not come back as text counts as not printed.
    const bool printed = selected.kind == kValueText && g_printer(selected.payload.text.handle);
    FreeValue(&selected);
    return printed ? 1 : 0;
}

}  // namespace text_field

FieldTextPrinter SetFieldTextPrinter(FieldTextPrinter printer) {
    // The former printer is returned so that a caller can put it back later. Passing null turns
    // printing off again.
    FieldTextPrinter previous = text_field::g_printer;
    text_field::g_printer = printer;
    return previous;
}
