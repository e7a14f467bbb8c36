#include "tests/gui/workspace_fixture.h"

namespace qvtest {

namespace {
const TNameRecord kAnimationName{"ani", mkAnimation};
const TNameRecord kAnimationsName{"anis", mkAnimation};
} // namespace

const TQVXClassInfo TTestAnimation::kClass{.className = "TTestAnimation",
                                           .base = &TQVXObject::kClass,
                                           .nameRecord = &kAnimationName,
                                           .windowFrameClass = "TestView"};
const TQVXClassInfo TTestAnimations::kClass{.className = "TTestAnimations",
                                            .base = &TQVXObject::kClass,
                                            .nameRecord = &kAnimationsName,
                                            .infoPanelClass = "TestInfo",
                                            .hasData = false};

} // namespace qvtest
