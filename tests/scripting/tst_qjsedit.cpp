// The JavaScript editor: the gutter grows with the line count, Ctrl+/ and Tab edit as one
// undo step each, the cursor's line is marked only while editable, and the highlighter gives
// each span the format its rule says (block comments and strings winning where they should).

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "scripting/qjsedit.h"
#include "scripting/qjshighlighter.h"

namespace {

// Stands in the data table for a word no rule colours. highlighting() tests for it before casting
// to QJSHighlighter::Format, so it is never passed to format().
constexpr int Plain = -1;

// The format the highlighter gave the character at position of the document, or null.
QTextCharFormat formatAt(QJSEdit &editor, int position)
{
    const QTextBlock block = editor.document()->findBlock(position);
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (offset >= range.start && offset < range.start + range.length)
            return range.format;
    }
    // A character outside the ranges gets the default format, the same value highlighting()
    // expects for Plain.
    return QTextCharFormat();
}

} // namespace

// Each test builds its own editor, so none depends on the order they run in. Qt Test runs a slot
// once per row of the slot of the same name ending in _data.
class tst_QJSEdit : public QObject
{
    Q_OBJECT

private slots:
    void gutterGrowsWithTheLineCount();
    void commentKey_data();
    void commentKey();
    void tabInsertsBlanks();
    void currentLineOnlyWhenEditable();
    void highlighting_data();
    void highlighting();
    void unclosedCommentRunsOnUntilClosed();
    void disabledHighlighterLeavesPlainText();
};

void tst_QJSEdit::gutterGrowsWithTheLineCount()
{
    QJSEdit editor;
    const int nine = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    // An empty document still has one block, so the gutter starts at one digit: 3 pixels plus the
    // width of a "9".
    QCOMPARE(editor.gutterWidth(), 3 + nine);
    QCOMPARE(editor.viewport()->x() - editor.contentsRect().left(), 3 + nine);
    editor.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    QCOMPARE(editor.gutterWidth(), 3 + nine);
    // The tenth line is where the count gains a digit; the nine lines before it must leave the
    // width alone.
    editor.appendPlainText(QStringLiteral("10"));
    QCOMPARE(editor.blockCount(), 10);
    QCOMPARE(editor.gutterWidth(), 3 + 2 * nine);
    QCOMPARE(editor.viewport()->x() - editor.contentsRect().left(), 3 + 2 * nine);
    QCOMPARE(editor.gutter()->sizeHint().width(), 3 + 2 * nine);
    QCOMPARE(editor.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

void tst_QJSEdit::commentKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<QString>("commented");

    // Positions 4 to 9 select "a = 1" without the semicolon, as the end is exclusive. With equal
    // positions nothing is selected and the line is commented instead: position 8 is the "b" of
    // the second line, yet the slashes go to that line's start.
    QTest::newRow("selection") << "var a = 1;\nvar b = 2;" << 4 << 9 << "var /*a = 1*/;\nvar b = 2;";
    QTest::newRow("selection across lines") << "a();\nb();" << 0 << 9 << "/*a();\nb();*/";
    QTest::newRow("cursor mid line") << "one\nvar b = 2;" << 8 << 8 << "one\n//var b = 2;";
    // The key does not toggle: a line already commented gets a second pair of slashes.
    QTest::newRow("already commented") << "// x" << 2 << 2 << "//// x";
}

void tst_QJSEdit::commentKey()
{
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(QString, commented);

    QJSEdit editor;
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(selectionStart);
    cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);

    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), commented);
    QVERIFY(!editor.textCursor().hasSelection());
    // A single undo has to take back both markers around a selection, so the two insertions must
    // form one edit block. Loading the text cleared the undo history, so there is no earlier step
    // to fall back to.
    editor.undo();
    QCOMPARE(editor.toPlainText(), text);
}

void tst_QJSEdit::tabInsertsBlanks()
{
    QWidget window;
    auto *editor = new QJSEdit(&window);
    editor->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    // Four blanks go in whatever the column: from column 1 the text is not merely filled up to
    // column 4.
    QCOMPARE(editor->toPlainText(), QStringLiteral("a    b"));
    QVERIFY(!editor->toPlainText().contains(QLatin1Char('\t')));
    // A selection is replaced.
    cursor.setPosition(0);
    // The text is now six characters long, so this selects all of it.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toPlainText(), QStringLiteral("    "));
    // A pasted tab is drawn as wide as four blanks.
    QCOMPARE(qRound(editor->tabStopDistance()), 4 * editor->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}

void tst_QJSEdit::currentLineOnlyWhenEditable()
{
    QJSEdit editor;
    editor.setPlainText(QStringLiteral("a\nb"));
    QCOMPARE(editor.extraSelections().size(), 1);
    QCOMPARE(editor.extraSelections().at(0).format.background().color(), QColor(251, 215, 200));
    editor.setReadOnly(true);
    // The check follows a cursor move, so a mark put back by moving the cursor in a read-only
    // editor would fail here.
    editor.moveCursor(QTextCursor::End);
    QVERIFY(editor.extraSelections().isEmpty());
}

void tst_QJSEdit::highlighting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("format");

    QTest::newRow("keyword") << "if (a) return b;" << "return" << int(QJSHighlighter::Keyword);
    QTest::newRow("reserved word") << "let x = 1;" << "let" << int(QJSHighlighter::ReservedWord);
    QTest::newRow("constant") << "x = undefined;" << "undefined" << int(QJSHighlighter::Keyword);
    QTest::newRow("script global") << "OfferTable.ask(row)" << "OfferTable" << int(QJSHighlighter::ScriptGlobal);
    // A toolkit class followed by a parenthesis takes the function format; the next row has the
    // same kind of word without one.
    QTest::newRow("called toolkit class") << "new QDateTime()" << "QDateTime" << int(QJSHighlighter::FunctionName);
    QTest::newRow("toolkit class word") << "var QColor = 1;" << "QColor" << int(QJSHighlighter::ToolkitClass);
    QTest::newRow("part of a word") << "iffy = 1;" << "iffy" << Plain;
    QTest::newRow("line comment") << "a = 1; // if done" << "if done" << int(QJSHighlighter::LineComment);
    QTest::newRow("function name") << "debug(\"x\")" << "debug" << int(QJSHighlighter::FunctionName);
    QTest::newRow("slashes in a string") << "debug(\"http://x\") // note" << "http" << int(QJSHighlighter::String);
    QTest::newRow("after the string") << "debug(\"http://x\") // note" << "note" << int(QJSHighlighter::LineComment);
    // The text is s = "a\"b if"; and the escaped quote must not end the string, or "if" would turn
    // into a keyword.
    QTest::newRow("escaped quote") << "s = \"a\\\"b if\";" << "b if" << int(QJSHighlighter::String);
    QTest::newRow("single quotes have no rule") << "s = 'text';" << "text" << Plain;
    QTest::newRow("keyword in block comment") << "/* if */ x" << "if" << int(QJSHighlighter::BlockComment);
    QTest::newRow("after block comment") << "/* a */ return" << "return" << int(QJSHighlighter::Keyword);
    QTest::newRow("comment over lines") << "/* a\nif b */ c" << "if" << int(QJSHighlighter::BlockComment);
    // The star that opens the comment cannot also close it, so the comment is still open at "if".
    QTest::newRow("star slash after open") << "/*/ if" << "if" << int(QJSHighlighter::BlockComment);
}

void tst_QJSEdit::highlighting()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(int, format);

    QJSEdit editor;
    editor.setPlainText(text);
    // The first occurrence is the one checked, so a row's word must not appear earlier in its
    // text.
    const int position = text.indexOf(word);
    QVERIFY(position >= 0);
    const QTextCharFormat expected =
        format == Plain ? QTextCharFormat() : editor.highlighter()->format(QJSHighlighter::Format(format));
    // Every character is compared, so a format covering only part of the word fails.
    for (int i = position; i < position + word.length(); ++i) {
        const QTextCharFormat shown = formatAt(editor, i);
        // Only these four properties count: two formats alike in all of them would pass for each
        // other.
        QCOMPARE(shown.foreground(), expected.foreground());
        QCOMPARE(shown.fontWeight(), expected.fontWeight());
        QCOMPARE(shown.fontItalic(), expected.fontItalic());
        QCOMPARE(shown.fontStrikeOut(), expected.fontStrikeOut());
    }
}

void tst_QJSEdit::unclosedCommentRunsOnUntilClosed()
{
    QJSEdit editor;
    editor.setPlainText(QStringLiteral("a /* open\nvar x;\nreturn y;"));
    const QColor comment = editor.highlighter()->format(QJSHighlighter::BlockComment).foreground().color();
    const QString text = editor.toPlainText();
    // "return" is two lines below the opening, so the open comment has to be carried from block to
    // block.
    QCOMPARE(formatAt(editor, text.indexOf("return")).foreground().color(), comment);

    // Typing the end on the middle line ends the comment there.
    QTextCursor cursor(editor.document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral(" */"));
    // The text is read again because the three inserted characters move "return" from 17 to 20.
    const QString closed = editor.toPlainText();
    QCOMPARE(formatAt(editor, closed.indexOf("var")).foreground().color(), comment);
    // This line was not edited: it changes only because the block before it now ends outside a
    // comment, which makes QSyntaxHighlighter go on to the next block.
    QCOMPARE(formatAt(editor, closed.indexOf("return")).foreground(),
             editor.highlighter()->format(QJSHighlighter::Keyword).foreground());
}

void tst_QJSEdit::disabledHighlighterLeavesPlainText()
{
    QJSEdit editor;
    editor.setPlainText(QStringLiteral("var s = \"x\"; // c\n/* d */"));
    QVERIFY(editor.highlighter()->isEnabled());
    editor.highlighter()->setEnabled(false);
    // The text was already coloured when it was set, so this pass must remove the old formats, not
    // just add none.
    editor.highlighter()->rehighlight();
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        QVERIFY(block.layout()->formats().isEmpty());
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_QJSEdit)
#include "tst_qjsedit.moc"
