#pragma once
// The demo project plays as soon as it opens: its first animation's monitor is shown and playing.

namespace qv {

class IWorkspace;

// When the open project is the user's copy of the demo, opens the first monitor of its first animation
// in `workspace` and plays that animation (looping); true when it did.
bool PlayDemoIfOpen(IWorkspace* workspace);

} // namespace qv
