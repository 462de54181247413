/*
 * Matches key presses against two current accelerator tables and hands the owning item to an
 * installed runner. Window messages arrive through TranslateMenuAccelerator and script keys
 * through DispatchAcceleratorChar; both reduce their input to a key and a modifier mask and meet
 * in DispatchAccelerator, which searches the global table before the local one. The same key codes
 * are turned into label text and back. SetAcceleratorRunner has to be called before a match has
 * any effect, though a matched key counts as taken without it.
 */
#include "ui/menu_accelerators.h"

#include <cctype>
#include <cstring>

#include "platform/ui/ui.h"
#include "shell/app_globals.h"

namespace {

AcceleratorTable* g_global = nullptr;
AcceleratorTable* g_local = nullptr;
AcceleratorRunner g_runner = nullptr;

struct KeyName {
    const char* name;
    uint8_t key;
};
// The key names of labels and of the "accelerator" property, in table order.
const KeyName kKeyNames[] = {
    {"Back", 0x08}, {"Tab", 0x09},   {"Space", 0x20}, {"PgUp", 0x21}, {"PgDn", 0x22}, {"End", 0x23},
    {"Left", 0x25}, {"Up", 0x26},    {"Right", 0x27}, {"Down", 0x28}, {"Home", 0x24}, {"Ins", 0x2D},
    {"Del", 0x2E},  {"NUM0", 0x60},  {"NUM1", 0x61},  {"NUM2", 0x62}, {"NUM3", 0x63}, {"NUM4", 0x64},
    {"NUM5", 0x65}, {"NUM6", 0x66},  {"NUM7", 0x67},  {"NUM8", 0x68}, {"NUM9", 0x69}, {"*", 0x6A},
    {"+", 0x6B},    {"-", 0x6D},     {",", 0x6E},     {"/", 0x6F},
};

AcceleratorTable* Table(AcceleratorTable* table) { return table != nullptr ? table : g_global; }

// Linear search for an exact match of key and modifiers. The pointer leads into the vector, so it
// holds good until an entry is added or erased.
const AcceleratorEntry* Find(const AcceleratorTable* table, uint8_t key, uint8_t modifiers) {
    if (table == nullptr) return nullptr;
    for (const AcceleratorEntry& e : table->entries)
        if (e.key == key && e.modifiers == modifiers) return &e;
    return nullptr;
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Covers the digit and letter keys, so that callers can leave typing alone: Shift+A (0x41) is
// refused as an accelerator, while Ctrl+A goes on to the lookup.
bool IsTypingKey(uint8_t key) { return key >= 0x30 && key <= 0x5F; }

void Run(win::HWND frame, const AcceleratorEntry& entry) {
    if (g_runner != nullptr) g_runner(frame, entry.view, entry.item);
}

}  // namespace

AcceleratorTable* NewAcceleratorTable() { return new AcceleratorTable(); }

void DisposeAcceleratorTable(AcceleratorTable* table) {
    if (table == nullptr) return;
    if (g_global == table) g_global = nullptr;
    if (g_local == table) g_local = nullptr;
    delete table;
}

void SetGlobalAccelerators(AcceleratorTable* table) { g_global = table; }
void SetLocalAccelerators(AcceleratorTable* table) { g_local = table; }
AcceleratorTable* GlobalAccelerators() { return g_global; }
AcceleratorTable* LocalAccelerators() { return g_local; }

bool AddAcceleratorEntry(AcceleratorTable* table, ObjectHandle view, ObjectHandle item, uint8_t key,
                         uint8_t modifiers, uint8_t flag) {
    table = Table(table);
    if (table == nullptr) return false;
    // The owner test comes before the item's old entry is touched, so a refused combination leaves
    // the item with the key it had.
    if (const AcceleratorEntry* owner = Find(table, key, modifiers)) return owner->item == item;
    for (AcceleratorEntry& e : table->entries) {
        if (e.item != item) continue;
        e = AcceleratorEntry{key, modifiers, flag, item, view};
        return true;
    }
    if (table->Count() >= table->capacity) table->capacity = uint16_t(table->capacity + kAcceleratorGrowth);
    table->entries.push_back(AcceleratorEntry{key, modifiers, flag, item, view});
    return true;
}

bool RemoveAccelerators(AcceleratorTable* table, ObjectHandle view, ObjectHandle item) {
    if (table == nullptr) return false;
    bool removed = false;
    // The index moves past kept entries alone; after an erase the next entry has slid into
    // position i and must be examined there.
    for (size_t i = 0; i < table->entries.size();) {
        const AcceleratorEntry& e = table->entries[i];
        if (e.view != view || (item != nullptr && e.item != item)) {
            ++i;
            continue;
        }
        const uint32_t before = table->Count();
        table->entries.erase(table->entries.begin() + long(i));
        // Gives back one growth step: with capacity 40 and 20 entries before the erase, 39 < 40
        // lowers it to 20, while 21 entries keep it at 40. A capacity of 20 stays, since before is
        // at least 1.
        if (before + 19 < table->capacity) table->capacity = uint16_t(table->capacity - kAcceleratorGrowth);
        removed = true;
    }
    return removed;
}

std::string FormatAcceleratorText(uint8_t key, uint8_t modifiers) {
    std::string text;
    if (modifiers & kAccelCtrl) text += "Ctrl+";
    if (modifiers & kAccelAlt) text += "Alt+";
    if (modifiers & kAccelShift) text += "Shift+";
    if (key == 0) return text;
    if (key >= 0x70 && key <= 0x87) return text + "F" + std::to_string(key - 0x6F);
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return text + k.name;
    return text + char(key);
}

// Cuts the text at the plus signs: the words before the last part set modifier bits and the last
// part names the key, so "Ctrl+Shift+F5" gives both modifiers and 0x74. Text ending in a
// separating plus, such as "Ctrl+", succeeds with key 0. The outputs are written on success alone,
// and either may be null.
bool ParseAcceleratorText(const std::string& given, uint8_t* key, uint8_t* modifiers) {
    const std::string text = Upper(given);
    uint8_t mods = 0;
    size_t at = 0;
    std::string last;
    while (true) {
        const size_t plus = text.find('+', at);
        if (plus == std::string::npos) {
            last = text.substr(at);
            break;
        }
        // A "+" right after a "+" is the key itself (Ctrl++).
        if (plus == at && at > 0) {
            last = text.substr(at);
            break;
        }
        const std::string word = text.substr(at, plus - at);
        if (word == "CTRL") mods |= kAccelCtrl;
        else if (word == "ALT") mods |= kAccelAlt;
        else if (word == "SHIFT") mods |= kAccelShift;
        at = plus + 1;
        if (at >= text.size()) {
            last.clear();
            break;
        }
    }
    uint8_t k = 0;
    if (last.size() >= 2 && last[0] == 'F') {
        int number = 0;
        for (size_t i = 1; i < last.size(); ++i) {
            // The bound on number stops a long run of digits before it can overflow the int.
            if (!std::isdigit(static_cast<unsigned char>(last[i])) || number > 100) return false;
            number = number * 10 + (last[i] - '0');
        }
        // F1 to F24: the keys 0x70 to 0x87 (FormatAcceleratorText writes all
        // of them, so all of them read back).
        if (number < 1 || number > 24) return false;
        k = uint8_t(0x6F + number);
    } else if (!last.empty()) {
        // The first character is the fallback; a full match in the name table replaces it, so
        // "Del" becomes 0x2E and not the letter D.
        k = uint8_t(last[0]);
        for (const KeyName& n : kKeyNames)
            if (Upper(n.name) == last) {
                k = n.key;
                break;
            }
    }
    if (key != nullptr) *key = k;
    if (modifiers != nullptr) *modifiers = mods;
    return true;
}

bool TranslateMenuAccelerator(win::HWND frame, win::MSG* message) {
    if (message == nullptr) return false;
    if (message->message != win::WM_KEYDOWN && message->message != win::WM_SYSKEYDOWN) return false;
    const auto key = uint8_t(message->wParam & 0xFF);
    if (key == win::VK_SHIFT || key == win::VK_CONTROL || key == win::VK_MENU) return false;
    uint8_t mods = 0;
    if (win::GetKeyState(win::VK_CONTROL) < 0) mods |= kAccelCtrl;
    if (win::GetKeyState(win::VK_SHIFT) < 0) mods |= kAccelShift;
    // Alt is taken from the message itself: bit 29 of lParam is the context code, set while Alt is
    // held.
    if ((uint32_t(message->lParam) & (1u << 29)) != 0) mods |= kAccelAlt;
    if ((mods == 0 || mods == kAccelShift) && IsTypingKey(key)) return false;
    return DispatchAccelerator(key, mods, frame != nullptr ? frame : AppGlobals.frame, message->hwnd);
}

bool DispatchAcceleratorChar(uint8_t character, uint16_t modifierBits, uint16_t keyCode) {
    // Letters are raised to capitals because the virtual-key codes of A to Z equal the capital
    // characters.
    const uint8_t key = character != 0 ? uint8_t(std::toupper(character)) : uint8_t(keyCode);
    uint8_t mods = 0;
    if (modifierBits & 0x100) mods |= kAccelCtrl;
    if (modifierBits & 0x200) mods |= kAccelShift;
    if (modifierBits & 0x800) mods |= kAccelAlt;
    if (mods == kAccelShift && IsTypingKey(key)) return false;
    return DispatchAccelerator(key, mods, OwnerWindow(), OwnerWindow());
}

// Escape in a modal dialog and Alt+F4 are settled before either table is searched, so entries for
// them are not reached. Both count as taken even when there is no window to close.
bool DispatchAccelerator(uint8_t key, uint8_t modifiers, win::HWND frame, win::HWND messageWindow) {
    const bool modal = AppGlobals.modalCount > 0;
    if (modal && key == win::VK_ESCAPE && modifiers == 0) {
        if (messageWindow != nullptr) win::SendMessage(messageWindow, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
        return true;
    }
    if (key == win::VK_F4 && modifiers == kAccelAlt) {
        win::HWND target = modal ? messageWindow : frame;
        if (target != nullptr) win::SendMessage(target, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
        return true;
    }
    if (const AcceleratorEntry* e = Find(g_global, key, modifiers)) {
        // During a modal dialog a global entry with flag 0 is passed over and the local table
        // still gets its turn; a local entry with flag 0 ends the search with false.
        if (!modal || e->flag != 0) {
            // The copy keeps the call independent of the vector, whose elements move or vanish
            // when entries are added or erased.
            const AcceleratorEntry copy = *e;
            Run(frame, copy);
            return true;
        }
    }
    if (const AcceleratorEntry* e = Find(g_local, key, modifiers)) {
        if (modal && e->flag == 0) return false;
        const AcceleratorEntry copy = *e;
        Run(frame, copy);
        return true;
    }
    return false;
}

void SetAcceleratorRunner(AcceleratorRunner runner) { g_runner = runner; }
