#pragma once
// The managers of one run, handed down to the objects that work with them instead of being looked up in
// the process. The program (the studio, qvx, a test) owns the record and fills it as it creates the
// managers; each manager keeps a reference to it, the package manager gives it to every package it
// makes and to its two groups, and an item reads the record of its package (ManagersOf).
//
// A manager the run lacks is an empty slot, and code that needs one must say what it could not do
// without it (a load problem, a log line). Notices to the object tree go through the record: without
// an object manager no tree shows the objects, so there is nobody to tell.

#include <string>

namespace qv {

class IWorkspace;
class TQVXObject;
class TObjectManager;
class TPackageManager;
class TProjectManager;
// Defined in ldraw/; this layer only carries it to the rigging and animation items above.
class TLDLibrary;

struct TManagers {
    TObjectManager* objects = nullptr;
    TPackageManager* packages = nullptr;
    TProjectManager* projects = nullptr;
    TLDLibrary* library = nullptr;

    // ---- Object tree notices (see TObjectManager) ----
    void RequestUpdate(unsigned flags, TQVXObject* object = nullptr, IWorkspace* workspace = nullptr) const;
    void ForgetObject(TQVXObject& object) const;
    void ItemAdded(TQVXObject& item, IWorkspace* workspace) const;
    // The main window is closing: deferred work is no longer acted upon. Never without a tree.
    bool Closing() const;
    // The project's generation (see TProjectManager); 0 without a project manager.
    int ProjectGeneration() const;
};

// Logs that `task` cannot be done because the run lacks the named manager.
void ReportMissingManager(const char* manager, const std::string& task);

// The record of the package or package group the object belongs to (the object itself when it is
// one); an empty record when it belongs to none.
const TManagers& ManagersOf(const TQVXObject& object);

} // namespace qv
