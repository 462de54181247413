// A small open-addressed hash table for the stack database's hot maps (handle
// ids to their targets, objects to their ids): every card visited and let go
// touches several of them, and a node-based map costs an allocation and a
// cache miss per entry. Keys are integers or pointers, the zero key is never
// stored (it marks a free slot); deletions shift the following slots back, so
// no tombstones collect however long the table lives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

template <class Key, class Value>
class FlatTable {
    static_assert(std::is_integral_v<Key> || std::is_pointer_v<Key>);

public:
    // The value stored for the key, or null.
    Value* Find(Key key) {
        if (count_ == 0 || key == Key{}) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (s.key == Key{}) return nullptr;
        }
    }
    const Value* Find(Key key) const { return const_cast<FlatTable*>(this)->Find(key); }
    bool Contains(Key key) const { return Find(key) != nullptr; }

    // Stores the value for a non-zero key, replacing any held.
    void Put(Key key, Value value) {
        if (key == Key{}) return;
        if ((count_ + 1) * 2 > slots_.size()) Resize(slots_.empty() ? kSmallest : slots_.size() * 2);
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) {
                s.value = std::move(value);
                return;
            }
            if (s.key == Key{}) {
                s.key = key;
                s.value = std::move(value);
                ++count_;
                return;
            }
        }
    }

    // Removes the key; false when it was not held.
    bool Erase(Key key) {
        if (count_ == 0 || key == Key{}) return false;
        size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == key) break;
            if (slots_[i].key == Key{}) return false;
        }
        // Later slots of the same run move back into the hole when their home
        // does not lie between the hole and themselves.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].key == Key{}) break;
            const size_t home = Home(slots_[j].key);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i] = std::move(slots_[j]);
            i = j;
        }
        slots_[i] = Slot{};
        --count_;
        // A table that emptied (the cards of a big stack let go) is made
        // smaller, so that its few keys stay close together.
        if (slots_.size() > kSmallest && count_ * 8 < slots_.size()) Resize(slots_.size() / 2);
        return true;
    }

    size_t Size() const { return count_; }
    void Clear() {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
    };

    size_t Home(Key key) const {
        uint64_t k;
        if constexpr (std::is_pointer_v<Key>) k = uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4;
        else k = uint64_t(key);
        // Keys that come together (ids handed out in a row, objects allocated
        // one after another) are used together: eight neighbours share a group
        // of neighbouring slots, and the groups are spread by a multiplicative
        // hash so that no run of keys crowds one stretch of the table.
        const uint64_t group = ((k >> 3) * 0x9E3779B97F4A7C15ull) >> 32;
        return size_t((group << 3) | (k & 7)) & mask_;
    }

    static constexpr size_t kSmallest = 64;

    void Resize(size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_ = std::vector<Slot>(size);
        mask_ = size - 1;
        count_ = 0;
        for (Slot& s : old)
            if (s.key != Key{}) Put(s.key, std::move(s.value));
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};
