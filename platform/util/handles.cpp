#include "platform/util/handles.h"

#include <cstdlib>
#include <cstring>

// A handle is a record that owns its data block. The record itself never
// moves, so the handle stays valid across resizes; the data moves on every
// resize that changes the size, which makes stale pointers show up in tests
// under the address sanitizer instead of working by luck.
struct HandleRecord {
    uint8_t* data;
    uint32_t size;
    uint32_t locks;
    bool fixedBlock;   // made by AllocBlockHandle
};

namespace {

uint64_t memoryLimit = 0;    // 0: no limit beyond the host's
uint64_t memoryInUse = 0;    // bytes of live handle data

bool WithinLimit(uint64_t extra) {
    return memoryLimit == 0 || memoryInUse + extra <= memoryLimit;
}

// At least one byte, so that the data address of an empty handle is a real
// address that can be locked like any other.
uint8_t* NewData(uint32_t size) {
    return static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

Handle NewHandleRecord(uint32_t size, bool fixedBlock) {
    if (!WithinLimit(size)) return nullptr;
    uint8_t* data = NewData(size);
    if (data == nullptr) return nullptr;
    auto* h = static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)));
    if (h == nullptr) {
        std::free(data);
        return nullptr;
    }
    *h = HandleRecord{data, size, 0, fixedBlock};
    memoryInUse += size;
    return h;
}

}  // namespace

Handle SharedHandleSlot = nullptr;

Handle AllocHandle(uint32_t size) { return NewHandleRecord(size, false); }

Handle DuplicateHandle(Handle h) {
    if (h == nullptr) return nullptr;
    Handle copy = NewHandleRecord(h->size, h->fixedBlock);
    if (copy == nullptr) return nullptr;
    std::memcpy(copy->data, h->data, h->size);
    return copy;
}

void FreeHandle(Handle h) {
    if (h == nullptr) return;
    memoryInUse -= h->size;
    std::free(h->data);
    std::free(h);
}

bool ResizeHandle(Handle h, uint32_t newSize) {
    if (h == nullptr) return false;
    if (newSize > h->size && !WithinLimit(newSize - h->size)) return false;
    if (h->fixedBlock && newSize > h->size) {
        // A block handle never moves: it may only shrink in place.
        return false;
    }
    if (h->fixedBlock) {
        memoryInUse -= h->size - newSize;
        h->size = newSize;
        return true;
    }
    if (newSize == h->size) return true;
    uint8_t* data = NewData(newSize);
    if (data == nullptr) return false;
    std::memcpy(data, h->data, newSize < h->size ? newSize : h->size);
    std::free(h->data);
    memoryInUse = memoryInUse - h->size + newSize;
    h->data = data;
    h->size = newSize;
    return true;
}

void* LockHandle(Handle h) {
    if (h == nullptr) return nullptr;
    ++h->locks;
    return h->data;
}

void UnlockHandle(Handle h) {
    if (h == nullptr) return;
    if (h->locks > 0) --h->locks;
}

void* HandleData(Handle h) { return h == nullptr ? nullptr : h->data; }

uint32_t GetHandleSize(Handle h) { return h == nullptr ? 0 : h->size; }

uint32_t GetHandleLockCount(Handle h) { return h == nullptr ? 0 : h->locks; }

Handle NewStringHandle(const unsigned char* counted) {
    uint32_t size = counted == nullptr ? 1 : uint32_t(counted[0]) + 1;
    Handle h = AllocHandle(size);
    if (h != nullptr && counted != nullptr) std::memcpy(h->data, counted, size);
    return h;
}

Handle AllocBlockHandle(uint32_t size) { return NewHandleRecord(size, true); }

void FreeBlockHandle(Handle h) { FreeHandle(h); }

bool IsBlockHandle(Handle h) { return h != nullptr && h->fixedBlock; }

void CopyBytes(const void* source, void* destination, uint32_t count) {
    if (count == 0) return;
    std::memmove(destination, source, count);
}

void FillBytes(void* destination, uint32_t count, uint8_t value) {
    if (count == 0) return;
    std::memset(destination, value, count);
}

void* AllocBlock(uint32_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void FreeBlock(void* block) { std::free(block); }

void SetHandleMemoryLimit(uint64_t bytes) { memoryLimit = bytes; }

uint64_t GetHandleMemoryLimit() { return memoryLimit; }

uint64_t GetHandleMemoryInUse() { return memoryInUse; }
