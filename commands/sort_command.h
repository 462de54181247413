// The sort command: reorders the cards of the current stack by the value
// of an expression evaluated once on each card, then shows the first card.
//   sort [marked] [cards] [ascending | descending]
//        [text | numeric | international | datetime] by expression
// A card on which the expression fails sorts before every card with a key
// (after, descending); equal keys keep the cards' order (reversed,
// descending); "marked" sorts the marked cards into the places marked cards
// held and leaves the others where they are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum SortKeyType : int16_t {
    kSortText = 0,
    kSortNumeric = 1,
    kSortInternational = 2,
    kSortDateTime = 3,
};

// One card's key: `failed` when the expression failed there, `skipped` for
// an unmarked card of a marked sort.
struct SortEntry {
    int32_t cardNumber = 0;   // before sorting, from 0
    bool failed = false;
    bool skipped = false;
    std::string key;
};

// Orders the entries as the command does (the unskipped ones among
// themselves, the skipped ones staying in place).
void SortEntries(std::vector<SortEntry>* entries, SortKeyType type, bool descending);
// Negative when a sorts before b in ascending order, by key then card number.
int CompareSortEntries(const SortEntry& a, const SortEntry& b, SortKeyType type);

void SortCommand();
void InstallSortCommand();
