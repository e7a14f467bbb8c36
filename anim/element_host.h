#pragma once
// What animation elements need from the item that publishes them and from the animation they live in.
// Items and the animation implement these, so elements stay free of the object tree.

#include <string>

namespace qv {

class TAniElm;
class TElementRegistry;
class TQVXObject;

class IAniElmOwner {
public:
    virtual ~IAniElmOwner() = default;
    // The item part of the owner's element paths (a variable's name, "character.joint.name").
    virtual std::string GetElementPrefix() const = 0;
    // After the current value of one of the owner's elements was written.
    virtual void ElementChanged(TAniElm& element) = 0;
    // The object that stands for the owner in element lists and name checks (none outside a tree).
    virtual TQVXObject* OwnerObject() { return nullptr; }
};

class IAniElmHost {
public:
    virtual ~IAniElmHost() = default;
    virtual TElementRegistry& Elements() = 0;
    // The animation should evaluate and redraw again.
    virtual void RequestUpdate() = 0;
    // Playing, simulating or paused: driven elements are locked against the user meanwhile.
    virtual bool IsRunning() const = 0;
    // An element's enabled state differs from the one it last reported.
    virtual void ElementEnabledChanged(TAniElm& element) = 0;
    // Sequences, channels or actions changed: the evaluation order must be built again.
    virtual void MarkScheduleDirty() {}
    // An element is about to leave the animation: references to it are dropped.
    virtual void ElementRemoved(TAniElm& /*element*/) {}
    // Item names changed: stored element paths are refreshed.
    virtual void ElementsRenamed() {}
};

} // namespace qv
