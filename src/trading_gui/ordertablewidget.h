#pragma once

// Stand-in: the broker's orders table. The table itself comes with the trading
// tables; until then the tables dock shows its page with its title.

#include <QWidget>

class QForexConnect;
class QLabel;

class OrderTableWidget : public QWidget
{
    Q_OBJECT

public:
    OrderTableWidget(QForexConnect *forexConnect, QWidget *parent);

private:
    QLabel *m_empty;
};
