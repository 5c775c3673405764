/*
 * Keeps a clear button in step with the text and the size of the line edit. Each text change,
 * typed or set by code, reaches updateClearButton(), so a click on the button also hides it. Each
 * resize places the button anew, since no layout manages it.
 */
#include "widgets/lineedit.h"

#include <QIcon>
#include <QResizeEvent>
#include <QToolButton>

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_clearButton(new QToolButton(this))
{
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_clear.svg")));
    m_clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; margin-right: 11px; }"));
    m_clearButton->hide();
    connect(m_clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEdit::updateClearButton);

    setMinimumHeight(sizeHint().height());
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; }").arg(m_clearButton->sizeHint().width()));
}

void LineEdit::updateClearButton(const QString &text)
{
    m_clearButton->setVisible(!text.isEmpty());
}

void LineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const QSize button = m_clearButton->sizeHint();
    const QRect area = rect();
    // At 200 by 24 with a 30 by 16 button, x is 199 - 30 = 169 and y is 11 - 8 = 3.
    m_clearButton->move(area.right() - button.width(), int(area.center().y() - button.height() / 2.0));
}
