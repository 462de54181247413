// The print device: page DCs and the PDF writer.
#include "platform/ui/print_device.h"

#include <zlib.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/sys/profile.h"
#include "platform/util/paths.h"

namespace win {
namespace {

struct Job {
    std::string output;
    std::string name;
    bool started = false;
    bool inPage = false;
    std::vector<std::unique_ptr<gfx::Surface>> pages;
};

std::map<HDC, Job>& Jobs() {
    static std::map<HDC, Job> jobs;
    return jobs;
}

HDC MakePrinterDC(const char*, const char*, const char* output, const void*, bool) {
    HDC dc = gfx::CreatePrinterPageDC(kPrintPageWidth, kPrintPageHeight, kPrintDpi, kPrintDpi);
    if (!dc) return nullptr;
    Job& j = Jobs()[dc];
    j = Job{};
    j.output = output && *output ? std::string(output) : DefaultPrintOutput();
    return dc;
}

Job* JobOf(HDC dc) {
    auto it = Jobs().find(dc);
    if (it == Jobs().end() || !gfx::LiveDC(dc)) return nullptr;
    return &it->second;
}

}  // namespace

std::string DefaultPrintOutput() {
    char buf[512] = {};
    GetProfileString("windows", "device", "", buf, sizeof buf);
    std::string dev = buf;
    size_t a = dev.find(',');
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

void InstallPrintDevice() { gfx::SetPrinterDCFactory(MakePrinterDC); }

int StartDoc(HDC dc, const DOCINFO* info) {
    Job* j = JobOf(dc);
    if (!j || j->started) return SP_ERROR;
    j->started = true;
    j->pages.clear();
    if (info && info->lpszOutput && *info->lpszOutput) j->output = TranslatePath(info->lpszOutput);
    if (info && info->lpszDocName) j->name = info->lpszDocName;
    return 1;
}

int StartPage(HDC dc) {
    Job* j = JobOf(dc);
    gfx::Surface* s = gfx::DCSurface(dc);
    if (!j || !j->started || j->inPage || !s) return SP_ERROR;
    s->fill(0x00FFFFFF);
    j->inPage = true;
    return 1;
}

int EndPage(HDC dc) {
    Job* j = JobOf(dc);
    gfx::Surface* s = gfx::DCSurface(dc);
    if (!j || !j->inPage || !s) return SP_ERROR;
    auto copy = s->clone();
    if (!copy) return SP_ERROR;
    j->pages.push_back(std::move(copy));
    j->inPage = false;
    return 1;
}

int EndDoc(HDC dc) {
    Job* j = JobOf(dc);
    if (!j || !j->started) return SP_ERROR;
    if (j->inPage) EndPage(dc);
    std::vector<const gfx::Surface*> pages;
    for (auto& p : j->pages) pages.push_back(p.get());
    std::string error;
    bool ok = WritePdf(j->output, pages, kPrintDpi, &error);
    j->started = false;
    j->pages.clear();
    return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
    Job* j = JobOf(dc);
    if (!j) return SP_ERROR;
    j->started = j->inPage = false;
    j->pages.clear();
    return 1;
}

bool WritePdf(const std::string& path, const std::vector<const gfx::Surface*>& pages, int dpi, std::string* error) {
    if (pages.empty()) {
        if (error) *error = "no pages";
        return false;
    }
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto begin = [&](size_t number) {
        if (offsets.size() < number) offsets.resize(number);
        offsets[number - 1] = out.size();
        out += std::to_string(number) + " 0 obj\n";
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
        const gfx::Surface* s = pages[i];
        if (!s || s->bitsPerPixel() != 32) {
            if (error) *error = "page " + std::to_string(i + 1) + " is not a colour surface";
            return false;
        }
        int w = s->width(), h = s->height();
        char size[64];
        std::snprintf(size, sizeof size, "%.2f %.2f", w * 72.0 / dpi, h * 72.0 / dpi);
        size_t page = 3 + i * 3, contents = page + 1, image = page + 2;
        begin(page);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::string(size) + "] /Resources << /XObject << /Im0 " +
               std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
        std::string draw = "q " + std::string(size).replace(std::string(size).find(' '), 1, " 0 0 ") + " 0 0 cm /Im0 Do Q\n";
        begin(contents);
        out += "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n";
        std::string rgb;
        rgb.reserve(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t p = s->pixel(x, y);
                rgb += char(p & 0xFF);
                rgb += char((p >> 8) & 0xFF);
                rgb += char((p >> 16) & 0xFF);
            }
        uLongf packedSize = compressBound(uLong(rgb.size()));
        std::string packed(packedSize, '\0');
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rgb.data()),
                      uLong(rgb.size()), 6) != Z_OK) {
            if (error) *error = "cannot compress page " + std::to_string(i + 1);
            return false;
        }
        packed.resize(packedSize);
        begin(image);
        out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
               std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

}  // namespace win
