// Fill effects: linear stripes in four directions and concentric rings,
// stepping through the standard palette's entries between two colours,
// chosen once and applied by every fill through FillWithEffect.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"

// 0 none, 1 to 4 linear, 5 and 6 radial.
extern int16_t FillEffectNumber;

inline constexpr int16_t kGradientSwapColors = 1;
inline constexpr int16_t kGradientVertical = 2;   // the colour changes from left to right

// Selects the effect; on a one-bit drawing mode, or for another number,
// none is selected and the number reads 0.
void SelectGradientFill(int16_t effect);
bool IsGradientFillSet();
// With an effect selected, the effect between the palette colours a and b;
// otherwise the rectangle is filled with the pattern, back a and fore b.
// The second rectangle is not used.
void FillWithEffect(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, const Pattern& pattern);
void LinearGradientFill(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, int16_t flags);
void RadialGradientFill(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, int16_t flags);
