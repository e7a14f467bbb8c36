#pragma once
// The program's spine: the start-up sequence, the single-instance rule, the order in which the
// process-wide managers are created and freed, the first project, and the shut-down sequence.
// Managers are created "as far as they exist": each layer registers its steps into the fixed order,
// and a step nobody registered is skipped.

#include "app/command_line.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The steps of InitializeApplication that others provide, in their fixed order.
enum class TStartStep : int {
    SetTitle,           // application title "Quarvenith"
    TooltipPause,       // tooltip hide pause 10000 ms
    CreateConfig,       // create, load and validate the configuration
    BoneShapes,         // shared bone shape table
    ColourTable,        // axis and point-definition colours
    CreateLanguage,     // language manager; failure is fatal
    CreateResources,    // resource manager; failure is fatal
    BindOpenGL,         // result ignored
    CreateInputManager, // gets the tablet and joystick flags from the switches
    CreateScriptEngine,
    CreateLDLibrary,
    CreateSuggestionDB,
    CreateWindowManager,
    CreateObjectManager,
    CreateActionClasses,
    CreatePackageManager,
    CreateProjectManager,
    CreateWorkspaces, // workspace windows, created but not shown
    CreateMiniFigGen,
    LoadMiniFigGen,
    Count
};

// The managers freed by FinalizeApplication, in the order they are freed.
enum class TFreeStep : int {
    ProjectManager,
    PackageManager,
    ActionClasses,
    ObjectManager,
    SuggestionDB,
    LDLibrary,
    ScriptEngine,
    InputManager,
    Resources,
    Language,
    Config, // saves config.xml while being freed
    MiniFigGen,
    Count
};

// The steps of InitializeWorkspace that others provide.
enum class TWorkspaceStep : int {
    EnsureLDrawDir,
    LDrawLibrary,
    LibraryPackages,
    SuggestionPackages,
    StartLiveInput,
    StartWindowTimer,
    DeprecatedFiles,
    OnlineCheck,
    Count
};

// The steps of DeinitializeApplication that others provide.
enum class TDeinitStep : int { StopLiveInput, ObjectManagerClosing, FreeWindowManager, Count };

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

    void SetStep(TStartStep step, TStep fn) { start_[static_cast<int>(step)] = std::move(fn); }
    void SetStep(TFreeStep step, TAction fn) { free_[static_cast<int>(step)] = std::move(fn); }
    void SetStep(TWorkspaceStep step, TAction fn) { workspace_[static_cast<int>(step)] = std::move(fn); }
    void SetStep(TDeinitStep step, TAction fn) { deinit_[static_cast<int>(step)] = std::move(fn); }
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
    bool RunStep(TStartStep step);
    void Run(const TAction& action);

    std::array<TStep, static_cast<int>(TStartStep::Count)> start_;
    std::array<TAction, static_cast<int>(TFreeStep::Count)> free_;
    std::array<TAction, static_cast<int>(TWorkspaceStep::Count)> workspace_;
    std::array<TAction, static_cast<int>(TDeinitStep::Count)> deinit_;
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
