/*
 * Builds the sequence window's wizard menu: one command for each action wizard kind, with its look
 * taken from AniWizardLook, and one channel wizard command. Each command runs its dialog modally
 * on the sequence shown in the window's panel. After an accepted dialog the window refreshes its
 * content and selects what was made.
 */
#include "ui/wizards/sequence_wizard_menu.h"

#include "anim/action_wizard.h"
#include "anim/sequences.h"
#include "app/message_keys.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/wizards/action_wizard_dialog.h"
#include "ui/wizards/channel_wizard_dialog.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace qv {

QMenu* BuildSequenceWizardMenu(TFrmeSequenceWindow& window, const TSequenceWizardMenuHooks& hooks) {
    auto* menu = new QMenu(&window);
    menu->setObjectName("wizardMenu");
    // The window can be destroyed while a modal dialog runs, so the lambdas hold a guarded pointer
    // and check it again after exec.
    QPointer<TFrmeSequenceWindow> self(&window);
    // The hook is copied into each lambda and called only when a command runs, so each run asks
    // for the current workspace.
    auto workspace = hooks.workspace;
    for (TAniWizardKind kind : {TAniWizardKind::Init, TAniWizardKind::BinInit, TAniWizardKind::MoveTo}) {
        const TAniWizardLook look = AniWizardLook(kind);
        QAction* a = hooks.newCommand(look.command, look.captionKey, look.hintKey, look.image);
        QObject::connect(a, &QAction::triggered, &window, [self, kind, workspace] {
            TSequence* sequence = self ? self->Panel()->Sequence() : nullptr;
            if (!sequence) return;
            TFrmAniActionWizard dialog(kind, *sequence, self->Panel()->Selection().channel,
                                       workspace ? workspace() : nullptr, self);
            if (dialog.exec() != QDialog::Accepted || !self) return;
            self->RefreshContent();
            const TAniWizardResult& r = dialog.Result();
            // The reference action is preferred, then the first created action. It is selected
            // only when it lies in the panel's sequence.
            TAniAction* shown = r.reference ? r.reference : r.actions.empty() ? nullptr : r.actions.front();
            if (shown && shown->GetSequence() == sequence) self->Panel()->SelectAction(shown);
        });
        menu->addAction(a);
    }
    menu->addSeparator();
    QAction* channels = hooks.newCommand("actChWiz", mkNewChannelsWizard, -1, "RC_24_SEQNEWWIZ");
    QObject::connect(channels, &QAction::triggered, &window, [self, workspace] {
        TSequence* sequence = self ? self->Panel()->Sequence() : nullptr;
        if (!sequence) return;
        TFrmNewSequenceWizard dialog(nullptr, sequence, workspace ? workspace() : nullptr, self);
        if (dialog.exec() != QDialog::Accepted || !self) return;
        self->RefreshContent();
        // Selects the first channel made, if any.
        if (!dialog.Result().channels.empty()) self->Panel()->SelectChannel(dialog.Result().channels.front());
    });
    menu->addAction(channels);
    return menu;
}

} // namespace qv
