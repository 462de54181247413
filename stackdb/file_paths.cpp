// The path operations of the file layer: splitting and joining counted paths.
#include "stackdb/file_paths.h"

#include <cstring>

#include "platform/util/charset.h"
#include "platform/util/paths.h"

#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

namespace {

// Index (1-based, in the counted string) of the last separator; 0 when none.
unsigned LastSeparator(const unsigned char* path) {
    for (unsigned i = path[0]; i > 0; --i) {
        if (IsPathSeparator(path[i])) return i;
    }
    return 0;
}

// Index of the period that starts the file name's extension; 0 when none.
// A period in a folder name does not count.
unsigned ExtensionPeriod(const unsigned char* path) {
    unsigned separator = LastSeparator(path);
    for (unsigned i = path[0]; i > separator; --i) {
        if (path[i] == '.') return i;
    }
    return 0;
}

void SetCounted(unsigned char* destination, const unsigned char* characters, unsigned length) {
    std::memmove(destination + 1, characters, length);
    destination[0] = static_cast<unsigned char>(length);
}

}  // namespace

extern "C" {

bool _GTN_HASFOLDERPART(const unsigned char* path) { return LastSeparator(path) != 0; }

uint8_t _GTN_GETFILENAMEPART(unsigned char* path, unsigned char* destination) {
    unsigned separator = LastSeparator(path);
    unsigned length = path[0] - separator;
    SetCounted(destination != nullptr ? destination : path, path + separator + 1, length);
    return static_cast<uint8_t>(length);
}

void _GTN_GETFOLDERPART(unsigned char* path, unsigned char* destination) {
    unsigned separator = LastSeparator(path);
    SetCounted(destination != nullptr ? destination : path, path + 1, separator);
}

void _GTN_GETEXTENSION(const unsigned char* path, unsigned char* destination) {
    unsigned period = ExtensionPeriod(path);
    if (period == 0) {
        destination[0] = 0;
        return;
    }
    SetCounted(destination, path + period + 1, path[0] - period);
}

bool _GTN_JOINPATH(unsigned char* folder, const unsigned char* name) {
    bool needsSeparator = folder[0] == 0 || !IsPathSeparator(folder[folder[0]]);
    unsigned length = folder[0] + (needsSeparator ? 1u : 0u) + name[0];
    // A path that would not fit stays as it was rather than being cut.
    if (length > kMaxPathLength) return false;
    unsigned at = folder[0];
    if (needsSeparator) folder[++at] = '\\';
    std::memmove(folder + at + 1, name + 1, name[0]);
    folder[0] = static_cast<unsigned char>(length);
    return true;
}

bool _GTN_SETEXTENSION(unsigned char* path, const unsigned char* extension) {
    unsigned period = ExtensionPeriod(path);
    unsigned base = period != 0 ? period - 1 : path[0];
    unsigned added = extension != nullptr ? extension[0] : 0;
    if (base + added > kMaxPathLength) return false;
    if (added > 0) std::memmove(path + base + 1, extension + 1, added);
    path[0] = static_cast<unsigned char>(base + added);
    return true;
}

}  // extern "C"

bool SystemPathToHost(const unsigned char* path, std::string* host) {
    if (path[0] == 0) return false;
    *host = TranslateCountedPath(path);
    return !host->empty();
}

bool HostPathToSystem(const std::string& host, unsigned char* path) {
    std::string text = Utf8ToMacRoman(host);
    if (text.size() > kMaxPathLength) return false;
    SetCounted(path, reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size()));
    return true;
}
