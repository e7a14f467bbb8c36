// The script colours page: the colours of the script editor and a sample script that shows them.
#include "app/config.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace qv {

namespace {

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

// The colours of the script editor, as the configuration holds them.
struct TScriptColours {
    uint32_t background = 0, error = 0, comment = 0, identifier = 0, keyword = 0, value = 0, symbol = 0;
};

// Comments, keywords, values, identifiers and symbols in their colours; anything else is an error.
class TScriptHighlighter : public QSyntaxHighlighter {
public:
    explicit TScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}
    void SetColours(const TScriptColours& colours) {
        colours_ = colours;
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override {
        static const QSet<QString> keywords = {
            "and",    "array", "begin", "boolean",   "const",    "div", "do",      "double",
            "downto", "else",  "end",   "for",       "function", "if",  "integer", "mod",
            "not",    "of",    "or",    "procedure", "repeat",   "shl", "shr",     "string",
            "then",   "to",    "until", "var",       "while",    "xor"};
        static const QRegularExpression token(
            R"((//.*$)|(\{[^}]*\}?)|('[^']*'?)|(\d+(\.\d+)?([eE][-+]?\d+)?)|([A-Za-z_@][A-Za-z0-9_]*)|(:=|<=|>=|<>|[-+*/^=<>:;,.()\[\]])|(\S))");
        for (auto it = token.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QTextCharFormat f;
            if (m.capturedLength(1) || m.capturedLength(2)) {
                f.setForeground(QColorOf(colours_.comment));
                f.setFontItalic(true);
            } else if (m.capturedLength(3) || m.capturedLength(4)) {
                f.setForeground(QColorOf(colours_.value));
            } else if (m.capturedLength(7)) {
                const QString word = m.captured(7).toLower();
                f.setForeground(QColorOf(word == "true" || word == "false" ? colours_.value
                                         : keywords.contains(word)         ? colours_.keyword
                                                                           : colours_.identifier));
            } else if (m.capturedLength(8)) {
                f.setForeground(QColorOf(colours_.symbol));
            } else {
                f.setForeground(QColorOf(colours_.error));
            }
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), f);
        }
    }

private:
    TScriptColours colours_;
};

// A read-only editor with the line numbers in a gutter on its left.
class TLineNumberedEdit : public QPlainTextEdit {
public:
    explicit TLineNumberedEdit(QWidget* parent) : QPlainTextEdit(parent), gutter_(new TGutter(this)) {
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        connect(this, &QPlainTextEdit::blockCountChanged, this,
                [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
            if (dy)
                gutter_->scroll(0, dy);
            else
                gutter_->update(0, r.y(), gutter_->width(), r.height());
        });
        setViewportMargins(GutterWidth(), 0, 0, 0);
    }
    int GutterWidth() const {
        const int digits = QString::number(std::max(1, blockCount())).size();
        return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        const QRect cr = contentsRect();
        gutter_->setGeometry(cr.left(), cr.top(), GutterWidth(), cr.height());
    }

private:
    class TGutter : public QWidget {
    public:
        explicit TGutter(TLineNumberedEdit* edit) : QWidget(edit), edit_(edit) {}

    protected:
        void paintEvent(QPaintEvent* e) override {
            QPainter p(this);
            p.fillRect(e->rect(), palette().color(QPalette::Window));
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.setFont(edit_->font());
            QTextBlock block = edit_->firstVisibleBlock();
            int top = qRound(edit_->blockBoundingGeometry(block).translated(edit_->contentOffset()).top());
            while (block.isValid() && top <= e->rect().bottom()) {
                const int height = qRound(edit_->blockBoundingRect(block).height());
                p.drawText(0, top, width() - 5, height, Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(block.blockNumber() + 1));
                block = block.next();
                top += height;
            }
        }

    private:
        TLineNumberedEdit* edit_;
    };
    friend class TGutter;
    TGutter* gutter_;
};

class TScriptColorsPage : public TConfigPage {
public:
    explicit TScriptColorsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* form = Group(mkColors);
        struct TEntry {
            int key;
            uint32_t& value;
        };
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
            connect(b, &TColourButton::colourChanged, this, [this] { Repaint(); });
        }
        preview_ = new TLineNumberedEdit(this);
        preview_->setObjectName("edScriptPreview");
        preview_->setMinimumHeight(280);
        QStringList lines;
        for (const char* line : kSampleScript)
            lines << QString::fromLatin1(line);
        preview_->setPlainText(lines.join('\n'));
        highlighter_ = new TScriptHighlighter(preview_->document());
        Root()->addWidget(preview_, 1);
    }

private:
    void Repaint() {
        if (buttons_.size() < 7 || !preview_) return; // still being built
        TScriptColours c{buttons_[0]->Colour(), buttons_[1]->Colour(), buttons_[2]->Colour(),
                         buttons_[3]->Colour(), buttons_[4]->Colour(), buttons_[5]->Colour(),
                         buttons_[6]->Colour()};
        QPalette p = preview_->palette();
        p.setColor(QPalette::Base, QColorOf(c.background));
        p.setColor(QPalette::Text, QColorOf(c.identifier));
        preview_->setPalette(p);
        highlighter_->SetColours(c);
    }

    std::vector<TColourButton*> buttons_;
    TLineNumberedEdit* preview_ = nullptr;
    TScriptHighlighter* highlighter_ = nullptr;
};

} // namespace

TConfigPage* NewScriptColorsPage(TfrmConfig& dialog) {
    return new TScriptColorsPage(dialog);
}

} // namespace qv
