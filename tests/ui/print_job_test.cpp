// The print job on the PDF printer at 300 dots per inch: page units at the
// three zooms, the printing offset, no printer, a document that cannot be
// started, the spooler's errors at a page's end, Cancel in the middle of a
// page, WIN.INI's device key put back, tiles overlapping by 10 units, bands,
// and text pages with their header, tab indents and line breaks; the PDFs
// are read back with pdfinfo where it is installed.
#include "support/dialog_world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/drawing_port.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/ui/print_device.h"
#include "support/pdf_reader.h"
#include "support/temp_folder.h"
#include "ui/print_job.h"
#include "ui/print_outs.h"

using namespace dialog_test;

namespace {

bool HavePdfInfo() { return pdf_reader::Have("pdfinfo"); }
int PdfPages(const std::string& path) { return pdf_reader::Pages(path); }

// The handle is exactly as long as the text, with no terminator after it, so the printing code has
// to go by the handle's size. An empty string gives a handle of size 0 and copies nothing. The
// caller frees the handle; printing does not take it over.
Handle TextHandle(const std::string& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    if (!text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

// Puts the configuration folder and the PDF in one temporary folder, so that a test's device key
// and output stay apart from the next one's. The tests drive the job directly and look at its
// status, at the alerts and at the output file.
class PrintJobTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        ASSERT_FALSE(folder_.path().empty());
        win::SetConfigurationFolder(folder_.path());
        ASSERT_EQ(GraphicsInit(frame, documentArea), 0);
        win::InstallPrintDevice();
        output_ = folder_.path() + "/out.pdf";
        SetDevice("Lumbra PDF,PDF," + output_);
        SetDefaultPrinterMode(nullptr);
        SetPrintScalePercent(100);
        SelectPrinterDevice(nullptr);
        // Message boxes are answered with OK as they open, or the call that shows one would wait
        // for a person. Dialogs of other names are passed by, which leaves the Printing dialog up
        // for the tests to look at.
        win::SetDialogTestHook([this](win::HWND dialog, const std::string& name) {
            if (name == "MessageBox") {
                alerts_.push_back(ItemText(dialog, 21));
                Press(dialog, win::IDOK);
            }
        });
    }
    // The fault goes first, so that none is left for the shutdown or for the next test.
    // PrintingShutdown writes a saved device entry back to the profile, so it has to run while the
    // configuration folder is still the temporary one.
    void TearDown() override {
        win::SetPrintDeviceFault(0);
        PrintingShutdown();
        SetDefaultPrinterMode(nullptr);
        SetPrintScalePercent(100);
        GraphicsTerm();
        win::SetConfigurationFolder("");
        DialogWorld::TearDown();
    }
    void SetDevice(const std::string& entry) { win::WriteProfileString("windows", "device", entry.c_str()); }
    // Gives "(none)" when the key is missing, which tells a deleted entry from one that holds an
    // empty text.
    std::string Device() {
        char buffer[300] = {};
        win::GetProfileString("windows", "device", "(none)", buffer, sizeof buffer);
        return buffer;
    }
    // A new default printer mode; the metrics are read again.
    void UseMode(short bands, short margin) {
        // With dmBands 4 the job bands, with 0 it does not. dmMargin counts dots on each side: 75
        // at 300 dots per inch is a quarter inch, and the 2550 dots across become 2400.
        win::DEVMODE mode;
        mode.dmBands = bands;
        mode.dmMargin = margin;
        SetDefaultPrinterMode(&mode);
        SelectPrinterDevice(nullptr);
    }
    bool OutputExists() { return std::filesystem::exists(output_); }

    TempFolder folder_;
    std::string output_;
    // The texts of the message boxes in the order they came up. They add up over a whole test
    // unless it clears them.
    std::vector<std::string> alerts_;
};

TEST_F(PrintJobTest, PageUnitsFollowTheFormulaAtEachZoom) {
    // Worked for 50 %: 8297 * 50 / 100 = 4148.5 rounds up to 4149, then 2550 * 2000 / 4149 =
    // 1229.2 gives 1229 and 3300 * 2000 / 4149 = 1590.7 gives 1591. The dots are 8.5 by 11 inches
    // at 300 to the inch. A division that cuts off instead of rounding would miss several of these
    // values.
    struct Case {
        int16_t zoom;
        int extent;    // MulDiv(MulDiv(8297, 300, 300), zoom, 100)
        int16_t width, height;   // MulDiv(2550, 2000, extent), MulDiv(3300, 2000, extent)
    };
    const Case cases[] = {{100, 8297, 615, 795}, {50, 4149, 1229, 1591}, {200, 16594, 307, 398}};
    for (const Case& c : cases) {
        // The zoom is set before the printer is selected, since the selection has the metrics read
        // again and the page size comes from them.
        SetPrintScalePercent(c.zoom);
        SelectPrinterDevice(nullptr);
        int16_t width = 0, height = 0;
        ASSERT_TRUE(GetPrintPageSize(&width, &height)) << c.zoom;
        const PrintJobStatus& s = GetPrintJobStatus();
        EXPECT_EQ(s.dotsPerInchH, 300);
        EXPECT_EQ(s.dotsPerInchV, 300);
        EXPECT_EQ(s.extentH, c.extent) << c.zoom;
        EXPECT_EQ(s.extentV, c.extent) << c.zoom;
        EXPECT_EQ(width, c.width) << c.zoom;
        EXPECT_EQ(height, c.height) << c.zoom;
        EXPECT_EQ(MulDivRound(2550, 2000, c.extent), c.width);
        // No printing offset: the paper is the page.
        EXPECT_EQ(s.paperRect.top, 0);
        EXPECT_EQ(s.paperRect.right, c.width);
        PrintRecord* record = GetPrintRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->page.right, c.width);
        EXPECT_EQ(record->page.bottom, c.height);
        // The document name is a counted string: its length in byte 0, the characters from byte 1,
        // no terminator to rely on.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->documentName + 1), record->documentName[0]),
                  "Lumbra Print");
    }
    // The page at 50 % holds twice as much as at 100 %.
    EXPECT_TRUE(alerts_.empty());
}

// 75 dots at 300 to the inch are 75 * 72 / 300 = 18 units, and the paper's corner lies that far
// above and left of the page's origin. The page itself shrinks from 579 units wide at 100 % to 289
// at 200 %, while the 18 stays.
TEST_F(PrintJobTest, ThePrintingOffsetCountsAt72UnitsToTheInchWhateverTheZoom) {
    for (int16_t zoom : {int16_t(100), int16_t(200)}) {
        SetPrintScalePercent(zoom);
        UseMode(0, 75);   // a quarter inch all round
        int16_t width = 0, height = 0;
        ASSERT_TRUE(GetPrintPageSize(&width, &height));
        const PrintJobStatus& s = GetPrintJobStatus();
        EXPECT_EQ(width, MulDivRound(2400, 2000, s.extentH));
        EXPECT_EQ(s.paperRect.top, -18);
        EXPECT_EQ(s.paperRect.left, -18);
        EXPECT_EQ(s.paperRect.bottom, height + 18);
        EXPECT_EQ(s.paperRect.right, width + 18);
    }
}

TEST_F(PrintJobTest, WithoutAPrinterError20IsShownAndNoJobStarts) {
    // The default printer is one that is not there.
    SetDevice("Gone Printer,PDF," + output_);
    SelectPrinterDevice(nullptr);
    int16_t width = 0, height = 0;
    EXPECT_FALSE(GetPrintPageSize(&width, &height));
    EXPECT_EQ(GetPrintRecord(), nullptr);
    EXPECT_EQ(GetPrinterInfoContext(), nullptr);
    EXPECT_FALSE(BeginImagePrint(false));
    Handle text = TextHandle("some text\r");
    EXPECT_FALSE(PrintTextPages(text, PrintTextStyle{1, 0, 12, {}, 16}, nullptr, false, false));
    FreeHandle(text);
    // Five calls have failed by now but they add up to three alerts, so some of them report the
    // missing printer by their result alone.
    ASSERT_EQ(alerts_.size(), 3u);
    for (const std::string& alert : alerts_) EXPECT_EQ(alert, "Printer not available. Check Printer Setup...");
    EXPECT_EQ(GetPrintJobStatus().printingDialog, nullptr);
    EXPECT_FALSE(OutputExists());
    // The printer property names one that is not there either.
    SetDevice("Lumbra PDF,PDF," + output_);
    // Printer names are passed as counted strings, here 0x0b for 11 characters. A hex escape
    // swallows all hex digits that follow it, so a name beginning with a digit or a letter from A
    // to F would need its literal split after the length.
    SelectPrinterDevice(reinterpret_cast<const unsigned char*>("\x0bNo Printer!"));
    EXPECT_FALSE(GetPrintPageSize(&width, &height));
    EXPECT_EQ(alerts_.size(), 4u);
    // A null name goes back to the printer of the device key, and the failed choice before it
    // leaves nothing behind that stops the page size from being read.
    SelectPrinterDevice(nullptr);
    EXPECT_TRUE(GetPrintPageSize(&width, &height));
}

TEST_F(PrintJobTest, ADocumentThatCannotStartShowsError20AndClosesTheDialog) {
    SetDevice("Lumbra PDF,PDF," + folder_.path() + "/no-such-folder/out.pdf");
    SelectPrinterDevice(nullptr);
    // The record is there because the printer itself is found; what fails is starting the
    // document, whose output folder does not exist. This keeps the case apart from the one without
    // a printer, though both show the same text.
    PrintRecord* record = GetPrintRecord();
    ASSERT_NE(record, nullptr);
    GraphicsPort* before = CurrentPort();
    EXPECT_EQ(StartPrintJob(record, false), nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Printer not available. Check Printer Setup...");
    EXPECT_EQ(GetPrintJobStatus().printingDialog, nullptr);
    // A failed start has to undo all it did: the current port, the owner window's enabled state
    // and the modal state are as they were, and the caller gets null, so it has no port to end.
    EXPECT_EQ(CurrentPort(), before);
    EXPECT_TRUE(win::IsWindowEnabled(frame));
    EXPECT_FALSE(IsModalActive());
}

TEST_F(PrintJobTest, TheSpoolersErrorsAtAPagesEndShowTheirTextsAndAbandonTheJob) {
    // The last code, -9, has no text of its own and gets the general one for unknown errors.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {win::SP_ERROR, "General Printing Error"}, {win::SP_APPABORT, "Application Abort"},
        {win::SP_USERABORT, "User Abort"},         {win::SP_OUTOFDISK, "Out of Disk space"},
        {win::SP_OUTOFMEMORY, "Out of Memory"},    {-9, "Unknown Printing error"},
    };
    for (const auto& c : cases) {
        // Alerts and output are cleared for each code, so that the single alert and the missing
        // file below belong to this round and not to an earlier one.
        alerts_.clear();
        std::filesystem::remove(output_);
        GraphicsPort* port = StartPrintJob(GetPrintRecord(), false);
        ASSERT_NE(port, nullptr);
        // The Printing dialog is up and its owner disabled meanwhile.
        ASSERT_NE(GetPrintJobStatus().printingDialog, nullptr);
        EXPECT_FALSE(win::IsWindowEnabled(frame));
        StartPrintPage(port, nullptr);
        EXPECT_EQ(ItemText(GetPrintJobStatus().printingDialog, 1001), "Printing Page 1...");
        // The fault is set once the page has been started, so that it is met at the page's end.
        // EndPrintPage hands the code back unchanged, marks the job as failed and shows the alert
        // itself.
        win::SetPrintDeviceFault(c.code);
        EXPECT_EQ(EndPrintPage(port), c.code);
        EXPECT_TRUE(GetPrintJobStatus().jobFailed);
        EXPECT_EQ(GetPrintAbortState(), kPrintAborted);
        ASSERT_EQ(alerts_.size(), 1u) << c.code;
        EXPECT_EQ(alerts_[0], c.text);
        // The job still has to be ended after a failure. The aborted state lasts until here, and
        // EndPrintJob then resets it to 0, takes the dialog down and enables the owner again.
        EndPrintJob(port);
        EXPECT_EQ(GetPrintAbortState(), 0);
        // Without EndDoc nothing is written.
        EXPECT_FALSE(OutputExists()) << c.code;
        EXPECT_EQ(GetPrintJobStatus().printingDialog, nullptr);
        EXPECT_TRUE(win::IsWindowEnabled(frame));
    }
}

TEST_F(PrintJobTest, OutOfDiskAtTheAbortProcedureDoesNotCancelByItself) {
    GraphicsPort* port = StartPrintJob(GetPrintRecord(), false);
    ASSERT_NE(port, nullptr);
    // TRUE from an abort procedure means go on. A full disk may clear while the spooler empties
    // its queue, so it is no reason to stop, whereas SP_ERROR returns FALSE and sets both the
    // cancelled and the failed flag.
    EXPECT_EQ(PrintAbortProc(port->dc, win::SP_OUTOFDISK), win::TRUE);
    EXPECT_FALSE(GetPrintJobStatus().userCancelled);
    EXPECT_EQ(PrintAbortProc(port->dc, win::SP_ERROR), win::FALSE);
    EXPECT_TRUE(GetPrintJobStatus().userCancelled);
    EXPECT_TRUE(GetPrintJobStatus().jobFailed);
    EndPrintJob(port);
    EXPECT_FALSE(OutputExists());
}

TEST_F(PrintJobTest, CancelDuringAPageSkipsItsEndButTheDocumentIsEnded) {
    GraphicsPort* port = StartPrintJob(GetPrintRecord(), false);
    ASSERT_NE(port, nullptr);
    StartPrintPage(port, nullptr);
    DrawRectPaint(PortRect{10, 10, 100, 200});
    // A positive result is a page that was ended properly; 0 below is one that was skipped, and
    // the spooler's errors are negative.
    EXPECT_GT(EndPrintPage(port), 0);
    EXPECT_FALSE(QueryPrintAbort(port));
    StartPrintPage(port, nullptr);
    EXPECT_EQ(ItemText(GetPrintJobStatus().printingDialog, 1001), "Printing Page 2...");
    // The person presses Cancel; the abort procedure sees it.
    Press(GetPrintJobStatus().printingDialog, win::IDCANCEL);
    // The press alone does not stop the job: QueryPrintAbort has to be called for it to be
    // noticed. It sets userCancelled but not jobFailed, and that difference decides whether
    // EndPrintJob finishes the document or abandons it.
    EXPECT_TRUE(QueryPrintAbort(port));
    EXPECT_TRUE(GetPrintJobStatus().userCancelled);
    EXPECT_FALSE(GetPrintJobStatus().jobFailed);
    // The second page is not ended, so it does not count as a page of the PDF, and no alert is
    // shown for something the person asked for.
    EXPECT_EQ(EndPrintPage(port), 0);
    EXPECT_EQ(GetPrintAbortState(), kPrintAborted);
    EndPrintJob(port);
    EXPECT_EQ(GetPrintAbortState(), 0);
    EXPECT_TRUE(alerts_.empty());
    // EndDoc wrote the one finished page.
    ASSERT_TRUE(OutputExists());
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(PdfPages(output_), 1);
}

TEST_F(PrintJobTest, TheDeviceKeyOfWinIniIsPutBack) {
    const std::string original = Device();
    // Choosing a printer by name writes that name alone to the device key, without driver and
    // port, and the entry it replaces is kept to be put back.
    SelectPrinterDevice(reinterpret_cast<const unsigned char*>("\x0aLumbra PDF"));
    EXPECT_EQ(Device(), "Lumbra PDF");
    // A second choice keeps the first saved entry.
    SelectPrinterDevice(reinterpret_cast<const unsigned char*>("\x05Other"));
    EXPECT_EQ(Device(), "Other");
    EXPECT_FALSE(GetPrintJobStatus().metricsValid);
    SelectPrinterDevice(nullptr);
    EXPECT_EQ(Device(), original);
    // At shutdown as well; an entry that was not there goes again.
    SelectPrinterDevice(reinterpret_cast<const unsigned char*>("\x0aLumbra PDF"));
    PrintingShutdown();
    EXPECT_EQ(Device(), original);
    // A null value deletes the key. The saved state therefore has to tell "no entry" from an entry
    // with text, so that the shutdown deletes the key again. TearDown calls PrintingShutdown once
    // more after this, so a second call must do no harm.
    win::WriteProfileString("windows", "device", nullptr);
    SelectPrinterDevice(reinterpret_cast<const unsigned char*>("\x0aLumbra PDF"));
    EXPECT_EQ(Device(), "Lumbra PDF");
    PrintingShutdown();
    EXPECT_EQ(Device(), "(none)");
}

TEST_F(PrintJobTest, AnObjectLargerThanThePagePrintsInTilesOverlappingByTenUnits) {
    ASSERT_TRUE(BeginImagePrint(false));
    GraphicsPort* port = CurrentPort();
    ASSERT_NE(port, nullptr);
    ASSERT_FALSE(GetPrintJobStatus().banding);
    StartPrintPage(port, nullptr);
    const PortRect object{0, 0, 1000, 1500};   // page 615 x 795 at 100 %
    // Sets up the walk over the object; the null margins leave the tiles the job's whole page.
    // PrintRectInBands then gives one rectangle for each call until the object is used up, and
    // EndBanding puts the page rectangle back.
    BeginBanding(port, object, nullptr);
    std::vector<PortRect> tiles;
    std::vector<PortPoint> origins;
    PortRect band;
    while (PrintRectInBands(port, object, &band)) {
        tiles.push_back(band);
        origins.push_back(GetPrintJobStatus().printOrigin);
        DrawRectPaint(band);
    }
    EndBanding(port);
    // The test starts one page and ends one, yet six are counted: PrintRectInBands ends a page and
    // starts the next whenever it moves to a new tile.
    EndPrintPage(port);
    const int pages = GetPrintJobStatus().pageCounter;
    EXPECT_TRUE(EndImagePrint());
    // Rectangles are top, left, bottom, right, and the tiles go across before they go down. Each
    // starts 10 units before the end of the last: 615 - 10 = 605, 1220 - 10 = 1210, and 795 - 10 =
    // 785 for the second row. The last column and row stop at the object's edge.
    const PortRect expected[] = {
        {0, 0, 795, 615},     {0, 605, 795, 1220},     {0, 1210, 795, 1500},
        {785, 0, 1000, 615},  {785, 605, 1000, 1220},  {785, 1210, 1000, 1500},
    };
    ASSERT_EQ(tiles.size(), std::size(expected));
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_TRUE(EqualPortRects(tiles[i], expected[i])) << i << ": " << tiles[i].top << "," << tiles[i].left << ","
                                                           << tiles[i].bottom << "," << tiles[i].right;
        // The origin is the negative of the tile's corner, which brings that corner to the page's
        // 0,0. The fifth tile, at left 605 and top 785, has the origin -605, -785.
        EXPECT_EQ(origins[i].h, -expected[i].left) << i;
        EXPECT_EQ(origins[i].v, -expected[i].top) << i;
    }
    EXPECT_EQ(pages, 6);
    // The page rectangle is the job's again.
    EXPECT_EQ(GetPrintJobStatus().pageRect.left, 0);
    EXPECT_EQ(GetPrintJobStatus().pageRect.right, 615);
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(PdfPages(output_), 6);
}

TEST_F(PrintJobTest, APrinterThatBandsIsDrawnBandByBand) {
    UseMode(4, 0);
    ASSERT_TRUE(BeginImagePrint(false));
    GraphicsPort* port = CurrentPort();
    ASSERT_TRUE(GetPrintJobStatus().banding);
    StartPrintPage(port, nullptr);
    // Taller than a page: two tiles, each in the page's four bands.
    const PortRect object{0, 0, 1200, 300};
    BeginBanding(port, object, nullptr);
    std::vector<PortRect> bands;
    PortRect band;
    while (PrintRectInBands(port, object, &band)) {
        // The caller draws the same object for each rectangle it is given; with banding, several
        // of them in a row belong to one page.
        bands.push_back(band);
        DrawRectPaint(band);
    }
    EndBanding(port);
    EndPrintPage(port);
    EXPECT_TRUE(EndImagePrint());
    // Bands of 825 dots are 199 units (825 * 2000 / 8297) high; the second
    // tile starts 10 units above the first one's end and meets three bands.
    ASSERT_EQ(bands.size(), 7u);
    EXPECT_TRUE(EqualPortRects(bands[0], PortRect{0, 0, 199, 300}));
    EXPECT_TRUE(EqualPortRects(bands[1], PortRect{199, 0, 398, 300}));
    EXPECT_TRUE(EqualPortRects(bands[3], PortRect{597, 0, 795, 300}));
    EXPECT_EQ(bands[4].top, 785);
    EXPECT_EQ(bands[4].bottom, 984);
    // The second tile's bands run from 785 to 984 and from 984 to 1183. The third would reach 1382
    // but is cut at the object's bottom, 1200, and the fourth would start below it and is left
    // out: 4 + 3 = 7.
    EXPECT_EQ(bands[6].bottom, 1200);
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(PdfPages(output_), 2);
}

TEST_F(PrintJobTest, MarginsCountFromThePapersCornerAndTheTileStartsAtThem) {
    UseMode(0, 75);   // the printable area starts 18 units into the paper
    ASSERT_TRUE(BeginImagePrint(false));
    GraphicsPort* port = CurrentPort();
    StartPrintPage(port, nullptr);
    const PortRect object{100, 40, 300, 240};
    const PortRect margins{50, 60, 400, 300};
    BeginBanding(port, object, &margins);
    PortRect band;
    ASSERT_TRUE(PrintRectInBands(port, object, &band));
    // One tile: the object fits the 340 by 240 page the margins leave.
    EXPECT_TRUE(EqualPortRects(band, object));
    // The origin is 60 - 18 - 40 = 2 across, so the object's left edge at 40 lands on unit 42 of
    // the printable area, which is 60 from the paper's edge. Down it is 50 - 18 - 100 = -68, which
    // puts the top at 32, or 50 on the paper.
    EXPECT_EQ(GetPrintJobStatus().printOrigin.h, 60 - 18 - 40);
    EXPECT_EQ(GetPrintJobStatus().printOrigin.v, 50 - 18 - 100);
    EXPECT_FALSE(PrintRectInBands(port, object, &band));
    EndBanding(port);
    EndPrintPage(port);
    // The job's page rectangle is back for what follows.
    EXPECT_EQ(GetPrintJobStatus().pageRect.top, 0);
    EXPECT_EQ(GetPrintJobStatus().pageRect.right, MulDivRound(2400, 2000, 8297));
    EXPECT_TRUE(EndImagePrint());
}

class PrintTextTest : public PrintJobTest {
protected:
    std::vector<PrintedPage> Print(const std::string& text, const char* title, bool pages, bool date) {
        std::vector<PrintedPage> printed;
        SetPrintedTextRecorder(&printed);
        Handle h = TextHandle(text);
        // Room for a length byte and 255 characters. A longer title would not fit the byte, so the
        // tests must keep below that. No title is passed as a null pointer, not as an empty
        // string.
        unsigned char counted[256] = {};
        if (title != nullptr) {
            counted[0] = uint8_t(std::strlen(title));
            std::memcpy(counted + 1, title, counted[0]);
        }
        ok_ = PrintTextPages(h, PrintTextStyle{1, 0, 12, {}, 16}, title != nullptr ? counted : nullptr, pages, date);
        FreeHandle(h);
        SetPrintedTextRecorder(nullptr);
        return printed;
    }
    bool ok_ = false;
};

// Nothing to print counts as success, and it is settled before a job starts: even with the page
// number and date asked for there is no page that holds just a header.
TEST_F(PrintTextTest, AnEmptyTextPrintsNothingAndStartsNoJob) {
    EXPECT_TRUE(Print("", nullptr, true, true).empty());
    EXPECT_TRUE(ok_);
    EXPECT_FALSE(OutputExists());
    EXPECT_EQ(GetPrintJobStatus().printingDialog, nullptr);
}

TEST_F(PrintTextTest, LinesStartTenUnitsInAndFollowEachOther) {
    const auto pages = Print("one\rtwo\rthree", nullptr, false, false);
    EXPECT_TRUE(ok_);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].header.empty());
    ASSERT_EQ(pages[0].lines.size(), 3u);
    EXPECT_EQ(pages[0].lines[0].text, "one");
    EXPECT_EQ(pages[0].lines[0].h, 10);
    // A line's v lies one line height below its top: 10 + 16 = 26 for the first, then 16 more for
    // each, 42 and 58.
    EXPECT_EQ(pages[0].lines[0].v, 10 + 16);
    EXPECT_EQ(pages[0].lines[1].v, 10 + 32);
    // A text ending without a return prints its last line.
    EXPECT_EQ(pages[0].lines[2].text, "three");
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(PdfPages(output_), 1);
    const std::string info = pdf_reader::Info(output_);
    // 8.5 by 11 inches at 72 points to the inch; the PDF has the paper's size and not the 615 by
    // 795 units of the page.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
}

TEST_F(PrintTextTest, TabsIndentBy18AndWrappedLinesBy18More) {
    std::string words = "word";
    for (int i = 1; i < 40; ++i) words += " word";
    const auto pages = Print("\t\t" + words + "\rplain", nullptr, false, false);
    ASSERT_EQ(pages.size(), 1u);
    const auto& lines = pages[0].lines;
    ASSERT_GE(lines.size(), 3u);
    // Two tabs make 2 * 18 = 36, and a line that continues a wrapped one gets 18 more, 54. The
    // return ends both indents, so "plain" is back at 10.
    EXPECT_EQ(lines[0].h, 10 + 36);
    EXPECT_EQ(lines[1].h, 10 + 54);
    EXPECT_EQ(lines[2].h, 10 + 54);
    EXPECT_EQ(lines.back().text, "plain");
    EXPECT_EQ(lines.back().h, 10);
    // Wrapped lines break at the last space that fits: whole words only.
    std::string joined;
    // The last line is "plain" and stays out. The space at a break is printed on neither line, so
    // one is put back between the pieces before they are compared with the original words.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text.front(), 'w') << i;
        EXPECT_EQ(lines[i].text.back(), 'd') << i;
        joined += (i > 0 ? " " : "") + lines[i].text;
    }
    EXPECT_EQ(joined, words);
}

TEST_F(PrintTextTest, ALineWithoutSpacesBreaksAtTheLastCharacterThatFits) {
    const std::string run(400, 'x');
    const auto pages = Print(run, nullptr, false, false);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].lines.size(), 2u);
    size_t total = 0;
    for (const auto& line : pages[0].lines) total += line.text.size();
    // Breaking inside a run must neither drop a character, as it does with the space between
    // words, nor print one twice.
    EXPECT_EQ(total, run.size());
    // The first line holds as many characters as fit the area's width.
    GraphicsPort* previous = CurrentPort();
    // The expected count is measured in a job of its own, so that the widths come from the
    // printer's port and not from the window's. The style must match the one Print uses, and the
    // width is the page's 615 less 10 units on each side, 595.
    ASSERT_TRUE(BeginImagePrint(false));
    SetPortTextStyle(TextStyleRecord{1, 0, 12});
    int32_t fitting = 0;
    FitTextToWidth(reinterpret_cast<const uint8_t*>(run.data()), int32_t(run.size()), 615 - 20, &fitting);
    EndImagePrint();
    EXPECT_EQ(CurrentPort(), previous);
    EXPECT_EQ(int32_t(pages[0].lines[0].text.size()), fitting);
}

TEST_F(PrintTextTest, TheHeaderHasTheTitleTheDateAndThePageNumber) {
    std::string text;
    for (int i = 1; i <= 80; ++i) text += "line " + std::to_string(i) + "\r";
    const auto pages = Print(text, "Report", true, true);
    ASSERT_EQ(pages.size(), 2u);
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto& header = pages[p].header;
        ASSERT_EQ(header.size(), 3u) << p;
        EXPECT_EQ(header[0].text, "Report");
        EXPECT_EQ(header[0].h, 10 + 8);
        EXPECT_EQ(header[0].v, 10 + 16 + 5);
        EXPECT_FALSE(header[1].text.empty());   // the long date
        EXPECT_EQ(header[2].text, "Page: " + std::to_string(p + 1));
        EXPECT_GT(header[2].h, header[1].h);
        // The lines start below the header, 8 units further in.
        EXPECT_EQ(pages[p].lines[0].h, 10 + 8);
        EXPECT_EQ(pages[p].lines[0].v, 10 + 16 + 5 + 16 + 15);
    }
    // (795 - 10 - 62) / 16 = 45 lines on a page.
    EXPECT_EQ(pages[0].lines.size(), 45u);
    // The remaining 80 - 45 = 35 lines. The number of lines on a page is cut, not rounded, so that
    // the last one does not run over the page's end.
    EXPECT_EQ(pages[1].lines.size(), 35u);
    EXPECT_EQ(pages[1].lines[0].text, "line 46");
    if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(PdfPages(output_), 2);
}

TEST_F(PrintTextTest, ATitleTooLongForTheRestLeavesOutTheDateAndPageNumber) {
    const std::string title(120, 'T');
    const auto pages = Print("text\r", title.c_str(), true, true);
    ASSERT_EQ(pages.size(), 1u);
    // Date and page number are dropped together and the title is printed whole, neither cut nor
    // wrapped.
    ASSERT_EQ(pages[0].header.size(), 1u);
    EXPECT_EQ(pages[0].header[0].text, title);
    // Without a title the page number stands alone at the right.
    const auto plain = Print("text\r", nullptr, true, false);
    ASSERT_EQ(plain[0].header.size(), 1u);
    EXPECT_EQ(plain[0].header[0].text, "Page: 1");
}

TEST_F(PrintTextTest, APageTooShortForALineStillTakesOneSoTheTextEnds) {
    std::vector<PrintedPage> printed;
    // Print fixes the line height at 16, so the recorder is set by hand here and taken off again
    // before the vector goes.
    SetPrintedTextRecorder(&printed);
    Handle h = TextHandle("first\rsecond");
    EXPECT_TRUE(PrintTextPages(h, PrintTextStyle{1, 0, 12, {}, 2000}, nullptr, false, false));
    FreeHandle(h);
    SetPrintedTextRecorder(nullptr);
    // Lines of 2000 units do not fit a page of 795, which makes 0 lines to a page. Each page takes
    // one all the same; with none the text would never move on and the job would not end.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].lines[0].text, "first");
    EXPECT_EQ(printed[1].lines[0].text, "second");
}

TEST_F(PrintTextTest, ALineTooNarrowForOneCharacterStillTakesOne) {
    // 32 tabs leave 19 units of the 595, less than one large W.
    std::vector<PrintedPage> printed;
    SetPrintedTextRecorder(&printed);
    Handle h = TextHandle(std::string(32, '\t') + "WWW");
    EXPECT_TRUE(PrintTextPages(h, PrintTextStyle{1, 0, 72, {}, 80}, nullptr, false, false));
    FreeHandle(h);
    SetPrintedTextRecorder(nullptr);
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_FALSE(printed[0].lines.empty());
    // The room is 595 - 32 * 18 = 19 units, and none of the text fits. One character is taken
    // regardless, because a break after zero characters would repeat the same line for ever.
    EXPECT_EQ(printed[0].lines[0].text, "W");
    EXPECT_EQ(printed[0].lines[0].h, 10 + 32 * 18);
}

}  // namespace
