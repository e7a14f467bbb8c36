#pragma once
// The property inspector: the data records of an object as a two-column tree of categories and typed
// values. Numbers, texts, booleans and choices get editors of their kind; vectors and colours are
// categories whose value column sums up their parts (colours with a swatch and a colour dialog).
// Every edit goes through the record (TQVXObjectData::Edit), so the object decides what it accepts.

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
