/*
 * Keeps one script's text and builds three things from it on demand: the handler index, the jump
 * table of its blocks and the token stream. Installing a text drops all three, since they hold
 * offsets into the old one. The index comes first, because the block scan starts each handler at
 * the offset stored there and skips handlers already marked faulty. Both scans move the shared
 * scanner state TheTokenState. A text set while a handler runs waits in pending_ until the last
 * run ends.
 */
#include "script/script_record.h"

#include <cstring>
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/vocabulary.h"

namespace {

// A null position counts as the end too, so callers may ask before any text was scanned.
bool AtTextEnd() { return TheTokenState.scanPosition == nullptr || *TheTokenState.scanPosition == 0; }

// Reads the first token of the next line; false at the end of the text.
bool NextLine() {
    // With the end of line current the scanner already stands at the start of the next line;
    // skipping then would lose that whole line.
    if (TheTokenState.tokenCode != kTokenEndOfLine) SkipToEndOfLine();
    if (AtTextEnd()) return false;
    NextToken();
    return true;
}

// The folded name carries its length in the first byte: 2, 'g', 'o' matches the name "go".
bool SameName(const unsigned char* folded, const std::string& name) {
    return folded[0] == name.size() && std::memcmp(folded + 1, name.data(), name.size()) == 0;
}

// Ifs and repeats nested deeper than this are refused with 81: each level
// is a native call here and when the handler runs.
constexpr int kMaxBlockNesting = 256;

// The structure scan of one handler body over the block table.
class BlockBuilder {
public:
    // start must be the first character of the whole text, not of the handler, because keys and
    // targets are offsets from it.
    BlockBuilder(const unsigned char* start, BlockTable* table) : start_(start), table_(table) {}

    // Walks one handler from just past its name to its end line. Only if and repeat are followed
    // inside; each turn of the loop looks at the current token, so a case must leave the token the
    // next turn should see.
    void Body(uint32_t headOffset) {
        TheTokenState.scanPosition = start_ + headOffset;
        SkipToEndOfLine();
        NextToken();
        for (;;) {
            int16_t code = TheTokenState.tokenCode;
            // Tested ahead of the switch, where the end-of-line case would simply go on reading
            // past a body that has no end.
            if (code == kTokenEndOfLine && AtTextEnd()) RaiseScriptError(kErrEndOfHandlerExpected);
            switch (code) {
            case kTokenEnd:
                return;
            case kTokenIf:
                If();
                // If may leave an else current instead of a line end; that token is not stepped
                // over but looked at again.
                if (TheTokenState.tokenCode == kTokenEndOfLine) NextToken();
                continue;
            case kTokenRepeat:
                Repeat();
                NextToken();
                continue;
            // If and Repeat consume the ends of their own blocks, so one seen here closes nothing.
            case kTokenEndIf:
            case kTokenEndRepeat:
                RaiseScriptError(kErrTooManyEnds);
            case kTokenEndOfLine:
                NextToken();
                continue;
            default:
                // After a control word the rest of its line is still read token by token; an
                // ordinary line is skipped whole.
                if (IsControl(code)) {
                    NextToken();
                } else {
                    SkipToEndOfLine();
                    TheTokenState.tokenCode = kTokenEndOfLine;
                    if (AtTextEnd()) RaiseScriptError(kErrEndOfHandlerExpected);
                    NextToken();
                }
                continue;
            }
        }
    }

private:
    // Relies on the control words' token codes being contiguous, from kTokenExit up to
    // kTokenExitRepeat.
    static bool IsControl(int16_t code) { return code >= kTokenExit && code <= kTokenExitRepeat; }
    uint32_t Offset() const { return uint32_t(TheTokenState.scanPosition - start_); }
    // Entries are added as a part closes, so those of a nested block come before the entry of the
    // part around it. The table is not sorted by key.
    void Append(uint32_t key, uint32_t target) { table_->push_back(BlockEntry{key, target}); }

    // One more level of nesting while it lives.
    class Level {
    public:
        explicit Level(int& depth) : depth_(depth) {
            // Raised before the count goes up: the destructor does not run for a constructor that
            // throws, so a raise after the increment would leave the depth one too high. Depths 0
            // to 255 pass, the 257th level is refused.
            if (depth_ >= kMaxBlockNesting) RaiseScriptError(kErrRecursionTooDeep);
            ++depth_;
        }
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        int& depth_;
    };

    // Leaves the current token as the end of line at the last line end
    // before the next non-empty line, and answers that offset.
    uint32_t SkipEmptyLines() {
        if (TheTokenState.tokenCode != kTokenEndOfLine) SkipToEndOfLine();
        const unsigned char* p = TheTokenState.scanPosition;
        // Example: p at 20 with bare returns at 20 and 21 and a word at 22. p moves to 21, then to
        // 22, the word is read, the loop stops, and 22 is the answer.
        for (;;) {
            if (*p == 0) break;
            TheTokenState.scanPosition = p;
            NextToken();
            if (TheTokenState.tokenCode != kTokenEndOfLine) break;
            p = TheTokenState.scanPosition;
        }
        // Gives back the token read ahead. With the end of line as current token, NextLine reads
        // that next line from its start instead of skipping it.
        TheTokenState.scanPosition = p;
        TheTokenState.tokenCode = kTokenEndOfLine;
        return uint32_t(p - start_);
    }

    // Current token: repeat. Leaves end repeat as the current token.
    void Repeat() {
        Level level(depth_);
        // Taken before anything else is read, while the scanner still stands just past the
        // keyword.
        uint32_t key = Offset();
        for (;;) {
            if (!NextLine()) RaiseScriptError(kErrEndRepeatExpected);
            for (;;) {
                int16_t code = TheTokenState.tokenCode;
                if (code == kTokenRepeat) {
                    // The inner end repeat stays current and the break below leads to NextLine,
                    // which skips it; otherwise it would close this loop as well.
                    Repeat();
                } else if (code == kTokenIf) {
                    If();
                    if (TheTokenState.tokenCode != kTokenEndOfLine) continue;
                } else if (code == kTokenEnd || code == kTokenEndIf) {
                    RaiseScriptError(kErrEndRepeatExpected);
                } else if (code == kTokenEndRepeat) {
                    // The target lies just past end repeat: a key of 36 whose end repeat finishes
                    // at 80 gives {36, 80}.
                    Append(key, Offset());
                    return;
                }
                break;
            }
        }
    }

    // Current token: if. Leaves the scanner at the line end that closes the
    // whole statement (current token end of line), or at an else that
    // belongs to an enclosing if.
    void If() {
        Level level(depth_);
        uint32_t ifKey = Offset();
        // Line ends do not stop the search, so the then may stand on a later line than the if.
        // Only an end or the end of the text gives up.
        for (;;) {
            NextToken();
            if (TheTokenState.tokenCode == kTokenThen) break;
            if (TheTokenState.tokenCode == kTokenEnd || (TheTokenState.tokenCode == kTokenEndOfLine && AtTextEnd()))
                RaiseScriptError(kErrThenExpected);
        }
        NextToken();
        bool hasElse = false;
        // A line end right after then chooses the multi-line form, closed by end if or else;
        // anything else on the line chooses the one-line form.
        if (TheTokenState.tokenCode == kTokenEndOfLine) {
            for (;;) {
                if (!NextLine()) RaiseScriptError(kErrEndIfExpected);
                if (!MultiLineToken(false, &hasElse)) break;
            }
        } else {
            for (;;) {
                int16_t code = TheTokenState.tokenCode;
                if (code == kTokenEnd || code == kTokenEndIf || code == kTokenEndRepeat) RaiseScriptError(kErrTooManyEnds);
                if (code == kTokenThen) RaiseScriptError(kErrUnexpectedThen);
                if (code == kTokenElse) {
                    hasElse = true;
                    break;
                }
                if (code == kTokenEndOfLine) break;
                if (code == kTokenIf) {
                    // In "if a then if b then x else y else z" the inner if takes the first else
                    // and returns with the second one current; the next turn takes that one for
                    // this if.
                    If();
                    continue;
                }
                if (code == kTokenRepeat) Repeat();
                NextToken();
            }
            if (!hasElse) {
                // An else on the next non-empty line belongs to this if.
                const unsigned char* lineEnd = TheTokenState.scanPosition;
                while (!AtTextEnd()) {
                    NextToken();
                    if (TheTokenState.tokenCode != kTokenEndOfLine) break;
                }
                if (TheTokenState.tokenCode == kTokenElse) {
                    hasElse = true;
                } else {
                    // No else followed, so the scanner goes back to the line end; the line read
                    // ahead must be seen again by the caller.
                    TheTokenState.scanPosition = lineEnd;
                    TheTokenState.tokenCode = kTokenEndOfLine;
                }
            }
        }
        if (!hasElse) {
            Append(ifKey, SkipEmptyLines());
            return;
        }
        uint32_t elseKey = Offset();
        NextToken();
        while (TheTokenState.tokenCode == kTokenEndOfLine && !AtTextEnd()) NextToken();
        // A false condition goes on at the first token of the else-part, past line ends. With else
        // ending at 44 and its first word at 45, the target is 45.
        Append(ifKey, uint32_t(TokenStart() - start_));
        // The look ahead may have crossed a line end, but the token right after else decides
        // between the two forms, so reading starts there again.
        TheTokenState.scanPosition = start_ + elseKey;
        NextToken();
        if (TheTokenState.tokenCode == kTokenEndOfLine) {
            // Stays false: inside an else-part MultiLineToken raises on an else before it would
            // set the flag.
            bool unused = false;
            for (;;) {
                if (!NextLine()) RaiseScriptError(kErrEndIfExpected);
                if (!MultiLineToken(true, &unused)) break;
            }
            Append(elseKey, SkipEmptyLines());
            return;
        }
        bool first = true;
        for (;;) {
            int16_t code = TheTokenState.tokenCode;
            if (code == kTokenEndOfLine) break;
            if (code == kTokenIf) {
                // The nested if closes this statement too, so when no else is left over, both get
                // the same target.
                If();
                if (TheTokenState.tokenCode == kTokenElse) {
                    // An else left for an enclosing if.
                    Append(elseKey, uint32_t(TokenStart() - start_));
                    return;
                }
                break;
            }
            if (code == kTokenRepeat) {
                Repeat();
                SkipToEndOfLine();
                // Set here because SkipEmptyLines skips one more line when it finds any other
                // token current.
                TheTokenState.tokenCode = kTokenEndOfLine;
                break;
            }
            if ((code == kTokenEnd && first) || code == kTokenEndIf || code == kTokenEndRepeat)
                RaiseScriptError(kErrTooManyEnds);
            if (code == kTokenThen) RaiseScriptError(kErrUnexpectedThen);
            if (code == kTokenElse) {
                const unsigned char* elseStart = TokenStart();
                // The target is the start of this else, not the place past it; the enclosing if
                // then makes its own key for the same keyword.
                Append(elseKey, uint32_t(elseStart - start_));
                return;   // the else stays current for the enclosing if
            }
            first = false;
            NextToken();
        }
        Append(elseKey, SkipEmptyLines());
    }

    // One line's first token inside a multi-line then-part (elsePart false)
    // or else-part; false when the part ends there.
    bool MultiLineToken(bool elsePart, bool* hasElse) {
        // Turns again only when a nested if left an else current; in a then-part that else ends
        // the part and belongs to this if.
        for (;;) {
            int16_t code = TheTokenState.tokenCode;
            if (code == kTokenIf) {
                If();
                if (TheTokenState.tokenCode != kTokenEndOfLine) continue;
                return true;
            }
            if (code == kTokenRepeat) {
                Repeat();
                return true;
            }
            if (code == kTokenEnd || code == kTokenEndRepeat) RaiseScriptError(kErrEndIfExpected);
            if (code == kTokenThen) RaiseScriptError(kErrUnexpectedThen);
            if (code == kTokenElse) {
                if (elsePart) RaiseScriptError(kErrUnexpectedElse);
                *hasElse = true;
                return false;
            }
            if (code == kTokenEndIf) return false;
            return true;
        }
    }

    const unsigned char* start_;
    BlockTable* table_;
    int depth_ = 0;
};

}  // namespace

namespace {
uint64_t ScriptChanges = 0;
}  // namespace

uint64_t ScriptChangeCount() { return ScriptChanges; }

ScriptRecord::ScriptRecord() { ++ScriptChanges; }
// Counts twice, here and in Install; what matters is that the count moves, not by how much.
ScriptRecord::ScriptRecord(const std::string& text) {
    ++ScriptChanges;
    SetScript(text);
}
ScriptRecord::~ScriptRecord() { ++ScriptChanges; }

// Must not be called while a handler runs; SetScript and EndRun see to that. "on go" becomes 7
// bytes, five characters, a return and the zero, so TextSize is 6. An empty text is the zero byte
// alone.
void ScriptRecord::Install(const std::string& text) {
    ++ScriptChanges;
    text_.assign(text.begin(), text.end());
    if (!text_.empty() && text_.back() != kReturnChar) text_.push_back(kReturnChar);
    text_.push_back(0);
    onHandlers_.clear();
    functionHandlers_.clear();
    blocks_.clear();
    tokens_.Clear();
    indexBuilt_ = false;
    blocksBuilt_ = false;
}

void ScriptRecord::SetScript(const std::string& text) {
    if (running_ > 0) {
        // A later text replaces one still waiting, and GetScript answers the old text until the
        // switch. The flag, not the string, tells that something waits, so an empty text can wait
        // too.
        pending_ = text;
        hasPending_ = true;
        return;
    }
    Install(text);
}

void ScriptRecord::EndRun() {
    if (running_ > 0) --running_;
    if (running_ == 0 && hasPending_) {
        hasPending_ = false;
        Install(pending_);
        pending_.clear();
    }
}

std::string ScriptRecord::GetScript() const {
    return std::string(reinterpret_cast<const char*>(text_.data()), text_.size() - 1);
}

void ScriptRecord::BuildHandlerIndex() {
    indexBuilt_ = true;
    onHandlers_.clear();
    functionHandlers_.clear();
    if (IsEmpty()) return;
    ScannerPlace place;
    const unsigned char* start = text_.data();
    TheTokenState.scanPosition = start;
    TheTokenState.tokenCode = kTokenEndOfLine;
    while (!AtTextEnd()) {
        NextToken();
        bool isOn = TokenIsWord(kWordOn);
        bool isFunction = !isOn && TokenIsWord(kWordFunction);
        if (isOn || isFunction) {
            NextToken();
            if (TheTokenState.tokenCode == kTokenWord) {
                HandlerEntry entry;
                entry.name.assign(reinterpret_cast<const char*>(TheTokenState.word + 1), TheTokenState.word[0]);
                entry.offset = uint32_t(TheTokenState.scanPosition - start);
                // The entry starts out faulty and only an end with the handler's own name clears
                // it. Faulty handlers are indexed too, so a look-up finds them with their error.
                entry.errorId = kErrEndOfHandlerExpected;
                for (;;) {
                    if (!NextLine()) {
                        entry.errorOffset = TextSize();
                        break;
                    }
                    // end if and end repeat have token codes of their own and do not stop the
                    // search here.
                    if (TheTokenState.tokenCode == kTokenEnd) {
                        NextToken();
                        if (TheTokenState.tokenCode == kTokenWord && SameName(TheTokenState.word, entry.name)) {
                            entry.errorId = 0;
                        } else {
                            entry.errorId = kErrEndHandlerNameExpected;
                            entry.errorOffset = uint32_t(TokenStart() - start);
                        }
                        break;
                    }
                }
                (isOn ? onHandlers_ : functionHandlers_).push_back(std::move(entry));
            }
        }
        if (TheTokenState.tokenCode != kTokenEndOfLine) SkipToEndOfLine();
        TheTokenState.tokenCode = kTokenEndOfLine;
    }
}

int32_t ScriptRecord::FindHandler(const unsigned char* foldedName, bool function, HandlerEntry* entry) {
    if (!indexBuilt_) BuildHandlerIndex();
    // A linear search in text order: of two handlers with the same name the first one is found.
    const std::vector<HandlerEntry>& table = function ? functionHandlers_ : onHandlers_;
    for (const HandlerEntry& e : table) {
        if (e.name.size() != foldedName[0]) continue;
        bool same = true;
        for (size_t i = 0; i < e.name.size() && same; ++i)
            same = WordCharTable[uint8_t(e.name[i])] == WordCharTable[foldedName[i + 1]];
        if (!same) continue;
        if (entry != nullptr) *entry = e;
        return int32_t(e.offset);
    }
    return -1;
}

const BlockTable& ScriptRecord::EnsureBlockTable() {
    if (blocksBuilt_) return blocks_;
    if (!indexBuilt_) BuildHandlerIndex();
    blocks_.clear();
    ScannerPlace place;
    for (std::vector<HandlerEntry>* table : {&onHandlers_, &functionHandlers_}) {
        for (HandlerEntry& entry : *table) {
            // A handler with a known fault is left out and not raised for here.
            if (entry.errorId != 0) continue;
            // The handlers share one table without clashing, since their keys are offsets into the
            // same text.
            BlockBuilder builder(text_.data(), &blocks_);
            try {
                builder.Body(entry.offset);
            } catch (const ScriptError& error) {
                entry.errorId = error.id;
                const unsigned char* at = TheTokenState.scanPosition;
                // A scanner just past a return already stands on the next line. Stepping back,
                // from 25 to 24 say, keeps the place on the faulty line.
                if (TheTokenState.tokenCode == kTokenEndOfLine && at > text_.data() && at[-1] == kReturnChar) --at;
                entry.errorOffset = uint32_t(at - text_.data());
                // blocksBuilt_ stays false, so the next call scans again, now passing over the
                // handler just marked.
                blocks_.clear();
                throw;
            }
        }
    }
    blocksBuilt_ = true;
    return blocks_;
}

TokenStream& ScriptRecord::EnsureTokenStream() {
    if (!tokens_.IsBuilt()) tokens_.Build(text_.data());
    return tokens_;
}

uint32_t ScriptRecord::GetRecordSize() const {
    if (IsEmpty()) return 0;
    // Rounds up to a multiple of 4: a text of 6 gives 13, cut down to 12, which leaves two zero
    // bytes of padding.
    return (4 + TextSize() + 3) & ~3u;
}

std::vector<uint8_t> ScriptRecord::WriteRecord() const {
    std::vector<uint8_t> bytes(GetRecordSize(), 0);
    if (bytes.empty()) return bytes;
    uint32_t n = TextSize();
    // Lowest byte first: a length of 300 is written as 2C 01 00 00 in hexadecimal.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = uint8_t(n >> (8 * i));
    std::memcpy(bytes.data() + 4, text_.data(), n);
    return bytes;
}

bool ScriptRecord::ReadRecord(const uint8_t* bytes, size_t size) {
    if (size < 4) {
        SetScript(std::string());
        return size == 0;
    }
    int32_t n = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24);
    // A length with the top bit set reads as negative and is taken as 0, which gives an empty
    // script and still answers true.
    if (n < 0) n = 0;
    // size is at least 4 here, so the subtraction cannot wrap. Bytes past the length, such as
    // padding, are ignored.
    if (size_t(n) > size - 4) {
        SetScript(std::string());
        return false;
    }
    SetScript(std::string(reinterpret_cast<const char*>(bytes + 4), size_t(n)));
    return true;
}
