// DrawObject (DROB) and DrawObjectInfo (DOBI): the shape's properties, kept
// and stored by the info record, forwarded to it by the part, and the
// part's script property words.
#include "parts/draw_object.h"
#include "parts/draw_object_classes.h"

#include "objects/class_registration.h"
#include "objects/persistent_internal.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/record_reports.h"
#include "platform/util/counted_text.h"
#include "runtime/retained.h"
#include "script/registries.h"
#include "script/synonyms.h"
#include "stackdb/keva.h"

// Holds the properties of a vector-shape card part and moves them between scripts, the part and
// the stored record. A script request comes in as an interned name id, which the part's property
// methods match to a pair of selectors. The part's own setters and getters keep nothing and send
// the same selector on to the info record. There the setters end in Store, which drops unchanged
// values and otherwise marks the record modified and announces the change. The ids sit in g_words,
// so DROB_InitClass has to run before a property word can be matched.
ClassRecord* DrawObjectClass = nullptr;
ClassRecord* DrawObjectInfoClass = nullptr;

const ValueTableEntry kDrawShapeWords[] = {
    {"rectangle", kDrawRectangle},   {"roundrect", kDrawRoundRect},
    {"oval", kDrawOval},             {"upline", kDrawUpLine},
    {"downline", kDrawDownLine},     {"horizontalline", kDrawHorizontalLine},
    {"verticalline", kDrawVerticalLine}, {nullptr, 0},
};
// Alphabetical, as styles read.
const ValueTableEntry kDrawShapeNames[] = {
    {"downLine", kDrawDownLine}, {"horizontalLine", kDrawHorizontalLine}, {"oval", kDrawOval},
    {"rectangle", kDrawRectangle}, {"roundRect", kDrawRoundRect}, {"upLine", kDrawUpLine},
    {"verticalLine", kDrawVerticalLine}, {nullptr, 0},
};

// The stroke reaches s below and to the right of its points, so s is taken off the bottom and
// right ends to keep it inside r. With r from 0 to 100 both ways and s = 4, the up line runs from
// {96, 0} to {0, 96}. For other shapes the outputs stay untouched.
bool DrawLineEnds(int16_t shape, const PortRect& r, int16_t s, PortPoint* from, PortPoint* to) {
    switch (shape) {
    case kDrawUpLine:
        *from = PortPoint{int16_t(r.bottom - s), r.left};
        *to = PortPoint{r.top, int16_t(r.right - s)};
        return true;
    case kDrawDownLine:
        *from = PortPoint{r.top, r.left};
        *to = PortPoint{int16_t(r.bottom - s), int16_t(r.right - s)};
        return true;
    case kDrawHorizontalLine: {
        // Taking s off before halving centres the stroke itself: top 0, bottom 100 and s 4 give
        // 48, so it covers 48 to 51. The sum is done in int and cannot overflow int16_t on the
        // way.
        const int16_t m = int16_t((r.top + r.bottom - s) / 2);
        *from = PortPoint{m, r.left};
        *to = PortPoint{m, int16_t(r.right - s)};
        return true;
    }
    case kDrawVerticalLine: {
        const int16_t m = int16_t((r.left + r.right - s) / 2);
        *from = PortPoint{r.top, m};
        *to = PortPoint{int16_t(r.bottom - s), m};
        return true;
    }
    default: return false;
    }
}

namespace {

// ---- DrawObjectInfo ---------------------------------------------------------

template <class T>
intptr_t Store(DrawObjectInfo* self, T* field, T value, Selector selector) {
    // Setting a property to the value it already has ends here: no modified mark, no kSelChanged.
    if (*field == value) return 0;
    *field = value;
    // The field is already written at this point, so a handler of kSelChanged that asks the record
    // gets the new value. The setter's selector goes along to tell which property changed.
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, selector, intptr_t(value));
    return 1;
}

// Writes the fields directly instead of through Store, so loading the defaults sends no
// kSelChanged and sets no modified mark here.
void SetDrawDefaults(DrawObjectInfo* self) {
    self->fillEffect = 0;
    self->pattern = kDrawDefaultPattern;
    self->linePattern = kDrawDefaultPattern;
    self->lineSize = 1;
    self->lineColor = kDrawDefaultLineColor;
    self->filled = 0;
    self->noEvents = 0;
    self->autoAlign = 0;
    self->autoHilite = 1;
    self->hilite = 0;
    self->showName = 0;
}

// Name picks the selector and field the member, and the two may differ, as with RectPattern and
// pattern.
#define DOBI_WORD(Name, field)                                                                          \
    intptr_t DOBI_Set##Name(DrawObjectInfo* self, int16_t v) { return Store(self, &self->field, v, kSelSet##Name); } \
    intptr_t DOBI_Get##Name(DrawObjectInfo* self) { return self->field; }
// Nonzero is folded to 1 before Store compares, so 5 sent to a flag already at 1 counts as no
// change.
#define DOBI_FLAG(Name, field)                                                                          \
    intptr_t DOBI_Set##Name(DrawObjectInfo* self, uint8_t v) {                                          \
        return Store(self, &self->field, uint8_t(v != 0), kSelSet##Name);                               \
    }                                                                                                   \
    intptr_t DOBI_Get##Name(DrawObjectInfo* self) { return self->field; }

DOBI_WORD(FillEffect, fillEffect)
DOBI_WORD(RectPattern, pattern)
DOBI_WORD(LinePattern, linePattern)
DOBI_WORD(LineSize, lineSize)
DOBI_FLAG(Filled, filled)
DOBI_FLAG(NoEvents, noEvents)
DOBI_FLAG(AutoAlign, autoAlign)
DOBI_FLAG(AutoHilite, autoHilite)
DOBI_FLAG(Hilite, hilite)
DOBI_FLAG(ShowName, showName)
#undef DOBI_WORD
#undef DOBI_FLAG

intptr_t DOBI_SetLineColor(DrawObjectInfo* self, uint32_t v) { return Store(self, &self->lineColor, v, kSelSetLineColor); }
intptr_t DOBI_GetLineColor(DrawObjectInfo* self) { return intptr_t(self->lineColor); }

intptr_t DOBI_Init(DrawObjectInfo* self) {
    // The superclass goes first, so nothing it sets up can overwrite the shape defaults that
    // follow.
    SendSuper<OperationMethod>(DrawObjectInfoClass, self, kSelInit);
    SetDrawDefaults(self);
    return 0;
}

intptr_t DOBI_SetDefault(DrawObjectInfo* self) {
    SendSuper<SetDefaultMethod>(DrawObjectInfoClass, self, kSelSetDefault);
    SetDrawDefaults(self);
    return 0;
}

// Has to agree with what DOBI_WriteRecord adds after the superclass's part: four I16 (8), one U32
// (4), six U8 (6) and two zero bytes (2) make 20.
intptr_t DOBI_GetRecordSize(DrawObjectInfo* self, uint8_t portable) {
    return SendSuper<GetRecordSizeMethod>(DrawObjectInfoClass, self, kSelGetRecordSize, portable) +
           intptr_t(kDrawObjectInfoPart);
}

// The superclass writes its part first and answers the offset where the shape's bytes begin. The
// order of the writes is the stored layout, so it has to stay in step with DOBI_ReadRecord.
intptr_t DOBI_WriteRecord(DrawObjectInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(DrawObjectInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.I16(self->fillEffect);
    out.I16(self->pattern);
    out.I16(self->linePattern);
    out.I16(self->lineSize);
    out.U32(self->lineColor);
    out.U8(self->filled);
    out.U8(self->noEvents);
    out.U8(self->autoAlign);
    out.U8(self->autoHilite);
    out.U8(self->hilite);
    out.U8(self->showName);
    out.Zeros(2);
    return out.Result();
}

// The 20 bytes are always there in a sound record; a record cut short of
// them is damaged and refused whole, leaving the fields as they were.
intptr_t DOBI_ReadRecord(DrawObjectInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(DrawObjectInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The superclass's answer must lie inside the record, or the unsigned arithmetic on the next
    // line would wrap and give the reader more bytes than the record has. With offset 100, length
    // 60 and start 140, 40 bytes are used up and 20 are left.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // Reading into a copy lets a single Failed test cover all the reads. A new field needs both a
    // read here and a line in the copying back below.
    DrawObjectInfo read = *self;
    in.I16(&read.fillEffect);
    in.I16(&read.pattern);
    in.I16(&read.linePattern);
    in.I16(&read.lineSize);
    in.U32(&read.lineColor);
    in.U8(&read.filled);
    in.U8(&read.noEvents);
    in.U8(&read.autoAlign);
    in.U8(&read.autoHilite);
    in.U8(&read.hilite);
    in.U8(&read.showName);
    in.Skip(2);
    if (in.Failed()) return kRecordFailed;
    self->fillEffect = read.fillEffect;
    self->pattern = read.pattern;
    self->linePattern = read.linePattern;
    self->lineSize = read.lineSize;
    self->lineColor = read.lineColor;
    self->filled = read.filled;
    self->noEvents = read.noEvents;
    self->autoAlign = read.autoAlign;
    self->autoHilite = read.autoHilite;
    self->hilite = read.hilite;
    self->showName = read.showName;
    return in.Result();
}

intptr_t DOBI_Compare(DrawObjectInfo* self, DrawObjectInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    // The calls below extend the superclass's report. Without a report there is nothing to add to,
    // and without another record nothing to compare, so the answer is then returned as it stands.
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(DrawObjectInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    // Masked off both sides, so colours that differ in this bit alone count as equal: 0x010000FF
    // and 0x000000FF both compare as 255.
    constexpr uint32_t kPaletteFlag = 0x01000000;
    ReportNumberChange(report, other->fillEffect, self->fillEffect, "filleffect"_counted, delimiter);
    ReportNumberChange(report, other->pattern, self->pattern, "pattern"_counted, delimiter);
    ReportNumberChange(report, other->linePattern, self->linePattern, "linepattern"_counted, delimiter);
    ReportNumberChange(report, other->lineSize, self->lineSize, "linesize"_counted, delimiter);
    ReportNumberChange(report, int32_t(other->lineColor & ~kPaletteFlag), int32_t(self->lineColor & ~kPaletteFlag),
                       "linecolor"_counted, delimiter);
    ReportBooleanChange(report, other->filled, self->filled, "filled"_counted, delimiter);
    ReportBooleanChange(report, other->noEvents, self->noEvents, "noevents"_counted, delimiter);
    ReportBooleanChange(report, other->autoAlign, self->autoAlign, "autoalign"_counted, delimiter);
    ReportBooleanChange(report, other->autoHilite, self->autoHilite, "autohilite"_counted, delimiter);
    ReportBooleanChange(report, other->hilite, self->hilite, "hilite"_counted, delimiter);
    ReportBooleanChange(report, other->showName, self->showName, "showname"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// These defaults are kept in the class record, not in each info, so changing one here affects the
// class as a whole.
intptr_t DOBI_InitClass(ClassRecord* cls) {
    TextInfoClassVariablesOf(cls).defaultTextAlign = 1;   // centred
    ComponentInfoClassVariablesOf(cls).defaultStyle = kDrawRectangle;
    InfoClassVariables(cls).defaultWidth = kDrawObjectDefaultSize;
    InfoClassVariables(cls).defaultHeight = kDrawObjectDefaultSize;
    return 0;
}

const MethodBinding kInfoOperations[] = {
    Bind<&DOBI_SetFillEffect>(kSelSetFillEffect),   Bind<&DOBI_GetFillEffect>(kSelGetFillEffect),
    Bind<&DOBI_SetRectPattern>(kSelSetRectPattern), Bind<&DOBI_GetRectPattern>(kSelGetRectPattern),
    Bind<&DOBI_SetLinePattern>(kSelSetLinePattern), Bind<&DOBI_GetLinePattern>(kSelGetLinePattern),
    Bind<&DOBI_SetLineSize>(kSelSetLineSize),       Bind<&DOBI_GetLineSize>(kSelGetLineSize),
    Bind<&DOBI_SetLineColor>(kSelSetLineColor),     Bind<&DOBI_GetLineColor>(kSelGetLineColor),
    Bind<&DOBI_SetFilled>(kSelSetFilled),           Bind<&DOBI_GetFilled>(kSelGetFilled),
    Bind<&DOBI_SetNoEvents>(kSelSetNoEvents),       Bind<&DOBI_GetNoEvents>(kSelGetNoEvents),
    Bind<&DOBI_SetAutoAlign>(kSelSetAutoAlign),     Bind<&DOBI_GetAutoAlign>(kSelGetAutoAlign),
    Bind<&DOBI_SetAutoHilite>(kSelSetAutoHilite),   Bind<&DOBI_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&DOBI_SetHilite>(kSelSetHilite),           Bind<&DOBI_GetHilite>(kSelGetHilite),
    Bind<&DOBI_SetShowName>(kSelSetShowName),       Bind<&DOBI_GetShowName>(kSelGetShowName),
};
// Eleven properties with a setter and a getter each make 22. The build stops if a binding is added
// or dropped without changing the count.
static_assert(std::size(kInfoOperations) == 22);

const MethodBinding kInfoOverrides[] = {
    Bind<&DOBI_Compare>(kSelCompare),
    Bind<&DOBI_Init>(kSelInit),
    Bind<&DOBI_SetDefault>(kSelSetDefault),
    Bind<&DOBI_GetRecordSize>(kSelGetRecordSize),
    Bind<&DOBI_WriteRecord>(kSelWriteRecord),
    Bind<&DOBI_ReadRecord>(kSelReadRecord),
    Bind<&DOBI_InitClass>(kSelInitClass),
};
static_assert(std::size(kInfoOverrides) == 7);

// ---- DrawObject -------------------------------------------------------------

enum DrawWord : int {
    // The values index both kDrawWords and g_words, so the enumerators and the name list must keep
    // the same order, with kDrawWordCount last. Hilite has no entry: SetHiliteProperty and
    // GetHiliteProperty are called without an id from here.
    kWordAutoAlign, kWordAutoHilite, kWordFillEffect, kWordFilled, kWordLineColor, kWordLinePattern,
    kWordLineSize, kWordNoEvents, kWordPattern, kWordShowName, kDrawWordCount
};
const unsigned char* const kDrawWords[kDrawWordCount] = {
    "autoalign"_counted,   "autohilite"_counted, "filleffect"_counted, "filled"_counted,
    "linecolor"_counted,   "linepattern"_counted, "linesize"_counted,  "noevents"_counted,
    "pattern"_counted,     "showname"_counted,
};
// All zero until DROB_InitClass interns the names. The ids are shared by all draw objects.
uint16_t g_words[kDrawWordCount] = {};
int16_t Word(DrawWord w) { return int16_t(g_words[w]); }

// Getters answer 0 and setters do nothing without the info record.
intptr_t InfoGet(CardPart* self, Selector selector) {
    // The Retained keeps the info record alive until the send has returned.
    Retained<> info = HoldInfoRecord(self);
    return info ? Send<DrawGetMethod>(info.get(), selector) : 0;
}
template <class Arg>
intptr_t InfoSet(CardPart* self, Selector selector, Arg value) {
    // Arg becomes the parameter type of the send, so it has to be the type the DOBI setter takes:
    // uint8_t for a flag, int16_t for a word, uint32_t for the colour.
    Retained<> info = HoldInfoRecord(self);
    return info ? Send<intptr_t(Arg)>(info.get(), selector, value) : 0;
}

#define DROB_FORWARD(Name, Arg)                                                                         \
    intptr_t DROB_Set##Name(CardPart* self, Arg v) { return InfoSet(self, kSelSet##Name, v); }          \
    intptr_t DROB_Get##Name(CardPart* self) { return InfoGet(self, kSelGet##Name); }
DROB_FORWARD(AutoAlign, uint8_t)
DROB_FORWARD(AutoHilite, uint8_t)
DROB_FORWARD(FillEffect, int16_t)
DROB_FORWARD(Filled, uint8_t)
DROB_FORWARD(Hilite, uint8_t)
DROB_FORWARD(LineColor, uint32_t)
DROB_FORWARD(LinePattern, int16_t)
DROB_FORWARD(LineSize, int16_t)
DROB_FORWARD(NoEvents, uint8_t)
DROB_FORWARD(RectPattern, int16_t)
DROB_FORWARD(ShowName, uint8_t)
#undef DROB_FORWARD

struct BooleanWord {
    // An index into g_words rather than an id, because the ids are not yet known when the tables
    // are built. Word looks the id up at each request.
    DrawWord word;
    Selector set;
    Selector get;
};
const BooleanWord kBooleanWords[] = {
    {kWordAutoAlign, kSelSetAutoAlign, kSelGetAutoAlign}, {kWordAutoHilite, kSelSetAutoHilite, kSelGetAutoHilite},
    {kWordFilled, kSelSetFilled, kSelGetFilled},          {kWordNoEvents, kSelSetNoEvents, kSelGetNoEvents},
    {kWordShowName, kSelSetShowName, kSelGetShowName},
};
// Uses the same row type as the flags but goes through the integer helpers. The script word
// "pattern" is served by the RectPattern selectors.
const BooleanWord kIntegerWords[] = {
    {kWordFillEffect, kSelSetFillEffect, kSelGetFillEffect}, {kWordLinePattern, kSelSetLinePattern, kSelGetLinePattern},
    {kWordLineSize, kSelSetLineSize, kSelGetLineSize},       {kWordPattern, kSelSetRectPattern, kSelGetRectPattern},
};

// Each helper is offered the request with one id, and a true answer ends the search with 0. What
// none of the flags, integers, colour or hilite takes goes to the superclass, so inherited
// properties still get their turn.
intptr_t DROB_SetPropertyById(CardPart* self, int32_t request, ChunkList* chunk) {
    for (const BooleanWord& w : kBooleanWords)
        if (SetBooleanProperty(self, request, chunk, Word(w.word), w.set)) return 0;
    for (const BooleanWord& w : kIntegerWords)
        if (SetIntegerProperty(self, request, chunk, Word(w.word), w.set)) return 0;
    if (SetColorProperty(self, request, chunk, Word(kWordLineColor), kSelSetLineColor) ||
        SetHiliteProperty(self, request, chunk))
        return 0;
    return SendSuper<PropertyByIdMethod>(DrawObjectClass, self, kSelSetPropertyById, request, chunk);
}

// Walks the same tables as DROB_SetPropertyById, so a row added to either table becomes both
// readable and settable.
intptr_t DROB_GetPropertyById(CardPart* self, int32_t request, ChunkList* chunk) {
    for (const BooleanWord& w : kBooleanWords)
        if (GetBooleanProperty(self, request, chunk, Word(w.word), w.get)) return 0;
    for (const BooleanWord& w : kIntegerWords)
        if (GetIntegerProperty(self, request, chunk, Word(w.word), w.get)) return 0;
    if (GetColorProperty(self, request, chunk, Word(kWordLineColor), kSelGetLineColor) ||
        GetHiliteProperty(self, request, chunk))
        return 0;
    return SendSuper<PropertyByIdMethod>(DrawObjectClass, self, kSelGetPropertyById, request, chunk);
}

// Full justification is not a draw object's.
intptr_t DROB_SetTextAlign(CardPart* self, uint8_t alignment) {
    // The alignment is a signed value carried in an unsigned byte: 255 is -1 and is passed on.
    // Only 2 is dropped, which leaves the current alignment in place.
    if (int8_t(alignment) == 2) return 0;
    return SendSuper<TextAlignSetMethod>(DrawObjectClass, self, kSelSetTextAlign, alignment);
}

intptr_t DROB_InfoDialogMessage(CardPart*) { return 1; }

intptr_t DROB_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdDrawObjectInfo);
    data->persistent.parts.partDataClass = nullptr;
    data->persistent.parts.addDataClass = nullptr;
    data->persistent.classCode = kDrawObjectClassCode;
    SetPersistentClassNames(cls, "drawobject"_counted, "drw"_counted, nullptr, "DrawObject"_counted);
    RegisterClassName("drawobject"_counted, cls);
    DefineSynonym("drw"_counted, "drawobject"_counted);
    data->viewClass = _GTN_GETCLASSPTR(kClassIdDrawObjectView);
    data->toolId = kDrawObjectToolId;
    data->styleWords = kDrawShapeWords;
    data->styleNames = kDrawShapeNames;
    // Interning has to come first: it fills g_words, which the next call then hands to the class
    // as its own property ids.
    InternPropertyNames(kDrawWords, g_words, kDrawWordCount, kObjectPropertyKind);
    SetOwnPropertyIds(cls, g_words, kDrawWordCount);
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&DROB_SetAutoAlign>(kSelSetAutoAlign),     Bind<&DROB_GetAutoAlign>(kSelGetAutoAlign),
    Bind<&DROB_SetAutoHilite>(kSelSetAutoHilite),   Bind<&DROB_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&DROB_SetFillEffect>(kSelSetFillEffect),   Bind<&DROB_GetFillEffect>(kSelGetFillEffect),
    Bind<&DROB_SetFilled>(kSelSetFilled),           Bind<&DROB_GetFilled>(kSelGetFilled),
    Bind<&DROB_SetHilite>(kSelSetHilite),           Bind<&DROB_GetHilite>(kSelGetHilite),
    Bind<&DROB_SetLineColor>(kSelSetLineColor),     Bind<&DROB_GetLineColor>(kSelGetLineColor),
    Bind<&DROB_SetLinePattern>(kSelSetLinePattern), Bind<&DROB_GetLinePattern>(kSelGetLinePattern),
    Bind<&DROB_SetLineSize>(kSelSetLineSize),       Bind<&DROB_GetLineSize>(kSelGetLineSize),
    Bind<&DROB_SetNoEvents>(kSelSetNoEvents),       Bind<&DROB_GetNoEvents>(kSelGetNoEvents),
    Bind<&DROB_SetRectPattern>(kSelSetRectPattern), Bind<&DROB_GetRectPattern>(kSelGetRectPattern),
    Bind<&DROB_SetShowName>(kSelSetShowName),       Bind<&DROB_GetShowName>(kSelGetShowName),
};
// These are the same 22 selectors as in kInfoOperations, which is what lets a forwarder pass its
// own selector on unchanged.
static_assert(std::size(kNewOperations) == 22);

const MethodBinding kOverrides[] = {
    Bind<&DROB_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&DROB_SetPropertyById>(kSelSetPropertyById),
    Bind<&DROB_GetPropertyById>(kSelGetPropertyById),
    Bind<&DROB_SetTextAlign>(kSelSetTextAlign),
    Bind<&DROB_InitClass>(kSelInitClass),
};
static_assert(std::size(kOverrides) == 5);

}  // namespace

const ClassRegistration kDrawObjectInfoRegistration = {
    &DrawObjectInfoClass, kTextInfoClassDataSize, sizeof(DrawObjectInfo), kInfoOperations, kInfoOverrides,
    &DOBI_InitClass, nullptr,
};

// The instance size is that of a plain CardPart, since a draw object adds no fields. State for a
// new property belongs in DrawObjectInfo.
const ClassRegistration kDrawObjectRegistration = {
    &DrawObjectClass, kComponentClassDataSize, sizeof(CardPart), kNewOperations, kOverrides, &DROB_InitClass, nullptr,
};
