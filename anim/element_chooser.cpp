/*
 * Keeps the chooser installed by SetAniElmChooser in one pointer, null until then.
 */
#include "anim/element_chooser.h"

namespace qv {

namespace {
IAniElmChooser* installed = nullptr;
}

IAniElmChooser* AniElmChooser() {
    return installed;
}
void SetAniElmChooser(IAniElmChooser* chooser) {
    installed = chooser;
}

} // namespace qv
