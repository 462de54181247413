// The built-in driver's password slots: checking and setting the user and
// author passwords of an open stack's header.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"

// Slot 17: when the stack has that password (which 1: user, else author),
// asks until the typed one matches (true) or the dialog is cancelled (false);
// true at once when it has none.
bool DriverCheckPassword(BlockRecord* header, uint16_t which);
// Slot 16: sets the password from the text (empty: clears it) or, with no
// text, from the change-password dialog; false when the user cancelled, or
// when the new user password cannot be stored (see UserDigestIsStorable).
// The header is marked changed when the digest changes; the file sees it
// with the next save of the header.
bool DriverSetPassword(BlockRecord* header, uint16_t which, const unsigned char* password);
// A user password whose check value would be 0 cannot be stored: the file
// would say "no password" over a scrambled header and the stack would be lost.
bool UserDigestIsStorable(uint32_t digest);
