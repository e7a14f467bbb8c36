#pragma once
// The counts the workspace's information view shows for the scene containers (characters, cameras,
// lights, monitors and their sub-containers): message key and number, in display order.

#include <utility>
#include <vector>

namespace qv {

class TQVXObject;
struct TQVXClassInfo;

// Empty for an object that is none of them.
std::vector<std::pair<int, int>> SceneInfoLines(const TQVXObject& object);
// The classes SceneInfoLines answers for.
const std::vector<const TQVXClassInfo*>& SceneInfoClasses();

} // namespace qv
