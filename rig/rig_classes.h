#pragma once
// Makes packages read and write their Parts and Actors containers as parts and actors (instead of keeping the
// element as it is), and adds the part, point, bone, actor, joint and spring counts to the information panel.
// The studio and qvx call it once before the first package loads; calling it again does nothing.

namespace qv {

void RegisterRigClasses();

} // namespace qv
