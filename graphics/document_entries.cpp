// The documents' graphics entries: the font table, the drawing colour mode
// and text measuring, installed at start-up; and the script engine's font
// names both ways, so that "set the textfont ... to <name>" finds or enters
// the family and "the textfont" reads its name.
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/fonts.h"
#include "graphics/handle_slots.h"
#include "graphics/port_text.h"
#include "objects/document_graphics.h"
#include "objects/property_access.h"
#include "script/option_words.h"

namespace {

int16_t EntryFontNumberByName(const FontDescription* font) {
    if (font == nullptr || font->familyName == nullptr) return -1;
    const bool numberedBefore = HandleIsNumbered(font->familyName);
    const int16_t number = FontNumberByName(FontTableEntry{font->charset, font->pitchAndFamily, HandleSlot(font->familyName)});
    if (!numberedBefore) ReleaseHandleSlot(font->familyName);
    return number;
}

bool EntryGetFontEntry(int16_t number, FontDescription* destination) {
    FontTableEntry entry;
    if (!GetFontEntry(number, &entry)) return false;
    Handle name = SlotAs<Handle>(entry.name);
    ReleaseHandleSlot(name);
    *destination = FontDescription{entry.charSet, entry.pitchAndFamily, name};
    return true;
}

// A family named by a script: the first with the name, else a new entry
// with the default character set and pitch.
int16_t ScriptFontNumber(const unsigned char* familyName) {
    Handle name = NewStringHandle(familyName);
    if (name == nullptr) return -1;
    const int16_t number = FontNumberByName(FontTableEntry{0, 0, HandleSlot(name)});
    ReleaseHandleSlot(name);
    FreeHandle(name);
    return number;
}

// The family's name for a script reading the textfont; false for a number
// outside the table, which then reads as the number.
bool ScriptFontName(int16_t fontNumber, unsigned char* counted) {
    GetFontName(fontNumber, counted);
    return counted[0] != 0;
}

int16_t EntryDrawingColorMode() { return GetDrawingColorMode(); }

// Measured in the shared memory port, the current port put back after.
bool EntryMeasureTextStyle(int16_t font, int16_t style, int16_t size, int16_t* lineHeight, int16_t* ascent) {
    GraphicsPort* previous = CurrentPort();
    GraphicsPort* port = GetSharedMemoryPort();
    if (port == nullptr || port->dc == nullptr) {
        SelectPort(previous);
        return false;
    }
    SelectPort(port);
    TextStyleSpec spec{font, style, size, 0, 0, 0, 0, 0};
    MeasureTextStyle(&spec);
    SelectPort(previous);
    *lineHeight = spec.lineHeight;
    *ascent = spec.ascent;
    return true;
}

const DocumentGraphics kEntries = {&EntryFontNumberByName, &EntryGetFontEntry, &EntryDrawingColorMode,
                                   &EntryMeasureTextStyle};
const DocumentGraphics* g_before = nullptr;
bool g_installed = false;

}  // namespace

void InstallDocumentGraphics() {
    if (g_installed) return;
    g_before = SetDocumentGraphics(&kEntries);
    SetFontNumberProc(&ScriptFontNumber);
    SetFontNameProc(&ScriptFontName);
    g_installed = true;
}

void RemoveDocumentGraphics() {
    if (!g_installed) return;
    if (CurrentDocumentGraphics() == &kEntries) SetDocumentGraphics(g_before);
    SetFontNumberProc(nullptr);
    SetFontNameProc(nullptr);
    g_before = nullptr;
    g_installed = false;
}
