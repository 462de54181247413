// Script files: the text files that scripts open, read, write and close by
// name. Each open file has a file reference (1..32767; 0 is none); the
// script-file table keeps the names under which scripts opened them.
#pragma once
#include <cstdint>

using FileRef = int16_t;
constexpr FileRef kNoFileRef = 0;

// Access modes of OpenScriptFile.
enum ScriptFileMode : int {
    kFileModeAny = 0,      // read and write; made when absent
    kFileModeRead = 1,     // read only; must exist
    kFileModeWrite = 2,    // write only; made when absent, never cut on opening
    kFileModeUpdate = 3,   // read and write; must exist
};

enum SeekOrigin : int {
    kSeekFromStart = 0,
    kSeekFromCurrent = 1,
    kSeekFromEnd = 2,
};

// Opens the file a counted name in the system's character set names (the
// name is translated as paths.h describes). A file is opened at its start.
// Answers kNoFileRef when it cannot be opened, when the name is a folder, or
// for an unknown mode.
FileRef OpenScriptFile(const unsigned char* path, int mode);

// The names scripts opened files under; names match without regard to
// letter case. RegisterOpenFile is false when the name is taken already or
// the reference is not open.
bool RegisterOpenFile(const unsigned char* name, FileRef ref);
// The reference registered under the name; kNoFileRef when none.
FileRef FindOpenFile(const unsigned char* name);
// Takes the name out of the table (the file stays open); its reference, or
// kNoFileRef when the name was not there.
FileRef RemoveOpenFile(const unsigned char* name);

// Reads up to count bytes at the file's position; the bytes read (fewer at
// the end of the file), -1 on failure or for a reference that is not open.
int32_t ReadFileBytes(FileRef ref, void* buffer, uint32_t count);
// Writes count bytes at the file's position; the bytes written, -1 on failure.
int32_t WriteFileBytes(FileRef ref, const void* buffer, uint32_t count);
// Moves the position; the new position from the start, -1 on failure (a
// position before the start fails and leaves the position unchanged).
int64_t SeekFile(FileRef ref, int64_t offset, int origin);
// The file's length; -1 for a reference that is not open.
int64_t GetFileLength(FileRef ref);
// Cuts the file off at its current position.
bool SetFileEndHere(FileRef ref);
// Closes the file and forgets every name registered for it; false when the
// reference was not open.
bool CloseFileRef(FileRef ref);
// Closes every open script file and empties the name table.
void CloseAllScriptFiles();
int CountOpenScriptFiles();
