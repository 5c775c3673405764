#pragma once

// The item of the text tools (type 1105): a text that belongs to one chart symbol. It is
// pinned to a pixel position of its pane's canvas, not to a bar, so it stays put while the
// chart scrolls or zooms.

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QString>

#include <functional>

#include <qwt_plot_textlabel.h>

#include "plot/paneitem.h"

class PlotTextLabel : public QwtPlotTextLabel, public PaneItem
{
public:
    PlotTextLabel();

    int rtti() const override;
    bool belongsToSymbol(const QString &symbol) const override { return m_chartSymbol == symbol; }
    // Text, style and pixel position are the label's own, each set through a change notice,
    // which is stamped for the pane that keeps the label's picture between replots.
    bool picturedFromOwnState() const override { return true; }
    void itemChanged() override;

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

    // The words of the label; the styled text the toolkit paints is styledText().
    QString text() const { return QwtPlotTextLabel::text().text(); }
    void setText(const QString &text);
    QwtText styledText() const { return QwtPlotTextLabel::text(); }
    QFont font() const { return QwtPlotTextLabel::text().font(); }
    void setFont(const QFont &font);
    // The pen's colour is the text colour.
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    // The background behind the text.
    QBrush brush() const { return QwtPlotTextLabel::text().backgroundBrush(); }
    void setBrush(const QBrush &brush);

    // Top-left corner of the text in canvas pixels; (0, 0) leaves the placement to the
    // text's render flags.
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);
    void setPosition(double x, double y) { setPosition(QPointF(x, y)); }

protected:
    QRectF textRect(const QRectF &canvasRect, const QSizeF &textSize) const override;

private:
    void changeText(const std::function<void(QwtText &)> &change);

    QString m_chartSymbol;
    QPen m_pen;
    QPointF m_position;
};
