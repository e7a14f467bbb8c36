// The graphics pages (colours, grid, OpenGL) and the editor pages (programs, part and actor editors).
#include "app/config.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextStream>

namespace qv {

namespace {

// ---- Graphics ----

class TGraphicsPage : public TConfigPage {
public:
    // Holds the colours of axes and text, of part points and bones, and of the 3D views, each
    // bound with Colour.
    explicit TGraphicsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* axes = Group(mkColors);
        Colour(axes, mkXAxis, config_.xAxisColor);
        Colour(axes, mkYAxis, config_.yAxisColor);
        Colour(axes, mkZAxis, config_.zAxisColor);
        Colour(axes, mkText, config_.genTextColor);
        QFormLayout* points = Group(mkPartPoints);
        Colour(points, mkPoint, config_.pointDefColor);
        Colour(points, mkBonePoint, config_.pointDefBoneNormalColor);
        Colour(points, mkPassiveBonePoint, config_.pointDefBonePassiveColor);
        Colour(points, mkSelectedBonePoint, config_.pointDefBoneSelectedColor);
        Colour(points, mkBone, config_.boneNormalColor);
        Colour(points, mkSelectedBone, config_.boneSelectedColor);
        QFormLayout* views = Group(mkViews);
        Colour(views, mkBackgroundColor, config_.edit3DBackgroundColor);
        Colour(views, mkActiveViewPort, config_.edit3DActiveRectColor);
    }
};

// ---- Grid ----

class TGridPage : public TConfigPage {
public:
    explicit TGridPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        // Move steps go up to 10000 per axis, rotation steps up to 360.
        Steps(mkMoveStepping, config_.moveSteps, config_.moveDefStep, 10000);
        Steps(mkRotationStepping, config_.angleSteps, config_.angleDefStep, 360);
        QFormLayout* lines = Group(mkGridLines);
        StepChoice(lines, mkGridLineMoveStep, config_.gridLineStep);
        // All three rows share the same caption; the X, Y and Z prefixes inside the boxes tell
        // them apart.
        Spin(lines, mkHighlightFreq, config_.lineFreqX, 1, 1000)->setPrefix("X: ");
        Spin(lines, mkHighlightFreq, config_.lineFreqY, 1, 1000)->setPrefix("Y: ");
        Spin(lines, mkHighlightFreq, config_.lineFreqZ, 1, 1000)->setPrefix("Z: ");
        Colour(lines, mkHighlightedGridLine, config_.gridFreqColor);
        Colour(lines, mkGridLine, config_.gridSubFreqColor);
    }

private:
    // The five steps as a table of X, Y and Z, and the step chosen by default.
    void Steps(int key, std::array<TStepXYZ, 5>& steps, int32_t& defStep, int maximum) {
        // Steps builds its own group because it needs a grid layout, which Group does not give.
        auto* box = new QGroupBox(this);
        Captioned([box, key] { box->setTitle(KeyQt(key)); });
        auto* grid = new QGridLayout(box);
        const int axisKeys[] = {mkXStep, mkYStep, mkZStep};
        for (int a = 0; a < 3; ++a)
            grid->addWidget(Label(axisKeys[a]), 0, a + 1);
        for (int s = 0; s < 5; ++s) {
            grid->addWidget(new QLabel(QString::number(s + 1), box), s + 1, 0);
            // Pointers to the three fields of one step let the inner loop bind x, y and z alike.
            int32_t* values[] = {&steps[s].x, &steps[s].y, &steps[s].z};
            for (int a = 0; a < 3; ++a) {
                auto* spin = new QSpinBox(box);
                spin->setRange(1, maximum);
                grid->addWidget(spin, s + 1, a + 1);
                // The reference points into the settings' steps array and is captured by the
                // lambdas below.
                int32_t& v = *values[a];
                Bind([spin, &v] { spin->setValue(v); }, [spin, &v] { v = spin->value(); });
            }
        }
        auto* form = new QFormLayout();
        StepChoice(form, mkDefault, defStep);
        // The default-step choice goes into row 6, below the five steps, spanning all four
        // columns.
        grid->addLayout(form, 6, 0, 1, 4);
        Root()->addWidget(box);
    }

    // The step numbers 1 to 5.
    void StepChoice(QFormLayout* form, int key, int32_t& value) {
        auto* box = new QComboBox(this);
        for (int i = 1; i <= 5; ++i)
            box->addItem(QString::number(i));
        box->setMaximumWidth(120);
        form->addRow(Label(key), box);
        // Stored steps are 1-based and rows 0-based; out-of-range values are clamped. A stored 0
        // shows row 0 and saves 1; a stored 7 shows row 4 and saves 5.
        Bind([box, &value] { box->setCurrentIndex(std::clamp(value, 1, 5) - 1); },
             [box, &value] { value = box->currentIndex() + 1; });
    }
};

// Holds two rendering switches: rendering from system memory and double buffering.
class TOpenGLPage : public TConfigPage {
public:
    explicit TOpenGLPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkOptions);
        Check(form, mkAlwaysRenderFromSysMem, config_.forceSysMemRender);
        Check(form, mkUseDoubleBuffer, config_.doubleBuffer);
    }
};

// ---- Editor programs ----

// The program the desktop opens files of that extension with, as program and parameter template.
// There are no registered file types to read here, so the desktop's MIME defaults are asked.
bool DetectEditor(const QString& extension, QString& program, QString& params) {
    const QString mime =
        QMimeDatabase().mimeTypeForFile("file" + extension, QMimeDatabase::MatchExtension).name();
    // An unknown extension maps to application/octet-stream, which has no useful default program.
    if (mime.isEmpty() || mime == "application/octet-stream") return false;
    QProcess query;
    // xdg-mime prints the desktop entry id of the default application for that MIME type.
    query.start("xdg-mime", {"query", "default", mime}); // an argument list, never a shell
    // Waits at most 3 seconds. A timeout, a failure to start or a nonzero exit means not found.
    if (!query.waitForFinished(3000) || query.exitCode() != 0) return false;
    const QString desktopId = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // locate searches the application folders. An id with no entry gives an empty path, and the
    // open below fails.
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    QFile file(entry);
    if (desktopId.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QString exec;
    for (QTextStream in(&file); !in.atEnd();) {
        const QString line = in.readLine().trimmed();
        // Takes the first line starting with "Exec=", wherever it is in the file.
        if (line.startsWith("Exec=")) {
            exec = line.mid(5);
            break;
        }
    }
    // splitCommand undoes the quoting, so an empty or blank Exec value leaves no parts and fails.
    QStringList parts = QProcess::splitCommand(exec);
    if (parts.isEmpty()) return false;
    program = parts.takeFirst();
    // A bare program name is looked up on PATH; if it is not found, the result is empty and
    // detection fails.
    if (!program.startsWith('/')) program = QStandardPaths::findExecutable(program);
    if (program.isEmpty()) return false;
    QStringList args;
    bool hasFile = false;
    for (const QString& p : parts) {
        // File and URL codes become a quoted "%1" placeholder. For example, "Exec=editor --new %F"
        // gives params --new "%1", and program becomes editor resolved on PATH.
        if (p == "%f" || p == "%F" || p == "%u" || p == "%U") {
            args << "\"%1\"";
            hasFile = true;
        } else if (!(p.size() == 2 && p.startsWith('%'))) { // other field codes have no meaning here
            // Splitting removed the quotes, so arguments that contain a space are quoted again.
            args << (p.contains(' ') ? '"' + p + '"' : p);
        }
    }
    // With no file code in Exec, the placeholder goes at the end so the file is still passed.
    if (!hasFile) args << "\"%1\"";
    params = args.join(' ');
    return true;
}

class TEditorsPage : public TConfigPage {
public:
    explicit TEditorsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        // The extension picks the desktop default; the name forms object names such as
        // edLDrawEditorProgram.
        Editor(mkLDrawFileEditor, config_.ldrawEditor, ".ldr", "LDraw");
        Editor(mkLDrawSugDBFileEditor, config_.sugDBEditor, ".dat", "SugDB");
    }

private:
    void Editor(int key, TEditorConfig& editor, const char* extension, const char* name) {
        QFormLayout* form = Group(key);
        // Both editors use the same browse title key.
        QLineEdit* program = Path(form, mkProgram, editor.program, false, mkSelectLDrawFileEditor);
        program->setObjectName(QString("ed%1EditorProgram").arg(name));
        QLineEdit* params = new QLineEdit(this);
        params->setObjectName(QString("ed%1EditorParams").arg(name));
        form->addRow(Label(mkProgramParameters), params);
        Bind([params, &editor] { params->setText(ToQt(editor.params)); },
             [params, &editor] {
                 const QString p = params->text().trimmed();
                 // Blank parameters are saved as the quoted "%1" placeholder alone.
                 editor.params = p.isEmpty() ? "\"%1\"" : FromQt(p);
             });
        auto* detect = new QPushButton(this);
        detect->setObjectName(QString("btn%1EditorDetect").arg(name));
        Caption(detect, mkDetect);
        form->addRow(QString(), detect);
        const QString ext = extension;
        // Detect fills both fields; the settings change only when the page is saved on OK.
        connect(detect, &QPushButton::clicked, this, [this, ext, program, params] {
            QString found, foundParams;
            if (DetectEditor(ext, found, foundParams)) {
                // The detected program is an absolute path and is shown in stored form, like a
                // loaded one.
                program->setText(Stored(FromQt(found)));
                params->setText(foundParams);
            } else if (IMessageDialog* d = Platform().dialog) {
                d->Show(KeyText(mkMessage), KeyText(mkNotFound), Buttons({TMsgButton::Ok}));
            }
        });
    }
};

class TSugDBEditorPage : public TConfigPage {
public:
    explicit TSugDBEditorPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        // The SugDB editor page holds just one check box, bound to its default selection hide
        // mode.
        Check(Group(mkOptions), mkPartEditShowSelOnly, config_.sugDBDefSelHideMode);
    }
};

class TPartEditorPage : public TConfigPage {
public:
    explicit TPartEditorPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkOptions);
        // Row i is the edit mode value i, with "none" as row 0.
        EnumChoice(form, mkDefPartEditMode, config_.defPartEditMode,
                   {mkNone, mkPEMDig, mkPEMSugDB, mkPEMPoint, mkPEMBone});
        Check(form, mkPartEditShowSelOnly, config_.partDefSelHideMode);
        Check(form, mkAskForResetAfterSuggestionAccept, config_.askResetAddedSugDB);
    }
};

class TActorEditorPage : public TConfigPage {
public:
    explicit TActorEditorPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* options = Group(mkOptions);
        Check(options, mkShowOri, config_.defShowJointOri);
        Check(options, mkShowSelected, config_.defShowSelected);
        QFormLayout* springs = Group(mkSprings);
        Spin(springs, mkSpringResolution, config_.springResolution, 3, 512)
            ->setObjectName("spSpringResolution");
        Real(springs, mkInnerDiameter, config_.springInnerDiameter, 1, 999, 4)
            ->setObjectName("spSpringInnerDiameter");
        Spin(springs, mkTotalWindings, config_.springTotalWindings, 1, 999)
            ->setObjectName("spSpringTotalWindings");
        Spin(springs, mkStartWindings, config_.springStartWindings, 0, 999)
            ->setObjectName("spSpringStartWindings");
        Spin(springs, mkEndWindings, config_.springEndWindings, 0, 999)->setObjectName("spSpringEndWindings");
        Spin(springs, mkWireResolution, config_.springWireRes, 3, 512)->setObjectName("spSpringWireRes");
        Real(springs, mkWireThickness, config_.springWireThickness, 0.5, 5, 4)
            ->setObjectName("spSpringWireThickness");
        Real(springs, mkRollAngle, config_.springRollAngle, -180, 180, 4)->setObjectName("spSpringRollAngle");
        // Unlike the other colours, the spring wire colour is a plain number in a spin box, not a
        // TColourButton.
        Spin(springs, mkColor, config_.springWireColor, 0, 33554431)->setObjectName("spSpringWireColor");
    }
};

} // namespace

// Each factory returns an unparented page, which the caller takes ownership of.
TConfigPage* NewGraphicsPage(TfrmConfig& dialog) {
    return new TGraphicsPage(dialog);
}
TConfigPage* NewGridPage(TfrmConfig& dialog) {
    return new TGridPage(dialog);
}
TConfigPage* NewOpenGLPage(TfrmConfig& dialog) {
    return new TOpenGLPage(dialog);
}
TConfigPage* NewEditorsPage(TfrmConfig& dialog) {
    return new TEditorsPage(dialog);
}
TConfigPage* NewSugDBEditorPage(TfrmConfig& dialog) {
    return new TSugDBEditorPage(dialog);
}
TConfigPage* NewPartEditorPage(TfrmConfig& dialog) {
    return new TPartEditorPage(dialog);
}
TConfigPage* NewActorEditorPage(TfrmConfig& dialog) {
    return new TActorEditorPage(dialog);
}

} // namespace qv
