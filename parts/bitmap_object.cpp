// BitmapObject (BitO): the card part that holds pixels. Its picture and
// mask live in its BitmapData record; the paint settings it is asked for
// are the application's, shared by every bitmap part.
#include "parts/bitmap_object.h"

#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "objects/persistent_internal.h"
#include "objects/property_errors.h"
#include "parts/paint_settings.h"
#include "parts/paint_text.h"
#include "parts/picture_import.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/global_properties.h"
#include "script/modification_checks.h"
#include "script/script_constants.h"
#include "script/script_value.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

// Answers the messages of a bitmap part by passing them on to whoever keeps the state. Pixel
// requests go to the BitmapData record, fetched anew through Record for each call, paint colours
// go to the shared paint settings, and text attributes go to the application object with the
// superclass as fallback. New content arrives through SetData or as a notice to Update, which then
// fit the images to the part's rectangle or ask for a redraw. The part also retains two helper
// objects, a paint selection and a text object, made on first demand and given up on close or in
// Free. The two binding tables near the end connect selectors to these functions.
ClassRecord* BitmapObjectClass = nullptr;

namespace {

// The result is borrowed and may be null, so callers test it and do not release it. The call can
// load or make the record, which is why methods fetch it once and keep the pointer for their own
// duration.
BitmapData* Record(BitmapObject* self) { return BitmapRecordOf(self); }

// Starting from zeros gives an empty rectangle if GetRectangle leaves r untouched.
PortRect PartRect(BitmapObject* self) {
    PortRect r{0, 0, 0, 0};
    Send<RectangleMethod>(self, kSelGetRectangle, &r);
    return r;
}

// Draws nothing itself: the request goes out through Changed, and the receivers of that notice do
// the work.
void RedrawWhole(BitmapObject* self) { Send<ChangedMethod>(self, kSelChanged, kSelInvalidateViewRect, intptr_t(0)); }

// The application object's answer to the same operation, when it has one.
template <class Sig, class... Args>
bool ToApplication(Selector selector, intptr_t* answer, Args... args) {
    // Retained holds the application object for the length of the call and gives the reference up
    // on each return path.
    Retained<> app(GetApplicationObject());
    // A false result leaves *answer untouched and tells the caller to use its own fallback. A true
    // result with an answer of 0 is still an answer.
    if (!app || !_GTN_UNDERSTANDS(app.get(), selector)) return false;
    *answer = Send<Sig>(app.get(), selector, args...);
    return true;
}

// ---- New operations ---------------------------------------------------------

intptr_t BitO_AdjustPixelsRect(BitmapObject* self, const PortRect* rect) {
    // Grows the images to cover the rectangle and never shrinks them, so pixels outside a smaller
    // part are kept. With a picture 140 wide and 100 high and a rectangle 200 by 80, the result is
    // 200 by 100.
    if (rect == nullptr) return 0;
    BitmapData* record = Record(self);
    PixelBufferObject* picture = RecordPicture(record);
    if (picture == nullptr) return 0;
    // Only width and height matter, because the images have their origin at 0,0 wherever the part
    // sits on the card. That is also why right and bottom can be compared directly with w and h.
    const int16_t w = int16_t(rect->right - rect->left), h = int16_t(rect->bottom - rect->top);
    const PortRect& now = picture->buffer.rect;
    if (now.right >= w && now.bottom >= h) return 0;
    const PortRect grown{0, 0, std::max(now.bottom, h), std::max(now.right, w)};
    Compress(&picture->buffer);
    SetRectangle(&picture->buffer, &grown, kKeepModeRecomputeEffective);
    // The mask gets the same rectangle, so that a pixel and its opacity bit stay at the same
    // coordinates. Its mode of 0 keeps it one bit deep.
    if (PixelBufferObject* mask = RecordMask(record)) {
        Compress(&mask->buffer);
        SetRectangle(&mask->buffer, &grown, 0);
    }
    return 0;
}

// The paint selection and the paint text editor exist once their classes
// are registered; until then a part opens neither.
intptr_t BitO_OpenPaintSelection(BitmapObject* self, uint8_t lasso) {
    // The reference that New returns stays in the field as the part's own. A later open finds the
    // field set and hands out the same object, so lasso has an effect only on the call that
    // creates the selection.
    if (self->paintSelection == nullptr) {
        ClassRecord* cls = _GTN_GETCLASSPTR(kClassIdPaintSelection);
        if (cls == nullptr) return 0;
        self->paintSelection = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(cls, kSelNew));
        if (self->paintSelection == nullptr) return 0;
        Send<intptr_t(uint8_t)>(self->paintSelection, SelectorOf("OpenSelection"), lasso);
    }
    // This second reference is the caller's, who has to release it. The part's own lasts until the
    // selection is closed or replaced, or the part is freed.
    Retain(self->paintSelection);
    return reinterpret_cast<intptr_t>(self->paintSelection);
}

// Creates nothing: the answer is null while no selection is open, and otherwise carries a
// reference the caller must release.
intptr_t BitO_GetPaintSelection(BitmapObject* self) {
    Retain(self->paintSelection);
    return reinterpret_cast<intptr_t>(self->paintSelection);
}

// Retain comes before Release, so that setting the selection already held cannot drop its last
// reference. The caller keeps its own reference.
intptr_t BitO_SetPaintSelection(BitmapObject* self, ObjectHandle selection) {
    Retain(selection);
    Release(self->paintSelection);
    self->paintSelection = selection;
    return 0;
}

// CloseSelection is sent while the field still points to the selection, so that code it calls can
// still reach it through the part.
intptr_t BitO_ClosePaintSelection(BitmapObject* self) {
    if (self->paintSelection != nullptr) {
        Send<OperationMethod>(self->paintSelection, SelectorOf("CloseSelection"));
        Release(self->paintSelection);
        self->paintSelection = nullptr;
    }
    // Sent even when no selection was open, so a close always marks the additional data as
    // modified.
    Send<PartFlagSetMethod>(self, kSelSetAddDataModified, uint8_t(1));
    return 0;
}

// Follows the pattern of OpenPaintSelection: the field keeps New's reference and the caller gets
// one of its own.
intptr_t BitO_OpenTextObject(BitmapObject* self) {
    if (self->textObject == nullptr) {
        ClassRecord* cls = _GTN_GETCLASSPTR(kClassIdPaintTextView);
        if (cls == nullptr) return 0;
        self->textObject = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(cls, kSelNew));
        if (self->textObject == nullptr) return 0;
        // The editor needs to know which part it writes into. The link is made once, when the
        // object is created.
        SetPaintTextOwner(self->textObject, self);
    }
    Retain(self->textObject);
    return reinterpret_cast<intptr_t>(self->textObject);
}

intptr_t BitO_CloseTextObject(BitmapObject* self) {
    if (self->textObject != nullptr) {
        // The owner link is cut before the release, because another holder may keep the text
        // object alive and it must not go on pointing at this part.
        SetPaintTextOwner(self->textObject, nullptr);
        Release(self->textObject);
        self->textObject = nullptr;
    }
    Send<PartFlagSetMethod>(self, kSelSetAddDataModified, uint8_t(1));
    return 0;
}

// In these four accessors PictPixels means the colour picture and PixelsObject means the mask. The
// getters return borrowed pointers, as the record holds the references.
intptr_t BitO_GetPictPixels(BitmapObject* self) { return reinterpret_cast<intptr_t>(RecordPicture(Record(self))); }
intptr_t BitO_GetPixelsObject(BitmapObject* self) { return reinterpret_cast<intptr_t>(RecordMask(Record(self))); }
// The caller's reference passes to the record, which stores the pointer as given.
intptr_t BitO_SetPictPixels(BitmapObject* self, PixelBufferObject* pixels) {
    BitmapData* record = Record(self);
    return record != nullptr ? Send<PixelsSetMethod>(record, kSelSetPictPixels, pixels) : 0;
}
intptr_t BitO_SetPixelsObject(BitmapObject* self, PixelBufferObject* pixels) {
    BitmapData* record = Record(self);
    return record != nullptr ? Send<PixelsSetMethod>(record, kSelSetPixelsObject, pixels) : 0;
}

// The flag belongs to the info record, not the pixel record. The answer is 1 when it changed, and
// 0 when it was already set so or there is no info record.
intptr_t BitO_SetPaletteFlag(BitmapObject* self, uint8_t flag) {
    const Retained<> info = HoldInfoRecord(self);
    return info ? Send<PaletteFlagSetMethod>(info.get(), kSelSetPaletteFlag, flag) : 0;
}

intptr_t BitO_GetPattern(BitmapObject*) { return PaintPatternNumber(); }
// The number is handed to the application alone. If there is none, or it does not know the
// selector, nothing happens, and its answer is dropped in either case.
intptr_t BitO_SetPattern(BitmapObject*, int16_t number) {
    intptr_t answer = 0;
    ToApplication<intptr_t(int16_t)>(kSelSetPattern, &answer, number);
    return 0;
}

// ---- Paint settings: the application's -------------------------------------

intptr_t BitO_GetBackColor(BitmapObject*) { return intptr_t(PaintBackColor()); }
intptr_t BitO_SetBackColor(BitmapObject*, uint32_t color) {
    SetPaintBackColor(color);
    return 0;
}
intptr_t BitO_GetForeColor(BitmapObject*) { return intptr_t(PaintForeColor()); }
intptr_t BitO_SetForeColor(BitmapObject*, uint32_t color) {
    SetPaintForeColor(color);
    return 0;
}

// One body for the four text getters, with the selector fixed at compile time. The superclass is
// asked only when the application is absent or does not understand the selector, not when it
// answers 0.
template <Selector S>
intptr_t AppGet(BitmapObject* self) {
    intptr_t answer = 0;
    if (ToApplication<intptr_t()>(S, &answer)) return answer;
    return SendSuper<intptr_t()>(BitmapObjectClass, self, S);
}
// Arg becomes part of the signature used for the send, so it must be the argument type the
// receiving method expects, such as uint32_t for the text colour and int16_t for the font.
template <Selector S, class Arg>
intptr_t AppSet(BitmapObject* self, Arg value) {
    intptr_t answer = 0;
    if (ToApplication<intptr_t(Arg)>(S, &answer, value)) return answer;
    return SendSuper<intptr_t(Arg)>(BitmapObjectClass, self, S, value);
}
// Whichever object answers fills in both mask and spec. Here mask is a pointer, whereas the setter
// below takes it by value.
intptr_t BitO_GetTextAttributes(BitmapObject* self, uint16_t* mask, TextStyleSpec* spec) {
    intptr_t answer = 0;
    if (ToApplication<GetTextAttributesMethod>(kSelGetTextAttributes, &answer, mask, spec)) return answer;
    return SendSuper<GetTextAttributesMethod>(BitmapObjectClass, self, kSelGetTextAttributes, mask, spec);
}
intptr_t BitO_SetTextAttributes(BitmapObject* self, uint16_t mask, TextStyleSpec* spec) {
    intptr_t answer = 0;
    if (ToApplication<SetTextAttributesMethod>(kSelSetTextAttributes, &answer, mask, spec)) return answer;
    return SendSuper<SetTextAttributesMethod>(BitmapObjectClass, self, kSelSetTextAttributes, mask, spec);
}

// ---- Class tests --------------------------------------------------------------

intptr_t BitO_True(BitmapObject*) { return 1; }
intptr_t BitO_False(BitmapObject*) { return 0; }

// Painting needs the flag and user level 3.
intptr_t BitO_CanEditData(BitmapObject*, uint8_t flag) {
    // A flag of 0 is answered before the user level is looked at, so CheckUserLevel does not run
    // at all.
    if (flag == 0) return 0;
    // CheckUserLevel returns non-zero when the level is too low, hence the reversed answer.
    return CheckUserLevel(3, true) ? 0 : 1;
}

intptr_t BitO_GetColorMode(BitmapObject* self) {
    BitmapData* record = Record(self);
    return record != nullptr ? record->colorMode : 0;
}

// Black on white unless the picture keeps 256 colours.
intptr_t BitO_SetColorMode(BitmapObject* self, int16_t mode) {
    // The record answers 1 only for a real change, so setting the current mode again keeps the
    // user's colours. Going from 1 to 0 resets them, going from 0 to 1 does not.
    BitmapData* record = Record(self);
    if (record == nullptr) return 0;
    if (Send<BitmapModeSetMethod>(record, kSelSetColorMode, mode) != 0 && mode != 1) {
        SetPaintForeColor(0x010000FF);
        SetPaintBackColor(0x01000000);
    }
    return 0;
}

// ---- Content ------------------------------------------------------------------

intptr_t BitO_GetData(BitmapObject* self, ScriptValue* value, ChunkList* chunk) {
    if (value == nullptr) return 0;
    if (CountChunkSpecs(chunk) != 0) return kErrUnknownChunk;
    // The value is made a complete empty text first, so the caller gets something usable even when
    // no record can be had. The pixels travel beside the text, in additionalData.
    value->kind = kValueText;
    value->payload.text.handle = nullptr;
    value->payload.text.additionalData = nullptr;
    value->chunkClass = TextChunkClass;
    BitmapData* record = Record(self);
    if (record != nullptr) value->payload.text.additionalData = GetAdditionalData(record, true);
    return 0;
}

// Three outcomes are possible: a bitmap value replaces the pixels, a blank value empties the part,
// and other text is ignored without an error.
intptr_t BitO_SetData(BitmapObject* self, const ScriptValue* value, ChunkList* chunk, uint16_t putMode) {
    if (value == nullptr) return 0;
    if (CountChunkSpecs(chunk) != 0) return kErrUnknownChunk;
    if (int16_t(putMode) != IntoPrepositionId()) return kErrCantUnderstandLocation;   // only "into"
    // A value of another kind counts as carrying nothing and goes on to the blank test.
    Handle carried = value->kind == kValueText ? static_cast<Handle>(value->payload.text.additionalData) : nullptr;
    BitmapData* record = Record(self);
    if (record == nullptr) return 0;
    const PortRect rect = PartRect(self);
    if (IsBitmapValue(carried)) {
        // The value stays the caller's: the record takes a copy of it.
        SetAdditionalData(record, DuplicateAddDataValue(carried));
        // The loaded images have the size they were stored with. They are enlarged if the part is
        // bigger, and a larger picture is kept uncut.
        BitO_AdjustPixelsRect(self, &rect);
        RedrawWhole(self);
        return 0;
    }
    if (!IsValueBlank(value)) return 0;   // text is no picture: nothing changes
    // The rectangle must be set after the default is restored, because default images start out
    // with an empty rectangle.
    RecordSetDefault(record);
    Send<BitmapRectMethod>(record, kSelSetRectangle, &rect);
    RecordSetModified(record, true);
    Send<PartFlagSetMethod>(self, kSelSetAddDataModified, uint8_t(1));
    RedrawWhole(self);
    return 0;
}

// The superclass attaches the record first, then the images are fitted. BitmapData's SetRectangle
// sets the exact size in both directions, where AdjustPixelsRect only grows. A null record
// detaches and needs no fitting.
intptr_t BitO_SetAddDataObject(BitmapObject* self, ObjectHandle record) {
    const intptr_t answer = SendSuper<intptr_t(ObjectHandle)>(BitmapObjectClass, self, kSelSetAddDataObject, record);
    if (record != nullptr) {
        const PortRect rect = PartRect(self);
        Send<BitmapRectMethod>(record, kSelSetRectangle, &rect);
    }
    return answer;
}

// The two notices handled here stop at this class. Others, a changed colour mode among them, go on
// to the superclass.
intptr_t BitO_Update(BitmapObject* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // A record that was just read has the rectangle it was stored with, which may differ from the
    // part's present one.
    if (selector == kSelReadRecord) {
        if (BitmapData* record = Record(self)) {
            const PortRect rect = PartRect(self);
            Send<BitmapRectMethod>(record, kSelSetRectangle, &rect);
        }
        return 0;
    }
    // BOAD_SetAddData sends this once new pixels are in, so only the display has to follow.
    if (selector == kSelSetAddData) {
        RedrawWhole(self);
        return 0;
    }
    return SendSuper<UpdateMethod>(BitmapObjectClass, self, kSelUpdate, sender, selector, value);
}

// The superclass does not know these two fields, so the mark has to be passed on here or the
// helpers would be missed.
intptr_t BitO_MarkReferences(BitmapObject* self) {
    const intptr_t answer = SendSuper<OperationMethod>(BitmapObjectClass, self, kSelMarkReferences);
    if (self->paintSelection != nullptr) Send<OperationMethod>(self->paintSelection, kSelMarkReferences);
    if (self->textObject != nullptr) Send<OperationMethod>(self->textObject, kSelMarkReferences);
    return answer;
}

// The pixel record is read afresh from the stack once the records go.
intptr_t BitO_ReleaseRecords(BitmapObject* self, uint8_t all) {
    // OpenChanges and CloseChanges must stay paired on every path, which is why there is no early
    // return between them.
    Send<OperationMethod>(self, kSelOpenChanges);
    const intptr_t answer = SendSuper<intptr_t(uint8_t)>(BitmapObjectClass, self, kSelReleaseRecords, all);
    // The record is dropped only if the superclass let its records go. The part first stops being
    // a dependent, then clears the field, so that the GetAddDataObject below finds nothing held
    // and fetches a fresh record. The reference that call returns is released at once, as the part
    // keeps its own.
    if (answer != 0 && self->part.addData != nullptr) {
        ObjectHandle record = self->part.addData;
        Send<DependentMethod>(record, kSelRemoveDependent, self);
        self->part.addData = nullptr;
        Release(record);
        Release(reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetAddDataObject, uint8_t(1))));
    }
    Send<OperationMethod>(self, kSelCloseChanges);
    return answer;
}

// The open methods take null to mean "not made yet", so both fields must be null before any of
// them runs.
intptr_t BitO_Init(BitmapObject* self) {
    SendSuper<OperationMethod>(BitmapObjectClass, self, kSelInit);
    self->paintSelection = nullptr;
    self->textObject = nullptr;
    return 0;
}

// The helpers are released before the superclass frees the object that holds the fields.
intptr_t BitO_Free(BitmapObject* self) {
    Release(self->paintSelection);
    Release(self->textObject);
    self->paintSelection = nullptr;
    self->textObject = nullptr;
    return SendSuper<OperationMethod>(BitmapObjectClass, self, kSelFree);
}

intptr_t BitO_Validate(BitmapObject*) { return 0; }

intptr_t BitO_InitClass(ClassRecord* cls) {
    // The class data names the record classes a part of this class uses. A bitmap part has an info
    // record and additional data but no part data, hence the null.
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdBitmapObjectInfo);
    data->persistent.parts.partDataClass = nullptr;
    data->persistent.parts.addDataClass = _GTN_GETCLASSPTR(kClassIdBitmapData);
    data->countedOnCards = 1;
    RegisterPictureImporters(cls);
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&BitO_AdjustPixelsRect>(kSelAdjustPixelsRect),
    Bind<&BitO_ClosePaintSelection>(kSelClosePaintSelection),
    Bind<&BitO_CloseTextObject>(kSelCloseTextObject),
    Bind<&BitO_GetPixelsObject>(kSelGetPixelsObject),
    Bind<&BitO_GetPaintSelection>(kSelGetPaintSelection),
    Bind<&BitO_GetPattern>(kSelGetPattern),
    Bind<&BitO_GetPictPixels>(kSelGetPictPixels),
    Bind<&BitO_OpenPaintSelection>(kSelOpenPaintSelection),
    Bind<&BitO_OpenTextObject>(kSelOpenTextObject),
    Bind<&BitO_SetPixelsObject>(kSelSetPixelsObject),
    Bind<&BitO_SetPaintSelection>(kSelSetPaintSelection),
    Bind<&BitO_SetPaletteFlag>(kSelSetPaletteFlag),
    Bind<&BitO_SetPattern>(kSelSetPattern),
    Bind<&BitO_SetPictPixels>(kSelSetPictPixels),
};
// The count stops the build when a binding is added or lost by accident.
static_assert(std::size(kNewOperations) == 14);

// The AppGet and AppSet entries name their selector twice, as template argument and as binding.
// The two must agree, or the application would be asked for a different attribute than the sender
// wanted.
const MethodBinding kOverrides[] = {
    Bind<&BitO_False>(kSelCanUseColors),
    Bind<&BitO_Free>(kSelFree),
    Bind<&BitO_Init>(kSelInit),
    Bind<&BitO_GetBackColor>(kSelGetBackColor),
    Bind<&BitO_GetColorMode>(kSelGetColorMode),
    Bind<&BitO_GetData>(kSelGetData),
    Bind<&BitO_GetForeColor>(kSelGetForeColor),
    Bind<&BitO_CanEditData>(kSelCanEditData),
    Bind<&BitO_GetTextAttributes>(kSelGetTextAttributes),
    Bind<&AppGet<kSelGetTextColor>>(kSelGetTextColor),
    Bind<&AppGet<kSelGetTextFont>>(kSelGetTextFont),
    Bind<&AppGet<kSelGetTextSize>>(kSelGetTextSize),
    Bind<&AppGet<kSelGetTextStyle>>(kSelGetTextStyle),
    Bind<&BitO_MarkReferences>(kSelMarkReferences),
    Bind<&BitO_ReleaseRecords>(kSelReleaseRecords),
    Bind<&BitO_SetAddDataObject>(kSelSetAddDataObject),
    Bind<&BitO_SetBackColor>(kSelSetBackColor),
    Bind<&BitO_SetColorMode>(kSelSetColorMode),
    Bind<&BitO_SetData>(kSelSetData),
    Bind<&BitO_SetForeColor>(kSelSetForeColor),
    Bind<&BitO_SetTextAttributes>(kSelSetTextAttributes),
    Bind<&AppSet<kSelSetTextColor, uint32_t>>(kSelSetTextColor),
    Bind<&AppSet<kSelSetTextFont, int16_t>>(kSelSetTextFont),
    Bind<&AppSet<kSelSetTextSize, int16_t>>(kSelSetTextSize),
    Bind<&AppSet<kSelSetTextStyle, int16_t>>(kSelSetTextStyle),
    Bind<&BitO_Update>(kSelUpdate),
    Bind<&BitO_Validate>(kSelValidate),
    Bind<&BitO_True>(kSelCanPaint),
    Bind<&BitO_InitClass>(kSelInitClass),
};
static_assert(std::size(kOverrides) == 29);

}  // namespace

BitmapData* BitmapRecordOf(ObjectHandle part) {
    if (part == nullptr) return nullptr;
    // The argument 1 asks for the record to be loaded, or made when missing.
    auto* record = reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(part, kSelGetAddDataObject, uint8_t(1)));
    if (record == nullptr) return nullptr;
    // After this the pointer is good only as long as the part holds the record, so it must not be
    // kept across ReleaseRecords.
    Release(record);   // the part keeps its own reference
    // Parts of other kinds may have other additional data. The class test answers null for those,
    // so the cast below is reached only by bitmap records.
    if (BitmapDataClass == nullptr || !_GTN_ISCLASS(record, BitmapDataClass)) return nullptr;
    return static_cast<BitmapData*>(record);
}
// Null passes through each step, so a missing part, record, value or image all give null.
PixelBufferObject* PartPicture(ObjectHandle part) { return RecordPicture(BitmapRecordOf(part)); }
PixelBufferObject* PartMask(ObjectHandle part) { return RecordMask(BitmapRecordOf(part)); }

const ClassRegistration kBitmapObjectRegistration = {
    &BitmapObjectClass, kComponentClassDataSize, sizeof(BitmapObject), kNewOperations, kOverrides, &BitO_InitClass,
    nullptr,
};
