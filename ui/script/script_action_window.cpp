/*
 * Edits a script animation action. The window has a command toolbar, a highlighted source editor
 * with a message line, tabs of functions, constants and variables whose double click inserts a
 * name, a grid of mapped variables with test inputs and outputs, and a test-environment form.
 * Restore copies the action's source into the editor, Apply writes the editor's lines back and
 * compiles them, and Test hands the editor's lines, the form's values and the grid's inputs to the
 * action's test run. The filling_ flag marks grid writes made by code so that the cellChanged
 * handler ignores them. The constructor builds the lists, takes the current frame, restores the
 * source and fills the grid, in that order.
 */
#include "ui/script/script_action_window.h"

#include "anim/animation.h"
#include "anim/element_chooser.h"
#include "anim/script_action.h"
#include "anim/script_host.h"
#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/safe_write.h"
#include "foundation/text_stream.h"
#include "foundation/text_utils.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "ui/browser/file_browser.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/config/config_pages.h"
#include "ui/script/script_edit.h"
#include "ui/script/script_highlighter.h"
#include "ui/script/script_var_array_map.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <set>

namespace qv {

namespace {

// The class name under which the frame factory is registered.
constexpr const char* kFrameClass = "TfrmeScriptAniActionWindow";
// Column indices of the mapping grid; gcCount is the number of columns.
enum TGridColumn : int { gcName, gcElement, gcInput, gcOutput, gcCount };

QString Text(int key) {
    return ToQt(KeyText(key));
}

// The file browser for the source, remembered as the "script" browser.
TBrowseRequest ScriptBrowse(QWidget* owner, int titleKey, bool save) {
    TBrowseRequest r;
    r.owner = owner;
    r.title = KeyText(titleKey);
    r.setting = "script";
    r.extensions = {"txt"};
    // Saving also asks before overwriting and opens the browser in save mode; loading keeps the
    // request's defaults.
    if (save) r.askOverwrite = true, r.mode = TBrowseMode::SaveFile;
    return r;
}

// Shows nothing when the platform has no message dialog.
void Notice(int captionKey, const std::string& text) {
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(KeyText(captionKey), text, Buttons({TMsgButton::Ok}));
}

} // namespace

void RegisterScriptActionWindow() {
    // The factory returns null for an object that is not a script action, so no window is built
    // for it.
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* action = dynamic_cast<TScriptAniAction*>(&object);
        return action ? new TfrmeScriptAniActionWindow(*action) : nullptr;
    });
}

TfrmeScriptAniActionWindow::TfrmeScriptAniActionWindow(TScriptAniAction& action, QWidget* parent)
    : QWidget(parent), action_(&action) {
    setObjectName("frmeScriptAniActionWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("scriptToolBar");
    bar->setIconSize(QSize(24, 24));
    layout->addWidget(bar);

    connect(NewCommand("actScriptApply", mkApply, mkApplyHint, "RC_24_SCRIPTAAAPPLY"), &QAction::triggered,
            this, [this] { Apply(); });
    connect(NewCommand("actScriptRestore", mkRestore, mkRestoreHint, "RC_24_SCRIPTAARESTORE"),
            &QAction::triggered, this, [this] { Restore(); });
    connect(NewCommand("actScriptLoad", mkLoadScript, mkScriptEditLoadHint, "RC_24_SCRIPTAALOAD"),
            &QAction::triggered, this, [this] {
                TBrowseRequest r = ScriptBrowse(this, mkLoadScript, false);
                if (BrowseFiles(r)) LoadSourceFrom(r.folder + r.fileName);
            });
    connect(NewCommand("actScriptSave", mkSaveScript, mkScriptEditSaveHint, "RC_24_SCRIPTAASAVE"),
            &QAction::triggered, this, [this] {
                TBrowseRequest r = ScriptBrowse(this, mkSaveScript, true);
                if (BrowseFiles(r)) SaveSourceTo(r.folder + WithDefaultExtension(r.fileName, r.extensions));
            });
    connect(NewCommand("actScriptUndo", mkUndo, mkScriptEditUndoHint, "RC_24_SCRIPTAAUNDO"),
            &QAction::triggered, this, [this] { editor_->undo(); });
    connect(NewCommand("actScriptRedo", mkRedo, mkScriptEditRedoHint, "RC_24_SCRIPTAAREDO"),
            &QAction::triggered, this, [this] { editor_->redo(); });
    connect(NewCommand("actScriptTest", mkTest, mkScriptEditTestHint, "RC_24_SCRIPTAATEST"),
            &QAction::triggered, this, [this] { Test(); });
    connect(NewCommand("actScriptAddMap", mkAdd, mkScriptEditNewMapHint, "RC_24_SCRIPTAAVARADD"),
            &QAction::triggered, this, [this] { AddMappings(); });
    connect(NewCommand("actScriptDelMap", mkDelete, mkScriptEditDelMapHint, "RC_24_SCRIPTAAVARDEL"),
            &QAction::triggered, this, [this] { DeleteSelectedMappings(); });
    connect(NewCommand("actScriptReMap", mkRemap, mkScriptEditReMapHint, "RC_24_SCRIPTAAVAREMAP"),
            &QAction::triggered, this, [this] { RemapSelected(); });
    // Each string is one toolbar group, followed by a separator. The names split at '|' must be
    // ones registered by NewCommand, because operator[] would add a null action for an unknown
    // name.
    for (const char* group :
         {"actScriptApply|actScriptRestore", "actScriptLoad|actScriptSave", "actScriptUndo|actScriptRedo",
          "actScriptTest", "actScriptAddMap|actScriptDelMap|actScriptReMap"}) {
        for (const QString& name : QString(group).split('|'))
            bar->addAction(commands_[name.toStdString()]);
        bar->addSeparator();
    }

    auto* split = new QSplitter(Qt::Vertical, this);
    layout->addWidget(split, 1);
    auto* top = new QSplitter(Qt::Horizontal, split);
    auto* left = new QWidget(top);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    editor_ = new TScriptEdit(left);
    editor_->setObjectName("edScriptSource");
    // The highlighter attaches to the editor's document and recolours it as the text changes.
    highlighter_ = new TScriptHighlighter(editor_->document());
    // Without a configuration, the editor keeps its default palette and the highlighter is given
    // no colours here.
    if (Config) {
        const TScriptColours colours = ScriptColoursOf(*Config);
        QPalette p = editor_->palette();
        p.setColor(QPalette::Base, QColorOf(colours.background));
        p.setColor(QPalette::Text, QColorOf(colours.identifier));
        editor_->setPalette(p);
        highlighter_->SetColours(colours);
    }
    leftLayout->addWidget(editor_, 1);
    message_ = new QLabel(left);
    message_->setObjectName("lblScriptMessage");
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    leftLayout->addWidget(message_);

    auto* tabs = new QTabWidget(top);
    tabs->setObjectName("tabScriptObjects");
    // Each list keeps, in UserRole, the text a double click inserts at the cursor, which can
    // differ from the text shown.
    auto list = [&](const char* name, int caption) {
        auto* l = new QListWidget(tabs);
        l->setObjectName(name);
        tabs->addTab(l, Text(caption));
        connect(l, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { InsertName(item->data(Qt::UserRole).toString()); });
        return l;
    };
    functions_ = list("lstScriptFunctions", mkFunctions);
    constants_ = list("lstScriptConstants", mkConstants);
    variables_ = list("lstScriptVariables", mkVariables);
    top->addWidget(left);
    top->addWidget(tabs);
    // A 3:1 stretch gives the editor three quarters of any extra width; the same ratio is used
    // below between the top and the grid.
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);

    auto* bottom = new QWidget(split);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(0, gcCount, bottom);
    grid_->setObjectName("gridScriptVars");
    grid_->setHorizontalHeaderLabels({Text(mkName), Text(mkAniElm), Text(mkInput), Text(mkOutput)});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the user's name edits count: writes made while filling_ is set, other columns and rows
    // past the mapped variables are ignored. A trimmed new name is applied only when it differs
    // and the variable validates it; the grid is refilled either way, so a rejected name reverts
    // to the stored one.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        TScriptAniAction* a = Action();
        if (filling_ || column != gcName || !a || row >= a->Vars().Count()) return;
        TScriptAAVar& var = *a->Vars().At(row);
        const std::string name = Trim(grid_->item(row, column)->text().toStdString());
        if (name != var.GetName() && var.ValidateName(name, nullptr)) var.SetMappedName(name);
        FillGrid();
        FillVariables();
    });
    bottomLayout->addWidget(grid_, 1);
    auto* env = new QGroupBox(Text(mkTestEnv), bottom);
    auto* form = new QFormLayout(env);
    auto spin = [&](const char* name, int low, int high, int caption) {
        auto* s = new QSpinBox(env);
        s->setObjectName(name);
        s->setRange(low, high);
        form->addRow(Text(caption), s);
        return s;
    };
    // The frame spin box stops at 100000000, and the offset allows the same range below zero.
    fps_ = spin("spScriptFps", 1, 1000, mkFPS);
    frame_ = spin("spScriptFrame", 0, 100000000, mkFrame);
    offset_ = spin("spScriptOffset", -100000000, 100000000, mkScriptTestRelFrameTimeOfs);
    auto* current = new QPushButton(Text(mkLoadCurrent), env);
    current->setObjectName("btnScriptCurrent");
    connect(current, &QPushButton::clicked, this, [this] { TakeCurrentFrame(); });
    form->addRow(current);
    times_ = new QLabel(env);
    times_->setObjectName("lblScriptTimes");
    form->addRow(times_);
    bottomLayout->addWidget(env);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    BuildLists();
    TakeCurrentFrame();
    Restore();
    FillGrid();
}

TScriptAniAction* TfrmeScriptAniActionWindow::Action() const {
    return action_.As<TScriptAniAction>();
}

// A hint below zero leaves no tooltip or status tip, and a null icon leaves none. The action is
// stored in commands_ under its name, replacing any earlier one of that name.
QAction* TfrmeScriptAniActionWindow::NewCommand(const char* name, int caption, int hint, const char* icon) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setText(Text(caption));
    if (hint >= 0) a->setToolTip(Text(hint)), a->setStatusTip(Text(hint));
    if (icon) a->setIcon(CommandIcon(icon));
    commands_[name] = a;
    return a;
}

// Returns null for a name that was never registered.
QAction* TfrmeScriptAniActionWindow::Command(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

// Splitting on '\n' gives one entry more than there are newlines, so an empty editor yields one
// empty line and a trailing newline yields a last empty line.
std::vector<std::string> TfrmeScriptAniActionWindow::EditorLines() const {
    std::vector<std::string> lines;
    for (const QString& line : editor_->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

// The editor's lines become the source, which compiles at once: an error shows where it is.
bool TfrmeScriptAniActionWindow::Apply() {
    TScriptAniAction* a = Action();
    if (!a) return false;
    a->SetSource(EditorLines());
    TScriptTestResult r;
    // The compile outcome is gathered into a test result so ShowResult reports it like a test;
    // ran=false shows no run time and no success message.
    r.ok = a->EnsureCompiled(&r.errorText, true);
    r.errorLine = a->CompileErrorLine();
    r.errorColumn = a->CompileErrorColumn();
    r.compileMs = a->LastCompileMs();
    ShowResult(r, false);
    // The declarations in the new source may have changed, so the variables tab is rebuilt.
    FillVariables();
    return r.ok;
}

// Discards any unapplied edits in the editor and clears the message line.
void TfrmeScriptAniActionWindow::Restore() {
    TScriptAniAction* a = Action();
    if (!a) return;
    QStringList lines;
    for (const std::string& line : a->Source())
        lines << ToQt(line);
    editor_->setPlainText(lines.join('\n'));
    message_->clear();
    FillVariables();
}

// Only a line above zero moves the cursor and marks the line; Notify passes 0, so only the text is
// shown. The mark uses the configured error colour darkened to a third of its brightness, or dark
// red without a configuration.
void TfrmeScriptAniActionWindow::ShowError(const std::string& text, int line, int column) {
    message_->setText(ToQt(text));
    if (line > 0) {
        editor_->GoTo(line, column);
        editor_->MarkLine(line, Config ? QColorOf(Config->scriptErrorColor).darker(300) : QColor(96, 0, 0));
    }
}

void TfrmeScriptAniActionWindow::ShowResult(const TScriptTestResult& r, bool ran) {
    // The compile time is always shown with three decimals; the run time is added only after a
    // successful run.
    QString times = Text(mkCompileTime) + ": " + ToQt(FloatToStrF(r.compileMs, 3)) + " ms";
    if (ran && r.ok) times += "\n" + Text(mkRunTime) + ": " + ToQt(FloatToStrF(r.runMs, 3)) + " ms";
    times_->setText(times);
    if (!r.ok) {
        ShowError(r.errorText, r.errorLine, r.errorColumn);
        return;
    }
    editor_->MarkLine(0, {});
    message_->setText(ran ? Text(mkScriptTestOk) : QString());
}

bool TfrmeScriptAniActionWindow::Test() {
    TScriptAniAction* a = Action();
    if (!a) return false;
    TScriptTestEnv env;
    env.fps = fps_->value();
    env.frame = frame_->value();
    env.startOffset = offset_->value();
    // Inputs are read in row order, with an empty string for a row that has no input cell, so
    // entry i belongs to the grid's i-th row.
    for (int row = 0; row < grid_->rowCount(); ++row)
        env.inputs.push_back(grid_->item(row, gcInput) ? grid_->item(row, gcInput)->text().toStdString()
                                                       : std::string());
    const TScriptTestResult r = a->TestRun(EditorLines(), env);
    ShowResult(r, true);
    // Set so that writing the outputs does not run the cellChanged handler.
    filling_ = true;
    // Only rows that both the grid and the result have are written; extra outputs are dropped.
    for (int row = 0; row < grid_->rowCount() && row < static_cast<int>(r.outputs.size()); ++row)
        grid_->item(row, gcOutput)->setText(ToQt(r.outputs[static_cast<size_t>(row)]));
    filling_ = false;
    // The extra success notice appears only when the configuration asks for it.
    if (r.ok && Config && Config->reportSucTestRun) Notice(mkInfo, KeyText(mkScriptTestOk));
    return r.ok;
}

// Lines are read as UTF-8 and joined with '\n'. Only the editor changes, so Apply must follow to
// store the text in the action; a failed load leaves the editor untouched.
bool TfrmeScriptAniActionWindow::LoadSourceFrom(const std::string& path) {
    TKQTextStream stream;
    if (!stream.LoadFromFile(path)) {
        Notice(mkError, KeyText(mkScriptLoadFail));
        return false;
    }
    QStringList lines;
    std::string_view line;
    while (stream.ReadLine(line))
        lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    editor_->setPlainText(lines.join('\n'));
    return true;
}

bool TfrmeScriptAniActionWindow::SaveSourceTo(const std::string& path) {
    std::string text;
    for (const std::string& line : EditorLines())
        text += line + "\r\n";
    if (!SafeWriteFile(path, text)) {
        Notice(mkError, KeyText(mkScriptSaveFail));
        return false;
    }
    return true;
}

// Without an action or an animation, this falls back to 25 fps and frame 0; the offset is always
// reset to 0.
void TfrmeScriptAniActionWindow::TakeCurrentFrame() {
    TScriptAniAction* a = Action();
    const TAnimation* animation = a ? a->Animation() : nullptr;
    fps_->setValue(animation ? animation->Playback().Fps() : 25);
    frame_->setValue(animation ? animation->Playback().CurrentFrame() : 0);
    offset_->setValue(0);
}

void TfrmeScriptAniActionWindow::BuildLists() {
    TScriptEngine& engine = ScriptEngineForActions();
    // Functions come from the shared action engine; their UserRole holds the name plus "(", so a
    // double click starts a call.
    functions_->clear();
    for (int i = 0; i < engine.FunctionCount(); ++i) {
        const TScriptFunction& f = engine.Function(i);
        auto* item = new QListWidgetItem(ToQt(f.Description()), functions_);
        item->setData(Qt::UserRole, ToQt(f.Name() + "("));
    }
    // Constants come from the action's script, so this list stays empty without an action.
    constants_->clear();
    if (TScriptAniAction* a = Action())
        for (int i = 0; i < a->Script().ConstantCount(); ++i) {
            const TScriptConst& c = a->Script().Constant(i);
            auto* item =
                new QListWidgetItem(ToQt(c.Name() + ": " + ScriptTypeName(c.TypeCode())), constants_);
            item->setData(Qt::UserRole, ToQt(c.Name()));
        }
}

// The editor's declarations, then the mapped variables' names.
void TfrmeScriptAniActionWindow::FillVariables() {
    variables_->clear();
    std::vector<std::string> declared;
    TScriptVarDeclScan scan;
    scan.ListDeclarations(EditorLines(), declared);
    // For "pos[3]: double" the inserted name is "pos[". For "speed : double" it is "speed", the
    // trimmed text before the colon. Text with neither character inserts all of it, trimmed,
    // because substr with npos takes the whole string.
    auto add = [this](const std::string& text) {
        const size_t bracket = text.find('['), colon = text.find(':');
        const std::string name =
            bracket != std::string::npos ? text.substr(0, bracket + 1) : Trim(text.substr(0, colon));
        auto* item = new QListWidgetItem(ToQt(text), variables_);
        item->setData(Qt::UserRole, ToQt(name));
    };
    for (const std::string& d : declared)
        add(d);
    if (TScriptAniAction* a = Action())
        for (int i = 0; i < a->Vars().Count(); ++i) {
            const TScriptAAVar& v = *a->Vars().At(i);
            // A variable is listed as boolean only when it is mapped to an element that is not
            // analogue; an unmapped one is listed as double.
            const bool binary = v.AniElement() && !v.AniElement()->IsAnalogue();
            add(v.GetName() + ": " + (binary ? "boolean" : "double"));
        }
}

// Inserts at the cursor and returns focus to the editor so typing can go on.
void TfrmeScriptAniActionWindow::InsertName(const QString& text) {
    editor_->insertPlainText(text);
    editor_->setFocus();
}

void TfrmeScriptAniActionWindow::FillGrid() {
    TScriptAniAction* a = Action();
    filling_ = true;
    // Inputs are saved by row index before the row count changes and are written back to the same
    // indices, so they stay with row numbers rather than with variables.
    std::vector<QString> inputs;
    for (int row = 0; row < grid_->rowCount(); ++row)
        inputs.push_back(grid_->item(row, gcInput) ? grid_->item(row, gcInput)->text() : QString());
    const int count = a ? a->Vars().Count() : 0;
    // setRowCount trims surplus rows or adds empty ones to match the mapped variables.
    grid_->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const TScriptAAVar& v = *a->Vars().At(row);
        // Creates a missing cell item, then sets its text and turns only the editable flag on or
        // off.
        auto cell = [&](int column, const QString& text, bool editable) {
            auto* item = grid_->item(row, column);
            if (!item) grid_->setItem(row, column, item = new QTableWidgetItem);
            item->setText(text);
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
        };
        cell(gcName, ToQt(v.GetName()), true);
        cell(gcElement, ToQt(v.ElementPath()), false);
        cell(gcInput, row < static_cast<int>(inputs.size()) ? inputs[static_cast<size_t>(row)] : QString(),
             true);
        // An output cell is created only when missing, so the last test's output stays visible
        // across refills.
        if (!grid_->item(row, gcOutput)) cell(gcOutput, {}, false);
    }
    filling_ = false;
}

void TfrmeScriptAniActionWindow::AddMappings() {
    TScriptAniAction* a = Action();
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = a ? a->GetAnimation() : nullptr;
    std::vector<TAniElm*> chosen;
    // Nothing is mapped without a chooser, an animation or at least one chosen element.
    if (!chooser || !host || !chooser->ChooseElements(*host, chosen, TAniElmFilterUse::AllElms) ||
        chosen.empty())
        return;
    std::vector<std::string> names;
    // An array is offered only for two or more elements that are all analogue or all binary.
    bool sameKind = chosen.size() > 1;
    for (TAniElm* e : chosen)
        sameKind = sameKind && e->IsAnalogue() == chosen.front()->IsAnalogue();
    IMessageDialog* dialog = Platform().dialog;
    // When the user declines, or there is no dialog, each element is mapped under its own
    // identifier.
    if (sameKind && dialog &&
        dialog->Show(KeyText(mkConfirm), KeyText(mkMapChosenElmsToArrayVar),
                     Buttons({TMsgButton::Yes, TMsgButton::No})) == TMsgButton::Yes) {
        std::vector<std::string> paths;
        for (TAniElm* e : chosen)
            paths.push_back(e->GetPath());
        // The array dialog gets the elements' paths and a name repaired from the first element's
        // identifier.
        TFrmScriptVarArrayMap map(paths, RepairedMapName(chosen.front()->GetIdentifier()), this);
        if (map.exec() != QDialog::Accepted) return;
        // Order lists indices into chosen; reordering makes ordered[i] pair with names[i].
        // Cancelling the dialog maps nothing.
        const std::vector<int> order = map.Order();
        const std::vector<std::string> arrayNames = map.Names();
        std::vector<TAniElm*> ordered;
        for (int i : order)
            ordered.push_back(chosen[static_cast<size_t>(i)]);
        chosen = ordered;
        names = arrayNames;
    } else {
        for (TAniElm* e : chosen)
            names.push_back(e->GetIdentifier());
    }
    // Pairs names[i] with chosen[i], one mapped variable for each element.
    for (size_t i = 0; i < chosen.size(); ++i)
        a->Vars().AddMapped(names[i], chosen[i]);
    FillGrid();
    FillVariables();
}

void TfrmeScriptAniActionWindow::DeleteSelectedMappings() {
    TScriptAniAction* a = Action();
    // A set, so a selection of several cells in one row counts that row once; the rows come out in
    // ascending order.
    std::set<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (!a || rows.empty()) return;
    // The user is asked only when a dialog exists; without one, the rows are deleted at once.
    if (IMessageDialog* dialog = Platform().dialog)
        if (dialog->Show(KeyText(mkConfirm), KeyText(mkDelScriptMapsSure),
                         Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
            return;
    // Pointers are gathered first because each deletion shifts the indices of the rows after it.
    std::vector<TScriptAAVar*> going;
    for (int row : rows)
        if (row < a->Vars().Count()) going.push_back(a->Vars().At(row));
    for (TScriptAAVar* v : going)
        a->Vars().DeleteChild(v);
    // After the deletions, the package is marked modified and the action is told its mapping
    // changed, once for the whole batch.
    a->Vars().MarkPackageModified();
    a->MappingChanged();
    FillGrid();
    FillVariables();
}

void TfrmeScriptAniActionWindow::RemapSelected() {
    TScriptAniAction* a = Action();
    // Works on the grid's current row only, not the whole selection.
    const int row = grid_->currentRow();
    if (!a || row < 0 || row >= a->Vars().Count()) return;
    a->Vars().At(row)->ChooseElement();
    FillGrid();
}

void TfrmeScriptAniActionWindow::RefreshContent() {
    // Only the grid is refilled; the editor's unapplied text is kept.
    FillGrid();
}

void TfrmeScriptAniActionWindow::Notify(int code) {
    // Reacts only to the script error notice and shows the action's last error text without moving
    // the cursor.
    if (code != kScriptActionErrorNotice) return;
    if (TScriptAniAction* a = Action()) ShowError(a->LastErrorText(), 0, 0);
}

} // namespace qv
