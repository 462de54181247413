// What scripts may ask about the machine: memory and stack room, and the
// name of the platform.
#pragma once
#include <cstdint>

// Bytes of memory free for handles: the room under the handle memory limit
// when one is set, else the host's available memory; at most 2^31 - 1.
int32_t GetFreeHeapSpace();
// The same without the cap.
uint64_t GetAvailableMemoryBytes();
// Bytes of stack left below the caller's frame on this thread; at most
// 2^31 - 1, 0 when the host does not tell.
int32_t GetFreeStackSpace();
// The platform's two names (the host system's name and its machine type),
// and a detail line (the system's release), as counted strings.
void GetPlatformNames(unsigned char* first, unsigned char* second);
void GetPlatformDetail(unsigned char* destination);
