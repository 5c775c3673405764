#pragma once

// Stand-in: the broker's accounts table. The table itself comes with the trading
// tables; until then the tables dock shows its page with its title and its empty-state text.

#include <QWidget>

class QForexConnect;
class QLabel;

class AccountTableWidget : public QWidget
{
    Q_OBJECT

public:
    AccountTableWidget(QForexConnect *forexConnect, QWidget *parent);
    // Rich text shown while the table is empty.
    void setEmptyText(const QString &text);

private:
    QLabel *m_empty;
};
