// A real stack with parts on both layers for the card view and window
// tests: the stack's first card and its background, parts made by class
// with a rectangle, a solid part class whose view fills its rectangle black,
// covers it opaquely and counts its draws, and a 32-bit offscreen surface
// made the current drawing target.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/drawing_port.h"
#include "objects/card_part.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "platform/gfx/surface.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "support/real_stack_fixture.h"

namespace card_fixture {

inline std::vector<ObjectHandle> g_drawn;    // solid views in the order they drew
inline int g_frames = 0;                     // selection frames drawn by solid views
inline ClassRecord* g_solidViewClass = nullptr;
inline ClassRecord* g_solidPartClass = nullptr;

inline intptr_t Solid_Draw(ComponentView* self) {
    g_drawn.push_back(self);
    FillViewRect(self->view.rectangle, BlackPattern);
    return 0;
}
inline intptr_t Solid_ContainsPoint(ComponentView*, PortPoint) { return 1; }
inline intptr_t Solid_Frame(ComponentView*) {
    ++g_frames;
    return 0;
}
inline intptr_t SolidPart_InitClass(ClassRecord* cls) {
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x05solid"), nullptr, nullptr, nullptr);
    ComponentClassDataOf(cls)->viewClass = g_solidViewClass;
    return 0;
}

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

class CardFixture : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        real_stack::RealStackTest::SetUp();
        RegisterSolid();
        g_drawn.clear();
        g_frames = 0;
        stack_ = NewStack("CARDS.STA");
        ASSERT_NE(stack_, nullptr);
        card_ = FirstCard(stack_);
        ASSERT_NE(card_, nullptr);
        background_ = Hold(Send<intptr_t()>(card_, kSelGetBkgndObject));
        ASSERT_NE(background_, nullptr);
    }
    void TearDown() override {
        DropSurface();
        real_stack::RealStackTest::TearDown();
        g_solidViewClass = g_solidPartClass = nullptr;
    }
    void RegisterSolid() {
        MethodBinding viewOverrides[] = {Bind<&Solid_Draw>(kSelDraw), Bind<&Solid_ContainsPoint>(kSelContainsPoint),
                                         Bind<&Solid_Frame>(kSelDrawSelectionFrame)};
        g_solidViewClass = _GTN_NEWCLASS2(ClassIdOf("tSlV"), ComponentViewClass, kComponentViewClassDataSize, 0, 3,
                                          sizeof(ComponentView), 0, nullptr, viewOverrides);
        ASSERT_NE(g_solidViewClass, nullptr);
        MethodBinding partOverrides[] = {Bind<&SolidPart_InitClass>(kSelInitClass)};
        g_solidPartClass = _GTN_NEWCLASS2(ClassIdOf("tSlP"), CardPartClass, kComponentClassDataSize, 0, 1,
                                          sizeof(CardPart), 0, nullptr, partOverrides);
        ASSERT_NE(g_solidPartClass, nullptr);
        SolidPart_InitClass(g_solidPartClass);
    }
    // A part of the class on the card (or the background), with a rectangle.
    ObjectHandle NewPart(bool background, ClassRecord* cls, PortRect rect, const std::string& name = "") {
        intptr_t made = background
                            ? Send<CreatePartMethod>(background_, kSelCreateSubObject, cls,
                                                     reinterpret_cast<intptr_t>(card_),
                                                     test_support::Counted(name).bytes, int32_t(-1), uint8_t(0))
                            : Send<CreatePartMethod>(card_, kSelCreateSubObject, cls, intptr_t(0),
                                                     test_support::Counted(name).bytes, int32_t(-1), uint8_t(0));
        ObjectHandle part = Hold(made);
        if (part != nullptr) Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        return part;
    }
    // A card view showing the card (not in any window).
    CardView* NewCardView() {
        auto* view = reinterpret_cast<CardView*>(SendClass<ClassOperationMethod>(CardViewClass, kSelNew));
        if (view != nullptr) Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(card_));
        return view;
    }
    // A card view showing the card made the current one, as a card window
    // makes it; null when none could be made.
    CardView* ShowCardView() {
        CardView* view = NewCardView();
        if (view == nullptr) return nullptr;
        SetCurrentCardView(view, 0);
        SetThisCardOfNavigation(card_);
        return view;
    }
    // The current card view taken away and freed, the navigation reset.
    void DropCardView(CardView* view) {
        SetThisCardOfNavigation(nullptr);
        SetCurrentCardView(nullptr, 0);
        ResetNavigation();
        FreeCardView(view);
    }
    void FreeCardView(CardView* view) {
        if (view == nullptr) return;
        Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
        Release(view);
    }

    // The offscreen surface, filled with a colour no drawing uses.
    void MakeSurface(int width, int height, uint32_t fill = kMarker) {
        DropSurface();
        width_ = width;
        height_ = height;
        dc_ = win::CreateCompatibleDC(nullptr);
        bitmap_ = win::CreateBitmap(width, height, 1, 32, nullptr);
        old_ = win::SelectObject(dc_, bitmap_);
        gfx::DCSurface(dc_)->fill(fill);
        before_ = SetCurrentPortDC(dc_);
    }
    void DropSurface() {
        if (dc_ == nullptr) return;
        SetCurrentPortDC(before_);
        win::SelectObject(dc_, old_);
        win::DeleteDC(dc_);
        win::DeleteObject(bitmap_);
        dc_ = nullptr;
    }
    uint32_t Pixel(int x, int y) const { return gfx::DCSurface(dc_)->pixel(x, y) & 0x00ffffff; }

    static constexpr uint32_t kMarker = 0x00ff00ff;
    static constexpr uint32_t kWhite = 0x00ffffff;
    static constexpr uint32_t kBlack = 0x00000000;

    Stack* stack_ = nullptr;
    Card* card_ = nullptr;
    ObjectHandle background_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ old_ = nullptr;
    win::HDC before_ = nullptr;
};

}  // namespace card_fixture
