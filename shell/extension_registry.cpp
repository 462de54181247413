/*
 * Loads extension libraries from one folder, records them in a shared list and starts their
 * classes, entry functions and drawing procedures. CreateExtensionRegistry must come first, since
 * without the list nothing can be appended. LoadExtensions then picks a loader by file suffix, and
 * InitExtensions repeats passes over the list until each entry's required classes exist. Drawing
 * procedures live in a separate dictionary, which can own library handles in place of the list.
 * FreeExtensions lets go of tables and dictionary before it frees the libraries. Stack libraries
 * stay outside all this, each in a handle its caller frees.
 */
#include "shell/extension_registry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

#include "objects/dictionary.h"
#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "runtime/korvin.h"
#include "script/script_alert.h"
#include "shell/external_commands.h"

// Extensions see class records through their own header's view of them. These checks stop the
// build when a field moves in only one of the two layouts.
static_assert(kClassVariablesOffset == LUMBRA_CLASS_VARIABLES_OFFSET, "the extension header's class layout");
static_assert(offsetof(ClassRecord, classDataSize) == offsetof(LumbraClassRecordView, classDataSize));
static_assert(offsetof(ClassRecord, instanceSize) == offsetof(LumbraClassRecordView, instanceSize));

namespace {

// Null before CreateExtensionRegistry and again after FreeExtensions.
std::vector<LumbraExtensionEntry>* Registry = nullptr;
// Created by AddXDrawProcedures when a library first reports a positive count.
void* XDrawProcs = nullptr;
ExtensionAlert Alert = nullptr;
// Whether a name of the library being added carries its handle.
bool XDrawLibraryHeld = false;
// The drawing libraries, kept from the dictionary until they are freed.
std::vector<win::HINSTANCE> XDrawLibraries;

// The drawing-procedure dictionary's key width: at least 16, wider when the
// first library brings more names.
constexpr int16_t kMinXDrawKeyLimit = 16;
constexpr int16_t kXDrawRoom = 8;

void* AsLibrary(win::HINSTANCE library) { return reinterpret_cast<void*>(library); }
win::HINSTANCE AsInstance(void* library) { return reinterpret_cast<win::HINSTANCE>(library); }

int32_t Append(const LumbraExtensionEntry& entry) {
    if (Registry == nullptr) return kExtensionNoRoom;
    // Growing the list can throw. The failure becomes an answer code, and the entries already
    // there are untouched.
    try {
        Registry->push_back(entry);
    } catch (const std::bad_alloc&) {
        return kExtensionNoRoom;
    }
    return kExtensionOk;
}

void Report(const std::string& file) {
    unsigned char text[256] = {};
    LoadStringResource(text, nullptr, kCantLoadExtensionMessage);
    std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
    message += file;
    if (Alert != nullptr) {
        Alert(message);
        return;
    }
    unsigned char counted[256];
    // The length must fit one byte: a message of 300 bytes is cut to 255, which with the length
    // byte just fills the array. An installed alert gets the whole message instead.
    const size_t n = std::min<size_t>(message.size(), 255);
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, message.data(), n);
    ScriptAlert(counted);
}

// The host's load, by full path only.
win::HINSTANCE LoadByPath(const std::string& path) {
    // Refused before the host's loader sees it, so no search path or current folder can decide
    // which file is loaded.
    if (path.empty() || path.front() != '/') return nullptr;
    win::HINSTANCE library = win::LoadLibrary(path.c_str());
    return win::IsLoadError(library) ? nullptr : library;
}

// Only the name is folded, so the suffix must be given in lower case: "A.DLL" matches ".dll". A
// name that is nothing but the suffix doesn't match.
bool SuffixIs(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[name.size() - n + i];
        if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
    }
    return true;
}

// A class must be registered; one of the object root's line must also have
// the version words of its first class variable.
bool CheckClassRequirements(const void* list) {
    if (list == nullptr) return true;
    // The list ends at an entry whose classId is 0.
    for (auto* r = static_cast<const LumbraClassRequirement*>(list); r->classId != 0; ++r) {
        ClassRecord* cls = _GTN_GETCLASSPTR(r->classId);
        if (cls == nullptr) return false;
        if (_CTN_OBJECT != nullptr && _GTN_ISSUPERCLASS(cls, _CTN_OBJECT)) {
            // The two version words take four bytes after the fixed part of the record. A class
            // too short to hold them fails before they are read.
            if (cls->classDataSize < kClassVariablesOffset + 4) return false;
            uint16_t words[2];
            std::memcpy(words, reinterpret_cast<const unsigned char*>(cls) + kClassVariablesOffset, 4);
            if (words[0] != r->firstVersion || words[1] != r->secondVersion) return false;
        }
    }
    return true;
}

// One pass: the entries it initialised, or -1 when a class was not created.
int32_t InitialisationPass() {
    int32_t done = 0;
    for (size_t i = 0; i < Registry->size(); ++i) {
        // Worked on as a copy and written back by index: an entry function that appends to the
        // registry could move the storage and leave a reference dangling.
        LumbraExtensionEntry entry = (*Registry)[i];
        if ((entry.flags & LUMBRA_ENTRY_INITIALISED) != 0) continue;
        if ((entry.flags & LUMBRA_ENTRY_CLASS) != 0) {
            // Not an error yet: the entry stays unmarked, and a later pass tries it again once
            // other entries have created their classes.
            if (!CheckClassRequirements(entry.first)) continue;
            auto* cls = reinterpret_cast<ClassRecord*>(entry.entry(LUMBRA_ENTRY_INITIALISE));
            if (cls == nullptr) return -1;
            // Ties the class to the library it came from; built-in classes, added with a null
            // library, keep their value.
            if (entry.library != nullptr) cls->reserved = reinterpret_cast<uintptr_t>(entry.library);
        } else if (entry.entry != nullptr) {
            entry.entry(LUMBRA_ENTRY_INITIALISE);
        }
        entry.flags |= LUMBRA_ENTRY_INITIALISED;
        (*Registry)[i] = entry;
        ++done;
    }
    return done;
}

std::vector<std::string> FolderFiles(const std::string& folder, const char* suffix) {
    std::vector<std::string> names;
    std::error_code error;
    // The error-code forms keep a folder that fails midway from throwing; the names found up to
    // then are still returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (SuffixIs(name, suffix)) names.push_back(name);
    }
    // The host gives no order of its own worth keeping: the scan goes by name.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int32_t CreateExtensionRegistry() {
    // A second call keeps the existing list and its entries.
    if (Registry != nullptr) return kExtensionOk;
    Registry = new (std::nothrow) std::vector<LumbraExtensionEntry>();
    if (Registry == nullptr) return kExtensionNoRoom;
    Registry->reserve(10);
    return kExtensionOk;
}

// The pointer holds only until the next append, which may move the entries. Use
// ExtensionEntryCount for the length, as an empty list may still give a non-null pointer.
LumbraExtensionEntry* GetExtensionRegistry() { return Registry != nullptr ? Registry->data() : nullptr; }
int32_t ExtensionEntryCount() { return Registry != nullptr ? int32_t(Registry->size()) : 0; }

void SetExtensionAlert(ExtensionAlert alert) { Alert = alert; }

int32_t AddClassEntryExtension(win::HINSTANCE library, LumbraEntryFunction function) {
    if (function == nullptr) return kExtensionNullEntry;
    // Both lists are fetched when the class is added, before it is initialised. The first is
    // checked before the class is created, the second after all entries have been initialised.
    void* prerequisites = reinterpret_cast<void*>(function(LUMBRA_ENTRY_PREREQUISITES));
    void* postrequisites = reinterpret_cast<void*>(function(LUMBRA_ENTRY_POSTREQUISITES));
    return Append({AsLibrary(library), LUMBRA_ENTRY_CLASS, function, prerequisites, postrequisites});
}

int32_t AddEntryExtension(win::HINSTANCE library, LumbraEntryFunction entry) {
    if (entry == nullptr) return kExtensionNullEntry;
    return Append({AsLibrary(library), 0, entry, nullptr, nullptr});
}

// Marked as initialised because there is no entry function to call; the passes skip it. The second
// flag tells ReleaseExtensionDictionaries that the entry has name tables to release.
int32_t AddExternalCommandLibrary(win::HINSTANCE library) {
    return Append({AsLibrary(library), LUMBRA_ENTRY_INITIALISED | LUMBRA_ENTRY_EXTERNAL_LIBRARY, nullptr, nullptr,
                   nullptr});
}

// Holds nothing but the handle, so that FreeExtensions can free the library.
int32_t AddPlainLibrary(win::HINSTANCE library) {
    return Append({AsLibrary(library), LUMBRA_ENTRY_INITIALISED, nullptr, nullptr, nullptr});
}

int32_t AddXDrawProcedures(win::HINSTANCE library, LumbraXDrawProcEntry entry) {
    const unsigned char* const* names = nullptr;
    const LumbraXDrawProcedure* procedures = nullptr;
    XDrawLibraryHeld = false;
    const int32_t count = entry(&names, &procedures);
    if (count > 0 && XDrawProcs == nullptr && SortedDictionaryClass != nullptr) {
        // A count of 3 gives 16, 40 gives 40 and 300 gives 255. Later libraries use the dictionary
        // as the first one sized it.
        const int16_t keyLimit = int16_t(std::clamp<int32_t>(count, kMinXDrawKeyLimit, 255));
        XDrawProcs = NewDictionary(SortedDictionaryClass, keyLimit, int16_t(sizeof(XDrawProcValue)), kXDrawRoom);
    }
    if (XDrawProcs == nullptr) return kExtensionNoRoom;
    if (names == nullptr || procedures == nullptr) return kExtensionOk;
    for (int32_t i = 0; i < count; ++i) {
        if (names[i] == nullptr) continue;
        unsigned char key[256];
        CopyPString(names[i], key);
        // Keys are stored folded, so FindXDrawProcedure needs a name folded the same way.
        FoldPStringCase(key);
        // A name already there keeps its first procedure.
        if (DictFind(XDrawProcs, key) >= 0) continue;
        // Only the first name added carries the handle: of three new names, one holds the library
        // and two hold null, so it is freed once. If every name was already taken, none holds it
        // and LoadXDrawLibrary passes the handle to the registry.
        const XDrawProcValue value{procedures[i], XDrawLibraryHeld ? nullptr : library};
        DictAdd(XDrawProcs, key, &value);
        XDrawLibraryHeld = true;
    }
    return kExtensionOk;
}

void* GetXDrawProcDictionary() { return XDrawProcs; }

// The caller does the folding; an unfolded name may miss its entry. Null can also mean that the
// name is present with a null procedure.
LumbraXDrawProcedure FindXDrawProcedure(const unsigned char* foldedName) {
    if (XDrawProcs == nullptr || foldedName == nullptr) return nullptr;
    XDrawProcValue value{};
    if (DictFind(XDrawProcs, foldedName, &value) < 0) return nullptr;
    return value.procedure;
}

std::string GetExtensionDirectory() {
    char named[1024] = {};
    win::GetPrivateProfileString(win::kInitSectionName, win::kExtensionFolderSettingName, "", named, sizeof named,
                                 win::kProgramSettingsName);
    // Only an absolute folder is taken: a relative one would depend on
    // where the program was started from.
    if (named[0] == '/') {
        // Trailing slashes go, as callers add their own: "/opt/ext//" becomes "/opt/ext". A lone
        // "/" is kept.
        std::string folder = named;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    const std::string program = win::GetProgramFolder();
    // With no program folder known the answer is empty, which LoadExtensions takes as nothing to
    // load.
    if (program.empty()) return {};
    return program + "/" + kExtensionFolderName;
}

int32_t LoadSlotLibrary(const std::string& path) {
    win::HINSTANCE library = LoadByPath(path);
    if (library == nullptr) return kExtensionLoadFailed;
    auto main = reinterpret_cast<LumbraEntryFunction>(win::GetProcAddress(library, LUMBRA_MAIN_ENTRY_SYMBOL));
    // A library without the main entry is kept if it holds external commands. Otherwise it is
    // freed and the answer is still success, so no alert appears for it.
    if (main == nullptr) {
        if (IsExternalLibrary(library)) return AddExternalCommandLibrary(library);
        win::FreeLibrary(library);
        return kExtensionOk;
    }
    // The main entry answers with a list of class functions ended by null, or null for none. The
    // classes are appended before the main entry, so a pass reaches them first. All these entries
    // share one handle.
    auto* functions = reinterpret_cast<const LumbraEntryFunction*>(main(LUMBRA_ENTRY_CLASS_ENTRIES));
    if (functions != nullptr) {
        for (; *functions != nullptr; ++functions) {
            const int32_t answer = AddClassEntryExtension(library, *functions);
            if (answer != kExtensionOk) return answer;
        }
    }
    return AddEntryExtension(library, main);
}

int32_t LoadPlainLibrary(const std::string& path) {
    win::HINSTANCE library = LoadByPath(path);
    if (library == nullptr) return kExtensionLoadFailed;
    return AddPlainLibrary(library);
}

int32_t LoadXDrawLibrary(const std::string& path) {
    win::HINSTANCE library = LoadByPath(path);
    if (library == nullptr) return kExtensionLoadFailed;
    auto entry = reinterpret_cast<LumbraXDrawProcEntry>(win::GetProcAddress(library, LUMBRA_XDRAW_ENTRY_SYMBOL));
    if (entry == nullptr) {
        // Kept loaded, as a library that can't be asked stays.
        if (Append({AsLibrary(library), LUMBRA_ENTRY_INITIALISED, nullptr, nullptr, nullptr}) != kExtensionOk)
            win::FreeLibrary(library);
        return kExtensionLoadFailed;
    }
    // This call sets XDrawLibraryHeld, which decides below whether the dictionary or the registry
    // owns the handle; nothing may add another library in between.
    const int32_t answer = AddXDrawProcedures(library, entry);
    // A library none of whose names holds its handle is kept by the registry.
    if (!XDrawLibraryHeld) {
        if (Append({AsLibrary(library), LUMBRA_ENTRY_INITIALISED, nullptr, nullptr, nullptr}) != kExtensionOk)
            win::FreeLibrary(library);
    }
    return answer;
}

void UnloadLibrary(win::HINSTANCE library) {
    if (library != nullptr) win::FreeLibrary(library);
}

int32_t LoadExtensions() {
    const std::string folder = GetExtensionDirectory();
    std::error_code error;
    // A missing folder is no failure: the program runs without extensions.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return kExtensionOk;
    struct Scan {
        const char* suffix;
        int32_t (*load)(const std::string&);
    };
    // The order matters: all .tdc files are loaded before the first .dll, and names are sorted
    // only within one suffix. Entries are appended, and so first tried, in this order.
    const Scan scans[] = {
        {".tdc", &LoadSlotLibrary},
        {".dll", &LoadSlotLibrary},
        {".sm", &LoadPlainLibrary},
        {".xdt", &LoadXDrawLibrary},
    };
    for (const Scan& scan : scans) {
        for (const std::string& name : FolderFiles(folder, scan.suffix)) {
            // A file that fails is reported and the scan goes on; the overall answer stays
            // success.
            if (scan.load(folder + "/" + name) != kExtensionOk) Report(name);
        }
    }
    return kExtensionOk;
}

int32_t InitExtensions() {
    if (Registry == nullptr) return kExtensionOk;
    int32_t initialised = 0;
    for (const LumbraExtensionEntry& entry : *Registry)
        if ((entry.flags & LUMBRA_ENTRY_INITIALISED) != 0) ++initialised;
    // Each pass must initialise at least one entry. With A needing B's class and B needing C's,
    // listed A, B, C, the passes start C, then B, then A. If C's own requirement is missing, the
    // first pass starts nothing and the loop ends with requirements unmet.
    while (initialised < int32_t(Registry->size())) {
        const int32_t pass = InitialisationPass();
        if (pass < 0) return kExtensionClassNotCreated;
        if (pass == 0) return kExtensionRequirementsUnmet;
        initialised += pass;
    }
    // Checked only now because a class may name others that are created after it.
    for (const LumbraExtensionEntry& entry : *Registry) {
        if ((entry.flags & LUMBRA_ENTRY_CLASS) != 0 && !CheckClassRequirements(entry.second))
            return kExtensionPostRequisiteMissing;
    }
    // The lists are the libraries' own data: they are only let go of here.
    for (LumbraExtensionEntry& entry : *Registry) {
        if ((entry.flags & LUMBRA_ENTRY_CLASS) != 0) entry.first = entry.second = nullptr;
    }
    if (XDrawProcs != nullptr) {
        DictSort(XDrawProcs);
        const int32_t n = DictUsedItems(XDrawProcs);
        for (int32_t i = 0; i < n; ++i) {
            XDrawProcValue value{};
            DictGetNthItem(XDrawProcs, int16_t(i), nullptr, &value);
            // Called with 0 once for each name, so a procedure listed under two names is called
            // twice.
            if (value.procedure != nullptr) value.procedure(0);
        }
    }
    return kExtensionOk;
}

void ReleaseExtensionDictionaries() {
    if (Registry != nullptr) {
        for (LumbraExtensionEntry& entry : *Registry)
            if ((entry.flags & LUMBRA_ENTRY_EXTERNAL_LIBRARY) != 0) ReleaseEntryNameTables(&entry);
    }
    if (XDrawProcs != nullptr) {
        // The dictionary holds the only copy of these handles, so they are gathered before it is
        // freed. The libraries stay loaded until FreeExtensions.
        const int32_t n = DictUsedItems(XDrawProcs);
        for (int32_t i = 0; i < n; ++i) {
            XDrawProcValue value{};
            DictGetNthItem(XDrawProcs, int16_t(i), nullptr, &value);
            if (value.library != nullptr) XDrawLibraries.push_back(value.library);
        }
        FreeDictionary(XDrawProcs);
        XDrawProcs = nullptr;
    }
}

void FreeExtensions() {
    // Done while the libraries are still loaded, since tables and procedures may point into them.
    ReleaseExtensionDictionaries();
    if (Registry != nullptr) {
        std::vector<LumbraExtensionEntry>& entries = *Registry;
        for (size_t i = 0; i < entries.size(); ++i) {
            void* library = entries[i].library;
            if (library == nullptr) continue;
            win::FreeLibrary(AsInstance(library));
            // Clears the same handle in all later entries so it is freed once. With H, H, K, the
            // first step frees H and empties two entries, the second is skipped, and the third
            // frees K.
            for (size_t j = i; j < entries.size(); ++j)
                if (entries[j].library == library) entries[j].library = nullptr;
        }
        delete Registry;
        Registry = nullptr;
    }
    ForgetExternalNames();
    for (win::HINSTANCE library : XDrawLibraries) win::FreeLibrary(library);
    // Emptied so that another call doesn't free the same handles again.
    XDrawLibraries.clear();
}

// Answers null for a record too small to hold the struct, so callers can't read past its end.
LumbraStackLibrary* StackLibraryRecord(Handle record) {
    if (record == nullptr || GetHandleSize(record) < sizeof(LumbraStackLibrary)) return nullptr;
    return static_cast<LumbraStackLibrary*>(HandleData(record));
}

Handle LoadStackLibrary(const unsigned char* path, bool replaceExtension) {
    if (path == nullptr || path[0] == 0) return nullptr;
    std::string name(reinterpret_cast<const char*>(path + 1), path[0]);
    if (replaceExtension) {
        // Only a dot after the last separator starts an extension: "/a/home.stk" becomes
        // "/a/home.DLL", while "/a.b/stack" keeps its folder and becomes "/a.b/stack.DLL".
        const size_t slash = name.find_last_of("/\\");
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
        name += ".DLL";
    }
    // A stack's library sits beside the stack: a bare name would be looked
    // for in the current folder, so only a full path is loaded.
    if (name.empty() || (name.front() != '/' && name.front() != '\\' && name.find(':') == std::string::npos))
        return nullptr;
    win::HINSTANCE library = win::LoadLibrary(name.c_str());
    if (win::IsLoadError(library)) return nullptr;
    Handle record = AllocHandle(sizeof(LumbraStackLibrary));
    // Without a record nobody would hold the library, so it is freed at once.
    if (record == nullptr) {
        win::FreeLibrary(library);
        return nullptr;
    }
    StackLibraryRecord(record)->library = AsLibrary(library);
    return record;
}

// Takes over the handle, which the caller must not use again. A record too small for the struct is
// freed as a plain handle, with no library touched.
void FreeStackLibrary(Handle record) {
    if (record == nullptr) return;
    if (LumbraStackLibrary* stack = StackLibraryRecord(record); stack != nullptr) {
        if (stack->library != nullptr) win::FreeLibrary(AsInstance(stack->library));
        stack->library = nullptr;
        ReleaseExternalNameTables(stack);
    }
    FreeHandle(record);
}
