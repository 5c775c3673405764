#pragma once

// Stand-in: the row store of the broker's orders table. Without a broker session it never
// receives a row, so it only offers the signals listeners connect to.

#include <QByteArray>
#include <QObject>

#include "broker/session/forexconnectrecords.h"

class OrderTableModel : public QObject
{
    Q_OBJECT

public:
    explicit OrderTableModel(QObject *parent = nullptr);
    ~OrderTableModel() override;

signals:
    void inserted(corvexa::forexconnect::Order record);
    void updated(corvexa::forexconnect::Order record);
    void removed(QByteArray rowID);
    void modelReset();
};
