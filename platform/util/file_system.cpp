/*
 * Maps small 16-bit handles to host descriptors and layers sharing modes, byte-range locks and a
 * read-only attribute over POSIX calls. Opening runs the attribute check, open, TakeSharing and
 * then NewHandle, which puts the descriptor into the openFiles table; later calls reach it again
 * through Entry, and HostCloseFile frees the slot. A failing call leaves its reason in the shared
 * lastError, which success does not clear, so GetHostFileError is meaningful only right after a
 * failure.
 */
#include "platform/util/file_system.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct LockedRange {
    uint64_t offset;
    uint64_t length;
};

struct OpenHostFile {
    int fd = -1;
    bool writable = false;
    std::string path;
    // Byte-range locks exclude every other handle, whatever its access; a
    // read-only handle takes them through a read-write descriptor of its own
    // when the file allows one (-1: not opened yet, -2: not possible).
    int lockFd = -1;
    // The ranges this handle holds now. The host lets a descriptor lock its own range again
    // without complaint, so HostLockRange needs this list to refuse overlaps.
    std::vector<LockedRange> locks;
};

// Handle n lives at index n - 1; a closed slot has fd -1 and is reused.
std::vector<OpenHostFile> openFiles;
HostFileError lastError = HostFileError::None;
int lockAttempts = 10;
int lockPauseMilliseconds = 1000;

bool Fail(HostFileError error) {
    lastError = error;
    return false;
}

HostFileError ErrorOfErrno(int error) {
    switch (error) {
    case ENOENT: return HostFileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ETXTBSY: return HostFileError::NoPermission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return HostFileError::DiskFull;
    case EAGAIN: return HostFileError::Busy;
    case EBADF: return HostFileError::BadHandle;
    default: return HostFileError::Other;
    }
}

bool FailErrno() { return Fail(ErrorOfErrno(errno)); }

// Finds the slot of a handle and records BadHandle for zero, negative, too large or closed ones.
// The pointer leads into a vector, so it must not be kept across NewHandle, whose push_back can
// move the entries.
OpenHostFile* Entry(int16_t file) {
    if (file <= 0 || size_t(file) > openFiles.size() || openFiles[size_t(file) - 1].fd < 0) {
        lastError = HostFileError::BadHandle;
        return nullptr;
    }
    return &openFiles[size_t(file) - 1];
}

// Takes ownership of fd: it lands in a slot or is closed here. The lowest closed slot is reused
// first, so with handles 1 and 3 open the next is 2. The table stops at 32767 entries, the largest
// int16_t.
int16_t NewHandle(int fd, bool writable, const std::string& path) {
    for (size_t i = 0; i < openFiles.size(); ++i) {
        if (openFiles[i].fd < 0) {
            openFiles[i] = OpenHostFile{fd, writable, path, -1, {}};
            return int16_t(i + 1);
        }
    }
    if (openFiles.size() >= 32767) {
        ::close(fd);
        Fail(HostFileError::Other);
        return kNoHostFile;
    }
    openFiles.push_back(OpenHostFile{fd, writable, path, -1, {}});
    return int16_t(openFiles.size());
}

// Looks at the owner's write bit alone, whoever the caller is, even one whom the host would let
// write.
bool HasReadOnlyAttribute(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Takes the sharing lock of a new descriptor; exclusive handles conflict with
// every other handle of the file, shared ones only with exclusive ones.
bool TakeSharing(int fd, bool exclusive) {
    // flock locks belong to the open file description, so two handles of one file conflict even
    // inside this process. LOCK_NB makes a conflict fail at once instead of waiting.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
    int error = errno;
    ::close(fd);
    return Fail(error == EWOULDBLOCK ? HostFileError::Busy : ErrorOfErrno(error));
}

// The descriptor and lock type through which a handle locks ranges.
int LockDescriptor(OpenHostFile& entry, short* type) {
    *type = F_WRLCK;
    if (entry.writable) return entry.fd;
    // Opened once and kept, because an unlock must go through the same open file description as
    // its lock. The -2 stops a refused open from being tried again, so a handle does not change
    // from shared to exclusive locks midway.
    if (entry.lockFd == -1) {
        int fd = ::open(entry.path.c_str(), O_RDWR | O_CLOEXEC);
        entry.lockFd = fd >= 0 ? fd : -2;
    }
    if (entry.lockFd >= 0) return entry.lockFd;
    *type = F_RDLCK;
    return entry.fd;
}

// Ranges are half-open: offset 0 length 10 and offset 10 length 5 only touch, so they do not
// overlap. The sums cannot wrap, since HostLockRange checks both ranges against INT64_MAX first.
bool Overlaps(const LockedRange& r, uint64_t offset, uint64_t length) {
    return offset < r.offset + r.length && r.offset < offset + length;
}

// Uses open file description locks. Unlike process-owned fcntl locks, they conflict between two
// descriptors of one process and are not lost when another descriptor of the file is closed.
bool SetRangeLock(int fd, short type, uint64_t offset, uint64_t length) {
    struct flock request = {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = off_t(offset);
    request.l_len = off_t(length);
    // F_OFD_SETLK fails with EINVAL unless the pid is zero.
    request.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &request) == 0;
}

}  // namespace

HostFileError GetHostFileError() { return lastError; }

int16_t HostCreateFile(const std::string& path) {
    struct stat st;
    // A failing stat is no error here: the file may not exist yet, and open reports any real
    // obstacle.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || HasReadOnlyAttribute(st)) {
            Fail(HostFileError::NoPermission);
            return kNoHostFile;
        }
    }
    // Truncate only once the file is ours: a file that another handle holds
    // stays as it is.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        FailErrno();
        return kNoHostFile;
    }
    if (!TakeSharing(fd, true)) return kNoHostFile;
    if (::ftruncate(fd, 0) != 0) {
        FailErrno();
        ::close(fd);
        return kNoHostFile;
    }
    return NewHandle(fd, true, path);
}

int16_t HostOpenFile(const std::string& path, HostOpenMode mode) {
    // Both write modes are exclusive, so this one flag picks the attribute check, the sharing lock
    // and the handle's writable mark.
    bool writes = mode != HostOpenMode::ReadDenyWrite;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        FailErrno();
        return kNoHostFile;
    }
    if (S_ISDIR(st.st_mode) || (writes && HasReadOnlyAttribute(st))) {
        Fail(HostFileError::NoPermission);
        return kNoHostFile;
    }
    int flags = mode == HostOpenMode::ReadWriteExclusive ? O_RDWR
                : mode == HostOpenMode::WriteExclusive   ? O_WRONLY
                                                         : O_RDONLY;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        FailErrno();
        return kNoHostFile;
    }
    if (!TakeSharing(fd, writes)) return kNoHostFile;
    return NewHandle(fd, writes, path);
}

bool HostCloseFile(int16_t file) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return false;
    int fd = entry->fd;
    // Closing lockFd releases the range locks taken through it; nothing unlocks them one by one.
    if (entry->lockFd >= 0) ::close(entry->lockFd);
    *entry = OpenHostFile{};
    // The descriptor is gone even when close reports an error; the handle is free.
    if (::close(fd) != 0) return FailErrno();
    return true;
}

bool HostIsOpenFile(int16_t file) {
    // Entry records BadHandle for a closed handle, but asking is no failure, so the earlier error
    // is put back.
    HostFileError saved = lastError;
    bool open = Entry(file) != nullptr;
    lastError = saved;
    return open;
}

int64_t HostRead(int16_t file, void* buffer, uint32_t count) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return -1;
    auto* at = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(entry->fd, at + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno();
            // Bytes that arrived before the error still count; the reason for the short answer is
            // in lastError.
            return done == 0 ? -1 : int64_t(done);
        }
        if (n == 0) break;
        done += uint32_t(n);
    }
    return done;
}

int64_t HostReadAt(int16_t file, int64_t offset, void* buffer, uint32_t count) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return -1;
    if (offset < 0) {
        Fail(HostFileError::Other);
        return -1;
    }
    auto* at = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // pread takes its offset explicitly and leaves the position used by HostRead and HostSeek
        // alone. After 100 bytes from offset 4096, the next round asks for offset 4196.
        ssize_t n = ::pread(entry->fd, at + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno();
            return done == 0 ? -1 : int64_t(done);
        }
        if (n == 0) break;
        done += uint32_t(n);
    }
    return done;
}

namespace {

// Writes until everything moved, a full disk or an error; `put` writes
// from the given bytes, `done` of them already written.
template <class Put>
int64_t WriteAll(const void* buffer, uint32_t count, Put put) {
    const auto* at = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = put(at + done, count - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno();
            return done == 0 ? -1 : int64_t(done);
        }
        // A write that moves nothing is taken as a full disk; without the break the loop could run
        // for ever. The answer is then done, which may be 0 rather than -1.
        if (n == 0) {
            Fail(HostFileError::DiskFull);
            break;
        }
        done += uint32_t(n);
    }
    return done;
}

}  // namespace

int64_t HostWriteAt(int16_t file, int64_t offset, const void* buffer, uint32_t count) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return -1;
    if (offset < 0) {
        Fail(HostFileError::Other);
        return -1;
    }
    return WriteAll(buffer, count, [&](const uint8_t* from, uint32_t n, uint32_t done) {
        return ::pwrite(entry->fd, from, n, off_t(offset + done));
    });
}

int64_t HostWrite(int16_t file, const void* buffer, uint32_t count) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return -1;
    return WriteAll(buffer, count, [&](const uint8_t* from, uint32_t n, uint32_t) { return ::write(entry->fd, from, n); });
}

int64_t HostSeek(int16_t file, int64_t offset, int origin) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return -1;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        Fail(HostFileError::Other);
        return -1;
    }
    off_t at = ::lseek(entry->fd, off_t(offset), whence);
    if (at < 0) {
        FailErrno();
        return -1;
    }
    return int64_t(at);
}

bool HostTruncate(int16_t file, uint64_t length) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return false;
    if (::ftruncate(entry->fd, off_t(length)) != 0) return FailErrno();
    return true;
}

bool HostFlush(int16_t file) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return false;
    if (::fsync(entry->fd) != 0) return FailErrno();
    return true;
}

bool HostLockRange(int16_t file, uint64_t offset, uint64_t length) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return false;
    // fcntl reads a length of 0 as everything from the offset onward, so an empty range must stop
    // here.
    if (length == 0) return true;
    // Keeps offset + length within a signed off_t. It subtracts because the unsigned sum could
    // wrap, and tests the offset first so that the subtraction cannot.
    if (offset > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) - offset) {
        return Fail(HostFileError::Other);
    }
    // A range that this handle holds already cannot be locked again.
    for (const LockedRange& r : entry->locks) {
        if (Overlaps(r, offset, length)) return Fail(HostFileError::Busy);
    }
    short type;
    int fd = LockDescriptor(*entry, &type);
    // Pauses between tries but not after the last one: with the starting values of 10 tries and
    // 1000 ms, a range that stays busy fails after nine pauses, about nine seconds. The calling
    // thread sleeps meanwhile.
    for (int attempt = 0;; ++attempt) {
        if (SetRangeLock(fd, type, offset, length)) break;
        if (errno != EAGAIN && errno != EACCES) return FailErrno();
        if (attempt + 1 >= lockAttempts) return Fail(HostFileError::Busy);
        std::this_thread::sleep_for(std::chrono::milliseconds(lockPauseMilliseconds));
    }
    entry->locks.push_back(LockedRange{offset, length});
    return true;
}

bool HostUnlockRange(int16_t file, uint64_t offset, uint64_t length) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return false;
    if (length == 0) return true;
    for (size_t i = 0; i < entry->locks.size(); ++i) {
        // Part of a locked range, or two neighbours joined, matches nothing and ends in Other, so
        // the list mirrors the host's locks.
        if (entry->locks[i].offset == offset && entry->locks[i].length == length) {
            short type;
            int fd = LockDescriptor(*entry, &type);
            if (!SetRangeLock(fd, F_UNLCK, offset, length)) return FailErrno();
            // Erased only after the host has released the range, so a failed unlock can be tried
            // again.
            entry->locks.erase(entry->locks.begin() + ptrdiff_t(i));
            return true;
        }
    }
    return Fail(HostFileError::Other);
}

void SetHostLockRetries(int attempts, int millisecondsApart) {
    lockAttempts = attempts < 1 ? 1 : attempts;
    lockPauseMilliseconds = millisecondsApart < 0 ? 0 : millisecondsApart;
}

bool HostFreeBytesOfFile(int16_t file, uint64_t* bytes) {
    OpenHostFile* entry = Entry(file);
    if (entry == nullptr) return false;
    struct statvfs vfs;
    if (::fstatvfs(entry->fd, &vfs) != 0) return FailErrno();
    *bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
    return true;
}

bool HostDeleteFile(const std::string& path) {
    struct stat st;
    // lstat looks at a symbolic link itself: unlink removes the link, so its target's attribute
    // has no say.
    if (::lstat(path.c_str(), &st) != 0) return FailErrno();
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && HasReadOnlyAttribute(st))) {
        return Fail(HostFileError::NoPermission);
    }
    if (::unlink(path.c_str()) != 0) return FailErrno();
    return true;
}

bool HostRenameFile(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return FailErrno();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two errors can mean that no-replace renames are unsupported. A taken name gives
    // EEXIST, which becomes NoPermission, the same answer as the check below.
    if (errno != EINVAL && errno != ENOSYS) return FailErrno();
    // File systems without no-replace renames: check, then rename.
    if (::lstat(to.c_str(), &st) == 0) return Fail(HostFileError::NoPermission);
    if (::rename(from.c_str(), to.c_str()) != 0) return FailErrno();
    return true;
}

bool HostGetReadOnly(const std::string& path, bool* readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FailErrno();
    *readOnly = HasReadOnlyAttribute(st);
    return true;
}

bool HostSetReadOnly(const std::string& path, bool readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FailErrno();
    mode_t mode = st.st_mode & 07777;
    // Setting clears all three write bits, while clearing gives back only the owner's: 0664
    // becomes 0444 and then 0644.
    mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) return FailErrno();
    return true;
}

std::string HostCurrentDirectory() {
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        FailErrno();
        return std::string();
    }
    return std::string(buffer.data());
}

bool HostChangeDirectory(const std::string& path) {
    if (::chdir(path.c_str()) != 0) return FailErrno();
    return true;
}

std::string HostTempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    if (tmp != nullptr && tmp[0] != '\0' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    return "/tmp";
}

std::string HostAbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    // If links cannot be resolved, the textual form serves instead: "." and ".." are removed
    // without following any link.
    return error ? absolute.lexically_normal().string() : canonical.string();
}

bool HostIsRemovableMedium(const std::string& path) {
    struct stat st;
    if (::stat(HostAbsolutePath(path).c_str(), &st) != 0) return true;
    unsigned int major = major(st.st_dev);
    unsigned int minor = minor(st.st_dev);
    // Device number 0 belongs to memory and network file systems: no medium to remove.
    if (major == 0) return false;
    std::error_code error;
    // For device 8:1 this follows the sysfs link to a folder such as block/sda/sda1, whose parent
    // belongs to the whole disk.
    std::filesystem::path device = std::filesystem::canonical(
        "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), error);
    if (error) return true;
    // A partition's flag lives with its disk, one folder up.
    if (!std::filesystem::exists(device / "removable")) device = device.parent_path();
    std::ifstream flag(device / "removable");
    int removable = -1;
    if (!(flag >> removable)) return true;
    return removable != 0;
}
