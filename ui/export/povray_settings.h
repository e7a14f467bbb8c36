#pragma once
// Where the studio keeps the POV-Ray options: the settings' Export/POV element holds the defaults, and
// each monitor window's stored state an Exports/POV element with the monitor's own copy (read with the
// settings' options as its defaults, so a monitor that never changed them follows the settings).

#include "export/povray_options.h"

namespace qv {

class TConfig;
class TKQXMLElement;

exporter::TPovrayOptions ConfigPovrayOptions(TConfig& config);
void StoreConfigPovrayOptions(TConfig& config, exporter::TPovrayOptions& options);

// The window state element's Exports/POV; none: the settings' options.
exporter::TPovrayOptions MonitorPovrayOptions(const TKQXMLElement* windowState, TConfig& config);
void StoreMonitorPovrayOptions(TKQXMLElement& windowState, exporter::TPovrayOptions& options,
                               TConfig& config);

} // namespace qv
