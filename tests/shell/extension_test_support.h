// Shared helpers of the extension tests: a folder of test libraries under
// the names the scan looks for, named by LUMBRA.INI's ExtensionFolder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/sys/library.h"
#include "platform/sys/profile.h"
#include "script/scanner.h"
#include "shell/extension_registry.h"
#include "shell/external_commands.h"

namespace ext_test {

class ExtensionFolder {
public:
    ExtensionFolder() {
        std::random_device seed;
        root_ = std::filesystem::temp_directory_path() /
                ("extension-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(root_ / "ext");
        win::SetConfigurationFolder(root_.string());
        win::WritePrivateProfileString(win::kInitSectionName, win::kExtensionFolderSettingName,
                                       folder().c_str(), win::kProgramSettingsName);
    }
    ~ExtensionFolder() {
        win::SetConfigurationFolder("");
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    ExtensionFolder(const ExtensionFolder&) = delete;
    ExtensionFolder& operator=(const ExtensionFolder&) = delete;

    std::string folder() const { return (root_ / "ext").string(); }
    std::string root() const { return root_.string(); }
    // Copies a built library into the folder under the name.
    std::string Add(const char* built, const std::string& name) const {
        const std::filesystem::path to = root_ / "ext" / name;
        std::filesystem::copy_file(built, to, std::filesystem::copy_options::overwrite_existing);
        return to.string();
    }
    void AddText(const std::string& name, const std::string& text) const {
        FILE* f = std::fopen((root_ / "ext" / name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Names the folder in the settings (a folder that may not exist).
    void Name(const std::string& folder) const {
        win::WritePrivateProfileString(win::kInitSectionName, win::kExtensionFolderSettingName, folder.c_str(),
                                       win::kProgramSettingsName);
    }

private:
    std::filesystem::path root_;
};

// A data symbol of a loaded library.
template <typename T>
T* Symbol(win::HINSTANCE library, const char* name) {
    return static_cast<T*>(win::GetProcData(library, name));
}

// One callback request from a routine body: the code and three inputs, the
// first output cleared before the program answers.
inline void Request(LumbraParamBlock* block, uint16_t code, intptr_t a, intptr_t b, intptr_t c) {
    block->requestCode = code;
    block->requestIn[0] = a;
    block->requestIn[1] = b;
    block->requestIn[2] = c;
    block->requestOut[0] = 0;
    block->callbackEntry();
}

// The test commands library loaded from a folder of its own, with its
// "xhook" command run on a routine body the test gives.
class HookedCommands {
public:
    ~HookedCommands() { Free(); }
    // The libraries freed and the folder gone.
    void Free() {
        if (loaded_) {
            FreeExtensions();
            SetExtensionAlert(nullptr);
            loaded_ = false;
        }
        folder_.reset();
    }
    void Load(const char* built) {
        folder_ = std::make_unique<ExtensionFolder>();
        ASSERT_EQ(CreateExtensionRegistry(), 0);
        loaded_ = true;
        SetExtensionAlert([](const std::string&) {});
        folder_->Add(built, "a_commands.dll");
        ASSERT_EQ(LoadExtensions(), 0);
        ASSERT_EQ(InitExtensions(), 0);
        commands_ = win::GetModuleHandle("a_commands.dll");
        ASSERT_NE(commands_, nullptr);
    }
    void Run(void (*body)(LumbraParamBlock*)) {
        auto hook = Symbol<void (*)(LumbraParamBlock*)>(commands_, "ext_test_hook");
        ASSERT_NE(hook, nullptr);
        *hook = body;
        const auto* name = reinterpret_cast<const unsigned char*>("\x05" "xhook");
        LumbraExternalRoutine routine = FindExternalHandler(nullptr, name, false);
        ASSERT_NE(routine, nullptr);
        unsigned char line[] = "xhook\r";
        ScannerPlace place;
        StartScanning(line);
        CallExternalCommand(false, routine);
        *hook = nullptr;
    }

private:
    std::unique_ptr<ExtensionFolder> folder_;
    win::HINSTANCE commands_ = nullptr;
    bool loaded_ = false;
};

}  // namespace ext_test
