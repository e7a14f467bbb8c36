/*
 * Implements TCoreSettings. Each getter reads the bound TConfig when there is one and otherwise
 * returns the THeadlessSettings value, an empty string, an empty list or no value. Each setter
 * does nothing without a configuration. Two getters keep their result in range whatever the
 * configuration holds. The list getters return references, so an unbound handle shares one static
 * empty vector.
 */
#include "app/core_settings.h"

#include <algorithm>

namespace qv {

namespace {

using H = THeadlessSettings;

// A function-local static, so the returned reference outlives the call. It is never written,
// because every list setter returns early when unbound.
const std::vector<std::string>& NoEntries() {
    static const std::vector<std::string> none;
    return none;
}

} // namespace

// ---- Packages ----

bool TCoreSettings::PkgAutoBackup() const {
    return config_ ? config_->pkgAutoBackup : H::pkgAutoBackup;
}
bool TCoreSettings::PkgAskSave() const {
    return config_ ? config_->pkgAskSave : H::pkgAskSave;
}
bool TCoreSettings::PkgAskOverwrite() const {
    return config_ ? config_->pkgAskOverwrite : H::pkgAskOverwrite;
}
std::string TCoreSettings::LibDefDir() const {
    // Folders have no headless constant; an empty string stands for none.
    return config_ ? config_->libDefDir : std::string();
}
TDefaultAuthor TCoreSettings::DefaultAuthor() const {
    // Headless gives an author whose name, email and website are all empty.
    if (!config_) return {};
    return {config_->authorName, config_->authorEmail, config_->authorWebsite};
}
const std::vector<std::string>& TCoreSettings::LibraryPackages() const {
    // A reference into the configuration: it changes when any handle bound to the same
    // configuration adds, removes or replaces packages.
    return config_ ? config_->LibraryPackages() : NoEntries();
}
void TCoreSettings::SetLibraryPackages(std::vector<std::string> list) {
    if (config_) config_->SetLibraryPackages(std::move(list));
}
void TCoreSettings::AddLibraryPackage(const std::string& path) {
    if (config_) config_->AddLibraryPackage(path);
}
void TCoreSettings::RemoveLibraryPackage(int index) {
    // The index goes to the configuration unchecked.
    if (config_) config_->RemoveLibraryPackage(index);
}

// ---- Projects ----

bool TCoreSettings::PrjAutoBackup() const {
    return config_ ? config_->prjAutoBackup : H::prjAutoBackup;
}
bool TCoreSettings::PrjAskSave() const {
    return config_ ? config_->prjAskSave : H::prjAskSave;
}
bool TCoreSettings::PrjAskOverwrite() const {
    return config_ ? config_->prjAskOverwrite : H::prjAskOverwrite;
}
std::string TCoreSettings::PrjDefDir() const {
    return config_ ? config_->prjDefDir : std::string();
}
std::string TCoreSettings::PrjLastLoadDir() const {
    return config_ ? config_->prjLastLoadDir : std::string();
}
void TCoreSettings::SetPrjLastLoadDir(const std::string& folder) {
    // Writes the field directly, so PrjLastLoadDir through any handle bound to the same
    // configuration returns the new folder at once.
    if (config_) config_->prjLastLoadDir = folder;
}
const std::vector<std::string>& TCoreSettings::RecentProjects() const {
    return config_ ? config_->RecentProjects() : NoEntries();
}
void TCoreSettings::AddRecentProject(const std::string& path) {
    if (config_) config_->AddRecentProject(path);
}
void TCoreSettings::ClearRecentProjects() {
    if (config_) config_->ClearRecentProjects();
}
void TCoreSettings::SetLastPrjWasNew() {
    // Only sets the flag; nothing in this file clears it.
    if (config_) config_->lastPrjWasNew = true;
}

// ---- Animations ----

double TCoreSettings::DefAspectRatio() const {
    return config_ ? config_->defAspectRatio : H::defAspectRatio;
}
int32_t TCoreSettings::DefFPS() const {
    return config_ ? config_->defFPS : H::defFPS;
}
bool TCoreSettings::CalcDisabled() const {
    return config_ ? config_->calcDisabled : H::calcDisabled;
}
bool TCoreSettings::SeqAutoCreate() const {
    return config_ ? config_->seqAutoCreate : H::seqAutoCreate;
}
bool TCoreSettings::LightAutoCreate() const {
    return config_ ? config_->lightAutoCreate : H::lightAutoCreate;
}
TLightKind TCoreSettings::LightAutoCreateKind() const {
    return config_ ? config_->lightAutoCreateKind : H::lightAutoCreateKind;
}
bool TCoreSettings::CameraAutoCreate() const {
    return config_ ? config_->cameraAutoCreate : H::cameraAutoCreate;
}
TCameraKind TCoreSettings::CameraAutoCreateKind() const {
    return config_ ? config_->cameraAutoCreateKind : H::cameraAutoCreateKind;
}
bool TCoreSettings::CamMonAutoCreate() const {
    return config_ ? config_->camMonAutoCreate : H::camMonAutoCreate;
}
bool TCoreSettings::LightDefInitToRest() const {
    return config_ ? config_->lightDefInitToRest : H::lightDefInitToRest;
}
bool TCoreSettings::CameraDefInitToRest() const {
    return config_ ? config_->cameraDefInitToRest : H::cameraDefInitToRest;
}
bool TCoreSettings::CharacterDefInitToRest() const {
    return config_ ? config_->characterDefInitToRest : H::characterDefInitToRest;
}
int32_t TCoreSettings::SeqDefLength() const {
    // A configured length of 0 or below becomes 1, e.g. -5 gives 1. The headless 4000 is returned
    // without the check.
    return config_ ? std::max<int32_t>(1, config_->seqDefLength) : H::seqDefLength;
}
int32_t TCoreSettings::SeqDefNrOfChannels() const {
    return config_ ? config_->seqDefNrOfChannels : H::seqDefNrOfChannels;
}
int32_t TCoreSettings::SeqDefTimeStep() const {
    return config_ ? config_->seqDefTimeStep : H::seqDefTimeStep;
}

// ---- Scripting ----
int32_t TCoreSettings::MaxRunTime() const {
    // Both sources are clamped, e.g. a configured 5000 gives 2000 and 3 gives 10. The headless 40
    // passes unchanged.
    return std::clamp(config_ ? config_->maxRunTime : H::maxRunTime, 10, 2000);
}
bool TCoreSettings::DumpCommands2Log() const {
    return config_ ? config_->dumpCommands2Log : H::dumpCommands2Log;
}

// ---- Rigging ----

TEditorConfig TCoreSettings::LDrawEditor() const {
    // Headless yields a value-initialized editor configuration.
    return config_ ? config_->ldrawEditor : TEditorConfig{};
}
std::optional<TSpringDefaults> TCoreSettings::SpringDefaults() const {
    // Returns no value rather than the struct's own defaults, so a new spring keeps what it has.
    if (!config_) return std::nullopt;
    const TConfig& c = *config_;
    // Designated initializers must follow TSpringDefaults' member order. springWireColor is cast
    // because the field is int32_t.
    return TSpringDefaults{.resolution = c.springResolution,
                           .totalWindings = c.springTotalWindings,
                           .startWindings = c.springStartWindings,
                           .endWindings = c.springEndWindings,
                           .wireRes = c.springWireRes,
                           .wireColor = static_cast<int32_t>(c.springWireColor),
                           .innerDiameter = c.springInnerDiameter,
                           .rollAngle = c.springRollAngle,
                           .wireThickness = c.springWireThickness};
}

} // namespace qv
