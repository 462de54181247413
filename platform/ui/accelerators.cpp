// Keyboard accelerator tables: made from records or read from resources,
// and matched against key messages.
#include <algorithm>
#include <cctype>
#include <set>
#include "platform/ui/ui_internal.h"

namespace win {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

namespace {

// A handle is the table's own pointer. This set of live tables lets a stale or foreign handle be
// refused by lookup, without reading through it.
std::set<AcceleratorTable*>& Tables() {
    static std::set<AcceleratorTable*> t;
    return t;
}

AcceleratorTable* Live(HACCEL h) { return Tables().count(h) ? h : nullptr; }

bool Down(int vk) { return GetKeyState(vk) < 0; }

// Whether a menu item with the id exists in the menu and is greyed or disabled.
bool Refused(HMENU menu, UINT id) {
    if (!menu) return false;
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // UINT(-1) means the menu has no such item. It must be tested first, since it has the greyed
    // and disabled bits set as well.
    return state != UINT(-1) && (state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return nullptr;
    auto* t = new AcceleratorTable;
    t->entries.assign(entries, entries + count);
    Tables().insert(t);
    return t;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    if (!Live(table)) return FALSE;
    Tables().erase(table);
    delete table;
    return TRUE;
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    ModuleHandle module = reinterpret_cast<ModuleHandle>(instance);
    Handle h = IS_INTRESOURCE(name)
                   ? LoadModuleResourceById(module, uint16_t(reinterpret_cast<uintptr_t>(name)), RT_ACCELERATOR)
                   : LoadModuleResource(module, name, RT_ACCELERATOR);
    if (!h) return nullptr;
    uint32_t size = GetHandleSize(h);
    const auto* b = static_cast<const unsigned char*>(HandleData(h));
    HACCEL result = nullptr;
    // Records of five bytes; a size that is not a whole number of them is damaged.
    if (size > 0 && size % 5 == 0) {
        std::vector<ACCEL> list;
        // Each record is a flag byte, then the key and the command, low byte first: 01 70 00 E8 03
        // gives flags 1, key 0x70 and command 1000.
        for (uint32_t i = 0; i < size; i += 5)
            list.push_back(ACCEL{b[i], WORD(b[i + 1] | (b[i + 2] << 8)), WORD(b[i + 3] | (b[i + 4] << 8))});
        result = CreateAcceleratorTable(list.data(), int(list.size()));
    }
    FreeHandle(h);
    return result;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
    AcceleratorTable* t = Live(table);
    if (!t) return 0;
    // A null buffer asks for the number of entries.
    if (!out) return int(t->entries.size());
    int n = std::min<int>(count, int(t->entries.size()));
    for (int i = 0; i < n; ++i) out[i] = t->entries[size_t(i)];
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    AcceleratorTable* t = Live(table);
    if (!t || !msg || !IsWindow(hwnd)) return 0;
    UINT m = msg->message;
    bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool chr = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !chr) return 0;
    // Bit 29 of a key message's lParam is set while Alt is down.
    bool alt = (msg->lParam & (LPARAM(1) << 29)) != 0;
    bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
    for (const ACCEL& a : t->entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!key || int(msg->wParam) != int(a.key)) continue;
            // Modifiers must match exactly, so an entry for Ctrl+S does not fire on Ctrl+Shift+S.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            // Character entries ignore Shift and Ctrl, which have already shaped the character;
            // Alt shows in the message being WM_SYSCHAR.
            if (!chr || WORD(msg->wParam & 0xFF) != a.key) continue;
            if (((a.fVirt & FALT) != 0) != (m == WM_SYSCHAR)) continue;
        }
        HMENU menu = GetMenu(hwnd);
        // Commands from 0xF000 up are system commands, such as SC_CLOSE, and go out as
        // WM_SYSCOMMAND.
        bool system = a.cmd >= 0xF000;
        if (system) {
            if (!Refused(GetSystemMenu(hwnd, FALSE), a.cmd)) SendMessage(hwnd, WM_SYSCOMMAND, a.cmd, 0);
            return 1;
        }
        // Sent before the greyed test so that the program can bring its menu up to date. The
        // handler may also destroy the window, hence the IsWindow check that follows.
        if (menu) SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        // A greyed or disabled menu item's accelerator is taken but does nothing.
        if (!IsWindow(hwnd) || Refused(menu, a.cmd)) return 1;
        // The 1 in the high word tells the program that the command came from an accelerator; a
        // menu choice has 0 there.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

}  // namespace win
