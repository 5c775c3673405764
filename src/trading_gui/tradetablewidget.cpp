#include "trading_gui/tradetablewidget.h"

#include <QLabel>
#include <QVBoxLayout>

TradeTableWidget::TradeTableWidget(QForexConnect *forexConnect, QWidget *parent) : QWidget(parent), m_empty(new QLabel(this))
{
    Q_UNUSED(forexConnect)
    setWindowTitle(tr("Trades (%1)").arg(0));
    m_empty->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}
