// The built-in stack-format driver.
#include "stackdb/format/driver.h"

#include <cstring>
#include <unordered_map>

#include "stackdb/format/blocks.h"
#include "stackdb/format/compaction.h"
#include "stackdb/format/header.h"
#include "stackdb/format/in_place_writes.h"
#include "stackdb/format/password_slots.h"
#include "stackdb/format/save.h"
#include "stackdb/format/free_space.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/library.h"
#include "stackdb/save_groups.h"
#include "stackdb/stack_format.h"
#include "platform/util/counted_text.h"

namespace {

constexpr CountedText kExtension("sta");
constexpr CountedText kPluralName("stacks");
constexpr char kDefaultName[] = "Lumbra 3.0 Stack";
constexpr size_t kNameBuffer = 32;

unsigned char g_name[kNameBuffer];
StackFormatDriver g_driver{};
bool g_filled = false;
bool g_copyingStack = false;

// The mode each open file was opened with, for reopening after a rename.
std::unordered_map<int16_t, uint16_t>& OpenModes() {
    static std::unordered_map<int16_t, uint16_t> modes;
    return modes;
}

void LoadName() {
    unsigned char text[256];
    if (LoadKevaString(text, kStrBuiltinFormatName) && text[0] > 0) {
        const size_t length = text[0] < kNameBuffer - 1 ? text[0] : kNameBuffer - 1;
        g_name[0] = uint8_t(length);
        std::memcpy(g_name + 1, text + 1, length);
    } else {
        g_name[0] = uint8_t(sizeof kDefaultName - 1);
        std::memcpy(g_name + 1, kDefaultName, sizeof kDefaultName - 1);
    }
}

}  // namespace

StackFormatDriver* BuiltinStackFormat() {
    if (g_filled) return &g_driver;
    LoadName();
    g_driver.typeId = kBuiltinFormatTypeId;
    g_driver.name = g_name;
    g_driver.extension = kExtension.get();
    g_driver.version = kBuiltinFormatVersion;
    g_driver.formatNumber1 = kFormatNumber1;
    g_driver.formatNumber2 = kFormatNumber2;
    g_driver.DriverShutdown = DriverShutdown;
    g_driver.DriverQuery = DriverQuery;
    g_driver.DriverCreate = DriverCreate;
    g_driver.DriverOpen = DriverOpen;
    g_driver.DriverClose = DriverClose;
    g_driver.DriverRename = DriverRename;
    g_driver.DriverDelete = DriverDelete;
    g_driver.DriverCopy = DriverCopy;
    g_driver.DriverSave = DriverSave;
    g_driver.DriverReadBlock = DriverReadBlock;
    g_driver.DriverLoadBlock = DriverLoadBlock;
    g_driver.DriverRelease = DriverRelease;
    g_driver.DriverMisc = DriverMisc;
    g_driver.DriverSize = DriverSize;
    // The built-in format stores parts unconverted.
    g_driver.DriverConvertOut = nullptr;
    g_driver.DriverConvertIn = nullptr;
    g_driver.DriverSetPassword = DriverSetPassword;
    g_driver.DriverCheckPassword = DriverCheckPassword;
    g_driver.pluralName = kPluralName.get();
    g_filled = true;
    return &g_driver;
}

StackFormatDriver* RegisterBuiltinStackFormat() {
    return _GTN_REGISTERSTACKFORMAT(BuiltinStackFormat());
}

bool DriverShutdown() {
    FreeFreeSpaceTables();
    ForgetEveryUnnamedPlace();
    OpenModes().clear();
    return true;
}

bool DriverQuery() { return false; }

BlockRecord* DriverCreate(StackFormatDriver* driver, const unsigned char* path) {
    BlockRecord* header = CreateStackFile(driver, path);
    if (!header) return nullptr;
    if (!_GTN_ADDOPENFILE(header)) {
        // The new file stays on disk; only the record goes.
        _GTN_FILECLOSE(header->fileHandle);
        _GTN_FREESTACKRECORD(header);
        return nullptr;
    }
    OpenModes()[header->fileHandle] = kOpenReadWrite;
    return header;
}

BlockRecord* DriverOpen(StackFormatDriver* driver, unsigned char* path, uint16_t mode) {
    const int16_t fh = _GTN_FILEOPEN(path, int16_t(mode));
    if (fh == -1) return nullptr;
    // A save stopped while it rewrote blocks in place left the bytes it
    // replaced behind it: they go back before anything is read.
    if (mode != kOpenReadOnly && !RollBackTornRewrite(fh)) {
        _GTN_FILECLOSE(fh);
        return nullptr;
    }
    BlockRecord* header = ReadStackHeader(driver, fh);
    if (!header) {
        _GTN_FILECLOSE(fh);
        return nullptr;
    }
    if (!_GTN_ADDOPENFILE(header)) {
        _GTN_FILECLOSE(fh);
        _GTN_FREESTACKRECORD(header);
        return nullptr;
    }
    OpenModes()[fh] = mode;
    return header;
}

bool DriverClose(BlockRecord* header) {
    const int16_t fh = header->fileHandle;
    // Records a group wrote reach the disk; what would name them there is not
    // written by a close, so they keep their old content (and space they gave
    // up stays unused).
    bool synced = true;
    if (HasHeldSaves(header)) {
        synced = _GTN_FILECOMMIT(fh);
        ForgetHeldSaves(header);
    }
    const bool closed = _GTN_FILECLOSE(fh) && synced;
    // The handle is gone even when closing reported an error, so the header
    // leaves the table either way: it must never be found through a handle
    // that the system may give to another file.
    RemoveOpenFile(header);
    ForgetFileWrites(fh);
    OpenModes().erase(fh);
    return closed;
}

bool DriverRename(BlockRecord* header, const unsigned char* path, const unsigned char* newName) {
    if (!header) return _GTN_FILERENAME(path, newName);
    const int16_t oldHandle = header->fileHandle;
    const uint16_t mode = OpenModes().count(oldHandle) ? OpenModes()[oldHandle] : uint16_t(kOpenReadWrite);
    unsigned char oldPath[256];
    std::memcpy(oldPath, path, size_t(path[0]) + 1);
    unsigned char newPath[256];
    _GTN_GETFOLDERPART(oldPath, newPath);
    if (!_GTN_JOINPATH(newPath, newName)) return false;
    if (!_GTN_FILECLOSE(oldHandle)) return false;
    const bool renamed = _GTN_FILERENAME(oldPath, newPath);
    // Whatever the rename did, the stack is opened again, under the name it now has.
    unsigned char reopenPath[256];
    std::memcpy(reopenPath, renamed ? newPath : oldPath, size_t((renamed ? newPath : oldPath)[0]) + 1);
    const int16_t newHandle = _GTN_FILEOPEN(reopenPath, int16_t(mode));
    if (newHandle != oldHandle) {
        for (BlockRecord* r = _GTN_GETFIRSTBLOCK(); r; r = r->next)
            if (r->fileHandle == oldHandle) r->fileHandle = newHandle;
        OpenModes().erase(oldHandle);
        if (newHandle != -1) OpenModes()[newHandle] = mode;
    }
    return renamed;
}

bool DriverDelete(const unsigned char* path) { return _GTN_FILEDELETE(path); }

bool DriverCopy(BlockRecord* header, const unsigned char* destinationPath) {
    return _GTN_FILECOPYTO(header->fileHandle, destinationPath);
}

bool DriverMisc(BlockRecord* header, uint16_t operation, uint16_t, uint16_t) {
    if (operation == kMiscCompact) {
        // Only a compaction that took the free space out counts as done.
        return CompactStackFile(header) == CompactResult::Compacted;
    }
    return operation == kMiscAnswerTrue;
}

uint32_t DriverSize(BlockRecord* header, uint16_t what) {
    if (what == kSizeFileLength) return _GTN_FILELENGTH(header->fileHandle);
    if (what == kSizeFreeBytes) return FreeSpaceBytes(header);
    return 0;
}

extern "C" {

bool _GTN_SETCOPYINGSTACK(bool copying) {
    g_copyingStack = copying;
    return g_copyingStack;
}

bool _GTN_ISCOPYINGSTACK() { return g_copyingStack; }

// Entry points kept in the export table; they have nothing to do.
uint32_t _GTN_STUB240() { return 0; }
uint32_t _GTN_STUB300() { return 0; }
uint32_t _GTN_STUB183() { return 0; }
uint32_t _GTN_STUB283() { return 0; }

}  // extern "C"
