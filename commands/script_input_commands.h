// lock and unlock switch the application's four hold-back flags (screen
// updates, the recent-card list, system messages, error dialogs), telling
// the card window first; click, drag and type act as the user on the current
// card view and command handlers; select selects a chunk of a part's text, a
// part as an object, or nothing.
#pragma once
#include <cstdint>
#include <string>

#include "platform/util/rect.h"
#include "runtime/korvin.h"

enum class LockProperty { Screen, Recent, Messages, ErrorDialogs };

// What the commands need of the application and the current card view.
// Every entry may be null: the lock flags of messages and error dialogs
// then go to the engine's own settings, screen and recent to counts kept
// here; there is no card view, no visual effect and nothing to select.
struct ScriptInputHost {
    void (*setLock)(LockProperty property, bool lock);
    int32_t (*screenLockCount)();
    // A system message to the object of the target card window, else of the
    // current card window.
    void (*sendToCardWindow)(const std::string& messageText);
    // "unlock screen with": reads an effect at the scanner (a name or a
    // factor's value), retained, or null; queues it as the unlock effect
    // (taking the reference) or drops it.
    ObjectHandle (*readVisualEffect)();
    void (*queueUnlockEffect)(ObjectHandle effect);
    void (*releaseVisualEffect)(ObjectHandle effect);
    // The current card view, retained, or null; it takes MouseDown,
    // MouseStillDown and MouseUp (point, modifiers with the click count in
    // the high half).
    ObjectHandle (*currentCardView)();
    int32_t (*dragSpeed)();                 // pixels per second; 0 or less: no steps
    uint32_t (*doubleClickTicks)();
    // select: everything deselected; whether the current card view shows a
    // part; the part selected as an object, the editing tool following it.
    void (*deselectAll)();
    bool (*showsPart)(ObjectHandle part);
    void (*selectPartAsObject)(ObjectHandle part);
};
void SetScriptInputHost(const ScriptInputHost* host);

// The screen and recent lock counts kept while no host serves them.
int32_t DefaultLockCount(LockProperty property);
// Forgets the last synthetic click (tests, a new session).
void ForgetSyntheticClick();

// The point `distance` pixels along the line from `from` to `to`, never
// beyond `to`.
PortPoint InterpolatePoint(PortPoint from, PortPoint to, int64_t distance);

void LockCommand();
void UnlockCommand();
void ClickCommand();
void DragCommand();
void TypeCommand();
void SelectCommand();

void InstallScriptInputCommands();
