// Stack-format drivers: the record through which every stack of a format is
// created, opened, read, saved and protected, and the registry of drivers.
//
// This is the Linux form of the format-driver record that libraries adding a
// stack format fill: fields and slots in their old order, with pointers at
// native width. The library keeps the record's address and never copies it;
// a null slot means the format does not offer the operation.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "runtime/korvin.h"
#include "stackdb/keva.h"

struct BlockRecord;

struct StackFormatDriver {
    // Identifies the format; stored in every stack header of the format.
    uint32_t typeId;
    // Counted string naming the format for people (file dialogs, look-up by name).
    const unsigned char* name;
    // Counted string: the file extension without its period.
    const unsigned char* extension;
    // Must equal the version in a stack's header for the driver to accept it.
    uint32_t version;
    // 1 and 3 for the built-in format; any other pair marks a foreign format,
    // whose stored parts pass through the conversion slots.
    uint16_t formatNumber1;
    uint16_t formatNumber2;

    // 0: releases everything the driver holds.
    bool (*DriverShutdown)();
    // 1: reserved; never called by the library.
    bool (*DriverQuery)();
    // 2: a new, empty stack file; its header record, open read-write, or null.
    BlockRecord* (*DriverCreate)(StackFormatDriver* driver, const unsigned char* path);
    // 3: opens an existing stack (mode 3 read-write, 1 read-only), validates it
    // and asks for its user password; the path becomes the full path.
    BlockRecord* (*DriverOpen)(StackFormatDriver* driver, unsigned char* path, uint16_t mode);
    // 4: closes the file of an open stack.
    bool (*DriverClose)(BlockRecord* header);
    // 5: renames a stack's file (header null: both paths full, used as given).
    bool (*DriverRename)(BlockRecord* header, const unsigned char* path, const unsigned char* newName);
    // 6: deletes a stack file.
    bool (*DriverDelete)(const unsigned char* path);
    // 7: copies an open stack's file byte for byte.
    bool (*DriverCopy)(BlockRecord* header, const unsigned char* destinationPath);
    // 8: writes a record and everything below it that changed.
    bool (*DriverSave)(BlockRecord* record);
    // 9: reads the block at an offset into a new record (load mode 0 header,
    // 1 whole, 2 entry table).
    BlockRecord* (*DriverReadBlock)(StackFormatDriver* driver, int16_t file, uint32_t offset,
                                    uint16_t type, uint16_t mode);
    // 10: loads a stub's payload (count 0: all of it).
    bool (*DriverLoadBlock)(BlockRecord* record, uint32_t count);
    // 11: gives back the file space of a deleted card, background or resource.
    bool (*DriverRelease)(BlockRecord* record);
    // 12: operation 1 compacts in place, 2 answers true, others false.
    bool (*DriverMisc)(BlockRecord* header, uint16_t operation, uint16_t a, uint16_t b);
    // 13: what 1 the file's length, 2 the free bytes inside it, else 0.
    uint32_t (*DriverSize)(BlockRecord* header, uint16_t what);
    // 14: foreign formats: converts a stored part about to be written.
    Handle (*DriverConvertOut)(ClassId classId, Handle part, uint32_t size, BlockRecord* owner);
    // 15: foreign formats: converts a stored part that was read.
    Handle (*DriverConvertIn)(ClassId classId, BlockRecord* part, uint32_t a, uint32_t b);
    // 16: sets (1 user, 2 author) or clears a password; null text asks the user.
    bool (*DriverSetPassword)(BlockRecord* header, uint16_t which, const unsigned char* password);
    // 17: asks for the password until it is right (true) or cancelled (false).
    bool (*DriverCheckPassword)(BlockRecord* header, uint16_t which);

    // Counted string naming the format's files in the plural ("stacks").
    const unsigned char* pluralName;
};

// True when stored parts of the driver's stacks pass through its conversion slots.
inline bool IsForeignFormat(const StackFormatDriver* driver) {
    return driver->formatNumber1 != 1 || driver->formatNumber2 != 3;
}
