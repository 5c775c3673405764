#pragma once

// JavaScript colouring for every editor of user code. Word rules colour keywords, reserved
// words, the application's script globals and toolkit class names; line comments, double-quoted
// strings and function names follow; block comments are applied last and win over every rule.
// While switched off no block gets a format (the formula editor shows plain text that is not a
// formula this way); the owner re-highlights after switching.

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QJSHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // The looks the rules give, also what tests compare against.
    enum Format {
        Keyword,
        ReservedWord,
        ScriptGlobal,
        ToolkitClass,
        LineComment,
        BlockComment,
        String,
        FunctionName,
        FormatCount
    };

    explicit QJSHighlighter(QTextDocument *document);

    bool isEnabled() const { return m_enabled; }
    QTextCharFormat format(Format format) const { return m_formats[format]; }
    using QSyntaxHighlighter::format;

public slots:
    // Only stores the flag; the caller re-highlights the document.
    void setEnabled(bool b);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Rule
    {
        QRegularExpression pattern;
        Format format;
    };

    void addWords(const QStringList &words, Format format);
    void highlightBlockComments(const QString &text);

    bool m_enabled = true;
    QVector<Rule> m_rules;
    QTextCharFormat m_formats[FormatCount];
    QRegularExpression m_commentStart;
    QRegularExpression m_commentEnd;
};
