// Info records: the describable properties of every stored object (its
// flags, rectangle, label, help text and the values of user-defined
// properties), and the base class of each kind of object's own info record.
//
//   InfoRecord  INFO  a RecordObject whose stored part is:
//      0  u32  flags word (bit 30: a help text follows the label; bit 31: a
//              user-property block follows)
//      4  8    rectangle: top, left, bottom, right, each i16
//     12  L    label as a padded counted string (4 zero bytes when none)
//         H    help text, the same way, only with bit 30
//         U    user-property block, only with bit 31: u32 block size (its
//              8-byte header included), u32 entry count, then the entries
//
// A user property names its property through the stack's named-entry table:
// the stored entry keeps the name entry's id, the record in memory also the
// run-time property id the script engine knows the name by.
#pragma once
#include <cstdint>

#include "stackdb/contracts/record_object.h"
#include "platform/util/rect.h"

// Class record of InfoRecord, null until registered.
extern ClassRecord* InfoRecordClass;
extern const ClassRegistration kInfoRecordRegistration;

// Bits of the flags word.
inline constexpr uint32_t kInfoVisible = 0x01;
inline constexpr uint32_t kInfoDontPrint = 0x02;
inline constexpr uint32_t kInfoCantDelete = 0x04;
inline constexpr uint32_t kInfoCantModifyData = 0x08;
inline constexpr uint32_t kInfoCantModifyInfo = 0x10;
// Info-record subclasses say with this bit what their own stored part holds.
inline constexpr uint32_t kInfoStoredPartPresent = 0x10000;
inline constexpr uint32_t kInfoHasHelpText = 0x40000000;
inline constexpr uint32_t kInfoHasUserProperties = 0x80000000;

// Offsets of the stored part, from its start.
inline constexpr uint32_t kInfoPartFlags = 0;
inline constexpr uint32_t kInfoPartRectangle = 4;
inline constexpr uint32_t kInfoPartLabel = 12;

// The user-property list, in memory laid out as the stored block: a word
// that memory does not use (the block size when stored), the entry count,
// then the entries.
inline constexpr uint32_t kUserPropertyBlockHeader = 8;
inline constexpr uint32_t kUserPropertyCount = 4;
// Fields of an entry, from its start; the value follows the 16-byte header.
inline constexpr uint32_t kUserPropertyId = 0;          // i16 run-time property id, -1 unknown
inline constexpr uint32_t kUserPropertyKeep = 2;        // u8 keep flag of the named entry
inline constexpr uint32_t kUserPropertyClassId = 4;     // u32
inline constexpr uint32_t kUserPropertyNameEntry = 8;   // u32 id of the named entry
inline constexpr uint32_t kUserPropertyLength = 12;     // u32 value length n
inline constexpr uint32_t kUserPropertyEntryHeader = 16;
// A name entry id that names nothing; such an entry is never written.
inline constexpr uint32_t kNoNameEntry = 0xFFFFFFFF;

// An entry's size: 16 + (n + 3 rounded down to a multiple of 4).
constexpr uint32_t UserPropertyEntrySize(uint32_t valueLength) {
    return kUserPropertyEntryHeader + StoredBlockSize(valueLength);
}

struct InfoRecord {
    RecordObject record;
    uint32_t flags;
    PortRect rectangle;
    Handle label;            // string handle, or null for no label
    Handle helpText;         // string handle, or null
    Handle userProperties;   // the user-property list, or null
};

// Class variables after RecordObject's.
struct InfoRecordClassVariables {
    RecordObjectClassVariables record;
    uint32_t defaultFlags;   // kInfoVisible after InitClass
    int16_t defaultWidth;    // right edge of a new record's rectangle
    int16_t defaultHeight;   // bottom edge
};
inline constexpr uint16_t kInfoRecordClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(InfoRecordClassVariables));

// The class variables of InfoRecord or a subclass.
InfoRecordClassVariables& InfoClassVariables(ClassRecord* infoClass);

// Operations of InfoRecord, in method-table order.
inline constexpr Selector kSelGetCantDelete = SelectorOf("GetCantDelete");
inline constexpr Selector kSelGetCantModifyData = SelectorOf("GetCantModifyData");
inline constexpr Selector kSelGetCantModifyInfo = SelectorOf("GetCantModifyInfo");
inline constexpr Selector kSelGetDontPrint = SelectorOf("GetDontPrint");
inline constexpr Selector kSelGetHelpText = SelectorOf("GetHelpText");
inline constexpr Selector kSelGetInfoFlags = SelectorOf("GetInfoFlags");
inline constexpr Selector kSelGetLabel = SelectorOf("GetLabel");
inline constexpr Selector kSelGetLocation = SelectorOf("GetLocation");
inline constexpr Selector kSelGetRectangle = SelectorOf("GetRectangle");
inline constexpr Selector kSelGetUserProperty = SelectorOf("GetUserProperty");
inline constexpr Selector kSelGetUserPropertyNames = SelectorOf("GetUserPropertyNames");
inline constexpr Selector kSelGetVisible = SelectorOf("GetVisible");
inline constexpr Selector kSelSetCantDelete = SelectorOf("SetCantDelete");
inline constexpr Selector kSelSetCantModify = SelectorOf("SetCantModify");
inline constexpr Selector kSelSetCantModifyData = SelectorOf("SetCantModifyData");
inline constexpr Selector kSelSetCantModifyInfo = SelectorOf("SetCantModifyInfo");
inline constexpr Selector kSelSetDontPrint = SelectorOf("SetDontPrint");
inline constexpr Selector kSelSetHelpText = SelectorOf("SetHelpText");
inline constexpr Selector kSelSetInfoFlags = SelectorOf("SetInfoFlags");
inline constexpr Selector kSelSetLabel = SelectorOf("SetLabel");
inline constexpr Selector kSelSetLocation = SelectorOf("SetLocation");
inline constexpr Selector kSelSetRectangle = SelectorOf("SetRectangle");
inline constexpr Selector kSelSetUserProperty = SelectorOf("SetUserProperty");
inline constexpr Selector kSelSetVisible = SelectorOf("SetVisible");
inline constexpr Selector kSelSetDefaultInfoFlags = SelectorOf("SetDefaultInfoFlags");
inline constexpr Selector kSelGetDefaultInfoFlags = SelectorOf("GetDefaultInfoFlags");
inline constexpr Selector kSelSetDefaultWidth = SelectorOf("SetDefaultWidth");
inline constexpr Selector kSelGetDefaultWidth = SelectorOf("GetDefaultWidth");
inline constexpr Selector kSelSetDefaultHeight = SelectorOf("SetDefaultHeight");
inline constexpr Selector kSelGetDefaultHeight = SelectorOf("GetDefaultHeight");
inline constexpr Selector kSelSetDefaultVisible = SelectorOf("SetDefaultVisible");
inline constexpr Selector kSelGetDefaultVisible = SelectorOf("GetDefaultVisible");

// Signatures, after the receiver (the record, or the class record for the
// class operations). Booleans come back as 0 or 1.
using InfoFlagGetMethod = intptr_t();                          // GetVisible ... GetCantModifyInfo
using InfoFlagSetMethod = intptr_t(uint8_t value);             // SetVisible ... SetCantModify
using InfoGetFlagsMethod = intptr_t();                         // the flags word
using InfoSetFlagsMethod = intptr_t(uint32_t flags);
using InfoGetTextMethod = intptr_t(unsigned char* destination);  // 256-byte buffer
using InfoSetTextMethod = intptr_t(const unsigned char* text);
using InfoGetRectMethod = intptr_t(PortRect* destination);
using InfoSetRectMethod = intptr_t(const PortRect* rectangle);
using InfoGetPointMethod = intptr_t(PortPoint* destination);
using InfoSetPointMethod = intptr_t(const PortPoint* point);
using InfoGetUserPropertyMethod = intptr_t(int16_t propertyId);   // a new handle, or 0
using InfoSetUserPropertyMethod = intptr_t(ClassId classId, int16_t propertyId, Handle value);
using InfoGetUserPropertyNamesMethod = intptr_t(ClassId classId, uint8_t separator);
// Class operations.
using InfoSetDefaultFlagsMethod = intptr_t(uint32_t flags);
using InfoSetDefaultSizeMethod = intptr_t(int16_t size);      // width or height
using InfoSetDefaultVisibleMethod = intptr_t(uint8_t visible);
using InfoClassGetMethod = intptr_t();                         // sizes sign-extended

// The entries of a user-property list, walked in order; every entry lies
// inside the list's bytes.
class UserPropertyWalk {
public:
    explicit UserPropertyWalk(Handle list);
    bool Next();
    uint32_t Offset() const { return offset_; }   // of the current entry
    int16_t PropertyId() const;
    uint8_t KeepFlag() const;
    uint32_t ClassOfEntry() const;
    uint32_t NameEntry() const;
    uint32_t ValueLength() const;
    const uint8_t* Value() const;
    uint32_t Size() const { return UserPropertyEntrySize(ValueLength()); }

private:
    Handle list_;
    uint32_t count_ = 0;
    uint32_t seen_ = 0;
    uint32_t offset_ = 0;
    uint32_t next_ = kUserPropertyBlockHeader;
};
