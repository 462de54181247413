// Card and part images and text pages on the print job.
#include "ui/print_outs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/bit_copies.h"
#include "graphics/clipping.h"
#include "graphics/cursors.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "platform/gfx/gdi.h"
#include "platform/ui/print_device.h"
#include "platform/util/ticks.h"
#include "runtime/call.h"
#include "services/date_time_text.h"
#include "shell/app_globals.h"
#include "shell/component_view.h"
#include "shell/views.h"
#include "ui/print_job.h"

namespace {

// A non-null port is what marks an image job as open. The port that was current before the job is
// kept here, because the view's EndPrint message and the end of the job both need it selected
// again.
struct ImageJob {
    GraphicsPort* port = nullptr;
    GraphicsPort* previous = nullptr;
    PrintRecord* record = nullptr;
};
ImageJob g_image;

// The state BeginBanding, PrintRectInBands and EndBanding share between calls. There is one set
// for the program, so one object must be finished before tiling of another begins.
struct Tiling {
    bool loopStarted = false;
    bool marginsGiven = false;
    PortRect margins{};
    PortRect tile{};
    PortRect savedPage{};   // the page the tiles are laid on
    PortRect jobPage{};     // the page rectangle before the object started
    win::RECT band{0, 0, 0, 0};   // device coordinates; empty when the page is done
};
Tiling g_tiling;

// A rectangle without width or height counts as empty, and so does an inverted one. The zeroed
// band set at the start and after a failed escape is therefore empty too.
bool EmptyBand() { return g_tiling.band.left >= g_tiling.band.right || g_tiling.band.top >= g_tiling.band.bottom; }

// Gives four zeros when there is no application or it does not answer the message. The callers
// read four zeros as no margins given.
PortRect ApplicationMargins() {
    PortRect margins{0, 0, 0, 0};
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, SelectorOf("GetPrintMargins")))
        Send<intptr_t(PortRect*)>(TheApplication, SelectorOf("GetPrintMargins"), &margins);
    return margins;
}

bool AllZero(const PortRect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

// The fallback serves only when the getter cannot be sent. A zero the application returns is
// passed on as it is.
int16_t Application16(const char* getter, int16_t fallback) {
    const Selector selector = SelectorOf(getter);
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, selector)) return fallback;
    return int16_t(Send<intptr_t()>(TheApplication, selector));
}

// Margins count from the paper's corner; the page's from the printable area's.
PortRect MarginsOnPage(const PortRect& margins) {
    // With the paper's corner at left -20, top -30, margins that start at left 72, top 72 become
    // left 52, top 42 on the page.
    PortRect page = margins;
    const PortRect& paper = GetPrintJobStatus().paperRect;
    OffsetPortRect(&page, paper.left, paper.top);
    return page;
}

void PlaceTile(GraphicsPort* port) {
    Tiling& t = g_tiling;
    // The origin is the offset that brings the tile's corner onto the page's corner. With the
    // page's left at 30 and the tile's left at 590 it is -560, so object coordinate 590 lands at
    // 30.
    SetPrintOrigin(port->dc, int16_t(t.savedPage.left - t.tile.left), int16_t(t.savedPage.top - t.tile.top));
}

void SetUpFirstTile(GraphicsPort* port, const PortRect& object) {
    Tiling& t = g_tiling;
    // Kept before any SetPrintPageRect below, so that the end of the tiling or a cancel can put
    // the job's own page rectangle back.
    t.jobPage = GetPrintJobStatus().pageRect;
    PortRect page = t.jobPage;
    if (t.marginsGiven) page = MarginsOnPage(t.margins);
    t.savedPage = page;
    if (t.marginsGiven) {
        // The print job gets the margin rectangle moved to 0, 0. Its true place on the page stays
        // in savedPage, which PlaceTile and the tile sizes use.
        OffsetPortRect(&page, int16_t(-page.left), int16_t(-page.top));
        SetPrintPageRect(page);
    }
    const int32_t width = RectWidth(t.savedPage), height = RectHeight(t.savedPage);
    // A tile is as large as the page but is cut at the object's far edges. The sums are made in 32
    // bits, so an object near the 16-bit limit does not wrap before the smaller value is taken.
    t.tile = PortRect{object.top, object.left, int16_t(std::min<int32_t>(object.bottom, object.top + height)),
                      int16_t(std::min<int32_t>(object.right, object.left + width))};
    PlaceTile(port);
    t.loopStarted = true;
}

// Fetches bands without drawing in them until the driver reports an empty one. A failed escape
// zeroes the band and so ends the loop as well.
void FlushBands(GraphicsPort* port) {
    do {
        if (win::Escape(port->dc, win::NEXTBAND, 0, nullptr, &g_tiling.band) < 0) {
            g_tiling.band = win::RECT{0, 0, 0, 0};
            break;
        }
    } while (!EmptyBand());
}

// The next tile, left to right then top to bottom, each overlapping the one
// before by kTileOverlap; false (the page rectangle put back) when the
// object is done.
bool NextTile(GraphicsPort* port, const PortRect& object) {
    Tiling& t = g_tiling;
    const PrintJobStatus& status = GetPrintJobStatus();
    if (status.banding && !status.userCancelled && !EmptyBand()) FlushBands(port);
    const int32_t width = RectWidth(t.savedPage), height = RectHeight(t.savedPage);
    // Each step moves on by the page size less the overlap. A page of 10 units or less would never
    // advance and the loop would not end, so the object is given up here.
    if (width <= kTileOverlap || height <= kTileOverlap) {
        SetPrintPageRect(t.jobPage);
        return false;
    }
    // With a page 600 wide and an object from 0 to 1000, the first tile is 0 to 600. The next
    // starts at 0 + 600 - 10 = 590 and is cut at 1000; its right edge then equals the object's,
    // which sends the following call to the next row.
    if (t.tile.right < object.right) {
        t.tile.left = int16_t(t.tile.left + width - kTileOverlap);
        t.tile.right = int16_t(std::min<int32_t>(t.tile.left + width, object.right));
    } else if (t.tile.bottom < object.bottom) {
        t.tile.top = int16_t(t.tile.top + height - kTileOverlap);
        t.tile.bottom = int16_t(std::min<int32_t>(t.tile.top + height, object.bottom));
        // A new row starts again at the object's left edge, with its right edge worked out afresh,
        // since the last tile of the row above may have been narrower than a page.
        t.tile.left = object.left;
        t.tile.right = int16_t(std::min<int32_t>(object.left + width, object.right));
    } else {
        SetPrintPageRect(t.jobPage);
        return false;
    }
    // Each tile after the first gets a page of its own. The caller has started the first page and
    // ends the last one; the pages between are ended and started here.
    EndPrintPage(port);
    StartPrintPage(port, nullptr);
    PlaceTile(port);
    SetPrintPageRect(t.tile);
    SetPrintMapping(port->dc);
    return true;
}

// The next band in page units; false for an empty band (the page is done).
bool FetchBand(GraphicsPort* port, PortRect* out) {
    // A driver error is treated like an empty band, so it ends the page instead of leaving an old
    // band to be drawn again.
    if (win::Escape(port->dc, win::NEXTBAND, 0, nullptr, &g_tiling.band) < 0) g_tiling.band = win::RECT{0, 0, 0, 0};
    SetPrintMapping(port->dc);
    if (EmptyBand()) return false;
    win::POINT corners[2] = {{g_tiling.band.left, g_tiling.band.top}, {g_tiling.band.right, g_tiling.band.bottom}};
    // The conversion uses the mapping the device context has at that moment, which is why the
    // mapping is set first. The result can then be compared with the tile in the object's
    // coordinates.
    win::DPtoLP(port->dc, corners, 2);
    *out = PortRect{int16_t(corners[0].y), int16_t(corners[0].x), int16_t(corners[1].y), int16_t(corners[1].x)};
    return true;
}

// ---- Text pages ----

struct TextLayout {
    // Points into the locked text handle, so it holds only while PrintTextPages keeps the lock.
    // The end and pos fields are byte offsets from it.
    const uint8_t* text = nullptr;
    uint32_t end = 0;
    uint32_t pos = 0;
    PortRect area{};
    const unsigned char* title = nullptr;
    unsigned char date[256] = {};
    int16_t lineHeight = 0;
    int16_t pageNumber = 1;
    // The 8 units are the gap kept at the right edge. PrintTextPages adds the widths of the date
    // and page number, and the header's right part starts this far from the right edge.
    int16_t headerWidth = 8;
    int16_t indent = 0;
    int16_t followIndent = 0;   // the indent of a paragraph's wrapped lines
    bool withDate = false, withPageNumbers = false, withHeader = false;
    // True when the next line begins a paragraph. It starts true so that the tabs of the very
    // first line are counted.
    bool lineEnded = true;
};

// The length of the next line for the width, its carriage return included.
uint32_t BreakTextLine(TextLayout& l, int32_t width) {
    uint32_t stop = l.pos;
    while (stop < l.end && l.text[stop] != '\r') ++stop;
    // A last line without a carriage return leaves this false, and the returned length then has no
    // extra character for one.
    l.lineEnded = stop < l.end;
    const uint32_t length = stop - l.pos + (l.lineEnded ? 1 : 0);
    const uint32_t visible = stop - l.pos;
    // When the indent leaves no room, the rest of the paragraph is taken in one piece, and
    // PrintTextPage passes over it without drawing.
    if (width <= 1 || length <= 1) return length;
    int32_t fitting = 0;
    FitTextToWidth(l.text + l.pos, int32_t(visible), width, &fitting);
    if (fitting >= int32_t(visible)) return length;
    uint32_t cut = uint32_t(std::max<int32_t>(fitting, 0));
    // The search starts at the first character that did not fit, so a space there still lets the
    // whole last word stay. In "one two three" both 7 and 9 fitting characters give a cut at 7.
    // Without a space the word is split where it stops fitting.
    uint32_t space = cut;
    while (space > 0 && l.text[l.pos + space] != ' ') --space;
    if (space > 0) cut = space;
    // At least one character, so that every line moves on.
    if (cut == 0) cut = 1;
    l.lineEnded = false;
    return cut;
}

// Belongs to whoever set it and must outlive the printing. Null means nothing is recorded.
std::vector<PrintedPage>* g_recorder = nullptr;

// Reads the pen's current place, so it must be called after the move and before the text is drawn,
// which moves the pen on.
void Record(bool header, const uint8_t* text, uint32_t count) {
    if (g_recorder == nullptr || g_recorder->empty()) return;
    PortPoint pen{};
    GetPortPenLocation(&pen);
    PrintedPage& page = g_recorder->back();
    (header ? page.header : page.lines).push_back(PrintedText{pen.h, pen.v, std::string(text, text + count)});
}

void DrawCounted(const unsigned char* counted) {
    Record(true, counted + 1, counted[0]);
    DrawStringAtPen(counted);
}

// One page; true when the text is done.
bool PrintTextPage(TextLayout& l) {
    const int16_t left = l.area.left, top = l.area.top, right = l.area.right, bottom = l.area.bottom;
    int32_t x = left, y = top + l.lineHeight, width = right - left;
    if (l.withHeader) {
        // The header insets the text by 8 units on both sides. An area from 20 to 580 gives lines
        // that start at 28 and are 544 wide.
        x = left + 8;
        y = top + l.lineHeight + 5;
        width = right - left - 16;
        MovePenTo(left, int16_t(y + 10));
        int32_t penH = left;
        if (l.title != nullptr) {
            DrawLineTo(int16_t(right - 3), int16_t(y + 10));
            MovePenTo(int16_t(left + 8), int16_t(y));
            DrawCounted(l.title);
            PortPoint pen{};
            GetPortPenLocation(&pen);
            penH = pen.h;
        }
        // The date and page number are left out when they would start at or before the end of the
        // title, or, without a title, when they are too wide for the line.
        const bool room = l.title != nullptr ? right - l.headerWidth > penH : l.headerWidth < width;
        if (room) {
            MovePenTo(int16_t(right - l.headerWidth), int16_t(y));
            if (l.withDate) DrawCounted(l.date);
            if (l.withPageNumbers) {
                if (l.withDate) MovePenBy(18, 0);
                // "Page: " and a 16-bit number take at most 12 characters, so the length byte and
                // the text fit.
                unsigned char page[32];
                std::string text = "Page: " + std::to_string(l.pageNumber);
                page[0] = uint8_t(text.size());
                std::memcpy(page + 1, text.data(), text.size());
                DrawCounted(page);
            }
        }
        // With the area's top at 10 and lines of 16, the header's baseline is 31, its rule lies at
        // 41 and the first text line's baseline is 62.
        y += l.lineHeight + 15;
    }
    // A page always takes one line, so that a text always comes to an end.
    const int32_t lines = std::max<int32_t>((bottom - y) / l.lineHeight, 1);
    for (int32_t i = 0; i < lines; ++i) {
        // Tabs count only at the start of a paragraph. Two of them indent its first line by 36 and
        // its wrapped lines by 54; without tabs the wrapped lines are not indented.
        if (l.lineEnded) {
            l.indent = 0;
            while (l.pos < l.end && l.text[l.pos] == '\t') {
                l.indent = int16_t(l.indent + kPrintTabIndent);
                ++l.pos;
            }
            l.followIndent = l.indent != 0 ? int16_t(l.indent + kPrintTabIndent) : int16_t(0);
        }
        const int32_t lineWidth = width - l.indent;
        const uint32_t length = BreakTextLine(l, lineWidth);
        if (lineWidth > 1) {
            uint32_t count = length;
            // The carriage return is neither drawn nor recorded, but it stays in the length by
            // which the position moves on.
            if (count > 0 && l.text[l.pos + count - 1] == '\r') --count;
            MovePenTo(int16_t(x + l.indent), int16_t(y));
            Record(false, l.text + l.pos, count);
            DrawTextRun(l.text, int32_t(l.pos), int32_t(count));
        }
        l.indent = l.followIndent;
        l.pos += length;
        // The spaces at a break are dropped so that the next line does not begin with them. If
        // only a carriage return is left after them, it is taken here too, or it would print as an
        // empty line.
        if (!l.lineEnded) {
            while (l.pos < l.end && l.text[l.pos] == ' ') ++l.pos;
            if (l.pos < l.end && l.text[l.pos] == '\r') {
                l.lineEnded = true;
                ++l.pos;
            }
        }
        if (l.pos >= l.end) return true;
        y += l.lineHeight;
    }
    return false;
}

}  // namespace

void SetPrintedTextRecorder(std::vector<PrintedPage>* pages) { g_recorder = pages; }

// The flag lives with the drawing layer, which icon drawing and the
// windows' cursor handling read.
bool GetPrintingFlag() { return IsPrintingImage(); }
void SetPrintingFlag(bool flag) { SetPrintingImage(flag); }
bool ImagePrintOpen() { return g_image.port != nullptr; }

bool BeginImagePrint(bool validate) {
    SetCursorByNumber(kWaitCursorNumber);
    PrintRecord* record = GetPrintRecord();
    if (record == nullptr) {
        // No printer: GetPrintPageSize tells the person so.
        GetPrintPageSize(nullptr, nullptr);
        return false;
    }
    EnsurePrinterMetrics();
    if (validate && !ValidatePrintRecord(record)) return false;
    // Taken before the job starts, because starting it may select another port even when it then
    // fails.
    GraphicsPort* previous = CurrentPort();
    GraphicsPort* port = StartPrintJob(record, true);
    if (port == nullptr) {
        if (CurrentPort() != previous) SelectPort(previous);
        return false;
    }
    g_image = ImageJob{port, previous, record};
    return true;
}

bool EndImagePrint() {
    if (g_image.port == nullptr) return false;
    // The earlier port is selected first, so that the job's port is no longer the current one when
    // the job is ended.
    SelectPort(g_image.previous);
    EndPrintJob(g_image.port);
    g_image = ImageJob{};
    return true;
}

bool PrintObjectImage(ObjectHandle view, const PortRect* clip) {
    // Only a job opened by this call is ended by it. A caller that opened one with BeginImagePrint
    // can print several views in it, each on new pages.
    bool opened = false;
    if (g_image.port == nullptr) {
        if (!BeginImagePrint(false)) return false;
        opened = true;
    }
    GraphicsPort* port = g_image.port;
    SetCursorByNumber(kWaitCursorNumber);
    if (!QueryPrintAbort(port)) {
        StartPrintPage(port, nullptr);
        if (GetPrintAbortState() == 0) {
            SetPrintingFlag(true);
            PortRect area{0, 0, 0, 0};
            // The view reports its extent through the rectangle. An area that stays empty, or that
            // the clip does not meet, draws nothing, yet EndPrint is still sent to match
            // BeginPrint.
            Send<intptr_t(PortRect*)>(view, kSelBeginPrint, &area);
            if (clip != nullptr && !SectPortRect(area, *clip, &area)) area = PortRect{0, 0, 0, 0};
            const PortRect margins = ApplicationMargins();
            if (!EmptyPortRect(area)) {
                BeginBanding(port, area, AllZero(margins) ? nullptr : &margins);
                PortRect band;
                while (PrintRectInBands(port, area, &band)) {
                    PushClipRect(band);
                    Send<intptr_t(const PortRect*)>(view, kSelDraw, &band);
                    PopClip();
                }
                EndBanding(port);
            }
            SetPrintingFlag(false);
            // The view gets EndPrint with the earlier port current. The job's port must be
            // selected again afterwards for the end of the page.
            SelectPort(g_image.previous);
            Send<intptr_t()>(view, kSelEndPrint);
            SelectPort(port);
        }
        EndPrintPage(port);
    }
    const PrintJobStatus& status = GetPrintJobStatus();
    const bool printed = GetPrintAbortState() == 0 && !status.userCancelled && !status.jobFailed;
    if (opened) EndImagePrint();
    return printed;
}

// A banding printer needs its first tile before any band is fetched, so it is laid here. Otherwise
// loopStarted stays false and the first call of PrintRectInBands lays it.
void BeginBanding(GraphicsPort* port, const PortRect& object, const PortRect* margins) {
    Tiling& t = g_tiling;
    t.loopStarted = false;
    t.marginsGiven = margins != nullptr && !AllZero(*margins);
    t.margins = t.marginsGiven ? *margins : PortRect{0, 0, 0, 0};
    t.band = win::RECT{0, 0, 0, 0};
    if (GetPrintJobStatus().banding) SetUpFirstTile(port, object);
}

// Call it until it returns false. When banding, it goes through the bands of one tile and moves to
// the next tile at an empty band; otherwise each call gives one whole tile.
bool PrintRectInBands(GraphicsPort* port, const PortRect& object, PortRect* band) {
    Tiling& t = g_tiling;
    for (;;) {
        const PrintJobStatus& status = GetPrintJobStatus();
        if (status.userCancelled) {
            *band = PortRect{0, 0, 0, 0};
            if (t.loopStarted) SetPrintPageRect(t.jobPage);
            return false;
        }
        if (status.banding) {
            PortRect next;
            if (FetchBand(port, &next)) {
                // A band that misses the tile has nothing to draw, so the next one is fetched at
                // once.
                if (SectPortRect(next, t.tile, band)) return true;
                continue;
            }
            if (!NextTile(port, object)) return false;
            continue;
        }
        if (!t.loopStarted) {
            SetUpFirstTile(port, object);
        } else if (!NextTile(port, object)) {
            return false;
        }
        if (SectPortRect(object, t.tile, band)) return true;
    }
}

void EndBanding(GraphicsPort* port) {
    const PrintJobStatus& status = GetPrintJobStatus();
    // After a loop that ran to its end the band is already empty. Bands are left to fetch only
    // when the caller stopped early.
    if (!status.banding || status.userCancelled || EmptyBand()) return;
    FlushBands(port);
}

PrintTextStyle ApplicationPrintTextStyle() {
    PrintTextStyle style{};
    style.font = Application16("GetPrintTextFont", 1);
    style.size = Application16("GetPrintTextSize", 12);
    style.face = Application16("GetPrintTextStyle", 0);
    style.lineHeight = Application16("GetPrintTextHeight", 16);
    return style;
}

bool PrintTextPages(Handle text, const PrintTextStyle& style, const unsigned char* title, bool withPageNumbers,
                    bool withDate) {
    if (text == nullptr || GetHandleSize(text) == 0) return true;
    PrintRecord* record = GetPrintRecord();
    if (record == nullptr) {
        GetPrintPageSize(nullptr, nullptr);
        return false;
    }
    EnsurePrinterMetrics();
    if (!ValidatePrintRecord(record)) return false;
    GraphicsPort* previous = CurrentPort();
    GraphicsPort* port = StartPrintJob(record, false);
    if (port == nullptr) {
        if (CurrentPort() != previous) SelectPort(previous);
        return false;
    }
    TextLayout l;
    // The lock is held over all pages, since the layout reads the text through this pointer.
    l.text = static_cast<const uint8_t*>(LockHandle(text));
    l.end = GetHandleSize(text);
    l.title = title;
    l.withDate = withDate;
    l.withPageNumbers = withPageNumbers;
    l.withHeader = title != nullptr || withPageNumbers || withDate;
    if (GetPrintAbortState() == 0) {
        // The font must be set before the line height and the header's widths are measured, as
        // they are taken from the current style.
        SetPortTextStyle(TextStyleRecord{style.font, style.face, style.size});
        const PortRect margins = ApplicationMargins();
        if (AllZero(margins)) {
            l.area = record->page;
            InsetPortRect(&l.area, 10, 10);
        } else {
            l.area = MarginsOnPage(margins);
        }
        TextMetricsRecord metrics{};
        GetPortFontMetrics(&metrics);
        // A style without a line height takes the font's own, at least 1, because PrintTextPage
        // divides by it.
        l.lineHeight = style.lineHeight > 0 ? style.lineHeight
                                            : int16_t(std::max(1, metrics.ascent + metrics.descent + metrics.leading));
        if (withPageNumbers) {
            // The width of a three-digit page number is reserved once for all pages, so the
            // header's right part starts at the same place on each. The 18 added below is the gap
            // drawn between date and number.
            static const unsigned char kWidest[] = "\x09Page: 900";
            l.headerWidth = int16_t(l.headerWidth + MeasureString(kWidest));
            if (withDate) l.headerWidth = int16_t(l.headerWidth + 18);
        }
        if (withDate) {
            // The date is made once, so all pages carry the same one even if midnight passes
            // during the job.
            DateTextFromSeconds(GetSeconds(), kLongDate, l.date);
            l.headerWidth = int16_t(l.headerWidth + MeasureString(l.date));
        }
        l.pageNumber = 1;
        bool done = false;
        while (!done) {
            if (GetPrintAbortState() != 0) break;
            StartPrintPage(port, nullptr);
            if (GetPrintAbortState() == 0) {
                if (g_recorder != nullptr) g_recorder->emplace_back();
                done = PrintTextPage(l);
                ++l.pageNumber;
            }
            EndPrintPage(port);
            if (QueryPrintAbort(port)) break;
        }
    }
    UnlockHandle(text);
    SelectPort(previous);
    EndPrintJob(port);
    return GetPrintJobStatus().jobFailed == false && !GetPrintJobStatus().userCancelled;
}
