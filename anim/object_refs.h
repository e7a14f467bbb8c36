#pragma once
// References from actions to other items of an animation by name: a sequence ("sequence",
// "animation:sequence" or "package:animation:sequence") and an element-aware item (a character, light,
// camera or variable: "item", "animation:item" or "package:animation:item"). Names match
// case-insensitively. With the package manager of the run the forms reach other animations and packages;
// without one (an animation on its own) only the plain form and the own animation's name resolve.

#include <string>
#include <vector>

namespace qv {

class TAnimation;
class TAnimationElmAwareItem;
class TPackageItem;
class TSequence;

// The ":" separated pieces of a reference text, empty ones kept.
std::vector<std::string> ReferencePieces(const std::string& text);

// The sequence `text` names, seen from `from` (an item inside an animation); none when it does not resolve.
TSequence* FindSequenceRef(const TPackageItem& from, const std::string& text);
// The shortest text that names `sequence` from `from`: its name within the same animation, else
// "animation:sequence", else "package:animation:sequence".
std::string SequenceRefText(const TSequence& sequence, const TPackageItem& from);

// The element-aware item `text` names, seen from `from`; none when it does not resolve.
TAnimationElmAwareItem* FindObjectRef(const TPackageItem& from, const std::string& text);
std::string ObjectRefText(const TAnimationElmAwareItem& item, const TPackageItem& from);

// `stored` with its last piece replaced by `name` (a renamed item keeps the form it was written in); just
// `name` when `stored` has one piece.
std::string RenamedRefText(const std::string& stored, const std::string& name);

// The top-level element-aware items of an animation (its characters, lights, cameras and variables).
std::vector<TAnimationElmAwareItem*> AnimationObjects(const TAnimation& animation);

} // namespace qv
