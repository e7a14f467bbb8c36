/*
 * Holds the process-wide manager record as a function-local static, created on first call.
 */
#include "ui/common/studio_managers.h"

namespace qv {

TManagers& StudioManagers() {
    static TManagers managers;
    return managers;
}

} // namespace qv
