/*
 * Class descriptors for the fixed top-level nodes of the object tree: the root, tools, log, input
 * devices, library and project. None of them builds data records at set-up. The root keeps its
 * children in insertion order, the log is the only one with a window and its own window-state
 * factory, and the input devices, library and project show an info panel while current.
 */
#include "model/tree_nodes.h"

#include "app/message_keys.h"
#include "model/log_window_state.h"

namespace qv {

namespace {

const TNameRecord kRootName{"", mkRoot};
const TNameRecord kToolsName{"tools", mkTools};
const TNameRecord kLogName{"log", mkLog};
const TNameRecord kInputDevsName{"inputDevs", mkInputDevs};
const TNameRecord kLibraryName{"lib", mkLibrary};
const TNameRecord kProjectName{"prj", mkProject};

// The log's window-state factory; it hands the opening window straight to the new state.
std::unique_ptr<TQVXWindowState> NewLogWindowState(IObjectWindow* window) {
    return std::make_unique<TLowWindowState>(window);
}

} // namespace

// The top level keeps its fixed order; the nodes have nothing to edit.
const TQVXClassInfo TRootObj::kClass{.className = "TRootObj",
                                     .base = &TQVXObject::kClass,
                                     .nameRecord = &kRootName,
                                     .hasData = false,
                                     .sortChildren = false};

// With no window frame or info panel, and the default sortChildren, the tools node only groups
// children, listed sorted by their text.
const TQVXClassInfo TToolsObj::kClass{
    .className = "TToolsObj", .base = &TQVXObject::kClass, .nameRecord = &kToolsName, .hasData = false};

// Because windowState is set here, log windows get states from NewLogWindowState rather than from
// any factory registered for TFrmeLogWindow.
const TQVXClassInfo TLogObject::kClass{.className = "TLogObject",
                                       .base = &TQVXObject::kClass,
                                       .nameRecord = &kLogName,
                                       .windowFrameClass = "TFrmeLogWindow",
                                       .windowState = NewLogWindowState,
                                       .infoPanelClass = "TFrmeLogInfo",
                                       .hasData = false};

const TQVXClassInfo TInputDevices::kClass{.className = "TInputDevices",
                                          .base = &TQVXObject::kClass,
                                          .nameRecord = &kInputDevsName,
                                          .infoPanelClass = "TFrmeInputDevicesInfo",
                                          .hasData = false};

const TQVXClassInfo TLibraryObj::kClass{.className = "TLibraryObj",
                                        .base = &TQVXObject::kClass,
                                        .nameRecord = &kLibraryName,
                                        .infoPanelClass = "TFrmeLibraryInfo",
                                        .hasData = false};

const TQVXClassInfo TProjectObj::kClass{.className = "TProjectObj",
                                        .base = &TQVXObject::kClass,
                                        .nameRecord = &kProjectName,
                                        .infoPanelClass = "TFrmeProjectInfo",
                                        .hasData = false};

} // namespace qv
