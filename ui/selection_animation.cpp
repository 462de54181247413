// The selection frame animation and cursors by number.
#include "ui/selection_animation.h"

#include <cstring>

#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "objects/stack_resources.h"
#include "platform/util/ticks.h"
#include "runtime/call.h"

namespace {

// Supplies the moving pattern of selection frames and sets the mouse cursor by number. All
// animation state sits in the one Ants record and no timer runs: a delayed start takes effect when
// the pattern, the due test or the running test is next asked for. InstallMarchingAnts hands the
// drawing code its callbacks.
struct AntsState {
    bool running = true;
    int phase = 0;
    uint32_t lastChange = 0;
    uint32_t deadline = 0;   // 0: none
};
AntsState Ants;

// A delayed start that is due switches the animation on.
void CheckDeadline() {
    if (Ants.deadline != 0 && GetTicks() >= Ants.deadline) {
        Ants.deadline = 0;
        Ants.running = true;
    }
}

bool AntsPattern(uint8_t* pattern) {
    CheckDeadline();
    if (!Ants.running) return false;
    NextMarchingAntsPattern(pattern);
    return true;
}

}  // namespace

void NextMarchingAntsPattern(uint8_t* destination) {
    const uint32_t now = GetTicks();
    // Unsigned subtraction stays right when the tick count wraps. With an interval of 10 the phase
    // moves at 11 ticks, and by one step however long the pause was.
    if (now - Ants.lastChange > kMarchingAntsInterval) {
        Ants.phase = (Ants.phase + 1) % 4;
        Ants.lastChange = now;
    }
    std::memcpy(destination, kMarchingAntsPhases[Ants.phase], 8);
}

bool SetMarchingAnts(bool on) {
    if (!on) Ants.deadline = 0;
    const bool changed = Ants.running != on;
    Ants.running = on;
    return changed;
}

void SetMarchingAntsDelay(uint32_t ticks) {
    Ants.deadline = GetTicks() + ticks;
    if (Ants.deadline == 0) Ants.deadline = 1;   // 0 means none
}

bool MarchingAntsDue() {
    CheckDeadline();
    // Only reports; the phase moves when the pattern is next fetched.
    return Ants.running && GetTicks() - Ants.lastChange > kMarchingAntsInterval;
}

bool MarchingAntsRunning() {
    CheckDeadline();
    return Ants.running;
}

void ResetMarchingAnts() { Ants = AntsState{}; }

namespace {
bool RunAnts(bool on) { return SetMarchingAnts(on); }
const MarchingAntsClock kAntsClock = {&MarchingAntsDue, &RunAnts};
}  // namespace

void InstallMarchingAnts() {
    SetMarchingAntsSource(&AntsPattern);
    SetMarchingAntsClock(&kAntsClock);
}

bool SetCursorById(int16_t number, ObjectHandle stack) {
    if (number >= 0 && number <= kLastBuiltinCursor) {
        SetCursorByNumber(number);
        return true;
    }
    if (CursorClass == nullptr) return false;
    // The lookup's reference is released below, once the cursor has been made active.
    auto cursor = reinterpret_cast<ObjectHandle>(
        SendClass<GetObjectByIDMethod>(CursorClass, kSelGetObjectByID, number, stack));
    if (cursor == nullptr) return false;
    Send<intptr_t()>(cursor, kSelSetActive);
    Release(cursor);
    return true;
}
