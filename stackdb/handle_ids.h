// Handle ids: 32-bit stand-ins for pointers in fields the stored layout gives
// 32 bits. Ids count up and are not reused until the counter wraps, so a
// stale id finds nothing rather than another target. Counting up also means
// that the ids in use at one time lie mostly close together (a card's record,
// its directories and its parts are loaded in a row and let go in a row), so
// they are kept in pages of consecutive ids under a fixed two-level table: a
// look-up is three loads with no hashing, and a card's ids share a page. A
// page goes with its last id, and its level with its last page.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <new>

class HandleIdMap {
public:
    explicit HandleIdMap(uint32_t firstId = 1) : next_(firstId ? firstId : 1) {}

    // A new id for a non-zero target; after the counter wraps, ids still in
    // use are skipped. 0 when memory is short.
    uint32_t Add(uintptr_t target) {
        for (;;) {
            const uint32_t id = next_++;
            if (next_ == 0) next_ = 1;
            uintptr_t* slot = SlotToFill(id);
            if (!slot) return 0;
            if (*slot) continue;
            *slot = target;
            ++PageOf(id)->used;
            return id;
        }
    }

    // Where the count goes on from (ids in use are still skipped).
    void ContinueFrom(uint32_t id) { next_ = id ? id : 1; }

    // The target's slot of a live id, or null.
    uintptr_t* Find(uint32_t id) {
        const std::unique_ptr<Level>& level = levels_[id >> kLevelShift];
        if (!level) return nullptr;
        Page* page = level->pages[(id >> kPageBits) & kLevelMask].get();
        if (!page) return nullptr;
        uintptr_t& slot = page->targets[id & kPageMask];
        return slot ? &slot : nullptr;
    }

    void Erase(uint32_t id) {
        std::unique_ptr<Level>& level = levels_[id >> kLevelShift];
        if (!level) return;
        std::unique_ptr<Page>& page = level->pages[(id >> kPageBits) & kLevelMask];
        if (!page || !page->targets[id & kPageMask]) return;
        page->targets[id & kPageMask] = 0;
        if (--page->used) return;
        page.reset();
        if (--level->used == 0) level.reset();
    }

private:
    static constexpr uint32_t kPageBits = 8;
    static constexpr uint32_t kPageMask = (1u << kPageBits) - 1;
    static constexpr uint32_t kLevelBits = 12;
    static constexpr uint32_t kLevelMask = (1u << kLevelBits) - 1;
    static constexpr uint32_t kLevelShift = kPageBits + kLevelBits;

    struct Page {
        std::array<uintptr_t, 1u << kPageBits> targets{};
        uint32_t used = 0;
    };
    struct Level {
        std::array<std::unique_ptr<Page>, 1u << kLevelBits> pages;
        uint32_t used = 0;   // pages held
    };

    Page* PageOf(uint32_t id) {
        return levels_[id >> kLevelShift]->pages[(id >> kPageBits) & kLevelMask].get();
    }

    // The slot for `id`, its page and level made when missing.
    uintptr_t* SlotToFill(uint32_t id) {
        std::unique_ptr<Level>& level = levels_[id >> kLevelShift];
        if (!level) {
            level.reset(new (std::nothrow) Level);
            if (!level) return nullptr;
        }
        std::unique_ptr<Page>& page = level->pages[(id >> kPageBits) & kLevelMask];
        if (!page) {
            page.reset(new (std::nothrow) Page);
            if (!page) {
                if (level->used == 0) level.reset();
                return nullptr;
            }
            ++level->used;
        }
        return &page->targets[id & kPageMask];
    }

    std::array<std::unique_ptr<Level>, 1u << (32 - kLevelShift)> levels_;
    uint32_t next_;
};
