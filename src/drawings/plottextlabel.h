#pragma once

// The item of the text tools (type 1105): a text that belongs to one chart symbol. It sits
// at a fixed pixel position of its pane's canvas, not at a bar, so it stays put while the
// chart scrolls.

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QString>

#include <qwt_plot_item.h>

#include "plot/paneitem.h"

class PlotTextLabel : public QwtPlotItem, public PaneItem
{
public:
    PlotTextLabel();

    int rtti() const override;
    bool belongsToSymbol(const QString &symbol) const override { return m_chartSymbol == symbol; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    // The pen's colour is the text colour.
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    // The background behind the text.
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush);
    // Top-left corner of the text in canvas pixels.
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);

private:
    QString m_chartSymbol;
    QString m_text;
    QFont m_font;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_position;
};
