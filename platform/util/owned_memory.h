// Owners of blocks, handles and handle locks, released at scope exit.
#pragma once
#include <cstdint>
#include <utility>
#include "platform/util/handles.h"

// A block of AllocBlock, freed at scope exit unless released.
class OwnedBlock {
public:
    OwnedBlock() = default;
    explicit OwnedBlock(uint32_t size) : block_(static_cast<uint8_t*>(AllocBlock(size))) {}
    // Takes over a block that AllocBlock made elsewhere.
    static OwnedBlock Adopt(void* block) {
        OwnedBlock owner;
        owner.block_ = static_cast<uint8_t*>(block);
        return owner;
    }
    ~OwnedBlock() { FreeBlock(block_); }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    OwnedBlock(OwnedBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    OwnedBlock& operator=(OwnedBlock&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    uint8_t* get() const { return block_; }
    // The block as the record it holds.
    template <class T>
    T* As() const {
        return static_cast<T*>(static_cast<void*>(block_));
    }
    explicit operator bool() const { return block_ != nullptr; }
    uint8_t* release() { return std::exchange(block_, nullptr); }

private:
    uint8_t* block_ = nullptr;
};

// A handle (of either kind), freed at scope exit unless released.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(Handle h) : handle_(h) {}
    ~OwnedHandle() { FreeHandle(handle_); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    Handle release() { return std::exchange(handle_, nullptr); }
    void reset(Handle h = nullptr) { FreeHandle(std::exchange(handle_, h)); }

private:
    Handle handle_ = nullptr;
};

// One lock on a handle for the scope: the data address stays valid while it lives.
class HandleLock {
public:
    explicit HandleLock(Handle h) : handle_(h), data_(h ? static_cast<uint8_t*>(LockHandle(h)) : nullptr) {}
    ~HandleLock() {
        if (handle_) UnlockHandle(handle_);
    }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    uint8_t* data() const { return data_; }

private:
    Handle handle_;
    uint8_t* data_;
};
