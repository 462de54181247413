// Palettes and colour resolution. The surfaces are true colour, so a palette
// is only a table that palette-index colours are looked up in.
#include <algorithm>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

// The 20 static colours: system palette entries 0..9 and 246..255.
constexpr win::PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {0x80, 0, 0, 0},    {0, 0x80, 0, 0},       {0x80, 0x80, 0, 0},    {0, 0, 0x80, 0},
    {0x80, 0, 0x80, 0}, {0, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0}, {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0},
    {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0, 0, 0},     {0, 0xFF, 0, 0},
    {0xFF, 0xFF, 0, 0},    {0, 0, 0xFF, 0},       {0xFF, 0, 0xFF, 0},    {0, 0xFF, 0xFF, 0},  {0xFF, 0xFF, 0xFF, 0},
};

// Held as a bare handle without a selection count, so it does not stop the palette from being
// deleted; readers go through GetStandardPalette, which checks it.
win::HPALETTE gStandardPalette = nullptr;

win::COLORREF EntryColor(const win::PALETTEENTRY& e) { return win::RGB(e.peRed, e.peGreen, e.peBlue); }

}  // namespace

PaletteObject* DefaultPalette() {
    static PaletteObject* palette = [] {
        auto* p = new PaletteObject();
        p->entries.assign(std::begin(kStaticColors), std::end(kStaticColors));
        // The stock mark makes DeleteObject leave the palette alone and SetPaletteEntries refuse
        // to change it.
        p->stock = true;
        RegisterObject(p);
        return p;
    }();
    return palette;
}

void SetStandardPalette(win::HPALETTE palette) { gStandardPalette = palette; }

win::HPALETTE GetStandardPalette() {
    return LiveObject<PaletteObject>(gStandardPalette, ObjectKind::Palette);
}

// The order is the DC's own palette, then the standard palette, then the static colours. The
// default palette counts as no choice, so a DC that holds it still follows the standard palette.
// The result is not null.
const PaletteObject* ColorPalette(const DeviceContext* dc) {
    const PaletteObject* selected = dc->state.palette;
    if (selected && selected != DefaultPalette() && IsLiveObject(selected)) return selected;
    if (const PaletteObject* standard = GetStandardPalette()) return standard;
    return DefaultPalette();
}

// An empty list returns 0, which is then not a valid index. For RGB(250, 0, 0), an entry of (255,
// 0, 0) has distance 25 and beats (128, 0, 0) with 14884.
unsigned NearestEntry(const std::vector<win::PALETTEENTRY>& entries, win::COLORREF rgb) {
    int r = win::GetRValue(rgb), g = win::GetGValue(rgb), b = win::GetBValue(rgb);
    unsigned best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        long dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equal distances.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = unsigned(i);
            if (d == 0) break;
        }
    }
    return best;
}

// Turns any colour form into plain 0x00bbggrr. With the default palette, 0x0100000D names entry
// 13, (255, 0, 0), and gives 0x000000FF.
win::COLORREF ResolveColor(DeviceContext* dc, win::COLORREF color) {
    if ((color >> 24) == 0x01) {
        const PaletteObject* p = ColorPalette(dc);
        unsigned index = color & 0xFFFF;
        // An index past the end falls back to the first entry instead of failing.
        if (index >= p->entries.size()) index = 0;
        return p->entries.empty() ? 0 : EntryColor(p->entries[index]);
    }
    // PALETTERGB and plain RGB: the surfaces show every colour as it is.
    return color & 0x00FFFFFF;
}

uint32_t DevicePixel(DeviceContext* dc, win::COLORREF color) {
    win::COLORREF rgb = ResolveColor(dc, color);
    // Mono surfaces store one bit, so the colour is reduced to light or dark without dithering.
    if (dc->surface && dc->surface->isMono()) return IsLightColor(rgb) ? 1 : 0;
    return rgb;
}

}  // namespace gfx

namespace win {

using gfx::PaletteObject;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // Empty palettes are refused, so the first entry exists as the fallback ResolveColor uses.
    if (!palette || palette->palNumEntries == 0) return nullptr;
    PaletteObject* p = gfx::NewObject<PaletteObject>();
    if (!p) return nullptr;
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return p;
}

// The third argument is ignored. Null means that a handle was not valid and nothing changed.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    PaletteObject* p = gfx::LiveObject<PaletteObject>(palette, gfx::ObjectKind::Palette);
    if (!dc || !p) return nullptr;
    HPALETTE old = dc->state.palette;
    // Selecting the same palette again must not raise its count, as no second release would match
    // it.
    if (old == p) return old;
    // The counts are what make DeleteObject refuse a palette while a DC holds it, so both change
    // together with the DC's state.
    ++p->selections;
    if (old && old->selections > 0) --old->selections;
    dc->state.palette = p;
    return old;
}

// No colours are remapped; the result is the size of the palette in effect, for example 20 when
// only the default applies.
UINT RealizePalette(HDC hdc) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc) return GDI_ERROR;
    return UINT(gfx::ColorPalette(dc)->entries.size());
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    PaletteObject* p = gfx::LiveObject<PaletteObject>(palette, gfx::ObjectKind::Palette);
    if (!p) return CLR_INVALID;
    // The top byte is dropped, so a PALETTEINDEX value is matched as if it were an RGB colour and
    // is not looked up.
    return gfx::NearestEntry(p->entries, color & 0x00FFFFFF);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    PaletteObject* p = gfx::LiveObject<PaletteObject>(palette, gfx::ObjectKind::Palette);
    if (!p) return 0;
    if (!out) return UINT(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // The earlier test of start keeps this subtraction from wrapping. Starting at 18 in a palette
    // of 20, a request for 5 entries gets 2.
    UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, out);
    return n;
}

// Changes affect later colour lookups only, because pixels already drawn hold resolved colours and
// not indices.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    PaletteObject* p = gfx::LiveObject<PaletteObject>(palette, gfx::ObjectKind::Palette);
    if (!p || p->stock || !entries || start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
    std::copy(entries, entries + n, p->entries.begin() + start);
    return n;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* out) {
    if (!gfx::LiveDC(hdc)) return 0;
    if (!out) return 256;
    const PaletteObject* standard = gfx::GetStandardPalette();
    UINT n = 0;
    // Both ends of the 256 entries are the static colours: index 246 maps to table entry 10 and
    // 255 to entry 19. The middle comes from the standard palette at the same index, or is black
    // where that has no entry.
    for (UINT i = start; i < 256 && n < count; ++i, ++n) {
        if (i < 10)
            out[n] = gfx::kStaticColors[i];
        else if (i >= 246)
            out[n] = gfx::kStaticColors[i - 236];
        else if (standard && i < standard->entries.size())
            out[n] = standard->entries[i];
        else
            out[n] = {0, 0, 0, 0};
    }
    return n;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF rgb = gfx::ResolveColor(dc, color);
    // A mono surface can show just two colours, so the answer is pure white or pure black.
    if (dc->surface && dc->surface->isMono()) return gfx::IsLightColor(rgb) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return rgb;
}

}  // namespace win
