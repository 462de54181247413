// Handle numbers: a vector indexed by number and a map back from handles.
#include "graphics/handle_slots.h"

#include <cassert>
#include <unordered_map>
#include <vector>

namespace {

// Indexed by number; Numbers() is the same table the other way round, and both change together.
std::vector<const void*>& Slots() {
    static std::vector<const void*> slots(1, nullptr);   // number 0 is never given out
    return slots;
}

std::unordered_map<const void*, uint32_t>& Numbers() {
    static std::unordered_map<const void*, uint32_t> numbers;
    return numbers;
}

}  // namespace

uint32_t HandleSlot(const void* handle) {
    if (handle == nullptr) return 0;
    auto& numbers = Numbers();
    if (auto it = numbers.find(handle); it != numbers.end()) return it->second;
    auto& slots = Slots();
    // The lowest empty place is taken: with 1, 2 and 3 given out and 2 released, the next handle
    // becomes 2.
    uint32_t slot = 1;
    while (slot < slots.size() && slots[slot] != nullptr) ++slot;
    if (slot == slots.size()) slots.push_back(nullptr);
    slots[slot] = handle;
    numbers.emplace(handle, slot);
    assert(slot <= 0xFFFF && "more live handles than a 16-bit field can name");
    return slot;
}

void* SlotHandle(uint32_t slot) {
    const auto& slots = Slots();
    if (slot == 0 || slot >= slots.size()) return nullptr;
    return const_cast<void*>(slots[slot]);
}

void ReleaseHandleSlot(const void* handle) {
    auto& numbers = Numbers();
    auto it = numbers.find(handle);
    if (it == numbers.end()) return;
    // The place is emptied but the vector keeps its length, so the other numbers stay valid. Call
    // this before the handle is freed, or a new handle at its address would get the old number.
    Slots()[it->second] = nullptr;
    numbers.erase(it);
}

bool HandleIsNumbered(const void* handle) { return Numbers().count(handle) != 0; }

int HandleSlotCount() { return int(Numbers().size()); }
