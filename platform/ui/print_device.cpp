// The print device: page DCs, bands, the abort procedure, CUPS and the PDF writer.
#include "platform/ui/print_device.h"

#include <strings.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/sys/launch.h"
#include "platform/sys/profile.h"
#include "platform/util/paths.h"

namespace win {
namespace {

// One page as the PDF holds it: the image's size and its deflated RGB rows.
struct EncodedPage {
    int width = 0, height = 0;
    // A zlib stream, copied unchanged into the PDF, where the FlateDecode filter unpacks it.
    std::string packed;
};

// The printing state of one printer DC. MakePrinterDC fills it in; started and inPage then decide
// which calls are accepted, and finished pages wait here in compressed form until EndDoc writes
// them.
struct Job {
    std::string output;
    std::string name;
    std::string cupsDestination;   // empty: the PDF printer
    int dpi = kPrintDpi;
    int margin = 0;   // dots at each edge outside the surface
    // Zero means the device does not band; NEXTBAND then hands out the whole page once.
    int bands = 0;
    int band = 0;     // the next band of the page being banded
    bool started = false;
    bool inPage = false;
    ABORTPROC abort = nullptr;
    std::vector<EncodedPage> pages;
};

// Used once: the next Spool call takes the code and sets this back to 0.
int g_fault = 0;

// An entry can outlive its DC, so lookups go through JobOf, which also checks that the DC is
// alive. Map nodes do not move, so a Job pointer stays valid while other DCs are added.
std::map<HDC, Job>& Jobs() {
    static std::map<HDC, Job> jobs;
    return jobs;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::vector<std::string> CupsDestinations() {
    std::vector<std::string> names;
    if (!CupsAvailable()) return names;
    std::string listing;
    // The listing has one destination per line. If the command fails the list is empty, and
    // MakePrinterDC then accepts only the PDF printer.
    if (!RunAndCaptureOutput({"lpstat", "-e"}, &listing)) return names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        // The last line may lack a newline; it then runs to the end of the text, and start moves
        // past the end and stops the loop.
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // A destination name holds no blanks; anything else is no name.
        if (!line.empty() && line.find_first_of(" \t") == std::string::npos && !SameName(line, kPdfPrinterName))
            names.push_back(line);
        start = end + 1;
    }
    return names;
}

bool EncodePage(const gfx::Surface& s, EncodedPage* page, std::string* error) {
    if (s.bitsPerPixel() != 32) {
        if (error) *error = "not a colour surface";
        return false;
    }
    int w = s.width(), h = s.height();
    std::string rgb;
    rgb.resize(size_t(w) * size_t(h) * 3);
    size_t at = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The low byte of a pixel is red, so the bytes go out in the order DeviceRGB expects:
            // 0x000000FF becomes FF 00 00, pure red.
            uint32_t p = s.pixel(x, y);
            rgb[at++] = char(p & 0xFF);
            rgb[at++] = char((p >> 8) & 0xFF);
            rgb[at++] = char((p >> 16) & 0xFF);
        }
    // compressBound gives the largest size the result can have. compress2 replaces it with the
    // real size, to which the string is cut afterwards.
    uLongf packedSize = compressBound(uLong(rgb.size()));
    page->packed.assign(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(page->packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(rgb.data()), uLong(rgb.size()), 6) != Z_OK) {
        if (error) *error = "cannot compress the page";
        return false;
    }
    page->packed.resize(packedSize);
    page->width = w;
    page->height = h;
    return true;
}

// Sheets of the images' size plus the margin on every side.
bool WriteEncodedPdf(const std::string& path, const std::vector<EncodedPage>& pages, int dpi, int margin,
                     std::string* error) {
    if (pages.empty()) {
        if (error) *error = "no pages";
        return false;
    }
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    // Notes the byte offset at which an object starts, then writes its header. The xref table is
    // built from these offsets, so nothing may be inserted before an object once it has begun.
    auto begin = [&](size_t number) {
        if (offsets.size() < number) offsets.resize(number);
        offsets[number - 1] = out.size();
        out += std::to_string(number) + " 0 obj\n";
    };
    // Dots to PDF points of 1/72 inch: 150 dots at 300 dpi give 36.00.
    auto points = [dpi](int dots) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", dots * 72.0 / dpi);
        return std::string(text);
    };
    // Objects: 1 catalog, 2 page tree, then per page: page, contents, image.
    size_t n = pages.size();
    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    out += "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [";
    for (size_t i = 0; i < n; ++i) out += std::to_string(3 + i * 3) + " 0 R ";
    out += "] >>\nendobj\n";
    for (size_t i = 0; i < n; ++i) {
        const EncodedPage& p = pages[i];
        // Each page uses three numbers in a row: the second page has page object 6, contents 7 and
        // image 8. The Kids list above counts the same way, so both must change together.
        size_t page = 3 + i * 3, contents = page + 1, image = page + 2;
        begin(page);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + points(p.width + 2 * margin) + " " +
               points(p.height + 2 * margin) + "] /Resources << /XObject << /Im0 " + std::to_string(image) +
               " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
        // An image fills a unit square in PDF, so the matrix scales it to the page's size and
        // shifts it in by the margin. The MediaBox adds that margin twice, once for each side.
        std::string draw = "q " + points(p.width) + " 0 0 " + points(p.height) + " " + points(margin) + " " +
                           points(margin) + " cm /Im0 Do Q\n";
        begin(contents);
        out += "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n";
        // The Length counts the packed bytes alone; the newline before endstream is not part of
        // the data.
        begin(image);
        out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " +
               std::to_string(p.height) +
               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
               std::to_string(p.packed.size()) + " >>\nstream\n" + p.packed + "\nendstream\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, which is why a blank stands before the newline. Readers
    // find an object by multiplying its number by that size.
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // The document is complete in memory before the file is opened, since opening truncates what
    // was there.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and a failing close counts as a failure because
    // buffered data may reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

HDC MakePrinterDC(const char*, const char* device, const char* output, const void* initData, bool infoOnly) {
    std::string name = device && *device ? std::string(device) : DefaultPrinterName();
    std::string cups;
    // The PDF printer is matched without regard to case and needs no CUPS; another name must match
    // a listed destination exactly, or no DC is made.
    if (!SameName(name, kPdfPrinterName)) {
        std::vector<std::string> known = CupsDestinations();
        if (std::find(known.begin(), known.end(), name) == known.end()) return nullptr;
        cups = name;
    }
    DEVMODE mode;
    if (initData) mode = *static_cast<const DEVMODE*>(initData);
    int dpi = (mode.dmFields & DM_PRINTQUALITY) ? std::clamp<int>(mode.dmPrintQuality, 1, 1200) : kPrintDpi;
    // The sheet constants are in hundredths of an inch: a value of 850 at 300 dpi would give 2550
    // dots.
    int sheetW = kPrintSheetWidth * dpi / 100, sheetH = kPrintSheetHeight * dpi / 100;
    if ((mode.dmFields & DM_ORIENTATION) && mode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(sheetW, sheetH);
    // At most a quarter of the shorter side, so at least half of each side is left for the surface
    // after both margins are taken off.
    int margin = std::clamp<int>(mode.dmMargin, 0, std::min(sheetW, sheetH) / 4);
    HDC dc = gfx::CreatePrinterPageDC(sheetW - 2 * margin, sheetH - 2 * margin, dpi, dpi, infoOnly);
    if (!dc) return nullptr;
    int bands = std::clamp<int>(mode.dmBands, 0, 64);
    gfx::SetDCBanding(dc, bands > 0);
    Job& j = Jobs()[dc];
    // A handle may come back after its old DC is gone, so nothing of an earlier job is kept.
    j = Job{};
    j.output = output && *output ? std::string(output) : DefaultPrintOutput();
    j.cupsDestination = cups;
    j.dpi = dpi;
    j.margin = margin;
    j.bands = bands;
    return dc;
}

Job* JobOf(HDC dc) {
    auto it = Jobs().find(dc);
    if (it == Jobs().end() || !gfx::LiveDC(dc)) return nullptr;
    return &it->second;
}

// The spooler's look at the abort procedure; a fault set by a test comes
// here first.
int Spool(HDC dc, Job* j) {
    // The fault is cleared as it is read, so it fails one page only. An abort procedure that
    // refuses gives SP_APPABORT, unless the code is already an error, which is then kept. Any
    // negative result ends the job and drops its finished pages.
    int code = g_fault;
    g_fault = 0;
    if (j->abort && !j->abort(dc, code)) code = code < 0 ? code : SP_APPABORT;
    if (code < 0) {
        j->started = j->inPage = false;
        j->pages.clear();
    }
    return code;
}

bool BeginPageSurface(HDC dc, Job* j) {
    gfx::Surface* s = gfx::DCSurface(dc);
    if (!s) return false;
    // Pages start white, so nothing drawn on the previous page shows through.
    s->fill(0x00FFFFFF);
    j->inPage = true;
    j->band = 0;
    return true;
}

int FinishPage(HDC dc, Job* j) {
    gfx::Surface* s = gfx::DCSurface(dc);
    if (!j->inPage || !s) return SP_ERROR;
    // Asked before the page is compressed, so a cancelled page costs no encoding and is not added
    // to the job.
    int code = Spool(dc, j);
    if (code < 0) return code;
    EncodedPage page;
    if (!EncodePage(*s, &page, nullptr)) return SP_OUTOFMEMORY;
    j->pages.push_back(std::move(page));
    j->inPage = false;
    return 1;
}

bool CanWriteFile(const std::string& path) {
    if (path.empty() || path.back() == '/') return false;
    // An existing file must itself be writable; a new one needs a folder that allows creating
    // entries. "out.pdf" checks ".", "/out.pdf" checks "/" and "/a/b.pdf" checks "/a".
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

void SetBandVisible(HDC dc, const RECT& band) {
    gfx::SetDCVisible(dc, POINT{0, 0}, gfx::Region(band));
}

}  // namespace

std::string DefaultPrintOutput() {
    char buf[512] = {};
    GetProfileString("windows", "device", "", buf, sizeof buf);
    std::string dev = buf;
    size_t a = dev.find(',');
    // The output is whatever follows the second comma: "A,B, C:" yields "C:", which ends in a
    // colon and so leads to the default file in the home folder. With fewer than two commas the
    // same default is used.
    size_t b = a == std::string::npos ? std::string::npos : dev.find(',', a + 1);
    if (b != std::string::npos) {
        std::string out = dev.substr(b + 1);
        out.erase(0, out.find_first_not_of(' '));
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // A port name of the old kind is no file: those print to the default.
        if (!out.empty() && out.back() != ':') return TranslatePath(out);
    }
    return JoinPath(GetHomeFolder(), "lumbra.pdf");
}

std::string DefaultPrinterName() {
    char buf[512] = {};
    GetProfileString("windows", "device", "", buf, sizeof buf);
    std::string name = buf;
    name = name.substr(0, name.find(','));
    // If only blanks are left, find_first_not_of gives npos and the whole string is erased, which
    // then selects the PDF printer.
    name.erase(0, name.find_first_not_of(' '));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? std::string(kPdfPrinterName) : name;
}

bool CupsAvailable() { return !FindProgramOnPath("lp").empty(); }

std::vector<std::string> PrinterNames() {
    // The PDF printer comes first and needs no CUPS, so the list is never empty.
    std::vector<std::string> names{kPdfPrinterName};
    for (std::string& d : CupsDestinations()) names.push_back(std::move(d));
    return names;
}

void InstallPrintDevice() { gfx::SetPrinterDCFactory(MakePrinterDC); }

void SetPrintDeviceFault(int code) { g_fault = code; }

int StartDoc(HDC dc, const DOCINFO* info) {
    Job* j = JobOf(dc);
    // A second StartDoc before EndDoc or AbortDoc is refused, as is a DC that has no surface to
    // draw on.
    if (!j || j->started || !gfx::DCSurface(dc)) return SP_ERROR;
    // An output given here replaces the one from the DC's creation and stays for later documents
    // on the same DC.
    if (info && info->lpszOutput && *info->lpszOutput) j->output = TranslatePath(info->lpszOutput);
    // A file that cannot be written fails the job before anything is drawn
    // for it; nothing is made until the document ends.
    if (j->cupsDestination.empty() && !CanWriteFile(j->output)) return SP_ERROR;
    j->started = true;
    j->pages.clear();
    if (info && info->lpszDocName) j->name = info->lpszDocName;
    return 1;
}

int StartPage(HDC dc) {
    Job* j = JobOf(dc);
    if (!j || !j->started || j->inPage) return SP_ERROR;
    return BeginPageSurface(dc, j) ? 1 : SP_ERROR;
}

int EndPage(HDC dc) {
    Job* j = JobOf(dc);
    if (!j || !j->started) return SP_ERROR;
    return FinishPage(dc, j);
}

int EndDoc(HDC dc) {
    Job* j = JobOf(dc);
    if (!j || !j->started) return SP_ERROR;
    // A page that was never ended is not printed.
    j->inPage = false;
    j->started = false;
    // The pages are taken out and the flags reset before anything is written, so the DC can start
    // a new document whether or not the writing succeeds.
    std::vector<EncodedPage> pages = std::move(j->pages);
    j->pages.clear();
    // Nothing was printed: there is no document to write.
    if (pages.empty()) return 1;
    if (j->cupsDestination.empty()) return WriteEncodedPdf(j->output, pages, j->dpi, j->margin, nullptr) ? 1 : SP_ERROR;
    char temp[] = "/tmp/lumbra-print-XXXXXX";
    // mkstemp fills in the X's, so the name must be a writable array. It also creates the file;
    // the descriptor is closed because WriteEncodedPdf opens the file again by name.
    int fd = mkstemp(temp);
    if (fd < 0) return SP_OUTOFDISK;
    close(fd);
    int answer = SP_ERROR;
    if (WriteEncodedPdf(temp, pages, j->dpi, j->margin, nullptr)) {
        std::vector<std::string> argv{"lp", "-d", j->cupsDestination};
        if (!j->name.empty()) argv.insert(argv.end(), {"-t", j->name});
        argv.push_back(temp);
        UINT program = SpawnProgram(argv);
        // SpawnProgram answers below 32 when the start failed. Success also needs lp to have
        // finished with exit code 0.
        if (program >= 32 && WaitForProgram(program, 50) && GetProgramExitCode(program) == 0) answer = 1;
    }
    // Removed whatever the outcome, and only after the wait, because lp is given the file by name.
    std::remove(temp);
    return answer;
}

int AbortDoc(HDC dc) {
    Job* j = JobOf(dc);
    if (!j) return SP_ERROR;
    // The output, the margins and the abort procedure stay, so the DC can be used for another
    // StartDoc.
    j->started = j->inPage = false;
    j->pages.clear();
    return 1;
}

int SetAbortProc(HDC dc, ABORTPROC procedure) {
    Job* j = JobOf(dc);
    if (!j) return SP_ERROR;
    // Null takes the procedure away, after which pages are no longer put to it and QueryAbort
    // answers TRUE.
    j->abort = procedure;
    return 1;
}

BOOL QueryAbort(HDC dc, int reserved) {
    Job* j = JobOf(dc);
    if (!j) return FALSE;
    return j->abort ? j->abort(dc, reserved) : TRUE;
}

int Escape(HDC dc, int escape, int inSize, const void* in, void* out) {
    Job* j = JobOf(dc);
    if (!j) return SP_ERROR;
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (inSize < int(sizeof(int)) || !in) return 0;
        int asked = *static_cast<const int*>(in);
        // The printing offset is reported as supported only when the job has a margin, in step
        // with the case below.
        return asked == QUERYESCSUPPORT || asked == NEXTBAND || (asked == GETPRINTINGOFFSET && j->margin > 0) ? 1 : 0;
    }
    case GETPRINTINGOFFSET:
        if (j->margin <= 0 || !out) return 0;
        *static_cast<POINT*>(out) = POINT{j->margin, j->margin};
        return 1;
    // The caller repeats this until the rectangle comes back empty. The first call opens the page,
    // later ones ask the abort procedure before handing out a band, and the call after the last
    // band finishes the page, so the next one opens a new page.
    case NEXTBAND: {
        if (!out || !j->started) return SP_ERROR;
        RECT* band = static_cast<RECT*>(out);
        gfx::Surface* s = gfx::DCSurface(dc);
        if (!s) return SP_ERROR;
        const int w = s->width(), h = s->height();
        if (!j->inPage) {
            if (!BeginPageSurface(dc, j)) return SP_ERROR;
        } else if (j->abort && !j->abort(dc, 0)) {
            j->started = j->inPage = false;
            j->pages.clear();
            // The whole page is made visible again so that the last band does not go on clipping
            // after the job is gone.
            SetBandVisible(dc, RECT{0, 0, w, h});
            return SP_APPABORT;
        }
        // A device that does not band gives the whole page as its one band.
        const int count = std::max(j->bands, 1);
        if (j->band < count) {
            // Rounded up so that the bands cover the page, with the last one cut to its height:
            // 1000 rows in 3 bands give a step of 334 and bands 0-334, 334-668 and 668-1000.
            const int step = (h + count - 1) / count;
            *band = RECT{0, j->band * step, w, std::min(h, (j->band + 1) * step)};
            ++j->band;
            SetBandVisible(dc, *band);
            return 1;
        }
        *band = RECT{0, 0, 0, 0};
        // Done before FinishPage, so the band's clipping is lifted even if the page then fails.
        SetBandVisible(dc, RECT{0, 0, w, h});
        return FinishPage(dc, j);
    }
    default: return 0;
    }
}

// Works without a DC or a job. Every page is encoded before the file is touched, so one bad page
// leaves no file behind, and the error counts from 1: a null second entry gives "page 2 is
// missing".
bool WritePdf(const std::string& path, const std::vector<const gfx::Surface*>& pages, int dpi, std::string* error) {
    std::vector<EncodedPage> encoded;
    for (size_t i = 0; i < pages.size(); ++i) {
        EncodedPage page;
        std::string why;
        if (!pages[i] || !EncodePage(*pages[i], &page, &why)) {
            if (error) *error = "page " + std::to_string(i + 1) + " is " + (pages[i] ? why : "missing");
            return false;
        }
        encoded.push_back(std::move(page));
    }
    return WriteEncodedPdf(path, encoded, dpi, 0, error);
}

}  // namespace win
