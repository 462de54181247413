// A real stack with a card view, the command layer and the program's
// script hosts, for the card parts' tests: parts made by class, script lines
// run as the message box runs them, second cards, and the stored bytes of a
// record.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/command_layer.h"
#include "graphics/clipping.h"
#include "graphics/drawing_port.h"
#include "icons/icon_library.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "resources/graphics_images.h"
#include "commands/environment_functions.h"
#include "commands/script_input_commands.h"
#include "script/message_box.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "shell/application_script_hosts.h"
#include "shell/card_fixture.h"
#include "shell/card_navigation.h"
#include "stackdb/contracts/record_object.h"
#include "support/record_bytes.h"
#include "support/value_text.h"
#include "support/script_engine_setup.h"

namespace parts_test {

using CreateCardMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t);

class PartsFixture : public card_fixture::CardFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(640, 480));
        ASSERT_EQ(GraphicsInit(), 0);
        InstallCommandLayer();
        card_fixture::CardFixture::SetUp();
        // The program's pictures and the icon library, as at start-up.
        FreeResourceModules();
        RegisterGraphicsResources();
        RegisterIconLibrary();
        InstallApplicationScriptHosts();
        view_ = ShowCardView();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        DropCardView(view_);
        SetScriptInputHost(nullptr);
        SetEnvironmentHost(nullptr);
        card_fixture::CardFixture::TearDown();
        FreeResourceModules();
        GraphicsTerm();
        win::ShutdownWindowSystem();
    }
    // The view the card view made for the part (not retained).
    ObjectHandle ViewOf(ObjectHandle part) {
        auto* view = reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(part, kSelGetAView, uint8_t(0)));
        if (view != nullptr) Release(view);
        return view;
    }
    // The part's view drawn alone into the surface.
    void DrawView(ObjectHandle part) {
        ObjectHandle view = ViewOf(part);
        ASSERT_NE(view, nullptr);
        const PortRect r = AsView(view)->rectangle;
        PushClipRect(r);
        Send<CardViewDrawMethod>(view, kSelDraw, &r);
        PopClip();
    }
    // A part of the class on the card at the rectangle with the style.
    ObjectHandle StyledPart(ClassRecord* cls, PortRect rect, const std::string& name, int16_t style) {
        ObjectHandle part = NewPart(false, cls, rect, name);
        EXPECT_NE(part, nullptr);
        if (part != nullptr) Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(style));
        return part;
    }
    // A new object of the class, held until the test ends.
    ObjectHandle NewHeld(ClassRecord* cls) {
        auto* object = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(cls, kSelNew));
        if (object != nullptr) held_.push_back(object);
        return object;
    }
    // The line's message-box result, or "error N".
    std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    Card* NewCard() {
        return reinterpret_cast<Card*>(Hold(Send<CreateCardMethod>(stack_, kSelCreateSubObject, CardClass,
                                                                   reinterpret_cast<intptr_t>(background_),
                                                                   static_cast<const unsigned char*>(nullptr),
                                                                   int32_t(-1))));
    }
    // As after quitting and starting again: the stack saved, every class
    // registered anew, the stack opened and its first card shown.
    void Reopen() {
        ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
        DropCardView(view_);
        view_ = nullptr;
        BeforeRestart();
        RestartClasses();
        AfterRestart();
        stack_ = OpenStack("CARDS.STA");
        ASSERT_NE(stack_, nullptr);
        card_ = FirstCard(stack_);
        ASSERT_NE(card_, nullptr);
        background_ = Hold(Send<intptr_t()>(card_, kSelGetBkgndObject));
        view_ = ShowCardView();
    }
    // What a test adds to the program's start-up, around the restart of Reopen.
    virtual void BeforeRestart() {}
    virtual void AfterRestart() {}
    CardView* view_ = nullptr;
};

// The whole stored record of a record object.
inline std::vector<uint8_t> RecordBytes(ObjectHandle record) { return test_support::StoredRecord(record); }

// Reads bytes into the record: the offset after them, or kRecordFailed.
inline uint32_t ReadBytes(ObjectHandle record, std::vector<uint8_t> bytes) {
    return test_support::ReadRecordBytes(record, std::move(bytes));
}

}  // namespace parts_test
