// Statements compiled ahead. The put of an expression made only of variables
// and literals joined by binary operators into a variable is read from its
// tokens once; later runs read the variables through slots found once per
// handler level, combine the values as the evaluator does and store the
// result, without reading a token.
//
// A plan holds only while what its reading depended on holds: the word
// tables (chunk types, prepositions, class names) are as they were, the
// engine's own variables and container reader are installed, and every
// variable it reads exists. When anything else is the case, or when a value
// does not combine (an error), the statement runs from its tokens, which
// then does and raises what it always did: a plan changes nothing before
// its one store.
//
// Use: PutCommand asks RunPlannedPut first; the plans live with the script's
// token stream and go with it when the text changes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "script/script_value.h"

class StatementPlans {
public:
    struct PutPlan;
    struct ParameterPlan;
    struct HeadPlan;

    StatementPlans();
    ~StatementPlans();
    StatementPlans(const StatementPlans&) = delete;
    StatementPlans& operator=(const StatementPlans&) = delete;

    // The plan slot of the put whose expression starts at the token; made
    // empty the first time.
    PutPlan& PutAt(int32_t token, size_t tokenCount);
    // The plan slot of the parameter list whose first token it is.
    ParameterPlan& ParametersAt(int32_t token, size_t tokenCount);
    // The plan slot of the handler head whose first parameter name it is.
    HeadPlan& HeadAt(int32_t token, size_t tokenCount);

private:
    // By the index of the first token they read.
    std::vector<std::unique_ptr<PutPlan>> puts_;
    std::vector<std::unique_ptr<ParameterPlan>> parameters_;
    std::vector<std::unique_ptr<HeadPlan>> heads_;
};

// The put command with the scanner on the token after put: true when its
// plan ran it (the scanner then at the end of the line, as the command
// leaves it); false with nothing done when it has to run from the tokens.
bool RunPlannedPut();
// A handler's actual parameters with the scanner on the first (for a
// function call, inside the parenthesis): true when the plan appended their
// values to the list and left the scanner on the end of the line or the
// closing parenthesis, as reading them does; false with nothing done.
bool RunPlannedParameters(std::vector<ScriptValue>* list, bool parenthesised);
// A handler's head line with the scanner just past the handler's name:
// true when its parameter names were read once and could be kept. `bind`
// is then called with each name in order, and with the place a read gives
// that name's token again (for an error raised there); the scanner is left
// on the handler's first token, as reading the head and the end of its
// line leaves it. False with nothing done: the head runs from its tokens.
using HeadNameBinder = void (*)(void* context, const unsigned char* name, const unsigned char* place);
bool RunPlannedHead(HeadNameBinder bind, void* context);
// How many puts, parameter lists and handler heads their plans ran (for tests).
uint64_t PlannedPutCount();
uint64_t PlannedParameterListCount();
uint64_t PlannedHeadCount();
