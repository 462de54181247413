// Option words: text styles, colour names, the colour modes of visual
// effects and font names, read from the script's words (or an expression's
// text) into their stored numbers, and written back as words.
#pragma once
#include <cstdint>

#include "script/property_values.h"

struct OptionWord {
    const char* word;
    int32_t value;
};

// "plain" 0 and the style bits, in table order.
const OptionWord* TextStyleTable(uint32_t* count);
// Colour names and their indices in the standard palette.
const OptionWord* ColorNameTable(uint32_t* count);
// A palette index as a colour value (the palette-entry form 0x010000ii).
inline constexpr uint32_t kPaletteEntryFlag = 0x01000000;
inline constexpr uint32_t PaletteColor(uint32_t index) { return kPaletteEntryFlag | (index & 0xFF); }

// Colour modes of visual effects.
enum EffectColorMode : int16_t {
    kEffectBlackWhite = 0,
    kEffect256 = 1,
    kEffectGray = 2,
    kEffect16 = 3,
};

// Readers at the scanner; each raises its error when nothing fits.
void EvaluateEffectColors(int16_t* mode);    // 113

// Writers.
bool GetColorName(uint32_t color, unsigned char* counted);
// The mode's word, empty for any other number (a constant string).
const char* GetEffectColorsName(int16_t mode);

// Font numbers by family name, given by the font table; unset, every font
// name is refused.
using FontNumberProc = int16_t (*)(const unsigned char* familyName);
void SetFontNumberProc(FontNumberProc proc);
