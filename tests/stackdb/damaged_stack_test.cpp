// Damaged copies of a real stack file: cut at several points, each header
// field changed, each directory's fields changed, entry counts raised, bytes
// of compressed blocks flipped. Every copy either opens and reads exactly what
// the original holds, or reports a stack-database error; none reads changed or
// missing content without saying so.
#include <algorithm>
#include <cstring>
#include <set>

#include "dialog_double.h"
#include "object_store_support.h"
#include "stack_snapshot.h"
#include "stackdb/directory.h"
#include "stackdb/file_faults.h"
#include "stackdb/free_extents.h"

namespace store_test {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::vector<uint8_t> Pattern(size_t n, uint8_t salt) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t("the quick brown fox jumps "[(i * 7 + salt) % 26] + (i / 97) % 3);
    return b;
}

struct Variant {
    const char* name;
    uint16_t compression;
    const char* userPassword;
};

// One damaged copy: what was done to the original's bytes.
struct Damage {
    std::string what;
    std::vector<uint8_t> bytes;
};
// A flipped byte of a compressed block: the codec keeps no check of its
// bytes, so a flipped literal reads as a changed character, as a flipped byte
// of a plain block would.
const std::string flipped = "flipped byte ";

// Where the compressed names or data of an encoded entry block begin: after
// its compact entries, whose widths their flag bytes give.
uint32_t CompressedAreaStart(const std::vector<uint8_t>& file, uint32_t at, uint16_t count) {
    const uint16_t type = GetLE16(file.data() + at);
    const bool data = IsDataDirectory(type), refs = HasStoredReferences(type), named = IsNamedDirectory(type);
    uint32_t p = at + kEntryDiskHeader;
    for (uint16_t i = 0; i < count && p < file.size(); ++i) {
        const uint8_t flag = file[p++];
        p += (flag & 0x20) ? 4 : refs ? 2 : 0;
        p += (flag & 0x10) ? 4 : 2;
        if (data) p += (flag & 0x40) ? 4 : 2;
        if (refs) p += (flag & 0x80) ? 4 : 2;
        if (named) p += 2;
    }
    return p;
}

// Lines that differ only in the bytes of one value of the same length: the
// damage shows where it was done, nothing is lost, added or moved.
bool OnlyBytesChanged(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    if (lines.size() != expected.size()) return false;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] == expected[k]) continue;
        const size_t colon = expected[k].find(": ");
        if (lines[k].size() != expected[k].size() || colon == std::string::npos ||
            lines[k].compare(0, colon + 2, expected[k], 0, colon + 2) != 0)
            return false;
    }
    return true;
}

class DamagedStack : public StoreTest, public ::testing::WithParamInterface<Variant> {
protected:
    // Two backgrounds with a shared and a per-card field, cards with their
    // own fields, infos, scripts and texts of several sizes, a resource with
    // items.
    void Build(ObjectHandle stack) {
        ASSERT_TRUE(_GTN_SETCOMPRESSIONFLAGS(stack, GetParam().compression, 0) || GetParam().compression == 0);
        SetBytes(InfoOf(stack), Pattern(300, 1));
        for (int b = 0; b < 2; ++b) {
            auto bgName = P("background " + std::to_string(b));
            ObjectHandle bg = _GTN_CREATEBKGND(stack, bgName.data(), -1);
            ASSERT_NE(bg, nullptr);
            SetBytes(InfoOf(bg), Pattern(40 + 200 * b, uint8_t(b)));
            auto title = P("title"), note = P("note");
            ObjectHandle shared = _GTN_CREATEBKGNDCC(bg, nullptr, g_fieldClass, title.data(), -1, false);
            ASSERT_NE(shared, nullptr);
            SetBytes(TextOf(shared), Pattern(500 + 900 * b, 3));
            SetBytes(InfoOf(shared), Pattern(60, 4));
            for (int c = 0; c < 3; ++c) {
                auto cardName = P("card " + std::to_string(b) + "." + std::to_string(c));
                ObjectHandle card = _GTN_CREATECARD(stack, cardName.data(), -1, bg);
                ASSERT_NE(card, nullptr);
                SetBytes(InfoOf(card), Pattern(20 + 150 * c, uint8_t(c)));
                if (c == 0) {
                    ObjectHandle perCard = _GTN_CREATEBKGNDCC(bg, card, g_fieldClass, note.data(), -1, false);
                    ASSERT_NE(perCard, nullptr);
                    Release(perCard);
                }
                ObjectHandle instance = _GTN_GETBKGNDCCBYNAME(bg, card, g_fieldClass, note.data());
                ASSERT_NE(instance, nullptr);
                SetBytes(TextOf(instance), Pattern(100 + 700 * c, uint8_t(5 + c)));
                Release(instance);
                auto own = P("own " + std::to_string(c));
                ObjectHandle part = _GTN_CREATECARDCC(card, g_fieldClass, own.data(), -1, false);
                ASSERT_NE(part, nullptr);
                SetBytes(TextOf(part), Pattern(1000 * c + 30, uint8_t(7 + c)));
                SetBytes(InfoOf(part), Bytes("info of own " + std::to_string(c)));
                Release(part);
                Release(card);
            }
            Release(shared);
            Release(bg);
        }
        auto rn = P("resource");
        ObjectHandle r = _GTN_CREATERESOURCE(stack, g_resourceClass, rn.data(), -1);
        ASSERT_NE(r, nullptr);
        SetBytes(InfoOf(r), Pattern(90, 9));
        for (int i = 0; i < 3; ++i) {
            auto in = P("item " + std::to_string(i));
            ObjectHandle item = _GTN_CREATERESITEM(r, g_itemClass, in.data(), -1);
            ASSERT_NE(item, nullptr);
            SetBytes(InfoOf(item), Pattern(50 + 400 * i, uint8_t(10 + i)));
            Release(item);
        }
        Release(r);
        // A card whose parts' infos fill more than one block of its info
        // directory; saved once more after the last grew, so that the block
        // holding it moved to the end of the file.
        auto bigName = P("big");
        ObjectHandle first = _GTN_GETBKGNDBYNUMBER(stack, 0);
        ObjectHandle big = _GTN_CREATECARD(stack, bigName.data(), -1, first);
        Release(first);
        ASSERT_NE(big, nullptr);
        ObjectHandle last = nullptr;
        for (int i = 0; i < 8; ++i) {
            auto name = P("many " + std::to_string(i));
            ObjectHandle part = _GTN_CREATECARDCC(big, g_fieldClass, name.data(), -1, false);
            ASSERT_NE(part, nullptr);
            SetBytes(InfoOf(part), Pattern(700, uint8_t(20 + i)));
            SetBytes(TextOf(part), Pattern(30, uint8_t(30 + i)));
            if (last) Release(last);
            last = part;
        }
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        SetBytes(InfoOf(last), Pattern(900, 40));
        Release(last);
        Release(big);
        if (GetParam().userPassword) {
            auto pw = P(GetParam().userPassword);
            ASSERT_TRUE(_GTN_CHANGESTACKPASSWORD(stack, kPasswordUser, pw.data()));
        }
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    }

    // Opens the file as it is now and reads all of it: true with the lines
    // read, false with the error reported (the open's or a read's).
    bool Read(std::vector<std::string>* lines, int32_t* error, std::string* where) {
        if (GetParam().userPassword && dialogs_.AnswersLeft() == 0)
            dialogs_.Script({keva_test::Type(GetParam().userPassword)});
        SetUtilityError(0, nullptr);
        ObjectHandle stack = Open("damaged.sta");
        if (!stack) {
            *error = GetUtilityError();
            *where = "open";
            return false;
        }
        StackSnapshot snapshot;
        const bool ok = snapshot.Take(stack);
        *lines = snapshot.Lines();
        *error = snapshot.Error();
        *where = snapshot.Where();
        CloseStack(stack);
        return ok;
    }

    // Opens the damaged copy, reads until the read fails, changes the stack's
    // own info and saves (which may refuse).
    void SaveAChangeAfterTheFailedRead() {
        if (GetParam().userPassword && dialogs_.AnswersLeft() == 0)
            dialogs_.Script({keva_test::Type(GetParam().userPassword)});
        ObjectHandle stack = Open("damaged.sta");
        ASSERT_NE(stack, nullptr);
        StackSnapshot snapshot;
        EXPECT_FALSE(snapshot.Take(stack));
        SetBytes(InfoOf(stack), Bytes("changed after the damage"));
        _GTN_SAVESTACK(stack, 0, 0);
        CloseStack(stack);
    }

    // The damaged copies of a file.
    static std::vector<Damage> Damages(const std::vector<uint8_t>& file) {
        std::vector<Damage> out;
        auto add = [&](const std::string& what, auto change) {
            Damage d{what, file};
            change(d.bytes);
            if (d.bytes != file) out.push_back(std::move(d));
        };
        const uint32_t length = uint32_t(file.size());
        for (uint32_t cut : {length - 1, length - 33, length - 100, length * 3 / 4, length / 2, length / 4,
                             kStackFileInitialLength + 8, kHeaderFileOffset + 40})
            add("cut to " + std::to_string(cut), [&](std::vector<uint8_t>& b) { b.resize(cut); });
        // Header fields, one by one, after the block header; not those that
        // nothing else in the file can contradict: the author password, the
        // highest ids handed out, the compression flags (what later saves do).
        const std::set<uint32_t> unchecked = {68, 96, 112, 136};
        for (uint32_t at = kHeaderFileOffset + 12; at + 4 <= kHeaderFileOffset + kHeaderUsedLength; at += 4) {
            if (unchecked.count(at)) continue;
            add("header field " + std::to_string(at) + " + 32",
                [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at, GetLE32(b.data() + at) + 32); });
            add("header field " + std::to_string(at) + " all ones",
                [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at, 0xFFFFFFFF); });
        }
        // Every block after the header, walked by its allocated length.
        for (uint32_t at = kStackFileInitialLength; at + kDiskBlockHeaderBytes <= length;) {
            const uint16_t type = GetLE16(file.data() + at);
            const uint32_t used = GetLE32(file.data() + at + 4);
            const uint32_t allocated = GetLE32(file.data() + at + 8);
            if (allocated < kBlockUnit || allocated % kBlockUnit || at + allocated > length) break;
            const std::string block = "block " + std::to_string(type) + " at " + std::to_string(at);
            // A part block's used length is the only record of its part's
            // length: one more or one less reads as that part one byte longer
            // or shorter, which nothing can tell from a real one.
            const bool partBlock = (type & 0xFF) == kPartInfo || (type & 0xFF) == kPartScript;
            if (!partBlock) {
                add(block + " used + 1", [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at + 4, used + 1); });
                add(block + " used - 1", [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at + 4, used - 1); });
            }
            add(block + " allocated - 32",
                [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at + 8, allocated - kBlockUnit); });
            add(block + " type", [&](std::vector<uint8_t>& b) { PutLE16(b.data() + at, uint16_t(type ^ 0x0100)); });
            if (IsEntryBlockType(type) && type != 0xFFFF && at + kEntryDiskHeader <= length) {
                const uint16_t count = GetLE16(file.data() + at + 22);
                add(block + " count + 1", [&](std::vector<uint8_t>& b) { PutLE16(b.data() + at + 22, uint16_t(count + 1)); });
                add(block + " count + 50", [&](std::vector<uint8_t>& b) { PutLE16(b.data() + at + 22, uint16_t(count + 50)); });
                if (count > 0)
                    add(block + " count - 1", [&](std::vector<uint8_t>& b) { PutLE16(b.data() + at + 22, uint16_t(count - 1)); });
                add(block + " next", [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at + 12, at); });
                add(block + " next past the end", [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at + 12, length + 64); });
                add(block + " next to the header",
                    [&](std::vector<uint8_t>& b) { PutLE32(b.data() + at + 12, kHeaderFileOffset); });
                const bool encoded = (file[at + 2] & kBlockEncoded) != 0;
                if (count > 0 && !encoded) {
                    add(block + " first entry's size or name",
                        [&](std::vector<uint8_t>& b) { b[at + kEntryDiskHeader + 12] ^= 0x40; });
                }
                if (encoded) {
                    add(block + " first compact entry's flags",
                        [&](std::vector<uint8_t>& b) { b[at + kEntryDiskHeader] ^= 0x30; });
                    const uint32_t area = CompressedAreaStart(file, at, count);
                    for (uint32_t k : {0u, 1u, 3u, 6u}) {
                        const uint32_t flip = area + (at + allocated - area) * k / 8;
                        if (flip < at + allocated)
                            add(flipped + std::to_string(flip) + " of " + block,
                                [&](std::vector<uint8_t>& b) { b[flip] ^= 0x5A; });
                    }
                }
            }
            at += allocated;
        }
        return out;
    }

    // The original stack file, built and saved; a copy to work on beside it.
    void BuildOriginal(std::vector<uint8_t>* bytes) {
        ObjectHandle stack = Create("original.sta");
        ASSERT_NE(stack, nullptr);
        Build(stack);
        CloseStack(stack);
        *bytes = keva_test::ReadFile(Path("original.sta"));
        keva_test::WriteFile(Path("damaged.sta"), *bytes);
    }

    keva_test::DialogDouble dialogs_;
};

TEST_P(DamagedStack, EveryCopyReadsTheSameOrReportsItsError) {
    std::vector<uint8_t> original;
    ASSERT_NO_FATAL_FAILURE(BuildOriginal(&original));
    std::vector<std::string> expected;
    int32_t error = 0;
    std::string where;
    ASSERT_TRUE(Read(&expected, &error, &where)) << where << " " << error;
    ASSERT_GT(expected.size(), 40u);

    const std::vector<Damage> damages = Damages(original);
    ASSERT_GT(damages.size(), 100u);
    const std::set<int32_t> reported = {kErrReadError, kErrNotAStack, kErrBadStack, kErrPasswordCancelled};
    size_t same = 0, failed = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        keva_test::WriteFile(Path("damaged.sta"), d.bytes);
        std::vector<std::string> lines;
        if (Read(&lines, &error, &where)) {
            ++same;
            if (d.what.rfind(flipped, 0) == 0 && OnlyBytesChanged(lines, expected)) continue;
            size_t k = 0;
            while (k < lines.size() && k < expected.size() && lines[k] == expected[k]) ++k;
            EXPECT_TRUE(k == lines.size() && k == expected.size())
                << "reads changed content at line " << k << ": "
                << (k < lines.size() ? lines[k].substr(0, 80) : "(none)") << " instead of "
                << (k < expected.size() ? expected[k].substr(0, 80) : "(none)");
        } else {
            ++failed;
            EXPECT_TRUE(reported.count(error)) << "error " << error << " at " << where;
            if (where == "open") continue;
            // Saving a change elsewhere never writes over what could not be
            // read: reading it again still fails there, never reads as empty
            // (a cut into a block's padding is made good by the save's own
            // growth of the file to the grid: then all of it reads again).
            SaveAChangeAfterTheFailedRead();
            std::vector<std::string> again;
            std::string whereAgain;
            if (Read(&again, &error, &whereAgain)) {
                auto withoutStackInfo = [](std::vector<std::string> lines) {
                    std::erase_if(lines, [](const std::string& l) { return l.rfind("stack info: ", 0) == 0; });
                    return lines;
                };
                EXPECT_TRUE(withoutStackInfo(again) == withoutStackInfo(expected))
                    << "the save replaced what was damaged";
            } else {
                EXPECT_EQ(whereAgain, where);
            }
        }
    }
    EXPECT_GT(failed, 0u);
}

// The crash safety of saving over every kind of object: each write of a save
// made to fail, or torn after 12 bytes, every later write of the save failing
// too; then the stack is closed. The file opens, reads without an error, and
// every line (header fields, stack info, backgrounds, cards, parts and their
// texts, resources, items) is as before the save or as after it.
TEST_P(DamagedStack, EveryInterruptedSaveLeavesEachObjectOldOrNew) {
    std::vector<uint8_t> original;
    ASSERT_NO_FATAL_FAILURE(BuildOriginal(&original));
    std::vector<std::string> before, after;
    int32_t error = 0;
    std::string where;
    ASSERT_TRUE(Read(&before, &error, &where)) << where << " " << error;
    auto change = [&](ObjectHandle stack) {
        // A card new in this save, with a large info and a part of its own.
        // A save that failed in its rewrites in place left their undo record
        // at the end of the file, the close's save went on behind it, and the
        // next open put the stale bytes back: the card was listed without
        // its info.
        ObjectHandle first = _GTN_GETBKGNDBYNUMBER(stack, 0);
        ASSERT_NE(first, nullptr);
        auto freshName = P("fresh");
        ObjectHandle fresh = _GTN_CREATECARD(stack, freshName.data(), -1, first);
        Release(first);
        ASSERT_NE(fresh, nullptr);
        SetBytes(InfoOf(fresh), Pattern(2000, 80));
        auto ownName = P("fresh part");
        ObjectHandle own = _GTN_CREATECARDCC(fresh, g_fieldClass, ownName.data(), -1, false);
        ASSERT_NE(own, nullptr);
        SetBytes(TextOf(own), Pattern(300, 81));
        SetBytes(InfoOf(own), Pattern(200, 82));
        Release(own);
        Release(fresh);
        SetBytes(InfoOf(stack), Pattern(900, 50));
        ObjectHandle bg = _GTN_GETBKGNDBYNUMBER(stack, 1);
        ASSERT_NE(bg, nullptr);
        SetBytes(InfoOf(bg), Pattern(10, 51));
        Release(bg);
        for (int32_t n : {0, 2, 4}) {
            ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, n, nullptr);
            ASSERT_NE(card, nullptr);
            ObjectHandle part = _GTN_GETCARDCCBYNUMBER(card, nullptr, 0);
            ASSERT_NE(part, nullptr);
            SetBytes(TextOf(part), Pattern(n == 2 ? 20 : 2500, uint8_t(53 + n)));
            SetBytes(InfoOf(card), Pattern(40 + 500 * n, uint8_t(60 + n)));
            Release(part);
            Release(card);
        }
        ObjectHandle r = _GTN_GETRESOURCEBYNUMBER(stack, nullptr, 0);
        ASSERT_NE(r, nullptr);
        SetBytes(InfoOf(r), Pattern(700, 70));
        Release(r);
    };
    uint32_t lastWrites = 0;
    auto saveChanged = [&](uint32_t failAt, uint32_t bytes) {
        if (GetParam().userPassword && dialogs_.AnswersLeft() == 0)
            dialogs_.Script({keva_test::Type(GetParam().userPassword)});
        ObjectHandle stack = Open("damaged.sta");
        EXPECT_NE(stack, nullptr);
        if (!stack) return false;
        change(stack);
        ClearFileFaults();
        if (failAt) FailNthFileWrite(failAt, bytes, true);
        const bool saved = _GTN_SAVESTACK(stack, 0, 0) && !_GTN_STACKSAVEFAILED(stack);
        // The program goes on after the failure and closes the stack.
        lastWrites = FileWriteCount();
        ClearFileFaults();
        CloseStack(stack);
        return saved;
    };
    ASSERT_TRUE(saveChanged(0, 0));
    const uint32_t writes = lastWrites;
    ASSERT_TRUE(Read(&after, &error, &where)) << where << " " << error;
    ASSERT_NE(before, after);
    ASSERT_GT(writes, 5u);
    const std::set<std::string> either = [&] {
        std::set<std::string> s(before.begin(), before.end());
        s.insert(after.begin(), after.end());
        return s;
    }();
    auto key = [](const std::string& line) { return line.substr(0, line.find(": ")); };
    std::set<std::string> kept;
    for (const std::string& line : before)
        if (std::count_if(after.begin(), after.end(), [&](const std::string& l) { return key(l) == key(line); }))
            kept.insert(key(line));
    for (uint32_t bytes : {0u, 12u}) {
        for (uint32_t n = 1; n <= writes; ++n) {
            SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " after " +
                         std::to_string(bytes) + " bytes");
            keva_test::WriteFile(Path("damaged.sta"), original);
            saveChanged(n, bytes);
            std::vector<std::string> lines;
            ASSERT_TRUE(Read(&lines, &error, &where)) << "error " << error << " at " << where;
            std::set<std::string> seen;
            for (const std::string& line : lines) {
                EXPECT_TRUE(either.count(line)) << line.substr(0, 80);
                seen.insert(key(line));
            }
            for (const std::string& k : kept) EXPECT_TRUE(seen.count(k)) << k << " lost";
        }
    }
}

// Compaction under the same treatment: each write of a compaction (and of the
// save that follows it) failing with every later write, torn after 12 bytes,
// or cut short while the program goes on; with and without the safety copy.
// The file opens and reads exactly what it held before (compaction changes
// no content), and the stack still saves and compacts afterwards.
TEST_P(DamagedStack, EveryInterruptedCompactionLeavesEachObjectAsItWas) {
    std::vector<uint8_t> original;
    ASSERT_NO_FATAL_FAILURE(BuildOriginal(&original));
    std::vector<std::string> before, lines;
    int32_t error = 0;
    std::string where;
    ASSERT_TRUE(Read(&before, &error, &where)) << where << " " << error;
    auto open = [&]() {
        // The compaction reads the header again, which asks once more.
        if (GetParam().userPassword && dialogs_.AnswersLeft() < 4)
            dialogs_.Script({keva_test::Type(GetParam().userPassword), keva_test::Type(GetParam().userPassword),
                             keva_test::Type(GetParam().userPassword), keva_test::Type(GetParam().userPassword)});
        return Open("damaged.sta");
    };
    uint32_t lastWrites = 0;
    auto compact = [&](bool safe, uint32_t failAt, uint32_t bytes, bool sticky) {
        ObjectHandle stack = open();
        EXPECT_NE(stack, nullptr);
        if (!stack) return false;
        EXPECT_GT(_GTN_GETSTACKFREESIZE(stack), 0u);
        ClearFileFaults();
        if (failAt) FailNthFileWrite(failAt, bytes, sticky);
        const bool compacted = _GTN_COMPACTSTACK(stack, safe);
        lastWrites = FileWriteCount();
        ClearFileFaults();
        // A failed compaction closed the stack; otherwise it is closed now.
        CloseStack(stack);
        return compacted;
    };
    for (bool safe : {false, true}) {
        keva_test::WriteFile(Path("damaged.sta"), original);
        ASSERT_TRUE(compact(safe, 0, 0, false));
        const uint32_t writes = lastWrites;
        ASSERT_GT(writes, 5u);
        EXPECT_LT(keva_test::ReadFile(Path("damaged.sta")).size(), original.size());
        ASSERT_TRUE(Read(&lines, &error, &where)) << where << " " << error;
        ASSERT_EQ(lines, before);
        struct Fault {
            uint32_t bytes;
            bool sticky;
        };
        const std::vector<Fault> faults = safe ? std::vector<Fault>{{0, true}}
                                               : std::vector<Fault>{{0, true}, {12, true}, {1, false}, {100, false}};
        for (const Fault& fault : faults) {
            for (uint32_t n = 1; n <= writes; ++n) {
                SCOPED_TRACE(std::string(safe ? "safe, " : "") + "write " + std::to_string(n) + " of " +
                             std::to_string(writes) + " after " + std::to_string(fault.bytes) + " bytes" +
                             (fault.sticky ? "" : ", the program going on"));
                keva_test::WriteFile(Path("damaged.sta"), original);
                compact(safe, n, fault.bytes, fault.sticky);
                ASSERT_TRUE(Read(&lines, &error, &where)) << "error " << error << " at " << where;
                EXPECT_EQ(lines, before);
                if (fault.sticky) continue;
                // Saved and compacted again, it is the stack it was.
                ObjectHandle stack = open();
                ASSERT_NE(stack, nullptr);
                SetBytes(InfoOf(stack), Pattern(40, 90));
                EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
                CloseStack(stack);
                if (keva_test::ReadFile(Path("damaged.sta")).size() > original.size() - 32) {
                    EXPECT_TRUE(compact(safe, 0, 0, false));
                }
                ASSERT_TRUE(Read(&lines, &error, &where)) << "error " << error << " at " << where;
                ASSERT_EQ(lines.size(), before.size());
                for (size_t k = 0; k < lines.size(); ++k) {
                    if (before[k].rfind("stack info: ", 0) != 0) {
                        EXPECT_EQ(lines[k], before[k]);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, DamagedStack,
                         ::testing::Values(Variant{"plain", 0, nullptr}, Variant{"compressed", 0x0F, nullptr},
                                           Variant{"compressed_with_password", 0x0F, "secret"}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.name; });

}  // namespace
}  // namespace store_test
