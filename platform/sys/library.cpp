/*
 * Opens shared objects with dlopen, counts how often each is loaded, and answers string and
 * resource requests for them and for the program from one resource registry. LoadLibrary turns a
 * name into a real path, and that path decides whether a record is reused or a new one opened and
 * its exported table registered. A handle is the address of such a record; lookups compare it with
 * the live records before using it, so a value that matches none gives a null or zero answer.
 * Resources are found first, which yields a lasting location, and then loaded from that location.
 * The records, locations and error text are plain file-level state without a lock.
 */
#include "platform/sys/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/sys/extension_resources.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/case_tables.h"
#include "platform/util/charset.h"
#include "platform/util/paths.h"
#include "platform/util/resources.h"

namespace win {

// What an HRSRC points to: the keys to load the resource again from the registry, not its bytes.
struct ResourceLocation {
    ModuleHandle module;
    uint16_t kind;
    uint16_t id;        // 0 for a resource known only by name
    // Set only when id is 0. With a number known it stays empty, so lookups by name and by number
    // compare equal.
    std::string name;
};

namespace {

struct LoadedLibrary {
    std::string path;   // the real host path, also the resource module's name
    void* dl = nullptr;
    // Successful LoadLibrary calls not yet matched by FreeLibrary; at 0 the library is unloaded.
    int loads = 0;
    ModuleHandle module = nullptr;
    std::vector<StringResource> strings;   // pointing into the library's own data
};

// The program's instance: a fixed address that is no library record.
char programInstanceMark;
// Handles are the addresses of these records, so each is allocated on its own: growing the vector
// must not move them.
std::vector<std::unique_ptr<LoadedLibrary>> libraries;
// A deque, because push_back leaves earlier elements where they are and callers hold pointers to
// them. Entries are never removed.
std::deque<ResourceLocation> locations;
// Cleared at the start of every LoadLibrary, so after a successful one it is empty.
std::string lastLoadError;

// Packs a small error number into a handle value; LoadErrorOf takes it out again.
HINSTANCE ErrorInstance(unsigned code) { return reinterpret_cast<HINSTANCE>(uintptr_t(code)); }

// Compares addresses without following the handle, so null and error values may be passed in.
LoadedLibrary* FindLoaded(HINSTANCE instance) {
    for (auto& lib : libraries) {
        if (lib.get() == instance) return lib.get();
    }
    return nullptr;
}

bool IsProgram(HINSTANCE instance) { return instance == nullptr || instance == &programInstanceMark; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerCaseTable[uint8_t(a[i])] != LowerCaseTable[uint8_t(b[i])]) return false;
    }
    return true;
}

// Any dot counts, even a last one: "TOOLS." is tried only as written, while "TOOLS" also gets the
// added extensions.
bool HasExtension(std::string_view fileName) { return fileName.find('.') != std::string_view::npos; }

// The host file a library name stands for, or the load error.
unsigned ResolveLibraryPath(const char* name, std::string* path) {
    std::string_view systemName = name;
    // A drive letter counts as a folder even without a slash, so "C:TOOLS.DLL" is not searched for
    // in the two default places.
    bool hasFolder = systemName.find_first_of("/\\") != std::string_view::npos ||
                     (systemName.size() >= 2 && systemName[1] == ':');
    std::vector<std::string> candidates;
    if (hasFolder) {
        candidates.push_back(TranslateSystemPath(systemName));
    } else {
        std::string hostName = MacRomanToUtf8(systemName);
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) candidates.push_back(TranslatePath(JoinPath(cwd, hostName)));
        // Added whether or not getcwd worked, so there is at least one candidate and front() below
        // is valid.
        candidates.push_back(TranslatePath(JoinPath(GetProgramFolder(), hostName)));
    }
    bool bare = !HasExtension(FileNameOfPath(systemName));
    // Each place is tried completely before the next. "TOOLS" is tried in the current folder as
    // "TOOLS", "TOOLS.DLL" and "TOOLS.so", and only then beside the program.
    for (const std::string& candidate : candidates) {
        if (FileExists(candidate)) {
            *path = candidate;
            return 0;
        }
        if (bare) {
            for (const char* extension : {".DLL", ".so"}) {
                std::string withExtension = TranslatePath(candidate + extension);
                if (FileExists(withExtension)) {
                    *path = withExtension;
                    return 0;
                }
            }
        }
    }
    lastLoadError = "no such library: " + MacRomanToUtf8(systemName);
    std::string folder = FolderOfPath(candidates.front());
    // A missing folder is reported only when the caller named one; a bare name that is not found
    // is always a missing file.
    return hasFolder && !folder.empty() && !IsDirectory(folder) ? kLoadErrorPathNotFound : kLoadErrorFileNotFound;
}

// Fills the library's resource module from its exported table.
bool RegisterResources(LoadedLibrary& lib) {
    lib.module = AddResourceModule(lib.path.c_str());
    // Emptied before filling, so that nothing registered earlier under this path mixes with the
    // new table.
    ClearResourceModule(lib.module);
    const auto* table = static_cast<const LumbraResourceTable*>(dlsym(lib.dl, LUMBRA_RESOURCES_SYMBOL));
    if (table == nullptr) return true;   // a library without resources is fine
    // A null array is accepted only with a count of 0; otherwise the loops below would read
    // through it.
    if (table->version != LUMBRA_RESOURCES_VERSION || (table->stringCount > 0 && table->strings == nullptr) ||
        (table->resourceCount > 0 && table->resources == nullptr)) {
        lastLoadError = "unusable resource table in " + lib.path;
        return false;
    }
    for (uint32_t i = 0; i < table->stringCount; ++i) {
        if (table->strings[i].text != nullptr) lib.strings.push_back({table->strings[i].id, table->strings[i].text});
    }
    // Handed over after the loop, since push_back may move the vector's storage while it grows.
    AddStringTable(lib.module, lib.strings.data(), lib.strings.size());
    for (uint32_t i = 0; i < table->resourceCount; ++i) {
        const LumbraResourceEntry& r = table->resources[i];
        // An entry that claims bytes but has none is skipped and the load goes on; an empty
        // resource (size 0) is still added.
        if (r.size > 0 && r.bytes == nullptr) continue;
        AddModuleResource(lib.module, r.kind, r.id, r.name, r.bytes, r.size);
    }
    return true;
}

// Leaves the record itself in place; the caller removes it from the list or lets it go.
void Unload(LoadedLibrary& lib) {
    // The module's string table points into the library: empty it before the code goes.
    if (lib.module != nullptr) ClearResourceModule(lib.module);
    lib.strings.clear();
    if (lib.dl != nullptr) dlclose(lib.dl);
    lib.dl = nullptr;
}

// True for a number passed as a pointer (below 65536), which must not be read as text. Null counts
// as number 0.
bool IsIntegerName(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

}  // namespace

// The record joins the list only after every step has worked, so a failed load leaves no handle
// behind.
HINSTANCE LoadLibrary(const char* name) {
    lastLoadError.clear();
    if (name == nullptr || name[0] == '\0') {
        lastLoadError = "no library name";
        return ErrorInstance(kLoadErrorFileNotFound);
    }
    std::string path;
    if (unsigned error = ResolveLibraryPath(name, &path)) return ErrorInstance(error);
    char real[PATH_MAX];
    // Links and different spellings of one file come down to one path, so they share a record and
    // its count.
    if (realpath(path.c_str(), real) != nullptr) path = real;
    for (auto& lib : libraries) {
        if (lib->path == path) {
            ++lib->loads;
            return lib.get();
        }
    }
    // Checked apart from dlopen so that an unreadable file gets its own error number.
    if (access(path.c_str(), R_OK) != 0) {
        lastLoadError = "can't read " + path;
        return ErrorInstance(kLoadErrorAccessDenied);
    }
    auto lib = std::make_unique<LoadedLibrary>();
    lib->path = path;
    lib->dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib->dl == nullptr) {
        const char* why = dlerror();
        lastLoadError = why != nullptr ? why : "dlopen failed";
        return ErrorInstance(kLoadErrorInvalidProgram);
    }
    if (!RegisterResources(*lib)) {
        // The record has no destructor that closes the library, so it is undone by hand here.
        Unload(*lib);
        return ErrorInstance(kLoadErrorInvalidLibrary);
    }
    lib->loads = 1;
    libraries.push_back(std::move(lib));
    return libraries.back().get();
}

// Null also gives 0, the same as a valid handle.
unsigned LoadErrorOf(HINSTANCE instance) {
    uintptr_t value = reinterpret_cast<uintptr_t>(instance);
    return value < kFirstValidInstance ? unsigned(value) : 0;
}

std::string GetLastLoadErrorText() { return lastLoadError; }

BOOL FreeLibrary(HINSTANCE instance) {
    for (auto it = libraries.begin(); it != libraries.end(); ++it) {
        if (it->get() != instance) continue;
        if (--(*it)->loads == 0) {
            // Two loads need two frees: the first only lowers the count to 1, the second comes
            // here and makes the handle invalid.
            Unload(**it);
            libraries.erase(it);
        }
        return 1;
    }
    return 0;
}

FARPROC GetProcAddress(HINSTANCE instance, const char* name) {
    void* symbol = GetProcData(instance, name);
    return reinterpret_cast<FARPROC>(symbol);
}

void* GetProcData(HINSTANCE instance, const char* name) {
    LoadedLibrary* lib = FindLoaded(instance);
    if (lib == nullptr || name == nullptr || IsIntegerName(name)) return nullptr;
    return dlsym(lib->dl, name);
}

// A folder in the name is ignored, the first match in load order wins, and the load count stays as
// it was.
HINSTANCE GetModuleHandle(const char* name) {
    if (name == nullptr) return &programInstanceMark;
    std::string wanted = MacRomanToUtf8(FileNameOfPath(name));
    for (auto& lib : libraries) {
        std::string file = FileNameOfPath(lib->path);
        // The last dot starts the extension, so "Tools.dll" is found as "tools" or "TOOLS.DLL",
        // and "a.b.dll" as "a.b".
        size_t dot = file.rfind('.');
        if (SameText(file, wanted) || (dot != std::string::npos && SameText(file.substr(0, dot), wanted))) {
            return lib.get();
        }
    }
    return nullptr;
}

int GetModuleUsage(HINSTANCE instance) {
    LoadedLibrary* lib = FindLoaded(instance);
    return lib == nullptr ? 0 : lib->loads;
}

int GetModuleFileName(HINSTANCE instance, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    std::string path;
    if (IsProgram(instance)) {
        path = GetProgramFilePath();
    } else if (LoadedLibrary* lib = FindLoaded(instance)) {
        path = lib->path;
    } else {
        return 0;
    }
    std::string text = Utf8ToMacRoman(path);
    // One byte is kept for the zero: with size 8 and a path of 20 characters, 7 are copied and 7
    // is answered.
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

// Null means the program as well as an unknown handle, so LoadString and FindResource rule out
// unknown handles before they ask.
ModuleHandle GetResourceModuleOf(HINSTANCE instance) {
    if (IsProgram(instance)) return nullptr;
    LoadedLibrary* lib = FindLoaded(instance);
    return lib == nullptr ? nullptr : lib->module;
}

// Goes from the newest to the oldest and ignores the load counts; every library handle is invalid
// afterwards.
void FreeAllLibraries() {
    while (!libraries.empty()) {
        Unload(*libraries.back());
        libraries.pop_back();
    }
}

int LoadString(HINSTANCE instance, UINT id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    if (!IsProgram(instance) && FindLoaded(instance) == nullptr) return 0;
    // The number is cut to 16 bits below; without this test 65537 would fetch string 1.
    if (id > 0xFFFF) return 0;
    // A length byte followed by up to 255 characters, without a closing zero.
    unsigned char counted[256];
    if (!LoadStringResource(counted, GetResourceModuleOf(instance), uint16_t(id))) return 0;
    size_t n = counted[0] < size_t(size - 1) ? counted[0] : size_t(size - 1);
    std::memcpy(buffer, counted + 1, n);
    buffer[n] = '\0';
    return int(n);
}

HRSRC FindResource(HINSTANCE instance, const char* name, const char* type) {
    if (name == nullptr || type == nullptr || !IsIntegerName(type)) return nullptr;
    if (!IsProgram(instance) && FindLoaded(instance) == nullptr) return nullptr;
    ModuleHandle module = GetResourceModuleOf(instance);
    uint16_t kind = uint16_t(reinterpret_cast<uintptr_t>(type));
    ResourceLocation wanted{module, kind, 0, {}};
    if (IsIntegerName(name)) {
        wanted.id = uint16_t(reinterpret_cast<uintptr_t>(name));
        // Loading is the test for existence; the probe handle is a new one and has to be freed.
        Handle probe = LoadModuleResourceById(module, wanted.id, kind);
        if (probe == nullptr) return nullptr;
        FreeHandle(probe);
    } else {
        // A name is turned into its number where it has one, so both ways of asking lead to the
        // same location.
        wanted.id = FindNamedResource(module, name, kind);
        if (wanted.id == 0) {
            // Known only by name, or not at all.
            Handle probe = LoadModuleResource(module, name, kind);
            if (probe == nullptr) return nullptr;
            FreeHandle(probe);
            wanted.name = name;
        }
    }
    // Repeated lookups get the same HRSRC, which also keeps the list from growing with each call.
    for (const ResourceLocation& known : locations) {
        if (known.module == wanted.module && known.kind == wanted.kind && known.id == wanted.id &&
            SameText(known.name, wanted.name)) {
            return &known;
        }
    }
    locations.push_back(std::move(wanted));
    return &locations.back();
}

Handle LoadResource(HINSTANCE instance, HRSRC resource) {
    (void)instance;   // the location knows its module
    if (resource == nullptr) return nullptr;
    if (resource->id != 0) return LoadModuleResourceById(resource->module, resource->id, resource->kind);
    return LoadModuleResource(resource->module, resource->name.c_str(), resource->kind);
}

// Loads the resource just to measure it, so a caller that needs the bytes too does better to load
// once and ask the handle.
DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
    Handle h = LoadResource(instance, resource);
    if (h == nullptr) return 0;
    DWORD size = GetHandleSize(h);
    FreeHandle(h);
    return size;
}

void* LockResource(Handle loaded) { return loaded == nullptr ? nullptr : LockHandle(loaded); }

BOOL FreeResource(Handle loaded) {
    if (loaded == nullptr) return 0;
    FreeHandle(loaded);
    return 1;
}

}  // namespace win
