// Object references over a real stack file: cards, backgrounds and stacks
// named by number, ordinal, name, id and relative word, with their owners;
// the errors of references to nothing; the number of cards, backgrounds and
// marked cards; "there is a"; "is a"; the literal-or-value entry points; me
// and the target; send to a card; and the grammar of the kinds that need
// the application (windows, menus) read into descriptors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "stackdb/contracts/class_ids.h"
#include "objects/component_base.h"
#include "objects/part_data.h"
#include "shell/class_table.h"
#include "objects/stack_object.h"
#include "platform/util/handles.h"
#include "platform/util/random.h"
#include "script/chunks.h"
#include "script/engine_imports.h"
#include "script/evaluator_services.h"
#include "script/evaluator.h"
#include "script/native_variables.h"
#include "script/object_path.h"
#include "script/object_references.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/object_store.h"
#include "support/counted.h"
#include "support/real_stack_fixture.h"
#include "support/value_text.h"
#include "support/part_class_double.h"

namespace {

using test_support::Counted;


// Script text as the scanner reads it, ended by a return and a zero byte.
struct Line {
    // StartScanning is given a bare pointer into this vector, so a Line has to stay in scope, with
    // its bytes unchanged, for as long as tokens are read from it.
    std::vector<unsigned char> bytes;
    // The text "hi" becomes the four bytes h, i, 13, 0. The tests recognise a fully read text by
    // the end-of-line token that the return yields.
    explicit Line(const std::string& text) : bytes(text.begin(), text.end()) {
        bytes.push_back(13);
        bytes.push_back(0);
    }
};

// Reads the register the evaluator leaves its answer in, so it means something only straight after
// an evaluation that returned 0.
std::string ResultText() {
    return test_support::TextOfValue(ResultRegister);
}

// Asks the object itself by message, so the same helper serves cards, backgrounds, stacks and
// parts. Ids are read at run time because the tests do not assume which numbers a new stack hands
// out.
uint32_t IdOf(ObjectHandle object) { return uint32_t(Send<intptr_t()>(object, kSelGetID)); }

// The environment's me and target, set by the tests.
ObjectHandle g_me = nullptr;
// Both handles are borrowed: tests assign them without a Retain, and it is Me and Target that add
// a reference when they hand one out. SetUp and TearDown set them back to null.
ObjectHandle g_target = nullptr;
// One entry per dialog, in order, so the size also tells how often the resolver asked and an empty
// list proves that it stayed quiet.
std::vector<std::string> g_askedTitles;
// False plays the user cancelling the dialog, which the resolver reports as error 43. True makes
// the double answer with g_whereIsPath.
bool g_answerWhereIs = false;
std::string g_whereIsPath;
// The reference added here belongs to the caller, matching the Release the tests do on resolved
// objects. With g_me null the answer is null, and "me" then ends in error 59.
ObjectHandle Me() {
    Retain(g_me);
    return g_me;
}
ObjectHandle Target() {
    Retain(g_target);
    return g_target;
}
// Both arguments are counted strings, a length byte followed by the characters. For "Where is x ?"
// title[0] is 12 and the text starts at title + 1. The path is written only when the double is set
// to answer.
bool AskWhereIs(const unsigned char* title, unsigned char* path) {
    g_askedTitles.emplace_back(reinterpret_cast<const char*>(title + 1), title[0]);
    if (!g_answerWhereIs) return false;
    // The length has to fit one byte, so g_whereIsPath must be at most 255 bytes long.
    path[0] = uint8_t(g_whereIsPath.size());
    std::memcpy(path + 1, g_whereIsPath.data(), g_whereIsPath.size());
    return true;
}

// Windows of a double: two card windows named "w1" and "w2" showing the
// cards given.
std::vector<ObjectHandle> g_windowCards;
// Kinds 0 and 1 share the one list and every other kind has no windows, which lets a single vector
// serve "window" and "card window" alike.
int32_t WindowCount(int32_t kind) { return kind == 0 || kind == 1 ? int32_t(g_windowCards.size()) : 0; }
// The index counts from 0, so "card window 1" arrives here as 0 and gives g_windowCards[0]. An
// index at or past the count gives null, which the tests see as error 95.
ObjectHandle WindowByNumber(int32_t kind, int32_t index) {
    if (WindowCount(kind) <= index) return nullptr;
    // The window object stands in as its card's handle plus the index.
    ObjectHandle card = g_windowCards[size_t(index)];
    Retain(card);
    return card;
}
// The double has no window objects: a window's handle is that of the card it shows. The card of a
// window is therefore the same handle again, with one more reference for the caller.
ObjectHandle WindowCard(ObjectHandle window) {
    Retain(window);
    return window;
}

// The resolver is given the address of this one table, so a test can fill in or clear a callback
// after SetUp and the next reference sees the change. An entry left null means the application
// offers no such thing.
ReferenceEnvironment g_environment{};

// Fixture that builds a stack of five cards on two backgrounds in a real file and installs the
// doubles above as the application. Its helpers turn a reference or an expression into short text,
// so that most tests are tables of input and expected answer. The derived fixtures add parts,
// menus or direct parser calls on top of the same stack.
class ObjectReferencesTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RealStackTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code below would go on with no folder or file to work in.
        if (HasFatalFailure()) return;
        SetCurrentStackFolder(Counted(folder_.string()));
        g_me = g_target = nullptr;
        g_askedTitles.clear();
        g_answerWhereIs = false;
        g_windowCards.clear();
        // Starts from an all-null table, so a callback that an earlier test added, such as
        // historyCard or activeModel, cannot leak into the next one.
        g_environment = ReferenceEnvironment{};
        g_environment.me = &Me;
        g_environment.target = &Target;
        g_environment.askWhereIsStack = &AskWhereIs;
        g_environment.windowCount = &WindowCount;
        g_environment.windowByNumber = &WindowByNumber;
        g_environment.windowCard = &WindowCard;
        SetReferenceEnvironment(&g_environment);
        BuildStack();
    }
    // Undoes SetUp from the outside in: the current card and the environment are taken away while
    // the stack is still open, then the files are closed, and the base cleans up last.
    void TearDown() override {
        // Has to come before CloseAll, or the current card would still point into a stack that is
        // being closed.
        SetThisCardObject(nullptr);
        SetReferenceEnvironment(nullptr);
        g_me = g_target = nullptr;
        g_windowCards.clear();
        CloseAll();
        SetCurrentStackFolder(nullptr);
        RealStackTest::TearDown();
    }

    Stack* NewStack(const std::string& name) { return NewStackAt(Path(name), false); }
    // Creates the background by sending the stack its create message, then names it in a separate
    // step. An empty name skips that step and leaves the name as creation made it.
    Background* NewBackground(Stack* stack, const std::string& name) {
        auto* background = Hold<Background>(Send<CreateSubObjectMethod>(
            stack, kSelCreateSubObject, BackgroundClass, intptr_t(0), static_cast<const unsigned char*>(nullptr), -1));
        if (!name.empty()) _GTN_SETBKGNDNAME(background, Counted(name));
        return background;
    }
    // The third argument of the message carries the owning background here, where NewBackground
    // passes 0. The expected card numbers rely on each new card landing after the existing ones of
    // its background.
    Card* NewCard(Stack* stack, ObjectHandle background, const std::string& name) {
        auto* card = Hold<Card>(Send<CreateSubObjectMethod>(stack, kSelCreateSubObject, CardClass,
                                                            reinterpret_cast<intptr_t>(background),
                                                            static_cast<const unsigned char*>(nullptr), -1));
        if (!name.empty()) _GTN_SETCARDNAME(card, Counted(name));
        return card;
    }
    // The number counts from 0, one less than in script: CardNumber(stack, 0) is what a script
    // calls "card 1".
    Card* CardNumber(Stack* stack, int32_t number) {
        return Hold<Card>(Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), number));
    }

    // Stack "Refs.sta": background 1 "first" with cards 1 "alpha", 2, 3
    // "gamma"; background 2 "second" with cards 4 "delta", 5 "echo".
    void BuildStack() {
        // A new stack already holds one card on one background. Those two are taken over as card 1
        // and background 1, and only the other four cards and the second background are created.
        stack_ = NewStack("Refs.sta");
        // This returns from BuildStack only, but a fatal failure during SetUp also keeps the test
        // body from running, so no test sees a half-built stack.
        ASSERT_NE(stack_, nullptr);
        cards_.push_back(CardNumber(stack_, 0));
        _GTN_SETCARDNAME(cards_[0], Counted("alpha"));
        // The first background was not made by NewBackground, so its handle is read from the card
        // that lies on it.
        bg1_ = static_cast<Background*>(cards_[0]->background);
        _GTN_SETBKGNDNAME(bg1_, Counted("first"));
        cards_.push_back(NewCard(stack_, bg1_, ""));
        cards_.push_back(NewCard(stack_, bg1_, "gamma"));
        bg2_ = NewBackground(stack_, "second");
        cards_.push_back(NewCard(stack_, bg2_, "delta"));
        cards_.push_back(NewCard(stack_, bg2_, "echo"));
        for (Card* card : cards_) ASSERT_NE(card, nullptr);
        // Card 1 is the current card unless a test sets another one. "this card", "next card" and
        // references without an owner start from it.
        SetThisCardObject(cards_[0]);
    }

    // The object a reference names (through the any-object entry point),
    // or the error id.
    ObjectHandle Resolve(const std::string& text, int32_t* error, bool* whole = nullptr) {
        // The text lives in this local, so everything that depends on the scanner is settled
        // before the return. On an error the object stays null and there is nothing to release;
        // otherwise the caller releases it.
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        ObjectHandle object = nullptr;
        *error = TryResolveAnyObject(&object);
        // Tokens left over do not count as an error for the resolver. The flag is how a caller
        // learns that only the front of the text was a reference.
        if (whole != nullptr) *whole = TheTokenState.tokenCode == kTokenEndOfLine;
        return object;
    }
    // "id n" of the card a reference names, else "error n".
    std::string Named(const std::string& text) {
        int32_t error = 0;
        bool whole = false;
        // The object is used only once the error is known to be 0, because a failed reference
        // leaves it null.
        ObjectHandle object = Resolve(text, &error, &whole);
        if (error != 0) return "error " + std::to_string(error);
        // Anything that is neither a card nor a background is printed as "stack", so this helper
        // suits only texts that name one of these three kinds.
        std::string answer = std::string(ClassOf(object) == CardClass ? "card" : ClassOf(object) == BackgroundClass
                                                                                     ? "bkgnd"
                                                                                     : "stack") +
                             " " + std::to_string(IdOf(object));
        // The suffix makes a half-read reference differ from the expected text, so a table row
        // cannot pass when the parser stops early.
        if (!whole) answer += " (not all read)";
        // Gives back the reference the resolver handed over, after the class and id have been read
        // from the object.
        Release(object);
        return answer;
    }
    // Counts from 1 like the script does, so CardId(3) is the id of cards_[2]. The wording matches
    // what Named builds, which lets the two be compared as strings.
    std::string CardId(size_t n) { return "card " + std::to_string(IdOf(cards_[n - 1])); }
    std::string Bkgd(ObjectHandle b) { return "bkgnd " + std::to_string(IdOf(b)); }

    // Yields the value as text, "error n", or "not all read". The last two are ordinary strings,
    // so a wrong outcome shows up as a readable mismatch in the table checks.
    std::string Eval(const std::string& expression) {
        Line line(expression);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        int32_t error = TryEvaluateExpression();
        if (error != 0) return "error " + std::to_string(error);
        // Without this test "the number of cards + 1" could pass as 5 with "+ 1" silently left
        // behind.
        if (TheTokenState.tokenCode != kTokenEndOfLine) return "not all read";
        return ResultText();
    }

    Stack* stack_ = nullptr;
    Background* bg1_ = nullptr;
    Background* bg2_ = nullptr;
    std::vector<Card*> cards_;
};

// One integer serves both outcomes, split at 40. This holds as long as the test stack has fewer
// than 40 cards and the error ids used are 40 or more.
struct Case {
    const char* text;
    int expected;   // a card number from 1, or an error id (40 and above)
};

// A number counts within its owner: "card 2 of bkgnd 2" is the second of cards 4 and 5, so card 5.
// The middle is (count + 1) / 2, giving 3 for five cards and 2 for the three of background 1. A
// minus sign is dropped, so "card -2" is card 2, while 0 and 6 name nothing.
TEST_F(ObjectReferencesTest, CardsByNumberOrdinalNameIdAndRelativeWord) {
    // From card 2 the next card is 3 and the previous one is 1, so neither can be mistaken for the
    // current card or for a wrap around the end.
    SetThisCardObject(cards_[1]);   // card 2
    const std::string id3 = std::to_string(IdOf(cards_[2]));
    // A missing owner is reported as the owner's error, not the card's: "card 3 of bkgnd 3" gives
    // 97, whereas "card 6" gives 98. "card of bkgnd 2" gives card 4, the first there, because the
    // current card lies on the other background.
    const Case cases[] = {
        {"card 1", 1},
        {"cd 4", 4},
        {"card one", 1},
        {"card (1 + 2)", 3},
        {"card -2", 2},
        {"the first card", 1},
        {"first card", 1},
        {"the third card", 3},
        {"the last card", 5},
        {"last card", 5},
        {"the middle card", 3},
        {"mid card", 3},
        {"card \"gamma\"", 3},
        {"card delta", 4},
        {"card", 2},
        {"this card", 2},
        {"next card", 3},
        {"the next card", 3},
        {"prev card", 1},
        {"previous card", 1},
        {"card 2 of bkgnd 2", 5},
        {"card 1 of bg \"second\"", 4},
        {"last card of background 1", 3},
        {"the middle card of bkgnd 1", 2},
        {"next card of bkgnd 2", 4},
        {"card 3 of stack \"Refs.sta\"", 3},
        {"card \"echo\" of bkgnd \"second\" of stack \"Refs.sta\"", 5},
        {"card of bkgnd 2", 4},
        {"card 6", 98},
        {"card 0", 98},
        {"card \"nothing\"", 98},
        {"card 3 of bkgnd 3", 97},
        {"card 1 of stack \"nosuch.sta\"", 43},
        {"card id 99999", 98},
    };
    for (const Case& c : cases) {
        std::string expected = c.expected >= 40 ? "error " + std::to_string(c.expected) : CardId(size_t(c.expected));
        EXPECT_EQ(Named(c.text), expected) << c.text;
    }
    EXPECT_EQ(Named("card id " + id3), CardId(3));
    EXPECT_EQ(Named("card id " + id3 + " of bkgnd 1"), CardId(3));
    // The id exists, but card 3 lies on background 1. An owner restricts an id just as it does a
    // number or a name.
    EXPECT_EQ(Named("card id " + id3 + " of bkgnd 2"), "error 98");
    // An id is not treated like a number, where the sign is dropped: a negative one is refused
    // with 69 before any card is looked for.
    EXPECT_EQ(Named("card id -1"), "error 69");
    // Of all the rows above, only the one with "nosuch.sta" went as far as asking the user. Naming
    // the open "Refs.sta" did not.
    EXPECT_EQ(g_askedTitles.size(), 1u);
    EXPECT_EQ(g_askedTitles[0], "Where is nosuch.sta ?");
    EXPECT_TRUE(WasStackSearchCancelled());
    // The cancel flag outlives the reference that set it, so it is cleared by hand to keep it from
    // reaching the next test.
    SetStackSearchCancelled(false);
}

// Covers the ends of the stack, where relative words wrap around, and shows that an owner changes
// the range they wrap in.
TEST_F(ObjectReferencesTest, NextAndPreviousWrapAndMiddleOfFourAndFive) {
    SetThisCardObject(cards_[4]);   // the last card
    EXPECT_EQ(Named("next card"), CardId(1));
    SetThisCardObject(cards_[0]);
    EXPECT_EQ(Named("prev card"), CardId(5));
    // From a card of another background: the first card of the one named.
    EXPECT_EQ(Named("next card of bkgnd 2"), CardId(4));
    // The current card is card 1. Going back within background 1 wraps inside its three cards and
    // gives card 3, not card 5 as without an owner.
    EXPECT_EQ(Named("prev card of bkgnd 1"), CardId(3));
    EXPECT_EQ(Named("the middle card"), CardId(3));   // of five
    ::Card* sixth = NewCard(stack_, bg2_, "");
    // Kept in cards_ as well, so that the vector still mirrors the stack and its index plus one is
    // the card number.
    cards_.push_back(sixth);
    EXPECT_EQ(Named("the middle card"), CardId(3));   // (6 + 1) / 2
    // Background 2 now holds cards 4, 5 and 6, so (3 + 1) / 2 picks its second card.
    EXPECT_EQ(Named("the middle card of bkgnd 2"), CardId(5));   // of three
    // A fixed seed makes the draws repeat from run to run. The check below does not depend on
    // which cards come out, only on their being cards of background 1.
    SetRandomSeed(7);
    // Twenty draws among three cards give a choice that strays outside the background a good
    // chance to show.
    for (int i = 0; i < 20; ++i) {
        int32_t error = 0;
        ObjectHandle any = Resolve("any card of bkgnd 1", &error);
        ASSERT_EQ(error, 0);
        EXPECT_TRUE(any == cards_[0] || any == cards_[1] || any == cards_[2]);
        Release(any);
    }
}

TEST_F(ObjectReferencesTest, BackgroundsAndStacks) {
    // With the current card on background 2, the bare word, "this" and the last one all mean the
    // second, while next wraps and previous steps back, both to the first.
    SetThisCardObject(cards_[3]);   // on background 2
    EXPECT_EQ(Named("bkgnd 1"), Bkgd(bg1_));
    EXPECT_EQ(Named("bg 2"), Bkgd(bg2_));
    EXPECT_EQ(Named("background \"first\""), Bkgd(bg1_));
    EXPECT_EQ(Named("bkgnd"), Bkgd(bg2_));
    EXPECT_EQ(Named("this bkgnd"), Bkgd(bg2_));
    EXPECT_EQ(Named("next bkgnd"), Bkgd(bg1_));   // wraps
    EXPECT_EQ(Named("prev bg"), Bkgd(bg1_));
    EXPECT_EQ(Named("the last bkgnd"), Bkgd(bg2_));
    EXPECT_EQ(Named("bkgnd id " + std::to_string(IdOf(bg1_))), Bkgd(bg1_));
    EXPECT_EQ(Named("bkgnd 1 of stack \"Refs.sta\""), Bkgd(bg1_));
    EXPECT_EQ(Named("bkgnd 3"), "error 97");
    EXPECT_EQ(Named("bkgnd \"third\""), "error 97");
    EXPECT_EQ(Named("this stack"), "stack " + std::to_string(IdOf(stack_)));
    EXPECT_EQ(Named("stack"), "stack " + std::to_string(IdOf(stack_)));
    int32_t error = 0;
    ObjectHandle stack = Resolve("stack \"Refs.sta\"", &error);
    EXPECT_EQ(error, 0);
    // The very handle of the open stack must come back, not a second object for the same file.
    EXPECT_EQ(stack, stack_);
    Release(stack);
    // A missing stack asks where it is; the chosen file is opened.
    g_answerWhereIs = true;
    // The double's answer leads to a file that is already open, so the result can again be
    // compared with stack_ even though the script asked for another name.
    g_whereIsPath = (folder_ / "Refs.sta").string();
    stack = Resolve("stack \"Elsewhere\"", &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(stack, stack_);
    Release(stack);
    // Exactly one dialog so far: the lookup of "Refs.sta" earlier in this test needed none.
    ASSERT_EQ(g_askedTitles.size(), 1u);
    EXPECT_EQ(g_askedTitles[0], "Where is Elsewhere ?");
    // Quietly: no dialog, 96.
    bool quiet = SetQuietStackLookup(true);
    // The dialog double is still set to answer, so error 96 shows that the quiet mode skips asking
    // altogether instead of asking and ignoring the reply.
    EXPECT_EQ(Named("stack \"Elsewhere\""), "error 96");
    // The setter returned the former mode, which is put back because this switch is not part of
    // the table that SetUp resets.
    SetQuietStackLookup(quiet);
    EXPECT_EQ(g_askedTitles.size(), 1u);
}

TEST_F(ObjectReferencesTest, MarkedCardsRecentAndCardOfMeOrTarget) {
    // Marks cards 2 and 4, one on each background, so that counting marked cards differs from
    // counting cards both in the stack and within a background.
    _GTN_SETCARDMARKED(cards_[1], 1);
    _GTN_SETCARDMARKED(cards_[3], 1);
    EXPECT_EQ(Named("marked card 1"), CardId(2));
    EXPECT_EQ(Named("marked card 2"), CardId(4));
    EXPECT_EQ(Named("marked card 3"), "error 98");
    // The search starts at card 1, which is unmarked, and stops at the first marked card after it.
    EXPECT_EQ(Named("next marked card"), CardId(2));
    EXPECT_EQ(Named("the last marked card"), CardId(4));
    EXPECT_EQ(Named("first marked card of bkgnd 2"), CardId(4));
    EXPECT_EQ(Eval("the number of marked cards"), "2");
    // Background 2 holds cards 4 and 5, of which only card 4 is marked.
    EXPECT_EQ(Eval("the number of marked cards of bkgnd 2"), "1");
    // The environment has no historyCard callback in this test, and that is reported like a card
    // that does not exist.
    EXPECT_EQ(Named("recent card"), "error 98");   // no history here
    EXPECT_EQ(Named("back"), "error 98");
    g_me = cards_[2];
    EXPECT_EQ(Named("card of me"), CardId(3));
    EXPECT_EQ(Named("me"), CardId(3));
    g_target = cards_[4];
    EXPECT_EQ(Named("the target"), CardId(5));
    EXPECT_EQ(Named("target"), CardId(5));
    EXPECT_EQ(Named("card of the target"), CardId(5));
    // A background is a valid target, but it does not settle which card is meant, so "card of the
    // target" fails with 98 although the target itself is set.
    g_target = bg2_;
    EXPECT_EQ(Named("card of the target"), "error 98");
    g_me = nullptr;
    g_target = nullptr;
    // With the handles empty each word has its own error: 59 for me, 58 for the target and 57 for
    // the selected object.
    EXPECT_EQ(Named("me"), "error 59");
    EXPECT_EQ(Named("the target"), "error 58");
    EXPECT_EQ(Named("the selectedobject"), "error 57");
    EXPECT_EQ(Named("the selection"), "error 72");   // no object of the any-object kinds
}

TEST_F(ObjectReferencesTest, CountingAndExistence) {
    // The relative number counts within the background, so card 4 is 1 there and 4 in the stack. A
    // specifier stops before an operator: "there is a card 2 and 1 = 1" tests card 2 first and
    // then joins the two truths. An absent thing makes "there is a" false, but counting inside an
    // absent owner raises its error.
    const std::pair<const char*, const char*> cases[] = {
        {"the number of cards", "5"},
        {"number of cards", "5"},
        {"the number of cards of bkgnd 2", "2"},
        {"the number of cards in bg \"first\"", "3"},
        {"the number of cards of stack \"Refs.sta\"", "5"},
        {"the number of bkgnds", "2"},
        {"the number of backgrounds of this stack", "2"},
        {"the number of cards + 1", "6"},
        {"there is a card 5", "true"},
        {"there is a card 6", "false"},
        {"there is no card 6", "true"},
        {"there is a card \"delta\"", "true"},
        {"there is a bkgnd 3", "false"},
        {"there is a stack \"Refs.sta\"", "true"},
        {"there is a stack \"nothing here\"", "false"},
        {"there is a card 2 and 1 = 1", "true"},
        {"the relative number of card 4", "1"},
        {"the number of card 4", "4"},
        {"the number of card \"delta\"", "4"},
        {"the number of this card", "1"},
        {"the number of bkgnd 2", "2"},
        {"the number of card 4 + 1", "5"},
        {"the number of frogs", "error 110"},
        {"the number of card 9", "error 98"},
        {"the number of cards of bkgnd 7", "error 97"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // The table asks whether a stack exists that does not. That question has to be answered
    // without putting a dialog in front of the user.
    EXPECT_TRUE(g_askedTitles.empty());
    // Errors inside a specifier leave no operands behind.
    EXPECT_EQ(Eval("the number of cards of bkgnd (1/0)"), "error 70");
    // Only a missing object turns into "false". A failure while working out which object is meant,
    // here a division by zero, still comes through as its own error.
    EXPECT_EQ(Eval("there is a card (1/0)"), "error 70");
    EXPECT_EQ(Eval("there is a card id \"x\""), "error 69");
    // A raised error leaves the evaluator in mid-expression. Both depths must be back at zero, or
    // later evaluations would run on top of leftovers.
    EXPECT_EQ(OperandStackDepth(), 0u);
    EXPECT_EQ(EvaluationDepth(), 0);
    // With no current card there is no stack to look in. The existence test can answer that with
    // "false", but a count has no number to give and raises 98.
    SetThisCardObject(nullptr);
    EXPECT_EQ(Eval("there is a card 1"), "false");
    EXPECT_EQ(Eval("the number of cards"), "error 98");
}

TEST_F(ObjectReferencesTest, ObjectOrValueReadsLiteralsAndTheTextOfValues) {
    // Like Resolve, but through the entry point that also accepts an expression whose text is a
    // reference. The object stays null both on an error and when the text names nothing, so the
    // error tells the two apart.
    auto run = [&](const std::string& text, int32_t* error, bool* atEnd) {
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        ObjectHandle object = nullptr;
        *error = TryResolveObjectOrValue(&object);
        *atEnd = TheTokenState.tokenCode == kTokenEndOfLine;
        return object;
    };
    int32_t error = 0;
    bool atEnd = false;
    ObjectHandle o = run("card 3", &error, &atEnd);
    EXPECT_EQ(o, cards_[2]);
    EXPECT_TRUE(atEnd);
    Release(o);
    // The && operator joins with a space, so the value is the text "card 4", which is then read as
    // a reference of its own.
    o = run("(\"card\" && 4)", &error, &atEnd);
    EXPECT_EQ(o, cards_[3]);
    EXPECT_TRUE(atEnd);
    Release(o);
    // The text of a variable.
    Counted name("refvar");
    ASSERT_EQ(SetVariableText(name, Counted("bkgnd \"second\""), true), 0);
    ASSERT_EQ(Eval("the number of cards"), "5");
    // The words do form a reference, so a missing card is an error here. It is not the quiet null
    // that a text naming nothing gets below.
    o = run("card 9", &error, &atEnd);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(error, 98);
    // Nothing named: null, the scanner where it was.
    Line line("\"no such thing\" + 1");
    {
        ScannerPlace place;
        StartScanning(line.bytes.data());
        // Remembers where the first token begins. After a failed attempt the scanner must stand
        // there again, so that a caller can still read the same words in another way.
        const unsigned char* start = TokenStart();
        EXPECT_EQ(ResolveObjectOrValue(), nullptr);
        EXPECT_EQ(TokenStart(), start);
    }
    // Stacks need the word "stack" here: a bare text opens nothing.
    o = run("\"Refs.sta\"", &error, &atEnd);
    EXPECT_EQ(o, nullptr);
    EXPECT_TRUE(g_askedTitles.empty());
    o = run("stack \"Refs.sta\"", &error, &atEnd);
    EXPECT_EQ(o, stack_);
    Release(o);
}

// The handler is stored only on card 3. The global is therefore filled only if the message reaches
// that card, although the current card is card 1.
TEST_F(ObjectReferencesTest, SendGoesToTheCardNamed) {
    // A handler on card 3 that leaves its card's name in a global.
    std::string script = "on hello\r global heard\r put \"card three\" into heard\rend hello\r";
    Handle text = AllocHandle(uint32_t(script.size()));
    // The block is locked while its address is in use and unlocked as soon as the copy is done.
    std::memcpy(LockHandle(text), script.data(), script.size());
    UnlockHandle(text);
    Send<intptr_t(Handle)>(cards_[2], kSelSetScript, text);
    FreeHandle(text);
    // RunCommandText returns the error number of the line, with 0 for success, so the failing
    // sends below can be checked in the same way.
    EXPECT_EQ(RunCommandText("send \"hello\" to card 3"), 0);
    unsigned char line[256] = {};
    // The first argument selects the globals, where the handler left the text. The buffer has room
    // for the length byte and 255 characters.
    ASSERT_TRUE(GetVariableLine(true, Counted("heard"), 1, line));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line + 1), line[0]), "card three");
    EXPECT_EQ(RunCommandText("send \"hello\" to card \"gamma\""), 0);
    EXPECT_EQ(RunCommandText("send \"hello\" to card 9"), 98);
    EXPECT_EQ(RunCommandText("send \"hello\" to bkgnd 4"), 97);
}

TEST_F(ObjectReferencesTest, GoDestinationsFromLiteralsValuesAndTheRestOfTheLine) {
    // Returns the destination with its reference, which the caller releases. The second argument
    // is passed through and decides whether a background or stack is replaced by its first card.
    auto go = [&](const std::string& text, bool firstCard, int32_t* error) {
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        ObjectHandle destination = nullptr;
        *error = TryResolveGoDestination(&destination, firstCard);
        // Text left over turns the error into -1, which matches neither the expected 0 nor an
        // error id, so the row fails.
        if (destination != nullptr && TheTokenState.tokenCode != kTokenEndOfLine) *error = -1;
        return destination;
    };
    // The variables hold pieces of references. "which of owner" reads as "card 2" of "bkgnd 2" and
    // leads to card 5, so the value and its owner may each come from a variable.
    ASSERT_EQ(SetVariableText(Counted("where"), Counted("card 3"), false), 0);
    ASSERT_EQ(SetVariableText(Counted("which"), Counted("card 2"), false), 0);
    ASSERT_EQ(SetVariableText(Counted("owner"), Counted("bkgnd 2"), false), 0);
    struct GoCase {
        const char* text;
        // With true, "bkgnd 2" leads to card 4 and the stack to card 1. With false the background
        // or the stack itself comes back.
        bool firstCard;
        int card;   // 1-5, 0 the second background, -1 the stack; or an error id
    };
    const GoCase cases[] = {
        {"card 3", true, 3},
        {"next card", true, 2},
        {"where", true, 3},
        {"which of bkgnd 2", true, 5},
        {"which of owner", true, 5},
        {"bkgnd 2", true, 4},
        {"bkgnd 2", false, 0},
        {"stack \"Refs.sta\"", true, 1},
        {"stack \"Refs.sta\"", false, -1},
        {"card 9", true, 98},
    };
    for (const GoCase& c : cases) {
        int32_t error = 0;
        ObjectHandle destination = go(c.text, c.firstCard, &error);
        // Same split at 40 as in the card table. The values 0 and -1 stay below it and stand for
        // the second background and the stack.
        if (c.card >= 40) {
            EXPECT_EQ(destination, nullptr) << c.text;
            EXPECT_EQ(error, c.card) << c.text;
        } else {
            ObjectHandle expected = c.card > 0 ? static_cast<ObjectHandle>(cards_[size_t(c.card - 1)])
                                    : c.card == 0 ? static_cast<ObjectHandle>(bg2_)
                                                  : static_cast<ObjectHandle>(stack_);
            EXPECT_EQ(error, 0) << c.text;
            EXPECT_EQ(destination, expected) << c.text;
        }
        // Also runs for the failing row, where the destination is null.
        Release(destination);
    }
    int32_t error = 0;
    // None of the rows may have asked for a stack. Checking this first makes sure that the single
    // title counted below comes from the text that follows.
    EXPECT_TRUE(g_askedTitles.empty());
    // Read as a stack that is not there: asked for, and the cancel raises 43.
    EXPECT_EQ(go("\"nowhere at all\"", true, &error), nullptr);
    EXPECT_EQ(error, kErrSilentAbort);
    EXPECT_TRUE(WasStackSearchCancelled());
    ASSERT_EQ(g_askedTitles.size(), 1u);
    EXPECT_EQ(g_askedTitles[0], "Where is nowhere at all ?");
}

// The card history and the active model of a double.
std::vector<ObjectHandle> g_history;   // [0] one step back, [1] one step forth
// Borrowed like g_me. While it is null the callback exists but answers that nothing is selected.
ObjectHandle g_active = nullptr;
// A negative step goes back and anything else goes forth. Both entries of g_history must be
// present while this callback is installed, since the index is not checked; an entry may be null.
ObjectHandle HistoryCard(int32_t step) {
    ObjectHandle card = step < 0 ? g_history[0] : g_history[1];
    Retain(card);
    return card;
}
ObjectHandle ActiveModel() {
    Retain(g_active);
    return g_active;
}

TEST_F(ObjectReferencesTest, HistorySelectionAndOpenModes) {
    // Going back leads to card 4 and going forth to card 2. These differ from each other and from
    // the current card 1, so a mixed-up direction would show.
    g_history = {cards_[3], cards_[1]};
    g_environment.historyCard = &HistoryCard;
    EXPECT_EQ(Named("back"), CardId(4));
    EXPECT_EQ(Named("recent card"), CardId(4));
    EXPECT_EQ(Named("forth"), CardId(2));
    // A history that answers null gives the same 98 as having no history callback at all.
    g_history = {nullptr, nullptr};
    EXPECT_EQ(Named("back"), "error 98");
    // The callback is taken out before the list is emptied, because HistoryCard reads the entries
    // without looking at the size.
    g_environment.historyCard = nullptr;
    g_history.clear();

    g_environment.activeModel = &ActiveModel;
    // The callback is installed but still answers null, which gives the same error 57 as having no
    // callback.
    EXPECT_EQ(Named("the selectedobject"), "error 57");
    g_active = cards_[2];
    EXPECT_EQ(Named("the selected object"), CardId(3));
    EXPECT_EQ(Named("selectedobject"), CardId(3));
    Line line("the selection");
    {
        ScannerPlace place;
        StartScanning(line.bytes.data());
        int16_t kind = -1;
        // The selection resolves through the container entry point. The any-object entry point
        // used by Named refuses the same words with error 72.
        ObjectHandle selection = ResolveContainerObject(&kind);
        EXPECT_EQ(selection, cards_[2]);
        // The kind starts as -1, so this also proves that the call filled it in.
        EXPECT_EQ(kind, kContainerSelection);
        Release(selection);
    }
    g_active = nullptr;
    g_environment.activeModel = nullptr;

    // "readonly" belongs to a stack reference written with the word "stack".
    Line readOnly("stack \"Refs.sta\" readonly");
    {
        ScannerPlace place;
        StartScanning(readOnly.bytes.data());
        DescriptorLevel level;
        EXPECT_EQ(ParseStackReference(&level, false), kParsed);
        EXPECT_EQ(level.qualifier, kStackReadOnly);
        EXPECT_EQ(TheTokenState.tokenCode, kTokenEndOfLine);
    }
    Line bare("\"Refs.sta\" readonly");
    {
        ScannerPlace place;
        StartScanning(bare.bytes.data());
        DescriptorLevel level;
        // The bare name is parsed with success, but the mode word is left unread: the level stays
        // read-write and "readonly" is still the current token.
        EXPECT_EQ(ParseStackReference(&level, false), kParsed);
        EXPECT_EQ(level.qualifier, kStackReadWrite);
        // The text is a counted string, with 8 as the length of "readonly".
        EXPECT_TRUE(TokenIsWord(reinterpret_cast<const unsigned char*>("\x08readonly")));
        // Once switched on, a bare name may be followed by a mode word too. The call returns the
        // former setting for the restore below.
        bool previous = SwapStackModeWords(true);
        // The earlier parse moved the scanner forward, so the same text has to be started again
        // from its first byte.
        StartScanning(bare.bytes.data());
        EXPECT_EQ(ParseStackReference(&level, false), kParsed);
        EXPECT_EQ(level.qualifier, kStackReadOnly);
        SwapStackModeWords(previous);
        // Sets the mode that a reference without a mode word receives, seen below where "stack
        // \"x\"" comes out read-only.
        int32_t mode = SetStackOpenMode(kStackReadOnly);
        StartScanning(bare.bytes.data());
        // The true demands the word "stack" in front. A bare name is then not this kind of
        // reference at all, and not a faulty one.
        EXPECT_EQ(ParseStackReference(&level, true), kNotThisKind);
        Line named("stack \"x\"");
        StartScanning(named.bytes.data());
        EXPECT_EQ(ParseStackReference(&level, true), kParsed);
        EXPECT_EQ(level.qualifier, kStackReadOnly);
        // Puts the former default back, since it would otherwise apply to later stack references
        // as well.
        SetStackOpenMode(mode);
    }
}

// ---- Card parts ------------------------------------------------------------------------

intptr_t Button_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.chunkClass = TextChunkClass;   // text by characters, words, items and lines
    // The layer meant when a script names none: "button 1" is looked for on the card, while "bkgnd
    // button 1" has to say so.
    data->defaultLayer = kCardLayer;
    // The literal is split because "b" is a hexadecimal digit: joined together, "\x06b" would be
    // read as one escape. The first byte is the length of the name.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x06" "button"), nullptr, nullptr, nullptr);
    return 0;
}
// Differs from the button class in its name and default layer only, and that layer is why "field
// 1" and "card field 1" name different parts in the tests.
intptr_t Field_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.chunkClass = TextChunkClass;   // text by characters, words, items and lines
    // A field named without a layer is looked for on the background.
    data->defaultLayer = kBackgroundLayer;
    // Split for the same reason as the button's name, since "f" is a hexadecimal digit too.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x05" "field"), nullptr, nullptr, nullptr);
    return 0;
}
using test_support::NewPartClass;

// Card 1 holds card buttons "OK" and "Cancel" and a card field "note";
// background 1 holds the fields "name" and "city", shared; card 4 (on
// background 2) a button "far".
class PartReferencesTest : public ObjectReferencesTest {
protected:
    void SetUp() override {
        ObjectReferencesTest::SetUp();
        button_ = NewPartClass<&Button_InitClass>(ClassIdOf("TBtn"));
        field_ = NewPartClass<&Field_InitClass>(ClassIdOf("TFld"));
        ASSERT_NE(button_, nullptr);
        ASSERT_NE(field_, nullptr);
        // Makes the word known to the reference grammar, so that "button 1" is read as a part of
        // this class. Until then the class exists but no script word leads to it.
        RegisterClassName(Counted("button"), button_);
        RegisterClassName(Counted("field"), field_);
        // Creation order sets the numbers: OK is button 1, Cancel is button 2, and among all parts
        // of the card "note" is the third.
        ok_ = NewCardPart(cards_[0], button_, "OK");
        cancel_ = NewCardPart(cards_[0], button_, "Cancel");
        note_ = NewCardPart(cards_[0], field_, "note");
        name_ = NewBackgroundPart(bg1_, cards_[0], "name");
        city_ = NewBackgroundPart(bg1_, cards_[0], "city");
        far_ = NewCardPart(cards_[3], button_, "far");
        for (ObjectHandle part : {ok_, cancel_, note_, name_, city_, far_}) ASSERT_NE(part, nullptr);
        // Turns on shared data for both background fields, before any test puts text into them.
        for (ObjectHandle part : {name_, city_})
            Send<PartSetSharedDataMethod>(part, kSelSetSharedData, uint8_t(1), static_cast<ObjectHandle>(nullptr),
                                          uint8_t(0));
    }
    // Sends the create message to the card itself. The second argument is 0 here, whereas a
    // background part is told the card it is made on.
    ObjectHandle NewCardPart(ObjectHandle card, ClassRecord* cls, const std::string& name) {
        return Hold<void>(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
            card, kSelCreateSubObject, cls, intptr_t(0), Counted(name).bytes, int32_t(-1), uint8_t(0)));
    }
    // The message goes to the background, which makes the field lie on that layer, and the card is
    // passed along. The class is fixed to the field class because no test needs another one there.
    ObjectHandle NewBackgroundPart(ObjectHandle background, ObjectHandle card, const std::string& name) {
        return Hold<void>(Send<intptr_t(ClassRecord*, ObjectHandle, const unsigned char*, int32_t, uint8_t)>(
            background, kSelCreateSubObject, field_, card, Counted(name).bytes, int32_t(-1), uint8_t(0)));
    }
    std::string NameOf(ObjectHandle object) {
        unsigned char name[256] = {};
        Send<GetTextMethod>(object, kSelGetName, name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    // The name of the part a reference names, or the error.
    std::string Part(const std::string& text) {
        int32_t error = 0;
        bool whole = false;
        ObjectHandle object = Resolve(text, &error, &whole);
        if (error != 0) return "error " + std::to_string(error);
        // The name is taken while the reference is still held, since the part must not be touched
        // after the Release below.
        std::string answer = NameOf(object);
        if (!whole) answer += " (not all read)";
        Release(object);
        return answer;
    }

    ClassRecord* button_ = nullptr;
    ClassRecord* field_ = nullptr;
    ObjectHandle ok_ = nullptr, cancel_ = nullptr, note_ = nullptr, name_ = nullptr, city_ = nullptr, far_ = nullptr;
};

// Shows how layer, class and owner combine. Names match whatever the case of the letters, so
// "cancel" finds "Cancel". "field 1 of card 4" fails with 99 because background 2 has no fields,
// but for "button 1 of card 9" the missing card is reported first, with 98.
TEST_F(PartReferencesTest, PartsByLayerNumberNameIdAndOwner) {
    const std::pair<std::string, std::string> cases[] = {
        {"button 1", "OK"},
        {"button 2", "Cancel"},
        {"card button 2", "Cancel"},
        {"button \"cancel\"", "Cancel"},
        {"the last button", "Cancel"},
        {"the first button", "OK"},
        {"button -2", "Cancel"},
        {"field 1", "name"},                  // fields lie on the background by default
        {"bkgnd field 2", "city"},
        {"field \"city\"", "city"},
        {"card field 1", "note"},
        {"card field \"note\"", "note"},
        {"button 1 of card 4", "far"},
        {"button \"far\" of card \"delta\" of bkgnd 2", "far"},
        {"bkgnd field 1 of card 2", "name"},
        {"field 1 of card 2", "name"},
        {"the first part", "OK"},
        {"part 3", "note"},
        {"card part 2", "Cancel"},
        {"button 3", "error 99"},
        {"button \"none\"", "error 99"},
        {"bkgnd button 1", "error 99"},
        {"field 1 of card 4", "error 99"},
        {"button 1 of card 9", "error 98"},
        {"button id " + std::to_string(IdOf(cancel_)), "Cancel"},
        {"card field id " + std::to_string(IdOf(note_)), "note"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Part(text), expected) << text;
}

TEST_F(PartReferencesTest, CountsContainersMeAndExistence) {
    // Without a layer, "parts" counts those of the card: OK, Cancel and note make 3, and the
    // background adds 2 only when named. The number of a single part is its place among its own
    // kind on its layer, so field "city" is 2.
    const std::pair<const char*, const char*> cases[] = {
        {"the number of buttons", "2"},
        {"the number of card buttons", "2"},
        {"the number of bkgnd buttons", "0"},
        {"the number of fields", "2"},
        {"the number of card fields", "1"},
        {"the number of buttons of card 4", "1"},
        {"the number of parts", "3"},
        {"the number of card parts", "3"},
        {"the number of bkgnd parts", "2"},
        {"the number of button \"Cancel\"", "2"},
        {"the number of card field \"note\"", "1"},
        {"the number of field \"city\"", "2"},
        {"there is a button \"OK\"", "true"},
        {"there is a button 3", "false"},
        {"there is a field \"city\"", "true"},
        {"there is no card field 2", "true"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // Parts as containers.
    EXPECT_EQ(RunCommandText("put \"Ada\" into field \"name\""), 0);
    EXPECT_EQ(Eval("field 1"), "Ada");
    EXPECT_EQ(Eval("bkgnd field \"name\" & \"!\""), "Ada!");
    // The text becomes "Ada Lovelace": the put goes after the old content, and the leading space
    // is what makes the second word.
    EXPECT_EQ(RunCommandText("put \" Lovelace\" after field 1"), 0);
    EXPECT_EQ(Eval("word 2 of field 1"), "Lovelace");
    EXPECT_EQ(RunCommandText("put \"one two three\" into card field 1"), 0);
    EXPECT_EQ(Eval("the number of words of card field \"note\""), "3");
    EXPECT_EQ(Eval("card field 1"), "one two three");
    // A numbered button can only be a part, so a missing one is an error. The line does not fall
    // back to a variable as "put 6 into button" does.
    EXPECT_EQ(RunCommandText("put 1 into button 9"), 99);
    // Me as a container is a part; the card of me is its card.
    g_me = cancel_;
    EXPECT_EQ(Part("me"), "Cancel");
    EXPECT_EQ(Named("card of me"), CardId(1));
    EXPECT_EQ(RunCommandText("put \"pressed\" into me"), 0);
    // Cancel is button 2, so reading it by number proves that the text put into "me" went to that
    // part.
    EXPECT_EQ(Eval("button 2"), "pressed");
    g_me = cards_[0];
    // A card holds no text of its own, so it is refused as a destination although "me" itself
    // resolves.
    EXPECT_EQ(RunCommandText("put 1 into me"), kErrContainerExpected);
    g_me = nullptr;
    // The target: as a part its content, with "the" its name.
    g_target = ok_;
    // Without "the" the word is the part as a container. With "the" it reads as a description of
    // the part, and its content "hit" does not appear.
    EXPECT_EQ(RunCommandText("put \"hit\" into target"), 0);
    EXPECT_EQ(Eval("target"), "hit");
    EXPECT_EQ(Eval("the target"), "card button \"OK\"");
    g_target = nullptr;
}

// A destination word that begins no container goes straight to the variable;
// words that may begin one (card, field, menu, the selection) still try the
// references first and end as the variable or the error they always gave.
TEST_F(PartReferencesTest, DestinationWordsNamedLikeObjectWords) {
    // Hides the outer Case, whose single integer cannot hold an error together with a variable to
    // read back.
    struct Case {
        const char* line;
        int32_t error;
        const char* variable;   // a global read after the line, or null
        const char* value;
    };
    // The first three rows build on one another: total goes from 1 to "a1" to "a1b", so they have
    // to stay in this order. Words that could also name an object become variables when no
    // specifier follows, but selection, target and me keep their own errors 57, 58 and 59 while
    // nothing is set.
    const Case cases[] = {
        {"put 1 into total", 0, "total", "1"},
        {"put \"a\" before total", 0, "total", "a1"},
        {"put \"b\" after total", 0, "total", "a1b"},
        {"put 2 into card", 0, "card", "2"},
        {"put 3 into cd", 0, "cd", "3"},
        {"put 4 into bkgnd", 0, "bkgnd", "4"},
        {"put 5 into field", 0, "field", "5"},
        {"put 6 into button", 0, "button", "6"},
        {"put 7 into part", 0, "part", "7"},
        {"put 8 into menu", 0, "menu", "8"},
        {"put 9 into menuitem", 0, "menuitem", "9"},
        {"put 10 into stack", 0, "stack", "10"},
        {"put 11 into window", 0, "window", "11"},
        {"put 12 into selection", 57, nullptr, nullptr},
        {"put 13 into target", 58, nullptr, nullptr},
        {"put 14 into me", 59, nullptr, nullptr},
        {"put 15 into field 1", 0, nullptr, nullptr},
        {"put 16 into msg", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The error is checked for every row, also for those that leave no variable to look at.
        EXPECT_EQ(RunCommandText(c.line), c.error) << c.line;
        if (c.variable == nullptr) continue;
        unsigned char text[256] = {};
        ASSERT_TRUE(GetVariableLine(true, Counted(c.variable).bytes, 1, text)) << c.line;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.value) << c.line;
    }
}

intptr_t Picture_InitClass(ClassRecord* cls) {
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x07picture"), nullptr, nullptr, nullptr);
    return 0;
}

TEST_F(PartReferencesTest, PartNumbersSkipTheCanvasWhileOrdinalsCountIt) {
    // The program's canvas class once it is registered, else a stand-in.
    ClassRecord* canvas = _GTN_GETCLASSPTR(kClassIdCanvas);
    // Registered under the same class id as the real canvas, because that id is what the numbering
    // is expected to recognise.
    if (canvas == nullptr) canvas = NewPartClass<&Picture_InitClass>(kClassIdCanvas);
    ASSERT_NE(canvas, nullptr);
    // Made before the button, so it is first in creation order. That is the position in which
    // counting it or skipping it gives different answers.
    ObjectHandle picture = NewCardPart(cards_[1], canvas, "paint");
    ObjectHandle go = NewCardPart(cards_[1], button_, "go");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(go, nullptr);
    SetThisCardObject(cards_[1]);
    // The plain number passes over "paint" and reaches "go", while the ordinal counts every part.
    // Skipping also leaves only one part to number, so "part 2" is an error.
    EXPECT_EQ(Part("part 1"), "go");
    EXPECT_EQ(Part("the first part"), "paint");
    EXPECT_EQ(Part("part 2"), "error 99");
    SetThisCardObject(cards_[0]);
    EXPECT_EQ(Part("part 1"), "OK");   // no canvas here
}

// ---- Menus over a double of the application's menu bars ----------------------------------

// A menu bar, menu or item: its name, its children, and for an item its submenu.
struct MenuNode {
    std::string name;
    std::vector<ObjectHandle> children;
    // Null means a plain item. A name may lead to a menu inside another one only through an item
    // that has this set.
    ObjectHandle submenu = nullptr;
};
// Holds the whole tree outside the objects, keyed by handle, so the menu objects need no fields of
// their own.
std::map<ObjectHandle, MenuNode> g_menuNodes;
ObjectHandle g_systemBar = nullptr;

// The index counts from 0 and a null answer means no such child, which the script sees as error
// 101 for a menu and 100 for an item. The child is retained for the caller.
intptr_t Menu_ByNumber(ObjectHandle self, ClassRecord*, intptr_t, int32_t index) {
    const MenuNode& node = g_menuNodes[self];
    if (index < 0 || size_t(index) >= node.children.size()) return 0;
    Retain(node.children[size_t(index)]);
    return reinterpret_cast<intptr_t>(node.children[size_t(index)]);
}
// Compares exactly, with upper and lower case kept apart, and the first match in order wins.
intptr_t Menu_ByName(ObjectHandle self, ClassRecord*, intptr_t, const unsigned char* name) {
    std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
    for (ObjectHandle child : g_menuNodes[self].children)
        if (g_menuNodes[child].name == wanted) {
            Retain(child);
            return reinterpret_cast<intptr_t>(child);
        }
    return 0;
}
// The double knows no ids, so a lookup by id finds nothing.
intptr_t Menu_ById(ObjectHandle, ClassRecord*, intptr_t, uint32_t) { return 0; }
intptr_t Menu_Count(ObjectHandle self, ClassRecord*) { return intptr_t(g_menuNodes[self].children.size()); }
// Answers null for an item without a submenu. That is how "menu \"Quit\" of menu \"File\"" ends in
// error 101 even though the item exists.
intptr_t Menu_SubMenu(ObjectHandle self) {
    ObjectHandle sub = g_menuNodes[self].submenu;
    Retain(sub);
    return reinterpret_cast<intptr_t>(sub);
}
// The system bar and the current bar are the same tree here. For the other kinds there is no bar,
// which the tests see as error 128.
ObjectHandle Menubar(int32_t kind) {
    if (kind != kMenubarSystem && kind != kMenubarCurrent) return nullptr;
    Retain(g_systemBar);
    return g_systemBar;
}

// Fixture with a small menu tree made of real objects that answer the sub-object messages, so the
// resolver walks it as it would the application's menus.
class MenuReferencesTest : public ObjectReferencesTest {
protected:
    void SetUp() override {
        ObjectReferencesTest::SetUp();
        MethodBinding methods[] = {
            Bind<&Menu_ByNumber>(kSelGetSubObjectByNumber),
            Bind<&Menu_ByName>(kSelGetSubObjectByName),
            Bind<&Menu_ById>(kSelGetSubObjectByID),
            Bind<&Menu_Count>(kSelGetSubObjectCount),
            Bind<&Menu_SubMenu>(SelectorOf("GetSubMenu")),
        };
        // A subclass of the plain object with nothing but the common header in each instance. What
        // sets it apart is the methods bound above, which look everything up in g_menuNodes.
        menuClass_ = _GTN_NEWCLASS2(ClassIdOf("TMnu"), _CTN_OBJECT, kObjectClassDataSize, 5, 0, sizeof(ObjectHeader),
                                    0, methods, nullptr);
        ASSERT_NE(menuClass_, nullptr);
        // The system bar: "File" (New, Recent with the submenu "Recent" of
        // one.sta and two.sta, Quit) and "Edit" (Undo).
        g_systemBar = Node("", nullptr);
        ObjectHandle file = Node("File", g_systemBar);
        Node("New", file);
        ObjectHandle recentItem = Node("Recent", file);
        Node("Quit", file);
        // A second node with the same name as the item. It has no parent, so the bar still counts
        // two menus, and it is reached only through the item's submenu link.
        ObjectHandle recent = Node("Recent", nullptr);
        Node("one.sta", recent);
        Node("two.sta", recent);
        g_menuNodes[recentItem].submenu = recent;
        ObjectHandle edit = Node("Edit", g_systemBar);
        Node("Undo", edit);
        // Set after the base SetUp, which would otherwise wipe it when it clears the table.
        g_environment.menubar = &Menubar;
    }
    // The tree's objects are released and its map emptied before the base closes the stack. The
    // bar's handle is only borrowed from made_ and therefore just set to null.
    void TearDown() override {
        for (ObjectHandle made : made_) Release(made);
        made_.clear();
        g_menuNodes.clear();
        g_systemBar = nullptr;
        ObjectReferencesTest::TearDown();
    }
    // Children are appended, so the order of the calls is the order in the menu and decides the
    // numbers. The made_ list owns the node; the tree's own links add no reference.
    ObjectHandle Node(const std::string& name, ObjectHandle parent) {
        ObjectHandle node = NewObject(menuClass_);
        made_.push_back(node);
        g_menuNodes[node].name = name;
        if (parent != nullptr) g_menuNodes[parent].children.push_back(node);
        return node;
    }
    std::string Menu(const std::string& text) {
        int32_t error = 0;
        bool whole = false;
        ObjectHandle object = Resolve(text, &error, &whole);
        if (error != 0) return "error " + std::to_string(error);
        // Looks with count first, since indexing the map with an unknown handle would add an empty
        // node. An object outside the tree prints as "?".
        std::string answer = g_menuNodes.count(object) ? g_menuNodes[object].name : "?";
        if (!whole) answer += " (not all read)";
        Release(object);
        return answer;
    }
    ClassRecord* menuClass_ = nullptr;
    std::vector<ObjectHandle> made_;
};

TEST_F(MenuReferencesTest, MenusAndItemsOfTheMenuBars) {
    // Each "of" goes one step further out: "menuitem 2 of menu \"Recent\" of menu 1" finds File,
    // then the submenu of its Recent item, then two.sta. A menu without an owner is looked for on
    // the bar, but an item without a menu is refused with 129.
    const std::pair<const char*, const char*> cases[] = {
        {"menu 1", "File"},
        {"menu \"Edit\"", "Edit"},
        {"the last menu", "Edit"},
        {"menu 1 of system", "File"},
        {"menuitem 2 of menu 1", "Recent"},
        {"menuitem \"Quit\" of menu \"File\"", "Quit"},
        {"menu \"Recent\" of menu \"File\"", "Recent"},
        {"menuitem 2 of menu \"Recent\" of menu 1", "two.sta"},
        {"the last menuitem of menu 2", "Undo"},
        {"menu 3", "error 101"},
        {"menuitem 9 of menu 1", "error 100"},
        {"menu \"Quit\" of menu \"File\"", "error 101"},   // an item without a submenu
        {"menu 1 of global menubar", "error 128"},
        {"menuitem 1", "error 129"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Menu(text), expected) << text;
    EXPECT_EQ(Eval("the number of menus"), "2");
    EXPECT_EQ(Eval("the number of menuitems of menu \"File\""), "3");
    EXPECT_EQ(Eval("the number of menus of global menubar"), "error 128");
    Line line("menu \"Edit\"");
    ScannerPlace place;
    StartScanning(line.bytes.data());
    // The entry point that takes either an item or a menu. Given a menu it must return the menu
    // itself.
    ObjectHandle menu = ResolveMenuItemOrMenu();
    EXPECT_EQ(g_menuNodes[menu].name, "Edit");
    Release(menu);
}

TEST_F(PartReferencesTest, ObjectOrValueWithChunksAndIsA) {
    // Splits a text into the object and the pieces of its content that are meant. The list comes
    // back through the pointer, which the test passes in again for each run and frees once at the
    // end.
    auto run = [&](const std::string& text, ChunkList** chunks) {
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        ObjectHandle object = ResolveObjectOrValueWithChunks(chunks);
        EXPECT_EQ(TheTokenState.tokenCode, kTokenEndOfLine) << text;
        return object;
    };
    ChunkList* chunks = nullptr;
    ObjectHandle object = run("word 2 of card field 1", &chunks);
    EXPECT_EQ(object, note_);
    ASSERT_NE(chunks, nullptr);
    // The word is kept as a description beside the field and not looked up, so the field does not
    // need any text for this to work.
    EXPECT_EQ(CountChunkSpecs(chunks), 1);
    Release(object);
    object = run("button 1", &chunks);
    EXPECT_EQ(object, ok_);
    // A reference without a chunk reports none, and the entry from the run before must not linger
    // in the list.
    EXPECT_EQ(CountChunkSpecs(chunks), 0);
    Release(object);
    ASSERT_EQ(SetVariableText(Counted("where"), Counted("line 2 of bkgnd field \"city\""), false), 0);
    object = run("where", &chunks);
    // Both the chunk and the field come from the text in the variable, showing that a value is
    // split up just as a literal is.
    EXPECT_EQ(object, city_);
    EXPECT_EQ(CountChunkSpecs(chunks), 1);
    Release(object);
    FreeChunkList(chunks);
    // The text on the left is read as a reference and its object is tested against the class.
    // Naming nothing, as "button 3" does, is simply false, and a card is not a part.
    const std::pair<const char*, const char*> cases[] = {
        {"\"button 1\" is a button", "true"},
        {"\"button 3\" is a button", "false"},
        {"\"field 1\" is a button", "false"},
        {"\"field 1\" is a field", "true"},
        {"\"card field 1\" is not a field", "false"},
        {"\"button 1\" is a part", "true"},
        {"\"card 1\" is a part", "false"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
}

// ---- The grammar alone ----------------------------------------------------------------

class ReferenceGrammarTest : public ObjectReferencesTest {
protected:
    // Calls a parser directly and reports what it made of the text: the status, the number of
    // levels filled in, and the text it left unread.
    ParseStatus ParseAs(const std::string& text, ParseStatus (*parser)(DescriptorLevel*, int32_t*), int32_t* count,
                        std::string* rest) {
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        *count = 0;
        ParseStatus status = kNotThisKind;
        // The parsers raise their errors as exceptions, which are caught here so that a table of
        // expectations can go on to the next text.
        try {
            status = parser(descriptor_.levels, count);
        } catch (const ScriptError& error) {
            *rest = "error " + std::to_string(error.id);
            // A raised error is reported as kPartial, with "error n" in rest. That is how a test
            // tells it from a parser that merely gave up half way.
            return kPartial;
        }
        // Points into the Line above, so the remaining text is copied into rest before this
        // function ends.
        const unsigned char* at = TokenStart();
        *rest = TheTokenState.tokenCode == kTokenEndOfLine ? "" : std::string(reinterpret_cast<const char*>(at));
        // Takes off the return that Line added, so rest can be compared with plain text.
        if (!rest->empty() && rest->back() == '\r') rest->pop_back();
        return status;
    }
    // A member, so that tests can look into the levels after ParseAs has returned. ParseAs does
    // not clear it between texts, so only the levels below the returned count belong to the last
    // parse.
    ObjectDescriptor descriptor_{};
};

TEST_F(ReferenceGrammarTest, CardLevelsAndOwners) {
    int32_t count = 0;
    std::string rest;
    // The word stays a name of three letters, although script also knows "tab" as the constant for
    // a tab character.
    EXPECT_EQ(ParseAs("card tab", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].by, kByName);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(descriptor_.levels[0].name + 1), descriptor_.levels[0].name[0]),
              "tab");
    // A text that does not begin like a card is kNotThisKind, so another parser may try it. "the
    // foo" begins well and then fails, which is kPartial.
    EXPECT_EQ(ParseAs("go next", &ParseCardChain, &count, &rest), kNotThisKind);
    EXPECT_EQ(ParseAs("next", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].number, kOrdinalNext);
    EXPECT_EQ(ParseAs("the foo", &ParseCardChain, &count, &rest), kPartial);
    EXPECT_EQ(ParseAs("card 2 of bkgnd 3 of stack \"x\"", &ParseCardChain, &count, &rest), kParsed);
    // The levels run from the inside out: the card at 0, its background at 1 and the stack at 2.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(descriptor_.levels[1].classRecord, BackgroundClass);
    EXPECT_EQ(descriptor_.levels[2].classRecord, StackClass);
    EXPECT_EQ(ParseAs("card 2 of stack \"x\" readonly", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(count, 2);
    // The mode word is stored with the stack's own level and does not add a level, so the count
    // stays 2.
    EXPECT_EQ(descriptor_.levels[1].qualifier, kStackReadOnly);
    EXPECT_EQ(ParseAs("card of me", &ParseCardChain, &count, &rest), kParsed);
    // "me" is recorded as a qualifier on the card's level, to be looked up only when the reference
    // is resolved. No me is set in this test, and the parse still succeeds.
    EXPECT_EQ(descriptor_.levels[0].qualifier, kCardOfMe);
    EXPECT_EQ(ParseAs("card of the target", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kCardOfTarget);
    EXPECT_EQ(ParseAs("card of card window 2", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kCardOfWindow);
    // Unlike "me" and "the target", a window needs a specifier of its own and so takes a second
    // level.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ParseAs("marked card 2", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kCardMarked);
    EXPECT_EQ(ParseAs("recent card", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kCardRecent);
    // "recent" needs the word "card" after it, while "forth" is complete by itself.
    EXPECT_EQ(ParseAs("recent", &ParseCardChain, &count, &rest), kPartial);
    EXPECT_EQ(ParseAs("forth", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kCardForth);
    EXPECT_EQ(ParseAs("card id x", &ParseCardChain, &count, &rest), kPartial);
    EXPECT_EQ(rest, "error 69");
    // With this on, "in a" is not taken as the start of an owner. The card ends the reference and
    // the window phrase stays unread for whoever called.
    bool previous = SetInAEndsReference(true);
    EXPECT_EQ(ParseAs("card 2 in a new window", &ParseCardChain, &count, &rest), kParsed);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rest, "in a new window");
    SetInAEndsReference(previous);
}

TEST_F(ReferenceGrammarTest, PartsWindowsMenusAndSpecialWords) {
    ClassRecord* buttonClass = CardClass;   // any class stands in for the registry's "button" test
    (void)buttonClass;
    int32_t count = 0;
    std::string rest;
    EXPECT_EQ(ParseAs("part 2", &ParsePartReference, &count, &rest), kParsed);
    // A plain number after "part" gets its own way of counting, apart from the kByNumber that the
    // ordinal gives below. The canvas test relies on this difference.
    EXPECT_EQ(descriptor_.levels[0].by, kByPartNumber);
    // The word "part" names no class, so the level is flagged to accept parts of any kind.
    EXPECT_TRUE(descriptor_.levels[0].anyPart);
    EXPECT_EQ(ParseAs("the first part", &ParsePartReference, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].by, kByNumber);
    EXPECT_EQ(ParseAs("card part 1 of card 2", &ParsePartReference, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kLayerCard);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ParseAs("bkgnd obj \"x\" of card 3 of bkgnd 1", &ParsePartReference, &count, &rest), kParsed);
    EXPECT_EQ(descriptor_.levels[0].qualifier, kLayerBackground);
    EXPECT_EQ(count, 3);
    // "card" may open "card part", so "card 3" counts as begun and not finished, whereas "x"
    // cannot start a part at all.
    EXPECT_EQ(ParseAs("card 3", &ParsePartReference, &count, &rest), kPartial);
    EXPECT_EQ(ParseAs("part", &ParsePartReference, &count, &rest), kPartial);
    EXPECT_EQ(ParseAs("x", &ParsePartReference, &count, &rest), kNotThisKind);

    // A demanded kind of -1 accepts any window. Otherwise the words have to name the kind given.
    auto window = [&](const std::string& text, int32_t demanded, DescriptorLevel* level) {
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        return ParseWindowLevel(level, demanded);
    };
    DescriptorLevel level;
    EXPECT_EQ(window("window to", -1, &level), kParsed);
    // "to" is not a specifier, so the window stands alone and means the current one, as in a
    // command that goes on with "to".
    EXPECT_EQ(level.number, kOrdinalThis);
    EXPECT_EQ(window("card window 2", -1, &level), kParsed);
    EXPECT_EQ(level.qualifier, kWindowCard);
    EXPECT_EQ(level.number, 2);
    // The text is a sound window reference, but of the palette kind where a card window is
    // demanded.
    EXPECT_EQ(window("palette window \"tools\"", kWindowCard, &level), kPartial);
    EXPECT_EQ(window("script window 1", -1, &level), kParsed);
    EXPECT_EQ(level.qualifier, kWindowScript);

    EXPECT_EQ(ParseAs("menu 1", &ParseMenuChain, &count, &rest), kParsed);
    // With no owner given only the menu's own level is filled in. The bar is added as a level only
    // when the text names one.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ParseAs("menu 2 of menu \"File\" of global menubar", &ParseMenuChain, &count, &rest), kParsed);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(descriptor_.levels[2].qualifier, kMenubarGlobal);
    EXPECT_EQ(ParseAs("menu 1 of stack \"x\"", &ParseMenuChain, &count, &rest), kParsed);
    // The low 16 bits hold the kind of menu bar, and they are masked out because the qualifier can
    // carry more than that for a bar that belongs to a stack.
    EXPECT_EQ(descriptor_.levels[1].qualifier & 0xFFFF, kMenubarOfStack);
    EXPECT_EQ(ParseAs("menuitem 1", &ParseMenuItemReference, &count, &rest), kPartial);
    EXPECT_EQ(rest, "error 129");
    EXPECT_EQ(ParseAs("menuitem 3 of menu 1 of system", &ParseMenuItemReference, &count, &rest), kParsed);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(descriptor_.levels[2].qualifier, kMenubarSystem);

    auto words = [&](const std::string& text, ParseStatus (*parser)()) {
        Line line(text);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        ParseStatus status = parser();
        return status == kParsed && TheTokenState.tokenCode == kTokenEndOfLine ? kParsed : status;
    };
    EXPECT_EQ(words("the message box", &ParseMessageWindowWords), kParsed);
    EXPECT_EQ(words("msg", &ParseMessageWindowWords), kParsed);
    EXPECT_EQ(words("the tool window", &ParseToolWindowWords), kParsed);
    // The tool and message windows parse with their full words, but "pattern" alone is only the
    // start of such a name.
    EXPECT_EQ(words("pattern", &ParsePatternWindowWords), kPartial);
    EXPECT_EQ(words("selected part", &ParseSelectedObjectWords), kParsed);
    EXPECT_EQ(words("tarn", &ParseApplicationReference), kParsed);
    EXPECT_EQ(words("hypercard", &ParseApplicationReference), kParsed);
    // The word is unknown until AddApplicationAlias makes it one of the application's names, and
    // the same text then parses.
    EXPECT_EQ(words("lumbraapp", &ParseApplicationReference), kNotThisKind);
    AddApplicationAlias(Counted("lumbraapp"));
    EXPECT_EQ(words("lumbraapp", &ParseApplicationReference), kParsed);
    int32_t code = 0;
    Line style("the vertical scrollbar");
    {
        ScannerPlace place;
        StartScanning(style.bytes.data());
        EXPECT_EQ(ParseWindowStyle(&code), kParsed);
        EXPECT_EQ(code, 1);
    }
}

TEST_F(ObjectReferencesTest, FullExpressionSpecifiers) {
    // A factor by default: "card 1 + 1" is card 1, then "+ 1" is left.
    EXPECT_EQ(Named("card 1 + 1"), CardId(1) + " (not all read)");
    bool previous = SwapFullExpressionSpecifiers(true);
    // With the switch on the whole sum is the specifier, so 1 + 1 gives card 2 and nothing is left
    // unread.
    EXPECT_EQ(Named("card 1 + 1"), CardId(2));
    // The expression ends at "of", so this is card 2 counted within background 2, which is card 5
    // of the stack.
    EXPECT_EQ(Named("card 1 + 1 of bkgnd 2"), CardId(5));
    SwapFullExpressionSpecifiers(previous);
    // A separate switch from the one just restored. While it is on, 2 * 2 leads to card 4 and 3 -
    // 1 to background 2.
    previous = SetBackgroundExpressionSpecifier(true);
    EXPECT_EQ(Named("card 2 * 2"), CardId(4));
    EXPECT_EQ(Named("bkgnd 3 - 1"), Bkgd(bg2_));
    SetBackgroundExpressionSpecifier(previous);
}

TEST_F(ObjectReferencesTest, WindowsThroughTheEnvironment) {
    // One window showing card 2, which differs from the current card 1, so an answer taken from
    // the current card by mistake would show.
    g_windowCards = {cards_[1]};
    EXPECT_EQ(Named("card of card window 1"), CardId(2));
    EXPECT_EQ(Named("card of this card window"), CardId(2));
    // Cards wrap around to the start, but a lone window has no next one, and asking for it is an
    // error.
    EXPECT_EQ(Named("card of next card window"), "error 95");   // a single window
    g_windowCards = {cards_[1], cards_[3]};
    EXPECT_EQ(Named("card of next card window"), CardId(4));
    // With two windows the next and the previous one are both the other window, the one showing
    // card 4.
    EXPECT_EQ(Named("card of prev card window"), CardId(4));
    EXPECT_EQ(Named("card of card window 3"), "error 95");
    // The double reports windows for kinds 0 and 1 alone, so the two in the list do not help here.
    EXPECT_EQ(Named("script window 1"), "error 95");
}

}  // namespace
