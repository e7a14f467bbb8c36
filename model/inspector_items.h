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
    // Vectors and colours start collapsed (their value column sums up the parts); other categories open.
    // Once the user opened or closed a record, the record's own flag counts.
    bool expanded;
    std::vector<std::pair<std::string, int32_t>> choices; // texts and values of a drop-down list
    std::string valueText;                                // floats with three decimals
    bool multiLine = false;                               // a text edited in a multi-line editor
    bool editButton = false; // a "..." button beside the value: the edit action, else the multi-line editor
};

// Runs PrepareValues over the whole tree, then lists the children of `root` that their parents show,
// recursively.
std::vector<TInspectorItem> BuildInspectorItems(TQVXObjectData& root);

// A record whose parts the value column sums up (vectors, angles, colours and other axis groups).
bool SumsUpParts(const TQVXObjectData& record);

} // namespace qv
