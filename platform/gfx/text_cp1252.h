// The Windows ANSI character set (code page 1252) as Unicode.
//
// Text reaches the drawing layer as code page 1252 bytes: the callers translate
// the system's own character set before they draw. Glyph lookup in Unicode fonts
// goes through this one table.
#pragma once
#include <cstdint>

namespace win {

// The Unicode code point of a code page 1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) answer their own value, as the
// host conversion does; fonts have no glyph there, so they draw the default char.
char32_t Cp1252ToUnicode(uint8_t byte);

// The whole table, indexed by byte.
extern const char16_t kCp1252ToUnicode[256];

}  // namespace win
