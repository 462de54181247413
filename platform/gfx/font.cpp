// Font objects, stock fonts, realisation for a DC, metrics and face names.
#include "platform/gfx/font.h"

#include <algorithm>
#include <cstring>


namespace gfx {
namespace {

// What MakeStockFont copies into a LOGFONT; the fields not listed stay zero. A positive height is
// the cell height and a negative one the character height, as in the -13 of ANSI_FIXED_FONT.
struct StockFontSpec {
    int index;
    int32_t height;
    int32_t weight;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    const char* face;
};

// The stock fonts, as the screen of the old system had them at 96 dpi.
constexpr StockFontSpec kStockFonts[] = {
    {win::SYSTEM_FONT, 16, win::FW_BOLD, win::ANSI_CHARSET, win::VARIABLE_PITCH | win::FF_SWISS, "System"},
    {win::DEVICE_DEFAULT_FONT, 16, win::FW_BOLD, win::ANSI_CHARSET, win::VARIABLE_PITCH | win::FF_SWISS, "System"},
    {win::ANSI_VAR_FONT, 13, win::FW_NORMAL, win::ANSI_CHARSET, win::VARIABLE_PITCH | win::FF_SWISS, "MS Sans Serif"},
    {win::ANSI_FIXED_FONT, -13, win::FW_NORMAL, win::ANSI_CHARSET, win::FIXED_PITCH | win::FF_MODERN, "Courier New"},
    {win::OEM_FIXED_FONT, 15, win::FW_NORMAL, win::OEM_CHARSET, win::FIXED_PITCH | win::FF_MODERN, "Terminal"},
    {win::SYSTEM_FIXED_FONT, 15, win::FW_NORMAL, win::ANSI_CHARSET, win::FIXED_PITCH | win::FF_MODERN, "Fixedsys"},
};

// Clearing the whole field first means the copy, at most LF_FACESIZE - 1 bytes, is always
// terminated. A null source leaves the name empty, which MapFaceName takes as the system face.
void CopyFaceName(char* destination, const char* source) {
    std::memset(destination, 0, win::LF_FACESIZE);
    if (!source) return;
    size_t n = strnlen(source, win::LF_FACESIZE - 1);
    std::memcpy(destination, source, n);
}

// Logical length for a device length along y (rounded), by the DC's scale.
int32_t LogicalLengthY(const DeviceContext* dc, int32_t device) {
    constexpr int64_t kUnit = 1 << 16;
    // Measures the scale by converting a length of 65536, then divides by it, rounding halves away
    // from zero. At two pixels per unit scaled is 131072, so a device length of 5 gives (327680 +
    // 65536) / 131072 = 3, and -5 gives -3. The product needs 64 bits.
    int64_t scaled = ToDeviceLengthY(dc, kUnit);
    // A scale of zero or less cannot be inverted, so the length comes back unchanged.
    if (scaled <= 0 || scaled == kUnit) return device;
    int64_t n = int64_t{device} * kUnit;
    return static_cast<int32_t>(n >= 0 ? (n + scaled / 2) / scaled : -((-n + scaled / 2) / scaled));
}

int32_t LogicalLengthX(const DeviceContext* dc, int32_t device) {
    constexpr int64_t kUnit = 1 << 16;
    int64_t scaled = ToDeviceLengthX(dc, kUnit);
    if (scaled <= 0 || scaled == kUnit) return device;
    int64_t n = int64_t{device} * kUnit;
    return static_cast<int32_t>(n >= 0 ? (n + scaled / 2) / scaled : -((-n + scaled / 2) / scaled));
}

}  // namespace

// Without a buffer it reports the size needed. Otherwise it copies the leading bytes that fit and
// returns their number; a negative size counts as 0.
int FontObject::getObject(int size, void* out) const {
    constexpr int kSize = static_cast<int>(sizeof(win::LOGFONT));
    if (!out) return kSize;
    int n = std::clamp(size, 0, kSize);
    std::memcpy(out, &logFont, static_cast<size_t>(n));
    return n;
}

// Each call makes a new object, so the caller has to keep the result, as RealizeDCFont does in its
// static. An index outside kStockFonts gives null.
win::HFONT MakeStockFont(int index) {
    for (const StockFontSpec& spec : kStockFonts) {
        if (spec.index != index) continue;
        win::LOGFONT lf{};
        lf.lfHeight = spec.height;
        lf.lfWeight = spec.weight;
        lf.lfCharSet = spec.charSet;
        lf.lfPitchAndFamily = spec.pitchAndFamily;
        CopyFaceName(lf.lfFaceName, spec.face);
        // Stock objects exist for the whole run; the creation hook does not apply.
        FontObject* font = new FontObject();
        font->logFont = lf;
        RegisterObject(font);
        return font;
    }
    return nullptr;
}

win::FontRequest DeviceFontRequest(const DeviceContext* dc, const win::LOGFONT& lf) {
    win::FontRequest r;
    r.faceName.assign(lf.lfFaceName, strnlen(lf.lfFaceName, win::LF_FACESIZE));
    auto scaleY = [&](int32_t v) -> int32_t {
        // The magnitude is scaled and the sign put back afterwards, because the sign tells cell
        // height from character height: at two pixels per unit -13 becomes -26. Widening before
        // negating keeps the lowest 32-bit value from overflowing. A height of 0 stays 0, the
        // request for the default.
        int64_t magnitude = ToDeviceLengthY(dc, v < 0 ? -int64_t{v} : int64_t{v});
        // A height that maps to nothing still asks for the smallest font, not the default.
        if (v != 0 && magnitude == 0) magnitude = 1;
        magnitude = std::min<int64_t>(magnitude, win::kMaxFontPixelHeight);
        return static_cast<int32_t>(v < 0 ? -magnitude : magnitude);
    };
    r.height = scaleY(lf.lfHeight);
    r.width = lf.lfWidth > 0 ? static_cast<int32_t>(std::min<int64_t>(
                                   ToDeviceLengthX(dc, lf.lfWidth), win::kMaxFontPixelHeight))
                             : 0;
    r.weight = lf.lfWeight;
    // Reduced to true or false, so that flags of 1 and 255 give equal requests and RealizeDCFont
    // can reuse its font.
    r.italic = lf.lfItalic != 0;
    r.underline = lf.lfUnderline != 0;
    r.strikeOut = lf.lfStrikeOut != 0;
    r.charSet = lf.lfCharSet;
    r.pitchAndFamily = lf.lfPitchAndFamily;
    return r;
}

// The returned pointer belongs to the font object. Realising that object for a different request
// replaces it, so use it at once and do not keep it.
win::RealizedFont* RealizeDCFont(DeviceContext* dc) {
    FontObject* font = LiveObject<FontObject>(dc->state.font, ObjectKind::Font);
    if (!font) font = LiveObject<FontObject>(win::GetStockObject(win::SYSTEM_FONT), ObjectKind::Font);
    if (!font) {
        // No stock font at all (it could not be made): a private system font.
        static FontObject* fallback = static_cast<FontObject*>(MakeStockFont(win::SYSTEM_FONT));
        font = fallback;
    }
    win::FontRequest request = DeviceFontRequest(dc, font->logFont);
    // A font object remembers one realisation. The request holds sizes in device pixels, so a
    // changed DC scale makes it differ and forces a new one.
    if (!font->realized || !(font->realizedFor == request)) {
        font->realized = win::RealizedFont::Get(request);
        font->realizedFor = request;
    }
    return font->realized.get();
}

int32_t DeviceToLogicalY(const DeviceContext* dc, int32_t device) { return LogicalLengthY(dc, device); }
int32_t DeviceToLogicalX(const DeviceContext* dc, int32_t device) { return LogicalLengthX(dc, device); }

}  // namespace gfx

namespace win {

HFONT CreateFontIndirect(const LOGFONT* logFont) {
    if (!logFont) return nullptr;
    gfx::FontObject* font = gfx::NewObject<gfx::FontObject>();
    if (!font) return nullptr;
    font->logFont = *logFont;
    // The name is cut to the record's size, always terminated.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return font;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with zero before narrowing: a flag of 256 would become 0 in a plain cast to BYTE,
    // but gives 1 here.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    gfx::CopyFaceName(lf.lfFaceName, faceName);
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc || !tm) return FALSE;
    const FontMetrics& m = gfx::RealizeDCFont(dc)->Metrics();
    // The metrics are in device pixels, so heights go back through the y scale and widths through
    // the x scale: 32 pixels at two per unit are reported as 16.
    auto y = [&](int32_t v) { return gfx::DeviceToLogicalY(dc, v); };
    auto x = [&](int32_t v) { return gfx::DeviceToLogicalX(dc, v); };
    *tm = TEXTMETRIC{};
    tm->tmHeight = y(m.height);
    tm->tmAscent = y(m.ascent);
    tm->tmDescent = y(m.descent);
    tm->tmInternalLeading = y(m.internalLeading);
    tm->tmExternalLeading = y(m.externalLeading);
    tm->tmAveCharWidth = x(m.aveCharWidth);
    tm->tmMaxCharWidth = x(m.maxCharWidth);
    tm->tmWeight = m.weight;
    tm->tmOverhang = x(m.overhang);
    tm->tmDigitizedAspectX = dc->dpiX;
    tm->tmDigitizedAspectY = dc->dpiY;
    tm->tmFirstChar = m.firstChar;
    tm->tmLastChar = m.lastChar;
    tm->tmDefaultChar = m.defaultChar;
    tm->tmBreakChar = m.breakChar;
    tm->tmItalic = m.italic;
    tm->tmUnderlined = m.underlined;
    tm->tmStruckOut = m.struckOut;
    tm->tmPitchAndFamily = m.pitchAndFamily;
    tm->tmCharSet = m.charSet;
    return TRUE;
}

int GetTextFace(HDC hdc, int count, char* name) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc) return 0;
    const std::string& face = gfx::RealizeDCFont(dc)->FaceName();
    // This answer counts the terminator, the one after a copy does not. For "Courier New" a null
    // name gives 12, while a count of 8 copies "Courier" and returns 7.
    if (!name) return static_cast<int>(face.size()) + 1;
    if (count <= 0) return 0;
    size_t n = std::min(face.size(), static_cast<size_t>(count - 1));
    std::memcpy(name, face.data(), n);
    name[n] = 0;
    return static_cast<int>(n);
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    // The limit of 255 keeps the cast to uint8_t exact. The array must hold last - first + 1
    // entries, so 65 to 90 needs 26.
    if (!dc || !widths || first > last || last > 255) return FALSE;
    RealizedFont* font = gfx::RealizeDCFont(dc);
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = gfx::DeviceToLogicalX(dc, font->Advance(static_cast<uint8_t>(c)));
    return TRUE;
}

}  // namespace win
