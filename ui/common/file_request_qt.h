#pragma once
// The studio's answer to every file request of the core (projects, packages, LDraw files): the
// program's file browser, set up from the request.

#include "app/file_request.h"

namespace qv {

// Shows the browser modally; true when files were chosen (then in request.files, absolute). The
// default folders in the data root are made when the browser is to start in one of them.
bool ChooseFiles(TFileRequest& request);

} // namespace qv
