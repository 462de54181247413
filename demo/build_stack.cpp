// Builds a stack from a script in the system's own language: the whole
// program runs on the headless window system, makes a new stack at the path
// given, gives it the script file as its stack script, sends it
// "buildStack" and saves it. The handler makes the backgrounds, cards,
// parts, pictures and menus with the same commands a person's scripts use.
//
// A script error fails the build with the error's text and line, and the
// half-made file is deleted, so a broken source never leaves a stack behind
// that the build would take for up to date.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "objects/persistent_operations.h"
#include "platform/sys/config_folder.h"
#include "platform/util/handles.h"
#include "platform/win/headless.h"
#include "script/object_path.h"
#include "script/script_record.h"
#include "script/script_runtime.h"
#include "shell/startup.h"
#include "stackdb/keva.h"

namespace {

struct Build {
    std::string stackPath;
    std::string scriptPath;
    std::string script;  // the file's text, lines ending in returns
    bool ran = false;
    bool failed = false;
};
Build g_build;

// Error reports go to standard error instead of a dialog.
const ErrorReportHost kReportHost{[](const std::string& text, int32_t) {
                                      std::fprintf(stderr, "build_stack: %s\n", text.c_str());
                                      return false;
                                  },
                                  nullptr};

// "line N of FILE" when the error stands in the stack script itself.
std::string PlaceOfPendingError() {
    ScriptRecord* script = GetPendingErrorScript();
    const int32_t offset = GetPendingErrorOffset();
    if (script == nullptr || offset < 0 || script->GetScript() != g_build.script) return "";
    int line = 1;
    for (int32_t i = 0; i < offset && i < int32_t(g_build.script.size()); ++i)
        if (g_build.script[size_t(i)] == '\r') ++line;
    return " (line " + std::to_string(line) + " of " + g_build.scriptPath + ")";
}

// Runs one line as the message box would; false, with the error on
// standard error, when it raised one.
bool Run(const std::string& line) {
    ExecuteCommandLine(line);
    if (!HasPendingError()) return true;
    std::fprintf(stderr, "build_stack: \"%s\" failed: error %d: %s%s\n", line.c_str(), int(GetPendingErrorId()),
                 ComposeErrorText(GetPendingErrorId(), GetPendingErrorExtra()).c_str(), PlaceOfPendingError().c_str());
    std::string trace = GetTraceText();
    for (char& c : trace)
        if (c == '\r') c = '\n';
    if (!trace.empty()) std::fprintf(stderr, "%s\n", trace.c_str());
    ClearPendingError();
    return false;
}

void SetStackScript(ObjectHandle stack, const std::string& text) {
    Handle handle = AllocHandle(uint32_t(text.size()));
    if (handle == nullptr) return;
    if (!text.empty()) std::memcpy(HandleData(handle), text.data(), text.size());
    Send<SetScriptMethod>(stack, kSelSetScript, handle);
    FreeHandle(handle);
}

// The program's first quiet moment: the stack is made and built; the run
// then ends by itself, as no input can come.
bool BuildAtQuiet() {
    if (g_build.ran) return false;
    g_build.ran = true;
    SetErrorReportHost(&kReportHost);
    if (!Run("create stack \"" + g_build.stackPath + "\"")) {
        g_build.failed = true;
        return false;
    }
    ObjectHandle stack = GetCurrentStackObject();
    if (stack == nullptr) {
        std::fprintf(stderr, "build_stack: the new stack %s did not open\n", g_build.stackPath.c_str());
        g_build.failed = true;
        return false;
    }
    SetStackScript(stack, g_build.script);
    if (!Run("send \"buildStack\" to this stack")) {
        g_build.failed = true;
        return false;
    }
    if (!_GTN_SAVESTACK(GetCurrentStackObject(), 0, 0)) {
        std::fprintf(stderr, "build_stack: %s could not be saved\n", g_build.stackPath.c_str());
        g_build.failed = true;
    }
    return false;
}

bool ReadScript(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    // Scripts end their lines with returns.
    std::string lines;
    lines.reserve(text->size());
    for (size_t i = 0; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
        lines.push_back(c == '\n' ? '\r' : c);
    }
    *text = std::move(lines);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: build_stack STACK-FILE SCRIPT-FILE\n"
                     "Makes a new stack at STACK-FILE (replacing one there), gives it the script of\n"
                     "SCRIPT-FILE, sends it \"buildStack\" and saves it.\n");
        return argc == 2 && std::string_view(argv[1]) == "--help" ? 0 : 2;
    }
    g_build.stackPath = std::filesystem::absolute(argv[1]).string();
    g_build.scriptPath = argv[2];
    if (g_build.stackPath.find('"') != std::string::npos) {
        std::fprintf(stderr, "build_stack: the stack's path may not hold a quotation mark\n");
        return 2;
    }
    if (!ReadScript(g_build.scriptPath, &g_build.script)) {
        std::fprintf(stderr, "build_stack: cannot read %s\n", g_build.scriptPath.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::remove(g_build.stackPath, error);
    // Settings of the build's own, so that no user's LUMBRA.INI changes the
    // stack it makes.
    std::random_device seed;
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() /
        ("build-stack-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(settings, error);
    setenv("LUMBRA_BACKEND", "headless", 1);
    win::SetConfigurationFolder(settings.string());
    win::SetIdleHook(&BuildAtQuiet);
    const char* arguments[] = {"lumbra", nullptr};
    const int status = LumbraMain(1, const_cast<char**>(arguments));
    win::SetIdleHook(nullptr);
    win::SetConfigurationFolder("");
    std::filesystem::remove_all(settings, error);
    if (!g_build.ran) std::fprintf(stderr, "build_stack: the program never came to rest\n");
    if (!g_build.ran || g_build.failed || status != 0) {
        std::filesystem::remove(g_build.stackPath, error);
        return 1;
    }
    return 0;
}
