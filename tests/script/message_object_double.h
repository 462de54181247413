// An in-memory stand-in for the object model on the message path: named
// objects with a script, an owner and a stack flag; components may name a
// class with class scripts.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "script/message_path.h"
#include "script/script_record.h"

namespace script_test {

class DoubleObject : public MessageObject {
public:
    DoubleObject(std::string longName, DoubleObject* owner, bool stack = false)
        : longName_(std::move(longName)), owner_(owner), stack_(stack) {}
    ScriptRecord* Script() override { return script_.IsEmpty() ? nullptr : &script_; }
    MessageObject* Owner() override { return owner_; }
    bool IsStack() const override { return stack_; }
    MessageClass* ComponentClass() override { return class_; }
    std::string LongName() const override { return longName_; }

    void SetScript(const std::string& text) { script_.SetScript(text); }
    ScriptRecord& Record() { return script_; }
    void SetComponentClass(MessageClass* cls) { class_ = cls; }

private:
    std::string longName_;
    DoubleObject* owner_;
    bool stack_;
    MessageClass* class_ = nullptr;
    ScriptRecord script_;
};

// stack > background > card > button, this card set; the texts use CR line ends.
struct DoubleWorld {
    DoubleObject stack{"stack \"Home\"", nullptr, true};
    DoubleObject background{"bkgnd id 2 of stack \"Home\"", &stack};
    DoubleObject card{"card id 3 of stack \"Home\"", &background};
    DoubleObject button{"card button id 1 of card id 3 of stack \"Home\"", &card};
    DoubleObject otherCard{"card id 4 of stack \"Home\"", &background};
    DoubleObject otherButton{"card button id 1 of card id 4 of stack \"Home\"", &otherCard};
    DoubleWorld() { SetThisCard(&card); }
    ~DoubleWorld() { SetThisCard(nullptr); }
};

// Script text from lines joined with returns.
inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += '\r';
    }
    return text;
}

}  // namespace script_test
