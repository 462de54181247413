// The print device: printer DCs are white page surfaces; the pages of a
// document are collected and written to a PDF file when the document ends.
//
// The output is the file CreateDC names (its output argument), else the
// third field of the device key of WIN.INI's [windows] section ("name,
// driver,output"), else lumbra.pdf in the home folder. Pages are letter
// size (8.5 x 11 inches) at 150 dots per inch, one image per page.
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

constexpr int kPrintDpi = 150;
constexpr int kPrintPageWidth = 1275;    // 8.5 inches
constexpr int kPrintPageHeight = 1650;   // 11 inches

// Makes CreateDC / CreateIC answer printer DCs; RegisterControlClasses does it.
void InstallPrintDevice();
// The output file the device writes when nothing else names one.
std::string DefaultPrintOutput();

// Answer a positive job number / a positive value, or SP_ERROR (-1).
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
constexpr int SP_ERROR = -1;

// Writes the pages (32-bit surfaces) as a PDF with one image per page at the
// resolution; false with a message when the file cannot be written.
bool WritePdf(const std::string& path, const std::vector<const gfx::Surface*>& pages, int dpi, std::string* error);

}  // namespace win
