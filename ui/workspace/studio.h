#pragma once
// The studio as one object: the Qt platform services, the single-instance lock, the start-up spine with
// every layer's steps, the real choosers and the workspace windows. The program runs one inside its
// event loop; tests start and finish one in-process to drive it as a user would.

#include <memory>
#include <string>
#include <vector>

namespace qv {

class TFrmWorkSpace;
class TInputManager;

class TStudio {
public:
    TStudio();
    ~TStudio();
    TStudio(const TStudio&) = delete;
    TStudio& operator=(const TStudio&) = delete;

    // Runs start-up with the command-line arguments and shows the workspaces; false when start-up
    // failed or the file went to an instance already running.
    bool Start(const std::vector<std::string>& arguments);
    // Shut-down's last part: frees the managers (saving the settings). Safe to call twice.
    void Finish();
    bool AnotherInstance() const;
    TFrmWorkSpace* MainWindow() const;
    // The joysticks and their links; none before start-up created it.
    TInputManager* Input() const;

private:
    struct TParts;
    std::unique_ptr<TParts> parts_;
};

} // namespace qv
