// Text state, measuring, fitting and drawing of the current port.
#include "graphics/port_text.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawing_port.h"
#include "graphics/fonts.h"
#include "platform/gfx/text_out.h"

namespace {

// Text modes that draw the text cell's background.
bool OpaqueTextMode(int16_t mode) { return mode == kModeBic || mode == kModePatBic; }

// Space extra is 16.16 fixed point: 0x10000 is one pixel, 0x8000 half of one.
constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kFixedHalf = 0x8000;

// Until the program installs its translation, text goes through as it is.
void PlainCopy(const uint8_t* source, uint8_t* destination, int count) {
    // memmove lets source and destination be the same buffer.
    if (count > 0) std::memmove(destination, source, size_t(count));
}

// Never null, because SetTextTranslator puts PlainCopy back when given null;
// TranslateTextToWindows can call it untested.
TextTranslator g_translator = &PlainCopy;

const char* Chars(const uint8_t* bytes) { return reinterpret_cast<const char*>(bytes); }

// The width of a run of at most one chunk, translated, with the tab stops
// counted from its start.
int32_t MeasureChunk(win::HDC dc, const uint8_t* text, int count) {
    // Holds one chunk, so count must not exceed kTextChunk; the callers split longer text.
    uint8_t buffer[kTextChunk];
    TranslateTextToWindows(text, buffer, count);
    const int stop = kTabStopWidth;
    // The low word of the result is the width, the high word the height. A single tab stop means
    // stops repeated at that distance.
    return int32_t(win::GetTabbedTextExtent(dc, Chars(buffer), count, 1, &stop) & 0xFFFF);
}

// The width of the text with chunks and space extra.
int32_t MeasureTextPieces(const uint8_t* text, int32_t count) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr || text == nullptr || count <= 0) return 0;
    RealizePortFont();
    int32_t width = 0;
    for (int32_t start = 0; start < count; start += kTextChunk)
        width += MeasureChunk(port->dc, text + start, std::min<int32_t>(kTextChunk, count - start));
    if (port->spaceExtra != 0) {
        // Counts spaces in the untranslated bytes, while DrawChunk looks for them after
        // translation; the two agree as long as a translator keeps spaces as spaces.
        const int32_t spaces = int32_t(std::count(text, text + count, uint8_t(' ')));
        // Adding a half rounds to the nearest pixel. With an extra of 0x4000 (a quarter pixel) and
        // 3 spaces, 32768 + 49152 = 81920, which shifts down to 1. The 64-bit product keeps long
        // runs from overflowing.
        width += int32_t((int64_t(kFixedHalf) + int64_t(spaces) * port->spaceExtra) >> 16);
    }
    return width;
}

// Draws translated text at the DC position, tabs as the gaps they measure,
// and answers the new position.
win::POINT OutputTextAtPosition(GraphicsPort* port, const uint8_t* text, int count, int tabOrigin) {
    win::HDC dc = port->dc;
    win::POINT before{0, 0};
    win::GetCurrentPositionEx(dc, &before);
    // TA_UPDATECP makes the text start at the current position and move it along, which is why the
    // coordinates passed to TabbedTextOut are 0, 0. Both settings are put back after drawing.
    const win::UINT align = win::SetTextAlign(dc, win::TA_BASELINE | win::TA_UPDATECP);
    const int mode = win::SetBkMode(dc, OpaqueTextMode(port->textMode) ? win::OPAQUE : win::TRANSPARENT);
    const int stop = kTabStopWidth;
    const win::LONG extent = win::TabbedTextOut(dc, 0, 0, Chars(text), count, 1, &stop, tabOrigin);
    win::SetBkMode(dc, mode);
    win::SetTextAlign(dc, align);
    win::POINT after{0, 0};
    win::GetCurrentPositionEx(dc, &after);
    // If the call left the position where it was, the width in the low word of its result moves
    // it: from x 10 with a width of 32, the next text starts at 42.
    if (after.x == before.x && after.y == before.y) {
        after.x += extent & 0xFFFF;
        win::MoveTo(dc, after.x, after.y);
    }
    return after;
}

void PenToDevicePoint(GraphicsPort* port, win::POINT device) {
    // Device coordinates start at the port's top left corner, so the rectangle's origin is added:
    // device x 30 in a port whose left is 100 gives pen 130. PortPoint takes the vertical value
    // first.
    port->penLocation = PortPoint{int16_t(device.y + port->portRect.top), int16_t(device.x + port->portRect.left)};
}

void DrawChunk(GraphicsPort* port, const uint8_t* source, int count) {
    uint8_t text[kTextChunk];
    TranslateTextToWindows(source, text, count);
    win::POINT start{0, 0};
    win::GetCurrentPositionEx(port->dc, &start);
    if (port->spaceExtra == 0) {
        PenToDevicePoint(port, OutputTextAtPosition(port, text, count, start.x));
        return;
    }
    int16_t overhang = 0;
    GetFontOverhang(&overhang);
    // Starting from a half rounds the running total of extra space; whole pixels are spent between
    // pieces and the fraction is carried on.
    int32_t accumulator = kFixedHalf;
    int i = 0;
    while (i < count) {
        int j = i;
        // Extends the piece over words and spaces until a whole pixel has gathered. With an extra
        // of 0x4000, the first space brings 32768 to 49152 and the second to 65536, so the piece
        // ends after two spaces. A negative extra never reaches a pixel, so the chunk is drawn as
        // one piece and shifted at its end. Each pass takes in at least one character, which ends
        // the outer loop.
        do {
            while (j < count && text[j] != ' ') ++j;
            while (j < count && text[j] == ' ') {
                accumulator += port->spaceExtra;
                ++j;
            }
        } while (j < count && accumulator < kFixedOne);
        // The tab origin stays at the start of the chunk, so tabs in later pieces still line up
        // with the earlier ones.
        win::POINT after = OutputTextAtPosition(port, text + i, j - i, start.x);
        // The overhang comes off once per piece, so the way a run is cut affects where the next
        // piece lands.
        after.x += (accumulator >> 16) - overhang;
        accumulator &= 0xFFFF;
        win::MoveTo(port->dc, after.x, after.y);
        PenToDevicePoint(port, after);
        i = j;
    }
}

}  // namespace

void SetTextTranslator(TextTranslator translator) { g_translator = translator != nullptr ? translator : &PlainCopy; }

void TranslateTextToWindows(const uint8_t* source, uint8_t* destination, int count) {
    g_translator(source, destination, count);
}

// ---- Text state ------------------------------------------------------------------

void SetPortTextStyle(const TextStyleRecord& style) {
    SetPortTextFont(style.font);
    SetPortTextFace(style.face);
    SetPortTextSize(style.size);
}

void GetPortTextStyle(TextStyleRecord* out) {
    *out = TextStyleRecord{GetPortTextFont(), GetPortTextFace(), GetPortTextSize()};
}

void SetPortTextFont(int16_t font) {
    GraphicsPort* port = CurrentPort();
    // Setting the same value again leaves fontChanged alone, so only a real change marks the font.
    // The face and size setters keep the same rule.
    if (port == nullptr || port->textFont == font) return;
    port->textFont = font;
    port->fontChanged = true;
}

void SetPortTextFace(int16_t face) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->textFace == face) return;
    port->textFace = face;
    port->fontChanged = true;
}

void SetPortTextSize(int16_t size) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->textSize == size) return;
    port->textSize = size;
    port->fontChanged = true;
}

void SetPortTextMode(int16_t mode) {
    // Does not mark the font as changed: the mode only selects an opaque or transparent
    // background, and is read at each draw.
    if (GraphicsPort* port = CurrentPort()) port->textMode = mode;
}

int16_t GetPortTextFont() { return CurrentPort() != nullptr ? CurrentPort()->textFont : 0; }
int16_t GetPortTextFace() { return CurrentPort() != nullptr ? CurrentPort()->textFace : 0; }
int16_t GetPortTextSize() { return CurrentPort() != nullptr ? CurrentPort()->textSize : 0; }
int16_t GetPortTextMode() { return CurrentPort() != nullptr ? CurrentPort()->textMode : 0; }

void SetPortSpaceExtra(int32_t extra) {
    if (GraphicsPort* port = CurrentPort()) port->spaceExtra = extra;
}

// ---- Measuring ------------------------------------------------------------------

int32_t MeasureTextRun(const uint8_t* text, uint32_t offsetAndCount) {
    // The low half is the offset and the high half the count, so 0x00050002 measures 5 bytes from
    // offset 2. Neither can exceed 65535.
    const int32_t offset = int32_t(offsetAndCount & 0xFFFF), count = int32_t(offsetAndCount >> 16);
    if (text == nullptr) return 0;
    return MeasureTextPieces(text + offset, count);
}

int32_t MeasureString(const unsigned char* counted) {
    if (counted == nullptr) return 0;
    // The first byte is the length, which limits the string to 255 characters.
    return MeasureTextPieces(counted + 1, counted[0]);
}

bool FitTextToWidth(const uint8_t* text, int32_t count, int32_t width, int32_t* fitting) {
    *fitting = 0;
    // Finds how many leading characters fit in the width by closing in between a count that fits
    // and one that does not. The result is true when the width lies at least as close to the end
    // of the next character as to the end of the last one that fits.
    GraphicsPort* port = CurrentPort();
    if (count <= 0 || width <= 0 || port == nullptr || text == nullptr) return false;
    RealizePortFont();
    auto measure = [&](int32_t n) { return MeasureTextPieces(text, n); };
    int size = port->textSize == 0 ? 12 : std::max<int>(port->textSize, 3);
    // A first guess that takes a character as a third of the text size wide: width 100 at size 12
    // gives 25. The floor of 3 on the size keeps the divisor positive, and at least one character
    // is tried.
    int32_t guess = std::clamp<int32_t>(int32_t(int64_t(width) * 3 / size), 1, count);
    const int32_t guessWidth = measure(guess);
    // From here on, lower characters fit and upper characters do not; the loop and the final
    // comparison both depend on it.
    int32_t lower = 0, lowerWidth = 0, upper, upperWidth;
    if (guessWidth > width) {
        upper = guess;
        upperWidth = guessWidth;
    } else {
        if (guess == count) {
            *fitting = count;
            return false;
        }
        lower = guess;
        lowerWidth = guessWidth;
        upper = count;
        upperWidth = measure(count);
        if (upperWidth <= width) {
            *fitting = count;
            return false;
        }
    }
    while (upper - lower > 1) {
        // Estimates by average character width: with nothing below, 25 characters measuring 125
        // and a width of 100, the next try is 20. The clamp keeps the try strictly between the
        // bounds, so each pass narrows them even when the estimate is poor.
        int32_t next = upperWidth > 0 ? int32_t(int64_t(width - lowerWidth) * upper / upperWidth + lower) : lower + 1;
        next = std::clamp(next, lower + 1, upper - 1);
        const int32_t nextWidth = measure(next);
        if (nextWidth > width) {
            upper = next;
            upperWidth = nextWidth;
        } else {
            lower = next;
            lowerWidth = nextWidth;
        }
    }
    *fitting = lower;
    // With a width of 100 and ends at 94 and 104, 6 >= 4 gives true; a tie goes to the next
    // character.
    return width - lowerWidth >= upperWidth - width;
}

void MeasureTextStyle(TextStyleSpec* spec) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || spec == nullptr) return;
    TextStyleRecord saved;
    // The style is borrowed from the current port for the measurement and must be put back, or
    // later text would be drawn in the measured style.
    GetPortTextStyle(&saved);
    SetPortTextStyle(TextStyleRecord{spec->font, spec->style, spec->size});
    TextMetricsRecord metrics{};
    GetPortFontMetrics(&metrics);
    spec->lineHeight = int16_t(metrics.ascent + metrics.descent + metrics.leading);
    spec->ascent = metrics.ascent;
    SetPortTextStyle(saved);
}

void GetPortFontMetrics(TextMetricsRecord* out) {
    *out = TextMetricsRecord{};
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr) return;
    RealizePortFont();
    win::TEXTMETRIC m{};
    if (!win::GetTextMetrics(port->dc, &m)) return;
    *out = TextMetricsRecord{int16_t(m.tmAscent), int16_t(m.tmDescent), int16_t(m.tmMaxCharWidth),
                             int16_t(m.tmExternalLeading)};
}

bool TextOptionQuery() { return false; }

// ---- Drawing --------------------------------------------------------------------

void DrawTextRun(const uint8_t* text, int32_t offset, int32_t count) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr || text == nullptr || count <= 0) return;
    RealizePortState(kRealizeText);
    win::POINT position{0, 0};
    win::GetCurrentPositionEx(port->dc, &position);
    win::RECT clip{0, 0, 0, 0};
    win::GetClipBox(port->dc, &clip);
    // Text runs to the right, so a start beyond the clip shows nothing. The pen is not advanced in
    // that case.
    if (position.x > clip.right) return;
    RealizePortFont();
    // Each chunk begins where the previous one left the DC position, and its tabs count from its
    // own start, matching how MeasureChunk measures.
    for (int32_t start = 0; start < count; start += kTextChunk)
        DrawChunk(port, text + offset + start, std::min<int32_t>(kTextChunk, count - start));
}

void DrawStringAtPen(const unsigned char* counted) {
    if (counted != nullptr) DrawTextRun(counted + 1, 0, counted[0]);
}
