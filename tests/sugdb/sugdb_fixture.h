#pragma once
// A suggestion database over a copy of the fixture LDraw library, with the program's English texts, a
// configuration that names that library, scripted questions and a log to read.

#include "app/config.h"
#include "app/language.h"
#include "app/platform_headless.h"
#include "sugdb/sugdb_manager.h"
#include "tests/ldraw/ld_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {

class SugDBBench : public ::testing::Test {
protected:
    // The library is copied into the temporary folder, so tests may add or rewrite its files
    // without touching the shared fixture.
    SugDBBench() {
        std::filesystem::copy(qvtest::MiniDir(), ldraw, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(tmp / "data");
        std::filesystem::create_directories(tmp / "program");
        config =
            std::make_unique<TConfig>(TConfigFolders{(tmp / "program/").string(), (tmp / "data/").string()},
                                      (tmp / "config.xml").string());
        config->SetLDrawDir(LDraw());
        // Packages saved through the manager default to data/sugDB/ inside the temporary folder.
        config->sugDefLibDir = (tmp / "data/sugDB/").string();
        CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
        library = qvtest::MakeLibrary(qvtest::LibrarySettings(LDraw()));
    }
    ~SugDBBench() override {
        manager.reset(); // before the library its points hang on
        library.reset();
        // The language manager is freed last, after the objects that may still look up texts.
        FreeLanguageManager();
    }

    std::string LDraw() const { return ldraw.string() + "/"; }
    // Built lazily, so a test can change the config or the library, or reset manager, before the
    // first call and get a manager that sees those changes.
    TSuggestionDBManager& Manager() {
        if (!manager)
            manager = std::make_unique<TSuggestionDBManager>(
                TSugDBServices{.library = library.get(),
                               .config = config.get(),
                               .dialog = &platform.dialog,
                               .chooseFiles =
                                   [this](TFileRequest& r) {
                                       // Every request is recorded; the queued paths are handed
                                       // out one per call in order, and an empty queue answers
                                       // false, as a cancelled chooser would.
                                       requests.push_back(r);
                                       if (chosen.empty()) return false;
                                       r.files = {chosen.front()};
                                       chosen.erase(chosen.begin());
                                       return true;
                                   },
                               .run =
                                   [this](const std::string& program, const std::vector<std::string>& args,
                                          const std::string& folder) {
                                       // The start is only recorded and reported as started, so no
                                       // process is launched.
                                       runs.push_back({program, args, folder});
                                       return TRunResult{.started = true};
                                   }});
        return *manager;
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path p = tmp / name;
        std::filesystem::create_directories(p.parent_path());
        qvtest::WriteFile(p, text);
        return p.string();
    }

    struct TRun {
        std::string program;
        std::vector<std::string> args;
        std::string folder;
    };

    qvtest::TLogScope logScope;
    qvtest::TTempDir tmp;
    std::filesystem::path ldraw = tmp / "ldraw";
    THeadlessPlatform platform;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TLDLibrary> library;
    std::unique_ptr<TSuggestionDBManager> manager;
    std::vector<TFileRequest> requests;
    std::vector<std::string> chosen;
    std::vector<TRun> runs;
};

} // namespace qv::test
