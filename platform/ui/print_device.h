// The print device: printer DCs are white page surfaces; the pages of a
// document are collected and, when the document ends, written to a PDF file
// or handed to a CUPS destination.
//
// Printers: "Lumbra PDF", always there, and where CUPS is installed (`lp` on
// the path) the destinations `lpstat -e` lists. A device name that is none
// of them makes no DC. The default printer is the first field of the device
// key of WIN.INI's [windows] section ("name,driver,output"), the PDF printer
// when the key is empty.
//
// The PDF printer's output is the file CreateDC names (its output
// argument), else the third field of the device key, else lumbra.pdf in the
// home folder. A CUPS job is written to a temporary PDF and given to `lp`
// (an argument vector, never a shell), which is waited for.
//
// Pages are letter size (8.5 x 11 inches, turned for landscape) at 300 dots
// per inch unless the device mode says otherwise, one image per page.
#pragma once
#include <string>
#include <vector>
#include "platform/gfx/surface.h"
#include "platform/win/win_types.h"

namespace win {

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;   // replaces the DC's output file when given
};

constexpr int kPrintDpi = 300;
constexpr int kPrintSheetWidth = 850;    // hundredths of an inch
constexpr int kPrintSheetHeight = 1100;
constexpr const char* kPdfPrinterName = "Lumbra PDF";

// Device-mode fields applied when dmFields names them.
constexpr DWORD DM_ORIENTATION = 0x0001;
constexpr DWORD DM_PRINTQUALITY = 0x0400;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

struct DEVMODE {
    DWORD dmFields = 0;
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPrintQuality = kPrintDpi;   // dots per inch, 1 to 1200
    // The driver's own settings: bands per page (0 prints whole pages; the
    // DC then reports no RC_BANDING) and the unprintable margin at each edge
    // of the sheet in dots (GETPRINTINGOFFSET answers it; with 0 the escape
    // is not supported and the printable area is the whole sheet).
    short dmBands = 0;
    short dmMargin = 0;
};

// Makes CreateDC / CreateIC answer printer DCs; RegisterControlClasses does it.
void InstallPrintDevice();
// The output file the PDF printer writes when nothing else names one.
std::string DefaultPrintOutput();
// The printers there are, the PDF printer first.
std::vector<std::string> PrinterNames();
// The first field of WIN.INI's device key, else the PDF printer.
std::string DefaultPrinterName();
// True when `lp` is on the path.
bool CupsAvailable();

// Spooler answers.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// Answer a positive job number / a positive value, or an SP_ code.
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// The abort procedure: called by the device between bands and at each
// page's end with 0, or with the spooler's error code; FALSE cancels the job.
using ABORTPROC = BOOL (*)(HDC dc, int code);
int SetAbortProc(HDC dc, ABORTPROC procedure);
// The abort procedure's answer (TRUE without one): FALSE means stop.
BOOL QueryAbort(HDC dc, int reserved);

// Escapes.
constexpr int NEXTBAND = 3;          // out: RECT, the next band; empty when the page is done
constexpr int QUERYESCSUPPORT = 8;   // in: int, the escape asked about
constexpr int GETPRINTINGOFFSET = 13;   // out: POINT, the printable area's offset in dots
// Answers > 0 on success, 0 for an escape the device does not support, or
// an SP_ code.
int Escape(HDC dc, int escape, int inSize, const void* in, void* out);

// For tests: the next page end fails with the code (SP_ERROR ..
// SP_OUTOFMEMORY, or any other negative number); the abort procedure sees
// the code first. 0 clears it.
void SetPrintDeviceFault(int code);

// Writes the pages (32-bit surfaces) as a PDF with one image per page at the
// resolution; false with a message when the file cannot be written.
bool WritePdf(const std::string& path, const std::vector<const gfx::Surface*>& pages, int dpi, std::string* error);

}  // namespace win
