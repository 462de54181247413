// A fixture over the built-in classes and real stack files in a temporary
// folder: the database started with the program's codec and the script
// engine's imports, stacks made, opened and held until the test ends.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "shell/class_table.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/sys/config_folder.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "support/counted.h"
#include "support/script_engine_setup.h"

namespace real_stack {

using test_support::Counted;
using test_support::Text;

class RealStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllClasses();
        ForgetBuiltinClasses();
        StartClasses();
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() /
                  ("real-stack-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(folder_);
        win::SetConfigurationFolder(folder_.string());
    }
    void TearDown() override {
        CloseAll();
        win::SetConfigurationFolder("");
        _GTN_TERMSTACKDATABASE();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string Path(const std::string& name) { return (folder_ / name).string(); }

    // The built-in classes registered and the database started with the
    // program's codec and the engine's imports.
    void StartClasses() {
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(StackClass, nullptr);
        ASSERT_NE(CardClass, nullptr);
        KevaImportTable imports = test_support::ProgramImports();
        AdjustImports(&imports);
        _GTN_SETKEVAIMPORTS(&imports);
    }
    // A test replaces entries of the program's exports here.
    virtual void AdjustImports(KevaImportTable*) {}
    // As after a new start of the program: every stack closed, every class
    // gone, the built-in classes registered again.
    void RestartClasses() {
        CloseAll();
        _GTN_TERMSTACKDATABASE();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        StartClasses();
    }

    // Closing the windows: the stacks' cards leave the cache, then every
    // reference the test holds goes.
    void CloseAll() {
        for (void* o : held_)
            if (ClassOf(o) == StackClass) _GTN_CACHEREMOVESTACKCARDS(o);
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) Release(*it);
        held_.clear();
    }
    // The test holds the reference until CloseAll.
    template <class T = void>
    T* Hold(intptr_t object) {
        if (object != 0) held_.push_back(reinterpret_cast<void*>(object));
        return reinterpret_cast<T*>(object);
    }
    template <class T = void>
    T* Hold(T* object) {
        return Hold<T>(reinterpret_cast<intptr_t>(object));
    }

    // A new stack file with one background and one card, saved.
    Stack* NewStack(const std::string& name) { return NewStackAt(Path(name)); }
    // The same at a full path, saved unless told otherwise.
    Stack* NewStackAt(const std::string& path, bool save = true) {
        Card* card = CreateStackAt(path);
        if (card == nullptr) return nullptr;
        auto* stack = static_cast<Stack*>(card->base.owner);
        Release(card);
        if (save) {
            EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        }
        return stack;
    }
    // A new stack at a full path, not saved: its first card, which the test
    // holds like the stack (the stack is the card's owner).
    Card* NewStackCardAt(const std::string& path) { return Hold(CreateStackAt(path)); }
    Stack* OpenStack(const std::string& name, int16_t mode = kOpenReadWrite) {
        return OpenStackAt(Path(name), mode);
    }
    Stack* OpenStackAt(const std::string& path, int16_t mode = kOpenReadWrite) {
        return Hold<Stack>(SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, mode, Counted(path).bytes));
    }
    Card* FirstCard(Stack* stack) {
        return Hold<Card>(
            Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
    }

    std::filesystem::path folder_;
    std::vector<void*> held_;

private:
    // The new stack's first card with the reference creation gives; the stack held.
    Card* CreateStackAt(const std::string& path) {
        auto* card = reinterpret_cast<Card*>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(path).bytes));
        EXPECT_NE(card, nullptr) << path;
        if (card == nullptr) return nullptr;
        auto* stack = static_cast<Stack*>(card->base.owner);
        Retain(stack);
        Hold(reinterpret_cast<intptr_t>(stack));
        return card;
    }
};

// Gives the object a script of the text (the object copies it).
inline void SetScriptText(ObjectHandle object, const std::string& script) {
    Handle text = AllocHandle(uint32_t(script.size()));
    std::memcpy(HandleData(text), script.data(), script.size());
    Send<SetScriptMethod>(object, kSelSetScript, text);
    FreeHandle(text);
}

}  // namespace real_stack
