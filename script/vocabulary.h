// The vocabulary words that parsers and commands compare the current word
// with: counted strings followed by a zero byte, built at compile time.
//
//   if (AcceptWord(kWordOf)) ...
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/util/counted_text.h"

// A word of the vocabulary is a counted text (platform/util/counted_text.h).
template <size_t N>
struct CountedWord : CountedText<N> {
    consteval CountedWord(const char (&text)[N]) : CountedText<N>(text) {}
};

// The words several parsers and commands share, once each.
inline constexpr CountedWord kWordA("a");
inline constexpr CountedWord kWordBox("box");
inline constexpr CountedWord kWordFile("file");
inline constexpr CountedWord kWordFor("for");
inline constexpr CountedWord kWordFrom("from");
inline constexpr CountedWord kWordFunction("function");
inline constexpr CountedWord kWordGlobal("global");
inline constexpr CountedWord kWordHypercard("hypercard");
inline constexpr CountedWord kWordIcon("icon");
inline constexpr CountedWord kWordIn("in");
inline constexpr CountedWord kWordIt("it");
inline constexpr CountedWord kWordLine("line");
inline constexpr CountedWord kWordMarked("marked");
inline constexpr CountedWord kWordMe("me");
inline constexpr CountedWord kWordMenu("menu");
inline constexpr CountedWord kWordMenuItem("menuitem");
inline constexpr CountedWord kWordMessage("message");
inline constexpr CountedWord kWordMsg("msg");
inline constexpr CountedWord kWordOf("of");
inline constexpr CountedWord kWordProperty("property");
inline constexpr CountedWord kWordSystem("system");
inline constexpr CountedWord kWordTarn("tarn");
inline constexpr CountedWord kWordThe("the");
inline constexpr CountedWord kWordTo("to");
inline constexpr CountedWord kWordUntil("until");
inline constexpr CountedWord kWordWhile("while");
inline constexpr CountedWord kWordWindow("window");
inline constexpr CountedWord kWordWith("with");
