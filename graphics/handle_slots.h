// Numbers for native handles and addresses in the 16- and 32-bit fields of
// the shared records (bitmap descriptors, clip-stack entries, the font
// table). A number stays the same while its handle is registered; freed
// numbers are given out again lowest first, so 16-bit fields keep fitting.
#pragma once
#include <cstdint>

// The number of the handle, registering it when new; 0 for null.
uint32_t HandleSlot(const void* handle);
// The handle of a number, null for 0 or a number not given out.
void* SlotHandle(uint32_t slot);
template <class T>
T SlotAs(uint32_t slot) {
    return static_cast<T>(SlotHandle(slot));
}
// Forgets the handle's number (nothing for a handle without one).
void ReleaseHandleSlot(const void* handle);
// Whether the handle has a number now.
bool HandleIsNumbered(const void* handle);
// The number of handles registered.
int HandleSlotCount();
