/*
 * Answers questions about free memory, free stack and the platform's names by asking the handle
 * layer and the host. The memory and stack figures become signed 32-bit values through one capping
 * helper, and names pass from UTF-8 into counted Mac Roman strings.
 */
#include "platform/util/system_info.h"

#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/util/charset.h"
#include "platform/util/handles.h"

namespace {

int32_t Capped(uint64_t bytes) { return int32_t(std::min<uint64_t>(bytes, INT32_MAX)); }

}  // namespace

uint64_t GetAvailableMemoryBytes() {
    // A limit of 0 means none is set, and the host is asked instead. Use above the limit gives 0
    // rather than wrapping to a huge number.
    uint64_t limit = GetHandleMemoryLimit();
    if (limit != 0) {
        uint64_t used = GetHandleMemoryInUse();
        return used < limit ? limit - used : 0;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

int32_t GetFreeHeapSpace() { return Capped(GetAvailableMemoryBytes()); }

int32_t GetFreeStackSpace() {
    pthread_attr_t attributes;
    // The attributes are filled in by this call and must be destroyed again, also when reading the
    // stack range from them fails.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* lowest = nullptr;
    size_t size = 0;
    int got = pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    if (got != 0 || lowest == nullptr) return 0;
    // The stack grows down: what is left lies between its low end and here.
    char here = 0;
    auto position = reinterpret_cast<uintptr_t>(&here);
    auto low = reinterpret_cast<uintptr_t>(lowest);
    return position > low ? Capped(position - low) : 0;
}

void GetPlatformNames(unsigned char* first, unsigned char* second) {
    utsname names;
    // When uname fails the struct holds nothing usable, so the fields read below are filled in
    // first.
    if (uname(&names) != 0) {
        std::strcpy(names.sysname, "unknown");
        std::strcpy(names.machine, "unknown");
    }
    Utf8ToCountedMacRoman(names.sysname, first);
    Utf8ToCountedMacRoman(names.machine, second);
}

void GetPlatformDetail(unsigned char* destination) {
    utsname names;
    if (uname(&names) != 0) std::strcpy(names.release, "unknown");
    Utf8ToCountedMacRoman(names.release, destination);
}
