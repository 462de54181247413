/*
 * Carries out scripted locking, mouse, typing and selection commands. They read their operands
 * from the shared scanner and reach the application through an optional host table, with fallbacks
 * where an entry is null. Lock, click and drag keep the scanner's place around what they send,
 * because handlers may run scripts of their own. Click remembers the previous click to build a
 * click count, while drag derives its position from elapsed ticks. Select first reads its operand
 * as written, then evaluates it and scans the resulting text as an operand.
 */
#include "commands/script_input_commands.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "commands/key_delivery.h"
#include "objects/component_base.h"
#include "platform/util/ticks.h"
#include "platform/win/win.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/message_path.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/user_break.h"
#include "script/vocabulary.h"
#include "shell/command_handler.h"

namespace {

// SelectData of a card part: (chunks, preposition) -> 0 or an error number.
using PartSelectDataMethod = intptr_t(ChunkList* chunks, uint16_t preposition);

// How far apart two clicks may be and still count together.
constexpr int32_t kClickSlop = 3;
constexpr uint32_t kTicksPerSecond = 60;

// Held as a pointer, not a copy, so the host must outlive its use here.
const ScriptInputHost* Host = nullptr;

// Tests the host and the entry together, so callers can ask about an entry before any host is set.
template <class Entry>
bool Has(Entry ScriptInputHost::*entry) {
    return Host != nullptr && Host->*entry != nullptr;
}

int32_t DefaultCounts[2] = {0, 0};   // screen, recent

// A host entry takes over all four properties. Without it, messages and error dialogs are plain
// switches, while screen and recent count nested locks.
void SetLock(LockProperty property, bool lock) {
    if (Has(&ScriptInputHost::setLock)) {
        Host->setLock(property, lock);
        return;
    }
    switch (property) {
    case LockProperty::Messages: SetSystemMessagesHeld(lock); return;
    case LockProperty::ErrorDialogs: SetLockErrorDialogs(lock); return;
    case LockProperty::Screen:
    case LockProperty::Recent: {
        int32_t& count = DefaultCounts[property == LockProperty::Screen ? 0 : 1];
        // Two locks and one unlock leave 1, so the lock still holds; an unlock at 0 stays at 0
        // instead of going negative.
        count = lock ? count + 1 : (count > 0 ? count - 1 : 0);
        return;
    }
    }
}

int32_t ScreenLockCount() {
    return Has(&ScriptInputHost::screenLockCount) ? Host->screenLockCount() : DefaultCounts[0];
}

void SendToCardWindow(const std::string& text) {
    if (Has(&ScriptInputHost::sendToCardWindow)) {
        Host->sendToCardWindow(text);
        return;
    }
    // Without card windows the card itself hears it.
    MessageRef card = GetThisCard();
    if (card) DeliverMessageText(card.get(), text, kSendSystem);
}

struct LockWord {
    const unsigned char* word;
    LockProperty property;
    const char* message;   // the word as sent
};

// Returns the property and sets the word for the message; raises an error when no lockable
// property stands at the scanner.
LockProperty ReadLockProperty(const char** messageWord) {
    static const LockWord kWords[] = {
        {kWordScreen, LockProperty::Screen, "screen"},
        {kWordRecent, LockProperty::Recent, "recent"},
        {kWordMessages, LockProperty::Messages, "messages"},
        {kWordErrorDialogs, LockProperty::ErrorDialogs, "errordialogs"},
    };
    for (const LockWord& w : kWords) {
        if (AcceptWord(w.word)) {
            *messageWord = w.message;
            return w.property;
        }
    }
    // The two-word spelling error dialogs means the same as the single word, and both send the
    // single word.
    if (TokenIsWord(kWordError)) {
        const unsigned char* start = TokenStart();
        NextToken();
        if (AcceptWord(kWordDialogs)) {
            *messageWord = "errordialogs";
            return LockProperty::ErrorDialogs;
        }
        RescanFrom(start);
    }
    RaiseScriptError(kErrCantLockProperty);
}

// The operands are read in full before anything is sent or changed, so a syntax error leaves the
// lock state alone.
void LockOrUnlock(bool lock) {
    const char* word = nullptr;
    LockProperty property = ReadLockProperty(&word);
    if (!lock && property == LockProperty::Screen && AcceptWord(kWordWith)) {
        // Both words are optional, so the effect may follow with directly.
        AcceptWord(kWordVisual);
        AcceptWord(kWordEffect);
        ObjectHandle effect = Has(&ScriptInputHost::readVisualEffect) ? Host->readVisualEffect() : nullptr;
        if (effect == nullptr) RaiseScriptError(kErrVisualEffectExpected);
        // Only the unlock that releases the screen shows an effect.
        if (ScreenLockCount() == 1 && Has(&ScriptInputHost::queueUnlockEffect))
            Host->queueUnlockEffect(effect);
        else if (Has(&ScriptInputHost::releaseVisualEffect))
            Host->releaseVisualEffect(effect);
    }
    ClearResult();
    {
        // Handlers of the message can move the scanner, so its place in this statement is kept
        // across the send.
        ScannerPlace place;
        SendToCardWindow(std::string(lock ? "lock \"" : "unlock \"") + word + "\"\r");
    }
    // The property changes after the message, so the message's handlers still run under the old
    // state.
    SetLock(property, lock);
}

// The card view, held for one command.
Retained<> CurrentCardView() {
    return Retained<>(Has(&ScriptInputHost::currentCardView) ? Host->currentCardView() : nullptr);
}

void Mouse(ObjectHandle view, Selector selector, PortPoint point, uint32_t press) {
    if (view != nullptr) Send<intptr_t(PortPoint, uint32_t)>(view, selector, point, press);
}

// The flag any marks that a click has been recorded, since a tick value of 0 could be a real time.
struct ClickMemory {
    bool any = false;
    uint32_t ticks = 0;
    PortPoint point{0, 0};
    int32_t count = 0;
};
ClickMemory LastClick;

uint32_t DoubleClickTicks() {
    if (Has(&ScriptInputHost::doubleClickTicks)) return Host->doubleClickTicks();
    // Converts milliseconds to ticks, rounding down: 500 ms gives 500 * 60 / 1000 = 30 ticks.
    return uint32_t(win::GetDoubleClickTime()) * kTicksPerSecond / 1000;
}

PortPoint ReadPoint() { return EvaluatePoint(); }

// TypeCommand sends these codes as kSelSpecialKey and other nonzero codes as kSelKeyPressed.
bool IsSpecialKeyCharacter(unsigned char c) {
    return c == 1 || c == 4 || c == 11 || c == 12 || (c >= 28 && c <= 31) || c == 127;
}

// What select reads: the preposition, the chunks and the object.
struct SelectTarget {
    ChunkList* chunks = nullptr;
    ObjectHandle object = nullptr;
    ~SelectTarget() { Clear(); }
    void Clear() {
        FreeChunkList(chunks);
        chunks = nullptr;
        Release(object);
        object = nullptr;
    }
};

// "text of" or "data of", each needing its of.
bool TextOrDataRead = false;
// Once text or data has been taken, a missing of is an error rather than a simple false.
bool AcceptTextOrDataOf() {
    if (!AcceptWord(kWordText) && !AcceptWord(kWordData)) return false;
    if (!AcceptWord(kWordOf)) RaiseScriptError(kErrOfExpected);
    TextOrDataRead = true;
    return true;
}

// A chunk chain and a container at the scanner; raises when none is there.
void ReadSelectTarget(SelectTarget* target) {
    // Reset for each attempt, so a failed reading cannot influence how ReadSelection judges the
    // next one.
    TextOrDataRead = false;
    // The words may stand before the container alone, as in text of field 1, or after a chunk, as
    // in word 2 of text of field 1.
    if (!AcceptTextOrDataOf()) {
        target->chunks = ParseChunkChain(nullptr, false, false);
        AcceptTextOrDataOf();
    }
    int16_t kind = 0;
    target->object = ResolveContainerOrValue(&kind);
    if (target->object == nullptr) RaiseScriptError(kErrObjectReferenceExpected);
}

// Turns a script error into false: the pending error is cleared, partly read operands are freed
// and the scanner goes back, so another reading can start clean. Other exceptions pass through.
bool TryReadSelectTarget(SelectTarget* target) {
    const unsigned char* start = TokenStart();
    try {
        ReadSelectTarget(target);
        return true;
    } catch (const ScriptError&) {
        ClearPendingError();
        target->Clear();
        RescanFrom(start);
        return false;
    }
}

void DeselectAll() {
    if (Has(&ScriptInputHost::deselectAll)) Host->deselectAll();
}

// The operand of select at the scanner: a chunk or the text of a container
// (a target), else a part selected as an object; false, with the scanner
// back, when it is neither. A container without chunks, text of or a
// preposition is a part to select as an object.
bool ReadSelection(SelectTarget* target, bool hadPreposition, ObjectHandle* part) {
    const unsigned char* start = TokenStart();
    if (TryReadSelectTarget(target)) {
        // A bare container is given up here and read again as a part, because nothing in the
        // statement asked for its text.
        if (target->chunks != nullptr || hadPreposition || TextOrDataRead) return true;
        target->Clear();
        RescanFrom(start);
    }
    // A preposition places a selection in text, so it rules out selecting the part as an object.
    if (hadPreposition) return false;
    ObjectHandle found = nullptr;
    if (TryResolvePart(&found) == 0 && found != nullptr) {
        *part = found;
        return true;
    }
    // A failed lookup may still have set found, so the reference is dropped before the scanner
    // goes back.
    Release(found);
    ClearPendingError();
    RescanFrom(start);
    return false;
}

}  // namespace

void SetScriptInputHost(const ScriptInputHost* host) { Host = host; }

int32_t DefaultLockCount(LockProperty property) {
    return property == LockProperty::Screen ? DefaultCounts[0] : property == LockProperty::Recent ? DefaultCounts[1] : 0;
}

void ForgetSyntheticClick() { LastClick = ClickMemory{}; }

PortPoint InterpolatePoint(PortPoint from, PortPoint to, int64_t distance) {
    double dh = double(to.h) - from.h, dv = double(to.v) - from.v;
    double length = std::sqrt(dh * dh + dv * dv);
    // Rounding must never carry the point past the end.
    if (distance <= 0) return from;
    // Equal points have length 0 and leave here for a positive distance, so the division below
    // never sees zero.
    if (double(distance) >= length) return to;
    double t = double(distance) / length;
    // PortPoint takes the vertical value first. From h 0, v 0 to h 30, v 40 the length is 50, so a
    // distance of 25 gives t = 0.5 and the point h 15, v 20.
    return PortPoint{int16_t(std::lround(from.v + dv * t)), int16_t(std::lround(from.h + dh * t))};
}

void LockCommand() { LockOrUnlock(true); }
void UnlockCommand() { LockOrUnlock(false); }

void ClickCommand() {
    if (!AcceptWord(kWordAt)) RaiseScriptError(kErrAtExpected);
    PortPoint point = ReadPoint();
    uint16_t modifiers = ReadModifierKeys();
    uint32_t now = GetTicks();
    // The count grows only when the click is soon enough and within 3 pixels of the previous click
    // on both axes. Quick clicks at h 100, 103 and 106 on one line count 1, 2, 3, though the last
    // is 6 from the first; one at 104 right after 100 starts again at 1. Unsigned subtraction
    // keeps the interval right when the tick counter wraps.
    if (!LastClick.any || now - LastClick.ticks > DoubleClickTicks() ||
        std::abs(int32_t(point.h) - LastClick.point.h) > kClickSlop ||
        std::abs(int32_t(point.v) - LastClick.point.v) > kClickSlop)
        LastClick.count = 1;
    else
        ++LastClick.count;
    LastClick.any = true;
    LastClick.ticks = now;
    LastClick.point = point;
    const Retained<> view = CurrentCardView();
    // The click is already remembered by now, so it counts towards the next one even without a
    // card view.
    if (!view) return;
    ScannerPlace place;
    // The count goes in the high 16 bits: a double click without modifiers sends 0x00020000. The
    // mouse up carries the modifiers alone.
    Mouse(view.get(), kSelMouseDown, point, modifiers | (uint32_t(uint16_t(LastClick.count)) << 16));
    Mouse(view.get(), kSelMouseUp, point, modifiers);
}

void DragCommand() {
    if (!AcceptWord(kWordFrom)) RaiseScriptError(kErrFromExpected);
    PortPoint from = ReadPoint();
    if (!AcceptWord(kWordTo)) RaiseScriptError(kErrToExpected);
    PortPoint to = ReadPoint();
    uint16_t modifiers = ReadModifierKeys();
    // The clock starts before the mouse down is sent, so time spent in its handlers counts towards
    // the distance travelled.
    uint32_t start = GetTicks();
    int32_t speed = Has(&ScriptInputHost::dragSpeed) ? Host->dragSpeed() : 0;
    const Retained<> view = CurrentCardView();
    ScannerPlace place;
    // A drag is sent as a single click and neither reads nor changes the click memory.
    Mouse(view.get(), kSelMouseDown, from, modifiers | (1u << 16));
    bool stillSent = false;
    int32_t breakCode = 0;
    if (speed > 0) {
        for (;;) {
            // Distance follows elapsed time, not the number of steps, so slow handlers make longer
            // steps rather than a slower drag. At 120 pixels per second, 30 ticks give 60 pixels.
            // The 64-bit product keeps long drags from overflowing.
            int64_t distance = int64_t(GetTicks() - start) * speed / int64_t(kTicksPerSecond);
            PortPoint at = InterpolatePoint(from, to, distance);
            // The end point is left to the mouse up, so no still-down is sent there from this
            // loop.
            if (at.h == to.h && at.v == to.v) break;
            Mouse(view.get(), kSelMouseStillDown, at, modifiers);
            stillSent = true;
            if ((breakCode = PollUserBreak()) != 0) break;
        }
    }
    // Polled here as well, so a drag without steps can also be interrupted.
    if (breakCode == 0) breakCode = PollUserBreak();
    if (breakCode != 0) {
        // The scanner returns to this statement before the error is raised.
        place.Restore();
        RaiseScriptError(breakCode);
    }
    // At least one still-down goes out between down and up, even when the speed is 0 or the end
    // was reached before the first step.
    if (!stillSent) Mouse(view.get(), kSelMouseStillDown, from, modifiers);
    Mouse(view.get(), kSelMouseUp, to, modifiers);
}

void TypeCommand() {
    unsigned char text[256];
    EvaluateString(text);
    uint16_t modifiers = ReadModifierKeys();
    // The first byte is the length, at most 255. The wider counter can pass 255, where a byte
    // would wrap to 0 and loop forever.
    for (uint32_t i = 1; i <= text[0]; ++i) {
        unsigned char c = text[i];
        if (c == 0) continue;
        DeliverKeyToHandlers(IsSpecialKeyCharacter(c) ? kSelSpecialKey : kSelKeyPressed, c, c, modifiers);
    }
}

void SelectCommand() {
    if (TheTokenState.tokenCode == kTokenEmpty) {
        NextToken();
        DeselectAll();
        return;
    }
    // Stays -1 when no preposition is written; ids from 0 up are real ones.
    int16_t preposition = -1;
    if (TheTokenState.tokenCode == kTokenWord) {
        preposition = LookupPreposition(TheTokenState.word);
        if (preposition >= 0) NextToken();
    }
    SelectTarget target;
    ObjectHandle part = nullptr;
    if (!ReadSelection(&target, preposition >= 0, &part)) {
        // The operand's value: empty deselects, a text is read as the operand.
        EvaluateFactor();
        // An empty value deselects even when a preposition came before it.
        if (ResultRegister.kind == kValueNone || IsValueBlank(&ResultRegister)) {
            DeselectAll();
            return;
        }
        std::vector<unsigned char> buffer(kMaxValueTextLength + 2);
        uint32_t length = CopyValueToScanBuffer(&ResultRegister, buffer.data(), uint32_t(buffer.size()));
        buffer.resize(length + 2);
        // The statement's place is saved while the scanner runs over the value's text. If a
        // variable holds word 2 of field 1, selecting the variable acts as if those words were
        // written. This happens once; text that is no operand raises an error.
        ScannerPlace place;
        StartScanning(buffer.data());
        bool found = ReadSelection(&target, preposition >= 0, &part);
        // Restored before the error check, so the scanner no longer points into the local buffer
        // when the command leaves.
        place.Restore();
        if (!found) RaiseScriptError(kErrObjectExpected);
    }
    if (target.object != nullptr) {
        // Objects whose class lacks SelectData give an error instead of being sent an unknown
        // message. Without a written preposition, into is used.
        intptr_t error = _GTN_CLASSUNDERSTANDS(ClassOf(target.object), kSelSelectData)
                             ? Send<PartSelectDataMethod>(target.object, kSelSelectData, target.chunks,
                                                          uint16_t(preposition < 0 ? IntoPrepositionId() : preposition))
                             : intptr_t(kErrObjectExpected);
        target.Clear();
        if (error != 0) RaiseScriptError(int32_t(error));
        return;
    }
    // A part the current card view does not show is left unselected, without an error.
    if (Has(&ScriptInputHost::showsPart) && Host->showsPart(part) && Has(&ScriptInputHost::selectPartAsObject))
        Host->selectPartAsObject(part);
    // ReadSelection handed over a reference to the part, which ends here whether or not it was
    // selected.
    Release(part);
}

void InstallScriptInputCommands() {
    InstallBuiltinCommandBody(kWordLock, &LockCommand);
    InstallBuiltinCommandBody(kWordUnlock, &UnlockCommand);
    InstallBuiltinCommandBody(kWordClick, &ClickCommand);
    InstallBuiltinCommandBody(kWordDrag, &DragCommand);
    InstallBuiltinCommandBody(kWordType, &TypeCommand);
    InstallBuiltinCommandBody(kWordSelect, &SelectCommand);
}
