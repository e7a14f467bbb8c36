/*
 * Reads and writes the POV-Ray export options in two XML places: the config's Export/POV element
 * and a window state's Exports/POV element. Each function passes its element to
 * ExchangePovrayOptions, where true reads into the options and false writes them out, and the mode
 * says which place it is. A monitor read first loads the config options and passes them as
 * defaults, so values the monitor element lacks come from the config.
 */
#include "ui/export/povray_settings.h"

#include "app/config.h"
#include "foundation/xml_document.h"

namespace qv {

using namespace exporter;

namespace {

// With create false, a missing Export or POV element gives null, so a read leaves the options
// default-constructed. With create true, the path is added for a write. A null root gives null in
// both cases.
TKQXMLElement* ConfigElement(TConfig& config, bool create) {
    TKQXMLElement* root = config.Root();
    if (!root) return nullptr;
    TKQXMLElement* exp = create ? root->FindOrAddChild("Export") : root->FindChild("Export");
    if (!exp) return nullptr;
    return create ? exp->FindOrAddChild("POV") : exp->FindChild("POV");
}

} // namespace

TPovrayOptions ConfigPovrayOptions(TConfig& config) {
    TPovrayOptions options;
    if (TKQXMLElement* pov = ConfigElement(config, false))
        ExchangePovrayOptions(*pov, true, TPovExchangeMode::Config, options, nullptr, config.ProgramFolder());
    return options;
}

void StoreConfigPovrayOptions(TConfig& config, TPovrayOptions& options) {
    if (TKQXMLElement* pov = ConfigElement(config, true))
        ExchangePovrayOptions(*pov, false, TPovExchangeMode::Config, options, nullptr,
                              config.ProgramFolder());
}

TPovrayOptions MonitorPovrayOptions(const TKQXMLElement* windowState, TConfig& config) {
    const TPovrayOptions defaults = ConfigPovrayOptions(config);
    const TKQXMLElement* exports = windowState ? windowState->FindChild("Exports") : nullptr;
    TKQXMLElement* pov = exports ? exports->FindChild("POV") : nullptr;
    // With no window state or no Exports/POV element, the config options are returned unchanged.
    if (!pov) return defaults;
    TPovrayOptions options;
    ExchangePovrayOptions(*pov, true, TPovExchangeMode::Monitor, options, &defaults, config.ProgramFolder());
    return options;
}

void StoreMonitorPovrayOptions(TKQXMLElement& windowState, TPovrayOptions& options, TConfig& config) {
    // Writes always create the Exports/POV path, so a window state that never had one gains it on
    // its first store.
    TKQXMLElement* pov = windowState.FindOrAddChild("Exports")->FindOrAddChild("POV");
    ExchangePovrayOptions(*pov, false, TPovExchangeMode::Monitor, options, nullptr, config.ProgramFolder());
}

} // namespace qv
