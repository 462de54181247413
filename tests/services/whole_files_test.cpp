/*
 * Writes small files into a temporary folder and reads them back with ReadWholeFile, checking the
 * size limit, the conversion of Windows text and the error code left behind.
 */
#include "services/whole_files.h"

#include <gtest/gtest.h>
#include <string>

#include "graphics/picture_decoders.h"
#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"
#include "services/char_translation.h"
#include "support/counted.h"
#include "support/temp_folder.h"

namespace {

using test_support::Counted;

// Uses the handle's size because the data need not end in a zero byte.
std::string Text(Handle h) { return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h)); }

TEST(WholeFiles, AtMostTheLimitIsRead) {
    TempFolder folder;
    const std::string path = folder.Make("hundred.txt", std::string(100, 'x'));
    OwnedHandle text(ReadWholeFile(Counted(path).bytes, 10));
    ASSERT_TRUE(text);
    EXPECT_EQ(GetHandleSize(text.get()), 10u);
    OwnedHandle whole(ReadWholeFile(Counted(path).bytes, 0x7FFF));
    ASSERT_TRUE(whole);
    EXPECT_EQ(GetHandleSize(whole.get()), 100u);
    EXPECT_EQ(GetUtilityError(), 0);
}

TEST(WholeFiles, WindowsLineEndsAndCharactersBecomeTheSystems) {
    TempFolder folder;
    const std::string path = folder.Make("lines.txt", "one\r\ntwo\r\n\xE9\r\r\n");
    OwnedHandle text(ReadWholeFile(Counted(path).bytes, 0x7FFF));
    ASSERT_TRUE(text);
    // Each "\r\n" becomes one "\r" and a lone "\r" stays, so "\r\r\n" ends as two returns. Byte
    // 0xE9 is mapped by CharFromWindows.
    EXPECT_EQ(Text(text.get()), std::string("one\rtwo\r") + char(CharFromWindows(0xE9)) + "\r\r");
}

TEST(WholeFiles, MissingAndEmptyFiles) {
    TempFolder folder;
    // Starts from no error, so the code checked below comes from this read.
    SetUtilityError(0, nullptr);
    EXPECT_EQ(ReadWholeFile(Counted(folder.path() + "/none.txt").bytes, 100), nullptr);
    EXPECT_EQ(GetUtilityError(), kErrImportFileNotFound);
    // An empty file gives nothing, and clears an earlier error.
    const std::string empty = folder.Make("empty.txt");
    EXPECT_EQ(ReadWholeFile(Counted(empty).bytes, 100), nullptr);
    EXPECT_EQ(GetUtilityError(), 0);
}

}  // namespace
