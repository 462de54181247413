/*
 * Keeps script files in one table: a map from file reference to descriptor, and a separate list of
 * names. OpenScriptFile only makes the reference; RegisterOpenFile attaches a name afterwards, so
 * a file may be open under no name or several. The byte and position calls look the reference up
 * with Find and fail when it is unknown. Closing removes a reference together with its names.
 */
#include "platform/util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/util/paths.h"
#include "platform/util/pstring.h"

namespace {

struct OpenFile {
    int fd;
    int mode;
};

struct NamedFile {
    std::vector<unsigned char> name;   // counted
    FileRef ref;
};

// The script-file table: open files by reference, and the names scripts gave.
struct ScriptFileTable {
    std::map<FileRef, OpenFile> files;
    std::vector<NamedFile> names;
};

ScriptFileTable table;

constexpr FileRef kLastFileRef = 32767;

OpenFile* Find(FileRef ref) {
    auto it = table.files.find(ref);
    return it == table.files.end() ? nullptr : &it->second;
}

// Finds the lowest unused reference. The map runs through its keys in ascending order, so the
// first key that differs from the counter marks a gap: with 1, 2 and 4 open the answer is 3. The
// limit is tested before the increment, which would leave the int16_t range.
FileRef FreeRef() {
    FileRef ref = 1;
    for (const auto& [used, file] : table.files) {
        if (used != ref) break;
        if (ref == kLastFileRef) return kNoFileRef;
        ++ref;
    }
    return ref;
}

std::vector<NamedFile>::iterator FindName(const unsigned char* name) {
    for (auto it = table.names.begin(); it != table.names.end(); ++it) {
        if (EqualPStringsByMode(it->name.data(), name, kCompareIgnoreCase)) return it;
    }
    return table.names.end();
}

int OpenFlags(int mode) {
    switch (mode) {
        case kFileModeAny: return O_RDWR | O_CREAT;
        case kFileModeRead: return O_RDONLY;
        case kFileModeWrite: return O_WRONLY | O_CREAT;
        case kFileModeUpdate: return O_RDWR;
        default: return -1;
    }
}

}  // namespace

FileRef OpenScriptFile(const unsigned char* path, int mode) {
    int flags = OpenFlags(mode);
    if (path == nullptr || path[0] == 0 || flags < 0) return kNoFileRef;
    // A reference is secured before open, so a full table cannot leave a newly created file
    // behind.
    FileRef ref = FreeRef();
    if (ref == kNoFileRef) return kNoFileRef;
    std::string hostPath = TranslateCountedPath(path);
    int fd = open(hostPath.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return kNoFileRef;
    struct stat st;
    // A folder opens without error in read mode, so it has to be recognised here.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return kNoFileRef;
    }
    table.files[ref] = OpenFile{fd, mode};
    return ref;
}

bool RegisterOpenFile(const unsigned char* name, FileRef ref) {
    if (name == nullptr || Find(ref) == nullptr || FindName(name) != table.names.end()) return false;
    // Copies the length byte and the characters, name[0] + 1 bytes: a three-letter name takes 4.
    // The caller's buffer need not outlive the call.
    table.names.push_back(NamedFile{std::vector<unsigned char>(name, name + name[0] + 1), ref});
    return true;
}

FileRef FindOpenFile(const unsigned char* name) {
    if (name == nullptr) return kNoFileRef;
    auto it = FindName(name);
    return it == table.names.end() ? kNoFileRef : it->ref;
}

FileRef RemoveOpenFile(const unsigned char* name) {
    if (name == nullptr) return kNoFileRef;
    auto it = FindName(name);
    if (it == table.names.end()) return kNoFileRef;
    FileRef ref = it->ref;
    table.names.erase(it);
    return ref;
}

int32_t ReadFileBytes(FileRef ref, void* buffer, uint32_t count) {
    OpenFile* file = Find(ref);
    if (file == nullptr || count > uint32_t(INT32_MAX)) return -1;
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = read(file->fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // An error answers -1 even after some bytes have arrived, and the position has then moved
        // past them.
        if (n < 0) return -1;
        if (n == 0) break;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t WriteFileBytes(FileRef ref, const void* buffer, uint32_t count) {
    OpenFile* file = Find(ref);
    if (file == nullptr || count > uint32_t(INT32_MAX)) return -1;
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(file->fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since repeating a write that moves nothing could loop for
        // ever.
        if (n <= 0) return -1;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int64_t SeekFile(FileRef ref, int64_t offset, int origin) {
    OpenFile* file = Find(ref);
    if (file == nullptr) return -1;
    int whence;
    switch (origin) {
        case kSeekFromStart: whence = SEEK_SET; break;
        case kSeekFromCurrent: whence = SEEK_CUR; break;
        case kSeekFromEnd: whence = SEEK_END; break;
        default: return -1;
    }
    off_t result = lseek(file->fd, off_t(offset), whence);
    return result < 0 ? -1 : int64_t(result);
}

int64_t GetFileLength(FileRef ref) {
    OpenFile* file = Find(ref);
    struct stat st;
    if (file == nullptr || fstat(file->fd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool SetFileEndHere(FileRef ref) {
    OpenFile* file = Find(ref);
    if (file == nullptr) return false;
    // A seek by 0 moves nothing and just reports the position.
    off_t here = lseek(file->fd, 0, SEEK_CUR);
    return here >= 0 && ftruncate(file->fd, here) == 0;
}

bool CloseFileRef(FileRef ref) {
    OpenFile* file = Find(ref);
    if (file == nullptr) return false;
    close(file->fd);
    table.files.erase(ref);
    // FreeRef hands out closed references again, so a name left behind would later lead to a
    // different file.
    std::erase_if(table.names, [ref](const NamedFile& n) { return n.ref == ref; });
    return true;
}

void CloseAllScriptFiles() {
    for (auto& [ref, file] : table.files) close(file.fd);
    table.files.clear();
    table.names.clear();
}

int CountOpenScriptFiles() { return int(table.files.size()); }
