#pragma once
// The script editor's highlighting: each line is scanned with the script language's own token rules
// (blanks and comments included), and every token takes the style its rule's tag names, in the colours
// of the configuration's Scripting page. A character no rule matches is one error token.

#include "script/token_scan.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <cstdint>

namespace qv {

class TConfig;

// The colours of the script editor, as the configuration holds them.
struct TScriptColours {
    uint32_t background = 0, error = 0, comment = 0, identifier = 0, keyword = 0, value = 0, symbol = 0;
};
TScriptColours ScriptColoursOf(const TConfig& config);

// The styles of the tags: "error", none (blanks), "sym", "key", "val", "id", "com".
enum class TScriptStyle : int { Error, None, Symbol, Keyword, Value, Identifier, Comment };
TScriptStyle ScriptStyleOfTag(int tag);

class TScriptHighlighter : public QSyntaxHighlighter {
public:
    explicit TScriptHighlighter(QTextDocument* document);
    void SetColours(const TScriptColours& colours);
    const TScriptColours& Colours() const { return colours_; }
    // The style of the character at `column` of `line` as the last highlighting gave it (tests).
    static TScriptStyle StyleOf(const QTextCharFormat& format, const TScriptColours& colours);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat Format(TScriptStyle style) const;

    TScriptColours colours_;
    TKQTokenScan scan_;
    TKQTextStream stream_;
};

} // namespace qv
