/*
 * Prepares the values of every record, then flattens the tree depth-first into inspector items.
 * Each parent item comes before its children, and the children refer back to it by its index in
 * the list.
 */
#include "model/inspector_items.h"

#include "model/value_records.h"
#include "model/vector_records.h"

namespace qv {

namespace {

void PrepareTree(TQVXObjectData& record) {
    record.PrepareValues();
    for (int i = 0; i < record.ChildCount(); ++i)
        PrepareTree(*record.ChildAt(i));
}

void AddChildren(TQVXObjectData& parent, int parentItem, int depth, std::vector<TInspectorItem>& items) {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        if (!parent.IsChildVisible(i)) continue;
        TQVXObjectData& r = *parent.ChildAt(i);
        // A record the user opened or closed keeps that choice; otherwise records that sum up
        // their parts, such as vectors, start collapsed and all others start open.
        const bool expanded = r.ExpansionSet() ? r.Expanded() : !SumsUpParts(r);
        TInspectorItem item{&r, parentItem, depth, r.Caption(), r.Kind(), r.IsReadOnly(), expanded, {}, {}};
        for (const TQVXObjectData::TChoice& c : r.Choices())
            item.choices.emplace_back(KeyText(c.key), c.value);
        if (r.Kind() != dkCategory) item.valueText = r.ValueText();
        item.multiLine = r.Kind() == dkString && (r.Flags() & dfMultiLine);
        // A flagged record without an action has nothing for the button to run.
        item.editButton =
            !item.readOnly && (item.multiLine || ((r.Flags() & dfEditButton) && r.HasEditAction()));
        items.push_back(std::move(item));
        // The index is taken after the push, so the children point at this category's item; for
        // example, a category pushed as the fourth item gives its children parentItem 3.
        if (r.Kind() == dkCategory) AddChildren(r, static_cast<int>(items.size()) - 1, depth + 1, items);
    }
}

} // namespace

bool SumsUpParts(const TQVXObjectData& record) {
    return dynamic_cast<const TMultiDoubleValueObjData*>(&record) ||
           dynamic_cast<const TVectorData*>(&record);
}

std::vector<TInspectorItem> BuildInspectorItems(TQVXObjectData& root) {
    PrepareTree(root);
    std::vector<TInspectorItem> items;
    AddChildren(root, -1, 0, items);
    return items;
}

} // namespace qv
