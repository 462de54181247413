// The print command over a real stack in a card window on the headless
// window system, printing to the PDF printer at 300 dots per inch: n cards
// coming back to the start card, this card, an area of it, marked cards,
// a job kept open between commands, a field through its own print, texts,
// a text handed to a program, and the command's errors. The PDFs are read
// back with pdfinfo and pdftoppm where they are installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_layer.h"
#include "commands/print_command.h"
#include "commands/print_state.h"
#include "graphics/drawing_port.h"
#include "objects/card_object.h"
#include "parts/field_variants.h"
#include "platform/sys/profile.h"
#include "platform/ui/print_device.h"
#include "platform/ui/ui.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "resources/program_strings.h"
#include "runtime/retained.h"
#include "script/script_runtime.h"
#include "shell/app_globals.h"
#include "shell/application.h"
#include "shell/card_fixture.h"
#include "shell/card_window_world.h"
#include "shell/card_navigation.h"
#include "shell/card_window.h"
#include "shell/window_peer.h"
#include "shell/window_references.h"
#include "support/pdf_reader.h"
#include "ui/dialog_layer.h"
#include "ui/print_job.h"
#include "ui/print_outs.h"
#include "support/script_engine_setup.h"

namespace {

using card_fixture::CardFixture;
using card_fixture::g_solidPartClass;

using pdf_reader::GreyPage;
using pdf_reader::Have;
using pdf_reader::RenderFirstPage;

// Each test starts with a stack of one card, card_, shown in the card window, and a default
// printer that writes to output_. Run carries out one script line and gives back its error, empty
// for none; the tests then look at the file, the print state and the card shown. Error boxes are
// answered by a hook that keeps their texts.
class PrintCommandTest : public CardFixture {
protected:
    void SetUp() override {
        // The window comes first, since the dialog layer below is given its handles.
        frame_ = card_window_world::Open();
        ASSERT_NE(frame_, nullptr);
        InstallCommandLayer();
        CardFixture::SetUp();
        RegisterProgramStrings();
        SetDialogLayerWindows(frame_, card_window_world::g_client);
        InstallDialogLayer();
        SetWindowApplication(&application_);
        InstallWindowReferences();
        win::InstallPrintDevice();
        output_ = Path("cards.pdf");
        // The entry reads name, driver, port. The port is the output path, so each test's PDF goes
        // to its own place.
        win::WriteProfileString("windows", "device", ("Lumbra PDF,PDF," + output_).c_str());
        // Called after the entry is written, so that the printer named there is the one taken up;
        // the missing printer test repeats these two steps.
        SelectPrinterDevice(nullptr);
        win::SetDialogTestHook([this](win::HWND dialog, const std::string& name) {
            if (name == "MessageBox") {
                alerts_.push_back(win::GetDlgItemString(dialog, 21));
                // Posted and not sent, so the dialog gets its OK after the hook has returned.
                win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
            }
        });
        // The print commands start from this card, so a card must be shown before the first line
        // runs.
        ASSERT_EQ(GoToCard(card_, kOpenRecordHistory | kOpenSendMessages), 0);
    }
    void TearDown() override {
        // A test that stopped halfway may have left its job open; it is ended while the window and
        // the cards are still there.
        CloseScriptPrinting();
        // The hook holds this fixture's address, so it goes before the fixture does.
        win::SetDialogTestHook(nullptr);
        CloseWindows(kScopeAll);
        ResetNavigation();
        SendClass<OperationMethod>(CommandHandlerClass, kSelReleaseAllHandlers);
        SetReferenceEnvironment(nullptr);
        SetWindowApplication(nullptr);
        SetOwnerWindow(nullptr);
        PrintingShutdown();
        SetDialogLayerWindows(nullptr, nullptr);
        CardFixture::TearDown();
        card_window_world::Close();
    }
    // The new card shares the fixture's background. The first one made becomes card 2, after
    // card_.
    Card* NewCard() {
        return reinterpret_cast<Card*>(Hold(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                                        reinterpret_cast<intptr_t>(background_),
                                                                        static_cast<const unsigned char*>(nullptr),
                                                                        int32_t(-1))));
    }
    std::string Run(const std::string& line) { return test_support::CommandLineError(line); }
    bool IsThisCard(ObjectHandle card) {
        ObjectHandle now = ThisCardOfNavigation();
        // The navigation hands out a reference that has to be given back. Afterwards the pointer
        // is only compared, never followed.
        Release(now);
        return now == card;
    }
    // The file appears when a job with at least one page ends. An open job or an empty one leaves
    // none, and tests that print twice remove the first file so that it cannot stand in for the
    // second.
    bool Printed() { return std::filesystem::exists(output_); }
    // The PDF's page count as a standard reader sees it.
    void ExpectPages(int pages) {
        // Without the tool the count is skipped and the test goes on with its other checks.
        if (!Have("pdfinfo")) {
            std::printf("pdfinfo is not installed: the PDF is not read back\n");
            return;
        }
        EXPECT_EQ(pdf_reader::Pages(output_), pages);
    }

    win::HWND frame_ = nullptr;
    WindowApplication application_{};
    std::string output_;
    std::vector<std::string> alerts_;
};

TEST_F(PrintCommandTest, PrintThreeCardsPrintsThisCardAndTheNextTwoThenShowsTheStartCardAgain) {
    Card* second = NewCard();
    Card* third = NewCard();
    Card* fourth = NewCard();
    ASSERT_NE(fourth, nullptr);
    // Four cards and a count of three: the run ends on the third card, so being on card_ again
    // takes a real step back and not just a wrap round.
    EXPECT_EQ(Run("print 3 cards"), "");
    EXPECT_TRUE(IsThisCard(card_));
    ASSERT_TRUE(Printed());
    // Without "open printing" the command ends the job it began.
    EXPECT_FALSE(PrintState().jobStarted);
    // From the third card the count wraps round past the last card.
    std::filesystem::remove(output_);
    // Starting here the three are the third, the fourth and then card_, and the run must come back
    // to the third.
    ASSERT_EQ(GoToCard(third, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld), 0);
    EXPECT_EQ(Run("print 3 cards"), "");
    EXPECT_TRUE(IsThisCard(third));
    EXPECT_TRUE(alerts_.empty());
    EXPECT_FALSE(IsThisCard(second));
    if (!Have("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(pdf_reader::Pages(output_), 3);
}

TEST_F(PrintCommandTest, AllCardsAndOneCardCount) {
    NewCard();
    NewCard();
    EXPECT_EQ(Run("print all cards"), "");
    EXPECT_TRUE(IsThisCard(card_));
    ASSERT_TRUE(Printed());
    // The fixture's own card and the two made here.
    ExpectPages(3);
    std::filesystem::remove(output_);
    EXPECT_EQ(Run("print 1 card"), "");
    ASSERT_TRUE(Printed());
    ExpectPages(1);
}

TEST_F(PrintCommandTest, PrintCardDrawsTheCardsPartsAndAnAreaOnlyThatArea) {
    // The rectangle is top, left, bottom, right: from 20 to 120 down and 20 to 220 across, so 200
    // wide and 100 high.
    ASSERT_NE(NewPart(false, g_solidPartClass, PortRect{20, 20, 120, 220}), nullptr);
    EXPECT_EQ(Run("print card"), "");
    ASSERT_TRUE(Printed());
    if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed: the page is not looked at";
    const GreyPage whole = RenderFirstPage(output_, Path("whole"));
    ASSERT_FALSE(whole.pixels.empty());
    // 612 pixels are 8.5 inches at 72 to the inch, so a pixel here matches one unit of the card.
    EXPECT_EQ(whole.width, 612);
    // What the parts cover (here the part's 200 by 100) goes to the page's
    // top-left corner.
    EXPECT_LT(whole.at(5, 5), 64);
    // Just inside the far corner at 200, 100. The next two points lie 15 to the right of the part
    // and 10 below it. The bounds 64 and 192 leave room for softened edges between black and
    // white.
    EXPECT_LT(whole.at(190, 92), 64);
    EXPECT_GT(whole.at(215, 50), 192);
    EXPECT_GT(whole.at(100, 110), 192);
    EXPECT_GT(whole.at(300, 300), 192);
    // Only the area between the points: the part's corner, 40 by 40.
    std::filesystem::remove(output_);
    EXPECT_EQ(Run("print card from 0,0 to 60,60"), "");
    ASSERT_TRUE(Printed());
    const GreyPage area = RenderFirstPage(output_, Path("area"));
    ASSERT_FALSE(area.pixels.empty());
    // The part starts at 20 and the area stops at 60, which leaves 40 each way, moved to the
    // page's corner. So 20 is dark, and 50 is blank although the part itself goes on.
    EXPECT_LT(area.at(20, 20), 64);
    EXPECT_GT(area.at(50, 20), 192);
    EXPECT_GT(area.at(20, 50), 192);
}

TEST_F(PrintCommandTest, MarkedCardsAndNoMarkedCard) {
    Card* second = NewCard();
    NewCard();
    EXPECT_EQ(Run("print marked cards"), "");
    EXPECT_FALSE(Printed());   // a job opened and ended without a page
    EXPECT_TRUE(IsThisCard(card_));
    // Only this card is marked, so one page is expected out of three cards.
    Send<intptr_t(uint8_t)>(second, kSelSetMarked, uint8_t(1));
    EXPECT_EQ(Run("print marked cards"), "");
    ASSERT_TRUE(Printed());
    EXPECT_TRUE(IsThisCard(card_));
    ExpectPages(1);
}

TEST_F(PrintCommandTest, AnOpenedJobCollectsThePagesOfSeveralCommands) {
    EXPECT_EQ(Run("open printing"), "");
    EXPECT_EQ(Run("print card"), "");
    // The job began with the first page and outlives the command, because printing was opened by
    // hand.
    EXPECT_TRUE(PrintState().jobStarted);
    EXPECT_EQ(Run("print 1 card"), "");
    // Two pages are in the job by now, but the file is written only when it closes.
    EXPECT_FALSE(Printed());
    EXPECT_EQ(Run("close printing"), "");
    EXPECT_FALSE(PrintState().printingOpen);
    EXPECT_FALSE(PrintState().jobStarted);
    ASSERT_TRUE(Printed());
    ExpectPages(2);
}

TEST_F(PrintCommandTest, ACardReferencePrintsThatCard) {
    Card* second = NewCard();
    EXPECT_EQ(Run("print card 2"), "");
    // Unlike a count of cards, a reference leaves the printed card as the one shown.
    EXPECT_TRUE(IsThisCard(second));
    ASSERT_TRUE(Printed());
}

TEST_F(PrintCommandTest, AFieldPrintsItsTextAndAnExpressionWithItPrintsAsText) {
    ASSERT_NE(NewPart(false, FieldClass, PortRect{10, 10, 60, 200}, "F"), nullptr);
    EXPECT_EQ(Run("put \"alpha beta\" into field 1"), "");
    std::vector<PrintedPage> pages;
    // The recorder collects the lines of each text page in this local vector, so texts can be
    // checked without reading a PDF. It is cleared between the commands and must be unset before
    // the vector goes.
    SetPrintedTextRecorder(&pages);
    EXPECT_EQ(Run("print field 1"), "");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].lines.size(), 1u);
    EXPECT_EQ(pages[0].lines[0].text, "alpha beta");
    pages.clear();
    // The field is now part of an expression, so its value is joined first and printed as plain
    // text.
    EXPECT_EQ(Run("print field 1 & \" gamma\""), "");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines[0].text, "alpha beta gamma");
    pages.clear();
    EXPECT_EQ(Run("print \"one\" & return & \"two\""), "");
    ASSERT_EQ(pages.size(), 1u);
    // The return splits the text into two printed lines on one page.
    ASSERT_EQ(pages[0].lines.size(), 2u);
    EXPECT_EQ(pages[0].lines[1].text, "two");
    // A number alone is a text, not a count of cards.
    pages.clear();
    EXPECT_EQ(Run("print 1 + 2"), "");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines[0].text, "3");
    EXPECT_EQ(Run("print report"), "");
    SetPrintedTextRecorder(nullptr);
    ASSERT_TRUE(Printed());
}

TEST_F(PrintCommandTest, ATextWithAProgramStartsItWithTheTextAsItsDocument) {
    const std::string seen = Path("seen.txt");
    const std::string program = Path("show-doc");
    {
        std::ofstream script(program);
        // The program writes its first argument to a side file and then renames it, so seen.txt
        // never shows up half written to the loop that waits for it.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << seen << ".part' && mv '" << seen << ".part' '" << seen
               << "'\n";
    }
    // A file written by a stream has no execute permission of its own.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The spaces and the semicolon have to arrive inside one argument; a shell reading the text
    // would split it.
    EXPECT_EQ(Run("print \"my file; rm -rf x.txt\" with \"" + program + "\""), "");
    // The program runs beside the test, so its file is waited for: at most 200 times 50 ms, 10
    // seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(seen));
    std::ifstream in(seen);
    const std::string argument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(argument, "my file; rm -rf x.txt");
    // The text went to the program, and nothing to the printer.
    EXPECT_FALSE(Printed());
}

TEST_F(PrintCommandTest, TheCommandsErrors) {
    // The part is there so that "print part 1" names something that exists and its error is not
    // about a missing part.
    ASSERT_NE(NewPart(false, g_solidPartClass, PortRect{20, 20, 120, 220}, "S"), nullptr);
    // 107 answers a line whose words after print do not make a whole form; 90 answers an area
    // without "to" and a second point.
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"print all", "error 107"},
        {"print marked things", "error 107"},
        {"print card from 1,1", "error 90"},
        {"print card from 1,1 at 3,3", "error 90"},
        {"print part 1", "error 190"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
}

TEST_F(PrintCommandTest, PrintCardOnAMissingPrinterShowsError20) {
    // No installed printer has this name, so the job cannot be opened.
    win::WriteProfileString("windows", "device", "Gone Printer,PDF,x.pdf");
    SelectPrinterDevice(nullptr);
    // The script sees no error: the failure is told in an alert instead, which the fixture's hook
    // answers and records.
    EXPECT_EQ(Run("print 2 cards"), "");
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Printer not available. Check Printer Setup...");
    EXPECT_FALSE(PrintState().jobStarted);
    EXPECT_TRUE(IsThisCard(card_));
}

// The messages the first job's end left (the card window's paint among
// them) are handled while the second job runs; they leave it its port.
TEST_F(PrintCommandTest, ASecondJobDrawsAsTheFirstDid) {
    ASSERT_NE(NewPart(false, g_solidPartClass, PortRect{20, 20, 120, 220}), nullptr);
    for (const char* name : {"first", "second"}) {
        std::filesystem::remove(output_);
        EXPECT_EQ(Run("print card from 0,0 to 160,160"), "");
        ASSERT_TRUE(Printed()) << name;
        if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed: the page is not looked at";
        const GreyPage page = RenderFirstPage(output_, Path(name));
        ASSERT_FALSE(page.pixels.empty()) << name;
        EXPECT_LT(page.at(20, 20), 64) << name;
        // The part fills 20 to 120 down within the area, so 100 rows on the page; row 120 is below
        // it and must be blank in both jobs.
        EXPECT_GT(page.at(20, 120), 192) << name;
    }
}

// The program's Print Card: offered, since the PDF printer is always there,
// and printing this card.
TEST_F(PrintCommandTest, TheCardViewsPrintCardIsOfferedAndPrints) {
    InstallCardViewServices();
    Retained<> view(GetCurrentCardView());
    ASSERT_TRUE(view);
    // Mode 0 asks whether the command is offered and mode 1 carries it out; both answer 1 for yes.
    auto command = [&](uint16_t mode) {
        return Send<intptr_t(uint16_t, uint32_t, void*)>(view.get(), SelectorOf("CmdPrintCard"), mode, uint32_t(0),
                                                         static_cast<void*>(nullptr));
    };
    EXPECT_EQ(command(0), 1);
    EXPECT_EQ(command(1), 1);
    RemoveCardViewServices();
    ASSERT_TRUE(Printed());
    ExpectPages(1);
}

}  // namespace

namespace {

// The print dialog's controls (the platform's Print template).
constexpr int kAllButton = 1056, kSelectionButton = 1057, kPagesButton = 1058;
constexpr int kFromEdit = 1152, kToEdit = 1153, kCopiesEdit = 1154;

// The application's "Print...": what the dialog is told and the pages that
// come out, over four cards from the second.
TEST_F(PrintCommandTest, ThePrintDialogPrintsTheCardsItChoseInOneJob) {
    Card* second = NewCard();
    NewCard();
    NewCard();
    ASSERT_NE(second, nullptr);
    // One run of the dialog: the button to choose, the texts for its fields and the pages that
    // should come out. Button 0 stands for Cancel.
    struct Row {
        int button;
        const char* from;
        const char* to;
        const char* copies;
        int pages;   // -1: nothing printed
    };
    // Pages are cards times copies: 1 to 4 twice gives 8. The range counts only with the pages
    // button: "all" with 1 to 1 still gives 4, and the selection with 1 to 1 prints this card,
    // three times for three copies.
    const Row rows[] = {
        {kSelectionButton, "2", "2", "1", 1},
        {kAllButton, "1", "1", "1", 4},
        {kPagesButton, "2", "3", "1", 2},
        {kPagesButton, "1", "4", "2", 8},
        {kSelectionButton, "1", "1", "3", 3},
        {0, "", "", "", -1},   // cancelled
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.button) + " " + row.from + "-" + row.to + " x" + row.copies);
        std::filesystem::remove(output_);
        // Each row goes back to the second card first, so the dialog has the same opening values
        // to show every time.
        ASSERT_EQ(GoToCard(second, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld), 0);
        int shown = 0;
        std::string told;
        // This replaces the fixture's hook and refers to locals of this round, so it is taken out
        // before the round ends.
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
            if (name != "Print") return;
            ++shown;
            // It opens on this card, the second of four.
            told = win::GetDlgItemString(dialog, kFromEdit) + " " + win::GetDlgItemString(dialog, kToEdit) + " " +
                   std::to_string(win::IsDlgButtonChecked(dialog, kSelectionButton));
            if (row.button == 0) {
                win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
                return;
            }
            // This clears the buttons from the first id to the last and checks one, which works
            // because the three ids follow each other.
            win::CheckRadioButton(dialog, kAllButton, kPagesButton, row.button);
            // The fields are filled in whichever button is chosen, which shows that a range is
            // ignored where it does not apply.
            win::SetDlgItemText(dialog, kFromEdit, row.from);
            win::SetDlgItemText(dialog, kToEdit, row.to);
            win::SetDlgItemText(dialog, kCopiesEdit, row.copies);
            win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
        // The dialog and the printing are both over when this returns, so the results can be
        // checked directly.
        PrintCardsThroughDialog();
        win::SetDialogTestHook(nullptr);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(told, "2 2 1");
        EXPECT_TRUE(IsThisCard(second));
        EXPECT_FALSE(PrintState().jobStarted);
        EXPECT_FALSE(PrintState().printingOpen);
        // The cancelled row expects -1 pages, so here the file must be absent.
        EXPECT_EQ(Printed(), row.pages > 0);
        if (row.pages > 0) ExpectPages(row.pages);
    }
}

// A job that "open printing" keeps open takes the dialog's cards and stays open.
TEST_F(PrintCommandTest, ThePrintDialogAddsToAJobKeptOpen) {
    NewCard();
    ASSERT_EQ(Run("open printing"), "");
    ASSERT_EQ(Run("print card"), "");
    win::SetDialogTestHook([](win::HWND dialog, const std::string& name) {
        if (name != "Print") return;
        win::CheckRadioButton(dialog, kAllButton, kPagesButton, kAllButton);
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    PrintCardsThroughDialog();
    win::SetDialogTestHook(nullptr);
    // The dialog's print must not end a job it did not open.
    EXPECT_TRUE(PrintState().printingOpen);
    EXPECT_TRUE(PrintState().jobStarted);
    ASSERT_EQ(Run("close printing"), "");
    ASSERT_TRUE(Printed());
    // One page from "print card" and two from the dialog's "all", as the stack has two cards.
    ExpectPages(3);
}

// Without a card window there is nothing to print and no dialog.
TEST_F(PrintCommandTest, ThePrintDialogNeedsACardWindow) {
    // The navigation has no card window left to take a card from.
    CloseWindows(kScopeAll);
    int shown = 0;
    // The comparison adds 1 for a print dialog and 0 for another one.
    win::SetDialogTestHook([&](win::HWND, const std::string& name) { shown += name == "Print"; });
    PrintCardsThroughDialog();
    win::SetDialogTestHook(nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(Printed());
}

}  // namespace
