// Canvas (Canv), PaintObject (PntO) and PaintObjectInfo (PntI).
#include "parts/paint_object.h"

#include <cstdio>
#include <cstring>

#include "objects/class_registration.h"
#include "objects/object_messages.h"
#include "objects/persistent_internal.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "objects/record_reports.h"
#include "parts/button.h"   // the hilite and autohilite selectors
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "runtime/retained.h"
#include "script/option_words.h"
#include "script/property_values.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "stackdb/keva.h"

// Defines a canvas that takes its geometry from its owner, a paint object that scripts address,
// and the info record that keeps the paint object's attributes. A set on the paint object goes to
// its info record, where Store writes the field, marks the record modified and announces the
// change. Script properties are recognized by word ids that PntO_InitClass interns, so that has to
// run before a property request comes in. Mouse events take their position from a shared point,
// which SetPaintObjectEventPoint has to store before the event is notified.
ClassRecord* CanvasClass = nullptr;
ClassRecord* PaintObjectClass = nullptr;
ClassRecord* PaintObjectInfoClass = nullptr;

namespace {

// One point shared by all paint objects. It is in the coordinates of the parts' rectangles, since
// PntO_NotifyEvent subtracts a rectangle's corner from it.
PortPoint g_eventPoint{0, 0};

ObjectHandle OwnerOf(ComponentBase* self) { return self->base.owner; }

// ---- Canvas -------------------------------------------------------------------

using TwoArgMethod = intptr_t(intptr_t, intptr_t);

// A canvas passes editing on to its owner, and answers 0 when it has none.
intptr_t Canv_EditInfo(ComponentBase* self, intptr_t a, intptr_t b) {
    return OwnerOf(self) != nullptr ? Send<TwoArgMethod>(OwnerOf(self), kSelEditInfo, a, b) : 0;
}
intptr_t Canv_EditScript(ComponentBase* self, intptr_t a, intptr_t b) {
    return OwnerOf(self) != nullptr ? Send<TwoArgMethod>(OwnerOf(self), kSelEditScript, a, b) : 0;
}
// The result is emptied first, so a canvas without an owner reports an empty rectangle and not
// what the caller's variable held.
intptr_t Canv_GetRectangle(ComponentBase* self, PortRect* rect) {
    if (rect == nullptr) return 0;
    *rect = PortRect{0, 0, 0, 0};
    if (OwnerOf(self) != nullptr) Send<RectangleMethod>(OwnerOf(self), kSelGetRectangle, rect);
    return 0;
}
intptr_t Canv_GetLocation(ComponentBase* self, PortPoint* point) {
    if (point == nullptr) return 0;
    *point = PortPoint{0, 0};
    if (OwnerOf(self) != nullptr) Send<intptr_t(PortPoint*)>(OwnerOf(self), kSelGetLocation, point);
    return 0;
}
intptr_t Canv_GetVisualInfo(ComponentBase* self, VisualInfo* info) {
    if (info == nullptr) return 0;
    // The superclass fills in the whole record first; the rectangle is then replaced by the
    // owner's. The other order would lose it.
    SendSuper<PartVisualInfoMethod>(CanvasClass, self, kSelGetVisualInfo, info);
    Canv_GetRectangle(self, &info->rectangle);
    return 0;
}
// A canvas is as large as its owner, always.
intptr_t Canv_Ignore(ComponentBase*) { return 0; }
// Kept apart from Canv_Ignore because this message carries other arguments.
intptr_t Canv_SetSharedData(ComponentBase*, uint8_t, ObjectHandle, uint8_t) { return 0; }

intptr_t Canv_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    // The canvas has no abbreviation, so null is passed and no synonym is defined.
    SetPersistentClassNames(cls, "canvas"_counted, nullptr, nullptr, "Canvas"_counted);
    RegisterClassName("canvas"_counted, cls);
    data->viewClass = _GTN_GETCLASSPTR(kClassIdBitmapObjectView);
    data->toolId = kCanvasToolId;
    return 0;
}

const MethodBinding kCanvasOverrides[] = {
    Bind<&Canv_EditInfo>(kSelEditInfo),
    Bind<&Canv_EditScript>(kSelEditScript),
    Bind<&Canv_GetLocation>(kSelGetLocation),
    Bind<&Canv_GetRectangle>(kSelGetRectangle),
    Bind<&Canv_GetVisualInfo>(kSelGetVisualInfo),
    Bind<&Canv_Ignore>(kSelSetLocation),
    Bind<&Canv_Ignore>(kSelSetRectangle),
    Bind<&Canv_SetSharedData>(kSelSetSharedData),
    Bind<&Canv_InitClass>(kSelInitClass),
};
static_assert(std::size(kCanvasOverrides) == 9);

// ---- PaintObjectInfo ----------------------------------------------------------

template <class T>
intptr_t Store(PaintObjectInfo* self, T* field, T value, Selector selector) {
    // Setting the value already held ends here with 0: the record is not marked modified and no
    // change message goes out.
    if (*field == value) return 0;
    *field = value;
    RecordSetModified(self, true);
    // Sent after the field is written, so a receiver that asks for the value gets the new one. The
    // selector tells it which attribute changed.
    Send<ChangedMethod>(self, kSelChanged, selector, intptr_t(value));
    return 1;
}

// Writes the fields directly and not through Store, so defaults neither mark the record modified
// nor announce a change.
void SetPaintDefaults(PaintObjectInfo* self) {
    self->autoHilite = 0;
    self->hilite = 0;
    self->pattern = kDefaultRectPattern;
    self->hiliteColor = kInverseHilite;
}

intptr_t PntI_SetAutoHilite(PaintObjectInfo* self, uint8_t v) {
    // Reduced to 0 or 1 before the comparison in Store, so that 5 after 1 counts as no change.
    return Store(self, &self->autoHilite, uint8_t(v != 0), kSelSetAutoHilite);
}
intptr_t PntI_GetAutoHilite(PaintObjectInfo* self) { return self->autoHilite; }
intptr_t PntI_SetHilite(PaintObjectInfo* self, uint8_t v) { return Store(self, &self->hilite, uint8_t(v != 0), kSelSetHilite); }
intptr_t PntI_GetHilite(PaintObjectInfo* self) { return self->hilite; }
intptr_t PntI_SetRectPattern(PaintObjectInfo* self, int16_t v) { return Store(self, &self->pattern, v, kSelSetRectPattern); }
intptr_t PntI_GetRectPattern(PaintObjectInfo* self) { return self->pattern; }
intptr_t PntI_SetHiliteColor(PaintObjectInfo* self, uint32_t v) {
    return Store(self, &self->hiliteColor, v, kSelSetHiliteColor);
}
intptr_t PntI_GetHiliteColor(PaintObjectInfo* self) { return intptr_t(self->hiliteColor); }

intptr_t PntI_Init(PaintObjectInfo* self) {
    // The superclass goes first, so that this class's defaults are set last; PntI_SetDefault keeps
    // the same order.
    SendSuper<OperationMethod>(PaintObjectInfoClass, self, kSelInit);
    SetPaintDefaults(self);
    return 0;
}
intptr_t PntI_SetDefault(PaintObjectInfo* self) {
    SendSuper<SetDefaultMethod>(PaintObjectInfoClass, self, kSelSetDefault);
    SetPaintDefaults(self);
    return 0;
}

// The added size has to cover what PntI_WriteRecord appends: 1 + 1 + 2 + 4 = 8 bytes. A new field
// means changing the size, the writing and the reading together.
intptr_t PntI_GetRecordSize(PaintObjectInfo* self, uint8_t portable) {
    return SendSuper<GetRecordSizeMethod>(PaintObjectInfoClass, self, kSelGetRecordSize, portable) + kPaintInfoPart;
}

intptr_t PntI_WriteRecord(PaintObjectInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    // The flag goes out with the flags word, before this part.
    self->bitmap.component.info.flags |= kHoldsHiliteColor;
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(PaintObjectInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    // Writing continues at the offset the superclass returned, so this part follows directly after
    // the inherited one.
    RecordWriter out(buffer, start);
    out.U8(self->autoHilite);
    out.U8(self->hilite);
    out.I16(self->pattern);
    out.U32(self->hiliteColor);
    return out.Result();
}

// Records from before the hilite colour (flag bit 16 clear) hold 4 bytes
// and hilite by inversion.
intptr_t PntI_ReadRecord(PaintObjectInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    // The superclass has to read first: it gives the offset where this part begins, and the flags
    // tested below belong to its part.
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(PaintObjectInfoClass, self, kSelReadRecord, buffer,
                                                                offset, length, portable));
    // start has to lie within the record. It is compared with offset before the subtraction, which
    // would wrap around for a smaller start.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    // What is left for this part: with offset 100, length 60 and start 152, the inherited part
    // took 52 bytes and 8 remain.
    RecordReader in(buffer, start, length - (start - offset));
    // Read into locals and stored together at the end, so a record that is too short leaves this
    // class's fields unchanged. The locals start at the defaults, which is how an old record gets
    // its hilite colour.
    uint8_t autoHilite = 0, hilite = 0;
    int16_t pattern = kDefaultRectPattern;
    uint32_t color = kInverseHilite;
    in.U8(&autoHilite);
    in.U8(&hilite);
    in.I16(&pattern);
    if ((self->bitmap.component.info.flags & kHoldsHiliteColor) != 0) in.U32(&color);
    if (in.Failed()) return kRecordFailed;
    self->autoHilite = autoHilite;
    self->hilite = hilite;
    self->pattern = pattern;
    self->hiliteColor = color;
    return in.Result();
}

intptr_t PntI_Compare(PaintObjectInfo* self, PaintObjectInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(PaintObjectInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    // Without a report or another record there is nothing to add, and the superclass's answer is
    // passed on.
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportBooleanChange(report, other->autoHilite, self->autoHilite, "autohilite"_counted, delimiter);
    ReportBooleanChange(report, other->hilite, self->hilite, "hilite"_counted, delimiter);
    // The marker bit 0x01000000 is left out of the reported number, so 0x01000005 appears as 5.
    ReportNumberChange(report, int32_t(other->hiliteColor & ~0x01000000u), int32_t(self->hiliteColor & ~0x01000000u),
                       "hilitecolor"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

intptr_t PntI_InitClass(ClassRecord* cls) {
    // Set in the class's variables, so it applies to the class as a whole, not to one record.
    ComponentInfoClassVariablesOf(cls).defaultStyle = kPaintRectangle;
    return 0;
}

// Messages this class introduces; the table after it replaces inherited ones. The registration
// takes the two separately.
const MethodBinding kInfoOperations[] = {
    Bind<&PntI_SetAutoHilite>(kSelSetAutoHilite),   Bind<&PntI_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&PntI_SetHilite>(kSelSetHilite),           Bind<&PntI_GetHilite>(kSelGetHilite),
    Bind<&PntI_SetRectPattern>(kSelSetRectPattern), Bind<&PntI_GetRectPattern>(kSelGetRectPattern),
    Bind<&PntI_SetHiliteColor>(kSelSetHiliteColor), Bind<&PntI_GetHiliteColor>(kSelGetHiliteColor),
};
const MethodBinding kInfoOverrides[] = {
    Bind<&PntI_Compare>(kSelCompare),         Bind<&PntI_Init>(kSelInit),
    Bind<&PntI_SetDefault>(kSelSetDefault),   Bind<&PntI_GetRecordSize>(kSelGetRecordSize),
    Bind<&PntI_WriteRecord>(kSelWriteRecord), Bind<&PntI_ReadRecord>(kSelReadRecord),
    Bind<&PntI_InitClass>(kSelInitClass),
};

// ---- PaintObject ----------------------------------------------------------------

enum PaintWord : int { kWordAutoHilite, kWordColor, kWordHiliteColor, kPaintWordCount };
// In the order of PaintWord, because the enum value indexes this table and g_words alike. A new
// word has to be added to both in the same place.
const unsigned char* const kPaintWords[kPaintWordCount] = {
    "autohilite"_counted, "color"_counted, "hilitecolor"_counted,
};
// Filled by InternPropertyNames in PntO_InitClass; until then the ids are zero.
uint16_t g_words[kPaintWordCount] = {};
int16_t Word(PaintWord w) { return int16_t(g_words[w]); }

// Takes both spellings of gray, while kPaintStyleNames lists one name for each style. The null
// name ends either table.
const ValueTableEntry kPaintStyleWords[] = {
    {"transparent", kPaintTransparent}, {"opaque", kPaintOpaque}, {"rectangle", kPaintRectangle},
    {"raised", kPaintRaised},           {"gray", kPaintGray},     {"grey", kPaintGray},
    {"sunkgray", kPaintSunkGray},       {nullptr, 0},
};
const ValueTableEntry kPaintStyleNames[] = {
    {"gray", kPaintGray},           {"opaque", kPaintOpaque},         {"raised", kPaintRaised},
    {"rectangle", kPaintRectangle}, {"sunkgray", kPaintSunkGray},     {"transparent", kPaintTransparent},
    {nullptr, 0},
};

intptr_t InfoGet(ComponentBase* self, Selector selector) {
    // Retained holds the record until the function returns, so it stays alive while it handles the
    // message. Without a record the answer is 0.
    const Retained<> info = HoldInfoRecord(self);
    return info ? Send<intptr_t()>(info.get(), selector) : 0;
}
// The type of value becomes the parameter type of the message sent. That is why callers cast `v !=
// 0` back to uint8_t: a plain bool would give the message another signature than the one bound in
// the info record.
template <class Arg>
intptr_t InfoSet(ComponentBase* self, Selector selector, Arg value) {
    const Retained<> info = HoldInfoRecord(self);
    return info ? Send<intptr_t(Arg)>(info.get(), selector, value) : 0;
}

intptr_t PntO_SetAutoHilite(ComponentBase* self, uint8_t v) { return InfoSet(self, kSelSetAutoHilite, uint8_t(v != 0)); }
intptr_t PntO_GetAutoHilite(ComponentBase* self) { return InfoGet(self, kSelGetAutoHilite); }
intptr_t PntO_SetHilite(ComponentBase* self, uint8_t v) { return InfoSet(self, kSelSetHilite, uint8_t(v != 0)); }
intptr_t PntO_GetHilite(ComponentBase* self) { return InfoGet(self, kSelGetHilite); }
intptr_t PntO_SetHiliteColor(ComponentBase* self, uint32_t v) { return InfoSet(self, kSelSetHiliteColor, v); }
intptr_t PntO_GetHiliteColor(ComponentBase* self) {
    const Retained<> info = HoldInfoRecord(self);
    // Not done through InfoGet because a missing record has to answer kInverseHilite, the same
    // default SetPaintDefaults stores, and not 0.
    return info ? Send<intptr_t()>(info.get(), kSelGetHiliteColor) : intptr_t(kInverseHilite);
}

bool IsWord(int32_t request, PaintWord w) { return PropertyIdOf(request) == Word(w); }

intptr_t PntO_SetPropertyById(ComponentBase* self, int32_t request, ChunkList* chunk) {
    // Both helpers return true when the request was theirs, which ends the search. Otherwise the
    // words below are tried, and what remains goes to the superclass.
    if (SetBooleanProperty(self, request, chunk, Word(kWordAutoHilite), kSelSetAutoHilite) ||
        SetHiliteProperty(self, request, chunk))
        return 0;
    if (IsWord(request, kWordColor)) {
        // Checked before the value is evaluated, since this property takes neither a modifier nor
        // a chunk.
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        int16_t mode = 0;
        EvaluateEffectColors(&mode);   // 113 for anything else
        Send<BitmapModeSetMethod>(self, kSelSetColorMode, mode);
        return 0;
    }
    if (IsWord(request, kWordHiliteColor)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        // "inverse" is tested as a bare word before anything is evaluated, and NextToken then
        // moves past it. In the other branch the evaluation consumes the tokens itself.
        if (TokenIsWord("inverse"_counted)) {
            NextToken();
            PntO_SetHiliteColor(self, kInverseHilite);
        } else {
            PntO_SetHiliteColor(self, EvaluateColorIndex());
        }
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(PaintObjectClass, self, kSelSetPropertyById, request, chunk);
}

intptr_t PntO_GetPropertyById(ComponentBase* self, int32_t request, ChunkList* chunk) {
    if (GetBooleanProperty(self, request, chunk, Word(kWordAutoHilite), kSelGetAutoHilite) ||
        GetHiliteProperty(self, request, chunk))
        return 0;
    if (IsWord(request, kWordColor)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const char* name = GetEffectColorsName(int16_t(Send<intptr_t()>(self, kSelGetColorMode)));
        // A counted string: one length byte and room for 255 characters. The zeros make it an
        // empty string, which the append then extends.
        unsigned char counted[256] = {};
        // A mode without a name gives empty text.
        AppendCStringToPString(name != nullptr ? name : "", counted);
        SetValueText(&ResultRegister, counted, true);
        return 0;
    }
    if (IsWord(request, kWordHiliteColor)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const uint32_t color = uint32_t(PntO_GetHiliteColor(self));
        unsigned char counted[256] = {};
        // The inversion value is tested before the colour lookup, so it comes back as the word
        // that setting accepts. After that a name is preferred, and a number is the last resort:
        // 0x01000007 gives 7.
        if (color == kInverseHilite) {
            AppendCStringToPString("inverse", counted);
            SetValueText(&ResultRegister, counted, true);
        } else if (GetColorName(color, counted)) {
            SetValueText(&ResultRegister, counted, true);
        } else {
            SetValueInteger(&ResultRegister, int32_t(color & ~0x01000000u), true);
        }
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(PaintObjectClass, self, kSelGetPropertyById, request, chunk);
}

intptr_t PntO_InfoDialogMessage(ComponentBase*) { return 1; }

// The mouse messages carry the value of the pixel under the mouse; a part
// without pixels there sends none.
intptr_t PntO_NotifyEvent(ComponentBase* self, Selector event, int16_t clickCount) {
    // A press with a click count of 2 or more is sent as "mousedoubleclick" in place of
    // "mousedown", not in addition to it.
    const char* name = event == kSelMouseDown        ? (clickCount >= 2 ? "mousedoubleclick" : "mousedown")
                       : event == kSelMouseStillDown ? "mousestilldown"
                       : event == kSelMouseUp        ? "mouseup"
                                                     : nullptr;
    // Other events go to the superclass; the mouse events named above end in this method.
    if (name == nullptr)
        return SendSuper<PartNotifyEventMethod>(PaintObjectClass, self, kSelNotifyEvent, event, clickCount);
    PortRect rect{0, 0, 0, 0};
    Send<RectangleMethod>(self, kSelGetRectangle, &rect);
    char text[64];
    int32_t value = 0;
    // Relative to the part's top left corner: a mouse at v 50, h 70 over a part at top 40, left 60
    // gives (10, 10).
    const PortPoint local{int16_t(g_eventPoint.v - rect.top), int16_t(g_eventPoint.h - rect.left)};
    // The longest text is "mousedoubleclick 16777215" and a return, 26 characters, so 64 bytes
    // hold it and n is the true length. The return ends the message line.
    const int n = PaintObjectPixelValue(self, local, &value) ? std::snprintf(text, sizeof text, "%s %d\r", name, int(value))
                                                             : std::snprintf(text, sizeof text, "%s\r", name);
    SendObjectMessage(self, reinterpret_cast<const unsigned char*>(text), uint32_t(n), kMessagePathSystem);
    return 0;
}

intptr_t PntO_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    // The info and view classes are looked up by id at this moment, so they have to be known
    // before this class is initialized.
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdPaintObjectInfo);
    data->persistent.classCode = kPaintObjectClassCode;
    SetPersistentClassNames(cls, "paintobject"_counted, "pnt"_counted, nullptr, "PaintObject"_counted);
    RegisterClassName("paintobject"_counted, cls);
    DefineSynonym("pnt"_counted, "paintobject"_counted);
    data->viewClass = _GTN_GETCLASSPTR(kClassIdPaintObjectView);
    data->toolId = kPaintObjectToolId;
    data->styleWords = kPaintStyleWords;
    data->styleNames = kPaintStyleNames;
    // The ids have to be interned before SetOwnPropertyIds receives them on the next line.
    InternPropertyNames(kPaintWords, g_words, kPaintWordCount, kObjectPropertyKind);
    SetOwnPropertyIds(cls, g_words, kPaintWordCount);
    return 0;
}

const MethodBinding kPaintOperations[] = {
    Bind<&PntO_SetAutoHilite>(kSelSetAutoHilite),   Bind<&PntO_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&PntO_SetHilite>(kSelSetHilite),           Bind<&PntO_GetHilite>(kSelGetHilite),
    Bind<&PntO_SetHiliteColor>(kSelSetHiliteColor), Bind<&PntO_GetHiliteColor>(kSelGetHiliteColor),
};
const MethodBinding kPaintOverrides[] = {
    Bind<&PntO_GetPropertyById>(kSelGetPropertyById), Bind<&PntO_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&PntO_NotifyEvent>(kSelNotifyEvent),         Bind<&PntO_SetPropertyById>(kSelSetPropertyById),
    Bind<&PntO_InitClass>(kSelInitClass),
};

}  // namespace

void SetPaintObjectEventPoint(PortPoint point) { g_eventPoint = point; }

bool PaintObjectPixelValue(ObjectHandle part, PortPoint point, int32_t* value) {
    PixelBufferObject* picture = PartPicture(part);
    if (picture == nullptr) return false;
    const PortRect& r = picture->buffer.rect;
    // The right and bottom edges are exclusive: with left 0 and right 10, h 9 is inside and 10 is
    // not. On false the caller's value is left unchanged.
    if (point.v < r.top || point.v >= r.bottom || point.h < r.left || point.h >= r.right) return false;
    // Colours come in two forms. A top byte of 01 keeps the low 8 bits, so 0x01000005 gives 5;
    // other values keep 24 bits, so 0x00FF8000 gives 0xFF8000.
    const ColorValue color = GetPixelColorAt(&picture->buffer, point);
    *value = (color & 0xFF000000u) == 0x01000000u ? int32_t(color & 0xFF) : int32_t(color & 0x00FFFFFF);
    return true;
}

PortPoint PaintObjectPixelOffset(ObjectHandle part) {
    const int16_t style = int16_t(Send<intptr_t()>(part, kSelGetStyle));
    // The offset of the sunken style does not depend on the hilite. Plain gray moves by one pixel
    // and just while hilited, so the hilite is asked for that style alone.
    if (style == kPaintSunkGray) return PortPoint{2, 2};
    if (style == kPaintGray && PaintObjectHilite(part)) return PortPoint{1, 1};
    return PortPoint{0, 0};
}

// This and the next functions send messages rather than read fields, so the part has to be one
// that answers these selectors.
bool PaintObjectHilite(ObjectHandle part) { return Send<intptr_t()>(part, kSelGetHilite) != 0; }
void SetPaintObjectHilite(ObjectHandle part, bool hilite) {
    Send<intptr_t(uint8_t)>(part, kSelSetHilite, uint8_t(hilite ? 1 : 0));
}
bool PaintObjectAutoHilite(ObjectHandle part) { return Send<intptr_t()>(part, kSelGetAutoHilite) != 0; }
uint32_t PaintObjectHiliteColor(ObjectHandle part) { return uint32_t(Send<intptr_t()>(part, kSelGetHiliteColor)); }

// Canvas and paint object both have the size of a BitmapObject: they add no fields, and the paint
// object's attributes live in its info record. The empty braces mean the canvas introduces no
// messages of its own.
const ClassRegistration kCanvasRegistration = {
    &CanvasClass, kComponentClassDataSize, sizeof(BitmapObject), {}, kCanvasOverrides, &Canv_InitClass, nullptr,
};
const ClassRegistration kPaintObjectRegistration = {
    &PaintObjectClass, kComponentClassDataSize, sizeof(BitmapObject), kPaintOperations, kPaintOverrides,
    &PntO_InitClass, nullptr,
};
// Unlike the two parts, the info record adds fields of its own and therefore registers its own
// size.
const ClassRegistration kPaintObjectInfoRegistration = {
    &PaintObjectInfoClass, kComponentInfoClassDataSize, sizeof(PaintObjectInfo), kInfoOperations, kInfoOverrides,
    &PntI_InitClass, nullptr,
};
