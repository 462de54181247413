// A script as its object keeps it: the text exactly as edited (every line
// ending in a return, the last one too), the index of its handlers built on
// the first look-up, and the jump table of its if, else and repeat blocks
// built before its first handler runs, and its tokens, read once before its
// first handler runs (every run reads them from there).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/token_stream.h"

// One handler of a script: its folded name, where its head line continues
// just past the name, and the structure error found for it (0 when none).
struct HandlerEntry {
    std::string name;
    uint32_t offset = 0;
    int32_t errorId = 0;
    uint32_t errorOffset = 0;
};

// Offsets from the first character of the text: the key just past the
// keyword if, else or repeat; the target where reading goes on.
struct BlockEntry {
    uint32_t key;
    uint32_t target;
};
using BlockTable = std::vector<BlockEntry>;

// Counts the changes of what scripts' handlers are: a record made, given a
// new text or destroyed. Whatever is known of the handlers of the scripts on
// a path holds while the count stays.
uint64_t ScriptChangeCount();

class ScriptRecord {
public:
    ScriptRecord();
    explicit ScriptRecord(const std::string& text);
    ~ScriptRecord();
    ScriptRecord(const ScriptRecord&) = delete;
    ScriptRecord& operator=(const ScriptRecord&) = delete;

    // While a handler of this script runs the new text waits and takes
    // effect when the last running handler ends.
    void SetScript(const std::string& text);
    std::string GetScript() const;
    bool IsEmpty() const { return text_.size() <= 1; }
    // The text with a zero byte after its last return (the scanner's end).
    const unsigned char* TextStart() const { return text_.data(); }
    uint32_t TextSize() const { return uint32_t(text_.size() - 1); }

    // The offset just past the handler's name, or -1. Builds the index on
    // first use.
    int32_t FindHandler(const unsigned char* foldedName, bool function, HandlerEntry* entry);
    // Builds the block table when not built; a structure error is stored in
    // the faulty handler's entry and raised.
    const BlockTable& EnsureBlockTable();
    // The text's tokens, read when not read since the text was set.
    TokenStream& EnsureTokenStream();

    void BeginRun() { ++running_; }
    void EndRun();
    int32_t RunningCount() const { return running_; }
    bool HasPendingText() const { return hasPending_; }

    // The stored part: a 32-bit little-endian length, the text, padding to
    // a multiple of 4; nothing for an empty script.
    uint32_t GetRecordSize() const;
    std::vector<uint8_t> WriteRecord() const;
    // False (the script left empty) when the bytes are too short for the
    // length they give.
    bool ReadRecord(const uint8_t* bytes, size_t size);

private:
    void Install(const std::string& text);
    void BuildHandlerIndex();

    std::vector<unsigned char> text_{0};
    std::vector<HandlerEntry> onHandlers_;
    std::vector<HandlerEntry> functionHandlers_;
    BlockTable blocks_;
    TokenStream tokens_;
    int32_t running_ = 0;
    bool indexBuilt_ = false;
    bool blocksBuilt_ = false;
    bool hasPending_ = false;
    std::string pending_;
};
