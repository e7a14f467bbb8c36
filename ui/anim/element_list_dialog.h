#pragma once
// The element list dialog: an animation's elements listed by path, narrowed by one of the
// configuration's element filters whose criteria the user ticks, with the filter template strip on top.
// It picks one element (optionally the placeholder) or several; the studio installs it as the element
// chooser of the animation objects.

#include "anim/element_chooser.h"
#include "anim/element_list_model.h"
#include "anim/filter_template_strip.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QDialogButtonBox;

namespace qv {

struct TAniElmFilterSet;

// Fills a filter's criteria list: a tickable line per criterion, ticked as the filter has it.
void FillCheckLines(QListWidget& list, const std::vector<TAniElmCheckLine>& lines);

// The template strip: the configuration's templates by name and the buttons that make, save, rename and
// delete them. The names are asked in an input dialog, the deletion through the message dialog.
class TFrmeAniElmFilterTemplates : public QWidget {
    Q_OBJECT
public:
    TFrmeAniElmFilterTemplates(TAniElmFilterTemplates& templates, QWidget* parent = nullptr);
    ~TFrmeAniElmFilterTemplates() override;
    // Fills the list and sets the buttons; `request` applies a template or stores the owner's filter.
    void Attach(TFilterTemplateStripModel::TOwnerRequest request);
    TFilterTemplateStripModel& Model() { return *model_; }
    QComboBox* List() const { return list_; }
    QPushButton* Button(const char* name) const;

private:
    void Run(void (TFilterTemplateStripModel::*command)());
    void Show();

    std::unique_ptr<TFilterTemplateStripModel> model_;
    QComboBox* list_ = nullptr;
    bool filling_ = false;
};

class TfrmAniElmList : public QDialog {
    Q_OBJECT
public:
    TfrmAniElmList(TAniElmListMode mode, IAniElmHost& animation, TAniElmFilter& filter,
                   TAniElmFilterTemplates& templates, TAniElm* chosen, QWidget* parent = nullptr);
    ~TfrmAniElmList() override;

    TAniElmListModel& Model() { return *model_; }
    TFrmeAniElmFilterTemplates* Strip() const { return strip_; }
    QListWidget* Criteria() const { return criteria_; }
    QListWidget* Elements() const { return elements_; }
    QLineEdit* Selection() const { return selection_; }
    QPushButton* DummyButton() const { return dummy_; }
    // The control mode's tag colour (red + 256 green + 65536 blue); its button opens a colour dialog.
    uint32_t TagColour() const { return tagColour_; }
    void SetTagColour(uint32_t colour);
    QPushButton* TagColourButton() const { return tagButton_; }
    QPushButton* OkButton() const;
    // The selected elements in list order (the multiple mode's result).
    std::vector<TAniElm*> SelectedElements() const;

private:
    void FillCriteria();
    void FillElements();
    void ShowState();
    void SelectionChanged();

    std::unique_ptr<TAniElmListModel> model_;
    TAniElmFilter& filter_;
    TFrmeAniElmFilterTemplates* strip_ = nullptr;
    QListWidget *criteria_ = nullptr, *elements_ = nullptr;
    QLineEdit* selection_ = nullptr;
    QPushButton* dummy_ = nullptr;
    QPushButton* tagButton_ = nullptr;
    uint32_t tagColour_ = 0;
    QDialogButtonBox* buttons_ = nullptr;
    bool filling_ = false;
};

// The studio's element chooser: the dialog on the configuration's filters, which are read from the
// configuration at every pick and written back after it (ticks are kept whether or not OK was pressed).
class TQtAniElmChooser : public IAniElmChooser {
public:
    TQtAniElmChooser();
    ~TQtAniElmChooser() override;
    bool ChooseElement(IAniElmHost& animation, TAniElm*& element, bool withNone,
                       TAniElmFilterUse filter) override;
    bool ChooseElements(IAniElmHost& animation, std::vector<TAniElm*>& elements,
                        TAniElmFilterUse filter) override;
    bool ChooseControlElement(IAniElmHost& animation, TAniElm*& element, uint32_t& tagColour) override;
    TAniElmFilterSet& Filters();
    // Writes the filters back into the configuration (they are read afresh at the next pick).
    void Store();

private:
    TAniElmFilter& FilterOf(TAniElmFilterUse use);
    std::unique_ptr<TAniElmFilterSet> filters_;
    bool read_ = false;
};

// Installs the studio's element chooser (once, for the program's life).
void InstallAniElmChooser();

} // namespace qv
