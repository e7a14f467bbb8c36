#pragma once
// The monitor's LDraw, GIF, BMP and video export dialogs. Each edits the monitor's own settings record
// (written back whatever way the dialog closes) and on OK hands the record to its run, which goes
// through the progress window; the dialog closes when the run was not cancelled and succeeded.

#include "export/frame_settings.h"
#include "export/povray_export.h" // IPovExportQuestions

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

class IMessageDialog;
class IProgressWindow;

// The export's questions as message boxes (a Cancel stops the whole run) and its progress in the
// progress window.
class TQtExportQuestions : public exporter::IPovExportQuestions {
public:
    TQtExportQuestions(IMessageDialog* dialog, IProgressWindow* progress)
        : dialog_(dialog), progress_(progress) {}
    exporter::TPovAnswer AskClearFolder(const std::string& folder) override;
    exporter::TPovAnswer AskOverwrite(const std::string& path) override;
    void Progress(const std::string& text, int position, int maximum) override;
    bool ShouldContinue() override;

private:
    IMessageDialog* dialog_;
    IProgressWindow* progress_;
};

class TfrmExportLDR : public QDialog {
    Q_OBJECT
public:
    // The run gets the edited settings (not expanded) and says whether it succeeded.
    using TRun = std::function<bool(const exporter::TLdrExportSettings& settings)>;
    TfrmExportLDR(exporter::TLdrExportSettings& settings, TRun run, QWidget* parent = nullptr);
    void accept() override;
    void done(int result) override;
    QCheckBox *createMpd = nullptr, *onlyFrames = nullptr, *rotate = nullptr;
    QComboBox *range = nullptr, *filter = nullptr, *overwrite = nullptr;
    QLineEdit *dir = nullptr, *prefix = nullptr, *mpdName = nullptr;

private:
    void Store();
    exporter::TLdrExportSettings& settings_;
    TRun run_;
};

// GIF, BMP series and video share one dialog; the video uses the GIF settings' range and question.
class TfrmFrameBufferExport : public QDialog {
    Q_OBJECT
public:
    enum class TKind { Gif, Bmp, Video };
    using TRun = std::function<bool()>;
    TfrmFrameBufferExport(TKind kind, exporter::TGifExportSettings& gif, exporter::TBmpExportSettings& bmp,
                          std::string& videoFile, TRun run, QWidget* parent = nullptr);
    void accept() override;
    void done(int result) override;
    QComboBox *range = nullptr, *overwrite = nullptr;
    QLineEdit *file = nullptr, *dir = nullptr, *prefix = nullptr;
    QCheckBox *loop = nullptr, *askOverwrite = nullptr;

private:
    void Store();
    TKind kind_;
    exporter::TGifExportSettings& gif_;
    exporter::TBmpExportSettings& bmp_;
    std::string& videoFile_;
    TRun run_;
};

} // namespace qv
