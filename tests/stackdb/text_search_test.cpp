// Text search: word signatures by the rule, the fold table, and the find
// modes over a stack of cards with field texts on a real file, with wrap,
// repeat, restrictions, don't-search flags and unsaved edits.
#include "object_store_support.h"
#include "platform/util/handles.h"
#include "script/scanner.h"
#include "stackdb/file_faults.h"
#include "stackdb/text_search.h"

namespace store_test {
namespace {

// Field text as stored: a u32 length, then the characters.
std::vector<uint8_t> FieldText(const std::string& text) {
    // "ok" becomes the six bytes 2, 0, 0, 0, 'o', 'k', and an empty text four zero bytes. The
    // offsets a find reports count characters and leave this prefix out.
    std::vector<uint8_t> b(4 + text.size());
    PutLE32(b.data(), uint32_t(text.size()));
    std::memcpy(b.data() + 4, text.data(), text.size());
    return b;
}

// The defaults have to agree with what the store uses when it saves, because
// SavedRecordsCarryTheirSignatures compares its result with the bytes in a stored record.
WordSignature SignatureOf(const std::string& text, uint16_t modulus = 83, uint16_t bits = 6) {
    WordSignature s{};
    AddTextSignature(s, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
                     modulus, bits);
    return s;
}

// The first three letter codes of a word form one number in base 32: "dog" is 4 * 1024 + 15 * 32 +
// 7 = 4583. For each bit wanted, the number is rotated left by 2 within 16 bits, and the remainder
// by the modulus plus 9 is the bit to set, counted from the high bit of byte 0. For "card", 3122
// becomes 12488, which leaves 38 by 83 and sets bit 47, the lowest of byte 5.
TEST(WordSignature, ComputedByTheRule) {
    const WordSignature card = {0x00, 0x04, 0x00, 0x00, 0x01, 0x03, 0x00, 0x20, 0x00, 0x02, 0x00, 0x00};
    const WordSignature empty{};
    const struct { const char* text; uint16_t m, w; WordSignature expected; } rows[] = {
        {"card", 83, 6, card},
        {"cards", 83, 6, card},
        {"  (card) ", 83, 6, card},
        {"CARDBOARD", 83, 6, card},
        {"the", 83, 6, empty},
        {"THE the", 83, 6, empty},
        {"ca", 83, 6, empty},
        {"c-a r", 83, 6, empty},
        {"", 83, 6, empty},
        // "dog" = 4583: rotated 18332 (mod 23 = 1, bit 10), 7793 (mod 23 = 19, bit 28)
        {"dog", 23, 2, {0x00, 0x20, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}},
        // "Ab1" = 1116: rotated 4464, mod 83 = 65, bit 74
        {"Ab1", 83, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0}},
        {"card", 0, 6, empty},
    };
    // The rows also hold the exceptions: only the first three characters count, so "cards" equals
    // "card"; "the", shorter words and a modulus of 0 set nothing; and punctuation ends a word, so
    // "c-a r" has no word of three.
    for (const auto& r : rows) EXPECT_EQ(SignatureOf(r.text, r.m, r.w), r.expected) << r.text;
    // The text comes first, the pattern second: every bit of the pattern has to be in the text.
    // "ca" is too short to set a bit, so it can rule out no text, and the last check is true
    // although "a box" doesn't contain it.
    EXPECT_TRUE(SignatureMayHold(SignatureOf("a cardboard box"), SignatureOf("card")));
    EXPECT_FALSE(SignatureMayHold(SignatureOf("a box"), SignatureOf("card")));
    EXPECT_TRUE(SignatureMayHold(SignatureOf("a box"), SignatureOf("ca")));
}

// A code of 0 marks a character that belongs to no word. Codes have to fit in five bits, so some
// digits share one with a letter: '9' and 'Z' are both 26. Such a clash can only let a text
// through that must then be compared, not hide a match.
TEST(WordSignature, LetterCodesAndFoldTable) {
    const auto& codes = SignatureLetterCodes();
    const auto& fold = ComparisonFoldTable();
    // Values from 128 up are Mac Roman characters. The table takes 142 to 101, a lower-case 'e',
    // but 'a' to 'A', so one lookup does not bring every character to upper case; the checks below
    // pin that 142 still equals both 'E' and 'e'.
    const struct { uint8_t c, code, folded; } rows[] = {
        {'a', 1, 'A'}, {'Z', 26, 'Z'}, {'0', 27, 0x30}, {'4', 31, 0x34}, {'5', 10, 0x35},
        {'9', 26, 0x39}, {128, 1, 65}, {142, 5, 101}, {144, 5, 69}, {190, 1, 174},
        {207, 15, 206}, {216, 25, 89}, {' ', 0, ' '}, {'`', 0, '@'}, {200, 0, 200}};
    for (const auto& r : rows) {
        EXPECT_EQ(codes[r.c], r.code) << int(r.c);
        EXPECT_EQ(fold[r.c], r.folded) << int(r.c);
    }
    EXPECT_TRUE(CharactersEqualFolded(142, 'E'));   // an accented letter equals its base
    EXPECT_TRUE(CharactersEqualFolded(142, 'e'));
    EXPECT_TRUE(CharactersEqualFolded(135, 'A'));
    EXPECT_FALSE(CharactersEqualFolded('a', 'b'));
}

// Background A (shared "title", per-card "note"), cards 0-3; background B
// (shared "title"), cards 4-6. Card 5 is flagged don't search.
struct Fixture {
    // Object ids, kept because no handle outlives Build. The tests use own for the card field on
    // every card, so they count on each card giving its first field the same id.
    uint32_t backgroundA = 0, backgroundB = 0, title = 0, note = 0, own = 0, blank = 0;
};

class TextSearchTest : public StoreTest {
protected:
    // Only the word table is replaced, with the one the script scanner uses; the other imports are
    // carried over from the current table.
    void SetUp() override {
        StoreTest::SetUp();
        KevaImportTable table = KevaImports();
        table.wordCharTable = WordCharTable.data();
        _GTN_SETKEVAIMPORTS(&table);
    }

    // Changes the text in memory only. It reaches the file with the next save, which
    // UnsavedEditsAreSeenAndHitRecordsStayLoaded relies on.
    void Field(ObjectHandle component, const std::string& text) {
        SetBytes(TextOf(component), FieldText(text));
    }

    // Writes the stack to a file and closes it, so the tests open it again and search stored
    // records, not the objects made here. The checks are EXPECT and not ASSERT, because a fatal
    // assertion needs a function that returns void.
    Fixture Build(const std::string& name) {
        Fixture f;
        ObjectHandle stack = Create(name);
        EXPECT_NE(stack, nullptr);
        auto nA = P("A"), nB = P("B"), title = P("title"), note = P("note"), own = P("own");
        ObjectHandle a = _GTN_CREATEBKGND(stack, nA.data(), -1);
        ObjectHandle b = _GTN_CREATEBKGND(stack, nB.data(), -1);
        f.backgroundA = P_(a)->objectId;
        f.backgroundB = P_(b)->objectId;
        // With no card given, the field's text is shared by the whole background. The note field
        // below is made with a card, and so has a text for each card.
        ObjectHandle t = _GTN_CREATEBKGNDCC(a, nullptr, g_fieldClass, title.data(), -1, false);
        f.title = P_(t)->objectId;
        Field(t, "Index of cards");
        ObjectHandle tb = _GTN_CREATEBKGNDCC(b, nullptr, g_fieldClass, title.data(), -1, false);
        Field(tb, "nothing shared");
        const struct { ObjectHandle bg; const char* note; const char* own; } cards[] = {
            {a, "alpha beta", "red apple"}, {a, "gamma", "the cards are here"},
            {a, "cardboard box", "green"},  {a, "", "card"},
            {b, nullptr, "Caf\x8e au lait"}, {b, nullptr, "secret card"}, {b, nullptr, "plain"}};
        ObjectHandle noteField = nullptr;
        for (int i = 0; i < 7; ++i) {
            auto cn = P("c" + std::to_string(i));
            ObjectHandle card = _GTN_CREATECARD(stack, cn.data(), -1, cards[i].bg);
            EXPECT_NE(card, nullptr);
            // Null means the card's background has no note field, while "" on card 3 still stores
            // an empty text.
            if (cards[i].note) {
                // The field is created once, with card 0. Later cards ask for the same id with
                // their own card, which gives them a separate text under one component.
                ObjectHandle n = noteField ? _GTN_GETBKGNDCCBYID(a, card, g_fieldClass, f.note)
                                           : _GTN_CREATEBKGNDCC(a, card, g_fieldClass, note.data(), -1, false);
                EXPECT_NE(n, nullptr);
                if (!noteField) {
                    noteField = n;
                    f.note = P_(n)->objectId;
                    // Keeps the handle past the release at the end of this block; the matching
                    // release follows the loop.
                    Retain(n);
                }
                Field(n, cards[i].note);
                Release(n);
            }
            ObjectHandle o = _GTN_CREATECARDCC(card, g_fieldClass, own.data(), -1, false);
            f.own = P_(o)->objectId;
            Field(o, cards[i].own);
            // An empty text beside "card" lets the signature test show that it adds no bits.
            if (i == 3) {
                auto e = P("empty");
                ObjectHandle x = _GTN_CREATECARDCC(card, g_fieldClass, e.data(), -1, false);
                f.blank = P_(x)->objectId;
                Field(x, "");
                Release(x);
            }
            if (i == 5) {
                EXPECT_TRUE(_GTN_SETCARDDONTSEARCH(card, 1));
            }
            Release(o);
            Release(card);
        }
        Release(noteField);
        for (ObjectHandle h : {t, tb, a, b}) Release(h);
        EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        CloseStack(stack);
        return f;
    }

    // Everything not set here is zero, so a request starts without restriction and without exact
    // comparison. The length goes into one byte, which limits a pattern to 255 characters. The
    // start card is not retained: the caller has to hold it until the find is done.
    FindRequest Request(ObjectHandle card, const std::string& pattern, uint16_t mode,
                        uint8_t scope = kScopeWrap) {
        FindRequest r{};
        r.startCard = card;
        r.pattern[0] = uint8_t(pattern.size());
        std::memcpy(r.pattern + 1, pattern.data(), pattern.size());
        r.mode = mode;
        r.scope = scope;
        return r;
    }

    // Numbers count from 0, and the caller releases the card.
    ObjectHandle CardAt(ObjectHandle stack, int32_t n) { return _GTN_GETCARDBYNUMBER(stack, n, nullptr); }
};

struct Hit {
    // For a text shared by a background, where is the background's id and onCard is 0. Otherwise
    // where is the card number and onCard is 1, with inBackground telling a per-card text from the
    // card's own field. The end is exclusive: "card" alone in a field is 0 to 4.
    uint32_t where, objectId, start, end;
    uint8_t inBackground, onCard;
};

void ExpectHit(const FindResult& r, const Hit& h, const std::string& what) {
    EXPECT_EQ(r.where, h.where) << what;
    EXPECT_EQ(r.classId, g_fieldClass->classId) << what;
    EXPECT_EQ(r.objectId, h.objectId) << what;
    EXPECT_EQ(r.start, h.start) << what;
    EXPECT_EQ(r.end, h.end) << what;
    EXPECT_EQ(r.inBackgroundComponent, h.inBackground) << what;
    EXPECT_EQ(r.onCard, h.onCard) << what;
}

TEST_F(TextSearchTest, SavedRecordsCarryTheirSignatures) {
    Build("sig.sta");
    ObjectHandle stack = Open("sig.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c3 = CardAt(stack, 3);
    ASSERT_NE(c3, nullptr);
    const uint8_t* sig = RecordBytes(StoreRecordOf(c3), kRecWordSignature);
    EXPECT_EQ(WordSignature({sig[0], sig[1], sig[2], sig[3], sig[4], sig[5], sig[6], sig[7], sig[8],
                             sig[9], sig[10], sig[11]}),
              SignatureOf("card"));   // own "card", per-card "" and the empty field
    // Building the signature again from the loaded card has to give the same twelve bytes. sig
    // points into the card's record, so it is good only while c3 is held.
    EXPECT_TRUE(_GTN_BUILDCARDSIGNATURE(c3));
    EXPECT_EQ(std::memcmp(sig, SignatureOf("card").data(), 12), 0);
    Release(c3);
    CloseStack(stack);
}

TEST_F(TextSearchTest, NormalModeRepeatsThroughTheStackAndWraps) {
    const Fixture f = Build("walk.sta");
    ObjectHandle stack = Open("walk.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c0 = CardAt(stack, 0);
    ASSERT_NE(c0, nullptr);
    // Normal mode matches the beginning of a word but reports the whole word: "ca" in "Index of
    // cards" gives 9 to 14. The background's shared text comes before the texts of its first card,
    // and is not reported again for cards 1 to 3.
    FindRequest r = Request(c0, "ca", kFindNormal);
    FindResult res{};
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, {f.backgroundA, f.title, 9, 14, 1, 0}, "background's own text, whole word");
    EXPECT_TRUE(_GTN_HASLASTFIND());
    const Hit repeats[] = {
        {1, f.own, 4, 9, 0, 1},    // "the cards are here"
        {2, f.note, 0, 9, 1, 1},   // per-card "cardboard box"
        {3, f.own, 0, 4, 0, 1},    // "card"
        {4, f.own, 0, 4, 0, 1},    // "Café" without regard to case
        {f.backgroundA, f.title, 9, 14, 1, 0},   // card 5 not searched; wrapped to the start
    };
    // An empty pattern with kScopeRepeat goes on from the last hit. The request itself is not
    // changed between the rounds, so the position is kept by the search.
    FindRequest again = Request(c0, "", kFindNormal, kScopeRepeat);
    for (const Hit& h : repeats) {
        ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&again, &res));
        ExpectHit(res, h, "repeat " + std::to_string(h.where));
    }
    // The same request while not stale continues too.
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, repeats[0], "same request continues");
    // Without this the request would go on from card 1 as it just did; marked stale, it starts
    // again at card 0.
    _GTN_SETFINDSTALE(true);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, {f.backgroundA, f.title, 9, 14, 1, 0}, "stale: afresh");
    Release(c0);
    CloseStack(stack);
}

TEST_F(TextSearchTest, ModesFindExactlyTheExpectedCards) {
    const Fixture f = Build("modes.sta");
    ObjectHandle stack = Open("modes.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c0 = CardAt(stack, 0);
    ASSERT_NE(c0, nullptr);
    // Each row differs from a neighbour in one rule. "card" as a word passes over "cards" and
    // "cardboard" and stops at card 3. "beta alpha" shows that normal mode ignores word order and
    // reports the first word of the pattern, 6 to 10. Chars mode finds "ppl" inside "apple", where
    // normal mode does not. The hit is left empty where nothing is to be found.
    const struct { const char* pattern; uint16_t mode; uint8_t exact; bool found; Hit hit; } rows[] = {
        {"ca", kFindWord, 0, false, {}},
        {"card", kFindWord, 0, true, {3, f.own, 0, 4, 0, 1}},
        {"cards", kFindWord, 0, true, {f.backgroundA, f.title, 9, 14, 1, 0}},
        {"are here", kFindWhole, 0, true, {1, f.own, 10, 18, 0, 1}},
        {"are her", kFindWhole, 0, false, {}},
        {" are", kFindWhole, 0, true, {1, f.own, 9, 13, 0, 1}},   // leading blank: as string
        {"ds are", kFindString, 0, true, {1, f.own, 7, 13, 0, 1}},
        {"ds are", kFindNormal, 0, false, {}},
        {"ppl", kFindChars, 0, true, {0, f.own, 5, 8, 0, 1}},
        {"ppl", kFindNormal, 0, false, {}},
        {"beta alpha", kFindNormal, 0, true, {0, f.note, 6, 10, 1, 1}},
        {"red beta", kFindNormal, 0, false, {}},   // words in two texts of different layers
        {"caf\x8e", kFindWord, 1, false, {}},
        {"Caf\x8e", kFindWord, 1, true, {4, f.own, 0, 4, 0, 1}},
        {"CAFE", kFindWord, 0, true, {4, f.own, 0, 4, 0, 1}},
        {"secret", kFindNormal, 0, false, {}},   // card flagged don't search
        {"", kFindNormal, 0, false, {}},
        {"red apple pie", kFindNormal, 0, false, {}},
        {"red apple and a much longer text", kFindString, 0, false, {}},
        {"the", kFindWord, 0, true, {1, f.own, 0, 3, 0, 1}},
    };
    for (const auto& row : rows) {
        // Makes each row start at card 0, whatever the row before it found.
        _GTN_SETFINDSTALE(true);
        FindRequest r = Request(c0, row.pattern, row.mode);
        r.exact = row.exact;
        FindResult res{};
        const bool found = _GTN_FINDTEXTINSTACK(&r, &res);
        EXPECT_EQ(found, row.found) << row.pattern << " mode " << row.mode;
        // If the two differ, the check above has already failed and there is no hit to compare.
        if (found && row.found) ExpectHit(res, row.hit, row.pattern);
    }
    Release(c0);
    CloseStack(stack);
}

TEST_F(TextSearchTest, ScopeStopsAtTheLastCardOrWraps) {
    const Fixture f = Build("scope.sta");
    ObjectHandle stack = Open("scope.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c4 = CardAt(stack, 4);
    ASSERT_NE(c4, nullptr);
    // "apple" is only on card 0, so a search from card 4 that stops at the end sees cards 4 to 6
    // and fails. That failure also leaves no last find, and the same request with wrapping then
    // starts afresh.
    FindRequest r = Request(c4, "apple", kFindNormal, kScopeStopAtEnd);
    FindResult res{};
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&r, &res));
    EXPECT_FALSE(_GTN_HASLASTFIND());
    r.scope = kScopeWrap;
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, {0, f.own, 4, 9, 0, 1}, "wrapped");
    // Wrapping stops before the start card: the hit on card 6 is not found again.
    ObjectHandle c6 = CardAt(stack, 6);
    FindRequest self = Request(c6, "plain", kFindNormal, kScopeWrap);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&self, &res));
    EXPECT_EQ(res.where, 6u);
    FindRequest again = Request(c6, "", kFindNormal, kScopeRepeat);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&again, &res));
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&again, &res)) << "no last hit left to repeat";
    FindRequest none = Request(c4, "nowhere", kFindNormal, kScopeWrap);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&none, &res));
    Release(c6);
    Release(c4);
    CloseStack(stack);
}

TEST_F(TextSearchTest, RestrictionsAndDontSearchComponents) {
    const Fixture f = Build("restrict.sta");
    ObjectHandle stack = Open("restrict.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c0 = CardAt(stack, 0);
    ASSERT_NE(c0, nullptr);
    FindResult res{};
    // "gamma" is only in the note of card 1, a per-card text of the background. Each restriction
    // below either reaches that field or leaves it out.
    FindRequest r = Request(c0, "gamma", kFindNormal);
    r.restrictionClass = g_fieldClass->classId;
    r.locatorKind = kLocateById;
    r.locator = f.own;
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&r, &res)) << "gamma is not in the card field";
    // Moves the restriction from the card's fields to the background's. The locator changes with
    // it, since an id means something only within its layer.
    r.backgroundFlag = 1;
    r.locator = f.note;
    _GTN_SETFINDSTALE(true);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, {1, f.note, 0, 5, 1, 1}, "by id in the background field");
    auto name = P("note");
    Handle h = NewStringHandle(name.data());
    r.locatorKind = kLocateByName;
    // By name, the locator carries the handle itself as an integer, so the handle must not be
    // freed before the find returns.
    r.locator = reinterpret_cast<uintptr_t>(h);
    _GTN_SETFINDSTALE(true);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, {1, f.note, 0, 5, 1, 1}, "by name");
    FreeHandle(h);
    r.locatorKind = kLocateByNumber;
    r.locator = 5;
    _GTN_SETFINDSTALE(true);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&r, &res)) << "no sixth field";
    _GTN_SETSEARCHBKGNDDATA(false);
    EXPECT_FALSE(_GTN_GETSEARCHBKGNDDATA());
    // No restriction this time, so the failure comes from the setting alone. The setting is not
    // part of the request and is turned on again right after, or it would affect the finds that
    // follow.
    FindRequest plain = Request(c0, "gamma", kFindNormal);
    _GTN_SETFINDSTALE(true);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&plain, &res)) << "per-card texts not searched";
    _GTN_SETSEARCHBKGNDDATA(true);

    // A component flagged don't search is skipped with its per-card texts.
    ObjectHandle a = _GTN_GETBKGNDBYID(stack, f.backgroundA);
    ObjectHandle c1 = CardAt(stack, 1);
    ObjectHandle note = _GTN_GETBKGNDCCBYID(a, c1, g_fieldClass, f.note);
    ASSERT_NE(note, nullptr);
    // The flag is set through the note as seen from card 1, the card that holds "gamma", and plain
    // would find it there otherwise.
    EXPECT_TRUE(_GTN_SETCCDONTSEARCH(note, true));
    _GTN_SETFINDSTALE(true);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&plain, &res));
    for (ObjectHandle o : {note, c1, a, c0}) Release(o);
    CloseStack(stack);
}

TEST_F(TextSearchTest, UnsavedEditsAreSeenAndHitRecordsStayLoaded) {
    const Fixture f = Build("live.sta");
    ObjectHandle stack = Open("live.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c0 = CardAt(stack, 0);
    ObjectHandle c2 = CardAt(stack, 2);
    ASSERT_TRUE(c0 && c2);
    ObjectHandle field = GetCardComponent(c2, g_fieldClass, {LookupKind::ById, 0, f.own, nullptr}, false);
    ASSERT_NE(field, nullptr);
    // The signature stored for card 2 comes from its old texts and knows nothing of "zebra". The
    // find must not rule the card out by it, but look at the text of the loaded field, which is
    // held until the find is done.
    Field(field, "a zebra here");
    FindRequest r = Request(c0, "zebra", kFindWord);
    FindResult res{};
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res));
    ExpectHit(res, {2, f.own, 2, 7, 0, 1}, "edited text");
    Release(field);
    // A hit on a card not loaded leaves its record for the caller to bind.
    _GTN_SETFINDSTALE(true);
    FindRequest far = Request(c0, "plain", kFindNormal);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&far, &res));
    EXPECT_EQ(res.where, 6u);
    ObjectHandle c6 = CardAt(stack, 6);
    ASSERT_NE(c6, nullptr);
    ObjectHandle own = GetCardComponent(c6, g_fieldClass, {LookupKind::ById, 0, f.own, nullptr}, false);
    ASSERT_NE(own, nullptr);
    // Compares the stored form with its length prefix, so the whole record has to be there after
    // the find, not just the part around the hit.
    EXPECT_EQ(BytesOf(TextOf(own)), FieldText("plain"));
    for (ObjectHandle o : {own, c6, c2, c0}) Release(o);
    CloseStack(stack);
    _GTN_TERMSTACKDATABASE();
    _GTN_INITSTACKDATABASE(0, 50, 0, 512 * 1024);
    EXPECT_FALSE(_GTN_HASLASTFIND()) << "the last find ends with the database";
}

TEST_F(TextSearchTest, UnboundCardAndRepeatWithoutHitFail) {
    FindRequest r = Request(nullptr, "card", kFindNormal);
    FindResult res{};
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&r, &res));
    EXPECT_FALSE(_GTN_HASLASTFIND());
    // Setting a class id is enough to make a last find, and setting 0 takes it away; both calls
    // return the value given.
    EXPECT_EQ(_GTN_SETLASTFINDCLASS(g_fieldClass->classId), g_fieldClass->classId);
    EXPECT_TRUE(_GTN_HASLASTFIND());
    EXPECT_EQ(_GTN_SETLASTFINDCLASS(0), 0u);
    EXPECT_FALSE(_GTN_HASLASTFIND());
}

}  // namespace
}  // namespace store_test

namespace store_test {
namespace {

TEST_F(TextSearchTest, WalkCrossesCardDirectoryBlocksAndWraps) {
    constexpr int kCards = 700;   // more entries than one card-directory block holds
    ObjectHandle stack = Create("long.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = _GTN_CREATEBKGND(stack, nullptr, -1);
    auto own = P("own");
    for (int i = 0; i < kCards; ++i) {
        ObjectHandle card = _GTN_CREATECARD(stack, nullptr, -1, bg);
        ASSERT_NE(card, nullptr);
        ObjectHandle o = _GTN_CREATECARDCC(card, g_fieldClass, own.data(), -1, false);
        Field(o, i == 650 ? "a needle here" : "plain filler words");
        Release(o);
        Release(card);
    }
    Release(bg);
    // Saving and opening again makes the walk read its card directory from the file.
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("long.sta");
    ASSERT_NE(stack, nullptr);
    // The needle is on card 650. From 660 the search has to pass card 699 and go on at 0 to reach
    // it, so it fails when it stops at the end. Starting at 650 itself succeeds, because the start
    // card is searched too.
    const struct { int32_t from; uint8_t scope; bool found; } rows[] = {
        {0, kScopeWrap, true}, {660, kScopeWrap, true}, {660, kScopeStopAtEnd, false},
        {650, kScopeStopAtEnd, true}, {699, kScopeWrap, true}};
    for (const auto& row : rows) {
        ObjectHandle from = CardAt(stack, row.from);
        ASSERT_NE(from, nullptr);
        // The pattern is the same in every row, so without this a row could go on from the last
        // hit instead of starting at its own card.
        _GTN_SETFINDSTALE(true);
        FindRequest r = Request(from, "needle", kFindWord, row.scope);
        FindResult res{};
        EXPECT_EQ(_GTN_FINDTEXTINSTACK(&r, &res), row.found) << row.from;
        if (row.found) {
            EXPECT_EQ(res.where, 650u) << row.from;
            EXPECT_EQ(res.start, 2u);
            EXPECT_EQ(res.end, 8u);
        }
        Release(from);
    }
    CloseStack(stack);
}

// A find again over cards that the last finds read passes over those their
// signature or texts rule out without reading them; whatever is written
// after that is seen, and the memory releaser takes what finds keep.
TEST_F(TextSearchTest, RepeatedFindsSkipWhatTheyReadAndSeeEveryChange) {
    constexpr int kCards = 300;
    ObjectHandle stack = Create("again.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = _GTN_CREATEBKGND(stack, nullptr, -1);
    auto own = P("own");
    uint32_t ownId = 0;
    for (int i = 0; i < kCards; ++i) {
        ObjectHandle card = _GTN_CREATECARD(stack, nullptr, -1, bg);
        ASSERT_NE(card, nullptr);
        ObjectHandle o = _GTN_CREATECARDCC(card, g_fieldClass, own.data(), -1, false);
        ownId = P_(o)->objectId;
        // Only the last card matches, so a find from card 0 has to rule out all 299 before it.
        Field(o, i == kCards - 1 ? "a needle here" : "plain filler words " + std::to_string(i));
        Release(o);
        Release(card);
    }
    Release(bg);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("again.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle c0 = CardAt(stack, 0);
    ASSERT_NE(c0, nullptr);
    // Runs one find from card 0 and returns how many file reads it took. The count is cleared
    // first, and the find is marked stale so that it walks all the cards again. It also checks the
    // hit, so calls that ignore the count still test something.
    auto readsOf = [&](const std::string& pattern, uint16_t mode, uint32_t where) {
        ClearFileFaults();
        _GTN_SETFINDSTALE(true);
        FindRequest r = Request(c0, pattern, mode, kScopeStopAtEnd);
        FindResult res{};
        EXPECT_TRUE(_GTN_FINDTEXTINSTACK(&r, &res)) << pattern;
        EXPECT_EQ(res.where, where) << pattern;
        return FileReadCount();
    };
    for (uint16_t mode : {kFindWord, kFindChars}) {
        // The two modes need different means. "needle" begins a word, so signatures can rule cards
        // out. "eedl" lies inside one, and a signature holds only the first three letters of
        // words, so only the texts themselves can tell.
        const std::string pattern = mode == kFindWord ? "needle" : "eedl";
        const uint32_t cold = readsOf(pattern, mode, kCards - 1);
        const uint32_t warm = readsOf(pattern, mode, kCards - 1);
        // The first find takes more than one read per card on average; the second, over the same
        // 300 cards, fewer than 20 altogether.
        EXPECT_GT(cold, uint32_t(kCards)) << mode;
        EXPECT_LT(warm, 20u) << mode;
        // The releaser takes it all: the next find reads again.
        EXPECT_NE(_GTN_FREEMEMORYCALLBACK(1), 0u);
        EXPECT_GT(readsOf(pattern, mode, kCards - 1), uint32_t(kCards)) << mode;
        EXPECT_LT(readsOf(pattern, mode, kCards - 1), 20u) << mode;
    }
    // A card changed and saved after the finds: the next find sees it.
    ObjectHandle middle = CardAt(stack, kCards / 2);
    ASSERT_NE(middle, nullptr);
    ObjectHandle field = GetCardComponent(middle, g_fieldClass, {LookupKind::ById, 0, ownId, nullptr}, false);
    ASSERT_NE(field, nullptr);
    Field(field, "another needle");
    Release(field);
    Release(middle);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // With the card released and the cache purged after the save, the next find can't count on
    // meeting the edit in a loaded card. What earlier finds kept about card 150 has to give way to
    // what was saved.
    _GTN_CACHEPURGE(0);
    // "another needle" suits both patterns, and card 150 comes before card 299, so a find that
    // still went by the old text would report 299 and fail the check in readsOf.
    readsOf("needle", kFindWord, kCards / 2);
    readsOf("eedl", kFindChars, kCards / 2);
    Release(c0);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test
