/*
 * Lays out the widgets of one level row and turns a click on its remove button into a signal that
 * names the row, leaving the removal itself to the receiver.
 */
#include "studies/styledleveleditwidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

#include "widgets/styleeditors/strokestyleeditwidget.h"

// The child widgets have the row as parent, so deleting the row frees them too.
StyledLevelEditWidget::StyledLevelEditWidget(QWidget *parent)
    : QWidget(parent)
    , m_checkBox(new QCheckBox(this))
    , m_lineEdit(new QLineEdit(this))
    , m_strokeStyleEdit(new StrokeStyleEditWidget(this))
    , m_removeButton(new QToolButton(this))
{
    m_checkBox->setToolTip(tr("Show/Hide"));
    m_removeButton->setText(tr("Remove"));
    m_removeButton->setToolTip(tr("Remove"));
    m_removeButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_clear.svg")));
    m_removeButton->setAutoRaise(true);
    m_removeButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_removeButton);
    layout->addWidget(m_checkBox);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_strokeStyleEdit);

    connect(m_removeButton, &QToolButton::clicked, this, &StyledLevelEditWidget::onRemoveButtonClicked);
}

// The button's clicked signal does not tell which row it came from, so the row's pointer is added
// here.
void StyledLevelEditWidget::onRemoveButtonClicked()
{
    emit removeButtonClicked(this);
}
