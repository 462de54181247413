// Fuzz target of the script engine. The input is a card script and
// message-box lines: the bytes before the first zero byte become the script
// of the first card of a stack (return or newline line ends), and each line
// after it runs as a message-box line against that card, its error reported
// as at idle time through the card's cantunderstand and error handlers. A
// user break stops whatever runs once a second has passed since the input
// began, so a loop that never ends is stopped as a person would stop it.
// Wrong scripts must end in script errors, never a crash, a hang or a stray
// access.
//
// Scripts can delete files, so the target keeps them to its scratch folder:
// deleting or renaming anything outside it (or the working folder) fails.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "commands/command_layer.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "shell/class_table.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/handles.h"
#include "script/engine_imports.h"
#include "script/message_box.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/user_break.h"
#include "script/variables.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"

namespace {

std::string g_scratch;       // the target's own folder, with a closing "/"
std::string g_workingFolder;  // where the fuzzer runs, with a closing "/"
ObjectHandle g_stack = nullptr;
ObjectHandle g_card = nullptr;

// ---- Confinement of destructive file calls ----------------------------------

// The absolute, resolved form of a path's folder and its last name.
std::string ResolvedPath(const char* path) {
    if (path == nullptr) return {};
    std::string given = path;
    if (given.empty()) return {};
    if (given.front() != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return {};
        given = std::string(cwd) + "/" + given;
    }
    size_t slash = given.find_last_of('/');
    std::string folder = slash == 0 ? "/" : given.substr(0, slash);
    std::string name = given.substr(slash + 1);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) == nullptr) return {};
    if (name.empty() || name == "." || name == "..") return {};
    std::string resolved = real;
    if (resolved.back() != '/') resolved += '/';
    return resolved + name;
}

bool MayChange(const char* path) {
    if (g_scratch.empty()) return true;   // before start-up: the fuzzer's own work
    std::string resolved = ResolvedPath(path);
    if (resolved.empty()) return false;
    return resolved.compare(0, g_scratch.size(), g_scratch) == 0 ||
           resolved.compare(0, g_workingFolder.size(), g_workingFolder) == 0;
}

// The path a name relative to an open folder stands for.
std::string PathAt(int folder, const char* path) {
    if (path == nullptr) return {};
    if (folder == AT_FDCWD || path[0] == '/') return path;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    return std::string(target, size_t(n)) + "/" + path;
}

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Refuse() {
    errno = EACCES;
    return -1;
}

// ---- The user break -----------------------------------------------------------

std::chrono::steady_clock::time_point g_inputStart;

uint32_t Ticks() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000);
}

bool SecondHasPassed() { return std::chrono::steady_clock::now() - g_inputStart > std::chrono::seconds(1); }

const UserBreakHost kBreakHost{&Ticks, &SecondHasPassed, nullptr, nullptr,
                               [](bool) -> int32_t { return kErrSilentAbort; }, nullptr};

// Error reports go nowhere: no dialog is there to show them.
const ErrorReportHost kReportHost{[](const std::string&, int32_t) { return false; }, nullptr};

void SetCardScript(const uint8_t* data, size_t size) {
    Handle text = AllocHandle(uint32_t(size));
    if (text == nullptr) return;
    unsigned char* bytes = static_cast<unsigned char*>(HandleData(text));
    for (size_t i = 0; i < size; ++i) bytes[i] = data[i] == '\n' ? '\r' : data[i];
    Send<SetScriptMethod>(g_card, kSelSetScript, text);
    FreeHandle(text);
}

void RunLine(const std::string& line) {
    ResetMessageBoxText();
    ExecuteCommandLine(line);
    if (HasPendingError()) {
        ReportPendingError();
        if (HasPendingError()) ClearPendingError();
    }
    ClearResult();
    ClearUserBreak();
}

bool StartUp() {
    std::random_device seed;
    std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                    ("lumbra-script-fuzz-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::error_code error;
    std::filesystem::create_directories(scratch, error);
    if (error) return false;
    char real[PATH_MAX];
    if (realpath(scratch.c_str(), real) == nullptr) return false;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    g_workingFolder = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
    if (g_workingFolder == "/") return false;   // the whole disk would be open to scripts
    g_scratch = std::string(real) + "/";

    InstallCommandLayer();
    if (RegisterBuiltinClasses() != 0 || !IsScriptEngineInitialised()) return false;
    static KevaImportTable imports = KevaImports();
    FillScriptEngineImports(&imports);
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&imports);

    const std::string path = g_scratch + "SCRIPT.STA";
    unsigned char counted[256];
    if (path.size() > 255) return false;
    counted[0] = uint8_t(path.size());
    std::memcpy(counted + 1, path.data(), path.size());
    auto card = reinterpret_cast<ObjectHandle>(
        SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, counted));
    if (card == nullptr) return false;
    g_stack = static_cast<Card*>(card)->base.owner;
    Retain(g_stack);
    g_card = card;
    SetThisCardObject(g_card);
    SetErrorReportHost(&kReportHost);
    SetUserBreakHost(&kBreakHost);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_scratch, ignored);
    });
    return true;
}

}  // namespace

// Interposed on the C library for the whole process: scripts' deletions and
// renames stay inside the scratch and working folders.
extern "C" int unlink(const char* path) {
    static auto next = Next<int (*)(const char*)>("unlink");
    return MayChange(path) ? next(path) : Refuse();
}
extern "C" int remove(const char* path) {
    static auto next = Next<int (*)(const char*)>("remove");
    return MayChange(path) ? next(path) : Refuse();
}
extern "C" int rmdir(const char* path) {
    static auto next = Next<int (*)(const char*)>("rmdir");
    return MayChange(path) ? next(path) : Refuse();
}
extern "C" int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    return MayChange(from) && MayChange(to) ? next(from, to) : Refuse();
}
extern "C" int truncate(const char* path, off_t length) {
    static auto next = Next<int (*)(const char*, off_t)>("truncate");
    return MayChange(path) ? next(path, length) : Refuse();
}
extern "C" int unlinkat(int folder, const char* path, int flags) {
    static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    return MayChange(PathAt(folder, path).c_str()) ? next(folder, path, flags) : Refuse();
}
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return MayChange(PathAt(fromFolder, from).c_str()) && MayChange(PathAt(toFolder, to).c_str())
               ? next(fromFolder, from, toFolder, to)
               : Refuse();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartUp()) {
        std::fprintf(stderr, "script_fuzz: the engine or its stack did not start\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_inputStart = std::chrono::steady_clock::now();
    const uint8_t* end = data + size;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const uint8_t* scriptEnd = zero != nullptr ? zero : end;
    SetCardScript(data, size_t(scriptEnd - data));
    for (const uint8_t* p = zero != nullptr ? zero + 1 : end; p < end;) {
        const uint8_t* lineEnd = static_cast<const uint8_t*>(std::memchr(p, '\n', size_t(end - p)));
        if (lineEnd == nullptr) lineEnd = end;
        std::string line(reinterpret_cast<const char*>(p), size_t(lineEnd - p));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        RunLine(line);
        p = lineEnd + 1;
    }
    // Each input starts without the globals of the one before.
    ShutdownVariablesContext();
    return 0;
}
