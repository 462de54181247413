// CPWN: the colour and pattern palette's window, its children, its source
// object and what the user's picks do to it.
#include "ui/color_pattern_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/color_model.h"
#include "objects/class_registration.h"
#include "objects/stack_info.h"
#include "parts/paint_settings.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/text_out.h"
#include "platform/util/resources.h"
#include "resources/dialog_resource_ids.h"
#include "runtime/retained.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "shell/app_globals.h"
#include "ui/color_select.h"
#include "ui/icon_select.h"
#include "ui/small_caption.h"

ClassRecord* ColorPatternWindowClass = nullptr;

namespace {

constexpr win::DWORD kPaletteStyle = win::WS_POPUP | win::WS_BORDER | win::WS_SYSMENU | win::WS_CLIPCHILDREN | 0x4000;
constexpr win::DWORD kChildStyle = win::WS_CHILD | win::WS_BORDER;
constexpr int16_t kBlackAndWhite = 0, kStandardPalette = 1, kSixteenColors = 3;
// The mode button's images: 16 colours, 256 (its alternate look), neither.
constexpr uint16_t kModeImage16 = 0, kModeImage256 = kItemAlternate, kModeImageOther = kItemDisabled;
// Indexed like kGetColor and kSetColor: foreground, background, text, line. The background alone
// has a different default. The values are used when the source lacks the slot's getter.
constexpr ColorValue kDefaultSlotColors[kColorSlotCount] = {0x010000FF, 0x01000000, 0x010000FF, 0x010000FF};
constexpr win::RECT kSampleArea{2, 32, 168, 68};
constexpr uint32_t kColorAttribute = 8;   // the colour bit of a text-attributes mask

constexpr Selector kGetActiveModel = SelectorOf("GetActiveModel");
constexpr Selector kGetColorMode = SelectorOf("GetColorMode");
constexpr Selector kGetRectPattern = SelectorOf("GetRectPattern");
constexpr Selector kGetPattern = SelectorOf("GetPattern");
constexpr Selector kSetRectPattern = SelectorOf("SetRectPattern");
constexpr Selector kSetPattern = SelectorOf("SetPattern");
constexpr Selector kGetPatternCount = SelectorOf("GetPatternCount");
constexpr Selector kCanUseColors = SelectorOf("CanUseColors");
constexpr Selector kSetTextAttributes = SelectorOf("SetTextAttributes");
constexpr Selector kSetEditTarget = SelectorOf("SetEditTarget");
constexpr Selector kResetIdleState = SelectorOf("ResetIdleState");
// Slot by slot: the colour getters and setters.
constexpr Selector kGetColor[kColorSlotCount] = {SelectorOf("GetForeColor"), SelectorOf("GetBackColor"),
                                                 SelectorOf("GetTextColor"), SelectorOf("GetLineColor")};
constexpr Selector kSetColor[kColorSlotCount] = {SelectorOf("SetForeColor"), SelectorOf("SetBackColor"),
                                                 SelectorOf("SetTextColor"), SelectorOf("SetLineColor")};

ColorPatternClassData* ClassDataOf(ClassRecord* cls) { return static_cast<ColorPatternClassData*>(ClassVariables(cls)); }
// The object's address is kept in the window's extra bytes at offset 0. It is null until
// CreatePaletteWindow has stored it, so the window procedure must test it.
ColorPatternWindow* PaletteOf(win::HWND window) {
    return reinterpret_cast<ColorPatternWindow*>(win::GetWindowLongPtr(window, 0));
}
win::HWND Child(ColorPatternWindow* self, int id) {
    return self->tool.window != nullptr ? win::GetDlgItem(self->tool.window, id) : nullptr;
}
bool Understands(ObjectHandle object, Selector selector) {
    return object != nullptr && _GTN_UNDERSTANDS(object, selector);
}
// Both flags must be set. While either is clear CPWN_Update ignores its notices, and Refresh reads
// the source again when the palette is made visible or enabled.
bool Shown(const ColorPatternWindow* self) { return self->tool.visible && self->tool.enabled; }

void RepaintSample(ColorPatternWindow* self) {
    if (self->tool.window != nullptr) win::InvalidateRect(self->tool.window, &kSampleArea, win::TRUE);
}

// The colour's pixel value at the mode (the colour selector's swatch), -1
// when the mode has no such colour.
int PixelOf(ColorValue color, int16_t mode) {
    const int32_t pixel = ColorToPixelValue(color, mode);
    return pixel < 0 ? -1 : int(pixel & 0xFFFF);
}

// The colour of the selected slot selected in the colour selector.
void ShowSlotColor(ColorPatternWindow* self) {
    // The selected slot can also be the pattern slot, which has no entry in slotColors.
    if (self->selectedSlot >= kColorSlotCount) return;
    const int pixel = PixelOf(self->slotColors[self->selectedSlot], self->colorMode);
    win::SendMessage(Child(self, kColorSelectorId), kColorSelectSetSelection, win::WPARAM(pixel), 0);
}

// Keeps the colour and brings up to date whatever shows it: the colour selector if the slot is the
// selected one, the pattern list for slots 0 and 1, whose colours are its ink and paper, and the
// sample.
void StoreSlotColor(ColorPatternWindow* self, int slot, ColorValue color) {
    if (slot < 0 || slot >= kColorSlotCount) return;
    self->slotColors[slot] = color;
    if (slot == self->selectedSlot) ShowSlotColor(self);
    if (slot <= 1) {
        const int pixel = PixelOf(color, self->colorMode);
        RgbColor rgb{};
        // The colour goes through the mode's pixel value first, so the pattern list shows it as
        // the mode can render it; a colour the mode lacks is converted directly.
        if (pixel >= 0) PixelValueToRgb16(pixel, self->colorMode, &rgb);
        else ColorToRgb16(color, &rgb);
        // The channels have 16 bits and COLORREF takes 8, so 0xFFFF becomes 0xFF.
        const win::COLORREF sample = win::RGB(rgb.red >> 8, rgb.green >> 8, rgb.blue >> 8);
        win::SendMessage(Child(self, kPatternListId), slot == 0 ? kIconSelectTextColor : kIconSelectBackColor, 0,
                         win::LPARAM(sample));
    }
    RepaintSample(self);
}

// Takes a zero-based index and keeps the one-based pattern number. Pattern 12 arrives as 11 and is
// stored as 12; a source without a pattern gives 0, arrives as -1, and falls back to index 0,
// stored as 1. The same happens to an index past the end of the list.
void SelectPattern(ColorPatternWindow* self, int n) {
    if (n < 0 || n >= self->patternCount) n = 0;
    self->patternNumber = int16_t(n + 1);
    win::SendMessage(Child(self, kPatternListId), kIconSelectSelectItem, win::WPARAM(n), 0);
    if (self->tool.window != nullptr) win::InvalidateRect(self->tool.window, nullptr, win::TRUE);
}

// Answers 1 when the mode changed and 0 when it was set already. The new mode is stored and sent
// to the colour selector before ShowSlotColor, because the slot's pixel value is computed in that
// mode.
intptr_t CPWN_SetColorMode(ColorPatternWindow* self, int16_t mode) {
    if (mode == self->colorMode) return 0;
    self->colorMode = mode;
    win::SendMessage(Child(self, kColorSelectorId), kColorSelectSetMode, win::WPARAM(mode), 0);
    if (self->tool.window != nullptr) win::InvalidateRect(self->tool.window, nullptr, win::TRUE);
    const uint16_t image = mode == kSixteenColors ? kModeImage16 : mode == kStandardPalette ? kModeImage256 : kModeImageOther;
    win::SendMessage(Child(self, kModeButtonId), kIconSelectSetState, 0, win::LPARAM(image));
    ShowSlotColor(self);
    return 1;
}

// ---- The source

void DropSource(ColorPatternWindow* self) {
    ObjectHandle old = self->source;
    // The field is cleared before the messages go out, so a call back into the palette finds no
    // source. The reference is released last, because the object must still be alive to remove its
    // dependent.
    self->source = nullptr;
    if (old == nullptr) return;
    Send<DependentMethod>(old, kSelRemoveDependent, static_cast<ObjectHandle>(self));
    Release(old);
}

// The source's values are read again even when it is the source already:
// a refresh at the end of a script run must show what the run changed.
void SetSourceObject(ColorPatternWindow* self, ObjectHandle source) {
    // A new source is retained and the palette becomes its dependent, which is how its changes
    // reach CPWN_Update. DropSource undoes both, so the two must stay paired.
    if (source != self->source || source == nullptr) {
        DropSource(self);
        if (source != nullptr) {
            Retain(source);
            self->source = source;
            Send<DependentMethod>(source, kSelAddDependent, static_cast<ObjectHandle>(self));
        }
    }
    int16_t mode = ClassDataOf(ColorPatternWindowClass)->defaultColorMode;
    if (Understands(source, kGetColorMode)) {
        mode = int16_t(Send<intptr_t()>(source, kGetColorMode));
        // A source that answers -1 has no mode of its own and follows the drawing mode. One
        // without the getter gets the class's default mode.
        if (mode == -1) mode = GetDrawingColorMode();
    }
    // The mode is set before the colours are read, since StoreSlotColor converts each of them at
    // the current mode.
    CPWN_SetColorMode(self, mode);
    int16_t pattern = 0;
    if (Understands(source, kGetRectPattern)) pattern = int16_t(Send<intptr_t()>(source, kGetRectPattern));
    else if (Understands(source, kGetPattern)) pattern = int16_t(Send<intptr_t()>(source, kGetPattern));
    SelectPattern(self, pattern - 1);
    for (int slot : {3, 1, 0, 2}) {
        const ColorValue color = Understands(source, kGetColor[slot])
                                     ? ColorValue(Send<intptr_t()>(source, kGetColor[slot]))
                                     : kDefaultSlotColors[slot];
        StoreSlotColor(self, slot, color);
    }
    ShowSlotColor(self);
}

// The application's active model (retained), or null.
ObjectHandle ActiveModel() {
    if (!Understands(TheApplication, kGetActiveModel)) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, kGetActiveModel));
}

// ---- The pattern list

// An 8 x 8 one-bit bitmap of the pattern, its rows inverted (a set bit of
// the pattern is ink, a set bit of the bitmap paper).
win::HBITMAP PatternToBitmap(const Pattern& pattern) {
    // CreateBitmap expects each row padded to 16 bits, so the pattern's byte goes first and the
    // second byte is padding. A pattern row 0x0F is stored as 0xF0.
    uint8_t rows[8][2] = {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&pattern);
    for (int row = 0; row < 8; ++row) rows[row][0] = uint8_t(~bytes[row]);
    return win::CreateBitmap(8, 8, 1, 1, rows);
}

// A stack that can count its patterns is asked; one that only hands out patterns is taken to have
// the full kPatternCount, and any other has none.
int StackPatternCount(ObjectHandle stack) {
    if (stack == nullptr) return 0;
    if (Understands(stack, kGetPatternCount)) return int(Send<intptr_t()>(stack, kGetPatternCount));
    return Understands(stack, kGetPattern) ? kPatternCount : 0;
}

intptr_t CPWN_GlobalStackChanged(ColorPatternWindow* self) {
    // Building the list is put off while the palette cannot be seen or a batch of changes is open;
    // Refresh looks at needsRebuild and does it later.
    if (!Shown(self) || self->batchOpen) {
        self->needsRebuild = 1;
        return 0;
    }
    self->needsRebuild = 0;
    Retained<> stack(GetCurrentStackObject());
    // The count comes from another object, so it is held between 0 and kPatternCount before it
    // sizes the list.
    const int count = std::clamp(StackPatternCount(stack.get()), 0, int(kPatternCount));
    std::vector<IconSelectDescriptor> items;
    for (int i = 1; i <= count; ++i)
        items.push_back(IconSelectDescriptor{0, PatternToBitmap(StackPattern(stack.get(), int16_t(i))), kImagePattern});
    // The list owns the bitmaps it is given and frees the ones it had.
    win::SendMessage(Child(self, kPatternListId), kIconSelectSetItems, win::WPARAM(items.size()),
                     items.empty() ? 0 : reinterpret_cast<win::LPARAM>(items.data()));
    self->patternCount = int16_t(count);
    RepaintSample(self);
    return 0;
}

// The palette's values anew from the application's active model (and the
// pattern list when it is due).
void Refresh(ColorPatternWindow* self) {
    // The list comes first, because SelectPattern checks the source's pattern against
    // patternCount.
    if (self->needsRebuild) CPWN_GlobalStackChanged(self);
    ObjectHandle model = ActiveModel();
    SetSourceObject(self, model);
    // ActiveModel answers a retained object and SetSourceObject takes its own reference, so this
    // one is given back.
    Release(model);
}

// ---- The user's picks

// A change to a source that colours itself waits for its info to be changeable.
bool MayChange(ObjectHandle source) {
    if (Understands(source, kCanUseColors) && Send<intptr_t()>(source, kCanUseColors) != 0)
        return CanModifyInfo(source, true);
    return true;
}

// Sends the choice to the source and changes nothing in the palette itself; patternNumber follows
// when CPWN_Update receives the setter's selector. A source with neither setter, or no source,
// gets a beep.
void PickPattern(ColorPatternWindow* self) {
    const auto item = int(win::SendMessage(Child(self, kPatternListId), kIconSelectGetSelection, 0, 0));
    ObjectHandle source = self->source;
    if (self->patternCount <= 0 || item < 0) return;
    const Selector setter = Understands(source, kSetRectPattern) ? kSetRectPattern : kSetPattern;
    if (!Understands(source, setter)) {
        win::MessageBeep(0);
        return;
    }
    if (!MayChange(source)) return;
    // The setter can lead to a notice that makes the palette drop its source, so a reference of
    // its own keeps the object alive until the call returns.
    Retained<> held = Retained<>::Share(source);
    Send<intptr_t(int16_t)>(held.get(), setter, int16_t(item + 1));
}

// The pixel is a value of the current colour mode and must be converted at that same mode. As in
// PickPattern the source is told, and the palette's slot follows from the notice.
void PickColor(ColorPatternWindow* self, int pixel) {
    if (self->selectedSlot >= kColorSlotCount) return;
    const ColorValue color = PixelValueToColor(pixel, self->colorMode);
    ObjectHandle source = self->source;
    const Selector setter = kSetColor[self->selectedSlot];
    if (!Understands(source, setter)) {
        win::MessageBeep(0);
        return;
    }
    if (!MayChange(source)) return;
    Retained<> held = Retained<>::Share(source);
    Send<intptr_t(uint32_t)>(held.get(), setter, uint32_t(color));
}

// The pattern list and the colour selector lie at the same place, so one is hidden as the other is
// shown. The new slot is stored first because ShowSlotColor reads it.
void ChooseSlot(ColorPatternWindow* self, int slot) {
    if (slot < 0 || slot > kPatternSlot || slot == self->selectedSlot) return;
    const bool pattern = slot == kPatternSlot;
    self->selectedSlot = int16_t(slot);
    if (!pattern) ShowSlotColor(self);
    win::ShowWindow(Child(self, kPatternListId), pattern ? win::SW_SHOW : win::SW_HIDE);
    win::ShowWindow(Child(self, kColorSelectorId), pattern ? win::SW_HIDE : win::SW_SHOW);
    win::InvalidateRect(self->tool.window, nullptr, win::TRUE);
}

// Switches the palette between 16 colours and the standard palette without telling the source.
// Other modes, black and white among them, have no counterpart and beep.
void ToggleColorMode(ColorPatternWindow* self) {
    if (self->colorMode == kStandardPalette) CPWN_SetColorMode(self, kSixteenColors);
    else if (self->colorMode == kSixteenColors) CPWN_SetColorMode(self, kStandardPalette);
    else win::MessageBeep(0);
}

void Command(ColorPatternWindow* self, int id, int item, int code) {
    switch (id) {
    case kSlotSelectorId:
        if (code == kIconSelectClicked) ChooseSlot(self, item);
        break;
    case kPatternListId:
        if (code == kIconSelectClicked) PickPattern(self);
        break;
    case kColorSelectorId:
        if (code == kColorSelectPicked) PickColor(self, item);
        break;
    case kModeButtonId:
        if (code == kIconSelectClicked) ToggleColorMode(self);
        break;
    default: break;
    }
}

// ---- Painting

win::COLORREF SlotRgb(const ColorPatternWindow* self, int slot) { return ColorToRgb(self->slotColors[slot]); }

void Paint(ColorPatternWindow* self, win::HWND window) {
    win::PAINTSTRUCT paint;
    win::HDC dc = win::BeginPaint(window, &paint);
    unsigned char counted[256] = {0};
    LoadStringResource(counted, nullptr, kStrSampleText);
    // The first byte of the counted text is its length; at most 40 characters are drawn.
    const std::string sample(reinterpret_cast<const char*>(counted + 1), std::min<size_t>(counted[0], 40));
    win::HFONT font = win::CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 32, "MS Sans Serif");
    win::HGDIOBJ oldFont = win::SelectObject(dc, font);
    win::SetTextColor(dc, SlotRgb(self, 2));
    win::SetBkColor(dc, SlotRgb(self, 1));
    win::SetBkMode(dc, win::OPAQUE);
    // The y of 45 is the text's baseline, four pixels above the line that starts at 49.
    win::SetTextAlign(dc, win::TA_BASELINE);
    win::TextOut(dc, 38, 45, sample.c_str(), int(sample.size()));
    // The window class has CS_CLASSDC, so settings of the device context last beyond this paint;
    // the alignment and, further down, the colours are put back for the next user.
    win::SetTextAlign(dc, win::TA_TOP);
    // The font must be out of the device context before it is deleted.
    win::SelectObject(dc, oldFont);
    win::DeleteObject(font);
    // The line, three pixels thick.
    const win::RECT line{38, 49, 38 + 124, 52};
    win::HBRUSH lineBrush = win::CreateSolidBrush(SlotRgb(self, 3));
    win::FillRect(dc, &line, lineBrush);
    win::DeleteObject(lineBrush);
    // The selected pattern in the foreground colour on the background colour.
    win::HBITMAP bits = PatternToBitmap(StackPattern(nullptr, self->patternNumber));
    win::HBRUSH patternBrush = win::CreatePatternBrush(bits);
    // A one-bit pattern brush paints clear bits in the text colour and set bits in the background
    // colour. That is why PatternToBitmap inverts the rows and why the colours are set before the
    // fill.
    win::SetTextColor(dc, SlotRgb(self, 0));
    win::SetBkColor(dc, SlotRgb(self, 1));
    // The swatch is 32 pixels square, four repeats of the 8-pixel pattern each way; the black
    // frame runs one pixel outside it.
    const win::RECT swatch{3, 33, 35, 65};
    win::FillRect(dc, &swatch, patternBrush);
    win::DeleteObject(patternBrush);
    win::DeleteObject(bits);
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::SetBkColor(dc, win::RGB(255, 255, 255));
    const win::RECT frame{2, 32, 36, 66};
    win::FrameRect(dc, &frame, reinterpret_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
    win::EndPaint(window, &paint);
}

win::LRESULT ColorPatternWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    ColorPatternWindow* self = PaletteOf(window);
    // Messages sent during creation, before the object is attached, go straight to
    // PaletteWindowMessage.
    if (self != nullptr) {
        switch (message) {
        case win::WM_PAINT: Paint(self, window); return 0;
        case win::WM_COMMAND:
            // The children pack the item in the low word of lParam and the notification code in
            // the high word. The item is sign-extended, so 0xFFFF arrives as -1 and is rejected by
            // ChooseSlot.
            Command(self, int(win::LOWORD(win::DWORD(wParam))), int(int16_t(win::LOWORD(win::DWORD(lParam)))),
                    int(win::HIWORD(win::DWORD(lParam))));
            return 0;
        case win::WM_PALETTECHANGED:
            // The window's own palette change is not answered, since realizing again in response
            // could go on without end.
            if (reinterpret_cast<win::HWND>(wParam) == window) break;
            [[fallthrough]];
        case win::WM_QUERYNEWPALETTE:
            if (win::HPALETTE palette = GetStandardPalette()) {
                win::HDC dc = win::GetDC(window);
                win::HPALETTE before = win::SelectPalette(dc, palette, win::FALSE);
                // A repaint is needed only when realizing changed system palette entries.
                if (win::RealizePalette(dc) != 0) win::InvalidateRect(window, nullptr, win::TRUE);
                win::SelectPalette(dc, before, win::FALSE);
                win::ReleaseDC(window, dc);
            }
            break;
        default: break;
        }
    }
    return PaletteWindowMessage(window, message, wParam, lParam);
}

bool RegisterWindowClass() {
    win::WNDCLASS existing{};
    // Both the class set-up and CreatePaletteWindow come here, so a class that is registered
    // already counts as success.
    if (win::GetClassInfo(nullptr, kColorPatternClassName, &existing)) return true;
    win::WNDCLASS wc{};
    wc.style = win::CS_NOCLOSE | win::CS_CLASSDC;
    wc.lpfnWndProc = &ColorPatternWindowProc;
    // The first bytes hold the pointer that PaletteOf reads.
    wc.cbWndExtra = 16;
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_WINDOW + 1));
    wc.lpszClassName = kColorPatternClassName;
    return win::RegisterClass(&wc) != 0;
}

// For a child window the menu argument carries the control id, which Child later looks up.
win::HWND MakeChild(win::HWND parent, const char* cls, win::DWORD style, int x, int y, int width, int height, int id) {
    return win::CreateWindow(cls, "", kChildStyle | style, x, y, width, height, parent,
                             reinterpret_cast<win::HMENU>(intptr_t(id)), nullptr, nullptr);
}

// The four children; all or none.
bool CreateChildren(win::HWND window) {
    if (!RegisterIconSelectClass() || !RegisterColorSelectClass()) return false;
    win::HWND slots = MakeChild(window, kIconSelectClass, 0x85, 2, 2, 122, 26, kSlotSelectorId);
    win::HWND patterns = MakeChild(window, kIconSelectClass, win::WS_VSCROLL | 0x1200, 2, 68, 163, 122, kPatternListId);
    win::HWND colors = MakeChild(window, kColorSelectClass, 0, 2, 68, 163, 131, kColorSelectorId);
    win::HWND mode = MakeChild(window, kIconSelectClass, 0x86, 126, 2, 26, 26, kModeButtonId);
    if (slots == nullptr || patterns == nullptr || colors == nullptr || mode == nullptr) {
        for (win::HWND child : {slots, patterns, colors, mode})
            if (child != nullptr) win::DestroyWindow(child);
        return false;
    }
    win::SendMessage(slots, kIconSelectSelectItem, 0, 0);
    win::SendMessage(patterns, kIconSelectSelectItem, 0, 0);
    // The pattern list is left hidden because slot 0, a colour, is selected at first; the colour
    // selector covers the same place.
    for (win::HWND child : {slots, colors, mode}) win::ShowWindow(child, win::SW_SHOW);
    return true;
}

// Each failure returns before tool.window is set, and CPWN_Init tests that field to learn whether
// there is a window to fill.
void CreatePaletteWindow(ColorPatternWindow* self) {
    if (!RegisterWindowClass()) return;
    unsigned char counted[256] = {0};
    LoadStringResource(counted, nullptr, kStrColorPatternTitle);
    const std::string title(reinterpret_cast<const char*>(counted + 1), counted[0]);
    win::HWND window = win::CreateWindow(kColorPatternClassName, title.c_str(), kPaletteStyle, 0, 0,
                                         kColorPatternClientWidth, kColorPatternClientHeight, AppGlobals.frame,
                                         nullptr, nullptr, nullptr);
    if (window == nullptr) return;
    win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(self));
    if (!CreateChildren(window)) {
        // The object is detached first, so the messages of the destruction no longer reach Paint
        // or Command with a half-built palette.
        win::SetWindowLongPtr(window, 0, 0);
        win::DestroyWindow(window);
        return;
    }
    self->tool.window = window;
    const int caption = PaletteCaptionHeight();
    // A negative height from PaletteCaptionHeight means the window's current caption size plus one
    // is used.
    SetCaptionSize(window, caption >= 0 ? caption : GetCaptionSize(window) + 1);
    // Its bottom-right corner at the frame's client area's.
    win::RECT frame{0, 0, kColorPatternClientWidth, kColorPatternClientHeight};
    // Turns the client size into the full window size, so it must follow the caption size set
    // above.
    AdjustSmallCaptionRect(window, &frame);
    win::RECT client{0, 0, 640, 480};
    win::POINT corner{0, 0};
    if (AppGlobals.frame != nullptr) {
        win::GetClientRect(AppGlobals.frame, &client);
        win::ClientToScreen(AppGlobals.frame, &corner);
    }
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // With a client area of 640 x 480 whose corner is at 100, 50 on the screen, a window of 170 x
    // 220 goes to left 570 and top 310.
    const int left = corner.x + client.right - width, top = corner.y + client.bottom - height;
    win::SetWindowPos(window, nullptr, left, top, width, height, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    self->tool.rect = PortRect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
    SetToolWindowName(self, counted);
    Send<OperationMethod>(self, kSelReducePaletteSystemMenu);
    CPWN_GlobalStackChanged(self);
}

// ---- Operations

intptr_t CPWN_Init(ColorPatternWindow* self) {
    SendSuper<OperationMethod>(ColorPatternWindowClass, self, kSelInit);
    self->source = nullptr;
    self->selectedSlot = 0;
    self->patternCount = 0;
    CreatePaletteWindow(self);
    if (self->tool.window != nullptr) {
        // Set so that the first CPWN_SetColorMode sees a change and sends the mode to the
        // children.
        self->colorMode = kNoColorMode;
        self->patternNumber = 0;
        std::copy(std::begin(kDefaultSlotColors), std::end(kDefaultSlotColors), self->slotColors);
        if (TheApplication != nullptr)
            Send<DependentMethod>(TheApplication, kSelAddDependent, static_cast<ObjectHandle>(self));
        ObjectHandle model = ActiveModel();
        SetSourceObject(self, model);
        Release(model);
    }
    self->batchOpen = 0;
    // Makes the first Refresh build the pattern list.
    self->needsRebuild = 1;
    return 0;
}

// The palette takes itself off the source's and the application's dependents before the superclass
// frees it; otherwise they would go on sending notices to a freed object.
intptr_t CPWN_Free(ColorPatternWindow* self) {
    DropSource(self);
    if (TheApplication != nullptr)
        Send<DependentMethod>(TheApplication, kSelRemoveDependent, static_cast<ObjectHandle>(self));
    return SendSuper<OperationMethod>(ColorPatternWindowClass, self, kSelFree);
}

intptr_t CPWN_MarkReferences(ColorPatternWindow* self) {
    SendSuper<OperationMethod>(ColorPatternWindowClass, self, kSelMarkReferences);
    // The mark is tested first so that objects referring to each other do not mark in circles.
    if (self->source != nullptr && static_cast<ObjectHeader*>(self->source)->mark == 0)
        Send<OperationMethod>(self->source, kSelMarkReferences);
    return 0;
}

// Answers 1 when the state changed, else 0. A hidden palette lets go of its source, so it neither
// keeps the object alive nor hears from it; showing reads the active model again.
intptr_t CPWN_SetVisible(ColorPatternWindow* self, uint8_t flag) {
    if ((flag != 0 ? 1 : 0) == self->tool.visible) return 0;
    SendSuper<intptr_t(uint8_t)>(ColorPatternWindowClass, self, kSelSetVisible, flag);
    if (self->tool.visible) Refresh(self);
    else DropSource(self);
    return 1;
}

// Unlike hiding, disabling keeps the source attached. Its notices are ignored meanwhile, and
// enabling refreshes from the active model.
intptr_t CPWN_SetVisibleEnabled(ColorPatternWindow* self, uint8_t flag) {
    if ((flag != 0 ? 1 : 0) == self->tool.enabled) return 0;
    SendSuper<intptr_t(uint8_t)>(ColorPatternWindowClass, self, kSelSetVisibleEnabled, flag);
    if (self->tool.enabled) Refresh(self);
    return 0;
}

// -1 stands for the slot's default entry.
ColorValue SlotValue(int slot, intptr_t value) {
    if (int32_t(value) == -1) return slot == 1 ? ColorValue(0x01000000) : ColorValue(0x010000FF);
    return ColorValue(uint32_t(value));
}

intptr_t CPWN_Update(ColorPatternWindow* self, ObjectHandle sender, Selector selector, intptr_t value) {
    if (!Shown(self)) return 0;
    // Between kSelOpenChanges and kResetIdleState single notices are skipped, and one Refresh at
    // the end reads the source's final values.
    if (self->batchOpen) {
        if (selector == kResetIdleState) {
            self->batchOpen = 0;
            Refresh(self);
        }
        return 0;
    }
    // The setters' selectors serve as the names of the changes, with the new colour in `value`.
    for (int slot = 0; slot < kColorSlotCount; ++slot)
        if (selector == kSetColor[slot]) {
            StoreSlotColor(self, slot, SlotValue(slot, value));
            return 0;
        }
    if (selector == kSetTextAttributes) {
        // Here `value` is a mask of the attributes changed, not a colour, so the sender is asked
        // for it. A mask of 12 has the bit 8 set and leads to the question; a mask of 4 does not.
        if ((uint32_t(value) & kColorAttribute) != 0 && Understands(sender, kGetColor[2]))
            StoreSlotColor(self, 2, ColorValue(Send<intptr_t()>(sender, kGetColor[2])));
    } else if (selector == kSetPattern || selector == kSetRectPattern) {
        // Pattern numbers in notices count from 1.
        SelectPattern(self, int(value) - 1);
    } else if (selector == kSetEditTarget) {
        Refresh(self);
    } else if (selector == kSelGlobalStackChanged) {
        CPWN_GlobalStackChanged(self);
    } else if (selector == kSelSetColorModeOfPalette) {
        CPWN_SetColorMode(self, int16_t(value));
    } else if (selector == kSelOpenChanges) {
        self->batchOpen = 1;
    } else {
        return SendSuper<UpdateMethod>(ColorPatternWindowClass, self, kSelUpdate, sender, selector, value);
    }
    return 0;
}

intptr_t CPWN_InitClass(ClassRecord* cls) {
    RegisterColorSelectClass();
    RegisterWindowClass();
    BuildStandardColorTables();
    SetPaletteDefaultProc(&SmallCaptionFrameProc);
    // The centre of where the window first goes: the frame's client corner.
    win::RECT client{0, 0, 640, 480};
    win::POINT corner{0, 0};
    if (AppGlobals.frame != nullptr) {
        win::GetClientRect(AppGlobals.frame, &client);
        win::ClientToScreen(AppGlobals.frame, &corner);
    }
    const int border = win::GetSystemMetrics(win::SM_CXBORDER);
    const int caption = win::GetSystemMetrics(win::SM_CYCAPTION) / 2 + 1;
    // The point has its vertical part first. With a client area ending at 640, 480, its corner at
    // 0, 0, a border of 1 and a caption of 12, it is 480 - 107 = 373 down and 640 - 1 - 84 = 555
    // across.
    SetToolWindowDefaultLocation(cls, PortPoint{int16_t(client.bottom + corner.y + (-caption - 202) / 2),
                                                int16_t(client.right + corner.x - border - 84)});
    // SetSourceObject falls back to this mode for a source that has no colour mode getter.
    ClassDataOf(cls)->defaultColorMode = EffectiveColorMode(1);
    return 0;
}

intptr_t CPWN_ExitClass(ClassRecord*) { return 0; }

const MethodBinding kNewOperations[] = {
    Bind<&CPWN_SetColorMode>(kSelSetColorModeOfPalette),
    Bind<&CPWN_GlobalStackChanged>(kSelGlobalStackChanged),
};

const MethodBinding kOverrides[] = {
    Bind<&CPWN_Free>(kSelFree),
    Bind<&CPWN_Init>(kSelInit),
    Bind<&CPWN_MarkReferences>(kSelMarkReferences),
    Bind<&CPWN_SetVisible>(kSelSetVisible),
    Bind<&CPWN_SetVisibleEnabled>(kSelSetVisibleEnabled),
    Bind<&CPWN_Update>(kSelUpdate),
    Bind<&CPWN_InitClass>(kSelInitClass),
    Bind<&CPWN_ExitClass>(kSelExitClass),
};

}  // namespace

// The class record's size is the fixed offset plus this class's own variables, which ClassDataOf
// reaches through ClassVariables.
const ClassRegistration kColorPatternWindowRegistration = {
    &ColorPatternWindowClass, uint16_t(kClassVariablesOffset + sizeof(ColorPatternClassData)),
    sizeof(ColorPatternWindow), kNewOperations, kOverrides, &CPWN_InitClass, nullptr,
};

// Null until the class has been registered, since there is no class to send the message to.
ObjectHandle NewColorPatternWindow() {
    if (ColorPatternWindowClass == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(SendClass<intptr_t()>(ColorPatternWindowClass, kSelNew));
}

win::HWND ColorPatternChild(ObjectHandle palette, int id) {
    return palette != nullptr ? Child(static_cast<ColorPatternWindow*>(palette), id) : nullptr;
}
