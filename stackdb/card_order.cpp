// Whole-stack operations through the header and the card directory: a new
// order of the cards, and the two stack passwords, remembered as given while
// the stack stays open.
#include <vector>

#include "platform/util/handles.h"
#include "stackdb/format/password_slots.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

uint8_t GivenBit(uint16_t type) {
    return type == kPasswordUser ? kUserPasswordGiven : kAuthorPasswordGiven;
}

// The driver's check when the password is not yet known to be given.
bool VerifyPassword(ObjectRecord* header, uint16_t type) {
    if (header->flags & GivenBit(type)) return true;
    StackFormatDriver* driver = header->owner;
    if (!driver || !driver->DriverCheckPassword || !driver->DriverCheckPassword(header, type))
        return false;
    header->flags |= GivenBit(type);
    return true;
}

// Whether the elements name every card number below the count once.
bool IsPermutation(const uint8_t* elements, uint32_t count) {
    std::vector<bool> seen(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t number = GetLE32(elements + kCardOrderElementSize * (i + 1));
        if (number >= count || seen[number]) return false;
        seen[number] = true;
    }
    return true;
}

}  // namespace

extern "C" {

void _GTN_REORDERCARDS(ObjectHandle stack, Handle order) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header || !order) return;
    BlockRecord* directory = GetCardDirectory(stack, false);
    if (!directory) return;
    const uint32_t count = RecordU32(header, kHeaderCardCount);
    // The array must hold the unread first element and one per card; a short
    // one is the caller's mistake and must not be read past its end.
    if (uint64_t(GetHandleSize(order)) < uint64_t(kCardOrderElementSize) * (uint64_t(count) + 1))
        return;
    uint8_t* elements = static_cast<uint8_t*>(LockHandle(order));
    auto present = [&](uint32_t number) { return elements + kCardOrderElementSize * (number + 1); };
    // Each element names a card by its number before the reorder. Moving the
    // card for new number i to place i shifts the cards not yet placed, in
    // their old order, one place on; so a card's present place is i plus the
    // count of cards not yet placed whose old number is lower. A tree of
    // counts answers that in log n steps; the element gets the present place
    // written back as the step-by-step adjustment would leave it.
    std::vector<uint32_t> unplaced;
    if (IsPermutation(elements, count)) {
        unplaced.assign(count + 1, 0);
        for (uint32_t n = 1; n <= count; ++n) {
            unplaced[n] += 1;
            if (const uint32_t up = n + (n & (~n + 1)); up <= count) unplaced[up] += unplaced[n];
        }
    }
    auto lowerUnplaced = [&](uint32_t number) {   // unplaced cards with an old number below this one
        uint32_t sum = 0;
        for (uint32_t n = number; n > 0; n -= n & (~n + 1)) sum += unplaced[n];
        return sum;
    };
    auto markPlaced = [&](uint32_t number) {
        for (uint32_t n = number + 1; n <= count; n += n & (~n + 1)) unplaced[n] -= 1;
    };
    bool moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t p = GetLE32(present(i));
        if (!unplaced.empty()) {
            const uint32_t old = p;
            p = i + lowerUnplaced(old);
            markPlaced(old);
            PutLE32(present(i), p);
        }
        if (p == i) continue;
        DirectoryPosition pos;
        if (!_GTN_DIRGETREFBYNUMBER(directory, 0, int32_t(p), &pos)) break;
        if (!_GTN_DIRMOVEREF(&pos, 0, int32_t(i))) break;
        // An array that is no permutation of the card numbers is adjusted
        // step by step, as before.
        if (unplaced.empty())
            for (uint32_t k = i + 1; k < count; ++k) {
                const uint32_t q = GetLE32(present(k));
                if (q < p) PutLE32(present(k), q + 1);
            }
        moved = true;
    }
    UnlockHandle(order);
    if (moved) SetRecordChanged(header, kChangedCards);
}

bool _GTN_VERIFYSTACKPASSWORD(ObjectHandle stack, uint16_t type) {
    ObjectRecord* header = StoreRecordOf(stack);
    return header && VerifyPassword(header, type);
}

bool _GTN_CHANGESTACKPASSWORD(ObjectHandle stack, uint16_t type, const unsigned char* password) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header || !VerifyPassword(header, type)) return false;
    StackFormatDriver* driver = header->owner;
    if (!driver || !driver->DriverSetPassword || !driver->DriverSetPassword(header, type, password))
        return false;
    header->flags |= GivenBit(type);
    return true;
}

bool _GTN_HASSTACKPASSWORD(ObjectHandle stack, uint16_t type) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return false;
    return RecordU32(header, type == kPasswordUser ? kHeaderUserPassword : kHeaderAuthorPassword) != 0;
}

}  // extern "C"
