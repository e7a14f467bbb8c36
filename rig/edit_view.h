#pragma once
// Where an editing window's state is shown: the studio's edit panel, or a stand-in of a test. The state
// draws and picks when the view asks; it turns to its view only to ask for a new picture and, when it
// goes first, to be let go.

namespace qv {

class TEditWindowState;

class IEditView {
public:
    virtual ~IEditView() = default;
    // `state` goes while it is shown: the view frees what it made for it (through the state's own
    // FreeGLResources, which can still run) and shows nothing from then on.
    virtual void StateGone(TEditWindowState& state) = 0;
    // What the state shows changed without the view's doing: draw again.
    virtual void RequestRedraw() = 0;
};

} // namespace qv
