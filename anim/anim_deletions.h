#pragma once
// Deleting animation items from the tree goes through their containers, which keep the evaluation order,
// the channels' order and the animation's main sequence right.

namespace qv {

class TActor;
class TObjectManager;

// Deletes every character of the loaded packages' animations that is built on `actor` (an actor that
// goes takes its characters along); the number deleted.
int DeleteCharactersOf(const TActor& actor);

// Installs the object manager's handlers of the animation items' delete requests.
void RegisterAnimDeletions(TObjectManager& objects);

} // namespace qv
