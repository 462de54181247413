// Text output and measuring on a DC, with the old call names in namespace win.
//
// Text is code page 1252 bytes (callers translate the system's own set first).
// Everything goes through the DC: its font realised for the mapping mode, text
// colour, background mode and colour (OPAQUE fills the text cell), alignment
// (TA_LEFT/CENTER/RIGHT, TA_TOP/BASELINE/BOTTOM, TA_UPDATECP), character extra,
// clip region and surface (1 or 32 bits). Coordinates are logical and must fit
// in 16 bits, as for every call of the layer; extents answer logical units.
// Underline and strike-out bars span the run in the text colour.
#pragma once
#include "platform/gfx/font.h"
#include "platform/gfx/gdi.h"

namespace win {

// A null text with a positive count, a bad DC or a coordinate outside 16 bits
// answers FALSE; a count of 0 or less draws nothing and answers TRUE.
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);

// With ETO_OPAQUE the rectangle is filled with the background colour first;
// with ETO_CLIPPED the text stays inside it (both need the rectangle). `dx`
// (logical, one per character) replaces the font's advances when given.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int count,
                const int* dx);

// Tab characters move to the next tab stop: with no stops (count 0 or a null
// array) every 8 average character widths; with one, every stops[0] units;
// with more, at the positions given, then on every 8 average widths past the
// last. Stops count from tabOrigin (logical x). Answers the extent, height in
// the high word and width in the low word, 0 on failure.
LONG TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tabCount,
                   const int* tabStops, int tabOrigin);
// The same measure without drawing; stops count from the start of the text.
DWORD GetTabbedTextExtent(HDC dc, const char* text, int count, int tabCount, const int* tabStops);

// The width (sum of advances plus character extra per character) and the
// height (the font's cell) of a text. FALSE for a bad DC or a null size.
BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size);
// The old form: height in the high word, width in the low word.
DWORD GetTextExtent(HDC dc, const char* text, int count);

// Formatted text in a rectangle: DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM
// (the last two with DT_SINGLELINE), DT_WORDBREAK, DT_SINGLELINE,
// DT_EXPANDTABS and DT_TABSTOP (tab width in characters in bits 8 to 15),
// DT_EXTERNALLEADING, DT_NOCLIP, DT_NOPREFIX (else "&x" underlines x and "&&"
// is one "&"), DT_CALCRECT (measures only: the rectangle gets the text's right
// and bottom). A count of -1 means a zero-terminated text. Answers the height
// of the text, 0 on failure.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);

}  // namespace win
