/*
 * Implements the rigging dialog interface with Qt widgets. File choice goes to the shared file
 * chooser, and the generators go to their own dialogs. The sub-model, bone-point and joint dialogs
 * run modally and write their answers into the caller's request only when accepted. In the
 * bone-point dialog, combo index i in either list names point i of the part, and InstallRigDialogs
 * registers a function-local static instance, so the registered pointer stays valid for the
 * program's life.
 */
#include "ui/rig/rig_dialogs_qt.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "rig/parts.h"
#include "ui/common/file_request_qt.h"
#include "ui/rig/joint_dialog.h"
#include "ui/rig/minifig_dialog.h"
#include "ui/rig/single_part_actor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Text(int key) {
    return QString::fromStdString(KeyText(key));
}

} // namespace

class TBoneEditDialog : public QDialog {
public:
    // The dialog keeps a reference to the request, so the request must outlive it; only accept
    // writes to it, and cancelling leaves its from and to as they were.
    TBoneEditDialog(TBonePointsRequest& request, QWidget* parent) : QDialog(parent), request_(request) {
        setObjectName("BoneEdit");
        setWindowTitle(Text(mkBoneEdit));
        auto* form = new QFormLayout;
        from_ = new QComboBox(this);
        from_->setObjectName("From");
        to_ = new QComboBox(this);
        to_->setObjectName("To");
        const TPartPoints& points = request.part->Points();
        // Both lists get every point in the part's own order, so a combo index equals the point's
        // index in Points(); IndexOf and PointAt rely on this.
        for (int i = 0; i < points.Count(); ++i)
            for (QComboBox* box : {from_, to_})
                box->addItem(QString::fromStdString(points.At(i)->Name()));
        // A null point or one not in the part gives IndexOf -1, which leaves that list without a
        // selection, and PointAt then returns null for it.
        from_->setCurrentIndex(IndexOf(request.from));
        to_->setCurrentIndex(IndexOf(request.to));
        form->addRow(Text(mkFrom), from_);
        form->addRow(Text(mkTo), to_);
        warning_ = new QLabel(this);
        warning_->setObjectName("Warning");
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(warning_);
        layout->addWidget(buttons_);
        connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
        for (QComboBox* box : {from_, to_})
            connect(box, &QComboBox::currentIndexChanged, this, [this] { Check(); });
        // Runs once before any change so the OK button and warning already match the starting
        // pair.
        Check();
    }

    void accept() override {
        request_.from = PointAt(from_->currentIndex());
        request_.to = PointAt(to_->currentIndex());
        QDialog::accept();
    }

private:
    int IndexOf(const TPartPoint* p) const {
        const TPartPoints& points = request_.part->Points();
        for (int i = 0; i < points.Count(); ++i)
            if (points.At(i) == p) return i;
        return -1;
    }
    TPartPoint* PointAt(int i) const {
        const TPartPoints& points = request_.part->Points();
        return i >= 0 && i < points.Count() ? points.At(i) : nullptr;
    }
    // OK is enabled only for bcValid; only bcSamePoint and bcExists show a warning, and any other
    // result disables OK and clears the label.
    void Check() {
        const TBoneCheck check = request_.part->Bones().CheckPoints(
            request_.bone, PointAt(from_->currentIndex()), PointAt(to_->currentIndex()));
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(check == bcValid);
        warning_->setText(check == bcSamePoint ? Text(mkBoneEditMustDiff)
                          : check == bcExists  ? Text(mkBoneEditExists)
                                               : QString());
    }

    TBonePointsRequest& request_;
    QComboBox *from_, *to_;
    QLabel* warning_;
    QDialogButtonBox* buttons_;
};

QDialog* NewBoneEditDialog(TBonePointsRequest& request, QWidget* parent) {
    return new TBoneEditDialog(request, parent);
}

bool TQtRigDialogs::ChooseLDrawFiles(TFileRequest& request) {
    return ChooseFiles(request);
}

bool TQtRigDialogs::ChooseSubModels(TSubModelRequest& request) {
    // A parentless stack dialog; the widgets created below are its children and go with it when
    // the function returns.
    QDialog dialog;
    dialog.setObjectName("SubModels");
    dialog.setWindowTitle(Text(mkSubModels));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("SubModelList");
    for (const std::string& name : request.names) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every sub-model starts checked, so accepting at once picks all of them.
        item->setCheckState(Qt::Checked);
    }
    auto* prefix = new QLineEdit(QString::fromStdString(request.prefix), &dialog);
    prefix->setObjectName("Prefix");
    auto* form = new QFormLayout;
    form->addRow(Text(mkPrefix), prefix);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addLayout(form);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // On cancel the request's picked list and prefix are left untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    request.picked.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            request.picked.push_back(request.names[static_cast<size_t>(i)]);
    request.prefix = prefix->text().toStdString();
    // Accepting with nothing checked still stores the prefix but returns false.
    return !request.picked.empty();
}

bool TQtRigDialogs::ChooseBonePoints(TBonePointsRequest& request) {
    // Without a part no dialog is shown and the request stays as it was.
    if (!request.part) return false;
    TBoneEditDialog dialog(request, nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtRigDialogs::ChooseJoint(TJointRequest& request) {
    TfrmEditJoint dialog(request, nullptr);
    // The caller's request is assigned from the dialog's only when it was accepted and
    // JointRequestComplete holds; otherwise it is left as it was.
    if (dialog.exec() != QDialog::Accepted || !JointRequestComplete(dialog.Request())) return false;
    request = dialog.Request();
    return true;
}

bool TQtRigDialogs::GenerateMiniFig(TQVXPackage& package) {
    return RunMiniFigGenerator(package, nullptr);
}

bool TQtRigDialogs::GenerateSinglePartActor(TQVXPackage& package) {
    return RunSinglePartActorGenerator(package, nullptr);
}

void InstallRigDialogs() {
    // Constructed on the first call only; later calls register the same instance again.
    static TQtRigDialogs dialogs;
    SetRigDialogs(&dialogs);
}

} // namespace qv
