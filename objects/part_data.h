// The content records of card parts, kept apart from their info records:
//
//   PartData        PDAT  the content bytes (a field's or a button's text).
//                         Stored part, after the empty RecordObject part:
//                            0  u32  n, the content length
//                            4  n    the content bytes
//                          4+n  0-3  padding to a multiple of 4
//                         An empty content is not stored at all (size 0).
//   AdditionalData  ADAT  a second value whose form only its class knows (a
//                         field's style runs, a bitmap's pixels); the base
//                         stores nothing of its own, each subclass adds its
//                         stored part.
//
// An additional-data value is a handle whose contents begin with the class
// id of the additional-data class that manages it (kAddDataClassField);
// code that holds a value without its record (script values, chunks) finds
// the class through it and calls the class operations below on the class,
// which the Value helpers at the end of this header do.
#pragma once
#include <cstdint>

#include "stackdb/contracts/record_object.h"

struct ClassRegistration;

// Class records, null until registered.
extern ClassRecord* PartDataClass;
extern ClassRecord* AdditionalDataClass;
extern const ClassRegistration kPartDataRegistration;
extern const ClassRegistration kAdditionalDataRegistration;

// Bit of the record-class flags (RecordObject's 16-bit class variable): the
// record hands out its own content handle, which callers change in place,
// instead of copies. Clear in PartData and AdditionalData.
inline constexpr uint16_t kRecordSharesDataHandle = 0x0002;

// Where a value names its class, and the bytes that header takes.
inline constexpr uint32_t kAddDataClassField = 0;
inline constexpr uint32_t kAddDataHeaderSize = 4;

// The stored content's length field.
inline constexpr uint32_t kPartDataLengthSize = 4;

struct PartData {
    RecordObject record;
    Handle content;    // owned; null for none
};

struct AdditionalData {
    RecordObject record;
    Handle value;      // owned; null for none
};

// The record-class flags of a record class (RecordObject's class variable).
uint16_t& RecordClassFlags(ClassRecord* recordClass);

// Operations of PartData, in method-table order; SharesDataHandle is a
// class operation, sent to the class record.
inline constexpr Selector kSelSetDataHandle = SelectorOf("SetDataHandle");
inline constexpr Selector kSelGetDataHandle = SelectorOf("GetDataHandle");
inline constexpr Selector kSelSharesDataHandle = SelectorOf("SharesDataHandle");
// Operations of AdditionalData, in method-table order: SetAddData,
// GetAddData, then the class operations SharesDataHandle, ClearAddData,
// DisposeAddData, CompareAddData, DuplicateAddData.
inline constexpr Selector kSelSetAddData = SelectorOf("SetAddData");
inline constexpr Selector kSelGetAddData = SelectorOf("GetAddData");
inline constexpr Selector kSelClearAddData = SelectorOf("ClearAddData");
inline constexpr Selector kSelDisposeAddData = SelectorOf("DisposeAddData");
inline constexpr Selector kSelCompareAddData = SelectorOf("CompareAddData");
inline constexpr Selector kSelDuplicateAddData = SelectorOf("DuplicateAddData");

// Signatures, after the receiver (the record, or the class record for the
// class operations).
using SetDataHandleMethod = intptr_t(Handle handle);       // takes the handle over; 0
using GetDataHandleMethod = intptr_t(uint8_t copy);        // a Handle, a new one with copy
using SharesDataHandleMethod = intptr_t();                 // 0 or 1
using SetAddDataMethod = intptr_t(Handle value);           // takes the value over; 0
using GetAddDataMethod = intptr_t(uint8_t copy);           // a Handle, a new one with copy
using ClearAddDataMethod = intptr_t(Handle value);         // 0
using DisposeAddDataMethod = intptr_t(Handle value);       // 0
using CompareAddDataMethod = intptr_t(Handle a, Handle b);   // 1 when equal
// Answers a new value without a destination, else fills it and answers 0.
using DuplicateAddDataMethod = intptr_t(Handle source, Handle destination);

// ---- Typed calls through the runtime
inline void SetPartDataHandle(void* record, Handle handle) {
    Send<SetDataHandleMethod>(record, kSelSetDataHandle, handle);
}
inline Handle GetPartDataHandle(void* record, bool copy) {
    return reinterpret_cast<Handle>(Send<GetDataHandleMethod>(record, kSelGetDataHandle,
                                                              uint8_t(copy)));
}
inline void SetAdditionalData(void* record, Handle value) {
    Send<SetAddDataMethod>(record, kSelSetAddData, value);
}
inline Handle GetAdditionalData(void* record, bool copy) {
    return reinterpret_cast<Handle>(Send<GetAddDataMethod>(record, kSelGetAddData,
                                                           uint8_t(copy)));
}

// ---- Values held without their record
// A new value of `size` bytes (at least the header), naming its class; null
// when memory is short.
Handle NewAddDataValue(ClassRecord* addDataClass, uint32_t size);
// The class a value names: the registered class of its id when that is
// AdditionalData or a subclass, else AdditionalData itself (a value too
// short to name one, or naming something else). Null only before
// AdditionalData is registered.
ClassRecord* AddDataClassOf(Handle value);
// The class operations of the class the value names; null values are
// ignored (Compare: both null are equal, one null is not; Duplicate: null
// answers null).
void ClearAddDataValue(Handle value);
void DisposeAddDataValue(Handle value);
// An additional-data value disposed through its class at scope exit.
class OwnedAddData {
public:
    OwnedAddData() = default;
    explicit OwnedAddData(Handle value) : value_(value) {}
    ~OwnedAddData() { DisposeAddDataValue(value_); }
    OwnedAddData(const OwnedAddData&) = delete;
    OwnedAddData& operator=(const OwnedAddData&) = delete;
    Handle get() const { return value_; }
    // Disposes of the value held and takes over `value`.
    void reset(Handle value = nullptr) {
        DisposeAddDataValue(value_);
        value_ = value;
    }
    // Hands the value on; the owner then holds none.
    Handle release() {
        Handle value = value_;
        value_ = nullptr;
        return value;
    }

private:
    Handle value_ = nullptr;
};
bool CompareAddDataValues(Handle a, Handle b);
Handle DuplicateAddDataValue(Handle source);
// Empties the destination through its own class and copies the source in;
// false when memory is short.
bool CopyAddDataValue(Handle source, Handle destination);
