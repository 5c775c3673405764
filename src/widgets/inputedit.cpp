/*
 * Builds the input row and turns its ways of closing into signals. Return, OK and Cancel end in
 * accept() or reject(), which emit signalClose(true) and then hide the row. Closing does not clear
 * the text, so the old entry is still there at the next showing unless setText() replaces it.
 */
#include "widgets/inputedit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

InputEdit::InputEdit(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_lineEdit(new QLineEdit(this))
    , m_okButton(new QToolButton(this))
    , m_cancelButton(new QToolButton(this))
{
    m_okButton->setToolTip(tr("Ok"));
    m_okButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_ok.svg")));
    m_cancelButton->setToolTip(tr("Cancel"));
    m_cancelButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_cancel.svg")));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_lineEdit);
    row->addWidget(m_okButton);
    row->addWidget(m_cancelButton);
    layout->addLayout(row);

    // The plain accepted() goes out first, so a slot connected directly to it runs before the text
    // is delivered.
    connect(m_okButton, &QToolButton::clicked, this, [this] {
        emit accepted();
        accept();
    });
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &InputEdit::accept);
    connect(m_cancelButton, &QToolButton::clicked, this, [this] {
        emit rejected();
        reject();
    });
}

void InputEdit::setLabelText(const QString &text)
{
    m_label->setText(text);
}

void InputEdit::setText(const QString &text)
{
    m_lineEdit->setText(text);
}

void InputEdit::accept()
{
    emit accepted(m_lineEdit->text());
    emit signalClose(true);
    hide();
}

// Emits no rejected() itself: a direct call closes the row without that signal.
void InputEdit::reject()
{
    emit signalClose(true);
    hide();
}
