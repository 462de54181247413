/*
 * Runs push and pop over the remembered-card list, taking operands from the shared scanner. Push
 * finds a card and adds it, unless a pop is navigating at that moment. Pop takes a card off, then
 * either goes to it or stores its long name through a destination, depending on whether the
 * statement ends after the card word.
 */
#include "commands/push_pop_commands.h"

#include "commands/card_history.h"
#include "commands/command_errors.h"
#include "objects/persistent_operations.h"
#include "platform/util/scope_exit.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/command_table.h"
#include "script/destinations.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/vocabulary.h"
#include "shell/card_navigation.h"

namespace {

// An else ends the statement too, as in a one-line if, where push may stand without an operand.
bool AtStatementEnd() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

// Owns what the storing form of pop has parsed, so a raised error releases it as well.
struct PopState {
    ChunkList* chunks = nullptr;
    ScriptValue value{kValueNone, {}, nullptr};
    Destination destination{kDestinationNone, 0, nullptr, {0}};
    ~PopState() {
        ReleaseDestination(&destination);
        FreeChunkList(chunks);
        DiscardValue(&value);
    }
};

}  // namespace

void PushCommand() {
    Retained<> card;
    if (AcceptWord(kWordRecent)) {
        AcceptCardWord();
        card.reset(GetRecentCard());
        // With no recent card the command ends quietly, unlike the other forms, which raise an
        // error.
        if (card.get() == nullptr) return;
    } else {
        const unsigned char* start = TokenStart();
        if (AtStatementEnd() || (AcceptCardWord() && AtStatementEnd())) {
            card.reset(GetThisCardObject());
        } else {
            // The card word may begin a longer reference such as card 3, so the whole operand is
            // read again from its start.
            RescanFrom(start);
            card.reset(ResolveGoDestination(false));
        }
        if (card.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
    }
    if (!IsPopNavigating()) PushCard(card.get());
}

void PopCommand() {
    if (!AcceptCardWord()) RaiseScriptError(kErrCardsExpected);
    Retained<> card(PopCard());
    // When the list yields nothing, this card stands in.
    if (card.get() == nullptr) card.reset(GetThisCardObject());
    if (card.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
    if (AtStatementEnd()) {
        SetPopNavigating(true);
        // The flag is cleared on leaving the scope, even when the navigation raises; otherwise
        // later pushes would stay ignored.
        auto done = ScopeExit([] { SetPopNavigating(false); });
        GoToCard(card.get(), uint16_t(kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld));
        return;
    }
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrCantUnderstandLocation);
    const int16_t preposition = LookupPreposition(TheTokenState.word);
    if (preposition < 0) RaiseScriptError(kErrCantUnderstandLocation);
    NextToken();
    PopState state;
    // A chunk such as word 2 of comes before its container, so the chain is parsed first.
    state.chunks = ParseChunkChain(nullptr, false, false);
    if (!ParseDestination(&state.destination, false)) RaiseScriptError(kErrContainerExpected);
    unsigned char name[256] = {0};
    Send<GetLongNameMethod>(card.get(), kSelGetLongName, uint8_t(2), int16_t(1), name);
    SetValueText(&state.value, name, false);
    if (int32_t error = StoreIntoDestination(&state.destination, state.chunks, &state.value, preposition, false);
        error != 0)
        RaiseScriptError(error);
}

void InstallPushPopCommands() {
    InstallBuiltinCommandBody(kWordPush, &PushCommand);
    InstallBuiltinCommandBody(kWordPop, &PopCommand);
}
