// TextOut, ExtTextOut, TabbedTextOut and the extent calls on a DC.
#include "platform/gfx/text_out.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/text_dc.h"
#include "platform/gfx/text_render.h"

namespace win {
namespace {

bool Fits16(int64_t v) { return v >= -32768 && v <= 32767; }

// Bytes from 0x80 up must reach the font as 128 to 255, not as negative chars.
const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Each part is held to what a word can carry, so a width of 70000 becomes 65535 instead of
// wrapping to 4464, and a negative one becomes 0.
DWORD PackExtent(int32_t width, int32_t height) {
    return MAKELONG(static_cast<WORD>(std::clamp(width, 0, 0xFFFF)),
                    static_cast<WORD>(std::clamp(height, 0, 0xFFFF)));
}

// Tab stops in device units for the DC.
TabStops DeviceTabStops(gfx::DeviceContext* dc, RealizedFont& font, int tabCount,
                        const int* tabStops, int64_t originDevice) {
    TabStops tabs;
    // This default is set even when stops are given, because TabStops::Next falls back on it past
    // the last stop and for a single stop of 0.
    tabs.interval = std::max(1, kDefaultTabChars * font.Metrics().aveCharWidth);
    tabs.origin = static_cast<int32_t>(originDevice);
    if (tabStops && tabCount > 0) {
        tabs.stops.reserve(static_cast<size_t>(tabCount));
        for (int i = 0; i < tabCount; ++i) {
            int64_t d = gfx::ToDeviceLengthX(dc, tabStops[i] < 0 ? -int64_t{tabStops[i]} : tabStops[i]);
            // The cap leaves room to add the origin to a stop without overflowing 32 bits.
            tabs.stops.push_back(static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX / 4)));
        }
    }
    return tabs;
}

// The shared body of the three output calls. Answers the run's device width
// through `width` when given.
BOOL OutputText(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, int count,
                const int* dx, int tabCount, const int* tabStops, const int* tabOrigin,
                int32_t* deviceWidth) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc) return FALSE;
    if (count > 0 && !text) return FALSE;
    // A negative count acts as 0: no text is drawn, but an ETO_OPAQUE rectangle is still filled
    // and the call succeeds.
    if (count < 0) count = 0;
    const gfx::DcState& st = dc->state;
    const bool updateCP = (st.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the caller's x and y are ignored and the current position is the reference
    // point.
    int64_t lx = updateCP ? st.position.x : x;
    int64_t ly = updateCP ? st.position.y : y;
    if (!Fits16(lx) || !Fits16(ly)) return FALSE;
    // The rectangle is checked only when an option uses it, and before anything is drawn, so a
    // refused call leaves the surface as it was.
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)) &&
        (!Fits16(rect->left) || !Fits16(rect->top) || !Fits16(rect->right) || !Fits16(rect->bottom)))
        return FALSE;

    RealizedFont& font = *gfx::RealizeDCFont(dc);
    const FontMetrics& m = font.Metrics();
    int64_t devX = 0, devY = 0;
    gfx::ToDevice(dc, lx, ly, &devX, &devY);
    DcTextTarget target(hdc);

    DeviceRect clipRect;
    bool haveClipRect = false;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        clipRect = DeviceRectOf(dc, *rect);
        // This fill depends on the option alone, not on the background mode. It comes before the
        // run so that the glyphs land on top.
        if (options & ETO_OPAQUE) target.FillRect(clipRect, st.bkColor, kNoLimit);
        haveClipRect = (options & ETO_CLIPPED) != 0;
    }

    RunStyle style;
    style.textColor = st.textColor;
    style.backColor = st.bkColor;
    style.opaqueBackground = st.bkMode == OPAQUE;
    style.charExtra = DeviceCharExtra(dc);
    style.clip = haveClipRect ? &clipRect : nullptr;

    std::vector<int32_t> deviceDx;
    // Each advance is converted by its size and gets its sign back: at two pixels per unit, -3
    // becomes -6. Rounding happens per character, so the sum below is exactly how far DrawRun
    // moves the pen.
    if (dx && count > 0) {
        deviceDx.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            deviceDx[static_cast<size_t>(i)] =
                static_cast<int32_t>(gfx::ToDeviceLengthX(dc, dx[i] < 0 ? -int64_t{dx[i]} : dx[i])) *
                (dx[i] < 0 ? -1 : 1);
        style.dx = deviceDx.data();
    }
    TabStops tabs;
    // A tab origin is what marks tabbed output. The other calls pass null, and a tab byte is then
    // drawn as a character of the font.
    if (tabOrigin) {
        int64_t ox = 0, oy = 0;
        // Only ox is used; the y is passed because the mapping takes a whole point.
        gfx::ToDevice(dc, *tabOrigin, ly, &ox, &oy);
        tabs = DeviceTabStops(dc, font, tabCount, tabStops, ox);
        style.tabs = &tabs;
    }

    // Tab stops are absolute, so the width is measured from where the run starts;
    // for centred and right-aligned tabbed text that is the reference point.
    const int32_t startX = static_cast<int32_t>(devX);
    int32_t width = 0;
    // As in DrawRun, given advances replace both the font's widths and the character extra.
    if (style.dx) {
        for (int i = 0; i < count; ++i) width += style.dx[i];
    } else {
        width = MeasureRun(font, Bytes(text), count, style.charExtra, style.tabs, startX);
    }
    int32_t left = startX;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole field is masked and compared; a test of
    // the TA_RIGHT bit alone would also match centred text. With the reference at 100 and a width
    // of 41, centring starts at 80 and right alignment at 59.
    switch (st.textAlign & TA_CENTER) {
    case TA_CENTER: left = startX - width / 2; break;
    case TA_RIGHT: left = startX - width; break;
    default: break;
    }
    int32_t baseline = static_cast<int32_t>(devY);
    // DrawRun wants a baseline. With y at 100, ascent 12 and descent 4, top alignment gives 112
    // and bottom alignment 96. TA_BASELINE contains the bit of TA_BOTTOM, so this field is
    // compared whole too.
    switch (st.textAlign & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: baseline -= m.descent; break;
    default: baseline += m.ascent; break;
    }
    if (count > 0) DrawRun(font, target, left, baseline, Bytes(text), count, style);

    if (updateCP) {
        int32_t logicalWidth = gfx::DeviceToLogicalX(dc, width);
        // The position moves to the side where the next run continues: right for left-aligned
        // text, left for right-aligned text. Centred text leaves it alone.
        switch (st.textAlign & TA_CENTER) {
        case TA_CENTER: break;
        case TA_RIGHT: dc->state.position.x -= logicalWidth; break;
        default: dc->state.position.x += logicalWidth; break;
        }
    }
    if (deviceWidth) *deviceWidth = width;
    return TRUE;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    return OutputText(dc, x, y, 0, nullptr, text, count, nullptr, 0, nullptr, nullptr, nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int count,
                const int* dx) {
    return OutputText(dc, x, y, options, rect, text, count, dx, 0, nullptr, nullptr, nullptr);
}

LONG TabbedTextOut(HDC hdc, int x, int y, const char* text, int count, int tabCount,
                   const int* tabStops, int tabOrigin) {
    int32_t width = 0;
    // The address of tabOrigin is passed even when its value is 0, since null would turn tab
    // handling off.
    if (!OutputText(hdc, x, y, 0, nullptr, text, count, nullptr, tabCount, tabStops, &tabOrigin,
                    &width))
        return 0;
    // OutputText succeeded, so the DC was live and the lookup is not tested again.
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    RealizedFont& font = *gfx::RealizeDCFont(dc);
    return static_cast<LONG>(PackExtent(gfx::DeviceToLogicalX(dc, width),
                                        gfx::DeviceToLogicalY(dc, font.Metrics().height)));
}

DWORD GetTabbedTextExtent(HDC hdc, const char* text, int count, int tabCount, const int* tabStops) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc || (count > 0 && !text)) return 0;
    RealizedFont& font = *gfx::RealizeDCFont(dc);
    TabStops tabs = DeviceTabStops(dc, font, tabCount, tabStops, 0);
    int32_t charExtra = DeviceCharExtra(dc);
    // A count of 0 or less measures 0 wide, but the answer still carries the font's height.
    int32_t width = MeasureRun(font, Bytes(text), count, charExtra, &tabs, 0);
    return PackExtent(gfx::DeviceToLogicalX(dc, width), gfx::DeviceToLogicalY(dc, font.Metrics().height));
}

BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* size) {
    gfx::DeviceContext* dc = gfx::LiveDC(hdc);
    if (!dc || !size || (count > 0 && !text)) return FALSE;
    RealizedFont& font = *gfx::RealizeDCFont(dc);
    int32_t charExtra = DeviceCharExtra(dc);
    // No tab stops are passed, so a tab byte counts with its own advance in the font.
    int32_t width = MeasureRun(font, Bytes(text), count, charExtra);
    size->cx = gfx::DeviceToLogicalX(dc, width);
    size->cy = gfx::DeviceToLogicalY(dc, font.Metrics().height);
    return TRUE;
}

DWORD GetTextExtent(HDC dc, const char* text, int count) {
    SIZE size{};
    // A failed measure and an extent of zero both answer 0.
    if (!GetTextExtentPoint(dc, text, count, &size)) return 0;
    return PackExtent(size.cx, size.cy);
}

}  // namespace win
