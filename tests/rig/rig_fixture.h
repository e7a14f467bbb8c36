/*
 * Builds each rigging test's environment in a fixed order: a temporary folder with program, data
 * and project subfolders, a configuration stored there, a package manager that takes its settings
 * from that configuration and its project folder from a lambda, the rig classes, the English
 * texts, and the mini fixture library handed to the manager as a raw pointer. TQueuedRigDialogs is
 * installed as the rig dialogs, so code that asks for LDraw files, sub-models or bone points gets
 * the next answer a test queued, and file and sub-model requests are kept for later checks.
 * Teardown closes packages first, then detaches the dialogs and the manager's library pointer
 * before the library, texts and configuration are freed.
 */
#pragma once
// The rigging test bench: a log, a configuration, headless dialogs with scripted answers, a package
// manager with parts registered, a library over the hand-made LDraw fixtures, and rig dialogs that
// answer from queues.

#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/parts.h"
#include "rig/rig_classes.h"
#include "rig/rig_dialogs.h"
#include "tests/ldraw/ld_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// Rig dialogs answering from queues; an empty queue cancels.
class TQueuedRigDialogs : public IRigDialogs {
public:
    // Every file request is recorded, even when no answer is queued; an empty queue, or a queued
    // empty list, counts as a cancel.
    bool ChooseLDrawFiles(TFileRequest& request) override {
        fileRequests.push_back(request);
        if (files.empty()) return false;
        request.files = files.front();
        files.pop_front();
        return !request.files.empty();
    }
    bool ChooseSubModels(TSubModelRequest& request) override {
        subModelRequests.push_back(request);
        if (subModels.empty()) return false;
        request.picked = subModels.front().picked;
        request.prefix = subModels.front().prefix;
        subModels.pop_front();
        return true;
    }
    // Unlike the other two, bone point requests are not recorded; each answer sets both ends from
    // one queued pair.
    bool ChooseBonePoints(TBonePointsRequest& request) override {
        if (bonePoints.empty()) return false;
        request.from = bonePoints.front().first;
        request.to = bonePoints.front().second;
        bonePoints.pop_front();
        return true;
    }

    std::deque<std::vector<std::string>> files;
    std::deque<TSubModelRequest> subModels;
    std::deque<std::pair<TPartPoint*, TPartPoint*>> bonePoints;
    std::vector<TFileRequest> fileRequests;
    std::vector<TSubModelRequest> subModelRequests;
};

class RigBench : public ::testing::Test {
protected:
    RigBench() {
        std::filesystem::create_directories(tmp / "program");
        std::filesystem::create_directories(tmp / "data");
        std::filesystem::create_directories(tmp / "prj");
        Config = new TConfig(TConfigFolders{(tmp / "program/").string(), (tmp / "data/").string()},
                             (tmp / "config.xml").string());
        manager.UseSettings(TCoreSettings(*Config));
        manager.Host().projectFolder = [this] { return (tmp / "prj/").string(); };
        RegisterRigClasses();
        // The questions and default names in the program's own words.
        CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
        library = qvtest::MakeLibrary(qvtest::LibrarySettings(qvtest::MiniDir()));
        manager.Managers().library = library.get();
        SetRigDialogs(&dialogs);
    }
    ~RigBench() override {
        manager.CloseAll(true, true, false, nullptr);
        SetRigDialogs(nullptr);
        manager.Managers().library = nullptr;
        library.reset();
        FreeLanguageManager();
        delete Config;
        Config = nullptr;
    }

    // A new project package saved as prj/<name>.qpk.
    TQVXPackage& NewPackage(const std::string& name = "Rig") {
        // Saving at once gives the new package a file in prj, which later saves and copies of its
        // FileName() rely on.
        TQVXPackage& p = manager.NewPackageIn(false);
        EXPECT_TRUE(p.SavePackageTo((tmp / "prj" / (name + ".qpk")).string()));
        return p;
    }
    static TParts& PartsOf(const TQVXPackage& p) {
        return *dynamic_cast<TParts*>(p.Container(TStdContainer::Parts));
    }
    static std::string Mini(const std::string& rel) { return qvtest::MiniDir() + rel; }

    // Members are built in this order and destroyed in reverse, so the log scope and temporary
    // folder outlive the manager, library and dialogs that use them.
    qvtest::TLogScope logScope;
    qvtest::TTempDir tmp;
    THeadlessPlatform platform;
    TPackageManager manager;
    std::unique_ptr<TLDLibrary> library;
    TQueuedRigDialogs dialogs;
};

} // namespace qv::test
