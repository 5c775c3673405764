#pragma once

// Stand-in: the broker's trades table. The table itself comes with the trading
// tables; until then the tables dock shows its page with its title.

#include <QWidget>

class QForexConnect;
class QLabel;

class TradeTableWidget : public QWidget
{
    Q_OBJECT

public:
    TradeTableWidget(QForexConnect *forexConnect, QWidget *parent);

private:
    QLabel *m_empty;
};
