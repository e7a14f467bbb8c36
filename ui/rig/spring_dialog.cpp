/*
 * Edits or creates a spring of an actor, each of its two ends being a joint (or the main part) and
 * a point on that joint's part. The joint and point lists carry object ids as item data, so Joint
 * and Point look the objects up again by id, and id 0 means none. Changing an end's joint refills
 * its point list and rechecks, and Check enables OK only for a usable pair. EditSpring runs the
 * dialog and, on OK, sets the ends on the given spring or on a new one added to the actor.
 */
#include "ui/rig/spring_dialog.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/object_manager.h"
#include "rig/actors.h"
#include "rig/joints.h"
#include "rig/parts.h"
#include "rig/springs.h"
#include "ui/common/qt_platform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

// Case-insensitive order by comparing both names lower-cased.
bool NameLess(const std::string& a, const std::string& b) {
    return LowerCase(a) < LowerCase(b);
}

} // namespace

TfrmEditSpring::TfrmEditSpring(TActor& actor, TSpring* spring, QWidget* parent)
    : QDialog(parent), actor_(actor) {
    setObjectName("TfrmEditSpring");
    setWindowTitle(Text(mkSpring));
    auto* layout = new QVBoxLayout(this);
    std::vector<TJoint*> joints = actor.AllJoints();
    std::sort(joints.begin(), joints.end(),
              [](TJoint* a, TJoint* b) { return NameLess(a->Name(), b->Name()); });
    for (int end = 0; end < 2; ++end) {
        auto* group = new QGroupBox(Text(end == 0 ? mkFrom : mkTo), this);
        auto* form = new QFormLayout(group);
        // References into the arrays, so the boxes made below are stored for end 0 (From) and end
        // 1 (To).
        QComboBox*& jointBox = joints_[static_cast<size_t>(end)];
        QComboBox*& pointBox = points_[static_cast<size_t>(end)];
        jointBox = new QComboBox(group);
        jointBox->setObjectName(end == 0 ? "FromJoint" : "ToJoint");
        pointBox = new QComboBox(group);
        pointBox->setObjectName(end == 0 ? "FromPoint" : "ToPoint");
        // The main part first, then the joints by name; each entry carries its joint's id.
        jointBox->addItem("[" + Text(mkMainPart) + "]", QVariant::fromValue<qulonglong>(0));
        for (TJoint* j : joints)
            jointBox->addItem(ToQt(j->Name()), QVariant::fromValue<qulonglong>(TObjectHandle(j).Id()));
        form->addRow(Text(mkJoint), jointBox);
        form->addRow(Text(mkPoint), pointBox);
        layout->addWidget(group);

        // For an existing spring each end's names come from its linked joint and point when set,
        // else from its stored names; for a new spring they stay empty, which selects the main
        // part and the first point.
        std::string jointName, pointName;
        if (spring) {
            const TSpringEnd& e = end == 0 ? spring->From() : spring->To();
            jointName = e.Joint() ? e.Joint()->Name() : e.jointName;
            pointName = e.Point() ? e.Point()->Name() : e.pointName;
        }
        int index = 0;
        // Starts at 1 to skip the main-part entry; with duplicate names the last match wins, and
        // no match keeps the main part.
        for (int i = 1; i < jointBox->count() && !jointName.empty(); ++i)
            if (SameText(FromQt(jointBox->itemText(i)), jointName)) index = i;
        jointBox->setCurrentIndex(index);
        FillPoints(end, pointName);
        // A new joint drops the earlier point choice, so the first point of the new part is
        // selected.
        connect(jointBox, &QComboBox::currentIndexChanged, this, [this, end] {
            FillPoints(end, {});
            Check();
        });
        connect(pointBox, &QComboBox::currentIndexChanged, this, [this] { Check(); });
    }
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Cancel)->setText(Text(mkCancel));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    Check();
}

TJoint* TfrmEditSpring::Joint(int end) const {
    const QComboBox* box = joints_[static_cast<size_t>(end)];
    const auto id = box->currentData().toULongLong();
    // The main-part entry's id 0 gives null without a lookup; an object that is not a joint also
    // gives null through the cast.
    return id ? dynamic_cast<TJoint*>(FindObjectById(id)) : nullptr;
}

TPartPoint* TfrmEditSpring::Point(int end) const {
    const QComboBox* box = points_[static_cast<size_t>(end)];
    const auto id = box->currentData().toULongLong();
    return id ? dynamic_cast<TPartPoint*>(FindObjectById(id)) : nullptr;
}

// The points of the chosen joint's part (or of the main part), sorted; `wanted` is pre-selected when
// found, else the first.
void TfrmEditSpring::FillPoints(int end, const std::string& wanted) {
    QComboBox* box = points_[static_cast<size_t>(end)];
    // Blocked so the clear and refill fire no index change or Check midway; the callers run Check
    // afterwards.
    const QSignalBlocker block(box);
    box->clear();
    TJoint* joint = Joint(end);
    const TPart* part = joint ? joint->ToPart() : actor_.MainPart();
    // With no part the list stays empty, Point returns null, and OK stays off.
    if (!part) return;
    auto list = part->Points().ListPoints();
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
    int index = 0;
    for (const auto& [name, point] : list) {
        // The count before adding is the index the new item gets; with duplicate names the last
        // match wins.
        if (!wanted.empty() && SameText(name, wanted)) index = box->count();
        box->addItem(ToQt(name), QVariant::fromValue<qulonglong>(TObjectHandle(point).Id()));
    }
    // An empty list gets no selection (-1) rather than index 0.
    box->setCurrentIndex(box->count() ? index : -1);
}

bool TfrmEditSpring::OkEnabled() const {
    return buttons_->button(QDialogButtonBox::Ok)->isEnabled();
}

// Both points chosen, and not one joint's same point at both ends.
void TfrmEditSpring::Check() {
    TPartPoint *a = Point(0), *b = Point(1);
    // The same point at both ends is allowed only on different joints; e.g. the main part at both
    // ends (both joints null) with one point leaves OK disabled.
    const bool ok = a && b && !(Joint(0) == Joint(1) && a == b);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

TSpring* EditSpring(TActor& actor, TSpring* spring, QWidget* parent) {
    TfrmEditSpring dialog(actor, spring, parent);
    // Besides acceptance, OK must still be enabled when the dialog closes.
    if (dialog.exec() != QDialog::Accepted || !dialog.OkEnabled()) return nullptr;
    TJoint *fromJoint = dialog.Joint(0), *toJoint = dialog.Joint(1);
    TPartPoint *fromPoint = dialog.Point(0), *toPoint = dialog.Point(1);
    // A new spring is added only after acceptance, so cancelling never leaves an empty spring on
    // the actor.
    TSpring& s = spring ? *spring : actor.Springs().AddSpring();
    s.SetEnds(fromJoint, fromPoint, toJoint, toPoint);
    return &s;
}

} // namespace qv
