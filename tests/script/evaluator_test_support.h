// Running expressions and script lines through the engine in tests: a
// started engine, a small variable table standing in for the handler's
// variables, and helpers that answer a result's text and kind or the error.
#pragma once
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/message_box.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script_test_support.h"
#include "support/value_text.h"
#include "support/script_engine_setup.h"

namespace script_test {

// Variables by folded name, values kept as given; chunked access cuts and
// changes their text through the value's chunk class.
class TestVariables {
public:
    // One table serves the whole process, so values set by one test stay there until Clear runs;
    // the fixture therefore clears it both before and after each test.
    static TestVariables& Current() {
        static TestVariables table;
        return table;
    }
    // Each value goes through DiscardValue before the entries are erased, because emptying the map
    // alone would not call it.
    void Clear() {
        for (auto& [name, value] : values_) DiscardValue(&value);
        values_.clear();
    }
    std::map<std::string, ScriptValue>& Values() { return values_; }
    // The access record is static, so the pointer handed to SetVariableAccess stays good after
    // this returns.
    static const VariableAccess* Access() {
        static const VariableAccess access{&Get, &Set, &Remove};
        return &access;
    }

private:
    static std::string Key(const unsigned char* name) { return Text(name); }
    // A missing variable is no error here: the answer is 0 with found false, and out is left
    // untouched. Otherwise the chunk code cuts the wanted part out of the stored value.
    static int32_t Get(const unsigned char* name, ChunkList* chunks, ScriptValue* out, bool* found) {
        auto& values = Current().values_;
        auto it = values.find(Key(name));
        *found = it != values.end();
        if (!*found) return 0;
        return GetValueChunk(out, &it->second, chunks, true);
    }
    // Works in two ways. A plain "into" with no chunks copies the value whole, so a number keeps
    // its kind. Any other preposition, or any chunk, turns both sides into text and lets
    // ChunkSetData do the edit.
    static int32_t Set(const unsigned char* name, ChunkList* chunks, int16_t preposition, const ScriptValue* value) {
        auto& values = Current().values_;
        auto [it, added] = values.try_emplace(Key(name), ScriptValue{kValueNone, {}, nullptr});
        ScriptValue& stored = it->second;
        // A new entry becomes empty before use, so adding to an unknown variable, or setting a
        // chunk of it, starts from empty.
        if (added) SetValueEmpty(&stored, false);
        if (CountChunkSpecs(chunks) == 0 && preposition == IntoPrepositionId()) {
            CopyValue(&stored, value, true);
            return 0;
        }
        ScriptValue source{kValueNone, {}, nullptr};
        // The conversion to text is done on a copy, since the caller's value is const and must
        // keep its kind.
        CopyValue(&source, value, false);
        ValueToTextHandle(&source);
        // A stored value that gives no text handle is replaced by a zero-length one, so the edit
        // below has a block to work on.
        if (!ValueToTextHandle(&stored)) SetValueHandle(&stored, AllocHandle(0), true);
        ChunkText from{source.payload.text.handle, nullptr};
        ChunkText into{stored.payload.text.handle, stored.payload.text.additionalData};
        int32_t error = ChunkSetData(GetValueChunkClass(&stored), &from, chunks, preposition, &into, nullptr);
        // ChunkSetData gets the destination by pointer and can change its fields, so both are
        // written back, even when it reports an error; otherwise the table could keep an outdated
        // handle.
        stored.payload.text.handle = into.handle;
        stored.payload.text.additionalData = into.additionalData;
        DiscardValue(&source);
        return error;
    }
    // Deletes text inside the variable and never erases its entry, so the name is still found
    // afterwards. An unknown name, or a value that gives no text, answers 0 with nothing done.
    static int32_t Remove(const unsigned char* name, ChunkList* chunks, bool adjust) {
        auto& values = Current().values_;
        auto it = values.find(Key(name));
        if (it == values.end()) return 0;
        if (!ValueToTextHandle(&it->second)) return 0;
        if (it->second.payload.text.handle == nullptr) it->second.payload.text.handle = AllocHandle(0);
        return ChunkDeleteData(GetValueChunkClass(&it->second), chunks, it->second.payload.text.handle, nullptr,
                               adjust, nullptr);
    }
    std::map<std::string, ScriptValue> values_;
};

// The text of any value (numbers by the numberformat), without changing it.
inline std::string TextOfValue(const ScriptValue& value) {
    return test_support::TextOfValue(value);
}

// On success error is 0 and kind and text describe the result. A script error sets only error,
// leaving the other two at their defaults.
struct Outcome {
    int32_t error = 0;
    int16_t kind = kValueNone;
    std::string text;
};

class EvaluatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Read after the engine has started and before the test table replaces it, so that a test
        // can put the engine's own variables back.
        engineVariables_ = GetVariableAccess();
        TestVariables::Current().Clear();
        SetVariableAccess(TestVariables::Access());
    }
    void TearDown() override {
        // Values are discarded while the engine is still running; its own teardown comes last.
        TestVariables::Current().Clear();
        SetVariableAccess(nullptr);
        SetObjectServices(nullptr);
        SetParameterListSource(nullptr);
        SetMessageBoxHost(nullptr);
        SetExactComparison(false);
        SetOffsetIgnoresCase(false);
        SetFormatVariables(false);
        // Both depths are checked before ResetEvaluator, so they show what the test itself left
        // behind. A failed expression must also have unwound to zero.
        EXPECT_EQ(OperandStackDepth(), 0u);
        EXPECT_EQ(EvaluationDepth(), 0);
        ResetEvaluator();
        EngineTest::TearDown();
    }

    // Evaluates the whole line as one expression.
    Outcome Eval(const std::string& expression) {
        // The added return ends the line for the scanner. The scanner works on this local buffer,
        // so each way out clears it before the buffer is destroyed.
        ScriptText text(expression + "\r");
        Outcome outcome;
        try {
            StartScanning(text.data());
            EvaluateExpression();
            // An expression that stops early counts as a failure: leftover words give error -1
            // instead of the value of the first part.
            if (TheTokenState.tokenCode != kTokenEndOfLine) {
                ClearScanner();
                return Outcome{-1, kValueNone, "not at end"};
            }
            outcome.kind = ResultRegister.kind;
            outcome.text = TextOfValue(ResultRegister);
        } catch (const ScriptError& error) {
            outcome.error = error.id;
        }
        ClearScanner();   // the text goes now
        return outcome;
    }
    // Folds an outcome into one string for comparison: error 60 reads "error 60", and leftover
    // words read "error -1", without the "not at end" text.
    std::string EvalText(const std::string& expression) {
        Outcome o = Eval(expression);
        return o.error != 0 ? "error " + std::to_string(o.error) : o.text;
    }
    int32_t EvalError(const std::string& expression) { return Eval(expression).error; }

    // Runs one statement: its first word is a built-in command.
    int32_t Run(const std::string& line) {
        // Answers 0 when the statement ran to the end of its line, -1 when the first word is no
        // command, -2 when words are left over, and otherwise the script error's id.
        ScriptText text(line + "\r");
        try {
            StartScanning(text.data());
            // Room for the longest Pascal string: one length byte and 255 characters.
            unsigned char word[256];
            CopyPString(TheTokenState.word, word);
            CommandBody body = LookupCommand(word);
            if (body == nullptr) {
                ClearScanner();
                return -1;
            }
            // The command body expects the scanner on the word after its name, so this step comes
            // between lookup and call.
            NextToken();
            body();
            if (TheTokenState.tokenCode != kTokenEndOfLine) {
                ClearScanner();
                return -2;
            }
        } catch (const ScriptError& error) {
            ClearScanner();
            return error.id;
        }
        ClearScanner();
        return 0;
    }
    std::string Var(const std::string& name) {
        auto& values = TestVariables::Current().Values();
        auto it = values.find(name);
        return it == values.end() ? "<none>" : TextOfValue(it->second);
    }
    int16_t VarKind(const std::string& name) {
        auto& values = TestVariables::Current().Values();
        auto it = values.find(name);
        return it == values.end() ? int16_t(-1) : it->second.kind;
    }
    void SetVar(const std::string& name, const std::string& text) {
        auto& values = TestVariables::Current().Values();
        auto [it, added] = values.try_emplace(name, ScriptValue{kValueNone, {}, nullptr});
        // The last argument is true only when the entry already held a value, which the new text
        // then replaces.
        SetValueBytes(&it->second, text.data(), uint32_t(text.size()), !added);
    }
    // The engine's own variables (the running handler's), installed at start-up.
    const VariableAccess* engineVariables_ = nullptr;

    std::string MessageBox() { return test_support::MessageBoxText(); }
};

}  // namespace script_test
