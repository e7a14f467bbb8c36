/*
 * Collects a TJointRequest through combo boxes for parts and points and six freedom check boxes.
 * Each box is tied to one request field through PartField or PointField. A point box lists the
 * points of the part chosen in its paired part field. A user change writes that field, lets
 * PreselectAfter adjust the dependent choices, then Fill rebuilds every list from the request and
 * Check enables OK only for a complete request. filling_ mutes the change handler while Fill
 * repopulates.
 */
#include "ui/rig/joint_dialog.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "rig/parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

using F = TJointField;

QString Text(int key) {
    return QString::fromStdString(KeyText(key));
}

// The four part fields; every other field is a point field.
bool IsPartField(F f) {
    return f == F::MainPart || f == F::FromPart || f == F::InsertPart || f == F::ToPart;
}

struct TFieldDesc {
    F field;
    const char* name;
    QString caption;
};

// The fallback after the switch covers values outside the listed enumerators.
int CaptionOf(TJointDialogMode mode) {
    switch (mode) {
    case TJointDialogMode::SelectMainPart:
        return mkSelectActorMainpart;
    case TJointDialogMode::InsertMainPart:
        return mkInsertMainpart;
    case TJointDialogMode::EditMainPart:
        return mkEditMainpart;
    case TJointDialogMode::AppendJoint:
        return mkAppendJoint;
    case TJointDialogMode::InsertJoint:
        return mkInsertJoint;
    case TJointDialogMode::EditJoint:
        return mkEditJoint;
    }
    return mkEditJoint;
}

} // namespace

TfrmEditJoint::TfrmEditJoint(const TJointRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName("TfrmEditJoint");
    setWindowTitle(Text(CaptionOf(request.mode)));
    // The parts offered stay fixed for the dialog's lifetime.
    parts_ = JointChoiceParts(request_);
    // Row order of the form; name becomes the box's object name, through which the box can be
    // looked up.
    const TFieldDesc fields[] = {
        {F::MainPart, "MainPart", Text(mkMainPart)},
        {F::Centre, "Centre", Text(mkCenterPoint)},
        {F::FromPart, "FromPart", Text(mkFrom) + " " + Text(mkPart)},
        {F::FromPoint, "FromPoint", Text(mkFromPoint)},
        {F::InsertPart, "InsertPart", Text(mkInsert) + " " + Text(mkPart)},
        {F::InsertFrom, "InsertFrom", Text(mkInsert) + " " + Text(mkToPoint)},
        {F::InsertTo, "InsertTo", Text(mkInsert) + " " + Text(mkFromPoint)},
        {F::ToPart, "ToPart", Text(mkToPart)},
        {F::ToPoint, "ToPoint", Text(mkToPoint)},
    };
    auto* form = new QFormLayout;
    for (const TFieldDesc& d : fields) {
        auto* box = new QComboBox(this);
        box->setObjectName(d.name);
        box->setMinimumWidth(220);
        // Every field gets a box, even a hidden one, so boxes_ and Fill always cover all nine
        // fields. Hidden boxes are never connected, so only Fill changes them.
        boxes_[d.field] = box;
        if (!JointFieldShown(request_.mode, d.field)) {
            box->hide();
            continue;
        }
        // Disabled when the mode fixes the field, and for the To part also when the request sets
        // keepToPart. A disabled box still shows its value.
        box->setEnabled(!JointFieldFixed(request_.mode, d.field) &&
                        !(d.field == F::ToPart && request_.keepToPart));
        form->addRow(d.caption, box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, f = d.field] { Changed(f); });
    }
    auto* axes = new QGroupBox(Text(mkEnabledAxis), this);
    auto* axesForm = new QFormLayout(axes);
    const char* names[] = {"AngleX", "AngleY", "AngleZ", "MoveX", "MoveY", "MoveZ"};
    // Two rows of three: row 0 gives k = 0..2 (angles) and row 1 gives k = 3..5 (movement). For
    // example, row 1 and i = 2 give k = 5, "MoveZ".
    for (int row = 0; row < 2; ++row) {
        auto* line = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) {
            const auto k = static_cast<size_t>(row * 3 + i);
            // "XYZ"[i] picks the axis letter for the box's text.
            auto* check = new QCheckBox(QString("XYZ"[i]), axes);
            check->setObjectName(names[k]);
            check->setChecked(request_.freedom[k]);
            // Freedom goes straight into the request, without Fill or Check.
            connect(check, &QCheckBox::toggled, this, [this, k](bool on) { request_.freedom[k] = on; });
            freedom_[k] = check;
            line->addWidget(check);
        }
        axesForm->addRow(Text(row == 0 ? mkAngles : mkMovement), line);
    }
    warning_ = new QLabel(this);
    warning_->setObjectName("Warning");
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(axes);
    layout->addWidget(warning_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fill first puts the request's choices in the lists, then Check sets OK and the warning for
    // them.
    Fill();
    Check();
}

// Returns a reference so that assigning writes into request_. The default branch maps every other
// field to toPart, so callers pass only part fields.
TPart*& TfrmEditJoint::PartField(F f) {
    switch (f) {
    case F::MainPart:
        return request_.mainPart;
    case F::FromPart:
        return request_.fromPart;
    case F::InsertPart:
        return request_.insertPart;
    default:
        return request_.toPart;
    }
}

// Reference into request_ as well; the default branch maps every other field to toPoint.
TPartPoint*& TfrmEditJoint::PointField(F f) {
    switch (f) {
    case F::Centre:
        return request_.centre;
    case F::FromPoint:
        return request_.fromPoint;
    case F::InsertFrom:
        return request_.insertFrom;
    case F::InsertTo:
        return request_.insertTo;
    default:
        return request_.toPoint;
    }
}

// The points a point list offers: those of the part chosen beside it.
std::vector<TPartPoint*> TfrmEditJoint::PointsOf(F f) const {
    // Pairs each point field with its part: Centre with the main part, FromPoint with the From
    // part, both insert points with the insert part, and the rest with the To part. For example,
    // InsertTo lists the insert part's points. Only Centre passes true to JointChoicePoints.
    const TPart* part = f == F::Centre                             ? request_.mainPart
                        : f == F::FromPoint                        ? request_.fromPart
                        : (f == F::InsertFrom || f == F::InsertTo) ? request_.insertPart
                                                                   : request_.toPart;
    return JointChoicePoints(part, f == F::Centre);
}

// Every list from the choices (a part's point list follows the part).
void TfrmEditJoint::Fill() {
    // clear, addItem and setCurrentIndex all emit currentIndexChanged; filling_ makes Changed
    // ignore those signals.
    filling_ = true;
    for (auto& [f, box] : boxes_) {
        box->clear();
        // Stays -1, which shows no selection, when the field is null or its value isn't in the
        // list.
        int current = -1;
        if (IsPartField(f)) {
            for (size_t i = 0; i < parts_.size(); ++i) {
                box->addItem(QString::fromStdString(parts_[i]->GetName()));
                if (parts_[i] == PartField(f)) current = static_cast<int>(i);
            }
        } else {
            const std::vector<TPartPoint*> points = PointsOf(f);
            for (size_t i = 0; i < points.size(); ++i) {
                box->addItem(QString::fromStdString(points[i]->Name()));
                if (points[i] == PointField(f)) current = static_cast<int>(i);
            }
        }
        box->setCurrentIndex(current);
    }
    filling_ = false;
}

void TfrmEditJoint::Changed(F f) {
    if (filling_) return;
    // at() finds every field, because the constructor creates a box for each one.
    const int i = boxes_.at(f)->currentIndex();
    if (IsPartField(f)) {
        // An index outside the list, such as -1 from an emptied box, stores nullptr.
        PartField(f) =
            i >= 0 && i < static_cast<int>(parts_.size()) ? parts_[static_cast<size_t>(i)] : nullptr;
    } else {
        const std::vector<TPartPoint*> points = PointsOf(f);
        PointField(f) =
            i >= 0 && i < static_cast<int>(points.size()) ? points[static_cast<size_t>(i)] : nullptr;
    }
    // A new part chooses its points again, and whatever depends on them follows.
    PreselectAfter(request_, f);
    // After PreselectAfter, rebuilding every list makes point boxes follow a newly chosen part.
    Fill();
    Check();
}

bool TfrmEditJoint::OkEnabled() const {
    // Reads the button state that Check last set.
    return buttons_->button(QDialogButtonBox::Ok)->isEnabled();
}

void TfrmEditJoint::Check() {
    const bool complete = JointRequestComplete(request_);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(complete);
    // An empty text clears the warning once the request is complete.
    warning_->setText(complete ? QString() : Text(mkAllFieldsAreMandatory));
}

} // namespace qv
