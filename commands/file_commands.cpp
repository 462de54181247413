// open, close, read and write: text files by the name a script opened them
// under, programs started for scripts, the printing bracket, and the
// closing of windows.
//
// Text mode crosses into the Windows line ends and character set both ways.
// Two choices are pinned here: a read that ends at a carriage return (the
// delimiter, or the last byte of a counted read) also takes the line feed
// after it, so that the next read does not begin with a stray line feed;
// and the delimiter is looked for in the file as the character set turns
// it, so that "until" finds what the script wrote.
#include "commands/file_commands.h"

#include <algorithm>
#include <cstring>

#include "commands/command_errors.h"
#include "commands/command_values.h"
#include "commands/print_state.h"
#include "objects/card_object.h"
#include "platform/util/files.h"
#include "platform/util/owned_memory.h"
#include "platform/util/scope_exit.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/destinations.h"
#include "script/evaluator.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/vocabulary.h"
#include "services/char_translation.h"
#include "shell/program_launch.h"
#include "shell/window_handler.h"

namespace {

constexpr CountedWord kWordOpen("open");
constexpr CountedWord kWordClose("close");
constexpr CountedWord kWordRead("read");
constexpr CountedWord kWordWrite("write");
constexpr CountedWord kWordUpdate("update");
constexpr CountedWord kWordPrinting("printing");
constexpr CountedWord kWordDos("dos");
constexpr CountedWord kWordSynchron("synchron");
constexpr CountedWord kWordSynchronously("synchronously");
constexpr CountedWord kWordAll("all");
constexpr CountedWord kWordFiles("files");
constexpr CountedWord kWordBinary("binary");
constexpr CountedWord kWordEof("eof");

constexpr char kLaunchFailed[] = "File not found";

// Reads are made in blocks of this size.
constexpr uint32_t kReadBlock = 512;
constexpr uint32_t kWholeFile = 2147483647;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kLineFeed = 10;

// "end" is a keyword token; "eof" a plain word.
bool AcceptEndOfFileWord() {
    if (TheTokenState.tokenCode == kTokenEnd) {
        NextToken();
        return true;
    }
    return AcceptWord(kWordEof);
}

// The file a script named: "file" was read; the path must be open.
FileRef OpenFileOperand() {
    unsigned char path[256];
    EvaluateString(path);
    const FileRef ref = FindOpenFile(path);
    if (ref == kNoFileRef) RaiseScriptError(kErrTextFileNotOpen);
    return ref;
}

// "at <position>" (and, where allowed, "at end" / "at eof"): 0 leaves the
// position, a positive number counts from the start, a negative one from
// the end. True when the clause was there.
bool ReadPositionClause(FileRef ref, bool allowEnd) {
    if (!AcceptWord(kWordAt)) return false;
    int64_t reached = 0;
    if (allowEnd && AcceptEndOfFileWord()) {
        reached = SeekFile(ref, 0, kSeekFromEnd);
    } else {
        const int32_t position = EvaluateInteger();
        if (position > 0) reached = SeekFile(ref, position, kSeekFromStart);
        else if (position < 0) reached = SeekFile(ref, position, kSeekFromEnd);
    }
    if (reached < 0) RaiseScriptError(kErrCantSetFilePointer);
    return true;
}

// ---- open --------------------------------------------------------------------------------

// Not script errors: the result tells what went wrong.
void OpenFileForm() {
    unsigned char path[256];
    EvaluateString(path);
    int mode = kFileModeAny;
    if (AcceptWord(kWordFor)) {
        if (AcceptWord(kWordRead)) mode = kFileModeRead;
        else if (AcceptWord(kWordWrite)) mode = kFileModeWrite;
        else if (AcceptWord(kWordUpdate)) mode = kFileModeUpdate;
        else {
            // The word is taken; the result says it was no mode.
            NextToken();
            return SetResult(ScriptErrorText(kErrOpenFileModeExpected));
        }
    }
    if (FindOpenFile(path) != kNoFileRef) return SetResult(ScriptErrorText(kErrTextFileAlreadyOpen));
    const FileRef ref = OpenScriptFile(path, mode);
    if (ref == kNoFileRef || !RegisterOpenFile(path, ref)) {
        if (ref != kNoFileRef) CloseFileRef(ref);
        return SetResult(ScriptErrorText(kErrCantOpenTextFile));
    }
    ClearResult();
}

void OpenPrintingForm() {
    bool dialog = false;
    if (AcceptWord(kWordWith)) {
        if (!AcceptWord(kWordDialog)) RaiseScriptError(kErrDialogExpected);
        dialog = true;
    }
    PrintState().printingOpen = true;
    PrintState().dialogWanted = dialog;
}

// [dos] [<document> with] <program> [synchron | synchronously]
void OpenProgramForm() {
    const bool dos = AcceptWord(kWordDos);
    unsigned char first[256], second[256];
    EvaluateString(first);
    const bool withDocument = AcceptWord(kWordWith);
    if (withDocument) EvaluateString(second);
    uint16_t flags = 0;
    if (AcceptWord(kWordSynchron) || AcceptWord(kWordSynchronously)) flags |= kLaunchWait;
    const bool started = withDocument ? LaunchProgram(second, first, flags, dos) : LaunchProgram(first, nullptr, flags, dos);
    if (started) ClearResult();
    else SetResult(kLaunchFailed);
}

void OpenCommand() {
    if (AcceptWord(kWordFile)) return OpenFileForm();
    if (AcceptWord(kWordPrinting)) return OpenPrintingForm();
    OpenProgramForm();
}

// ---- close -------------------------------------------------------------------------------

void CloseWindowForm() {
    ObjectHandle window = ResolveWindowReference();
    if (window == nullptr) window = ResolveSystemWindowReference();
    if (window == nullptr) RaiseScriptError(kErrUnknownCommandWord);
    Retained<> held(window);
    if (!_GTN_UNDERSTANDS(window, kSelClose)) RaiseScriptError(kErrUnknownCommandWord);
    // Close asks CloseRequest first and sends the window's close messages.
    Send<WindowCloseMethod>(window, kSelClose, uint8_t(1));
}

void CloseCommand() {
    if (AcceptWord(kWordAll) && AcceptWord(kWordFiles)) return CloseAllScriptFiles();
    if (AcceptWord(kWordFile)) {
        unsigned char path[256];
        EvaluateString(path);
        const FileRef ref = RemoveOpenFile(path);
        if (ref == kNoFileRef) return SetResult(ScriptErrorText(kErrTextFileNotOpen));
        CloseFileRef(ref);
        return ClearResult();
    }
    if (AcceptWord(kWordPrinting)) return CloseScriptPrinting();
    CloseWindowForm();
}

// ---- write -------------------------------------------------------------------------------

void WriteCommand() {
    const bool binary = AcceptWord(kWordBinary);
    EvaluateExpression();
    ScriptValue value{};
    MoveValue(&value, &ResultRegister, false);
    ScopeExit freeValue([&] { DiscardValue(&value); });
    ExpectWord(kWordTo, kErrToExpected);
    ExpectWord(kWordFile, kErrFileExpected);
    const FileRef ref = OpenFileOperand();
    const bool positioned = ReadPositionClause(ref, true);

    FormatNumberValue(&value);
    if (!ValueToText(&value)) RaiseScriptError(kErrWritingTextFile);
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(&value, &length);
    if (length == 0) return;
    OwnedHandle text(AllocHandle(length));
    if (!text) RaiseScriptError(kErrWritingTextFile);
    CopyBytes(chars, HandleData(text.get()), length);
    if (!binary) {
        int32_t status = kLineEndsConverted;
        ConvertLineEnds(0, text.get(), false, &status);
        if (status != kLineEndsConverted) RaiseScriptError(kErrWritingTextFile);
    }
    const uint32_t size = GetHandleSize(text.get());
    HandleLock bytes(text.get());
    if (WriteFileBytes(ref, bytes.data(), size) != int32_t(size)) RaiseScriptError(kErrWritingTextFile);
    // A plain write replaces everything from where it began.
    if (!positioned && !SetFileEndHere(ref)) RaiseScriptError(kErrWritingTextFile);
}

// ---- read --------------------------------------------------------------------------------

// Appends count bytes to the text handle; false when it cannot grow.
bool Append(Handle text, const uint8_t* bytes, uint32_t count) {
    const uint32_t size = GetHandleSize(text);
    if (!ResizeHandle(text, size + count)) return false;
    CopyBytes(bytes, static_cast<uint8_t*>(HandleData(text)) + size, count);
    return true;
}

[[noreturn]] void ReadFailed() { RaiseScriptError(kErrReadingTextFile); }

// After text that ended in a carriage return, a line feed that follows in
// the file belongs to it: taken (and appended) when it is there, else the
// byte looked at goes back.
void TakeLineFeedAfterReturn(FileRef ref, Handle text) {
    uint8_t next = 0;
    const int32_t got = ReadFileBytes(ref, &next, 1);
    if (got < 0) ReadFailed();
    if (got == 0) return;
    if (next == kLineFeed) {
        if (!Append(text, &next, 1)) ReadFailed();
    } else if (SeekFile(ref, -1, kSeekFromCurrent) < 0) {
        ReadFailed();
    }
}

bool EndsWithReturn(Handle text) {
    const uint32_t size = GetHandleSize(text);
    return size > 0 && static_cast<const uint8_t*>(HandleData(text))[size - 1] == kReturn;
}

// Up to count bytes, in blocks, stopping at the first short block.
void ReadCount(FileRef ref, Handle text, uint32_t count) {
    uint8_t block[kReadBlock];
    while (count > 0) {
        const uint32_t want = std::min(count, kReadBlock);
        const int32_t got = ReadFileBytes(ref, block, want);
        if (got < 0 || !Append(text, block, uint32_t(got))) ReadFailed();
        count -= uint32_t(got);
        if (uint32_t(got) < want) break;
    }
}

// Up to and including the first delimiter byte; the file position is left
// just after it (after the line feed of a return in text mode).
void ReadUntil(FileRef ref, Handle text, uint8_t delimiter, bool textMode) {
    uint8_t block[kReadBlock];
    for (;;) {
        const int32_t got = ReadFileBytes(ref, block, kReadBlock);
        if (got < 0) ReadFailed();
        const uint8_t* found = std::find(block, block + got, delimiter);
        if (found == block + got) {
            if (!Append(text, block, uint32_t(got))) ReadFailed();
            if (uint32_t(got) < kReadBlock) return;
            continue;
        }
        uint32_t taken = uint32_t(found - block) + 1;
        const bool lineEnd = textMode && delimiter == kReturn;
        if (lineEnd && taken < uint32_t(got) && block[taken] == kLineFeed) ++taken;
        if (!Append(text, block, taken)) ReadFailed();
        if (taken < uint32_t(got) && SeekFile(ref, -int64_t(uint32_t(got) - taken), kSeekFromCurrent) < 0) ReadFailed();
        if (lineEnd && taken == uint32_t(got) && block[taken - 1] == kReturn) TakeLineFeedAfterReturn(ref, text);
        return;
    }
}

void ReadCommand() {
    const bool binary = AcceptWord(kWordBinary);
    ExpectWord(kWordFrom, kErrFromExpected);
    ExpectWord(kWordFile, kErrFileExpected);
    const FileRef ref = OpenFileOperand();
    ReadPositionClause(ref, false);

    bool delimited = false;
    uint8_t delimiter = 0;
    uint32_t count = 0;
    if (AcceptWord(kWordFor)) {
        const int32_t wanted = EvaluateInteger();
        if (wanted <= 0) return StoreBytesIntoIt(nullptr, 0);
        count = uint32_t(wanted);
    } else if (AcceptWord(kWordUntil)) {
        if (AcceptEndOfFileWord()) {
            count = kWholeFile;
        } else {
            unsigned char given[256];
            EvaluateString(given);
            if (given[0] == 0) RaiseScriptError(kErrCharacterExpected);
            delimited = true;
            delimiter = binary ? given[1] : CharToWindows(given[1]);
        }
    } else {
        RaiseScriptError(kErrForOrUntilExpected);
    }

    OwnedHandle text(AllocHandle(0));
    if (!text) ReadFailed();
    if (delimited) {
        ReadUntil(ref, text.get(), delimiter, !binary);
    } else {
        ReadCount(ref, text.get(), count);
        if (!binary && count != kWholeFile && EndsWithReturn(text.get())) TakeLineFeedAfterReturn(ref, text.get());
    }
    if (!binary) {
        int32_t status = kLineEndsConverted;
        ConvertLineEnds(0, text.get(), true, &status);
        if (status != kLineEndsConverted) ReadFailed();
    }
    ScriptValue value{};
    SetValueHandle(&value, text.release(), false);
    ScopeExit freeValue([&] { DiscardValue(&value); });
    StoreIntoIt(&value);
}

}  // namespace

void InstallFileCommands() {
    InstallBuiltinCommandBody(kWordOpen, &OpenCommand);
    InstallBuiltinCommandBody(kWordClose, &CloseCommand);
    InstallBuiltinCommandBody(kWordRead, &ReadCommand);
    InstallBuiltinCommandBody(kWordWrite, &WriteCommand);
}
