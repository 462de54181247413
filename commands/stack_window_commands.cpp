/*
 * Implements a group of script commands as plain functions that read their own arguments from the
 * script scanner, act, and report. Bad syntax or a missing object raises a script error, while
 * many failures of the work itself are left as text in the result, which success clears. Small
 * helpers resolve stacks and windows into Retained holders, so references are given back on
 * return. Because parsing and evaluation share one scanner, the order of the Accept and Evaluate
 * calls is the command's grammar. InstallStackWindowCommands ties the functions to their
 * vocabulary words.
 */
#include "commands/stack_window_commands.h"

#include <string>

#include "commands/command_errors.h"
#include "commands/object_operands.h"
#include "graphics/dib_files.h"
#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/sys/profile.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/library_stacks.h"
#include "script/modification_checks.h"
#include "script/object_references.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "services/clipboard_formats.h"
#include "shell/card_navigation.h"
#include "shell/card_view_operations.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

// Stands for "no position given" when pasting, and is also the floor for positions a script does
// give.
constexpr int32_t kLowestPosition = -1;
// The user level at which cards may be pasted (authoring).
constexpr int16_t kAuthoringLevel = 4;
// The clipboard format that must be present before a part is pasted; cards are checked by two
// other formats.
constexpr ClipboardCode kClipPart = MakeClipboardCode("CCmp");

using FlagMethod = intptr_t(uint8_t flag);
using RectMethod = intptr_t(const PortRect* rect);
using SaveCopyMethod = intptr_t(uint32_t typeId, const unsigned char* path, intptr_t progress);

// The first byte is the length, so the bytes 3, a, b, c give "abc". No terminating zero is looked
// for.
std::string Text(const unsigned char* counted) { return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]); }

// The mode is put back before any error is raised, so a failed lookup cannot leave the changed
// mode behind for later parsing. The reference found passes to the returned holder.
Retained<> StackOrRaise(bool modeWords) {
    const bool previous = SwapStackModeWords(modeWords);
    ObjectHandle stack = nullptr;
    const int32_t error = TryResolveStack(&stack);
    SwapStackModeWords(previous);
    if (error != 0 || stack == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    return Retained<>(stack);
}

Retained<> WindowOrRaise() {
    Retained<> window(ResolveWindowReference());
    if (!window) RaiseScriptError(kErrWindowExpected);
    return window;
}

void ExpectComma() {
    if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrMissingParameter);
}

// ---- Settings files

// Only through the settings layer's confinement for scripts: .ini files of
// the configuration folder, and never the keys that decide what the program
// trusts. A refused or failed write is the result.
void WriteSetting(const std::string& file, bool ownFile) {
    unsigned char section[256], key[256], value[256];
    // The three arguments are read strictly in the order section, key, value, with a comma
    // demanded between them. Nothing is written until all three have been evaluated.
    EvaluateString(section);
    ExpectComma();
    EvaluateString(key);
    ExpectComma();
    EvaluateString(value);
    // With ownFile set the file argument is ignored, which is why writeprofile can pass an empty
    // string. The call answers with the reason for a failure, and an empty reason means success.
    const std::string why = win::WriteScriptProfileString(ownFile ? win::kProgramSettingsName : file.c_str(),
                                                          Text(section).c_str(), Text(key).c_str(), Text(value).c_str());
    if (why.empty()) ClearResult();
    else SetResult(why);
}

void WriteIniFileCommand() {
    unsigned char file[256];
    EvaluateString(file);
    ExpectComma();
    // The file name and its comma are consumed here, so that WriteSetting starts at the section
    // for both commands.
    WriteSetting(Text(file), false);
}

void WriteProfileCommand() { WriteSetting(std::string(), true); }

// ---- Windows

void ActivateWindow(bool on) {
    Retained<> window = WindowOrRaise();
    Send<FlagMethod>(window.get(), SelectorOf("Activate"), uint8_t(on ? 1 : 0));
}
void ActivateCommand() { ActivateWindow(true); }
void DeactivateCommand() { ActivateWindow(false); }

void RedrawCommand() {
    Retained<> window = WindowOrRaise();
    // An evaluation error is kept rather than raised at once: Redraw is then not sent, the window
    // reference is released, and only afterwards is the error raised.
    PortRect rect{};
    int32_t error = 0;
    bool hasRect = false;
    if (AcceptToken(kTokenComma)) {
        error = TryEvaluateRect(&rect);
        hasRect = error == 0;
    }
    // Without a rectangle the window receives a null pointer instead of an empty rectangle.
    if (error == 0) Send<RectMethod>(window.get(), SelectorOf("Redraw"), hasRect ? &rect : nullptr);
    window.reset();
    if (error != 0) RaiseScriptError(error);
}

void UpdatePaletteCommand() { RealizeCurrentPalette(); }

void QtPictCommand() {
    unsigned char word[256];
    EvaluateString(word);
    const std::string command = Text(word);
    // Only two command words are accepted, and any other is refused before its arguments are read.
    const bool display = EqualPStringsByMode(word, kWordDisplayPict, 0);
    if (!display && !EqualPStringsByMode(word, kWordClipTo, 0)) RaiseScriptError(kErrUnknownCommandWord);
    ExpectComma();
    if (!display) {
        EvaluateRect();
        return;
    }
    unsigned char file[256];
    EvaluateString(file);
    ExpectComma();
    int16_t left = 0, top = 0, width = 0, height = 0;
    PortRect rect{};
    PortPoint point{};
    // The third argument may be a rectangle, a point or some other expression. Its start is
    // remembered because a failed attempt may already have moved the scanner.
    const unsigned char* place = TokenStart();
    if (TryEvaluateRect(&rect) == 0) {
        left = rect.left, top = rect.top;
        // A rectangle from 10,20 to 110,70 gives left 10, top 20, width 100 and height 50.
        width = int16_t(rect.right - rect.left), height = int16_t(rect.bottom - rect.top);
    } else {
        RescanFrom(place);
        if (TryEvaluatePoint(&point) == 0) {
            // A point sets the corner alone; width and height go to DrawDibFile as 0.
            left = point.h, top = point.v;
        } else {
            RescanFrom(place);
            // The value is not used, but evaluating it moves the scanner on to the comma expected
            // next. All four numbers stay 0.
            EvaluateExpression();
        }
    }
    ExpectComma();
    unsigned char last[256];
    EvaluateString(last);
    if (!EqualPStringsByMode(last, kWordFile, 0)) RaiseScriptError(kErrUnknownCommandWord);
    if (DrawDibFile(file, left, top, width, height)) ClearResult();
    else SetResult("file not found");
}

// ---- compact and save

bool ConversionProgress(uint16_t code, uintptr_t value) {
    const CardViewServices& services = CardViewServicesInUse();
    // With no progress service installed the answer is true. This function is handed on as the
    // callback both for rebuilding and for saving with info.
    return services.conversionProgress == nullptr || services.conversionProgress(code, value);
}

void CompactCommand() {
    const bool rebuild = AcceptWord(kWordRebuild);
    const bool fast = !rebuild && AcceptWord(kWordFast);
    // Safe is the default, so the word is optional and whether it was there makes no difference.
    if (!rebuild && !fast) AcceptWord(kWordSafe);
    Retained<> stack = StackOrRaise(false);
    if (!rebuild) {
        // The flag is 0 for fast and 1 for safe, which includes a plain compact.
        Send<FlagMethod>(stack.get(), kSelCompact, uint8_t(fast ? 0 : 1));
        return;
    }
    // Held by the command alone: a window, a library list or another
    // script holding it would be left with the old object.
    if (static_cast<ObjectHeader*>(stack.get())->referenceCount > 1) RaiseScriptError(kErrCantRebuildOpenStack);
    ObjectHandle rebuilt = _GTN_REBUILDSTACK(stack.get(), &ConversionProgress);
    if (rebuilt == nullptr) RaiseScriptError(kErrRepairError);
    // The rebuild took the old reference over.
    (void)stack.take();
    // The holder was emptied above, so it will not release the old stack a second time. What is
    // released here is the reference to the rebuilt one.
    Release(rebuilt);
}

// The card at the 0-based position of the stack, else its first.
ObjectHandle CardAtOrFirst(ObjectHandle stack, int32_t position) {
    // A position past the last card finds nothing and falls back to position 0. The result is
    // still null when there is no card there either, so callers must check it.
    ObjectHandle card = SubObjectAt(stack, CardClass, nullptr, position);
    return card != nullptr ? card : SubObjectAt(stack, CardClass, nullptr, 0);
}

// A card window that showed the old stack goes to the same card of the new one.
void ShowConvertedStack(ObjectHandle fresh, bool wasShown, int32_t position) {
    if (!wasShown) return;
    Retained<> card(CardAtOrFirst(fresh, position));
    if (!card) return;
    CardOpenRequest request{card.get(), 0, 0, 0x0FFF, kOpenRecordHistory, 0, 0, nullptr};
    const CardViewServices& services = CardViewServicesInUse();
    // An installed service takes precedence over opening the window directly, and both get the
    // same request.
    ObjectHandle view = services.openCardRequest != nullptr ? services.openCardRequest(request, false)
                                                            : OpenWindowRequest(request, false);
    Release(view);
}

// Returns the type id of the first driver whose name matches. An empty name and an unknown one
// raise the same error, and null drivers or names are skipped.
uint32_t StackFormatNamed(const unsigned char* name) {
    if (name[0] == 0) RaiseScriptError(kErrStackTypeExpected);
    for (uint16_t i = 0, n = _GTN_GETSTACKFORMATCOUNT(); i < n; ++i) {
        const StackFormatDriver* driver = _GTN_GETSTACKFORMAT(i);
        if (driver != nullptr && driver->name != nullptr && EqualPStringsByMode(name, driver->name, 0))
            return driver->typeId;
    }
    RaiseScriptError(kErrStackTypeExpected);
}

// Writes the stack under the name in the format; onto the stack's own open
// file in another format it is converted in place, the old file kept until
// the new one has its name.
bool SaveStackCopy(ObjectHandle stack, uint32_t format, unsigned char* path, bool withInfo) {
    // Cleared first, so that the error examined after the attempt comes from this save and not
    // from earlier work.
    SetUtilityError(0, nullptr);
    const intptr_t progress = withInfo ? reinterpret_cast<intptr_t>(&ConversionProgress) : 0;
    if (Send<SaveCopyMethod>(stack, kSelSaveCopy, format, path, progress) != 0) return true;
    // Conversion in place needs all of these: the save failed because the file is open, a format
    // was named, it differs from the stack's own, and the path belongs to this very stack.
    // Otherwise the error stays set for SaveCommand to report.
    const auto own = uint32_t(Send<intptr_t()>(stack, kSelGetFileVersion));
    if (GetUtilityError() != kErrSaveToOpenedFile || format == 0 || format == own || _GTN_FINDOPENSTACK(path) != stack)
        return false;
    SetUtilityError(0, nullptr);
    Retained<> current(CurrentStack());
    // Whether the stack is showing, and at which card, is noted now, since the callback runs with
    // the new stack and needs both.
    const bool shown = current.get() == stack;
    int32_t position = 0;
    if (shown) {
        Retained<> card(ThisCard());
        if (card) position = int32_t(Send<GetNumberMethod>(card.get(), kSelGetNumber, uint8_t(1)));
    }
    // Gives up the extra reference to the current stack before the replacement begins.
    current.reset();
    Retained<> fresh(ReplaceStackInFormat(stack, format, [&](ObjectHandle made) {
        ShowConvertedStack(made, shown, position);
    }));
    return bool(fresh);
}

void SaveCommand() {
    Retained<> stack = StackOrRaise(false);
    bool saved = false;
    if (!AcceptWord(kWordAs)) {
        // Plain save also starts with a cleared error, so the text reported below belongs to this
        // attempt.
        SetUtilityError(0, nullptr);
        saved = Send<intptr_t(uint8_t)>(stack.get(), kSelSaveObject, uint8_t(0)) != 0;
    } else {
        unsigned char path[256] = {0};
        if (const int32_t error = TryEvaluateString(path); error != 0) RaiseScriptError(error);
        // Zero means that no type was named, which also rules out conversion in place in
        // SaveStackCopy.
        uint32_t format = 0;
        if (AcceptWord(kWordType)) {
            unsigned char name[256] = {0};
            EvaluateString(name);
            format = StackFormatNamed(name);
        }
        const bool withInfo = AcceptWord(kWordWith) && AcceptWord(kWordInfo);
        saved = SaveStackCopy(stack.get(), format, path, withInfo);
    }
    if (saved) {
        ClearResult();
        return;
    }
    unsigned char text[256] = {0};
    GetUtilityErrorText(text);
    // The text is copied into the result before the error is cleared. The fixed message serves
    // when the error has no text.
    SetResult(text[0] != 0 ? Text(text) : std::string("can't save stack"));
    SetUtilityError(0, nullptr);
}

// ---- The clipboard

void CopyOrCut(bool cut) {
    ObjectHandle found = nullptr;
    // A part is tried first and a card only if that fails; the flag later selects the matching
    // checks and copy function.
    bool part = TryResolvePart(&found) == 0 && found != nullptr;
    if (!part && (TryResolveCard(&found) != 0 || found == nullptr)) RaiseScriptError(kErrObjectExpected);
    Retained<> object(found);
    if (cut) {
        // Permission to delete is checked before anything reaches the clipboard, so a refused cut
        // leaves the clipboard as it was.
        if (!CanDeleteObject(object.get(), false)) RaiseScriptError(kErrCantDelete);
        if (!part) {
            Retained<> stack(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(object.get(), kSelGetMasterObject)));
            // A stack must keep one card: with two cards a cut is allowed, with one it is refused.
            if (SubObjectCount(stack.get(), CardClass) < 2) RaiseScriptError(kErrCantDeleteLastCard);
        }
    }
    // The cut flag travels with the copy; there is no separate deletion step here.
    const bool copied = part ? CopyPartToClipboard(object.get(), cut) : CopyCardToClipboard(object.get(), cut);
    if (!copied) RaiseScriptError(kErrCantCopyObject);
}
void CopyCommand() { CopyOrCut(false); }
void CutCommand() { CopyOrCut(true); }

int32_t ReadPastePosition() {
    if (!AcceptWord(kWordAt)) return kLowestPosition;
    const int32_t at = EvaluateInteger();
    // Positions under the floor are raised to it: -5 becomes -1, while 0 and 3 pass unchanged.
    return at < kLowestPosition ? kLowestPosition : at;
}

// The three words are synonyms, and at most one of them is consumed.
bool AcceptPartWord() { return AcceptWord(kWordObject) || AcceptWord(kWordObj) || AcceptWord(kWordPart); }

void PasteCommand() {
    const unsigned char* place = TokenStart();
    bool background = false;
    if (AcceptCardWord()) {
        // "card" by itself pastes a whole card, whereas "card" followed by a part word pastes a
        // part and goes on below.
        if (!AcceptPartWord()) {
            // A card needs its background on the clipboard too. These checks come before the
            // target stack is read.
            if (CheckUserLevel(kAuthoringLevel, false) || !ClipboardHasFormat(kClipCard) ||
                !ClipboardHasFormat(kClipBackground))
                RaiseScriptError(kErrCantPasteObject);
            Retained<> stack;
            if (AcceptWord(kWordTo)) {
                ObjectHandle found = nullptr;
                if (TryResolveStack(&found) != 0 || found == nullptr) RaiseScriptError(kErrStackNameExpected);
                stack.reset(found);
            } else {
                stack.reset(CurrentStack());
            }
            if (!stack) RaiseScriptError(kErrStackNameExpected);
            const int32_t position = ReadPastePosition();
            // The holder only tests for success and then drops the reference to the new card.
            Retained<> card(PasteCardFromClipboard(stack.get(), position, nullptr));
            if (!card) RaiseScriptError(kErrCantPasteObject);
            return;
        }
    } else if (AcceptBackgroundWord()) {
        background = true;
        // Unlike "card", the word for background is accepted only in front of a part word.
        if (!AcceptPartWord()) RaiseScriptError(kErrCantPasteObject);
    } else if (!AcceptPartWord()) {
        RescanFrom(place);
        RaiseScriptError(kErrCantPasteObject);
    }
    if (!ClipboardHasFormat(kClipPart)) RaiseScriptError(kErrCantPasteObject);
    Retained<> card;
    // The target is a card even for a background part; the background is then found through that
    // card.
    if (AcceptWord(kWordTo)) card.reset(ResolveCardReference());
    else card.reset(ThisCard());
    if (!card) RaiseScriptError(kErrCardsExpected);
    const int32_t position = ReadPastePosition();
    Retained<> owner(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card.get(), kSelGetBkgndObject)));
    // Card and background are both passed, and the flag tells which of them is to receive the
    // part.
    Retained<> made(PastePartFromClipboard(card.get(), owner.get(), background, position));
    if (!made) RaiseScriptError(kErrCantPasteObject);
}

// ---- The card cache

// The card's parts and its background's (in its context) fetched once,
// which leaves them in the cache.
void CacheCard(ObjectHandle card) {
    Retained<> background(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject)));
    // Background parts are fetched with the card as context, the card's own parts with none. Each
    // reference is dropped at the end of its pass.
    for (int32_t i = 0, n = SubObjectCount(background.get(), nullptr); i < n; ++i)
        Retained<> part(SubObjectAt(background.get(), nullptr, card, i));
    for (int32_t i = 0, n = SubObjectCount(card, nullptr); i < n; ++i)
        Retained<> part(SubObjectAt(card, nullptr, nullptr, i));
}

void CacheCommand() {
    ObjectHandle found = nullptr;
    if (TryResolveCard(&found) == 0 && found != nullptr) {
        Retained<> card(found);
        CacheCard(card.get());
        return;
    }
    Retained<> stack = StackOrRaise(true);
    // Without a card reference the whole stack is cached, from the last card down to the first,
    // one card held at a time.
    for (int32_t i = SubObjectCount(stack.get(), CardClass) - 1; i >= 0; --i) {
        Retained<> card(SubObjectAt(stack.get(), CardClass, nullptr, i));
        if (card) CacheCard(card.get());
    }
}

bool IsLibraryStack(ObjectHandle stack) {
    // Compares object identity, not names or paths, and holds each library stack only while
    // comparing it.
    for (int32_t i = 0, n = CountLibraryStacks(); i < n; ++i) {
        Retained<> library(GetLibraryStack(i));
        if (library.get() == stack) return true;
    }
    return false;
}

// Cards leave the cache with their changes saved first, so that nothing a
// script or the user changed is lost.
void UncacheCommand() {
    const unsigned char* place = TokenStart();
    if (AcceptWord(kWordAll)) {
        if (AcceptWord(kWordStacks)) {
            _GTN_CACHEFLUSH(true);
            ClearResult();
            return;
        }
        // "all" without "stacks" is handed back to the scanner, so that it can be read as the
        // start of a card or stack reference.
        RescanFrom(place);
    }
    ObjectHandle found = nullptr;
    if (TryResolveCard(&found) == 0 && found != nullptr) {
        Retained<> card(found);
        _GTN_CACHEREMOVECARD(card.get(), true);
        ClearResult();
        return;
    }
    Retained<> stack = StackOrRaise(false);
    // A library stack is turned away before anything is saved or removed.
    if (IsLibraryStack(stack.get())) {
        SetResult("stack is libraried");
        return;
    }
    _GTN_SAVESTACK(stack.get(), 0, 0);
    _GTN_CACHEREMOVESTACKCARDS(stack.get());
    // The command itself holds one reference, so a count of 2 or more means that something else
    // still keeps the stack.
    if (static_cast<ObjectHeader*>(stack.get())->referenceCount >= 2) SetResult("stack is still in cache");
    else ClearResult();
}

}  // namespace

// Each word gets its function here, so this must run before scripts can reach these commands.
void InstallStackWindowCommands() {
    InstallBuiltinCommandBody(kWordWriteIniFile, &WriteIniFileCommand);
    InstallBuiltinCommandBody(kWordWriteProfile, &WriteProfileCommand);
    InstallBuiltinCommandBody(kWordActivate, &ActivateCommand);
    InstallBuiltinCommandBody(kWordDeactivate, &DeactivateCommand);
    InstallBuiltinCommandBody(kWordCompact, &CompactCommand);
    InstallBuiltinCommandBody(kWordRedraw, &RedrawCommand);
    InstallBuiltinCommandBody(kWordSave, &SaveCommand);
    InstallBuiltinCommandBody(kWordCopy, &CopyCommand);
    InstallBuiltinCommandBody(kWordCut, &CutCommand);
    InstallBuiltinCommandBody(kWordPaste, &PasteCommand);
    InstallBuiltinCommandBody(kWordCache, &CacheCommand);
    InstallBuiltinCommandBody(kWordUncache, &UncacheCommand);
    InstallBuiltinCommandBody(kWordQtPict, &QtPictCommand);
    InstallBuiltinCommandBody(kWordUpdatePalette, &UpdatePaletteCommand);
}
