// The bone-points dialog: OK only for a valid pair of points, with the warnings for the others.

#include "app/message_keys.h"
#include "model/object_data.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/parts.h"
#include "rig/rig_classes.h"
#include "ui/rig/rig_dialogs_qt.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace qv {

TEST(BoneEditDialogTest, OkIsEnabledOnlyForAValidPairAndTheChoiceIsReturned) {
    RegisterRigClasses();
    TPackageManager manager;
    TQVXPackage& package = manager.NewPackageIn(false);
    // Parts container of the new package, reached through its standard container slot.
    auto& parts = *dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
    TPart& part = parts.AddPart("/nowhere/brick.dat");
    TPartPoint& a = part.Points().AddPoint("A", {}, false);
    TPartPoint& b = part.Points().AddPoint("B", {0, 10, 0}, false);
    TPartPoint& c = part.Points().AddPoint("C", {0, 20, 0}, true);
    // The bone from A to B makes that pair invalid in the dialog.
    ASSERT_NE(part.Bones().AddBone(&a, &b), nullptr);

    // The request starts with the same point at both ends. So the dialog opens with OK disabled
    // and the must-differ warning.
    TBonePointsRequest request{.part = &part, .from = &a, .to = &a};
    std::unique_ptr<QDialog> dialog(NewBoneEditDialog(request, nullptr));
    auto* from = dialog->findChild<QComboBox*>("From");
    auto* to = dialog->findChild<QComboBox*>("To");
    auto* warning = dialog->findChild<QLabel*>("Warning");
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(from && to && warning && ok);
    // The From list holds all three points of the part.
    EXPECT_EQ(from->count(), 3);

    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(warning->text().toStdString(), KeyText(mkBoneEditMustDiff));
    // Index 1 is B, which gives the pair A-B that already has a bone.
    to->setCurrentIndex(1); // A - B already has a bone
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(warning->text().toStdString(), KeyText(mkBoneEditExists));
    // Index 2 is C, and A-C has no bone, so OK is enabled and the warning is cleared.
    to->setCurrentIndex(2);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(warning->text().isEmpty());
    ok->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Accepting writes the chosen points back into the request.
    EXPECT_EQ(request.from, &a);
    EXPECT_EQ(request.to, &c);
}

} // namespace qv
