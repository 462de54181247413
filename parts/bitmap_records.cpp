// BitmapObjectInfo (BitI) and BitmapData (BOAD): the bitmap part's palette
// flag, and its picture and mask with their stored form.
#include <cstring>

#include "graphics/color_model.h"
#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "parts/bitmap_object.h"
#include "stackdb/keva.h"

// Keeps a bitmap part's palette flag and its two images, and converts both to and from their
// stored bytes. Record writing and reading let the superclass go first and continue at the offset
// it returns. A bitmap value is in one of two states, live images or a handle of stored bytes:
// WritePart turns the first into the second, and ReadPart loads such bytes into a record's images.
// Stack records and values exchanged with scripts share these two functions, so the format is
// defined in one place. When the bytes prove damaged, the record ends up with empty images.
ClassRecord* BitmapObjectInfoClass = nullptr;
ClassRecord* BitmapDataClass = nullptr;

namespace {

// The stored form is little-endian and is assembled byte by byte, so neither the host's byte order
// nor alignment matters. The bytes 200, 0 give 200.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// ---- BitmapObjectInfo -------------------------------------------------------

intptr_t BitI_SetPaletteFlag(BitmapObjectInfo* self, uint8_t flag) {
    // An unchanged flag causes no modified mark and no notice. Otherwise the new value and the
    // mark are in place before Changed goes out, so receivers see the finished state.
    if (self->paletteFlag == flag) return 0;
    self->paletteFlag = flag;
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, kSelSetPaletteFlag, intptr_t(flag));
    return 1;
}

intptr_t BitI_Init(BitmapObjectInfo* self) {
    SendSuper<OperationMethod>(BitmapObjectInfoClass, self, kSelInit);
    self->paletteFlag = 0;
    self->paletteFlagValid = 0;
    return 0;
}

// The four bytes are the marker and the two flag bytes. The sum must match what WriteRecord emits.
intptr_t BitI_GetRecordSize(BitmapObjectInfo* self, uint8_t portable) {
    return SendSuper<GetRecordSizeMethod>(BitmapObjectInfoClass, self, kSelGetRecordSize, portable) + kBitmapInfoPart;
}

intptr_t BitI_WriteRecord(BitmapObjectInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    // The superclass returns the offset after its own part, and the tail starts there. A failure
    // is passed on before anything is appended.
    const uint32_t start = uint32_t(
        SendSuper<WriteRecordMethod>(BitmapObjectInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.U16(kBitmapInfoMarker);
    out.U8(self->paletteFlag);
    out.U8(self->paletteFlagValid);
    return out.Result();
}

// Records written without the tail read as having no palette flag; the
// tail counts only when its marker and both bytes are all there.
intptr_t BitI_ReadRecord(BitmapObjectInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(BitmapObjectInfoClass, self, kSelReadRecord, buffer,
                                                                offset, length, portable));
    // Testing start < offset first keeps the subtraction from wrapping. With offset 10, length 50
    // and start 40, the superclass used 30 bytes and 20 are left for the tail.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // Cleared before the tail is looked at, so a record object that is read again does not keep
    // the flags of its earlier contents.
    self->paletteFlag = 0;
    self->paletteFlagValid = 0;
    if (in.Remaining() >= kBitmapInfoPart) {
        const uint8_t* tail = buffer->data + start;
        if (Get16(tail) == kBitmapInfoMarker) {
            self->paletteFlag = tail[2];
            self->paletteFlagValid = tail[3];
            // The tail is skipped only when it was recognised. Otherwise the returned offset stays
            // at the end of the superclass's part.
            in.Skip(kBitmapInfoPart);
        }
    }
    return in.Result();
}

intptr_t BitI_GetVisualInfo(BitmapObjectInfo* self, VisualInfo* info) {
    if (info == nullptr) return 0;
    SendSuper<GetVisualInfoMethod>(BitmapObjectInfoClass, self, kSelGetVisualInfo, info);
    // The palette flag travels in the reserved field. A flag of 1 whose valid byte is 0 is
    // reported as 0.
    info->reserved = self->paletteFlagValid != 0 ? self->paletteFlag : 0;
    return 0;
}

intptr_t BitI_InitClass(ClassRecord* cls) {
    // These class values give a new bitmap part its default size, 140 wide and 100 high.
    InfoClassVariables(cls).defaultWidth = kBitmapDefaultWidth;
    InfoClassVariables(cls).defaultHeight = kBitmapDefaultHeight;
    return 0;
}

const MethodBinding kInfoOperations[] = {
    Bind<&BitI_SetPaletteFlag>(kSelSetPaletteFlag),
};

const MethodBinding kInfoOverrides[] = {
    Bind<&BitI_ReadRecord>(kSelReadRecord),
    Bind<&BitI_GetRecordSize>(kSelGetRecordSize),
    Bind<&BitI_GetVisualInfo>(kSelGetVisualInfo),
    Bind<&BitI_Init>(kSelInit),
    Bind<&BitI_WriteRecord>(kSelWriteRecord),
    Bind<&BitI_InitClass>(kSelInitClass),
};

// ---- BitmapData: values -----------------------------------------------------

PixelBuffer* BufferOf(PixelBufferObject* image) { return image != nullptr ? &image->buffer : nullptr; }

// Tests for null only, not for the class. Where a handle comes from outside, IsBitmapValue has to
// be asked first.
BitmapValue* V(Handle value) { return value != nullptr ? static_cast<BitmapValue*>(HandleData(value)) : nullptr; }

// Without a class the value is made for BitmapDataClass. All pointers start as null, which
// ClearValue and the readers rely on to tell what the value holds.
Handle NewValue(ClassRecord* cls) {
    Handle value = NewAddDataValue(cls != nullptr ? cls : BitmapDataClass, sizeof(BitmapValue));
    if (value == nullptr) return nullptr;
    BitmapValue* v = V(value);
    v->reserved = 0;
    v->picture = nullptr;
    v->mask = nullptr;
    v->stored = nullptr;
    return value;
}

// Empties the value but keeps its block, so the handle can be filled again. Handles that are not
// bitmap values are left alone.
void ClearValue(Handle value) {
    BitmapValue* v = IsBitmapValue(value) ? V(value) : nullptr;
    if (v == nullptr) return;
    // A value with stored bytes has no live images, so freeing the bytes finishes the job.
    // Pointers are nulled in both branches, so clearing twice frees nothing twice.
    if (v->stored != nullptr) {
        FreeHandle(v->stored);
        v->stored = nullptr;
        return;
    }
    Release(v->picture);
    Release(v->mask);
    v->picture = nullptr;
    v->mask = nullptr;
}

// A new value with two empty images: the picture in the drawing mode, the
// mask one bit deep.
void BuildDefault(BitmapData* self) {
    Handle value = NewValue(ClassOf(self));
    // Set before the allocation is tested, so the record has a valid colour mode even when memory
    // is short and no value was made.
    self->colorMode = GetDrawingColorMode();
    if (value == nullptr) return;
    BitmapValue* v = V(value);
    v->picture = NewPixelImage();
    v->mask = NewPixelImage();
    // The images start with no area. The part gives them their size later through SetRectangle.
    const PortRect empty{0, 0, 0, 0};
    if (v->picture != nullptr) SetRectangle(&v->picture->buffer, &empty, self->colorMode);
    if (v->mask != nullptr) SetRectangle(&v->mask->buffer, &empty, 0);
    self->data.value = value;
}

// ---- BitmapData: the stored part --------------------------------------------

uint32_t PartSize(BitmapData* self) {
    // Adds up exactly what WritePart lays down. If each image has 10 bytes of packed rows, each
    // record takes 16 + 12 = 28 bytes and the part 4 + 28 + 28 = 60.
    uint32_t size = kBitmapDataHeader;
    if (PixelBuffer* mask = BufferOf(RecordMask(self))) size += PixelRecordBytes(mask);
    if (PixelBuffer* picture = BufferOf(RecordPicture(self))) size += PixelRecordBytes(picture);
    return size;
}

// The stored part in a new handle; null when memory is short.
Handle WritePart(BitmapData* self) {
    PixelBuffer* mask = BufferOf(RecordMask(self));
    PixelBuffer* picture = BufferOf(RecordPicture(self));
    const uint32_t size = PartSize(self);
    Handle part = AllocHandle(size);
    if (part == nullptr) return nullptr;
    // Zeroing the block first gives the padding after each image's rows its zero bytes.
    std::memset(HandleData(part), 0, size);
    auto* p = static_cast<uint8_t*>(HandleData(part));
    Put16(p, kBitmapDataMarker);
    // With both images present the flags are 3, with a mask alone 2.
    Put16(p + 2, uint16_t((mask != nullptr ? kBitmapHasMask : 0) | (picture != nullptr ? kBitmapHasPicture : 0)));
    uint32_t at = kBitmapDataHeader;
    // WriteRecord returns the offset after the mask, where the picture then begins, or 0 on
    // failure. The order is fixed by the format, as ReadPart expects the mask first.
    if (mask != nullptr && (at = WriteRecord(mask, part, at)) == 0) {
        FreeHandle(part);
        return nullptr;
    }
    if (picture != nullptr && WriteRecord(picture, part, at) == 0) {
        FreeHandle(part);
        return nullptr;
    }
    // Brings the block to the size PartSize announced, so that it agrees with BOAD_GetRecordSize.
    if (GetHandleSize(part) != size) ResizeHandle(part, size);
    return part;
}

// A pixel-map record's header is sound: its data within the bytes given, a
// colour mode the images know and a rectangle an image may hold.
bool SoundPixelRecord(const uint8_t* p, uint32_t available) {
    // The header must be there before its fields are read, and the test also keeps the next
    // subtraction from wrapping. Comparing n with what is left avoids the sum n + 16, which could
    // overflow. Of 100 bytes available, at most 84 can be image data.
    if (available < kPixelRecordHeaderSize) return false;
    const uint32_t n = Get32(p);
    if (n > available - kPixelRecordHeaderSize) return false;
    const int16_t mode = int16_t(Get16(p + 4));
    if (mode < 0 || mode > 3) return false;
    // The coordinates are signed 16-bit values, widened so that a difference of up to 65535 fits.
    const int32_t top = int16_t(Get16(p + 8)), left = int16_t(Get16(p + 10));
    const int32_t bottom = int16_t(Get16(p + 12)), right = int16_t(Get16(p + 14));
    if (bottom < top || right < left) return false;
    // Width times height can exceed 32 bits, hence the 64-bit product.
    return int64_t(bottom - top) * int64_t(right - left) <= kMaxBufferPixels;
}

// Reads one pixel-map record of the part held in `part` at `at` into the
// image; the offset after it, 0 when it is damaged.
uint32_t ReadPixelRecord(PixelBufferObject* image, Handle part, uint32_t at) {
    const uint32_t size = GetHandleSize(part);
    // Checking at > size first keeps size - at from wrapping. The header is tested before
    // ReadRecord may touch the image.
    if (at > size || !SoundPixelRecord(static_cast<const uint8_t*>(HandleData(part)) + at, size - at)) return 0;
    // For a record at offset 4 with 10 bytes of rows the padded end is 32. If the part stops at
    // 30, right after the rows, the result is cut back to 30 so that no caller skips past the end.
    const uint32_t next = ReadRecord(&image->buffer, part, at);
    // The padding may be cut at the very end of the part.
    return next == 0 ? 0 : std::min(next, size);
}

// kNoPixels is a success that used no bytes, so callers must not treat it like kDamaged.
enum class PartRead { kNoPixels, kRead, kDamaged };

// Reads a stored part (from its offset 0) into the record's images: the
// bytes it took in *used. A part without its marker is a record stored
// without pixels and leaves the images as they are; a damaged part leaves
// them empty.
PartRead ReadPart(BitmapData* self, const uint8_t* bytes, uint32_t length, uint32_t* used) {
    *used = 0;
    // Too few bytes for a marker count as no pixels, while a marker without room for the flags,
    // the next test, counts as damage.
    if (length < 2 || Get16(bytes) != kBitmapDataMarker) return PartRead::kNoPixels;
    if (length < kBitmapDataHeader) return PartRead::kDamaged;
    const uint16_t flags = Get16(bytes + 2);
    BitmapValue* v = ValueOf(self);
    if (v == nullptr) return PartRead::kDamaged;
    // ReadRecord works on a handle and an offset, so the bytes are copied into a temporary block.
    // It is freed before the outcome is looked at, which covers the damaged case too.
    Handle part = AllocHandle(length);
    if (part == nullptr) return PartRead::kDamaged;
    std::memcpy(HandleData(part), bytes, length);
    uint32_t at = kBitmapDataHeader;
    bool damaged = false;
    // Each reader returns where the next record starts, and 0 means damage. A real offset cannot
    // be 0, because the header comes first. An image whose flag bit is clear is left as it was.
    if ((flags & kBitmapHasMask) != 0) {
        if (v->mask == nullptr) v->mask = NewPixelImage();
        at = v->mask != nullptr ? ReadPixelRecord(v->mask, part, at) : 0;
        damaged = at == 0;
    }
    if (!damaged && (flags & kBitmapHasPicture) != 0) {
        if (v->picture == nullptr) v->picture = NewPixelImage();
        at = v->picture != nullptr ? ReadPixelRecord(v->picture, part, at) : 0;
        damaged = at == 0;
    }
    FreeHandle(part);
    if (damaged) return PartRead::kDamaged;
    // The record's own mode has to follow the picture just read, as GetColorMode and the test in
    // SetColorMode use it without asking the image.
    if (v->picture != nullptr) self->colorMode = int16_t(v->picture->buffer.mode & 0x0F);
    *used = at;
    return PartRead::kRead;
}

// What a damaged part leaves: empty images of the rectangle they had.
void EmptyImages(BitmapData* self) {
    // The rectangle is copied before ClearValue releases the picture it comes from. ClearValue
    // keeps the block, so v stays usable for the new images.
    BitmapValue* v = ValueOf(self);
    if (v == nullptr) return;
    PortRect rect{0, 0, 0, 0};
    if (v->picture != nullptr) rect = v->picture->buffer.rect;
    ClearValue(self->data.value);
    v->picture = NewPixelImage();
    v->mask = NewPixelImage();
    // The mode of the damaged picture is not trusted; the images start over in the drawing mode,
    // as in BuildDefault.
    self->colorMode = GetDrawingColorMode();
    if (v->picture != nullptr) SetRectangle(&v->picture->buffer, &rect, self->colorMode);
    if (v->mask != nullptr) SetRectangle(&v->mask->buffer, &rect, 0);
}

// ---- BitmapData: operations -------------------------------------------------

intptr_t BOAD_SetPixelsObject(BitmapData* self, PixelBufferObject* pixels) {
    // Takes over the reference and stores it as the mask. Neither image setter marks the record
    // modified or sends a notice, which is left to the caller.
    if (BitmapValue* v = ValueOf(self)) v->mask = pixels;
    return 0;
}
intptr_t BOAD_GetPixelsObject(BitmapData* self) { return reinterpret_cast<intptr_t>(RecordMask(self)); }
intptr_t BOAD_SetPictPixels(BitmapData* self, PixelBufferObject* pixels) {
    if (BitmapValue* v = ValueOf(self)) v->picture = pixels;
    return 0;
}
intptr_t BOAD_GetPictPixels(BitmapData* self) { return reinterpret_cast<intptr_t>(RecordPicture(self)); }

intptr_t BOAD_SetRectangle(BitmapData* self, const PortRect* rect) {
    if (rect == nullptr) return 0;
    // The rectangle is moved to the origin: top 20, left 30, bottom 120, right 170 becomes 0, 0,
    // 100, 140. The picture keeps its mode and the mask is set to one bit. Fitting does not mark
    // the record modified, so a caller that means it as a change marks it itself.
    const PortRect r{0, 0, int16_t(rect->bottom - rect->top), int16_t(rect->right - rect->left)};
    if (PixelBuffer* picture = BufferOf(RecordPicture(self))) SetRectangle(picture, &r, kKeepModeRecomputeEffective);
    if (PixelBuffer* mask = BufferOf(RecordMask(self))) SetRectangle(mask, &r, 0);
    return 0;
}

intptr_t BOAD_SetColorMode(BitmapData* self, int16_t mode) {
    // The answer tells BitO_SetColorMode whether anything changed. Only the picture is converted,
    // as the mask is one bit deep in every mode.
    if (mode == self->colorMode) return 0;
    self->colorMode = mode;
    if (PixelBuffer* picture = BufferOf(RecordPicture(self))) SetMode(picture, mode);
    RecordSetModified(self, true);
    Send<ChangedMethod>(self, kSelChanged, kSelSetColorMode, intptr_t(mode));
    return 1;
}
intptr_t BOAD_GetColorMode(BitmapData* self) { return self->colorMode; }

// ---- BitmapData: overrides --------------------------------------------------

intptr_t BOAD_Compare(BitmapData* self, BitmapData* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    // The superclass returns a text of differences, or null if it has none to report. This method
    // adds its own line to it.
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(BitmapDataClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (other == nullptr) return reinterpret_cast<intptr_t>(report);
    auto same = [](PixelBufferObject* a, PixelBufferObject* b) {
        // Two missing images count as equal, a missing one against a present one as different.
        if (a == nullptr || b == nullptr) return a == b;
        return Compare(&a->buffer, &b->buffer);
    };
    if (same(RecordPicture(self), RecordPicture(other)) && same(RecordMask(self), RecordMask(other)))
        return reinterpret_cast<intptr_t>(report);
    static const char kWord[] = "adddata\r";
    // The superclass may have found nothing, so an empty report is started to append to.
    if (report == nullptr) report = AllocHandle(0);
    if (report == nullptr) return 0;
    const uint32_t at = GetHandleSize(report);
    // Eight bytes are the seven letters and the return, without the terminating zero. If the block
    // cannot grow, the report goes back without this line.
    if (ResizeHandle(report, at + 8)) std::memcpy(static_cast<uint8_t*>(HandleData(report)) + at, kWord, 8);
    return reinterpret_cast<intptr_t>(report);
}

intptr_t BOAD_Init(BitmapData* self) {
    SendSuper<OperationMethod>(BitmapDataClass, self, kSelInit);
    // Runs after the superclass's Init, so that the value built here is the one the record ends up
    // with.
    BuildDefault(self);
    return 0;
}

intptr_t BOAD_SetDefault(BitmapData* self) {
    SendSuper<SetDefaultMethod>(BitmapDataClass, self, kSelSetDefault);
    BuildDefault(self);
    return 0;
}

// The part's size depends on the images of the moment, so the answer holds only until one of them
// changes.
intptr_t BOAD_GetRecordSize(BitmapData* self, uint8_t portable) {
    return SendSuper<GetRecordSizeMethod>(BitmapDataClass, self, kSelGetRecordSize, portable) + PartSize(self);
}

intptr_t BOAD_WriteRecord(BitmapData* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(BitmapDataClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    // The part is built in a block of its own first, so a failed image write adds nothing to the
    // caller's buffer.
    Handle part = WritePart(self);
    if (part == nullptr) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.Block(HandleData(part), GetHandleSize(part));
    FreeHandle(part);
    return out.Result();
}

intptr_t BOAD_ReadRecord(BitmapData* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(BitmapDataClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The same bounds test as in BitI_ReadRecord; it guarantees that the length handed to ReadPart
    // cannot wrap.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    const uint32_t left = in.Remaining();
    uint32_t used = 0;
    // A record without pixels succeeds, uses no further bytes and keeps its images. A damaged one
    // leaves the switch and fails below.
    switch (ReadPart(self, buffer->data + start, left, &used)) {
        case PartRead::kNoPixels: return in.Result();
        case PartRead::kRead: in.Skip(used); return in.Result();
        case PartRead::kDamaged: break;
    }
    // The read fails, but the record is left with empty images of its former size, so code that
    // goes on using it still finds images.
    EmptyImages(self);
    return kRecordFailed;
}

// Reads the stored form a value carries; the value is taken over, as every
// additional-data record takes the values it is given. A value that is
// this record's own changes nothing.
intptr_t BOAD_SetAddData(BitmapData* self, Handle value) {
    // The record's own value must be turned away here, because the disposal at the end would free
    // the block the record still uses.
    if (value == nullptr || value == self->data.value) return 0;
    Handle stored = BitmapValueStoredPart(value);
    // Only stored bytes can be loaded. A value without them leaves the record unchanged and
    // unmarked, but is still disposed of below.
    if (stored != nullptr) {
        uint32_t used = 0;
        const PartRead read = ReadPart(self, static_cast<const uint8_t*>(HandleData(stored)), GetHandleSize(stored), &used);
        if (read == PartRead::kDamaged) EmptyImages(self);
        RecordSetModified(self, true);
        // BitO_Update answers this selector with a redraw of the whole part.
        Send<ChangedMethod>(self, kSelChanged, kSelSetAddData, intptr_t(0));
    }
    DisposeAddDataValue(value);
    return 0;
}

// This and the next three are class operations: they get the class and bare handles, and work
// without a record. Clearing keeps the handle, disposing frees it as well.
intptr_t BOAD_ClearAddData(ClassRecord*, Handle value) {
    ClearValue(value);
    return 0;
}

intptr_t BOAD_DisposeAddData(ClassRecord*, Handle value) {
    // The contents go first, because the pointers to them are in the block that is freed next.
    ClearValue(value);
    FreeHandle(value);
    return 0;
}

// Values holding images are never reported equal: image contents are not
// compared here (Compare does that).
intptr_t BOAD_CompareAddData(ClassRecord*, Handle a, Handle b) {
    // Two nulls are equal. Otherwise only two bitmap values that hold neither stored bytes nor
    // images count as equal, so two copies with identical stored bytes are reported as different.
    if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
    const BitmapValue* x = IsBitmapValue(a) ? V(a) : nullptr;
    const BitmapValue* y = IsBitmapValue(b) ? V(b) : nullptr;
    if (x == nullptr || y == nullptr) return 0;
    if (x->stored != nullptr || y->stored != nullptr) return 0;
    return x->picture == nullptr && x->mask == nullptr && y->picture == nullptr && y->mask == nullptr ? 1 : 0;
}

// A copy in stored form: of the source's stored form, or the source's
// images written out.
intptr_t BOAD_DuplicateAddData(ClassRecord* cls, Handle source, Handle destination) {
    if (source == nullptr || !IsBitmapValue(source)) return destination == nullptr ? 0 : 0;
    Handle result = destination;
    // A given destination is emptied and reused, and enlarged if it is too small for a
    // BitmapValue. Without one a new value is made.
    if (result != nullptr) {
        ClearAddDataValue(result);
        if (GetHandleSize(result) < sizeof(BitmapValue) && !ResizeHandle(result, sizeof(BitmapValue))) return 0;
    } else {
        result = NewValue(cls);
        if (result == nullptr) return 0;
    }
    BitmapValue* s = V(source);
    Handle stored = nullptr;
    // Stored bytes are copied as they are, without decoding them.
    if (s->stored != nullptr) {
        stored = DuplicateHandle(s->stored);
    } else {
        // WritePart expects a record, so a temporary one borrows the source value just long enough
        // to be written. It owns nothing and is sent no messages.
        BitmapData probe{};
        probe.data.value = source;
        stored = WritePart(&probe);
    }
    // The pointer is fetched only now, after the block may have been resized. The class id comes
    // from the source, so a copy of a subclass's value still names that subclass. If memory ran
    // out, stored is null and the copy carries no pixels.
    BitmapValue* r = V(result);
    r->classId = s->classId;
    r->reserved = 0;
    r->picture = nullptr;
    r->mask = nullptr;
    r->stored = stored;
    // The handle is returned only when it was made here; a caller that gave a destination already
    // has it.
    return destination == nullptr ? reinterpret_cast<intptr_t>(result) : 0;
}

const MethodBinding kDataOperations[] = {
    Bind<&BOAD_SetPixelsObject>(kSelSetPixelsObject),
    Bind<&BOAD_GetPixelsObject>(kSelGetPixelsObject),
    Bind<&BOAD_SetPictPixels>(kSelSetPictPixels),
    Bind<&BOAD_GetPictPixels>(kSelGetPictPixels),
    Bind<&BOAD_SetRectangle>(kSelSetRectangle),
    Bind<&BOAD_SetColorMode>(kSelSetColorMode),
    Bind<&BOAD_GetColorMode>(kSelGetColorMode),
};

const MethodBinding kDataOverrides[] = {
    Bind<&BOAD_Compare>(kSelCompare),
    Bind<&BOAD_Init>(kSelInit),
    Bind<&BOAD_SetDefault>(kSelSetDefault),
    Bind<&BOAD_GetRecordSize>(kSelGetRecordSize),
    Bind<&BOAD_WriteRecord>(kSelWriteRecord),
    Bind<&BOAD_ReadRecord>(kSelReadRecord),
    Bind<&BOAD_SetAddData>(kSelSetAddData),
    Bind<&BOAD_DisposeAddData>(kSelDisposeAddData),
    Bind<&BOAD_ClearAddData>(kSelClearAddData),
    Bind<&BOAD_CompareAddData>(kSelCompareAddData),
    Bind<&BOAD_DuplicateAddData>(kSelDuplicateAddData),
};

}  // namespace

uint32_t PixelRecordBytes(PixelBuffer* buffer) {
    // Only the row bytes are rounded up: 10 become 12, and 12 stay 12.
    const uint32_t n = GetRecordSize(buffer) - kPixelRecordHeaderSize;
    return kPixelRecordHeaderSize + ((n + 3) & ~3u);
}

bool IsBitmapValue(Handle value) {
    // The size is tested before the class is read from the block, as a smaller block could not
    // hold the fields that users of the value go on to read.
    if (value == nullptr || GetHandleSize(value) < sizeof(BitmapValue)) return false;
    ClassRecord* cls = AddDataClassOf(value);
    // Values of subclasses are accepted too. Until BitmapDataClass is registered, no handle counts
    // as a bitmap value.
    return cls != nullptr && BitmapDataClass != nullptr && _GTN_ISSUPERCLASS(cls, BitmapDataClass);
}

// The handle stays the property of the value and goes when the value is cleared. A value holding
// live images gives null.
Handle BitmapValueStoredPart(Handle value) { return IsBitmapValue(value) ? V(value)->stored : nullptr; }

const ClassRegistration kBitmapObjectInfoRegistration = {
    &BitmapObjectInfoClass, kComponentInfoClassDataSize, sizeof(BitmapObjectInfo), kInfoOperations, kInfoOverrides,
    &BitI_InitClass, nullptr,
};

const ClassRegistration kBitmapDataRegistration = {
    &BitmapDataClass, kRecordObjectClassDataSize, sizeof(BitmapData), kDataOperations, kDataOverrides, nullptr, nullptr,
};
