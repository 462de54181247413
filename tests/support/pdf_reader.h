// Reading printed PDFs back with the standard readers of poppler-utils
// (pdfinfo, pdftoppm) where they are installed; tests skip with a message
// otherwise.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pdf_reader {

// What the command line writes on its standard output.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}

inline bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// pdfinfo's report of the file.
inline std::string Info(const std::string& path) { return RunCommand("pdfinfo '" + path + "' 2>/dev/null"); }

// The page count pdfinfo reads, -1 when it cannot read the file.
inline int Pages(const std::string& path) {
    const std::string info = Info(path);
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Page 1 in greys at 72 dots per inch (a page unit is about a pixel); empty
// when it cannot be read.
struct GreyPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
inline GreyPage RenderFirstPage(const std::string& pdf, const std::string& prefix) {
    GreyPage page;
    RunCommand("pdftoppm -gray -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "' 2>/dev/null");
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.width >> page.height >> maxValue;
    in.get();
    if (magic != "P5" || page.width <= 0 || page.height <= 0) return GreyPage{};
    page.pixels.resize(size_t(page.width) * size_t(page.height));
    in.read(reinterpret_cast<char*>(page.pixels.data()), std::streamsize(page.pixels.size()));
    return page;
}

}  // namespace pdf_reader
