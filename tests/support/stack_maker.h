// Makes the stack files the program-level (Xvfb) tests start the program on:
// the built-in classes started for the making only, a new stack with its
// first card, parts placed by class, and the stack saved before the classes
// go again (the program under test opens the file afresh).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/icon_classes.h"
#include "graphics/icons.h"
#include "parts/button.h"
#include "support/real_stack_fixture.h"

namespace real_stack {

// A solid 32 x 32 icon of the stack's own, by name: its id, 0 when it
// could not be made.
inline uint32_t AddSolidIcon(ObjectHandle stack, const std::string& name) {
    auto* library = reinterpret_cast<PersistentObject*>(
        Send<intptr_t(intptr_t, uint8_t)>(stack, kSelGetResourceMaster, kOwnIconLibrary, uint8_t(1)));
    if (library == nullptr) return 0;
    auto* item = reinterpret_cast<PersistentObject*>(Send<CreateSubObjectMethod>(
        library, kSelCreateSubObject, IconDataClass, intptr_t(0), test_support::Counted(name).bytes, 0));
    uint32_t id = 0;
    if (item != nullptr) {
        Handle data = AllocHandle(128);
        std::memset(HandleData(data), 0, 128);
        if (Send<SetResDataMethod>(item, kSelSetResData, data, int16_t(kIconMono)) == 1) id = item->objectId;
        FreeHandle(data);
        Release(item);
    }
    Release(library);
    return id;
}

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

class StackMaker : public RealStackTest {
public:
    void TestBody() override {}
    using RealStackTest::Hold;

    // A new stack at the path; `fill` gets its first card (the stack is the
    // card's owner); then the stack is saved. Fatal failures inside `fill`
    // leave the stack unsaved.
    template <class Fill>
    void Make(const std::string& path, Fill fill) {
        SetUp();
        if (!HasFatalFailure()) {
            Card* card = NewStackCardAt(path);
            EXPECT_NE(card, nullptr) << path;
            if (card != nullptr) {
                fill(card);
                if (!HasFatalFailure()) {
                    EXPECT_TRUE(_GTN_SAVESTACK(card->base.owner, 0, 0)) << path;
                }
            }
        }
        TearDown();
    }

    // A part of the class on the card, named, at the rectangle.
    ObjectHandle Part(ObjectHandle card, ClassRecord* cls, const std::string& name, PortRect rect) {
        ObjectHandle part = Hold(Send<CreatePartMethod>(card, kSelCreateSubObject, cls, intptr_t(0),
                                                        Counted(name).bytes, int32_t(-1), uint8_t(0)));
        EXPECT_NE(part, nullptr) << name;
        if (part != nullptr) Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        return part;
    }
    // The same with the style.
    ObjectHandle Part(ObjectHandle card, ClassRecord* cls, const std::string& name, PortRect rect, int8_t style) {
        ObjectHandle part = Part(card, cls, name, rect);
        if (part != nullptr) Send<PartStyleSetMethod>(part, kSelSetStyle, style);
        return part;
    }
    // A button that does not show its name, with the script when one is given.
    ObjectHandle Button(ObjectHandle card, const std::string& name, PortRect rect, int8_t style,
                        const std::string& script) {
        ObjectHandle part = Part(card, ButtonClass, name, rect, style);
        if (part == nullptr) return nullptr;
        Send<ButtonFlagSetMethod>(part, kSelSetShowName, uint8_t(0));
        if (!script.empty()) SetScriptText(part, script);
        return part;
    }
    // A second card on the card's background.
    ObjectHandle NextCard(ObjectHandle card) {
        ObjectHandle background = Hold(Send<intptr_t()>(card, kSelGetBkgndObject));
        return Hold(Send<CreateSubObjectMethod>(static_cast<Card*>(card)->base.owner, kSelCreateSubObject, CardClass,
                                                reinterpret_cast<intptr_t>(background),
                                                static_cast<const unsigned char*>(nullptr), -1));
    }
};

}  // namespace real_stack
