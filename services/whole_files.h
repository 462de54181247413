// Text files read whole for the text fields' import: at most a limit of
// bytes, the Windows line ends and characters turned into the system's.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// A new handle of the file's first `limit` bytes, converted as
// ConvertLineEnds does from Windows (services/char_translation.h); null
// with error 166 pending (SetUtilityError) for a file that cannot be
// opened, 24 when memory is short, and null without an error for an empty
// file. A read that ends early keeps what was read.
Handle ReadWholeFile(const unsigned char* path, uint32_t limit);
