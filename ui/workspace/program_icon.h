#pragma once
// The program's icon: a red brick seen from above at an angle, drawn once in every size the window
// managers ask for, so every window carries it instead of the toolkit's logo.

#include <QIcon>

namespace qv {

QIcon ProgramIcon();

} // namespace qv
