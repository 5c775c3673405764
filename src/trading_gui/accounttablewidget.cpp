#include "trading_gui/accounttablewidget.h"

#include <QLabel>
#include <QVBoxLayout>

AccountTableWidget::AccountTableWidget(QForexConnect *forexConnect, QWidget *parent) : QWidget(parent), m_empty(new QLabel(this))
{
    Q_UNUSED(forexConnect)
    setWindowTitle(tr("Accounts"));
    m_empty->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}

void AccountTableWidget::setEmptyText(const QString &text)
{
    m_empty->setText(text);
}
