/*
 * Connects two runtime classes to the pixel buffer functions. Small adapters take the object of a
 * message, reach the PixelBuffer inside it through B, and widen the result to intptr_t, with 0
 * standing for false or null. The base table answers the device and printing messages with stubs,
 * and the PixelImage override table replaces nearly all of them with working versions. Init and
 * Free pass through SendSuper, so the layers are set up from the base outwards and taken down in
 * reverse. Starting the image class also makes it the class behind buffers created elsewhere.
 */
#include "graphics/pixel_classes.h"

#include <cstddef>

#include "graphics/device_bitmaps.h"
#include "graphics/pixel_map.h"
#include "objects/class_registration.h"

// Both stay null until registration, which is given their addresses by the two records at the end;
// NewPixelImage takes null to mean there is no class to make from.
ClassRecord* PixelBufferClass = nullptr;
ClassRecord* PixelImageClass = nullptr;

namespace {

PixelBuffer* B(PixelBufferObject* self) { return &self->buffer; }

// ---- PixelBuffer: the operations every buffer shares ----------------------------

intptr_t PixB_Nothing(PixelBufferObject*) { return 0; }
// Needs its own stub because its message carries a descriptor, which PixB_Nothing has no parameter
// for.
intptr_t PixB_ActivateBitMap(PixelBufferObject*, BitmapDescriptor*) { return 0; }
intptr_t PixB_DiscardPixels(PixelBufferObject* self) {
    DiscardPixels(B(self));
    return 0;
}
intptr_t PixB_Compare(PixelBufferObject* self, PixelBufferObject* other) {
    // A missing partner counts as different, so the caller gets the same 0 as for two unequal
    // buffers.
    if (other == nullptr) return 0;
    return Compare(B(self), B(other)) ? 1 : 0;
}
intptr_t PixB_Compress(PixelBufferObject* self) {
    Compress(B(self));
    return 0;
}
intptr_t PixB_Copy(PixelBufferObject* self, const PortRect* source, const PortRect* destination, int16_t mode) {
    // Both rectangles are dereferenced for the call below, so a null one turns the message into a
    // no-op. The answer is 0 either way and tells the caller nothing about whether pixels were
    // copied.
    if (source == nullptr || destination == nullptr) return 0;
    Copy(B(self), *source, *destination, mode);
    return 0;
}
intptr_t PixB_ReadRecord(PixelBufferObject* self, Handle record, uint32_t offset) {
    return intptr_t(ReadRecord(B(self), record, offset));
}
intptr_t PixB_GetStoredRect(PixelBufferObject* self, PortRect* out) {
    if (out) *out = B(self)->storedRect;
    return 0;
}
intptr_t PixB_GetMode(PixelBufferObject* self) { return B(self)->mode; }
intptr_t PixB_GetPixelColorAt(PixelBufferObject* self, const PortPoint* point) {
    // Without a point the answer is the palette's white, so the caller still gets a colour value.
    if (point == nullptr) return intptr_t(kPaletteWhite);
    return intptr_t(GetPixelColorAt(B(self), *point));
}
intptr_t PixB_GetRectangle(PixelBufferObject* self, PortRect* out) {
    if (out) *out = B(self)->rect;
    return 0;
}
intptr_t PixB_GetPixelsSize(PixelBufferObject* self) {
    // Measures the handle as it is now, so for a packed buffer this is not the figure to size an
    // unpacked copy with; GetExpandedSize is a separate message.
    return B(self)->pixels ? intptr_t(GetHandleSize(B(self)->pixels)) : 0;
}
intptr_t PixB_GetExpandedSize(PixelBufferObject* self) { return intptr_t(GetExpandedSize(B(self))); }
intptr_t PixB_GetRecordSize(PixelBufferObject* self) { return intptr_t(GetRecordSize(B(self))); }
intptr_t PixB_WriteRecord(PixelBufferObject* self, Handle record, uint32_t offset) {
    return intptr_t(WriteRecord(B(self), record, offset));
}
intptr_t PixB_IsPacked(PixelBufferObject* self) { return B(self)->state == kBufferPacked ? 1 : 0; }
// The base has nothing to capture: it reports size 0 and a null handle, and leaves the handle
// passed in untouched.
intptr_t PixB_CapturePixels(PixelBufferObject*, uint32_t* size, Handle) {
    if (size) *size = 0;
    return 0;
}
// The base only counts the lock; the image makes the picture live.
intptr_t PixB_LockPixels(PixelBufferObject* self, BitmapDescriptor* out) {
    ++B(self)->lockCount;
    // The caller receives a copy of the descriptor, so changing it leaves the buffer's own bits as
    // they were.
    if (out) *out = B(self)->bits;
    // The base cannot fail here, but Pixl_LockPixels can answer 0, so callers have to test the
    // result.
    return 1;
}
intptr_t PixB_HasPixelsToDraw(PixelBufferObject* self) { return HasPixelsToDraw(B(self)) ? 1 : 0; }
intptr_t PixB_SetForScreen(PixelBufferObject* self, uint8_t flag) {
    SetForScreen(B(self), flag != 0);
    return 0;
}
intptr_t PixB_SetForPrinter(PixelBufferObject* self, uint8_t flag) {
    SetForPrinter(B(self), flag != 0);
    return 0;
}
intptr_t PixB_SetMode(PixelBufferObject* self, int16_t mode) {
    // Modes 0, 1, 2 and 3 pass; -1 or 4 is dropped and the old mode stays. The answer is 0 in both
    // cases, so a caller who needs to know has to ask with GetMode.
    if (mode < 0 || mode > 3) return 0;
    SetMode(B(self), mode);
    return 0;
}
intptr_t PixB_CalcBoundsRect(PixelBufferObject* self) {
    CalcBoundsRect(B(self));
    return 0;
}
// Passes the rectangle and mode on unchecked, a null rectangle included, unlike PixB_SetMode with
// its range test.
intptr_t PixB_SetRectangle(PixelBufferObject* self, const PortRect* rect, int16_t mode) {
    SetRectangle(B(self), rect, mode);
    return 0;
}
intptr_t PixB_Unlock(PixelBufferObject* self) {
    Unlock(B(self));
    return 0;
}

// A class operation: the receiver is the class record, not an object. It answers the object that
// owns the buffer, and 0 both when no buffer matches the port and when the buffer found has no
// owner.
intptr_t PixB_FindBufferOfPort(ClassRecord*, const GraphicsPort* port) {
    PixelBuffer* buffer = FindBufferOfPort(port);
    return buffer ? reinterpret_cast<intptr_t>(buffer->owner) : 0;
}
intptr_t PixB_ResetAllPorts(ClassRecord*) {
    ResetAllPorts();
    return 0;
}
intptr_t PixB_PurgeNextPixelBuffer(ClassRecord*) { return PurgeNextPixelBuffer(); }

intptr_t PixB_Init(PixelBufferObject* self) {
    // The superclass goes first so that the object is set up before its buffer is. InitPixelBuffer
    // is then given the object along with the buffer.
    SendSuper<OperationMethod>(PixelBufferClass, self, kSelInit);
    InitPixelBuffer(B(self), self);
    return 0;
}
intptr_t PixB_Free(PixelBufferObject* self) {
    // The buffer is a member of the object, so it has to be finished while the object still
    // exists; after the superclass's Free, self must not be touched.
    FinishPixelBuffer(B(self));
    return SendSuper<OperationMethod>(PixelBufferClass, self, kSelFree);
}
intptr_t PixB_InitClass(ClassRecord*) { return 0; }
intptr_t PixB_ExitClass(ClassRecord*) { return 0; }

// Follows the order of the selectors in the header. The last three entries are class operations,
// whose functions take a ClassRecord as receiver.
const MethodBinding kPixelBufferOperations[] = {
    Bind<&PixB_ActivateBitMap>(kSelActivateBitMap),
    Bind<&PixB_DiscardPixels>(kSelDiscardPixels),
    Bind<&PixB_Compare>(kSelPixelCompare),
    Bind<&PixB_Compress>(kSelCompress),
    Bind<&PixB_Copy>(kSelCopy),
    Bind<&PixB_ReadRecord>(kSelPixelReadRecord),
    Bind<&PixB_Nothing>(kSelPixelEndPrint),
    Bind<&PixB_GetStoredRect>(kSelGetStoredRect),
    Bind<&PixB_GetMode>(kSelGetMode),
    Bind<&PixB_GetPixelColorAt>(kSelGetPixelColorAt),
    Bind<&PixB_GetRectangle>(kSelPixelGetRectangle),
    Bind<&PixB_GetPixelsSize>(kSelGetPixelsSize),
    Bind<&PixB_GetExpandedSize>(kSelGetExpandedSize),
    Bind<&PixB_GetRecordSize>(kSelPixelGetRecordSize),
    Bind<&PixB_WriteRecord>(kSelPixelWriteRecord),
    Bind<&PixB_IsPacked>(kSelIsPacked),
    Bind<&PixB_CapturePixels>(kSelCapturePixels),
    Bind<&PixB_LockPixels>(kSelLockPixels),
    Bind<&PixB_Nothing>(kSelPixelBeginPrint),
    Bind<&PixB_HasPixelsToDraw>(kSelHasPixelsToDraw),
    Bind<&PixB_Nothing>(kSelRebuildBitmap),
    Bind<&PixB_Nothing>(kSelResetPort),
    Bind<&PixB_SetForScreen>(kSelSetForScreen),
    Bind<&PixB_SetForPrinter>(kSelSetForPrinter),
    Bind<&PixB_SetMode>(kSelSetMode),
    Bind<&PixB_Nothing>(kSelSetPort),
    Bind<&PixB_CalcBoundsRect>(kSelCalcBoundsRect),
    Bind<&PixB_SetRectangle>(kSelPixelSetRectangle),
    Bind<&PixB_Nothing>(kSelTryCompress),
    Bind<&PixB_Nothing>(kSelDrawStoredHook),
    Bind<&PixB_Unlock>(kSelUnlock),
    Bind<&PixB_FindBufferOfPort>(kSelFindBufferOfPort),
    Bind<&PixB_ResetAllPorts>(kSelResetAllPorts),
    Bind<&PixB_PurgeNextPixelBuffer>(kSelPurgeNextPixelBuffer),
};

// Messages the base inherits and answers anew, kept apart from the operations it introduces.
const MethodBinding kPixelBufferOverrides[] = {
    Bind<&PixB_Init>(kSelInit),
    Bind<&PixB_Free>(kSelFree),
    Bind<&PixB_InitClass>(kSelInitClass),
    Bind<&PixB_ExitClass>(kSelExitClass),
};

// ---- PixelImage: the device bitmap, drawing into it, printing -------------------

intptr_t Pixl_BitmapFromStored(PixelBufferObject* self, Handle stored) {
    return BitmapFromStored(B(self), stored) ? 1 : 0;
}
// The two unnamed arguments are ignored, but they must stay so that the colour arrives in the
// place CopyTransparentMethod gives it.
intptr_t Pixl_CopyTransparent(PixelBufferObject* self, const PortRect* rect, intptr_t, intptr_t, ColorValue color) {
    if (rect) CopyTransparent(B(self), *rect, color);
    return 0;
}
intptr_t Pixl_CopyThroughPattern(PixelBufferObject* self, const PortRect* rect, const Pattern* pattern) {
    if (rect && pattern) CopyThroughPattern(B(self), *rect, *pattern);
    return 0;
}
// The mapping is the identity: the rectangle comes out as it went in. If either pointer is null,
// the output is left unwritten.
intptr_t Pixl_MapRect(PixelBufferObject*, intptr_t, const PortRect* in, PortRect* out) {
    if (in && out) *out = *in;
    return 0;
}
intptr_t Pixl_TakePixels(PixelBufferObject* self) { return reinterpret_cast<intptr_t>(TakePixels(B(self))); }
// Copies into the target, or into a new object when the target is null. The new object takes the
// class of self, not a fixed PixelImageClass, so an object of a derived class duplicates as its
// own kind.
intptr_t Pixl_Duplicate(PixelBufferObject* self, PixelBufferObject* target) {
    PixelBufferObject* made = nullptr;
    if (target == nullptr) {
        made = NewObject<PixelBufferObject>(ClassOf(self));
        if (made == nullptr) return 0;
        target = made;
    }
    // The copy runs in every case; the test of made only decides the clean-up. An object made here
    // is released when the copy fails, since nobody else holds it, while a target passed in
    // belongs to the caller and is answered whatever the outcome.
    if (!DuplicatePixelBuffer(B(self), B(target)) && made != nullptr) {
        Release(made);
        return 0;
    }
    return reinterpret_cast<intptr_t>(target);
}
intptr_t Pixl_Clone(PixelBufferObject* self) {
    // Goes through the message instead of calling Pixl_Duplicate, so a class that overrides
    // Duplicate gets its own version used for Clone too. The cast gives the null argument the type
    // the signature expects.
    return Send<DuplicateBufferMethod>(self, kSelPixelDuplicate, static_cast<PixelBufferObject*>(nullptr));
}
intptr_t Pixl_IsShownReduced(PixelBufferObject* self) { return IsShownReduced(B(self)) ? 1 : 0; }
intptr_t Pixl_ExpandPacked(PixelBufferObject* self, Handle stored) {
    return reinterpret_cast<intptr_t>(ExpandPacked(B(self), stored));
}
intptr_t Pixl_ReleaseCachedPorts(ClassRecord*) { return ReleaseCachedPorts(); }

intptr_t Pixl_ActivateBitMap(PixelBufferObject* self, BitmapDescriptor* descriptor) {
    // With no descriptor given, the image's own bitmap is attached.
    AttachDescriptorToPort(descriptor ? descriptor : &B(self)->bits);
    return 0;
}
intptr_t Pixl_EndPrint(PixelBufferObject* self) {
    EndPrint(B(self));
    return 0;
}
intptr_t Pixl_CapturePixels(PixelBufferObject* self, uint32_t* size, Handle existing) {
    return reinterpret_cast<intptr_t>(CapturePixels(B(self), size, existing));
}
// Replaces the base version without calling it, so the count kept by PixB_LockPixels is not raised
// here; any counting is up to LockPixels.
intptr_t Pixl_LockPixels(PixelBufferObject* self, BitmapDescriptor* out) {
    return LockPixels(B(self), out) ? 1 : 0;
}
intptr_t Pixl_BeginPrint(PixelBufferObject* self) {
    BeginPrint(B(self));
    return 0;
}
intptr_t Pixl_RebuildBitmap(PixelBufferObject* self) {
    RebuildBitmap(B(self));
    return 0;
}
intptr_t Pixl_ResetPort(PixelBufferObject*) {
    // Takes no buffer: the receiver only serves to find the method.
    ResetPort();
    return 0;
}
intptr_t Pixl_SetPort(PixelBufferObject* self) { return SetPort(B(self)) ? 1 : 0; }
intptr_t Pixl_TryCompress(PixelBufferObject* self) { return TryCompress(B(self)) ? 1 : 0; }
intptr_t Pixl_Init(PixelBufferObject* self) {
    // Has to come first: it runs PixB_Init, which sets up the rectangle that the bounds below are
    // copied from.
    SendSuper<OperationMethod>(PixelImageClass, self, kSelInit);
    B(self)->bits = BitmapDescriptor{};
    B(self)->bits.bounds = B(self)->rect;
    // Pixl_Free tests this field, so it must be null until printing sets it.
    B(self)->printHeader = nullptr;
    return 0;
}
intptr_t Pixl_Free(PixelBufferObject* self) {
    // The bitmap and the print header go before the superclass's Free, which finishes the buffer
    // that holds both.
    ReleaseDescriptorBitmap(&B(self)->bits);
    // FreePixelMapHeader also gives back the slot number of the rows, which freeing the bare
    // handle would leave taken.
    if (B(self)->printHeader) FreePixelMapHeader(B(self)->printHeader);
    B(self)->printHeader = nullptr;
    return SendSuper<OperationMethod>(PixelImageClass, self, kSelFree);
}

// The maker installed for the buffer code. It answers the address of a member inside the new
// object, so the buffer must never be freed on its own; PixelObjectOf leads back to the object.
PixelBuffer* MakeImageBuffer() {
    PixelBufferObject* object = NewPixelImage();
    return object ? B(object) : nullptr;
}

intptr_t Pixl_InitClass(ClassRecord*) {
    // Buffers made anywhere in the program are pixel images from now on,
    // and memory pressure packs them.
    SetPixelBufferMaker(&MakeImageBuffer);
    StartPixelBuffers();
    return 0;
}
// Undoes Pixl_InitClass in reverse order: the buffers stop first, then the maker is withdrawn, so
// that no new buffer is requested from a class that is going away.
intptr_t Pixl_ExitClass(ClassRecord*) {
    StopPixelBuffers();
    SetPixelBufferMaker(nullptr);
    return 0;
}

const MethodBinding kPixelImageOperations[] = {
    Bind<&Pixl_BitmapFromStored>(kSelBitmapFromStored),
    Bind<&Pixl_CopyTransparent>(kSelCopyTransparent),
    Bind<&Pixl_CopyThroughPattern>(kSelCopyThroughPattern),
    Bind<&Pixl_MapRect>(kSelMapRect),
    Bind<&Pixl_TakePixels>(kSelTakePixels),
    Bind<&Pixl_Duplicate>(kSelPixelDuplicate),
    Bind<&Pixl_Clone>(kSelClone),
    Bind<&Pixl_IsShownReduced>(kSelIsShownReduced),
    Bind<&Pixl_ExpandPacked>(kSelExpandPacked),
    Bind<&Pixl_ReleaseCachedPorts>(kSelReleaseCachedPorts),
};

// Compress is bound to the base's own function, so it acts just as in PixelBuffer. Base operations
// not listed, such as Copy or SetMode, are inherited.
const MethodBinding kPixelImageOverrides[] = {
    Bind<&Pixl_ActivateBitMap>(kSelActivateBitMap),
    Bind<&PixB_Compress>(kSelCompress),
    Bind<&Pixl_EndPrint>(kSelPixelEndPrint),
    Bind<&Pixl_Free>(kSelFree),
    Bind<&Pixl_Init>(kSelInit),
    Bind<&Pixl_CapturePixels>(kSelCapturePixels),
    Bind<&Pixl_LockPixels>(kSelLockPixels),
    Bind<&Pixl_BeginPrint>(kSelPixelBeginPrint),
    Bind<&Pixl_RebuildBitmap>(kSelRebuildBitmap),
    Bind<&Pixl_ResetPort>(kSelResetPort),
    Bind<&Pixl_SetPort>(kSelSetPort),
    Bind<&Pixl_TryCompress>(kSelTryCompress),
    Bind<&Pixl_ExitClass>(kSelExitClass),
    Bind<&Pixl_InitClass>(kSelInitClass),
};

}  // namespace

// Null comes back for a null buffer and for one whose owner was never set.
PixelBufferObject* PixelObjectOf(PixelBuffer* buffer) {
    return buffer ? static_cast<PixelBufferObject*>(buffer->owner) : nullptr;
}

PixelBufferObject* NewPixelImage() {
    if (PixelImageClass == nullptr) return nullptr;
    return NewObject<PixelBufferObject>(PixelImageClass);
}

const ClassRegistration kPixelBufferRegistration = {
    &PixelBufferClass, kSimpleObjectClassDataSize, sizeof(PixelBufferObject), kPixelBufferOperations,
    kPixelBufferOverrides, &PixB_InitClass, nullptr,
};

// Uses the same object size as the base: the image adds no fields, because its bitmap descriptor
// and print header already sit in PixelBuffer. A field added for images alone would need a larger
// struct and its size here.
const ClassRegistration kPixelImageRegistration = {
    &PixelImageClass, kSimpleObjectClassDataSize, sizeof(PixelBufferObject), kPixelImageOperations,
    kPixelImageOverrides, &Pixl_InitClass, nullptr,
};
