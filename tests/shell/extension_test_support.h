// Shared helpers of the extension tests: a folder of test libraries under
// the names the scan looks for, named by LUMBRA.INI's ExtensionFolder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/sys/library.h"
#include "platform/sys/profile.h"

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

}  // namespace ext_test
