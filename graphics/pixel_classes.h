// The pixel buffer classes of the class runtime: PixelBuffer (PixB), the
// base, whose operations the buffer code of graphics/pixel_buffers.h
// carries, and PixelImage (Pixl), the class that is made, which holds the
// device bitmap, draws through the cached memory ports and prints. Each
// object holds one PixelBuffer; the classes' shared state (the list of all
// buffers, the cached ports, the open levels) is that of pixel_buffers.cpp.
#pragma once
#include <cstdint>

#include "graphics/pixel_buffers.h"
#include "runtime/call.h"

struct ClassRegistration;

extern ClassRecord* PixelBufferClass;
extern ClassRecord* PixelImageClass;
extern const ClassRegistration kPixelBufferRegistration;
extern const ClassRegistration kPixelImageRegistration;

struct PixelBufferObject {
    SimpleObjectHeader header;
    PixelBuffer buffer;
};

// The object of a buffer made by NewPixelBuffer while the class is
// registered; null for a buffer without one.
PixelBufferObject* PixelObjectOf(PixelBuffer* buffer);
// A new pixel image (reference count 1, the caller's), or null.
PixelBufferObject* NewPixelImage();

// PixelBuffer's operations, in method-table order.
inline constexpr Selector kSelActivateBitMap = SelectorOf("ActivateBitMap");
inline constexpr Selector kSelDiscardPixels = SelectorOf("DiscardPixels");
inline constexpr Selector kSelPixelCompare = SelectorOf("Compare");
inline constexpr Selector kSelCompress = SelectorOf("Compress");
inline constexpr Selector kSelCopy = SelectorOf("Copy");
inline constexpr Selector kSelPixelReadRecord = SelectorOf("ReadRecord");
inline constexpr Selector kSelPixelEndPrint = SelectorOf("EndPrint");
inline constexpr Selector kSelGetStoredRect = SelectorOf("GetStoredRect");
inline constexpr Selector kSelGetMode = SelectorOf("GetMode");
inline constexpr Selector kSelGetPixelColorAt = SelectorOf("GetPixelColorAt");
inline constexpr Selector kSelPixelGetRectangle = SelectorOf("GetRectangle");
inline constexpr Selector kSelGetPixelsSize = SelectorOf("GetPixelsSize");
inline constexpr Selector kSelGetExpandedSize = SelectorOf("GetExpandedSize");
inline constexpr Selector kSelPixelGetRecordSize = SelectorOf("GetRecordSize");
inline constexpr Selector kSelPixelWriteRecord = SelectorOf("WriteRecord");
inline constexpr Selector kSelIsPacked = SelectorOf("IsPacked");
inline constexpr Selector kSelCapturePixels = SelectorOf("CapturePixels");
inline constexpr Selector kSelLockPixels = SelectorOf("LockPixels");
inline constexpr Selector kSelPixelBeginPrint = SelectorOf("BeginPrint");
inline constexpr Selector kSelHasPixelsToDraw = SelectorOf("HasPixelsToDraw");
inline constexpr Selector kSelRebuildBitmap = SelectorOf("RebuildBitmap");
inline constexpr Selector kSelResetPort = SelectorOf("ResetPort");
inline constexpr Selector kSelSetForScreen = SelectorOf("SetForScreen");
inline constexpr Selector kSelSetForPrinter = SelectorOf("SetForPrinter");
inline constexpr Selector kSelSetMode = SelectorOf("SetMode");
inline constexpr Selector kSelSetPort = SelectorOf("SetPort");
inline constexpr Selector kSelCalcBoundsRect = SelectorOf("CalcBoundsRect");
inline constexpr Selector kSelPixelSetRectangle = SelectorOf("SetRectangle");
inline constexpr Selector kSelTryCompress = SelectorOf("TryCompress");
inline constexpr Selector kSelDrawStoredHook = SelectorOf("DrawStoredHook");
inline constexpr Selector kSelUnlock = SelectorOf("Unlock");
inline constexpr Selector kSelFindBufferOfPort = SelectorOf("FindBufferOfPort");
inline constexpr Selector kSelResetAllPorts = SelectorOf("ResetAllPorts");
inline constexpr Selector kSelPurgeNextPixelBuffer = SelectorOf("PurgeNextPixelBuffer");

// PixelImage's own operations, in method-table order.
inline constexpr Selector kSelBitmapFromStored = SelectorOf("BitmapFromStored");
inline constexpr Selector kSelCopyTransparent = SelectorOf("CopyTransparent");
inline constexpr Selector kSelCopyThroughPattern = SelectorOf("CopyThroughPattern");
inline constexpr Selector kSelMapRect = SelectorOf("MapRect");
inline constexpr Selector kSelTakePixels = SelectorOf("TakePixels");
inline constexpr Selector kSelPixelDuplicate = SelectorOf("Duplicate");
inline constexpr Selector kSelClone = SelectorOf("Clone");
inline constexpr Selector kSelIsShownReduced = SelectorOf("IsShownReduced");
inline constexpr Selector kSelExpandPacked = SelectorOf("ExpandPacked");
inline constexpr Selector kSelReleaseCachedPorts = SelectorOf("ReleaseCachedPorts");

// Signatures after the receiver (booleans 0 or 1).
using PixelNoArgMethod = intptr_t();   // DiscardPixels, Compress, EndPrint, GetMode, sizes, ...
using PixelCompareMethod = intptr_t(PixelBufferObject* other);
using PixelCopyMethod = intptr_t(const PortRect* source, const PortRect* destination, int16_t mode);
using PixelRecordMethod = intptr_t(Handle record, uint32_t offset);   // ReadRecord, WriteRecord
using PixelRectOutMethod = intptr_t(PortRect* out);   // GetStoredRect, GetRectangle
using PixelColorAtMethod = intptr_t(const PortPoint* point);   // a ColorValue
using CapturePixelsMethod = intptr_t(uint32_t* size, Handle existing);   // a handle
using LockPixelsMethod = intptr_t(BitmapDescriptor* out);   // ActivateBitMap too
using PixelFlagMethod = intptr_t(uint8_t flag);   // SetForScreen, SetForPrinter
using SetModeMethod = intptr_t(int16_t mode);
using PixelSetRectangleMethod = intptr_t(const PortRect* rect, int16_t mode);
using FindBufferOfPortMethod = intptr_t(const GraphicsPort* port);   // class operation
using BitmapFromStoredMethod = intptr_t(Handle stored);
using CopyTransparentMethod = intptr_t(const PortRect* rect, intptr_t, intptr_t, ColorValue color);
using CopyThroughPatternMethod = intptr_t(const PortRect* rect, const Pattern* pattern);
using MapRectMethod = intptr_t(intptr_t, const PortRect* in, PortRect* out);
using DuplicateBufferMethod = intptr_t(PixelBufferObject* target);   // 0: a new one
using ExpandPackedMethod = intptr_t(Handle stored);   // a handle
