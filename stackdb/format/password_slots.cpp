/*
 * Checks and sets the two passwords of an open stack by comparing and storing digests in its
 * header record, where 0 stands for no password. A new digest reaches the record only after the
 * dialog and the storable test have passed, so a refused or cancelled change leaves the header as
 * it was.
 */
#include "stackdb/format/password_slots.h"

#include "stackdb/keva_constants.h"
#include "stackdb/password_dialogs.h"
#include "stackdb/passwords.h"

namespace {

// While the stack is open the user field holds the digest itself.
uint32_t FieldOf(uint16_t which) { return which == kPasswordUser ? kHeaderUserPassword : kHeaderAuthorPassword; }

}  // namespace

bool UserDigestIsStorable(uint32_t digest) { return digest == 0 || PasswordCheckValue(digest) != 0; }

bool DriverCheckPassword(BlockRecord* header, uint16_t which) {
    uint32_t stored = RecordU32(header, FieldOf(which));
    if (stored == 0) return true;
    uint16_t prompt = which == kPasswordUser ? kStrPromptUserPassword : kStrPromptAuthorPassword;
    for (;;) {
        uint32_t typed = 0;
        if (!AskPassword(prompt, &typed)) return false;
        if (typed == stored) return true;
        SayPasswordWrong();
    }
}

bool DriverSetPassword(BlockRecord* header, uint16_t which, const unsigned char* password) {
    uint32_t digest = 0;
    if (password != nullptr) {
        digest = PasswordDigest(password, true);
    } else {
        uint16_t prompt = which == kPasswordUser ? kStrPromptNewUserPassword : kStrPromptNewAuthorPassword;
        if (!AskNewPassword(prompt, &digest)) return false;
    }
    // Digest 0 passes this test, since it clears the password.
    if (which == kPasswordUser && !UserDigestIsStorable(digest)) return false;
    // Setting the same password again does not mark the header, so it causes no write.
    if (digest != RecordU32(header, FieldOf(which))) {
        SetRecordU32(header, FieldOf(which), digest);
        _GTN_SETBLOCKDIRTY(header, true);
    }
    return true;
}
