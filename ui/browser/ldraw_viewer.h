#pragma once
// Looking at LDraw files: an opened .ldr, .mpd or .dat file gets an entry under "LDraw Files" below the
// library node (the files are read through the library and are not part of the project), and its
// window shows the model in a 3D view with a toolbar (fit, reset, render mode, screenshot). Ways in:
// the Project menu, a file dropped on a workspace, a file named on the command line or handed over.

#include "model/qvx_object.h"

#include <QWidget>

#include <string>

class QAction;
class QMenu;

namespace qv {

class TApplicationSpine;
class TLDrawViewPanel;
class TWindow;

// The container of the opened files (created with the first one).
class TLDrawFilesObj : public TQVXObject {
    QV_OBJECT_CLASS
};

class TLDrawFileObj : public TQVXObject {
    QV_OBJECT_CLASS
public:
    TLDrawFileObj(std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
    std::string GetName() const override { return name_; }
    std::string GetIdSuffix() const override { return name_; }
    void AfterCreate() override;
    const std::string& Path() const { return path_; }

private:
    std::string path_, name_;
};

// Reads the file through the library, finds or adds its entry and shows its window in the current
// workspace. A file that does not load is reported to the user; returns the entry or none.
TLDrawFileObj* OpenLDrawFile(const std::string& path);
// Asks for a file in the file browser and opens it.
void ChooseAndOpenLDrawFile(QWidget* owner);
// The Project menu's "Open LDraw File..." entry (its text follows the language when the menu opens).
QAction* AddOpenLDrawFileCommand(QMenu* menu, QWidget* owner);
// The viewer's window class and the opener of LDraw files for the command line, hand-overs and drops.
void RegisterLDrawViewer(TApplicationSpine& spine);

// The content of an LDraw file's window.
class TLDrawViewerFrame : public QWidget {
    Q_OBJECT
public:
    TLDrawViewerFrame(TLDrawFileObj& object, QWidget* parent = nullptr);
    TLDrawViewPanel* Panel() const { return panel_; }
    void ChooseRenderMode();
    void SaveScreenshotAsked();

private:
    void ShowPicked(int index);

    TObjectHandle object_;
    TLDrawViewPanel* panel_ = nullptr;
};

} // namespace qv
