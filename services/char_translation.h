// Translation between the system's own character set (the Macintosh set for
// codes 128 to 255, carriage return ending lines) and the Windows ANSI set
// (code page 1252, carriage return and line feed), wherever text crosses
// into the window layer, the clipboard, files or DDE.
//
// Two pairs of tables: pair 1 (T1 out, F1 back) is exact; pair 2 (T2, F2),
// the one in use unless the compatibility switch asks for pair 1, sends a
// few characters to nearer-looking Windows ones and is lossy for exactly two
// codes: 165 comes back as 227 and 227 as 165. Stored stacks and text files
// written by earlier versions rely on that pair as it is.
#pragma once
#include <array>
#include <cstdint>

#include "platform/util/handles.h"

using CharMap = std::array<uint8_t, 256>;

// The four tables, indexed by character code.
extern const CharMap kToWindowsExact;     // T1
extern const CharMap kFromWindowsExact;   // F1, the inverse of T1
extern const CharMap kToWindowsNear;      // T2
extern const CharMap kFromWindowsNear;    // F2

// True chooses pair 2 (the start-up choice), false pair 1.
void SetCharMapVariant(bool nearPair);
bool GetCharMapVariant();

uint8_t CharToWindows(uint8_t c);
uint8_t CharFromWindows(uint8_t c);
// A run; source and destination may be the same.
void TextToWindows(const void* source, void* destination, uint32_t count);
void TextFromWindows(const void* source, void* destination, uint32_t count);
// Every byte of a text handle, in place; null is ignored.
void HandleTextToWindows(Handle text);
void HandleTextFromWindows(Handle text);

// The answers of ConvertLineEnds.
inline constexpr int32_t kLineEndsConverted = 0;
inline constexpr int32_t kLineEndsNoMemory = 1;   // the handle could not grow; left unchanged
inline constexpr int32_t kLineEndsQueried = 2;    // a query: nothing done

// Converts a whole text handle in place, line ends and characters together.
// To Windows every 13 gains a following 10 (one that is there already
// stays, so an existing pair becomes 13 10 10); from Windows every 10 after
// a 13 goes, and a final 26 (the old end-of-file mark) is dropped. A nonzero
// query does nothing and answers kLineEndsQueried. Answers the handle.
Handle ConvertLineEnds(int32_t query, Handle text, bool fromWindows, int32_t* status);
