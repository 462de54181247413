// The standard palette, its maps and depth tables, nearest-colour rules and
// the colour state of the current port.
#include "graphics/color_model.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "graphics/drawing_port.h"
#include "graphics/safe_gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/win/win.h"

// Red, green and blue of each standard index. The other two arrays are inverse to each other:
// PaletteIndexMap leads from a system palette position to the standard index,
// PaletteIndexTranslation back.
uint8_t ColorTable256[256][3];
uint8_t PaletteIndexMap[256];
uint8_t PaletteIndexTranslation[256];
// Pixel value to standard index for the 16 greys, from white to black. Value 3 gives 43, the cube
// entry with level 0xCC in all three channels (1 * 36 + 1 * 6 + 1).
const uint8_t ColorMap16A[16] = {0, 245, 246, 43, 247, 248, 86, 249, 250, 129, 251, 252, 172, 253, 254, 255};
const uint8_t ColorMap16B[16] = {0, 5, 30, 35, 239, 104, 210, 180, 185, 229, 219, 89, 247, 194, 249, 255};
const uint8_t ColorMap16C[16] = {0, 247, 35, 219, 5, 89, 185, 229, 180, 194, 210, 239, 30, 104, 249, 255};
const uint8_t* NibbleZeroFlags = nullptr;
const uint8_t* NibbleZeroMask = nullptr;
const uint8_t* NibbleZeroBytes = nullptr;

namespace {

// Levels fall as the index rises, so index 0 is white and the last cube place would be black.
constexpr uint8_t kCubeLevels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
// The multiples of 0x11 that the cube levels leave out, so a ramp adds shades between cube steps.
constexpr uint8_t kRampLevels[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};

// The Windows static colours that replace cube or ramp entries.
struct StaticEntry {
    uint8_t index, red, green, blue;
};
constexpr StaticEntry kStaticEntries[12] = {
    {1, 0xFF, 0xFB, 0xF0},   {37, 0xC0, 0xDC, 0xC0},  {78, 0xA6, 0xCA, 0xF0},  {89, 0x80, 0x80, 0},
    {104, 0x80, 0, 0x80},    {194, 0, 0x80, 0x80},    {219, 0x80, 0, 0},       {229, 0, 0x80, 0},
    {239, 0, 0, 0x80},       {247, 0xC0, 0xC0, 0xC0}, {248, 0xA0, 0xA0, 0xA4}, {249, 0x80, 0x80, 0x80},
};
// Standard indices of the system palette's first and last ten entries.
constexpr uint8_t kSystemLow[10] = {255, 219, 229, 89, 239, 104, 194, 247, 37, 78};
// The twenty values of both lists are distinct; BuildStandardColorTables relies on that to make
// the map a permutation.
constexpr uint8_t kSystemHigh[10] = {1, 248, 249, 35, 185, 5, 210, 30, 180, 0};

std::unique_ptr<DepthTableBlock> g_depth;
// The display mode is fixed by SetUpColorModel; the drawing mode starts equal to it and can be
// changed by SetDrawingColorMode.
int16_t g_displayMode = kColorMode256;
int16_t g_drawingMode = kColorMode256;
bool g_trueColor = true;
// Owned here, and null unless the display mode is 256 colours and the palette could be created.
win::HPALETTE g_palette = nullptr;
win::HWND g_frame = nullptr;

void SetEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
    ColorTable256[index][0] = r;
    ColorTable256[index][1] = g;
    ColorTable256[index][2] = b;
}

// The list of standard indices a mode draws with.
std::vector<uint8_t> ColorListOfMode(int16_t mode) {
    // The position in the list is the pixel value: in the mono list 0 is white and 1 is black.
    switch (mode) {
    case kColorModeMono: return {0, 255};
    case kColorModeGrey16: return {ColorMap16A, ColorMap16A + 16};
    case kColorModeColor16: return {ColorMap16B, ColorMap16B + 16};
    default: {
        std::vector<uint8_t> all(256);
        for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
        return all;
    }
    }
}

// Answers a position in the list, that is a pixel value of the mode, not a standard index.
uint8_t NearestOfMode(uint8_t index, const std::vector<uint8_t>& list) {
    const uint8_t* c = ColorTable256[index];
    return uint8_t(NearestColorInList(c[0], c[1], c[2], list.data(), int(list.size())));
}

// The level 0 (0xFF) to 15 (0x00) of a 16-bit channel.
int ChannelLevel(uint16_t channel) {
    if (channel >= 63352) return 0;
    // Rounds to the nearest of 16 steps of 4369 (0x1111) and reverses the scale. 0xCCCC is 52428;
    // (52428 + 2184) / 4369 is 12, so the level is 3.
    return 15 - (int(channel) + 2184) / 4369;
}

}  // namespace

void BuildStandardColorTables() {
    int index = 0;
    // The cube stops at 215 entries. Its 216th colour, black, goes to index 255 instead, which
    // frees 215 to 254 for the four ramps of ten.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6 && index < 215; ++b) SetEntry(index++, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    for (int i = 0; i < 10; ++i) {
        SetEntry(215 + i, kRampLevels[i], 0, 0);
        SetEntry(225 + i, 0, kRampLevels[i], 0);
        SetEntry(235 + i, 0, 0, kRampLevels[i]);
        SetEntry(245 + i, kRampLevels[i], kRampLevels[i], kRampLevels[i]);
    }
    SetEntry(255, 0, 0, 0);
    // Must follow the cube and the ramps, as it overwrites some of them: index 247 changes from
    // ramp grey 0xBB to 0xC0.
    for (const StaticEntry& s : kStaticEntries) SetEntry(s.index, s.red, s.green, s.blue);

    bool taken[256] = {};
    for (int i = 0; i < 10; ++i) {
        PaletteIndexMap[i] = kSystemLow[i];
        PaletteIndexMap[246 + i] = kSystemHigh[i];
        taken[kSystemLow[i]] = taken[kSystemHigh[i]] = true;
    }
    // The 236 middle positions take the standard indices not yet taken, in rising order. Since 0,
    // 1 and 5 are taken, positions 10, 11, 12 and 13 get 2, 3, 4 and 6.
    int next = 0;
    for (int system = 10; system < 246; ++system) {
        while (taken[next]) ++next;
        PaletteIndexMap[system] = uint8_t(next++);
    }
    for (int system = 0; system < 256; ++system) PaletteIndexTranslation[PaletteIndexMap[system]] = uint8_t(system);
}

// Answers the position in entries with the smallest squared RGB distance. On a tie the earlier
// entry wins, and an empty list answers 0, so callers must not use that as an index.
int NearestColorInList(uint8_t red, uint8_t green, uint8_t blue, const uint8_t* entries, int count) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = ColorTable256[entries[i]];
        const long dr = long(c[0]) - red, dg = long(c[1]) - green, db = long(c[2]) - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

// ColorTable256 must be filled first, because the reductions measure distances in it; later
// changes to the colours do not reach these tables until they are built again. A repeated call
// refills the same block, so pointers handed out earlier stay good.
bool BuildDepthTables() {
    if (!g_depth) g_depth = std::make_unique<DepthTableBlock>();
    DepthTableBlock& t = *g_depth;
    // Spreads four one-bit pixels over four bytes, leftmost pixel first: n = 5 (0101) gives 0,
    // 0xFF, 0, 0xFF.
    for (int n = 0; n < 16; ++n)
        for (int i = 0; i < 4; ++i) t.mono1To8[n][i] = (n >> (3 - i)) & 1 ? 0xFF : 0;
    for (int n = 0; n < 256; ++n) {
        for (int i = 0; i < 4; ++i) {
            // Each output byte holds two 4-bit pixels made from two source bits. For n = 0x40 the
            // first pair is 0 and 1, so the first byte is 0x0F and the rest are 0.
            const int high = (n >> (7 - 2 * i)) & 1, low = (n >> (6 - 2 * i)) & 1;
            t.mono1To4[n][i] = uint8_t((high ? 0xF0 : 0) | (low ? 0x0F : 0));
        }
        const bool highZero = (n >> 4) == 0, lowZero = (n & 0x0F) == 0;
        // The three tables tell in different forms which nibbles of n are zero. For n = 0x05 only
        // the high one is: flags 2, mask 0xF0, bytes 0xFF and 0.
        t.nibbleZeroFlags[n] = uint8_t((highZero ? 2 : 0) | (lowZero ? 1 : 0));
        t.nibbleZeroMask[n] = uint8_t((highZero ? 0xF0 : 0) | (lowZero ? 0x0F : 0));
        t.nibbleZeroBytes[n][0] = highZero ? 0xFF : 0;
        t.nibbleZeroBytes[n][1] = lowZero ? 0xFF : 0;
    }
    const std::vector<uint8_t> mono = ColorListOfMode(kColorModeMono);
    const std::vector<uint8_t> greys = ColorListOfMode(kColorModeGrey16);
    const std::vector<uint8_t> colours = ColorListOfMode(kColorModeColor16);
    for (int n = 0; n < 256; ++n) {
        const int high = n >> 4, low = n & 0x0F;
        // A source byte holds two pixels, so the result holds two bits, the left pixel in the
        // higher one: 0x0F is white then black and gives 1.
        t.grey4To1[n] = uint8_t(NearestOfMode(ColorMap16A[high], mono) << 1 | NearestOfMode(ColorMap16A[low], mono));
        t.grey4To8[n][0] = ColorMap16A[high];
        t.grey4To8[n][1] = ColorMap16A[low];
        t.grey4ToColor4[n] =
            uint8_t(NearestOfMode(ColorMap16A[high], colours) << 4 | NearestOfMode(ColorMap16A[low], colours));
        t.color4To1[n] = uint8_t(NearestOfMode(ColorMap16B[high], mono) << 1 | NearestOfMode(ColorMap16B[low], mono));
        t.color4To8[n][0] = ColorMap16B[high];
        t.color4To8[n][1] = ColorMap16B[low];
        t.color4ToGrey4[n] =
            uint8_t(NearestOfMode(ColorMap16B[high], greys) << 4 | NearestOfMode(ColorMap16B[low], greys));
        t.index8To1[n] = NearestOfMode(uint8_t(n), mono);
        t.index8ToGrey[n] = NearestOfMode(uint8_t(n), greys);
        t.index8ToColor[n] = NearestOfMode(uint8_t(n), colours);
    }
    // These point into g_depth's block and go null again in FreeDepthTables.
    NibbleZeroFlags = t.nibbleZeroFlags;
    NibbleZeroMask = t.nibbleZeroMask;
    NibbleZeroBytes = &t.nibbleZeroBytes[0][0];
    return true;
}

void FreeDepthTables() {
    g_depth.reset();
    NibbleZeroFlags = NibbleZeroMask = NibbleZeroBytes = nullptr;
}

// The code is 4 times the source format plus the destination format, counting one-bit as 0, 8-bit
// as 1, 16 greys as 2 and 16 colours as 3. Code 9 (2 * 4 + 1) turns greys into 8-bit. Equal
// formats have no table and answer null, as does any code before BuildDepthTables.
const uint8_t* DepthTable(int code) {
    if (!g_depth) return nullptr;
    DepthTableBlock& t = *g_depth;
    switch (code) {
    case 1: return &t.mono1To8[0][0];
    case 2:
    case 3: return &t.mono1To4[0][0];
    case 4: return t.index8To1;
    case 6: return t.index8ToGrey;
    case 7: return t.index8ToColor;
    case 8: return t.grey4To1;
    case 9: return &t.grey4To8[0][0];
    case 11: return t.grey4ToColor4;
    case 12: return t.color4To1;
    case 13: return &t.color4To8[0][0];
    case 14: return t.color4ToGrey4;
    default: return nullptr;
    }
}

// ---- Modes ---------------------------------------------------------------------

void SetUpColorModel(int displayBitsPerPixel, win::HWND frame) {
    // A second set-up first releases the palette of the first, which would otherwise leak when
    // g_palette is assigned.
    TearDownColorModel();
    BuildStandardColorTables();
    g_frame = frame;
    g_trueColor = displayBitsPerPixel > 8;
    // Depths above 8 count as 256 colours too, and g_trueColor tells them apart. Depths below 8
    // other than 4 fall to mono.
    g_displayMode = displayBitsPerPixel == 4 ? kColorModeColor16
                    : displayBitsPerPixel < 8 ? kColorModeMono
                                              : kColorMode256;
    g_drawingMode = g_displayMode;
    // The smaller modes work without a palette, so g_palette stays null and colour conversions use
    // plain RGB.
    if (g_displayMode != kColorMode256) return;
    std::vector<uint8_t> storage(sizeof(win::LOGPALETTE) + 256 * sizeof(win::PALETTEENTRY));
    auto* logical = reinterpret_cast<win::LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    if (!g_trueColor) {
        // The static colours are exactly the display's.
        win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        win::PALETTEENTRY system[256];
        win::GetSystemPaletteEntries(screen, 0, 256, system);
        win::DeleteDC(screen);
        for (int i = 0; i < 256; ++i) {
            // Only the first and last ten system entries are static colours. They go to their
            // standard places, for example system entry 9 to index 78, before the table is copied
            // into the logical palette below.
            if (i >= 10 && i < 246) continue;
            SetEntry(PaletteIndexMap[i], system[i].peRed, system[i].peGreen, system[i].peBlue);
        }
    }
    // Palette entry i is standard index i, not the system order. ColorToDevice depends on this
    // when it passes a standard index to PALETTEINDEX.
    for (int i = 0; i < 256; ++i)
        logical->palPalEntry[i] = {ColorTable256[i][0], ColorTable256[i][1], ColorTable256[i][2], 0};
    g_palette = SafeCreatePalette(logical);
    gfx::SetStandardPalette(g_palette);
    if (g_frame != nullptr && g_palette != nullptr) {
        win::HDC dc = win::GetDC(g_frame);
        if (dc != nullptr) {
            win::SelectPalette(dc, g_palette, win::FALSE);
            win::RealizePalette(dc);
            win::ReleaseDC(g_frame, dc);
        }
    }
}

void TearDownColorModel() {
    if (g_palette != nullptr) {
        // A palette still selected into a DC must not be deleted, so the current port's DC gets
        // the stock palette first.
        if (GraphicsPort* port = CurrentPort(); port != nullptr && port->dc != nullptr)
            win::SelectPalette(port->dc, static_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE)), win::TRUE);
        // Clears the shared pointer only if it is still this palette, so one set by others
        // survives.
        if (gfx::GetStandardPalette() == g_palette) gfx::SetStandardPalette(nullptr);
        win::DeleteObject(g_palette);
        g_palette = nullptr;
    }
    g_frame = nullptr;
}

int16_t DisplayColorMode() { return g_displayMode; }
bool IsTrueColorDisplay() { return g_trueColor; }
int16_t GetDrawingColorMode() { return g_drawingMode; }

void SetDrawingColorMode(int16_t mode) {
    // A mode outside 0 to 3 means the display's own mode.
    if (mode < 0 || mode > 3) mode = g_displayMode;
    if (mode == g_drawingMode) return;
    g_drawingMode = mode;
    // The new mode is stored before this, because UpdateWindow repaints the frame at once and the
    // painting must see it.
    if (g_frame != nullptr && win::IsWindow(g_frame)) {
        win::InvalidateRect(g_frame, nullptr, win::TRUE);
        win::UpdateWindow(g_frame);
    }
}

int DrawingModeBitsPerPixel() {
    switch (g_drawingMode) {
    case kColorModeMono: return 1;
    case kColorMode256: return 8;
    default: return 4;
    }
}

int ColorCountOfMode(int16_t mode) {
    // Here a mode outside 0 to 3 means the current drawing mode, unlike in SetDrawingColorMode.
    if (mode < 0 || mode > 3) mode = g_drawingMode;
    switch (mode) {
    case kColorModeMono: return 2;
    case kColorMode256: return 256;
    default: return 16;
    }
}

int16_t EffectiveColorMode(int16_t objectMode) {
    // Mono on either side wins, and a 256-colour object comes down to the drawing mode. A 16-grey
    // or 16-colour object keeps its own mode unless drawing is mono.
    if (objectMode == kColorModeMono || g_drawingMode == kColorModeMono) return kColorModeMono;
    if (objectMode == kColorMode256 && g_drawingMode != kColorMode256) return g_drawingMode;
    return objectMode;
}

win::HPALETTE GetStandardPalette() { return g_palette; }

// ---- Conversions -----------------------------------------------------------------

RgbColor RgbToRgb16(uint8_t red, uint8_t green, uint8_t blue) {
    // Multiplying by 257 repeats the byte, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080, and
    // both ends of the range are reached.
    return RgbColor{uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)};
}

void IndexColorToRgb16(ColorValue color, RgbColor* out) {
    if (IsPaletteColor(color)) {
        const uint8_t* c = ColorTable256[PaletteIndexOf(color)];
        *out = RgbToRgb16(c[0], c[1], c[2]);
    } else {
        *out = RgbToRgb16(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16));
    }
}

void ColorToRgb16(ColorValue color, RgbColor* out) { IndexColorToRgb16(color, out); }

// Catches static colours that lie off the cube and ramps, by their levels. Index 248 (0xA0, 0xA0,
// 0xA4) has levels 6, 6, 5. Answers -1 for other levels.
int SpecialLevelEntry(int red, int green, int blue) {
    if (red == 0 && green == 0 && blue >= 1 && blue <= 3) return 1;
    if (red == 6 && green == 6 && blue == 5) return 248;
    if (red == 4 && green == 2 && blue == 4) return 37;
    return -1;
}

ColorValue NearestStandardIndex(const RgbColor& rgb) {
    const int r = ChannelLevel(rgb.red), g = ChannelLevel(rgb.green), b = ChannelLevel(rgb.blue);
    const int special = SpecialLevelEntry(r, g, b);
    if (special >= 0) return PaletteColor(special);
    // Cube levels lie at 0, 3, 6, 9, 12 and 15, and (level + 1) / 3 rounds to the nearest: 4 goes
    // to step 1, 5 to step 2. f is the rounded mean of the three levels, used for the grey ramp.
    const int e = ((r + 1) / 3 * 6 + (g + 1) / 3) * 6 + (b + 1) / 3;
    const int f = (r + g + b + 1) / 3;
    int entry = e;
    if (e == 215) {
        // Step 5 in all channels would be cube black, but index 215 is the first red ramp entry.
        // Here each level is 14 or 15: two or more at 14 give the darkest grey, a single one the
        // darkest ramp entry of its channel, and none gives black.
        entry = f == 14 ? 254 : r == 14 ? 224 : g == 14 ? 234 : b == 14 ? 244 : 255;
    } else if (g > 13 && b > 13 && r % 3 != 0) {
        // With green and blue near zero, a red level between cube steps has a ramp entry: level 4
        // gives 215 + 8 / 3 = 217, which is red 0xBB. Levels divisible by 3 are already in the
        // cube.
        entry = 215 + 2 * r / 3;
    } else if (r > 13 && b > 13 && g % 3 != 0) {
        entry = 225 + 2 * g / 3;
    } else if (r > 13 && g > 13 && b % 3 != 0) {
        entry = 235 + 2 * b / 3;
    } else if (((r == f) + (g == f) + (b == f)) >= 2 && f % 3 != 0) {
        // When at least two channels equal the mean, the colour is close to grey: levels 4, 4, 4
        // give 245 + 8 / 3 = 247.
        entry = 245 + 2 * f / 3;
    }
    return PaletteColor(entry);
}

ColorValue RgbToColorValue(const RgbColor& rgb) {
    const uint8_t r = uint8_t(rgb.red >> 8), g = uint8_t(rgb.green >> 8), b = uint8_t(rgb.blue >> 8);
    // An exact match comes first, because the level arithmetic can miss table entries that are off
    // its grid. Only the high bytes count, so 0xFF00 and 0xFFFF match alike, and the lowest of
    // equal entries wins.
    for (int i = 0; i < 256; ++i)
        if (ColorTable256[i][0] == r && ColorTable256[i][1] == g && ColorTable256[i][2] == b) return PaletteColor(i);
    return NearestStandardIndex(rgb);
}

ColorValue RgbBytesToColorValue(uint8_t red, uint8_t green, uint8_t blue) {
    return RgbToColorValue(RgbToRgb16(red, green, blue));
}

void PixelValueToRgb16(int pixel, int16_t mode, RgbColor* out) {
    IndexColorToRgb16(PixelValueToColor(pixel, mode), out);
}

// The pixel value comes back as a palette colour, so black in mono gives PaletteColor(1). There is
// no search for a near colour: an index the mode lacks answers -1.
int32_t ColorToPixelValue(ColorValue color, int16_t mode) {
    const uint8_t index = PaletteIndexOf(color);
    switch (mode) {
    case kColorModeMono: return index == 255 ? int32_t(PaletteColor(1)) : index == 0 ? int32_t(PaletteColor(0)) : -1;
    case kColorModeGrey16:
    case kColorModeColor16: {
        const uint8_t* map = mode == kColorModeGrey16 ? ColorMap16A : ColorMap16B;
        for (int i = 0; i < 16; ++i)
            if (map[i] == index) return int32_t(PaletteColor(i));
        return -1;
    }
    default: return int32_t(PaletteColor(index));
    }
}

ColorValue PixelValueToColor(int pixel, int16_t mode) {
    switch (mode) {
    case kColorModeMono: return PaletteColor(pixel != 0 ? 255 : 0);
    // The mask keeps any pixel value inside the 16-entry map.
    case kColorModeGrey16: return PaletteColor(ColorMap16A[pixel & 15]);
    case kColorModeColor16: return PaletteColor(ColorMap16B[pixel & 15]);
    default: return PaletteColor(pixel & 0xFF);
    }
}

win::COLORREF ColorToRgb(ColorValue color) {
    if (!IsPaletteColor(color)) return color & 0x00FFFFFF;
    const uint8_t* c = ColorTable256[PaletteIndexOf(color)];
    return win::RGB(c[0], c[1], c[2]);
}

win::COLORREF ColorToDevice(ColorValue color, bool printer) {
    // PALETTEINDEX has meaning only with the standard palette selected in the DC, so a printer
    // gets the RGB value instead.
    if (IsPaletteColor(color)) return printer ? ColorToRgb(color) : win::PALETTEINDEX(PaletteIndexOf(color));
    return color & 0x00FFFFFF;
}

// ---- The current port's colours ------------------------------------------------------

namespace {

// On a 256-colour display, palette white and black are drawn as plain RGB.
ColorValue DisplayForm(ColorValue color) {
    if (g_displayMode == kColorMode256) {
        if (color == kPaletteWhite) return kRgbWhite;
        if (color == kPaletteBlack) return kRgbBlack;
    }
    return color;
}

}  // namespace

void SetPortForeColor(ColorValue color) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    // Converted before the comparison, since the port stores the converted form. Setting palette
    // black on a 256-colour display therefore reads back as kRgbBlack, and setting it twice marks
    // no second change.
    color = DisplayForm(color);
    if (port->foreColor == color) return;
    port->foreColor = color;
    port->changes |= kChangeForeColor;
}

void SetPortBackColor(ColorValue color) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    color = DisplayForm(color);
    if (port->backColor == color) return;
    port->backColor = color;
    port->changes |= kChangeBackColor;
}

ColorValue GetPortForeColor() {
    GraphicsPort* port = CurrentPort();
    return port != nullptr ? port->foreColor : kRgbBlack;
}

ColorValue GetPortBackColor() {
    GraphicsPort* port = CurrentPort();
    return port != nullptr ? port->backColor : kRgbWhite;
}

void SetPortForeRgb(const RgbColor& rgb) { SetPortForeColor(RgbToDeviceColor(rgb)); }
void SetPortBackRgb(const RgbColor& rgb) { SetPortBackColor(RgbToDeviceColor(rgb)); }
void GetPortForeRgb(RgbColor* out) { DeviceColorToRgb16(GetPortForeColor(), out); }
void GetPortBackRgb(RgbColor* out) { DeviceColorToRgb16(GetPortBackColor(), out); }

void SetPortColors(ColorValue back, ColorValue fore) {
    const bool keepPalette = g_displayMode == kColorMode256;
    // 0xFFFFFFFF leaves that colour as it is. Below 256 colours, palette colours are turned into
    // RGB before they are stored.
    if (back != 0xFFFFFFFF) SetPortBackColor(keepPalette ? back : ColorToRgb(back));
    if (fore != 0xFFFFFFFF) SetPortForeColor(keepPalette ? fore : ColorToRgb(fore));
}

void SetPortNormalColors() { SetPortColors(kPaletteWhite, kPaletteBlack); }

void SwapPortColors() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    std::swap(port->foreColor, port->backColor);
    // Both colours are marked changed even if they were equal.
    port->changes |= kChangeForeColor | kChangeBackColor;
}

void DeviceColorToRgb16(ColorValue color, RgbColor* out) {
    win::COLORREF rgb = color & 0x00FFFFFF;
    // Reads the logical palette itself when there is one, and otherwise the standard table. The
    // channels are shifted, not repeated, so 0xFF becomes 0xFF00 here but 0xFFFF in RgbToRgb16.
    if (IsPaletteColor(color) && g_displayMode == kColorMode256 && g_palette != nullptr) {
        win::PALETTEENTRY entry{};
        win::GetPaletteEntries(g_palette, PaletteIndexOf(color), 1, &entry);
        rgb = win::RGB(entry.peRed, entry.peGreen, entry.peBlue);
    } else if (IsPaletteColor(color)) {
        rgb = ColorToRgb(color);
    }
    *out = RgbColor{uint16_t(win::GetRValue(rgb) << 8), uint16_t(win::GetGValue(rgb) << 8),
                    uint16_t(win::GetBValue(rgb) << 8)};
}

ColorValue RgbToDeviceColor(const RgbColor& rgb) {
    const win::COLORREF color = win::RGB(rgb.red >> 8, rgb.green >> 8, rgb.blue >> 8);
    if (g_displayMode == kColorMode256 && g_palette != nullptr)
        return kPaletteColorFlag + win::GetNearestPaletteIndex(g_palette, color);
    return color;
}

void GetPixelRgb(PortPoint point, RgbColor* out) {
    win::COLORREF color = win::RGB(255, 255, 255);
    if (GraphicsPort* port = CurrentPort(); port != nullptr && port->dc != nullptr) {
        const win::POINT device = LocalToDevice(point.h, point.v);
        // GetPixel answers CLR_INVALID, all bits set, for a point outside the clip, which reads as
        // white just like a missing port.
        color = win::GetPixel(port->dc, device.x, device.y);
    }
    *out = RgbColor{uint16_t(win::GetRValue(color) << 8), uint16_t(win::GetGValue(color) << 8),
                    uint16_t(win::GetBValue(color) << 8)};
}

bool IsPixelSet(int16_t h, int16_t v) {
    RgbColor rgb;
    GetPixelRgb(PortPoint{v, h}, &rgb);
    // Any colour other than full white counts as set, even a very light grey.
    return !(rgb.red >> 8 == 0xFF && rgb.green >> 8 == 0xFF && rgb.blue >> 8 == 0xFF);
}

ColorValue GetPixelColor(PortPoint point) {
    RgbColor rgb;
    GetPixelRgb(point, &rgb);
    return RgbToColorValue(rgb);
}
