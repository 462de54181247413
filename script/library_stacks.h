// Library stacks: open stacks whose scripts join the path of every message
// after the current card's own path, the last added first. Each stack in
// the list is held by it and carries the library mark while it is there;
// it hears "openlibrary" when it joins and "closelibrary" when it leaves
// (its own path only).
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// Puts the stack at the end of the list (visited first), or with atFront
// at its start (visited last). A stack already in the list stays as it is.
void AddLibraryStack(ObjectHandle stack, bool atFront);
// Nothing happens for a stack that is not in the list.
void RemoveLibraryStack(ObjectHandle stack);
void RemoveAllLibraryStacks();
int32_t CountLibraryStacks();
// The n-th stack (0-based), retained; null when n is out of range.
ObjectHandle GetLibraryStack(int32_t n);
// Saves each stack, the last first; answers the first whose save failed
// (retained), else null.
ObjectHandle SaveLibraryStacks();
// Saves the stack saved longest ago (the last such one on ties) and stamps
// it with the tick count; true when saved or when there is none.
bool SaveOldestLibraryStack();
// Marks each library stack not yet marked, for the collector.
void MarkLibraryStacks();
// Empties the list without messages (the engine's shutdown).
void DropLibraryStacks();
