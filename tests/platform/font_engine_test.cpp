// The font engine without a DC: the face map, realisation, metrics, glyphs,
// the code page table, and runs drawn onto a small 1-bit canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/face_map.h"
#include "platform/gfx/font_constants.h"
#include "platform/gfx/font_engine.h"
#include "platform/gfx/text_cp1252.h"
#include "platform/gfx/text_render.h"

namespace win {
namespace {

FontRequest Request(const char* face, int32_t height, int32_t weight = FW_NORMAL, bool italic = false) {
    FontRequest r;
    r.faceName = face;
    r.height = height;
    r.weight = weight;
    r.italic = italic;
    return r;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A 1-bit canvas standing in for a DC: colour 0 clears, anything else sets.
class Canvas : public TextTarget {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), 0) {}
    void FillRect(const DeviceRect& r, uint32_t color, const DeviceRect& limit) override {
        DeviceRect c = Intersect(Intersect(r, limit), {0, 0, w_, h_});
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) Set(x, y, color != 0);
    }
    void DrawMask(int32_t x, int32_t y, const GlyphBitmap& g, uint32_t color,
                  const DeviceRect& limit) override {
        DeviceRect c = Intersect(Intersect({x, y, x + g.width, y + g.rows}, limit), {0, 0, w_, h_});
        for (int yy = c.top; yy < c.bottom; ++yy)
            for (int xx = c.left; xx < c.right; ++xx)
                if (g.Pixel(xx - x, yy - y)) Set(xx, yy, color != 0);
    }
    bool At(int x, int y) const { return px_[static_cast<size_t>(y * w_ + x)] != 0; }
    // Leftmost set column in [x0, x1), or -1.
    int FirstInkColumn(int x0, int x1) const {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < h_; ++y)
                if (At(x, y)) return x;
        return -1;
    }
    int InkCount() const {
        int n = 0;
        for (uint8_t p : px_) n += p;
        return n;
    }

private:
    void Set(int x, int y, bool on) { px_[static_cast<size_t>(y * w_ + x)] = on ? 1 : 0; }
    int w_, h_;
    std::vector<uint8_t> px_;
};

// ---- The face map ------------------------------------------------------------------

struct MapCase {
    const char* name;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    const char* reported;
    const char* fileHas;  // part of the chosen file's path
};

TEST(FaceMap, NamesAndFallbacks) {
    const MapCase cases[] = {
        {"Arial", ANSI_CHARSET, 0, "Arial", "LiberationSans-Regular"},
        {"helvetica", ANSI_CHARSET, 0, "Arial", "LiberationSans-Regular"},
        {"Times New Roman", ANSI_CHARSET, 0, "Times New Roman", "LiberationSerif-Regular"},
        {"Times", ANSI_CHARSET, 0, "Times New Roman", "LiberationSerif-Regular"},
        {"Courier New", ANSI_CHARSET, 0, "Courier New", "LiberationMono-Regular"},
        {"COURIER", ANSI_CHARSET, 0, "Courier New", "LiberationMono-Regular"},
        {"Symbol", SYMBOL_CHARSET, 0, "Symbol", "wine/fonts/symbol.ttf"},
        // Unknown names fall back by character set, then by family bits.
        {"No Such Face", SYMBOL_CHARSET, 0, "Symbol", "wine/fonts/symbol.ttf"},
        {"No Such Face", ANSI_CHARSET, FF_ROMAN, "Times New Roman", "LiberationSerif-Regular"},
        {"No Such Face", ANSI_CHARSET, FF_SWISS, "Arial", "LiberationSans-Regular"},
        {"No Such Face", ANSI_CHARSET, FF_MODERN, "Courier New", "LiberationMono-Regular"},
        {"No Such Face", ANSI_CHARSET, FIXED_PITCH, "Courier New", "LiberationMono-Regular"},
        {"No Such Face", ANSI_CHARSET, FF_DECORATIVE, "DejaVu Sans", "DejaVuSans.ttf"},
        {"No Such Face", ANSI_CHARSET, FF_DONTCARE, "MS Sans Serif", "sserife.fon"},
        {"No Such Face", ANSI_CHARSET, 0x70, "MS Sans Serif", "sserife.fon"},  // no such family
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " family " + std::to_string(c.pitchAndFamily));
        EXPECT_STREQ(MapFaceName(c.name, c.charSet, c.pitchAndFamily).reportedName, c.reported);
        FontRequest r = Request(c.name, -16);
        r.charSet = c.charSet;
        r.pitchAndFamily = c.pitchAndFamily;
        auto font = RealizedFont::Get(r);
        EXPECT_EQ(font->FaceName(), c.reported);
        EXPECT_TRUE(Contains(font->FilePath(), c.fileHas)) << font->FilePath();
    }
}

TEST(FaceMap, EmptyNameIsTheSystemFace) {
    EXPECT_STREQ(MapFaceName("", ANSI_CHARSET, 0).reportedName, "System");
    auto font = RealizedFont::Get(Request("", 0));
    EXPECT_EQ(font->FaceName(), "System");
    EXPECT_TRUE(font->IsBitmapStrike());
}

TEST(FaceMap, DialogFacesUseTheStrikeOfTheirSizeElseTheOutlineFace) {
    struct Case {
        const char* face;
        int32_t height;
        bool strike;
        const char* fileHas;
    } cases[] = {
        {"MS Sans Serif", -11, true, "sserife.fon"},   // 8 points at 96 dpi
        {"MS Sans Serif", 13, true, "sserife.fon"},    // the same strike by its cell height
        {"MS Sans Serif", -13, true, "sserife.fon"},   // 10 points
        {"MS Sans Serif", -12, false, "tahoma"},       // no strike of that size
        {"System", 0, true, "vgasys.fon"},
        {"Small Fonts", -9, true, "smalle.fon"},
        {"Small Fonts", -30, false, "tahoma"},
        // Far-eastern system strikes of those heights exist but draw double-byte
        // text in their upper half: never taken for ANSI text.
        {"System", -16, false, "tahoma"},
        {"Small Fonts", -11, false, "tahoma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        auto font = RealizedFont::Get(Request(c.face, c.height));
        EXPECT_EQ(font->IsBitmapStrike(), c.strike);
        EXPECT_TRUE(Contains(font->FilePath(), c.fileHas)) << font->FilePath();
        // The strike is always the ANSI one of the several code pages fonts-wine has.
        EXPECT_EQ(font->Metrics().charSet, ANSI_CHARSET);
    }
}

// ---- Pinned metrics ------------------------------------------------------------------

TEST(FontMetrics, LiberationSansAt12Points) {
    // "Arial" at 12 points on a 96 dpi screen is character height 16. Measured
    // once from Liberation Sans 2 and pinned: the cell is the OS/2 Windows ascent
    // plus descent (1854 + 434 units of 2048) at 16 pixels per em, rounded as a
    // whole to 18 with the ascent rounded to 14; the internal leading is the
    // cell beyond the em (2); the line gap the cell leaves out gives the external
    // leading (the hhea gap of 67 units, 0.52 pixel, rounds to 1); the average is the
    // frequency-weighted lower case (7); the widest advance is 21.
    auto font = RealizedFont::Get(Request("Arial", -16));
    const FontMetrics& m = font->Metrics();
    EXPECT_TRUE(Contains(font->FilePath(), "LiberationSans-Regular"));
    EXPECT_EQ(font->PixelsPerEm(), 16);
    EXPECT_EQ(m.height, 18);
    EXPECT_EQ(m.ascent, 14);
    EXPECT_EQ(m.descent, 4);
    EXPECT_EQ(m.internalLeading, 2);
    EXPECT_EQ(m.externalLeading, 1);
    EXPECT_EQ(m.aveCharWidth, 7);
    EXPECT_EQ(m.maxCharWidth, 21);
    EXPECT_EQ(m.weight, FW_NORMAL);
    EXPECT_EQ(m.overhang, 0);
    EXPECT_EQ(m.pitchAndFamily, FF_SWISS | TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
    EXPECT_EQ(m.charSet, ANSI_CHARSET);
    EXPECT_EQ(m.firstChar, 32);
    EXPECT_EQ(m.lastChar, 255);
    EXPECT_EQ(m.defaultChar, 31);
    EXPECT_EQ(m.breakChar, 32);
    // A positive height asks for the cell and gets the same font back.
    auto byCell = RealizedFont::Get(Request("Arial", 18));
    EXPECT_EQ(byCell->PixelsPerEm(), 16);
    EXPECT_EQ(byCell->Metrics().height, 18);
}

TEST(FontMetrics, MsSansSerifAt8Points) {
    // "MS Sans Serif" at 8 points on a 96 dpi screen is character height 11: the
    // first strike of fonts-wine's sserife.fon, whose header gives everything
    // (cell 13, ascent 11, internal leading 2, average 5, widest 11, default
    // character 0x81 = first 32 + 97). Pinned as the strike has it.
    auto font = RealizedFont::Get(Request("MS Sans Serif", -11));
    const FontMetrics& m = font->Metrics();
    EXPECT_TRUE(font->IsBitmapStrike());
    EXPECT_EQ(m.height, 13);
    EXPECT_EQ(m.ascent, 11);
    EXPECT_EQ(m.descent, 2);
    EXPECT_EQ(m.internalLeading, 2);
    EXPECT_EQ(m.externalLeading, 0);
    EXPECT_EQ(m.aveCharWidth, 5);
    EXPECT_EQ(m.maxCharWidth, 11);
    EXPECT_EQ(m.weight, FW_NORMAL);
    EXPECT_EQ(m.pitchAndFamily, 0x21);  // FF_SWISS, variable pitch
    EXPECT_EQ(m.charSet, ANSI_CHARSET);
    EXPECT_EQ(m.firstChar, 32);
    EXPECT_EQ(m.lastChar, 255);
    EXPECT_EQ(m.defaultChar, 0x81);
    EXPECT_EQ(m.breakChar, 32);
}

// ---- Styles ---------------------------------------------------------------------------

TEST(FontStyles, RealFacesWhereTheyExistSyntheticElsewhere) {
    struct Case {
        const char* face;
        int32_t height;
        int32_t weight;
        bool italic;
        const char* fileHas;
        bool syntheticBold;
        bool syntheticItalic;
    } cases[] = {
        {"Arial", -16, FW_BOLD, false, "LiberationSans-Bold.ttf", false, false},
        {"Arial", -16, FW_NORMAL, true, "LiberationSans-Italic", false, false},
        {"Arial", -16, FW_BOLD, true, "LiberationSans-BoldItalic", false, false},
        {"Arial", -16, FW_MEDIUM, false, "LiberationSans-Regular", false, false},
        // The dialog strikes have no bold or italic: made from the regular strike.
        {"MS Sans Serif", -11, FW_BOLD, false, "sserife.fon", true, false},
        {"MS Sans Serif", -11, FW_NORMAL, true, "sserife.fon", false, true},
        // The system strike is bold already.
        {"System", 0, FW_BOLD, false, "vgasys.fon", false, false},
        // Symbol has one face only.
        {"Symbol", -16, FW_BOLD, true, "symbol.ttf", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + (c.italic ? " italic" : ""));
        auto font = RealizedFont::Get(Request(c.face, c.height, c.weight, c.italic));
        EXPECT_TRUE(Contains(font->FilePath(), c.fileHas)) << font->FilePath();
        EXPECT_EQ(font->SyntheticBold(), c.syntheticBold);
        EXPECT_EQ(font->SyntheticItalic(), c.syntheticItalic);
        EXPECT_EQ(font->Metrics().weight >= FW_SEMIBOLD, c.weight >= FW_SEMIBOLD);
        EXPECT_EQ(font->Metrics().italic != 0, c.italic);
    }
}

TEST(FontStyles, SyntheticBoldWidensEveryGlyphByOnePixel) {
    auto regular = RealizedFont::Get(Request("MS Sans Serif", -11));
    auto bold = RealizedFont::Get(Request("MS Sans Serif", -11, FW_BOLD));
    for (uint8_t c : std::string("AHgil0&")) {
        SCOPED_TRACE(c);
        EXPECT_EQ(bold->Advance(c), regular->Advance(c) + 1);
        EXPECT_EQ(bold->Glyph(c).width, regular->Glyph(c).width + 1);
        // Every pixel of the regular glyph stays, and so does its right neighbour.
        const GlyphBitmap& r = regular->Glyph(c);
        const GlyphBitmap& b = bold->Glyph(c);
        for (int y = 0; y < r.rows; ++y)
            for (int x = 0; x < r.width; ++x)
                if (r.Pixel(x, y)) {
                    EXPECT_TRUE(b.Pixel(x, y));
                    EXPECT_TRUE(b.Pixel(x + 1, y));
                }
    }
}

TEST(FontStyles, SyntheticItalicLeansAndKeepsTheAdvance) {
    auto regular = RealizedFont::Get(Request("MS Sans Serif", -11));
    auto italic = RealizedFont::Get(Request("MS Sans Serif", -11, FW_NORMAL, true));
    EXPECT_EQ(italic->Metrics().overhang, (11 - 1) / 4);
    const GlyphBitmap& r = regular->Glyph('l');
    const GlyphBitmap& i = italic->Glyph('l');
    EXPECT_EQ(i.advance, r.advance);
    EXPECT_GT(i.width, r.width);
    // The top row moves right of the bottom row.
    auto firstInk = [](const GlyphBitmap& g, int row) {
        for (int x = 0; x < g.width; ++x)
            if (g.Pixel(x, row)) return x + g.left;
        return -1000;
    };
    int topRow = 0;
    while (topRow < i.rows && firstInk(i, topRow) == -1000) ++topRow;
    int bottomRow = i.top - 1;  // the row just above the baseline
    EXPECT_GT(firstInk(i, topRow), firstInk(i, bottomRow));
}

// ---- Sizes and errors -------------------------------------------------------------------

TEST(FontSizes, ZeroHeightIsTheFacesDefaultSize) {
    EXPECT_EQ(RealizedFont::Get(Request("Arial", 0))->PixelsPerEm(), 16);
    EXPECT_EQ(RealizedFont::Get(Request("MS Sans Serif", 0))->Metrics().height, 13);
    EXPECT_EQ(RealizedFont::Get(Request("System", 0))->Metrics().height, 16);
}

TEST(FontSizes, AWidthScalesTheAverageCharacterWidth) {
    for (int32_t width : {4, 10, 20}) {
        SCOPED_TRACE(width);
        FontRequest r = Request("Arial", -16);
        r.width = width;
        auto font = RealizedFont::Get(r);
        EXPECT_NEAR(font->Metrics().aveCharWidth, width, 1);
        EXPECT_EQ(font->Metrics().height, 18);  // the height stays
    }
}

TEST(FontSizes, AbsurdHeightsAreClamped) {
    struct Case {
        int32_t height;
        int32_t ppem;
    } cases[] = {
        {-1, 1},
        {-kMaxFontPixelHeight, kMaxFontPixelHeight},
        {-kMaxFontPixelHeight - 1, kMaxFontPixelHeight},
        {-100000, kMaxFontPixelHeight},
        {INT32_MIN, kMaxFontPixelHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto font = RealizedFont::Get(Request("Arial", c.height));
        EXPECT_EQ(font->PixelsPerEm(), c.ppem);
        EXPECT_GT(font->Metrics().height, 0);
        font->Glyph('W');  // renders without trouble
    }
    // A huge cell height is clamped as a cell.
    auto tall = RealizedFont::Get(Request("Arial", INT32_MAX));
    EXPECT_EQ(tall->Metrics().height, kMaxFontPixelHeight);
    RealizedFont::ReleaseUnused();
}

TEST(FontGlyphs, CharactersWithoutGlyphDrawTheDefaultCharacter) {
    // 0x81 is undefined in code page 1252, 0x01 a control character: no face has
    // a glyph, so both draw what the default character draws.
    for (const char* face : {"Arial", "MS Sans Serif", "Symbol"}) {
        SCOPED_TRACE(face);
        auto font = RealizedFont::Get(Request(face, face[0] == 'M' ? -11 : -16));
        const GlyphBitmap& missing = font->Glyph(0x01);
        const GlyphBitmap& undefined = font->Glyph(0x81);
        const GlyphBitmap& fallback = font->Glyph(font->Metrics().defaultChar);
        EXPECT_EQ(missing.advance, fallback.advance);
        EXPECT_EQ(missing.bits, fallback.bits);
        EXPECT_EQ(undefined.advance, fallback.advance);
        EXPECT_GT(fallback.advance, 0);
    }
}

TEST(FontGlyphs, GlyphsAreCachedPerFontAndCharacter) {
    auto font = RealizedFont::Get(Request("Arial", -16));
    const GlyphBitmap* first = &font->Glyph('A');
    EXPECT_EQ(first, &font->Glyph('A'));
    EXPECT_NE(first, &font->Glyph('B'));
    // The same request answers the same font.
    EXPECT_EQ(font.get(), RealizedFont::Get(Request("Arial", -16)).get());
    EXPECT_NE(font.get(), RealizedFont::Get(Request("Arial", -17)).get());
}

TEST(FontGlyphs, TheCacheKeepsHeldFontsAndDropsOldUnheldOnes) {
    std::shared_ptr<RealizedFont> held = RealizedFont::Get(Request("Times New Roman", -7));
    std::weak_ptr<RealizedFont> unheld = RealizedFont::Get(Request("Courier New", -7));
    held->Glyph('a');
    EXPECT_GT(held->GlyphBytes(), 0u);
    for (int h = 8; h < 8 + 70; ++h) RealizedFont::Get(Request("Courier New", -h));
    EXPECT_TRUE(unheld.expired());
    EXPECT_EQ(held.get(), RealizedFont::Get(Request("Times New Roman", -7)).get());
    RealizedFont::ReleaseUnused();
}

TEST(FontGlyphs, WindowsAnsiBytesFindTheirGlyphs) {
    // The euro sign (0x80) and the curly quotes (0x93, 0x94) are in Liberation
    // Sans: they must not fall back to the default character.
    auto font = RealizedFont::Get(Request("Arial", -16));
    const GlyphBitmap& fallback = font->Glyph(font->Metrics().defaultChar);
    for (uint8_t c : {0x80, 0x93, 0x94, 0xE9, 0xFF}) {
        SCOPED_TRACE(c);
        EXPECT_NE(font->Glyph(c).bits, fallback.bits);
    }
}

TEST(Cp1252, TableMapsTheExtrasAndLeavesLatin1) {
    struct Case {
        uint8_t byte;
        char32_t code;
    } cases[] = {{0x41, U'A'}, {0x80, 0x20AC}, {0x81, 0x81}, {0x85, 0x2026}, {0x8A, 0x0160},
                 {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0xA0},
                 {0xE9, 0xE9}, {0xFF, 0xFF}};
    for (const Case& c : cases) EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
}

// ---- Runs on a canvas ----------------------------------------------------------------------

TEST(TextRuns, ExtentIsTheSumOfAdvances) {
    for (const char* face : {"Arial", "MS Sans Serif", "Courier New", "Times New Roman"}) {
        SCOPED_TRACE(face);
        auto font = RealizedFont::Get(Request(face, face[0] == 'M' ? -11 : -16));
        const std::string text = "The quick brown fox, 1234!";
        int32_t sum = 0;
        for (uint8_t c : text) sum += font->Advance(c);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        EXPECT_EQ(MeasureRun(*font, bytes, static_cast<int32_t>(text.size()), 0), sum);
        EXPECT_EQ(MeasureRun(*font, bytes, static_cast<int32_t>(text.size()), 2),
                  sum + 2 * static_cast<int32_t>(text.size()));
        Canvas canvas(400, 40);
        RunStyle style;
        style.textColor = 1;
        EXPECT_EQ(DrawRun(*font, canvas, 5, 25, bytes, static_cast<int32_t>(text.size()), style), sum);
        EXPECT_GT(canvas.InkCount(), 0);
    }
}

TEST(TextRuns, TextAfterATabStartsAtTheStop) {
    auto font = RealizedFont::Get(Request("Arial", -16));
    // 'H' has a left bearing of its own; the stop is where its advance starts.
    const int32_t bearing = font->Glyph('H').left;
    struct Case {
        std::vector<int32_t> stops;
        const char* text;
        int32_t expectedPen;  // where the text after the last tab starts
    } cases[] = {
        {{}, "ab\tH", 8 * 7},              // default: every 8 average widths (7)
        {{40}, "ab\tH", 40},               // one stop: every 40
        {{40}, "ab\t\tH", 80},
        {{30, 100}, "ab\t\tH", 100},       // explicit positions
        {{30, 100}, "ab\t\t\tH", 100 + 56},  // past the last one, every 8 averages
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TabStops tabs;
        tabs.stops = c.stops;
        tabs.interval = 8 * font->Metrics().aveCharWidth;
        tabs.origin = 10;
        Canvas canvas(400, 30);
        RunStyle style;
        style.textColor = 1;
        style.tabs = &tabs;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.text);
        int32_t n = static_cast<int32_t>(std::strlen(c.text));
        int32_t width = DrawRun(*font, canvas, 10, 20, bytes, n, style);
        EXPECT_EQ(width, c.expectedPen + font->Advance('H'));
        EXPECT_EQ(MeasureRun(*font, bytes, n, 0, &tabs, 10), width);
        // Pixel check: nothing between the text before the tab and the stop,
        // then the H's first column at the stop plus its bearing.
        EXPECT_EQ(canvas.FirstInkColumn(10 + MeasureRun(*font, bytes, 2, 0), 400),
                  10 + c.expectedPen + bearing);
    }
}

TEST(TextRuns, ClipRectangleKeepsPixelsInside) {
    auto font = RealizedFont::Get(Request("Arial", -16));
    const char* text = "WWWWWWWW";
    Canvas full(200, 30), clipped(200, 30);
    RunStyle style;
    style.textColor = 1;
    DrawRun(*font, full, 0, 20, reinterpret_cast<const uint8_t*>(text), 8, style);
    DeviceRect clip{20, 8, 60, 18};
    style.clip = &clip;
    DrawRun(*font, clipped, 0, 20, reinterpret_cast<const uint8_t*>(text), 8, style);
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            EXPECT_EQ(clipped.At(x, y), in && full.At(x, y)) << x << "," << y;
            inside += in && full.At(x, y);
        }
    EXPECT_GT(inside, 0);
}

TEST(TextRuns, NullAndEmptyTextDrawNothing) {
    auto font = RealizedFont::Get(Request("Arial", -16));
    Canvas canvas(50, 30);
    RunStyle style;
    style.textColor = 1;
    style.opaqueBackground = true;
    EXPECT_EQ(DrawRun(*font, canvas, 0, 20, nullptr, 5, style), 0);
    EXPECT_EQ(DrawRun(*font, canvas, 0, 20, reinterpret_cast<const uint8_t*>("x"), 0, style), 0);
    EXPECT_EQ(DrawRun(*font, canvas, 0, 20, reinterpret_cast<const uint8_t*>("x"), -3, style), 0);
    EXPECT_EQ(MeasureRun(*font, nullptr, 4, 0), 0);
    EXPECT_EQ(canvas.InkCount(), 0);
}

}  // namespace
}  // namespace win
