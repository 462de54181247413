// Cards by position (first, last, middle, any, previous and next with
// wrapping) among all cards, one background's cards or the marked ones, and
// the marks of the card directory as a whole.
#include "platform/util/random.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

namespace {

uint32_t KeyOf(ObjectHandle background) {
    return background ? AsPersistent(background)->objectId : 0;
}

// Calls f(number among all entries, key, flags byte) for every entry of the
// card directory, in order; false when a block could not be read.
template <class F>
bool EachCardEntry(ObjectHandle stack, F&& f) {
    BlockRecord* directory = GetCardDirectory(stack, false);
    if (!directory) return false;
    int32_t number = 0;
    for (BlockRecord* b = directory; b;) {
        if (!EnsureEntryTable(b)) return false;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j, ++number) {
            const uint32_t at = kEntryFirst + kEntrySize * j;
            if (!f(number, RecordU32(b, at + kDirEntryKey), RecordBytes(b, at + kDirEntryFlags), b))
                return true;
        }
        bool failed = false;
        b = DirNextBlock(directory, b, &failed);
        if (failed) return false;
    }
    return true;
}

bool KeyMatches(uint32_t wanted, uint32_t key) { return wanted == 0 || wanted == key; }

// Number among all cards of the n-th marked card of the key (-1: the last);
// -1 when there is none.
int32_t MarkedEntryNumber(ObjectHandle stack, int32_t n, uint32_t key) {
    int32_t seen = 0, found = -1;
    EachCardEntry(stack, [&](int32_t number, uint32_t k, uint8_t* flags, BlockRecord*) {
        if (!KeyMatches(key, k) || !(*flags & kEntryMarked)) return true;
        if (n < 0 || seen == n) found = number;
        ++seen;
        return n < 0 || found < 0;
    });
    return found;
}

// Marked cards of the key up to and including the card's entry, and whether
// the card itself is marked; false when the card has no entry.
bool MarkedUpTo(ObjectHandle card, uint32_t key, int32_t* count, bool* marked) {
    ObjectRecord* record = StoreRecordOf(card);
    if (!record) return false;
    DirectoryPosition pos;
    if (!FindCardEntry(card, 0, &pos)) return false;
    const int32_t own = int32_t(pos.ordinal);
    *count = 0;
    *marked = false;
    EachCardEntry(StackObjectOf(record), [&](int32_t number, uint32_t k, uint8_t* flags, BlockRecord*) {
        if (number > own) return false;
        if (KeyMatches(key, k) && (*flags & kEntryMarked)) {
            ++*count;
            if (number == own) *marked = true;
        }
        return true;
    });
    return true;
}

}  // namespace

extern "C" {

ObjectHandle _GTN_GETCARDBYPOSITION(ObjectHandle stack, ObjectHandle current,
                                    ObjectHandle background, uint16_t position) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return nullptr;
    if (position == kPositionGiven) {
        Retain(current);
        return current;
    }
    const int32_t n = int32_t(background ? _GTN_GETBKGNDCARDCOUNT(background)
                                         : RecordU32(header, kHeaderCardCount));
    if (n <= 0) return nullptr;
    int32_t number = 0;
    switch (position) {
    case kPositionFirst: number = 0; break;
    case kPositionLast: number = n - 1; break;
    case kPositionMiddle: number = (n + 1) / 2 - 1; break;
    case kPositionAny: number = RandomUpTo(n) - 1; break;
    case kPositionPrevious: {
        const int32_t at = _GTN_GETCARDNUMBER(current, KeyOf(background));
        number = at <= 0 ? n - 1 : at - 1;
        break;
    }
    default: {   // next, and every word without a meaning of its own
        const int32_t at = _GTN_GETCARDNUMBER(current, KeyOf(background));
        number = at < 0 || at + 1 >= n ? 0 : at + 1;
        break;
    }
    }
    return _GTN_GETCARDBYNUMBER(stack, number, background);
}

uint32_t _GTN_GETMARKEDCARDCOUNT(ObjectHandle stack, ObjectHandle background) {
    if (!StoreRecordOf(stack)) return 0;
    const uint32_t key = KeyOf(background);
    uint32_t count = 0;
    EachCardEntry(stack, [&](int32_t, uint32_t k, uint8_t* flags, BlockRecord*) {
        if (KeyMatches(key, k) && (*flags & kEntryMarked)) ++count;
        return true;
    });
    return count;
}

ObjectHandle _GTN_GETMARKEDCARDBYNUMBER(ObjectHandle stack, int32_t n, ObjectHandle background) {
    if (!StoreRecordOf(stack)) return nullptr;
    const int32_t number = MarkedEntryNumber(stack, n, KeyOf(background));
    return number < 0 ? nullptr : _GTN_GETCARDBYNUMBER(stack, number, nullptr);
}

int32_t _GTN_GETMARKNUMBER(ObjectHandle card) {
    int32_t count = 0;
    bool marked = false;
    return MarkedUpTo(card, 0, &count, &marked) ? count - 1 : -1;
}

ObjectHandle _GTN_GETMARKEDCARDBYPOSITION(ObjectHandle stack, ObjectHandle current,
                                          ObjectHandle background, uint16_t position) {
    if (!StoreRecordOf(stack)) return nullptr;
    if (position == kPositionGiven) {
        Retain(current);
        return current;
    }
    const uint32_t key = KeyOf(background);
    const int32_t m = int32_t(_GTN_GETMARKEDCARDCOUNT(stack, background));
    if (m <= 0) return nullptr;
    int32_t n = 0;
    switch (position) {
    case kPositionFirst: n = 0; break;
    case kPositionLast: n = m - 1; break;
    case kPositionMiddle: n = (m + 1) / 2 - 1; break;
    case kPositionAny: n = RandomUpTo(m) - 1; break;
    case kPositionNext: {
        int32_t upTo = 0;
        bool marked = false;
        if (!MarkedUpTo(current, key, &upTo, &marked)) upTo = 0;
        n = upTo >= m ? 0 : upTo;   // the first marked card after the current one
        break;
    }
    default: {   // previous, and every word without a meaning of its own
        int32_t upTo = 0;
        bool marked = false;
        if (!MarkedUpTo(current, key, &upTo, &marked)) upTo = 0;
        const int32_t before = marked ? upTo - 1 : upTo;   // marked cards before the current one
        n = before <= 0 ? m - 1 : before - 1;
        break;
    }
    }
    return _GTN_GETMARKEDCARDBYNUMBER(stack, n, background);
}

void _GTN_MARKALLCARDS(ObjectHandle stack, bool mark) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return;
    // The whole directory is read first, so that no block stays a stub.
    BlockRecord* directory = GetCardDirectory(stack, false);
    for (BlockRecord* b = directory; b; b = DirNextBlock(directory, b))
        if (!EnsureWhole(b)) return;
    bool changed = false;
    EachCardEntry(stack, [&](int32_t, uint32_t, uint8_t* flags, BlockRecord* block) {
        const uint8_t wanted = mark ? uint8_t(*flags | kEntryMarked) : uint8_t(*flags & ~kEntryMarked);
        if (wanted != *flags) {
            *flags = wanted;
            _GTN_SETBLOCKDIRTY(block, true);
            changed = true;
        }
        return true;
    });
    if (changed) SetRecordChanged(header, kChangedCards);
}

}  // extern "C"
