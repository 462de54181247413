// Frames, the socket folder and the sockets of DDE conversations.
#include "platform/sys/dde_transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace win {
namespace {

// Header offsets.
constexpr size_t kOffVersion = 4;
// Encoder and decoder share these offsets, so a change here changes the wire. The last field
// starts at 18 and takes 4 bytes, which ends the header at 22, the value of kDdeFrameHeaderSize.
constexpr size_t kOffKind = 5;
constexpr size_t kOffType = 6;
constexpr size_t kOffStatus = 8;
constexpr size_t kOffFormat = 10;
constexpr size_t kOffTransaction = 12;
constexpr size_t kOffItemLength = 16;
constexpr size_t kOffDataLength = 18;

constexpr char kSocketSuffix[] = ".sock";
constexpr size_t kReadChunk = 64 * 1024;

// Overwrites bytes in place, low byte first, so the string must already reach past at + 1.
void Put16(std::string* out, size_t at, uint16_t v) {
    (*out)[at] = char(v & 0xff);
    (*out)[at + 1] = char(v >> 8);
}
void Put32(std::string* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Built byte by byte because the data length sits at offset 18, which is not a multiple of 4. Each
// byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool KnownKind(uint8_t kind) {
    return kind == uint8_t(DdeFrameKind::Request) || kind == uint8_t(DdeFrameKind::Reply) ||
           kind == uint8_t(DdeFrameKind::Notice);
}

bool SocketAddress(const std::string& fileName, sockaddr_un* address) {
    std::string folder = DdeSocketFolder();
    if (folder.empty() || fileName.empty()) return false;
    std::string path = folder + "/" + fileName;
    // The path needs room for its closing zero, so one that exactly fills sun_path is refused
    // rather than cut short, which would name a different file.
    if (path.size() >= sizeof(address->sun_path)) return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Non-blocking, so reads and sends report EAGAIN instead of hanging; close-on-exec keeps
// conversations out of programs started from this one.
int NewSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Ours, a socket, and not a link: anything else in the folder is never dialled.
bool IsOwnSocket(const char* path) {
    struct stat info {};
    // lstat looks at a link itself and not at its target, so a link to a real socket fails the
    // S_ISSOCK test.
    return ::lstat(path, &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

bool EncodeDdeFrame(const DdeFrame& frame, std::string* bytes) {
    // Checked before anything is built, so the narrowing casts of both lengths below lose nothing.
    if (frame.item.size() > kDdeMaxItemLength || frame.data.size() > kDdeMaxDataLength) return false;
    std::string out(kDdeFrameHeaderSize, '\0');
    std::memcpy(out.data(), kDdeFrameMagic, 4);
    out[kOffVersion] = char(kDdeFrameVersion);
    out[kOffKind] = char(frame.kind);
    Put16(&out, kOffType, frame.type);
    Put16(&out, kOffStatus, frame.status);
    Put16(&out, kOffFormat, frame.format);
    Put32(&out, kOffTransaction, frame.transaction);
    Put16(&out, kOffItemLength, uint16_t(frame.item.size()));
    Put32(&out, kOffDataLength, uint32_t(frame.data.size()));
    out += frame.item;
    out += frame.data;
    *bytes = std::move(out);
    return true;
}

// The frame and *used are written only on None. The bytes may hold more than one frame; the caller
// drops *used bytes and calls again for the next.
DdeFrameError DecodeDdeFrame(const uint8_t* bytes, size_t size, DdeFrame* frame, size_t* used) {
    if (size < kDdeFrameHeaderSize) {
        // A wrong start is told at once, without waiting for the rest.
        if (std::memcmp(bytes, kDdeFrameMagic, std::min<size_t>(size, 4)) != 0) return DdeFrameError::BadMagic;
        // So far the bytes agree: "LDD" waits for more, while "LDX" was already refused above.
        return DdeFrameError::NeedMore;
    }
    if (std::memcmp(bytes, kDdeFrameMagic, 4) != 0) return DdeFrameError::BadMagic;
    if (bytes[kOffVersion] != kDdeFrameVersion) return DdeFrameError::BadVersion;
    if (!KnownKind(bytes[kOffKind])) return DdeFrameError::BadKind;
    const uint32_t itemLength = Get16(bytes + kOffItemLength);
    const uint32_t dataLength = Get32(bytes + kOffDataLength);
    if (itemLength > kDdeMaxItemLength) return DdeFrameError::ItemTooLong;
    if (dataLength > kDdeMaxDataLength) return DdeFrameError::DataTooLong;
    // Both lengths are within their limits by now, so the sum is at most 22 + 255 + 4194304. An
    // item of 2 bytes with 3 of data makes 27: with 25 bytes here the answer is NeedMore, with 40
    // it is None and 13 are left over.
    const size_t total = kDdeFrameHeaderSize + itemLength + dataLength;
    if (size < total) return DdeFrameError::NeedMore;
    frame->kind = DdeFrameKind(bytes[kOffKind]);
    frame->type = Get16(bytes + kOffType);
    frame->status = Get16(bytes + kOffStatus);
    frame->format = Get16(bytes + kOffFormat);
    frame->transaction = Get32(bytes + kOffTransaction);
    const char* chars = reinterpret_cast<const char*>(bytes);
    frame->item.assign(chars + kDdeFrameHeaderSize, itemLength);
    frame->data.assign(chars + kDdeFrameHeaderSize + itemLength, dataLength);
    *used = total;
    return DdeFrameError::None;
}

void DdeFrameReader::Append(const void* bytes, size_t size) {
    buffer_.append(static_cast<const char*>(bytes), size);
}

// Reads until the socket is drained, the buffer passes its limit or the stream fails. Open may
// therefore leave bytes in the socket; the caller takes frames out with Next and calls again.
DdeFrameReader::Status DdeFrameReader::ReadAvailable(int socket) {
    if (Damaged()) return Status::Damaged;
    char chunk[kReadChunk];
    for (;;) {
        // Never more than one frame's limit waits in the buffer: the header's
        // lengths are checked before the rest is read.
        if (buffer_.size() > kDdeFrameHeaderSize + kDdeMaxItemLength + kDdeMaxDataLength) return Status::Open;
        const ssize_t got = ::recv(socket, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (got > 0) {
            Append(chunk, size_t(got));
            // Decoded for its error alone: the frame stays in the buffer for Next. This looks only
            // at the front frame; a bad header behind a good one is found once it reaches the
            // front.
            DdeFrame probe;
            size_t used = 0;
            const DdeFrameError e = DecodeDdeFrame(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size(),
                                                   &probe, &used);
            if (e != DdeFrameError::None && e != DdeFrameError::NeedMore) {
                damage_ = e;
                return Status::Damaged;
            }
            continue;
        }
        // The peer has closed its end. Whole frames that came before stay in the buffer, and Next
        // still yields them after Closed.
        if (got == 0) return Status::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Status::Open;
        return Status::Closed;
    }
}

// One read can bring several frames, so call this until it answers false. Damaged() then tells a
// broken stream from one that merely waits for bytes.
bool DdeFrameReader::Next(DdeFrame* frame) {
    if (Damaged() || buffer_.empty()) return false;
    size_t used = 0;
    const DdeFrameError e =
        DecodeDdeFrame(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size(), frame, &used);
    if (e == DdeFrameError::NeedMore) return false;
    if (e != DdeFrameError::None) {
        // Damage is permanent: without a valid header there is no length to skip by, so the start
        // of the following frame cannot be found.
        damage_ = e;
        return false;
    }
    buffer_.erase(0, used);
    return true;
}

// Runs again for every address that is built, so the folder is created on first use and its checks
// are repeated each time.
std::string DdeSocketFolder(std::string* error) {
    auto refuse = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return std::string();
    };
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/lumbra-dde";
    else
        folder = "/tmp/lumbra-dde-" + std::to_string(::geteuid());
    // An existing folder is no error here, but it must pass the same checks below as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refuse("cannot make " + folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return refuse("cannot read " + folder);
    if (!S_ISDIR(info.st_mode)) return refuse(folder + " is not a folder");
    if (info.st_uid != ::geteuid()) return refuse(folder + " belongs to another user");
    // No group or other bit may be set: 0755 leaves 055 and is refused, 0700 leaves 0.
    if ((info.st_mode & 077) != 0) return refuse(folder + " is open to other users");
    return folder;
}

// "My App" becomes "my%20app.sock" and ".x" becomes "%2ex.sock". A slash turns into %2f, so no
// service name can point outside the folder, and "%" itself into %25, so an escaped name never
// collides with a literal one.
std::string DdeSocketFileName(std::string_view service) {
    if (service.empty()) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (size_t i = 0; i < service.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(service[i]);
        // Only A-Z are lowered; letters above 127 keep their case and are escaped, so 0xC9 gives
        // %c9.
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && i != 0);
        if (plain) {
            name += char(c);
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        }
    }
    return name + kSocketSuffix;
}

std::vector<std::string> DdeListSocketFiles() {
    std::vector<std::string> names;
    const std::string folder = DdeSocketFolder();
    if (folder.empty()) return names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    const size_t suffix = sizeof(kSocketSuffix) - 1;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A file called just ".sock" is dropped too, as it has no service part.
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSocketSuffix) != 0) continue;
        if (IsOwnSocket((folder + "/" + name).c_str())) names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes callers try the services in the same order each
    // time.
    std::sort(names.begin(), names.end());
    return names;
}

int DdeConnectSocketFile(const std::string& fileName) {
    // A bare file name only: a slash could lead out of the checked folder.
    if (fileName.find('/') != std::string::npos) return -1;
    sockaddr_un address{};
    if (!SocketAddress(fileName, &address) || !IsOwnSocket(address.sun_path)) return -1;
    const int s = NewSocket();
    if (s < 0) return -1;
    // A local socket connects at once or not at all.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS) {
        ::close(s);
        return -1;
    }
    return s;
}

int DdeConnectService(std::string_view service) { return DdeConnectSocketFile(DdeSocketFileName(service)); }

int DdeListenService(std::string_view service, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return -1;
    };
    std::string folderError;
    // Asked for separately to pass on the exact reason, since SocketAddress only answers false.
    if (DdeSocketFolder(&folderError).empty()) return fail(folderError);
    sockaddr_un address{};
    if (!SocketAddress(DdeSocketFileName(service), &address)) return fail("the service name cannot name a socket");
    struct stat info {};
    // bind fails while a file stands at the path, so a leftover socket has to be removed first.
    // Anything else found there is left alone.
    if (::lstat(address.sun_path, &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return fail("the socket's place is taken");
        // A running server sees this dial as a connection that closes without sending a frame.
        const int probe = DdeConnectService(service);
        if (probe >= 0) {
            ::close(probe);
            return fail("the service is served already");
        }
        ::unlink(address.sun_path);
    }
    const int s = NewSocket();
    if (s < 0) return fail("no socket");
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        return fail(std::strerror(errno));
    }
    return s;
}

// Closing a listening socket leaves its file behind, hence this separate step. It does not check
// who listens there, so only the service's own server should call it.
void DdeRemoveServiceSocket(std::string_view service) {
    sockaddr_un address{};
    if (SocketAddress(DdeSocketFileName(service), &address) && IsOwnSocket(address.sun_path))
        ::unlink(address.sun_path);
}

int DdeAcceptConnection(int listening) {
    for (;;) {
        // The flags are given again because an accepted socket does not inherit them from the
        // listening one. With nobody waiting this gives -1 at once.
        const int s = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (s >= 0 || errno != EINTR) return s;
    }
}

void DdeCloseSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

// On false a part of the frame may already be sent; the peer would read anything after it as the
// rest of that frame, so the connection can carry no further frames.
bool DdeSendFrame(int socket, const DdeFrame& frame, uint32_t timeoutMs) {
    std::string bytes;
    if (socket < 0 || !EncodeDdeFrame(frame, &bytes)) return false;
    const uint64_t deadline = DdeNowMs() + timeoutMs;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the program.
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const uint64_t now = DdeNowMs();
        if (now >= deadline) return false;
        pollfd p{socket, POLLOUT, 0};
        // Waits in slices of at most a minute, which keeps the value within an int; the loop goes
        // on until the deadline.
        if (::poll(&p, 1, int(std::min<uint64_t>(deadline - now, 60000))) < 0 && errno != EINTR) return false;
    }
    return true;
}

int DdeWaitReadable(const std::vector<int>& sockets, int timeoutMs) {
    std::vector<pollfd> polls;
    for (int s : sockets) polls.push_back(pollfd{s, POLLIN, 0});
    const uint64_t deadline = DdeNowMs() + uint64_t(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const uint64_t now = DdeNowMs();
            // The rest is worked out anew after each interruption: of 500 ms with 200 gone, the
            // next poll gets 300.
            wait = now >= deadline ? 0 : int(deadline - now);
        }
        const int n = ::poll(polls.data(), polls.size(), wait);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        // The lowest index wins when several are ready. A hang-up or error counts as well, so the
        // caller's next read learns of the end.
        for (size_t i = 0; i < polls.size(); ++i)
            if (polls[i].revents != 0) return int(i);
        return -1;
    }
}

uint64_t DdeNowMs() {
    using namespace std::chrono;
    // The clock's starting point is arbitrary, so only differences between two values mean
    // anything.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace win
