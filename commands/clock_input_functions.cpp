/*
 * Answers script function calls by leaving text, a number or a boolean in the shared
 * ResultRegister. Clock, keys and buttons are read at the moment of the call; the only state kept
 * here is the pointer to the card windows' table, so points and window names depend on what
 * SetCardWindowInput was last given. Apart from time, date and controlkey, the routines pass their
 * modifier to RejectModifier before they touch the result. mouseclick also has side effects: it
 * takes messages out of the queue and has the click location recorded that clickloc, clickh and
 * clickv report.
 */
#include "commands/clock_input_functions.h"

#include "platform/util/pstring.h"
#include "platform/util/ticks.h"
#include "platform/win/win.h"
#include "script/builtin_functions.h"
#include "script/script_value.h"
#include "services/date_time_text.h"

namespace {

// Only the pointer is kept, so the table must stay alive for as long as it is set here.
const CardWindowInput* CardInput = nullptr;

// The high bit tells that the key is down now. The low bit, which can report an earlier press, is
// masked out.
bool KeyDown(int vk) { return (win::GetAsyncKeyState(vk) & 0x8000) != 0; }

void SetUpOrDown(bool down) {
    // The lengths 4 and 2 count the letters alone, without the terminating zero.
    SetValueBytes(&ResultRegister, down ? "down" : "up", down ? 4 : 2, true);
}

PortPoint MousePoint() {
    PortPoint point{0, 0};
    // A fresh zero point is returned on failure, so nothing that a failing callback wrote into
    // point gets out.
    if (CardInput == nullptr || CardInput->mouseLocation == nullptr || !CardInput->mouseLocation(&point))
        return PortPoint{0, 0};
    return point;
}

PortPoint ClickPoint() {
    PortPoint point{0, 0};
    if (CardInput == nullptr || CardInput->clickLocation == nullptr || !CardInput->clickLocation(&point))
        return PortPoint{0, 0};
    return point;
}

void SetPointText(PortPoint point) {
    // Room for a length byte and the 255 characters a counted string can hold at most.
    unsigned char text[256];
    PointToText(text, point);
    SetValueText(&ResultRegister, text, true);
}

void Fn_ticks(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, int32_t(GetTicks()), true);
}

// Unsigned, so that a count past 2^31 never reads as negative.
void Fn_seconds(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    unsigned char text[256];
    UnsignedToPString(text, GetSeconds());
    SetValueText(&ResultRegister, text, true);
}

// Any modifier but long is taken as none.
void Fn_time(int16_t modifier, int16_t) {
    DateTimeRecord now{};
    GetDateTimeRecord(&now);
    unsigned char text[256];
    // The test against -1 comes first so that a missing modifier can never pass for long, whatever
    // number LongModifierId gives.
    FormatTimeText(now, modifier != -1 && modifier == LongModifierId(), text);
    SetValueText(&ResultRegister, text, true);
}

// No modifier or short: the short date; long: the long one; any other word
// (abbr, abbrev, abbreviated): the abbreviated one.
void Fn_date(int16_t modifier, int16_t) {
    DateTimeRecord now{};
    GetDateTimeRecord(&now);
    int16_t style = kAbbreviatedDate;
    if (modifier == -1 || modifier == ShortModifierId()) style = kShortDate;
    else if (modifier == LongModifierId()) style = kLongDate;
    unsigned char text[256];
    FormatDateText(now, style, text);
    SetValueText(&ResultRegister, text, true);
}

void Fn_mouse(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetUpOrDown(IsMouseButtonDown());
}

void Fn_mouseclick(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    // The answer uses up the click: with two presses and two releases waiting, two calls give true
    // and a third gives false.
    SetValueBoolean(&ResultRegister, TakeMouseClick(), true);
}

void Fn_mouseloc(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetPointText(MousePoint());
}
void Fn_mouseh(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    // mouseh and mousev each take a reading of their own, so the mouse may move between the two
    // calls. mouseloc gets both coordinates from one reading.
    SetValueInteger(&ResultRegister, MousePoint().h, true);
}
void Fn_mousev(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, MousePoint().v, true);
}
void Fn_clickloc(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetPointText(ClickPoint());
}
void Fn_clickh(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, ClickPoint().h, true);
}
void Fn_clickv(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, ClickPoint().v, true);
}

void Fn_clickwindow(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    std::string name;
    if (CardInput == nullptr || CardInput->clickWindowName == nullptr || !CardInput->clickWindowName(&name)) {
        SetValueEmpty(&ResultRegister, true);
        return;
    }
    SetValueBytes(&ResultRegister, name.data(), uint32_t(name.size()), true);
}

void Fn_shiftkey(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetUpOrDown(IsShiftKeyDown());
}
void Fn_altkey(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetUpOrDown(IsAltKeyDown());
}
void Fn_ctrlkey(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetUpOrDown(IsCtrlKeyDown());
}

// Kept for scripts written for another key layout: never down.
void Fn_controlkey(int16_t, int16_t) { SetValueBoolean(&ResultRegister, false, true); }

}  // namespace

void SetCardWindowInput(const CardWindowInput* input) { CardInput = input; }

bool IsMouseButtonDown() {
    // The asynchronous state belongs to the physical buttons, so with swapped buttons the primary
    // one has to be read as the right button.
    return KeyDown(win::GetSystemMetrics(win::SM_SWAPBUTTON) ? win::VK_RBUTTON : win::VK_LBUTTON);
}
bool IsShiftKeyDown() { return KeyDown(win::VK_SHIFT); }
bool IsAltKeyDown() { return KeyDown(win::VK_MENU); }
bool IsCtrlKeyDown() { return KeyDown(win::VK_CONTROL); }

bool TakeMouseClick() {
    win::MSG message;
    // Both peeks leave the queue as it is. Removing the press at once would lose it when its
    // release has not arrived yet, and a later call could no longer find the pair.
    if (!win::PeekMessage(&message, nullptr, win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::PM_NOREMOVE) ||
        !win::PeekMessage(&message, nullptr, win::WM_LBUTTONUP, win::WM_LBUTTONUP, win::PM_NOREMOVE))
        return false;
    win::PeekMessage(&message, nullptr, win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::PM_REMOVE);
    win::PeekMessage(&message, nullptr, win::WM_LBUTTONUP, win::WM_LBUTTONUP, win::PM_REMOVE);
    // Recorded only after a click was really taken, so a call that returns false leaves the
    // earlier click location in place.
    if (CardInput != nullptr && CardInput->recordClickLocation != nullptr) CardInput->recordClickLocation();
    return true;
}

void InstallClockInputFunctions() {
    // Several names may share a routine: secs answers as seconds does, optionkey reads the Alt key
    // and commandkey the Ctrl key.
    static const struct {
        const char* name;
        BuiltinFunction routine;
    } kRows[] = {
        {"ticks", &Fn_ticks},           {"seconds", &Fn_seconds},
        {"secs", &Fn_seconds},          {"time", &Fn_time},
        {"date", &Fn_date},             {"mouse", &Fn_mouse},
        {"mouseclick", &Fn_mouseclick}, {"mouseloc", &Fn_mouseloc},
        {"mouseh", &Fn_mouseh},         {"mousev", &Fn_mousev},
        {"clickloc", &Fn_clickloc},     {"clickh", &Fn_clickh},
        {"clickv", &Fn_clickv},         {"clickwindow", &Fn_clickwindow},
        {"shiftkey", &Fn_shiftkey},     {"optionkey", &Fn_altkey},
        {"altkey", &Fn_altkey},         {"commandkey", &Fn_ctrlkey},
        {"ctrlkey", &Fn_ctrlkey},       {"controlkey", &Fn_controlkey},
    };
    for (const auto& row : kRows) {
        unsigned char name[256];
        CStringToPString(row.name, name);
        InstallBuiltinFunction(name, row.routine);
    }
}
