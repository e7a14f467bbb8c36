#pragma once
// One POV-Ray export run: the target folder with its clear and overwrite policy, the scene script, the
// INI and batch files, every log line, and the launch of POV-Ray. Questions go through an interface the
// studio answers with dialogs and qvx or tests with a fixed policy.

#include "export/povray_options.h"
#include "export/povray_scene.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::exporter {

enum class TPovAnswer : uint8_t { Yes, No, All, Cancel };

class IPovExportQuestions {
public:
    virtual ~IPovExportQuestions() = default;
    // "SureYouWantToClearDir": Yes, No or Cancel.
    virtual TPovAnswer AskClearFolder(const std::string& folder) = 0;
    // "FileExistsOverwrite" in a series offering All and Cancel.
    virtual TPovAnswer AskOverwrite(const std::string& path) = 0;
    // The progress window: its text and position, and whether the user still wants to go on.
    virtual void Progress(const std::string& text, int position, int maximum) {
        (void)text, (void)position, (void)maximum;
    }
    virtual bool ShouldContinue() { return true; }
};

// Fixed answers (headless runs and tests); every question asked is kept in order.
class TPovPolicyAnswers : public IPovExportQuestions {
public:
    TPovAnswer clearAnswer = TPovAnswer::Yes;
    std::vector<TPovAnswer> overwriteAnswers; // in turn; the last one repeats (Yes when empty)
    std::vector<std::string> asked;           // "clear <folder>" or "overwrite <path>"
    bool cancelled = false;

    TPovAnswer AskClearFolder(const std::string& folder) override;
    TPovAnswer AskOverwrite(const std::string& path) override;
    bool ShouldContinue() override { return !cancelled; }
};

// How POV-Ray is started: program, arguments, working folder. The default starts it detached.
struct TPovLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
};
using TPovLauncher = std::function<bool(const TPovLaunch& launch, std::string& error)>;

struct TPovExportJob {
    TPovrayOptions options; // expanded (ExpandPaths) and checked
    TPovScriptInput script; // its options pointer is set by the run
    std::string povrayExe;  // the configured program; empty: "povray" from PATH
    TPovLauncher launcher;  // empty: started detached, not waited for
};

struct TPovExportResult {
    bool ok = false, cancelled = false;
    std::string error;              // the message to show, empty when none
    std::vector<std::string> notes; // to show after a successful run
    int frames = 0;
    std::string scriptFile, iniFile, batchFile; // full paths of what was written
    TPovLaunch launch;                          // what was (or would be) started
};

TPovExportResult ExportPovray(TPovExportJob& job, IPovExportQuestions& questions);

// Deletes everything inside `folder` (the folder stays). Symbolic links are removed, never followed.
// False at the first failure, with `error` naming the entry and the system's reason.
bool ClearFolder(const std::string& folder, std::string& error);

} // namespace qv::exporter
