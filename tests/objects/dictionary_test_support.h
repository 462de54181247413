// Shared fixture of the object-model tests: a fresh registry with every
// built-in class that exists, messages captured instead of shown.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "shell/class_table.h"
#include "objects/dictionary.h"
#include "platform/util/resources.h"
#include "script/registries.h"
#include "support/counted.h"

namespace objects_test {

using test_support::Counted;
using test_support::Text;

inline std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

inline void CaptureMessage(const unsigned char* counted) {
    Messages().emplace_back(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// A counted string built from text.


class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Messages().clear();
        oldHook_ = SetMessageTextHook(CaptureMessage);
    }
    void TearDown() override {
        SetMessageTextHook(oldHook_);
        Reset();
    }
    static void Reset() {
        // As at program exit: the engine lets go of its dictionaries first.
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }

private:
    MessageTextHook oldHook_ = nullptr;
};

// Every dictionary class registered through the start-up driver.
class DictionaryTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(NameDictionaryClass, nullptr);
        ASSERT_NE(SortedNameDictionaryClass, nullptr);
    }
    void TearDown() override {
        for (void* d : made_) FreeDictionary(d);
        made_.clear();
        RegistryTest::TearDown();
    }
    // A dictionary that the fixture frees at the end of the test.
    void* Make(ClassRecord* cls, int16_t keyMax, int16_t valueSize, int16_t capacity) {
        void* d = NewDictionary(cls, keyMax, valueSize, capacity);
        if (d != nullptr) made_.push_back(d);
        return d;
    }
    // The keys in position order, through GetNthItem (which sorts a lazy table).
    static std::vector<std::string> Keys(void* d) {
        std::vector<std::string> keys;
        for (int16_t n = 0; n < DictUsedItems(d); ++n) {
            unsigned char key[256] = {};
            EXPECT_EQ(DictGetNthItem(d, n, key), n);
            keys.push_back(Text(key));
        }
        return keys;
    }
    static int32_t AddWord(void* d, const std::string& key, int32_t value = 0) {
        return DictAdd(d, Counted(key), &value);
    }

private:
    std::vector<void*> made_;
};

}  // namespace objects_test
