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
#include <vector>

struct TokenState;

class TokenStream {
public:
    TokenStream() = default;
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // Reads every token of the text, which ends with a zero byte and stays
    // where it is until Clear.
    void Build(const unsigned char* text);
    void Clear();
    bool IsBuilt() const { return base_ != nullptr; }

    // Fills the token state with the token a read from `position` makes;
    // false when the position is not one the stream knows.
    bool Read(const unsigned char* position, TokenState* state);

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
    int32_t Lookup(uint32_t offset);

    const unsigned char* base_ = nullptr;
    uint32_t size_ = 0;            // offsets up to and including the zero byte
    std::vector<Token> tokens_;
    std::vector<uint32_t> keys_;   // every from and start offset, increasing
    std::vector<uint32_t> keyTokens_;
    std::vector<unsigned char> words_;
    uint32_t next_ = 0;            // the token that a read in order asks for
};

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
