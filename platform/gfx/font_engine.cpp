// Font realisation with FreeType: choosing the strike or outline face, metrics,
// and the monochrome glyph cache.
//
// Synthetic styles: a face is emboldened only when the weight asked for is
// FW_SEMIBOLD or more and the chosen face is lighter than that; it is slanted
// only when italic is asked for and the face is upright. Emboldening widens each
// glyph by one pixel (the mask ORed with itself one pixel to the right) and its
// advance by one, the old rule for bitmap fonts, used for outline faces too so
// that both kinds behave alike. Slanting shears by a quarter: outlines through a
// FreeType transform, bitmap strikes row by row; the advance stays and the
// top-right lean is reported as the overhang.
#include "platform/gfx/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/face_map.h"
#include "platform/gfx/font_constants.h"
#include "platform/gfx/text_cp1252.h"

namespace win {
namespace {

// Fonts no one holds stay cached up to this many.
constexpr size_t kFontCacheLimit = 64;
// ... and while their glyphs take no more than this many bytes together (a
// font at the largest size holds up to 32 MB of masks).
constexpr size_t kUnheldGlyphBudget = size_t{64} << 20;
// The italic shear: x moves right by y / kShearDivisor.
constexpr int32_t kShearDivisor = 4;
constexpr FT_Fixed kShear = 0x10000 / kShearDivisor;
// The screen resolution the layer's DCs report; bitmap strikes made for it win.
constexpr int kScreenDpi = 96;

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

int32_t RoundDiv(int64_t numerator, int64_t denominator) {
    if (denominator <= 0) return 0;
    if (numerator >= 0) return static_cast<int32_t>((numerator + denominator / 2) / denominator);
    return -static_cast<int32_t>((-numerator + denominator / 2) / denominator);
}

int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The requested height after the default and the clamp, in device pixels.
int32_t EffectiveHeight(int32_t height, int32_t defaultHeight) {
    if (height == 0) return -defaultHeight;
    int64_t magnitude = height < 0 ? -static_cast<int64_t>(height) : height;
    magnitude = std::clamp<int64_t>(magnitude, 1, kMaxFontPixelHeight);
    return height < 0 ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

bool IsBold(int32_t weight) { return weight >= FW_SEMIBOLD; }

// Frequencies of 'a' to 'z' and the space in English text, per mille: the old
// definition of a face's average character width.
constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                              56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};

// The weighted average advance in font units, from the unhinted outlines; 0 for
// faces without the letters.
int64_t WeightedAverageUnits(FT_Face face) {
    int64_t sum = 0;
    for (int i = 0; i < 27; ++i) {
        FT_UInt index = FT_Get_Char_Index(face, i < 26 ? 'a' + i : ' ');
        FT_Fixed advance = 0;
        if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
        sum += kWeights[i] * int64_t{advance};
    }
    return sum / 1000;
}

// Family bits from the face's PANOSE classification.
uint8_t FamilyFromPanose(const TT_OS2* os2, bool fixedPitch) {
    if (fixedPitch) return FF_MODERN;
    if (!os2) return FF_DONTCARE;
    switch (os2->panose[0]) {
    case 2:  // Latin text: serif style 11 to 13 are the sans styles
        return (os2->panose[1] >= 11 && os2->panose[1] <= 13) ? FF_SWISS : FF_ROMAN;
    case 3: return FF_SCRIPT;
    case 4:
    case 5: return FF_DECORATIVE;
    default: return FF_DONTCARE;
    }
}

}  // namespace

enum class CharLookup { Winfnt, Symbol, SymbolDirect, Unicode };

struct RealizedFont::Impl {
    FT_Face face = nullptr;
    CharLookup lookup = CharLookup::Unicode;
    FT_Int32 loadFlags = 0;
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

RealizedFont::RealizedFont() : impl_(std::make_unique<Impl>()) {}
RealizedFont::~RealizedFont() = default;

namespace {
std::vector<std::shared_ptr<RealizedFont>>& FontCache() {
    static std::vector<std::shared_ptr<RealizedFont>> cache;
    return cache;
}
std::vector<FontRequest>& FontCacheKeys() {
    static std::vector<FontRequest> keys;
    return keys;
}
}  // namespace

std::shared_ptr<RealizedFont> RealizedFont::Get(const FontRequest& request) {
    auto& cache = FontCache();
    auto& keys = FontCacheKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == request) {
            // Move to the back: the front holds the least recently used.
            std::shared_ptr<RealizedFont> font = cache[i];
            if (i + 1 != keys.size()) {
                cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
                FontRequest key = keys[i];
                keys.erase(keys.begin() + static_cast<ptrdiff_t>(i));
                cache.push_back(font);
                keys.push_back(std::move(key));
            }
            return font;
        }
    }
    std::shared_ptr<RealizedFont> font(new RealizedFont());
    font->Realize(request);
    size_t unheldBytes = 0;
    for (const auto& f : cache)
        if (f.use_count() == 1) unheldBytes += f->GlyphBytes();
    for (size_t i = 0; (cache.size() >= kFontCacheLimit || unheldBytes > kUnheldGlyphBudget) &&
                       i < cache.size();) {
        if (cache[i].use_count() == 1) {
            unheldBytes -= cache[i]->GlyphBytes();
            cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
            keys.erase(keys.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    cache.push_back(font);
    keys.push_back(request);
    return font;
}

void RealizedFont::ReleaseUnused() {
    auto& cache = FontCache();
    auto& keys = FontCacheKeys();
    for (size_t i = 0; i < cache.size();) {
        if (cache[i].use_count() == 1) {
            cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
            keys.erase(keys.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void RealizedFont::Realize(const FontRequest& asked) {
    const FaceMapRow& row = MapFaceName(asked.faceName, asked.charSet, asked.pitchAndFamily);
    faceName_ = row.reportedName;
    FontRequest request = asked;
    request.height = EffectiveHeight(asked.height, row.defaultHeight);
    request.weight = asked.weight <= 0 ? FW_NORMAL : std::min<int32_t>(asked.weight, 1000);
    request.width = std::clamp<int32_t>(asked.width, 0, kMaxFontPixelHeight);

    if (row.bitmapFamily && TryBitmapStrike(request, row.bitmapFamily)) return;
    if (OpenOutline(request, row.outlineFamily)) return;
    FaceFile any;
    if (FindAnyOutlineFace(&any) && OpenOutline(request, any.family.c_str())) return;
    SetEmptyFont(request.height < 0 ? -request.height : request.height);
    FinishMetrics(request);
}

bool RealizedFont::TryBitmapStrike(const FontRequest& request, const char* family) {
    FT_Library lib = Library();
    if (!lib) return false;
    struct Candidate {
        FaceFile file;
        int strike;
        int score;
        int charSet;
    };
    std::vector<Candidate> candidates;
    std::vector<std::pair<std::string, int>> fileSets;  // every (file, character set) seen
    const uint8_t wantedSet = request.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : request.charSet;
    for (const FaceFile& file : ListWineFaces(family)) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, file.path.c_str(), file.index, &face) != 0) continue;
        // Only .fon strikes count: their headers carry the old metrics. The
        // bitmap-only TrueType copies of the same faces in fonts-wine give no
        // internal leading, so their sizes cannot be matched to the old heights.
        FT_WinFNT_HeaderRec header;
        const bool usable = !FT_IS_SCALABLE(face) && FT_Get_WinFNT_Header(face, &header) == 0;
        FT_Done_Face(face);
        if (!usable) continue;
        fileSets.emplace_back(file.path, header.charset);
        const int cell = header.pixel_height;
        const int charHeight = header.pixel_height - header.internal_leading;
        const bool fits = request.height < 0 ? charHeight == -request.height : cell == request.height;
        if (!fits) continue;
        int score = 0;
        // Strikes drawn for another screen resolution come after ours.
        if (header.vertical_resolution != kScreenDpi) score += 2;
        // fonts-wine ships the dialog faces once per code page (and far-eastern
        // ones whose upper half is double-byte): only the set asked for will do,
        // or the ANSI one when another set has no strike.
        if (header.charset != wantedSet && header.charset != ANSI_CHARSET) continue;
        if (header.charset != wantedSet) score += 32;
        if (IsBold(header.weight) != IsBold(request.weight)) score += 16;
        if ((header.italic != 0) != request.italic) score += 8;
        FaceFile chosen = file;
        chosen.weight = header.weight;
        chosen.italic = header.italic != 0;
        // A .fon face holds one strike.
        candidates.push_back(Candidate{chosen, 0, score, header.charset});
    }
    // A file that also holds faces of other character sets (the Latin part of a
    // far-eastern system font) yields to one made for the set alone.
    for (Candidate& c : candidates)
        for (const auto& [path, charSet] : fileSets)
            if (path == c.file.path && charSet != c.charSet) {
                c.score += 4;
                break;
            }
    const Candidate* bestPtr = nullptr;
    for (const Candidate& c : candidates)
        if (!bestPtr || c.score < bestPtr->score) bestPtr = &c;
    bool haveBest = bestPtr != nullptr;
    Candidate best = haveBest ? *bestPtr : Candidate{};
    if (!haveBest) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, best.file.path.c_str(), best.file.index, &face) != 0) return false;
    if (FT_Select_Size(face, best.strike) != 0) {
        FT_Done_Face(face);
        return false;
    }
    impl_->face = face;
    // The one map of a .fon face is by byte value, and FreeType does not pick it.
    impl_->lookup = CharLookup::Winfnt;
    if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
    impl_->loadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    filePath_ = best.file.path;
    bitmapStrike_ = true;
    syntheticBold_ = IsBold(request.weight) && !IsBold(best.file.weight);
    syntheticItalic_ = request.italic && !best.file.italic;
    ppem_ = face->size ? face->size->metrics.y_ppem : 0;
    MeasureBitmap(request);
    FinishMetrics(request);
    return true;
}

bool RealizedFont::OpenOutline(const FontRequest& request, const char* family) {
    FT_Library lib = Library();
    FaceFile file;
    if (!lib || !family || !FindOutlineFace(family, request.weight, request.italic, &file)) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.path.c_str(), file.index, &face) != 0) return false;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return false;
    }
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int64_t winAscent = face->ascender, winDescent = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    int64_t cellUnits = std::max<int64_t>(1, winAscent + winDescent);
    int32_t ppem = request.height < 0 ? -request.height
                                      : RoundDiv(int64_t{request.height} * face->units_per_EM, cellUnits);
    ppem = std::clamp<int32_t>(ppem, 1, kMaxFontPixelHeight);
    int32_t xppem = ppem;
    if (request.width > 0) {
        // The width asked for is the average the metrics report, so scale by
        // the same weighted average, in font units.
        int64_t averageUnits = WeightedAverageUnits(face);
        if (averageUnits <= 0 && os2 && os2->version != 0xFFFF) averageUnits = os2->xAvgCharWidth;
        if (averageUnits > 0)
            xppem = std::clamp<int32_t>(
                RoundDiv(int64_t{request.width} * face->units_per_EM, averageUnits), 1,
                4 * kMaxFontPixelHeight);
    }
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem)) != 0) {
        FT_Done_Face(face);
        return false;
    }
    impl_->face = face;
    filePath_ = file.path;
    ppem_ = ppem;
    int faceWeight = os2 && os2->version != 0xFFFF ? os2->usWeightClass : file.weight;
    bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 || file.italic;
    syntheticBold_ = IsBold(request.weight) && !IsBold(faceWeight);
    syntheticItalic_ = request.italic && !faceItalic;

    bool symbolFace = os2 && os2->version != 0xFFFF && (os2->ulCodePageRange1 & 0x80000000u) != 0;
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
        impl_->lookup = CharLookup::Symbol;
    } else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        // Symbol faces with a Unicode map keep their symbols at the byte values.
        impl_->lookup = symbolFace ? CharLookup::SymbolDirect : CharLookup::Unicode;
    } else {
        impl_->lookup = CharLookup::SymbolDirect;
    }
    impl_->loadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (syntheticItalic_) {
        // The shear applies to outlines only, so embedded strikes are passed over.
        impl_->loadFlags |= FT_LOAD_NO_BITMAP;
        FT_Matrix shear = {0x10000, kShear, 0, 0x10000};
        FT_Set_Transform(face, &shear, nullptr);
    }

    // Metrics in the old scalable-font manner: the cell spans the Windows ascent
    // and descent of the OS/2 table; the internal leading is what the cell has
    // beyond the em; the external leading is the line gap the cell leaves out.
    FontMetrics& m = metrics_;
    const int64_t upem = face->units_per_EM;
    // The cell is rounded as a whole, so that asking for a cell height gives it.
    m.height = RoundDiv((winAscent + winDescent) * ppem, upem);
    m.ascent = RoundDiv(winAscent * ppem, upem);
    m.descent = m.height - m.ascent;
    m.internalLeading = std::max(0, m.height - ppem);
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea) {
        int64_t gap = int64_t{hhea->Line_Gap} - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        m.externalLeading = std::max(0, RoundDiv(gap * ppem, upem));
    }
    m.aveCharWidth = WeightedAverageWidth();
    if (m.aveCharWidth <= 0) {
        if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
            m.aveCharWidth = RoundDiv(int64_t{os2->xAvgCharWidth} * xppem, upem);
        else
            m.aveCharWidth = Advance('x');
    }
    m.maxCharWidth = RoundDiv(int64_t{face->max_advance_width} * xppem, upem);
    m.weight = faceWeight;
    m.italic = request.italic || faceItalic;
    bool fixedPitch = FT_IS_FIXED_WIDTH(face);
    m.pitchAndFamily = static_cast<uint8_t>(FamilyFromPanose(os2, fixedPitch) | TMPF_VECTOR |
                                            TMPF_TRUETYPE | (fixedPitch ? 0 : TMPF_FIXED_PITCH));
    bool symbolCharset = symbolFace || impl_->lookup == CharLookup::Symbol;
    m.charSet = symbolCharset ? SYMBOL_CHARSET : ANSI_CHARSET;
    m.firstChar = 32;
    m.lastChar = 255;
    m.defaultChar = 31;
    m.breakChar = 32;
    m.underlineThickness = std::max(1, RoundDiv(int64_t{face->underline_thickness} * ppem, upem));
    int32_t underlineCentre = RoundDiv(-int64_t{face->underline_position} * ppem, upem);
    m.underlinePosition = std::max(1, underlineCentre - m.underlineThickness / 2);
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        m.strikeOutThickness = std::max(1, RoundDiv(int64_t{os2->yStrikeoutSize} * ppem, upem));
        m.strikeOutPosition = RoundDiv(int64_t{os2->yStrikeoutPosition} * ppem, upem);
    } else {
        m.strikeOutThickness = m.underlineThickness;
        m.strikeOutPosition = (m.ascent - m.internalLeading) / 3 + m.strikeOutThickness;
    }
    FinishMetrics(request);
    return true;
}

// The average width the old way: the lower-case letters and the space weighted
// by their frequency in English text (per mille), from the rendered advances.
// Newer faces average over all their glyphs in the OS/2 table instead, which
// would make default tab stops wider than the callers expect.
int32_t RealizedFont::WeightedAverageWidth() {
    int64_t sum = 0;
    for (int i = 0; i < 27; ++i) {
        uint8_t c = static_cast<uint8_t>(i < 26 ? 'a' + i : ' ');
        uint32_t index = 0;
        if (!LookUp(c, &index)) return 0;  // symbol faces: no letters to weigh
        sum += int64_t{kWeights[i]} * Advance(c);
    }
    return RoundDiv(sum, 1000);
}

void RealizedFont::MeasureBitmap(const FontRequest&) {
    FontMetrics& m = metrics_;
    FT_Face face = impl_->face;
    FT_WinFNT_HeaderRec h{};
    FT_Get_WinFNT_Header(face, &h);  // bitmap strikes are always .fon faces
    m.height = h.pixel_height;
    m.ascent = h.ascent;
    m.descent = h.pixel_height - h.ascent;
    m.internalLeading = h.internal_leading;
    m.externalLeading = h.external_leading;
    m.aveCharWidth = h.avg_width;
    m.maxCharWidth = h.max_width;
    m.weight = h.weight;
    m.italic = h.italic;
    m.firstChar = h.first_char;
    m.lastChar = h.last_char;
    m.defaultChar = static_cast<uint8_t>(h.first_char + h.default_char);
    m.breakChar = static_cast<uint8_t>(h.first_char + h.break_char);
    m.pitchAndFamily = h.pitch_and_family;
    m.charSet = h.charset;
    // The bars of bitmap faces: the underline one row below the baseline when
    // the descent has room, the strike-out through the middle of the lower case.
    m.underlineThickness = 1;
    m.underlinePosition = m.descent >= 2 ? 1 : 0;
    m.strikeOutThickness = 1;
    m.strikeOutPosition = std::max(1, (m.ascent - m.internalLeading) / 3);
}

void RealizedFont::SetEmptyFont(int32_t pixelHeight) {
    FontMetrics& m = metrics_;
    m.height = pixelHeight;
    m.ascent = pixelHeight - pixelHeight / 5;
    m.descent = pixelHeight - m.ascent;
    m.aveCharWidth = std::max(1, pixelHeight / 2);
    m.maxCharWidth = m.aveCharWidth;
    m.weight = FW_NORMAL;
    m.firstChar = 32;
    m.lastChar = 255;
    m.defaultChar = 31;
    m.breakChar = 32;
    m.underlinePosition = m.descent >= 2 ? 1 : 0;
    m.strikeOutPosition = std::max(1, m.ascent / 3);
    ppem_ = pixelHeight;
}

void RealizedFont::FinishMetrics(const FontRequest& request) {
    FontMetrics& m = metrics_;
    if (syntheticBold_) {
        m.aveCharWidth += 1;
        m.maxCharWidth += 1;
        m.weight = std::max<int32_t>(m.weight, FW_BOLD);
    }
    if (syntheticItalic_) {
        m.italic = 1;
        m.overhang = std::max(0, (m.ascent - 1) / kShearDivisor);
    }
    m.underlined = request.underline ? 1 : 0;
    m.struckOut = request.strikeOut ? 1 : 0;
}

bool RealizedFont::LookUp(uint8_t byte, uint32_t* glyphIndex) const {
    FT_Face face = impl_->face;
    if (!face) return false;
    FT_UInt index = 0;
    switch (impl_->lookup) {
    case CharLookup::Winfnt:
        index = FT_Get_Char_Index(face, byte);
        break;
    case CharLookup::Symbol:
        index = FT_Get_Char_Index(face, 0xF000u | byte);
        if (index == 0) index = FT_Get_Char_Index(face, byte);
        break;
    case CharLookup::SymbolDirect:
        index = FT_Get_Char_Index(face, byte);
        break;
    case CharLookup::Unicode:
        index = FT_Get_Char_Index(face, Cp1252ToUnicode(byte));
        break;
    }
    *glyphIndex = index;
    return index != 0;
}

const GlyphBitmap& RealizedFont::Glyph(uint8_t byte) {
    std::unique_ptr<GlyphBitmap>& slot = glyphs_[byte];
    if (!slot) {
        slot = std::make_unique<GlyphBitmap>();
        RenderGlyph(byte, slot.get());
        glyphBytes_ += slot->bits.size();
    }
    return *slot;
}

namespace {

// A sheared copy: the row at height y above the baseline moves right by
// floor(y / kShearDivisor).
void ShearGlyph(GlyphBitmap* g) {
    if (g->width == 0 || g->rows == 0) return;
    auto shiftOf = [&](int32_t row) { return FloorDiv(g->top - row - 1, kShearDivisor); };
    int32_t minShift = std::min(shiftOf(0), shiftOf(g->rows - 1));
    int32_t maxShift = std::max(shiftOf(0), shiftOf(g->rows - 1));
    GlyphBitmap out;
    out.width = g->width + (maxShift - minShift);
    out.rows = g->rows;
    out.pitch = (out.width + 7) / 8;
    out.left = g->left + minShift;
    out.top = g->top;
    out.advance = g->advance;
    out.bits.assign(static_cast<size_t>(out.pitch) * out.rows, 0);
    for (int32_t y = 0; y < g->rows; ++y) {
        int32_t dx = shiftOf(y) - minShift;
        for (int32_t x = 0; x < g->width; ++x)
            if (g->Pixel(x, y))
                out.bits[static_cast<size_t>(y) * out.pitch + ((x + dx) >> 3)] |=
                    static_cast<uint8_t>(0x80 >> ((x + dx) & 7));
    }
    *g = std::move(out);
}

// One pixel wider: every row ORed with itself shifted right by one.
void EmboldenGlyph(GlyphBitmap* g) {
    g->advance += 1;
    if (g->width == 0 || g->rows == 0) return;
    int32_t width = g->width + 1;
    int32_t pitch = (width + 7) / 8;
    std::vector<uint8_t> bits(static_cast<size_t>(pitch) * g->rows, 0);
    for (int32_t y = 0; y < g->rows; ++y) {
        const uint8_t* src = &g->bits[static_cast<size_t>(y) * g->pitch];
        uint8_t* dst = &bits[static_cast<size_t>(y) * pitch];
        uint8_t carry = 0;
        for (int32_t i = 0; i < pitch; ++i) {
            uint8_t b = i < g->pitch ? src[i] : 0;
            dst[i] = static_cast<uint8_t>(b | (b >> 1) | carry);
            carry = static_cast<uint8_t>(b << 7);
        }
    }
    g->width = width;
    g->pitch = pitch;
    g->bits = std::move(bits);
}

}  // namespace

void RealizedFont::RenderGlyph(uint8_t byte, GlyphBitmap* out) {
    FT_Face face = impl_->face;
    if (!face) {
        out->advance = metrics_.aveCharWidth;
        return;
    }
    uint32_t index = 0;
    if (!LookUp(byte, &index)) LookUp(metrics_.defaultChar, &index);  // index 0 draws .notdef
    if (FT_Load_Glyph(face, index, impl_->loadFlags) != 0 &&
        (index == 0 || FT_Load_Glyph(face, 0, impl_->loadFlags) != 0)) {
        out->advance = 0;
        return;
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        out->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        return;
    }
    const FT_Bitmap& bm = slot->bitmap;
    out->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->width = static_cast<int32_t>(bm.width);
    out->rows = static_cast<int32_t>(bm.rows);
    out->pitch = (out->width + 7) / 8;
    out->bits.assign(static_cast<size_t>(out->pitch) * out->rows, 0);
    const int srcPitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int32_t y = 0; y < out->rows; ++y) {
        int32_t srcRow = bm.pitch < 0 ? out->rows - 1 - y : y;
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(srcRow) * srcPitch;
        uint8_t* dst = &out->bits[static_cast<size_t>(y) * out->pitch];
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            std::memcpy(dst, src, static_cast<size_t>(out->pitch));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Embedded grey strikes: half coverage or more is a pixel.
            for (int32_t x = 0; x < out->width; ++x)
                if (src[x] >= 128) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        // Bits past the width stay clear so that whole-byte blits stay exact.
        if (out->width & 7) dst[out->pitch - 1] &= static_cast<uint8_t>(0xFF00 >> (out->width & 7));
    }
    if (syntheticItalic_ && bitmapStrike_) ShearGlyph(out);
    if (syntheticBold_) EmboldenGlyph(out);
}

}  // namespace win
