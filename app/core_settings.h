#pragma once
// The preferences the core layers (packages, projects, animations, rigging) read, and the two lists they
// keep in the configuration (library packages, recent projects), handed to the managers that need them
// instead of being looked up in the process's configuration.
//
// A TCoreSettings is a small handle: bound to a configuration (the studio) it reads and writes that
// configuration live, so a change made in the preferences applies at once; unbound (qvx, tests, a
// manager made without one) every preference has its headless value below and the lists are empty
// and never written. The bound configuration must outlive every copy of the handle.

#include "app/config.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// What a run without a configuration does. These are deliberate and differ from config.xml's defaults
// where a headless run must not act on its own: it never keeps backups, never asks (nobody is there to
// answer), remembers no folders or files and leaves new springs and package authors as they are. What
// a new animation starts with matches the configuration's defaults.
struct THeadlessSettings {
    // Packages
    static constexpr bool pkgAutoBackup = false, pkgAskSave = false, pkgAskOverwrite = false;
    // Projects
    static constexpr bool prjAutoBackup = false, prjAskSave = false, prjAskOverwrite = false;
    // Animations, sequences, lights, cameras, characters and monitors
    static constexpr double defAspectRatio = 1.78;
    static constexpr int32_t defFPS = 25;
    static constexpr bool calcDisabled = true;
    static constexpr bool seqAutoCreate = true, lightAutoCreate = true, cameraAutoCreate = true,
                          camMonAutoCreate = true;
    static constexpr TLightKind lightAutoCreateKind = TLightKind::Directional;
    static constexpr TCameraKind cameraAutoCreateKind = TCameraKind::ThirdPerson;
    static constexpr bool lightDefInitToRest = false, cameraDefInitToRest = false,
                          characterDefInitToRest = false;
    static constexpr int32_t seqDefLength = 4000, seqDefNrOfChannels = 4, seqDefTimeStep = 50;
    // Scripting
    static constexpr int32_t maxRunTime = 40;
    static constexpr bool dumpCommands2Log = false;
    // Folders, the default author and the LDraw editor are empty; springs keep their own defaults.
};

// The author a new package gets.
struct TDefaultAuthor {
    std::string name, email, website;
};

// What a new spring starts with.
struct TSpringDefaults {
    int32_t resolution = 16, totalWindings = 14, startWindings = 2, endWindings = 2, wireRes = 8,
            wireColor = 150;
    double innerDiameter = 12, rollAngle = 0, wireThickness = 2;
};

class TCoreSettings {
public:
    // Headless: the values of THeadlessSettings.
    TCoreSettings() = default;
    explicit TCoreSettings(TConfig& config) : config_(&config) {}

    bool Headless() const { return config_ == nullptr; }

    // ---- Packages ----
    bool PkgAutoBackup() const;
    bool PkgAskSave() const;
    bool PkgAskOverwrite() const;
    // The library package folder as configured (may lack its "/"); empty when headless.
    std::string LibDefDir() const;
    TDefaultAuthor DefaultAuthor() const;
    // The library packages loaded at start-up (absolute paths). Headless: none, and changes are dropped.
    const std::vector<std::string>& LibraryPackages() const;
    void SetLibraryPackages(std::vector<std::string> list);
    void AddLibraryPackage(const std::string& path);
    void RemoveLibraryPackage(int index);

    // ---- Projects ----
    bool PrjAutoBackup() const;
    bool PrjAskSave() const;
    bool PrjAskOverwrite() const;
    std::string PrjDefDir() const;
    std::string PrjLastLoadDir() const;
    void SetPrjLastLoadDir(const std::string& folder);
    // Most recent first. Headless: none, and changes are dropped.
    const std::vector<std::string>& RecentProjects() const;
    void AddRecentProject(const std::string& path);
    void ClearRecentProjects();
    void SetLastPrjWasNew();

    // ---- Animations ----
    double DefAspectRatio() const;
    int32_t DefFPS() const;
    bool CalcDisabled() const;
    bool SeqAutoCreate() const;
    bool LightAutoCreate() const;
    TLightKind LightAutoCreateKind() const;
    bool CameraAutoCreate() const;
    TCameraKind CameraAutoCreateKind() const;
    bool CamMonAutoCreate() const;
    bool LightDefInitToRest() const;
    bool CameraDefInitToRest() const;
    bool CharacterDefInitToRest() const;
    // At least 1.
    int32_t SeqDefLength() const;
    int32_t SeqDefNrOfChannels() const;
    int32_t SeqDefTimeStep() const;

    // ---- Rigging ----
    // The external LDraw editor; its program is empty when none is set (always when headless).
    TEditorConfig LDrawEditor() const;
    // The configured spring defaults; none when headless (a new spring keeps its own).
    std::optional<TSpringDefaults> SpringDefaults() const;

    // ---- Scripting ----
    // The longest a script may run, in ms (10..2000).
    int32_t MaxRunTime() const;
    // Log the command stream after each compile.
    bool DumpCommands2Log() const;

private:
    TConfig* config_ = nullptr;
};

// Gives the settings a manager is made with when start-up reaches it; empty: headless.
using TCoreSettingsSource = std::function<TCoreSettings()>;

} // namespace qv
