#include "app/startup.h"

#include "app/language.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/platform.h"
#include "app/version.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace qv {

TApplicationSpine* Spine = nullptr;

namespace {

const char* const kFatalMutex = "Fatal error, could not create a mutex";
const char* const kFatalInit = "Fatal error, can not initialize. See log for details.";

// The program runs on from a read-only data root (a live system, a read-only mount), but says once, on
// screen and on stderr, that nothing it saves will last.
void WarnIfDataRootReadOnly() {
    const std::string root = DataRoot();
    std::string why;
    if (FolderWritable(root, &why)) return;
    const std::string text = "The data folder \"" + root + "\" cannot be written (" + why +
                             "): settings, logs and caches will not be saved.";
    Logger().Add(llWarning, text);
    std::cerr << kProductName << ": " << text << '\n';
    ShowNotice(kProductName, text);
}

} // namespace

std::string ChooseFirstProject(const TProjectChoiceInput& in, const TPathExists& exists) {
    if (!in.fileArgument.empty() && ClassifyFileKind(ExtensionOf(in.fileArgument)) == fkProject &&
        exists(in.fileArgument))
        return in.fileArgument;
    if (in.reOpen && !in.lastPrjWasNew && !in.mostRecent.empty() && exists(in.mostRecent))
        return in.mostRecent;
    // A file given on the command line (a package, a model) shows instead of the demo.
    if (in.firstStart && in.fileArgument.empty() && in.demoProject) return in.demoProject();
    return {};
}

TApplicationSpine::TApplicationSpine() = default;
TApplicationSpine::~TApplicationSpine() = default;

void TApplicationSpine::SetFileOpener(TFileKind kind, TFileOpener opener) {
    if (kind > fkNone && kind <= fkLDraw) openers_[kind] = std::move(opener);
}

void TApplicationSpine::SetProjectHandlers(std::function<bool(const std::string&)> open,
                                           std::function<void()> create) {
    openProject_ = std::move(open);
    newProject_ = std::move(create);
}

bool TApplicationSpine::RunStep(TStartStep step) {
    const TStep& fn = start_[static_cast<int>(step)];
    return !fn || fn();
}

void TApplicationSpine::Run(const TAction& action) {
    if (action) action();
}

bool TApplicationSpine::InitializeApplication(const std::vector<std::string>& arguments,
                                              const TPathExists& exists) {
    RunStep(TStartStep::SetTitle);
    if (lock_) {
        ISingleInstance::TResult r = ISingleInstance::TResult::Error;
        try {
            r = lock_->Acquire();
        } catch (const std::exception&) {
            r = ISingleInstance::TResult::Error;
        }
        if (r == ISingleInstance::TResult::Error) {
            ShowNotice(kProductName, kFatalMutex);
            return false;
        }
        if (r == ISingleInstance::TResult::HeldByOther) {
            // Quietly hand the file to the running instance: no log, no dialog.
            anotherInstance_ = true;
            lock_->HandOver(AbsolutePath(FirstFileArgument(arguments, exists)));
            return false;
        }
        lockHeld_ = true;
    }
    bool ok = false;
    try {
        switches_ = CollectSwitches(arguments, exists);
        fileArgument_ = AbsolutePath(FirstFileArgument(arguments, exists));
        ok = RunStartSteps();
    } catch (const std::exception& e) {
        Logger().Add(llError, e.what());
        ok = false;
    }
    if (!ok) {
        ShowNotice(kProductName, kFatalInit);
        if (splashVisible_) {
            splashCount_ = 1;
            HideSplash(0);
        }
    }
    initialized_ = ok;
    return ok;
}

bool TApplicationSpine::RunStartSteps() {
    RunStep(TStartStep::TooltipPause);
    if (!Log) Log = new TLog();
    Log->AddFmt(llInfo, "Initializing %1.", liOpen, {kProductText});
    ShowSplash();
    if (!RunStep(TStartStep::CreateConfig) || !RunStep(TStartStep::BoneShapes) ||
        !RunStep(TStartStep::ColourTable))
        return false;
    WarnIfDataRootReadOnly();
    // The log file can only be opened now: its folder and the number of files kept come from the settings.
    if (Log->LogFolder().empty()) Log->SetLogFolder(LogFolder());
    Log->OpenFile();
    if (!RunStep(TStartStep::CreateLanguage) || !RunStep(TStartStep::CreateResources)) return false;
    try {
        RunStep(TStartStep::BindOpenGL); // views report a missing OpenGL themselves
    } catch (const std::exception&) {
    }
    for (int s = static_cast<int>(TStartStep::CreateInputManager); s < static_cast<int>(TStartStep::Count);
         ++s)
        if (!RunStep(static_cast<TStartStep>(s))) return false;
    return true;
}

bool TApplicationSpine::InitializeWorkspace(std::string& fileName, TFileKind& fileKind) {
    fileName.clear();
    fileKind = fkNone;
    if (anotherInstance_ || workspaceDone_) return false;
    workspaceDone_ = true;
    for (TWorkspaceStep s :
         {TWorkspaceStep::EnsureLDrawDir, TWorkspaceStep::LDrawLibrary, TWorkspaceStep::LibraryPackages,
          TWorkspaceStep::SuggestionPackages, TWorkspaceStep::StartLiveInput})
        Run(workspace_[static_cast<int>(s)]);

    bool result = true;
    try {
        fileName = fileArgument_;
        if (!fileName.empty()) fileKind = ClassifyFileKind(ExtensionOf(fileName));
        TProjectChoiceInput in = projectChoiceInput_ ? projectChoiceInput_() : TProjectChoiceInput{};
        in.fileArgument = fileName;
        const std::string project = ChooseFirstProject(in, PathExistsOnDisk);
        bool opened = !project.empty() && openProject_ && openProject_(project);
        if (!opened && newProject_) newProject_();
    } catch (const std::exception&) {
        Logger().Add(llError, "Could not initialize project.");
        result = false;
    }
    Logger().AddFmt(llInfo, "Done initializing, have fun using %1.", liClose, {kProductText});
    Run(workspace_[static_cast<int>(TWorkspaceStep::StartWindowTimer)]);
    HideSplash(0);
    if (fileKind == fkProject) {
        fileName.clear();
        fileKind = fkNone;
    }
    Run(workspace_[static_cast<int>(TWorkspaceStep::DeprecatedFiles)]);
    Run(workspace_[static_cast<int>(TWorkspaceStep::OnlineCheck)]);
    return result;
}

void TApplicationSpine::DeinitializeApplication() {
    if (anotherInstance_) return;
    Logger().AddFmt(llInfo, "Deinitializing %1.", liOpen, {kProductText});
    for (const TAction& a : deinit_)
        Run(a);
}

void TApplicationSpine::FinalizeApplication() {
    if (anotherInstance_) return;
    if (lock_ && lockHeld_) {
        lock_->Release();
        lockHeld_ = false;
    }
    for (const TAction& a : free_)
        Run(a);
    Logger().Done();
    delete Log;
    Log = nullptr;
}

void TApplicationSpine::OpenFileByKind(const std::string& fileName, TFileKind kind) {
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return;
    if (kind == fkNone) kind = ClassifyFileKind(ExtensionOf(fileName));
    if (kind == fkNone) return;
    if (const TFileOpener& opener = openers_[kind]) {
        opener(fileName);
    } else {
        Logger().AddFmt(llWarning, "Could not open \"%1\": no part of the program opens this kind of file.",
                        liNone, {fileName});
        // The user asked for this file; a line in the log alone would look like nothing happened.
        ShowNotice(TextOfKey(mkMessage), FormatMsg(TextOfKey(mkNoWindowForFile), {fileName}));
    }
}

void TApplicationSpine::ReceiveHandOver(const std::string& fileName) {
    // A second start always sends an absolute path; anything else did not come from us.
    if (!fileName.empty() && fileName[0] != '/') {
        Logger().AddFmt(llWarning, "Ignored a hand-over that is not an absolute path: \"%1\".", liNone,
                        {fileName});
        return;
    }
    if (fileName.empty())
        Logger().Add(llDetail, "Another instance was started without a file.");
    else
        Logger().AddFmt(llDetail, "Received \"%1\" from another instance.", liNone, {fileName});
    OpenFileByKind(fileName, fkNone);
}

void TApplicationSpine::ShowSplash() {
    if (splashCount_++ != 0) return;
    if (splash_) splash_->CreateSplash();
    splashVisible_ = true;
}

void TApplicationSpine::HideSplash(int delayMs) {
    if (splashCount_ == 0) return;
    if (--splashCount_ != 0) return;
    if (splash_) {
        if (delayMs > 0) splash_->Sleep(delayMs);
        splash_->FreeSplash();
    }
    splashVisible_ = false;
}

} // namespace qv
