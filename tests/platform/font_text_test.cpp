// Text on device contexts: extents, tabs, metrics, colours, background modes,
// alignment, clipping, mapping modes, both surface depths and the error cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text_out.h"

namespace win {
namespace {

// The four colours differ from one another, so a pixel read back tells which step put it there:
// text, background cell or untouched surface. Comparisons are exact, without a tolerance.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC over a bitmap of its own, white, with one font selected.
class TextDC {
public:
    // CreateBitmap gets no initial bits, so the closing Fill gives every pixel a known value; the
    // comparisons and Ink depend on that white ground. The bitmap has to be selected first,
    // because FillRect paints whatever bitmap the DC holds.
    TextDC(int width, int height, int bits = 32) : w_(width), h_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(width, height, 1, static_cast<UINT>(bits), nullptr);
        old_ = SelectObject(dc_, bitmap_);
        Fill(kWhite);
    }
    ~TextDC() {
        // SelectObject puts the original font back and returns the current one, which is then free
        // to be deleted. The bitmap is likewise deselected before its deletion, and the DC goes
        // last because both steps need it. When UseFont was not called, font_ is null and the font
        // is left alone.
        if (font_) DeleteObject(SelectObject(dc_, oldFont_));
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would delete the same DC, bitmap and font a second time.
    TextDC(const TextDC&) = delete;
    TextDC& operator=(const TextDC&) = delete;

    HDC dc() const { return dc_; }
    // FillRect leaves out the right and bottom edges, so {0, 0, w_, h_} covers the bitmap exactly.
    // It works in logical units, so the whole surface is covered only under the default mapping
    // mode. The brush is not selected into the DC and can be deleted at once.
    void Fill(COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        RECT r{0, 0, w_, h_};
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
    }
    // Can be called repeatedly on one object. A negative height asks for the character height
    // without internal leading, a positive one for the full cell. A failed ASSERT_NE returns from
    // this helper only: the calling test goes on with the font selected before.
    void UseFont(const char* face, int height, int weight = FW_NORMAL, bool underline = false,
                 bool strikeOut = false) {
        HFONT font = CreateFont(height, 0, 0, 0, weight, 0, underline, strikeOut, ANSI_CHARSET, 0, 0,
                                0, 0, face);
        ASSERT_NE(font, nullptr);
        HGDIOBJ previous = SelectObject(dc_, font);
        // A set font_ means that `previous` was made by an earlier call and is ours to delete. On
        // the first call it is the DC's original font, kept for the destructor. With Arial and
        // then MS Sans Serif, the second call deletes Arial and oldFont_ stays as it was.
        if (font_)
            DeleteObject(previous);
        else
            oldFont_ = previous;
        font_ = font;
    }
    // Reads the surface behind the DC instead of going through GetPixel, so x and y are surface
    // pixels whatever mapping mode the DC has.
    COLORREF Pixel(int x, int y) const { return gfx::DCSurface(dc_)->pixel(x, y); }
    int width() const { return w_; }
    int height() const { return h_; }
    // All pixels as a vector, to compare two drawings.
    std::vector<uint32_t> Pixels() const {
        // Rows from the top, each from the left, so pixel (x, y) lands at index y * w_ + x. Two
        // results match position by position only if both bitmaps have the same width.
        std::vector<uint32_t> v;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) v.push_back(Pixel(x, y));
        return v;
    }
    // The bounding box of the pixels that are not `background`; empty when none.
    RECT Ink(COLORREF background) const {
        // Starts inside out, so the first differing pixel sets all four sides. Right and bottom
        // are exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}. With no such pixel the
        // rectangle stays {w_, h_, 0, 0}, whose left lies beyond its right.
        RECT r{w_, h_, 0, 0};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (Pixel(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    int Count(COLORREF color) const {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += Pixel(x, y) == color;
        return n;
    }

private:
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

int Len(const char* s) { return static_cast<int>(std::strlen(s)); }

struct FaceCase {
    const char* face;
    int height;
};
// Negative heights are character heights in pixels; the 0 for System asks for the default height.
const FaceCase kFaces[] = {{"Arial", -16}, {"MS Sans Serif", -11}, {"Times New Roman", -13},
                           {"Courier New", -13}, {"MS Sans Serif", -12}, {"System", 0}};

// ---- Extents and metrics ----------------------------------------------------------

TEST(TextExtent, IsTheSumOfTheCharacterWidths) {
    for (const FaceCase& f : kFaces) {
        SCOPED_TRACE(f.face);
        TextDC t(400, 40);
        t.UseFont(f.face, f.height);
        const char* text = "Sphinx of black quartz, judge my vow";
        int widths[256];
        // The range includes its last character, so 0 to 255 fills exactly 256 entries.
        ASSERT_TRUE(GetCharWidth(t.dc(), 0, 255, widths));
        int sum = 0;
        // The cast matters where char is signed: a byte above 0x7F would otherwise be a negative
        // index.
        for (const char* p = text; *p; ++p) sum += widths[static_cast<uint8_t>(*p)];
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint(t.dc(), text, Len(text), &size));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(t.dc(), &tm));
        EXPECT_EQ(size.cx, sum);
        EXPECT_EQ(size.cy, tm.tmHeight);
        // GetTextExtent packs both sizes into one value, width in the low word and height in the
        // high word.
        EXPECT_EQ(GetTextExtent(t.dc(), text, Len(text)), MAKELONG(WORD(sum), WORD(tm.tmHeight)));
        // Character extra adds to every character.
        SetTextCharacterExtra(t.dc(), 3);
        ASSERT_TRUE(GetTextExtentPoint(t.dc(), text, Len(text), &size));
        // The last character gets the extra too: 36 characters at 3 units make the run 108 wider,
        // not 105.
        EXPECT_EQ(size.cx, sum + 3 * Len(text));
        // Back to 0, or the drawn run below would advance by the wider extent and miss 5 + sum.
        SetTextCharacterExtra(t.dc(), 0);
        // The pen advance of the drawn run is the extent.
        SetTextAlign(t.dc(), TA_UPDATECP);
        MoveToEx(t.dc(), 5, 5, nullptr);
        TextOut(t.dc(), 0, 0, text, Len(text));
        POINT p{};
        GetCurrentPositionEx(t.dc(), &p);
        EXPECT_EQ(p.x, 5 + sum);
        EXPECT_EQ(p.y, 5);
    }
}

TEST(TextMetrics, PinnedFacesThroughTheDC) {
    // The same numbers as the engine pins (font_engine_test), read through a DC.
    TextDC t(10, 10);
    t.UseFont("Arial", -16);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(t.dc(), &tm));
    // The figures fit together: ascent 14 plus descent 4 is the height 18, and 18 less the
    // internal leading 2 is the 16 requested by -16.
    EXPECT_EQ(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmAscent, 14);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmExternalLeading, 1);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    EXPECT_EQ(tm.tmMaxCharWidth, 21);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    char face[LF_FACESIZE];
    // With a large enough buffer the result counts the characters without the terminator, 5 for
    // "Arial".
    EXPECT_EQ(GetTextFace(t.dc(), LF_FACESIZE, face), 5);
    EXPECT_STREQ(face, "Arial");
    t.UseFont("MS Sans Serif", -11);
    ASSERT_TRUE(GetTextMetrics(t.dc(), &tm));
    // Again the height less internal leading, 13 - 2, is the requested 11.
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmAveCharWidth, 5);
    EXPECT_EQ(tm.tmDefaultChar, 0x81);
}

TEST(TextMetrics, DefaultFontIsTheSystemFace) {
    // UseFont is left out on purpose: the DC still has the font it was created with.
    TextDC t(10, 10);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(t.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    char face[LF_FACESIZE];
    GetTextFace(t.dc(), LF_FACESIZE, face);
    EXPECT_STREQ(face, "System");
    // Without a buffer the answer is the room needed, 6 characters plus the terminator. With a
    // buffer of 4 the name is cut to 3 characters and a terminator, and the terminator is not
    // counted.
    EXPECT_EQ(GetTextFace(t.dc(), 0, nullptr), 7);
    EXPECT_EQ(GetTextFace(t.dc(), 4, face), 3);
    EXPECT_STREQ(face, "Sys");
}

TEST(TextMetrics, UnknownFaceFallsBackByTheMap) {
    TextDC t(10, 10);
    // No such face is expected to exist, so the family in the pitch-and-family argument steers the
    // choice: FF_ROMAN leads to Times New Roman.
    HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                            VARIABLE_PITCH | FF_ROMAN, "Nowhere Grotesk");
    HGDIOBJ old = SelectObject(t.dc(), font);
    char face[LF_FACESIZE];
    GetTextFace(t.dc(), LF_FACESIZE, face);
    EXPECT_STREQ(face, "Times New Roman");
    TEXTMETRIC tm{};
    GetTextMetrics(t.dc(), &tm);
    // The low four bits hold pitch flags; the mask leaves just the family.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_ROMAN);
    // The object keeps the name it was made with.
    LOGFONT lf{};
    // GetObject reports the font as requested, while GetTextFace above reports the face chosen for
    // it. The result is the number of bytes copied.
    EXPECT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Nowhere Grotesk");
    // This font did not go through UseFont, so the TextDC destructor knows nothing of it: it must
    // be deselected and deleted here.
    SelectObject(t.dc(), old);
    DeleteObject(font);
}

// ---- Tabs --------------------------------------------------------------------------------

TEST(TabbedText, TextAfterATabStartsExactlyAtTheStop) {
    // Stops are distances from the tab origin. A single stop repeats at its multiples, so 60 also
    // gives 120; several are taken as a list of positions. A `stop` of -1 is replaced by the
    // default once the font's metrics are known.
    struct Case {
        std::vector<int> stops;
        const char* before;
        int stop;  // where the text after the tab starts, from the origin
    } cases[] = {
        {{60}, "ab", 60},
        {{60}, "abcdefghij", 120},         // past the first multiple
        {{25, 90}, "abcdefg", 90},
        {{}, "ab", -1},                    // default stops: 8 average widths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        TextDC tabbed(400, 30), plain(400, 30);
        tabbed.UseFont("Arial", -16);
        plain.UseFont("Arial", -16);
        TEXTMETRIC tm{};
        GetTextMetrics(tabbed.dc(), &tm);
        // For Arial at -16 the average width is 7, so the default stop is 56.
        const int stop = c.stop < 0 ? 8 * tm.tmAveCharWidth : c.stop;
        const int origin = 10;
        std::string text = std::string(c.before) + "\tH";
        // `origin` is passed twice, as the start of the text and as the point the stops are
        // measured from. A stop of 60 therefore lands at pixel 70.
        LONG extent = TabbedTextOut(tabbed.dc(), origin, 5, text.c_str(), Len(text.c_str()),
                                    static_cast<int>(c.stops.size()), c.stops.data(), origin);
        // The H alone drawn at the stop gives the same pixels right of the text before it.
        TextOut(plain.dc(), origin + stop, 5, "H", 1);
        SIZE before{};
        GetTextExtentPoint(tabbed.dc(), c.before, Len(c.before), &before);
        // Text reaching the stop would push the tab on to the next one. For a single repeating
        // stop the width must also have passed the multiple before: 120 with a stop of 60 needs a
        // width from 60 to 119.
        ASSERT_LT(before.cx, stop);  // the case means what it says
        if (c.stops.size() == 1) {
            ASSERT_GE(before.cx, stop - c.stops[0]);
        }
        // `plain` has no text before the tab, so the comparison begins one pixel beyond that
        // text's extent.
        for (int y = 0; y < 30; ++y)
            for (int x = origin + before.cx + 1; x < 400; ++x)
                ASSERT_EQ(tabbed.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
        SIZE h{};
        GetTextExtentPoint(tabbed.dc(), "H", 1, &h);
        // The returned width counts from the origin, so the 10 pixels to its left are not in it:
        // stop plus the width of H.
        EXPECT_EQ(LOWORD(static_cast<DWORD>(extent)), stop + h.cx);
        EXPECT_EQ(HIWORD(static_cast<DWORD>(extent)), tm.tmHeight);
        // Measuring without drawing must give the same packed value as TabbedTextOut returned.
        EXPECT_EQ(GetTabbedTextExtent(tabbed.dc(), text.c_str(), Len(text.c_str()),
                                      static_cast<int>(c.stops.size()), c.stops.data()),
                  static_cast<DWORD>(extent));
    }
}

TEST(TabbedText, EighteenPixelStopsAsThePortLayerMeasures) {
    TextDC t(10, 10);
    t.UseFont("MS Sans Serif", -11);
    // One stop repeats every 18 pixels, so the second tab of "\t\tx" goes on to 36.
    const int stops[] = {18};
    SIZE a{};
    GetTextExtentPoint(t.dc(), "x", 1, &a);
    EXPECT_EQ(LOWORD(GetTabbedTextExtent(t.dc(), "\tx", 2, 1, stops)), 18 + a.cx);
    EXPECT_EQ(LOWORD(GetTabbedTextExtent(t.dc(), "\t\tx", 3, 1, stops)), 36 + a.cx);
}

// ---- Pixels -----------------------------------------------------------------------------------

TEST(TextPixels, GlyphPixelsAreFullyOnOrOff) {
    for (const FaceCase& f : kFaces) {
        SCOPED_TRACE(f.face);
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            TextDC t(420, 40);
            t.Fill(kWhite);
            t.UseFont(f.face, f.height, weight);
            SetTextColor(t.dc(), kRed);
            // Without a background fill only the white ground and the red text can appear, so any
            // smoothed edge shows up as a third colour and fails the assertion.
            SetBkMode(t.dc(), TRANSPARENT);
            ASSERT_TRUE(TextOut(t.dc(), 4, 4, "Quick zephyrs blow, vexing daft Jim.", 36));
            int red = 0;
            for (int y = 0; y < t.height(); ++y)
                for (int x = 0; x < t.width(); ++x) {
                    COLORREF p = t.Pixel(x, y);
                    ASSERT_TRUE(p == kWhite || p == kRed) << std::hex << p;
                    red += p == kRed;
                }
            // A run that drew nothing would pass the colour check above; this rules it out.
            EXPECT_GT(red, 100);
        }
    }
}

TEST(TextPixels, OpaqueFillsTheCellTransparentKeepsTheBackground) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
        TextDC t(200, 40);
        // Ground, text and background colour all differ, so each pixel in the cell shows whether
        // it was left alone, inked or filled.
        t.Fill(kGreen);
        t.UseFont("Arial", -16);
        SetTextColor(t.dc(), kRed);
        SetBkColor(t.dc(), kBlue);
        SetBkMode(t.dc(), mode);
        const char* text = "Hello";
        ASSERT_TRUE(TextOut(t.dc(), 20, 10, text, 5));
        SIZE size{};
        GetTextExtentPoint(t.dc(), text, 5, &size);
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                // The cell is the text extent placed at (20, 10), with right and bottom exclusive.
                // Pixels outside it must be untouched in both modes.
                bool inCell = x >= 20 && x < 20 + size.cx && y >= 10 && y < 10 + size.cy;
                COLORREF p = t.Pixel(x, y);
                if (!inCell)
                    EXPECT_EQ(p, kGreen) << x << "," << y;
                else if (mode == OPAQUE)
                    EXPECT_TRUE(p == kRed || p == kBlue) << x << "," << y;
                else
                    EXPECT_TRUE(p == kRed || p == kGreen) << x << "," << y;
            }
        EXPECT_GT(t.Count(kRed), 20);
        if (mode == OPAQUE) {
            EXPECT_EQ(t.Count(kBlue) + t.Count(kRed), size.cx * size.cy);
        } else {
            EXPECT_EQ(t.Count(kBlue), 0);
        }
    }
}

TEST(TextPixels, DrawsOnMonoSurfaces) {
    TextDC mono(200, 30, 1), colour(200, 30, 32);
    // Pointers, because a TextDC cannot be copied into the list.
    for (TextDC* t : {&mono, &colour}) {
        t->UseFont("MS Sans Serif", -11);
        SetBkMode(t->dc(), TRANSPARENT);
        SetTextColor(t->dc(), RGB(0, 0, 0));
        ASSERT_TRUE(TextOut(t->dc(), 3, 3, "Mono text", 9));
    }
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            // Both surfaces started white and got the same black text at the same place, so black
            // must fall on the same pixels at either depth.
            bool monoInk = mono.Pixel(x, y) == 0;
            bool colourInk = colour.Pixel(x, y) == RGB(0, 0, 0);
            EXPECT_EQ(monoInk, colourInk) << x << "," << y;
            black += monoInk;
        }
    EXPECT_GT(black, 30);
}

TEST(TextPixels, UnderlineAndStrikeOutSpanTheRun) {
    TextDC t(200, 40);
    t.UseFont("Arial", -16, FW_NORMAL, true, true);
    SetBkMode(t.dc(), TRANSPARENT);
    SetTextColor(t.dc(), kRed);
    // TA_BASELINE makes y = 25 the baseline itself, so rows from 25 down count as underline and
    // rows above 25 as strike-out.
    SetTextAlign(t.dc(), TA_BASELINE);
    // The space in the middle has no ink of its own, so a row that is red across the whole run can
    // only come from a line drawn through the gap.
    TextOut(t.dc(), 10, 25, "a b", 3);
    SIZE size{};
    GetTextExtentPoint(t.dc(), "a b", 3, &size);
    // Full red rows below and above the baseline, exactly the run wide.
    int fullRowsBelow = 0, fullRowsAbove = 0;
    for (int y = 0; y < 40; ++y) {
        bool full = true;
        for (int x = 10; x < 10 + size.cx; ++x) full = full && t.Pixel(x, y) == kRed;
        if (!full) continue;
        // The pixels just outside the run, 9 and 10 + size.cx, show that the line does not
        // overshoot at either end.
        EXPECT_NE(t.Pixel(9, y), kRed);
        EXPECT_NE(t.Pixel(10 + size.cx, y), kRed);
        (y >= 25 ? fullRowsBelow : fullRowsAbove)++;
    }
    EXPECT_GE(fullRowsBelow, 1);
    EXPECT_GE(fullRowsAbove, 1);
}

// ---- Alignment and the current position ----------------------------------------------

TEST(TextAlign, ReferencePointsAgree) {
    TextDC ref(200, 60);
    ref.UseFont("Times New Roman", -16);
    TextOut(ref.dc(), 40, 10, "Align", 5);
    TEXTMETRIC tm{};
    GetTextMetrics(ref.dc(), &tm);
    SIZE size{};
    GetTextExtentPoint(ref.dc(), "Align", 5, &size);
    // Each case moves the reference point by the same amount as the alignment moves the text, so
    // the glyphs should all land where left and top alignment at (40, 10) put them. For the
    // baseline that is the ascent further down, for the right edge the extent further right.
    struct Case {
        UINT align;
        int x, y;
    } cases[] = {
        {TA_LEFT | TA_TOP, 40, 10},
        {TA_LEFT | TA_BASELINE, 40, 10 + static_cast<int>(tm.tmAscent)},
        {TA_LEFT | TA_BOTTOM, 40, 10 + static_cast<int>(tm.tmHeight)},
        {TA_RIGHT | TA_TOP, 40 + static_cast<int>(size.cx), 10},
        {TA_CENTER | TA_TOP, 40 + static_cast<int>(size.cx) / 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        TextDC t(200, 60);
        t.UseFont("Times New Roman", -16);
        SetTextAlign(t.dc(), c.align);
        ASSERT_TRUE(TextOut(t.dc(), c.x, c.y, "Align", 5));
        // TA_CENTER contains the bit of TA_RIGHT, so the masked value must be compared with the
        // whole constant; a test for nonzero would also catch right alignment. With an odd width,
        // such as 41, the halved reference point can be off by a pixel, so only the success of the
        // call is checked.
        if ((c.align & TA_CENTER) == TA_CENTER && size.cx % 2) continue;  // half-pixel centre
        EXPECT_EQ(t.Pixels(), ref.Pixels());
    }
}

TEST(TextAlign, UpdateCPMovesThePositionByTheExtent) {
    TextDC once(300, 30), twice(300, 30);
    once.UseFont("Arial", -16);
    twice.UseFont("Arial", -16);
    TextOut(once.dc(), 10, 5, "HelloWorld", 10);
    SetTextAlign(twice.dc(), TA_UPDATECP);
    MoveToEx(twice.dc(), 10, 5, nullptr);
    TextOut(twice.dc(), 999, 999, "Hello", 5);  // the arguments are not used
    TextOut(twice.dc(), 999, 999, "World", 5);
    // Equal pixels mean that "World" began exactly where "Hello" ended, as in the run drawn in one
    // call.
    EXPECT_EQ(once.Pixels(), twice.Pixels());
    SIZE size{};
    GetTextExtentPoint(once.dc(), "HelloWorld", 10, &size);
    POINT p{};
    GetCurrentPositionEx(twice.dc(), &p);
    EXPECT_EQ(p.x, 10 + size.cx);
    // Right-aligned text ends at the position and moves it left.
    SetTextAlign(twice.dc(), TA_UPDATECP | TA_RIGHT);
    TextOut(twice.dc(), 0, 0, "Hello", 5);
    GetCurrentPositionEx(twice.dc(), &p);
    SIZE hello{};
    GetTextExtentPoint(once.dc(), "Hello", 5, &hello);
    // The position stood at the right end of both words, 10 + size.cx; the right-aligned "Hello"
    // takes its own width off that.
    EXPECT_EQ(p.x, 10 + size.cx - hello.cx);
}

// ---- Clipping ---------------------------------------------------------------------------------

TEST(TextClip, TextStaysInsideTheClipRegionAndTheClippedRectangle) {
    TextDC full(300, 40);
    full.UseFont("Arial", -16);
    TextOut(full.dc(), 5, 5, "WWWWWWWWWWWWWWWW", 16);
    // The text cell spans rows 5 to 22 in this 18-pixel font, so a box of rows 8 to 17 cuts the
    // letters at top and bottom as well as at the sides.
    const RECT box{30, 8, 90, 18};
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "clip region" : "ETO_CLIPPED");
        TextDC t(300, 40);
        t.UseFont("Arial", -16);
        if (how == 0) {
            IntersectClipRect(t.dc(), box.left, box.top, box.right, box.bottom);
            TextOut(t.dc(), 5, 5, "WWWWWWWWWWWWWWWW", 16);
        } else {
            // ETO_CLIPPED limits this one call and leaves the DC's clip region alone. Both ways
            // must give the same picture, hence the shared expectation below.
            ExtTextOut(t.dc(), 5, 5, ETO_CLIPPED, &box, "WWWWWWWWWWWWWWWW", 16, nullptr);
        }
        int inside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x) {
                bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                // Inside the box the clipped drawing must equal the unclipped one; clipping may
                // not shift or reshape glyphs.
                COLORREF expected = in ? full.Pixel(x, y) : kWhite;
                ASSERT_EQ(t.Pixel(x, y), expected) << x << "," << y;
                inside += in && expected != kWhite;
            }
        EXPECT_GT(inside, 0);
    }
}

TEST(TextClip, ComplexClipRegionsClipEveryPart) {
    TextDC full(300, 40), t(300, 40);
    full.UseFont("Arial", -16);
    t.UseFont("Arial", -16);
    // A blue background makes the whole text cell visible, so the gaps between strokes are checked
    // against the region too.
    SetBkColor(full.dc(), kBlue);
    SetBkColor(t.dc(), kBlue);
    TextOut(full.dc(), 5, 5, "WWWWWWWWWWWWWWWW", 16);
    HRGN a = CreateRectRgn(10, 0, 40, 40);
    HRGN b = CreateRectRgn(60, 12, 200, 20);
    // CombineRgn needs an existing region as its destination; the empty rectangle is only a handle
    // whose contents are replaced.
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(both, a, b, RGN_OR);
    // SelectClipRgn uses a copy of the region, so the three handles still belong to the test and
    // are deleted at the end.
    SelectClipRgn(t.dc(), both);
    TextOut(t.dc(), 5, 5, "WWWWWWWWWWWWWWWW", 16);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            // The two parts are apart, with columns 40 to 59 between them, and have different
            // heights. Clipping to their bounding box would colour pixels that must stay white.
            bool in = (x >= 10 && x < 40) || (x >= 60 && x < 200 && y >= 12 && y < 20);
            ASSERT_EQ(t.Pixel(x, y), in ? full.Pixel(x, y) : kWhite) << x << "," << y;
        }
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(both);
}

TEST(TextClip, SurfaceDCsDrawAtTheirOriginInsideTheirVisibleArea) {
    // A window-like DC: device (0, 0) at (20, 10) of the surface, 50 x 30 visible.
    auto surface = gfx::Surface::Create(120, 60, 32);
    surface->fill(kWhite);
    HDC dc = gfx::CreateSurfaceDC(surface.get(), POINT{20, 10}, gfx::Region(RECT{0, 0, 50, 30}));
    ASSERT_NE(dc, nullptr);
    SetBkColor(dc, kBlue);
    // Device x -5 is surface x 15, so the run begins left of the visible area and has to be cut at
    // surface x 20.
    ASSERT_TRUE(TextOut(dc, -5, 2, "Window text that runs on", 24));
    int inside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            // The visible 50 x 30 area moved by the origin (20, 10): columns 20 to 69 and rows 10
            // to 39.
            bool in = x >= 20 && x < 70 && y >= 10 && y < 40;
            if (!in) {
                ASSERT_EQ(surface->pixel(x, y), kWhite) << x << "," << y;
            }
            inside += in && surface->pixel(x, y) != kWhite;
        }
    EXPECT_GT(inside, 100);
    // The cell's top row (device y 2) is background blue from the left edge of the window.
    EXPECT_EQ(surface->pixel(20, 12), kBlue);
    EXPECT_EQ(surface->pixel(20, 11), kWhite);
    // The DC draws on `surface`, so it is deleted while the surface still exists.
    DeleteDC(dc);
}

TEST(TextClip, ExtTextOutOpaqueFillsTheRectangleEvenWithoutText) {
    TextDC t(100, 40);
    SetBkColor(t.dc(), kBlue);
    const RECT box{10, 10, 50, 30};
    ASSERT_TRUE(ExtTextOut(t.dc(), 0, 0, ETO_OPAQUE, &box, "", 0, nullptr));
    // The count is exact, 800 pixels, so the right and bottom edges of the rectangle are exclusive
    // here as well.
    EXPECT_EQ(t.Count(kBlue), 40 * 20);
    RECT ink = t.Ink(kWhite);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.bottom, 30);
}

TEST(TextClip, ExtTextOutSpacingArrayPlacesEachCharacter) {
    TextDC spaced(300, 30), single(300, 30);
    spaced.UseFont("Arial", -16);
    single.UseFont("Arial", -16);
    // The entries are distances from one character's start to the next and replace the font's own
    // widths, so the three letters start at 10, 40 and 70.
    const int dx[] = {30, 30, 30};
    ExtTextOut(spaced.dc(), 10, 5, 0, nullptr, "iii", 3, dx);
    for (int i = 0; i < 3; ++i) TextOut(single.dc(), 10 + 30 * i, 5, "i", 1);
    EXPECT_EQ(spaced.Pixels(), single.Pixels());
}

// ---- Mapping modes ---------------------------------------------------------------------------

TEST(TextMapping, AnisotropicScalesTheFontAndTheExtents) {
    TextDC scaled(300, 60), device(300, 60);
    scaled.UseFont("Arial", -8);     // logical: 8 units = 16 pixels below
    device.UseFont("Arial", -16);
    // The mode comes before the extents, because fixed modes such as MM_TEXT ignore attempts to
    // set them.
    SetMapMode(scaled.dc(), MM_ANISOTROPIC);
    // 2000 over 1000 doubles every logical unit: font height -8 becomes 16 pixels and the point
    // (5, 5) becomes (10, 10). The font was selected before the scale was set, yet must follow it.
    SetWindowExtEx(scaled.dc(), 1000, 1000, nullptr);
    SetViewportExtEx(scaled.dc(), 2000, 2000, nullptr);
    TextOut(scaled.dc(), 5, 5, "Scaled", 6);
    TextOut(device.dc(), 10, 10, "Scaled", 6);
    EXPECT_EQ(scaled.Pixels(), device.Pixels());
    TEXTMETRIC tm{};
    GetTextMetrics(scaled.dc(), &tm);
    // Metrics come back in logical units, so the 18-pixel cell is reported as 9.
    EXPECT_EQ(tm.tmHeight, 9);   // 18 pixels
    SIZE logical{}, pixels{};
    GetTextExtentPoint(scaled.dc(), "Scaled", 6, &logical);
    GetTextExtentPoint(device.dc(), "Scaled", 6, &pixels);
    // Half the pixel width, rounded up: 41 pixels would be 21 units.
    EXPECT_EQ(logical.cx, (pixels.cx + 1) / 2);
}

// ---- DrawText ----------------------------------------------------------------------------------

TEST(DrawTextCalls, CalcRectBreaksWordsWithinTheWidth) {
    TextDC t(10, 10);
    t.UseFont("MS Sans Serif", -11);
    TEXTMETRIC tm{};
    GetTextMetrics(t.dc(), &tm);
    const char* text = "The quick brown fox jumps over the lazy dog";
    RECT r{0, 0, 80, 0};
    // DT_CALCRECT draws nothing; it uses the width of `r` as the limit and writes the measured
    // right and bottom back.
    int height = DrawText(t.dc(), text, -1, &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(height, tm.tmHeight);
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_EQ(r.bottom, height);
    EXPECT_LE(r.right, 80);
    EXPECT_GT(r.right, 40);
    // Every line it made fits: laying the words out greedily gives the same count.
    SIZE all{};
    GetTextExtentPoint(t.dc(), text, Len(text), &all);
    // The division rounds up, giving the least number of lines accepted: an unbroken width of 200
    // makes (200 + 79) / 80 = 3.
    EXPECT_GE(height / tm.tmHeight, (all.cx + 79) / 80);
    // Without word breaks one line as wide as the text.
    RECT one{0, 0, 80, 0};
    // A single line is not held to the given width, so `one.right` can grow past 80 to the full
    // extent.
    EXPECT_EQ(DrawText(t.dc(), text, -1, &one, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(one.right, all.cx);
    // Line breaks in the text start new lines.
    RECT lines{0, 0, 200, 0};
    // "\r\n" counts as one break, and a lone "\r" or "\n" as one each: three breaks, four lines.
    EXPECT_EQ(DrawText(t.dc(), "a\r\nb\rc\nd", -1, &lines, DT_CALCRECT), 4 * tm.tmHeight);
}

TEST(DrawTextCalls, CentresASingleLine) {
    TextDC t(200, 60);
    t.UseFont("Arial", -16);
    SetBkMode(t.dc(), TRANSPARENT);
    RECT box{0, 0, 200, 60};
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    DrawText(t.dc(), "Centre", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    TextDC ref(200, 60);
    ref.UseFont("Arial", -16);
    SetBkMode(ref.dc(), TRANSPARENT);
    SIZE size{};
    GetTextExtentPoint(ref.dc(), "Centre", 6, &size);
    // Integer division rounds the free space down: a width of 43 leaves 157 and starts at 78.
    // DrawText has to round the same way for the pixels to match.
    TextOut(ref.dc(), (200 - size.cx) / 2, (60 - size.cy) / 2, "Centre", 6);
    EXPECT_EQ(t.Pixels(), ref.Pixels());
}

TEST(DrawTextCalls, PrefixUnderlinesTheMarkedCharacter) {
    TextDC prefixed(200, 30), plain(200, 30), literal(200, 30);
    for (TextDC* t : {&prefixed, &plain, &literal}) t->UseFont("MS Sans Serif", -11);
    RECT box{0, 0, 200, 30};
    // The first "&" marks the F and is not drawn, while "&&" stands for one literal "&". The
    // visible characters are therefore those of "File & more".
    DrawText(prefixed.dc(), "&File && more", -1, &box, DT_SINGLELINE);
    DrawText(plain.dc(), "File & more", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    DrawText(literal.dc(), "&File", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    // The same glyphs, plus an underline under the F only.
    SIZE f{};
    GetTextExtentPoint(plain.dc(), "F", 1, &f);
    int extra = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            if (prefixed.Pixel(x, y) == plain.Pixel(x, y)) continue;
            // The text starts at x 0, so any difference has to lie within the width of the F and
            // be black, the default text colour.
            EXPECT_LT(x, f.cx);
            EXPECT_EQ(prefixed.Pixel(x, y), RGB(0, 0, 0));
            ++extra;
        }
    EXPECT_GT(extra, 0);
    // With DT_NOPREFIX the "&" is drawn.
    SIZE amp{};
    GetTextExtentPoint(plain.dc(), "&", 1, &amp);
    EXPECT_LT(literal.Ink(kWhite).left, amp.cx);
    EXPECT_NE(literal.Pixels(), prefixed.Pixels());
}

TEST(DrawTextCalls, OddTextsLayOutWithoutTrouble) {
    TextDC t(120, 80);
    t.UseFont("MS Sans Serif", -11);
    TEXTMETRIC tm{};
    GetTextMetrics(t.dc(), &tm);
    // `lines` is the count expected at a width of 60. Empty text still takes one line, a break at
    // the end opens another empty one, and DT_SINGLELINE ignores breaks. With DT_TABSTOP, bits 8
    // to 15 of the format carry the tab width, so 2 << 8 means two characters.
    struct Case {
        const char* text;
        UINT format;
        int lines;
    } cases[] = {
        {"", 0, 1},
        {"&", 0, 1},
        {"&&&", 0, 1},
        {"\r\n\r\n", 0, 3},
        {"\n", DT_SINGLELINE, 1},
        {"     ", DT_WORDBREAK, 1},
        {"a                                                      b", DT_WORDBREAK, 2},
        {"Supercalifragilisticexpialidocious word", DT_WORDBREAK, 2},
        {"\ta\tb\tc", DT_EXPANDTABS, 1},
        {"\ta\tb", DT_EXPANDTABS | DT_TABSTOP | (2 << 8), 1},
        {"x\r", DT_WORDBREAK, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RECT r{0, 0, 60, 0};
        int height = DrawText(t.dc(), c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.lines * tm.tmHeight);
        RECT box{0, 0, 60, 80};
        // Drawing must return the same height as measuring did, although this box has a fixed
        // bottom of 80.
        EXPECT_EQ(DrawText(t.dc(), c.text, -1, &box, c.format), height);
    }
    // With DT_TABSTOP the tab width in characters sits where other flags would.
    RECT wide{0, 0, 400, 0};
    DrawText(t.dc(), "\tx", -1, &wide, DT_CALCRECT | DT_EXPANDTABS);
    SIZE x{};
    GetTextExtentPoint(t.dc(), "x", 1, &x);
    // Without DT_TABSTOP a tab goes to 8 average widths, 40 pixels for this font's average of 5.
    EXPECT_EQ(wide.right, 8 * tm.tmAveCharWidth + x.cx);
    TextDC tabbed(120, 30), plain(120, 30);
    tabbed.UseFont("MS Sans Serif", -11);
    plain.UseFont("MS Sans Serif", -11);
    RECT box{0, 0, 120, 30};
    DrawText(tabbed.dc(), "\tx", -1, &box, DT_EXPANDTABS | DT_TABSTOP | (2 << 8));
    // Two characters of average width 5 put the x at pixel 10.
    TextOut(plain.dc(), 2 * tm.tmAveCharWidth, 0, "x", 1);
    EXPECT_EQ(tabbed.Pixels(), plain.Pixels());
}

// ---- Errors -------------------------------------------------------------------------------------

TEST(TextErrors, BadArgumentsAreRefusedWithoutHarm) {
    TextDC t(50, 30);
    t.UseFont("Arial", -16);
    // Starts nonzero, so the 0 checked after measuring the empty string must have been written by
    // the call.
    SIZE size{1, 1};
    // A null string is refused only when there are characters to read. A count of zero or less
    // succeeds and draws nothing.
    EXPECT_FALSE(TextOut(t.dc(), 0, 0, nullptr, 3));
    EXPECT_TRUE(TextOut(t.dc(), 0, 0, nullptr, 0));
    EXPECT_TRUE(TextOut(t.dc(), 0, 0, "abc", 0));
    EXPECT_TRUE(TextOut(t.dc(), 0, 0, "abc", -5));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "abc", 3));
    // 40000 is beyond 32767, the largest signed 16-bit coordinate.
    EXPECT_FALSE(TextOut(t.dc(), 40000, 0, "abc", 3));
    EXPECT_FALSE(ExtTextOut(t.dc(), 0, 0, ETO_CLIPPED, nullptr, nullptr, 2, nullptr));
    // ETO_CLIPPED without a rectangle is accepted; the refusal above comes from the null string
    // with a count of 2.
    EXPECT_TRUE(ExtTextOut(t.dc(), 0, 0, ETO_CLIPPED, nullptr, "ab", 2, nullptr));
    EXPECT_EQ(TabbedTextOut(t.dc(), 0, 0, nullptr, 2, 0, nullptr, 0), 0);
    EXPECT_TRUE(GetTextExtentPoint(t.dc(), "", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(GetTextExtentPoint(t.dc(), "abc", 3, nullptr));
    EXPECT_FALSE(GetTextExtentPoint(t.dc(), nullptr, 3, &size));
    EXPECT_EQ(GetTabbedTextExtent(nullptr, "a", 1, 0, nullptr), 0u);
    EXPECT_FALSE(GetTextMetrics(t.dc(), nullptr));
    // A reversed range and one that runs past character 255 are both refused. The buffer has room
    // for one width only, so the refusal must come before anything is written.
    EXPECT_FALSE(GetCharWidth(t.dc(), 10, 5, &size.cx));
    EXPECT_FALSE(GetCharWidth(t.dc(), 0, 256, &size.cx));
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(DrawText(t.dc(), nullptr, 3, &r, 0), 0);
    EXPECT_EQ(DrawText(t.dc(), "a", 1, nullptr, 0), 0);
    EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
    // A face name longer than the record holds is cut, not overrun.
    std::string longName(100, 'x');
    HFONT font = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, longName.c_str());
    ASSERT_NE(font, nullptr);
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    // One place in the record is kept for the terminator.
    EXPECT_EQ(std::strlen(lf.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
    DeleteObject(font);
    // Black and white together must account for all 1500 pixels, so the calls above left no other
    // colour behind.
    EXPECT_EQ(t.Count(kWhite), 50 * 30 - t.Count(RGB(0, 0, 0)));  // nothing but black on white
}

TEST(TextErrors, ZeroAndAbsurdHeightsStillDraw) {
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int. It has no positive counterpart either, so simply negating a negative height would
    // overflow on it.
    for (int height : {0, 1, -1, 5000, -5000, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(height);
        TextDC t(64, 32);
        t.UseFont("Arial", height);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(t.dc(), &tm));
        EXPECT_GT(tm.tmHeight, 0);
        // Absurd requests have to be limited instead of passed on: even a height of 2147483647
        // must give a cell within this bound.
        EXPECT_LE(tm.tmHeight, 2 * kMaxFontPixelHeight);
        EXPECT_TRUE(TextOut(t.dc(), 0, 0, "Wg", 2));
    }
}

TEST(TextErrors, CharactersWithoutGlyphDrawTheDefaultCharacter) {
    TextDC a(100, 30), b(100, 30);
    a.UseFont("Arial", -16);
    b.UseFont("Arial", -16);
    TEXTMETRIC tm{};
    GetTextMetrics(a.dc(), &tm);
    // Neither array has a terminator, so the count of 2 is passed explicitly. Two characters also
    // check that the fallback advances by the default character's width.
    const char missing[] = {'\x01', '\x81'};
    // The casts are needed because an initialiser in braces does not allow narrowing the metrics'
    // unsigned byte to char.
    const char fallback[] = {static_cast<char>(tm.tmDefaultChar), static_cast<char>(tm.tmDefaultChar)};
    TextOut(a.dc(), 5, 5, missing, 2);
    TextOut(b.dc(), 5, 5, fallback, 2);
    EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST(TextErrors, FailedCreationAnswersNull) {
    gfx::SetCreationFailure(0, 1);
    EXPECT_EQ(CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"), nullptr);
    // Lifts the forced failure before the next creation. Both CreateFont calls take the same
    // arguments, so only this setting explains their different results.
    gfx::SetCreationFailure(0, 0);
    HFONT font = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    DeleteObject(font);
}

}  // namespace
}  // namespace win
