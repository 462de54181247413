// The icon classes of the class runtime:
//
//   IconData    ICOD  an icon stored in a stack, an item of its icon library;
//                     its data lives in its info record
//   IconInfo    IcoI  that info record: the info-record part, then the icon
//                     part below
//   Icon        ICON  a resource: an icon found by id or name in a stack, a
//                     resource module, a file or among the system icons,
//                     loaded as an icon handle or as data of one of the
//                     three kinds (graphics/icons.h), and drawn
//   IconLibrary IcoL  a stack's container of icons
//
// Stored icon part, after the info-record part (little-endian):
//   0  u16  version, 1
//   2  u16  kind of the data (IconDataKind; a split Windows image carries
//           kIconSplitFlag and its data is {u32 mask length m, m mask
//           bytes, the colour part})
//   4  u32  data length n
//   8  n    the data, then zero bytes up to a multiple of 4
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "graphics/icons.h"
#include "objects/stack_resources.h"
#include "stackdb/contracts/info_record.h"

struct ClassRegistration;

extern ClassRecord* IconDataClass;
extern ClassRecord* IconInfoClass;
extern ClassRecord* IconClass;
extern ClassRecord* IconLibraryClass;
extern const ClassRegistration kIconDataRegistration;
extern const ClassRegistration kIconInfoRegistration;
extern const ClassRegistration kIconRegistration;
extern const ClassRegistration kIconLibraryRegistration;

inline constexpr uint16_t kIconPartVersion = 1;
inline constexpr uint32_t kIconPartHeaderSize = 8;

struct IconInfo {
    InfoRecord info;
    Handle data;     // null when none
    int16_t kind;    // kIconNone when no data
};

struct IconObject {
    Resource resource;   // handle: the icon handle's number (graphics/handle_slots.h)
    Handle data;         // kind 0 or 8 data, a Windows image or its colour part
    Handle mask;         // a split image's mask, or the computed mask of a kind 0 icon
};

// Icon's operations, in method-table order.
inline constexpr Selector kSelIconDraw = SelectorOf("Draw");
inline constexpr Selector kSelGetOSHandle = SelectorOf("GetOSHandle");
inline constexpr Selector kSelDrawIcon = SelectorOf("DrawIcon");

// Signatures after the receiver.
using GetResDataMethod = intptr_t(int16_t* kind);          // a new handle, or 0
using SetResDataMethod = intptr_t(Handle data, int16_t kind);   // true when stored
using IconDrawMethod = intptr_t(const PortPoint* point, uint8_t invert);
using GetOSHandleMethod = intptr_t(uint8_t make);          // an icon handle, or 0
using DrawIconMethod = intptr_t(int16_t id, const PortPoint* point, uint8_t invert);   // class operation
using IconLoadFromFileMethod = intptr_t(const unsigned char* path);

// The icon handle an icon holds, or null.
win::HICON IconHandleOf(const IconObject* icon);
// The icon objects that exist now.
int CountIconObjects();
