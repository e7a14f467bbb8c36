// The script colours page: the colours of the script editor and a sample script that shows them as the
// editor does.
#include "app/config.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"
#include "ui/script/script_edit.h"
#include "ui/script/script_highlighter.h"

#include <QFormLayout>

namespace qv {

namespace {

// The sample is plain ASCII, read with fromLatin1 below and joined with newlines into one text; it
// mixes a comment, keywords, identifiers, numbers, symbols and @-prefixed names so the colours
// have text to show on.
const char* const kSampleScript[] = {
    "var",
    "  xAngle: double;",
    "  a, b, c: boolean;",
    "",
    "begin",
    "  //Testing 1 2 3",
    "  a:=true;",
    "  b:=false;",
    "  c:=a xor b;",
    "",
    "  if c then",
    "    xAngle:=sin(@absFrameTime)",
    "  else",
    "    xAngle:=360+5^12-@frameNr",
    "end.",
};

class TScriptColorsPage : public TConfigPage {
public:
    explicit TScriptColorsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkColors);
        struct TEntry {
            int key;
            // Refers straight to the config field, so each entry names the setting itself rather
            // than a copy of its value.
            uint32_t& value;
        };
        // This order fixes the button indices Repaint reads: index 0 is the background and index 3
        // the identifiers.
        const TEntry entries[] = {{mkBackgroundColor, config_.scriptBackgroundColor},
                                  {mkError, config_.scriptErrorColor},
                                  {mkComment, config_.scriptCommentColor},
                                  {mkIdentifiers, config_.scriptIdentifierColor},
                                  {mkKeywords, config_.scriptKeywordColor},
                                  {mkValues, config_.scriptValueColor},
                                  {mkSymbols, config_.scriptSymbolColor}};
        for (const TEntry& e : entries) {
            TColourButton* b = Colour(form, e.key, e.value);
            buttons_.push_back(b);
            // Any colour change repaints the whole preview from all seven buttons.
            connect(b, &TColourButton::colourChanged, this, [this] { Repaint(); });
        }
        preview_ = new TScriptEdit(this, true);
        preview_->setObjectName("edScriptPreview");
        preview_->setMinimumHeight(280);
        QStringList lines;
        for (const char* line : kSampleScript)
            lines << QString::fromLatin1(line);
        preview_->setPlainText(lines.join('\n'));
        // Attached to the preview's document so it highlights the sample text; Repaint hands it
        // new colours.
        highlighter_ = new TScriptHighlighter(preview_->document());
        // Stretch 1 lets the preview take the page's spare height.
        Root()->addWidget(preview_, 1);
    }

private:
    void Repaint() {
        if (buttons_.size() < 7 || !preview_) return; // still being built
        // Aggregate initialisation is positional, so the members of TScriptColours must follow the
        // order of the entries in the constructor.
        TScriptColours c{buttons_[0]->Colour(), buttons_[1]->Colour(), buttons_[2]->Colour(),
                         buttons_[3]->Colour(), buttons_[4]->Colour(), buttons_[5]->Colour(),
                         buttons_[6]->Colour()};
        // Background and plain text come from the palette and the other colours from the
        // highlighter; plain text uses the identifier colour.
        QPalette p = preview_->palette();
        p.setColor(QPalette::Base, QColorOf(c.background));
        p.setColor(QPalette::Text, QColorOf(c.identifier));
        preview_->setPalette(p);
        highlighter_->SetColours(c);
    }

    std::vector<TColourButton*> buttons_;
    TScriptEdit* preview_ = nullptr;
    TScriptHighlighter* highlighter_ = nullptr;
};

} // namespace

TConfigPage* NewScriptColorsPage(TfrmConfig& dialog) {
    return new TScriptColorsPage(dialog);
}

} // namespace qv
