#pragma once
// The five pages of the POV-Ray options (conversion, include files, quality, rendering, launch), shown by
// the export dialog and by the settings dialog alike. Each page is bound to one options record: Load
// shows the record, Save writes the controls back. Every control is named after its option ("dimW",
// "aaThreshold", ...), so the pages can be driven and checked by name.

#include "export/povray_options.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace qv {

class TConfig;
struct TOutputPathNames;

// What the pages show beside the record.
struct TPovPageContext {
    TConfig* config = nullptr;               // picture sizes, POV-Ray program, program folder
    double monitorAspect = 0;                // the monitor's ratio; 0 where there is no monitor
    const TOutputPathNames* names = nullptr; // the animation's names, to preview the path macros
    bool exportRun = false;                  // the pages of an export (not the settings' defaults)
    // Rendering on a Slurm cluster is offered beside Launch (SetSlurmState tells whether it can be used).
    bool offerSlurm = false;
};

// The POV-Ray program named by the settings when it exists and can be run; empty otherwise.
std::string ValidPovrayProgram(const TConfig* config);

class TPovOptionsPage : public QWidget {
    Q_OBJECT
public:
    TPovOptionsPage(exporter::TPovrayOptions& options, const TPovPageContext& context, QWidget* parent);
    // The record into the controls, and back.
    virtual void Load();
    virtual void Save();
    // The page's caption (a message key).
    virtual int CaptionKey() const = 0;

protected:
    QFormLayout* Group(int key);
    QCheckBox* Check(QFormLayout* form, const char* name, int key, bool& value);
    QSpinBox* Spin(QFormLayout* form, const char* name, int key, int32_t& value, int minimum, int maximum);
    QDoubleSpinBox* Real(QFormLayout* form, const char* name, int key, double& value, double minimum,
                         double maximum);
    QLineEdit* Edit(QFormLayout* form, const char* name, int key, std::string& value);
    // A choice whose index is the enumeration's value.
    template <typename E>
    QComboBox* Choice(QFormLayout* form, const char* name, int key, E& value, std::vector<int> keys) {
        return ChoiceOf(
            form, name, key, [&value] { return static_cast<int>(value); },
            [&value](int i) { value = static_cast<E>(i); }, std::move(keys));
    }
    QComboBox* ChoiceOf(QFormLayout* form, const char* name, int key, std::function<int()> get,
                        std::function<void(int)> set, std::vector<int> keys);
    void Bind(std::function<void()> load, std::function<void()> save);
    // `dependent` is enabled only while `on` is checked (and `extra` allows it).
    void EnableWith(QCheckBox* on, std::vector<QWidget*> dependents);

    exporter::TPovrayOptions& options_;
    TPovPageContext context_;
    QVBoxLayout* root_;

private:
    std::vector<std::function<void()>> loads_, saves_;
};

class TPovConversionPage : public TPovOptionsPage {
    Q_OBJECT
public:
    TPovConversionPage(exporter::TPovrayOptions& options, const TPovPageContext& context,
                       QWidget* parent = nullptr);
    int CaptionKey() const override;
    QLabel* FolderPreview() const { return preview_; }

private:
    void Preview();
    QLineEdit *dir_ = nullptr, *fileName_ = nullptr;
    QLabel* preview_ = nullptr;
};

class TPovIncludePage : public TPovOptionsPage {
    Q_OBJECT
public:
    TPovIncludePage(exporter::TPovrayOptions& options, const TPovPageContext& context,
                    QWidget* parent = nullptr);
    int CaptionKey() const override;
    void Load() override;
    void Save() override;
    QTableWidget* Grid() const { return grid_; }
    // "Add", "Modify", "Delete", "Up", "Down", "Browse".
    QPushButton* Button(const std::string& name) const;
    QLineEdit* NameEdit() const { return name_; }
    QComboBox* KindBox() const { return kind_; }
    QComboBox* LocationBox() const { return location_; }
    // A chosen file into the editors: one in POV-Ray's include folder becomes its bare name of kind free.
    void TakeChosenFile(const std::string& path);

private:
    void Fill(int current);
    void Selected();
    exporter::TPovIncludeFile Edited() const;
    void Browse();

    std::vector<exporter::TPovIncludeFile> list_;
    QTableWidget* grid_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox *kind_ = nullptr, *location_ = nullptr;
    std::vector<std::pair<std::string, QPushButton*>> buttons_;
};

class TPovQualityPage : public TPovOptionsPage {
    Q_OBJECT
public:
    TPovQualityPage(exporter::TPovrayOptions& options, const TPovPageContext& context,
                    QWidget* parent = nullptr);
    int CaptionKey() const override;
};

class TPovRenderPage : public TPovOptionsPage {
    Q_OBJECT
public:
    TPovRenderPage(exporter::TPovrayOptions& options, const TPovPageContext& context,
                   QWidget* parent = nullptr);
    int CaptionKey() const override;
    void Load() override;
    QSpinBox* WidthBox() const { return width_; }
    QSpinBox* HeightBox() const { return height_; }

private:
    // The width and height fields tell whether their ratio is the monitor's.
    void ShowRatio();
    void PickDimensions();
    QSpinBox *width_ = nullptr, *height_ = nullptr;
};

class TPovLaunchPage : public TPovOptionsPage {
    Q_OBJECT
public:
    TPovLaunchPage(exporter::TPovrayOptions& options, const TPovPageContext& context,
                   QWidget* parent = nullptr);
    int CaptionKey() const override;
    void Load() override;
    // Render through the Slurm cluster instead of on this computer (a choice of this run, not stored).
    QCheckBox* SlurmBox() const { return slurm_; }
    bool RenderOnSlurm() const;
    // Why the cluster cannot be used (empty: it can); until told, the page says it is still looking.
    void SetSlurmState(const std::string& unavailableReason);

private:
    void UpdateLaunch();
    QCheckBox *launch_ = nullptr, *slurm_ = nullptr;
    std::string povrayMissing_, slurmMissing_;
};

// The five pages in their order, or one of them.
inline constexpr int kPovrayPageCount = 5;
TPovOptionsPage* NewPovrayPage(int index, exporter::TPovrayOptions& options, const TPovPageContext& context,
                               QWidget* parent);
std::vector<TPovOptionsPage*> NewPovrayPages(exporter::TPovrayOptions& options,
                                             const TPovPageContext& context, QWidget* parent);

} // namespace qv
