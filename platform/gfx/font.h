// Font objects of the drawing interface, with the old call names in namespace
// win: the logical font record, font creation, text metrics and the face name.
//
// A font object holds only its LOGFONT; it is realised (face map, FreeType) for
// the device size when a DC draws or measures with it, so that one object
// serves every mapping mode. Heights: negative is the character height, positive
// the cell height, 0 the face's default size; heights beyond kMaxFontPixelHeight
// device pixels are clamped to it. Widths, weights and styles as in the old
// interface; escapement and orientation are kept but text is always horizontal.
#pragma once
#include <memory>

#include "platform/gfx/font_constants.h"
#include "platform/gfx/font_engine.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_types.h"

namespace win {

struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];  // zero-terminated; a longer name is cut
};

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Null when the object cannot be made (see gfx::SetCreationFailure) or the
// record is missing.
HFONT CreateFontIndirect(const LOGFONT* logFont);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName);

// The metrics of the DC's font in logical units; FALSE for a bad DC or a null
// record.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Copies the face name (zero-terminated, at most count bytes) and answers the
// bytes copied without the terminator; with name null answers the length + 1.
int GetTextFace(HDC dc, int count, char* name);
// Advance widths of the characters first..last in logical units (character
// extra not included), one int each.
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);

}  // namespace win

namespace gfx {

struct FontObject : GdiObject {
    FontObject() : GdiObject(ObjectKind::Font) {}
    int getObject(int size, void* out) const override;  // the LOGFONT
    win::LOGFONT logFont{};
    // The last realisation, kept while the DC's mapping gives the same request.
    std::shared_ptr<win::RealizedFont> realized;
    win::FontRequest realizedFor;
};

// The stock font for a GetStockObject index, or null for an index that is not
// a font. Made once per index.
win::HFONT MakeStockFont(int index);

// The DC's font realised for its mapping mode (the SYSTEM_FONT stock font when
// the DC has none selected). Never null for a live DC.
win::RealizedFont* RealizeDCFont(DeviceContext* dc);

// The device request for a logical font under the DC's mapping: heights and
// widths scaled by the viewport-to-window extents.
win::FontRequest DeviceFontRequest(const DeviceContext* dc, const win::LOGFONT& logFont);

// A device length along x or y in logical units of the DC (rounded).
int32_t DeviceToLogicalX(const DeviceContext* dc, int32_t device);
int32_t DeviceToLogicalY(const DeviceContext* dc, int32_t device);

}  // namespace gfx
