#include "trading_gui/summarytablewidget.h"

#include <QLabel>
#include <QVBoxLayout>

SummaryTableWidget::SummaryTableWidget(QForexConnect *forexConnect, QWidget *parent) : QWidget(parent), m_empty(new QLabel(this))
{
    Q_UNUSED(forexConnect)
    setWindowTitle(tr("Summary"));
    m_empty->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}

void SummaryTableWidget::setEmptyText(const QString &text)
{
    m_empty->setText(text);
}
