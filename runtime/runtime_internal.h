// What the runtime's own files share and the public header does not show.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include "runtime/korvin.h"

namespace korvin {

// Memory through the installed RuntimeMemory; AllocateMemory answers cleared memory.
void* AllocateMemory(size_t size);
void FreeMemory(void* block);

// A block of the runtime's memory, freed at scope exit unless released: a
// delivery may end in a thrown script error.
class OwnedMemory {
public:
    explicit OwnedMemory(void* block = nullptr) : block_(block) {}
    ~OwnedMemory() { FreeMemory(block_); }
    OwnedMemory(const OwnedMemory&) = delete;
    OwnedMemory& operator=(const OwnedMemory&) = delete;
    void* release() { return std::exchange(block_, nullptr); }

private:
    void* block_;
};

// Shows error `number` of the program's string table followed by the class
// id's four characters (none when withClassId is false).
void ShowRuntimeError(uint16_t number, ClassId classId, bool withClassId = true);

// Forgets the root class records (FreeAllClasses frees them).
void ForgetRootClasses();

// Operations of Object that live with the dependents protocol.
intptr_t Object_AddDependent(ObjectHeader* self, ObjectHandle dependent);
intptr_t Object_Changed(ObjectHeader* self, Selector selector, intptr_t value);
intptr_t Object_CloseChanges(ObjectHeader* self);
intptr_t Object_ChangedList(ObjectHeader* self, ObjectHandle sender, HeldChange* changes,
                            int32_t count);
intptr_t Object_OpenChanges(ObjectHeader* self);
intptr_t Object_RemoveDependent(ObjectHeader* self, ObjectHandle dependent);
intptr_t Object_SafeChanged(ObjectHeader* self, Selector selector, intptr_t value);
// What Free releases of the protocol's arrays.
void FreeDependentsArrays(ObjectHeader* self);

}  // namespace korvin
