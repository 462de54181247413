// Doubles over the runtime's counted references: the objects a test makes and
// holds to its end, and a dependent that records what an object announces.
// Both need the runtime's classes, so a fixture lets go of them in TearDown,
// before the classes go.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/call.h"

namespace test_support {

// Objects made with their class's New, each one counted reference the test
// holds until ReleaseAll, which lets go of them in the order they were made.
class MadeObjects {
public:
    template <class T = void>
    T* Make(ClassRecord* cls) {
        auto* object = NewObject<T>(cls);
        EXPECT_NE(object, nullptr);
        Keep(object);
        return object;
    }
    // Takes over a reference made elsewhere.
    void Keep(void* object) {
        if (object != nullptr) objects_.push_back(object);
    }
    void ReleaseAll() {
        for (void* object : objects_) Release(object);
        objects_.clear();
    }

private:
    std::vector<void*> objects_;
};

// One change an object announced to its dependents.
struct Announcement {
    Selector selector;
    intptr_t value;
};

// Dependents that record every Update they are sent, in order. Start
// registers their class once the runtime's roots exist; one recorder is
// current at a time.
class ChangeRecorder {
public:
    void Start() {
        Current() = this;
        MethodBinding update[1] = {Bind<&Listener_Update>(kSelUpdate)};
        class_ = _GTN_NEWCLASS2(ClassIdOf("TLsn"), _CTN_OBJECT, kObjectClassDataSize, 0, 1, sizeof(ObjectHeader), 0,
                                nullptr, update);
    }
    void Stop() {
        if (Current() == this) Current() = nullptr;
    }
    ClassRecord* ListenerClass() const { return class_; }
    // A new listener, made a dependent of the object; the caller holds it.
    ObjectHandle Listen(void* object) {
        ObjectHandle listener = NewObject(class_);
        Send<DependentMethod>(object, kSelAddDependent, listener);
        return listener;
    }

    std::vector<Announcement> announced;

private:
    static intptr_t Listener_Update(ObjectHeader*, ObjectHandle, Selector selector, intptr_t value) {
        if (Current() != nullptr) Current()->announced.push_back({selector, value});
        return 0;
    }
    static ChangeRecorder*& Current() {
        static ChangeRecorder* current = nullptr;
        return current;
    }
    ClassRecord* class_ = nullptr;
};

}  // namespace test_support
