/*
 * Keeps string tables and binary resources in memory, grouped by module, and hands out copies of
 * them. A null module handle stands for the program's own module; others are created on request
 * and live until FreeResourceModules. Lookups by name or number end in FindById or FindByName, and
 * the load calls copy what was found into a fresh handle or a counted string. Message text goes to
 * an installed hook or, without one, to the terminal.
 */
#include "platform/util/resources.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/util/case_tables.h"
#include "platform/util/charset.h"

namespace {

// An id of 0 marks a resource known by name only; FindById never finds it.
struct ModuleResource {
    uint16_t kind;
    uint16_t id;
    std::string name;
    std::vector<uint8_t> bytes;
};

}  // namespace

struct ResourceModule {
    std::string name;
    // Holds the callers' pointers, not copies, so the texts must stay valid as long as the module
    // may be asked for them.
    std::map<uint16_t, const char*> strings;
    std::vector<ModuleResource> resources;
};

namespace {

ResourceModule programModule;
// Handles are the addresses of these modules. Each is allocated on its own so that its address
// stays the same when the vector grows.
std::vector<std::unique_ptr<ResourceModule>> addedModules;
MessageTextHook messageHook = nullptr;

ResourceModule& ModuleOf(ModuleHandle module) { return module == nullptr ? programModule : *module; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter where char is signed: characters above 127 would otherwise become
        // negative indexes.
        if (LowerCaseTable[uint8_t(a[i])] != LowerCaseTable[uint8_t(b[i])]) return false;
    }
    return true;
}

// "#123" names resource number 123; answers 0 for any other name.
uint16_t NumberInName(const char* name) {
    if (name == nullptr || name[0] != '#' || name[1] == '\0') return 0;
    uint32_t value = 0;
    for (const char* p = name + 1; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + uint32_t(*p - '0');
        // Refuses numbers beyond 16 bits and keeps the sum from overflowing. "#70000" thus answers
        // 0 and is looked up as an ordinary name, as "#0" and "#12a" are.
        if (value > 0xFFFF) return 0;
    }
    return uint16_t(value);
}

const ModuleResource* FindById(ModuleHandle module, uint16_t id, uint16_t kind) {
    if (id == 0) return nullptr;
    for (const ModuleResource& r : ModuleOf(module).resources) {
        if (r.kind == kind && r.id == id) return &r;
    }
    return nullptr;
}

const ModuleResource* FindByName(ModuleHandle module, const char* name, uint16_t kind) {
    if (name == nullptr) return nullptr;
    // A numeric name is settled by number alone; when that number is missing, names are not
    // searched.
    if (uint16_t id = NumberInName(name)) return FindById(module, id, kind);
    for (const ModuleResource& r : ModuleOf(module).resources) {
        if (r.kind == kind && !r.name.empty() && SameNameIgnoringCase(r.name, name)) return &r;
    }
    return nullptr;
}

// Gives a new handle with its own copy of the bytes, so changes to it do not reach the stored
// resource. Null when nothing was found or no handle could be made.
Handle HandleOfBytes(const ModuleResource* r) {
    if (r == nullptr) return nullptr;
    Handle h = AllocHandle(uint32_t(r->bytes.size()));
    if (h != nullptr && !r->bytes.empty()) CopyBytes(r->bytes.data(), HandleData(h), uint32_t(r->bytes.size()));
    return h;
}

void CopyToCounted(std::string_view text, unsigned char* destination) {
    size_t length = text.size() > 255 ? 255 : text.size();
    destination[0] = uint8_t(length);
    if (length > 0) std::memcpy(destination + 1, text.data(), length);
}

}  // namespace

// Names match without regard to case, so a second call with the same name answers the existing
// module with its contents.
ModuleHandle AddResourceModule(const char* name) {
    std::string_view wanted = name == nullptr ? "" : name;
    for (auto& m : addedModules) {
        if (SameNameIgnoringCase(m->name, wanted)) return m.get();
    }
    addedModules.push_back(std::make_unique<ResourceModule>());
    addedModules.back()->name = std::string(wanted);
    return addedModules.back().get();
}

ModuleHandle GetResourceModule(int index) {
    // Index 0 is the program's module, whose handle is null. An index out of range also gives
    // null, so callers must stay below GetResourceModuleCount, which counts the program's module
    // too.
    if (index <= 0 || index > int(addedModules.size())) return nullptr;
    return addedModules[size_t(index - 1)].get();
}

int GetResourceModuleCount() { return int(addedModules.size()) + 1; }

const char* GetResourceModuleName(ModuleHandle module) { return ModuleOf(module).name.c_str(); }

void AddStringTable(ModuleHandle module, const StringResource* table, size_t count) {
    auto& strings = ModuleOf(module).strings;
    // A later entry with the same id replaces the earlier one, also across tables.
    for (size_t i = 0; i < count; ++i) strings[table[i].id] = table[i].text;
}

bool LoadStringResource(unsigned char* destination, ModuleHandle module, uint16_t id) {
    // Set first, so a failed lookup leaves an empty string rather than old text.
    destination[0] = 0;
    const auto& strings = ModuleOf(module).strings;
    auto it = strings.find(id);
    // An entry with a null text counts as missing; the test must come before the copy, which
    // measures the text.
    if (it == strings.end() || it->second == nullptr) return false;
    CopyToCounted(it->second, destination);
    return true;
}

void AddModuleResource(ModuleHandle module, uint16_t kind, uint16_t id, const char* name,
                       const void* bytes, uint32_t size) {
    ModuleResource entry{kind, id, name == nullptr ? std::string() : std::string(name), {}};
    if (size > 0) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        entry.bytes.assign(b, b + size);
    }
    auto& resources = ModuleOf(module).resources;
    for (ModuleResource& r : resources) {
        // With a number, only kind and number decide, and the name may change; without one, the
        // name decides among the other unnumbered resources. Two numbered resources may share a
        // name, and a search by name then finds the one added first.
        bool same = r.kind == kind &&
                    (id != 0 ? r.id == id : (r.id == 0 && SameNameIgnoringCase(r.name, entry.name)));
        if (same) {
            // Replaced in place, so the order that GetModuleResourceId counts by does not change.
            r = std::move(entry);
            return;
        }
    }
    resources.push_back(std::move(entry));
}

Handle LoadModuleResource(ModuleHandle module, const char* name, uint16_t kind) {
    return HandleOfBytes(FindByName(module, name, kind));
}

Handle LoadModuleResourceById(ModuleHandle module, uint16_t id, uint16_t kind) {
    return HandleOfBytes(FindById(module, id, kind));
}

// 0 means not found, but also comes back for a resource that has a name and no number.
uint16_t FindNamedResource(ModuleHandle module, const char* name, uint16_t kind) {
    const ModuleResource* r = FindByName(module, name, kind);
    return r == nullptr ? 0 : r->id;
}

bool GetResourceName(ModuleHandle module, uint16_t id, uint16_t kind, unsigned char* destination) {
    destination[0] = 0;
    const ModuleResource* r = FindById(module, id, kind);
    if (r == nullptr || r->name.empty()) return false;
    CopyToCounted(r->name, destination);
    return true;
}

int CountModuleResources(ModuleHandle module, uint16_t kind) {
    int count = 0;
    for (const ModuleResource& r : ModuleOf(module).resources) count += r.kind == kind ? 1 : 0;
    return count;
}

uint16_t GetModuleResourceId(ModuleHandle module, uint16_t kind, int index) {
    if (index < 0) return 0;
    for (const ModuleResource& r : ModuleOf(module).resources) {
        // The index goes down only on resources of the wanted kind, because && tests the kind
        // first. Counting starts at 0, so index 1 answers the second of that kind.
        if (r.kind == kind && index-- == 0) return r.id;
    }
    return 0;
}

// Empties the module but keeps it registered, so its name and handle stay valid.
void ClearResourceModule(ModuleHandle module) {
    ResourceModule& m = ModuleOf(module);
    m.strings.clear();
    m.resources.clear();
}

// Handles of added modules and names obtained from them are invalid after this. The message hook
// stays installed.
void FreeResourceModules() {
    addedModules.clear();
    programModule = ResourceModule{};
}

void ShowMessageText(const unsigned char* counted) {
    // A lone zero length byte is a complete empty counted string.
    static const unsigned char kEmpty[1] = {0};
    if (counted == nullptr) counted = kEmpty;
    if (messageHook != nullptr) {
        // The hook gets the text unconverted, in the system's character set and with its carriage
        // returns.
        messageHook(counted);
        return;
    }
    // The terminal wants UTF-8 and newlines; system text has carriage returns.
    std::string text = CountedMacRomanToUtf8(counted);
    for (char& c : text) {
        if (c == '\r') c = '\n';
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Answers the previous hook so that a caller can put it back; null restores output to the
// terminal.
MessageTextHook SetMessageTextHook(MessageTextHook hook) {
    MessageTextHook old = messageHook;
    messageHook = hook;
    return old;
}
