// The named-entry table: its entry reader and writer, the walk over a table
// block and the exported operations.
#include "stackdb/named_entries.h"

#include <cstring>

#include "platform/util/pstring.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"

// Bounds are checked in two stages because an entry's size depends on its name. On failure the
// result is empty and *length is left as it was.
std::optional<NamedEntry> ReadNamedEntry(const BlockRecord* table, uint32_t offset,
                                         uint32_t* length) {
    // The + 1 takes in the name's length byte, which must lie inside the record before it can be
    // read to work out the full entry length.
    if (table == nullptr || !RecordHas(table, offset, kNamedEntryName + 1)) return std::nullopt;
    const uint8_t nameLength = RecordU8(table, offset + kNamedEntryName);
    const uint32_t entryLength = NamedEntryLength(nameLength);
    if (!RecordHas(table, offset, entryLength)) return std::nullopt;
    NamedEntry entry;
    entry.classId = RecordU32(table, offset + kNamedEntryClassId);
    entry.id = RecordU32(table, offset + kNamedEntryId);
    entry.runtimeIndex = RecordU16(table, offset + kNamedEntryIndex);
    entry.keepFlag = RecordU8(table, offset + kNamedEntryKeep);
    // The length byte is copied along with the characters: a name of 5 characters takes 6 bytes,
    // the longest possible 256.
    std::memcpy(entry.name, RecordBytes(table, offset + kNamedEntryName), nameLength + 1u);
    if (length != nullptr) *length = entryLength;
    return entry;
}

// Overwrites bytes the block already has and never grows it, so a caller adding an entry must
// first open a gap of NamedEntryLength bytes. The count, the next id and the dirty mark are also
// left to the caller.
bool WriteNamedEntry(BlockRecord* table, uint32_t offset, const NamedEntry& entry) {
    const uint32_t entryLength = NamedEntryLength(entry.name[0]);
    if (table == nullptr || !RecordHas(table, offset, entryLength)) return false;
    // Clearing first leaves zeros, not old block contents, in any byte the fields below do not
    // set.
    std::memset(RecordBytes(table, offset), 0, entryLength);
    SetRecordU32(table, offset + kNamedEntryClassId, entry.classId);
    SetRecordU32(table, offset + kNamedEntryId, entry.id);
    SetRecordU16(table, offset + kNamedEntryIndex, entry.runtimeIndex);
    SetRecordU8(table, offset + kNamedEntryKeep, entry.keepFlag);
    std::memcpy(RecordBytes(table, offset + kNamedEntryName), entry.name, entry.name[0] + 1u);
    return true;
}

namespace {

// Walks the entries of a table block in order. The walk ends at the count or
// at the first entry that does not lie inside the block, so a damaged table
// is never read past its bytes.
class EntryWalk {
public:
    // A null table, or one too short for its header fields, counts as empty. Callers can therefore
    // pass the result of NameTableOf without testing it.
    explicit EntryWalk(const BlockRecord* table)
        : table_(table),
          count_(table != nullptr && RecordHas(table, kNameTableNextId, 8)
                     ? RecordU32(table, kNameTableCount)
                     : 0) {}

    // The next entry, or false at the end.
    bool Next() {
        if (table_ == nullptr || seen_ >= count_) return false;
        uint32_t length = 0;
        std::optional<NamedEntry> entry = ReadNamedEntry(table_, next_, &length);
        if (!entry) {
            // Lowering the count makes the stop final. With a count of 5 and a bad third entry,
            // the count drops to 2 and further calls fail at the first test.
            count_ = seen_;
            return false;
        }
        entry_ = *entry;
        offset_ = next_;
        length_ = length;
        next_ += length;
        ++seen_;
        return true;
    }

    // Refers to the walk's own copy, which the next successful Next() overwrites. It holds an
    // entry only after Next() has returned true.
    const NamedEntry& Entry() const { return entry_; }
    uint32_t Offset() const { return offset_; }
    uint32_t Length() const { return length_; }
    // The record offset just past the last entry walked.
    uint32_t End() const { return next_; }
    // Zero-based and counted over all classes; meaningful only after a successful Next().
    uint32_t Ordinal() const { return seen_ - 1; }

private:
    const BlockRecord* table_;
    uint32_t count_;
    uint32_t seen_ = 0;
    uint32_t next_ = kNameTableFirstEntry;
    uint32_t offset_ = 0;
    uint32_t length_ = 0;
    NamedEntry entry_;
};

// The destination needs room for the length byte and the whole name, up to 256 bytes.
void CopyName(const NamedEntry& entry, unsigned char* destination) {
    if (destination != nullptr) std::memcpy(destination, entry.name, entry.name[0] + 1u);
}

// The walk stopped at the first entry of the class with the name, or ended.
bool FindByName(EntryWalk& walk, uint32_t classId, const unsigned char* name) {
    // A match leaves the walk standing on the entry, so callers can use its Offset() and Length()
    // to patch or remove it. The class must be equal here; 0 is not a wildcard.
    while (walk.Next())
        if (walk.Entry().classId == classId &&
            EqualPStringsByMode(walk.Entry().name, name, kCompareIgnoreCaseAndMarks))
            return true;
    return false;
}

int16_t Register(const unsigned char* name, uint32_t classId, uint8_t keepFlag) {
    const auto registerName = KevaImports().registerUserProperty;
    if (registerName == nullptr) return kNoRuntimeIndex;
    const int16_t index = registerName(name, classId, keepFlag);
    // Every negative answer becomes the one value that callers compare with.
    return index < 0 ? kNoRuntimeIndex : index;
}

}  // namespace

// The entries must number exactly the stored count and end exactly at the record's end, so
// leftover bytes after the last entry also fail. The count is read separately because the walk
// lowers its own copy at a bad entry.
bool NameTableIsSound(const BlockRecord* table) {
    if (table == nullptr || RecordSize(table) < kNameTableEmptySize) return false;
    const uint32_t count = RecordU32(table, kNameTableCount);
    EntryWalk walk(table);
    uint32_t walked = 0;
    while (walk.Next()) ++walked;
    return walked == count && walk.End() == RecordSize(table);
}

BlockRecord* NameTableOf(const BlockRecord* stackRecord) {
    if (stackRecord == nullptr) return nullptr;
    return BlockFromId(RecordU32(stackRecord, kHeaderNamedTable));
}

extern "C" {

// The new table takes over the stack's owner and file handle but is not linked to the stack; the
// caller stores its id in the stack record.
BlockRecord* _GTN_NEWNAMETABLE(BlockRecord* stackRecord) {
    BlockRecord* table = _GTN_NEWBLOCKRECORD(kBlockTypeNamedTable, kNameTableEmptySize, 0);
    if (table == nullptr) return nullptr;   // 200 reported
    if (stackRecord != nullptr) {
        table->owner = stackRecord->owner;
        table->fileHandle = stackRecord->fileHandle;
    }
    SetRecordU32(table, kNameTableNextId, 0);
    SetRecordU32(table, kNameTableCount, 0);
    return table;
}

// A classId of 0 counts the entries of all classes.
uint32_t _GTN_NAMETABLECOUNT(BlockRecord* stackRecord, uint32_t classId) {
    EntryWalk walk(NameTableOf(stackRecord));
    uint32_t count = 0;
    while (walk.Next())
        if (classId == 0 || walk.Entry().classId == classId) ++count;
    return count;
}

// Here n is a zero-based position among all entries, whatever their class. Output pointers may be
// null, and none is written when there is no such entry.
uint16_t _GTN_NAMETABLEGETENTRY(BlockRecord* stackRecord, uint32_t n, unsigned char* name,
                                uint32_t* classId, uint32_t* id, uint8_t* flag) {
    EntryWalk walk(NameTableOf(stackRecord));
    while (walk.Next()) {
        if (walk.Ordinal() != n) continue;
        const NamedEntry& entry = walk.Entry();
        CopyName(entry, name);
        if (classId != nullptr) *classId = entry.classId;
        if (id != nullptr) *id = entry.id;
        if (flag != nullptr) *flag = entry.keepFlag;
        return entry.runtimeIndex;
    }
    // The caller keeps n below the count; one that does not gets no entry
    // rather than bytes from past the table.
    return 0xFFFF;
}

int16_t _GTN_NAMETABLEFINDBYID(BlockRecord* stackRecord, uint32_t id, unsigned char* name,
                               uint32_t* classId, uint8_t* flag) {
    EntryWalk walk(NameTableOf(stackRecord));
    while (walk.Next()) {
        const NamedEntry& entry = walk.Entry();
        if (entry.id != id) continue;
        CopyName(entry, name);
        if (classId != nullptr) *classId = entry.classId;
        if (flag != nullptr) *flag = entry.keepFlag;
        return int16_t(entry.runtimeIndex);
    }
    return kNoRuntimeIndex;
}

int32_t _GTN_NAMETABLEFINDBYINDEX(BlockRecord* stackRecord, uint32_t classId, uint16_t index,
                                  unsigned char* name, uint8_t* flag) {
    EntryWalk walk(NameTableOf(stackRecord));
    while (walk.Next()) {
        const NamedEntry& entry = walk.Entry();
        if (entry.runtimeIndex != index) continue;
        // Zero is a wildcard on both sides. Asked for class 7, an entry of class 0 matches and one
        // of class 9 is passed over; asked for class 0, both match.
        if (classId != 0 && entry.classId != 0 && entry.classId != classId) continue;
        CopyName(entry, name);
        if (flag != nullptr) *flag = entry.keepFlag;
        return int32_t(entry.id);
    }
    return kNoEntryId;
}

// Unlike in the other look-ups, flag is an input: a value that differs from the stored one
// replaces it. Pass null to search without changing the table.
int16_t _GTN_NAMETABLEFINDBYNAME(BlockRecord* stackRecord, uint32_t classId,
                                 const unsigned char* name, uint32_t* id, const uint8_t* flag) {
    BlockRecord* table = NameTableOf(stackRecord);
    if (name == nullptr) return kNoRuntimeIndex;
    EntryWalk walk(table);
    if (!FindByName(walk, classId, name)) return kNoRuntimeIndex;
    if (id != nullptr) *id = walk.Entry().id;
    if (flag != nullptr && *flag != walk.Entry().keepFlag) {
        SetRecordU8(table, walk.Offset() + kNamedEntryKeep, *flag);
        _GTN_SETBLOCKDIRTY(table, true);
    }
    return int16_t(walk.Entry().runtimeIndex);
}

// A name already found under the class gives back its existing index and id, and takes on the new
// keepFlag, without being registered again.
int16_t _GTN_NAMETABLEADD(BlockRecord* stackRecord, uint32_t classId, uint8_t keepFlag,
                          const unsigned char* name, uint32_t* id) {
    if (stackRecord == nullptr || name == nullptr) return kNoRuntimeIndex;
    BlockRecord* table = NameTableOf(stackRecord);
    if (table != nullptr) {
        const int16_t found = _GTN_NAMETABLEFINDBYNAME(stackRecord, classId, name, id, &keepFlag);
        if (found != kNoRuntimeIndex) return found;
    } else {
        table = _GTN_NEWNAMETABLE(stackRecord);
        if (table == nullptr) return kNoRuntimeIndex;
        // The link goes through the table's id, which is how NameTableOf finds the table in later
        // calls.
        SetRecordU32(stackRecord, kHeaderNamedTable, table->id);
        _GTN_SETBLOCKDIRTY(stackRecord, true);
    }

    // An id that would read as the -1 of the look-up by index is never given out.
    const uint32_t newId = RecordU32(table, kNameTableNextId);
    // Tested before registering, so running out of ids leaves no registration behind.
    if (newId == uint32_t(kNoEntryId)) return kNoRuntimeIndex;

    const int16_t index = Register(name, classId, keepFlag);
    if (index == kNoRuntimeIndex) return kNoRuntimeIndex;

    // The new entry goes after the last one the count covers.
    EntryWalk walk(table);
    // Walked only for its end position; in an empty table that is kNameTableFirstEntry.
    while (walk.Next()) {
    }
    const uint32_t at = walk.End();
    NamedEntry entry;
    entry.classId = classId;
    entry.id = newId;
    entry.runtimeIndex = uint16_t(index);
    entry.keepFlag = keepFlag;
    std::memcpy(entry.name, name, name[0] + 1u);
    // The gap must exist before the entry is written, because WriteNamedEntry refuses a range
    // outside the record. If it cannot be made, the count and next id stay unchanged.
    if (!_GTN_INSERTBLOCKBYTES(table, int32_t(NamedEntryLength(name[0])), at)) return kNoRuntimeIndex;
    WriteNamedEntry(table, at, entry);
    // Deleting never lowers the next id, so ids are not reused. After adding ids 0, 1 and 2 and
    // deleting 2, the count is 2 but the next entry gets id 3.
    SetRecordU32(table, kNameTableNextId, newId + 1);
    SetRecordU32(table, kNameTableCount, RecordU32(table, kNameTableCount) + 1);
    _GTN_SETBLOCKDIRTY(table, true);
    if (id != nullptr) *id = newId;
    return index;
}

bool _GTN_NAMETABLEDELETE(BlockRecord* stackRecord, uint32_t classId, const unsigned char* name) {
    BlockRecord* table = NameTableOf(stackRecord);
    if (table == nullptr || name == nullptr) return false;
    EntryWalk walk(table);
    if (!FindByName(walk, classId, name)) return false;
    const NamedEntry entry = walk.Entry();
    // A negative length takes the entry's bytes out, closing the gap so that the remaining entries
    // stay contiguous for the walk. The count is lowered only once this has worked.
    if (!_GTN_INSERTBLOCKBYTES(table, -int32_t(walk.Length()), walk.Offset())) return false;
    SetRecordU32(table, kNameTableCount, RecordU32(table, kNameTableCount) - 1);
    // An entry with a non-zero keepFlag leaves the table but stays registered with the program.
    if (entry.keepFlag == 0) {
        if (const auto unregisterName = KevaImports().unregisterUserProperty)
            unregisterName(entry.name, entry.runtimeIndex, entry.classId);
    }
    _GTN_SETBLOCKDIRTY(table, true);
    return true;
}

// Takes the table block itself, not the stack record. Each stored index is replaced by the one the
// program gives now, while names, ids and count stay as they are.
void _GTN_NAMETABLEREGISTERALL(BlockRecord* table) {
    EntryWalk walk(table);
    while (walk.Next()) {
        const NamedEntry& entry = walk.Entry();
        // A name the script engine refuses keeps the index 0xFFFF (-1), which
        // no registration gives out, so no look-up by index finds it.
        const int16_t index = Register(entry.name, entry.classId, entry.keepFlag);
        // Only a fixed-size field changes, so entry offsets hold and the walk can go on.
        SetRecordU16(table, walk.Offset() + kNamedEntryIndex, uint16_t(index));
    }
}

}  // extern "C"
