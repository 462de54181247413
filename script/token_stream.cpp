#include "script/token_stream.h"

#include <algorithm>
#include <cstring>

#include "script/scanner.h"

TokenStream* TheActiveTokenStream = nullptr;

void TokenStream::Build(const unsigned char* text) {
    Clear();
    ScannerPlace place;
    words_.push_back(0);   // the empty word of tokens that are no words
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
    base_ = text;
    size_ = tokens_.back().end;
    next_ = 0;
}

void TokenStream::Clear() {
    base_ = nullptr;
    size_ = 0;
    tokens_.clear();
    keys_.clear();
    keyTokens_.clear();
    words_.clear();
    next_ = 0;
}

void TokenStream::AddKey(uint32_t offset, uint32_t token) {
    // Blanks before the zero byte give it as a start and then as a from.
    if (!keys_.empty() && keys_.back() >= offset) return;
    keys_.push_back(offset);
    keyTokens_.push_back(token);
}

int32_t TokenStream::Lookup(uint32_t offset) {
    if (next_ < tokens_.size()) {
        const Token& expected = tokens_[next_];
        if (expected.from == offset || expected.start == offset) return int32_t(next_);
    }
    auto at = std::lower_bound(keys_.begin(), keys_.end(), offset);
    if (at == keys_.end() || *at != offset) return -1;
    return int32_t(keyTokens_[size_t(at - keys_.begin())]);
}

bool TokenStream::Read(const unsigned char* position, TokenState* state) {
    if (base_ == nullptr || position == nullptr || position < base_ || position > base_ + size_) return false;
    int32_t index = Lookup(uint32_t(position - base_));
    if (index < 0) return false;
    const Token& token = tokens_[size_t(index)];
    next_ = uint32_t(index) + 1;
    state->scanPosition = base_ + token.end;
    state->tokenStart = base_ + token.start;
    state->tokenLength = token.length;
    state->keywordValue = token.keywordValue;
    state->tokenCode = token.code;
    state->keywordFlag = token.keywordFlag;
    const unsigned char* word = words_.data() + token.word;
    std::memcpy(state->word, word, size_t(word[0]) + 1);
    return true;
}

ActiveTokenStream::ActiveTokenStream(TokenStream* stream) : saved_(TheActiveTokenStream) {
    TheActiveTokenStream = stream;
}
ActiveTokenStream::~ActiveTokenStream() { TheActiveTokenStream = saved_; }
