// Shared fixture of the runtime tests: a fresh registry with both roots,
// captured messages, and a recording subclass of Object.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "platform/util/resources.h"
#include "runtime/call.h"

namespace runtime_test {

// The runtime's error texts, as the program's string table holds them.
inline const StringResource kErrorTexts[] = {
    {330, "DataSize must be even in "},
    {331, "ObjectSize must be even in "},
    {332, "NewPtr failed, can't create class "},
    {333, "DataSize smaller than superclass of "},
    {334, "ObjectSize smaller than superclass of "},
    {335, "Unimplemented method called for "},
};
// Entries without text: the same ids become absent again.
inline const StringResource kNoErrorTexts[] = {
    {330, nullptr}, {331, nullptr}, {332, nullptr}, {333, nullptr}, {334, nullptr}, {335, nullptr},
};

// The vector lives inside an inline function, so the test files that include this header share one
// list, and it is built on first use instead of at program start.
inline std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

// The first byte holds the length and the text follows it, so no terminator is needed: the bytes
// 3, 'a', 'b', 'c' are kept as "abc".
inline void CaptureMessage(const unsigned char* counted) {
    Messages().emplace_back(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// One event seen by a recording object.
struct Event {
    std::string what;   // "Update", "ChangedList", "DoRecalc", "ExitClass", ...
    int tag;            // the receiver's tag
    ObjectHandle sender;
    intptr_t a;
    intptr_t b;
    // Compares all five fields, so an expected event must give the same sender handle and both
    // numbers, not just the same text and tag.
    bool operator==(const Event&) const = default;
};

inline std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
}

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << e.what << "(" << e.tag << ", " << e.sender << ", " << e.a << ", " << e.b << ")";
}

// An Object with a tag and, optionally, something to do when it is updated.
struct Recorder {
    ObjectHeader header;
    int tag;
};

// Keyed by the receiver's address. SetUp empties the map, because a later test's recorder may get
// the same address and would otherwise run an old action.
inline std::map<const void*, std::function<void()>>& UpdateActions() {
    static std::map<const void*, std::function<void()>> actions;
    return actions;
}

inline std::map<const void*, std::function<void()>>& RecalcActions() {
    static std::map<const void*, std::function<void()>> actions;
    return actions;
}

inline ClassRecord*& RecorderClass() {
    static ClassRecord* record = nullptr;
    return record;
}

inline intptr_t Recorder_Update(Recorder* self, ObjectHandle sender, Selector selector,
                                intptr_t value) {
    Events().push_back({"Update", self->tag, sender, intptr_t(selector), value});
    // The event is logged before the action runs, so events that the action causes come later in
    // the list.
    auto it = UpdateActions().find(self);
    if (it != UpdateActions().end()) it->second();
    return 0;
}

// Logs the number of changes, then passes the same arguments on to the superclass, so the
// inherited handling still takes place after the event is recorded.
inline intptr_t Recorder_ChangedList(Recorder* self, ObjectHandle sender, HeldChange* changes,
                                     int32_t count) {
    Events().push_back({"ChangedList", self->tag, sender, count, 0});
    return SendSuper<ChangedListMethod>(RecorderClass(), self, kSelChangedList, sender, changes,
                                        count);
}

// Replaces the inherited method without calling it. The event has a null sender because the method
// receives none.
inline intptr_t Recorder_DoRecalc(Recorder* self, uint32_t flags) {
    Events().push_back({"DoRecalc", self->tag, nullptr, intptr_t(flags), 0});
    auto it = RecalcActions().find(self);
    if (it != RecalcActions().end()) it->second();
    return 0;
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllClasses();
        _GTN_INITRAWOBJ();
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // registry without its roots.
        ASSERT_NE(_GTN_INITOBJECT(), nullptr);
        ASSERT_NE(_GTN_INITSIMPLEOBJECT(), nullptr);
        AddStringTable(nullptr, kErrorTexts, std::size(kErrorTexts));
        Messages().clear();
        Events().clear();
        UpdateActions().clear();
        RecalcActions().clear();
        oldHook_ = SetMessageTextHook(CaptureMessage);
        // The earlier record went with FreeAllClasses. A pointer left here would make NewRecorder
        // skip the registration and create an object from a class that is gone.
        RecorderClass() = nullptr;
    }
    void TearDown() override {
        SetMessageTextHook(oldHook_);
        FreeAllClasses();
    }

    ClassRecord* RegisterRecorder() {
        MethodBinding overrides[] = {
            Bind<&Recorder_Update>(kSelUpdate),
            Bind<&Recorder_ChangedList>(kSelChangedList),
            Bind<&Recorder_DoRecalc>(kSelDoRecalc),
        };
        // The two counts stand for no class-level methods and three instance overrides;
        // sizeof(Recorder) makes room for the tag behind the header.
        RecorderClass() = _GTN_NEWCLASS2(ClassIdOf("TRec"), _CTN_OBJECT, kObjectClassDataSize,
                                         0, std::size(overrides), sizeof(Recorder), 0, nullptr,
                                         overrides);
        return RecorderClass();
    }

    Recorder* NewRecorder(int tag) {
        if (RecorderClass() == nullptr) RegisterRecorder();
        auto* r = NewObject<Recorder>(RecorderClass());
        r->tag = tag;
        return r;
    }

private:
    MessageTextHook oldHook_ = nullptr;
};

}  // namespace runtime_test
