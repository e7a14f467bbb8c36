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
void ExchangeEnum(TKQConfigXML::TAt at, T def, bool loading, T& value, std::span<const char* const> names) {
    // at pairs the element with the attribute name; one routine serves both directions, and
    // loading overwrites value completely.
    auto [e, attr] = at;
    if (!loading) {
        // The enum value is used as an index into names, so each names table must list its entries
        // in the order of the enum's values.
        const auto i = static_cast<size_t>(value);
        // A value past the end of names writes the default's name instead. For example, value 7
        // with kCameraKinds (four names) and def ThirdPerson stores "thirdPerson".
        e->SetAttribute(attr, i < names.size() ? names[i] : names[static_cast<size_t>(def)]);
        return;
    }
    const std::string_view s = e->GetAttribute(attr);
    // Starting from def means a missing attribute or an unknown name leaves the default. The match
    // is exact and case-sensitive, so "advanced" gives 3 in kCameraKinds but "Advanced" gives def.
    value = def;
    for (size_t i = 0; i < names.size(); ++i)
        if (s == names[i]) value = static_cast<T>(i);
}

// Each table is read through ExchangeEnum by numeric enum value. Reordering entries changes which
// stored name maps to which value, while appending a new name at the end keeps older files
// readable.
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
    // Existing items are taken in document order. Surplus items are removed from the end and
    // missing ones are appended, so three stored UserDir items with count 1 keep the first and
    // drop the other two. The caller then writes into every returned item.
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
    // Called only when loading, before any section is read, so the section readers see current
    // element and attribute names only.
    E* root = Root();
    double version = 1.0;
    // A missing or unparsable strucVer, or one below 1.0, counts as 1.0, so such a file receives
    // every upgrade step.
    if (!TryStrToFloat(root->GetAttribute("strucVer"), version) || version < 1.0) version = 1.0;
    // Comparing whole hundredths avoids floating-point misses. 1.1 * 100 comes out slightly above
    // 110 in binary and rounds to 110, so a 1.1 file skips the 1.1 step but still gets the 1.2
    // step.
    const int64_t hundredths = RoundHalfEven(version * 100);
    // The steps are cumulative, and a 1.0 file passes both blocks. This block touches only LDraw
    // and the missing-files dialog, so running it before the 1.1 block does not interfere with the
    // Sequence move.
    if (hundredths < 120) {
        if (E* ldraw = root->FindChild("LDraw")) {
            ldraw->RemoveAttribute("configFileName");
            ldraw->RemoveAttribute("customColorsFileName");
            if (E* colors = ldraw->FindChild("Colors")) {
                // Renaming keeps every other attribute of the element. ExchangeLDraw then finds
                // these settings under Materials, with the colours under their new names nr16Color
                // and nrUnknownColor.
                colors->SetName("Materials");
                colors->RemoveAttribute("loadOrder");
                colors->RenameAttribute("color16Color", "nr16Color");
                colors->RenameAttribute("colorMissingColor", "nrUnknownColor");
            }
        }
        // The old column width is dropped, not carried over, so fnColW starts from its default of
        // 0 in ExchangeDialogs.
        if (E* dlg = root->FindChild("missingLDrawfilesDlg")) dlg->RemoveAttribute("pFnColW");
    }
    if (hundredths < 110) {
        if (E* seq = root->FindChild("Sequence")) {
            E* scripting = nullptr;
            for (const char* a : kScriptAttributes) {
                // An attribute absent from Sequence is skipped, so no empty value is copied into
                // Scripting.
                const std::string_view v = seq->GetAttribute(a);
                if (!seq->FindAttribute(a)) continue;
                // Scripting is looked up or created only once a movable attribute exists, so a
                // file with none of them gets no new element here.
                if (!scripting) {
                    // Placed right after Sequence, where the current layout has it.
                    scripting = root->FindChild("Scripting");
                    if (!scripting) {
                        scripting = root->AddElement("Scripting");
                        // No move is made when Sequence has no following sibling or when the new
                        // element already follows it directly.
                        if (seq->Next() && seq->Next() != scripting) root->MoveBefore(scripting, seq->Next());
                    }
                }
                // A value already present in Scripting wins over the Sequence copy. Either way,
                // the attribute leaves Sequence, so it is never read from two places.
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
        // A missing section goes right after the section returned by the previous call, or at the
        // first child when prevSection_ is null. An XML declaration is stepped over so it stays
        // first. For example, with System followed by Projects in the file, a missing Workspaces
        // lands between them.
        E* ref = prevSection_ ? prevSection_->Next() : root->FirstChild();
        while (ref && ref->IsDeclaration())
            ref = ref->Next();
        // ref can be e itself when the new element already sits in that place, and then nothing
        // moves.
        if (ref && ref != e) root->MoveBefore(e, ref);
    }
    // This is set for found sections too, so the next missing section follows whichever one came
    // last. The order of Section calls is therefore the file order.
    prevSection_ = e;
    return e;
}

bool TConfig::Exchange(bool loading) {
    E* root = Root();
    // Without a root element nothing is exchanged, and the caller gets false.
    if (!root) return false;
    // The reset makes the first Section call place a missing section at the top rather than after
    // a section left from an earlier exchange.
    prevSection_ = nullptr;
    // Loading upgrades the tree before any read. Saving stamps the current structure version, so
    // the next load of this file skips the upgrade steps.
    if (loading)
        Upgrade();
    else
        root->SetAttribute("strucVer", kStrucVer);
    // The order of these calls fixes the section order in the file. Moving a call moves where its
    // missing sections are created.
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
        // These post-load steps run only after every section has been read, so they see the
        // complete loaded state. Saving never runs them.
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

void TConfig::ExchangePath(TAt at, std::string_view def, bool loading, std::string& value, bool folder) {
    // Conversion happens on the stored side: loading reads the raw text and then applies
    // FromStoredPath with the folder flag, and saving applies ToStoredPath before writing. def is
    // therefore a stored form, so a missing attribute yields FromStoredPath(def).
    if (loading) {
        std::string stored;
        ExchangeStr(at, def, true, stored);
        value = FromStoredPath(stored, folder);
    } else {
        std::string stored = ToStoredPath(value);
        ExchangeStr(at, def, false, stored);
    }
}

void TConfig::ExchangePathList(E* parent, std::string_view listName, std::string_view itemName, bool loading,
                               std::vector<std::string>& list) {
    // Each path is one itemName child of the listName element, held in its name attribute. Paths
    // are converted on both sides as ExchangePath does, but without a folder flag.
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
    ExchangeInt({sys, "maxLogFileCount"}, 16, loading, maxLogFileCount);
    ExchangeStr({sys, "languageFile"}, "", loading, languageFile);
    if (loading) {
        // The language file lies among the read-only assets, so it is relative to the program folder.
        languageFile = languageFile.empty() ? std::string() : MakeAbsolute(programFolder_, languageFile);
        // The error_code overload keeps a missing or unreadable path from throwing. Any path that
        // is not a regular file falls back to DefaultLanguageFile.
        std::error_code ec;
        if (languageFile.empty() || !std::filesystem::is_regular_file(languageFile, ec))
            languageFile = DefaultLanguageFile();
    } else {
        std::string stored = languageFile;
        // Saving strips the program folder only from a longer path that starts with it. For
        // example, folder "/opt/qv/" and file "/opt/qv/lang/de.xml" store "lang/de.xml"; any other
        // path is written whole.
        if (stored.size() > programFolder_.size() &&
            stored.compare(0, programFolder_.size(), programFolder_) == 0)
            stored = stored.substr(programFolder_.size());
        ExchangeStr({sys, "languageFile"}, "", false, stored);
    }
}

void TConfig::ExchangeWorkspaces(bool loading) {
    E* list = Section("Workspaces");
    // The count comes from workspaces_, not from the file. Each workspace is matched by its id
    // attribute (its index), so stored Workspace elements beyond that count are left untouched.
    for (size_t i = 0; i < workspaces_.size(); ++i) {
        TWorkspaceConfig& ws = workspaces_[i];
        E* e = FindOrAddChild(list, "Workspace", IntToStr(static_cast<int64_t>(i)), "id");
        ExchangeBool({e, "create"}, false, loading, ws.create);
        ExchangeBool({e, "keepInPlace"}, true, loading, ws.keepInPlace);
        ExchangeInt({e, "wallpaperIndex"}, 0, loading, ws.wallpaperIndex);
        ExchangeBool({e, "showRuler"}, false, loading, ws.showRuler);
        ExchangeInt({e, "rulerW"}, 1280, loading, ws.rulerW);
        ExchangeInt({e, "rulerH"}, 1000, loading, ws.rulerH);
        // posSize is prefilled from ws for saving; loading overwrites it with the stored text or
        // the default. It is then parsed against monitors_[i], so monitors_ must be at least as
        // long as workspaces_.
        std::string posSize = PosSizeText(ws);
        ExchangeStr({e, "posSize"}, "100, 100, 1000, 750, false", loading, posSize);
        if (loading) ReadPosSize(posSize, monitors_[i], ws);
    }
    // The first workspace is always created after loading, whatever the file says.
    if (loading && !workspaces_.empty()) workspaces_[0].create = true;
}

void TConfig::ExchangeProjectsAndLibrary(bool loading) {
    E* prj = Section("Projects");
    ExchangeBool({prj, "autoBackup"}, true, loading, prjAutoBackup);
    ExchangeBool({prj, "askSave"}, true, loading, prjAskSave);
    ExchangeBool({prj, "askOverwrite"}, true, loading, prjAskOverwrite);
    ExchangeBool({prj, "asoFiles"}, false, loading, prjAsoFiles);
    ExchangeBool({prj, "reOpen"}, true, loading, reOpen);
    ExchangeBool({prj, "lastPrjWasNew"}, false, loading, lastPrjWasNew);
    ExchangePath({prj, "defDir"}, "projects/", loading, prjDefDir, true);
    ExchangePath({prj, "lastLoadDir"}, "", loading, prjLastLoadDir, true);
    ExchangePathList(prj, "Recent", "File", loading, recentProjects_);

    E* lib = Section("Library");
    // libDefDir is exchanged before the packages because saving strips package paths against it
    // and loading resolves them from it.
    ExchangePath({lib, "defDir"}, "library/", loading, libDefDir, true);
    // Library packages are kept relative to the library folder, so the library can move as a whole.
    std::vector<std::string> stored;
    if (!loading)
        for (const std::string& p : libraryPackages_) {
            const std::string n = NormalizeSeparators(p);
            // Only a path longer than libDefDir that starts with it is shortened. For example,
            // "/data/library/" with "/data/library/a.pkg" stores "a.pkg", and other paths are
            // stored whole after separator normalisation.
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

    // Packages, SuggestionDBPackages and OpenGL follow Library in file order, as these Section
    // calls run in this order.
    E* pkg = Section("Packages");
    ExchangeBool({pkg, "autoBackup"}, true, loading, pkgAutoBackup);
    ExchangeBool({pkg, "askSave"}, true, loading, pkgAskSave);
    ExchangeBool({pkg, "askOverwrite"}, true, loading, pkgAskOverwrite);
    ExchangeBool({pkg, "asoFiles"}, false, loading, pkgAsoFiles);
    ExchangePath({pkg, "defLibDir"}, "packages/", loading, pkgDefLibDir, true);
    E* sug = Section("SuggestionDBPackages");
    ExchangeBool({sug, "autoBackup"}, true, loading, sugAutoBackup);
    ExchangeBool({sug, "askSave"}, true, loading, sugAskSave);
    ExchangeBool({sug, "askOverwrite"}, true, loading, sugAskOverwrite);
    ExchangeBool({sug, "asoFiles"}, false, loading, sugAsoFiles);
    ExchangePath({sug, "defLibDir"}, "sugDB/", loading, sugDefLibDir, true);
    E* gl = Section("OpenGL");
    ExchangeBool({gl, "forceSysMemRender"}, false, loading, forceSysMemRender);
    ExchangeBool({gl, "doubleBuffer"}, true, loading, doubleBuffer);
}

void TConfig::ExchangeLDraw(bool loading) {
    E* ld = Section("LDraw");
    if (!loading) {
        // The starter library is a fallback found anew at every start, and LDRAWDIR a per-run override:
        // neither is the user's choice, which stays as it was.
        std::string stored = StoredLDrawDir();
        ExchangePath({ld, "dir"}, "", loading, stored, true);
    } else {
        // The environment override is dropped on loading, so ldrawDir holds only the stored choice
        // until ResolveLDrawDir runs at the end of Exchange.
        envLDrawDir_.clear();
        ExchangePath({ld, "dir"}, "", loading, ldrawDir, true);
    }
    ExchangeBool({ld, "enableCaching"}, true, loading, enableCaching);
    ExchangeBool({ld, "verboseLDraw"}, false, loading, verboseLDraw);
    ExchangeBool({ld, "monitorChanges"}, true, loading, ldrawMonitorChanges);
    ExchangeBool({ld, "confirmReload"}, true, loading, ldrawConfirmReload);
    ExchangeBool({ld, "checkVersion"}, true, loading, checkVersion);

    // Upgrade renamed the older Colors element to Materials, so settings from older files are read
    // here.
    E* mat = Child(ld, "Materials");
    ExchangeBool({mat, "calcTransparent"}, true, loading, calcTransparent);
    ExchangeBool({mat, "calcDithered"}, true, loading, calcDithered);
    ExchangeInt({mat, "calcTransparentDonor"}, 33, loading, calcTransparentDonor);
    ExchangeInt({mat, "calcDitheredDonor"}, 1, loading, calcDitheredDonor);
    // Mid grey: a part in colour 16 stands out on the black edit and monitor views and on the light
    // viewer and render backgrounds alike (68 grey was lost on black). Stored values stay as they are.
    ExchangeColor({mat, "nr16Color"}, Rgb(119, 119, 119), loading, nr16Color);
    ExchangeColor({mat, "nrUnknownColor"}, Rgb(68, 68, 68), loading, nrUnknownColor);
    ExchangeBool({mat, "monitorChanges"}, true, loading, matMonitorChanges);
    ExchangeBool({mat, "confirmReload"}, true, loading, matConfirmReload);
    ExchangeStrings(mat, "Files", loading, materialFiles, "File", "name");
    // Entries are trimmed and blank ones dropped. If nothing remains, three default material files
    // are used, so a list holding only blanks counts as empty.
    if (loading) {
        std::vector<std::string> kept;
        for (const std::string& f : materialFiles)
            if (std::string t = Trim(f); !t.empty()) kept.push_back(NormalizeSeparators(t));
        materialFiles = kept.empty() ? std::vector<std::string>{":qvx:official.xml", ":ldr:ldconfig.ldr",
                                                                ":qvx:povray.xml"}
                                     : kept;
    }

    E* dirs = Child(ld, "UserDirs");
    // Loading reads every UserDir child and drops entries whose dir is empty. Saving filters the
    // same way, so empty folders never reach userDirs or the file.
    if (loading) {
        userDirs.clear();
        std::vector<E*> items;
        dirs->ChildrenNamed("UserDir", items);
        for (E* item : items) {
            TLDrawUserDir d;
            ExchangePath({item, "dir"}, "", true, d.dir, true);
            ExchangeBool({item, "highPrio"}, false, true, d.highPrio);
            ExchangeBool({item, "isLib"}, false, true, d.isLib);
            if (!d.dir.empty()) userDirs.push_back(d);
        }
    } else {
        std::vector<TLDrawUserDir> kept;
        for (const TLDrawUserDir& d : userDirs)
            if (!d.dir.empty()) kept.push_back(d);
        // Items are reused by position, so extra attributes on an item stay with that position,
        // not with the folder it held before.
        std::vector<E*> items = ListItems(dirs, "UserDir", kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            ExchangePath({items[i], "dir"}, "", false, kept[i].dir, true);
            ExchangeBool({items[i], "highPrio"}, false, false, kept[i].highPrio);
            ExchangeBool({items[i], "isLib"}, false, false, kept[i].isLib);
        }
    }
    // Both editors share one layout: a child element holding program (a file, so folder is false)
    // and params, whose default is %1 in double quotes.
    for (auto [name, editor] : {std::pair{"Editor", &ldrawEditor}, std::pair{"SugDBEditor", &sugDBEditor}}) {
        E* e = Child(ld, name);
        ExchangePath({e, "program"}, "", loading, editor->program, false);
        ExchangeStr({e, "params"}, "\"%1\"", loading, editor->params);
    }

    // defAuthor and online are top-level sections of their own, placed after LDraw in file order.
    E* author = Section("defAuthor");
    ExchangeStr({author, "name"}, "", loading, authorName);
    ExchangeStr({author, "email"}, "", loading, authorEmail);
    ExchangeStr({author, "website"}, "", loading, authorWebsite);
    E* online = Section("online");
    ExchangeBool({online, "asked"}, false, loading, onlineAsked);
    ExchangeBool({online, "enabled"}, false, loading, onlineEnabled);
    ExchangeStr({online, "address"}, "", loading, onlineAddress);
}

void TConfig::ExchangeGen3D(bool loading) {
    E* gen = Section("Gen3D");
    ExchangePath({gen, "defScreenShotDir"}, "screenShots/", loading, defScreenShotDir, true);
    // Each row ties an attribute name to its field and default, so one loop exchanges all ten
    // colours in table order.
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
        ExchangeColor({gen, c.name}, c.def, loading, *c.value);

    E* grid = Child(gen, "Grid");
    // Each table has five steps, stored as children Step0 to Step4 that each hold X, Y and Z. The
    // loop bound and both default arrays must agree on that count, since moveSteps and angleSteps
    // are indexed 0 to 4 here.
    constexpr TStepXYZ kMoveDefaults[5] = {{1, 1, 1}, {5, 8, 5}, {10, 12, 10}, {20, 24, 20}, {40, 48, 40}};
    constexpr int kAngleDefaults[5] = {1, 5, 15, 30, 45};
    E* move = Child(grid, "MovementStepping");
    E* angle = Child(grid, "AngleStepping");
    for (int i = 0; i < 5; ++i) {
        const std::string step = "Step" + IntToStr(i);
        E* m = Child(move, step);
        ExchangeInt({m, "X"}, kMoveDefaults[i].x, loading, moveSteps[i].x);
        ExchangeInt({m, "Y"}, kMoveDefaults[i].y, loading, moveSteps[i].y);
        ExchangeInt({m, "Z"}, kMoveDefaults[i].z, loading, moveSteps[i].z);
        E* a = Child(angle, step);
        // An angle step uses one default for all three axes; for example, Step2 defaults to 15 on
        // X, Y and Z.
        ExchangeInt({a, "X"}, kAngleDefaults[i], loading, angleSteps[i].x);
        ExchangeInt({a, "Y"}, kAngleDefaults[i], loading, angleSteps[i].y);
        ExchangeInt({a, "Z"}, kAngleDefaults[i], loading, angleSteps[i].z);
    }
    // New part windows move points by the finest step (1; 10 with Ctrl): a coarser one threw a point out
    // of a small part's view in a few presses.
    ExchangeInt({move, "defStep"}, 0, loading, moveDefStep);
    ExchangeInt({angle, "defStep"}, 2, loading, angleDefStep);
    ExchangeInt({grid, "lineStep"}, 3, loading, gridLineStep);
    ExchangeInt({grid, "lineFreqX"}, 5, loading, lineFreqX);
    ExchangeInt({grid, "lineFreqY"}, 5, loading, lineFreqY);
    ExchangeInt({grid, "lineFreqZ"}, 5, loading, lineFreqZ);
}

void TConfig::ExchangeEditing(bool loading) {
    E* edit = Section("Edit3D");
    ExchangeColor({edit, "backgroundColor"}, Rgb(0, 0, 0), loading, edit3DBackgroundColor);
    ExchangeColor({edit, "activeRectColor"}, Rgb(255, 255, 0), loading, edit3DActiveRectColor);
    ExchangeColor({edit, "gridFreqColor"}, Rgb(200, 200, 200), loading, gridFreqColor);
    ExchangeColor({edit, "gridSubFreqColor"}, Rgb(100, 100, 100), loading, gridSubFreqColor);
    E* part = Section("PartEditing");
    // defPartEditMode maps through kPartEditModes, and an unknown stored name gives None.
    ExchangeEnum({part, "defPartEditMode"}, TPartEditMode::None, loading, defPartEditMode, kPartEditModes);
    ExchangeBool({part, "defSelHideMode"}, false, loading, partDefSelHideMode);
    ExchangeBool({part, "askResetAddedSugDB"}, true, loading, askResetAddedSugDB);
    ExchangeViewArrangement(part, loading, partViewDefaults, false);
    E* sugDB = Section("PartSugDBEditing");
    ExchangeBool({sugDB, "defSelHideMode"}, false, loading, sugDBDefSelHideMode);
    ExchangeViewArrangement(sugDB, loading, sugDBViewDefaults, false);
    E* actor = Section("ActorEditing");
    ExchangeBool({actor, "defShowJointOri"}, false, loading, defShowJointOri);
    ExchangeBool({actor, "defShowSelected"}, true, loading, defShowSelected);
    ExchangeViewArrangement(actor, loading, actorViewDefaults, true);
    // springs is a child of ActorEditing, not a section of its own, so it does not move the
    // file-order position.
    E* springs = Child(actor, "springs");
    ExchangeInt({springs, "resolution"}, 16, loading, springResolution);
    ExchangeFloat({springs, "innerDiameter"}, 12, loading, springInnerDiameter, 4);
    ExchangeInt({springs, "totalWindings"}, 14, loading, springTotalWindings);
    ExchangeInt({springs, "startWindings"}, 2, loading, springStartWindings);
    ExchangeInt({springs, "endWindings"}, 2, loading, springEndWindings);
    ExchangeFloat({springs, "rollAngle"}, 0, loading, springRollAngle, 4);
    ExchangeInt({springs, "wireRes"}, 8, loading, springWireRes);
    ExchangeFloat({springs, "wireThickness"}, 2, loading, springWireThickness, 4);
    ExchangeInt({springs, "wireColor"}, 150, loading, springWireColor);
    // File-browser settings objects exchange their own children of FileBrowsers.
    E* browsers = Section("FileBrowsers");
    Child(browsers, "Bookmarks"); // ahead of the settings objects in the file
    // Bookmarks are normalised on the way out and again on the way in, so a hand-edited file with
    // other separators still loads uniformly.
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
    // fileBrowsers_ is indexed in step with kFileBrowserNames, and each name is also the browser's
    // child element.
    for (size_t i = 0; i < kFileBrowserNames.size(); ++i) {
        E* e = Child(browsers, kFileBrowserNames[i]);
        TFileBrowserConfig& b = fileBrowsers_[i];
        ExchangeInt({e, "dlgWidth"}, 900, loading, b.dlgWidth);
        ExchangeInt({e, "dlgHeight"}, 700, loading, b.dlgHeight);
        ExchangeInt({e, "dirWidth"}, 275, loading, b.dirWidth);
        ExchangeInt({e, "sortIndex"}, -1, loading, b.sortIndex);
        ExchangeInt({e, "sortMode"}, 0, loading, b.sortMode);
        // Written only once there is a folder, so the settings of an unused browser stay as they were.
        if (loading || !b.lastDir.empty())
            ExchangePath({e, "lastDir"}, "", loading, b.lastDir, true);
        else
            e->RemoveAttribute("lastDir");
    }
    Section("Joysticks"); // owned by the input devices
    E* tablet = Section("Tablet");
    E* printer = Child(tablet, "Printer");
    ExchangeInt({printer, "index"}, -1, loading, printerIndex);
    ExchangeInt({printer, "limitTo"}, -1, loading, printerLimitTo);
    ExchangeInt({printer, "limitW"}, 0, loading, printerLimitW);
    ExchangeInt({printer, "limitH"}, 0, loading, printerLimitH);
    ExchangeInt({printer, "margin"}, 10, loading, printerMargin);
    ExchangeBool({printer, "landscape"}, true, loading, printerLandscape);
    E* sheet = Child(tablet, "SelectSheetDlg");
    ExchangeInt({sheet, "width"}, 0, loading, selectSheetDlgWidth);
    ExchangeInt({sheet, "height"}, 0, loading, selectSheetDlgHeight);
}

TFileBrowserConfig& TConfig::FileBrowser(std::string_view name) {
    // The name is matched exactly against kFileBrowserNames. An unknown name returns entry 1
    // instead of failing, so callers always get a settings object.
    for (size_t i = 0; i < kFileBrowserNames.size(); ++i)
        if (name == kFileBrowserNames[i]) return fileBrowsers_[i];
    return fileBrowsers_[1]; // "genFile"
}

void TConfig::ExchangeObjects(bool loading) {
    E* ani = Section("Animation");
    ExchangeFloat({ani, "defAspectRatio"}, 1.78, loading, defAspectRatio, 2);
    ExchangeInt({ani, "defFPS"}, 25, loading, defFPS);
    E* light = Section("Light");
    ExchangeBool({light, "autoCreate"}, true, loading, lightAutoCreate);
    // Light and camera kinds go through their name tables: a stored "spot" gives index 2, and an
    // unknown name gives the listed default.
    ExchangeEnum({light, "autoCreateKind"}, TLightKind::Directional, loading, lightAutoCreateKind,
                 kLightKinds);
    ExchangeBool({light, "defInitToRest"}, false, loading, lightDefInitToRest);
    E* camera = Section("Camera");
    ExchangeBool({camera, "autoCreate"}, true, loading, cameraAutoCreate);
    ExchangeEnum({camera, "autoCreateKind"}, TCameraKind::ThirdPerson, loading, cameraAutoCreateKind,
                 kCameraKinds);
    ExchangeBool({camera, "defInitToRest"}, false, loading, cameraDefInitToRest);
    // Calling Section inline for Variable and Character still advances the file-order position,
    // just as a named variable would.
    ExchangeBool({Section("Variable"), "defInitToRest"}, false, loading, variableDefInitToRest);
    ExchangeBool({Section("Character"), "defInitToRest"}, false, loading, characterDefInitToRest);
    E* panel = Section("ControlPanel");
    ExchangeBool({panel, "autoCreate"}, true, loading, ctrlPanelAutoCreate);
    ExchangeColor({panel, "defTagColor"}, Rgb(0, 0, 0), loading, defTagColor);
    ExchangeBool({panel, "calcDisabled"}, true, loading, calcDisabled);
    E* mon = Section("CameraMonitor");
    ExchangeBool({mon, "autoCreate"}, true, loading, camMonAutoCreate);
    ExchangeColor({mon, "backgroundColor"}, Rgb(0, 0, 0), loading, camMonBackgroundColor);
    ExchangeColor({mon, "activeRectColor"}, Rgb(255, 255, 0), loading, camMonActiveRectColor);
    ExchangeColor({mon, "ativeAreaFrameColor"}, Rgb(255, 255, 255), loading, camMonActiveAreaFrameColor);
}

void TConfig::ExchangeExport(bool loading) {
    E* exp = Section("Export");
    // A value with a path root or macro (":prjDir:") or an absolute path is kept as it is; anything else
    // is relative to the data root.
    auto exportPath = [&](E* e, std::string_view attr, std::string& value, std::string_view def,
                          bool folder) {
        if (loading) {
            std::string s;
            ExchangeStr({e, attr}, def, true, s);
            s = NormalizeSeparators(s);
            // After normalising, a value with a ':' anywhere or a leading '/' is kept as is. The
            // GIF default ":prjDir:/exports/gif/:prjName:.gif" is kept this way, while
            // "exports/a.gif" goes through FromStoredPath.
            value = s.find(':') != std::string::npos || (!s.empty() && s[0] == '/')
                        ? s
                        : FromStoredPath(s, folder);
            // Folder values always end with a separator, including values kept as written.
            if (folder) value = WithSeparator(value);
        } else {
            std::string s =
                value.find(':') != std::string::npos ? NormalizeSeparators(value) : ToStoredPath(value);
            ExchangeStr({e, attr}, def, false, s);
        }
    };
    E* gif = Child(exp, "GIF");
    ExchangeEnum({gif, "exportRange"}, TExportRange::All, loading, gifExportRange, kExportRanges);
    exportPath(gif, "fileName", gifFileName, ":prjDir:/exports/gif/:prjName:.gif", false);
    ExchangeBool({gif, "loop"}, true, loading, gifLoop);
    ExchangeBool({gif, "askOverwrite"}, true, loading, gifAskOverwrite);
    E* bmp = Child(exp, "BMP");
    ExchangeEnum({bmp, "exportRange"}, TExportRange::Environment, loading, bmpExportRange, kExportRanges);
    exportPath(bmp, "dir", bmpDir, ":prjDir:/exports/bmp/", true);
    ExchangeStr({bmp, "prefix"}, "frame", loading, bmpPrefix);
    ExchangeEnum({bmp, "overwriteMode"}, TOverwriteMode::Ask, loading, bmpOverwriteMode, kOverwriteModes);
    E* ldr = Child(exp, "LDR");
    ExchangeEnum({ldr, "exportRange"}, TExportRange::Environment, loading, ldrExportRange, kExportRanges);
    exportPath(ldr, "dir", ldrDir, ":prjDir:/exports/ldr/", true);
    ExchangeStr({ldr, "prefix"}, "frame", loading, ldrPrefix);
    ExchangeStr({ldr, "MPDName"}, ":prjName:.mpd", loading, ldrMPDName);
    ExchangeEnum({ldr, "LDrawLocationFilter"}, TLDrawLocationFilter::NonOffLib, loading, ldrLocationFilter,
                 kLocationFilters);
    ExchangeEnum({ldr, "overwriteMode"}, TOverwriteMode::Ask, loading, ldrOverwriteMode, kOverwriteModes);
    ExchangeBool({ldr, "doMPD"}, false, loading, ldrDoMPD);
    ExchangeBool({ldr, "onlyFramesInMPD"}, false, loading, ldrOnlyFramesInMPD);
    ExchangeBool({ldr, "rotateToCam"}, false, loading, ldrRotateToCam);
    // The POV-Ray options exchange their own attributes of POV.
    E* pov = Child(exp, "POV");
    ExchangePath({pov, "povrayExe"}, "", loading, povrayExe, false);
    std::string dims;
    // picDims is flattened into one list; for example, 640x480 and 800x600 give "640, 480, 800,
    // 600".
    for (const auto& [w, h] : povPicDims)
        dims += (dims.empty() ? "" : ", ") + IntToStr(w) + ", " + IntToStr(h);
    ExchangeStr({pov, "picDims"}, "", loading, dims);
    if (loading) {
        std::vector<std::string> parts;
        SplitText(dims, ",", parts, true);
        povPicDims.clear();
        // Numbers are taken two at a time, so an odd trailing number is ignored; the example above
        // yields its two pairs again.
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            povPicDims.emplace_back(StrToIntDef(parts[i]), StrToIntDef(parts[i + 1]));
    }
    // Sequence is exchanged before Scripting. For older files, Upgrade has already moved the
    // colour and test-report attributes out of it.
    E* seq = Section("Sequence");
    ExchangeBool({seq, "autoCreate"}, true, loading, seqAutoCreate);
    ExchangeInt({seq, "defNrOfChannels"}, 4, loading, seqDefNrOfChannels);
    ExchangeInt({seq, "defLength"}, 4000, loading, seqDefLength);
    ExchangeInt({seq, "defTimeStep"}, 50, loading, seqDefTimeStep);
}

void TConfig::ExchangeScripting(bool loading) {
    // A missing Scripting is created right after Sequence by Section, the same place Upgrade puts
    // it.
    E* s = Section("Scripting");
    ExchangeColor({s, "backgroundColor"}, Rgb(0, 0, 128), loading, scriptBackgroundColor);
    ExchangeColor({s, "errorColor"}, Rgb(255, 0, 0), loading, scriptErrorColor);
    ExchangeColor({s, "commentColor"}, Rgb(192, 192, 192), loading, scriptCommentColor);
    ExchangeColor({s, "identifierColor"}, Rgb(255, 255, 0), loading, scriptIdentifierColor);
    ExchangeColor({s, "keywordColor"}, Rgb(255, 255, 255), loading, scriptKeywordColor);
    ExchangeColor({s, "valueColor"}, Rgb(0, 255, 0), loading, scriptValueColor);
    ExchangeColor({s, "symbolColor"}, Rgb(0, 255, 255), loading, scriptSymbolColor);
    ExchangeBool({s, "reportSucTestRun"}, true, loading, reportSucTestRun);
    ExchangeBool({s, "dumpCommands2Log"}, false, loading, dumpCommands2Log);
    ExchangeInt({s, "maxRunTime"}, 40, loading, maxRunTime);
}

void TConfig::ExchangeDialogs(bool loading) {
    // Sections written by other code are still claimed here, so they keep their place in the file
    // order.
    Section("AniElmFilters"); // exchanged by the animation-element filters
    ExchangeInt({Section("ConfigForm"), "lastPageIndex"}, 0, loading, configFormLastPageIndex);
    Section("MiniFigGen"); // exchanged by the minifig generator
    ExchangeStr({Section("SinglePartActorGen"), "centerName"}, "center", loading, singlePartCenterName);
    // fnColW takes over from pFnColW, which Upgrade removes from files below 1.2.
    E* dlg = Section("missingLDrawfilesDlg");
    ExchangeInt({dlg, "w"}, 0, loading, missingDlgW);
    ExchangeInt({dlg, "h"}, 0, loading, missingDlgH);
    ExchangeInt({dlg, "fnColW"}, 0, loading, missingDlgFnColW);
    Section("depreciatedFiles"); // kept by the start-up's deprecated-file check
}

} // namespace qv
