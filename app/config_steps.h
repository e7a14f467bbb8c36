#pragma once
// The configuration's part in start-up and shut-down: creating and loading it, the colour table, the
// first project's inputs, the LDraw folder question, the deprecated-file question, the online check,
// and saving it when it is freed. The desktop program and the tests register the same steps.

#include "app/config.h"
#include "app/core_settings.h"
#include "app/online_info.h"

#include <functional>

namespace qv {

class TApplicationSpine;
class IFolderChooser;
class IMessageDialog;

struct TConfigStepServices {
    IFolderChooser* folderChooser = nullptr;
    IHttpFetcher* fetcher = nullptr;
    IUrlOpener* opener = nullptr;
    int onlineTimeoutMs = kOnlineTimeoutMs;
    // The folders of the configuration; the process's own when empty.
    std::function<TConfigFolders()> folders;
};

void RegisterConfigSteps(TApplicationSpine& spine, const TConfigStepServices& services);

// Creates, loads and validates the global Config and hands the log its settings.
bool CreateConfig(const TConfigFolders& folders);
// Saves and frees the global Config (nothing when there is none).
void FreeConfig();
// The settings of the configuration CreateConfig made (headless while there is none): what the studio
// hands its managers at start-up.
TCoreSettings StartupSettings();

// Files older versions kept that are no longer needed, relative to the data root.
inline constexpr const char* kDeprecatedFiles[] = {"data/customColors.xml"};
// Offers to delete each deprecated file that exists, once per file (remembered under depreciatedFiles).
void CheckDeprecatedFiles(TConfig& config, IMessageDialog* dialog);

} // namespace qv
