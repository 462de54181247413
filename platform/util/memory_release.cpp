/*
 * Keeps two ordered tables of releaser functions and walks them when memory is wanted.
 * CompactMemory opens a new pass, then calls the releasers slot by slot through GetMemoryReleaser
 * until enough is freed or both levels are exhausted. Unregistering only empties a slot, so
 * positions hold steady during a walk.
 */
#include "platform/util/memory_release.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/util/system_info.h"

// Null already means an empty slot, so the end of a level needs a marker of its own; registration
// refuses this value.
const MemoryReleaser kPastLastReleaser = reinterpret_cast<MemoryReleaser>(intptr_t(-1));

namespace {

std::vector<MemoryReleaser> releasers[2];
uint32_t passNumber = 0;
bool compacting = false;

std::vector<MemoryReleaser>* SlotsOf(int level) {
    return level == 1 || level == 2 ? &releasers[level - 1] : nullptr;
}

}  // namespace

bool RegisterMemoryReleaser(MemoryReleaser releaser, int level) {
    std::vector<MemoryReleaser>* slots = SlotsOf(level);
    if (slots == nullptr || releaser == nullptr || releaser == kPastLastReleaser) return false;
    if (std::find(slots->begin(), slots->end(), releaser) != slots->end()) return true;
    // An empty slot left by an unregistered releaser is used again first.
    auto empty = std::find(slots->begin(), slots->end(), nullptr);
    // Reuse can put a newcomer ahead of older releasers: after A, B, C, removing A and adding D
    // gives D, B, C.
    if (empty != slots->end()) *empty = releaser;
    else slots->push_back(releaser);
    return true;
}

bool UnregisterMemoryReleaser(MemoryReleaser releaser, int level) {
    std::vector<MemoryReleaser>* slots = SlotsOf(level);
    if (slots == nullptr || releaser == nullptr) return false;
    auto it = std::find(slots->begin(), slots->end(), releaser);
    if (it == slots->end()) return false;
    *it = nullptr;
    return true;
}

MemoryReleaser GetMemoryReleaser(int index, int level) {
    std::vector<MemoryReleaser>* slots = SlotsOf(level);
    if (slots == nullptr || index < 0 || size_t(index) >= slots->size()) return kPastLastReleaser;
    return (*slots)[size_t(index)];
}

void PreparePurgePass() { ++passNumber; }

uint32_t GetPurgePassNumber() { return passNumber; }

bool CompactMemory(uint32_t bytesWanted) {
    // A releaser that asks for memory itself would otherwise start the walk again from inside.
    if (compacting) return false;
    compacting = true;
    PreparePurgePass();
    uint64_t freed = 0;
    bool allFreed = false;
    for (int level = 1; level <= 2 && !allFreed; ++level) {
        // Index-based: a releaser may register or unregister others.
        for (int i = 0; !allFreed; ++i) {
            MemoryReleaser r = GetMemoryReleaser(i, level);
            if (r == kPastLastReleaser) break;
            if (r == nullptr) continue;
            // The loop goes on only while freed is below bytesWanted, so this cannot wrap: with
            // 1000 wanted and 300 freed, the next is asked for 700.
            uint32_t still = bytesWanted == 0 ? 0 : uint32_t(bytesWanted - freed);
            uint32_t answer = r(still);
            if (answer == kReleasedAll) {
                // When 0 bytes are wanted there is no target to reach, so every releaser gets its
                // turn.
                allFreed = bytesWanted != 0;
                freed = bytesWanted;
            } else {
                freed += answer;
                allFreed = bytesWanted != 0 && freed >= bytesWanted;
            }
        }
    }
    compacting = false;
    return allFreed || GetAvailableMemoryBytes() >= bytesWanted;
}

void ClearMemoryReleasers() {
    releasers[0].clear();
    releasers[1].clear();
}
