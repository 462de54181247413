/*
 * Finds a menu command by its text and runs it, trying one source of names after another until an
 * item turns up. DoMenuByName drives the search: it maps the name to another name or to a command
 * id through tables of counted strings, looks the result up in the current bar and then in the
 * system menu root, and hands the item to its own command method. Most tables are read from
 * resources at the time of use, but the user language's table stays in g_language together with
 * its library. Bars, menus and items come back from the lookups with a reference that has to be
 * released here.
 */
#include "ui/menu_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/sys/library.h"
#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "resources/menu_resource_ids.h"
#include "shell/app_globals.h"
#include "ui/menu_objects.h"
#include "ui/menu_road.h"
#include "ui/menu_root.h"
#include "ui/menu_views.h"

namespace {

// Compares byte by byte after lowering the case, so the lengths must agree and a character of
// several bytes gets no folding as a whole. The casts matter: tolower is undefined for a negative
// char other than EOF.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Copies the resource into a vector and frees the handle at once, so callers have no handle to
// look after. A missing resource and an empty one both give an empty table, which the walks below
// treat as a table without names.
std::vector<uint8_t> TableResource(uint16_t kind, const char* name, ModuleHandle module = nullptr) {
    std::vector<uint8_t> bytes;
    Handle h = LoadModuleResource(module, name, kind);
    if (h == nullptr) return bytes;
    const auto* p = static_cast<const uint8_t*>(HandleData(h));
    bytes.assign(p, p + GetHandleSize(h));
    FreeHandle(h);
    return bytes;
}

// Walks counted strings (each optionally followed by `extra` bytes) to the
// zero length byte, never past the table's end.
template <class F>
void Walk(const std::vector<uint8_t>& table, size_t extra, F each) {
    // The callback gets the string's index, its text and the offset just past it, where the extra
    // bytes begin; answering false ends the walk. With extra 2, the bytes 3 'C' 'u' 't' 7 0 give
    // index 0, "Cut" and offset 4, and the next string starts at 6.
    size_t at = 0;
    int index = 0;
    while (at < table.size() && table[at] != 0) {
        const size_t n = table[at];
        // The string and its extra bytes must fit as a whole, so a callback may read the extra
        // bytes without a check of its own.
        if (at + 1 + n + extra > table.size()) return;
        const std::string text(reinterpret_cast<const char*>(&table[at + 1]), n);
        if (!each(index++, text, at + 1 + n)) return;
        at += 1 + n + extra;
    }
}

std::string Language(const char* selector) {
    // English is the fallback for a missing application, one that doesn't know the selector, and
    // an empty answer, so callers can use the result as a table name without testing it.
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf(selector))) return "English";
    auto h = reinterpret_cast<Handle>(Send<intptr_t(uint8_t)>(TheApplication, SelectorOf(selector), uint8_t(0)));
    if (h == nullptr || GetHandleSize(h) == 0) return "English";
    // The application keeps its languages as counted strings.
    const auto* counted = static_cast<const unsigned char*>(HandleData(h));
    // The length byte is held to what the handle really contains, so a count larger than the data
    // can't cause a read past its end.
    const size_t length = std::min<size_t>(counted[0], GetHandleSize(h) - 1);
    const std::string text(reinterpret_cast<const char*>(counted + 1), length);
    return text.empty() ? "English" : text;
}

// The caller's `otherwise` decides what an application without the selector means. DoMenuByName
// picks values that skip the translation steps in that case.
bool AppFlag(const char* selector, bool otherwise) {
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf(selector))) return otherwise;
    return Send<intptr_t()>(TheApplication, SelectorOf(selector)) != 0;
}

ObjectHandle Menubar() {
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf("GetMenubar"))) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetMenubar")));
}

bool DoMenuItem(ObjectHandle item, const std::string& name) {
    return MenuItemDoCommand(item, true, "\"" + name + "\"");
}

// Searches the current bar first, then the menus under the system menu root one by one. The answer
// tells that an item was found, not what its command did, so a found item that refuses to run
// still ends the caller's search.
bool DoMenuItemByName(ObjectHandle bar, const std::string& name) {
    if (name.empty()) return false;
    ObjectHandle item = MenuViewItemByName(bar, name);
    if (item == nullptr) {
        ObjectHandle root = SystemMenuRoot();
        unsigned char counted[256];
        // A counted string has one length byte, so a name of 300 bytes is looked up by its first
        // 255.
        counted[0] = uint8_t(name.size() > 255 ? 255 : name.size());
        std::memcpy(counted + 1, name.data(), counted[0]);
        const int32_t menus = root != nullptr && MenuClass != nullptr
                                  ? int32_t(Send<SubObjectCountMethod>(root, kSelGetSubObjectCount, MenuClass))
                                  : 0;
        // The loop stops once an item is found, but the menu that held it is still released in
        // that round. The item has a reference of its own and outlives it.
        for (int32_t i = 0; i < menus && item == nullptr; ++i) {
            auto menu = reinterpret_cast<ObjectHandle>(
                Send<SubObjectByNumberMethod>(root, kSelGetSubObjectByNumber, MenuClass, intptr_t(0), i));
            if (menu != nullptr)
                item = reinterpret_cast<ObjectHandle>(
                    Send<SubObjectByNameMethod>(menu, kSelGetSubObjectByName, MenuItemClass, intptr_t(0), counted));
            Release(menu);
        }
    }
    if (item == nullptr) return false;
    DoMenuItem(item, name);
    Release(item);
    return true;
}

// Same order as the search by name: bar first, then the root. The item's own name, not the text
// the user asked for, becomes the quoted parameter of the command.
bool DoMenuItemById(ObjectHandle bar, uint32_t id) {
    ObjectHandle item = MenuViewItemByOSID(bar, id, nullptr);
    if (item == nullptr) item = MenuRootItemByOSID(SystemMenuRoot(), id);
    if (item == nullptr) return false;
    DoMenuItem(item, ObjectName(item));
    Release(item);
    return true;
}

// The language library: "<user language>.LGX", a resource library beside
// the program, and the "MenuTable" named after the language in it; kept
// until the user language changes.
struct LanguageLibrary {
    win::HINSTANCE library = nullptr;
    std::vector<uint8_t> table;
};
LanguageLibrary g_language;

// A language name may only name a file beside the program: at most 31
// characters, no folder separators, not hidden, no control characters.
bool UsableLanguageName(const std::string& name) {
    if (name.empty() || name.size() > kMaxLanguageNameLength || name[0] == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\' || uint8_t(c) < ' ') return false;
    return true;
}

std::string ProgramFolder() {
    char path[1024] = {};
    const int n = win::GetModuleFileName(nullptr, path, int(sizeof path));
    const std::string program(path, size_t(n > 0 ? n : 0));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

bool LoadLanguageLibrary(const std::string& language) {
    // The old library goes first, so each failing path below leaves g_language empty instead of
    // holding the table of another language.
    FreeLanguageLibrary();
    const std::string name = language.substr(0, kMaxLanguageNameLength);
    if (!UsableLanguageName(name)) return false;
    win::HINSTANCE library = win::LoadLibrary((ProgramFolder() + "/" + name + ".LGX").c_str());
    if (win::IsLoadError(library)) return false;
    std::vector<uint8_t> table = TableResource(kMenuNameTableKind, name.c_str(), win::GetResourceModuleOf(library));
    if (table.empty()) {
        // A library without a usable table is let go again, so g_language holds either a library
        // with a non-empty table or nothing.
        win::FreeLibrary(library);
        return false;
    }
    g_language = LanguageLibrary{library, std::move(table)};
    return true;
}

// The user language's table, (re)loading the library when none is loaded or
// the language changed since; empty when none loads.
const std::vector<uint8_t>& UserLanguageTable() {
    // While no library is loaded, each call tries again. The changed flag is cleared before
    // loading, so one change of language causes one reload of a library that loads well.
    if (g_language.library == nullptr || AppFlag("GetUserLanguageChanged", false)) {
        if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, SelectorOf("SetUserLanguageChanged")))
            Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("SetUserLanguageChanged"), uint8_t(0));
        LoadLanguageLibrary(Language("GetUserLanguage"));
    }
    return g_language.table;
}

}  // namespace

void FreeLanguageLibrary() {
    // The usage count is asked first, so a module that is no longer loaded isn't freed a second
    // time. Resetting the record also empties the table, which makes the next translation load
    // again.
    if (g_language.library != nullptr && win::GetModuleUsage(g_language.library) > 0)
        win::FreeLibrary(g_language.library);
    g_language = LanguageLibrary{};
}

bool TranslateMenuName(const std::vector<uint8_t>& source, const std::vector<uint8_t>& destination,
                       const std::string& name, std::string* out) {
    // Works by position in two walks. If the source holds "Cut", "Copy", "Paste" and the name is
    // "copy", the first walk finds index 1 and the second takes the destination's string 1. The
    // two tables must therefore list their items in the same order.
    int found = -1;
    Walk(source, 0, [&](int index, const std::string& text, size_t) {
        if (!SameName(text, name)) return true;
        found = index;
        return false;
    });
    if (found < 0) return false;
    if (out != nullptr) out->clear();
    Walk(destination, 0, [&](int index, const std::string& text, size_t) {
        if (index != found) return true;
        if (out != nullptr) *out = text;
        return false;
    });
    return true;
}

int32_t HyperCardMenuCommand(const std::string& name) {
    int32_t id = -1;
    const std::vector<uint8_t> table = TableResource(kMenuTranslationTableKind, "HC2ID");
    Walk(table, 2, [&](int, const std::string& text, size_t after) {
        if (!SameName(text, name)) return true;
        // The two bytes after the name are a signed 16-bit number, low byte first: 0x34 0x12 gives
        // 0x1234, or 4660. Walk has already checked that both bytes lie inside the table.
        id = int16_t(uint16_t(table[after] | table[after + 1] << 8));
        return false;
    });
    return id;
}

bool HyperCardMenuRename(const std::string& name, std::string* out) {
    const std::vector<uint8_t> table = TableResource(kMenuTranslationTableKind, "HC2String");
    // The table holds pairs of counted strings, name and replacement, which Walk can't step
    // through because the second part has a varying length. Both parts are checked against the
    // table's end before they are used.
    size_t at = 0;
    while (at < table.size() && table[at] != 0) {
        const size_t n = table[at];
        if (at + 1 + n >= table.size()) return false;
        const std::string first(reinterpret_cast<const char*>(&table[at + 1]), n);
        const size_t second = at + 1 + n;
        const size_t m = table[second];
        if (second + 1 + m > table.size()) return false;
        if (SameName(first, name)) {
            if (out != nullptr) out->assign(reinterpret_cast<const char*>(&table[second + 1]), m);
            return true;
        }
        at = second + 1 + m;
    }
    return false;
}

bool DoSystemMenuItem(const std::string& name) {
    if (AppGlobals.frame == nullptr) return false;
    win::HMENU menu = win::GetSystemMenu(AppGlobals.frame, win::FALSE);
    if (menu == nullptr) return false;
    const int n = win::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        const win::UINT id = win::GetMenuItemID(menu, i);
        // Separators have id 0 and entries that open a submenu give -1; neither can be sent as a
        // command.
        if (id == 0 || id == win::UINT(-1)) continue;
        char buffer[256] = {};
        win::GetMenuString(menu, win::UINT(i), buffer, 255, win::MF_BYPOSITION);
        std::string text(buffer);
        // Reduces the menu's text to what a script would write: "&Close\tAlt+F4" first loses the
        // tab and the shortcut, then the first ampersand. An ampersand at the very end stays,
        // since it marks no letter.
        const size_t tab = text.find('\t');
        if (tab != std::string::npos) text.resize(tab);
        for (size_t k = 0; k + 1 < text.size(); ++k)
            if (text[k] == '&') {
                text.erase(k, 1);
                break;
            }
        if (!SameName(text, name)) continue;
        win::SendMessage(AppGlobals.frame, win::WM_SYSCOMMAND, win::WPARAM(id), 0);
        return true;
    }
    return false;
}

int32_t DoMenuByName(const std::string& name) {
    ObjectHandle bar = Menubar();
    if (bar == nullptr) return 0;
    int32_t answer = 0;
    if (!AppFlag("UserLanguageIsDefault", true)) {
        std::string translated;
        // The table is copied, so it doesn't depend on g_language while the item's command runs.
        const std::vector<uint8_t> user = UserLanguageTable();
        const std::vector<uint8_t> menu = TableResource(kMenuNameTableKind, Language("GetMenuLanguage").c_str());
        // A destination table that is too short gives an empty translation, which DoMenuItemByName
        // refuses, so the search goes on with the untranslated name.
        if (TranslateMenuName(user, menu, name, &translated) && DoMenuItemByName(bar, translated)) answer = 1;
    }
    if (answer == 0 && DoMenuItemByName(bar, name)) answer = 1;
    if (answer == 0 && !AppFlag("IsEnglishLanguage", true)) {
        std::string translated;
        const std::vector<uint8_t> english = TableResource(kMenuNameTableKind, "English");
        const std::vector<uint8_t> menu = TableResource(kMenuNameTableKind, Language("GetMenuLanguage").c_str());
        if (TranslateMenuName(english, menu, name, &translated) && DoMenuItemByName(bar, translated)) answer = 1;
    }
    if (answer == 0) {
        const int32_t id = HyperCardMenuCommand(name);
        // Id 0 marks a known item without a counterpart. The answer -1 also keeps the rename table
        // and the system menu from being tried, as those steps run for answer 0.
        if (id == 0) answer = -1;
        else if (id > 0 && DoMenuItemById(bar, uint32_t(id))) answer = 1;
    }
    if (answer == 0) {
        std::string replacement;
        if (HyperCardMenuRename(name, &replacement) && DoMenuItemByName(bar, replacement)) answer = 1;
    }
    Release(bar);
    if (answer == 0 && DoSystemMenuItem(name)) answer = 1;
    return answer;
}

// The names are copied out, so the caller holds no references to the menus. An empty list also
// stands for a missing application or a missing bar.
std::vector<std::string> MenuBarMenuNames() {
    std::vector<std::string> names;
    ObjectHandle bar = Menubar();
    if (bar == nullptr) return names;
    const auto count = int32_t(Send<SubObjectCountMethod>(bar, kSelGetSubObjectCount, MenuViewClass));
    for (int32_t i = 0; i < count; ++i) {
        auto menu = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(bar, kSelGetSubObjectByNumber, MenuClass, intptr_t(0), i));
        if (menu != nullptr) names.push_back(ObjectName(menu));
        Release(menu);
    }
    Release(bar);
    return names;
}
