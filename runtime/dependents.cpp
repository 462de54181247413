// Dependents and change notification: the three dependent slots and the
// overflow array, direct and copying delivery, change batches, and the
// recalculation requests with their hold count.
#include <cstring>
#include "runtime/call.h"
#include "runtime/runtime_internal.h"

namespace {

constexpr uint32_t kHeldChangesInitialRoom = 4;
constexpr uint32_t kHeldChangesGrowth = 2;
constexpr int16_t kOverflowInitialRoom = 4;

// Whether an overflow array of `count` entries has no room for another: it
// has none yet, or its count reached its room (a power of two from four on).
bool OverflowIsFull(int16_t count) {
    return count == 0 || (count >= kOverflowInitialRoom && (count & (count - 1)) == 0);
}

ObjectHeader* AsObject(ObjectHandle object) { return static_cast<ObjectHeader*>(object); }

// Removes entry `index` of the overflow array, keeping the order; the array
// goes when its last entry does.
void RemoveOverflowEntry(ObjectHeader* self, int16_t index) {
    ObjectHandle* entries = self->overflowDependents;
    std::memmove(entries + index, entries + index + 1,
                 sizeof(ObjectHandle) * size_t(self->overflowCount - index - 1));
    if (--self->overflowCount == 0) {
        korvin::FreeMemory(entries);
        self->overflowDependents = nullptr;
    }
}

// Slot 3 takes the first overflow entry, or becomes empty.
void RefillThirdSlot(ObjectHeader* self) {
    if (self->overflowCount == 0) {
        self->dependents[2] = nullptr;
        return;
    }
    self->dependents[2] = self->overflowDependents[0];
    RemoveOverflowEntry(self, 0);
}

// Direct delivery: every slot and the count are read afresh as it goes, so
// dependents must not add or remove dependents of `self` meanwhile.
template <class Signature, class... Values>
void BroadcastToDependents(ObjectHeader* self, Selector selector, Values... values) {
    for (int i = 0; i < 3; ++i) {
        ObjectHandle dependent = self->dependents[i];
        if (dependent == nullptr) return;
        Send<Signature>(dependent, selector, static_cast<ObjectHandle>(self), values...);
    }
    const int16_t count = self->overflowCount;
    // Bounded by the live count too, so that a misbehaving dependent cannot
    // make the loop read past the array.
    for (int16_t i = 0; i < count && i < self->overflowCount; ++i)
        Send<Signature>(self->overflowDependents[i], selector, static_cast<ObjectHandle>(self),
                        values...);
}

// Copying delivery: the dependents are noted first, so that dependents may
// add and remove dependents while it runs.
template <class Signature, class... Values>
void SafeBroadcastToDependents(ObjectHeader* self, Selector selector, Values... values) {
    const ObjectHandle noted[3] = {self->dependents[0], self->dependents[1],
                                   self->dependents[2]};
    const int16_t count = self->overflowCount;
    ObjectHandle* copy = nullptr;
    if (count > 0) {
        const size_t bytes = sizeof(ObjectHandle) * size_t(count);
        copy = static_cast<ObjectHandle*>(korvin::AllocateMemory(bytes));
        if (copy != nullptr)
            std::memcpy(copy, self->overflowDependents, bytes);
    }
    korvin::OwnedMemory copyOwner(copy);
    for (ObjectHandle dependent : noted) {
        if (dependent == nullptr) break;
        Send<Signature>(dependent, selector, static_cast<ObjectHandle>(self), values...);
    }
    if (count <= 0) return;
    if (copy != nullptr) {
        for (int16_t i = 0; i < count; ++i)
            Send<Signature>(copy[i], selector, static_cast<ObjectHandle>(self), values...);
        return;
    }
    for (int16_t i = 0; i < count && i < self->overflowCount; ++i)
        Send<Signature>(self->overflowDependents[i], selector, static_cast<ObjectHandle>(self),
                        values...);
}

template <class Signature, class... Values>
void Deliver(ObjectHeader* self, bool copying, Selector selector, Values... values) {
    if (copying)
        SafeBroadcastToDependents<Signature>(self, selector, values...);
    else
        BroadcastToDependents<Signature>(self, selector, values...);
}

// Appends a change to the open batch; false when it cannot be held.
bool HoldChange(ObjectHeader* self, Selector selector, intptr_t value) {
    HeldChangeArray* held = self->heldChanges;
    if (held == nullptr) return false;
    if (held->count == held->room) {
        const uint32_t room =
            held->room == 0 ? kHeldChangesInitialRoom : held->room + kHeldChangesGrowth;
        auto* entries = static_cast<HeldChange*>(korvin::AllocateMemory(sizeof(HeldChange) * room));
        if (entries == nullptr) return false;
        if (held->count > 0) std::memcpy(entries, held->entries, sizeof(HeldChange) * held->count);
        korvin::FreeMemory(held->entries);
        held->entries = entries;
        held->room = room;
    }
    held->entries[held->count++] = HeldChange{selector, value};
    return true;
}

void DeliverPendingRecalc(ObjectHeader* self) {
    // Cleared before the call, so that requests DoRecalc itself makes while
    // recalculation is held are kept for the next one.
    const uint32_t flags = self->pendingFlags;
    self->pendingFlags = 0;
    Send<DoRecalcMethod>(self, kSelDoRecalc, flags);
}

}  // namespace

namespace korvin {

intptr_t Object_AddDependent(ObjectHeader* self, ObjectHandle dependent) {
    if (dependent == nullptr) return 0;
    for (ObjectHandle& slot : self->dependents) {
        if (slot == nullptr) {
            slot = dependent;
            return 0;
        }
        if (slot == dependent) return 0;
    }
    const int16_t count = self->overflowCount;
    for (int16_t i = 0; i < count; ++i) {
        if (self->overflowDependents[i] == dependent) return 0;
    }
    if (count >= kMaxOverflowDependents) return 0;
    // The array holds a power of two of entries, at least four, and grows to
    // twice its count when full: a shared record that many objects depend on
    // (a background part seen on every cached card) is not copied at every
    // add. Removing never shrinks it, so the count never passes its room.
    if (OverflowIsFull(count)) {
        const size_t room = count == 0 ? kOverflowInitialRoom : size_t(count) * 2;
        auto* grown = static_cast<ObjectHandle*>(AllocateMemory(sizeof(ObjectHandle) * room));
        if (grown == nullptr) return 0;   // not added; nothing is reported
        if (count > 0) std::memcpy(grown, self->overflowDependents, sizeof(ObjectHandle) * size_t(count));
        FreeMemory(self->overflowDependents);
        self->overflowDependents = grown;
    }
    self->overflowDependents[count] = dependent;
    self->overflowCount = static_cast<int16_t>(count + 1);
    return 0;
}

intptr_t Object_RemoveDependent(ObjectHeader* self, ObjectHandle dependent) {
    if (dependent == nullptr) return 0;
    ObjectHandle* slots = self->dependents;
    if (slots[0] == dependent) {
        slots[0] = slots[1];
        slots[1] = slots[2];
        if (slots[1] != nullptr) RefillThirdSlot(self);
        return 0;
    }
    if (slots[1] == dependent) {
        slots[1] = slots[2];
        if (slots[1] != nullptr) RefillThirdSlot(self);
        return 0;
    }
    if (slots[2] == dependent) {
        RefillThirdSlot(self);
        return 0;
    }
    for (int16_t i = 0; i < self->overflowCount; ++i) {
        if (self->overflowDependents[i] == dependent) {
            RemoveOverflowEntry(self, i);
            return 0;
        }
    }
    return 0;
}

intptr_t Object_Changed(ObjectHeader* self, Selector selector, intptr_t value) {
    // A change that cannot be held (no memory for the batch) is delivered at
    // once rather than lost.
    if (self->batchDepth > 0 && HoldChange(self, selector, value)) return 0;
    BroadcastToDependents<UpdateMethod>(self, kSelUpdate, selector, value);
    return 0;
}

intptr_t Object_SafeChanged(ObjectHeader* self, Selector selector, intptr_t value) {
    if (self->batchDepth > 0 && HoldChange(self, selector, value)) {
        self->flags |= kObjectFlagSafeChange;
        return 0;
    }
    SafeBroadcastToDependents<UpdateMethod>(self, kSelUpdate, selector, value);
    return 0;
}

intptr_t Object_OpenChanges(ObjectHeader* self) {
    if (self->batchDepth == 0xffff) return 0;
    ++self->batchDepth;
    if (self->heldChanges == nullptr)
        self->heldChanges = static_cast<HeldChangeArray*>(AllocateMemory(sizeof(HeldChangeArray)));
    return 0;
}

intptr_t Object_CloseChanges(ObjectHeader* self) {
    // A close without an open batch is ignored instead of wrapping the depth.
    if (self->batchDepth == 0) return 0;
    if (--self->batchDepth > 0) return 0;
    HeldChangeArray* held = self->heldChanges;
    if (held == nullptr || held->count == 0) return 0;
    const bool copying = (self->flags & kObjectFlagSafeChange) != 0;
    self->flags &= static_cast<uint8_t>(~kObjectFlagSafeChange);
    // The batch's changes are taken out before delivery: a dependent may
    // announce new changes of this object, which must neither overwrite the
    // list being delivered nor be emptied with it.
    HeldChange* entries = held->entries;
    const uint32_t count = held->count;
    const uint32_t room = held->room;
    held->entries = nullptr;
    held->count = 0;
    held->room = 0;
    korvin::OwnedMemory entriesOwner(entries);
    if (count == 1)
        Deliver<UpdateMethod>(self, copying, kSelUpdate, entries[0].selector, entries[0].value);
    else
        Deliver<ChangedListMethod>(self, copying, kSelChangedList, entries,
                                   static_cast<int32_t>(count));
    if (self->heldChanges == held && held->entries == nullptr) {
        held->entries = entries;   // keep the room for the next batch
        held->room = room;
        entriesOwner.release();
    }
    return 0;
}

intptr_t Object_ChangedList(ObjectHeader* self, ObjectHandle sender, HeldChange* changes,
                            int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        Send<UpdateMethod>(self, kSelUpdate, sender, changes[i].selector, changes[i].value);
    return 0;
}

void FreeDependentsArrays(ObjectHeader* self) {
    if (self->heldChanges != nullptr) {
        FreeMemory(self->heldChanges->entries);
        FreeMemory(self->heldChanges);
        self->heldChanges = nullptr;
    }
    // The overflow array goes with its object as well, or it would be lost.
    FreeMemory(self->overflowDependents);
    self->overflowDependents = nullptr;
    self->overflowCount = 0;
}

}  // namespace korvin

extern "C" {

void _GTN_SELFRECALC(ObjectHandle object, uint32_t flags) {
    ObjectHeader* self = AsObject(object);
    if (self == nullptr) return;
    self->pendingFlags |= flags;
    if (self->holdCount == 0) DeliverPendingRecalc(self);
}

void _GTN_SELFREDRAW(ObjectHandle object) {
    _GTN_SELFRECALC(object, kRedrawFlags);
}

void _GTN_SELFRECALCLATER(ObjectHandle object, bool hold) {
    ObjectHeader* self = AsObject(object);
    if (self == nullptr) return;
    if (hold) {
        if (self->holdCount < 0xffff) ++self->holdCount;
        return;
    }
    // A release without a hold is ignored instead of wrapping the count.
    if (self->holdCount == 0) return;
    if (--self->holdCount == 0 && self->pendingFlags != 0) DeliverPendingRecalc(self);
}

}  // extern "C"
