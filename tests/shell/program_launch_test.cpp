// Starting other programs: the argument vector a document arrives in, the
// wait that pumps messages until the program ends, the errors of a missing
// program and the command-interpreter fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/launch.h"
#include "platform/sys/sys_constants.h"
#include "support/temp_folder.h"
#include "platform/win/win.h"
#include "shell/program_launch.h"

namespace {

// Starts small shell scripts written into a temporary folder and checks what they received, what
// they left behind and which error a failed start reports. The launch functions take counted
// strings, a length byte followed by the text, which are built here from ordinary ones of at most
// 255 characters. A started script leaves files such as "args", "ended" or "ran", and their
// content or absence is the evidence. The launches whose traces are checked use kLaunchWait, since
// the files are read as soon as the call returns. The last tests check the word, quoting, name and
// show-command rules without starting anything.
std::vector<unsigned char> Counted(const std::string& text) {
    std::vector<unsigned char> counted(text.size() + 1);
    counted[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), counted.begin() + 1);
    return counted;
}

class ProgramLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        // Writes each argument followed by a zero byte into "args", then
        // marks that it has ended.
        program_ = temp_.Make("bin/record-args", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" +
                                                     temp_.path() + "/args\"\ntouch \"" + temp_.path() + "/ended\"\n");
        // The script is started as a program of its own, so its file needs the execute permission.
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }
    // A zero byte cannot occur inside an argument, so splitting there keeps spaces, quotes and
    // line ends intact. A file of "a", zero, "b", zero gives two arguments; an empty file gives
    // none, and text after the last zero would be dropped.
    std::vector<std::string> RecordedArguments() {
        const std::string text = temp_.Read("args");
        std::vector<std::string> arguments;
        size_t start = 0;
        for (size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
            arguments.push_back(text.substr(start, zero - start));
        return arguments;
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(temp_.path() + "/" + name); }
    TempFolder temp_;
    std::string program_;
};

TEST_F(ProgramLaunchTest, ADocumentArrivesAsOneArgument) {
    // The name holds spaces, a semicolon and quotation marks. If a shell parsed it, it would fall
    // apart into several words or commands; instead one recorded argument must equal the whole
    // path.
    const std::string document = temp_.Make("My Stacks; rm -rf x/Home \"1\".stk", "stack");
    ASSERT_TRUE(LaunchProgram(Counted(program_).data(), Counted(document).data(), kLaunchWait, false));
    EXPECT_EQ(LastLaunchError(), 0u);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{document}));
}

// Only the argument vector is built here and nothing is started. "./-n.stk" names the same file in
// the current folder but no longer begins with a minus.
TEST_F(ProgramLaunchTest, ADocumentBeginningWithAMinusIsNoOption) {
    EXPECT_EQ(LaunchArguments(Counted(program_).data(), Counted("-n.stk").data()),
              (std::vector<std::string>{program_, "./-n.stk"}));
}

TEST_F(ProgramLaunchTest, AProgramByItsOwnNameRunsWithoutArguments) {
    // A null document adds nothing, so the vector holds just the program and the script's loop
    // writes an empty "args" file.
    EXPECT_EQ(LaunchArguments(Counted(program_).data(), nullptr), (std::vector<std::string>{program_}));
    ASSERT_TRUE(LaunchProgram(Counted(program_).data(), nullptr, kLaunchWait, false));
    EXPECT_TRUE(RecordedArguments().empty());
}

// Two messages are queued before the launch: one is counted, the other creates the file "go" that
// the script is polling for. A wait that did not pump messages would never let the script finish,
// and the test would hang.
TEST_F(ProgramLaunchTest, AWaitEndsWhenTheProgramEndsAndPumpsMessages) {
    ASSERT_TRUE(win::InitWindowSystemWith("headless", 640, 480));
    // The window procedure is a plain function pointer, so its lambda cannot capture locals; the
    // counter and goFile are static for that reason. The reset covers a repeated run in one
    // process.
    static int delivered = 0;
    delivered = 0;
    win::WNDCLASS windowClass{};
    windowClass.lpszClassName = "LaunchWaitProbe";
    windowClass.lpfnWndProc = [](win::HWND window, win::UINT message, win::WPARAM wParam,
                                 win::LPARAM lParam) -> win::LRESULT {
        if (message == win::WM_USER + 1) ++delivered;
        return win::DefWindowProc(window, message, wParam, lParam);
    };
    ASSERT_TRUE(win::RegisterClass(&windowClass));
    win::HWND probe = win::CreateWindow("LaunchWaitProbe", "", win::WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    // The program ends only once the wait has delivered this message.
    const std::string slow = temp_.Make("bin/slow", "#!/bin/sh\nwhile [ ! -e \"" + temp_.path() +
                                                        "/go\" ]; do sleep 0.01; done\ntouch \"" + temp_.path() +
                                                        "/ended\"\n");
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    static std::string goFile;
    // Assigned on each run and not in the definition, because a static is initialised only once
    // while the temporary folder can differ.
    goFile = temp_.path() + "/go";
    win::PostMessage(probe, win::WM_USER + 1, 0, 0);
    windowClass.lpszClassName = "LaunchWaitGo";
    windowClass.lpfnWndProc = [](win::HWND window, win::UINT message, win::WPARAM wParam,
                                 win::LPARAM lParam) -> win::LRESULT {
        if (message == win::WM_USER + 2) std::ofstream(goFile) << "go";
        return win::DefWindowProc(window, message, wParam, lParam);
    };
    ASSERT_TRUE(win::RegisterClass(&windowClass));
    win::HWND go = win::CreateWindow("LaunchWaitGo", "", win::WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
    win::PostMessage(go, win::WM_USER + 2, 0, 0);
    EXPECT_TRUE(LaunchProgram(Counted(slow).data(), nullptr, kLaunchWait, false));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(Exists("ended"));
    // The fixture does not start a window system, so this test ends the one it started itself.
    win::ShutdownWindowSystem();
}

// Three ways to fail: a full path that does not exist, a bare name that is found nowhere, and an
// empty name. The first two must give the file-not-found code; for the empty one any code but 0
// will do.
TEST_F(ProgramLaunchTest, AMissingProgramReportsItsError) {
    const std::string missing = temp_.path() + "/bin/no-such-program";
    EXPECT_FALSE(LaunchProgram(Counted(missing).data(), Counted("Home.stk").data(), kLaunchWait, false));
    EXPECT_EQ(LastLaunchError(), win::kLoadErrorFileNotFound);
    EXPECT_FALSE(LaunchWithDocument(Counted("no-such-program-anywhere").data(), Counted("x").data()));
    EXPECT_EQ(LastLaunchError(), win::kLoadErrorFileNotFound);
    EXPECT_FALSE(LaunchProgram(Counted("").data(), nullptr, 0, false));
    EXPECT_NE(LastLaunchError(), 0u);
}

TEST_F(ProgramLaunchTest, TheInterpreterOnlyWhenAskedOrForItsOwnWords) {
    const std::string marker = temp_.path() + "/ran";
    // The text is a whole shell command with a space and quotes, so as a program name it matches
    // no file, and only an interpreter can make the marker appear.
    const std::string command = "touch '" + marker + "'";
    // Not a program, not an interpreter word, not asked: nothing runs.
    EXPECT_FALSE(LaunchProgram(Counted(command).data(), nullptr, kLaunchWait, false));
    EXPECT_FALSE(Exists("ran"));
    // The script asked for the interpreter.
    EXPECT_TRUE(LaunchProgram(Counted(command).data(), nullptr, kLaunchWait, true));
    EXPECT_TRUE(Exists("ran"));
    // An interpreter word with a document: the document stays one word.
    const std::string sneaky = "x; touch '" + temp_.path() + "/sneaked'";
    EXPECT_TRUE(LaunchProgram(Counted("cd").data(), Counted(sneaky).data(), kLaunchWait, false));
    EXPECT_FALSE(Exists("sneaked"));
}

TEST(ProgramLaunchWords, InterpreterWordsAndLines) {
    for (const char* word : {"dir", "DIR", "cd", "vol", "verify", "Echo"})
        EXPECT_TRUE(IsDosBuiltinCommand(Counted(word).data())) << word;
    // The whole word has to match: "dirs" is not "dir", and neither an empty word nor one with a
    // space inside counts. Letter case is ignored, as "DIR" and "Echo" above show.
    for (const char* word : {"dirs", "ls", "", "c d"}) EXPECT_FALSE(IsDosBuiltinCommand(Counted(word).data())) << word;
    // The document is put in single quotes, and a quote inside it closes them, adds an escaped
    // quote and opens them again, so the shell reads it's; here as one word.
    EXPECT_EQ(InterpreterLine(Counted("type").data(), Counted("it's; here").data()), "type 'it'\\''s; here'");
    EXPECT_EQ(InterpreterLine(Counted("dir").data(), nullptr), "dir");
}

// Only the last part of each path is compared, without ".EXE" and without regard to case. Both "/"
// and "\" separate folders, so "C:\TARN\LUMBRA.EXE" comes down to the same name as
// "/usr/bin/lumbra".
TEST(ProgramLaunchWords, OtherProgramByBaseName) {
    EXPECT_FALSE(IsOtherProgram("/usr/bin/Editor.EXE", "/opt/editor"));
    EXPECT_TRUE(IsOtherProgram("/home/me/Home.stk", "/usr/bin/lumbra"));
    EXPECT_FALSE(IsOtherProgram("C:\\TARN\\LUMBRA.EXE", "/usr/bin/lumbra"));
}

// Minimized is decided first and wins over maximized. The no-activate flag changes the minimized
// command to its inactive form, and by itself gives SW_SHOWNOACTIVATE.
TEST(ProgramLaunchWords, ShowCommandsFromFlags) {
    EXPECT_EQ(ShowCommandForLaunchFlags(0), win::SW_SHOWNORMAL);
    EXPECT_EQ(ShowCommandForLaunchFlags(kLaunchMinimized), win::SW_SHOWMINIMIZED);
    EXPECT_EQ(ShowCommandForLaunchFlags(kLaunchMinimized | kLaunchNoActivate), win::SW_SHOWMINNOACTIVE);
    EXPECT_EQ(ShowCommandForLaunchFlags(kLaunchMinimized | kLaunchMaximized), win::SW_SHOWMINIMIZED);
    EXPECT_EQ(ShowCommandForLaunchFlags(kLaunchMaximized), win::SW_SHOWMAXIMIZED);
    EXPECT_EQ(ShowCommandForLaunchFlags(kLaunchNoActivate), win::SW_SHOWNOACTIVATE);
}

}  // namespace
