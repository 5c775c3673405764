#include "trading_gui/ordertablewidget.h"

#include <QLabel>
#include <QVBoxLayout>

OrderTableWidget::OrderTableWidget(QForexConnect *forexConnect, QWidget *parent) : QWidget(parent), m_empty(new QLabel(this))
{
    Q_UNUSED(forexConnect)
    setWindowTitle(tr("Orders (%1)").arg(0));
    m_empty->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}
