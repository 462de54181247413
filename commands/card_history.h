// The navigation memory of the program: every card shown in a card window
// joins the back and forth history (at most 200 visits) and, unless
// lockrecent or lockscreen is set, the list of recently seen cards (at most
// 64, each once); the previous visit is the "recent card"; push and pop keep
// a list of their own; the last successful find leaves its field, chunk,
// line and text here; and the File menu's recent-file items are rebuilt from
// the global "recentfiles".
//
// Cards are remembered as {stack index, card id}: the stack index names an
// entry of a table of stack paths, so that a card can be found again after
// its stack was closed. The table keeps at most MaxStacksInCardList paths;
// when it is full the path used longest ago whose stack is not open goes
// (never the stack on screen), and cards remembered by it no longer resolve.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/korvin.h"

struct CardLocation {
    int16_t stackIndex = -1;   // -1: none
    int32_t cardId = -1;
    bool operator==(const CardLocation&) const = default;
};

inline constexpr size_t kMaxHistoryEntries = 200;
inline constexpr size_t kMaxRecentCards = 64;
inline constexpr int32_t kDefaultMaxStacksInCardList = 64;
inline constexpr size_t kMaxFoundText = 79;
inline constexpr int32_t kMaxRecentFileItems = 10;

// ---- Stack indexes
int16_t GetStackIndex(ObjectHandle stack);
// The stack of an index, opened when it is not (retained), or null.
ObjectHandle OpenStackByIndex(int16_t index);
// The card, retained, or null when its stack or the card is gone.
ObjectHandle GetCardByStackIndex(int16_t index, int32_t cardId);
CardLocation LocationOfCard(ObjectHandle card);
// The table's limit (LUMBRA.INI's MaxStacksInCardList; at least 1).
void SetMaxStacksInCardList(int32_t count);
int32_t StackPathCount();

// ---- Visits and the history
// What the navigation calls each time a card view is installed in a card
// window; flag bit 0 asks for the recent-card list too.
void RecordCardVisit(ObjectHandle card, uint16_t flags);
// One step back (false) or forth (true), wrapping; gone cards are dropped
// on the way. Null while fewer than two entries are left. Retained.
ObjectHandle StepHistory(bool forward);
bool HasCardHistory();
// The next backward step starts from the newest visit again.
void ResetHistoryPosition();
// Whether a backward step was taken since the flag was cleared ("go back",
// "go recent card"); the go command reads it.
void ClearHistoryStepFlag();
bool TookBackwardHistoryStep();
// The previous visit's card, retained, or null.
ObjectHandle GetRecentCard();
const std::vector<CardLocation>& CardHistory();
const std::vector<CardLocation>& RecentCardList();
// The long names of the history's cards, in its order (gone cards left out).
std::vector<std::string> HistoryCardNames();

// ---- Push and pop
void PushCard(ObjectHandle card);
// The last pushed card, retained; null when the list is empty or the card is gone.
ObjectHandle PopCard();
size_t PushedCardCount();
// While a pop navigates, pushes are ignored.
bool IsPopNavigating();
void SetPopNavigating(bool on);

// ---- The last find
// With a field: its long name, the found chunk and line (each cut at 79
// characters) and the text between the offsets; without: all emptied.
void RecordFindResult(ObjectHandle field, uint32_t start, uint32_t end);
const std::string& FoundField();
const std::string& FoundChunk();
const std::string& FoundLine();
const std::string& FoundText();

// ---- The recent-files items of the File menu
// Rebuilds them from the global "recentfiles": at most ten items "1: path"
// after a separator, before the menu's last item, the first nine with their
// digit as menu character. False when there is no File menu.
bool BuildRecentFilesMenu();
void ForgetRecentFilesMenu();

// The script engine's "back", "forth" and "recent card": steps of the history.
struct ReferenceEnvironment;
void FillCardHistoryReferences(ReferenceEnvironment* environment);

// Forgets everything (shutdown, tests).
void ResetCardHistory();
// Joins the history to the card navigation (every card shown is recorded)
// and to the Recent dialog.
void InstallCardHistory();
