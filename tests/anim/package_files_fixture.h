#pragma once
// The base of the tests that read and write animation items in package files: a package manager with
// the settings of a configuration of its own and the English texts, whose project folder is "prj" in a
// temporary folder.

#include "anim/animation.h"
#include "app/config.h"
#include "app/core_settings.h"
#include "app/language.h"
#include "model/package_manager.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qv::test {

class PackageFilesTest : public ::testing::Test {
protected:
    PackageFilesTest() {
        std::filesystem::create_directories(tmp.Path() / "prj");
        Config = new TConfig(TConfigFolders{(tmp.Path() / "").string(), (tmp.Path() / "").string()},
                             (tmp.Path() / "config.xml").string());
        manager.UseSettings(TCoreSettings(*Config));
        manager.Host().projectFolder = [this] { return (tmp.Path() / "prj/").string(); };
        RegisterAnimClasses();
        CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
    }
    ~PackageFilesTest() override {
        manager.CloseAll(true, true, false, nullptr);
        FreeLanguageManager();
        delete Config;
        Config = nullptr;
    }
    static std::string Text(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    qvtest::TTempDir tmp;
    TPackageManager manager;
};

} // namespace qv::test
