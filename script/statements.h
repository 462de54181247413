// The statement driver: runs a handler body statement by statement straight
// over the script text, carrying out if, else and every form of repeat, and
// tells the handler runner how the body ended. Jumps look up the script's
// block table; no jump searches the text.
#pragma once
#include <cstdint>
#include "script/script_record.h"

enum StatementCode : int16_t {
    kStatementElse = 0,     // stopped at an else that is still the current token
    kStatementDone = 1,
    kStatementReturn = 2,
    kStatementPass = 3,
    kStatementExit = 4,
};

// The first token of the statement is current.
int16_t RunStatement(const BlockTable* blocks, const unsigned char* textStart);
void RunIfStatement(const BlockTable* blocks, const unsigned char* textStart);
void RunElseJump(const BlockTable* blocks, const unsigned char* textStart);
int16_t RunRepeat(const BlockTable* blocks, const unsigned char* textStart);
uint32_t FindBlockTarget(const BlockTable* blocks, const unsigned char* textStart);

// Runs a handler body from its first token to its bare end; answers
// whether the handler handled the message (false when it passed). A
// function's value is left in ResultRegister; a message handler's return
// value becomes the result.
bool RunHandlerBody(const BlockTable* blocks, const unsigned char* textStart, const unsigned char* handlerName,
                    bool function);

// Called with the script text's start before every statement; false stops
// the run silently.
using StatementHook = bool (*)(const unsigned char* textStart);
void SetStatementHook(StatementHook hook);
StatementHook GetStatementHook();

// The user-break poll: a nonzero answer is raised as a script error.
using UserBreakPoll = int32_t (*)();
void SetUserBreakPoll(UserBreakPoll poll);
int32_t PollStatementBreak();

// exit to system asks the main window to close first.
void SetCloseMainWindowProc(void (*proc)());
