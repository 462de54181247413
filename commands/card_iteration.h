// What the commands that walk every card of a stack share (sort, mark):
// the stack they work on, this card put back after each card of the stack
// was made this card in turn, and the rest of a statement skipped.
#pragma once
#include "runtime/retained.h"
#include "script/object_path.h"
#include "script/scanner.h"
#include "shell/card_navigation.h"
#include "shell/views.h"

// The stack of the current card view, else the stack of this card; retained.
inline ObjectHandle CurrentStackForCommands() {
    ObjectHandle stack = GetCurrentStack();
    return stack != nullptr ? stack : GetCurrentStackObject();
}

// Holds this card as it was; on leaving, this card goes back to the card
// view when it was the card view's card, else to the card it was.
class ThisCardScope {
public:
    ThisCardScope() : saved_(GetThisCardObject()) {}
    ~ThisCardScope() {
        Retained<> view(GetCurrentCardView());
        ObjectHandle viewCard = view.get() != nullptr ? AsView(view.get())->model : nullptr;
        SetThisCardObject(saved_.get() == viewCard ? nullptr : saved_.get());
    }
    ThisCardScope(const ThisCardScope&) = delete;
    ThisCardScope& operator=(const ThisCardScope&) = delete;

private:
    Retained<> saved_;
};

// Reads tokens up to the end of the statement (its line, or an "else").
inline void SkipRestOfStatement() {
    while (TheTokenState.tokenCode != kTokenEndOfLine && TheTokenState.tokenCode != kTokenElse) {
        const unsigned char* before = TheTokenState.scanPosition;
        NextToken();
        if (TheTokenState.scanPosition == before) break;
    }
}
