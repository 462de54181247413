// External draw objects: a card part whose picture a procedure of a loaded
// drawing-procedure library draws, inside a frame the program draws; the
// drawing may be kept with the part as a picture.
//
//   XDraw      XDrw  a CardPart; the procedure, the in-memory hilite and the
//                    picture's state; the rest lives in its records
//   XDrawInfo  XDIF  a TextInfo with the part's properties and the name of
//                    its display function
//   XDrawData  XDAD  a BitmapData keeping the picture, written to the stack
//                    only while savegraphics is on
//   XDrawView  VXDr  draws the frame, calls the procedure, tracks the mouse
//
// The four classes exist only when a drawing-procedure library was loaded at
// start-up (the shell registers them and installs the procedure lookup).
//
// XDrawInfo's stored part, after the TextInfo part (little-endian):
//    0  u32  reserved (0)          4  i16 x2  display size (v, h)
//    8  i16 x2  display origin    12  u32  linecolor
//   16  i16  linesize             18  u8   savegraphics
//   19  u8   autohilite           20  u8   noevents
//   21  u8   filled               22  u8   reserved (1)
//   23  u8   reserved (0)         24  u8   showname
//   25  u8   reserved (12)        26  u8   reserved (12)
//   27  u8   padding              28  the display function's name: length
//                                     byte and characters, zero-padded to 4
#pragma once
#include <cstdint>

#include "parts/bitmap_object.h"
#include "parts/draw_object.h"   // the filled, noevents, linecolor and linesize selectors
#include "platform/sys/extension_interface.h"

extern ClassRecord* XDrawClass;
extern ClassRecord* XDrawInfoClass;
extern ClassRecord* XDrawDataClass;
extern ClassRecord* XDrawViewClass;

// The longest display function name a part keeps.
inline constexpr uint8_t kXDrawNameLimit = 31;

struct XDrawInfo {
    TextInfo text;
    uint32_t reserved;
    PortPoint displaySize;
    PortPoint displayOrigin;
    uint32_t lineColor;
    int16_t lineSize;
    uint8_t saveGraphics;
    uint8_t autoHilite;
    uint8_t noEvents;
    uint8_t filled;
    uint8_t reservedA[2];   // 1, 0: stored and read back unchanged
    uint8_t showName;
    uint8_t reservedB[2];   // 12, 12
    unsigned char procName[kXDrawNameLimit + 1];   // counted
};

struct XDrawData {
    BitmapData bitmap;
    uint8_t saveFlag;   // the part's savegraphics
};

// The procedure field before the name was first resolved.
inline constexpr intptr_t kXDrawUnresolved = -1;

struct XDraw {
    CardPart part;
    intptr_t procedure;     // a LumbraXDrawProcedure, 0 for none, or kXDrawUnresolved
    uint8_t hilite;         // in memory only
    uint8_t pixelsSized;    // the picture has the part's rectangle
    uint8_t pictureValid;   // the kept picture shows the current drawing
};

// Frame styles (the part's style value).
enum XDrawFrame : int16_t {
    kXDrawNoFrame = 0,
    kXDrawRectangle = 1,
    kXDrawRoundRect = 2,
    kXDrawShadow = 3,
};

// Class values.
inline constexpr int32_t kXDrawClassCode = 1014;
inline constexpr uint32_t kXDrawToolId = 1800;
inline constexpr int16_t kXDrawDefaultSize = 100;
inline constexpr uint32_t kXDrawDefaultLineColor = 0x010000FF;   // palette entry 255, black
inline constexpr uint32_t kXDrawInfoFixedPart = 28;              // before the name

// Operations beyond the button's (hilite, autohilite, showname), the draw
// object's (filled, noevents, linecolor, linesize) and the bitmap data's
// (GetPixelsObject, GetPictPixels).
inline constexpr Selector kSelGetXDrawProc = SelectorOf("GetXDrawProc");
inline constexpr Selector kSelSetXDrawProcName = SelectorOf("SetXDrawProcName");
inline constexpr Selector kSelGetXDrawProcName = SelectorOf("GetXDrawProcName");
inline constexpr Selector kSelSetSaveGraphics = SelectorOf("SetSaveGraphics");
inline constexpr Selector kSelGetSaveGraphics = SelectorOf("GetSaveGraphics");
inline constexpr Selector kSelSetDisplaySize = SelectorOf("SetDisplaySize");
inline constexpr Selector kSelGetDisplaySize = SelectorOf("GetDisplaySize");
inline constexpr Selector kSelSetDisplayOrigin = SelectorOf("SetDisplayOrigin");
inline constexpr Selector kSelGetDisplayOrigin = SelectorOf("GetDisplayOrigin");
inline constexpr Selector kSelInitPixels = SelectorOf("InitPixels");

// Signatures after the receiver.
using XDrawNameSetMethod = intptr_t(const unsigned char* counted);   // null clears
using XDrawNameGetMethod = intptr_t(unsigned char* counted);        // 32 bytes at least
using XDrawPointSetMethod = intptr_t(PortPoint point);
using XDrawPointGetMethod = intptr_t(PortPoint* point);
using XDrawProcGetMethod = intptr_t();                               // a LumbraXDrawProcedure or 0

// The style words: those a script may set, and the names styles read as.
extern const ValueTableEntry kXDrawFrameWords[];
extern const ValueTableEntry kXDrawFrameNames[];

// How a folded name finds its procedure among those the loaded libraries
// registered (installed by the shell with the classes); null: none.
using XDrawProcLookup = LumbraXDrawProcedure (*)(const unsigned char* foldedName);
void SetXDrawProcLookup(XDrawProcLookup lookup);
