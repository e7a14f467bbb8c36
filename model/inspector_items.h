#pragma once
// What a property inspector shows of a record tree, independent of any widget: one item per visible
// record, parents before children, each with its caption, kind, read-only state, choices and value text.
// The user interface turns the list into its own tree and sends edits back through the records.

#include "model/object_data.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

struct TInspectorItem {
    TQVXObjectData* record;
    int parentItem; // index of the enclosing category's item; -1 at the top
    int depth;
    std::string caption;
    TDataKind kind;
    bool readOnly;
    bool expanded;
    std::vector<std::pair<std::string, int32_t>> choices; // texts and values of a drop-down list
    std::string valueText;                                // floats with three decimals
};

// Runs PrepareValues over the whole tree, then lists the children of `root` that their parents show,
// recursively.
std::vector<TInspectorItem> BuildInspectorItems(TQVXObjectData& root);

} // namespace qv
