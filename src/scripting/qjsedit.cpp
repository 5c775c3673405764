/*
 * Extends the plain-text editor with a line-number gutter, a tinted cursor line and its own
 * handling of Tab and Ctrl+/. The gutter is a child widget lying in the left viewport margin; it
 * hands its painting back to the editor. Signals for the line count, scrolling and the cursor keep
 * margin, numbers and tint up to date, and resizeEvent() keeps the gutter in place.
 */
#include "scripting/qjsedit.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>

#include "scripting/qjshighlighter.h"

namespace {

// The line numbers, painted by the editor itself.
class Gutter : public QWidget
{
public:
    explicit Gutter(QJSEdit *editor) : QWidget(editor), m_editor(editor) {}

    QSize sizeHint() const override { return QSize(m_editor->gutterWidth(), 0); }

protected:
    // The block geometry calls the painting needs are protected in QPlainTextEdit, so a member of
    // the editor has to make them.
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }

private:
    QJSEdit *m_editor;
};

} // namespace

QJSEdit::QJSEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    m_tabWidth = 4;
    m_gutter = new Gutter(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &QJSEdit::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &QJSEdit::updateGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &QJSEdit::highlightCurrentLine);
    // The signals report only later changes, so the first width and the first highlight are set
    // here.
    updateGutterWidth(0);
    highlightCurrentLine();

    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabStopDistance(m_tabWidth * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // The font changed the digits' advance.
    updateGutterWidth(0);

    m_highlighter = new QJSHighlighter(document());
}

int QJSEdit::gutterWidth() const
{
    // Each division that starts from 10 or more adds a digit: 120 goes to 12 and then to 1, which
    // makes three digits. An advance of 8 pixels then gives 3 + 3 * 8 = 27.
    int digits = 1;
    for (int lines = qMax(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    return 3 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void QJSEdit::updateGutterWidth(int newBlockCount)
{
    // The width is worked out from blockCount(), so callers may pass 0.
    Q_UNUSED(newBlockCount)
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

void QJSEdit::updateGutter(QRect rect, int dy)
{
    // A nonzero dy means the text was scrolled: the painted numbers are moved along with it.
    // Otherwise only the strip beside the changed text is repainted.
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateGutterWidth(0);
}

void QJSEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect contents = contentsRect();
    // The margin only leaves room; no layout places the gutter. In a scroll area this handler
    // receives the viewport's resize, so a wider margin, which narrows the viewport, also leads
    // here and widens the gutter.
    m_gutter->setGeometry(QRect(contents.left(), contents.top(), gutterWidth(), contents.height()));
}

void QJSEdit::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), QColor(242, 241, 240));
    painter.setPen(QColor(128, 128, 128));

    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    // contentOffset() turns the block's place in the document into viewport coordinates, which
    // follow the scroll position.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    // Starts at the first visible block and ends below the strip to repaint; blocks above the
    // strip are passed without drawing. Hidden blocks still raise the number, and a wrapped block
    // gets one number, beside its first line.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_gutter->width(), fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

void QJSEdit::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(QColor(251, 215, 200));
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        // This cursor is a copy, so the user's own selection stays.
        line.cursor.clearSelection();
        selections.append(line);
    }
    setExtraSelections(selections);
}

bool QJSEdit::event(QEvent *event)
{
    // Tab is caught here, before the widget's focus chain takes it.
    if (event->type() != QEvent::KeyPress)
        return QPlainTextEdit::event(event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Leaving out the keypad flag lets the slash of the number pad work too; a further modifier
    // such as Shift or Alt does not match.
    if (key->key() == Qt::Key_Slash && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        insertCommentMarkers();
        return true;
    }
    if (key->key() == Qt::Key_Tab) {
        // Selected text is replaced by the blanks. Shift+Tab arrives as another key, Backtab, and
        // is not caught here.
        textCursor().insertText(QString(m_tabWidth, QLatin1Char(' ')));
        return true;
    }
    return QPlainTextEdit::event(event);
}

void QJSEdit::insertCommentMarkers()
{
    QTextCursor cursor = textCursor();
    // One edit block: one undo takes the markers away again.
    cursor.beginEditBlock();
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        cursor.setPosition(end);
        cursor.insertText(QStringLiteral("*/"));
        cursor.setPosition(start);
        cursor.insertText(QStringLiteral("/*"));
        cursor.setPosition(end + 4);
    } else {
        const int position = cursor.position();
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.insertText(QStringLiteral("//"));
        // The two characters inserted at the line start push the cursor's old place on by 2, so it
        // stays at the same character.
        cursor.setPosition(position + 2);
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void QJSEdit::useFusionPalette()
{
    // The palette is copied into the widget, so the style made for it can be deleted at once.
    // Where Fusion cannot be created, the palette stays as it was.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        setPalette(fusion->standardPalette());
        delete fusion;
    }
}
