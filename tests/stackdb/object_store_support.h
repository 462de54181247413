// The object-store test fixture: the database started and stopped around
// each test on the test classes, in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec_imports.h"
#include "keva_test_support.h"
#include "stackdb/format/driver.h"
#include "store_test_classes.h"
#include "shell/class_table.h"

namespace store_test {

using keva_test::P;
using keva_test::S;

// The database started and stopped around each test, with the program's codec.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        keva_test::InstallCodecImports();
        _GTN_INITSTACKDATABASE(0, 50, 0, 512 * 1024);
    }
    void TearDown() override {
        _GTN_TERMSTACKDATABASE();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }

    std::string Path(const std::string& name) { return folder / name; }

    ObjectHandle Create(const std::string& name) {
        auto p = P(Path(name));
        return _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stackClass, p.data());
    }
    ObjectHandle Open(const std::string& name, int16_t mode = kOpenReadWrite) {
        auto p = P(Path(name));
        return _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, mode, p.data());
    }

    keva_test::TempFolder folder;
};

}  // namespace store_test
