#pragma once
// The studio's POV-Ray export of one monitor: the dialog with the monitor's options, the export run in
// the progress window with its questions as message boxes (a Cancel anywhere ends the run), and, when
// Launch is chosen, POV-Ray rendering the frames on this computer or on a Slurm cluster, again with
// progress and Cancel. Everything the run needs comes in the record; nothing is looked up elsewhere.

#include "anim/output_path.h"
#include "export/povray_export.h"
#include "export/povray_options.h"
#include "export/povray_render.h"

#include <string>

class QWidget;

namespace qv {

class TAnimation;
class TCamera;
class TConfig;
class TKQXMLElement;
class TLDLibrary;

struct TPovMonitorExport {
    TAnimation* animation = nullptr;
    TCamera* currentCamera = nullptr; // the monitor's selected camera; may be none
    bool currentIsOutput = false;     // the selected slot is the output slot (it follows camera switches)
    TLDLibrary* library = nullptr;
    TConfig* config = nullptr;
    double aspect = 1.78;                               // the monitor's aspect ratio
    TKQXMLElement* windowState = nullptr;               // where the monitor keeps its options (Exports/POV)
    exporter::TPovrayOptions* sessionOptions = nullptr; // used instead when there is no window state
    TOutputPathNames names;
    exporter::TPovSceneInfo info;
};

// The questions of a run as message boxes, its progress in the progress window.
class TStudioPovQuestions : public exporter::IPovExportQuestions {
public:
    explicit TStudioPovQuestions(IProgressWindow* progress) : progress_(progress) {}
    exporter::TPovAnswer AskClearFolder(const std::string& folder) override;
    exporter::TPovAnswer AskOverwrite(const std::string& path) override;
    void Progress(const std::string& text, int position, int maximum) override;
    bool ShouldContinue() override;

private:
    IProgressWindow* progress_;
};

// What a finished run did; shown to the user at its end.
struct TPovStudioResult {
    bool ok = false, cancelled = false;
    std::string message;
    exporter::TPovExportResult exported;
    exporter::TPovRenderResult rendered;
    bool renderedFrames = false; // POV-Ray ran (and `rendered` says how)
};

// One run with the options as the dialog hands them over (expanded and checked); the outcome is said in
// message boxes. True when the export (and the render, when asked for) succeeded.
TPovStudioResult RunPovrayExport(const TPovMonitorExport& e, const exporter::TPovrayOptions& expanded,
                                 bool onSlurm, QWidget* owner);

// The monitor's "Export to POV-Ray..." command: the dialog, then the run. True when an export finished.
bool ExportMonitorToPovray(TPovMonitorExport& e, QWidget* owner);

// The render job for what an export wrote.
exporter::TPovRenderJob RenderJobFor(const exporter::TPovrayOptions& expanded,
                                     const exporter::TPovExportResult& exported,
                                     const std::string& povrayExe);

} // namespace qv
