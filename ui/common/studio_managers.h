#pragma once
// The studio's managers: one record for the process. The start-up steps fill it and shut-down empties
// it; the core objects get it handed down (see model/managers.h), while the widgets and the studio's
// start-up reach the managers here by their short names.

#include "model/managers.h"

namespace qv {

TManagers& StudioManagers();

inline TObjectManager*& ObjectManager = StudioManagers().objects;
inline TPackageManager*& PackageManager = StudioManagers().packages;
inline TProjectManager*& ProjectManager = StudioManagers().projects;
inline TLDLibrary*& LDLibrary = StudioManagers().library;

} // namespace qv
