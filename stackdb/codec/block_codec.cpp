#include "stackdb/codec/block_codec.h"

#include <bit>
#include <cstring>
#include <limits>

#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"
#include "platform/util/scope_exit.h"

namespace {

// Codes thrown inside a codec call and turned into its answer at the top.
constexpr int32_t kThrowOutputFull = kCodecOutputFull;
constexpr int32_t kThrowInputEnded = kCodecInputEnded;
constexpr int32_t kThrowDamaged = kCodecDamaged;
constexpr int32_t kThrowNoMemory = kCodecNoMemory;

constexpr uint32_t kEncoderStartCapacity = 1024;
constexpr uint32_t kExpandHandleStartCapacity = 2048;
constexpr uint32_t kMaxHandleSize = std::numeric_limits<uint32_t>::max();

[[noreturn]] void Fail(int32_t code) { ThrowError(code, 0); }

// ---------------------------------------------------------------------------
// Output: where encoded bytes go, either a caller's fixed buffer or a handle
// that doubles when full.

struct ByteSink {
    uint8_t* base = nullptr;
    size_t position = 0;
    size_t capacity = 0;
    Handle handle = nullptr;   // null: a caller's fixed buffer

    // Makes room for at least `more` further bytes or throws kThrowOutputFull.
    void Grow(size_t more) {
        if (handle == nullptr) Fail(kThrowOutputFull);
        size_t wanted = position + more;
        size_t next = capacity == 0 ? kEncoderStartCapacity : capacity;
        while (next < wanted) {
            if (next >= kMaxHandleSize / 2) {
                next = kMaxHandleSize;
                break;
            }
            next *= 2;
        }
        if (next < wanted || next == capacity) Fail(kThrowOutputFull);
        if (!ResizeHandle(handle, uint32_t(next))) Fail(kThrowOutputFull);
        base = static_cast<uint8_t*>(HandleData(handle));
        capacity = next;
    }
};

// The encoder's bit stream: bits are sent most significant first and packed
// into bytes from their top bit down; the last byte is padded with 0 bits.
class OutputBitStream {
public:
    explicit OutputBitStream(ByteSink& sink) : sink_(sink) {}

    // Sends the low `n` bits of `value` (1 <= n <= 32), bit n - 1 first.
    void PutBits(uint32_t value, unsigned n) {
        bits_ = (bits_ << n) | value;
        count_ += n;
        if (count_ >= 32) {
            count_ -= 32;
            uint32_t word = uint32_t(bits_ >> count_);
            if (sink_.capacity - sink_.position < 4) sink_.Grow(4);
            uint8_t* p = sink_.base + sink_.position;
            p[0] = uint8_t(word >> 24);
            p[1] = uint8_t(word >> 16);
            p[2] = uint8_t(word >> 8);
            p[3] = uint8_t(word);
            sink_.position += 4;
        }
    }

    // Writes out the pending bits, the last byte filled with 0 bits.
    void Close() {
        while (count_ >= 8) {
            count_ -= 8;
            PutByte(uint8_t(bits_ >> count_));
        }
        if (count_ > 0) PutByte(uint8_t(bits_ << (8 - count_)));
        count_ = 0;
    }

private:
    void PutByte(uint8_t byte) {
        if (sink_.position == sink_.capacity) sink_.Grow(1);
        sink_.base[sink_.position++] = byte;
    }

    ByteSink& sink_;
    uint64_t bits_ = 0;     // pending bits in the low `count_` bits
    unsigned count_ = 0;
};

// The decoder's bit stream over a byte range; asking for a bit after the
// last byte throws kThrowInputEnded.
class InputBitStream {
public:
    InputBitStream(const uint8_t* bytes, size_t size) : next_(bytes), end_(bytes + size) {}

    // The next `n` bits (1 <= n <= 32), the first one as the highest.
    uint32_t GetBits(unsigned n) {
        if (count_ < n) {
            Refill();
            if (count_ < n) Fail(kThrowInputEnded);
        }
        uint32_t value = uint32_t(bits_ >> (64 - n));
        bits_ <<= n;
        count_ -= n;
        return value;
    }

    // The next bits, left-aligned, and how many of them there are (*count):
    // at least 32 while bytes remain, fewer only at the end.
    uint64_t Window(unsigned* count) {
        if (count_ < 32) Refill();
        *count = count_;
        return bits_;
    }
    // Drops n bits of the window (n <= its count).
    void Skip(unsigned n) {
        bits_ = n < 64 ? bits_ << n : 0;
        count_ -= n;
    }

private:
    // Tops the bit buffer up to at least 56 bits while bytes remain. Bits below
    // the counted ones may already hold the next byte's top bits; OR-ing the
    // same byte into the same place again leaves them as they are.
    void Refill() {
        if (end_ - next_ >= 8) {
            uint64_t word;
            std::memcpy(&word, next_, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            bits_ |= word >> count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56 && next_ < end_) {
            bits_ |= uint64_t(*next_++) << (56 - count_);
            count_ += 8;
        }
    }

    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t bits_ = 0;     // the next bits, left-aligned
    unsigned count_ = 0;
};

// ---------------------------------------------------------------------------
// Where expanded bytes go: a caller's fixed buffer (no handle) fails at the
// first byte, or whole match, that does not fit; a handle target doubles.

struct ExpandTarget {
    Handle handle = nullptr;
    size_t capacity = 0;
    size_t count = 0;
    uint8_t* base = nullptr;

    // Called when `length` more bytes do not fit.
    void Grow(size_t length) {
        if (handle == nullptr) Fail(kThrowOutputFull);
        if (capacity >= kMaxHandleSize / 2) Fail(kThrowOutputFull);
        size_t next = capacity * 2;
        if (next < count + length) Fail(kThrowOutputFull);
        if (!ResizeHandle(handle, uint32_t(next))) Fail(kThrowOutputFull);
        base = static_cast<uint8_t*>(HandleData(handle));
        capacity = next;
    }

    void PutByte(uint8_t byte) {
        if (count == capacity) Grow(1);
        base[count++] = byte;
    }
};

// ---------------------------------------------------------------------------
// Method 0: adaptive Huffman coding.

constexpr int kSymbolEnd = 256;
constexpr int kSymbolEscape = 257;
constexpr int kSymbolCount = 258;
constexpr int kNodeCount = 515;
constexpr int kRootNode = 0;
constexpr uint32_t kMaxRootWeight = 0x8000;

struct HuffmanNode {
    uint32_t weight;
    int32_t parent;       // -1 for the root
    uint32_t childIsLeaf;
    uint32_t child;       // a leaf's symbol, or an inner node's first child
};

struct HuffmanModel {
    int16_t leaf[kSymbolCount];
    int32_t nextFreeNode;
    HuffmanNode nodes[kNodeCount];
};

void InitModel(HuffmanModel& model) {
    for (int16_t& l : model.leaf) l = -1;
    model.nodes[0] = {2, -1, 0, 1};
    model.nodes[1] = {1, 0, 1, kSymbolEnd};
    model.nodes[2] = {1, 0, 1, kSymbolEscape};
    model.leaf[kSymbolEnd] = 1;
    model.leaf[kSymbolEscape] = 2;
    model.nextFreeNode = 3;
}

// Splits the lightest node into itself and a new zero-weight leaf for c.
void AddSymbol(HuffmanModel& model, int c) {
    int lightest = model.nextFreeNode - 1;
    int fresh = model.nextFreeNode;
    int zero = model.nextFreeNode + 1;
    // A well-formed model has room for every byte value and its lightest node
    // is a leaf; a damaged stream must not be able to push past either.
    if (zero >= kNodeCount || !model.nodes[lightest].childIsLeaf) Fail(kThrowDamaged);
    model.nextFreeNode += 2;

    model.nodes[fresh] = model.nodes[lightest];
    model.nodes[fresh].parent = lightest;
    model.leaf[model.nodes[fresh].child] = int16_t(fresh);

    model.nodes[lightest].childIsLeaf = 0;
    model.nodes[lightest].child = uint32_t(fresh);

    model.nodes[zero] = {0, lightest, 1, uint32_t(c)};
    model.leaf[c] = int16_t(zero);
}

// Halves every leaf weight and rebuilds the inner nodes bottom-up.
void RebuildModel(HuffmanModel& model) {
    HuffmanNode* nodes = model.nodes;
    int j = model.nextFreeNode - 1;
    for (int i = model.nextFreeNode - 1; i >= 0; --i) {
        if (nodes[i].childIsLeaf) {
            nodes[j] = nodes[i];
            nodes[j].weight = (nodes[j].weight + 1) / 2;
            --j;
        }
    }
    for (int i = model.nextFreeNode - 2; j >= 0; i -= 2, --j) {
        uint32_t w = nodes[i].weight + nodes[i + 1].weight;
        int k = j;
        while (nodes[k + 1].weight > w) ++k;
        std::memmove(&nodes[j], &nodes[j + 1], size_t(k - j) * sizeof(HuffmanNode));
        nodes[k].weight = w;
        nodes[k].childIsLeaf = 0;
        nodes[k].child = uint32_t(i);
    }
    for (int i = model.nextFreeNode - 1; i >= 0; --i) {
        if (nodes[i].childIsLeaf) {
            model.leaf[nodes[i].child] = int16_t(i);
        } else {
            nodes[nodes[i].child].parent = i;
            nodes[nodes[i].child + 1].parent = i;
        }
    }
}

// Exchanges the places of nodes i and j in the tree; each index keeps its parent.
void SwapNodes(HuffmanModel& model, int i, int j) {
    HuffmanNode* nodes = model.nodes;
    if (nodes[i].childIsLeaf) {
        model.leaf[nodes[i].child] = int16_t(j);
    } else {
        nodes[nodes[i].child].parent = j;
        nodes[nodes[i].child + 1].parent = j;
    }
    if (nodes[j].childIsLeaf) {
        model.leaf[nodes[j].child] = int16_t(i);
    } else {
        nodes[nodes[j].child].parent = i;
        nodes[nodes[j].child + 1].parent = i;
    }
    HuffmanNode t = nodes[i];
    nodes[i] = nodes[j];
    nodes[i].parent = t.parent;
    t.parent = nodes[j].parent;
    nodes[j] = t;
}

// The decoder's look-up of the first kTableBits bits of a code: for every
// such prefix, the nodes the bits lead through from the root (a leaf ends it
// early). Every change of the tree's shape marks the entries that pass the
// changed place, and a marked entry is read again from the tree when a code
// next starts with its prefix, so the table always answers what walking bit
// by bit would; the weights, which change with every symbol, are not in it.
constexpr unsigned kTableBits = 8;
constexpr size_t kTableSize = size_t(1) << kTableBits;

struct DecodeEntry {
    int16_t path[kTableBits + 1];   // the root first
    uint8_t length;                 // bits taken; path[length] is where they lead
    int16_t symbol;                 // the leaf's symbol there, or -1
};

struct DecodeTable {
    DecodeEntry entries[kTableSize];
    uint8_t stale[kTableSize];

    void Fill(const HuffmanModel& model, size_t prefix) {
        DecodeEntry& e = entries[prefix];
        int n = kRootNode;
        unsigned length = 0;
        e.path[0] = int16_t(n);
        while (length < kTableBits && !model.nodes[n].childIsLeaf) {
            n = int(model.nodes[n].child + ((prefix >> (kTableBits - 1 - length)) & 1));
            e.path[++length] = int16_t(n);
        }
        e.length = uint8_t(length);
        e.symbol = model.nodes[n].childIsLeaf ? int16_t(model.nodes[n].child) : int16_t(-1);
        stale[prefix] = 0;
    }

    // Every entry is read again on its next use.
    void Build() { std::memset(stale, 1, sizeof stale); }

    const DecodeEntry& At(const HuffmanModel& model, size_t prefix) {
        if (stale[prefix]) Fill(model, prefix);
        return entries[prefix];
    }

    // Node p's content changed: the entries whose bits pass through it (when
    // it lies within the table's depth) are marked. Every place keeps its
    // parent, so the bits that lead to p are the same as before.
    void Refresh(const HuffmanModel& model, int p) {
        uint32_t code = 0;
        unsigned depth = 0;
        for (int n = p; n != kRootNode; ++depth) {
            if (depth == kTableBits + 1) return;   // below every entry's end
            int parent = model.nodes[n].parent;
            code |= uint32_t(n - int(model.nodes[parent].child)) << depth;
            n = parent;
        }
        if (depth > kTableBits) return;
        const size_t first = size_t(code) << (kTableBits - depth);
        std::memset(stale + first, 1, size_t(1) << (kTableBits - depth));
    }
};

void SwapAndRefresh(HuffmanModel& model, int i, int j, DecodeTable* table) {
    SwapNodes(model, i, j);
    if (table != nullptr) {
        table->Refresh(model, i);
        table->Refresh(model, j);
    }
}

void UpdateModel(HuffmanModel& model, int c, DecodeTable* table = nullptr) {
    if (model.nodes[kRootNode].weight == kMaxRootWeight) {
        RebuildModel(model);
        if (table != nullptr) table->Build();
    }
    HuffmanNode* nodes = model.nodes;
    int n = model.leaf[c];
    while (n != -1) {
        uint32_t w = ++nodes[n].weight;
        int m = n;
        while (m > kRootNode && nodes[m - 1].weight < w) --m;
        if (m != n) {
            SwapAndRefresh(model, n, m, table);
            n = m;
        }
        n = nodes[n].parent;
    }
}

// UpdateModel for a symbol whose code was just read down `path` (the root
// first, the leaf at path[depth]), the root's weight below the rebuild
// mark: while the tree has not changed, a node's parent is the node before
// it on the path, and the walk up needs not load it.
void UpdateModelAlongPath(HuffmanModel& model, const int16_t* path, int depth, DecodeTable* table) {
    HuffmanNode* nodes = model.nodes;
    for (int k = depth; k > 0; --k) {
        int n = path[k];
        uint32_t w = ++nodes[n].weight;
        if (nodes[n - 1].weight < w) {
            int m = n - 1;
            while (m > kRootNode && nodes[m - 1].weight < w) --m;
            SwapAndRefresh(model, n, m, table);
            // The tree changed: on up by the parents, as UpdateModel goes.
            for (n = nodes[m].parent; n != -1; n = nodes[n].parent) {
                w = ++nodes[n].weight;
                m = n;
                while (m > kRootNode && nodes[m - 1].weight < w) --m;
                if (m != n) {
                    SwapAndRefresh(model, n, m, table);
                    n = m;
                }
            }
            return;
        }
    }
    ++nodes[kRootNode].weight;
}

// Sends the code of symbol c; a byte without a leaf goes as the escape code,
// the byte itself, and a new leaf.
void SendSymbol(HuffmanModel& model, OutputBitStream& out, int c) {
    int n = model.leaf[c];
    bool escaped = n == -1;
    if (escaped) n = model.leaf[kSymbolEscape];

    // Collected from the leaf upwards, so the bit next to the root ends up
    // highest. A model of 515 nodes is at most 257 deep.
    uint32_t words[9] = {};
    unsigned length = 0;
    while (n != kRootNode) {
        if ((n & 1) == 0) words[length >> 5] |= 1u << (length & 31);
        ++length;
        n = model.nodes[n].parent;
    }
    if (length <= 32) {
        if (length > 0) out.PutBits(words[0], length);
    } else {
        for (unsigned i = length; i-- > 0;) out.PutBits((words[i >> 5] >> (i & 31)) & 1, 1);
    }

    if (escaped) {
        out.PutBits(uint32_t(c), 8);
        AddSymbol(model, c);
    }
}

void HuffmanCompress(const uint8_t* bytes, size_t count, ByteSink& sink) {
    OwnedBlock modelBlock(sizeof(HuffmanModel));
    if (!modelBlock) Fail(kThrowNoMemory);
    auto* model = modelBlock.As<HuffmanModel>();
    InitModel(*model);
    OutputBitStream out(sink);
    for (size_t i = 0; i < count; ++i) {
        SendSymbol(*model, out, bytes[i]);
        UpdateModel(*model, bytes[i]);
    }
    SendSymbol(*model, out, kSymbolEnd);
    out.Close();
}

// Reads a code with the table when the window holds a whole table prefix,
// then on bit by bit below the table's depth (and near the stream's end).
void HuffmanExpand(InputBitStream& stream, ExpandTarget& target) {
    struct Work {
        HuffmanModel model;
        DecodeTable table;
    };
    OwnedBlock workBlock(sizeof(Work));
    if (!workBlock) Fail(kThrowNoMemory);
    Work* work = workBlock.As<Work>();
    // The stream and the output's place are kept here: stores of bytes may
    // alias anything reached through a reference, and would make every
    // weight and bit be read again after each byte.
    InputBitStream in = stream;
    uint8_t* out = target.base;
    size_t written = target.count;
    size_t capacity = target.capacity;
    // What was written stays counted on every way out, a damaged stream included.
    ScopeExit keepCount([&target, &written] { target.count = written; });
    HuffmanModel& model = work->model;
    DecodeTable& table = work->table;
    InitModel(model);
    table.Build();
    const HuffmanNode* nodes = model.nodes;
    // A model of 515 nodes is at most 257 deep.
    int16_t path[kSymbolCount + kTableBits + 2];
    for (;;) {
        int n = kRootNode;
        int depth = 0;
        int c = -1;
        const int16_t* walked = path;
        path[0] = kRootNode;
        unsigned count = 0;
        uint64_t window = in.Window(&count);
        if (count >= kTableBits) {
            const DecodeEntry& e = table.At(model, size_t(window >> (64 - kTableBits)));
            depth = e.length;
            in.Skip(e.length);
            c = e.symbol;
            if (c >= 0) {
                // The update below stops reading the entry's path at the
                // first change of the tree, which is what refreshes it.
                walked = e.path;
            } else {
                std::memcpy(path, e.path, sizeof e.path);
                n = path[depth];
            }
        }
        if (c < 0) {
            while (!nodes[n].childIsLeaf) {
                window = in.Window(&count);
                if (count == 0) Fail(kThrowInputEnded);
                unsigned used = 0;
                do {
                    n = int(nodes[n].child + unsigned(window >> 63));
                    window <<= 1;
                    path[++depth] = int16_t(n);
                    ++used;
                } while (!nodes[n].childIsLeaf && used < count);
                in.Skip(used);
            }
            c = int(nodes[n].child);
        }
        if (c == kSymbolEnd) break;
        if (c == kSymbolEscape) {
            c = int(in.GetBits(8));
            // An escape for a byte the model already holds is not a stream
            // any encoder makes, and adding it twice would corrupt the model.
            if (model.leaf[c] != -1) Fail(kThrowDamaged);
            AddSymbol(model, c);
            table.Refresh(model, model.nodes[model.leaf[c]].parent);
            if (written == capacity) {
                target.count = written;
                target.Grow(1);
                out = target.base;
                capacity = target.capacity;
            }
            out[written++] = uint8_t(c);
            UpdateModel(model, c, &table);
            continue;
        }
        if (written == capacity) {
            target.count = written;
            target.Grow(1);
            out = target.base;
            capacity = target.capacity;
        }
        out[written++] = uint8_t(c);
        if (nodes[kRootNode].weight == kMaxRootWeight) {
            UpdateModel(model, c, &table);
        } else {
            UpdateModelAlongPath(model, walked, depth, &table);
        }
    }
}

// ---------------------------------------------------------------------------
// Method 1: LZSS over a 4,096-byte window with a binary search tree.

constexpr unsigned kIndexBits = 12;
constexpr unsigned kLengthBits = 4;
constexpr uint32_t kWindowSize = 1u << kIndexBits;
constexpr uint32_t kWindowMask = kWindowSize - 1;
constexpr uint32_t kLookAheadSize = (1u << kLengthBits) + 1;   // 17
constexpr uint32_t kBreakEven = 1;         // matches this long or shorter go as literals
constexpr uint32_t kTreeRoot = kWindowSize;
constexpr uint32_t kEndPosition = 0;
constexpr uint32_t kUnused = 0;

constexpr int kSmaller = 0;
constexpr int kLarger = 1;

struct LzssNode {
    uint16_t parent;
    uint16_t child[2];   // kSmaller, kLarger
};

struct LzssSearchTree {
    LzssNode nodes[kWindowSize + 1];
};

// The window with its first 16 bytes repeated after its end, so that a
// 17-byte string at any position can be compared without wrapping.
struct LzssWindow {
    uint8_t bytes[kWindowSize + kLookAheadSize - 1];

    void Store(uint32_t position, uint8_t byte) {
        bytes[position] = byte;
        if (position < kLookAheadSize - 1) bytes[kWindowSize + position] = byte;
    }
};

struct LzssWork {
    LzssWindow window;
    LzssSearchTree tree;
};

// A 17-byte string as two big-endian words and its last byte, so that
// comparing words compares bytes in order.
struct StringKey {
    uint64_t head;
    uint64_t middle;
    uint32_t last;
};

uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

StringKey KeyAt(const uint8_t* w, uint32_t position) {
    return {LoadBigEndian64(w + position), LoadBigEndian64(w + position + 8), w[position + 16]};
}

// Node `fresh` takes the place of `old` (which leaves the tree).
void ReplaceNode(LzssNode* t, uint32_t old, uint32_t fresh) {
    uint32_t parent = t[old].parent;
    if (t[parent].child[kSmaller] == old) {
        t[parent].child[kSmaller] = uint16_t(fresh);
    } else {
        t[parent].child[kLarger] = uint16_t(fresh);
    }
    t[fresh] = t[old];
    t[t[fresh].child[kSmaller]].parent = uint16_t(fresh);
    t[t[fresh].child[kLarger]].parent = uint16_t(fresh);
    t[old].parent = kUnused;
}

// Removes `old`, which has at most the one child `fresh` (or none, 0).
void ContractNode(LzssNode* t, uint32_t old, uint32_t fresh) {
    uint32_t parent = t[old].parent;
    t[fresh].parent = uint16_t(parent);
    if (t[parent].child[kLarger] == old) {
        t[parent].child[kLarger] = uint16_t(fresh);
    } else {
        t[parent].child[kSmaller] = uint16_t(fresh);
    }
    t[old].parent = kUnused;
}

void DeleteString(LzssNode* t, uint32_t p) {
    // Node 0 is "no node"; its parent field takes harmless writes, so it must
    // be refused by index and not by its parent.
    if (p == kUnused || t[p].parent == kUnused) return;
    if (t[p].child[kLarger] == kUnused) {
        ContractNode(t, p, t[p].child[kSmaller]);
    } else if (t[p].child[kSmaller] == kUnused) {
        ContractNode(t, p, t[p].child[kLarger]);
    } else {
        uint32_t next = t[p].child[kSmaller];
        while (t[next].child[kLarger] != kUnused) next = t[next].child[kLarger];
        ContractNode(t, next, t[next].child[kSmaller]);
        ReplaceNode(t, p, next);
    }
}

// Inserts the string at p and answers the length of the longest match found
// on the way, leaving its position in matchPosition.
uint32_t InsertString(LzssWork& work, uint32_t p, uint32_t& matchPosition) {
    if (p == kUnused) return 0;
    LzssNode* t = work.tree.nodes;
    const uint8_t* w = work.window.bytes;
    uint32_t test = t[kTreeRoot].child[kLarger];
    if (test == kUnused) {
        // Only an empty tree gets here; the string becomes its only node.
        t[kTreeRoot].child[kLarger] = uint16_t(p);
        t[p] = {uint16_t(kTreeRoot), {0, 0}};
        return 0;
    }
    const StringKey key = KeyAt(w, p);
    uint32_t best = 0;
    uint32_t bestPosition = matchPosition;
    for (;;) {
        // One comparison of big-endian words gives both the number of equal
        // leading bytes and the way down, without a byte loop.
        const StringKey other = KeyAt(w, test);
        uint64_t x1 = key.head ^ other.head;
        uint64_t x2 = key.middle ^ other.middle;
        uint32_t i1 = uint32_t(std::countl_zero(x1)) >> 3;   // 8 when equal
        uint32_t i2 = uint32_t(std::countl_zero(x2)) >> 3;
        bool lastEqual = key.last == other.last;
        uint32_t i = x1 != 0 ? i1 : x2 != 0 ? 8 + i2 : 16 + uint32_t(lastEqual);
        bool greater = x1 != 0 ? key.head > other.head
                     : x2 != 0 ? key.middle > other.middle
                               : key.last > other.last;
        // Ties go to the later, deeper node.
        bool better = i >= best;
        best = better ? i : best;
        bestPosition = better ? test : bestPosition;
        if (i >= kLookAheadSize) {
            ReplaceNode(t, test, p);
            matchPosition = bestPosition;
            return best;
        }
        uint16_t& child = t[test].child[greater ? kLarger : kSmaller];
        if (child == kUnused) {
            child = uint16_t(p);
            t[p] = {uint16_t(test), {0, 0}};
            matchPosition = bestPosition;
            return best;
        }
        test = child;
    }
}

void LzssCompress(const uint8_t* bytes, size_t count, ByteSink& sink) {
    // The window starts cleared so that the encoding of a short input does not
    // depend on what the memory held before.
    OwnedBlock workBlock(sizeof(LzssWork));
    if (!workBlock) Fail(kThrowNoMemory);
    auto* work = workBlock.As<LzssWork>();
    OutputBitStream out(sink);
    LzssNode* t = work->tree.nodes;
    uint32_t current = 1;
    uint32_t lookAhead = 0;
    size_t next = 0;
    while (lookAhead < kLookAheadSize && next < count) {
        work->window.Store(current + lookAhead, bytes[next++]);
        ++lookAhead;
    }
    t[kTreeRoot].child[kLarger] = uint16_t(current);
    t[current] = {uint16_t(kTreeRoot), {0, 0}};
    uint32_t matchLength = 0;
    uint32_t matchPosition = 0;

    while (lookAhead > 0) {
        if (matchLength > lookAhead) matchLength = lookAhead;
        uint32_t replaceCount;
        if (matchLength <= kBreakEven) {
            out.PutBits((1u << 8) | work->window.bytes[current], 9);
            replaceCount = 1;
        } else {
            out.PutBits((matchPosition << kLengthBits) | (matchLength - kBreakEven - 1),
                        1 + kIndexBits + kLengthBits);
            replaceCount = matchLength;
        }
        for (uint32_t r = 0; r < replaceCount; ++r) {
            // Before the window first fills, the position 17 ahead has
            // never been inserted, so deleting it is a no-op there too.
            uint32_t ahead = (current + kLookAheadSize) & kWindowMask;
            DeleteString(t, ahead);
            if (next < count) {
                work->window.Store(ahead, bytes[next++]);
            } else {
                --lookAhead;
            }
            current = (current + 1) & kWindowMask;
            if (lookAhead > 0) matchLength = InsertString(*work, current, matchPosition);
        }
    }
    out.PutBits(kEndPosition, 1 + kIndexBits);
    out.Close();
}

// The window is not kept separately: the expanded bytes are the window, and a
// position that has not been written yet reads as 0 (the cleared window).
void LzssExpand(InputBitStream& in, ExpandTarget& target) {
    for (;;) {
        if (in.GetBits(1) != 0) {
            target.PutByte(uint8_t(in.GetBits(8)));
            continue;
        }
        uint32_t position = in.GetBits(kIndexBits);
        if (position == kEndPosition) break;
        uint32_t length = in.GetBits(kLengthBits) + kBreakEven + 1;
        if (target.capacity - target.count < length) target.Grow(length);
        size_t count = target.count;
        // current = (1 + count) mod 4096; the window byte at `position` was
        // written `distance` bytes ago (1 to 4096).
        size_t distance = ((count - position) & kWindowMask) + 1;
        uint8_t* dst = target.base + count;
        if (distance <= count) {
            const uint8_t* src = dst - distance;
            if (distance >= length) {
                std::memcpy(dst, src, length);
            } else {
                for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
            }
        } else {
            for (uint32_t i = 0; i < length; ++i) {
                size_t from = count + i;
                dst[i] = from >= distance ? target.base[from - distance] : 0;
            }
        }
        target.count = count + length;
    }
}

// ---------------------------------------------------------------------------

bool IsCodecMethod(uint16_t method) {
    return method == kCodecMethodHuffman || method == kCodecMethodLzss;
}

// Encodes into `sink`; answers kCodecOk or the code thrown.
int32_t Encode(const uint8_t* bytes, size_t count, uint16_t method, ByteSink& sink) {
    try {
        if (method == kCodecMethodHuffman) {
            HuffmanCompress(bytes, count, sink);
        } else {
            LzssCompress(bytes, count, sink);
        }
    } catch (const ThrownError& e) {
        return e.code();
    }
    return kCodecOk;
}

int32_t Decode(const uint8_t* bytes, size_t size, uint16_t method, ExpandTarget& target) {
    try {
        InputBitStream in(bytes, size);
        if (method == kCodecMethodHuffman) {
            HuffmanExpand(in, target);
        } else {
            LzssExpand(in, target);
        }
    } catch (const ThrownError& e) {
        return e.code();
    }
    return kCodecOk;
}

Handle CopyToHandle(const uint8_t* bytes, size_t count) {
    if (count > kMaxHandleSize) return nullptr;
    Handle h = AllocHandle(uint32_t(count));
    if (h != nullptr && count > 0) std::memcpy(HandleData(h), bytes, count);
    return h;
}

// Encodes into a new handle, starting at 1,024 bytes and doubling.
Handle EncodeToHandle(const uint8_t* bytes, size_t count, uint16_t method) {
    ByteSink sink;
    sink.handle = AllocHandle(kEncoderStartCapacity);
    if (sink.handle == nullptr) return nullptr;
    sink.base = static_cast<uint8_t*>(LockHandle(sink.handle));
    sink.capacity = kEncoderStartCapacity;
    int32_t code = Encode(bytes, count, method, sink);
    UnlockHandle(sink.handle);
    if (code != kCodecOk || !ResizeHandle(sink.handle, uint32_t(sink.position))) {
        FreeHandle(sink.handle);
        return nullptr;
    }
    return sink.handle;
}

bool Overlaps(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    auto a0 = reinterpret_cast<uintptr_t>(a);
    auto b0 = reinterpret_cast<uintptr_t>(b);
    return aSize > 0 && bSize > 0 && a0 < b0 + bSize && b0 < a0 + aSize;
}

}  // namespace

extern "C" {

Handle CompressHandle(Handle source, uint16_t method) {
    uint32_t size = GetHandleSize(source);
    if (size == 0) return nullptr;
    auto* bytes = static_cast<const uint8_t*>(LockHandle(source));
    Handle result = IsCodecMethod(method) ? EncodeToHandle(bytes, size, method)
                                          : CopyToHandle(bytes, size);
    UnlockHandle(source);
    return result;
}

Handle ExpandHandle(Handle source, uint16_t method) {
    uint32_t size = GetHandleSize(source);
    if (size == 0) return nullptr;
    if (!IsCodecMethod(method)) return DuplicateHandle(source);

    ExpandTarget target;
    target.handle = AllocHandle(kExpandHandleStartCapacity);
    if (target.handle == nullptr) return nullptr;
    target.capacity = kExpandHandleStartCapacity;
    target.base = static_cast<uint8_t*>(LockHandle(target.handle));
    auto* bytes = static_cast<const uint8_t*>(LockHandle(source));
    int32_t code = Decode(bytes, size, method, target);
    UnlockHandle(source);
    UnlockHandle(target.handle);
    if (code != kCodecOk || !ResizeHandle(target.handle, uint32_t(target.count))) {
        FreeHandle(target.handle);
        return nullptr;
    }
    return target.handle;
}

Handle CompressBlock(const uint8_t* bytes, size_t count, uint16_t method) {
    if (bytes == nullptr && count > 0) return nullptr;
    return IsCodecMethod(method) ? EncodeToHandle(bytes, count, method) : CopyToHandle(bytes, count);
}

int32_t CompressBlockInto(const uint8_t* in, size_t inSize, uint8_t* out, size_t outCapacity,
                          uint16_t method, size_t* outSize) {
    if (outSize != nullptr) *outSize = 0;
    if ((in == nullptr && inSize > 0) || (out == nullptr && outCapacity > 0)) return kCodecOutputFull;
    if (!IsCodecMethod(method)) {
        if (inSize > outCapacity) return kCodecOutputFull;
        if (inSize > 0) std::memmove(out, in, inSize);
        if (outSize != nullptr) *outSize = inSize;
        return kCodecOk;
    }
    ByteSink sink;
    sink.base = out;
    sink.capacity = outCapacity;
    int32_t code = Encode(in, inSize, method, sink);
    if (code == kCodecOk && outSize != nullptr) *outSize = sink.position;
    return code;
}

size_t CompressBound(size_t inSize, uint16_t method) {
    // Method 1: 9 bits per literal at worst, then the 13-bit end token.
    // Method 0: a code of at most 257 bits (the depth of a 258-leaf tree) and
    // the 8 bits of an escaped byte per input byte, then the end code.
    uint64_t bitsPerByte = method == kCodecMethodLzss ? 9 : method == kCodecMethodHuffman ? 265 : 8;
    uint64_t endBits = method == kCodecMethodLzss ? 13 : method == kCodecMethodHuffman ? 257 : 0;
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    if (inSize > (kMax - endBits - 7) / bitsPerByte) return kMax;
    return size_t((uint64_t(inSize) * bitsPerByte + endBits + 7) / 8);
}

int32_t ExpandBlock(const uint8_t* in, size_t inSize, uint8_t* out, size_t expandedSize,
                    uint16_t method, size_t* outCount) {
    if (outCount != nullptr) *outCount = 0;
    if (!IsCodecMethod(method)) return kCodecNotCompressed;
    if (in == nullptr && inSize > 0) return kCodecInputEnded;
    if (out == nullptr && expandedSize > 0) return kCodecOutputFull;

    // Encoded bytes inside the target (read into the tail of their own
    // record) would be overwritten while still being read: copy them aside.
    uint8_t* copy = nullptr;
    if (Overlaps(in, inSize, out, expandedSize)) {
        if (inSize > kMaxHandleSize) return kCodecNoMemory;
        copy = static_cast<uint8_t*>(AllocBlock(uint32_t(inSize)));
        if (copy == nullptr) return kCodecNoMemory;
        std::memcpy(copy, in, inSize);
        in = copy;
    }

    ExpandTarget target;
    target.base = out;
    target.capacity = expandedSize;
    int32_t code = Decode(in, inSize, method, target);
    FreeBlock(copy);
    if (outCount != nullptr) *outCount = target.count;
    if (code == kCodecOk && target.count != expandedSize) code = kCodecShortOutput;
    return code;
}

}  // extern "C"
