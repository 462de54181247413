// Saving a stack whose 10,000 cards each have a changed 200-byte info block,
// as one save of all records (one round of releases and one flush), and card
// by card through the driver's save (a flush per card). Two cases: the blocks
// keep their size (rewritten in place), and the blocks grow past their space
// (each moves, to the file's end or into space the last round gave up).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/format/driver.h"
#include "stackdb/format/header.h"
#include "stackdb/format/save.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/stack_format.h"

namespace {

constexpr uint32_t kCards = 10000;
constexpr uint32_t kInfoUsed = 200;   // block header and bytes of each info block

struct Stack {
    std::filesystem::path folder;
    BlockRecord* header = nullptr;
    std::vector<BlockRecord*> cards;
    std::vector<BlockRecord*> infos;
};

void Counted(const std::string& text, unsigned char* out) {
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

Stack Build() {
    Stack s;
    std::random_device seed;
    s.folder = std::filesystem::temp_directory_path() / ("stackdb-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(s.folder);
    StackFormatDriver* driver = BuiltinStackFormat();
    unsigned char path[256];
    Counted((s.folder / "bench.sta").string(), path);
    s.header = driver->DriverCreate(driver, path);
    _GTN_INITSTACKRECORD(s.header, 0);
    BlockRecord* dir = _GTN_DIRNEW(driver, kCardDirectoryBlockLimit, 0, kCardDirectoryType);
    dir->fileHandle = s.header->fileHandle;
    SetRecordU32(s.header, kHeaderCardDirectory, dir->id);
    SetRecordU16(s.header, kHeaderLoadedBits, kLoadedCards);
    SetRecordU8(s.header, kHeaderChangedBits, kChangedCards);
    for (uint32_t i = 0; i < kCards; ++i) {
        BlockRecord* card = _GTN_NEWBLOCKRECORD(kBlockTypeCard, kCardRecordSize, 0);
        card->owner = driver;
        card->fileHandle = s.header->fileHandle;
        _GTN_INITCARDBKGNDRECORD(card, 0, s.header, 0);
        BlockRecord* info = _GTN_NEWBLOCKRECORD(kBlockTypeCard + kPartInfo, kInfoUsed + kRecordLinkBytes, 32);
        info->owner = driver;
        info->fileHandle = s.header->fileHandle;
        SetRecordU32(card, kRecInfoRoot, info->id);
        SetRecordU8(card, kRecLoadedBits, kRecLoadedInfo);
        unsigned char name[256];
        Counted("card " + std::to_string(i), name);
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRADDNAMEDREF(dir, 2560, 2816 + i, name, card->id, &pos);
        e[kDirEntryFlags] |= kDirEntryRefIsHandle;
        s.cards.push_back(card);
        s.infos.push_back(info);
    }
    SetRecordU32(s.header, kHeaderCardCount, kCards);
    SaveRecordsTogether(s.cards.data(), s.cards.size());
    return s;
}

void Free(Stack& s) {
    StackFormatDriver* driver = BuiltinStackFormat();
    for (BlockRecord* card : s.cards) _GTN_FREECARDRECORD(card);
    driver->DriverClose(s.header);
    _GTN_FREESTACKRECORD(s.header);
    std::filesystem::remove_all(s.folder);
}

// Each card through the driver's save, then the header: one save per card.
bool SaveEach(Stack& s) {
    StackFormatDriver* driver = BuiltinStackFormat();
    bool ok = true;
    for (BlockRecord* card : s.cards) ok = driver->DriverSave(card) && ok;
    return driver->DriverSave(s.header) && ok;
}

// All cards and the header as one save.
bool SaveTogether(Stack& s) { return SaveRecordsTogether(s.cards.data(), s.cards.size()); }

template <bool (*Save)(Stack&)>
void BM_SaveChangedBlocksInPlace(benchmark::State& state) {
    Stack s = Build();
    uint8_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (BlockRecord* info : s.infos) {
            std::memset(RecordBytes(info, kRecordHeaderBytes), round, kInfoUsed - kDiskBlockHeaderBytes);
            _GTN_SETBLOCKDIRTY(info, true);
        }
        state.ResumeTiming();
        if (!Save(s)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCards);
    Free(s);
}

template <bool (*Save)(Stack&)>
void BM_SaveChangedBlocksThatMove(benchmark::State& state) {
    Stack s = Build();
    uint32_t used = kInfoUsed;
    for (auto _ : state) {
        state.PauseTiming();
        // 256 bytes more each round: past the in-place slack, so every block moves.
        used += 256;
        for (BlockRecord* info : s.infos) _GTN_RESIZEBLOCK(info, used + kRecordLinkBytes);
        state.ResumeTiming();
        if (!Save(s)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCards);
    Free(s);
}

}  // namespace

BENCHMARK(BM_SaveChangedBlocksInPlace<SaveTogether>)->Name("InPlace/OneSave")
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveChangedBlocksThatMove<SaveTogether>)->Name("Moving/OneSave")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveChangedBlocksInPlace<SaveEach>)->Name("InPlace/SavePerCard")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveChangedBlocksThatMove<SaveEach>)->Name("Moving/SavePerCard")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
