#pragma once
// What the export commands share: the monitor's stored window in a project file, and the configuration
// of the data root read as the studio reads it.

#include "app/config.h"

#include <string>

namespace qv {
class TAnimation;
class TKQXMLDoc;
class TKQXMLElement;
class TMonitor;
} // namespace qv

namespace qvx {

// The monitor's window element in a project file: under its object in a workspace, or among the closed
// windows; none in a package or when the project never showed the monitor.
qv::TKQXMLElement* MonitorWindowElement(const qv::TKQXMLDoc& doc, const std::string& id);

// The animation's monitor named `name` (in any case); none when it has no such monitor.
qv::TMonitor* FindMonitor(const qv::TAnimation& animation, const std::string& name);

// The configuration of the data root, as the studio would read it; the process's configuration while
// it lives.
class TCommandConfig {
public:
    TCommandConfig() : previous_(qv::Config) {
        config_.LoadConfig();
        qv::Config = &config_;
    }
    ~TCommandConfig() { qv::Config = previous_; }
    TCommandConfig(const TCommandConfig&) = delete;
    TCommandConfig& operator=(const TCommandConfig&) = delete;
    qv::TConfig& Get() { return config_; }

private:
    qv::TConfig* previous_;
    qv::TConfig config_{qv::TConfigFolders::OfProcess()};
};

} // namespace qvx
