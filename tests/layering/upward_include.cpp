// Built only by the layering test, which expects this to fail: foundation is below the model layer, so
// the model's headers must not be reachable from here.
#include "foundation/path_utils.h"
#include "model/object_handle.h"
