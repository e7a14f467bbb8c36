/*
 * Loads, validates and saves the program's settings file and resolves the folders and derived
 * values the settings depend on. Construction creates the writable folders, reads the monitors and
 * builds the aspect presets; LoadConfig then reads the file or falls back to defaults, and SaveAs
 * writes a packed copy of the document, first moving an unreadable file aside. The library folder
 * is chosen from an explicit folder, LDRAWDIR, the configured value, well-known locations and
 * finally the starter library, with flags recording its source so StoredLDrawDir writes back the
 * configured folder only. Colour tables are rebuilt whenever the colour settings or system colours
 * change.
 */
#include "app/config.h"

#include "app/folder_chooser.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/paths.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/process.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;

TConfig* Config = nullptr;

// Returns the environment value or null when the variable is unset.
const char* SystemEnv(const char* name) {
    return std::getenv(name);
}

TConfigFolders TConfigFolders::OfProcess() {
    return {qv::ProgramFolder(), qv::DataRoot()};
}

TColourF ColourFromRGB(uint32_t rgb) {
    uint8_t r, g, b;
    BytesFromColor(rgb, r, g, b);
    // Each byte is scaled to 0..1 (255 -> 1.0, 0 -> 0.0) and alpha is always 1.
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A subfolder of `folder` whose name equals `name` ignoring case (LDraw trees come in both spellings).
bool HasSubfolderNoCase(const std::string& folder, std::string_view name) {
    // The exact spelling is tried first; the folder is scanned only when that fails, and a scan
    // error ends the search with false.
    if (IsFolder(WithSeparator(folder) + std::string(name))) return true;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameText(it->path().filename().string(), name) && it->is_directory(ec)) return true;
    return false;
}

// The subfolder as spelt on disk, or `name` itself when there is none.
std::string SubfolderOf(const std::string& folder, std::string_view name) {
    const std::string base = WithSeparator(folder);
    // The result always ends in "/"; when no subfolder matches, the requested spelling is returned
    // even though it does not exist.
    if (IsFolder(base + std::string(name))) return base + std::string(name) + "/";
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (SameText(it->path().filename().string(), name) && it->is_directory(ec))
            return base + it->path().filename().string() + "/";
    return base + std::string(name) + "/";
}

// Both prefixes are five characters long, which MaterialFiles relies on when it cuts the first
// five characters of either.
constexpr std::string_view kRootLDraw = ":ldr:";
constexpr std::string_view kRootMaterial = ":qvx:";

struct TAspectDef {
    double value;
    const char* ratioName;
    const char* key;
    const char* english;
};
// One entry per preset: an empty ratio name adds no ratio to the list name, and the key looks up
// the translated description with the English text as fallback.
constexpr TAspectDef kAspects[TConfig::kAspectPresetCount] = {
    {1.33, "4:3", "AspectDescr_1_33", "Standard television and older monitors"},
    {1.66, "", "AspectDescr_1_66", "European widescreen"},
    {1.78, "16:9", "AspectDescr_1_78", "Widescreen television and most monitors"},
    {1.85, "", "AspectDescr_1_85", "Cinema widescreen"},
    {2.00, "", "AspectDescr_2", "Univisium"},
    {2.35, "", "AspectDescr_2_35", "Cinemascope"},
    {2.40, "", "AspectDescr_2_40", "Anamorphic widescreen"},
};

} // namespace

// With no file name given, the file is dataRoot + "data/" + kConfigFileName.
TConfig::TConfig(const TConfigFolders& folders, const std::string& fileName)
    : TKQConfigXML(fileName.empty() ? WithSeparator(folders.dataRoot) + "data/" + kConfigFileName : fileName,
                   kRootName),
      programFolder_(WithSeparator(folders.programFolder)), dataRoot_(WithSeparator(folders.dataRoot)) {
    // The language and material folders belong to the read-only assets and are never created here.
    for (const std::string& f : {LogFolder(), TabletSheetFolder(), DataFolder()}) {
        std::error_code ec;
        fs::create_directories(f, ec);
    }
    if (IMonitorList* list = Platform().monitors) monitors_ = list->Monitors();
    // monitors_ is never empty after this line, so workspaces_ has at least one entry and index 0
    // below exists.
    if (monitors_.empty()) monitors_ = DefaultMonitors();
    workspaces_.resize(monitors_.size());
    workspaces_[0].create = true;
    rendererColours_.fill(TColourF{});
    // These system colours stand until SetSystemColours replaces them.
    systemColours_ = {RGBFromBytes(160, 160, 160), RGBFromBytes(255, 255, 255), RGBFromBytes(105, 105, 105),
                      RGBFromBytes(227, 227, 227)};
    // Presets are built last; their descriptions come from ApplyTexts, which BuildAspectPresets
    // calls.
    BuildAspectPresets();
}

std::vector<TMonitorInfo> TConfig::DefaultMonitors() {
    TMonitorInfo m;
    m.width = m.workWidth = 1920;
    m.height = m.workHeight = 1080;
    m.primary = true;
    return {m};
}

// ---- Load and save ----

bool TConfig::LoadConfig() {
    Logger().AddFmt(llInfo, "Loading configuration file \"%1\"", liOpen, {FileName()});
    defaultsUsed_ = false;
    loadFailed_ = false;
    std::error_code ec;
    // A missing file is not an error: defaults are loaded, flagged through defaultsUsed_, and the
    // load reports success.
    if (!fs::exists(FileName(), ec)) {
        defaultsUsed_ = true;
        Logger().Add(llWarning, "No configuration file found, will use defaults.", liClose);
        LoadDefaults();
        return true;
    }
    int rc = kXmlOk;
    if (Load(&rc)) {
        ReapplyFileAssociations();
        Logger().Done();
        return true;
    }
    // loadFailed_ stays false on this path, so a later save writes over the file instead of
    // keeping it aside.
    if (rc == kXmlOk) { // parsed, but the exchange failed
        Logger().Failed();
        return true;
    }
    // loadFailed_ makes the next SaveAs to the same file move the unreadable file aside before
    // writing.
    loadFailed_ = true;
    Logger().AddFmt(llError, "XML Error \"%1\".", liClose, {XmlErrorText(rc)});
    LoadDefaults(); // the settings hold their defaults; the broken file is kept at the next save
    return false;
}

bool TConfig::Save() {
    return SaveAs(FileName());
}

bool TConfig::SaveAs(const std::string& path) {
    Logger().AddFmt(llInfo, "Saving configuration file \"%1\".", liOpen, {path});
    std::error_code ec;
    // Only a save over the file that failed to load, while it is still a regular file (links are
    // followed), moves it aside.
    if (loadFailed_ && path == FileName() && fs::is_regular_file(path, ec)) {
        // Through a link, the file it names is the one kept: the link stays and leads to the new file.
        std::string broken = path;
        if (fs::is_symlink(path, ec))
            if (const fs::path real = fs::canonical(path, ec); !ec) broken = real.string();
        // An earlier broken file is kept too: the next free name of "config.xml.bad", ".bad.2", ...
        std::string bad = broken + ".bad";
        // The first name not taken wins: with "config.xml.bad" present the file becomes
        // "config.xml.bad.2", then ".bad.3"; a dangling link also counts as taken.
        for (int n = 2; fs::exists(bad, ec) || fs::is_symlink(bad, ec); ++n)
            bad = broken + ".bad." + std::to_string(n);
        fs::rename(broken, bad, ec);
        if (ec)
            Logger().AddFmt(llError, "Could not keep the unreadable configuration file as \"%1\": %2.",
                            liNone, {bad, ec.message()});
        else
            Logger().AddFmt(llWarning, "Kept the unreadable configuration file as \"%1\".", liNone, {bad});
        if (ec) { // never write defaults over the only copy of the user's settings
            Logger().Failed();
            return false;
        }
        // Cleared only after a successful rename, so a failed attempt is retried at the next save.
        loadFailed_ = false;
    }
    bool ok = Root() != nullptr;
    if (ok) {
        // Exchange(false) writes the settings into the document; the packed copy is saved, so the
        // live document is left unpacked.
        Exchange(false);
        TKQXMLDoc copy;
        copy.Assign(Doc());
        copy.Pack();
        std::string error;
        ok = copy.SaveToFile(path, &error);
        if (!ok) Logger().AddFmt(llError, "Could not write the file: %1.", liNone, {error});
    }
    // Saving to another path leaves defaultsUsed_ as it was.
    if (ok && path == FileName()) defaultsUsed_ = false;
    Logger().DoneOrFailed(ok);
    return ok;
}

void TConfig::ReapplyFileAssociations() {
    // The desktop's file associations are left to the desktop environment on this platform, so there is
    // nothing to register or remove; the block keeps the log the same as elsewhere.
    Logger().Add(llInfo, "Re enforcing file association preferences.", liOpen);
    Logger().Done();
}

// ---- Validation ----

void TConfig::Validate() {
    // The first workspace is always created, whatever the file said.
    if (!workspaces_.empty()) workspaces_[0].create = true;
    calcTransparentDonor = std::clamp(calcTransparentDonor, 0, 511);
    calcDitheredDonor = std::clamp(calcDitheredDonor, 0, 511);
    maxRunTime = std::clamp(maxRunTime, 10, 2000);
    gifFileName = EnsureExtension(gifFileName, "gif");
    ldrMPDName = EnsureExtension(ldrMPDName, "mpd");
    bmpDir = WithSeparator(bmpDir);
    ldrDir = WithSeparator(ldrDir);
    if (cameraAutoCreateKind == TCameraKind::None) cameraAutoCreateKind = TCameraKind::ThirdPerson;
    springResolution = std::clamp(springResolution, 3, 512);
    springInnerDiameter = std::clamp(springInnerDiameter, 1.0, 999.0);
    springTotalWindings = std::clamp(springTotalWindings, 1, 999);
    springStartWindings = std::clamp(springStartWindings, 0, 999);
    springEndWindings = std::clamp(springEndWindings, 0, 999);
    // Applied after the clamps so the start and end windings always leave at least one: start 5,
    // end 5 and total 3 give 11.
    springTotalWindings = std::max(springTotalWindings, springStartWindings + springEndWindings + 1);
    springRollAngle = std::clamp(springRollAngle, -180.0, 180.0);
    springWireRes = std::clamp(springWireRes, 3, 512);
    springWireThickness = std::clamp(springWireThickness, 0.5, 5.0);
    springWireColor = std::clamp(springWireColor, 0, 33554431);
    if (springWireColor == 16 || springWireColor == 24) springWireColor = 0;
    if (missingDlgW < 0) missingDlgW = 0;
    if (missingDlgH < 0) missingDlgH = 0;
    if (missingDlgFnColW < 10) missingDlgFnColW = 0;
    // The derived colours are rebuilt from the validated colour settings.
    UpdateDerivedColours();
}

// ---- Paths ----

std::string TConfig::ToStoredPath(std::string_view path) const {
    // Absolute paths are normalised and keep a trailing "/"; those under the data root are stored
    // relative to it: with root "/home/u/qvx/", "/home/u/qvx/./data/x" becomes "data/x". The root
    // itself stays absolute, since the path must be longer than the root.
    std::string p = NormalizeSeparators(path);
    if (p.empty()) return p;
    if (p.front() == '/') {
        const bool folder = p.back() == '/';
        p = fs::path(p).lexically_normal().string();
        if (folder) p = WithSeparator(p);
    }
    if (p.size() > dataRoot_.size() && p.compare(0, dataRoot_.size(), dataRoot_) == 0)
        return p.substr(dataRoot_.size());
    return p;
}

std::string TConfig::FromStoredPath(std::string_view stored, bool folder) const {
    if (stored.empty()) return {};
    // Relative stored paths resolve against the data root; an empty one stays empty.
    std::string p = MakeAbsolute(dataRoot_, stored);
    return folder ? WithSeparator(p) : p;
}

// ---- LDraw ----

bool TConfig::IsLDrawDirValid(const std::string& folder) {
    if (folder.empty() || !IsFolder(folder)) return false;
    // A library folder needs both "parts" and "p", in either case.
    return HasSubfolderNoCase(folder, "parts") && HasSubfolderNoCase(folder, "p");
}

// Candidates in order: LDRAWDIR, the two system folders, then "ldraw" in the home folder;
// DetectLDrawDir takes the first valid one.
std::vector<std::string> TConfig::LDrawDirCandidates(const TEnvLookup& env) {
    std::vector<std::string> out;
    if (const char* d = env("LDRAWDIR"); d && *d)
        out.push_back(WithSeparator(MakeAbsolute({}, NormalizeSeparators(d))));
    out.push_back("/usr/share/ldraw/");
    out.push_back("/usr/local/share/ldraw/");
    if (const char* h = env("HOME"); h && *h) out.push_back(WithSeparator(h) + "ldraw/");
    return out;
}

bool TConfig::DetectLDrawDir(const TEnvLookup& env) {
    // On failure ldrawDir is left unchanged but flagged invalid.
    ldrawValid_ = false;
    for (const std::string& c : LDrawDirCandidates(env))
        if (IsLDrawDirValid(c)) {
            ldrawDir = c;
            ldrawValid_ = true;
            return true;
        }
    return false;
}

void TConfig::UseLDrawDirOf(const std::string& explicitDir, const TEnvLookup& env) {
    std::string dir = explicitDir;
    bool fromEnv = false;
    // LDRAWDIR is only consulted when no folder was given explicitly.
    if (dir.empty())
        if (const char* d = env("LDRAWDIR"); d && *d) {
            dir = d;
            fromEnv = true;
        }
    // A folder named on the command line or in LDRAWDIR stays, valid or not, so the tool can say
    // what is wrong with it.
    const bool named = !dir.empty();
    if (fromEnv) {
        // A folder from LDRAWDIR is taken as environment-sourced, so the configured folder is kept
        // for saving.
        UseEnvironmentLDrawDir(WithSeparator(MakeAbsolute({}, NormalizeSeparators(dir))));
        return;
    }
    // With no folder named, the configured one is used and ResolveLDrawDir may replace it; a named
    // folder is never replaced.
    if (dir.empty()) dir = ldrawDir;
    SetLDrawDir(dir.empty() ? dir : MakeAbsolute({}, NormalizeSeparators(dir)));
    if (!named) ResolveLDrawDir(env);
}

void TConfig::UseEnvironmentLDrawDir(const std::string& folder) {
    // The configured folder is remembered only when the current folder is not already from the
    // environment, so a second environment switch keeps the first remembered value; the starter
    // library is remembered as empty.
    if (!LDrawDirFromEnvironment()) configuredLDrawDir_ = usingStarter_ ? std::string() : ldrawDir;
    SetLDrawDir(folder);
    envLDrawDir_ = ldrawDir;
}

bool TConfig::LDrawDirFromEnvironment() const {
    // The environment source ends once ldrawDir is set to any other folder.
    return !envLDrawDir_.empty() && ldrawDir == envLDrawDir_;
}

std::string TConfig::StoredLDrawDir() const {
    if (usingStarter_) return {};
    // The file never receives the starter library or the environment folder, only the configured
    // one.
    return LDrawDirFromEnvironment() ? configuredLDrawDir_ : ldrawDir;
}

void TConfig::SetLDrawDir(const std::string& folder) {
    ldrawDir = folder.empty() ? std::string() : WithSeparator(NormalizeSeparators(folder));
    ldrawValid_ = IsLDrawDirValid(ldrawDir);
    // Any explicit setting leaves starter mode.
    usingStarter_ = false;
}

void TConfig::ResolveLDrawDir(const TEnvLookup& env) {
    // LDRAWDIR overrides the configured folder for this run when it names a library; one that does not
    // is passed over, as in the detection below.
    if (const char* d = env("LDRAWDIR"); d && *d) {
        const std::string dir = WithSeparator(MakeAbsolute({}, NormalizeSeparators(d)));
        if (IsLDrawDirValid(dir)) {
            // The message is logged only when the folder actually changes to a new environment
            // folder; repeated calls with the same LDRAWDIR log nothing.
            const bool other = ldrawDir != dir && !LDrawDirFromEnvironment();
            UseEnvironmentLDrawDir(dir);
            if (other)
                Logger().AddFmt(llInfo, "Using the LDraw folder \"%1\" from LDRAWDIR for this run.", liNone,
                                {ldrawDir});
            return;
        }
    }
    usingStarter_ = false;
    ldrawValid_ = !ldrawDir.empty() && IsLDrawDirValid(ldrawDir);
    if (ldrawValid_) return;
    if (DetectLDrawDir(env)) {
        Logger().AddFmt(llInfo, "Detected LDraw base directory \"%1\".", liNone, {ldrawDir});
        return;
    }
    // The starter library is the last resort and is only taken when valid; otherwise ldrawDir
    // stays as it was, flagged invalid.
    if (!IsLDrawDirValid(StarterLDrawDir())) return;
    ldrawDir = StarterLDrawDir();
    ldrawValid_ = usingStarter_ = true;
    Logger().AddFmt(llInfo,
                    "No LDraw library found, using the starter library \"%1\" (a few parts only). For the "
                    "full library, set the LDraw folder under Project > Options > LDraw, or set LDRAWDIR.",
                    liNone, {ldrawDir});
}

bool TConfig::EnsureLDrawDir(IMessageDialog* dialog, IFolderChooser* chooser) {
    if (ldrawValid_) return true;
    // Without a dialog, or when the user declines or no chooser exists, the result is false and
    // nothing changes.
    if (!dialog) return false;
    const std::string confirm = TextOfKeyOr("Confirm", "Confirm");
    if (dialog->Show(confirm,
                     TextOfKeyOr("LDrawBaseDirNotFountBrowse",
                                 "The LDraw base folder was not found. Do you want to look for it yourself?"),
                     Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::Yes) != TMsgButton::Yes)
        return false;
    if (!chooser) return false;
    const char* home = SystemEnv("HOME");
    // Browsing starts at the current folder, else the home folder, else "/".
    std::string start = !ldrawDir.empty() ? ldrawDir : (home && *home ? WithSeparator(home) : "/");
    // The loop ends only with a valid folder or a cancelled chooser; an invalid choice becomes the
    // next start folder after the message.
    for (;;) {
        std::string folder;
        if (!chooser->Choose(TextOfKeyOr("SelectLDrawLocation", "Select the LDraw base folder"), start,
                             folder))
            return false;
        if (IsLDrawDirValid(folder)) {
            SetLDrawDir(folder);
            return true;
        }
        start = folder;
        dialog->Show(TextOfKeyOr("Message", "Message"),
                     TextOfKeyOr("LDrawNotFoundAtGivenLocation",
                                 "No LDraw library (with the folders \"parts\" and \"p\") was found there."),
                     Buttons({TMsgButton::Ok}), TMsgButton::Ok);
    }
}

std::vector<TLDrawSearchFolder> TConfig::LDrawSearchFolders() const {
    std::vector<TLDrawSearchFolder> out;
    // Starting as true when the library is invalid keeps the base subfolders out of the list
    // entirely.
    bool baseAdded = !ldrawValid_;
    auto addBase = [&] {
        if (baseAdded) return;
        out.push_back({SubfolderOf(ldrawDir, "p"), 0});
        out.push_back({SubfolderOf(ldrawDir, "parts"), 0});
        baseAdded = true;
    };
    for (const TLDrawUserDir& d : userDirs) {
        // The base folders (priority 0) go in before the first user folder that is not high
        // priority: for [high-priority library A, plain folder B] the list is A/p, A/parts, base
        // p, base parts, B.
        if (!d.highPrio) addBase();
        if (d.isLib) {
            out.push_back({SubfolderOf(d.dir, "p"), 1});
            out.push_back({SubfolderOf(d.dir, "parts"), 1});
        } else {
            out.push_back({WithSeparator(d.dir), 2});
        }
    }
    addBase();
    return out;
}

std::vector<TMaterialFile> TConfig::MaterialFiles(bool expand) const {
    std::vector<TMaterialFile> out;
    for (const std::string& entry : materialFiles) {
        const std::string_view e = entry;
        int tag = 0;
        // Prefixes match in any case; entries with neither prefix are skipped.
        if (e.size() >= kRootLDraw.size() && SameText(e.substr(0, kRootLDraw.size()), kRootLDraw))
            tag = 1;
        else if (e.size() >= kRootMaterial.size() &&
                 SameText(e.substr(0, kRootMaterial.size()), kRootMaterial))
            tag = 2;
        if (tag == 0) continue;
        std::string name = NormalizeSeparators(e.substr(5));
        // Expanded, ":ldr:materials/x.xml" becomes ldrawDir + "materials/x.xml" and ":qvx:" names
        // resolve in the material folder.
        if (expand) name = (tag == 1 ? WithSeparator(ldrawDir) : MaterialFolder()) + name;
        out.push_back({name, tag});
    }
    return out;
}

void TConfig::SetMaterialFiles(const std::vector<TMaterialFile>& files, bool reduceToFileName) {
    materialFiles.clear();
    for (const TMaterialFile& f : files) {
        // Tags other than 1 and 2 are dropped.
        if (f.tag != 1 && f.tag != 2) continue;
        std::string name = NormalizeSeparators(f.name);
        if (reduceToFileName) name = fs::path(name).filename().string();
        materialFiles.push_back(std::string(f.tag == 1 ? kRootLDraw : kRootMaterial) + name);
    }
}

std::vector<std::string> TConfig::EditorArguments(const TEditorConfig& editor, const std::string& file) {
    return SplitParameterTemplate(editor.params, file);
}

std::string TConfig::FindPovray(const TEnvLookup& env) {
    // POV-Ray is a program on the PATH here, not a registered file type.
    const char* path = env("PATH");
    std::vector<std::string> dirs;
    SplitText(path ? path : "", ":", dirs);
    for (const std::string& d : dirs) {
        if (d.empty()) continue;
        const std::string candidate = WithSeparator(d) + "povray";
        // The first executable non-folder candidate in PATH order wins; empty PATH entries are
        // skipped.
        if (!IsFolder(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

void TConfig::DetectPovray() {
    // A configured path is kept; the search runs only when it is empty.
    if (!povrayExe.empty()) return;
    povrayExe = FindPovray();
    if (!povrayExe.empty()) Logger().AddFmt(llInfo, "Detected POV-Ray \"%1\".", liNone, {povrayExe});
}

// ---- Lists ----

std::string TConfig::LastProject() const {
    // Empty when the last project was a new one or the list is empty.
    if (lastPrjWasNew || recentProjects_.empty()) return {};
    return recentProjects_.front();
}

void TConfig::AddRecentProject(const std::string& path) {
    // A path already in the list moves to the front instead of appearing twice (exact string
    // match): "a, b, c" plus "c" gives "c, a, b".
    std::erase(recentProjects_, path);
    recentProjects_.insert(recentProjects_.begin(), path);
    lastPrjWasNew = false;
}

int TConfig::AddLibraryPackage(const std::string& path) {
    // Relative paths resolve against the library folder; the return value is the new entry's
    // index.
    libraryPackages_.push_back(MakeAbsolute(LibraryFolder(), path));
    return static_cast<int>(libraryPackages_.size()) - 1;
}

bool TConfig::RemoveLibraryPackage(int index) {
    if (index < 0 || index >= static_cast<int>(libraryPackages_.size())) return false;
    libraryPackages_.erase(libraryPackages_.begin() + index);
    return true;
}

int TConfig::AddSuggestionPackage(const std::string& path) {
    // Resolved through FromStoredPath, so relative paths are taken against the data root.
    suggestionPackages_.push_back(FromStoredPath(path));
    return static_cast<int>(suggestionPackages_.size()) - 1;
}

bool TConfig::RemoveSuggestionPackage(int index) {
    if (index < 0 || index >= static_cast<int>(suggestionPackages_.size())) return false;
    suggestionPackages_.erase(suggestionPackages_.begin() + index);
    return true;
}

// ---- Workspaces ----

void TConfig::ReadPosSize(std::string_view text, const TMonitorInfo& monitor, TWorkspaceConfig& ws) {
    std::vector<std::string> parts;
    size_t pos = 0;
    // A trailing comma yields an empty last piece and empty text yields one empty piece; resize(5)
    // then pads missing pieces with empty text, which reads as 0, and drops extra ones.
    while (pos <= text.size()) { // keeps empty pieces so positions stay put
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        parts.push_back(Trim(text.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    parts.resize(5);
    auto num = [&](int i) { return StrToIntDef(parts[i], 0); };
    // The corner stays on the monitor with at least 32 pixels to spare: on a monitor at x 0 that
    // is 1920 wide, left 5000 becomes 1888; the std::max keeps the range valid on tiny monitors.
    ws.left = std::clamp(num(0), monitor.x, std::max(monitor.x, monitor.x + monitor.width - 32));
    ws.top = std::clamp(num(1), monitor.y, std::max(monitor.y, monitor.y + monitor.height - 32));
    // At least 500 wide, but a monitor narrower than that wins, since the minimum with its width
    // is taken last.
    ws.width = std::min(std::max(num(2), 500), monitor.width);
    ws.height = std::min(std::max(num(3), 200), monitor.height);
    // Anything but "true", in any case, means not maximised.
    ws.maximized = SameText(parts[4], "true");
}

std::string TConfig::PosSizeText(const TWorkspaceConfig& ws) {
    // Writes the form ReadPosSize reads, e.g. "10, 20, 800, 600, false".
    return IntToStr(ws.left) + ", " + IntToStr(ws.top) + ", " + IntToStr(ws.width) + ", " +
           IntToStr(ws.height) + ", " + (ws.maximized ? "true" : "false");
}

// ---- Aspect presets ----

void TConfig::BuildAspectPresets() {
    for (int i = 0; i < kAspectPresetCount; ++i) {
        TAspectPreset& p = aspectPresets_[i];
        p.value = kAspects[i].value;
        // The two-decimal text also serves as the key FindAspectPreset compares.
        p.valueText = FloatToStrF(p.value, 2);
        p.listName = p.valueText;
        if (*kAspects[i].ratioName) p.listName += std::string(" (") + kAspects[i].ratioName + ")";
    }
    ApplyTexts();
}

void TConfig::ApplyTexts() {
    for (int i = 0; i < kAspectPresetCount; ++i)
        aspectPresets_[i].description = TextOfKeyOr(kAspects[i].key, kAspects[i].english);
}

int TConfig::FindAspectPreset(double value) const {
    // Presets are matched by their two-decimal text, so 1.78 and 1.780 both find the 16:9 entry.
    const std::string text = FloatToStrF(value, 2);
    for (int i = 0; i < kAspectPresetCount; ++i)
        if (aspectPresets_[i].valueText == text) return i;
    return -1;
}

std::string TConfig::AspectText(double value) const {
    const int i = FindAspectPreset(value);
    if (i >= 0) return aspectPresets_[i].listName;
    // A value with no preset shows as its two-decimal text plus the translated "Custom".
    return FloatToStrF(value, 2) + " (" + TextOfKeyOr("Custom", "Custom") + ")";
}

// ---- Colours ----

void TConfig::SetSystemColours(uint32_t btnShadow, uint32_t btnHighlight, uint32_t darkShadow3D,
                               uint32_t light3D) {
    systemColours_ = {btnShadow, btnHighlight, darkShadow3D, light3D};
    UpdateDerivedColours();
}

void TConfig::UpdateDerivedColours() {
    // The order must follow TRendererColour; the static_assert below checks only the count, and
    // the four system colours come last.
    const uint32_t source[] = {xAxisColor,
                               yAxisColor,
                               zAxisColor,
                               genTextColor,
                               pointDefColor,
                               pointDefBoneNormalColor,
                               pointDefBonePassiveColor,
                               pointDefBoneSelectedColor,
                               boneNormalColor,
                               boneSelectedColor,
                               edit3DBackgroundColor,
                               edit3DActiveRectColor,
                               gridFreqColor,
                               gridSubFreqColor,
                               camMonBackgroundColor,
                               camMonActiveRectColor,
                               camMonActiveAreaFrameColor,
                               defTagColor,
                               systemColours_[0],
                               systemColours_[1],
                               systemColours_[2],
                               systemColours_[3]};
    static_assert(std::size(source) == static_cast<size_t>(TRendererColour::Count));
    for (size_t i = 0; i < std::size(source); ++i)
        rendererColours_[i] = ColourFromRGB(source[i]);
}

} // namespace qv
