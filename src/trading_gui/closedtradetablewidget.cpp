#include "trading_gui/closedtradetablewidget.h"

#include <QLabel>
#include <QVBoxLayout>

ClosedTradeTableWidget::ClosedTradeTableWidget(QForexConnect *forexConnect, QWidget *parent) : QWidget(parent), m_empty(new QLabel(this))
{
    Q_UNUSED(forexConnect)
    setWindowTitle(tr("Closed Trades (%1)").arg(0));
    m_empty->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}

void ClosedTradeTableWidget::setEmptyText(const QString &text)
{
    m_empty->setText(text);
}
