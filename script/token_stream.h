// The tokens of one script text, read once and kept with the script: while a
// handler of the script runs, the scanner copies each token from here instead
// of reading the text again.
//
// A token is found by the position a read starts at: the end of the token
// before it (blanks and all) or its own first character; from any other
// position the scanner reads the text as usual. What a read answers depends
// only on the text and the position, so a kept token is always what the read
// would have made (NextTokenRaw and the "e off" setting read the text).
//
// Use: ScriptRecord keeps one and drops it when its text changes; the message
// path makes it the active stream for the handler it runs (ActiveTokenStream).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "script/scanner.h"

class StatementPlans;

class TokenStream {
public:
    TokenStream();
    ~TokenStream();
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // Reads every token of the text, which ends with a zero byte and stays
    // where it is until Clear.
    void Build(const unsigned char* text);
    void Clear();
    bool IsBuilt() const { return base_ != nullptr; }

    // Fills the token state with the token a read from `position` makes;
    // false when the position is not one the stream knows.
    inline bool Read(const unsigned char* position, TokenState* state);

    // The index of the token a read from `position` makes, or -1; the
    // number of tokens.
    int32_t TokenAt(const unsigned char* position) const {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(base_);
        if (base_ == nullptr || offset > size_) return -1;
        return Lookup(uint32_t(offset));
    }
    size_t TokenCount() const { return tokens_.size(); }
    const unsigned char* Base() const { return base_; }
    // What statements compiled from these tokens keep; it goes with them.
    StatementPlans& Plans();

private:
    struct Token {
        uint32_t from;         // where the read that made it began
        uint32_t start;        // its first character
        uint32_t end;          // where reading goes on after it
        uint32_t word;         // its folded word in words_ (counted)
        intptr_t keywordValue;
        int16_t code;
        int16_t length;
        uint8_t keywordFlag;
    };
    void AddKey(uint32_t offset, uint32_t token);
    // Index of the token read from `offset`, or -1.
    int32_t Lookup(uint32_t offset) const { return offset < at_.size() ? at_[offset] : -1; }

    const unsigned char* base_ = nullptr;
    uint32_t size_ = 0;            // offsets up to and including the zero byte
    std::vector<Token> tokens_;
    std::vector<int32_t> at_;      // per character: the token read from there, or -1
    std::vector<unsigned char> words_;
    std::unique_ptr<StatementPlans> plans_;
};

inline bool TokenStream::Read(const unsigned char* position, TokenState* state) {
    // Positions before the text wrap round to large offsets.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(base_);
    if (base_ == nullptr || offset > size_) return false;
    int32_t index = Lookup(uint32_t(offset));
    if (index < 0) return false;
    const Token& token = tokens_[size_t(index)];
    state->scanPosition = base_ + token.end;
    state->tokenStart = base_ + token.start;
    state->tokenLength = token.length;
    state->keywordValue = token.keywordValue;
    state->tokenCode = token.code;
    state->keywordFlag = token.keywordFlag;
    const unsigned char* word = words_.data() + token.word;
    const size_t n = size_t(word[0]) + 1;
    if (n <= 16) {
        // Most words are short: a fixed copy of 16 bytes (the pool keeps
        // 16 spare bytes at its end) instead of a call.
        std::memcpy(state->word, word, 16);
    } else {
        std::memcpy(state->word, word, n);
    }
    return true;
}

// Makes a stream the one the scanner reads from while it lives, and puts the
// one before it back when it ends.
class ActiveTokenStream {
public:
    explicit ActiveTokenStream(TokenStream* stream);
    ~ActiveTokenStream();
    ActiveTokenStream(const ActiveTokenStream&) = delete;
    ActiveTokenStream& operator=(const ActiveTokenStream&) = delete;

private:
    TokenStream* saved_;
};

// The stream the scanner reads from, or null.
extern TokenStream* TheActiveTokenStream;
