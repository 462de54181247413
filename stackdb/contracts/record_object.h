// Record objects: the root class of every stored part of an object (its info
// record, script, part data and additional data) and the protocol through
// which the stack database sizes, writes and reads a part without knowing
// its bytes.
//
//   RecordObject  OVAR  the protocol's root; its own stored part is empty
//
// A record's stored form is the parts of its class chain, root first, each
// starting at a multiple of 4 bytes. Every record class writes and reads its
// part through RecordWriter and RecordReader below: field by field,
// little-endian, and never past the bytes it was given, so that a damaged
// part answers kRecordFailed instead of reading what is not there.
#pragma once
#include <cstdint>

#include "stackdb/contracts/class_ids.h"
#include "platform/util/handles.h"
#include "runtime/call.h"

struct ClassRegistration;
struct BlockRecord;

// Class record of RecordObject, null until registered.
extern ClassRecord* RecordObjectClass;
extern const ClassRegistration kRecordObjectRegistration;

// The bytes a record is written into or read from. Blocks of the stack
// database keep their bytes outside memory handles, so the protocol takes a
// plain view; BufferOfHandle makes one over a locked handle's data.
struct RecordBuffer {
    uint8_t* data;
    uint32_t size;
};
// A view of the handle's data (the caller keeps it locked while it is used).
RecordBuffer BufferOfHandle(Handle handle);

// What WriteRecord and ReadRecord answer when the bytes given cannot hold the
// part (a damaged or short stored part, a buffer smaller than GetRecordSize
// asked for). Callers in the stack database turn it into error 212.
inline constexpr uint32_t kRecordFailed = 0xFFFFFFFF;

// Bit 0 of the state flags.
inline constexpr uint16_t kRecordModified = 0x0001;

struct RecordObject {
    ObjectHeader header;
    BlockRecord* storeRecord;   // the store record holding the bytes; null when unbound
    ObjectHandle stack;         // the stack object the record belongs to, or null
    uint16_t stateFlags;        // kRecordModified
    uint16_t reserved;          // always 0
};

// Class variables after Object's: one 16-bit word the protocol does not use.
struct RecordObjectClassVariables {
    int32_t objectVariable;     // Object's, cleared at registration
    int16_t recordVariable;     // 0 after InitClass
};
inline constexpr uint16_t kRecordObjectClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(RecordObjectClassVariables));

// Operations of RecordObject, in method-table order.
inline constexpr Selector kSelSetDefault = SelectorOf("SetDefault");
inline constexpr Selector kSelGetRecordSize = SelectorOf("GetRecordSize");
inline constexpr Selector kSelWriteRecord = SelectorOf("WriteRecord");
inline constexpr Selector kSelReadRecord = SelectorOf("ReadRecord");
inline constexpr Selector kSelSetModified = SelectorOf("SetModified");
inline constexpr Selector kSelGetModified = SelectorOf("GetModified");
inline constexpr Selector kSelCompare = SelectorOf("Compare");

// Signatures, after the receiver. Sizes and offsets are 32-bit byte counts
// carried in the result word; Compare answers a report handle or 0.
using SetDefaultMethod = intptr_t();
using GetRecordSizeMethod = intptr_t(uint8_t portable);
using WriteRecordMethod = intptr_t(RecordBuffer* buffer, uint32_t offset, uint8_t portable);
using ReadRecordMethod = intptr_t(const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                                  uint8_t portable);
using SetModifiedMethod = intptr_t(uint8_t flag);
using GetModifiedMethod = intptr_t();
using CompareMethod = intptr_t(ObjectHandle other, ObjectHandle owner, ObjectHandle otherOwner,
                               uint8_t delimiter);

// ---- Typed calls through the runtime: each finds the receiver's own class's
// implementation, so a subclass's part is included.
inline void RecordSetDefault(void* record) { Send<SetDefaultMethod>(record, kSelSetDefault); }
inline uint32_t RecordGetSize(void* record, bool portable) {
    return uint32_t(Send<GetRecordSizeMethod>(record, kSelGetRecordSize, uint8_t(portable)));
}
inline uint32_t RecordWrite(void* record, RecordBuffer* buffer, uint32_t offset, bool portable) {
    return uint32_t(
        Send<WriteRecordMethod>(record, kSelWriteRecord, buffer, offset, uint8_t(portable)));
}
inline uint32_t RecordRead(void* record, const RecordBuffer* buffer, uint32_t offset,
                           uint32_t length, bool portable) {
    return uint32_t(Send<ReadRecordMethod>(record, kSelReadRecord, buffer, offset, length,
                                           uint8_t(portable)));
}
inline void RecordSetModified(void* record, bool modified) {
    Send<SetModifiedMethod>(record, kSelSetModified, uint8_t(modified));
}
inline bool RecordGetModified(void* record) {
    return Send<GetModifiedMethod>(record, kSelGetModified) != 0;
}
inline Handle RecordCompare(void* record, void* other, ObjectHandle owner, ObjectHandle otherOwner,
                            uint8_t delimiter) {
    return reinterpret_cast<Handle>(
        Send<CompareMethod>(record, kSelCompare, other, owner, otherOwner, delimiter));
}

// ---- Alignment of stored fields
// A counted string of n characters occupies its length byte, its text and 1
// to 4 padding bytes up to a multiple of 4: ((n + 4) rounded down to 4).
constexpr uint32_t StoredStringSize(uint32_t length) { return (length + 4) & ~uint32_t(3); }
// A byte block of n bytes occupies (n + 3) rounded down to a multiple of 4.
constexpr uint32_t StoredBlockSize(uint32_t length) { return (length + 3) & ~uint32_t(3); }
// Parts start at multiples of 4 from the start of the record.
constexpr uint32_t AlignedPartSize(uint32_t size) { return (size + 3) & ~uint32_t(3); }

// Writes fields at a running offset into a buffer. Once a field does not
// fit, nothing more is written and Failed() tells so.
class RecordWriter {
public:
    RecordWriter(RecordBuffer* buffer, uint32_t offset);

    void U8(uint8_t value);
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I16(int16_t value) { U16(uint16_t(value)); }
    // Length byte, text and zero padding; null writes an empty string.
    void CountedString(const unsigned char* counted);
    // The bytes and zero padding up to StoredBlockSize.
    void Block(const void* bytes, uint32_t length);
    void Zeros(uint32_t count);
    // A 32-bit field written earlier, at an absolute offset (for sizes and
    // counts known only once what they describe is written).
    void PatchU32(uint32_t at, uint32_t value);

    uint32_t Offset() const { return offset_; }
    bool Failed() const { return failed_; }
    // The offset past the written fields, or kRecordFailed.
    uint32_t Result() const { return failed_ ? kRecordFailed : offset_; }

private:
    uint8_t* Take(uint32_t count);

    RecordBuffer* buffer_;
    uint32_t offset_;
    bool failed_;
};

// Reads fields at a running offset, never past `end` (the offset plus the
// byte count available, cut at the buffer's size). A field that does not fit
// makes the reader fail; later reads then fail too and fill nothing.
class RecordReader {
public:
    RecordReader(const RecordBuffer* buffer, uint32_t offset, uint32_t length);

    bool U8(uint8_t* value);
    bool U16(uint16_t* value);
    bool U32(uint32_t* value);
    bool I16(int16_t* value);
    // A padded counted string into a 256-byte buffer.
    bool CountedString(unsigned char* destination);
    // The address of the next `count` bytes, which the reader then passes;
    // null when they are not all there.
    const uint8_t* Take(uint32_t count);
    bool Skip(uint32_t count) { return Take(count) != nullptr || count == 0; }

    uint32_t Offset() const { return offset_; }
    uint32_t Remaining() const { return failed_ ? 0 : end_ - offset_; }
    bool Failed() const { return failed_; }
    uint32_t Result() const { return failed_ ? kRecordFailed : offset_; }
    void Fail() { failed_ = true; }

private:
    const uint8_t* data_;
    uint32_t offset_;
    uint32_t end_;
    bool failed_;
};
