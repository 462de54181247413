/*
 * Exercises four dictionary classes, plain, sorted, with ids and with counted names as values,
 * through the shared Dict functions, and looks into the object fields where a result alone would
 * not show the state. A typical test makes a dictionary, adds counted keys, then checks returned
 * positions, stored bytes and the sorted flag. Sorted tables append first and sort at the first
 * lookup unless the class's lazy-sort setting is 0, so the order of calls decides which positions
 * are valid. The handle memory limit and the lazy-sort setting live outside the dictionaries and
 * affect later calls.
 */
#include <cstring>
#include <string>
#include <vector>

#include "dictionary_test_support.h"
#include "platform/util/handles.h"

using objects_test::Counted;
using objects_test::DictionaryTest;
using objects_test::Text;

namespace {

// Pairs a label for failure messages with the address of a class variable. The address is stored
// instead of the class itself, so *c.cls reads what the variable holds when a test runs and not
// what it held when this table was initialised.
struct ClassCase {
    const char* name;
    ClassRecord** cls;
};

const ClassCase kAllClasses[] = {
    {"Dictionary", &DictionaryClass},
    {"SortedDictionary", &SortedDictionaryClass},
    {"NameDictionary", &NameDictionaryClass},
    {"SortedNameDictionary", &SortedNameDictionaryClass},
};

// The cast from void* checks nothing: the caller must know what kind of object it passes.
// SortedFields below must not be given a plain Dictionary, which is not a SortedDictionary.
Dictionary* Fields(void* d) { return static_cast<Dictionary*>(d); }
SortedDictionary* SortedFields(void* d) { return static_cast<SortedDictionary*>(d); }

}  // namespace

// ---- Creation -----------------------------------------------------------

TEST_F(DictionaryTest, NewRefusesBadSizes) {
    struct Case {
        int16_t keyMax, valueSize, capacity;
    };
    // The first four cases break one argument at a time, so one refusal cannot hide another. In
    // the last, 32767 rounds up to 32768 for both key and value, and the sum is 65536.
    const Case refused[] = {
        {0, 4, 4}, {-1, 4, 4}, {32, -1, 4}, {32, 4, -1},
        // The entry size would not fit its 16-bit field.
        {32767, 32767, 0},
    };
    for (const ClassCase& c : kAllClasses) {
        for (const Case& r : refused) {
            EXPECT_EQ(NewDictionary(*c.cls, r.keyMax, r.valueSize, r.capacity), nullptr)
                << c.name << " " << r.keyMax << "," << r.valueSize << "," << r.capacity;
        }
        // The lower bounds are legal: a key slot of 1 has room for the length byte alone, and
        // value size and capacity may both be 0.
        void* smallest = Make(*c.cls, 1, 0, 0);
        ASSERT_NE(smallest, nullptr) << c.name;
        EXPECT_EQ(ClassOf(smallest), *c.cls);
    }
    // A name dictionary needs two bytes more for the id.
    EXPECT_EQ(NewDictionary(NameDictionaryClass, 32, 32766, 0), nullptr);
}

// Key and value sizes are rounded up to even separately before they are added. For key 5 and value
// 3 that gives 6 + 4 = 10, while rounding the plain sum would give 8. A NameDictionary adds 2 for
// the id, so the same sizes give 12; a SortedNameDictionary adds nothing, 32 + 32 = 64.
TEST_F(DictionaryTest, NewSetsSizesStepAndCount) {
    struct Case {
        ClassRecord** cls;
        int16_t keyMax, valueSize, capacity;
        int32_t itemSize;
    };
    const Case cases[] = {
        {&DictionaryClass, 32, 4, 10, 36},
        {&DictionaryClass, 5, 3, 0, 10},
        {&SortedDictionaryClass, 31, 0, 3, 32},
        // Room for the id follows the value slot; the visible size stays as asked.
        {&NameDictionaryClass, 32, 4, 8, 38},
        {&NameDictionaryClass, 5, 3, 0, 12},
        {&NameDictionaryClass, 32, 0, 0, 34},
        {&SortedNameDictionaryClass, 32, 32, 4, 64},
    };
    for (const Case& c : cases) {
        void* d = Make(*c.cls, c.keyMax, c.valueSize, c.capacity);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(DictNameSize(d), c.keyMax);
        EXPECT_EQ(DictValueSize(d), c.valueSize);
        EXPECT_EQ(DictItemSize(d), c.itemSize);
        EXPECT_EQ(DictUsedItems(d), 0);
        EXPECT_EQ(DictGrowItems(d), 1);
        EXPECT_EQ(Fields(d)->capacity, c.capacity);
        // The block is allocated for the full capacity up front, for example 10 entries of 36
        // bytes make 360, and a capacity of 0 gives a block of size 0.
        EXPECT_EQ(GetHandleSize(Fields(d)->data), uint32_t(c.capacity) * uint32_t(c.itemSize));
    }
}

TEST_F(DictionaryTest, FreeReleasesTheDataBlock) {
    const uint64_t before = GetHandleMemoryInUse();
    for (const ClassCase& c : kAllClasses) {
        // Created without Make because the test itself gives up the reference with Release and
        // measures memory right after it.
        void* d = NewDictionary(*c.cls, 32, 4, 16);
        ASSERT_NE(d, nullptr);
        EXPECT_GT(GetHandleMemoryInUse(), before);
        EXPECT_EQ(AddWord(d, "word"), 0);
        Release(d);   // the count reaches 0: Free runs
        EXPECT_EQ(GetHandleMemoryInUse(), before) << c.name;
    }
}

TEST_F(DictionaryTest, NewFailsWhenTheDataBlockCannotBeAllocated) {
    // Leaves 100 bytes of headroom, less than the 360-byte block. Setting the limit to 0 lifts it
    // again, and this is done before the check so that a failure cannot leave the limit in force.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 100);
    void* d = NewDictionary(DictionaryClass, 32, 4, 10);   // 360 bytes
    SetHandleMemoryLimit(0);
    EXPECT_EQ(d, nullptr);
}

// ---- Add, growth and limits ----------------------------------------------

TEST_F(DictionaryTest, AddRefusesNullAndEmptyKeys) {
    for (const ClassCase& c : kAllClasses) {
        void* d = Make(*c.cls, 32, 4, 4);
        int32_t value = 7;
        EXPECT_EQ(DictAdd(d, nullptr, &value), kNoEntry) << c.name;
        EXPECT_EQ(DictAdd(d, Counted(""), &value), kNoEntry) << c.name;
        EXPECT_EQ(DictUsedItems(d), 0) << c.name;
    }
}

// Adding does not look for the key first. Both entries stay, and a find answers the earlier one,
// here position 0 with value 1. In a NameDictionary the second entry gets an id of its own.
TEST_F(DictionaryTest, AddOfAKeyPresentAddsASecondEntry) {
    void* plain = Make(DictionaryClass, 32, 4, 4);
    EXPECT_EQ(AddWord(plain, "go", 1), 0);
    EXPECT_EQ(AddWord(plain, "go", 2), 1);
    EXPECT_EQ(DictUsedItems(plain), 2);
    int32_t value = 0;
    EXPECT_EQ(DictFind(plain, Counted("go"), &value), 0);
    EXPECT_EQ(value, 1);

    void* names = Make(NameDictionaryClass, 32, 4, 4);
    EXPECT_EQ(AddWord(names, "go"), 0);
    EXPECT_EQ(AddWord(names, "go"), 1);   // a new id
    EXPECT_EQ(DictUsedItems(names), 2);
}

// A key slot of 4 holds a length byte and three characters, so "abcdef" is stored as "abc". The
// sought key is not cut the same way: looking up the original long key fails, and a caller must
// use the shortened one.
TEST_F(DictionaryTest, LongKeysAreStoredCut) {
    for (ClassRecord** cls : {&DictionaryClass, &SortedDictionaryClass}) {
        void* d = Make(*cls, 4, 2, 2);
        EXPECT_GE(AddWord(d, "abcdef"), 0);
        unsigned char key[256] = {};
        EXPECT_EQ(DictGetNthItem(d, 0, key), 0);
        EXPECT_EQ(Text(key), "abc");
        EXPECT_EQ(DictFind(d, Counted("abcdef")), kNoEntry);
        EXPECT_EQ(DictFind(d, Counted("abc")), 0);
    }
}

TEST_F(DictionaryTest, GrowsByTheStepFromCapacityFour) {
    void* d = Make(DictionaryClass, 8, 4, 4);
    const uint32_t entry = uint32_t(DictItemSize(d));
    // Four entries fill the initial capacity exactly, so the block must still have its first size:
    // 4 entries of 8 + 4 bytes are 48.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AddWord(d, "w" + std::to_string(i), i), i);
    EXPECT_EQ(Fields(d)->capacity, 4);
    EXPECT_EQ(GetHandleSize(Fields(d)->data), 4 * entry);
    // The fifth entry triggers growth by the default step of 1, to 5 entries or 60 bytes. With the
    // step set to 3, the sixth entry takes the capacity from 5 to 8.
    EXPECT_EQ(AddWord(d, "w4", 4), 4);
    EXPECT_EQ(Fields(d)->capacity, 5);
    EXPECT_EQ(GetHandleSize(Fields(d)->data), 5 * entry);

    DictSetGrowItems(d, 3);
    EXPECT_EQ(DictGrowItems(d), 3);
    EXPECT_EQ(AddWord(d, "w5", 5), 5);
    EXPECT_EQ(Fields(d)->capacity, 8);
    // Every entry survived the moves of the block.
    for (int i = 0; i < 6; ++i) {
        int32_t value = -1;
        EXPECT_EQ(DictFind(d, Counted("w" + std::to_string(i)), &value), i);
        EXPECT_EQ(value, i);
    }
}

// A step of 0 or less would let a full table grow by nothing or shrink, so it is stored as 1.
TEST_F(DictionaryTest, GrowthStepBelowOneIsStoredAsOne) {
    void* d = Make(DictionaryClass, 8, 4, 0);
    const struct {
        int16_t given, stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
    for (const auto& c : cases) {
        DictSetGrowItems(d, c.given);
        EXPECT_EQ(DictGrowItems(d), c.stored) << c.given;
    }
}

TEST_F(DictionaryTest, FailedGrowthChangesNothing) {
    void* d = Make(DictionaryClass, 32, 4, 1);
    EXPECT_EQ(AddWord(d, "one", 1), 0);
    // With the limit equal to the memory in use, no further byte can be had. The table has
    // capacity 1 and is full, so the next add has to grow the block and fails.
    SetHandleMemoryLimit(GetHandleMemoryInUse());
    EXPECT_EQ(AddWord(d, "two", 2), kNoEntry);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(DictUsedItems(d), 1);
    EXPECT_EQ(Fields(d)->capacity, 1);
    EXPECT_EQ(DictFind(d, Counted("two")), kNoEntry);
    // The same add succeeds once memory is available and takes position 1, which shows that the
    // failed attempt left no half-written entry behind.
    EXPECT_EQ(AddWord(d, "two", 2), 1);
}

TEST_F(DictionaryTest, HoldsAtMost32767Entries) {
    // Growth stops at the limit instead of wrapping the 16-bit capacity.
    void* d = Make(DictionaryClass, 4, 0, 32760);
    // The table fills at 32760 entries, and a full step of 100 would ask for 32860. The growth is
    // shortened to end at 32767, so the last seven entries still fit.
    DictSetGrowItems(d, 100);
    // A counted key written by hand: the length 2, then two characters. The same key is added
    // every time, since duplicates are allowed and only the number of entries matters here.
    unsigned char key[4] = {2, 'k', 'k', 0};
    for (int32_t i = 0; i < kMaxDictionaryEntries; ++i) ASSERT_EQ(DictAdd(d, key), i);
    EXPECT_EQ(Fields(d)->capacity, kMaxDictionaryEntries);
    EXPECT_EQ(DictAdd(d, key), kNoEntry);
    EXPECT_EQ(DictUsedItems(d), kMaxDictionaryEntries);
    EXPECT_EQ(Fields(d)->capacity, kMaxDictionaryEntries);
}

TEST_F(DictionaryTest, AddWithoutValueLeavesTheValueBytes) {
    void* d = Make(DictionaryClass, 8, 4, 2);
    EXPECT_EQ(AddWord(d, "a", 0x11223344), 0);
    // Removing the last entry lowers the count but does not clear its bytes. The next add reuses
    // the slot, and with a null value it writes the key alone, so the old value is read back.
    // Callers that pass null must not expect zeroes.
    EXPECT_EQ(DictDelNthItem(d, 0), 0);
    EXPECT_EQ(DictAdd(d, Counted("b"), nullptr), 0);
    int32_t value = 0;
    EXPECT_EQ(DictFind(d, Counted("b"), &value), 0);
    EXPECT_EQ(value, 0x11223344);
}

// ---- Value size ------------------------------------------------------------

TEST_F(DictionaryTest, SetValueSizeTakesEffectOnlyWhenItFits) {
    // The cases run in order on one dictionary, so a refused size leaves the result of the case
    // before it. After 0 the size can go back to 4, because the fit is judged by the slot reserved
    // at creation and not by the current size.
    const struct {
        int16_t size;
        int32_t after;
    } cases[] = {
        {5, 4},    // rounds up to 6: more than the value slot
        {3, 3},
        {0, 0},
        {4, 4},
        {-1, 4},   // a negative size would make every copy run wild
        {100, 4},
    };
    void* d = Make(DictionaryClass, 32, 4, 1);
    for (const auto& c : cases) {
        DictSetValueSize(d, c.size);
        EXPECT_EQ(DictValueSize(d), c.after) << c.size;
        // The entry size stays 32 + 4 whatever the value size becomes, so entries already stored
        // keep their places.
        EXPECT_EQ(DictItemSize(d), 36);
    }
}

// ---- Finding -------------------------------------------------------------

TEST_F(DictionaryTest, SortedFindIgnoresOnlyTheFirstLettersCase) {
    // The first character is compared by bucket alone and the rest byte for byte. All characters
    // that are not letters share one bucket, so "-x" finds "_x" and "%" finds "9", while "_X"
    // fails on its second character. A different length is a miss, so prefixes do not match.
    const struct {
        const char* stored;
        const char* sought;
        bool found;
    } cases[] = {
        {"put", "put", true},   {"put", "Put", true},  {"put", "PUT", false},
        {"put", "pUt", false},  {"put", "pu", false},  {"put", "puts", false},
        {"_x", "-x", true},     {"_x", "_X", false},   {"Zed", "zed", true},
        {"a", "A", true},       {"a", "b", false},     {"9", "%", true},
    };
    for (const auto& c : cases) {
        for (ClassRecord** cls :
             {&SortedDictionaryClass, &NameDictionaryClass, &SortedNameDictionaryClass}) {
            void* d = Make(*cls, 32, 4, 2);
            // A second entry from another bucket makes the find choose among entries instead of
            // meeting a table of one.
            ASSERT_GE(AddWord(d, "other"), 0);
            ASSERT_GE(AddWord(d, c.stored), 0);
            EXPECT_EQ(DictFind(d, Counted(c.sought)) != kNoEntry, c.found)
                << c.stored << " / " << c.sought;
        }
    }
}

// A plain Dictionary ignores case in the whole key, unlike the sorted classes, but compares the
// first character properly: "-ut" does not find "Put". Both entries match "put", and the one at
// the lower position is answered.
TEST_F(DictionaryTest, LinearFindIsCaseBlindAndFirstMatchWins) {
    void* d = Make(DictionaryClass, 32, 4, 4);
    EXPECT_EQ(AddWord(d, "Put", 1), 0);
    EXPECT_EQ(AddWord(d, "put", 2), 1);
    const struct {
        const char* sought;
        int32_t position;
    } cases[] = {{"put", 0}, {"PUT", 0}, {"pUT", 0}, {"pu", kNoEntry}, {"-ut", kNoEntry}};
    for (const auto& c : cases) EXPECT_EQ(DictFind(d, Counted(c.sought)), c.position) << c.sought;
    EXPECT_EQ(DictFind(d, nullptr), kNoEntry);
}

TEST_F(DictionaryTest, FindCopiesTheValueAndFailureTouchesNothing) {
    void* d = Make(SortedDictionaryClass, 32, 4, 4);
    EXPECT_GE(AddWord(d, "alpha", 42), 0);
    int32_t value = 0;
    EXPECT_GE(DictFind(d, Counted("alpha"), &value), 0);
    EXPECT_EQ(value, 42);
    // A value different from the stored 42 reveals any write by the failing finds that follow.
    value = 99;
    EXPECT_EQ(DictFind(d, Counted("beta"), &value), kNoEntry);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(DictFind(d, nullptr, &value), kNoEntry);
    EXPECT_EQ(DictFind(d, Counted(""), &value), kNoEntry);
}

// The reverse lookup scans by value from position 0. "two" and "deux" both hold 2, so position 1
// is answered. On a miss the key buffer must stay as it was, which the 0xaa filling makes visible.
TEST_F(DictionaryTest, FindKeyMatchesTheValueBytes) {
    void* d = Make(DictionaryClass, 32, 4, 4);
    AddWord(d, "one", 1);
    AddWord(d, "two", 2);
    AddWord(d, "deux", 2);
    unsigned char key[256] = {};
    int32_t two = 2;
    EXPECT_EQ(DictFindKey(d, &two, key), 1);
    EXPECT_EQ(Text(key), "two");
    int32_t three = 3;
    std::memset(key, 0xaa, sizeof key);
    EXPECT_EQ(DictFindKey(d, &three, key), kNoEntry);
    EXPECT_EQ(key[0], 0xaa);
    EXPECT_EQ(DictFindKey(d, nullptr, key), kNoEntry);
}

// ---- Sorting -------------------------------------------------------------

TEST_F(DictionaryTest, SortOrderExamples) {
    // Keys are ordered by first-letter bucket, then by length, with the non-letter bucket last.
    // The characters after the first play no part: "x2" and "x1" count as equal, and they change
    // places because the quicksort exchanges equal entries.
    const struct {
        std::vector<std::string> added;
        std::vector<std::string> sorted;
    } cases[] = {
        {{"x2", "x1"}, {"x1", "x2"}},
        {{"b", "A", "ab", "a1", "Zed", "_x"}, {"A", "a1", "ab", "b", "Zed", "_x"}},
        {{"q", "x2", "x1"}, {"q", "x1", "x2"}},
        {{"only"}, {"only"}},
    };
    for (const auto& c : cases) {
        // Run once with the sort left to the first lookup and once with an explicit DictSort. In
        // the second run the lookups must not sort again, since that would exchange "x1" and "x2"
        // back.
        for (bool explicitSort : {false, true}) {
            void* d = Make(SortedDictionaryClass, 32, 4, 2);
            for (const std::string& k : c.added) AddWord(d, k);
            if (explicitSort) DictSort(d);
            EXPECT_EQ(Keys(d), c.sorted);
        }
    }
}

namespace {

// An entry of the reference sort: its key and the value that tells equal keys apart.
struct Tagged {
    std::string key;
    // The order of insertion, also stored as the dictionary value. It shows where equal words
    // ended up, which the key text cannot.
    int32_t tag;
};

// Gives 0 to 25 for a letter in either case and kOtherBucket for anything else, including an empty
// key.
int BucketOfText(const std::string& key) {
    const unsigned char c = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return kOtherBucket;
}

// Strict order: keys with the same bucket and the same length are below each other in neither
// direction. The scans in ReferenceSort rely on this to stop at entries equal to the pivot.
bool KeyBelow(const std::string& a, const std::string& b) {
    const int ba = BucketOfText(a), bb = BucketOfText(b);
    return ba < bb || (ba == bb && a.size() < b.size());
}

// The sort written out step by step, recursing as stated: the left range
// first, then the right one.
void ReferenceSort(std::vector<Tagged>& v, int low, int high) {
    // The pivot must be a copy. The exchanges below can move the middle entry, and a reference
    // would then name a different key halfway through the pass.
    const std::string pivot = v[size_t(low + (high - low) / 2)].key;
    int i = low, j = high;
    do {
        while (KeyBelow(v[size_t(i)].key, pivot)) ++i;
        while (KeyBelow(pivot, v[size_t(j)].key)) --j;
        // Equality counts too: when both indexes meet, the entry is exchanged with itself, but
        // both indexes still step past it. Without that step the loop would not end. For "x2",
        // "x1" the pivot is "x2", neither scan moves, the two are exchanged, and the indexes cross
        // at 1 and 0.
        if (i <= j) {
            std::swap(v[size_t(i)], v[size_t(j)]);
            ++i;
            --j;
        }
    } while (j >= i);
    // After the pass j lies below i, and the two ranges do not overlap. A range of one entry or
    // none needs no further pass.
    if (j > low) ReferenceSort(v, low, j);
    if (i < high) ReferenceSort(v, i, high);
}

}  // namespace

TEST_F(DictionaryTest, SortMatchesTheStepByStepQuicksort) {
    // Few first letters and lengths: many equal sort keys, whose final order
    // only the exact exchanges decide.
    const char letters[] = {'a', 'B', 'b', 'c', '_', '1'};
    // A fixed seed makes every run produce the same tables, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int round = 0; round < 60; ++round) {
        // The first 30 rounds use 1 to 12 entries and the rest 1 to 400, covering both tiny ranges
        // and deep recursion.
        const int count = 1 + int(next(round < 30 ? 12 : 400));
        void* d = Make(SortedDictionaryClass, 32, 4, int16_t(count));
        std::vector<Tagged> reference;
        for (int32_t n = 0; n < count; ++n) {
            std::string word(1 + next(3), 'x');
            word[0] = letters[next(6)];
            // The answer n is the place of appending. It holds because a lazily sorting class does
            // not reorder the table during the adds.
            ASSERT_EQ(AddWord(d, word, n), n);
            reference.push_back({word, n});
        }
        if (count > 1) ReferenceSort(reference, 0, count - 1);
        for (int16_t n = 0; n < count; ++n) {
            unsigned char key[256] = {};
            int32_t tag = -1;
            // The first read sorts the whole table, and the later reads see that same order.
            // Comparing the tag as well as the key checks the exact exchanges between equal words.
            ASSERT_EQ(DictGetNthItem(d, n, key, &tag), n);
            EXPECT_EQ(Text(key), reference[size_t(n)].key) << "round " << round << " at " << n;
            EXPECT_EQ(tag, reference[size_t(n)].tag) << "round " << round << " at " << n;
        }
    }
}

// The position returned by an add is valid only until the table is sorted: "a" is added at 1, yet
// the first positional read sorts the table and finds it at 0.
TEST_F(DictionaryTest, LazyAddAnswersUnsortedPositions) {
    void* d = Make(SortedDictionaryClass, 32, 4, 2);
    EXPECT_EQ(AddWord(d, "b"), 0);
    EXPECT_EQ(AddWord(d, "a"), 1);
    EXPECT_EQ(SortedFields(d)->flags & kDictionarySorted, 0);
    unsigned char key[256] = {};
    EXPECT_EQ(DictGetNthItem(d, 0, key), 0);
    EXPECT_EQ(Text(key), "a");
    EXPECT_NE(SortedFields(d)->flags & kDictionarySorted, 0);
}

// The in-place find answers what Find answers for the same entries, leaves
// them out of order, and steps aside when Find would not sort.
TEST_F(DictionaryTest, UnsortedFindAnswersAsFindWithoutSorting) {
    const char* const stored[] = {"total", "b", "_x", "put", "a", "zed", "tally"};
    const char* const sought[] = {"total", "Total", "TOTAL", "b", "B", "-x", "_X", "put", "Put", "pu",
                                  "a", "A", "Zed", "tally", "tallx", "none", "9"};
    void* unsorted = Make(SortedDictionaryClass, 32, 4, 2);
    void* sorted = Make(SortedDictionaryClass, 32, 4, 2);
    int32_t value = 0;
    for (const char* word : stored) {
        ++value;
        ASSERT_GE(DictAdd(unsorted, Counted(word), &value), 0);
        ASSERT_GE(DictAdd(sorted, Counted(word), &value), 0);
    }
    for (const char* word : sought) {
        // Both values start at -7, so comparing them afterwards covers hits and misses alike: a
        // hit must copy the same value, and a miss must leave both alone.
        int32_t fromFind = -7;
        int32_t inPlace = -7;
        int32_t position = 99;
        const bool found = DictFind(sorted, Counted(word), &fromFind) != kNoEntry;
        // The return value tells whether the in-place search was carried out, and position tells
        // whether it found the key. A miss therefore still returns true.
        ASSERT_TRUE(SortedDictFindUnsorted(unsorted, Counted(word), &inPlace, 16, &position)) << word;
        EXPECT_EQ(position != kNoEntry, found) << word;
        EXPECT_EQ(inPlace, fromFind) << word;
    }
    EXPECT_EQ(SortedFields(unsorted)->flags & kDictionarySorted, 0);
    // A sorted dictionary, one past the limit and the empty key.
    int32_t position = 0;
    EXPECT_FALSE(SortedDictFindUnsorted(sorted, Counted("a"), nullptr, 16, &position));
    // A fresh table that has not been sorted. With seven entries against a limit of 6, the limit
    // is the one reason left for the search to decline.
    void* again = Make(SortedDictionaryClass, 32, 4, 2);
    for (const char* word : stored) ASSERT_GE(DictAdd(again, Counted(word), nullptr), 0);
    EXPECT_FALSE(SortedDictFindUnsorted(again, Counted("a"), nullptr, 6, &position));
    EXPECT_TRUE(SortedDictFindUnsorted(again, Counted(""), nullptr, 16, &position));
    EXPECT_EQ(position, kNoEntry);
}

TEST_F(DictionaryTest, SortBuildsTheLetterIndex) {
    void* d = Make(SortedDictionaryClass, 32, 4, 8);
    for (const char* k : {"be", "a", "Ab", "z", "#", "b"}) AddWord(d, k);
    DictSort(d);
    // Sorted: a, Ab, b, be, z, #
    const auto& index = SortedFields(d)->letterIndex;
    const uint32_t e = uint32_t(DictItemSize(d));
    EXPECT_EQ(index[0].count, 2);
    EXPECT_EQ(index[0].offset, 0u);
    EXPECT_EQ(index[1].count, 2);
    EXPECT_EQ(index[1].offset, 2 * e);
    EXPECT_EQ(index[25].count, 1);
    EXPECT_EQ(index[25].offset, 4 * e);
    EXPECT_EQ(index[kOtherBucket].count, 1);
    EXPECT_EQ(index[kOtherBucket].offset, 5 * e);
    EXPECT_EQ(index[2].count, 0);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a", "Ab", "b", "be", "z", "#"}));
}

// Deleting from a sorted table closes the gap and leaves the sorted flag set. This matters beyond
// speed, because another sort would change the positions of equal keys.
TEST_F(DictionaryTest, DeletionKeepsOrderAndFindDoesNotSortAgain) {
    // Sorted: q, x1, x2. Sorting x1, x2 once more would exchange them.
    for (bool byKey : {false, true}) {
        void* d = Make(SortedDictionaryClass, 32, 4, 4);
        AddWord(d, "q", 0);
        AddWord(d, "x2", 2);
        AddWord(d, "x1", 1);
        ASSERT_EQ(Keys(d), (std::vector<std::string>{"q", "x1", "x2"}));
        if (byKey)
            EXPECT_EQ(DictDel(d, Counted("q")), 0);
        else
            EXPECT_EQ(DictDelNthItem(d, 0), 0);
        EXPECT_NE(SortedFields(d)->flags & kDictionarySorted, 0);
        EXPECT_EQ(DictFind(d, Counted("x2")), 1);
        EXPECT_EQ(DictFind(d, Counted("x1")), 0);
        EXPECT_EQ(DictFind(d, Counted("q")), kNoEntry);
        EXPECT_EQ(Keys(d), (std::vector<std::string>{"x1", "x2"}));
        // The letter index has to follow the deletion as well: bucket 23, for x, still has two
        // entries, and bucket 16, for q, has none.
        EXPECT_EQ(SortedFields(d)->letterIndex[23].count, 2);
        EXPECT_EQ(SortedFields(d)->letterIndex[16].count, 0);
    }
}

TEST_F(DictionaryTest, SortsAtOnceWhenTheClassDoesNotSortLazily) {
    // The setting belongs to the class, not to one dictionary, and has to be in place before the
    // adds, which act on it.
    DictSetLazySort(SortedDictionaryClass, 0);
    EXPECT_EQ(DictGetLazySort(SortedDictionaryClass), 0);
    void* d = Make(SortedDictionaryClass, 32, 4, 2);
    EXPECT_EQ(AddWord(d, "b"), 0);
    EXPECT_NE(SortedFields(d)->flags & kDictionarySorted, 0);
    EXPECT_EQ(AddWord(d, "a"), 1);   // stored last, then sorted to the front
    // No lookup has run, yet the table is in order already.
    EXPECT_EQ(Text(DictNthItemPointer(d, 0)), "a");
    // Replacing a key leaves the table unsorted: searched linearly, case-blind.
    EXPECT_EQ(DictSetNthItem(d, 0, Counted("Put"), nullptr), 0);
    EXPECT_EQ(SortedFields(d)->flags & kDictionarySorted, 0);
    EXPECT_EQ(DictFind(d, Counted("PUT")), 0);
    unsigned char key[256] = {};
    // A sort would have moved "b" to 0 and "Put" to 1. Finding "b" still at 1 shows that with lazy
    // sorting off neither this read nor the find before it sorts.
    EXPECT_EQ(DictGetNthItem(d, 1, key), 1);
    EXPECT_EQ(Text(key), "b");
}

TEST_F(DictionaryTest, SetNthItem) {
    void* d = Make(SortedDictionaryClass, 32, 4, 4);
    AddWord(d, "a", 1);
    AddWord(d, "b", 2);
    DictSort(d);
    int32_t value = 5;
    // A bad position without a key is refused before anything changes, so the sorted flag
    // survives. The same kind of failure with a key, next, does not leave it set.
    EXPECT_EQ(DictSetNthItem(d, -1, nullptr, &value), kNoEntry);
    EXPECT_NE(SortedFields(d)->flags & kDictionarySorted, 0);
    // A key clears the sorted flag before the replacement is attempted.
    EXPECT_EQ(DictSetNthItem(d, 2, Counted("c"), &value), kNoEntry);
    EXPECT_EQ(SortedFields(d)->flags & kDictionarySorted, 0);
    DictSort(d);
    // A value alone keeps the order.
    EXPECT_EQ(DictSetNthItem(d, 1, nullptr, &value), 1);
    EXPECT_NE(SortedFields(d)->flags & kDictionarySorted, 0);
    // An empty key writes nothing, though the table counts as changed.
    int32_t other = 6;
    EXPECT_EQ(DictSetNthItem(d, 1, Counted(""), &other), kNoEntry);
    EXPECT_EQ(SortedFields(d)->flags & kDictionarySorted, 0);
    int32_t got = 0;
    unsigned char key[256] = {};
    EXPECT_EQ(DictGetNthItem(d, 1, key, &got), 1);
    EXPECT_EQ(Text(key), "b");
    // Still 5 and not 6: the value that came with the empty key was not written either.
    EXPECT_EQ(got, 5);
    // A new key makes the next lookup sort.
    EXPECT_EQ(DictSetNthItem(d, 0, Counted("zz"), nullptr), 0);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"b", "zz"}));
}

// ---- Positions -------------------------------------------------------------

TEST_F(DictionaryTest, PositionsOutOfRange) {
    for (const ClassCase& c : kAllClasses) {
        void* d = Make(*c.cls, 32, 4, 4);
        AddWord(d, "a", 1);
        AddWord(d, "b", 2);
        // Position 2 is the first one past the end of two entries. The extremes of the 16-bit
        // range show that no arithmetic on the position wraps into a valid one.
        for (int16_t position : {int16_t(-1), int16_t(2), int16_t(-32768), int16_t(32767)}) {
            unsigned char key[256];
            int32_t value = 0x5a5a5a5a;
            // Known filling in the key buffer and the value shows that a refused read writes to
            // neither.
            std::memset(key, 0xaa, sizeof key);
            EXPECT_EQ(DictGetNthItem(d, position, key, &value), kNoEntry) << c.name;
            EXPECT_EQ(key[0], 0xaa);
            EXPECT_EQ(value, 0x5a5a5a5a);
            EXPECT_EQ(DictNthItemPointer(d, position), nullptr);
            EXPECT_EQ(DictDelNthItem(d, position), kNoEntry);
        }
        EXPECT_EQ(DictUsedItems(d), 2);
    }
}

TEST_F(DictionaryTest, ItemPointerShowsKeyThenValue) {
    void* d = Make(DictionaryClass, 7, 4, 2);   // key slot 8
    AddWord(d, "key", 0x01020304);
    unsigned char* entry = DictNthItemPointer(d, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry), "key");
    int32_t value;
    // The key slot of 7 is rounded up to 8, so the value starts at byte 8 even though "key" takes
    // four bytes. It is copied out bytewise because the entry pointer promises no alignment for an
    // int32_t.
    std::memcpy(&value, entry + 8, sizeof value);
    EXPECT_EQ(value, 0x01020304);
}

TEST_F(DictionaryTest, DeletionMovesTheRestDown) {
    void* d = Make(DictionaryClass, 32, 4, 4);
    for (int i = 0; i < 4; ++i) AddWord(d, "k" + std::to_string(i), i);
    EXPECT_EQ(DictDel(d, Counted("K1")), 1);   // the linear comparison is case-blind
    EXPECT_EQ(DictDel(d, Counted("k1")), kNoEntry);
    EXPECT_EQ(DictDel(d, Counted("")), kNoEntry);
    EXPECT_EQ(DictDel(d, nullptr), kNoEntry);
    // Position 2 now means "k3", since removing "k1" moved "k2" and "k3" down by one. A caller
    // deleting several positions has to allow for this shift.
    EXPECT_EQ(DictDelNthItem(d, 2), 2);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"k0", "k2"}));
    int32_t value = 0;
    EXPECT_EQ(DictFind(d, Counted("k2"), &value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(Fields(d)->capacity, 4);   // the block never shrinks
}

// ---- Enum ----------------------------------------------------------------

namespace {
// DictEnum is given a bare function here, with no context argument, so the record of the visits
// and the stopping position are kept outside it. Every case must reset both.
std::vector<std::string> visited;
int32_t stopAt = -1;
// Returning false ends the walk. The value is read as four bytes, so this visitor fits
// dictionaries with a value size of at least 4.
bool Visit(int32_t position, unsigned char* key, void* value) {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    visited.push_back(std::to_string(position) + ":" + Text(key) + "=" + std::to_string(v));
    return position != stopAt;
}
}  // namespace

TEST_F(DictionaryTest, EnumWalksInPositionOrder) {
    // The result is the position where the visitor stopped, or kNoEntry when the walk reached the
    // end. The last case keeps the two apart: stopping at the final entry makes the same four
    // calls but answers 3.
    const struct {
        int entries;
        int32_t stop;
        int32_t result;
        size_t calls;
    } cases[] = {
        {0, -1, kNoEntry, 0},
        {4, 2, 2, 3},
        {4, -1, kNoEntry, 4},
        {4, 0, 0, 1},
        {4, 3, 3, 4},
    };
    for (const auto& c : cases) {
        void* d = Make(DictionaryClass, 32, 4, 4);
        for (int i = 0; i < c.entries; ++i) AddWord(d, "e" + std::to_string(i), 10 * i);
        visited.clear();
        stopAt = c.stop;
        EXPECT_EQ(DictEnum(d, &Visit), c.result);
        EXPECT_EQ(visited.size(), c.calls);
        if (c.calls >= 3) { EXPECT_EQ(visited[2], "2:e2=20"); }
    }
}

// ---- NameDictionary ----------------------------------------------------

TEST_F(DictionaryTest, NameDictionaryIds) {
    // For this class an add answers the id, counted up from 0, and not the position. The finds
    // still answer positions, so the two must not be mixed.
    void* d = Make(NameDictionaryClass, 32, 4, 2);
    EXPECT_EQ(AddWord(d, "zero", 100), 0);
    EXPECT_EQ(AddWord(d, "one", 101), 1);
    EXPECT_EQ(AddWord(d, "two", 102), 2);

    int16_t id = -5;
    int32_t value = 0;
    EXPECT_GE(DictFind(d, Counted("One"), &value, &id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(value, 101);

    EXPECT_GE(DictDel(d, Counted("one")), 0);
    unsigned char key[256] = {};
    EXPECT_EQ(DictFindById(d, 1, key, &value), kNoEntry);
    // Two entries remain, yet the new id is 3: the deleted id 1 is not given out again, so an old
    // id cannot come to mean another name.
    EXPECT_EQ(AddWord(d, "three", 103), 3);

    const struct {
        int16_t id;
        const char* key;
        int32_t value;
    } cases[] = {{0, "zero", 100}, {2, "two", 102}, {3, "three", 103}};
    // In sort order the table is "two", "three", "zero", since t comes before z and the shorter
    // key goes first. Id 0 is thus at position 2 and id 2 at position 0.
    for (const auto& c : cases) {
        const int32_t position = DictFindById(d, c.id, key, &value);
        ASSERT_GE(position, 0) << c.id;
        EXPECT_EQ(Text(key), c.key);
        EXPECT_EQ(value, c.value);
        unsigned char nth[256] = {};
        EXPECT_EQ(DictGetNthItem(d, int16_t(position), nth), position);
        EXPECT_EQ(Text(nth), c.key);   // positions count in sort order
    }
    id = -5;
    EXPECT_EQ(DictFind(d, Counted("one"), nullptr, &id), kNoEntry);
    EXPECT_EQ(id, -5);
}

// The id lies directly behind the value slot. Values with all bits set would turn a neighbouring
// id into -1 if a copy ran two bytes too far, and the lookups of ids 0 and 1 would then fail.
TEST_F(DictionaryTest, NameDictionaryValueCopiesNeverTouchTheId) {
    void* d = Make(NameDictionaryClass, 8, 4, 4);
    AddWord(d, "a", -1);
    AddWord(d, "b", -1);
    int32_t all = -1;
    EXPECT_EQ(DictSetNthItem(d, 0, nullptr, &all), 0);
    EXPECT_EQ(DictFindKey(d, &all, nullptr), 0);
    unsigned char key[256] = {};
    EXPECT_GE(DictFindById(d, 1, key), 0);
    EXPECT_EQ(Text(key), "b");
    EXPECT_GE(DictFindById(d, 0, key), 0);
    EXPECT_EQ(Text(key), "a");
}

TEST_F(DictionaryTest, NameDictionaryIdsLandInTheirEntriesWhenSortingAtOnce) {
    DictSetLazySort(NameDictionaryClass, 0);
    void* d = Make(NameDictionaryClass, 32, 4, 2);
    // Each word sorts before those already stored, so each add after the first moves the new entry
    // from the end to the front. An id written to the last position after that sort would land in
    // the entry of "w".
    const char* words[] = {"w", "c", "b", "a"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AddWord(d, words[i], i), i);
    for (int16_t i = 0; i < 4; ++i) {
        unsigned char key[256] = {};
        int32_t value = -1;
        EXPECT_GE(DictFindById(d, i, key, &value), 0);
        EXPECT_EQ(Text(key), words[i]);
        EXPECT_EQ(value, i);
    }
}

TEST_F(DictionaryTest, NameDictionaryHandsOutNoIdAfterTheLast) {
    void* d = Make(NameDictionaryClass, 32, 0, 2);
    // Stands in for 32767 earlier adds: the next id is 32767, the largest an int16_t can hold. The
    // add after that is refused instead of wrapping to a negative id, and it leaves no entry.
    static_cast<NameDictionary*>(d)->lastId = 32766;
    EXPECT_EQ(AddWord(d, "last"), 32767);
    EXPECT_EQ(AddWord(d, "more"), kNoEntry);
    EXPECT_EQ(DictUsedItems(d), 1);
    EXPECT_EQ(DictAdd(d, nullptr), kNoEntry);
}

// An id is used up only by an add that succeeds. The empty key and the failed growth both leave
// the counter alone, so "c" gets 1 straight after "a" got 0.
TEST_F(DictionaryTest, NameDictionaryFailedAddHandsOutNoId) {
    void* d = Make(NameDictionaryClass, 32, 4, 1);
    EXPECT_EQ(AddWord(d, "a"), 0);
    EXPECT_EQ(AddWord(d, ""), kNoEntry);
    SetHandleMemoryLimit(GetHandleMemoryInUse());
    EXPECT_EQ(AddWord(d, "b"), kNoEntry);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(AddWord(d, "c"), 1);
}

// ---- SortedNameDictionary ----------------------------------------------

TEST_F(DictionaryTest, SortedNameDictionaryStoresCountedNames) {
    // A stored name needs one byte for its length, so a value size of 32 leaves 31 characters and
    // a size of 4 leaves three. In the last case the length byte sets the bound: 255 characters,
    // though the value has 300 bytes.
    const struct {
        int16_t valueSize;
        std::string name;
        std::string stored;
    } cases[] = {
        {32, "card", "card"},
        {32, "", ""},
        {32, std::string(31, 'n'), std::string(31, 'n')},
        // Too long for the value: cut so that the stored value is a whole name.
        {32, std::string(40, 'n'), std::string(31, 'n')},
        {4, "background", "bac"},
        {300, std::string(255, 'm'), std::string(255, 'm')},
    };
    for (const auto& c : cases) {
        void* d = Make(SortedNameDictionaryClass, 32, c.valueSize, 2);
        EXPECT_GE(DictAdd(d, Counted("syn"), Counted(c.name)), 0);
        // Sized to take a whole value, and filled so that leftover bytes cannot pass for an empty
        // name or a right length.
        std::vector<unsigned char> value(size_t(c.valueSize), 0xee);
        EXPECT_GE(DictFind(d, Counted("syn"), value.data()), 0);
        EXPECT_EQ(Text(value.data()), c.stored) << c.valueSize;
    }
    void* d = Make(SortedNameDictionaryClass, 32, 32, 2);
    // A null name is accepted and the entry is still added at position 0, while a null key is
    // refused as in the other classes.
    EXPECT_EQ(DictAdd(d, Counted("none"), nullptr), 0);
    EXPECT_EQ(DictAdd(d, nullptr, Counted("x")), kNoEntry);
}

// ---- Lazy-sort class variable -----------------------------------------

TEST_F(DictionaryTest, LazySortIsAClassVariable) {
    for (ClassRecord** cls :
         {&SortedDictionaryClass, &NameDictionaryClass, &SortedNameDictionaryClass}) {
        EXPECT_EQ(DictGetLazySort(*cls), 1);
    }
    // Changing one class must leave the setting of the others at 1, so the value cannot be a
    // single one shared between them.
    DictSetLazySort(SortedNameDictionaryClass, 0);
    EXPECT_EQ(DictGetLazySort(SortedNameDictionaryClass), 0);
    EXPECT_EQ(DictGetLazySort(SortedDictionaryClass), 1);
    EXPECT_EQ(DictGetLazySort(NameDictionaryClass), 1);
}
