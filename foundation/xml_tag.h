#pragma once
// What an XML node stands for in the layers above (a package, a package item, a workspace, a desktop,
// an object or window state). The node only points at it and never owns it; whoever bound it reads it
// back with a checked cast, so a node bound to something else reads as unbound.

namespace qv {

class TKQXMLTagTarget {
public:
    virtual ~TKQXMLTagTarget() = default;

protected:
    TKQXMLTagTarget() = default;
    TKQXMLTagTarget(const TKQXMLTagTarget&) = default;
    TKQXMLTagTarget& operator=(const TKQXMLTagTarget&) = default;
};

} // namespace qv
