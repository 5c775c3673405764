#pragma once

// The level lines of a study (70 and 30 of an RSI, say): horizontal lines across the whole
// canvas at the given values of the value axis.

#include <QList>
#include <QPen>
#include <QString>

#include <memory>

#include <qwt_plot_item.h>

#include "plot/plotitemtypes.h"

class PlotLevelsItem : public QwtPlotItem
{
public:
    static constexpr int Rtti = PlotItemType::Levels;

    PlotLevelsItem();
    ~PlotLevelsItem() override;

    int rtti() const override;

    // Reads the levels from a text: the parts between commas, bars, tabs, colons,
    // semicolons, spaces or newlines that are numbers (C locale), in order; other parts are
    // skipped.
    void setLevels(const QString &text);
    // The levels written back, "%g"-like with 6 significant digits, joined by ",".
    QString levels() const;
    QList<double> levelValues() const;

    QPen pen() const;
    // A pen of the colour, width and style with square caps and bevel joins; repaints only
    // when it differs.
    void setPen(const QColor &color, double width, Qt::PenStyle style);

    Qt::Orientation orientation() const;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    struct PrivateData;
    std::unique_ptr<PrivateData> d;
};
