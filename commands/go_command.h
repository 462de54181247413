// The go command: to a card, background, stack, back, forth, the recent
// card or home; in the current card window or in a new document, palette or
// dialog window. A destination that is not there is no script error: "the
// result" says "No such card" (or "Cancel" when the user cancelled the
// search for a missing stack).
#pragma once
#include <cstdint>

// The new-window clause after "with" or "in" (that word already read):
// ["a"] "new" ["invisible"] ["palette" | "dialog"] "window", then the
// options: "style" expression with an optional ["with"] "name" expression,
// or ["with"] "name" expression.
struct NewWindowClause {
    uint16_t style = 0x0FFF;   // kind in the high nibble; 0xFFF: no style named
    bool invisible = false;
    bool hasName = false;
    unsigned char name[256] = {0};   // counted
};
// 0, or the error: 108 "'in new window' expected", 102 "window style
// expected", 188 "object name expected". "invisible" is read only when
// `readInvisible` is set.
int32_t ParseNewWindowClause(NewWindowClause* clause, bool readInvisible);

// The style words of new windows ("standard" 0 ... "nosizezoom" 7), without
// regard to case; false when the text names none.
bool LookupWindowStyleName(const unsigned char* counted, uint16_t* style);

void GoCommand();
void InstallGoCommand();
