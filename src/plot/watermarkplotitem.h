#pragma once

// The large faint text behind a pane's items (symbol and interval); the pane sets its
// text, font and colour.

#include <qwt_plot_textlabel.h>

class WatermarkPlotItem : public QwtPlotTextLabel
{
public:
    WatermarkPlotItem();
    int rtti() const override;
};
