// What the stack, card, background and component exports announce to the
// dependents of the owner: new sub-objects, deletions with the number the
// entry had, names and moves with the old and the new number; and re-reading
// that gives up unsaved changes.
#include "object_store_support.h"

namespace store_test {
namespace {

struct Notice {
    ObjectHandle sender;
    Selector selector;
    int64_t a, b;   // Delete: handle id and number; SetNumber: old and new; others: 0
};
std::vector<Notice>* g_notices = nullptr;

intptr_t Listener_Update(ObjectHandle, ObjectHandle sender, Selector selector, intptr_t value) {
    if (!g_notices) return 0;
    Notice n{sender, selector, 0, 0};
    if (selector == kSelDelete) {
        const auto* d = reinterpret_cast<const DeleteNotice*>(value);
        n.a = d->handle;
        n.b = d->number;
    } else if (selector == kSelSetNumber) {
        const auto* v = reinterpret_cast<const int32_t*>(value);
        n.a = v[0];
        n.b = v[1];
    }
    g_notices->push_back(n);
    return 0;
}

class NoticeTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        MethodBinding update[1] = {Bind<&Listener_Update>(kSelUpdate)};
        listenerClass_ = _GTN_NEWCLASS2(ClassIdOf("TLsn"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                        sizeof(ObjectHeader), 0, nullptr, update);
        ASSERT_NE(listenerClass_, nullptr);
        g_notices = &notices_;
    }
    void TearDown() override {
        Unlisten();
        g_notices = nullptr;
        StoreTest::TearDown();
    }
    // Before the objects listened to go.
    void Unlisten() {
        for (auto [object, listener] : listening_) {
            Send<DependentMethod>(object, kSelRemoveDependent, listener);
            Release(listener);
        }
        listening_.clear();
    }
    void Listen(ObjectHandle object) {
        ObjectHandle listener = NewObject(listenerClass_);
        Send<DependentMethod>(object, kSelAddDependent, listener);
        listening_.push_back({object, listener});
    }
    std::vector<Notice> Of(Selector selector) const {
        std::vector<Notice> found;
        for (const Notice& n : notices_)
            if (n.selector == selector) found.push_back(n);
        return found;
    }

    ClassRecord* listenerClass_ = nullptr;
    std::vector<Notice> notices_;
    std::vector<std::pair<ObjectHandle, ObjectHandle>> listening_;
};

TEST_F(NoticeTest, DeletionsMovesAndNamesAreAnnounced) {
    ObjectHandle stack = Create("notices.sta");
    ASSERT_NE(stack, nullptr);
    Listen(stack);
    ObjectHandle a = _GTN_CREATEBKGND(stack, nullptr, -1);
    ObjectHandle b = _GTN_CREATEBKGND(stack, nullptr, -1);
    std::vector<ObjectHandle> cards;
    for (ObjectHandle bg : {a, a, b, b, b}) cards.push_back(_GTN_CREATECARD(stack, nullptr, -1, bg));
    EXPECT_EQ(Of(kSelCreateSubObject).size(), 7u);
    notices_.clear();

    EXPECT_TRUE(_GTN_SETCARDNUMBER(cards[4], 1));
    auto moves = Of(kSelSetNumber);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].sender, stack);
    EXPECT_EQ(moves[0].a, 4);
    EXPECT_EQ(moves[0].b, 1);

    // The order is now 0, 4, 1, 2, 3: card 3 goes from number 4; then
    // background b with its two cards left, 4 at number 1 and 2 at number 2.
    const uint32_t third = ObjectHandleId(cards[3]);
    Retain(cards[3]);
    ASSERT_TRUE(_GTN_DELETECARD(cards[3]));
    auto deletes = Of(kSelDelete);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].a, third);
    EXPECT_EQ(deletes[0].b, 4);
    notices_.clear();
    Retain(b);
    ASSERT_TRUE(_GTN_DELETEBKGND(b));
    deletes = Of(kSelDelete);
    ASSERT_EQ(deletes.size(), 3u);   // its two cards, then the background
    EXPECT_EQ(deletes[0].b, 1);      // cards[4] sat at number 1
    EXPECT_EQ(deletes[1].b, 2);      // cards[2] at number 2, the last
    EXPECT_EQ(deletes[2].a, ObjectHandleId(b));
    EXPECT_EQ(deletes[2].b, 1);
    EXPECT_EQ(_GTN_GETCARDCOUNT(stack), 2u);
    Release(b);
    for (ObjectHandle c : cards) Release(c);

    // A component: created, renamed, moved and deleted, announced by its owner.
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    Listen(card);
    notices_.clear();
    ObjectHandle f1 = _GTN_CREATECARDCC(card, g_fieldClass, nullptr, -1, false);
    ObjectHandle f2 = _GTN_CREATECARDCC(card, g_fieldClass, nullptr, -1, false);
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(Of(kSelCreateSubObject).size(), 2u);
    EXPECT_TRUE(_GTN_SETCCNUMBER(f2, 0, true));
    moves = Of(kSelSetNumber);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].sender, card);
    EXPECT_EQ(moves[0].a, 1);
    EXPECT_EQ(moves[0].b, 0);
    Retain(f1);
    ASSERT_TRUE(_GTN_DELETECC(f1, false));
    deletes = Of(kSelDelete);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].sender, card);
    EXPECT_EQ(deletes[0].b, 1);
    Release(f1);
    Release(f2);
    Unlisten();
    Release(card);
    Release(a);
    CloseStack(stack);
}

TEST_F(StoreTest, ReloadingGivesUpUnsavedChanges) {
    ObjectHandle stack = Create("reload.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle a = _GTN_CREATEBKGND(stack, nullptr, -1);
    ObjectHandle card = _GTN_CREATECARD(stack, nullptr, -1, a);
    ObjectHandle f = _GTN_CREATECARDCC(card, g_fieldClass, nullptr, -1, false);
    ASSERT_TRUE(a && card && f);
    SetBytes(TextOf(f), {'s', 'a', 'v', 'e', 'd'});
    SetBytes(InfoOf(f), {1, 1});
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));

    // A part changed in memory comes back as stored.
    SetBytes(TextOf(f), {'l', 'o', 's', 't'});
    EXPECT_TRUE(_GTN_RELOADCC(f, false));
    EXPECT_EQ(BytesOf(TextOf(f)), (std::vector<uint8_t>{'s', 'a', 'v', 'e', 'd'}));
    EXPECT_FALSE(_GTN_RELOADCC(f, false));   // nothing modified any more
    EXPECT_TRUE(_GTN_RELOADCC(f, true));

    // A component added since the save goes with a reload of the card; the
    // saved one stays bound.
    ObjectHandle extra = _GTN_CREATECARDCC(card, g_fieldClass, nullptr, -1, false);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card, nullptr), 2);
    EXPECT_TRUE(_GTN_RELOADCARD(card));
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card, nullptr), 1);
    ObjectHandle again = _GTN_GETCARDCCBYNUMBER(card, nullptr, 0);
    EXPECT_EQ(again, f);
    Release(again);
    Release(extra);

    // Discarding a saved background keeps what it holds.
    _GTN_DISCARDBKGND(a);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(a), 1u);
    EXPECT_TRUE(_GTN_RELOADBKGND(a));
    Release(f);
    Release(card);
    Release(a);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("reload.sta");
    ASSERT_NE(stack, nullptr);
    card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card, nullptr), 1);
    Release(card);
    CloseStack(stack);
}

TEST_F(StoreTest, DeletingAPerCardFieldOnEveryCardRemovesEachCardsText) {
    ObjectHandle stack = Create("percard.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle a = _GTN_CREATEBKGND(stack, nullptr, -1);
    ObjectHandle c1 = _GTN_CREATECARD(stack, nullptr, -1, a);
    ObjectHandle c2 = _GTN_CREATECARD(stack, nullptr, -1, a);
    ObjectHandle n1 = _GTN_CREATEBKGNDCC(a, c1, g_fieldClass, nullptr, -1, false);
    ASSERT_TRUE(n1);
    const uint32_t id = P_(n1)->objectId;
    ObjectHandle n2 = _GTN_GETBKGNDCCBYID(a, c2, nullptr, id);
    ASSERT_TRUE(n2);
    SetBytes(TextOf(n1), {'o', 'n', 'e'});
    SetBytes(TextOf(n2), {'t', 'w', 'o'});
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    auto texts = [&](ObjectHandle card) {
        BlockRecord* d = _GTN_GETTEXTDATADIR(StoreRecordOf(card), true, false, 0);
        DirectoryPosition pos;
        return d && _GTN_DIRFINDREF(d, 0, id, &pos) ? 1 : 0;
    };
    EXPECT_EQ(texts(c1) + texts(c2), 2);
    Retain(n1);
    ASSERT_TRUE(_GTN_DELETECC(n1, true));
    EXPECT_EQ(texts(c1) + texts(c2), 0);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(a, nullptr), 0);
    for (ObjectHandle h : {n1, n2, c1, c2, a}) Release(h);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test
