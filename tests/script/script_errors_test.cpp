// Script errors carry their id and extra word; vocabulary words are counted
// strings ended by a zero byte.
#include <gtest/gtest.h>
#include <cstring>
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

// Throws script errors with three sample ids and checks the object caught, then compares the raw
// bytes behind two counted words built at compile time.
TEST(ScriptErrors, RaiseCarriesIdAndExtra) {
    struct Case { int32_t id; int32_t extra; };
    for (Case c : {Case{49, 0}, Case{143, 0}, Case{7, 0x1234}}) {
        try {
            RaiseScriptError(c.id, c.extra);
            FAIL() << "no throw for " << c.id;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.id, c.id);
            EXPECT_EQ(e.extra, c.extra);
        }
    }
}

TEST(Vocabulary, CountedWordLayout) {
    static constexpr CountedWord of("of");
    static constexpr CountedWord menuitem("menuitem");
    EXPECT_EQ(of.length(), 2u);
    EXPECT_EQ(0, std::memcmp(of.get(), "\x02of\0", 4));
    EXPECT_EQ(menuitem.length(), 8u);
    // The letters start at index 1, behind the length byte, so menuitem fills indexes 1 to 8 and
    // the zero sits at 9.
    EXPECT_EQ(menuitem.get()[9], 0);
    EXPECT_EQ(0, std::memcmp(menuitem.get() + 1, "menuitem", 8));
}
