/*
 * Colours the script editor one line at a time with the script language's own token scanner.
 * ScriptColoursOf takes the colours from the configuration, and ScriptStyleOfTag turns a rule's
 * tag into a style. highlightBlock scans the UTF-8 bytes of the line and turns byte ranges back
 * into character ranges for setFormat. StyleOf reverses Format, reading a style back from the
 * colour and italic flag of a format.
 */
#include "ui/script/script_highlighter.h"

#include "app/config.h"
#include "ui/config/config_pages.h"

#include <vector>

namespace qv {

TScriptColours ScriptColoursOf(const TConfig& c) {
    return {c.scriptBackgroundColor, c.scriptErrorColor, c.scriptCommentColor, c.scriptIdentifierColor,
            c.scriptKeywordColor,    c.scriptValueColor, c.scriptSymbolColor};
}

TScriptStyle ScriptStyleOfTag(int tag) {
    // Any tag not listed here, including an unknown one, is shown as an error.
    switch (tag) {
    case 1:
        return TScriptStyle::None;
    case 2:
        return TScriptStyle::Symbol;
    case 3:
    case 201:
    case 202:
    case 204:
    case 205:
        return TScriptStyle::Keyword;
    case 4:
    case 203:
        return TScriptStyle::Value;
    case 5:
        return TScriptStyle::Identifier;
    case 6:
        return TScriptStyle::Comment;
    default:
        return TScriptStyle::Error;
    }
}

TScriptHighlighter::TScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    scan_.LoadRulesFromResource("rsSCRIPTTOKENRULES");
    // Scanner errors are ignored here, because highlightBlock paints unmatched bytes itself.
    scan_.onError = [](const TKQScanReport&) {};
    // Blanks and comments are tokens here: they are coloured too.
    for (int i = 0; i < scan_.RuleCount(); ++i)
        scan_.Rule(i).SetSkip(false);
    // The rules are prepared only after their skip flags have been changed.
    scan_.PrepareAll();
}

void TScriptHighlighter::SetColours(const TScriptColours& colours) {
    colours_ = colours;
    rehighlight();
}

QTextCharFormat TScriptHighlighter::Format(TScriptStyle style) const {
    QTextCharFormat f;
    // Indexed by the enum's order; None uses the identifier colour, so blanks look like
    // identifiers.
    const uint32_t colour[] = {colours_.error, colours_.identifier, colours_.symbol, colours_.keyword,
                               colours_.value, colours_.identifier, colours_.comment};
    f.setForeground(QColorOf(colour[static_cast<int>(style)]));
    if (style == TScriptStyle::Comment) f.setFontItalic(true);
    return f;
}

TScriptStyle TScriptHighlighter::StyleOf(const QTextCharFormat& f, const TScriptColours& c) {
    const QColor colour = f.foreground().color();
    // Italic is checked first, so a comment is recognised even when its colour matches another
    // style. After that the colours are compared in order, and the first match wins when two
    // styles share a colour. Anything left, including blanks, reads as Identifier.
    if (f.fontItalic()) return TScriptStyle::Comment;
    if (colour == QColorOf(c.error)) return TScriptStyle::Error;
    if (colour == QColorOf(c.keyword)) return TScriptStyle::Keyword;
    if (colour == QColorOf(c.value)) return TScriptStyle::Value;
    if (colour == QColorOf(c.symbol)) return TScriptStyle::Symbol;
    return TScriptStyle::Identifier;
}

void TScriptHighlighter::highlightBlock(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The character index of every byte (UTF-8 sequences map to their character's first code unit).
    std::vector<int> charOf(static_cast<size_t>(bytes.size()) + 1, static_cast<int>(text.size()));
    for (int i = 0, b = 0; i < text.size(); ++i) {
        const char32_t cp = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                : text.at(i).unicode();
        // For "é=1", é is 2 bytes, so bytes 0 and 1 map to character 0, byte 2 maps to 1, byte 3
        // maps to 2, and charOf[4] is 3.
        const int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        for (int k = 0; k < n && b < bytes.size(); ++k)
            charOf[static_cast<size_t>(b++)] = i;
        // A supplementary character takes two UTF-16 units; its 4 bytes map to the high surrogate,
        // and the low surrogate is skipped.
        if (cp >= 0x10000) ++i;
    }
    auto paint = [&](size_t from, size_t to, TScriptStyle style) {
        const int a = charOf[from], z = charOf[std::min(to, charOf.size() - 1)];
        // A range inside one multi-byte character, such as the single byte 0 of "é", maps to an
        // empty span. Such a range still colours that one character.
        if (z > a)
            setFormat(a, z - a, Format(style));
        else if (z == a && to > from)
            setFormat(a, 1, Format(style));
    };
    stream_.Clear();
    stream_.WriteText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    size_t pos = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    while (pos < size) {
        stream_.Seek(pos);
        TKQTokenRule* rule = nullptr;
        int length = 0, index = -1;
        int64_t start = 0;
        const bool found = scan_.NextToken(stream_, rule, length, start, index);
        // A match without a rule stops the scan of this line.
        if (found && !rule) break;
        if (!found || length <= 0) {
            // An unmatched or empty match colours one byte as an error and moves on by one byte,
            // so the loop always advances.
            paint(pos, pos + 1, TScriptStyle::Error);
            ++pos;
            continue;
        }
        const size_t from = static_cast<size_t>(start), to = from + static_cast<size_t>(length);
        paint(from, to, ScriptStyleOfTag(rule->Tag()));
        pos = to;
    }
}

} // namespace qv
