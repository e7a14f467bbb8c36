#pragma once
// A log and a package manager of its own for one qvx command (tests run commands in-process, beside
// managers of their own).

#include "apps/qvx/qvx_commands.h"
#include "model/package_manager.h"

#include <ostream>

namespace qvx {

class TPackageSession {
public:
    TPackageSession() = default;
    TPackageSession(const TPackageSession&) = delete;
    TPackageSession& operator=(const TPackageSession&) = delete;
    qv::TPackageManager& Manager() { return manager_; }
    // The log lines since the last call, without their time.
    void PrintLog(std::ostream& out, const char* indent) { log_.Print(out, indent); }

private:
    TScopedLog log_; // made before the manager, freed after it
    // Its packages get the manager handed down, so nothing else in the process needs to know it.
    qv::TPackageManager manager_;
};

} // namespace qvx
