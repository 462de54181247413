// The frame window as a script object: its rectangle, location, name,
// number, minimised and maximised states read from and written to the frame.
#include <gtest/gtest.h>

#include <string>

#include "objects/persistent_operations.h"
#include "platform/util/counted_text.h"
#include "shell/frame_window.h"
#include "shell_test_support.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/object_store.h"

namespace {

// The script object and the window calls serve as checks on each other here: a test sends a
// selector to object_ and compares the outcome with what win:: reports for frame_, or the other
// way round. Script-side rectangles and points are written vertical first (top, left, bottom,
// right and v, h), while win::RECT starts with left, so the tests compare fields by name. The base
// SetUp runs first because the object is asked for once the shell's test surroundings exist.
class FrameWindowTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        object_ = FrameWindowObject();
        ASSERT_NE(object_, nullptr);
    }
    void TearDown() override {
        // The handle taken in SetUp goes back before ReleaseFrameWindowObject, and both come
        // before the base class's teardown.
        Release(object_);
        ReleaseFrameWindowObject();
        ShellWindowTest::TearDown();
    }
    ObjectHandle object_ = nullptr;
};

TEST_F(FrameWindowTest, OneInstanceActsOnTheFrame) {
    ObjectHandle again = FrameWindowObject();
    EXPECT_EQ(again, object_);
    // The second call handed out the same object, yet it needs a Release of its own to keep the
    // count balanced with the one in TearDown.
    Release(again);
    PortRect outer{};
    Send<InfoGetRectMethod>(object_, kSelGetFrameRect, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 640);
    EXPECT_EQ(outer.bottom, 480);
    // Top 10, left 20, bottom 410, right 620: the four numbers differ so that swapped axes would
    // show up in the window rectangle below.
    const PortRect moved{10, 20, 410, 620};
    Send<InfoSetRectMethod>(object_, kSelSetFrameRect, &moved);
    win::RECT r{};
    win::GetWindowRect(frame_, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 620);
    EXPECT_EQ(r.bottom, 410);
}

TEST_F(FrameWindowTest, TheRectangleIsTheClientAreaAndTheLocationItsCentre) {
    PortRect client{};
    Send<InfoGetRectMethod>(object_, kSelGetRectangle, &client);
    // The client area's own (0, 0) turned into screen coordinates gives its top-left corner
    // independently of the script object.
    win::POINT origin{0, 0};
    win::ClientToScreen(frame_, &origin);
    EXPECT_EQ(client.left, origin.x);
    EXPECT_EQ(client.top, origin.y);
    // Setting the client area with the menu bar hidden leaves no room for a menu.
    const PortRect wanted{100, 100, 300, 400};
    Send<InfoSetRectMethod>(object_, kSelSetRectangle, &wanted);
    Send<InfoGetRectMethod>(object_, kSelGetRectangle, &client);
    EXPECT_EQ(client.top, 100);
    EXPECT_EQ(client.left, 100);
    EXPECT_EQ(client.bottom, 300);
    EXPECT_EQ(client.right, 400);
    // The centre is the midpoint on each axis: v = (100 + 300) / 2 = 200 and h = (100 + 400) / 2 =
    // 250.
    PortPoint centre{};
    Send<InfoGetPointMethod>(object_, kSelGetLocation, &centre);
    EXPECT_EQ(centre.v, 200);
    EXPECT_EQ(centre.h, 250);
    // The location just read leaves the frame where it is.
    win::RECT before{}, after{};
    win::GetWindowRect(frame_, &before);
    Send<intptr_t(const PortPoint*)>(object_, kSelSetLocation, &centre);
    win::GetWindowRect(frame_, &after);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
    const PortPoint elsewhere{250, 300};
    Send<intptr_t(const PortPoint*)>(object_, kSelSetLocation, &elsewhere);
    Send<InfoGetPointMethod>(object_, kSelGetLocation, &centre);
    EXPECT_EQ(centre.v, 250);
    EXPECT_EQ(centre.h, 300);
}

TEST_F(FrameWindowTest, TheNameIsTheTitle) {
    // Counted text: the first byte is the length and the characters follow, so 256 bytes hold the
    // longest name of 255.
    unsigned char name[256] = {0};
    Send<GetTextMethod>(object_, kSelGetName, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Lumbra");
    Send<SetTextMethod>(object_, kSelSetName, "Stacks"_counted);
    char title[64] = {0};
    win::GetWindowText(frame_, title, sizeof title);
    EXPECT_STREQ(title, "Stacks");
    // A null text sent through the label selector empties the same title that the name selector
    // set.
    Send<SetTextMethod>(object_, kSelSetLabel, static_cast<const unsigned char*>(nullptr));
    win::GetWindowText(frame_, title, sizeof title);
    EXPECT_STREQ(title, "");
}

TEST_F(FrameWindowTest, IconifiedAndZoomedRestore) {
    Send<intptr_t(uint8_t)>(object_, kSelSetIconic, uint8_t(1));
    EXPECT_TRUE(win::IsIconic(frame_));
    EXPECT_EQ(Send<intptr_t()>(object_, kSelGetIconic), 1);
    Send<intptr_t(uint8_t)>(object_, kSelSetIconic, uint8_t(0));
    EXPECT_FALSE(win::IsIconic(frame_));
    Send<intptr_t(uint8_t)>(object_, kSelSetZoomed, uint8_t(1));
    EXPECT_TRUE(win::IsZoomed(frame_));
    EXPECT_EQ(Send<intptr_t()>(object_, kSelGetZoomed), 1);
    Send<intptr_t(uint8_t)>(object_, kSelSetZoomed, uint8_t(0));
    EXPECT_FALSE(win::IsZoomed(frame_));
}

TEST_F(FrameWindowTest, TheNumberIsTheCountOfWindowsAbove) {
    // With the frame active and on top the count starts at 0, so the popup raised next accounts
    // for the whole difference.
    win::SetActiveWindow(frame_);
    win::BringWindowToTop(frame_);
    EXPECT_EQ(Send<GetNumberMethod>(object_, kSelGetNumber, uint8_t(0)), 0);
    win::HWND other = win::CreateWindow(WindowClassName(kPaletteClassIndex), "p", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                        50, 50, nullptr, nullptr, nullptr, nullptr);
    win::BringWindowToTop(other);
    EXPECT_EQ(Send<GetNumberMethod>(object_, kSelGetNumber, uint8_t(0)), 1);
    // Number 0 while the program is active changes nothing.
    Send<SetNumberMethod>(object_, kSelSetNumber, int32_t(0), uint8_t(0));
    EXPECT_EQ(Send<GetNumberMethod>(object_, kSelGetNumber, uint8_t(0)), 1);
    win::DestroyWindow(other);
    EXPECT_EQ(Send<intptr_t()>(object_, kSelGetVisible), 1);
    Send<intptr_t(uint8_t)>(object_, kSelSetVisible, uint8_t(0));
    EXPECT_FALSE(win::IsWindowVisible(frame_));
}

}  // namespace
