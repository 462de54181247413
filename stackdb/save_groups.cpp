// Save groups: the open depth and the headers whose saves wait.
#include "stackdb/save_groups.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "stackdb/stack_format.h"

namespace {

int g_depth = 0;
bool g_creating = false;
std::vector<std::pair<BlockRecord*, uint32_t>> g_held;   // header, saves held

// Saves every waiting header through its driver; a header save takes its
// file's held releases with it and forgets its entry here.
bool FinishHeldSaves() {
    bool ok = true;
    while (!g_held.empty()) {
        BlockRecord* header = g_held.front().first;
        const bool saved = header->owner && header->owner->DriverSave && header->owner->DriverSave(header);
        ok = saved && ok;
        ForgetHeldSaves(header);
    }
    return ok;
}

}  // namespace

void BeginSaveGroup() { ++g_depth; }

bool EndSaveGroup() {
    if (g_depth == 0) return true;
    if (--g_depth > 0) return true;
    g_creating = false;
    return FinishHeldSaves();
}

void NoteCardCreated() {
    if (g_depth == 0) g_creating = true;
}

bool EndCreationGroup() {
    if (!g_creating || g_depth > 0) return true;
    g_creating = false;
    return FinishHeldSaves();
}

bool SaveGroupIsOpen() { return g_depth > 0 || g_creating; }

bool HoldHeaderSave(BlockRecord* header) {
    auto it = std::find_if(g_held.begin(), g_held.end(), [&](const auto& h) { return h.first == header; });
    if (it == g_held.end()) {
        g_held.emplace_back(header, 0);
        it = g_held.end() - 1;
    }
    return ++it->second >= kSavesHeldPerStack;
}

bool HasHeldSaves(const BlockRecord* header) {
    return std::any_of(g_held.begin(), g_held.end(), [&](const auto& h) { return h.first == header; });
}

void ForgetHeldSaves(BlockRecord* header) {
    g_held.erase(std::remove_if(g_held.begin(), g_held.end(), [&](const auto& h) { return h.first == header; }),
                 g_held.end());
}
