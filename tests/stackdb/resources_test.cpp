// Stack resources: created with ids of their own counter, found by number,
// name and id, renamed, moved and deleted, and the same after a reopen.
#include "object_store_support.h"

namespace store_test {
namespace {

// Creates resources and resource items, renames, moves and deletes them, and checks ids, names,
// order and info bytes again after the stack is saved and reopened. An id comes from a counter and
// stays with its object when that is moved or renamed, while its number is its zero-based place
// and changes as others move. The create and get calls hand over references that the test releases
// before it closes the stack; a successful delete takes the reference instead. The last test uses
// a root, which has no file, so nothing is reopened there.
std::string NameOf(ObjectHandle resource) {
    unsigned char name[256];
    EXPECT_TRUE(_GTN_GETRESOURCENAME(resource, name));
    return S(name);
}

TEST_F(StoreTest, ResourcesAreCreatedFoundRenamedMovedAndDeleted) {
    ObjectHandle stack = Create("res.sta");
    ASSERT_NE(stack, nullptr);
    const char* names[] = {"arrow", "hand", "watch"};
    std::vector<uint32_t> ids;
    for (const char* n : names) {
        auto name = P(n);
        // Minus one puts the new resource at the end, so ids and places run together at first:
        // "watch" gets id 3 and number 2.
        ObjectHandle r = _GTN_CREATERESOURCE(stack, g_resourceClass, name.data(), -1);
        ASSERT_NE(r, nullptr);
        ids.push_back(P_(r)->objectId);
        // The first info byte is taken from the name at creation, so 'w' still marks the watch
        // after it is renamed to "clock".
        SetBytes(InfoOf(r), {uint8_t(n[0]), 1, 2});
        Release(r);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(stack, nullptr), 3u);
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(stack, g_resourceClass), 3u);
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(stack, g_fieldClass), 0u);
    ObjectHandle watch = _GTN_GETRESOURCEBYNUMBER(stack, nullptr, 2);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(NameOf(watch), "watch");
    // Names are found without regard to case: "HAND" finds "hand", the second one created, with id
    // 2.
    auto hand = P("HAND");
    ObjectHandle byName = _GTN_GETRESOURCEBYNAME(stack, g_resourceClass, hand.data());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(P_(byName)->objectId, 2u);
    EXPECT_EQ(_GTN_GETRESOURCEBYID(stack, g_fieldClass, 2), nullptr);   // another class
    EXPECT_EQ(_GTN_GETRESOURCEBYID(stack, nullptr, 9), nullptr);
    EXPECT_EQ(keva_test::KevaError(), kErrEntryNotFound);
    EXPECT_FALSE(_GTN_SETRESOURCENUMBER(watch, -1, true));   // already the last
    // After this move the order is watch, arrow, hand, which is why "hand" is number 2 below.
    EXPECT_TRUE(_GTN_SETRESOURCENUMBER(watch, 0, true));
    EXPECT_EQ(_GTN_GETRESOURCENUMBER(watch, false), 0);
    EXPECT_EQ(_GTN_GETRESOURCENUMBER(byName, true), 2);
    auto same = P("watch"), clock = P("clock");
    // A call that would change nothing answers false, as the move to the last place did above.
    EXPECT_FALSE(_GTN_SETRESOURCENAME(watch, same.data()));
    EXPECT_TRUE(_GTN_SETRESOURCENAME(watch, clock.data()));
    EXPECT_TRUE(_GTN_DELETERESOURCE(byName));   // takes over our reference
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(stack, nullptr), 2u);
    Release(watch);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);

    stack = Open("res.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(stack, nullptr), 2u);
    const struct { const char* name; uint32_t id; uint8_t first; } rows[] = {{"clock", 3, 'w'}, {"arrow", 1, 'a'}};
    for (int i = 0; i < 2; ++i) {
        ObjectHandle r = _GTN_GETRESOURCEBYNUMBER(stack, nullptr, i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(NameOf(r), rows[i].name);
        EXPECT_EQ(P_(r)->objectId, rows[i].id);
        EXPECT_EQ(BytesOf(InfoOf(r)), (std::vector<uint8_t>{rows[i].first, 1, 2}));
        Release(r);
    }
    auto next = P("next");
    // Id 2 became free with the delete, but the counter came back from the file and gives 4.
    // Position 0 puts the newcomer in front.
    ObjectHandle r = _GTN_CREATERESOURCE(stack, g_resourceClass, next.data(), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(P_(r)->objectId, 4u);   // the counter never goes back
    EXPECT_EQ(_GTN_GETRESOURCENUMBER(r, false), 0);
    Release(r);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

namespace store_test {
namespace {

TEST_F(StoreTest, ResourceItemsKeepTheirIdsNamesOrderAndInfo) {
    ObjectHandle stack = Create("items.sta");
    ASSERT_NE(stack, nullptr);
    auto rn = P("cursors");
    ObjectHandle r = _GTN_CREATERESOURCE(stack, g_resourceClass, rn.data(), -1);
    ASSERT_NE(r, nullptr);
    const char* names[] = {"one", "two", "three"};
    for (const char* n : names) {
        auto name = P(n);
        ObjectHandle item = _GTN_CREATERESITEM(r, g_itemClass, name.data(), -1);
        ASSERT_NE(item, nullptr);
        // The second letter is used because "two" and "three" begin alike: the marks are 'n', 'w'
        // and 'h'.
        SetBytes(InfoOf(item), {uint8_t(n[1]), 9});
        Release(item);
    }
    EXPECT_EQ(_GTN_GETRESITEMCOUNT(r, nullptr), 3);
    EXPECT_EQ(_GTN_GETRESITEMCOUNT(r, g_itemClass), 3);
    EXPECT_EQ(_GTN_GETRESITEMCOUNT(r, g_fieldClass), 0);
    ObjectHandle three = _GTN_GETRESITEMBYNUMBER(r, nullptr, 2);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(P_(three)->objectId, 3u);
    EXPECT_FALSE(_GTN_SETRESITEMID(three, 3));    // its own id
    EXPECT_FALSE(_GTN_SETRESITEMID(three, 1));    // another item's
    EXPECT_TRUE(_GTN_SETRESITEMID(three, 30));
    EXPECT_EQ(P_(three)->objectId, 30u);
    // The order becomes three, one, two; with "two" deleted below, id 30 and then id 1 are left,
    // as the reopened stack must show.
    EXPECT_TRUE(_GTN_SETRESITEMNUMBER(three, 0, true));
    EXPECT_EQ(_GTN_GETRESITEMNUMBER(three, false), 0);
    auto renamed = P("first");
    EXPECT_TRUE(_GTN_SETRESITEMNAME(three, renamed.data()));
    EXPECT_FALSE(_GTN_SETRESITEMNAME(three, renamed.data()));
    Release(three);
    ObjectHandle two = _GTN_GETRESITEMBYID(r, g_itemClass, 2);
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(_GTN_DELETERESITEM(two));   // takes over our reference
    EXPECT_EQ(_GTN_GETRESITEMCOUNT(r, nullptr), 2);
    bool owns = false;
    Handle list = _GTN_GETRESITEMLIST(r, nullptr, kPartMaskInfo, &owns);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(owns);
    // The call said that the caller owns the list, so it is released here, with the count of items
    // it was made for.
    _GTN_RELEASEOBJECTLIST(list, 2);
    Release(r);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // The rewrite walk reaches the items with stored info, by id.
    static std::vector<uint32_t> s_seen;
    s_seen.clear();
    _GTN_REWRITESTACKOBJECTS(stack, kPartMaskInfo, 0, [](ObjectHandle o, uint16_t, uint16_t) -> intptr_t {
        s_seen.push_back(P_(o)->objectId);
        return 0;
    });
    EXPECT_EQ(s_seen, (std::vector<uint32_t>{1, 30}));   // in the order of the info directory
    CloseStack(stack);

    stack = Open("items.sta");
    ASSERT_NE(stack, nullptr);
    r = _GTN_GETRESOURCEBYNUMBER(stack, nullptr, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(_GTN_GETRESITEMCOUNT(r, nullptr), 2);
    const struct { const char* name; uint32_t id; uint8_t first; } rows[] = {{"first", 30, 'h'}, {"one", 1, 'n'}};
    for (int i = 0; i < 2; ++i) {
        ObjectHandle item = _GTN_GETRESITEMBYNUMBER(r, nullptr, i);
        ASSERT_NE(item, nullptr);
        unsigned char name[256];
        EXPECT_TRUE(_GTN_GETRESITEMNAME(item, name));
        EXPECT_EQ(S(name), rows[i].name);
        EXPECT_EQ(P_(item)->objectId, rows[i].id);
        EXPECT_EQ(BytesOf(InfoOf(item)), (std::vector<uint8_t>{rows[i].first, 9})) << i;
        Release(item);
    }
    auto gone = P("two");
    EXPECT_EQ(_GTN_GETRESITEMBYNAME(r, nullptr, gone.data()), nullptr);
    ObjectHandle next = _GTN_CREATERESITEM(r, g_itemClass, nullptr, -1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(P_(next)->objectId, 31u);   // past the id given by hand
    Release(next);
    Release(r);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

namespace store_test {
namespace {

TEST_F(StoreTest, RootsHoldResourcesInMemoryOnly) {
    ObjectHandle root = _GTN_CREATEROOT(g_rootClass, nullptr);
    ASSERT_NE(root, nullptr);
    auto an = P("arrow"), bn = P("beam");
    // The first goes to the end and the second to position 0, so their order is the reverse of
    // their ids.
    ObjectHandle a = _GTN_CREATERESOURCE(root, g_resourceClass, an.data(), -1);
    ObjectHandle b = _GTN_CREATERESOURCE(root, g_resourceClass, bn.data(), 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(P_(a)->objectId, 1u);   // the root's own counter
    EXPECT_EQ(P_(b)->objectId, 2u);
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(root, nullptr), 2u);
    EXPECT_EQ(_GTN_GETRESOURCENUMBER(b, false), 0);
    SetBytes(InfoOf(a), {5, 5});
    EXPECT_TRUE(_GTN_SAVERESOURCE(a, 0, 0));   // nothing to write to: kept in memory
    auto name = P("ARROW");
    ObjectHandle found = _GTN_GETRESOURCEBYNAME(root, nullptr, name.data());
    // The lookup returns the same handle with a reference of its own, so it is released apart from
    // the one the creation gave.
    EXPECT_EQ(found, a);
    Release(found);
    ASSERT_TRUE(_GTN_DELETERESOURCE(b));
    EXPECT_EQ(_GTN_GETRESOURCECOUNT(root, nullptr), 1u);
    EXPECT_TRUE(_GTN_CLOSEROOT(root));
    // The handle outlives the root because the test still holds a reference; its store record is
    // gone, but the handle must still be released.
    EXPECT_EQ(StoreRecordOf(a), nullptr);   // unbound with its root
    EXPECT_FALSE(_GTN_CLOSEROOT(root));
    Release(a);
    Release(root);
}

}  // namespace
}  // namespace store_test
