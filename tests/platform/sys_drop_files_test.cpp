// Dropped files: names, count, point and the end of a drop.
#include "platform/sys/drop_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using win::POINT;
using win::UINT;

TEST(DropFiles, NamesCountAndPoint) {
    // The second name is UTF-8 and the third is empty, yet all three count.
    win::HDROP drop = win::CreateDropHandle({"/home/u/Stacks/Home.stk", "/tmp/Caf\xc3\xa9.txt", ""}, {12, 34}, true);
    EXPECT_EQ(win::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 3u);
    // The size includes the NUL: 6 leaves room for "/home", 1 for the NUL alone. The accented
    // letter is one byte in the system's set, so the second name has 13 bytes, not the 14 of its
    // UTF-8 form. An empty name and an index past the end answer alike.
    struct Case {
        UINT index;
        UINT size;
        const char* text;
        UINT answer;
    } cases[] = {
        {0, 64, "/home/u/Stacks/Home.stk", 23},
        {0, 6, "/home", 5},
        {0, 1, "", 0},
        {1, 64, "/tmp/Caf\x8e.txt", 13},   // the system's character set
        {2, 64, "", 0},
        {3, 64, "", 0},
    };
    for (const Case& c : cases) {
        // Old text in the buffer proves that an empty answer is really written.
        char buffer[64] = "untouched";
        EXPECT_EQ(win::DragQueryFile(drop, c.index, buffer, c.size), c.answer) << c.index;
        EXPECT_STREQ(buffer, c.text) << c.index;
    }
    EXPECT_EQ(win::DragQueryFile(drop, 0, nullptr, 0), 23u);
    EXPECT_EQ(win::DragQueryFile(drop, 1, nullptr, 0), 13u);
    POINT p{};
    EXPECT_TRUE(win::DragQueryPoint(drop, &p));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);

    win::HDROP outside = win::CreateDropHandle({"/a"}, {-5, 3}, false);
    // False says that the point lies outside, but the point is still filled in.
    EXPECT_FALSE(win::DragQueryPoint(outside, &p));
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(win::CountOpenDrops(), 2);
    EXPECT_EQ(win::FromDropParam(win::ToDropParam(drop)), drop);

    win::DragFinish(drop);
    win::DragFinish(outside);
    EXPECT_EQ(win::CountOpenDrops(), 0);
}

TEST(DropFiles, FinishedAndForeignHandlesAnswerNothing) {
    win::HDROP drop = win::CreateDropHandle({"/x"}, {1, 1}, true);
    // Taken while the drop is open, so the lookup below tests a value that was once good.
    win::WPARAM param = win::ToDropParam(drop);
    win::DragFinish(drop);
    EXPECT_EQ(win::FromDropParam(param), nullptr);
    char buffer[8];
    EXPECT_EQ(win::DragQueryFile(drop, 0xFFFFFFFF, buffer, sizeof buffer), 0u);
    EXPECT_EQ(win::DragQueryFile(nullptr, 0, buffer, sizeof buffer), 0u);
    POINT p{7, 7};
    EXPECT_FALSE(win::DragQueryPoint(drop, &p));
    // Unlike a drop outside, a finished one leaves the point untouched.
    EXPECT_EQ(p.x, 7);
    win::DragFinish(drop);     // twice: ignored
    win::DragFinish(nullptr);
    EXPECT_EQ(win::FromDropParam(0x1234), nullptr);
    EXPECT_EQ(win::CountOpenDrops(), 0);
}

}  // namespace
