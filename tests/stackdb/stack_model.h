// A small stand-in for the object store, for the tests of saving, crash
// safety and compaction: a stack of cards, each with a name and an info part,
// listed in the stack's card directory; built, changed, saved and read back
// through the built-in driver alone.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "keva_test_support.h"
#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/format/driver.h"
#include "stackdb/format/header.h"
#include "stackdb/format/record_roots.h"
#include "stackdb/format/save.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/stack_format.h"

namespace keva_test {

// A part's block type is the owning object's type plus the part's number, so the info and script
// of a card get different types from one base.
constexpr uint16_t kCardInfoType = kBlockTypeCard + kPartInfo;
constexpr uint16_t kCardScriptType = kBlockTypeCard + kPartScript;
// AddCard files each card under this one background id; no background record is made for it.
constexpr uint32_t kTestBackgroundId = 2560;

// What a stack holds, as the tests compare it: card id -> (name, info bytes).
struct CardContent {
    std::string name;
    std::vector<uint8_t> info;
    std::vector<uint8_t> script;
    bool operator==(const CardContent&) const = default;
};
using StackContent = std::map<uint32_t, CardContent>;

// Gives reproducible bytes that depend on id, position and salt, wrapping at 256. For id 2 and
// salt 1 they start 15, 28, 41. Changing just the salt changes each byte, so a test can tell an
// old info part from a new one of the same length.
inline std::vector<uint8_t> InfoBytes(uint32_t id, uint32_t length, uint8_t salt) {
    std::vector<uint8_t> b(length);
    for (uint32_t i = 0; i < length; ++i) b[i] = uint8_t(id * 7 + i * 13 + salt);
    return b;
}

// An open stack with its card directory and every card record loaded.
class OpenStack {
public:
    // Null means that no stack is open. The class has no destructor and copies share the same
    // records, so the records stay until Close is called, and it should be called on one copy
    // only.
    BlockRecord* header = nullptr;
    StackFormatDriver* driver = BuiltinStackFormat();

    // A failed create is reported with EXPECT, since ASSERT can't be used in a function that
    // returns a value; the caller then gets a stack whose header is null.
    static OpenStack Create(const std::string& path) {
        OpenStack s;
        auto p = P(path);
        s.header = s.driver->DriverCreate(s.driver, p.data());
        EXPECT_NE(s.header, nullptr);
        if (s.header) _GTN_INITSTACKRECORD(s.header, 0);
        return s;
    }

    // Opens and loads the card directory and the cards with their info parts.
    static OpenStack Open(const std::string& path) {
        OpenStack s;
        auto p = P(path);
        s.header = s.driver->DriverOpen(s.driver, p.data(), kOpenReadWrite);
        if (!s.header) return s;
        if (!s.LoadCards()) {
            s.Close();
            s.header = nullptr;
        }
        return s;
    }

    // Replaces the file offsets in the directory entries and card roots with the ids of the loaded
    // records, in place. It doesn't check whether an entry was converted already, so it must run
    // once, on a freshly opened stack; a second run would take record ids for file offsets.
    bool LoadCards() {
        BlockRecord* dir = Directory(false);
        // No directory is fine when the header field is zero, which is a stack without cards. A
        // nonzero field here means the directory exists but could not be read.
        if (!dir) return RecordU32(header, kHeaderCardDirectory) == 0;
        for (BlockRecord* b = dir; b;) {
            if (!EnsureWhole(b)) return false;
            for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                const uint32_t at = kEntryFirst + kEntrySize * j;
                BlockRecord* card = driver->DriverReadBlock(driver, header->fileHandle,
                                                            RecordU32(b, at + kDirEntryReference),
                                                            kBlockTypeCard, kLoadWhole);
                if (!card) return false;
                SetRecordU32(card, kRecParent, header->id);
                SetRecordU32(b, at + kDirEntryReference, card->id);
                // The flag must change together with the reference above: it tells whether the
                // number is a record id or a file offset.
                SetRecordU8(b, at + kDirEntryFlags, RecordU8(b, at + kDirEntryFlags) | kDirEntryRefIsHandle);
                if (!LoadPart(card, kRecInfoRoot, kCardInfoType, kRecLoadedInfo) ||
                    !LoadPart(card, kRecScriptRoot, kCardScriptType, kRecLoadedScript))
                    return false;
            }
            bool failed = false;
            // A null block can mean the end of the chain or a failed read, so the flag is tested
            // before the loop condition sees b; otherwise a failure would pass for a complete
            // load.
            b = DirNextBlock(dir, b, &failed);
            if (failed) return false;
        }
        return true;
    }

    // A root of zero means the card has no such part, which counts as success. Otherwise the root
    // changes from file offset to record id, and the loaded bit records that change for SetPart
    // and Content.
    bool LoadPart(BlockRecord* card, uint32_t root, uint16_t type, uint8_t loadedBit) {
        const uint32_t offset = RecordU32(card, root);
        if (!offset) return true;
        BlockRecord* part = driver->DriverReadBlock(driver, header->fileHandle, offset, type, kLoadWhole);
        if (!part) return false;
        SetRecordU32(card, root, part->id);
        SetRecordU8(card, kRecLoadedBits, RecordU8(card, kRecLoadedBits) | loadedBit);
        return true;
    }

    // The card directory, loaded (and made when asked).
    BlockRecord* Directory(bool create) {
        // The header field has two meanings: a block id once kLoadedCards is set, a file offset
        // before. Testing the bit first keeps an id from being read as an offset, and makes
        // repeated calls return the same directory.
        if (RecordU16(header, kHeaderLoadedBits) & kLoadedCards)
            return BlockFromId(RecordU32(header, kHeaderCardDirectory));
        const uint32_t offset = RecordU32(header, kHeaderCardDirectory);
        BlockRecord* head = nullptr;
        if (offset) {
            head = driver->DriverReadBlock(driver, header->fileHandle, offset, kCardDirectoryType, kLoadWhole);
            if (!head) return nullptr;
            head->flags |= kBlockFirstOfDirectory;
        } else {
            // Without create, a missing directory and a failed read both answer null; LoadCards
            // tells them apart by the header field.
            if (!create) return nullptr;
            head = _GTN_DIRNEW(driver, kCardDirectoryBlockLimit, 0, kCardDirectoryType);
            head->fileHandle = header->fileHandle;
            // A new directory exists only in memory, so the header is marked as having changed
            // cards.
            SetRecordU8(header, kHeaderChangedBits, RecordU8(header, kHeaderChangedBits) | kChangedCards);
        }
        SetRecordU32(header, kHeaderCardDirectory, head->id);
        SetRecordU16(header, kHeaderLoadedBits, RecordU16(header, kHeaderLoadedBits) | kLoadedCards);
        return head;
    }

    BlockRecord* Card(uint32_t id) {
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRFINDREF(Directory(false), 0, id, &pos);
        // The reference can be used as a record id without testing its flag, because LoadCards and
        // AddCard both leave an id in it.
        return e ? BlockFromId(GetLE32(e + kDirEntryReference)) : nullptr;
    }

    // Builds the card and its info part first, then enters it in the directory, which is created
    // for the first card. The record gets no file offset here; that is why DeleteCard tests for
    // one.
    BlockRecord* AddCard(uint32_t id, const std::string& name, const std::vector<uint8_t>& info) {
        BlockRecord* card = _GTN_NEWBLOCKRECORD(kBlockTypeCard, kCardRecordSize, 0);
        card->owner = driver;
        card->fileHandle = header->fileHandle;
        _GTN_INITCARDBKGNDRECORD(card, 0, header, 0);
        SetInfo(card, info);
        auto n = P(name);
        EXPECT_NE(_GTN_DIRADDNAMEDREF(Directory(true), kTestBackgroundId, id, n.data(), card->id, nullptr), nullptr);
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRFINDREF(Directory(false), 0, id, &pos);
        // The entry was added with a record id as its reference, so it is looked up again to mark
        // it as such.
        e[kDirEntryFlags] |= kDirEntryRefIsHandle;
        // The count is a header field apart from the directory, so AddCard and DeleteCard each
        // step it by one to keep the two in agreement.
        SetRecordU32(header, kHeaderCardCount, RecordU32(header, kHeaderCardCount) + 1);
        SetRecordU8(header, kHeaderChangedBits, RecordU8(header, kHeaderChangedBits) | kChangedCards);
        _GTN_SETBLOCKDIRTY(header, true);
        return card;
    }

    void SetInfo(BlockRecord* card, const std::vector<uint8_t>& info) {
        SetPart(card, kRecInfoRoot, kCardInfoType, kRecLoadedInfo, info);
    }
    void SetScript(BlockRecord* card, const std::vector<uint8_t>& script) {
        SetPart(card, kRecScriptRoot, kCardScriptType, kRecLoadedScript, script);
    }
    // Replaces the whole content of a part. A loaded part keeps its record and is resized;
    // otherwise an empty record is made and linked to the card. The root and the loaded bit are
    // set together, since the bit is what makes the root readable as a record id.
    void SetPart(BlockRecord* card, uint32_t root, uint16_t type, uint8_t loadedBit, const std::vector<uint8_t>& info) {
        BlockRecord* part = nullptr;
        if (RecordU8(card, kRecLoadedBits) & loadedBit) part = BlockFromId(RecordU32(card, root));
        if (!part) {
            part = _GTN_NEWBLOCKRECORD(type, kRecordHeaderBytes, 32);
            part->owner = driver;
            part->fileHandle = header->fileHandle;
            SetRecordU32(card, root, part->id);
            SetRecordU8(card, kRecLoadedBits, RecordU8(card, kRecLoadedBits) | loadedBit);
        }
        // A failed ASSERT leaves only this function, so the caller carries on with the part
        // unfilled.
        ASSERT_TRUE(_GTN_RESIZEBLOCK(part, kRecordHeaderBytes + uint32_t(info.size())));
        // The address is taken after the resize, which may move the payload. Empty info skips the
        // copy because its data pointer may be null, which memcpy doesn't allow even for zero
        // bytes.
        if (!info.empty()) std::memcpy(RecordBytes(part, kRecordHeaderBytes), info.data(), info.size());
    }

    void Rename(uint32_t id, const std::string& name) {
        DirectoryPosition pos;
        ASSERT_NE(_GTN_DIRFINDREF(Directory(false), 0, id, &pos), nullptr);
        auto n = P(name);
        // The answer is required by the call but not used: the header is marked as changed even
        // when the new name equals the old one.
        bool changed = false;
        ASSERT_TRUE(_GTN_DIRSETREFNAME(&pos, n.data(), &changed));
        SetRecordU8(header, kHeaderChangedBits, RecordU8(header, kHeaderChangedBits) | kChangedCards);
    }

    // Takes the card out of the directory and gives its space back.
    bool DeleteCard(uint32_t id) {
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRFINDREF(Directory(false), 0, id, &pos);
        if (!e) return false;
        // The card must be fetched before the entry is deleted, because e points into that entry.
        BlockRecord* card = BlockFromId(GetLE32(e + kDirEntryReference));
        if (!_GTN_DIRDELETEREF(&pos)) return false;
        SetRecordU32(header, kHeaderCardCount, RecordU32(header, kHeaderCardCount) - 1);
        SetRecordU8(header, kHeaderChangedBits, RecordU8(header, kHeaderChangedBits) | kChangedCards);
        _GTN_SETBLOCKDIRTY(header, true);
        // A card that was never saved has offset zero and no file space to release. The release
        // needs the record, so it comes before the free. If it fails the answer is false, yet the
        // card is already out of the directory and its record is still freed.
        bool ok = !card->fileOffset || driver->DriverRelease(card);
        _GTN_FREECARDRECORD(card);
        return ok;
    }

    // Saves every changed card, then the header.
    bool Save() {
        // After the first failure no further card is saved and the header is left unwritten, so a
        // header is not saved on top of a card that failed.
        bool ok = true;
        for (BlockRecord* card : Cards())
            if (ok && RecordNeedsSave(card)) ok = driver->DriverSave(card);
        return ok && driver->DriverSave(header);
    }

    // Lists the cards in directory order, or none without a directory. The next field is followed
    // only when kBlockNextIsLoaded is set, as only then is it used as a block id.
    std::vector<BlockRecord*> Cards() {
        std::vector<BlockRecord*> out;
        BlockRecord* dir = Directory(false);
        for (BlockRecord* b = dir; b;
             b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr)
            for (uint32_t j = 0; j < EntryCountOf(b); ++j)
                out.push_back(BlockFromId(RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference)));
        return out;
    }

    // Copies everything into plain values, so the result stays usable after Close. Being keyed by
    // card id, it doesn't show the order of the directory, and two entries with one id would leave
    // only the later.
    StackContent Content() {
        StackContent c;
        BlockRecord* dir = Directory(false);
        for (BlockRecord* b = dir; b;
             b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
            for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                DirectoryPosition pos;
                _GTN_DIRBLOCKREF(b, uint16_t(j), &pos);
                // The call above is given only block b, which may be a later block of the chain,
                // so the head is filled in before the name is looked up.
                pos.head = dir;
                unsigned char name[256];
                _GTN_DIRGETREFNAME(&pos, name);
                const uint32_t id = RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryObjectId);
                BlockRecord* card = BlockFromId(RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference));
                // A part that is not loaded gives an empty vector; the bit is tested first because
                // without it the root is not a record id.
                auto partBytes = [&](uint32_t root, uint8_t bit) {
                    std::vector<uint8_t> bytes;
                    BlockRecord* part = card && (RecordU8(card, kRecLoadedBits) & bit)
                                            ? BlockFromId(RecordU32(card, root)) : nullptr;
                    if (part) bytes.assign(part->payload.begin(), part->payload.end());
                    return bytes;
                };
                c[id] = {S(name), partBytes(kRecInfoRoot, kRecLoadedInfo), partBytes(kRecScriptRoot, kRecLoadedScript)};
            }
        }
        return c;
    }

    // Frees every record of the stack, then closes the file without saving.
    void Close() {
        // Makes a second Close harmless. The cards go first, while the directory that lists them
        // can still be reached through the header; the header record goes last because DriverClose
        // takes it.
        if (!header) return;
        for (BlockRecord* card : Cards()) _GTN_FREECARDRECORD(card);
        driver->DriverClose(header);
        _GTN_FREESTACKRECORD(header);
        header = nullptr;
    }
};

// The content of the stack file at the path, or none when it does not open.
inline bool ReadContent(const std::string& path, StackContent* content) {
    // On failure the caller's content is left as it was.
    OpenStack s = OpenStack::Open(path);
    if (!s.header) return false;
    *content = s.Content();
    s.Close();
    return true;
}

}  // namespace keva_test
