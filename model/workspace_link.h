#pragma once
// What the object and project managers need of the window manager and the input manager beyond the
// tree's own services (model_services.h): applying coalesced updates to each workspace's display, and
// the workspace, desktop and window placement that a project stores. The window manager and the input
// manager live in higher layers and install themselves here; tests install fakes. Any of them may be
// missing: the managers then do without, and workspace data read from a project is kept as it was.

#include "foundation/xml_tag.h"

#include <string>
#include <vector>

namespace qv {

class TKQXMLElement;
class TQVXObject;
class IObjectWindow;
class IWorkspace;

// A desktop of a workspace: a named page of object windows.
class IDesktop : public TKQXMLTagTarget {
public:
    virtual ~IDesktop() = default;
    virtual std::string DesktopName() const = 0;
    virtual IWorkspace* DesktopWorkspace() const = 0;
};

class IWorkspaceManager {
public:
    virtual ~IWorkspaceManager() = default;

    // ---- Display updates, one workspace at a time (the object manager fixes the order) ----
    virtual void EndInspectorEdit(IWorkspace& workspace) = 0;
    virtual void RebuildTree(IWorkspace& workspace) = 0;
    // The object's entry: its text, its place among sorted siblings, and the root label when the
    // object is an ancestor of the workspace's tree root.
    virtual void RefreshTreeEntry(IWorkspace& workspace, TQVXObject& object) = 0;
    virtual TQVXObject* CurrentObject(IWorkspace& workspace) const = 0;
    virtual void SelectObject(IWorkspace& workspace, TQVXObject& object) = 0;
    // Re-reads the property inspector; with `errorLabel` also the current object's error label.
    virtual void ReReadInspector(IWorkspace& workspace, bool errorLabel) = 0;
    // Drops the object from the workspace's display state (tree root, selection, history).
    virtual void ForgetObject(IWorkspace& workspace, TQVXObject& object) = 0;
    // Closes a window of an object (deferred, so a window may close itself from its own handler).
    virtual void CloseObjectWindow(IObjectWindow& window) = 0;

    // ---- Project data ----
    // The monitor index a workspace stands for ("0" is the primary workspace).
    virtual int MonitorIndex(const IWorkspace& workspace) const = 0;
    // Applies edits still open in inspectors and editors.
    virtual void CommitEdits() = 0;
    // Closes every desktop and window of every workspace (a new project starts empty).
    virtual void CloseAllDesktops() = 0;
    virtual void CreateDefaultDesktop(IWorkspace& workspace) = 0;
    virtual std::vector<IDesktop*> Desktops() const = 0;
    virtual IDesktop* FindDesktop(const std::string& name) const = 0;
    // A desktop created from a project's element; the window manager reads what it stores there
    // (its arrangement mode) once the element is bound.
    virtual IDesktop* CreateDesktop(IWorkspace& workspace, const std::string& name) = 0;
    virtual void RestoreDesktop(IDesktop& desktop, TKQXMLElement& element) = 0;
    // Opens a window of the object on the desktop; the window attaches itself to the object.
    virtual IObjectWindow* OpenWindowOn(TQVXObject& object, IDesktop& desktop) = 0;
    // After a project loaded: re-read the window states, restore desktops, windows and the current
    // object from the workspace elements.
    virtual void RestoreFromProject() = 0;
    // Lets a workspace restore the tree state (expansion) of its root object.
    virtual void RestoreTreeState(IWorkspace& workspace) = 0;
    // Writes every workspace, desktop, object state and window state into the bound elements.
    virtual void WriteToProject() = 0;
};

// The input manager's links of joysticks and tablets to control groups.
class IInputLinks {
public:
    virtual ~IInputLinks() = default;
    virtual void ResetLinks() = 0;
    // The joystick profile named `name` takes the element; false when there is no such profile.
    virtual bool TakeJoystickElement(const std::string& name, TKQXMLElement& element) = 0;
    // Reads the links after a project loaded; writes them before it is saved.
    virtual void ReadLinks() = 0;
    virtual void WriteLinks() = 0;
};

struct TManagerLinks {
    IWorkspaceManager* workspaces = nullptr;
    IInputLinks* input = nullptr;
};

TManagerLinks& ManagerLinks();

} // namespace qv
