// The two parts made of pixels on the bitmap part:
//
//   Canvas            Canv  the paint layer of a card or background: always
//                           its owner's rectangle; info and script editing
//                           go to the owner
//   PaintObject       PntO  a movable, framed picture that can be hilited
//                           (inverted, or in a colour) and whose mouse
//                           messages carry the value of the pixel under the
//                           mouse
//   PaintObjectInfo   PntI  a BitmapObjectInfo with the paint object's
//                           switches
//
// PaintObjectInfo's stored part, after the BitmapObjectInfo part:
//    0  u8   autohilite     1  u8  hilite     2  i16  pattern
//    4  u32  hilitecolor (-1: inverse), present only while bit 16 of the
//            info flags says the record holds it (always written)
#pragma once
#include <cstdint>

#include "parts/bitmap_object.h"

extern ClassRecord* CanvasClass;
extern ClassRecord* PaintObjectClass;
extern ClassRecord* PaintObjectInfoClass;
extern const ClassRegistration kCanvasRegistration;
extern const ClassRegistration kPaintObjectRegistration;
extern const ClassRegistration kPaintObjectInfoRegistration;

struct PaintObjectInfo {
    BitmapObjectInfo bitmap;
    uint8_t autoHilite;
    uint8_t hilite;
    int16_t pattern;
    uint32_t hiliteColor;
};

enum PaintObjectStyle : int16_t {
    kPaintTransparent = 0,
    kPaintOpaque = 1,
    kPaintRectangle = 2,
    kPaintRaised = 3,
    kPaintGray = 4,
    kPaintSunkGray = 5,
};

inline constexpr int32_t kPaintObjectClassCode = 1001;
inline constexpr uint32_t kPaintObjectToolId = 1500;
inline constexpr uint32_t kCanvasToolId = 1600;
inline constexpr uint32_t kPaintInfoShortPart = 4;
inline constexpr uint32_t kPaintInfoPart = 8;
inline constexpr uint32_t kHoldsHiliteColor = 0x00010000;   // bit 16 of the info flags
inline constexpr uint16_t kHoldsHiliteColorHigh = 0x0001;
inline constexpr uint32_t kInverseHilite = 0xFFFFFFFF;
inline constexpr int16_t kDefaultRectPattern = 12;

inline constexpr Selector kSelSetRectPattern = SelectorOf("SetRectPattern");
inline constexpr Selector kSelGetRectPattern = SelectorOf("GetRectPattern");
inline constexpr Selector kSelSetHiliteColor = SelectorOf("SetHiliteColor");
inline constexpr Selector kSelGetHiliteColor = SelectorOf("GetHiliteColor");

// Where the mouse event that the paint object's view is about to report
// lies, in card coordinates: the pixel there goes with the message.
void SetPaintObjectEventPoint(PortPoint point);
// The value of the picture's pixel at a point of the part (its own
// coordinates): the palette index without the flag bits; false when the
// part has no pixels there.
bool PaintObjectPixelValue(ObjectHandle part, PortPoint point, int32_t* value);

// Where the paint object's pixels lie inside its view: (2, 2) for the
// sunken style, (1, 1) for a hilited push button, else none.
PortPoint PaintObjectPixelOffset(ObjectHandle part);

// Typed calls.
bool PaintObjectHilite(ObjectHandle part);
void SetPaintObjectHilite(ObjectHandle part, bool hilite);
bool PaintObjectAutoHilite(ObjectHandle part);
uint32_t PaintObjectHiliteColor(ObjectHandle part);
