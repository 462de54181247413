// Whole-stack operations through the header and the card directory: a new
// order of the cards, and the two stack passwords, remembered as given while
// the stack stays open.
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
    bool moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = GetLE32(present(i));
        if (p == i) continue;
        DirectoryPosition pos;
        if (!_GTN_DIRGETREFBYNUMBER(directory, 0, int32_t(p), &pos)) break;
        if (!_GTN_DIRMOVEREF(&pos, 0, int32_t(i))) break;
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
