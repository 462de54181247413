// Print-outs on the print job: the image of a view (a card or a part,
// through the view's own BeginPrint, Draw and EndPrint) on as many pages as
// it needs, tile by tile with 10 page units of overlap and band by band when
// the printer bands; and a text in pages with an optional header of title,
// date and page number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/drawing_port.h"
#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "runtime/korvin.h"

inline constexpr int16_t kTileOverlap = 10;
inline constexpr int16_t kPrintTabIndent = 18;

// {font, face, size, three words not read here, line height}: what the print
// commands take from printtextfont, printtextstyle, printtextsize and
// printtextheight.
struct PrintTextStyle {
    int16_t font;
    int16_t face;
    int16_t size;
    int16_t unused[3];
    int16_t lineHeight;
};

// Opens an image job (the wait cursor shown); with validate a print record
// that does not validate opens none. True when a job was started.
bool BeginImagePrint(bool validate);
// False when no image job is open.
bool EndImagePrint();
bool ImagePrintOpen();
// Prints the view's image, within the clip when one is given, on new pages;
// opens and ends a job of its own when none is open. False when the job
// failed or was cancelled.
bool PrintObjectImage(ObjectHandle view, const PortRect* clip);
bool GetPrintingFlag();
void SetPrintingFlag(bool flag);

// The whole text (the system's set, carriage returns ending lines) in pages
// of its own job. True for an empty text (no job); false without a printer.
bool PrintTextPages(Handle text, const PrintTextStyle& style, const unsigned char* title, bool withPageNumbers,
                    bool withDate);
// What text print-outs draw, for tests: for each page the header's texts
// and the lines, each at the pen point it was drawn from (its baseline's
// left end, page units). Null stops recording.
struct PrintedText {
    int16_t h, v;
    std::string text;
};
struct PrintedPage {
    std::vector<PrintedText> header;
    std::vector<PrintedText> lines;
};
void SetPrintedTextRecorder(std::vector<PrintedPage>* pages);

// The style from the application's print-text settings.
PrintTextStyle ApplicationPrintTextStyle();

// The tiling and banding iterator: object is in the object's coordinates;
// margins (page units from the paper's top-left corner) or null.
void BeginBanding(GraphicsPort* port, const PortRect& object, const PortRect* margins);
// The next rectangle to draw, false when the object is done.
bool PrintRectInBands(GraphicsPort* port, const PortRect& object, PortRect* band);
void EndBanding(GraphicsPort* port);
