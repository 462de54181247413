// The built-in stack-format driver: the record through which the library
// reads and writes its own format, and the small helpers beside it.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"
#include "stackdb/keva.h"   // this family's exports

struct StackFormatDriver;

// The driver record, filled on first use (name from the string table).
StackFormatDriver* BuiltinStackFormat();
// Fills the record and registers it; it is then the first and default driver.
StackFormatDriver* RegisterBuiltinStackFormat();

// Slots of the built-in driver (the rest are in blocks.h and save.h).
bool DriverShutdown();
bool DriverQuery();
BlockRecord* DriverCreate(StackFormatDriver* driver, const unsigned char* path);
BlockRecord* DriverOpen(StackFormatDriver* driver, unsigned char* path, uint16_t mode);
bool DriverClose(BlockRecord* header);
bool DriverRename(BlockRecord* header, const unsigned char* path, const unsigned char* newName);
bool DriverDelete(const unsigned char* path);
bool DriverCopy(BlockRecord* header, const unsigned char* destinationPath);
bool DriverMisc(BlockRecord* header, uint16_t operation, uint16_t a, uint16_t b);
uint32_t DriverSize(BlockRecord* header, uint16_t what);

// DriverMisc operations and DriverSize queries.
inline constexpr uint16_t kMiscCompact = 1;
inline constexpr uint16_t kMiscAnswerTrue = 2;
inline constexpr uint16_t kSizeFileLength = 1;
inline constexpr uint16_t kSizeFreeBytes = 2;
