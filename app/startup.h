#pragma once
// The program's spine: the start-up sequence, the single-instance rule, the order in which the
// process-wide managers are created and freed, the first project, and the shut-down sequence.
// Each sequence lists the steps that exist, in their fixed order; each layer registers its steps into
// it (SetStep). A layer that comes later adds a step of its own at its place (InsertStep), so the
// order never names a step nobody provides. A registered step runs when its sequence does; one that
// can no longer run (registered after its place was passed) is reported in the log.

#include "app/command_line.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The steps of InitializeApplication that others provide, in their fixed order.
enum class TStartStep : int {
    SetTitle,        // application title "Quarvenith"
    TooltipPause,    // tooltip hide pause 10000 ms
    CreateConfig,    // create, load and validate the configuration
    ColourTable,     // axis and point-definition colours
    CreateLanguage,  // language manager; failure is fatal
    CreateResources, // resource manager; failure is fatal
    CreateLDLibrary,
    CreateWindowManager,
    CreateObjectManager,
    CreatePackageManager,
    CreateProjectManager,
    CreateWorkspaces, // workspace windows, created but not shown
    Count
};

// The managers freed by FinalizeApplication, in the order they are freed.
enum class TFreeStep : int {
    Projects, // the project manager
    Packages, // the package manager
    Objects,  // the object manager
    Library,  // the LDraw library
    Resources,
    Language,
    Config, // saves config.xml while being freed
    Count
};

// The steps of InitializeWorkspace that others provide.
enum class TWorkspaceStep : int {
    EnsureLDrawDir,
    LDrawLibrary,
    LibraryPackages,
    StartWindowTimer,
    DeprecatedFiles,
    OnlineCheck,
    Count
};

// The steps of DeinitializeApplication that others provide.
enum class TDeinitStep : int { ObjectManagerClosing, FreeWindowManager, Count };

// The names of the steps ("CreateLDLibrary"), as the log and MissingSteps give them.
const char* StepName(TStartStep step);
const char* StepName(TFreeStep step);
const char* StepName(TWorkspaceStep step);
const char* StepName(TDeinitStep step);

// Where an added step goes: right before or right after a step of the fixed order. Steps added at
// the same place keep the order they were added in.
template <class E> struct TStepPlace {
    E step;
    bool before = false;
};
template <class E> constexpr TStepPlace<E> StepBefore(E step) {
    return {step, true};
}
template <class E> constexpr TStepPlace<E> StepAfter(E step) {
    return {step, false};
}

// One sequence: the fixed steps with what was registered for them, and the named steps added
// around them. It remembers how far it has run, so a step registered too late can be reported.
template <class E, class Fn> class TStepList {
public:
    static constexpr int kCount = static_cast<int>(E::Count);
    // Both return false when the place was passed already: the step will not run.
    bool Set(E step, Fn fn);
    bool Insert(TStepPlace<E> place, std::string name, Fn fn); // a name given twice throws logic_error
    // Runs the steps from `first` through `last` with those added around them, in order, each through
    // `run(fn)` (fn is empty for a fixed step nobody registered); stops when `run` returns false. A step
    // added meanwhile runs when its place is still ahead.
    bool Run(E first, E last, const std::function<bool(const Fn&)>& run);
    // The fixed steps nobody registered.
    void AddMissing(std::vector<std::string>& out) const;

private:
    struct TEntry {
        std::string name;
        Fn fn;
    };
    bool Has(const std::string& name) const;

    std::array<Fn, kCount> fixed_{};
    std::array<std::vector<TEntry>, kCount> before_{}, after_{};
    // The fixed step being run and how far: 0 the steps before it, 1 itself, 2 the steps after it, 3
    // done. Every place behind that is passed.
    int current_ = -1, stage_ = 0;
};

// The single-instance lock and the hand-over of a file to the running instance.
class ISingleInstance {
public:
    enum class TResult { Acquired, HeldByOther, Error };
    virtual ~ISingleInstance() = default;
    virtual TResult Acquire() = 0;
    // Sends the (absolute) file argument, possibly empty, to the running instance.
    virtual void HandOver(const std::string& fileArgument) = 0;
    virtual void Release() = 0;
};

// The splash window; the spine keeps the nesting count.
class ISplashHost {
public:
    virtual ~ISplashHost() = default;
    virtual void CreateSplash() = 0;
    virtual void FreeSplash() = 0;
    virtual void Sleep(int ms) = 0;
};

// Choosing the project opened at start.
struct TProjectChoiceInput {
    std::string fileArgument;
    bool reOpen = false;        // re-open the last project
    bool lastPrjWasNew = false; // the last project was new and never saved
    std::string mostRecent;     // first entry of the recent projects list
    // The program starts for the first time (no configuration yet): it opens the demo project, when
    // `demoProject` returns one (called only then, since it may copy the demo for the user).
    bool firstStart = false;
    std::function<std::string()> demoProject;
};
// The project to open, or empty for a new one.
std::string ChooseFirstProject(const TProjectChoiceInput& in, const TPathExists& exists);

class TApplicationSpine {
public:
    using TStep = std::function<bool()>; // false (or an exception) fails the step
    using TAction = std::function<void()>;
    using TFileOpener = std::function<void(const std::string& fileName)>;

    TApplicationSpine();
    ~TApplicationSpine();

    // What a layer provides for a step of the fixed order.
    void SetStep(TStartStep step, TStep fn);
    void SetStep(TFreeStep step, TAction fn);
    void SetStep(TWorkspaceStep step, TAction fn);
    void SetStep(TDeinitStep step, TAction fn);
    // A step of a layer that comes later, named for the log and for other steps added at the same
    // place: InsertStep(StepAfter(TStartStep::CreateResources), "CreateInputManager", ...).
    void InsertStep(TStepPlace<TStartStep> place, std::string name, TStep fn);
    void InsertStep(TStepPlace<TFreeStep> place, std::string name, TAction fn);
    void InsertStep(TStepPlace<TWorkspaceStep> place, std::string name, TAction fn);
    void InsertStep(TStepPlace<TDeinitStep> place, std::string name, TAction fn);
    // The fixed steps of every sequence that nobody registered (the studio registers them all).
    std::vector<std::string> MissingSteps() const;
    void SetSingleInstance(ISingleInstance* lock) { lock_ = lock; }
    void SetSplashHost(ISplashHost* host) { splash_ = host; }
    // Opens files of one kind (project, package, ...) for OpenFileByKind.
    void SetFileOpener(TFileKind kind, TFileOpener opener);
    // Chooses the first project (reads the configuration); empty while there is no configuration.
    void SetProjectChoice(std::function<TProjectChoiceInput()> input) {
        projectChoiceInput_ = std::move(input);
    }
    // Opening a project returns false on failure; a new project is then created.
    void SetProjectHandlers(std::function<bool(const std::string&)> open, std::function<void()> create);

    bool InitializeApplication(const std::vector<std::string>& arguments,
                               const TPathExists& exists = PathExistsOnDisk);
    bool InitializeWorkspace(std::string& fileName, TFileKind& fileKind);
    void DeinitializeApplication();
    void FinalizeApplication();

    // Opens a file named on the command line, handed over or dropped; kind fkNone derives it from the name.
    void OpenFileByKind(const std::string& fileName, TFileKind kind);
    // A file sent by a second start of the program.
    void ReceiveHandOver(const std::string& fileName);

    void ShowSplash();
    void HideSplash(int delayMs);
    bool SplashVisible() const { return splashVisible_; }

    bool AnotherInstance() const { return anotherInstance_; }
    const std::vector<std::string>& Switches() const { return switches_; }
    bool TabletEnabled() const { return !HasSwitch(switches_, "/notablet"); }
    bool JoysticksEnabled() const { return !HasSwitch(switches_, "/nojoysticks"); }
    const std::string& FileArgument() const { return fileArgument_; }

private:
    bool RunStartSteps();
    // Runs the start steps from `first` through `last`; a failed one ends the start when `fatal`.
    bool RunStart(TStartStep first, TStartStep last, bool fatal);
    template <class E> void RunActions(TStepList<E, TAction>& list, E first, E last);

    TStepList<TStartStep, TStep> start_;
    TStepList<TFreeStep, TAction> free_;
    TStepList<TWorkspaceStep, TAction> workspace_;
    TStepList<TDeinitStep, TAction> deinit_;
    std::array<TFileOpener, 5> openers_;
    std::function<TProjectChoiceInput()> projectChoiceInput_;
    std::function<bool(const std::string&)> openProject_;
    std::function<void()> newProject_;
    ISingleInstance* lock_ = nullptr;
    ISplashHost* splash_ = nullptr;

    bool anotherInstance_ = false;
    bool lockHeld_ = false;
    bool initialized_ = false;
    bool workspaceDone_ = false;
    int splashCount_ = 0;
    bool splashVisible_ = false;
    std::vector<std::string> switches_;
    std::string fileArgument_;
};

// The spine of this process (empty outside the desktop program).
extern TApplicationSpine* Spine;

} // namespace qv
