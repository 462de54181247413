// DrawText: lines, word breaks, prefixes, alignment and measuring in a rectangle.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/text_dc.h"
#include "platform/gfx/text_out.h"
#include "platform/gfx/text_render.h"

namespace win {
namespace {

constexpr uint8_t kPrefix = '&';
constexpr uint8_t kCR = '\r';
constexpr uint8_t kLF = '\n';
constexpr uint8_t kSpace = ' ';
// With DT_TABSTOP bits 8 to 15 hold the tab width in characters, not flags.
constexpr UINT kTabStopFieldMask = 0xFF00;

// Both ends are included: -32768 and 32767 pass, 32768 does not.
bool Fits16(int64_t v) { return v >= -32768 && v <= 32767; }

// One paragraph after prefix processing: the characters shown and which of
// them are underlined.
struct Paragraph {
    std::vector<uint8_t> text;
    std::vector<bool> underlined;
};

// text and underlined grow together, so one index serves both. "a&bc" becomes "abc" with only the
// b marked. With prefixes off, "&" is copied like any other byte.
Paragraph StripPrefixes(const uint8_t* s, size_t n, bool prefixes) {
    Paragraph p;
    p.text.reserve(n);
    p.underlined.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (prefixes && s[i] == kPrefix) {
            if (i + 1 < n) {
                // "&&" is one "&", not underlined; "&x" underlines x.
                ++i;
                p.text.push_back(s[i]);
                p.underlined.push_back(s[i] != kPrefix);
            }
            continue;  // a lone "&" at the end shows nothing
        }
        p.text.push_back(s[i]);
        p.underlined.push_back(false);
    }
    return p;
}

// Paragraphs split at CR LF, CR or LF.
std::vector<Paragraph> SplitParagraphs(const uint8_t* s, size_t n, bool singleLine, bool prefixes) {
    std::vector<Paragraph> out;
    if (singleLine) {
        // CR and LF are not breaks here; they stay in the text as ordinary characters.
        out.push_back(StripPrefixes(s, n, prefixes));
        return out;
    }
    size_t start = 0;
    // The loop runs one step past the text so that the last paragraph is stored too. An empty text
    // gives one empty paragraph, and "a" followed by LF gives "a" and an empty one.
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || s[i] == kCR || s[i] == kLF) {
            out.push_back(StripPrefixes(s + start, i - start, prefixes));
            // Without this skip the LF of a CR LF pair would add an empty paragraph.
            if (i < n && s[i] == kCR && i + 1 < n && s[i + 1] == kLF) ++i;
            start = i + 1;
        }
    }
    return out;
}

// begin and end are indexes into the paragraph's processed text, end excluded, and width is in
// device pixels.
struct Line {
    size_t paragraph;
    size_t begin;
    size_t end;
    int32_t width;
};

class Layout {
public:
    Layout(RealizedFont& font, int32_t charExtra, const TabStops* tabs)
        : font_(font), charExtra_(charExtra), tabs_(tabs) {}

    // Measuring starts at position 0 with the tab origin still 0, so tabs count from the line's
    // own left edge. DrawText later moves both to the line's real x, which keeps this width true.
    int32_t Width(const Paragraph& p, size_t begin, size_t end) const {
        return MeasureRun(font_, p.text.data() + begin, static_cast<int32_t>(end - begin), charExtra_,
                          tabs_, 0);
    }

    // Greedy word breaking: a line ends after the last word that fits; the spaces
    // at a break belong to no line. A word wider than the rectangle stands alone
    // on its line, whole.
    void Break(const std::vector<Paragraph>& paragraphs, bool wordBreak, int32_t maxWidth,
               std::vector<Line>* lines) const {
        for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
            const Paragraph& p = paragraphs[pi];
            const size_t n = p.text.size();
            // Without word breaking even an empty paragraph gets a line, of width 0, so blank
            // lines take up height.
            if (!wordBreak) {
                lines->push_back({pi, 0, n, Width(p, 0, n)});
                continue;
            }
            size_t begin = 0;
            // The body runs once for an empty paragraph too, giving it its line. Otherwise each
            // pass takes at least one character, so the loop ends.
            do {
                size_t end = begin;
                size_t fitEnd = begin;   // end of the last word that fits
                size_t nextStart = n;
                while (end < n) {
                    // A step takes the spaces before a word and then the word. With one pixel per
                    // character and a width of 5, "aa bb cc" tries ends 2, 5 and 8; 8 is too wide,
                    // so the line is 0 to 5 and the next begins at 6.
                    size_t wordEnd = end;
                    while (wordEnd < n && p.text[wordEnd] == kSpace) ++wordEnd;
                    while (wordEnd < n && p.text[wordEnd] != kSpace) ++wordEnd;
                    // The first word is accepted unmeasured, or a word that is too wide would
                    // never be placed. The width is taken from begin each time because a tab's
                    // size depends on where it falls.
                    if (fitEnd != begin && Width(p, begin, wordEnd) > maxWidth) break;
                    fitEnd = wordEnd;
                    end = wordEnd;
                }
                if (fitEnd == begin) fitEnd = n;  // only spaces were left
                nextStart = fitEnd;
                while (nextStart < n && p.text[nextStart] == kSpace) ++nextStart;
                lines->push_back({pi, begin, fitEnd, Width(p, begin, fitEnd)});
                begin = nextStart;
            } while (begin < n);
        }
    }

private:
    RealizedFont& font_;
    int32_t charExtra_;
    // Borrowed from the caller, and null when tabs are not expanded.
    const TabStops* tabs_;
};

}  // namespace

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc || !rect || !text) return 0;
    if (!Fits16(rect->left) || !Fits16(rect->top) || !Fits16(rect->right) || !Fits16(rect->bottom))
        return 0;
    // Any negative count, not only -1, means a zero-terminated text.
    size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    UINT flags = format;
    int tabChars = kDefaultTabChars;
    if (flags & DT_TABSTOP) {
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        // The width field covers the bits of DT_CALCRECT, DT_NOCLIP and others. A tab width of 4
        // sets 0x0400, which would otherwise read as DT_CALCRECT and draw nothing. Those flags
        // therefore have no effect together with DT_TABSTOP.
        flags &= ~kTabStopFieldMask;
    }
    const bool singleLine = (flags & DT_SINGLELINE) != 0;
    const bool wordBreak = (flags & DT_WORDBREAK) != 0 && !singleLine;

    RealizedFont& font = *gfx::RealizeDCFont(dc);
    const FontMetrics& m = font.Metrics();
    const int32_t lineHeight = m.height + ((flags & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    TabStops tabs;
    // A tab width of 0 still gives a step of one pixel.
    tabs.interval = std::max(1, tabChars * m.aveCharWidth);
    const TabStops* tabsUsed = (flags & DT_EXPANDTABS) ? &tabs : nullptr;

    const DeviceRect box = DeviceRectOf(dc, *rect);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    std::vector<Paragraph> paragraphs =
        SplitParagraphs(bytes, n, singleLine, (flags & DT_NOPREFIX) == 0);
    Layout layout(font, DeviceCharExtra(dc), tabsUsed);
    std::vector<Line> lines;
    // Breaking works in device pixels, against the rectangle's width as passed in, for DT_CALCRECT
    // as well.
    layout.Break(paragraphs, wordBreak, box.right - box.left, &lines);

    const int32_t textHeight = static_cast<int32_t>(lines.size()) * lineHeight;
    if (flags & DT_CALCRECT) {
        int32_t widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.width);
        // The left and top edges stay fixed. The right edge follows the widest line, so it can
        // move either way.
        rect->right = rect->left + gfx::DeviceToLogicalX(dc, widest);
        rect->bottom = rect->top + gfx::DeviceToLogicalY(dc, textHeight);
        return gfx::DeviceToLogicalY(dc, textHeight);
    }

    int32_t top = box.top;
    if (singleLine && (flags & DT_VCENTER))
        top = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (singleLine && (flags & DT_BOTTOM))
        top = box.bottom - lineHeight;

    DcTextTarget target(hdc);
    const gfx::DcState& st = dc->state;
    RunStyle style;
    style.textColor = st.textColor;
    style.backColor = st.bkColor;
    style.opaqueBackground = st.bkMode == OPAQUE;
    style.charExtra = DeviceCharExtra(dc);
    style.clip = (flags & DT_NOCLIP) ? nullptr : &box;
    // The prefix bars are filled here and not by DrawRun, so they need the same limit as the
    // glyphs.
    const DeviceRect limit = style.clip ? box : kNoLimit;

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const Paragraph& p = paragraphs[l.paragraph];
        int32_t x = box.left;
        if (flags & DT_CENTER)
            x = box.left + (box.right - box.left - l.width) / 2;
        else if (flags & DT_RIGHT)
            x = box.right - l.width;
        // With top 10, line height 16 and ascent 12, the third line has its baseline at 54.
        const int32_t baseline = top + static_cast<int32_t>(i) * lineHeight + m.ascent;
        // style.tabs points at this same object, so the origin has to be set before each line is
        // drawn.
        tabs.origin = x;
        style.tabs = tabsUsed;
        DrawRun(font, target, x, baseline, p.text.data() + l.begin,
                static_cast<int32_t>(l.end - l.begin), style);
        for (size_t k = l.begin; k < l.end; ++k) {
            if (!p.underlined[k]) continue;
            // Measuring from x with the line's tab origin puts the bar where DrawRun put the
            // character, also after a tab. The bar spans the character's advance without the
            // character extra.
            int32_t cx = x + MeasureRun(font, p.text.data() + l.begin, static_cast<int32_t>(k - l.begin),
                                        style.charExtra, tabsUsed, x) ;
            int32_t w = font.Advance(p.text[k]);
            int32_t y = baseline + m.underlinePosition;
            target.FillRect({cx, y, cx + w, y + m.underlineThickness}, style.textColor, limit);
        }
    }
    return gfx::DeviceToLogicalY(dc, textHeight);
}

}  // namespace win
