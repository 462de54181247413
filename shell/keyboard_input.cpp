// Key messages into key events for the command handlers.
#include "shell/keyboard_input.h"

#include "services/char_translation.h"
#include "shell/app_globals.h"
#include "shell/command_handler.h"
#include "shell/main_loop.h"

namespace {

// Turns key messages into typed, burst, Ctrl or special key events and offers them to the command
// handlers. A message is first stored as pending in the shared record, then classified by one of
// two collectors, for characters or for key-downs, which answer how many events came out of it.
// Printable characters already waiting in the queue are gathered into one burst, and the key that
// ends the burst becomes a second event. Reading ahead dispatches messages and so re-enters this
// code on the same record, which is why values are saved and put back around it.
KeyEventRecord g_key = {};

// GetKeyState gives the state that belongs to the message being handled, not the physical state
// now; a negative value means down.
bool SyncDown(int key) { return win::GetKeyState(key) < 0; }

// Asks for the button's state at this moment; the mask leaves out the low bit, which does not say
// that the button is down. Without a configured key the left button counts.
bool PrimaryButtonDown() {
    const int key = AppGlobals.primaryButtonKey != 0 ? AppGlobals.primaryButtonKey : win::VK_LBUTTON;
    return (win::GetAsyncKeyState(key) & 0x8000) != 0;
}

bool IsFunctionKey(int vk) { return vk >= 0x70 && vk <= 0x7F; }

void StorePendingKey(win::UINT message, win::WPARAM wParam) {
    if (message == win::WM_KEYDOWN || message == win::WM_SYSKEYDOWN) {
        g_key.pendingIsCharacter = 0;
        g_key.pendingKeyCode = uint8_t(wParam);
        g_key.pendingCharacter = 0;
    } else {
        // The key code stays that of the key-down that made the character.
        g_key.pendingIsCharacter = 1;
        g_key.pendingCharacter = CharFromWindows(uint8_t(wParam));
    }
    g_key.pendingModifiers = GetModifierBits();
}

// The second event of a key that ended a burst: a character message
// (control character, 127, or with Ctrl) classified as the first event would be.
bool ClassifySecondKey(uint8_t character, uint8_t keyCode, uint16_t modifiers) {
    g_key.second.character = character;
    g_key.second.keyCode = keyCode;
    g_key.second.modifiers = modifiers;
    // Ctrl is tested first, so character 3 with Ctrl held is a Ctrl event and not a special key.
    if (modifiers & kModifierCtrl) {
        g_key.second.kind = kKeyCtrl;
        return true;
    }
    if (character < 32 || character == 127) {
        g_key.second.kind = kKeySpecial;
        return true;
    }
    return false;
}

// Answers 1, or 2 when a burst was ended by another kind of key. With "a", "b" and Return queued,
// the burst holds two characters, the current event becomes kKeyBurst, and the second event is
// kKeySpecial with character 13.
int CollectFromCharacter() {
    g_key.current = {kKeyTyped, g_key.pendingCharacter, g_key.pendingKeyCode, g_key.pendingModifiers};
    g_key.burstCount = 0;
    if (g_key.pendingModifiers & kModifierCtrl) {
        g_key.current.kind = kKeyCtrl;
        return 1;
    }
    if (g_key.pendingCharacter < 32 || g_key.pendingCharacter == 127) {
        g_key.current.kind = kKeySpecial;
        return 1;
    }
    g_key.burstCharacters[0] = g_key.pendingCharacter;
    g_key.burstKeyCodes[0] = g_key.pendingKeyCode;
    g_key.burstModifiers[0] = g_key.pendingModifiers;
    g_key.burstCount = 1;
    // Key-downs dispatched while reading ahead enter the dispatch again.
    const KeyEventFields head = g_key.current;
    const uint8_t headKeyCode = g_key.pendingKeyCode;
    int events = 1;
    // Only input already queued is taken, nothing is waited for; what exceeds kMaxKeyBurst stays
    // in the queue for the next dispatch.
    while (g_key.burstCount < kMaxKeyBurst) {
        win::MSG next;
        bool character = win::PeekMessage(&next, nullptr, win::WM_CHAR, win::WM_CHAR, win::PM_NOREMOVE) != 0;
        if (!character) {
            if (!win::PeekMessage(&next, nullptr, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_NOREMOVE)) break;
            // The key messages before the character are dispatched as usual
            // (their key-downs enter this dispatch again and give no event
            // for a printable key); the character they queue is taken here.
            bool dispatchedDown = false;
            while (!dispatchedDown &&
                   win::PeekMessage(&next, nullptr, win::WM_KEYFIRST, win::WM_KEYLAST, win::PM_REMOVE)) {
                if (next.message == win::WM_CHAR || next.message == win::WM_SYSCHAR) {
                    // Already translated: handle it as the character below.
                    break;
                }
                DispatchAppMessage(&next);
                if (next.message == win::WM_KEYDOWN || next.message == win::WM_SYSKEYDOWN) dispatchedDown = true;
            }
            // After a dispatched key-down, next still holds that key-down, so the character it
            // produced is fetched here; a key that queued none ends the burst.
            if (next.message != win::WM_CHAR &&
                !win::PeekMessage(&next, nullptr, win::WM_CHAR, win::WM_CHAR, win::PM_REMOVE))
                break;
        } else {
            win::PeekMessage(&next, nullptr, win::WM_CHAR, win::WM_CHAR, win::PM_REMOVE);
        }
        const uint8_t c = CharFromWindows(uint8_t(next.wParam));
        const uint16_t modifiers = GetModifierBits();
        if (c >= 32 && c != 127 && !(modifiers & kModifierCtrl)) {
            const int i = g_key.burstCount++;
            g_key.burstCharacters[i] = c;
            g_key.burstKeyCodes[i] = uint8_t(next.wParam);
            g_key.burstModifiers[i] = modifiers;
            continue;
        }
        // A key-down dispatched on the way recorded its key code.
        const uint8_t keyCode = g_key.pendingKeyCode != headKeyCode ? g_key.pendingKeyCode : uint8_t(next.wParam);
        // The ending key is already out of the queue, so it has to be delivered as the second
        // event or it would be lost.
        if (ClassifySecondKey(c, keyCode, modifiers)) events = 2;
        break;
    }
    // Nested dispatches overwrote the current event and the pending key code; both go back to the
    // character that started the burst.
    g_key.current = head;
    g_key.pendingKeyCode = headKeyCode;
    if (g_key.burstCount > 1) g_key.current.kind = kKeyBurst;
    return events;
}

// Answers 0 for keys that give no event at key-down. Plain printable keys, Tab and Return are
// among them, and their event is made from the character message.
int CollectFromKeyDown() {
    const int vk = g_key.pendingKeyCode;
    const uint16_t m = g_key.pendingModifiers;
    const bool ctrl = (m & kModifierCtrl) != 0, alt = (m & kModifierAlt) != 0;
    // Alt alone gives no event here, but Alt together with Ctrl goes on and is treated as Ctrl.
    if (alt && !ctrl) return 0;
    const bool navigation = vk >= 0x21 && vk <= 0x28;
    if (!IsFunctionKey(vk) && !navigation && vk != 0x2E && !ctrl && !alt) return 0;
    if (IsFunctionKey(vk) && (ctrl || alt)) return 0;
    g_key.current = {kKeySpecial, SpecialKeyCode(vk), uint8_t(vk), m};
    if (ctrl) {
        if (vk == win::VK_SPACE) return 0;
        if (vk == win::VK_RETURN) {
            // Ctrl with Return keeps the kind kKeySpecial and is told apart from plain Return by
            // this character.
            g_key.current.character = kSpecialEnter;
            return 1;
        }
        g_key.current.kind = kKeyCtrl;
        return 1;
    }
    // SpecialKeyCode would pass the key code through, and 0x70 would read as the letter p; with 0
    // here, handlers must go by the key code.
    if (IsFunctionKey(vk)) g_key.current.character = 0;
    return 1;
}

// True means that the handler took the event; a null handler counts as a refusal.
bool SendKeyEvent(ObjectHandle handler, const KeyEventFields& event) {
    if (handler == nullptr) return false;
    switch (event.kind) {
    case kKeyTyped:
        return Send<KeyMethod>(handler, kSelKeyPressed, event.character, event.modifiers, event.keyCode) != 0;
    case kKeyBurst:
        // The burst comes from the shared arrays, not from the event passed in, so it must be sent
        // before another key refills them.
        return Send<KeysMethod>(handler, kSelKeysPressed, g_key.burstCharacters, g_key.burstModifiers,
                                g_key.burstKeyCodes, g_key.burstCount) != 0;
    case kKeyCtrl:
        return Send<KeyMethod>(handler, kSelCommandKeyPressed, event.character, event.modifiers, event.keyCode) != 0;
    default:
        return Send<KeyMethod>(handler, kSelSpecialKey, event.character, event.modifiers, event.keyCode) != 0;
    }
}

// The second handler is asked only if the first refuses, and the beep sounds only if both do.
void OfferEvent(ObjectHandle current, ObjectHandle other, const KeyEventFields& event) {
    if (SendKeyEvent(current, event)) return;
    if (SendKeyEvent(other, event)) return;
    win::MessageBeep(0);
}

}  // namespace

// Refers to the live record, which changes with the next key; copy what has to be kept.
const KeyEventRecord& LastKeyEvent() { return g_key; }

// Keys are ignored while the primary mouse button is down. True means that an event was made and
// offered, even if both handlers refused it.
bool DispatchKeyEvent(win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (PrimaryButtonDown()) return false;
    StorePendingKey(message, wParam);
    const int events = g_key.pendingIsCharacter ? CollectFromCharacter() : CollectFromKeyDown();
    if (events == 0) return false;
    // The burst's read-ahead may have dispatched other keys: the event is
    // taken as it stands now.
    const KeyEventFields first = g_key.current, second = g_key.second;
    // Looked up once, after the reading ahead, so both events go to the same two handlers even if
    // the first changes the target. The references are released at the end.
    ObjectHandle current = CurrentCommandTarget();
    ObjectHandle other = OtherSlotHandler();
    OfferEvent(current, other, first);
    if (events == 2) {
        // The record is set to the second event only now, so that LastKeyEvent matches the event
        // being handled.
        g_key.current = second;
        OfferEvent(current, other, second);
    }
    Release(other);
    Release(current);
    return true;
}

uint16_t GetModifierBits() {
    uint16_t bits = 0;
    if (SyncDown(win::VK_CONTROL)) bits |= kModifierCtrl;
    if (SyncDown(win::VK_SHIFT)) bits |= kModifierShift;
    if (SyncDown(win::VK_MENU)) bits |= kModifierAlt;
    return bits;
}

// Code 0x70 gives 1 and 0x7E gives 15; codes outside that range give 0.
int16_t FunctionKeyNumber(int vk) { return vk >= 0x70 && vk <= 0x7E ? int16_t(vk - 0x70 + 1) : 0; }

// Codes without an entry are returned unchanged, so 0x41 gives 65, a capital A, whether or not
// Shift is down.
uint8_t SpecialKeyCode(int vk) {
    switch (vk) {
    case 0x09: return 9;
    case 0x0D: return 13;
    case 0x21: return 11;
    case 0x22: return 12;
    case 0x23: return 4;
    case 0x24: return 1;
    case 0x25: return 28;
    case 0x26: return 30;
    case 0x27: return 29;
    case 0x28: return 31;
    case 0x2E: return 127;
    case 0x2F: case 0xDB: return '?';
    case 0x6B: case 0xBB: return '+';
    case 0x6D: case 0xBD: return '-';
    default: return uint8_t(vk);
    }
}

// A button message waiting in the queue counts as a release, even if the button is down again by
// now. It is left in the queue for its normal handling.
bool IsMouseStillDown() {
    win::MSG m;
    if (win::PeekMessage(&m, nullptr, win::WM_LBUTTONDOWN, win::WM_MBUTTONDBLCLK, win::PM_NOREMOVE)) return false;
    return PrimaryButtonDown();
}
