// The function table as a whole (every name resolves, the modifier rules,
// handlers before built-ins) and the environment, selection, found and
// click functions over a host double.
#include "commands/environment_functions.h"

#include <string>
#include <vector>

#include "command_test_support.h"
#include "platform/util/pstring.h"
#include "script/registries.h"
#include "stackdb/file_faults.h"

using namespace commands_test;
using script_test::Lines;

namespace {

// The 108 names.
const char* const kFunctionNames[] = {
    "abs", "altkey", "annuity", "atan", "average", "chartonum", "classbyid", "clickchunk", "clickh",
    "clickline", "clickloc", "clicktext", "clickv", "clickwindow", "commandkey", "compound", "controlkey",
    "cos", "cosh", "ctrlkey", "date", "definedproperties", "debuginfo", "diskspace", "exists", "exp", "exp1",
    "exp2", "fileisopen", "foundchunk", "foundfield", "foundline", "foundtext", "gotobacklist", "hash",
    "heapspace", "ioffset", "getfilename", "length", "libraries", "lineoffset", "lineioffset", "ln", "ln1",
    "log", "log2", "lower", "max", "menus", "min", "mouse", "mouseclick", "mouseh", "mouseloc", "mousev",
    "number", "numtochar", "offset", "optionkey", "param", "paramcount", "params", "platform", "pointinrect",
    "popupmenuselect", "random", "readinifile", "readprofile", "result", "round", "screenrect", "seconds",
    "secs", "selected", "selectedbutton", "selectedchunk", "selectedfield", "selectedline", "selectedloc",
    "selectedobject", "selectedtext", "shiftkey", "sin", "sinh", "sound", "sqrt", "stacks", "stacksinuse",
    "stackspace", "sum", "synonym", "tan", "tanh", "target", "ticks", "time", "tool", "trunc", "upper",
    "value", "variables", "version", "windows", "envvar", "ddeconnect", "ddeget", "dderequest", "ddeserverinfo",
};
// The count is checked at compile time, so a name lost while editing the table stops the build
// instead of quietly shrinking what EveryNameResolves covers.
static_assert(std::size(kFunctionNames) == 108);

// The lambdas of kHost capture nothing, so what they answer with and what they record is kept at
// namespace scope. SetUp puts each of these back to its starting value, since they outlive a test.
FoundState Found;
std::vector<std::string> History;
std::string PopupItems;
// Starts at a value that no test expects, so a popup that never reached the host cannot pass for
// one that did.
int32_t PopupHilite = -5;
// Counted from zero, unlike the script's result: an answer of 1 shows as 2, and -1, nothing
// chosen, shows as 0.
int32_t PopupAnswer = -1;
bool HasFamily = true;
std::string HilitedButton;

// Filled by position, so the order of the lambdas has to follow the members of EnvironmentHost;
// the two null entries hold places that these tests leave without a function.
const EnvironmentHost kHost{
    [](FoundState* state) {
        *state = Found;
        return true;
    },
    [] { return std::vector<std::string>{"File", "Edit", "Go"}; },
    [] { return History; },
    [](const std::string& prompt, const std::string& filters, std::string* path) {
        *path = prompt + "|" + filters;
        // An empty prompt plays the cancelled dialog. The path has been filled with "|" by then,
        // so the empty result expected of getfilename() shows that the return value decides, not
        // the path.
        return !prompt.empty();
    },
    [](const std::string& items, PortPoint point, const PortRect* within, int32_t hilite) {
        // Packs the call into one string to compare: items, "@", the point, and "+r" when a
        // rectangle came along, as in "x@3,4+r".
        PopupItems = items + "@" + std::to_string(point.h) + "," + std::to_string(point.v) + (within ? "+r" : "");
        PopupHilite = hilite;
        return PopupAnswer;
    },
    nullptr,
    nullptr,
    [](bool background, uint8_t family, bool* exists, std::string* name) {
        *exists = HasFamily;
        *name = HilitedButton.empty() ? std::string() : HilitedButton + (background ? " bg " : " cd ") +
                                                            std::to_string(family);
        // The call itself succeeds even when the family is missing: a missing family is told
        // through exists, and a family with nothing hilited through an empty name. The script sees
        // error 219 for the first and an empty text for the second.
        return true;
    },
};

class EnvironmentFunctionsTest : public CommandTest {
protected:
    // Leaves the host unset, so a test that wants kHost installs it itself.
    void SetUp() override {
        CommandTest::SetUp();
        Found = FoundState{};
        History.clear();
        PopupItems.clear();
        PopupHilite = -5;
        PopupAnswer = -1;
        HasFamily = true;
        HilitedButton.clear();
    }
    void TearDown() override {
        // The installed host is program-wide state; taking it away here keeps it from answering in
        // a later test that expects none.
        SetEnvironmentHost(nullptr);
        CommandTest::TearDown();
    }
};

TEST_F(EnvironmentFunctionsTest, EveryNameResolves) {
    for (const char* name : kFunctionNames) {
        unsigned char counted[256];
        // The lookup takes a counted string, a length byte followed by the characters, hence the
        // 256 bytes: room for the longest name such a string can hold.
        CStringToPString(name, counted);
        EXPECT_NE(LookupFunction(counted), nullptr) << name;
    }
}

// Functions that take no modifier refuse one before reading anything; the
// others take theirs or ignore any.
TEST_F(EnvironmentFunctionsTest, ModifierRules) {
    // The same line is tried for functions with and without an argument. "of 4" would be wrong for
    // some of them, yet the answer is error 68 each time, because the modifier is refused before
    // the operand is looked at.
    const char* const refusing[] = {"abs", "atan", "chartonum", "classbyid", "diskspace", "hash", "heapspace",
                                    "length", "ln", "numtochar", "random", "screenrect", "sqrt",
                                    "stackspace", "target", "trunc", "foundtext", "selectedchunk", "clicktext"};
    for (const char* name : refusing)
        EXPECT_EQ(Line(std::string("the long ") + name + " of 4"), "error 68") << name;
    // Acceptance differs by function: version refuses "global" but gives its digits in another
    // form for "long", while tool ignores "global" altogether.
    const LineCase cases[] = {
        {"the global version", "error 68"},
        {"the short version", "3.06.5"},
        {"the abbr version", "3.06.5"},
        {"the long version", "03060580"},
        {"the relative platform", "error 68"},
        {"the long controlkey", "false"},
        {"the global tool", "browse tool"},
        {"the short stacks", ""},
        {"the long windows", ""},
        {"the short selectedloc", ""},
        {"the long menus", ""},
        {"the relative variables", "error 68"},
        {"the short sound", "done"},
    };
    CheckLines(cases);
}

TEST_F(EnvironmentFunctionsTest, AHandlerTakesTheParenthesisedFormOnly) {
    // The card's handler has the name of a built-in. Only the call with parentheses finds it and
    // returns "mine"; both "of" forms go straight to the built-in and count 3 characters.
    World().card.SetScript(Lines({"function length x", "  return \"mine\"", "end length"}));
    const LineCase cases[] = {
        {"length(\"abc\")", "mine"},
        {"the length of \"abc\"", "3"},
        {"length of \"abc\"", "3"},
    };
    CheckLines(cases);
}

TEST_F(EnvironmentFunctionsTest, ListAndArgumentFormsAgree) {
    // The function's name comes in as f, and "do" builds the call from it, once with a single text
    // and once with three arguments. The first result is moved into a because the second "get"
    // overwrites it. The text mixes commas, a return and a tab and holds empty items.
    World().card.SetScript(Lines({"function both f", "  put \"4,\" & return & \"9\" & tab & \"1,,\" into x",
                                  "  do \"get \" & f & \"(x)\"", "  put it into a",
                                  "  do \"get \" & f & \"(4,9,1)\"", "  return a & \"|\" & it", "end both"}));
    // Empty items are skipped rather than read as zero: the minimum stays 1, and the average is 14
    // / 3 = 4.666667, the same as for the three plain arguments.
    const LineCase cases[] = {
        {"both(\"max\")", "9|9"},
        {"both(\"min\")", "1|1"},
        {"both(\"sum\")", "14|14"},
        {"both(\"average\")", "4.666667|4.666667"},
    };
    CheckLines(cases);
}

TEST_F(EnvironmentFunctionsTest, ReportersWithoutAHost) {
    // Above the largest signed 32-bit number, so the result must be held at 2147483647 rather than
    // turn negative; the smaller 12345 further down comes through unchanged.
    OverrideDiskFree(0xFFFFFFF0u);
    // Without a host the reporters give empty, 0 or false, but arguments are still checked: a
    // popup whose hilite is "x" is error 50. The point (10,5) is outside 0,0,10,10 because the
    // right edge does not belong to the rectangle.
    const LineCase cases[] = {
        {"the version", "3.06.5"},
        {"the version of this stack", "error 96"},
        {"the tool", "browse tool"},
        {"the sound", "done"},
        {"the foundline", ""},
        {"the foundtext", ""},
        {"the menus", ""},
        {"gotobacklist(\",\")", ""},
        {"the diskspace", "2147483647"},
        {"the heapspace > 0", "true"},
        {"the stackspace > 0", "true"},
        {"length(the short platform)", "3"},
        {"item 1 of the long platform is the platform", "true"},
        {"pointinrect(\"5,5\",\"0,0,10,10\")", "true"},
        {"pointinrect(10,5,\"0,0,10,10\")", "false"},
        {"pointinrect(\"5,5\" \"0,0,10,10\")", "error 109"},
        {"pointinrect(\"x\",\"0,0,10,10\")", "error 66"},
        {"pointinrect(\"5,5\",\"0,0\")", "error 67"},
        {"popupmenuselect(\"1,1\", \"a;b;c\", 2)", "0"},
        {"popupmenuselect(\"1,1\", \"a;b;c\", \"x\")", "error 50"},
        {"fileisopen(\"open.txt\")", "false"},
        {"getfilename(\"Pick\")", ""},
        {"the selectedtext", ""},
        {"the selectedchunk", ""},
        {"the selectedline", ""},
        {"the selectedfield", ""},
        {"selected()", "error 175"},
        {"the clicktext", ""},
        {"the clickchunk", ""},
        {"the clickline", ""},
        {"the selectedbutton of family 3", ""},
        {"the selectedbutton of bkgnd 3", "error 218"},
        {"synonym(\"nothing\")", "error 147"},
        {"envvar(\"LUMBRA_NO_SUCH_VARIABLE\")", ""},
        {"the readprofile of \"nosuchsection\"", ""},
    };
    CheckLines(cases);
    OverrideDiskFree(12345);
    EXPECT_EQ(Line("the diskspace"), "12345");
    ClearFileFaults();
}

TEST_F(EnvironmentFunctionsTest, ReportersOverTheHost) {
    SetEnvironmentHost(&kHost);
    Found = FoundState{"abc", "char 1 to 3 of card field 1", "card field 1", "line 2"};
    // gotobacklist puts its delimiter after each entry, the last one included, and uses a return
    // when none is given.
    History = {"card \"One\" of stack \"s\"", "card \"Two\" of stack \"s\""};
    PopupAnswer = 1;
    HilitedButton = "card button \"b\"";
    // Family 259 comes back as 3 because the host takes the family as one byte: 259 - 256 = 3.
    const LineCase cases[] = {
        {"the foundtext", "abc"},
        {"the foundchunk", "char 1 to 3 of card field 1"},
        {"the foundfield", "card field 1"},
        {"the foundline", "line 2 of card field 1"},
        {"the short foundline", "line 2"},
        {"the abbr foundline", "line 2"},
        {"the long foundline", "line 2 of card field 1"},
        {"the menus", "File\rEdit\rGo"},
        {"gotobacklist(\",\")", "card \"One\" of stack \"s\",card \"Two\" of stack \"s\","},
        {"gotobacklist()", "card \"One\" of stack \"s\"\rcard \"Two\" of stack \"s\"\r"},
        {"getfilename(\"Pick\", \"Text|*.txt\")", "Pick|Text|*.txt"},
        {"getfilename()", ""},
        {"popupmenuselect(\"3,4\", \"a;b;c\", 2)", "2"},
        {"popupmenuselect(\"3,4\", empty, 2)", "0"},
        {"the selectedbutton of family 3", "card button \"b\" cd 3"},
        {"the selectedbutton of bkgnd family 259", "card button \"b\" bg 3"},
    };
    CheckLines(cases);
    // The semicolons reach the host as returns, and hilite 2 as 1, counted from zero. The record
    // is still that of the "a;b;c" call although the call with an empty list came later, so an
    // empty list never gets to the host.
    EXPECT_EQ(PopupItems, "a\rb\rc@3,4");
    EXPECT_EQ(PopupHilite, 1);
    // The optional fourth argument is the rectangle; it arrives as a non-null pointer, which the
    // record shows as "+r".
    EXPECT_EQ(Line("popupmenuselect(\"3,4\", \"x\", 1, \"0,0,9,9\")"), "2");
    EXPECT_EQ(PopupItems, "x@3,4+r");
    HilitedButton.clear();
    EXPECT_EQ(Line("the selectedbutton of family 3"), "");
    HasFamily = false;
    EXPECT_EQ(Line("the selectedbutton of card family 3"), "error 219");
}

TEST_F(EnvironmentFunctionsTest, VariablesAndParameters) {
    // The globals are tested with "contains" and not as a whole list, since globals set elsewhere
    // may be listed too.
    World().card.SetScript(Lines({"function t a, b", "  global g1", "  put 1 into loc", "  put 2 into g1",
                                  "  return the variables & \"|\" & (the global variables contains \"g1\")",
                                  "end t", "function p a, b", "  return the paramcount & \"|\" & params() & \"|\" & param(0) & \"|\" & param(5)",
                                  "end p"}));
    EXPECT_EQ(Line("t(1, 2)"), "a,b,g1,loc|true");
    // params() gives the handler's name and then the arguments, each in quotes even when passed as
    // a number. param(0) is the name alone, and param(5), past the two arguments, is empty rather
    // than an error.
    EXPECT_EQ(Line("p(1, \"two\")"), "2|p \"1\",\"two\"|p|");
}

}  // namespace
