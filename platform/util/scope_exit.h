// Work that must run on every way out of a scope, a thrown error included:
// putting back a setting or a scanner state that a call changed for a while.
//
//   const bool quiet = SetQuietStackLookup(true);
//   ScopeExit restore([&] { SetQuietStackLookup(quiet); });
#pragma once
#include <utility>

template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() {
        if (armed_) action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    // Runs the action now instead of at the end of the scope.
    void RunNow() {
        if (armed_) {
            armed_ = false;
            action_();
        }
    }
    // The work is no longer wanted (what it would undo is kept).
    void Dismiss() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};
