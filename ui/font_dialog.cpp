// The font dialog over an object's GetTextAttributes and SetTextAttributes.
#include "ui/font_dialog.h"

#include "graphics/color_model.h"
#include "graphics/fonts.h"
#include "objects/component_info.h"
#include "platform/ui/commdlg.h"
#include "resources/dialog_resource_ids.h"
#include "script/help_files.h"
#include "ui/dialog_layer.h"

namespace {

constexpr int kStrikeoutBox = 1040;
constexpr int kEffectsFrame = 1072;
constexpr int kHelpButton = 1038;
constexpr int16_t kSixteenColourMode = 3;

// The colour as the dialog shows it; false for a colour without a pixel
// value among the sixteen colours.
bool ColourOnScreen(ColorValue color, win::COLORREF* rgb) {
    // A negative pixel means the colour has no place in this mode. The value shown is the one the
    // pixel maps back to, which can differ from the object's own colour.
    const int32_t pixel = ColorToPixelValue(color, kSixteenColourMode);
    if (pixel < 0) return false;
    *rgb = ColorToDevice(PixelValueToColor(int(pixel & 0xFF), kSixteenColourMode), false);
    return true;
}

// Vertical pixels per inch of the screen, with 96 when there is no device context or it reports
// nothing above zero.
int ScreenPixelsPerInch() {
    win::HDC screen = win::GetDC(nullptr);
    const int dpi = screen != nullptr ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 96;
    if (screen != nullptr) win::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

win::LRESULT ChooseFontHookProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG:
        // CF_EFFECTS, needed for the colour list, brings these controls along. They are disabled
        // as well as hidden, so the keyboard cannot reach them.
        for (int id : {kStrikeoutBox, kEffectsFrame}) {
            win::HWND item = win::GetDlgItem(dialog, id);
            win::EnableWindow(item, win::FALSE);
            win::ShowWindow(item, win::SW_HIDE);
        }
        return win::TRUE;
    case win::WM_COMMAND:
        if (win::LOWORD(win::DWORD(wParam)) == kHelpButton) {
            ShowHelpContext(nullptr, kFontDialogHelpContext);
            return win::TRUE;
        }
        // False hands the message on to the system dialog's own handling.
        return win::FALSE;
    default: return win::FALSE;
    }
}

// The mask the object answers with decides what the dialog shows at the start, and the dialog's
// flags afterwards decide what is sent back.
bool ChooseFontDialog(ObjectHandle object) {
    if (object == nullptr) return false;
    uint16_t mask = 0;
    TextStyleSpec spec{};
    Send<GetTextAttributesMethod>(object, kSelGetTextAttributes, &mask, &spec);
    win::COLORREF startColour = 0;
    const bool colourValid = (mask & kTextAttrColor) != 0 && ColourOnScreen(spec.textColor, &startColour);

    win::LOGFONT logFont{};
    MakeLogFont(spec.font, spec.size, spec.style, &logFont);
    // Scales the height from 72 units an inch to the screen's: -12 at 96 dpi becomes -12 * 96 / 72
    // = -16. The product is taken in 64 bits so that it cannot overflow.
    logFont.lfHeight = win::LONG(int64_t(logFont.lfHeight) * ScreenPixelsPerInch() / 72);

    win::CHOOSEFONT request;
    request.hwndOwner = DialogOwnerWindow();
    request.lpLogFont = &logFont;
    request.Flags = win::CF_SCREENFONTS | win::CF_SHOWHELP | win::CF_ENABLEHOOK | win::CF_ENABLETEMPLATE |
                    win::CF_INITTOLOGFONTSTRUCT;
    if (colourValid) request.Flags |= win::CF_EFFECTS;
    // An attribute missing from the mask opens with no selection instead of a misleading value.
    if (!(mask & kTextAttrFont)) request.Flags |= win::CF_NOFACESEL;
    if (!(mask & kTextAttrStyle)) request.Flags |= win::CF_NOSTYLESEL;
    if (!(mask & kTextAttrSize)) request.Flags |= win::CF_NOSIZESEL;
    request.rgbColors = startColour;
    request.hInstance = nullptr;
    request.lpTemplateName = win::MAKEINTRESOURCE(kDlgFont);
    request.lpfnHook = &ChooseFontHookProc;
    win::BOOL chosen;
    {
        // The modal state ends with this block, before the pending paints are handled.
        ModalScope modal;
        chosen = win::ChooseFont(&request);
    }
    PumpPaintMessages();
    if (!chosen) return false;

    TextStyleSpec result = spec;
    FontFromLogFont(logFont, &result.font, &result.size, &result.style);
    // The dialog gives tenths of a point, and the division drops the fraction: 125 becomes 12.
    result.size = int16_t(request.iPointSize / 10);
    uint16_t changed = 0;
    // The flags are read again after the call. One still set keeps its attribute out of the
    // change; a clear one sends it, even if the user left it alone.
    if (!(request.Flags & win::CF_NOFACESEL)) changed |= kTextAttrFont;
    if (!(request.Flags & win::CF_NOSTYLESEL)) changed |= 0x12;   // the style, and the style as given
    if (!(request.Flags & win::CF_NOSIZESEL)) changed |= kTextAttrSize;
    // Compared with the colour shown, not the object's own, so an untouched colour is not rounded
    // to a standard one. The top byte of a COLORREF is no part of the colour.
    if (colourValid && (request.rgbColors & 0xFFFFFF) != (startColour & 0xFFFFFF)) {
        const win::COLORREF c = request.rgbColors;
        result.textColor = NearestStandardIndex(RgbToRgb16(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)));
        changed |= kTextAttrColor;
    }
    // The result began as a copy of the object's answer; this mask tells which members count.
    result.flags = changed;
    Send<SetTextAttributesMethod>(object, kSelSetTextAttributes, changed, &result);
    return true;
}
