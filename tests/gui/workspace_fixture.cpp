/*
 * Builds the class records of the three test object types. Each record names its class, takes
 * TQVXObject::kClass as its base and points at a name record in this file's anonymous namespace.
 * The animation and the palette use the "TestView" frame class that the fixture registers, and the
 * palette also gets a factory for a fixed-size window state. The collection gets an info panel
 * class instead of a frame class.
 */
#include "tests/gui/workspace_fixture.h"

namespace qvtest {

namespace {
const TNameRecord kAnimationName{"ani", mkAnimation};
// The single and plural name records share the mkAnimation message key and differ only in their
// short names.
const TNameRecord kAnimationsName{"anis", mkAnimation};
const TNameRecord kPaletteName{"palette", mkColors};

std::unique_ptr<TQVXWindowState> NewFixedSizeState(IObjectWindow* window) {
    // Each window of a palette gets a TFixedSizeState, which is the type the fixture registers as
    // fixed-size.
    return std::make_unique<TFixedSizeState>(window);
}
} // namespace

const TQVXClassInfo TTestAnimation::kClass{.className = "TTestAnimation",
                                           .base = &TQVXObject::kClass,
                                           .nameRecord = &kAnimationName,
                                           .windowFrameClass = "TestView"};
const TQVXClassInfo TTestPalette::kClass{.className = "TTestPalette",
                                         .base = &TQVXObject::kClass,
                                         .nameRecord = &kPaletteName,
                                         .windowFrameClass = "TestView",
                                         .windowState = NewFixedSizeState,
                                         .hasData = false};
const TQVXClassInfo TTestAnimations::kClass{.className = "TTestAnimations",
                                            .base = &TQVXObject::kClass,
                                            .nameRecord = &kAnimationsName,
                                            .infoPanelClass = "TestInfo",
                                            .hasData = false};

} // namespace qvtest
