#include "script/token_stream.h"

#include <algorithm>
#include <cstring>

#include "script/scanner.h"
#include "script/statement_plans.h"

TokenStream* TheActiveTokenStream = nullptr;

TokenStream::TokenStream() = default;
TokenStream::~TokenStream() = default;

StatementPlans& TokenStream::Plans() {
    if (!plans_) plans_ = std::make_unique<StatementPlans>();
    return *plans_;
}

void TokenStream::Build(const unsigned char* text) {
    Clear();
    ScannerPlace place;
    words_.push_back(0);   // the empty word of tokens that are no words
    // Reading stops at the first zero byte: offsets up to and with it.
    at_.assign(std::strlen(reinterpret_cast<const char*>(text)) + 1, -1);
    TheTokenState.scanPosition = text;
    for (;;) {
        const unsigned char* from = TheTokenState.scanPosition;
        int16_t code = NextTokenUncached();
        const TokenState& t = TheTokenState;
        Token token{};
        token.from = uint32_t(from - text);
        token.start = uint32_t(t.tokenStart - text);
        token.end = uint32_t(t.scanPosition - text);
        token.keywordValue = t.keywordValue;
        token.code = code;
        token.length = t.tokenLength;
        token.keywordFlag = t.keywordFlag;
        if (t.word[0] != 0) {
            token.word = uint32_t(words_.size());
            words_.insert(words_.end(), t.word, t.word + t.word[0] + 1);
        }
        tokens_.push_back(token);
        const uint32_t index = uint32_t(tokens_.size() - 1);
        AddKey(token.from, index);
        AddKey(token.start, index);
        // At the zero byte a read answers the end of the line and stays.
        if (t.scanPosition == from) break;
    }
    words_.resize(words_.size() + 16, 0);
    base_ = text;
    size_ = tokens_.back().end;
}

void TokenStream::Clear() {
    base_ = nullptr;
    size_ = 0;
    tokens_.clear();
    at_.clear();
    words_.clear();
    plans_.reset();
}

void TokenStream::AddKey(uint32_t offset, uint32_t token) {
    // Blanks before the zero byte give it as a start and then as a from.
    if (at_[offset] < 0) at_[offset] = int32_t(token);
}

ActiveTokenStream::ActiveTokenStream(TokenStream* stream) : saved_(TheActiveTokenStream) {
    TheActiveTokenStream = stream;
}
ActiveTokenStream::~ActiveTokenStream() { TheActiveTokenStream = saved_; }
