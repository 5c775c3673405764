#pragma once

// The messages the broker sends to the user, ordered by the bytes of their id (the global
// "MessageTable" of scripts). No column answers an alignment; the type is a text whose
// script accessor reads it as a number.

#include "broker/session/abstracttablemodel.h"

class MessageTableProxyModel : public RecordTableModel<corvexa::forexconnect::Message>
{
    Q_OBJECT

public:
    explicit MessageTableProxyModel(QObject *parent = nullptr) : RecordTableModel(parent) {}

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Message)

    ORVANE_TABLE_INVOKABLE(QString, msgId)
    ORVANE_TABLE_INVOKABLE(QDateTime, time)
    ORVANE_TABLE_INVOKABLE(QString, from)
    ORVANE_TABLE_INVOKABLE(int, type)
    ORVANE_TABLE_INVOKABLE(QString, feature)
    ORVANE_TABLE_INVOKABLE(QString, text)
    ORVANE_TABLE_INVOKABLE(QString, subject)
    ORVANE_TABLE_INVOKABLE(bool, htmlFragmentFlag)
};
