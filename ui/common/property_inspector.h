#pragma once
// The property inspector: the data records of an object as a two-column tree of categories and typed
// values. Numbers, texts, booleans and choices get editors of their kind; vectors and colours are
// categories whose value column sums up their parts (colours with a swatch and a colour dialog) and
// that start collapsed. Multi-line texts are edited in a dialog of their own; records with an edit
// action get a "..." button beside the value. Every edit goes through the record
// (TQVXObjectData::Edit), so the object decides what it accepts.

#include "model/inspector_items.h"
#include "model/object_handle.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace qv {

class TPropertyInspector;

class TInspectorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TInspectorDelegate(TPropertyInspector& inspector);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Applies what the open editor holds and closes it.
    void CommitOpenEditor();

private:
    TPropertyInspector& inspector_;
    mutable QPointer<QWidget> open_;
};

class TPropertyInspector : public QTreeWidget {
    Q_OBJECT
public:
    explicit TPropertyInspector(QWidget* parent = nullptr);

    // Shows the records below `root` (none: empty). The object owning them guards against its freeing.
    void SetRoot(TQVXObjectData* root);
    TQVXObjectData* Root() const;
    // Re-reads every value (the records may have changed by themselves or by an edit).
    void ReRead();
    void EndEdit();
    QTreeWidgetItem* ItemOf(const TQVXObjectData* record) const;
    const TInspectorItem* ItemInfo(const QTreeWidgetItem* item) const;
    // An edit as the editor makes it: false when the record refused the text.
    bool EditValue(TQVXObjectData& record, const QString& text);
    // Opens the colour dialog for a colour record and applies the choice.
    void ChooseColour(QTreeWidgetItem* item);
    // Where the "..." button of a row is drawn (empty when the row has none).
    QRect EditButtonRect(const QTreeWidgetItem* item) const;
    // What the "..." button does: the record's edit action, else the multi-line editor.
    void RunEditButton(QTreeWidgetItem* item);
    // Edits a multi-line text in a dialog (OK applies, Cancel leaves the text); false when nothing was
    // applied.
    bool EditMultiLine(QTreeWidgetItem* item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

signals:
    void ValueEdited();

private:
    void Build();
    void ShowValues();
    bool Alive() const;

    TQVXObjectData* root_ = nullptr;
    TObjectHandle owner_;
    std::vector<TInspectorItem> items_;
    std::vector<QTreeWidgetItem*> treeItems_;
    TInspectorDelegate* delegate_;
    bool filling_ = false;
};

} // namespace qv
