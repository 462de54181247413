/*
 * Keeps the built-in command words and their bodies in two parallel arrays joined by index, and
 * hands them to the command dictionary. The words are fixed, while the bodies start null except
 * for debug and are filled in by InstallBuiltinCommandBody. A body installed before
 * RegisterBuiltinCommands runs is picked up when the rows are built; one installed while the
 * dictionary exists is also registered at once, so either order works. DebugCommand is the one
 * body defined here.
 */
#include "script/command_table.h"

#include <array>
#include <cstring>

#include "platform/util/memory_release.h"
#include "script/evaluator.h"
#include "script/scanner.h"
#include "script/variables.h"
#include "script/vocabulary.h"

namespace {

// Position matters: a word's index also selects its body, and Bodies() puts DebugCommand at 25
// because "debug" is entry 25 counting from 0. A word inserted before it shifts that number. An
// array with fewer words than the count would end in null pointers, which strlen cannot take.
const char* const kCommandWords[kBuiltinCommandCount] = {
    "activate", "add", "answer", "arrowkey", "ask", "beep", "cache", "choose", "click", "close",
    "compact", "copy", "confirm", "convert", "create", "cut", "deactivate", "ddeadvice",
    "ddedisconnect", "ddedo", "ddeexecute", "ddeinit", "ddepoke", "ddeput", "ddeuninit", "debug",
    "define", "delete", "disable", "divide", "do", "domenu", "dopopupmenu", "drag", "edit",
    "enable", "export", "enterkey", "extarrowkey", "find", "functionkey", "get", "global", "go",
    "help", "hide", "import", "insert", "library", "lock", "mark", "mono", "multiply", "open",
    "paste", "play", "pop", "print", "push", "put", "qtpict", "read", "redraw", "release",
    "remove", "reset", "returnkey", "save", "select", "send", "set", "show", "sort", "start",
    "stop", "subtract", "tabkey", "type", "uncache", "unlock", "unmark", "updatepalette",
    "visual", "wait", "write", "writeinifile", "writeprofile", "checkid", "vc",
};

// The words as counted strings, made once.
struct CountedWords {
    // One length byte and up to 31 characters; no terminating zero is copied.
    unsigned char words[kBuiltinCommandCount][32];
    CountedWords() {
        for (uint32_t i = 0; i < kBuiltinCommandCount; ++i) {
            size_t n = std::strlen(kCommandWords[i]);
            words[i][0] = static_cast<unsigned char>(n);
            std::memcpy(words[i] + 1, kCommandWords[i], n);
        }
    }
};

const CountedWords& Words() {
    static const CountedWords words;
    return words;
}

std::array<CommandBody, kBuiltinCommandCount>& Bodies() {
    static std::array<CommandBody, kBuiltinCommandCount> bodies = [] {
        std::array<CommandBody, kBuiltinCommandCount> b{};
        b[25] = &DebugCommand;   // "debug"
        return b;
    }();
    return bodies;
}

// Comparing word[0] + 1 bytes covers the length byte too, so "put" (3) fails against "push" (4) on
// the first byte. The match is exact in case, and the table is lower case.
int32_t IndexOfWord(const unsigned char* word) {
    for (uint32_t i = 0; i < kBuiltinCommandCount; ++i)
        if (std::memcmp(Words().words[i], word, word[0] + 1u) == 0) return int32_t(i);
    return -1;
}

// What "debug maxmem" asks the memory manager to make free.
constexpr uint32_t kDebugMaxMemBytes = 16777216;
constexpr int32_t kDebugMaxWindows = 25;

}  // namespace

const unsigned char* BuiltinCommandWord(uint32_t index) {
    return index < kBuiltinCommandCount ? Words().words[index] : nullptr;
}

CommandBody BuiltinCommandBody(const unsigned char* word) {
    int32_t i = IndexOfWord(word);
    return i >= 0 ? Bodies()[size_t(i)] : nullptr;
}

bool InstallBuiltinCommandBody(const unsigned char* word, CommandBody body) {
    int32_t i = IndexOfWord(word);
    if (i < 0) return false;
    Bodies()[size_t(i)] = body;
    if (CommandDictionary != nullptr) RegisterCommand(word, body);
    return true;
}

void RegisterBuiltinCommands() {
    // The row array lives only for this call, but the words it points to are static. Words without
    // a body yet are passed with a null one.
    NameTableRow rows[kBuiltinCommandCount];
    for (uint32_t i = 0; i < kBuiltinCommandCount; ++i)
        rows[i] = NameTableRow{Words().words[i], reinterpret_cast<void*>(Bodies()[i])};
    RegisterNameTable(rows, int32_t(kBuiltinCommandCount), true);
}

void ShutdownCommandTable() {}

void DebugCommand() {
    if (TheTokenState.tokenCode != kTokenWord) return;
    // Two options read a value that changes nothing any more.
    if (AcceptWord(kWordPureQuickDraw)) {
        // The value is still evaluated so that the scanner moves past it.
        EvaluateBoolean();
        return;
    }
    if (AcceptWord(kWordSound)) {
        EvaluateExpression();
        return;
    }
    if (AcceptWord(kWordHintBits)) return;
    if (AcceptWord(kWordMaxMem)) {
        // Only a request: what could not be freed is no error of the script.
        CompactMemory(kDebugMaxMemBytes);
        return;
    }
    if (AcceptWord(kWordMaxWindows)) {
        // Into the running handler's it, as every command leaves its answer.
        if (ScriptContext* context = GetVariablesContext()) {
            ScriptValue value{};
            SetValueInteger(&value, kDebugMaxWindows, false);
            ContextSetData(context, false, kWordIt, nullptr, IntoPreposition(), &value);
        }
        return;
    }
}
