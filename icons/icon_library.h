// The icon library TARNICON: a resource module of built-in icons and cursors
// with two name tables. It holds no code of its own beyond registering them.
//
// Resources (kinds as the drawing layer reads them):
// - 307 icon groups (kind 9, ids 1 to 32,682), each naming one image of the
//   same id (kind 3, a Windows icon image of 32 x 32: 267 of 2 colours, 40 of
//   16), each named after its entry of the icon name table;
// - 33 cursors (kind 1: {hot x, hot y, width, height, AND rows, XOR rows}),
//   ids 3,000 to 3,008, 3,011 to 3,018, 3,021 to 3,028 and 4,001 to 4,008;
// - the icon names (kind 1002, id 1006) and the cursor names (kind 1003, id
//   1007): u16 count, then per entry u16 id, u8 length and the name's bytes.
#pragma once
#include <cstdint>

#include "platform/util/errors.h"

inline constexpr const char* kIconLibraryName = "TARNICON";
inline constexpr uint16_t kLibraryCursorKind = 1;
inline constexpr uint16_t kLibraryIconImageKind = 3;
inline constexpr uint16_t kLibraryIconGroupKind = 9;
inline constexpr uint16_t kIconNameTableKind = 1002;
inline constexpr uint16_t kIconNameTableId = 1006;
inline constexpr uint16_t kCursorNameTableKind = 1003;
inline constexpr uint16_t kCursorNameTableId = 1007;

// Adds the library to the resource modules (once; later calls answer the
// same module).
ModuleHandle RegisterIconLibrary();
