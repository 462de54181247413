#include "script/statement_plans.h"

#include "platform/util/pstring.h"
#include "script/destinations.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/object_references.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/token_stream.h"
#include "script/variables.h"
#include "script/vocabulary.h"

namespace {

// Longer expressions run from their tokens.
constexpr size_t kMaxPlannedOperands = 16;

uint64_t PlannedPuts = 0;
uint64_t PlannedParameterLists = 0;
uint64_t PlannedHeads = 0;

struct PlannedOperand {
    enum Kind : uint8_t { kVariable, kInteger, kText };
    Kind kind = kVariable;
    int32_t integer = 0;
    uint32_t textStart = 0;    // a string literal's characters in the script
    uint32_t textLength = 0;
    unsigned char name[kMaxVariableName + 1] = {0};
    VariableSlotCache slot;
};

// An expression of operands joined by binary operators, as read once.
struct PlannedExpression {
    std::vector<PlannedOperand> operands;
    std::vector<int16_t> operators;   // operator indexes between the operands
    bool additive = false;            // every operator is + or -
    uint32_t nextFrom = 0;            // where the read of the token after it starts
};

constexpr int16_t kPlusIndex = kTokenPlus - kFirstOperatorToken;
constexpr int16_t kMinusIndex = kTokenMinus - kFirstOperatorToken;

}  // namespace

// What the tokens read with: the word tables' change count and the object
// services (a plan read under others is read again).
struct PlanKey {
    uint64_t vocabulary = 0;
    const ObjectServices* services = nullptr;
};

struct StatementPlans::PutPlan {
    bool read = false;             // the tokens were looked at
    bool usable = false;           // they are a put of the planned form
    PlanKey key;
    PlannedExpression expression;
    int16_t preposition = 0;
    unsigned char destination[kMaxVariableName + 1] = {0};
    VariableSlotCache destinationSlot;
    uint32_t endFrom = 0;          // where the read of the end of the line starts
};

struct StatementPlans::ParameterPlan {
    bool read = false;
    bool usable = false;
    PlanKey key;
    std::vector<PlannedExpression> parameters;
    uint32_t endFrom = 0;          // where the read of the closing token starts
};

struct StatementPlans::HeadPlan {
    struct Name {
        unsigned char word[256];   // as the token has it
        uint32_t from;             // where the read of its token starts
    };
    bool read = false;
    bool usable = false;
    PlanKey key;
    std::vector<Name> names;
    uint32_t bodyFrom = 0;         // where the read of the handler's first token starts
};

StatementPlans::StatementPlans() = default;
StatementPlans::~StatementPlans() = default;

namespace {

template <class Plan>
Plan& PlanSlot(std::vector<std::unique_ptr<Plan>>& plans, int32_t token, size_t tokenCount) {
    if (plans.size() < tokenCount) plans.resize(tokenCount);
    std::unique_ptr<Plan>& plan = plans[size_t(token)];
    if (!plan) plan = std::make_unique<Plan>();
    return *plan;
}

}  // namespace

StatementPlans::PutPlan& StatementPlans::PutAt(int32_t token, size_t tokenCount) {
    return PlanSlot(puts_, token, tokenCount);
}

StatementPlans::ParameterPlan& StatementPlans::ParametersAt(int32_t token, size_t tokenCount) {
    return PlanSlot(parameters_, token, tokenCount);
}

StatementPlans::HeadPlan& StatementPlans::HeadAt(int32_t token, size_t tokenCount) {
    return PlanSlot(heads_, token, tokenCount);
}

namespace {

using PutPlan = StatementPlans::PutPlan;
using HeadPlan = StatementPlans::HeadPlan;
using ParameterPlan = StatementPlans::ParameterPlan;

// Whether a container reference read now could take the word: with the
// engine's reader only the words that may begin one.
bool ServicesLeaveWordsToVariables(const ObjectServices* services) {
    return services == nullptr || services->resolveContainer == nullptr ||
           IsEngineContainerResolver(services->resolveContainer);
}

PlanKey CurrentKey() { return PlanKey{VocabularyChangeCount(), GetObjectServices()}; }
bool SameKey(const PlanKey& a, const PlanKey& b) { return a.vocabulary == b.vocabulary && a.services == b.services; }

// A word the evaluator reads as a variable when one of its name exists: no
// keyword, not the, no chunk type (the chunk parser comes first).
bool IsPlainWord() {
    const TokenState& ts = TheTokenState;
    int16_t dimension = 0;
    return ts.tokenCode == kTokenWord && ts.keywordFlag == 0 && !TokenIsWord(kWordThe) &&
           LookupChunkType(ts.word, &dimension) < 0;
}

// Reads an expression of the planned form from the scanner, which is left
// on the token after it; false when the tokens are of another form.
bool ReadExpression(PlannedExpression* expression, const unsigned char* base) {
    expression->operands.clear();
    expression->operators.clear();
    expression->additive = true;
    for (;;) {
        if (expression->operands.size() == kMaxPlannedOperands) return false;
        const TokenState& ts = TheTokenState;
        PlannedOperand operand;
        if (IsPlainWord()) {
            operand.kind = PlannedOperand::kVariable;
            CopyPStringMax(ts.word, operand.name, kMaxVariableName);
        } else if (ts.tokenCode == kTokenInteger) {
            // As a number literal without chunks reads.
            operand.kind = PlannedOperand::kInteger;
            if (!TextToLong(&operand.integer, ts.tokenStart, CurrentTokenLength(), 1)) return false;
        } else if (ts.tokenCode == kTokenString) {
            operand.kind = PlannedOperand::kText;
            operand.textStart = uint32_t(ts.tokenStart + 1 - base);
            operand.textLength = CurrentTokenLength();
        } else {
            return false;
        }
        expression->operands.push_back(operand);
        expression->nextFrom = uint32_t(TheTokenState.scanPosition - base);
        NextToken();
        const int16_t code = TheTokenState.tokenCode;
        if (code < kFirstOperatorToken || code > kLastOperatorToken ||
            !IsPlainBinaryOperator(int16_t(code - kFirstOperatorToken)))
            return true;
        const int16_t op = int16_t(code - kFirstOperatorToken);
        expression->operators.push_back(op);
        if (op != kPlusIndex && op != kMinusIndex) expression->additive = false;
        NextToken();
    }
}

// Reads the put's tokens from the scanner (on the token after put) into the
// plan; the scanner is left where it was.
void ReadPutPlan(PutPlan* plan, const unsigned char* base) {
    ScannerPlace place;
    plan->read = true;
    plan->usable = false;
    plan->key = CurrentKey();
    if (!ServicesLeaveWordsToVariables(plan->key.services)) return;
    try {
        if (!ReadExpression(&plan->expression, base)) return;
        if (TheTokenState.tokenCode != kTokenWord) return;
        const int16_t preposition = LookupPreposition(TheTokenState.word);
        if (preposition < 0) return;
        NextToken();
        // The destination: no chunk, no message box, nothing a container
        // reference may begin with, so the put goes to the variable.
        int16_t dimension = 0;
        if (TheTokenState.tokenCode != kTokenWord || LookupChunkType(TheTokenState.word, &dimension) >= 0 ||
            !CannotBeginContainerReference())
            return;
        CopyPStringMax(TheTokenState.word, plan->destination, kMaxVariableName);
        const unsigned char* endFrom = TheTokenState.scanPosition;
        NextToken();
        if (TheTokenState.tokenCode != kTokenEndOfLine) return;
        plan->preposition = preposition;
        plan->endFrom = uint32_t(endFrom - base);
        plan->usable = true;
    } catch (const ScriptError&) {
        plan->usable = false;
    }
}

// Reads a parameter list from the scanner (on its first token): planned
// expressions between commas up to the end of the line, or the closing
// parenthesis of a function call.
void ReadParameterPlan(ParameterPlan* plan, const unsigned char* base, bool parenthesised) {
    ScannerPlace place;
    plan->read = true;
    plan->usable = false;
    plan->key = CurrentKey();
    plan->parameters.clear();
    if (!ServicesLeaveWordsToVariables(plan->key.services)) return;
    try {
        const int16_t closing = parenthesised ? kTokenCloseParen : kTokenEndOfLine;
        if (TheTokenState.tokenCode == closing) return;
        for (;;) {
            if (plan->parameters.size() == kMaxPlannedOperands) return;
            plan->parameters.emplace_back();
            if (!ReadExpression(&plan->parameters.back(), base)) return;
            if (TheTokenState.tokenCode != kTokenComma) break;
            NextToken();
        }
        if (TheTokenState.tokenCode != closing) return;
        plan->endFrom = plan->parameters.back().nextFrom;
        plan->usable = true;
    } catch (const ScriptError&) {
        plan->usable = false;
    }
}

// Reads a handler's head from the scanner (just past the handler's name) as
// binding its parameters does: names between commas up to the first token
// that is no word; a comma before such a token is an error, which the
// tokens then raise. The scanner is left where it was.
void ReadHeadPlan(HeadPlan* plan, const unsigned char* base) {
    ScannerPlace place;
    plan->read = true;
    plan->usable = false;
    plan->key = CurrentKey();
    plan->names.clear();
    try {
        uint32_t from = uint32_t(TheTokenState.scanPosition - base);
        NextToken();
        for (;;) {
            if (TheTokenState.tokenCode != kTokenWord) {
                if (!plan->names.empty()) return;   // after a comma
                break;
            }
            HeadPlan::Name name{};
            CopyPStringMax(TheTokenState.word, name.word, 255);
            name.from = from;
            plan->names.push_back(name);
            NextToken();
            if (TheTokenState.tokenCode != kTokenComma) break;
            from = uint32_t(TheTokenState.scanPosition - base);
            NextToken();
        }
        if (TheTokenState.tokenCode != kTokenEndOfLine) SkipToEndOfLine();
        plan->bodyFrom = uint32_t(TheTokenState.scanPosition - base);
        plan->usable = true;
    } catch (const ScriptError&) {
        plan->usable = false;
    }
}

void DiscardAll(ScriptValue* values, size_t count) {
    for (size_t i = 0; i < count; ++i) DiscardValue(&values[i]);
}

// The stream the scanner reads the current token from, and that token's
// index; null when there is none or the plans may not be used.
TokenStream* PlannedStream(int32_t* token) {
    TokenStream* stream = TheActiveTokenStream;
    if (stream == nullptr || GetConstantEOff()) return nullptr;
    *token = stream->TokenAt(TheTokenState.tokenStart);
    return *token >= 0 ? stream : nullptr;
}

// What the plans need of the moment they run in.
bool PlansApplyNow() {
    return ServicesLeaveWordsToVariables(GetObjectServices()) && CachedVariablesApply() &&
           EvaluationDepth() + 2 <= kMaxEvaluationDepth;
}

// The expression's value into ResultRegister; false, with nothing changed
// but the evaluator's registers, when a variable it reads does not exist or
// the values do not combine.
bool RunExpression(PlannedExpression& expression, const unsigned char* base) {
    ScriptValue values[kMaxPlannedOperands];
    const size_t count = expression.operands.size();
    for (size_t i = 0; i < count; ++i) {
        values[i] = ScriptValue{kValueNone, {}, nullptr};
        PlannedOperand& operand = expression.operands[i];
        switch (operand.kind) {
        case PlannedOperand::kVariable:
            if (!ReadVariableCached(&operand.slot, operand.name, &values[i])) {
                DiscardAll(values, i + 1);
                return false;
            }
            break;
        case PlannedOperand::kInteger:
            SetValueInteger(&values[i], operand.integer, false);
            break;
        case PlannedOperand::kText:
            SetValueBytes(&values[i], base + operand.textStart, operand.textLength, false);
            break;
        }
    }
    // A lone operand is the value: evaluating it would only move it there.
    if (count == 1) {
        MoveValue(&ResultRegister, &values[0], true);
        return true;
    }
    // Numbers own nothing: nothing to discard.
    if (expression.additive && AddReadNumbers(values, expression.operators.data(), int32_t(count))) return true;
    const int32_t error = EvaluateReadOperands(values, expression.operators.data(), int32_t(count));
    DiscardAll(values, count);
    return error == 0;
}

}  // namespace

bool RunPlannedPut() {
    int32_t token = -1;
    TokenStream* stream = PlannedStream(&token);
    if (stream == nullptr) return false;
    const unsigned char* base = stream->Base();
    PutPlan& plan = stream->Plans().PutAt(token, stream->TokenCount());
    if (!plan.read || !SameKey(plan.key, CurrentKey())) ReadPutPlan(&plan, base);
    if (!plan.usable || !PlansApplyNow() || !RunExpression(plan.expression, base)) return false;
    OwnedValue value;
    MoveValue(value.get(), &ResultRegister, false);
    TheTokenState.scanPosition = base + plan.endFrom;
    NextToken();
    if (GetFormatVariables()) FormatNumberValue(value.get());
    const int32_t stored = WriteVariableCached(&plan.destinationSlot, plan.destination, plan.preposition, value.get());
    ++PlannedPuts;
    if (stored != 0) RaiseScriptError(stored);
    return true;
}

bool RunPlannedParameters(std::vector<ScriptValue>* list, bool parenthesised) {
    int32_t token = -1;
    TokenStream* stream = PlannedStream(&token);
    if (stream == nullptr) return false;
    const unsigned char* base = stream->Base();
    ParameterPlan& plan = stream->Plans().ParametersAt(token, stream->TokenCount());
    if (!plan.read || !SameKey(plan.key, CurrentKey())) ReadParameterPlan(&plan, base, parenthesised);
    if (!plan.usable || !PlansApplyNow()) return false;
    const size_t first = list->size();
    for (PlannedExpression& expression : plan.parameters) {
        if (!RunExpression(expression, base)) {
            for (size_t i = first; i < list->size(); ++i) DiscardValue(&(*list)[i]);
            list->resize(first);
            return false;
        }
        list->push_back(ScriptValue{kValueNone, {}, nullptr});
        ScriptValue* out = &list->back();
        MoveValue(out, &ResultRegister, false);
        // As a parameter read from the tokens: a borrowed text may point
        // into a text that changes while the handler runs.
        if (out->kind == kValueBorrowed) ValueToTextHandle(out);
    }
    TheTokenState.scanPosition = base + plan.endFrom;
    NextToken();
    ++PlannedParameterLists;
    return true;
}

bool RunPlannedHead(HeadNameBinder bind, void* context) {
    TokenStream* stream = TheActiveTokenStream;
    if (stream == nullptr || GetConstantEOff()) return false;
    const int32_t token = stream->TokenAt(TheTokenState.scanPosition);
    if (token < 0) return false;
    const unsigned char* base = stream->Base();
    HeadPlan& plan = stream->Plans().HeadAt(token, stream->TokenCount());
    if (!plan.read || !SameKey(plan.key, CurrentKey())) ReadHeadPlan(&plan, base);
    if (!plan.usable) return false;
    ++PlannedHeads;
    for (const HeadPlan::Name& name : plan.names) bind(context, name.word, base + name.from);
    TheTokenState.scanPosition = base + plan.bodyFrom;
    NextToken();
    return true;
}

uint64_t PlannedPutCount() { return PlannedPuts; }
uint64_t PlannedHeadCount() { return PlannedHeads; }
uint64_t PlannedParameterListCount() { return PlannedParameterLists; }
