#pragma once
// The filter template strip without widgets: the configuration's templates sorted by name, the selected
// one, and what New, Save, Save as, Rename and Delete do. The questions go through callbacks, so the
// dialog that holds the strip and the tests answer them alike.

#include "anim/element_filter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct TFilterTemplateQuestions {
    // A name, asked under the title of `titleKey` with `proposed` filled in; none when cancelled.
    std::function<std::optional<std::string>(int titleKey, const std::string& proposed)> askName;
    std::function<bool(const std::string& question)> askYesNo;
    // A notice the user confirms (a name already in use).
    std::function<void(const std::string& text)> notice;
};

class TFilterTemplateStripModel {
public:
    // What the owner is asked: apply the template to its filter (true), or store its filter into it.
    using TOwnerRequest = std::function<void(TAniElmFilterTemplate& entry, bool apply)>;

    TFilterTemplateStripModel(TAniElmFilterTemplates& templates, TFilterTemplateQuestions questions);

    // Fills the list from the templates; nothing is selected.
    void Attach(TOwnerRequest request);
    // The template names in list order (sorted by name).
    const std::vector<std::string>& Names() const { return names_; }
    int Selected() const { return selected_; }
    TAniElmFilterTemplate* SelectedTemplate();

    // The user chose a line: the owner applies that template.
    void Choose(int index);
    void New();
    void Save();
    void SaveAs();
    void Rename();
    void Delete();

    bool NewEnabled() const { return true; }
    bool SaveEnabled() const { return true; }
    bool SaveAsEnabled() const { return selected_ >= 0; }
    bool RenameEnabled() const { return selected_ >= 0; }
    bool DeleteEnabled() const { return selected_ >= 0; }

private:
    // Asks until the name is free (another template's name shows the notice and asks again); none when
    // cancelled or left empty. `own`: the template being renamed, whose own name is fine.
    std::optional<std::string> AskName(int titleKey, const std::string& proposed,
                                       const TAniElmFilterTemplate* own);
    void Fill(const std::string& select);
    void Ask(bool apply);

    TAniElmFilterTemplates& templates_;
    TFilterTemplateQuestions questions_;
    TOwnerRequest request_;
    std::vector<std::string> names_;
    int selected_ = -1;
};

} // namespace qv
