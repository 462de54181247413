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

// ---- Stored layout of blocks, entry blocks, the stack header and store records
// Offsets are record offsets (the 20 link bytes and the 12-byte block header
// image come first); a field's file offset is block offset + record offset - 20.

// Block header image inside a record, and on disk (record offset - 20).
inline constexpr uint32_t kDiskTypeOffset = 0;
inline constexpr uint32_t kDiskFlagsOffset = 2;
inline constexpr uint32_t kDiskHeaderLengthOffset = 3;
inline constexpr uint32_t kDiskUsedLengthOffset = 4;
inline constexpr uint32_t kDiskAllocatedOffset = 8;
inline constexpr uint32_t kDiskEntryNextOffset = 12;   // next block of an entry block, on disk

// Entry blocks.
inline constexpr uint32_t kEntryNext = 32;
inline constexpr uint32_t kEntryMaxBytes = 36;
inline constexpr uint32_t kEntryMaxEntries = 40;
inline constexpr uint32_t kEntryCount = 42;
inline constexpr uint32_t kEntryFirst = 44;            // also the entry block's header length
inline constexpr uint32_t kEntryDiskHeader = 24;       // bytes of block header and entry fields on disk
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint8_t kPartBlockHeaderLength = 12;
inline constexpr uint8_t kEntryBlockHeaderLength = 24;
// Fields of a DirectoryEntry.
inline constexpr uint32_t kDirEntryKey = 0;
inline constexpr uint32_t kDirEntryObjectId = 4;
inline constexpr uint32_t kDirEntryReference = 8;
inline constexpr uint32_t kDirEntryDataSize = 12;
inline constexpr uint32_t kDirEntryNameLength = 12;
inline constexpr uint32_t kDirEntryFlags = 13;
inline constexpr uint8_t kDirEntryRefIsHandle = 0x01;

// Load modes of block reading.
inline constexpr uint16_t kLoadHeader = 0;
inline constexpr uint16_t kLoadWhole = 1;
inline constexpr uint16_t kLoadEntryTable = 2;

// Block types of parts and directories.
inline constexpr uint16_t kPartInfo = 0x10;
inline constexpr uint16_t kPartScript = 0x20;
inline constexpr uint16_t kCardDirectoryType = 0x1051;
inline constexpr uint16_t kBackgroundDirectoryType = 0x1061;
inline constexpr uint16_t kResourceDirectoryType = 0x10E1;
inline constexpr uint32_t kCardDirectoryBlockLimit = 8192;

// The stack header record (168 bytes in memory, 148 used bytes on disk at 16).
inline constexpr uint32_t kHeaderFileOffset = 16;
inline constexpr uint32_t kHeaderRecordSize = 168;
inline constexpr uint32_t kHeaderUsedLength = 148;
inline constexpr uint32_t kHeaderAllocatedLength = 160;
inline constexpr uint32_t kStackFileInitialLength = 176;
inline constexpr uint32_t kPreambleLength = 16;
inline constexpr uint32_t kHeaderLoadedBits = 32;       // u16
inline constexpr uint32_t kHeaderChangedBits = 34;      // u8
inline constexpr uint32_t kHeaderStateBits = 35;        // u8
inline constexpr uint32_t kHeaderStackObject = 36;      // u32
inline constexpr uint32_t kHeaderFreeSpaceRoot = 40;
inline constexpr uint32_t kHeaderInfoRoot = 44;
inline constexpr uint32_t kHeaderScriptRoot = 48;
inline constexpr uint32_t kHeaderSignature = 52;
inline constexpr uint32_t kHeaderFormat1 = 56;          // u16
inline constexpr uint32_t kHeaderFormat2 = 58;          // u16
inline constexpr uint32_t kHeaderDriverType = 60;
inline constexpr uint32_t kHeaderDriverVersion = 64;
inline constexpr uint32_t kHeaderChecksum = 68;
inline constexpr uint32_t kHeaderAuthorPassword = 72;
inline constexpr uint32_t kHeaderUserPassword = 76;
inline constexpr uint32_t kHeaderExtraBlock1 = 80;
inline constexpr uint32_t kHeaderReserved1 = 84;
inline constexpr uint32_t kHeaderBackgroundCount = 88;
inline constexpr uint32_t kHeaderBackgroundDirectory = 92;
inline constexpr uint32_t kHeaderExtraBlock2 = 96;
inline constexpr uint32_t kHeaderHighestObjectId = 100;
inline constexpr uint32_t kHeaderCardCount = 104;
inline constexpr uint32_t kHeaderCardDirectory = 108;
inline constexpr uint32_t kHeaderExtraBlock3 = 112;
inline constexpr uint32_t kHeaderHighestResourceId = 116;
inline constexpr uint32_t kHeaderResourceCount = 120;
inline constexpr uint32_t kHeaderResourceDirectory = 124;
inline constexpr uint32_t kHeaderReserved2 = 128;
inline constexpr uint32_t kHeaderSignatureModulus = 132; // u16
inline constexpr uint32_t kHeaderSignatureBits = 134;    // u16
inline constexpr uint32_t kHeaderNamedTable = 136;
inline constexpr uint32_t kHeaderCompressionFlags = 140; // u16
inline constexpr uint32_t kHeaderCompressionWord = 142;  // u16
inline constexpr uint32_t kHeaderReservedTail = 144;     // 24 bytes
inline constexpr uint32_t kInitialHighestObjectId = 2304;
inline constexpr uint16_t kDefaultSignatureModulus = 3;
inline constexpr uint16_t kDefaultSignatureBits = 6;
// Loaded bits of the header's roots.
inline constexpr uint16_t kLoadedInfo = 0x001;
inline constexpr uint16_t kLoadedScript = 0x002;
inline constexpr uint16_t kLoadedExtra1 = 0x004;
inline constexpr uint16_t kLoadedBackgrounds = 0x008;
inline constexpr uint16_t kLoadedExtra2 = 0x010;
inline constexpr uint16_t kLoadedCards = 0x020;
inline constexpr uint16_t kLoadedExtra3 = 0x040;
inline constexpr uint16_t kLoadedResources = 0x080;
inline constexpr uint16_t kLoadedFreeSpace = 0x100;
// Changed bits of the header.
inline constexpr uint8_t kChangedBackgrounds = 0x01;
inline constexpr uint8_t kChangedCards = 0x02;
inline constexpr uint8_t kChangedResources = 0x04;
inline constexpr uint8_t kChangedFreeSpace = 0x08;
// State bits of the header.
inline constexpr uint8_t kStateRootCleared = 0x01;
// Compression flags.
inline constexpr uint16_t kCompressInfo = 1;
inline constexpr uint16_t kCompressScript = 2;
inline constexpr uint16_t kCompressText = 4;
inline constexpr uint16_t kCompressAddData = 8;

// Store records of backgrounds, cards and resources.
inline constexpr uint32_t kRecLoadedBits = 32;          // u8
inline constexpr uint32_t kRecLoadedBits2 = 33;         // u8, cards
inline constexpr uint32_t kRecChangedBits = 34;         // u8
inline constexpr uint32_t kRecLiveObject = 36;
inline constexpr uint32_t kRecParent = 40;
inline constexpr uint32_t kRecInfoRoot = 44;
inline constexpr uint32_t kRecScriptRoot = 48;
inline constexpr uint32_t kRecHighestSubId = 52;
inline constexpr uint32_t kRecSubCount = 56;
inline constexpr uint32_t kRecSubDirectory = 60;
inline constexpr uint32_t kRecInfoDirectory = 64;
inline constexpr uint32_t kRecScriptDirectory = 68;
inline constexpr uint32_t kRecTextDirectory = 72;       // resources: item data
inline constexpr uint32_t kRecAddDirectory = 76;
inline constexpr uint32_t kRecExtraBlock1 = 80;
inline constexpr uint32_t kRecExtraBlock2 = 84;
inline constexpr uint32_t kRecBackgroundLink = 88;      // card: background record (memory only); background: card count
inline constexpr uint32_t kRecInstanceDirectory = 92;   // card, memory only
inline constexpr uint32_t kRecPerCardText = 96;
inline constexpr uint32_t kRecPerCardAdd = 100;
inline constexpr uint32_t kRecWordSignature = 104;      // 12 bytes
inline constexpr uint32_t kCardRecordSize = 116;
inline constexpr uint32_t kBackgroundRecordSize = 116;
inline constexpr uint32_t kResourceRecordSize = 76;
inline constexpr uint32_t kRootRecordSize = 68;
// Loaded bits of store records (u8 at kRecLoadedBits; per-card ones at kRecLoadedBits2).
inline constexpr uint8_t kRecLoadedInfo = 0x01;
inline constexpr uint8_t kRecLoadedScript = 0x02;
inline constexpr uint8_t kRecLoadedSub = 0x04;
inline constexpr uint8_t kRecLoadedInfoDir = 0x08;
inline constexpr uint8_t kRecLoadedScriptDir = 0x10;
inline constexpr uint8_t kRecLoadedTextDir = 0x20;
inline constexpr uint8_t kRecLoadedAddDir = 0x40;
inline constexpr uint8_t kRecLoaded2PerCardText = 0x02;
inline constexpr uint8_t kRecLoaded2PerCardAdd = 0x04;
// Changed bits of store records.
inline constexpr uint8_t kRecChangedSub = 0x01;
inline constexpr uint8_t kRecChangedInfoDir = 0x02;
inline constexpr uint8_t kRecChangedScriptDir = 0x04;
inline constexpr uint8_t kRecChangedTextDir = 0x08;
inline constexpr uint8_t kRecChangedAddDir = 0x10;
inline constexpr uint8_t kRecChangedPerCardText = 0x20;
inline constexpr uint8_t kRecChangedPerCardAdd = 0x40;

// Directory kinds (low byte of the entry block's type).
inline constexpr uint16_t kKindSubObjects = 0x75;
inline constexpr uint16_t kKindResourceItems = 0x105;
inline constexpr uint16_t kKindInfo = 0x82;
inline constexpr uint16_t kKindScript = 0x92;
inline constexpr uint16_t kKindText = 0xA2;
inline constexpr uint16_t kKindAddData = 0xB2;
inline constexpr uint16_t kKindPerCardText = 0xC2;
inline constexpr uint16_t kKindPerCardAdd = 0xD2;
inline constexpr uint16_t kKindItemData = 0xF2;
inline constexpr uint16_t kResourceSubOwner = 0x4100;

// Codec method of encoded entry blocks.
inline constexpr uint16_t kEntryCodecMethod = 1;

// ---- Card order, passwords, card and component exports
// Elements of a card order array: the u32 present number first, then the
// caller's sort key; element k + 1 is the card that becomes number k.
inline constexpr uint32_t kCardOrderElementSize = 10;
// Run-time "given" bits of the passwords in the header's block flags.
inline constexpr uint8_t kUserPasswordGiven = 0x80;
inline constexpr uint8_t kAuthorPasswordGiven = 0x40;
// Entry flags of the card and background directories.
inline constexpr uint8_t kEntryDontSearch = 0x02;
inline constexpr uint8_t kEntryMarked = 0x04;
// Entry flags of a component in its owner's sub-object directory.
inline constexpr uint8_t kComponentPerCard = 0x01;
inline constexpr uint8_t kComponentDontSaveData = 0x02;
inline constexpr uint8_t kComponentDontSaveInfo = 0x04;
inline constexpr uint8_t kComponentDontSearch = 0x08;
// Save modes: write even what answers that it may not be modified.
inline constexpr uint16_t kSaveEvenIfLocked = 0x10;
// Part masks: info, script, text data, additional data.
inline constexpr uint16_t kPartMaskInfo = 0x01;
inline constexpr uint16_t kPartMaskScript = 0x02;
inline constexpr uint16_t kPartMaskText = 0x04;
inline constexpr uint16_t kPartMaskAddData = 0x08;
inline constexpr uint16_t kPartMaskAll = 0x0F;
// Directory bits of the rewrite walk's mask.
inline constexpr uint16_t kRewriteInfoDirs = 0x10;
inline constexpr uint16_t kRewriteScriptDirs = 0x20;
inline constexpr uint16_t kRewriteTextDirs = 0x40;
inline constexpr uint16_t kRewriteAddDirs = 0x80;
// Position words of the card-by-position look-ups.
inline constexpr uint16_t kPositionFirst = 0;
inline constexpr uint16_t kPositionLast = 1;
inline constexpr uint16_t kPositionMiddle = 2;
inline constexpr uint16_t kPositionAny = 3;
inline constexpr uint16_t kPositionPrevious = 4;
inline constexpr uint16_t kPositionNext = 5;
inline constexpr uint16_t kPositionGiven = 6;
// A root's resource directory: memory only.
inline constexpr uint16_t kRootResourceDirectoryType = 0xF0E1;

// ---- Copying stacks and objects
inline constexpr int16_t kErrSaveToOpenedFile = 173;   // the target is an open stack
inline constexpr uint16_t kStringPasswordsNotTransferred = 150;
// Transfer-block layout (offsets from the start of an object block).
inline constexpr uint32_t kXferClassId = 0;
inline constexpr uint32_t kXferObjectId = 4;
inline constexpr uint32_t kXferNameLength = 8;
inline constexpr uint32_t kXferInfoSize = 12;
inline constexpr uint32_t kXferScriptSize = 16;
inline constexpr uint32_t kXferWord20 = 20;   // text size / highest id / reserved word
inline constexpr uint32_t kXferWord24 = 24;   // additional size / component count
inline constexpr uint32_t kXferPerCard = 28;
inline constexpr uint32_t kXferBackgroundCount = 36;
inline constexpr uint32_t kXferHeaderSize = 40;
inline constexpr uint32_t kXferComponentHeaderSize = 8;
// Progress codes of a stack copy.
inline constexpr uint16_t kCopyFailed = 0, kCopyStarted = 1, kCopyEnded = 2,
                          kCopyBackgroundsNext = 3, kCopyCardsNext = 4, kCopyResourcesNext = 5,
                          kCopyCardDone = 6, kCopyBackgroundDone = 7, kCopyResourceDone = 8;
