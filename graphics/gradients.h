// Fill effects: linear stripes in four directions and concentric rings,
// stepping through the standard palette's entries between two colours,
// chosen once and applied by every fill through FillWithEffect; and the
// fill of a one-bit mask with a pattern.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"

struct PixelBuffer;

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
// With a one-bit mask buffer only the mask's set pixels change. The second
// rectangle is not used.
void FillWithEffect(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, PixelBuffer* mask,
                    const Pattern& pattern);
void LinearGradientFill(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, PixelBuffer* mask,
                        int16_t flags);
void RadialGradientFill(const PortRect& rect, const PortRect* unused, ColorValue a, ColorValue b, PixelBuffer* mask,
                        int16_t flags);
// The mask's set pixels in the pattern: set pattern bits in the fore colour,
// clear ones in the back colour (the current port's colours when called),
// drawn into the destination buffer, or the current port when it is null.
void FillMaskWithPattern(PixelBuffer* destination, PixelBuffer* mask, const PortRect& rect, const Pattern& pattern);
