/*
 * Turns a target and an optional document into an argument vector, starts it, and keeps the
 * outcome for a later question. The path runs from LaunchArguments, which decides what is program
 * and what is document, to the spawn, then perhaps to the command interpreter with a line from
 * InterpreterLine. Values below 32 count as errors at each step, so one variable carries either a
 * handle or a reason. Two statics are shared between calls: the last error, and a mark that a wait
 * is running, which matters because messages are dispatched during a wait and can lead back into
 * LaunchProgram.
 */
#include "shell/program_launch.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/sys/launch.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/charset.h"
#include "platform/util/paths.h"
#include "platform/win/win.h"

namespace {

// How often a wait looks whether the program has ended; between looks the
// program's messages are pumped, so this is short enough to keep repainting.
constexpr unsigned kWaitPollMilliseconds = 20;
// Answers of the starting calls: 32 and above is a program handle.
constexpr unsigned kFirstProgramHandle = 32;

constexpr std::string_view kDosBuiltinCommands[] = {
    "chdir", "cd",     "cls", "copy",  "date", "del", "erase", "dir",  "echo",   "mkdir", "md",  "path",
    "prompt", "rem",   "rename", "ren", "rmdir", "rd", "set",  "time", "type",   "ver",   "verify", "vol",
};

unsigned lastError = 0;
// Set while a launch waits. A launch made from a message dispatched during that wait starts its
// program but returns without waiting itself.
bool waiting = false;

std::string FromCounted(const unsigned char* counted) {
    return counted != nullptr ? std::string(reinterpret_cast<const char*>(counted + 1), counted[0]) : std::string();
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string BaseName(const std::string& name) {
    std::string file = FileNameOfPath(name);
    // Cuts at the last dot, so "a.tar.gz" becomes "a.tar"; a dot in first place is kept, so
    // ".profile" stays whole.
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot > 0) file.resize(dot);
    return file;
}

bool HasFolder(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos ||
           (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
}

// A program name: one with a folder is translated as old paths are, one
// without is looked for along PATH.
std::string HostProgram(const std::string& name) {
    return HasFolder(name) ? TranslateSystemPath(name) : MacRomanToUtf8(name);
}

// Single quotes keep every character of the word literal for /bin/sh.
std::string ShellWord(const std::string& text) {
    // A quote cannot stand inside single quotes, so the word is closed, an escaped quote added and
    // the word reopened: it's becomes 'it'\''s'. Empty text still gives a word, ''.
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

// Pumps what is waiting; false at the quit message, which is put back for
// the main loop.
bool PumpWaitingMessages() {
    win::MSG message;
    while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
        if (message.message == win::WM_QUIT) {
            // Posted again with the same exit code, since PM_REMOVE has already taken it off the
            // queue.
            win::PostQuitMessage(int(message.wParam));
            return false;
        }
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    return true;
}

}  // namespace

int ShowCommandForLaunchFlags(uint16_t flags) {
    // Tested in order of precedence: 1+2 gives the minimized form, and 2+4 gives SW_SHOWMAXIMIZED,
    // the no-activate flag having no effect there.
    if (flags & kLaunchMinimized) return (flags & kLaunchNoActivate) ? win::SW_SHOWMINNOACTIVE : win::SW_SHOWMINIMIZED;
    if (flags & kLaunchMaximized) return win::SW_SHOWMAXIMIZED;
    if (flags & kLaunchNoActivate) return win::SW_SHOWNOACTIVATE;
    return win::SW_SHOWNORMAL;
}

bool IsOtherProgram(const std::string& document, const std::string& program) {
    return !SameTextNoCase(BaseName(document), BaseName(program));
}

// Compares the whole target, so "DIR" matches but "dir /w" does not.
bool IsDosBuiltinCommand(const unsigned char* program) {
    const std::string word = FromCounted(program);
    return std::any_of(std::begin(kDosBuiltinCommands), std::end(kDosBuiltinCommands),
                       [&](std::string_view builtin) { return SameTextNoCase(word, builtin); });
}

std::vector<std::string> LaunchArguments(const unsigned char* target, const unsigned char* document) {
    const std::string name = FromCounted(target);
    if (name.empty()) return {};
    if (document != nullptr) return {HostProgram(name), win::PathArgument(TranslateSystemPath(FromCounted(document)))};
    char found[1024] = {0};
    // With no associated program found, the target itself is taken as the program.
    if (win::FindExecutable(name.c_str(), nullptr, found, int(sizeof found)) < kFirstProgramHandle)
        return {HostProgram(name)};
    const std::string program = HostProgram(found);
    // A target "NOTES.TXT" found to open with "EDIT.EXE" has another base name and becomes the
    // argument; "EDIT" found as "EDIT.EXE" is the program itself and starts alone.
    if (IsOtherProgram(name, found)) return {program, win::PathArgument(TranslateSystemPath(name))};
    return {program};
}

std::string InterpreterLine(const unsigned char* target, const unsigned char* document) {
    std::string line = FromCounted(target);
    if (document != nullptr) line += " " + ShellWord(FromCounted(document));
    return line;
}

bool LaunchProgram(const unsigned char* target, const unsigned char* document, uint16_t flags, bool interpreter) {
    const std::vector<std::string> argv = LaunchArguments(target, document);
    unsigned program = argv.empty() ? unsigned(win::kLoadErrorFileNotFound) : win::SpawnProgram(argv);
    if (program < kFirstProgramHandle && (interpreter || IsDosBuiltinCommand(target))) {
        const std::string line = InterpreterLine(target, document);
        // Replaces the first result, so a failure here is the one LastLaunchError reports.
        program = win::RunUserCommandInShell(line.c_str());
    }
    if (program < kFirstProgramHandle) {
        lastError = program;
        return false;
    }
    lastError = 0;
    if ((flags & kLaunchWait) && !waiting) {
        waiting = true;
        win::WaitForProgram(program, kWaitPollMilliseconds, &PumpWaitingMessages);
        waiting = false;
    }
    return true;
}

bool LaunchWithDocument(const unsigned char* program, const unsigned char* document) {
    return LaunchProgram(program, document, 0, false);
}

unsigned LastLaunchError() { return lastError; }
