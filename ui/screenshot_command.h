#pragma once
// The screenshot command of the 3D windows: the user names a PNG or BMP file in the file browser (in the
// configured screenshot folder, created on first use) and the panel's picture is written to it; a write
// that fails is reported.

#include <string>

class QWidget;

namespace qv {

class TQVXOpenGlPanel;

// `proposedName` without extension; ".png" is proposed.
void AskAndSaveScreenshot(QWidget* owner, TQVXOpenGlPanel& panel, const std::string& proposedName);

} // namespace qv
