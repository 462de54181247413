// The application class's operation table, in its slot order: the
// accessors of the settings, the helpers, the menu commands and the idle
// objects. The bodies that do more than read or store a field live in the
// other application files.
#include "commands/print_command.h"
#include "graphics/color_model.h"
#include "objects/persistent_operations.h"
#include "platform/util/pstring.h"
#include "script/evaluator_services.h"
#include "script/number_format.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/user_break.h"
#include "shell/application_internal.h"
#include "shell/frame_window.h"
#include "stackdb/keva.h"
#include "ui/menu_root.h"
#include "ui/print_job.h"
#include "ui/recent_dialogs.h"

namespace {

using Self = TarnApplication;

// The field is a template argument, so each setting gets a distinct function whose address can
// stand in the operation table. The value is widened to intptr_t, the return type shared by the
// operations here; a negative int16_t field stays negative.
template <auto Field>
intptr_t Get(Self* self) {
    return intptr_t(self->*Field);
}
// Any nonzero argument is stored as 1, so a flag of 2 reads back as 1 through Get. Nothing but the
// field is touched: a flag whose change must be announced or applied elsewhere needs a setter of
// its own, as SetFilled and SetBlindTyping show.
template <auto Field>
intptr_t SetFlag(Self* self, uint8_t flag) {
    self->*Field = flag != 0 ? 1 : 0;
    return 0;
}
// Stores the number as it comes, negative values and zero included. Settings with a range or a
// fallback have their own setters below, for example SetBrush and SetPrintScaling.
template <auto Field>
intptr_t SetShort(Self* self, int16_t value) {
    self->*Field = value;
    return 0;
}
// Reads straight from the application's text attributes. The template takes int16_t members; the
// text colour has its own accessor, GetTextColor.
template <int16_t TextAttributes::*Field>
intptr_t GetText(Self* self) {
    return self->text.*Field;
}
// Changes one attribute on a copy of the current set and sends the whole copy with the mask naming
// what changed. Going through kSelSetTextAttributes, not writing self->text here, lets the one
// text attributes operation do whatever a change requires.
template <int16_t TextAttributes::*Field, uint32_t Mask>
intptr_t SetText(Self* self, int16_t value) {
    TextAttributes attributes = self->text;
    attributes.*Field = value;
    return Send<AppTextAttributesMethod>(self, kSelSetTextAttributes, Mask, &attributes);
}
// Commands the program does not offer: never available.
intptr_t Never(Self*, uint16_t, uint32_t, void*) { return 0; }
// The tool bar's showing and settings the program keeps no state for: nothing.
intptr_t NoPalette(Self*, uint8_t) { return 0; }

// The union goes through SetHCCompatibilityBits and is not stored here, because that function also
// passes changed bits on to the script runtime switches. Adding a bit that is already on gives an
// unchanged set, so no switch is touched.
intptr_t AddHC(Self* self, uint32_t bits) {
    SetHCCompatibilityBits(self, self->hcCompatibility | bits);
    return 0;
}
// The counterpart of AddHC: with bits 0b0110 set, removing 0b0010 leaves 0b0100. Bits that were
// not set are ignored, and the switches again follow through SetHCCompatibilityBits.
intptr_t RemoveHC(Self* self, uint32_t bits) {
    SetHCCompatibilityBits(self, self->hcCompatibility & ~bits);
    return 0;
}
intptr_t GetHC(Self* self) { return intptr_t(self->hcCompatibility); }
intptr_t ClearDialogResult(Self* self) {
    SetValueEmpty(&self->dialogResult, true);
    return 0;
}
// Asks the edit target for its model, but first checks that there is a target and that it
// understands GetModel, since not every kind of target need have one. Zero means no model. The
// target's answer is passed on as it is, with no retain added here.
intptr_t GetActiveModel(Self* self) {
    if (self->editTarget == nullptr || !_GTN_UNDERSTANDS(self->editTarget, SelectorOf("GetModel"))) return 0;
    return Send<intptr_t()>(self->editTarget, SelectorOf("GetModel"));
}
// The interval is kept in units sixty times finer than the answer. The integer division drops the
// remainder: 300 reads as 5, 150 as 2 and anything below 60 as 0.
intptr_t GetAutoSave(Self* self) { return intptr_t(self->autoSaveInterval / 60); }
// Stands in the table for settings without state, such as GetAutoFormat and GetScriptFont. Their
// setters are bound to NoPalette, so writing such a setting and reading it back still gives 0.
intptr_t GetFalse(Self*) { return 0; }
// The discard card flag is kept by the database library, not in the application object, so this
// pair forwards to it and normalises the value to 0 or 1.
intptr_t GetDiscardCard(Self*) { return _GTN_GETDISCARDCARD() ? 1 : 0; }
intptr_t SetDiscardCard(Self*, uint8_t flag) {
    _GTN_SETDISCARDCARD(flag != 0);
    return 0;
}
intptr_t GetMinResSize(Self*) { return _GTN_GETMINRESOURCES(); }
// Negative values are raised to 0 before the cast. Without that step -1 would turn into 65535 as a
// uint16_t and set a huge minimum.
intptr_t SetMinResSize(Self*, int16_t value) {
    _GTN_SETMINRESOURCES(uint16_t(value < 0 ? 0 : value));
    return 0;
}
// This and the next two pairs forward to switches held outside the application object. The script
// properties call the same functions, so a change made by either route is seen by the other and
// there is no second copy to keep in step.
intptr_t GetFormatVariablesOp(Self*) { return GetFormatVariables() ? 1 : 0; }
intptr_t SetFormatVariablesOp(Self*, uint8_t flag) {
    SetFormatVariables(flag != 0);
    return 0;
}
intptr_t GetLockErrorDialogsOp(Self*) { return GetLockErrorDialogs() ? 1 : 0; }
intptr_t SetLockErrorDialogsOp(Self*, uint8_t flag) {
    SetLockErrorDialogs(flag != 0);
    return 0;
}
intptr_t GetLockSystemMessagesOp(Self*) { return GetSystemMessagesHeld() ? 1 : 0; }
intptr_t SetLockSystemMessagesOp(Self*, uint8_t flag) {
    SetSystemMessagesHeld(flag != 0);
    return 0;
}
// The copy flag decides who owns the answer. Nonzero gives a duplicate that belongs to the caller;
// zero gives the application's own handle, which the caller must not free and must not keep,
// because setting the language frees the user language handle.
Handle LanguageHandle(Handle kept, uint8_t copy) { return copy != 0 ? DuplicateHandle(kept) : kept; }
intptr_t GetUserLanguage(Self* self, uint8_t copy) {
    return reinterpret_cast<intptr_t>(LanguageHandle(self->userLanguage, copy));
}
intptr_t GetMenuLanguage(Self* self, uint8_t copy) {
    return reinterpret_cast<intptr_t>(LanguageHandle(self->menuLanguage, copy));
}
// The new text is duplicated before the old handle is freed. A null argument or a failed duplicate
// therefore leaves the present language in place, and passing the handle that GetUserLanguage
// answers without copying still works. The caller keeps ownership of text.
intptr_t SetUserLanguage(Self* self, Handle text) {
    if (text == nullptr) return 0;
    Handle copy = DuplicateHandle(text);
    if (copy == nullptr) return 0;
    FreeHandle(self->userLanguage);
    self->userLanguage = copy;
    const uint32_t length = GetHandleSize(copy);
    // Lengths are compared first, so the text comparison can use one length for both sides and
    // never reads beyond the shorter handle. The result is stored, which lets
    // UserLanguageIsDefault answer by reading a field.
    self->userLanguageIsDefault =
        length == GetHandleSize(self->menuLanguage) &&
                EqualTextsByMode(HandleData(copy), length, HandleData(self->menuLanguage), length, 1)
            ? 1
            : 0;
    // Raised even when the new text equals the old one. It stays up until SetUserLanguageChanged
    // lowers it.
    self->userLanguageChanged = 1;
    return 0;
}
// Answers a structure through the out pointer, which must not be null; the return value of 0
// carries no information. GetPrintMargins and GetFullScreenPos follow the same convention.
intptr_t GetNumberFormatOp(Self*, NumberFormat* out) {
    *out = GetScriptNumberFormat();
    return 0;
}
// The three loose arguments are packed into the NumberFormat that the script runtime keeps, with
// any nonzero zeroFill becoming true. No range check is made on the digit counts here.
intptr_t SetNumberFormatOp(Self*, int16_t integerDigits, int16_t fractionDigits, uint8_t zeroFill) {
    SetScriptNumberFormat(NumberFormat{integerDigits, fractionDigits, zeroFill != 0});
    return 0;
}
// The top four bits of type choose the slot and the rest is ignored: 0x2000 to 0x2FFF is the
// dialog style, 0x1000 to 0x1FFF the palette style, and everything else, 0x3000 and above
// included, the document style.
intptr_t GetNewWindowStyle(Self* self, uint16_t type) {
    if (type >= 0x2000 && type < 0x3000) return self->newDialogStyle;
    if (type >= 0x1000 && type < 0x2000) return self->newPaletteStyle;
    return self->newDocumentStyle;
}
// One word carries both the window kind, in the top four bits, and the style, in the low twelve.
// 0x1004 stores 4 as the palette style and 0x2001 stores 1 as the dialog style. Values from 0x3000
// up change nothing. The comparisons depend on running in rising order.
intptr_t SetNewWindowStyle(Self* self, uint16_t value) {
    const auto style = int16_t(value & 0x0FFF);
    if (value < 0x1000) self->newDocumentStyle = style;
    else if (value < 0x2000) self->newPaletteStyle = style;
    else if (value < 0x3000) self->newDialogStyle = style;
    return 0;
}
// Retained for the caller, who must release it. Without the retain, a later SetPopUpMenu could
// drop the last reference while the caller still uses the menu.
intptr_t GetPopUpMenu(Self* self) {
    Retain(self->popUpMenu);
    return reinterpret_cast<intptr_t>(self->popUpMenu);
}
// The new menu is retained before the old one is released. If both are the same object and this is
// its last reference, the other order would destroy it before it was stored again. The application
// holds one reference of its own; the caller's stays with the caller.
intptr_t SetPopUpMenu(Self* self, ObjectHandle menu) {
    Retain(menu);
    Release(self->popUpMenu);
    self->popUpMenu = menu;
    return 0;
}
intptr_t GetPrintMargins(Self* self, PortRect* out) {
    *out = self->printMargins;
    return 0;
}
// A null rectangle leaves the margins as they are. The contents are copied, so the caller's
// rectangle need not outlive the call.
intptr_t SetPrintMargins(Self* self, const PortRect* rect) {
    if (rect != nullptr) self->printMargins = *rect;
    return 0;
}
// The switch lives with the print properties and is reached through functions, because setting it
// must also inform icon drawing. Any nonzero value is stored as 1.
intptr_t GetPrintMethodOp(Self*) { return GetPrintMethodSwitch(); }
intptr_t SetPrintMethodOp(Self*, int16_t value) {
    SetPrintMethodSwitch(value != 0 ? 1 : 0);
    return 0;
}
// Zero and negative percentages fall back to 100. The print job is then given the stored value,
// not the argument, so field and job agree: with 0 passed in, both hold 100.
intptr_t SetPrintScaling(Self* self, int16_t value) {
    self->printScaling = value <= 0 ? int16_t(100) : value;
    SetPrintScalePercent(self->printScaling);
    return 0;
}
// Answers a duplicate that the caller must free, so the application's own handle never leaves this
// class by this route.
intptr_t GetPrinter(Self* self) { return reinterpret_cast<intptr_t>(DuplicateHandle(self->printerName)); }
// Keeps a duplicate, so name remains the caller's to free. The device is then selected from the
// stored handle, which makes the choice match what GetPrinter answers from now on.
intptr_t SetPrinter(Self* self, Handle name) {
    FreeHandle(self->printerName);
    self->printerName = DuplicateHandle(name);
    SelectPrinterName(self->printerName);
    return 0;
}
intptr_t GetFullScreenPos(Self* self, PortPoint* out) {
    *out = self->fullScreenPos;
    return 0;
}
// Stores the point and moves nothing; null is ignored. The script property for the same setting
// also moves the windows when the point differs.
intptr_t SetFullScreenPos(Self* self, const PortPoint* point) {
    if (point != nullptr) self->fullScreenPos = *point;
    return 0;
}
// The fullScreenChanging mark is up exactly while the host switches its view, so code running
// inside that call can tell the switch from an ordinary change. The flag is stored first and so
// already has its new value there. Setting the present state again returns before any of this.
intptr_t SetFullScreen(Self* self, uint8_t flag) {
    const uint8_t on = flag != 0 ? 1 : 0;
    if (on == self->fullScreen) return 0;
    self->fullScreenChanging = 1;
    self->fullScreen = on;
    // The host may provide no large view function. The flag still changes then, and nothing is
    // shown differently.
    if (TheApplicationHost().setLargeView != nullptr) TheApplicationHost().setLargeView(on != 0);
    self->fullScreenChanging = 0;
    return 0;
}
// The field must be written before the call, since ApplyApplicationBlindTyping receives only the
// application and no new value.
intptr_t SetBlindTyping(Self* self, uint8_t flag) {
    self->blindTyping = flag != 0 ? 1 : 0;
    ApplyApplicationBlindTyping(self);
    return 0;
}
// Returns early when nothing changes, so the change is announced once per real change. The field
// is written before the announcement, so a receiver that reads the setting back gets the new
// value.
intptr_t SetFilled(Self* self, uint8_t flag) {
    const uint8_t on = flag != 0 ? 1 : 0;
    if (on == self->filled) return 0;
    self->filled = on;
    AnnounceApplicationChange(self, false, SelectorOf("SetFilled"), on);
    return 0;
}
// Announces under the setter's own selector with the new number, in the same way as SetFilled. No
// range is imposed on the pattern here.
intptr_t SetPattern(Self* self, int16_t value) {
    if (value == self->pattern) return 0;
    self->pattern = value;
    AnnounceApplicationChange(self, false, SelectorOf("SetPattern"), value);
    return 0;
}
// Brushes run from 1 to 32. A number outside, such as 0 or 33, is dropped silently and the present
// brush stays; the caller gets no sign of it, as 0 is returned either way.
intptr_t SetBrush(Self* self, int16_t value) {
    if (value >= 1 && value <= 32) self->brush = value;
    return 0;
}
// A negative width becomes 0 instead of being refused, unlike a brush number out of range.
intptr_t SetLineSize(Self* self, int16_t value) {
    self->lineSize = value < 0 ? int16_t(0) : value;
    return 0;
}
// The sign is dropped, so -3 is kept as 3.
intptr_t SetDragSpeed(Self* self, int16_t value) {
    self->dragSpeed = value < 0 ? int16_t(-value) : value;
    return 0;
}
intptr_t GetTimeOut(Self* self) { return intptr_t(self->timeOut); }
// The limit is stored unsigned, so negative values are raised to 0 first; -1 would otherwise
// become the longest possible time.
intptr_t SetTimeOut(Self* self, int32_t value) {
    self->timeOut = uint32_t(value < 0 ? 0 : value);
    return 0;
}
// The colour getters here answer the stored number whole, with kPaletteEntryFlag still in it when
// it is set. The script properties strip that flag before they answer.
intptr_t GetColorOf(uint32_t color) { return intptr_t(color); }
intptr_t GetBackColor(Self* self) { return GetColorOf(self->backColor); }
intptr_t GetForeColor(Self* self) { return GetColorOf(self->foreColor); }
intptr_t GetTextColor(Self* self) { return GetColorOf(self->text.color); }
// Shared by the two colours that live directly in the application. The caller passes the field's
// address and the matching selector name, and both must belong to the same colour, or receivers
// would be told of the wrong one. An equal colour ends the call without an announcement.
intptr_t SetBackOrFore(Self* self, uint32_t* field, uint32_t color, const char* selector) {
    if (*field == color) return 0;
    *field = color;
    AnnounceApplicationChange(self, false, SelectorOf(selector), intptr_t(color));
    return 0;
}
intptr_t SetBackColor(Self* self, uint32_t color) { return SetBackOrFore(self, &self->backColor, color, "SetBackColor"); }
intptr_t SetForeColor(Self* self, uint32_t color) { return SetBackOrFore(self, &self->foreColor, color, "SetForeColor"); }
// Does for the colour what SetText does for the int16_t attributes. The colour belongs to the text
// attributes, so it takes their message and not the route of the back and fore colours.
intptr_t SetTextColor(Self* self, uint32_t color) {
    TextAttributes attributes = self->text;
    attributes.color = color;
    return Send<AppTextAttributesMethod>(self, kSelSetTextAttributes, uint32_t(kTextAttrColor), &attributes);
}
// Hands the application's two colours to the current drawing port. The settings themselves do not
// change, so nothing is announced.
intptr_t SetColorsToPort(Self* self) {
    SetPortBackColor(self->backColor);
    SetPortForeColor(self->foreColor);
    return 0;
}
// Turns a cursor object into its number and leaves the work to the cursor number operation. Null
// keeps the present cursor.
intptr_t SetCursorObject(Self* self, ObjectHandle cursor) {
    if (cursor == nullptr) return 0;
    const auto id = int16_t(Send<intptr_t()>(cursor, kSelGetID));
    self->cursorId = -1;   // activate even when the number is the current one
    return Send<AppValueMethod>(self, kSelSetCursorID, id);
}
// The bits go through the shared function because the scanner's switches have to change together
// with the field.
intptr_t SetScriptParserFlags(Self* self, int16_t bits) {
    SetScriptParserFlagBits(self, bits);
    return 0;
}
intptr_t SetUserLanguageChanged(Self* self, uint8_t flag) {
    self->userLanguageChanged = flag != 0 ? 1 : 0;
    return 0;
}
// The menu roots live with the menus; answered retained.
intptr_t GetSystemMenu(Self*) {
    ObjectHandle root = SystemMenuRoot();
    Retain(root);
    return reinterpret_cast<intptr_t>(root);
}
intptr_t GetTempMenu(Self*) {
    ObjectHandle root = TemporaryMenuRoot();
    Retain(root);
    return reinterpret_cast<intptr_t>(root);
}
// Passes the frame window on without adding a retain, in contrast to the two menu roots above.
intptr_t GetFrameWindow(Self*) { return reinterpret_cast<intptr_t>(FrameWindowObject()); }
// The menu bar itself holds whether it is visible; the application only forwards the request.
// Without a menu bar the call does nothing and answers 0.
intptr_t ShowMenubar(Self* self, uint8_t flag) {
    if (self->base.menuBar == nullptr) return 0;
    return Send<intptr_t(uint8_t)>(self->base.menuBar, SelectorOf("SetVisible"), flag);
}
// Command operations are called in two modes: a query asks whether the command is available, a
// perform carries it out and answers 1 when done. Any other mode answers 0 without effect.
intptr_t CmdShowMenubar(Self* self, uint16_t mode, uint32_t, void*) {
    if (mode == kCommandQuery) return self->base.menuBar != nullptr ? 1 : 0;
    if (mode != kCommandPerform || self->base.menuBar == nullptr) return 0;
    // The toggle asks the menu bar for its present state, so it turns the right way even if
    // something else showed or hid the bar in between.
    const bool visible = Send<intptr_t()>(self->base.menuBar, SelectorOf("GetVisible")) != 0;
    ShowMenubar(self, visible ? 0 : 1);
    return 1;
}
// Available while the host has a current card view. The host function may itself be absent, which
// counts as having none. The table binds this function for both CmdPrintDialog and CmdPrint.
intptr_t CmdPrintDialog(Self*, uint16_t mode, uint32_t, void*) {
    const ApplicationHost& host = TheApplicationHost();
    const bool cardView = host.currentCardView != nullptr && host.currentCardView() != nullptr;
    if (mode == kCommandQuery) return cardView ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    PrintCardsThroughDialog();
    return 1;
}
// The Recent dialog, while the recent-card list holds a card.
intptr_t CmdGoRecent(Self*, uint16_t mode, uint32_t, void*) {
    if (mode == kCommandQuery) return RecentCardsCount() > 0 ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    RecentCardsDialog();
    return 1;
}
// Available at any time: a query and a perform both answer 1, and the dialog opens only for the
// perform. How the user closes it is not reported back.
intptr_t CmdPageSetup(Self*, uint16_t mode, uint32_t, void*) {
    if (mode == kCommandPerform) PrinterSetupDialog();
    return mode == kCommandQuery || mode == kCommandPerform ? 1 : 0;
}

}  // namespace

// The handle holds a counted string, so its first byte is the length. A null handle and an empty
// name both reach SelectPrinterDevice as null, which gives it a single way to see that no printer
// is named. SetPrinter and the printer property both end here.
void SelectPrinterName(Handle name) {
    const auto* counted = name != nullptr ? static_cast<const unsigned char*>(HandleData(name)) : nullptr;
    SelectPrinterDevice(counted != nullptr && counted[0] != 0 ? counted : nullptr);
}

// In the class's slot order.
const MethodBinding kTarnApplicationOperations[] = {
    Bind<&AddHC>(SelectorOf("AddHCCompatibility")),
    Bind<&Tarn_AddRecentFile>(kSelAddRecentFile),
    Bind<&ClearDialogResult>(SelectorOf("ClearDialogResult")),
    Bind<&Tarn_DeferAutoSave>(SelectorOf("DeferAutoSave")),
    Bind<&Tarn_DisableAutoSave>(kSelDisableAutoSave),
    Bind<&Tarn_EnableColorPatternBox>(SelectorOf("EnableColorPatternBox")),
    Bind<&Tarn_EnablePaintBar>(SelectorOf("EnablePaintBar")),
    Bind<&NoPalette>(SelectorOf("EnableToolBar")),
    Bind<&Get<&Self::autoAdjustWindowSize>>(SelectorOf("GetAutoAdjustWindowSize")),
    Bind<&GetFalse>(SelectorOf("GetAutoFormat")),
    Bind<&GetAutoSave>(SelectorOf("GetAutoSave")),
    Bind<&GetBackColor>(SelectorOf("GetBackColor")),
    Bind<&Tarn_GetBlindTyping>(kSelGetBlindTyping),
    Bind<&Get<&Self::brush>>(SelectorOf("GetBrush")),
    Bind<&Get<&Self::busyCursorDelay>>(SelectorOf("GetBusyCursorDelay")),
    Bind<&Get<&Self::busyCursorId>>(SelectorOf("GetBusyCursorID")),
    Bind<&Get<&Self::centered>>(SelectorOf("GetCentered")),
    Bind<&Tarn_GetColorPatternWindow>(SelectorOf("GetColorPatternWindow")),
    Bind<&Tarn_GetCursorID>(kSelGetCursorID),
    Bind<&Get<&Self::dialogTitlebar>>(SelectorOf("GetDialogTitlebar")),
    Bind<&GetDiscardCard>(SelectorOf("GetDiscardCard")),
    Bind<&Tarn_GetDragSpeed>(kSelGetDragSpeed),
    Bind<&Tarn_GetEditBkGnd>(kSelGetEditBkGnd),
    Bind<&Tarn_GetEditTool>(kSelGetEditTool),
    Bind<&GetFrameWindow>(SelectorOf("GetFrameWindow")),
    Bind<&Get<&Self::filled>>(SelectorOf("GetFilled")),
    Bind<&Get<&Self::findSelect>>(SelectorOf("GetFindSelect")),
    Bind<&GetForeColor>(SelectorOf("GetForeColor")),
    Bind<&GetFormatVariablesOp>(SelectorOf("GetFormatVariables")),
    Bind<&Get<&Self::fullScreen>>(SelectorOf("GetFullScreen")),
    Bind<&Get<&Self::grid>>(SelectorOf("GetGrid")),
    Bind<&GetHC>(SelectorOf("GetHCCompatibility")),
    Bind<&Tarn_GetHomeStack>(kSelGetHomeStack),
    Bind<&Tarn_GetInEditMode>(kSelGetInEditMode),
    Bind<&Get<&Self::lineSize>>(SelectorOf("GetLineSize")),
    Bind<&GetLockErrorDialogsOp>(SelectorOf("GetLockErrorDialogs")),
    Bind<&Tarn_GetLockMessages>(kSelGetLockMessages),
    Bind<&Tarn_GetLockRecent>(kSelGetLockRecent),
    Bind<&Tarn_GetLockScreen>(kSelGetLockScreen),
    Bind<&GetLockSystemMessagesOp>(SelectorOf("GetLockSystemMessages")),
    Bind<&GetMenuLanguage>(SelectorOf("GetMenuLanguage")),
    Bind<&Tarn_GetMessageWindow>(kSelGetMessageWindow),
    Bind<&GetMinResSize>(SelectorOf("GetMinResSize")),
    Bind<&Get<&Self::multiple>>(SelectorOf("GetMultiple")),
    Bind<&Get<&Self::multiSpace>>(SelectorOf("GetMultiSpace")),
    Bind<&GetNewWindowStyle>(SelectorOf("GetNewWindowStyle")),
    Bind<&GetNumberFormatOp>(SelectorOf("GetNumberFormat")),
    Bind<&Tarn_GetOldEditTool>(kSelGetOldEditTool),
    Bind<&Tarn_GetOpenWithNewWindow>(kSelGetOpenWithNewWindow),
    Bind<&Get<&Self::openStacksReadOnly>>(SelectorOf("GetOpenStacksReadOnly")),
    Bind<&Tarn_GetPaintBarWindow>(SelectorOf("GetPaintBarWindow")),
    Bind<&Tarn_GetPaintTool>(kSelGetPaintTool),
    Bind<&GetPrintMethodOp>(SelectorOf("GetPrintMethod")),
    Bind<&Get<&Self::scriptParserFlags>>(SelectorOf("GetScriptParserFlags")),
    Bind<&Get<&Self::pattern>>(SelectorOf("GetPattern")),
    Bind<&Get<&Self::tarn25Compatibility>>(SelectorOf("GetTarn25Compatibility")),
    Bind<&Get<&Self::polySides>>(SelectorOf("GetPolySides")),
    Bind<&GetPopUpMenu>(SelectorOf("GetPopUpMenu")),
    Bind<&Tarn_GetPowerKeys>(kSelGetPowerKeys),
    Bind<&Tarn_GetPropertyById>(kSelGetPropertyById),
    Bind<&GetPrintMargins>(SelectorOf("GetPrintMargins")),
    Bind<&Get<&Self::printOrientation>>(SelectorOf("GetPrintOrientation")),
    Bind<&Get<&Self::printScaling>>(SelectorOf("GetPrintScaling")),
    Bind<&Get<&Self::printTextFont>>(SelectorOf("GetPrintTextFont")),
    Bind<&Get<&Self::printTextSize>>(SelectorOf("GetPrintTextSize")),
    Bind<&Get<&Self::printTextStyle>>(SelectorOf("GetPrintTextStyle")),
    Bind<&Get<&Self::printTextAlign>>(SelectorOf("GetPrintTextAlign")),
    Bind<&Get<&Self::printTextHeight>>(SelectorOf("GetPrintTextHeight")),
    Bind<&Get<&Self::safeCompact>>(SelectorOf("GetSafeCompact")),
    Bind<&GetFalse>(SelectorOf("GetScriptFont")),
    Bind<&GetFalse>(SelectorOf("GetScriptSize")),
    Bind<&GetFalse>(SelectorOf("GetScriptStyle")),
    Bind<&GetActiveModel>(SelectorOf("GetActiveModel")),
    Bind<&Tarn_GetEditTarget>(kSelGetEditTarget),
    Bind<&GetSystemMenu>(SelectorOf("GetSystemMenu")),
    Bind<&GetTempMenu>(SelectorOf("GetTempMenu")),
    Bind<&GetText<&TextAttributes::align>>(SelectorOf("GetTextAlign")),
    Bind<&Tarn_GetTextAttributes>(kSelGetTextAttributes),
    Bind<&Tarn_GetTextArrows>(kSelGetTextArrows),
    Bind<&GetText<&TextAttributes::font>>(SelectorOf("GetTextFont")),
    Bind<&GetText<&TextAttributes::height>>(SelectorOf("GetTextHeight")),
    Bind<&GetText<&TextAttributes::size>>(SelectorOf("GetTextSize")),
    Bind<&GetText<&TextAttributes::style>>(SelectorOf("GetTextStyle")),
    Bind<&GetTimeOut>(SelectorOf("GetTimeOut")),
    Bind<&Tarn_GetToolBoxWindow>(SelectorOf("GetToolBoxWindow")),
    Bind<&GetUserLanguage>(SelectorOf("GetUserLanguage")),
    Bind<&Get<&Self::userLanguageChanged>>(SelectorOf("GetUserLanguageChanged")),
    Bind<&Tarn_GetUserLevel>(kSelGetUserLevel),
    Bind<&Tarn_GetUserModify>(kSelGetUserModify),
    Bind<&Tarn_IsHCCompatibility>(kSelIsHCCompatibility),
    Bind<&Get<&Self::isEnglish>>(SelectorOf("IsEnglishLanguage")),
    Bind<&Tarn_OpenHomeStack>(kSelOpenHomeStack),
    Bind<&RemoveHC>(SelectorOf("RemoveHCCompatibility")),
    Bind<&Tarn_RemoveRecentFile>(kSelRemoveRecentFile),
    Bind<&Tarn_ResetIdleState>(kSelResetIdleState),
    Bind<&Tarn_ResetPainting>(kSelResetPainting),
    Bind<&Tarn_ResetPrinting>(kSelResetPrinting),
    Bind<&Tarn_SendChangeModeMessage>(kSelSendChangeModeMessage),
    Bind<&SetFlag<&Self::autoAdjustWindowSize>>(SelectorOf("SetAutoAdjustWindowSize")),
    Bind<&NoPalette>(SelectorOf("SetAutoFormat")),
    Bind<&Tarn_SetAutoSave>(kSelSetAutoSave),
    Bind<&SetBackColor>(SelectorOf("SetBackColor")),
    Bind<&SetBlindTyping>(SelectorOf("SetBlindTyping")),
    Bind<&SetBrush>(SelectorOf("SetBrush")),
    Bind<&SetShort<&Self::busyCursorDelay>>(SelectorOf("SetBusyCursorDelay")),
    Bind<&SetShort<&Self::busyCursorId>>(SelectorOf("SetBusyCursorID")),
    Bind<&SetFlag<&Self::centered>>(SelectorOf("SetCentered")),
    Bind<&SetColorsToPort>(SelectorOf("SetColorsToPort")),
    Bind<&SetCursorObject>(SelectorOf("SetCursor")),
    Bind<&Tarn_SetCursorID>(kSelSetCursorID),
    Bind<&SetFlag<&Self::dialogTitlebar>>(SelectorOf("SetDialogTitlebar")),
    Bind<&SetDiscardCard>(SelectorOf("SetDiscardCard")),
    Bind<&SetDragSpeed>(SelectorOf("SetDragSpeed")),
    Bind<&Tarn_SetEditBkGnd>(kSelSetEditBkGnd),
    Bind<&Tarn_SetEditTool>(kSelSetEditTool),
    Bind<&SetFilled>(SelectorOf("SetFilled")),
    Bind<&SetFlag<&Self::findSelect>>(SelectorOf("SetFindSelect")),
    Bind<&SetFormatVariablesOp>(SelectorOf("SetFormatVariables")),
    Bind<&SetForeColor>(SelectorOf("SetForeColor")),
    Bind<&SetTextColor>(SelectorOf("SetTextColor")),
    Bind<&GetTextColor>(SelectorOf("GetTextColor")),
    Bind<&SetFullScreen>(SelectorOf("SetFullScreen")),
    Bind<&SetFlag<&Self::grid>>(SelectorOf("SetGrid")),
    Bind<&Tarn_SetHCCompatibility>(kSelSetHCCompatibility),
    Bind<&Tarn_SetHomeStack>(kSelSetHomeStack),
    Bind<&SetLineSize>(SelectorOf("SetLineSize")),
    Bind<&SetLockErrorDialogsOp>(SelectorOf("SetLockErrorDialogs")),
    Bind<&SetFlag<&Self::lockMessages>>(SelectorOf("SetLockMessages")),
    Bind<&SetFlag<&Self::lockRecent>>(SelectorOf("SetLockRecent")),
    Bind<&Tarn_SetLockScreen>(kSelSetLockScreen),
    Bind<&SetLockSystemMessagesOp>(SelectorOf("SetLockSystemMessages")),
    Bind<&SetMinResSize>(SelectorOf("SetMinResSize")),
    Bind<&SetFlag<&Self::multiple>>(SelectorOf("SetMultiple")),
    Bind<&SetShort<&Self::multiSpace>>(SelectorOf("SetMultiSpace")),
    Bind<&SetNewWindowStyle>(SelectorOf("SetNewWindowStyle")),
    Bind<&SetNumberFormatOp>(SelectorOf("SetNumberFormat")),
    Bind<&SetFlag<&Self::openWithNewWindow>>(SelectorOf("SetOpenWithNewWindow")),
    Bind<&SetFlag<&Self::openStacksReadOnly>>(SelectorOf("SetOpenStacksReadOnly")),
    Bind<&Tarn_SetPaintTool>(kSelSetPaintTool),
    Bind<&SetPattern>(SelectorOf("SetPattern")),
    Bind<&SetFlag<&Self::tarn25Compatibility>>(SelectorOf("SetTarn25Compatibility")),
    Bind<&SetShort<&Self::polySides>>(SelectorOf("SetPolySides")),
    Bind<&SetPopUpMenu>(SelectorOf("SetPopUpMenu")),
    Bind<&SetFlag<&Self::powerKeys>>(SelectorOf("SetPowerKeys")),
    Bind<&Tarn_SetPropertyById>(kSelSetPropertyById),
    Bind<&SetPrintMargins>(SelectorOf("SetPrintMargins")),
    Bind<&SetPrintMethodOp>(SelectorOf("SetPrintMethod")),
    Bind<&SetShort<&Self::printOrientation>>(SelectorOf("SetPrintOrientation")),
    Bind<&SetPrintScaling>(SelectorOf("SetPrintScaling")),
    Bind<&SetShort<&Self::printTextFont>>(SelectorOf("SetPrintTextFont")),
    Bind<&SetShort<&Self::printTextSize>>(SelectorOf("SetPrintTextSize")),
    Bind<&SetShort<&Self::printTextStyle>>(SelectorOf("SetPrintTextStyle")),
    Bind<&SetShort<&Self::printTextAlign>>(SelectorOf("SetPrintTextAlign")),
    Bind<&SetShort<&Self::printTextHeight>>(SelectorOf("SetPrintTextHeight")),
    Bind<&SetFlag<&Self::safeCompact>>(SelectorOf("SetSafeCompact")),
    Bind<&NoPalette>(SelectorOf("SetScriptFont")),
    Bind<&SetScriptParserFlags>(SelectorOf("SetScriptParserFlags")),
    Bind<&NoPalette>(SelectorOf("SetScriptSize")),
    Bind<&NoPalette>(SelectorOf("SetScriptStyle")),
    Bind<&Tarn_SetEditTarget>(kSelSetEditTarget),
    Bind<&SetText<&TextAttributes::align, kTextAttrAlign>>(SelectorOf("SetTextAlign")),
    Bind<&Tarn_SetTextAttributes>(kSelSetTextAttributes),
    Bind<&SetFlag<&Self::textArrows>>(SelectorOf("SetTextArrows")),
    Bind<&SetText<&TextAttributes::font, kTextAttrFont>>(SelectorOf("SetTextFont")),
    Bind<&SetText<&TextAttributes::height, kTextAttrHeight>>(SelectorOf("SetTextHeight")),
    Bind<&SetText<&TextAttributes::size, kTextAttrSize>>(SelectorOf("SetTextSize")),
    Bind<&SetText<&TextAttributes::style, kTextAttrStyle>>(SelectorOf("SetTextStyle")),
    Bind<&SetTimeOut>(SelectorOf("SetTimeOut")),
    Bind<&SetUserLanguage>(SelectorOf("SetUserLanguage")),
    Bind<&Tarn_SetUserLevel>(kSelSetUserLevel),
    Bind<&SetUserLanguageChanged>(SelectorOf("SetUserLanguageChanged")),
    Bind<&SetFlag<&Self::userModify>>(SelectorOf("SetUserModify")),
    Bind<&Tarn_ShowColorPatternBox>(SelectorOf("ShowColorPatternBox")),
    Bind<&ShowMenubar>(SelectorOf("ShowMenubar")),
    Bind<&Tarn_ShowMessageBox>(kSelShowMessageBox),
    Bind<&Tarn_ShowPaintBar>(SelectorOf("ShowPaintBar")),
    Bind<&NoPalette>(SelectorOf("ShowToolBar")),
    Bind<&Get<&Self::userLanguageIsDefault>>(SelectorOf("UserLanguageIsDefault")),
    Bind<&Tarn_CmdAbout>(kSelCmdAbout),
    Bind<&Never>(SelectorOf("CmdSpare1")),
    Bind<&Tarn_CmdGoBack>(kSelCmdGoBack),
    Bind<&Tarn_CmdGoHome>(kSelCmdGoHome),
    Bind<&CmdGoRecent>(SelectorOf("CmdGoRecent")),
    Bind<&Tarn_CmdHelp>(kSelCmdHelp),
    Bind<&Never>(SelectorOf("CmdIconDialog")),
    Bind<&Tarn_CmdLargeView>(kSelCmdLargeView),
    Bind<&Never>(SelectorOf("CmdMenuDialog")),
    Bind<&Tarn_CmdNewStack>(kSelCmdNewStack),
    Bind<&Tarn_CmdOpenStack>(kSelCmdOpenStack),
    Bind<&Tarn_CmdOpenRecentFile>(kSelCmdOpenRecentFile),
    Bind<&CmdPageSetup>(SelectorOf("CmdPageSetup")),
    Bind<&Tarn_CmdPowerKeys>(kSelCmdPowerKeys),
    Bind<&CmdPrintDialog>(SelectorOf("CmdPrintDialog")),
    Bind<&Never>(SelectorOf("CmdProtectStack")),
    Bind<&Never>(SelectorOf("CmdSpare2")),
    Bind<&Tarn_CmdShowColorPatternBox>(SelectorOf("CmdShowColorPatternBox")),
    Bind<&CmdShowMenubar>(SelectorOf("CmdShowMenubar")),
    Bind<&Tarn_CmdShowMessageBox>(kSelCmdShowMessageBox),
    Bind<&Never>(SelectorOf("CmdSpare3")),
    Bind<&Never>(SelectorOf("CmdShowToolbox")),
    Bind<&Tarn_CmdToggleEditBkGnd>(kSelCmdToggleEditBkGnd),
    Bind<&Tarn_CmdToggleEditTool>(kSelCmdToggleEditTool),
    Bind<&Tarn_AddIdleObject>(kSelAddIdleObject),
    Bind<&Tarn_RemoveIdleObject>(kSelRemoveIdleObject),
    Bind<&Tarn_IsIdleDue>(kSelIsIdleDue),
    Bind<&Tarn_SetChangeObserver>(kSelSetChangeObserver),
    Bind<&SetPrinter>(SelectorOf("SetPrinter")),
    Bind<&GetPrinter>(SelectorOf("GetPrinter")),
    Bind<&SetFullScreenPos>(SelectorOf("SetFullScreenPos")),
    Bind<&GetFullScreenPos>(SelectorOf("GetFullScreenPos")),
    // After the operations above, in their order: the File menu's Print
    // (Ctrl+P) when no part takes it (an edited field prints itself) is the
    // print dialog over the cards.
    Bind<&CmdPrintDialog>(SelectorOf("CmdPrint")),
};
// Stops the build when a binding is added or lost by accident. It checks the number and not the
// order, so two exchanged entries still pass; since the table is in slot order, a deliberate
// addition goes at the end and raises this number.
static_assert(std::size(kTarnApplicationOperations) == 211);
