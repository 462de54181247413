// XDraw (XDrw), XDrawInfo (XDIF) and XDrawData (XDAD): the external draw
// object's properties, kept and stored by the info record and forwarded to
// it by the part; the procedure resolved from the display function's name;
// the kept picture and when it is stale; the part's contents and script
// property words.
#include "parts/xdraw.h"
#include "parts/xdraw_classes.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/part_data.h"
#include "objects/persistent_internal.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/property_values.h"
#include "script/registries.h"
#include "stackdb/keva.h"

// The registration records at the end hold the addresses of these pointers. They start null, so
// the checks for the data class test the pointer before using it.
ClassRecord* XDrawClass = nullptr;
ClassRecord* XDrawInfoClass = nullptr;
ClassRecord* XDrawDataClass = nullptr;

// Lower-case words, installed by XDrw_InitClass as the part's style words; the names below give
// the same four values in mixed case. A null entry ends each table, so both must keep it last.
const ValueTableEntry kXDrawFrameWords[] = {
    {"noframe", kXDrawNoFrame}, {"rectangle", kXDrawRectangle}, {"roundrect", kXDrawRoundRect},
    {"shadow", kXDrawShadow},   {nullptr, 0},
};
const ValueTableEntry kXDrawFrameNames[] = {
    {"noFrame", kXDrawNoFrame}, {"rectangle", kXDrawRectangle}, {"roundRect", kXDrawRoundRect},
    {"shadow", kXDrawShadow},   {nullptr, 0},
};

namespace {

// Null until SetXDrawProcLookup is called; Resolve then answers 0 for any name.
XDrawProcLookup g_lookup = nullptr;

// ---- XDrawInfo --------------------------------------------------------------

template <class T>
intptr_t Store(XDrawInfo* self, T* field, T value, Selector selector, intptr_t announced) {
    // An equal value returns before anything is marked or announced, so an answer of 1 means the
    // field really changed.
    if (*field == value) return 0;
    *field = value;
    // The field is stored and the record marked before the announcement, so whoever reacts to it
    // already reads the new value.
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, selector, announced);
    return 1;
}

// Packs v into the low 16 bits and h into the high 16: v 3 and h 5 give 5 * 65536 + 3 = 327683.
// The step through uint16_t keeps a negative v from spreading its sign over h: v -1 with h 0 gives
// 0xFFFF.
intptr_t PointValue(PortPoint p) { return intptr_t(uint32_t(uint16_t(p.v)) | uint32_t(uint16_t(p.h)) << 16); }
bool SamePoint(PortPoint a, PortPoint b) { return a.v == b.v && a.h == b.h; }

// Shared by Init and SetDefault. It writes the fields directly rather than through the setters, so
// the defaults are neither announced nor marked as a modification here.
void SetXDrawDefaults(XDrawInfo* self) {
    self->reserved = 0;
    InfoRecordClassVariables& sizes = InfoClassVariables(ClassOf(self));
    // The size comes from the variables of the object's own class, which XDIF_InitClass fills.
    // PortPoint takes v first, hence height before width.
    self->displaySize = PortPoint{sizes.defaultHeight, sizes.defaultWidth};
    self->displayOrigin = PortPoint{0, 0};
    self->lineColor = kXDrawDefaultLineColor;
    self->lineSize = 1;
    self->saveGraphics = 0;
    self->autoHilite = 0;
    self->noEvents = 1;
    self->filled = 1;
    self->reservedA[0] = 1;
    self->reservedA[1] = 0;
    self->showName = 0;
    self->reservedB[0] = 12;
    self->reservedB[1] = 12;
    // A zero length byte is enough to make the counted name empty; the bytes after it don't
    // matter.
    self->procName[0] = 0;
}

// Each use makes a setter and a getter for one flag byte. The setter reduces its argument to 0 or
// 1 before comparing, so setting 2 over a stored 1 counts as no change.
#define XDIF_FLAG(Name, field)                                                                          \
    intptr_t XDIF_Set##Name(XDrawInfo* self, uint8_t v) {                                               \
        const uint8_t flag = v != 0 ? 1 : 0;                                                            \
        return Store(self, &self->field, flag, kSelSet##Name, flag);                                    \
    }                                                                                                   \
    intptr_t XDIF_Get##Name(XDrawInfo* self) { return self->field; }
XDIF_FLAG(ShowName, showName)
XDIF_FLAG(AutoHilite, autoHilite)
XDIF_FLAG(SaveGraphics, saveGraphics)
XDIF_FLAG(NoEvents, noEvents)
XDIF_FLAG(Filled, filled)
#undef XDIF_FLAG

intptr_t XDIF_SetLineSize(XDrawInfo* self, int16_t v) { return Store(self, &self->lineSize, v, kSelSetLineSize, v); }
intptr_t XDIF_GetLineSize(XDrawInfo* self) { return self->lineSize; }
intptr_t XDIF_SetLineColor(XDrawInfo* self, uint32_t v) {
    return Store(self, &self->lineColor, v, kSelSetLineColor, intptr_t(v));
}
intptr_t XDIF_GetLineColor(XDrawInfo* self) { return intptr_t(self->lineColor); }

// Same contract as Store, for points: they are compared member by member and announced in the
// packed form of PointValue.
intptr_t SetPoint(XDrawInfo* self, PortPoint* field, PortPoint p, Selector selector) {
    if (SamePoint(*field, p)) return 0;
    *field = p;
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, selector, PointValue(p));
    return 1;
}
intptr_t XDIF_SetDisplaySize(XDrawInfo* self, PortPoint p) {
    return SetPoint(self, &self->displaySize, p, kSelSetDisplaySize);
}
// The out pointer is optional; the packed point is returned either way.
intptr_t XDIF_GetDisplaySize(XDrawInfo* self, PortPoint* out) {
    if (out != nullptr) *out = self->displaySize;
    return PointValue(self->displaySize);
}
intptr_t XDIF_SetDisplayOrigin(XDrawInfo* self, PortPoint p) {
    return SetPoint(self, &self->displayOrigin, p, kSelSetDisplayOrigin);
}
intptr_t XDIF_GetDisplayOrigin(XDrawInfo* self, PortPoint* out) {
    if (out != nullptr) *out = self->displayOrigin;
    return PointValue(self->displayOrigin);
}

// A name longer than the record keeps is cut to its first 31 characters.
void KeepName(const unsigned char* name, unsigned char* kept) { CopyPStringMax(name, kept, kXDrawNameLimit); }

// Null clears the name and is always announced; a name is stored when it
// differs from the one kept.
intptr_t XDIF_SetXDrawProcName(XDrawInfo* self, const unsigned char* name) {
    if (name == nullptr) {
        // Clearing a name that is already empty is announced but does not mark the record, so an
        // unmodified record stays unmodified.
        const bool had = self->procName[0] != 0;
        self->procName[0] = 0;
        if (had) RecordSetModified(self, true);
        Send<ChangedMethod>(self, kSelChanged, kSelSetXDrawProcName, intptr_t(0));
        return 1;
    }
    // The name is cut before it is compared, so a 40-character name whose first 31 characters
    // equal the kept name counts as unchanged.
    unsigned char kept[kXDrawNameLimit + 1];
    KeepName(name, kept);
    // The extra byte takes in the length, so names of different lengths differ at once. The
    // comparison respects case: "foo" replaced by "Foo" is a change, stored and announced.
    if (std::memcmp(kept, self->procName, size_t(kept[0]) + 1) == 0) return 0;
    std::memcpy(self->procName, kept, size_t(kept[0]) + 1);
    RecordSetModified(self, true);
    // The announcement carries the record's own buffer, not the caller's; the next name set here
    // overwrites what it points to.
    Send<ChangedMethod>(self, kSelChanged, kSelSetXDrawProcName, reinterpret_cast<intptr_t>(self->procName));
    return 1;
}
// A buffer passed in needs room for the length byte and 31 characters. The returned pointer is the
// record's own storage, so it must not be freed and follows later name changes.
intptr_t XDIF_GetXDrawProcName(XDrawInfo* self, unsigned char* out) {
    if (out != nullptr) std::memcpy(out, self->procName, size_t(self->procName[0]) + 1);
    return reinterpret_cast<intptr_t>(self->procName);
}

// The superclass initialises first, so the values set here have the last word over its own.
intptr_t XDIF_Init(XDrawInfo* self) {
    SendSuper<OperationMethod>(XDrawInfoClass, self, kSelInit);
    SetXDrawDefaults(self);
    return 0;
}

intptr_t XDIF_SetDefault(XDrawInfo* self) {
    SendSuper<SetDefaultMethod>(XDrawInfoClass, self, kSelSetDefault);
    SetXDrawDefaults(self);
    return 0;
}

// The size depends on the current name, so it must be asked again after the name changes. A field
// added to XDIF_WriteRecord has to be counted here as well.
intptr_t XDIF_GetRecordSize(XDrawInfo* self, uint8_t portable) {
    return SendSuper<GetRecordSizeMethod>(XDrawInfoClass, self, kSelGetRecordSize, portable) +
           intptr_t(kXDrawInfoFixedPart + StoredStringSize(self->procName[0]));
}

intptr_t XDIF_WriteRecord(XDrawInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    // The superclass writes its part first and answers the offset where this part begins; its
    // failure is passed on unchanged.
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(XDrawInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    // The order and widths from here on are the stored format, and XDIF_ReadRecord must take them
    // in the same order. They come to 4 + 8 + 4 + 2 bytes and then nine single bytes, 27 before
    // the filler.
    out.U32(self->reserved);
    out.I16(self->displaySize.v);
    out.I16(self->displaySize.h);
    out.I16(self->displayOrigin.v);
    out.I16(self->displayOrigin.h);
    out.U32(self->lineColor);
    out.I16(self->lineSize);
    out.U8(self->saveGraphics);
    out.U8(self->autoHilite);
    out.U8(self->noEvents);
    out.U8(self->filled);
    out.U8(self->reservedA[0]);
    out.U8(self->reservedA[1]);
    out.U8(self->showName);
    out.U8(self->reservedB[0]);
    out.U8(self->reservedB[1]);
    // This zero byte brings the fixed part from 27 to 28 bytes ahead of the name; the reader skips
    // it.
    out.U8(0);
    out.CountedString(self->procName);
    return out.Result();
}

// A record cut short anywhere in its part is damaged and refused whole,
// leaving the fields as they were.
intptr_t XDIF_ReadRecord(XDrawInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(XDrawInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The superclass must have stopped inside the record. Testing start against offset first keeps
    // the unsigned subtraction from wrapping. With offset 100, length 80 and start 140, the
    // superclass used 40 bytes and 40 remain for this part.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // The fields are read into a copy, so one check of the reader after the last read covers them
    // all and nothing half-read reaches the object.
    XDrawInfo read = *self;
    in.U32(&read.reserved);
    in.I16(&read.displaySize.v);
    in.I16(&read.displaySize.h);
    in.I16(&read.displayOrigin.v);
    in.I16(&read.displayOrigin.h);
    in.U32(&read.lineColor);
    in.I16(&read.lineSize);
    in.U8(&read.saveGraphics);
    in.U8(&read.autoHilite);
    in.U8(&read.noEvents);
    in.U8(&read.filled);
    in.U8(&read.reservedA[0]);
    in.U8(&read.reservedA[1]);
    in.U8(&read.showName);
    in.U8(&read.reservedB[0]);
    in.U8(&read.reservedB[1]);
    in.Skip(1);
    // Room for the longest counted string, a length byte and 255 characters, so a stored name over
    // the limit can be read whole and is then cut by KeepName.
    unsigned char name[256] = {};
    in.CountedString(name);
    if (in.Failed()) return kRecordFailed;
    KeepName(name, read.procName);
    // Only the bytes after the TextInfo part are copied back; the superclass has already read its
    // own fields into the object.
    std::memcpy(reinterpret_cast<uint8_t*>(self) + sizeof(TextInfo), reinterpret_cast<const uint8_t*>(&read) + sizeof(TextInfo),
                sizeof(XDrawInfo) - sizeof(TextInfo));
    return in.Result();
}

// These are class-wide values: SetXDrawDefaults reads the width and height back for each new or
// reset record.
intptr_t XDIF_InitClass(ClassRecord* cls) {
    ComponentInfoClassVariablesOf(cls).defaultStyle = kXDrawRectangle;
    InfoClassVariables(cls).defaultWidth = kXDrawDefaultSize;
    InfoClassVariables(cls).defaultHeight = kXDrawDefaultSize;
    return 0;
}

const MethodBinding kInfoOperations[] = {
    Bind<&XDIF_SetXDrawProcName>(kSelSetXDrawProcName), Bind<&XDIF_GetXDrawProcName>(kSelGetXDrawProcName),
    Bind<&XDIF_SetShowName>(kSelSetShowName),           Bind<&XDIF_GetShowName>(kSelGetShowName),
    Bind<&XDIF_SetAutoHilite>(kSelSetAutoHilite),       Bind<&XDIF_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&XDIF_SetSaveGraphics>(kSelSetSaveGraphics),   Bind<&XDIF_GetSaveGraphics>(kSelGetSaveGraphics),
    Bind<&XDIF_SetNoEvents>(kSelSetNoEvents),           Bind<&XDIF_GetNoEvents>(kSelGetNoEvents),
    Bind<&XDIF_SetFilled>(kSelSetFilled),               Bind<&XDIF_GetFilled>(kSelGetFilled),
    Bind<&XDIF_SetDisplaySize>(kSelSetDisplaySize),     Bind<&XDIF_GetDisplaySize>(kSelGetDisplaySize),
    Bind<&XDIF_SetDisplayOrigin>(kSelSetDisplayOrigin), Bind<&XDIF_GetDisplayOrigin>(kSelGetDisplayOrigin),
    Bind<&XDIF_SetLineColor>(kSelSetLineColor),         Bind<&XDIF_GetLineColor>(kSelGetLineColor),
    Bind<&XDIF_SetLineSize>(kSelSetLineSize),           Bind<&XDIF_GetLineSize>(kSelGetLineSize),
};
// Ten properties with a setter and a getter each. A property added to the table needs both, and
// the count here changes with it.
static_assert(std::size(kInfoOperations) == 20);

const MethodBinding kInfoOverrides[] = {
    Bind<&XDIF_Init>(kSelInit),
    Bind<&XDIF_SetDefault>(kSelSetDefault),
    Bind<&XDIF_GetRecordSize>(kSelGetRecordSize),
    Bind<&XDIF_WriteRecord>(kSelWriteRecord),
    Bind<&XDIF_ReadRecord>(kSelReadRecord),
    Bind<&XDIF_InitClass>(kSelInitClass),
};
static_assert(std::size(kInfoOverrides) == 6);

// ---- XDrawData --------------------------------------------------------------

intptr_t XDAD_Init(XDrawData* self) {
    SendSuper<OperationMethod>(XDrawDataClass, self, kSelInit);
    // Starts off, so XDAD_GetModified answers 0 until the part turns the flag on in XDrw_Update,
    // XDrw_SetAddDataObject or XDrw_GetAddDataObject.
    self->saveFlag = 0;
    return 0;
}
intptr_t XDAD_SetDefault(XDrawData* self) {
    SendSuper<SetDefaultMethod>(XDrawDataClass, self, kSelSetDefault);
    self->saveFlag = 0;
    return 0;
}
// The picture goes to the stack only while the part keeps its graphics.
intptr_t XDAD_GetModified(XDrawData* self) {
    // With the flag off the superclass isn't asked at all, so a picture that has changed still
    // reports itself as unmodified.
    if (self->saveFlag == 0) return 0;
    return SendSuper<GetModifiedMethod>(XDrawDataClass, self, kSelGetModified);
}

const MethodBinding kDataOverrides[] = {
    Bind<&XDAD_Init>(kSelInit),
    Bind<&XDAD_SetDefault>(kSelSetDefault),
    Bind<&XDAD_GetModified>(kSelGetModified),
};
static_assert(std::size(kDataOverrides) == 3);

// ---- XDraw ------------------------------------------------------------------

enum XDrawWord : int {
    // These values index both kXDrawWords and g_words, so a new word goes in the same place in the
    // enum and in the word list, with the count kept last.
    kWordShowName, kWordAutoHilite, kWordNoEvents, kWordFilled, kWordDisplayFunction, kWordSaveGraphics,
    kWordLineSize, kXDrawWordCount
};
const unsigned char* const kXDrawWords[kXDrawWordCount] = {
    "showname"_counted,        "autohilite"_counted,   "noevents"_counted, "filled"_counted,
    "displayfunction"_counted, "savegraphics"_counted, "linesize"_counted,
};
// The interned ids of the words above, zero until XDrw_InitClass fills them.
uint16_t g_words[kXDrawWordCount] = {};
int16_t Word(XDrawWord w) { return int16_t(g_words[w]); }

// Getters answer 0 and setters do nothing without the info record.
template <class Sig, class... Args>
intptr_t InfoCall(XDraw* self, Selector selector, Args... args) {
    // The record is held until the send has returned, so it can't go away under its own method.
    // The caller names the signature so that arguments are passed at the width the method expects.
    Retained<> info = HoldInfoRecord(self);
    return info ? Send<Sig>(info.get(), selector, args...) : 0;
}

// The part only forwards. Reducing the flag to 0 or 1, comparing it and marking the change happen
// in the info record, and the part returns that record's answer: 1 for a change, 0 for none.
#define XDRW_FLAG(Name)                                                                                 \
    intptr_t XDrw_Set##Name(XDraw* self, uint8_t v) { return InfoCall<intptr_t(uint8_t)>(self, kSelSet##Name, v); } \
    intptr_t XDrw_Get##Name(XDraw* self) { return InfoCall<intptr_t()>(self, kSelGet##Name); }
XDRW_FLAG(ShowName)
XDRW_FLAG(AutoHilite)
XDRW_FLAG(SaveGraphics)
XDRW_FLAG(NoEvents)
XDRW_FLAG(Filled)
#undef XDRW_FLAG

intptr_t XDrw_SetLineSize(XDraw* self, int16_t v) { return InfoCall<intptr_t(int16_t)>(self, kSelSetLineSize, v); }
intptr_t XDrw_GetLineSize(XDraw* self) { return InfoCall<intptr_t()>(self, kSelGetLineSize); }
intptr_t XDrw_SetLineColor(XDraw* self, uint32_t v) { return InfoCall<intptr_t(uint32_t)>(self, kSelSetLineColor, v); }
intptr_t XDrw_GetLineColor(XDraw* self) { return InfoCall<intptr_t()>(self, kSelGetLineColor); }
intptr_t XDrw_SetDisplaySize(XDraw* self, PortPoint p) {
    return InfoCall<XDrawPointSetMethod>(self, kSelSetDisplaySize, p);
}
intptr_t XDrw_GetDisplaySize(XDraw* self, PortPoint* out) {
    return InfoCall<XDrawPointGetMethod>(self, kSelGetDisplaySize, out);
}
intptr_t XDrw_SetDisplayOrigin(XDraw* self, PortPoint p) {
    return InfoCall<XDrawPointSetMethod>(self, kSelSetDisplayOrigin, p);
}
intptr_t XDrw_GetDisplayOrigin(XDraw* self, PortPoint* out) {
    return InfoCall<XDrawPointGetMethod>(self, kSelGetDisplayOrigin, out);
}
intptr_t XDrw_SetXDrawProcName(XDraw* self, const unsigned char* name) {
    return InfoCall<XDrawNameSetMethod>(self, kSelSetXDrawProcName, name);
}
intptr_t XDrw_GetXDrawProcName(XDraw* self, unsigned char* out) {
    // Without an info record InfoCall returns before the buffer is touched; clearing it first
    // means the caller then reads an empty name, not leftover bytes. Resolve relies on this.
    if (out != nullptr) out[0] = 0;
    return InfoCall<XDrawNameGetMethod>(self, kSelGetXDrawProcName, out);
}

// The procedure of the display function's name: an empty or missing name,
// or one no library registered, gives 0.
intptr_t Resolve(XDraw* self) {
    unsigned char name[kXDrawNameLimit + 1] = {};
    XDrw_GetXDrawProcName(self, name);
    // Storing 0 before the tests turns an unresolved part into one resolved to nothing, so a
    // failed search isn't repeated at each request. A name registered later is therefore found
    // only when Resolve runs again, for example after a name change.
    self->procedure = 0;
    if (name[0] == 0 || g_lookup == nullptr) return 0;
    // Only the local copy is folded for the lookup; the record keeps the name as it was spelled.
    FoldPStringCase(name);
    self->procedure = reinterpret_cast<intptr_t>(g_lookup(name));
    return self->procedure;
}

intptr_t XDrw_GetXDrawProc(XDraw* self) {
    // The field has three states: kXDrawUnresolved before the first search, 0 when the search
    // found nothing, and otherwise the procedure. Only the first leads to a lookup here.
    if (self->procedure == kXDrawUnresolved) return Resolve(self);
    return self->procedure;
}

// The highlight lives in the part and not in the info record, so a change is announced but no
// record is marked modified.
intptr_t XDrw_SetHilite(XDraw* self, uint8_t v) {
    const uint8_t flag = v != 0 ? 1 : 0;
    if (self->hilite == flag) return 0;
    self->hilite = flag;
    Send<ChangedMethod>(self, kSelChanged, kSelSetHilite, intptr_t(flag));
    return 1;
}
intptr_t XDrw_GetHilite(XDraw* self) { return self->hilite; }

// The picture record, loaded on first use (the part keeps the reference).
XDrawData* Data(XDraw* self) {
    auto* record = reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetAddDataObject, uint8_t(1)));
    if (record == nullptr) return nullptr;
    // The getter hands out a reference, which is given back at once because the part holds its
    // own. The result is borrowed: callers must not release it.
    Release(record);
    // The part may hold an additional record of another class; treating that as an XDrawData would
    // misread its fields, so it counts as no record.
    if (XDrawDataClass == nullptr || !_GTN_ISCLASS(record, XDrawDataClass)) return nullptr;
    return static_cast<XDrawData*>(record);
}

// Data goes through the part's GetAddDataObject, so the record's save flag is brought up to date
// on the way. Without a suitable record the answer is 0.
intptr_t XDrw_GetPixelsObject(XDraw* self) {
    XDrawData* data = Data(self);
    return data != nullptr ? Send<PixelsGetMethod>(data, kSelGetPixelsObject) : 0;
}
intptr_t XDrw_GetPictPixels(XDraw* self) {
    XDrawData* data = Data(self);
    return data != nullptr ? Send<PixelsGetMethod>(data, kSelGetPictPixels) : 0;
}

PortRect PartRect(XDraw* self) {
    PortRect r{0, 0, 0, 0};
    Send<RectangleMethod>(self, kSelGetRectangle, &r);
    return r;
}

intptr_t XDrw_InitPixels(XDraw* self) {
    // The record is sized once, and a second call answers 0 without work. A change of the part's
    // rectangle clears the flag in XDrw_Update, and the next call sizes the record anew.
    if (self->pixelsSized != 0) return 0;
    XDrawData* data = Data(self);
    if (data == nullptr) return 0;
    const PortRect r = PartRect(self);
    Send<BitmapRectMethod>(data, kSelSetRectangle, &r);
    self->pixelsSized = 1;
    return 1;
}

bool SaveGraphics(XDraw* self) { return XDrw_GetSaveGraphics(self) != 0; }

// The data record given the part's rectangle. A picture read from the stack
// shows the drawing as it was kept; a record just made holds none yet, and
// the procedure must draw it first.
void TakeKeptPicture(XDraw* self, XDrawData* data) {
    // Whether a picture was kept must be settled before the rectangle is sent below, since that
    // send changes the very thing tested. A picture whose rectangle is 0, 0, 0, 0 has no height or
    // width and doesn't count.
    PixelBufferObject* picture = RecordPicture(&data->bitmap);
    const bool kept = picture != nullptr && picture->buffer.rect.bottom > picture->buffer.rect.top &&
                      picture->buffer.rect.right > picture->buffer.rect.left;
    const PortRect r = PartRect(self);
    Send<BitmapRectMethod>(data, kSelSetRectangle, &r);
    // When either condition fails both flags stay as they were, so a new part still goes through
    // InitPixels and a first drawing.
    if (kept && SaveGraphics(self)) {
        self->pictureValid = 1;
        self->pixelsSized = 1;
    }
}

intptr_t XDrw_Update(XDraw* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // The selectors tested here are those that the setters announce. A new name is resolved at
    // once rather than on next use, and the old picture goes stale because another procedure may
    // draw it.
    if (selector == kSelSetXDrawProcName) {
        Resolve(self);
        self->pictureValid = 0;
    } else if (selector == kSelSetSaveGraphics) {
        const bool save = SaveGraphics(self);
        // The field is read directly so that changing the flag doesn't create a picture record. If
        // the record appears later, XDrw_SetAddDataObject or XDrw_GetAddDataObject gives it the
        // flag.
        if (self->part.addData != nullptr) static_cast<XDrawData*>(self->part.addData)->saveFlag = save ? 1 : 0;
        if (!save) self->pictureValid = 0;
    } else if (selector == kSelSetRectangle) {
        // A new rectangle invalidates both the drawing and the size of the record behind it;
        // clearing only the first would leave InitPixels doing nothing.
        self->pictureValid = 0;
        self->pixelsSized = 0;
    } else if (selector == kSelReadRecord && sender != nullptr && sender == self->part.addData) {
        // Only the part's own picture record is treated this way, and it is finished here without
        // the superclass. The same selector from another sender, such as the info record, goes on
        // to the superclass below.
        TakeKeptPicture(self, static_cast<XDrawData*>(sender));
        return 0;
    }
    return SendSuper<UpdateMethod>(XDrawClass, self, kSelUpdate, sender, selector, value);
}

intptr_t XDrw_SetAddDataObject(XDraw* self, ObjectHandle record) {
    // The superclass takes the record first; the flag and the kept picture are dealt with only
    // once it is in place. Its answer is returned unchanged.
    const intptr_t answer = SendSuper<intptr_t(ObjectHandle)>(XDrawClass, self, kSelSetAddDataObject, record);
    if (record != nullptr && XDrawDataClass != nullptr && _GTN_ISCLASS(record, XDrawDataClass)) {
        static_cast<XDrawData*>(record)->saveFlag = SaveGraphics(self) ? 1 : 0;
        TakeKeptPicture(self, static_cast<XDrawData*>(record));
    }
    return answer;
}

intptr_t XDrw_GetAddDataObject(XDraw* self, uint8_t create) {
    // The superclass may have just created the record, whose Init left the save flag at 0, so the
    // flag is set again on each request. The reference in the answer passes through to the caller.
    const intptr_t answer = SendSuper<PartRecordGetMethod>(XDrawClass, self, kSelGetAddDataObject, create);
    auto* record = reinterpret_cast<ObjectHandle>(answer);
    if (record != nullptr && XDrawDataClass != nullptr && _GTN_ISCLASS(record, XDrawDataClass))
        static_cast<XDrawData*>(record)->saveFlag = SaveGraphics(self) ? 1 : 0;
    return answer;
}

// ---- Contents: the per-card text of the part-data record ---------------------

intptr_t XDrw_GetData(XDraw* self, ScriptValue* value, ChunkList* chunk) {
    if (value == nullptr) return 0;
    // The value is made a text with null handles before anything can fail, so the caller gets a
    // well-formed value along with an error.
    value->kind = kValueText;
    value->payload.text.handle = nullptr;
    value->payload.text.additionalData = nullptr;
    value->chunkClass = TextChunkClass;
    Retained<> record(reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetPartDataObject, uint8_t(1))));
    Handle text = record ? GetPartDataHandle(record.get(), true) : nullptr;
    // A missing record or missing text is treated as empty text, so a chunk request is still
    // answered by the chunk class in the usual way.
    if (text == nullptr) text = AllocHandle(0);
    const intptr_t error = ChunkGetData(TextChunkClass, text, nullptr, chunk, &value->payload.text.handle,
                                        &value->payload.text.additionalData);
    // The text belongs to this method, whether it came from the record or was made empty, and is
    // freed on success and failure alike.
    FreeHandle(text);
    return error;
}

intptr_t XDrw_SetData(XDraw* self, const ScriptValue* value, ChunkList* chunk, uint16_t putMode) {
    if (value == nullptr) return 0;
    Retained<> record(reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetPartDataObject, uint8_t(1))));
    if (!record) return 0;
    ScriptValue converted{};
    // Remembered before value is redirected: a value that was already text still belongs to the
    // caller, and only a converted one is freed here.
    const bool convert = value->kind != kValueText;
    value = ValueAsTextForPut(value, &converted);
    // The edit is made on a handle of this method's own, and the record receives it only once the
    // change has succeeded.
    Handle text = GetPartDataHandle(record.get(), true);
    if (text == nullptr) text = AllocHandle(0);
    const ChunkText source{value->payload.text.handle, nullptr};
    ChunkText target{text, nullptr};
    ChunkChangeInfo change{};
    const int32_t error = ChunkSetData(TextChunkClass, &source, chunk, int16_t(putMode), &target, &change);
    // The source text points into the converted value, so this has to wait until ChunkSetData has
    // finished with it.
    if (convert) FreeValue(&converted);
    // A chunk class that put a new handle in place of the text freed the old one.
    if (error != 0 || (change.flags & kChunkTextChanged) == 0) {
        // The target's handle is freed rather than the text variable, which may no longer be
        // valid. An edit that changes nothing ends here too, returning 0 with no announcement.
        FreeHandle(target.handle);
        return error;
    }
    // Opens a group around the two announcements that follow, closed at the end. No return may be
    // added in between, or the group would stay open.
    Send<OperationMethod>(self, kSelOpenChanges);
    SetPartDataHandle(record.get(), target.handle);   // marks the record changed and announces SetDataHandle
    RecordSetModified(record.get(), true);
    // The kept drawing no longer matches the new contents. When graphics are saved, the additional
    // data is also flagged as modified.
    self->pictureValid = 0;
    if (SaveGraphics(self)) Send<PartFlagSetMethod>(self, kSelSetAddDataModified, uint8_t(1));
    Send<ChangedMethod>(self, kSelChanged, kSelSetDataHandle, intptr_t(0));
    Send<OperationMethod>(self, kSelCloseChanges);
    return 0;
}

// ---- Script properties ------------------------------------------------------

struct FlagWord {
    XDrawWord word;
    Selector set;
    Selector get;
};
// One row per on/off property, walked by both the script setter and the script getter; a new flag
// needs a row here and not a new branch in each.
const FlagWord kBooleanWords[] = {
    {kWordShowName, kSelSetShowName, kSelGetShowName},          {kWordAutoHilite, kSelSetAutoHilite, kSelGetAutoHilite},
    {kWordNoEvents, kSelSetNoEvents, kSelGetNoEvents},          {kWordFilled, kSelSetFilled, kSelGetFilled},
    {kWordSaveGraphics, kSelSetSaveGraphics, kSelGetSaveGraphics},
};

// Case doesn't matter: "none", "None" and "NONE" all match.
bool IsNone(const unsigned char* text) {
    return EqualPStringsByMode(text, "none"_counted, kCompareIgnoreCase);
}

intptr_t XDrw_SetPropertyById(XDraw* self, int32_t request, ChunkList* chunk) {
    // Each helper answers true when the request was for its word, which ends the search. Requests
    // that match nothing here go on to the superclass.
    for (const FlagWord& w : kBooleanWords)
        if (SetBooleanProperty(self, request, chunk, Word(w.word), w.set)) return 0;
    if (SetIntegerProperty(self, request, chunk, Word(kWordLineSize), kSelSetLineSize)) return 0;
    if (PropertyIdOf(request) == Word(kWordDisplayFunction)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        unsigned char text[256] = {};
        EvaluateString(text);
        // The word none becomes a null name, which clears the display function. A procedure called
        // "none" can therefore not be chosen from a script.
        XDrw_SetXDrawProcName(self, IsNone(text) ? nullptr : text);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(XDrawClass, self, kSelSetPropertyById, request, chunk);
}

intptr_t XDrw_GetPropertyById(XDraw* self, int32_t request, ChunkList* chunk) {
    for (const FlagWord& w : kBooleanWords)
        if (GetBooleanProperty(self, request, chunk, Word(w.word), w.get)) return 0;
    if (GetIntegerProperty(self, request, chunk, Word(kWordLineSize), kSelGetLineSize)) return 0;
    if (PropertyIdOf(request) == Word(kWordDisplayFunction)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        unsigned char name[kXDrawNameLimit + 1] = {};
        XDrw_GetXDrawProcName(self, name);
        // With no name kept the script gets empty text, not the word none that the setter accepts.
        SetValueText(&ResultRegister, name, true);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(XDrawClass, self, kSelGetPropertyById, request, chunk);
}

intptr_t XDrw_InfoDialogMessage(XDraw*) { return 1; }

intptr_t XDrw_Init(XDraw* self) {
    SendSuper<OperationMethod>(XDrawClass, self, kSelInit);
    // Not 0, which would mean that a search had already failed; the first request for the
    // procedure does the lookup.
    self->procedure = kXDrawUnresolved;
    self->hilite = 0;
    self->pixelsSized = 0;
    self->pictureValid = 0;
    return 0;
}

intptr_t XDrw_Free(XDraw* self) {
    // Set to 0 before the superclass tears the part down, so a request for the procedure during
    // that time answers 0 and doesn't start a lookup through the info record.
    self->procedure = 0;
    return SendSuper<OperationMethod>(XDrawClass, self, kSelFree);
}

intptr_t XDrw_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    // Ties the part to its three records: the info class, the plain part data that holds the text
    // contents, and the picture record. The text chunk class matches the one XDrw_GetData and
    // XDrw_SetData use.
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdXDrawInfo);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.addDataClass = _GTN_GETCLASSPTR(kClassIdXDrawData);
    data->persistent.parts.chunkClass = TextChunkClass;
    data->persistent.classCode = kXDrawClassCode;
    SetPersistentClassNames(cls, "xdraw"_counted, nullptr, nullptr, "XDraw"_counted);
    RegisterClassName("xdraw"_counted, cls);
    data->viewClass = _GTN_GETCLASSPTR(kClassIdXDrawView);
    data->toolId = kXDrawToolId;
    data->styleWords = kXDrawFrameWords;
    data->styleNames = kXDrawFrameNames;
    // Interning must come first: it fills g_words, which the next call declares as this class's
    // own properties and which Word reads for each script request.
    InternPropertyNames(kXDrawWords, g_words, kXDrawWordCount, kObjectPropertyKind);
    SetOwnPropertyIds(cls, g_words, kXDrawWordCount);
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&XDrw_SetHilite>(kSelSetHilite),
    Bind<&XDrw_GetHilite>(kSelGetHilite),
    Bind<&XDrw_GetXDrawProc>(kSelGetXDrawProc),
    Bind<&XDrw_SetXDrawProcName>(kSelSetXDrawProcName),
    Bind<&XDrw_GetXDrawProcName>(kSelGetXDrawProcName),
    Bind<&XDrw_SetShowName>(kSelSetShowName),
    Bind<&XDrw_GetShowName>(kSelGetShowName),
    Bind<&XDrw_SetAutoHilite>(kSelSetAutoHilite),
    Bind<&XDrw_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&XDrw_SetSaveGraphics>(kSelSetSaveGraphics),
    Bind<&XDrw_GetSaveGraphics>(kSelGetSaveGraphics),
    Bind<&XDrw_SetNoEvents>(kSelSetNoEvents),
    Bind<&XDrw_GetNoEvents>(kSelGetNoEvents),
    Bind<&XDrw_SetFilled>(kSelSetFilled),
    Bind<&XDrw_GetFilled>(kSelGetFilled),
    Bind<&XDrw_SetDisplaySize>(kSelSetDisplaySize),
    Bind<&XDrw_GetDisplaySize>(kSelGetDisplaySize),
    Bind<&XDrw_SetDisplayOrigin>(kSelSetDisplayOrigin),
    Bind<&XDrw_GetDisplayOrigin>(kSelGetDisplayOrigin),
    Bind<&XDrw_SetLineColor>(kSelSetLineColor),
    Bind<&XDrw_GetLineColor>(kSelGetLineColor),
    Bind<&XDrw_SetLineSize>(kSelSetLineSize),
    Bind<&XDrw_GetLineSize>(kSelGetLineSize),
    Bind<&XDrw_GetPixelsObject>(kSelGetPixelsObject),
    Bind<&XDrw_GetPictPixels>(kSelGetPictPixels),
    Bind<&XDrw_InitPixels>(kSelInitPixels),
};
// Ten property pairs make 20, the highlight pair 2, the resolved procedure 1 and the pixel methods
// 3.
static_assert(std::size(kNewOperations) == 26);

const MethodBinding kOverrides[] = {
    Bind<&XDrw_Init>(kSelInit),
    Bind<&XDrw_Free>(kSelFree),
    Bind<&XDrw_Update>(kSelUpdate),
    Bind<&XDrw_SetAddDataObject>(kSelSetAddDataObject),
    Bind<&XDrw_GetAddDataObject>(kSelGetAddDataObject),
    Bind<&XDrw_SetPropertyById>(kSelSetPropertyById),
    Bind<&XDrw_GetPropertyById>(kSelGetPropertyById),
    Bind<&XDrw_SetData>(kSelSetData),
    Bind<&XDrw_GetData>(kSelGetData),
    Bind<&XDrw_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&XDrw_InitClass>(kSelInitClass),
};
static_assert(std::size(kOverrides) == 11);

}  // namespace

// Parts that have already searched keep their answer. One that asked while no lookup was installed
// stays at 0 until its name changes, so the lookup should be in place before parts are asked for
// their procedure.
void SetXDrawProcLookup(XDrawProcLookup lookup) { g_lookup = lookup; }

const ClassRegistration kXDrawInfoRegistration = {
    &XDrawInfoClass, kTextInfoClassDataSize, sizeof(XDrawInfo), kInfoOperations, kInfoOverrides, &XDIF_InitClass,
    nullptr,
};

// The picture record adds no operations of its own, only overrides, and needs no class setup,
// hence the empty list and the null initialiser.
const ClassRegistration kXDrawDataRegistration = {
    &XDrawDataClass, kRecordObjectClassDataSize, sizeof(XDrawData), {}, kDataOverrides, nullptr, nullptr,
};

const ClassRegistration kXDrawRegistration = {
    &XDrawClass, kComponentClassDataSize, sizeof(XDraw), kNewOperations, kOverrides, &XDrw_InitClass, nullptr,
};
