// Runs script lines as message-box lines against a real stack and prints,
// per line, the message box's text or "error N: text". Errors are reported
// as at idle time: the card's cantunderstand and error handlers may take
// them; a silent end (exit to idle) and a report a handler took show the
// message box.
//
// --stack FILE opens that stack file (made, with one card, when it does not
// exist) and saves it at the end; without it the lines run against a new
// empty stack in a temporary folder that goes at the end. This card is the
// stack's first card; --card FILE gives it a script first (return or newline
// line ends).
//
// --program runs the lines inside the whole program instead (the headless
// window system, the frame, the application object, the stack shown in a
// card window), at its first quiet moment; --cards N first makes the new
// stack hold N cards on one background with a background field "f".
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "commands/command_layer.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "parts/field_variants.h"
#include "stackdb/contracts/info_record.h"
#include "platform/sys/config_folder.h"
#include "platform/win/headless.h"
#include "shell/startup.h"
#include "shell/class_table.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/handles.h"
#include "script/engine_imports.h"
#include "script/message_box.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "support/script_engine_setup.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: script_driver [--stack STACK-FILE] [--card SCRIPT-FILE] [LINES-FILE]\n"
                 "Runs each line (from LINES-FILE or standard input) as a message-box line and prints\n"
                 "the message box's text or \"error N: text\". This card is the first card of the\n"
                 "stack file (made when missing, saved at the end), or of a new empty stack in a\n"
                 "temporary folder; --card gives that card a script before the lines run.\n");
}

using test_support::MessageBoxText;

// The text the error dialog would have shown for the line, if any.
bool DialogShown = false;
std::string DialogText;

// Reports go to standard output instead of a dialog.
const ErrorReportHost kHost{[](const std::string& text, int32_t) {
                                DialogShown = true;
                                DialogText = text;
                                return false;
                            },
                            nullptr};

// The error number of a dialog text: the line's own error, or the one a
// report handler raised in its turn.
int32_t ErrorNumberOf(const std::string& text, int32_t id, int32_t extra) {
    if (ComposeErrorText(id, extra) == text) return id;
    for (int32_t n = 1; n < 1000; ++n)
        if (ComposeErrorText(n, 0) == text) return n;
    return id;
}

bool Counted(const std::string& text, unsigned char* counted) {
    if (text.size() > 255) return false;
    counted[0] = uint8_t(text.size());
    std::memcpy(counted + 1, text.data(), text.size());
    return true;
}

bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return true;
}

// The stack at the path, retained: opened, or made with one card.
ObjectHandle OpenOrCreateStack(const std::string& path) {
    unsigned char counted[256];
    if (!Counted(path, counted)) return nullptr;
    if (std::filesystem::exists(path))
        return reinterpret_cast<ObjectHandle>(
            SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, kOpenReadWrite, counted));
    auto card = reinterpret_cast<ObjectHandle>(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, counted));
    if (card == nullptr) return nullptr;
    ObjectHandle stack = static_cast<Card*>(card)->base.owner;
    Retain(stack);
    Release(card);
    return stack;
}

ObjectHandle FirstCard(ObjectHandle stack) {
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
}

void SetScriptText(ObjectHandle object, std::string script) {
    for (char& c : script)
        if (c == '\n') c = '\r';
    Handle text = AllocHandle(uint32_t(script.size()));
    if (text == nullptr) return;
    if (!script.empty()) std::memcpy(HandleData(text), script.data(), script.size());
    Send<SetScriptMethod>(object, kSelSetScript, text);
    FreeHandle(text);
}

void RunLines(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ResetMessageBoxText();
        ExecuteCommandLine(line);
        if (HasPendingError()) {
            // Reported as at idle time: offered to the card's handlers
            // (cantunderstand, error), then the dialog. A silent end, or a
            // report a handler took, leaves the message box to be seen.
            const int32_t id = GetPendingErrorId();
            const int32_t extra = GetPendingErrorExtra();
            DialogShown = false;
            DialogText.clear();
            ReportPendingError();
            if (HasPendingError()) ClearPendingError();
            ClearResult();
            if (DialogShown)
                std::printf("error %d: %s\n", int(ErrorNumberOf(DialogText, id, extra)), DialogText.c_str());
            else
                std::printf("%s\n", MessageBoxText().c_str());
        } else {
            std::printf("%s\n", MessageBoxText().c_str());
        }
    }
}

// The new stack's cards: card 1 and n - 1 more on its background, which
// gets a field "f" whose text is kept per card.
bool AddFixtureCards(ObjectHandle stack, ObjectHandle card, int cards) {
    auto background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
    if (background == nullptr || FieldClass == nullptr) {
        Release(background);
        return false;
    }
    unsigned char name[256];
    Counted("f", name);
    auto field = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        background, kSelCreateSubObject, FieldClass, reinterpret_cast<intptr_t>(card), name, int32_t(-1)));
    if (field != nullptr) {
        PortRect rect{20, 20, 60, 220};
        Send<intptr_t(const PortRect*)>(field, kSelSetRectangle, &rect);
    }
    Release(field);
    for (int i = 1; i < cards; ++i) {
        auto more = reinterpret_cast<ObjectHandle>(
            Send<CreateSubObjectMethod>(stack, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
                                        static_cast<const unsigned char*>(nullptr), int32_t(-1)));
        Release(more);
    }
    Release(background);
    return field != nullptr && _GTN_SAVESTACK(stack, 0, 0);
}

std::istream* ProgramLines = nullptr;
bool ProgramLinesRun = false;

// The program's first quiet moment: the lines, then the run goes on until
// no more input can come.
bool RunProgramLines() {
    if (ProgramLinesRun) return false;
    ProgramLinesRun = true;
    // Reports go to standard output for the rest of the run.
    SetErrorReportHost(&kHost);
    RunLines(*ProgramLines);
    std::fflush(stdout);
    return false;
}

int RunInProgram(const std::string& stackFile, std::istream& lines, const std::filesystem::path& settings) {
    setenv("LUMBRA_BACKEND", "headless", 1);
    win::SetConfigurationFolder(settings.string());
    ProgramLines = &lines;
    win::SetIdleHook(&RunProgramLines);
    const char* arguments[] = {"lumbra", stackFile.c_str(), nullptr};
    const int status = LumbraMain(2, const_cast<char**>(arguments));
    win::SetIdleHook(nullptr);
    win::SetConfigurationFolder("");
    if (!ProgramLinesRun) {
        std::fprintf(stderr, "script_driver: the program never came to rest\n");
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cardFile;
    std::string linesFile;
    std::string stackFile;
    int fixtureCards = 0;
    bool inProgram = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--card" && i + 1 < argc) {
            cardFile = argv[++i];
        } else if (arg == "--stack" && i + 1 < argc) {
            stackFile = argv[++i];
        } else if (arg == "--cards" && i + 1 < argc) {
            fixtureCards = std::atoi(argv[++i]);
        } else if (arg == "--program") {
            inProgram = true;
        } else if (arg == "-h" || arg == "--help" || (!arg.empty() && arg[0] == '-')) {
            Usage();
            return arg == "-h" || arg == "--help" ? 0 : 2;
        } else {
            linesFile = arg;
        }
    }
    std::string cardScript;
    if (!cardFile.empty() && !ReadFile(cardFile, &cardScript)) {
        std::fprintf(stderr, "script_driver: cannot read %s\n", cardFile.c_str());
        return 1;
    }
    std::ifstream file;
    if (!linesFile.empty()) {
        file.open(linesFile);
        if (!file) {
            std::fprintf(stderr, "script_driver: cannot read %s\n", linesFile.c_str());
            return 1;
        }
    }
    std::filesystem::path scratch;
    if (stackFile.empty()) {
        std::random_device seed;
        scratch = std::filesystem::temp_directory_path() /
                  ("script-driver-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::error_code error;
        std::filesystem::create_directories(scratch, error);
        if (error) {
            std::fprintf(stderr, "script_driver: cannot make %s\n", scratch.string().c_str());
            return 1;
        }
        stackFile = (scratch / "SCRATCH.STA").string();
    }

    InstallCommandLayer();
    if (RegisterBuiltinClasses() != 0 || !IsScriptEngineInitialised()) {
        std::fprintf(stderr, "script_driver: the script engine did not start\n");
        return 1;
    }
    test_support::InstallProgramImports();

    int status = 0;
    ObjectHandle stack = OpenOrCreateStack(stackFile);
    ObjectHandle card = stack != nullptr ? FirstCard(stack) : nullptr;
    if (card == nullptr) {
        std::fprintf(stderr, "script_driver: %s is no stack that can be opened\n", stackFile.c_str());
        status = 1;
    } else if (inProgram) {
        if (!cardFile.empty()) SetScriptText(card, cardScript);
        if ((fixtureCards > 1 && !AddFixtureCards(stack, card, fixtureCards)) || !_GTN_SAVESTACK(stack, 0, 0)) {
            std::fprintf(stderr, "script_driver: %s could not be made\n", stackFile.c_str());
            status = 1;
        }
    } else {
        if (!cardFile.empty()) SetScriptText(card, cardScript);
        SetThisCardObject(card);
        SetErrorReportHost(&kHost);
        RunLines(linesFile.empty() ? std::cin : static_cast<std::istream&>(file));
        SetErrorReportHost(nullptr);
        SetThisCardObject(nullptr);
        if (scratch.empty() && !_GTN_SAVESTACK(stack, 0, 0)) {
            std::fprintf(stderr, "script_driver: %s could not be saved\n", stackFile.c_str());
            status = 1;
        }
    }
    Release(card);
    if (stack != nullptr) _GTN_CACHEREMOVESTACKCARDS(stack);
    Release(stack);
    _GTN_TERMSTACKDATABASE();
    ShutdownScriptEngine();
    FreeAllClasses();
    if (status == 0 && inProgram) {
        ForgetBuiltinClasses();
        std::filesystem::path settings = (scratch.empty() ? std::filesystem::path(stackFile).parent_path() : scratch) /
                                         "settings";
        std::error_code error;
        std::filesystem::create_directories(settings, error);
        status = RunInProgram(stackFile, linesFile.empty() ? std::cin : static_cast<std::istream&>(file), settings);
        std::filesystem::remove_all(settings, error);
    }
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return status;
}
