#pragma once
// What the control panel editor decides, without widgets: a working copy of one panel (its groups as
// entries, and every control as a record in panel order), the lists it shows, its buttons and their
// enable rules, and the apply step that writes the copy back onto the panel position by position, so a
// control's pose values stay with its place in the group rather than with its element. Nothing touches
// the panel before Apply; dropping the model is the cancel.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TAniElm;
class TControlPanel;
class TElementRegistry;

struct TControlEditGroup {
    std::string name;
    int source = -1; // the panel's group the entry stands for; -1: made in the editor
};

struct TControlEditRecord {
    int group = 0; // the entry it belongs to
    TAniElm* element = nullptr;
    uint32_t tagColour = 0;
    bool placeholder = false;
    std::string path; // the stored path of a control whose element is gone; empty otherwise
};

class TControlPanelEditModel {
public:
    // The copy of `panel` with entry `group` selected (none when the panel has no groups).
    TControlPanelEditModel(const TControlPanel& panel, TElementRegistry& registry, int group,
                           uint32_t defaultTagColour);

    const std::vector<TControlEditGroup>& Groups() const { return groups_; }
    int CurrentGroup() const { return current_; }
    void SelectGroup(int entry);
    const std::vector<TControlEditRecord>& Records() const { return records_; }

    // The selected group's records in order (indexes into Records()): the used list.
    std::vector<int> Used() const;
    // `listed` (the filter's listing, sorted by path) minus what the selected group uses.
    std::vector<TAniElm*> Available(const std::vector<TAniElm*>& listed) const;
    // A used line's text: the element's path, "Dummy" for a placeholder, "Not bound" without element.
    std::string LineText(int usedRow) const;
    uint32_t LineColour(int usedRow) const;

    // The colour of the current used line, else the default.
    uint32_t NewRecordColour(int currentUsedRow) const;
    void Add(const std::vector<TAniElm*>& elements, int currentUsedRow);
    void AddDummy(int currentUsedRow);
    void Delete(const std::vector<int>& usedRows);
    // Each selected line moves one place past the unselected line before (after) it; nothing moves when
    // the first (last) line is selected. Returns the rows now selected.
    std::vector<int> Up(const std::vector<int>& usedRows);
    std::vector<int> Down(const std::vector<int>& usedRows);
    void SetColour(const std::vector<int>& usedRows, uint32_t colour);
    // Removes the selected group's records without element that are not placeholders.
    void DeleteUnbound();
    bool HasUnbound() const;

    // Empty when `name` may be the name of a new entry (or of entry `renaming`), else why not.
    std::string CheckGroupName(const std::string& name, int renaming = -1) const;
    // The control group caption and the first number from 1 that no entry bears.
    std::string ProposedGroupName() const;
    // A new selected entry; false (nothing added) when the name is refused.
    bool NewGroup(const std::string& name);
    bool RenameGroup(const std::string& name);

    struct TEnables {
        bool edit = false, ok = false, lists = false; // lists: everything below the group box
        bool add = false, availAll = false, availNone = false;
        bool remove = false, up = false, down = false, usedAll = false, usedNone = false, colour = false,
             unbound = false;
    };
    TEnables Enables(int availCount, int availSelected, const std::vector<int>& usedSelected) const;

    // Writes the copy onto `panel`, entry by entry: renamed or new groups, controls set by position (extra
    // ones made, surplus ones deleted), and groups no entry stands for deleted.
    void Apply(TControlPanel& panel) const;

private:
    int RecordOf(int usedRow) const;

    TElementRegistry& registry_;
    std::vector<TControlEditGroup> groups_;
    std::vector<TControlEditRecord> records_;
    int current_ = -1;
    uint32_t defaultTagColour_ = 0;
};

} // namespace qv
