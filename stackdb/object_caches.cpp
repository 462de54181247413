// The open-root list, the open-stack list and the card cache, each ordered by
// the time of last use.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/util/pstring.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

namespace {

constexpr int16_t kMaxCapacity = 1024;

struct CacheEntry {
    uint64_t lastUse;   // use counter: later uses always compare later
    int32_t size;       // estimated bytes, 0 or less when not yet estimated
    std::vector<ObjectHandle> cardComponents;
    std::vector<ObjectHandle> backgroundComponents;
    ObjectHandle object;
    bool discarded;
};

struct ObjectList {
    uint32_t budget = 0;
    uint16_t capacity = kMaxCapacity;
    std::vector<CacheEntry> entries;
};

ObjectList g_roots, g_stacks, g_cards;
uint64_t g_useCounter = 0;
bool g_dontCacheCards = false;
bool g_discardCard = false;
uint8_t g_minResources = 35;

uint16_t Capacity(int16_t given) {
    return given <= 0 || given > kMaxCapacity ? uint16_t(kMaxCapacity) : uint16_t(given);
}

CacheEntry* Find(ObjectList& list, ObjectHandle object) {
    for (CacheEntry& e : list.entries)
        if (e.object == object) return &e;
    return nullptr;
}

void ReleaseComponents(std::vector<ObjectHandle>& list) {
    std::vector<ObjectHandle> held;
    held.swap(list);
    for (ObjectHandle c : held) Release(c);
}

// Removes the entry; the card cache releases its lists and the object.
void RemoveEntry(ObjectList& list, ObjectHandle object) {
    auto it = std::find_if(list.entries.begin(), list.entries.end(),
                           [&](const CacheEntry& e) { return e.object == object; });
    if (it == list.entries.end()) return;
    CacheEntry entry = std::move(*it);
    list.entries.erase(it);
    if (&list == &g_cards) {
        ReleaseComponents(entry.cardComponents);
        ReleaseComponents(entry.backgroundComponents);
        Release(entry.object);
    }
}

// The least recently used entry (the first among equals), or null.
CacheEntry* LeastRecentlyUsed(ObjectList& list) {
    CacheEntry* found = nullptr;
    for (CacheEntry& e : list.entries)
        if (!found || e.lastUse < found->lastUse) found = &e;
    return found;
}

int32_t EntrySize(CacheEntry& e) {
    if (e.size <= 0) e.size = int32_t(_GTN_ESTIMATECARDSIZE(e.object));
    return e.size;
}

// Removes least recently used cards until their sizes reach `bytes`; false
// when the cache empties first.
bool PurgeBytes(uint64_t bytes) {
    for (;;) {
        CacheEntry* lru = LeastRecentlyUsed(g_cards);
        if (!lru) return false;
        lru->size = 0;
        const uint64_t size = uint64_t(uint32_t(EntrySize(*lru)));
        _GTN_CACHEREMOVECARD(lru->object, false);
        if (bytes <= size) return true;
        bytes -= size;
    }
}

bool NameEquals(const unsigned char* a, const unsigned char* b) {
    return EqualPStringsByMode(a, b, kCompareIgnoreCase);
}

void FileNamePart(const unsigned char* path, unsigned char* out) {
    unsigned char copy[256];
    std::memcpy(copy, path, size_t(path[0]) + 1);
    _GTN_GETFILENAMEPART(copy, out);
}

}  // namespace

extern "C" {

void _GTN_INITROOTLIST(int16_t capacity) {
    g_roots = ObjectList{};
    g_roots.capacity = Capacity(capacity);
}

void _GTN_INITSTACKLIST(int16_t capacity) {
    g_stacks = ObjectList{};
    g_stacks.capacity = Capacity(capacity);
}

void _GTN_INITCARDCACHE(int16_t capacity, uint32_t budget) {
    g_cards = ObjectList{};
    g_cards.capacity = Capacity(capacity);
    g_cards.budget = budget;
}

void _GTN_ADDOPENROOT(ObjectHandle root) {
    if (!root || Find(g_roots, root)) return;
    if (g_roots.entries.size() >= g_roots.capacity) g_roots.entries.erase(g_roots.entries.begin());
    g_roots.entries.push_back({++g_useCounter, 0, {}, {}, root, false});
}

void _GTN_REMOVEOPENROOT(ObjectHandle root) { RemoveEntry(g_roots, root); }

ObjectHandle _GTN_FINDOPENROOT(ClassRecord* rootClass, const unsigned char* path) {
    if (!path) return nullptr;
    for (CacheEntry& e : g_roots.entries) {
        if (rootClass && !_GTN_ISCLASS(e.object, rootClass)) continue;
        unsigned char rootPath[256] = {0};
        Send<GetPathMethod>(e.object, kSelGetPath, rootPath, uint8_t(0));
        if (NameEquals(rootPath, path)) return e.object;
    }
    return nullptr;
}

uint32_t _GTN_COUNTOPENROOTS(ClassRecord* rootClass) {
    uint32_t n = 0;
    for (CacheEntry& e : g_roots.entries) n += !rootClass || _GTN_ISCLASS(e.object, rootClass);
    return n;
}

ObjectHandle _GTN_GETOPENROOT(ClassRecord* rootClass, uint32_t n) {
    for (CacheEntry& e : g_roots.entries)
        if (!rootClass || _GTN_ISCLASS(e.object, rootClass))
            if (n-- == 0) return e.object;
    return nullptr;
}
void _GTN_CLEAROPENROOTS(void) { g_roots.entries.clear(); }

void _GTN_ADDOPENSTACK(ObjectHandle stack) {
    if (!stack || Find(g_stacks, stack)) return;
    // Room: close least recently used stacks that nobody else holds.
    const uint64_t start = ++g_useCounter;
    while (g_stacks.capacity && g_stacks.entries.size() >= g_stacks.capacity) {
        CacheEntry* pick = nullptr;
        for (CacheEntry& e : g_stacks.entries)
            if (e.lastUse < start && !AsStack(e.object)->library && (!pick || e.lastUse < pick->lastUse))
                pick = &e;
        if (!pick) break;
        ObjectHandle victim = pick->object;
        const bool last = static_cast<SimpleObjectHeader*>(victim)->referenceCount == 1;
        if (!last) {
            pick->lastUse = start;
            continue;
        }
        _GTN_REMOVEOPENSTACK(victim, true);
        Release(victim);
    }
    g_stacks.entries.push_back({++g_useCounter, 0, {}, {}, stack, false});
}

void _GTN_REMOVEOPENSTACK(ObjectHandle stack, bool dropCards) {
    RemoveEntry(g_stacks, stack);
    if (dropCards) _GTN_CACHEREMOVESTACKCARDS(stack);
}

ObjectHandle _GTN_FINDOPENSTACK(const unsigned char* path) {
    if (!path) return nullptr;
    bool full = false;
    for (uint32_t i = 1; i <= path[0]; ++i) full = full || path[i] == '\\' || path[i] == '/';
    for (CacheEntry& e : g_stacks.entries) {
        unsigned char stackPath[256] = {0};
        Send<GetPathMethod>(e.object, kSelGetPath, stackPath, uint8_t(0));
        unsigned char name[256];
        if (!full) FileNamePart(stackPath, name);
        if (NameEquals(full ? stackPath : name, path)) {
            e.lastUse = ++g_useCounter;
            return e.object;
        }
    }
    return nullptr;
}

uint32_t _GTN_GETOPENSTACKCOUNT(void) { return uint32_t(g_stacks.entries.size()); }
ObjectHandle _GTN_GETOPENSTACK(uint32_t index) {
    return index < g_stacks.entries.size() ? g_stacks.entries[index].object : nullptr;
}

ObjectHandle _GTN_CACHEADDCARD(ObjectHandle card) {
    if (!card) return nullptr;
    if (ObjectRecord* r = StoreRecordOf(card))
        if (CacheEntry* s = Find(g_stacks, StackObjectOf(r))) s->lastUse = ++g_useCounter;
    if (g_dontCacheCards) return card;
    if (CacheEntry* e = Find(g_cards, card)) {
        e->discarded = false;
        return card;
    }
    // At capacity the least recently used card goes.
    if (g_cards.entries.size() >= g_cards.capacity)
        if (CacheEntry* lru = LeastRecentlyUsed(g_cards)) _GTN_CACHEREMOVECARD(lru->object, false);
    const uint64_t size = _GTN_ESTIMATECARDSIZE(card);
    uint64_t total = 0;
    for (CacheEntry& e : g_cards.entries) total += uint32_t(EntrySize(e));
    if (size + total > g_cards.budget) {
        // A card bigger than the whole budget is not kept, and empties nothing.
        if (size > g_cards.budget) return nullptr;
        if (!PurgeBytes(size + total - g_cards.budget)) return nullptr;
    }
    Retain(card);
    g_cards.entries.push_back({++g_useCounter, int32_t(size), {}, {}, card, false});
    return card;
}

bool _GTN_CACHEREMOVECARD(ObjectHandle object, bool saveFirst) {
    if (!Find(g_cards, object)) return true;
    if (saveFirst && !Send<SaveObjectMethod>(object, kSelSaveObject, uint16_t(0))) return false;
    RemoveEntry(g_cards, object);
    return true;
}

ObjectHandle _GTN_CACHEFINDCARD(uint16_t, uint16_t, uint32_t objectId) {
    for (CacheEntry& e : g_cards.entries)
        if (AsPersistent(e.object)->objectId == objectId) {
            e.lastUse = ++g_useCounter;
            return e.object;
        }
    return nullptr;
}

uint32_t _GTN_CACHEGETCOUNT(void) { return uint32_t(g_cards.entries.size()); }
ObjectHandle _GTN_CACHEGETCARD(uint32_t index) {
    return index < g_cards.entries.size() ? g_cards.entries[index].object : nullptr;
}

bool _GTN_CACHEPURGE(int32_t bytes) {
    if (bytes <= 0) {
        while (!g_cards.entries.empty()) RemoveEntry(g_cards, g_cards.entries.front().object);
        return true;
    }
    return PurgeBytes(uint32_t(bytes));
}

void _GTN_CACHEREMOVESTACKCARDS(ObjectHandle stack) {
    for (size_t i = 0; i < g_cards.entries.size();) {
        ObjectHandle o = g_cards.entries[i].object;
        if (AsPersistent(o)->owner == stack) RemoveEntry(g_cards, o);
        else ++i;
    }
}

bool _GTN_CACHEFLUSH(bool saveFirst) {
    bool ok = true;
    for (size_t i = 0; i < g_cards.entries.size();) {
        ObjectHandle o = g_cards.entries[i].object;
        if (saveFirst && !Send<SaveObjectMethod>(o, kSelSaveObject, uint16_t(0))) {
            ok = false;
            ++i;
            continue;
        }
        RemoveEntry(g_cards, o);
    }
    return ok;
}

void _GTN_CACHEADDCC(ObjectHandle card, ObjectHandle component) {
    CacheEntry* e = Find(g_cards, card);
    if (!e || !component) return;
    Retain(component);
    if (Send<LevelMethod>(component, kSelIsBkgndObject)) e->backgroundComponents.push_back(component);
    else e->cardComponents.push_back(component);
}

void _GTN_CACHEREMOVECC(ObjectHandle component) {
    const bool background = Send<LevelMethod>(component, kSelIsBkgndObject) != 0;
    ObjectHandle card = reinterpret_cast<ObjectHandle>(
        Send<ObjectGetterMethod>(component, background ? kSelGetShownOnCard : kSelGetMasterObject));
    CacheEntry* e = Find(g_cards, card);
    Release(card);
    if (!e) return;
    auto& list = background ? e->backgroundComponents : e->cardComponents;
    auto it = std::find(list.begin(), list.end(), component);
    if (it == list.end()) return;
    list.erase(it);
    Release(component);
}

bool _GTN_SETDONTCACHECARDS(bool on) {
    const bool was = g_dontCacheCards;
    g_dontCacheCards = on;
    return was;
}

bool _GTN_SETDISCARDCARD(bool on) {
    const bool was = g_discardCard;
    g_discardCard = on;
    return was;
}
bool _GTN_GETDISCARDCARD(void) { return g_discardCard; }

bool _GTN_SETMINRESOURCES(uint16_t percent) {
    if (percent >= 100) return false;
    g_minResources = uint8_t(percent);
    return true;
}
uint16_t _GTN_GETMINRESOURCES(void) { return g_minResources; }

uint32_t _GTN_FREEMEMORYCALLBACK(uint32_t bytesWanted) {
    const size_t before = g_cards.entries.size();
    _GTN_CACHEPURGE(int32_t(bytesWanted > 0x7FFFFFFF ? 0x7FFFFFFF : bytesWanted));
    return g_cards.entries.size() < before ? 0xFFFFFFFFu : 0;
}

}  // extern "C"
