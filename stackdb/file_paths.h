// Paths of the file layer: the system's counted-string paths, their parts,
// and their translation to host paths.
#pragma once
#include <string>

// Both separators are accepted wherever the system splits a path.
inline bool IsPathSeparator(unsigned char c) { return c == '\\' || c == '/'; }

// The host path of a system path (counted, in the system's character set);
// false when it has no host form.
bool SystemPathToHost(const unsigned char* path, std::string* host);
// The system form of a host path as a counted string (256 bytes); false when
// it does not fit in 255 characters.
bool HostPathToSystem(const std::string& host, unsigned char* path);
