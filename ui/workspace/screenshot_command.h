#pragma once
// The screenshot commands of the 3D windows. The viewers ask for a PNG or BMP file in the file browser
// (in the configured screenshot folder, created on first use); the monitor saves straight into that
// folder under a dated name. Either way the folder is made when missing and the user learns where the
// file went or why it could not be written.

#include <string>

class QWidget;

namespace qv {

class TQVXOpenGlPanel;

struct TScreenshotResult {
    bool ok = false;
    std::string path;    // the file written or attempted
    std::string message; // for the user: where the file went, or why it failed
};

// Writes the panel's picture to `folder` + `name`, making the folder (and its parents) when missing.
TScreenshotResult SaveScreenshotTo(TQVXOpenGlPanel& panel, const std::string& folder,
                                   const std::string& name);

// `proposedName` without extension; ".png" is proposed.
void AskAndSaveScreenshot(QWidget* owner, TQVXOpenGlPanel& panel, const std::string& proposedName);

} // namespace qv
