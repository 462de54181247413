/*
 * Checks the program's arguments once and keeps the accepted ones in a single list that the later
 * queries read. SaveCommandLine has to run first; before it, and after a help, version or refused
 * outcome, the list is empty and the count is 0. Callers walk the items from 1 to the count and
 * skip empty names, because switches keep their place in the numbering.
 */
#include "shell/startup_command_line.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "resources/program_strings.h"

namespace {

std::vector<std::string> items;

// "-x" is always a switch. "/x" is one only while it cannot be a path here:
// it holds no other "/" and names no file, so that "/home/me/Home" and a
// stack in the root folder open as stacks.
bool IsSwitch(std::string_view item) {
    if (item.empty()) return false;
    if (item[0] == '-') return true;
    if (item[0] != '/') return false;
    // The error_code form keeps a failed lookup from throwing; the item then counts as not
    // existing, so "/x" is taken as a switch.
    std::error_code ignored;
    return item.find('/', 1) == std::string_view::npos && !std::filesystem::exists(std::string(item), ignored);
}

// The first byte holds the length, hence the cut at 255. The destination needs up to 256 bytes,
// and no terminating zero is written.
void ToCounted(std::string_view text, unsigned char* destination) {
    const size_t length = std::min<size_t>(text.size(), 255);
    destination[0] = uint8_t(length);
    if (length > 0) std::memcpy(destination + 1, text.data(), length);
}

}  // namespace

const char* ProgramUsage() {
    return "usage: lumbra [-R | /R] [stack ...]\n"
           "Opens the stacks named, or the home stack when none is named.\n"
           "  -R, /R    open the stacks read-only\n"
           "  --help    show this text\n"
           "  --version show the version\n"
           "Other switches are ignored. The command line holds at most 16 items\n"
           "and 255 characters.\n";
}

// An id missing from the table gives empty text, not a failure.
std::string ProgramVersion() {
    auto text = [](uint16_t id) -> std::string {
        for (size_t i = 0; i < kShellStringTable.count; ++i)
            if (kShellStringTable.entries[i].id == id) return kShellStringTable.entries[i].text;
        return "";
    };
    return text(kProductNameString) + " " + text(kVersionLineString) + "\n";
}

// Help and version return from inside the loop, so the first of them wins, even on a line too long
// to be accepted. For "-R Home" the length is 2 + 1 + 4 = 7.
CommandLineCheck SaveCommandLine(int argc, const char* const* argv) {
    items.clear();
    std::vector<std::string> given;
    size_t length = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") return {CommandLineOutcome::kHelp, ProgramUsage()};
        if (std::string_view(argv[i]) == "--version") return {CommandLineOutcome::kVersion, ProgramVersion()};
        given.emplace_back(argv[i]);
        // The items as one line, a space between each two.
        length += given.back().size() + (given.size() > 1 ? 1 : 0);
    }
    if (length > kMaxCommandLineLength)
        return {CommandLineOutcome::kRefused, "lumbra: the command line is " + std::to_string(length) +
                                                  " characters long; at most 255 are allowed, so nothing was opened\n"};
    if (given.size() > size_t(kMaxCommandLineTokens))
        return {CommandLineOutcome::kRefused, "lumbra: the command line has " + std::to_string(given.size()) +
                                                  " items; at most 16 are allowed, so nothing was opened\n"};
    items = std::move(given);
    return {CommandLineOutcome::kRun, ""};
}

int CountCommandLineArgs() { return int(items.size()); }

// Numbers start at 1; one out of range gives an empty string.
void GetCommandLineArg(int n, unsigned char* destination) {
    ToCounted(n >= 1 && n <= CountCommandLineArgs() ? std::string_view(items[size_t(n - 1)]) : std::string_view(),
              destination);
}

void GetCommandLineName(int n, unsigned char* destination) {
    GetCommandLineArg(n, destination);
    if (IsSwitch(std::string_view(reinterpret_cast<const char*>(destination + 1), destination[0])))
        destination[0] = 0;
}

uint32_t GetCommandLineSwitches() {
    // Only the character after the dash or slash is compared, and the size test keeps a lone "-"
    // out.
    for (const std::string& item : items)
        if (IsSwitch(item) && item.size() > 1 && (item[1] == 'R' || item[1] == 'r')) return kSwitchReadOnly;
    return 0;
}
