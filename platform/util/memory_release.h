// Memory releasers: functions of other subsystems that give memory back when
// it runs short (caches of cards, packed pixel buffers). Level 1 releasers
// are asked first, level 2 after them and by the drawing layer's retries.
#pragma once
#include <cstdint>

// Asked to free `bytesWanted` bytes (0: as much as it can); answers the bytes
// it freed, or kReleasedAll when it freed everything wanted.
using MemoryReleaser = uint32_t (*)(uint32_t bytesWanted);
constexpr uint32_t kReleasedAll = 0xFFFFFFFF;

// Adds a releaser at level 1 or 2, in registration order; false for another
// level or a null function. A function registered twice at a level is kept once.
bool RegisterMemoryReleaser(MemoryReleaser releaser, int level);
// Leaves an empty slot where the releaser was; false when it was not there.
bool UnregisterMemoryReleaser(MemoryReleaser releaser, int level);
// The releaser in slot `index` of the level: null for an empty slot,
// kPastLastReleaser for an index past the last slot (or a wrong level).
MemoryReleaser GetMemoryReleaser(int index, int level);
extern const MemoryReleaser kPastLastReleaser;

// Opens a new releaser pass; releasers can tell passes apart by
// GetPurgePassNumber so that they give up each item once per pass.
void PreparePurgePass();
uint32_t GetPurgePassNumber();

// Asks the releasers, level 1 then level 2, each in registration order, for
// the bytes still wanted, until that many were freed. Answers whether that
// much memory is free now: the releasers freed it, or it was free anyway (the
// handle memory limit leaves that much room; without a limit, the host's
// available memory holds it). A call made from inside a releaser answers
// false at once.
bool CompactMemory(uint32_t bytesWanted);
// Forgets every releaser (shutdown).
void ClearMemoryReleasers();
