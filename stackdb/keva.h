// The stack database: its one public header.
//
// Every export of the library keeps the name the program and extension
// libraries call it by, as an extern "C" function, grouped by family. No
// export throws: a failure sets the utility library's last error to one of
// the library's error numbers (200 to 214, keva_constants.h) with the
// library's resource module, and answers 0, -1 or false.
//
// Files are named by counted strings (a length byte and up to 255
// characters, `unsigned char*`) and, once open, by 16-bit handles (-1:
// failure). Offsets and lengths are unsigned 32-bit byte counts.
#pragma once
#include <cstdint>

#include "stackdb/keva_imports.h"

struct BlockRecord;
struct DirectoryPosition;
struct StackFormatDriver;

extern "C" {

// ---- Error reporting
// Sets the last error to the number, with the library's module for its text.
void _GTN_REPORTSTACKERROR(int16_t error);

// ---- Files
// Creates (or empties) a file and opens it read-write; -1 and 201 on failure.
int16_t _GTN_FILECREATE(const unsigned char* path);
// Mode 3 read-write exclusive, 1 read-only denying writers, other modes
// write-only exclusive. On success the path becomes the file's full path;
// on failure it stays as given (202, -1).
int16_t _GTN_FILEOPEN(unsigned char* path, int16_t mode);
bool _GTN_FILECLOSE(int16_t file);                       // 203
bool _GTN_FILEEXISTS(const unsigned char* path);
bool _GTN_FILEDELETE(const unsigned char* path);         // 204, 205
bool _GTN_FILERENAME(const unsigned char* oldPath, const unsigned char* newPath);   // 204, 205
// Length in bytes, the position unchanged.
uint32_t _GTN_FILELENGTH(int16_t file);
// Cuts or extends with zeros; the old length stays on failure (206, 205).
bool _GTN_FILESETLENGTH(int16_t file, uint32_t length);
bool _GTN_FILEGROW(int16_t file, int32_t count);
// Reads at the current position; fewer bytes than asked report 208.
uint32_t _GTN_FILEREAD(int16_t file, void* buffer, uint32_t count);
uint32_t _GTN_FILEREADAT(int16_t file, void* buffer, uint32_t count, uint32_t offset);
bool _GTN_FILEREADBYTE(int16_t file, uint8_t* destination);
bool _GTN_FILEREADWORD(int16_t file, uint16_t* destination);
bool _GTN_FILEREADLONG(int16_t file, uint32_t* destination);
bool _GTN_FILEREADBYTEAT(int16_t file, uint8_t* destination, uint32_t offset);
bool _GTN_FILEREADWORDAT(int16_t file, uint16_t* destination, uint32_t offset);
bool _GTN_FILEREADLONGAT(int16_t file, uint32_t* destination, uint32_t offset);
// Writes at the current position; fewer bytes than asked report 207.
uint32_t _GTN_FILEWRITE(int16_t file, const void* buffer, uint32_t count);
uint32_t _GTN_FILEWRITEAT(int16_t file, const void* buffer, uint32_t count, uint32_t offset);
bool _GTN_FILEWRITEBYTE(int16_t file, uint8_t value);
bool _GTN_FILEWRITEWORD(int16_t file, uint16_t value);
bool _GTN_FILEWRITELONG(int16_t file, uint32_t value);
bool _GTN_FILEWRITEBYTEAT(int16_t file, uint8_t value, uint32_t offset);
bool _GTN_FILEWRITEWORDAT(int16_t file, uint16_t value, uint32_t offset);
bool _GTN_FILEWRITELONGAT(int16_t file, uint32_t value, uint32_t offset);
// Writes count zeros from the offset in chunks of 512; the bytes written.
uint32_t _GTN_FILEWRITEZEROS(int16_t file, uint32_t count, uint32_t offset);
// Moves a run of bytes inside the file, overlap-safe.
bool _GTN_FILEMOVEBYTES(int16_t file, uint32_t source, uint32_t destination, uint32_t count);
// Locks or unlocks length bytes from the current position (209, 210).
bool _GTN_FILELOCK(int16_t file, uint32_t length);
bool _GTN_FILEUNLOCK(int16_t file, uint32_t length);
// Origin 0 start, 1 current, 2 end; the new position, 0xFFFFFFFF on failure.
uint32_t _GTN_FILESEEK(int16_t file, int16_t origin, int32_t offset);
uint32_t _GTN_FILETELL(int16_t file);
// Flushes the file's buffers to disk; a failure reports 207.
bool _GTN_FILECOMMIT(int16_t file);
// Free bytes where the open file lives (-1: the current folder); 0 on failure.
uint32_t _GTN_GETDISKFREE(int16_t file);
uint32_t _GTN_GETDISKFREEFORPATH(const unsigned char* path);
// Copies the whole source file into the destination (206, 208, 207, 200).
bool _GTN_FILECOPYDATA(int16_t source, int16_t destination, const unsigned char* destinationPath);
// Creates the destination, copies into it and closes it.
bool _GTN_FILECOPYTO(int16_t source, const unsigned char* destinationPath);

// ---- Paths
// Paths are split at either separator, '\' or '/'. Operations with a
// destination work in place when it is null.
bool _GTN_CHANGEDIR(const unsigned char* path);
// The current folder (256 bytes); false when it has no system form.
bool _GTN_GETCURRENTDIR(unsigned char* destination);
bool _GTN_HASFOLDERPART(const unsigned char* path);
// The characters after the last separator; answers their count.
uint8_t _GTN_GETFILENAMEPART(unsigned char* path, unsigned char* destination);
// The characters up to and including the last separator.
void _GTN_GETFOLDERPART(unsigned char* path, unsigned char* destination);
// The characters after the file name's last period; empty when it has none.
void _GTN_GETEXTENSION(const unsigned char* path, unsigned char* destination);
// Appends a separator when the folder does not end in one, then the name;
// false (the folder unchanged) when the result would pass 255 characters.
bool _GTN_JOINPATH(unsigned char* folder, const unsigned char* name);
// Cuts the file name's extension (from its period) and appends the given
// text, which brings its own period; null only removes. False (the path
// unchanged) when the result would pass 255 characters.
bool _GTN_SETEXTENSION(unsigned char* path, const unsigned char* extension);
// A unique name for a temporary file ("~STK..."), which does not exist;
// the whole path, or only its file name.
bool _GTN_GETTEMPFILENAME(unsigned char* destination, bool nameOnly);
bool _GTN_GETFULLPATH(unsigned char* path, unsigned char* destination);
// True when the path's medium is removable or its kind cannot be told.
bool _GTN_ISREMOVABLEDRIVE(const unsigned char* path);
// True when the file has the read-only attribute or its attributes cannot be read.
bool _GTN_ISFILEREADONLY(const unsigned char* path);

// ---- Stack-format drivers
// Appends the driver (kept by address, never copied); answers it.
StackFormatDriver* _GTN_REGISTERSTACKFORMAT(StackFormatDriver* driver);
// The first registered driver with the type id; null when none.
StackFormatDriver* _GTN_FINDSTACKFORMAT(uint32_t typeId);
uint16_t _GTN_GETSTACKFORMATCOUNT(void);
// The driver at the index (from 0); null past the count.
StackFormatDriver* _GTN_GETSTACKFORMAT(uint16_t index);
// Swaps the driver of the type id with the one at the index; answers the
// driver that was at the index, or null (nothing changes) when no driver has
// the type id or the index is past the count.
StackFormatDriver* _GTN_MOVESTACKFORMAT(uint32_t typeId, uint16_t index);
// Shuts every driver down in table order, then empties the table.
void _GTN_FREESTACKFORMATS(void);

// ---- Block records
// A record is the in-memory form of one block: link fields, the block header
// image, then the block's bytes (stackdb/block_record.h). Offsets are record
// offsets: the payload starts at 32, an entry block's first entry at 44.
BlockRecord* _GTN_NEWBLOCKRECORD(uint16_t type, uint32_t size, uint8_t headerLength);
void _GTN_FREEBLOCKRECORD(BlockRecord* r);
void _GTN_SETBLOCKDIRTY(BlockRecord* r, bool dirty);
bool _GTN_ISBLOCKDIRTY(const BlockRecord* r);
bool _GTN_UNLOADBLOCK(BlockRecord* r, uint32_t size);
void _GTN_SETBLOCKUNLOADED(BlockRecord* r, bool unloaded);
bool _GTN_ISBLOCKUNLOADED(const BlockRecord* r);
bool _GTN_RESIZEBLOCK(BlockRecord* r, uint32_t newSize);
uint32_t _GTN_GETBLOCKSIZE(const BlockRecord* r);
bool _GTN_INSERTBLOCKBYTES(BlockRecord* r, int32_t count, uint32_t offset);
bool _GTN_INSERTBLOCKBYTES2(BlockRecord* r, int32_t count1, uint32_t offset1, int32_t count2,
                            uint32_t offset2);
BlockRecord* _GTN_DUPLICATEBLOCK(const BlockRecord* r);
BlockRecord* _GTN_GETFIRSTBLOCK();
void _GTN_UNLINKBLOCK(BlockRecord* r);
BlockRecord* _GTN_FINDBLOCK(int16_t fileHandle, uint32_t fileOffset);

// ---- Directories
// Chains of entry blocks (stackdb/directory.h); a directory is named by its
// head. Look-ups fill a DirectoryPosition and answer the entry's address.
BlockRecord* _GTN_DIRNEW(StackFormatDriver* owner, uint32_t maxBytes, uint16_t maxEntries,
                         uint16_t type);
BlockRecord* _GTN_DIRNEWEX(StackFormatDriver* owner, uint32_t maxBytes, uint16_t maxEntries,
                           uint16_t type, uint32_t extraBytes);
void _GTN_DIRFREE(BlockRecord* head);
BlockRecord* _GTN_DIRREMOVEBLOCK(BlockRecord* head, BlockRecord* block);
uint32_t _GTN_DIRLOADEDBLOCKCOUNT(BlockRecord* head);
uint32_t _GTN_DIRBLOCKCOUNT(BlockRecord* head);
uint32_t _GTN_DIRCOUNTREFS(BlockRecord* head, uint32_t key);
uint8_t* _GTN_DIRBLOCKREF(BlockRecord* block, uint16_t index, DirectoryPosition* pos);
uint8_t* _GTN_DIRGETREFBYNUMBER(BlockRecord* head, uint32_t key, int32_t number,
                                DirectoryPosition* pos);
uint8_t* _GTN_DIRFINDREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                         DirectoryPosition* pos);
uint8_t* _GTN_DIRGETREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                        DirectoryPosition* pos);
uint8_t* _GTN_DIRFINDREFBYRECORD(BlockRecord* head, uint32_t key, uint32_t recordHandle,
                                 DirectoryPosition* pos);
uint8_t* _GTN_DIRFINDREFBYNAME(BlockRecord* head, uint32_t key, const unsigned char* name,
                               DirectoryPosition* pos);
uint8_t* _GTN_DIRINSERTNAMEDREF(DirectoryPosition* pos, uint32_t key, uint32_t objectId,
                                const unsigned char* name, uint32_t reference);
uint8_t* _GTN_DIRADDNAMEDREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                             const unsigned char* name, uint32_t reference,
                             DirectoryPosition* pos);
uint8_t* _GTN_DIRINSERTDATAREF(DirectoryPosition* pos, uint32_t key, uint32_t objectId,
                               uint32_t reference, uint32_t dataSize, const void* data);
uint8_t* _GTN_DIRADDDATAREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                            uint32_t reference, uint32_t dataSize, const void* data,
                            DirectoryPosition* pos);
bool _GTN_DIRDELETEREF(DirectoryPosition* pos);
bool _GTN_DIRMOVEREF(DirectoryPosition* pos, uint32_t key, int32_t number);
bool _GTN_DIRSETREFNAME(DirectoryPosition* pos, const unsigned char* name, bool* changed);
bool _GTN_DIRGETREFNAME(DirectoryPosition* pos, unsigned char* destination);
uint32_t _GTN_DIRNAMEOFFSET(const BlockRecord* block, uint16_t index);
uint8_t* _GTN_DIRSETREFDATASIZE(DirectoryPosition* pos, uint32_t newSize);
bool _GTN_DIRSETREFDATA(DirectoryPosition* pos, const void* data, uint32_t size);
uint32_t _GTN_DIRDATAOFFSET(const BlockRecord* block, uint16_t index);
BlockRecord* _GTN_DIRLASTLOADEDBLOCK(BlockRecord* head);
BlockRecord* _GTN_DIRPREVBLOCK(BlockRecord* head, BlockRecord* block);
BlockRecord* _GTN_DIRFIRSTDIRTYBLOCK(BlockRecord* head);
void _GTN_DIRUNLOAD(BlockRecord* head, bool keepEntryTables);
uint32_t _GTN_DIRUPDATEREF(BlockRecord* source, BlockRecord* destination);

// ---- Free space
// Adds an open stack file's header to the table of open files of the
// built-in format (stackdb/format/free_space.h).
bool _GTN_ADDOPENFILE(BlockRecord* header);

// ---- Named-entry table (the stack record is the stack's header record)
// A new empty table block on the stack record's file and driver; null (200).
BlockRecord* _GTN_NEWNAMETABLE(BlockRecord* stackRecord);
// Entries of the class (0: all); 0 without a table.
uint32_t _GTN_NAMETABLECOUNT(BlockRecord* stackRecord, uint32_t classId);
// The n-th entry (from 0): copies out what is asked and answers its run-time
// index; 0xFFFF, with nothing copied, when there is no such entry.
uint16_t _GTN_NAMETABLEGETENTRY(BlockRecord* stackRecord, uint32_t n, unsigned char* name,
                                uint32_t* classId, uint32_t* id, uint8_t* flag);
// The first entry with the id: its run-time index, -1 when missing.
int16_t _GTN_NAMETABLEFINDBYID(BlockRecord* stackRecord, uint32_t id, unsigned char* name,
                               uint32_t* classId, uint8_t* flag);
// The first entry with the run-time index whose class id is 0 or the given
// one (any entry for class id 0): its id, -1 when missing.
int32_t _GTN_NAMETABLEFINDBYINDEX(BlockRecord* stackRecord, uint32_t classId, uint16_t index,
                                  unsigned char* name, uint8_t* flag);
// The first entry of the class whose name equals the given one, letter case
// and marks ignored; a given flag replaces its keep flag. Its run-time
// index, -1 when missing.
int16_t _GTN_NAMETABLEFINDBYNAME(BlockRecord* stackRecord, uint32_t classId,
                                 const unsigned char* name, uint32_t* id, const uint8_t* flag);
// Finds or adds the entry, registering a new name with the script engine;
// its run-time index, -1 on failure.
int16_t _GTN_NAMETABLEADD(BlockRecord* stackRecord, uint32_t classId, uint8_t keepFlag,
                          const unsigned char* name, uint32_t* id);
// Removes the entry; a name whose keep flag is 0 is unregistered too.
bool _GTN_NAMETABLEDELETE(BlockRecord* stackRecord, uint32_t classId, const unsigned char* name);
// Registers every entry's name and stores the run-time index it gets.
void _GTN_NAMETABLEREGISTERALL(BlockRecord* table);

// ---- Info records
// Sets (value true) or clears the bits of the 32-bit mask (low and high half)
// in the record's flags word; when that changes anything the record is
// marked modified. Answers whether it changed.
bool _GTN_SETINFOFLAG(ObjectHandle infoRecord, uint16_t lowMask, uint16_t highMask, bool value);

// ---- Store records
// Initialising and freeing the stack header and the records of backgrounds,
// cards, resources and roots (stackdb/format/header.h); freeing takes the
// blocks and directories loaded below the record with it.
void _GTN_INITSTACKRECORD(BlockRecord* header, uint32_t stackObject);
void _GTN_INITCARDBKGNDRECORD(BlockRecord* record, uint32_t boundObject, BlockRecord* header,
                              uint32_t value);
void _GTN_INITRESOURCERECORD(BlockRecord* record, uint32_t boundObject, BlockRecord* header);
void _GTN_INITROOTRECORD(BlockRecord* record, uint32_t boundObject);
void _GTN_FREESTACKRECORD(BlockRecord* header);
void _GTN_FREEBKGNDRECORD(BlockRecord* record);
void _GTN_FREECARDRECORD(BlockRecord* record);
void _GTN_FREERESOURCERECORD(BlockRecord* record);
void _GTN_FREEROOTRECORD(BlockRecord* record);

// ---- Built-in format helpers
// The copy-in-progress switch and entry points kept in the export table that
// do nothing (stackdb/format/driver.h).
bool _GTN_SETCOPYINGSTACK(bool copying);
bool _GTN_ISCOPYINGSTACK();
uint32_t _GTN_STUB240();
uint32_t _GTN_STUB300();
uint32_t _GTN_STUB183();
uint32_t _GTN_STUB283();

}  // extern "C"

// ---- Stored parts (stackdb/stored_parts.cpp)
// Part masks: 1 info, 2 script, 4 text data, 8 additional data. Save flags:
// 0x08 skips the can't-modify-data question, 0x10 the can't-modify-info one.
extern "C" {
BlockRecord* _GTN_GETINFODIR(BlockRecord* record, bool create);
BlockRecord* _GTN_GETSCRIPTDIR(BlockRecord* record, bool create);
BlockRecord* _GTN_GETTEXTDATADIR(BlockRecord* record, bool perCard, bool create, uint16_t readMode);
BlockRecord* _GTN_GETADDDATADIR(BlockRecord* record, bool perCard, bool create, uint16_t readMode);
BlockRecord* _GTN_GETPARTSRECORD(ObjectHandle component);
BlockRecord* _GTN_GETSUBOBJECTDIR(BlockRecord* record, uint16_t typeBits);
BlockRecord* _GTN_GETCARDBKGNDCCDIR(BlockRecord* cardRecord);
bool _GTN_LOADINFOOBJECT(ObjectHandle object, bool create);
bool _GTN_LOADSCRIPTOBJECT(ObjectHandle object, bool create);
bool _GTN_GETINFORECORD(ObjectHandle component, bool create);
bool _GTN_GETSCRIPTRECORD(ObjectHandle component, bool create);
bool _GTN_GETTEXTDATARECORD(ObjectHandle component, bool create);
bool _GTN_GETADDDATARECORD(ObjectHandle component, bool create);
bool _GTN_STOREINFOOBJECT(ObjectHandle object);
bool _GTN_STORESCRIPTOBJECT(ObjectHandle object);
bool _GTN_SAVESTACKOBJECTS(ObjectHandle stack, uint16_t flags, uint16_t flags2);
bool _GTN_SAVEBKGNDPARTS(ObjectHandle background, uint16_t flags, uint16_t flags2);
bool _GTN_SAVECARDPARTS(ObjectHandle card, uint16_t flags, uint16_t flags2);
bool _GTN_SAVECCPARTS(ObjectHandle component, uint32_t mask, uint16_t flags, uint16_t ignored);
}

// ---- Object caches (stackdb/object_caches.cpp)
extern "C" {
void _GTN_INITROOTLIST(int16_t capacity);
void _GTN_INITSTACKLIST(int16_t capacity);
void _GTN_INITCARDCACHE(int16_t capacity, uint32_t budget);
void _GTN_ADDOPENROOT(ObjectHandle root);
void _GTN_REMOVEOPENROOT(ObjectHandle root);
void _GTN_CLEAROPENROOTS(void);
// The first open root of the class (null: any) whose path equals the given
// one, without regard to case; not retained.
ObjectHandle _GTN_FINDOPENROOT(ClassRecord* rootClass, const unsigned char* path);
uint32_t _GTN_COUNTOPENROOTS(ClassRecord* rootClass);
ObjectHandle _GTN_GETOPENROOT(ClassRecord* rootClass, uint32_t n);
void _GTN_ADDOPENSTACK(ObjectHandle stack);
void _GTN_REMOVEOPENSTACK(ObjectHandle stack, bool dropCards);
ObjectHandle _GTN_FINDOPENSTACK(const unsigned char* path);
uint32_t _GTN_GETOPENSTACKCOUNT(void);
ObjectHandle _GTN_GETOPENSTACK(uint32_t index);
// Keeps a card (retained) within the capacity and byte budget; answers the
// object, or 0 when it could not be kept (the caller keeps its reference).
ObjectHandle _GTN_CACHEADDCARD(ObjectHandle card);
bool _GTN_CACHEREMOVECARD(ObjectHandle object, bool saveFirst);
ObjectHandle _GTN_CACHEFINDCARD(uint16_t ignored1, uint16_t ignored2, uint32_t objectId);
uint32_t _GTN_CACHEGETCOUNT(void);
ObjectHandle _GTN_CACHEGETCARD(uint32_t index);
bool _GTN_CACHEPURGE(int32_t bytes);
void _GTN_CACHEREMOVESTACKCARDS(ObjectHandle stack);
bool _GTN_CACHEFLUSH(bool saveFirst);
void _GTN_CACHEADDCC(ObjectHandle card, ObjectHandle component);
void _GTN_CACHEREMOVECC(ObjectHandle component);
bool _GTN_SETDONTCACHECARDS(bool on);
bool _GTN_SETDISCARDCARD(bool on);
bool _GTN_GETDISCARDCARD(void);
}
extern "C" {
bool _GTN_SETMINRESOURCES(uint16_t percent);
uint16_t _GTN_GETMINRESOURCES(void);
// The memory releaser: purges the card cache; all ones when that freed enough.
uint32_t _GTN_FREEMEMORYCALLBACK(uint32_t bytesWanted);
}

// ---- Cards and backgrounds as records (stackdb/card_records.cpp)
extern "C" {
bool _GTN_SAVECARD(ObjectHandle card, uint16_t mode, uint16_t argument);
bool _GTN_SAVEBKGND(ObjectHandle background, uint16_t mode, uint16_t argument);
bool _GTN_FREECARD(ObjectHandle card);
bool _GTN_FREEBKGND(ObjectHandle background);
bool _GTN_ISCARDMODIFIED(ObjectHandle card);
bool _GTN_ISBKGNDMODIFIED(ObjectHandle background);
uint32_t _GTN_ESTIMATECARDSIZE(ObjectHandle card);
void _GTN_DISCARDCARD(ObjectHandle card);
}

// ---- Stack level (stackdb/stack_level.cpp)
extern "C" {
// Capacities 0 mean 1024; the budget is in bytes.
void _GTN_INITSTACKDATABASE(int16_t rootCapacity, int16_t stackCapacity, int16_t cardCapacity,
                            uint32_t cardBudget);
void _GTN_TERMSTACKDATABASE(void);
bool _GTN_SETSKIPNAMEREGISTRATION(bool on);
ObjectHandle _GTN_CREATESTACKFILE(uint32_t typeId, ClassRecord* stackClass, unsigned char* path);
// The path becomes the full path. A file that cannot be opened for writing
// (202) is opened read-only.
ObjectHandle _GTN_OPENSTACKFILE(StackFormatDriver* driver, ClassRecord* stackClass, int16_t mode,
                                unsigned char* path);
bool _GTN_CLOSESTACKFILE(ObjectHandle stack);
bool _GTN_SAVESTACK(ObjectHandle stack, uint16_t flags, uint16_t flags2);
bool _GTN_ISSTACKMODIFIED(ObjectHandle stack);
bool _GTN_RENAMESTACK(ObjectHandle stack, const unsigned char* newName, uint8_t* renamed);
bool _GTN_DELETESTACK(ObjectHandle stack);
bool _GTN_DELETESTACKFILE(uint32_t typeId, unsigned char* path);
uint32_t _GTN_GETSTACKSIZE(ObjectHandle stack);
uint32_t _GTN_GETSTACKFREESIZE(ObjectHandle stack);
bool _GTN_COMPACTSTACK(ObjectHandle stack, bool safe);
uint32_t _GTN_GETBKGNDCOUNT(ObjectHandle stack);
uint32_t _GTN_GETCARDCOUNT(ObjectHandle stack);
ObjectHandle _GTN_CREATEBKGND(ObjectHandle stack, const unsigned char* name, int32_t position);
ObjectHandle _GTN_CREATECARD(ObjectHandle stack, const unsigned char* name, int32_t position,
                             ObjectHandle background);
ObjectHandle _GTN_GETBKGNDBYNUMBER(ObjectHandle stack, int32_t number);
ObjectHandle _GTN_GETBKGNDBYNAME(ObjectHandle stack, const unsigned char* name);
ObjectHandle _GTN_GETBKGNDBYID(ObjectHandle stack, uint32_t id);
ObjectHandle _GTN_GETCARDBYNUMBER(ObjectHandle stack, int32_t number, ObjectHandle background);
ObjectHandle _GTN_GETCARDBYNAME(ObjectHandle stack, const unsigned char* name,
                                ObjectHandle background);
ObjectHandle _GTN_GETCARDBYID(ObjectHandle stack, uint32_t id, ObjectHandle background);
uint32_t _GTN_GETSTACKFORMATID(ObjectHandle stack);
// Stores the compression flags; when a part bit changed, the stack's stored
// parts are rewritten at the next save. False when nothing changed.
bool _GTN_SETCOMPRESSIONFLAGS(ObjectHandle stack, uint16_t flags, uint16_t second);
// The flags word in the low half, the second word in the high half.
uint32_t _GTN_GETCOMPRESSIONFLAGS(ObjectHandle stack);
// Reopens the stack's file in the mode (read-only when that fails); true
// when it is open in the mode asked.
bool _GTN_SETSTACKOPENMODE(ObjectHandle stack, int16_t mode);
// Roots: memory-only containers of resources, listed as open roots.
ObjectHandle _GTN_CREATEROOT(ClassRecord* rootClass, const unsigned char* name);
ObjectHandle _GTN_FINDROOT(ClassRecord* rootClass, const unsigned char* name);   // retained
bool _GTN_CLOSEROOT(ObjectHandle root);
// True when the stack's last save failed (the failure was reported then).
bool _GTN_STACKSAVEFAILED(ObjectHandle stack);
// DriverMisc operation 2 of the stack's driver; true when it has no slot.
bool _GTN_CALLFORMATMISC2(ObjectHandle stack);
// The 1-based place of the first object up the owner road that has no
// store record; 0 when every one has.
uint32_t _GTN_FINDUNSTOREDLEVEL(ObjectHandle object);
}

// ---- Card order and passwords (stackdb/card_order.cpp)
// Order arrays: 10-byte elements, element k + 1 the card that becomes
// number k, its first four bytes that card's present number (updated in
// place). Password types: 1 user, 2 author; a given password is remembered
// while the stack stays open.
extern "C" {
void _GTN_REORDERCARDS(ObjectHandle stack, Handle order);
bool _GTN_VERIFYSTACKPASSWORD(ObjectHandle stack, uint16_t type);
// A null password lets the driver ask for it.
bool _GTN_CHANGESTACKPASSWORD(ObjectHandle stack, uint16_t type, const unsigned char* password);
bool _GTN_HASSTACKPASSWORD(ObjectHandle stack, uint16_t type);
}

// ---- Cards and backgrounds by entry (stackdb/card_interface.cpp)
// Numbers are 0-based (-1 as a target: the end). Object lists are handles of
// u32 object handle ids, each object retained (_GTN_RELEASEOBJECTLIST).
extern "C" {
// Both take over the caller's reference; deleting a card's last card
// deletes its background, deleting a background deletes its cards.
bool _GTN_DELETECARD(ObjectHandle card);
bool _GTN_DELETEBKGND(ObjectHandle background);
void _GTN_DISCARDBKGND(ObjectHandle background);
bool _GTN_RELOADCARD(ObjectHandle card);
bool _GTN_RELOADBKGND(ObjectHandle background);
bool _GTN_SETCARDNAME(ObjectHandle card, const unsigned char* name);
bool _GTN_SETBKGNDNAME(ObjectHandle background, const unsigned char* name);
bool _GTN_GETCARDNAME(ObjectHandle card, unsigned char* name);
bool _GTN_GETBKGNDNAME(ObjectHandle background, unsigned char* name);
bool _GTN_SETCARDNUMBER(ObjectHandle card, int32_t number);
bool _GTN_SETBKGNDNUMBER(ObjectHandle background, int32_t number);
int32_t _GTN_GETCARDNUMBER(ObjectHandle card, uint32_t backgroundId);
int32_t _GTN_GETBKGNDNUMBER(ObjectHandle background);
uint32_t _GTN_GETBKGNDCARDCOUNT(ObjectHandle background);
// Only the low byte of the switch counts.
bool _GTN_SETCARDMARKED(ObjectHandle card, uint16_t marked);
bool _GTN_GETCARDMARKED(ObjectHandle card);
bool _GTN_SETCARDDONTSEARCH(ObjectHandle card, uint16_t on);
bool _GTN_GETCARDDONTSEARCH(ObjectHandle card);
bool _GTN_SETBKGNDDONTSEARCH(ObjectHandle background, uint16_t on);
bool _GTN_GETBKGNDDONTSEARCH(ObjectHandle background);
int32_t _GTN_GETSUBOBJECTCOUNT(ObjectHandle owner, ClassRecord* classRecord);
ObjectHandle _GTN_CREATECARDCC(ObjectHandle card, ClassRecord* classRecord,
                               const unsigned char* name, int32_t number, bool amongAll);
ObjectHandle _GTN_CREATEBKGNDCC(ObjectHandle background, ObjectHandle card,
                                ClassRecord* classRecord, const unsigned char* name,
                                int32_t number, bool amongAll);
ObjectHandle _GTN_GETCARDCCBYNUMBER(ObjectHandle card, ClassRecord* classRecord, int32_t number);
ObjectHandle _GTN_GETCARDCCBYNAME(ObjectHandle card, ClassRecord* classRecord,
                                  const unsigned char* name);
ObjectHandle _GTN_GETCARDCCBYID(ObjectHandle card, ClassRecord* classRecord, uint32_t id);
ObjectHandle _GTN_GETBKGNDCCBYNUMBER(ObjectHandle background, ObjectHandle card,
                                     ClassRecord* classRecord, int32_t number);
ObjectHandle _GTN_GETBKGNDCCBYNAME(ObjectHandle background, ObjectHandle card,
                                   ClassRecord* classRecord, const unsigned char* name);
ObjectHandle _GTN_GETBKGNDCCBYID(ObjectHandle background, ObjectHandle card,
                                 ClassRecord* classRecord, uint32_t id);
Handle _GTN_GETCARDCCLIST(ObjectHandle card, uint16_t mask, bool* callerOwns);
Handle _GTN_GETBKGNDCCLIST(ObjectHandle background, ObjectHandle card, uint16_t mask,
                           bool* callerOwns);
}

// ---- Cards by position and marked cards (stackdb/card_positions.cpp)
// Position words: 0 first, 1 last, 2 middle, 3 any, 4 previous, 5 next (both
// wrapping), 6 the given card; other words act as next (marked cards:
// previous). A background restricts everything to its cards.
extern "C" {
ObjectHandle _GTN_GETCARDBYPOSITION(ObjectHandle stack, ObjectHandle current,
                                    ObjectHandle background, uint16_t position);
uint32_t _GTN_GETMARKEDCARDCOUNT(ObjectHandle stack, ObjectHandle background);
// n = -1: the last marked card.
ObjectHandle _GTN_GETMARKEDCARDBYNUMBER(ObjectHandle stack, int32_t n, ObjectHandle background);
// Marked cards up to and including this one, minus 1.
int32_t _GTN_GETMARKNUMBER(ObjectHandle card);
ObjectHandle _GTN_GETMARKEDCARDBYPOSITION(ObjectHandle stack, ObjectHandle current,
                                          ObjectHandle background, uint16_t position);
void _GTN_MARKALLCARDS(ObjectHandle stack, bool mark);
}

// ---- Components by entry (stackdb/component_interface.cpp)
extern "C" {
bool _GTN_SAVECC(ObjectHandle component, uint16_t mode, uint16_t argument);
// Takes over the caller's reference.
bool _GTN_DELETECC(ObjectHandle component, bool onEveryCard);
bool _GTN_RELOADCC(ObjectHandle component, bool everyLoadedPart);
bool _GTN_FREECC(ObjectHandle component);
void _GTN_DETACHINFORECORD(ObjectHandle infoRecord);
void _GTN_DETACHSCRIPTRECORD(ObjectHandle script);
bool _GTN_SETCCNAME(ObjectHandle component, const unsigned char* name);
bool _GTN_GETCCNAME(ObjectHandle component, unsigned char* name);
bool _GTN_SETCCNUMBER(ObjectHandle component, int32_t number, bool amongAll);
int32_t _GTN_GETCCNUMBER(ObjectHandle component, bool amongAll);
bool _GTN_SETCCSHAREDDATA(ObjectHandle component, bool shared, ObjectHandle card, bool onEveryCard);
bool _GTN_SETCCDONTSAVEDATA(ObjectHandle component, bool on);
bool _GTN_SETCCDONTSAVEINFO(ObjectHandle component, bool on);
bool _GTN_SETCCDONTSEARCH(ObjectHandle component, bool on);
bool _GTN_GETCCDONTSEARCH(ObjectHandle component);
}

// ---- Stack resources (stackdb/resource_interface.cpp)
// A class of 0 means every class. Number operations count among all
// resources or those of the resource's class as each says.
// Roots are in-memory containers of resources; where these name a stack, a
// root may stand.
extern "C" {
uint32_t _GTN_GETRESOURCECOUNT(ObjectHandle stack, ClassRecord* classRecord);
ObjectHandle _GTN_CREATERESOURCE(ObjectHandle stack, ClassRecord* classRecord,
                                 const unsigned char* name, int32_t position);
ObjectHandle _GTN_GETRESOURCEBYNUMBER(ObjectHandle stack, ClassRecord* classRecord, int32_t number);
ObjectHandle _GTN_GETRESOURCEBYNAME(ObjectHandle stack, ClassRecord* classRecord,
                                    const unsigned char* name);
ObjectHandle _GTN_GETRESOURCEBYID(ObjectHandle stack, ClassRecord* classRecord, uint32_t id);
bool _GTN_SAVERESOURCE(ObjectHandle resource, uint16_t mode, uint16_t argument);
// Takes over the caller's reference.
bool _GTN_DELETERESOURCE(ObjectHandle resource);
bool _GTN_FREERESOURCE(ObjectHandle resource);
bool _GTN_ISRESOURCEMODIFIED(ObjectHandle resource);
bool _GTN_SETRESOURCENAME(ObjectHandle resource, const unsigned char* name);
bool _GTN_GETRESOURCENAME(ObjectHandle resource, unsigned char* name);
bool _GTN_SETRESOURCENUMBER(ObjectHandle resource, int32_t number, bool amongAll);
int32_t _GTN_GETRESOURCENUMBER(ObjectHandle resource, bool amongItsClass);
}

// ---- Resource items (stackdb/resource_items.cpp; part loaders and saving
// in stackdb/stored_parts.cpp)
extern "C" {
int32_t _GTN_GETRESITEMCOUNT(ObjectHandle resource, ClassRecord* classRecord);
ObjectHandle _GTN_CREATERESITEM(ObjectHandle resource, ClassRecord* classRecord,
                                const unsigned char* name, int32_t number);
ObjectHandle _GTN_GETRESITEMBYNUMBER(ObjectHandle resource, ClassRecord* classRecord, int32_t number);
ObjectHandle _GTN_GETRESITEMBYNAME(ObjectHandle resource, ClassRecord* classRecord,
                                   const unsigned char* name);
ObjectHandle _GTN_GETRESITEMBYID(ObjectHandle resource, ClassRecord* classRecord, uint32_t id);
// Parts by mask: 1 info, 2 script; the caller always owns the list.
Handle _GTN_GETRESITEMLIST(ObjectHandle resource, ClassRecord* classRecord, uint16_t mask,
                           bool* callerOwns);
bool _GTN_GETRESITEMINFORECORD(ObjectHandle item, bool create);
bool _GTN_GETRESITEMSCRIPTRECORD(ObjectHandle item, bool create);
bool _GTN_SAVERESITEM(ObjectHandle item, uint16_t mode, uint16_t argument);
// Takes over the caller's reference.
bool _GTN_DELETERESITEM(ObjectHandle item);
bool _GTN_FREERESITEM(ObjectHandle item);
bool _GTN_SETRESITEMNAME(ObjectHandle item, const unsigned char* name);
bool _GTN_GETRESITEMNAME(ObjectHandle item, unsigned char* name);
bool _GTN_SETRESITEMNUMBER(ObjectHandle item, int32_t number, bool amongAll);
int32_t _GTN_GETRESITEMNUMBER(ObjectHandle item, bool amongItsClass);
bool _GTN_SETRESITEMID(ObjectHandle item, uint32_t newId);
}

// ---- Bulk card operations (stackdb/bulk_operations.cpp)
// The rewrite walk's function: an object, the part mask that applies to it,
// the caller's extra value; its result is not used.
using RewriteProc = intptr_t (*)(ObjectHandle object, uint16_t mask, uint16_t extra);
extern "C" {
void _GTN_REWRITESTACKOBJECTS(ObjectHandle stack, uint16_t mask, uint16_t extra, RewriteProc proc);
void _GTN_RELEASEOBJECTLIST(Handle list, uint32_t count);
void _GTN_RESETMAXUSEDID(ObjectHandle owner);
}

// ---- Copying stacks and objects (stackdb/object_copy.cpp)
// The progress function of a stack copy: a code and its value (a counted
// path for the start); its answer to a failure report says whether to go on.
using CopyProgressFunction = bool (*)(uint16_t code, uintptr_t value);
extern "C" {
bool _GTN_SAVESTACKCOPY(ObjectHandle stack, uint32_t typeId, unsigned char* path,
                        CopyProgressFunction progress);
bool _GTN_MAKETEMPSTACKPATH(ObjectHandle stack, unsigned char* path);
// Both rewrite the stack through a copy in its folder and answer it reopened
// (the caller's reference taken over); null, with the stack open as it was,
// when the copy could not be made or put in place.
ObjectHandle _GTN_REBUILDSTACK(ObjectHandle stack, CopyProgressFunction progress);
ObjectHandle _GTN_RECOPYSTACK(ObjectHandle stack, CopyProgressFunction progress);
// Transfer handles: the caller frees them (FreeHandle).
Handle _GTN_COPYCARD(ObjectHandle card);
Handle _GTN_COPYBKGND(ObjectHandle background);
Handle _GTN_COPYCC(ObjectHandle component);
ObjectHandle _GTN_PASTECARD(ObjectHandle stack, ObjectHandle background, Handle transfer,
                            int32_t number);
ObjectHandle _GTN_PASTEBKGND(ObjectHandle stack, Handle transfer, int32_t number);
ObjectHandle _GTN_PASTECARDCC(ObjectHandle card, Handle transfer, int32_t number);
ObjectHandle _GTN_PASTEBKGNDCC(ObjectHandle background, ObjectHandle card, Handle transfer,
                               int32_t number);
ClassRecord* _GTN_GETCOPYCLASS(Handle transfer);
ObjectHandle _GTN_FINDEQUALBKGND(ObjectHandle stack, Handle transfer);
}
