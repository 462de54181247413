// The wire under DDE conversations: programs of one user on one machine talk
// over Unix-domain sockets in a private runtime folder. A server listens on
// one socket per service, named by its lower-cased service name; each
// conversation is one connection to it, and both sides exchange frames.
//
// A frame is a 22-byte header and two byte strings, little-endian:
//   0  "LDDE"              4  version (1)        5  kind (request, reply, notice)
//   6  u16 transaction type, the DDE transaction codes with their flag bits
//   8  u16 status: on replies the acknowledge bits (kDdeAck, kDdeBusy, 0 refused)
//  10  u16 clipboard format   12  u32 transaction id (a request's, echoed by its reply)
//  16  u16 item length (at most 255)   18  u32 data length (at most kDdeMaxDataLength)
//  22  the item bytes, then the data bytes.
// Names and text are in the Windows character set; what arrives from a peer
// is only ever data, and a frame whose header breaks these limits ends the
// connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

inline constexpr uint8_t kDdeFrameMagic[4] = {'L', 'D', 'D', 'E'};
inline constexpr uint8_t kDdeFrameVersion = 1;
inline constexpr size_t kDdeFrameHeaderSize = 22;
inline constexpr uint32_t kDdeMaxItemLength = 255;
inline constexpr uint32_t kDdeMaxDataLength = 4u << 20;

// The acknowledge bits of a reply's status.
inline constexpr uint16_t kDdeAck = 0x8000;
inline constexpr uint16_t kDdeBusy = 0x4000;

enum class DdeFrameKind : uint8_t {
    Request = 1,   // client to server; answered by a reply with the same id
    Reply = 2,     // server to client
    Notice = 3,    // either way, unanswered: advise data, an advise acknowledgement, a disconnect
};

struct DdeFrame {
    DdeFrameKind kind = DdeFrameKind::Request;
    uint16_t type = 0;
    uint16_t status = 0;
    uint16_t format = 0;
    uint32_t transaction = 0;
    std::string item;
    std::string data;
};

enum class DdeFrameError {
    None,
    NeedMore,      // not all of the frame is there yet
    BadMagic,
    BadVersion,
    BadKind,
    ItemTooLong,
    DataTooLong,
};

// The frame's bytes; false (nothing written) when its item or data breaks the limits.
bool EncodeDdeFrame(const DdeFrame& frame, std::string* bytes);
// One frame from the front of the bytes: None with *used set, NeedMore, or
// what is wrong with the header (decided as soon as the header is there).
DdeFrameError DecodeDdeFrame(const uint8_t* bytes, size_t size, DdeFrame* frame, size_t* used);

// Collects a connection's bytes and cuts them into frames. The buffer never
// holds more than one frame's limit and one read.
class DdeFrameReader {
public:
    enum class Status { Open, Closed, Damaged };
    // Reads what the socket holds without waiting.
    Status ReadAvailable(int socket);
    // The next whole frame; false when none is complete (or the stream is damaged).
    bool Next(DdeFrame* frame);
    bool Damaged() const { return damage_ != DdeFrameError::None && damage_ != DdeFrameError::NeedMore; }
    // For tests and peers that read by other means.
    void Append(const void* bytes, size_t size);

private:
    std::string buffer_;
    DdeFrameError damage_ = DdeFrameError::None;
};

// The private folder of the sockets: $XDG_RUNTIME_DIR/lumbra-dde when that
// variable names an absolute folder, else /tmp/lumbra-dde-<uid>. It is made
// with mode 0700 when missing; a folder that is a link, is not ours or lets
// anyone else in is refused ("" with the reason in *error).
std::string DdeSocketFolder(std::string* error = nullptr);
// A service's socket file name: the name lower-cased, every byte but a-z,
// 0-9, "-", "_" and "." (not first) written as %hh. Empty for an empty name.
std::string DdeSocketFileName(std::string_view service);
// The socket files of the folder (their file names), sorted.
std::vector<std::string> DdeListSocketFiles();

// A connection to the service's socket (by service name, or by the file
// name of DdeListSocketFiles); -1 when nobody listens there.
int DdeConnectService(std::string_view service);
int DdeConnectSocketFile(const std::string& fileName);
// A listening socket for the service; a socket file left by a server that
// is gone is replaced. -1 with the reason when it cannot listen.
int DdeListenService(std::string_view service, std::string* error);
// Removes the service's socket file (a server that ends).
void DdeRemoveServiceSocket(std::string_view service);
// A new connection of a listening socket, or -1.
int DdeAcceptConnection(int listening);
void DdeCloseSocket(int socket);

// Writes the whole frame, waiting at most the milliseconds for room; false
// when the peer is gone, the time ran out or the frame breaks the limits.
bool DdeSendFrame(int socket, const DdeFrame& frame, uint32_t timeoutMs);
// Waits until one of the sockets can be read, at most the milliseconds (a
// negative time waits without end): its index, or -1 when the time ran out.
int DdeWaitReadable(const std::vector<int>& sockets, int timeoutMs);
// Milliseconds of a steady clock: conversations keep real time whatever the
// display's clock does.
uint64_t DdeNowMs();

}  // namespace win
