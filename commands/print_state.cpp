/*
 * Shares one printing state among its callers; closing ends a started job through the installed
 * callback, then resets the flags.
 */
#include "commands/print_state.h"

namespace {

ScriptPrintState State;
void (*EndJob)() = nullptr;

}  // namespace

ScriptPrintState& PrintState() { return State; }

void SetEndCardPrintJob(void (*endJob)()) { EndJob = endJob; }

void CloseScriptPrinting() {
    if (State.jobStarted && EndJob != nullptr) EndJob();
    State = ScriptPrintState{};
}
