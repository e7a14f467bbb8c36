#pragma once
// The pages of the configuration dialog: a base that binds controls to settings (load on creation, save
// on OK) and keeps their captions by message key, and the factories of the pages in tree order.

#include "app/message_keys.h"

#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace qv {

class TConfig;
class TfrmConfig;

QString KeyQt(int key);
// A stored colour (red + 256 green + 65536 blue) and back.
QColor QColorOf(uint32_t rgb);
uint32_t RGBOf(const QColor& colour);
// Moves the current row of an ordered list one place up (-1) or down (1), keeping it current.
void MoveCurrentRow(QListWidget* list, int step);

// A button showing a colour swatch; a click picks another colour.
class TColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColourButton(QWidget* parent = nullptr);
    uint32_t Colour() const { return colour_; }
    // Sets the colour and tells the listeners when it differs.
    void SetColour(uint32_t rgb);

signals:
    void colourChanged(uint32_t rgb);

private:
    void Pick();
    uint32_t colour_ = 0;
    bool initialised_ = false;
};

class TConfigPage : public QWidget {
    Q_OBJECT
public:
    explicit TConfigPage(TfrmConfig& dialog);

    virtual void Load();
    virtual void Save();
    virtual void Recaption();
    // The LDraw folder field changed (stored form).
    virtual void LDrawFolderChanged(const QString&) {}

protected:
    QVBoxLayout* Root() const { return root_; }
    // A titled box with a form, added to the page.
    QFormLayout* Group(int key);
    // An untitled form, added to the page.
    QFormLayout* Form();
    // Runs `apply` now and again whenever the captions are re-read.
    void Captioned(std::function<void()> apply);
    QLabel* Label(int key);
    void Caption(QAbstractButton* button, int key);
    void Caption(QLabel* label, int key);
    void Bind(std::function<void()> load, std::function<void()> save);

    QCheckBox* Check(QFormLayout* form, int key, bool& value);
    QSpinBox* Spin(QFormLayout* form, int key, int32_t& value, int minimum, int maximum);
    QDoubleSpinBox* Real(QFormLayout* form, int key, double& value, double minimum, double maximum,
                         int decimals);
    QLineEdit* Text(QFormLayout* form, int key, std::string& value);
    // A path field with a browse button; the field shows the stored form (relative to the data root
    // when inside it), the setting holds the absolute path.
    QLineEdit* Path(QFormLayout* form, int key, std::string& value, bool folder, int titleKey);
    TColourButton* Colour(QFormLayout* form, int key, uint32_t& value);
    // A choice of captioned entries; the entry's index is the value.
    QComboBox* Choice(QFormLayout* form, int key, std::function<int()> get, std::function<void(int)> set,
                      std::initializer_list<int> keys);
    // A choice whose index is the enumeration's value.
    template <typename E>
    QComboBox* EnumChoice(QFormLayout* form, int key, E& value, std::initializer_list<int> keys) {
        return Choice(
            form, key, [&value] { return static_cast<int>(value); },
            [&value](int i) { value = static_cast<E>(i); }, keys);
    }
    // Stored form of a path and back.
    QString Stored(const std::string& path) const;
    std::string Expanded(const QString& stored, bool folder) const;

    TfrmConfig& dialog_;
    TConfig& config_;

private:
    QVBoxLayout* root_;
    std::vector<std::function<void()>> loads_, saves_, captions_;
};

using TPageFactory = TConfigPage* (*)(TfrmConfig& dialog);

// General pages.
TConfigPage* NewMainPage(TfrmConfig& dialog);
TConfigPage* NewWorkspacesPage(TfrmConfig& dialog);
TConfigPage* NewAdvancedPage(TfrmConfig& dialog);
TConfigPage* NewFilesPage(TfrmConfig& dialog);
TConfigPage* NewProjectsPage(TfrmConfig& dialog);
TConfigPage* NewPacksPage(TfrmConfig& dialog);
TConfigPage* NewSugDBPage(TfrmConfig& dialog);
// LDraw pages.
TConfigPage* NewLDrawPage(TfrmConfig& dialog);
TConfigPage* NewMaterialsPage(TfrmConfig& dialog);
TConfigPage* NewUserDirsPage(TfrmConfig& dialog);
// Graphics and editor pages.
TConfigPage* NewGraphicsPage(TfrmConfig& dialog);
TConfigPage* NewGridPage(TfrmConfig& dialog);
TConfigPage* NewOpenGLPage(TfrmConfig& dialog);
TConfigPage* NewEditorsPage(TfrmConfig& dialog);
TConfigPage* NewSugDBEditorPage(TfrmConfig& dialog);
TConfigPage* NewPartEditorPage(TfrmConfig& dialog);
TConfigPage* NewActorEditorPage(TfrmConfig& dialog);
// A page without settings of its own yet.
TConfigPage* NewEmptyPage(TfrmConfig& dialog);
// Animation pages.
TConfigPage* NewAnimationPage(TfrmConfig& dialog);
TConfigPage* NewObjectsPage(TfrmConfig& dialog);
TConfigPage* NewCtrlPanelsPage(TfrmConfig& dialog);
TConfigPage* NewMonitorsPage(TfrmConfig& dialog);
TConfigPage* NewFrameBufferExportPage(TfrmConfig& dialog);
TConfigPage* NewLDRExportPage(TfrmConfig& dialog);
TConfigPage* NewPOVExportPage(TfrmConfig& dialog);
// The POV-Ray options' pages, as the export dialog shows them, bound to the settings' options.
TConfigPage* NewPovConversionConfigPage(TfrmConfig& dialog);
TConfigPage* NewPovIncludeConfigPage(TfrmConfig& dialog);
TConfigPage* NewPovQualityConfigPage(TfrmConfig& dialog);
TConfigPage* NewPovRenderConfigPage(TfrmConfig& dialog);
TConfigPage* NewPovLaunchConfigPage(TfrmConfig& dialog);
TConfigPage* NewSeqsPage(TfrmConfig& dialog);
TConfigPage* NewScriptingPage(TfrmConfig& dialog);
TConfigPage* NewScriptColorsPage(TfrmConfig& dialog);

} // namespace qv
