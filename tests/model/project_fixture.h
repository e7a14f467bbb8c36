/*
 * Builds the project manager tests on the manager fixture. SetUp replaces the log, points
 * FakePackages at the fixture's managers, creates the project manager over them, scripts its file
 * chooser from `answers` and starts a new project. FakePackages adds TPackageStub children to the
 * project object and counts save rounds and binds. Its list holds object handles, so packages
 * deleted elsewhere drop out of Packages(). A test calls UseConfig when the manager should have a
 * configuration; TearDown deletes the configuration and the log after the base teardown.
 */
#pragma once
// A project manager over the fake window manager, a stand-in for the package side, a log and a
// configuration in a data root of their own.

#include "app/config.h"
#include "app/folder_chooser.h"
#include "app/log.h"
#include "foundation/path_utils.h"
#include "model/project_manager.h"
#include "tests/model/workspace_fakes.h"
#include "tests/support/test_env.h"

#include <filesystem>

namespace qv::test {

// A project package as far as the project manager can tell: an object with a file.
class TPackageStub : public TQVXObject {
    QV_OBJECT_CLASS
public:
    explicit TPackageStub(std::string file) : file(std::move(file)) {}
    // Prefixes "prj:" to FileNameNoExt of the file, so the id depends only on that part of the
    // file name.
    std::string GetIdSuffix() const override { return "prj:" + FileNameNoExt(file); }
    std::string file;
};

class FakePackages : public IProjectPackages {
public:
    // The managers of the test's run, set by the fixture.
    TManagers* managers = nullptr;

    // Ignores the confirmation info, counts each round and fails only when the test set
    // cancelSave.
    bool SaveModified(TConfirmInfo*) override {
        ++saveRounds;
        return !cancelSave;
    }
    // Deletes each package that is still alive from its parent, then drops every handle, including
    // dead ones.
    void CloseAll() override {
        for (TQVXObject* p : Packages())
            p->Parent()->DeleteChild(p);
        loaded.clear();
    }
    std::vector<TQVXObject*> Packages() const override {
        std::vector<TQVXObject*> list;
        // A handle whose object was deleted elsewhere gives null from Get() and is skipped.
        for (const TObjectHandle& h : loaded)
            if (TQVXObject* o = h.Get()) list.push_back(o);
        return list;
    }
    bool CheckCanLoad(const std::string&) override { return true; }
    // With failLoad set nothing is added and null is returned; otherwise a stub goes under the
    // project object and a handle to it is kept.
    TQVXObject* Load(const std::string& fileName) override {
        if (failLoad) return nullptr;
        TQVXObject& p = managers->objects->Project().AddChild<TPackageStub>(fileName);
        loaded.emplace_back(&p);
        return &p;
    }
    void Bind() override { ++binds; }
    // The object must be a TPackageStub, such as Load creates; its file is given relative to the
    // project folder.
    std::string RelativeFileName(TQVXObject& package) const override {
        return MakeRelative(managers->projects->ProjectFolder(), static_cast<TPackageStub&>(package).file);
    }
    void NotifyProjectChanged() override {}
    // Writes a placeholder file and loads it; with failLoad set the file is still written, but no
    // package is listed.
    bool CreatePackageFile(const std::string& fileName) override {
        qvtest::WriteFile(fileName, "package");
        Load(fileName);
        return true;
    }
    bool SavePackageAs(TQVXObject&) override { return true; }

    // Handles to the packages Load added, the switches a test sets and the counters it reads.
    std::vector<TObjectHandle> loaded;
    bool cancelSave = false, failLoad = false;
    int saveRounds = 0, binds = 0;
};

class ProjectFixture : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // A fresh TLog, so Logged sees only lines written from this setup on.
        delete Log;
        Log = new TLog();
        // Must be set before the manager is created, because Load and RelativeFileName dereference
        // it.
        packages.managers = &managers;
        CreateProjectManager(managers, &packages);
        // Every request is recorded, and answers are used front first. An empty answer keeps the
        // request's own files, and the chooser succeeds only when files remain. With no answers
        // left it fails, so a test that expects one question supplies exactly one answer.
        ProjectManager->Host().chooseFile = [this](TFileRequest& r) {
            requests.push_back(r);
            if (answers.empty()) return false;
            if (!answers.front().empty()) r.files = {answers.front()};
            answers.erase(answers.begin());
            return !r.files.empty();
        };
        // Each test starts from a fresh new project.
        ProjectManager->NewProject(true, true, true, true);
    }
    void TearDown() override {
        // Config and Log are deleted after the base teardown and set to null, so a later test
        // never sees them.
        ManagerFixture::TearDown();
        delete Config;
        Config = nullptr;
        delete Log;
        Log = nullptr;
    }
    // Without this the manager has no configuration: no recent list, no backups and no overwrite
    // question.
    void UseConfig() {
        std::filesystem::create_directories(dir / "program");
        Config = new TConfig(TConfigFolders{(dir / "program/").string(), (dir / "data/").string()});
        ProjectManager->UseSettings(TCoreSettings(*Config));
    }
    // A fixture project copied into the temporary folder, with the package it names.
    std::string CopyFixture(const std::string& name) {
        const std::filesystem::path target = dir / name;
        qvtest::WriteFile(target, qvtest::ReadFile(qvtest::DataDir() / "projects" / name));
        std::filesystem::create_directories(dir / "packages");
        // The package only has to exist; FakePackages never reads its content.
        qvtest::WriteFile(dir / "packages/Robots.qpk", "package");
        return target.string();
    }
    // Matches a fragment anywhere in a line, so callers may pass the start of a message whose path
    // follows.
    bool Logged(const std::string& text) const {
        for (const TLogLine& l : Log->Lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }

    qvtest::TTempDir dir;
    FakePackages packages;
    std::vector<TFileRequest> requests;
    std::vector<std::string> answers;
};

} // namespace qv::test
