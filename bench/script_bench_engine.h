// What the script benchmarks share: an engine over a fresh class registry
// with a card of the in-memory objects holding the benchmark's handlers, a
// runner of one message-box line checked against the value it must show,
// and a runner of a python3 program that times its own work.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "message_object_double.h"
#include "script/message_box.h"
#include "script/message_path.h"
#include "script/registries.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "shell/class_table.h"

class ScriptBenchEngine {
public:
    template <size_t N>
    explicit ScriptBenchEngine(const char* const (&script)[N]) {
        // Each run starts from a fresh class registry, as the tests do.
        FreeAllClasses();
        ForgetBuiltinClasses();
        RegisterBuiltinClasses();
        std::string text;
        for (const char* line : script) text += std::string(line) + "\r";
        world_.card.SetScript(text);
    }
    ~ScriptBenchEngine() {
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }
    // Runs the line, whose value the message box shows, and checks it.
    void Run(benchmark::State& state, const char* line, const char* expected) {
        for (auto _ : state) {
            ResetMessageBoxText();
            ExecuteCommandLine(line);
            if (HasPendingError()) {
                state.SkipWithError(ComposeErrorText(GetPendingErrorId(), 0).c_str());
                ClearPendingError();
                break;
            }
            state.PauseTiming();
            const std::string shown = MessageBoxText();
            state.ResumeTiming();
            if (shown != expected) {
                state.SkipWithError(("gave " + shown + ", not " + expected).c_str());
                break;
            }
        }
    }

private:
    static std::string MessageBoxText() {
        ScriptValue value{kValueNone, {}, nullptr};
        GetMessageBoxContents(&value, nullptr, false);
        unsigned char text[256] = {};
        GetValueStringMax(&value, text, 255);
        DiscardValue(&value);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }

    script_test::DoubleWorld world_;
};

// Runs a python3 program that times its own work and prints the seconds and
// the result; the benchmark's time is what python3 measured (its start-up is
// left out).
inline void RunTimedPython(benchmark::State& state, const char* program, const char* expected) {
    const std::string command = std::string("python3 -c '") + program + "'";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("python3 did not start");
            break;
        }
        char line[256] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        const int status = pclose(pipe);
        double seconds = 0;
        char result[128] = {};
        if (!read || status != 0 || std::sscanf(line, "%lf %127s", &seconds, result) != 2) {
            state.SkipWithError("python3 failed");
            break;
        }
        if (std::string(result) != expected) {
            state.SkipWithError((std::string("python3 gave ") + result).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}
