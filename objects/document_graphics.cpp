// The graphics entries of the documents.
#include "objects/document_graphics.h"

#include <cstring>

#include "platform/util/string_handles.h"

namespace {
// Answers the documents' font and colour questions through one installed table of function
// pointers, with a fallback when the table or the needed entry is null. Only the pointer is kept,
// so the table must outlive its installation. StoreFontDescription and FontNumberFromDescription
// work in opposite directions over one byte layout, so a run-time font number can be stored as a
// family name and looked up again.
const DocumentGraphics* g_graphics = nullptr;
}

const DocumentGraphics* SetDocumentGraphics(const DocumentGraphics* graphics) {
    const DocumentGraphics* before = g_graphics;
    g_graphics = graphics;
    return before;
}

const DocumentGraphics* CurrentDocumentGraphics() { return g_graphics; }

int16_t DrawingColorMode() {
    if (g_graphics == nullptr || g_graphics->drawingColorMode == nullptr) return 0;
    return g_graphics->drawingColorMode();
}

void MeasureTextStyle(int16_t font, int16_t style, int16_t size, int16_t* lineHeight,
                      int16_t* ascent) {
    // The entry writes into locals, so a failed measurement leaves the caller's outputs untouched
    // until the fallback sets them.
    int16_t height = 0;
    int16_t above = 0;
    if (g_graphics != nullptr && g_graphics->measureTextStyle != nullptr &&
        g_graphics->measureTextStyle(font, style, size, &height, &above)) {
        *lineHeight = height;
        *ascent = above;
        return;
    }
    if (size <= 0) {
        *lineHeight = 0;
        *ascent = 0;
        return;
    }
    // Integer division truncates: size 10 gives a line of 10 + 3 = 13 and an ascent of 13 - 3 =
    // 10.
    height = int16_t(size + size / 3);
    *lineHeight = height;
    *ascent = int16_t(height - height / 4);
}

void StoreFontDescription(int16_t fontNumber, uint8_t* destination) {
    // Clearing first makes each early return leave a complete, empty description and zero-fills
    // the space after a short name.
    std::memset(destination, 0, kFontDescriptionSize);
    if (g_graphics == nullptr || g_graphics->getFontEntry == nullptr) return;
    FontDescription font{};
    if (!g_graphics->getFontEntry(fontNumber, &font)) return;
    unsigned char name[256];
    GetStringHandle(font.familyName, name);
    FreeHandle(font.familyName);
    // A 40-character name is cut to 33, which fills bytes 3 to 35.
    const uint8_t length = name[0] > kFontDescriptionMaxName ? uint8_t(kFontDescriptionMaxName)
                                                              : name[0];
    destination[0] = font.charset;
    destination[1] = font.pitchAndFamily;
    destination[2] = length;
    std::memcpy(destination + 3, name + 1, length);
}

int16_t FontNumberFromDescription(const uint8_t* description) {
    if (description == nullptr || g_graphics == nullptr ||
        g_graphics->fontNumberByName == nullptr)
        return -1;
    // The stored length is clamped too, so the copy stays within the 36-byte record.
    const uint8_t length = description[2] > kFontDescriptionMaxName
                               ? uint8_t(kFontDescriptionMaxName)
                               : description[2];
    if (length == 0) return -1;
    unsigned char name[256];
    name[0] = length;
    std::memcpy(name + 1, description + 3, length);
    FontDescription font{description[0], description[1], NewStringHandle(name)};
    if (font.familyName == nullptr) return -1;
    const int16_t number = g_graphics->fontNumberByName(&font);
    FreeHandle(font.familyName);
    return number;
}
