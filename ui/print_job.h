// The print job: the printer chosen (the print device's default until the
// setup dialog or the printer property changes it), its metrics, the page
// units, the modeless "Printing" dialog with its Cancel, pages and bands,
// the abort procedure and the printing error messages.
//
// Page units: 2000 of them span MulDiv(8297, dots per inch, 300) device dots
// times the print zoom over 100, in each direction (about 72.3 to the inch
// at 100 %). The page rectangle is the printable area in page units (top and
// left 0); the paper rectangle the sheet, its top-left corner minus the
// printing offset.
#pragma once
#include <cstdint>

#include "graphics/drawing_port.h"
#include "platform/ui/print_device.h"
#include "platform/ui/ui.h"
#include "platform/util/rect.h"

// The texts the job reports, in the program's string table.
inline constexpr uint16_t kStrPrinterNotAvailable = 20;
inline constexpr uint16_t kStrApplicationAbort = 21;
inline constexpr uint16_t kStrGeneralPrintingError = 22;
inline constexpr uint16_t kStrOutOfDiskSpace = 23;
inline constexpr uint16_t kStrPrintOutOfMemory = 24;
inline constexpr uint16_t kStrUserAbort = 25;
inline constexpr uint16_t kStrUnknownPrintingError = 26;
inline constexpr uint16_t kStrPrintDocumentName = 370;
inline constexpr uint16_t kStrPrintingPage = 2040;

inline constexpr int16_t kPrintAborted = 128;   // the abort state after a cancelled page

struct PrintRecord {
    PortRect page;    // page units
    PortRect paper;
    const unsigned char* documentName;   // counted, at most 32 characters
};

// What the job keeps, for the print-outs and for tests.
struct PrintJobStatus {
    bool metricsValid;
    int dotsPerInchH, dotsPerInchV;
    int extentH, extentV;   // device dots that 2000 page units span
    PortRect pageRect, paperRect;
    int16_t printZoom;
    PortPoint printOrigin;   // v, h in page units
    bool mappingSet;
    bool banding;
    bool userCancelled;
    bool jobFailed;
    int16_t abortState;
    win::HWND printingDialog;
    int pageCounter;
};
const PrintJobStatus& GetPrintJobStatus();

// The device mode the default printer starts with (null: the driver's own),
// as a printer's settings would be kept by the system.
void SetDefaultPrinterMode(const win::DEVMODE* mode);

// The default printer's IC from the print dialog without a window; false
// when there is no printer.
bool GetDefaultPrinterIC();
void EnsurePrinterMetrics();
// The kept IC, made on first use; null without a printer.
win::HDC GetPrinterInfoContext();
// Shows error 20 and answers false when no printer can be found.
bool GetPrintPageSize(int16_t* width, int16_t* height);
// Made on first use; null without a printer.
PrintRecord* GetPrintRecord();
bool ValidatePrintRecord(PrintRecord* record);
// The setup dialog; true when the user chose a printer.
bool PrinterSetupDialog();
// With a counted name: that printer becomes WIN.INI's device (the entry
// there first kept); null puts the kept entry back. Either way the next use
// reads the printer's metrics again.
void SelectPrinterDevice(const unsigned char* name);
// Frees what the job keeps and puts WIN.INI's device entry back.
void PrintingShutdown();
void SetPrintScalePercent(int16_t percent);

// A printer port made current (null: no job; error 20 shown unless the user
// cancelled). The caller keeps the port that was current and selects it
// again before EndPrintJob.
GraphicsPort* StartPrintJob(PrintRecord* record, bool bandingAllowed);
void EndPrintJob(GraphicsPort* port);
void StartPrintPage(GraphicsPort* port, PortRect* pageOut);
// 0 (with banding, or when the page was ended); otherwise EndPage's answer.
int EndPrintPage(GraphicsPort* port);
// True when the job must stop.
bool QueryPrintAbort(GraphicsPort* port);
int16_t GetPrintAbortState();
void SetPrintMapping(win::HDC dc);
void SetPrintOrigin(win::HDC dc, int16_t h, int16_t v);
// Moves the page rectangle (for the print-outs' tiles).
void SetPrintPageRect(const PortRect& page);

win::BOOL PrintAbortProc(win::HDC dc, int code);
win::LRESULT PrintingDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// What the print dialog of the application's menu chose: the cards (all of
// them, the current one, or those numbered from..to, counted from 1) and the
// copies of each.
struct PrintChoice {
    enum Range { kAllCards, kCurrentCard, kNumberedCards };
    Range range = kCurrentCard;
    int from = 1, to = 1;
    int copies = 1;
};
// The print dialog over `cardCount` cards with the current one numbered
// `current`: the printer it chooses becomes the job's printer, as in the
// setup dialog. False when cancelled or when no printer can be found.
bool PrintDialog(int cardCount, int current, PrintChoice* choice);

// Windows' MulDiv: a * b / c rounded, -1 when c is 0.
int MulDivRound(int a, int b, int c);
