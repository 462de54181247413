/*
 * Exercises counted strings kept in handles, and the call that swaps a range of bytes inside a
 * handle for bytes of another length. FromText and TextOf carry plain text in and out, so that
 * results compare as std::string with embedded zeros included. The handle memory limit is shared
 * by the whole process, so the test that lowers it puts the old value back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/util/handles.h"
#include "platform/util/string_handles.h"

namespace {

Handle FromText(const std::string& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    // memcpy must not be given a null pointer even for zero bytes, so empty text skips the copy
    // whatever HandleData returns for size 0.
    if (!text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

std::string TextOf(Handle h) {
    return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

TEST(StringHandles, GetCopiesAndMissingReadsEmpty) {
    // The length byte starts at 9, so a 0 read back must have been written by GetStringHandle.
    unsigned char text[256] = {9, 'x'};
    GetStringHandle(nullptr, text);
    EXPECT_EQ(text[0], 0);
    // The literal is split after \x03 because a hex escape swallows every hex digit that follows,
    // and a, b and c are hex digits.
    Handle h = NewStringHandle(reinterpret_cast<const unsigned char*>("\x03" "abc"));
    GetStringHandle(h, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "abc");
    // A handle shorter than its own length byte reads as empty.
    ResizeHandle(h, 2);
    GetStringHandle(h, text);
    EXPECT_EQ(text[0], 0);
    FreeHandle(h);
}

TEST(StringHandles, ReplaceAnswersWhetherTheTextDiffered) {
    Handle slot = nullptr;
    const auto* empty = reinterpret_cast<const unsigned char*>("\x00");
    const auto* abc = reinterpret_cast<const unsigned char*>("\x03" "abc");
    const auto* upper = reinterpret_cast<const unsigned char*>("\x03" "ABC");
    // An empty slot already reads as empty text, so neither empty text nor null counts as a change
    // and no handle is made.
    EXPECT_FALSE(ReplaceStringHandle(&slot, empty));
    EXPECT_FALSE(ReplaceStringHandle(&slot, nullptr));
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(ReplaceStringHandle(&slot, abc));
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(ReplaceStringHandle(&slot, abc));
    EXPECT_TRUE(ReplaceStringHandle(&slot, upper));   // letter case counts
    // Empty text is stored as a null slot, not as a handle holding a zero length byte.
    EXPECT_TRUE(ReplaceStringHandle(&slot, empty));
    EXPECT_EQ(slot, nullptr);
}

TEST(StringHandles, ReplaceHandleBytesTable) {
    const struct {
        uint32_t offset;
        uint32_t oldLength;
        const char* bytes;
        uint32_t newLength;
        bool ok;
        const char* result;
    } rows[] = {
        {2, 3, "XY", 2, true, "abXYfgh"},       // shrink in the middle
        {2, 1, "XYZW", 4, true, "abXYZWdefgh"},  // grow
        {8, 0, "!", 1, true, "abcdefgh!"},       // append at the end
        {0, 8, "", 0, true, ""},                 // remove everything
        {3, 2, nullptr, 3, true, nullptr},     // zeros in place of two bytes
        {9, 0, "x", 1, false, "abcdefgh"},       // offset past the end
        {6, 3, "x", 1, false, "abcdefgh"},       // range past the end
    };
    for (const auto& row : rows) {
        // Names the failing row by its range: offset 6 with old length 3 shows as 603.
        SCOPED_TRACE(row.offset * 100 + row.oldLength);
        Handle h = FromText("abcdefgh");
        EXPECT_EQ(ReplaceHandleBytes(h, row.offset, row.oldLength, row.bytes, row.newLength),
                  row.ok);
        if (row.bytes == nullptr) {
            // Two of eight bytes give way to three zeros, 8 - 2 + 3 = 9. The length is passed
            // because the zeros would end a plain C string early.
            EXPECT_EQ(TextOf(h), std::string("abc\0\0\0fgh", 9));
        } else {
            EXPECT_EQ(TextOf(h), row.result);
        }
        FreeHandle(h);
    }
}

TEST(StringHandles, ReplaceHandleBytesKeepsTheHandleWhenMemoryIsShort) {
    Handle h = FromText("abcd");
    const uint64_t oldLimit = GetHandleMemoryLimit();
    // Leaves room for 2 more bytes, while putting 4 bytes in place of 1 needs 3, so the call must
    // fail without touching the text.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 2);
    EXPECT_FALSE(ReplaceHandleBytes(h, 1, 1, "WXYZ", 4));
    SetHandleMemoryLimit(oldLimit);
    EXPECT_EQ(TextOf(h), "abcd");
    FreeHandle(h);
}

}  // namespace
