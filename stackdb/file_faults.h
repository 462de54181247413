// Fault injection in the file layer, for tests of crash safety.
//
// Every host-level write that the file layer makes counts once: each call of
// _GTN_FILEWRITE and its variants, each chunk of zero filling, of file growth,
// of in-file moves and of file copies, and each truncation. Reads count the
// same way. A planned fault hits the n-th counted operation from the moment
// it was planned: that operation moves only the given number of bytes (a
// truncation fails whole) and reports the short count, so the layer reports
// 207 or 208 as for a real short transfer; writes that fall short count as a
// full disk. A sticky fault also fails every later operation of its kind, as
// if the program had stopped there: nothing after it reaches the file.
#pragma once
#include <cstdint>

// n = 1 is the next write.
void FailNthFileWrite(uint32_t n, uint32_t bytesWritten = 0, bool sticky = false);
void FailNthFileRead(uint32_t n, uint32_t bytesRead = 0, bool sticky = false);
// Drops planned faults and the free-space override and restarts both counts.
void ClearFileFaults();
// Writes and reads counted since the last ClearFileFaults.
uint32_t FileWriteCount();
uint32_t FileReadCount();
// Reads shorter than this fill a read-ahead window of this many bytes first.
inline constexpr uint32_t kReadAheadBytes = 16 * 1024;
// Reads the layer asked of the host since the last ClearFileFaults (read-ahead
// fills and reads that no window takes).
uint32_t FileHostReadCount();
// Flushes to the disk (_GTN_FILECOMMIT) since the last ClearFileFaults.
uint32_t FileCommitCount();
// Makes the free-space queries of the layer answer `bytes` (for tests of the
// full-disk checks) until ClearFileFaults.
void OverrideDiskFree(uint32_t bytes);
