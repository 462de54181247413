// The open-root list, the open-stack list and the card cache, each ordered by
// the time of last use.
#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "platform/util/pstring.h"
#include "stackdb/flat_table.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/text_search.h"

namespace {

constexpr int16_t kMaxCapacity = 1024;

// Neither list retains the handles it stores, so an object that is released elsewhere must be
// taken out of its list first.
struct CacheEntry {
    uint64_t lastUse;   // use counter: later uses always compare later
    ObjectHandle object;
};

// Entries stay in the order they were added. Use is recorded in lastUse, not by moving entries, so
// an index stays good until something before it is removed.
struct ObjectList {
    uint16_t capacity = kMaxCapacity;
    std::vector<CacheEntry> entries;
};

ObjectList g_roots, g_stacks;
// Shared by both lists and raised before each stamp, so two separate uses never get the same
// number.
uint64_t g_useCounter = 0;

// The card cache: its entries in the order they came (the order the count
// and index exports give), found by object, and a list in the order of last
// use, so that adding, finding, touching and letting go of a card cost the
// same however many cards the budget holds.
struct CardEntry {
    // The estimate made when the card was added. RemoveCard subtracts this same figure, which
    // keeps the cache's total exact even if the card has grown since.
    uint32_t size = 0;   // estimated bytes
    // Each component in the two lists carries a reference taken by _GTN_CACHEADDCC; whoever takes
    // it out of the list must release it.
    std::vector<ObjectHandle> cardComponents;
    std::vector<ObjectHandle> backgroundComponents;
    ObjectHandle object = nullptr;
    // The entry's own place in byUse. Splicing moves a list node without invalidating iterators,
    // so this stays good while the entry is touched or its node is set aside.
    std::list<CardEntry*>::iterator use;
};
struct CardCache {
    uint32_t budget = 0;
    uint16_t capacity = kMaxCapacity;
    // A deque: the card that goes is most often the first that came.
    std::deque<std::unique_ptr<CardEntry>> entries;
    // Holds plain pointers to entries that the deque owns. Each entry has its own heap block, so
    // its address survives the deque shifting.
    FlatTable<ObjectHandle, CardEntry*> byObject;
    std::list<CardEntry*> byUse;   // least recently used first
    uint64_t total = 0;            // the entries' sizes
    // Entries and list places of cards let go, for the next cards to come:
    // a visit lets one go for each that comes.
    std::vector<std::unique_ptr<CardEntry>> spare;
    // A node here still points to the entry that left; its value must be overwritten before the
    // node goes back into byUse.
    std::list<CardEntry*> spareUses;
};
constexpr size_t kSpareEntries = 8;
CardCache g_cards;
bool g_dontCacheCards = false;
bool g_discardCard = false;
uint8_t g_minResources = 35;

// Zero, negative and too large values all mean the maximum: 0 and 2000 give 1024, 50 gives 50. The
// result is never 0.
uint16_t Capacity(int16_t given) {
    return given <= 0 || given > kMaxCapacity ? uint16_t(kMaxCapacity) : uint16_t(given);
}

// The answer points into the vector, so it must not be used after an entry is added or removed.
CacheEntry* Find(ObjectList& list, ObjectHandle object) {
    for (CacheEntry& e : list.entries)
        if (e.object == object) return &e;
    return nullptr;
}

void ReleaseComponents(std::vector<ObjectHandle>& list) {
    // The list is emptied before the first Release, so anything a Release sets off that reaches
    // this list finds it empty instead of half released.
    std::vector<ObjectHandle> held;
    held.swap(list);
    for (ObjectHandle c : held) Release(c);
    // The list keeps its room when nothing came meanwhile.
    held.clear();
    if (list.empty()) list.swap(held);
}

void RemoveEntry(ObjectList& list, ObjectHandle object) {
    auto it = std::find_if(list.entries.begin(), list.entries.end(),
                           [&](const CacheEntry& e) { return e.object == object; });
    if (it != list.entries.end()) list.entries.erase(it);
}

// A look-up alone does not count as a use; callers that mean one call Touch.
CardEntry* FindCard(ObjectHandle object) {
    CardEntry* const* e = g_cards.byObject.Find(object);
    return e ? *e : nullptr;
}

void Touch(CardEntry* e) { g_cards.byUse.splice(g_cards.byUse.end(), g_cards.byUse, e->use); }

// Takes the card out of the cache and releases its lists and the object.
void RemoveCard(ObjectHandle object) {
    CardEntry* e = FindCard(object);
    if (!e) return;
    // The card leaves the map, the use list, the total and the deque before anything is released,
    // so a look-up made during a Release no longer finds it.
    g_cards.byObject.Erase(object);
    if (g_cards.spareUses.size() < kSpareEntries)
        g_cards.spareUses.splice(g_cards.spareUses.end(), g_cards.byUse, e->use);
    else
        g_cards.byUse.erase(e->use);
    g_cards.total -= e->size;
    auto it = std::find_if(g_cards.entries.begin(), g_cards.entries.end(),
                           [&](const std::unique_ptr<CardEntry>& x) { return x.get() == e; });
    // Keeps the entry alive after its place in the deque is erased; its lists and object are still
    // needed below.
    std::unique_ptr<CardEntry> entry = std::move(*it);
    g_cards.entries.erase(it);
    ReleaseComponents(entry->cardComponents);
    ReleaseComponents(entry->backgroundComponents);
    Release(entry->object);
    // Only an entry with both component lists empty is kept, so a reused entry never starts with
    // another card's components.
    if (g_cards.spare.size() < kSpareEntries && entry->cardComponents.empty() &&
        entry->backgroundComponents.empty()) {
        entry->object = nullptr;
        entry->size = 0;
        g_cards.spare.push_back(std::move(entry));
    }
}

// Removes least recently used cards until their sizes reach `bytes`; false
// when the cache empties first. A card's size is estimated again as it goes,
// since what it holds loaded may have grown since it came.
bool PurgeBytes(uint64_t bytes) {
    for (;;) {
        if (g_cards.byUse.empty()) return false;
        CardEntry* lru = g_cards.byUse.front();
        // Measured before the removal, which gives up the cache's reference to the card. With 100
        // bytes wanted and cards of 60 and 70, the first leaves 40 to go and the second ends the
        // loop with true.
        const uint64_t size = _GTN_ESTIMATECARDSIZE(lru->object);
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

uint32_t CardCacheBudget() { return g_cards.budget; }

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
    // The map and the use list point into these entries, so all of them are emptied together.
    g_cards.entries.clear();
    g_cards.byObject.Clear();
    g_cards.byUse.clear();
    g_cards.spare.clear();
    g_cards.spareUses.clear();
    g_cards.total = 0;
    g_cards.capacity = Capacity(capacity);
    g_cards.budget = budget;
}

void _GTN_ADDOPENROOT(ObjectHandle root) {
    if (!root || Find(g_roots, root)) return;
    // The entry added first goes, and only from the list: the root is not closed. With capacity 2,
    // adding A, B and C leaves B and C.
    if (g_roots.entries.size() >= g_roots.capacity) g_roots.entries.erase(g_roots.entries.begin());
    g_roots.entries.push_back({++g_useCounter, root});
}

void _GTN_REMOVEOPENROOT(ObjectHandle root) { RemoveEntry(g_roots, root); }

// Compares the whole path without regard to case; a null class accepts any root. The handle comes
// back without a reference added for the caller.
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

// The index counts only roots that pass the class filter, the same one _GTN_COUNTOPENROOTS uses,
// so 0 to count - 1 are the valid values.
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
        // Picks the oldest stack not used since this call began. Library stacks are passed over.
        for (CacheEntry& e : g_stacks.entries)
            if (e.lastUse < start && !AsStack(e.object)->library && (!pick || e.lastUse < pick->lastUse))
                pick = &e;
        // With no candidate left, the list is allowed to grow past its capacity.
        if (!pick) break;
        // Copied out because the removal below shifts the vector that pick points into.
        ObjectHandle victim = pick->object;
        const bool last = static_cast<SimpleObjectHeader*>(victim)->referenceCount == 1;
        if (!last) {
            // Stamping a stack that others hold takes it out of the running, so the loop ends.
            // With capacity 2, A (use 3, two references), B (use 5, one reference) and start 9, A
            // is stamped 9 and B is closed.
            pick->lastUse = start;
            continue;
        }
        _GTN_REMOVEOPENSTACK(victim, true);
        Release(victim);
    }
    g_stacks.entries.push_back({++g_useCounter, stack});
}

// Cards are dropped without being saved, even when the stack is not in the list. The stack's own
// reference is left to the caller.
void _GTN_REMOVEOPENSTACK(ObjectHandle stack, bool dropCards) {
    RemoveEntry(g_stacks, stack);
    if (dropCards) _GTN_CACHEREMOVESTACKCARDS(stack);
}

ObjectHandle _GTN_FINDOPENSTACK(const unsigned char* path) {
    if (!path) return nullptr;
    bool full = false;
    // A path with a separator is compared whole; without one, only the file name part of each open
    // stack is compared, and the first match in list order wins.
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
    // Adding a card counts as a use of its stack, even when card caching is off or the card is
    // then refused.
    if (ObjectRecord* r = StoreRecordOf(card))
        if (CacheEntry* s = Find(g_stacks, StackObjectOf(r))) s->lastUse = ++g_useCounter;
    if (g_dontCacheCards) return card;
    if (FindCard(card)) return card;
    // At capacity the least recently used card goes.
    if (g_cards.entries.size() >= g_cards.capacity && !g_cards.byUse.empty())
        _GTN_CACHEREMOVECARD(g_cards.byUse.front()->object, false);
    const uint64_t size = _GTN_ESTIMATECARDSIZE(card);
    if (size + g_cards.total > g_cards.budget) {
        // A card bigger than the whole budget is not kept, and empties nothing.
        if (size > g_cards.budget) return nullptr;
        // Frees just the excess: with a budget of 1000, a total of 900 and a card of 250, 150
        // bytes must go.
        if (!PurgeBytes(size + g_cards.total - g_cards.budget)) return nullptr;
    }
    // Retained only after the last refusal, so a null answer leaves no reference behind.
    Retain(card);
    std::unique_ptr<CardEntry> entry;
    if (!g_cards.spare.empty()) {
        entry = std::move(g_cards.spare.back());
        g_cards.spare.pop_back();
    } else {
        entry = std::make_unique<CardEntry>();
    }
    // The cast loses nothing, since a card that gets here is no larger than the 32-bit budget.
    entry->size = uint32_t(size);
    entry->object = card;
    if (!g_cards.spareUses.empty()) {
        // The spare node is given its new entry first, then spliced to the most recently used end
        // without an allocation.
        g_cards.spareUses.front() = entry.get();
        entry->use = g_cards.spareUses.begin();
        g_cards.byUse.splice(g_cards.byUse.end(), g_cards.spareUses, entry->use);
    } else {
        entry->use = g_cards.byUse.insert(g_cards.byUse.end(), entry.get());
    }
    g_cards.byObject.Put(card, entry.get());
    g_cards.total += size;
    g_cards.entries.push_back(std::move(entry));
    return card;
}

// A card that is not cached counts as removed. False means only that the save failed, and the card
// then stays cached.
bool _GTN_CACHEREMOVECARD(ObjectHandle object, bool saveFirst) {
    if (!FindCard(object)) return true;
    if (saveFirst && !Send<SaveObjectMethod>(object, kSelSaveObject, uint16_t(0))) return false;
    RemoveCard(object);
    return true;
}

// A hit counts as a use. The handle is lent: the cache keeps its reference and the caller gets
// none.
ObjectHandle _GTN_CACHEFINDCARD(uint16_t, uint16_t, uint32_t objectId) {
    for (const auto& e : g_cards.entries)
        if (AsPersistent(e->object)->objectId == objectId) {
            Touch(e.get());
            return e->object;
        }
    return nullptr;
}

uint32_t _GTN_CACHEGETCOUNT(void) { return uint32_t(g_cards.entries.size()); }
ObjectHandle _GTN_CACHEGETCARD(uint32_t index) {
    return index < g_cards.entries.size() ? g_cards.entries[index]->object : nullptr;
}

bool _GTN_CACHEPURGE(int32_t bytes) {
    // Zero or less empties the whole cache without saving.
    if (bytes <= 0) {
        while (!g_cards.entries.empty()) RemoveCard(g_cards.entries.front()->object);
        return true;
    }
    return PurgeBytes(uint32_t(bytes));
}

void _GTN_CACHEREMOVESTACKCARDS(ObjectHandle stack) {
    // The index moves on only when a card stays, because a removal shifts the next card into the
    // same place.
    for (size_t i = 0; i < g_cards.entries.size();) {
        ObjectHandle o = g_cards.entries[i]->object;
        if (AsPersistent(o)->owner == stack) RemoveCard(o);
        else ++i;
    }
}

bool _GTN_CACHEFLUSH(bool saveFirst) {
    bool ok = true;
    for (size_t i = 0; i < g_cards.entries.size();) {
        ObjectHandle o = g_cards.entries[i]->object;
        // A card that cannot be saved stays cached and makes the answer false, but the cards after
        // it are still handled.
        if (saveFirst && !Send<SaveObjectMethod>(o, kSelSaveObject, uint16_t(0))) {
            ok = false;
            ++i;
            continue;
        }
        RemoveCard(o);
    }
    return ok;
}

void _GTN_CACHEADDCC(ObjectHandle card, ObjectHandle component) {
    CardEntry* e = FindCard(card);
    if (!e || !component) return;
    // Taken only once the card is known to be cached; _GTN_CACHEREMOVECC or the card's removal
    // gives it back.
    Retain(component);
    if (Send<LevelMethod>(component, kSelIsBkgndObject)) e->backgroundComponents.push_back(component);
    else e->cardComponents.push_back(component);
}

void _GTN_CACHEREMOVECC(ObjectHandle component) {
    // Must pick the same list as _GTN_CACHEADDCC did. It also decides how the card is found: a
    // background component is asked for the card it is shown on, another for its master object.
    const bool background = Send<LevelMethod>(component, kSelIsBkgndObject) != 0;
    ObjectHandle card = reinterpret_cast<ObjectHandle>(
        Send<ObjectGetterMethod>(component, background ? kSelGetShownOnCard : kSelGetMasterObject));
    CardEntry* e = FindCard(card);
    // Gives back the reference that came with the getter's answer. The entry stays usable because
    // the cache holds its own reference to the card.
    Release(card);
    if (!e) return;
    auto& list = background ? e->backgroundComponents : e->cardComponents;
    auto it = std::find(list.begin(), list.end(), component);
    if (it == list.end()) return;
    list.erase(it);
    Release(component);
}

// Returns the old setting so that a caller can put it back, as the object by object stack copy
// does.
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
    // What finds keep goes first: it is read again more cheaply than a card.
    const bool released = ReleaseFindCache();
    // Capped because the purge takes a signed count: 0x90000000 would turn negative and empty the
    // cache. A request for 0 does empty it.
    _GTN_CACHEPURGE(int32_t(bytesWanted > 0x7FFFFFFF ? 0x7FFFFFFF : bytesWanted));
    // Goes by the number of cards, not the purge's answer, which is false when cards went but fell
    // short of the bytes wanted.
    return released || g_cards.entries.size() < before ? 0xFFFFFFFFu : 0;
}

}  // extern "C"
