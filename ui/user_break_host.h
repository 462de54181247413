// The user break in the running program: Ctrl with the period or comma key,
// looked at on the tick clock, asks the Cancel Requested dialog whether to
// stop the script; a stack with cantabort set is never interrupted, the
// third button (break and open the editor) is offered at user level 5, and
// a break pauses the idle messages for a while.
#pragma once

// Makes the dialog layer's user-break dialog the script engine's break host.
void InstallUserBreakHost();
// Stops the break polling (shutdown).
void RemoveUserBreakHost();
