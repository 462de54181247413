// Host files behind the system's 16-bit file handles.
//
// The system names open files by small 16-bit handles (-1: failure), as the
// old file functions did; this layer maps them to host descriptors and gives
// the old semantics the callers rely on: sharing modes between programs,
// byte-range locks that conflict between handles, a read-only attribute that
// stops deletion, renames that never replace a file. Paths here are host
// paths (UTF-8); paths.h translates the system's names into them.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int16_t kNoHostFile = -1;

// Sharing between programs: exclusive handles exclude every other handle of
// the file, deny-write handles exclude writers only.
enum class HostOpenMode {
    ReadWriteExclusive,
    ReadDenyWrite,
    WriteExclusive,
};

// What went wrong in the last failed call, as far as callers tell failures apart.
enum class HostFileError {
    None,
    NotFound,       // the file does not exist (its folder does)
    NoPermission,   // refused: permissions, read-only attribute, a name that exists
    DiskFull,
    Busy,           // another handle holds the file or the byte range
    BadHandle,
    Other,          // anything else, a path through a non-folder included
};
HostFileError GetHostFileError();

// Creates the file, or empties an existing one, and opens it read-write,
// exclusive. An existing file that another handle holds is left untouched.
int16_t HostCreateFile(const std::string& path);
int16_t HostOpenFile(const std::string& path, HostOpenMode mode);
bool HostCloseFile(int16_t file);
bool HostIsOpenFile(int16_t file);

// Transfers at the current position; they keep going until everything moved,
// the end of the file or an error. The answer is the bytes moved, -1 on error
// before anything moved.
int64_t HostRead(int16_t file, void* buffer, uint32_t count);
int64_t HostWrite(int16_t file, const void* buffer, uint32_t count);
// A read or write at a file offset that leaves the position where it stood.
int64_t HostReadAt(int16_t file, int64_t offset, void* buffer, uint32_t count);
int64_t HostWriteAt(int16_t file, int64_t offset, const void* buffer, uint32_t count);
// origin 0 start, 1 current position, 2 end. The new position, or -1.
int64_t HostSeek(int16_t file, int64_t offset, int origin);
// Cuts or extends (with zeros) the file; the position is unchanged.
bool HostTruncate(int16_t file, uint64_t length);
bool HostFlush(int16_t file);

// Byte-range locks, exclusive between handles of this and other processes
// whatever their access (a read-only handle of a file it may not write takes
// shared ones). A range held by another handle makes the lock wait and retry;
// after the retries it fails with Busy, at once when the handle itself holds
// an overlapping range. Unlocking must name a range exactly as it was locked.
bool HostLockRange(int16_t file, uint64_t offset, uint64_t length);
bool HostUnlockRange(int16_t file, uint64_t offset, uint64_t length);
// How often a busy lock is tried before it fails (at least once) and how long
// it waits between tries.
void SetHostLockRetries(int attempts, int millisecondsApart);

// Free bytes for an unprivileged writer on the file system of an open file;
// false when the host cannot tell. (Paths: GetVolumeFreeSpace of paths.h.)
bool HostFreeBytesOfFile(int16_t file, uint64_t* bytes);

// Refuses files with the read-only attribute (NoPermission), as the old file
// system did.
bool HostDeleteFile(const std::string& path);
// Renames or moves within one file system; never replaces an existing file.
bool HostRenameFile(const std::string& from, const std::string& to);
// The read-only attribute is the owner's missing write permission.
bool HostGetReadOnly(const std::string& path, bool* readOnly);
bool HostSetReadOnly(const std::string& path, bool readOnly);

// The current folder (empty when the host cannot tell) and changing it.
std::string HostCurrentDirectory();
bool HostChangeDirectory(const std::string& path);
// The host's folder for temporary files ($TMPDIR, else /tmp).
std::string HostTempDirectory();
// The absolute form of a path: made absolute against the current folder, "."
// and ".." resolved, symbolic links followed where the path exists.
std::string HostAbsolutePath(const std::string& path);
// True when the medium that holds the path is removable, and when the host
// cannot tell.
bool HostIsRemovableMedium(const std::string& path);
