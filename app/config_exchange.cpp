// The one routine that reads and writes every setting of config.xml, section by section in file order,
// and the upgrade of files written by older versions.

#include "app/config.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/process.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace qv {

namespace {

using E = TKQXMLElement;

E* Child(E* parent, std::string_view name) {
    return parent->FindOrAddChild(name);
}

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return RGBFromBytes(r, g, b);
}

// An enumeration stored by name; an unknown name gives the default.
template <typename T>
void ExchangeEnum(E* e, std::string_view attr, bool loading, T& value, std::span<const char* const> names,
                  T def) {
    if (!loading) {
        const auto i = static_cast<size_t>(value);
        e->SetAttribute(attr, i < names.size() ? names[i] : names[static_cast<size_t>(def)]);
        return;
    }
    const std::string_view s = e->GetAttribute(attr);
    value = def;
    for (size_t i = 0; i < names.size(); ++i)
        if (s == names[i]) value = static_cast<T>(i);
}

constexpr const char* kPartEditModes[] = {"none", "dig", "sugDB", "point", "bone"};
constexpr const char* kLightKinds[] = {"directional", "point", "spot"};
constexpr const char* kCameraKinds[] = {"none", "firstPerson", "thirdPerson", "advanced"};
constexpr const char* kExportRanges[] = {"all", "interval", "environment"};
constexpr const char* kOverwriteModes[] = {"ask", "overwrite", "clear"};
constexpr const char* kLocationFilters[] = {"all", "nonOffLib", "nonLib", "nonSrc"};

// Attributes that moved from Sequence to Scripting in structure version 1.1.
constexpr const char* kScriptAttributes[] = {"backgroundColor", "errorColor",      "commentColor",
                                             "identifierColor", "keywordColor",    "valueColor",
                                             "symbolColor",     "reportSucTestRun"};

// Saving a list reuses the existing items in order, so attributes we do not know survive.
std::vector<E*> ListItems(E* list, std::string_view itemName, size_t count) {
    std::vector<E*> items;
    list->ChildrenNamed(itemName, items);
    while (items.size() > count) {
        list->Remove(items.back());
        items.pop_back();
    }
    while (items.size() < count)
        items.push_back(list->AddElement(itemName));
    return items;
}

} // namespace

void TConfig::Upgrade() {
    E* root = Root();
    double version = 1.0;
    if (!TryStrToFloat(root->GetAttribute("strucVer"), version) || version < 1.0) version = 1.0;
    const int64_t hundredths = RoundHalfEven(version * 100);
    if (hundredths < 120) {
        if (E* ldraw = root->FindChild("LDraw")) {
            ldraw->RemoveAttribute("configFileName");
            ldraw->RemoveAttribute("customColorsFileName");
            if (E* colors = ldraw->FindChild("Colors")) {
                colors->SetName("Materials");
                colors->RemoveAttribute("loadOrder");
                colors->RenameAttribute("color16Color", "nr16Color");
                colors->RenameAttribute("colorMissingColor", "nrUnknownColor");
            }
        }
        if (E* dlg = root->FindChild("missingLDrawfilesDlg")) dlg->RemoveAttribute("pFnColW");
    }
    if (hundredths < 110) {
        if (E* seq = root->FindChild("Sequence")) {
            E* scripting = nullptr;
            for (const char* a : kScriptAttributes) {
                const std::string_view v = seq->GetAttribute(a);
                if (!seq->FindAttribute(a)) continue;
                if (!scripting) {
                    // Placed right after Sequence, where the current layout has it.
                    scripting = root->FindChild("Scripting");
                    if (!scripting) {
                        scripting = root->AddElement("Scripting");
                        if (seq->Next() && seq->Next() != scripting) root->MoveBefore(scripting, seq->Next());
                    }
                }
                if (!scripting->FindAttribute(a)) scripting->SetAttribute(a, std::string(v));
                seq->RemoveAttribute(a);
            }
        }
    }
}

// Top-level sections are found by name; a missing one is created at its place in file order, so files
// from older versions come out in the same order as new ones.
E* TConfig::Section(std::string_view name) {
    E* root = Root();
    E* e = root->FindChild(name);
    if (!e) {
        e = root->AddElement(name);
        E* ref = prevSection_ ? prevSection_->Next() : root->FirstChild();
        while (ref && ref->IsDeclaration())
            ref = ref->Next();
        if (ref && ref != e) root->MoveBefore(e, ref);
    }
    prevSection_ = e;
    return e;
}

bool TConfig::Exchange(bool loading) {
    E* root = Root();
    if (!root) return false;
    prevSection_ = nullptr;
    if (loading)
        Upgrade();
    else
        root->SetAttribute("strucVer", kStrucVer);
    ExchangeSystem(loading);
    ExchangeWorkspaces(loading);
    ExchangeProjectsAndLibrary(loading);
    ExchangeLDraw(loading);
    ExchangeGen3D(loading);
    ExchangeEditing(loading);
    ExchangeObjects(loading);
    ExchangeExport(loading);
    ExchangeScripting(loading);
    ExchangeDialogs(loading);
    if (loading) {
        ResolveLDrawDir();
        // The desktop's registered editors are not read on this platform (RegisteredProgram is empty),
        // so only an explicitly configured editor is used.
        if (ldrawEditor.program.empty()) ldrawEditor.program = RegisteredProgram("ldr");
        if (sugDBEditor.program.empty()) sugDBEditor.program = RegisteredProgram("dat");
        DetectPovray();
        Validate();
    }
    return true;
}

void TConfig::ExchangePath(E* e, std::string_view attr, bool loading, std::string& value,
                           std::string_view def, bool folder) {
    if (loading) {
        std::string stored;
        ExchangeStr(e, attr, true, stored, def);
        value = FromStoredPath(stored, folder);
    } else {
        std::string stored = ToStoredPath(value);
        ExchangeStr(e, attr, false, stored, def);
    }
}

void TConfig::ExchangePathList(E* parent, std::string_view listName, std::string_view itemName, bool loading,
                               std::vector<std::string>& list) {
    std::vector<std::string> stored;
    if (!loading)
        for (const std::string& p : list)
            stored.push_back(ToStoredPath(p));
    ExchangeStrings(parent, listName, loading, stored, itemName, "name");
    if (loading) {
        list.clear();
        for (const std::string& s : stored)
            list.push_back(FromStoredPath(s));
    }
}

void TConfig::ExchangeSystem(bool loading) {
    E* sys = Section("System");
    ExchangeInt(sys, "maxLogFileCount", loading, maxLogFileCount, 16);
    ExchangeStr(sys, "languageFile", loading, languageFile, "");
    if (loading) {
        // The language file lies among the read-only assets, so it is relative to the program folder.
        languageFile = languageFile.empty() ? std::string() : MakeAbsolute(programFolder_, languageFile);
        std::error_code ec;
        if (languageFile.empty() || !std::filesystem::is_regular_file(languageFile, ec))
            languageFile = DefaultLanguageFile();
    } else {
        std::string stored = languageFile;
        if (stored.size() > programFolder_.size() &&
            stored.compare(0, programFolder_.size(), programFolder_) == 0)
            stored = stored.substr(programFolder_.size());
        ExchangeStr(sys, "languageFile", false, stored, "");
    }
}

void TConfig::ExchangeWorkspaces(bool loading) {
    E* list = Section("Workspaces");
    for (size_t i = 0; i < workspaces_.size(); ++i) {
        TWorkspaceConfig& ws = workspaces_[i];
        E* e = FindOrAddChild(list, "Workspace", IntToStr(static_cast<int64_t>(i)), "id");
        ExchangeBool(e, "create", loading, ws.create, false);
        ExchangeBool(e, "keepInPlace", loading, ws.keepInPlace, true);
        ExchangeInt(e, "wallpaperIndex", loading, ws.wallpaperIndex, 0);
        ExchangeBool(e, "showRuler", loading, ws.showRuler, false);
        ExchangeInt(e, "rulerW", loading, ws.rulerW, 1280);
        ExchangeInt(e, "rulerH", loading, ws.rulerH, 1000);
        std::string posSize = PosSizeText(ws);
        ExchangeStr(e, "posSize", loading, posSize, "100, 100, 1000, 750, false");
        if (loading) ReadPosSize(posSize, monitors_[i], ws);
    }
    if (loading && !workspaces_.empty()) workspaces_[0].create = true;
}

void TConfig::ExchangeProjectsAndLibrary(bool loading) {
    E* prj = Section("Projects");
    ExchangeBool(prj, "autoBackup", loading, prjAutoBackup, true);
    ExchangeBool(prj, "askSave", loading, prjAskSave, true);
    ExchangeBool(prj, "askOverwrite", loading, prjAskOverwrite, true);
    ExchangeBool(prj, "asoFiles", loading, prjAsoFiles, false);
    ExchangeBool(prj, "reOpen", loading, reOpen, true);
    ExchangeBool(prj, "lastPrjWasNew", loading, lastPrjWasNew, false);
    ExchangePath(prj, "defDir", loading, prjDefDir, "projects/", true);
    ExchangePath(prj, "lastLoadDir", loading, prjLastLoadDir, "", true);
    ExchangePathList(prj, "Recent", "File", loading, recentProjects_);

    E* lib = Section("Library");
    ExchangePath(lib, "defDir", loading, libDefDir, "library/", true);
    // Library packages are kept relative to the library folder, so the library can move as a whole.
    std::vector<std::string> stored;
    if (!loading)
        for (const std::string& p : libraryPackages_) {
            const std::string n = NormalizeSeparators(p);
            stored.push_back(n.size() > libDefDir.size() && n.compare(0, libDefDir.size(), libDefDir) == 0
                                 ? n.substr(libDefDir.size())
                                 : n);
        }
    ExchangeStrings(lib, "Packages", loading, stored, "Package", "name");
    if (loading) {
        libraryPackages_.clear();
        for (const std::string& s : stored)
            libraryPackages_.push_back(MakeAbsolute(libDefDir, s));
    }
    ExchangePathList(lib, "SuggestionDBPackages", "SuggestionDBPackage", loading, suggestionPackages_);

    E* pkg = Section("Packages");
    ExchangeBool(pkg, "autoBackup", loading, pkgAutoBackup, true);
    ExchangeBool(pkg, "askSave", loading, pkgAskSave, true);
    ExchangeBool(pkg, "askOverwrite", loading, pkgAskOverwrite, true);
    ExchangeBool(pkg, "asoFiles", loading, pkgAsoFiles, false);
    ExchangePath(pkg, "defLibDir", loading, pkgDefLibDir, "packages/", true);
    E* sug = Section("SuggestionDBPackages");
    ExchangeBool(sug, "autoBackup", loading, sugAutoBackup, true);
    ExchangeBool(sug, "askSave", loading, sugAskSave, true);
    ExchangeBool(sug, "askOverwrite", loading, sugAskOverwrite, true);
    ExchangeBool(sug, "asoFiles", loading, sugAsoFiles, false);
    ExchangePath(sug, "defLibDir", loading, sugDefLibDir, "sugDB/", true);
    E* gl = Section("OpenGL");
    ExchangeBool(gl, "forceSysMemRender", loading, forceSysMemRender, false);
    ExchangeBool(gl, "doubleBuffer", loading, doubleBuffer, true);
}

void TConfig::ExchangeLDraw(bool loading) {
    E* ld = Section("LDraw");
    ExchangePath(ld, "dir", loading, ldrawDir, "", true);
    ExchangeBool(ld, "enableCaching", loading, enableCaching, true);
    ExchangeBool(ld, "verboseLDraw", loading, verboseLDraw, false);
    ExchangeBool(ld, "monitorChanges", loading, ldrawMonitorChanges, true);
    ExchangeBool(ld, "confirmReload", loading, ldrawConfirmReload, true);
    ExchangeBool(ld, "checkVersion", loading, checkVersion, true);

    E* mat = Child(ld, "Materials");
    ExchangeBool(mat, "calcTransparent", loading, calcTransparent, true);
    ExchangeBool(mat, "calcDithered", loading, calcDithered, true);
    ExchangeInt(mat, "calcTransparentDonor", loading, calcTransparentDonor, 33);
    ExchangeInt(mat, "calcDitheredDonor", loading, calcDitheredDonor, 1);
    ExchangeColor(mat, "nr16Color", loading, nr16Color, Rgb(68, 68, 68));
    ExchangeColor(mat, "nrUnknownColor", loading, nrUnknownColor, Rgb(68, 68, 68));
    ExchangeBool(mat, "monitorChanges", loading, matMonitorChanges, true);
    ExchangeBool(mat, "confirmReload", loading, matConfirmReload, true);
    ExchangeStrings(mat, "Files", loading, materialFiles, "File", "name");
    if (loading) {
        std::vector<std::string> kept;
        for (const std::string& f : materialFiles)
            if (std::string t = Trim(f); !t.empty()) kept.push_back(NormalizeSeparators(t));
        materialFiles = kept.empty() ? std::vector<std::string>{":qvx:official.xml", ":ldr:ldconfig.ldr",
                                                                ":qvx:povray.xml"}
                                     : kept;
    }

    E* dirs = Child(ld, "UserDirs");
    if (loading) {
        userDirs.clear();
        std::vector<E*> items;
        dirs->ChildrenNamed("UserDir", items);
        for (E* item : items) {
            TLDrawUserDir d;
            ExchangePath(item, "dir", true, d.dir, "", true);
            ExchangeBool(item, "highPrio", true, d.highPrio, false);
            ExchangeBool(item, "isLib", true, d.isLib, false);
            if (!d.dir.empty()) userDirs.push_back(d);
        }
    } else {
        std::vector<TLDrawUserDir> kept;
        for (const TLDrawUserDir& d : userDirs)
            if (!d.dir.empty()) kept.push_back(d);
        std::vector<E*> items = ListItems(dirs, "UserDir", kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            ExchangePath(items[i], "dir", false, kept[i].dir, "", true);
            ExchangeBool(items[i], "highPrio", false, kept[i].highPrio, false);
            ExchangeBool(items[i], "isLib", false, kept[i].isLib, false);
        }
    }
    for (auto [name, editor] : {std::pair{"Editor", &ldrawEditor}, std::pair{"SugDBEditor", &sugDBEditor}}) {
        E* e = Child(ld, name);
        ExchangePath(e, "program", loading, editor->program, "", false);
        ExchangeStr(e, "params", loading, editor->params, "\"%1\"");
    }

    E* author = Section("defAuthor");
    ExchangeStr(author, "name", loading, authorName, "");
    ExchangeStr(author, "email", loading, authorEmail, "");
    ExchangeStr(author, "website", loading, authorWebsite, "");
    E* online = Section("online");
    ExchangeBool(online, "asked", loading, onlineAsked, false);
    ExchangeBool(online, "enabled", loading, onlineEnabled, false);
    ExchangeStr(online, "address", loading, onlineAddress, "");
}

void TConfig::ExchangeGen3D(bool loading) {
    E* gen = Section("Gen3D");
    ExchangePath(gen, "defScreenShotDir", loading, defScreenShotDir, "screenShots/", true);
    const struct {
        const char* name;
        uint32_t* value;
        uint32_t def;
    } colours[] = {
        {"XAxisColor", &xAxisColor, Rgb(255, 0, 0)},
        {"YAxisColor", &yAxisColor, Rgb(0, 255, 0)},
        {"ZAxisColor", &zAxisColor, Rgb(0, 0, 255)},
        {"genTextColor", &genTextColor, Rgb(255, 255, 255)},
        {"PointDefColor", &pointDefColor, Rgb(255, 255, 255)},
        {"pointDefBoneNormalColor", &pointDefBoneNormalColor, Rgb(0, 128, 0)},
        {"pointDefBonePassiveColor", &pointDefBonePassiveColor, Rgb(128, 128, 128)},
        {"pointDefBoneSelectedColor", &pointDefBoneSelectedColor, Rgb(255, 0, 0)},
        {"boneNormalColor", &boneNormalColor, Rgb(128, 128, 128)},
        {"boneSelectedColor", &boneSelectedColor, Rgb(255, 0, 0)},
    };
    for (const auto& c : colours)
        ExchangeColor(gen, c.name, loading, *c.value, c.def);

    E* grid = Child(gen, "Grid");
    constexpr TStepXYZ kMoveDefaults[5] = {{1, 1, 1}, {5, 8, 5}, {10, 12, 10}, {20, 24, 20}, {40, 48, 40}};
    constexpr int kAngleDefaults[5] = {1, 5, 15, 30, 45};
    E* move = Child(grid, "MovementStepping");
    E* angle = Child(grid, "AngleStepping");
    for (int i = 0; i < 5; ++i) {
        const std::string step = "Step" + IntToStr(i);
        E* m = Child(move, step);
        ExchangeInt(m, "X", loading, moveSteps[i].x, kMoveDefaults[i].x);
        ExchangeInt(m, "Y", loading, moveSteps[i].y, kMoveDefaults[i].y);
        ExchangeInt(m, "Z", loading, moveSteps[i].z, kMoveDefaults[i].z);
        E* a = Child(angle, step);
        ExchangeInt(a, "X", loading, angleSteps[i].x, kAngleDefaults[i]);
        ExchangeInt(a, "Y", loading, angleSteps[i].y, kAngleDefaults[i]);
        ExchangeInt(a, "Z", loading, angleSteps[i].z, kAngleDefaults[i]);
    }
    ExchangeInt(move, "defStep", loading, moveDefStep, 2);
    ExchangeInt(angle, "defStep", loading, angleDefStep, 2);
    ExchangeInt(grid, "lineStep", loading, gridLineStep, 3);
    ExchangeInt(grid, "lineFreqX", loading, lineFreqX, 5);
    ExchangeInt(grid, "lineFreqY", loading, lineFreqY, 5);
    ExchangeInt(grid, "lineFreqZ", loading, lineFreqZ, 5);
}

void TConfig::ExchangeEditing(bool loading) {
    E* edit = Section("Edit3D");
    ExchangeColor(edit, "backgroundColor", loading, edit3DBackgroundColor, Rgb(0, 0, 0));
    ExchangeColor(edit, "activeRectColor", loading, edit3DActiveRectColor, Rgb(255, 255, 0));
    ExchangeColor(edit, "gridFreqColor", loading, gridFreqColor, Rgb(200, 200, 200));
    ExchangeColor(edit, "gridSubFreqColor", loading, gridSubFreqColor, Rgb(100, 100, 100));
    E* part = Section("PartEditing");
    ExchangeEnum(part, "defPartEditMode", loading, defPartEditMode, kPartEditModes, TPartEditMode::None);
    ExchangeBool(part, "defSelHideMode", loading, partDefSelHideMode, false);
    ExchangeBool(part, "askResetAddedSugDB", loading, askResetAddedSugDB, true);
    ExchangeViewArrangement(part, loading, partViewDefaults, false);
    E* sugDB = Section("PartSugDBEditing");
    ExchangeBool(sugDB, "defSelHideMode", loading, sugDBDefSelHideMode, false);
    ExchangeViewArrangement(sugDB, loading, sugDBViewDefaults, false);
    E* actor = Section("ActorEditing");
    ExchangeBool(actor, "defShowJointOri", loading, defShowJointOri, false);
    ExchangeBool(actor, "defShowSelected", loading, defShowSelected, true);
    ExchangeViewArrangement(actor, loading, actorViewDefaults, true);
    E* springs = Child(actor, "springs");
    ExchangeInt(springs, "resolution", loading, springResolution, 16);
    ExchangeFloat(springs, "innerDiameter", loading, springInnerDiameter, 12, 4);
    ExchangeInt(springs, "totalWindings", loading, springTotalWindings, 14);
    ExchangeInt(springs, "startWindings", loading, springStartWindings, 2);
    ExchangeInt(springs, "endWindings", loading, springEndWindings, 2);
    ExchangeFloat(springs, "rollAngle", loading, springRollAngle, 0, 4);
    ExchangeInt(springs, "wireRes", loading, springWireRes, 8);
    ExchangeFloat(springs, "wireThickness", loading, springWireThickness, 2, 4);
    ExchangeInt(springs, "wireColor", loading, springWireColor, 150);
    // File-browser settings objects exchange their own children of FileBrowsers.
    E* browsers = Section("FileBrowsers");
    Child(browsers, "Bookmarks"); // ahead of the settings objects in the file
    std::vector<std::string> marks;
    if (!loading)
        for (const std::string& b : bookmarks)
            marks.push_back(NormalizeSeparators(b));
    ExchangeStrings(browsers, "Bookmarks", loading, marks, "Bookmark", "dir");
    if (loading) {
        bookmarks.clear();
        for (const std::string& b : marks)
            bookmarks.push_back(NormalizeSeparators(b));
    }
    for (size_t i = 0; i < kFileBrowserNames.size(); ++i) {
        E* e = Child(browsers, kFileBrowserNames[i]);
        TFileBrowserConfig& b = fileBrowsers_[i];
        ExchangeInt(e, "dlgWidth", loading, b.dlgWidth, 900);
        ExchangeInt(e, "dlgHeight", loading, b.dlgHeight, 700);
        ExchangeInt(e, "dirWidth", loading, b.dirWidth, 275);
        ExchangeInt(e, "sortIndex", loading, b.sortIndex, -1);
        ExchangeInt(e, "sortMode", loading, b.sortMode, 0);
    }
    Section("Joysticks"); // owned by the input devices
    E* tablet = Section("Tablet");
    E* printer = Child(tablet, "Printer");
    ExchangeInt(printer, "index", loading, printerIndex, -1);
    ExchangeInt(printer, "limitTo", loading, printerLimitTo, -1);
    ExchangeInt(printer, "limitW", loading, printerLimitW, 0);
    ExchangeInt(printer, "limitH", loading, printerLimitH, 0);
    ExchangeInt(printer, "margin", loading, printerMargin, 10);
    ExchangeBool(printer, "landscape", loading, printerLandscape, true);
    E* sheet = Child(tablet, "SelectSheetDlg");
    ExchangeInt(sheet, "width", loading, selectSheetDlgWidth, 0);
    ExchangeInt(sheet, "height", loading, selectSheetDlgHeight, 0);
}

TFileBrowserConfig& TConfig::FileBrowser(std::string_view name) {
    for (size_t i = 0; i < kFileBrowserNames.size(); ++i)
        if (name == kFileBrowserNames[i]) return fileBrowsers_[i];
    return fileBrowsers_[1]; // "genFile"
}

void TConfig::ExchangeObjects(bool loading) {
    E* ani = Section("Animation");
    ExchangeFloat(ani, "defAspectRatio", loading, defAspectRatio, 1.78, 2);
    ExchangeInt(ani, "defFPS", loading, defFPS, 25);
    E* light = Section("Light");
    ExchangeBool(light, "autoCreate", loading, lightAutoCreate, true);
    ExchangeEnum(light, "autoCreateKind", loading, lightAutoCreateKind, kLightKinds, TLightKind::Directional);
    ExchangeBool(light, "defInitToRest", loading, lightDefInitToRest, false);
    E* camera = Section("Camera");
    ExchangeBool(camera, "autoCreate", loading, cameraAutoCreate, true);
    ExchangeEnum(camera, "autoCreateKind", loading, cameraAutoCreateKind, kCameraKinds,
                 TCameraKind::ThirdPerson);
    ExchangeBool(camera, "defInitToRest", loading, cameraDefInitToRest, false);
    ExchangeBool(Section("Variable"), "defInitToRest", loading, variableDefInitToRest, false);
    ExchangeBool(Section("Character"), "defInitToRest", loading, characterDefInitToRest, false);
    E* panel = Section("ControlPanel");
    ExchangeBool(panel, "autoCreate", loading, ctrlPanelAutoCreate, true);
    ExchangeColor(panel, "defTagColor", loading, defTagColor, Rgb(0, 0, 0));
    ExchangeBool(panel, "calcDisabled", loading, calcDisabled, true);
    E* mon = Section("CameraMonitor");
    ExchangeBool(mon, "autoCreate", loading, camMonAutoCreate, true);
    ExchangeColor(mon, "backgroundColor", loading, camMonBackgroundColor, Rgb(0, 0, 0));
    ExchangeColor(mon, "activeRectColor", loading, camMonActiveRectColor, Rgb(255, 255, 0));
    ExchangeColor(mon, "ativeAreaFrameColor", loading, camMonActiveAreaFrameColor, Rgb(255, 255, 255));
}

void TConfig::ExchangeExport(bool loading) {
    E* exp = Section("Export");
    // A value with a path root or macro (":prjDir:") or an absolute path is kept as it is; anything else
    // is relative to the data root.
    auto exportPath = [&](E* e, std::string_view attr, std::string& value, std::string_view def,
                          bool folder) {
        if (loading) {
            std::string s;
            ExchangeStr(e, attr, true, s, def);
            s = NormalizeSeparators(s);
            value = s.find(':') != std::string::npos || (!s.empty() && s[0] == '/')
                        ? s
                        : FromStoredPath(s, folder);
            if (folder) value = WithSeparator(value);
        } else {
            std::string s =
                value.find(':') != std::string::npos ? NormalizeSeparators(value) : ToStoredPath(value);
            ExchangeStr(e, attr, false, s, def);
        }
    };
    E* gif = Child(exp, "GIF");
    ExchangeEnum(gif, "exportRange", loading, gifExportRange, kExportRanges, TExportRange::All);
    exportPath(gif, "fileName", gifFileName, ":prjDir:/exports/gif/:prjName:.gif", false);
    ExchangeBool(gif, "loop", loading, gifLoop, true);
    ExchangeBool(gif, "askOverwrite", loading, gifAskOverwrite, true);
    E* bmp = Child(exp, "BMP");
    ExchangeEnum(bmp, "exportRange", loading, bmpExportRange, kExportRanges, TExportRange::Environment);
    exportPath(bmp, "dir", bmpDir, ":prjDir:/exports/bmp/", true);
    ExchangeStr(bmp, "prefix", loading, bmpPrefix, "frame");
    ExchangeEnum(bmp, "overwriteMode", loading, bmpOverwriteMode, kOverwriteModes, TOverwriteMode::Ask);
    E* ldr = Child(exp, "LDR");
    ExchangeEnum(ldr, "exportRange", loading, ldrExportRange, kExportRanges, TExportRange::Environment);
    exportPath(ldr, "dir", ldrDir, ":prjDir:/exports/ldr/", true);
    ExchangeStr(ldr, "prefix", loading, ldrPrefix, "frame");
    ExchangeStr(ldr, "MPDName", loading, ldrMPDName, ":prjName:.mpd");
    ExchangeEnum(ldr, "LDrawLocationFilter", loading, ldrLocationFilter, kLocationFilters,
                 TLDrawLocationFilter::NonOffLib);
    ExchangeEnum(ldr, "overwriteMode", loading, ldrOverwriteMode, kOverwriteModes, TOverwriteMode::Ask);
    ExchangeBool(ldr, "doMPD", loading, ldrDoMPD, false);
    ExchangeBool(ldr, "onlyFramesInMPD", loading, ldrOnlyFramesInMPD, false);
    ExchangeBool(ldr, "rotateToCam", loading, ldrRotateToCam, false);
    // The POV-Ray options exchange their own attributes of POV.
    E* pov = Child(exp, "POV");
    ExchangePath(pov, "povrayExe", loading, povrayExe, "", false);
    std::string dims;
    for (const auto& [w, h] : povPicDims)
        dims += (dims.empty() ? "" : ", ") + IntToStr(w) + ", " + IntToStr(h);
    ExchangeStr(pov, "picDims", loading, dims, "");
    if (loading) {
        std::vector<std::string> parts;
        SplitText(dims, ",", parts, true);
        povPicDims.clear();
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            povPicDims.emplace_back(StrToIntDef(parts[i]), StrToIntDef(parts[i + 1]));
    }
    E* seq = Section("Sequence");
    ExchangeBool(seq, "autoCreate", loading, seqAutoCreate, true);
    ExchangeInt(seq, "defNrOfChannels", loading, seqDefNrOfChannels, 4);
    ExchangeInt(seq, "defLength", loading, seqDefLength, 4000);
    ExchangeInt(seq, "defTimeStep", loading, seqDefTimeStep, 50);
}

void TConfig::ExchangeScripting(bool loading) {
    E* s = Section("Scripting");
    ExchangeColor(s, "backgroundColor", loading, scriptBackgroundColor, Rgb(0, 0, 128));
    ExchangeColor(s, "errorColor", loading, scriptErrorColor, Rgb(255, 0, 0));
    ExchangeColor(s, "commentColor", loading, scriptCommentColor, Rgb(192, 192, 192));
    ExchangeColor(s, "identifierColor", loading, scriptIdentifierColor, Rgb(255, 255, 0));
    ExchangeColor(s, "keywordColor", loading, scriptKeywordColor, Rgb(255, 255, 255));
    ExchangeColor(s, "valueColor", loading, scriptValueColor, Rgb(0, 255, 0));
    ExchangeColor(s, "symbolColor", loading, scriptSymbolColor, Rgb(0, 255, 255));
    ExchangeBool(s, "reportSucTestRun", loading, reportSucTestRun, true);
    ExchangeBool(s, "dumpCommands2Log", loading, dumpCommands2Log, false);
    ExchangeInt(s, "maxRunTime", loading, maxRunTime, 40);
}

void TConfig::ExchangeDialogs(bool loading) {
    Section("AniElmFilters"); // exchanged by the animation-element filters
    ExchangeInt(Section("ConfigForm"), "lastPageIndex", loading, configFormLastPageIndex, 0);
    Section("MiniFigGen"); // exchanged by the minifig generator
    ExchangeStr(Section("SinglePartActorGen"), "centerName", loading, singlePartCenterName, "center");
    E* dlg = Section("missingLDrawfilesDlg");
    ExchangeInt(dlg, "w", loading, missingDlgW, 0);
    ExchangeInt(dlg, "h", loading, missingDlgH, 0);
    ExchangeInt(dlg, "fnColW", loading, missingDlgFnColW, 0);
    Section("depreciatedFiles"); // kept by the start-up's deprecated-file check
}

} // namespace qv
