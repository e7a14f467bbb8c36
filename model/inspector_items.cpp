#include "model/inspector_items.h"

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
        TInspectorItem item{&r,           parentItem, depth, r.Caption(), r.Kind(), r.IsReadOnly(),
                            r.Expanded(), {},         {}};
        for (const TQVXObjectData::TChoice& c : r.Choices())
            item.choices.emplace_back(KeyText(c.key), c.value);
        if (r.Kind() != dkCategory) item.valueText = r.ValueText();
        items.push_back(std::move(item));
        if (r.Kind() == dkCategory) AddChildren(r, static_cast<int>(items.size()) - 1, depth + 1, items);
    }
}

} // namespace

std::vector<TInspectorItem> BuildInspectorItems(TQVXObjectData& root) {
    PrepareTree(root);
    std::vector<TInspectorItem> items;
    AddChildren(root, -1, 0, items);
    return items;
}

} // namespace qv
