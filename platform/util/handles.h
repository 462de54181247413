// Movable memory handles and plain blocks.
//
// A handle is a block of bytes with a size and a lock count. Code that keeps a
// pointer into the block holds a lock while it does; the block may move when it
// is resized, so a pointer taken before a resize is stale afterwards.
#pragma once
#include <cstdint>

struct HandleRecord;
using Handle = HandleRecord*;

// A new handle of `size` bytes, cleared to 0; null when memory is short.
Handle AllocHandle(uint32_t size);
// A copy of the handle's bytes in a new handle; null on failure or for null.
Handle DuplicateHandle(Handle h);
// Frees the handle; null is ignored.
void FreeHandle(Handle h);
// Changes the size, keeping the contents (new bytes are 0); false when memory
// is short, the handle then unchanged.
bool ResizeHandle(Handle h, uint32_t newSize);
// Pointer to the data, counting one more lock; UnlockHandle counts one less.
void* LockHandle(Handle h);
void UnlockHandle(Handle h);
// The data address without locking (for code that keeps no pointer across an allocation).
void* HandleData(Handle h);
uint32_t GetHandleSize(Handle h);
uint32_t GetHandleLockCount(Handle h);
// A handle holding a copy of a counted string (length byte and characters).
Handle NewStringHandle(const unsigned char* counted);

// Copies `count` bytes from source to destination; the ranges may overlap.
void CopyBytes(const void* source, void* destination, uint32_t count);
void FillBytes(void* destination, uint32_t count, uint8_t value);

// Blocks that never move; AllocBlock clears them. Null when memory is short.
void* AllocBlock(uint32_t size);
void FreeBlock(void* block);

// Block handles are a second kind: their data never moves, so they can be
// held unlocked; ResizeHandle may shrink them but not grow them. Either free
// function accepts either kind.
Handle AllocBlockHandle(uint32_t size);
void FreeBlockHandle(Handle h);
bool IsBlockHandle(Handle h);

// A ceiling on the bytes of all live handles together (0: none), so that
// tests can make memory short on purpose; GetHandleMemoryInUse tells the sum.
void SetHandleMemoryLimit(uint64_t bytes);
uint64_t GetHandleMemoryLimit();
uint64_t GetHandleMemoryInUse();

// A handle that the drawing layer marks as in use right now, so that memory
// releasers leave the pixel buffer holding it alone; null when none.
extern Handle SharedHandleSlot;
