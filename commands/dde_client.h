// The scripts' DDE client: one client instance of the platform's DDE calls
// (platform/sys/dde.h), the conversations scripts hold as integers, and the
// transactions the DDE commands and functions make. Names and texts are in
// the system's character set here and cross to the Windows set on the wire;
// texts sent end lines with carriage return and line feed and a zero byte,
// texts received come back with carriage returns alone.
//
// Advise data and completed asynchronous transactions reach scripts as the
// messages hotlink, warmlink, ddeackrequest, ddeackpoke and ddeackexecute to
// this card, from the main loop (PollDdeClient), never from inside a DDE
// call; hot data goes into the global variable ddedata first.
//
// Every operation answers 0 or a script error number (221-227 for what the
// DDE calls report, through DdeErrorToScriptError).
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "platform/util/owned_memory.h"

// 0, or 226 "can't initialize DDE". The first start of a run registers an
// exit procedure that ends the client.
int32_t DdeClientInit();
// Ends the client when it runs.
void DdeClientExit();
bool IsDdeClientActive();

// Names are counted strings, or null for none (any service, any topic).
int32_t DdeOpenConversation(const unsigned char* service, const unsigned char* topic, int32_t* conversation);
int32_t DdeCloseConversation(int32_t conversation);
// One line per service and topic: service, topic and item, comma-separated.
int32_t DdeListServers(const unsigned char* service, const unsigned char* topic, OwnedHandle* text);
// A time-out of 0 is asynchronous: the transaction id, and the completion
// comes later as a message. Otherwise the answer (requests) within the time.
int32_t DdeRequestItem(int32_t conversation, const unsigned char* item, uint32_t timeOut, OwnedHandle* text,
                       uint32_t* transaction);
int32_t DdePokeItem(int32_t conversation, const unsigned char* item, Handle text, uint32_t timeOut,
                    uint32_t* transaction);
int32_t DdeExecuteCommand(int32_t conversation, Handle command, uint32_t timeOut, uint32_t* transaction);
int32_t DdeStartAdvise(int32_t conversation, const unsigned char* item, bool hot);
int32_t DdeStopAdvise(int32_t conversation, const unsigned char* item);

int32_t DdeErrorToScriptError(uint32_t code);

// The client for one command or function: started when it was not running
// (error() tells whether that failed), and then stopped again at the end.
class DdeClientScope {
public:
    DdeClientScope();
    ~DdeClientScope();
    DdeClientScope(const DdeClientScope&) = delete;
    DdeClientScope& operator=(const DdeClientScope&) = delete;
    int32_t error() const { return error_; }

private:
    bool started_ = false;
    int32_t error_ = 0;
};

// A conversation for one command or function, closed at the end.
class DdeConversationScope {
public:
    DdeConversationScope(const unsigned char* service, const unsigned char* topic);
    ~DdeConversationScope();
    DdeConversationScope(const DdeConversationScope&) = delete;
    DdeConversationScope& operator=(const DdeConversationScope&) = delete;
    int32_t error() const { return error_; }
    int32_t get() const { return conversation_; }

private:
    int32_t conversation_ = 0;
    int32_t error_ = 0;
};

// What ddeput, ddedo and ddeget wait: the application's time-out, 1,000 ms when it is 0.
uint32_t GetDdeWaitOrDefault();

// The application's timeout property, in milliseconds; tests give their own.
uint32_t GetDdeTimeOut();
void SetDdeTimeOutSource(uint32_t (*source)());

// The main loop's look at the client: delivers what arrived; true while
// conversations are open.
bool PollDdeClient();
