/*
 * Drives start-up, workspace set-up, deinitialization and shut-down through four lists of steps,
 * one per phase, each indexed by an enum. Other code sets a fixed step with SetStep or adds named
 * steps before or after one with InsertStep; each TStepList records which step is running, so a
 * registration that comes too late is reported rather than lost. InitializeApplication takes the
 * single-instance lock and runs the start steps, InitializeWorkspace runs the workspace steps
 * around opening the first project, and DeinitializeApplication and FinalizeApplication run the
 * rest. Files passed from a second instance go through ReceiveHandOver to the opener of their
 * kind.
 */
#include "app/startup.h"

#include "app/language.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/platform.h"
#include "app/version.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>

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

// A step that can no longer run is a wiring mistake: said in the log and on stderr, never dropped.
void ReportLate(const std::string& name) {
    const std::string text =
        "The step \"" + name + "\" was registered after its place was passed; it did not run.";
    Logger().Add(llWarning, text);
    std::cerr << kProductName << ": " << text << '\n';
}

} // namespace

// Names by enum value: the order of kNames must follow TStartStep, and the static_assert only
// catches a differing count; the same holds for the three overloads below.
const char* StepName(TStartStep step) {
    static const char* const kNames[] = {"SetTitle",
                                         "TooltipPause",
                                         "CreateConfig",
                                         "ColourTable",
                                         "CreateLanguage",
                                         "CreateResources",
                                         "CreateLDLibrary",
                                         "CreateWindowManager",
                                         "CreateObjectManager",
                                         "CreatePackageManager",
                                         "CreateProjectManager",
                                         "CreateWorkspaces"};
    static_assert(std::size(kNames) == static_cast<size_t>(TStartStep::Count));
    return kNames[static_cast<int>(step)];
}

const char* StepName(TFreeStep step) {
    static const char* const kNames[] = {"ProjectManager", "PackageManager", "ObjectManager", "LDLibrary",
                                         "Resources",      "Language",       "Config"};
    static_assert(std::size(kNames) == static_cast<size_t>(TFreeStep::Count));
    return kNames[static_cast<int>(step)];
}

const char* StepName(TWorkspaceStep step) {
    static const char* const kNames[] = {"EnsureLDrawDir",   "LDrawLibrary",    "LibraryPackages",
                                         "StartWindowTimer", "DeprecatedFiles", "OnlineCheck"};
    static_assert(std::size(kNames) == static_cast<size_t>(TWorkspaceStep::Count));
    return kNames[static_cast<int>(step)];
}

const char* StepName(TDeinitStep step) {
    static const char* const kNames[] = {"ObjectManagerClosing", "FreeWindowManager"};
    static_assert(std::size(kNames) == static_cast<size_t>(TDeinitStep::Count));
    return kNames[static_cast<int>(step)];
}

// ---- TStepList ----

template <class E, class Fn> bool TStepList<E, Fn>::Set(E step, Fn fn) {
    const int i = static_cast<int>(step);
    fixed_[i] = std::move(fn);
    // The step is stored even when late. It can still run if it lies after the current step, or is
    // the current step while its before-list runs (stage 0); once the fixed step has begun it is
    // late.
    return i > current_ || (i == current_ && stage_ < 1);
}

template <class E, class Fn> bool TStepList<E, Fn>::Insert(TStepPlace<E> place, std::string name, Fn fn) {
    // Names are unique within one list across fixed and inserted steps, so a name equal to a fixed
    // step's also throws.
    if (Has(name)) throw std::logic_error("the step \"" + name + "\" is registered twice");
    // A before-entry can still run while its step's before-list is running (stage 0); an
    // after-entry until its after-list has finished (stage 2 or less), since an entry appended
    // during stage 2 is reached by the running loop.
    const int i = static_cast<int>(place.step);
    (place.before ? before_ : after_)[i].push_back({std::move(name), std::move(fn)});
    // A step added to the list being run still runs: the lists are read by index.
    return i > current_ || (i == current_ && stage_ <= (place.before ? 0 : 2));
}

template <class E, class Fn>
bool TStepList<E, Fn>::Run(E first, E last, const std::function<bool(const Fn&)>& run) {
    // Each step runs from a copy: a step may add others, which moves the lists.
    auto runList = [&](const std::vector<TEntry>& list) {
        // list.size() is read on every pass, so entries appended during the loop run too; the
        // first false return stops everything after it.
        for (size_t k = 0; k < list.size(); ++k) {
            const TEntry entry = list[k];
            if (!run(entry.fn)) return false;
        }
        return true;
    };
    for (int i = static_cast<int>(first); i <= static_cast<int>(last); ++i) {
        // current_ and stage_ track progress for Set and Insert: 0 before-list, 1 fixed step, 2
        // after-list, 3 step done.
        current_ = i;
        stage_ = 0;
        if (!runList(before_[i])) return false;
        stage_ = 1;
        // Copied like the entries, so setting this step again while it runs does not destroy the
        // function being called.
        const Fn fixed = fixed_[i];
        if (!run(fixed)) return false;
        stage_ = 2;
        if (!runList(after_[i])) return false;
        stage_ = 3;
    }
    return true;
}

// Only fixed steps can be missing; inserted steps exist only once they are added.
template <class E, class Fn> void TStepList<E, Fn>::AddMissing(std::vector<std::string>& out) const {
    for (int i = 0; i < kCount; ++i)
        if (!fixed_[i]) out.push_back(StepName(static_cast<E>(i)));
}

template <class E, class Fn> bool TStepList<E, Fn>::Has(const std::string& name) const {
    for (int i = 0; i < kCount; ++i) {
        if (name == StepName(static_cast<E>(i))) return true;
        for (const auto* list : {&before_[i], &after_[i]})
            for (const TEntry& e : *list)
                if (e.name == name) return true;
    }
    return false;
}

// Priority: a project file named on the command line that exists; then, with reopening on and the
// last project not new, the most recent one if it exists; then, on first start with no file
// argument, the demo project if a provider is set; otherwise empty. Example: a model file argument
// fails the first rule and, being non-empty, also blocks the demo.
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
    // Only kinds strictly after fkNone up to fkLDraw are stored; any other kind is ignored without
    // notice.
    if (kind > fkNone && kind <= fkLDraw) openers_[kind] = std::move(opener);
}

void TApplicationSpine::SetProjectHandlers(std::function<bool(const std::string&)> open,
                                           std::function<void()> create) {
    openProject_ = std::move(open);
    newProject_ = std::move(create);
}

void TApplicationSpine::SetStep(TStartStep step, TStep fn) {
    // A late step is kept all the same and only reported.
    if (!start_.Set(step, std::move(fn))) ReportLate(StepName(step));
}
void TApplicationSpine::SetStep(TFreeStep step, TAction fn) {
    if (!free_.Set(step, std::move(fn))) ReportLate(StepName(step));
}
void TApplicationSpine::SetStep(TWorkspaceStep step, TAction fn) {
    if (!workspace_.Set(step, std::move(fn))) ReportLate(StepName(step));
}
void TApplicationSpine::SetStep(TDeinitStep step, TAction fn) {
    if (!deinit_.Set(step, std::move(fn))) ReportLate(StepName(step));
}

void TApplicationSpine::InsertStep(TStepPlace<TStartStep> place, std::string name, TStep fn) {
    if (!start_.Insert(place, name, std::move(fn))) ReportLate(name);
}
void TApplicationSpine::InsertStep(TStepPlace<TFreeStep> place, std::string name, TAction fn) {
    if (!free_.Insert(place, name, std::move(fn))) ReportLate(name);
}
void TApplicationSpine::InsertStep(TStepPlace<TWorkspaceStep> place, std::string name, TAction fn) {
    if (!workspace_.Insert(place, name, std::move(fn))) ReportLate(name);
}
void TApplicationSpine::InsertStep(TStepPlace<TDeinitStep> place, std::string name, TAction fn) {
    if (!deinit_.Insert(place, name, std::move(fn))) ReportLate(name);
}

// Names of fixed steps never set, in the order start, free, workspace, deinit.
std::vector<std::string> TApplicationSpine::MissingSteps() const {
    std::vector<std::string> missing;
    start_.AddMissing(missing);
    free_.AddMissing(missing);
    workspace_.AddMissing(missing);
    deinit_.AddMissing(missing);
    return missing;
}

bool TApplicationSpine::RunStart(TStartStep first, TStartStep last, bool fatal) {
    // An unset step counts as success. When fatal, a step returning false stops the run; otherwise
    // its failure is ignored and the run goes on.
    return start_.Run(first, last, [fatal](const TStep& fn) { return !fn || fn() || !fatal; });
}

template <class E> void TApplicationSpine::RunActions(TStepList<E, TAction>& list, E first, E last) {
    // Actions cannot fail, so every set step in the range runs.
    list.Run(first, last, [](const TAction& fn) {
        if (fn) fn();
        return true;
    });
}

bool TApplicationSpine::InitializeApplication(const std::vector<std::string>& arguments,
                                              const TPathExists& exists) {
    // The title step runs before the lock and non-fatally, so it comes first even when the file is
    // handed to another instance.
    RunStart(TStartStep::SetTitle, TStartStep::SetTitle, false);
    if (lock_) {
        // An exception from Acquire counts as Error, which ends the start with a notice.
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
            // The same file argument a normal start would use, made absolute for the receiving
            // instance.
            lock_->HandOver(AbsolutePath(FirstFileArgument(arguments, exists)));
            return false;
        }
        lockHeld_ = true;
    }
    bool ok = false;
    try {
        switches_ = CollectSwitches(arguments, exists);
        fileArgument_ = AbsolutePath(FirstFileArgument(arguments, exists));
        // An exception from reading the arguments or from a step is logged and counts as a failed
        // start.
        ok = RunStartSteps();
    } catch (const std::exception& e) {
        Logger().Add(llError, e.what());
        ok = false;
    }
    if (!ok) {
        ShowNotice(kProductName, kFatalInit);
        if (splashVisible_) {
            // Forcing the count to 1 makes this HideSplash the last one, so the splash closes
            // however many times it was shown.
            splashCount_ = 1;
            HideSplash(0);
        }
    }
    initialized_ = ok;
    return ok;
}

bool TApplicationSpine::RunStartSteps() {
    RunStart(TStartStep::TooltipPause, TStartStep::TooltipPause, false);
    // The log must exist before the first line; the file itself is only opened further down.
    if (!Log) Log = new TLog();
    Log->AddFmt(llInfo, "Initializing %1.", liOpen, {kProductText});
    ShowSplash();
    // These steps are fatal: a failure here stops the start before the log file is opened.
    if (!RunStart(TStartStep::CreateConfig, TStartStep::ColourTable, true)) return false;
    WarnIfDataRootReadOnly();
    // The log file can only be opened now: its folder and the number of files kept come from the settings.
    if (Log->LogFolder().empty()) Log->SetLogFolder(LogFolder());
    Log->OpenFile();
    return RunStart(TStartStep::CreateLanguage, TStartStep::CreateWorkspaces, true);
}

bool TApplicationSpine::InitializeWorkspace(std::string& fileName, TFileKind& fileKind) {
    fileName.clear();
    fileKind = fkNone;
    // Runs at most once, and never in an instance that handed its file over.
    if (anotherInstance_ || workspaceDone_) return false;
    workspaceDone_ = true;
    RunActions(workspace_, TWorkspaceStep::EnsureLDrawDir, TWorkspaceStep::LibraryPackages);

    bool result = true;
    try {
        fileName = fileArgument_;
        if (!fileName.empty()) fileKind = ClassifyFileKind(ExtensionOf(fileName));
        // Without a provider the defaults of TProjectChoiceInput apply; the file argument always
        // comes from the start.
        TProjectChoiceInput in = projectChoiceInput_ ? projectChoiceInput_() : TProjectChoiceInput{};
        in.fileArgument = fileName;
        const std::string project = ChooseFirstProject(in, PathExistsOnDisk);
        // A new project is made whenever none was opened: no choice, no open handler, or the
        // handler returned false.
        bool opened = !project.empty() && openProject_ && openProject_(project);
        if (!opened && newProject_) newProject_();
    } catch (const std::exception&) {
        Logger().Add(llError, "Could not initialize project.");
        result = false;
    }
    Logger().AddFmt(llInfo, "Done initializing, have fun using %1.", liClose, {kProductText});
    RunActions(workspace_, TWorkspaceStep::StartWindowTimer, TWorkspaceStep::StartWindowTimer);
    HideSplash(0);
    // A project argument has been dealt with above, so the caller only gets back other kinds of
    // file to open.
    if (fileKind == fkProject) {
        fileName.clear();
        fileKind = fkNone;
    }
    RunActions(workspace_, TWorkspaceStep::DeprecatedFiles, TWorkspaceStep::OnlineCheck);
    return result;
}

void TApplicationSpine::DeinitializeApplication() {
    // An instance that handed its file over ran no steps, so there is nothing to deinitialize.
    if (anotherInstance_) return;
    Logger().AddFmt(llInfo, "Deinitializing %1.", liOpen, {kProductText});
    RunActions(deinit_, TDeinitStep::ObjectManagerClosing, TDeinitStep::FreeWindowManager);
}

void TApplicationSpine::FinalizeApplication() {
    if (anotherInstance_) return;
    if (lock_ && lockHeld_) {
        // The lock is released before the free steps run.
        lock_->Release();
        lockHeld_ = false;
    }
    RunActions(free_, TFreeStep::Projects, TFreeStep::Config);
    Logger().Done();
    delete Log;
    Log = nullptr;
}

void TApplicationSpine::OpenFileByKind(const std::string& fileName, TFileKind kind) {
    std::error_code ec;
    // Only existing regular files are opened; the error_code form keeps a failed status check from
    // throwing.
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

// An empty name is logged below and then dropped by the empty check in OpenFileByKind.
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
    // Nested calls only count; only the first one creates the splash.
    if (splashCount_++ != 0) return;
    if (splash_) splash_->CreateSplash();
    splashVisible_ = true;
}

void TApplicationSpine::HideSplash(int delayMs) {
    // Unbalanced calls are ignored: a hide at count zero does nothing, and only the hide that
    // brings the count to zero waits delayMs and frees the splash.
    if (splashCount_ == 0) return;
    if (--splashCount_ != 0) return;
    if (splash_) {
        if (delayMs > 0) splash_->Sleep(delayMs);
        splash_->FreeSplash();
    }
    splashVisible_ = false;
}

} // namespace qv
