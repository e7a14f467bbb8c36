// The animation pages: defaults of new animations and their objects, control panels, monitors, exports
// and sequences.
#include "app/config.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"
#include "ui/export/povray_pages.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace qv {

namespace {

// Holds the defaults of new animations: aspect ratio and frames per second. The preset list and
// the aspect spin box keep each other in step, and only the spin box is bound to a setting.
class TAnimationPage : public TConfigPage {
public:
    explicit TAnimationPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkAnimation);
        QDoubleSpinBox* aspect = Real(form, mkDefAspect, config_.defAspectRatio, 0.5, 5, 2);
        auto* presets = new QComboBox(this);
        presets->setObjectName("cbAspectPresets");
        form->addRow(Label(mkSelectAspectRatio), presets);
        // Runs once now and again on every recaption. clear() drops the selection, so the current
        // row is saved first and put back afterwards. This works because the rows are rebuilt from
        // the same AspectPresets() list in the same order.
        Captioned([this, presets] {
            const int current = presets->currentIndex();
            presets->clear();
            // Each entry reads as the preset's list name, " - " and its description.
            for (const TAspectPreset& p : config_.AspectPresets())
                presets->addItem(ToQt(p.listName + " - " + p.description));
            presets->setCurrentIndex(current);
        });
        // A preset fills in its value; a typed value selects the preset it equals.
        connect(presets, &QComboBox::activated, this, [this, aspect](int i) {
            // activated is emitted only when the user picks a row, not by setCurrentIndex. When
            // this handler sets the spin value and the valueChanged handler below then selects a
            // row, it does not call back into here. Row i is looked up in the same AspectPresets()
            // list that built the combo.
            aspect->setValue(config_.AspectPresets()[static_cast<size_t>(i)].value);
        });
        connect(aspect, &QDoubleSpinBox::valueChanged, this,
                [this, presets](double v) { presets->setCurrentIndex(config_.FindAspectPreset(v)); });
        // Frames per second, from 1 to 1000; Spin clamps a stored value outside that range when it
        // loads it.
        Spin(form, mkDefFPS, config_.defFPS, 1, 1000);
    }
};

// Cameras, lights, variables and characters.
class TObjectsPage : public TConfigPage {
public:
    explicit TObjectsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* cameras = Group(mkCameras);
        // The camera kind choice below is shifted by one. A stored kind of 2 shows row 1, and
        // picking row 0 stores kind 1. A stored kind of 0 gives row -1, which Choice saves as row
        // 0 and so as kind 1.
        Check(cameras, mkAutoCreateForNewAni, config_.cameraAutoCreate);
        // "None" is not a kind to create, so the list starts at first-person.
        Choice(
            cameras, mkAutoCreateKind, [this] { return static_cast<int>(config_.cameraAutoCreateKind) - 1; },
            [this](int i) { config_.cameraAutoCreateKind = static_cast<TCameraKind>(i + 1); },
            {mkCamKindFP, mkCamKindTP, mkCamKindAdv});
        Check(cameras, mkInitToRestValues, config_.cameraDefInitToRest);
        QFormLayout* lights = Group(mkLights);
        Check(lights, mkAutoCreateForNewAni, config_.lightAutoCreate);
        // Unlike the camera kinds, light kinds map one to one: row i is the enumeration value i.
        EnumChoice(lights, mkAutoCreateKind, config_.lightAutoCreateKind,
                   {mkLightKindDirectional, mkLightKindPoint, mkLightKindSpot});
        Check(lights, mkInitToRestValues, config_.lightDefInitToRest);
        // Variables and characters each get a group holding a single check box.
        Check(Group(mkVariables), mkInitToRestValues, config_.variableDefInitToRest);
        Check(Group(mkCharacters), mkInitToRestValues, config_.characterDefInitToRest);
    }
};

// Defaults for the control panels of new animations: auto-creation, tag colour and whether
// disabled controls are calculated.
class TCtrlPanelsPage : public TConfigPage {
public:
    explicit TCtrlPanelsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkCtrlPanels);
        Check(form, mkAutoCreateForNewAni, config_.ctrlPanelAutoCreate);
        Colour(form, mkDefaultTagColor, config_.defTagColor);
        Check(form, mkCalculateDisabledControls, config_.calcDisabled);
    }
};

// Defaults for camera monitors: auto-creation and three colours, each edited with a TColourButton.
class TMonitorsPage : public TConfigPage {
public:
    explicit TMonitorsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkMonitors);
        Check(form, mkAutoCreateForNewAni, config_.camMonAutoCreate);
        Colour(form, mkBackgroundColor, config_.camMonBackgroundColor);
        Colour(form, mkActiveViewPort, config_.camMonActiveRectColor);
        Colour(form, mkFrame, config_.camMonActiveAreaFrameColor);
    }
};

// ---- Exports ----

class TExportPage : public TConfigPage {
public:
    using TConfigPage::TConfigPage;

protected:
    // Row order must match the TExportRange values, because EnumChoice stores the row index as the
    // value.
    void Range(QFormLayout* form, TExportRange& range) {
        EnumChoice(form, mkExportRange, range,
                   {mkExportWholeAnimation, mkExportCurrentInterval, mkExportCurrentEnvironment});
    }
    // Same rule as Range: the rows are the TOverwriteMode values in order.
    void Overwrite(QFormLayout* form, TOverwriteMode& mode) {
        EnumChoice(form, mkOverwriteMode, mode,
                   {mkConfirmOverwrite, mkSilentOverwrite, mkClearTargetDirectory});
    }
};

// Holds the GIF and BMP frame-buffer exports, each in its own group.
class TFrameBufferExportPage : public TExportPage {
public:
    explicit TFrameBufferExportPage(TfrmConfig& dialog) : TExportPage(dialog) {
        QFormLayout* gif = Group(mkFrameBufferGIFExport);
        Range(gif, config_.gifExportRange);
        Text(gif, mkFileName, config_.gifFileName);
        Check(gif, mkLoop, config_.gifLoop);
        Check(gif, mkAskBeforeOverwrite, config_.gifAskOverwrite);
        QFormLayout* bmp = Group(mkFrameBufferBMPExport);
        Range(bmp, config_.bmpExportRange);
        // A plain text field, not Path. The directory is stored exactly as typed, with no
        // conversion to or from the stored form.
        Text(bmp, mkDirectory, config_.bmpDir);
        Text(bmp, mkFramePrefix, config_.bmpPrefix);
        Overwrite(bmp, config_.bmpOverwriteMode);
    }
};

// Holds the LDR export settings. The MPD name is edited as plain text, like the directory and
// prefix.
class TLDRExportPage : public TExportPage {
public:
    explicit TLDRExportPage(TfrmConfig& dialog) : TExportPage(dialog) {
        QFormLayout* form = Group(mkLDRExport);
        Range(form, config_.ldrExportRange);
        Text(form, mkDirectory, config_.ldrDir);
        Text(form, mkFramePrefix, config_.ldrPrefix);
        Overwrite(form, config_.ldrOverwriteMode);
        Check(form, mkCreateMPD, config_.ldrDoMPD);
        Text(form, mkMPDFileName, config_.ldrMPDName);
        Check(form, mkOnlyPutFramesInMPD, config_.ldrOnlyFramesInMPD);
        Check(form, mkRotateToCameraView, config_.ldrRotateToCam);
        // Rows 0 to 3 are the values of the location filter, in this order.
        EnumChoice(form, mkLDrawFileCopy, config_.ldrLocationFilter,
                   {mkAll, mkCopyNonOffLibLDrawFiles, mkCopyNonLibLDrawFiles, mkCopyNonSearchLDrawFiles});
    }
};

// "w, h, w, h" and back; false when the text is not a list of pairs of positive numbers.
QString PicDimsText(const std::vector<std::pair<int32_t, int32_t>>& dims) {
    // Flattens the pairs into one list, so {(640,480),(800,600)} gives "640, 480, 800, 600". An
    // empty list gives an empty string.
    QStringList parts;
    for (const auto& [w, h] : dims)
        parts << QString::number(w) << QString::number(h);
    return parts.join(", ");
}

bool ParsePicDims(const QString& text, std::vector<std::pair<int32_t, int32_t>>& dims) {
    // Splits on any run of commas and whitespace and skips empty pieces. "640,480  800 600" gives
    // four parts, while "640x480" gives one part and is rejected as odd. An empty text gives no
    // parts and succeeds with an empty list.
    const QStringList parts = text.split(QRegularExpression("[,\\s]+"), Qt::SkipEmptyParts);
    if (parts.size() % 2 != 0) return false;
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = 0; i < parts.size(); i += 2) {
        bool okW = false, okH = false;
        const int w = parts[i].toInt(&okW), h = parts[i + 1].toInt(&okH);
        // A non-integer, zero or negative entry rejects the whole text.
        if (!okW || !okH || w <= 0 || h <= 0) return false;
        out.emplace_back(w, h);
    }
    // The caller's list is replaced only after every pair has parsed, so a failure leaves it
    // untouched.
    dims = std::move(out);
    return true;
}

class TPOVExportPage : public TConfigPage {
public:
    // Holds the POV-Ray program path with a detect button, and the picture sizes as a free-text
    // list.
    explicit TPOVExportPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkPOVRayExport);
        QLineEdit* program =
            Path(form, mkEXELocation, config_.povrayExe, false, mkSelectPovrayMainEXELocation);
        program->setObjectName("edPovrayExe");
        auto* detect = new QPushButton(this);
        detect->setObjectName("btnPovrayDetect");
        Caption(detect, mkDetect);
        form->addRow(QString(), detect);
        // Detect only fills the field, in stored form. The setting itself changes when the page is
        // saved on OK. When nothing is found, a message is shown only if the platform provides a
        // dialog.
        connect(detect, &QPushButton::clicked, this, [this, program] {
            const std::string found = TConfig::FindPovray();
            if (!found.empty())
                program->setText(Stored(found));
            else if (IMessageDialog* d = Platform().dialog)
                d->Show(KeyText(mkMessage), KeyText(mkNotFound), Buttons({TMsgButton::Ok}));
        });
        auto* dims = new QLineEdit(this);
        dims->setObjectName("edPicDims");
        form->addRow(Label(mkPictureDimensions), dims);
        // A list that does not read as pairs keeps the sizes it had.
        Bind([this, dims] { dims->setText(PicDimsText(config_.povPicDims)); },
             [this, dims] { ParsePicDims(dims->text(), config_.povPicDims); });
    }
};

// One page of the POV-Ray options, bound to the options the dialog keeps for all five.
class TPovOptionsConfigPage : public TConfigPage {
public:
    // NewPovrayPage builds page `index` over the options the dialog keeps. Every such page edits
    // that one shared object, and the first call to PovrayOptions reads it from the settings.
    TPovOptionsConfigPage(TfrmConfig& dialog, int index) : TConfigPage(dialog) {
        TPovPageContext context;
        context.config = &config_;
        page_ = NewPovrayPage(index, dialog.PovrayOptions(), context, this);
        Root()->addWidget(page_);
    }
    // This constructor registers no bindings of its own, so the base call runs only what was
    // bound, then the wrapped page loads.
    void Load() override {
        TConfigPage::Load();
        page_->Load();
    }
    // Base bindings first, then the wrapped page writes its controls into the shared options,
    // which the dialog writes back on OK.
    void Save() override {
        TConfigPage::Save();
        page_->Save();
    }

private:
    TPovOptionsPage* page_ = nullptr;
};

// Holds sequence defaults. The length allows up to 86,400,000 ms, that is 24 hours; the time step
// is kept between 50 and 10,000 ms.
class TSeqsPage : public TConfigPage {
public:
    explicit TSeqsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkSeqs);
        Check(form, mkAutoCreateForNewAni, config_.seqAutoCreate);
        Spin(form, mkAutoCreateNrOfChannels, config_.seqDefNrOfChannels, 1, 1000);
        Spin(form, mkDefaultSeqLength, config_.seqDefLength, 1, 86400000)->setSuffix(" ms");
        QSpinBox* step = Spin(form, mkDefaultTimeStep, config_.seqDefTimeStep, 50, 10000);
        step->setObjectName("spSeqDefTimeStep");
        step->setSuffix(" ms");
    }
};

// Holds scripting options; the maximum run time is limited to 10 to 2000 in the spin box.
class TScriptingPage : public TConfigPage {
public:
    explicit TScriptingPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkScripting);
        Check(form, mkShowDlgOnSucScriptTest, config_.reportSucTestRun);
        Check(form, mkDumpScriptCommands2Log, config_.dumpCommands2Log);
        Spin(form, mkMaxRuntime, config_.maxRunTime, 10, 2000)->setObjectName("spMaxRunTime");
    }
};

} // namespace

// Each factory returns a page with no parent, since TConfigPage constructs its QWidget with
// nullptr; the caller takes ownership.
TConfigPage* NewAnimationPage(TfrmConfig& dialog) {
    return new TAnimationPage(dialog);
}
TConfigPage* NewObjectsPage(TfrmConfig& dialog) {
    return new TObjectsPage(dialog);
}
TConfigPage* NewCtrlPanelsPage(TfrmConfig& dialog) {
    return new TCtrlPanelsPage(dialog);
}
TConfigPage* NewMonitorsPage(TfrmConfig& dialog) {
    return new TMonitorsPage(dialog);
}
TConfigPage* NewFrameBufferExportPage(TfrmConfig& dialog) {
    return new TFrameBufferExportPage(dialog);
}
TConfigPage* NewLDRExportPage(TfrmConfig& dialog) {
    return new TLDRExportPage(dialog);
}
TConfigPage* NewPOVExportPage(TfrmConfig& dialog) {
    return new TPOVExportPage(dialog);
}
// The five options pages pass indices 0 to 4 to NewPovrayPage, in the order conversion, include,
// quality, render and launch.
TConfigPage* NewPovConversionConfigPage(TfrmConfig& dialog) {
    return new TPovOptionsConfigPage(dialog, 0);
}
TConfigPage* NewPovIncludeConfigPage(TfrmConfig& dialog) {
    return new TPovOptionsConfigPage(dialog, 1);
}
TConfigPage* NewPovQualityConfigPage(TfrmConfig& dialog) {
    return new TPovOptionsConfigPage(dialog, 2);
}
TConfigPage* NewPovRenderConfigPage(TfrmConfig& dialog) {
    return new TPovOptionsConfigPage(dialog, 3);
}
TConfigPage* NewPovLaunchConfigPage(TfrmConfig& dialog) {
    return new TPovOptionsConfigPage(dialog, 4);
}
TConfigPage* NewSeqsPage(TfrmConfig& dialog) {
    return new TSeqsPage(dialog);
}
TConfigPage* NewScriptingPage(TfrmConfig& dialog) {
    return new TScriptingPage(dialog);
}

} // namespace qv
