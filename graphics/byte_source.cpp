/*
 * Gives picture and icon readers one way to read bytes, whether they lie in memory or in an open
 * file. A read near the end answers a smaller count and does not fail, so callers that need a full
 * block must compare the count.
 */
#include "graphics/byte_source.h"

#include <algorithm>
#include <cstring>
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

uint32_t MemorySource::Read(void* buffer, uint32_t count) {
    // The position never passes size_, so the subtraction cannot wrap; at the end n is 0.
    uint32_t n = std::min(count, size_ - pos_);
    if (n) std::memcpy(buffer, bytes_ + pos_, n);
    pos_ += n;
    return n;
}

bool MemorySource::Seek(uint32_t offset) {
    if (offset > size_) return false;
    pos_ = offset;
    return true;
}

FileSource::~FileSource() { _GTN_FILECLOSE(file_); }

uint32_t FileSource::Read(void* buffer, uint32_t count) { return count ? _GTN_FILEREAD(file_, buffer, count) : 0; }

bool FileSource::Seek(uint32_t offset) {
    return offset <= Length() && _GTN_FILESEEK(file_, kSeekStart, int32_t(offset)) == offset;
}

uint32_t FileSource::Length() { return _GTN_FILELENGTH(file_); }

std::unique_ptr<FileSource> FileSource::Open(const unsigned char* path) {
    unsigned char copy[256];
    // The first byte is the length, at most 255, so the 256-byte buffer holds length and text.
    std::memcpy(copy, path, size_t(path[0]) + 1);
    int16_t file = _GTN_FILEOPEN(copy, kOpenReadOnly);
    if (file < 0) return nullptr;
    return std::make_unique<FileSource>(file);
}
