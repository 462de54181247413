/*
 * Starts host programs, follows them by handle and finds the program that opens a given file.
 * WinExec and RunUserCommandInShell build an argument vector for SpawnProgram, which checks the
 * path, spawns the process and enters it in a table; the status calls find the entry by handle and
 * refresh it through Reap. RunAndCaptureOutput shares Spawn but waits for its child itself and
 * leaves the table alone; FindExecutable uses it for its two association queries. The table, the
 * handle counter and the query program's name have no lock, so calls must not overlap between
 * threads.
 */
#include "platform/sys/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/sys/sys_constants.h"
#include "platform/util/charset.h"
#include "platform/util/paths.h"

extern char** environ;

namespace win {
namespace {

// The pid may be waited for only while ended is false; once collected, the system can give the
// number to another process. exitCode is -1 until the end is known.
struct LaunchedProgram {
    UINT handle;
    pid_t pid;
    bool ended;
    int exitCode;
};

// Entries stay after a program has ended, so its exit code can still be asked for. Adding one may
// move the others, so a pointer from FindProgram must not be kept across a launch.
std::vector<LaunchedProgram> launched;
// Handles and load errors share SpawnProgram's return value, so the handle numbers must stay apart
// from the error codes.
UINT nextHandle = 0x100;
std::string associationQuery = "xdg-mime";

// A FindExecutable answer above 32: a program was found.
constexpr UINT kFoundExecutable = 33;

void Reap(LaunchedProgram& p) {
    if (p.ended) return;
    int status = 0;
    // WNOHANG keeps this from blocking: a result of 0 means the program still runs, and the entry
    // is left as it is.
    pid_t got = waitpid(p.pid, &status, WNOHANG);
    if (got == p.pid) {
        p.ended = true;
        // A program that exits with 3 gives 3; one killed by signal 9 gives 128 + 9 = 137, as a
        // shell reports it.
        p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    } else if (got < 0 && errno != EINTR) {
        // Someone else collected it; it is gone all the same.
        p.ended = true;
        p.exitCode = -1;
    }
}

LaunchedProgram* FindProgram(UINT handle) {
    for (LaunchedProgram& p : launched) {
        if (p.handle == handle) return &p;
    }
    return nullptr;
}

UINT SpawnErrorCode(int error) {
    switch (error) {
        case ENOENT: return kLoadErrorFileNotFound;
        case ENOTDIR: return kLoadErrorPathNotFound;
        case EACCES:
        case EPERM: return kLoadErrorAccessDenied;
        case ENOMEM:
        case EAGAIN: return kLoadErrorNoMemory;
        default: return kLoadErrorInvalidProgram;
    }
}

// Starts argv with the given standard output (-1: the program's own); the
// process id, or -error.
pid_t Spawn(const std::vector<std::string>& argv, int outputFd, bool quietInput) {
    // The array borrows the strings' own buffers, so argv must stay unchanged until the spawn call
    // returns. The null at the end marks where the arguments stop.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with ordinary signal handling whatever the program changed.
    posix_spawnattr_setsigmask(&attr, &none);
    // An ignored signal stays ignored across exec, so clearing the mask alone would not be enough.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate loses the close-on-exec flag, so the child keeps its standard output while the
    // pipe's original ends close at exec.
    if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    // With empty input, a query program that tries to read gets end of file instead of waiting on
    // the terminal.
    if (quietInput) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    // argv[0] must exist, which the callers check first. A name with a slash is used as it stands;
    // a bare one is searched for on PATH.
    bool searchPath = argv[0].find('/') == std::string::npos;
    int error = searchPath ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                           : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number instead of setting errno. Process ids are positive, so
    // the negated error can share the return value.
    return error == 0 ? pid : -error;
}

// The error a path to a program gives before trying to start it; 0 when it is there.
UINT CheckProgramPath(const std::string& program) {
    // Where a bare name lies is known only after the PATH search, so its errors are left to the
    // spawn call.
    if (program.find('/') == std::string::npos) return 0;
    std::string folder = FolderOfPath(program);
    // If /opt/tools is missing, /opt/tools/run gives "path not found"; if just run is missing, it
    // gives "file not found".
    if (!folder.empty() && !IsDirectory(folder)) return kLoadErrorPathNotFound;
    if (!PathExists(program)) return kLoadErrorFileNotFound;
    if (IsDirectory(program)) return kLoadErrorAccessDenied;
    return 0;
}

bool HasFolder(std::string_view systemName) {
    return systemName.find_first_of("/\\") != std::string_view::npos ||
           (systemName.size() >= 2 && systemName[1] == ':');
}

std::string TrimText(std::string s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.back()) != nullptr) s.pop_back();
    size_t start = s.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// The program of a desktop entry's Exec line: its first word, with the
// entry format's quoting undone.
std::string FirstExecWord(std::string_view exec) {
    // For the text "/opt/my app/run" %f, with the quotes as shown, the result is /opt/my app/run:
    // the quotes are dropped, the blank inside them is kept, and the blank after them ends the
    // word.
    std::string word;
    size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    bool quoted = false;
    for (; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            break;
        } else {
            word += c;
        }
    }
    return word;
}

std::string ExecOfDesktopFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        line = TrimText(line);
        if (!line.empty() && line.front() == '[') {
            // Other groups, such as those for extra actions, may have Exec lines of their own,
            // which must not be taken for the main one.
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.rfind("Exec", 0) == 0) {
            std::string rest = TrimText(line.substr(4));
            // Requiring the equals sign after optional blanks accepts "Exec = run" but passes over
            // longer keys that merely begin with Exec.
            if (!rest.empty() && rest.front() == '=') return FirstExecWord(rest.substr(1));
        }
    }
    return {};
}

std::string FindDesktopFile(const std::string& id) {
    // The id comes from another program's output and is joined to folder names below, so it must
    // be a plain file name that can't lead out of them.
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos) return {};
    std::vector<std::string> bases;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The user's own folder goes first, so an entry there wins over a system one of the same name.
    // A relative XDG_DATA_HOME is ignored.
    bases.push_back(dataHome != nullptr && dataHome[0] == '/' ? dataHome : GetHomeFolder() + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    // For "/a:/b" the pieces start at 0 and 3; start then becomes 6, past the length of 5, and the
    // loop ends.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start && dirs[start] == '/') bases.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& base : bases) {
        std::string candidate = base + "/applications/" + id;
        if (FileExists(candidate)) return candidate;
    }
    return {};
}

std::string FindOnPathImpl(const std::string& program) {
    // Empty in, empty out: FindExecutable can chain the desktop-file lookup, the Exec reading and
    // this search, and test just the final result.
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) {
        return FileExists(program) && access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* pathVariable = std::getenv("PATH");
    std::string dirs = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty element of PATH stands for the current folder, as it does in a shell.
        std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        std::string candidate = dir + "/" + program;
        if (FileExists(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Unlike isalnum, this doesn't depend on the locale and accepts negative char values.
bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "type/subtype" of letters, digits and the marks type names use, each part
// beginning with a letter or digit.
bool IsMimeTypeName(std::string_view text) {
    size_t slash = text.find('/');
    // Empty text has no slash and ends here, so front() below has a character to read. A second
    // slash is refused by the loop, since it isn't among the marks.
    if (slash == std::string_view::npos || slash + 1 == text.size()) return false;
    if (!IsAsciiAlnum(text.front()) || !IsAsciiAlnum(text[slash + 1])) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == slash) continue;
        if (!IsAsciiAlnum(text[i]) && std::string_view("!#$&^_.+-").find(text[i]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Cuts a long path to size - 1 characters and still answers success, as it does for a null buffer;
// the caller isn't told of the cut.
UINT CopyResult(const std::string& hostPath, char* result, int size) {
    std::string text = Utf8ToMacRoman(hostPath);
    if (result != nullptr && size > 0) {
        size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        std::memcpy(result, text.data(), n);
        result[n] = '\0';
    }
    return kFoundExecutable;
}

bool HasDrivePrefix(std::string_view word) {
    // Setting bit 0x20 turns 'C' (0x43) into 'c' (0x63), so one range covers both cases. A slash
    // must follow the colon, so an argument like "a:b" is not taken for a path.
    return word.size() >= 3 && ((word[0] | 0x20) >= 'a' && (word[0] | 0x20) <= 'z') && word[1] == ':' &&
           (word[2] == '\\' || word[2] == '/');
}

std::string HostArgument(const std::string& word) {
    // A drive path is translated even if nothing exists there, so a program can be given the name
    // of a file it is to create.
    if (HasDrivePrefix(word)) return TranslateSystemPath(word);
    if (word.find('\\') != std::string::npos) {
        std::string translated = TranslateSystemPath(word);
        // A backslash alone doesn't prove a path: a word such as "a\d+" stays as typed, apart from
        // the character set, unless its translation names something that exists.
        if (PathExists(translated)) return translated;
    }
    return MacRomanToUtf8(word);
}

}  // namespace

// The reverse of SplitCommandLine: say "hi" becomes "say ""hi""", and an empty argument becomes a
// pair of quotes, so it still counts as a word.
std::string QuoteCommandArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
    std::string quoted = "\"";
    for (char c : argument) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that a bare pair of quotes yields an empty argument
    // while a run of blanks yields none.
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one: "a""b" gives a"b. Both characters
            // must be consumed, or the second would close the quoted part.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                word += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote runs to the end of the line, and its text still becomes the last word.
    if (inWord) words.push_back(std::move(word));
    return words;
}

UINT SpawnProgram(const std::vector<std::string>& argv) {
    // Collects earlier programs that have ended, so those whose state nobody asks for don't remain
    // as zombies until this program exits.
    for (LaunchedProgram& p : launched) Reap(p);
    if (argv.empty() || argv[0].empty()) return kLoadErrorFileNotFound;
    // Checked before spawning because the system reports a missing folder and a missing file with
    // the same error.
    if (UINT error = CheckProgramPath(argv[0])) return error;
    pid_t pid = Spawn(argv, -1, false);
    if (pid < 0) return SpawnErrorCode(-pid);
    UINT handle = nextHandle++;
    // After the counter wraps to 0, numbering starts again at 0x100, which keeps low numbers out
    // of use as handles.
    if (nextHandle == 0) nextHandle = 0x100;
    launched.push_back({handle, pid, false, -1});
    return handle;
}

UINT WinExec(const char* commandLine, UINT showCommand) {
    (void)showCommand;   // host programs open their windows as they choose
    if (commandLine == nullptr) return kLoadErrorFileNotFound;
    // No shell takes part, so characters such as * | $ reach the program as ordinary text.
    // Splitting comes before conversion, so each word can be translated as a path or as plain
    // text.
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty()) return kLoadErrorFileNotFound;
    std::vector<std::string> argv;
    argv.push_back(HasFolder(words[0]) ? TranslateSystemPath(words[0]) : MacRomanToUtf8(words[0]));
    for (size_t i = 1; i < words.size(); ++i) argv.push_back(HostArgument(words[i]));
    return SpawnProgram(argv);
}

std::string PathArgument(std::string_view path) {
    // "-notes.hlp" becomes "./-notes.hlp", the same file but no longer readable as an option.
    if (!path.empty() && path.front() == '-') return "./" + std::string(path);
    return std::string(path);
}

UINT RunUserCommandInShell(const char* commandLine) {
    if (commandLine == nullptr) return kLoadErrorFileNotFound;
    // The shell interprets the whole line, pipes and variables included. The handle is the
    // shell's, so an unknown command still launches successfully and shows up later as exit code
    // 127.
    return SpawnProgram({"/bin/sh", "-c", MacRomanToUtf8(commandLine)});
}

bool IsProgramRunning(UINT program) {
    LaunchedProgram* p = FindProgram(program);
    if (p == nullptr) return false;
    Reap(*p);
    return !p->ended;
}

// Answers true once the program has ended, and false for an unknown handle. When between answers
// false the wait stops, and one last check decides the result. The handle is looked up anew each
// round because between may launch programs and so move the table's entries.
bool WaitForProgram(UINT program, unsigned pollMilliseconds, const std::function<bool()>& between) {
    if (FindProgram(program) == nullptr) return false;
    while (IsProgramRunning(program)) {
        if (between && !between()) return !IsProgramRunning(program);
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
    }
    return true;
}

// -1 can mean an unknown handle, a program still running or a lost status; IsProgramRunning tells
// the running case apart.
int GetProgramExitCode(UINT program) {
    LaunchedProgram* p = FindProgram(program);
    if (p == nullptr) return -1;
    Reap(*p);
    return p->ended ? p->exitCode : -1;
}

bool RunAndCaptureOutput(const std::vector<std::string>& argv, std::string* output) {
    // output must not be null. After a nonzero exit it still holds what the child wrote, so
    // callers must go by the return value.
    output->clear();
    if (argv.empty() || argv[0].empty() || CheckProgramPath(argv[0]) != 0) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = Spawn(argv, fds[1], true);
    // The parent's copy of the write end must be closed, or read would never see end of file after
    // the child exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    constexpr size_t kMaxOutput = 1 << 20;   // an answer this long is no answer we want
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the limit, data is still read but dropped, since a child blocked on a full pipe
        // would never exit. The test comes before the append, so the text can exceed the limit by
        // up to 4095 bytes.
        if (output->size() < kMaxOutput) output->append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    // Waits for this one pid, so the programs in the table are left for Reap to collect.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetAssociationQueryProgram(std::string_view program) {
    associationQuery = program.empty() ? "xdg-mime" : std::string(program);
}

UINT FindExecutable(const char* file, const char* directory, char* result, int size) {
    // Cleared first, so each error return below leaves an empty string in the caller's buffer.
    if (result != nullptr && size > 0) result[0] = '\0';
    if (file == nullptr || file[0] == '\0') return SE_ERR_FNF;
    std::string path;
    std::string_view name = file;
    bool absolute = name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':');
    if (!absolute && directory != nullptr && directory[0] != '\0') {
        path = TranslatePath(JoinPath(TranslateSystemPath(directory), MacRomanToUtf8(name)));
    } else {
        path = TranslateSystemPath(name);
    }
    if (!PathExists(path)) {
        std::string folder = FolderOfPath(path);
        return folder.empty() || IsDirectory(folder) ? SE_ERR_FNF : SE_ERR_PNF;
    }
    // A file with execute permission is its own answer, and no association is looked up.
    if (FileExists(path) && access(path.c_str(), X_OK) == 0) {
        char real[PATH_MAX];
        return CopyResult(realpath(path.c_str(), real) != nullptr ? real : path, result, size);
    }
    std::string mime;
    if (!RunAndCaptureOutput({associationQuery, "query", "filetype", PathArgument(path)}, &mime)) {
        return SE_ERR_NOASSOC;
    }
    mime = TrimText(mime);
    // The answer goes back to the query as an argument: only a type name may.
    if (!IsMimeTypeName(mime)) return SE_ERR_NOASSOC;
    std::string desktop;
    if (!RunAndCaptureOutput({associationQuery, "query", "default", mime}, &desktop)) return SE_ERR_NOASSOC;
    // Keeps the first entry of the answer: "a.desktop;b.desktop" gives "a.desktop". With neither
    // separator present, find_first_of gives npos and the whole text is kept.
    desktop = TrimText(desktop.substr(0, desktop.find_first_of(";\n")));
    std::string program = FindOnPathImpl(ExecOfDesktopFile(FindDesktopFile(desktop)));
    if (program.empty()) return SE_ERR_NOASSOC;
    return CopyResult(program, result, size);
}

std::string FindProgramOnPath(const std::string& program) { return FindOnPathImpl(program); }

}  // namespace win
