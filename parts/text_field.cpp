// TextField (TxtF): the class record, the accessors that forward to the
// info record, the field's own state (click, scroll, pending changes), its
// change handling and its lifetime. The content operations are in
// text_field_content.cpp, the properties in text_field_properties.cpp.
#include "parts/text_field.h"

#include "objects/class_registration.h"
#include "objects/object_messages.h"
#include "parts/text_field_internal.h"
#include "platform/util/counted_text.h"
#include "script/chunks.h"
#include "script/global_properties.h"
#include "script/modification_checks.h"
#include "script/registries.h"
#include "services/whole_files.h"

// Keeps a text field's own state and answers the messages sent to it. Flag and style requests go
// on to the field's info record, while click, scroll and pending-change values live in the
// TextField itself. TxtF_Update turns changes that affect layout into pendingChanges bits, and the
// scroll getters hand those bits on before they answer. The text-edit record is built on demand
// and must be disposed before the records it works on are released. Two binding tables and the
// registration at the end connect the functions to the runtime.
ClassRecord* TextFieldClass = nullptr;

// The class pointer starts out null, so a call made before the class is registered answers false
// instead of passing a null class to the runtime.
bool IsTextField(ObjectHandle object) {
    return object != nullptr && TextFieldClass != nullptr && _GTN_ISCLASS(object, TextFieldClass);
}

namespace text_field {

// Goes through the object's own class, so a field of a subclass reads that subclass's variables
// and not TextField's.
TextFieldClassData* DataOf(const void* field) { return TextFieldClassDataOf(ClassOf(field)); }

// A class that names no chunk class of its own falls back to TextChunkClass.
ClassRecord* ChunkClassOf(const void* field) {
    ClassRecord* chunkClass = DataOf(field)->component.persistent.parts.chunkClass;
    return chunkClass != nullptr ? chunkClass : TextChunkClass;
}

// Matches only a list of exactly one spec; labeltext combined with a further spec answers false.
// The id compared is the one TxtF_InitClass stored, so the class must be prepared first.
bool IsLabelTextChunk(TextField* self, const ChunkList* chunks) {
    return chunks != nullptr && chunks->specs.size() == 1 &&
           int16_t(chunks->specs[0].chunkType) == DataOf(self)->labelTextChunk;
}

namespace {
constexpr Selector kSelAppGetEditTarget = SelectorOf("GetEditTarget");
constexpr Selector kSelAppGetLockScreen = SelectorOf("GetLockScreen");
}  // namespace

// The application is asked whether it understands the selector before it is sent, so one without
// the operation counts as having no edit target.
ObjectHandle ApplicationEditTarget() {
    ObjectHandle app = GetApplicationObject();
    if (app == nullptr || !_GTN_UNDERSTANDS(app, kSelAppGetEditTarget)) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(app, kSelAppGetEditTarget));
}

// A missing application, or one that lacks the operation, counts as not locking the screen.
bool ApplicationLocksScreen() {
    ObjectHandle app = GetApplicationObject();
    return app != nullptr && _GTN_UNDERSTANDS(app, kSelAppGetLockScreen) &&
           Send<intptr_t()>(app, kSelAppGetLockScreen) != 0;
}

// The search starts above TextFieldClass, not above the object's own class. An ordinary Send would
// arrive back at the GetPropertyById override bound below, and starting from a subclass instance's
// own class could do the same.
intptr_t SuperGetPropertyById(TextField* self, int32_t request, ChunkList* chunks) {
    return SendSuper<PropertyByIdMethod>(TextFieldClass, self, kSelGetPropertyById, request, chunks);
}
intptr_t SuperSetPropertyById(TextField* self, int32_t request, ChunkList* chunks) {
    return SendSuper<PropertyByIdMethod>(TextFieldClass, self, kSelSetPropertyById, request, chunks);
}

namespace {

// ---- Forwarding accessors -------------------------------------------------------
// A field whose info record cannot be loaded answers false and changes nothing.

template <Selector Getter>
intptr_t ForwardGet(TextField* self) {
    // The selector is a template argument, so each row of the table below gets its own function
    // that sends the same selector on to the info record.
    FieldInfo info(self);
    return info ? Send<FieldFlagGetMethod>(info.get(), Getter) : 0;
}

template <Selector Setter>
intptr_t ForwardSet(TextField* self, uint8_t value) {
    FieldInfo info(self);
    // A 0 can be the setter's own answer or mean that the record could not be loaded; the caller
    // cannot tell them apart.
    return info ? Send<FieldFlagSetMethod>(info.get(), Setter, value) : 0;
}

intptr_t TxtF_GetTextStyleRecord(TextField* self, TextStyleSpec* spec) {
    FieldInfo info(self);
    // When the record cannot be loaded this function does not touch spec, so a caller must not
    // rely on its contents after a 0.
    return info ? Send<TextStyleRecordGetMethod>(info.get(), kSelGetTextStyleRecord, spec) : 0;
}
intptr_t TxtF_SetTextStyleRecord(TextField* self, const TextStyleSpec* spec) {
    FieldInfo info(self);
    return info ? Send<TextStyleRecordSetMethod>(info.get(), kSelSetTextStyleRecord, spec) : 0;
}

// ---- Own state --------------------------------------------------------------------

intptr_t TxtF_QueryFieldHook(TextField*) { return 0; }
intptr_t TxtF_GetClickOffset(TextField* self) { return self->clickOffset; }
// Offset and kind are set together because the kind decides how the offset is read; changing one
// alone would leave a mismatched pair.
intptr_t TxtF_SetClickOffset(TextField* self, int16_t offset, int8_t kind) {
    self->clickOffset = offset;
    self->clickKind = kind;
    return 0;
}
intptr_t TxtF_GetFormatError(TextField* self) { return self->formatError; }
intptr_t TxtF_GetPendingChanges(TextField* self) { return intptr_t(self->pendingChanges); }
// Replaces the whole set. To clear one flag and keep the rest, a caller has to pass the remaining
// flags back.
intptr_t TxtF_SetPendingChanges(TextField* self, uint32_t changes) {
    self->pendingChanges = changes;
    return 0;
}
// Any nonzero value is stored as 1. While it is set, TxtF_CanEditData answers 1 before it looks at
// the lock, the enabled state or the user level.
intptr_t TxtF_SetEditAllowed(TextField* self, uint8_t allowed) {
    self->editAllowed = allowed != 0 ? 1 : 0;
    return 0;
}

// Does not start a record: with editRecord null the answer is 0 even when a view is given.
// TxtF_EnsureTextEdit is the call that builds one.
intptr_t TxtF_GetHTE(TextField* self, ObjectHandle view) {
    // Bound to the view first, as building it would.
    if (view != nullptr && self->editRecord != nullptr) return EnsureTextEdit(self, view);
    return reinterpret_cast<intptr_t>(self->editRecord);
}
// The pointer is simply overwritten. Whoever replaces a live record must keep hold of the old one,
// since later disposal here sees only the stored pointer.
intptr_t TxtF_SetHTE(TextField* self, TextEditRecord* record) {
    self->editRecord = record;
    return 0;
}
intptr_t TxtF_EnsureTextEdit(TextField* self, ObjectHandle view) { return EnsureTextEdit(self, view); }

// Answers from the multifont setting, without looking for the additional data itself.
intptr_t TxtF_HasAddData(TextField* self) { return IsMultiFont(self) ? 1 : 0; }
intptr_t TxtF_InfoDialogMessage(TextField*) { return 1; }

// ---- Scroll state -----------------------------------------------------------------

// Pending relayouts are handed to the views first, so the numbers are theirs.
void FlushPendingChanges(TextField* self) {
    // With no bits set nothing is sent, so reading the scroll of a settled field stays free of
    // side effects. The bits are not cleared here; TxtF_SetPendingChanges lets the receiver do
    // that.
    if (self->pendingChanges != 0)
        Send<ChangedMethod>(self, kSelChanged, kSelDoRecalc, intptr_t(self->pendingChanges));
}

void SendScrollChanged(TextField* self) {
    // Scripts hear of scrolling only when the field's withscrollchanged setting is on.
    if (!Setting(self, kSelGetWithScrollChanged)) return;
    static constexpr unsigned char kMessage[] = "scrollchanged\r";
    // The length leaves out the terminating zero: 13 letters and the return make 14 bytes, while
    // sizeof gives 15.
    SendObjectMessage(self, kMessage, sizeof kMessage - 1, kMessagePathSystem);
}

// The flush has to come before the read, because a view that relays out may report a new position
// through TxtF_ReportScroll.
intptr_t TxtF_GetScroll(TextField* self) {
    FlushPendingChanges(self);
    return self->scroll;
}
intptr_t TxtF_GetLineScroll(TextField* self) {
    FlushPendingChanges(self);
    return self->lineScroll;
}
// Stored before Changed is sent, so a receiver that asks for the line already gets the new one.
// Unlike TxtF_SetScroll, this sends no scrollchanged message.
intptr_t TxtF_SetLineScroll(TextField* self, int16_t line) {
    if (line == self->lineScroll) return 0;
    self->lineScroll = line;
    Send<ChangedMethod>(self, kSelChanged, kSelSetLineScroll, intptr_t(line));
    return 0;
}
// Going from 0 to 32 stores 32, sends Changed with 32 and then the scrollchanged message; a second
// call with 32 does nothing. Storing first also matters if a view answers Changed by reporting 32
// back: TxtF_ReportScroll then finds the value equal and sends no second message.
intptr_t TxtF_SetScroll(TextField* self, int16_t scroll) {
    if (scroll == self->scroll) return 0;
    self->scroll = scroll;
    Send<ChangedMethod>(self, kSelChanged, kSelSetScroll, intptr_t(scroll));
    SendScrollChanged(self);
    return 0;
}
intptr_t TxtF_ReportScroll(TextField* self, int16_t lineScroll, int16_t scroll) {
    self->lineScroll = lineScroll;
    if (scroll == self->scroll) return 0;
    self->scroll = scroll;
    SendScrollChanged(self);
    return 0;
}
intptr_t TxtF_GetLineCount(TextField* self) {
    // The count comes from the text-edit record, so one is built if needed, with no view given. If
    // that fails the count is 0.
    TextEditRecord* record = reinterpret_cast<TextEditRecord*>(EnsureTextEdit(self, nullptr));
    return record != nullptr ? TextEditGetLineCount(record) : 0;
}

// ---- Editing allowed ---------------------------------------------------------------

intptr_t TxtF_CanEditData(TextField* self, uint8_t force) {
    // The order matters: force or editAllowed wins even over a locked or disabled field. Without
    // them the field must be unlocked and enabled, and the user level must suffice; a true answer
    // from CheckUserLevel means refusal, hence the inverted result.
    if (force != 0 || self->editAllowed != 0) return 1;
    if (Setting(self, kSelGetLockText)) return 0;
    if (Send<intptr_t()>(self, kSelGetEnable) == 0) return 0;
    // Level 2 is typing.
    return CheckUserLevel(2, false) ? 0 : 1;
}

// ---- Changes ------------------------------------------------------------------------

intptr_t TxtF_Update(TextField* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // Selectors after which the text must be laid out again. A match only sets a bit, so several
    // changes in a row leave a single relayout pending. It does not end the method either: the
    // change still goes on to the superclass below.
    static constexpr Selector kRelayoutSelectors[] = {
        kSelSetTextStyleRecord, kSelSetMultiFont, kSelSetShowName, kSelSetWideMargins,
        kSelSetStyle,           kSelInvalidateViewRect, kSelSetDataHandle, kSelDoRecalc,
    };
    for (Selector relayout : kRelayoutSelectors)
        if (selector == relayout) self->pendingChanges |= kFieldPendingRelayout;
    // A lock change is passed on as SafeChanged with the same selector and value, and returns
    // without reaching the superclass's Update.
    if (selector == kSelSetLockText) {
        Send<ChangedMethod>(self, kSelSafeChanged, selector, value);
        return 0;
    }
    return SendSuper<UpdateMethod>(TextFieldClass, self, kSelUpdate, sender, selector, value);
}

// ---- Lifetime -----------------------------------------------------------------------

intptr_t TxtF_Init(TextField* self) {
    SendSuper<OperationMethod>(TextFieldClass, self, kSelInit);
    // Has to be null before anything asks for the record, since a nonnull pointer is taken for a
    // live one.
    self->editRecord = nullptr;
    self->scroll = 0;
    self->lineScroll = 0;
    self->clickOffset = 0;
    self->pendingChanges = 0;
    self->editAllowed = 0;
    self->clickKind = 0;
    self->formatError = 0;
    return 0;
}

intptr_t TxtF_Free(TextField* self) {
    // Comes before the superclass's Free, because the edit record works on handles of the text and
    // style records and must not outlive them.
    DisposeEditRecord(self);
    return SendSuper<OperationMethod>(TextFieldClass, self, kSelFree);
}

// The records are reloaded from the stack: the edit record, which works on
// their handles, goes first and is rebuilt from what was read.
intptr_t TxtF_ReleaseRecords(TextField* self, uint8_t all) {
    // OpenChanges and CloseChanges enclose the whole exchange and must stay paired, so nothing in
    // between may return early.
    Send<OperationMethod>(self, kSelOpenChanges);
    // Read before the disposal, so that a field that had no record does not gain one here; it gets
    // one when first needed.
    const bool hadRecord = self->editRecord != nullptr;
    DisposeEditRecord(self);
    const intptr_t released = SendSuper<ReleaseRecordsMethod>(TextFieldClass, self, kSelReleaseRecords, all);
    // Rebuilt with no view. A view is bound again when it next passes itself to GetHTE or
    // EnsureTextEdit.
    if (hadRecord) EnsureTextEdit(self, nullptr);
    Send<OperationMethod>(self, kSelCloseChanges);
    return released;
}

// A class operation: the receiver is the class, and the superclass creates the part. The default
// name is then sent to the new part itself, and a failed creation is passed back as 0.
intptr_t TxtF_NewCompanionObject(ClassRecord* cls) {
    ObjectHandle part =
        reinterpret_cast<ObjectHandle>(SendSuper<ClassOperationMethod>(TextFieldClass, cls, kSelNewCompanionObject));
    if (part != nullptr) Send<OperationMethod>(part, kSelSetDefaultName);
    return reinterpret_cast<intptr_t>(part);
}

// ---- Class preparation -------------------------------------------------------------

const ValueTableEntry kStyleWords[] = {
    {"gray", 6}, {"grayscrolling", 7}, {"opaque", 1}, {"rectangle", 2}, {"scrolling", 4},
    {"shadow", 3}, {"sunk", 5}, {"transparent", 0}, {nullptr, 0},
};
// The same style numbers as kStyleWords, with grey as a second spelling: both gray and grey give
// 6, and a search by number from the top meets gray first. The null row ends the table, so new
// entries go before it.
const ValueTableEntry kStyleNames[] = {
    {"opaque", 1}, {"rectangle", 2}, {"shadow", 3}, {"transparent", 0}, {"scrolling", 4},
    {"sunk", 5}, {"gray", 6}, {"grey", 6}, {"grayscrolling", 7}, {nullptr, 0},
};

// The order must match FieldPropertyWord, because a word's position is its enum value: locktext
// stands at index 10, which is kFldLockText. A word inserted in only one of the two lists would
// shift the ids after it. A missing word would still compile and leave a null pointer at the end.
const unsigned char* const kPropertyWords[kFieldPropertyWordCount] = {
    "allowtabs"_counted, "autoselect"_counted, "autotab"_counted, "autowindowscroll"_counted,
    "dontwrap"_counted, "fixedlineheight"_counted, "format"_counted, "insertcr"_counted,
    "linecount"_counted, "linescroll"_counted, "locktext"_counted, "multifont"_counted,
    "multiplelines"_counted, "scroll"_counted, "selection"_counted, "sharedtext"_counted,
    "showlines"_counted, "showname"_counted, "widemargins"_counted, "withkeypressed"_counted,
    "withscrollchanged"_counted,
};

// The "Text" import filter: the whole file, at most 32,767 bytes, as plain text.
bool ImportTextFile(const unsigned char* fileName, ScriptValue* content) {
    Handle text = ReadWholeFile(fileName, kMaxTextLength);
    // The content is written only after a successful read, so a failed import leaves it as it was.
    if (text == nullptr) return false;
    SetValueStyledText(content, text, nullptr, TextChunkClass, false);
    return true;
}

// Fills the variables of the class passed in, which need not be TextFieldClass itself, and then
// registers the names, property words, chunk type and import filter that depend on them.
intptr_t TxtF_InitClass(ClassRecord* cls) {
    TextFieldClassData* data = TextFieldClassDataOf(cls);
    PersistentClassVariables& parts = data->component.persistent.parts;
    parts.infoClass = TextFieldInfoClass;
    parts.partDataClass = TextFieldDataClass;
    parts.addDataClass = WPFieldDataClass;
    parts.chunkClass = TextChunkClass;
    // Added with |= so that flags already set in the class survive.
    parts.classFlags |= kFieldClassFlags;
    // The placeholder's view stands in until the field's own view exists.
    ClassRecord* view = _GTN_GETCLASSPTR(kClassIdTextFieldView);
    data->component.viewClass = view != nullptr ? view : _GTN_GETCLASSPTR(kClassIdDefaultPartView);
    data->component.styleWords = kStyleWords;
    data->component.styleNames = kStyleNames;
    data->component.persistent.classCode = kFieldClassTypeCode;
    data->classTypeCode = kFieldClassTypeCode;
    data->classConstant = kFieldClassConstant;
    data->classPair[0] = 101;
    data->classPair[1] = 32;
    SetPersistentClassNames(cls, "field"_counted, nullptr, nullptr, nullptr);
    // Writes one id for each word into propertyIds, in the order of kPropertyWords. It must run
    // before SetOwnPropertyIds, which takes that filled array.
    InternPropertyNames(kPropertyWords, data->propertyIds, kFieldPropertyWordCount, kObjectPropertyKind);
    SetOwnPropertyIds(cls, data->propertyIds, kFieldPropertyWordCount);
    // The id is only known once the type is registered, so it is kept for IsLabelTextChunk to
    // compare with.
    data->labelTextChunk = RegisterChunkType("labeltext"_counted, kChunkNoBounds);
    SendClass<ClassRegisterFilterMethod>(cls, kSelRegisterFilterProc, uint8_t(1), "Text"_counted, "TXT"_counted,
                                         &ImportTextFile);
    return 0;
}

// Selectors that TextField introduces. The ForwardGet and ForwardSet rows name their selector
// twice, once for the message sent on and once for the message answered; the two must agree, or a
// setting would be read or written under another's name.
const MethodBinding kNewOperations[] = {
    Bind<&TxtF_QueryFieldHook>(kSelQueryFieldHook),
    Bind<&ForwardGet<kSelGetAutoScroll>>(kSelGetAutoScroll),
    Bind<&ForwardGet<kSelGetAutoSelect>>(kSelGetAutoSelect),
    Bind<&ForwardGet<kSelGetAutoTab>>(kSelGetAutoTab),
    Bind<&TxtF_GetClickOffset>(kSelGetClickOffset),
    Bind<&GetFormatText>(kSelGetFormatText),
    Bind<&ForwardGet<kSelGetDontWrap>>(kSelGetDontWrap),
    Bind<&ForwardGet<kSelGetFixedLineHeight>>(kSelGetFixedLineHeight),
    Bind<&GetFormat>(kSelGetFormat),
    Bind<&TxtF_GetFormatError>(kSelGetFormatError),
    Bind<&ForwardGet<kSelGetHasFormat>>(kSelGetHasFormat),
    Bind<&TxtF_GetHTE>(kSelGetHTE),
    Bind<&TxtF_GetPendingChanges>(kSelGetPendingChanges),
    Bind<&ForwardGet<kSelGetInsertCR>>(kSelGetInsertCR),
    Bind<&TxtF_GetLineCount>(kSelGetLineCount),
    Bind<&TxtF_GetLineScroll>(kSelGetLineScroll),
    Bind<&ForwardGet<kSelGetLockText>>(kSelGetLockText),
    Bind<&ForwardGet<kSelGetMultiFont>>(kSelGetMultiFont),
    Bind<&ForwardGet<kSelGetMultipleLines>>(kSelGetMultipleLines),
    Bind<&TxtF_GetTextStyleRecord>(kSelGetTextStyleRecord),
    Bind<&TxtF_GetScroll>(kSelGetScroll),
    Bind<&ForwardGet<kSelGetShowLines>>(kSelGetShowLines),
    Bind<&ForwardGet<kSelGetShowName>>(kSelGetShowName),
    Bind<&ForwardGet<kSelGetAllowTabs>>(kSelGetAllowTabs),
    Bind<&ForwardGet<kSelGetWideMargins>>(kSelGetWideMargins),
    Bind<&ForwardGet<kSelGetWithKeyPressed>>(kSelGetWithKeyPressed),
    Bind<&ForwardGet<kSelGetWithScrollChanged>>(kSelGetWithScrollChanged),
    Bind<&TxtF_EnsureTextEdit>(kSelEnsureTextEdit),
    Bind<&ReplaceText>(kSelReplaceText),
    Bind<&ForwardSet<kSelSetAutoScroll>>(kSelSetAutoScroll),
    Bind<&ForwardSet<kSelSetAutoSelect>>(kSelSetAutoSelect),
    Bind<&ForwardSet<kSelSetAutoTab>>(kSelSetAutoTab),
    Bind<&SetFormatText>(kSelSetFormatText),
    Bind<&TxtF_SetClickOffset>(kSelSetClickOffset),
    Bind<&ForwardSet<kSelSetDontWrap>>(kSelSetDontWrap),
    Bind<&ForwardSet<kSelSetFixedLineHeight>>(kSelSetFixedLineHeight),
    Bind<&SetFormat>(kSelSetFormat),
    Bind<&TxtF_SetHTE>(kSelSetHTE),
    Bind<&TxtF_SetPendingChanges>(kSelSetPendingChanges),
    Bind<&TxtF_SetEditAllowed>(kSelSetEditAllowed),
    Bind<&ForwardSet<kSelSetInsertCR>>(kSelSetInsertCR),
    Bind<&TxtF_SetLineScroll>(kSelSetLineScroll),
    Bind<&ForwardSet<kSelSetLockText>>(kSelSetLockText),
    Bind<&SetMultiFont>(kSelSetMultiFont),
    Bind<&ForwardSet<kSelSetMultipleLines>>(kSelSetMultipleLines),
    Bind<&TxtF_SetTextStyleRecord>(kSelSetTextStyleRecord),
    Bind<&TxtF_SetScroll>(kSelSetScroll),
    Bind<&ForwardSet<kSelSetShowLines>>(kSelSetShowLines),
    Bind<&ForwardSet<kSelSetShowName>>(kSelSetShowName),
    Bind<&ForwardSet<kSelSetAllowTabs>>(kSelSetAllowTabs),
    Bind<&ForwardSet<kSelSetWideMargins>>(kSelSetWideMargins),
    Bind<&ForwardSet<kSelSetWithKeyPressed>>(kSelSetWithKeyPressed),
    Bind<&ForwardSet<kSelSetWithScrollChanged>>(kSelSetWithScrollChanged),
    Bind<&TxtF_ReportScroll>(kSelReportScroll),
};
// Catches a row dropped or added by accident, but not a wrong order or a wrong pairing. Change the
// number together with the table.
static_assert(std::size(kNewOperations) == 54);

// Selectors answered in place of inherited versions; a function that still needs the inherited
// behaviour reaches it with SendSuper. The InitClass and NewCompanionObject rows take the class as
// receiver, not a field.
const MethodBinding kOverrides[] = {
    Bind<&DeleteData>(kSelDeleteData),
    Bind<&TxtF_Free>(kSelFree),
    Bind<&GetChunkDesc>(kSelGetChunkDesc),
    Bind<&GetClickChunkDesc>(kSelGetClickChunkDesc),
    Bind<&GetClickData>(kSelGetClickData),
    Bind<&GetClickLineDesc>(kSelGetClickLineDesc),
    Bind<&GetData>(kSelGetData),
    Bind<&GetSelectedData>(kSelGetSelectedData),
    Bind<&GetLineDesc>(kSelGetLineDesc),
    Bind<&GetLineNo>(kSelGetLineNo),
    Bind<&GetPropertyById>(kSelGetPropertyById),
    Bind<&GetTextRange>(kSelGetTextRange),
    Bind<&TxtF_CanEditData>(kSelCanEditData),
    Bind<&GetTextAttributes>(kSelGetTextAttributes),
    Bind<&GetTextColor>(kSelGetTextColor),
    Bind<&GetTextFont>(kSelGetTextFont),
    Bind<&GetTextHeight>(kSelGetTextHeight),
    Bind<&GetTextSize>(kSelGetTextSize),
    Bind<&GetTextStyle>(kSelGetTextStyle),
    Bind<&TxtF_Init>(kSelInit),
    Bind<&TxtF_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&TxtF_HasAddData>(kSelHasAddData),
    Bind<&Print>(kSelPrint),
    Bind<&PrintSelection>(kSelPrintSelection),
    Bind<&TxtF_ReleaseRecords>(kSelReleaseRecords),
    Bind<&SelectData>(kSelSelectData),
    Bind<&SetData>(kSelSetData),
    Bind<&SetSelectedData>(kSelSetSelectedData),
    Bind<&SetPropertyById>(kSelSetPropertyById),
    Bind<&SetTextAttributes>(kSelSetTextAttributes),
    Bind<&SetTextColor>(kSelSetTextColor),
    Bind<&SetTextFont>(kSelSetTextFont),
    Bind<&SetTextHeight>(kSelSetTextHeight),
    Bind<&SetTextSize>(kSelSetTextSize),
    Bind<&SetTextStyle>(kSelSetTextStyle),
    Bind<&TxtF_Update>(kSelUpdate),
    Bind<&TxtF_InitClass>(kSelInitClass),
    Bind<&TxtF_NewCompanionObject>(kSelNewCompanionObject),
};
static_assert(std::size(kOverrides) == 38);

}  // namespace
}  // namespace text_field

// Ties the class together for the runtime: where its pointer is kept, the two sizes and the two
// tables. The class data size counts from the start of the class record, so it includes
// kClassVariablesOffset; the object size covers the CardPart at the front of TextField.
const ClassRegistration kTextFieldRegistration = {
    &TextFieldClass, kTextFieldClassDataSize, sizeof(TextField), text_field::kNewOperations,
    text_field::kOverrides, &text_field::TxtF_InitClass, nullptr,
};
