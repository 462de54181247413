// The print job over the platform's print device.
#include "ui/print_job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/drawing_port.h"
#include "platform/gfx/gdi.h"
#include "platform/sys/profile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/print_device.h"
#include "platform/ui/ui_constants.h"
#include "resources/dialog_resource_ids.h"
#include "runtime/call.h"
#include "runtime/korvin.h"
#include "shell/app_globals.h"
#include "ui/dialog_layer.h"

namespace {

// Turns a chosen printer into a running print job, with one file-wide state shared by the
// functions here. A print dialog call or a default-printer query yields a DC whose metrics become
// the page rectangle and the scaling extents, and StartPrintJob refuses to begin until those are
// valid. A job then runs StartPrintJob, pairs of StartPrintPage and EndPrintPage, and EndPrintJob.
// Cancelling travels as a flag: the dialog procedure sets it while the abort procedure pumps
// messages, the abort procedure answers FALSE to GDI, and EndPrintPage turns it into the abort
// state that callers poll.
constexpr int kUnitsPerExtent = 2000;

struct PrinterState {
    // Initialised by position, so the order must follow PrintJobStatus; the 100 is the print zoom
    // in percent.
    PrintJobStatus status{false, 0, 0, 0, 0, {}, {}, 100, {0, 0}, false, false, false, false, 0, nullptr, 0};
    // The printer as the print dialog gave it: its device mode and names.
    bool haveDevice = false;
    win::DEVMODE devMode;
    std::string device;
    std::string output;
    // Owned here and deleted by FreeIC; callers of GetPrinterInfoContext borrow it.
    win::HDC ic = nullptr;
    // Kept apart from savedDevice because an empty saved string is a valid result: it means there
    // was no entry to put back.
    bool deviceSaved = false;
    std::string savedDevice;
    bool haveRecord = false;
    PrintRecord record{};
    // A length byte, up to 32 characters and one spare byte.
    unsigned char documentName[34] = {};
    intptr_t modalSlot = 0;
};

PrinterState g;

win::DEVMODE g_defaultMode;   // what the default printer starts with

void FreeDevice() {
    g.haveDevice = false;
    g.devMode = win::DEVMODE{};
    g.device.clear();
    g.output.clear();
}

void FreeIC() {
    if (g.ic != nullptr) win::DeleteDC(g.ic);
    g.ic = nullptr;
}

// Reads the metrics of a printer's DC or IC.
bool SetupPrinterMetrics(win::HDC dc) {
    PrintJobStatus& s = g.status;
    // Cleared first, so a failure leaves empty rectangles and not those of the previous printer.
    s.pageRect = s.paperRect = PortRect{0, 0, 0, 0};
    if (dc == nullptr) {
        s.metricsValid = false;
        s.dotsPerInchH = s.dotsPerInchV = s.extentH = s.extentV = 0;
        return false;
    }
    s.metricsValid = true;
    const int horzRes = win::GetDeviceCaps(dc, win::HORZRES), vertRes = win::GetDeviceCaps(dc, win::VERTRES);
    s.dotsPerInchH = win::GetDeviceCaps(dc, win::LOGPIXELSX);
    s.dotsPerInchV = win::GetDeviceCaps(dc, win::LOGPIXELSY);
    // 2000 page units in device dots. At 300 dots per inch and 100 % this is 8297, at 600 it is
    // 16594, and 600 at a zoom of 50 gives 8297 again.
    s.extentH = MulDivRound(MulDivRound(8297, s.dotsPerInchH, 300), s.printZoom, 100);
    s.extentV = MulDivRound(MulDivRound(8297, s.dotsPerInchV, 300), s.printZoom, 100);
    // The extents are divisors below. A zoom of 0 or less ends here, before it can turn the page
    // size into nonsense.
    if (s.extentH <= 0 || s.extentV <= 0) {
        s.metricsValid = false;
        return false;
    }
    // Dots to page units: 2400 printable dots with an extent of 8297 give 578.5, rounded to 579.
    const int16_t width = int16_t(MulDivRound(horzRes, kUnitsPerExtent, s.extentH));
    const int16_t height = int16_t(MulDivRound(vertRes, kUnitsPerExtent, s.extentV));
    s.pageRect = PortRect{0, 0, height, width};
    s.paperRect = s.pageRect;
    int asked = win::GETPRINTINGOFFSET;
    win::POINT offset{0, 0};
    // The driver is asked whether it knows the escape before it is used; if not, the paper
    // rectangle stays equal to the page rectangle.
    if (win::Escape(dc, win::QUERYESCSUPPORT, int(sizeof asked), &asked, nullptr) > 0 &&
        win::Escape(dc, win::GETPRINTINGOFFSET, 0, nullptr, &offset) > 0) {
        // The offset counts at 72 units to the inch whatever the zoom.
        s.paperRect.top = int16_t(-MulDivRound(offset.y, 72, s.dotsPerInchV));
        s.paperRect.left = int16_t(-MulDivRound(offset.x, 72, s.dotsPerInchH));
        // The far margins are taken to equal the near ones. An offset of 75 dots at 300 per inch
        // is 18 units, so top is -18 and a page 700 high gets a paper bottom of 718.
        s.paperRect.bottom = int16_t(height - s.paperRect.top);
        s.paperRect.right = int16_t(width - s.paperRect.left);
    }
    return true;
}

void KeepIC(win::HDC ic) {
    // The same handle may come back, and freeing it first would leave a deleted IC in the state.
    if (ic != g.ic) FreeIC();
    g.ic = ic;
}

void KeepDialogResult(const win::PRINTDLG& pd) {
    g.haveDevice = true;
    g.devMode = pd.devMode;
    g.device = pd.device;
    g.output = pd.output;
}

int16_t ApplicationPrintOrientation() {
    // 0 stands for no preference, which leaves the orientation in the device mode alone.
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf("GetPrintOrientation"))) return 0;
    return int16_t(Send<intptr_t()>(TheApplication, SelectorOf("GetPrintOrientation")));
}

win::HDC CreatePrinterDC() {
    // Works on a copy, so the application's orientation applies to this DC and does not alter the
    // kept device mode.
    win::DEVMODE mode = g.haveDevice ? g.devMode : g_defaultMode;
    const int16_t orientation = ApplicationPrintOrientation();
    if (orientation != 0) {
        mode.dmFields |= win::DM_ORIENTATION;
        // 2 is landscape; other nonzero answers count as portrait.
        mode.dmOrientation = orientation == 2 ? win::DMORIENT_LANDSCAPE : win::DMORIENT_PORTRAIT;
    }
    win::HDC dc = win::CreateDC(nullptr, g.device.c_str(), g.output.c_str(), &mode);
    // Measured again because orientation and zoom may have changed since the IC was read. This
    // overwrites the page rectangle, and a null DC marks the metrics invalid. The caller owns the
    // DC.
    SetupPrinterMetrics(dc);
    return dc;
}

void ShowPrintingDialog() {
    // Opened even if the dialog cannot be created, so ClosePrintingDialog has to run on each way
    // out of a job.
    BeginModal(&g.modalSlot);
    g.status.printingDialog = win::CreateDialogParam(nullptr, win::MAKEINTRESOURCE(kDlgPrinting), DialogOwnerWindow(),
                                                     &PrintingDialogProc, 0);
    if (g.status.printingDialog != nullptr) {
        win::ShowWindow(g.status.printingDialog, win::SW_SHOW);
        win::UpdateWindow(g.status.printingDialog);
        if (DialogOwnerWindow() != nullptr) win::EnableWindow(DialogOwnerWindow(), win::FALSE);
    }
}

void ClosePrintingDialog() {
    if (g.status.printingDialog != nullptr) {
        // The owner is enabled before the dialog goes; destroying it while the owner is disabled
        // would let Windows activate some other window.
        if (DialogOwnerWindow() != nullptr) win::EnableWindow(DialogOwnerWindow(), win::TRUE);
        win::DestroyWindow(g.status.printingDialog);
        g.status.printingDialog = nullptr;
    }
    EndModal(&g.modalSlot);
}

void DisposeJobPort(GraphicsPort* port, GraphicsPort* previous) {
    // A port must not be current when it is disposed of, so the previous one, or none, is selected
    // first.
    if (CurrentPort() == port) SelectPort(previous != port ? previous : nullptr);
    DisposePort(port);
}

void AnnounceWinIniChange() {
    win::EnumWindows(
        [](win::HWND window, win::LPARAM) -> win::BOOL {
            win::SendMessage(window, win::WM_WININICHANGE, 0, reinterpret_cast<win::LPARAM>("windows"));
            // TRUE keeps the enumeration going through the remaining top-level windows.
            return win::TRUE;
        },
        0);
}

void RestoreSavedDevice() {
    if (!g.deviceSaved) return;
    // An entry that was not there before is taken out again.
    win::WriteProfileString("windows", "device", g.savedDevice.empty() ? nullptr : g.savedDevice.c_str());
    g.deviceSaved = false;
    g.savedDevice.clear();
    AnnounceWinIniChange();
}

void ForgetPrinter() {
    FreeDevice();
    FreeIC();
    g.haveRecord = false;
    // Makes the next EnsurePrinterMetrics query the printer again. Until then StartPrintJob
    // returns null.
    g.status.metricsValid = false;
}

void InitPrintRecord() {
    g.record.page = PortRect{0, 0, g.status.pageRect.bottom, g.status.pageRect.right};
    g.record.paper = g.status.paperRect;
    char text[64];
    ProgramString(kStrPrintDocumentName, text, sizeof text);
    // Cuts the name to 32 characters; a shorter text keeps its own earlier terminator.
    text[32] = 0;
    g.documentName[0] = uint8_t(std::strlen(text));
    std::memcpy(g.documentName + 1, text, g.documentName[0]);
    // The record points into the file's state, so a copy of it shares the name buffer.
    g.record.documentName = g.documentName;
}

}  // namespace

int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    // Multiplied in 64 bits so the product of two ints cannot overflow.
    const int64_t product = int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const int64_t p = product < 0 ? -product : product, d = c < 0 ? -int64_t(c) : int64_t(c);
    // Halves round away from zero because the sign is set aside: -5 * 1 / 2 becomes (5 + 1) / 2 =
    // 3, then -3.
    const int64_t q = (p + d / 2) / d;
    return int(negative ? -q : q);
}

const PrintJobStatus& GetPrintJobStatus() { return g.status; }

// Copied, so the caller may drop its mode. Metrics already read stay as they are until the printer
// is queried again.
void SetDefaultPrinterMode(const win::DEVMODE* mode) { g_defaultMode = mode != nullptr ? *mode : win::DEVMODE{}; }

bool GetDefaultPrinterIC() {
    win::PRINTDLG pd;
    // PD_RETURNDEFAULT answers without showing a dialog, and PD_RETURNIC asks for an information
    // context, which is enough for reading metrics.
    pd.Flags = win::PD_RETURNDEFAULT | win::PD_RETURNIC;
    pd.devMode = g_defaultMode;
    if (!win::PrintDlg(&pd)) return false;
    SetupPrinterMetrics(pd.hDC);
    KeepIC(pd.hDC);
    // From here the default printer counts as a kept device, so later dialogs open with its mode
    // and names.
    KeepDialogResult(pd);
    return true;
}

void EnsurePrinterMetrics() {
    // Failure is not reported, so callers test metricsValid afterwards.
    if (!g.status.metricsValid) GetDefaultPrinterIC();
}

win::HDC GetPrinterInfoContext() {
    if (g.ic == nullptr) GetDefaultPrinterIC();
    return g.ic;
}

bool GetPrintPageSize(int16_t* width, int16_t* height) {
    EnsurePrinterMetrics();
    if (!g.status.metricsValid) {
        ShowErrorMessage(kStrPrinterNotAvailable);
        return false;
    }
    if (width != nullptr) *width = RectWidth(g.status.pageRect);
    if (height != nullptr) *height = RectHeight(g.status.pageRect);
    return true;
}

PrintRecord* GetPrintRecord() {
    if (!g.haveRecord) {
        // The record is rebuilt in place after a printer change, so its address stays the same
        // while its contents may not.
        EnsurePrinterMetrics();
        if (!g.status.metricsValid) return nullptr;
        InitPrintRecord();
        g.haveRecord = true;
    }
    return &g.record;
}

bool ValidatePrintRecord(PrintRecord* record) {
    if (!g.status.metricsValid || record == nullptr) return false;
    // Just the name pointer is renewed; the rectangles are left as the caller has them.
    record->documentName = g.documentName;
    return true;
}

namespace {

// The common print dialog with the kept printer, inside a modal bracket; on
// OK the printer it answers is kept and its metrics read. The default
// printer having changed since it was kept asks again about the new one.
// `prepare` sets the dialog's own flags and fields each time.
template <class Prepare>
bool RunPrintDialog(Prepare prepare, win::PRINTDLG* answer) {
    BeginModal(&g.modalSlot);
    bool chosen = false;
    // The second pass is reached only after PDERR_DEFAULTDIFFERENT, and it runs with no kept
    // device, so it starts from the default mode.
    for (int attempt = 0; attempt < 2; ++attempt) {
        win::PRINTDLG pd;
        pd.hwndOwner = DialogOwnerWindow();
        // Runs before the device fields are filled, so a mode or name set by `prepare` would be
        // overwritten.
        prepare(&pd);
        if (g.haveDevice) {
            pd.devMode = g.devMode;
            pd.device = g.device;
            pd.output = g.output;
            pd.deviceIsDefault = true;
        } else {
            pd.devMode = g_defaultMode;
        }
        if (win::PrintDlg(&pd)) {
            SetupPrinterMetrics(pd.hDC);
            KeepIC(pd.hDC);
            KeepDialogResult(pd);
            // The page size may differ on the new printer, so GetPrintRecord must build the record
            // again.
            g.haveRecord = false;
            // The copy's hDC is the kept IC, so the receiver must not delete it.
            if (answer != nullptr) *answer = pd;
            chosen = true;
            break;
        }
        // A plain cancel reports no error and leaves the loop here, with the kept printer
        // unchanged.
        if (win::CommDlgExtendedError() != win::PDERR_DEFAULTDIFFERENT) break;
        g.device.clear();
        g.haveDevice = false;
    }
    EndModal(&g.modalSlot);
    return chosen;
}

}  // namespace

bool PrinterSetupDialog() {
    return RunPrintDialog([](win::PRINTDLG* pd) { pd->Flags = win::PD_PRINTSETUP | win::PD_RETURNIC; }, nullptr);
}

void SelectPrinterDevice(const unsigned char* name) {
    if (name != nullptr) {
        // Saved on the first change only. Going from A to B and then to C must still restore A,
        // not B.
        if (!g.deviceSaved) {
            char saved[257] = {};
            win::GetProfileString("windows", "device", "", saved, sizeof saved);
            g.savedDevice = saved;
            g.deviceSaved = true;
        }
        // The first byte is the length; the characters after it need no terminator.
        std::string entry(reinterpret_cast<const char*>(name + 1), name[0]);
        win::WriteProfileString("windows", "device", entry.c_str());
        AnnounceWinIniChange();
    } else {
        RestoreSavedDevice();
    }
    ForgetPrinter();
}

void PrintingShutdown() {
    // The metrics and IC go too, so using the printer after this queries it afresh. A second call
    // finds nothing saved and writes nothing.
    ForgetPrinter();
    RestoreSavedDevice();
}

// Takes effect when the metrics are next read, which StartPrintJob does while creating its DC.
void SetPrintScalePercent(int16_t percent) { g.status.printZoom = percent; }

// Must follow StartPrintJob, which measures the page again and would overwrite an earlier
// rectangle.
void SetPrintPageRect(const PortRect& page) { g.status.pageRect = page; }

GraphicsPort* StartPrintJob(PrintRecord* record, bool bandingAllowed) {
    PrintJobStatus& s = g.status;
    // No message is shown here; callers get the metrics first, for example through GetPrintRecord.
    if (!s.metricsValid) return nullptr;
    ShowPrintingDialog();
    s.userCancelled = s.jobFailed = false;
    win::HDC dc = CreatePrinterDC();
    if (dc != nullptr && s.userCancelled) {
        win::DeleteDC(dc);
        ClosePrintingDialog();
        return nullptr;
    }
    // Read before the printer port is selected, so a failed StartDoc can go back to it.
    GraphicsPort* previous = CurrentPort();
    GraphicsPort* port = nullptr;
    if (dc != nullptr) {
        port = NewPrinterPort(dc, s.pageRect);
        SelectPort(port);
    }
    if (port == nullptr) {
        if (dc != nullptr) win::DeleteDC(dc);
        ClosePrintingDialog();
        if (!s.userCancelled) ShowErrorMessage(kStrPrinterNotAvailable);
        return nullptr;
    }
    s.printOrigin = PortPoint{0, 0};
    SetPrintMapping(dc);
    // The orientation may have swapped the page's sides since the record was made.
    if (record != nullptr) record->page = PortRect{0, 0, s.pageRect.bottom, s.pageRect.right};
    s.banding = bandingAllowed && (win::GetDeviceCaps(dc, win::RASTERCAPS) & win::RC_BANDING) != 0;
    // Installed before StartDoc, as GDI requires, so Cancel can work while the document is being
    // spooled.
    win::SetAbortProc(dc, &PrintAbortProc);
    char name[64] = {};
    const unsigned char* documentName = record != nullptr && record->documentName != nullptr ? record->documentName
                                                                                              : g.documentName;
    // At most 32 bytes go into a zeroed buffer of 64, so the name stays terminated.
    std::memcpy(name, documentName + 1, std::min<size_t>(documentName[0], 32));
    win::DOCINFO info;
    info.lpszDocName = name;
    if (win::StartDoc(dc, &info) < 0) {
        if (!s.userCancelled) ShowErrorMessage(kStrPrinterNotAvailable);
        ClosePrintingDialog();
        DisposeJobPort(port, previous);
        return nullptr;
    }
    s.pageCounter = 0;
    return port;
}

void EndPrintJob(GraphicsPort* port) {
    if (port == nullptr) return;
    // A job that failed has already been ended by the error. One the user merely cancelled still
    // gets its EndDoc.
    if (!g.status.jobFailed) win::EndDoc(port->dc);
    // StartPrintJob does not clear this, so it is reset here; callers must read GetPrintAbortState
    // before ending the job.
    g.status.abortState = 0;
    ClosePrintingDialog();
    DisposeJobPort(port, nullptr);
}

void StartPrintPage(GraphicsPort* port, PortRect* pageOut) {
    if (port == nullptr) return;
    PrintJobStatus& s = g.status;
    ++s.pageCounter;
    if (s.printingDialog != nullptr) {
        char format[64], text[129];
        ProgramString(kStrPrintingPage, format, sizeof format);
        std::string line = format;
        const size_t at = line.find("%d");
        // Replaced by hand, so other percent signs in the resource text are not taken as formats.
        // With "Page %d" the third page reads "Page 3".
        if (at != std::string::npos) line.replace(at, 2, std::to_string(s.pageCounter));
        std::snprintf(text, sizeof text, "%s", line.c_str());
        win::SetDlgItemText(s.printingDialog, 1001, text);
    }
    if (!s.banding) {
        win::StartPage(port->dc);
        // The first page uses the mapping from StartPrintJob; EndPrintPage clears the flag, so
        // later pages set it again after StartPage.
        if (!s.mappingSet) SetPrintMapping(port->dc);
    }
    if (pageOut != nullptr) *pageOut = s.pageRect;
}

int EndPrintPage(GraphicsPort* port) {
    PrintJobStatus& s = g.status;
    s.mappingSet = false;
    if (port == nullptr) return 0;
    if (s.banding) {
        // With banding there is no EndPage here, so a cancel shows up in the abort state and not
        // in the return value.
        if (s.userCancelled) s.abortState = kPrintAborted;
        return 0;
    }
    int result = 0;
    // A cancelled page is not ended and returns 0, while a page ended well returns EndPage's
    // positive answer. The abort state tells a cancel from the other zero results.
    if (!s.userCancelled) {
        result = win::EndPage(port->dc);
        if (result > 0) {
            ResetPortDrawingState(port);
        } else {
            // A failure also counts as a cancel, so the message pump and later pages stop;
            // jobFailed additionally keeps EndPrintJob from calling EndDoc.
            s.userCancelled = s.jobFailed = true;
            uint16_t message = kStrUnknownPrintingError;
            switch (result) {
            case win::SP_OUTOFMEMORY: message = kStrPrintOutOfMemory; break;
            case win::SP_OUTOFDISK: message = kStrOutOfDiskSpace; break;
            case win::SP_USERABORT: message = kStrUserAbort; break;
            case win::SP_APPABORT: message = kStrApplicationAbort; break;
            case win::SP_ERROR: message = kStrGeneralPrintingError; break;
            default: break;
            }
            ShowErrorMessage(message);
        }
    }
    if (s.userCancelled) s.abortState = kPrintAborted;
    return result;
}

bool QueryPrintAbort(GraphicsPort* port) {
    if (port == nullptr) return true;
    // QueryAbort calls PrintAbortProc, which pumps the messages. Calling this during long drawing
    // is what lets a click on Cancel be noticed.
    return win::QueryAbort(port->dc, 0) == win::FALSE;
}

int16_t GetPrintAbortState() { return g.status.abortState; }

void SetPrintMapping(win::HDC dc) {
    PrintJobStatus& s = g.status;
    // The mode comes first, since GDI ignores extents set in a fixed mapping mode. With an extent
    // of 8297, 200 page units span about 830 dots.
    win::SetMapMode(dc, win::MM_ANISOTROPIC);
    win::SetWindowExtEx(dc, kUnitsPerExtent, kUnitsPerExtent, nullptr);
    win::SetViewportExtEx(dc, s.extentH, s.extentV, nullptr);
    // Last, because the origin is converted through the extents just set.
    SetPrintOrigin(dc, s.printOrigin.h, s.printOrigin.v);
    s.mappingSet = true;
}

void SetPrintOrigin(win::HDC dc, int16_t h, int16_t v) {
    g.status.printOrigin = PortPoint{v, h};
    // Zeroed first so LPtoDP measures from the page corner; otherwise a second call would add to
    // the earlier shift. With an extent of 8297, h = 200 moves the origin 830 dots right, however
    // often it is set.
    win::SetViewportOrgEx(dc, 0, 0, nullptr);
    win::POINT point{h, v};
    win::LPtoDP(dc, &point, 1);
    win::SetViewportOrgEx(dc, point.x, point.y, nullptr);
}

win::BOOL PrintAbortProc(win::HDC, int code) {
    PrintJobStatus& s = g.status;
    // What the messages paint leaves the job's port current, as it found it.
    GraphicsPort* const printing = CurrentPort();
    win::MSG message;
    // Stops at an empty queue, so printing resumes, or as soon as a dispatched message sets the
    // cancel flag.
    while (!s.userCancelled && win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
        // IsDialogMessage has already processed what it accepts, and dispatching it again would
        // handle it twice.
        if (s.printingDialog != nullptr && win::IsDialogMessage(s.printingDialog, &message)) continue;
        if (message.message == win::WM_SETCURSOR) continue;
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    if (CurrentPort() != printing) SelectPort(printing);
    // Out of disk space does not end the job by itself: EndPage reports it.
    if (code < 0 && code != win::SP_OUTOFDISK) s.userCancelled = s.jobFailed = true;
    return s.userCancelled ? win::FALSE : win::TRUE;
}

win::LRESULT PrintingDialogProc(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    if (message == win::WM_INITDIALOG) {
        // FALSE below tells the dialog manager to leave the focus set here.
        win::SetFocus(win::GetDlgItem(dialog, win::IDCANCEL));
        return win::FALSE;
    }
    // Any command cancels, whatever its control id. The dialog is not destroyed here;
    // ClosePrintingDialog does that and enables the owner again.
    if (message == win::WM_COMMAND) {
        g.status.userCancelled = true;
        return win::TRUE;
    }
    return win::FALSE;
}

bool PrintDialog(int cardCount, int current, PrintChoice* choice) {
    if (choice == nullptr || cardCount < 1) return false;
    // The dialog's page fields are 16 bits wide, so 70000 cards are offered as 65535 instead of
    // wrapping to 4464.
    const auto pages = [](int n) { return win::WORD(std::clamp(n, 1, 0xFFFF)); };
    win::PRINTDLG pd;
    const bool chosen = RunPrintDialog(
        [&](win::PRINTDLG* asked) {
            // The current card is the "selection", and where a range starts.
            asked->Flags = win::PD_RETURNIC | win::PD_SELECTION;
            asked->nMinPage = 1;
            asked->nMaxPage = pages(cardCount);
            // A current card outside the range is pulled in: with 10 cards, 0 becomes 1 and 12
            // becomes 10.
            asked->nFromPage = asked->nToPage = pages(std::clamp(current, 1, cardCount));
            asked->nCopies = 1;
        },
        &pd);
    if (!chosen) return false;
    // All pages is the absence of both flags, so it has to be the last case.
    choice->range = (pd.Flags & win::PD_PAGENUMS)   ? PrintChoice::kNumberedCards
                    : (pd.Flags & win::PD_SELECTION) ? PrintChoice::kCurrentCard
                                                     : PrintChoice::kAllCards;
    // Filled in for every range, but a choice of cards only when the range is kNumberedCards.
    choice->from = pd.nFromPage;
    choice->to = pd.nToPage;
    choice->copies = std::max<int>(1, pd.nCopies);
    return true;
}
