// InfoRecord (INFO): flags, rectangle, label, help text and user properties
// of a stored object, with the stored form of its part.
#include "stackdb/contracts/info_record.h"

#include <cstring>
#include <vector>

#include "objects/class_registration.h"
#include "platform/util/counted_text.h"
#include "stackdb/contracts/persistent_object.h"
#include "objects/record_reports.h"
#include "objects/record_services.h"
#include "platform/util/change_report.h"
#include "platform/util/pstring.h"
#include "platform/util/string_handles.h"
#include "stackdb/keva.h"
#include "stackdb/named_entries.h"

// Holds the common state of a stored object and converts it to and from its stored bytes; callers
// reach the operations through selectors bound in the two tables at the end. Setters answer
// whether they changed something, and several then send Changed to the record itself. User
// properties share one packed list handle, walked by offset, while their names live in the stack's
// table under name entry ids. Sizing and writing use the same test to leave out entries whose name
// is gone. Reading checks the stored part in locals before it replaces the record's handles, then
// gives the entries their run-time ids.
ClassRecord* InfoRecordClass = nullptr;

// The cast is unchecked, so infoClass must be a class whose variables have the InfoRecord layout.
// The answer is a reference into the class record, so writing through it changes the defaults for
// records set up later.
InfoRecordClassVariables& InfoClassVariables(ClassRecord* infoClass) {
    return *static_cast<InfoRecordClassVariables*>(ClassVariables(infoClass));
}

// ---- The user-property list ------------------------------------------------

namespace {

// The value is put together byte by byte, low byte first, so neither alignment nor the host's byte
// order matters: bytes 34 12 00 00 give 0x1234. There is no range check; the caller must know that
// four bytes exist at this offset.
uint32_t ListU32(Handle list, uint32_t at) {
    const auto* p = static_cast<const uint8_t*>(HandleData(list)) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Overwrites four bytes in place and never changes the list's size, so it can be used during a
// walk without disturbing the walk's offsets.
void SetListU32(Handle list, uint32_t at, uint32_t value) {
    auto* p = static_cast<uint8_t*>(HandleData(list)) + at;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

// The cast to unsigned comes before the shift, so a negative id splits cleanly into two bytes: -1
// is stored as FF FF.
void SetListI16(Handle list, uint32_t at, int16_t value) {
    auto* p = static_cast<uint8_t*>(HandleData(list)) + at;
    p[0] = uint8_t(uint16_t(value));
    p[1] = uint8_t(uint16_t(value) >> 8);
}

}  // namespace

// The count is read only when the list is large enough to hold the block header. The walk keeps
// the handle and offsets rather than a data pointer, and the accessors fetch the data address
// again on each call.
UserPropertyWalk::UserPropertyWalk(Handle list) : list_(list) {
    if (list_ != nullptr && GetHandleSize(list_) >= kUserPropertyBlockHeader)
        count_ = ListU32(list_, kUserPropertyCount);
}

// Must answer true before an accessor is used. The walk ends at the stored count or at the first
// entry that does not fit the handle, whichever comes first. With a 40-byte list and a 32-byte
// entry at offset 8, the entry ends exactly at 40 and is accepted; the next call finds no room for
// another header and answers false.
bool UserPropertyWalk::Next() {
    if (list_ == nullptr || seen_ >= count_) return false;
    const uint32_t size = GetHandleSize(list_);
    // The header must fit before its length field may be read. The sum is taken in 64 bits so that
    // a large offset cannot wrap round and pass the test.
    if (uint64_t(next_) + kUserPropertyEntryHeader > size) return false;
    const uint32_t entrySize = UserPropertyEntrySize(ListU32(list_, next_ + kUserPropertyLength));
    if (uint64_t(next_) + entrySize > size) return false;
    // The position moves only after both checks, so a failed call leaves the accessors on the last
    // good entry.
    offset_ = next_;
    next_ += entrySize;
    ++seen_;
    return true;
}

// The two bytes are joined as unsigned and then given their sign, so FF FF reads as -1, the id of
// a property that is unknown in this run.
int16_t UserPropertyWalk::PropertyId() const {
    const auto* p = static_cast<const uint8_t*>(HandleData(list_)) + offset_;
    return int16_t(uint16_t(p[kUserPropertyId] | p[kUserPropertyId + 1] << 8));
}
uint8_t UserPropertyWalk::KeepFlag() const {
    return static_cast<const uint8_t*>(HandleData(list_))[offset_ + kUserPropertyKeep];
}
uint32_t UserPropertyWalk::ClassOfEntry() const {
    return ListU32(list_, offset_ + kUserPropertyClassId);
}
uint32_t UserPropertyWalk::NameEntry() const {
    return ListU32(list_, offset_ + kUserPropertyNameEntry);
}
uint32_t UserPropertyWalk::ValueLength() const {
    return ListU32(list_, offset_ + kUserPropertyLength);
}
// Points into the list's own data, so the pointer must not be kept across a resize or release of
// the list.
const uint8_t* UserPropertyWalk::Value() const {
    return static_cast<const uint8_t*>(HandleData(list_)) + offset_ + kUserPropertyEntryHeader;
}

namespace {

constexpr CountedText kUserPropertyPrefix("UP : ");
constexpr CountedText kDoesNotExist("does not exist");

// The named entries of user properties live in the stack's header record,
// reached through the stack object the record belongs to.
BlockRecord* StackRecordOf(const InfoRecord* self) { return StoreRecordOf(self->record.stack); }

// Whether the entry will be written: it names an entry the stack's table still has.
bool EntryResolves(BlockRecord* stackRecord, uint32_t nameEntry, unsigned char* name = nullptr,
                   uint32_t* classId = nullptr, uint8_t* keepFlag = nullptr) {
    // An entry without a name id is turned away before the table is asked. The optional outputs
    // are passed straight to the lookup, so one call can both test the entry and fetch its name,
    // class and keep flag.
    if (nameEntry == kNoNameEntry) return false;
    return _GTN_NAMETABLEFINDBYID(stackRecord, nameEntry, name, classId, keepFlag) !=
           kNoRuntimeIndex;
}

// The first entry with the property id, or false.
bool FindEntry(Handle list, int16_t propertyId, UserPropertyWalk* found) {
    // A null list has no entries, so callers need not test for one. The walk copied to the caller
    // stays on the matching entry and serves as a cursor into the same list; it holds no copy of
    // the value.
    UserPropertyWalk walk(list);
    while (walk.Next()) {
        if (walk.PropertyId() == propertyId) {
            *found = walk;
            return true;
        }
    }
    return false;
}

// Goes through the record's own Changed operation, so a derived class can react. The setters call
// it after the new value is stored, so a receiver that reads the record sees the new state.
void Announce(InfoRecord* self, Selector selector, intptr_t value) {
    Send<ChangedMethod>(self, kSelChanged, selector, value);
}

void MarkModified(InfoRecord* self) { RecordSetModified(self, true); }

// The fields are cleared after the handles are freed, so a later release or read of the record
// cannot use a stale handle.
void ReleaseHandles(InfoRecord* self) {
    FreeHandle(self->label);
    FreeHandle(self->helpText);
    FreeHandle(self->userProperties);
    self->label = nullptr;
    self->helpText = nullptr;
    self->userProperties = nullptr;
}

// Overwrites the three handles without freeing them, so it is meant for a record just initialised
// or one whose handles were released first. The defaults come from the record's actual class,
// which lets a derived class have its own. Height goes to the bottom and width to the right:
// height 20 and width 80 give {0, 0, 20, 80}.
void SetClassDefaults(InfoRecord* self) {
    const InfoRecordClassVariables& defaults = InfoClassVariables(ClassOf(self));
    self->flags = defaults.defaultFlags;
    self->rectangle = PortRect{0, 0, defaults.defaultHeight, defaults.defaultWidth};
    self->label = nullptr;
    self->helpText = nullptr;
    self->userProperties = nullptr;
}

bool FlagOf(const InfoRecord* self, uint32_t mask) { return (self->flags & mask) != 0; }

// The 32-bit mask is passed as two 16-bit halves, low half first: 0x00020000 goes as 0 and 2. Any
// nonzero value counts as on. Setters that announce do so only when the answer is true.
bool SwitchFlag(InfoRecord* self, uint32_t mask, uint8_t value) {
    return _GTN_SETINFOFLAG(self, uint16_t(mask), uint16_t(mask >> 16), value != 0);
}

// ---- Operations, in method-table order ----------------------------------

intptr_t InfoRecord_GetCantDelete(InfoRecord* self) { return FlagOf(self, kInfoCantDelete); }
intptr_t InfoRecord_GetCantModifyData(InfoRecord* self) {
    return FlagOf(self, kInfoCantModifyData);
}
intptr_t InfoRecord_GetCantModifyInfo(InfoRecord* self) {
    return FlagOf(self, kInfoCantModifyInfo);
}
intptr_t InfoRecord_GetDontPrint(InfoRecord* self) { return FlagOf(self, kInfoDontPrint); }

// Writes a counted string, a length byte and up to 255 characters, so the destination needs room
// for 256 bytes. The answer is always 0 and says nothing about whether a text exists.
intptr_t InfoRecord_GetHelpText(InfoRecord* self, unsigned char* destination) {
    GetStringHandle(self->helpText, destination);
    return 0;
}

intptr_t InfoRecord_GetInfoFlags(InfoRecord* self) { return intptr_t(self->flags); }

intptr_t InfoRecord_GetLabel(InfoRecord* self, unsigned char* destination) {
    GetStringHandle(self->label, destination);
    return 0;
}

// The centre, each sum taken in 16 bits and halved with the sign kept.
intptr_t InfoRecord_GetLocation(InfoRecord* self, PortPoint* destination) {
    // Halving by shift rounds down, also below zero: top 10 and bottom 25 give 17, while top -5
    // and bottom 0 give -3.
    const PortRect& r = self->rectangle;
    destination->v = int16_t(int16_t(uint16_t(r.top) + uint16_t(r.bottom)) >> 1);
    destination->h = int16_t(int16_t(uint16_t(r.left) + uint16_t(r.right)) >> 1);
    return 0;
}

intptr_t InfoRecord_GetRectangle(InfoRecord* self, PortRect* destination) {
    *destination = self->rectangle;
    return 0;
}

// Answers a new handle with a copy of the value, without its padding, so changing it does not
// touch the record. A missing property and a failed allocation both answer 0; a property with an
// empty value instead asks for a handle of size 0.
intptr_t InfoRecord_GetUserProperty(InfoRecord* self, int16_t propertyId) {
    UserPropertyWalk entry(nullptr);
    if (!FindEntry(self->userProperties, propertyId, &entry)) return 0;
    Handle copy = AllocHandle(entry.ValueLength());
    if (copy == nullptr) return 0;
    if (entry.ValueLength() != 0) CopyBytes(entry.Value(), HandleData(copy), entry.ValueLength());
    return reinterpret_cast<intptr_t>(copy);
}

// Joins the names of the record's properties with the separator, so "a" and "b" with a comma
// become "a,b". Class id 0 takes entries of every class. An absent or empty list answers 0, but a
// list in which nothing matches gives a handle without text.
intptr_t InfoRecord_GetUserPropertyNames(InfoRecord* self, ClassId classId, uint8_t separator) {
    Handle list = self->userProperties;
    if (list == nullptr || ListU32(list, kUserPropertyCount) == 0) return 0;
    BlockRecord* stackRecord = StackRecordOf(self);
    std::vector<uint8_t> names;
    UserPropertyWalk walk(list);
    while (walk.Next()) {
        // A negative id marks an entry whose name was not known when it was read.
        if (walk.PropertyId() < 0) continue;
        unsigned char name[256];
        uint32_t entryClass = 0;
        if (!EntryResolves(stackRecord, walk.NameEntry(), name, &entryClass)) continue;
        if (classId != 0 && entryClass != classId) continue;
        // The separator goes in front of every name but the first, so none is left hanging when
        // later entries are skipped.
        if (!names.empty()) names.push_back(separator);
        // The name is a counted string; its length byte is left out and only the characters are
        // added.
        names.insert(names.end(), name + 1, name + 1 + name[0]);
    }
    Handle text = AllocHandle(uint32_t(names.size()));
    if (text != nullptr && !names.empty())
        CopyBytes(names.data(), HandleData(text), uint32_t(names.size()));
    return reinterpret_cast<intptr_t>(text);
}

intptr_t InfoRecord_GetVisible(InfoRecord* self) { return FlagOf(self, kInfoVisible); }

intptr_t InfoRecord_SetCantDelete(InfoRecord* self, uint8_t value) {
    return SwitchFlag(self, kInfoCantDelete, value);
}

// Through the two setters, so that each announces its own change.
intptr_t InfoRecord_SetCantModify(InfoRecord* self, uint8_t value) {
    // Both answers are put in locals before they are combined. Joining the two sends directly with
    // || would skip the second whenever the first had changed something.
    const bool data = Send<InfoFlagSetMethod>(self, kSelSetCantModifyData, value) != 0;
    const bool info = Send<InfoFlagSetMethod>(self, kSelSetCantModifyInfo, value) != 0;
    return data || info;
}

intptr_t InfoRecord_SetCantModifyData(InfoRecord* self, uint8_t value) {
    if (!SwitchFlag(self, kInfoCantModifyData, value)) return 0;
    Announce(self, kSelSetCantModifyData, value);
    return 1;
}

intptr_t InfoRecord_SetCantModifyInfo(InfoRecord* self, uint8_t value) {
    if (!SwitchFlag(self, kInfoCantModifyInfo, value)) return 0;
    Announce(self, kSelSetCantModifyInfo, value);
    return 1;
}

intptr_t InfoRecord_SetDontPrint(InfoRecord* self, uint8_t value) {
    return SwitchFlag(self, kInfoDontPrint, value);
}

intptr_t InfoRecord_SetHelpText(InfoRecord* self, const unsigned char* text) {
    // When the text handle reports no replacement, the record is neither marked modified nor
    // announced.
    if (!ReplaceStringHandle(&self->helpText, text)) return 0;
    MarkModified(self);
    Announce(self, kSelSetHelpText, 0);
    return 1;
}

// Replaces the whole word, presence bits included, and sends no Changed. A wrong presence bit does
// not reach the stored form, because sizing and writing derive those bits again from the handles.
intptr_t InfoRecord_SetInfoFlags(InfoRecord* self, uint32_t flags) {
    if (flags == self->flags) return 0;
    self->flags = flags;
    MarkModified(self);
    return 1;
}

intptr_t InfoRecord_SetLabel(InfoRecord* self, const unsigned char* text) {
    if (!ReplaceStringHandle(&self->label, text)) return 0;
    MarkModified(self);
    Announce(self, kSelSetLabel, 0);
    return 1;
}

intptr_t InfoRecord_SetLocation(InfoRecord* self, const PortPoint* point) {
    // Reads and writes the rectangle through messages rather than the field, so a derived class
    // that overrides either operation takes part in the move. Marking and announcing are left to
    // SetRectangle.
    PortRect rectangle;
    Send<InfoGetRectMethod>(self, kSelGetRectangle, &rectangle);
    if (!MoveRectTo(&rectangle, *point)) return 0;
    return Send<InfoSetRectMethod>(self, kSelSetRectangle, &rectangle);
}

intptr_t InfoRecord_SetRectangle(InfoRecord* self, const PortRect* rectangle) {
    if (EqualPortRects(*rectangle, self->rectangle)) return 0;
    self->rectangle = *rectangle;
    MarkModified(self);
    // The announcement carries the caller's own pointer, so a receiver that needs the rectangle
    // later must copy it during the call.
    Announce(self, kSelSetRectangle, reinterpret_cast<intptr_t>(rectangle));
    return 1;
}

// Finds the entry by property id and name entry together, then either replaces its value or
// appends a new entry. A null handle counts as an empty value. The answer is 1 once the list has
// been updated, even if the new value equals the old one, since the two are not compared.
intptr_t InfoRecord_SetUserProperty(InfoRecord* self, ClassId classId, int16_t propertyId,
                                    Handle value) {
    const uint32_t length = value != nullptr ? GetHandleSize(value) : 0;
    uint8_t keepFlag = 0;
    const int32_t nameEntry = _GTN_NAMETABLEFINDBYINDEX(StackRecordOf(self), classId,
                                                        uint16_t(propertyId), nullptr, &keepFlag);
    const auto* bytes = value != nullptr ? static_cast<const uint8_t*>(HandleData(value)) : nullptr;

    // The value area is replaced by one of the new padded length, zero-padded.
    std::vector<uint8_t> padded(StoredBlockSize(length), 0);
    // The value is copied out here, before the list is resized, so no pointer into its handle is
    // used after that.
    if (length != 0) std::memcpy(padded.data(), bytes, length);

    UserPropertyWalk walk(self->userProperties);
    bool found = false;
    while (!found && walk.Next())
        found = walk.PropertyId() == propertyId && walk.NameEntry() == uint32_t(nameEntry);

    if (found) {
        // The header lies in front of the value, so this offset still holds after the value area
        // grows or shrinks. The length field is rewritten only once the replacement has succeeded.
        // An empty value leaves the entry in the list with length 0; it is not removed.
        const uint32_t at = walk.Offset();
        if (!ReplaceHandleBytes(self->userProperties, at + kUserPropertyEntryHeader,
                                StoredBlockSize(walk.ValueLength()), padded.data(),
                                uint32_t(padded.size())))
            return 0;
        SetListU32(self->userProperties, at + kUserPropertyLength, length);
    } else {
        // An empty value for a property the record does not have creates nothing and leaves the
        // record unmarked.
        if (length == 0) return 0;
        bool created = false;
        if (self->userProperties == nullptr) {
            self->userProperties = AllocHandle(kUserPropertyBlockHeader);
            if (self->userProperties == nullptr) return 0;
            created = true;
        }
        Handle list = self->userProperties;
        // The new entry starts at the current end of the handle, so the list must never carry
        // spare bytes after its last entry. A walk would take such bytes for the next entry.
        const uint32_t at = GetHandleSize(list);
        if (!ResizeHandle(list, at + UserPropertyEntrySize(length))) {
            // Only a list made by this call is freed again. One that already existed is still
            // owned by the record and keeps its entries.
            if (created) {
                FreeHandle(list);
                self->userProperties = nullptr;
            }
            return 0;
        }
        self->flags |= kInfoHasUserProperties;
        // The address is taken after the resize, which may have moved the data. The setters below
        // do not resize the list, so it stays usable until the value is copied in.
        auto* entry = static_cast<uint8_t*>(HandleData(list)) + at;
        std::memset(entry, 0, kUserPropertyEntryHeader);
        SetListI16(list, at + kUserPropertyId, propertyId);
        entry[kUserPropertyKeep] = keepFlag;
        SetListU32(list, at + kUserPropertyClassId, classId);
        SetListU32(list, at + kUserPropertyNameEntry, uint32_t(nameEntry));
        SetListU32(list, at + kUserPropertyLength, length);
        std::memcpy(entry + kUserPropertyEntryHeader, padded.data(), padded.size());
        // The count goes up last, so a walk cannot reach the entry before its header and value are
        // complete.
        SetListU32(list, kUserPropertyCount, ListU32(list, kUserPropertyCount) + 1);
    }
    MarkModified(self);
    Announce(self, kSelSetUserProperty, propertyId);
    return 1;
}

intptr_t InfoRecord_SetVisible(InfoRecord* self, uint8_t value) {
    if (!SwitchFlag(self, kInfoVisible, value)) return 0;
    Announce(self, kSelSetVisible, value);
    return 1;
}

// ---- Class operations (the receiver is the class record) --------------------

intptr_t InfoRecord_SetDefaultInfoFlags(ClassRecord* cls, uint32_t flags) {
    // Affects records initialised or reset from now on; existing records keep the flags they have.
    InfoClassVariables(cls).defaultFlags = flags;
    return 0;
}
intptr_t InfoRecord_GetDefaultInfoFlags(ClassRecord* cls) {
    return intptr_t(InfoClassVariables(cls).defaultFlags);
}
intptr_t InfoRecord_SetDefaultWidth(ClassRecord* cls, int16_t width) {
    InfoClassVariables(cls).defaultWidth = width;
    return 0;
}
intptr_t InfoRecord_GetDefaultWidth(ClassRecord* cls) { return InfoClassVariables(cls).defaultWidth; }
intptr_t InfoRecord_SetDefaultHeight(ClassRecord* cls, int16_t height) {
    InfoClassVariables(cls).defaultHeight = height;
    return 0;
}
intptr_t InfoRecord_GetDefaultHeight(ClassRecord* cls) {
    return InfoClassVariables(cls).defaultHeight;
}
intptr_t InfoRecord_SetDefaultVisible(ClassRecord* cls, uint8_t visible) {
    // Visibility is one bit of the default flags rather than a default of its own, so a later
    // SetDefaultInfoFlags overwrites it.
    uint32_t& flags = InfoClassVariables(cls).defaultFlags;
    flags = visible != 0 ? flags | kInfoVisible : flags & ~kInfoVisible;
    return 0;
}
intptr_t InfoRecord_GetDefaultVisible(ClassRecord* cls) {
    return (InfoClassVariables(cls).defaultFlags & kInfoVisible) != 0;
}

// ---- Overrides ------------------------------------------------------------

intptr_t InfoRecord_Init(InfoRecord* self) {
    // The superclass is looked up from InfoRecordClass, not from the receiver's class; otherwise a
    // record of a derived class would come back to this same method.
    SendSuper<OperationMethod>(InfoRecordClass, self, kSelInit);
    SetClassDefaults(self);
    return 0;
}

intptr_t InfoRecord_Free(InfoRecord* self) {
    // The handles go first, while the record still exists. The superclass call comes last, and
    // self must not be used after it.
    ReleaseHandles(self);
    return SendSuper<OperationMethod>(InfoRecordClass, self, kSelFree);
}

intptr_t InfoRecord_SetDefault(InfoRecord* self) {
    SendSuper<SetDefaultMethod>(InfoRecordClass, self, kSelSetDefault);
    // Releasing must come before the defaults, which set the handle fields to null and would
    // otherwise lose the old handles.
    ReleaseHandles(self);
    SetClassDefaults(self);
    return 0;
}

// The sizes of the three variable fields and the presence bits they need.
struct PartLayout {
    uint32_t label;
    uint32_t help;
    uint32_t userBlock;   // 0: no block
    uint32_t flags;
};

// The user-property block as the write will produce it: 8 + the entries
// that name an entry of the stack's table; 0 when none will be written.
uint32_t UserBlockSize(InfoRecord* self) {
    BlockRecord* stackRecord = StackRecordOf(self);
    uint32_t sum = 0;
    bool any = false;
    UserPropertyWalk walk(self->userProperties);
    while (walk.Next()) {
        // WriteRecord passes over entries by the same test. The two must stay in step, or the size
        // announced would differ from the bytes written.
        if (!EntryResolves(stackRecord, walk.NameEntry())) continue;
        sum += walk.Size();
        any = true;
    }
    return any ? AlignedPartSize(kUserPropertyBlockHeader + sum) : 0;
}

PartLayout LayOut(const InfoRecord* self) {
    unsigned char text[256];
    PartLayout layout{};
    GetStringHandle(self->label, text);
    // The label has no presence bit and takes its space even when empty. Help text counts only
    // when its handle exists, and its bit tells the reader whether to expect it.
    layout.label = StoredStringSize(text[0]);
    // Both presence bits are cleared and then set again from the handles, so stale bits from a
    // read or from SetInfoFlags do not survive.
    layout.flags = self->flags & ~(kInfoHasHelpText | kInfoHasUserProperties);
    if (self->helpText != nullptr) {
        GetStringHandle(self->helpText, text);
        layout.help = StoredStringSize(text[0]);
        layout.flags |= kInfoHasHelpText;
    }
    if (self->userProperties != nullptr) layout.flags |= kInfoHasUserProperties;
    return layout;
}

// Asking for the size also changes the record: a list of which nothing would be written is freed,
// and the presence bits are brought up to date. The list must go before LayOut runs, because
// LayOut sets the user-property bit whenever the handle is not null.
intptr_t InfoRecord_GetRecordSize(InfoRecord* self, uint8_t portable) {
    const uint32_t before = uint32_t(SendSuper<GetRecordSizeMethod>(InfoRecordClass, self,
                                                                    kSelGetRecordSize, portable));
    const uint32_t userBlock = UserBlockSize(self);
    if (userBlock == 0 && self->userProperties != nullptr) {
        FreeHandle(self->userProperties);
        self->userProperties = nullptr;
    }
    const PartLayout layout = LayOut(self);
    self->flags = layout.flags;
    return intptr_t(before + kInfoPartLabel + layout.label + layout.help + userBlock);
}

// The superclass writes its part first and answers where this one begins. The fields follow in the
// order ReadRecord expects: flags, the four sides, label, then help text and user properties where
// their bits are set.
intptr_t InfoRecord_WriteRecord(InfoRecord* self, RecordBuffer* buffer, uint32_t offset,
                                uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(InfoRecordClass, self,
                                                                 kSelWriteRecord, buffer, offset,
                                                                 portable));
    if (start == kRecordFailed) return kRecordFailed;
    // The presence bits written are those of what follows, also when the
    // size was not asked first.
    self->flags = LayOut(self).flags;
    RecordWriter out(buffer, start);
    out.U32(self->flags);
    out.I16(self->rectangle.top);
    out.I16(self->rectangle.left);
    out.I16(self->rectangle.bottom);
    out.I16(self->rectangle.right);
    unsigned char text[256];
    GetStringHandle(self->label, text);
    out.CountedString(text);
    if (self->helpText != nullptr) {
        GetStringHandle(self->helpText, text);
        out.CountedString(text);
    }
    if (self->userProperties != nullptr) {
        BlockRecord* stackRecord = StackRecordOf(self);
        // Size and count are known only after the entries have been filtered, so the header is
        // written as zeros and patched at the end. Two kept entries of 24 and 32 bytes give a size
        // of 8 + 24 + 32 = 64 and a count of 2.
        const uint32_t header = out.Offset();
        out.Zeros(kUserPropertyBlockHeader);
        uint32_t count = 0;
        uint32_t sum = 0;
        UserPropertyWalk walk(self->userProperties);
        while (walk.Next()) {
            uint8_t keepFlag = 0;
            if (!EntryResolves(stackRecord, walk.NameEntry(), nullptr, nullptr, &keepFlag))
                continue;
            // A run-time id travels only in the portable form, where the reader uses it to find
            // the name. Otherwise 0 is written, since the reader derives the id from the name
            // entry. The keep flag comes from the stack's table, not from the copy in the list.
            out.I16(portable != 0 ? walk.PropertyId() : int16_t(0));
            out.U8(keepFlag);
            out.U8(0);
            out.U32(walk.ClassOfEntry());
            out.U32(walk.NameEntry());
            out.U32(walk.ValueLength());
            out.Block(walk.Value(), walk.ValueLength());
            ++count;
            sum += walk.Size();
        }
        out.PatchU32(header, kUserPropertyBlockHeader + sum);
        out.PatchU32(header + kUserPropertyCount, count);
    }
    return out.Result();
}

// Reads the user-property block at the reader into a new list, checking
// that its entries lie inside it. The list keeps exactly the entries the
// count names; false for a damaged block. *list stays null when memory is
// short (the block is then passed over).
bool ReadUserBlock(RecordReader& in, Handle* list) {
    *list = nullptr;
    uint32_t blockSize = 0;
    uint32_t count = 0;
    if (!in.U32(&blockSize) || !in.U32(&count)) return false;
    // Without this test the subtraction below would wrap round for a size under 8 and ask for a
    // huge block.
    if (blockSize < kUserPropertyBlockHeader) {
        in.Fail();
        return false;
    }
    const uint8_t* entries = in.Take(blockSize - kUserPropertyBlockHeader);
    // A block that is only a header has no entry bytes, so a null pointer is an error only when
    // some were expected.
    if (entries == nullptr && blockSize != kUserPropertyBlockHeader) return false;
    uint32_t used = 0;
    const uint32_t room = blockSize - kUserPropertyBlockHeader;
    for (uint32_t n = 0; n < count; ++n) {
        // Used never exceeds room, so the difference cannot wrap. Each entry takes at least its
        // header, so an absurd count runs out of room and fails instead of looping on.
        if (room - used < kUserPropertyEntryHeader) {
            in.Fail();
            return false;
        }
        const uint8_t* p = entries + used + kUserPropertyLength;
        const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24;
        // The raw length is compared first, because padding a huge length could wrap to a small
        // entry size. With 40 bytes left and a 16-byte entry header, a length of 0xFFFFFFF0 is
        // refused against 24 before the padded size is worked out.
        if (length > room - used - kUserPropertyEntryHeader ||
            UserPropertyEntrySize(length) > room - used) {
            in.Fail();
            return false;
        }
        used += UserPropertyEntrySize(length);
    }
    *list = AllocHandle(kUserPropertyBlockHeader + used);
    if (*list == nullptr) return true;
    // In memory the size word stays 0; walks go by the count and the handle's size. Only the bytes
    // of the counted entries are copied, so spare bytes at the end of the block are dropped and a
    // later append lands directly after the last entry.
    SetListU32(*list, 0, 0);
    SetListU32(*list, kUserPropertyCount, count);
    if (used != 0) CopyBytes(entries, static_cast<uint8_t*>(HandleData(*list)) +
                                          kUserPropertyBlockHeader, used);
    return true;
}

// Gives every entry of a list just read its run-time property id in this
// stack; answers whether some entry stayed unknown (-1).
bool ResolveUserProperties(InfoRecord* self, Handle list, bool portable) {
    BlockRecord* stackRecord = StackRecordOf(self);
    bool unknown = false;
    UserPropertyWalk walk(list);
    // The changes below overwrite fields of fixed width, so entry sizes and the walk's offsets
    // stay valid while the list is edited.
    while (walk.Next()) {
        int16_t propertyId = kNoRuntimeIndex;
        if (!portable) {
            // In this form the entry already carries a name entry id of this stack, so only the
            // run-time id has to be looked up.
            propertyId = _GTN_NAMETABLEFINDBYID(stackRecord, walk.NameEntry(), nullptr, nullptr,
                                                nullptr);
        } else {
            // The writer's run-time id travels; its name is entered in this
            // stack's table, which gives the entry a name entry id of its own.
            unsigned char name[256];
            uint32_t nameEntry = kNoNameEntry;
            if (LookUpPropertyName(walk.PropertyId(), name))
                propertyId = _GTN_NAMETABLEADD(stackRecord, walk.ClassOfEntry(), walk.KeepFlag(),
                                               name, &nameEntry);
            // An entry that could not be named here must not stay under the
            // source stack's id, which may name something else in this one.
            SetListU32(list, walk.Offset() + kUserPropertyNameEntry,
                       propertyId == kNoRuntimeIndex ? kNoNameEntry : nameEntry);
        }
        SetListI16(list, walk.Offset() + kUserPropertyId, propertyId);
        if (propertyId == kNoRuntimeIndex) unknown = true;
    }
    return unknown;
}

intptr_t InfoRecord_ReadRecord(InfoRecord* self, const RecordBuffer* buffer, uint32_t offset,
                               uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(InfoRecordClass, self,
                                                                kSelReadRecord, buffer, offset,
                                                                length, portable));
    // The superclass must stop inside the part it was given. With offset 100, length 50 and a
    // start of 120, 20 bytes are used and 30 remain; a start before 100 or past 150 is refused.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));

    // Everything is read into locals first: a damaged part leaves the
    // record as it was.
    uint32_t flags = 0;
    PortRect rectangle{};
    unsigned char label[256] = {};
    unsigned char help[256] = {};
    // The single reads are not tested one by one. The reader remembers a failure, and one check
    // after the last field covers them all, including a damaged user-property block.
    in.U32(&flags);
    in.I16(&rectangle.top);
    in.I16(&rectangle.left);
    in.I16(&rectangle.bottom);
    in.I16(&rectangle.right);
    in.CountedString(label);
    if ((flags & kInfoHasHelpText) != 0) in.CountedString(help);
    Handle list = nullptr;
    if (!in.Failed() && (flags & kInfoHasUserProperties) != 0) ReadUserBlock(in, &list);
    if (in.Failed()) {
        FreeHandle(list);
        return kRecordFailed;
    }

    // An empty label is kept as a null handle. Help text marked as present gets a handle even when
    // empty, so its presence bit is set again at the next write.
    Handle labelHandle = label[0] != 0 ? NewStringHandle(label) : nullptr;
    Handle helpHandle = (flags & kInfoHasHelpText) != 0 ? NewStringHandle(help) : nullptr;
    // Without memory for the texts the part cannot be taken in whole; a
    // record that silently lost its label would lose it in the file at the
    // next save.
    if ((label[0] != 0 && labelHandle == nullptr) ||
        ((flags & kInfoHasHelpText) != 0 && helpHandle == nullptr)) {
        FreeHandle(labelHandle);
        FreeHandle(helpHandle);
        FreeHandle(list);
        return kRecordFailed;
    }
    // Nothing after this point can fail the read, so the old handles are given up only now. The
    // record takes ownership of the new ones.
    ReleaseHandles(self);
    self->flags = flags;
    self->rectangle = rectangle;
    self->label = labelHandle;
    self->helpText = helpHandle;
    // If memory was short the list is null although its flag bit is set; the next sizing or write
    // clears the bit.
    self->userProperties = list;
    // A user property whose name the stack no longer knows is dropped at the next save.
    if (list != nullptr && ResolveUserProperties(self, list, portable != 0)) MarkModified(self);
    return in.Result();
}

// Answers a report of the differences, with the other record's value placed before this one's. A
// null other record gives an empty report, and 0 means the report could not be allocated. The two
// owners are not used.
intptr_t InfoRecord_Compare(InfoRecord* self, InfoRecord* other, ObjectHandle /*owner*/,
                            ObjectHandle /*otherOwner*/, uint8_t delimiter) {
    Handle report = AllocHandle(0);
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    BlockRecord* ownStack = StackRecordOf(self);
    BlockRecord* otherStack = StackRecordOf(other);
    unsigned char name[256];
    unsigned char entryName[256];

    // Builds the label in one shared buffer, so a result lasts only until the next call. The
    // property's own name must sit in a different buffer, because the prefix is copied over this
    // one first.
    auto propertyEntryName = [&](const unsigned char* property) {
        CopyPString(kUserPropertyPrefix, name);
        AppendPString(property, name);
        return name;
    };
    // Values go into the report as counted strings, cut at 255 bytes.
    auto valueText = [](const UserPropertyWalk& entry, unsigned char* text) {
        BytesToPString(entry.Value(), entry.ValueLength(), text);
        return text;
    };

    // The first pass reports only properties the other record lacks; those present in both are
    // left to the second pass so that they do not appear twice. Matching goes by run-time id,
    // since name entry ids belong to a single stack.
    UserPropertyWalk own(self->userProperties);
    while (own.Next()) {
        UserPropertyWalk match(nullptr);
        if (own.PropertyId() < 0 || FindEntry(other->userProperties, own.PropertyId(), &match))
            continue;
        if (!EntryResolves(ownStack, own.NameEntry(), entryName)) continue;
        ReportPropertyChange(report, propertyEntryName(entryName), kDoesNotExist, nullptr,
                             delimiter);
    }
    UserPropertyWalk theirs(other->userProperties);
    while (theirs.Next()) {
        if (theirs.PropertyId() < 0) continue;
        if (!EntryResolves(otherStack, theirs.NameEntry(), entryName)) continue;
        UserPropertyWalk match(nullptr);
        if (FindEntry(self->userProperties, theirs.PropertyId(), &match)) {
            // Lengths are compared first, so the byte comparison stays inside both values. It
            // covers the full value: two that differ only after byte 255 are still reported,
            // though their shortened texts look the same.
            if (match.ValueLength() == theirs.ValueLength() &&
                std::memcmp(match.Value(), theirs.Value(), match.ValueLength()) == 0)
                continue;
            // Two buffers are needed because both texts are in use during the same call.
            unsigned char otherValue[256];
            unsigned char ownValue[256];
            ReportPropertyChange(report, propertyEntryName(entryName),
                                 valueText(theirs, otherValue), valueText(match, ownValue),
                                 delimiter);
        } else {
            ReportPropertyChange(report, propertyEntryName(entryName), nullptr, kDoesNotExist,
                                 delimiter);
        }
    }

    if (self->flags != other->flags) {
        static const struct {
            uint32_t mask;
            const unsigned char* name;
        } kFlagNames[] = {
            {kInfoVisible, "visible"_counted},
            {kInfoDontPrint, "dontprint"_counted},
            {kInfoCantDelete, "cantdelete"_counted},
            {kInfoCantModifyData, "cantmodifydata"_counted},
            {kInfoCantModifyInfo, "cantmodifyinfo"_counted},
        };
        // Only the bits named in the table are reported. A difference in other bits, such as the
        // presence bits, adds nothing here; the texts and properties themselves are compared
        // separately.
        for (const auto& flag : kFlagNames)
            ReportFlagChange(report, self->flags, other->flags, flag.mask, flag.name, delimiter);
    }
    if (!EqualPortRects(self->rectangle, other->rectangle)) {
        unsigned char otherRect[256];
        unsigned char ownRect[256];
        RectToText(otherRect, other->rectangle);
        RectToText(ownRect, self->rectangle);
        ReportPropertyChange(report, "rect"_counted, otherRect,
                             ownRect, delimiter);
    }
    ReportTextChange(report, other->label, self->label,
                     "label"_counted, delimiter);
    ReportTextChange(report, other->helpText, self->helpText,
                     "helptext"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// Records start visible and with an empty rectangle unless a class operation changes these
// defaults.
intptr_t InfoRecord_InitClass(ClassRecord* cls) {
    InfoRecordClassVariables& defaults = InfoClassVariables(cls);
    defaults.defaultFlags = kInfoVisible;
    defaults.defaultWidth = 0;
    defaults.defaultHeight = 0;
    return 0;
}

// The functions are local to this file, so outside code can reach them only through these
// selectors. An operation left out of the table would compile but never receive a message.
const MethodBinding kNewOperations[] = {
    Bind<&InfoRecord_GetCantDelete>(kSelGetCantDelete),
    Bind<&InfoRecord_GetCantModifyData>(kSelGetCantModifyData),
    Bind<&InfoRecord_GetCantModifyInfo>(kSelGetCantModifyInfo),
    Bind<&InfoRecord_GetDontPrint>(kSelGetDontPrint),
    Bind<&InfoRecord_GetHelpText>(kSelGetHelpText),
    Bind<&InfoRecord_GetInfoFlags>(kSelGetInfoFlags),
    Bind<&InfoRecord_GetLabel>(kSelGetLabel),
    Bind<&InfoRecord_GetLocation>(kSelGetLocation),
    Bind<&InfoRecord_GetRectangle>(kSelGetRectangle),
    Bind<&InfoRecord_GetUserProperty>(kSelGetUserProperty),
    Bind<&InfoRecord_GetUserPropertyNames>(kSelGetUserPropertyNames),
    Bind<&InfoRecord_GetVisible>(kSelGetVisible),
    Bind<&InfoRecord_SetCantDelete>(kSelSetCantDelete),
    Bind<&InfoRecord_SetCantModify>(kSelSetCantModify),
    Bind<&InfoRecord_SetCantModifyData>(kSelSetCantModifyData),
    Bind<&InfoRecord_SetCantModifyInfo>(kSelSetCantModifyInfo),
    Bind<&InfoRecord_SetDontPrint>(kSelSetDontPrint),
    Bind<&InfoRecord_SetHelpText>(kSelSetHelpText),
    Bind<&InfoRecord_SetInfoFlags>(kSelSetInfoFlags),
    Bind<&InfoRecord_SetLabel>(kSelSetLabel),
    Bind<&InfoRecord_SetLocation>(kSelSetLocation),
    Bind<&InfoRecord_SetRectangle>(kSelSetRectangle),
    Bind<&InfoRecord_SetUserProperty>(kSelSetUserProperty),
    Bind<&InfoRecord_SetVisible>(kSelSetVisible),
    Bind<&InfoRecord_SetDefaultInfoFlags>(kSelSetDefaultInfoFlags),
    Bind<&InfoRecord_GetDefaultInfoFlags>(kSelGetDefaultInfoFlags),
    Bind<&InfoRecord_SetDefaultWidth>(kSelSetDefaultWidth),
    Bind<&InfoRecord_GetDefaultWidth>(kSelGetDefaultWidth),
    Bind<&InfoRecord_SetDefaultHeight>(kSelSetDefaultHeight),
    Bind<&InfoRecord_GetDefaultHeight>(kSelGetDefaultHeight),
    Bind<&InfoRecord_SetDefaultVisible>(kSelSetDefaultVisible),
    Bind<&InfoRecord_GetDefaultVisible>(kSelGetDefaultVisible),
};

// These answer selectors the superclass also has. Compare and InitClass do their work without
// calling the superclass; the others send to it as well.
const MethodBinding kOverrides[] = {
    Bind<&InfoRecord_Init>(kSelInit),
    Bind<&InfoRecord_Free>(kSelFree),
    Bind<&InfoRecord_SetDefault>(kSelSetDefault),
    Bind<&InfoRecord_GetRecordSize>(kSelGetRecordSize),
    Bind<&InfoRecord_WriteRecord>(kSelWriteRecord),
    Bind<&InfoRecord_ReadRecord>(kSelReadRecord),
    Bind<&InfoRecord_Compare>(kSelCompare),
    Bind<&InfoRecord_InitClass>(kSelInitClass),
};

}  // namespace

// Ties the class variable, the data and record sizes and the two tables together. InfoRecordClass
// is passed by address and is null until it is filled in; the SendSuper calls above depend on it,
// so registration must come before the first record.
const ClassRegistration kInfoRecordRegistration = {
    &InfoRecordClass,
    kInfoRecordClassDataSize,
    sizeof(InfoRecord),
    kNewOperations,
    kOverrides,
    &InfoRecord_InitClass,
    nullptr,
};
