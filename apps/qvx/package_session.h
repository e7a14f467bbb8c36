#pragma once
// A log and a package manager for one qvx command, unless the process already has them (tests run
// commands in-process).

#include "apps/qvx/qvx_commands.h"
#include "model/package_manager.h"

#include <ostream>

namespace qvx {

class TPackageSession {
public:
    TPackageSession() : previousManager_(qv::PackageManager) { qv::PackageManager = &manager_; }
    ~TPackageSession() { qv::PackageManager = previousManager_; }
    TPackageSession(const TPackageSession&) = delete;
    TPackageSession& operator=(const TPackageSession&) = delete;
    qv::TPackageManager& Manager() { return manager_; }
    // The log lines since the last call, without their time.
    void PrintLog(std::ostream& out, const char* indent) { log_.Print(out, indent); }

private:
    TScopedLog log_; // made before the manager, freed after it
    qv::TPackageManager* previousManager_;
    qv::TPackageManager manager_;
};

} // namespace qvx
