/*
 * Test doubles for the model's service interfaces, most of which record their calls in public
 * fields that tests inspect. FakeWindowManager logs refresh flags and opened windows.
 * FakeProjectManager gives each registered state an element in its own XML document.
 * FakeObjectManager records update requests and passes errors on to their receiver. FakeWindow
 * keeps its placement and counters and detaches itself from its object. ModelFixture points
 * ModelServices at the three managers in SetUp and clears it in TearDown, so objects made in a
 * test see these fakes only while that test runs.
 */
#pragma once
// Stand-ins for the window, project and object managers, and a fixture that installs them.

#include "foundation/xml_document.h"
#include "model/model_services.h"
#include "model/object_states.h"
#include "model/qvx_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class FakeWorkspace : public IWorkspace {
public:
    explicit FakeWorkspace(std::string name) : name_(std::move(name)) {}
    std::string WorkspaceName() const override { return name_; }

private:
    std::string name_;
};

class FakeWindow : public IObjectWindow {
public:
    // The object is held through a TObjectHandle, and Get is checked before detaching, so a window
    // whose object is gone detaches nothing.
    explicit FakeWindow(TQVXObject* object = nullptr) : object_(object) {}
    // A window that goes away first detaches itself, as the window manager does for real windows.
    ~FakeWindow() override {
        if (TQVXObject* o = object_.Get()) o->DetachWindow(*this);
    }
    std::string DesktopName() const override { return desktop; }
    void GetPlacement(int& l, int& t, int& w, int& h) const override {
        l = left;
        t = top;
        w = width;
        h = height;
    }
    void SetPlacement(int l, int t, int w, int h) override {
        left = l;
        top = t;
        width = w;
        height = h;
    }
    bool IsCurrentInDesktop() const override { return current; }
    void MakeCurrentInDesktop() override { current = true; }
    void BringToFront() override { ++broughtForward; }
    void RefreshContent() override { ++refreshed; }
    void Notify(int code) override { notices.push_back(code); }
    // Detaches before counting; object_manager_test relies on this, so a window closed directly is
    // not closed a second time by a pending close message.
    void CloseWindow() override {
        if (TQVXObject* o = object_.Get()) o->DetachWindow(*this);
        ++closed;
    }

    std::string desktop = "Desktop 1";
    int left = 10, top = 20, width = 300, height = 200;
    bool current = false;
    int broughtForward = 0, refreshed = 0, closed = 0;
    std::vector<int> notices;

private:
    TObjectHandle object_;
};

class FakeWindowManager : public IWindowManager {
public:
    std::vector<IWorkspace*> Workspaces() const override { return workspaces; }
    // The first workspace counts as current; the answer is null when the list is empty.
    IWorkspace* CurrentWorkspace() const override {
        return workspaces.empty() ? nullptr : workspaces.front();
    }
    void OpenObjectWindow(TQVXObject& object, IWorkspace* workspace) override {
        opened.emplace_back(&object, workspace);
    }
    // Both order queries return fixed values that tests set, -1 by default, whatever the window.
    int WindowOrderIndex(const IObjectWindow&) const override { return order; }
    int ZOrderIndex(const IObjectWindow&) const override { return zOrder; }
    void RequestRefresh(unsigned flags) override { refreshes.push_back(flags); }

    std::vector<IWorkspace*> workspaces;
    std::vector<std::pair<TQVXObject*, IWorkspace*>> opened;
    std::vector<unsigned> refreshes;
    int order = -1, zOrder = -1;
};

// Keeps one element per registered state in its own document.
class FakeProjectManager : public IProjectManager {
public:
    void RegisterObjectState(TQVXObjectState& state) override {
        ++objectRegistrations;
        // Only a state without an element gets one, so registering the same state twice adds a
        // single element.
        if (!state.Element()) state.SetElement(data.AddElement("Object"));
    }
    void UnregisterObjectState(TQVXObjectState&) override { ++objectUnregistrations; }
    void RegisterWindowState(TQVXObject&, TQVXWindowState& state) override {
        if (!state.Element()) state.SetElement(data.AddElement("Window"));
    }
    void StoreWindowState(TQVXObject&, TQVXWindowState& state) override {
        // Stores the element's name, or an empty string when the state has none.
        stored.push_back(state.Element() ? std::string(state.Element()->Name()) : std::string());
    }
    void ForgetObject(TQVXObject&) override { ++forgotten; }

    TKQXMLDoc data;
    int objectRegistrations = 0, objectUnregistrations = 0, forgotten = 0;
    std::vector<std::string> stored;
};

class FakeObjectManager : public IObjectManager {
public:
    void RequestUpdate(TQVXObject& object, unsigned flags) override {
        updates.emplace_back(object.Id(), flags);
    }
    void ReportError(IErrorReceiver* receiver, const std::string& text) override {
        // An error with no receiver is dropped.
        if (receiver) receiver->ReportError(text);
    }
    std::vector<std::pair<TObjectId, unsigned>> updates;
};

class CollectingReceiver : public IErrorReceiver {
public:
    void ReportError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// Installs the fakes for a test and removes them afterwards. The managers outlive every object a test
// makes (objects are declared after the fixture's members are built).
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The services are installed before any test body runs, so every object a test creates
        // reaches these fakes.
        ModelServices() = {&windows, &projects, &objects};
        windows.workspaces = {&ws1};
    }
    void TearDown() override { ModelServices() = {}; }

    // Only ws1 is put in the window manager's list; ws2 is there for tests that add it.
    FakeWorkspace ws1{"One"}, ws2{"Two"};
    FakeWindowManager windows;
    FakeProjectManager projects;
    FakeObjectManager objects;
};

} // namespace qv::test
