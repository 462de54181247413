// The file access layer: every file operation of the stack database (and of
// the program's other files) with its one error number.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/util/errors.h"
#include "platform/util/file_system.h"
#include "platform/util/handles.h"
#include "platform/util/paths.h"
#include "stackdb/file_access.h"
#include "stackdb/file_faults.h"
#include "stackdb/file_paths.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

namespace {

// ---- Fault injection (see file_faults.h)

struct PlannedFault {
    uint32_t remaining = 0;   // counted operations until it hits; 0: none planned
    uint32_t bytes = 0;
    bool sticky = false;
    bool hit = false;         // a sticky fault that already hit
};

PlannedFault writeFault;
PlannedFault readFault;
uint32_t writeCount = 0;
uint32_t readCount = 0;
uint32_t hostReadCount = 0;
uint32_t commitCount = 0;
bool freeOverridden = false;
uint32_t freeOverride = 0;

// Counts one operation; true when a fault takes it, with the bytes it may move.
bool FaultTakes(PlannedFault& fault, uint32_t& counter, uint32_t* allowed) {
    ++counter;
    if (fault.hit) {
        *allowed = 0;
        return true;
    }
    if (fault.remaining == 0) return false;
    if (--fault.remaining > 0) return false;
    *allowed = fault.bytes;
    fault.hit = fault.sticky;
    return true;
}

// Whether the last write that fell short met a full disk.
bool shortWriteWasFull = false;

// A window's bytes: allocated once, never cleared first (a fill overwrites
// what it keeps).
class AheadBytes {
public:
    uint8_t* data() { return store_.get(); }
    const uint8_t* data() const { return store_.get(); }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // At most kReadAheadBytes.
    void resize(size_t n) {
        if (store_ == nullptr) store_.reset(new uint8_t[kReadAheadBytes]);
        size_ = std::min<size_t>(n, kReadAheadBytes);
    }

private:
    std::unique_ptr<uint8_t[]> store_;
    size_t size_ = 0;
};

// Bytes read ahead at one place of a file.
struct AheadWindow {
    AheadBytes bytes;
    int64_t at = -1;         // file offset of bytes[0]; valid while stamp == writeStamp
    uint64_t stamp = 0;
    uint64_t lastUse = 0;
    int64_t lastRead = -1;   // where the last read it served began
};

// Windows kept per file: a record and the parts it names usually lie in
// different stretches of the file, and reading them in turn must not make
// each read drop the bytes the other one needs next.
constexpr size_t kAheadWindows = 4;
// Bytes skipped past the end of a window that a walk forward may still want.
constexpr int64_t kWalkGap = 1024;

// What the layer knows of an open file from its own calls: the position its
// next read or write goes to, where the host's position stands, and how
// long the file is, so that a read or write at a place seeks only when the
// host stands elsewhere; and the bytes that follow its last few reads, read
// with them, so that reads close together cost one host read. The same file
// may be open under two handles, so a length and the bytes read ahead are
// trusted only until a write through another handle.
struct KnownPlace {
    int64_t position = -1;   // -1: unknown (wherever the host stands)
    int64_t host = -1;       // -1: unknown
    int64_t length = -1;     // valid while lengthStamp == writeStamp
    uint64_t lengthStamp = 0;
    AheadWindow windows[kAheadWindows];
    uint64_t uses = 0;
    AheadWindow* lastUsed = nullptr;   // asked first: reads in a row mostly fall in one window
};
std::unordered_map<int16_t, KnownPlace> knownPlaces;
uint64_t writeStamp = 1;

// The place last asked for: reads of one block come in a row, each asking
// several times (map elements keep their address until erased).
int16_t lastFile = 0;
KnownPlace* lastPlace = nullptr;

[[gnu::noinline]] KnownPlace& LookUpPlace(int16_t file) {
    KnownPlace& k = knownPlaces[file];
    lastFile = file;
    lastPlace = &k;
    return k;
}
inline KnownPlace& Known(int16_t file) {
    return lastPlace && file == lastFile ? *lastPlace : LookUpPlace(file);
}
void ForgetPlace(int16_t file) {
    if (file == lastFile) lastPlace = nullptr;
    knownPlaces.erase(file);
}

bool LengthKnown(const KnownPlace& k) { return k.length >= 0 && k.lengthStamp == writeStamp; }
bool WindowHolds(const AheadWindow& w, int64_t at, uint32_t count) {
    return w.at >= 0 && w.stamp == writeStamp && at >= w.at && at + int64_t(count) <= w.at + int64_t(w.bytes.size());
}
// The window holding `count` bytes at `at`, or null.
AheadWindow* AheadHolding(KnownPlace& k, int64_t at, uint32_t count) {
    if (k.lastUsed && WindowHolds(*k.lastUsed, at, count)) return k.lastUsed;
    for (AheadWindow& w : k.windows)
        if (WindowHolds(w, at, count)) return &w;
    return nullptr;
}
void DropWindow(AheadWindow& w) {
    w.bytes.clear();
    w.at = -1;
    w.lastRead = -1;
}
void DropAhead(KnownPlace& k) {
    for (AheadWindow& w : k.windows) DropWindow(w);
}
// The window a new read-ahead goes to: an unused or stale one, else the one
// used longest ago.
AheadWindow& WindowToFill(KnownPlace& k) {
    AheadWindow* pick = &k.windows[0];
    for (AheadWindow& w : k.windows) {
        if (w.at < 0 || w.stamp != writeStamp) return w;
        if (w.lastUse < pick->lastUse) pick = &w;
    }
    return *pick;
}

// Moves the host to the layer's position when it stands elsewhere.
bool PlaceHost(int16_t file, KnownPlace& k) {
    if (k.position < 0 || k.host == k.position) return true;
    const int64_t at = HostSeek(file, k.position, kSeekStart);
    k.host = at;
    if (at == k.position) return true;
    k.position = k.host = -1;
    return false;
}

// The host's seek, from the layer's position; both stand at the result.
int64_t LayerSeek(int16_t file, int64_t offset, int origin) {
    KnownPlace& k = Known(file);
    if (origin == kSeekCurrent && !PlaceHost(file, k)) return -1;
    const int64_t at = HostSeek(file, offset, origin);
    k.position = k.host = at < 0 ? -1 : at;
    return at;
}

// The layer's position, asked of the host when it is not known.
int64_t CurrentPosition(int16_t file) {
    const KnownPlace& k = Known(file);
    return k.position >= 0 ? k.position : LayerSeek(file, 0, kSeekCurrent);
}

// A write through `file` of `done` bytes from `buffer` at the layer's
// position: other handles' lengths and read-ahead bytes are in doubt, this
// one's follow what it wrote. A window that ends where the file ended takes
// the bytes written there too, so that reading back what was just added at
// the end needs no host read. The host's position is left as it stood.
void NoteWrite(int16_t file, const void* buffer, int64_t done) {
    KnownPlace& k = Known(file);
    const bool had = LengthKnown(k);
    const int64_t lengthBefore = k.length;
    bool held[kAheadWindows];
    for (size_t i = 0; i < kAheadWindows; ++i) held[i] = k.windows[i].at >= 0 && k.windows[i].stamp == writeStamp;
    ++writeStamp;
    if (done < 0 || k.position < 0) {
        k.position = k.host = -1;
        k.length = -1;
        DropAhead(k);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < kAheadWindows; ++i) {
        if (!held[i]) continue;
        AheadWindow& w = k.windows[i];
        const int64_t end = w.at + int64_t(w.bytes.size());
        if (had && end == lengthBefore && k.position == end && w.bytes.size() < kReadAheadBytes) {
            const size_t size = w.bytes.size();
            const size_t n = std::min<size_t>(size_t(done), kReadAheadBytes - size);
            w.bytes.resize(size + n);
            std::memcpy(w.bytes.data() + size, bytes, n);
        } else {
            const int64_t from = std::max(k.position, w.at);
            const int64_t to = std::min(k.position + done, end);
            if (from < to) std::memcpy(w.bytes.data() + (from - w.at), bytes + (from - k.position), size_t(to - from));
        }
        w.stamp = writeStamp;
    }
    k.position += done;
    if (had) {
        k.length = std::max(k.length, k.position);
        k.lengthStamp = writeStamp;
    }
}

// The layer's only ways to the host's write, read and truncate.
uint32_t LayerWrite(int16_t file, const void* buffer, uint32_t count) {
    uint32_t allowed = count;
    bool faulted = FaultTakes(writeFault, writeCount, &allowed);
    allowed = std::min(allowed, count);
    KnownPlace& k = Known(file);
    int64_t done = 0;
    if (allowed > 0) {
        // At its place: no seek, and the host's position stays where it stood.
        if (k.position >= 0) done = HostWriteAt(file, k.position, buffer, allowed);
        else done = PlaceHost(file, k) ? HostWrite(file, buffer, allowed) : -1;
    }
    NoteWrite(file, buffer, done);
    uint32_t written = done < 0 ? 0 : uint32_t(done);
    // A short host write always leaves its cause behind; an injected one
    // stands for a full disk.
    if (written < count) shortWriteWasFull = faulted || GetHostFileError() == HostFileError::DiskFull;
    return written;
}

uint32_t LayerRead(int16_t file, void* buffer, uint32_t count) {
    uint32_t allowed = count;
    FaultTakes(readFault, readCount, &allowed);
    allowed = std::min(allowed, count);
    if (allowed == 0) return 0;
    KnownPlace& k = Known(file);
    AheadWindow* window = k.position >= 0 ? AheadHolding(k, k.position, allowed) : nullptr;
    // A read that begins in a window and runs past its end takes what the
    // window holds, and the rest goes on from that end (most often into bytes
    // a neighbouring walk has read).
    auto* into = static_cast<uint8_t*>(buffer);
    uint32_t taken = 0;
    if (k.position >= 0 && window == nullptr) {
        if (AheadWindow* head = AheadHolding(k, k.position, 1)) {
            taken = uint32_t(head->at + int64_t(head->bytes.size()) - k.position);
            head->lastUse = ++k.uses;
            head->lastRead = k.position;
            std::memcpy(into, head->bytes.data() + (k.position - head->at), taken);
            k.position += taken;
            into += taken;
            allowed -= taken;
            window = AheadHolding(k, k.position, allowed);
        }
    }
    if (k.position >= 0 && window == nullptr && allowed < kReadAheadBytes) {
        // A read shortly before bytes already held, in a backward walk through
        // the file: the new window ends where those begin. A read that goes on
        // past the end of a window from that window's last read is a walk
        // forward (a card's reads and its parts' go through stretches of the
        // file close together), and wants its window from the read on.
        // Such a window starts where the walked one ends when the read lies
        // just past that end, since a neighbouring walk wants those bytes next.
        int64_t from = k.position;
        bool backward = true;
        for (const AheadWindow& held : k.windows) {
            const int64_t end = held.at + int64_t(held.bytes.size());
            if (held.at >= 0 && held.stamp == writeStamp && held.lastRead >= 0 && held.lastRead <= k.position &&
                k.position - held.lastRead <= int64_t(kReadAheadBytes) && k.position + int64_t(allowed) > end) {
                backward = false;
                if (end <= k.position && k.position - end <= kWalkGap &&
                    k.position + int64_t(allowed) <= end + int64_t(kReadAheadBytes))
                    from = std::min(from, end);
            }
        }
        // Forward, the window stops where held bytes begin: the next reads go on
        // into those.
        int64_t until = -1;
        for (const AheadWindow& held : k.windows) {
            if (held.at >= 0 && held.stamp == writeStamp && k.position + int64_t(allowed) <= held.at &&
                held.at - k.position <= int64_t(kReadAheadBytes)) {
                if (backward) {
                    from = std::max<int64_t>(0, held.at - int64_t(kReadAheadBytes));
                    break;
                }
                if (until < 0 || held.at < until) until = held.at;
            }
        }
        AheadWindow& w = WindowToFill(k);
        DropWindow(w);
        const int64_t position = k.position;
        // No further than the known end of the file (a read cut short there
        // would ask the host once more, for nothing), unless the caller's
        // bytes lie past it.
        uint32_t want = kReadAheadBytes;
        if (LengthKnown(k) && k.length >= position + int64_t(allowed) && k.length - from < int64_t(want))
            want = uint32_t(k.length - from);
        if (until >= 0 && until - from < int64_t(want)) want = uint32_t(until - from);
        w.bytes.resize(kReadAheadBytes);
        // Read at its place: the host's position stays where it stood.
        ++hostReadCount;
        const int64_t got = HostReadAt(file, from, w.bytes.data(), want);
        if (got < 0) {
            DropWindow(w);
            k.position = k.host = -1;
            return taken;
        }
        w.bytes.resize(size_t(got));
        w.at = from;
        w.stamp = writeStamp;
        if (from == position) allowed = std::min(allowed, uint32_t(got));
        window = &w;
    }
    if (window != nullptr && WindowHolds(*window, k.position, allowed)) {
        window->lastUse = ++k.uses;
        window->lastRead = k.position;
        k.lastUsed = window;
        std::memcpy(into, window->bytes.data() + (k.position - window->at), allowed);
        k.position += allowed;
        return taken + allowed;
    }
    if (!PlaceHost(file, k)) return taken;
    ++hostReadCount;
    int64_t done = HostRead(file, into, allowed);
    if (done < 0) {
        k.position = k.host = -1;
        return taken;
    }
    if (k.position >= 0) k.host = k.position += done;
    return taken + uint32_t(done);
}

bool LayerTruncate(int16_t file, uint32_t length) {
    uint32_t allowed = 1;
    if (FaultTakes(writeFault, writeCount, &allowed)) return false;
    const bool done = HostTruncate(file, length);
    ++writeStamp;
    KnownPlace& k = Known(file);
    DropAhead(k);
    k.length = done ? int64_t(length) : -1;
    k.lengthStamp = writeStamp;
    return done;
}

bool Report(int16_t error) {
    _GTN_REPORTSTACKERROR(error);
    return false;
}

uint32_t ClampToU32(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }

// Sets the layer's position; the host follows at the next read or write.
bool SeekTo(int16_t file, uint32_t offset) {
    Known(file).position = offset;
    return true;
}

// A scratch area of the layer's chunk size, cleared.
struct ZeroChunk {
    uint8_t bytes[kFileChunkSize] = {};
};

// Writes count zeros at the current position, chunk by chunk; the bytes written.
uint32_t WriteZerosHere(int16_t file, uint32_t count) {
    static const ZeroChunk zeros;
    uint32_t done = 0;
    while (done < count) {
        uint32_t n = std::min(count - done, kFileChunkSize);
        uint32_t written = LayerWrite(file, zeros.bytes, n);
        done += written;
        if (written != n) break;
    }
    return done;
}

bool HostPath(const unsigned char* path, std::string* host) {
    return path != nullptr && SystemPathToHost(path, host);
}

// Free bytes on the volume of a path; a file that does not exist yet lives
// on the volume of the nearest folder that does.
uint32_t FreeBytesOfHostPath(const std::string& host) {
    if (freeOverridden) return freeOverride;
    for (std::string at = host; !at.empty();) {
        int64_t bytes = GetVolumeFreeSpace(at);
        if (bytes >= 0) return ClampToU32(uint64_t(bytes));
        std::string up = FolderOfPath(at);
        if (up == at) break;
        at = up;
    }
    return 0;
}

// Reads `count` bytes into a little-endian value.
bool ReadValue(int16_t file, uint32_t count, uint32_t* value) {
    uint8_t bytes[4] = {};
    if (_GTN_FILEREAD(file, bytes, count) != count) return false;
    uint32_t v = 0;
    for (uint32_t i = count; i > 0; --i) v = (v << 8) | bytes[i - 1];
    *value = v;
    return true;
}

bool WriteValue(int16_t file, uint32_t count, uint32_t value) {
    uint8_t bytes[4];
    for (uint32_t i = 0; i < count; ++i) bytes[i] = uint8_t(value >> (8 * i));
    return _GTN_FILEWRITE(file, bytes, count) == count;
}

// What an existing file must look like for a new stack to take its place:
// empty, or a stack (zero preamble, header block type, signature).
bool MayBecomeStack(const std::string& host) {
    int16_t file = HostOpenFile(host, HostOpenMode::ReadDenyWrite);
    if (file == kNoHostFile) return false;
    uint8_t start[52] = {};
    int64_t got = HostRead(file, start, sizeof start);
    HostCloseFile(file);
    ForgetPlace(file);
    if (got == 0) return true;
    if (got != int64_t(sizeof start)) return false;
    for (int i = 0; i < 16; ++i) {
        if (start[i] != 0) return false;
    }
    uint16_t type = uint16_t(start[16] | start[17] << 8);
    uint32_t signature = uint32_t(start[48]) | uint32_t(start[49]) << 8 | uint32_t(start[50]) << 16 |
                         uint32_t(start[51]) << 24;
    return type == kBlockTypeStackHeader && signature == kStackSignature;
}

}  // namespace

// ---- Fault injection controls

void FailNthFileWrite(uint32_t n, uint32_t bytesWritten, bool sticky) {
    writeFault = PlannedFault{n, bytesWritten, sticky, false};
}

void FailNthFileRead(uint32_t n, uint32_t bytesRead, bool sticky) {
    readFault = PlannedFault{n, bytesRead, sticky, false};
}

void ClearFileFaults() {
    writeFault = PlannedFault{};
    readFault = PlannedFault{};
    writeCount = 0;
    readCount = 0;
    hostReadCount = 0;
    commitCount = 0;
    freeOverridden = false;
}

uint32_t FileWriteCount() { return writeCount; }
uint32_t FileReadCount() { return readCount; }
uint32_t FileHostReadCount() { return hostReadCount; }
uint32_t FileCommitCount() { return commitCount; }

void OverrideDiskFree(uint32_t bytes) {
    freeOverridden = true;
    freeOverride = bytes;
}

uint64_t FileChangeStamp() { return writeStamp; }

int16_t CreateNewStackFile(const unsigned char* path) {
    std::string host;
    if (!HostPath(path, &host)) {
        Report(kErrCantCreateStack);
        return -1;
    }
    // Never empty a file that holds something other than a stack.
    if (FileExists(host) && !MayBecomeStack(host)) {
        Report(kErrCantCreateStack);
        return -1;
    }
    return _GTN_FILECREATE(path);
}

extern "C" {

// ---- Files

int16_t _GTN_FILECREATE(const unsigned char* path) {
    std::string host;
    int16_t file = HostPath(path, &host) ? HostCreateFile(host) : kNoHostFile;
    if (file == kNoHostFile) {
        Report(kErrCantCreateStack);
        return file;
    }
    ForgetPlace(file);
    Known(file).position = Known(file).host = 0;
    return file;
}

int16_t _GTN_FILEOPEN(unsigned char* path, int16_t mode) {
    std::string host;
    if (!HostPath(path, &host)) {
        Report(kErrCantOpenStack);
        return -1;
    }
    HostOpenMode hostMode = mode == kOpenReadWrite  ? HostOpenMode::ReadWriteExclusive
                            : mode == kOpenReadOnly ? HostOpenMode::ReadDenyWrite
                                                    : HostOpenMode::WriteExclusive;
    int16_t file = HostOpenFile(host, hostMode);
    if (file == kNoHostFile) {
        Report(kErrCantOpenStack);
        return -1;
    }
    ForgetPlace(file);
    Known(file).position = Known(file).host = 0;
    // The caller sees the full name; one that does not fit leaves the path as given.
    unsigned char full[256];
    if (HostPathToSystem(HostAbsolutePath(host), full)) std::memcpy(path, full, size_t(full[0]) + 1);
    return file;
}

bool _GTN_FILECLOSE(int16_t file) {
    ForgetPlace(file);
    if (!HostCloseFile(file)) return Report(kErrCantCloseStack);
    return true;
}

bool _GTN_FILEEXISTS(const unsigned char* path) {
    std::string host;
    return HostPath(path, &host) && FileExists(host);
}

bool _GTN_FILEDELETE(const unsigned char* path) {
    std::string host;
    if (!HostPath(path, &host)) return Report(kErrFileNotFound);
    if (HostDeleteFile(host)) return true;
    return Report(GetHostFileError() == HostFileError::NotFound ? kErrFileNotFound
                                                                 : kErrNoAccessPermission);
}

bool _GTN_FILERENAME(const unsigned char* oldPath, const unsigned char* newPath) {
    std::string from;
    std::string to;
    if (!HostPath(oldPath, &from)) return Report(kErrFileNotFound);
    if (!HostPath(newPath, &to)) return Report(kErrNoAccessPermission);
    if (HostRenameFile(from, to)) return true;
    return Report(GetHostFileError() == HostFileError::NotFound && !FileExists(from)
                      ? kErrFileNotFound
                      : kErrNoAccessPermission);
}

uint32_t _GTN_FILELENGTH(int16_t file) {
    KnownPlace& k = Known(file);
    if (LengthKnown(k)) return ClampToU32(uint64_t(k.length));
    // The host's position moves to the end; the layer's stays where it was.
    if (CurrentPosition(file) < 0) return 0;
    const int64_t end = HostSeek(file, 0, kSeekEnd);
    k.host = end;
    if (end < 0) return 0;
    k.length = end;
    k.lengthStamp = writeStamp;
    return ClampToU32(uint64_t(end));
}

bool _GTN_FILESETLENGTH(int16_t file, uint32_t length) {
    const int64_t position = CurrentPosition(file);
    if (position < 0) return Report(kErrNoAccessPermission);
    uint32_t oldLength = _GTN_FILELENGTH(file);
    bool done;
    bool full = false;
    if (length <= oldLength) {
        done = LayerTruncate(file, length);
    } else {
        uint32_t missing = length - oldLength;
        shortWriteWasFull = false;
        done = SeekTo(file, oldLength) && WriteZerosHere(file, missing) == missing;
        full = !done && shortWriteWasFull;
    }
    if (!done) {
        // Keep the file as it was; the restore's own failure changes nothing
        // for the caller, who already gets the first cause.
        LayerTruncate(file, oldLength);
        Known(file).position = position;
        return Report(full ? kErrDiskFull : kErrNoAccessPermission);
    }
    Known(file).position = position;
    return true;
}

bool _GTN_FILEGROW(int16_t file, int32_t count) {
    int64_t length = int64_t(_GTN_FILELENGTH(file)) + count;
    if (length < 0) return Report(kErrNoAccessPermission);
    if (length > int64_t(0xFFFFFFFFu)) return Report(kErrDiskFull);
    return _GTN_FILESETLENGTH(file, uint32_t(length));
}

uint32_t _GTN_FILEREAD(int16_t file, void* buffer, uint32_t count) {
    uint32_t done = LayerRead(file, buffer, count);
    if (done != count) Report(kErrReadError);
    return done;
}

uint32_t _GTN_FILEREADAT(int16_t file, void* buffer, uint32_t count, uint32_t offset) {
    // Bytes held read ahead are taken straight away (as the layer's read
    // would take them, counted the same); a planned fault goes the whole way.
    if (count > 0 && readFault.remaining == 0 && !readFault.hit) {
        KnownPlace& k = Known(file);
        if (AheadWindow* w = AheadHolding(k, offset, count)) {
            ++readCount;
            w->lastUse = ++k.uses;
            w->lastRead = offset;
            k.lastUsed = w;
            std::memcpy(buffer, w->bytes.data() + (int64_t(offset) - w->at), count);
            k.position = int64_t(offset) + count;
            return count;
        }
    }
    if (!SeekTo(file, offset)) {
        Report(kErrReadError);
        return 0;
    }
    return _GTN_FILEREAD(file, buffer, count);
}

bool _GTN_FILEREADBYTE(int16_t file, uint8_t* destination) {
    uint32_t v;
    if (!ReadValue(file, 1, &v)) return false;
    *destination = uint8_t(v);
    return true;
}

bool _GTN_FILEREADWORD(int16_t file, uint16_t* destination) {
    uint32_t v;
    if (!ReadValue(file, 2, &v)) return false;
    *destination = uint16_t(v);
    return true;
}

bool _GTN_FILEREADLONG(int16_t file, uint32_t* destination) { return ReadValue(file, 4, destination); }

bool _GTN_FILEREADBYTEAT(int16_t file, uint8_t* destination, uint32_t offset) {
    if (!SeekTo(file, offset)) return Report(kErrReadError);
    return _GTN_FILEREADBYTE(file, destination);
}

bool _GTN_FILEREADWORDAT(int16_t file, uint16_t* destination, uint32_t offset) {
    if (!SeekTo(file, offset)) return Report(kErrReadError);
    return _GTN_FILEREADWORD(file, destination);
}

bool _GTN_FILEREADLONGAT(int16_t file, uint32_t* destination, uint32_t offset) {
    if (!SeekTo(file, offset)) return Report(kErrReadError);
    return _GTN_FILEREADLONG(file, destination);
}

uint32_t _GTN_FILEWRITE(int16_t file, const void* buffer, uint32_t count) {
    uint32_t done = LayerWrite(file, buffer, count);
    if (done != count) Report(kErrWriteError);
    return done;
}

uint32_t _GTN_FILEWRITEAT(int16_t file, const void* buffer, uint32_t count, uint32_t offset) {
    if (!SeekTo(file, offset)) {
        Report(kErrWriteError);
        return 0;
    }
    return _GTN_FILEWRITE(file, buffer, count);
}

bool _GTN_FILEWRITEBYTE(int16_t file, uint8_t value) { return WriteValue(file, 1, value); }
bool _GTN_FILEWRITEWORD(int16_t file, uint16_t value) { return WriteValue(file, 2, value); }
bool _GTN_FILEWRITELONG(int16_t file, uint32_t value) { return WriteValue(file, 4, value); }

bool _GTN_FILEWRITEBYTEAT(int16_t file, uint8_t value, uint32_t offset) {
    if (!SeekTo(file, offset)) return Report(kErrWriteError);
    return WriteValue(file, 1, value);
}

bool _GTN_FILEWRITEWORDAT(int16_t file, uint16_t value, uint32_t offset) {
    if (!SeekTo(file, offset)) return Report(kErrWriteError);
    return WriteValue(file, 2, value);
}

bool _GTN_FILEWRITELONGAT(int16_t file, uint32_t value, uint32_t offset) {
    if (!SeekTo(file, offset)) return Report(kErrWriteError);
    return WriteValue(file, 4, value);
}

uint32_t _GTN_FILEWRITEZEROS(int16_t file, uint32_t count, uint32_t offset) {
    if (!SeekTo(file, offset)) {
        Report(kErrWriteError);
        return 0;
    }
    uint32_t done = WriteZerosHere(file, count);
    if (done != count) Report(kErrWriteError);
    return done;
}

bool _GTN_FILEMOVEBYTES(int16_t file, uint32_t source, uint32_t destination, uint32_t count) {
    uint8_t buffer[kFileChunkSize];
    // Upwards when the source lies at or above the destination, else from the
    // end downwards, so that no chunk overwrites bytes still to be moved.
    bool upwards = source >= destination;
    uint32_t remaining = count;
    uint32_t from = upwards ? source : source + count;
    uint32_t to = upwards ? destination : destination + count;
    while (remaining > 0) {
        uint32_t n = std::min(remaining, kFileChunkSize);
        if (!upwards) {
            from -= n;
            to -= n;
        }
        if (_GTN_FILEREADAT(file, buffer, n, from) != n) return false;
        if (_GTN_FILEWRITEAT(file, buffer, n, to) != n) return false;
        if (upwards) {
            from += n;
            to += n;
        }
        remaining -= n;
    }
    return true;
}

bool _GTN_FILELOCK(int16_t file, uint32_t length) {
    const int64_t position = CurrentPosition(file);
    if (position < 0 || !HostLockRange(file, uint64_t(position), length)) return Report(kErrCantLockFile);
    return true;
}

bool _GTN_FILEUNLOCK(int16_t file, uint32_t length) {
    const int64_t position = CurrentPosition(file);
    if (position < 0 || !HostUnlockRange(file, uint64_t(position), length)) {
        return Report(kErrCantUnlockFile);
    }
    return true;
}

uint32_t _GTN_FILESEEK(int16_t file, int16_t origin, int32_t offset) {
    int64_t at = LayerSeek(file, offset, origin);
    if (at < 0 || at > int64_t(0xFFFFFFFEu)) return kBadFilePosition;
    return uint32_t(at);
}

uint32_t _GTN_FILETELL(int16_t file) { return _GTN_FILESEEK(file, kSeekCurrent, 0); }

bool _GTN_FILECOMMIT(int16_t file) {
    ++commitCount;
    // Data that did not reach the disk is a failed write, not a success.
    if (!HostFlush(file)) return Report(kErrWriteError);
    return true;
}

uint32_t _GTN_GETDISKFREE(int16_t file) {
    if (freeOverridden) return freeOverride;
    if (file == -1) return FreeBytesOfHostPath(HostCurrentDirectory());
    uint64_t bytes = 0;
    return HostFreeBytesOfFile(file, &bytes) ? ClampToU32(bytes) : 0;
}

uint32_t _GTN_GETDISKFREEFORPATH(const unsigned char* path) {
    std::string host;
    if (!HostPath(path, &host)) return 0;
    return FreeBytesOfHostPath(HostAbsolutePath(host));
}

bool _GTN_FILECOPYDATA(int16_t source, int16_t destination, const unsigned char* destinationPath) {
    uint32_t length = _GTN_FILELENGTH(source);
    if (length > _GTN_GETDISKFREEFORPATH(destinationPath)) return Report(kErrDiskFull);
    uint32_t bufferSize = std::min(length, kCopyBufferSize);
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(bufferSize);
    } catch (const std::bad_alloc&) {
        return Report(kErrNoMemory);
    }
    if (!SeekTo(source, 0)) return Report(kErrReadError);
    if (!SeekTo(destination, 0)) return Report(kErrWriteError);
    uint32_t remaining = length;
    while (remaining > 0) {
        uint32_t n = std::min(remaining, bufferSize);
        if (_GTN_FILEREAD(source, buffer.data(), n) != n) return false;
        if (_GTN_FILEWRITE(destination, buffer.data(), n) != n) return false;
        remaining -= n;
    }
    // A longer destination would keep a stale tail: the copy ends where the source ends.
    if (_GTN_FILELENGTH(destination) > length && !LayerTruncate(destination, length)) {
        return Report(kErrWriteError);
    }
    return true;
}

bool _GTN_FILECOPYTO(int16_t source, const unsigned char* destinationPath) {
    int16_t destination = _GTN_FILECREATE(destinationPath);
    if (destination == -1) return false;
    bool copied = _GTN_FILECOPYDATA(source, destination, destinationPath);
    if (!copied) {
        // The copy's error is the first cause; a failing close must not hide it.
        int32_t error = GetUtilityError();
        ModuleHandle module = GetUtilityErrorModule();
        _GTN_FILECLOSE(destination);
        SetUtilityError(error, module);
        return false;
    }
    return _GTN_FILECLOSE(destination);
}

// ---- Paths

bool _GTN_CHANGEDIR(const unsigned char* path) {
    unsigned char folder[256];
    std::memcpy(folder, path, size_t(path[0]) + 1);
    if (folder[0] > 0 && IsPathSeparator(folder[folder[0]])) --folder[0];
    std::string host;
    return HostPath(folder, &host) && HostChangeDirectory(host);
}

bool _GTN_GETCURRENTDIR(unsigned char* destination) {
    destination[0] = 0;
    std::string host = HostCurrentDirectory();
    return !host.empty() && HostPathToSystem(host, destination);
}

bool _GTN_GETTEMPFILENAME(unsigned char* destination, bool nameOnly) {
    destination[0] = 0;
    std::string host = MakeTempFileName(HostTempDirectory(), "~STK");
    if (host.empty()) return false;
    // The name is unique while the file exists; the caller creates it again.
    HostDeleteFile(host);
    unsigned char full[256];
    if (!HostPathToSystem(host, full)) return false;
    if (nameOnly) {
        _GTN_GETFILENAMEPART(full, destination);
    } else {
        std::memcpy(destination, full, size_t(full[0]) + 1);
    }
    return true;
}

bool _GTN_GETFULLPATH(unsigned char* path, unsigned char* destination) {
    unsigned char* out = destination != nullptr ? destination : path;
    std::string host;
    unsigned char full[256];
    if (!HostPath(path, &host) || !HostPathToSystem(HostAbsolutePath(host), full)) return false;
    std::memcpy(out, full, size_t(full[0]) + 1);
    return true;
}

bool _GTN_ISREMOVABLEDRIVE(const unsigned char* path) {
    std::string host;
    if (!HostPath(path, &host)) return true;
    return HostIsRemovableMedium(HostAbsolutePath(host));
}

bool _GTN_ISFILEREADONLY(const unsigned char* path) {
    std::string host;
    bool readOnly = true;
    if (!HostPath(path, &host) || !HostGetReadOnly(host, &readOnly)) return true;
    return readOnly;
}

}  // extern "C"
