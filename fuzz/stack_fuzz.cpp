// Fuzz target of the stack file reader: the input is written to a file that
// is opened as a stack through the built-in driver; then every directory is
// walked to its end, every record and part block the directories name is read,
// every block is loaded whole, and the file's live size is accounted; then a
// card entry is added and the stack saved, so that saving meets damaged free
// lists and chains too. Damaged input must give error values, never a crash,
// a hang or a stray access.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>

#include "stackdb/codec/block_codec.h"
#include "platform/util/counted_text.h"
#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/format/compaction.h"
#include "stackdb/format/driver.h"
#include "stackdb/format/header.h"
#include "stackdb/format/record_roots.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/stack_format.h"

namespace {

std::string FilePath() {
    static const std::string path = [] {
        std::random_device seed;
        return "/tmp/lumbra-stack-fuzz-" + std::to_string(seed()) + ".sta";
    }();
    return path;
}

void WalkDirectory(StackFormatDriver* driver, int16_t fh, uint32_t offset, uint16_t type, uint16_t recordType,
                   int depth);

void WalkRecord(StackFormatDriver* driver, int16_t fh, uint32_t offset, uint16_t type, int depth) {
    BlockRecord* r = driver->DriverReadBlock(driver, fh, offset, type, kLoadWhole);
    if (!r) return;
    const RootTable roots = RootsOf(type);
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        const uint32_t value = RecordU32(r, f.offset);
        if (!value) continue;
        if (f.kind == RootKind::Part) {
            BlockRecord* part = driver->DriverReadBlock(driver, fh, value, uint16_t(type + kPartInfo), kLoadHeader);
            if (!part) part = driver->DriverReadBlock(driver, fh, value, uint16_t(type + kPartScript), kLoadHeader);
            if (part) {
                driver->DriverLoadBlock(part, 0);
                _GTN_FREEBLOCKRECORD(part);
            }
        } else if (f.kind == RootKind::Directory) {
            // Directory types follow from the record's first block.
            BlockRecord* head = driver->DriverReadBlock(driver, fh, value, 0, kLoadHeader);
            const uint16_t dirType = head ? head->type : 0;
            if (head) _GTN_FREEBLOCKRECORD(head);
            if (IsEntryBlockType(dirType)) WalkDirectory(driver, fh, value, dirType, 0, depth + 1);
        }
    }
    _GTN_FREEBLOCKRECORD(r);
}

void WalkDirectory(StackFormatDriver* driver, int16_t fh, uint32_t offset, uint16_t type, uint16_t recordType,
                   int depth) {
    if (!offset || depth > 2) return;
    BlockRecord* head = driver->DriverReadBlock(driver, fh, offset, type, kLoadEntryTable);
    if (!head) return;
    head->flags |= kBlockFirstOfDirectory;
    _GTN_DIRCOUNTREFS(head, 0);
    static constexpr CountedText kName("card");
    DirectoryPosition pos;
    if (IsNamedDirectory(type)) _GTN_DIRFINDREFBYNAME(head, 0, kName, &pos);
    _GTN_DIRGETREFBYNUMBER(head, 0, -1, &pos);
    std::unordered_set<uint32_t> records;
    for (BlockRecord* b = head; b;) {
        if (!EnsureWhole(b)) break;
        for (uint32_t j = 0; recordType && j < EntryCountOf(b); ++j)
            records.insert(RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference));
        bool failed = false;
        b = DirNextBlock(head, b, &failed);
        if (failed) break;
    }
    _GTN_DIRFREE(head);
    for (uint32_t record : records) WalkRecord(driver, fh, record, recordType, depth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        static KevaImportTable table{};
        table.compressBlock = CompressBlock;
        table.expandBlock = ExpandBlock;
        _GTN_SETKEVAIMPORTS(&table);
        return true;
    }();
    (void)ready;
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    StackFormatDriver* driver = BuiltinStackFormat();
    unsigned char path[256];
    const std::string p = FilePath();
    path[0] = uint8_t(p.size());
    for (size_t i = 0; i < p.size(); ++i) path[i + 1] = uint8_t(p[i]);
    BlockRecord* header = driver->DriverOpen(driver, path, kOpenReadWrite);
    if (!header) return 0;
    const int16_t fh = header->fileHandle;
    WalkDirectory(driver, fh, RecordU32(header, kHeaderBackgroundDirectory), kBackgroundDirectoryType,
                  kBlockTypeBackground, 0);
    WalkDirectory(driver, fh, RecordU32(header, kHeaderCardDirectory), kCardDirectoryType, kBlockTypeCard, 0);
    WalkDirectory(driver, fh, RecordU32(header, kHeaderResourceDirectory), kResourceDirectoryType,
                  kBlockTypeResource, 0);
    ComputeLiveSize(driver, fh);
    driver->DriverSize(header, kSizeFreeBytes);

    // One more card entry, then a save of the header and its card directory.
    const uint32_t root = RecordU32(header, kHeaderCardDirectory);
    BlockRecord* dir = root ? driver->DriverReadBlock(driver, fh, root, kCardDirectoryType, kLoadWhole)
                            : _GTN_DIRNEW(driver, kCardDirectoryBlockLimit, 0, kCardDirectoryType);
    if (dir) {
        dir->fileHandle = fh;
        dir->flags |= kBlockFirstOfDirectory;
        SetRecordU32(header, kHeaderCardDirectory, dir->id);
        SetRecordU16(header, kHeaderLoadedBits, RecordU16(header, kHeaderLoadedBits) | kLoadedCards);
        SetRecordU8(header, kHeaderChangedBits, RecordU8(header, kHeaderChangedBits) | kChangedCards);
        static constexpr CountedText kNew("new");
        _GTN_DIRADDNAMEDREF(dir, 2560, 0x7FFFFFFF, kNew, 0, nullptr);
        _GTN_SETBLOCKDIRTY(header, true);
        driver->DriverSave(header);
    }
    driver->DriverClose(header);
    _GTN_FREESTACKRECORD(header);
    return 0;
}
