#pragma once
// A configuration test bench: a program folder and a data root of their own, a controlled environment
// (no LDraw library or POV-Ray found by accident), headless services and a fresh log.

#include "app/config.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace qvtest {

class ConfigBench : public ::testing::Test {
protected:
    ConfigBench()
        : home_("HOME", (tmp / "home").c_str()), path_("PATH", ""), ldrawEnv_("LDRAWDIR", nullptr),
          qvHome_("QUARVENITH_HOME", (tmp / "data").c_str()) {
        std::filesystem::create_directories(tmp / "program");
        std::filesystem::create_directories(tmp / "data");
        std::filesystem::create_directories(tmp / "home");
        delete qv::Log;
        qv::Log = new qv::TLog();
    }
    ~ConfigBench() override {
        delete qv::Config;
        qv::Config = nullptr;
        delete qv::Log;
        qv::Log = nullptr;
    }
    qv::TConfigFolders Folders() const { return {(tmp / "program/").string(), (tmp / "data/").string()}; }
    std::string DataRoot() const { return (tmp / "data/").string(); }
    std::filesystem::path ConfigFile() const { return tmp / "data" / "data" / "config.xml"; }
    // Puts a fixture (tests/data/config/NAME) or text in place as config.xml.
    void PlaceFixture(const std::string& name) {
        std::filesystem::create_directories(ConfigFile().parent_path());
        std::filesystem::copy_file(DataDir() / "config" / name, ConfigFile(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void PlaceText(const std::string& text) {
        std::filesystem::create_directories(ConfigFile().parent_path());
        WriteFile(ConfigFile(), text);
    }
    std::unique_ptr<qv::TConfig> Loaded() {
        auto c = std::make_unique<qv::TConfig>(Folders());
        c->LoadConfig();
        c->Validate();
        return c;
    }
    // A folder that passes as an LDraw library.
    std::string MakeLDrawTree(const std::filesystem::path& folder, bool upperCase = false) {
        std::filesystem::create_directories(folder / (upperCase ? "PARTS" : "parts"));
        std::filesystem::create_directories(folder / (upperCase ? "P" : "p"));
        return folder.string() + "/";
    }
    // The log lines without their time.
    std::vector<std::string> Bodies() const {
        std::vector<std::string> out;
        for (const auto& l : qv::Log->Lines())
            out.push_back(l.text.substr(qv::TLog::kTimeWidth));
        return out;
    }

    TTempDir tmp;
    qv::THeadlessPlatform platform;

private:
    TScopedEnv home_, path_, ldrawEnv_, qvHome_;
};

} // namespace qvtest
