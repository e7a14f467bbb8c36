/*
 * Keeps a sorted list of filter template names and the index of the selected one, and turns New,
 * Save, Save as, Rename and Delete into changes to the template store. Questions to the user go
 * through the callbacks in `questions_`. Applying a template, or storing the owner's filter into
 * one, goes through `request_`, which Attach sets and which must be set before any template
 * reaches the owner. Every change to the store ends with Fill, which rebuilds the names and sets
 * the selection again by name.
 */
#include "anim/filter_template_strip.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"

#include <algorithm>

namespace qv {

TFilterTemplateStripModel::TFilterTemplateStripModel(TAniElmFilterTemplates& templates,
                                                     TFilterTemplateQuestions questions)
    : templates_(templates), questions_(std::move(questions)) {}

void TFilterTemplateStripModel::Attach(TOwnerRequest request) {
    request_ = std::move(request);
    Fill({});
}

// Names compare by their upper-cased text, so the order ignores case. Equal keys keep the store's
// order. If several names match `select` ignoring case, the last one is selected; an empty
// `select` leaves nothing selected.
void TFilterTemplateStripModel::Fill(const std::string& select) {
    names_.clear();
    for (const TAniElmFilterTemplate& t : templates_.All())
        names_.push_back(t.name);
    std::stable_sort(names_.begin(), names_.end(),
                     [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
    selected_ = -1;
    for (size_t i = 0; i < names_.size(); ++i)
        if (!select.empty() && SameText(names_[i], select)) selected_ = static_cast<int>(i);
}

TAniElmFilterTemplate* TFilterTemplateStripModel::SelectedTemplate() {
    // The template is looked up by name on each call, so a stale index into `names_` never reaches
    // the store.
    return selected_ >= 0 ? templates_.Find(names_[static_cast<size_t>(selected_)]) : nullptr;
}

void TFilterTemplateStripModel::Ask(bool apply) {
    // Does nothing when no template is selected or when Attach has not yet provided a request.
    if (TAniElmFilterTemplate* t = SelectedTemplate(); t && request_) request_(*t, apply);
}

std::optional<std::string> TFilterTemplateStripModel::AskName(int titleKey, const std::string& proposed,
                                                              const TAniElmFilterTemplate* own) {
    // Without a name callback, every action that needs a name does nothing.
    if (!questions_.askName) return std::nullopt;
    std::string suggestion = proposed;
    for (;;) {
        std::optional<std::string> name = questions_.askName(titleKey, suggestion);
        // A name that is blank after trimming counts as a cancel, not as a clash.
        if (!name || Trim(*name).empty()) return std::nullopt;
        const TAniElmFilterTemplate* clash = templates_.Find(*name);
        if (!clash || clash == own) return name;
        if (questions_.notice) questions_.notice(KeyText(mkNameMustBeUnique));
        // The rejected name becomes the proposal for the next question, so the user can edit what
        // they typed.
        suggestion = *name;
    }
}

void TFilterTemplateStripModel::Choose(int index) {
    // Out-of-range rows, including -1, are ignored and keep the current selection.
    if (index < 0 || index >= static_cast<int>(names_.size())) return;
    selected_ = index;
    Ask(true);
}

void TFilterTemplateStripModel::New() {
    // The new template starts from a filter with every criterion unchecked. Applying it right away
    // makes the owner take that filter.
    const std::optional<std::string> name = AskName(mkNewTemplate, {}, nullptr);
    if (!name) return;
    TAniElmFilter empty;
    empty.UncheckAll();
    templates_.Store(*name, empty);
    Fill(*name);
    Ask(true);
}

void TFilterTemplateStripModel::Save() {
    // With nothing selected this behaves as Save as; otherwise the owner stores its current filter
    // into the selected template.
    if (selected_ < 0) return SaveAs();
    Ask(false);
}

void TFilterTemplateStripModel::SaveAs() {
    // A cancelled name stores nothing: storing into whichever template happens to be selected would
    // overwrite it behind the user's back.
    const std::optional<std::string> name = AskName(mkSaveTemplate, {}, nullptr);
    if (!name) return;
    TAniElmFilter empty;
    empty.UncheckAll();
    // The entry is created empty and selected first, so that Ask(false) has a target to fill from
    // the owner's filter.
    templates_.Store(*name, empty);
    Fill(*name);
    Ask(false);
}

void TFilterTemplateStripModel::Rename() {
    TAniElmFilterTemplate* t = SelectedTemplate();
    if (!t) return;
    const std::string old = t->name;
    // The template itself is passed as `own`, so keeping its current name is not a clash. If the
    // store refuses the rename, the list is left as it was.
    const std::optional<std::string> name = AskName(mkRenameTemplate, old, t);
    if (!name || !templates_.Rename(old, *name)) return;
    Fill(*name);
}

void TFilterTemplateStripModel::Delete() {
    TAniElmFilterTemplate* t = SelectedTemplate();
    if (!t || !questions_.askYesNo) return;
    if (!questions_.askYesNo(FormatMsg(KeyText(mkDeleteTemplate), {t->name}))) return;
    // The selection stays on the same row, or moves to the new last row. Example: with three names
    // and row 2 deleted, row 1 is selected. The owner is not asked to apply anything.
    const int at = selected_;
    templates_.Remove(t->name);
    Fill({});
    if (!names_.empty()) selected_ = std::min(at, static_cast<int>(names_.size()) - 1);
}

} // namespace qv
