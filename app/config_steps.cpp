/*
 * Registers the configuration's start-up, workspace and free steps on the application spine, and
 * implements the steps that do more than one call. CreateConfig replaces the global Config, loads
 * and validates it, then gives the logger its folder and file count. FreeConfig saves Config
 * before deleting it. The other steps read Config only when it exists, so without a configuration
 * they skip those parts. CheckDeprecatedFiles records, per file, inside the configuration whether
 * the user was asked, so each question comes up once.
 */
#include "app/config_steps.h"

#include "app/axis_colours.h"
#include "app/demo_project.h"
#include "app/folder_chooser.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/platform.h"
#include "app/startup.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

// Deleting first lets a later call replace the configuration. The logger is set up only after
// loading and validation have run, so it reads checked values. The function always returns true.
bool CreateConfig(const TConfigFolders& folders) {
    delete Config;
    Config = new TConfig(folders);
    Config->LoadConfig();
    Config->Validate();
    Logger().SetLogFolder(Config->LogFolder());
    // At least one file, so pruning never deletes the log being written.
    Logger().SetMaxLogFileCount(std::max(1, Config->maxLogFileCount));
    return true;
}

// The handle points into the object FreeConfig deletes, so it sees later changes live but must not
// be used after FreeConfig.
TCoreSettings StartupSettings() {
    return Config ? TCoreSettings(*Config) : TCoreSettings();
}

// Saving comes before the delete. Resetting the pointer makes a second call, and StartupSettings,
// see no configuration.
void FreeConfig() {
    if (!Config) return;
    Config->Save();
    delete Config;
    Config = nullptr;
}

void CheckDeprecatedFiles(TConfig& config, IMessageDialog* dialog) {
    TKQXMLElement* list = config.DeprecatedFilesElement();
    for (const char* name : kDeprecatedFiles) {
        // Files from older versions may name it with "\".
        TKQXMLElement* entry = nullptr;
        // Compares names after normalizing separators and stops at the first matching "file"
        // entry.
        for (TKQXMLElement* e = list->FirstChild(); e && !entry; e = e->Next())
            if (e->Name() == "file" && NormalizeSeparators(e->GetAttribute("name")) == name) entry = e;
        // When no entry matched, a new one is added, so each deprecated name ends with an entry.
        if (!entry) entry = list->AddElement("file");
        // Rewriting the name stores the normalized form, replacing an old entry's backslashes.
        entry->SetAttribute("name", name);
        const std::string path = config.DataRoot() + name;
        std::error_code ec;
        // The dialog appears only when the file was not asked about before, exists as a regular
        // file and a dialog is given. The file is removed only on Yes. The error_code overloads
        // keep filesystem failures from throwing.
        if (!SameText(entry->GetAttribute("asked"), "true") && fs::is_regular_file(path, ec) && dialog &&
            dialog->Show(
                TextOfKeyOr("Confirm", "Confirm"),
                FormatMsg(TextOfKeyOr("FileXIsNoLongerNeededDeleteIt",
                                      "The file \"%1\" is no longer needed. Do you want to delete it?"),
                          {path}),
                Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::Yes) == TMsgButton::Yes)
            fs::remove(path, ec); // a file that cannot be deleted is simply left
        // Marked as asked even when the file was absent, no dialog was shown or the user said No,
        // so later runs skip this name.
        entry->SetAttribute("asked", "true");
    }
}

// The services are captured by value, so the chooser, fetcher and opener pointers must stay valid
// for as long as the spine may run these steps.
void RegisterConfigSteps(TApplicationSpine& spine, const TConfigStepServices& services) {
    spine.SetStep(TStartStep::CreateConfig, [services] {
        return CreateConfig(services.folders ? services.folders() : TConfigFolders::OfProcess());
    });
    spine.SetStep(TStartStep::ColourTable, [] {
        if (Config) AxisColours() = BuildAxisColourTable(*Config);
        return true;
    });
    spine.SetStep(TFreeStep::Config, [] { FreeConfig(); });
    // The reopen flags, the first recent project and the first-start flag come from Config only
    // when it exists. The demo callback is always supplied and copies the demo only when called.
    spine.SetProjectChoice([] {
        TProjectChoiceInput in;
        if (Config) {
            in.reOpen = Config->reOpen;
            in.lastPrjWasNew = Config->lastPrjWasNew;
            if (!Config->RecentProjects().empty()) in.mostRecent = Config->RecentProjects().front();
            in.firstStart = Config->DefaultsUsed();
        }
        in.demoProject = [] {
            std::string error;
            const std::string file = PrepareDemoProject(ProgramFolder(), DataRoot(), &error);
            // An empty path means no demo; the reason from PrepareDemoProject is logged at info
            // level.
            if (file.empty()) Logger().AddFmt(llInfo, "No demo project opened: %1.", liNone, {error});
            return file;
        };
        return in;
    });
    spine.SetStep(TWorkspaceStep::EnsureLDrawDir, [services] {
        // A false result is only logged as a warning, and start-up goes on.
        if (Config && !Config->EnsureLDrawDir(Platform().dialog, services.folderChooser))
            Logger().Add(llWarning,
                         "No LDraw library is set, so no parts can be loaded. Choose the LDraw folder "
                         "under Project > Options > LDraw, or set LDRAWDIR and start again.");
    });
    spine.SetStep(TWorkspaceStep::DeprecatedFiles, [] {
        if (Config) CheckDeprecatedFiles(*Config, Platform().dialog);
    });
    spine.SetStep(TWorkspaceStep::OnlineCheck, [services] {
        if (Config)
            CheckOnlineInformation(
                *Config, false,
                {Platform().dialog, services.fetcher, services.opener, services.onlineTimeoutMs});
    });
}

} // namespace qv
