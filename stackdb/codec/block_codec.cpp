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
    // Drops n bits of the window (n <= its count, n < 64).
    void Drop(unsigned n) {
        bits_ <<= n;
        count_ -= n;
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
// Places after the tree for the decoder: a way shorter than its table's
// depth is filled up with one pad place per depth, each lighter than the one
// before it by more than the most it gains before the next rebuild (one per
// symbol), so that a pad never asks for a swap; their weights are not used.
constexpr int kPadGuard = kNodeCount;
constexpr int kPadFirst = kNodeCount + 1;
constexpr int kPadCount = 8;

struct HuffmanNode {
    uint32_t weight;
    int32_t parent;       // -1 for the root
    uint32_t childIsLeaf;
    uint32_t child;       // a leaf's symbol, or an inner node's first child
};

struct HuffmanModel {
    int16_t leaf[kSymbolCount];
    int32_t nextFreeNode;
    HuffmanNode nodes[kPadFirst + kPadCount];
};

void ResetPads(HuffmanModel& model) {
    model.nodes[kPadGuard] = {0x7FFFFFFF, -1, 1, 0};
    for (int k = 0; k < kPadCount; ++k) model.nodes[kPadFirst + k] = {0x70000000u - uint32_t(k) * 0x01000000u, -1, 1, 0};
}

void InitModel(HuffmanModel& model) {
    for (int16_t& l : model.leaf) l = -1;
    model.nodes[0] = {2, -1, 0, 1};
    model.nodes[1] = {1, 0, 1, kSymbolEnd};
    model.nodes[2] = {1, 0, 1, kSymbolEscape};
    model.leaf[kSymbolEnd] = 1;
    model.leaf[kSymbolEscape] = 2;
    model.nextFreeNode = 3;
    ResetPads(model);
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
    ResetPads(model);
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

// The first place of the run of nodes lighter than w that ends at n: the
// place n swaps with when its weight has just become w. The weights never
// grow from the root down, so when the node four places back is lighter,
// so are the three between.
int LeaderOf(const HuffmanNode* nodes, int n, uint32_t w) {
    int m = n;
    if (m == kRootNode || nodes[m - 1].weight >= w) return m;
    while (m > kRootNode + 4 && nodes[m - 4].weight < w) m -= 4;
    while (m > kRootNode && nodes[m - 1].weight < w) --m;
    return m;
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
// such prefix, the node the bits lead to (a leaf ends it early), and for
// every place within the table's depth the nodes on the way to it. Both are
// kept exact: each change of the tree's shape lays out again what lies
// below the places that changed.
constexpr unsigned kTableBits = 7;
static_assert(kTableBits <= unsigned(kPadCount));
constexpr size_t kTableSize = size_t(1) << kTableBits;
constexpr uint16_t kNodeBytes = sizeof(HuffmanNode);
constexpr uint8_t kDeep = 0xFF;   // a place below the table's depth

struct alignas(8) DecodeEntry {
    uint16_t place;   // the node the bits lead to
    int16_t symbol;   // its symbol when it is a leaf, else -1
    uint8_t length;   // bits taken, the depth of `place`
    uint16_t wayAt;   // where its way lies in the ways, in bytes
};

// The nodes at depths 1 to kTableBits on the way to a place, as byte offsets
// into the node array; past the place's own depth, the pads'.
struct alignas(16) DecodeWay {
    uint16_t place[kTableBits];
};

struct DecodeTable {
    DecodeEntry entries[kTableSize];
    DecodeWay ways[kNodeCount];
    uint8_t depth[kNodeCount];   // of each place within the table's depth, else kDeep
    uint8_t code[kNodeCount];    // the bits that lead to it from the root

    // Lays out everything from the model.
    void Build(const HuffmanModel& model) {
        std::memset(depth, kDeep, sizeof depth);
        DecodeWay way;
        for (unsigned k = 0; k < kTableBits; ++k) way.place[k] = uint16_t((kPadFirst + int(k)) * kNodeBytes);
        Lay(model, kRootNode, 0, 0, way);
    }

    // The content of place x changed (a swap, or a leaf that became an inner
    // node): what lies below it is laid out again.
    void Recode(const HuffmanModel& model, int x) {
        const unsigned d = depth[x];
        if (d != kDeep) Lay(model, x, d, code[x], ways[x]);
    }

    const DecodeWay& WayAt(size_t bytes) const {
        return *reinterpret_cast<const DecodeWay*>(reinterpret_cast<const unsigned char*>(ways) + bytes);
    }

    // The nodes of an entry's way, the root first; answers its length.
    int PathOf(const DecodeEntry& e, int16_t* path) const {
        path[0] = int16_t(kRootNode);
        const DecodeWay& way = ways[e.place];
        for (unsigned k = 0; k < e.length; ++k) path[k + 1] = int16_t(way.place[k] / kNodeBytes);
        return e.length;
    }

private:
    // Place p, now at depth d with code c and the given way, and the places
    // below it.
    void Lay(const HuffmanModel& model, int p, unsigned d, uint32_t c, DecodeWay way) {
        const HuffmanNode& node = model.nodes[p];
        if (d > kTableBits) {
            // Below the table: only places that were within it need telling.
            if (depth[p] == kDeep) return;
            depth[p] = kDeep;
        } else {
            depth[p] = uint8_t(d);
            code[p] = uint8_t(c);
            ways[p] = way;
            if (node.childIsLeaf || d == kTableBits) {
                const DecodeEntry e{uint16_t(p), node.childIsLeaf ? int16_t(node.child) : int16_t(-1), uint8_t(d),
                                    uint16_t(size_t(p) * sizeof(DecodeWay))};
                DecodeEntry* first = entries + (size_t(c) << (kTableBits - d));
                for (size_t k = 0, n = size_t(1) << (kTableBits - d); k < n; ++k) first[k] = e;
            }
        }
        if (node.childIsLeaf) return;
        for (unsigned b = 0; b < 2; ++b) {
            const int child = int(node.child + b);
            DecodeWay below = way;
            if (d < kTableBits) below.place[d] = uint16_t(child * kNodeBytes);
            Lay(model, child, d + 1, (c << 1) | b, below);
        }
    }
};

void SwapAndRefresh(HuffmanModel& model, int i, int j, DecodeTable* table) {
    SwapNodes(model, i, j);
    if (table != nullptr) {
        table->Recode(model, i);
        table->Recode(model, j);
    }
}

void UpdateModel(HuffmanModel& model, int c, DecodeTable* table = nullptr) {
    if (model.nodes[kRootNode].weight == kMaxRootWeight) {
        RebuildModel(model);
        if (table != nullptr) table->Build(model);
    }
    HuffmanNode* nodes = model.nodes;
    int n = model.leaf[c];
    while (n != -1) {
        uint32_t w = ++nodes[n].weight;
        int m = LeaderOf(nodes, n, w);
        if (m != n) {
            SwapAndRefresh(model, n, m, table);
            n = m;
        }
        n = nodes[n].parent;
    }
}

// One more on node n (within the table's depth) and on every node above it,
// when none of them would overtake the one before it (the sign of every
// difference stays set); answers false, changing nothing, otherwise.
inline bool AddAlongWay(HuffmanModel& model, const DecodeWay& w) {
    auto* base = reinterpret_cast<unsigned char*>(model.nodes);
    const uint16_t* way = w.place;
    int32_t fine = -1;
    for (unsigned k = 0; k < kTableBits; ++k) {
        const size_t q = way[k];
        fine &= int32_t(*reinterpret_cast<const uint32_t*>(base + q) - *reinterpret_cast<const uint32_t*>(base + q - kNodeBytes));
    }
    if (fine >= 0) return false;
    // Read the way again rather than hold eight places in registers.
    asm("" ::: "memory");
    for (unsigned k = 0; k < kTableBits; ++k) ++*reinterpret_cast<uint32_t*>(base + way[k]);
    ++model.nodes[kRootNode].weight;
    return true;
}

// The update from node n (its weight not yet counted) up to the root, as
// UpdateModel goes; a node within the table's depth tries its whole way at
// once first, unless `tryWay` is false (its way is known to need a swap).
[[gnu::noinline]] void ClimbFrom(HuffmanModel& model, DecodeTable& table, int n, bool tryWay) {
    HuffmanNode* nodes = model.nodes;
    while (n != -1) {
        if (tryWay && n != kRootNode && table.depth[n] != kDeep) {
            if (AddAlongWay(model, table.ways[n])) return;
            tryWay = false;
        }
        uint32_t w = ++nodes[n].weight;
        int m = LeaderOf(nodes, n, w);
        if (m != n) {
            SwapAndRefresh(model, n, m, &table);
            n = m;
            tryWay = true;
        }
        n = nodes[n].parent;
    }
}

// UpdateModel for a symbol whose code was just read down `path` (the root
// first, the leaf at path[depth]), the root's weight below the rebuild
// mark: while the tree has not changed, a node's parent is the node before
// it on the path, and within the table's depth its way is in the table.
void UpdateModelAlongPath(HuffmanModel& model, const int16_t* path, int depth, DecodeTable& table) {
    HuffmanNode* nodes = model.nodes;
    int k = depth;
    for (; k > int(kTableBits); --k) {
        const int n = path[k];
        const uint32_t w = nodes[n].weight + 1;
        if (nodes[n - 1].weight < w) {
            ClimbFrom(model, table, n, false);
            return;
        }
        nodes[n].weight = w;
    }
    if (k == 0) {
        ++nodes[kRootNode].weight;
        return;
    }
    ClimbFrom(model, table, path[k], true);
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

// Where the decoder writes; kept in locals by the loop (stores of bytes may
// alias anything reached through a reference) and handed to the slow step.
struct ExpandCursor {
    uint8_t* out;
    size_t written;
    size_t capacity;

    void Put(ExpandTarget& target, uint8_t c) {
        if (written == capacity) [[unlikely]] {
            target.count = written;
            target.Grow(1);
            out = target.base;
            capacity = target.capacity;
        }
        out[written++] = c;
    }
};

// One code read the long way: near the stream's end, codes longer than the
// table, the escape and end codes and the model's rebuild. Answers false
// after the end code.
[[gnu::noinline]] bool ExpandSlowSymbol(HuffmanModel& model, DecodeTable& table, InputBitStream& in,
                                        ExpandCursor& cursor, ExpandTarget& target) {
    const HuffmanNode* nodes = model.nodes;
    // A model of 515 nodes is at most 257 deep.
    int16_t path[kSymbolCount + kTableBits + 2];
    int n = kRootNode;
    int depth = 0;
    path[0] = kRootNode;
    unsigned count = 0;
    uint64_t window = in.Window(&count);
    if (count >= kTableBits) {
        const DecodeEntry& e = table.entries[window >> (64 - kTableBits)];
        depth = table.PathOf(e, path);
        in.Skip(e.length);
        n = path[depth];
    }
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
    int c = int(nodes[n].child);
    if (c == kSymbolEnd) return false;
    if (c == kSymbolEscape) {
        c = int(in.GetBits(8));
        // An escape for a byte the model already holds is not a stream
        // any encoder makes, and adding it twice would corrupt the model.
        if (model.leaf[c] != -1) Fail(kThrowDamaged);
        AddSymbol(model, c);
        table.Recode(model, model.nodes[model.leaf[c]].parent);
        cursor.Put(target, uint8_t(c));
        UpdateModel(model, c, &table);
        return true;
    }
    cursor.Put(target, uint8_t(c));
    if (nodes[kRootNode].weight == kMaxRootWeight) {
        UpdateModel(model, c, &table);
    } else {
        UpdateModelAlongPath(model, path, depth, table);
    }
    return true;
}

// Most codes are read with one look-up of the table; the rest take the
// slow step.
void HuffmanExpand(InputBitStream& stream, ExpandTarget& target) {
    struct Work {
        HuffmanModel model;
        DecodeTable table;
    };
    OwnedBlock workBlock(sizeof(Work));
    if (!workBlock) Fail(kThrowNoMemory);
    Work* work = workBlock.As<Work>();
    InputBitStream in = stream;
    ExpandCursor cursor{target.base, target.count, target.capacity};
    // What was written stays counted on every way out, a damaged stream included.
    ScopeExit keepCount([&target, &cursor] { target.count = cursor.written; });
    HuffmanModel& model = work->model;
    DecodeTable& table = work->table;
    InitModel(model);
    table.Build(model);
    // The next byte's place and the end of the room, in registers.
    uint8_t* next = cursor.out + cursor.written;
    uint8_t* end = cursor.out + cursor.capacity;
    for (;;) {
        unsigned count = 0;
        uint64_t window = in.Window(&count);
        if (count >= kTableBits && model.nodes[kRootNode].weight != kMaxRootWeight) [[likely]] {
            const DecodeEntry e = table.entries[window >> (64 - kTableBits)];
            if (unsigned(e.symbol) < 256) [[likely]] {
                in.Drop(e.length);
                const uint8_t c = uint8_t(e.symbol);   // the update may lay the entry out again
                if (!AddAlongWay(model, table.WayAt(e.wayAt))) [[unlikely]] ClimbFrom(model, table, e.place, false);
                if (next == end) [[unlikely]] {
                    cursor.written = size_t(next - cursor.out);
                    cursor.Put(target, c);
                    next = cursor.out + cursor.written;
                    end = cursor.out + cursor.capacity;
                    continue;
                }
                *next++ = c;
                continue;
            }
        }
        cursor.written = size_t(next - cursor.out);
        InputBitStream slow = in;
        bool more = ExpandSlowSymbol(model, table, slow, cursor, target);
        in = slow;
        next = cursor.out + cursor.written;
        end = cursor.out + cursor.capacity;
        if (!more) break;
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
