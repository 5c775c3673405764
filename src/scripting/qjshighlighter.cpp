/*
 * Colours JavaScript one text block at a time. The constructor fills a list of patterns, each with
 * a format; highlightBlock() applies them in that order, then highlightBlockComments() paints the
 * block comments over the result. Since a comment can span several blocks, the block state carries
 * from one block to the next whether it is still open.
 */
#include "scripting/qjshighlighter.h"

#include <QFont>

namespace {

// Block state: the block ends inside a block comment.
constexpr int InsideComment = 1;

// The weight is set only for bold; without it the format leaves the weight to the editor's font.
QTextCharFormat look(const QColor &color, bool bold = false, bool italic = false, bool struck = false)
{
    QTextCharFormat format;
    format.setForeground(color);
    if (bold)
        format.setFontWeight(QFont::Bold);
    format.setFontItalic(italic);
    format.setFontStrikeOut(struck);
    return format;
}

} // namespace

QJSHighlighter::QJSHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document),
      m_commentStart(QStringLiteral("/\\*")),
      m_commentEnd(QStringLiteral("\\*/"))
{
    const QColor keyword(128, 128, 0);
    m_formats[Keyword] = look(keyword);
    m_formats[ReservedWord] = look(keyword, false, false, true);
    m_formats[ScriptGlobal] = look(QColor(Qt::darkBlue), true);
    m_formats[ToolkitClass] = look(QColor(Qt::darkMagenta), true);
    m_formats[LineComment] = look(QColor(0, 128, 0));
    m_formats[BlockComment] = look(QColor(0, 128, 0));
    m_formats[String] = look(QColor(Qt::darkGreen));
    m_formats[FunctionName] = look(QColor(Qt::blue), false, true);

    // The order of the rules matters: where two match the same characters, the one added later
    // wins. In the string "for me" the word "for" first gets the keyword look and then the string
    // look, because the string rule comes after the word rules.
    addWords({QStringLiteral("break"), QStringLiteral("case"), QStringLiteral("catch"), QStringLiteral("continue"),
              QStringLiteral("debugger"), QStringLiteral("default"), QStringLiteral("delete"), QStringLiteral("do"),
              QStringLiteral("else"), QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("function"),
              QStringLiteral("if"), QStringLiteral("in"), QStringLiteral("instanceof"), QStringLiteral("new"),
              QStringLiteral("return"), QStringLiteral("switch"), QStringLiteral("this"), QStringLiteral("throw"),
              QStringLiteral("try"), QStringLiteral("typeof"), QStringLiteral("var"), QStringLiteral("void"),
              QStringLiteral("while"), QStringLiteral("with")},
             Keyword);
    addWords({QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("enum"), QStringLiteral("export"),
              QStringLiteral("extends"), QStringLiteral("import"), QStringLiteral("super"),
              QStringLiteral("implements"), QStringLiteral("interface"), QStringLiteral("let"),
              QStringLiteral("package"), QStringLiteral("private"), QStringLiteral("protected"),
              QStringLiteral("public"), QStringLiteral("static"), QStringLiteral("yield")},
             ReservedWord);
    addWords({QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false")}, Keyword);
    addWords({QStringLiteral("Infinity"), QStringLiteral("NaN"), QStringLiteral("undefined")}, Keyword);
    addWords({QStringLiteral("Math"), QStringLiteral("Orvane"), QStringLiteral("Order"), QStringLiteral("Plot"),
              QStringLiteral("Sheet"), QStringLiteral("AccountTable"), QStringLiteral("ClosedTradeTable"),
              QStringLiteral("MessageTable"), QStringLiteral("OfferTable"), QStringLiteral("OrderTable"),
              QStringLiteral("SummaryTable"), QStringLiteral("TradeTable")},
             ScriptGlobal);
    // Letters only up to the word's end: QFont matches, QMatrix4x4 does not.
    m_rules.append({QRegularExpression(QStringLiteral("\\bQ[A-Za-z]+\\b")), ToolkitClass});
    m_rules.append({QRegularExpression(QStringLiteral("//[^\n]*")), LineComment});
    // A backslash is taken together with the character after it, so an escaped quote does not end
    // the string. A quote without a partner in the same block matches nothing.
    m_rules.append({QRegularExpression(QStringLiteral("\"[^\"\\\\]*(\\\\.[^\"\\\\]*)*\"")), String});
    // The parenthesis is only looked ahead at and keeps its own look; a blank between name and
    // parenthesis prevents the match.
    m_rules.append({QRegularExpression(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()")), FunctionName});
}

void QJSHighlighter::addWords(const QStringList &words, Format format)
{
    // The word boundaries keep "in" from being coloured inside "instanceof" or "print".
    for (const QString &word : words)
        m_rules.append({QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)), format});
}

void QJSHighlighter::setEnabled(bool b)
{
    m_enabled = b;
}

void QJSHighlighter::highlightBlock(const QString &text)
{
    // QSyntaxHighlighter starts each block without formats, so returning here leaves it plain.
    if (!m_enabled)
        return;
    for (const Rule &rule : qAsConst(m_rules)) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(match.capturedStart(), match.capturedLength(), m_formats[rule.format]);
        }
    }
    highlightBlockComments(text);
}

void QJSHighlighter::highlightBlockComments(const QString &text)
{
    setCurrentBlockState(0);
    int start = 0;
    // Where the search for the end begins: after the opening "/*", so that "/*/" stays open.
    int searchFrom = 0;
    // If the previous block left a comment open, this one is inside it from position 0 and needs
    // no opening of its own.
    if (previousBlockState() != InsideComment) {
        const QRegularExpressionMatch opening = m_commentStart.match(text);
        if (!opening.hasMatch())
            return;
        start = opening.capturedStart();
        searchFrom = opening.capturedEnd();
    }
    while (start >= 0) {
        const QRegularExpressionMatch closing = m_commentEnd.match(text, searchFrom);
        int length = 0;
        // Without a closing marker the rest of the block is comment. The next search then starts
        // at the end of the text and finds nothing, so the loop stops.
        if (!closing.hasMatch()) {
            setCurrentBlockState(InsideComment);
            length = text.length() - start;
        } else {
            length = closing.capturedEnd() - start;
        }
        setFormat(start, length, m_formats[BlockComment]);
        const QRegularExpressionMatch next = m_commentStart.match(text, start + length);
        start = next.hasMatch() ? next.capturedStart() : -1;
        searchFrom = next.hasMatch() ? next.capturedEnd() : 0;
    }
}
