// PTBR: the painting tools palette, its bar of tools and what their clicks
// and double clicks do.
#include "ui/paint_tool_bar_window.h"

#include <algorithm>

#include "graphics/cursors.h"
#include "objects/class_registration.h"
#include "parts/paint_object.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "platform/util/resources.h"
#include "resources/dialog_resource_ids.h"
#include "resources/graphics_images.h"
#include "script/modification_checks.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/command_handler.h"
#include "shell/component_view.h"
#include "shell/window_handler.h"
#include "ui/icon_select.h"
#include "ui/small_caption.h"

// The registration below holds this pointer's address; while it is null NewPaintToolBarWindow
// answers null.
ClassRecord* PaintToolBarWindowClass = nullptr;

namespace {

constexpr win::DWORD kPaletteStyle = 0x82884000;   // popup, border, system menu, clip children, small caption
constexpr win::DWORD kBarStyle = 0x56000200;       // child, visible, clip siblings and children, select mode
// SetFilledLook walks from this tool to kLastFilledTool, so the ids of the shapes that can be
// filled must stay next to each other.
constexpr int16_t kFirstFilledTool = kToolRectangle;
constexpr int16_t kLastFilledTool = kToolPolygon;
constexpr int16_t kMaxScale = 16;

constexpr Selector kSelGetActiveModel = SelectorOf("GetActiveModel");
constexpr Selector kSelShowColorPatternBox = SelectorOf("ShowColorPatternBox");
constexpr Selector kSelSetUserLevel = SelectorOf("SetUserLevel");
constexpr Selector kSelSetCantModifyData = SelectorOf("SetCantModifyData");
constexpr Selector kSelSetEditTarget = SelectorOf("SetEditTarget");
constexpr Selector kSelSetFilled = SelectorOf("SetFilled");
constexpr Selector kSelSetPaintTool = SelectorOf("SetPaintTool");
constexpr Selector kSelResetIdleState = SelectorOf("ResetIdleState");
constexpr Selector kSelGetScale = SelectorOf("GetScale");

// CreatePaletteWindow stores the object in the window's extra bytes once the window exists;
// messages sent during its creation therefore get null here.
PaintToolBarWindow* PaletteOf(win::HWND window) {
    return reinterpret_cast<PaintToolBarWindow*>(win::GetWindowLongPtr(window, 0));
}

// ---- The bar

void SelectTool(PaintToolBarWindow* self, int16_t tool) {
    if (self->bar != nullptr) win::SendMessage(self->bar, kIconSelectSelectItem, win::WPARAM(tool), 0);
}

// The shapes that draw filled show their filled look while the switch is on.
void SetFilledLook(PaintToolBarWindow* self, bool filled) {
    if (self->bar == nullptr) return;
    // The state sent to each item holds both the look and the selection, so the selected item
    // needs its kItemSelected bit added again or it would lose its mark.
    const auto selected = int(win::SendMessage(self->bar, kIconSelectGetSelection, 0, 0));
    for (int item = kFirstFilledTool; item <= kLastFilledTool; ++item) {
        uint16_t state = filled ? kItemAlternate : 0;
        if (item == selected) state |= kItemSelected;
        win::SendMessage(self->bar, kIconSelectSetState, win::WPARAM(item), win::LPARAM(state));
    }
}

void EnableBar(PaintToolBarWindow* self, bool enabled) {
    // PaintToolBarProc comes here for nearly every message, so a bar already in the wanted state
    // is left alone and not repainted.
    if (self->bar == nullptr || (win::IsWindowEnabled(self->bar) != 0) == enabled) return;
    win::EnableWindow(self->bar, enabled ? win::TRUE : win::FALSE);
    win::InvalidateRect(self->bar, nullptr, win::FALSE);
}

// The application's active model (retained), or null.
ObjectHandle ActiveModel() {
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, kSelGetActiveModel)) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, kSelGetActiveModel));
}

// The bar is enabled exactly when the model's data may be changed; without
// a model nothing changes.
void UpdateEnableState(PaintToolBarWindow* self, ObjectHandle object) {
    // A notice from a particular object is judged by that object, which the caller keeps. One from
    // the application, or with no object, is judged by the active model, whose reference is
    // released here.
    if (object != nullptr && object != TheApplication) {
        EnableBar(self, CanModifyData(object, false));
        return;
    }
    ObjectHandle model = ActiveModel();
    if (model == nullptr) return;
    EnableBar(self, CanModifyData(model, false));
    Release(model);
}

// Reads the tool, the filled switch and the enabled state afresh. It is needed whenever
// PTBR_Update has been ignoring notices: after the palette is shown or enabled, and at the end of
// a batch of changes.
void Refresh(PaintToolBarWindow* self) {
    SelectTool(self, PaintToolSetting());
    SetFilledLook(self, PaintFilled());
    UpdateEnableState(self, nullptr);
}

// ---- Double clicks

// Runs the command through the first active handler that takes it; false
// when none does.
bool RunCommand(Selector command) {
    if (CommandHandlerClass == nullptr) return false;
    struct {
        int32_t first, second, state;
    } record{0, 0, -1};
    // The search and the command share one record, so whatever the search writes into it reaches
    // the handler that performs the command. The handler found is retained and released after use.
    auto* handler = reinterpret_cast<ObjectHandle>(SendClass<FindCommandHandlerMethod>(
        CommandHandlerClass, kSelCanCommand, command, 0u, static_cast<void*>(&record)));
    if (handler == nullptr) return false;
    Send<CommandMethod>(handler, command, kCommandPerform, 0u, static_cast<void*>(&record));
    Release(handler);
    return true;
}

// The frontmost card window's scale doubled (halved with Alt).
bool ZoomFrontWindow() {
    ObjectHandle window = FindFrontCardWindow();
    if (window == nullptr) return false;
    const auto scale = int16_t(Send<intptr_t()>(window, kSelGetScale));
    // GetKeyState is negative while the key is down. A result of 0 means there is no allowed scale
    // in that direction: the window is left as it is and the double click beeps.
    const int16_t zoomed = PaintBarZoomScale(scale, win::GetKeyState(win::VK_MENU) < 0);
    if (zoomed != 0) Send<WindowWordMethod>(window, kSelSetScale, zoomed);
    Release(window);
    return zoomed != 0;
}

// Flips the setting only; the items change their look in SetFilledLook, when a SetFilled notice
// reaches PTBR_Update or at the next Refresh.
void ToggleFilled() { SetPaintFlag("SetFilled", !PaintFilled()); }

void ShowColorPatternBox() {
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelShowColorPatternBox))
        Send<intptr_t(uint8_t)>(TheApplication, kSelShowColorPatternBox, uint8_t(1));
}

// What a double click on the item does; the beep of a refusal, 0 for none.
win::UINT DoubleClick(int item) {
    switch (item) {
    case kToolSelect:
    case kToolLasso: return RunCommand(SelectorOf("CmdSelectAll")) ? 0 : kRefusedItemBeep;
    case kToolPencil: return ZoomFrontWindow() ? 0 : kRefusedZoomBeep;
    case kToolBrush: return RunCommand(kSelCmdBrushShape) ? 0 : kRefusedItemBeep;
    case kToolEraser:
        // The whole part selected, then cleared.
        if (!RunCommand(SelectorOf("CmdSelectAll"))) return kRefusedItemBeep;
        // Reached only after the selection succeeded, so a refused select never leads to a clear.
        return RunCommand(SelectorOf("CmdClear")) ? 0 : kRefusedItemBeep;
    case kToolLine: return RunCommand(kSelCmdChooseLineSize) ? 0 : kRefusedItemBeep;
    case kToolSpray:
    // ShowColorPatternBox reports nothing back, so these two tools never beep.
    case kToolBucket: ShowColorPatternBox(); return 0;
    case kToolText: return RunCommand(kSelCmdChooseFont) ? 0 : kRefusedItemBeep;
    case kToolRegularPolygon: return RunCommand(kSelCmdPolygonShape) ? 0 : kRefusedItemBeep;
    case kToolRectangle:
    case kToolRoundRect:
    case kToolOval:
    case kToolCurve:
    case kToolPolygon: ToggleFilled(); return 0;
    default: return kRefusedItemBeep;
    }
}

// ---- Operations

intptr_t PTBR_DoCommand(PaintToolBarWindow* self, win::HWND, win::WPARAM, win::LPARAM itemAndCode) {
    // The item is read as a signed 16-bit number, so that -1 stays -1 and does not become 65535.
    const int item = int(int16_t(win::LOWORD(win::DWORD(itemAndCode))));
    const int code = int(win::HIWORD(win::DWORD(itemAndCode)));
    if (code == kIconSelectClicked) {
        // The old tool is saved before the new one is set, for a double click to go back to. With
        // the pencil active, a double click on the brush first remembers the pencil and selects
        // the brush, then runs the brush shape command, then returns to the pencil.
        self->rememberedTool = PaintToolSetting();
        SetPaintToolSetting(int16_t(item));
        return 0;
    }
    if (code != kIconSelectDoubleClicked) return 0;
    // The command runs while the clicked tool is still set; the tool is put back only afterwards,
    // whether or not the command was refused. The two selection tools are exceptions: the lasso is
    // set again, and for the select tool the setting is not touched.
    if (const win::UINT beep = DoubleClick(item); beep != 0) win::MessageBeep(beep);
    // A double click leaves the tool as it was before its first click.
    if (item == kToolLasso) SetPaintToolSetting(kToolLasso);
    else if (item != kToolSelect) SetPaintToolSetting(self->rememberedTool);
    return 0;
}

// Commands go through the object's DoCommand operation. Other messages are also used to bring the
// bar's enabled state up to date while the active model is a paint object, and then go on to
// PaletteWindowMessage.
win::LRESULT PaintToolBarProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    PaintToolBarWindow* self = PaletteOf(window);
    if (message == win::WM_COMMAND && self != nullptr) {
        const intptr_t answer = Send<PaintBarCommandMethod>(self, kSelPaintBarDoCommand, window, wParam, lParam);
        // The high word of the answer, read as signed, tells whether the command was handled.
        // PTBR_DoCommand answers 0, so its commands end here; a negative high word passes the
        // message on.
        if (int16_t(win::HIWORD(win::DWORD(answer))) >= 0) return answer;
    } else if (self != nullptr && PaintObjectClass != nullptr) {
        ObjectHandle model = ActiveModel();
        if (model != nullptr && _GTN_ISCLASS(model, PaintObjectClass)) EnableBar(self, CanModifyData(model, false));
        Release(model);
    }
    return PaletteWindowMessage(window, message, wParam, lParam);
}

bool RegisterWindowClass() {
    win::WNDCLASS existing{};
    // Registering the same class name twice fails, so a class that already exists counts as
    // success.
    if (win::GetClassInfo(nullptr, kPaintToolBarClassName, &existing)) return true;
    win::WNDCLASS wc{};
    wc.style = 0x0200;
    wc.lpfnWndProc = &PaintToolBarProc;
    // Room for the object pointer that PaletteOf reads at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(win::GetStockObject(win::LTGRAY_BRUSH));
    wc.lpszClassName = kPaintToolBarClassName;
    return win::RegisterClass(&wc) != 0;
}

// Needs tool.window set, as the bar is its child. If a step fails `bar` stays null, and the
// functions that work on the bar do nothing.
bool CreateBar(PaintToolBarWindow* self) {
    if (!RegisterIconSelectClass()) return false;
    self->bar = win::CreateWindow(kIconSelectClass, "", kBarStyle, 0, 0, kPaintToolBarWidth, kPaintToolBarHeight,
                                  self->tool.window, reinterpret_cast<win::HMENU>(intptr_t(kPaintToolBarId)), nullptr,
                                  nullptr);
    if (self->bar == nullptr) return false;
    for (int16_t n = 0; n < kPaintToolCount; ++n) {
        // Item n shows the image numbered kPaintToolImageBase + n, so the images must follow the
        // order of the tool ids. Those from kFirstFilledTool on are marked as having an alternate
        // look.
        IconSelectDescriptor item{0, LoadBitmapResource(uint16_t(kPaintToolImageBase + n), nullptr, kBitmapResourceKind),
                                  uint16_t(n >= kFirstFilledTool ? kImageAlternate : 0)};
        // SendMessage returns only after the bar has handled the message, so the descriptor may be
        // a local that is built anew for each item.
        win::SendMessage(self->bar, kIconSelectAdd, win::WPARAM(n), reinterpret_cast<win::LPARAM>(&item));
    }
    // The real tool is selected by Refresh once the palette is shown or enabled.
    SelectTool(self, kToolNone);
    return true;
}

void CreatePaletteWindow(PaintToolBarWindow* self) {
    if (!RegisterWindowClass()) return;
    unsigned char counted[256] = {0};
    LoadStringResource(counted, nullptr, kPaintToolsTitleString);
    // The string is counted: its length is in byte 0 and its text starts at byte 1. The window
    // title takes at most 32 characters, while SetToolWindowName below gets the whole string.
    const std::string title(reinterpret_cast<const char*>(counted + 1), std::min<size_t>(counted[0], 32));
    win::POINT origin{0, 0};
    if (AppGlobals.frame != nullptr) win::ClientToScreen(AppGlobals.frame, &origin);
    win::HWND window = win::CreateWindow(kPaintToolBarClassName, title.c_str(), kPaletteStyle, origin.x, origin.y + 40,
                                         kPaintToolBarWidth, kPaintToolBarHeight, AppGlobals.frame, nullptr, nullptr,
                                         nullptr);
    if (window == nullptr) return;
    // The handle is stored before CreateBar, which uses it as the parent, and the object before
    // any command can come from the bar.
    self->tool.window = window;
    win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(self));
    SetToolWindowName(self, counted);
    Send<OperationMethod>(self, kSelReducePaletteSystemMenu);
    CreateBar(self);
    const int caption = PaletteCaptionHeight();
    // A negative height from PaletteCaptionHeight means there is none to use; the window's own
    // caption size plus one is taken instead.
    SetCaptionSize(window, caption >= 0 ? caption : GetCaptionSize(window) + 1);
    // Starts from the bar's size and lets the frame and caption grow around it, so that the client
    // area fits the bar. This comes after the caption size is set, as the outer size has to
    // include it.
    win::RECT frame{0, 0, kPaintToolBarWidth, kPaintToolBarHeight};
    AdjustSmallCaptionRect(window, &frame);
    win::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      win::SWP_NOZORDER | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
    win::RECT outer{};
    win::GetWindowRect(window, &outer);
    // PortRect takes top and left before bottom and right, unlike the Windows RECT. It is filled
    // after the resize, so it holds the final place in screen coordinates.
    self->tool.rect = PortRect{int16_t(outer.top), int16_t(outer.left), int16_t(outer.bottom), int16_t(outer.right)};
    // Draws the caption as active without activating the palette.
    win::SendMessage(window, win::WM_NCACTIVATE, win::TRUE, 0);
}

intptr_t PTBR_Init(PaintToolBarWindow* self) {
    SendSuper<OperationMethod>(PaintToolBarWindowClass, self, kSelInit);
    // Cleared before the window is built, because CreatePaletteWindow can return before it gets to
    // CreateBar.
    self->bar = nullptr;
    CreatePaletteWindow(self);
    // Without a window there is nothing to keep in step, so the object then does not ask for the
    // application's notices.
    if (self->tool.window != nullptr && TheApplication != nullptr)
        Send<DependentMethod>(TheApplication, kSelAddDependent, static_cast<ObjectHandle>(self));
    self->rememberedTool = 0;
    self->refreshPending = 0;
    return 0;
}

intptr_t PTBR_Free(PaintToolBarWindow* self) {
    // The application must drop its dependent before the object goes, or a later notice would
    // reach freed memory. The inherited Free therefore comes last.
    if (TheApplication != nullptr)
        Send<DependentMethod>(TheApplication, kSelRemoveDependent, static_cast<ObjectHandle>(self));
    self->bar = nullptr;
    return SendSuper<OperationMethod>(PaintToolBarWindowClass, self, kSelFree);
}

// Answers 1 when the call went through to the inherited SetVisible and 0 when the state was
// already as asked. The flag is reduced to 0 or 1 first, so 5 counts the same as 1.
intptr_t PTBR_SetVisible(PaintToolBarWindow* self, uint8_t flag) {
    if ((flag != 0 ? 1 : 0) == self->tool.visible) return 0;
    SendSuper<intptr_t(uint8_t)>(PaintToolBarWindowClass, self, kSelSetVisible, flag);
    // Tests the field and not the flag, so the bar is refreshed only if the palette really is
    // visible after the inherited call. The refresh makes up for notices dropped while it was
    // hidden.
    if (self->tool.visible) Refresh(self);
    return 1;
}

// Works like PTBR_SetVisible for the enabled switch, but answers 0 in either case.
intptr_t PTBR_SetVisibleEnabled(PaintToolBarWindow* self, uint8_t flag) {
    if ((flag != 0 ? 1 : 0) == self->tool.enabled) return 0;
    SendSuper<intptr_t(uint8_t)>(PaintToolBarWindowClass, self, kSelSetVisibleEnabled, flag);
    if (self->tool.enabled) Refresh(self);
    return 0;
}

intptr_t PTBR_Update(PaintToolBarWindow* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // A hidden or disabled palette may drop notices, because both setters refresh it when it comes
    // back.
    if (!self->tool.visible || !self->tool.enabled) return 0;
    // From OpenChanges until ResetIdleState single notices are skipped and one Refresh replaces
    // them. OpenChanges, SetPaintTool, SetFilled, ResetIdleState thus updates the bar once, from
    // the settings in force at the end.
    if (self->refreshPending) {
        if (selector == kSelResetIdleState) {
            Refresh(self);
            self->refreshPending = 0;
        }
        return 0;
    }
    // Selector 0 names no particular change, so it is handled like the notices that can affect
    // whether the data may be modified.
    if (selector == kSelSetUserLevel || selector == 0 || selector == kSelSetCantModifyData ||
        selector == kSelSetEditTarget)
        UpdateEnableState(self, sender);
    else if (selector == kSelSetFilled)
        SetFilledLook(self, value != 0);
    else if (selector == kSelOpenChanges)
        self->refreshPending = 1;
    else if (selector == kSelSetPaintTool)
        SelectTool(self, int16_t(value));
    return 0;
}

intptr_t PTBR_InitClass(ClassRecord* cls) {
    win::POINT origin{0, 0};
    if (AppGlobals.frame != nullptr) win::ClientToScreen(AppGlobals.frame, &origin);
    // The same place CreatePaletteWindow uses, 40 pixels below the top of the frame's client area.
    // PortPoint takes the vertical coordinate first.
    SetToolWindowDefaultLocation(cls, PortPoint{int16_t(origin.y + 40), int16_t(origin.x)});
    SetPaletteDefaultProc(&SmallCaptionFrameProc);
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&PTBR_DoCommand>(kSelPaintBarDoCommand),
};

const MethodBinding kOverrides[] = {
    Bind<&PTBR_Init>(kSelInit),
    Bind<&PTBR_Free>(kSelFree),
    Bind<&PTBR_SetVisible>(kSelSetVisible),
    Bind<&PTBR_SetVisibleEnabled>(kSelSetVisibleEnabled),
    Bind<&PTBR_Update>(kSelUpdate),
    Bind<&PTBR_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kPaintToolBarWindowRegistration = {
    &PaintToolBarWindowClass, kToolWindowClassDataSize, sizeof(PaintToolBarWindow), kNewOperations, kOverrides,
    &PTBR_InitClass, nullptr,
};

ObjectHandle NewPaintToolBarWindow() {
    if (PaintToolBarWindowClass == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(SendClass<intptr_t()>(PaintToolBarWindowClass, kSelNew));
}

// Answers 0 when the step would leave the range 1 to 16: 8 gives 16, while 16 gives 32 and is
// refused. With Alt, 3 gives 1 by integer division, and 1 is sent to 17, just past the limit, so
// that it is refused too. The sum is done in int, so doubling cannot overflow the 16-bit scale.
int16_t PaintBarZoomScale(int16_t scale, bool alt) {
    int zoomed = scale * 2;
    if (alt) zoomed = scale == 1 ? kMaxScale + 1 : scale / 2;
    if (zoomed < 1 || zoomed > kMaxScale) return 0;
    return int16_t(zoomed);
}
