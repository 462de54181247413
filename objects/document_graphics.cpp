// The graphics entries of the documents.
#include "objects/document_graphics.h"

namespace {
const DocumentGraphics* g_graphics = nullptr;
}

const DocumentGraphics* SetDocumentGraphics(const DocumentGraphics* graphics) {
    const DocumentGraphics* before = g_graphics;
    g_graphics = graphics;
    return before;
}

const DocumentGraphics* CurrentDocumentGraphics() { return g_graphics; }

int16_t DrawingColorMode() {
    if (g_graphics == nullptr || g_graphics->drawingColorMode == nullptr) return 0;
    return g_graphics->drawingColorMode();
}
