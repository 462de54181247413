// Bitmap parts: the card parts that hold pixels, their info record and the
// record that keeps the pixels.
//
//   BitmapObject      BitO  a CardPart; the base of the canvas and the paint
//                           object (parts/paint_object.h)
//   BitmapObjectInfo  BitI  a ComponentInfo with a palette flag
//   BitmapData        BOAD  the part's additional data: a colour picture and
//                           a one-bit mask (set where the part is opaque)
//
// BitmapObjectInfo's stored part, after the ComponentInfo part:
//    0  u16  marker, 200
//    2  u8   palette flag
//    3  u8   palette flag valid (the flag counts only when this is non-zero)
// A record without the marker keeps no palette flag.
//
// BitmapData's stored part (the record base writes nothing before it):
//    0  u16  marker, 1 (anything else: a record stored without pixels)
//    2  u16  flags: 2 the mask's pixel-map record follows, 1 the picture's
//    4       the mask's pixel-map record, then the picture's
// (graphics/pixel_buffers.h: 16-byte header, the packed rows, zero padding
// to a multiple of 4).
//
// A bitmap value (the record's value slot, and what scripts and the
// clipboard carry) is a BitmapValue block. The record's own value holds the
// two live pixel images; copies handed out hold only the stored part in a
// handle of its own.
#pragma once
#include <cstdint>

#include "graphics/pixel_classes.h"
#include "objects/card_part.h"
#include "objects/component_info.h"
#include "objects/part_data.h"
#include "objects/stack_info.h"   // kSelGetPattern, kSelSetPattern

struct ClassRegistration;

extern ClassRecord* BitmapObjectClass;
extern ClassRecord* BitmapObjectInfoClass;
extern ClassRecord* BitmapDataClass;
extern const ClassRegistration kBitmapObjectRegistration;
extern const ClassRegistration kBitmapObjectInfoRegistration;
extern const ClassRegistration kBitmapDataRegistration;

struct BitmapObject {
    CardPart part;
    ObjectHandle paintSelection;   // retained, or null
    ObjectHandle textObject;       // retained, or null
};

struct BitmapObjectInfo {
    ComponentInfo component;
    uint8_t paletteFlag;
    uint8_t paletteFlagValid;
};

struct BitmapValue {
    uint32_t classId;              // 'BOAD' (the additional-data value header)
    uint32_t reserved;
    PixelBufferObject* picture;    // owned reference, or null
    PixelBufferObject* mask;       // owned reference (one bit), or null
    Handle stored;                 // the stored part in a block of its own, or null
};

struct BitmapData {
    AdditionalData data;           // value: a BitmapValue
    int16_t colorMode;             // the picture's: 0 one bit, 1 eight bits, 2 four bits
};

// The stored parts.
inline constexpr uint16_t kBitmapInfoMarker = 200;
inline constexpr uint32_t kBitmapInfoPart = 4;
inline constexpr uint16_t kBitmapDataMarker = 1;
inline constexpr uint16_t kBitmapHasPicture = 0x0001;
inline constexpr uint16_t kBitmapHasMask = 0x0002;
inline constexpr uint32_t kBitmapDataHeader = 4;

// Class values.
inline constexpr int16_t kBitmapDefaultWidth = 140;
inline constexpr int16_t kBitmapDefaultHeight = 100;

// Operations of BitmapData, in method-table order.
inline constexpr Selector kSelSetPixelsObject = SelectorOf("SetPixelsObject");
inline constexpr Selector kSelGetPixelsObject = SelectorOf("GetPixelsObject");
inline constexpr Selector kSelSetPictPixels = SelectorOf("SetPictPixels");
inline constexpr Selector kSelGetPictPixels = SelectorOf("GetPictPixels");
// SetRectangle (stackdb/contracts/info_record.h), SetColorMode and
// GetColorMode (objects/card_object.h).
// BitmapObjectInfo's and BitmapObject's.
inline constexpr Selector kSelSetPaletteFlag = SelectorOf("SetPaletteFlag");
inline constexpr Selector kSelAdjustPixelsRect = SelectorOf("AdjustPixelsRect");
inline constexpr Selector kSelClosePaintSelection = SelectorOf("ClosePaintSelection");
inline constexpr Selector kSelCloseTextObject = SelectorOf("CloseTextObject");
inline constexpr Selector kSelGetPaintSelection = SelectorOf("GetPaintSelection");
inline constexpr Selector kSelOpenPaintSelection = SelectorOf("OpenPaintSelection");
inline constexpr Selector kSelOpenTextObject = SelectorOf("OpenTextObject");
inline constexpr Selector kSelSetPaintSelection = SelectorOf("SetPaintSelection");
inline constexpr Selector kSelCanPaintData = SelectorOf("CanPaint");

// Signatures after the receiver.
using PixelsGetMethod = intptr_t();                        // a PixelBufferObject*, not retained
using PixelsSetMethod = intptr_t(PixelBufferObject* pixels);   // takes the reference over
using BitmapRectMethod = intptr_t(const PortRect* rect);
using BitmapModeSetMethod = intptr_t(int16_t mode);
using PaletteFlagSetMethod = intptr_t(uint8_t flag);

// ---- The value and the record, for the part, the views and the tools

inline BitmapValue* ValueOf(BitmapData* record) {
    return record != nullptr && record->data.value != nullptr ? static_cast<BitmapValue*>(HandleData(record->data.value))
                                                              : nullptr;
}
inline PixelBufferObject* RecordPicture(BitmapData* record) {
    BitmapValue* v = ValueOf(record);
    return v != nullptr ? v->picture : nullptr;
}
inline PixelBufferObject* RecordMask(BitmapData* record) {
    BitmapValue* v = ValueOf(record);
    return v != nullptr ? v->mask : nullptr;
}
// A value in stored form: the stored part's bytes, or null for none.
Handle BitmapValueStoredPart(Handle value);
// Whether a handle is a bitmap value (names the class, is large enough).
bool IsBitmapValue(Handle value);

// The part's pixel record, loaded and made when missing (not retained:
// the part holds it); null when none can be had.
BitmapData* BitmapRecordOf(ObjectHandle part);
PixelBufferObject* PartPicture(ObjectHandle part);
PixelBufferObject* PartMask(ObjectHandle part);

// The size of a pixel image's stored record, padding included.
uint32_t PixelRecordBytes(PixelBuffer* buffer);
