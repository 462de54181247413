// The shared paint settings, read from and set on the application object.
#include "parts/paint_settings.h"

#include <cstring>
#include <string>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "objects/stack_info.h"
#include "runtime/retained.h"
#include "script/global_properties.h"
#include "script/object_path.h"

namespace {

// The application's defaults, for when there is no application object.
struct Fallback {
    int16_t tool = 0;
    ColorValue fore = 0x010000FF;
    ColorValue back = 0x01000000;
    int16_t brush = 8;
    int16_t lineSize = 1;
    int16_t pattern = 12;
    int16_t polySides = 4;
    bool grid = false;
    bool centered = false;
    bool filled = false;
    int16_t printMethod = 0;
};
Fallback g_fallback;

Retained<> App() { return Retained<>(GetApplicationObject()); }

// The answer comes back as an intptr_t, which each caller narrows to its own type. The fallback
// counts only when there is no application object; a zero from the application is passed on as it
// is.
intptr_t Get(const char* name, intptr_t fallback) {
    Retained<> app = App();
    if (!app) return fallback;
    return Send<intptr_t()>(app.get(), SelectorOf(name));
}

template <class Arg>
bool Set(const char* name, Arg value) {
    Retained<> app = App();
    if (!app) return false;
    Send<intptr_t(Arg)>(app.get(), SelectorOf(name), value);
    return true;
}

}  // namespace

int16_t PaintToolSetting() { return int16_t(Get("GetPaintTool", g_fallback.tool)); }
void SetPaintToolSetting(int16_t tool) {
    if (!Set("SetPaintTool", tool)) g_fallback.tool = tool;
}
ColorValue PaintForeColor() { return ColorValue(Get("GetForeColor", intptr_t(g_fallback.fore))); }
ColorValue PaintBackColor() { return ColorValue(Get("GetBackColor", intptr_t(g_fallback.back))); }
void SetPaintForeColor(ColorValue color) {
    if (!Set("SetForeColor", uint32_t(color))) g_fallback.fore = color;
}
void SetPaintBackColor(ColorValue color) {
    if (!Set("SetBackColor", uint32_t(color))) g_fallback.back = color;
}
int16_t PaintBrush() {
    const int16_t brush = int16_t(Get("GetBrush", g_fallback.brush));
    // The range check covers both sources: a brush of 0 or 33 from the application also comes back
    // as 8.
    return brush >= 1 && brush <= 32 ? brush : int16_t(8);
}
int16_t PaintLineSize() { return int16_t(Get("GetLineSize", g_fallback.lineSize)); }
int16_t PaintPatternNumber() { return int16_t(Get("GetPattern", g_fallback.pattern)); }
bool PaintGrid() { return Get("GetGrid", g_fallback.grid) != 0; }
void SetPaintGrid(bool on) { SetPaintFlag("SetGrid", on); }
bool PaintCentered() { return Get("GetCentered", g_fallback.centered) != 0; }
bool PaintFilled() { return Get("GetFilled", g_fallback.filled) != 0; }

void UsePaintColors() { SetPortColors(PaintBackColor(), PaintForeColor()); }

Pattern StackPattern(ObjectHandle stack, int16_t number) {
    // Black is set first, so the early return below for a missing stack or a number out of range
    // already carries the promised default.
    Pattern pattern = StandardPattern(BlackPattern);
    Retained<> current(stack == nullptr ? GetCurrentStackObject() : nullptr);
    ObjectHandle from = stack != nullptr ? stack : current.get();
    if (from == nullptr || number < 1 || number > kPatternCount) return pattern;
    uint8_t bytes[kPatternSize] = {};
    // The buffer starts as black too, so if the stack's method leaves the bytes alone, copying
    // them back still gives black.
    std::memcpy(bytes, &pattern, kPatternSize);
    Send<GetPatternMethod>(from, kSelGetPattern, bytes, number);
    std::memcpy(&pattern, bytes, kPatternSize);
    return pattern;
}

int16_t PaintPolySides() { return int16_t(Get("GetPolySides", g_fallback.polySides)); }
int16_t PaintPrintMethod() { return int16_t(Get("GetPrintMethod", g_fallback.printMethod)); }

// The switch travels as one byte, 1 or 0. Without an application the setter's name picks the
// field, and a name not listed here changes nothing.
void SetPaintFlag(const char* setter, bool on) {
    if (Set(setter, uint8_t(on ? 1 : 0))) return;
    const std::string name = setter;
    if (name == "SetGrid") g_fallback.grid = on;
    else if (name == "SetCentered") g_fallback.centered = on;
    else if (name == "SetFilled") g_fallback.filled = on;
}

void SetPaintValue(const char* setter, int16_t value) {
    if (Set(setter, value)) return;
    const std::string name = setter;
    if (name == "SetBrush" && value >= 1 && value <= 32) g_fallback.brush = value;
    else if (name == "SetLineSize") g_fallback.lineSize = value < 0 ? int16_t(0) : value;
    else if (name == "SetPolySides") g_fallback.polySides = value;
    else if (name == "SetPattern") g_fallback.pattern = value;
    else if (name == "SetPrintMethod") g_fallback.printMethod = value != 0 ? int16_t(1) : int16_t(0);
}

void ResetPaintSettingsFallback() { g_fallback = Fallback{}; }
