#pragma once
// The user's preferences and the folder layout derived from them: one object, read from config.xml at
// start-up and written back at shut-down. Every setting passes through the one Exchange routine, so
// load and save agree on names, types and defaults. Sections owned by parts of the program that do not
// exist yet (joysticks, tablet, filters, minifig generator, ...) stay in the document untouched.

#include "app/platform.h"
#include "app/view_arrangement.h"
#include "foundation/config_xml.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class IFolderChooser;

// Reads an environment variable; null when unset. Injected so detection can be tested.
using TEnvLookup = std::function<const char*(const char* name)>;
const char* SystemEnv(const char* name);

// Where the configuration lives. Folders end with "/".
struct TConfigFolders {
    std::string programFolder; // read-only assets (languages, material files)
    std::string dataRoot;      // writable data; "relative to the program folder" means relative to this
    // The folders of the data root and the program folder of this process.
    static TConfigFolders OfProcess();
};

// A colour with floating-point channels in 0..1, as the renderer uses it.
struct TColourF {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const TColourF&) const = default;
};
// A stored colour (red + 256 * green + 65536 * blue) as floats, alpha 1.
TColourF ColourFromRGB(uint32_t rgb);

// The renderer's colours, derived from the colour settings and four system colours.
enum class TRendererColour : int {
    XAxis,
    YAxis,
    ZAxis,
    GenText,
    PointDef,
    PointDefBoneNormal,
    PointDefBonePassive,
    PointDefBoneSelected,
    BoneNormal,
    BoneSelected,
    Edit3DBackground,
    Edit3DActiveRect,
    Edit3DGridFreq,
    Edit3DGridSubFreq,
    CamMonBackground,
    CamMonActiveRect,
    CamMonActiveAreaFrame,
    ControlPanelTag,
    BtnShadow,
    BtnHighlight,
    DarkShadow3D,
    Light3D,
    Count
};

struct TWorkspaceConfig {
    bool create = false, keepInPlace = true, showRuler = false;
    int32_t wallpaperIndex = 0, rulerW = 1280, rulerH = 1000;
    int32_t left = 100, top = 100, width = 1000, height = 750;
    bool maximized = false;
};

struct TLDrawUserDir {
    std::string dir;
    bool highPrio = false, isLib = false;
};

// One entry of the LDraw search path: tag 0 base library, 1 library-style user folder, 2 plain folder.
struct TLDrawSearchFolder {
    std::string folder;
    int tag = 0;
    bool operator==(const TLDrawSearchFolder&) const = default;
};

// A material file without its path root: tag 1 ":ldr:", 2 ":qvx:".
struct TMaterialFile {
    std::string name;
    int tag = 0;
    bool operator==(const TMaterialFile&) const = default;
};

struct TEditorConfig {
    std::string program; // absolute once loaded
    std::string params = "\"%1\"";
};

struct TStepXYZ {
    int32_t x = 1, y = 1, z = 1;
};

// What one kind of file-browser use remembers: the window's client size, the folder tree's width and the
// grid's sort column (-1: the name column) and direction (0 ascending, 1 descending).
struct TFileBrowserConfig {
    int32_t dlgWidth = 900, dlgHeight = 700, dirWidth = 275, sortIndex = -1, sortMode = 0;
    // The folder the user last chose in this kind of browser (with "/"); empty before the first choice.
    std::string lastDir;
    bool operator==(const TFileBrowserConfig&) const = default;
};

struct TAspectPreset {
    double value;
    std::string valueText, listName, description;
};

enum class TPartEditMode : int { None, Dig, SugDB, Point, Bone };
enum class TLightKind : int { Directional, Point, Spot };
enum class TCameraKind : int { None, FirstPerson, ThirdPerson, Advanced };
enum class TExportRange : int { All, Interval, Environment };
enum class TOverwriteMode : int { Ask, Overwrite, Clear };
enum class TLDrawLocationFilter : int { All, NonOffLib, NonLib, NonSrc };

class TConfig : public TKQConfigXML {
public:
    static constexpr const char* kRootName = "QuarvenithConfigFile";
    static constexpr const char* kStrucVer = "1.2";
    static constexpr const char* kConfigFileName = "config.xml";
    static constexpr int kAspectPresetCount = 7;

    // Computes and creates the folders; `fileName` replaces data/config.xml (qvx, tests).
    explicit TConfig(const TConfigFolders& folders, const std::string& fileName = {});
    TConfig() : TConfig(TConfigFolders::OfProcess()) {}

    bool Exchange(bool loading) override;
    // Loads config.xml with its log block; defaults when the file is missing or does not parse.
    // Returns false only when the file exists but did not parse.
    bool LoadConfig();
    // Writes config.xml with its log block. A file that failed to parse at load is first kept
    // beside it as "config.xml.bad", so one typo does not cost the user every setting.
    bool Save() override;
    // Writes the settings to another file the way Save writes config.xml (qvx).
    bool SaveAs(const std::string& path);
    void Validate();

    // Folders (with "/") and files.
    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& DataRoot() const { return dataRoot_; }
    std::string LogFolder() const { return dataRoot_ + "logs/"; }
    std::string LanguageFolder() const { return programFolder_ + "languages/"; }
    std::string TabletSheetFolder() const { return dataRoot_ + "tabletSheets/"; }
    std::string DataFolder() const { return dataRoot_ + "data/"; }
    std::string LDrawCacheFile() const { return DataFolder() + "LDrawCacheFile.bin"; }
    std::string MaterialFolder() const { return programFolder_ + "material/"; }
    std::string MiniFigGenFile() const { return DataFolder() + "miniFigGen.xml"; }
    std::string DefaultLanguageFile() const { return LanguageFolder() + "english.xml"; }
    // True when the last load found no file (the defaults are in use) until the next successful save.
    bool DefaultsUsed() const { return defaultsUsed_; }
    // True when the last load found a file that did not parse.
    bool LoadFailed() const { return loadFailed_; }

    // A path as stored: relative to the data root when below it, otherwise absolute; "/" separators.
    std::string ToStoredPath(std::string_view path) const;
    // A stored path ("\" or "/") expanded against the data root; empty stays empty.
    std::string FromStoredPath(std::string_view stored, bool folder = false) const;

    // LDraw library location.
    static bool IsLDrawDirValid(const std::string& folder);
    // The folders tried, in order: $LDRAWDIR, /usr/share/ldraw, /usr/local/share/ldraw, ~/ldraw.
    static std::vector<std::string> LDrawDirCandidates(const TEnvLookup& env);
    bool DetectLDrawDir(const TEnvLookup& env = SystemEnv);
    bool LDrawDirValid() const { return ldrawValid_; }
    void SetLDrawDir(const std::string& folder);
    // The folder a command-line tool works with: `explicitDir` when given, else $LDRAWDIR (for this run
    // only, as in ResolveLDrawDir), else the configured folder (each made absolute); when none of them is a
    // library, the usual places and then the starter library, as ResolveLDrawDir.
    void UseLDrawDirOf(const std::string& explicitDir, const TEnvLookup& env = SystemEnv);
    // The small library shipped in the program folder, used when no other library is found.
    std::string StarterLDrawDir() const { return programFolder_ + "ldraw-starter/"; }
    // Whether the LDraw folder in use is the starter library (it is never stored as the LDraw folder).
    bool UsingStarterLDraw() const { return usingStarter_; }
    // $LDRAWDIR when it names a library (for this run only: the configured folder stays the stored
    // setting), else the configured folder when it is a library, else the usual places, else the
    // starter library (said once in the log).
    void ResolveLDrawDir(const TEnvLookup& env = SystemEnv);
    // Whether the LDraw folder in use came from $LDRAWDIR; it is then not what Save stores.
    bool LDrawDirFromEnvironment() const;
    // The LDraw folder as Save stores it: the configured one while $LDRAWDIR overrides it.
    std::string StoredLDrawDir() const;
    // Asks for the LDraw folder while none is valid; true when one is valid afterwards.
    bool EnsureLDrawDir(IMessageDialog* dialog, IFolderChooser* chooser);
    std::vector<TLDrawSearchFolder> LDrawSearchFolders() const;
    // The material files without their roots; with `expand`, prefixed by the LDraw or material folder.
    std::vector<TMaterialFile> MaterialFiles(bool expand) const;
    void SetMaterialFiles(const std::vector<TMaterialFile>& files, bool reduceToFileName);
    // The editor's arguments for one file: the template split first, then "%1" filled per argument.
    static std::vector<std::string> EditorArguments(const TEditorConfig& editor, const std::string& file);
    // The POV-Ray program found on the PATH, or empty.
    static std::string FindPovray(const TEnvLookup& env = SystemEnv);

    // Recent projects, most recent first.
    const std::vector<std::string>& RecentProjects() const { return recentProjects_; }
    // The project to re-open: the first recent entry, empty when the last project was new.
    std::string LastProject() const;
    // Puts a project at the top of the list (dropping an earlier entry) and clears lastPrjWasNew.
    void AddRecentProject(const std::string& path);
    void ClearRecentProjects() { recentProjects_.clear(); }

    // Library packages (absolute in memory, stored relative to the library folder) and suggestion packages.
    const std::vector<std::string>& LibraryPackages() const { return libraryPackages_; }
    void SetLibraryPackages(std::vector<std::string> list) { libraryPackages_ = std::move(list); }
    int AddLibraryPackage(const std::string& path);
    bool RemoveLibraryPackage(int index);
    const std::vector<std::string>& SuggestionPackages() const { return suggestionPackages_; }
    void SetSuggestionPackages(std::vector<std::string> list) { suggestionPackages_ = std::move(list); }
    int AddSuggestionPackage(const std::string& path);
    bool RemoveSuggestionPackage(int index);

    // One record per monitor (record 0 is always created).
    int WorkspaceCount() const { return static_cast<int>(workspaces_.size()); }
    TWorkspaceConfig& Workspace(int index) { return workspaces_.at(index); }
    // "l, t, w, h, true|false" read and clamped against a monitor.
    static void ReadPosSize(std::string_view text, const TMonitorInfo& monitor, TWorkspaceConfig& ws);
    static std::string PosSizeText(const TWorkspaceConfig& ws);
    // The monitor assumed when the platform reports none: 1920 x 1080 at 0,0.
    static std::vector<TMonitorInfo> DefaultMonitors();

    // Aspect ratio presets.
    const std::array<TAspectPreset, kAspectPresetCount>& AspectPresets() const { return aspectPresets_; }
    int FindAspectPreset(double value) const;
    std::string AspectText(double value) const;
    // Re-reads the language-dependent texts (aspect descriptions).
    void ApplyTexts();

    // The renderer colour table; system colours are (r + 256 g + 65536 b) values from the toolkit.
    void SetSystemColours(uint32_t btnShadow, uint32_t btnHighlight, uint32_t darkShadow3D, uint32_t light3D);
    void UpdateDerivedColours();
    const TColourF& RendererColour(TRendererColour c) const { return rendererColours_[static_cast<int>(c)]; }

    // The element of the minifig generator's settings (exchanged by that generator).
    TKQXMLElement* MiniFigGenElement() { return FindOrAddChild(nullptr, "MiniFigGen"); }
    // The element filters and filter templates of the element list dialog (exchanged by that dialog).
    TKQXMLElement* AniElmFiltersElement() { return FindOrAddChild(nullptr, "AniElmFilters"); }
    // The bookkeeping of files that are no longer needed.
    TKQXMLElement* DeprecatedFilesElement() { return FindOrAddChild(nullptr, "depreciatedFiles"); }

    // ---- Settings, grouped as in the file ----
    // System
    int32_t maxLogFileCount = 16;
    std::string languageFile;
    // Projects
    bool prjAutoBackup = true, prjAskSave = true, prjAskOverwrite = true, prjAsoFiles = false;
    bool reOpen = true, lastPrjWasNew = false;
    std::string prjDefDir, prjLastLoadDir;
    // Library
    std::string libDefDir;
    // Packages and SuggestionDBPackages
    bool pkgAutoBackup = true, pkgAskSave = true, pkgAskOverwrite = true, pkgAsoFiles = false;
    std::string pkgDefLibDir;
    bool sugAutoBackup = true, sugAskSave = true, sugAskOverwrite = true, sugAsoFiles = false;
    std::string sugDefLibDir;
    // OpenGL
    bool forceSysMemRender = false, doubleBuffer = true;
    // LDraw
    std::string ldrawDir;
    bool enableCaching = true, verboseLDraw = false, ldrawMonitorChanges = true, ldrawConfirmReload = true,
         checkVersion = true;
    bool calcTransparent = true, calcDithered = true, matMonitorChanges = true, matConfirmReload = true;
    int32_t calcTransparentDonor = 33, calcDitheredDonor = 1;
    uint32_t nr16Color = 0, nrUnknownColor = 0;
    std::vector<std::string> materialFiles; // with their path roots
    std::vector<TLDrawUserDir> userDirs;
    TEditorConfig ldrawEditor, sugDBEditor;
    // defAuthor
    std::string authorName, authorEmail, authorWebsite;
    // online
    bool onlineAsked = false, onlineEnabled = false;
    std::string onlineAddress; // the online information document; empty: the check cannot fetch
    // Gen3D
    std::string defScreenShotDir;
    uint32_t xAxisColor = 0, yAxisColor = 0, zAxisColor = 0, genTextColor = 0, pointDefColor = 0,
             pointDefBoneNormalColor = 0, pointDefBonePassiveColor = 0, pointDefBoneSelectedColor = 0,
             boneNormalColor = 0, boneSelectedColor = 0;
    std::array<TStepXYZ, 5> moveSteps{}, angleSteps{};
    int32_t moveDefStep = 2, angleDefStep = 2, gridLineStep = 3, lineFreqX = 5, lineFreqY = 5, lineFreqZ = 5;
    // Edit3D
    uint32_t edit3DBackgroundColor = 0, edit3DActiveRectColor = 0, gridFreqColor = 0, gridSubFreqColor = 0;
    // PartEditing, PartSugDBEditing, ActorEditing
    TPartEditMode defPartEditMode = TPartEditMode::None;
    bool partDefSelHideMode = false, askResetAddedSugDB = true, sugDBDefSelHideMode = false;
    bool defShowJointOri = false, defShowSelected = true;
    int32_t springResolution = 16, springTotalWindings = 14, springStartWindings = 2, springEndWindings = 2,
            springWireRes = 8, springWireColor = 150;
    double springInnerDiameter = 12, springRollAngle = 0, springWireThickness = 2;
    // The view arrangements new part, suggestion and actor editing windows start with (only actor
    // windows may draw skeletons).
    TViewArrangement partViewDefaults, sugDBViewDefaults, actorViewDefaults;
    // FileBrowsers
    std::vector<std::string> bookmarks;
    // The file-browser settings objects, each an element of FileBrowsers named by the object.
    static constexpr std::array<const char*, 10> kFileBrowserNames = {
        "genDir",  "genFile", "screenShots", "LDraw",  "libPack",
        "prjPack", "project", "sugDB",       "script", "freeHand"};
    // The settings object of that name; an unknown name gives "genFile".
    TFileBrowserConfig& FileBrowser(std::string_view name);
    // Tablet
    int32_t printerIndex = -1, printerLimitTo = -1, printerLimitW = 0, printerLimitH = 0, printerMargin = 10;
    bool printerLandscape = true;
    int32_t selectSheetDlgWidth = 0, selectSheetDlgHeight = 0;
    // Animation
    double defAspectRatio = 1.78;
    int32_t defFPS = 25;
    // Light, Camera, Variable, Character
    bool lightAutoCreate = true, lightDefInitToRest = false;
    TLightKind lightAutoCreateKind = TLightKind::Directional;
    bool cameraAutoCreate = true, cameraDefInitToRest = false;
    TCameraKind cameraAutoCreateKind = TCameraKind::ThirdPerson;
    bool variableDefInitToRest = false, characterDefInitToRest = false;
    // ControlPanel, CameraMonitor
    bool ctrlPanelAutoCreate = true, calcDisabled = true;
    uint32_t defTagColor = 0;
    bool camMonAutoCreate = true;
    uint32_t camMonBackgroundColor = 0, camMonActiveRectColor = 0, camMonActiveAreaFrameColor = 0;
    // Export
    TExportRange gifExportRange = TExportRange::All;
    std::string gifFileName;
    bool gifLoop = true, gifAskOverwrite = true;
    TExportRange bmpExportRange = TExportRange::Environment;
    std::string bmpDir, bmpPrefix;
    TOverwriteMode bmpOverwriteMode = TOverwriteMode::Ask;
    TExportRange ldrExportRange = TExportRange::Environment;
    std::string ldrDir, ldrPrefix, ldrMPDName;
    TLDrawLocationFilter ldrLocationFilter = TLDrawLocationFilter::NonOffLib;
    TOverwriteMode ldrOverwriteMode = TOverwriteMode::Ask;
    bool ldrDoMPD = false, ldrOnlyFramesInMPD = false, ldrRotateToCam = false;
    std::string povrayExe;
    std::vector<std::pair<int32_t, int32_t>> povPicDims;
    // Sequence
    bool seqAutoCreate = true;
    int32_t seqDefNrOfChannels = 4, seqDefLength = 4000, seqDefTimeStep = 50;
    // Scripting
    uint32_t scriptBackgroundColor = 0, scriptErrorColor = 0, scriptCommentColor = 0,
             scriptIdentifierColor = 0, scriptKeywordColor = 0, scriptValueColor = 0, scriptSymbolColor = 0;
    bool reportSucTestRun = true, dumpCommands2Log = false;
    int32_t maxRunTime = 40;
    // ConfigForm, SinglePartActorGen, missingLDrawfilesDlg
    int32_t configFormLastPageIndex = 0;
    std::string singlePartCenterName = "center";
    int32_t missingDlgW = 0, missingDlgH = 0, missingDlgFnColW = 0;

private:
    void Upgrade();
    TKQXMLElement* Section(std::string_view name);
    void ExchangeSystem(bool loading);
    void ExchangeWorkspaces(bool loading);
    void ExchangeProjectsAndLibrary(bool loading);
    void ExchangeLDraw(bool loading);
    void ExchangeGen3D(bool loading);
    void ExchangeEditing(bool loading);
    void ExchangeObjects(bool loading);
    void ExchangeExport(bool loading);
    void ExchangeScripting(bool loading);
    void ExchangeDialogs(bool loading);
    void ExchangePath(TAt at, std::string_view def, bool loading, std::string& value, bool folder);
    void ExchangePathList(TKQXMLElement* parent, std::string_view listName, std::string_view itemName,
                          bool loading, std::vector<std::string>& list);
    void DetectPovray();
    void ReapplyFileAssociations();
    std::string LibraryFolder() const { return libDefDir; }
    void BuildAspectPresets();

    std::string programFolder_, dataRoot_;
    TKQXMLElement* prevSection_ = nullptr;
    bool defaultsUsed_ = false, loadFailed_ = false, ldrawValid_ = false, usingStarter_ = false;
    // While $LDRAWDIR stands in for the configured LDraw folder: the folder it named and the configured
    // one, which stays the stored setting.
    std::string envLDrawDir_, configuredLDrawDir_;
    void UseEnvironmentLDrawDir(const std::string& folder);
    std::vector<TWorkspaceConfig> workspaces_;
    std::vector<TMonitorInfo> monitors_;
    std::vector<std::string> recentProjects_, libraryPackages_, suggestionPackages_;
    std::array<TAspectPreset, kAspectPresetCount> aspectPresets_;
    std::array<uint32_t, 4> systemColours_{};
    std::array<TColourF, static_cast<int>(TRendererColour::Count)> rendererColours_{};
    std::array<TFileBrowserConfig, kFileBrowserNames.size()> fileBrowsers_{};
};

// The configuration of this process; empty before start-up creates it and after shut-down frees it.
extern TConfig* Config;

} // namespace qv
