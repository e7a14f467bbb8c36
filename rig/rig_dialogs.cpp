#include "rig/rig_dialogs.h"

namespace qv {

namespace {
IRigDialogs* installed = nullptr;
} // namespace

IRigDialogs* RigDialogs() {
    return installed;
}

void SetRigDialogs(IRigDialogs* dialogs) {
    installed = dialogs;
}

} // namespace qv
