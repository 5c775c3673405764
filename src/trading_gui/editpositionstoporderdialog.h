#pragma once

// The stop (with trailing) and the limit of an open trade, given as a rate or as pips from the
// trade's open rate; pips are turned into a rate when OK is pressed. The trade table and the
// broker widget factory open them; see StopLimitOrderDialog for the form and the requests.

#include "trading_gui/stoplimitorderdialog.h"

class EditPositionStopOrderDialog : public StopLimitOrderDialog
{
    Q_OBJECT

public:
    explicit EditPositionStopOrderDialog(QWidget *parent = nullptr)
        : StopLimitOrderDialog(Kind::Stop, Subject::Position, "EditPositionStopOrderDialog", parent)
    {
    }
};

class EditPositionLimitOrderDialog : public StopLimitOrderDialog
{
    Q_OBJECT

public:
    explicit EditPositionLimitOrderDialog(QWidget *parent = nullptr)
        : StopLimitOrderDialog(Kind::Limit, Subject::Position, "EditPositionLimitOrderDialog", parent)
    {
    }
};
