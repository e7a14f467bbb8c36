#pragma once
// The services the object tree talks to: the window manager, the project manager and the object
// manager. They live in higher layers (or are later additions of this one), so the tree reaches them
// only through these interfaces; the program installs the real ones, tests install fakes. Any of them
// may be missing, and then the tree simply does without it.

#include "foundation/xml_tag.h"

#include <string>
#include <vector>

namespace qv {

class TQVXObject;
class TQVXObjectState;
class TQVXWindowState;

// A workspace of the window manager; the tree keeps one object state per workspace.
class IWorkspace : public TKQXMLTagTarget {
public:
    virtual ~IWorkspace() = default;
    virtual std::string WorkspaceName() const = 0;
};

// A window that shows an object. The window manager creates it and tells the object (AttachWindow).
class IObjectWindow {
public:
    virtual ~IObjectWindow() = default;
    virtual std::string DesktopName() const = 0;
    virtual void GetPlacement(int& left, int& top, int& width, int& height) const = 0;
    virtual void SetPlacement(int left, int top, int width, int height) = 0;
    virtual bool IsCurrentInDesktop() const = 0;
    virtual void MakeCurrentInDesktop() = 0;
    virtual void BringToFront() = 0;
    // Re-reads what the window shows of its object.
    virtual void RefreshContent() = 0;
    // A coded notice from the window state.
    virtual void Notify(int code) = 0;
    // Closes the window; the window manager then detaches it from its object.
    virtual void CloseWindow() = 0;
};

// Refresh requests of the window manager (bits).
enum : unsigned {
    rfInspector = 256, // re-read the property inspector
};

class IWindowManager {
public:
    virtual ~IWindowManager() = default;
    virtual std::vector<IWorkspace*> Workspaces() const = 0;
    virtual IWorkspace* CurrentWorkspace() const = 0;
    // Opens a new window for the object in the workspace; the window attaches itself to the object.
    virtual void OpenObjectWindow(TQVXObject& object, IWorkspace* workspace) = 0;
    // The window's index in the list of all windows (creation order) and in the z-order (back to
    // front); -1 when unknown.
    virtual int WindowOrderIndex(const IObjectWindow& window) const = 0;
    virtual int ZOrderIndex(const IObjectWindow& window) const = 0;
    virtual void RequestRefresh(unsigned flags) = 0;
};

class IProjectManager {
public:
    virtual ~IProjectManager() = default;
    // Finds or creates the state's element in the workspace data and attaches it (SetElement); a state
    // found in loaded data is exchanged (loading) at once.
    virtual void RegisterObjectState(TQVXObjectState& state) = 0;
    virtual void UnregisterObjectState(TQVXObjectState& state) = 0;
    // The same for the state of a window just opened.
    virtual void RegisterWindowState(TQVXObject& object, TQVXWindowState& state) = 0;
    // Keeps the saved form of a window state whose window closed.
    virtual void StoreWindowState(TQVXObject& object, TQVXWindowState& state) = 0;
    // Drops every saved state of the object.
    virtual void ForgetObject(TQVXObject& object) = 0;
};

// Whoever wants to hear why a name was refused (an inspector editor, a rename dialog).
class IErrorReceiver {
public:
    virtual ~IErrorReceiver() = default;
    virtual void ReportError(const std::string& text) = 0;
};

// Update requests of the object manager (bits).
enum : unsigned {
    ufTreeEntry = 8, // refresh the object's entry in the object tree
};

class IObjectManager {
public:
    virtual ~IObjectManager() = default;
    virtual void RequestUpdate(TQVXObject& object, unsigned flags) = 0;
    virtual void ReportError(IErrorReceiver* receiver, const std::string& text) = 0;
};

struct TModelServices {
    IWindowManager* windows = nullptr;
    IProjectManager* projects = nullptr;
    IObjectManager* objects = nullptr;
};

TModelServices& ModelServices();

} // namespace qv
