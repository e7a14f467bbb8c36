#pragma once
// Deleting animation items from the tree goes through their containers, which keep the evaluation order,
// the channels' order and the animation's main sequence right.

namespace qv {

class TObjectManager;

// Installs the object manager's handlers of the animation items' delete requests.
void RegisterAnimDeletions(TObjectManager& objects);

} // namespace qv
