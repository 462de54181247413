/*
 * Reads and changes settings files made of "[section]" and "key=value" lines, leaving comments,
 * order and line endings of untouched lines as they stand. Each call starts from the disk and
 * nothing is cached: ReadLines splits the file, Interpret gives a line its meaning when asked,
 * FindSections and FindEntry turn names into line indexes, and WriteLines replaces the whole file.
 * Reading and writing use the same Interpret, so a name is matched in the same way by both. The
 * calls without a file name pass kWinIniName to the others. Writes for scripts go through extra
 * checks and then the common writer, with links refused.
 */
#include "platform/sys/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/util/case_tables.h"
#include "platform/util/charset.h"
#include "platform/util/paths.h"

namespace win {
namespace {

// Text and ending joined give back the bytes of the file, so even mixed line endings survive a
// rewrite.
struct Line {
    std::string text;
    std::string ending;   // "\r\n", "\n", or "" for a last line without one
};

// kOther covers blank lines, comments and lines without a key or "="; they are kept in the file
// but match no lookup.
enum class LineKind { kOther, kSection, kEntry };

// Whether a write follows a settings file that is a link (the user's own
// writes) or refuses it (writes on behalf of scripts).
enum class LinkRule { kFollow, kRefuse };

// The views point into the string given to Interpret and are invalid once that line is changed or
// erased.
struct LineMeaning {
    LineKind kind = LineKind::kOther;
    std::string_view name;    // section name or key
    std::string_view value;   // entries only, blanks and quotes removed
};

// "\n" is not listed, since SplitLines has already cut there; "\r" is, because a stray one can
// remain in a line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Compares byte by byte through the lower-case table, so "Fonts" and "FONTS" are one name.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerCaseTable[uint8_t(a[i])] != LowerCaseTable[uint8_t(b[i])]) return false;
    }
    return true;
}

LineMeaning Interpret(const std::string& text) {
    LineMeaning m;
    std::string_view line = Trim(text);
    // A semicolon starts a comment only as the first character after blanks; in "a=1 ; x" the
    // value is "1 ; x".
    if (line.empty() || line.front() == ';') return m;
    if (line.front() == '[') {
        // A header without its closing bracket still opens the section.
        std::string_view inside = line.substr(1);
        size_t close = inside.find(']');
        m.kind = LineKind::kSection;
        // Without a bracket, close is npos and substr takes the rest, so "[fonts" names "fonts".
        // Text after the bracket is ignored.
        m.name = Trim(inside.substr(0, close));
        return m;
    }
    // The first "=" divides the line: "a=b=c" is key "a" with value "b=c".
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return m;
    std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) return m;
    std::string_view value = Trim(line.substr(equals + 1));
    // One matching pair of quotes is removed, after trimming, so blanks inside them stay. The
    // length test keeps a lone quote from being taken for both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    m.kind = LineKind::kEntry;
    m.name = key;
    m.value = value;
    return m;
}

// A closing "\n" does not produce an extra empty line, so splitting and joining again changes
// nothing.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({text.substr(start), ""});
            break;
        }
        // For "a\r\n" end is 2 and textEnd 1, giving "a" and "\r\n". The test against start keeps
        // an empty line from looking at the character before it, which at the start of the file
        // does not exist.
        size_t textEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back({text.substr(start, textEnd - start), text.substr(textEnd, end + 1 - textEnd)});
        start = end + 1;
    }
    return lines;
}

// Anything but a plain file (a folder, a pipe, a device) reads as absent: a
// stream over a folder fails part-way, and a pipe would wait for a writer.
std::optional<std::vector<Line>> ReadLines(const std::string& path) {
    // O_NONBLOCK lets the open of a pipe return at once, so that the test below can turn it away.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info;
    // Asks the open descriptor, not the path, so the file tested is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    return SplitLines(text);
}

// Indexes into the line vector; inserting or erasing lines before or inside the range makes them
// wrong.
struct SectionRange {
    size_t header;   // index of the "[name]" line
    size_t end;      // one past the section's last line
};

// Gives every section of that name in file order. Lookups use the first; deleting a section needs
// them all.
std::vector<SectionRange> FindSections(const std::vector<Line>& lines, std::string_view name) {
    std::vector<SectionRange> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        LineMeaning m = Interpret(lines[i].text);
        if (m.kind != LineKind::kSection) continue;
        // An end equal to lines.size() marks a range still open, and the next header of whatever
        // name closes it: headers at 0 and 3 give {0, 3}. This has to come before the push below,
        // or a new range would be closed at its own header.
        if (!found.empty() && found.back().end == lines.size()) found.back().end = i;
        if (SameName(m.name, name)) found.push_back({i, lines.size()});
    }
    return found;
}

// The first entry of `key` in the section; npos when absent.
size_t FindEntry(const std::vector<Line>& lines, const SectionRange& range, std::string_view key) {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        LineMeaning m = Interpret(lines[i].text);
        if (m.kind == LineKind::kEntry && SameName(m.name, key)) return i;
    }
    return std::string::npos;
}

// Keeps the spelling met first and the order of the file.
void AddDistinct(std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names) {
        if (SameName(n, name)) return;
    }
    names.emplace_back(name);
}

// Cuts to size - 1 characters: "colour" with size 5 gives "colo" and answers 4.
int CopyValue(std::string_view value, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    size_t n = value.size() < size_t(size - 1) ? value.size() : size_t(size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return int(n);
}

// Names one after the other, each zero-terminated, one more zero at the end;
// cut as the old call cut them when they do not fit.
int CopyNameList(const std::vector<std::string>& names, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Handled apart, since the cutting below needs room for two zeros and room - 2 would wrap
    // around.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    size_t room = size_t(size);
    size_t pos = 0;
    for (const std::string& name : names) {
        // The 2 stands for the name's own zero and the list's last one. With "one" and "two" in 8
        // bytes, "one" ends at pos 4; 4 + 3 + 2 is more than 8, so "tw" is copied, bytes 6 and 7
        // become zero, and 6 is answered.
        if (pos + name.size() + 2 > room) {
            // The name that does not fit is cut, possibly to nothing.
            if (pos + 2 < room) std::memcpy(buffer + pos, name.data(), room - 2 - pos);
            buffer[room - 2] = '\0';
            buffer[room - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + pos, name.data(), name.size());
        pos += name.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    // An empty list still gets two zeros, for callers that look for the pair.
    if (pos == 0) buffer[1] = '\0';
    // Counts the zero after each name but not the last one.
    return int(pos);
}

// A line end inside a name or value would become extra lines in the file, so the writer refuses
// it.
bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Writes the lines to a new file beside the old one, then renames it over
// the old one. The new file is created exclusively and never through a
// link, so that a name planted in its place cannot redirect the write.
bool WriteLines(const std::string& givenPath, const std::vector<Line>& lines, LinkRule links) {
    std::string path = givenPath;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (links == LinkRule::kRefuse) return false;
        // A settings file that is a link is written where the link points, and
        // keeps its permissions, so the user's arrangement survives the rewrite.
        char real[PATH_MAX];
        if (realpath(path.c_str(), real) != nullptr) path = real;
    }
    // Follows a link, so info now describes the target; its mode is used again further down.
    bool existed = stat(path.c_str(), &info) == 0;
    if (existed && !S_ISREG(info.st_mode)) return false;
    // Taken after the link is resolved: the new file must lie beside the real one, because rename
    // does not work across file systems.
    std::string folder = FolderOfPath(path);
    if (!folder.empty() && !EnsureFolderExists(folder)) return false;
    std::string temporary = path + ".new";
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(temporary.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by a write that was cut short, or put there: the name itself
        // goes (a link, not what it points to), and the file is made anew.
        if (unlink(temporary.c_str()) == 0) fd = open(temporary.c_str(), flags, 0666);
    }
    if (fd < 0) return false;
    std::string text;
    for (const Line& line : lines) text.append(line.text).append(line.ending);
    bool written = true;
    // write may take fewer bytes than offered, so the loop goes on from what is done. An answer of
    // 0 counts as failure, or the loop might not end.
    for (size_t done = 0; written && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else done += size_t(n);
    }
    // The mode given to open is reduced by the umask; fchmod is not, so the old file's permissions
    // are carried over as they were.
    if (written && existed) fchmod(fd, info.st_mode & 07777);
    // Some write errors are reported only by close, so its answer is looked at before the old file
    // is replaced.
    if (close(fd) != 0) written = false;
    // Renaming replaces the old file in one step: a reader never sees half a file.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The old file has not been touched at this point; only the unfinished new one goes.
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The first ending found sets the style for added lines; an empty or new file gets "\n".
std::string LineEndOf(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) return line.ending;
    }
    return "\n";
}

// More than four characters are asked for, so ".ini" alone does not pass.
bool EndsWithIni(std::string_view name) {
    return name.size() > 4 && SameName(name.substr(name.size() - 4), ".ini");
}

}  // namespace

// An empty answer means no usable name: reads then act as on an empty file and writes fail.
std::string ProfileFilePath(const char* file) {
    if (file == nullptr || file[0] == '\0') return {};
    std::string_view name = file;
    bool hasFolder = name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
    if (hasFolder) return TranslateSystemPath(name);
    // A bare name belongs to the configuration folder, whatever the current folder is.
    return TranslatePath(JoinPath(GetConfigurationFolder(), MacRomanToUtf8(name)));
}

// A null section lists the section names, a null key lists the keys of the section, and otherwise
// one value is copied. A missing or unreadable file counts as one without lines, so lists come out
// empty and values take the default.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int size, const char* file) {
    std::string path = ProfileFilePath(file);
    std::vector<Line> lines;
    if (!path.empty()) {
        if (auto read = ReadLines(path)) lines = std::move(*read);
    }
    if (section == nullptr) {
        std::vector<std::string> names;
        for (const Line& line : lines) {
            LineMeaning m = Interpret(line.text);
            if (m.kind == LineKind::kSection) AddDistinct(names, m.name);
        }
        return CopyNameList(names, buffer, size);
    }
    std::vector<SectionRange> sections = FindSections(lines, Trim(section));
    if (key == nullptr) {
        std::vector<std::string> names;
        if (!sections.empty()) {
            // Only the first section of that name is listed, the same one that a value is read
            // from.
            const SectionRange& first = sections.front();
            for (size_t i = first.header + 1; i < first.end; ++i) {
                LineMeaning m = Interpret(lines[i].text);
                if (m.kind == LineKind::kEntry) AddDistinct(names, m.name);
            }
        }
        return CopyNameList(names, buffer, size);
    }
    if (!sections.empty()) {
        size_t entry = FindEntry(lines, sections.front(), Trim(key));
        // A key with nothing after "=" is found and gives an empty text, not the default.
        if (entry != std::string::npos) return CopyValue(Interpret(lines[entry].text).value, buffer, size);
    }
    return CopyValue(defaultValue == nullptr ? "" : defaultValue, buffer, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
    if (section == nullptr || key == nullptr) return defaultValue;
    // A marker that no value can hold tells an absent key from an empty one.
    static const char kAbsent[] = "\n";
    // Only the first 255 characters of a value are looked at.
    char value[256];
    GetPrivateProfileString(section, key, kAbsent, value, sizeof value, file);
    if (std::strcmp(value, kAbsent) == 0) return defaultValue;
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (negative) ++p;
    long long number = 0;
    // Stops at the first character that is no digit: "12px" gives 12, while an empty value or
    // "abc" gives 0, not the default.
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        // Held at 2147483648 after every digit, so a long row of digits can't overflow. That is
        // one above the largest int because the negative range reaches it.
        if (number > 0x80000000LL) number = 0x80000000LL;
    }
    if (negative) number = -number;
    // "3000000000" was held at 2147483648 and becomes 2147483647 here; "-3000000000" comes out as
    // -2147483648.
    if (number > 0x7FFFFFFFLL) number = 0x7FFFFFFFLL;
    return int(number);
}

namespace {

// A null key deletes the section (value is then ignored), a null value deletes the key, and
// otherwise the entry is set. All names are checked before the file is read, so a refused call
// changes nothing.
bool WriteProfileLines(const char* section, const char* key, const char* value, const char* file, LinkRule links) {
    std::string path = ProfileFilePath(file);
    if (path.empty() || section == nullptr) return false;
    std::string_view sectionName = Trim(section);
    // Interpret ends a section name at the first "]", so "a]b" would be read back as "a".
    if (sectionName.empty() || HasLineEnd(sectionName) || sectionName.find(']') != std::string_view::npos) {
        return false;
    }
    std::string_view keyName = key == nullptr ? std::string_view() : Trim(key);
    // Such a key would be read back as something else: "a=b" as key "a", and one beginning with
    // ";" or "[" as a comment or a header.
    if (key != nullptr && (keyName.empty() || HasLineEnd(keyName) || keyName.find('=') != std::string_view::npos ||
                           keyName.front() == ';' || keyName.front() == '[')) {
        return false;
    }
    if (value != nullptr && HasLineEnd(value)) return false;

    auto read = ReadLines(path);
    // A file that does not exist yet starts without lines; setting an entry then creates it.
    std::vector<Line> lines = read ? std::move(*read) : std::vector<Line>();
    std::vector<SectionRange> sections = FindSections(lines, sectionName);
    const std::string lineEnd = LineEndOf(lines);

    if (key == nullptr) {
        // Every copy goes, or a later duplicate would show up in its place.
        if (sections.empty()) return true;
        // From the last to the first, so that erasing one range leaves the indexes of those before
        // it right.
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            lines.erase(lines.begin() + long(it->header), lines.begin() + long(it->end));
        }
        return WriteLines(path, lines, links);
    }
    if (value == nullptr) {
        if (sections.empty()) return true;
        const SectionRange& first = sections.front();
        bool changed = false;
        // Runs backward over the lines after the header, so an erased line shifts only lines
        // already seen: header 2 and end 5 visit 4, then 3. Every duplicate of the key goes, or
        // the next one would take effect.
        for (size_t i = first.end; i-- > first.header + 1;) {
            LineMeaning m = Interpret(lines[i].text);
            if (m.kind == LineKind::kEntry && SameName(m.name, keyName)) {
                lines.erase(lines.begin() + long(i));
                changed = true;
            }
        }
        // Deleting a key that is not there succeeds without rewriting the file.
        return changed ? WriteLines(path, lines, links) : true;
    }

    std::string newText = std::string(keyName) + "=" + value;
    if (!sections.empty()) {
        const SectionRange& first = sections.front();
        size_t entry = FindEntry(lines, first, keyName);
        if (entry != std::string::npos) {
            // The key keeps the spelling the file gave it.
            lines[entry].text = std::string(Interpret(lines[entry].text).name) + "=" + value;
        } else {
            // A new entry goes after the last one, or right after the header when there is none,
            // so blank lines and comments before the next section stay where they are.
            size_t after = first.header;
            for (size_t i = first.header + 1; i < first.end; ++i) {
                if (Interpret(lines[i].text).kind == LineKind::kEntry) after = i;
            }
            // The last line of a file may have no ending; the new entry would otherwise be joined
            // to it. The same holds for a new section below.
            if (lines[after].ending.empty()) lines[after].ending = lineEnd;
            lines.insert(lines.begin() + long(after + 1), Line{newText, lineEnd});
        }
    } else {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = lineEnd;
        std::string header = "[";
        header.append(sectionName).append("]");
        lines.push_back({header, lineEnd});
        lines.push_back({newText, lineEnd});
    }
    return WriteLines(path, lines, links);
}

}  // namespace

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    return WriteProfileLines(section, key, value, file, LinkRule::kFollow);
}

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIniName);
}

int GetProfileInt(const char* section, const char* key, int defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, kWinIniName);
}

bool WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, kWinIniName);
}

// Answers the reason for refusing, or an empty text when the name is allowed.
std::string CheckScriptProfileName(std::string_view file) {
    if (file.empty()) return "The settings file has no name.";
    if (file.find("..") != std::string_view::npos) return "A settings file name can't contain \"..\".";
    // Covers everything ProfileFilePath takes for a folder or drive, so an accepted name is looked
    // up as a bare one.
    if (file.find_first_of("/\\") != std::string_view::npos || file.find(':') != std::string_view::npos) {
        return "Scripts can only write settings files in the configuration folder, named without a folder.";
    }
    for (char c : file) {
        // The cast matters where char is signed: accented letters would be negative and be refused
        // as control characters.
        if (uint8_t(c) < 32 || c == 127) return "A settings file name can't contain control characters.";
    }
    if (!EndsWithIni(file)) return "Scripts can only write settings files whose names end in \".ini\".";
    return {};
}

// Answers an empty text on success, otherwise a message to show.
std::string WriteScriptProfileString(const char* file, const char* section, const char* key, const char* value) {
    std::string refusal = CheckScriptProfileName(file == nullptr ? std::string_view() : std::string_view(file));
    if (!refusal.empty()) return refusal;
    if (section == nullptr || Trim(section).empty()) return "A settings section needs a name.";
    if (key != nullptr && SameName(file, kProgramSettingsName) && SameName(Trim(section), kInitSectionName)) {
        // Compared trimmed and without regard to case, as the writer does, so another spelling of
        // these names is refused too.
        for (const char* name : {kLoadStackLibrariesName, kExtensionFolderSettingName, kSoundFileSettingName}) {
            if (SameName(Trim(key), name))
                return "Scripts can't change " + std::string(name) + " in " + kProgramSettingsName + ".";
        }
    }
    std::string path = ProfileFilePath(file);
    struct stat info;
    // Tested here for a message that names the cause; kRefuse makes WriteLines test again when it
    // writes.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return "The settings file \"" + std::string(file) + "\" is a link; scripts can't write through it.";
    }
    if (!WriteProfileLines(section, key, value, file, LinkRule::kRefuse)) {
        return "The settings file \"" + std::string(file) + "\" could not be written.";
    }
    return {};
}

}  // namespace win
