// The object panel of a workspace window: the object tree kept in step with the object tree, and the
// current object's name, commands, inspector, information and note.
#include "anim/animation.h"
#include "app/message_keys.h"
#include "app/resource_manager.h"
#include "model/object_data.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "ui/common/property_inspector.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/input/tablet_studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace qv {

namespace {

// Nodes store the object's id rather than its pointer, so a node is resolved to its object only
// through FindObjectById.
constexpr int kObjectRole = Qt::UserRole;

} // namespace

// ---- Nodes ------------------------------------------------------------------------------------------------

TQVXObject* TFrmWorkSpace::ObjectOfNode(const QTreeWidgetItem* node) const {
    return node ? FindObjectById(node->data(0, kObjectRole).toULongLong()) : nullptr;
}

// Walks every node in pre-order and returns the first one with the object's id. A null object
// gives null.
QTreeWidgetItem* TFrmWorkSpace::NodeOf(const TQVXObject* object) const {
    if (!object) return nullptr;
    const qulonglong id = object->Id();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kObjectRole).toULongLong() == id) return *it;
    return nullptr;
}

void TFrmWorkSpace::UpdateNode(QTreeWidgetItem* node, TQVXObject& object) {
    node->setText(0, ToQt(object.GetName()));
    node->setData(0, kObjectRole, static_cast<qulonglong>(object.Id()));
    const TObjectStatus status = object.GetStatus();
    // The icon and tooltip are filled only for an object whose status is not ok; an ok object gets
    // neither.
    node->setIcon(0, !status.ok && ResourceManager
                         ? QIcon(ListPixmap(ResourceManager->StateImages(),
                                            ResourceManager->ImageIndex(status.stateImage)))
                         : QIcon());
    node->setToolTip(0, status.ok ? QString() : ToQt(KeyText(status.messageKey)));
}

// Nodes are reused by position: node i is rewritten for list[i] even if it showed another object
// before. For example, with 5 existing children and 3 objects, nodes 0 to 2 are updated and nodes
// 4, then 3, are deleted. The stable sort keeps the given order among names that differ only in
// case.
void TFrmWorkSpace::SyncNodes(QTreeWidgetItem* parent, const std::vector<TQVXObject*>& objects, bool sorted) {
    std::vector<TQVXObject*> list = objects;
    if (sorted)
        std::stable_sort(list.begin(), list.end(), [](TQVXObject* a, TQVXObject* b) {
            return QString::compare(ToQt(a->GetName()), ToQt(b->GetName()), Qt::CaseInsensitive) < 0;
        });
    // Existing nodes are reused in order; surplus ones go, missing ones are appended.
    for (size_t i = 0; i < list.size(); ++i) {
        QTreeWidgetItem* node = static_cast<int>(i) < parent->childCount()
                                    ? parent->child(static_cast<int>(i))
                                    : new QTreeWidgetItem(parent);
        TQVXObject& o = *list[i];
        UpdateNode(node, o);
        std::vector<TQVXObject*> children;
        o.ListChildren(children);
        SyncNodes(node, children, o.SortChildren());
        // Expansion is reset from the object's per-workspace state on every sync, so only
        // expansion recorded there survives a rebuild.
        node->setExpanded(workspace_ && o.ObjectState(workspace_).Expanded());
    }
    while (parent->childCount() > static_cast<int>(list.size()))
        delete parent->takeChild(parent->childCount() - 1);
}

void TFrmWorkSpace::RebuildTree() {
    if (!workspace_) return;
    ++updating_;
    TQVXObject* root = manager_.TreeRoot(*workspace_);
    // With the whole tree the root's children form the top level; with another root it is the single top
    // node.
    std::vector<TQVXObject*> top;
    if (root && root == manager_.DefaultRoot())
        root->ListChildren(top);
    else if (root)
        top.push_back(root);
    SyncNodes(tree_->invisibleRootItem(), top,
              root && root == manager_.DefaultRoot() && root->SortChildren());
    rootLabel_->setText(root && root != manager_.DefaultRoot() ? ToQt(root->GetPath()) : QString());
    rootLabel_->setVisible(!rootLabel_->text().isEmpty());
    MarkWindowNodes();
    if (QTreeWidgetItem* node = NodeOf(CurrentObject())) tree_->setCurrentItem(node);
    // Counts change with the tree (a package added or closed); a panel that vanishes keeps its tab empty
    // until the object panel is rebuilt.
    if (objectTabs_->isTabVisible(1)) UpdateInfoPanel();
    --updating_;
    // Command states are refreshed after updating_ has dropped, so any handlers they trigger see
    // the tree as settled.
    UpdateCommandStates();
}

void TFrmWorkSpace::RefreshTreeEntry(TQVXObject& object) {
    QTreeWidgetItem* node = NodeOf(&object);
    // An object that has no node yet, such as a new one, needs the full rebuild.
    if (!node) {
        RebuildTree();
        return;
    }
    ++updating_;
    UpdateNode(node, object);
    // A new name may move the node among sorted siblings.
    if (TQVXObject* parent = object.Parent(); parent && node->parent() && parent->SortChildren()) {
        std::vector<TQVXObject*> siblings;
        parent->ListChildren(siblings);
        SyncNodes(node->parent(), siblings, true);
        if (QTreeWidgetItem* moved = NodeOf(CurrentObject())) tree_->setCurrentItem(moved);
    }
    TQVXObject* root = workspace_ ? workspace_->treeRoot.Get() : nullptr;
    // Renaming the shown root, or one of its ancestors, changes the root's path shown in the
    // label.
    if (root && (root == &object || root->IsDescendantOf(&object)))
        rootLabel_->setText(ToQt(root->GetPath()));
    if (&object == CurrentObject()) objectLabel_->setText(ToQt(object.GetName()));
    MarkWindowNodes();
    --updating_;
}

void TFrmWorkSpace::MarkWindowNodes() {
    TWindow* w = CurrentWindow();
    // Id 0 means no window object, and then every node is cleared. Otherwise only nodes with that
    // id turn red.
    const qulonglong red = w && w->object ? w->object->Id() : 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const bool mark = red && (*it)->data(0, kObjectRole).toULongLong() == red;
        (*it)->setForeground(0, mark ? QBrush(QColor(200, 0, 0)) : QBrush());
    }
}

void TFrmWorkSpace::SetTreeRoot(TQVXObject* root) {
    if (!workspace_) return;
    // The default root is stored as null, meaning the whole tree.
    workspace_->treeRoot = TObjectHandle(root == manager_.DefaultRoot() ? nullptr : root);
    RebuildTree();
}

void TFrmWorkSpace::CollapseAll(bool keepCurrent) {
    ++updating_;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        (*it)->setExpanded(false);
        if (TQVXObject* o = ObjectOfNode(*it); o && workspace_) o->ObjectState(workspace_).SetExpanded(false);
    }
    // Each ancestor of the current node is reopened and recorded as expanded. The current node
    // itself stays collapsed.
    if (keepCurrent)
        for (QTreeWidgetItem* n = NodeOf(CurrentObject()); n; n = n->parent())
            if (n->parent()) {
                n->parent()->setExpanded(true);
                if (TQVXObject* o = ObjectOfNode(n->parent()); o && workspace_)
                    o->ObjectState(workspace_).SetExpanded(true);
            }
    --updating_;
}

QTreeWidgetItem* TFrmWorkSpace::FindNode(const QString& text, QTreeWidgetItem* start) const {
    // The search is a case-insensitive substring match in pre-order, starting after start and
    // never wrapping. A start that is not in the tree runs the iterator to the end and finds
    // nothing.
    if (text.isEmpty()) return nullptr;
    const QString wanted = text.toUpper();
    QTreeWidgetItemIterator it(tree_);
    if (start) {
        while (*it && *it != start)
            ++it;
        if (*it) ++it;
    }
    for (; *it; ++it)
        if ((*it)->text(0).toUpper().contains(wanted)) return *it;
    return nullptr;
}

bool TFrmWorkSpace::FindNextNote() {
    QTreeWidgetItemIterator it(tree_);
    // The search starts after the current object's node, or at the top when that object has no
    // node. It does not wrap; a failed search shows a notice.
    if (QTreeWidgetItem* start = NodeOf(CurrentObject())) {
        while (*it && *it != start)
            ++it;
        if (*it) ++it;
    }
    for (; *it; ++it)
        if (TQVXObject* o = ObjectOfNode(*it); o && !o->IsNoteEmpty()) {
            SelectObject(o);
            return true;
        }
    ShowNotice(KeyText(mkSearchObject), KeyText(mkObjectNotFound));
    return false;
}

// ---- Current object
// -----------------------------------------------------------------------------------------

TQVXObject* TFrmWorkSpace::CurrentObject() const {
    return workspace_ ? workspace_->selected.Get() : nullptr;
}

void TFrmWorkSpace::SelectObject(TQVXObject* object) {
    if (!workspace_) return;
    QTreeWidgetItem* node = NodeOf(object);
    // An object outside the narrowed root brings back the whole tree. If it still has no node,
    // only the current object changes.
    if (object && !node) {
        // Outside the shown part of the tree: show the whole tree again.
        TQVXObject* root = workspace_->treeRoot.Get();
        if (root && !object->IsDescendantOf(root) && object != root) SetTreeRoot(nullptr);
        node = NodeOf(object);
    }
    ++updating_;
    for (QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) {
        p->setExpanded(true);
        // Opened for the user, so a later rebuild keeps it open like a branch the user opened.
        if (TQVXObject* o = ObjectOfNode(p)) o->ObjectState(workspace_).SetExpanded(true);
    }
    --updating_;
    if (node) {
        tree_->setCurrentItem(node);
        tree_->scrollToItem(node);
    }
    SetCurrentObject(object);
}

// When the object, the note owner and the inspector root are all unchanged, only command states
// are refreshed. Otherwise the old note is written back before the selection moves.
void TFrmWorkSpace::SetCurrentObject(TQVXObject* object) {
    if (!workspace_) return;
    if (object == CurrentObject() && noteOwner_.Get() == object &&
        inspector_->Root() == (object && object->HasRootData() ? &object->RootData() : nullptr)) {
        UpdateCommandStates();
        return;
    }
    WriteNoteBack();
    workspace_->selected = TObjectHandle(object);
    UpdateObjectPanel();
    UpdateCommandStates();
    emit CurrentObjectChanged(object);
}

void TFrmWorkSpace::WriteNoteBack() {
    TQVXObject* owner = noteOwner_.Get();
    if (!owner) return;
    const std::string text = FromQt(note_->toPlainText());
    // SetNote is called only when the text differs from the stored note.
    if (text != owner->GetNote()) owner->SetNote(text);
}

void TFrmWorkSpace::UpdateObjectPanel() {
    TQVXObject* o = CurrentObject();
    objectLabel_->setText(o ? ToQt(o->GetName()) : ToQt(KeyText(mkObjsNoneSelected)));
    objectLabel_->setToolTip(o ? ToQt(o->GetPath()) : QString());

    // The commands with an image, as the object lists them for its toolbar.
    commandBar_->clear();
    if (o)
        for (const TQVXCommand* c : o->ToolbarCommands([](const std::string& image) {
                 return ResourceManager && ResourceManager->ImageIndex(image) >= 0;
             })) {
            if (!c) {
                commandBar_->addSeparator();
                continue;
            }
            int index = 0;
            // RunCommand works by index, so the command's position in the object's own list is
            // looked up.
            while (index < o->CommandCount() && o->CommandAt(index) != c)
                ++index;
            QAction* a = commandBar_->addAction(
                QIcon(ListPixmap(ResourceManager->CommandImages(), ResourceManager->ImageIndex(c->image))),
                ToQt(KeyText(c->captionKey)));
            a->setToolTip(ToQt(KeyText(c->EffectiveHintKey())));
            a->setEnabled(c->IsEnabled());
            const TObjectHandle handle(o);
            // The action keeps a handle and resolves it when triggered. RunCommand ignores a null
            // object.
            connect(a, &QAction::triggered, this, [this, handle, index] { RunCommand(handle.Get(), index); });
        }
    commandBar_->setVisible(!commandBar_->actions().isEmpty());

    // Tabs: properties, information and note, each only when the object has one; the chosen tab stays.
    const int chosen = chosenTab_;
    ++updating_;
    const bool hasData = o && o->HasData();
    const bool hasInfo = UpdateInfoPanel();
    const bool hasNote = o && o->NoteField();
    inspector_->SetRoot(hasData ? &o->RootData() : nullptr);
    noteOwner_ = TObjectHandle(hasNote ? o : nullptr);
    note_->setPlainText(hasNote ? ToQt(o->GetNote()) : QString());
    // The note starts out unmodified after it is loaded.
    note_->document()->setModified(false);
    const bool offered[3] = {hasData, hasInfo, hasNote};
    for (int i = 0; i < 3; ++i)
        objectTabs_->setTabVisible(i, offered[i]);
    if (chosen >= 0 && offered[chosen])
        objectTabs_->setCurrentIndex(chosen);
    else
        for (int i = 0; i < 3; ++i)
            if (offered[i]) {
                objectTabs_->setCurrentIndex(i);
                break;
            }
    objectTabs_->setVisible(hasData || hasInfo || hasNote);
    --updating_;
    UpdateErrorLabel();
}

bool TFrmWorkSpace::UpdateInfoPanel() {
    // Every item is removed, including the stretch added last time. A spacer has no widget, so
    // deleting its widget deletes null.
    while (QLayoutItem* item = infoLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    TQVXObject* o = CurrentObject();
    QWidget* panel = o ? CreateInfoPanel(*o, infoPage_) : nullptr;
    // Returns false with no current object, or when CreateInfoPanel offers no panel for the
    // object.
    if (!panel) return false;
    infoLayout_->addWidget(panel);
    infoLayout_->addStretch(1);
    return true;
}

void TFrmWorkSpace::UpdateErrorLabel() {
    TQVXObject* o = CurrentObject();
    const TObjectStatus status = o ? o->GetStatus() : TObjectStatus{};
    errorLabel_->setText(status.ok ? QString() : ToQt(KeyText(status.messageKey)));
    errorLabel_->setVisible(!status.ok);
}

void TFrmWorkSpace::ReReadInspector(bool errorLabel) {
    inspector_->ReRead();
    if (errorLabel) UpdateErrorLabel();
}

void TFrmWorkSpace::EndInspectorEdit() {
    inspector_->EndEdit();
}

void TFrmWorkSpace::CommitEdits() {
    inspector_->EndEdit();
    WriteNoteBack();
}

void TFrmWorkSpace::ForgetObject(TQVXObject& object) {
    TQVXObject* owner = noteOwner_.Get();
    // The note owner is dropped before SetCurrentObject runs, so its WriteNoteBack cannot write
    // into an object being forgotten.
    if (owner && (owner == &object || owner->IsDescendantOf(&object))) noteOwner_.Reset();
    TQVXObject* current = CurrentObject();
    if (current && (current == &object || current->IsDescendantOf(&object))) SetCurrentObject(nullptr);
}

void TFrmWorkSpace::ActivateTreeObject(TQVXObject& object) {
    if (!workspace_) return;
    TQVXObject* target = &object;
    // An object without a window class opens the nearest ancestor that has one when
    // OpenAncestorWindow allows it. Otherwise its node is only toggled open or closed.
    if (!object.WindowFrameClass()) {
        if (!object.OpenAncestorWindow()) {
            if (QTreeWidgetItem* node = NodeOf(&object)) node->setExpanded(!node->isExpanded());
            return;
        }
        target = object.Parent();
        while (target && !target->WindowFrameClass())
            target = target->Parent();
        if (!target) return;
    }
    // OpenWindow brings an existing window forward when the class allows only one.
    manager_.OpenWindow(*workspace_, nullptr, *target);
}

// ---- Commands of the current object
// -------------------------------------------------------------------------

void TFrmWorkSpace::RunCommand(TQVXObject* object, int index) {
    if (!object || !workspace_) return;
    const TQVXCommand* c = object->CommandAt(index);
    // The command is checked again when triggered, since its state may have changed since the menu
    // or toolbar was built.
    if (!c || c->IsSeparator() || !c->handler || !c->IsEnabled()) return;
    c->handler(workspace_);
}

void TFrmWorkSpace::ShowTreeContextMenu(const QPoint& pos) {
    // A right click on another object selects it first, so the commands act on what the panel
    // shows.
    TQVXObject* o = ObjectOfNode(tree_->itemAt(pos));
    if (!o || o->CommandCount() == 0) return;
    if (o != CurrentObject()) SelectObject(o);
    QMenu menu(this);
    menu.setToolTipsVisible(true);
    std::map<int, QMenu*> submenus;
    const TObjectHandle handle(o);
    // An animation's live-input link comes before the separator above its playback commands.
    auto* animation = dynamic_cast<TAnimation*>(o);
    // The tablet link is added at most once: the first call clears animation, so later calls do
    // nothing.
    auto addLinks = [&] {
        if (animation) AddLinkToTabletCommand(menu, *animation);
        animation = nullptr;
    };
    for (int i = 0; i < o->CommandCount(); ++i) {
        const TQVXCommand* c = o->CommandAt(i);
        QMenu* into = &menu;
        // A command whose parentCommand is the index of an earlier submenu goes into that submenu;
        // any other command goes into the top menu. For example, with items 1 and 2 naming 0 as
        // their parent, command 0 becomes a submenu holding them.
        if (const auto it = submenus.find(c->parentCommand); it != submenus.end()) into = it->second;
        if (c->IsSeparator()) {
            if (i + 1 < o->CommandCount() && o->CommandAt(i + 1)->captionKey == mkPlaybackControl) addLinks();
            into->addSeparator();
            continue;
        }
        const bool hasChildren = [&] {
            for (int k = i + 1; k < o->CommandCount(); ++k)
                if (o->CommandAt(k)->parentCommand == i) return true;
            return false;
        }();
        const int image = ResourceManager ? ResourceManager->ImageIndex(c->image) : -1;
        const QIcon icon = image >= 0 ? QIcon(ListPixmap(ResourceManager->CommandImages(), image)) : QIcon();
        // A command that any later command names as its parent becomes a submenu rather than an
        // action.
        if (hasChildren) {
            submenus[i] = into->addMenu(icon, ToQt(KeyText(c->captionKey)));
            submenus[i]->setToolTipsVisible(true);
            continue;
        }
        QAction* a = into->addAction(icon, ToQt(KeyText(c->captionKey)));
        a->setEnabled(c->IsEnabled());
        a->setStatusTip(ToQt(KeyText(c->EffectiveHintKey())));
        // A command that cannot act says why where the user points at it.
        if (c->hintKey >= 0) a->setToolTip(a->statusTip());
        connect(a, &QAction::triggered, this, [this, handle, i] { RunCommand(handle.Get(), i); });
    }
    // If no playback separator came up, the link goes at the end of the menu.
    addLinks();
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(tree_->viewport()->mapToGlobal(pos));
}

} // namespace qv
