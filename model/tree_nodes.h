#pragma once
// The fixed top of the object tree: the root, the tools (with the log), the input devices, the
// library and the project. The object manager builds them once; the package containers, the
// suggestion database and the input devices hang below them.

#include "model/managers.h"
#include "model/qvx_object.h"

namespace qv {

class TRootObj : public TQVXObject {
    QV_OBJECT_CLASS
public:
    // The managers of the run, handed over by the object manager that owns the tree.
    const TManagers* Managers() const { return managers_; }
    void SetManagers(const TManagers* managers) { managers_ = managers; }

private:
    const TManagers* managers_ = nullptr;
};

class TToolsObj : public TQVXObject {
    QV_OBJECT_CLASS
};

// The log's entry; its window shows the log with a font size of its own.
class TLogObject : public TQVXObject {
    QV_OBJECT_CLASS
};

class TInputDevices : public TQVXObject {
    QV_OBJECT_CLASS
};

class TLibraryObj : public TQVXObject {
    QV_OBJECT_CLASS
};

// The project's entry: its commands start, load and save projects (project_commands.cpp).
class TProjectObj : public TQVXObject {
    QV_OBJECT_CLASS
public:
    void AfterCreate() override;
};

} // namespace qv
