// Entry access shared by the dictionary classes' implementation files.
#pragma once
#include <cstdint>
#include "objects/dictionary.h"

namespace dictionary_detail {

// Holds the data block locked while an operation works on its entries.
class LockedEntries {
public:
    explicit LockedEntries(const Dictionary* dict)
        : data_(dict->data),
          base_(static_cast<unsigned char*>(LockHandle(dict->data))),
          entrySize_(dict->entrySize) {}
    ~LockedEntries() { UnlockHandle(data_); }
    LockedEntries(const LockedEntries&) = delete;
    LockedEntries& operator=(const LockedEntries&) = delete;

    // Entry n starts at byte n * entry size; the block may exceed 64 KiB.
    unsigned char* At(int32_t position) const {
        return base_ + uint32_t(position) * uint32_t(entrySize_);
    }
    unsigned char* Base() const { return base_; }

private:
    Handle data_;
    unsigned char* base_;
    uint16_t entrySize_;
};

inline bool InRange(const Dictionary* dict, int32_t position) {
    return position >= 0 && position < dict->used;
}

// Copies an entry's whole counted key and exactly value-size value bytes;
// null outputs are skipped.
inline void CopyOut(const Dictionary* dict, const unsigned char* entry, unsigned char* keyOut,
                    void* valueOut) {
    if (keyOut != nullptr) CopyBytes(entry, keyOut, uint32_t(entry[0]) + 1);
    if (valueOut != nullptr) CopyBytes(entry + dict->keySlot, valueOut, uint32_t(dict->valueSize));
}

// The letter-index bucket of a key's first character: a-z and A-Z give 0 to
// 25, anything else (an empty key included) the last bucket.
inline int BucketOf(const unsigned char* key) {
    if (key[0] == 0) return kOtherBucket;
    const unsigned char c = key[1];
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return kOtherBucket;
}

}  // namespace dictionary_detail
