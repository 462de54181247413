// String handles and in-place byte edits of handles: the counted texts that
// records keep (labels, help texts) and the runs of bytes inside a handle
// that grow or shrink in place (the values of user properties).
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// Copies the handle's counted string into a 256-byte buffer; a null handle,
// or one too short for its own length byte, reads as empty.
void GetStringHandle(Handle handle, unsigned char* destination);
// Makes *slot hold the text: a new string handle, or null for an empty text
// (the old handle freed). Answers whether the text differed from the one held
// (bytes compared exactly); an equal text changes nothing. False, the slot
// unchanged, also when memory is short.
bool ReplaceStringHandle(Handle* slot, const unsigned char* text);
// Replaces `oldLength` bytes at `offset` with `newLength` bytes from `bytes`
// (zeros when null), moving what follows. False, the handle unchanged, when
// the range lies outside the handle or memory is short.
bool ReplaceHandleBytes(Handle handle, uint32_t offset, uint32_t oldLength, const void* bytes,
                        uint32_t newLength);
