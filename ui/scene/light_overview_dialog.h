#pragma once
// The light overview (LightOverview): every light of an animation with its kind and its active, preview
// and POV-Ray flags, and a line comparing the preview lights with the hardware lights of OpenGL.

#include "anim/scene_choices.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace qv {

class TfrmLightOverview : public QDialog {
    Q_OBJECT
public:
    // `hardwareLights`: what the OpenGL context reported, -1 while none has.
    TfrmLightOverview(const TLights& lights, int hardwareLights, QWidget* parent = nullptr);
    QTableWidget* Grid() const { return grid_; }
    QLabel* InfoLine() const { return info_; }
    // The rows as edited (in the lights' order).
    const std::vector<TLightOverviewRow>& Rows() const { return rows_; }

    enum TColumn { colName, colKind, colActive, colPreview, colPovray };

private:
    void CellChanged(int row, int column);
    void ShowInfo();

    std::vector<TLightOverviewRow> rows_;
    int hardwareLights_;
    QTableWidget* grid_ = nullptr;
    QLabel* info_ = nullptr;
};

// Shows the overview of `lights`; OK applies the flags. True on OK.
bool ShowLightOverviewDialog(TLights& lights, QWidget* parent = nullptr);

} // namespace qv
