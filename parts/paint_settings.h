// The paint settings every bitmap part and tool shares: the tool, colours,
// pattern, line size, brush, polygon sides and the filled, centred and grid
// switches. They belong to the application object, which announces their
// changes to its dependents; while there is none (a program without its
// application object, tests of parts alone) one process-wide record with
// the application's defaults stands in.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "runtime/korvin.h"

int16_t PaintToolSetting();
void SetPaintToolSetting(int16_t tool);
ColorValue PaintForeColor();
ColorValue PaintBackColor();
void SetPaintForeColor(ColorValue color);
void SetPaintBackColor(ColorValue color);
int16_t PaintBrush();           // 1 to 32
int16_t PaintLineSize();
int16_t PaintPatternNumber();   // of the current stack's patterns
bool PaintGrid();
void SetPaintGrid(bool on);
bool PaintCentered();
bool PaintFilled();
int16_t PaintPolySides();
// The application's print method (1: one-bit pictures print without their mask).
int16_t PaintPrintMethod();
// A switch or a number set by the application's setter of that name.
void SetPaintFlag(const char* setter, bool on);
void SetPaintValue(const char* setter, int16_t value);
// The current port's back and fore colours become the paint colours.
void UsePaintColors();
// The pattern of that number of the stack (the current stack when null),
// black when it has none.
Pattern StackPattern(ObjectHandle stack, int16_t number);

// For tests: the stand-in record back to its defaults.
void ResetPaintSettingsFallback();
