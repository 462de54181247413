// The card view over a real stack: its two part lists in layer order with
// their capacity steps, drawing (background erased, background parts, then
// card parts, each clipped; an opaque part covering the update area drawn
// alone; dontprint while printing; the selection frame with a tool), hit
// testing from the top down with the layer flags, and the selection.
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "graphics/clipping.h"

namespace {

using card_fixture::CardFixture;
using card_fixture::g_drawn;

class CardViewTest : public CardFixture {};

TEST_F(CardViewTest, ListsHoldEachLayersPartsBottomFirst) {
    ObjectHandle b1 = NewPart(true, CardPartClass, PortRect{0, 0, 10, 10});
    ObjectHandle c1 = NewPart(false, CardPartClass, PortRect{0, 0, 10, 10});
    ObjectHandle c2 = NewPart(false, card_fixture::g_solidPartClass, PortRect{5, 5, 20, 20});
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cardList.count, 2);
    EXPECT_EQ(view->backgroundList.count, 1);
    EXPECT_EQ(view->cardList.capacity, 8);
    EXPECT_EQ(AsView(PartEntries(view->cardList)[0].view)->model, c1);
    EXPECT_EQ(AsView(PartEntries(view->cardList)[1].view)->model, c2);
    EXPECT_EQ(AsView(PartEntries(view->backgroundList)[0].view)->model, b1);
    EXPECT_EQ(ClassOf(PartEntries(view->cardList)[1].view), card_fixture::g_solidViewClass);
    EXPECT_TRUE(EqualPortRects(PartEntries(view->cardList)[1].rectangle, PortRect{5, 5, 20, 20}));
    // Part views are the card view's children and follow it in the command chain.
    ObjectHandle top = PartViewAt(view, -1, false);
    EXPECT_EQ(AsView(top)->parent, view);
    EXPECT_EQ(static_cast<CommandHandler*>(top)->nextHandler, view);
    Release(top);
    bool background = true;
    int32_t count = 0;
    EXPECT_EQ(PartViewIndex(view, PartEntries(view->cardList)[1].view, &count, &background), 1);
    EXPECT_FALSE(background);
    EXPECT_EQ(count, 2);
    // The card view takes the background's rectangle.
    PortRect bkgndRect{0, 0, 0, 0};
    Send<RectangleMethod>(background_, kSelGetRectangle, &bkgndRect);
    EXPECT_TRUE(EqualPortRects(view->view.rectangle, bkgndRect));
    FreeCardView(view);
}

TEST_F(CardViewTest, ListsGrowAndShrinkInStepsOfEight) {
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    std::vector<ObjectHandle> parts;
    // Parts made while the view shows the card enter its list at once.
    for (int i = 0; i < 17; ++i) parts.push_back(NewPart(false, CardPartClass, PortRect{0, 0, 4, 4}));
    EXPECT_EQ(view->cardList.count, 17);
    EXPECT_EQ(view->cardList.capacity, 24);
    struct Step {
        int remaining;
        int capacity;
    };
    // The capacity shrinks only while more than 8 remain and fewer than half are used.
    const Step steps[] = {{12, 24}, {11, 16}, {9, 16}, {8, 16}, {3, 16}, {0, 16}};
    int alive = 17;
    for (const Step& step : steps) {
        while (alive > step.remaining) {
            ObjectHandle part = parts[size_t(alive - 1)];
            Retain(part);
            ASSERT_TRUE(_GTN_DELETECC(part, false));
            --alive;
        }
        EXPECT_EQ(view->cardList.count, step.remaining);
        EXPECT_EQ(view->cardList.capacity, step.capacity) << step.remaining;
    }
    FreeCardView(view);
}

TEST_F(CardViewTest, DrawsBackgroundThenCardPartsEachClipped) {
    NewPart(true, card_fixture::g_solidPartClass, PortRect{10, 10, 30, 30});   // background
    NewPart(false, CardPartClass, PortRect{20, 20, 40, 40});                   // card, framed white
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    MakeSurface(64, 64);
    const PortRect update{0, 0, 50, 50};
    Send<CardViewDrawMethod>(view, kSelDraw, &update);
    // The update area is erased white, the background part black below the card part.
    EXPECT_EQ(Pixel(2, 2), kWhite);
    EXPECT_EQ(Pixel(12, 12), kBlack);
    EXPECT_EQ(Pixel(25, 25), kWhite);   // the card part's inside, erased over the black
    EXPECT_EQ(Pixel(20, 30), kBlack);   // its frame
    EXPECT_EQ(Pixel(39, 39), kBlack);
    EXPECT_EQ(Pixel(55, 55), kMarker);  // outside the update area nothing is drawn
    ASSERT_EQ(g_drawn.size(), 1u);
    FreeCardView(view);
}

TEST_F(CardViewTest, AnOpaquePartCoveringTheAreaIsDrawnAlone) {
    NewPart(true, card_fixture::g_solidPartClass, PortRect{0, 0, 60, 60});    // background, below
    ObjectHandle cover = NewPart(false, card_fixture::g_solidPartClass, PortRect{10, 10, 40, 40});
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    MakeSurface(64, 64);
    const PortRect inside{15, 15, 30, 30};
    Send<CardViewDrawMethod>(view, kSelDraw, &inside);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(AsView(g_drawn[0])->model, cover);
    // An area the cover does not contain draws the background part first, then the cover.
    g_drawn.clear();
    const PortRect wider{5, 5, 30, 30};
    Send<CardViewDrawMethod>(view, kSelDraw, &wider);
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(AsView(g_drawn[1])->model, cover);
    FreeCardView(view);
}

TEST_F(CardViewTest, WithoutPartsTheAreaIsErasedInTheBackgroundsColour) {
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    MakeSurface(20, 20);
    const PortRect update{0, 0, 10, 10};
    Send<CardViewDrawMethod>(view, kSelDraw, &update);
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(15, 15), kMarker);
    FreeCardView(view);
}

TEST_F(CardViewTest, PrintingSkipsDontPrintParts) {
    ObjectHandle hidden = NewPart(false, card_fixture::g_solidPartClass, PortRect{0, 0, 10, 10});
    NewPart(false, card_fixture::g_solidPartClass, PortRect{20, 20, 30, 30});
    Send<FlagSetMethod>(hidden, kSelSetDontPrint, uint8_t(1));
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    MakeSurface(40, 40);
    PortRect united{0, 0, 0, 0};
    Send<BeginPrintMethod>(view, kSelBeginPrint, &united);
    EXPECT_EQ(view->printing, 1);
    EXPECT_TRUE(EqualPortRects(united, PortRect{20, 20, 30, 30}));
    const PortRect update{0, 0, 40, 40};
    Send<CardViewDrawMethod>(view, kSelDraw, &update);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(Pixel(5, 5), kWhite);
    Send<OperationMethod>(view, kSelEndPrint);
    EXPECT_EQ(view->printing, 0);
    g_drawn.clear();
    Send<CardViewDrawMethod>(view, kSelDraw, &update);
    EXPECT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(Pixel(5, 5), kBlack);
    FreeCardView(view);
}

TEST_F(CardViewTest, TheSelectionFrameIsDrawnOnlyWithATool) {
    NewPart(false, card_fixture::g_solidPartClass, PortRect{0, 0, 10, 10});
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    ObjectHandle part = PartViewAt(view, 0, false);
    MakeSurface(20, 20);
    const PortRect update{0, 0, 20, 20};
    // While browsing, a part whose data may not be edited is not selected.
    EXPECT_EQ(Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, part, uint8_t(0), uint8_t(0)), 1);
    EXPECT_EQ(view->selectedView, nullptr);
    Send<ChangedEditModeMethod>(view, kSelChangedEditMode, kSelSetEditTool, intptr_t(2));
    EXPECT_EQ(view->editTool, 2);
    EXPECT_EQ(Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, part, uint8_t(0), uint8_t(0)), 1);
    EXPECT_EQ(view->selectedView, part);
    Send<CardViewDrawMethod>(view, kSelDraw, &update);
    EXPECT_EQ(card_fixture::g_frames, 1);
    EXPECT_EQ(view->frameDrawn, 1);
    // Selecting the selected view again changes nothing and answers true.
    EXPECT_EQ(Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, part, uint8_t(0), uint8_t(0)), 1);
    // Back to browsing, the part loses the selection, and no frame is drawn.
    Send<ChangedEditModeMethod>(view, kSelChangedEditMode, kSelSetEditTool, intptr_t(0));
    EXPECT_EQ(view->selectedView, nullptr);
    Send<CardViewDrawMethod>(view, kSelDraw, &update);
    EXPECT_EQ(card_fixture::g_frames, 1);
    Release(part);
    FreeCardView(view);
}

struct HitCase {
    const char* name;
    PortPoint point;
    int16_t flags;
    int expected;   // index into the parts made below, -1 none
};

TEST_F(CardViewTest, HitTestingFindsTheTopmostShownPart) {
    ObjectHandle parts[4] = {
        NewPart(true, CardPartClass, PortRect{0, 0, 50, 50}),      // 0 background
        NewPart(false, CardPartClass, PortRect{10, 10, 30, 30}),   // 1 card, lower
        NewPart(false, CardPartClass, PortRect{20, 20, 40, 40}),   // 2 card, upper
        NewPart(false, CardPartClass, PortRect{0, 40, 10, 50}),    // 3 card, hidden below
    };
    Send<FlagSetMethod>(parts[3], kSelSetVisible, uint8_t(0));
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    const HitCase cases[] = {
        {"overlap: the upper card part", PortPoint{25, 25}, 0, 2},
        {"lower card part alone", PortPoint{12, 12}, 0, 1},
        {"background under no card part", PortPoint{45, 5}, 0, 0},
        {"card layer only", PortPoint{45, 5}, kHitCardLayerOnly, -1},
        {"a hidden part is never hit", PortPoint{5, 45}, 0, 0},
        {"outside every part", PortPoint{60, 60}, 0, -1},
    };
    for (const HitCase& c : cases) {
        ObjectHandle hit = HitTestCardParts(view, c.point, c.flags);
        ObjectHandle part = hit != nullptr ? AsView(hit)->model : nullptr;
        EXPECT_EQ(part, c.expected < 0 ? nullptr : parts[c.expected]) << c.name;
        Release(hit);
    }
    // A disabled part refuses the click while browsing.
    Send<FlagSetMethod>(parts[2], kSelSetEnable, uint8_t(0));
    ObjectHandle hit = HitTestCardParts(view, PortPoint{25, 25}, 0);
    EXPECT_EQ(hit != nullptr ? AsView(hit)->model : nullptr, parts[1]);
    Release(hit);
    // Forced acceptance takes it.
    hit = HitTestCardParts(view, PortPoint{25, 25}, kHitForceAccept);
    EXPECT_EQ(hit != nullptr ? AsView(hit)->model : nullptr, parts[2]);
    Release(hit);
    FreeCardView(view);
}

TEST_F(CardViewTest, ANewPartEntersItsLayerAtItsPositionAndADeletedOneLeaves) {
    CardView* view = NewCardView();
    ASSERT_NE(view, nullptr);
    ObjectHandle a = NewPart(false, CardPartClass, PortRect{0, 0, 5, 5});
    ObjectHandle b = NewPart(true, CardPartClass, PortRect{0, 0, 5, 5});
    EXPECT_EQ(view->cardList.count, 1);
    EXPECT_EQ(view->backgroundList.count, 1);
    EXPECT_EQ(AsView(PartEntries(view->backgroundList)[0].view)->model, b);
    Retain(a);
    ASSERT_TRUE(_GTN_DELETECC(a, false));
    EXPECT_EQ(view->cardList.count, 0);
    FreeCardView(view);
}

}  // namespace
