#pragma once
// Makes packages read and write their Parts container as parts (instead of keeping the element as
// it is), and adds the part, point and bone counts to the information panel. The studio and qvx call
// it once before the first package loads; calling it again does nothing.

namespace qv {

void RegisterRigClasses();

} // namespace qv
