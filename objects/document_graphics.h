// What the documents' records and objects take from the graphics module:
// the program's font table and its drawing colour mode. Graphics installs
// its entries at start-up; the object model does not include its headers.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// A font as a stack's font table describes it: charset, pitch and family,
// and a string handle with the family name.
struct FontDescription {
    uint8_t charset;
    uint8_t pitchAndFamily;
    Handle familyName;
};

struct DocumentGraphics {
    // The run-time font number of the family, entering it into the
    // program's font table when it is new; -1 when it cannot be had.
    int16_t (*fontNumberByName)(const FontDescription* font);
    // Fills the description of a run-time font number, with a new name
    // handle that the caller frees; false when the number names no font.
    bool (*getFontEntry)(int16_t fontNumber, FontDescription* destination);
    // 0 black and white, 1 256 colours, 2 and 3 16 colours.
    int16_t (*drawingColorMode)();
    // Line height (ascent + descent + leading) and ascent in pixels of a
    // font number, style bits and point size; false when it cannot measure.
    bool (*measureTextStyle)(int16_t font, int16_t style, int16_t size, int16_t* lineHeight,
                             int16_t* ascent);
};

// Installs the graphics entries (null removes them); answers the ones before.
const DocumentGraphics* SetDocumentGraphics(const DocumentGraphics* graphics);
// The installed entries, or null.
const DocumentGraphics* CurrentDocumentGraphics();

// The drawing colour mode through the installed entry; 0 (black and white)
// without graphics.
int16_t DrawingColorMode();

// Line height and ascent of a text style through the installed entry.
// Without one (or when it fails) from the size alone: a line is a third
// taller than the point size (12 gives 16) and the ascent is three quarters
// of the line (12); a size of 0 or less measures 0.
void MeasureTextStyle(int16_t font, int16_t style, int16_t size, int16_t* lineHeight,
                      int16_t* ascent);

// The stored form of a font, as portable text records carry it: 36 bytes
// {u8 character set, u8 pitch and family, counted family name of at most 33
// characters, zeros}.
inline constexpr uint32_t kFontDescriptionSize = 36;
inline constexpr uint32_t kFontDescriptionMaxName = kFontDescriptionSize - 3;
// Writes the description of a font number from getFontEntry; without the
// entry, or for a number it does not know, charset 0, pitch 0 and no name.
void StoreFontDescription(int16_t fontNumber, uint8_t* destination);
// The font number of a stored description through fontNumberByName (which
// adds a new font to the program's table); -1 without the entry, for a
// description without a name, or when it answers none.
int16_t FontNumberFromDescription(const uint8_t* description);
