/*
 * Printing of cards, parts and texts, from scripts and from the print dialog. The command tries
 * its forms in a fixed order, going back to the first word after each one that does not fit. The
 * card forms all end in PrintCards, which steps through the stack by real navigation and then
 * returns to the card it began on. The shared print state says whether a job is running and
 * whether it should outlast the call; the dialog uses it to put all copies into one job.
 */
#include "commands/print_command.h"

#include <algorithm>

#include "commands/card_iteration.h"
#include "commands/command_errors.h"
#include "commands/print_state.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "parts/text_field.h"
#include "platform/util/owned_memory.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/user_break.h"
#include "script/vocabulary.h"
#include "shell/card_navigation.h"
#include "shell/program_launch.h"
#include "stackdb/keva.h"
#include "ui/print_job.h"
#include "ui/print_outs.h"

namespace {

constexpr int16_t kNextCardWrapping = 5;
constexpr uint16_t kCardStepFlags = kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld;


bool AtEndOfStatement() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

// Any two opposite corners will do. Points at h 100, v 50 and h 20, v 80 give top 50, left 20,
// bottom 80, right 100.
PortRect AreaBetween(PortPoint a, PortPoint b) {
    return PortRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// "from" point "to" point, after "from" was read.
PortRect ReadArea() {
    const PortPoint from = EvaluatePoint();
    if (!AcceptWord(kWordTo)) RaiseScriptError(kErrToExpected);
    const PortPoint to = EvaluatePoint();
    return AreaBetween(from, to);
}

bool PrintFieldText(Handle text) { return PrintTextPages(text, ApplicationPrintTextStyle(), nullptr, false, false); }

// The forms after "print", in the order they are tried.
void PrintCommand() {
    // 1. all cards, marked cards.
    if (AcceptWord(kWordAll)) {
        if (!AcceptCardsWord()) RaiseScriptError(kErrCardsExpected);
        // A count of 0 stands for all cards, and -1 below for the marked ones.
        PrintCards(0, nullptr);
        return;
    }
    if (AcceptWord(kWordMarked)) {
        if (!AcceptCardsWord()) RaiseScriptError(kErrCardsExpected);
        PrintCards(-1, nullptr);
        return;
    }
    // 2. "card" alone, or with an area.
    const unsigned char* start = TokenStart();
    // "card" may also begin a reference, as in "print card 3". When neither the end nor "from"
    // follows, the scanner returns to the word for the later forms.
    if (AcceptCardWord()) {
        if (AtEndOfStatement()) {
            PrintCards(1, nullptr);
            return;
        }
        if (AcceptWord(kWordFrom)) {
            const PortRect area = ReadArea();
            PrintCards(1, &area);
            return;
        }
        RescanFrom(start);
    }
    // 3. count "card(s)"; 4. a card reference when the count is no number.
    int32_t count = 0;
    if (TryEvaluateInteger(&count) == 0) {
        // "cards" is accepted after any number, "card" only after 1.
        const bool word = count == 1 ? (AcceptCardWord() || AcceptCardsWord()) : AcceptCardsWord();
        if (word) {
            PrintCards(count, nullptr);
            return;
        }
        // A number without a card word may begin a text such as 3 + 4, so it is read again from
        // the start by the forms below.
        RescanFrom(start);
    } else {
        // The failed evaluation left an error pending and may have moved the scanner; both are put
        // right before the next form is tried.
        ClearPendingError();
        RescanFrom(start);
        ObjectHandle found = nullptr;
        if (TryResolveCard(&found) == 0 && found != nullptr) {
            Retained<> card(found);
            PortRect area{};
            const bool withArea = AcceptWord(kWordFrom);
            // The area is read before going to the card, so a faulty area raises while the current
            // card is still the old one.
            if (withArea) area = ReadArea();
            GoToCard(card.get(), 0);
            PrintCards(1, withArea ? &area : nullptr);
            return;
        }
        Release(found);
        ClearPendingError();
        RescanFrom(start);
    }
    // 5. a report: nothing to print.
    if (AcceptWord(kWordReport)) return;
    // 6. a part alone: its own print operation.
    ObjectHandle found = nullptr;
    if (TryResolvePart(&found) == 0 && found != nullptr) {
        Retained<> part(found);
        // A part prints itself only when nothing follows its reference. Otherwise the words are
        // read again as a text, as in a field followed by "with" and a program.
        if (AtEndOfStatement()) {
            if (Send<intptr_t()>(part.get(), kSelPrint) == 0) RaiseScriptError(kErrCantPrintObject);
            return;
        }
    } else {
        Release(found);
    }
    ClearPendingError();
    RescanFrom(start);
    // 7. a text, printed or handed to a program.
    OwnedHandle text(EvaluateHandle());
    if (AcceptWord(kWordWith)) {
        unsigned char program[256] = {};
        EvaluateString(program);
        unsigned char document[256] = {};
        const uint32_t size = text.get() != nullptr ? GetHandleSize(text.get()) : 0;
        // A counted string holds at most 255 bytes, so a text of 300 is cut to 255. An empty or
        // missing text gives an empty document name.
        document[0] = uint8_t(std::min<uint32_t>(size, 255));
        if (document[0] > 0) CopyBytes(HandleData(text.get()), document + 1, document[0]);
        LaunchWithDocument(program, document);
        return;
    }
    if (text.get() != nullptr) PrintTextPages(text.get(), ApplicationPrintTextStyle(), nullptr, false, false);
}

}  // namespace

namespace {
void EndCardPrintJob() { EndImagePrint(); }
}  // namespace

// A count above 0 is that number of cards from the current one on, 0 is every card, -1 the marked
// cards; lower counts do nothing.
void PrintCards(int32_t count, const PortRect* area) {
    if (count < -1 || !HasCurrentCardView()) return;
    ScriptPrintState& state = PrintState();
    // A single card starts a job here only while printing is held open. Any other count needs a
    // job for its run, unless one is already running.
    if (!state.jobStarted && (state.printingOpen || count != 1)) {
        if (!BeginImagePrint(state.dialogWanted)) return;
        state.jobStarted = true;
    }
    Retained<> first(ThisCardOfNavigation());
    int32_t printed = 0;
    for (;;) {
        Retained<> view(GetCurrentCardView());
        Retained<> card(ThisCardOfNavigation());
        if (!view || !card) break;
        // Unmarked cards are still stepped over, so the walk goes on past them.
        const bool wanted = count != -1 || Send<intptr_t()>(card.get(), kSelGetMarked) != 0;
        if (wanted && !PrintObjectImage(view.get(), area)) break;
        // Leaves before any navigation, so printing one card does not change the current card.
        if (count == 1) break;
        if (CheckUserBreak()) break;
        if (!GoToRelativeCard(kNextCardWrapping, false, kCardStepFlags)) break;
        // Counts steps, not images. A count of 3 prints, steps, prints, steps, prints, steps, and
        // stops with 3 steps taken. For 0 and -1 the walk stops when it is back at the first card.
        ++printed;
        Retained<> now(ThisCardOfNavigation());
        if (count <= 0 ? now.get() == first.get() : printed >= count) break;
    }
    // One card has not moved, and a job it started belongs to the printing held open, so there is
    // nothing to undo.
    if (count == 1) return;
    // A job is ended here only when printing is not held open; otherwise later calls go on using
    // it.
    if (!state.printingOpen && state.jobStarted) {
        EndImagePrint();
        state.jobStarted = false;
    }
    Retained<> now(ThisCardOfNavigation());
    if (first && now.get() != first.get()) GoToCard(first.get(), kCardStepFlags);
}

void PrintCardsThroughDialog() {
    if (!HasCurrentCardView()) return;
    Retained<> first(ThisCardOfNavigation());
    if (!first) return;
    Retained<> stack(CurrentStackForCommands());
    // Without a stack the count is 0, and the command ends before the dialog is shown.
    const int32_t count = stack ? int32_t(_GTN_GETCARDCOUNT(stack.get())) : 0;
    if (count < 1) return;
    PrintChoice choice;
    // Card numbers start at 0 in the stack and at 1 in the dialog.
    if (!PrintDialog(count, int(_GTN_GETCARDNUMBER(first.get(), 0)) + 1, &choice)) return;
    // One job for every copy, as "open printing" keeps one across commands.
    ScriptPrintState& state = PrintState();
    // The flag is raised so that PrintCards leaves the job running between copies; the old value
    // decides whether it is closed afterwards.
    const bool wasOpen = state.printingOpen;
    state.printingOpen = true;
    for (int copy = 0; copy < choice.copies; ++copy) {
        if (choice.range == PrintChoice::kAllCards) {
            PrintCards(0, nullptr);
        } else if (choice.range == PrintChoice::kCurrentCard) {
            PrintCards(1, nullptr);
        } else {
            // The end is held at or above the start: with 10 cards, 8 to 3 becomes 8 to 8 and
            // prints one card, while 0 to 99 becomes 1 to 10.
            const int32_t from = std::clamp<int32_t>(choice.from, 1, count);
            const int32_t to = std::clamp<int32_t>(choice.to, from, count);
            Retained<> start(reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
                stack.get(), kSelGetSubObjectByNumber, CardClass, intptr_t(0), from - 1)));
            if (!start) break;
            Retained<> now(ThisCardOfNavigation());
            // PrintCards begins at the current card, so the range's first card must be current
            // before each copy.
            if (now.get() != start.get()) GoToCard(start.get(), kCardStepFlags);
            PrintCards(to - from + 1, nullptr);
        }
        if (!state.jobStarted) break;   // the job could not start, or failed
    }
    // Printing that was already open stays open for the commands that follow.
    if (!wasOpen) CloseScriptPrinting();
    Retained<> now(ThisCardOfNavigation());
    if (now.get() != first.get()) GoToCard(first.get(), kCardStepFlags);
}

void InstallPrintCommand() {
    InstallBuiltinCommandBody(kWordPrint, &PrintCommand);
    // Besides the command, two functions are handed out for use elsewhere: one prints a field's
    // text, the other ends a card print job.
    SetFieldTextPrinter(&PrintFieldText);
    SetEndCardPrintJob(&EndCardPrintJob);
}
