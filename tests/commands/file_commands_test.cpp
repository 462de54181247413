// The file commands over files of a temporary folder: line ends and the
// character set in text mode, reads that meet a block's edge, positions,
// the printing bracket and starting programs.
#include "commands/file_commands.h"

#include <string>

#include "command_test_support.h"
#include "commands/print_state.h"
#include "platform/util/files.h"
#include "support/temp_folder.h"

using namespace commands_test;

namespace {

// Runs script lines against real files in a temporary folder. The tests put bytes there with Make
// and look at the outcome with Read, so the conversion of line ends and characters is checked from
// outside the script.
class FileCommandsTest : public CommandTest {
protected:
    void TearDown() override {
        // The open file table, the printing state and the print hook are program-wide and would
        // carry over into the next test. The files are closed here, while folder_ still exists; it
        // goes only with the fixture itself.
        CloseAllScriptFiles();
        PrintState() = ScriptPrintState{};
        SetEndCardPrintJob(nullptr);
        CommandTest::TearDown();
    }
    // The file's name as a quoted script literal.
    std::string Quoted(const std::string& name) { return "\"" + folder_.path() + "/" + name + "\""; }
    // Each $F in the line becomes the quoted path of f.txt. The search starts again from the front
    // after a replacement, so the folder's path must not hold $F itself.
    std::string Run(const std::string& line) {
        std::string text = line;
        for (size_t at; (at = text.find("$F")) != std::string::npos;) text.replace(at, 2, Quoted("f.txt"));
        return Line(text);
    }
    // A line that leaves a result is reported with it (error 44); the
    // result's text, "" when the line left none.
    std::string ResultOf(const std::string& line) {
        // Anything shown other than error 44 gets the prefix "shown: ", so an unexpected error 118
        // reads "shown: error 118" and cannot be taken for a result text.
        const std::string shown = Line(line);
        if (shown == "error 44") return GetResult();
        return shown.empty() ? std::string() : "shown: " + shown;
    }
    TempFolder folder_;
};

TEST_F(FileCommandsTest, ReadUntilReturnTakesTheLineFeedAtABlocksEdge) {
    // The return is the 512th byte, its line feed the first of the next block.
    folder_.Make("f.txt", std::string(511, 'a') + "\r\nb\r\nc");
    // The first read gives 511 letters and the return, 512 in all. Its line feed has to be
    // swallowed although it lies in a block not yet read; left behind, it would begin the second
    // read, which would then differ from "b" & return.
    const LineCase cases[] = {
        {"open file $F", ""},
        {"read from file $F until return", ""},
        {"put length(it) && chartonum(last char of it)", "512 13"},
        {"read from file $F until return", ""},
        {"put it is (\"b\" & return)", "true"},
        {"read from file $F until eof", ""},
        {"put it", "c"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
}

TEST_F(FileCommandsTest, BinaryReadsKeepTheLineFeed) {
    folder_.Make("f.txt", "ab\r\ncd");
    // Binary mode stops right after the return, so the line feed, 10, is the next byte read. Text
    // mode would have passed over it.
    const LineCase cases[] = {
        {"open file $F", ""},
        {"read binary from file $F until return", ""},
        {"put length(it)", "3"},
        {"read binary from file $F for 1", ""},
        {"put chartonum(it)", "10"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
}

TEST_F(FileCommandsTest, CountedReadEndingInAReturnTakesItsLineFeed) {
    folder_.Make("f.txt", "ab\r\ncd");
    // The line feed is passed over without being counted: three characters end at the return, and
    // the next two are "cd". Positions do count it: the file has 6 bytes, so -4 is offset 2, the
    // return.
    const LineCase cases[] = {
        {"open file $F", ""},
        {"read from file $F for 3", ""},
        {"put length(it) && chartonum(char 3 of it)", "3 13"},
        {"read from file $F for 2", ""},
        {"put it", "cd"},
        {"read from file $F at -4 for 1", ""},
        {"put chartonum(it)", "13"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
}

TEST_F(FileCommandsTest, TheDelimiterIsTranslatedLikeTheText) {
    // 0x8E is e acute in the system's set and 0xE9 in the file's.
    const LineCase cases[] = {
        {"open file $F", ""},
        {"write \"x\" & numtochar(142) & \",y\" to file $F", ""},
        {"close file $F", ""},
        {"open file $F", ""},
        {"read from file $F until numtochar(142)", ""},
        {"put length(it) && chartonum(last char of it)", "2 142"},
        {"read from file $F until eof", ""},
        {"put it", ",y"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
    // The hex escape ends at the comma, which is no hex digit; a letter from a to f there would be
    // taken into it.
    EXPECT_EQ(folder_.Read("f.txt"), "x\xE9,y");
}

TEST_F(FileCommandsTest, WritesInTheFilesLineEndsUnlessBinary) {
    EXPECT_EQ(Run("open file $F"), "");
    EXPECT_EQ(Run("write \"a\" & return & \"b\" & return to file $F"), "");
    EXPECT_EQ(folder_.Read("f.txt"), "a\r\nb\r\n");
    // Positions count from 0 and a write replaces bytes without inserting or cutting: "c" and a
    // bare return take the place of bytes 1 and 2, the old return and line feed.
    EXPECT_EQ(Run("write binary \"c\" & return to file $F at 1"), "");
    EXPECT_EQ(folder_.Read("f.txt"), "ac\rb\r\n");
    // A number goes as it is shown.
    EXPECT_EQ(Run("write 1/4 to file $F at end"), "");
    EXPECT_EQ(folder_.Read("f.txt"), "ac\rb\r\n0.25");
    // An empty text writes nothing and cuts nothing.
    EXPECT_EQ(Run("write empty to file $F at 1"), "");
    EXPECT_EQ(folder_.Read("f.txt"), "ac\rb\r\n0.25");
}

TEST_F(FileCommandsTest, ReadsLongerThanABlockAndUntilADistantDelimiter) {
    folder_.Make("f.txt", std::string(1300, 'x') + ",tail");
    // The comma is byte 1301, in the third block of 512, and counts in the length. Asking for 100
    // with four bytes left gives those four without an error. The last read starts one byte into a
    // block, so its 1024 bytes touch three blocks.
    const LineCase cases[] = {
        {"open file $F", ""},
        {"read from file $F until \",\"", ""},
        {"put length(it)", "1301"},
        {"read from file $F for 100", ""},
        {"put it", "tail"},
        {"read from file $F at 1 for 1024", ""},
        {"put length(it)", "1024"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
}

TEST_F(FileCommandsTest, ErrorsOfPositionsAndOperands) {
    folder_.Make("f.txt", "abc");
    // The file has three bytes, so -10 lies before its start and is refused for reading and
    // writing alike.
    const LineCase cases[] = {
        {"open file $F", ""},
        {"read from file $F at -10 for 1", "error 198"},
        {"write \"x\" to file $F at -10", "error 198"},
        {"read from file $F at \"x\" for 1", "error 50"},
        {"read from file $F for \"x\"", "error 50"},
        {"read from file $F until", "error 62"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
    EXPECT_EQ(folder_.Read("f.txt"), "abc");
}

TEST_F(FileCommandsTest, ModesAndTheOpenFileTable) {
    folder_.Make("r.txt", "kept");
    const std::string r = Quoted("r.txt");
    EXPECT_EQ(ResultOf("open file " + r + " for read"), "");
    // A write to a file opened for reading stops the script with an error, whereas a failed open,
    // as further down, only leaves a text in the result.
    EXPECT_EQ(Line("write \"x\" to file " + r), "error 118");
    EXPECT_EQ(Line("put fileisopen(" + r + ")"), "true");
    EXPECT_EQ(Line("close file " + r), "");
    EXPECT_EQ(Line("put fileisopen(" + r + ")"), "false");
    EXPECT_EQ(folder_.Read("r.txt"), "kept");
    // Opening for write neither needs the file nor cuts it.
    EXPECT_EQ(Line("open file " + r + " for write"), "");
    EXPECT_EQ(Line("write \"K\" to file " + r + " at 0"), "");
    EXPECT_EQ(folder_.Read("r.txt"), "Kept");
    EXPECT_EQ(Line("open file " + Quoted("new.txt") + " for write"), "");
    // Update needs an existing file, where write has just made new.txt.
    EXPECT_EQ(ResultOf("open file " + Quoted("gone.txt") + " for update"), "can't open text file");
    EXPECT_EQ(ResultOf("open file " + Quoted("") + " for read"), "can't open text file");
    EXPECT_EQ(ResultOf("open file " + r + " for write"), "text file is already open");
    EXPECT_EQ(ResultOf("open file " + Quoted("m.txt") + " for append"), "open file mode expected");
    // Only r.txt and new.txt are in the table: the opens that failed left no entry behind.
    EXPECT_EQ(CountOpenScriptFiles(), 2);
    EXPECT_EQ(Line("close all files"), "");
    EXPECT_EQ(CountOpenScriptFiles(), 0);
}

// At namespace scope because the hook's lambda captures nothing; the test sets it to zero before
// use.
int EndedJobs = 0;

TEST_F(FileCommandsTest, ThePrintingBracket) {
    EndedJobs = 0;
    SetEndCardPrintJob([] { ++EndedJobs; });
    EXPECT_EQ(Line("open printing"), "");
    EXPECT_TRUE(PrintState().printingOpen);
    EXPECT_FALSE(PrintState().dialogWanted);
    // Opening again while the bracket is open is no error and adds the wish for a dialog.
    EXPECT_EQ(Line("open printing with dialog"), "");
    EXPECT_TRUE(PrintState().dialogWanted);
    EXPECT_EQ(Line("close printing"), "");
    EXPECT_FALSE(PrintState().printingOpen);
    // No job was started inside the bracket, so closing has nothing to end and the hook stays
    // uncalled.
    EXPECT_EQ(EndedJobs, 0);
    EXPECT_EQ(Line("open printing"), "");
    // Nothing is printed here, so the flag is set by hand to stand for a job under way. Closing
    // then ends it exactly once and clears the three flags.
    PrintState().jobStarted = true;
    EXPECT_EQ(Line("close printing"), "");
    EXPECT_EQ(EndedJobs, 1);
    EXPECT_FALSE(PrintState().jobStarted || PrintState().printingOpen || PrintState().dialogWanted);
    EXPECT_EQ(Line("open printing with"), "error 195");
}

TEST_F(FileCommandsTest, StartingPrograms) {
    EXPECT_EQ(ResultOf("open \"no-such-prog\""), "File not found");
    // The document is one argument, whatever it holds.
    EXPECT_EQ(ResultOf("open \"a b; rm -rf x\" with \"true\" synchronously"), "");
    EXPECT_EQ(ResultOf("open \"x\" with \"no-such-prog\""), "File not found");
}

TEST_F(FileCommandsTest, CloseOfSomethingElseIsNoWindow) {
    EXPECT_EQ(Line("close zork"), "error 220");
    // Without the word "files" this is not the command that closes files; it ends in the same
    // error as an unknown name.
    EXPECT_EQ(Line("close all"), "error 220");
}

}  // namespace
