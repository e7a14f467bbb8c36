#pragma once
// What a workspace remembers of an object: its tree state (TQVXObjectState, one per workspace) and the
// placement of its open windows (TQVXWindowState, one per window). Both read and write themselves to
// an element of the project's workspace data that the project manager attaches; that element belongs
// to the project's document, and the project manager detaches it (SetElement(nullptr)) before freeing it.

#include "foundation/xml_tag.h"

#include <memory>
#include <string>

namespace qv {

class TKQXMLElement;
class TQVXObject;
class IObjectWindow;
class IWorkspace;

// Extra per-workspace data of a class's object states.
class TQVXStateExtra {
public:
    virtual ~TQVXStateExtra() = default;
};

class TQVXObjectState : public TKQXMLTagTarget {
public:
    TQVXObjectState(TQVXObject& object, IWorkspace* workspace);
    // Unregisters the state from the project manager.
    virtual ~TQVXObjectState();
    TQVXObjectState(const TQVXObjectState&) = delete;
    TQVXObjectState& operator=(const TQVXObjectState&) = delete;

    // Second step of construction: registers the state with the project manager, which attaches its
    // element and, for loaded data, exchanges it at once.
    void Initialize();

    // Saving writes the object's id, then the fields; a state that holds nothing drops its id as well,
    // so that packing the workspace data removes the element.
    virtual void Exchange(bool loading);

    TQVXObject& Object() const { return object_; }
    IWorkspace* Workspace() const { return workspace_; }
    TKQXMLElement* Element() const { return element_; }
    void SetElement(TKQXMLElement* element) { element_ = element; }
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool on) { expanded_ = on; }
    TQVXStateExtra* Extra() const { return extra_.get(); }
    void SetExtra(std::unique_ptr<TQVXStateExtra> extra) { extra_ = std::move(extra); }

protected:
    // The attributes besides the id; subclasses add theirs after the base's.
    virtual void ExchangeFields(bool loading);

private:
    TQVXObject& object_;
    IWorkspace* workspace_;
    TKQXMLElement* element_ = nullptr;
    std::unique_ptr<TQVXStateExtra> extra_;
    bool expanded_ = false;
    bool registered_ = false;
};

class TQVXWindowState : public TKQXMLTagTarget {
public:
    explicit TQVXWindowState(IObjectWindow* window = nullptr) : window_(window) {}
    virtual ~TQVXWindowState() = default;
    TQVXWindowState(const TQVXWindowState&) = delete;
    TQVXWindowState& operator=(const TQVXWindowState&) = delete;

    // Runs once after construction.
    virtual void InitState() { defaultsApplied_ = false; }
    // Desktop, placement, window order, z-order and current flag; loading places the window.
    virtual void Exchange(bool loading);
    virtual bool HasPendingChanges() const { return false; }
    virtual void ApplyChanges() {}
    virtual void DiscardChanges() {}
    virtual void DefaultPlacement(int& left, int& top, int& width, int& height) const;
    // Passes a coded notice on to the window.
    virtual void Notify(int code);

    TKQXMLElement* Element() const { return element_; }
    void SetElement(TKQXMLElement* element) { element_ = element; }
    IObjectWindow* Window() const { return window_; }
    void SetWindow(IObjectWindow* window) { window_ = window; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetPlacement(int left, int top, int width, int height);
    int Order() const { return order_; }
    int ZOrder() const { return zOrder_; }
    bool Current() const { return current_; }
    bool DefaultsApplied() const { return defaultsApplied_; }
    void SetDefaultsApplied(bool on) { defaultsApplied_ = on; }

private:
    void ExchangePos(bool loading);

    TKQXMLElement* element_ = nullptr;
    IObjectWindow* window_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int order_ = -1, zOrder_ = -1;
    bool current_ = false;
    bool defaultsApplied_ = false;
};

} // namespace qv
