/*
 * Turns a line-based menu description into a pair of module resources per menu: a template with
 * flags, ids and names, and a table of command records. Parse reads the text into SourceMenu
 * values, CompileMenuTemplates writes them out as bytes, and ReadCommandEntry reads a record back.
 * RegisterMenuResources does this for the built-in menus when the program module lacks them, then
 * adds the name and translation tables made by the three table builders.
 */
#include "ui/menu_resources.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "platform/util/resources.h"
#include "resources/menu_resource_ids.h"
#include "runtime/call.h"
#include "ui/menu_accelerators.h"

namespace {

// For a separator the id and entry stay zero. For a popup the entry carries selector 0 and the
// submenu id as its argument.
struct SourceItem {
    std::string text;
    uint16_t id = 0;
    bool separator = false;
    MenuCommandEntry entry{};
};
struct SourceMenu {
    uint16_t id = 0;
    std::vector<SourceItem> items;
};

// Reads a quoted string with \xHH, \" and \\ escapes.
bool ReadQuoted(const std::string& line, size_t* at, std::string* out) {
    size_t i = *at;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '"') return false;
    ++i;
    out->clear();
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
            const char e = line[i++];
            // Exactly two characters after \x are read as hex, so \x41 gives "A". With fewer than
            // two left on the line, the x itself is kept.
            if (e == 'x' && i + 1 < line.size()) {
                c = char(std::stoi(line.substr(i, 2), nullptr, 16));
                i += 2;
            } else {
                c = e;
            }
        }
        out->push_back(c);
    }
    // Without a closing quote the call fails and the caller's position stays put, though the
    // output string has already been overwritten.
    if (i >= line.size()) return false;
    *at = i + 1;
    return true;
}

std::vector<std::string> Words(const std::string& rest) {
    std::istringstream in(rest);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Takes four characters in single quotes as a class id, or a C-style number: 0x10 is 16 and 010 is
// 8. The whole word must be used up, so 12a fails.
bool Number(const std::string& w, uint32_t* out) {
    if (w.size() == 6 && w.front() == '\'' && w.back() == '\'') {
        *out = ClassIdOf(w.substr(1, 4));
        return true;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(w.c_str(), &end, 0);
    if (end == w.c_str() || *end != 0) return false;
    *out = uint32_t(v);
    return true;
}

// Only a word starting with 0x counts as a ready selector value; a plain 12 is treated as a name,
// like other words.
uint32_t CommandSelector(const std::string& w) {
    uint32_t value = 0;
    if (w.rfind("0x", 0) == 0 && Number(w, &value)) return value;
    return SelectorOf(w.c_str());
}

// Items belong to the latest MENU line. On failure the error gives the line counted from 1, and
// menus read so far stay in the list.
bool Parse(const char* text, std::vector<SourceMenu>* menus, std::string* error) {
    std::istringstream in(text != nullptr ? text : "");
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        if (error) *error = "menu templates line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        std::string body = line;
        // A '#' inside quotes is text.
        if (hash != std::string::npos && body.find('"') == std::string::npos) body = body.substr(0, hash);
        std::vector<std::string> words = Words(body);
        if (words.empty()) continue;
        if (words[0] == "MENU") {
            uint32_t id = 0;
            // Ids become 16-bit values, so 1 to 65535 is the accepted range.
            if (words.size() != 2 || !Number(words[1], &id) || id == 0 || id > 0xFFFF) return fail("bad MENU");
            menus->push_back(SourceMenu{uint16_t(id), {}});
            continue;
        }
        if (menus->empty()) return fail("item before MENU");
        SourceItem item;
        if (words[0] == "SEPARATOR") {
            item.separator = true;
            menus->back().items.push_back(item);
            continue;
        }
        const bool popup = words[0] == "POPUP";
        if (!popup && words[0] != "ITEM") return fail("unknown statement");
        // The name may hold spaces, so it is read from the raw line after the keyword, and only
        // what follows it is split into words.
        size_t at = body.find(words[0]) + words[0].size();
        if (!ReadQuoted(body, &at, &item.text)) return fail("text expected");
        std::vector<std::string> rest = Words(body.substr(at));
        uint32_t id = 0;
        if (rest.empty() || !Number(rest[0], &id) || id == 0 || id > 0xFFFF) return fail("id expected");
        item.id = uint16_t(id);
        if (popup) {
            uint32_t sub = 0;
            if (rest.size() != 2 || !Number(rest[1], &sub)) return fail("submenu id expected");
            item.entry.selector = 0;
            item.entry.argument = sub;
        } else {
            // The words are id, command, argument, check mode, accelerator and an optional
            // "modal". For example, ITEM "Next" 12 goNext 0 1 - gives five words: id 12, argument
            // 0, check mode 1 and no accelerator.
            if (rest.size() < 5 || rest.size() > 6) return fail("command, argument, check and accelerator expected");
            uint32_t argument = 0, check = 0;
            if (!Number(rest[2], &argument) || !Number(rest[3], &check) || check > 2) return fail("bad argument");
            item.entry.selector = CommandSelector(rest[1]);
            item.entry.argument = argument;
            item.entry.checkMode = uint16_t(check);
            // A dash leaves key and modifiers at 0; a written accelerator must yield a nonzero
            // key.
            if (rest[4] != "-") {
                uint8_t key = 0, mods = 0;
                if (!ParseAcceleratorText(rest[4], &key, &mods) || key == 0) return fail("bad accelerator");
                item.entry.key = key;
                item.entry.modifiers = mods;
            }
            if (rest.size() == 6) {
                if (rest[5] != "modal") return fail("\"modal\" expected");
                item.entry.flag = 1;
            }
        }
        menus->back().items.push_back(item);
    }
    return true;
}

// Low byte first: 0x0102 is stored as 02 01.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The length goes in one byte, so the text must fit in 255 bytes. An empty text writes a single 0,
// the same byte that ends the tables below.
void PutCounted(std::vector<uint8_t>& out, const char* text) {
    const size_t n = std::strlen(text);
    out.push_back(uint8_t(n));
    out.insert(out.end(), text, text + n);
}

}  // namespace

MenuCommandEntry ReadCommandEntry(const uint8_t* p, uint32_t index) {
    // The index counts records, not bytes, and is not checked here; the caller must keep it inside
    // the table.
    p += index * kMenuCommandRecordSize;
    auto u32 = [&](int at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
    MenuCommandEntry e{};
    e.selector = u32(0);
    e.argument = u32(4);
    e.checkMode = uint16_t(p[8] | p[9] << 8);
    e.key = p[10];
    e.flag = p[11];
    e.modifiers = uint16_t(p[12] | p[13] << 8);
    return e;
}

// Mirrors ReadCommandEntry byte for byte, so a change to one layout needs the same change in the
// other.
void WriteCommandEntry(const MenuCommandEntry& e, uint8_t* p) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(e.selector >> (8 * i));
    for (int i = 0; i < 4; ++i) p[4 + i] = uint8_t(e.argument >> (8 * i));
    p[8] = uint8_t(e.checkMode);
    p[9] = uint8_t(e.checkMode >> 8);
    p[10] = e.key;
    p[11] = e.flag;
    p[12] = uint8_t(e.modifiers);
    p[13] = uint8_t(e.modifiers >> 8);
}

bool CompileMenuTemplates(const char* text, ModuleHandle module, std::string* error) {
    std::vector<SourceMenu> menus;
    // The whole text is parsed before anything is added, so a syntax error leaves the module as it
    // was.
    if (!Parse(text, &menus, error)) return false;
    for (const SourceMenu& menu : menus) {
        std::vector<uint8_t> tmpl;
        PutU16(tmpl, 0);
        PutU16(tmpl, 0);
        std::vector<uint8_t> table;
        for (size_t i = 0; i < menu.items.size(); ++i) {
            const SourceItem& item = menu.items[i];
            // The last item carries 0x80: three items get 0, 0 and 0x80. An empty menu yields just
            // the four leading zero bytes and an empty table.
            const uint16_t last = i + 1 == menu.items.size() ? 0x80 : 0;
            PutU16(tmpl, last);
            // Id 0 with an empty name stands for a separator; Parse refuses id 0 for named items,
            // so the two can't be confused.
            PutU16(tmpl, item.separator ? 0 : item.id);
            if (!item.separator) tmpl.insert(tmpl.end(), item.text.begin(), item.text.end());
            tmpl.push_back(0);
            // Separators get no record, so table positions skip them: in Cut, separator, Copy, the
            // record of Copy is number 1, not 2.
            if (item.separator) continue;
            uint8_t record[kMenuCommandRecordSize];
            WriteCommandEntry(item.entry, record);
            table.insert(table.end(), record, record + kMenuCommandRecordSize);
        }
        AddModuleResource(module, kMenuTemplateKind, menu.id, nullptr, tmpl.data(), uint32_t(tmpl.size()));
        // Template and table share the menu's id, which is what ties them together.
        AddModuleResource(module, kMenuCommandTableKind, menu.id, nullptr, table.data(), uint32_t(table.size()));
    }
    return true;
}

std::vector<uint8_t> EnglishMenuTableBytes() {
    std::vector<uint8_t> out;
    for (const char* const* n = kEnglishMenuNames; *n != nullptr; ++n) PutCounted(out, *n);
    out.push_back(0);
    return out;
}

// Each entry is a counted name and its 16-bit id: "ab" with id 5 becomes 02 61 62 05 00. A zero
// count ends the table.
std::vector<uint8_t> HyperCardIdTableBytes() {
    std::vector<uint8_t> out;
    for (const HyperCardIdEntry* e = kHyperCardMenuIds; e->name != nullptr; ++e) {
        PutCounted(out, e->name);
        PutU16(out, e->id);
    }
    out.push_back(0);
    return out;
}

// Entries are pairs of counted strings, so a reader must take both before testing for the closing
// 0; an empty replacement is a 0 byte too.
std::vector<uint8_t> HyperCardRenameTableBytes() {
    std::vector<uint8_t> out;
    for (const HyperCardRenameEntry* e = kHyperCardMenuRenames; e->name != nullptr; ++e) {
        PutCounted(out, e->name);
        PutCounted(out, e->replacement);
    }
    out.push_back(0);
    return out;
}

void RegisterMenuResources() {
    ModuleHandle program = GetResourceModule(0);
    // Loading the default menu bar's template is only a probe for templates already in the module;
    // the handle is freed at once.
    if (Handle present = LoadModuleResourceById(program, uint16_t(kDefaultMenubarId), kMenuTemplateKind)) {
        FreeHandle(present);
    } else {
        std::string error;
        CompileMenuTemplates(BuiltinMenuTemplates(), program, &error);
    }
    // The tables are added whether or not the templates were compiled here.
    const std::vector<uint8_t> english = EnglishMenuTableBytes();
    AddModuleResource(program, kMenuNameTableKind, 0, "English", english.data(), uint32_t(english.size()));
    const std::vector<uint8_t> ids = HyperCardIdTableBytes();
    AddModuleResource(program, kMenuTranslationTableKind, 0, "HC2ID", ids.data(), uint32_t(ids.size()));
    const std::vector<uint8_t> renames = HyperCardRenameTableBytes();
    // Both translation tables have the same kind and id 0, so the name alone tells them apart.
    AddModuleResource(program, kMenuTranslationTableKind, 0, "HC2String", renames.data(), uint32_t(renames.size()));
}
