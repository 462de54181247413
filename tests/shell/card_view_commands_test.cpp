// The card view's menu commands over a real stack: parts and cards through
// the clipboard, deletions and their undo (a cut last card brings its
// background back), new cards, backgrounds and parts, the warnings before a
// background or a stack goes, find, and Save As onto the stack's own file in
// another format with a failure injected at every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "commands/find_command.h"
#include "script/registries.h"
#include "objects/background_object.h"
#include "objects/component_base.h"
#include "objects/part_data.h"
#include "stackdb/text_search.h"
#include "platform/sys/clipboard.h"
#include "platform/util/errors.h"
#include "resources/modification_string_ids.h"
#include "script/error_texts.h"
#include "services/clipboard_formats.h"
#include "shell/app_globals.h"
#include "shell/card_view_operations.h"
#include "shell/window_handler.h"
#include "shell/undo_manager.h"
#include "stackdb/format/driver.h"
#include "stackdb/stack_format.h"

namespace {

using card_fixture::CardFixture;
using card_fixture::g_solidPartClass;
using test_support::Counted;

// What the doubles of the dialogs and windows saw.
struct Seen {
    // Title and text ids in the order the warnings were asked; a test can tell from the length
    // that a mode 0 query asked nothing.
    std::vector<std::pair<uint16_t, uint16_t>> warnings;
    bool confirm = true;
    std::string savePath;      // what the save dialog answers; empty: cancel
    uint32_t saveFormat = 0;
    uint16_t saveFlags = 0;
    // Each entry holds a reference taken by GoTo or OpenRequest, so whoever clears the list must
    // release the cards first.
    std::vector<ObjectHandle> shownCards;   // retained
    // Runs parallel to shownCards: GoTo adds 0, OpenRequest adds the request's own newWindow
    // value.
    std::vector<uint8_t> shownInNewWindow;
    int errorsShown = 0;
    std::vector<int32_t> errors;
    int printed = 0;
    std::string findText;
    std::string findIn;   // the Find dialog's restriction
};
// The doubles are plain functions with no context argument, so they reach the running test's
// record through this pointer. It is set in SetUp and cleared last in TearDown.
Seen* g_seen = nullptr;

// Answers with a counted string: size() + 1 bytes are the length byte and the text, with no
// terminating zero. A path of 8 characters copies 9 bytes. On a cancel the three outputs are left
// untouched.
bool SaveDialog(unsigned char* path, uint32_t* format, uint16_t* flags) {
    if (g_seen->savePath.empty()) return false;
    std::memcpy(path, Counted(g_seen->savePath).bytes, g_seen->savePath.size() + 1);
    *format = g_seen->saveFormat;
    *flags = g_seen->saveFlags;
    return true;
}
// The warning is recorded before the answer is given, so a cancelled one is counted too.
bool Confirm(uint16_t title, uint16_t text) {
    g_seen->warnings.emplace_back(title, text);
    return g_seen->confirm;
}
// Never cancels. Both texts are copied with their length byte in front, as in SaveDialog.
bool AskFind(unsigned char* text, unsigned char* restriction, uint16_t* flags) {
    std::memcpy(text, Counted(g_seen->findText).bytes, g_seen->findText.size() + 1);
    std::memcpy(restriction, Counted(g_seen->findIn).bytes, g_seen->findIn.size() + 1);
    *flags = 0;
    return true;
}
// Left out of kServices, because the print test first needs a table without a printer.
bool Print(CardView*) {
    ++g_seen->printed;
    return true;
}
// Stands in for showing a card in the present window. The view under test is not moved, so its
// model stays the card the test last showed.
int32_t GoTo(ObjectHandle card, uint16_t, ObjectHandle) {
    Retain(card);
    g_seen->shownCards.push_back(card);
    g_seen->shownInNewWindow.push_back(0);
    return 0;
}
// Only records the request; no window is made, hence the null answer. The reference keeps the card
// alive after the caller has dropped its own.
ObjectHandle OpenRequest(const CardOpenRequest& request, bool) {
    Retain(request.card);
    g_seen->shownCards.push_back(request.card);
    g_seen->shownInNewWindow.push_back(request.newWindow);
    return nullptr;
}
// The code is read before it is cleared. Clearing it keeps one failure from being recorded again
// by the next report.
void ShowError() {
    ++g_seen->errorsShown;
    g_seen->errors.push_back(GetUtilityError());
    SetUtilityError(0, nullptr);
}

// The two null slots leave those services out; printing is one of them. The last slot is
// ReadFindRestriction itself, not a double, so the find tests parse their restrictions for real.
const CardViewServices kServices = {&SaveDialog, &Confirm,     &AskFind, nullptr, nullptr, &GoTo,
                                    &OpenRequest, &ReadFindRestriction};

// A second stack format made of the built-in one's slots; it outlives the
// test, since closing the database shuts every registered format down.
StackFormatDriver* OtherFormat() {
    static StackFormatDriver other;
    // Copied anew on each call, so nothing a former registration left in the static object is
    // carried over.
    other = *BuiltinStackFormat();
    // Only the type id differs: both formats run the same code, and the replace test tells them
    // apart by this id alone.
    other.typeId = ClassIdOf("TST2");
    return &other;
}

// Save As's steps, each failing on its nth call when asked.
struct Failures {
    // Counted from 1. The wrappers raise their counter before comparing, so 0 never matches and
    // means that the step does not fail.
    int writeAt = 0, renameAt = 0, openAt = 0, deleteAt = 0;
    int writes = 0, renames = 0, opens = 0, deletes = 0;
};
Failures g_fail;

// On the chosen call nothing is written and error 200 is set; the other calls go to the real step.
// With writeAt 2 the first call passes through and the second fails.
bool FailingWrite(ObjectHandle stack, uint32_t format, unsigned char* path, bool (*progress)(uint16_t, uintptr_t)) {
    if (++g_fail.writes == g_fail.writeAt) {
        SetUtilityError(200, nullptr);
        return false;
    }
    return RealStackReplaceSteps().writeCopy(stack, format, path, progress);
}
// Fails before touching the disk, so the file keeps its old name. Renames that put files back are
// counted here too, but they come after the failing one and pass through.
bool FailingRename(const unsigned char* from, const unsigned char* to) {
    if (++g_fail.renames == g_fail.renameAt) {
        SetUtilityError(205, nullptr);
        return false;
    }
    return RealStackReplaceSteps().renameFile(from, to);
}
// Error 41 and a null stack, without opening the file.
ObjectHandle FailingOpen(uint32_t format, ClassRecord* cls, unsigned char* path) {
    if (++g_fail.opens == g_fail.openAt) {
        SetUtilityError(41, nullptr);
        return nullptr;
    }
    return RealStackReplaceSteps().openStack(format, cls, path);
}
// Differs from the other steps: it still gives up the reference it was handed, and it sets no
// utility error. The file stays on the disk.
bool FailingDelete(ObjectHandle stack) {
    if (++g_fail.deletes == g_fail.deleteAt) {
        Release(stack);
        return false;
    }
    return RealStackReplaceSteps().deleteStack(stack);
}
const StackReplaceSteps kFailingSteps = {&FailingWrite, &FailingRename, &FailingOpen, &FailingDelete};

// Binary mode keeps line ends untranslated, so two results can be compared byte for byte. A file
// that can't be opened gives an empty vector, which callers must tell from real content.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists regular files only and leaves out INI files, so that the expected lists name nothing but
// stacks and what Save As leaves behind.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() != ".INI" && entry.path().extension() != ".ini")
            names.push_back(entry.path().filename().string());
    // A directory is read in no fixed order; sorting makes the result comparable with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the doubles in place of the dialogs and windows and sends the commands to one card view
// that is in no window. Tests then look at the stack itself and at what seen_ recorded.
class CardViewCommandsTest : public CardFixture {
protected:
    // The base comes first because it makes the stack and the card. The records are emptied before
    // the doubles are installed, so each test counts from zero.
    void SetUp() override {
        CardFixture::SetUp();
        win::ResetClipboard();
        seen_ = Seen{};
        g_seen = &seen_;
        g_fail = Failures{};
        SetCardViewServices(&kServices);
        SetCardViewErrorReporter(&ShowError);
        // An error left over from setting up would otherwise be taken for one raised by a command.
        SetUtilityError(0, nullptr);
    }
    // Goes from the outside in: undo records, services, held cards and objects, the view, and last
    // the base's stack. g_seen is cleared at the very end, since the doubles follow it without a
    // check.
    void TearDown() override {
        FreeUndoRecords();
        SetCardViewServices(nullptr);
        SetCardViewErrorReporter(nullptr);
        SetStackReplaceSteps(nullptr);
        for (ObjectHandle card : seen_.shownCards) Release(card);
        seen_.shownCards.clear();
        // Objects made by the helpers go after the shown cards. The replace test relies on this:
        // its new stack is held here while a card of it is in shownCards.
        for (ObjectHandle o : extra_) Release(o);
        extra_.clear();
        if (view_ != nullptr) FreeCardView(view_);
        win::ResetClipboard();
        CardFixture::TearDown();
        g_seen = nullptr;
    }
    // Made on first use, showing card_, and then kept: selection, edit tool and model carry over
    // from one command to the next within a test.
    CardView* View() {
        if (view_ == nullptr) view_ = NewCardView();
        return view_;
    }
    // Mode 0 asks whether the command is offered and mode 1 runs it. In mode 1 the answer 1 means
    // the command was handled, not that it changed something: a cancelled warning or a failed find
    // answers 1 as well.
    intptr_t Command(const char* name, uint16_t mode, uint32_t argument = 0) {
        return Send<intptr_t(uint16_t, uint32_t, void*)>(View(), SelectorOf(name), mode, argument,
                                                        static_cast<void*>(nullptr));
    }
    void Tool(int16_t tool) {
        Send<ChangedEditModeMethod>(View(), kSelChangedEditMode, kSelSetEditTool, intptr_t(tool));
    }
    // Finds the child view whose model is the part and selects that view. If no view shows the
    // part nothing is selected and nothing is reported, so a test that depends on it should check
    // selectedView.
    void Select(ObjectHandle part) {
        for (int32_t i = 0; i < View()->cardList.count; ++i) {
            ObjectHandle view = PartEntries(View()->cardList)[i].view;
            if (AsView(view)->model == part)
                Send<SetSelectedObjectMethod>(View(), kSelSetSelectedObject, view, uint8_t(0), uint8_t(1));
        }
    }
    int32_t Count(ObjectHandle container, ClassRecord* cls) {
        return int32_t(Send<SubObjectCountMethod>(container, kSelGetSubObjectCount, cls));
    }
    // The view shows the card (as its window would after a change of card).
    void Show(ObjectHandle card) {
        Send<SetModelMethod>(View(), kSelSetModel, card);
    }
    // The default place -1 appends the card. The reference goes to extra_ and TearDown releases
    // it, so a test must not release the result; it may be null.
    ObjectHandle NewCardIn(ObjectHandle background, int32_t at = -1) {
        auto card = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
            stack_, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
            static_cast<const unsigned char*>(nullptr), at));
        if (card != nullptr) extra_.push_back(card);
        return card;
    }
    // The new background has no card yet; a test that needs one adds it with NewCardIn. The
    // reference is held by extra_, as for cards.
    ObjectHandle NewBackground() {
        auto background = reinterpret_cast<ObjectHandle>(
            Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, BackgroundClass, intptr_t(0),
                                        static_cast<const unsigned char*>(nullptr), int32_t(-1)));
        if (background != nullptr) extra_.push_back(background);
        return background;
    }
    // The name comes back counted: name[0] is the length and the text starts at name + 1. 256
    // bytes hold the longest one, 255 characters and the length. The zeroed buffer reads as an
    // empty name if nothing is written.
    std::string NameOf(ObjectHandle object) {
        unsigned char name[256] = {0};
        Send<CountedTextMethod>(object, kSelGetName, name);
        return std::string(reinterpret_cast<char*>(name + 1), name[0]);
    }

    Seen seen_;
    CardView* view_ = nullptr;
    // References owned by the test, released in TearDown.
    std::vector<ObjectHandle> extra_;
};

TEST_F(CardViewCommandsTest, TheProgramHasTextsForTheCreationErrors) {
    EXPECT_STREQ(FindScriptErrorText(kErrCantCreateCard), "Can't create a card");
    EXPECT_STREQ(FindScriptErrorText(kErrCantCreateBackground), "Can't create a background");
    EXPECT_STREQ(FindScriptErrorText(kErrCantCreatePart), "Can't create a card component");
    EXPECT_STREQ(FindScriptErrorText(kErrTextNotFound), "Text not found");
}

TEST_F(CardViewCommandsTest, CutAndPasteOfAPartWithUndoAndRedo) {
    ObjectHandle part = NewPart(false, g_solidPartClass, PortRect{10, 10, 30, 40}, "kept");
    ASSERT_NE(part, nullptr);
    // Browsing, nothing may be cut.
    Select(part);
    // The part is there but the view is still browsing, so the refusal comes from the mode and not
    // from a missing part.
    EXPECT_EQ(Command("CmdCut", 0), 0);
    Tool(2);
    Select(part);
    // Select is silent when it finds no view, so this makes sure that the commands below have
    // something to act on.
    ASSERT_NE(View()->selectedView, nullptr);
    EXPECT_EQ(Command("CmdPaste", 0), 0);   // nothing on the clipboard yet
    EXPECT_EQ(Command("CmdCut", 0), 1);
    // The argument narrows the command to one class; 0, as in the line before, takes whatever is
    // selected.
    EXPECT_EQ(Command("CmdCut", 0, ClassIdOf("Fld ")), 0);   // of another class
    EXPECT_EQ(Command("CmdCut", 1), 1);
    EXPECT_EQ(Count(card_, g_solidPartClass), 0);
    EXPECT_TRUE(ClipboardHasFormat(MakeClipboardCode("CCmp")));
    EXPECT_EQ(View()->cardList.count, 0);
    // Undo brings the part back; redo deletes it again.
    EXPECT_EQ(Command("CmdUndo", 0), 1);
    // The same command undoes and redoes in turn: the count goes from 0 to 1 here and back to 0
    // with the next call.
    Command("CmdUndo", 1);
    ASSERT_EQ(Count(card_, g_solidPartClass), 1);
    Command("CmdUndo", 1);
    EXPECT_EQ(Count(card_, g_solidPartClass), 0);
    // The clipboard's part is pasted on the card, with its name and place.
    EXPECT_EQ(Command("CmdPaste", 0), 1);
    // The redo left the card without parts, so the one counted next can only come from the
    // clipboard.
    EXPECT_EQ(Command("CmdPaste", 1), 1);
    ASSERT_EQ(Count(card_, g_solidPartClass), 1);
    auto pasted = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
        card_, kSelGetSubObjectByNumber, g_solidPartClass, intptr_t(0), int32_t(0)));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(NameOf(pasted), "kept");
    PortRect rect{0, 0, 0, 0};
    Send<ViewRectMethod>(pasted, kSelGetRectangle, &rect);
    EXPECT_TRUE(EqualPortRects(rect, PortRect{10, 10, 30, 40}));
    // The lookup by number hands over a reference, which is given back here.
    Release(pasted);
}

TEST_F(CardViewCommandsTest, CopyKeepsThePartAndClearDeletesItWithUndo) {
    ObjectHandle part = NewPart(false, g_solidPartClass, PortRect{10, 10, 30, 40});
    Tool(2);
    Select(part);
    EXPECT_EQ(Command("CmdCopy", 1), 1);
    EXPECT_EQ(Count(card_, g_solidPartClass), 1);
    EXPECT_TRUE(ClipboardHasFormat(MakeClipboardCode("CCmp")));
    // Copying left the original in place, so the paste makes a second part: 1, then 2.
    EXPECT_EQ(Command("CmdPaste", 1), 1);
    EXPECT_EQ(Count(card_, g_solidPartClass), 2);
    // The original is selected explicitly, so the test does not depend on what the paste leaves
    // selected.
    Select(part);
    EXPECT_EQ(Command("CmdClear", 1), 1);
    EXPECT_EQ(Count(card_, g_solidPartClass), 1);
    Command("CmdUndo", 1);
    EXPECT_EQ(Count(card_, g_solidPartClass), 2);
    // Other modes answer 0.
    EXPECT_EQ(Command("CmdCopy", 2), 0);
}

TEST_F(CardViewCommandsTest, TheOnlyCardCanBeNeitherCutNorDeleted) {
    EXPECT_EQ(Command("CmdCutCard", 0), 0);
    EXPECT_EQ(Command("CmdDeleteCard", 0), 0);
    // Running the command without asking first is refused as well; the rule does not rest on the
    // caller heeding the mode 0 answer.
    EXPECT_EQ(Command("CmdDeleteCard", 1), 0);
    EXPECT_EQ(Count(stack_, CardClass), 1);
    // Copying takes nothing out of the stack, so the only card may be copied.
    EXPECT_EQ(Command("CmdCopyCard", 0), 1);
}

TEST_F(CardViewCommandsTest, DeleteCardAndItsUndoBringItBackInPlace) {
    ObjectHandle second = NewCardIn(background_);
    ASSERT_NE(second, nullptr);
    Send<SetTextMethod>(second, kSelSetName, Counted("second").bytes);
    // A third card makes the place matter: the deleted card stood at number 1, and if undo
    // appended it, it would come back as number 2.
    NewCardIn(background_);
    Show(second);
    EXPECT_EQ(Command("CmdDeleteCard", 0), 1);
    EXPECT_EQ(Command("CmdDeleteCard", 1), 1);
    EXPECT_EQ(Count(stack_, CardClass), 2);
    // Any card view may undo a deleted card; it comes back where it stood.
    Show(card_);
    EXPECT_EQ(Command("CmdUndo", 0), 1);
    Command("CmdUndo", 1);
    ASSERT_EQ(Count(stack_, CardClass), 3);
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    // The returned card is recognised by its name, not by comparing it with the old handle.
    EXPECT_EQ(NameOf(seen_.shownCards[0]), "second");
    // Numbers count from 0, so 1 is the second of the three cards, between card_ and the third.
    EXPECT_EQ(Send<GetNumberMethod>(seen_.shownCards[0], kSelGetNumber, uint8_t(1)), 1);
    // The next undo command is the redo and takes the card away again: 3 cards become 2.
    Command("CmdUndo", 1);
    EXPECT_EQ(Count(stack_, CardClass), 2);
}

TEST_F(CardViewCommandsTest, UndoOfACutLastCardMakesItsBackgroundAgain) {
    ObjectHandle other = NewBackground();
    ASSERT_NE(other, nullptr);
    Send<SetTextMethod>(other, kSelSetName, Counted("other").bytes);
    // The only card of its background; cutting it must take the background along, which the counts
    // of 1 and 1 below show.
    ObjectHandle lone = NewCardIn(other);
    ASSERT_NE(lone, nullptr);
    ASSERT_EQ(Count(stack_, BackgroundClass), 2);
    Show(lone);
    EXPECT_EQ(Command("CmdCutCard", 0), 1);
    EXPECT_EQ(Command("CmdCutCard", 1), 1);
    EXPECT_EQ(Count(stack_, CardClass), 1);
    EXPECT_EQ(Count(stack_, BackgroundClass), 1);
    // The clipboard carries the background beside the card, since by now the stack no longer has
    // it.
    EXPECT_TRUE(ClipboardHasFormat(kClipCard));
    EXPECT_TRUE(ClipboardHasFormat(kClipBackground));
    // The view is moved to a card that still exists before undo is asked for.
    Show(card_);
    Command("CmdUndo", 1);
    ASSERT_EQ(Count(stack_, CardClass), 2);
    ASSERT_EQ(Count(stack_, BackgroundClass), 2);
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    auto background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(seen_.shownCards[0], kSelGetBkgndObject));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(NameOf(background), "other");
    // Asking a card for its background hands over a reference, so it is released after the name is
    // read.
    Release(background);
    // The cut card pastes back in a background of its own.
    Command("CmdUndo", 1);   // redo: cut again
    EXPECT_EQ(Count(stack_, BackgroundClass), 1);
    EXPECT_EQ(Command("CmdPasteCard", 0), 1);
    // Both counts go from 1 to 2: the background is gone from the stack, so the paste has to make
    // it again as well as the card.
    EXPECT_EQ(Command("CmdPasteCard", 1), 1);
    EXPECT_EQ(Count(stack_, CardClass), 2);
    EXPECT_EQ(Count(stack_, BackgroundClass), 2);
}

TEST_F(CardViewCommandsTest, DeletingABackgroundOrAStackAsksFirst) {
    EXPECT_EQ(Command("CmdDeleteBackground", 0), 0);   // the only background
    ObjectHandle other = NewBackground();
    ObjectHandle card = NewCardIn(other);
    Show(card);
    EXPECT_EQ(Command("CmdDeleteBackground", 0), 1);
    seen_.confirm = false;
    // Answers 1 although the user declined; that nothing happened shows only in the count, which
    // stays 2.
    EXPECT_EQ(Command("CmdDeleteBackground", 1), 1);
    EXPECT_EQ(Count(stack_, BackgroundClass), 2);
    seen_.confirm = true;
    EXPECT_EQ(Command("CmdDeleteBackground", 1), 1);
    EXPECT_EQ(Count(stack_, BackgroundClass), 1);
    // The background's card goes with it, leaving card_ alone.
    EXPECT_EQ(Count(stack_, CardClass), 1);
    // One warning for the declined run and one for the confirmed run. The two mode 0 queries asked
    // nothing.
    ASSERT_EQ(seen_.warnings.size(), 2u);
    EXPECT_EQ(seen_.warnings[0], (std::pair<uint16_t, uint16_t>{kMsgDeleteWarningTitle, kMsgDeleteBackgroundWarning}));
    // The stack's warning; cancelled, the file stays.
    Show(card_);
    seen_.confirm = false;
    EXPECT_EQ(Command("CmdDeleteStack", 1), 1);
    EXPECT_EQ(seen_.warnings.back(), (std::pair<uint16_t, uint16_t>{kMsgDeleteWarningTitle, kMsgDeleteStackWarning}));
    EXPECT_TRUE(std::filesystem::exists(Path("CARDS.STA")));
}

TEST_F(CardViewCommandsTest, NewCardBackgroundAndPart) {
    EXPECT_EQ(Command("CmdNewCard", 0), 1);
    EXPECT_EQ(Command("CmdNewCard", 1), 1);
    EXPECT_EQ(Count(stack_, CardClass), 2);
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    // The new card follows card_, which is number 0.
    EXPECT_EQ(Send<GetNumberMethod>(seen_.shownCards[0], kSelGetNumber, uint8_t(1)), 1);
    EXPECT_EQ(Command("CmdNewBkgnd", 1), 1);
    EXPECT_EQ(Count(stack_, BackgroundClass), 2);
    // A new background comes with a card of its own, so the cards go from 2 to 3.
    EXPECT_EQ(Count(stack_, CardClass), 3);
    // A part in the middle of the visible card, on top.
    NewPart(false, g_solidPartClass, PortRect{0, 0, 10, 10});
    EXPECT_EQ(Command("CmdNewCardComponent", 0, ClassIdOf("tSlP")), 1);
    EXPECT_EQ(Command("CmdNewCardComponent", 1, ClassIdOf("tSlP")), 1);
    // The part lands on card_ because the view still shows it: the doubles only recorded the new
    // cards and did not change the view's model.
    EXPECT_EQ(Count(card_, g_solidPartClass), 2);
    // Number 1 is the part above the one made by hand, which is number 0.
    auto made = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
        card_, kSelGetSubObjectByNumber, g_solidPartClass, intptr_t(0), int32_t(1)));
    ASSERT_NE(made, nullptr);
    PortRect cardRect{0, 0, 0, 0}, rect{0, 0, 0, 0};
    Send<ViewRectMethod>(card_, kSelGetRectangle, &cardRect);
    Send<ViewRectMethod>(made, kSelGetRectangle, &rect);
    Release(made);
    // Centred in the card, which it fits in.
    EXPECT_LE(std::abs((rect.left + rect.right) - (cardRect.left + cardRect.right)), 1);
    EXPECT_LE(std::abs((rect.top + rect.bottom) - (cardRect.top + cardRect.bottom)), 1);
    // The info and script editors are offered for the card, its background and its stack.
    EXPECT_EQ(Command("CmdEditInfo", 0, ClassIdOf("Card")), 1);
    EXPECT_EQ(Command("CmdEditScript", 0, ClassIdOf("STAK")), 1);
    // A part class is not one of the three, so no editor is offered for it.
    EXPECT_EQ(Command("CmdEditInfo", 0, ClassIdOf("tSlP")), 0);
    // An id that no class is registered under offers nothing.
    EXPECT_EQ(Command("CmdNewCardComponent", 0, ClassIdOf("none")), 0);
}

TEST_F(CardViewCommandsTest, NavigationAndThisCardInANewWindow) {
    EXPECT_EQ(Command("CmdNavigate", 0, 3), 1);
    // A number outside the known destinations is refused even in mode 1, and no card is shown.
    EXPECT_EQ(Command("CmdNavigate", 1, 7), 0);
    // Destination 6 is the present card in a new window: the same handle comes back, with
    // newWindow 1.
    EXPECT_EQ(Command("CmdNavigate", 1, 6), 1);
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    EXPECT_EQ(seen_.shownCards[0], card_);
    EXPECT_EQ(seen_.shownInNewWindow[0], 1);
}

TEST_F(CardViewCommandsTest, FindWithoutAHitShowsTextNotFound) {
    EXPECT_EQ(Command("CmdFind", 0), 1);   // offered, so that the menu item can run it
    seen_.findText = "nowhere";
    // The command counts as handled; the miss reaches the user through the error reporter instead.
    EXPECT_EQ(Command("CmdFind", 1), 1);
    EXPECT_EQ(seen_.errors, (std::vector<int32_t>{kErrTextNotFound}));
    // No text is selected in the view, so there is nothing to search for.
    EXPECT_EQ(Command("CmdFindSelection", 0), 0);
}

// A part class whose content is searchable text.
intptr_t TextPart_InitClass(ClassRecord* cls) {
    // Gives the parts of this class a data object, which is where AddTextPart puts the text that
    // find reads.
    ComponentClassDataOf(cls)->persistent.parts.partDataClass = PartDataClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x04note"), nullptr, nullptr, nullptr);
    return 0;
}

// A searchable part named "note" holding the text, on the card.
ClassRecord* TextPartClass() {
    MethodBinding overrides[] = {Bind<&TextPart_InitClass>(kSelInitClass)};
    ClassRecord* textClass = _GTN_NEWCLASS2(ClassIdOf("tTxP"), CardPartClass, kComponentClassDataSize, 0, 1,
                                            sizeof(CardPart), 0, nullptr, overrides);
    // The initializer is also called directly on the new class, as the solid part class does it,
    // so its name and data class are set before any part is made.
    if (textClass != nullptr) TextPart_InitClass(textClass);
    return textClass;
}
bool AddTextPart(ObjectHandle card, ClassRecord* textClass, const std::string& name, const std::string& text) {
    using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);
    auto part = reinterpret_cast<ObjectHandle>(Send<CreatePartMethod>(
        card, kSelCreateSubObject, textClass, intptr_t(0), Counted(name).bytes, int32_t(-1), uint8_t(0)));
    if (part == nullptr) return false;
    // The content is the bare text, without a length byte or a terminating zero; its size is the
    // size of the handle.
    Handle content = AllocHandle(uint32_t(text.size()));
    std::memcpy(HandleData(content), text.data(), text.size());
    // The handle is passed to the part and not freed here.
    Send<PartHandleSetMethod>(part, kSelSetDataHandle, content);
    // Drops only the reference from the creation; the part stays on its card.
    Release(part);
    return true;
}

TEST_F(CardViewCommandsTest, FindShowsTheCardOfTheHit) {
    ClassRecord* textClass = TextPartClass();
    ASSERT_NE(textClass, nullptr);
    ObjectHandle second = NewCardIn(background_);
    ASSERT_NE(second, nullptr);
    // The hit is on the second card while the view shows the first, so the find has to move to
    // another card.
    ASSERT_TRUE(AddTextPart(second, textClass, "n", "a needle in the hay"));
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    _GTN_SETFINDSTALE(true);
    seen_.findText = "needle";
    EXPECT_EQ(Command("CmdFind", 1), 1);
    EXPECT_EQ(seen_.errorsShown, 0);
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    EXPECT_EQ(seen_.shownCards[0], second);
    EXPECT_EQ(Command("CmdFindSame", 0), 1);
    // The last search is remembered outside the fixture; resetting it keeps Find Same from seeing
    // it in a later test.
    ResetLastFind();
}

// The Find dialog's restriction names the part to search, as the find
// command's "in" clause does; what does not read as one is error 165 and
// nothing is searched.
TEST_F(CardViewCommandsTest, FindInARestrictionSearchesOnlyThatPart) {
    ClassRecord* textClass = TextPartClass();
    ASSERT_NE(textClass, nullptr);
    // A restriction names a class by a registered word; without this "note" would not read as a
    // part class.
    ASSERT_GE(RegisterClassName(Counted("note").bytes, textClass), 0);
    ObjectHandle second = NewCardIn(background_);
    ASSERT_NE(second, nullptr);
    // Two parts of one class on the same card: "hay" is note 1 and holds the word, "straw" is note
    // 2 and does not. A search that ignored the restriction would find the word in every case.
    ASSERT_TRUE(AddTextPart(second, textClass, "hay", "a needle in the hay"));
    ASSERT_TRUE(AddTextPart(second, textClass, "straw", "only straw"));
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    struct FindCase {
        const char* in;
        bool found;
        int32_t error;   // shown when not found
    };
    // Three groups: the first four name the part with the word, the next three read well but lead
    // to no hit, and the last four can't be read as a restriction and must give a different error.
    const FindCase cases[] = {
        {"card note 1", true, 0},
        {"card note \"hay\"", true, 0},
        {"note id 1", true, 0},
        {"the first note", true, 0},
        {"card note 2", false, kErrTextNotFound},
        {"card note \"straw\"", false, kErrTextNotFound},
        {"bkgnd note 1", false, kErrTextNotFound},
        {"nonsense", false, kErrIllegalFindRestriction},
        {"card note 1 and more", false, kErrIllegalFindRestriction},
        {"card note 1 of card 99", false, kErrIllegalFindRestriction},
        {"card note (", false, kErrIllegalFindRestriction},
    };
    seen_.findText = "needle";
    for (const FindCase& c : cases) {
        _GTN_SETFINDSTALE(true);
        seen_.findIn = c.in;
        seen_.errors.clear();
        seen_.errorsShown = 0;
        // The list owns its cards, so each round releases them before it is emptied.
        for (ObjectHandle card : seen_.shownCards) Release(card);
        seen_.shownCards.clear();
        seen_.shownInNewWindow.clear();
        EXPECT_EQ(Command("CmdFind", 1), 1) << c.in;
        if (c.found) {
            EXPECT_EQ(seen_.errorsShown, 0) << c.in;
            ASSERT_EQ(seen_.shownCards.size(), 1u) << c.in;
            EXPECT_EQ(seen_.shownCards[0], second) << c.in;
        } else {
            // Comparing the whole list also shows that the error was reported once and not twice.
            EXPECT_EQ(seen_.errors, (std::vector<int32_t>{c.error})) << c.in;
            EXPECT_TRUE(seen_.shownCards.empty()) << c.in;
        }
    }
    // Find Same keeps the last restriction: a second note that does not
    // hold the text is still not searched into.
    seen_.findIn = "card note \"hay\"";
    _GTN_SETFINDSTALE(true);
    EXPECT_EQ(Command("CmdFind", 1), 1);
    seen_.errors.clear();
    EXPECT_EQ(Command("CmdFindSame", 1), 1);
    // Either a hit or the end of the search is accepted. What may not appear is the restriction
    // error, which would mean that the kept restriction could no longer be read.
    EXPECT_TRUE(seen_.errors.empty() || seen_.errors == (std::vector<int32_t>{kErrTextNotFound}));
    // Without the reader no restriction can be read.
    CardViewServices services = kServices;
    services.readFindRestriction = nullptr;
    SetCardViewServices(&services);
    seen_.errors.clear();
    // The restriction is the one that was just read successfully, so the error can only come from
    // the reader being gone.
    EXPECT_EQ(Command("CmdFind", 1), 1);
    EXPECT_EQ(seen_.errors, (std::vector<int32_t>{kErrIllegalFindRestriction}));
    ResetLastFind();
}

TEST_F(CardViewCommandsTest, PrintCardNeedsAPrinter) {
    EXPECT_EQ(Command("CmdPrintCard", 0), 0);
    CardViewServices services = kServices;
    services.printCard = &Print;
    SetCardViewServices(&services);
    EXPECT_EQ(Command("CmdPrintCard", 0), 1);
    EXPECT_EQ(Command("CmdPrintCard", 1), 1);
    // One page for two commands: asking in mode 0 does not print.
    EXPECT_EQ(seen_.printed, 1);
}

TEST_F(CardViewCommandsTest, CompactIsOfferedOnlyWithFreeSpace) {
    // Whether a new stack has free space is up to the store, so the expected answer is worked out
    // from the stack itself.
    const bool free = Send<intptr_t()>(stack_, kSelGetFreeSize) > 0;
    EXPECT_EQ(Command("CmdCompactStack", 0), free ? 1 : 0);
    // A locked stack can't be compacted, however much free space it has.
    Send<intptr_t(uint8_t)>(stack_, kSelSetLocked, uint8_t(1));
    EXPECT_EQ(Command("CmdCompactStack", 0), 0);
}

TEST_F(CardViewCommandsTest, SaveAsAnotherFileOpensTheCopy) {
    seen_.savePath = Path("COPY.STA");
    // This flag asks for a new window, which the 1 in shownInNewWindow confirms; the replace test
    // leaves the flags 0 and gets 0.
    seen_.saveFlags = 1;
    EXPECT_EQ(Command("CmdSaveStackAs", 0), 1);
    EXPECT_EQ(Command("CmdSaveStackAs", 1), 1);
    EXPECT_TRUE(std::filesystem::exists(Path("COPY.STA")));
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    // The card shown belongs to the copy, so it must be another object than the open stack's card.
    EXPECT_NE(seen_.shownCards[0], card_);
    EXPECT_EQ(seen_.shownInNewWindow[0], 1);
    // A copy is not opened; a cancel does nothing.
    seen_.savePath = Path("COPY2.STA");
    EXPECT_EQ(Command("CmdSaveStackCopy", 1), 1);
    EXPECT_TRUE(std::filesystem::exists(Path("COPY2.STA")));
    EXPECT_EQ(seen_.shownCards.size(), 1u);
    // An empty path makes SaveDialog answer false, the same as a cancel.
    seen_.savePath.clear();
    EXPECT_EQ(Command("CmdSaveStackAs", 1), 1);
    EXPECT_EQ(seen_.errorsShown, 0);
}

TEST_F(CardViewCommandsTest, SaveAsFailingShowsTheErrorAndOpensNothing) {
    SetStackReplaceSteps(&kFailingSteps);
    g_fail.writeAt = 1;
    seen_.savePath = Path("COPY.STA");
    EXPECT_EQ(Command("CmdSaveStackAs", 1), 1);
    // The code set by the failing step reaches the reporter unchanged, and only once.
    EXPECT_EQ(seen_.errors, (std::vector<int32_t>{200}));
    EXPECT_TRUE(seen_.shownCards.empty());
}

// Save As onto the stack's own file in another format, failing at each step.
struct ReplaceCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // The call of each step that fails, counted as in Failures; 0 lets the step run.
    int writeAt, renameAt, openAt, deleteAt;
    bool replaced;   // the new file is in place
};

class SaveAsReplaceTest : public CardViewCommandsTest, public ::testing::WithParamInterface<ReplaceCase> {};

// The steps run as write (refused on the open file), write under another name, rename the old file
// aside, rename the new one in, open it, delete the old one. A failure before the delete must
// leave everything as it was; after that point the new file stands.
TEST_P(SaveAsReplaceTest, TheOriginalIsNeverLost) {
    const ReplaceCase& c = GetParam();
    StackFormatDriver* other = OtherFormat();
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(other), nullptr);
    // A part with a known name shows later whether the content came through, in the old stack or
    // in the new one.
    NewPart(false, g_solidPartClass, PortRect{1, 2, 3, 4}, "marker");
    // Saved first so that the bytes read next are the complete state which a failed replacement
    // has to restore.
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    const std::string original = Path("CARDS.STA");
    const std::vector<char> before = Bytes(original);
    ASSERT_FALSE(before.empty());
    SetStackReplaceSteps(&kFailingSteps);
    // The first write is the copy onto the open file, which is refused.
    g_fail.writeAt = c.writeAt;
    g_fail.renameAt = c.renameAt;
    g_fail.openAt = c.openAt;
    g_fail.deleteAt = c.deleteAt;
    seen_.savePath = original;
    // The path is the stack's own, so only the different format turns this into a replacement.
    seen_.saveFormat = other->typeId;
    EXPECT_EQ(Command("CmdSaveStackAs", 1), 1);
    if (!c.replaced) {
        EXPECT_EQ(seen_.errorsShown, 1);
        EXPECT_TRUE(seen_.shownCards.empty());
        // The file is back as it was, the only one, and the stack still open on it.
        EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"CARDS.STA"}));
        EXPECT_EQ(Bytes(original), before);
        // The handles from before the command must still work: the stack has its store, reports
        // the old path and finds its part.
        ASSERT_NE(StoreRecordOf(stack_), nullptr);
        unsigned char path[256] = {0};
        Send<GetPathMethod>(stack_, kSelGetPath, path, uint8_t(0));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(path + 1), path[0]), original);
        EXPECT_EQ(Count(card_, g_solidPartClass), 1);
        return;
    }
    EXPECT_EQ(seen_.errorsShown, 0);
    ASSERT_EQ(seen_.shownCards.size(), 1u);
    EXPECT_EQ(seen_.shownInNewWindow[0], 0);
    // The card's owner is its stack, the newly opened one. The pointer is borrowed from the card.
    ObjectHandle fresh = static_cast<Card*>(seen_.shownCards[0])->base.owner;
    EXPECT_EQ(uint32_t(Send<intptr_t()>(fresh, kSelGetFileVersion)), other->typeId);
    auto part = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
        seen_.shownCards[0], kSelGetSubObjectByNumber, g_solidPartClass, intptr_t(0), int32_t(0)));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(NameOf(part), "marker");
    Release(part);
    const std::vector<std::string> files = FilesIn(folder_);
    // A failed delete leaves the old file aside, nothing else.
    EXPECT_EQ(files.size(), c.deleteAt != 0 ? 2u : 1u);
    EXPECT_TRUE(std::find(files.begin(), files.end(), "CARDS.STA") != files.end());
    extra_.push_back(fresh);
    // The new stack gets a reference of its own, held by extra_, so it outlasts the shown card
    // that TearDown releases first.
    Retain(fresh);
}

// The numbers follow the struct: write, rename, open, delete. Writing fails at 2 because call 1 is
// the refused copy onto the open file; the renames are 1 for the old file and 2 for the new one.
INSTANTIATE_TEST_SUITE_P(EveryStep, SaveAsReplaceTest,
                         ::testing::Values(ReplaceCase{"WritingTheNewFile", 2, 0, 0, 0, false},
                                           ReplaceCase{"SettingTheOldOneAside", 0, 1, 0, 0, false},
                                           ReplaceCase{"RenamingTheNewOneIn", 0, 2, 0, 0, false},
                                           ReplaceCase{"OpeningTheNewOne", 0, 0, 1, 0, false},
                                           ReplaceCase{"DeletingTheOldOne", 0, 0, 0, 1, true},
                                           ReplaceCase{"NoFailure", 0, 0, 0, 0, true}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// The application and window a capture is told to.
std::vector<std::string> g_captures;
// Both recorders add to one list, so the order between application and window can be checked as
// well as the calls.
intptr_t Recorder_DisableAutoSave(CommandHandler*, uint8_t flag) {
    g_captures.push_back("autosave " + std::to_string(flag));
    return 0;
}
intptr_t Recorder_SetCapture(WindowHandler*, uint8_t flag) {
    g_captures.push_back("window " + std::to_string(flag));
    return 0;
}

TEST_F(CardViewCommandsTest, ACaptureTellsTheApplicationAndTheWindow) {
    MethodBinding appOperations[] = {Bind<&Recorder_DisableAutoSave>(SelectorOf("DisableAutoSave"))};
    // One new operation and no override, the reverse of the solid classes: the base class does not
    // need to have the selector already.
    ClassRecord* appClass = _GTN_NEWCLASS2(ClassIdOf("tApR"), CommandHandlerClass, kCommandHandlerClassDataSize, 1, 0,
                                           sizeof(CommandHandler), 0, appOperations, nullptr);
    // As the card windows do, the window adds the operation.
    MethodBinding windowOperations[] = {Bind<&Recorder_SetCapture>(kSelSetCapture)};
    ClassRecord* windowClass = _GTN_NEWCLASS2(ClassIdOf("tWnR"), WindowHandlerClass, kCommandHandlerClassDataSize, 1,
                                              0, sizeof(WindowHandler), 0, windowOperations, nullptr);
    ASSERT_NE(appClass, nullptr);
    ASSERT_NE(windowClass, nullptr);
    ASSERT_NE(WindowHandlerClass, nullptr);
    // The application is a global, so the present one is kept and put back at the end for the
    // tests that follow.
    ObjectHandle saved = TheApplication;
    TheApplication = NewObject(appClass);
    ObjectHandle window = NewObject(windowClass);
    // The view reaches its window through this field, which is set directly because the view was
    // made outside any window.
    View()->view.parent = window;
    g_captures.clear();
    Send<intptr_t(uint8_t)>(View(), kSelSetCapture, uint8_t(1));
    Send<intptr_t(uint8_t)>(View(), kSelSetCapture, uint8_t(1));   // unchanged: nothing
    EXPECT_EQ(Send<intptr_t()>(View(), kSelGetCapture), 1);
    Send<intptr_t(uint8_t)>(View(), kSelSetCapture, uint8_t(0));
    // Three sends give only two pairs: the repeated 1 is dropped, or there would be six entries.
    // The application is told before the window each time.
    EXPECT_EQ(g_captures, (std::vector<std::string>{"autosave 1", "window 1", "autosave 0", "window 0"}));
    // Cut before the window is released, since the view lives on until TearDown and must not point
    // to a freed parent.
    View()->view.parent = nullptr;
    Release(window);
    Release(TheApplication);
    TheApplication = saved;
}

}  // namespace
