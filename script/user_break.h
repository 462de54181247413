// The user break: Ctrl with the period or comma key stops a running script
// after the user confirms. The keys are looked at no more often than every
// 20 ticks; a break stays pending (raised again before every statement)
// until the outermost execution ends.
#pragma once
#include <cstdint>

inline constexpr uint32_t kBreakPollInterval = 20;   // ticks
inline constexpr uint32_t kBreakIdlePause = 300;     // ticks

// What the user break needs of the shell and the documents.
struct UserBreakHost {
    uint32_t (*ticks)();
    bool (*breakKeysDown)();              // Ctrl held with period or comma
    bool (*canAbortCurrentStack)();       // false when the current stack has cantabort set
    bool (*scriptingAllowed)();           // user level 5: the editor button is offered
    // The Cancel Requested dialog: 0 continue, 43 break, 201 break and edit.
    int32_t (*askCancelRequested)(bool offerEditor);
    void (*pauseIdle)(uint32_t ticks);
};
void SetUserBreakHost(const UserBreakHost* host);

// The pending code (0, 43 or 201) after polling the keys when due.
int32_t PollUserBreak();
// For commands that loop on their own: true when a break is pending (its
// code then 43).
bool CheckUserBreak();
void ClearUserBreak();
void SetUserBreak();
void SetUserBreakDisabled(bool disabled);
bool IsBreakPollDue();
