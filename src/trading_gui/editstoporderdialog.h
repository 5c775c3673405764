#pragma once

// The stop (with trailing) and the limit of a pending entry order, given as a rate or as pips
// from the entry order's rate; pips are sent as a peg offset. The order table and the broker
// widget factory open them; see StopLimitOrderDialog for the form and the requests.

#include "trading_gui/stoplimitorderdialog.h"

class EditStopOrderDialog : public StopLimitOrderDialog
{
    Q_OBJECT

public:
    explicit EditStopOrderDialog(QWidget *parent = nullptr)
        : StopLimitOrderDialog(Kind::Stop, Subject::EntryOrder, "EditStopOrderDialog", parent)
    {
    }
};

class EditLimitOrderDialog : public StopLimitOrderDialog
{
    Q_OBJECT

public:
    explicit EditLimitOrderDialog(QWidget *parent = nullptr)
        : StopLimitOrderDialog(Kind::Limit, Subject::EntryOrder, "EditLimitOrderDialog", parent)
    {
    }
};
