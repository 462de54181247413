/*
 * Runs a script's sort statement: reads its options, evaluates the expression on card after card
 * to get a key, orders the keys and hands the stack database a packed table that tells the new
 * order. SortCommand drives this: it fills one SortEntry per card in stack order, SortEntries
 * rearranges them through CompareSortEntries, and BuildKeyTable turns the result into bytes. The
 * comparison falls back from the key to the former card number, so two different cards do not tie.
 * The reorder waits until the whole table exists, so running out of memory for it leaves the order
 * alone.
 */
#include "commands/sort_command.h"

#include <algorithm>
#include <cstring>

#include "commands/card_iteration.h"
#include "commands/command_errors.h"
#include "graphics/cursors.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "platform/util/handles.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/user_break.h"
#include "script/vocabulary.h"
#include "services/date_time_text.h"
#include "shell/app_globals.h"
#include "stackdb/keva.h"

namespace {

constexpr int16_t kBusyCursor = 4;
constexpr uint32_t kEntrySize = 10;
constexpr uint32_t kTableGrowth = 1024;

// Looks at the sign instead of casting to int, which would turn a difference such as 0.25 into 0
// and make 1.5 and 1.25 equal.
int Sign(long double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int CompareText(const std::string& a, const std::string& b) {
    // The shared length is compared first, and the lengths decide only when that part is equal:
    // "car" comes before "card", and an empty key before a filled one.
    const size_t n = std::min(a.size(), b.size());
    if (int c = CompareTexts(a.data(), b.data(), uint32_t(n)); c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareCollated(const std::string& a, const std::string& b) {
    return CompareTextsCollated(a.data(), uint32_t(a.size()), b.data(), uint32_t(b.size()));
}

bool AsNumber(const std::string& text, long double* value) {
    return TextToReal(value, text.data(), uint32_t(text.size()), 0);
}

bool AsDateTime(const std::string& text, long double* value) {
    unsigned char counted[256];
    // A counted string holds at most 255 bytes, so longer text counts as no date.
    if (text.size() > 255) return false;
    BytesToPString(text.data(), uint32_t(text.size()), counted);
    return ParseDateTimeText(counted, value, nullptr, kParseAnyForm);
}

// Numbers (or dates) after texts that are none; two of those collated.
int CompareConverted(const std::string& a, const std::string& b, bool (*convert)(const std::string&, long double*)) {
    long double x = 0, y = 0;
    const bool ax = convert(a, &x), by = convert(b, &y);
    // As numbers, "9" against "10" gives 9 - 10 and so -1, where plain text order would put "10"
    // first. "abc" against "10" also gives -1, because just the second converts.
    if (ax && by) return Sign(x - y);
    if (ax != by) return ax ? 1 : -1;
    return CompareCollated(a, b);
}

int CompareKeys(const SortEntry& a, const SortEntry& b, SortKeyType type) {
    // A failed entry has no key to compare, so this comes before the switch. Two failed entries
    // are equal here, and CompareSortEntries then goes by card number.
    if (a.failed || b.failed) return a.failed == b.failed ? 0 : (a.failed ? -1 : 1);
    switch (type) {
    case kSortNumeric: return CompareConverted(a.key, b.key, &AsNumber);
    case kSortInternational: return CompareCollated(a.key, b.key);
    case kSortDateTime: return CompareConverted(a.key, b.key, &AsDateTime);
    default: return CompareText(a.key, b.key);
    }
}

// The key table the stack database reorders by: entries of 10 bytes from
// index 1 {s32 former card number, s32 key offset or -1/-2, s16 length},
// then the key texts.
Handle BuildKeyTable(const std::vector<SortEntry>& entries) {
    const uint32_t n = uint32_t(entries.size());
    // size is where the next key text goes. Entry 0 stays zeroed, so n + 1 entries precede the
    // texts: 3 cards take 40 bytes, a first key of 5 bytes lies at 40 and the next key at 45.
    uint32_t size = kEntrySize * (n + 1);
    uint32_t capacity = size;
    Handle table = AllocHandle(capacity);
    if (table == nullptr) return nullptr;
    std::memset(HandleData(table), 0, capacity);
    for (uint32_t i = 0; i < n; ++i) {
        const SortEntry& e = entries[i];
        const uint32_t keyLength = e.failed || e.skipped ? 0 : uint32_t(std::min<size_t>(e.key.size(), 255));
        // An empty key still gets a real offset, with length 0, which keeps it distinct from a
        // failed card (-1) and a skipped one (-2).
        const int32_t offset = e.skipped ? -2 : (e.failed ? -1 : int32_t(size));
        if (keyLength != 0 && size + keyLength > capacity) {
            // A key takes at most 255 bytes, so growing by 1024 spares a resize for each one.
            capacity = std::max(capacity + kTableGrowth, size + keyLength);
            if (!ResizeHandle(table, capacity)) {
                FreeHandle(table);
                return nullptr;
            }
        }
        // Fetched anew for each entry, because ResizeHandle may have moved the block.
        auto* bytes = static_cast<uint8_t*>(HandleData(table));
        uint8_t* entry = bytes + kEntrySize * (i + 1);
        const uint32_t number = uint32_t(e.cardNumber);
        const uint32_t place = uint32_t(offset);
        // Written lowest byte first, one at a time, since 10-byte entries leave the 32-bit fields
        // unaligned: card 258 is stored as 2, 1, 0, 0 and an offset of -1 as four bytes of 255.
        for (int k = 0; k < 4; ++k) {
            entry[k] = uint8_t(number >> (8 * k));
            entry[4 + k] = uint8_t(place >> (8 * k));
        }
        entry[8] = uint8_t(keyLength);
        entry[9] = uint8_t(keyLength >> 8);
        if (keyLength != 0) {
            std::memcpy(bytes + size, e.key.data(), keyLength);
            size += keyLength;
        }
    }
    return table;
}

}  // namespace

int CompareSortEntries(const SortEntry& a, const SortEntry& b, SortKeyType type) {
    if (int c = CompareKeys(a, b, type); c != 0) return c;
    return a.cardNumber < b.cardNumber ? -1 : (a.cardNumber > b.cardNumber ? 1 : 0);
}

void SortEntries(std::vector<SortEntry>* entries, SortKeyType type, bool descending) {
    // Every comparison, the card-number tie-break too, is reversed when
    // descending, so the order is total either way.
    auto before = [type, descending](const SortEntry& a, const SortEntry& b) {
        const int c = CompareSortEntries(a, b, type);
        return descending ? c > 0 : c < 0;
    };
    // places keeps the slots of the unskipped entries, in rising order. With keys c, a, b in slots
    // 0, 2, 3 and slot 1 skipped, the ascending result puts a, b, c into 0, 2, 3 and never touches
    // slot 1.
    std::vector<size_t> places;
    std::vector<SortEntry> sorted;
    for (size_t i = 0; i < entries->size(); ++i)
        if (!(*entries)[i].skipped) {
            places.push_back(i);
            sorted.push_back(std::move((*entries)[i]));
        }
    // std::sort does not keep the order of equal elements; the card-number tie-break does that for
    // equal keys.
    std::sort(sorted.begin(), sorted.end(), before);
    for (size_t k = 0; k < places.size(); ++k) (*entries)[places[k]] = std::move(sorted[k]);
}

void SortCommand() {
    // The options are taken in this fixed order and may each be left out; the defaults are
    // ascending and text.
    const bool marked = AcceptWord(kWordMarked);
    AcceptCardsWord();
    bool descending = false;
    if (AcceptWord(kWordDescending))
        descending = true;
    else
        AcceptWord(kWordAscending);
    SortKeyType type = kSortText;
    if (AcceptWord(kWordText))
        type = kSortText;
    else if (AcceptWord(kWordNumeric))
        type = kSortNumeric;
    else if (AcceptWord(kWordInternational))
        type = kSortInternational;
    else if (AcceptWord(kWordDateTime))
        type = kSortDateTime;
    if (!AcceptWord(kWordBy)) RaiseScriptError(kErrByExpected);
    // Kept so that the scanner can return here and evaluate the same source text again on each
    // card.
    const unsigned char* expressionStart = TokenStart();

    Retained<> stack(CurrentStackForCommands());
    const int32_t count = stack.get() != nullptr ? int32_t(_GTN_GETCARDCOUNT(stack.get())) : 0;
    // With fewer than two cards there is nothing to reorder, so the expression is passed over
    // without being evaluated.
    if (count <= 1) {
        SkipRestOfStatement();
        ClearResult();
        return;
    }
    static const Selector kGetCursorId = SelectorOf("GetCursorID");
    const bool hasApplication = TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kGetCursorId);
    // -1 means that no cursor was read, and restoreCursor then leaves the cursor alone.
    const int16_t cursor = hasApplication ? int16_t(Send<intptr_t()>(TheApplication, kGetCursorId)) : int16_t(-1);
    auto restoreCursor = ScopeExit([cursor] {
        if (cursor >= 0) SetCursorByNumber(cursor);
    });
    if (hasApplication) SetCursorByNumber(kBusyCursor);

    std::vector<SortEntry> entries(static_cast<size_t>(count));
    bool anyKey = false;
    bool broke = false;
    {
        // The block ends this scope before the cards are reordered.
        ThisCardScope thisCard;
        for (int32_t i = 0; i < count; ++i) {
            SortEntry& entry = entries[size_t(i)];
            entry.cardNumber = i;
            Retained<> card(reinterpret_cast<ObjectHandle>(
                Send<SubObjectByNumberMethod>(stack.get(), kSelGetSubObjectByNumber, CardClass, intptr_t(0), i)));
            if (card.get() == nullptr || (marked && !_GTN_GETCARDMARKED(card.get()))) {
                // A card that can't be fetched is skipped too, so its entry keeps its place even
                // in a sort without "marked".
                entry.skipped = marked || card.get() == nullptr;
                entry.failed = !entry.skipped;
                continue;
            }
            SetThisCardObject(card.get());
            RescanFrom(expressionStart);
            unsigned char key[256] = {0};
            int32_t error = TryEvaluateString(key);
            // The expression must be the last thing in the statement, though an else may follow it
            // on the line. Anything else after it makes this card fail.
            if (error == 0 && TheTokenState.tokenCode != kTokenEndOfLine && TheTokenState.tokenCode != kTokenElse)
                error = kErrEndOfLineExpected;
            if (error != 0) {
                // An error costs just this card its key; the loop goes on with the next card.
                ClearPendingError();
                entry.failed = true;
            } else {
                entry.key.assign(reinterpret_cast<const char*>(key + 1), key[0]);
                anyKey = true;
            }
            card.reset();
            if (CheckUserBreak()) broke = true;
        }
        // The last evaluation may have stopped anywhere in the expression, or the last card may
        // have been skipped, so the scanner is brought to the end of the statement from a known
        // point.
        RescanFrom(expressionStart);
        SkipRestOfStatement();
    }
    if (!anyKey) {
        // Without a single key there is nothing to sort by. If the user broke in, that is no error
        // of the expression.
        if (broke) return;
        RaiseScriptError(kErrNoSortExpression);
    }
    SortEntries(&entries, type, descending);
    OwnedHandle table(BuildKeyTable(entries));
    if (table.get() == nullptr) RaiseScriptError(kErrOutOfMemory);
    // Position in the table gives the new place, and the number stored there tells which card
    // moves into it. The table still belongs to this function.
    _GTN_REORDERCARDS(stack.get(), table.get());
    if (HasCurrentCardView()) {
        // Fetched after the reorder, so number 0 is the card that is first now.
        Retained<> first(reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(stack.get(), kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0)));
        if (first.get() != nullptr)
            GoToCard(first.get(), uint16_t(kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld));
    }
    ClearResult();
}

void InstallSortCommand() { InstallBuiltinCommandBody(kWordSort, &SortCommand); }
