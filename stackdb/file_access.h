// What the file layer offers the rest of the library beyond its exports.
#pragma once
#include <cstdint>

// Creates the file for a new stack and opens it read-write, like
// _GTN_FILECREATE, but never empties a file that holds something other than
// a stack: an existing file must be empty or start like a stack (zero
// preamble, header block type, signature), else -1 and 201.
int16_t CreateNewStackFile(const unsigned char* path);

// Changes whenever a file changes through this layer (any write or
// truncation, through any handle): what was read before may be stale.
uint64_t FileChangeStamp();
