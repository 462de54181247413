// Runs script lines as message-box lines and prints, per line, the message
// box's text or "error N: text".
//
// Until stacks can be opened here the lines run against an in-memory stack,
// background and card; --card FILE gives the card a script (return or
// newline line ends), so its handlers can be called from the lines.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "message_object_double.h"
#include "objects/class_registration.h"
#include "script/message_box.h"
#include "script/message_path.h"
#include "script/registries.h"
#include "script/script_runtime.h"
#include "script/script_value.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: script_driver [--card SCRIPT-FILE] [LINES-FILE]\n"
                 "Runs each line (from LINES-FILE or standard input) as a message-box line and prints\n"
                 "the message box's text or \"error N: text\". The lines run against an in-memory\n"
                 "stack, background and card (no stack files yet); --card gives that card a script.\n");
}

std::string MessageBoxText() {
    ScriptValue value{kValueNone, {}, nullptr};
    GetMessageBoxContents(&value, nullptr, false);
    std::string text;
    if (ValueToText(&value)) {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&value, &n);
        if (chars != nullptr) text.assign(reinterpret_cast<const char*>(chars), n);
    }
    DiscardValue(&value);
    return text;
}

// Reports go to standard output instead of a dialog.
const ErrorReportHost kHost{[](const std::string&, int32_t) { return false; }, nullptr};

}  // namespace

int main(int argc, char** argv) {
    std::string cardFile;
    std::string linesFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--card" && i + 1 < argc) {
            cardFile = argv[++i];
        } else if (arg == "-h" || arg == "--help" || (!arg.empty() && arg[0] == '-')) {
            Usage();
            return arg == "-h" || arg == "--help" ? 0 : 2;
        } else {
            linesFile = arg;
        }
    }
    if (RegisterBuiltinClasses() != 0 || !IsScriptEngineInitialised()) {
        std::fprintf(stderr, "script_driver: the script engine did not start\n");
        return 1;
    }
    int status = 0;
    {
        script_test::DoubleWorld world;
        if (!cardFile.empty()) {
            std::ifstream in(cardFile, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "script_driver: cannot read %s\n", cardFile.c_str());
                status = 1;
            } else {
                std::stringstream text;
                text << in.rdbuf();
                std::string script = text.str();
                for (char& c : script)
                    if (c == '\n') c = '\r';
                world.card.SetScript(script);
            }
        }
        std::ifstream file;
        if (status == 0 && !linesFile.empty()) {
            file.open(linesFile);
            if (!file) {
                std::fprintf(stderr, "script_driver: cannot read %s\n", linesFile.c_str());
                status = 1;
            }
        }
        SetErrorReportHost(&kHost);
        std::istream& in = linesFile.empty() ? std::cin : static_cast<std::istream&>(file);
        std::string line;
        while (status == 0 && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ResetMessageBoxText();
            ExecuteCommandLine(line);
            if (HasPendingError()) {
                int32_t id = GetPendingErrorId();
                std::string text = ComposeErrorText(id, GetPendingErrorExtra());
                ClearPendingError();
                ClearResult();
                std::printf("error %d: %s\n", int(id), text.c_str());
            } else {
                std::printf("%s\n", MessageBoxText().c_str());
            }
        }
        SetErrorReportHost(nullptr);
    }
    ShutdownScriptEngine();
    FreeAllClasses();
    return status;
}
