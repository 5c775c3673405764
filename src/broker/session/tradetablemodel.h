#pragma once

// Stand-in: the row store of the broker's open-trades table. Without a broker session it never
// receives a row, so it only offers the signals listeners connect to.

#include <QByteArray>
#include <QObject>

#include "broker/session/forexconnectrecords.h"

class TradeTableModel : public QObject
{
    Q_OBJECT

public:
    explicit TradeTableModel(QObject *parent = nullptr);
    ~TradeTableModel() override;

signals:
    void inserted(corvexa::forexconnect::Trade record);
    void updated(corvexa::forexconnect::Trade record);
    void removed(QByteArray rowID);
    void modelReset();
};
