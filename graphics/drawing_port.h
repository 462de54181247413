// The current drawing port, as far as the views need it today: the device
// context drawn into, a black fore colour and a white back colour. Its
// fills and frames are the entries the views draw through
// (shell/view_drawing.h); InstallPortDrawing puts them in place.
#pragma once
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"

// Makes the device context the current port's target (null: none, and
// drawing does nothing); answers the one before.
win::HDC SetCurrentPortDC(win::HDC dc);
win::HDC CurrentPortDC();

// Installs the port's drawing entries for the views; RemovePortDrawing puts
// back what was installed before.
void InstallPortDrawing();
void RemovePortDrawing();

// The port's colours: pattern bits set draw in the fore colour, clear bits
// in the back colour.
inline constexpr win::COLORREF kPortForeColor = win::RGB(0, 0, 0);
inline constexpr win::COLORREF kPortBackColor = win::RGB(255, 255, 255);
// The selection frame's dotted pattern.
inline constexpr uint8_t kMarchingAntsPattern[8] = {0xf8, 0xf1, 0xe3, 0xc7, 0x8f, 0x1f, 0x3e, 0x7c};
