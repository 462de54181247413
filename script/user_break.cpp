/*
 * Turns held break keys into a code that stops the running script, asking the user through the
 * host's function pointers. A poll passes the pending flag, the disabled flag, the tick gate and
 * the keys before it reaches the dialog. An accepted break stays in the shared Break state, and
 * later polls answer from there without asking again until ClearUserBreak. Until a host is set, no
 * keys are read.
 */
#include "script/user_break.h"

#include "script/script_constants.h"

namespace {

struct BreakState {
    bool pending = false;
    int32_t code = 0;
    bool disabled = false;
    uint32_t nextPoll = 0;
    const UserBreakHost* host = nullptr;
};
BreakState Break;

// IsBreakPollDue is false without a host, so the host may be dereferenced after it.
bool KeysAskForBreak() {
    return IsBreakPollDue() &&
           (Break.host->canAbortCurrentStack == nullptr || Break.host->canAbortCurrentStack());
}

void MakePending(int32_t code) {
    Break.pending = true;
    Break.code = code;
    if (Break.host != nullptr && Break.host->pauseIdle != nullptr) Break.host->pauseIdle(kBreakIdlePause);
}

}  // namespace

void SetUserBreakHost(const UserBreakHost* host) {
    Break.host = host;
    Break.nextPoll = 0;
}

bool IsBreakPollDue() {
    if (Break.host == nullptr || Break.host->ticks == nullptr || Break.host->breakKeysDown == nullptr) return false;
    uint32_t now = Break.host->ticks();
    // Compared as a difference, so the tick counter may wrap.
    if (int32_t(now - Break.nextPoll) < 0) return false;
    // Moved on even when the keys are up, so they are read once per interval.
    Break.nextPoll = now + kBreakPollInterval;
    return Break.host->breakKeysDown();
}

int32_t PollUserBreak() {
    // Tested before the disabled flag: disabling stops new questions, not a break already pending.
    if (Break.pending) return Break.code;
    if (Break.disabled) return 0;
    if (!KeysAskForBreak()) return 0;
    bool offerEditor = Break.host->scriptingAllowed != nullptr && Break.host->scriptingAllowed();
    int32_t code = Break.host->askCancelRequested != nullptr ? Break.host->askCancelRequested(offerEditor) : 0;
    if (code != kErrSilentAbort && code != kErrOpenEditorOnly) code = 0;
    if (code != 0) MakePending(code);
    return code;
}

bool CheckUserBreak() {
    if (!Break.pending && !Break.disabled && KeysAskForBreak()) {
        int32_t code = Break.host->askCancelRequested != nullptr ? Break.host->askCancelRequested(false) : 0;
        if (code == kErrSilentAbort) Break.pending = true;
    }
    if (!Break.pending) return false;
    // Replaces a pending 201 by 43 as well.
    MakePending(kErrSilentAbort);
    return true;
}

void ClearUserBreak() {
    Break.pending = false;
    Break.code = 0;
}

void SetUserBreak() {
    Break.pending = true;
    Break.code = kErrSilentAbort;
}

void SetUserBreakDisabled(bool disabled) { Break.disabled = disabled; }
