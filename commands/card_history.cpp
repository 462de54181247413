/*
 * Remembers which cards were visited, pushed and found, and leads back to them. Cards are kept as
 * pairs of stack index and card id, not as objects; a table turns stack paths into those indexes
 * and back, and a card is looked up again, opening its stack if needed, when it is wanted. Visits
 * arrive through the hook set by InstallCardHistory. A history step marks the card it answers, and
 * the next visit consumes that mark, so a step should be followed by going to its card. Cards
 * handed out are retained and must be released by the caller.
 */
#include "commands/card_history.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawing_port.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "runtime/retained.h"
#include "platform/gfx/gdi.h"
#include "platform/util/handles.h"
#include "platform/util/pstring.h"
#include "platform/util/ticks.h"
#include "script/reference_resolution.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/object_store.h"
#include "ui/recent_dialogs.h"

namespace {

// One path of the stack-path table; `id` is the stack index.
struct StackPath {
    // Kept apart from the position in the table, because evicting a path shifts the entries after
    // it while stored locations go on using the id.
    int16_t id;
    std::string path;   // upper case
    uint32_t lastUse;   // ticks
    uint64_t order;     // ties of the tick clock: the older use first
};

struct HistoryState {
    std::vector<StackPath> paths;
    // The next id to try, not a count of those in use.
    int16_t nextId = 0;
    uint64_t useCounter = 0;
    int32_t maxStacks = kDefaultMaxStacksInCardList;
    std::vector<CardLocation> history;
    // Index into `history`; -1 while none.
    int32_t cursor = -1;
    // The last two visits, history steps included; `previous` is the card that GetRecentCard
    // answers.
    CardLocation current, previous;
    // The card a history step just answered: the visit that follows is the
    // step being taken, not a new page of the history.
    CardLocation stepping;
    bool backwardStep = false;
    // Oldest first and without duplicates, unlike `history`, where a card may stand many times.
    std::vector<CardLocation> recent;
    std::vector<CardLocation> pushed;
    // A depth and not a flag, so that nested pops can switch it on and off in pairs.
    int32_t popping = 0;
    std::string foundField, foundChunk, foundLine, foundText;
};

// Built on first use, so it is ready even for a caller that runs during static initialization.
HistoryState& State() {
    static HistoryState state;
    return state;
}

std::string PathOfStack(ObjectHandle stack) {
    unsigned char path[256] = {0};
    if (stack == nullptr) return {};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    // Upper case on both sides lets the plain comparison of table paths ignore how the case was
    // written. An empty path stands for no stack.
    UpperPStringCase(path);
    return std::string(reinterpret_cast<const char*>(path + 1), path[0]);
}

void Touch(StackPath& entry) {
    entry.lastUse = GetTicks();
    // Two uses within one tick have equal times; the counter still tells which came first.
    entry.order = ++State().useCounter;
}

bool IsOpenPath(const std::string& path) {
    unsigned char counted[256];
    BytesToPString(path.data(), uint32_t(path.size()), counted);
    return _GTN_FINDOPENSTACK(counted) != nullptr;
}

// The path used longest ago whose stack is not open, else the one used
// longest ago that is not `keep` (the stack being recorded, which is the
// one on screen).
void EvictOnePath(const std::string& keep) {
    auto& paths = State().paths;
    auto older = [](const StackPath& a, const StackPath& b) {
        return a.lastUse != b.lastUse ? a.lastUse < b.lastUse : a.order < b.order;
    };
    // The end iterator means that no victim has been found. The first pass spares open stacks, the
    // second only `keep`. Locations still holding the erased id then find no path, and a history
    // step drops them.
    auto victim = paths.end();
    for (auto it = paths.begin(); it != paths.end(); ++it)
        if (it->path != keep && !IsOpenPath(it->path) && (victim == paths.end() || older(*it, *victim))) victim = it;
    if (victim == paths.end())
        for (auto it = paths.begin(); it != paths.end(); ++it)
            if (it->path != keep && (victim == paths.end() || older(*it, *victim))) victim = it;
    if (victim != paths.end()) paths.erase(victim);
}

int16_t NewStackId() {
    HistoryState& s = State();
    // Tries each id from 0 to 32767 at most once; -1 means that all are taken. Counting on from
    // the last id, rather than taking the lowest free one, keeps a freed id from soon naming
    // another stack to old locations. Negative ids are not given out, since they mark "no stack".
    for (int guard = 0; guard < 0x8000; ++guard) {
        const int16_t id = s.nextId;
        s.nextId = int16_t(s.nextId == INT16_MAX ? 0 : s.nextId + 1);
        if (std::none_of(s.paths.begin(), s.paths.end(), [id](const StackPath& p) { return p.id == id; })) return id;
    }
    return -1;
}

// The pointer leads into the table and is good only until a path is added or evicted.
const StackPath* PathById(int16_t id) {
    for (const StackPath& p : State().paths)
        if (p.id == id) return &p;
    return nullptr;
}

// Cuts by bytes and leaves shorter text as it is.
void CutTo79(std::string* text) {
    if (text->size() > kMaxFoundText) text->resize(kMaxFoundText);
}

std::string Counted(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

std::string LongName(ObjectHandle object, uint8_t owners, int16_t form) {
    unsigned char text[256] = {0};
    // A null object gives empty text, as the buffer starts with length zero.
    if (object != nullptr) Send<GetLongNameMethod>(object, kSelGetLongName, owners, form, text);
    return Counted(text);
}

}  // namespace

// ---- Stack indexes ------------------------------------------------------------------

int16_t GetStackIndex(ObjectHandle stack) {
    const std::string path = PathOfStack(stack);
    if (path.empty()) return -1;
    HistoryState& s = State();
    // A known path keeps its id, and the lookup counts as a use, which postpones its eviction.
    for (StackPath& p : s.paths)
        if (p.path == path) {
            Touch(p);
            return p.id;
        }
    // A loop, because the limit may have been lowered since: with 10 paths and a limit of 4 it
    // evicts down to 3, and the new path makes 4. It stops if a round removes nothing, which would
    // otherwise repeat forever.
    while (int32_t(s.paths.size()) >= s.maxStacks && !s.paths.empty()) {
        const size_t before = s.paths.size();
        EvictOnePath(path);
        if (s.paths.size() == before) break;
    }
    const int16_t id = NewStackId();
    if (id < 0) return -1;
    StackPath entry{id, path, 0, 0};
    Touch(entry);
    s.paths.push_back(entry);
    return id;
}

ObjectHandle OpenStackByIndex(int16_t index) {
    const StackPath* entry = PathById(index);
    if (entry == nullptr || StackClass == nullptr) return nullptr;
    unsigned char counted[256];
    BytesToPString(entry->path.data(), uint32_t(entry->path.size()), counted);
    // A stack that is open already is found by its path.
    if (ObjectHandle open = _GTN_FINDOPENSTACK(counted)) {
        // Retained so that the caller owns a reference here too, as it does for a newly opened
        // stack; GetCardByStackIndex releases the stack in both cases.
        Retain(open);
        return open;
    }
    return reinterpret_cast<ObjectHandle>(SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, kOpenReadWrite, counted));
}

ObjectHandle GetCardByStackIndex(int16_t index, int32_t cardId) {
    // Locations that were never filled in, or whose stack had no path, carry a negative index and
    // stop here.
    if (index < 0 || CardClass == nullptr) return nullptr;
    ObjectHandle stack = OpenStackByIndex(index);
    if (stack == nullptr) return nullptr;
    auto card = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(stack, kSelGetSubObjectByID, CardClass, intptr_t(0), uint32_t(cardId)));
    // The stack is needed only to find the card; it is released whether or not the card was found.
    Release(stack);
    return card;
}

CardLocation LocationOfCard(ObjectHandle card) {
    CardLocation location;
    if (card == nullptr) return location;
    auto stack = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetMasterObject));
    // Recording the index also counts as a use of the stack's path. If it is -1 the card id is
    // still filled in, so callers must test the index.
    location.stackIndex = GetStackIndex(stack);
    Release(stack);
    location.cardId = int32_t(Send<intptr_t()>(card, kSelGetID));
    return location;
}

// At least 1, so the stack being recorded has room. Lowering the limit evicts nothing until the
// next new stack arrives.
void SetMaxStacksInCardList(int32_t count) { State().maxStacks = std::max<int32_t>(count, 1); }
int32_t StackPathCount() { return int32_t(State().paths.size()); }

// ---- Visits and the history -----------------------------------------------------------

void RecordCardVisit(ObjectHandle card, uint16_t flags) {
    if (card == nullptr) return;
    HistoryState& s = State();
    const CardLocation location = LocationOfCard(card);
    if (location.stackIndex < 0) return;
    // A visit made by a history step walks the history rather than adding
    // to it: otherwise each "go back" would append the card it reached and
    // the next step would come back to where it started.
    const bool step = s.stepping == location;
    // Cleared even if another card was reached, so one step can keep at most one visit out of the
    // history.
    s.stepping = CardLocation{};
    if (!step) {
        // Dropping the oldest entry shifts the others down, and the cursor moves with them to stay
        // on its card. From 0 it becomes -1, meaning no position.
        if (s.history.size() >= kMaxHistoryEntries) {
            s.history.erase(s.history.begin());
            if (s.cursor >= 0) --s.cursor;
        }
        s.history.push_back(location);
    }
    // Done for history steps too, so "previous" is the card last shown and not the neighbour in
    // the history.
    s.previous = s.current;
    s.current = location;
    // Bit 0 governs the recent list alone; the history and the current card are already updated.
    if ((flags & 1) == 0) return;
    ObjectHandle application = TheApplication;
    if (application != nullptr) {
        static const Selector kGetLockRecent = SelectorOf("GetLockRecent");
        static const Selector kGetLockScreen = SelectorOf("GetLockScreen");
        // Each lock is asked for only if the application understands the message, and either one
        // keeps the card out of the recent list.
        if ((_GTN_UNDERSTANDS(application, kGetLockRecent) && Send<intptr_t()>(application, kGetLockRecent) != 0) ||
            (_GTN_UNDERSTANDS(application, kGetLockScreen) && Send<intptr_t()>(application, kGetLockScreen) != 0))
            return;
    }
    // A card already listed keeps its old place and is not moved to the end.
    if (std::find(s.recent.begin(), s.recent.end(), location) != s.recent.end()) return;
    if (s.recent.size() >= kMaxRecentCards) s.recent.erase(s.recent.begin());
    s.recent.push_back(location);
}

ObjectHandle StepHistory(bool forward) {
    HistoryState& s = State();
    if (!forward) s.backwardStep = true;
    // After a removal the cursor may stand one past the end, from where a
    // backward step reaches the last entry.
    while (s.history.size() >= 2) {
        // Counted anew each round, because a missing card shortens the history. Each failed round
        // removes an entry, so the loop ends, at the latest when fewer than two are left.
        const int32_t n = int32_t(s.history.size());
        // Without a position a backward step starts at the newest entry: with A, B, C the cursor
        // becomes 2, then 1, and answers B. A forward step starts before the first and answers A.
        // Both directions wrap around at the ends.
        if (s.cursor < 0 || s.cursor > n) s.cursor = forward ? -1 : n - 1;
        if (forward)
            s.cursor = s.cursor + 1 >= n ? 0 : s.cursor + 1;
        else
            s.cursor = s.cursor - 1 < 0 ? n - 1 : s.cursor - 1;
        const CardLocation entry = s.history[size_t(s.cursor)];
        ObjectHandle card = GetCardByStackIndex(entry.stackIndex, entry.cardId);
        if (card != nullptr) {
            s.stepping = entry;
            return card;
        }
        // Gone: dropped, and the walk goes on from where the step left it.
        s.history.erase(s.history.begin() + s.cursor);
        // With A, B, C and B gone at position 1, erasing leaves A, C. Going forward the cursor
        // drops to 0 so that the next round reaches C at 1; going backward it stays at 1 and the
        // next round reaches A at 0.
        if (forward) --s.cursor;
    }
    return nullptr;
}

bool HasCardHistory() { return !State().history.empty(); }
// Makes the next backward step start from the newest entry again.
void ResetHistoryPosition() { State().cursor = -1; }
// The flag is set by a backward step, even one that finds no card, and stays set until this call.
void ClearHistoryStepFlag() { State().backwardStep = false; }
bool TookBackwardHistoryStep() { return State().backwardStep; }

ObjectHandle GetRecentCard() {
    const CardLocation& previous = State().previous;
    if (previous.stackIndex < 0) return nullptr;
    return GetCardByStackIndex(previous.stackIndex, previous.cardId);
}

// This and the next answer a reference to the live list, which later visits change; a caller that
// needs it to hold still must copy it.
const std::vector<CardLocation>& CardHistory() { return State().history; }
const std::vector<CardLocation>& RecentCardList() { return State().recent; }

std::vector<std::string> HistoryCardNames() {
    std::vector<std::string> names;
    // A copy: looking a card up may open its stack, which records nothing,
    // but the walk must not depend on that.
    const std::vector<CardLocation> history = State().history;
    for (const CardLocation& entry : history) {
        ObjectHandle card = GetCardByStackIndex(entry.stackIndex, entry.cardId);
        // Cards that can no longer be reached are skipped but stay in the history, so the names
        // may be fewer than the entries and do not share their positions.
        if (card == nullptr) continue;
        names.push_back(LongName(card, 2, 1));
        Release(card);
    }
    return names;
}

// ---- Push and pop -----------------------------------------------------------------------

void PushCard(ObjectHandle card) {
    if (card == nullptr) return;
    const CardLocation location = LocationOfCard(card);
    // The same card may be pushed several times, and each push needs a pop of its own.
    if (location.stackIndex >= 0) State().pushed.push_back(location);
}

ObjectHandle PopCard() {
    auto& pushed = State().pushed;
    if (pushed.empty()) return nullptr;
    // Copied before the entry is removed. The entry is used up even if its card cannot be found
    // and null is answered.
    const CardLocation location = pushed.back();
    pushed.pop_back();
    return GetCardByStackIndex(location.stackIndex, location.cardId);
}

size_t PushedCardCount() { return State().pushed.size(); }
bool IsPopNavigating() { return State().popping > 0; }
// On, on, off leaves the depth at 1, still popping; an extra off stays at 0 instead of going
// negative.
void SetPopNavigating(bool on) { State().popping += on ? 1 : (State().popping > 0 ? -1 : 0); }

// ---- The last find ----------------------------------------------------------------------

void RecordFindResult(ObjectHandle field, uint32_t start, uint32_t end) {
    HistoryState& s = State();
    // Cleared before the field is tested, so a null field forgets the last find, and a text that
    // the field cannot supply stays empty.
    s.foundField.clear();
    s.foundChunk.clear();
    s.foundLine.clear();
    s.foundText.clear();
    if (field == nullptr) return;
    const std::string name = LongName(field, 0, 2);
    s.foundField = name;
    unsigned char text[256] = {0};
    if (_GTN_UNDERSTANDS(field, kSelGetChunkDesc)) {
        // The find counts from 0 with the end left out, the description from 1 with the end
        // included: start 4 and end 9 become characters 5 to 9.
        Send<PartChunkDescMethod>(field, kSelGetChunkDesc, int32_t(start + 1), int32_t(end), text);
        s.foundChunk = Counted(text) + " of " + name;
    }
    if (_GTN_UNDERSTANDS(field, kSelGetLineNo) && _GTN_UNDERSTANDS(field, kSelGetLineDesc)) {
        const int32_t line = int32_t(Send<intptr_t(int32_t)>(field, kSelGetLineNo, int32_t(start)));
        // The buffer may still hold the chunk description; its length is reset so that text cannot
        // pass for the line's.
        text[0] = 0;
        Send<PartLineDescMethod>(field, kSelGetLineDesc, line + 1, text);
        s.foundLine = Counted(text);
    }
    if (_GTN_UNDERSTANDS(field, kSelGetTextRange)) {
        // Starts empty and is read back at whatever size the field gave it, so the found text is
        // not bound to 255 bytes. The bytes are copied before the handle is freed.
        Handle range = AllocHandle(0);
        if (range != nullptr) {
            Send<PartTextRangeMethod>(field, kSelGetTextRange, int32_t(start), int32_t(end), range);
            const uint32_t n = GetHandleSize(range);
            if (n != 0) s.foundText.assign(static_cast<const char*>(HandleData(range)), n);
            FreeHandle(range);
        }
    }
    // Cut only now, so the chunk description was built with the full field name. The found text
    // itself is kept whole.
    CutTo79(&s.foundField);
    CutTo79(&s.foundChunk);
    CutTo79(&s.foundLine);
}

const std::string& FoundField() { return State().foundField; }
const std::string& FoundChunk() { return State().foundChunk; }
const std::string& FoundLine() { return State().foundLine; }
const std::string& FoundText() { return State().foundText; }

void ResetCardHistory() {
    // The limit is a setting and outlives the reset. The path table does not, so indexes handed
    // out earlier no longer lead to their stacks.
    const int32_t maxStacks = State().maxStacks;
    State() = HistoryState{};
    State().maxStacks = maxStacks;
}

// ---- Joined to the program ----------------------------------------------------------------

namespace {
// Only the sign counts: a positive step goes forward, zero or a negative one goes back, by one
// card in each case.
ObjectHandle HistoryReferenceCard(int32_t step) { return StepHistory(step > 0); }
}  // namespace

void FillCardHistoryReferences(ReferenceEnvironment* environment) {
    if (environment != nullptr) environment->historyCard = &HistoryReferenceCard;
}

namespace {

// The Recent dialog's view of the recent-card list (positions from 1).
ObjectHandle RecentCardAt(int position) {
    const auto& recent = State().recent;
    if (position < 1 || size_t(position) > recent.size()) return nullptr;
    const CardLocation& entry = recent[size_t(position - 1)];
    return GetCardByStackIndex(entry.stackIndex, entry.cardId);
}
int RecentCount() { return int(State().recent.size()); }
bool RecentExists(int position) {
    // Looks the card up for real, which may open its stack. After the release the pointer is only
    // compared with null, not followed.
    ObjectHandle card = RecentCardAt(position);
    Release(card);
    return card != nullptr;
}
void RecentRemoveAt(int position) {
    auto& recent = State().recent;
    // Entries after the removed one move up by one position, so positions held from before are out
    // of date.
    if (position >= 1 && size_t(position) <= recent.size()) recent.erase(recent.begin() + (position - 1));
}
void RecentGoTo(int position) {
    ObjectHandle card = RecentCardAt(position);
    // The card stays retained until the navigation has returned.
    if (card != nullptr) GoToCard(card, uint16_t(kOpenSendMessages | kOpenCloseOld));
    Release(card);
}
// The entry's card drawn into the cell: a card view of its own shows the
// card at its size, mapped onto the cell.
void RecentDraw(int position, win::HDC dc, const win::RECT& cell) {
    Retained<> card(RecentCardAt(position));
    if (!card || dc == nullptr || CardViewClass == nullptr) return;
    PortRect size{0, 0, 0, 0};
    Send<RectangleMethod>(card.get(), kSelGetRectangle, &size);
    const int width = size.right - size.left, height = size.bottom - size.top;
    // An empty card or cell gives no usable scale, so nothing is drawn.
    if (width <= 0 || height <= 0 || cell.right <= cell.left || cell.bottom <= cell.top) return;
    Retained<> view(reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(CardViewClass, kSelNew)));
    if (!view) return;
    Send<SetModelMethod>(view.get(), kSelSetModel, card.get());
    // Saves the mapping of the caller's device context, which the lines below replace and
    // RestoreDC brings back.
    const int saved = win::SaveDC(dc);
    // This mode scales the two axes separately and must be set before the extents, which fixed
    // modes ignore. A card of 400 by 300 in a cell of 100 by 100 shrinks to a quarter across and a
    // third down.
    win::SetMapMode(dc, win::MM_ANISOTROPIC);
    win::SetWindowOrgEx(dc, size.left, size.top, nullptr);
    win::SetWindowExtEx(dc, width, height, nullptr);
    win::SetViewportOrgEx(dc, cell.left, cell.top, nullptr);
    win::SetViewportExtEx(dc, cell.right - cell.left, cell.bottom - cell.top, nullptr);
    // The view draws into the current port's context, so that is switched to the cell's for this
    // one call and then put back.
    const win::HDC before = SetCurrentPortDC(dc);
    Send<CardViewDrawMethod>(view.get(), kSelDraw, &size);
    SetCurrentPortDC(before);
    win::RestoreDC(dc, saved);
    // Takes the card away from the view while both are still held. The view, declared later, is
    // released before the card.
    Send<SetModelMethod>(view.get(), kSelSetModel, static_cast<ObjectHandle>(nullptr));
}

const RecentCardsHost kRecentCards{&RecentCount, &RecentExists, &RecentRemoveAt, &RecentGoTo, &RecentDraw};

}  // namespace

// From here on visits are recorded and the Recent dialog can read the list. The host table is a
// constant with static lifetime, so handing out its address is enough.
void InstallCardHistory() {
    SetCardVisitHook(&RecordCardVisit);
    SetRecentCardsHost(&kRecentCards);
}
