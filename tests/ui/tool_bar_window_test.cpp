// The Tools palette object: one 24-pixel cell per part class with a tool
// and four more, the title "Tools", the lock flag, and visibility calls
// that do nothing.
#include <gtest/gtest.h>

#include <vector>

#include "objects/card_part.h"
#include "objects/component_base.h"
#include "shell/application.h"
#include "shell/shell_test_support.h"
#include "support/counted.h"
#include "ui/tool_bar_window.h"

namespace {

using test_support::Counted;

// Checks the Tools palette through the messages sent to it, and its creation through the
// application object. The strip's width follows from the registered part classes that have a tool,
// at 24 pixels each plus 96 for the four fixed cells, so the fixture can register more such
// classes. Part_InitClass is the empty class initializer that those added classes bind. The rest
// covers the lock flag, the visibility replies, moving the palette, and the application returning
// the same palette on a second request.
intptr_t Part_InitClass(ClassRecord*) { return 0; }

class ToolBarWindowTest : public ShellWindowTest {
protected:
    // A card-part class with the tool value, known to scripts by the name.
    ClassRecord* AddPartClass(const char* id, uint32_t tool) {
        MethodBinding overrides[] = {Bind<&Part_InitClass>(kSelInitClass)};
        ClassRecord* cls = _GTN_NEWCLASS2(ClassIdOf(id), CardPartClass, kComponentClassDataSize, 0, 1,
                                          sizeof(CardPart), 0, nullptr, overrides);
        EXPECT_NE(cls, nullptr);
        // EXPECT_NE records a failure but goes on, so this return is what keeps a null class out
        // of the calls below.
        if (cls == nullptr) return nullptr;
        SendClass<intptr_t(uint32_t)>(cls, kSelSetToolId, tool);
        EXPECT_GE(RegisterClassName(Counted(id), cls), 0);
        return cls;
    }
};

TEST_F(ToolBarWindowTest, EightToolClassesMakeAStripOf288By24) {
    ASSERT_NE(ToolBarWindowClass, nullptr);
    const int before = CountToolClasses();
    // More than eight existing classes would make the strip wider than the test expects, and
    // classes cannot be taken away here.
    ASSERT_LE(before, 8);
    const char* ids[] = {"TlA1", "TlA2", "TlA3", "TlA4", "TlA5", "TlA6", "TlA7", "TlA8"};
    // Classes that already have a tool count too, so the loop adds just the difference: with 3
    // present, 5 are added.
    for (int i = 0; i < 8 - before; ++i) AddPartClass(ids[i], uint32_t(100 + i));
    AddPartClass("TlNo", 0);   // no tool: not counted
    ASSERT_EQ(CountToolClasses(), 8);
    auto* palette = static_cast<ToolBarWindow*>(NewToolBarWindow());
    ASSERT_NE(palette, nullptr);
    PortRect frame{};
    Send<InfoGetRectMethod>(palette, kSelGetRectangle, &frame);
    // Eight tool cells and four more make 12 cells of 24 pixels.
    EXPECT_EQ(frame.right - frame.left, 288);
    EXPECT_EQ(frame.bottom - frame.top, 24);
    // The centre is the location, and the class's default one.
    PortPoint location{};
    Send<InfoGetPointMethod>(palette, kSelGetLocation, &location);
    EXPECT_EQ(location.h, 144);
    EXPECT_EQ(location.v, 12);
    unsigned char name[256] = {};
    Send<intptr_t(unsigned char*)>(palette, kSelGetName, name);
    // The name is a counted string, with its length in byte 0 and the text from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Tools");
    Release(palette);
}

TEST_F(ToolBarWindowTest, TheFrameGrowsByOneCellPerToolClass) {
    const struct {
        int classes;
        int16_t width;
    } cases[] = {{0, 96}, {1, 120}, {6, 240}, {10, 336}};
    for (const auto& c : cases) {
        // The point is given as vertical, then horizontal: 10 becomes the top and 20 the left
        // edge. Ten classes give 14 cells, or 336 pixels.
        const PortRect r = ToolPaletteFrame(c.classes, PortPoint{10, 20});
        EXPECT_EQ(r.right - r.left, c.width) << c.classes;
        EXPECT_EQ(r.top, 10);
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.bottom, 34);
    }
}

TEST_F(ToolBarWindowTest, TheLockFlagAndTheVisibilityCallsThatDoNothing) {
    auto* palette = static_cast<ToolBarWindow*>(NewToolBarWindow());
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(Send<intptr_t()>(palette, kSelGetLock), 0);
    Send<intptr_t(uint8_t)>(palette, kSelSetLock, uint8_t(1));
    EXPECT_EQ(Send<intptr_t()>(palette, kSelGetLock), 1);
    Send<intptr_t(uint8_t)>(palette, kSelSetLock, uint8_t(0));
    EXPECT_EQ(Send<intptr_t()>(palette, kSelGetLock), 0);
    // Its own SetVisible and SetVisibleEnabled change nothing.
    EXPECT_EQ(Send<intptr_t(uint8_t)>(palette, kSelSetVisible, uint8_t(1)), 0);
    EXPECT_EQ(Send<intptr_t()>(palette, kSelGetVisible), 0);
    EXPECT_EQ(Send<intptr_t(uint8_t)>(palette, kSelSetVisibleEnabled, uint8_t(0)), 0);
    EXPECT_EQ(Send<intptr_t()>(palette, kSelGetVisibleEnabled), 1);
    // The tool window's own operations still apply.
    const PortRect moved{100, 50, 124, 290};
    Send<InfoSetRectMethod>(palette, kSelSetRectangle, &moved);
    PortRect frame{};
    Send<InfoGetRectMethod>(palette, kSelGetRectangle, &frame);
    EXPECT_EQ(frame.top, 100);
    EXPECT_EQ(frame.right, 290);
    EXPECT_EQ(Send<intptr_t()>(palette, kSelToolBarDoCommand), 0);
    Release(palette);
}

TEST_F(ToolBarWindowTest, TheApplicationMakesThePaletteOnceOnFirstRequest) {
    ObjectHandle app = NewObject(TarnApplicationClass);
    ASSERT_NE(app, nullptr);
    const Selector getter = SelectorOf("GetToolBoxWindow");
    auto palette = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(app, getter));
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(_GTN_ISCLASS(palette, ToolBarWindowClass));
    // The same handle must come back, which shows that the second request made no new palette.
    EXPECT_EQ(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(app, getter)), palette);
    Release(app);
}

}  // namespace
