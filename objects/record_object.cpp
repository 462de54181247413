// RecordObject (OVAR): the root of the record protocol, and the field reader
// and writer that every record class stores its part with.
#include "stackdb/contracts/record_object.h"

#include <cstring>

#include "objects/class_registration.h"

// Moves values between objects and a caller's buffer, low byte first, with one lasting failure
// flag per writer or reader. Both advance through their Take, which checks the bounds before any
// byte is touched; once it fails, every later call on that cursor fails too. The root operations
// store no bytes of their own: writing and reading answer the offset they were given or
// kRecordFailed, and the modified bit lives in stateFlags.
ClassRecord* RecordObjectClass = nullptr;

// The view borrows the handle's bytes and notes their size now, so resizing the handle afterwards
// makes the view stale. A null handle gives an empty view, on which any field of one byte or more
// fails.
RecordBuffer BufferOfHandle(Handle handle) {
    if (handle == nullptr) return RecordBuffer{nullptr, 0};
    return RecordBuffer{static_cast<uint8_t*>(HandleData(handle)), GetHandleSize(handle)};
}

// ---- RecordWriter ---------------------------------------------------------

RecordWriter::RecordWriter(RecordBuffer* buffer, uint32_t offset)
    : buffer_(buffer), offset_(offset),
      failed_(buffer == nullptr || offset > buffer->size) {}

// Reserves count bytes and advances, or sets failed_ and stays put. With size 10 and offset 8,
// Take(2) succeeds and leaves offset 10, while Take(4) fails and leaves 8.
uint8_t* RecordWriter::Take(uint32_t count) {
    if (failed_) return nullptr;
    // The sum is made in 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    if (uint64_t(offset_) + count > buffer_->size || (count != 0 && buffer_->data == nullptr)) {
        failed_ = true;
        return nullptr;
    }
    uint8_t* at = buffer_->data + offset_;
    offset_ += count;
    return at;
}

void RecordWriter::U8(uint8_t value) {
    if (uint8_t* p = Take(1)) p[0] = value;
}

void RecordWriter::U16(uint16_t value) {
    if (uint8_t* p = Take(2)) {
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
    }
}

// Shifting fixes the stored order whatever the processor's own: 0x12345678 becomes 78 56 34 12.
void RecordWriter::U32(uint32_t value) {
    if (uint8_t* p = Take(4)) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
    }
}

// A null string is stored like an empty one. The whole stored size is cleared first, so bytes
// beyond the text hold zero and not what the buffer held before.
void RecordWriter::CountedString(const unsigned char* counted) {
    const uint32_t length = counted != nullptr ? counted[0] : 0;
    if (uint8_t* p = Take(StoredStringSize(length))) {
        std::memset(p, 0, StoredStringSize(length));
        p[0] = uint8_t(length);
        if (length != 0) std::memcpy(p + 1, counted + 1, length);
    }
}

// The length itself is not stored, so a reader must know it from another field.
void RecordWriter::Block(const void* bytes, uint32_t length) {
    if (uint8_t* p = Take(StoredBlockSize(length))) {
        std::memset(p, 0, StoredBlockSize(length));
        if (length != 0) std::memcpy(p, bytes, length);
    }
}

void RecordWriter::Zeros(uint32_t count) {
    if (uint8_t* p = Take(count)) std::memset(p, 0, count);
}

// Fills in a value learned only after later fields were written, without moving the cursor. The
// position counts from the start of the buffer and must lie wholly before the cursor: at offset
// 12, position 8 is accepted and 9 fails.
void RecordWriter::PatchU32(uint32_t at, uint32_t value) {
    if (failed_) return;
    if (uint64_t(at) + 4 > offset_) {
        failed_ = true;
        return;
    }
    for (int i = 0; i < 4; ++i) buffer_->data[at + i] = uint8_t(value >> (8 * i));
}

// ---- RecordReader ---------------------------------------------------------

RecordReader::RecordReader(const RecordBuffer* buffer, uint32_t offset, uint32_t length)
    : data_(buffer != nullptr ? buffer->data : nullptr), offset_(offset), end_(0),
      failed_(buffer == nullptr || offset > buffer->size) {
    if (!failed_) {
        const uint64_t end = uint64_t(offset) + length;
        // A length beyond the buffer is cut, not refused: offset 10, length 20 and size 16 give
        // end 16, and only a field reaching past 16 fails.
        end_ = end < buffer->size ? uint32_t(end) : buffer->size;
    }
}

const uint8_t* RecordReader::Take(uint32_t count) {
    if (failed_) return nullptr;
    if (uint64_t(offset_) + count > end_ || (count != 0 && data_ == nullptr)) {
        failed_ = true;
        return nullptr;
    }
    const uint8_t* at = data_ + offset_;
    offset_ += count;
    return at;
}

// As in the other number readers, a failed read leaves the caller's variable unchanged.
bool RecordReader::U8(uint8_t* value) {
    const uint8_t* p = Take(1);
    if (p == nullptr) return false;
    *value = p[0];
    return true;
}

bool RecordReader::U16(uint16_t* value) {
    const uint8_t* p = Take(2);
    if (p == nullptr) return false;
    *value = uint16_t(p[0] | (p[1] << 8));
    return true;
}

bool RecordReader::U32(uint32_t* value) {
    const uint8_t* p = Take(4);
    if (p == nullptr) return false;
    *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

bool RecordReader::I16(int16_t* value) {
    uint16_t word = 0;
    if (!U16(&word)) return false;
    *value = int16_t(word);
    return true;
}

// The length byte is looked at before the cursor moves, because it decides how much to take.
// Taking the stored size skips any padding the writer added; the destination needs room for up to
// 256 bytes.
bool RecordReader::CountedString(unsigned char* destination) {
    if (failed_ || offset_ >= end_ || data_ == nullptr) {
        failed_ = true;
        return false;
    }
    const uint8_t length = data_[offset_];
    const uint8_t* p = Take(StoredStringSize(length));
    if (p == nullptr) return false;
    std::memcpy(destination, p, uint32_t(length) + 1);
    return true;
}

// ---- Operations, in method-table order ----------------------------------

namespace {

// Drops the pointers without releasing what they refer to.
void ClearRecordFields(RecordObject* self) {
    self->storeRecord = nullptr;
    self->stack = nullptr;
    self->stateFlags = 0;
    self->reserved = 0;
}

intptr_t RecordObject_SetDefault(RecordObject* self) {
    ClearRecordFields(self);
    return 0;
}

intptr_t RecordObject_GetRecordSize(RecordObject*, uint8_t /*portable*/) { return 0; }

// The root's part is empty: writing and reading only end the modified state.
intptr_t RecordObject_WriteRecord(RecordObject* self, RecordBuffer* buffer, uint32_t offset,
                                  uint8_t /*portable*/) {
    // The bit is cleared before the buffer is checked, so a call that answers kRecordFailed also
    // leaves the object unmodified.
    self->stateFlags &= uint16_t(~kRecordModified);
    if (buffer == nullptr || offset > buffer->size) return kRecordFailed;
    return offset;
}

intptr_t RecordObject_ReadRecord(RecordObject* self, const RecordBuffer* buffer, uint32_t offset,
                                 uint32_t /*length*/, uint8_t /*portable*/) {
    self->stateFlags &= uint16_t(~kRecordModified);
    if (buffer == nullptr || offset > buffer->size) return kRecordFailed;
    return offset;
}

intptr_t RecordObject_SetModified(RecordObject* self, uint8_t flag) {
    if (flag != 0)
        self->stateFlags |= kRecordModified;
    else
        self->stateFlags &= uint16_t(~kRecordModified);
    return 0;
}

intptr_t RecordObject_GetModified(RecordObject* self) {
    return (self->stateFlags & kRecordModified) != 0 ? 1 : 0;
}

intptr_t RecordObject_Compare(RecordObject*, ObjectHandle, ObjectHandle, ObjectHandle, uint8_t) {
    return 0;
}

intptr_t RecordObject_Init(RecordObject* self) {
    // The inherited Init runs first, so the values set below are the ones that remain.
    SendSuper<OperationMethod>(RecordObjectClass, self, kSelInit);
    ClearRecordFields(self);
    return 0;
}

// Bound as an override and also named directly in the registration; running it twice gives the
// same result.
intptr_t RecordObject_InitClass(ClassRecord* classRecord) {
    static_cast<RecordObjectClassVariables*>(ClassVariables(classRecord))->recordVariable = 0;
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&RecordObject_SetDefault>(kSelSetDefault),
    Bind<&RecordObject_GetRecordSize>(kSelGetRecordSize),
    Bind<&RecordObject_WriteRecord>(kSelWriteRecord),
    Bind<&RecordObject_ReadRecord>(kSelReadRecord),
    Bind<&RecordObject_SetModified>(kSelSetModified),
    Bind<&RecordObject_GetModified>(kSelGetModified),
    Bind<&RecordObject_Compare>(kSelCompare),
};

const MethodBinding kOverrides[] = {
    Bind<&RecordObject_Init>(kSelInit),
    Bind<&RecordObject_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kRecordObjectRegistration = {
    &RecordObjectClass,
    kRecordObjectClassDataSize,
    sizeof(RecordObject),
    kNewOperations,
    kOverrides,
    &RecordObject_InitClass,
    nullptr,
};
