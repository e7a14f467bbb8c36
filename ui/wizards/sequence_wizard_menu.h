#pragma once
// The sequence window's wizard menu: the three action wizards on the window's sequence and selected
// channel, and the wizard that adds channels for chosen elements.

#include <functional>

class QAction;
class QMenu;

namespace qv {

class IWorkspace;
class TFrmeSequenceWindow;

struct TSequenceWizardMenuHooks {
    // Makes a command of the window: object name, caption key, hint key, image.
    std::function<QAction*(const char* name, int caption, int hint, const char* image)> newCommand;
    std::function<IWorkspace*()> workspace;
};

// The menu, with commands "actWizAAInit", "actWizAABinInit", "actWizAAMoveTo" and "actChWiz".
QMenu* BuildSequenceWizardMenu(TFrmeSequenceWindow& window, const TSequenceWizardMenuHooks& hooks);

} // namespace qv
