// Text search over the stored texts of a stack's cards and backgrounds.
#include "stackdb/text_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/util/handles.h"
#include "platform/util/pstring.h"
#include "stackdb/directory.h"
#include "stackdb/file_access.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "stackdb/object_store.h"

namespace {

constexpr std::array<uint8_t, 256> MakeLetterCodes() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 26; ++c) t[size_t('A' + c)] = t[size_t('a' + c)] = uint8_t(c + 1);
    for (int c = 0; c <= 4; ++c) t[size_t('0' + c)] = uint8_t(27 + c);
    t['5'] = 10, t['6'] = 17, t['7'] = 22, t['8'] = 24, t['9'] = 26;
    struct Run { uint8_t from, to, value; };
    constexpr Run runs[] = {
        {128, 129, 1}, {135, 140, 1}, {174, 174, 1}, {187, 187, 1}, {190, 190, 1}, {203, 204, 1},
        {229, 229, 1}, {231, 231, 1}, {130, 130, 3}, {141, 141, 3}, {131, 131, 5}, {142, 145, 5},
        {230, 230, 5}, {232, 233, 5}, {146, 149, 9}, {234, 237, 9}, {132, 132, 14}, {150, 150, 14},
        {133, 133, 15}, {151, 155, 15}, {175, 175, 15}, {188, 188, 15}, {191, 191, 15},
        {205, 207, 15}, {238, 239, 15}, {241, 241, 15}, {134, 134, 21}, {156, 159, 21},
        {242, 244, 21}, {216, 217, 25}};
    for (const Run& r : runs)
        for (int c = r.from; c <= r.to; ++c) t[size_t(c)] = r.value;
    return t;
}

constexpr std::array<uint8_t, 256> MakeFoldTable() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c);
    for (int c = 96; c <= 122; ++c) t[size_t(c)] = uint8_t(c - 32);
    struct Run { uint8_t from, to, value; };
    constexpr Run runs[] = {
        {128, 129, 65}, {130, 130, 67}, {131, 131, 69}, {132, 132, 78}, {133, 133, 79},
        {134, 134, 85}, {135, 140, 97}, {141, 141, 99}, {142, 143, 101}, {144, 144, 69},
        {145, 145, 101}, {146, 149, 105}, {150, 150, 110}, {151, 155, 111}, {156, 159, 117},
        {175, 175, 79}, {187, 187, 65}, {188, 188, 79}, {190, 190, 174}, {191, 191, 79},
        {203, 204, 65}, {205, 205, 79}, {207, 207, 206}, {216, 216, 89}, {229, 229, 65},
        {231, 231, 65}, {230, 230, 69}, {232, 233, 69}, {234, 237, 73}, {238, 239, 79},
        {241, 241, 79}, {242, 244, 85}};
    for (const Run& r : runs)
        for (int c = r.from; c <= r.to; ++c) t[size_t(c)] = r.value;
    return t;
}

constexpr std::array<uint8_t, 256> kLetterCodes = MakeLetterCodes();
constexpr std::array<uint8_t, 256> kFoldTable = MakeFoldTable();

inline bool IsBlank(uint8_t c) { return c <= 32; }

bool IsWordCharacter(uint8_t c) {
    if (const uint8_t* table = KevaImports().wordCharTable) return table[c] != 0;
    // Without the program's table: letters and digits.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void SetSignatureBit(WordSignature& s, uint32_t bit) {
    if (bit < kWordSignatureBytes * 8) s[bit / 8] |= uint8_t(0x80 >> (bit % 8));
}

// ---- Matching

struct Pattern {
    const uint8_t* text;
    uint32_t length;
    uint16_t mode;
    bool exact;
};

struct Span {
    const uint8_t* text;
    uint32_t length;
};

bool Same(uint8_t a, uint8_t b, bool exact) { return exact ? a == b : CharactersEqualFolded(a, b); }

// Matches the pattern word at index i in the text from `start`; answers the
// pattern index after the matched word (i when nothing matched). The first
// word records the hit's offsets.
uint32_t MatchWord(const Pattern& p, uint32_t i, Span t, uint32_t start, uint32_t* hitStart,
                   uint32_t* hitEnd) {
    const uint32_t first = i;
    uint16_t mode = p.mode;
    if (mode == kFindWhole && i < p.length && IsBlank(p.text[i])) mode = kFindString;
    const bool everyPosition = mode == kFindChars || mode == kFindString;
    if (mode != kFindString)
        while (i < p.length && IsBlank(p.text[i])) ++i;
    uint32_t pos = start;
    if (!everyPosition)
        while (pos < t.length && IsBlank(t.text[pos])) ++pos;
    if (i >= p.length || pos >= t.length) return first;
    const bool endsAtBlank = mode == kFindNormal || mode == kFindChars || mode == kFindWord;
    while (pos < t.length) {
        if (Same(t.text[pos], p.text[i], p.exact)) {
            uint32_t j = i, q = pos;
            bool ok;
            for (;;) {
                if (j >= p.length || (endsAtBlank && IsBlank(p.text[j]))) { ok = true; break; }
                if (q >= t.length || !Same(t.text[q], p.text[j], p.exact)) { ok = false; break; }
                ++j, ++q;
            }
            if (ok && (mode == kFindWord || mode == kFindWhole) && q < t.length &&
                IsWordCharacter(t.text[q]))
                ok = false;
            if (ok) {
                if (first == 0) {
                    uint32_t end = q;
                    if (mode == kFindNormal)
                        while (end < t.length && !IsBlank(t.text[end])) ++end;
                    *hitStart = pos;
                    *hitEnd = end;
                }
                return j;
            }
        }
        if (everyPosition) {
            ++pos;
        } else {
            while (pos < t.length && !IsBlank(t.text[pos])) ++pos;
            while (pos < t.length && IsBlank(t.text[pos])) ++pos;
        }
    }
    return first;
}

bool PatternExhausted(const Pattern& p, uint32_t k) {
    if (p.mode != kFindString)
        while (k < p.length && IsBlank(p.text[k])) ++k;
    return k >= p.length;
}

// Matches word after word from pattern index k, each from the same offset.
uint32_t MatchText(const Pattern& p, uint32_t k, Span t, uint32_t start, uint32_t* hitStart,
                   uint32_t* hitEnd) {
    while (!PatternExhausted(p, k)) {
        const uint32_t next = MatchWord(p, k, t, start, hitStart, hitEnd);
        if (next == k) break;
        k = next;
        if (p.mode == kFindWhole || p.mode == kFindString) break;
    }
    return k;
}

// ---- Stored texts

// The text of a text-data entry: a u32 length, then the bytes.
Span EntryText(BlockRecord* block, uint16_t index) {
    const uint32_t at = kEntryFirst + kEntrySize * index;
    const uint32_t size = RecordU32(block, at + kDirEntryDataSize);
    const uint32_t offset = _GTN_DIRDATAOFFSET(block, index);
    if (size < 4 || offset == 0xFFFFFFFF || uint64_t(offset) + size > RecordSize(block)) return {nullptr, 0};
    const uint8_t* data = RecordBytes(block, offset);
    uint32_t length = GetLE32(data);
    if (length > size - 4) length = size - 4;   // a damaged length never reads past the entry
    return {data + 4, length};
}

// Every block of a directory's chain, whole (those not in memory are read).
template <class F>
bool EachDataBlock(BlockRecord* head, F&& f) {
    for (BlockRecord* b = head; b;) {
        if (!EnsureWhole(b)) return false;
        if (!f(b)) return true;
        bool failed = false;
        b = DirNextBlock(head, b, &failed);
        if (failed) return false;
    }
    return true;
}

void AddDirectorySignature(WordSignature& s, BlockRecord* dir, uint16_t m, uint16_t w) {
    EachDataBlock(dir, [&](BlockRecord* b) {
        for (uint16_t j = 0; j < EntryCountOf(b); ++j) {
            Span t = EntryText(b, j);
            if (t.text) AddTextSignature(s, t.text, t.length, m, w);
        }
        return true;
    });
}

WordSignature RecordSignature(const BlockRecord* record) {
    WordSignature s{};
    std::memcpy(s.data(), RecordBytes(record, kRecWordSignature), kWordSignatureBytes);
    return s;
}

bool BuildSignature(ObjectRecord* record, bool card) {
    if (!record) return false;
    const BlockRecord* header = StackHeaderOf(record);
    const uint16_t m = header ? SignatureModulusOf(header) : 0;
    const uint16_t w = header ? SignatureBitsOf(header) : kDefaultSignatureBits;
    WordSignature s{};
    bool scanned = false;
    // Every block of the chain, also those not in memory: a signature that
    // left out unchanged blocks would make a find miss their words.
    for (bool perCard : {false, true}) {
        if (perCard && !card) break;
        if (BlockRecord* dir = _GTN_GETTEXTDATADIR(record, perCard, false, 0)) {
            AddDirectorySignature(s, dir, m, w);
            scanned = true;
        }
    }
    std::memcpy(RecordBytes(record, kRecWordSignature), s.data(), kWordSignatureBytes);
    if (scanned) _GTN_SETBLOCKDIRTY(record, true);
    return scanned;
}

// ---- Last-find state

struct LastFind {
    FindRequest request{};
    unsigned char name[256] = {0};   // own copy of a name restriction
    FindResult result{};
    std::string path;
    bool stale = true;
    bool searchBackgroundData = true;
};

LastFind& Last() {
    static LastFind state;
    return state;
}

// ---- The walk

struct Restriction {
    bool given = false;
    uint32_t classId = 0;
    uint16_t kind = kLocateAny;
    uint32_t id = 0;
    const unsigned char* name = nullptr;
    bool background = false;
};

struct Resume {
    bool given = false;
    FindResult hit{};
};

// The object id a restriction names in a component directory; false when
// it names none. `anyId` is set for a restriction to any component.
bool ResolveRestriction(const Restriction& r, BlockRecord* components, uint32_t* id, bool* anyId) {
    *anyId = false;
    if (r.kind == kLocateById) {
        *id = r.id;
        return true;
    }
    if (r.kind == kLocateAny) {
        *anyId = true;
        return true;
    }
    if (!components) return false;
    DirectoryPosition pos;
    uint8_t* e = nullptr;
    const int32_t count = int32_t(_GTN_DIRCOUNTREFS(components, r.classId));
    switch (r.kind) {
    case kLocateByNumber: e = _GTN_DIRGETREFBYNUMBER(components, r.classId, int32_t(r.id), &pos); break;
    case kLocateByName: e = r.name ? _GTN_DIRFINDREFBYNAME(components, r.classId, r.name, &pos) : nullptr; break;
    case kLocateMiddle:
        if (count > 0) e = _GTN_DIRGETREFBYNUMBER(components, r.classId, (count + 1) / 2 - 1, &pos);
        break;
    case kLocateLast:
        if (count > 0) e = _GTN_DIRGETREFBYNUMBER(components, r.classId, count - 1, &pos);
        break;
    default: break;
    }
    if (!e || GetLE32(e + kDirEntryKey) != r.classId) return false;
    *id = GetLE32(e + kDirEntryObjectId);
    return true;
}

struct DirectorySearch {
    const Pattern& pattern;
    BlockRecord* texts;
    BlockRecord* components;
    bool restricted;
    uint32_t classId;       // restriction's class (restricted only)
    uint32_t objectId;      // 0: any component of the class
    const FindResult* resume;
};

bool Searchable(BlockRecord* components, uint32_t classId, uint32_t objectId) {
    if (!components) return false;
    DirectoryPosition pos;
    uint8_t* e = _GTN_DIRFINDREF(components, classId, objectId, &pos);
    return e && !(e[kDirEntryFlags] & kComponentDontSearch);
}

// Searches the texts of one directory; on a hit fills class, id and offsets.
bool SearchDirectory(const DirectorySearch& d, FindResult* hit, bool* failed) {
    struct Place { BlockRecord* block; uint16_t index; uint32_t offset; };
    Place start{d.texts, 0, 0};
    if (d.resume) {
        bool found = false;
        if (!EachDataBlock(d.texts, [&](BlockRecord* b) {
                for (uint16_t j = 0; j < EntryCountOf(b); ++j) {
                    const uint32_t at = kEntryFirst + kEntrySize * j;
                    if (RecordU32(b, at + kDirEntryKey) == d.resume->classId &&
                        RecordU32(b, at + kDirEntryObjectId) == d.resume->objectId) {
                        start = {b, j, d.resume->end};
                        found = true;
                        return false;
                    }
                }
                return true;
            })) {
            *failed = true;
            return false;
        }
        (void)found;
    }
    uint32_t k = 0, hitStart = 0, hitEnd = 0;
    bool restart = true;
    while (restart) {
        restart = false;
        bool first = true;
        bool ok = true;
        for (BlockRecord* b = start.block; b && !restart;) {
            if (!EnsureWhole(b)) { ok = false; break; }
            for (uint16_t j = first ? start.index : 0; j < EntryCountOf(b); ++j) {
                const uint32_t at = kEntryFirst + kEntrySize * j;
                const uint32_t offset = first ? start.offset : 0;
                first = false;
                if (RecordU32(b, at + kDirEntryDataSize) == 0) continue;
                const uint32_t classId = RecordU32(b, at + kDirEntryKey);
                const uint32_t objectId = RecordU32(b, at + kDirEntryObjectId);
                if (d.restricted &&
                    (classId != d.classId || (d.objectId && objectId != d.objectId)))
                    continue;
                if (!Searchable(d.components, classId, objectId)) continue;
                Span t = EntryText(b, j);
                if (!t.text) continue;
                const uint32_t reached = MatchText(d.pattern, k, t, offset, &hitStart, &hitEnd);
                if (PatternExhausted(d.pattern, reached) && reached > k) {
                    hit->classId = classId;
                    hit->objectId = objectId;
                    hit->start = hitStart;
                    hit->end = hitEnd;
                    return true;
                }
                if (reached > k) {
                    // The remaining words may be anywhere: search again from the start.
                    k = reached;
                    restart = true;
                    break;
                }
            }
            if (restart) break;
            first = false;
            bool nextFailed = false;
            b = DirNextBlock(d.texts, b, &nextFailed);
            if (nextFailed) { ok = false; break; }
        }
        if (!ok) {
            *failed = true;
            return false;
        }
    }
    return false;
}

// ---- What finds keep

// What a walk learned of the card records it read from the file, kept for
// the next find, by the record's place in its file: the word signature and,
// where the walk read them, the card's texts (its own and its per-card
// background texts) folded for comparison. A card whose signature or texts
// cannot hold the pattern is passed over without reading it. Everything
// goes when anything is written (a record at the same place may then hold
// other texts) and when memory is short; it never holds more than the card
// cache's budget.
// Signatures sit in one open-addressed table of small slots, so that a
// stack's worth of them fits the budget; texts, which only other finds
// than word finds read, in a map beside it.
struct SignatureSlot {
    uint64_t key = 0;   // 0: empty
    WordSignature signature{};
};

struct FindCache {
    uint64_t stamp = 0;   // FileChangeStamp() when the entries were read
    std::vector<SignatureSlot> signatures;   // a power of two long, at most 3/4 full
    size_t signatureCount = 0;
    std::unordered_map<uint64_t, std::string> texts;   // folded, the texts apart by a zero byte
    uint64_t textBytes = 0;
};

FindCache& Cache() {
    static FindCache cache;
    return cache;
}

constexpr uint64_t kTextEntryOverhead = 64;   // bytes of a text entry beyond its texts

// The key of a record's place; never 0, the empty slot's.
uint64_t CacheKey(int16_t file, uint32_t offset) {
    return (uint64_t(uint16_t(file)) << 32 | offset) + 1;
}

uint64_t CacheBytes(const FindCache& c) { return c.signatures.size() * sizeof(SignatureSlot) + c.textBytes; }

// The cache as it stands for this find: emptied when the files changed.
FindCache& CurrentCache() {
    FindCache& c = Cache();
    if (c.stamp != FileChangeStamp()) {
        std::fill(c.signatures.begin(), c.signatures.end(), SignatureSlot{});
        c.signatureCount = 0;
        c.texts.clear();
        c.textBytes = 0;
        c.stamp = FileChangeStamp();
    }
    return c;
}

size_t SlotOf(const std::vector<SignatureSlot>& table, uint64_t key) {
    const size_t mask = table.size() - 1;
    size_t at = size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (table[at].key != 0 && table[at].key != key) at = (at + 1) & mask;
    return at;
}

const WordSignature* CachedSignature(FindCache& c, uint64_t key) {
    if (c.signatures.empty()) return nullptr;
    const SignatureSlot& s = c.signatures[SlotOf(c.signatures, key)];
    return s.key ? &s.signature : nullptr;
}

const std::string* CachedTexts(FindCache& c, uint64_t key) {
    auto it = c.texts.find(key);
    return it == c.texts.end() ? nullptr : &it->second;
}

// Keeps a signature; false when the table would outgrow the budget.
bool KeepSignature(FindCache& c, uint64_t key, const WordSignature& signature) {
    if ((c.signatureCount + 1) * 4 > c.signatures.size() * 3) {
        const size_t size = std::max<size_t>(1024, c.signatures.size() * 2);
        if (size * sizeof(SignatureSlot) + c.textBytes > CardCacheBudget()) return false;
        std::vector<SignatureSlot> grown(size);
        for (const SignatureSlot& s : c.signatures)
            if (s.key) grown[SlotOf(grown, s.key)] = s;
        c.signatures.swap(grown);
    }
    SignatureSlot& s = c.signatures[SlotOf(c.signatures, key)];
    if (!s.key) ++c.signatureCount;
    s.key = key;
    s.signature = signature;
    return true;
}

inline uint8_t Folded(uint8_t c) { return kFoldTable[kFoldTable[c]]; }

// Appends a directory's texts, folded, each ended by a zero byte.
void AddFoldedTexts(std::string& out, BlockRecord* dir) {
    EachDataBlock(dir, [&](BlockRecord* b) {
        for (uint16_t j = 0; j < EntryCountOf(b); ++j) {
            Span t = EntryText(b, j);
            for (uint32_t i = 0; t.text && i < t.length; ++i) out += char(Folded(t.text[i]));
            out += '\0';
        }
        return true;
    });
}

// Keeps what was learned of a card record read at `offset`: its signature,
// or its texts when the walk read them (`withTexts`).
void RememberCard(int16_t file, uint32_t offset, ObjectRecord* card, bool withTexts) {
    FindCache& c = CurrentCache();
    const uint64_t key = CacheKey(file, offset);
    // A word find rules cards out by their signatures, the others by their texts.
    if (!withTexts) {
        KeepSignature(c, key, RecordSignature(card));
        return;
    }
    if (CachedTexts(c, key)) return;
    std::string texts;
    for (bool perCard : {false, true})
        if (BlockRecord* dir = _GTN_GETTEXTDATADIR(card, perCard, false, 0)) AddFoldedTexts(texts, dir);
    const uint64_t size = kTextEntryOverhead + texts.size();
    if (CacheBytes(c) + size > CardCacheBudget()) return;
    c.texts.emplace(key, std::move(texts));
    c.textBytes += size;
}

// False when some word of the pattern occurs in none of the texts: then no
// mode can match it there.
bool TextsMayHold(const std::string& texts, const Pattern& p) {
    std::string word;
    for (uint32_t i = 0; i <= p.length; ++i) {
        if (i < p.length && !IsBlank(p.text[i])) {
            word += char(Folded(p.text[i]));
            continue;
        }
        if (!word.empty() && texts.find(word) == std::string::npos) return false;
        word.clear();
    }
    return true;
}

struct Walk {
    Pattern pattern;
    WordSignature signature{};
    bool useSignature = false;
    Restriction restriction;
    bool searchPerCard = true;
    bool failed = false;
};

bool SignatureRejects(const Walk& w, const BlockRecord* record) {
    return w.useSignature && !SignatureMayHold(RecordSignature(record), w.signature);
}

// Searches a card record (with its background record for the per-card texts).
bool SearchCard(Walk& w, ObjectRecord* card, ObjectRecord* background, const Resume& resume,
                FindResult* hit) {
    if (SignatureRejects(w, card)) return false;
    const Restriction& r = w.restriction;
    bool resumeLive = resume.given;
    if (w.searchPerCard && (!r.given || r.background)) {
        const bool resumeInPerCard =
            resume.given && resume.hit.onCard == 1 && resume.hit.inBackgroundComponent == 1;
        if (!resume.given || resumeInPerCard) {
            BlockRecord* components = background ? GetSubObjectDirectory(background, false) : nullptr;
            uint32_t id = 0;
            bool anyId = false;
            BlockRecord* texts = _GTN_GETTEXTDATADIR(card, true, false, 0);
            if (texts && (!r.given || ResolveRestriction(r, components, &id, &anyId))) {
                DirectorySearch d{w.pattern, texts, components, r.given, r.classId, anyId ? 0 : id,
                                  resumeInPerCard ? &resume.hit : nullptr};
                if (SearchDirectory(d, hit, &w.failed)) {
                    hit->inBackgroundComponent = 1;
                    return true;
                }
                if (w.failed) return false;
            }
            resumeLive = false;
        }
    }
    if (r.given && r.background) return false;
    BlockRecord* texts = _GTN_GETTEXTDATADIR(card, false, false, 0);
    if (!texts) return false;
    BlockRecord* components = GetSubObjectDirectory(card, false);
    uint32_t id = 0;
    bool anyId = false;
    if (r.given && !ResolveRestriction(r, components, &id, &anyId)) return false;
    const bool resumeHere = resumeLive && resume.hit.onCard == 1 && resume.hit.inBackgroundComponent == 0;
    DirectorySearch d{w.pattern, texts, components, r.given, r.classId, anyId ? 0 : id,
                      resumeHere ? &resume.hit : nullptr};
    if (!SearchDirectory(d, hit, &w.failed)) return false;
    hit->inBackgroundComponent = 0;
    return true;
}

// A background's own texts are those of its shared parts. A find restricted
// to one background part searches them too: a shared part shows the same
// text on every card, and restricting the find to it must not hide it.
bool SearchBackground(Walk& w, ObjectRecord* background, const Resume& resume, FindResult* hit) {
    const Restriction& r = w.restriction;
    if ((r.given && !r.background) || SignatureRejects(w, background)) return false;
    BlockRecord* texts = _GTN_GETTEXTDATADIR(background, false, false, 0);
    if (!texts) return false;
    BlockRecord* components = GetSubObjectDirectory(background, false);
    uint32_t id = 0;
    bool anyId = false;
    if (r.given && !ResolveRestriction(r, components, &id, &anyId)) return false;
    const bool resumeHere = resume.given && resume.hit.onCard == 0;
    DirectorySearch d{w.pattern, texts, components, r.given, r.classId, anyId ? 0 : id,
                      resumeHere ? &resume.hit : nullptr};
    if (!SearchDirectory(d, hit, &w.failed)) return false;
    hit->inBackgroundComponent = 1;
    return true;
}

// A record of a stack-directory entry: the loaded one, else read for the
// walk (`read` set: the caller frees it or keeps it).
ObjectRecord* EntryRecord(ObjectRecord* header, uint8_t* e, uint16_t type, bool* read) {
    *read = false;
    if (e[kDirEntryFlags] & kDirEntryRefIsHandle) return BlockFromId(GetLE32(e + kDirEntryReference));
    if (!header->owner || !header->owner->DriverReadBlock) return nullptr;
    ObjectRecord* r = header->owner->DriverReadBlock(header->owner, header->fileHandle,
                                                    GetLE32(e + kDirEntryReference), type, kLoadWhole);
    *read = r != nullptr;
    return r;
}

// Keeps a record the walk read as the loaded record of its entry, so that
// the caller can bind the object to it.
void KeepRecord(ObjectRecord* header, BlockRecord* dir, uint32_t id, ObjectRecord* record) {
    DirectoryPosition pos;
    uint8_t* e = _GTN_DIRFINDREF(dir, 0, id, &pos);
    if (!e) return;
    PutLE32(e + kDirEntryReference, record->id);
    e[kDirEntryFlags] |= kDirEntryRefIsHandle;
    SetRecordU32(record, kRecParent, header->id);
}

void FreeRead(ObjectRecord* record, bool card) {
    if (card) _GTN_FREECARDRECORD(record);
    else _GTN_FREEBKGNDRECORD(record);
}

// Saves a record's live object first, so that the search sees its texts.
void SaveLive(ObjectRecord* record, bool card) {
    if (ObjectHandle live = RecordLiveObject(record)) {
        if (card) _GTN_SAVECARD(live, 0, 0);
        else _GTN_SAVEBKGND(live, 0, 0);
    }
}

bool RunWalk(Walk& w, ObjectHandle stack, int32_t startNumber, uint8_t scope, const Resume& resume,
             FindResult* result) {
    ObjectRecord* header = StoreRecordOf(stack);
    BlockRecord* cards = GetCardDirectory(stack, false);
    BlockRecord* backgrounds = GetBackgroundDirectory(stack, false);
    if (!header || !cards || !backgrounds) return false;
    const int32_t count = int32_t(RecordU32(header, kHeaderCardCount));
    if (startNumber < 0 || startNumber >= count) return false;
    int32_t n = startNumber;
    uint32_t startBackground = 0, lastBackground = 0;
    // The walk moves along the entries itself: a look-up by number per card
    // would make a walk over the stack quadratic.
    DirectoryPosition start;
    if (!_GTN_DIRGETREFBYNUMBER(cards, 0, n, &start)) return false;
    BlockRecord* block = start.block;
    uint16_t index = start.index;
    for (bool first = true;; first = false) {
        if (!EnsureEntryTable(block) || index >= EntryCountOf(block)) return false;
        uint8_t* e = RecordBytes(block, kEntryFirst + kEntrySize * index);
        const uint32_t cardId = GetLE32(e + kDirEntryObjectId);
        const uint32_t backgroundId = GetLE32(e + kDirEntryKey);
        const bool cardSearched = !(e[kDirEntryFlags] & kEntryDontSearch);
        if (first) startBackground = backgroundId;
        const bool backgroundDue =
            first ? !(resume.given && resume.hit.onCard == 1)
                  : backgroundId != lastBackground && backgroundId != startBackground;
        lastBackground = backgroundId;
        // A card in the file that what the last finds kept rules out is not read.
        const bool stored = !(e[kDirEntryFlags] & kDirEntryRefIsHandle);
        const uint32_t storedAt = GetLE32(e + kDirEntryReference);
        bool passed = false;
        if (!first && !backgroundDue && stored) {
            FindCache& cache = CurrentCache();
            const uint64_t key = CacheKey(header->fileHandle, storedAt);
            const WordSignature* signature = w.useSignature ? CachedSignature(cache, key) : nullptr;
            const std::string* texts = signature ? nullptr : CachedTexts(cache, key);
            passed = !cardSearched || (signature && !SignatureMayHold(*signature, w.signature)) ||
                     (texts && !TextsMayHold(*texts, w.pattern));
        }
        if (!passed) {
            bool cardRead = false, backgroundRead = false;
            ObjectRecord* card = EntryRecord(header, e, kBlockTypeCard, &cardRead);
            if (!card) return false;
            ObjectRecord* background = cardRead ? nullptr : CardBackgroundRecord(card);
            DirectoryPosition bpos;
            uint8_t* be = _GTN_DIRFINDREF(backgrounds, 0, backgroundId, &bpos);
            if (!background) {
                if (!be || !(background = EntryRecord(header, be, kBlockTypeBackground, &backgroundRead))) {
                    if (cardRead) FreeRead(card, true);
                    return false;
                }
            }
            const Resume none{};
            const Resume& here = first ? resume : none;
            bool found = false;
            if (backgroundDue && be && !(be[kDirEntryFlags] & kEntryDontSearch)) {
                SaveLive(background, false);
                if (SearchBackground(w, background, here, result)) {
                    result->onCard = 0;
                    result->where = backgroundId;
                    found = true;
                }
            }
            if (!found && !w.failed && cardSearched) {
                SaveLive(card, true);
                // A resume point in the background's texts does not apply to the card.
                const Resume& cardResume = here.given && here.hit.onCard == 1 ? here : none;
                if (SearchCard(w, card, background, cardResume, result)) {
                    result->onCard = 1;
                    result->where = uint32_t(n);
                    found = true;
                }
            }
            if (found) {
                if (backgroundRead) KeepRecord(header, backgrounds, backgroundId, background);
                if (cardRead) {
                    KeepRecord(header, cards, cardId, card);
                    // No link to the background yet: binding the card attaches
                    // its background object and sets the link, and a link set
                    // here would make it skip that.
                    SetRecordU32(card, kRecBackgroundLink, 0);
                }
                return true;
            }
            // Word finds read no texts the signature rules out; other finds
            // have read them, and keep them for the next.
            if (cardRead && !w.failed && cardSearched)
                RememberCard(header->fileHandle, storedAt, card, !w.useSignature);
            if (cardRead) FreeRead(card, true);
            if (backgroundRead) FreeRead(background, false);
            if (w.failed) return false;
        }
        if (++n >= count) {
            if (scope == kScopeStopAtEnd) return false;
            n = 0;
        }
        if (n == startNumber) return false;
        if (n == 0) {
            block = cards;
            index = 0;
        } else {
            ++index;
        }
        bool nextFailed = false;
        while (block && !nextFailed && EnsureEntryTable(block) && index >= EntryCountOf(block)) {
            block = DirNextBlock(cards, block, &nextFailed);
            index = 0;
        }
        if (!block || nextFailed) return false;
    }
}

std::string StackPath(ObjectHandle stack) {
    unsigned char path[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(path + 1), path[0]);
}

const unsigned char* NameOfLocator(const FindRequest& r) {
    if (r.locatorKind != kLocateByName || !r.locator) return nullptr;
    return static_cast<const unsigned char*>(LockHandle(reinterpret_cast<Handle>(r.locator)));
}

Walk MakeWalk(const FindRequest& r, const unsigned char* name, ObjectRecord* header) {
    Walk w;
    w.pattern = {r.pattern + 1, r.pattern[0], r.mode, r.exact != 0};
    w.restriction.given = r.restrictionClass != 0;
    w.restriction.classId = r.restrictionClass;
    w.restriction.kind = r.locatorKind;
    w.restriction.id = uint32_t(r.locator);
    w.restriction.name = name;
    w.restriction.background = r.backgroundFlag != 0;
    w.searchPerCard = Last().searchBackgroundData;
    const uint16_t m = SignatureModulusOf(header);
    w.useSignature = m != 0 && (r.mode == kFindNormal || r.mode == kFindWord || r.mode == kFindWhole);
    if (w.useSignature)
        AddTextSignature(w.signature, w.pattern.text, w.pattern.length, m, SignatureBitsOf(header));
    return w;
}

// The stack, card number and background of a bound card; false when unbound.
bool BoundCard(ObjectHandle card, ObjectHandle* stack, int32_t* number) {
    ObjectRecord* record = card ? StoreRecordOf(card) : nullptr;
    if (!record || !CardBackgroundRecord(record)) return false;
    *stack = StackObjectOf(record);
    if (!*stack || !StoreRecordOf(*stack)) return false;
    DirectoryPosition pos;
    if (!FindCardEntry(card, 0, &pos)) return false;
    *number = int32_t(pos.ordinal);
    return true;
}

bool SameRequest(const FindRequest& a, const unsigned char* aName, const LastFind& last,
                 const std::string& path) {
    const FindRequest& b = last.request;
    if (!EqualPStringsByMode(a.pattern, b.pattern, 0)) return false;
    if (a.mode != b.mode || a.restrictionClass != b.restrictionClass ||
        a.backgroundFlag != b.backgroundFlag || a.exact != b.exact)
        return false;
    if (a.restrictionClass) {
        if (a.locatorKind != b.locatorKind) return false;
        if (a.locatorKind == kLocateByName) {
            if (!aName || !EqualPStringsByMode(aName, last.name, 0)) return false;
        } else if (a.locatorKind != kLocateAny && a.locator != b.locator) {
            return false;
        }
    }
    return path == last.path;
}

void Remember(const FindRequest& r, const unsigned char* name) {
    LastFind& last = Last();
    last.request = r;
    last.request.startCard = nullptr;
    last.request.locator = r.locatorKind == kLocateByName ? 0 : r.locator;
    last.name[0] = 0;
    if (name) std::memcpy(last.name, name, size_t(name[0]) + 1);
}

// Where the walk resumes after the last hit: the card number to start from;
// false when the card, background or component of the hit is gone.
bool ResumePoint(ObjectHandle stack, const FindResult& hit, int32_t* number) {
    ObjectRecord* header = StoreRecordOf(stack);
    BlockRecord* cards = GetCardDirectory(stack, false);
    BlockRecord* backgrounds = GetBackgroundDirectory(stack, false);
    if (!header || !cards || !backgrounds) return false;
    DirectoryPosition pos;
    uint32_t holderId = 0;
    uint16_t holderType = 0;
    BlockRecord* holderDir = nullptr;
    if (hit.onCard) {
        uint8_t* e = _GTN_DIRGETREFBYNUMBER(cards, 0, int32_t(hit.where), &pos);
        if (!e || int32_t(hit.where) < 0) return false;
        *number = int32_t(hit.where);
        if (hit.inBackgroundComponent) {
            holderId = GetLE32(e + kDirEntryKey);
            holderType = kBlockTypeBackground;
            holderDir = backgrounds;
        } else {
            holderId = GetLE32(e + kDirEntryObjectId);
            holderType = kBlockTypeCard;
            holderDir = cards;
        }
    } else {
        uint8_t* first = _GTN_DIRGETREFBYNUMBER(cards, hit.where, 0, &pos);
        if (!first || GetLE32(first + kDirEntryKey) != hit.where) return false;
        DirectoryPosition all;
        if (!_GTN_DIRFINDREF(cards, 0, GetLE32(first + kDirEntryObjectId), &all)) return false;
        *number = int32_t(all.ordinal);
        holderId = hit.where;
        holderType = kBlockTypeBackground;
        holderDir = backgrounds;
    }
    DirectoryPosition hpos;
    uint8_t* he = _GTN_DIRFINDREF(holderDir, 0, holderId, &hpos);
    if (!he) return false;
    bool read = false;
    ObjectRecord* holder = EntryRecord(header, he, holderType, &read);
    if (!holder) return false;
    BlockRecord* components = GetSubObjectDirectory(holder, false);
    DirectoryPosition cpos;
    const bool present = components && _GTN_DIRFINDREF(components, hit.classId, hit.objectId, &cpos);
    if (read) FreeRead(holder, holderType == kBlockTypeCard);
    return present;
}

}  // namespace

// ---- Tables and signatures

const std::array<uint8_t, 256>& SignatureLetterCodes() { return kLetterCodes; }
const std::array<uint8_t, 256>& ComparisonFoldTable() { return kFoldTable; }

// The table folds the lower-case accented letters to lower-case base
// letters; folding once more brings them to the capitals the plain letters
// fold to, so that an accented letter equals its base in either case.
bool CharactersEqualFolded(uint8_t a, uint8_t b) {
    return kFoldTable[kFoldTable[a]] == kFoldTable[kFoldTable[b]];
}

void AddTextSignature(WordSignature& signature, const uint8_t* text, uint32_t length,
                      uint16_t modulus, uint16_t bitsPerWord) {
    if (!modulus || !text) return;
    uint32_t i = 0;
    while (i + 3 <= length) {
        const uint8_t c1 = kLetterCodes[text[i]];
        if (!c1) { ++i; continue; }
        const uint8_t c2 = kLetterCodes[text[i + 1]];
        if (!c2) { i += 2; continue; }
        const uint8_t c3 = kLetterCodes[text[i + 2]];
        if (!c3) { i += 3; continue; }
        uint16_t v = uint16_t(c1 * 1024 + c2 * 32 + c3);
        i += 3;
        while (i < length && kLetterCodes[text[i]]) ++i;
        if (i < length) ++i;
        if (v == kIgnoredWordValue) continue;
        for (uint16_t k = 0; k < bitsPerWord; ++k) {
            v = uint16_t((v << 2) | (v >> 14));
            SetSignatureBit(signature, uint32_t(v % modulus) + kSignatureBitBase);
        }
    }
}

uint16_t SignatureModulusOf(const BlockRecord* header) {
    uint16_t selector = RecordU16(header, kHeaderSignatureModulus);
    if (selector > 3) selector = 3;
    return kSignatureModuli[selector];
}

uint16_t SignatureBitsOf(const BlockRecord* header) {
    const uint16_t bits = RecordU16(header, kHeaderSignatureBits);
    return bits ? bits : kDefaultSignatureBits;
}

bool SignatureMayHold(const WordSignature& record, const WordSignature& pattern) {
    for (uint32_t i = 0; i < kWordSignatureBytes; ++i)
        if ((record[i] & pattern[i]) != pattern[i]) return false;
    return true;
}

bool RecordTextsLoaded(const BlockRecord* record) {
    if (!record) return false;
    if (RecordU8(record, kRecLoadedBits) & kRecLoadedTextDir) return true;
    return record->type == kBlockTypeCard && (RecordU8(record, kRecLoadedBits2) & kRecLoaded2PerCardText);
}

bool BuildRecordSignature(BlockRecord* record) {
    if (!record || (record->type != kBlockTypeCard && record->type != kBlockTypeBackground))
        return false;
    return BuildSignature(record, record->type == kBlockTypeCard);
}

void ResetLastFind() {
    Last() = LastFind{};
    ReleaseFindCache();
}

bool ReleaseFindCache() {
    FindCache& c = Cache();
    const bool held = c.signatureCount > 0 || !c.texts.empty();
    std::vector<SignatureSlot>().swap(c.signatures);
    c.signatureCount = 0;
    std::unordered_map<uint64_t, std::string>().swap(c.texts);
    c.textBytes = 0;
    return held;
}

extern "C" {

bool _GTN_FINDTEXTINSTACK(const FindRequest* request, FindResult* result) {
    if (!request || !result) return false;
    LastFind& last = Last();
    ObjectHandle stack = nullptr;
    int32_t number = 0;
    if (!BoundCard(request->startCard, &stack, &number)) return false;
    const std::string path = StackPath(stack);
    const unsigned char* name = NameOfLocator(*request);
    const bool hasLast = last.result.classId != 0;
    bool found = false;
    const bool repeat = request->scope == kScopeRepeat;
    if (repeat || (!last.stale && hasLast && SameRequest(*request, name, last, path))) {
        if (name) UnlockHandle(reinterpret_cast<Handle>(request->locator));
        if (!hasLast) return false;
        FindRequest again = last.request;
        again.startCard = request->startCard;
        // A repeat runs on the last request; its scope never repeats again.
        if (again.scope == kScopeRepeat) again.scope = kScopeWrap;
        Walk w = MakeWalk(again, again.locatorKind == kLocateByName ? last.name : nullptr,
                          StoreRecordOf(stack));
        int32_t from = 0;
        FindResult hit{};
        if (path == last.path && ResumePoint(stack, last.result, &from)) {
            Resume resume{true, last.result};
            found = RunWalk(w, stack, from, again.scope, resume, &hit);
        } else {
            found = RunWalk(w, stack, number, again.scope, Resume{}, &hit);
        }
        if (found) *result = hit;
    } else {
        Remember(*request, name);
        if (name) UnlockHandle(reinterpret_cast<Handle>(request->locator));
        Walk w = MakeWalk(last.request, last.request.locatorKind == kLocateByName ? last.name : nullptr,
                          StoreRecordOf(stack));
        FindResult hit{};
        found = RunWalk(w, stack, number, request->scope, Resume{}, &hit);
        if (found) *result = hit;
    }
    if (found) {
        last.result = *result;
        last.path = path;
        last.stale = false;
    } else {
        last.result = FindResult{};
    }
    return found;
}

bool _GTN_HASLASTFIND(void) { return Last().result.classId != 0; }

uint32_t _GTN_SETLASTFINDCLASS(uint32_t classId) {
    Last().result.classId = classId;
    return classId;
}

bool _GTN_SETFINDSTALE(bool stale) {
    Last().stale = stale;
    return stale;
}

bool _GTN_SETSEARCHBKGNDDATA(bool on) {
    Last().searchBackgroundData = on;
    return on;
}

bool _GTN_GETSEARCHBKGNDDATA(void) { return Last().searchBackgroundData; }

bool _GTN_BUILDCARDSIGNATURE(ObjectHandle card) {
    ObjectRecord* r = card ? StoreRecordOf(card) : nullptr;
    return r && r->type == kBlockTypeCard && BuildRecordSignature(r);
}

bool _GTN_BUILDBKGNDSIGNATURE(ObjectHandle background) {
    ObjectRecord* r = background ? StoreRecordOf(background) : nullptr;
    return r && r->type == kBlockTypeBackground && BuildRecordSignature(r);
}

}  // extern "C"
