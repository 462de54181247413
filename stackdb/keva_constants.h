// Numbers of the stack database: error numbers, string ids, block types and
// the built-in format's identity. Stored stacks and the program depend on
// every value here.
#pragma once
#include <cstdint>

// ---- Error numbers: ids of texts in the library's own string table
// (214 has no text: the user cancelled, the program shows nothing).
inline constexpr int16_t kErrNoMemory = 200;
inline constexpr int16_t kErrCantCreateStack = 201;
inline constexpr int16_t kErrCantOpenStack = 202;
inline constexpr int16_t kErrCantCloseStack = 203;
inline constexpr int16_t kErrFileNotFound = 204;
inline constexpr int16_t kErrNoAccessPermission = 205;
inline constexpr int16_t kErrDiskFull = 206;
inline constexpr int16_t kErrWriteError = 207;
inline constexpr int16_t kErrReadError = 208;
inline constexpr int16_t kErrCantLockFile = 209;
inline constexpr int16_t kErrCantUnlockFile = 210;
inline constexpr int16_t kErrNotAStack = 211;
inline constexpr int16_t kErrBadStack = 212;
inline constexpr int16_t kErrEntryNotFound = 213;
inline constexpr int16_t kErrPasswordCancelled = 214;

// ---- Other texts of the string table
inline constexpr uint16_t kStrPromptUserPassword = 129;
inline constexpr uint16_t kStrPromptNewUserPassword = 130;
inline constexpr uint16_t kStrPromptAuthorPassword = 131;
inline constexpr uint16_t kStrPromptNewAuthorPassword = 132;
inline constexpr uint16_t kStrConfirmNewPassword = 133;
inline constexpr uint16_t kStrPasswordInvalid = 134;
inline constexpr uint16_t kStrBuiltinFormatName = 135;
inline constexpr uint16_t kStrPasswordsNotTransferred = 150;

// Name of the library's resource module.
inline constexpr const char* kKevaModuleName = "KEVA";

// ---- Block types
inline constexpr uint16_t kBlockTypeStackHeader = 0x1000;
inline constexpr uint16_t kBlockTypeBackground = 0x2000;
inline constexpr uint16_t kBlockTypeCard = 0x3000;
inline constexpr uint16_t kBlockTypeResource = 0x4000;
inline constexpr uint16_t kBlockTypeNamedTable = 0x6000;
inline constexpr uint16_t kBlockTypeRoot = 0xF000;   // memory only
inline constexpr uint16_t kBlockTypeFreeList = 0xFFFF;

// ---- The built-in stack format
inline constexpr uint32_t kBuiltinFormatTypeId = 0x534D5433;   // "SMT3", most significant byte first
inline constexpr uint32_t kBuiltinFormatVersion = 3;
inline constexpr uint16_t kFormatNumber1 = 1;
inline constexpr uint16_t kFormatNumber2 = 3;
inline constexpr uint32_t kStackSignature = 0x5441524E;

// ---- File layer
// Open modes of _GTN_FILEOPEN; any other value opens write-only, exclusive.
inline constexpr int16_t kOpenReadOnly = 1;
inline constexpr int16_t kOpenReadWrite = 3;
// Seek origins.
inline constexpr int16_t kSeekStart = 0;
inline constexpr int16_t kSeekCurrent = 1;
inline constexpr int16_t kSeekEnd = 2;
// Zero filling and in-file moves go through one buffer of this size.
inline constexpr uint32_t kFileChunkSize = 512;
// File copies use one buffer of at most this size.
inline constexpr uint32_t kCopyBufferSize = 32768;
// Counted strings hold at most this many characters.
inline constexpr uint32_t kMaxPathLength = 255;
// Failure answer of seeks and position queries.
inline constexpr uint32_t kBadFilePosition = 0xFFFFFFFF;

// ---- Passwords
inline constexpr uint16_t kPasswordUser = 1;
inline constexpr uint16_t kPasswordAuthor = 2;
inline constexpr uint16_t kDialogPassword = 1000;
inline constexpr uint16_t kDialogChangePassword = 1001;
inline constexpr uint16_t kMaxPasswordLength = 32;
inline constexpr uint16_t kMaxPromptLength = 80;
