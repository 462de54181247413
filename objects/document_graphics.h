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
};

// Installs the graphics entries (null removes them); answers the ones before.
const DocumentGraphics* SetDocumentGraphics(const DocumentGraphics* graphics);
// The installed entries, or null.
const DocumentGraphics* CurrentDocumentGraphics();

// The drawing colour mode through the installed entry; 0 (black and white)
// without graphics.
int16_t DrawingColorMode();
