/*
 * Keeps an editable copy of one control panel for the editor. The constructor turns each group
 * into an entry and each control into a record in one flat list, tagged with its entry index. The
 * list and button methods work only on the selected entry's records, addressed by used rows that
 * RecordOf maps back to record indexes, so every method that takes rows rebuilds that mapping
 * first. Apply is the only step that writes to the panel.
 */
#include "input/control_panel_edit.h"

#include "anim/ani_elements.h"
#include "anim/element_registry.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "input/control_panels.h"
#include "model/object_data.h"

#include <algorithm>

namespace qv {

TControlPanelEditModel::TControlPanelEditModel(const TControlPanel& panel, TElementRegistry& registry,
                                               int group, uint32_t defaultTagColour)
    : registry_(registry), defaultTagColour_(defaultTagColour) {
    // Entries start in panel order with source equal to their index, which Apply uses to take over
    // that panel group together with its pose values.
    for (size_t g = 0; g < panel.groups.size(); ++g) {
        const TControlGroup& source = panel.groups[g];
        groups_.push_back({source.name, static_cast<int>(g)});
        for (const TControl& c : source.controls) {
            TControlEditRecord r;
            r.group = static_cast<int>(g);
            r.tagColour = c.tagColor;
            // A control counts as a placeholder either by its kind or by bearing the placeholder
            // path.
            r.placeholder = c.IsPlaceholder() || c.path == TControl::kPlaceholderPath;
            if (!r.placeholder) {
                r.element = registry.FindElement(c.path);
                // A control whose path the registry no longer finds keeps that path in its record,
                // so Apply can write it back instead of losing it.
                if (!r.element) r.path = c.path;
            }
            records_.push_back(std::move(r));
        }
    }
    // An out-of-range group is clamped: with three groups, 5 selects entry 2 and -1 selects entry
    // 0.
    current_ = groups_.empty() ? -1 : std::clamp(group, 0, static_cast<int>(groups_.size()) - 1);
}

void TControlPanelEditModel::SelectGroup(int entry) {
    // Out-of-range entries leave the selection as it is.
    if (entry >= 0 && entry < static_cast<int>(groups_.size())) current_ = entry;
}

// Record order is display order: records of other groups may sit between them, so used row 1 is
// the second record of this group wherever it lies in the list.
std::vector<int> TControlPanelEditModel::Used() const {
    std::vector<int> used;
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].group == current_) used.push_back(static_cast<int>(i));
    return used;
}

// Builds the used list anew on each call and gives -1 for a row outside it, which every caller
// treats as no line.
int TControlPanelEditModel::RecordOf(int usedRow) const {
    const std::vector<int> used = Used();
    return usedRow >= 0 && usedRow < static_cast<int>(used.size()) ? used[static_cast<size_t>(usedRow)] : -1;
}

// Membership is by element pointer within the selected group only, so an element used in another
// group still appears here.
std::vector<TAniElm*> TControlPanelEditModel::Available(const std::vector<TAniElm*>& listed) const {
    std::vector<TAniElm*> available;
    for (TAniElm* e : listed) {
        const bool used = std::any_of(records_.begin(), records_.end(), [&](const TControlEditRecord& r) {
            return r.group == current_ && r.element == e;
        });
        if (!used) available.push_back(e);
    }
    return available;
}

std::string TControlPanelEditModel::LineText(int usedRow) const {
    const int r = RecordOf(usedRow);
    if (r < 0) return {};
    const TControlEditRecord& record = records_[static_cast<size_t>(r)];
    if (record.placeholder) return "Dummy";
    return record.element ? record.element->GetPath() : std::string("Not bound");
}

uint32_t TControlPanelEditModel::LineColour(int usedRow) const {
    const int r = RecordOf(usedRow);
    return r < 0 ? 0 : records_[static_cast<size_t>(r)].tagColour;
}

uint32_t TControlPanelEditModel::NewRecordColour(int currentUsedRow) const {
    const int r = RecordOf(currentUsedRow);
    return r < 0 ? defaultTagColour_ : records_[static_cast<size_t>(r)].tagColour;
}

// New records go to the end of the list and so to the end of the used list. Null elements are
// skipped, all new records share the colour taken before the loop, and nothing happens while no
// group is selected.
void TControlPanelEditModel::Add(const std::vector<TAniElm*>& elements, int currentUsedRow) {
    if (current_ < 0) return;
    const uint32_t colour = NewRecordColour(currentUsedRow);
    for (TAniElm* e : elements)
        if (e) records_.push_back({current_, e, colour, false, {}});
}

// A placeholder record has no element and no path; Apply writes the placeholder path for it.
void TControlPanelEditModel::AddDummy(int currentUsedRow) {
    if (current_ < 0) return;
    records_.push_back({current_, nullptr, NewRecordColour(currentUsedRow), true, {}});
}

// Rows are mapped to record indexes before any erase, then erased from the highest index down, so
// each erase leaves the indexes still to go unchanged; rows outside the list are dropped.
void TControlPanelEditModel::Delete(const std::vector<int>& usedRows) {
    std::vector<int> gone;
    for (int row : usedRows)
        if (const int r = RecordOf(row); r >= 0) gone.push_back(r);
    std::sort(gone.rbegin(), gone.rend());
    for (int r : gone)
        records_.erase(records_.begin() + r);
}

namespace {

// Rows outside 0..count-1 are ignored, and repeats collapse into one mark.
std::vector<bool> Marks(const std::vector<int>& rows, size_t count) {
    std::vector<bool> marks(count, false);
    for (int row : rows)
        if (row >= 0 && static_cast<size_t>(row) < count) marks[static_cast<size_t>(row)] = true;
    return marks;
}

// Gives the rows back in ascending order, whatever order the input had.
std::vector<int> Rows(const std::vector<bool>& marks) {
    std::vector<int> rows;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) rows.push_back(static_cast<int>(i));
    return rows;
}

} // namespace

std::vector<int> TControlPanelEditModel::Up(const std::vector<int>& usedRows) {
    const std::vector<int> used = Used();
    std::vector<bool> marks = Marks(usedRows, used.size());
    // A selected first line blocks the whole move, matching Enables, which disables Up in that
    // case.
    if (used.empty() || marks[0] || usedRows.empty()) return Rows(marks);
    // Records swap their places in the one list, so the used list always shows the record order.
    for (size_t i = 1; i < used.size(); ++i)
        if (marks[i] && !marks[i - 1]) {
            // Walking forward lets a selected block move as one: used records [4, 7, 9] with rows
            // 1 and 2 selected first swap 7 with 4 (marks now row 0), then 9 with slot 7 (marks
            // rows 0 and 1), so the block ends one place higher.
            std::swap(records_[static_cast<size_t>(used[i])], records_[static_cast<size_t>(used[i - 1])]);
            marks[i - 1] = true;
            marks[i] = false;
        }
    return Rows(marks);
}

std::vector<int> TControlPanelEditModel::Down(const std::vector<int>& usedRows) {
    const std::vector<int> used = Used();
    std::vector<bool> marks = Marks(usedRows, used.size());
    if (used.empty() || marks.back() || usedRows.empty()) return Rows(marks);
    // Starts at the second-to-last line and walks backward, the mirror of Up, so a block of
    // selected lines moves down together.
    for (size_t i = used.size() - 1; i-- > 0;)
        if (marks[i] && !marks[i + 1]) {
            std::swap(records_[static_cast<size_t>(used[i])], records_[static_cast<size_t>(used[i + 1])]);
            marks[i + 1] = true;
            marks[i] = false;
        }
    return Rows(marks);
}

void TControlPanelEditModel::SetColour(const std::vector<int>& usedRows, uint32_t colour) {
    for (int row : usedRows)
        if (const int r = RecordOf(row); r >= 0) records_[static_cast<size_t>(r)].tagColour = colour;
}

// Records of other groups and placeholders stay. With no group selected nothing matches, since
// every record belongs to an entry with index 0 or above.
void TControlPanelEditModel::DeleteUnbound() {
    std::erase_if(records_, [this](const TControlEditRecord& r) {
        return r.group == current_ && !r.element && !r.placeholder;
    });
}

bool TControlPanelEditModel::HasUnbound() const {
    return std::any_of(records_.begin(), records_.end(), [this](const TControlEditRecord& r) {
        return r.group == current_ && !r.element && !r.placeholder;
    });
}

// An empty name gets the same reserved-colon message. Uniqueness ignores case, and entry
// `renaming` is skipped, so a group can keep its name or change only its case.
std::string TControlPanelEditModel::CheckGroupName(const std::string& name, int renaming) const {
    if (name.empty() || name.find(':') != std::string::npos) return KeyText(mkObjErrDoubleDotReserved);
    const std::string upper = UpperCase(name);
    for (size_t i = 0; i < groups_.size(); ++i)
        if (static_cast<int>(i) != renaming && UpperCase(groups_[i].name) == upper)
            return "Group name must be unique";
    return {};
}

// Each entry can block at most one number, so as long as the caption itself passes the check the
// loop ends within groups_.size() + 1 tries.
std::string TControlPanelEditModel::ProposedGroupName() const {
    for (int n = 1;; ++n) {
        const std::string name = KeyText(mkCtrlGrp) + " " + std::to_string(n);
        if (CheckGroupName(name).empty()) return name;
    }
}

// The new entry has source -1, so Apply starts it as an empty group; it is selected so the used
// list shows it empty.
bool TControlPanelEditModel::NewGroup(const std::string& name) {
    if (!CheckGroupName(name).empty()) return false;
    groups_.push_back({name, -1});
    current_ = static_cast<int>(groups_.size()) - 1;
    return true;
}

bool TControlPanelEditModel::RenameGroup(const std::string& name) {
    if (current_ < 0 || !CheckGroupName(name, current_).empty()) return false;
    groups_[static_cast<size_t>(current_)].name = name;
    return true;
}

// With no group selected every flag stays false. usedAll is true while some used line is
// unselected, so it is false for an empty used list; up and down read front and back only when
// some mark exists, which means the list is nonempty.
TControlPanelEditModel::TEnables TControlPanelEditModel::Enables(int availCount, int availSelected,
                                                                 const std::vector<int>& usedSelected) const {
    TEnables e;
    if (current_ < 0) return e;
    e.edit = e.ok = e.lists = true;
    e.add = availSelected > 0;
    e.availAll = availSelected < availCount;
    e.availNone = availSelected > 0;
    const int usedCount = static_cast<int>(Used().size());
    const std::vector<bool> marks = Marks(usedSelected, static_cast<size_t>(usedCount));
    const bool any = std::find(marks.begin(), marks.end(), true) != marks.end();
    e.remove = e.colour = any;
    e.up = any && !marks.front();
    e.down = any && !marks.back();
    e.usedAll = std::find(marks.begin(), marks.end(), false) != marks.end();
    e.usedNone = any;
    // Only records that Delete unbound removes count: a placeholder stays where it is.
    e.unbound = HasUnbound();
    return e;
}

// Entries are taken in entry order, so the panel's groups end up in that order. A group whose
// source is in range is moved out of the panel and reused with its poses, and groups no entry
// takes are dropped when panel.groups is replaced.
void TControlPanelEditModel::Apply(TControlPanel& panel) const {
    std::vector<TControlGroup> result;
    for (size_t g = 0; g < groups_.size(); ++g) {
        const TControlEditGroup& entry = groups_[g];
        TControlGroup group;
        if (entry.source >= 0 && entry.source < static_cast<int>(panel.groups.size()))
            group = std::move(panel.groups[static_cast<size_t>(entry.source)]);
        group.name = entry.name;
        size_t position = 0;
        for (const TControlEditRecord& r : records_) {
            if (r.group != static_cast<int>(g)) continue;
            if (position == group.controls.size()) {
                // A new last control: its pose values start at its element's value.
                group.AddControl(registry_, r.placeholder ? nullptr : r.element, r.tagColour);
                if (!r.placeholder && !r.element) group.controls.back().path = r.path;
            }
            // The k-th record of the entry overwrites the k-th control's path, kind and colour, so
            // the control's pose values belong to the slot and not to whichever element now fills
            // it.
            TControl& c = group.controls[position++];
            c.tagColor = r.tagColour;
            c.path = r.placeholder ? std::string(TControl::kPlaceholderPath)
                     : r.element   ? r.element->GetPath()
                                   : r.path;
            // The kind is reset so that Resolve works it out from the path just set.
            c.kind = r.placeholder ? TControlKind::Placeholder : TControlKind::Unresolved;
            c.Resolve(registry_);
        }
        // Cuts the controls past the last record: a group of five controls with three records
        // keeps the first three.
        group.controls.resize(position);
        group.NormalisePoseValues();
        result.push_back(std::move(group));
    }
    panel.groups = std::move(result);
}

} // namespace qv
